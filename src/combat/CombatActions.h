#pragma once
// Orders of party members and actions of monsters in combat: the order
// records of each party slot, whether an order can still be carried out, and
// the start, continuation and finish of the action of the actor that the
// combat step selected. Attacks, spells and targeting are their own modules;
// this one only calls them.

#include "combat/SourceTarget.h"
#include "platform/Types.h"
#include "platform/WideString.h"

struct MonsterInfoEntry;
struct MonsterGroupEntry;
struct PCItem;

inline constexpr INT32 CHAR_ACTION_COUNT = 12;
inline constexpr INT32 ORDER_ATTACK_CODE = 0;
inline constexpr INT32 CHAR_ACTION_DEFEND = 4;
inline constexpr INT32 CHAR_ACTION_PROTECT = 5;
inline constexpr INT32 ORDER_ABILITY_2 = 6;
inline constexpr INT32 ORDER_SPELL = 7;
inline constexpr INT32 ORDER_ITEM = 8;
inline constexpr INT32 ORDER_WAIT = 9;
inline constexpr INT32 ORDER_PARTY_MOVE = 10;
inline constexpr INT32 ORDER_PARTY_MOVE_FAST = 11;

// The kinds of order GetCharQueuedAction reads.
enum CharOrderKind : INT32
{
    ORDER_KIND_CURRENT = 0,
    ORDER_KIND_QUEUED = 1,
    ORDER_KIND_CHOOSING = 2,
    ORDER_KIND_LAST_SPELL = 3,
    ORDER_KIND_LAST_ITEM = 4,
    ORDER_KIND_BREATH = 5,
    ORDER_KIND_TARGETING = 6,
    ORDER_KIND_PREVIEW = 7,
    ORDER_KIND_PLAIN_ATTACK = 8,
};

// The item an order uses: a word (the spell power for a spell order) and the
// item itself.
struct OrderItem
{
    INT32 iWord = -1;
    PCItem* pItem = nullptr;
};

struct CharOrder
{
    INT32 iCode = -1;
    INT32 iValue = -1;
    OrderItem item;
    Target target;
};

// The order records of one party slot.
struct CharOrders
{
    CharOrder current;
    CharOrder queued;
    CharOrder standing{ORDER_ATTACK_CODE, -1, {}, {}}; // what a cleared order returns to
    UINT8 fStandingSpecial = 0;
    CharOrder lastSpell;
    CharOrder lastItem;
    Target breathTarget;
    INT32 iLastNonAttack = 9;
};

// The order records of a slot (null for a slot out of range).
CharOrders* CharOrderRecords(INT32 iSlot);
void ResetAllCharOrders();
// The orders of every occupied slot written into its saved per-slot record,
// and read back from it after a load. The breath target and the last item
// order's own target have no place there and come back empty.
void StoreCharOrders();
void RestoreCharOrders();

// ---- orders -------------------------------------------------------------------------
bool GetCharQueuedAction(INT32 iSlot, INT32 iKind, CharOrder* pOrder);
bool CheckCharActionValid(INT32 iSlot, INT32 iKind, bool fSkipTarget, bool fRepairHands);
bool AnyCharActionPending();
void SetCharAction(INT32 iSlot, INT32 iCode, INT32 iValue, OrderItem item, bool fNoStart,
                   bool fRepairHands);
void ClearCharAction(INT32 iSlot);
bool CharHasOrder(INT32 iSlot, INT32 iCode, bool fApply);
void ApplyStandingOrder(INT32 iSlot, INT32 iCharAction);
bool PartyMoveDeferred();
UINT32 ActivePartyOrder();
void CancelNoOpCharActions();
// The equip phase: the phases are used up and the round waits for the
// members with the equip order, for whom the character view was opened.
bool CombatEquipPhase();
void ShowAttackTargetInfo(const Source* pSource, const Target* pTarget);
// Every fit hostile monster in combat within short range turns to the party.
void CloseMonstersFaceParty(bool fNow);
void RecordFallenChar(INT32 iSlot);

// ---- the step's actor ---------------------------------------------------------------
void StartCharAction(INT32 iSlot);
UINT32 ContinueCharAction(INT32 iSlot);
void FinishCharAction(INT32 iSlot);
void StartMonsterAction(MonsterInfoEntry* pMonster);
UINT32 ContinueMonsterAction(MonsterInfoEntry* pMonster);
void FinishMonsterAction(MonsterInfoEntry* pMonster);

// ---- breath and special attacks -------------------------------------------------------
bool StartCharSpecialAttack(INT32 iSlot);
UINT32 ContinueCharSpecialAttack(INT32 iSlot);
bool BreathAttackPossible(INT32 iSlot);
bool StartMonsterSpecialAttack(MonsterInfoEntry* pMonster);
UINT32 ContinueMonsterSpecialAttack(MonsterInfoEntry* pMonster);

// ---- behaviour, progress and the log ----------------------------------------------------
// The condition-driven behaviour index that overrides the actor's order, or -1.
INT32 RollConditionBehaviour(const Source* pSource);
UINT32 CombatRoundProgress(UINT32* puiUnits);
UINT32 CharActionUnits(INT32 iSlot);
// Formats into the combat log's 200 characters (printf conversions): to the
// debug log, or to the message box while combat chances are shown.
void CombatLog(const char* zFormat, ...);
// The developer switch that shows the combat chances (off at start).
void SetShowCombatChances(bool fOn);
bool ShowCombatChances();

// ---- what the step and the rounds read ----------------------------------------------------
void ClearCharActions(INT32 iSlot);
INT32 CharRunningOrder(INT32 iSlot);
INT32 CharQueuedOrder(INT32 iSlot);
bool CharQueuedOrderValid(INT32 iSlot);
void ClearCharQueuedOrder(INT32 iSlot);
bool CharQueuedOrderTarget(INT32 iSlot, Target* pTarget);
