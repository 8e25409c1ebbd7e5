// The level sound list (.SCF), read as level loading reads it: each line
// scanned and its sound registered or played (with no sound started they
// fail, as without a sound device), then the level's sounds stopped as when
// its world goes away.

#include <cstdint>

#include "FuzzSupport.h"
#include "level/AmbientSound.h"

namespace
{
constexpr size_t LARGEST_INPUT = 1u << 16;
constexpr const char* LIST_PATH = "Levels\\Fuzz\\Fuzz.SCF";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    if (uiSize > LARGEST_INPUT)
        return 0;
    fuzz::WriteGameFile(LIST_PATH, pData, uiSize);
    InitAmbientSound();
    LoadAmbientSoundList(LIST_PATH);
    StopLevelAmbientSounds();
    fuzz::RemoveGameFile(LIST_PATH);
    return 0;
}
