/*
 * Loads props from versioned binary records, holds their animation state, and handles their mouse
 * picking, doors and saved states. CreatePropFromFile builds a Prop and ReadFromFile fills it
 * strictly in file order: layout, trigger record, collision bytes, then FinishRead, which copies
 * the play settings from the AnimObj into the PropRep. The start, segment and state methods
 * afterwards change the frame range, direction and running flag kept there. Picking takes two
 * steps through shared file-level variables: PickPropUnderMouse stores a trigger and
 * FirePickedPropTrigger fires it. Saved states find their prop by name, or by id when the stream
 * has no tag.
 */
#include "level/Prop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "game/GameplayInit.h"
#include "level/GDProp.h"
#include "level/GameTimer.h"
#include "level/Trigger.h"
#include "level/TriggerVariables.h"
#include "objects/AniMesh.h"
#include "objects/AnimObj.h"
#include "objects/GrObject.h"
#include "objects/PathAI.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/LittleEndian.h"
#include "render/3dapi.h"
#include "render/ReadMesh.h"
#include "render/dvBillboard.h"
#include "render/Video2.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "sr/srNode.h"
#include "world/PartyCamera.h"

namespace
{
// Record versions.
constexpr UINT8 PROP_OLD_LAYOUT_LAST = 3;
constexpr UINT8 PROP_NEWEST_VERSION = 9;
// Each constant from here to COLLISION_VERSION is the first version that carries its field. A
// version 6 record, for example, has a trigger byte, a position and flags, but no name, segments
// or collision bytes.
constexpr UINT8 FRAME_RATE_VERSION = 2;
constexpr UINT8 TRIGGER_VERSION = 3;
constexpr UINT8 POSITION_VERSION = 5;
constexpr UINT8 FLAGS_VERSION = 6;
constexpr UINT8 NAME_VERSION = 7;
constexpr UINT8 SEGMENTS_VERSION = 8;
constexpr UINT8 COLLISION_VERSION = 9;
// Factor from stored positions to world positions: a stored 0.5 becomes 250.
constexpr float FILE_SCALE = 500.0f;
// Only a reservation to avoid regrowth, not a limit: the segment count in a record is a byte and
// may be larger.
constexpr size_t SEGMENT_CAPACITY = 5;

// Trigger actions the props look at.
constexpr INT32 ACTION_STEP_PROP = 8;
// This action is also in ACTIONS_WAITING_FOR_FIRE, so such a prop gets its segment variables and
// is loaded stopped as well.
constexpr INT32 ACTION_SEGMENT_VARIABLES = 64;
// A prop whose trigger has one of these actions is loaded with its running flag cleared, whatever
// its record says.
constexpr INT32 ACTIONS_WAITING_FOR_FIRE[] = {1, 2, 3, 44, 50, 51, 64};
constexpr INT32 MISSILE_ACTIONS[] = {58, 59, 60};
// Passed to Trigger::Fire for a click, in the place where OnMissileHit passes the missile type.
constexpr INT32 FIRE_AS_USE = -1;

// The picked prop of the 3D view.
Trigger* s_pPickedTrigger = nullptr;
// Index into the plsProps list of the world that was picked in, or -1. It means something only
// while that list keeps its order.
INT32 s_iPickedProp = -1;

// A short read counts as a failure, so a record cut off in the middle of a field is reported like
// a read error.
bool ReadBytes(FileHandle hFile, void* pBuffer, UINT32 uiCount)
{
    UINT32 uiRead = 0;
    return FileRead(hFile, pBuffer, uiCount, &uiRead) && uiRead == uiCount;
}

bool ReadU8(FileHandle hFile, UINT8* pValue)
{
    return ReadBytes(hFile, pValue, 1);
}

// The value is put together from little-endian bytes, so the result doesn't depend on the host. On
// failure *pValue keeps its old content.
bool ReadU32(FileHandle hFile, UINT32* pValue)
{
    UINT8 b[4];
    if (!ReadBytes(hFile, b, sizeof(b)))
        return false;
    *pValue = GetLE32(b);
    return true;
}

bool ReadF32(FileHandle hFile, float* pValue)
{
    UINT8 b[4];
    if (!ReadBytes(hFile, b, sizeof(b)))
        return false;
    *pValue = GetLEFloat(b);
    return true;
}

// A partial write is a failure too; callers stop at the first one.
bool WriteBytes(FileHandle hFile, const void* pBuffer, UINT32 uiCount)
{
    UINT32 uiWritten = 0;
    return FileWrite(hFile, pBuffer, uiCount, &uiWritten) && uiWritten == uiCount;
}

// Returns false after reporting, so a bool function can report and leave in one statement.
// __LINE__ is expanded here, so the reported line is that of this helper and the expression text
// is what identifies the caller.
bool Fail(const char* zExpression, const char* zMessage = nullptr)
{
    srAssertFail(zExpression, __FILE__, __LINE__, zMessage);
    return false;
}

// The array size is deduced from the argument, so an action list can grow without a separate count
// to keep in step.
template <size_t N> bool IsOneOf(INT32 iValue, const INT32 (&values)[N])
{
    return std::find(std::begin(values), std::end(values), iValue) != std::end(values);
}

// Clickable: active, and not a fire-once trigger that has fired.
bool TriggerIsClickable(const Trigger* pTrigger)
{
    // Masking with both bits and comparing with both rejects just the combination: a repeatable
    // trigger that has fired passes, and so does a fire-once trigger that has not.
    return pTrigger != nullptr && (pTrigger->ulFlags & TF_ACTIVE) != 0 &&
           (pTrigger->ulFlags & (TF_ONCE | TF_HAS_FIRED)) != (TF_ONCE | TF_HAS_FIRED);
}

// True while a lock or trap exists and has not been opened. The trigger must not be null; TryDoor
// makes sure of that before it calls.
bool LockOrTrapSet(const Trigger* pTrigger)
{
    return pTrigger->lock.iKind != LOCK_NONE && pTrigger->lock.fOpened == 0;
}

float Distance(const Vector3& a, const Vector3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

Vector3 CameraPosition()
{
    Vector3 position(0, 0, 0);
    GetGDCameraPosition(&position);
    return position;
}
} // namespace

// ---- the representation ---------------------------------------------------------

PropRep::PropRep(const PropRep& other)
    : Placement(other), ubFrame(other.ubFrame), sPendingFrame(other.sPendingFrame),
      uiStartTick(other.uiStartTick), vBoundMin(other.vBoundMin), vBoundMax(other.vBoundMax),
      flRadius(other.flRadius), ubActive(other.ubActive), fRunning(other.fRunning),
      ubDirection(other.ubDirection), ubEndMode(other.ubEndMode), ubPlayMode(other.ubPlayMode),
      ubFirstFrame(other.ubFirstFrame), ubLastFrame(other.ubLastFrame),
      pAnimObj(other.pAnimObj != nullptr ? AnimObjDuplicate(other.pAnimObj) : nullptr),
      flFrameRate(other.flFrameRate), iPathPosition(other.iPathPosition),
      fStepByTrigger(other.fStepByTrigger), fRandomStart(other.fRandomStart),
      flRandomChance(other.flRandomChance), ubHiddenFrame(other.ubHiddenFrame),
      ubFramesStepped(other.ubFramesStepped)
{
    aubCollision[0] = other.aubCollision[0];
    aubCollision[1] = other.aubCollision[1];
}

// A PropRep owns its AnimObj. That is why the copy constructor duplicates the object: a shared
// pointer would be freed twice, once by each destructor.
PropRep::~PropRep()
{
    if (pAnimObj != nullptr)
        AnimObjFree(pAnimObj);
}

// The caller owns the copy; null when memory runs out.
Placement* PropRep::Clone() const
{
    return new (std::nothrow) PropRep(*this);
}

// ---- the prop ---------------------------------------------------------------------

Prop::Prop()
    : m_pRep(new (std::nothrow) PropRep()), m_pTimer(new (std::nothrow) GameTimer())
{
    ubKind = GROBJECT_KIND_PROP;
    iId = NextObjectId();
    if (m_pRep == nullptr)
        Fail("m_pRep", "Prop::Prop() out of memory allocating m_pRep");
    else
        m_pRep->segments.reserve(SEGMENT_CAPACITY);
    if (m_pTimer == nullptr)
        Fail("m_pTimer", "Prop::Prop() out of memory allocating m_pTimer");
    m_mPreviousRotation.SetIdentity();
    m_mRotation.SetIdentity();
}

Prop::~Prop() = default;

void Prop::SetName(const char* zName)
{
    // A null name leaves the prop unnamed. A long one is cut to PROP_NAME_SIZE - 1 characters, so
    // that it fits with its terminator into the fixed name field of a saved state.
    m_strName.clear();
    if (zName != nullptr)
        m_strName.assign(zName, strnlen(zName, PROP_NAME_SIZE - 1));
}

// Tells props whose parts are moved by paths from the others. True also implies that there is an
// AnimObj, and callers rely on this when they use the pointer right after the test.
bool Prop::IsRigid() const
{
    return m_pRep->pAnimObj != nullptr && AnimObjKind(m_pRep->pAnimObj) == ANIMOBJ_RIGID_PARTS;
}

INT32 Prop::GetFrameCount() const
{
    // With -1, loops up to the count do nothing and SetPendingFrame turns down every frame.
    if (m_pRep->pAnimObj == nullptr)
        return -1;
    return AnimObjFrameCount(m_pRep->pAnimObj, PROP_LOD);
}

// The highest frame index, such as 11 for 12 frames, and 0 when there are no frames or no AnimObj.
UINT8 Prop::LastValidFrame() const
{
    const INT32 iFrames = GetFrameCount();
    return iFrames > 0 ? UINT8(iFrames - 1) : 0;
}

// ---- reading ----------------------------------------------------------------------

bool Prop::ReadOldLayout(MeshReadInfo* pInfo, UINT8 ubVersion)
{
    const FileHandle hFile = pInfo->hFile;
    // Three bytes in file order: running flag, end mode, play mode. The frame rate follows from
    // version 2 on; older records keep the default rate.
    UINT8 head[3];
    float flRate = PROP_DEFAULT_FRAME_RATE;
    if (!ReadBytes(hFile, head, sizeof(head)) ||
        (ubVersion >= FRAME_RATE_VERSION && !ReadF32(hFile, &flRate)))
        return Fail("fSuccess");
    AnimObj* pao = AnimObjCreate();
    if (pao == nullptr)
        return false;
    // Handed to the PropRep before the next step that can fail, so that an early return leaves the
    // object to the destructor.
    m_pRep->pAnimObj = pao;
    pao->ubKind = ANIMOBJ_MORPH;
    pao->ubEntries = 1;
    pao->fRunning = head[0];
    pao->ubEndMode = head[1];
    pao->ubPlayMode = head[2];
    pao->ubCycle = 0;
    pao->flFrameRate = flRate;
    AniMesh* pMesh = AniMeshCreate();
    if (pMesh == nullptr)
        return false;
    pMesh->ubLOD = PROP_LOD;
    // The mesh is hung into the object before its header is read; after a failed read it still has
    // a holder.
    pao->apLODMeshes[PROP_LOD] = pMesh;
    if (!AniMeshReadHeader(pInfo, pMesh, true))
        return Fail("fSuccess");
    return true;
}

bool Prop::ReadNewLayout(MeshReadInfo* pInfo, UINT8 ubVersion, UINT8* pubFrames)
{
    const FileHandle hFile = pInfo->hFile;
    // The frame count comes first in the record and is needed below to check the segments. The
    // blocks that follow must stay in this order, as each one starts where the one before it
    // stopped reading.
    if (!ReadU8(hFile, pubFrames))
        return false;
    if (ubVersion >= POSITION_VERSION)
    {
        UINT8 ubBillboard = 0;
        float p[3];
        if (!ReadU8(hFile, &ubBillboard) || !ReadF32(hFile, &p[0]) || !ReadF32(hFile, &p[1]) ||
            !ReadF32(hFile, &p[2]))
            return false;
        m_fBillboard = ubBillboard != 0;
        const Vector3 position(p[0] * FILE_SCALE, p[1] * FILE_SCALE, p[2] * FILE_SCALE);
        PlacementSetPosition(m_pRep.get(), position);
    }
    if (ubVersion >= FLAGS_VERSION)
    {
        UINT32 uiFlags = 0;
        if (!ReadU32(hFile, &uiFlags))
            return false;
        // Added to the flags rather than assigned, so bits that were already set survive.
        m_uiFlags |= uiFlags;
    }
    if (ubVersion >= NAME_VERSION)
    {
        char zName[PROP_NAME_SIZE];
        if (!ReadBytes(hFile, zName, sizeof(zName)))
            return false;
        // The field has a fixed size and may be filled to its last byte, so the terminator is
        // forced before the buffer is used as a string.
        zName[PROP_NAME_SIZE - 1] = '\0';
        if (zName[0] != '\0')
            SetName(zName);
    }
    if (ubVersion >= SEGMENTS_VERSION)
    {
        UINT8 ubCount = 0;
        if (!ReadU8(hFile, &ubCount))
            return false;
        for (UINT32 i = 0; i < ubCount; ++i)
        {
            // Two little-endian 16-bit values, frame then id: the bytes 07 00 02 00 give frame 7
            // with id 2.
            UINT8 b[4];
            if (!ReadBytes(hFile, b, sizeof(b)))
                return false;
            const UINT16 usFrame = GetLE16(b);
            const UINT16 usId = GetLE16(b + 2);
            // With 12 frames, 11 is the last frame accepted. The frame count is a byte, so a frame
            // that passes also fits the narrowing to UINT8 below.
            if (usFrame >= UINT16(*pubFrames))
            {
                const char* zName = GetName() != nullptr ? GetName() : "";
                const std::string strMessage =
                    FormatString("%s Prop Error:Segment %d frame number is out of range (%d)", zName,
                                 INT32(usId), INT32(usFrame));
                return Fail("(usTemp < (UINT16)ubNumFrames)", strMessage.c_str());
            }
            m_pRep->segments.push_back({UINT8(usFrame), usId});
        }
    }
    AnimObj* pao = AnimObjCreate();
    if (pao == nullptr)
        return false;
    m_pRep->pAnimObj = pao;
    return AnimObjReadFromFile(pInfo, pao, true, nullptr);
}

bool Prop::ReadTriggerRecord(MeshReadInfo* pInfo, UINT8 ubVersion)
{
    // A version without triggers and a record whose trigger byte is 0 both count as success with
    // m_pTrigger left as it is. False means that reading failed.
    if (ubVersion < TRIGGER_VERSION)
        return true;
    UINT8 ubHasTrigger = 0;
    if (!ReadU8(pInfo->hFile, &ubHasTrigger))
        return false;
    if (ubHasTrigger == 0)
        return true;
    return Trigger::CreateAndLoadLevelTrigger(pInfo->hFile, static_cast<World*>(pInfo->pWorld),
                                              &m_pTrigger);
}

// Steps 3 to 9 of the read.
void Prop::FinishRead()
{
    // Must not be null here; ReadFromFile checks it before it calls.
    AnimObj* pao = m_pRep->pAnimObj;
    PropRep& rep = *m_pRep;
    if (AnimObjKind(pao) == ANIMOBJ_RIGID_PARTS)
    {
        std::vector<PathAI*>* pPaths = pao->aplsPartPaths[PROP_LOD];
        // The conditional yields a temporary copy of the list, or an empty one when there is none,
        // and it lives as long as the loop. The copied pointers still lead to the real paths, so
        // the settings reach them.
        for (PathAI* pPath : pPaths != nullptr ? *pPaths : std::vector<PathAI*>{})
        {
            if (pPath == nullptr)
                continue;
            PathAISetLooping(pPath, true);
            PathAISetIndexMode(pPath, true);
            PathAISetSpeed(pPath, pao->flFrameRate);
        }
    }
    rep.flRandomChance = pao->flRandomChance;
    rep.fRandomStart = pao->fRandomStart != 0 ? 1 : 0;
    const INT32 iFrames = AnimObjFrameCount(pao, PROP_LOD);
    const std::string strNodeName = FormatString("Prop: %s", GetName() ? GetName() : "");
    for (INT32 f = 0; f < iFrames; ++f)
    {
        srNode* pNode = AnimObjGetFrameMesh(pao, PROP_LOD, UINT8(f));
        if (pNode == nullptr)
            continue;
        pNode->setName(strNodeName.c_str());
        if (m_fBillboard)
        {
            SetBillboard(pNode, true);
            SetBillboard(pNode->getFirstChild(), true);
        }
        // The class is tested before the cast, because a frame node is only known to be an srNode.
        if (AnimObjKind(pao) == ANIMOBJ_MORPH && pNode->isKindOf(dvModelInstance::CLASS_ID))
            if (dvMeshModel* pMesh = static_cast<dvModelInstance*>(pNode)->GetMeshModel())
                pMesh->EnsureVertexValueBuffer(true);
    }
    rep.ubActive = 1;
    rep.ubPlayMode = pao->ubPlayMode;
    rep.ubEndMode = pao->ubEndMode;
    rep.fRunning = pao->fRunning != 0 ? 1 : 0;
    rep.ubDirection = PROP_FORWARD;
    // A rate of zero or below is replaced because CreatePropFromFile divides by it to set the
    // timer.
    rep.flFrameRate = pao->flFrameRate > 0.0f ? pao->flFrameRate : PROP_DEFAULT_FRAME_RATE;
    rep.uiStartTick = KitTimerMilliseconds();
    if (rep.ubPlayMode == PROP_PLAY_ONCE || rep.ubPlayMode == PROP_PLAY_LOOP)
    {
        // Play-once and loop props wait for StartAnimation. The direction is chosen so that a
        // first start with fSetStart runs forward from the first frame in both end modes:
        // ping-pong counts as stopped at the first frame, the others as stopped at the last, from
        // where they begin anew.
        rep.fRunning = 0;
        rep.ubDirection =
            rep.ubEndMode == PROP_END_PING_PONG ? PROP_STOPPED_AT_FIRST : PROP_STOPPED_AT_LAST;
    }
    if (AnimObjKind(pao) == ANIMOBJ_MORPH && pao->apLODMeshes[PROP_LOD] != nullptr)
    {
        Vector3 lo, hi;
        if (AniMeshGetBounds(pao->apLODMeshes[PROP_LOD], &lo, &hi))
        {
            rep.vBoundMin = lo;
            rep.vBoundMax = hi;
            // Half the longest side of the box: 4 by 10 by 6 gives a radius of 5.
            const float flSide = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
            rep.flRadius = flSide / 2.0f;
        }
    }
    // Has to come after the running flag was copied from the AnimObj: the trigger may clear that
    // flag, and an earlier call would be overwritten.
    AttachTrigger();
    rep.ubFirstFrame = 0;
    rep.ubFrame = 0;
    // A prop without frames stays at frame 0 rather than wrapping to 255.
    rep.ubLastFrame = LastValidFrame();
}

void Prop::AttachTrigger()
{
    if (m_pTrigger == nullptr)
        return;
    m_pTrigger->m_bRepType = TRIGGER_REP_PROP;
    // Links the trigger back to this prop by plain pointer, so a Prop must not change its address
    // once it has been read.
    m_pTrigger->m_pProp = this;
    const INT32 iAction = m_pTrigger->sActionA;
    if (iAction == ACTION_SEGMENT_VARIABLES)
        DefineSegmentVariables(m_pTrigger);
    // A switch that steps the prop needs the paths of rigid parts marked as well as the PropRep.
    // IsRigid in the condition below also guards the use of pao.
    if (m_pTrigger->iKind == TRIGGER_KIND_SWITCH && iAction == ACTION_STEP_PROP)
    {
        m_pRep->fStepByTrigger = 1;
        AnimObj* pao = m_pRep->pAnimObj;
        if (IsRigid() && pao->aplsPartPaths[PROP_LOD] != nullptr)
            for (PathAI* pPath : *pao->aplsPartPaths[PROP_LOD])
                if (pPath != nullptr)
                    pPath->fOneStep = 1;
    }
    if (IsOneOf(iAction, ACTIONS_WAITING_FOR_FIRE))
        m_pRep->fRunning = 0;
}

bool Prop::ReadFromFile(MeshReadInfo* pInfo)
{
    pInfo->strBitmapDir.clear();
    UINT8 ubVersion = 0;
    if (!ReadU8(pInfo->hFile, &ubVersion))
        return false;
    // The layout of a newer record is unknown, so nothing after the version byte can be
    // interpreted.
    if (ubVersion > PROP_NEWEST_VERSION)
    {
        DEBUG_MSG(FormatString("CreatePropFromFile: ERROR - unknown prop version %d",
                               INT32(ubVersion)));
        return false;
    }
    UINT8 ubFrames = 0;
    const bool fOld = ubVersion <= PROP_OLD_LAYOUT_LAST;
    bool fRead = fOld ? ReadOldLayout(pInfo, ubVersion) : ReadNewLayout(pInfo, ubVersion, &ubFrames);
    if (!fRead || m_pRep->pAnimObj == nullptr)
        return false;
    // Only the new layout fills ubFrames; for an old record this would store 0.
    if (!fOld && IsRigid())
        m_pRep->pAnimObj->ubFrameCount = ubFrames;
    if (!ReadTriggerRecord(pInfo, ubVersion))
        return false;
    if (ubVersion >= COLLISION_VERSION)
    {
        UINT8 ubHas = 0;
        if (!ReadU8(pInfo->hFile, &ubHas))
            return false;
        // The two collision bytes are present only when the byte before them is not 0. Reading
        // them regardless would eat into whatever follows the record.
        if (ubHas != 0 && !ReadBytes(pInfo->hFile, m_pRep->aubCollision, 2))
            return false;
    }
    FinishRead();
    return true;
}

// The caller owns the returned prop. On failure the result is null and the unique_ptr deletes the
// half-read prop, also when the reader leaves by an exception.
Prop* CreatePropFromFile(MeshReadInfo* pInfo)
{
    if (pInfo == nullptr)
    {
        Fail("pInfo");
        return nullptr;
    }
    // A fatal error of the reader may leave by an exception (tests, fuzzing).
    std::unique_ptr<Prop> pProp(new (std::nothrow) Prop());
    if (pProp == nullptr)
    {
        Fail("pProp");
        return nullptr;
    }
    if (!pProp->ReadFromFile(pInfo))
        return nullptr;
    // The timer runs for one frame: 20 frames per second give a duration of 0.05.
    pProp->Timer()->SetDuration(1.0f / pProp->Rep()->flFrameRate);
    pProp->PlaceAtCurrentFrame();
    return pProp.release();
}

// ---- state operations -------------------------------------------------------------

void Prop::SetAnimState(UINT8 ubState)
{
    // Tests the old state, before it is overwritten: a prop that was inactive starts its frame
    // interval afresh instead of carrying over the time it was switched off.
    if (m_pRep->ubActive == 0)
        m_pTimer->Restart();
    m_pRep->ubActive = ubState;
}

UINT8 Prop::GetAnimState() const
{
    return m_pRep->ubActive;
}

void Prop::StartAnimation(bool fRun, bool fSetStart)
{
    PropRep& rep = *m_pRep;
    rep.fRunning = fRun ? 1 : 0;
    // Cleared on a stop as well as on a start, so the mark left by ReverseDirection lasts only
    // until the next call.
    m_fTurnedBack = false;
    if (!fRun)
        return;
    m_pTimer->Restart();
    // The other play modes go on from the frame and in the direction they have; only play-once and
    // loop props are moved to an end of their range.
    if (!fSetStart || (rep.ubPlayMode != PROP_PLAY_ONCE && rep.ubPlayMode != PROP_PLAY_LOOP))
        return;
    const bool fPingPong = rep.ubEndMode == PROP_END_PING_PONG;
    // Ping-pong props return from the end where they stopped: stopped at last gives true != true,
    // so they run backward from the last frame. Without ping-pong the same state gives true !=
    // false, so the prop jumps to the first frame and runs forward again.
    const bool fFromFirst = (rep.ubDirection == PROP_STOPPED_AT_LAST) != fPingPong;
    rep.ubDirection = fFromFirst ? PROP_FORWARD : PROP_BACKWARD;
    rep.ubFrame = fFromFirst ? rep.ubFirstFrame : rep.ubLastFrame;
}

bool Prop::PlayToSegment(INT32 iSegmentId)
{
    PropRep& rep = *m_pRep;
    // When several segments share an id, the first one in the list is taken.
    auto it = std::find_if(rep.segments.begin(), rep.segments.end(),
                           [&](const PropSegment& s) { return INT32(s.usId) == iSegmentId; });
    // Frames from 128 on are not segment stops.
    constexpr UINT8 SEGMENT_FRAME_LIMIT = 128;
    if (it == rep.segments.end() || it->ubFrame >= SEGMENT_FRAME_LIMIT)
        return false;
    // The range spans the current frame and the target. From frame 10 to a segment at 20 it is 10
    // to 20, forward; to a segment at 4 it is 4 to 10, and since 10 is already the last frame the
    // direction is backward.
    rep.ubFirstFrame = std::min(rep.ubFrame, it->ubFrame);
    rep.ubLastFrame = std::max(rep.ubFrame, it->ubFrame);
    rep.ubDirection = rep.ubFrame < rep.ubLastFrame ? PROP_FORWARD : PROP_BACKWARD;
    rep.fRunning = 1;
    return true;
}

// Finds the segment by the start of the play range, not by the frame being shown, so it gives the
// same answer throughout a run. The result is an index into the list, not a segment id; -1 when no
// segment starts there.
INT32 Prop::GetCurrentSegment() const
{
    const std::vector<PropSegment>& s = m_pRep->segments;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i].ubFrame == m_pRep->ubFirstFrame)
            return INT32(i);
    return -1;
}

// Returns the index of the segment it starts, and also 0 when it starts nothing.
INT32 Prop::PlayNextSegment()
{
    PropRep& rep = *m_pRep;
    const INT32 iCount = INT32(rep.segments.size());
    constexpr INT32 MIN_SEGMENTS = 3;
    if (iCount < MIN_SEGMENTS)
        return 0;
    const INT32 iSegment = GetCurrentSegment();
    if (iSegment == -1)
    {
        Fail("lSegment!=(-1)");
        return 0;
    }
    // After the next-to-last segment the run starts again at segment 0.
    const INT32 iNext = iSegment + 1 >= iCount - 1 ? 0 : iSegment + 1;
    // Each run goes from one segment's frame to the next one's, so iNext + 1 must exist. With
    // segments at frames 0, 10 and 20, index 0 leads to 1 and plays 10 to 20; from index 1 the
    // test 2 >= 2 leads back to 0 and plays 0 to 10.
    rep.ubFirstFrame = rep.segments[size_t(iNext)].ubFrame;
    rep.ubLastFrame = rep.segments[size_t(iNext + 1)].ubFrame;
    // Jumps to the start of the segment, whereas PlayToSegment runs on from the current frame.
    rep.ubFrame = rep.ubFirstFrame;
    rep.ubDirection = PROP_FORWARD;
    rep.fRunning = 1;
    return iNext;
}

void Prop::SetPendingFrame(INT32 iFrame)
{
    // A frame outside the animation is dropped without notice, and an earlier request stays in
    // place.
    if (iFrame >= 0 && iFrame < GetFrameCount())
        m_pRep->sPendingFrame = INT16(iFrame);
}

void Prop::SetDirection(UINT8 ubDirection)
{
    if (m_pRep == nullptr)
    {
        Fail("m_pRep");
        return;
    }
    m_pRep->ubDirection = ubDirection;
}

void Prop::ReverseDirection()
{
    // Anything but forward turns to forward, the two stopped values included.
    m_pRep->ubDirection = m_pRep->ubDirection == PROP_FORWARD ? PROP_BACKWARD : PROP_FORWARD;
    // Makes PropIsClosing answer false until StartAnimation clears the mark.
    m_fTurnedBack = true;
}

bool Prop::IsReversible() const
{
    return m_pRep->ubEndMode == PROP_END_PING_PONG;
}

void Prop::SetFrameRate(float flFramesPerSecond)
{
    // The negated comparison also catches NaN, which fails every comparison. An infinite rate
    // would make the frame duration 0.
    if (!(flFramesPerSecond > 0.0f) || !std::isfinite(flFramesPerSecond))
        return;
    m_pRep->flFrameRate = flFramesPerSecond;
    m_pTimer->SetDuration(1.0f / flFramesPerSecond);
}

// ---- geometry ---------------------------------------------------------------------

srNode* Prop::GetFrameNode(INT32 iFrame)
{
    if (m_pRep->pAnimObj == nullptr || iFrame < 0)
        return nullptr;
    // Limited before the narrowing: without it, frame 300 would wrap to 44 and return the wrong
    // mesh.
    return AnimObjGetFrameMesh(m_pRep->pAnimObj, PROP_LOD, UINT8(std::min(iFrame, 255)));
}

srNode* Prop::GetNode()
{
    return GetFrameNode(m_pRep->ubFrame);
}

bool Prop::GetBounds(Vector3* pMin, Vector3* pMax)
{
    if (m_pRep->pAnimObj == nullptr)
        return false;
    return AnimObjGetFrameBounds(m_pRep->pAnimObj, PROP_LOD, m_pRep->ubFrame, pMin, pMax);
}

// Without an AnimObj this gives the origin, which can't be told from a real centre there. The
// overload below reports that case by returning false.
Vector3 Prop::GetCenter()
{
    Vector3 lo(0, 0, 0), hi(0, 0, 0);
    GetBounds(&lo, &hi);
    return Vector3((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
}

bool Prop::GetCenter(Vector3* pCenter)
{
    Vector3 lo(0, 0, 0), hi(0, 0, 0);
    if (!GetBounds(&lo, &hi))
        return false;
    *pCenter = Vector3((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    return true;
}

bool Prop::GetAllFramesBounds(Vector3* pMin, Vector3* pMax)
{
    AnimObj* pao = m_pRep->pAnimObj;
    // Asks for frame 0 even when the count is 0 or -1.
    const INT32 iFrames = std::max(GetFrameCount(), 1);
    bool fAny = false;
    for (INT32 f = 0; pao != nullptr && f < iFrames; ++f)
    {
        Vector3 lo, hi;
        if (!AnimObjGetFrameBounds(pao, PROP_LOD, UINT8(f), &lo, &hi))
            continue;
        // The first box found seeds the result, so the caller need not initialise it. If no frame
        // has a box, the outputs stay untouched and the result is false.
        if (!fAny)
            *pMin = lo, *pMax = hi;
        for (int a = 0; a < 3; ++a)
        {
            (*pMin)[a] = std::min((*pMin)[a], lo[a]);
            (*pMax)[a] = std::max((*pMax)[a], hi[a]);
        }
        fAny = true;
    }
    // The box queries move the parts: they go back to the current frame.
    if (IsRigid())
        PlaceAtCurrentFrame();
    return fAny;
}

Vector3 Prop::GetPosition() const
{
    // Rigid props keep their position in the Prop, the others in the placement of the PropRep.
    // SetPosition makes the same choice, and the two have to agree.
    return IsRigid() ? m_vPosition : PlacementGetPosition(m_pRep.get());
}

void Prop::SetPosition(const Vector3& position)
{
    if (IsRigid())
        m_vPosition = position;
    else
        PlacementSetPosition(m_pRep.get(), position);
}

UINT8 Prop::GetMotion(Vector3* pMotion)
{
    // Only a step to a neighbouring frame counts as motion. A wrap from frame 11 to 0 gives -11
    // and is reported as no motion, so that the jump back isn't taken for a movement of the prop.
    const INT32 iDelta = INT32(GetNextFrame()) - INT32(m_pRep->ubFrame);
    if (iDelta == 1 || iDelta == -1)
    {
        *pMotion = Vector3(m_vPosition.x - m_vPreviousPosition.x,
                           m_vPosition.y - m_vPreviousPosition.y,
                           m_vPosition.z - m_vPreviousPosition.z);
        return m_pRep->ubFramesStepped;
    }
    *pMotion = Vector3(0, 0, 0);
    return 0;
}

bool Prop::IsUnderMouse()
{
    srNode* pPicked = GetPickedNode();
    if (m_pRep->ubActive == 0 || pPicked == nullptr)
        return false;
    if (!IsRigid())
        return GetNode() == pPicked;
    // A rigid prop has a node for each part, and a hit on one of them is enough. Other props
    // compare only the node of the current frame.
    const UINT8 ubParts = AnimObjMeshCount(m_pRep->pAnimObj, PROP_LOD);
    for (UINT8 k = 0; k < ubParts; ++k)
        if (AnimObjGetMorphNode(m_pRep->pAnimObj, PROP_LOD, k) == pPicked)
            return true;
    return false;
}

bool Prop::IsClickableInView(const Vector3& point)
{
    if (!TriggerIsClickable(m_pTrigger))
        return false;
    Vector3 lo(0, 0, 0), hi(0, 0, 0);
    GetBounds(&lo, &hi);
    const Vector3 centre((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    const float flDistance = Distance(point, centre);
    // The inner radius belongs to the range and the outer one does not. Writing the test negated
    // also rejects a NaN distance.
    if (!(flDistance >= m_pTrigger->flInnerRadius && flDistance < m_pTrigger->flRadius))
        return false;
    ObjectServices& objects = GetObjectServices();
    // Visibility is sampled at the centre and two opposite corners of the box; the first point in
    // view settles it.
    const Vector3* apCorners[] = {&centre, &lo, &hi};
    for (const Vector3* p : apCorners)
    {
        const float af[3] = {p->x, p->y, p->z};
        if (objects.IsPointInCameraView(af))
            return true;
    }
    return false;
}

void Prop::OnMissileHit(INT32 iMissileType)
{
    if (m_pTrigger == nullptr || !IsOneOf(m_pTrigger->sActionA, MISSILE_ACTIONS))
        return;
    m_pTrigger->Fire(iMissileType);
}

void Prop::CollectNodes(std::vector<srNode*>* pNodes)
{
    AnimObj* pao = m_pRep->pAnimObj;
    if (pao == nullptr)
        return;
    auto add = [&](srNode* pNode)
    {
        // Appends to what the list already holds and skips nodes that are in it, as several frames
        // or levels of detail may return the same node.
        if (pNode != nullptr && std::find(pNodes->begin(), pNodes->end(), pNode) == pNodes->end())
            pNodes->push_back(pNode);
    };
    for (UINT8 l = 0; l < ANIMOBJ_LODS; ++l)
    {
        if (!IsRigid())
        {
            const UINT8 ubFrames = AnimObjFrameCount(pao, l);
            // Frame 0 is asked for even when this level of detail reports no frames.
            for (UINT8 f = 0; f < std::max<UINT8>(ubFrames, 1); ++f)
                add(AnimObjGetFrameMesh(pao, l, f));
            continue;
        }
        // A rigid part is one node that its path moves from frame to frame.
        const UINT8 ubParts = AnimObjMeshCount(pao, l);
        for (UINT8 k = 0; k < ubParts; ++k)
            add(AnimObjGetMorphNode(pao, l, k));
    }
}

Trigger* Prop::GetDoorTrigger() const
{
    // LinkPropDoorTriggers sets both the flag and the trigger of the record, so before it has run
    // there is normally no door to find.
    if ((m_uiFlags & PROP_DOOR) == 0 || m_pGDProp == nullptr)
        return nullptr;
    return m_pGDProp->GetTrigger();
}

// With fOpen false this only asks whether the door could be used from the given cell; with true it
// also uses it. Doors that are open, need a key, or have a lock or trap still set are refused.
bool Prop::TryDoor(UINT32 uiCellX, UINT32 uiCellZ, bool fOpen)
{
    Trigger* pDoor = GetDoorTrigger();
    const DoorActionData* pRecord = pDoor != nullptr ? pDoor->Door() : nullptr;
    // The test for a null record comes first because it also covers a missing trigger, which
    // LockOrTrapSet would dereference.
    if (pRecord == nullptr || LockOrTrapSet(pDoor) ||
        (pRecord->ubFlags & (DOOR_OPEN | DOOR_NEEDS_KEY)) != 0)
        return false;
    if (!m_pGDProp->IsCellInBox(uiCellX, uiCellZ))
        return false;
    if (fOpen)
        pDoor->UseDoor();
    return true;
}

// ---- lookups and picking --------------------------------------------------------

Prop* FindPropByName(World* pWorld, const char* zName)
{
    if (pWorld == nullptr || zName == nullptr)
        return nullptr;
    // Upper and lower case are treated alike, and of several props with one name the first in the
    // list wins.
    for (void* pEntry : pWorld->plsProps)
    {
        Prop* pProp = static_cast<Prop*>(pEntry);
        if (pProp->GetName() != nullptr && strcasecmp(pProp->GetName(), zName) == 0)
            return pProp;
    }
    return nullptr;
}

void LinkPropDoorTriggers(World* pWorld)
{
    if (pWorld == nullptr)
    {
        Fail("pWorld && pWorld->plsProps");
        return;
    }
    for (void* pEntry : pWorld->plsProps)
    {
        Prop* pProp = static_cast<Prop*>(pEntry);
        GDProp* pRecord = pProp->GetGDProp();
        if (pRecord == nullptr)
            continue;
        if (Trigger* pDoor = FindDoorTriggerOfProp(pWorld, pProp))
        {
            pRecord->SetTrigger(pDoor);
            pProp->SetFlags(pProp->GetFlags() | PROP_DOOR);
        }
    }
}

// False means that no node was picked or that the prop under the mouse refused the click. True
// doesn't promise a prop: a picked node that belongs to none also gives true, with the stored
// index left at -1.
bool PickPropUnderMouse(World* pWorld)
{
    s_pPickedTrigger = nullptr;
    s_iPickedProp = -1;
    if (GetPickedNode() == nullptr || pWorld == nullptr)
        return false;
    bool fResult = true;
    for (size_t i = 0; i < pWorld->plsProps.size() && s_pPickedTrigger == nullptr && fResult; ++i)
    {
        Prop* pProp = static_cast<Prop*>(pWorld->plsProps[i]);
        if (pProp->GetAnimState() == 0 || !pProp->IsUnderMouse())
            continue;
        Trigger* pTrigger = pProp->GetTrigger();
        const DoorActionData* pDoor = pTrigger != nullptr ? pTrigger->Door() : nullptr;
        const bool fClosedDoor = pDoor != nullptr && (pDoor->ubFlags & DOOR_OPEN) == 0;
        const bool fCombat = gXStatus.fCombatMode != 0;
        // In combat only closed doors stay clickable.
        if (!TriggerIsClickable(pTrigger) || (fCombat && !fClosedDoor))
        {
            // The picked node is dropped together with the refusal, so that FirePickedPropTrigger
            // and GetPickedPropIndex find nothing. Clearing fResult ends the loop.
            SetPickedNode(nullptr);
            fResult = false;
            continue;
        }
        const float flDistance = Distance(CameraPosition(), pProp->GetCenter());
        // Measured from the camera to the centre of the current frame's box; here both radii
        // belong to the range.
        if (flDistance >= pTrigger->flInnerRadius && flDistance <= pTrigger->flRadius)
        {
            s_pPickedTrigger = pProp->GetTrigger();
            s_iPickedProp = INT32(i);
        }
        else
        {
            SetPickedNode(nullptr);
            fResult = false;
        }
    }
    return fResult;
}

bool FirePickedPropTrigger()
{
    if (GetPickedNode() == nullptr || s_pPickedTrigger == nullptr)
    {
        // The node may have been cleared since the pick, and the stored trigger is then forgotten
        // too.
        s_pPickedTrigger = nullptr;
        return false;
    }
    // Cleared before firing, so that a value left by an earlier use doesn't carry over into this
    // one.
    gfTriggerUseHandled = false;
    s_pPickedTrigger->Fire(FIRE_AS_USE);
    s_pPickedTrigger->ShowNoEffectMessage();
    return true;
}

INT32 GetPickedPropIndex()
{
    // The stored index may outlive its node, so it counts only while a node is picked.
    return GetPickedNode() != nullptr ? s_iPickedProp : -1;
}

void ResetPropPick()
{
    s_pPickedTrigger = nullptr;
    s_iPickedProp = -1;
}

void FreeWorldProps(World* pWorld)
{
    if (pWorld == nullptr)
        return;
    // The props are owned through plsProps. The entries are void pointers and need the cast, as
    // deleting a void pointer would not run the destructor.
    for (void* pEntry : pWorld->plsProps)
        delete static_cast<Prop*>(pEntry);
    pWorld->plsProps.clear();
    // Cleared without deleting: its entries are props too, and no longer valid once the loop above
    // has run.
    pWorld->plsCollidableProps.clear();
    ResetPropPick();
}

Prop* CollidableProp(INT32 iIndex)
{
    World* pWorld = GetWorld();
    if (pWorld == nullptr || iIndex < 0 || size_t(iIndex) >= pWorld->plsCollidableProps.size())
        return nullptr;
    return static_cast<Prop*>(pWorld->plsCollidableProps[size_t(iIndex)]);
}

bool PropIsClosing(const Prop* pProp)
{
    // Goes by the run, not by which way it leads: forward and backward both count until
    // ReverseDirection marks the prop, while the two stopped values don't.
    const PropRep* pRep = pProp->Rep();
    return pRep->fRunning != 0 && !pProp->IsTurnedBack() &&
           (pRep->ubDirection == PROP_FORWARD || pRep->ubDirection == PROP_BACKWARD);
}

void ApplyCloudMaterial(World* pSkyWorld, dvMaterial* pMaterial)
{
    constexpr INT32 CLOUD_PROPS = 8;
    for (INT32 n = 1; n <= CLOUD_PROPS; ++n)
    {
        // Gives the names Clouds01 to Clouds08. A sky without some of them is fine; those are
        // skipped.
        const std::string strName = FormatString("Clouds0%d", n);
        Prop* pProp = FindPropByName(pSkyWorld, strName.c_str());
        srNode* pNode = pProp != nullptr ? pProp->GetNode() : nullptr;
        if (pNode == nullptr || !pNode->isKindOf(dvModelInstance::CLASS_ID))
            continue;
        // A model may be a chain of meshes, and each one gets the material.
        for (dvMeshModel* pMesh = static_cast<dvModelInstance*>(pNode)->GetMeshModel();
             pMesh != nullptr; pMesh = pMesh->GetNext())
            pMesh->setMaterial(reinterpret_cast<srMaterial*>(pMaterial));
    }
}

// ---- the saved prop states ------------------------------------------------------

namespace
{
// Marks the format that stores names. A stream that starts with any other value is read as a bare
// count followed by entries with numeric ids.
constexpr UINT32 PROP_STATE_TAG = 0xDEADD00D;
constexpr UINT32 PROP_STATE_VERSION = 1;
// SaveState, LoadState and SkipState share this size; if one of them differed, each later entry
// would be read from the wrong place.
constexpr UINT32 PROP_STATE_BYTES = 6;

bool WriteU32(FileHandle hFile, UINT32 uiValue)
{
    UINT8 b[4];
    PutLE32(b, uiValue);
    return WriteBytes(hFile, b, sizeof(b));
}

Prop* FindPropById(World* pWorld, INT32 iId)
{
    if (pWorld == nullptr)
        return nullptr;
    for (void* pEntry : pWorld->plsProps)
        if (static_cast<Prop*>(pEntry)->iId == iId)
            return static_cast<Prop*>(pEntry);
    return nullptr;
}

// A state of a prop that is gone is read past.
bool SkipState(FileHandle hFile, const char* zName)
{
    // The bytes are read only to bring the file to the next entry.
    UINT8 state[PROP_STATE_BYTES];
    if (!ReadBytes(hFile, state, sizeof(state)))
        return false;
    DEBUG_MSG(FormatString("Prop %s state load skipped over, prop deleted?", zName));
    return true;
}
} // namespace

bool Prop::SaveState(FileHandle hFile) const
{
    const PropRep& r = *m_pRep;
    // The order of these bytes is the file format, and LoadState assigns them by the same
    // positions.
    const UINT8 state[PROP_STATE_BYTES] = {r.ubFrame,     r.ubFirstFrame, r.ubLastFrame,
                                           r.ubDirection, r.fRunning,     r.ubActive};
    return WriteBytes(hFile, state, sizeof(state));
}

bool Prop::LoadState(FileHandle hFile)
{
    UINT8 state[PROP_STATE_BYTES];
    if (!ReadBytes(hFile, state, sizeof(state)))
        return false;
    // All bytes are in hand before the first one is assigned, so a short read leaves the prop
    // unchanged.
    PropRep& r = *m_pRep;
    r.ubFrame = state[0];
    r.ubFirstFrame = state[1];
    r.ubLastFrame = state[2];
    r.ubDirection = state[3];
    r.fRunning = state[4];
    // The saved active byte is restored: a prop that a script hid stays
    // hidden after loading.
    r.ubActive = state[5];
    const INT32 iFrames = GetFrameCount();
    const UINT8 ubLast = LastValidFrame();
    // The prop may have fewer frames now than when it was saved. With 12 frames a saved 15 becomes
    // 11; with none, all three become 0.
    for (UINT8* p : {&r.ubLastFrame, &r.ubFirstFrame, &r.ubFrame})
        if (iFrames <= 0 || INT32(*p) >= iFrames)
            *p = ubLast;
    // The paths of rigid parts hold a position of their own and are set to the restored frame
    // before the parts are placed.
    if (IsRigid() && r.pAnimObj->aplsPartPaths[PROP_LOD] != nullptr)
        for (PathAI* pPath : *r.pAnimObj->aplsPartPaths[PROP_LOD])
            if (pPath != nullptr)
                PathAISetPosition(pPath, r.ubFrame);
    PlaceAtCurrentFrame();
    return true;
}

bool SavePropStates(World* pWorld, FileHandle hFile)
{
    // With no level world loaded the list is empty.
    const UINT32 uiCount = pWorld != nullptr ? UINT32(pWorld->plsProps.size()) : 0;
    // Tag, version, count: LoadPropStates expects the header in this order.
    if (!WriteU32(hFile, PROP_STATE_TAG) || !WriteU32(hFile, PROP_STATE_VERSION) ||
        !WriteU32(hFile, uiCount))
        return false;
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        const void* pEntry = pWorld->plsProps[i];
        const Prop* pProp = static_cast<const Prop*>(pEntry);
        // Zero-filled, so the name is terminated and the unused rest of the field is written as
        // zeros. A prop without a name gets an empty field.
        char zName[PROP_NAME_SIZE] = {};
        if (pProp->GetName() != nullptr)
            std::strncpy(zName, pProp->GetName(), PROP_NAME_SIZE - 1);
        if (!WriteBytes(hFile, zName, sizeof(zName)) || !pProp->SaveState(hFile))
            return false;
    }
    return true;
}

bool LoadPropStates(World* pWorld, FileHandle hFile)
{
    // With no level world loaded every entry is skipped.
    UINT32 uiFirst = 0;
    if (!ReadU32(hFile, &uiFirst))
        return false;
    // Decides the format for the whole stream: without the tag, the word just read is already the
    // count.
    const bool fNamed = uiFirst == PROP_STATE_TAG;
    UINT32 uiCount = uiFirst;
    if (fNamed)
    {
        UINT32 uiVersion = 0;
        if (!ReadU32(hFile, &uiVersion) || !ReadU32(hFile, &uiCount))
            return false;
        // Stops before any prop has been changed.
        if (uiVersion != PROP_STATE_VERSION)
        {
            DEBUG_MSG(FormatString("LoadPropStates: ERROR - unknown version %u", uiVersion));
            return false;
        }
    }
    // The count is not trusted: entries are read until it or the body runs out.
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        Prop* pProp = nullptr;
        std::string strLabel;
        if (fNamed)
        {
            char zName[PROP_NAME_SIZE];
            if (!ReadBytes(hFile, zName, sizeof(zName)))
                return false;
            zName[PROP_NAME_SIZE - 1] = '\0';
            pProp = FindPropByName(pWorld, zName);
            strLabel = zName;
        }
        else
        {
            UINT32 uiId = 0;
            if (!ReadU32(hFile, &uiId))
                return false;
            pProp = FindPropById(pWorld, INT32(uiId));
            strLabel = FormatString("%u", uiId);
        }
        // Either way exactly one state is consumed, which keeps the entries aligned.
        const bool fRead = pProp != nullptr ? pProp->LoadState(hFile)
                                            : SkipState(hFile, strLabel.c_str());
        // Props restored by earlier entries keep their new state when a later entry fails.
        if (!fRead)
            return false;
    }
    return true;
}
