#pragma once
// The interface of the main game screen is drawn only where it was asked
// for: redraw requests are bits of uiDirtyBits, each with a rectangle of
// MGSDirtyRects, and once a frame MGSUpdateInterface draws the flagged parts,
// invalidates their rectangles, steps the worlds and renders the frame.

#include "platform/Types.h"

inline constexpr UINT32 DIRTY_ALL = 0xFFFFFFFF;
inline constexpr UINT32 DIRTY_PORTRAITS = 0xFF;
inline constexpr UINT32 DIRTY_ROOF = 0x100;
inline constexpr UINT32 DIRTY_BOTTOM_PANEL = 0x200;
inline constexpr UINT32 DIRTY_RADAR = 0x400;
inline constexpr UINT32 DIRTY_MESSAGE_BOX = 0x800;
inline constexpr UINT32 DIRTY_BUTTON_BAR = 0x1000;
inline constexpr UINT32 DIRTY_SUBMENU = 0x2000;
inline constexpr UINT32 DIRTY_FORMATION = 0x4000;
inline constexpr UINT32 DIRTY_VIEW = 0x8000;
inline constexpr UINT32 DIRTY_PANEL_STRIP = 0x10000;
inline constexpr UINT32 DIRTY_GROUP_LIST = 0x20000;
inline constexpr UINT32 DIRTY_OPTIONS_BUTTON = 0x40000;
inline constexpr UINT32 DIRTY_COMBAT_CONTROL = 0x80000;
inline constexpr UINT32 DIRTY_ROUND_BAR = 0x100000;
inline constexpr UINT32 DIRTY_STATUS_PLATE = 0x200000;
inline constexpr UINT32 DIRTY_MONSTER_ICONS = 0x800000;
inline constexpr UINT32 DIRTY_CONTROLS = 0x80000000;
// The bottom panel's own sections, folded into its one rectangle.
inline constexpr UINT32 DIRTY_PANEL_SECTIONS = 0x2C7C00;

inline UINT32 DirtySlotBit(INT32 iSlot)
{
    return 1u << iSlot;
}

inline constexpr INT32 DIRTY_RECT_ROWS = 23;
inline constexpr INT32 DIRTY_ROW_VIEW = 15;
inline constexpr INT32 DIRTY_ROW_GROUP_LIST = 17;

struct MGSDirtyRect
{
    INT32 iLeft, iTop, iRight, iBottom; // inclusive
    INT32 iColumnSign;
    INT32 fPanel;
    INT32 iSlideSlot;
};
extern MGSDirtyRect MGSDirtyRects[DIRTY_RECT_ROWS];

// The rows as they stand before the Init entry fills the portraits.
void ResetDirtyRects();
// Row n moved by the column, panel and slide offsets: where it is on screen.
MGSDirtyRect MovedDirtyRect(INT32 iRow);

void MGSSetDirty(UINT32 uiBits);
void MGSRedrawAll();
void MGSRedrawRoof();
void MGSRedrawMonsterGroups();
void MGSRequestTargetUpdate();
void MGSUpdateInterface();
void MGSDrawGroupList();
// The id of the group on a line of the drawn list, -1 none.
INT32 MGSShownGroupAt(INT32 iLine);
// The draw-and-invalidate part of the update (steps 5 to 7), for callers that
// draw without stepping the world.
void MGSRedrawDirty();
