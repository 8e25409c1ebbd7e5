// Targets of the party's actions: the ranking of automatic choice, setting
// targets into slots with the targeting mode, cycling in bearing order, the
// cone and the area queries, over the monster rules' test world.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "MonsterTestSupport.h"
#include "combat/AutoTarget.h"
#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/CombatRanges.h"
#include "combat/CombatSight.h"
#include "combat/PointerTargets.h"
#include "combat/Targeting.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayDatabase.h"
#include "game/PCItem.h"
#include "render/3dapi.h"
#include "sr/srScene.h"

namespace
{
using namespace monsters;

constexpr float PI = 3.14159265f;

// Measures the bearing clockwise from +z towards +x on the ground plane: 0 degrees at 800 is (0,
// 0, 800) and 90 degrees is about (800, 0, 0). The height is always 0, so a test that needs a
// raised point has to build its own vector.
Vector3 AtBearing(float flDegrees, float flDistance)
{
    const float flRadians = flDegrees * PI / 180.0f;
    return Vector3(std::sin(flRadians) * flDistance, 0, std::cos(flRadians) * flDistance);
}

// ---- the ranking of automatic choice ----------------------------------------------------

TEST(AutoTargetRanking, ConditionThenThreatThenDistanceAndTiesKeepTheirOrder)
{
    auto candidate = [](INT32 iID, UINT32 uiCondition, UINT8 fThreat, float flDistance)
    {
        AutoTargetCandidate c;
        c.iMonsterID = iID;
        c.uiCondition = uiCondition;
        c.fThreat = fThreat;
        c.flDistance = flDistance;
        return c;
    };
    // Each row sets a strong key against a weaker one that points the other way. In the first,
    // condition 0 at 9000 beats condition 14 at 100, so distance counts only between candidates
    // whose condition and threat are equal. The last row lists ids 4, 3, 9 with identical keys,
    // which an unstable sort or one that falls back on the id could reorder.
    const struct
    {
        const char* zName;
        std::vector<AutoTargetCandidate> candidates;
        std::vector<INT32> expected;
    } cases[] = {
        {"an awake monster far away before a nearer sleeper",
         {candidate(1, 14, 0, 100), candidate(2, 0, 0, 9000)},
         {2, 1}},
        {"a threat before a nearer monster",
         {candidate(1, 0, 0, 100), candidate(2, 0, 1, 9000)},
         {2, 1}},
        {"then the nearer",
         {candidate(1, 0, 1, 900), candidate(2, 0, 1, 100), candidate(3, 0, 0, 50)},
         {2, 1, 3}},
        {"equal keys keep the list's order",
         {candidate(4, 0, 0, 100), candidate(3, 0, 0, 100), candidate(9, 0, 0, 100)},
         {4, 3, 9}},
    };
    for (const auto& c : cases)
    {
        // The ranking reorders the vector it is given, so it works on a copy and leaves the
        // constant table alone.
        std::vector<AutoTargetCandidate> ranked = c.candidates;
        RankAutoTargets(&ranked);
        std::vector<INT32> ids;
        for (const AutoTargetCandidate& r : ranked)
            ids.push_back(r.iMonsterID);
        EXPECT_EQ(ids, c.expected) << c.zName;
    }
}

// ---- the cone -------------------------------------------------------------------------------

TEST(TargetingCone, FortyFiveDegreesEachWayAndTwelveAndAHalfThousandDeep)
{
    const Vector3 origin(0, 0, 0);
    // Both radii extend the depth: 12500 + 100 + 100 = 12700, which still counts as inside, while
    // 12702 does not. The side limit is exclusive, and the extra 0.0001 degree keeps float
    // rounding from putting that point just inside. The last row is straight ahead on the ground
    // but rises 9000 over 1000, about 84 degrees, so height counts towards the angle as well.
    const struct
    {
        const char* zName;
        Vector3 monster;
        float flMonsterRadius;
        float flSourceRadius;
        bool fInside;
    } cases[] = {
        {"straight ahead at exactly the depth after both radii", Vector3(0, 0, 12700), 100, 100,
         true},
        {"just beyond", Vector3(0, 0, 12702), 100, 100, false},
        {"at 44 degrees", AtBearing(44, 5000), 0, 0, true},
        {"at exactly 45 degrees", AtBearing(45.0001f, 5000), 0, 0, false},
        {"at -44 degrees", AtBearing(-44, 5000), 0, 0, true},
        {"behind", AtBearing(180, 5000), 0, 0, false},
        {"high above", Vector3(0, 9000, 1000), 0, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            InTargetingCone(c.monster, c.flMonsterRadius, origin, c.flSourceRadius, 0.0f, 0.0f),
            c.fInside)
            << c.zName;
}

// ---- a party member and three monsters --------------------------------------------------------

class TargetWorld : public MonsterWorld
{
  protected:
    static constexpr UINT32 SPECIES = 5;

    // The base world comes first because the species, the group and the fakes are set up on top of
    // it. Orders, targeting state and pointer targets live outside the fixture, so they are reset
    // here and again in TearDown to keep one test's targets out of the next.
    void SetUp() override
    {
        MonsterWorld::SetUp();
        party.emplace();
        ResetAllCharOrders();
        ResetTargetingState();
        ResetPointerTargets();
        gCurrentScreen.iScreenId = MAIN_GAME_SCREEN;
        gStatus.iSelectedCharacter = 2;
        gStatus.Char[2].Hand[0].fCanAttack = 1;
        gStatus.Char[2].Hand[0].uiHolds = HOLDS_NOTHING; // fists: melee
        gXStatus.iTargetingMode = 0;
        // Starts from no cursor, so the first mode that wants cursor 0 is a real change and
        // reaches the cursor setter.
        gXStatus.iCurrentCursor = -1;
        DefineSpecies(SPECIES, 2);
        pGroup = CreateGroup(SPECIES, 3, Vector3{0, 0, 5000}, false, false, false);
        ASSERT_NE(pGroup, nullptr);
        pGroup->fActive = 1;
        pGroup->ubDisposition = DISP_HOSTILE;
        // The list order differs from the bearing order on purpose: sorted by bearing the foes are
        // 1, 2, 0. Foes 0 and 1 stand ten degrees either side of straight ahead and foe 2 is off
        // to the right, which the area and camera tests rely on.
        const float bearings[] = {350, 10, 90};
        for (INT32 i = 0; i < 3; ++i)
        {
            MonsterInfoEntry* p = Member(pGroup, i);
            ASSERT_NE(p, nullptr);
            p->fActive = 1;
            p->ubDisposition = DISP_HOSTILE;
            p->fSeenByParty = SEEN_NOW;
            p->PartyView.fTraceClear = p->PartyView.fTraceNoWall = 1;
            ObjectOf(p).position = AtBearing(bearings[i], 800);
            foes.push_back(p);
        }
        auto& o = fakes.objects;
        // Distance to the party comes from the map and not from the object's position. A test can
        // therefore move a foe out of reach by changing one number while its bearing stays the
        // same. A monster outside the fixture's list is reported as very far away.
        o.onMonster3DDistanceToParty = [this](Monster* p3D)
        {
            for (MonsterInfoEntry* p : foes)
                if (p->p3D == p3D)
                    return distance[p->uiMonsterID];
            return 99999.0f;
        };
        o.onMonster3DSetHighlight = [this](Monster* p3D, const float* pColour) {
            highlight[p3D] = {pColour[0], pColour[1], pColour[2], pColour[3]};
        };
        // Foe 0 sees every point and the others see none, so any query that asks for sight can
        // accept foe 0 alone.
        o.onMonsterCanSeePoint = [this](Monster* p3D, const Vector3&)
        { return p3D == foes[0]->p3D; };
        for (MonsterInfoEntry* p : foes)
            distance[p->uiMonsterID] = 800.0f;
        // Passes the release on to the real function, so visibility lists are let go as they are
        // outside the tests.
        fakes.combat.onReleaseMonToMonVisibilityList = [](MonsterInfoEntry* p)
        { ReleaseMonToMonVisibilityList(p); };
    }
    // Orders and targets are cleared while the monsters and the party they refer to still exist.
    // The party goes next and the world last, the reverse of the order in SetUp.
    void TearDown() override
    {
        ResetAllCharOrders();
        ResetTargetingState();
        ResetPointerTargets();
        gXStatus.iTargetingMode = 0;
        party.reset();
        MonsterWorld::TearDown();
    }

    // Gives the id of a foe by its place in the list, signed because the targeting calls use -1
    // for no monster.
    INT32 Id(INT32 i) const { return INT32(foes[size_t(i)]->uiMonsterID); }

    std::optional<PartyOfOne> party;
    MonsterGroupEntry* pGroup = nullptr;
    // Borrowed pointers to the group's members, valid until the base TearDown. The index is fixed
    // by the bearings in SetUp: 0 at 350 degrees, 1 at 10, 2 at 90.
    std::vector<MonsterInfoEntry*> foes;
    std::map<UINT32, float> distance;
    // Holds the last colour set on each monster. Looking up one that was never coloured yields an
    // empty vector, so comparing with four zeros proves that a clearing call was made.
    std::map<Monster*, std::vector<float>> highlight;
};

TEST_F(TargetWorld, CyclingGoesRoundInBearingOrder)
{
    const std::vector<INT32> ids{Id(0), Id(1), Id(2)}; // at 350, 10 and 90 degrees
    EXPECT_EQ(NextByBearing(ids, -1), Id(1)) << "the smallest bearing first";
    EXPECT_EQ(NextByBearing(ids, Id(1)), Id(2));
    EXPECT_EQ(NextByBearing(ids, Id(2)), Id(0));
    EXPECT_EQ(NextByBearing(ids, Id(0)), Id(1)) << "from 350 degrees round to 10";
    EXPECT_EQ(NextByBearing(ids, 12345), Id(1)) << "a gone target restarts the round";
    EXPECT_EQ(NextByBearing({}, Id(0)), -1);

    // Outside combat an attack needs nothing, so every monster is valid
    // for cycling only while it needs one: in combat, with a queued attack.
    gXStatus.fCombatMode = 1;
    // The orders of member 2, whom SetUp made the selected character with bare fists. The test
    // stores no target, so each step below narrows the set of valid foes and expects the smallest
    // bearing left: 10 degrees, then 90, then 350.
    CharOrders* pOrders = CharOrderRecords(2);
    pOrders->queued.iCode = ORDER_ATTACK;
    EXPECT_EQ(NextTargetMonster(2), Id(1));
    distance[foes[1]->uiMonsterID] = 5000.0f; // out of melee reach
    EXPECT_EQ(NextTargetMonster(2), Id(2));
    foes[2]->fSeenByParty = SEEN_RECENTLY; // not in sight now
    EXPECT_EQ(NextTargetMonster(2), Id(0));
    gXStatus.fCombatMode = 0;
}

// Follows one target through its side effects: the order slot, the member's bit on the monster,
// the triangle and the targeting mode. Moving the target must take the bit off the old monster as
// well as put it on the new one, or two monsters would show as targeted by the same member.
TEST_F(TargetWorld, SettingATargetMarksTheMonsterAndKeepsTheModeOfOthers)
{
    gXStatus.fCombatMode = 1;
    CharOrders* pOrders = CharOrderRecords(2);
    pOrders->queued.iCode = ORDER_ATTACK;
    Target target;
    target.iType = TARGET_TYPE_MONSTER;
    target.iMonsterID = Id(0);
    SetCharTarget(2, target, ACTION_SLOT_COMBAT);
    EXPECT_EQ(pOrders->queued.target, target);
    // Bit n stands for member n, so member 2 gives 1 << 2 = 4. Comparing the whole field also
    // shows that no other member's bit was touched.
    EXPECT_EQ(ObjectOf(foes[0]).uiBits, 1u << 2) << "the member's bit";
    EXPECT_EQ(Calls("Objects.ShowTargetTriangleOnMonster"), 1u);
    EXPECT_EQ(gXStatus.iTargetingMode, 0) << "a matching target needs no mode";

    // The same target again changes nothing.
    SetCharTarget(2, target, ACTION_SLOT_COMBAT);
    // The count stays at 1 because an equal target is recognised before any marking is done.
    EXPECT_EQ(Calls("Objects.ShowTargetTriangleOnMonster"), 1u);

    // Another monster moves the marks.
    target.iMonsterID = Id(1);
    SetCharTarget(2, target, ACTION_SLOT_COMBAT);
    EXPECT_EQ(ObjectOf(foes[0]).uiBits, 0u);
    EXPECT_EQ(ObjectOf(foes[1]).uiBits, 1u << 2);

    // A spell order's target in the combat slot is also the spell's.
    pOrders->queued.iCode = ORDER_SPELL;
    target.iMonsterID = Id(2);
    SetCharTarget(2, target, ACTION_SLOT_COMBAT);
    EXPECT_EQ(pOrders->lastSpell.target, target);

    // A cleared target into the pending slot leaves the mode alone.
    gXStatus.iTargetingMode = TARGET_NEED_POINT;
    SetCharTarget(2, Target{}, ACTION_SLOT_PENDING);
    EXPECT_EQ(gXStatus.iTargetingMode, TARGET_NEED_POINT);
    gXStatus.fCombatMode = 0;
}

TEST_F(TargetWorld, ModesHaveTheirCursors)
{
    std::vector<std::string> cursors;
    // The fake has to store the cursor itself, since the code under test compares against
    // iCurrentCursor to decide whether a change is needed. Without that line the checks below
    // would keep reading -1.
    fakes.interface.onSetCurrentCursor = [&](INT32 iCursor)
    {
        cursors.push_back(std::to_string(iCursor));
        gXStatus.iCurrentCursor = iCursor;
    };
    // The columns are the mode, the cursor set on entering it, and the cursors for a valid and an
    // invalid thing under the pointer. Six modes lead to five recorded changes, because
    // TARGET_NEED_SELF already leaves the cursor at -1 when mode 0 asks for -1 again.
    const struct
    {
        INT32 iMode;
        INT32 iCursor;
        INT32 iValid;
        INT32 iInvalid;
    } cases[] = {{TARGET_NEED_MONSTER, 0, 1, 0},  {TARGET_NEED_POINT, 2, 2, 2},
                 {TARGET_NEED_GROUP, 11, 10, 11}, {TARGET_NEED_CHAR, 3, 4, 3},
                 {TARGET_NEED_SELF, -1, -1, -1},  {0, -1, -1, -1}};
    for (const auto& c : cases)
    {
        SetTargetingMode(c.iMode);
        EXPECT_EQ(gXStatus.iTargetingMode, c.iMode);
        EXPECT_EQ(gXStatus.iCurrentCursor, c.iCursor) << c.iMode;
        EXPECT_EQ(GetTargetingCursor(true), c.iValid) << c.iMode;
        EXPECT_EQ(GetTargetingCursor(false), c.iInvalid) << c.iMode;
        EXPECT_EQ(LastPreviewPoint()[0], 0);
    }
    // The cursor is only set when it changes: mode 8 after mode 0 keeps -1.
    EXPECT_EQ(cursors, (std::vector<std::string>{"0", "2", "11", "3", "-1"}));
}

// Looks at the choice in two steps: GetMonsterIDToAutoTarget returns an id or -1, and
// UpdateCharTarget writes the result into the slot's order and says whether there is one.
TEST_F(TargetWorld, AutomaticChoiceTakesTheBestReachableHostile)
{
    gXStatus.fCombatMode = 1;
    for (MonsterInfoEntry* p : foes)
        p->fInCombat = 1;
    fakes.world.onOctreeAreaIndex = [](const Vector3&) { return 0; };
    CharOrders* pOrders = CharOrderRecords(2);
    pOrders->queued.iCode = ORDER_ATTACK;
    // Foe 1 is the nearest but asleep, and foe 2 is awake but out of reach. That leaves foe 0,
    // awake at 900, ahead of the sleeper at 300 because condition ranks above distance.
    distance[foes[0]->uiMonsterID] = 900.0f;
    distance[foes[1]->uiMonsterID] = 300.0f;
    distance[foes[2]->uiMonsterID] = 5000.0f; // beyond the fists
    foes[1]->uiWorstCondition = 14;           // asleep
    EXPECT_EQ(GetMonsterIDToAutoTarget(2, -1, ACTION_SLOT_COMBAT), Id(0));
    EXPECT_TRUE(UpdateCharTarget(2, ACTION_SLOT_COMBAT, false));
    EXPECT_EQ(pOrders->queued.target.iType, TARGET_TYPE_MONSTER);
    EXPECT_EQ(pOrders->queued.target.iMonsterID, Id(0));

    // A friendly monster is no candidate; with none left the target clears.
    foes[0]->ubDisposition = foes[1]->ubDisposition = DISP_FRIENDLY;
    // Foe 2 is still hostile here, but at 5000 it is out of reach and cannot fill in for the two
    // that changed sides.
    EXPECT_EQ(GetMonsterIDToAutoTarget(2, -1, ACTION_SLOT_COMBAT), -1);
    EXPECT_FALSE(UpdateCharTarget(2, ACTION_SLOT_COMBAT, false));
    EXPECT_EQ(pOrders->queued.target.iType, TARGET_TYPE_NONE);

    // Outside combat the target is always cleared.
    gXStatus.fCombatMode = 0;
    // The exploration slot works on the current order and the combat slot on the queued one. A
    // target is planted first so that the check below shows it being removed and not merely
    // absent.
    pOrders->current.target.iType = TARGET_TYPE_MONSTER;
    pOrders->current.target.iMonsterID = Id(0);
    EXPECT_FALSE(UpdateCharTarget(2, ACTION_SLOT_EXPLORATION, false));
    EXPECT_EQ(pOrders->current.target.iType, TARGET_TYPE_NONE);
}

// The default-target key aims the selected member's attack at the nearest
// hostile it reaches, and at nothing when none is left.
TEST_F(TargetWorld, TheDefaultTargetIsTheNearestReachableHostile)
{
    gXStatus.fCombatMode = 1;
    for (MonsterInfoEntry* p : foes)
        p->fInCombat = 1;
    fakes.world.onOctreeAreaIndex = [](const Vector3&) { return 0; };
    CharOrders* pOrders = CharOrderRecords(2);
    pOrders->queued.iCode = ORDER_ATTACK;
    // Foe 2 is nearest at 200 but friendly, so the hostile at 300 wins over the one at 900.
    // Raising foe 1 to 5000 then hands the aim to foe 0.
    distance[foes[0]->uiMonsterID] = 900.0f;
    distance[foes[1]->uiMonsterID] = 300.0f;
    distance[foes[2]->uiMonsterID] = 200.0f;
    foes[2]->ubDisposition = DISP_FRIENDLY; // nearest, but on the party's side
    EXPECT_TRUE(AimAtDefaultTarget(2));
    EXPECT_EQ(pOrders->queued.target.iType, TARGET_TYPE_MONSTER);
    EXPECT_EQ(pOrders->queued.target.iMonsterID, Id(1));

    distance[foes[1]->uiMonsterID] = 5000.0f; // beyond the fists
    EXPECT_TRUE(AimAtDefaultTarget(2));
    EXPECT_EQ(pOrders->queued.target.iMonsterID, Id(0));

    distance[foes[0]->uiMonsterID] = 5000.0f;
    // Unlike UpdateCharTarget, which clears the slot when nobody qualifies, this call reports
    // failure and leaves the earlier target in place.
    EXPECT_FALSE(AimAtDefaultTarget(2));
    EXPECT_EQ(pOrders->queued.target.iMonsterID, Id(0))
        << "an aim that finds nothing keeps the old";
    gXStatus.fCombatMode = 0;
}

// With nothing in reach of its fists, a member takes up its bow from the
// other weapon set, aims at what the bow reaches and gets its fists back
// when the fight ends; its own switch keeps the weapons where they are.
TEST_F(TargetWorld, AMemberSwitchesToTheWeaponsThatReachAndBackAfterTheFight)
{
    constexpr INT32 kBow = 1;
    constexpr INT32 kArrows = 2;
    std::vector<ItemDBRecord> items(3);
    for (ItemDBRecord& item : items)
    {
        // Full masks and an index of -1 in each requirement open the items to any wearer, so reach
        // and the switch settings are what decides the outcome.
        item.usProfessionMask = 0xFFFF;
        item.uiRaceMask = 0xFFFFFFFF;
        item.ubGender = 3;
        for (ItemRequirement& need : item.AttributeRequirement)
            need.bIndex = -1;
        for (ItemRequirement& need : item.SkillRequirement)
            need.bIndex = -1;
    }
    items[kBow].ubType = 3;
    items[kBow].usSubtype = 11;
    items[kBow].bSkill = 7;
    items[kBow].ubExtraRange = RANGE_LONG;
    items[kArrows].ubType = 4;
    items[kArrows].usSubtype = 22;
    items[kArrows].bSkill = -1;
    // The item table is a local vector, so the global pointer and count must be put back before
    // the test returns. The checks in between are EXPECTs, which let the restoring lines at the
    // end run even when one fails.
    ItemDBRecord* pSavedItems = gpItemDB;
    const UINT32 uiSavedCount = gXStatus.uiItemsInDatabase;
    gpItemDB = items.data();
    gXStatus.uiItemsInDatabase = UINT32(items.size());
    const UINT8 fSavedSwitch = gConfig.fDefaultTarget;
    gConfig.fDefaultTarget = 1;
    gStatus.fGameStarted = 1;
    PCRecord& pc = gStatus.Char[2];
    const auto ItemIn = [](const PCRecord& member, UINT32 uiSlot) -> INT32
    { return member.EquippedItem[uiSlot].iItemNo; };
    pc.fInParty = 1;
    for (PCItem& item : pc.EquippedItem)
        ClearPCItemRecord(&item);
    // The bow and its arrows go into the second weapon set and the first stays empty, which means
    // fists. At 5000 the foes are out of reach until the two sets change places.
    pc.EquippedItem[SLOT_PRIMARY_2].iItemNo = kBow;
    pc.EquippedItem[SLOT_SECOND_2].iItemNo = kArrows;
    pc.EquippedItem[SLOT_SECOND_2].ubCount = 20;
    gXStatus.fCombatMode = 1;
    // The record of who has swapped weapons lives in the combat state, so it must exist before the
    // switch and until RestoreSwappedWeapons has run. The test owns it and deletes it at the end.
    gpCombat = new CombatState();
    for (MonsterInfoEntry* p : foes)
        p->fInCombat = 1;
    fakes.world.onOctreeAreaIndex = [](const Vector3&) { return 0; };
    CharOrderRecords(2)->queued.iCode = ORDER_ATTACK;
    for (MonsterInfoEntry* p : foes)
        distance[p->uiMonsterID] = 5000.0f; // beyond the fists, within the bow's reach

    // With the flag set the update finds no target and the first set stays empty. Clearing it
    // makes the same call succeed, so the flag alone is what held the swap back.
    gStatus.XChar[2].ubItemFlag = 1; // the member's own switch forbids it
    EXPECT_FALSE(UpdateCharTarget(2, ACTION_SLOT_COMBAT, false));
    EXPECT_EQ(ItemIn(pc, SLOT_PRIMARY_1), BAD_INDEX);
    gStatus.XChar[2].ubItemFlag = 0;

    EXPECT_TRUE(UpdateCharTarget(2, ACTION_SLOT_COMBAT, false));
    EXPECT_EQ(ItemIn(pc, SLOT_PRIMARY_1), kBow);
    EXPECT_EQ(ItemIn(pc, SLOT_SECOND_1), kArrows);
    EXPECT_EQ(gpCombat->Char[2].fWeaponsSwapped, 1);
    EXPECT_EQ(CharOrderRecords(2)->queued.target.iType, TARGET_TYPE_MONSTER);

    RestoreSwappedWeapons();
    EXPECT_EQ(ItemIn(pc, SLOT_PRIMARY_1), BAD_INDEX);
    EXPECT_EQ(ItemIn(pc, SLOT_PRIMARY_2), kBow);
    EXPECT_EQ(gpCombat->Char[2].fWeaponsSwapped, 0);

    delete gpCombat;
    gpCombat = nullptr;
    gXStatus.fCombatMode = 0;
    // Emptied before the old item table returns, so that no slot keeps a number that was meant for
    // the local table.
    for (PCItem& item : pc.EquippedItem)
        ClearPCItemRecord(&item);
    gConfig.fDefaultTarget = fSavedSwitch;
    gpItemDB = pSavedItems;
    gXStatus.uiItemsInDatabase = uiSavedCount;
}

TEST_F(TargetWorld, TheAreaAroundAPointAndItsPreview)
{
    std::vector<INT32> victims;
    // The centre is (0, 0, 800). Foes 0 and 1, ten degrees to either side at the same distance,
    // are about 139 away from it; foe 2 at (800, 0, 0) is about 1131 away, far beyond 300 plus its
    // radius.
    const Vector3 centre = AtBearing(0, 800);
    // Radius 0 collects nothing.
    CollectMonstersNearPoint(centre, centre, &victims, 0.0f, SIDE_ANY, false);
    EXPECT_TRUE(victims.empty());

    // 300 around the monster at 0 degrees (its radius 50 counts) holds the
    // ones at 350 and 10 degrees; only the first sees the point.
    CollectMonstersNearPoint(centre, centre, &victims, 300.0f, SIDE_ANY, false);
    EXPECT_EQ(victims, (std::vector<INT32>{Id(0)}));
    victims.clear();
    // With the last argument true, foe 1 is collected although it does not see the point, and the
    // monsters are coloured too. The vector is emptied before each query so that a check sees the
    // results of that query alone.
    CollectMonstersNearPoint(centre, centre, &victims, 300.0f, SIDE_ANY, true);
    EXPECT_EQ(victims, (std::vector<INT32>{Id(0), Id(1)}));
    EXPECT_EQ(highlight[foes[2]->p3D], (std::vector<float>{0, 0, 0, 0})) << "cleared outside";

    // Only the side asked for.
    victims.clear();
    foes[1]->ubDisposition = DISP_FRIENDLY;
    CollectMonstersNearPoint(centre, centre, &victims, 300.0f, SIDE_HOSTILE, true);
    EXPECT_EQ(victims, (std::vector<INT32>{Id(0)}));
    victims.clear();
    CollectMonstersNearPoint(centre, centre, &victims, 300.0f, SIDE_FRIENDLY, true);
    EXPECT_EQ(victims, (std::vector<INT32>{Id(1)}));

    // The preview highlights one listed monster a frame: green when it sees
    // the point, cleared when it does not.
    PreviewList() = {Id(1), Id(0)};
    HighlightNextPreviewed();
    EXPECT_EQ(highlight[foes[1]->p3D], (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(PreviewList().size(), 1u);
    HighlightNextPreviewed();
    EXPECT_EQ(highlight[foes[0]->p3D], (std::vector<float>{0, 1, 0, 1}));
    EXPECT_TRUE(PreviewList().empty());
}

TEST_F(TargetWorld, ADeadOrRemovedMonsterIsNoTarget)
{
    gXStatus.fCombatMode = 1;
    CharOrders* pOrders = CharOrderRecords(2);
    pOrders->queued.iCode = ORDER_ATTACK;
    EXPECT_TRUE(MonsterValidForChar(2, Id(0), false, false));
    foes[0]->uiHP = 0;
    EXPECT_FALSE(MonsterValidForChar(2, Id(0), false, false));
    EXPECT_FALSE(MonsterValidForChar(2, 424242, false, false)) << "no such monster";
    EXPECT_FALSE(HoverMonster(424242, 2, true));

    // A target on a monster that leaves play is re-chosen.
    Target target;
    target.iType = TARGET_TYPE_MONSTER;
    target.iMonsterID = Id(1);
    SetCharTarget(2, target, ACTION_SLOT_COMBAT);
    // The new choice looks at monsters that are in combat, so all three are put there. Foe 0 has
    // no hit points left and foe 1 goes inactive below, which leaves foe 2 as the one possible
    // answer.
    for (MonsterInfoEntry* p : foes)
        p->fInCombat = 1;
    fakes.world.onOctreeAreaIndex = [](const Vector3&) { return 0; };
    foes[1]->fActive = 0;
    RecheckActionsOnMonster(Id(1), false);
    EXPECT_EQ(pOrders->queued.target.iType, TARGET_TYPE_MONSTER);
    EXPECT_EQ(pOrders->queued.target.iMonsterID, Id(2));
    gXStatus.fCombatMode = 0;
}

TEST_F(TargetWorld, AMonsterIsPickableWhenNearAndSomePartOfItIsInView)
{
    // A camera at the party looking along +z, ninety degrees across, its
    // far clip at 1000: the pick limit is one and a half times that.
    World world{};
    srScene* pScene = new srScene();
    // The test holds one reference to the scene and gives it up at the end. The camera is attached
    // to the scene and is not released separately.
    pScene->addReference();
    srCamera* pCamera = new srCamera();
    pCamera->setParent(pScene, 1);
    pCamera->setClipRange(1.0, 1000.0);
    world.pStaticScene = pScene;
    world.psrCamera = pCamera;
    Vector3 boundsMax(0, 0, 0);
    // Every monster reports a box from its own position to boundsMax. Foe 2 stands at (800, 0, 0),
    // outside a view of 45 degrees each way. A far corner 900 further along z is at about 42
    // degrees and in view, while one at 300 is at about 69 degrees and is not.
    fakes.objects.onMonster3DGetBounds = [&](Monster*, Vector3* pMin, Vector3* pMax)
    {
        *pMin = Vector3(0, 0, 0);
        *pMax = boundsMax;
        return true;
    };

    EXPECT_FALSE(MonsterNearOnScreen(foes[0], 1500.0f)) << "no world camera";
    EXPECT_FALSE(AnyMonsterPickable());
    SetWorld(&world);
    const struct
    {
        const char* zName;
        INT32 iFoe;
        float flDistance;
        Vector3 max;
        bool fPickable;
    } cases[] = {
        {"ahead and near", 0, 800, Vector3(0, 0, 0), true},
        {"ahead at the limit", 0, 1500, Vector3(0, 0, 0), false},
        {"beside the camera", 2, 800, Vector3(0, 0, 0), false},
        {"beside, its far corner reaching into view", 2, 800, Vector3(0, 0, 900), true},
        {"beside, its far corner still outside the view", 2, 800, Vector3(0, 0, 300), false},
    };
    for (const auto& c : cases)
    {
        distance[foes[size_t(c.iFoe)]->uiMonsterID] = c.flDistance;
        boundsMax = c.max;
        EXPECT_EQ(MonsterNearOnScreen(foes[size_t(c.iFoe)], 1500.0f), c.fPickable) << c.zName;
        distance[foes[size_t(c.iFoe)]->uiMonsterID] = 800.0f;
    }

    // Any monster: the first of the list that qualifies; none when all are
    // beyond the limit.
    boundsMax = Vector3(0, 0, 0);
    EXPECT_TRUE(AnyMonsterPickable());
    for (MonsterInfoEntry* p : foes)
        distance[p->uiMonsterID] = 2000.0f;
    EXPECT_FALSE(AnyMonsterPickable());
    // The world is a local object, so the global pointer is withdrawn before it goes out of scope
    // and before the scene is released.
    SetWorld(nullptr);
    pScene->release();
}
} // namespace
