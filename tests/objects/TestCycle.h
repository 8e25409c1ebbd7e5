#pragma once
// A cycle object over anim objects for the cycle tests: its rep keeps one
// anim object per cycle read (or stand-in nodes for the levels of detail of
// a cycle that has none), and the lights its records bring.

#include <array>
#include <map>
#include <vector>

#include "objects/AnimObj.h"
#include "objects/GrCycle.h"
#include "render/dvLight.h"
#include "sr/srNode.h"

namespace cycletest
{
// A rep whose cycles are anim objects, or stand-in nodes for the levels of
// detail marked available when a cycle has none.
struct TestRep : AnimRep
{
    srNode* GetMeshNode(INT32 iCycle, INT32 iFrame, INT32 iLOD) override
    {
        const auto it = cycles.find(iCycle);
        if (it != cycles.end())
            return AnimObjGetFrameMesh(it->second, static_cast<UINT8>(iLOD),
                                       static_cast<UINT8>(iFrame));
        return available[static_cast<size_t>(iLOD)] ? &node : nullptr;
    }
    INT32 GetCycleFrameCount(INT32 iCycle) override
    {
        const auto it = cycles.find(iCycle);
        return it == cycles.end() ? frames
                                  : AnimObjFrameCount(it->second, static_cast<UINT8>(bLOD));
    }
    AniMesh* GetAniMesh(INT32 iCycle) override
    {
        const auto it = cycles.find(iCycle);
        return it == cycles.end() ? nullptr
                                  : AnimObjGetMorph(it->second, static_cast<UINT8>(bLOD), 0);
    }

    std::map<INT32, AnimObj*> cycles;
    std::array<bool, 3> available{true, true, true};
    INT32 frames = 12;
    srNode node;
};

class TestCycle : public GrCycle
{
  public:
    TestCycle() = default;
    TestCycle(const TestCycle& other) : GrCycle(other)
    {
        for (const auto& [iCycle, pao] : other.m_rep.cycles)
            m_rep.cycles[iCycle] = AnimObjDuplicate(pao);
    }
    ~TestCycle() override
    {
        for (auto& [iCycle, pao] : m_rep.cycles)
            AnimObjFree(pao);
        for (dvLight* pLight : m_lights)
        {
            pLight->setParent(nullptr);
            pLight->release();
        }
    }

    INT32 GetFrameCount() override { return m_rep.GetCycleFrameCount(m_rep.bCycle); }
    bool IsCycleSupported(INT32 iCycle) override { return iCycle >= 0; }
    INT32 GetCycleCount() override { return static_cast<INT32>(m_rep.cycles.size()); }
    float GetCycleValue() override { return flRate; }
    AnimRep* GetRep() override { return &m_rep; }
    void SetCycle(INT32 iCycle) override
    {
        m_rep.bCycle = static_cast<INT8>(iCycle);
        if (iCycle == 2)
            m_rep.frames = iCycleTwoFrames;
    }
    AnimObj* GetAnimObj() override
    {
        const auto it = m_rep.cycles.find(m_rep.bCycle);
        return it == m_rep.cycles.end() ? nullptr : it->second;
    }
    AniMesh* GetLODMesh() override { return m_rep.GetAniMesh(m_rep.bCycle); }
    bool ReadCycleData(MeshReadInfo* pInfo, INT32 iCycle, bool fLoadNow) override
    {
        AnimObj* pao = AnimObjCreate();
        if (!AnimObjReadFromFile(pInfo, pao, fLoadNow, &m_lights))
        {
            AnimObjFree(pao);
            return false;
        }
        m_rep.cycles[iCycle] = pao;
        if (!m_lights.empty() && !OwnsLights())
            SetLights(&m_lights);
        return true;
    }
    // The lights read become the object's own (as a copy's are).
    void TakeLights()
    {
        auto* pls = new std::vector<dvLight*>(m_lights);
        m_lights.clear();
        SetLights(nullptr);
        OwnLights(pls);
    }

    TestRep& Rep() { return m_rep; }
    float flRate = 15.0f;
    INT32 iCycleTwoFrames = 12;

  private:
    TestRep m_rep;
    std::vector<dvLight*> m_lights;
};
} // namespace cycletest
