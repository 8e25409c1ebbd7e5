#pragma once
// The game's mouse regions: one fixed table of rectangles and circles of the
// 640x480 screen, grouped into region sets. Only the regions of active sets
// are hit-tested; the first hit in ascending set and region order wins. The
// screens pass every mouse move and button event through here, and the
// module shows a region's help text once the mouse has rested on it.
//
// The platform has a separate region list for its own buttons; this one
// does not touch it.

#include "platform/Input.h"
#include "platform/Types.h"

struct ScreenRegion;

// The event a region callback receives: the platform's input event.
using RegionEvent = InputEvent;
// True when the callback handled the event.
using RegionCallback = bool (*)(const RegionEvent* pEvent, ScreenRegion* pRegion);

struct ScreenRegion
{
    UINT32 flags;
    INT16 x1; // a circle: centre x
    INT16 y1; // a circle: centre y
    INT16 x2; // a circle: radius
    INT16 y2; // inclusive, like x2
    RegionCallback callback;
    UINT16 uiUserValue;
    UINT8 fHelp;
    INT32 iHelpText; // a game text, or REGION_CURRENT_HELP
    void* pOwner;
};

struct RegionSet
{
    UINT32 fActive;
    UINT32 uiFirst;
    UINT32 uiLast; // inclusive; 0 while the set is empty
};

inline constexpr UINT32 REGION_LIMIT = 1500;
inline constexpr UINT32 REGSET_LIMIT = 300;
inline constexpr UINT32 PREDEFINED_REGION_COUNT = 313;
inline constexpr UINT32 PREDEFINED_REGSET_COUNT = 51;
inline constexpr UINT32 REGSET_NULL = 0;
inline constexpr INT32 REGION_CURRENT_HELP = -1;

// flags: the shape in bits 0-3 (a region is hit only while they are exactly
// one of the two shapes), then state bits.
inline constexpr UINT32 REGION_SHAPE_MASK = 0x000F;
inline constexpr UINT32 REGION_RECT = 0x0001;
inline constexpr UINT32 REGION_CIRCLE = 0x0002;
inline constexpr UINT32 REGION_DISABLED = 0x0004;
inline constexpr UINT32 REGION_DISABLED2 = 0x0008;
inline constexpr UINT32 REGION_ENTERING = 0x0010;
inline constexpr UINT32 REGION_LEAVING = 0x0020;
inline constexpr UINT32 REGION_LEFT_HELD = 0x0040;
inline constexpr UINT32 REGION_RIGHT_HELD = 0x0080;
inline constexpr UINT32 REGION_HELP_SHOWN = 0x0200;

// Regions that other code names by number.
inline constexpr UINT32 REGION_REST_BLOCKER = 311;
inline constexpr UINT32 REGION_MODAL_BLOCKER = 312;

extern ScreenRegion gRegions[REGION_LIMIT];
extern RegionSet gRegionSets[REGSET_LIMIT];
extern UINT32 guiRegionCount;
extern UINT32 guiRegsetCount;

// ---- setup and state
// Also puts the tables back to their build-time contents.
bool InitRegionManager();
void ShutdownRegionManager();
void ResetRegions();

// ---- regions
void SetRegionRect(UINT32 uiRegion, INT32 x1, INT32 y1, INT32 x2, INT32 y2);
void SetRegionCallback(UINT32 uiRegion, RegionCallback callback, UINT16 uiUserValue);
void SetRegionOwner(UINT32 uiRegion, void* pOwner);
void SetRegionHelp(UINT32 uiRegion, UINT8 fHelp, INT32 iHelpText);
void SetRegionHelpFlag(UINT32 uiRegion);
void ClearRegionHelpFlag(UINT32 uiRegion);
void EnableRegionHelp(ScreenRegion* pRegion);
void DisableRegionHelp(ScreenRegion* pRegion);
void EnableRegion(UINT32 uiRegion);
void DisableRegion(UINT32 uiRegion);
bool RegionHitTest(UINT32 uiRegion, INT32 x, INT32 y);
bool RegionHasFlags(UINT32 uiRegion, UINT32 uiMask);
// The table record of a region, null (after the assertion) for a bad number.
ScreenRegion* GetRegion(UINT32 uiRegion);
// The number of a record of the table.
UINT32 RegionNumber(const ScreenRegion* pRegion);

// ---- sets
UINT32 CreateRegionSet();
void OpenRegionSet(UINT32 uiRegionSet);
// The next region of the set; 0 when none can be given (the table is full,
// or growing the set would take the regions that follow it).
UINT32 AddRegionToSet(UINT32 uiRegionSet);
void EnableRegionSet(UINT32 uiRegionSet);
void DisableRegionSet(UINT32 uiRegionSet);
void EnableRegionsInSet(UINT32 uiRegionSet);
void DisableRegionsInSet(UINT32 uiRegionSet);
bool IsRegionSetActive(UINT32 uiRegionSet);

// ---- dispatch
UINT32 RegionMouseMove(INT32 x, INT32 y);
UINT32 RegionUnderMouse(INT32 x, INT32 y);
bool RegionMouseButton(const RegionEvent* pEvent);
void SetActiveRegion(UINT32 uiRegion);
bool ReleaseRegion(UINT32 uiRegion);
UINT32 GetActiveRegion();
UINT32 GetHoveredRegion();
void LeaveHoveredRegion();

// ---- help texts
void SetHelpText(const WCHAR16* wzText);
// The current help text, null for none.
const WCHAR16* GetHelpText();
void SetRegionHelpDelay(UINT32 uiMilliseconds);
UINT32 GetRegionHelpDelay();
void SetRegionHelpMode(bool fForced);
void RefreshRegionHelp(bool fRestartDelay);
void UpdateRegionHelp();
void ShowRegionHelp(UINT32 uiRegion);

// The build-time tables (RegionTables.cpp).
void CopyPredefinedRegions(ScreenRegion* pRegions, RegionSet* pSets);
