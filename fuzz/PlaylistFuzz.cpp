// A music playlist (.MPL), started as the game starts a level's playlist and
// then stepped frame by frame as the game loop steps it: its settings and
// weights parsed, tracks chosen (and, with no sound, failing to start), and
// a track that names another playlist followed.

#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "level/Music.h"
#include "platform/Clock.h"

namespace
{
constexpr size_t LARGEST_INPUT = 1u << 16;
constexpr const char* PLAYLIST_PATH = "Data\\Music\\Fuzz.MPL";
constexpr int FRAMES = 4;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    if (uiSize > LARGEST_INPUT)
        return 0;
    fuzz::WriteGameFile(PLAYLIST_PATH, pData, uiSize);
    GameSeedRand(static_cast<UINT32>(uiSize));
    if (!InitMusic())
        std::abort();
    PlayMusic("Fuzz.MPL", 1, 1);
    const MusicState& music = GetMusicState();
    if (music.fPlaylistOn && music.iTrackCount <= 0)
        std::abort();
    for (int i = 0; i < FRAMES; ++i)
        UpdateMusic();
    StopMusic(false);
    ShutdownMusic();
    fuzz::RemoveGameFile(PLAYLIST_PATH);
    return 0;
}
