/*
 * Plays the animated monsters. ReadSubCycle fills a MonsterRep with parallel lists per cycle: anim
 * objects, frame rates and lights, all indexed by subcycle. SetCycle picks a cycle and one of its
 * subcycles, then brings lights, level of detail, direction and frame range in line with that
 * choice. AdvanceFrame steps the frames and releases missiles and spells on the way. Most queries
 * find their data through the rep's bCycle and bSubCycle, so the two have to change together. The
 * monster owns its rep, and the rep owns its anim objects and light lists.
 */
#include "objects/Monster.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "objects/AniMesh.h"
#include "objects/AnimObj.h"
#include "objects/MonsterRecords.h"
#include "objects/PathAI.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "render/3dapi.h"
#include "render/ReadMesh.h"
#include "render/dvGroundShadow.h"
#include "render/dvLight.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "sr/srAssert.h"
#include "sr/srNode.h"
#include "world/PartyCamera.h"

namespace
{
struct CycleName
{
    const char* zName;
    size_t uiLength;
};

// Indexed by cycle number, so the order must follow the cycle constants, and the placeholder keeps
// later entries in place. ParseCycleName takes the first entry that is a prefix of the word:
// TALK_SPICE has to stand before TALK, or it would be read as TALK. Each length must equal that of
// its name, as the subcycle digits are looked for right after it.
constexpr CycleName CYCLE_NAMES[CYCLE_NUM_UNIQUE] = {
    {"BIRTH", 5},
    {"IDLE", 4},
    {"SPICE", 5},
    {"TRANSITION", 10},
    {"WALK", 4},
    {"DRAW", 4},
    {"ATTACK_CLOSE", 12},
    {"ATTACK_RANGED", 13},
    {"unused", 6},
    {"ATTACK_SWING", 12},
    {"ATTACK_THRUST", 13},
    {"ATTACK_BASH", 11},
    {"ATTACK_MELEE", 12},
    {"ATTACK_THROW", 12},
    {"ATTACK_PUNCH", 12},
    {"ATTACK_KICK", 11},
    {"ATTACK_LASH", 11},
    {"ATTACK_SHOOT", 12},
    {"ATTACK_SPECIAL", 14},
    {"DODGE", 5},
    {"GET_HIT", 7},
    {"DIE", 3},
    {"TURN", 4},
    {"TALK_SPICE", 10},
    {"TALK", 4},
    {"SPELL", 5},
    {"SPECIAL", 7},
};

// Only the room reserved at the start; the lists grow past it when a cycle has more subcycles.
constexpr size_t LIST_CAPACITY = 5;
// The species whose death waits for the end of its current cycle.
constexpr UINT32 SPECIES_DIES_AT_CYCLE_END = 409;
constexpr UINT8 BEHAVIOUR_NONE = 0;
// The marker kind that tags a mesh's hit point.
constexpr INT16 HIT_POINT_MARKER = 0;
constexpr float TOP_POSITION_FRACTION = 0.66f;
constexpr INT32 DEGREES_IN_TURN = 360;
constexpr float RADIANS_PER_DEGREE = 0.017453292f;
constexpr UINT8 DIRECTION_FORWARD = 1;

// Guards the per-cycle arrays: a cycle number has to pass here before it is used as an index.
bool ValidCycle(INT32 iCycle)
{
    return iCycle >= CYCLE_FIRST && iCycle <= CYCLE_LAST;
}

// The rep's behaviour as the frame step reads it: 0 counts as 2.
UINT8 EffectiveBehaviour(const AnimRep* pRep)
{
    return pRep->bBehaviour == BEHAVIOUR_NONE ? BEHAVIOUR_REPORT : pRep->bBehaviour;
}

// Every frame mesh node of an anim object at every level of detail.
template <typename F> void ForEachAnimObjNode(AnimObj* pao, F&& fn)
{
    if (pao == nullptr)
        return;
    for (INT32 iLOD = 0; iLOD < ANIMOBJ_LODS; ++iLOD)
    {
        const UINT8 bLOD = static_cast<UINT8>(iLOD);
        for (UINT8 part = 0; part < AnimObjMeshCount(pao, bLOD); ++part)
        {
            AniMesh* pMesh = AnimObjGetMorph(pao, bLOD, part);
            if (pMesh == nullptr)
                continue;
            for (dvModelInstance* pNode : pMesh->ppsrMeshes)
                if (pNode != nullptr)
                    fn(pNode, iLOD);
        }
    }
}
} // namespace

void DestroyMonsterNode(srNode* pNode)
{
    if (pNode == nullptr)
        return;
    // The owner's reference holds it across the detach; giving that up
    // destroys it unless something else still holds it.
    pNode->setParent(nullptr);
    pNode->release();
}

const char* MonsterCycleText(INT32 iCycle)
{
    return ValidCycle(iCycle) ? CYCLE_NAMES[iCycle].zName : "";
}

// Splits a word into cycle number and subcycle number. "ATTACK_SWING2" gives the ATTACK_SWING
// cycle and 2, while "WALK" without digits gives 1. Only the start of the word has to match, so
// other text behind the name or the digits is ignored. An unknown or null word returns -1 and
// leaves *piSubCycle untouched.
INT32 ParseCycleName(const char* zWord, INT32* piSubCycle)
{
    if (zWord == nullptr)
        return -1;
    INT32 iCycle = -1;
    size_t uiLength = 0;
    for (INT32 i = 0; i < CYCLE_NUM_UNIQUE; ++i)
        if (std::strncmp(zWord, CYCLE_NAMES[i].zName, CYCLE_NAMES[i].uiLength) == 0)
        {
            iCycle = i;
            uiLength = CYCLE_NAMES[i].uiLength;
            break;
        }
    if (iCycle < 0)
    {
        // The missile cycles share this parser: FLY and EXPLODE take the numbers of the first two
        // monster cycles, 0 and 1, which are also the missile's own cycle indices.
        if (std::strncmp(zWord, "FLY", 3) == 0)
            iCycle = CYCLE_BIRTH, uiLength = 3;
        else if (std::strncmp(zWord, "EXPLODE", 7) == 0)
            iCycle = CYCLE_IDLE, uiLength = 7;
        else
            return -1;
    }
    if (piSubCycle != nullptr)
    {
        *piSubCycle = 1;
        const char* pDigits = zWord + uiLength;
        if (*pDigits >= '0' && *pDigits <= '9')
        {
            // At most a few digits count: a long run cannot overflow.
            INT32 iValue = 0;
            for (INT32 n = 0; n < 6 && *pDigits >= '0' && *pDigits <= '9'; ++n, ++pDigits)
                iValue = iValue * 10 + (*pDigits - '0');
            *piSubCycle = iValue;
        }
    }
    return iCycle;
}

// ---- the step clock -----------------------------------------------------------

void MonsterTimer::SetDuration(float flSeconds)
{
    const float flMs = flSeconds * 1000.0f;
    // A negative, NaN or too large product becomes 0, since casting it to UINT32 would be
    // undefined. A duration of 0 counts as expired at once; 1.5 seconds become 1500.
    uiDuration = flMs > 0.0f && flMs < 4.0e9f ? static_cast<UINT32>(flMs) : 0;
}

void MonsterTimer::Restart()
{
    uiStart = KitTimerMilliseconds();
}

bool MonsterTimer::Expired() const
{
    return KitTimerMilliseconds() - uiStart >= uiDuration;
}

float MonsterTimer::ElapsedFraction() const
{
    // Without a duration the timer counts as finished, in agreement with Expired, and the division
    // below is avoided.
    if (uiDuration == 0)
        return 1.0f;
    // The unsigned difference stays right when the clock wraps: a start of 4294967290 and a
    // reading of 10 give 16.
    const UINT32 uiElapsed = KitTimerMilliseconds() - uiStart;
    return std::min(1.0f, static_cast<float>(uiElapsed) / static_cast<float>(uiDuration));
}

// Moves the start back so that the given share has already passed. With a duration of 2000, a
// fraction of 0.25 puts the start 500 ms before now. The duration must be set first, because the
// shift is computed from it.
void MonsterTimer::SetElapsedFraction(float flFraction)
{
    const float f = std::clamp(flFraction, 0.0f, 1.0f);
    uiStart = KitTimerMilliseconds() - static_cast<UINT32>(f * static_cast<float>(uiDuration));
}

// ---- the rep ------------------------------------------------------------------

MonsterRep::MonsterRep()
{
    for (INT32 c = 0; c < CYCLE_NUM_UNIQUE; ++c)
    {
        aplsSubCycles[c].reserve(LIST_CAPACITY);
        aplsFrameRates[c].reserve(LIST_CAPACITY);
        aplsLights[c].reserve(LIST_CAPACITY);
    }
}

// Copies the settings and duplicates anim objects and lights, because each rep frees its own in
// the destructor. Triangles, damage numbers and spell icons are not taken over: their nodes stay
// with the source, and sharing them would release them twice.
MonsterRep::MonsterRep(const MonsterRep& source) : AnimRep(source)
{
    iTargetingBits = source.iTargetingBits;
    flTopHeight = source.flTopHeight;
    flScale = source.flScale;
    flScaleStart = source.flScaleStart;
    flScaleEnd = source.flScaleEnd;
    flDeathScale = source.flDeathScale;
    fRandomIdle = source.fRandomIdle;
    fFullTransition = source.fFullTransition;
    flIdleBaseRate = source.flIdleBaseRate;
    flIdleOffsetMin = source.flIdleOffsetMin;
    flIdleOffsetMax = source.flIdleOffsetMax;
    iLeftHandedChance = source.iLeftHandedChance;
    for (INT32 c = 0; c < CYCLE_NUM_UNIQUE; ++c)
        CopyCycle(c, source, c);
    if (source.pMonsterLight != nullptr)
    {
        pMonsterLight = CopyMonFixedLight(source.pMonsterLight);
        if (pMonsterLight != nullptr)
            pMonsterLight->addReference(); // the rep's own
    }
    strName = source.strName;
}

MonsterRep::~MonsterRep()
{
    for (INT32 c = 0; c < CYCLE_NUM_UNIQUE; ++c)
    {
        for (AnimObj* pao : aplsSubCycles[c])
            AnimObjFree(pao);
        for (std::vector<dvLight*>* pList : aplsLights[c])
            FreeLightList(pList);
    }
    for (srNode*& pTriangle : apTriangles)
    {
        DestroyMonsterNode(pTriangle);
        pTriangle = nullptr;
    }
    for (srNode* pNode : plsDamageNumbers)
        DestroyMonsterNode(pNode);
    for (const MonsterSpellIcon& icon : plsSpellIcons)
        DestroyMonsterNode(icon.pNode);
    // Gives up the reference taken when the light was copied; a null light is accepted.
    DestroyMonsterNode(pMonsterLight);
}

// Appends to the target's lists and replaces nothing, so a cycle that already has subcycles gains
// more. The anim objects and light lists are duplicates that this rep then owns. A missing rate is
// filled with the default, so that each subcycle added has a rate at its side.
void MonsterRep::CopyCycle(INT32 iTarget, const MonsterRep& source, INT32 iSource)
{
    if (!ValidCycle(iTarget) || !ValidCycle(iSource))
        return;
    // Copies of a cycle into itself would grow while they are read.
    const std::vector<AnimObj*> subs = source.aplsSubCycles[iSource];
    const std::vector<float> rates = source.aplsFrameRates[iSource];
    const std::vector<std::vector<dvLight*>*> lights = source.aplsLights[iSource];
    for (size_t i = 0; i < subs.size(); ++i)
    {
        aplsSubCycles[iTarget].push_back(AnimObjDuplicate(subs[i]));
        aplsFrameRates[iTarget].push_back(i < rates.size() ? rates[i] : ANIMOBJ_DEFAULT_FRAME_RATE);
    }
    for (const std::vector<dvLight*>* pList : lights)
        aplsLights[iTarget].push_back(CopyLightList(pList));
}

// bSubCycle is applied to whichever cycle is asked for, not just the current one. With bSubCycle
// at 2, a cycle that has a single subcycle yields null, so callers have to expect null even for a
// loaded cycle.
AnimObj* MonsterRep::CurrentAnimObj(INT32 iCycle) const
{
    if (!ValidCycle(iCycle) || bSubCycle < 0)
        return nullptr;
    const std::vector<AnimObj*>& subs = aplsSubCycles[iCycle];
    const size_t i = static_cast<size_t>(bSubCycle);
    return i < subs.size() ? subs[i] : nullptr;
}

std::vector<dvLight*>* MonsterRep::CurrentLights(INT32 iCycle) const
{
    if (!ValidCycle(iCycle) || bSubCycle < 0)
        return nullptr;
    const size_t i = static_cast<size_t>(bSubCycle);
    return i < aplsLights[iCycle].size() ? aplsLights[iCycle][i] : nullptr;
}

srNode* MonsterRep::GetMeshNode(INT32 iCycle, INT32 iFrame, INT32 iLOD)
{
    AnimObj* pao = CurrentAnimObj(iCycle);
    if (pao == nullptr || iLOD < 0 || iLOD >= ANIMOBJ_LODS || iFrame < 0)
        return nullptr;
    // Rigid parts are moved by paths and have no mesh per frame, so the node of part 0 stands for
    // each frame.
    if (AnimObjKind(pao) == ANIMOBJ_RIGID_PARTS)
        return AnimObjGetMorphNode(pao, static_cast<UINT8>(iLOD), 0);
    return AnimObjGetFrameMesh(pao, static_cast<UINT8>(iLOD), static_cast<UINT8>(iFrame));
}

INT32 MonsterRep::GetCycleFrameCount(INT32 iCycle)
{
    AnimObj* pao = CurrentAnimObj(iCycle);
    if (pao == nullptr)
    {
        srAssertFail("pao", __FILE__, __LINE__, nullptr);
        return 0;
    }
    return AnimObjFrameCount(pao, static_cast<UINT8>(bLOD));
}

AniMesh* MonsterRep::GetAniMesh(INT32 iCycle)
{
    AnimObj* pao = CurrentAnimObj(iCycle);
    return pao != nullptr ? AnimObjGetMorph(pao, static_cast<UINT8>(bLOD), 0) : nullptr;
}

// ---- the monster --------------------------------------------------------------

Monster::Monster() : m_pRep(new MonsterRep())
{
    ubKind = GROBJECT_KIND_CYCLE;
    shadeTimer.Restart();
    fadeTimer.Restart();
}

Monster::Monster(const Monster& source) : GrCycle(source)
{
    // After the assertion a missing source rep is replaced by an empty one, because the other
    // methods use m_pRep without testing it.
    if (source.m_pRep == nullptr)
        srAssertFail("rhs.m_pRep", __FILE__, __LINE__, nullptr);
    m_pRep = source.m_pRep != nullptr ? new MonsterRep(*source.m_pRep) : new MonsterRep();
    iReserved = source.iReserved;
    iGameplayId = source.iGameplayId;
    iMissileStart = source.iMissileStart;
    iSpellStart = source.iSpellStart;
    fForcedActive = source.fForcedActive;
    flHoverStart = source.flHoverStart;
    flHoverEnd = source.flHoverEnd;
    flBobStart = source.flBobStart;
    flBobEnd = source.flBobEnd;
    uiModelMemory = source.uiModelMemory;
    fSpiceMonster = source.fSpiceMonster;
    flOpacitySetting = source.flOpacitySetting;
    flGlow = source.flGlow;
    // Passing states of the source, such as shrinking or fading out, are masked off so that the
    // copy does not begin in the middle of them; the other flags carry over.
    uiFlags = source.uiFlags & ~(MONSTER_KEEP_DIRECTION | MONSTER_SHRINKING | MONSTER_SENT_AWAY |
                                 MONSTER_FADING_OUT | MONSTER_NEVER_LEADER);
    if (fSpiceMonster)
        m_fCollidable = 0;
    // The copy runs its own shade and fade clocks from now on instead of taking over the source's
    // start times.
    shadeTimer.Restart();
    fadeTimer.Restart();
}

UINT32 guiMonsterModelMemory = 0;

Monster::~Monster()
{
    // The list given to SetLights is one the rep owns and frees, so it is let go before the rep is
    // deleted below.
    SetLights(nullptr);
    // The model's memory goes with the last monster that shows it.
    if (IsLastOfName(this) && GetCycleListName(this) != nullptr)
        guiMonsterModelMemory -= std::min(guiMonsterModelMemory, uiModelMemory);
    PurgeCycleLists(this);
    // The shown mesh node belongs to its mesh: it is only taken out of the scene.
    TakeOutOfScene();
    delete m_pRep;
    m_pRep = nullptr;
    DestroyMonsterNode(pAttachedNode);
}

// ---- reading ------------------------------------------------------------------

bool Monster::ReadCycleData(MeshReadInfo* pInfo, INT32 iCycle, bool fLoadNow)
{
    return ReadSubCycle(pInfo, iCycle, fLoadNow);
}

// Reads one anim object with its lights and appends it as the newest subcycle of its cycle, so the
// third WALK read becomes subcycle 2. An iCycle of -1 takes the cycle number stored in the anim
// object. The rep is not touched until the read and the cycle check have passed; on failure the
// anim object and the light list are freed and the lists keep their lengths.
bool Monster::ReadSubCycle(MeshReadInfo* pInfo, INT32 iCycle, bool fLoadNow)
{
    if (pInfo == nullptr || pInfo->hFile == 0)
    {
        srAssertFail("pInfo && pInfo->hFile && pMonster", __FILE__, __LINE__, nullptr);
        return false;
    }
    auto* plsLights = new std::vector<dvLight*>();
    AnimObj* pao = AnimObjCreate();
    if (pao == nullptr || !AnimObjReadFromFile(pInfo, pao, fLoadNow, plsLights))
    {
        AnimObjFree(pao);
        FreeLightList(plsLights);
        return false;
    }
    if (iCycle == -1)
        iCycle = pao->ubCycle;
    if (!ValidCycle(iCycle))
    {
        srAssertFail("bCycle>=CYCLE_FIRST && bCycle<=CYCLE_LAST", __FILE__, __LINE__, nullptr);
        AnimObjFree(pao);
        FreeLightList(plsLights);
        return false;
    }
    MonsterRep& rep = *m_pRep;
    std::vector<AnimObj*>& subs = rep.aplsSubCycles[iCycle];
    subs.push_back(nullptr);
    const size_t uiSub = subs.size() - 1;
    // The index is kept in a signed byte, hence the cap at 127: 128 would come out negative, which
    // CurrentAnimObj takes as no subcycle.
    rep.bSubCycle = static_cast<INT8>(std::min<size_t>(uiSub, 127));
    // A file without a positive frame rate gets the default, so the stored rate is above zero for
    // the paths set up below.
    const float flRate = pao->flFrameRate > 0.0f ? pao->flFrameRate : ANIMOBJ_DEFAULT_FRAME_RATE;
    std::vector<float>& rates = rep.aplsFrameRates[iCycle];
    if (uiSub < rates.size())
        rates[uiSub] = flRate;
    else
        rates.push_back(flRate);
    rep.fReady = 1;
    rep.bDirection = DIRECTION_FORWARD;
    rep.bLOD = LOD_NEAR;
    rep.uiLastFrameTime = KitTimerMilliseconds();
    // The play state comes from the anim object just read, so after several reads the last one
    // decides it until SetCycle or another caller changes it.
    rep.bBehaviour = pao->ubPlayMode;
    rep.bFrameMethod = pao->ubEndMode;
    rep.fAnimating = pao->fRunning;
    // The first cycle read becomes the current one; later reads leave it alone.
    if (rep.bCycle == NO_CYCLE)
        rep.bCycle = static_cast<INT8>(iCycle);
    subs[uiSub] = pao;
    // Rigid parts move along paths, so the cycle's rate has to be handed to the path of each part
    // at each level of detail; the rate list alone would not drive them.
    if (AnimObjKind(pao) == ANIMOBJ_RIGID_PARTS)
        for (INT32 iLOD = 0; iLOD < ANIMOBJ_LODS; ++iLOD)
            for (UINT8 k = 0; k < AnimObjMeshCount(pao, static_cast<UINT8>(iLOD)); ++k)
                if (PathAI* pPath = AnimObjGetLODEntry(pao, static_cast<UINT8>(iLOD), k))
                {
                    PathAISetLooping(pPath, true);
                    PathAISetIndexMode(pPath, true);
                    PathAISetSpeed(pPath, flRate);
                }
    if (plsLights->empty())
    {
        delete plsLights;
        plsLights = nullptr;
    }
    else
        SetLights(plsLights);
    // Pushed even when null. CurrentLights indexes this list by bSubCycle, so leaving out a
    // subcycle without lights would give it the lights of the one read after it.
    rep.aplsLights[iCycle].push_back(plsLights);
    return true;
}

// ---- cycles -------------------------------------------------------------------

INT32 Monster::GetFrameCount()
{
    AnimObj* pao = GetAnimObj();
    return pao != nullptr ? AnimObjFrameCount(pao, static_cast<UINT8>(m_pRep->bLOD)) : 0;
}

bool Monster::IsCycleSupported(INT32 iCycle)
{
    if (iCycle < 0 || iCycle >= CYCLE_NUM_UNIQUE)
    {
        srAssertFail("bCycle < CYCLE_NUM_UNIQUE", __FILE__, __LINE__,
                     "IsCycleSupported() -> Invalid cycle num.");
        return false;
    }
    return !m_pRep->aplsSubCycles[iCycle].empty();
}

INT32 Monster::GetNumSubsPerCycle(INT32 iCycle)
{
    // -1 stands for the current cycle; if none is set, the range check below still catches it.
    if (iCycle == -1)
        iCycle = m_pRep->bCycle;
    if (iCycle < 0 || iCycle >= CYCLE_NUM_UNIQUE)
    {
        srAssertFail("bCycle < CYCLE_NUM_UNIQUE", __FILE__, __LINE__,
                     "GetNumSubsPerCycle() -> Invalid cycle num.");
        return 0;
    }
    return static_cast<INT32>(m_pRep->aplsSubCycles[iCycle].size());
}

// Counts subcycles, not distinct cycles: one IDLE and three WALK variants give 4. The sum is held
// in a byte and is exact up to 255.
INT32 Monster::GetCycleCount()
{
    UINT8 ubCount = 0;
    for (const std::vector<AnimObj*>& subs : m_pRep->aplsSubCycles)
        ubCount = static_cast<UINT8>(ubCount + subs.size());
    return ubCount;
}

// The frame rate of the current subcycle, or 0 when no cycle, subcycle or rate is there to read.
float Monster::GetCycleValue()
{
    const INT32 iCycle = m_pRep->bCycle;
    if (!ValidCycle(iCycle) || m_pRep->bSubCycle < 0)
        return 0.0f;
    const std::vector<float>& rates = m_pRep->aplsFrameRates[iCycle];
    const size_t i = static_cast<size_t>(m_pRep->bSubCycle);
    return i < rates.size() ? rates[i] : 0.0f;
}

// Changes the rate for the current subcycle only; its siblings keep theirs. Where GetCycleValue
// would answer 0, this still finds a place: a negative subcycle counts as 0, an index past the
// list writes the first rate, and an empty list gets a new entry.
void Monster::SetCycleValue(float flRate)
{
    const INT32 iCycle = m_pRep->bCycle;
    if (!ValidCycle(iCycle))
        return;
    std::vector<float>& rates = m_pRep->aplsFrameRates[iCycle];
    const size_t i = m_pRep->bSubCycle >= 0 ? static_cast<size_t>(m_pRep->bSubCycle) : 0;
    if (i < rates.size())
        rates[i] = flRate;
    else if (!rates.empty())
        rates[0] = flRate;
    else
        rates.push_back(flRate);
}

// Multiplies the box by flScale, so callers must not scale it again. The further flDeathScale that
// ApplyScale gives the DIE meshes is not part of the result.
bool Monster::GetBounds(Vector3* pMin, Vector3* pMax)
{
    if (!GrCycle::GetBounds(pMin, pMax))
        return false;
    const float s = m_pRep->flScale;
    *pMin = Vector3(pMin->x * s, pMin->y * s, pMin->z * s);
    *pMax = Vector3(pMax->x * s, pMax->y * s, pMax->z * s);
    return true;
}

bool Monster::GetRadius(float* pflRadius)
{
    if (!GrCycle::GetRadius(pflRadius))
        return false;
    *pflRadius *= m_pRep->flScale;
    return true;
}

AnimObj* Monster::GetAnimObj()
{
    return m_pRep->CurrentAnimObj(m_pRep->bCycle);
}

AniMesh* Monster::GetLODMesh()
{
    AnimObj* pao = GetAnimObj();
    if (pao == nullptr)
    {
        srAssertFail("pao", __FILE__, __LINE__, nullptr);
        return nullptr;
    }
    return AnimObjGetMorph(pao, static_cast<UINT8>(m_pRep->bLOD), 0);
}

// Gives a point above the position by 0.66 of the scaled box height, not the very top: at y 10
// with a box from 0 to 150 the result is y 109.
bool Monster::GetTopPosition(Vector3* pOut)
{
    Vector3 lo, hi;
    if (pOut == nullptr || !GetBounds(&lo, &hi))
        return false;
    GetPosition(*pOut);
    pOut->y += (hi.y - lo.y) * TOP_POSITION_FRACTION;
    return true;
}

// Succeeds for any non-null pOut, since the raised position stands in when no marker is found. A
// caller can't tell from the result which of the two it got.
bool Monster::GetVertexPosition(Vector3* pOut)
{
    if (pOut == nullptr)
        return false;
    // The hit point marked in the current mesh, at frame 0, in the world.
    srNode* pNode = m_pRep->fReady ? GetCurrentMesh() : nullptr;
    if (pNode != nullptr && pNode->isKindOf(dvModelInstance::CLASS_ID))
        for (dvMeshModel* pModel = static_cast<dvModelInstance*>(pNode)->GetMeshModel();
             pModel != nullptr; pModel = pModel->GetNext())
        {
            Vector3 local;
            const INT32 iVertex = pModel->GetMarkerVertex(HIT_POINT_MARKER);
            // A model without the marker, or whose vertex can't be fetched, passes the search on
            // to the next model in the chain.
            if (iVertex < 0 || !FrameVertex(pModel, iVertex, 0, 0.0f, &local))
                continue;
            const srVector3T<double> world =
                pNode->getWorldSpaceMatrix().apply(srVector3T<double>(local.x, local.y, local.z));
            *pOut = Vector3(static_cast<float>(world.x), static_cast<float>(world.y),
                            static_cast<float>(world.z));
            return true;
        }
    // Without a marked hit point: the eye, the position raised by the target height.
    GetPosition(*pOut);
    pOut->y += m_flTargetHeight;
    return true;
}

// The position is kept twice, in the rep's placement and in the navigator. Both are written here
// so that drawing and movement agree; setting just one would pull them apart.
void Monster::SetLocation(const Vector3& position)
{
    PlacementSetPosition(m_pRep, position);
    Navigator::SetPosition(position);
    m_fMovedFar = 1;
}

// Takes the lights out of the scene without freeing them, as their list stays with the rep for the
// next time the cycle plays. The list is found through bSubCycle, so this has to run while that
// still names the outgoing subcycle.
void Monster::DetachLights(INT32 iCycle)
{
    if (std::vector<dvLight*>* pList = m_pRep->CurrentLights(iCycle))
        for (dvLight* pLight : *pList)
            pLight->setParent(nullptr);
}

void Monster::ShowLights(bool fOn)
{
    if (Lights() != nullptr)
        for (dvLight* pLight : *Lights())
            SetLightOn(pLight, fOn);
    if (m_pRep->pMonsterLight != nullptr)
        SetLightOn(m_pRep->pMonsterLight, fOn);
}

// Reaches the nodes of all subcycles at all levels of detail, shown or not, so that the brightness
// does not jump when another frame, cycle or level comes into view.
void Monster::ShadeAllNodes(float flValue)
{
    for (const std::vector<AnimObj*>& subs : m_pRep->aplsSubCycles)
        for (AnimObj* pao : subs)
            ForEachAnimObjNode(pao, [flValue](dvModelInstance* pNode, INT32)
                               { pNode->SetLightScale(flValue, flValue, flValue); });
}

// Makes sure the cycle has a subcycle, chooses one, runs the end callback, detaches the outgoing
// lights and only then stores the new indices and rebuilds what depends on them. An invalid cycle,
// or a missing one without an IDLE to stand in, returns with the current cycle unchanged.
void Monster::SetCycle(INT32 iCycle)
{
    if (!ValidCycle(iCycle))
    {
        srAssertFail("bCycle >= CYCLE_FIRST && bCycle <= CYCLE_LAST", __FILE__, __LINE__, nullptr);
        return;
    }
    MonsterRep& rep = *m_pRep;
    if (rep.aplsSubCycles[iCycle].empty())
    {
        const std::string strName = MonsterRecordName(iGameplayId, rep.strName.c_str());
        if (rep.aplsSubCycles[CYCLE_IDLE].empty())
        {
            srAssertFail("0", __FILE__, __LINE__,
                         FormatString("ERROR: Monster %s has no IDLE cycle!", strName.c_str()));
            return;
        }
        DEBUG_MSG(FormatString("WARNING: Monster %s is missing anim cycle %s", strName.c_str(),
                               MonsterCycleText(iCycle)));
        // The duplicates of IDLE stay in the lists, so the next call finds the cycle filled and
        // does not warn again. IsCycleSupported also answers true for it from then on.
        rep.CopyCycle(iCycle, rep, CYCLE_IDLE);
    }
    const INT32 iCount = static_cast<INT32>(rep.aplsSubCycles[iCycle].size());
    INT32 iSub = rep.bSubCycle;
    // Order of choice: a lone subcycle, a forced one, the kept one, a random one. Forced and kept
    // requests each serve one switch and are then cleared, and a forced one clears the keep flag
    // too. A cycle with one subcycle uses up neither, so they wait for the next cycle that offers
    // a choice.
    if (iCount == 1)
        iSub = 0;
    else if (rep.bForcedSubCycle != NO_CYCLE && rep.bForcedSubCycle < iCount)
    {
        iSub = rep.bForcedSubCycle;
        uiFlags &= ~MONSTER_KEEP_SUBCYCLE;
        rep.bForcedSubCycle = NO_CYCLE;
    }
    else if (uiFlags & MONSTER_KEEP_SUBCYCLE)
        uiFlags &= ~MONSTER_KEEP_SUBCYCLE;
    else
        // The game's random source in place of the tick count: runs stay
        // repeatable under the injected clock.
        iSub = static_cast<INT32>(Random(static_cast<UINT32>(iCount)));
    // A kept index may come from a cycle with more subcycles: 3 carried into a cycle of two falls
    // back to 0.
    if (iSub < 0 || iSub >= iCount)
        iSub = 0;
    const INT32 iOutgoing = rep.bCycle;
    // Runs only when the cycle it was registered for is being left. It is cleared before the call,
    // so the callback can register a successor, or call SetCycle itself, without being run a
    // second time.
    if (pfnCycleEnd != nullptr && iCallbackCycle == iOutgoing)
    {
        MonsterCycleEnd pfn = pfnCycleEnd;
        pfnCycleEnd = nullptr;
        iCallbackCycle = -1;
        pfn(this);
    }
    // Has to come before bSubCycle is overwritten, or DetachLights would look up the wrong list.
    if (iOutgoing > 0)
        DetachLights(iOutgoing);
    rep.bCycle = static_cast<INT8>(iCycle);
    rep.bSubCycle = static_cast<INT8>(iSub);
    AnimObj* pao = rep.CurrentAnimObj(iCycle);
    if (pao == nullptr)
    {
        srAssertFail("pao", __FILE__, __LINE__, nullptr);
        return;
    }
    rep.SetFrameMethod(pao->ubEndMode);
    // The level of detail is chosen from the camera position; without a world the previous level
    // stays in use.
    if (World* pWorld = GetWorld())
    {
        float camera[3] = {0, 0, 0};
        GetWorldCameraPosition(pWorld, camera);
        ChooseLOD(Vector3(camera[0], camera[1], camera[2]));
    }
    RefreshRadius();
    // The flag saves the playing direction through a single switch; otherwise each new cycle
    // starts forward.
    if (uiFlags & MONSTER_KEEP_DIRECTION)
        uiFlags &= ~MONSTER_KEEP_DIRECTION;
    else
        rep.bDirection = DIRECTION_FORWARD;
    SetLights(rep.CurrentLights(iCycle));
    if (Lights() != nullptr)
        for (dvLight* pLight : *Lights())
        {
            srNode* pScene = LevelSceneOf(GetWorld());
            // Puts lights without an animation of their own back under the scene, from which
            // DetachLights took them when the cycle last ended. Lights already there are left in
            // place.
            if (pLight->pAnimation == nullptr && pScene != nullptr && pLight->getParent() != pScene)
                pLight->setParent(pScene);
            RestartLightAnimation(pLight);
        }
    uiFlags &= ~MONSTER_TEXTURE_CHECKED;
    rep.bFirstFrame = 0;
    // Taken after ChooseLOD because GetFrameCount counts at the rep's current level of detail.
    // Twenty frames give 19; a cycle without frames gives 0 instead of -1, and 254 is the highest
    // value stored.
    rep.bLastFrame = static_cast<UINT8>(std::clamp(GetFrameCount() - 1, 0, 254));
    SetCycleParticles(iCycle);
    // Lights and shade come after the switch: ShowLights works on the list just set, and the shade
    // must also reach nodes that the IDLE fallback may have added.
    ShowLights(fShown != 0);
    ShadeAllNodes(flShade);
    if (iCycle == CYCLE_DIE)
    {
        std::fill(std::begin(rep.aflHighlight), std::end(rep.aflHighlight), 0.0f);
        srNode* pNode = rep.GetMeshNode(iCycle, 0, rep.bLOD);
        const char* zModel = pNode != nullptr ? pNode->getName() : nullptr;
        // A death mesh with "gib" in its name is turned to a random heading; 90 degrees become
        // about 1.571 radians.
        if (zModel != nullptr && std::strstr(zModel, "gib") != nullptr)
            SetHeading(static_cast<float>(Random(DEGREES_IN_TURN)) * RADIANS_PER_DEGREE);
        if (rep.pMonsterLight != nullptr)
            FadeOutMonFixedLight(rep.pMonsterLight);
    }
}

void Monster::SetCycleParticles(INT32)
{
    // Particle systems that travel with a cycle are not read yet (the cycle
    // file reader refuses them), so no attachment exists to switch.
}

bool Monster::CanStartCycle(INT32 iCycle)
{
    // In combat a turning camera holds back every cycle, even DIE, so a caller has to ask again
    // later.
    if (GameInCombatMode() && IsGDCameraTurning())
        return false;
    MonsterRep& rep = *m_pRep;
    // A monster that stands still can always be born, hit or killed; other cycles are refused when
    // its record marks it as motionless.
    if (!rep.fAnimating)
    {
        if (iCycle == CYCLE_BIRTH || iCycle == CYCLE_GET_HIT || iCycle == CYCLE_DIE)
            return true;
        return !MonsterRecordMotionless(iGameplayId);
    }
    // A running cycle gives way if it is of an interruptable kind or has played to its end.
    const bool fFree = CycleInterruptable(rep.bCycle) || GetState(QUERY_COMPLETE) != 0;
    if (!fFree)
        return false;
    // For this species being interruptable is not enough: death during WALK waits until the walk
    // stands on its end frame.
    if (iCycle == CYCLE_DIE && MonsterRecordSpecies(iGameplayId) == SPECIES_DIES_AT_CYCLE_END &&
        GetState(QUERY_AT_END) == 0)
        return false;
    return true;
}

bool Monster::CycleInterruptable(INT32 iCycle)
{
    if (GamePlacementEditorActive())
        return true;
    MonsterRep& rep = *m_pRep;
    // While animating, only no cycle, the resting ones and movement may be cut short; attacks,
    // hits and the rest must play out.
    if (rep.fAnimating)
        return iCycle == -1 || iCycle == CYCLE_IDLE || iCycle == CYCLE_SPICE ||
               iCycle == CYCLE_TRANSITION || iCycle == CYCLE_WALK || iCycle == CYCLE_TURN;
    // The answer is already true from here on. The pending cycle is examined only to log a monster
    // that could start it but is not animating.
    const INT32 iPending = rep.bPendingCycle;
    if (iPending != NO_CYCLE)
    {
        // CanStartCycle asks this again only while animating: no recursion.
        if (CanStartCycle(iPending))
            DEBUG_MSG(FormatString("Monster::CycleInterruptable (ID %d) - WARNING: Monster is not "
                                   "animating - Cycle %d(%s), current %d(%s), pending %d(%s)",
                                   iGameplayId, iCycle, MonsterCycleText(iCycle), rep.bCycle,
                                   MonsterCycleText(rep.bCycle), iPending,
                                   MonsterCycleText(iPending)));
    }
    return true;
}

INT32 Monster::GetState(INT32 iSelector)
{
    MonsterRep& rep = *m_pRep;
    const INT32 iFrame = rep.bFrame;
    // Tests for an anim object first, because GetCycleFrameCount asserts without one; here a
    // monster with nothing loaded simply has 0 frames.
    const auto Count = [&]
    { return rep.CurrentAnimObj(rep.bCycle) != nullptr ? rep.GetCycleFrameCount(rep.bCycle) : 0; };
    const bool fForward = rep.bDirection == FRAME_FORWARD || rep.bDirection == FRAME_HELD_FORWARD;
    switch (iSelector)
    {
    case QUERY_NUM_FRAMES:
        return Count();
    case QUERY_CYCLE_COUNT:
        return GetCycleCount();
    // Start and end swap with the direction: in a cycle of 20 frames the end is frame 19 going
    // forward and frame 0 going backward.
    case QUERY_AT_END:
        return fForward ? iFrame == Count() - 1 : iFrame == 0;
    case QUERY_AT_START:
        return fForward ? iFrame == 0 : iFrame == Count() - 1;
    case QUERY_FRAME:
        return iFrame;
    case QUERY_VALID_FRAMES:
        return rep.CurrentAnimObj(rep.bCycle) != nullptr && Count() != -1;
    case QUERY_CYCLE:
        return rep.bCycle;
    case QUERY_COMPLETE:
        // A cycle that never stops is complete only once animation is off, since reaching its last
        // frame means nothing. Others are complete on the last frame of their direction, or as
        // soon as they are held.
        if (EffectiveBehaviour(&rep) == NEVER_STOP)
            return !rep.fAnimating;
        if (rep.bDirection == FRAME_FORWARD)
            return iFrame == Count() - 1;
        if (rep.bDirection == FRAME_BACKWARD)
            return iFrame == 0;
        return rep.bDirection == FRAME_HELD_FORWARD || rep.bDirection == FRAME_HELD_BACKWARD;
    case QUERY_SUBCYCLE:
        return rep.bSubCycle;
    default:
        return -1;
    }
}

// Notes the frame before and after the base class steps it. One step can cover several frames, so
// the release test needs both ends; looking only at the new frame could miss the release frame.
// Missiles leave in the three ranged cycles alone, while the spell check runs in every cycle.
void Monster::AdvanceFrame(INT32 iFrameCount)
{
    MonsterRep& rep = *m_pRep;
    const INT32 iBefore = rep.bFrame;
    GrCycle::AdvanceFrame(iFrameCount);
    const INT32 iNow = rep.bFrame;
    const INT32 iCycle = rep.bCycle;
    if ((iCycle == CYCLE_ATTACK_RANGED || iCycle == CYCLE_ATTACK_THROW ||
         iCycle == CYCLE_ATTACK_SHOOT) &&
        SpellReleaseFrame(iMissileStart, iBefore, iNow))
        FireMissile();
    CheckSpellRelease(UINT8(iBefore));
}

void Monster::ApplyScale()
{
    MonsterRep& rep = *m_pRep;
    // Saved before SetScale, because the shadow is resized by the ratio of new to old scale: going
    // from 1.0 to 1.5 turns a half width of 20 into 30. An old scale of 0 skips this and avoids
    // dividing by zero.
    const float flPrevious = m_flScale;
    Navigator::SetScale(rep.flScale);
    if (dvGroundShadow* pShadow = GroundShadow(); pShadow != nullptr && flPrevious != 0.0f)
    {
        pShadow->flHalfWidth *= rep.flScale / flPrevious;
        pShadow->flHalfLength *= rep.flScale / flPrevious;
    }
    // A negative x scale mirrors the model, so a left-handed monster needs no meshes of its own.
    const float flMirror = fLeftHanded ? -1.0f : 1.0f;
    for (INT32 c = 0; c < CYCLE_NUM_UNIQUE; ++c)
    {
        // Death meshes carry an extra factor: scale 2 with a death scale of 0.5 shows them at 1.
        const float s = c == CYCLE_DIE ? rep.flScale * rep.flDeathScale : rep.flScale;
        for (AnimObj* pao : rep.aplsSubCycles[c])
            ForEachAnimObjNode(pao,
                               [s, flMirror](dvModelInstance* pNode, INT32 iLOD)
                               {
                                   if (iLOD == LOD_NEAR)
                                       pNode->setScale(s * flMirror, s, s);
                               });
    }
    if (rep.pMonsterLight != nullptr)
    {
        SetMonFixedLightRange(rep.pMonsterLight, 3.0f * m_flWalkRadius);
        rep.pMonsterLight->flHeightOffset = m_flTargetHeight;
    }
}

// Measures the top of the box on frame 0 of IDLE, already scaled by GetBounds, then returns to the
// earlier cycle and frame. Both switches go through SetCycle, so a waiting end callback can run
// and another subcycle may be chosen. Without an IDLE cycle the old height stays.
void Monster::RecomputeTopHeight()
{
    MonsterRep& rep = *m_pRep;
    const INT32 iCycle = rep.bCycle;
    const UINT8 bFrame = rep.bFrame;
    if (!IsCycleSupported(CYCLE_IDLE))
        return;
    SetCycle(CYCLE_IDLE);
    rep.bFrame = 0;
    Vector3 lo, hi;
    if (GetBounds(&lo, &hi))
        rep.flTopHeight = hi.y;
    if (ValidCycle(iCycle) && iCycle != CYCLE_IDLE)
        SetCycle(iCycle);
    // Restored last, so that it belongs to the cycle set again above and not to the IDLE pose used
    // for measuring.
    rep.bFrame = bFrame;
}
