// The level runtime's chunk bodies and its sound trigger record. The first
// byte picks the reader, the rest is its data: 0 "AMBS" (ambient emitter
// states), 1 "MONG" (the generators), 2 "MGNS" (generator states), 3 the
// emitter record of a processed level. A world with named emitters and
// generators stands ready, as after level loading; what was read is then
// stepped as the frames step it and written back.

#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "level/AmbientSound.h"
#include "level/GameTimer.h"
#include "level/MonGen.h"
#include "platform/FileManager.h"
#include "render/3dapi.h"

namespace
{
constexpr size_t LARGEST_INPUT = 1u << 16;
constexpr const char* DATA_PATH = "Saves\\Fuzz.bin";
constexpr const char* OUT_PATH = "Saves\\Fuzz.out";

void ReadAndStep(UINT8 ubReader, FileHandle hFile, World* pWorld)
{
    switch (ubReader)
    {
    case 0:
        LoadAmbientStates(hFile);
        break;
    case 1:
        MonGen::LoadAll(hFile);
        break;
    case 2:
        LoadMonGenStates(hFile);
        break;
    default:
        LoadAmbientEmitterRecord(hFile, pWorld);
        break;
    }
    RefreshAmbientEmitters(pWorld);
    UpdateAmbientSounds(pWorld);
    UpdateMonGens();
}

void WriteBack()
{
    const FileHandle hOut = FileOpen(OUT_PATH, FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    if (hOut == 0)
        return;
    SaveAmbientStates(hOut);
    SaveMonGens(hOut);
    SaveMonGenStates(hOut);
    FileClose(hOut);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    if (uiSize < 1 || uiSize > LARGEST_INPUT)
        return 0;
    fuzz::WriteGameFile(DATA_PATH, pData + 1, uiSize - 1);
    GameTimer clockHolder; // the game's own timers keep the game clock
    World world;
    SetWorld(&world);
    ResetMonGenGlobals();
    AmbientEmitterSpec spec;
    spec.zName = "Wind";
    spec.zSoundFile = "data\\sound\\Wind.wav";
    spec.flRange = 1000.0f;
    CreateLevelAmbientSound(&world, spec);
    auto* pMonGen = new MonGen();
    pMonGen->SetName("MonGen100");
    pMonGen->Reset();
    AddMonGen(pMonGen);
    const FileHandle hFile = FileOpen(DATA_PATH, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (hFile != 0)
    {
        ReadAndStep(pData[0] % 4, hFile, &world);
        FileClose(hFile);
    }
    WriteBack();
    StopLevelAmbientSounds();
    FreeWorldAmbientEmitters(&world);
    FreeWorldMonGens(&world);
    ResetMonGenGlobals();
    SetWorld(nullptr);
    fuzz::RemoveGameFile(DATA_PATH);
    fuzz::RemoveGameFile(OUT_PATH);
    return 0;
}
