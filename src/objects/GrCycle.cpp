#include "objects/GrCycle.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <strings.h>

#include "objects/AniMesh.h"
#include "objects/AnimObj.h"
#include "objects/Monster.h"
#include "objects/PathAI.h"
#include "objects/ShakeEvent.h"
#include "objects/SoundEvent.h"
#include "platform/DebugOutput.h"
#include "platform/Fatal.h"
#include "platform/FileManager.h"
#include "render/Quality.h"
#include "render/ReadMesh.h"
#include "services/NotBuilt.h"
#include "sr/srAssert.h"

namespace
{
constexpr size_t REGISTRY_CAPACITY = 5;
constexpr float MS_PER_SECOND = 1000.0f;
constexpr double SECONDS_PER_MS = 0.001;
// More frame steps than any cycle has frames, many times over: a frame rate
// from a file cannot make one update spin.
constexpr INT32 MAX_STEPS_PER_UPDATE = 1024;
// Detail-bias thresholds of the level-of-detail choice.
constexpr float BIAS_FINEST = 0.1f;
constexpr float BIAS_FINE = 0.3f;
constexpr float BIAS_COARSE = 0.7f;
constexpr float BIAS_COARSEST = 0.9f;

struct CycleRegistry
{
    std::vector<std::string> names;
    std::vector<std::vector<GrCycle*>> lists;
};

CycleRegistry& Registry()
{
    static CycleRegistry s_registry = []
    {
        CycleRegistry r;
        r.names.reserve(REGISTRY_CAPACITY);
        r.lists.reserve(REGISTRY_CAPACITY);
        return r;
    }();
    return s_registry;
}

INT32 FindName(const char* zName)
{
    const CycleRegistry& r = Registry();
    for (size_t i = 0; i < r.names.size(); ++i)
        if (strcasecmp(r.names[i].c_str(), zName) == 0)
            return static_cast<INT32>(i);
    return -1;
}

// The list and place of a registered object; false when not registered.
bool FindObject(const GrCycle* pObject, size_t* pList, size_t* pIndex)
{
    const CycleRegistry& r = Registry();
    for (size_t i = 0; i < r.lists.size(); ++i)
    {
        const auto it = std::find(r.lists[i].begin(), r.lists[i].end(), pObject);
        if (it != r.lists[i].end())
        {
            *pList = i;
            *pIndex = static_cast<size_t>(it - r.lists[i].begin());
            return true;
        }
    }
    return false;
}

// Closes the cycle file on every way out, a fatal error's too.
struct FileCloser
{
    FileHandle hFile;
    ~FileCloser()
    {
        if (hFile != 0)
            FileClose(hFile);
    }
};

bool ReadU8(FileHandle hFile, UINT8* pValue)
{
    UINT32 uiRead = 0;
    return FileRead(hFile, pValue, 1, &uiRead) && uiRead == 1;
}

// The kinds' objects: their Parts are not built yet.
GrCycle* CreateCycleObject(INT32 iKind)
{
    switch (iKind)
    {
    case CYCLE_KIND_MONSTER:
        return new (std::nothrow) Monster();
    case CYCLE_KIND_MISSILE:
        ReportNotBuilt("Objects.Missile");
        return nullptr;
    case CYCLE_KIND_SPELL:
        ReportNotBuilt("Objects.SpellEffect");
        return nullptr;
    default:
        srAssertFail("Unknown object type", __FILE__, __LINE__, nullptr);
        srAssertFail("pCycle", __FILE__, __LINE__, nullptr);
        return nullptr;
    }
}

bool ReadBody(MeshReadInfo* pInfo, GrCycle* pCycle, INT32 iCycle, bool fLoadNow)
{
    UINT8 fHasPath = 0;
    if (!ReadU8(pInfo->hFile, &fHasPath))
        return false;
    if (fHasPath != 0)
    {
        PathAI* pPath = nullptr;
        if (!PathAIRead(&pPath, pInfo->hFile) || pPath == nullptr)
        {
            FreePathAI(pPath);
            srAssertFail("fSuccess", __FILE__, __LINE__, nullptr);
            return false;
        }
        pCycle->SetAI(pPath);
    }
    UINT8 fHasParticles = 0;
    if (!ReadU8(pInfo->hFile, &fHasParticles))
        return false;
    if (fHasParticles != 0)
    {
        // Particle systems that travel with a cycle object are not built.
        ReportNotBuilt("Objects.CycleParticles");
        return false;
    }
    return pCycle->ReadCycleData(pInfo, iCycle, fLoadNow);
}

// The first available of three levels of detail.
INT32 FirstAvailable(const bool* afAvailable, INT32 a, INT32 b, INT32 c)
{
    for (INT32 iLOD : {a, b, c})
        if (afAvailable[iLOD])
            return iLOD;
    return a;
}

INT32 ApplyDetailBias(INT32 iLOD, const bool* afAvailable, float flBias)
{
    if (flBias <= BIAS_FINEST)
        return iLOD != LOD_NEAR && afAvailable[LOD_NEAR] ? LOD_NEAR : iLOD;
    if (flBias <= BIAS_FINE && iLOD == LOD_FAR)
        return afAvailable[LOD_MIDDLE] ? LOD_MIDDLE : iLOD;
    if (flBias >= BIAS_COARSE && iLOD == LOD_NEAR)
        return afAvailable[LOD_MIDDLE] ? LOD_MIDDLE : iLOD;
    if (flBias >= BIAS_COARSEST && iLOD != LOD_FAR && afAvailable[LOD_FAR])
        return LOD_FAR;
    return iLOD;
}
} // namespace

GrCycle::GrCycle()
{
    ubKind = GROBJECT_KIND_CYCLE;
}

GrCycle::GrCycle(const GrCycle& source) : GrObject(), Navigator(source)
{
    GrObjectCopy(this, &source);
    m_bLastFrame = source.m_bLastFrame;
    fShown = 1;
    fLeftHanded = source.fLeftHanded;
    flOpacity = source.flOpacity;
    if (source.m_plsShakeEvents == nullptr)
        return;
    m_plsShakeEvents = new std::vector<ShakeEvent*>();
    m_plsShakeEvents->reserve(source.m_plsShakeEvents->size());
    for (const ShakeEvent* pSource : *source.m_plsShakeEvents)
    {
        auto* pEvent = new (std::nothrow) ShakeEvent();
        if (pEvent == nullptr)
        {
            srAssertFail("pEvent", __FILE__, __LINE__, nullptr);
            continue;
        }
        ShakeEventCopy(pEvent, pSource);
        m_plsShakeEvents->push_back(pEvent);
    }
}

GrCycle::~GrCycle()
{
    PurgeCycleLists(this);
    if (m_plsShakeEvents == nullptr)
        return;
    RemoveShakeEvents(*m_plsShakeEvents);
    for (ShakeEvent* pEvent : *m_plsShakeEvents)
    {
        ShakeEventDestroy(pEvent);
        delete pEvent;
    }
    delete m_plsShakeEvents;
}

bool GrCycle::CanStartCycle(INT32)
{
    return true;
}

void GrCycle::RunFrameEvents(UINT32 uiSoundMask)
{
    AnimRep* pRep = GetRep();
    Vector3 position;
    GetPosition(position);
    PlaySoundEvents(SoundEvents(), &position, uiSoundMask, pRep->bCycle, pRep->bFrame,
                    pRep->bSubCycle);
    if (m_plsShakeEvents != nullptr)
        StartShakeEvents(*m_plsShakeEvents, pRep->bCycle, pRep->bFrame, pRep->bSubCycle, position);
}

void GrCycle::Update(float flSpeed)
{
    StartPendingCycle();
    AnimRep* pRep = GetRep();
    if (pRep == nullptr || !pRep->fAnimating)
        return;
    const INT32 iFrameCount = GetFrameCount();
    if (iFrameCount != 0)
    {
        const UINT32 uiNow = KitTimerMilliseconds();
        UINT32 uiElapsed = uiNow - pRep->uiLastFrameTime;
        if (uiElapsed > CYCLE_MAX_ELAPSED_MS)
        {
            uiElapsed = CYCLE_MAX_ELAPSED_MS;
            pRep->uiLastFrameTime = uiNow - CYCLE_MAX_ELAPSED_MS;
        }
        const float flRate = GetCycleValue() * flSpeed;
        double dFrames = static_cast<double>(flRate) * uiElapsed * SECONDS_PER_MS;
        if (!(dFrames >= 0.0))
            dFrames = 0.0;
        dFrames = std::min<double>(dFrames, MAX_STEPS_PER_UPDATE);
        const INT32 iSteps = static_cast<INT32>(dFrames);
        m_flFrameFraction = static_cast<float>(dFrames - iSteps);
        if (iSteps >= 1)
        {
            pRep->uiLastFrameTime +=
                static_cast<UINT32>(static_cast<float>(iSteps) * MS_PER_SECOND / flRate);
            m_fWrapped = 0;
            for (INT32 i = 0; i < iSteps; ++i)
            {
                AdvanceFrame(iFrameCount);
                if (StartPendingCycle())
                    break;
                RunFrameEvents(CYCLE_FRAME_SOUND_MASK);
            }
        }
    }
    m_bLastFrame = pRep->bFrame;
}

bool GrCycle::StartPendingCycle()
{
    AnimRep* pRep = GetRep();
    if (pRep == nullptr || pRep->bPendingCycle == NO_CYCLE || !CanStartCycle(pRep->bPendingCycle))
        return false;
    SetCycle(pRep->bPendingCycle);
    pRep->bPendingCycle = NO_CYCLE;
    const INT32 iFrames = GetFrameCount();
    if (pRep->sPendingFrame != -1)
    {
        if (pRep->sPendingFrame >= 0 && pRep->sPendingFrame < iFrames)
            pRep->bFrame = static_cast<UINT8>(pRep->sPendingFrame);
        pRep->sPendingFrame = -1;
    }
    if (pRep->bPendingBehaviour != NO_BEHAVIOUR)
    {
        SetBehaviour(pRep->bPendingBehaviour);
        pRep->bPendingBehaviour = NO_BEHAVIOUR;
    }
    RunFrameEvents(CYCLE_START_SOUND_MASK);
    if (iFrames > 0 && pRep->bFrame >= iFrames)
        pRep->bFrame = static_cast<UINT8>(iFrames - 1);
    pRep->fAnimating = 1;
    pRep->uiLastFrameTime = KitTimerMilliseconds();
    return true;
}

void GrCycle::AdvanceFrame(INT32 iFrameCount)
{
    AnimRep* pRep = GetRep();
    if (pRep == nullptr)
        return;
    // A range not set yet is the whole cycle.
    const UINT8 bFirst = pRep->bFirstFrame == NO_FRAME ? 0 : pRep->bFirstFrame;
    const UINT8 bLast = pRep->bLastFrame == NO_FRAME
                            ? static_cast<UINT8>(std::clamp(iFrameCount - 1, 0, 254))
                            : pRep->bLastFrame;
    UINT8& bFrame = pRep->bFrame;
    const bool fOnce = pRep->bBehaviour == BEHAVIOUR_ONCE;
    if (pRep->bDirection == FRAME_FORWARD)
    {
        // A frame already past the end counts as at the end.
        if (bFrame < bLast)
            ++bFrame;
        else if (fOnce)
            pRep->fAnimating = 0;
        else if (pRep->bFrameMethod == DIR_REVERSE)
        {
            bFrame = bLast > bFirst ? static_cast<UINT8>(bLast - 1) : bFirst;
            pRep->bDirection = FRAME_BACKWARD;
        }
        else if (pRep->bFrameMethod == DIR_WRAP)
        {
            bFrame = bFirst;
            m_fWrapped = 1;
        }
    }
    else if (pRep->bDirection == FRAME_BACKWARD)
    {
        if (bFrame > bFirst)
            --bFrame;
        else if (fOnce)
            pRep->fAnimating = 0;
        else if (pRep->bFrameMethod == DIR_REVERSE)
        {
            bFrame = bFirst < bLast ? static_cast<UINT8>(bFirst + 1) : bLast;
            pRep->bDirection = FRAME_FORWARD;
        }
        else if (pRep->bFrameMethod == DIR_WRAP)
            bFrame = bLast;
    }
    AnimObj* pao = GetAnimObj();
    if (pao == nullptr || AnimObjKind(pao) != ANIMOBJ_RIGID_PARTS)
        return;
    const UINT8 bLOD = static_cast<UINT8>(pRep->bLOD);
    for (UINT8 k = 0; k < AnimObjMeshCount(pao, bLOD); ++k)
        if (PathAI* pPath = AnimObjGetLODEntry(pao, bLOD, k))
            PathAISetPosition(pPath, bFrame);
}

bool GrCycle::GetBounds(Vector3* pMin, Vector3* pMax)
{
    AnimRep* pRep = GetRep();
    AnimObj* pao = GetAnimObj();
    return pRep != nullptr && pao != nullptr &&
           AnimObjGetFrameBounds(pao, static_cast<UINT8>(pRep->bLOD), pRep->bFrame, pMin, pMax);
}

bool GrCycle::GetRadius(float* pflRadius)
{
    AniMesh* pMesh = GetLODMesh();
    if (pMesh == nullptr)
    {
        srAssertFail("0", __FILE__, __LINE__, nullptr);
        return false;
    }
    return AniMeshGetRadius(pMesh, pflRadius);
}

bool GrCycle::Read(void* pWorld, const char* pacName, GrCycle** ppCycle, INT32 iCycle,
                   bool fLoadNow, const char* zDirectory, INT32 iKind, const char* zBitmapDir)
{
    if (pacName == nullptr || ppCycle == nullptr)
    {
        srAssertFail("pacName && ppCycle", __FILE__, __LINE__, nullptr);
        return false;
    }
    const std::string strPath = FormatString("%s\\%s.mon", zDirectory, pacName);
    const std::string strBitmaps =
        zBitmapDir != nullptr ? std::string(zBitmapDir) : FormatString("%s\\Bitmaps", zDirectory);
    const FileHandle hFile =
        FileOpen(strPath.c_str(), FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (hFile == 0)
        FatalError(FormatString("Couldn't open %s", strPath.c_str()));
    FileCloser closer{hFile};
    MeshReadInfo info;
    info.pWorld = pWorld;
    info.hFile = hFile;
    info.strBitmapDir = strBitmaps;
    info.strFileName = strPath;
    UINT8 ubVersion = 0;
    bool fSuccess = ReadU8(hFile, &ubVersion) && ubVersion == CYCLE_FILE_VERSION;
    GrCycle* pCreated = nullptr;
    if (fSuccess && *ppCycle == nullptr)
    {
        pCreated = CreateCycleObject(iKind);
        fSuccess = pCreated != nullptr;
        if (fSuccess)
            pCreated->GetRep()->bCycle = NO_CYCLE;
    }
    GrCycle* pCycle = pCreated != nullptr ? pCreated : *ppCycle;
    if (fSuccess)
        fSuccess = ReadBody(&info, pCycle, iCycle, fLoadNow);
    FileClose(hFile);
    closer.hFile = 0;
    if (!fSuccess)
    {
        delete pCreated;
        srAssertFail("fSuccess", __FILE__, __LINE__,
                     FormatString("GrCycle::Read: ERROR - Read %s in %s failed", strPath.c_str(),
                                  strBitmaps.c_str()));
        return false;
    }
    *ppCycle = pCycle;
    return true;
}

void GrCycle::SetPosition(const Vector3& position)
{
    if (AnimRep* pRep = GetRep())
        PlacementSetPosition(pRep, position);
    Navigator::SetPosition(position);
}

void GrCycle::ChooseLOD(const Vector3& viewer)
{
    AnimRep* pRep = GetRep();
    if (pRep == nullptr)
        return;
    const Vector3 rel(pRep->vPosition.x - viewer.x, pRep->vPosition.y - viewer.y,
                      pRep->vPosition.z - viewer.z);
    const float d = rel.Length();
    bool afAvailable[NUM_LODS];
    bool fAny = false;
    for (INT32 iLOD = 0; iLOD < NUM_LODS; ++iLOD)
    {
        afAvailable[iLOD] = pRep->GetMeshNode(pRep->bCycle, 0, iLOD) != nullptr;
        fAny = fAny || afAvailable[iLOD];
    }
    if (!fAny)
        FatalError("Monster has no valid LODs!");
    const float f = GetLODDistanceFactor();
    INT32 iLOD;
    if (d < f * pRep->flNearLOD)
        iLOD = FirstAvailable(afAvailable, LOD_NEAR, LOD_MIDDLE, LOD_FAR);
    else if (d < f * pRep->flFarLOD)
        iLOD = FirstAvailable(afAvailable, LOD_MIDDLE, LOD_NEAR, LOD_FAR);
    else
        iLOD = FirstAvailable(afAvailable, LOD_FAR, LOD_MIDDLE, LOD_NEAR);
    pRep->bLOD = static_cast<INT8>(ApplyDetailBias(iLOD, afAvailable, GetLODBias()));
}

srNode* GrCycle::GetMeshNodeAt(INT32 iCycle, INT32 iFrame, INT32 iLOD)
{
    if (iLOD < 0 || iLOD >= NUM_LODS)
    {
        srAssertFail("bLOD >= 0 && bLOD < NUM_LODS", __FILE__, __LINE__, nullptr);
        return nullptr;
    }
    if (iFrame < 0)
    {
        srAssertFail("bFrame >= 0", __FILE__, __LINE__, nullptr);
        return nullptr;
    }
    if (iCycle < 0)
    {
        srAssertFail("bCycle >= 0", __FILE__, __LINE__, nullptr);
        return nullptr;
    }
    AnimRep* pRep = GetRep();
    if (pRep == nullptr)
        return nullptr;
    if (GetAI() != nullptr)
        PathAIApplyToPlacement(GetAI(), pRep);
    return pRep->GetMeshNode(iCycle, iFrame, iLOD);
}

void GrCycle::SetFrame(INT32 iFrame)
{
    AnimRep* pRep = GetRep();
    if (pRep != nullptr && iFrame >= 0 && iFrame < GetFrameCount())
        pRep->bFrame = static_cast<UINT8>(iFrame);
}

void GrCycle::SetBehaviour(UINT8 bBehaviour)
{
    if (bBehaviour < BEHAVIOUR_FIRST || bBehaviour > BEHAVIOUR_LAST)
    {
        srAssertFail("(bBehaviour >= BEHAVIOUR_FIRST) && (bBehaviour <= BEHAVIOUR_LAST)", __FILE__,
                     __LINE__, nullptr);
        return;
    }
    if (AnimRep* pRep = GetRep())
        pRep->bBehaviour = bBehaviour;
}

void GrCycle::RefreshRadius()
{
    float flRadius = 0.0f;
    AnimRep* pRep = GetRep();
    if (pRep != nullptr && GetRadius(&flRadius))
        pRep->flRadius = flRadius;
}

void GrCycle::AddShake(ShakeEvent* pEvent)
{
    if (m_plsShakeEvents == nullptr)
    {
        m_plsShakeEvents = new std::vector<ShakeEvent*>();
        m_plsShakeEvents->reserve(REGISTRY_CAPACITY);
    }
    m_plsShakeEvents->push_back(pEvent);
}

void GrCycle::Restart()
{
    AnimRep* pRep = GetRep();
    if (pRep == nullptr)
    {
        srAssertFail("pRep", __FILE__, __LINE__, nullptr);
        return;
    }
    if (GetAI() != nullptr)
        PathAIResetPosition(GetAI());
    pRep->bDirection = FRAME_FORWARD;
    pRep->bFrame = 0;
    pRep->uiLastFrameTime = KitTimerMilliseconds();
}

INT32 RegisterCycleByName(const char* zName, GrCycle* pObject)
{
    CycleRegistry& r = Registry();
    const INT32 iName = FindName(zName);
    if (iName >= 0)
    {
        r.lists[static_cast<size_t>(iName)].push_back(pObject);
        return static_cast<INT32>(r.lists[static_cast<size_t>(iName)].size() - 1);
    }
    r.names.emplace_back(zName);
    r.lists.emplace_back();
    r.lists.back().reserve(REGISTRY_CAPACITY);
    r.lists.back().push_back(pObject);
    return static_cast<INT32>(r.names.size());
}

GrCycle* FindCycleList(const char* zName)
{
    if (zName == nullptr)
        return nullptr;
    const INT32 iName = FindName(zName);
    return iName < 0 ? nullptr : Registry().lists[static_cast<size_t>(iName)].front();
}

const char* GetCycleListName(const GrCycle* pObject)
{
    size_t iList = 0, iIndex = 0;
    return FindObject(pObject, &iList, &iIndex) ? Registry().names[iList].c_str() : nullptr;
}

bool IsLastOfName(const GrCycle* pObject)
{
    size_t iList = 0, iIndex = 0;
    return !FindObject(pObject, &iList, &iIndex) || Registry().lists[iList].size() == 1;
}

bool PurgeCycleLists(const GrCycle* pObject)
{
    size_t iList = 0, iIndex = 0;
    if (!FindObject(pObject, &iList, &iIndex))
        return false;
    CycleRegistry& r = Registry();
    std::vector<GrCycle*>& list = r.lists[iList];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(iIndex));
    if (!list.empty())
        return false;
    r.lists.erase(r.lists.begin() + static_cast<std::ptrdiff_t>(iList));
    r.names.erase(r.names.begin() + static_cast<std::ptrdiff_t>(iList));
    return true;
}

INT32 CycleListCount()
{
    return static_cast<INT32>(Registry().names.size());
}
