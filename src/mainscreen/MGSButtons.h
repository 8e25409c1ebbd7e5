#pragma once
// The fixed image buttons around the 3D view (the button bar, the options
// disk, the combat control, the roof's layout buttons and the panel arrows),
// the combat action submenus that pop up above three of the bar buttons, the
// status plate of the bar, and the table of combat actions that the submenus
// and the portraits' combat action panels offer.

#include <cstring>
#include <string>

#include "platform/Types.h"

class dvButton;

// ---- the table of combat actions: five rows of up to five kinds
inline constexpr INT32 ACTION_ROWS = 5;
inline constexpr INT32 ACTION_KINDS = 5;

// Entry states.
inline constexpr INT32 ENTRY_VALID = 0;
inline constexpr INT32 ENTRY_VALID_QUEUED = 1;
inline constexpr INT32 ENTRY_NOT_VALID = 2;
inline constexpr INT32 ENTRY_NOT_VALID_QUEUED = 3;
inline constexpr INT32 ENTRY_NOT_OFFERED = 4;

struct CombatActionEntry
{
    INT32 iRow;
    INT32 iKind;
    INT32 iBaseFrame; // in the submenu icon image, before the weapon or realm variant
    INT32 iHelpText;  // -1: made when the mouse enters
    INT32 iCandidate; // the action code checked for validity
    bool fRepeat;     // the entry repeats the last item or spell
};

// The entry of a row and kind, null when the row has no such kind.
const CombatActionEntry* MGSCombatActionEntry(INT32 iRow, INT32 iKind);
// The entry's state for a party slot (one of ENTRY_...).
INT32 MGSUpdateEntryState(INT32 iRow, INT32 iKind, INT32 iSlot);
// The entry's first icon frame with the character's weapon or realm variant.
INT32 MGSEntryIconFrame(INT32 iRow, INT32 iKind, INT32 iSlot);
// The icon frames of the weapon variant of row 0 kind 0 and of the last
// spell's realm of row 3 kind 1.
INT32 MGSWeaponVariant(INT32 iSlot);
INT32 MGSLastSpellRealm(INT32 iSlot);
// A click on an entry for the slot: queues the action or opens its panel.
void MGSRunActionEntry(INT32 iRow, INT32 iKind, INT32 iSlot);
// Queues action code n for the slot as the buttons queue it.
void MGSQueueCharAction(INT32 iSlot, INT32 iAction);

// ---- the button groups
void MGSCreateMainButtons();
void MGSDestroyMainButtons();
void MGSDrawRoof();
void MGSDrawButtonBar();
void MGSDrawStatusPlate();
void MGSDrawOptionsButton();
void MGSDrawCombatControl();
void MGSDrawPanelArrows();
void MGSRefreshButtons();
void MGSRefreshMainButton(INT32 iIndex);
void MGSDisableButtons();
void MGSEnableButtons();
void MGSSetMainButtonHelp(bool fOn);

// ---- the action submenus
bool MGSOpenSubmenu(INT32 iKind);
void MGSCloseSubmenu();
void MGSRebuildSubmenu();
void MGSReopenSubmenu();
void MGSDrawSubmenu(bool fFull);
void MGSUpdateSubmenuTimer();
void MGSEnableSubmenuRegions();

// Submenu kinds.
inline constexpr INT32 SUBMENU_ITEMS = 3;
inline constexpr INT32 SUBMENU_DEFEND = 5;
inline constexpr INT32 SUBMENU_ATTACK = 6;
inline constexpr INT32 SUBMENU_PARTY = 9;

// Group sizes and the buttons themselves (for the screen's own tests).
inline constexpr INT32 MAIN_BUTTON_COUNT = 9;
inline constexpr INT32 SCROLL_BUTTON_COUNT = 2;
inline constexpr INT32 PARTY_BUTTON_COUNT = 2;
inline constexpr INT32 COMBAT_CONTROL_COUNT = 5;
inline constexpr INT32 LAYOUT_BUTTON_COUNT = 3;
inline constexpr INT32 PANEL_ARROW_COUNT = 6;

enum class MGSButtonGroup
{
    MAIN,
    SCROLL,
    PARTY,
    OPTIONS,
    COMBAT_CONTROL,
    LAYOUT,
    PANEL_ARROWS
};
// The button, null when the group was not made or has no such element.
dvButton* MGSGroupButton(MGSButtonGroup group, INT32 iIndex);
// The button takes mouse input now.
bool MGSButtonTakesInput(const dvButton* pButton);
// The combat control that takes input in combat now (0 to 4), -1 outside.
INT32 MGSShownCombatControl();
// The shown submenu's entry count (with the close button) and the action
// kind of its entry j.
INT32 MGSSubmenuButtonCount();
INT32 MGSSubmenuEntryKind(INT32 j);
// The second line the status plate prints for the selected character.
void MGSStatusPlateLines(INT32 iSlot, char16_t* wzFirst, char16_t* wzSecond, UINT32 uiSize);

// A wide text of a packed record (uiBytes long, perhaps without its end),
// copied out to be read aligned.
inline std::u16string MGSPackedText(const void* pText, size_t uiBytes)
{
    std::u16string text(uiBytes / sizeof(char16_t), u'\0');
    std::memcpy(text.data(), pText, text.size() * sizeof(char16_t));
    return std::u16string(text.c_str());
}
