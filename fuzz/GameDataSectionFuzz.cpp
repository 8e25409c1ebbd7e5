// Fuzzes the reader of the processed game-data section of octree files;
// a section it accepts has every interface switched both ways.
#include <cstddef>
#include <cstdint>

#include "FuzzGameDirectory.h"
#include "world/GameData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzGameDirectory directory(data, size, "fuzz.gd");
    FileHandle hIn = directory.Open();
    if (hIn == 0)
        return 0;
    GameData gameData(hIn, true);
    FileClose(hIn);
    if (gameData.LoadFailed())
        return 0;
    for (INT32 iID = 1; iID < gameData.m_iNumInterfaces; ++iID)
    {
        gameData.SetInterfaceState(iID, 0);
        gameData.SetInterfaceState(iID, 1);
    }
    return 0;
}
