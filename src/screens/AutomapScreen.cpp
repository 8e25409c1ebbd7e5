/*
 * Runs the automap screen: the level seen from straight above through a parallel camera, with
 * icons and editable notes drawn over it. Load saves the world's settings, darkens it, lights the
 * explored cells and builds the layer list; Unload puts the settings back, so the two must be
 * paired. Handle drains the input, applies the held arrow keys and then draws. Input changes the
 * shared view in s_view, and camera changes go through AutomapSetCamera and AutomapSetLayer to the
 * world camera. s_fRedraw asks for the icons and notes to be drawn again, s_fReRender for the
 * stored level picture to be rendered again.
 */
#include "screens/AutomapScreen.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "combat/SpellBooks.h"
#include "game/DeveloperMode.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/InputMapper.h"
#include "game/ItemManager.h"
#include "game/MonsterManager.h"
#include "game/ReadFileLine.h"
#include "mainscreen/MGSKeys.h"
#include "mainscreen/MainGameScreen.h"
#include "objects/Item3D.h"
#include "objects/Monster.h"
#include "objects/Placement.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/Font.h"
#include "platform/ImageFile.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"
#include "platform/VideoSurface.h"
#include "render/3d.h"
#include "render/3dapi.h"
#include "render/Environment.h"
#include "render/Quality.h"
#include "render/Video2.h"
#include "render/quad.h"
#include "screens/AutomapData.h"
#include "screens/AutomapIcons.h"
#include "sr/srColorSurface.h"
#include "sr/srLight.h"
#include "sr/srScene.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/VideoObjectManager.h"
#include "ui/dialogs/dvButton.h"
#include "world/Octree.h"
#include "world/PartyCamera.h"

namespace
{
constexpr const char* FILTER_FILE = "Data\\Automap\\MapFilters.txt";
constexpr INT32 IMAGE_BACKGROUND = 330;
constexpr INT32 IMAGE_CURSORS = 331;
constexpr INT32 VIEW_W = AUTOMAP_VIEW_RIGHT - AUTOMAP_VIEW_LEFT; // 455
constexpr INT32 VIEW_H = AUTOMAP_VIEW_BOTTOM - AUTOMAP_VIEW_TOP; // 435
constexpr float FAR_CLIP = 1500000.0f;
constexpr float HALF_PI = 1.57079632679f;
// A share of the view span: at a span of 20000 units a note is picked within 1000 units.
constexpr float NOTE_PICK = 0.05f;
// World units for each step of a LAYER= value in the filter file: LAYER=4 puts the plane at height
// 2000.
constexpr float LAYER_UNIT = 500.0f;
constexpr float FLOOR_TRACE_ABOVE = 500.0f;
constexpr UINT32 STATISTICS_MS = 500;
constexpr INT32 kAutomapStatisticsX = 220;
constexpr INT32 kAutomapStatisticsY = 50;
constexpr INT32 EXIT_COMMAND = 303;
constexpr UINT32 LINE_SIZE = 256;
constexpr size_t LAYER_PREFIX = 6; // "LAYER="
constexpr INT32 MARKER_HALF = 3;
constexpr INT32 TEXT_GAP = 2;
// Marks the insertion point and is stored inside the note's own text while it is typed; EndEditing
// takes it out.
constexpr UINT16 EDIT_MARK = u'_';
constexpr float kAutomapMonsterIconScale = 0.85f;
constexpr UINT32 kAutomapTextureQualitySwitch = 11;
constexpr size_t kAutomapLayerNameSize = 32;
constexpr float kAutomapTextMarkerScale = 0.5f;
constexpr float kAutomapEditedMarkerScale = 0.22f;
// The stored picture is drawn with coarser textures: it is small on screen.
constexpr INT32 kAutomapPictureTextureReduction = 2;
constexpr UINT32 kAutomapClickRegion = 300;
constexpr const char* kAutomapRemovedClipPlane = "Clipping Plane 1";

constexpr UINT32 KEY_BACK = 8;
constexpr UINT32 KEY_ENTER = 13;
constexpr UINT32 KEY_ESCAPE = 27;
constexpr UINT32 KEY_SPACE = 32;
constexpr UINT32 KEY_END = 35;
constexpr UINT32 KEY_HOME = 36;
constexpr UINT32 KEY_LEFT = 37;
constexpr UINT32 KEY_UP = 38;
constexpr UINT32 KEY_RIGHT = 39;
constexpr UINT32 KEY_DOWN_ARROW = 40;
constexpr UINT32 KEY_INSERT = 45;
constexpr UINT32 KEY_DELETE = 46;
constexpr UINT32 KEY_F1 = 112;
constexpr UINT32 KEY_F10 = 121;

struct HotSpot
{
    INT32 x, y;
};
// Indexed by the same number that selects the cursor frame in SetCursor, so that number must be 0
// to 4.
constexpr HotSpot CURSOR_HOT_SPOTS[5] = {{0, 0}, {8, 7}, {1, 24}, {1, 24}, {8, 7}};

// The values index s_buttons and the BUTTONS table and also serve as help text numbers, so the
// order of all of these must agree. The three note mode buttons must stay consecutive, because
// they are addressed as BUTTON_NOTE_MODE_0 plus the mode.
enum ButtonIndex
{
    BUTTON_ZOOM_IN,
    BUTTON_ZOOM_OUT,
    BUTTON_WHOLE_MAP,
    BUTTON_ADD_NOTE,
    BUTTON_DELETE_NOTE,
    BUTTON_NOTE_MODE_0,
    BUTTON_NOTE_MODE_1,
    BUTTON_NOTE_MODE_2,
    BUTTON_LAYER_DOWN,
    BUTTON_LAYER_UP,
    BUTTON_SCROLL_UP,
    BUTTON_SCROLL_DOWN,
    BUTTON_SCROLL_LEFT,
    BUTTON_SCROLL_RIGHT,
    BUTTON_CENTRE,
    BUTTON_EXIT,
};

struct ButtonPlace
{
    INT32 iImage, x, y;
    dvButtonCallbackFn pfn;
};

// Layers: element 0 clips nothing; a plane at a height otherwise.
struct Layer
{
    bool fPlane;
    // Has a meaning only when fPlane is set.
    float flHeight;
};

// The world settings the map changes, taken at Load and put back at Unload.
struct SavedWorld
{
    // The party camera at the time of Load. PartyPoint reads the party's place from it, because
    // the live camera belongs to the map while the screen is open.
    CameraPlacement view;
    INT32 iTextureReduction = 0;
    srVector3T<float> fogColour{0, 0, 0};
    srVector3T<float> lightColour{0, 0, 0};
    float flFarClip = 0;
    float flObjectDrawDistance = 0;
    bool fFog = false;
    bool fQuality10 = false;
    bool fQuality11 = false;
    bool fWorldShown = true;
    bool fSkyShown = true;
    // Set once the settings are stored and cleared by the restore, so that a second restore does
    // not write them again.
    bool fTaken = false;
};

AutomapView s_view = {0, 0, 0, 0, 0, -1, 1, 1.0f, AUTOMAP_TOOL_NONE, 0, false};
std::vector<Layer> s_layers;
// The textures the filter file's section leaves out of the map.
std::vector<std::string> s_filterTextures;
// An entry is null when its image was missing or the screen is not loaded, so test it before use.
std::array<std::unique_ptr<dvButton>, AUTOMAP_BUTTON_COUNT> s_buttons;
// This and s_pEdited point into the note list, which owns the notes; ForgetNote must clear them
// before a note is removed.
AutomapNote* s_pUnderMouse = nullptr;
AutomapNote* s_pEdited = nullptr;
bool s_fMouseInView = false;
// Asks for the view's contents to be composed again on the next AutomapRender; the buttons are
// drawn without it.
bool s_fRedraw = false;
bool s_fShowAllMonsters = false;
bool s_fLoaded = false;
SavedWorld s_saved;
// The map rendered once into a picture when the device's frame can be read
// back; each redraw copies its view rectangle into the frame buffer.
bool s_fRenderToSurface = false;
// Set when the camera changed, so that the stored picture no longer matches the view. It is acted
// on only when s_fRedraw is set as well.
bool s_fReRender = false;
// Holds one reference, given back by AutomapReleasePicture; null when the map is drawn live.
srColorSurface* s_pMapPicture = nullptr;
UINT32 s_uiMapRenders = 0;
// Where each note's text was printed last: the boxes its erasing restores.
std::vector<std::pair<const AutomapNote*, VideoRect>> s_noteTextBoxes;

void AutomapEraseNoteText(const AutomapNote* pNote);

World* MapWorld()
{
    return GetWorld();
}

float LevelLowestY()
{
    Vector3 min{}, max{};
    GetAutomapExploredBounds(&min, &max);
    return min.y;
}

// The party's x and z as saved at Load, not the live camera's, which stands over the map.
void PartyPoint(float* pflX, float* pflZ)
{
    *pflX = s_saved.view.position[0];
    *pflZ = s_saved.view.position[2];
}

void SetCursor(INT32 n)
{
    if (VideoObject* pCursors = GetVideoObjectPtr(IMAGE_CURSORS, 0))
        SetMouseCursorFromVideoObject(pCursors,
                                      static_cast<UINT16>(GetVideoObjectFrame(IMAGE_CURSORS) + n),
                                      CURSOR_HOT_SPOTS[n].x, CURSOR_HOT_SPOTS[n].y);
    gXStatus.iCurrentCursor = 7;
    RefreshMouseCursor();
}

// Outside the view the cursor is the tool's. Inside with no tool, cursor 1 shows while the span is
// above AUTOMAP_CLOSEST and cursor 4 at the closest zoom, so call this after the span changes.
void AutomapSetToolCursor()
{
    if (!s_fMouseInView)
        SetCursor(s_view.iTool);
    else if (s_view.iTool != AUTOMAP_TOOL_NONE)
        SetCursor(s_view.iTool);
    else
        SetCursor(s_view.v > AUTOMAP_CLOSEST ? 1 : 4);
}

void SetTool(INT32 iTool)
{
    s_view.iTool = iTool;
    AutomapSetToolCursor();
}

void EnableButton(INT32 iButton, bool fOn)
{
    if (s_buttons[static_cast<size_t>(iButton)])
    {
        s_buttons[static_cast<size_t>(iButton)]->SetEnabled(fOn);
        s_buttons[static_cast<size_t>(iButton)]->Draw();
    }
}

// State 0 is the whole map, 1 the middle zoom and 2 the closest. Zooming in is disabled at 2 and
// zooming out at 0.
void AutomapSetZoomState(INT32 iState)
{
    s_view.iZoomState = iState;
    EnableButton(BUTTON_ZOOM_IN, iState != 2);
    EnableButton(BUTTON_ZOOM_OUT, iState != 0);
}

// The three mode buttons share one place on the screen, so only the current mode's region is
// enabled; otherwise they would compete for the same click.
void AutomapShowNoteModeButton()
{
    for (INT32 i = 0; i < 3; ++i)
        if (auto& pButton = s_buttons[static_cast<size_t>(BUTTON_NOTE_MODE_0 + i)])
            pButton->SetRegionEnabled(i == s_view.iNoteMode);
    if (auto& pButton = s_buttons[static_cast<size_t>(BUTTON_NOTE_MODE_0 + s_view.iNoteMode)])
        pButton->Draw();
}

// Cycles 0, 1, 2, 0. Mode 0 shows the text of the notes on the current layer, mode 1 only that of
// the note under the mouse or being edited, and mode 2 hides markers and texts alike.
void NextNoteMode()
{
    s_view.iNoteMode = (s_view.iNoteMode + 1) % 3;
    AutomapShowNoteModeButton();
    s_fRedraw = true;
}

// Copies s_view into the world camera, looking straight down. It marks the stored picture as out
// of date but does not ask for a redraw; that is left to the caller, as AutomapSetLayer does.
void ApplyCameraToWorld()
{
    World* pWorld = MapWorld();
    if (pWorld == nullptr)
        return;
    const float position[3] = {s_view.x, s_view.flHeight, s_view.z};
    SetWorldCameraPosition(pWorld, position);
    if (srCamera* pCamera = WorldCamera(pWorld))
    {
        pCamera->setRotation(HALF_PI, 0.0, 0.0);
        SetWorldCameraProjection(pWorld, SR_PROJECTION_ORTHOGRAPHIC);
        // A parallel view v wide each way. The box ignores the plane's
        // distance; the octree's visibility reads a field of view from it,
        // so it stands at the distance down to the level's lowest point.
        const double distance = std::max(1.0, double(s_view.flHeight - LevelLowestY()));
        pCamera->setViewPlane(-s_view.v / 2.0, -s_view.v / 2.0, s_view.v / 2.0, s_view.v / 2.0,
                              distance);
        // The near clip does the layer cutting: geometry closer to the camera than flNearClip, and
        // so above the layer's plane, is not drawn.
        pCamera->setClipRange(s_view.flNearClip, FAR_CLIP);
    }
    s_fReRender = true;
    InvalidateVisibility();
}

// ---- the button callbacks
void ZoomInButton(dvButton*)
{
    AutomapZoomAt(0.5f, 0.5f);
}
void ZoomOutButton(dvButton*)
{
    AutomapZoomOut();
}
void WholeMapButton(dvButton*)
{
    AutomapShowWholeMap();
}
void AddNoteTool(dvButton*)
{
    if (s_view.iTool != AUTOMAP_TOOL_ADD_NOTE)
        SetTool(AUTOMAP_TOOL_ADD_NOTE);
}
void DeleteNoteTool(dvButton*)
{
    if (s_view.iTool != AUTOMAP_TOOL_DELETE_NOTE)
        SetTool(AUTOMAP_TOOL_DELETE_NOTE);
}
void NoteModeButton(dvButton*)
{
    NextNoteMode();
}
void LayerDownButton(dvButton*)
{
    if (s_view.iLayer > 0)
        AutomapSetLayer(s_view.iLayer - 1);
}
void LayerUpButton(dvButton*)
{
    // As the layer list counts: the layer after the last names no plane.
    if (s_view.iLayer < s_view.iLayerCount - 1)
        AutomapSetLayer(s_view.iLayer + 1);
}
// Moves by a fraction of the span, so a step covers the same part of the view at any zoom.
// AutomapSetCamera keeps the result within the explored bounds.
void Scroll(float dx, float dz)
{
    AutomapSetCamera(s_view.x + dx * s_view.v, s_view.flHeight, s_view.z + dz * s_view.v);
}
void ScrollUp(dvButton*)
{
    Scroll(0, AUTOMAP_SCROLL_STEP);
}
void ScrollDown(dvButton*)
{
    Scroll(0, -AUTOMAP_SCROLL_STEP);
}
void ScrollLeft(dvButton*)
{
    Scroll(-AUTOMAP_SCROLL_STEP, 0);
}
void ScrollRight(dvButton*)
{
    Scroll(AUTOMAP_SCROLL_STEP, 0);
}
// Keeps the height and zoom. When the party stands outside the explored bounds, the view stops at
// their edge.
void CentreOnParty(dvButton*)
{
    float x = 0, z = 0;
    PartyPoint(&x, &z);
    AutomapSetCamera(x, s_view.flHeight, z);
}
void ExitButton(dvButton*)
{
    // The exit button does nothing while a note is being typed.
    if (s_pEdited == nullptr)
        FlagScreenExit();
}

// One row for each ButtonIndex value, in the same order: image number, position and callback.
const ButtonPlace BUTTONS[AUTOMAP_BUTTON_COUNT] = {
    {388, 490, 124, ZoomInButton},    {392, 541, 124, ZoomOutButton},
    {396, 591, 124, WholeMapButton},  {380, 490, 70, AddNoteTool},
    {384, 541, 70, DeleteNoteTool},   {348, 591, 70, NoteModeButton},
    {352, 591, 70, NoteModeButton},   {356, 591, 70, NoteModeButton},
    {340, 490, 164, LayerDownButton}, {344, 591, 164, LayerUpButton},
    {360, 540, 218, ScrollUp},        {364, 540, 326, ScrollDown},
    {368, 486, 272, ScrollLeft},      {372, 594, 272, ScrollRight},
    {376, 540, 272, CentreOnParty},   {336, 588, 441, ExitButton},
};

void AutomapCreateButtons()
{
    for (INT32 i = 0; i < AUTOMAP_BUTTON_COUNT; ++i)
    {
        const ButtonPlace& place = BUTTONS[i];
        VideoObject* pImage = GetVideoObjectPtr(place.iImage, 0);
        auto pButton = std::make_unique<dvButton>();
        // A button whose image is missing is left out; the screen works without it.
        if (pImage == nullptr ||
            !pButton->CreateFromImage(pImage, GetVideoObjectFrame(place.iImage), place.pfn, false))
            continue;
        pButton->SetPosition(place.x, place.y);
        pButton->SetHelpTextNumber(i);
        s_buttons[static_cast<size_t>(i)] = std::move(pButton);
    }
}

void DrawButtons()
{
    for (auto& pButton : s_buttons)
        if (pButton)
            pButton->Draw();
}

// ---- notes
std::u16string NoteText(const AutomapNote& note)
{
    return std::u16string(note.wzText);
}

// Keeps at most AUTOMAP_NOTE_CHARS - 1 = 39 characters. Filling with zeros first ends the text and
// clears what was left of a longer one.
void SetNoteText(AutomapNote& note, const std::u16string& text)
{
    std::fill(std::begin(note.wzText), std::end(note.wzText), u'\0');
    std::copy(text.begin(),
              text.begin() + static_cast<std::ptrdiff_t>(
                                 std::min<size_t>(text.size(), AUTOMAP_NOTE_CHARS - 1)),
              note.wzText);
}

// Removes a note from the list. Both pointers are cleared first so that neither refers to a
// removed note, and pNote must not be used afterwards.
void ForgetNote(AutomapNote* pNote)
{
    if (s_pUnderMouse == pNote)
        s_pUnderMouse = nullptr;
    if (s_pEdited == pNote)
        s_pEdited = nullptr;
    RemoveAutomapNote(pNote);
    s_fRedraw = true;
}

// Ends typing. The mark is removed, and the note stays only when fKeep is set and some text is
// left: "Camp_" becomes "Camp", while a lone "_" becomes empty and the note goes. Without fKeep
// the whole note is removed.
void EndEditing(bool fKeep)
{
    AutomapNote* pNote = s_pEdited;
    s_pEdited = nullptr;
    if (pNote != nullptr)
    {
        std::u16string text = NoteText(*pNote);
        const size_t uiMark = text.find(char16_t(EDIT_MARK));
        if (uiMark != std::u16string::npos)
            text.erase(uiMark, 1);
        SetNoteText(*pNote, text);
        if (!fKeep || text.empty())
            ForgetNote(pNote);
    }
    SetTool(AUTOMAP_TOOL_NONE);
    s_fRedraw = true;
}

// Handles one event for the note being typed; s_pEdited must not be null, which HandleEvent
// checks.
void AutomapNoteEditKey(const InputEvent& event)
{
    // A click in the view moves the edited note to that point and leaves its text alone.
    if (event.usType == LEFT_BUTTON_UP && s_fMouseInView)
    {
        srVector3T<float> mouse{};
        GetMouseViewportPosition(&mouse);
        AutomapViewPoint(mouse.x, mouse.y, &s_pEdited->x, &s_pEdited->z);
        s_fRedraw = true;
        return;
    }
    if (event.usType != KEY_DOWN && event.usType != KEY_REPEAT)
        return;
    // Must come before the text changes, while the recorded box still matches what was printed.
    AutomapEraseNoteText(s_pEdited);
    std::u16string text = NoteText(*s_pEdited);
    // The number of characters before the mark, or the full length when there is no mark, since
    // npos is cut to the size.
    const size_t uiMark = std::min(text.find(char16_t(EDIT_MARK)), text.size());
    switch (event.uiParameter)
    {
    case KEY_BACK:
        // Deletes the character before the mark: "ab_" becomes "a_". With the mark in front there
        // is nothing to delete.
        if (uiMark > 0)
            text.erase(uiMark - 1, 1);
        break;
    case KEY_ENTER:
        EndEditing(true);
        // EndEditing has set s_pEdited to null, so this must return before the code below the
        // switch dereferences it.
        return;
    case KEY_ESCAPE:
        EndEditing(false);
        return;
    default:
    {
        const char16_t wc = KeyToCharacter(event.uiParameter, event.usModifiers);
        // Accepts printable ASCII only. The character goes in before the mark, so "ab_" with c
        // typed becomes "abc_".
        if (wc < 0x80 && std::isprint(static_cast<int>(wc)) && uiMark < AUTOMAP_NOTE_TEXT_LIMIT)
            text.insert(uiMark, 1, wc);
        break;
    }
    }
    SetNoteText(*s_pEdited, text);
    s_fRedraw = true;
}

// ---- keys
bool IsExitBinding(const InputEvent& event)
{
    KeyMap* pKeys = MGSGetKeyMap();
    if (pKeys == nullptr)
        return false;
    const KeyBinding* pBinding = pKeys->GetKeyBinding(pKeys->FindKeyBinding(EXIT_COMMAND));
    return pBinding != nullptr && pBinding->usKeyCode == event.uiParameter &&
           pBinding->usModifiers == event.usModifiers;
}

bool DeveloperKey(UINT32 uiKey)
{
    BitArray* pExplored = GetAutomapExploredBits();
    switch (uiKey)
    {
    case 'A':
        if (pExplored != nullptr)
            pExplored->SetAll();
        // Lighting comes before the whole-map view because it also recomputes the explored bounds
        // and top height from which that view is set.
        AutomapLightVisible();
        AutomapShowWholeMap();
        return true;
    case 'C':
        if (pExplored != nullptr)
            pExplored->ClearAll();
        AutomapLightVisible();
        return true;
    case 'S':
        s_fShowAllMonsters = !s_fShowAllMonsters;
        s_fRedraw = true;
        return true;
    case KEY_F1:
        // Overwrites the saved party view with the map camera's position, so the restore at Unload
        // places the party view there. PartyPoint returns the new place from now on.
        s_saved.view.position[0] = s_view.x;
        s_saved.view.position[1] = s_view.flHeight;
        s_saved.view.position[2] = s_view.z;
        if (s_view.iTool != AUTOMAP_TOOL_NONE)
            SetTool(AUTOMAP_TOOL_NONE);
        else
            FlagScreenExit();
        return true;
    case KEY_F10:
        if (gpAMSV)
            gpAMSV->fShowStatistics = gpAMSV->fShowStatistics ? 0 : 1;
        return true;
    default:
        return false;
    }
}

// True when the key was taken.
bool AutomapHandleKey(const InputEvent& event)
{
    if (event.usType != KEY_DOWN)
        return false;
    // Tested before the fixed keys, so a player's exit binding wins when it uses one of them.
    if (IsExitBinding(event))
    {
        FlagScreenExit();
        return true;
    }
    const UINT32 uiKey = event.uiParameter;
    switch (uiKey)
    {
    case KEY_BACK:
        AutomapZoomOut();
        return true;
    case KEY_ENTER:
        AutomapZoomAt(0.5f, 0.5f);
        return true;
    case KEY_SPACE:
        NextNoteMode();
        return true;
    case KEY_END:
        CentreOnParty(nullptr);
        // Reported as not taken, so the event goes on to the mouse handling, which has no branch
        // for a key press.
        return false;
    case KEY_HOME:
        AutomapShowWholeMap();
        return true;
    case KEY_INSERT:
        SetTool(AUTOMAP_TOOL_ADD_NOTE);
        return true;
    case KEY_DELETE:
        SetTool(AUTOMAP_TOOL_DELETE_NOTE);
        return true;
    case '1':
    case '2':
    case '3':
    case '4':
        // Key 1 selects layer 0 and key 4 layer 3.
        AutomapSetLayer(static_cast<INT32>(uiKey - '1'));
        return true;
    case KEY_ESCAPE:
        // Escape first puts an active tool away; only with no tool does it leave the screen.
        if (s_view.iTool != AUTOMAP_TOOL_NONE)
            SetTool(AUTOMAP_TOOL_NONE);
        else
            FlagScreenExit();
        return true;
    default:
        // Developer keys are looked at last and only in developer mode, so they cannot take over a
        // key handled above.
        return DeveloperMode() && DeveloperKey(uiKey);
    }
}

// Handles mouse events inside the map view: a left release uses the tool or zooms in, a right
// release drops the tool or zooms out, and a move finds the note under the mouse.
void HandleViewEvent(const InputEvent& event)
{
    srVector3T<float> mouse{};
    GetMouseViewportPosition(&mouse);
    if (event.usType == LEFT_BUTTON_UP)
    {
        float point[2] = {};
        AutomapViewPoint(mouse.x, mouse.y, &point[0], &point[1]);
        // A new note starts as the insertion mark alone. Setting s_pEdited sends the following
        // events to AutomapNoteEditKey until EndEditing.
        if (s_view.iTool == AUTOMAP_TOOL_ADD_NOTE)
            s_pEdited = CreateAutomapNote(point, s_view.iLayer, u"_");
        else if (s_view.iTool == AUTOMAP_TOOL_DELETE_NOTE)
        {
            if (AutomapNote* pNote = AutomapNoteNear(point[0], point[1]))
                ForgetNote(pNote);
        }
        else
            AutomapZoomAt(mouse.x, mouse.y);
        s_fRedraw = true;
    }
    else if (event.usType == RIGHT_BUTTON_UP)
    {
        if (s_view.iTool == AUTOMAP_TOOL_NONE)
            AutomapZoomOut();
        else
            SetTool(AUTOMAP_TOOL_NONE);
    }
    else if (event.usType == MOUSE_POS)
    {
        float x = 0, z = 0;
        AutomapViewPoint(mouse.x, mouse.y, &x, &z);
        AutomapNote* pUnder = s_view.iNoteMode == 2 ? nullptr : AutomapNoteNear(x, z);
        // Redraws only when the note under the mouse changes, not on each move. The old note's
        // text is erased before the pointer is replaced.
        if (pUnder != s_pUnderMouse)
        {
            AutomapEraseNoteText(s_pUnderMouse);
            s_pUnderMouse = pUnder;
            s_fRedraw = true;
        }
    }
}

void HandleEvent(const InputEvent& event)
{
    // While a note is typed its editor gets the event and nothing below runs, so buttons, zoom and
    // exit keys do not respond.
    if (s_pEdited != nullptr)
    {
        AutomapNoteEditKey(event);
        return;
    }
    if (AutomapHandleKey(event))
        return;
    const bool fInView = IsMouseInViewport();
    // The cursor is set again only when the mouse crosses the edge of the view.
    if (fInView != s_fMouseInView)
    {
        s_fMouseInView = fInView;
        AutomapSetToolCursor();
    }
    if (!fInView)
    {
        const INT32 x = MouseXFromEvent(event), y = MouseYFromEvent(event);
        const bool fLeftDown =
            event.usType == LEFT_BUTTON_DOWN || event.usType == LEFT_BUTTON_REPEAT;
        // Outside the view, mouse events go to the button regions. A repeat is passed on as a
        // press, so a held button keeps acting as pressed.
        if (event.usType == MOUSE_POS || fLeftDown || event.usType == LEFT_BUTTON_UP ||
            event.usType == RIGHT_BUTTON_DOWN || event.usType == RIGHT_BUTTON_UP)
            MouseRegionHandleEvent(fLeftDown ? LEFT_BUTTON_DOWN : event.usType, x, y, fLeftDown,
                                   event.usType == RIGHT_BUTTON_DOWN);
        return;
    }
    HandleViewEvent(event);
}

// Reads the key states rather than events, so the view scrolls on each pass while a key is held.
// Opposite keys cancel each other.
void HeldArrowKeys()
{
    float dx = 0, dz = 0;
    if (gfKeyState[KEY_LEFT])
        dx -= AUTOMAP_SCROLL_STEP;
    if (gfKeyState[KEY_RIGHT])
        dx += AUTOMAP_SCROLL_STEP;
    if (gfKeyState[KEY_UP])
        dz += AUTOMAP_SCROLL_STEP;
    if (gfKeyState[KEY_DOWN_ARROW])
        dz -= AUTOMAP_SCROLL_STEP;
    // Both axes move in a single Scroll, so a diagonal sets the camera once.
    if (gfKeyState[KEY_LEFT] || gfKeyState[KEY_RIGHT] || gfKeyState[KEY_UP] ||
        gfKeyState[KEY_DOWN_ARROW])
        Scroll(dx, dz);
}

// ---- drawing
void DrawMarker(INT32 x, INT32 y, UINT16 usColour, INT32 iHalf)
{
    // The right and bottom edges are exclusive, hence the + 1: a half size of 3 gives a 7 x 7
    // square, cut to the view.
    ColorFillVideoSurface(FRAME_BUFFER, std::max(AUTOMAP_VIEW_LEFT, x - iHalf),
                          std::max(AUTOMAP_VIEW_TOP, y - iHalf),
                          std::min(AUTOMAP_VIEW_RIGHT, x + iHalf + 1),
                          std::min(AUTOMAP_VIEW_BOTTOM, y + iHalf + 1), usColour);
}

// The monsters the party knows of: all of them with detection or the
// developer switch, else those in the scene whose sight of the party is
// clear; on the current layer and in the view.
void AutomapDrawMonsterIcons(float flScale, bool fDetection)
{
    for (INT32 i = 0; i < PLLength(gXStatus.plsMonsterList); ++i)
    {
        const auto* pMonster = PLGetAs<MonsterInfoEntry>(gXStatus.plsMonsterList, i);
        // Entries without a placed 3D object have no position to draw at.
        if (pMonster == nullptr || pMonster->p3D == nullptr || pMonster->p3D->Rep() == nullptr)
            continue;
        const bool fKnown =
            s_fShowAllMonsters || fDetection ||
            (!pMonster->p3D->fForcedInactive && pMonster->PartySight.fLineOfSight == 1);
        AutomapIconKind kind = AUTOMAP_ICON_NEUTRAL;
        // A disposition without an icon kind hides the monster even with detection.
        if (!fKnown || !AutomapMonsterIconKind(pMonster->ubDisposition, &kind))
            continue;
        const Vector3 at = PlacementGetPosition(pMonster->p3D->Rep());
        INT32 x = 0, y = 0;
        if (AutomapLayerOf(at.y) == s_view.iLayer && AutomapMapPoint(at.x, at.z, &x, &y))
            AutomapDrawIcon(kind, x, y, flScale * kAutomapMonsterIconScale);
    }
}

// The world items the party can see (all with detection) that may be taken.
void AutomapDrawItemIcons(float flScale, bool fDetection)
{
    for (INT32 i = 0; i < PLLength(gXStatus.plsItemList); ++i)
    {
        const auto* pItem = PLGetAs<ITEM_STRUCT>(gXStatus.plsItemList, i);
        if (pItem == nullptr || pItem->p3D == nullptr)
            continue;
        const UINT32 uiModelFlags = pItem->uiModelFlags;
        if (uiModelFlags & ITEM_MODEL_NO_TAKE)
            continue;
        const Vector3 at = ItemGetTopPosition(pItem->p3D);
        // Without detection an item shows if it has the initial status flag or if its top point is
        // visible from the camera.
        if (!fDetection && !(uiModelFlags & ITEM_MODEL_INITIAL_STATUS) &&
            !IsPointVisibleFromGDCamera(at))
            continue;
        INT32 x = 0, y = 0;
        if (AutomapLayerOf(at.y) == s_view.iLayer && AutomapMapPoint(at.x, at.z, &x, &y))
            AutomapDrawItemIcon(pItem->Item.iItemNo, x, y, flScale);
    }
}

// Draws items, then monsters, the party and last the notes, so that later ones lie on top. In
// picture mode the picture must already have been copied into the view.
void AutomapDrawIcons()
{
    // Drawn live, the view is transparent where no icon lies: the world
    // shows through. Over the stored picture the copy has made it whole.
    if (!s_fRenderToSurface)
        ClearFrameBufferRect(AUTOMAP_VIEW_LEFT, AUTOMAP_VIEW_TOP, AUTOMAP_VIEW_RIGHT,
                             AUTOMAP_VIEW_BOTTOM);
    const float flScale = AutomapIconScale(s_view.v);
    const bool fDetection = PartySpellEffectActive(AUTOMAP_DETECTION_EFFECT);
    AutomapDrawItemIcons(flScale, fDetection);
    AutomapDrawMonsterIcons(flScale, fDetection);
    float px = 0, pz = 0;
    PartyPoint(&px, &pz);
    INT32 x = 0, y = 0;
    if (AutomapMapPoint(px, pz, &x, &y))
    {
        if (AutomapIconLoaded(AUTOMAP_ICON_PARTY))
            AutomapDrawIcon(AUTOMAP_ICON_PARTY, x, y, flScale);
        else
            DrawMarker(x, y, RGBToPixel(MakeRGB(0, 200, 0)), MARKER_HALF);
    }
    // Cleared before the early return below, so that hidden notes leave no boxes behind for a
    // later erase.
    s_noteTextBoxes.clear();
    if (s_view.iNoteMode == 2)
        return;
    const INT32 iFont = giGameFonts[FONT_KAR_TEXT];
    const bool fFont = GetFontObject(iFont) != nullptr;
    if (fFont)
    {
        SetFontDestination(FRAME_BUFFER, AUTOMAP_VIEW_LEFT, AUTOMAP_VIEW_TOP, AUTOMAP_VIEW_RIGHT,
                           AUTOMAP_VIEW_BOTTOM, false);
        SetFont(iFont);
    }
    for (const auto& pNote : GetAutomapNotes())
    {
        if (!AutomapMapPoint(pNote->x, pNote->z, &x, &y))
            continue;
        const bool fEdited = pNote.get() == s_pEdited;
        // The marker's box: the text stands beside it.
        INT32 box[4] = {x - MARKER_HALF, y - MARKER_HALF, x + MARKER_HALF + 1, y + MARKER_HALF + 1};
        if (AutomapIconLoaded(AUTOMAP_ICON_TEXT))
            AutomapDrawIcon(AUTOMAP_ICON_TEXT, x, y,
                            fEdited ? kAutomapEditedMarkerScale : flScale * kAutomapTextMarkerScale,
                            box);
        else
            DrawMarker(x, y, RGBToPixel(MakeRGB(255, 102, 0)), fEdited ? 1 : 2);
        const bool fShowText = s_view.iNoteMode == 0 || pNote.get() == s_pUnderMouse || fEdited;
        // Markers show whatever layer their note is on, but text only on the note's own layer.
        if (fFont && pNote->iLayer == s_view.iLayer && pNote->wzText[0] != u'\0' && fShowText)
        {
            const INT32 tx = box[2] + TEXT_GAP;
            // Centres the text on the marker: a box from 100 to 107 and a font 12 high give 103 -
            // 6 = 97.
            const INT32 ty = (box[1] + box[3]) / 2 - GetFontHeight(iFont) / 2;
            PrintText(tx, ty, u"%s", pNote->wzText);
            // One pixel wider on the left and three on the right and below than the measured text,
            // so that erasing covers its edges.
            s_noteTextBoxes.push_back(
                {pNote.get(), VideoRect{tx - 1, ty, tx + StringPixelWidth(pNote->wzText, iFont) + 3,
                                        ty + GetFontHeight(iFont) + 3}});
        }
    }
    // Gives the font destination back to the full screen, since printing above was confined to the
    // view.
    SetFontDestination(FRAME_BUFFER, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, false);
}

// Copies a rectangle (right and bottom exclusive) of the stored picture
// into the frame buffer.
void AutomapCopyPictureRect(INT32 x0, INT32 y0, INT32 x1, INT32 y1)
{
    if (s_pMapPicture == nullptr || x1 <= x0 || y1 <= y0)
        return;
    UINT32 uiPitch = 0;
    UINT8* pPixels = LockVideoSurface(FRAME_BUFFER, &uiPitch);
    if (pPixels == nullptr)
        return;
    {
        // Wraps the locked frame buffer memory without a copy. The inner scope ends the wrapper
        // before the unlock, after which the pixels must not be touched.
        srColorSurface frame(SCREEN_WIDTH, SCREEN_HEIGHT, GetPixelFormatCode(), pPixels,
                             static_cast<INT32>(uiPitch));
        frame.setFilter(srBoxFilter::sGet());
        // Source and target use the same coordinates, because the stored picture has the size of
        // the screen.
        frame.copyRect(*s_pMapPicture, srRect{x0, y0, x1, y1}, x0, y0);
    }
    UnlockVideoSurface(FRAME_BUFFER);
}

void AutomapCopyViewRect()
{
    AutomapCopyPictureRect(AUTOMAP_VIEW_LEFT, AUTOMAP_VIEW_TOP, AUTOMAP_VIEW_RIGHT,
                           AUTOMAP_VIEW_BOTTOM);
}

// Renders the level (without the sky) once into the stored picture through
// the map camera.
void AutomapRenderPicture()
{
    SetTextureReduction(kAutomapPictureTextureReduction);
    ApplyCameraToWorld();
    DEBUG_MSG("Starting automap render...");
    const VideoRect view = {AUTOMAP_VIEW_LEFT, AUTOMAP_VIEW_TOP, AUTOMAP_VIEW_RIGHT,
                            AUTOMAP_VIEW_BOTTOM};
    // Only a render that succeeded is counted.
    if (RenderWorldToSurface(s_pMapPicture, &view, false))
        ++s_uiMapRenders;
    DEBUG_MSG("Finished.");
    // Must follow ApplyCameraToWorld, which sets the flag; cleared earlier, it would cause a new
    // render on the next redraw. It is cleared after a failed render too.
    s_fReRender = false;
    SetTextureReduction(0);
}

// On a redraw the icons are composed over the stored picture, or over a transparent view when the
// world is drawn live. The buttons are drawn and a frame is rendered on each call, redraw or not.
void AutomapRender()
{
    if (s_fRedraw)
    {
        if (s_fRenderToSurface)
        {
            // Moving the mouse or changing a note only copies the stored picture again; the level
            // is rendered anew only after a camera change.
            if (s_fReRender)
                AutomapRenderPicture();
            // The copy must come before the icons, which it would otherwise cover. It also removes
            // the icons of the last redraw.
            AutomapCopyViewRect();
            AutomapDrawIcons();
            InvalidateScreenRect(AUTOMAP_VIEW_LEFT, AUTOMAP_VIEW_TOP, AUTOMAP_VIEW_RIGHT,
                                 AUTOMAP_VIEW_BOTTOM, 0);
            SetDeviceFlag(false);
            RenderFrame();
            SetDeviceFlag(true);
        }
        else
        {
            AutomapDrawIcons();
            InvalidateScreenRect(AUTOMAP_VIEW_LEFT, AUTOMAP_VIEW_TOP, AUTOMAP_VIEW_RIGHT,
                                 AUTOMAP_VIEW_BOTTOM, 0);
        }
        s_fRedraw = false;
    }
    DrawButtons();
    RenderFrame();
}

// Puts the picture back under a note's text where it was last printed, so
// that a text that changes or goes leaves nothing behind.
void AutomapEraseNoteText(const AutomapNote* pNote)
{
    // Without a stored picture there is nothing to copy back; there the next redraw clears the
    // whole view.
    if (pNote == nullptr || s_pMapPicture == nullptr)
        return;
    for (const auto& [pPrinted, box] : s_noteTextBoxes)
    {
        if (pPrinted != pNote)
            continue;
        // A text near the edge can have a box that reaches outside the view, where the buttons and
        // the background must not be overwritten.
        const INT32 left = std::max(box.x0, AUTOMAP_VIEW_LEFT);
        const INT32 top = std::max(box.y0, AUTOMAP_VIEW_TOP);
        const INT32 right = std::min(box.x1, AUTOMAP_VIEW_RIGHT);
        const INT32 bottom = std::min(box.y1, AUTOMAP_VIEW_BOTTOM);
        if (right <= left || bottom <= top)
            return;
        AutomapCopyPictureRect(left, top, right, bottom);
        InvalidateScreenRect(left, top, right, bottom, 0);
        return;
    }
}

// ---- the filter file
std::vector<std::string> FilterLines(const char* zPath)
{
    std::vector<std::string> lines;
    const FileHandle hFile = FileOpen(zPath, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (hFile == 0)
        return lines;
    char zLine[LINE_SIZE];
    UINT8 fMore = 1;
    while (fMore && ReadFileLine(hFile, zLine, sizeof(zLine), &fMore))
    {
        std::string line(zLine);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (line.empty() || line[0] == '*')
            continue;
        lines.push_back(line);
    }
    FileClose(hFile);
    return lines;
}

// Must run before AutomapDarkenWorld, or the darkened values would be stored as the player's own.
void AutomapSaveWorld(World* pWorld)
{
    s_saved.iTextureReduction = GetTextureReduction();
    s_saved.fogColour = GetFogColor();
    s_saved.fFog = IsFogEnabled();
    s_saved.fQuality10 = GetQualitySwitch(QUALITY_SKY_PASS);
    s_saved.fQuality11 = GetQualitySwitch(kAutomapTextureQualitySwitch);
    s_saved.fWorldShown = IsLevelWorldShown();
    s_saved.fSkyShown = IsSkyShown();
    if (pWorld != nullptr)
    {
        GetCameraView(pWorld, &s_saved.view);
        s_saved.lightColour = GetWorldLightColor(pWorld);
        s_saved.flFarClip = GetFarClipDistance(pWorld);
        s_saved.flObjectDrawDistance = GetObjectDrawDistance(pWorld);
    }
    s_saved.fTaken = true;
}

// Only the automap light shows the level: no fog, no world light, the sky
// pass off, everything drawn however far.
void AutomapDarkenWorld(World* pWorld)
{
    SetFogColor({0, 0, 0});
    if (pWorld != nullptr)
    {
        SetWorldLightColor(pWorld, {0, 0, 0});
        SetObjectDrawDistance(pWorld, FAR_CLIP);
    }
    DisableFog();
    QualityOff(QUALITY_SKY_PASS);
    SetLevelWorldShown(true);
    SetSkyShown(true);
    DisableFog();
}

// Puts back what AutomapSaveWorld stored and turns the map camera into the party's again.
void AutomapRestoreWorld()
{
    World* pWorld = MapWorld();
    if (s_saved.fTaken)
    {
        SetFogColor(s_saved.fogColour);
        if (pWorld != nullptr)
        {
            SetWorldLightColor(pWorld, s_saved.lightColour);
            SetViewDistance(pWorld, s_saved.flFarClip);
            SetObjectDrawDistance(pWorld, s_saved.flObjectDrawDistance);
        }
        // Fog was switched off for the map, so it needs action only when it was on before.
        if (s_saved.fFog)
            EnableFog();
        ApplyQualitySwitch(kAutomapTextureQualitySwitch, s_saved.fQuality11 ? 1 : 0);
        ApplyQualitySwitch(QUALITY_SKY_PASS, s_saved.fQuality10 ? 1 : 0);
        SetLevelWorldShown(s_saved.fWorldShown);
        SetSkyShown(s_saved.fSkyShown);
        s_saved.fTaken = false;
    }
    if (pWorld != nullptr)
    {
        // Undoes ApplyCameraToWorld: the party's view is placed, the downward tilt removed and the
        // perspective projection set again.
        PlacePartyView(pWorld, GetSkyWorld(), &s_saved.view);
        if (srCamera* pCamera = WorldCamera(pWorld))
            pCamera->setRotation(0.0, 0.0, 0.0);
        SetWorldCameraProjection(pWorld, SR_PROJECTION_PERSPECTIVE);
        // Frame 0 replaces the automap's colour set, which Load selected as frame 1.
        SetLevelMeshFrame(pWorld, 0);
    }
    SetTextureReduction(s_saved.iTextureReduction);
    EnablePicking(true);
}

void DropPointers()
{
    s_pUnderMouse = nullptr;
    s_pEdited = nullptr;
}

// A clip plane of that name stands between the static scene and the level
// and moving roots while it cuts the level: the roots go back under the
// scene. The registry's look-up takes no reference, so none is released.
void AutomapRemoveClippingPlane(World* pWorld)
{
    if (pWorld == nullptr || pWorld->pStaticScene == nullptr ||
        srRegistry::find(srClipPlane::sGetClassNode(), kAutomapRemovedClipPlane) == nullptr)
        return;
    if (pWorld->pLevelNode != nullptr)
        pWorld->pLevelNode->setParent(pWorld->pStaticScene, 1);
    if (pWorld->pDynamicScene != nullptr)
        pWorld->pDynamicScene->setParent(pWorld->pStaticScene, 1);
}

// Gives back the picture's reference and leaves picture mode. Calling it again does nothing, so
// both Unload and Shutdown may use it.
void AutomapReleasePicture()
{
    if (s_pMapPicture != nullptr)
        s_pMapPicture->release();
    s_pMapPicture = nullptr;
    s_fRenderToSurface = false;
}

// The 640 x 480 picture the map is rendered into; false when it cannot be had.
bool AutomapMakePicture()
{
    if (s_pMapPicture == nullptr)
    {
        auto* pPicture =
            new (std::nothrow) srColorSurface(SCREEN_WIDTH, SCREEN_HEIGHT, SR_PIXEL_ARGB1555);
        if (pPicture == nullptr)
            return false;
        // The reference is taken before the validity test, so the failure path can give the
        // surface up with release.
        pPicture->addReference();
        if (!pPicture->isValid())
        {
            pPicture->release();
            return false;
        }
        pPicture->setFilter(srBoxFilter::sGet());
        s_pMapPicture = pPicture;
    }
    return true;
}
} // namespace

// ---- the view --------------------------------------------------------------------------

const AutomapView& GetAutomapView()
{
    return s_view;
}

// False for layer 0, which has no plane, and for a number outside the list; *pflHeight is then
// left unchanged.
bool AutomapLayerHeight(INT32 iLayer, float* pflHeight)
{
    if (iLayer < 0 || iLayer >= static_cast<INT32>(s_layers.size()))
        return false;
    const Layer& layer = s_layers[static_cast<size_t>(iLayer)];
    if (!layer.fPlane)
        return false;
    *pflHeight = layer.flHeight;
    return true;
}

bool AutomapLayerExists(INT32 iLayer)
{
    float flHeight = 0;
    return AutomapLayerHeight(iLayer, &flHeight);
}

// The layer a height belongs to: one less than the first plane that lies below it. With planes at
// 3000 and 1000 as layers 1 and 2, height 3500 gives 0, 2000 gives 1 and 500 gives 2. A height
// equal to a plane counts as below it. The planes must be listed from the highest down.
INT32 AutomapLayerOf(float flHeight)
{
    for (size_t i = 0; i < s_layers.size(); ++i)
        if (s_layers[i].fPlane && s_layers[i].flHeight < flHeight)
            return static_cast<INT32>(i) - 1;
    return static_cast<INT32>(s_layers.size()) - 1;
}

// Selects a layer by moving the near clip to its plane: a camera at 12000 and a plane at 3000 give
// 9000, which cuts away what lies above the plane. A layer without a plane gets 1. The result
// depends on s_view.flHeight, so set that first.
void AutomapSetLayer(INT32 iLayer)
{
    float flHeight = 0;
    s_view.flNearClip =
        AutomapLayerHeight(iLayer, &flHeight) ? std::max(1.0f, s_view.flHeight - flHeight) : 1.0f;
    s_view.iLayer = iLayer;
    s_fRedraw = true;
    EnableButton(BUTTON_LAYER_UP, iLayer + 1 != s_view.iLayerCount);
    EnableButton(BUTTON_LAYER_DOWN, iLayer != 0);
    // Outside the loaded screen only s_view changes; the world camera still belongs to the party.
    if (s_fLoaded)
        ApplyCameraToWorld();
}

// Places the camera, with x and z held within the explored bounds. The span is not touched, so
// callers that zoom set s_view.v themselves beforehand.
void AutomapSetCamera(float x, float flHeight, float z)
{
    Vector3 min{}, max{};
    GetAutomapExploredBounds(&min, &max);
    s_view.x = std::min(std::max(x, min.x), max.x);
    s_view.z = std::min(std::max(z, min.z), max.z);
    s_view.flHeight = flHeight;
    // Setting the same layer again recomputes the near clip for the new height and passes the view
    // to the world camera.
    AutomapSetLayer(s_view.iLayer);
}

void AutomapShowWholeMap()
{
    Vector3 min{}, max{};
    GetAutomapExploredBounds(&min, &max);
    const float flTop = GetAutomapTopHeight();
    // The span equals the height of the camera above the level's lowest point; the zoom functions
    // keep the same relation to their floor.
    s_view.v = flTop - LevelLowestY();
    AutomapSetCamera((min.x + max.x) / 2.0f, flTop, (min.z + max.z) / 2.0f);
    AutomapSetToolCursor();
    AutomapSetZoomState(0);
}

// Turns a viewport fraction into world x and z; (0, 0) is the top left corner. The y fraction runs
// down while z runs up, hence the minus. With the centre at (10000, 10000) and a span of 4000,
// (0.75, 0.75) gives (11000, 9000).
void AutomapViewPoint(float flFx, float flFy, float* pflX, float* pflZ)
{
    *pflX = s_view.x + (flFx - 0.5f) * s_view.v;
    *pflZ = s_view.z - (flFy - 0.5f) * s_view.v;
}

// The reverse of AutomapViewPoint, to screen pixels; false outside the view, with the outputs
// unchanged. The span covers 455 pixels across and 435 down, so the two scales differ slightly. A
// point on the right edge maps to AUTOMAP_VIEW_RIGHT itself, so drawing must clip.
bool AutomapMapPoint(float x, float z, INT32* piX, INT32* piY)
{
    if (s_view.v <= 0.0f)
        return false;
    const float flLeft = s_view.x - s_view.v / 2.0f, flBottom = s_view.z - s_view.v / 2.0f;
    if (x < flLeft || x > flLeft + s_view.v || z < flBottom || z > flBottom + s_view.v)
        return false;
    *piX = AUTOMAP_VIEW_LEFT + static_cast<INT32>((x - flLeft) / s_view.v * VIEW_W);
    *piY = AUTOMAP_VIEW_TOP + static_cast<INT32>((1.0f - (z - flBottom) / s_view.v) * VIEW_H);
    return true;
}

// Zooms in on a point of the view. From the whole map it goes to the middle zoom if there is room
// for it, otherwise to the closest; from the middle zoom it goes to the closest.
void AutomapZoomAt(float flFx, float flFy)
{
    float x = 0, z = 0;
    AutomapViewPoint(flFx, flFy, &x, &z);
    const float flTop = GetAutomapTopHeight();
    float flFloor = LevelLowestY();
    bool fHit = false;
    if (gpOctree != nullptr)
    {
        // A vertical trace from above the top height to the lowest point finds the floor under the
        // spot; on a hit, end holds the place where it struck.
        Vector3 end{x, LevelLowestY(), z};
        fHit = gpOctree->TraceSegment({x, flTop + FLOOR_TRACE_ABOVE, z}, end, false, 0, -1, true,
                                      false) == 1;
        if (fHit)
            flFloor = end.y;
    }
    float flPlane = 0;
    // With nothing hit, the plane of layer 1 stands in for the floor, and without that the level's
    // lowest point.
    if (!fHit && AutomapLayerHeight(1, &flPlane))
        flFloor = flPlane;
    // Half the distance from the floor to the top, not the middle between them.
    float t = (flTop - flFloor) * 0.5f;
    // Goes to the closest zoom when already zoomed in or when the halved height would be nearer
    // the floor than AUTOMAP_CLOSEST. With the top at 20000 and the floor at 4000, t is 8000: if
    // the closest height is no more than that, the middle zoom has a span of 4000.
    if (s_view.iZoomState != 0 || !(flFloor + AUTOMAP_CLOSEST < flTop) ||
        flFloor + AUTOMAP_CLOSEST > t)
    {
        t = flFloor + AUTOMAP_CLOSEST;
        AutomapSetZoomState(2);
    }
    else
        AutomapSetZoomState(1);
    s_view.v = t - flFloor;
    AutomapSetCamera(x, t, z);
    AutomapSetToolCursor();
}

void AutomapZoomOut()
{
    const float flTop = GetAutomapTopHeight();
    // At the top height the whole map is already shown.
    if (!(s_view.flHeight < flTop))
        return;
    if (s_view.iZoomState == 1)
    {
        AutomapShowWholeMap();
        return;
    }
    // The floor the current zoom was measured from, since the span is the height above it.
    const float d = s_view.flHeight - s_view.v;
    // Halfway between floor and top: with the top at 20000, height 3000 and span 1000, d is 2000,
    // t is 11000 and the new span 9000. When t would lie below the present height, the whole map
    // is shown instead.
    const float t = flTop - (flTop - d) * 0.5f;
    if (!(t < s_view.flHeight))
    {
        s_view.flHeight = t;
        AutomapSetZoomState(1);
        s_view.v = t - d;
        AutomapSetCamera(s_view.x, t, s_view.z);
        AutomapSetToolCursor();
    }
    else
        AutomapShowWholeMap();
}

AutomapNote* AutomapEditedNote()
{
    return s_pEdited;
}

// The nearest note on the current layer within the pick distance, or null. Of two at the same
// distance the earlier in the list wins.
AutomapNote* AutomapNoteNear(float x, float z)
{
    if (s_view.iNoteMode == 2)
        return nullptr;
    AutomapNote* pBest = nullptr;
    float flBest = NOTE_PICK * s_view.v;
    for (const auto& pNote : GetAutomapNotes())
    {
        if (pNote->iLayer != s_view.iLayer)
            continue;
        const float flDistance = std::hypot(pNote->x - x, pNote->z - z);
        if (flDistance < flBest)
        {
            flBest = flDistance;
            pBest = pNote.get();
        }
    }
    return pBest;
}

void AutomapReadFilterLayers(INT32 iLevelId)
{
    AutomapReadFilterLayersFrom(FILTER_FILE, iLevelId);
}

// Adds one level's layers and textures to the lists without clearing them first; the caller does
// that.
void AutomapReadFilterLayersFrom(const char* zPath, INT32 iLevelId)
{
    if (s_layers.empty())
        s_layers.assign(1, Layer{false, 0.0f});
    const std::vector<std::string> lines = FilterLines(zPath);
    INT32 iSection = -1;
    for (const std::string& line : lines)
    {
        // Sections are counted, not read by name: the first line with a bracket opens section 0,
        // which belongs to level 0.
        if (line.find('[') != std::string::npos)
        {
            ++iSection;
            continue;
        }
        if (iSection != iLevelId)
            continue;
        const size_t uiAt = line.find("LAYER=");
        if (uiAt != std::string::npos)
            s_layers.push_back(
                {true, static_cast<float>(std::atof(line.c_str() + LAYER_PREFIX)) * LAYER_UNIT});
        else
            s_filterTextures.push_back(line);
    }
    s_view.iLayerCount = static_cast<INT32>(s_layers.size());
}

// Adds a layer for each clip plane named "LAYER 1", "LAYER 2" and so on in the scene. It stops at
// the first number not found, so a gap hides the planes after it.
void AutomapAddLevelLayers()
{
    if (s_layers.empty())
        s_layers.assign(1, Layer{false, 0.0f});
    for (INT32 n = 1;; ++n)
    {
        char zName[kAutomapLayerNameSize];
        std::snprintf(zName, sizeof(zName), "LAYER %d", n);
        srClass* pFound = srRegistry::find(srClipPlane::sGetClassNode(), zName);
        if (pFound == nullptr)
            break;
        const auto* pPlane = static_cast<const srClipPlane*>(pFound);
        s_layers.push_back({true, static_cast<float>(pPlane->getWorldSpaceLocation().y)});
    }
    s_view.iLayerCount = static_cast<INT32>(s_layers.size());
}

const std::vector<std::string>& AutomapFilterTextures()
{
    return s_filterTextures;
}

void AutomapResetLayers()
{
    s_filterTextures.clear();
    s_layers.assign(1, Layer{false, 0.0f});
    s_view.iLayerCount = 1;
}

// Makes the next opening of the map show the whole level on layer 0 rather than keep the last
// level's zoom.
void AutomapScreenResetForLevel()
{
    s_view.fCameraPlaced = false;
    s_view.iLayer = 0;
}

// ---- the screen entries ---------------------------------------------------------------------

bool AutomapScreenInit()
{
    // The note list lives with the explored areas, made with them.
    s_view.iLayer = -1;
    return true;
}

// Opens the screen. The order matters: settings are saved before they are changed, and lighting
// and layers are ready before the camera is placed.
bool AutomapScreenLoad()
{
    InitMouseRegions();
    World* pWorld = MapWorld();
    AutomapSaveWorld(pWorld);
    AutomapDarkenWorld(pWorld);
    if (!gpAMSV)
        gpAMSV = std::make_unique<AutomapScreenValues>();
    gpAMSV->uiLastStatisticsTick = GetTickCount32();
    MGSPauseWorld();
    if (pWorld != nullptr)
        SetLevelMeshFrame(pWorld, 1);
    EnablePicking(false);
    s_layers.assign(1, Layer{false, 0.0f});
    s_view.iLayerCount = 1;
    fQueueMouseMoves = true;
    s_fMouseInView = IsMouseInViewport();
    s_view.iTool = AUTOMAP_TOOL_NONE;
    DropPointers();
    AutomapLoadIcons();
    AutomapCreateButtons();
    SetRegionCallback(kAutomapClickRegion, AutomapClickRegionCallback, 0);
    if (CanLockBuffer() && AutomapMakePicture())
    {
        s_fRenderToSurface = true;
        // With a stored picture the live level and sky, shown by AutomapDarkenWorld a moment ago,
        // are hidden again, because the picture takes their place.
        SetLevelWorldShown(false);
        SetSkyShown(false);
    }
    s_fRedraw = true;
    s_fReRender = true;
    // Must be set before the camera is placed below, or AutomapSetLayer would not pass the view to
    // the world.
    s_fLoaded = true;
    SetOverlayMode(false);
    ClearFrameBuffer();
    HideMouseCursorFlag();
    BltVideoObjectEx(FRAME_BUFFER, IMAGE_BACKGROUND, 0, 0, 0, 0, BLT_TRANSPARENT, 0);
    AutomapShowNoteModeButton();
    DrawButtons();
    InvalidateScreen();
    ShowMouseCursorFlag();
    SetViewport3D(AUTOMAP_VIEW_LEFT, AUTOMAP_VIEW_TOP, AUTOMAP_VIEW_RIGHT, AUTOMAP_VIEW_BOTTOM);
    DEBUG_MSG("Starting AutomapLightVisible...");
    AutomapLightVisible();
    DEBUG_MSG("Finished.");
    // The scene's own planes come first and the filter file's are added after them.
    AutomapAddLevelLayers();
    s_filterTextures.clear();
    AutomapReadFilterLayers(gStatus.iCurrentLevel);
    SetLevelAutomapFilter(pWorld, s_filterTextures);
    if (s_view.iLayer < 0)
        s_view.iLayer = 0;
    // The first opening on a level shows the whole map. Later ones keep the last height, span and
    // layer and centre on the party.
    if (!s_view.fCameraPlaced)
    {
        s_view.fCameraPlaced = true;
        AutomapShowWholeMap();
    }
    else
        CentreOnParty(nullptr);
    AutomapSetToolCursor();
    return true;
}

void AutomapScreenHandle()
{
    InputEvent event{};
    // Takes all waiting events before drawing, so several inputs in one pass cost a single redraw.
    while (GetInputEvent(&event))
        HandleEvent(event);
    HeldArrowKeys();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 it
    // is 512.
    if (gpAMSV && GetTickCount32() - gpAMSV->uiLastStatisticsTick > STATISTICS_MS)
    {
        if (gpAMSV->fShowStatistics)
            DrawVideoStatistics(kAutomapStatisticsX, kAutomapStatisticsY);
        gpAMSV->uiLastStatisticsTick = GetTickCount32();
    }
    AutomapRender();
}

// Closes the screen and undoes Load. s_view is kept, so the next opening on the same level finds
// its zoom and layer again.
bool AutomapScreenUnload(bool)
{
    // A note being typed keeps what was typed.
    if (s_pEdited != nullptr)
        EndEditing(true);
    AutomapRestoreWorld();
    InvalidateVisibility();
    MGSResumeWorld();
    AutomapRemoveClippingPlane(MapWorld());
    AutomapReleasePicture();
    fQueueMouseMoves = false;
    for (auto& pButton : s_buttons)
        pButton.reset();
    ShutdownMouseRegions();
    RestoreCursor();
    ShowMouseCursorFlag();
    ClearLevelAutomapFilter(MapWorld());
    s_filterTextures.clear();
    s_layers.clear();
    s_fLoaded = false;
    DropPointers();
    return true;
}

// Frees what lives on between openings: the icon pictures and the explored areas with their notes.
bool AutomapScreenShutdown()
{
    AutomapReleasePicture();
    AutomapFreeIcons();
    FreeAutomapData();
    return true;
}

// Leaves the screen on a full click: the release counts only if the press was made on the same
// region, remembered in its held flag.
bool AutomapClickRegionCallback(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    if (pEvent == nullptr || pRegion == nullptr)
        return false;
    if (pEvent->usType == LEFT_BUTTON_DOWN)
        pRegion->flags |= REGION_LEFT_HELD;
    else if (pEvent->usType == LEFT_BUTTON_UP && (pRegion->flags & REGION_LEFT_HELD) != 0)
    {
        pRegion->flags &= ~REGION_LEFT_HELD;
        FlagScreenExit();
    }
    return true;
}

// A running count that is not set back between openings; compare two readings to see whether a
// render took place.
UINT32 AutomapPictureRenderCount()
{
    return s_uiMapRenders;
}

bool AutomapDrawsIntoPicture()
{
    return s_fRenderToSurface;
}

// Null when the map is drawn live. No reference is added for the caller, so do not keep the
// pointer past Unload.
const srColorSurface* AutomapPicture()
{
    return s_pMapPicture;
}
