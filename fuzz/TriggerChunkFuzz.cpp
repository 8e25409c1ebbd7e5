// The trigger chunks of the level status and the saved game ("TRIG",
// "LCKS", "LOCK", "TRES", "TVAR"): the file is walked as a chunk file and
// each of these is read into a world of three triggers (one a door with a
// close timer, one with a lock); then the states are written out again, as
// the next save does.

#include <cstdint>

#include "FuzzSupport.h"
#include "game/Chunk.h"
#include "game/GameplayInit.h"
#include "level/TimedEvent.h"
#include "level/Trigger.h"
#include "level/TriggerVariables.h"
#include "platform/Format.h"
#include "render/3dapi.h"
#include "sr/srCore.h"

namespace
{
constexpr const char* SAVE_PATH = "triggers.sav";
constexpr const char* OUT_PATH = "again.sav";
constexpr int MAX_CHUNKS = 64;
constexpr const char* NAMES[] = {"DOOR", "VAULT", "CHEST"};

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

void MakeTriggers(World* pWorld)
{
    for (const char* zName : NAMES)
    {
        auto* t = new Trigger();
        FormatText(t->zName, sizeof(t->zName), "%s", zName);
        t->setName(zName);
        t->pWorld = pWorld;
        pWorld->plsTriggers.push_back(t);
    }
    auto* pDoor = static_cast<Trigger*>(pWorld->plsTriggers[0]);
    pDoor->m_pActionData = new DoorActionData();
    pDoor->m_lData1 = 10;
    static_cast<Trigger*>(pWorld->plsTriggers[1])->lock.iKind = LOCK_LOCK;
}

void ReadChunks(World* pWorld)
{
    CChunkFile file;
    if (!file.OpenRead(SAVE_PATH))
        return;
    for (int i = 0; i < MAX_CHUNKS && file.BeginChunk(); ++i)
    {
        const UINT32 uiID = file.GetChunkID();
        if (uiID == MakeChunkID("TRIG"))
            LoadTriggerStates(pWorld, &file);
        else if (uiID == MakeChunkID("LCKS") || uiID == MakeChunkID("LOCK"))
            LoadLockStates(pWorld, &file);
        else if (uiID == MakeChunkID("TRES"))
            LoadTreasureTables(pWorld, &file);
        else if (uiID == MakeChunkID("TVAR"))
            LoadTriggerVariables(&file);
        file.SkipChunk();
        file.EndChunk();
    }
    file.Close();
}

void WriteChunks(World* pWorld)
{
    CChunkFile file;
    if (!file.Create(OUT_PATH))
        return;
    file.BeginChunk(MakeChunkID("TRIG"));
    SaveTriggerStates(pWorld, &file);
    file.EndChunk();
    file.BeginChunk(MakeChunkID("LOCK"));
    SaveLockStates(pWorld, &file, true);
    file.EndChunk();
    file.BeginChunk(MakeChunkID("TRES"));
    SaveTreasureTables(pWorld, &file);
    file.EndChunk();
    file.BeginChunk(MakeChunkID("TVAR"));
    SaveTriggerVariables(&file);
    file.EndChunk();
    file.Close();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    Prepare();
    fuzz::WriteGameFile(SAVE_PATH, pData, uiSize);
    World world;
    SetWorld(&world);
    gStatus.uiNextTriggerID = 1;
    try
    {
        MakeTriggers(&world);
        ReadChunks(&world);
        UpdateTimedEvents();
        WriteChunks(&world);
    }
    catch (const fuzz::FatalError&)
    {
    }
    DestroyWorldTriggers(&world);
    ClearTimedEvents();
    ClearTriggerVariables();
    SetWorld(nullptr);
    return 0;
}
