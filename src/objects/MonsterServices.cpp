#include "objects/MonsterServices.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "objects/Monster.h"
#include "objects/MonsterRecords.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "render/3d.h"
#include "render/3dapi.h"
#include "sr/srAssert.h"
#include "sr/srNode.h"
#include "world/Navigator.h"
#include "world/PartyCamera.h"

namespace
{
constexpr float PARTY_EYE_HEIGHT = 1000.0f;
constexpr INT32 MOVE_MODE_FIXED = 1;
constexpr UINT32 TALK_DELAY_MS = 2000;
constexpr float FLEE_CLIP_FACTOR = 2.0f;

Vector3 CameraPoint()
{
    Vector3 p(0, 0, 0);
    GetGDCameraPosition(&p);
    return p;
}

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

float PartyRadius()
{
    return gpPartyNavigator != nullptr ? gpPartyNavigator->m_flFightRadius : 0.0f;
}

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

bool HasReleaseFrame(Monster* pMonster, INT32 iCycle)
{
    const INT32 iFrame =
        iCycle == CYCLE_SPELL ? pMonster->iSpellStart : pMonster->iMissileStart;
    return iFrame >= 0;
}
} // namespace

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

float Monster3DDistanceToParty(Monster* pMonster)
{
    return pMonster != nullptr ? Monster3DPointDistanceToParty(pMonster, PositionOf(pMonster))
                               : 0.0f;
}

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

float Monster3DDistanceToPoint(Monster* pMonster, Monster* pOther, const Vector3& point)
{
    if (pMonster == nullptr || pOther == nullptr)
        return 0.0f;
    return std::max(0.0f, Between(PositionOf(pOther), point) - pMonster->m_flFightRadius -
                              pOther->m_flFightRadius);
}

void Monster3DStartTalking(Monster* pMonster, UINT8 ubArgument)
{
    if (pMonster == nullptr)
        return;
    pMonster->fTalking = 1;
    pMonster->ubTalkKind = ubArgument;
    pMonster->uiTalkStart = pMonster->uiLastMouthChange = GetTickCount32();
    pMonster->iTalkCycle = -1;
    pMonster->iMouthFrame = 0;
    pMonster->iTalkLength = INT32(TALK_DELAY_MS + Random(TALK_DELAY_MS));
    pMonster->Rep()->bPendingCycle = CYCLE_TALK;
    pMonster->Rep()->bPendingBehaviour = BEHAVIOUR_ONCE;
}

void Monster3DStopTalking(Monster* pMonster)
{
    if (pMonster == nullptr)
        return;
    pMonster->fTalking = 0;
    if (pMonster->Rep()->bCycle != CYCLE_DIE)
    {
        pMonster->Rep()->bPendingBehaviour = NEVER_STOP;
        pMonster->Rep()->bPendingCycle = CYCLE_IDLE;
    }
}

void Monster3DQueueCycle(Monster* pMonster, INT32 iCycle)
{
    if (pMonster != nullptr && !(pMonster->uiFlags & MONSTER_SCRIPT_WAITS))
        pMonster->Rep()->bPendingCycle = INT8(iCycle);
}

bool MonsterSetAnimating(Monster* pMonster, bool fOn)
{
    if (pMonster == nullptr)
        return false;
    MonsterRep* pRep = pMonster->Rep();
    const bool fWas = pRep->fAnimating != 0;
    pRep->fAnimating = fOn ? 1 : 0;
    pRep->uiLastFrameTime = KitTimerMilliseconds();
    if (fWas != fOn)
        DebugMessage(FormatString("MonsterSetAnimating (ID %d) - Changed to %s",
                                  pMonster->iGameplayId, fOn ? "TRUE" : "FALSE"),
                     __LINE__, __FILE__);
    return fWas;
}

bool Monster3DIsDying(Monster* pMonster)
{
    return pMonster != nullptr && (pMonster->Rep()->bCycle == CYCLE_DIE ||
                                   pMonster->Rep()->bPendingCycle == CYCLE_DIE);
}

UINT32 Monster3DFollowParty(Monster* pMonster, double dDistance)
{
    if (pMonster == nullptr || gpPartyNavigator == nullptr)
        return 0;
    const UINT32 uiResult = UINT16(pMonster->Follow(gpPartyNavigator, dDistance));
    if (uiResult != 0)
        pMonster->fAvoidParty = 0;
    return uiResult;
}

UINT32 Monster3DFleeParty(Monster* pMonster)
{
    if (pMonster == nullptr || gpPartyNavigator == nullptr)
        return 0;
    const double dDistance = FLEE_CLIP_FACTOR * GetFarClipDistance(GetWorld());
    return UINT16(pMonster->Flee(gpPartyNavigator, dDistance));
}

UINT32 Monster3DApproach(Monster* pMonster, Monster* pOther, float flDistance, float flRange,
                         const Vector3& aim, INT32 iRangeCategory, float flHeadingOffset,
                         bool* pfBlocked)
{
    Navigator* pTarget = pOther != nullptr ? pOther : gpPartyNavigator;
    if (pMonster == nullptr || pTarget == nullptr)
        return 0;
    bool fReachable = true;
    const UINT32 uiResult = UINT16(pMonster->Approach(
        pTarget, flDistance, flRange, aim, iRangeCategory, flHeadingOffset, &fReachable));
    if (pfBlocked != nullptr)
        *pfBlocked = !fReachable;
    return uiResult;
}

bool MonsterIsActive(Monster* pMonster, bool fVisibleToParty)
{
    if (pMonster == nullptr || pMonster->fForcedInactive)
        return false;
    if (pMonster->fForcedActive || pMonster->fAlwaysActive || pMonster->iGameplayId <= 0 ||
        (pMonster->uiFlags & MONSTER_FADING_OUT) || pMonster->iFadeState != FADE_NONE)
        return true;
    const INT32 id = pMonster->iGameplayId;
    if (!MonsterRecordExists(id))
        return true;
    if (MonsterRecordCamouflaged(id))
        return MonsterRecordSeenByParty(id);
    return fVisibleToParty ? MonsterRecordSeenByParty(id) : MonsterRecordSeesParty(id);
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
    Vector3 party;
    gpPartyNavigator->GetPosition(party);
    const float flClip = GetFarClipDistance(GetWorld());
    const float d = Between(party, PositionOf(pMonster));
    return d * d <= flClip * flClip;
}

bool Monster3DGetOrderPoint(Monster* pMonster, Vector3* pPoint)
{
    if (pMonster == nullptr || pPoint == nullptr)
        return false;
    MonsterScriptState& s = pMonster->script;
    if (!s.fOrdersDone || s.iOrderPoint < 0)
        return false;
    if (s.orderPoints.empty())
    {
        if (s.vHome.IsZero())
            pMonster->GetPosition(s.vHome);
        s.orderPoints.push_back(s.vHome);
    }
    switch (s.ubOrderKind)
    {
    case ORDER_GUARD:
        *pPoint = s.orderPoints[0];
        return true;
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
// Meshes here carry no marker vertices: the missile and the spell leave
// from the top of the monster.
bool LaunchPoint(Monster* pMonster, INT32 iCycle, UINT8* pfWarned, const char* zWarning,
                 Vector3* pPoint)
{
    if (iCycle >= 0 && HasReleaseFrame(pMonster, iCycle) && pMonster->GetTopPosition(pPoint))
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

bool MonsterStartRangedAttack(Monster* pMonster, Vector3* pPoint)
{
    if (pMonster == nullptr || pPoint == nullptr)
        return false;
    return LaunchPoint(pMonster, MonsterRangedCycle(pMonster), &pMonster->afWarnedOnce[0],
                       "WARNING: %s does not have a MISSILE vertex marked", pPoint);
}

bool MonsterStartSpellCycle(Monster* pMonster, Vector3* pPoint)
{
    if (pMonster == nullptr || pPoint == nullptr)
        return false;
    const INT32 iCycle =
        pMonster->IsCycleSupported(CYCLE_SPELL) ? INT32(CYCLE_SPELL) : -1;
    return LaunchPoint(pMonster, iCycle, &pMonster->afWarnedOnce[1],
                       "WARNING: %s does not have a SPELL vertex marked!", pPoint);
}
