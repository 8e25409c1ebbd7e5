// The placement editor's world objects: the props' locks, traps and
// treasure, the monster generators and the volume-trigger cubes.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "devtools/Mipe.h"
#include "devtools/MipeInternal.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/ItemManager.h"
#include "game/PCItem.h"
#include "level/MonGen.h"
#include "level/Prop.h"
#include "level/Trigger.h"
#include "mainscreen/MGSTextBox.h"
#include "objects/Item3D.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "render/3d.h"
#include "render/3dapi.h"
#include "render/Cursor3d.h"
#include "render/Video2.h"
#include "render/dvCube.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srAssert.h"

namespace
{
using mipe::S;

// Bounds the lock name table, the clamp on a stored kind and the wrap when '1' steps through the
// kinds, so all three must change together.
constexpr INT32 kMipeLockKinds = 4;
// Index of "Key Lock" in the name table in PrintLocks. UpdateLock compares the stored kind with
// it, so reordering the names would change which kind demands a key.
constexpr INT32 kMipeKeyLock = 3;
constexpr INT32 kMipeMaxDifficulty = 10;
constexpr INT32 kMipeChanceStep = 10;
constexpr INT32 kMipeMaxChance = 100;
constexpr INT32 kMipePeriodStep = 10;
constexpr INT32 kMipeMaxCubeValue = 99999;
// Sizes the line table in PrintCubeParameters and stops KEY_DOWN at the last row, which keeps
// uiCubeParameter between 0 and 2.
constexpr UINT32 kMipeCubeParameters = 3;
constexpr float kMipeCubeAhead = 2500.0f;
constexpr float kMipeGroundRange = 500000.0f;
constexpr double kMipeScaleUp = 1.1;
constexpr double kMipeScaleDown = 0.9;
// Counts characters without the terminator. Further letters and digits are dropped once the typed
// name is this long.
constexpr size_t kMipeGeneratorNameLength = 31;
// A generator's marker is picked when nearer than this, and turns picking on
// within the second distance of the party camera.
constexpr float kMipeGeneratorPickRange = 999999.0f;
constexpr float kMipeGeneratorNearRange = 250000.0f;

// ---- props -------------------------------------------------------------------------
// The prop the renderer picked under the mouse, when it has a trigger.
Prop* PropUnderMouse()
{
    World* pWorld = GetWorld();
    const INT32 iProp = GetPickedPropIndex();
    // The sign is tested before the cast, because a negative index turned into size_t would become
    // a huge number. The bound also rejects an index past the end of this world's prop list.
    if (pWorld == nullptr || iProp < 0 || size_t(iProp) >= pWorld->plsProps.size())
        return nullptr;
    auto* pProp = static_cast<Prop*>(pWorld->plsProps[size_t(iProp)]);
    // Callers may use the prop's trigger without another null test, as PropMenuKey does when it
    // looks up the treasure table.
    return pProp != nullptr && pProp->GetTrigger() != nullptr ? pProp : nullptr;
}

// Goes through the selected prop on each call instead of keeping a trigger pointer, so clearing
// pSelectedProp is enough to make the lock, key and treasure pages see null.
Trigger* PropTrigger()
{
    return S().pSelectedProp != nullptr ? S().pSelectedProp->GetTrigger() : nullptr;
}

// The door's locked bit and key, or the trigger's required key, follow the
// lock's kind and key.
void UpdateLock(Trigger* pTrigger)
{
    // Must run after a change to the lock's kind or key item: the editor writes the TriggerLock
    // first, and this copies it to the fields kept outside the lock.
    TriggerLock& lock = pTrigger->lock;
    DoorActionData* pDoor = pTrigger->Door();
    if (pDoor == nullptr)
    {
        // Without a door, a key item counts just for the key lock kind. With key 12, "Key Lock"
        // requires item 12, while "Trap" or "None" gives -1 and leaves the number stored in the
        // lock for later.
        pTrigger->iRequiredItem = lock.iKind == kMipeKeyLock ? lock.iKeyItem : -1;
        return;
    }
    if (lock.iKind != LOCK_NONE && lock.fOpened == 0)
        pDoor->ubFlags |= DOOR_NEEDS_KEY;
    // The door's key field is 16 bits wide. KeyEntryKey keeps typed numbers at or below INT16_MAX,
    // so the cast does not change a key entered there.
    pDoor->sKeyItem = INT16(lock.iKeyItem);
}

// Gives an empty string for -1, for a number past the end of the item database and when no
// database is loaded, so a lock without a key prints as "(-1)" and no name.
WideString KeyItemName(INT32 iItem)
{
    if (iItem < 0 || gpItemDB == nullptr || UINT32(iItem) >= gXStatus.uiItemsInDatabase)
        return WideString();
    // One element more than the name length, all zeroed, leaves room for a terminator after a name
    // of full length.
    char16_t wzName[ITEM_NAME_LENGTH + 1] = {};
    CopyItemName(gpItemDB[iItem], wzName);
    return wzName;
}

// ---- generators --------------------------------------------------------------------
void PrintSelectingLine()
{
    // The combined case is tested first, since each of the later tests would also be true for it.
    // With neither flag nor selection a blank line is printed, so the menu keeps the same number
    // of lines.
    const mipe::State& s = S();
    if (s.fSelecting && s.pSelectedGenerator != nullptr)
        mipe::Line(mipe::HIGHLIGHT, u"<--- MOUSE OVER MONGEN --->");
    else if (s.pSelectedGenerator != nullptr)
        mipe::Line(mipe::STATE_ON, u"MONGEN selected");
    else if (s.fSelecting)
        mipe::Line(mipe::HIGHLIGHT, u"---> SELECTING MONGEN <---");
    else
        mipe::Blank();
}

// Builds the generator fully before AddMonGen puts it in the shared list. From then on the list
// loops in this file reach it, and the menu deletes it through DeleteMonGen.
void CreateGenerator()
{
    // Generators belong to the level's world; without one none is made.
    if (GetWorld() == nullptr)
        return;
    // Turns on the markers already in the list and sets the display flag to match, so the next '5'
    // in the menu hides them and the new one together.
    mipe::ShowGenerators(true);
    S().fGeneratorDisplay = true;
    auto* pGenerator = new (std::nothrow) MonGen();
    if (pGenerator == nullptr)
    {
        srAssertFail("pMongen", __FILE__, __LINE__,
                     "mipe.cpp: Out of memory creating monster generator");
        return;
    }
    Vector3 at{};
    Get3DCursorLocation(&at);
    // The new generator is placed where the 3D cursor stands at this moment, before its model is
    // made.
    pGenerator->SetPosition(at);
    pGenerator->InitModel(true);
    pGenerator->Reset();
    MonGenGlobals& globals = GetMonGenGlobals();
    // The number is padded to three digits: 7 gives "MonGen007" and 1000 gives "MonGen1000". The
    // counter goes up with each generator made here and is not lowered in this file on deletion,
    // so a number is not handed out again.
    pGenerator->SetName(FormatToString("MonGen%3.3d", INT32(globals.uiNextEditorNumber)).c_str());
    ++globals.uiNextEditorNumber;
    AddMonGen(pGenerator);
    // Highlights are cleared across the whole list, the new entry included, before the new one is
    // lit, so a single marker stands out as the selection.
    for (INT32 i = 0; i < GetMonGenCount(); ++i)
        mipe::HighlightGenerator(GetMonGen(i), false);
    S().pSelectedGenerator = pGenerator;
    mipe::HighlightGenerator(pGenerator, true);
}

bool UsesDefaults(const MonGen* pGenerator)
{
    // This flag decides whether chance and period come from the shared globals or from the
    // generator. Printing and both step functions test it, so the numbers shown are the ones the
    // keys change.
    return (pGenerator->uiFlags & MONGEN_USE_GLOBAL) != 0;
}

// Under the default flag this edits the shared value, which changes the chance for every generator
// with that flag; otherwise just this generator changes.
void StepChance(MonGen* pGenerator, INT32 iStep)
{
    MonGenGlobals& globals = GetMonGenGlobals();
    const INT32 iChance = UsesDefaults(pGenerator) ? globals.sGlobalChance : pGenerator->ubChance;
    if ((iStep < 0 && iChance <= 0) || (iStep > 0 && iChance >= kMipeMaxChance))
        return;
    // The clamp handles values that are not multiples of ten: 95 plus 10 becomes 100 and 5 minus
    // 10 becomes 0. It also keeps the result within the narrower field types written below.
    const INT32 iNew = std::clamp(iChance + iStep, 0, kMipeMaxChance);
    if (UsesDefaults(pGenerator))
        globals.sGlobalChance = INT16(iNew);
    else
        pGenerator->ubChance = UINT8(iNew);
}

// Picks the shared or the generator's own period in the same way as StepChance, but has no upper
// limit of its own.
void StepPeriod(MonGen* pGenerator, INT32 iStep)
{
    MonGenGlobals& globals = GetMonGenGlobals();
    const INT32 iPeriod = UsesDefaults(pGenerator) ? globals.sGlobalPeriod : pGenerator->usPeriod;
    if (iStep < 0 && iPeriod <= 0)
        return;
    // Stops a step down at zero: 5 minus 10 would be -5, which as an unsigned period would turn
    // into a very large number.
    const INT32 iNew = std::max(0, iPeriod + iStep);
    if (UsesDefaults(pGenerator))
    {
        globals.sGlobalPeriod = INT16(iNew);
        return;
    }
    pGenerator->usPeriod = UINT16(iNew);
    // Reset follows a change of the generator's own period. The shared period returns earlier, so
    // no generator is reset for it.
    pGenerator->Reset();
}

// ---- cubes -------------------------------------------------------------------------
void SelectCube(CubeMarker* pCube)
{
    // The old cube goes back to dark blue before the new one turns green. The order matters when
    // the same cube is picked again, as it must end up green. Passing null just drops the
    // selection.
    if (S().pSelectedCube != nullptr)
        SetCubeColorRGB(S().pSelectedCube, 0.0f, 0.0f, 0.5f);
    S().pSelectedCube = pCube;
    if (pCube != nullptr)
        SetCubeColorRGB(pCube, 0.0f, 1.0f, 0.0f);
}

// Adds a cube in front of the camera, set on the floor where one is found, and makes it the
// selected cube. When CreateCube returns null, the selection and the cube counter stay as they
// were.
void CreateCubeAhead()
{
    CubeMarker* pCube = CreateCube();
    if (pCube == nullptr)
        return;
    float aflCamera[3] = {0, 0, 0};
    GetWorldCameraPosition(GetWorld(), aflCamera);
    const float h = GetWorldServices().GetGDCameraHeading();
    // Sine goes to x and cosine to z, so heading 0 puts the cube 2500 units along positive z. The
    // height starts as the camera's and stays so if no floor is found.
    float aflAt[3] = {aflCamera[0] + kMipeCubeAhead * std::sin(h), aflCamera[1],
                      aflCamera[2] + kMipeCubeAhead * std::cos(h)};
    bool fFound = false;
    const float flFloor =
        GetWorldServices().GetFloorHeight(aflAt, &fFound, false, kMipeGroundRange);
    if (fFound)
        aflAt[1] = flFloor;
    const Vector3 at{aflAt[0], aflAt[1], aflAt[2]};
    SetCubePosition(pCube, &at);
    ShowCube(pCube, true);
    const UINT32 uiNumber = GetNextCubeNumber();
    SetCubeName(pCube, FormatToString("Cube%3.3d", INT32(uiNumber)).c_str());
    // The counter moves on after its number went into the name, so the next cube gets the
    // following one: "Cube004" after "Cube003".
    SetNextCubeNumber(uiNumber + 1);
    SelectCube(pCube);
}

// For the pages opened from the cube menu. Full key handling goes off here and comes back through
// OpenCubeMenu, or through the right button release that ends a move.
void OpenCubePage(INT32 iPage)
{
    S().iPage = iPage;
    S().fFullKeyHandling = false;
}
} // namespace

namespace mipe
{
// ---- the pages' texts ----------------------------------------------------------------
void PrintTriggersMenu()
{
    Clear();
    Line(TITLE, u"Select what you want to do.");
    for (const char16_t* wzEntry :
         {u"1) Create trigger.", u"2) Delete trigger.", u"3) ", u"4) Select trigger."})
        Line(PLAIN, wzEntry);
    Line(PLAIN, S().fTriggerDisplay ? u"5) Toggle trigger display [now on]."
                                    : u"5) Toggle trigger display [now off].");
    Line(PLAIN, u"6) Volume Triggers.");
}

void PrintPropMenu()
{
    Clear();
    Line(TITLE, u"Choose how you want to edit prop.");
    for (const char16_t* wzEntry :
         {u"1) Locks & Traps", u"2) Treasure Table", u"3) .", u"4) .", u"5) .", u"6) ."})
        Line(PLAIN, wzEntry);
}

void PrintLocks()
{
    static const char16_t* const kMipeLockNames[kMipeLockKinds] = {u"None", u"Pickable Lock",
                                                                   u"Trap", u"Key Lock"};
    Trigger* pTrigger = PropTrigger();
    if (pTrigger == nullptr)
        return;
    const TriggerLock& lock = pTrigger->lock;
    Clear();
    Line(TITLE, u"Edit Locks & Traps");
    // The kind is clamped because it indexes the name table: a stored 7 is shown as "Key Lock" and
    // -1 as "None". The stored value itself is not altered by printing.
    MGSTextBoxPrintf(PLAIN, u"1) Type: %s",
                     kMipeLockNames[std::clamp(lock.iKind, 0, kMipeLockKinds - 1)]);
    MGSTextBoxPrintf(PLAIN, u"2) Key Id: (%d) %s", lock.iKeyItem,
                     KeyItemName(lock.iKeyItem).c_str());
    MGSTextBoxPrintf(PLAIN, u" Difficulty (3+/4-): %d", lock.iDifficulty);
}

void PrintKeyEntry()
{
    Clear();
    Line(TITLE, u"Enter Key ID:");
    MGSTextBoxPrintf(PLAIN, u"%d", S().iKeyEntry);
}

void PrintCubeMenu()
{
    Clear();
    Line(TITLE, u"Choose an action:");
    for (const char16_t* wzEntry :
         {u"1) Create cube.", u"2) Delete cube.", u"3) Edit cube parameters.", u"4) Move cube.",
          u"5) Scale cube.", u"6) Select cube."})
        Line(PLAIN, wzEntry);
}

void PrintCubeParameters()
{
    Clear();
    CubeMarker* pCube = S().pSelectedCube;
    if (pCube == nullptr)
    {
        Line(TITLE, u"No cube selected.");
        return;
    }
    Line(TITLE, u"Parameters:");
    static const char16_t* const kMipeParameterLines[kMipeCubeParameters] = {
        u"Message: %d", u"Search: %d", u"Function: %d"};
    // The row index is also the parameter number given to GetCubeValue, so the order of the lines
    // above decides which value each one shows.
    for (UINT32 i = 0; i < kMipeCubeParameters; ++i)
        MGSTextBoxPrintf(i == S().uiCubeParameter ? CURRENT_PARAMETER : PLAIN,
                         kMipeParameterLines[i], GetCubeValue(pCube, INT32(i)));
}

void PrintScaleCube()
{
    Clear();
    Line(TITLE, u"Scale Volume Trigger.");
    if (S().pSelectedCube == nullptr)
    {
        Line(PLAIN, u"Click on trigger to scale.");
        return;
    }
    // The axis is kept as 0, 1 or 2, so adding it to 'X' gives the letter: 1 prints Y.
    MGSTextBoxPrintf(PLAIN, u"Scaling in the %c plane. ", INT32(u'X' + S().uiScaleAxis));
    Line(PLAIN, u"Press X/Y/Z to change plane.");
}

void PrintSelectCube()
{
    Clear();
    Line(TITLE, u"Select cube:");
    Line(PLAIN, S().pSelectedCube == nullptr ? u"Click on a cube to select it."
                                             : u"Click on another cube to select it.");
}

void PrintGeneratorMenu()
{
    Clear();
    MGSTextBoxPrintf(TITLE, u"Monster Generators (%d)", GetMonGenCount());
    Line(PLAIN, u"1) Create 2) Delete");
    Line(PLAIN, u"3) Edit   4) Select");
    MGSTextBoxPrintf(PLAIN, u"5) Toggle Display [%s]", S().fGeneratorDisplay ? u"On" : u"Off");
    // The stored flag means off, so the text is the reverse of the flag.
    MGSTextBoxPrintf(PLAIN, u"6) Toggle Active  [%s]",
                     GetMonGenGlobals().fGeneratorsOff ? u"Off" : u"On");
    Blank();
    PrintSelectingLine();
}

void PrintGenerator()
{
    MonGen* pGenerator = S().pSelectedGenerator;
    if (pGenerator == nullptr)
        return;
    Clear();
    Line(TITLE, u"Edit Monster Generator");
    MGSTextBoxPrintf(
        PLAIN, u"1) Name: %S",
        std::string(pGenerator->zName, strnlen(pGenerator->zName, MONGEN_NAME_SIZE)).c_str());
    if (const EncounterTable* pTable = GetEncounterTable(pGenerator->iTable))
        MGSTextBoxPrintf(PLAIN, u"2) Table: %S", pTable->name.c_str());
    else
        Line(PLAIN, u"2) Table: Not Selected");
    MGSTextBoxPrintf(PLAIN, u"3) Toggle Active [%s]", pGenerator->fActive ? u"On" : u"Off");
    const MonGenGlobals& globals = GetMonGenGlobals();
    // The line's colour and its "Default" or "Custom" label tell the user whether the step keys
    // will change the shared values or this generator's own.
    if (UsesDefaults(pGenerator))
        MGSTextBoxPrintf(STATE_ON, u" Default: %d (4-/5+) chance every %d (6-/7+) s",
                         INT32(globals.sGlobalChance), INT32(globals.sGlobalPeriod));
    else
        MGSTextBoxPrintf(CUSTOM, u" Custom: %d (4-/5+) chance every %d (6-/7+) s",
                         INT32(pGenerator->ubChance), INT32(pGenerator->usPeriod));
    Line(PLAIN, u"8) to toggle chance default");
}

void PrintGeneratorName()
{
    Clear();
    Line(TITLE, u"Enter the name for this generator:");
    MGSTextBoxPrintf(PLAIN, u"%S", S().generatorName.c_str());
}

// ---- the pages' keys -------------------------------------------------------------------
bool TriggersMenuKey(UINT32 uiKey)
{
    switch (uiKey)
    {
    case KEY_SPACE:
        PrintTriggersMenu();
        return true;
    case '5':
        S().fTriggerDisplay = !S().fTriggerDisplay;
        ShowCubes(S().fTriggerDisplay);
        PrintTriggersMenu();
        return true;
    case '6':
        OpenCubeMenu();
        return true;
    default:
        return false;
    }
}

// Takes every digit, even with no usable prop under the mouse, so digits do not go on to other
// handlers. The prop is picked at the key press and then remembered, so the later pages do not
// depend on where the mouse goes.
bool PropMenuKey(UINT32 uiKey)
{
    if (uiKey < '0' || uiKey > '9')
        return false;
    // The pending count is cleared for any digit, before it is known whether a prop was hit.
    S().uiCount = 0;
    Prop* pProp = PropUnderMouse();
    if (pProp == nullptr)
        return true;
    S().pSelectedProp = pProp;
    if (uiKey == '1')
    {
        S().iPage = MIPE_PAGE_LOCKS;
        PrintLocks();
    }
    else if (uiKey == '2')
    {
        S().iPage = MIPE_PAGE_TREASURE_LIST;
        // Opens the list on the table the trigger names now. The trigger cannot be null here,
        // since PropUnderMouse returns props that have one.
        PlaceListOnTable(ListKind::DropTables, FindDropTableByName(PropTrigger()->zTreasureTable));
        PrintList();
    }
    return true;
}

bool LocksKey(UINT32 uiKey)
{
    Trigger* pTrigger = PropTrigger();
    if (pTrigger == nullptr)
        return false;
    TriggerLock& lock = pTrigger->lock;
    switch (uiKey)
    {
    case '1':
        // Clamping before the step brings a stray kind back into range: 3 goes to 0, and a stored
        // 7 is first treated as 3 and then also goes to 0.
        lock.iKind = (std::clamp(lock.iKind, 0, kMipeLockKinds - 1) + 1) % kMipeLockKinds;
        UpdateLock(pTrigger);
        break;
    case '2':
        // Entry starts from the present key, so digits are added to it: with key 12, typing 3
        // gives 123.
        S().iKeyEntry = lock.iKeyItem;
        S().iPage = MIPE_PAGE_KEY_ID;
        PrintKeyEntry();
        return true;
    case '3':
        lock.iDifficulty = std::min(lock.iDifficulty + 1, kMipeMaxDifficulty);
        break;
    case '4':
        lock.iDifficulty = std::max(lock.iDifficulty - 1, 0);
        break;
    default:
        return false;
    }
    PrintLocks();
    return true;
}

// Each accepted key writes the number to the lock and its dependent fields at once. There is no
// confirming step, and leaving the page does not bring the old key back.
bool KeyEntryKey(UINT32 uiKey)
{
    Trigger* pTrigger = PropTrigger();
    if (pTrigger == nullptr)
        return false;
    INT32& key = S().iKeyEntry;
    if (uiKey >= '0' && uiKey <= '9')
    {
        // Past the largest item number the digits stop.
        const INT64 llNext = INT64(std::max(key, 0)) * 10 + INT32(uiKey - '0');
        // From 3276, a 7 gives 32767 and is taken, while an 8 would give 32768 and leaves the
        // number alone. The sum is done in 64 bits so a large starting key cannot overflow. A key
        // of -1 counts as 0, so typing 5 gives 5.
        if (llNext <= INT64(INT16_MAX))
            key = INT32(llNext);
    }
    else if (uiKey == KEY_BACKSPACE)
        key /= 10;
    else if (uiKey == KEY_INSERT)
        key = -1;
    else
        return false;
    pTrigger->lock.iKeyItem = key;
    UpdateLock(pTrigger);
    PrintKeyEntry();
    return true;
}

bool TreasureListKey(UINT32 uiKey)
{
    // The list window gets the key first, so scrolling and category keys are handled there and
    // Enter is left for this page.
    if (ListKey(uiKey))
        return true;
    if (uiKey != KEY_ENTER)
        return false;
    Trigger* pTrigger = PropTrigger();
    // An empty category has no entry under the cursor, so Enter then goes back to the prop page
    // and leaves the trigger's table as it was.
    const INT32 iTable = S().list.entries.empty() ? -1 : EntryUnderCursor();
    if (pTrigger != nullptr && iTable >= 0 && gpDropItemDB != nullptr &&
        gpDropItemDB->ppNamedTables != nullptr &&
        UINT32(iTable) < gXStatus.uiNamedDropTablesInDatabase)
    {
        const NamedDropItemTable* pTable = gpDropItemDB->ppNamedTables[iTable];
        std::memset(pTrigger->zTreasureTable, 0, sizeof(pTrigger->zTreasureTable));
        // The copy leaves out the last byte of the trigger's field, which the memset has zeroed,
        // so the name stays terminated even when the table's name is longer.
        std::memcpy(pTrigger->zTreasureTable, pTable->zName,
                    std::min(sizeof(pTrigger->zTreasureTable) - 1, sizeof(pTable->zName)));
        pTrigger->fContainerFilled = 0;
    }
    S().iPage = MIPE_PAGE_PROP;
    PrintPropMenu();
    return true;
}

// Entry point from the triggers menu. It undoes what a cube page may have left behind, the shown
// 3D cursor and the reduced key handling.
void OpenCubeMenu()
{
    S().iPage = MIPE_PAGE_CUBE_MENU;
    Hide3DCursor();
    S().fFullKeyHandling = true;
    ShowCubes(true);
    PrintCubeMenu();
}

bool CubeMenuKey(UINT32 uiKey)
{
    State& s = S();
    switch (uiKey)
    {
    case KEY_SPACE:
        PrintCubeMenu();
        return true;
    case '1':
        CreateCubeAhead();
        return true;
    case '2':
        if (s.pSelectedCube != nullptr)
            DeleteCube(s.pSelectedCube);
        // The pointer is dropped right after the deletion, because the other cube pages and
        // SelectCube would otherwise use a cube that is gone.
        s.pSelectedCube = nullptr;
        return true;
    case '3':
        if (s.pSelectedCube == nullptr)
            return true;
        OpenCubePage(MIPE_PAGE_CUBE_PARAMETERS);
        PrintCubeParameters();
        return true;
    case '4':
    {
        if (s.pSelectedCube == nullptr)
            return true;
        OpenCubePage(MIPE_PAGE_MOVE_CUBE);
        Clear();
        Line(TITLE, u"Move Volume Trigger.");
        Line(PLAIN, u"Move trigger. Hold down SHIFT to");
        Line(PLAIN, u"change elevation.");
        Show3DCursor();
        // The mouse is centred before the cursor location is read, since the 3D cursor measures
        // its travel from that point. The cube therefore jumps to the cursor's place as the move
        // begins.
        SetCursorPosition(mipe::MOUSE_CENTRE_X, mipe::MOUSE_CENTRE_Y);
        Vector3 at{};
        Get3DCursorLocation(&at);
        SetCubePosition(s.pSelectedCube, &at);
        // CubeMouseEvent moves the cube while this is set, with no button held, until the right
        // button is released.
        s.fDragging = true;
        return true;
    }
    case '5':
        if (s.pSelectedCube == nullptr)
            return true;
        OpenCubePage(MIPE_PAGE_SCALE_CUBE);
        PrintScaleCube();
        return true;
    case '6':
        OpenCubePage(MIPE_PAGE_SELECT_CUBE);
        PrintSelectCube();
        return true;
    default:
        return false;
    }
}

bool CubeParametersKey(UINT32 uiKey)
{
    State& s = S();
    CubeMarker* pCube = s.pSelectedCube;
    if (pCube == nullptr)
        return false;
    // Read before the row can change, so it belongs to the row that a digit or Backspace edits.
    const INT32 iValue = GetCubeValue(pCube, INT32(s.uiCubeParameter));
    if (uiKey == KEY_UP && s.uiCubeParameter > 0)
        --s.uiCubeParameter;
    else if (uiKey == KEY_DOWN && s.uiCubeParameter + 1 < kMipeCubeParameters)
        ++s.uiCubeParameter;
    else if (uiKey >= '0' && uiKey <= '9')
    {
        if (iValue < kMipeMaxCubeValue)
            SetCubeValue(pCube, INT32(s.uiCubeParameter), iValue * 10 + INT32(uiKey - '0'));
    }
    else if (uiKey == KEY_BACKSPACE)
        SetCubeValue(pCube, INT32(s.uiCubeParameter), iValue / 10);
    else if (uiKey != KEY_UP && uiKey != KEY_DOWN)
        return false;
    // The texture is redrawn after each taken key, so a changed value is followed by a fresh
    // texture.
    RedrawCubeTexture(pCube);
    PrintCubeParameters();
    return true;
}

bool ScaleCubeKey(UINT32 uiKey)
{
    State& s = S();
    switch (uiKey)
    {
    case 'X':
    case 'Y':
    case 'Z':
        // The key codes of X, Y and Z are consecutive, so the difference is 0, 1 or 2, as
        // PrintScaleCube and the choice of scaling call below expect.
        s.uiScaleAxis = uiKey - 'X';
        break;
    case KEY_UP:
    case KEY_DOWN:
    {
        // Without a selected cube the arrows are still taken, so they do not fall through to
        // another handler.
        if (s.pSelectedCube == nullptr)
            return true;
        const double dblFactor = uiKey == KEY_UP ? kMipeScaleUp : kMipeScaleDown;
        if (s.uiScaleAxis == 0)
            ScaleCubeX(s.pSelectedCube, dblFactor);
        else if (s.uiScaleAxis == 1)
            ScaleCubeY(s.pSelectedCube, dblFactor);
        else
            ScaleCubeZ(s.pSelectedCube, dblFactor);
        return true;
    }
    case KEY_SPACE:
        break;
    default:
        return false;
    }
    PrintScaleCube();
    return true;
}

bool GeneratorMenuKey(UINT32 uiKey)
{
    State& s = S();
    switch (uiKey)
    {
    case KEY_SPACE:
        break;
    case '1':
        CreateGenerator();
        break;
    case '2':
        if (s.pSelectedGenerator != nullptr)
            DeleteMonGen(s.pSelectedGenerator);
        s.pSelectedGenerator = nullptr;
        // The near marker found last may be the generator just deleted, so it is forgotten
        // together with the selection.
        s.pLastNearGenerator = nullptr;
        break;
    case '3':
        if (s.pSelectedGenerator == nullptr)
            return true;
        s.iPage = MIPE_PAGE_EDIT_GENERATOR;
        PrintGenerator();
        return true;
    case '4':
        // From here hovering selects: while this is set on this page, mouse moves and
        // MipeMouseOver call SelectGeneratorUnderMouse without a click.
        s.fSelecting = true;
        Hide3DCursor();
        break;
    case '5':
        s.fGeneratorDisplay = !s.fGeneratorDisplay;
        ShowGenerators(s.fGeneratorDisplay);
        break;
    case '6':
        GetMonGenGlobals().fGeneratorsOff = GetMonGenGlobals().fGeneratorsOff ? 0 : 1;
        break;
    default:
        return false;
    }
    PrintGeneratorMenu();
    return true;
}

bool GeneratorKey(UINT32 uiKey)
{
    State& s = S();
    MonGen* pGenerator = s.pSelectedGenerator;
    if (pGenerator == nullptr)
        return false;
    switch (uiKey)
    {
    case KEY_SPACE:
        PrintGeneratorMenu();
        return true;
    case '1':
        // The edit buffer starts as the present name, so typing adds to it and Backspace shortens
        // it.
        s.generatorName =
            std::string(pGenerator->zName, strnlen(pGenerator->zName, MONGEN_NAME_SIZE));
        s.iPage = MIPE_PAGE_GENERATOR_NAME;
        PrintGeneratorName();
        return true;
    case '2':
        s.iPage = MIPE_PAGE_ENCOUNTER_LIST;
        PlaceListOnTable(ListKind::Encounters, pGenerator->iTable);
        PrintList();
        return true;
    case '3':
        pGenerator->fActive = pGenerator->fActive ? 0 : 1;
        break;
    case '4':
    case '5':
        StepChance(pGenerator, uiKey == '4' ? -kMipeChanceStep : kMipeChanceStep);
        break;
    case '6':
    case '7':
        StepPeriod(pGenerator, uiKey == '6' ? -kMipePeriodStep : kMipePeriodStep);
        break;
    case '8':
        // Flips between shared and own values without copying either, so a generator's own chance
        // and period are still there when the flag is turned off again.
        pGenerator->uiFlags ^= MONGEN_USE_GLOBAL;
        break;
    default:
        return false;
    }
    PrintGenerator();
    return true;
}

bool GeneratorNameKey(UINT32 uiKey, bool fShift)
{
    State& s = S();
    MonGen* pGenerator = s.pSelectedGenerator;
    if (pGenerator == nullptr)
        return false;
    const bool fLetter = uiKey >= 'A' && uiKey <= 'Z';
    const bool fDigit = uiKey >= '0' && uiKey <= '9';
    if (fLetter || fDigit)
    {
        // Letter key codes are capitals, so without Shift they are moved to lower case: 'C'
        // becomes 'c'. Digits are the same with or without Shift.
        if (s.generatorName.size() < kMipeGeneratorNameLength)
            s.generatorName.push_back(fLetter && !fShift ? char(uiKey - 'A' + 'a') : char(uiKey));
    }
    else if (uiKey == KEY_BACKSPACE)
    {
        if (!s.generatorName.empty())
            s.generatorName.pop_back();
    }
    else
        return false;
    // The name is set after each accepted key, so the generator carries the partly typed name,
    // which is empty once all characters are deleted.
    pGenerator->SetName(s.generatorName.c_str());
    PrintGeneratorName();
    return true;
}

bool EncounterListKey(UINT32 uiKey)
{
    if (ListKey(uiKey))
        return true;
    if (uiKey != KEY_ENTER)
        return false;
    // With an empty list or no generator, Enter changes no table and just returns to the generator
    // page.
    if (S().pSelectedGenerator != nullptr && !S().list.entries.empty())
        S().pSelectedGenerator->SetTable(EntryUnderCursor());
    S().iPage = MIPE_PAGE_EDIT_GENERATOR;
    PrintGenerator();
    return true;
}

// ---- the world's markers -------------------------------------------------------------
void ColourAllCubes(float r, float g, float b)
{
    // Covers the selected cube as well, so its green mark is overwritten until SelectCube colours
    // it again.
    for (UINT32 i = 0; i < GetCubeCount(); ++i)
        if (CubeMarker* pCube = GetCube(i))
        {
            SetCubeColorRGB(pCube, r, g, b);
            RedrawCubeTexture(pCube);
        }
}

void ShowCubes(bool fShow)
{
    ShowAllCubes(fShow);
}

void ShowGenerators(bool fShow)
{
    for (INT32 i = 0; i < GetMonGenCount(); ++i)
        if (MonGen* pGenerator = GetMonGen(i))
            pGenerator->ShowModel(fShow);
}

void HighlightGenerator(MonGen* pGenerator, bool fOn)
{
    // Accepts null and generators without a model, so callers can pass GetMonGen results straight
    // in.
    if (pGenerator == nullptr || pGenerator->pModel == nullptr)
        return;
    ItemRep* pRep = pGenerator->pModel->m_pRep;
    ItemSetRepFlags(pRep, ITEM_FLAG_CYAN, true);
    ItemSetHighlight(pRep, fOn);
}

// Picks the nearest marker under the mouse. Markers may overlap on screen, so all are compared and
// the smallest distance to the camera wins.
void SelectGeneratorUnderMouse()
{
    MonGen* pNearest = nullptr;
    float flNearest = kMipeGeneratorPickRange;
    for (INT32 i = 0; i < GetMonGenCount(); ++i)
    {
        MonGen* pGenerator = GetMonGen(i);
        if (pGenerator == nullptr || pGenerator->pModel == nullptr ||
            !ItemIsUnderMouse(pGenerator->pModel->m_pRep))
            continue;
        const float flDistance = ItemDistanceToCamera(pGenerator->pModel->m_pRep, GetWorld());
        // A negative distance is rejected, as it would otherwise beat every real one. Starting
        // from the pick range makes the same comparison enforce the limit.
        if (flDistance >= 0.0f && flDistance < flNearest)
        {
            flNearest = flDistance;
            pNearest = pGenerator;
        }
    }
    // Returning before the highlights are cleared keeps the present selection when the mouse is
    // over empty ground.
    if (pNearest == nullptr)
        return;
    for (INT32 i = 0; i < GetMonGenCount(); ++i)
        HighlightGenerator(GetMonGen(i), false);
    S().pSelectedGenerator = pNearest;
    HighlightGenerator(pNearest, true);
    PrintGeneratorMenu();
}

bool CubeMouseEvent(UINT16 usType)
{
    State& s = S();
    if (s.iPage == MIPE_PAGE_SELECT_CUBE && usType == LEFT_BUTTON_DOWN)
    {
        // A click that hits no cube keeps the old selection; the page is printed again either way.
        if (CubeMarker* pCube = FindPickedCube())
            SelectCube(pCube);
        PrintSelectCube();
        return true;
    }
    if (s.iPage == MIPE_PAGE_MOVE_CUBE)
    {
        if (usType == MIPE_MOUSE_MOVE && s.fDragging && s.pSelectedCube != nullptr)
        {
            Vector3 at{};
            Get3DCursorLocation(&at);
            SetCubePosition(s.pSelectedCube, &at);
            return true;
        }
        if (usType == RIGHT_BUTTON_UP)
        {
            s.iPage = MIPE_PAGE_CUBE_MENU;
            // Ends the move that '4' in the cube menu began and restores that menu's state. The
            // cube stays where the last mouse move put it.
            s.fSelecting = s.fDragging = false;
            Hide3DCursor();
            s.fFullKeyHandling = true;
            PrintCubeMenu();
            return true;
        }
    }
    // On the scale page, moves during a drag are reported as taken though nothing is done with
    // them here.
    return s.iPage == MIPE_PAGE_SCALE_CUBE && usType == MIPE_MOUSE_MOVE && s.fDragging;
}

// Drops the pointers without deleting anything, because the objects belong to the world. The pages
// that need one of them then find null and refuse their keys.
void ForgetWorldObjects()
{
    S().pSelectedCube = nullptr;
    S().pSelectedGenerator = S().pLastNearGenerator = nullptr;
    S().pSelectedProp = nullptr;
}
} // namespace mipe

// ---- the mouse --------------------------------------------------------------------------
bool MipeMouseEvent(UINT16 usType, INT32, INT32)
{
    mipe::State& s = S();
    if (!s.fActive)
        return false;
    // Hover selection runs before the page handlers and does not affect the return value. It is
    // held back during a drag, so passing over other objects does not change the selection.
    if (s.fSelecting && usType == MIPE_MOUSE_MOVE && !s.fDragging)
    {
        if (s.iPage == MIPE_PAGE_GENERATORS)
            mipe::SelectGeneratorUnderMouse();
        else
            mipe::SelectUnderMouse();
    }
    if (s.iPage == MIPE_PAGE_MOVE)
        return mipe::MoveMouseEvent(usType);
    return mipe::CubeMouseEvent(usType);
}

void MipeMouseOver()
{
    // Makes the same pick as a mouse move, but needs no event and reports nothing to its caller.
    if (!S().fActive || !S().fSelecting || S().fDragging)
        return;
    if (S().iPage == MIPE_PAGE_GENERATORS)
        mipe::SelectGeneratorUnderMouse();
    else
        mipe::SelectUnderMouse();
}

namespace
{
// The shown marker's box, where it stands, is within the distance of the
// camera and some point of it is in view.
bool MipeGeneratorMarkerNear(MonGen* pGenerator, const float* pCamera)
{
    if (pGenerator == nullptr || pGenerator->pModel == nullptr ||
        (pGenerator->uiFlags & MONGEN_MODEL_SHOWN) == 0)
        return false;
    Vector3 lo{}, hi{};
    if (!ItemGetWorldBounds(pGenerator->pModel->m_pRep, &lo, &hi))
        return false;
    const float aflMin[3] = {lo.x, lo.y, lo.z};
    const float aflMax[3] = {hi.x, hi.y, hi.z};
    // Distance is taken to the middle of the box, so a marker with bounds 100 to 300 on x counts
    // as standing at 200.
    const float dx = (lo.x + hi.x) * 0.5f - pCamera[0], dy = (lo.y + hi.y) * 0.5f - pCamera[1],
                dz = (lo.z + hi.z) * 0.5f - pCamera[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz) < kMipeGeneratorNearRange &&
           TraceSegmentMidpoint(pCamera, aflMin, aflMax);
}

// Compares addresses without reading through the pointer, so it may be given one whose generator
// has been deleted. Null gives false.
bool MipeIsLiveGenerator(const MonGen* pGenerator)
{
    for (INT32 i = 0; pGenerator != nullptr && i < GetMonGenCount(); ++i)
        if (GetMonGen(i) == pGenerator)
            return true;
    return false;
}
} // namespace

bool MipeGeneratorNearCamera()
{
    World* pWorld = GetWorld();
    if (pWorld == nullptr)
        return false;
    float aflCamera[3] = {0, 0, 0};
    GetWorldCameraPosition(pWorld, aflCamera);
    mipe::State& s = S();
    // The one found last time is the likeliest to be near still.
    if (MipeIsLiveGenerator(s.pLastNearGenerator) &&
        MipeGeneratorMarkerNear(s.pLastNearGenerator, aflCamera))
        return true;
    // Cleared before the search, so when no marker is near the next call starts with the full
    // search.
    s.pLastNearGenerator = nullptr;
    for (INT32 i = 0; i < GetMonGenCount(); ++i)
        if (MonGen* pGenerator = GetMonGen(i); MipeGeneratorMarkerNear(pGenerator, aflCamera))
        {
            s.pLastNearGenerator = pGenerator;
            return true;
        }
    return false;
}

MonGen* MipeSelectedGenerator()
{
    return S().pSelectedGenerator;
}
