// A saved game (Saves\<name>.KGM): loaded as the running game, listed, and
// asked for its level. The file is proven whole before anything changes.

#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "game/GameplayInit.h"
#include "game/Journal.h"
#include "game/LoadSaveGame.h"
#include "game/MonsterManager.h"

namespace
{
constexpr const char* SAVE_PATH = "Saves\\Fuzz.KGM";
constexpr size_t MAX_INPUT = 1u << 20;

void SetUpOnce()
{
    static bool s_fDone = false;
    if (s_fDone)
        return;
    s_fDone = true;
    AllocateStatusChars(&gStatus);
    RegisterGameSaveChunks();
    JournalInit();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    if (uiSize > MAX_INPUT)
        return 0;
    SetUpOnce();
    fuzz::WriteGameFile(SAVE_PATH, pData, uiSize);
    GetSaveGameLevel("Fuzz");
    std::vector<SavedGameEntry*> list;
    BuildSaveGameList(&list);
    FreeSaveGameList(&list);
    LoadGame("Fuzz");
    fuzz::RemoveGameFile(SAVE_PATH);
    return 0;
}
