// A fight on the demo level as the shipped program wires it: a party member
// holding the demo long sword orders an attack on a goblin of the demo
// monster database standing before the party, the round is run frame by
// frame, and the blow hits and wounds the goblin. The level runtime that
// would load the level and its monsters is not built: the test makes the
// world, the lists and the goblin itself.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DemoLevelSteps.h"
#include "GameSession.h"
#include "combat/Attacks.h"
#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/CombatRanges.h"
#include "combat/CombatSight.h"
#include "combat/MissileAttacks.h"
#include "combat/SourceTarget.h"
#include "combat/SpellCasts.h"
#include "combat/Targeting.h"
#include "game/CharacterRecord.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/ItemManager.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/PCItem.h"
#include "objects/Missile.h"
#include "objects/Monster.h"
#include "render/3dapi.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "world/GameData.h"
#include "world/PartyCamera.h"
#include "world/PartyMovement.h"

namespace
{
constexpr float UNITS = 500.0f; // a metre
constexpr UINT32 DEMO_GOBLIN = 0;
constexpr INT32 DEMO_SHORT_BOW = 2;
constexpr INT32 DEMO_ARROWS = 3;
constexpr UINT32 SECOND_HAND_SLOT = 7;
constexpr UINT32 FIRST_HAND_SLOT = 6;
constexpr INT32 FIGHTER = 0;
constexpr INT32 DEMO_FLAME_DART = 4;
constexpr INT32 SORCERER_CLASS = 4;
constexpr UINT32 FRAME_MS = 50;

class DemoLevelFight : public e2e::DemoHallTest
{
  protected:
    // A member of the party in the front rank with the long sword in hand.
    static PCRecord& Swordsman()
    {
        PCRecord& pc = e2e::MakeDemoSwordsman(FIGHTER);
        pc.iInitiative = 89; // acts first whatever the roll
        gStatus.iSelectedCharacter = FIGHTER;
        return pc;
    }

    // The member with the demo bow in hand and a quiver of arrows.
    static PCRecord& Archer(UINT8 ubArrows)
    {
        PCRecord& pc = Swordsman();
        PCItem bow;
        ClearPCItemRecord(&bow);
        bow.iItemNo = DEMO_SHORT_BOW;
        bow.ubCount = 1;
        PCItem arrows;
        ClearPCItemRecord(&arrows);
        arrows.iItemNo = DEMO_ARROWS;
        arrows.ubCount = ubArrows;
        pc.EquippedItem[FIRST_HAND_SLOT] = bow;
        pc.EquippedItem[SECOND_HAND_SLOT] = arrows;
        CalcAttacks(&pc);
        return pc;
    }

    // A hostile goblin of the demo database at x metres, in combat with the
    // party, which sees it; the member stands alone in the quadrant facing it.
    MonsterInfoEntry* HostileGoblin(float xMetres, INT32 iMember)
    {
        MonsterGroupEntry* pGroup = CreateGroup(
            DEMO_GOBLIN, 1, Vector3{xMetres * UNITS, 0, 1.5f * UNITS}, true, false, true);
        if (pGroup == nullptr)
            return nullptr;
        MonsterInfoEntry* pGoblin = GroupMember(pGroup, 0);
        if (pGoblin == nullptr)
            return nullptr;
        pGoblin->uiHP = pGoblin->uiHPMax = 50;
        pGoblin->fActive = 1;
        pGoblin->ubDisposition = DISP_HOSTILE;
        pGoblin->PartySight.fSeesParty = 1;
        m_iSavedScreen = gCurrentScreen.iScreenId;
        gCurrentScreen.iScreenId = MAIN_GAME_SCREEN;
        UpdateMonsterSight(pGoblin);
        pGroup->fActive = 1;
        pGroup->ubDisposition = DISP_HOSTILE;
        pGroup->fInCombat = 1;
        if (!e2e::PutMemberBeforeMonster(pGoblin, iMember))
            return nullptr;
        MonsterEntersCombat(pGoblin);
        gXStatus.uiHostileMonsters = 1;
        return pGoblin;
    }
};

TEST_F(DemoLevelFight, AMembersSwordBlowHitsAndWoundsAGoblinOfTheDemoDatabase)
{
    PlaceParty(6, 1.5f);
    ASSERT_TRUE(MovementFlag10()) << "the party stands on the floor";
    PCRecord& pc = Swordsman();
    ASSERT_EQ(+pc.Hand[0].fCanAttack, 1) << "the long sword attacks";

    // A goblin of the demo database a metre before the party.
    MonsterGroupEntry* pGroup =
        CreateGroup(DEMO_GOBLIN, 1, Vector3{7 * UNITS, 0, 1.5f * UNITS}, true, false, true);
    ASSERT_NE(pGroup, nullptr);
    MonsterInfoEntry* pGoblin = GroupMember(pGroup, 0);
    ASSERT_NE(pGoblin, nullptr);
    const MonsterDBRecord* pSpecies = GroupMonsterDB(pGroup);
    ASSERT_NE(pSpecies, nullptr);
    EXPECT_EQ(std::u16string(pSpecies->zName), u"Goblin");
    pGoblin->uiHP = pGoblin->uiHPMax = 50; // the blow must not kill it
    pGoblin->fActive = 1;
    pGoblin->ubDisposition = DISP_HOSTILE;
    pGoblin->PartySight.fSeesParty = 1; // nobody is surprised
    // The party sees it through the level from the main game screen (which
    // is not built: the test stands on it): the sight rules trace the line.
    m_iSavedScreen = gCurrentScreen.iScreenId;
    gCurrentScreen.iScreenId = MAIN_GAME_SCREEN;
    UpdateMonsterSight(pGoblin);
    pGroup->fActive = 1;
    pGroup->ubDisposition = DISP_HOSTILE;
    pGroup->fInCombat = 1;
    // The member stands alone in the formation's quadrant that faces the
    // goblin (the formation rules that set it up are not built).
    const INT32 iFront = MonsterPositionIndex(pGoblin);
    ASSERT_GE(iFront, 0);
    ASSERT_LT(iFront, INT32(QUADRANT_CENTER)) << "the goblin is not inside the party";
    PartyFormation& formation = gStatus.Formation;
    std::memset(formation.bOccupantChar, -1, sizeof(formation.bOccupantChar));
    formation.bOccupantChar[iFront][0] = FIGHTER;
    formation.SlotEntry[FIGHTER].bQuadrant = INT8(iFront);
    MonsterEntersCombat(pGoblin);
    ASSERT_NE(pGoblin->pCombat, nullptr);
    // The hostile count belongs to the hostility rules, not built: the test
    // keeps it, or the fight would end at once.
    gXStatus.uiHostileMonsters = 1;

    // Phased combat: the player starts the round after giving the orders.
    gConfig.fCombatPause = 0;
    gConfig.uiCombatDelay = 100;
    ASSERT_TRUE(InitCombat(true));
    pGoblin->iCombatAction = MONSTER_ACTION_DEFEND;
    Target goblin;
    goblin.iType = TARGET_TYPE_MONSTER;
    goblin.iMonsterID = INT32(pGoblin->uiMonsterID);
    // The player orders the attack and picks the goblin as its target.
    SetCharAction(FIGHTER, ORDER_ATTACK, -1, OrderItem{}, false, false);
    SetCharTarget(FIGHTER, goblin, ACTION_SLOT_COMBAT);

    // Every roll at its lowest: the swing hits, strikes, passes the armour
    // and does the least damage of its dice.
    fixtures::ScriptedRandom lowest({0});
    StartCombatRound();
    // The round's start lets the monster AI choose, and with every roll at
    // its lowest its flight check succeeds; the fight under test is the
    // member's blow against a defending goblin.
    pGoblin->iCombatAction = MONSTER_ACTION_DEFEND;
    RunRound();
    ASSERT_NE(gpCombat, nullptr);
    EXPECT_EQ(gpCombat->fRoundInProgress, 0) << "the round ended";
    EXPECT_LT(UINT32(pGoblin->uiHP), 50u) << "the blow wounded the goblin";
    EXPECT_GT(UINT32(pGoblin->uiHP), 0u);
    EXPECT_GE(gpCombat->Char[FIGHTER].Best[0].uiBestResult, SWING_DAMAGED);
    EXPECT_EQ(gpCombat->TargetHit, goblin) << "the blow struck the goblin it was aimed at";
    EXPECT_TRUE(m_debug.Contains("WoundMonster: ID " + std::to_string(pGoblin->uiMonsterID)));
    EXPECT_EQ(UINT32(pc.uiHP), 40u) << "the goblin only defended";
}

TEST_F(DemoLevelFight, AMemberCastsFlameDartAtAGoblinAndBurnsIt)
{
    PlaceParty(6, 1.5f);
    PCRecord& pc = Swordsman();
    // A caster of the first list who knows the demo's Flame Dart.
    pc.iProfession = SORCERER_CLASS;
    pc.uiProfessionLevel[SORCERER_CLASS] = 10;
    pc.Skill[24].uiBase = pc.Skill[24].uiCurrent = 100;
    pc.Skill[28].uiBase = pc.Skill[28].uiCurrent = 100;
    pc.iSpellStatus[DEMO_FLAME_DART] = 1;
    pc.iSPLeft[0] = 10;

    MonsterGroupEntry* pGroup =
        CreateGroup(DEMO_GOBLIN, 1, Vector3{7 * UNITS, 0, 1.5f * UNITS}, true, false, true);
    ASSERT_NE(pGroup, nullptr);
    MonsterInfoEntry* pGoblin = GroupMember(pGroup, 0);
    ASSERT_NE(pGoblin, nullptr);
    pGoblin->uiHP = pGoblin->uiHPMax = 50;
    pGoblin->fActive = 1;
    pGroup->fActive = 1;
    // The party sees it from the main game screen, where the cast flies
    // and lands in the world's frame step.
    m_iSavedScreen = gCurrentScreen.iScreenId;
    gCurrentScreen.iScreenId = MAIN_GAME_SCREEN;
    UpdateMonsterSight(pGoblin);
    Target goblin;
    goblin.iType = TARGET_TYPE_MONSTER;
    goblin.iMonsterID = INT32(pGoblin->uiMonsterID);
    SetCharAction(FIGHTER, ORDER_SPELL, DEMO_FLAME_DART, OrderItem{2, nullptr}, true, false);
    SetCharTarget(FIGHTER, goblin, ACTION_SLOT_EXPLORATION);

    // Every roll at its lowest: each of the four dice of power 2 rolls 1.
    fixtures::ScriptedRandom lowest({0});
    UINT32 uiValue = 0;
    const INT32 iResult = StartCharSpell(FIGHTER, DEMO_FLAME_DART, 2, &uiValue);
    EXPECT_EQ(iResult, CAST_DONE);
    EXPECT_EQ(INT32(pc.iSPLeft[0]), 10 - 2 * 2) << "two levels at cost 2";
    ASSERT_EQ(SpellCastsInFlight().size(), 1u) << "the cast flies";
    SpellCastingDone();
    EXPECT_LT(UINT32(pGoblin->uiHP), 50u) << "the dart burned the goblin";
    EXPECT_TRUE(m_debug.Contains("WoundMonster: ID " + std::to_string(pGoblin->uiMonsterID)));
}
} // namespace

namespace
{
TEST_F(DemoLevelFight, AMembersArrowFliesAtAGoblinOfTheDemoDatabaseAndWoundsIt)
{
    PlaceParty(6, 1.5f);
    ASSERT_TRUE(MovementFlag10()) << "the party stands on the floor";
    constexpr UINT8 ARROWS = 5;
    PCRecord& pc = Archer(ARROWS);
    ASSERT_EQ(+pc.Hand[0].fCanAttack, 1) << "the bow shoots";
    ASSERT_GE(GetCharAttackRange(&pc, 0), RANGE_LONG) << "the demo bow is a ranged weapon";
    // A master archer: a shot has no automatic penetration, so the test's
    // lowest roll must lie within the chance of piercing the goblin's hide.
    pc.Hand[0].iToHitBonus = 30;
    // Three and a half metres off, within the bow's reach.
    MonsterInfoEntry* pGoblin = HostileGoblin(9.5f, FIGHTER);
    ASSERT_NE(pGoblin, nullptr);
    ASSERT_NE(pGoblin->pCombat, nullptr);

    gConfig.fCombatPause = 0;
    gConfig.uiCombatDelay = 100;
    ASSERT_TRUE(InitCombat(true));
    pGoblin->iCombatAction = MONSTER_ACTION_DEFEND;
    Target goblin;
    goblin.iType = TARGET_TYPE_MONSTER;
    goblin.iMonsterID = INT32(pGoblin->uiMonsterID);
    SetCharAction(FIGHTER, ORDER_ATTACK, -1, OrderItem{}, false, false);
    SetCharTarget(FIGHTER, goblin, ACTION_SLOT_COMBAT);

    // Every roll at its lowest: the shot flies true, strikes and pierces.
    fixtures::ScriptedRandom lowest({0});
    StartCombatRound();
    RunRound();
    ASSERT_NE(gpCombat, nullptr);
    EXPECT_EQ(gpCombat->fRoundInProgress, 0) << "the round ended";
    EXPECT_TRUE(m_debug.Contains("FireMissileSourceToTarget: Missile Type 0"))
        << "the arrow flew as the demo's arrow missile";
    EXPECT_TRUE(m_debug.Contains("bMissileCollision COLLIDED")) << "the arrow struck";
    EXPECT_LT(UINT32(pGoblin->uiHP), 50u) << "the arrow wounded the goblin";
    EXPECT_GE(gpCombat->Char[FIGHTER].Best[0].uiBestResult, SWING_DAMAGED);
    EXPECT_EQ(gpCombat->TargetHit, goblin);
    EXPECT_LT(UINT32(pc.EquippedItem[SECOND_HAND_SLOT].ubCount), UINT32(ARROWS))
        << "each shot uses an arrow";
    EXPECT_EQ(NextWorldMissile(true), nullptr) << "the arrow left the world when it struck";
}
} // namespace

namespace
{
TEST_F(DemoLevelFight, AGoblinsStoneFliesAtAMemberAndTheAttackStrikesThatMember)
{
    PlaceParty(6, 1.5f);
    ASSERT_TRUE(MovementFlag10()) << "the party stands on the floor";
    PCRecord& pc = Swordsman();
    MonsterInfoEntry* pGoblin = HostileGoblin(9.5f, FIGHTER);
    ASSERT_NE(pGoblin, nullptr);
    ASSERT_NE(pGoblin->p3D, nullptr);
    // The demo goblin's attack taken as its sling: a stone (missile row 2)
    // thrown at long range. The demo monster has no throwing cycle, so the
    // test releases the stone the way that cycle's release frame does.
    MonsterDBRecord* pSpecies = MonsterDBFromInfo(pGoblin);
    ASSERT_NE(pSpecies, nullptr);
    constexpr INT8 STONE = 2;
    pSpecies->Attack[0].bMissile = STONE;
    pSpecies->Attack[0].ubExtraRange = RANGE_EXTREME;
    ASSERT_TRUE(InitCombat(true));
    MonsterCombat(pGoblin)->uiAttackIndex = 0;
    MonsterCombat(pGoblin)->uiSwingsRemaining = 1;
    pGoblin->iCombatAction = 0; // attack
    pGoblin->iActionParam = 4;  // throw
    Target member;
    member.iType = TARGET_TYPE_CHAR;
    member.iChar = FIGHTER;
    StoreTarget(member, pGoblin->Target);
    gpCombat->pActionMonsterInfo = pGoblin;
    gpCombat->eCombatActionStatus = COMBAT_ACTION_IN_PROGRESS;

    fixtures::ScriptedRandom lowest({0});
    pGoblin->p3D->FireMissile();
    EXPECT_EQ(+pGoblin->fMissileReleased, 1);
    EXPECT_TRUE(m_debug.Contains("FireMissileSourceToTarget: Missile Type 2"))
        << "the stone flew as the demo's stone missile";
    for (UINT32 uiFrames = 0; gpCombat->bMissileCollision == 0 && uiFrames < 200; ++uiFrames)
    {
        m_session.Clock().Advance(FRAME_MS);
        GetRenderServices().UpdateGDCamera(float(FRAME_MS) / 1000.0f);
        UpdateWorld(m_pWorld);
    }
    EXPECT_EQ(gpCombat->bMissileCollision, 1) << "the stone struck the party";
    EXPECT_EQ(gpCombat->TargetHit, member) << "the member it was thrown at";
    EXPECT_FALSE(AnyWaitedMissileInFlight()) << "the combat step goes on";
    // The swing resolves on the stone's hit.
    EXPECT_EQ(ContinueMonsterAttack(pGoblin), UINT32(COMBAT_ACTION_COMPLETED));
    EXPECT_TRUE(m_debug.Contains("TO PENETRATE")) << "the stone's blow was rolled";
    EXPECT_LE(UINT32(pc.uiHP), 40u);
}
} // namespace
