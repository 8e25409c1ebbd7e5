/*
 * Starts a fight, drives it step by step and decides who acts next. InitCombat creates gpCombat,
 * the state that the rest shares and whose null value means there is no fight. UpdateCombat then
 * does one step per call: it waits for animations, sounds and missiles, and goes either to the
 * pause between rounds or to the action status. That status runs from none through selected and in
 * progress to completed and back, while a phase counter walks through the round and picks each
 * member or monster whose own phase matches. Several calls can end the fight, so gpCombat has to
 * be tested again after them.
 */
#include "combat/Combat.h"

#include <iterator>
#include <new>
#include <string>

#include "combat/Attacks.h"
#include "combat/CombatActions.h"
#include "combat/CombatNeighbours.h"
#include "combat/CombatPartyMove.h"
#include "combat/CombatRanges.h"
#include "combat/CombatSight.h"
#include "combat/CombatSupport.h"
#include "combat/Formation.h"
#include "combat/Hostility.h"
#include "combat/MissileAttacks.h"
#include "combat/MonsterAI.h"
#include "combat/SpellCasts.h"
#include "combat/Targeting.h"
#include "game/AttributesSkills.h"
#include "game/Configuration.h"
#include "game/GameplayCode.h"
#include "game/GameplayTime.h"
#include "game/LoadSaveGame.h"
#include "game/MonsterGroup.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/Lists.h"
#include "platform/Sound.h"
#include "render/3dapi.h"
#include "render/CameraPaths.h"
#include "render/Environment.h"
#include "services/ConversationServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "world/PartyCamera.h"
#include "world/PartyMovement.h"

// Null outside a fight. CheckCombatOver can leave it null, which is why callers test it again
// before they go on.
CombatState* gpCombat = nullptr;
// Kept apart from CombatState so that it outlasts a single fight; the music cooldown is stored
// here.
CombatHistory gCombatHistory;

namespace
{
// Worst-condition bounds of the step's tests.
constexpr UINT32 WORST_CAN_ACT = 15;
// Used twice: a monster at this bound or worse is not turned towards a target, and the step does
// not wait for its turning to end.
constexpr UINT32 WORST_CAN_TURN = 14;
constexpr UINT32 WORST_TALK_HOSTILE = 16;
constexpr UINT32 COND_CANNOT_TURN = 12;
// Used with 1 added, so the bound handed to CharLivesBelow is 13.
constexpr UINT32 WORST_ORDER_NINE_ABLE = 12;

// Pacing.
constexpr UINT32 FIRST_ACTOR_DELAY_MS = 800;

// Game texts.
constexpr UINT32 TEXT_COMBAT_BEGINS = 548;
constexpr UINT32 TEXT_CANNOT_END_HOSTILES = 542;
constexpr UINT32 TEXT_CANNOT_END_MISSILE = 543;
constexpr UINT32 TEXT_CANNOT_END_ROUND = 544;
constexpr UINT32 TEXT_COMBAT_ENDED = 545;
constexpr UINT32 TEXT_CONTINUOUS_OFF = 546;
constexpr UINT32 TEXT_CONTINUOUS_ON = 547;
constexpr UINT32 TEXT_NOBODY_CAN_MOVE = 554;

constexpr UINT32 MESSAGE_BUFFER_EXPLORE = 0;
constexpr INT32 MESSAGE_BUFFER_COMBAT = 1;
constexpr INT32 MESSAGE_BUFFER_STATUS = 12;
constexpr UINT32 COMBAT_MESSAGE_PALETTE = 12;

constexpr const char* READY_WEAPONS_SOUND = "Data\\Sound\\Misc\\Ready Weapons.wav";

// The table is indexed by the order's number, so its rows must keep the order of those numbers: 2
// gives BREATH. A number outside the six rows, such as 40, gives ACTION_40. Used for log text.
std::string CombatOrderName(INT32 iOrder)
{
    static const char* const NAMES[] = {"ATTACK",    "ATTACK_SPECIAL", "BREATH",
                                        "CONDITION", "DEFEND",         "PROTECT"};
    if (iOrder == ORDER_NONE)
        return "NO_ACTION";
    if (iOrder >= 0 && iOrder < INT32(std::size(NAMES)))
        return NAMES[iOrder];
    return FormatString("ACTION_%d", iOrder);
}

bool PartyActionCurrent()
{
    return gpCombat->uiCurrentPartyAction != PARTY_ACTION_NONE;
}

// Only the first two slots are looked at. A companion who spoke but can no longer act does not
// hold up the fight.
bool CompanionSceneRunning()
{
    for (INT32 iSlot = 0; iSlot < 2; ++iSlot)
        if (gpCombat->afCompanionSpoke[iSlot] != 0 &&
            CharLivesBelow(OccupiedChar(iSlot), WORST_CAN_ACT))
            return true;
    return false;
}

bool NoSelectionPanelOpen()
{
    return gXStatus.fSpellCastMode == 0 && gXStatus.fItemSelectMode == 0 &&
           gXStatus.fNPCInteractionMode == 0;
}
} // namespace

std::string CombatActionName(INT32 iOrder)
{
    return CombatOrderName(iOrder);
}

void FaceNearestTarget(MonsterInfoEntry* pMonster)
{
    if (!MonsterLivesBelow(pMonster, WORST_CAN_TURN) || pMonster->fActive == 0 ||
        MonsterHasCondition(pMonster, COND_CANNOT_TURN) || pMonster->p3D == nullptr)
        return;
    Target nearest;
    // The function returns a distance, and from NO_TARGET_DISTANCE upwards there is no target, so
    // nearest must not be used then.
    if (NearestTarget(pMonster, VIS_SEEN, &nearest) >= NO_TARGET_DISTANCE)
        return;
    if (nearest.iType == TARGET_TYPE_MONSTER)
    {
        MonsterInfoEntry* pOther =
            MonsterInfoFromID(__LINE__, __FILE__, static_cast<UINT32>(nearest.iMonsterID), false);
        if (pOther != nullptr)
            GetObjectServices().Monster3DFaceMonster(pMonster->p3D, pOther->p3D, false);
    }
    else
        GetObjectServices().Monster3DGetInfo(pMonster->p3D, false);
}

namespace
{
// A monster taking part from now on: no action yet this round.
void AdmitMonster(MonsterInfoEntry* pMonster, bool fFace)
{
    pMonster->iCombatAction = MONSTER_ACTION_NONE;
    pMonster->iActionParam = 0;
    if (MonsterCombatState* pCombat = MonsterCombat(pMonster); pCombat != nullptr)
    {
        // Phase 0 together with fActed is also what SelectMonsterAtPhase leaves behind when a
        // monster loses its turn: nothing is pending for it in this round.
        pCombat->uiPhase = 0;
        pCombat->fActed = 1;
        pCombat->uiRoundsNotEngaged = 0;
    }
    GetMainScreenServices().MGSRefreshMonsterDisplay(pMonster);
    if (fFace)
        FaceNearestTarget(pMonster);
    pMonster->fDiedAtCombatEnd = 0;
}

// The nearest active hostile in-combat monster with hit points.
MonsterInfoEntry* NearestHostileMonster()
{
    MonsterInfoEntry* pBest = nullptr;
    float flBest = 0.0f;
    Vector3 party(0.0f, 0.0f, 0.0f);
    GetWorldCameraPosition(GetWorld(), &party.x);
    for (MonsterInfoEntry* p = NextMonsterInfo(true); p != nullptr; p = NextMonsterInfo(false))
    {
        if (p->fActive == 0 || p->fInCombat == 0 || p->uiHP == 0 ||
            p->ubDisposition != DISP_HOSTILE)
            continue;
        const float dx = p->vPosition[0] - party.x;
        const float dz = p->vPosition[2] - party.z;
        // The squared distance on the ground plane is enough for comparing, so no root is taken,
        // and height is ignored. Offsets of 3 and 4 give 25.
        const float flDistance = dx * dx + dz * dz;
        if (pBest == nullptr || flDistance < flBest)
        {
            pBest = p;
            flBest = flDistance;
        }
    }
    return pBest;
}

// Combat texts go to the main game screen's message box.
void PrintCombatText(UINT32 uiText, INT32 iBuffer = -1)
{
    PrintCombatMessage(GameTextOrEmpty(uiText), iBuffer);
}
} // namespace

void PrintCombatMessage(const WideString& text, INT32 iBuffer)
{
    PrintCombatMessageIn(COMBAT_MESSAGE_PALETTE, text, iBuffer);
}

void PrintCombatMessageIn(UINT32 uiPalette, const WideString& text, INT32 iBuffer)
{
    // Until the main game screen exists the player's texts go to the debug
    // output, so that a fight can still be followed.
    if (!IsMainScreenServicesRegistered())
    {
        if (!text.empty())
            DEBUG_MSG(ToUtf8(text).c_str());
        return;
    }
    GetMainScreenServices().MGSTextBoxAddMessage(uiPalette, text.c_str(), iBuffer, -1, false);
}

// Gives access to the combat record kept inside the monster's own data, so writes through the
// pointer last beyond the call. Null for a null monster or one without a record; callers have to
// test for it.
MonsterCombatState* MonsterCombat(MonsterInfoEntry* pMonster)
{
    // The state is laid over a raw byte block of fixed size. If fields are added until it no
    // longer fits, the build stops here instead of the writes running past the block.
    static_assert(sizeof(MonsterCombatState) <= MONSTER_COMBAT_RECORD_SIZE);
    if (pMonster == nullptr || pMonster->pCombat == nullptr)
        return nullptr;
    return reinterpret_cast<MonsterCombatState*>(pMonster->pCombat->ubData);
}

// ---- entering combat ----------------------------------------------------------------

namespace
{
// Not a mere question: locked player input is unlocked on the way, even if no talk turns out to be
// wanted.
bool NeedsTalkFirst()
{
    ConversationServices& talk = GetConversationServices();
    if (talk.IsPlayerInputLocked())
        talk.UnlockPlayerInput();
    return TalkBeforeFightRequested();
}

// The first fight after the story set up its last battle marks that battle
// as fought.
void MarkFinalBattleFought()
{
    // The record is packed: the word is read and written by value.
    if (gStatus.uiStoryWords[STORY_WORD_FINAL_BATTLE] == FINAL_BATTLE_SET_UP)
        gStatus.uiStoryWords[STORY_WORD_FINAL_BATTLE] = FINAL_BATTLE_FOUGHT;
}

// Runs before gpCombat exists and before combat mode is set, so the autosave in the middle is
// taken while the game still counts as being outside the fight.
void PrepareWorldForCombat()
{
    MarkFinalBattleFought();
    if (gXStatus.fResting != 0)
        InterruptRest();
    if (GetDayClockRate() != DEFAULT_DAY_CLOCK_RATE)
        SetDayClockRate(DEFAULT_DAY_CLOCK_RATE);
    MainScreenServices& screen = GetMainScreenServices();
    screen.MGSCloseSubpanel(false);
    AutoSaveGame(false);
    HaltPartyMovement();
    // The rate was put back to its default above, so a sped-up clock does not carry on at that
    // speed when it is started again.
    SetDayClockRunning(false);
    GetObjectServices().Monster3DFreezeAll();
    GetObjectServices().Monster3DSetCombatMode(false);
    // An open spell, item or conversation panel keeps its text buffer. The combat buffer is
    // emptied in either case.
    if (NoSelectionPanelOpen())
        screen.MGSTextBoxSelectBuffer(MESSAGE_BUFFER_COMBAT);
    screen.MGSTextBoxClear(MESSAGE_BUFFER_COMBAT);
}

void PrepareParty()
{
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        const PCRecord* pPC = OccupiedChar(iSlot);
        if (pPC == nullptr)
            continue;
        ClearCharActions(iSlot);
        CharCombatRecord& record = gpCombat->Char[iSlot];
        // 255 and BAD_INDEX stand for no earlier order and no earlier target, so nothing from the
        // last fight is carried over.
        record.ubLastOrder = 255;
        record.iLastTarget[0] = record.iLastTarget[1] = BAD_INDEX;
        // A member unable to act starts out as having acted already.
        record.fActed = CharLivesBelow(pPC, WORST_CAN_ACT) ? 0 : 1;
    }
}
} // namespace

// Returns true once the fight is running. Refusals for an inactive party, the movement flag or a
// wanted talk come before the world is prepared, so they leave the clock, rest and panels alone.
bool InitCombat(bool fPlayerStarted)
{
    if (!AnyPartyMemberActive() || !MovementFlag10())
        return false;
    if (NeedsTalkFirst())
        return false;
    // Has to be read before PrepareWorldForCombat, which interrupts the rest.
    const bool fWasResting = gXStatus.fResting != 0;
    PrepareWorldForCombat();

    // The nothrow form gives null on failure, which the test below depends on. The empty
    // parentheses matter too: they value-initialise the state.
    gpCombat = new (std::nothrow) CombatState();
    if (gpCombat == nullptr)
    {
        DEBUG_MSG("InitCombat: MemAlloc failed");
        return false;
    }
    gpCombat->fHostilesSeen = gXStatus.uiHostileMonsters > 0 ? 1 : 0;
    gpCombat->fRoundInProgress = 0;
    gpCombat->fOrdersOpen = 1;
    gpCombat->fInterruptedRest = fWasResting ? 1 : 0;
    gpCombat->uiActionTime = GetTickCount32();
    DEBUG_MSG("InitCombat: CombatActionStatus = NONE");
    gpCombat->eCombatActionStatus = COMBAT_ACTION_NONE;
    gpCombat->iActionChar = BAD_INDEX;
    gpCombat->pActionMonsterInfo = nullptr;
    // Set only after gpCombat exists and names no actor, so code that tests combat mode finds a
    // usable state.
    gXStatus.fCombatMode = 1;

    ClearPartyMovementPanelFlags();
    MainScreenServices& screen = GetMainScreenServices();
    screen.MGSRefreshLevelUpButtons();
    screen.MGSRefreshCombatPanel(COMBAT_PANEL_EVERY_SLOT);
    screen.MGSRedrawAll();
    // The radar shows the fight's large scale from its start.
    screen.RefreshRadarRange();
    UpdateMonsterGroupsAI();
    PrintCombatText(TEXT_COMBAT_BEGINS);
    // Must come before the automatic round start is worked out below, which reads fPartySurprised.
    SetUpSurprise(fPlayerStarted);
    if (MonsterInfoEntry* pNearest = NearestHostileMonster(); pNearest != nullptr)
        TurnCameraToMonster(pNearest, false, true);
    // Sight is refreshed before the monsters are admitted, because each of them then turns to the
    // nearest target it has seen.
    RefreshMonsterSightBoth();
    for (MonsterInfoEntry* p = NextMonsterInfo(true); p != nullptr; p = NextMonsterInfo(false))
        if (p->fInCombat != 0)
            AdmitMonster(p, true);
    PrepareParty();

    IdentifyMonsterGroups();
    GetMainScreenServices().MGSRedrawMonsterGroups();
    SaveFormationForCombat();
    // Search mode is switched off for the fight; its old value is kept in the combat state.
    gpCombat->fSearchWasOn = gStatus.fSearchMode;
    gStatus.fSearchMode = 0;
    if (MovementFlag100())
        ClearPartyRunFlag();
    // A surprised party gets no starting delay, as BetweenRounds begins the round at once in that
    // case.
    if (gConfig.fCombatPause != 0 && gpCombat->fPartySurprised == 0)
        gpCombat->uiAutoRoundTime = GetTickCount32() + gConfig.uiCombatStartDelay;
    PlaySoundFile(READY_WEAPONS_SOUND);
    return true;
}

// Gives a latecomer the same start as the monsters present from the beginning: no action or phase
// in the current round, and a turn towards its nearest target. Does nothing when there is no
// fight.
void MonsterEntersCombatMidway(MonsterInfoEntry* pMonster)
{
    if (gpCombat != nullptr && pMonster != nullptr)
        AdmitMonster(pMonster, true);
}

// Starts a fight if there is none, and otherwise tries to end it. Ending is refused, with a text
// saying why, over hostile monsters, a missile in flight or a round in progress, tested in that
// order.
void RequestCombatToggle()
{
    if (gpCombat == nullptr)
    {
        InitCombat(true);
        return;
    }
    if (gXStatus.uiHostileMonsters > 0 || gpCombat->fHostilesSeen != 0)
    {
        bool fGroupWantsFight = false;
        const UINT32 uiGroups =
            gXStatus.plsMonsterGroupList != nullptr ? PLLength(gXStatus.plsMonsterGroupList) : 0;
        for (UINT32 i = 0; i < uiGroups && !fGroupWantsFight; ++i)
        {
            MonsterGroupEntry* pGroup = GroupInfo(i);
            fGroupWantsFight = pGroup != nullptr && pGroup->fActive != 0 &&
                               pGroup->fInCombat != 0 && GroupShouldEnterCombat(pGroup);
        }
        // Hostile monsters alone do not block the end. Before the first round, with uiRound still
        // 0, the fight can be called off as long as no active group in combat wants it.
        if (gpCombat->uiRound > 0 || fGroupWantsFight)
        {
            PrintCombatText(TEXT_CANNOT_END_HOSTILES);
            return;
        }
    }
    if (AnyWaitedMissileInFlight())
    {
        PrintCombatText(TEXT_CANNOT_END_MISSILE);
        return;
    }
    if (gpCombat->fRoundInProgress != 0)
    {
        PrintCombatText(TEXT_CANNOT_END_ROUND);
        return;
    }
    EndCombat(false);
    PrintCombatText(TEXT_COMBAT_ENDED);
    GetMainScreenServices().MGSRebuildSubmenu();
}

// A non-zero fCombatPause means continuous combat, where rounds follow one another by themselves;
// 0 means that each round waits for the player.
void TogglePause()
{
    // Before a game is started only the setting changes, with no text and no panel refresh.
    if (gStatus.fGameStarted == 0)
    {
        gConfig.fCombatPause = gConfig.fCombatPause != 0 ? 0 : 1;
        return;
    }
    UINT32 uiText = 0;
    if (gConfig.fCombatPause != 0)
    {
        gConfig.fCombatPause = 0;
        if (gpCombat != nullptr)
        {
            // Leaving continuous mode in the middle of a round closes the orders, while between
            // rounds they are open. The flag set next lets a switch back to continuous mode open
            // them again.
            gpCombat->fOrdersOpen = gpCombat->fRoundInProgress != 0 ? 0 : 1;
            gpCombat->fPausedSinceRoundEnd = 1;
        }
        uiText = TEXT_CONTINUOUS_OFF;
    }
    else
    {
        gConfig.fCombatPause = 1;
        if (gpCombat != nullptr && gpCombat->fPausedSinceRoundEnd != 0)
        {
            gpCombat->fOrdersOpen = 1;
            gpCombat->fPausedSinceRoundEnd = 0;
        }
        uiText = TEXT_CONTINUOUS_ON;
    }
    if (GetMainScreenServices().MGSIsCurrent())
    {
        PrintCombatText(uiText, MESSAGE_BUFFER_STATUS);
        GetMainScreenServices().MGSRefreshCombatPanel(COMBAT_PANEL_EVERY_SLOT);
    }
}

// ---- phase arithmetic ---------------------------------------------------------------------

UINT32 CombatPhaseStep()
{
    // During a party action the counter moves in larger steps. SnapCombatPhase puts phases on
    // multiples of the same step; a phase between two multiples would be jumped over and its owner
    // never chosen.
    return gpCombat != nullptr && PartyActionCurrent() ? PARTY_MOVE_PHASE_STEP : 1;
}

// Outside a party action the phase is only checked, not changed. During one it is moved to a
// multiple of the step, no earlier than the current phase and no later than the end of the round.
// A null pointer is accepted.
void SnapCombatPhase(UINT32* puiPhase, UINT32 uiCurrentPhase)
{
    if (puiPhase == nullptr)
        return;
    if (gpCombat != nullptr && PartyActionCurrent())
    {
        UINT32 p = *puiPhase;
        // Rounds to the nearest multiple if the step is 10: 14 gives 14 - 9 + 5 = 10, and 15 gives
        // 15 - 0 + 5 = 20. For 2 the subtraction wraps below zero and adding 5 brings it back to
        // 0. The fives are half of such a step and must change along with it.
        p = p - (p + 5) % PARTY_MOVE_PHASE_STEP + 5;
        // The current phase rounded up to a multiple. With a step of 10 and current phase 21 the
        // floor is 30, so a phase of 12, first rounded to 10, becomes 30 and is not left behind
        // the counter.
        const UINT32 uiFloor = (uiCurrentPhase + PARTY_MOVE_PHASE_STEP - 1) /
                               PARTY_MOVE_PHASE_STEP * PARTY_MOVE_PHASE_STEP;
        if (p < uiFloor)
            p = uiFloor;
        if (p > PHASES_PER_ROUND)
            p = PHASES_PER_ROUND;
        *puiPhase = p;
    }
    SR_ASSERT((*puiPhase > 0) && (*puiPhase <= PHASES_PER_ROUND));
}

// ---- waiting -------------------------------------------------------------------------------

namespace
{
// The species whose death the step waits for.
constexpr UINT32 SPECIES_WAITED_DEATH = 564;

// Lets the acting monster's attack resolve while its animation still plays: a close attack from
// the middle of the cycle, a ranged one as soon as the missile has been released. Another
// monster's cycle gets no such exception.
bool CycleLetsStepGoOn(MonsterInfoEntry* pMonster, INT32 iCycle)
{
    const bool fActing = gpCombat->pActionMonsterInfo == pMonster &&
                         gpCombat->eCombatActionStatus == COMBAT_ACTION_IN_PROGRESS;
    if (!fActing)
        return false;
    const INT32 iReduced = ReduceAttackCycle(iCycle);
    if (iReduced == CYCLE_ATTACK_CLOSE)
        return GetObjectServices().Monster3DCycleHalfPlayed(pMonster->p3D);
    return iReduced == CYCLE_ATTACK_RANGED && pMonster->fMissileReleased != 0;
}

bool MonsterAnimationBusy(MonsterInfoEntry* pMonster)
{
    ObjectServices& objects = GetObjectServices();
    Monster* p3D = pMonster->p3D;
    if (p3D == nullptr)
        return false;
    // Tested before fInCombat, so the death of this species is waited for even when the monster is
    // not in the fight.
    if (pMonster->uiSpecies == SPECIES_WAITED_DEATH &&
        objects.Monster3DIsCyclePlaying(p3D, CYCLE_DIE))
        return true;
    if (pMonster->fInCombat == 0)
        return false;
    if (objects.Monster3DHasQueuedCycle(p3D) || objects.Monster3DIsShrinking(p3D))
        return true;
    const INT32 iCycle = objects.Monster3DCurrentCycle(p3D);
    // These cycles do not hold up the fight. Dying is among them, so other species can fall while
    // the next actor is already chosen.
    const bool fQuietCycle = iCycle == CYCLE_NONE || iCycle == CYCLE_IDLE ||
                             iCycle == CYCLE_SPICE || iCycle == CYCLE_WALK || iCycle == CYCLE_DIE;
    if (!fQuietCycle && objects.Monster3DIsCyclePlaying(p3D, iCycle) &&
        !CycleLetsStepGoOn(pMonster, iCycle))
        return true;
    return pMonster->uiWorstCondition < WORST_CAN_TURN && objects.Monster3DStillTurning(p3D);
}
} // namespace

bool AnyMonsterBusy()
{
    for (MonsterInfoEntry* p = NextMonsterInfo(true); p != nullptr; p = NextMonsterInfo(false))
        if (MonsterAnimationBusy(p))
            return true;
    return false;
}

void AutoSelectNextCharacter()
{
    if (gpCombat == nullptr || gConfig.fCombatSelectNext == 0 ||
        GetMainScreenServices().MGSSubmenuOpen() || !NoSelectionPanelOpen() || TargetingPending() ||
        gpCombat->fOrdersOpen == 0)
        return;
    SR_ASSERT(gStatus.iSelectedCharacter != BAD_INDEX);
    const INT32 iSelected = gStatus.iSelectedCharacter;
    if (iSelected == BAD_INDEX)
        return;
    // A member wants an order if it can act and has no valid one queued.
    auto wantsOrder = [](INT32 iSlot)
    { return OccupiedChar(iSlot) != nullptr && CharCanAct(iSlot) && !CharQueuedOrderValid(iSlot); };
    if (wantsOrder(iSelected))
        return;
    // Goes round the party from the slot after the selected one. If there were 8 slots and 6 was
    // selected, it would try 7, 0, 1 and so on up to 5. The selected slot itself was tested above.
    for (INT32 i = 1; i < PARTY_SLOTS; ++i)
    {
        const INT32 iSlot = (iSelected + i) % PARTY_SLOTS;
        if (wantsOrder(iSlot))
        {
            gStatus.iSelectedCharacter = iSlot;
            GetMainScreenServices().MGSRefreshPortraits();
            return;
        }
    }
}

// ---- choosing the next actor -------------------------------------------------------------

namespace
{
// Once a member has acted in the round its running order counts; before that, the queued one does.
INT32 OrderForTest(INT32 iSlot)
{
    return gpCombat->Char[iSlot].fActed != 0 ? CharRunningOrder(iSlot) : CharQueuedOrder(iSlot);
}

// Picks one member per call, the lowest slot first when several share a phase. The phase does not
// advance after a selection, so the others get their chance at the same phase on a later step.
bool SelectCharacterAtPhase()
{
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        const PCRecord* pPC = OccupiedChar(iSlot);
        CharCombatRecord& record = gpCombat->Char[iSlot];
        if (pPC == nullptr || record.uiPhase != gpCombat->uiPhase)
            continue;
        if (CharLivesBelow(pPC, WORST_CAN_ACT))
        {
            DEBUG_MSG(FormatString("Phase %u: Char %d (%s) selected", gpCombat->uiPhase, iSlot,
                                   ToUtf8(CharName(pPC)).c_str()));
            gpCombat->eCombatActionStatus = COMBAT_ACTION_SELECTED;
            gpCombat->iActionChar = iSlot;
            return true;
        }
        // A member whose phase has come but who can no longer act loses the turn: the order is
        // dropped, and phase 0 with fActed keeps the slot from being picked again.
        ClearCharQueuedOrder(iSlot);
        record.uiPhase = 0;
        record.fActed = 1;
        GetMainScreenServices().MGSRefreshPortraits();
    }
    return false;
}

bool SelectMonsterAtPhase()
{
    for (MonsterInfoEntry* p = NextMonsterInfo(true); p != nullptr; p = NextMonsterInfo(false))
    {
        MonsterCombatState* pCombat = MonsterCombat(p);
        if (p->fInCombat == 0 || pCombat == nullptr || pCombat->uiPhase != gpCombat->uiPhase)
            continue;
        // A motionless monster loses its turn just like one whose condition is too bad.
        if (MonsterLivesBelow(p, WORST_CAN_ACT) && p->fMotionless == 0)
        {
            DEBUG_MSG(FormatString("Phase %u: Monster ID %u selected", gpCombat->uiPhase,
                                   p->uiMonsterID));
            gpCombat->eCombatActionStatus = COMBAT_ACTION_SELECTED;
            gpCombat->pActionMonsterInfo = p;
            return true;
        }
        p->iCombatAction = MONSTER_ACTION_NONE;
        pCombat->uiPhase = 0;
        pCombat->fActed = 1;
    }
    return false;
}

bool AnyCharCanAct()
{
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
        if (OccupiedChar(iSlot) != nullptr && CharCanAct(iSlot))
            return true;
    return false;
}

// Step 3: the party action starts at its phase.
bool StartPartyActionAtPhase()
{
    if (!PartyActionCurrent() ||
        gpCombat->uiCurrentPartyActionStatus != ACTION_STATUS_NOT_STARTED ||
        gpCombat->uiPartyActionPhase != gpCombat->uiPhase)
        return false;
    if (AnyCharCanAct())
        StartCombatPartyAction();
    else
    {
        PrintCombatText(TEXT_NOBODY_CAN_MOVE);
        FinishPartyMove();
    }
    // True even if nobody could move and the action was finished at once. The selection loop ends
    // for this step either way.
    return true;
}

void AdvancePhase()
{
    // An interrupted party action is taken up again only here, when nobody was left to select at
    // the current phase.
    if (gpCombat->uiCurrentPartyActionStatus == ACTION_STATUS_INTERRUPTED)
    {
        if (AnyCharCanAct())
            ResumeCombatPartyAction();
        else
        {
            PrintCombatText(TEXT_NOBODY_CAN_MOVE);
            FinishPartyMove();
        }
    }
    // Leaves the phase as it is. The loop in SelectNextCombatActor still ends, because it does not
    // repeat in party movement mode.
    if (gXStatus.fPartyMovementMode != 0 && !PartyMoveAllowsPhaseAdvance())
        return;
    gpCombat->uiPhase += CombatPhaseStep();
}

// True means that the actor may start at once. Monsters skip the delay as first actor of the round
// or with a quiet action. In continuous mode a member skips it only with a quiet order that is
// valid; otherwise a quiet or an invalid order is enough.
bool ActorWaitsForNoDelay()
{
    const bool fContinuous = gConfig.fCombatPause != 0;
    if (MonsterInfoEntry* pMonster = gpCombat->pActionMonsterInfo; pMonster != nullptr)
    {
        const INT32 iAction = pMonster->iCombatAction;
        return gpCombat->fFirstActorOfRound != 0 || iAction == MONSTER_ACTION_DEFEND ||
               iAction == MONSTER_ACTION_PROTECT || iAction == MONSTER_ACTION_NONE;
    }
    const INT32 iSlot = gpCombat->iActionChar;
    const INT32 iOrder = OrderForTest(iSlot);
    const bool fValid = CharQueuedOrderValid(iSlot);
    const bool fQuietOrder =
        iOrder == ORDER_DEFEND || iOrder == ORDER_PROTECT || iOrder == ORDER_NONE;
    if (fQuietOrder && (!fContinuous || fValid))
        return true;
    // In continuous mode a member without a valid order does get the delay, which leaves the
    // player time to give one.
    return !fContinuous && !fValid;
}

// Without a delay uiActionTime keeps its old value, so an actor whose earlier time has passed
// starts on the next step.
void SetPacingDelay(bool fPartyMoveStarted)
{
    if (!ActorWaitsForNoDelay() && gXStatus.uiHostileMonsters > 0 && IsPartyMovementHalted())
    {
        UINT32 uiDelay = gConfig.uiCombatDelay;
        // The first actor waits 800 ms at most: a setting of 2000 becomes 800, one of 500 stays.
        // First monsters have no delay at all, so this concerns members.
        if (gpCombat->fFirstActorOfRound != 0 && !fPartyMoveStarted &&
            uiDelay > FIRST_ACTOR_DELAY_MS)
            uiDelay = FIRST_ACTOR_DELAY_MS;
        gpCombat->uiActionTime = GetTickCount32() + uiDelay;
    }
    gpCombat->fFirstActorOfRound = 0;
}

// Step 7: the phases are used up.
void PhasesUsedUp()
{
    // The character view opens once for the first member still changing
    // equipment; the round waits for it.
    const bool fWasShown = gpCombat->fInfoShown != 0;
    gpCombat->fInfoShown = 0;
    gpCombat->uiNoOrderChars = 0;
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        const PCRecord* pPC = OccupiedChar(iSlot);
        if (!CharLivesBelow(pPC, WORST_ORDER_NINE_ABLE + 1) || OrderForTest(iSlot) != ORDER_EQUIP)
            continue;
        // The count is tested before it is raised, so only the first such member opens the view,
        // and only if the previous pass had not already marked it as shown.
        if (gpCombat->uiNoOrderChars++ == 0 && !fWasShown)
            GetMainScreenServices().MGSSetInfoCharacter(iSlot);
        gpCombat->fInfoShown = 1;
    }
    // The round stays open and the phase stays past its end, so later steps come back here until
    // nobody is changing equipment.
    if (gpCombat->uiNoOrderChars > 0)
        return;
    EndCombatRound();
    // CheckCombatOver comes first because it can end the fight; the next round starts by itself
    // only in continuous mode.
    if (!CheckCombatOver(true) && gpCombat != nullptr && gConfig.fCombatPause != 0)
        StartCombatRound();
}
} // namespace

// Must be called with no action under way. At each phase members come before monsters, and both
// come before the party action; only when none of them is due does the phase advance. The loop
// ends with an actor chosen, a party move started or the phases used up.
void SelectNextCombatActor()
{
    SR_ASSERT(gpCombat->eCombatActionStatus == COMBAT_ACTION_NONE);
    bool fSelected = false;
    bool fPartyMoveStarted = false;
    do
    {
        // While a party action is current and unfinished, members are not chosen one by one, but
        // monsters still are.
        if (!PartyActionCurrent() || gpCombat->uiCurrentPartyActionStatus == ACTION_STATUS_FINISHED)
            fSelected = SelectCharacterAtPhase();
        if (!fSelected)
            fSelected = SelectMonsterAtPhase();
        if (!fSelected)
            fPartyMoveStarted = StartPartyActionAtPhase();
        if (!fSelected && !fPartyMoveStarted)
            AdvancePhase();
        if (fSelected)
            SetPacingDelay(fPartyMoveStarted);
    } while (!fSelected && gXStatus.fPartyMovementMode == 0 && !fPartyMoveStarted &&
             gpCombat->uiPhase <= PHASES_PER_ROUND);
    if (gpCombat->uiPhase > PHASES_PER_ROUND && !fSelected)
        PhasesUsedUp();
}

// ---- the combat step ----------------------------------------------------------------------

namespace
{
bool StepMustWait()
{
    // Runs even if the step then waits, so the selection can move on to the next member while
    // animations play.
    AutoSelectNextCharacter();
    if (IsGDCameraTurning() || AnyMonsterBusy())
        return true;
    if (gpCombat->fWaitForSound != 0)
    {
        if (IsSoundPlaying(gpCombat->uiWaitSound))
            return true;
        // Cleared once the sound has ended, so later steps no longer ask about it.
        gpCombat->fWaitForSound = 0;
    }
    return !NoSpellCastPending() || AnyWaitedMissileInFlight() || CompanionSceneRunning();
}

void RefreshChangedFacings()
{
    for (MonsterInfoEntry* p = NextMonsterInfo(true); p != nullptr; p = NextMonsterInfo(false))
    {
        MonsterCombatState* pCombat = MonsterCombat(p);
        if (pCombat == nullptr || p->fActive == 0 || p->fInCombat == 0 || p->uiHP == 0 ||
            pCombat->fFacingChanged == 0)
            continue;
        DEBUG_MSG(
            FormatString("Updating LOS/LOF due to changed facing, monster ID %u", p->uiMonsterID));
        UpdateMonsterSight(p);
        // Cleared after the update, so each change of facing costs one sight update and not one
        // per step.
        pCombat->fFacingChanged = 0;
    }
}

void FinishCharacterStep()
{
    const INT32 iSlot = gpCombat->iActionChar;
    // Breath and condition orders are dropped after use so that they do not repeat. If a new order
    // came in during the action, the queue is left alone, since it holds the player's latest
    // choice.
    if (gpCombat->Char[iSlot].fNewOrder == 0)
    {
        const INT32 iNext = CharQueuedOrder(iSlot);
        if (iNext == ORDER_BREATH || iNext == ORDER_CONDITION)
            ClearCharQueuedOrder(iSlot);
    }
    // Read before FinishCharAction, because the log line below names the order that was just
    // carried out.
    const INT32 iOrder = CharRunningOrder(iSlot);
    FinishCharAction(iSlot);
    DEBUG_MSG(FormatString("FinishCharAction (char %d): action %s, CombatActionStatus = NONE\n",
                           iSlot, CombatOrderName(iOrder).c_str()));
    gpCombat->eCombatActionStatus = COMBAT_ACTION_NONE;
    gpCombat->iActionChar = BAD_INDEX;
}

// Handles one status per call, so an actor passes through its states over several steps, and
// UpdateCombat's waiting tests run in between.
void ActOnStatus()
{
    switch (gpCombat->eCombatActionStatus)
    {
    case COMBAT_ACTION_NONE:
        SR_ASSERT(gpCombat->iActionChar == BAD_INDEX);
        SR_ASSERT(gpCombat->pActionMonsterInfo == NULL);
        if (CompanionRefusesFight())
            return;
        SelectNextCombatActor();
        return;
    case COMBAT_ACTION_SELECTED:
        // The signed difference survives the wrap of the tick counter. With the action due at 900
        // and the clock at 100 it is -800, so the step waits; due 5 ticks before the wrap with the
        // clock at 5 after it, it is 10, and the action starts.
        if (static_cast<INT32>(GetTickCount32() - gpCombat->uiActionTime) < 0)
            return;
        if (gConfig.fCombatSwitch79 != 0)
            gpCombat->fScrollLog = 1;
        if (gpCombat->iActionChar != BAD_INDEX)
            StartCharAction(gpCombat->iActionChar);
        else if (gpCombat->pActionMonsterInfo != nullptr)
            StartMonsterAction(gpCombat->pActionMonsterInfo);
        else
            srAssertFail("FALSE", __FILE__, __LINE__, nullptr);
        return;
    case COMBAT_ACTION_IN_PROGRESS:
        if (gpCombat->iActionChar != BAD_INDEX)
            ContinueCharAction(gpCombat->iActionChar);
        else if (gpCombat->pActionMonsterInfo != nullptr)
            ContinueMonsterAction(gpCombat->pActionMonsterInfo);
        return;
    case COMBAT_ACTION_COMPLETED:
        if (gpCombat->iActionChar != BAD_INDEX)
            FinishCharacterStep();
        else if (gpCombat->pActionMonsterInfo != nullptr)
            FinishMonsterAction(gpCombat->pActionMonsterInfo);
        else
        {
            srAssertFail("FALSE", __FILE__, __LINE__, nullptr);
            gpCombat->eCombatActionStatus = COMBAT_ACTION_NONE;
        }
        return;
    }
}

void BetweenRounds()
{
    if (CompanionRefusesFight())
        return;
    // The null test has to come after CheckCombatOver, which can end the fight; everything below
    // reads gpCombat.
    if (CheckCombatOver(gpCombat->fHostilesSeen != 0) || gpCombat == nullptr)
        return;
    const bool fAutoStart = gConfig.fCombatPause != 0 &&
                            static_cast<INT32>(GetTickCount32() - gpCombat->uiAutoRoundTime) >= 0 &&
                            AnyHostileOrder();
    // Surprise starts the round without the delay, without a hostile order and outside continuous
    // mode as well.
    if (fAutoStart || gpCombat->fPartySurprised != 0)
        StartCombatRound();
}
} // namespace

// One step of the fight. Does nothing without a fight, while the world is paused or during rest.
void UpdateCombat()
{
    if (gpCombat == nullptr || GetMainScreenServices().MGSWorldPaused() || gXStatus.fResting != 0)
        return;
    if (gpCombat->fMusicChosen == 0 && gXStatus.uiHostileMonsters > 0)
    {
        ChooseCombatMusic();
        gpCombat->fMusicChosen = 1;
    }
    // The finished missile is dropped before the waiting tests, so the pointer does not outlive
    // the missile's activity.
    if (gpCombat->pTrackedMissile != nullptr && !TrackedMissileActive())
    {
        gpCombat->fMissileInFlight = 0;
        gpCombat->pTrackedMissile = nullptr;
    }
    const bool fPartyMoving = gpCombat->uiCurrentPartyActionStatus == ACTION_STATUS_IN_PROGRESS &&
                              (gpCombat->uiCurrentPartyAction == PARTY_ACTION_MOVE ||
                               gpCombat->uiCurrentPartyAction == PARTY_ACTION_MOVE_FAST);
    // A moving party goes on without the waiting tests, so monster animations do not stop the
    // move.
    if (fPartyMoving)
        CombatPartyMoveStep();
    else if (StepMustWait())
        return;
    RefreshChangedFacings();
    if (gpCombat->fRoundInProgress != 0)
        ActOnStatus();
    else
        BetweenRounds();
}

// ---- small reads -------------------------------------------------------------------------

UINT32 ActingMonsterID()
{
    // 0 stands for no acting monster, be it because a member is acting or because there is no
    // fight.
    return gpCombat != nullptr && gpCombat->pActionMonsterInfo != nullptr
               ? gpCombat->pActionMonsterInfo->uiMonsterID
               : 0;
}

// The pointer and the status must be reset together: the next selection asserts that the status is
// none and that no monster is set. Does nothing if no monster is acting, so a member's action is
// not cut off.
void ClearActingMonster()
{
    if (gpCombat == nullptr || gpCombat->pActionMonsterInfo == nullptr)
        return;
    gpCombat->pActionMonsterInfo = nullptr;
    gpCombat->eCombatActionStatus = COMBAT_ACTION_NONE;
}

// Adds to the totals of the current fight; a kill outside a fight is not counted.
void CombatRecordKill(UINT32 uiExperience)
{
    if (gpCombat == nullptr)
        return;
    ++gpCombat->uiKills;
    gpCombat->uiExperience += uiExperience;
}

void ClearCombatMusicCooldown()
{
    gCombatHistory.uiMusicCooldownUntil = 0;
}
