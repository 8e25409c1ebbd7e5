// The hit-sound table (HitSounds.txt), read as the game's start reads it,
// then every attack and impact sound looked up and started as the blows of
// a fight start them (with no sound system started they play nothing), and
// the tables freed as at shutdown.

#include <cstdint>

#include "FuzzSupport.h"
#include "combat/CombatSounds.h"

namespace
{
constexpr size_t LARGEST_INPUT = 1u << 16;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    if (uiSize > LARGEST_INPUT)
        return 0;
    fuzz::WriteGameFile(HIT_SOUNDS_PATH, pData, uiSize);
    if (LoadHitSounds())
    {
        for (INT32 iClass = -1; iClass <= INT32(WPNSND_NUM_WEAPONS); ++iClass)
            if (const char* zName = AttackSoundName(iClass); zName != nullptr)
                CombatSound(zName, 1, false, 0);
        for (INT32 iRow = -1; iRow <= INT32(WPNSND_NUM_IMPACTS); ++iRow)
            for (INT32 iColumn = -1; iColumn <= INT32(MATSND_NUM_SOUNDS); ++iColumn)
                PlayImpactSound(iRow, iColumn, 42);
    }
    FreeHitSounds();
    fuzz::RemoveGameFile(HIT_SOUNDS_PATH);
    return 0;
}
