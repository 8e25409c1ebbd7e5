#pragma once
// The automap screen (row 8 of the screen table): the current level seen
// from straight above with only its explored places lit, the party marker
// and the player's notes over it, zoom, scrolling, height layers that cut
// the level into floors, and the note tools. The world is paused while the
// map is up; the world settings the map changes are put back at Unload.

#include <string>
#include <vector>

#include "platform/Types.h"
#include "ui/RegionManager.h"

struct AutomapNote;
class srColorSurface;

inline constexpr INT32 AUTOMAP_VIEW_LEFT = 12;
inline constexpr INT32 AUTOMAP_VIEW_TOP = 32;
inline constexpr INT32 AUTOMAP_VIEW_RIGHT = 467;
inline constexpr INT32 AUTOMAP_VIEW_BOTTOM = 467;
inline constexpr INT32 AUTOMAP_BUTTON_COUNT = 16;
inline constexpr float AUTOMAP_CLOSEST = 25000.0f;
inline constexpr float AUTOMAP_SCROLL_STEP = 0.35f;
inline constexpr UINT32 AUTOMAP_NOTE_TEXT_LIMIT = 38;

enum AutomapTool : INT32
{
    AUTOMAP_TOOL_NONE = 0,
    AUTOMAP_TOOL_ADD_NOTE = 2,
    AUTOMAP_TOOL_DELETE_NOTE = 3,
};

bool AutomapScreenInit();
bool AutomapScreenLoad();
void AutomapScreenHandle();
bool AutomapScreenUnload(bool fFinish);
bool AutomapScreenShutdown();
// A level was loaded: the next visit shows the whole map on layer 0.
void AutomapScreenResetForLevel();
// The callback of region 300 (the whole screen): a left press, then a left
// release on it ends the map. Bound by Load.
bool AutomapClickRegionCallback(const RegionEvent* pEvent, ScreenRegion* pRegion);

// ---- the stored picture (when the device's frame can be read back)
// True while the map is rendered into the picture rather than drawn live.
bool AutomapDrawsIntoPicture();
// How often the level has been rendered into the picture since start-up.
UINT32 AutomapPictureRenderCount();
// The picture (640 x 480, the view rectangle holds the map), null when none.
const srColorSurface* AutomapPicture();

// ---- the map view's state and operations (also for the tests)
struct AutomapView
{
    float x, flHeight, z; // the camera point
    float v;              // the world units the view spans
    INT32 iZoomState;     // 0 whole map, 1 halfway, 2 closest
    INT32 iLayer;
    INT32 iLayerCount; // elements of the layer list, element 0 the layer that clips nothing
    float flNearClip;
    INT32 iTool;
    INT32 iNoteMode; // 0 all texts, 1 the text under the mouse, 2 hidden
    bool fCameraPlaced;
};
const AutomapView& GetAutomapView();
void AutomapSetCamera(float x, float flHeight, float z);
void AutomapSetLayer(INT32 iLayer);
bool AutomapLayerExists(INT32 iLayer);
// The height of layer k's plane; false when element k names no plane.
bool AutomapLayerHeight(INT32 iLayer, float* pflHeight);
// The layer a height lies on.
INT32 AutomapLayerOf(float flHeight);
void AutomapShowWholeMap();
void AutomapZoomAt(float flFx, float flFy);
void AutomapZoomOut();
// The world point (x, z) of view fractions.
void AutomapViewPoint(float flFx, float flFy, float* pflX, float* pflZ);
// The pixel of a world point; false outside the view square.
bool AutomapMapPoint(float x, float z, INT32* piX, INT32* piY);
AutomapNote* AutomapEditedNote();
AutomapNote* AutomapNoteNear(float x, float z);
// The layers the filter file's section for a level id adds (heights).
void AutomapReadFilterLayers(INT32 iLevelId);
// The same from another file (the filter file's own path is fixed).
void AutomapReadFilterLayersFrom(const char* zPath, INT32 iLevelId);
// Appends the level's own layer planes ("LAYER 1", "LAYER 2" ... until one is
// missing) to the layer list.
void AutomapAddLevelLayers();
// The textures the filter file's section for the level leaves out.
const std::vector<std::string>& AutomapFilterTextures();
// Empties the layer list to the one layer that clips nothing.
void AutomapResetLayers();
