#pragma once
// The party's portraits: where each lies in each layout, the heights of the
// health, stamina and spell bars, choosing the selected character, and the
// mouse on a portrait (selecting, the review screen, hover highlights).

#include "platform/Types.h"

struct InputEvent;
struct ScreenRegion;

inline constexpr INT32 BAR_HEIGHT = 45;
inline constexpr INT32 QUOTE_SELECTED = 506;

// Highlight kinds of MGSRequestHighlight.
inline constexpr INT32 HIGHLIGHT_PORTRAIT = 0;
inline constexpr INT32 HIGHLIGHT_CONDITION = 1;
inline constexpr INT32 HIGHLIGHT_ENCHANTMENT = 2;
inline constexpr INT32 HIGHLIGHT_STATS = 4;
inline constexpr INT32 HIGHLIGHT_WEAPONS = 5;

struct PortraitGeometry
{
    INT32 x;
    INT32 y;
    INT32 iOuterX; // -1 while the portrait is tucked in
    INT32 iInnerX;
    INT32 iStripFrame;
    INT32 iStripX;
};

// The portrait state of a slot that the screen keeps beside the party.
struct PortraitBars
{
    INT32 iHealthBar;
    INT32 iStaminaBar;
    INT32 iManaBar;
    INT32 iBarHitPoints;
    UINT8 fBarsDirty;
    UINT8 fSlidForDisplay;
};

PortraitGeometry MGSGetPortraitGeometry(INT32 iSlot, bool fTucked);
const PortraitBars& MGSPortraitBarState(INT32 iSlot);
void MGSResetPortraitBars();
void MGSClearPortraitBarsDirty(INT32 iSlot);
// Paints the empty top of a bar (BAR_HEIGHT - height rows from y) with the
// bar shade, as wide as the bars are drawn.
void MGSDrawBarShade(INT32 iHeight, INT32 x, INT32 y);
void MGSToggleWideBars();
// Draws the face animation frame of a portrait in place; true when the
// whole portrait must be drawn again.
bool MGSAnimatePortraitFace(INT32 iSlot, INT32 x, INT32 y);
// The bar heights of a character's current and maximum values.
INT32 MGSBarHeight(INT32 iValue, UINT32 uiMaximum, bool fAtLeastOne);

void MGSRequestHighlight(INT32 iKind, INT32 iSlot);
bool MGSPortraitCallback(const InputEvent* pEvent, ScreenRegion* pRegion);
bool MGSConditionJewelCallback(const InputEvent* pEvent, ScreenRegion* pRegion);
bool MGSEnchantmentJewelCallback(const InputEvent* pEvent, ScreenRegion* pRegion);
bool MGSStatsColumnCallback(const InputEvent* pEvent, ScreenRegion* pRegion);
bool MGSWeaponColumnCallback(const InputEvent* pEvent, ScreenRegion* pRegion);
bool MGSActionIconCallback(const InputEvent* pEvent, ScreenRegion* pRegion);
bool MGSCompassCallback(const InputEvent* pEvent, ScreenRegion* pRegion);
// The portraits' regions get their callbacks (the screen's Load).
void MGSInstallPortraitCallbacks();
