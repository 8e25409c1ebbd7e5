#pragma once
// Targets of the party's actions. Each member has several queued actions,
// one per action slot, and each slot with a target keeps a Target record.
// This module resolves which slot is meant, what kind of target its action
// needs, sets targets (with the indicators above monsters, the redraws and
// the selected member's targeting mode and cursor), chooses default
// targets for spells and re-validates actions aimed at something whose
// side or state changed.

#include "combat/CombatActions.h"
#include "combat/SourceTarget.h"
#include "platform/Types.h"

#include <vector>

struct MonsterInfoEntry;
struct MonsterGroupEntry;
struct PCItem;

// Action slots of a party member.
inline constexpr INT32 ACTION_SLOT_EXPLORATION = 0;
inline constexpr INT32 ACTION_SLOT_COMBAT = 1;
inline constexpr INT32 ACTION_SLOT_PENDING = 2;
inline constexpr INT32 ACTION_SLOT_SPELL_PANEL = 3;
inline constexpr INT32 ACTION_SLOT_ITEM_PANEL = 4;
inline constexpr INT32 ACTION_SLOT_CONE = 5;
inline constexpr INT32 ACTION_SLOT_CURRENT = 6;
inline constexpr INT32 ACTION_SLOT_PANEL = 7;

inline constexpr INT32 CONE_SPELL = 119;

// Targeting modes are target kinds; these two have their own meaning.
inline constexpr INT32 TARGETING_NONE = 0;

INT32 ResolveActionSlot(INT32 iSlot, INT32 iActionSlot);
INT32 CurrentActionSlot(INT32 iSlot);
// The slot's target record; null for the panel slot.
Target* GetCharActionTarget(INT32 iSlot, INT32 iActionSlot);
// The action queued in a slot (6 resolved) with that slot's target.
bool GetSlotAction(INT32 iSlot, INT32 iActionSlot, CharOrder* pOrder);

INT32 TargetKindForAction(INT32 iAction, INT32 iSpell, const PCItem* pItem);
INT32 TargetKindForItem(const PCItem* pItem);
INT32 GetTargetNeededForCharAction(INT32 iSlot);
INT32 SpellOfAction(INT32 iSlot, INT32 iActionSlot);
// What a spell needs: the kind of its spell-table kind.
INT32 GetTargetNeededForSpellFriendly(INT32 iSpell, bool fFriendly);
INT32 GetTargetNeededForSpellHostile(INT32 iSpell);

bool CharTargetIsOK(INT32 iSlot, INT32 iHand, INT32 iActionSlot);
bool CharSpellTargetOK(INT32 iSlot, INT32 iSpell, INT32 iActionSlot);
bool SpellTargetChosen(INT32 iSlot, INT32 iSpell);
bool ItemTargetChosen(INT32 iSlot, const PCItem* pItem);
bool MonsterValidForChar(INT32 iSlot, INT32 iMonsterID, bool fAllowChar, bool fSpeak);
bool GroupValidForChar(INT32 iSlot, const MonsterGroupEntry* pGroup);
bool GroupInRangeOfSource(const Source* pSource, const MonsterGroupEntry* pGroup,
                          INT32 iActionSlot);

void SetCharTarget(INT32 iSlot, const Target& target, INT32 iActionSlot);
void TargetByID(INT32 iSlot, INT32 iType, INT32 iActionSlot);
void TargetCharacter(INT32 iSlot, INT32 iTargetSlot, INT32 iActionSlot);
void TargetDeadCharacter(INT32 iSlot, INT32 iTargetSlot, INT32 iActionSlot);
void TargetPointAt3DCursor(INT32 iSlot);
void TargetPointAhead(INT32 iSlot);

void SetTargetingMode(INT32 iMode);
INT32 GetTargetingMode();
// A targeting mode is on.
bool TargetingPending();
INT32 GetTargetingCursor(bool fValid);
void UpdateTargetingMode(INT32 iSlot);
void SelectDefaultTarget(INT32 iSpellTableKind, INT32 iMode);
bool SpellNeedsTargetChoice(INT32 iSlot);
bool ItemNeedsTargetChoice(INT32 iSlot);
// The member's queued spell order (item order) asks the player for a target.
bool CharSpellNeedsTarget(INT32 iSlot);
bool CharItemNeedsTarget(INT32 iSlot);
void ApplyPendingTargetToSelected();

void ShowCharTargetIndicators(INT32 iSlot, const Target& target);
void HideCharTargetIndicators(INT32 iSlot, const Target& target);
void ClearAllTargetIndicators();
void ClearCharIndicators(INT32 iSlot);
void ClearCharTargetBits(INT32 iSlot);
void ForgetCharAsTarget(INT32 iSlot);
void ResetPreviewHighlights();

void RecheckActionsOnChar(INT32 iSlot, bool fCheck);
void RecheckActionsOnMonster(INT32 iMonsterID, bool fCheck);
void RecheckActionsOnGroup(INT32 iGroupID, bool fCheck);
void RecheckActionsOnTarget(const Target& target, bool fCheck);

void ClearMonsterTarget(MonsterInfoEntry* pMonster);
void SetMonsterTargetMonster(MonsterInfoEntry* pMonster, INT32 iMonsterID);
bool MonsterTargetMatchesSpell(const MonsterInfoEntry* pMonster, INT32 iSpell);
// Turns the monster over time toward the target it holds: another monster
// (a group's nearest member), a point or the party; nothing for none or
// the foes in range, nor when it already faces that way.
void TurnMonsterToTarget(MonsterInfoEntry* pMonster);
// Stores in the monster's target record the point it aims at, which a
// cone attack is sent toward: a target monster's (a group's nearest
// member's) position at its target height, or the party camera for the
// party; a point target keeps its point.
void SetMonsterAimPoint(MonsterInfoEntry* pMonster);

// The monsters the member's spell would strike as last previewed.
INT32 VictimCount(INT32 iSlot);
INT32 Victim(INT32 iSlot, INT32 iIndex);
void ResetTargetingState();

// The area and cone previews: the last point previewed (three ints, all 0
// after a change of mode) and the monsters still to be highlighted.
INT32* LastPreviewPoint();
std::vector<INT32>& PreviewList();
// The main game screen's flag that the last target came from cycling.
bool TargetCyclingFlag();
void SetTargetCyclingFlag(bool fOn);
