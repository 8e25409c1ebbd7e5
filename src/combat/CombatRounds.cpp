// Rounds of combat, initiative, the end of combat and the combat music.

#include <algorithm>
#include <cmath>

#include "combat/Attacks.h"
#include "combat/AutoTarget.h"
#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/CombatNeighbours.h"
#include "combat/CombatPartyMove.h"
#include "combat/CombatRanges.h"
#include "combat/CombatSight.h"
#include "combat/CombatSupport.h"
#include "combat/Formation.h"
#include "combat/Hostility.h"
#include "combat/MonsterAI.h"
#include "combat/MonsterActionChoice.h"
#include "combat/SpellEffects.h"
#include "combat/Targeting.h"
#include "game/Abilities.h"
#include "game/AttributesSkills.h"
#include "game/ConditionsEnchantments.h"
#include "game/Configuration.h"
#include "game/GameplayCode.h"
#include "game/GameplayTime.h"
#include "game/HealthStaminaMana.h"
#include "game/LoadSaveGame.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "level/Levels.h"
#include "level/Music.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/Lists.h"
#include "platform/Sound.h"
#include "render/Environment.h"
#include "services/ConversationServices.h"
#include "services/LevelServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "world/Navigator.h"
#include "world/PartyMovement.h"

namespace
{
// The WORST_ values are bounds on a creature's worst condition, where a larger number is a worse
// state. Each test picks the bound for its purpose, so a creature can count as alive under 18 and
// still be refused a turn under 14 or 15.
constexpr UINT32 WORST_CAN_ACT = 15;
constexpr UINT32 WORST_CAN_TURN = 14;
constexpr UINT32 WORST_SEEN_HOSTILE = 16;
constexpr UINT32 WORST_ALIVE = 18;
constexpr UINT32 WORST_WATCH = 10;
constexpr UINT32 COND_CANNOT_TURN = 12;
constexpr UINT32 COND_HOSTILE_SIDE = 13;
constexpr UINT32 COND_RESTS_STAMINA_A = 15;
constexpr UINT32 COND_RESTS_STAMINA_B = 17;

// Initiative gives a phase of 90 - value for values -10..89.
constexpr INT32 INITIATIVE_MIN = -10;
constexpr INT32 INITIATIVE_MAX = 89;
// Clamped values give phases from 1 (value 89) to 100 (value -10). That keeps 0 free as the phase
// stored for those who take no turn this round.
constexpr INT32 INITIATIVE_PHASE_BASE = 90;
constexpr UINT32 INITIATIVE_ROLL = 4;
constexpr UINT32 SKILL_INITIATIVE = 39;
constexpr UINT32 SKILL_PRACTICE_EXTRA = 18;
constexpr UINT32 SKILL_PRACTICE_PAIR = 16;
constexpr UINT32 SKILL_PRACTICE_HALF = 14;
constexpr UINT32 ROUND_TRAINED_SKILLS[] = {6, 11, 38};
constexpr UINT32 ROUND_TRAINED_AMOUNT = 2;

constexpr UINT32 ABILITY_STAMINA_REST = 0;
constexpr float ABILITY_STAMINA_SCALE = 3.3f;
constexpr UINT32 ABILITY_ROUND_PROC = 16;
constexpr float ABILITY_PROC_SCALE = 12.0f;
constexpr UINT32 MAY_MOVE_CHANCE = 75;
constexpr UINT32 SURPRISE_CHANCE = 20;
constexpr UINT32 ROUND_DAY_CLOCK_MS = 120000;
constexpr UINT32 ROUND_HAZARD_DICE = 10;
// Compared with uiQuietRounds in CheckCombatOver. Reaching it ends the fight even when hostile
// monsters remain.
constexpr UINT8 QUIET_ROUNDS_TO_END = 2;
constexpr UINT32 MUSIC_COOLDOWN_MS = 120000;
// Upper bound for indexing LevelStats; fights on a level outside 0..46 are not counted there.
constexpr UINT32 STATISTICS_LEVELS = 47;
constexpr UINT32 WATCH_ATTRIBUTE = 6;

// Game texts.
constexpr UINT32 TEXT_ROUND = 551;
constexpr UINT32 TEXT_DEFENDS = 552;
constexpr UINT32 TEXT_PROTECTS = 553;
constexpr UINT32 TEXT_END_OF_ROUND = 555;
constexpr UINT32 TEXT_VICTORY = 556;
constexpr UINT32 TEXT_KILLS = 557;
constexpr UINT32 TEXT_NO_KILLS = 558;
constexpr UINT32 TEXT_EFFECTS_LAST = 559;
constexpr UINT32 TEXT_PARTY_LOST = 560;
constexpr UINT32 TEXT_HOSTILES_GONE = 563;
constexpr UINT32 TEXT_SURPRISED_MOVING = 574;
constexpr UINT32 TEXT_SURPRISED_SEARCHING = 575;
constexpr UINT32 TEXT_SURPRISED = 576;
constexpr UINT32 TEXT_MONSTERS_SURPRISED = 577;
constexpr UINT32 TEXT_COMPANION_REFUSES = 626;
constexpr INT32 MESSAGE_BUFFER_STATUS = 12;
constexpr INT32 MESSAGE_BUFFER_EXPLORATION = 0;
// Ended on members and monsters alike when a fight ends.
constexpr UINT32 COND_ENDS_WITH_COMBAT = 5;
constexpr UINT32 SOUND_OCCLUSION_AFTER_COMBAT_MS = 4000;

constexpr const char* END_TURN_SOUND = "Data\\Sound\\Misc\\EndTurnChime.wav";
constexpr const char* WIN_PLAYLIST = "CombatWin.MPL";
// Indexed directly by the tier that CombatMusicTier returns, so the order here has to match the
// MUSIC_TIER values. The tier quotes rely on the same order through QUOTE_TIER_FIRST + tier.
constexpr const char* TIER_PLAYLISTS[3] = {"CombatEasy.MPL", "Combat.MPL", "CombatLousy.MPL"};

// Quotes.
constexpr INT32 QUOTE_VICTORY = 35;
constexpr INT32 QUOTE_TIER_FIRST = 29;
constexpr UINT32 QUOTE_VOLUME = 127;
constexpr UINT32 COND_DEAD_DURATION = 9999;

constexpr UINT32 STORY_COMPANION_LEAVES_A = 58;
constexpr UINT32 STORY_COMPANION_LEAVES_B = 54;
// Recruited companions sit in the first party slots, so the companion checks look at slots 0 and 1
// only.
constexpr UINT32 NPC_SLOTS = 2;

// Music tiers: the party is this much stronger or weaker in per cent.
constexpr INT32 TIER_MARGIN = 20;
constexpr INT32 ENCOUNTER_LEVEL_MAX = 50;

bool PartyActionCurrent()
{
    return gpCombat->uiCurrentPartyAction != PARTY_ACTION_NONE;
}

bool ActiveInCombat(const MonsterInfoEntry* p)
{
    return p->fActive != 0 && p->fInCombat != 0;
}

bool HostileInCombat(const MonsterInfoEntry* p, UINT32 uiWorstBound)
{
    return ActiveInCombat(p) && p->ubDisposition == DISP_HOSTILE &&
           MonsterLivesBelow(p, uiWorstBound);
}

// The position of the walk is kept behind NextMonsterInfo: true starts again, false continues. The
// callback cannot stop the walk, since a return inside it only moves on to the next monster.
// Searches therefore collect their answer in a captured flag.
template <typename F> void ForEachMonster(F f)
{
    for (MonsterInfoEntry* p = NextMonsterInfo(true); p != nullptr; p = NextMonsterInfo(false))
        f(p);
}

// A missing group list counts as zero groups, and null entries are skipped. Inactive groups are
// still passed on, so callbacks that care must test fActive and fInCombat themselves.
template <typename F> void ForEachGroup(F f)
{
    const INT32 iGroups =
        gXStatus.plsMonsterGroupList != nullptr ? PLLength(gXStatus.plsMonsterGroupList) : 0;
    for (INT32 i = 0; i < iGroups; ++i)
        if (MonsterGroupEntry* pGroup = GroupInfo(static_cast<UINT32>(i)); pGroup != nullptr)
            f(pGroup);
}

void PrintText(UINT32 uiText, INT32 iBuffer = -1)
{
    PrintCombatMessage(GameTextOrEmpty(uiText), iBuffer);
}

// Each die gives 1..uiSides because Random(n) yields 0..n-1. Two dice of 4 sides give 2..8, and
// zero dice give 0.
UINT32 DiceRoll(UINT32 uiCount, UINT32 uiSides)
{
    UINT32 uiTotal = 0;
    for (UINT32 i = 0; i < uiCount; ++i)
        uiTotal += Random(uiSides) + 1;
    return uiTotal;
}

// Two dice of max(maximum / 20 - 1, 1) sides.
UINT32 RestingStamina(UINT32 uiStaminaMax)
{
    // The cast comes before the subtraction so that a maximum below 20 gives -1 and not a huge
    // unsigned number. A maximum of 100 gives 4 sides and restores 2..8; anything below 60 gives
    // one side and restores exactly 2.
    const INT32 iSides = std::max(static_cast<INT32>(uiStaminaMax / 20) - 1, 1);
    return DiceRoll(2, static_cast<UINT32>(iSides));
}

bool AnyGroupShouldEnterCombat()
{
    bool fAny = false;
    ForEachGroup(
        [&](MonsterGroupEntry* pGroup)
        {
            // Once one group has answered yes, the fAny test keeps GroupShouldEnterCombat from
            // being called for the rest.
            if (!fAny && pGroup->fActive != 0 && pGroup->fInCombat != 0)
                fAny = GroupShouldEnterCombat(pGroup);
        });
    return fAny;
}

// A random active member, BAD_INDEX when none.
INT32 RandomActiveMember()
{
    // Slots of members able to act are packed at the front, so one Random call picks among them
    // with equal chance and no retries. PARTY_SLOTS must not exceed MAX_CHARS.
    INT32 aiSlots[MAX_CHARS];
    UINT32 uiCount = 0;
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
        if (CharLivesBelow(OccupiedChar(iSlot), WORST_CAN_ACT))
            aiSlots[uiCount++] = iSlot;
    return uiCount > 0 ? aiSlots[Random(uiCount)] : BAD_INDEX;
}

// An empty slot is silently ignored, so callers need not check that the member is still there.
void SayQuote(INT32 iSlot, INT32 iQuote, INT32 iValue, INT32 iMode)
{
    if (PCRecord* pPC = OccupiedChar(iSlot); pPC != nullptr)
        GetConversationServices().PlayPCQuote(pPC, iQuote, iValue, iMode, QUOTE_VOLUME);
}

// Names the one being protected, a party member or a monster found by its ID. The occupied check
// comes before gStatus.Char is indexed.
WideString ProtectedName(const Target& target)
{
    if (target.iType == TARGET_TYPE_CHAR && OccupiedChar(target.iChar) != nullptr)
        return CharName(&gStatus.Char[target.iChar]);
    if (target.iType == TARGET_TYPE_MONSTER)
    {
        const MonsterInfoEntry* pMonster =
            MonsterInfoFromID(__LINE__, __FILE__, static_cast<UINT32>(target.iMonsterID), false);
        if (pMonster != nullptr)
            return MonsterName(pMonster, nullptr, false);
    }
    // Reached for another target type, an emptied slot or a monster ID that finds nothing. If the
    // assertion returns, the empty name still lets the caller format its message.
    srAssertFail("FALSE", __FILE__, __LINE__, nullptr);
    return WideString();
}
} // namespace

// ---- initiative -------------------------------------------------------------------------

UINT32 InitiativePhase(INT32 iInitiative)
{
    // Higher initiative gives a lower phase: 12 becomes 78, 120 is held to 89 and becomes 1, and
    // -30 is held to -10 and becomes 100.
    const INT32 iValue = std::clamp(iInitiative, INITIATIVE_MIN, INITIATIVE_MAX);
    return static_cast<UINT32>(INITIATIVE_PHASE_BASE - iValue);
}

namespace
{
// Sets one member's phase for the round from a small roll, the member's own initiative and, for
// attack orders, the bonus of the attacking hand. The caller passes occupied slots, and the orders
// must already be queued because they are read here.
void CharInitiative(INT32 iSlot)
{
    PCRecord* pPC = OccupiedChar(iSlot);
    CharCombatRecord& record = gpCombat->Char[iSlot];
    // A surprised party loses the whole round: each member's order is dropped, the phase becomes 0
    // and the member is marked as having acted. The same happens to a single member in too bad a
    // condition.
    if (!CharLivesBelow(pPC, WORST_CAN_ACT) || gpCombat->fPartySurprised != 0)
    {
        if (pPC != nullptr)
            ClearCharQueuedOrder(iSlot);
        record.uiPhase = 0;
        record.fActed = 1;
        return;
    }
    // The roll adds 0..3. Initiative 12 with a roll of 2 gives 14 and phase 76; a hand bonus of 5
    // would make it 19 and phase 71, both before snapping.
    INT32 iValue = static_cast<INT32>(Random(INITIATIVE_ROLL)) + pPC->iInitiative;
    const INT32 iOrder = CharQueuedOrder(iSlot);
    if (iOrder == ORDER_ATTACK || iOrder == ORDER_ATTACK_SPECIAL)
    {
        const INT32 iHand = FirstAttackHand(iSlot);
        // Guards the Hand array. When FirstAttackHand gives no index in 0..3, the attack goes
        // ahead in this calculation without a bonus.
        if (iHand >= 0 && iHand < 4)
            iValue += pPC->Hand[iHand].iInitiativeBonus;
    }
    record.uiPhase = InitiativePhase(iValue);
    // Aligns the phase with the step used for party movement, so the stored value can differ from
    // 90 minus the initiative.
    SnapCombatPhase(&record.uiPhase, PARTY_MOVE_PHASE_STEP);
    // One chance in five to train the skill by a point, and only while hostile monsters are about,
    // so that quiet rounds give no practice.
    if (gXStatus.uiHostileMonsters > 0 && SkillUsable(pPC, SKILL_INITIATIVE) && Random(5) == 0)
        TrainCharSkill(pPC, SKILL_INITIATIVE, 1, false);
}

void MonsterInitiative(MonsterInfoEntry* p)
{
    MonsterCombatState* pCombat = MonsterCombat(p);
    if (p->fInCombat == 0 || pCombat == nullptr)
        return;
    // Monsters that are not hostile share the party's surprise; hostile ones have their own flag.
    const bool fSideSurprised = p->ubDisposition == DISP_HOSTILE ? gpCombat->fMonstersSurprised != 0
                                                                 : gpCombat->fPartySurprised != 0;
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(p);
    if (p->uiHP == 0 || p->uiWorstCondition > WORST_CAN_TURN || fSideSurprised ||
        pSpecies == nullptr)
    {
        // Overrides the action picked earlier by ChooseAllMonsterCombatActions. Without this, a
        // surprised or helpless monster would still be announced as defending or protecting.
        p->iCombatAction = MONSTER_ACTION_NONE;
        pCombat->uiPhase = 0;
        pCombat->fActed = 1;
        return;
    }
    // The base value comes from the species record, so monsters of one kind differ only by the
    // roll of 0..3.
    const INT32 iValue = static_cast<INT32>(Random(INITIATIVE_ROLL)) + pSpecies->ubInitiative;
    pCombat->uiPhase = InitiativePhase(iValue);
    SnapCombatPhase(&pCombat->uiPhase, PARTY_MOVE_PHASE_STEP);
}
} // namespace

// Needs the queued orders and the chosen monster actions to be in place, because it reads the
// former and may cancel both. The phase of a party action is worked out after those of the
// members, and only when such an action is current.
void CalcRoundInitiative()
{
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
        if (OccupiedChar(iSlot) != nullptr)
            CharInitiative(iSlot);
    if (PartyActionCurrent())
        CalcPartyActionPhase();
    ForEachMonster(MonsterInitiative);
}

// ---- starting a round ----------------------------------------------------------------------

namespace
{
// Works in two passes. The first clears every member's round state and recalculates armour
// classes; the second rolls for the round ability once the combat targets have been refreshed for
// the whole party.
void ResetCharsForRound()
{
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        PCRecord* pPC = OccupiedChar(iSlot);
        if (pPC == nullptr)
            continue;
        CharCombatRecord& record = gpCombat->Char[iSlot];
        record.fWeaponsSwapped = 0;
        record.fBerserk = 0;
        record.uiRoundNotes[0] = record.uiRoundNotes[1] = 0;
        record.uiAttackNote = 0;
        record.uiBasePhase = 0;
        // Members unable to act start the round as already done, so nothing waits for them.
        record.fActed = CharLivesBelow(pPC, WORST_CAN_ACT) ? 0 : 1;
        record.fDefendFirst = 0;
        // The hand attacks' counters of the round.
        record.uiTurnsToFace = 0;
        record.uiRetargets = 0;
        record.uiInterceptions = 0;
        record.Best[0] = record.Best[1] = HandBestResult{};
        CalcArmorClasses(pPC);
    }
    RefreshCombatTargets();
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        PCRecord* pPC = OccupiedChar(iSlot);
        if (pPC == nullptr)
            continue;
        CharCombatRecord& record = gpCombat->Char[iSlot];
        record.fAbilityProc = 0;
        // The ability needs a plain attack order (ORDER_ATTACK_SPECIAL does not count) and a
        // counter at zero. The class-level scaling gives the chance in per cent: a result of 24
        // succeeds on rolls 0..23.
        if (CharQueuedOrder(iSlot) == ORDER_ATTACK && CharHasAbility(pPC, ABILITY_ROUND_PROC) &&
            CharAbilityCounter(pPC, ABILITY_ROUND_PROC) == 0 &&
            Random(100) <
                static_cast<UINT8>(ScaleByClassLevel(pPC, ABILITY_ROUND_PROC, ABILITY_PROC_SCALE)))
            record.fAbilityProc = 1;
    }
}

void ResetMonstersForRound()
{
    ForEachMonster(
        [](MonsterInfoEntry* p)
        {
            MonsterCombatState* pCombat = MonsterCombat(p);
            if (p->fInCombat == 0 || pCombat == nullptr)
                return;
            pCombat->fBerserk = 0;
            // The attack counters of the round.
            pCombat->uiTurnsToFace = 0;
            pCombat->uiRetargets = 0;
            pCombat->uiInterceptions = 0;
            pCombat->uiRoundAttackNotes[0] = pCombat->uiRoundAttackNotes[1] = 0;
            pCombat->uiRoundAttackNote = 0;
            // Every monster in combat starts as not having acted, even a helpless one.
            // MonsterInitiative sets the flag again for those who lose their turn, so this reset
            // has to run before it.
            pCombat->fActed = 0;
            pCombat->fSpeedSet = 0;
            // Carries on from round to round, unlike the counters above, which start each round at
            // zero.
            ++pCombat->uiRoundsNotEngaged;
            // Rolls 0..74 succeed, so a monster is allowed to move in three rounds out of four on
            // average.
            pCombat->fMayMove = Random(100) < MAY_MOVE_CHANCE ? 1 : 0;
        });
}

// Runs after initiative, when the actions of surprised and helpless monsters have already been
// cleared. The message setting and the test for a party action apply to the members' lines only,
// not to the monsters'.
void AnnounceDefenders()
{
    if (gConfig.fDetailedCombatMessages != 0 && !PartyActionCurrent())
    {
        for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
        {
            const PCRecord* pPC = OccupiedChar(iSlot);
            if (pPC == nullptr || !CharCanAct(iSlot) || !CharQueuedOrderValid(iSlot))
                continue;
            const INT32 iOrder = CharQueuedOrder(iSlot);
            if (iOrder == ORDER_DEFEND)
                PrintCombatMessage(
                    FormatToWideString(GameTextOrEmpty(TEXT_DEFENDS), CharName(pPC).c_str()));
            else if (Target target;
                     iOrder == ORDER_PROTECT && CharQueuedOrderTarget(iSlot, &target))
                PrintCombatMessage(FormatToWideString(GameTextOrEmpty(TEXT_PROTECTS),
                                                      CharName(pPC).c_str(),
                                                      ProtectedName(target).c_str()));
        }
    }
    ForEachMonster(
        [](MonsterInfoEntry* p)
        {
            if (p->fInCombat == 0 || !MonsterLivesBelow(p, WORST_CAN_TURN))
                return;
            const WideString name = MonsterName(p, nullptr, false);
            if (p->iCombatAction == MONSTER_ACTION_DEFEND)
                PrintCombatMessage(FormatToWideString(GameTextOrEmpty(TEXT_DEFENDS), name.c_str()));
            else if (p->iCombatAction == MONSTER_ACTION_PROTECT)
            {
                Target target;
                LoadTarget(p->Target, &target, "monster protect target");
                PrintCombatMessage(FormatToWideString(GameTextOrEmpty(TEXT_PROTECTS), name.c_str(),
                                                      ProtectedName(target).c_str()));
            }
        });
}
} // namespace

// Opens a round: promotes the next party action to the current one, clears the per-round state,
// lets the monsters choose, then hands out phases. Members' orders have to be queued beforehand.
void StartCombatRound()
{
    // Has to come first, because it looks at the round number before it is raised and at the last
    // party action's status before it is reset. Noise is made at the opening of a fight with
    // hostiles in view, or after a completed party action.
    if ((gpCombat->uiRound == 0 && gpCombat->fHostilesSeen != 0) ||
        gpCombat->uiCurrentPartyActionStatus == ACTION_STATUS_FINISHED)
        MakeCombatNoise();
    // When this setting is on, an open submenu is rebuilt, pending targeting survives and orders
    // stay open through the round. When it is off, all three are closed down here.
    const bool fContinuous = gConfig.fCombatPause != 0;
    MainScreenServices& screen = GetMainScreenServices();
    if (screen.MGSSubmenuOpen())
    {
        if (fContinuous)
            screen.MGSRebuildSubmenu();
        else
            screen.MGSCloseSubmenu();
    }
    if (!fContinuous && TargetingPending())
        SetTargetingMode(0);
    gpCombat->fRoundInProgress = 1;
    gpCombat->uiFallenChars = 0;
    // Starts as true for each round. If it is still set when the round ends, the round may count
    // as quiet.
    gpCombat->fOnlyDefended = 1;
    screen.MGSClearHoverTargets();
    // The next action is copied before it is cleared below; the reverse order would lose it.
    gpCombat->uiCurrentPartyAction = gpCombat->uiNextPartyAction;
    gpCombat->uiCurrentPartyActionStatus = ACTION_STATUS_NOT_STARTED;
    RefreshMovementPanel();
    gpCombat->uiNextPartyAction = PARTY_ACTION_NONE;
    if (!fContinuous)
    {
        SetInterfaceBusy();
        gpCombat->fOrdersOpen = 0;
    }
    ++gpCombat->uiRound;
    ++guiNavCombatRound;
    if (PartyActionCurrent())
        StartRoundPartyMove(gpCombat->uiCurrentPartyAction);
    else
        gXStatus.flPartyMoveDistLimit = 0.0f;
    // The round begins one step in, not at phase 0, which marks those without a turn.
    gpCombat->uiPhase = CombatPhaseStep();
    // The round number is shown only when there is something to fight. It was raised above, so the
    // first round reads as 1.
    if (AnyHostileOrder())
    {
        PrintCombatMessage(u"", MESSAGE_BUFFER_STATUS);
        PrintCombatMessage(FormatToWideString(GameTextOrEmpty(TEXT_ROUND), gpCombat->uiRound),
                           MESSAGE_BUFFER_STATUS);
    }
    // The order of the next calls matters. The resets clear flags that initiative may set again,
    // and the monsters must choose before CalcRoundInitiative cancels the choices of those who
    // cannot act.
    ResetCharsForRound();
    ResetMonstersForRound();
    ++gpCombat->uiRoundsSinceHostileAct;
    ChooseAllMonsterCombatActions();
    CalcRoundInitiative();
    screen.MGSRefreshPortraits();
    screen.MGSRedrawMonsterGroups();
    screen.MGSRefreshCombatPanel(COMBAT_PANEL_EVERY_SLOT);
    AnnounceDefenders();
    gpCombat->fFirstActorOfRound = 1;
}

// ---- skill practice ------------------------------------------------------------------------

void PracticeCombatSkills(INT32 iSlot)
{
    PCRecord* pPC = OccupiedChar(iSlot);
    if (pPC == nullptr || gpCombat == nullptr)
        return;
    CharCombatRecord& record = gpCombat->Char[iSlot];
    // Turns the practice gathered during the round into skill training. Each record is counted
    // down to zero, so a second call gives nothing twice.
    for (PracticeRecord& practice : record.Practice)
    {
        // Chance in per cent that one count of practice teaches anything. Strong practice is
        // tested first, so it gets 75 even when its first skill is the one that otherwise gets 50.
        const UINT32 uiChance = practice.fStrong != 0                      ? 75
                                : practice.uiSkillA == SKILL_PRACTICE_HALF ? 50
                                                                           : 100;
        for (; practice.uiCount > 0; --practice.uiCount)
        {
            // A failed roll still uses up the count, because continue runs the loop's decrement.
            if (Random(100) >= uiChance)
                continue;
            // Strong practice picks evenly among three skills, the third being
            // SKILL_PRACTICE_EXTRA; other practice picks between its own two. Four strong counts
            // thus train three points on average, about one for each skill.
            const UINT32 uiPick = Random(practice.fStrong != 0 ? 3 : 2);
            const UINT32 uiSkill = uiPick == 0   ? practice.uiSkillA
                                   : uiPick == 1 ? practice.uiSkillB
                                                 : SKILL_PRACTICE_EXTRA;
            TrainCharSkill(pPC, uiSkill, 1, false);
            // When the second skill is SKILL_PRACTICE_PAIR, a point in the first skill has one
            // chance in four of being doubled.
            if (uiPick == 0 && practice.uiSkillB == SKILL_PRACTICE_PAIR && Random(100) < 25)
                TrainCharSkill(pPC, uiSkill, 1, false);
        }
    }
    // These skills keep a used flag and not a count. However often one was used, it earns a single
    // award of 2, and clearing the flag keeps the award from repeating next round.
    for (UINT32 uiSkill : ROUND_TRAINED_SKILLS)
    {
        if (record.afSkillUsed[uiSkill] == 0)
            continue;
        TrainCharSkill(pPC, uiSkill, ROUND_TRAINED_AMOUNT, false);
        record.afSkillUsed[uiSkill] = 0;
    }
}

// ---- ending a round ----------------------------------------------------------------------

namespace
{
void RestPartyAtRoundEnd()
{
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        PCRecord* pPC = OccupiedChar(iSlot);
        if (pPC == nullptr)
            continue;
        // Looks at the running order, the one carried out this round, and not at what may be
        // queued for the next. Two conditions rest a member in the same way as defending does.
        if (CharRunningOrder(iSlot) == ORDER_DEFEND ||
            pPC->uiWorstCondition == COND_RESTS_STAMINA_A ||
            pPC->uiWorstCondition == COND_RESTS_STAMINA_B)
        {
            UINT32 uiAmount = RestingStamina(pPC->uiStaminaMax);
            // The ability multiplies the rolled amount and drops the fraction: a roll of 5 with a
            // factor of 1.5 restores 7.
            if (CharHasAbility(pPC, ABILITY_STAMINA_REST))
                uiAmount = static_cast<UINT32>(
                    uiAmount * ScaleByClassLevel(pPC, ABILITY_STAMINA_REST, ABILITY_STAMINA_SCALE));
            RestoreCharStamina(iSlot, uiAmount, pPC->uiStamina < pPC->uiStaminaMax);
        }
        PracticeCombatSkills(iSlot);
        // Worked out again because conditions may have changed during the round.
        gpCombat->Char[iSlot].fActed = CharLivesBelow(pPC, WORST_CAN_ACT) ? 0 : 1;
        CalcArmorClasses(pPC);
    }
}

void RestMonstersAtRoundEnd()
{
    ForEachMonster(
        [](MonsterInfoEntry* p)
        {
            MonsterCombatState* pCombat = MonsterCombat(p);
            if (p->fInCombat == 0 || pCombat == nullptr)
                return;
            if (p->iCombatAction == MONSTER_ACTION_DEFEND ||
                p->uiWorstCondition == COND_RESTS_STAMINA_A ||
                p->uiWorstCondition == COND_RESTS_STAMINA_B)
                RestoreMonsterStamina(p, RestingStamina(p->uiStaminaMax), false);
            // The cooldown falls only in rounds without a special action, so a value of 3 takes
            // three such rounds to run out. The test for zero keeps the unsigned counter from
            // wrapping.
            if (p->iCombatAction != MONSTER_ACTION_SPECIAL && pCombat->ubSpecialCooldown > 0)
                --pCombat->ubSpecialCooldown;
        });
}

void FallenQuotes()
{
    if (gpCombat->uiFallenChars == 0 || !AnyPartyMemberActive())
        return;
    // A lone member left standing gets the single-member quote however many fell. With more
    // survivors, a quote needs at least two fallen in this round; one fallen passes without
    // comment.
    if (CountActivePartyMembers() == 1)
        GetConversationServices().FallenMemberQuote();
    else if (gpCombat->uiFallenChars > 1)
        GetConversationServices().FallenMembersQuote();
}
} // namespace

// Closes the round: finishes movement, settles surprise and the quiet count, advances time, rests
// both sides, then updates groups and sight so the next round starts from current targets.
void EndCombatRound()
{
    gpCombat->fPausedSinceRoundEnd = 0;
    if (gXStatus.fPartyMovementMode != 0)
        FinishPartyMove();
    if (gConfig.fCombatPause == 0)
        gpCombat->uiNextPartyAction = PARTY_ACTION_NONE;
    // Formation changes asked for during the round take effect only here, after any party move has
    // finished.
    ApplyRequestedFormation(&gXStatus.RequestedFormation, &gStatus.Formation);
    if (gXStatus.uiHostileMonsters > 0)
    {
        PrintCombatMessage(
            FormatToWideString(GameTextOrEmpty(TEXT_END_OF_ROUND), gpCombat->uiRound));
        PlaySoundFile(END_TURN_SOUND);
    }
    // Surprise lasts for one round. Initiative has already used both flags, and leaving them set
    // would cost that side the next round as well.
    gpCombat->fPartySurprised = 0;
    gpCombat->fMonstersSurprised = 0;
    // A round with more than defending resets the count. A purely defensive round raises it only
    // if no group still wants to fight; otherwise the count stays as it was.
    if (gpCombat->fOnlyDefended == 0)
        gpCombat->uiQuietRounds = 0;
    else if (!AnyGroupShouldEnterCombat())
        ++gpCombat->uiQuietRounds;
    // Each round takes two minutes on the day clock.
    AdvanceDayClock(ROUND_DAY_CLOCK_MS);
    MainScreenServices& screen = GetMainScreenServices();
    // The level's hazard hurts once more each round, beside the game turn
    // that the round's day-clock time may complete.
    if (GetLevelServices().CurrentLevelHasHazard())
        HazardDamage(ROUND_HAZARD_DICE);
    screen.MGSRefreshCombatPanel(COMBAT_PANEL_EVERY_SLOT);
    gpCombat->fRoundInProgress = 0;
    gpCombat->fOrdersOpen = 1;
    FallenQuotes();
    RestPartyAtRoundEnd();
    RestMonstersAtRoundEnd();
    screen.MGSRefreshPortraits();
    screen.MGSRedrawMonsterGroups();
    screen.MGSRefreshCombatPanel(COMBAT_PANEL_EVERY_SLOT);
    // Groups leave, give up or change their plans before sight and targets are refreshed, so the
    // facing step below works on the updated state.
    UpdateGroupsLeavingCombat();
    UpdateGiveUpChase();
    UpdateMonsterGroupsAI();
    IdentifyMonsterGroups();
    RefreshMonsterSight();
    RefreshMonsterSightMonsters();
    RefreshCombatTargets();
    ForEachMonster(
        [](MonsterInfoEntry* p)
        {
            // Turns each able monster with a 3D object towards its nearest seen target. Helpless
            // monsters and those with COND_CANNOT_TURN keep their facing.
            if (p->fInCombat == 0 || !MonsterLivesBelow(p, WORST_CAN_TURN) ||
                MonsterHasCondition(p, COND_CANNOT_TURN) || p->p3D == nullptr)
                return;
            Target nearest;
            // A distance of NO_TARGET_DISTANCE or more means nothing was found, and nearest must
            // not be used.
            if (NearestTarget(p, VIS_SEEN, &nearest) >= NO_TARGET_DISTANCE)
                return;
            // Stays null for a party member as target, or for a monster ID that finds nothing;
            // both cases take the else branch below.
            MonsterInfoEntry* pOther =
                nearest.iType == TARGET_TYPE_MONSTER
                    ? MonsterInfoFromID(__LINE__, __FILE__, static_cast<UINT32>(nearest.iMonsterID),
                                        false)
                    : nullptr;
            if (pOther != nullptr)
                GetObjectServices().Monster3DFaceMonster(p->p3D, pOther->p3D, false);
            else
                GetObjectServices().Monster3DGetInfo(p->p3D, false);
        });
}

// ---- the end of combat --------------------------------------------------------------------

namespace
{
// Monsters with COND_HOSTILE_SIDE are looked for whatever their disposition. Their presence keeps
// a final check from ending the fight although the hostile count is zero.
bool AnyTurnedMonsterInCombat()
{
    bool fAny = false;
    ForEachMonster(
        [&](MonsterInfoEntry* p)
        { fAny = fAny || (ActiveInCombat(p) && MonsterHasCondition(p, COND_HOSTILE_SIDE)); });
    return fAny;
}

void PartyWipedOut()
{
    PrintText(TEXT_PARTY_LOST);
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        const PCRecord* pPC = OccupiedChar(iSlot);
        // Members already at 0 HP with a condition of 18 or worse are left as they are. Anyone
        // else, even if merely helpless, is made dead.
        if (pPC != nullptr && (pPC->uiHP > 0 || pPC->uiWorstCondition < WORST_ALIVE))
            AddCharCondition(iSlot, COND_DEAD, COND_DEAD_DURATION, 0, false, false);
    }
    EndCombat(false);
}

void Victory()
{
    PrintText(TEXT_VICTORY);
    // Everything needed from gpCombat is read before EndCombat, which deletes it.
    const UINT32 uiKills = gpCombat->uiKills;
    const WideString kills = WidenAscii(uiKills == 1 ? "kill" : "kills");
    PrintCombatMessage(FormatToWideString(GameTextOrEmpty(TEXT_KILLS), uiKills, kills.c_str()));
    PlayMusic(WIN_PLAYLIST, 0, 1);
    UpdateMusic();
    StartLevelMusic(1, 0);
    // The victory quote is kept for fights that were not easy, judged by the tier
    // ChooseCombatMusic stored when it picked the music.
    if (gCombatHistory.iLastMusicTier != MUSIC_TIER_EASY)
        if (const INT32 iSlot = RandomActiveMember(); iSlot != BAD_INDEX)
            SayQuote(iSlot, QUOTE_VICTORY, 2, 1);
    EndCombat(false);
}
} // namespace

// Returns true when the fight has been ended. EndCombat has then deleted gpCombat, so a caller
// must not use it after a true result.
bool CheckCombatOver(bool fFinalCheck)
{
    if (gpCombat == nullptr)
        return false;
    const bool fPartyActive = AnyPartyMemberActive();
    // The count has to be brought up to date before the foes are tested below.
    UpdateHostileMonsterCount();
    if (!fPartyActive)
    {
        PartyWipedOut();
        return true;
    }
    const bool fFoesLeft = gXStatus.uiHostileMonsters > 0 || AnyTurnedMonsterInCombat();
    // The fight goes on unless this is a final check with no foes left, or two quiet rounds have
    // passed. With no foes, an ordinary check and one quiet round it continues; with two quiet
    // rounds it ends even if foes remain.
    if (!(fFinalCheck && !fFoesLeft) && gpCombat->uiQuietRounds < QUIET_ROUNDS_TO_END)
        return false;
    if (gpCombat->uiKills > 0)
    {
        Victory();
        return true;
    }
    // Nothing is printed here, because EndCombat gives its own message whenever hostiles were
    // seen.
    if (gpCombat->fHostilesSeen != 0)
    {
        StartLevelMusic(1, 1);
        EndCombat(false);
        return true;
    }
    PrintText(TEXT_NO_KILLS);
    if (AnyTimedEffect())
    {
        PrintText(TEXT_EFFECTS_LAST);
        StartLevelMusic(1, 1);
    }
    EndCombat(false);
    return true;
}

namespace
{
void AwardExperience()
{
    // Returning on zero active members also protects the division below. A fight that earned no
    // experience is not counted in the level's statistics either.
    const UINT32 uiActive = CountActivePartyMembers();
    if (uiActive == 0 || gpCombat->uiExperience == 0)
        return;
    const INT32 iLevel = gStatus.iCurrentLevel;
    if (iLevel >= 0 && static_cast<UINT32>(iLevel) < STATISTICS_LEVELS)
        ++gStatus.LevelStats[iLevel].usCombatsFought;
    // The remainder is dropped and the bonus is added undivided: 100 points among 3 members give
    // 33 each, and a bonus of 10 makes the amount passed on 43.
    const UINT32 uiShare = gpCombat->uiExperience / uiActive;
    AddPartyExperience(uiShare + gpCombat->uiExperienceBonus, 1);
    MarkKilledSpeciesKnown();
}
} // namespace

// Takes the game out of combat and frees the combat record. Whatever reads gpCombat must come
// before the delete; work for the peaceful state comes after it. When the party is leaving the
// level, the dying monsters and the day clock are left alone.
void EndCombat(bool fLeavingLevel)
{
    // Makes a second call harmless, since the first one leaves gpCombat null.
    if (gpCombat == nullptr)
        return;
    if (gpCombat->uiCurrentPartyActionStatus == ACTION_STATUS_IN_PROGRESS)
        FinishPartyMove();
    CloseMovementPanel();
    MainScreenServices& screen = GetMainScreenServices();
    screen.MGSRefreshCombatPanel(COMBAT_PANEL_EVERY_SLOT);
    ClearAllTargetIndicators();
    SetTargetingMode(0);
    RemoveConditionEverywhere(COND_ENDS_WITH_COMBAT);
    RemovePartyCondition(COND_HOSTILE_SIDE);
    ClearPartyEnchantments();
    EndCombatSpellEffects();
    if (!fLeavingLevel)
        MonstersStartDying();
    ForEachGroup(
        [](MonsterGroupEntry* pGroup)
        {
            if (pGroup->fInCombat != 0)
                GroupLeavesCombat(pGroup);
        });
    if (gpCombat->fHostilesSeen != 0)
        PrintText(TEXT_HOSTILES_GONE);
    AwardExperience();

    // Read by ChooseCombatMusic: for two minutes, another fight of the same tier starts without a
    // tier quote.
    gCombatHistory.uiMusicCooldownUntil = GetTickCount32() + MUSIC_COOLDOWN_MS;
    gpCombat->uiNextPartyAction = PARTY_ACTION_NONE;
    screen.MGSCloseSubpanel(false);
    RestoreFormationAfterCombat();
    RestoreSwappedWeapons();

    gXStatus.fCombatMode = 0;
    // Search mode is switched back on from the record while it still exists.
    if (gpCombat->fSearchWasOn != 0)
        gStatus.fSearchMode = 1;
    screen.RefreshRadarRange();
    screen.MGSRefreshLevelUpButtons();
    screen.MGSRefreshCombatPanel(COMBAT_PANEL_EVERY_SLOT);
    // Asked once and kept, so the icons here and the quotes and autosave at the end follow the
    // same answer.
    const bool fMainScreen = screen.MGSIsCurrent();
    if (fMainScreen)
        screen.MGSClearCombatSpellIcons();
    // The message box returns to exploration only if the player is not casting, selecting an item
    // or talking to an NPC.
    if (gXStatus.fSpellCastMode == 0 && gXStatus.fItemSelectMode == 0 &&
        gXStatus.fNPCInteractionMode == 0)
        screen.MGSTextBoxSelectBuffer(MESSAGE_BUFFER_EXPLORATION);
    delete gpCombat;
    // A null gpCombat is how CheckCombatOver, EndCombat and others recognise that no fight is
    // running.
    gpCombat = nullptr;

    GetObjectServices().Monster3DSetCombatMode(true);
    GetObjectServices().Monster3DUnfreezeAll();
    if (!fLeavingLevel)
        SetDayClockRunning(true);
    ResetMonsterMovesAfterCombat();
    // Armour classes are recalculated once the combat enchantments and the combat record are gone.
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
        if (PCRecord* pPC = OccupiedChar(iSlot); pPC != nullptr)
            CalcArmorClasses(pPC);
    if (screen.MGSWorldPaused())
        screen.MGSResumeWorld();
    ClearPartyMovementHolds();
    screen.MGSRedrawMonsterGroups();
    ResetSoundOcclusionTimer(SOUND_OCCLUSION_AFTER_COMBAT_MS);
    if (fMainScreen)
    {
        AnnounceEndOfCombatQuotes();
        // Saved last, so the save holds the state after combat with nothing left to clean up.
        AutoSaveGame(false);
    }
}

// ---- combat music ---------------------------------------------------------------------

INT32 CombatMusicTier(UINT32 uiStrength, UINT32 uiEncounterLevel)
{
    // A level of 0 is raised to 1 to avoid dividing by zero.
    const UINT32 uiLevel = uiEncounterLevel == 0 ? 1 : uiEncounterLevel;
    // Difference in per cent: strength 12 against level 10 gives 20 and is easy, 11 gives 10 and
    // is normal, 8 gives -20 and is lousy. Both margins are inclusive.
    const INT32 d = static_cast<INT32>(uiStrength * 100 / uiLevel) - 100;
    if (d >= TIER_MARGIN)
        return MUSIC_TIER_EASY;
    return d <= -TIER_MARGIN ? MUSIC_TIER_LOUSY : MUSIC_TIER_NORMAL;
}

namespace
{
UINT32 EncounterXP()
{
    UINT32 uiXP = 0;
    ForEachMonster(
        [&](MonsterInfoEntry* p)
        {
            const MonsterDBRecord* pSpecies = MonsterDBFromInfo(p);
            if (!HostileInCombat(p, WORST_ALIVE) || pSpecies == nullptr || p->uiHPMax == 0)
                return;
            // Wounded monsters count for less. One with 45 of 60 HP and a value of 200 adds 75 per
            // cent of it, 150. A maximum of 0 was skipped above because it is the divisor.
            uiXP += (p->uiHP * 100 / p->uiHPMax) * MonsterXPValue(pSpecies) / 100;
        });
    return uiXP;
}

// trunc((XP^0.29 - 3.5) x 0.5) as a signed byte, held to 0..50.
UINT32 EncounterLevelOf(UINT32 uiXP)
{
    // 10000 XP gives about 5.5 and so level 5. No XP gives -1.75, which is cut to -1 and held to
    // 0.
    const double flLevel = (std::pow(static_cast<double>(uiXP), 0.29) - 3.5) * 0.5;
    const INT32 iLevel = static_cast<INT8>(static_cast<INT32>(flLevel));
    return static_cast<UINT32>(std::clamp(iLevel, 0, ENCOUNTER_LEVEL_MAX));
}

bool CompanionSidesWithFoes(INT32 iSlot)
{
    if (iSlot >= static_cast<INT32>(NPC_SLOTS))
        return false;
    const INT32 iFaction = RecruitedNPCFaction(iSlot);
    // Factions below 2 take no side, so such companions do not match any group.
    if (iFaction < 2)
        return false;
    bool fSides = false;
    // One active hostile group in combat is enough, if its species is allied with the companion's
    // faction.
    ForEachGroup(
        [&](MonsterGroupEntry* pGroup)
        {
            const MonsterDBRecord* pSpecies = GroupMonsterDB(pGroup);
            fSides = fSides || (pGroup->fActive != 0 && pGroup->fInCombat != 0 &&
                                pGroup->ubDisposition == DISP_HOSTILE && pSpecies != nullptr &&
                                pSpecies->iAlliedFaction == iFaction);
        });
    return fSides;
}

UINT32 PartyStrength()
{
    UINT32 uiCount = 0;
    UINT32 uiLevels = 0;
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        const PCRecord* pPC = OccupiedChar(iSlot);
        // A companion who would side with the foes adds no strength, and neither do members who
        // are no longer alive.
        if (!CharLivesBelow(pPC, WORST_ALIVE) || CompanionSidesWithFoes(iSlot))
            continue;
        ++uiCount;
        uiLevels += pPC->uiExpLevel;
    }
    if (uiCount == 0)
        return 0;
    // Adding 0.5 rounds to the nearest whole number. Six members of level 10 give 60 / 6 = 10;
    // four give 40 / 4.9, about 8.2, so 8. Fewer members therefore count for less at the same
    // level.
    return static_cast<UINT32>(uiLevels / std::sqrt(6.0 * uiCount) + 0.5);
}
} // namespace

void ChooseCombatMusic()
{
    const UINT32 uiLevel = EncounterLevelOf(EncounterXP());
    const INT32 iTier = CombatMusicTier(PartyStrength(), uiLevel);
    PlayMusic(TIER_PLAYLISTS[iTier], 0, 1);
    // The signed difference still works when the tick counter wraps, provided the two times are
    // less than about 24.8 days apart.
    const bool fCooling =
        static_cast<INT32>(GetTickCount32() - gCombatHistory.uiMusicCooldownUntil) < 0;
    const bool fSurprised = gpCombat != nullptr && gpCombat->fPartySurprised != 0;
    // No quote is spoken when the party was surprised, or when a fight of the same tier follows
    // within the cooldown. A different tier gets its quote at once.
    if (!fSurprised && !(fCooling && iTier == gCombatHistory.iLastMusicTier))
        if (const INT32 iSlot = RandomActiveMember(); iSlot != BAD_INDEX)
            SayQuote(iSlot, QUOTE_TIER_FIRST + iTier, 0, 0);
    ++gCombatHistory.auiCombatsByTier[iTier];
    // Stored only after the comparison above. Victory reads it later to decide on its quote.
    gCombatHistory.iLastMusicTier = iTier;
    RememberCompanionFlags();
}

// ---- surprise -----------------------------------------------------------------------------

namespace
{
bool WatchRollFails()
{
    // A party that is not resting needs no watch, so the roll cannot fail.
    if (gXStatus.fResting == 0)
        return false;
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        const PCRecord* pPC = OccupiedChar(iSlot);
        if (pPC == nullptr || pPC->uiHP == 0 || pPC->uiWorstCondition > WORST_WATCH)
            continue;
        // The first fit member in slot order keeps watch and the rest are not tried. With an
        // attribute of 60 the roll succeeds on 0..29, so it fails 70 times in 100.
        return Random(100) >= pPC->Attribute[WATCH_ATTRIBUTE].uiCurrent / 2;
    }
    // With nobody fit to watch, the roll counts as failed.
    return true;
}

bool PartySurprisedBySight()
{
    bool fSeesOne = false;
    ForEachMonster(
        [&](MonsterInfoEntry* p) {
            fSeesOne = fSeesOne || (HostileInCombat(p, WORST_SEEN_HOSTILE) && p->fSeenByParty == 1);
        });
    // Seeing no hostile is surprise in itself. If one is seen, a resting party must still pass the
    // watch roll.
    return !fSeesOne || WatchRollFails();
}

bool MonstersSeeParty()
{
    bool fSees = false;
    ForEachMonster(
        [&](MonsterInfoEntry* p) {
            fSees =
                fSees || (HostileInCombat(p, WORST_SEEN_HOSTILE) && p->PartySight.fSeesParty == 1);
        });
    return fSees;
}
} // namespace

// Decides which side, if either, loses the first round. Its flags are read by the initiative code
// and cleared by EndCombatRound.
void SetUpSurprise(bool fPlayerStarted)
{
    UINT32 uiPartyText = TEXT_SURPRISED;
    bool fParty = false;
    // A fight the player started cannot surprise the party by sight, but the moving and searching
    // rolls below still apply.
    if (!fPlayerStarted && gStatus.fNoSightSurprise == 0)
        fParty = PartySurprisedBySight();
    if (!fParty)
    {
        // A second way to be surprised, one chance in five. MovementFlag100 is tested first, so
        // when search mode is on too there is still only one roll.
        if (MovementFlag100())
        {
            fParty = Random(100) < SURPRISE_CHANCE;
            uiPartyText = TEXT_SURPRISED_MOVING;
        }
        else if (gStatus.fSearchMode != 0)
        {
            fParty = Random(100) < SURPRISE_CHANCE;
            uiPartyText = TEXT_SURPRISED_SEARCHING;
        }
    }
    bool fMonsters = !MonstersSeeParty() && gXStatus.fResting == 0;
    // If both sides are surprised, the two cancel out and everyone acts.
    if (fParty && fMonsters)
        fParty = fMonsters = false;
    gpCombat->fPartySurprised = fParty ? 1 : 0;
    gpCombat->fMonstersSurprised = fMonsters ? 1 : 0;
    if (fParty)
    {
        // Orders stay closed for the lost round; EndCombatRound opens them again.
        gpCombat->fOrdersOpen = 0;
        PrintText(uiPartyText);
    }
    if (fMonsters)
        PrintText(TEXT_MONSTERS_SURPRISED);
}

// ---- round-start and end-of-combat tests
// ---------------------------------------------------------

bool AnyHostileOrder()
{
    // A companion who has refused the fight and can still act gives false at once, whatever foes
    // or orders there are.
    for (INT32 iSlot = 0; iSlot < static_cast<INT32>(NPC_SLOTS); ++iSlot)
        if (gpCombat->afCompanionSpoke[iSlot] != 0 &&
            CharLivesBelow(OccupiedChar(iSlot), WORST_CAN_ACT))
            return false;
    bool fHostile = false;
    ForEachMonster([&](MonsterInfoEntry* p)
                   { fHostile = fHostile || HostileInCombat(p, WORST_CAN_TURN); });
    // A hostile monster able to take its turn is enough by itself, without any order from the
    // party. Only when there is none are the members' queued orders examined.
    if (fHostile)
        return true;
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        const PCRecord* pPC = OccupiedChar(iSlot);
        if (pPC != nullptr && pPC->uiHP > 0 && CharQueuedOrderValid(iSlot) &&
            CharOrderIsHostile(iSlot, CharQueuedOrder(iSlot)))
            return true;
    }
    return false;
}

namespace
{
bool EntriesActive(const SpellEffectEntry* pEntries, UINT32 uiCount)
{
    for (UINT32 i = 0; i < uiCount; ++i)
        if (pEntries[i].fActive != 0)
            return true;
    return false;
}
} // namespace

// Looks at party enchantments, then the effects of the fight, then each monster. It also works
// without a combat record, when only the other two sources are examined.
bool AnyTimedEffect()
{
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
        if (const PCRecord* pPC = OccupiedChar(iSlot);
            pPC != nullptr && CharEnchantmentRunning(pPC))
            return true;
    if (gpCombat != nullptr && (EntriesActive(gpCombat->EffectsA, COMBAT_EFFECTS_A) ||
                                EntriesActive(gpCombat->EffectsB, COMBAT_EFFECTS_B)))
        return true;
    bool fAny = false;
    ForEachMonster(
        [&](MonsterInfoEntry* p)
        {
            const MonsterCombatState* pCombat = MonsterCombat(p);
            fAny = fAny || MonsterEnchantmentRunning(p) ||
                   (pCombat != nullptr && (EntriesActive(pCombat->EffectsA, COMBAT_EFFECTS_A) ||
                                           EntriesActive(pCombat->EffectsB, COMBAT_EFFECTS_B))) ||
                   (p->fActive != 0 && p->uiHP > 0 && p->fDiedAtCombatEnd != 0);
        });
    return fAny;
}

// Handles one companion per call and returns true if one speaks up; the other gets a turn on a
// later call. It needs gpCombat, where the record of who has spoken is kept.
bool CompanionRefusesFight()
{
    for (INT32 iSlot = 0; iSlot < static_cast<INT32>(NPC_SLOTS); ++iSlot)
    {
        const PCRecord* pPC = OccupiedChar(iSlot);
        if (pPC == nullptr || pPC->uiHP == 0 || pPC->uiWorstCondition > WORST_WATCH ||
            gpCombat->afCompanionSpoke[iSlot] != 0)
            continue;
        if (!CompanionSidesWithFoes(iSlot) || !CompanionCanLeave(iSlot))
            continue;
        ConversationServices& talk = GetConversationServices();
        // Input is locked before anything is queued. The spoken line is queued ahead of the two
        // leave commands, which both receive the slot number.
        talk.LockPlayerInput();
        talk.QueueScriptText(FormatToWideString(u"%s %s", CharName(pPC).c_str(),
                                                GameTextOrEmpty(TEXT_COMPANION_REFUSES))
                                 .c_str());
        talk.QueueScriptCommand(STORY_COMPANION_LEAVES_A, static_cast<UINT32>(iSlot));
        talk.QueueScriptCommand(STORY_COMPANION_LEAVES_B, static_cast<UINT32>(iSlot));
        // Keeps the companion from refusing again in this fight, and also makes AnyHostileOrder
        // return false while the companion can act.
        gpCombat->afCompanionSpoke[iSlot] = 1;
        return true;
    }
    return false;
}

void AnnounceEndOfCombatQuotes()
{
    GetConversationServices().AnnounceCompanionAndBoundQuotes();
}
