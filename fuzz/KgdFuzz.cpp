// Fuzzes the .kgd reader; every file it accepts is compiled, written as a
// processed game-data section and read back.
#include <cstddef>
#include <cstdint>

#include "FuzzGameDirectory.h"
#include "world/GameData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzGameDirectory directory(data, size, "fuzz.kgd");
    std::unique_ptr<GameData> pGameData = ReadGameData("fuzz.kgd", true);
    if (!pGameData)
        return 0;
    pGameData->SetInterfaceState(1, 1);
    if (!pGameData->CompileGameData())
        return 0;
    FileHandle hOut = FileOpen("fuzz.gd", FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    if (hOut == 0)
        return 0;
    bool fWritten = pGameData->WriteGameData(hOut);
    FileClose(hOut);
    pGameData.reset();
    if (!fWritten)
        return 0;
    FileHandle hIn = FileOpen("fuzz.gd", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    GameData reread(hIn, true);
    FileClose(hIn);
    return 0;
}
