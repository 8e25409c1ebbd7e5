#pragma once
// What the placement editor's modules share: the editor's state, its print
// helpers and the list window. Only the editor's own files include it.

#include <string>
#include <vector>

#include "platform/Input.h"
#include "platform/Types.h"
#include "platform/WideString.h"
#include "services/Vector3.h"

class Monster;
class MonGen;
struct CubeMarker;
class Prop;
class Trigger;

namespace mipe
{
inline constexpr UINT32 TITLE = 6;
inline constexpr UINT32 PLAIN = 15;
inline constexpr UINT32 HIGHLIGHT = 3;
inline constexpr UINT32 STATE_ON = 8;
inline constexpr UINT32 CUSTOM = 5;
inline constexpr UINT32 CURRENT_PARAMETER = 0;
inline constexpr UINT32 ROWS = 6;
inline constexpr UINT32 NO_GROUP = 1000000;
// Where a drag puts the mouse (the 3D cursor reads its travel from there).
inline constexpr INT32 MOUSE_CENTRE_X = 320;
inline constexpr INT32 MOUSE_CENTRE_Y = 240;

inline constexpr UINT32 KEY_BACKSPACE = 8;
inline constexpr UINT32 KEY_ENTER = 13;
inline constexpr UINT32 KEY_ESCAPE = 27;
inline constexpr UINT32 KEY_SPACE = 32;
inline constexpr UINT32 KEY_PAGE_UP = 33;
inline constexpr UINT32 KEY_PAGE_DOWN = 34;
inline constexpr UINT32 KEY_LEFT = 37;
inline constexpr UINT32 KEY_UP = 38;
inline constexpr UINT32 KEY_RIGHT = 39;
inline constexpr UINT32 KEY_DOWN = 40;
inline constexpr UINT32 KEY_INSERT = 45;
inline constexpr UINT32 KEY_COMMA = 188;
inline constexpr UINT32 KEY_PERIOD = 190;

// The kinds of list the list window shows.
enum class ListKind
{
    Monsters,
    Items,
    DropTables,
    Encounters,
};

struct Species
{
    WideString name;
    UINT8 ubCategory;
    bool fPlaceable;
};

// The list window: the entries of the current category (their numbers and
// names), the scroll offset and the cursor row.
struct ListWindow
{
    ListKind kind = ListKind::Monsters;
    std::vector<INT32> entries;
    std::vector<WideString> names;
    UINT32 uiScroll = 0;
    UINT32 uiRow = 0;
};

struct State
{
    bool fActive = false;
    INT32 iPage = 0;
    UINT32 uiCount = 0;
    INT16 sCurrentItem = 0;
    INT16 sCurrentMonster = 0;
    UINT8 ubCategory = 0;     // monsters and items
    UINT8 ubListCategory = 0; // drop and encounter tables
    ListWindow list;
    std::vector<Species> species;
    bool fChooseGroup = true;
    bool fHideInvisible = true;
    bool fNewItemHidden = false;
    CubeMarker* pSelectedCube = nullptr;
    UINT32 uiCubeParameter = 0;
    UINT32 uiScaleAxis = 0;
    bool fTriggerDisplay = false;
    bool fGeneratorDisplay = false;
    bool fEditMonsterShown = false;
    bool fFullKeyHandling = true;
    // The editor record.
    std::vector<UINT32> selection; // monster ids
    UINT32 uiLastGroup = NO_GROUP;
    bool fSelecting = false;
    Vector3 dragStart{0, 0, 0};
    UINT8 ubMethod = 0;
    bool fDragging = false;
    Monster* pEditedMonster = nullptr;
    float flSpeedIncrement = 0.02f;
    MonGen* pSelectedGenerator = nullptr;
    MonGen* pLastNearGenerator = nullptr;
    Prop* pSelectedProp = nullptr;
    INT32 iKeyEntry = 0;
    std::string generatorName;
};

State& S();

// ---- printing
void Clear();
void Line(UINT32 uiPalette, const WideString& text);
void Blank();
// A narrow name of at most uiCapacity characters as a wide string.
WideString Narrow(const char* zText, size_t uiCapacity);
void PrintMainMenu();
void PrintCreateMonster();
void PrintCreateItem();
void PrintList();
void PrintEditMenu();
void PrintChoosing(const char16_t* wzTitle);
void PrintEditMonster();
void PrintSpeed();
void PrintTriggersMenu();
void PrintPropMenu();
void PrintLocks();
void PrintKeyEntry();
void PrintCubeMenu();
void PrintCubeParameters();
void PrintScaleCube();
void PrintSelectCube();
void PrintGeneratorMenu();
void PrintGenerator();
void PrintGeneratorName();

// ---- the list window
void BuildEntries();
INT32 EntryUnderCursor();
bool ListKey(UINT32 uiKey);
// Places the window on an entry of a table category list (by the table's
// index), or category 0 from the top.
void PlaceListOnTable(ListKind kind, INT32 iTable);
void FreeList();

// ---- the pages' keys (true: the key was taken)
bool EditMenuKey(UINT32 uiKey);
bool ChoosingKey(UINT32 uiKey);
bool EditMonsterKey(UINT32 uiKey);
bool SpeedKey(UINT32 uiKey);
bool TriggersMenuKey(UINT32 uiKey);
bool PropMenuKey(UINT32 uiKey);
bool LocksKey(UINT32 uiKey);
bool KeyEntryKey(UINT32 uiKey);
bool TreasureListKey(UINT32 uiKey);
bool CubeMenuKey(UINT32 uiKey);
bool CubeParametersKey(UINT32 uiKey);
bool ScaleCubeKey(UINT32 uiKey);
bool GeneratorMenuKey(UINT32 uiKey);
bool GeneratorKey(UINT32 uiKey);
bool GeneratorNameKey(UINT32 uiKey, bool fShift);
bool EncounterListKey(UINT32 uiKey);
void OpenCubeMenu();

// ---- selection, dragging and the world's objects
void SelectUnderMouse();
void DropSelection();
bool MoveMouseEvent(UINT16 usType);
void SelectGeneratorUnderMouse();
bool CubeMouseEvent(UINT16 usType);
void ColourAllCubes(float r, float g, float b);
void ShowCubes(bool fShow);
void ShowGenerators(bool fShow);
void HighlightGenerator(MonGen* pGenerator, bool fOn);
void ForgetWorldObjects();
} // namespace mipe
