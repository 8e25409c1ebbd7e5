// Monster groups and the monster life cycle over a stand-in of the 3D
// objects: creation in formation, leaders, default dispositions, the kill
// from dying to removal, unborn groups and their birth, follower links and
// the passing of leadership, the id counters and the per-frame pass.

#include "MonsterTestSupport.h"
#include "game/NPCScriptingFacts.h"

namespace monsters
{
namespace
{
// Checks how groups and their members are created, indexed, linked, led, drawn into combat and
// removed. CreateGroup fills the global lists in gXStatus, and the tests look entries up there by
// id, by index or as group members. Death comes in two parts: a dying monster leaves its group at
// once, but stays listed while repeated MonsterDies calls carry it through cycle, fade and
// removal. Pointers to entries and groups are therefore good only until removal, and ids are
// copied beforehand where they are needed later.
const Vector3 PLACE{1000.0f, 0.0f, 2000.0f};

// The leader is the last member created yet takes the first spot, so with 3 members number 2
// stands at x 1000 and numbers 0 and 1 at 1100 and 1200.
TEST_F(MonsterWorld, CreateGroupPlacesMembersInFormationAndElectsTheLastAsLeader)
{
    MonsterDBRecord& species = DefineSpecies(1);
    species.iHostileRange = 0; // hostile at once
    MonsterGroupEntry* pGroup = CreateGroup(1, 3, PLACE, false, false, false);
    ASSERT_NE(pGroup, nullptr);
    // The last argument tells the lookup whether a missing id should assert; false makes it a
    // plain query.
    EXPECT_EQ(GroupIndex(__LINE__, __FILE__, pGroup->uiGroupID, false), 0u);
    EXPECT_EQ(+pGroup->uiNumMonsters, 3u);
    EXPECT_EQ(+pGroup->uiNumAble, 3u);
    EXPECT_EQ(pGroup->fActive, 1);
    EXPECT_EQ(pGroup->ubState, GROUP_STATE_NEW);
    EXPECT_EQ(+pGroup->iReserved, -1);
    EXPECT_EQ(+pGroup->iGroupTarget, -1);
    ASSERT_EQ(GroupMemberCount(pGroup), 3);
    MonsterInfoEntry* pLeader = Member(pGroup, 2);
    EXPECT_EQ(+pGroup->uiLeaderID, pLeader->uiMonsterID);
    EXPECT_EQ(gXStatus.uiActiveMonsters, 3u);

    // The leader on the first spot, the others on the next ones, spaced by
    // twice the leader's radius.
    EXPECT_FLOAT_EQ(ObjectOf(pLeader).position.x, 1000.0f);
    EXPECT_FLOAT_EQ(ObjectOf(Member(pGroup, 0)).position.x, 1100.0f);
    EXPECT_FLOAT_EQ(ObjectOf(Member(pGroup, 1)).position.x, 1200.0f);
    for (INT32 i = 0; i < 3; ++i)
    {
        MonsterInfoEntry* pMonster = Member(pGroup, i);
        EXPECT_EQ(pMonster->fActive, 1);
        EXPECT_EQ(+pMonster->uiHP, 20u);
        EXPECT_EQ(+pMonster->uiStaminaMax, 30u);
        EXPECT_EQ(+pMonster->iMasterID, -1);
        EXPECT_TRUE(ObjectOf(pMonster).fInWorld);
        EXPECT_EQ(ObjectOf(pMonster).iCycle, CYCLE_IDLE);
        EXPECT_EQ(+pMonster->uiGroupID, +pGroup->uiGroupID);
    }
    // The others follow the leader at twice its radius plus their own.
    ASSERT_EQ(follows.size(), 2u);
    for (const auto& follow : follows)
    {
        EXPECT_EQ(std::get<1>(follow), reinterpret_cast<Navigator*>(pLeader->p3D));
        // Leader and follower have the same radius here, so twice the one plus the other comes to
        // three times TEST_RADIUS.
        EXPECT_FLOAT_EQ(std::get<2>(follow), 3 * TEST_RADIUS);
    }
    ASSERT_EQ(dispositions.size(), 1u);
    EXPECT_EQ(dispositions[0].second, DISP_HOSTILE);
}

// Twelve are asked for and nine are made. With four spots the leader takes the first and members 0
// to 2 the others; from there on the last spot at 1300 is shared, as member 7 shows.
TEST_F(MonsterWorld, CreateGroupCutsTheSizeToNineAndSharesTheLastSpot)
{
    DefineSpecies(1);
    uiSpotLimit = 4;
    MonsterGroupEntry* pGroup = CreateGroup(1, 12, PLACE, false, false, false);
    ASSERT_NE(pGroup, nullptr);
    EXPECT_EQ(+pGroup->uiNumMonsters, 9u);
    EXPECT_EQ(GroupMemberCount(pGroup), 9);
    EXPECT_FLOAT_EQ(ObjectOf(Member(pGroup, 8)).position.x, 1000.0f); // the leader
    EXPECT_FLOAT_EQ(ObjectOf(Member(pGroup, 0)).position.x, 1100.0f);
    EXPECT_FLOAT_EQ(ObjectOf(Member(pGroup, 1)).position.x, 1200.0f);
    EXPECT_FLOAT_EQ(ObjectOf(Member(pGroup, 2)).position.x, 1300.0f);
    EXPECT_FLOAT_EQ(ObjectOf(Member(pGroup, 7)).position.x, 1300.0f);
}

// The failure must come before anything is listed, so that no empty group or stray monster stays
// behind.
TEST_F(MonsterWorld, CreateGroupOfASpeciesOutsideTheDatabaseFails)
{
    EXPECT_EQ(CreateGroup(25, 2, PLACE, false, false, false), nullptr);
    EXPECT_EQ(PLLength(gXStatus.plsMonsterGroupList), 0);
    EXPECT_EQ(PLLength(gXStatus.plsMonsterList), 0);
}

// The species data and party standing of one case. Faction 0 means none, bands 0 to 2 run from bad
// to good standing, and a hostile range of 0 means at once while -1 means never.
struct DispositionCase
{
    const char* zName;
    UINT8 ubFlags;
    INT32 iFaction;
    INT32 iHostileRange;
    INT32 iBand;
    UINT8 ubExpected;
};

// The rows with faction 7 keep a hostile range of 0, which alone would give hostile. That they
// come out neutral or friendly by band shows that faction is judged before range.
TEST_F(MonsterWorld, DefaultDispositionBySpecies)
{
    const DispositionCase cases[] = {
        {"party's own faction", 0, 1, 0, 1, DISP_FRIENDLY},
        {"other faction, bad standing", 0, 7, 0, 0, DISP_HOSTILE},
        {"other faction, middling standing", 0, 7, 0, 1, DISP_NEUTRAL},
        {"other faction, good standing", 0, 7, 0, 2, DISP_FRIENDLY},
        {"no faction, hostile at once", 0, 0, 0, 1, DISP_HOSTILE},
        {"no faction, hostile within a range", 0, 0, 3, 1, DISP_NEUTRAL},
        {"no faction, never hostile", 0, 0, -1, 1, DISP_NEUTRAL},
    };
    for (const DispositionCase& c : cases)
    {
        SCOPED_TRACE(c.zName);
        MonsterDBRecord& species = DefineSpecies(2);
        species.ubFlags = c.ubFlags;
        species.iAlliedFaction = c.iFaction;
        species.iHostileRange = c.iHostileRange;
        // Has to be set before CreateGroup, because the group gets its disposition while it is
        // created.
        iFactionBand = c.iBand;
        MonsterGroupEntry* pGroup = CreateGroup(2, 1, PLACE, false, false, false);
        ASSERT_NE(pGroup, nullptr);
        EXPECT_EQ(MonsterGroupCalcDefaultDisposition(pGroup), c.ubExpected);
        EXPECT_EQ(pGroup->ubDisposition, c.ubExpected);
    }
}

TEST_F(MonsterWorld, AKillRunsFromDyingThroughTheFadeToRemoval)
{
    MonsterDBRecord& species = DefineSpecies(1);
    species.uiComputedXP = 50;
    species.usDBIndex = 305; // a kill of this species sets fact 54
    gubFacts[54] = 0;
    species.Gold = Dice{};
    // With the dice cleared, only the bonus counts, so the purse is exactly 7.
    species.Gold.sBonus = 7; // the loot: a fixed purse
    MonsterGroupEntry* pGroup = CreateGroup(1, 2, PLACE, false, false, false);
    ASSERT_NE(pGroup, nullptr);
    UINT32 uiGroupID = pGroup->uiGroupID;
    const UINT32 uiGoldBefore = gStatus.uiPartyGold;
    MonsterInfoEntry* pVictim = Member(pGroup, 0);
    // Copied now because the entry is gone by the time the id is looked up again.
    UINT32 uiVictimID = pVictim->uiMonsterID;
    Object3D& victim = ObjectOf(pVictim);
    UINT8 source[SOURCE_RECORD_SIZE];
    MakeMonsterSource(source, Member(pGroup, 1)->uiMonsterID);

    AttackReport result;
    // The return value is the whole damage of 25, not the 20 hit points the victim had.
    EXPECT_EQ(WoundMonster(pVictim, 25, source, false, false, false, &result, false), 25u);
    EXPECT_EQ(result.kills.size(), 1u);
    EXPECT_EQ(+pVictim->uiHP, 0u);
    EXPECT_EQ(+pVictim->uiCondition[COND_DEAD], DURATION_LASTING);
    EXPECT_EQ(pVictim->fActive, 0);
    EXPECT_EQ(victim.iCycle, CYCLE_DIE);
    EXPECT_EQ(+pVictim->uiGroupID, 0u); // left its group at once
    EXPECT_EQ(GroupMemberCount(pGroup), 1);
    EXPECT_EQ(gubFacts[54], 1) << "the kill reached the species kill facts";
    // Still listed until the death cycle has run out.
    EXPECT_EQ(PLLength(gXStatus.plsMonsterList), 2);

    MonsterDies(); // the cycle still plays
    // Stands for the end of the death animation; until it is set, a pass leaves the monster as it
    // is.
    victim.fFinished = true;
    MonsterDies(); // DIE has ended: facts, loot and the fade
    EXPECT_EQ(+gStatus.uiPartyGold, uiGoldBefore + 7) << "the loot was dropped";
    EXPECT_EQ(Arguments("Objects.MonsterStartFade").size(), 1u);
    EXPECT_TRUE(victim.uiBits & MONSTER3D_FADING);
    MonsterDies(); // fading
    EXPECT_EQ(PLLength(gXStatus.plsMonsterList), 2);
    victim.fFadeDone = true;
    MonsterDies();
    EXPECT_EQ(PLLength(gXStatus.plsMonsterList), 1);
    EXPECT_TRUE(victim.fDeleted);
    EXPECT_EQ(MonsterInfoFromID(__LINE__, __FILE__, uiVictimID, false), nullptr);
    EXPECT_EQ(Calls("Objects.MonsterRunAfterFade"), 1u);

    // The last member takes its group with it.
    MonsterInfoEntry* pLast = Member(pGroup, 0);
    // The group goes as soon as its last member starts to die, without waiting for the fade. From
    // here on pGroup must not be used, hence the check by the saved id.
    MonsterStartsDying(pLast, false);
    EXPECT_EQ(GroupFromID(uiGroupID), nullptr);
    EXPECT_EQ(PLLength(gXStatus.plsMonsterGroupList), 0);
}

// Two deaths in one group, one on each side of entering combat mode, so the second can be compared
// with the first. Only the second reaches the combat record, with the 40 of uiComputedXP.
TEST_F(MonsterWorld, KillsOutsideCombatEarnNothingAndInCombatCountExperience)
{
    DefineSpecies(1).uiComputedXP = 40;
    MonsterGroupEntry* pGroup = CreateGroup(1, 2, PLACE, false, false, false);
    ASSERT_NE(pGroup, nullptr);
    MonsterStartsDying(Member(pGroup, 0), false);
    EXPECT_EQ(Calls("Combat.CombatRecordKill"), 0u);

    gXStatus.fCombatMode = 1;
    // Member 0 is now the monster that used to be member 1, since the first one left the group
    // when it started to die.
    MonsterInfoEntry* pFighter = Member(pGroup, 0);
    pFighter->ubDisposition = DISP_HOSTILE;
    MonsterEntersCombat(pFighter);
    ASSERT_NE(pFighter->pCombat, nullptr);
    EXPECT_EQ(pFighter->Awareness.ubState, AWARE_IN_COMBAT);
    UINT16 usKilled = gStatus.LevelStats[3].usMonstersKilled;
    MonsterStartsDying(pFighter, false);
    EXPECT_EQ(Arguments("Combat.CombatRecordKill"), std::vector<std::string>{"40"});
    EXPECT_EQ(+gStatus.LevelStats[3].usMonstersKilled, usKilled + 1);
    EXPECT_EQ(+gStatus.iSpeciesKilled[1], 1);
    gXStatus.fCombatMode = 0;
}

// Unborn groups and monsters sit in lists of their own and are told apart by index:
// UNBORN_INDEX_BASE for the first group and 10001 for the second monster. Birth moves the entries
// to the live lists in the same order, where that monster gets index 1. The entries themselves are
// kept, so pSecond stays good.
TEST_F(MonsterWorld, UnbornGroupsWaitInTheirListsUntilBorn)
{
    DefineSpecies(4).fStartsUnborn = 1;
    MonsterGroupEntry* pGroup = CreateGroup(4, 3, PLACE, false, false, false);
    ASSERT_NE(pGroup, nullptr);
    EXPECT_EQ(GroupIndex(__LINE__, __FILE__, pGroup->uiGroupID, false), UNBORN_INDEX_BASE);
    EXPECT_EQ(GroupInfo(UNBORN_INDEX_BASE), pGroup);
    EXPECT_EQ(PLLength(gXStatus.plsMonsterList), 0);
    ASSERT_EQ(PLLength(gXStatus.plsUnbornMonsterList), 3);
    MonsterInfoEntry* pSecond = Member(pGroup, 1);
    EXPECT_EQ(MonsterIndex(__LINE__, __FILE__, pSecond->uiMonsterID, false), 10001u);
    EXPECT_EQ(MonsterInfo(10001), pSecond);
    EXPECT_EQ(ObjectOf(pSecond).iCycle, CYCLE_BIRTH);
    // The birth cycle is chosen but held still, so the monster waits in it until GroupBirth lets
    // it run.
    EXPECT_FALSE(ObjectOf(pSecond).fAnimating);
    EXPECT_EQ(ObjectOf(pSecond).state[MONSTER_QUERY_UNBORN], 1);

    EXPECT_TRUE(GroupBirth(pGroup));
    EXPECT_FALSE(GroupBirth(pGroup)); // no longer unborn
    EXPECT_EQ(GroupIndex(__LINE__, __FILE__, pGroup->uiGroupID, false), 0u);
    EXPECT_EQ(PLLength(gXStatus.plsUnbornMonsterList), 0);
    EXPECT_EQ(PLLength(gXStatus.plsMonsterList), 3);
    EXPECT_EQ(MonsterIndex(__LINE__, __FILE__, pSecond->uiMonsterID, false), 1u);
    EXPECT_TRUE(ObjectOf(pSecond).fAnimating);
    EXPECT_EQ(ObjectOf(pSecond).state[MONSTER_QUERY_UNBORN], 0);
    EXPECT_EQ(ObjectOf(pSecond).state[MONSTER_QUERY_PICKABLE], 1);
}

TEST_F(MonsterWorld, UnbornMonstersWithoutABirthCycleBreakAnInvariant)
{
    DefineSpecies(4).fStartsUnborn = 1;
    fakes.objects.onMonster3DIsCycleSupported = [](Monster*, INT32 iCycle)
    { return iCycle != CYCLE_BIRTH; };
    EXPECT_THROW(CreateGroup(4, 1, PLACE, false, false, false), fixtures::AssertionFailure);
}

// Releasing must cover the unborn lists as well as the live ones, and sets their pointers to null.
TEST_F(MonsterWorld, UnbornGroupsAreReleasedWithTheLists)
{
    DefineSpecies(4).fStartsUnborn = 1;
    ASSERT_NE(CreateGroup(4, 2, PLACE, false, false, false), nullptr);
    ASSERT_NE(CreateGroup(4, 1, PLACE, false, false, false), nullptr);
    EXPECT_TRUE(ReleaseMonsterLists()); // the leak check of the sanitizer build proves the rest
    EXPECT_EQ(gXStatus.plsUnbornMonsterList, nullptr);
    EXPECT_EQ(gXStatus.plsUnbornMonsterGroupList, nullptr);
    // Sets up the lists again, so that the test does not end with null ones.
    ASSERT_TRUE(InitMonsterLists());
    DefineSpecies(1);
}

// A follower takes over the disposition of its lead when linked. The fifth follower and a link to
// itself are refused with false, and the refused group keeps 0 as its followed group.
TEST_F(MonsterWorld, FollowersLinkUpToFourAndUnlink)
{
    DefineSpecies(1);
    std::vector<MonsterGroupEntry*> groups;
    for (int i = 0; i < 6; ++i)
        groups.push_back(CreateGroup(1, 1, PLACE, false, false, false));
    MonsterGroupEntry* pLead = groups[0];
    pLead->ubDisposition = DISP_HOSTILE;
    for (int i = 1; i <= 4; ++i)
    {
        EXPECT_TRUE(LinkGroups(pLead->uiGroupID, groups[i]->uiGroupID));
        EXPECT_EQ(+groups[i]->uiFollowedGroupID, +pLead->uiGroupID);
        EXPECT_EQ(groups[i]->ubDisposition, DISP_HOSTILE);
    }
    EXPECT_FALSE(LinkGroups(pLead->uiGroupID, groups[5]->uiGroupID));
    EXPECT_EQ(+groups[5]->uiFollowedGroupID, 0u);
    EXPECT_FALSE(LinkGroups(pLead->uiGroupID, pLead->uiGroupID));

    // A lead id of 0 means unlink. The slot is emptied where it is, without moving the others up,
    // and the next follower linked fills that gap.
    EXPECT_TRUE(LinkGroups(0, groups[2]->uiGroupID));
    EXPECT_EQ(+groups[2]->uiFollowedGroupID, 0u);
    EXPECT_EQ(+pLead->uiFollowerGroupIDs[1], 0u);
    EXPECT_TRUE(LinkGroups(pLead->uiGroupID, groups[5]->uiGroupID));
    EXPECT_EQ(+pLead->uiFollowerGroupIDs[1], +groups[5]->uiGroupID);
}

// pLater has the highest id but level 1, so pHigh with level 5 wins. The other followers are
// linked to the new lead, and its member inherits the script and the noise kind of the old leader.
TEST_F(MonsterWorld, LeadershipPassesToTheFollowerWithTheGreatestSortKey)
{
    DefineSpecies(1, 1);
    DefineSpecies(2, 5); // a higher level outranks a higher id
    MonsterGroupEntry* pLead = CreateGroup(1, 1, PLACE, false, false, false);
    MonsterGroupEntry* pLow = CreateGroup(1, 1, PLACE, false, false, false);
    MonsterGroupEntry* pHigh = CreateGroup(2, 1, PLACE, false, false, false);
    MonsterGroupEntry* pLater = CreateGroup(1, 1, PLACE, false, false, false);
    // Saved so that the group can be found again by id once the old lead has been removed.
    UINT32 uiHigh = pHigh->uiGroupID;
    ObjectOf(Member(pLead, 0)).script = "Guard.msf";
    Member(pLead, 0)->iNoiseKind = 7;
    ASSERT_TRUE(LinkGroup(pLead, pLow));
    ASSERT_TRUE(LinkGroup(pLead, pHigh));
    ASSERT_TRUE(LinkGroup(pLead, pLater));

    ASSERT_TRUE(RemoveGroupMonsters(pLead));
    MonsterGroupEntry* pNewLead = GroupFromID(uiHigh);
    ASSERT_NE(pNewLead, nullptr);
    EXPECT_EQ(+pNewLead->uiFollowedGroupID, 0u);
    EXPECT_EQ(+pLow->uiFollowedGroupID, uiHigh);
    EXPECT_EQ(+pLater->uiFollowedGroupID, uiHigh);
    EXPECT_EQ(ObjectOf(Member(pNewLead, 0)).script, "Guard.msf");
    EXPECT_EQ(+Member(pNewLead, 0)->iNoiseKind, 7);
}

// Member 3 leads at first. Member 2 would be next by key but is not able, so the lead passes to
// member 1 and not to member 0.
TEST_F(MonsterWorld, AfterTheLeaderDiesTheAbleMemberWithTheGreatestKeyLeads)
{
    DefineSpecies(1);
    MonsterGroupEntry* pGroup = CreateGroup(1, 4, PLACE, false, false, false);
    ASSERT_NE(pGroup, nullptr);
    MonsterInfoEntry* pUnable = Member(pGroup, 2);
    pUnable->uiCondition[15] = 5;
    // Writing the condition array directly does not update the worst condition, so both are set by
    // hand.
    pUnable->uiWorstCondition = 15;
    MonsterStartsDying(Member(pGroup, 3), false); // the leader
    EXPECT_EQ(+pGroup->uiLeaderID, Member(pGroup, 1)->uiMonsterID);
}

// An id of 0 stands for no group, as in uiGroupID after a death, so it must never be given out.
// Each counter hands out 0xFFFFFFFF, skips 0 and goes on with 1; groups and monsters count
// separately.
TEST_F(MonsterWorld, IdCountersSkipZeroWhenTheyWrap)
{
    DefineSpecies(1);
    gStatus.uiNextMonsterID = 0xFFFFFFFFu;
    gStatus.uiNextMonsterGroupID = 0xFFFFFFFFu;
    MonsterGroupEntry* pFirst = CreateGroup(1, 2, PLACE, false, false, false);
    MonsterGroupEntry* pSecond = CreateGroup(1, 1, PLACE, false, false, false);
    EXPECT_EQ(+pFirst->uiGroupID, 0xFFFFFFFFu);
    EXPECT_EQ(+pSecond->uiGroupID, 1u);
    EXPECT_EQ(+Member(pFirst, 0)->uiMonsterID, 0xFFFFFFFFu);
    EXPECT_EQ(+Member(pFirst, 1)->uiMonsterID, 1u);
    EXPECT_EQ(+Member(pSecond, 0)->uiMonsterID, 2u);
}

// Removal shifts the later entries down, so a simple forward walk would step over a neighbour.
// Members 0 and 1 stand next to each other to catch that, and a single pass has to clear all
// three.
TEST_F(MonsterWorld, TheFramePassVisitsEveryMonsterOnceDespiteRemovals)
{
    DefineSpecies(1);
    MonsterGroupEntry* pGroup = CreateGroup(1, 4, PLACE, false, false, false);
    ASSERT_NE(pGroup, nullptr);
    UINT32 uiKeptID = Member(pGroup, 2)->uiMonsterID;
    for (INT32 i : {0, 1, 3})
        ObjectOf(Member(pGroup, i)).uiBits |= MONSTER3D_REMOVE;
    MonsterDies();
    ASSERT_EQ(PLLength(gXStatus.plsMonsterList), 1);
    EXPECT_EQ(MonsterInfo(0)->uiMonsterID, uiKeptID);
    EXPECT_EQ(MonsterInfo(0), MonsterInfoFromID(__LINE__, __FILE__, uiKeptID, true));
}

// An index is only a place in the list: removing index 2 turns the fourth monster from 3 into 2.
// An index must not be kept across a removal; the id is what lasts.
TEST_F(MonsterWorld, RemovingAMonsterMovesTheLaterIndexesDown)
{
    DefineSpecies(1);
    MonsterGroupEntry* pGroup = CreateGroup(1, 4, PLACE, false, false, false);
    UINT32 uiFourth = Member(pGroup, 3)->uiMonsterID;
    EXPECT_EQ(MonsterIndex(__LINE__, __FILE__, uiFourth, false), 3u);
    EXPECT_TRUE(RemoveMonster(2, true));
    EXPECT_EQ(MonsterIndex(__LINE__, __FILE__, uiFourth, false), 2u);
    // A missing id gives BAD_INDEX when the last argument is false and asserts when it is true.
    EXPECT_EQ(MonsterIndex(__LINE__, __FILE__, 999, false), UINT32(BAD_INDEX));
    EXPECT_THROW(MonsterIndex(__LINE__, __FILE__, 999, true), fixtures::AssertionFailure);
}

// The fourth argument of CreateGroup marks the group as identified. Group names pick singular or
// plural by the number of members, whereas MonsterName takes the plural as its last argument.
TEST_F(MonsterWorld, NamesFollowIdentificationAndCount)
{
    DefineSpecies(1);
    MonsterGroupEntry* pOne = CreateGroup(1, 1, PLACE, true, false, false);
    MonsterGroupEntry* pMany = CreateGroup(1, 3, PLACE, true, false, false);
    MonsterGroupEntry* pUnknown = CreateGroup(1, 2, PLACE, false, false, false);
    EXPECT_EQ(GroupName(pOne), u"Wolf");
    EXPECT_EQ(GroupName(pMany), u"Wolves");
    EXPECT_EQ(GroupName(pUnknown), u"Beasts");
    EXPECT_EQ(MonsterName(Member(pUnknown, 0), nullptr, false), u"Beast");
    EXPECT_EQ(MonsterName(Member(pMany, 0), nullptr, true), u"Wolves");
    // A species with this flag is identified from creation, even though the argument says false.
    DefineSpecies(2).ubFlags = MONSTER_FLAG_AUTO_IDENTIFIED;
    EXPECT_EQ(CreateGroup(2, 1, PLACE, false, false, false)->fIdentified, 1);
}

// Starting a forbidden cycle asserts instead of being ignored, so callers have to check for a
// motionless monster before they ask for a walk.
TEST_F(MonsterWorld, AMotionlessMonsterTakesOnlyHitsDeathAndBirth)
{
    DefineSpecies(1);
    MonsterInfoEntry* pMonster = Member(CreateGroup(1, 1, PLACE, false, false, false), 0);
    MonsterInfoSetMotionless(pMonster, true);
    EXPECT_FALSE(ObjectOf(pMonster).fAnimating);
    EXPECT_THROW(StartMonsterCycle(pMonster, CYCLE_WALK, BEHAVIOUR_ONCE),
                 fixtures::AssertionFailure);
    EXPECT_TRUE(StartMonsterCycle(pMonster, CYCLE_GET_HIT, BEHAVIOUR_ONCE));
    EXPECT_EQ(ObjectOf(pMonster).iCycle, CYCLE_GET_HIT);
}

TEST_F(MonsterWorld, UngroupedMonstersAreDestroyedBeforeSaving)
{
    DefineSpecies(1);
    MonsterGroupEntry* pGroup = CreateGroup(1, 3, PLACE, false, false, false);
    // Both sides of the membership are cut to make a stray monster. This line must come first:
    // once the id is off the list, Member(pGroup, 0) would return the next monster.
    Member(pGroup, 0)->uiGroupID = 0;
    ILRemove(pGroup->plsMonsterIDList, INT32(Member(pGroup, 0)->uiMonsterID));
    DestroyUngroupedMonsters();
    EXPECT_EQ(PLLength(gXStatus.plsMonsterList), 2);
}

// The first call only sets the flag and the two repeats count, which makes 2 out of three calls.
// Clearing the flag also sets the count back to 0.
TEST_F(MonsterWorld, ChaseFlagCountsCallsWhileSet)
{
    DefineSpecies(1);
    MonsterGroupEntry* pGroup = CreateGroup(1, 1, PLACE, false, false, false);
    SetGroupGaveUpChase(pGroup->uiGroupID, true);
    SetGroupGaveUpChase(pGroup->uiGroupID, true);
    SetGroupGaveUpChase(pGroup->uiGroupID, true);
    EXPECT_TRUE(GroupGaveUpChase(pGroup->uiGroupID));
    EXPECT_EQ(pGroup->ubChaseCount, 2);
    SetGroupGaveUpChase(pGroup->uiGroupID, false);
    EXPECT_EQ(pGroup->ubChaseCount, 0);
}
} // namespace
} // namespace monsters

namespace monsters
{
namespace
{
// At 1400 units from a party at the origin this lies just within the 1500 of hostile range 3.
const Vector3 NEAR_PARTY{0.0f, 0.0f, 1400.0f};

// Being in range is not enough: the group stays neutral until it also sees the party.
TEST_F(MonsterWorld, ANeutralGroupTurnsHostileWhenItSeesThePartyWithinItsRange)
{
    DefineSpecies(3).iHostileRange = 3; // 1500 units
    MonsterGroupEntry* pGroup = CreateGroup(3, 1, NEAR_PARTY, false, false, false);
    ASSERT_EQ(pGroup->ubDisposition, DISP_NEUTRAL);
    fakes.world.onGetPartyPosition = [](Vector3* pPosition)
    {
        *pPosition = Vector3(0.0f, 0.0f, 0.0f);
        return true;
    };
    bool fSees = false;
    // Captured by reference, so changing fSees below changes what the fake answers.
    fakes.combat.onGroupSeesParty = [&fSees](MonsterGroupEntry*) { return fSees; };
    gStatus.uiGameSeconds = 100;
    pGroup->uiDispositionTime = 90; // recalculated lately
    UpdateGroupDisposition(pGroup);
    EXPECT_EQ(pGroup->ubDisposition, DISP_NEUTRAL);
    fSees = true;
    UpdateGroupDisposition(pGroup);
    EXPECT_EQ(pGroup->ubDisposition, DISP_HOSTILE);
    // Past the species' patience (attribute 1 squared, in minutes) the
    // default comes back.
    gStatus.uiGameSeconds = 90 + 10 * 10 * 60 + 1;
    fSees = false;
    UpdateGroupDisposition(pGroup);
    EXPECT_EQ(pGroup->ubDisposition, DISP_NEUTRAL);
    EXPECT_EQ(+pGroup->uiDispositionTime, gStatus.uiGameSeconds);
}

// Combat is entered through the follower, yet the lead and all members of both groups join, each
// with a combat record of its own. Entering also withdraws the lead's given-up chase.
TEST_F(MonsterWorld, AFollowerHandsCombatToItsLeadAndAllEnterAndLeave)
{
    DefineSpecies(1);
    MonsterGroupEntry* pLead = CreateGroup(1, 2, PLACE, false, false, false);
    MonsterGroupEntry* pFollower = CreateGroup(1, 1, PLACE, false, false, false);
    ASSERT_TRUE(LinkGroup(pLead, pFollower));
    pLead->fGaveUpChase = 1;
    GroupEntersCombat(pFollower);
    EXPECT_EQ(pLead->fInCombat, 1);
    EXPECT_EQ(pFollower->fInCombat, 1);
    EXPECT_EQ(pLead->fGaveUpChase, 0);
    for (MonsterGroupEntry* pGroup : {pLead, pFollower})
        for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
        {
            EXPECT_EQ(Member(pGroup, i)->fInCombat, 1);
            EXPECT_NE(Member(pGroup, i)->pCombat, nullptr);
        }
    // Combat mode is on just for the leaving call and is cleared at once, since it is global.
    gXStatus.fCombatMode = 1;
    GroupLeavesCombat(pLead);
    gXStatus.fCombatMode = 0;
    EXPECT_EQ(pLead->fInCombat, 0);
    EXPECT_EQ(Member(pLead, 0)->pCombat, nullptr);
    EXPECT_TRUE(ObjectOf(Member(pLead, 1)).uiBits & MONSTER3D_SPICE_CHECKED);
}

// The request is dropped quietly, without an assertion, so callers may make it for such a group.
TEST_F(MonsterWorld, AGroupThatCannotBeAttackedNeverEntersCombat)
{
    DefineSpecies(1).fNotAttackable = 1;
    MonsterGroupEntry* pGroup = CreateGroup(1, 1, PLACE, false, false, false);
    GroupEntersCombat(pGroup);
    EXPECT_EQ(pGroup->fInCombat, 0);
}

TEST_F(MonsterWorld, ThePartyIdentifiesAndCountsAVisibleGroup)
{
    PartyOfOne party;
    DefineSpecies(5, 1);
    gStatus.Char[2].Skill[21].uiCurrent = 90; // far beyond any roll
    MonsterGroupEntry* pGroup = CreateGroup(5, 3, PLACE, false, false, false);
    // One member seeing the party is enough for the whole group of three to be identified and
    // counted.
    Member(pGroup, 0)->PartySight.fSeesParty = 1;
    fixtures::ScriptedRandom draws({100});
    IdentifyMonsterGroups();
    EXPECT_EQ(pGroup->fIdentified, 1);
    EXPECT_EQ(pGroup->fCounted, 1);
    // The count rises by the three members of the group, not by one for the meeting.
    EXPECT_EQ(gStatus.Char[2].ubMonstersMet[5], 3);
    EXPECT_EQ(Calls("MainScreen.MGSCharacterMessage"), 1u);
    EXPECT_EQ(GroupName(pGroup), u"Wolves");
    IdentifyMonsterGroups(); // once identified and counted, a group is left alone
    EXPECT_EQ(gStatus.Char[2].ubMonstersMet[5], 3);
}
} // namespace
} // namespace monsters
