#pragma once
// The three interface layouts, the table of 3D viewports and the rule that
// picks one for the open sections, the bottom panel's three sections and
// the portraits' slide-out while the portrait columns are hidden.

#include "platform/Types.h"

struct ViewportRect
{
    INT32 iLeft, iTop, iRight, iBottom; // right and bottom exclusive
};
inline constexpr INT32 VIEWPORT_ROWS = 7;
inline constexpr INT32 VIEWPORT_NONE = 7;
extern const ViewportRect ViewportTable[VIEWPORT_ROWS];

inline constexpr UINT32 LAYOUT_PORTRAITS = 0;
inline constexpr UINT32 LAYOUT_SLIDING = 1;
inline constexpr UINT32 LAYOUT_BARE = 2;
inline constexpr INT32 PORTRAIT_COLUMN_OFFSET = 105;
inline constexpr INT32 BOTTOM_PANEL_OFFSET = 118;
inline constexpr INT32 PORTRAIT_SLIDE_OFFSET = 105;

// Region sets and regions of the screen.
inline constexpr UINT32 SET_COMBAT_ICONS = 4;
inline constexpr UINT32 SET_FIRST_PORTRAIT = 7;
inline constexpr UINT32 SET_LAYOUT_BASE[3] = {15, 16, 17};
inline constexpr UINT32 SET_RADAR = 18;
inline constexpr UINT32 SET_FORMATION = 19;
inline constexpr UINT32 SET_MESSAGE_BOX = 20;
inline constexpr UINT32 SET_NPC = 24;
inline constexpr UINT32 SET_SPELL_CAST = 25;
inline constexpr UINT32 SET_USE_ITEM = 26;
inline constexpr UINT32 SET_FORMATION_POPUP = 27;
inline constexpr UINT32 SET_SCREEN_BASE = 40;
inline constexpr UINT32 REGION_FIRST_ACTION_ICON = 10;
inline constexpr UINT32 REGION_FIRST_TEXT_BOX = 82;
inline constexpr UINT32 REGION_LAST_TEXT_TAB = 88;
inline constexpr UINT32 REGION_TEXT_BOX_PANEL = 89;
inline constexpr UINT32 REGION_FIRST_SIDE = 90;
inline constexpr UINT32 REGION_COMPASS = 98;
inline constexpr UINT32 REGION_GROUP_LIST = 229;
inline constexpr UINT32 REGION_VIEW = 230;

void MGSSetViewport(INT32 iRow);
INT32 MGSGetViewportIndex();
void MGSSetLayout(UINT32 uiLayout, bool fApplySections);
void MGSShowRadar(bool fOn);
void MGSShowMessageBox(bool fOn);
void MGSShowFormation(bool fOn);
void MGSCloseFormationAndRadar();
void MGSDisableTextBoxRegions();
void MGSRefreshModeRegions();
void MGSUpdatePortraitRegions();
void MGSSlidePortraitOut(INT32 iSlot);
void MGSSlidePortraitIn(INT32 iSlot);
bool MGSMouseOverPortrait(INT32 iSlot);
void MGSEnableCombatRegions();
void MGSDisableCombatRegions();
// The sections forget which of them reselected the viewport.
void MGSResetSectionMemory();
