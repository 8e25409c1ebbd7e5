#pragma once
// The real-time and group AI of monsters. Outside combat the staggered group
// pass activates and deactivates groups by distance, starts combat with the
// hostile groups that notice the party and gives each group leader a
// real-time mode (charge, flee, patrol, go to a noise, ...) that its
// navigator carries out; the other members follow their leader. In combat
// the round-end passes decide which groups stay, give up the chase or join.
//
// The monster record keeps the AI's bytes: ubMoveFlags is the mode byte
// (low four bits the mode, 0x10 the script's, 0x80 "apply again"),
// ubAITimer the countdown of passes to skip, ubAIState the wander state the
// quick-time wandering reads, and the look-about byte (MonsterLookAbout).

#include "combat/SourceTarget.h"
#include "platform/Types.h"
#include "world/Vector3.h"

struct MonsterInfoEntry;
struct MonsterGroupEntry;
struct MonsterScriptState;
class Monster;

inline constexpr UINT8 RT_AI_MODE_NONE = 0;
inline constexpr UINT8 RT_AI_MODE_CHARGE_PARTY = 1;
inline constexpr UINT8 RT_AI_MODE_FLEE = 2;
inline constexpr UINT8 RT_AI_MODE_FOLLOW_PARTY = 3;
inline constexpr UINT8 RT_AI_MODE_GO_TO_NOISE = 4;
inline constexpr UINT8 RT_AI_MODE_PATROL = 6;
inline constexpr UINT8 RT_AI_MODE_GO_TO_POINT = 7;
inline constexpr UINT8 RT_AI_MODE_LISTEN = 8;
inline constexpr UINT8 RT_AI_MODE_FOLLOW_LURE = 9;
inline constexpr UINT8 RT_AI_MODE_FACE = 10;

inline constexpr UINT8 RT_AI_MODE_MASK = 0x0F;
inline constexpr UINT8 RT_AI_SCRIPT_BIT = 0x10;
inline constexpr UINT8 RT_AI_REAPPLY_BIT = 0x80;

// Side codes of the sensing tests.
inline constexpr INT32 SENSE_HOSTILE = 1;
inline constexpr INT32 SENSE_FRIENDLY = 2;
inline constexpr INT32 SENSE_ANY = 3;
inline constexpr INT32 SENSE_NOT_NEUTRAL = 4;

// What the AI asks of a monster's 3D object and navigator. The composition
// root installs the real one whole (the game does not start with a part
// unset; one unset reports the missing seam and answers none); tests put
// their stand-ins in its place.
struct MonsterAIBody
{
    UINT32 (*pFollowParty)(Monster* pMonster, float flDistance) = nullptr;
    UINT32 (*pFleeParty)(Monster* pMonster) = nullptr;
    bool (*pWalkTo)(Monster* pMonster, const Vector3& point) = nullptr;
    // Follows another navigator (a lure's creature); 0 when already there.
    UINT32 (*pFollowNavigator)(Monster* pMonster, void* pNavigator, float flDistance) = nullptr;
    void (*pFaceNavigator)(Monster* pMonster, void* pNavigator) = nullptr;
    // Clears the navigator target and stops.
    void (*pStop)(Monster* pMonster) = nullptr;
    // The idle cycle, unless the idle or special idle plays or a cycle waits.
    void (*pStartIdle)(Monster* pMonster) = nullptr;
    // Patrols around the home point; with fResume the running patrol goes on.
    bool (*pPatrol)(Monster* pMonster, const Vector3& home, float flMin, float flMax,
                    bool fResume) = nullptr;
    void (*pStopPatrol)(Monster* pMonster) = nullptr;
    bool (*pAtRest)(Monster* pMonster) = nullptr;
    // The turn still to make (target heading less heading, radians).
    float (*pTurnLeft)(Monster* pMonster) = nullptr;
    void (*pFaceTowards)(Monster* pMonster, const Vector3& point) = nullptr;
    // The script's orders; null without a script.
    MonsterScriptState* (*pOrders)(Monster* pMonster) = nullptr;
    Vector3 (*pPosition)(Monster* pMonster) = nullptr;
    // The waypoint route to the point within the limit: its length and door links.
    bool (*pRouteTo)(Monster* pMonster, const Vector3& point, float flLimit, float* pflLength,
                     INT32* piDoors) = nullptr;
    // The navigator's path to the party (stop radius); its length.
    bool (*pPathToParty)(Monster* pMonster, float flRadius, float* pflLength) = nullptr;
    // The party can be walked to in a straight line from the point.
    bool (*pCanWalkToParty)(const Vector3& from) = nullptr;
    // The flag the path planner sets when a monster meets the party while
    // time passes quickly.
    void (*pMarkMetParty)(Monster* pMonster) = nullptr;
    Vector3 (*pCameraPosition)() = nullptr;
    // The sight rules renew what the monsters see of the party (and, with
    // fBoth, of each other).
    void (*pRefreshSight)(bool fBoth) = nullptr;
    // The camera's far clip: groups beyond it are visited less often.
    float (*pFarClipDistance)() = nullptr;
};

void SetMonsterAIBody(const MonsterAIBody& body);
// The first part of the body left unset ("FollowParty"); empty when whole.
const char* MissingMonsterAIBodyPart(const MonsterAIBody& body);
// The 3D object, navigator, waypoints and camera the game ships with.
MonsterAIBody ShippedMonsterAIBody();
const MonsterAIBody& GetMonsterAIBody();

// ---- the passes of the main game screen
void MonsterAIPeriodicPass();
void MonsterGroupsRealTimePass(bool fStaggered);
void DoMonsterRTAI(MonsterInfoEntry* pMonster, bool fFromGroupPass);
// The idle mode for a monster that is neither charging nor fleeing; true
// when it is to be applied even unchanged.
bool ChooseIdleMode(MonsterInfoEntry* pMonster, UINT8* pubMode);
void ApplyMonsterAIMode(MonsterInfoEntry* pMonster, UINT8 ubMode);
void ToggleMonsterRealTimeAI();
// A monster placed anew takes up its stored mode at the next pass; one
// destroyed leaves nothing of the AI's behind.
void ResetMonsterAI(MonsterInfoEntry* pMonster);
void DestroyMonsterAI(MonsterInfoEntry* pMonster);
// The group pass's frame counter back to its start, for a level's new group
// list (the counter picks the groups a staggered pass visits).
void RestartMonsterGroupPass();
UINT32 MonsterGroupPassFrame();
bool MonsterRealTimeAIOn();
// News that what the monsters see may have changed (the running state's
// sight-recheck flag, which props set too); the periodic pass in combat runs
// only then.
void NoteMonsterSightChanged();

// ---- groups and sensing
float GroupDistanceToParty(MonsterGroupEntry* pGroup);
INT32 GroupAwarenessState(MonsterGroupEntry* pGroup);
bool GroupShouldEnterCombat(MonsterGroupEntry* pGroup);
bool MonsterSensesEnemy(MonsterInfoEntry* pMonster, bool fPartyOnly, INT32 iSide, bool fLimited);
bool GroupSensesEnemy(MonsterGroupEntry* pGroup, bool fPartyOnly, INT32 iSide, bool fLimited);
bool MonsterLostContact(MonsterInfoEntry* pMonster, bool fPartyOnly);
bool NeutralGroupCaughtInFight(MonsterGroupEntry* pGroup);

// ---- the combat rounds
void UpdateGroupsLeavingCombat();
void UpdateGiveUpChase();
void UpdateMonsterGroupsAI();
bool GroupShouldJoinCombat(MonsterGroupEntry* pGroup);
UINT32 MonsterFollowLure(MonsterInfoEntry* pMonster);

// The reach within which a group's senses count: the larger of 32500 and
// the leader's move speed x 1000 plus its longest attack's distance.
float MonsterSenseLimit(MonsterInfoEntry* pMonster);
