// A character: as a .CHR file outside a game, and as the "CHAR" chunks of
// the working copy while a game runs.

#include <cstdint>

#include "FuzzSupport.h"
#include "game/CharacterRecord.h"
#include "game/GameplayInit.h"
#include "game/LoadSaveGame.h"

namespace
{
constexpr const char* FILE_PATH = "Saves\\Characters\\Fuzz.CHR";
constexpr size_t MAX_INPUT = 1u << 20;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    if (uiSize > MAX_INPUT)
        return 0;
    PCRecord record;
    fuzz::WriteGameFile(FILE_PATH, pData, uiSize);
    gStatus.fGameStarted = 0;
    LoadCharacter("Fuzz.CHR", &record, -1, false);
    fuzz::RemoveGameFile(FILE_PATH);

    fuzz::WriteGameFile(CURRENT_GAME_PATH, pData, uiSize);
    gStatus.fGameStarted = 1;
    LoadCharacter("Fuzz.CHR", &record, -1, false);
    FlagStoredCharacterDeleted("Fuzz.CHR");
    gStatus.fGameStarted = 0;
    fuzz::RemoveGameFile(CURRENT_GAME_PATH);
    return 0;
}
