#pragma once
// The steps the end-to-end tests on the demo level share: the pointer at a
// point of the game's picture, the running game taken onto the demo level's
// main screen and off it again, the demo hall made as the world by the test
// itself, the party placed in it, a swordsman of the party and a goblin of the
// demo monster database put before it.

#include <functional>
#include <string>

#include "GameSession.h"
#include "game/CharacterRecord.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "platform/Types.h"

struct World;

namespace e2e
{
inline constexpr float kDemoLevelUnits = 500.0f; // a metre
inline constexpr UINT32 kDemoLevelGoblin = 0;
inline constexpr INT32 kDemoLevelLongSword = 1;
inline constexpr UINT32 kDemoLevelFirstHand = 6;
inline constexpr UINT32 kDemoLevelFrameMs = 50;

// Whether a not-built call's interface ("Render.", "World." or a module of
// theirs, a source file of their folders) belongs to a subsystem that is
// complete and must never answer so.
bool OfCompletelyBuiltSubsystem(const std::string& name);

// The input hook's pointer message at a point of the game's 640x480 picture,
// which lies where the window shows it.
void GameScreenMouse(UINT32 uiMessage, INT32 x, INT32 y);
// A left (or right) click there: the pointer moves, the button goes down and
// up, a main-loop turn after each and two after the release.
void GameScreenClick(GameSession& session, INT32 x, INT32 y, bool fRight = false);
// A left click a turn a step, then the pointer away to the rest point for a
// turn, so that the next click enters its control afresh.
void GameScreenClickAway(GameSession& session, INT32 x, INT32 y, INT32 iRestX = 320,
                         INT32 iRestY = 200);
// Main-loop turns until done (at most iLimit); a failure names what did not
// come.
void StepSessionUntil(GameSession& session, const std::function<bool()>& done, const char* zWhat,
                      INT32 iLimit = 400);

// A third-level member with 40 hit points and 100 stamina, nothing equipped.
PCRecord& MakeDemoMember(INT32 iSlot);

// A member with 40 stamina and the demo long sword as the only thing
// equipped; the attacks recalculated.
PCRecord& MakeDemoSwordsman(INT32 iSlot);

// The started game onto the demo level's main screen: a few turns, the
// party's records made and filled by makeParty, the level loaded (*pfLevel
// set, where given), the main screen current, then iSettleSteps turns more.
// Asserts.
void EnterDemoLevel(GameSession& session, const std::function<void()>& makeParty, bool* pfLevel,
                    INT32 iSettleSteps = 2);
// The game started on a new game's status and NPC table with one member
// (slot 0, selected) straight onto the level's main screen, with no change of screen
// pending (*pfLevel set once the level is loaded). Asserts.
void StartOnDemoLevel(GameSession& session, INT32 iLevel, bool* pfLevel);
// The party's eye at the point (metres over the floor's level) with the
// heading, in the level and its sky, then iSteps turns.
void PlaceDemoPartyEye(GameSession& session, float xMetres, float yMetres, float zMetres,
                       float flHeading, INT32 iSteps);
// Off the level through the automap screen, the level and its sky unloaded.
void LeaveDemoLevel(GameSession& session);
// A fight still on ends, the casts in flight are dropped, no monster counts
// as hostile.
void EndDemoLevelFight();

// A goblin of the demo database at the point, active, with 50 hit points and
// the disposition (its group's as well); null when it or its figure is
// missing. *ppGroup gets the group.
MonsterInfoEntry* MakeDemoGoblin(const Vector3& at, UINT8 ubDisposition,
                                 MonsterGroupEntry** ppGroup);
// The member stands alone in the formation's quadrant facing the monster;
// false when it is not before the party.
bool PutMemberBeforeMonster(const MonsterInfoEntry* pMonster, INT32 iMember);

// The game started on the demo hall, which the test makes the world itself
// (the level runtime does not load it), with the item and monster lists and
// the party's records.
class DemoHallTest : public GameTest
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // The party's eye 2 m over the hall's floor, looking east; a few still
    // frames settle it on the floor, where it may fight.
    void PlaceParty(float xMetres, float zMetres);
    // Runs the round frame by frame, the world's missiles flying meanwhile.
    void RunRound();

    GameSession m_session;
    World* m_pWorld = nullptr;
    bool m_fItemLists = false;
    bool m_fMonsterLists = false;
    INT32 m_iSavedScreen = 0;
};
} // namespace e2e
