// Fuzzes the cycle-file reader and the anim-object record reader. The input
// is read as a cycle file (with its particle systems and lights) into a
// cycle object whose sub-cycle is the anim object, which is then animated,
// given levels of detail by distance, placed in a world and taken out again,
// asked for its frames' meshes and boxes, and copied; the same bytes are
// then read as a bare anim-object record with a light list.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "objects/AniMesh.h"
#include "objects/AnimObj.h"
#include "objects/GrCycle.h"
#include "platform/Clock.h"
#include "platform/FileManager.h"
#include "render/3dapi.h"
#include "render/ReadMesh.h"
#include "render/dvLight.h"
#include "sr/srCore.h"
#include "sr/srNode.h"

namespace
{
UINT32 s_uiNow = 1000;

struct FuzzRep : AnimRep
{
    srNode* GetMeshNode(INT32, INT32 iFrame, INT32 iLOD) override
    {
        if (pao == nullptr || iFrame >= AnimObjFrameCount(pao, static_cast<UINT8>(iLOD)))
            return nullptr;
        return AnimObjGetFrameMesh(pao, static_cast<UINT8>(iLOD), static_cast<UINT8>(iFrame));
    }
    INT32 GetCycleFrameCount(INT32) override
    {
        return pao ? AnimObjFrameCount(pao, static_cast<UINT8>(bLOD)) : 0;
    }
    AniMesh* GetAniMesh(INT32) override
    {
        return pao ? AnimObjGetMorph(pao, static_cast<UINT8>(bLOD), 0) : nullptr;
    }
    AnimObj* pao = nullptr;
};

class FuzzCycle : public GrCycle
{
  public:
    FuzzCycle() = default;
    FuzzCycle(const FuzzCycle& other) : GrCycle(other)
    {
        if (other.m_rep.pao != nullptr)
            m_rep.pao = AnimObjDuplicate(other.m_rep.pao);
        m_rep.fReady = other.m_rep.fReady;
    }
    ~FuzzCycle() override
    {
        if (m_rep.pao != nullptr)
            AnimObjFree(m_rep.pao);
        SetLights(nullptr);
        for (dvLight* pLight : m_lights)
        {
            pLight->setParent(nullptr);
            pLight->release();
        }
    }
    INT32 GetFrameCount() override { return m_rep.GetCycleFrameCount(0); }
    bool IsCycleSupported(INT32) override { return true; }
    INT32 GetCycleCount() override { return m_rep.pao ? 1 : 0; }
    float GetCycleValue() override { return m_rep.pao ? m_rep.pao->flFrameRate : 0.0f; }
    AnimRep* GetRep() override { return &m_rep; }
    void SetCycle(INT32 iCycle) override { m_rep.bCycle = static_cast<INT8>(iCycle); }
    AnimObj* GetAnimObj() override { return m_rep.pao; }
    AniMesh* GetLODMesh() override { return m_rep.GetAniMesh(0); }
    bool ReadCycleData(MeshReadInfo* pInfo, INT32, bool fLoadNow) override
    {
        m_rep.pao = AnimObjCreate();
        const bool fRead = AnimObjReadFromFile(pInfo, m_rep.pao, fLoadNow, &m_lights);
        SetLights(&m_lights);
        return fRead;
    }
    FuzzRep& Rep() { return m_rep; }

  private:
    FuzzRep m_rep;
    std::vector<dvLight*> m_lights;
};

World* s_pWorld = nullptr;

// In the world and out again, the copy too.
void ShowInWorld(FuzzCycle& cycle)
{
    cycle.Rep().fReady = 1;
    cycle.CreateGroundShadow(300.0f, 500.0f);
    cycle.SetPosition(Vector3(100, 0, 200));
    cycle.fAimParticles = 1;
    cycle.AddToWorld(s_pWorld);
    cycle.UpdateCycleLights();
    cycle.AddToWorld(s_pWorld);
    FuzzCycle copy(cycle);
    copy.AddToWorld(s_pWorld);
    copy.RemoveFromWorld(s_pWorld);
    cycle.RemoveFromWorld(s_pWorld);
}

// What a destroyed object left to finish goes with the input.
void ClearWorld()
{
    while (srNode* pChild = s_pWorld->pDynamicScene->getFirstChild())
        pChild->setParent(nullptr);
}

void Animate(FuzzCycle& cycle)
{
    AnimObj* pao = cycle.Rep().pao;
    FuzzRep& rep = cycle.Rep();
    rep.bCycle = 0;
    rep.fAnimating = 1;
    rep.bDirection = FRAME_FORWARD;
    rep.bFrameMethod = pao->ubEndMode;
    rep.bBehaviour = pao->ubPlayMode;
    rep.bFirstFrame = pao->ubFirstLoopFrame;
    rep.bLastFrame = pao->ubLastLoopFrame;
    try
    {
        cycle.ChooseLOD(Vector3(5000, 0, 0));
    }
    catch (const fuzz::FatalError&)
    {
        return; // no level of detail at all
    }
    for (INT32 i = 0; i < 6; ++i)
    {
        s_uiNow += 70 + 400 * (i & 1);
        cycle.Update(1.0f);
        if (i == 3)
            rep.bPendingCycle = 0;
    }
    Vector3 lo, hi;
    float flRadius = 0.0f;
    for (UINT8 l = 0; l < ANIMOBJ_LODS; ++l)
        for (UINT8 f = 0; f < AnimObjFrameCount(pao, l) && f < 8; ++f)
        {
            AnimObjGetFrameMesh(pao, l, f);
            AnimObjGetFrameBounds(pao, l, f, &lo, &hi);
        }
    cycle.GetBounds(&lo, &hi);
    if (cycle.GetLODMesh() != nullptr)
        cycle.GetRadius(&flRadius);
    ShowInWorld(cycle);
    AnimObj* pCopy = AnimObjDuplicate(pao);
    if (pCopy != nullptr)
    {
        AnimObjGetFrameBounds(pCopy, 0, 0, &lo, &hi);
        AnimObjFree(pCopy);
    }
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
    srSetTimeSource([] { return s_uiNow; });
    s_pWorld = CreateWorld();
    SetWorld(s_pWorld);
    // The ground shadow's texture, as the game's data holds it: a 2 x 2
    // uncompressed 32-bit Targa image.
    std::vector<uint8_t> shadow(18 + 16, 0x80);
    std::fill(shadow.begin(), shadow.begin() + 18, 0);
    shadow[2] = 2;
    shadow[12] = shadow[14] = 2;
    shadow[16] = 32;
    shadow[17] = 8;
    fuzz::WriteGameFile("Data\\Monsters\\Bitmaps\\Shadow.tga", shadow.data(), shadow.size());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Prepare();
    AniMeshInit(-1, -1);
    const bool fLoadNow = size % 2 == 0;
    fuzz::WriteGameFile("Cycles\\fuzz.mon", data, size);
    int iWorld = 0;
    {
        FuzzCycle cycle;
        GrCycle* pCycle = &cycle;
        try
        {
            if (GrCycle::Read(s_pWorld, "fuzz", &pCycle, 0, fLoadNow, "Cycles", CYCLE_KIND_MONSTER,
                              nullptr) &&
                cycle.Rep().pao != nullptr)
                Animate(cycle);
        }
        catch (const fuzz::FatalError&)
        {
        }
    }
    ClearWorld();
    // The same bytes as one anim-object record that may bring lights.
    const FileHandle hFile =
        FileOpen("Cycles\\fuzz.mon", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (hFile != 0)
    {
        MeshReadInfo info{&iWorld, hFile, "Cycles", "Cycles\\fuzz.mon"};
        std::vector<dvLight*> lights;
        AnimObj* pao = AnimObjCreate();
        try
        {
            AnimObjReadFromFile(&info, pao, fLoadNow, &lights);
        }
        catch (const fuzz::FatalError&)
        {
        }
        AnimObjFree(pao);
        for (dvLight* pLight : lights)
            pLight->release();
        FileClose(hFile);
    }
    AniMeshShutdown();
    srClass::drainAutoReleasePool();
    return 0;
}
