// The monster AI's body as the game ships it: the 3D monster object and its
// navigator, the waypoint graph and the party's camera.

#include "combat/MonsterAI.h"

#include "combat/CombatSight.h"

#include "objects/Monster.h"
#include "objects/MonsterScript.h"
#include "objects/MonsterServices.h"
#include "services/MonsterCycles.h"
#include "world/Navigator.h"
#include "world/PartyCamera.h"
#include "world/Pathing.h"

namespace
{
// A null monster is handed on as it is, whereas the other wrappers that call methods on the
// monster check for null first.
UINT32 FollowParty(Monster* p, float flDistance)
{
    return Monster3DFollowParty(p, flDistance);
}

UINT32 FleeParty(Monster* p)
{
    return Monster3DFleeParty(p);
}

bool WalkTo(Monster* p, const Vector3& point)
{
    return p != nullptr && p->WalkTo(point);
}

UINT32 FollowNavigator(Monster* p, void* pNavigator, float flDistance)
{
    // A null monster also answers 0, so the caller can't tell it from one that has already
    // arrived. pNavigator is untyped in the body's signature and must really point to a Navigator,
    // because the cast checks nothing.
    return p != nullptr ? p->Follow(static_cast<Navigator*>(pNavigator), flDistance) : 0;
}

void FaceNavigator(Monster* p, void* pNavigator)
{
    if (p == nullptr || pNavigator == nullptr)
        return;
    Vector3 at(0, 0, 0);
    static_cast<Navigator*>(pNavigator)->GetPosition(at);
    p->FaceTowards(at);
}

void Stop(Monster* p)
{
    if (p == nullptr)
        return;
    p->m_pTarget = nullptr;
    p->Stop();
}

void StartIdle(Monster* p)
{
    if (p == nullptr)
        return;
    const AnimRep* pRep = p->GetRep();
    if (pRep == nullptr || pRep->bCycle == CYCLE_IDLE || pRep->bCycle == CYCLE_SPICE ||
        pRep->bPendingCycle != NO_CYCLE)
        return;
    p->SetCycle(CYCLE_IDLE);
}

bool Patrol(Monster* p, const Vector3& home, float flMin, float flMax, bool fResume)
{
    if (p == nullptr)
        return false;
    // Home is used when a patrol starts; with fResume it is ignored and just the two distances are
    // passed.
    return fResume ? p->BeginPatrol(flMin, flMax) : p->StartPatrol(home, flMin, flMax);
}

void StopPatrol(Monster* p)
{
    // Clears the one mode bit and leaves the rest of the mode alone. It doesn't stop the monster,
    // which is Stop's job.
    if (p != nullptr)
        p->m_ulMode &= ~NAV_MODE_PATROL;
}

bool AtRest(Monster* p)
{
    // A missing monster counts as at rest, so code waiting for it to settle isn't held up.
    return p == nullptr || p->m_fStopped != 0;
}

float TurnLeft(Monster* p)
{
    // The result is signed: a target of 1.0 with a heading of 1.5 gives -0.5, so a caller after
    // the size of the turn has to take the absolute value.
    return p != nullptr ? p->Request().flTargetHeading - p->GetHeading() : 0.0f;
}

void FaceTowards(Monster* p, const Vector3& point)
{
    if (p != nullptr)
        p->FaceTowards(point);
}

MonsterScriptState* Orders(Monster* p)
{
    // Points into the monster itself, so it must not be kept beyond the monster's life.
    return p != nullptr ? &p->script : nullptr;
}

Vector3 Position(Monster* p)
{
    // The origin stands for "no monster" and can't be told from a real position there.
    Vector3 at(0, 0, 0);
    if (p != nullptr)
        p->GetPosition(at);
    return at;
}

bool RouteTo(Monster* p, const Vector3& point, float flLimit, float* pflLength, INT32* piDoors)
{
    if (p == nullptr || gpPathing == nullptr || pflLength == nullptr)
        return false;
    // The limit goes in as the search's cost limit, so that a far noise does
    // not search the whole graph; the answer is still checked against it.
    *pflLength = flLimit;
    // The length is both input and output, so callers should read it as a route length just when
    // the answer is true.
    return gpPathing->MeasureWayPtRoute(Position(p), point, pflLength, piDoors) &&
           *pflLength <= flLimit;
}

bool PathToParty(Monster* p, float flRadius, float* pflLength)
{
    // pflLength must not be null here.
    return p != nullptr && p->PathLengthToParty(flRadius, *pflLength);
}

Vector3 PartyPosition()
{
    Vector3 at(0, 0, 0);
    if (gpPartyNavigator != nullptr)
        gpPartyNavigator->GetPosition(at);
    return at;
}

bool CanWalkToParty(const Vector3& from)
{
    if (gpPathing == nullptr)
        return false;
    Vector3 to = PartyPosition();
    return gpPathing->CanWalk(from, to, false, false);
}

void MarkMetParty(Monster*)
{
    // The navigator keeps no met-the-party flag: the group's entering combat is all that follows.
}

void RefreshSight(bool fBoth)
{
    if (fBoth)
        RefreshMonsterSightBoth();
    else
        RefreshMonsterSight();
}

Vector3 CameraPosition()
{
    Vector3 at(0, 0, 0);
    GetGDCameraPosition(&at);
    return at;
}
} // namespace

MonsterAIBody ShippedMonsterAIBody()
{
    // Each pointer starts as null, so a function added to MonsterAIBody needs its own assignment
    // here.
    MonsterAIBody body;
    body.pFollowParty = FollowParty;
    body.pFleeParty = FleeParty;
    body.pWalkTo = WalkTo;
    body.pFollowNavigator = FollowNavigator;
    body.pFaceNavigator = FaceNavigator;
    body.pStop = Stop;
    body.pStartIdle = StartIdle;
    body.pPatrol = Patrol;
    body.pStopPatrol = StopPatrol;
    body.pAtRest = AtRest;
    body.pTurnLeft = TurnLeft;
    body.pFaceTowards = FaceTowards;
    body.pOrders = Orders;
    body.pPosition = Position;
    body.pRouteTo = RouteTo;
    body.pPathToParty = PathToParty;
    body.pCanWalkToParty = CanWalkToParty;
    body.pMarkMetParty = MarkMetParty;
    body.pCameraPosition = CameraPosition;
    body.pRefreshSight = RefreshSight;
    body.pFarClipDistance = ViewingDistance;
    return body;
}
