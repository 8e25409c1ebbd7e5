#pragma once
// A goblin fight on the demo's hall in the running game, for the end-to-end
// tests that win one: a fighter made by the creation rules, the goblin put
// before the party and the fight started, the rounds stepped with the
// party's orders until the fight ends, and the level-up page's points spent
// through its buttons.

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>

#include "DemoLevelSteps.h"
#include "GameSession.h"
#include "combat/Attacks.h"
#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/CombatSight.h"
#include "combat/SourceTarget.h"
#include "combat/Targeting.h"
#include "game/CharGeneration.h"
#include "game/CharacterRecord.h"
#include "game/Configuration.h"
#include "game/GameplayCode.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/PCItem.h"
#include "level/Levels.h"
#include "platform/Input.h"
#include "render/3dapi.h"
#include "screens/CharGenScreen.h"
#include "world/PartyMovement.h"

namespace e2e
{
inline constexpr UINT32 kDemoFightGoblin = 0;
inline constexpr INT32 kDemoFightLongSword = 1;
inline constexpr UINT32 kDemoFightFirstHand = 6;
inline constexpr float kDemoFightUnits = 500.0f; // a metre
// Where in the hall the fight takes place (metres), the party looking east.
inline constexpr float kDemoFightHallX = 5.0f;
inline constexpr float kDemoFightHallZ = 5.0f;
inline constexpr float kDemoFightHeadingEast = 1.5707964f;
inline constexpr INT32 kDemoFightEnoughSteps = 3000;
inline constexpr INT32 kDemoFightStandSteps = 300;
inline constexpr INT32 kDemoFightRoundDelay = 100;
// The character screen's Next / Finish button.
inline constexpr INT32 kDemoFightNextX = 610, kDemoFightNextY = 460;
// A member's level-up button on its portrait: the left column's and the
// right column's, two slots a row.
inline constexpr INT32 kDemoFightLevelUpLeftX = 25 + 9, kDemoFightLevelUpRightX = 596 + 9;
inline constexpr INT32 kDemoFightLevelUpY = 70 + 9;

inline void DemoFightClick(GameSession& session, INT32 x, INT32 y, bool fRight = false)
{
    GameScreenClick(session, x, y, fRight);
}

// A first-level fighter made by the creation rules, in the party, with the
// hit points and stamina given and the long sword in hand.
inline PCRecord& MakeRulesFighter(INT32 iSlot, const std::u16string& name, UINT32 uiHealth)
{
    gStatus.XChar[iSlot].fOccupied = 1;
    PCRecord& pc = gStatus.Char[iSlot];
    ChargenState state{};
    ChargenResetCharacter(&pc, &state);
    ChargenSetClass(&pc, &state, 0);
    ChargenSetRace(&pc, &state, 0);
    ChargenSetGender(&pc, &state, GENDER_MALE);
    ChargenAutoAttributes(&pc, &state);
    ChargenAutoSkills(&pc, &state);
    ChargenCommit(&pc, &state, false);
    pc.fInParty = 1;
    std::memcpy(pc.wszName, name.c_str(), (name.size() + 1) * sizeof(char16_t));
    pc.uiHP = pc.uiHPMax = uiHealth;
    pc.uiStamina = pc.uiStaminaMax = uiHealth;
    for (PCItem& item : pc.EquippedItem)
        ClearPCItemRecord(&item);
    PCItem sword;
    ClearPCItemRecord(&sword);
    sword.iItemNo = kDemoFightLongSword;
    sword.ubCount = 1;
    pc.EquippedItem[kDemoFightFirstHand] = sword;
    CalcAttacks(&pc);
    return pc;
}

// A fighter of the rules who acts first, one point of experience short of
// the next level.
inline void MakeDemoFighter(INT32 iSlot, const std::u16string& name)
{
    PCRecord& pc = MakeRulesFighter(iSlot, name, 40);
    pc.uiExperience = pc.uiExpGoal > 0 ? pc.uiExpGoal - 1 : 0;
    pc.iInitiative = 89; // acts first whatever the roll
}

// The group's first monster hostile and seeing the party, the group hostile
// and in the fight; the first monster.
inline MonsterInfoEntry* MakeDemoGroupHostile(MonsterGroupEntry* pGroup)
{
    MonsterInfoEntry* pMonster = GroupMember(pGroup, 0);
    pMonster->fActive = 1;
    pMonster->ubDisposition = DISP_HOSTILE;
    pMonster->PartySight.fSeesParty = 1;
    UpdateMonsterSight(pMonster);
    pGroup->fActive = 1;
    pGroup->ubDisposition = DISP_HOSTILE;
    pGroup->fInCombat = 1;
    return pMonster;
}

// Every monster of the group in the fight, which starts without a pause
// with nobody surprised: the party gives its orders before the first round.
// False, with the failure added, when it did not start.
inline bool StartDemoFightWith(MonsterGroupEntry* pGroup)
{
    for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
        MonsterEntersCombat(GroupMember(pGroup, i));
    gXStatus.uiHostileMonsters = UINT32(GroupMemberCount(pGroup));
    gConfig.fCombatPause = 0;
    gConfig.uiCombatDelay = kDemoFightRoundDelay;
    if (!InitCombat(true))
    {
        ADD_FAILURE() << "combat did not start";
        return false;
    }
    gpCombat->fPartySurprised = gpCombat->fMonstersSurprised = 0;
    gpCombat->fOrdersOpen = 1;
    return true;
}

// A hostile goblin x, z metres from the party's eye, in combat with it; the
// members stand in the formation's quadrant that faces it. Null (with the
// failure added) when it could not be set up.
inline MonsterInfoEntry* StartDemoGoblinFight(GameSession& session,
                                              std::initializer_list<INT32> members, float xMetres,
                                              float zMetres)
{
    // The party stands in the open middle of the hall, clear of its props.
    float afEye[3] = {};
    GetWorldCameraPosition(GetWorld(), afEye);
    CameraPlacement placement;
    placement.position[0] = kDemoFightHallX * kDemoFightUnits;
    placement.position[1] = afEye[1];
    placement.position[2] = kDemoFightHallZ * kDemoFightUnits;
    placement.heading[0] = kDemoFightHeadingEast;
    SetCameraView(GetWorld(), nullptr, &placement);
    gfWalkMode = 1;
    gfPartySettled = gfPartyAirborne = gfPartyRunState = gfFirstPartyStep = 0;
    for (INT32 i = 0; i < kDemoFightStandSteps && !MovementFlag10(); ++i)
        session.Step();
    if (!MovementFlag10())
        ADD_FAILURE() << "the party does not stand";
    float eye[3] = {};
    GetWorldCameraPosition(GetWorld(), eye);
    MonsterGroupEntry* pGroup = CreateGroup(
        kDemoFightGoblin, 1,
        Vector3{eye[0] + xMetres * kDemoFightUnits, 0, eye[2] + zMetres * kDemoFightUnits}, true,
        false, true);
    if (pGroup == nullptr)
    {
        ADD_FAILURE() << "no goblin group";
        return nullptr;
    }
    MonsterInfoEntry* pGoblin = MakeDemoGroupHostile(pGroup);
    const INT32 iFront = MonsterPositionIndex(pGoblin);
    if (iFront < 0 || iFront >= INT32(QUADRANT_CENTER))
    {
        ADD_FAILURE() << "the goblin is not before the party";
        return nullptr;
    }
    PartyFormation& formation = gStatus.Formation;
    std::memset(formation.bOccupantChar, -1, sizeof(formation.bOccupantChar));
    std::memset(formation.ubQuadrantOccupants, 0, sizeof(formation.ubQuadrantOccupants));
    INT8 bSlot = 0;
    for (INT32 iMember : members)
    {
        formation.bOccupantChar[iFront][bSlot] = INT8(iMember);
        FormationSlotEntry& entry = formation.SlotEntry[iMember];
        entry.bQuadrant = INT8(iFront);
        entry.bSlot = bSlot++;
        entry.bFacing = UINT8(iFront);
    }
    formation.ubQuadrantOccupants[iFront] = UINT8(bSlot);
    // The formation the player asked for, which each round's end applies.
    gXStatus.RequestedFormation = formation;
    return StartDemoFightWith(pGroup) ? pGoblin : nullptr;
}

// The members swing at the goblin.
inline void OrderDemoAttack(std::initializer_list<INT32> members, const MonsterInfoEntry* pGoblin)
{
    if (pGoblin == nullptr)
        return;
    Target goblin;
    goblin.iType = TARGET_TYPE_MONSTER;
    goblin.iMonsterID = INT32(pGoblin->uiMonsterID);
    for (INT32 iSlot : members)
    {
        SetCharAction(iSlot, ORDER_ATTACK, -1, OrderItem{}, false, false);
        SetCharTarget(iSlot, goblin, ACTION_SLOT_COMBAT);
    }
}

// Steps the game until the fight is over (at most the limit); true when it
// ended. Between rounds the orders of the next one are given and the round
// starts; at each round's start the goblin's choice is set (the rolls of
// its own choice are not under test).
inline bool StepDemoFightToEnd(GameSession& session, const std::function<void()>& nextOrders,
                               MonsterInfoEntry* pGoblin, INT32 iGoblinAction)
{
    UINT32 uiRoundSeen = 0;
    for (INT32 i = 0; i < kDemoFightEnoughSteps && gpCombat != nullptr; ++i)
    {
        if (gpCombat->fRoundInProgress == 0 && gpCombat->fOrdersOpen != 0)
        {
            if (nextOrders)
                nextOrders();
            StartCombatRound();
        }
        if (gpCombat != nullptr && gpCombat->uiRound != uiRoundSeen)
        {
            uiRoundSeen = gpCombat->uiRound;
            if (pGoblin != nullptr && pGoblin->uiHP > 0)
                pGoblin->iCombatAction = iGoblinAction;
        }
        session.Step();
    }
    return gpCombat == nullptr;
}

// Spends the pool of the level-up page through the rows' plus buttons: a
// right click adds five, then single points fill up.
inline void SpendDemoLevelUpPoints(GameSession& session, INT32 iRows, bool fAttributes)
{
    ChargenState* pState = CGSCreationState();
    for (INT32 iRound = 0; iRound < 20; ++iRound)
    {
        if (fAttributes ? pState->fAttrDone : pState->fSkillsDone)
            return;
        for (INT32 r = 0; r < iRows; ++r)
        {
            const INT32 iLeft = fAttributes ? pState->iAttrPointsLeft : pState->iSkillPointsLeft;
            if (iLeft <= 0)
                return;
            INT32 x = 0, y = 0;
            if (CGSRowButtonCentre(r, true, &x, &y))
                DemoFightClick(session, x, y, iLeft >= 5);
        }
    }
}
} // namespace e2e
