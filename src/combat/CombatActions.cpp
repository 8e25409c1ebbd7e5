/*
 * Keeps what each party member has been told to do and carries out the actions of members and
 * monsters during a round. SetCharAction only queues an order while a fight is on; StartCharAction
 * makes the queued order the current one when the member's turn comes, ContinueCharAction reports
 * whether it still runs, and FinishCharAction works out the phase of a next attack. Monsters go
 * through the same start, continue and finish sequence, with the action held in their own record.
 * Both kinds of actor write the shared gpCombat->eCombatActionStatus, and both first pass through
 * RollConditionBehaviour, which may replace the order by what a condition makes the actor do.
 */
#include "combat/CombatActions.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "combat/Attacks.h"
#include "combat/AutoTarget.h"
#include "combat/Combat.h"
#include "combat/CombatPartyMove.h"
#include "combat/CombatRanges.h"
#include "combat/CombatSight.h"
#include "combat/CombatSupport.h"
#include "combat/Formation.h"
#include "combat/GroupAttacks.h"
#include "combat/Hostility.h"
#include "combat/MonsterAI.h"
#include "combat/MonsterActionChoice.h"
#include "combat/MonsterAttacks.h"
#include "combat/SpellBooks.h"
#include "combat/SpellCasts.h"
#include "combat/Targeting.h"
#include "game/Abilities.h"
#include "game/AttributesSkills.h"
#include "game/Configuration.h"
#include "game/HealthStaminaMana.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/PCItem.h"
#include "objects/Spell.h"
#include "objects/SpellTable.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "render/CameraPaths.h"
#include "services/ConversationServices.h"
#include "services/MainScreenServices.h"
#include "services/MonsterCycles.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "world/PartyCamera.h"

namespace
{
// One record per party slot, kept apart from gpCombat so that orders given outside combat have a
// place too. Code that indexes the array directly relies on the slot having been checked before;
// CharOrderRecords makes that check itself.
CharOrders gOrders[MAX_CHARS];

// Worst-condition bounds.
constexpr UINT32 WORST_CAN_ORDER = 14;
constexpr UINT32 WORST_TARGETS_AGAIN = 13;
constexpr UINT32 WORST_CAN_ACT = 15;
constexpr UINT32 WORST_MONSTER_FACES = 14;

// Abilities.
constexpr UINT32 ABILITY_SPECIAL_ATTACK = 20;
constexpr UINT32 ABILITY_BREATH = 28;

// Conditions the behaviour roll reads.
constexpr UINT32 COND_CONFUSED = 4;
constexpr UINT32 COND_AFRAID = 6;
constexpr UINT32 COND_FRENZIED = 11;
constexpr UINT32 COND_HELD = 12;
constexpr UINT32 COND_UNCONSCIOUS = 14; // the one a member or monster may wake from

// Behaviour indices.
constexpr INT32 BEHAVIOUR_WAKES = 7;
// The behaviour values are also offsets from TEXT_BEHAVIOUR_FIRST: behaviour 8 prints text 928 + 8
// = 936. Renumbering one without moving its text makes the game announce the wrong thing.
constexpr INT32 BEHAVIOUR_ATTACKS_OWN_SIDE = 8;
constexpr INT32 BEHAVIOUR_ATTACKS_OTHER_SIDE = 9;
constexpr INT32 BEHAVIOUR_WAITS = 10;
constexpr INT32 BEHAVIOUR_LURED = 11;
constexpr INT32 BEHAVIOUR_FLEES = 12;

// Relations of two members (MemberRelation).
constexpr INT32 kActionsRelationOpposed = 1;
constexpr INT32 kActionsRelationSame = 2;

// Monster actions.
constexpr INT32 MONSTER_ACTION_ATTACK = 0;
constexpr INT32 MONSTER_ACTION_SPELL = 2;
constexpr INT32 MONSTER_ACTION_FLEE = 4;
constexpr INT32 MONSTER_ACTION_APPROACH = 5;
constexpr INT32 MONSTER_ACTION_MOVE_AWAY = 6;
constexpr INT32 MONSTER_ACTION_APPROACH_FAST = 7;
constexpr INT32 MONSTER_ACTION_FOLLOW_LURE = 9;
// Sizes the table of tried actions in StartMonsterAction, so it must stay above the highest action
// value, which is 9 for following a lure.
constexpr INT32 MONSTER_ACTION_KINDS = 10;

// Game texts.
constexpr UINT32 TEXT_BEHAVIOUR_FIRST = 928;
constexpr UINT32 TEXT_WAITS = 549;
constexpr UINT32 TEXT_STOPS_WAITING = 550;
constexpr UINT32 TEXT_DEFENDS_INSTEAD = 564;
constexpr UINT32 TEXT_TURNS_ON_PARTY = 573;
constexpr INT32 QUOTE_ORDER_ACKNOWLEDGED = 505;
constexpr UINT32 TEXT_CHOOSES_DEFEND = 572;
constexpr INT32 MONSTER_MESSAGE_BUFFER = 9;
// Moving to attack range: the band's ends as shares of the range distances,
// and what the move says.
constexpr float APPROACH_FAR_SHARE = 1.1f;
constexpr float APPROACH_NEAR_SHARE = 0.75f;
// The movement kind of a species that may still close in while held; StartMonsterMove refuses the
// approach to any other held monster.
constexpr UINT8 KIND_MOVES_WHEN_HELD = 12;
constexpr UINT32 TEXT_CLOSES_ON_PARTY = 567;
constexpr UINT32 TEXT_CLOSES_ON_PARTY_DETAIL = 566;
constexpr UINT32 TEXT_CLOSES_ON_MONSTER = 569;
constexpr UINT32 TEXT_CLOSES_ON_MONSTER_DETAIL = 568;

// A divisor, used both as the least stamina needed to breathe and as the price paid afterwards.
// With a maximum of 52 the integer division gives 10, so a member with 10 stamina left may breathe
// and one with 9 may not.
constexpr UINT32 BREATH_STAMINA_SHARE = 5;
// The power value that makes CarryOutOrder go on casting the same spell until the stamina or the
// cast itself stops it.
constexpr UINT32 SPELL_POWER_REPEAT = 8;
// The one result of StartCharSpell that lets a repeated cast go on. For the order as a whole, any
// result other than 0 counts as carried out.
constexpr INT32 CAST_STARTED = 2;
constexpr size_t COMBAT_LOG_SIZE = 200;

// Both tests are needed: callers use gpCombat as soon as this returns true, so the mode flag alone
// would not be enough.
bool InCombat()
{
    return gXStatus.fCombatMode != 0 && gpCombat != nullptr;
}

// The position of a name is the order code, so 0 gives "Attack" and 4 gives "Defend". A new order
// code needs its name inserted at the same place; a code outside the table, ORDER_NONE included,
// gives "None".
const char* OrderName(INT32 iCode)
{
    static const char* const NAMES[] = {
        "Attack",    "Special Attack", "Breath",   "Ability", "Defend",     "Protect",
        "Ability 2", "Cast Spell",     "Use Item", "Wait",    "Party Move", "Party Move Fast"};
    if (iCode >= 0 && iCode < INT32(std::size(NAMES)))
        return NAMES[iCode];
    return "None";
}

// Knows two names only: any status other than completed, also none or selected, is written as
// IN_PROGRESS.
const char* StatusName(UINT32 uiStatus)
{
    return uiStatus == COMBAT_ACTION_COMPLETED ? "COMPLETED" : "IN_PROGRESS";
}

// The orders SetCharAction remembers as standing, to be queued again by ClearCharAction and
// ClearCharActions. They can be repeated with no item, which is how ClearCharAction queues them.
bool IsStandingCode(INT32 iCode)
{
    return iCode == ORDER_ATTACK || iCode == ORDER_ATTACK_SPECIAL || iCode == CHAR_ACTION_DEFEND ||
           iCode == CHAR_ACTION_PROTECT;
}

// Decides what SetCharAction stores as the last order that was no attack. The range test depends
// on the numbering of the codes from ORDER_ABILITY_2 to ORDER_WAIT, so a new code put between them
// is included without further change.
bool IsNonAttackCode(INT32 iCode)
{
    return iCode == ORDER_BREATH || iCode == ORDER_CONDITION ||
           (iCode >= ORDER_ABILITY_2 && iCode <= ORDER_WAIT);
}

// Orders outside this list are valid without a target: QueueOrder looks for none and
// CheckCharActionValid does not ask for one. Protecting is in the list because it needs somebody
// to protect.
bool NeedsTarget(INT32 iCode)
{
    return iCode == ORDER_ATTACK || iCode == ORDER_ATTACK_SPECIAL || iCode == ORDER_BREATH ||
           iCode == CHAR_ACTION_PROTECT || iCode == ORDER_SPELL || iCode == ORDER_ITEM;
}

Source CharSource(INT32 iSlot)
{
    Source source;
    SetSourceCharacter(iSlot, &source);
    return source;
}

// Does nothing while no main screen is registered, so orders can be changed without one.
void RefreshPortraits()
{
    if (IsMainScreenServicesRegistered())
        GetMainScreenServices().MGSRefreshPortraits();
}

// A game text with the actor's name for the message box.
void PrintNamedText(UINT32 uiText, const WideString& name, INT32 iBuffer = -1)
{
    PrintCombatMessage(FormatToWideString(GameTextOrEmpty(uiText), name.c_str()), iBuffer);
}

void PrintCharText(UINT32 uiText, INT32 iSlot)
{
    if (const PCRecord* pPC = OccupiedChar(iSlot); pPC != nullptr)
        PrintNamedText(uiText, CharName(pPC));
}

WideString ShownMonsterName(const MonsterInfoEntry* pMonster)
{
    return MonsterName(pMonster, MonsterDBFromInfo(pMonster), false);
}

// Caps the phase at the end of the round before snapping it against the current phase. It reads
// gpCombat, so it may be called only while a fight exists.
void SnapPhase(UINT32* puiPhase)
{
    if (*puiPhase > PHASES_PER_ROUND)
        *puiPhase = PHASES_PER_ROUND;
    SnapCombatPhase(puiPhase, gpCombat->uiPhase);
}

// A member whose order changed mid-round loses the phases that passed.
void DelayChangedOrder(INT32 iSlot)
{
    CharCombatRecord& record = gpCombat->Char[iSlot];
    // Adds the time gone by since the phase was last based. With a phase of 30, based at 10 and
    // changed at phase 25, the member now acts at 30 + 25 - 10 = 45. The base then moves to 25, so
    // a second change in that same phase adds nothing more.
    UINT32 uiPhase = record.uiPhase + gpCombat->uiPhase - record.uiBasePhase;
    SnapPhase(&uiPhase);
    record.uiPhase = uiPhase;
    record.uiBasePhase = gpCombat->uiPhase;
}

// The group effect as the character's own action; false when nothing was
// affected (the rules then said why).
bool AbilityAction(INT32 iSlot, UINT32* puiCost)
{
    *puiCost = 0;
    return UseAbility17(iSlot, puiCost, true) > 0;
}

// The random intervention; its stamina cost, 0 when it could not be used.
bool ClassAbility11Action(INT32 iSlot, UINT32* puiCost)
{
    *puiCost = UseAbility11(iSlot);
    return *puiCost != 0;
}

// Judges whether the order itself can be carried out; the target is left to CheckCharActionValid,
// which must already have found a member in the slot because the record is read here without a
// test. With fRepairHands a failed attack test sets up the member's hands and tests once more, so
// such a call can change the member. Party moves and ORDER_NONE reach the default and are not
// valid here.
bool OrderValidForCode(INT32 iSlot, INT32 iKind, const CharOrder& order, bool fRepairHands)
{
    const PCRecord* pPC = OccupiedChar(iSlot);
    switch (order.iCode)
    {
    case ORDER_ATTACK:
    case ORDER_ATTACK_SPECIAL:
    {
        auto test = [&]
        {
            return order.iCode == ORDER_ATTACK
                       ? CharHasAttackHand(iSlot)
                       : CharHasAbility(pPC, ABILITY_SPECIAL_ATTACK) && CanSpecialAttack(iSlot);
        };
        if (test())
            return true;
        if (!fRepairHands)
            return false;
        SetupCharAttackHands(iSlot);
        return test();
    }
    case ORDER_BREATH:
        return BreathAttackPossible(iSlot);
    case CHAR_ACTION_PROTECT:
        // Being able to act is not enough to protect: the worst condition must also be below held,
        // 12, and there must be something CanProtect accepts.
        return CharCanAct(iSlot) && pPC->uiWorstCondition < COND_HELD && CanProtect(iSlot);
    case ORDER_SPELL:
        return SpellCastableNow(iSlot, order.iValue);
    case ORDER_ITEM:
        // A preview may ask about using an item before one has been picked, so an empty item
        // passes there. For the other kinds a missing item makes the order invalid.
        if (iKind == ORDER_KIND_PREVIEW && order.item.pItem == nullptr)
            return true;
        return order.item.pItem != nullptr && PCCanUseItem(pPC, INT32(order.item.pItem->iItemNo));
    case ORDER_CONDITION:
    case CHAR_ACTION_DEFEND:
    case ORDER_ABILITY_2:
    case ORDER_WAIT:
        return true;
    default:
        return false;
    }
}
} // namespace

// Gives the live record, not a copy, so a change made through the pointer takes effect at once. It
// checks the range of the slot but not whether a member stands in it.
CharOrders* CharOrderRecords(INT32 iSlot)
{
    return SlotInRange(iSlot) ? &gOrders[iSlot] : nullptr;
}

// Wipes the standing order and the remembered spell and item as well, unlike ClearCharActions,
// which goes back to the standing order.
void ResetAllCharOrders()
{
    for (CharOrders& orders : gOrders)
        orders = CharOrders{};
}

namespace
{
// While this is set, CombatLog writes to the message box of the main screen instead of the debug
// output.
bool s_fCombatChancesShown = false;
constexpr UINT32 COMBAT_CHANCES_PALETTE = 7;
} // namespace

// Formats the line once into a buffer of COMBAT_LOG_SIZE characters and sends it to one place,
// either the debug output or the message box. The arguments must match the format exactly, since
// they are variadic and get no type check: wide names go in as %ls with c_str().
void CombatLog(const char* zFormat, ...)
{
    // A line that nobody reads is not formatted.
    if (!s_fCombatChancesShown && !DebugOutputListened())
        return;
    char zText[COMBAT_LOG_SIZE];
    va_list args;
    va_start(args, zFormat);
    FormatTextV(zText, sizeof(zText), zFormat, args);
    va_end(args);
    if (!s_fCombatChancesShown)
    {
        DEBUG_MSG(zText);
        return;
    }
    const WideString text = FormatToWideString(u"%S", zText);
    GetMainScreenServices().MGSTextBoxAddMessage(COMBAT_CHANCES_PALETTE, text.c_str(), -1, -1,
                                                 false);
}

void SetShowCombatChances(bool fOn)
{
    s_fCombatChancesShown = fOn;
}

bool ShowCombatChances()
{
    return s_fCombatChancesShown;
}

namespace
{
constexpr UINT32 CAMERA_TURNS_FOR_SELECTED = 0;
// These are values of gConfig.fLockViewHeading. With 0 the camera turns only when the selected
// member takes part, with 2 it stays put, and with another value ShowAttackTargetInfo turns it for
// any valid target.
constexpr UINT32 CAMERA_NEVER_TURNS = 2;

// The party camera turns toward a target monster, a group's leader or a point.
void TurnCameraToTarget(const Target& target, bool fForce)
{
    // A monster target gives its own ID and a group gives that of its leader; a point is handled
    // separately and returns early. For a party member as target, or a group that is not found,
    // the ID stays at BAD_INDEX and the camera does not move.
    INT32 iMonsterID = BAD_INDEX;
    if (target.iType == TARGET_TYPE_MONSTER)
    {
        SR_ASSERT(target.iMonsterID != BAD_INDEX && "pTarget->iMonsterID != -1");
        iMonsterID = target.iMonsterID;
    }
    else if (target.iType == TARGET_TYPE_GROUP)
    {
        SR_ASSERT(target.iGroupID != BAD_INDEX && "pTarget->iGroupID != -1");
        const MonsterGroupEntry* pGroup =
            target.iGroupID > 0 ? GroupFromID(UINT32(target.iGroupID)) : nullptr;
        if (pGroup != nullptr)
            iMonsterID = INT32(pGroup->uiLeaderID);
    }
    else if (target.iType == TARGET_TYPE_3D_POINT)
    {
        TurnCameraToPoint(Vector3(target.vPosition[0], target.vPosition[1], target.vPosition[2]),
                          fForce, false);
        return;
    }
    if (iMonsterID > 0)
        if (MonsterInfoEntry* pMonster =
                MonsterInfoFromID(__LINE__, __FILE__, UINT32(iMonsterID), false);
            pMonster != nullptr)
            TurnCameraToMonster(pMonster, fForce, false);
}

// The party camera follows the acting monster as the camera option allows,
// turning in the player's turning style.
void FollowActingMonster(MonsterInfoEntry* pMonster)
{
    constexpr bool kFollowNotForced = false;
    constexpr bool kFollowOverTime = true;
    TurnCameraToMonster(pMonster, kFollowNotForced, kFollowOverTime);
}
} // namespace

// Walks the monster list and picks the hostile ones in combat that are within short range, are not
// held and whose condition still lets them turn. The test for a null p3D stands before the
// distance because the distance is measured from that object. fNow is passed on unchanged for each
// monster picked.
void CloseMonstersFaceParty(bool fNow)
{
    constexpr UINT32 WORST_TURNS_TO_PARTY = 14;
    const float flReach = CalcRangeDistance(RANGE_SHORT);
    ObjectServices& objects = GetObjectServices();
    for (MonsterInfoEntry* p = NextMonsterInfo(true); p != nullptr; p = NextMonsterInfo(false))
    {
        if (p->fActive == 0 || p->fInCombat == 0 || p->ubDisposition != DISP_HOSTILE ||
            !MonsterLivesBelow(p, WORST_TURNS_TO_PARTY) || MonsterHasCondition(p, COND_HELD) ||
            p->p3D == nullptr || objects.Monster3DDistanceToParty(p->p3D) > flReach)
            continue;
        objects.Monster3DGetInfo(p->p3D, fNow);
    }
}

// Shows the target by turning the party camera to it. The source may be null; the selected member
// then counts as taking part only when it is the target. The turn is forced, so the camera setting
// is judged here and not further down.
void ShowAttackTargetInfo(const Source* pSource, const Target* pTarget)
{
    if (gConfig.fLockViewHeading == CAMERA_NEVER_TURNS || pTarget == nullptr ||
        !TargetIsValid(pTarget))
        return;
    const INT32 iSelected = gStatus.iSelectedCharacter;
    const bool fSelectedTakesPart =
        iSelected != BAD_INDEX &&
        ((pSource != nullptr && pSource->iType == SOURCE_TYPE_CHAR &&
          pSource->iChar == iSelected) ||
         (pTarget->iType == TARGET_TYPE_CHAR && pTarget->iChar == iSelected));
    if (gConfig.fLockViewHeading == CAMERA_TURNS_FOR_SELECTED && !fSelectedTakesPart)
        return;
    TurnCameraToTarget(*pTarget, true);
}

// ---- orders -------------------------------------------------------------------------------

bool GetCharQueuedAction(INT32 iSlot, INT32 iKind, CharOrder* pOrder)
{
    // Hands out a copy, so a caller that edits the order does not touch the records. The kind
    // picks the stored order, and for breath and plain attacks the order is put together on the
    // spot. False means a bad slot, a null pointer or an unknown kind, and *pOrder is then left as
    // it was.
    CharOrders* pOrders = CharOrderRecords(iSlot);
    if (pOrders == nullptr || pOrder == nullptr)
    {
        DEBUG_MSG(FormatToString("GetCharQueuedAction: no party slot %d", iSlot).c_str());
        return false;
    }
    CharOrder order;
    switch (iKind)
    {
    case ORDER_KIND_CURRENT:
        order = pOrders->current;
        break;
    case ORDER_KIND_QUEUED:
    case ORDER_KIND_TARGETING: // the targeting kind of the slot is the queued order's
    case ORDER_KIND_PREVIEW:
        order = pOrders->queued;
        break;
    case ORDER_KIND_CHOOSING:
        // Either selection mode is on: the item one picks the item order.
        SR_ASSERT(gXStatus.fItemSelectMode || gXStatus.fSpellCastMode);
        // SetCharAction stores only the payload of the last spell and the last item, not their
        // code, so the code has to be filled in here. The kinds for the last spell and the last
        // item do the same below.
        order = gXStatus.fItemSelectMode != 0 ? pOrders->lastItem : pOrders->lastSpell;
        order.iCode = gXStatus.fItemSelectMode != 0 ? ORDER_ITEM : ORDER_SPELL;
        // In the spell panel the spell being tested or chosen is the one a
        // target is looked for, not the last one cast.
        if (gXStatus.fItemSelectMode == 0)
            if (const UINT32 uiSpell = GetMainScreenServices().SpellConsidered(); uiSpell != 0)
                order.iValue = INT32(uiSpell);
        break;
    case ORDER_KIND_LAST_SPELL:
        order = pOrders->lastSpell;
        order.iCode = ORDER_SPELL;
        break;
    case ORDER_KIND_LAST_ITEM:
        order = pOrders->lastItem;
        order.iCode = ORDER_ITEM;
        order.iValue = -1;
        break;
    case ORDER_KIND_BREATH:
        order.iCode = ORDER_BREATH;
        order.target = pOrders->breathTarget;
        break;
    case ORDER_KIND_PLAIN_ATTACK:
        order.iCode = ORDER_ATTACK;
        break;
    default:
        srAssertFail("FALSE", __FILE__, __LINE__, nullptr);
        return false;
    }
    // A member that is not alive gets an empty order, yet the call still succeeds, so callers must
    // look at the code as well as at the result. Party moves are kept because they belong to the
    // whole party and not to the member that holds them.
    const bool fPartyMove = order.iCode == ORDER_PARTY_MOVE || order.iCode == ORDER_PARTY_MOVE_FAST;
    if (!CharIsAlive(iSlot) && !fPartyMove)
        order = CharOrder{};
    *pOrder = order;
    return true;
}

// Asks whether somebody in the party is able to act; it does not look at the orders at all. Empty
// slots are passed over.
bool AnyCharActionPending()
{
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
        if (OccupiedChar(iSlot) != nullptr && CharCanAct(iSlot))
            return true;
    return false;
}

// Outside combat, with no targeting pending, the slot and the order are ignored and the answer is
// whether anyone in the party can act. Otherwise the tests run from the member to the order to the
// target: occupied, alive and worst condition below 14, then the code, then the target if the
// order needs one. fSkipTarget leaves out the last step, which QueueOrder uses before it has
// looked for a target.
bool CheckCharActionValid(INT32 iSlot, INT32 iKind, bool fSkipTarget, bool fRepairHands)
{
    if (!InCombat() && !TargetingPending())
        return AnyCharActionPending();
    const PCRecord* pPC = OccupiedChar(iSlot);
    if (pPC == nullptr || !CharIsAlive(iSlot) || pPC->uiWorstCondition >= WORST_CAN_ORDER)
        return false;
    CharOrder order;
    if (!GetCharQueuedAction(iSlot, iKind, &order))
        return false;
    // In a preview no particular spell needs to be chosen yet, so it is enough that the member
    // could cast some spell.
    if (iKind == ORDER_KIND_PREVIEW && order.iCode == ORDER_SPELL)
        return CanCastAnySpell(pPC);
    if (!OrderValidForCode(iSlot, iKind, order, fRepairHands))
        return false;
    // The order kind doubles as the number of the action slot whose target is checked. Kinds
    // numbered above ACTION_SLOT_CURRENT have no slot of their own and use the current one.
    return fSkipTarget || !NeedsTarget(order.iCode) ||
           CharTargetIsOK(iSlot, HAND_ANY, std::min(iKind, ACTION_SLOT_CURRENT));
}

namespace
{
// Standing and waiting orders are acknowledged by the member; a party move
// by whichever member speaks for the party.
void PlayOrderQuote(INT32 iSlot, INT32 iCode)
{
    if (iCode == ORDER_CONDITION || iCode == CHAR_ACTION_DEFEND || iCode == ORDER_ABILITY_2 ||
        iCode == ORDER_WAIT)
        GetConversationServices().PlayPCReactionQuote(iSlot, false);
    else if (iCode == ORDER_PARTY_MOVE || iCode == ORDER_PARTY_MOVE_FAST)
        GetConversationServices().PlayRandomPCQuote(QUOTE_ORDER_ACKNOWLEDGED);
}

// Replaces the queued order, looks for a target when one is needed, and moves the member's phase
// if the round is already running. The slot must have been checked by the caller. ClearCharAction
// can come here without a fight, which is why gpCombat is tested before it is used.
void QueueOrder(INT32 iSlot, INT32 iCode, INT32 iValue, OrderItem item, bool fRepairHands)
{
    CharOrders& orders = gOrders[iSlot];
    const INT32 iOldCode = orders.queued.iCode;
    // While an item is being selected the queued target is kept, so that a target picked along
    // with the item is not lost. In other cases the old target belonged to the old order and goes
    // with it.
    if (gXStatus.fItemSelectMode == 0)
    {
        orders.queued.iCode = ORDER_NONE;
        orders.queued.target = Target{};
    }
    SR_ASSERT(iCode < CHAR_ACTION_COUNT);
    orders.queued.iCode = iCode;
    orders.queued.iValue = iValue;
    orders.queued.item = item;
    if (gpCombat != nullptr)
        gpCombat->Char[iSlot].fNewOrder = 1;

    const PCRecord* pPC = OccupiedChar(iSlot);
    // The order is first checked without its target, because it has often just lost it. Only an
    // order that is possible in itself is worth a search for a target.
    if (CharLivesBelow(pPC, WORST_TARGETS_AGAIN) && iCode != ORDER_NONE)
    {
        if (CheckCharActionValid(iSlot, ORDER_KIND_QUEUED, true, fRepairHands))
        {
            // The order of the tests matters: UpdateCharTarget runs only when the present target
            // fails, so a good choice is not replaced. The camera turns only when a new target was
            // found.
            if (NeedsTarget(iCode) && !CharTargetIsOK(iSlot, HAND_ANY, ACTION_SLOT_COMBAT) &&
                UpdateCharTarget(iSlot, ACTION_SLOT_COMBAT, false))
            {
                const Source source = CharSource(iSlot);
                ShowAttackTargetInfo(&source, &orders.queued.target);
            }
        }
        else
            orders.current.target = Target{};
    }
    // Only a different order code costs time, and only before the member has acted. Giving the
    // same order again, or choosing another spell when a spell was already queued, leaves the
    // phase alone.
    if (InCombat() && gpCombat->fRoundInProgress != 0 && iCode != iOldCode &&
        gpCombat->Char[iSlot].fActed == 0)
        DelayChangedOrder(iSlot);
    RefreshPortraits();
    if (iCode == ORDER_WAIT && iOldCode != ORDER_WAIT)
        PrintCharText(TEXT_WAITS, iSlot);
    // When the wait is being carried out right now, replacing it in the queue is no change of
    // mind, so the message that the member stops waiting is held back.
    const bool fRunningWait =
        gpCombat != nullptr && gpCombat->iActionChar == iSlot && orders.current.iCode == ORDER_WAIT;
    if (iOldCode == ORDER_WAIT && iCode != ORDER_WAIT && !fRunningWait)
        PrintCharText(TEXT_STOPS_WAITING, iSlot);
}

// Starts the move in this round or puts it down for the next one. It is put off when no round is
// running, when a party action is already set, or when a member still able to act has acted this
// round. Party and members therefore do not both use the same round if the order comes late.
void OrderPartyMove(INT32 iCode)
{
    const bool fInRound = gpCombat->fRoundInProgress != 0;
    if (!fInRound || gpCombat->uiCurrentPartyActionStatus != ACTION_STATUS_NOT_STARTED ||
        gpCombat->uiCurrentPartyAction != PARTY_ACTION_NONE)
    {
        if (!fInRound || gpCombat->uiCurrentPartyAction != PARTY_ACTION_NONE)
        {
            SetNextPartyAction(iCode);
            RefreshMovementPanel();
            return;
        }
    }
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
        if (CharLivesBelow(OccupiedChar(iSlot), WORST_CAN_ACT) && gpCombat->Char[iSlot].fActed != 0)
        {
            SetNextPartyAction(iCode);
            RefreshMovementPanel();
            return;
        }
    // A member that is selected but has not started gives up its turn to the party move. Left
    // selected, it would still be recorded as the actor while the party moves.
    const INT32 iSelected = gpCombat->iActionChar;
    if (iSelected != BAD_INDEX && gpCombat->eCombatActionStatus == COMBAT_ACTION_SELECTED)
    {
        CombatLog("Phase %d: Char %d (%ls) SELECTION CANCELED", INT32(gpCombat->uiPhase), iSelected,
                  CharName(OccupiedChar(iSelected)).c_str());
        gpCombat->iActionChar = BAD_INDEX;
        gpCombat->eCombatActionStatus = COMBAT_ACTION_NONE;
    }
    StartPartyActionThisRound(iCode == ORDER_PARTY_MOVE ? PARTY_ACTION_MOVE
                                                        : PARTY_ACTION_MOVE_FAST);
    RefreshMovementPanel();
}
} // namespace

// The way in for a new order. In combat it goes to the queue and waits for the member's phase;
// elsewhere it becomes the current order and starts at once unless fNoStart is set. Empty slots
// and codes outside ORDER_NONE to CHAR_ACTION_COUNT - 1 are refused before anything is changed, so
// gOrders can be indexed freely afterwards.
void SetCharAction(INT32 iSlot, INT32 iCode, INT32 iValue, OrderItem item, bool fNoStart,
                   bool fRepairHands)
{
    if (OccupiedChar(iSlot) == nullptr || iCode < ORDER_NONE || iCode >= CHAR_ACTION_COUNT)
    {
        CombatLog("SetCharAction: order %d refused for party slot %d", iCode, iSlot);
        return;
    }
    CharOrders& orders = gOrders[iSlot];
    if (InCombat())
    {
        if (iCode == ORDER_PARTY_MOVE || iCode == ORDER_PARTY_MOVE_FAST)
            OrderPartyMove(iCode);
        else
            QueueOrder(iSlot, iCode, iValue, item, fRepairHands);
        if (IsNonAttackCode(iCode))
            orders.iLastNonAttack = iCode;
        // Remembered so that the member falls back on it when another order is cleared: after
        // attack and then a spell, clearing the spell brings back the attack. The target is not
        // stored with it.
        if (IsStandingCode(iCode))
        {
            orders.standing.iCode = iCode;
            orders.standing.iValue = iValue;
            orders.fStandingSpecial = iCode == ORDER_ATTACK_SPECIAL ? 1 : 0;
        }
        // Kept for the next spell choice; GetCharQueuedAction reads it for the choosing and last
        // spell kinds. The item part matters too, since its iWord carries the power of the spell.
        if (iCode == ORDER_SPELL)
        {
            orders.lastSpell.iValue = iValue;
            orders.lastSpell.item = item;
        }
        if (iCode == ORDER_ITEM)
            orders.lastItem.item = item;
    }
    else
    {
        orders.current.iCode = iCode;
        orders.current.iValue = iValue;
        orders.current.item = item;
        if (!fNoStart)
            StartCharAction(iSlot);
    }
    PlayOrderQuote(iSlot, iCode);
}

// Clearing means going back to the standing order, not to having no order. It goes through
// QueueOrder, so a new target is looked for and a change in mid-round delays the member, just as
// if the player had given the order.
void ClearCharAction(INT32 iSlot)
{
    CharOrders* pOrders = CharOrderRecords(iSlot);
    if (pOrders == nullptr)
        return;
    pOrders->queued.target = Target{};
    RefreshPortraits();
    const CharOrder standing = pOrders->standing;
    QueueOrder(iSlot, standing.iCode, standing.iValue, OrderItem{}, false);
}

// Puts defending or protecting into force without waiting for the member's phase. Marking the
// member as acted is what makes it count, since CharHasOrder then reads the current order instead
// of the queued one.
void ApplyStandingOrder(INT32 iSlot, INT32 iCharAction)
{
    SR_ASSERT((iCharAction == CHAR_ACTION_DEFEND) || (iCharAction == CHAR_ACTION_PROTECT));
    if (gpCombat == nullptr || !SlotInRange(iSlot) ||
        (iCharAction != CHAR_ACTION_DEFEND && iCharAction != CHAR_ACTION_PROTECT))
        return;
    CharOrders& orders = gOrders[iSlot];
    orders.current.iCode = iCharAction;
    // Only protecting takes over the queued target; a defender has no use for one.
    if (iCharAction == CHAR_ACTION_PROTECT)
        orders.current.target = orders.queued.target;
    gpCombat->Char[iSlot].fActed = 1;
    RefreshPortraits();
    // The member defends although something else was queued. StartCharAction reads this flag to
    // print that the member defends instead.
    if (iCharAction == CHAR_ACTION_DEFEND && orders.queued.iCode != CHAR_ACTION_DEFEND)
        gpCombat->Char[iSlot].fDefendFirst = 1;
}

// Once the member has acted, the current order answers; before that the queued one does. A queued
// order that is not valid counts as defending, so a member whose target has gone is still treated
// as a defender. fApply also commits the member to a defence or protection that was found, which
// uses up its action; it changes nothing for other codes or after the member has acted.
bool CharHasOrder(INT32 iSlot, INT32 iCode, bool fApply)
{
    const PCRecord* pPC = OccupiedChar(iSlot);
    if (gpCombat == nullptr || pPC == nullptr)
        return false;
    if (gpCombat->Char[iSlot].fActed != 0)
        return gOrders[iSlot].current.iCode == iCode;
    if (!CharLivesBelow(pPC, WORST_CAN_ACT))
        return false;
    const bool fHas = gOrders[iSlot].queued.iCode == iCode ||
                      (iCode == CHAR_ACTION_DEFEND && !CharQueuedOrderValid(iSlot));
    if (fHas && fApply && (iCode == CHAR_ACTION_DEFEND || iCode == CHAR_ACTION_PROTECT))
        ApplyStandingOrder(iSlot, iCode);
    return fHas;
}

// True once the party action of this round has begun, or, when none is set, as soon as a member
// still able to act has acted. A party action that is set but has not begun gives false.
bool PartyMoveDeferred()
{
    if (gpCombat == nullptr)
        return false;
    if (gpCombat->uiCurrentPartyActionStatus != ACTION_STATUS_NOT_STARTED)
        return true;
    if (gpCombat->uiCurrentPartyAction != PARTY_ACTION_NONE)
        return false;
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
        if (CharLivesBelow(OccupiedChar(iSlot), WORST_CAN_ACT) && gpCombat->Char[iSlot].fActed != 0)
            return true;
    return false;
}

// Before the party action of the round starts, the current one is the order that counts; from then
// on a new order can only be meant for the next round, so that one is given.
UINT32 ActivePartyOrder()
{
    if (gpCombat == nullptr)
        return PARTY_ACTION_NONE;
    return gpCombat->uiCurrentPartyActionStatus != ACTION_STATUS_NOT_STARTED
               ? gpCombat->uiNextPartyAction
               : gpCombat->uiCurrentPartyAction;
}

// Drops waits that are being carried out and ends the state CombatEquipPhase reports. Waits that
// are still queued stay.
void CancelNoOpCharActions()
{
    if (!InCombat())
        return;
    for (CharOrders& orders : gOrders)
        if (orders.current.iCode == ORDER_WAIT)
            orders.current.iCode = ORDER_NONE;
    gpCombat->fInfoShown = 0;
    gpCombat->uiNoOrderChars = 0;
}

bool CombatEquipPhase()
{
    return gpCombat != nullptr && gpCombat->fInfoShown != 0;
}

// Stores the slots in the order in which they are reported and stops when the array is full. It
// does not look for duplicates, so a slot reported twice takes two places.
void RecordFallenChar(INT32 iSlot)
{
    if (!InCombat() || !SlotInRange(iSlot) || gpCombat->uiFallenChars >= MAX_CHARS)
        return;
    gpCombat->aiFallenChars[gpCombat->uiFallenChars++] = iSlot;
}

// ---- the condition-driven behaviour ----------------------------------------------------------

namespace
{
// Steps 1 to 7 of the roll, common to members and monsters: the conditions,
// the waking value, whether the actor can reach its own side and whether its
// order or action is the one that afraid actors keep.
struct BehaviourInput
{
    bool afCondition[CONDITION_COUNT] = {}; // copied out: the records are byte-packed
    UINT32 uiWaking = 0;
    bool fReachesOwnSide = false;
    bool fBerserk = false;
    bool fKeepsWhenAfraid = false;
    bool fMonster = false;
    bool fLured = false;
};

bool TurnedMemberReachesVictim(INT32 iSlot)
{
    return CharHasAttackHand(iSlot) &&
           CharHasTargetInReach(iSlot, ORDER_KIND_PLAIN_ATTACK, true, false);
}

// A turned member attacks the party when it reaches someone; hands that cannot
// attack are set up again first, and without a victim it waits.
INT32 TurnedMemberBehaviour(INT32 iSlot)
{
    if (TurnedMemberReachesVictim(iSlot))
        return BEHAVIOUR_ATTACKS_OTHER_SIDE;
    // Hands are set up again only for a member that has none fit to attack. One that has such a
    // hand and still reaches nobody waits straight away.
    if (CharHasAttackHand(iSlot) || !SetupCharAttackHands(iSlot) ||
        !TurnedMemberReachesVictim(iSlot))
        return BEHAVIOUR_WAITS;
    PrintCharText(TEXT_TURNS_ON_PARTY, iSlot);
    return BEHAVIOUR_ATTACKS_OTHER_SIDE;
}

// The conditions are tried in a fixed order and the first roll that succeeds decides; -1 means
// none did and the actor keeps its order. Changing the order of the tests changes the odds of the
// later ones. Results without a named constant, such as 0 to 6, just print their text and cost the
// actor its action.
INT32 RollCommonBehaviour(const BehaviourInput& in)
{
    auto has = [&](UINT32 uiCondition) { return in.afCondition[uiCondition]; };
    if (has(COND_CONFUSED) && Random(100) < 25)
        return 3;
    // This branch returns either way, so an unconscious actor gets no later roll. The chance to
    // wake is a third of the waking value in percent: a value of 50 gives 50 / 3 = 16.
    if (has(COND_UNCONSCIOUS))
        return Random(100) < in.uiWaking / 3 ? BEHAVIOUR_WAKES : 0;
    if (has(COND_HELD) && Random(100) < 20)
        return 2;
    // Eight times in ten the frenzy takes hold. Then comes a roll of four in ten to attack the
    // actor's own side, but only if a victim is in reach and the actor is not berserk already, so
    // about 32 in 100 overall. Otherwise one of the behaviours from 4 upward costs it the turn.
    if (has(COND_FRENZIED) && Random(100) < 80)
    {
        if (in.fReachesOwnSide && !in.fBerserk && Random(100) <= 39)
            return BEHAVIOUR_ATTACKS_OWN_SIDE;
        return INT32(4 + Random(3));
    }
    // An actor that is already getting away, a member in a fast party move or a monster that
    // flees, is not stopped by its fear. For an afraid monster that escapes this roll, the next
    // one can still send it fleeing.
    if (has(COND_AFRAID) && Random(100) < 25 && !in.fKeepsWhenAfraid)
        return 1;
    if (in.fMonster && has(COND_AFRAID) && Random(100) < 40)
        return BEHAVIOUR_FLEES;
    // Tested last, so a result from a condition goes before the lure.
    if (in.fLured)
        return BEHAVIOUR_LURED;
    return -1;
}
} // namespace

// Returns -1 when the actor may do as ordered, otherwise a behaviour index. The turned condition
// is looked at only after the common rolls gave nothing. For a turned member the call can also set
// up its hands and print a message, so it should run once per start of an action and not as a mere
// query.
INT32 RollConditionBehaviour(const Source* pSource)
{
    if (pSource == nullptr)
        return -1;
    if (pSource->iType == SOURCE_TYPE_CHAR)
    {
        const PCRecord* pPC = OccupiedChar(pSource->iChar);
        if (pPC == nullptr)
            return -1;
        BehaviourInput in;
        for (UINT32 i = 0; i < CONDITION_COUNT; ++i)
            in.afCondition[i] = CharHasCondition(pPC, i);
        in.uiWaking = pPC->Attribute[0].uiCurrent;
        in.fBerserk = gpCombat != nullptr && gpCombat->Char[pSource->iChar].fBerserk != 0;
        in.fKeepsWhenAfraid = gOrders[pSource->iChar].current.iCode == ORDER_PARTY_MOVE_FAST;
        in.fReachesOwnSide =
            CharHasAttackHand(pSource->iChar) &&
            CharHasTargetInReach(pSource->iChar, ORDER_KIND_PLAIN_ATTACK, true, true);
        const INT32 iCommon = RollCommonBehaviour(in);
        if (iCommon != -1 || !CharHasCondition(pPC, COND_TURNED))
            return iCommon;
        return TurnedMemberBehaviour(pSource->iChar);
    }
    if (pSource->iType == SOURCE_TYPE_MONSTER)
    {
        MonsterInfoEntry* pMonster =
            MonsterInfoFromID(__LINE__, __FILE__, UINT32(pSource->iMonsterID), false);
        if (pMonster == nullptr)
            return -1;
        const MonsterCombatState* pCombat = MonsterCombat(pMonster);
        BehaviourInput in;
        for (UINT32 i = 0; i < CONDITION_COUNT; ++i)
            in.afCondition[i] = MonsterHasCondition(pMonster, i);
        in.uiWaking = pMonster->ubAttribute[0];
        in.fBerserk = pCombat != nullptr && pCombat->fBerserk != 0;
        in.fKeepsWhenAfraid = pMonster->iCombatAction == MONSTER_ACTION_FLEE;
        in.fMonster = true;
        in.fLured = pMonster->iMoveMode == 1;
        const INT32 iCommon = RollCommonBehaviour(in);
        if (iCommon != -1 || !MonsterHasCondition(pMonster, COND_TURNED))
            return iCommon;
        // A turned monster shows the behaviour only if the action it has chosen is hostile; with
        // any other action it goes on as planned.
        return MonsterActionIsHostile(pMonster) ? BEHAVIOUR_ATTACKS_OTHER_SIDE : -1;
    }
    return -1;
}

// ---- a member's action ---------------------------------------------------------------------

namespace
{
// The member's order at its first start in the round.
void TakeQueuedOrder(INT32 iSlot)
{
    CharOrders& orders = gOrders[iSlot];
    CharCombatRecord& record = gpCombat->Char[iSlot];
    // On the first start of the round the queued order is taken over; on later starts the current
    // one goes on with the attacks that are left. This must run before StartCharAction sets
    // fActed, or the queued order would not be taken.
    if (record.fActed == 0)
    {
        orders.current = orders.queued;
        record.fNewOrder = 0;
        const bool fAttack =
            orders.current.iCode == ORDER_ATTACK || orders.current.iCode == ORDER_ATTACK_SPECIAL;
        // The attacks of the round are prepared only for an attack that is valid with its target.
        if (fAttack && CheckCharActionValid(iSlot, ORDER_KIND_CURRENT, false, false))
            PrepareCharAttacks(iSlot);
        return;
    }
    const bool fAttack =
        orders.current.iCode == ORDER_ATTACK || orders.current.iCode == ORDER_ATTACK_SPECIAL;
    // Attacks still left belonged to the weapons held before the swap, so they are dropped and the
    // rest of the attack with them.
    if (fAttack && record.fWeaponsSwapped != 0)
    {
        record.auiAttacksLeft[0] = record.auiAttacksLeft[1] = 0;
        record.uiWeaponAttackNote = 0;
        orders.current.iCode = ORDER_NONE;
    }
}

// A behaviour that turns the member on a party member within reach: one of its
// own side (berserk) or of the other side (turned).
void BehaviourAttacks(INT32 iSlot, INT32 iBehaviour, bool fActedBefore)
{
    CharOrders& orders = gOrders[iSlot];
    if (iBehaviour == BEHAVIOUR_ATTACKS_OWN_SIDE)
        gpCombat->Char[iSlot].fBerserk = 1;
    const INT32 iRelation =
        iBehaviour == BEHAVIOUR_ATTACKS_OWN_SIDE ? kActionsRelationSame : kActionsRelationOpposed;
    // The victim is whoever the member's weapons reach, whatever it was told.
    orders.current.iCode = ORDER_ATTACK;
    const INT32 iVictim = RandomMemberInReach(iSlot, iRelation);
    // Whoever was in reach at the roll may not be found for this relation; the member then does
    // nothing rather than attack without a victim.
    if (iVictim == BAD_INDEX)
    {
        CombatLog("ERROR: %ls is attacking friends with nobody in range",
                  CharName(OccupiedChar(iSlot)).c_str());
        orders.current.iCode = ORDER_NONE;
        return;
    }
    // The attack is checked against the queued order and its combat target
    // as every attack is: both name the victim now.
    orders.queued.iCode = ORDER_ATTACK;
    // Prepared only for the first action of the round. Doing it again for a later one would give
    // back attacks that were already used.
    if (!fActedBefore)
        PrepareCharAttacks(iSlot);
    TargetCharacter(iSlot, iVictim, ACTION_SLOT_CURRENT);
    orders.current.target = Target{};
    orders.current.target.iType = TARGET_TYPE_CHAR;
    orders.current.target.iChar = iVictim;
}

// Carries the order out; false when it could not be.
bool CarryOutOrder(INT32 iSlot, UINT32* puiCost)
{
    // False makes StartCharAction replace or drop the order. *puiCost is the fatigue the action
    // itself worked out; 0 means it reported none and StartCharAction looks for a default.
    CharOrder& order = gOrders[iSlot].current;
    *puiCost = 0;
    switch (order.iCode)
    {
    case ORDER_ATTACK:
        return BeginCharWeaponAttack(iSlot, -1);
    case ORDER_ATTACK_SPECIAL:
        return BeginCharWeaponAttack(iSlot, 3);
    case ORDER_BREATH:
        return StartCharSpecialAttack(iSlot);
    case ORDER_CONDITION:
        // With no hostile monsters about, the order counts as carried out without being tried and
        // without a cost.
        return gXStatus.uiHostileMonsters == 0 || AbilityAction(iSlot, puiCost);
    case CHAR_ACTION_DEFEND:
    case ORDER_WAIT:
        return true;
    case CHAR_ACTION_PROTECT:
        return StartCharProtect(iSlot);
    case ORDER_ABILITY_2:
        return ClassAbility11Action(iSlot, puiCost);
    case ORDER_SPELL:
    {
        // For a spell the item part of the order holds no item; its iWord is the power to cast at.
        const INT32 iPower = order.item.iWord;
        UINT32 uiCost = 0;
        INT32 iResult = StartCharSpell(iSlot, order.iValue, iPower, &uiCost);
        *puiCost = uiCost;
        if (iPower == INT32(SPELL_POWER_REPEAT) && iResult == CAST_STARTED)
        {
            // Repeats while stamina and spell points allow; a cast that
            // reports no cost would repeat for ever, so it ends the loop.
            const PCRecord* pPC = OccupiedChar(iSlot);
            while (uiCost > 0)
            {
                // The stamina shown is the amount before StartCharAction charges for this action,
                // so the total of the casts made so far is added to what the next one needs. If
                // the adjusted level is 5 and each cast costs 5, a member with 12 stamina casts
                // again at a need of 10 and stops at a need of 15, for a total cost of 10.
                const INT64 iNeed =
                    INT64(SpellAdjustedLevel(UINT32(order.iValue), 1)) + INT64(*puiCost);
                if (INT64(pPC->uiStamina) < iNeed)
                    break;
                iResult = StartCharSpell(iSlot, order.iValue, iPower, &uiCost);
                if (iResult != CAST_STARTED)
                    break;
                *puiCost += uiCost;
            }
        }
        return iResult != 0;
    }
    case ORDER_ITEM:
    {
        if (order.item.pItem == nullptr)
            return false;
        // UseItem gives a signed cost; a negative one is taken as 0, because the cast to unsigned
        // would turn it into a huge amount of fatigue.
        INT32 iCost = 0;
        const bool fUsed = UseItem(&gStatus.Char[iSlot], order.item.pItem, &iCost) != 0;
        *puiCost = UINT32(std::max(0, iCost));
        return fUsed;
    }
    case ORDER_NONE:
        return false;
    default:
        CombatLog("ERROR: Char %d executed %ls as a character action for char %d", iSlot,
                  u"an unknown order", iSlot);
        return false;
    }
}
} // namespace

// Turns an order into action: take the queued order, check it, let conditions override it, provoke
// the target, carry the order out and charge the fatigue. The sequence matters, since each step
// reads the current order as the one before left it. It also serves outside combat, where the
// current order is used as it is and no combat record is touched.
void StartCharAction(INT32 iSlot)
{
    PCRecord* pPC = OccupiedChar(iSlot);
    if (pPC == nullptr)
    {
        CombatLog("StartCharAction: no member in party slot %d", iSlot);
        // Reported as completed so that an empty slot does not leave the fight waiting for an
        // action that will not come.
        if (gpCombat != nullptr)
            gpCombat->eCombatActionStatus = COMBAT_ACTION_COMPLETED;
        return;
    }
    CharOrders& orders = gOrders[iSlot];
    SetPartyFacing(iSlot);
    const bool fCombat = InCombat();
    // Must be read before the flag is set below. It tells a first action, which may fall back on
    // defending, from a further attack of the same round, which may not.
    const bool fActedBefore = fCombat && gpCombat->Char[iSlot].fActed != 0;
    if (fCombat)
    {
        TakeQueuedOrder(iSlot);
        const INT32 iCode = orders.current.iCode;
        // Defending and protecting are not marked as acted here; ApplyStandingOrder marks the
        // members it puts on them.
        if (iCode != CHAR_ACTION_DEFEND && iCode != CHAR_ACTION_PROTECT)
        {
            gpCombat->Char[iSlot].fActed = 1;
            RefreshPortraits();
        }
        // An order no longer valid is emptied rather than ending the call. CarryOutOrder then
        // fails on it, and a first action turns into defending further down.
        if (!CheckCharActionValid(iSlot, ORDER_KIND_CURRENT, false, false))
            orders.current.iCode = ORDER_NONE;
    }

    const Source source = CharSource(iSlot);
    const INT32 iBehaviour = RollConditionBehaviour(&source);
    if (iBehaviour >= 0)
    {
        // The behaviour index selects the text: waking, 7, prints text 928 + 7 = 935 with the
        // member's name.
        PrintNamedText(TEXT_BEHAVIOUR_FIRST + UINT32(iBehaviour), CharName(pPC));
        if (iBehaviour == BEHAVIOUR_ATTACKS_OWN_SIDE || iBehaviour == BEHAVIOUR_ATTACKS_OTHER_SIDE)
            BehaviourAttacks(iSlot, iBehaviour, fActedBefore);
        else
        {
            // Behaviours other than the two attacks cost the member its action. Waking does so as
            // well: the condition is removed, but the member acts only from its next turn on.
            orders.current.iCode = ORDER_NONE;
            if (iBehaviour == BEHAVIOUR_WAKES)
                RemoveCharCondition(iSlot, COND_UNCONSCIOUS, false);
        }
    }
    const bool fValid = orders.current.iCode != ORDER_NONE;
    if (fValid)
        FaceCharTowardTarget(UINT32(iSlot), &orders.current.target);
    const bool fBerserk = fCombat && gpCombat->Char[iSlot].fBerserk != 0;
    const bool fHostile = fValid && CharOrderIsHostile(iSlot, orders.current.iCode);
    // Only a hostile act of the member's own will provokes the target. In combat an attack driven
    // by a condition or by berserk rage does not, so a confused blow among friends turns nobody
    // hostile.
    if (fHostile && !(fCombat && (iBehaviour >= 0 || fBerserk)))
        ProvokeTarget(&source, &orders.current.target);

    UINT32 uiCost = 0;
    if (!CarryOutOrder(iSlot, &uiCost))
    {
        // A first action that fails becomes a defence, so the turn is not lost. A member driven by
        // a condition, or one that already attacked this round, ends with no order instead.
        if (iBehaviour < 0 && !fActedBefore)
        {
            orders.current.iCode = CHAR_ACTION_DEFEND;
            if (gConfig.fDetailedCombatMessages != 0)
                PrintCharText(TEXT_DEFENDS_INSTEAD, iSlot);
        }
        else
            orders.current.iCode = ORDER_NONE;
    }
    else if (orders.current.iCode == CHAR_ACTION_DEFEND && fCombat &&
             gpCombat->Char[iSlot].fDefendFirst != 0 && gConfig.fDetailedCombatMessages != 0)
        PrintCharText(TEXT_DEFENDS_INSTEAD, iSlot);

    const INT32 iCode = orders.current.iCode;
    if (fCombat && iCode != CHAR_ACTION_DEFEND && iCode != CHAR_ACTION_PROTECT)
        gpCombat->fOnlyDefended = 0;
    if (fCombat && fHostile)
    {
        // The count of rounds without a hostile act restarts only for acts against monsters or a
        // point. A blow at a party member does not keep the fight alive in this sense.
        const INT32 iType = orders.current.target.iType;
        if (iType == TARGET_TYPE_MONSTER || iType == TARGET_TYPE_GROUP ||
            iType == TARGET_TYPE_FOES_IN_RANGE || iType == TARGET_TYPE_3D_POINT)
            gpCombat->uiRoundsSinceHostileAct = 0;
    }
    // Weapon attacks are not charged here. For the rest the cost reported by CarryOutOrder is
    // used, and only when that is 0 the usual cost of the order.
    if (iCode != ORDER_ATTACK && iCode != ORDER_ATTACK_SPECIAL)
    {
        const UINT32 uiFatigue = uiCost > 0 ? uiCost : CharActionFatigueCost(iSlot, iCode);
        if (uiFatigue > 0)
            FatigueCharacter(iSlot, uiFatigue, true, nullptr);
    }
    if (fCombat)
    {
        CombatLog("StartCharAction (char %d): CombatActionStatus = IN PROGRESS, Action = %d(%hs)",
                  iSlot, iCode, OrderName(iCode));
        // Set even for orders that are over at once. The first call of ContinueCharAction then
        // reports them as completed, so instant and lasting actions go the same way.
        gpCombat->eCombatActionStatus = COMBAT_ACTION_IN_PROGRESS;
    }
}

// Only weapon attacks and breath last longer than the start; for any other order the first call
// reports completion. gpCombat is tested again after the attack has been resolved, because the
// blow may have ended the fight, and the status is written and logged only when it changes.
UINT32 ContinueCharAction(INT32 iSlot)
{
    if (gpCombat == nullptr)
        return COMBAT_ACTION_COMPLETED;
    const INT32 iCode = SlotInRange(iSlot) ? gOrders[iSlot].current.iCode : ORDER_NONE;
    UINT32 uiStatus = COMBAT_ACTION_COMPLETED;
    if (iCode == ORDER_ATTACK || iCode == ORDER_ATTACK_SPECIAL)
        uiStatus = ResolveCharWeaponAttack(iSlot);
    else if (iCode == ORDER_BREATH)
        uiStatus = ContinueCharSpecialAttack(iSlot);
    // A member that died while acting has already ended the action with
    // nobody acting; a status written now would name no actor.
    if (gpCombat == nullptr || gpCombat->iActionChar != iSlot)
        return uiStatus;
    if (uiStatus != gpCombat->eCombatActionStatus)
    {
        gpCombat->eCombatActionStatus = CombatActionStatus(uiStatus);
        CombatLog("ContinueCharAction (char %d): action %hs, CombatActionStatus = %hs", iSlot,
                  iCode == ORDER_NONE ? "NO ACTION" : OrderName(iCode), StatusName(uiStatus));
    }
    return uiStatus;
}

namespace
{
INT32 HandInitiative(const PCRecord* pPC, UINT32 uiHand)
{
    return pPC->Hand[uiHand].iInitiativeBonus;
}
} // namespace

// Decides whether the member attacks again this round, with which hand and when. A phase of 0
// means it has no further turn. That is the result for orders other than attacks, for a member
// without a fit hand or a good target, and when no attacks are left or the next one would fall
// after the end of the round.
void FinishCharAction(INT32 iSlot)
{
    const PCRecord* pPC = OccupiedChar(iSlot);
    if (gpCombat == nullptr || pPC == nullptr)
        return;
    CharCombatRecord& record = gpCombat->Char[iSlot];
    const INT32 iCode = gOrders[iSlot].current.iCode;
    const bool fAttack = iCode == ORDER_ATTACK || iCode == ORDER_ATTACK_SPECIAL;
    if (!fAttack || !CharHasAttackHand(iSlot) ||
        !CharTargetIsOK(iSlot, HAND_ANY, ACTION_SLOT_EXPLORATION))
    {
        record.uiPhase = 0;
        return;
    }
    // c is the hand just used and o the other one. The hands alternate: the other one strikes next
    // if it has attacks left, unless the hand just used has more left and the better initiative.
    // With 2 left against 1 and a bonus of 3 against 1, the same hand goes on.
    const UINT32 c = record.uiHand < 2 ? record.uiHand : 0;
    const UINT32 o = 1 - c;
    const UINT32 uiLeftC = record.auiAttacksLeft[c];
    const UINT32 uiLeftO = record.auiAttacksLeft[o];
    UINT32 uiHand = o;
    if (uiLeftO == 0 || (uiLeftC > uiLeftO && HandInitiative(pPC, c) > HandInitiative(pPC, o)))
        uiHand = c;
    const UINT32 f = record.auiAttacksLeft[uiHand];
    if (f == 0)
    {
        record.uiPhase = 0;
        return;
    }
    // The attacks left share the rest of the round. With a phase of 20 based at 10, now at phase
    // 20 and 2 attacks left, the next comes at 20 + (10 - 20 + 100) / 3 = 50. When the turn passes
    // to a hand with more attacks left than the one just used, it starts from the current phase
    // instead.
    INT64 iNext = gpCombat->uiPhase;
    if (uiHand == c || uiLeftC >= uiLeftO)
        iNext = INT64(record.uiPhase) +
                (INT64(record.uiBasePhase) - INT64(gpCombat->uiPhase) + INT64(PHASES_PER_ROUND)) /
                    INT64(f + 1);
    if (iNext > INT64(PHASES_PER_ROUND))
    {
        record.uiPhase = 0;
        return;
    }
    // The hand with the better initiative strikes earlier: going from a bonus of 1 to a bonus of 4
    // moves the phase 3 forward. The end of the round was tested before this, so a slower hand is
    // held at phase 100 by the clamp and keeps its attack, and a faster one cannot land in the
    // past.
    if (uiHand != c)
        iNext += HandInitiative(pPC, c) - HandInitiative(pPC, uiHand);
    record.uiHand = uiHand;
    iNext = std::clamp<INT64>(iNext, gpCombat->uiPhase, PHASES_PER_ROUND);
    UINT32 uiPhase = UINT32(iNext);
    SnapCombatPhase(&uiPhase, gpCombat->uiPhase);
    record.uiPhase = uiPhase;
}

// ---- a monster's action ---------------------------------------------------------------------

namespace
{
// The approach of a monster to the distance band of its longest attack: to
// its nearest foe monster, or to the party. 1 started, 0 refused, -1 none
// of its attacks has a range.
INT32 ApproachAttackRange(MonsterInfoEntry* pMonster, INT32 iAction)
{
    // Works out how near and how far the monster may stand for its longest attack, then asks the
    // 3D side to move it there. The target is the nearest foe monster if NearestTarget names one
    // with a 3D object, otherwise the party.
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    INT32 iLine = LINE_NO_WALL;
    const INT32 iCategory = pMonster->fShootsMissiles != 0
                                ? MonsterMaxAttackRange(pMonster, false, &iLine)
                                : SpeciesMaxAttackRange(pSpecies, true);
    if (iCategory < 0)
        return -1;
    if (pMonster->fShootsMissiles == 0)
        iLine = MonsterLineKindForRange(pMonster, iCategory);
    // The near end keeps a long-range attacker out of close quarters. If range 0 were 4 and range
    // 1 were 10, a monster of category 2 would stop no nearer than 11, and one of category 0 or 1
    // could come as close as 3. The far end is the full distance of the category.
    const float flNear = iCategory > 1 ? APPROACH_FAR_SHARE * CalcRangeDistance(1)
                                       : APPROACH_NEAR_SHARE * CalcRangeDistance(0);
    const float flFar = CalcRangeDistance(iCategory);
    Vector3 aim;
    AttackStartOffset(pMonster->p3D, iLine, &aim);
    Target nearest;
    NearestTarget(pMonster, iLine, &nearest);
    MonsterInfoEntry* pFoe =
        nearest.iType == TARGET_TYPE_MONSTER && nearest.iMonsterID > 0
            ? MonsterInfoFromID(__LINE__, __FILE__, UINT32(nearest.iMonsterID), false)
            : nullptr;
    ObjectServices& objects = GetObjectServices();
    auto approach = [&](bool* pfBlocked)
    {
        *pfBlocked = false;
        if (pFoe != nullptr && pFoe->p3D != nullptr)
            return objects.Monster3DApproachMonster(pMonster->p3D, pFoe->p3D, flNear, flFar, aim,
                                                    iCategory, 0.0f, pfBlocked);
        return objects.Monster3DApproachParty(pMonster->p3D, flNear, flFar, aim, iCategory, 0.0f,
                                              pfBlocked);
    };
    bool fBlocked = false;
    approach(&fBlocked);
    MonsterCombatState* pCombat = MonsterCombat(pMonster);
    // A blocked approach is tried a second time with fMayMove cleared. The flag stays cleared, so
    // this extra try is not repeated at later calls unless something sets it again.
    if (fBlocked && pCombat != nullptr && pCombat->fMayMove != 0)
    {
        pCombat->fMayMove = 0;
        approach(&fBlocked);
    }
    if (fBlocked)
        return 0;
    const bool fDetail = iAction == MONSTER_ACTION_APPROACH && gConfig.fDetailedCombatMessages != 0;
    const UINT32 uiText = pFoe != nullptr
                              ? (fDetail ? TEXT_CLOSES_ON_MONSTER_DETAIL : TEXT_CLOSES_ON_MONSTER)
                              : (fDetail ? TEXT_CLOSES_ON_PARTY_DETAIL : TEXT_CLOSES_ON_PARTY);
    const WideString target = pFoe != nullptr ? ShownMonsterName(pFoe) : WideString();
    PrintCombatMessage(FormatToWideString(GameTextOrEmpty(uiText),
                                          ShownMonsterName(pMonster).c_str(), target.c_str()),
                       MONSTER_MESSAGE_BUFFER);
    return 1;
}

// Once a round a moving monster's pace is set: half for following a lure,
// half again for a hurried approach, slowed by condition 5 otherwise.
void SetMonsterCombatPace(MonsterInfoEntry* pMonster, INT32 iAction)
{
    constexpr float LURE_PACE = 50.0f;
    constexpr float FAST_PACE = 150.0f;
    constexpr float NORMAL_PACE = 100.0f;
    constexpr float SLOWED_LOSS = 50.0f;
    constexpr UINT32 COND_SLOWED = 5;
    MonsterCombatState* pCombat = MonsterCombat(pMonster);
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    if (pCombat == nullptr || pSpecies == nullptr || pMonster->p3D == nullptr)
        return;
    ObjectServices& objects = GetObjectServices();
    const bool fFirstMove = pCombat->fSpeedSet == 0;
    if (fFirstMove)
    {
        float flPace = iAction == MONSTER_ACTION_FOLLOW_LURE     ? LURE_PACE
                       : iAction == MONSTER_ACTION_APPROACH_FAST ? FAST_PACE
                                                                 : NORMAL_PACE;
        // The loss is taken from whichever pace was chosen: an ordinary move falls from 100 to 50
        // and a hurried approach from 150 to 100. Following a lure is already slow and stays at
        // 50.
        if (iAction != MONSTER_ACTION_FOLLOW_LURE && MonsterHasCondition(pMonster, COND_SLOWED))
            flPace -= SLOWED_LOSS;
        const float flRate = pSpecies->flCombatMoveRate;
        objects.Monster3DSetMovementRate(pMonster->p3D, flRate * flPace / 100.0f);
        pCombat->fSpeedSet = 1;
    }
    // Runs for every move, while the rate above is set only for the first. The flag passed on
    // tells the 3D side which of the two this is.
    objects.Monster3DStartCombatMove(pMonster->p3D, fFirstMove);
}

// Fleeing and moving away go through the monster's navigator, moving to
// attack range too; following a lure goes after the lure's creature.
bool StartMonsterMove(MonsterInfoEntry* pMonster, INT32 iAction)
{
    SetMonsterCombatPace(pMonster, iAction);
    if (iAction == MONSTER_ACTION_APPROACH || iAction == MONSTER_ACTION_APPROACH_FAST)
    {
        const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
        // Refusing here makes StartMonsterAction choose another action for a held monster.
        if (MonsterHasCondition(pMonster, COND_HELD) &&
            SpeciesMovementKind(pSpecies) != KIND_MOVES_WHEN_HELD)
            return false;
        // Three results: started, refused, or no ranged attack at all. Only the last changes the
        // plan, to moving away, and the new action is written to the monster so that
        // ContinueMonsterAction later follows the move really made.
        const INT32 iStarted = ApproachAttackRange(pMonster, iAction);
        if (iStarted >= 0)
            return iStarted > 0;
        pMonster->iCombatAction = iAction = MONSTER_ACTION_MOVE_AWAY;
    }
    if (iAction == MONSTER_ACTION_FLEE || iAction == MONSTER_ACTION_MOVE_AWAY)
        return GetObjectServices().Monster3DFleeParty(pMonster->p3D) != 0;
    return MonsterFollowLure(pMonster) != 0;
}

// Covers 4 to 7 as a range and 9 on its own, because 8 is protecting. The range depends on the
// numbering of the monster actions.
bool IsMovementAction(INT32 iAction)
{
    return (iAction >= MONSTER_ACTION_FLEE && iAction <= MONSTER_ACTION_APPROACH_FAST) ||
           iAction == MONSTER_ACTION_FOLLOW_LURE;
}

// True means the action is under way or needs nothing more, as with none and defend; false lets
// StartMonsterAction look for another. The target is provoked before the start, so also when the
// start is then refused. fQuiet leaves that out for a monster driven by a condition or berserk.
bool StartOneMonsterAction(MonsterInfoEntry* pMonster, bool fQuiet)
{
    const INT32 iAction = pMonster->iCombatAction;
    if (iAction != MONSTER_ACTION_NONE && iAction != MONSTER_ACTION_DEFEND && !fQuiet &&
        MonsterActionIsHostile(pMonster))
    {
        Source source;
        SetSourceMonster(pMonster, &source);
        const Target target = MonsterChosenTarget(pMonster);
        ProvokeTarget(&source, &target);
    }
    switch (iAction)
    {
    case MONSTER_ACTION_NONE:
    case MONSTER_ACTION_DEFEND:
        return true;
    case MONSTER_ACTION_ATTACK:
        return BeginMonsterAttack(pMonster);
    case MONSTER_ACTION_SPELL:
        return StartMonsterSpell(pMonster);
    case MONSTER_ACTION_SPECIAL:
        return StartMonsterSpecialAttack(pMonster);
    case MONSTER_ACTION_PROTECT:
        return StartMonsterProtect(pMonster);
    default:
        return StartMonsterMove(pMonster, iAction);
    }
}

// Prints the behaviour and turns it into an action. Attacking the other side leaves the chosen
// action as it is, since the roll gives that result only when the action is already hostile.
// Behaviours not named in the switch cost the monster its action.
void ApplyMonsterBehaviour(MonsterInfoEntry* pMonster, MonsterCombatState* pCombat,
                           INT32 iBehaviour)
{
    PrintCombatMessage(
        FormatToWideString(u"%s %s", ShownMonsterName(pMonster).c_str(),
                           GameTextOrEmpty(TEXT_BEHAVIOUR_FIRST + UINT32(iBehaviour))),
        MONSTER_MESSAGE_BUFFER);
    switch (iBehaviour)
    {
    case BEHAVIOUR_ATTACKS_OWN_SIDE:
        pCombat->fBerserk = 1;
        break;
    case BEHAVIOUR_ATTACKS_OTHER_SIDE:
        break;
    case BEHAVIOUR_LURED:
        pMonster->iCombatAction = MONSTER_ACTION_FOLLOW_LURE;
        break;
    case BEHAVIOUR_FLEES:
        pMonster->iCombatAction = MONSTER_ACTION_FLEE;
        break;
    case BEHAVIOUR_WAKES:
        pMonster->uiCondition[COND_UNCONSCIOUS] = 0;
        pMonster->iCombatAction = MONSTER_ACTION_NONE;
        break;
    default:
        pMonster->iCombatAction = MONSTER_ACTION_NONE;
        break;
    }
    // This tests the flag and not the behaviour just rolled, so a monster that went berserk
    // earlier attacks whatever else came up. If no victim can be selected it does nothing.
    if (pCombat->fBerserk != 0)
    {
        pMonster->iCombatAction = MONSTER_ACTION_ATTACK;
        if (!SelectMonsterCombatAction(pMonster, false, false, true))
        {
            CombatLog("ERROR: %ls (ID %d) is attacking friends with nobody in range",
                      ShownMonsterName(pMonster).c_str(), INT32(pMonster->uiMonsterID));
            pMonster->iCombatAction = MONSTER_ACTION_NONE;
        }
    }
}
} // namespace

namespace
{
// The phase of the monster's next attack in the round, 0 when it has none:
// the attacks left share the rest of the round.
UINT32 NextMonsterAttackPhase(MonsterInfoEntry* pMonster, const MonsterCombatState* pCombat)
{
    // Only attacks are repeated within a round, and only while a target can still be selected.
    if (pMonster->iCombatAction != MONSTER_ACTION_ATTACK || pCombat->uiAttacksLeft == 0 ||
        !SelectMonsterCombatAction(pMonster, false, true, false))
        return 0;
    // With the monster at phase 40, the round at 40 and 2 attacks left, the next comes at 40 + 60
    // / 3 = 60. After that one, with 1 left, it is 60 + 40 / 2 = 80. The extra 1 in the divisor
    // keeps the last attack from falling on the very end of the round.
    const UINT32 uiPhase =
        pCombat->uiPhase + (PHASES_PER_ROUND - gpCombat->uiPhase) / (pCombat->uiAttacksLeft + 1);
    if (uiPhase > PHASES_PER_ROUND)
        return 0;
    UINT32 uiSnapped = uiPhase;
    SnapCombatPhase(&uiSnapped, gpCombat->uiPhase);
    return uiSnapped;
}
} // namespace

// Starts what the monster has chosen, or the best replacement it can find, and always leaves a
// status: completed when it has no combat record, in progress otherwise. A party move that is
// still running is interrupted first.
void StartMonsterAction(MonsterInfoEntry* pMonster)
{
    SR_ASSERT(gXStatus.fCombatMode);
    MonsterCombatState* pCombat = MonsterCombat(pMonster);
    if (gpCombat == nullptr || pCombat == nullptr)
    {
        CombatLog("StartMonsterAction: the monster is not in combat");
        if (gpCombat != nullptr)
            gpCombat->eCombatActionStatus = COMBAT_ACTION_COMPLETED;
        return;
    }
    if (gpCombat->uiCurrentPartyActionStatus == ACTION_STATUS_IN_PROGRESS)
        InterruptPartyAction();
    FollowActingMonster(pMonster);
    Source source;
    SetSourceMonster(pMonster, &source);
    const INT32 iBehaviour = RollConditionBehaviour(&source);
    if (iBehaviour >= 0)
        ApplyMonsterBehaviour(pMonster, pCombat, iBehaviour);

    // Each kind of action is tried at most once. A refusal leads to a new choice, and a choice
    // already tried ends in defending, which cannot be refused. Without this table two impossible
    // actions could be chosen in turn for ever.
    bool afTried[MONSTER_ACTION_KINDS] = {};
    while (true)
    {
        const INT32 iAction = pMonster->iCombatAction;
        if (iAction >= 0 && iAction < MONSTER_ACTION_KINDS)
            afTried[iAction] = true;
        if (StartOneMonsterAction(pMonster, iBehaviour >= 0 || pCombat->fBerserk != 0))
            break;
        // No other action is looked for when a condition decided, when the monster already acted
        // this round and only had attacks left, or when it follows a lure. It then does nothing.
        if (iBehaviour >= 0 || pCombat->fActed != 0 || iAction == MONSTER_ACTION_FOLLOW_LURE)
        {
            pMonster->iCombatAction = MONSTER_ACTION_NONE;
            break;
        }
        const INT32 iNext = ChooseMonsterCombatAction(pMonster);
        if (iNext == iAction || (iNext >= 0 && iNext < MONSTER_ACTION_KINDS && afTried[iNext]))
        {
            pMonster->iCombatAction = MONSTER_ACTION_DEFEND;
            PrintCombatMessage(FormatToWideString(GameTextOrEmpty(TEXT_CHOOSES_DEFEND),
                                                  ShownMonsterName(pMonster).c_str()),
                               MONSTER_MESSAGE_BUFFER);
            break;
        }
        pMonster->iCombatAction = iNext;
    }
    const INT32 iAction = pMonster->iCombatAction;
    // A monster left with no action does nothing, as one that defends.
    if (iAction != MONSTER_ACTION_DEFEND && iAction != MONSTER_ACTION_PROTECT &&
        iAction != MONSTER_ACTION_NONE)
    {
        // Released only for an action that needs movement; FinishMonsterAction freezes the monster
        // again.
        GetObjectServices().Monster3DSetFrozen(pMonster->p3D, false);
        gpCombat->fOnlyDefended = 0;
    }
    if (MonsterActionEngagesParty(pMonster))
        pCombat->uiRoundsNotEngaged = 0;
    // Set only after the loop, because the loop takes a set flag as a sign of a further attack and
    // would then give up instead of choosing again.
    pCombat->fActed = 1;
    GetMainScreenServices().MGSRefreshMonsterDisplay(pMonster);
    CombatLog("StartMonsterAction (ID %d): CombatActionStatus = IN PROGRESS, Action = %d",
              INT32(pMonster->uiMonsterID), iAction);
    gpCombat->eCombatActionStatus = COMBAT_ACTION_IN_PROGRESS;
}

namespace
{
// Once there, a monster that closed in faces its nearest target; the less of
// its allowance the move used, the likelier it acts again later in the round.
UINT32 ContinueMonsterMove(MonsterInfoEntry* pMonster, INT32 iAction)
{
    // Reports progress until the monster has arrived, then may give it a second action in the same
    // round. Held monsters, and those whose condition is too bad, are not turned to face anyone.
    constexpr UINT32 WORST_TURNS_AFTER_MOVE = 14;
    ObjectServices& objects = GetObjectServices();
    if (!objects.Monster3DArrived(pMonster->p3D))
        return COMBAT_ACTION_IN_PROGRESS;
    if ((iAction == MONSTER_ACTION_APPROACH || iAction == MONSTER_ACTION_APPROACH_FAST) &&
        MonsterLivesBelow(pMonster, WORST_TURNS_AFTER_MOVE) &&
        !MonsterHasCondition(pMonster, COND_HELD))
        FaceNearestTarget(pMonster);
    // Sight is renewed before the next choice, because the move may have changed who sees whom.
    RefreshMonsterSightBoth();
    MonsterCombatState* pCombat = MonsterCombat(pMonster);
    // The unused part of the allowance is the chance in percent: with 30 used the monster may act
    // again 70 times in 100, with 100 used it may not.
    const INT32 iChance = 100 - objects.Monster3DMoveAllowanceUsed(pMonster->p3D);
    if (pCombat == nullptr || iAction == MONSTER_ACTION_FOLLOW_LURE ||
        INT32(Random(100)) >= iChance)
        return COMBAT_ACTION_COMPLETED;
    // Only a choice other than moving earns the second action, so one move does not lead to
    // another. Clearing fActed makes it a fresh action, and it also tells FinishMonsterAction to
    // leave the new phase alone. A monster of phase 20 arriving at phase 35 acts again at 55, or
    // at 100 if the sum goes beyond the round.
    if (!IsMovementAction(ChooseMonsterCombatAction(pMonster)))
    {
        pCombat->fActed = 0;
        UINT32 uiPhase = std::min(pCombat->uiPhase + gpCombat->uiPhase, PHASES_PER_ROUND);
        SnapCombatPhase(&uiPhase, gpCombat->uiPhase);
        pCombat->uiPhase = uiPhase;
    }
    return COMBAT_ACTION_COMPLETED;
}
} // namespace

// Attacks, special attacks, moves and spells can take several calls; none, defend and protect are
// completed by the first. During a move the camera is turned at each call, because the monster
// keeps changing place.
UINT32 ContinueMonsterAction(MonsterInfoEntry* pMonster)
{
    if (gpCombat == nullptr || pMonster == nullptr)
        return COMBAT_ACTION_COMPLETED;
    const INT32 iAction = pMonster->iCombatAction;
    UINT32 uiStatus = COMBAT_ACTION_COMPLETED;
    if (iAction == MONSTER_ACTION_ATTACK)
        uiStatus = ContinueMonsterAttack(pMonster);
    else if (iAction == MONSTER_ACTION_SPECIAL)
        uiStatus = ContinueMonsterSpecialAttack(pMonster);
    else if (IsMovementAction(iAction))
    {
        FollowActingMonster(pMonster);
        uiStatus = ContinueMonsterMove(pMonster, iAction);
    }
    else if (iAction == MONSTER_ACTION_SPELL)
        uiStatus = ContinueMonsterSpell(pMonster);
    if (uiStatus != gpCombat->eCombatActionStatus)
    {
        gpCombat->eCombatActionStatus = CombatActionStatus(uiStatus);
        CombatLog("ContinueMonsterAction (ID %d): action %d, CombatActionStatus = %hs",
                  INT32(pMonster->uiMonsterID), iAction, StatusName(uiStatus));
    }
    return uiStatus;
}

// Charges the stamina, freezes the monster again, works out its next attack and frees the place of
// the acting monster. The last part runs even without a combat record, so the fight can go on to
// the next actor.
void FinishMonsterAction(MonsterInfoEntry* pMonster)
{
    MonsterCombatState* pCombat = MonsterCombat(pMonster);
    if (pCombat != nullptr)
    {
        const UINT32 uiCost = MonsterActionFatigueCost(pMonster);
        // Stamina is unsigned, so it is held at 0 instead of wrapping round to a huge value.
        pMonster->uiStamina = pMonster->uiStamina > uiCost ? pMonster->uiStamina - uiCost : 0;
        GetObjectServices().Monster3DSetFrozen(pMonster->p3D, true);
        CombatLog("FinishMonsterAction (ID %d): CombatActionStatus = NONE\n",
                  INT32(pMonster->uiMonsterID));
        // A monster that may act again after its move keeps its new phase.
        if (pCombat->fActed != 0)
            pCombat->uiPhase = NextMonsterAttackPhase(pMonster, pCombat);
    }
    if (gpCombat != nullptr)
    {
        gpCombat->eCombatActionStatus = COMBAT_ACTION_NONE;
        gpCombat->pActionMonsterInfo = nullptr;
    }
}

// ---- breath and special attacks -------------------------------------------------------------

bool BreathAttackPossible(INT32 iSlot)
{
    const PCRecord* pPC = OccupiedChar(iSlot);
    return pPC != nullptr && CharHasAbility(pPC, ABILITY_BREATH) &&
           pPC->uiStamina >= pPC->uiStaminaMax / BREATH_STAMINA_SHARE;
}

namespace
{
constexpr UINT32 TEXT_NO_BREATH_TARGET = 439;
constexpr UINT32 TEXT_GROUP_ATTACK_FIRST = 1597; // + the group attack kind
constexpr INT32 SHAPE_SUMMON = 6;
constexpr UINT32 MONSTER_SPECIAL_STAMINA_SHARE = 10;
constexpr INT32 TRIAL_POWER = 1;

// A breath's or a special attack's hit list: the cone spell from the source
// at the target, in trial or for real.
void CollectConeHits(const Source& source, Target target, bool fTrial,
                     std::vector<INT32>* pMonsters, std::vector<INT32>* pParty)
{
    ApplySpellEffect(CONE_SPELL, TRIAL_POWER, source, target, *pMonsters, *pParty, fTrial);
}

// IDs that are not above 0 are left out; cast to unsigned, a negative one would become a very
// large ID.
std::vector<UINT32> AsMonsterIDs(const std::vector<INT32>& ids)
{
    std::vector<UINT32> out;
    for (const INT32 iID : ids)
        if (iID > 0)
            out.push_back(UINT32(iID));
    return out;
}

// The monsters struck are made hostile before the attack takes effect. The request carries the
// addresses of the caller's source and target, which are local variables there, so those pointers
// are good only for the length of the call; the lists are copied.
void RunGroupAttack(UINT32 uiKind, const Source& source, const Target& target,
                    const std::vector<INT32>& party, const std::vector<INT32>& monsters)
{
    const std::vector<UINT32> struck = AsMonsterIDs(monsters);
    MakeTargetsHostile(&source, struck);
    GroupAttackRequest request;
    request.uiKind = uiKind;
    request.pSource = &source;
    request.pTarget = &target;
    request.lsChars = party;
    request.lsMonsters = struck;
    GroupAttack(std::move(request));
}

// The name fills a field of fixed size, and strnlen keeps the read inside it even if there is no
// terminator.
std::string ConeEffectName()
{
    const SpellTableRecord* pRecord = SpellTableEntry(CONE_SPELL);
    if (pRecord == nullptr)
        return std::string();
    return std::string(pRecord->acEffectName,
                       strnlen(pRecord->acEffectName, SPELL_EFFECT_NAME_SIZE));
}

WideString GroupAttackText(UINT32 uiKind)
{
    return WideString(GameTextOrEmpty(TEXT_GROUP_ATTACK_FIRST + uiKind));
}

Target BreathTarget(INT32 iSlot)
{
    const Target* pTarget = GetCharActionTarget(iSlot, ACTION_SLOT_CONE);
    return pTarget != nullptr ? *pTarget : Target{};
}

// The cone's turn about the x axis, from the camera toward the target point.
Matrix3 ConeOrientation(const Vector3& from, const Target& target)
{
    // Only the tilt up or down is worked out here; the heading comes from turning the member to
    // the target. A point 3 higher at a flat distance of 4 gives atan2(3, 4), about 37 degrees.
    // The target must carry a position, because vPosition is read whatever its type.
    const double dx = double(target.vPosition[0]) - from.x;
    const double dy = double(target.vPosition[1]) - from.y;
    const double dz = double(target.vPosition[2]) - from.z;
    const double dFlat = std::sqrt(dx * dx + dz * dz);
    Matrix3 rotation;
    rotation.RotateX(std::atan2(dy, dFlat > 0 ? dFlat : 1.0));
    return rotation;
}
} // namespace

// Tries the cone out first and refuses when it would strike nobody, so no effect is started for
// nothing. The hits found here are thrown away; ContinueCharSpecialAttack collects them again when
// the breath lands.
bool StartCharSpecialAttack(INT32 iSlot)
{
    const PCRecord* pPC = OccupiedChar(iSlot);
    if (pPC == nullptr || gpCombat == nullptr)
        return false;
    const Source source = CharSource(iSlot);
    const Target target = BreathTarget(iSlot);
    std::vector<INT32> monsters, party;
    CollectConeHits(source, target, true, &monsters, &party);
    if (monsters.empty() && party.empty())
    {
        const WideString breath = SpellNameText(CONE_SPELL);
        PrintCombatMessage(
            FormatToWideString(GameTextOrEmpty(TEXT_NO_BREATH_TARGET), breath.c_str()));
        return false;
    }
    FaceCharTowardTarget(UINT32(iSlot), &target);
    Vector3 camera(0, 0, 0);
    GetGDCameraPosition(&camera);
    Spell* pEffect = CreateSpellConeEffectAt(ConeEffectName().c_str(), TRIAL_POWER, camera,
                                             ConeOrientation(camera, target), 0, 0);
    if (pEffect == nullptr)
        return false;
    pEffect->fRemoveWhenFinished = 0; // the breath releases it when it has run
    // The fight keeps this pointer until ContinueCharSpecialAttack lets it go. Removal on
    // finishing was switched off above, because the object must still be there when its finished
    // flag is read.
    gpCombat->pBreathEffect = pEffect;
    const WideString text = GroupAttackText(GROUP_ATTACK_BREATH);
    PrintCombatMessage(
        FormatToWideString(gConfig.fDetailedCombatMessages != 0 ? u"%s %s!" : u"%s %s -- ",
                           CharName(pPC).c_str(), text.c_str()));
    pEffect->fFinished = 0;
    CombatLog("StartCharSpecialAttack (char %d) - Wyrmlin Breath animation started", iSlot);
    TurnCameraToTarget(target, true);
    return true;
}

// Waits for the visual effect, then does the harm. The effect is handed over for removal and the
// pointer dropped in one step, so a later call does not read an object that is gone. The hits are
// collected now, so those who stand in the cone at this moment are struck, not those who stood
// there at the start. The stamina is paid even if that is nobody.
UINT32 ContinueCharSpecialAttack(INT32 iSlot)
{
    Spell* pEffect = gpCombat != nullptr ? static_cast<Spell*>(gpCombat->pBreathEffect) : nullptr;
    if (pEffect != nullptr && pEffect->fFinished == 0)
        return COMBAT_ACTION_IN_PROGRESS;
    if (pEffect != nullptr)
    {
        pEffect->fRemoveWhenFinished = 1;
        gpCombat->pBreathEffect = nullptr;
    }
    CombatLog("StartCharSpecialAttack (char %d) - Wyrmlin Breath animation completed", iSlot);
    const PCRecord* pPC = OccupiedChar(iSlot);
    if (pPC == nullptr)
        return COMBAT_ACTION_COMPLETED;
    const Source source = CharSource(iSlot);
    const Target target = BreathTarget(iSlot);
    std::vector<INT32> monsters, party;
    CollectConeHits(source, target, false, &monsters, &party);
    RunGroupAttack(GROUP_ATTACK_BREATH, source, target, party, monsters);
    FatigueCharacter(iSlot, pPC->uiStaminaMax / BREATH_STAMINA_SHARE, true, nullptr);
    return COMBAT_ACTION_COMPLETED;
}

// The target is chosen last, after the tests that can refuse the attack, because choosing it
// changes the monster. Summoning needs no aim, so the turn toward the target is left out for that
// shape.
bool StartMonsterSpecialAttack(MonsterInfoEntry* pMonster)
{
    MonsterCombatState* pCombat = MonsterCombat(pMonster);
    const MonsterDBRecord* pSpecies = pMonster != nullptr ? MonsterDBFromInfo(pMonster) : nullptr;
    if (pCombat == nullptr || pSpecies == nullptr || pMonster->p3D == nullptr ||
        !MonsterCanUseSpecialAttack(pMonster, pSpecies, false) ||
        !ChooseSpecialAttackTarget(pMonster, pSpecies))
        return false;
    if (GroupAttackShape(pSpecies->ubGroupAttack) != SHAPE_SUMMON)
    {
        TurnMonsterToTarget(pMonster);
        SetMonsterAimPoint(pMonster);
    }
    // Cleared for each attack, since the flag is still set from the one before and would release
    // this one at once.
    pCombat->fSpecialReleased = 0;
    CombatLog("StartMonsterSpecialAttack (ID %d) - Special attack cycle started",
              INT32(pMonster->uiMonsterID));
    GetObjectServices().Monster3DSetCycle(pMonster->p3D, CYCLE_ATTACK_SPECIAL, 0);
    const WideString text = GroupAttackText(pSpecies->ubGroupAttack);
    PrintCombatMessage(
        FormatToWideString(gConfig.fDetailedCombatMessages != 0 ? u"%s %s!" : u"%s %s",
                           ShownMonsterName(pMonster).c_str(), text.c_str()),
        MONSTER_MESSAGE_BUFFER);
    return true;
}

// The flag works as a latch: once the cycle has been seen to end, the attack is not held back by
// it again. A monster without a 3D object has no cycle to wait for and releases straight away. The
// cooldown and the stamina are charged here and not at the start.
UINT32 ContinueMonsterSpecialAttack(MonsterInfoEntry* pMonster)
{
    MonsterCombatState* pCombat = MonsterCombat(pMonster);
    const MonsterDBRecord* pSpecies = pMonster != nullptr ? MonsterDBFromInfo(pMonster) : nullptr;
    if (pCombat == nullptr || pSpecies == nullptr)
        return COMBAT_ACTION_COMPLETED;
    // The attack is released when its cycle has played out.
    if (pCombat->fSpecialReleased == 0 && pMonster->p3D != nullptr &&
        GetObjectServices().Monster3DIsCyclePlaying(pMonster->p3D, CYCLE_ATTACK_SPECIAL))
        return COMBAT_ACTION_IN_PROGRESS;
    pCombat->fSpecialReleased = 1;
    Source source;
    SetSourceMonster(pMonster, &source);
    Target target;
    LoadTarget(pMonster->Target, &target, "a monster record");
    std::vector<INT32> monsters, party;
    // A summoning attack strikes nobody, so both hit lists stay empty for it.
    if (GroupAttackShape(pSpecies->ubGroupAttack) != SHAPE_SUMMON)
        CollectConeHits(source, target, true, &monsters, &party);
    RunGroupAttack(pSpecies->ubGroupAttack, source, target, party, monsters);
    pCombat->ubSpecialCooldown = pSpecies->ubGroupAttackRecycle;
    FatigueMonster(pMonster, pMonster->uiStaminaMax / MONSTER_SPECIAL_STAMINA_SHARE, nullptr);
    return COMBAT_ACTION_COMPLETED;
}

// ---- the round's progress -------------------------------------------------------------------

UINT32 CharActionUnits(INT32 iSlot)
{
    // Measures a member's share of the round for CombatRoundProgress. An order other than an
    // attack is one unit; an attack counts the attacks of both hands, so 2 and 1 make 3. An attack
    // at the very last phase counts as 2.
    if (gpCombat == nullptr || !SlotInRange(iSlot))
        return 0;
    const CharCombatRecord& record = gpCombat->Char[iSlot];
    const INT32 iCode =
        record.fActed != 0 ? gOrders[iSlot].current.iCode : gOrders[iSlot].queued.iCode;
    if (iCode != ORDER_ATTACK && iCode != ORDER_ATTACK_SPECIAL)
        return 1;
    if (record.uiPhase == PHASES_PER_ROUND)
        return 2;
    return record.auiAttacks[0] + record.auiAttacks[1];
}

// Gives the percentage of the round's work that is done. An unfinished party action hides
// everything else and shows 0 before it starts and 100 after. Otherwise a member with 1 of 3
// attacks left and a monster whose spell is still to come give 2 of 4 units, so 50. Defending,
// protecting and having no order add no units, as there is nothing to wait for.
UINT32 CombatRoundProgress(UINT32* puiUnits)
{
    UINT32 uiUnits = 0;
    UINT32 uiDone = 0;
    if (gpCombat != nullptr && gpCombat->uiCurrentPartyAction != PARTY_ACTION_NONE &&
        gpCombat->uiCurrentPartyActionStatus != ACTION_STATUS_FINISHED)
    {
        uiUnits = 1;
        uiDone = gpCombat->uiCurrentPartyActionStatus != ACTION_STATUS_NOT_STARTED ? 1 : 0;
    }
    else if (gpCombat != nullptr)
    {
        for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
        {
            const PCRecord* pPC = OccupiedChar(iSlot);
            if (pPC == nullptr || !CharIsAlive(iSlot) || !CharCanAct(iSlot))
                continue;
            const CharCombatRecord& record = gpCombat->Char[iSlot];
            const INT32 iCode =
                record.fActed != 0 ? gOrders[iSlot].current.iCode : gOrders[iSlot].queued.iCode;
            if (iCode == CHAR_ACTION_DEFEND || iCode == CHAR_ACTION_PROTECT || iCode == ORDER_NONE)
                continue;
            uiUnits += CharActionUnits(iSlot);
            if (record.fActed == 0)
                continue;
            const bool fAttack = iCode == ORDER_ATTACK || iCode == ORDER_ATTACK_SPECIAL;
            uiDone += fAttack ? (record.auiAttacks[0] - record.auiAttacksLeft[0]) +
                                    (record.auiAttacks[1] - record.auiAttacksLeft[1])
                              : 1;
        }
        for (MonsterInfoEntry* p = NextMonsterInfo(true); p != nullptr; p = NextMonsterInfo(false))
        {
            const MonsterCombatState* pCombat = MonsterCombat(p);
            const INT32 iAction = p->iCombatAction;
            if (pCombat == nullptr || p->fActive == 0 || p->fInCombat == 0 || p->fMotionless != 0 ||
                !MonsterLivesBelow(p, WORST_CAN_ACT) || iAction == MONSTER_ACTION_NONE ||
                iAction == MONSTER_ACTION_DEFEND || iAction == MONSTER_ACTION_PROTECT)
                continue;
            const bool fAttack = iAction == MONSTER_ACTION_ATTACK;
            uiUnits += fAttack ? pCombat->uiAttacks : 1;
            if (pCombat->fActed != 0)
                uiDone += fAttack ? pCombat->uiAttacks - pCombat->uiAttacksLeft : 1;
        }
    }
    if (puiUnits != nullptr)
        *puiUnits = uiUnits;
    // A round with no units counts as finished, which also avoids dividing by 0. The cap is needed
    // because a member at the last phase counts as 2 units but may have made more attacks than
    // that.
    return uiUnits == 0 ? 100 : std::min<UINT32>(100, uiDone * 100 / uiUnits);
}

// ---- what the step and the rounds read ------------------------------------------------------

void ClearCharActions(INT32 iSlot)
{
    // Writes the records directly, so unlike ClearCharAction it delays nobody, prints nothing and
    // looks for no target. The target is emptied because the standing order has to find a fresh
    // one.
    if (CharOrders* pOrders = CharOrderRecords(iSlot); pOrders != nullptr)
    {
        pOrders->current = CharOrder{};
        pOrders->queued = pOrders->standing;
        pOrders->queued.target = Target{};
    }
}

// The current order stays from the last action until it is replaced, so before a member has acted
// in a round CharQueuedOrder tells what it is going to do.
INT32 CharRunningOrder(INT32 iSlot)
{
    return SlotInRange(iSlot) ? gOrders[iSlot].current.iCode : ORDER_NONE;
}

INT32 CharQueuedOrder(INT32 iSlot)
{
    return SlotInRange(iSlot) ? gOrders[iSlot].queued.iCode : ORDER_NONE;
}

// Includes the target but does not set up the hands again, so asking does not change the member.
// CharHasOrder takes a false here to mean that the member defends.
bool CharQueuedOrderValid(INT32 iSlot)
{
    return CheckCharActionValid(iSlot, ORDER_KIND_QUEUED, false, false);
}

// Leaves the queue truly empty, where ClearCharAction would put the standing order back. The
// current and standing orders are not touched.
void ClearCharQueuedOrder(INT32 iSlot)
{
    if (CharOrders* pOrders = CharOrderRecords(iSlot); pOrders != nullptr)
        pOrders->queued = CharOrder{};
}

// On false *pTarget is left as it was. True only says that an order is queued: for an order that
// needs no target, the one copied out may be empty.
bool CharQueuedOrderTarget(INT32 iSlot, Target* pTarget)
{
    if (!SlotInRange(iSlot) || pTarget == nullptr || gOrders[iSlot].queued.iCode == ORDER_NONE)
        return false;
    *pTarget = gOrders[iSlot].queued.target;
    return true;
}
