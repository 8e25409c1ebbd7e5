// Dispositions and hostility: how monsters and members stand toward each
// other, which acts are hostile, and a group turned against whoever attacks
// it, with its members and the hostile count following.

#include <gtest/gtest.h>

#include "CombatFightFixture.h"
#include "combat/Hostility.h"
#include "combat/SourceTarget.h"
#include "game/ConditionsEnchantments.h"
#include "game/MonsterGroup.h"

namespace
{
using combattest::CombatFight;

// Pins down how combat code ranks two fighters as on one side, opposed or neutral, and what a
// hostile act does to a neutral group. The relation tests write dispositions, turned conditions
// and the faction key straight into the foes, the species record and gStatus, then ask the
// relation functions for their answer. The group tests send a member's strike through
// MakeTargetHostile and read back the group, its members, the hostile count and the redraw calls.
// Slot 3 is the member who acts or is judged.
constexpr INT32 MEMBER = 3;

class Hostility : public CombatFight
{
  protected:
    void Turn(MonsterInfoEntry* pMonster, bool fTurned)
    {
        // A non-zero condition counts as turned. Writing 0 in the other case lets one table row
        // undo the turning left by the row before.
        pMonster->uiCondition[COND_TURNED] = fTurned ? 5 : 0;
    }

    void SetAllyKey(INT32 iKey)
    {
        // The lookup hands out a const record, so the cast is what lets a test change the species
        // itself. The new key stays until it is written again, which is why each row of the
        // relation table carries one.
        MonsterDBRecord* pSpecies = const_cast<MonsterDBRecord*>(MonsterDBFromInfo(foes[0]));
        ASSERT_NE(pSpecies, nullptr);
        pSpecies->iAlliedFaction = iKey;
    }

    Source MemberSource(INT32 iSlot)
    {
        Source source;
        SetSourceCharacter(iSlot, &source);
        return source;
    }
};

struct RelationCase
{
    const char* zWhat;
    UINT8 ubA;
    UINT8 ubB;
    bool fTurnedA;
    bool fTurnedB;
    INT32 iAllyKey;
    // 2 means the same side, 1 opposed and 0 neutral.
    INT32 iRelation;
};

// With key 7 a friendly and a hostile monster give 0, and turning both leaves 0, but turning one
// gives 1: for allies it matters whether their turned states differ.
const RelationCase RELATIONS[] = {
    {"the same disposition is the same side", DISP_HOSTILE, DISP_HOSTILE, false, false, 0, 2},
    {"two neutrals are on one side too", DISP_NEUTRAL, DISP_NEUTRAL, false, false, 0, 2},
    {"a neutral against anyone is neutral", DISP_NEUTRAL, DISP_HOSTILE, false, false, 0, 0},
    {"different sides without allies oppose", DISP_FRIENDLY, DISP_HOSTILE, false, false, 0, 1},
    {"allies on different sides stay neutral", DISP_FRIENDLY, DISP_HOSTILE, false, false, 7, 0},
    {"allies both turned stay neutral", DISP_FRIENDLY, DISP_HOSTILE, true, true, 7, 0},
    {"allies one of them turned oppose", DISP_FRIENDLY, DISP_HOSTILE, true, false, 7, 1},
};

TEST_F(Hostility, MonstersStandTowardEachOtherAsTheirSidesAlliesAndTurningSay)
{
    for (const RelationCase& c : RELATIONS)
    {
        SetAllyKey(c.iAllyKey);
        foes[0]->ubDisposition = c.ubA;
        foes[1]->ubDisposition = c.ubB;
        Turn(foes[0], c.fTurnedA);
        Turn(foes[1], c.fTurnedB);
        EXPECT_EQ(MonsterVsMonsterDisposition(foes[0], foes[1]), c.iRelation) << c.zWhat;
        // The pair is asked again in reverse, because the relation must not depend on which
        // monster comes first.
        EXPECT_EQ(MonsterVsMonsterDisposition(foes[1], foes[0]), c.iRelation) << c.zWhat;
    }
}

TEST_F(Hostility, ATurnedMemberSeesSidesTheOtherWayRound)
{
    foes[0]->ubDisposition = DISP_HOSTILE;
    EXPECT_EQ(MonsterVsCharDisposition(foes[0], MEMBER), DISP_HOSTILE);
    EXPECT_EQ(CharVsCharDisposition(MEMBER, 2), 2);
    // Turning swaps the answers: the hostile monster now counts as friendly to this member, and
    // the relation to slot 2 drops from 2 to 1. A neutral monster stays neutral.
    gStatus.Char[MEMBER].uiCondition[COND_TURNED] = 3;
    EXPECT_EQ(MonsterVsCharDisposition(foes[0], MEMBER), DISP_FRIENDLY);
    EXPECT_EQ(CharVsCharDisposition(MEMBER, 2), 1);
    foes[0]->ubDisposition = DISP_NEUTRAL;
    EXPECT_EQ(MonsterVsCharDisposition(foes[0], MEMBER), DISP_NEUTRAL);
}

TEST_F(Hostility, TheOppositeDispositionOfASource)
{
    const Source member = MemberSource(MEMBER);
    EXPECT_EQ(GetOppositeDisposition(&member), DISP_HOSTILE);
    gStatus.Char[MEMBER].uiCondition[COND_TURNED] = 3;
    EXPECT_EQ(GetOppositeDisposition(&member), DISP_NEUTRAL) << "a turned member provokes none";
    Source monster;
    SetSourceMonster(foes[0], &monster);
    foes[0]->ubDisposition = DISP_FRIENDLY;
    EXPECT_EQ(GetOppositeDisposition(&monster), DISP_HOSTILE);
    foes[0]->ubDisposition = DISP_HOSTILE;
    EXPECT_EQ(GetOppositeDisposition(&monster), DISP_FRIENDLY);
    // With an ID that matches no monster, the function must answer neutral and leave an error in
    // the debug log.
    monster.iMonsterID = 9999;
    EXPECT_EQ(GetOppositeDisposition(&monster), DISP_NEUTRAL);
    EXPECT_TRUE(debug.Contains("GetOppositeDisposition - ERROR: checking obsolete Monster ID"));
}

TEST_F(Hostility, AStruckNeutralGroupTurnsHostileWithItsMembersAndTheCount)
{
    pGroup->ubDisposition = DISP_NEUTRAL;
    pGroup->fGaveUpChase = 1;
    for (MonsterInfoEntry* p : foes)
        p->ubDisposition = DISP_NEUTRAL;
    // Starting from 0 makes the later count of 2 come wholly from this call.
    gXStatus.uiHostileMonsters = 0;
    gStatus.uiGameSeconds = 4321;
    const Source member = MemberSource(MEMBER);
    Target struck;
    struck.iType = TARGET_TYPE_MONSTER;
    struck.iMonsterID = INT32(foes[1]->uiMonsterID);
    MakeTargetHostile(&member, &struck);
    // Unary plus promotes the small field to int, so a failure prints a number and not a
    // character.
    EXPECT_EQ(+pGroup->ubDisposition, +DISP_HOSTILE);
    EXPECT_EQ(+pGroup->fGaveUpChase, 0);
    EXPECT_EQ(UINT32(pGroup->uiDispositionTime), 4321u);
    for (const MonsterInfoEntry* p : foes)
        EXPECT_EQ(+p->ubDisposition, +DISP_HOSTILE);
    EXPECT_EQ(UINT32(gXStatus.uiHostileMonsters), 2u) << "both members are counted in combat";
    const size_t uiRedraws = Calls("MainScreen.MGSRedrawMonsterGroups");
    EXPECT_GE(uiRedraws, 1u);

    // Already hostile: nothing changes and nothing is redrawn.
    gStatus.uiGameSeconds = 9999;
    // The clock has moved on to 9999, so a stamp still at 4321 shows that asking for the
    // disposition the group already has leaves it alone.
    MakeGroupHostile(pGroup, DISP_HOSTILE, true);
    EXPECT_EQ(UINT32(pGroup->uiDispositionTime), 4321u);
    EXPECT_EQ(Calls("MainScreen.MGSRedrawMonsterGroups"), uiRedraws);
}

TEST_F(Hostility, ATurnedMonsterDoesNotBringItsGroupAgainstTheParty)
{
    pGroup->ubDisposition = DISP_NEUTRAL;
    for (MonsterInfoEntry* p : foes)
        p->ubDisposition = DISP_NEUTRAL;
    // The struck monster itself is the turned one, so the same strike that roused the group in the
    // test above must leave it neutral.
    Turn(foes[0], true);
    const Source member = MemberSource(MEMBER);
    Target struck;
    struck.iType = TARGET_TYPE_MONSTER;
    struck.iMonsterID = INT32(foes[0]->uiMonsterID);
    MakeTargetHostile(&member, &struck);
    EXPECT_EQ(+pGroup->ubDisposition, +DISP_NEUTRAL);
}

TEST_F(Hostility, AttacksAndHarmfulSpellsAreHostileActs)
{
    for (INT32 iKind = 0; iKind <= 3; ++iKind)
        EXPECT_TRUE(CharActionIsHostile(&gStatus.Char[MEMBER], iKind, 0, nullptr)) << iKind;
    EXPECT_FALSE(CharActionIsHostile(&gStatus.Char[MEMBER], ORDER_DEFEND, 0, nullptr));
    EXPECT_FALSE(SpellIsHostile(41)) << "whatever its kind";
    EXPECT_FALSE(SpellIsHostile(3));
    EXPECT_TRUE(MonsterActionIsHostile(0, 0));
    EXPECT_TRUE(MonsterActionIsHostile(3, 0));
    EXPECT_FALSE(MonsterActionIsHostile(1, 0));
    EXPECT_FALSE(MonsterActionIsHostile(2, 41));
}
} // namespace
