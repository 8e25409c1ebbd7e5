// Fuzzes the monster definition reader. The input is a definition file
// whose cycle lines may name the cycle files "idle", "walk" and "trans"
// (copies of a checked-in cycle seed); a monster read from it starts
// cycles, runs its per-frame behaviour with the navigator moving and
// stopping, is placed in a world, scaled, faded and queried, and a second
// monster of the name is copied from it.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "FuzzFrame.h"
#include "FuzzSupport.h"
#include "objects/AniMesh.h"
#include "objects/GrObject.h"
#include "objects/Monster.h"
#include "objects/MonsterSight.h"
#include "objects/ShakeEvent.h"
#include "render/3dapi.h"
#include "render/Quality.h"
#include "render/dvBinIStream.h"
#include "sr/srCore.h"
#include "wiring/Wiring.h"

namespace
{
UINT32 s_uiNow = 1000;
World* s_pWorld = nullptr; // the world of the input being run
constexpr const char* CYCLE_NAMES[] = {"idle", "walk", "trans"};

// The ground shadows' texture: a 2 x 2 Targa of half-dark pixels (32 bits,
// 8 of them alpha).
constexpr uint8_t SHADOW_TEXTURE[] = {0, 0, 2, 0, 0,   0, 0, 0, 0,   0, 0, 0, 2,   0, 2, 0, 32,
                                      8, 0, 0, 0, 128, 0, 0, 0, 128, 0, 0, 0, 128, 0, 0, 0, 128};

std::vector<uint8_t> ReadSeedCycle()
{
    std::ifstream in(KAR8_CYCLE_SEED, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void Prepare()
{
    static bool s_fDone = false;
    if (s_fDone)
        return;
    s_fDone = true;
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    srInit();
    RegisterTextureStreams();
    srSetTimeSource([] { return s_uiNow; });
    WireSubsystems();
    QualityInit();
    QualityOn(14);
    const std::vector<uint8_t> cycle = ReadSeedCycle();
    fuzz::WriteGameFile("Data\\Monsters\\Bitmaps\\Shadow.tga", SHADOW_TEXTURE,
                        sizeof(SHADOW_TEXTURE));
    for (const char* zName : CYCLE_NAMES)
        fuzz::WriteGameFile(std::string("data\\monsters\\") + zName + ".mon", cycle.data(),
                            cycle.size());
}

void Step(Monster* pMonster, UINT32 uiMs)
{
    s_uiNow += uiMs;
    pMonster->MonsterUpdate();
    pMonster->AddToWorld(s_pWorld);
}

void Exercise(Monster* pMonster)
{
    MonsterRep& rep = *pMonster->Rep();
    for (INT32 iCycle : {1, 4, 3, 15, 24, 21, 1})
    {
        pMonster->SetCycle(iCycle);
        pMonster->CanStartCycle(iCycle);
        pMonster->CycleInterruptable(iCycle);
    }
    for (INT32 q = 0; q < 10; ++q)
        pMonster->GetState(q);
    rep.fAnimating = 1;
    rep.bBehaviour = NEVER_STOP;
    pMonster->m_fStopped = pMonster->m_fMoveFinished = 0;
    for (INT32 i = 0; i < 6; ++i)
        Step(pMonster, 70 + 300 * (i & 1));
    pMonster->m_fStopped = pMonster->m_fMoveFinished = 1;
    for (INT32 i = 0; i < 6; ++i)
        Step(pMonster, 120);
    pMonster->fTalking = 1;
    pMonster->ubTalkKind = 1;
    rep.bPendingCycle = 24;
    Step(pMonster, 200);
    pMonster->uiFlags |= MONSTER_SHRINKING;
    pMonster->ApplyScale();
    pMonster->StartFadeIn(0.5f);
    pMonster->FadeOut(0.5f);
    Step(pMonster, 600);
    Vector3 lo, hi;
    pMonster->GetBounds(&lo, &hi);
    pMonster->RecomputeTopHeight();
    MonsterCanSeeParty(pMonster);
    IsFacingParty(pMonster);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Prepare();
    AniMeshInit(-1, -1);
    fuzz::WriteGameFile("data\\Monsters\\fuzz.mls", data, size);
    World world;
    s_pWorld = &world;
    Monster* pFirst = nullptr;
    Monster* pSecond = nullptr;
    try
    {
        if (MonsterReadAllCycles(&world, "fuzz", &pFirst, size % 2 == 0, 3))
        {
            Exercise(pFirst);
            if (MonsterReadAllCycles(&world, "fuzz", &pSecond, true, 4))
                Exercise(pSecond);
        }
    }
    catch (const fuzz::FatalError&)
    {
    }
    delete pSecond;
    delete pFirst;
    s_pWorld = nullptr;
    ShutdownShakes();
    FreeKitTimer();
    AniMeshShutdown();
    fuzz::EndOfFrame();
    return 0;
}
