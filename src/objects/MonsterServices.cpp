/*
 * Steers, queries and presents monsters for the rest of the game, and releases their missiles and
 * spells. The free functions wrap a Monster, its animation state and its record, and answer a null
 * monster with a neutral result such as 0, false or -1. Launch points come from a vertex tagged in
 * the mesh of the attack or spell cycle, with one warning per monster when there is none. Missile
 * and spell release go through the combat services and mark the release in the monster's record.
 * Damage numbers become billboards kept in the monster's animation state, each with a blood burst.
 */
#include "objects/MonsterServices.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/HealthStaminaMana.h"
#include "game/MonsterManager.h"
#include "game/UtilityFunctions.h"
#include "objects/AnimObj.h"
#include "objects/GrCycle.h"
#include "objects/Missile.h"
#include "objects/MissileTable.h"
#include "objects/Monster.h"
#include "objects/MonsterRecords.h"
#include "objects/MonsterSight.h"
#include "objects/Spell.h"
#include "objects/SpellTable.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Fatal.h"
#include "platform/Font.h"
#include "platform/Format.h"
#include "platform/LittleEndian.h"
#include "platform/WideString.h"
#include "render/3d.h"
#include "render/3dapi.h"
#include "render/Video2.h"
#include "render/dvBillboard.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "render/dvParticle.h"
#include "render/dvTextureFile.h"
#include "render/materials.h"
#include "services/CombatServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "sr/srColorSurface.h"
#include "sr/srMaterial.h"
#include "sr/srModel.h"
#include "sr/srNode.h"
#include "world/Navigator.h"
#include "world/PartyCamera.h"

namespace
{
// Taken off the camera's height to get the party's own position: a camera at y 1500 puts the party
// at y 500.
constexpr float PARTY_EYE_HEIGHT = 1000.0f;
constexpr INT32 MOVE_MODE_FIXED = 1;
constexpr UINT32 TALK_DELAY_MS = 2000;
constexpr float FLEE_CLIP_FACTOR = 2.0f;
// Headings closer than this count as reached.
constexpr float STILL_TURNING_EPSILON = 0.001f;

Vector3 CameraPoint()
{
    Vector3 p(0, 0, 0);
    GetGDCameraPosition(&p);
    return p;
}

// The distances to the party are measured from this lowered point, while turning towards the party
// aims at the camera point itself.
Vector3 PartyPoint()
{
    Vector3 p = CameraPoint();
    p.y -= PARTY_EYE_HEIGHT;
    return p;
}

float Between(const Vector3& a, const Vector3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

Vector3 PositionOf(Monster* pMonster)
{
    Vector3 p;
    pMonster->GetPosition(p);
    return p;
}

// Without a party navigator the radius is 0, so a distance is then reduced by the monster's radius
// alone.
float PartyRadius()
{
    return gpPartyNavigator != nullptr ? gpPartyNavigator->m_flFightRadius : 0.0f;
}

// The move mode comes from the record found by gameplay id. The three facing functions ask here
// first, so a monster with the fixed mode is left as it stands.
bool TurnsFreely(Monster* pMonster)
{
    return MonsterRecordMoveMode(pMonster->iGameplayId) != MOVE_MODE_FIXED;
}

void Face(Monster* pMonster, const Vector3& point, bool fAtOnce)
{
    if (fAtOnce)
        pMonster->FaceTowardsNow(point);
    else
        pMonster->FaceTowards(point);
}
} // namespace

// Turns the monster towards the camera, eye height included; it hands nothing back.
void Monster3DGetInfo(Monster* pMonster, bool fAtOnce)
{
    if (pMonster != nullptr && TurnsFreely(pMonster))
        Face(pMonster, CameraPoint(), fAtOnce);
}

void Monster3DFaceMonster(Monster* pMonster, Monster* pOther, bool fAtOnce)
{
    if (pMonster != nullptr && pOther != nullptr && TurnsFreely(pMonster))
        Face(pMonster, PositionOf(pOther), fAtOnce);
}

void Monster3DFacePoint(Monster* pMonster, const Vector3& point, bool fAtOnce)
{
    if (pMonster != nullptr && TurnsFreely(pMonster))
        Face(pMonster, point, fAtOnce);
}

float Monster3DDistanceToParty(Monster* pMonster)
{
    return pMonster != nullptr ? Monster3DPointDistanceToParty(pMonster, PositionOf(pMonster))
                               : 0.0f;
}

// The gap between the two bodies, not between their centres: both fight radii come off and the
// result stops at 0. Centres 1000 apart with radii 150 and 100 give 750; centres 200 apart would
// give -50 and yield 0. A null monster gives 0 too, so 0 alone does not prove contact.
float Monster3DPointDistanceToParty(Monster* pMonster, const Vector3& point)
{
    if (pMonster == nullptr)
        return 0.0f;
    return std::max(0.0f, Between(point, PartyPoint()) - pMonster->m_flFightRadius - PartyRadius());
}

float Monster3DDistanceTo(Monster* pMonster, Monster* pOther)
{
    if (pMonster == nullptr || pOther == nullptr)
        return 0.0f;
    return std::max(0.0f, Between(PositionOf(pMonster), PositionOf(pOther)) -
                              pMonster->m_flFightRadius - pOther->m_flFightRadius);
}

// Only the radius of pMonster counts here, not its position: the result is the gap to pOther as if
// pMonster stood at the point.
float Monster3DDistanceToPoint(Monster* pMonster, Monster* pOther, const Vector3& point)
{
    if (pMonster == nullptr || pOther == nullptr)
        return 0.0f;
    return std::max(0.0f, Between(PositionOf(pOther), point) - pMonster->m_flFightRadius -
                              pOther->m_flFightRadius);
}

// Writes the pending cycle directly instead of going through Monster3DQueueCycle, so talking
// starts even while MONSTER_SCRIPT_WAITS is set.
void Monster3DStartTalking(Monster* pMonster, UINT8 ubArgument)
{
    if (pMonster == nullptr)
        return;
    pMonster->fTalking = 1;
    pMonster->ubTalkKind = ubArgument;
    pMonster->uiTalkStart = pMonster->uiLastMouthChange = GetTickCount32();
    pMonster->iTalkCycle = -1;
    pMonster->iMouthFrame = 0;
    // The length is 2000 ms plus a random part drawn with the same 2000 as its argument, so that
    // speeches differ in length.
    pMonster->iTalkLength = INT32(TALK_DELAY_MS + Random(TALK_DELAY_MS));
    pMonster->Rep()->bPendingCycle = CYCLE_TALK;
    pMonster->Rep()->bPendingBehaviour = BEHAVIOUR_ONCE;
}

void Monster3DStopTalking(Monster* pMonster)
{
    if (pMonster == nullptr)
        return;
    pMonster->fTalking = 0;
    // A monster already in its death cycle only loses the talking flag; queueing the idle cycle
    // would break off its death.
    if (pMonster->Rep()->bCycle != CYCLE_DIE)
    {
        pMonster->Rep()->bPendingBehaviour = NEVER_STOP;
        pMonster->Rep()->bPendingCycle = CYCLE_IDLE;
    }
}

// While MONSTER_SCRIPT_WAITS is set the request is dropped, not kept for later. There is one
// pending slot, so a newer request replaces an older one.
void Monster3DQueueCycle(Monster* pMonster, INT32 iCycle)
{
    if (pMonster != nullptr && !(pMonster->uiFlags & MONSTER_SCRIPT_WAITS))
        pMonster->Rep()->bPendingCycle = INT8(iCycle);
}

// Returns the state before the call, which lets a caller put it back afterwards.
bool MonsterSetAnimating(Monster* pMonster, bool fOn)
{
    if (pMonster == nullptr)
        return false;
    MonsterRep* pRep = pMonster->Rep();
    const bool fWas = pRep->fAnimating != 0;
    pRep->fAnimating = fOn ? 1 : 0;
    // Stamped on every call, even when the state stays the same, so frame timing counts from now
    // and not from before a pause.
    pRep->uiLastFrameTime = KitTimerMilliseconds();
    if (fWas != fOn)
        DebugMessage(FormatString("MonsterSetAnimating (ID %d) - Changed to %s",
                                  pMonster->iGameplayId, fOn ? "TRUE" : "FALSE"),
                     __LINE__, __FILE__);
    return fWas;
}

// A death that is still queued counts as well, so the answer is already true before the death
// cycle begins to play.
bool Monster3DIsDying(Monster* pMonster)
{
    return pMonster != nullptr &&
           (pMonster->Rep()->bCycle == CYCLE_DIE || pMonster->Rep()->bPendingCycle == CYCLE_DIE);
}

bool Monster3DHasQueuedCycle(Monster* pMonster)
{
    return pMonster != nullptr && pMonster->Rep()->bPendingCycle != NO_CYCLE;
}

bool Monster3DIsShrinking(Monster* pMonster)
{
    return pMonster != nullptr && (pMonster->uiFlags & MONSTER_SHRINKING) != 0;
}

INT32 Monster3DCurrentCycle(Monster* pMonster)
{
    return pMonster != nullptr ? pMonster->GetState(QUERY_CYCLE) : -1;
}

bool Monster3DCycleHalfPlayed(Monster* pMonster)
{
    if (pMonster == nullptr)
        return false;
    const INT32 iFrames = pMonster->GetState(QUERY_NUM_FRAMES);
    // Doubling the frame avoids the rounding of a halved count: with 5 frames, frame 2 gives 4 and
    // is too early, frame 3 gives 6 and passes. A count of 0 never passes.
    return iFrames > 0 && 2 * pMonster->GetState(QUERY_FRAME) >= iFrames;
}

// Compares the heading asked for with the present one. A null monster counts as not turning, so a
// wait on it ends at once.
bool Monster3DStillTurning(Monster* pMonster)
{
    if (pMonster == nullptr)
        return false;
    const PathRequest& request = pMonster->Request();
    return std::fabs(request.flTargetHeading - request.flHeading) >= STILL_TURNING_EPSILON;
}

// Both values are globals, so the switch is not tied to one monster; the round counter restarts at
// 0 with each call, whichever mode is chosen.
void Monster3DSetCombatMode(bool fFreeMovement)
{
    gfNavRealTime = fFreeMovement ? 1 : 0;
    guiNavCombatRound = 0;
}

UINT32 Monster3DFollowParty(Monster* pMonster, double dDistance)
{
    if (pMonster == nullptr || gpPartyNavigator == nullptr)
        return 0;
    // Only the low 16 bits of the result are kept, and the test below looks at those alone.
    const UINT32 uiResult = UINT16(pMonster->Follow(gpPartyNavigator, dDistance));
    // A follow that was accepted cancels the avoidance of the party; a result of 0 leaves the flag
    // as it was.
    if (uiResult != 0)
        pMonster->fAvoidParty = 0;
    return uiResult;
}

UINT32 Monster3DFleeParty(Monster* pMonster)
{
    if (pMonster == nullptr || gpPartyNavigator == nullptr)
        return 0;
    // The flight distance is twice the far clip distance, beyond the range that is drawn: a clip
    // distance of 10000 asks for 20000.
    const double dDistance = FLEE_CLIP_FACTOR * GetFarClipDistance(GetWorld());
    return UINT16(pMonster->Flee(gpPartyNavigator, dDistance));
}

// A null pOther means the party. When the monster or the target is missing the function returns 0
// before it writes *pfBlocked, so a caller that reads the flag should set it beforehand.
UINT32 Monster3DApproach(Monster* pMonster, Monster* pOther, float flDistance, float flRange,
                         const Vector3& aim, INT32 iRangeCategory, float flHeadingOffset,
                         bool* pfBlocked)
{
    Navigator* pTarget = pOther != nullptr ? pOther : gpPartyNavigator;
    if (pMonster == nullptr || pTarget == nullptr)
        return 0;
    // Starts as true, so the way counts as blocked only when Approach clears it.
    bool fReachable = true;
    const UINT32 uiResult = UINT16(pMonster->Approach(
        pTarget, flDistance, flRange, aim, iRangeCategory, flHeadingOffset, &fReachable));
    if (pfBlocked != nullptr)
        *pfBlocked = !fReachable;
    return uiResult;
}

bool MonsterIsActive(Monster* pMonster, bool fVisibleToParty)
{
    return pMonster != nullptr && pMonster->IsActive(fVisibleToParty ? 1 : 0);
}

bool MonsterIsVisible(Monster* pMonster)
{
    if (pMonster == nullptr)
        return false;
    // In the scene this frame: shown. A monster with a mesh that is not in
    // the scene was taken out of it: hidden.
    if (pMonster->fShown)
        return true;
    if (pMonster->GetCurrentMesh() != nullptr)
        return false;
    if (gpPartyNavigator == nullptr)
        return false;
    // With no mesh there is nothing in the scene to go by, so lying within the far clip distance
    // of the party decides instead.
    Vector3 party;
    gpPartyNavigator->GetPosition(party);
    const float flClip = GetFarClipDistance(GetWorld());
    const float d = Between(party, PositionOf(pMonster));
    return d * d <= flClip * flClip;
}

// Gives a point only once the orders are done and the order point index is not negative. Guards
// use the first point and the two point patrols use the indexed one; the other kinds return false
// and leave *pPoint alone.
bool Monster3DGetOrderPoint(Monster* pMonster, Vector3* pPoint)
{
    if (pMonster == nullptr || pPoint == nullptr)
        return false;
    MonsterScriptState& s = pMonster->script;
    if (!s.fOrdersDone || s.iOrderPoint < 0)
        return false;
    // Filling an empty list with the home point makes element 0 valid for every case below. The
    // point stays in the script state, so later calls find it there.
    if (s.orderPoints.empty())
    {
        // A home of all zeros is taken as not yet set, and the monster's present position becomes
        // its home.
        if (s.vHome.IsZero())
            pMonster->GetPosition(s.vHome);
        s.orderPoints.push_back(s.vHome);
    }
    switch (s.ubOrderKind)
    {
    case ORDER_GUARD:
        *pPoint = s.orderPoints[0];
        return true;
    // An index past the end falls back to the first point: with 3 points, index 2 gives the last
    // one and index 5 gives point 0.
    case ORDER_POINT_PATROL:
    case ORDER_RANDOM_POINT_PATROL:
        *pPoint = size_t(s.iOrderPoint) < s.orderPoints.size()
                      ? s.orderPoints[size_t(s.iOrderPoint)]
                      : s.orderPoints[0];
        return true;
    default:
        return false;
    }
}

// Tries throw, then shoot, then the general ranged cycle. A species is expected to support throw
// or shoot but not both; if the assertion returns, throw wins. The result -1 means no ranged
// cycle, and LaunchPoint relies on that.
INT32 MonsterRangedCycle(Monster* pMonster)
{
    if (pMonster == nullptr)
        return -1;
    const bool fThrow = pMonster->IsCycleSupported(CYCLE_ATTACK_THROW);
    const bool fShoot = pMonster->IsCycleSupported(CYCLE_ATTACK_SHOOT);
    if (fThrow && fShoot)
        srAssertFail("!(IsCycleSupported(CYCLE_ATTACK_SHOOT) && "
                     "IsCycleSupported(CYCLE_ATTACK_THROW))",
                     __FILE__, __LINE__, nullptr);
    if (fThrow)
        return CYCLE_ATTACK_THROW;
    if (fShoot)
        return CYCLE_ATTACK_SHOOT;
    if (pMonster->IsCycleSupported(CYCLE_ATTACK_RANGED))
        return CYCLE_ATTACK_RANGED;
    return -1;
}

namespace
{
// The marker number is both the tag searched for among the vertices and the choice between the
// missile and the spell release frame.
constexpr INT32 MARKER_MISSILE = 5;
constexpr INT32 MARKER_SPELL = 6;
constexpr UINT8 MARKER_LOD = 2;

// Looks up the marked vertex and reports a failure once per monster, through a flag that the
// caller picks. Later failures return false silently, so repeated attacks do not flood the debug
// output.
bool LaunchPoint(Monster* pMonster, INT32 iCycle, INT32 iMarker, UINT8* pfWarned,
                 const char* zWarning, Vector3* pPoint)
{
    // The sign test has to come first: Monster3DGetMarkerPosition reads a negative cycle as the
    // current one, and would return a point from an unrelated animation.
    if (iCycle >= 0 && Monster3DGetMarkerPosition(pMonster, iCycle, iMarker, pPoint))
        return true;
    if (!*pfWarned)
    {
        *pfWarned = 1;
        const std::string name =
            MonsterRecordName(pMonster->iGameplayId, pMonster->Rep()->strName.c_str());
        DebugMessage(FormatString(zWarning, name.c_str()), __LINE__, __FILE__);
    }
    return false;
}
} // namespace

// Finds the world position of a tagged vertex at the frame where the missile or spell leaves. A
// negative iCycle means the cycle and sub-cycle now playing; otherwise sub-cycle 0 of the given
// cycle is used.
bool Monster3DGetMarkerPosition(Monster* pMonster, INT32 iCycle, INT32 iMarker, Vector3* pPoint)
{
    if (pMonster == nullptr || pPoint == nullptr)
        return false;
    MonsterRep& rep = *pMonster->Rep();
    const INT32 iWhich = iCycle < 0 ? rep.bCycle : iCycle;
    const INT32 iSub = iCycle < 0 ? rep.bSubCycle : 0;
    // Guards the two index operations below. A missing cycle is reported as a fatal error, whereas
    // a missing marker further down merely returns false.
    if (iWhich < 0 || iWhich >= CYCLE_NUM_UNIQUE || iSub < 0 ||
        size_t(iSub) >= rep.aplsSubCycles[iWhich].size())
    {
        FatalError(FormatString("Monster %s: Missing CYCLE_%s, sub-cycle %d", rep.strName.c_str(),
                                MonsterCycleText(iWhich), iSub));
        return false;
    }
    AnimObj* pao = rep.aplsSubCycles[iWhich][size_t(iSub)];
    // Markers other than the missile and spell ones are read at frame 0.
    const INT32 iFrame = iMarker == MARKER_MISSILE ? pMonster->iMissileStart
                         : iMarker == MARKER_SPELL ? pMonster->iSpellStart
                                                   : 0;
    // A monster given no release frame has no launch point.
    if (iFrame < 0 || pao == nullptr)
        return false;
    // The vertex search is for morph animations only; for other kinds the top of the monster
    // serves as the launch point.
    if (AnimObjKind(pao) != ANIMOBJ_MORPH)
        return pMonster->GetTopPosition(pPoint);
    // The frame is limited to 255 because it is passed as one byte; without the limit, frame 300
    // would wrap to 44 and fetch the wrong mesh.
    srNode* pNode = AnimObjGetFrameMesh(pao, MARKER_LOD, UINT8(std::min(iFrame, 255)));
    if (pNode == nullptr || !pNode->isKindOf(dvModelInstance::CLASS_ID))
        return false;
    dvMeshModel* pModel = static_cast<dvModelInstance*>(pNode)->GetMeshModel();
    const INT32 iVertex = FindTaggedVertex(&pModel, iMarker);
    Vector3 local;
    if (iVertex < 0 || !FrameVertex(pModel, iVertex, iFrame, 0.0f, &local))
        return false;
    // The order matters: the vertex is scaled and turned about the model's origin, and only then
    // moved to the monster's position. Unturned, a local (0, 100, 50) at scale 2 becomes (0, 200,
    // 100); with the monster at y 1000 and a hover height of 300 the point lies at y 1500.
    const float flScale = rep.flScale;
    srVector3T<double> turned(local.x * flScale, local.y * flScale, local.z * flScale);
    // Without a current mesh there is no rotation to apply, and the offset is used unturned.
    if (srNode* pMesh = pMonster->GetCurrentMesh())
        turned = pMesh->getRotation() * turned;
    Vector3 at;
    pMonster->GetPosition(at);
    *pPoint =
        Vector3(at.x + float(turned.x), at.y + float(turned.y) + pMonster->Request().flHoverHeight,
                at.z + float(turned.z));
    return true;
}

// Missile and spell have separate warning flags, 0 here and 1 in MonsterStartSpellCycle, so a
// monster lacking both markers is reported once for each.
bool MonsterStartRangedAttack(Monster* pMonster, Vector3* pPoint)
{
    if (pMonster == nullptr || pPoint == nullptr)
        return false;
    return LaunchPoint(pMonster, MonsterRangedCycle(pMonster), MARKER_MISSILE,
                       &pMonster->afWarnedOnce[0],
                       "WARNING: %s does not have a MISSILE vertex marked --> Tarrin!", pPoint);
}

bool MonsterStartSpellCycle(Monster* pMonster, Vector3* pPoint)
{
    if (pMonster == nullptr || pPoint == nullptr)
        return false;
    // The -1 for an unsupported spell cycle makes LaunchPoint warn and return false.
    const INT32 iCycle = pMonster->IsCycleSupported(CYCLE_SPELL) ? INT32(CYCLE_SPELL) : -1;
    return LaunchPoint(pMonster, iCycle, MARKER_SPELL, &pMonster->afWarnedOnce[1],
                       "WARNING: %s does not have a SPELL vertex marked! --> Tarrin", pPoint);
}

// ---- missile and spell release ---------------------------------------------------

INT32 giDeveloperConeSpell = 0;

namespace
{
constexpr UINT32 SOURCE_IMAGE_SIZE = 52;
// An attack counts as ranged when either of the two bits, 0x100 or 0x10, is set in its modes.
constexpr UINT16 RANGED_ATTACK_MODES = 0x110;
constexpr INT32 UNAIMED_CHANCE = 50;
constexpr INT32 UNAIMED_ATTACK_KIND = 3;
// A byte offset into MonsterAttack, read through a raw pointer; a change to the layout of that
// struct must be matched here.
constexpr UINT8 ATTACK_KIND_OFFSET = 3;
constexpr INT32 TARGET_KIND_CHARACTER = 1;
constexpr UINT32 MAX_POWER_SCORE_BONUS = 15;
// The amount block a missile carries: word 0, the dice, sixteen bytes, the
// power score and the strength word.
constexpr UINT32 AMOUNT_DICE = 4;
constexpr UINT32 AMOUNT_SPECIAL = 8;
constexpr UINT32 AMOUNT_POWER_SCORE = 24;
// The last word ends at byte 32, so MISSILE_AMOUNT_SIZE must not be smaller than that.
constexpr UINT32 AMOUNT_STRENGTH = 28;

// A null monster or an id of 0 or less has no record and skips the lookup.
MonsterInfoEntry* RecordOf(const Monster* pMonster)
{
    if (pMonster == nullptr || pMonster->iGameplayId <= 0)
        return nullptr;
    return MonsterInfoFromID(__LINE__, __FILE__, UINT32(pMonster->iGameplayId), false);
}

// A shot outside a combat action goes at an able party member with the
// species' first ranged attack; -1 without one.
INT32 AimAtParty(MonsterInfoEntry* pRecord, const MonsterDBRecord* pSpecies)
{
    // No able member yields -2, which makes FireMissile give up. That differs from -1, where the
    // target is already set and the shot goes ahead with default values.
    const INT32 iSlot = RandomPartyMember(1, 1, -1, -1);
    if (iSlot < 0)
        return -2;
    // The target is three little-endian words: the kind, the party slot and -1.
    PutLE32(pRecord->Target + 0, UINT32(TARGET_KIND_CHARACTER));
    PutLE32(pRecord->Target + 4, UINT32(iSlot));
    PutLE32(pRecord->Target + 8, UINT32(-1));
    for (UINT32 i = 0; pSpecies != nullptr && i < MAX_MONSTER_ATTACKS; ++i)
    {
        const MonsterAttack& attack = pSpecies->Attack[i];
        if (attack.fHasAttack != 0 && (attack.usAttackModes & RANGED_ATTACK_MODES) != 0)
        {
            pRecord->iActionParam = GetCombatServices().ChooseAttackMode(attack.usAttackModes);
            return INT32(i);
        }
    }
    return -1;
}

// Copies raw bytes out of the attack, so the 16 bytes from ubSpecialAttack on must stay together
// in MonsterAttack. Word 0 is left as the caller zeroed it, and pSpecies must not be null.
void FillAmount(UINT8* pAmount, const MonsterAttack& attack, const MonsterDBRecord* pSpecies)
{
    const auto* pEntry = reinterpret_cast<const UINT8*>(&attack);
    std::memcpy(pAmount + AMOUNT_DICE, pEntry + offsetof(MonsterAttack, Damage), 4);
    std::memcpy(pAmount + AMOUNT_SPECIAL, pEntry + offsetof(MonsterAttack, ubSpecialAttack), 16);
    const UINT32 uiLevel = pSpecies->ubLevel;
    // The level counts twice up to 15 and once beyond: level 10 scores 20, level 40 scores 55.
    PutLE32(pAmount + AMOUNT_POWER_SCORE, uiLevel + std::min(uiLevel, MAX_POWER_SCORE_BONUS));
    PutLE32(pAmount + AMOUNT_STRENGTH, attack.ubSpecialStrength);
}

std::string SpeciesName(const MonsterDBRecord* pSpecies)
{
    return pSpecies != nullptr ? ToUtf8(WideString(pSpecies->zName)) : std::string();
}
} // namespace

// Settles who shoots, with which attack and at whom, then hands it all to the combat services. In
// combat the attack comes from the monster's current action and the target already in the record
// is used; otherwise AimAtParty writes a target first.
void Monster::FireMissile()
{
    MonsterInfoEntry* pRecord = RecordOf(this);
    const MonsterDBRecord* pSpecies = pRecord != nullptr ? MonsterDBFromInfo(pRecord) : nullptr;
    // Covers a missing record as well, since pSpecies is null whenever pRecord is.
    if (pSpecies == nullptr)
    {
        DEBUG_MSG(
            FormatString("Monster::FireMissile (ID %d) - ERROR: no monster record", iGameplayId));
        return;
    }
    CombatServices& combat = GetCombatServices();
    UINT8 abSource[SOURCE_IMAGE_SIZE] = {};
    combat.SetSourceMonster(pRecord, abSource);
    // Being in combat mode is not enough: a negative answer from the combat services also leads to
    // the unaimed shot.
    INT32 iAttack = GameInCombatMode() ? combat.MonsterActionAttack(pRecord) : -1;
    const bool fCombatShot = iAttack >= 0;
    if (!fCombatShot)
    {
        iAttack = AimAtParty(pRecord, pSpecies);
        if (iAttack == -2)
            return; // nobody to shoot at
    }
    // These defaults stand when AimAtParty finds no ranged attack: missile type 0, an empty amount
    // block, kind 3 and a chance of 50.
    UINT8 abAmount[MISSILE_AMOUNT_SIZE] = {};
    INT32 iMissileType = 0;
    INT32 iKind = UNAIMED_ATTACK_KIND;
    INT32 iChance = UNAIMED_CHANCE;
    if (iAttack >= 0)
    {
        if (UINT32(iAttack) >= MAX_MONSTER_ATTACKS)
        {
            srAssertFail("uiAttack < MAX_MONSTER_ATTACKS", __FILE__, __LINE__, nullptr);
            return;
        }
        const MonsterAttack& attack = pSpecies->Attack[iAttack];
        iMissileType = attack.bMissile;
        // A negative type is no row either: it is never used as an index.
        if (iMissileType < 0 || UINT32(iMissileType) >= s_uiMissileCount)
        {
            DEBUG_MSG(FormatString("WARNING: %s has invalid missile type %d for attack %d",
                                   SpeciesName(pSpecies).c_str(), iMissileType, iAttack));
            // Type 0 takes the place of an invalid type, so the shot still happens with the damage
            // of its attack.
            iMissileType = 0;
        }
        FillAmount(abAmount, attack, pSpecies);
        iKind = reinterpret_cast<const UINT8*>(&attack)[ATTACK_KIND_OFFSET];
        // Only a combat shot has its chance worked out; the unaimed one keeps 50.
        if (fCombatShot)
        {
            iChance = combat.CalcMonsterToHit(pRecord, reinterpret_cast<const UINT8*>(&attack),
                                              pRecord->iActionParam, 0);
            DEBUG_MSG(FormatString("TO HIT (MISSILE ACCURACY): Chance %d", iChance));
        }
    }
    // Set before the launch call, so code run by that call already finds the missile marked as
    // released. The early returns above leave the flag alone.
    pRecord->fMissileReleased = 1;
    DEBUG_MSG(FormatString("Monster::FireMissile (ID %d) - Missile released TRUE", iGameplayId));
    combat.FireMissileSourceToTarget(iMissileType, abSource, pRecord->Target, abAmount,
                                     !fCombatShot, iKind, iChance);
}

// Tests whether the release frame was crossed in this step, so a skipped frame cannot lose the
// spell. With release 7, a step from 5 to 9 fires and the next from 9 to 11 does not. A negative
// release frame never fires.
bool SpellReleaseFrame(INT32 iRelease, INT32 iPrevious, INT32 iNow)
{
    if (iRelease > 0)
        return iPrevious < iRelease && iRelease <= iNow;
    // Release frame 0 cannot be crossed from below, so arriving at frame 1 stands in for it.
    return iRelease == 0 && iNow == 1;
}

// Expects the frame shown before the current step, with the new one already in Rep()->bFrame.
// Nothing happens unless the spell cycle is playing and the release frame falls within the step.
void Monster::CheckSpellRelease(UINT8 ubPrevious)
{
    if (Rep()->bCycle != CYCLE_SPELL || !SpellReleaseFrame(iSpellStart, ubPrevious, Rep()->bFrame))
        return;
    // A developer test shows only the cone effect: it costs no fatigue, needs no record and leaves
    // the release flag alone. Clearing the flag first limits it to one showing.
    if (fDeveloperTest)
    {
        fDeveloperTest = 0;
        if (const SpellTableRecord* pSpell = SpellTableEntry(giDeveloperConeSpell))
            CreateSpellConeEffect(pSpell->acEffectName, 1, iGameplayId, 0, 0);
        return;
    }
    MonsterInfoEntry* pRecord = RecordOf(this);
    UINT32 uiSpell = 0, uiPower = 0;
    CombatServices& combat = GetCombatServices();
    // A spell number or a power of 0 means there is nothing to cast, even when the services report
    // a pending spell.
    if (pRecord == nullptr || !combat.MonsterPendingSpell(pRecord, &uiSpell, &uiPower) ||
        uiSpell == 0 || uiPower == 0)
        return;
    // The cost is known only after the spell has started, so the fatigue follows it; a cost of 0
    // or less tires nobody.
    const INT32 iCost = combat.MonsterStartSpell(pRecord, uiSpell, uiPower);
    if (iCost > 0)
        FatigueMonster(pRecord, UINT32(iCost), nullptr);
    pRecord->fSpellReleased = 1;
    DEBUG_MSG(
        FormatString("Monster::CheckSpellRelease (ID %d) - Spell released TRUE", iGameplayId));
}

// ---- appearance and combat presentation ---------------------------------------------

namespace
{
constexpr float BILLBOARD_SIDE = 500.0f;
constexpr INT32 DAMAGE_SURFACE_SIDE = 256;
constexpr float DAMAGE_TOWARD_CAMERA = 500.0f;
constexpr float DAMAGE_SIZE_DISTANCE_CAP = 50000.0f;
constexpr float DAMAGE_SIZE_PER_UNIT = 0.0002f;
constexpr float DAMAGE_SIZE_BASE = 375.0f;
constexpr UINT16 ARGB1555_OPAQUE = 0x8000;
constexpr UINT32 BLOOD_PARTICLES = 10;
constexpr UINT32 BLOOD_EMITTED = 8;
constexpr UINT32 BLOOD_MODE = 0x100C4B3;
constexpr float BLOOD_SPREAD = 1.5707964f;
constexpr float BLOOD_MIN_SPEED = 1000.0f;
constexpr float BLOOD_MAX_SPEED = 3000.0f;
constexpr UINT32 BLOOD_LIFETIME_MS = 10000;
constexpr float BLOOD_SPHERE_RADIUS = 1000.0f;
constexpr double BLOOD_SIZE = 20.0;
constexpr float HALF_TURN = 3.1415926f;
const char* const BLOOD_TEXTURE = "BloodParticle.tga";
const char* const MONSTER_BITMAPS = "Data\\Monsters\\Bitmaps\\";

// Null when there is no world. The blood burst is then left out, and a damage number stays without
// a parent.
srNode* DynamicSceneRoot()
{
    World* pWorld = GetWorld();
    return pWorld != nullptr ? pWorld->pDynamicScene : nullptr;
}

// The damage as text on a 256 x 256 surface, transparent around it; the
// font's pixels are made opaque for the alpha bit of the surface.
srColorSurface* DamageSurface(UINT32 uiDamage)
{
    auto* pSurface = new (std::nothrow)
        srColorSurface(DAMAGE_SURFACE_SIDE, DAMAGE_SURFACE_SIDE, SR_PIXEL_ARGB1555);
    if (pSurface == nullptr)
        return nullptr;
    // This reference passes to the caller, who must release it; the failure path below releases it
    // here.
    pSurface->addReference();
    auto* pPixels = static_cast<UINT8*>(pSurface->lock());
    if (pPixels == nullptr)
    {
        pSurface->release();
        return nullptr;
    }
    const UINT32 uiPitch = UINT32(pSurface->getPitch());
    // Clears by pitch, since a row may be longer than its 512 bytes of pixels.
    std::memset(pPixels, 0, size_t(uiPitch) * DAMAGE_SURFACE_SIDE);
    const INT32 iFont = giGameFonts[FONT_MONSTER_DAMAGE];
    // Without the font the surface is still returned, fully transparent.
    if (iFont >= 0)
    {
        const WideString text = WidenAscii(std::to_string(uiDamage));
        SaveFontSettings();
        // Centres the text: one 60 pixels wide starts at 128 - 30 = 98.
        const INT32 x = DAMAGE_SURFACE_SIDE / 2 - StringPixelWidth(text.c_str(), iFont) / 2;
        const INT32 y = DAMAGE_SURFACE_SIDE / 2 - GetFontHeight(iFont) / 2;
        PrintTextToBuffer(pPixels, uiPitch, iFont, x, y, u"%s", text.c_str());
        RestoreFontSettings();
    }
    // Handles each pixel as two little-endian bytes. A zero pixel stays transparent, and any other
    // gets the top bit: 0x7FFF becomes 0xFFFF.
    for (INT32 row = 0; row < DAMAGE_SURFACE_SIDE; ++row)
    {
        UINT8* pRow = pPixels + size_t(row) * uiPitch;
        for (INT32 col = 0; col < DAMAGE_SURFACE_SIDE; ++col)
        {
            UINT16 usPixel = UINT16(pRow[2 * col] | (pRow[2 * col + 1] << 8));
            if (usPixel != 0)
                usPixel |= ARGB1555_OPAQUE;
            pRow[2 * col] = UINT8(usPixel);
            pRow[2 * col + 1] = UINT8(usPixel >> 8);
        }
    }
    pSurface->unlock();
    pSurface->touch();
    return pSurface;
}

void StartBloodBurst(Monster* pMonster, const Vector3& at)
{
    // Outside a world's scene nothing would draw the burst, nor release it.
    srNode* pRoot = DynamicSceneRoot();
    if (pRoot == nullptr)
        return;
    dvParticle* pBurst = ConstructParticleSystem(pRoot, BLOOD_PARTICLES);
    if (pBurst == nullptr)
        return;
    // The material and the texture are optional: if either is unavailable, the burst goes on
    // without it.
    if (auto* pMaterial = new (std::nothrow) srMaterial())
    {
        pMaterial->setAmbient(0, 0, 0, 1);
        pMaterial->setDiffuse(0, 0, 0, 1);
        pBurst->SetParticleMaterial(pMaterial);
    }
    if (FileExists((std::string(MONSTER_BITMAPS) + BLOOD_TEXTURE).c_str()))
        pBurst->SetParticleTexture(LoadTextureFile(MONSTER_BITMAPS, BLOOD_TEXTURE, true));
    ParticleSettings& set = pBurst->settings;
    set.uiRenderFlags = BLOOD_MODE;
    set.iDirectionMode = PARTICLE_DIRECTION_CONE;
    set.flConeYawSpread = set.flConePitchSpread = BLOOD_SPREAD;
    set.iSpeedMode = PARTICLE_SPEED_RANDOM;
    set.flMinSpeed = BLOOD_MIN_SPEED;
    set.flMaxSpeed = BLOOD_MAX_SPEED;
    set.uiEmissionLimit = BLOOD_EMITTED;
    set.iEmissionMode = PARTICLE_EMIT_ONE;
    set.uiInterval = 1;
    set.uiLifetime = BLOOD_LIFETIME_MS;
    set.iBoundsMode = PARTICLE_BOUNDS_SPHERE;
    set.sphereOffset = {0, 0, 0};
    set.flSphereRadius = BLOOD_SPHERE_RADIUS;
    set.dblSize = BLOOD_SIZE;
    // No pointer to the burst is kept, so it has to release itself once it has finished.
    pBurst->ubReleaseWhenFinished = 1;
    pBurst->setLocation(at);
    srMatrix3T<double> rotation;
    rotation.setIdentity();
    if (srNode* pMesh = pMonster->GetCurrentMesh())
        rotation = pMesh->getRotation();
    // The half turn about the Y axis applies before the mesh's rotation, so the burst points
    // opposite to its unturned direction whichever way the monster faces.
    pBurst->setRotation(rotation * srMatrix3T<double>::rotY(HALF_TURN));
}
} // namespace

// Returns a node with one reference that the caller must release, or null when the file, its image
// or the poster is missing.
srNode* CreateBillboardNode(const char* zTextureFile)
{
    if (zTextureFile == nullptr || !FileExists(zTextureFile))
        return nullptr;
    dvTextureFile* pTexture = ConstructFileTexture(zTextureFile, true);
    if (pTexture == nullptr)
        return nullptr;
    // Held only while the image is read and the poster made; the release below comes before the
    // null check, so both outcomes pass through it.
    pTexture->addReference();
    pTexture->LoadTextureSurface();
    srColorSurface* pImage = pTexture->GetImage();
    dvModelInstance* pPoster =
        pImage != nullptr ? VideoMakePoster(pImage, BILLBOARD_SIDE, BILLBOARD_SIDE, true) : nullptr;
    pTexture->release();
    if (pPoster == nullptr)
        return nullptr;
    pPoster->addReference();
    // The square stands on its origin rather than around it.
    if (srModel* pModel = pPoster->getModel();
        pModel != nullptr && pModel->isKindOf(srMeshModel::CLASS_ID))
    {
        auto* pMesh = static_cast<srMeshModel*>(pModel);
        srVertLoc* pVertices = pMesh->getVertexLoc();
        // Raises every vertex by half the side: a square from -250 to 250 then runs from 0 to 500.
        for (INT32 i = 0; pVertices != nullptr && i < pMesh->getVertexCount(); ++i)
            pVertices[i].y += BILLBOARD_SIDE / 2.0f;
        // The vertices were changed in place, so the model must be told that its geometry and
        // bounds are out of date.
        pMesh->setChanged(SR_MODEL_GEOMETRY_CHANGED | SR_MODEL_BOUNDS_DIRTY);
    }
    SetBillboard(pPoster, true);
    return pPoster;
}

// The fourth component is stored first: (0.1, 0.2, 0.3, 1) is kept as (1, 0.1, 0.2, 0.3), and
// Monster3DGetHighlight reverses this. A monster in its death cycle keeps the highlight it has.
void Monster3DSetHighlight(Monster* pMonster, const float* pColour)
{
    if (pMonster == nullptr || pColour == nullptr || pMonster->Rep()->bCycle == CYCLE_DIE)
        return;
    float* h = pMonster->Rep()->aflHighlight;
    h[0] = pColour[3];
    h[1] = pColour[0];
    h[2] = pColour[1];
    h[3] = pColour[2];
}

void Monster3DGetHighlight(Monster* pMonster, float* pColour)
{
    if (pColour == nullptr)
        return;
    if (pMonster == nullptr)
    {
        // Zeros are written for a null monster, so the caller never reads an unset colour.
        std::fill(pColour, pColour + 4, 0.0f);
        return;
    }
    const float* h = pMonster->Rep()->aflHighlight;
    pColour[0] = h[1];
    pColour[1] = h[2];
    pColour[2] = h[3];
    pColour[3] = h[0];
}

// The pick names the node drawn in the last rendered frame; by the time the
// hover is tested the monster has often moved on to another frame (each frame
// is a node of its own) or level of detail, or even to another cycle. Any node
// of the monster's own cycles therefore counts.
bool Monster3DIsUnderMouse(Monster* pMonster)
{
    srNode* pPicked = GetPickedNode();
    if (pMonster == nullptr || pPicked == nullptr)
        return false;
    // The usual match is tried first, which saves the search through all the cycles.
    if (pMonster->GetCurrentMesh() == pPicked)
        return true;
    const MonsterRep* pRep = pMonster->Rep();
    for (const std::vector<AnimObj*>& subs : pRep->aplsSubCycles)
        for (const AnimObj* pao : subs)
            if (AnimObjHoldsNode(pao, pPicked))
                return true;
    return false;
}

// Grows with distance to offset the shrinking of far objects: 375 at distance 0, 1125 at 10000,
// and 4125 from 50000 on, where the cap holds.
float DamageNumberSize(float flDistance)
{
    return (std::min(flDistance, DAMAGE_SIZE_DISTANCE_CAP) * DAMAGE_SIZE_PER_UNIT + 1.0f) *
           DAMAGE_SIZE_BASE;
}

// Places the number, sizes it for its distance and adds the blood burst. A faded-out monster shows
// neither, and if the surface or poster cannot be made the burst is left out too.
void MonsterShowDamageNumber(Monster* pMonster, UINT32 uiDamage)
{
    if (pMonster == nullptr || (pMonster->uiFlags & MONSTER_FADED_OUT))
        return;
    Vector3 at;
    pMonster->GetVertexPosition(&at);
    // The point is moved before the size is worked out, so the size fits the place where the
    // number really appears.
    MovePointAlongHeading(DAMAGE_TOWARD_CAMERA, at, AngleFromPartyToPos(at), ElevationToParty(at));
    const float flSize = DamageNumberSize(PointDistance(CameraPoint(), at));
    srColorSurface* pSurface = DamageSurface(uiDamage);
    if (pSurface == nullptr)
        return;
    dvModelInstance* pNode = VideoMakePoster(pSurface, flSize, flSize, true);
    // Gives up the reference from DamageSurface whether or not the poster was made.
    pSurface->release();
    if (pNode == nullptr)
        return;
    pNode->addReference();
    SetBillboard(pNode, true);
    pNode->setLocation(at);
    if (srNode* pRoot = DynamicSceneRoot())
        pNode->setParent(pRoot);
    // The reference taken above goes with the pointer into this list, so whoever removes the entry
    // has to release the node.
    pMonster->Rep()->plsDamageNumbers.push_back(pNode);
    StartBloodBurst(pMonster, at);
}
