// The trigger block of a processed level: a count and the records, read
// into a fresh world as the level reader reads them. What the game does next
// with what it read follows: each trigger is found by its name and fired,
// the per-frame check and the timed events run, and the triggers' state is
// saved and read back before the world's triggers are destroyed.

#include <cstdint>

#include "FuzzSupport.h"
#include "game/Chunk.h"
#include "game/GameplayInit.h"
#include "level/AmbientSound.h"
#include "level/TimedEvent.h"
#include "level/Trigger.h"
#include "level/TriggerVariables.h"
#include "platform/FileManager.h"
#include "render/3dapi.h"
#include "sr/srCore.h"
#include "world/PartyMovement.h"

namespace
{
constexpr const char* BLOCK_PATH = "triggers.bin";
constexpr const char* STATE_PATH = "states.bin";
// More records than a small input can hold are not read.
constexpr UINT32 MAX_RECORDS = 64;
constexpr int FRAMES = 3;

void Prepare()
{
    static bool s_fDone = false;
    if (s_fDone)
        return;
    s_fDone = true;
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    srInit();
}

void ReadBlock(World* pWorld)
{
    FileHandle hFile = FileOpen(BLOCK_PATH, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (hFile == 0)
        return;
    UINT32 uiCount = 0;
    UINT32 uiRead = 0;
    if (FileRead(hFile, &uiCount, sizeof(uiCount), &uiRead) && uiRead == sizeof(uiCount))
    {
        for (UINT32 i = 0; i < uiCount && i < MAX_RECORDS; ++i)
        {
            Trigger* pTrigger = nullptr;
            if (!Trigger::CreateAndLoadLevelTrigger(hFile, pWorld, &pTrigger))
                break;
        }
    }
    FileClose(hFile);
}

void SaveAndLoadStates(World* pWorld)
{
    {
        CChunkFile file;
        if (!file.Create(STATE_PATH) || !file.BeginChunk(MakeChunkID("TRIG")))
            return;
        SaveTriggerStates(pWorld, &file);
        file.EndChunk();
        file.Close();
    }
    CChunkFile file;
    if (file.OpenRead(STATE_PATH) && file.BeginChunk())
        LoadTriggerStates(pWorld, &file);
    file.Close();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    Prepare();
    fuzz::WriteGameFile(BLOCK_PATH, pData, uiSize);
    World world;
    SetWorld(&world);
    gStatus.uiNextTriggerID = 1;
    gfWalkMode = 1;
    try
    {
        ReadBlock(&world);
        const std::vector<void*> triggers = world.plsTriggers;
        for (void* p : triggers)
        {
            Trigger* pFound = FindTrigger(static_cast<Trigger*>(p)->zName);
            if (pFound != nullptr)
                pFound->Fire(-1);
        }
        for (int i = 0; i < FRAMES; ++i)
        {
            UpdateWorldTriggers(&world);
            UpdateTimedEvents();
        }
        SaveAndLoadStates(&world);
    }
    catch (const fuzz::FatalError&)
    {
    }
    DestroyWorldTriggers(&world);
    FreeWorldAmbientEmitters(&world);
    ClearTimedEvents();
    ClearTriggerVariables();
    SetWorld(nullptr);
    return 0;
}
