#pragma once
// The review-character screen (row 6 of the screen table): one character
// full screen on four pages (items, stats, skills, spells) with the eight
// party portraits, the item cursor and the item actions, level-up and
// dismissal. It always finishes itself, back to the screen that opened it.
//
// The opener fills the next-screen record: uiParam1 the party slot (-1 for
// a character outside the party), uiParam2 the character and uiParam3 the
// identifying character, both as ScreenPointerHandle values (0 for none).

#include <string>
#include <vector>

#include "game/CharacterRecord.h"
#include "platform/Types.h"

class CDialog;
using DialogCloseCallbackFn = void (*)(CDialog* pDialog);

inline constexpr INT32 RCS_PAGE_ITEMS = 0;
inline constexpr INT32 RCS_PAGE_STATS = 1;
inline constexpr INT32 RCS_PAGE_SKILLS = 2;
inline constexpr INT32 RCS_PAGE_SPELLS = 3;

// Item action modes.
enum RCSActionMode : UINT8
{
    RCS_MODE_NONE,
    RCS_MODE_MERGE,
    RCS_MODE_IDENTIFY,
    RCS_MODE_EXAMINE,
    RCS_MODE_SPLIT,
    RCS_MODE_USE,
    RCS_MODE_DROP,
    RCS_MODE_ABILITY,
    RCS_MODE_ITEM_SPELL,
    RCS_MODE_CHAR_SPELL,
};

// Slot types of item clicks.
inline constexpr UINT32 RCS_SLOT_CARRIED = 0;
inline constexpr UINT32 RCS_SLOT_EQUIPPED = 1;
inline constexpr UINT32 RCS_SLOT_PARTY = 2;

// Redraw flags A.
inline constexpr UINT32 RCS_A_PORTRAITS = 0x7FF; // bits 0-10
inline constexpr UINT32 RCS_A_LARGE_PORTRAIT = 1u << 8;
inline constexpr UINT32 RCS_A_LINES = 1u << 9;
inline constexpr UINT32 RCS_A_BACKGROUND = 1u << 10;
inline constexpr UINT32 RCS_A_BUTTON_BAR = 1u << 12;
inline constexpr UINT32 RCS_A_INFO_BLOCK = 1u << 13;
inline constexpr UINT32 RCS_A_REALM_ICONS = 1u << 16;
inline constexpr UINT32 RCS_A_EFFECT_LIST = 1u << 17;
inline constexpr UINT32 RCS_A_REALM_PANEL0 = 1u << 21;
inline constexpr UINT32 RCS_A_SWAP = 1u << 27;
inline constexpr UINT32 RCS_A_FILTERS = 1u << 28;
inline constexpr UINT32 RCS_A_EVERYTHING = 0x0FFFFFFF; // exactly bits 0-27

// Redraw flags B (items page).
inline constexpr UINT32 RCS_B_CARRIED = 0x1FF;      // bits 0-8
inline constexpr UINT32 RCS_B_EQUIPMENT = 0x3FFE00; // bits 9-21
inline constexpr UINT32 RCS_B_PARTY = 0x7FC00000;   // bits 22-30

// One entry of the stats page's effect list.
struct RCSEffectEntry
{
    UINT8 ubCategory; // 0 conditions and enchantments, 1 equipment
    UINT8 fShown;
    UINT8 fHasBonus;
    UINT8 fHasPenalty;
    INT32 iKind; // 0 condition, 1 enchantment, 2 equipped item
    INT32 iIndex;
    INT32 iStrength;
    INT32 iDuration;
    INT32 iLines;
};
inline constexpr INT32 RCS_EFFECT_CONDITION = 0;
inline constexpr INT32 RCS_EFFECT_ENCHANTMENT = 1;
inline constexpr INT32 RCS_EFFECT_ITEM = 2;

bool ReviewCharScreenInit();
bool ReviewCharScreenLoad();
void ReviewCharScreenHandle();
bool ReviewCharScreenUnload(bool fFinish);

// The screen's modal message dialog (ShowScreenMessage lands here).
void RCSShowMessage(const char16_t* wzText, DialogCloseCallbackFn pfnClose, bool fOk, bool fCancel);
// Keeps a dialog built elsewhere as the modal dialog.
void SetReviewPopup(CDialog* pDialog);
// Adds redraw flags A (the lower subsystems' redraw requests).
void RCSSetDirty(UINT32 uiBits);

void RCSSelectCharacter(INT32 iSlot);
void RCSSetPage(INT32 iPage);
void RCSLeaveScreen();
void RCSSetItemAction(UINT8 ubMode);
void RCSItemSlotClick(PCItem* pItem, INT32 iIndex, UINT32 uiSlotType);
void RCSTakeOneFromStack(PCItem* pItem, INT32 iIndex, UINT32 uiSlotType);
void RCSGiveCursorItemTo(INT32 iSlot);
bool RCSCombatItemChangeAllowed(INT32 iSlot);
bool RCSCheckWantedItem(bool fForce);
bool RCSPortraitLit(INT32 iSlot);
void RCSBuildPartyItemList();
void RCSFilterButton(INT32 iButton, bool fSelected);
void RCSSortButton();
void RCSSwapWeaponsButton();
void RCSBuildEffectList();
void FilterFXList();
void RCSStatsButton(INT32 iButton, bool fSelected);
INT32 CountItemBonuses(const PCRecord* pPC, INT32 iSlot);
INT32 CountItemPenalties(const PCRecord* pPC, INT32 iSlot);
void RCSLevelUpButton();
void RCSDismissButton();
void RCSActionButton(INT32 iButton, bool fSelected);
// The identify spell of the caster on an item (action mode 8).
void RCSCastItemSpellOn(PCItem* pItem);
// The member spell of the caster on a party member (action mode 9).
void RCSCastCharSpellOn(INT32 iTarget);
// The reviewed member's class ability on a party member (action mode 7):
// the curses of the member's worn items lifted.
void RCSUseAbilityOn(INT32 iTarget);
void RCSSetInfoToggle(UINT8 ubToggle);
// The combat information panel's mode: 0 resistances, 1 weapons.
void RCSSetInfoMode(UINT8 ubMode);

// ---- what the screen shows (for its tests and the developer tools)
bool RCSIsLoaded();
INT32 RCSPage();
INT32 RCSReviewSlot();
PCRecord* RCSReviewPC();
UINT8 RCSActionMode();
CDialog* RCSModalDialog();
UINT32 RCSRedrawFlagsA();
const std::vector<INT32>& RCSPartyItemList();
INT32 RCSFirstPartyItem();
const std::vector<RCSEffectEntry>& RCSEffectList();
INT32 RCSShownEffectLines();
INT32 RCSEffectScrollMaximum();
INT32 RCSEffectScrollOffset();
bool RCSWantedItemPending();
// The known spells of a realm as the spells page lists them.
const std::vector<INT32>& RCSRealmSpells(INT32 iRealm);
// The rows of the skills page: the known skills of a group in skill order.
std::vector<INT32> RCSSkillGroupRows(const PCRecord* pPC, INT32 iGroup);
// The experience bar's width in pixels (0 to 103).
INT32 RCSExperienceBarWidth(const PCRecord* pPC);
// The combat information's roundings: a fifth rounded half away from zero,
// and a hand's damage range scaled by its damage percentage (each end at
// least 1).
INT32 RCSFifthRounded(INT32 a);
void RCSDamageRange(const Dice& dice, INT32 iPercent, INT32* piMin, INT32* piMax);
// Whether the enabled flags of the action buttons allow button n.
bool RCSActionButtonEnabled(INT32 iButton);
// The items page's information toggle (0 character, 1 combat information),
// the combat information panel's mode and whether it shows, and the text of
// its tooltip spots (0-1 the hands' to-hit, 2-3 their damage).
UINT8 RCSInfoToggle();
UINT8 RCSInfoMode();
bool RCSInfoPanelShown();
std::u16string RCSInfoTooltip(INT32 iSpot);
// Whether a realm's spell list scrolls, and its first shown spell.
bool RCSRealmScrollEnabled(INT32 iRealm);
INT32 RCSRealmOffset(INT32 iRealm);
