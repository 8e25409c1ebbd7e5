/*
 * Runs an in-game editor drawn as pages of text, one state object holding everything it knows.
 * MipeHandleKey takes the input events: a press is merely claimed, while the release or a repeat
 * acts, going by the current page through PageKey or, for Escape, through EscapeStep. Page
 * handlers change the state and print the page again, and the list pages share one window whose
 * entries BuildEntries fills for its current kind. Monsters and items are placed at the 3D cursor
 * from the list entry under the window's row. Opening loads the species before any list is built;
 * closing undoes the highlights and drops the pointers into the world.
 */
#include "devtools/Mipe.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "combat/PointerTargets.h"
#include "devtools/DevReportFile.h"
#include "devtools/MipeInternal.h"
#include "game/AttributesSkills.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/ItemManager.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/PCItem.h"
#include "game/Search.h"
#include "level/MonGen.h"
#include "mainscreen/MGSTextBox.h"
#include "objects/Monster.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/Format.h"
#include "render/Cursor3d.h"
#include "render/dvCube.h"

namespace
{
constexpr INT32 kMipeCurrentBuffer = -1;
constexpr UINT32 kMipeMonsterCategories = 33;
constexpr UINT32 kMipeItemCategories = 26;
// The text numbers are bases: CategoryName adds the category to them, so monster category 5 is
// text 1405 and item category 5 is text 1092.
constexpr UINT32 kMipeTextMonsterCategory = 1400;
constexpr UINT32 kMipeTextItemCategory = 1087;
constexpr UINT32 kMipeMethods = 3;
constexpr UINT32 kMipeMethodPlaceholder = 1;
constexpr UINT32 kMipeMethodSelection = 2;
constexpr UINT32 kMipeItemFlags = 3;
// The flags of an ordinary new item, 3, with bit 0x80 added.
constexpr UINT32 kMipeHiddenItemFlags = 0x83;
constexpr const char* kMipeCursorModel = "Data\\Monsters\\3DCursor.mon";

// The one state of the editor. Code here and in the other modules reaches it through mipe::S(),
// and MipeReset replaces it whole.
mipe::State s_mipeState;

using mipe::S;

// ---- the list window's categories ---------------------------------------------
UINT32 DropTableCategories()
{
    // The count is the highest category in use plus one, not the number of different ones: tables
    // in categories 0, 2 and 5 give 6. StepCategory passes over the gaps. Without tables it is 0
    // and no step is taken.
    UINT32 uiCount = 0;
    if (gpDropItemDB != nullptr && gpDropItemDB->ppNamedTables != nullptr)
        for (UINT32 i = 0; i < gXStatus.uiNamedDropTablesInDatabase; ++i)
            if (const NamedDropItemTable* pTable = gpDropItemDB->ppNamedTables[i])
                uiCount = std::max<UINT32>(uiCount, pTable->ubCategory + 1u);
    return uiCount;
}

UINT32 EncounterCategories()
{
    // An encounter table's ubType is an index into these names, so their number is also the number
    // of categories.
    return UINT32(GetEncounterTableNames().size());
}

UINT32 CategoryCount(mipe::ListKind kind)
{
    // Monster and item categories are fixed in number; the other two kinds are counted anew on
    // each call from the loaded tables.
    switch (kind)
    {
    case mipe::ListKind::Monsters:
        return kMipeMonsterCategories;
    case mipe::ListKind::Items:
        return kMipeItemCategories;
    case mipe::ListKind::DropTables:
        return DropTableCategories();
    case mipe::ListKind::Encounters:
        return EncounterCategories();
    }
    return 0;
}

UINT8& CategoryOf(mipe::ListKind kind)
{
    // Monsters and items share one category byte, drop tables and encounters the other. So
    // browsing tables does not move the monster list, but a step in the monster list does move the
    // item list. It is a reference because StepCategory writes through it.
    return kind == mipe::ListKind::Monsters || kind == mipe::ListKind::Items ? S().ubCategory
                                                                             : S().ubListCategory;
}

void AddEntry(INT32 iNumber, WideString name)
{
    // The two vectors run in parallel: PrintList shows names[i] and EntryUnderCursor returns
    // entries[i] for the same i, so both must grow together.
    S().list.entries.push_back(iNumber);
    S().list.names.push_back(std::move(name));
}

void BuildMonsterEntries()
{
    // The entry is the index into species, which equals the database index because
    // BuildSpeciesList keeps a place for every record. Species that cannot be placed are filtered
    // here and not there.
    for (size_t i = 0; i < S().species.size(); ++i)
        if (S().species[i].fPlaceable && S().species[i].ubCategory == S().ubCategory)
            AddEntry(INT32(i), S().species[i].name);
}

void BuildItemEntries()
{
    if (gpItemDB == nullptr)
        return;
    for (UINT32 i = 0; i < gXStatus.uiItemsInDatabase; ++i)
    {
        const ItemDBRecord& record = gpItemDB[i];
        if (record.ubType != S().ubCategory || record.fDeleted != 0)
            continue;
        // One character more than the longest name and zeroed, so that a name of full length still
        // ends in a null.
        char16_t wzName[ITEM_NAME_LENGTH + 1] = {};
        CopyItemName(record, wzName);
        AddEntry(INT32(i), wzName);
    }
}

void BuildDropTableEntries()
{
    if (gpDropItemDB == nullptr || gpDropItemDB->ppNamedTables == nullptr)
        return;
    for (UINT32 i = 0; i < gXStatus.uiNamedDropTablesInDatabase; ++i)
    {
        // The slots are pointers and may be null; the entry stays the slot's number, so gaps do
        // not shift the numbers of later tables.
        const NamedDropItemTable* pTable = gpDropItemDB->ppNamedTables[i];
        if (pTable != nullptr && pTable->ubCategory == S().ubListCategory)
            AddEntry(INT32(i), mipe::Narrow(pTable->zName, sizeof(pTable->zName)));
    }
}

void BuildEncounterEntries()
{
    for (INT32 i = 0; i < GetEncounterTableCount(); ++i)
        if (const EncounterTable* pTable = GetEncounterTable(i);
            pTable != nullptr && pTable->ubType == S().ubListCategory)
            AddEntry(i, mipe::Narrow(pTable->name.c_str(), pTable->name.size()));
}

// A step of the category: items stop at the ends; the others wrap and pass
// over categories without entries, at most until they have wrapped twice.
void StepCategory(INT32 iStep)
{
    mipe::ListWindow& list = S().list;
    const UINT32 uiCategories = CategoryCount(list.kind);
    UINT8& category = CategoryOf(list.kind);
    if (uiCategories == 0)
        return;
    if (list.kind == mipe::ListKind::Items)
    {
        // Signed arithmetic, so that a step down from category 0 gives -1 and is refused. At
        // either end the list, its scroll and its row stay as they were.
        const INT32 iNext = INT32(category) + iStep;
        if (iNext < 0 || iNext >= INT32(uiCategories))
            return;
        category = UINT8(iNext);
        list.uiScroll = list.uiRow = 0;
        mipe::BuildEntries();
        return;
    }
    for (UINT32 uiTries = 0; uiTries < 2 * uiCategories; ++uiTries)
    {
        // Adding the count first keeps a step of -1 from going below zero in unsigned arithmetic:
        // from category 0 of 33, 0 + 33 - 1 is 32, the last one. From 32 a step of 1 gives 33 %
        // 33, which is 0.
        category = static_cast<UINT8>((category + uiCategories + UINT32(iStep)) % uiCategories);
        // The old position belongs to the old category's entries and could lie past the end of the
        // new ones.
        list.uiScroll = list.uiRow = 0;
        mipe::BuildEntries();
        if (!list.entries.empty())
            return;
    }
}

WideString CategoryName()
{
    const mipe::ListWindow& list = S().list;
    switch (list.kind)
    {
    case mipe::ListKind::Monsters:
        return GameTextOrEmpty(kMipeTextMonsterCategory + S().ubCategory);
    case mipe::ListKind::Items:
        return GameTextOrEmpty(kMipeTextItemCategory + S().ubCategory);
    case mipe::ListKind::DropTables:
        return FormatToWideString(u"%d", INT32(S().ubListCategory));
    case mipe::ListKind::Encounters:
    {
        // Drop table categories have no names and show their number. An encounter category past
        // the end of the names gives an empty heading instead of a read outside the vector.
        const std::vector<std::string>& names = GetEncounterTableNames();
        return S().ubListCategory < names.size() ? mipe::Narrow(names[S().ubListCategory].c_str(),
                                                                names[S().ubListCategory].size())
                                                 : WideString();
    }
    }
    return WideString();
}

// ---- creating --------------------------------------------------------------------
const WideString& SpeciesName(INT32 iSpecies)
{
    // Static because a reference is returned; it must outlive the call. A name from species stays
    // valid until the list is cleared, which BuildSpeciesList and Close both do.
    static const WideString empty;
    return iSpecies >= 0 && size_t(iSpecies) < S().species.size() ? S().species[iSpecies].name
                                                                  : empty;
}

WideString MipeItemName(INT32 iItem)
{
    if (gpItemDB == nullptr || iItem < 0 || UINT32(iItem) >= gXStatus.uiItemsInDatabase)
        return WideString();
    char16_t wzName[ITEM_NAME_LENGTH + 1] = {};
    CopyItemName(gpItemDB[iItem], wzName);
    return wzName;
}

void CreateMonsterGroup()
{
    if (S().uiCount == 0)
        return;
    // Open leaves the cursor out when its model file is not there, so placing must check for it
    // each time.
    if (gp3DCursor == nullptr)
    {
        DEBUG_MSG("HandleCreateMonster: ERROR - no 3D cursor to place the group at");
        return;
    }
    // The species comes from the list window's row and not from sCurrentMonster, so the monster
    // list must still be built when Enter is pressed on the create page. An empty list gives
    // species 0.
    const INT32 iSpecies = std::max(mipe::EntryUnderCursor(), 0);
    Vector3 position{};
    Get3DCursorLocation(&position);
    MonsterGroupEntry* pGroup =
        CreateGroup(UINT32(iSpecies), S().uiCount, position, true, true, true);
    if (pGroup == nullptr)
    {
        DEBUG_MSG(
            FormatString("HandleCreateMonster: ERROR - CreateGroup failed, species %d", iSpecies));
        // A failed group resets the count, so a second Enter does nothing until a number is typed.
        // After a success the count stays and Enter places another group of the same size.
        S().uiCount = 0;
        return;
    }
    SetGroupPosition(pGroup, position);
}

void CreateItems()
{
    // Set before the cursor check, so the page shows the item under the row even when nothing can
    // be placed.
    S().sCurrentItem = INT16(std::max(mipe::EntryUnderCursor(), 0));
    if (gp3DCursor == nullptr)
        return;
    Vector3 position{};
    Get3DCursorLocation(&position);
    const float aflPosition[3] = {position.x, position.y, position.z};
    // All the items of one Enter are created at the same point; a count of 0 creates none.
    for (UINT32 i = 0; i < S().uiCount; ++i)
    {
        ITEM_STRUCT* pItem =
            CreateNewWorldItem(S().sCurrentItem, aflPosition,
                               S().fNewItemHidden ? kMipeHiddenItemFlags : kMipeItemFlags, true);
        if (pItem == nullptr || !S().fNewItemHidden)
            continue;
        // A hidden item needs more than its creation flags: it is entered among the searchable
        // items and marked invisible, the mark ToggleInvisibleItems looks for.
        AddSearchableItem(pItem);
        pItem->uiItemFlags |= WORLD_ITEM_INVISIBLE;
    }
}

void ToggleInvisibleItems()
{
    // The switch is turned first, then given to the item code and applied to the items already in
    // the world, so that new and existing items follow the same setting. NextItemInfo(true) starts
    // the walk and false continues it.
    S().fHideInvisible = !S().fHideInvisible;
    SetHideInvisibleItems(S().fHideInvisible);
    for (ITEM_STRUCT* p = NextItemInfo(true); p != nullptr; p = NextItemInfo(false))
        if ((p->uiItemFlags & WORLD_ITEM_INVISIBLE) != 0)
        {
            if (S().fHideInvisible)
                DeactivateItem(p);
            else
                ActivateItem(p);
        }
}

void ChooseMonster()
{
    // Method 0 keeps the count that CreateMonsterKey set to 1 on opening the list.
    S().sCurrentMonster = INT16(std::max(mipe::EntryUnderCursor(), 0));
    if (S().ubMethod == kMipeMethodPlaceholder)
        S().uiCount = 1;
    else if (S().ubMethod == kMipeMethodSelection)
    {
        // The count is sides times number plus bonus: 2 dice of 6 with a bonus of 1 give 13. The
        // sum is held at 0 from below, since a large negative bonus would become a huge unsigned
        // count. When the record cannot be loaded, the count stays at 1.
        MonsterDBRecord record{};
        if (LoadMonsterRecord(UINT32(S().sCurrentMonster), &record))
            S().uiCount = UINT32(
                std::max(0, record.NumberAppearing.ubSides * record.NumberAppearing.ubNumber +
                                INT32(record.NumberAppearing.sBonus)));
    }
}

// ---- the pages' keys -------------------------------------------------------------
bool DigitOrEdit(UINT32 uiKey, void (*pfnPrint)())
{
    // Digits are appended on the right and Backspace drops the last one: 12 and then 5 gives 125,
    // and Backspace makes it 12 again. Space changes nothing but is taken and prints the page.
    if (uiKey >= '0' && uiKey <= '9')
        S().uiCount = S().uiCount * 10 + (uiKey - '0');
    else if (uiKey == mipe::KEY_BACKSPACE)
        S().uiCount /= 10;
    else if (uiKey != mipe::KEY_SPACE)
        return false;
    pfnPrint();
    return true;
}

void OpenList(mipe::ListKind kind, INT32 iPage)
{
    // The kind must be set before BuildEntries, which chooses what to collect by it. The category
    // is kept, so the list opens where it was last left.
    S().list.kind = kind;
    S().list.uiScroll = S().list.uiRow = 0;
    S().iPage = iPage;
    mipe::BuildEntries();
    mipe::PrintList();
}

bool MainMenuKey(UINT32 uiKey)
{
    switch (uiKey)
    {
    // Escape sends this key after stepping back to the main page, to have the menu printed.
    case '0':
        mipe::PrintMainMenu();
        return true;
    case '1':
        S().uiCount = 0;
        S().iPage = MIPE_PAGE_CREATE_MONSTER;
        S().list.kind = mipe::ListKind::Monsters;
        // The entries are needed although this page shows no list: Enter reads the species from
        // the list's row.
        mipe::BuildEntries();
        mipe::PrintCreateMonster();
        return true;
    case '2':
        S().uiCount = 0;
        S().iPage = MIPE_PAGE_CREATE_ITEM;
        S().list.kind = mipe::ListKind::Items;
        mipe::BuildEntries();
        mipe::PrintCreateItem();
        return true;
    case '3':
        S().iPage = MIPE_PAGE_EDIT_MENU;
        mipe::PrintEditMenu();
        return true;
    case '4':
        S().iPage = MIPE_PAGE_GENERATORS;
        mipe::PrintGeneratorMenu();
        return true;
    case '5':
        S().iPage = MIPE_PAGE_SELECT;
        // Choosing works without the 3D cursor; EscapeStep shows it again and ends the choosing.
        Hide3DCursor();
        S().fSelecting = true;
        mipe::PrintChoosing(u"Choose monster or item to edit.");
        return true;
    case '6':
        S().iPage = MIPE_PAGE_TRIGGERS;
        mipe::PrintTriggersMenu();
        return true;
    default:
        return false;
    }
}

bool CreateMonsterKey(UINT32 uiKey)
{
    if (DigitOrEdit(uiKey, mipe::PrintCreateMonster))
        return true;
    switch (uiKey)
    {
    case 'O':
        // Steps through the methods 0, 1, 2 and back to 0.
        S().ubMethod = static_cast<UINT8>((S().ubMethod + 1) % kMipeMethods);
        mipe::PrintCreateMonster();
        return true;
    case 'C':
        // Leaves one monster as the count unless ChooseMonster works out another by the creation
        // method.
        S().uiCount = 1;
        OpenList(mipe::ListKind::Monsters, MIPE_PAGE_MONSTER_LIST);
        return true;
    case mipe::KEY_ENTER:
        CreateMonsterGroup();
        mipe::PrintCreateMonster();
        return true;
    default:
        return false;
    }
}

bool CreateItemKey(UINT32 uiKey)
{
    if (DigitOrEdit(uiKey, mipe::PrintCreateItem))
        return true;
    switch (uiKey)
    {
    case 'H':
        S().fNewItemHidden = !S().fNewItemHidden;
        break;
    case 'A':
        ToggleInvisibleItems();
        break;
    case 'C':
        // ItemListKey sets no count, so after choosing an item a number must be typed before Enter
        // places anything.
        S().uiCount = 0;
        OpenList(mipe::ListKind::Items, MIPE_PAGE_ITEM_LIST);
        return true;
    case mipe::KEY_ENTER:
        CreateItems();
        break;
    default:
        return false;
    }
    // The keys that stay on this page come here to show their change. C returns earlier, since
    // OpenList has already printed another page.
    mipe::PrintCreateItem();
    return true;
}

bool MonsterListKey(UINT32 uiKey)
{
    // The window's own keys go first; of the rest, Enter alone is taken, and it returns to the
    // create page with the choice.
    if (mipe::ListKey(uiKey))
        return true;
    if (uiKey != mipe::KEY_ENTER)
        return false;
    ChooseMonster();
    S().iPage = MIPE_PAGE_CREATE_MONSTER;
    mipe::PrintCreateMonster();
    return true;
}

bool ItemListKey(UINT32 uiKey)
{
    if (mipe::ListKey(uiKey))
        return true;
    if (uiKey != mipe::KEY_ENTER)
        return false;
    S().sCurrentItem = INT16(std::max(mipe::EntryUnderCursor(), 0));
    S().iPage = MIPE_PAGE_CREATE_ITEM;
    mipe::PrintCreateItem();
    return true;
}

bool PageKey(UINT32 uiKey, bool fShift)
{
    // The pages for moving and selecting a cube have no case here, so their keys are left untaken;
    // EscapeStep does handle them. Shift matters to the generator name page alone.
    switch (S().iPage)
    {
    case MIPE_PAGE_MAIN:
        return MainMenuKey(uiKey);
    case MIPE_PAGE_CREATE_MONSTER:
        return CreateMonsterKey(uiKey);
    case MIPE_PAGE_CREATE_ITEM:
        return CreateItemKey(uiKey);
    case MIPE_PAGE_MONSTER_LIST:
        return MonsterListKey(uiKey);
    case MIPE_PAGE_ITEM_LIST:
        return ItemListKey(uiKey);
    case MIPE_PAGE_MOVE:
    case MIPE_PAGE_SELECT:
        return mipe::ChoosingKey(uiKey);
    case MIPE_PAGE_EDIT_MENU:
        return mipe::EditMenuKey(uiKey);
    case MIPE_PAGE_EDIT_MONSTER:
        return mipe::EditMonsterKey(uiKey);
    case MIPE_PAGE_SPEED:
        return mipe::SpeedKey(uiKey);
    case MIPE_PAGE_TRIGGERS:
        return mipe::TriggersMenuKey(uiKey);
    case MIPE_PAGE_PROP:
        return mipe::PropMenuKey(uiKey);
    case MIPE_PAGE_LOCKS:
        return mipe::LocksKey(uiKey);
    case MIPE_PAGE_KEY_ID:
        return mipe::KeyEntryKey(uiKey);
    case MIPE_PAGE_TREASURE_LIST:
        return mipe::TreasureListKey(uiKey);
    case MIPE_PAGE_CUBE_MENU:
        return mipe::CubeMenuKey(uiKey);
    case MIPE_PAGE_CUBE_PARAMETERS:
        return mipe::CubeParametersKey(uiKey);
    case MIPE_PAGE_SCALE_CUBE:
        return mipe::ScaleCubeKey(uiKey);
    case MIPE_PAGE_GENERATORS:
        return mipe::GeneratorMenuKey(uiKey);
    case MIPE_PAGE_EDIT_GENERATOR:
        return mipe::GeneratorKey(uiKey);
    case MIPE_PAGE_GENERATOR_NAME:
        return mipe::GeneratorNameKey(uiKey, fShift);
    case MIPE_PAGE_ENCOUNTER_LIST:
        return mipe::EncounterListKey(uiKey);
    default:
        return false;
    }
}

// ---- Escape: the count goes, the page steps back ---------------------------------
void BackTo(INT32 iPage, void (*pfnPrint)())
{
    // The page is set before printing. Without a print function the caller returns false, and
    // Escape prints the main menu.
    S().iPage = iPage;
    if (pfnPrint != nullptr)
        pfnPrint();
}

// True when the step printed its page; else the new page takes the key 0.
bool EscapeStep()
{
    mipe::State& s = S();
    switch (s.iPage)
    {
    case MIPE_PAGE_MAIN:
        // MipeToggle closes here, since Escape is handled only while the editor is active.
        s.pEditedMonster = nullptr;
        MipeToggle();
        return true;
    case MIPE_PAGE_CREATE_MONSTER:
    case MIPE_PAGE_CREATE_ITEM:
        // Both create pages keep the list for their Enter key; on leaving them it is dropped, and
        // the main menu builds it anew.
        mipe::FreeList();
        BackTo(MIPE_PAGE_MAIN, nullptr);
        return false;
    case MIPE_PAGE_MOVE:
    case MIPE_PAGE_SELECT:
        Show3DCursor();
        s.fSelecting = false;
        BackTo(MIPE_PAGE_MAIN, nullptr);
        return false;
    case MIPE_PAGE_MONSTER_LIST:
        BackTo(MIPE_PAGE_CREATE_MONSTER, mipe::PrintCreateMonster);
        return true;
    case MIPE_PAGE_ITEM_LIST:
        BackTo(MIPE_PAGE_CREATE_ITEM, mipe::PrintCreateItem);
        return true;
    case MIPE_PAGE_EDIT_MONSTER:
        s.fEditMonsterShown = false;
        BackTo(MIPE_PAGE_EDIT_MENU, mipe::PrintEditMenu);
        return true;
    case MIPE_PAGE_SPEED:
        s.fSelecting = false;
        BackTo(MIPE_PAGE_EDIT_MONSTER, mipe::PrintEditMonster);
        return true;
    case MIPE_PAGE_PROP:
        Show3DCursor();
        BackTo(MIPE_PAGE_EDIT_MENU, mipe::PrintEditMenu);
        return true;
    case MIPE_PAGE_CUBE_MENU:
        // Escape takes two steps here: the first ends a running selection and stays on the page,
        // the second leaves for the triggers page.
        if (s.fSelecting)
        {
            Show3DCursor();
            s.fSelecting = false;
            mipe::PrintCubeMenu();
            return true;
        }
        // Sets the cubes' display back to what the trigger switch says, as Close does.
        mipe::ShowCubes(s.fTriggerDisplay);
        s.fFullKeyHandling = false;
        BackTo(MIPE_PAGE_TRIGGERS, mipe::PrintTriggersMenu);
        return true;
    case MIPE_PAGE_CUBE_PARAMETERS:
        s.fFullKeyHandling = true;
        BackTo(MIPE_PAGE_CUBE_MENU, mipe::PrintCubeMenu);
        return true;
    case MIPE_PAGE_MOVE_CUBE:
        s.fSelecting = s.fDragging = false;
        Hide3DCursor();
        s.fFullKeyHandling = true;
        BackTo(MIPE_PAGE_CUBE_MENU, mipe::PrintCubeMenu);
        return true;
    case MIPE_PAGE_SCALE_CUBE:
    case MIPE_PAGE_SELECT_CUBE:
        s.fSelecting = false;
        BackTo(MIPE_PAGE_CUBE_MENU, mipe::PrintCubeMenu);
        return true;
    case MIPE_PAGE_GENERATORS:
        if (s.fSelecting)
        {
            Show3DCursor();
            s.fSelecting = false;
            mipe::PrintGeneratorMenu();
            return true;
        }
        // The highlight must go before the pointer is cleared, as the pointer is the only record
        // here of which generator was lit.
        mipe::HighlightGenerator(s.pSelectedGenerator, false);
        s.pSelectedGenerator = nullptr;
        mipe::FreeList();
        BackTo(MIPE_PAGE_MAIN, nullptr);
        return false;
    case MIPE_PAGE_EDIT_GENERATOR:
        s.fSelecting = false;
        BackTo(MIPE_PAGE_GENERATORS, mipe::PrintGeneratorMenu);
        return true;
    case MIPE_PAGE_ENCOUNTER_LIST:
        s.fSelecting = false;
        BackTo(MIPE_PAGE_EDIT_GENERATOR, mipe::PrintGenerator);
        return true;
    case MIPE_PAGE_GENERATOR_NAME:
        Show3DCursor();
        BackTo(MIPE_PAGE_EDIT_GENERATOR, mipe::PrintGenerator);
        return true;
    case MIPE_PAGE_LOCKS:
        BackTo(MIPE_PAGE_PROP, mipe::PrintPropMenu);
        return true;
    case MIPE_PAGE_KEY_ID:
        BackTo(MIPE_PAGE_LOCKS, mipe::PrintLocks);
        return true;
    case MIPE_PAGE_TREASURE_LIST:
        s.fFullKeyHandling = true;
        mipe::FreeList();
        BackTo(MIPE_PAGE_PROP, mipe::PrintPropMenu);
        return true;
    default:
        BackTo(MIPE_PAGE_MAIN, nullptr);
        return false;
    }
}

void Escape(bool fShift)
{
    // Cleared before the step, because the create pages print the count: backing out of a list
    // shows 0.
    S().uiCount = 0;
    // Each step that returns false has set the main page, so the key 0 reaches MainMenuKey and
    // prints the menu.
    if (!EscapeStep() && S().fActive)
        PageKey('0', fShift);
}

bool IsListPage(INT32 iPage)
{
    return iPage == MIPE_PAGE_MONSTER_LIST || iPage == MIPE_PAGE_ITEM_LIST ||
           iPage == MIPE_PAGE_CUBE_MENU || iPage == MIPE_PAGE_SCALE_CUBE;
}

bool TakenOnKeyDown(UINT32 uiKey)
{
    // The range test relies on the arrow codes lying together, with KEY_LEFT the lowest and
    // KEY_DOWN the highest. Arrows are claimed on the list pages alone, so elsewhere their press
    // is left to the game.
    const bool fArrow = uiKey >= mipe::KEY_LEFT && uiKey <= mipe::KEY_DOWN;
    // Escape too: left to the game, its press would also open the game's
    // leave question while the editor steps back on the release.
    return uiKey == mipe::KEY_ESCAPE || uiKey == mipe::KEY_BACKSPACE || uiKey == mipe::KEY_ENTER ||
           uiKey == mipe::KEY_SPACE || uiKey == mipe::KEY_PAGE_UP || uiKey == mipe::KEY_PAGE_DOWN ||
           (uiKey >= '0' && uiKey <= '9') || (uiKey >= 'A' && uiKey <= 'Z') ||
           uiKey == mipe::KEY_COMMA || uiKey == mipe::KEY_PERIOD ||
           (fArrow && IsListPage(S().iPage));
}

// ---- opening and closing ---------------------------------------------------------
void BuildSpeciesList()
{
    S().species.clear();
    const UINT32 uiCount = gXStatus.uiMonstersInDatabase;
    // All records are read in one call. The test for 0 comes first because uiCount - 1 would wrap
    // to the largest UINT32. When the read fails the species list stays empty and names come out
    // blank.
    std::vector<MonsterDBRecord> records(uiCount);
    if (uiCount == 0 || !LoadMonsterRecordRange(0, uiCount - 1, records.data()))
        return;
    // Deleted records and those with a previous database index are kept but marked as not
    // placeable. Leaving them out would shift the later indices away from the database's.
    for (const MonsterDBRecord& r : records)
        S().species.push_back({DevBoundedName(r.zName, MONSTER_NAME_LENGTH), r.ubType,
                               r.fDeleted == 0 && r.sPreviousDBIndex == -1});
}

void FirstEntries(mipe::ListKind kind, INT16* psCurrent)
{
    S().list.kind = kind;
    mipe::BuildEntries();
    // If the remembered category has no entries, steps on to the first one that has. With none
    // filled at all, the current number becomes 0.
    if (S().list.entries.empty())
        StepCategory(1);
    *psCurrent = INT16(std::max(mipe::EntryUnderCursor(), 0));
}

void Open()
{
    // The category, the trigger display and the two switches for hidden items are not set here, so
    // they carry over from the last time the editor was open.
    mipe::State& s = S();
    mipe::Clear();
    s.fActive = true;
    s.iPage = MIPE_PAGE_MAIN;
    s.uiLastGroup = mipe::NO_GROUP;
    s.ubMethod = 0;
    s.selection.clear();
    s.fSelecting = s.fDragging = false;
    s.pEditedMonster = nullptr;
    s.flSpeedIncrement = 0.02f;
    s.pSelectedGenerator = nullptr;
    s.pSelectedProp = nullptr;
    s.pSelectedCube = nullptr;
    s.fFullKeyHandling = false;
    mipe::PrintMainMenu();
    // Without its model the cursor cannot be made (its reader ends the
    // program): the editor then opens without one and places nothing.
    if (FileExists(kMipeCursorModel))
        Create3DCursor();
    else
        DEBUG_MSG(FormatString("MipeToggle: no 3D cursor model %s", kMipeCursorModel));
    // Must come before FirstEntries, which collects its entries from the species list.
    BuildSpeciesList();
    // The resting colour of the cubes; Close puts the same one back on a selected cube.
    mipe::ColourAllCubes(0.0f, 0.0f, 0.5f);
    // One category byte serves both lists: the monsters' first filled one.
    FirstEntries(mipe::ListKind::Monsters, &s.sCurrentMonster);
    // The item list is built briefly, just to find the first item of the category the monsters
    // settled on. The window then goes back to monsters. No category is stepped here, as that
    // would move the monsters' one too.
    s.list.kind = mipe::ListKind::Items;
    mipe::BuildEntries();
    s.sCurrentItem = INT16(std::max(mipe::EntryUnderCursor(), 0));
    s.list.kind = mipe::ListKind::Monsters;
    mipe::BuildEntries();
}

void Close()
{
    mipe::State& s = S();
    if (gp3DCursor != nullptr)
        Destroy3DCursor();
    s.fActive = false;
    s.fFullKeyHandling = true;
    s.fEditMonsterShown = false;
    s.fSelecting = s.fDragging = false;
    // Colours are put back while the pointers still hold; they are cleared further down.
    if (s.pSelectedCube != nullptr)
        SetCubeColorRGB(s.pSelectedCube, 0.0f, 0.0f, 0.5f);
    mipe::DropSelection();
    // Goes over every monster and not just the selection, so no highlight is left behind. Those
    // without a 3D object have nothing to colour.
    for (MonsterInfoEntry* p = NextMonsterInfo(true); p != nullptr; p = NextMonsterInfo(false))
        if (p->p3D != nullptr)
            ModifyMonsterColor(p->p3D, HIGHLIGHT_NONE);
    s.species.clear();
    mipe::FreeList();
    s.pEditedMonster = nullptr;
    s.pSelectedGenerator = s.pLastNearGenerator = nullptr;
    s.pSelectedProp = nullptr;
    s.pSelectedCube = nullptr;
    mipe::ShowCubes(s.fTriggerDisplay);
    mipe::Clear();
}
} // namespace

// ---- what the editor's modules share ------------------------------------------------
namespace mipe
{
State& S()
{
    return s_mipeState;
}

void Clear()
{
    MGSTextBoxClear(kMipeCurrentBuffer);
}

void Line(UINT32 uiPalette, const WideString& text)
{
    // The text is passed as an argument and not as the format, so a percent sign in a name is
    // printed as it stands.
    MGSTextBoxPrintf(uiPalette, u"%s", text.c_str());
}

WideString Narrow(const char* zText, size_t uiCapacity)
{
    // Database names sit in fixed arrays that may be filled without a final null. The bounded
    // length stops at the capacity, and the string copy adds the null that %S needs.
    const std::string text(zText, strnlen(zText, uiCapacity));
    return FormatToWideString(u"%S", text.c_str());
}

void Blank()
{
    Line(PLAIN, u"");
}

void PrintMainMenu()
{
    Clear();
    Line(TITLE, u"What would you like to do?");
    for (const char16_t* wzEntry :
         {u"1) Create a monster.", u"2) Create an item.", u"3) Edit object(s).",
          u"4) Monster Generators.", u"5) Select object(s).", u"6) Handle triggers."})
        Line(PLAIN, wzEntry);
}

void PrintCreateMonster()
{
    // The order must match the values of ubMethod: 0 exact, 1 placeholder, 2 selection.
    static const char16_t* const kMipeMethodLines[kMipeMethods] = {u"Creation Method: Exact #",
                                                                   u"Creation Method: Placeholder",
                                                                   u"Creation Method: Selection"};
    Clear();
    Line(TITLE, u"Type # to specify how many, then ENTER,");
    Line(TITLE, u"OR type C to change what monster to place.  ");
    Line(TITLE, u"OR type O to edit the creation method.      ");
    MGSTextBoxPrintf(HIGHLIGHT, u"How many: %d", INT32(S().uiCount));
    Blank();
    Line(PLAIN, kMipeMethodLines[S().ubMethod % kMipeMethods]);
    MGSTextBoxPrintf(PLAIN, u"Monster:   %s        ", SpeciesName(S().sCurrentMonster).c_str());
}

void PrintCreateItem()
{
    Clear();
    Line(TITLE, u"Type # to specify how many, then ENTER,");
    Line(TITLE, u"OR type C to change what item to place.  ");
    MGSTextBoxPrintf(HIGHLIGHT, u"How many: %d", INT32(S().uiCount));
    Blank();
    if (S().fHideInvisible)
        Line(STATE_ON, u"A - All invisible items will be hidden.");
    else
        Line(HIGHLIGHT, u"A - All invisible items  will be blue.");
    if (S().fNewItemHidden)
        Line(STATE_ON, u"H - Item will be hidden.");
    else
        Line(CUSTOM, u"H - Item will be visible.");
    MGSTextBoxPrintf(PLAIN, u"Item:   %s        ", MipeItemName(S().sCurrentItem).c_str());
}

void PrintList()
{
    Clear();
    MGSTextBoxPrintf(TITLE, u"Category: %s", CategoryName().c_str());
    const ListWindow& list = S().list;
    // Prints ROWS lines whatever the list's length, filling up with blanks, so that the page keeps
    // its height.
    for (UINT32 r = 0; r < ROWS; ++r)
    {
        const size_t uiIndex = list.uiScroll + r;
        if (uiIndex >= list.entries.size())
            Blank();
        else
            MGSTextBoxPrintf(r == list.uiRow ? HIGHLIGHT : PLAIN, u"    %s",
                             list.names[uiIndex].c_str());
    }
}

void BuildEntries()
{
    // Scroll and row are left alone; callers that change the kind or category reset them where the
    // old position no longer fits.
    ListWindow& list = S().list;
    list.entries.clear();
    list.names.clear();
    switch (list.kind)
    {
    case ListKind::Monsters:
        return BuildMonsterEntries();
    case ListKind::Items:
        return BuildItemEntries();
    case ListKind::DropTables:
        return BuildDropTableEntries();
    case ListKind::Encounters:
        return BuildEncounterEntries();
    }
}

INT32 EntryUnderCursor()
{
    // A row past the end gives 0, which is also a real entry, so callers cannot tell an empty list
    // from entry 0.
    const ListWindow& list = S().list;
    const size_t uiIndex = list.uiScroll + list.uiRow;
    return uiIndex < list.entries.size() ? list.entries[uiIndex] : 0;
}

// The window's keys; a taken key prints the list again.
bool ListKey(UINT32 uiKey)
{
    ListWindow& list = S().list;
    const UINT32 uiCount = UINT32(list.entries.size());
    UINT32& scroll = list.uiScroll;
    UINT32& row = list.uiRow;
    switch (uiKey)
    {
    case KEY_UP:
        // The highlight moves inside the window first; only at its top or bottom row does the list
        // itself scroll.
        if (row > 0)
            --row;
        else if (scroll > 0)
            --scroll;
        break;
    case KEY_DOWN:
        if (row < ROWS - 1 && scroll + row + 1 < uiCount)
            ++row;
        else if (scroll + row + 1 < uiCount)
            ++scroll;
        break;
    case KEY_PAGE_UP:
        // The highlighted row keeps its place in the window, and the scroll stops at 0 instead of
        // wrapping below it.
        if (scroll > 0)
            scroll = scroll >= ROWS ? scroll - ROWS : 0;
        break;
    case KEY_PAGE_DOWN:
        // The first test keeps uiCount - ROWS from wrapping in a short list. If a window had 10
        // rows and the list 25 entries, row 3 would go from scroll 0 to 10 and 20; the next press
        // would aim at 30, go to row 0 and be held at scroll 24, the last entry.
        if (uiCount >= ROWS && scroll + row < uiCount - ROWS)
            scroll += ROWS;
        else if (scroll + row < uiCount)
        {
            scroll += ROWS;
            row = 0;
            if (scroll >= uiCount)
                scroll = uiCount - 1;
        }
        break;
    case KEY_LEFT:
        StepCategory(-1);
        break;
    case KEY_RIGHT:
        StepCategory(1);
        break;
    default:
        return false;
    }
    PrintList();
    return true;
}

void PlaceListOnTable(ListKind kind, INT32 iTable)
{
    ListWindow& list = S().list;
    list.kind = kind;
    list.uiScroll = list.uiRow = 0;
    // Category 0 stands when the table number is negative or names no table; the list then opens
    // at its top.
    S().ubListCategory = 0;
    if (iTable >= 0)
    {
        if (kind == ListKind::DropTables && gpDropItemDB != nullptr &&
            gpDropItemDB->ppNamedTables != nullptr &&
            UINT32(iTable) < gXStatus.uiNamedDropTablesInDatabase &&
            gpDropItemDB->ppNamedTables[iTable] != nullptr)
            S().ubListCategory = gpDropItemDB->ppNamedTables[iTable]->ubCategory;
        else if (const EncounterTable* pTable = GetEncounterTable(iTable);
                 kind == ListKind::Encounters && pTable != nullptr)
            S().ubListCategory = pTable->ubType;
    }
    BuildEntries();
    // Looks for the table's number, not its position, since the entries hold just the tables of
    // one category.
    const auto at = std::find(list.entries.begin(), list.entries.end(), iTable);
    if (iTable < 0 || at == list.entries.end())
        return;
    const UINT32 uiIndex = UINT32(at - list.entries.begin());
    // Starts the window on a whole multiple of ROWS: with 10 rows, index 23 would give scroll 20
    // and row 3.
    list.uiScroll = uiIndex / ROWS * ROWS;
    list.uiRow = uiIndex % ROWS;
}

void FreeList()
{
    S().list.entries.clear();
    S().list.names.clear();
    S().list.uiScroll = S().list.uiRow = 0;
}
} // namespace mipe

// ---- the editor's interface -----------------------------------------------------------
void MipeToggle()
{
    if (S().fActive)
        Close();
    else
        Open();
}

bool IsMipeActive()
{
    return S().fActive;
}

bool MipeHandleKey(const InputEvent& event)
{
    if (!S().fActive)
        return false;
    // During a drag every event is swallowed, Escape included, so no page can change under it.
    if (S().fDragging)
        return true;
    const UINT32 uiKey = event.uiParameter & 0xFF;
    const bool fShift = (event.usModifiers & SHIFT_DOWN) != 0;
    if (event.usType != KEY_DOWN && event.usType != KEY_UP && event.usType != KEY_REPEAT)
        return false;
    // Escape acts on its release or a repeat. It is tested before Ctrl and before PageKey, so no
    // page handler sees it.
    if (uiKey == mipe::KEY_ESCAPE && event.usType != KEY_DOWN)
    {
        Escape(fShift);
        return true;
    }
    // A press is only claimed or left to the game; nothing in the editor changes until the release
    // or a repeat arrives.
    if (event.usType == KEY_DOWN)
        return TakenOnKeyDown(uiKey);
    // With Ctrl held, X closes the editor and V opens the cube menu from any page. Other Ctrl
    // releases go to the game and not to the page, so Ctrl with C does not open a list.
    if ((event.usModifiers & CTRL_DOWN) != 0)
    {
        if (uiKey == 'X')
            MipeToggle();
        else if (uiKey == 'V')
            mipe::OpenCubeMenu();
        return uiKey == 'X' || uiKey == 'V';
    }
    return PageKey(uiKey, fShift);
}

bool MipeAllowsWorldInput()
{
    // Close leaves iPage as it was, so the active flag must be tested too; otherwise closing on a
    // list page would go on blocking the world's input.
    const INT32 iPage = S().iPage;
    return !S().fActive || !(iPage == MIPE_PAGE_MONSTER_LIST || iPage == MIPE_PAGE_ITEM_LIST ||
                             iPage == MIPE_PAGE_CUBE_MENU || iPage == MIPE_PAGE_SCALE_CUBE ||
                             iPage == MIPE_PAGE_ENCOUNTER_LIST || iPage == MIPE_PAGE_TREASURE_LIST);
}

bool MipeFullKeyHandling()
{
    return S().fFullKeyHandling;
}

INT32 MipePage()
{
    return S().iPage;
}

UINT32 MipeCount()
{
    return S().uiCount;
}

INT16 MipeCurrentMonster()
{
    return S().sCurrentMonster;
}

INT16 MipeCurrentItem()
{
    return S().sCurrentItem;
}

UINT8 MipeCreationMethod()
{
    return S().ubMethod;
}

UINT8 MipeCategory()
{
    return S().ubCategory;
}

const std::vector<UINT32>& MipeSelection()
{
    // A reference to the live selection, not a copy: it changes as the editor does, and Open
    // empties it.
    return S().selection;
}

bool MipeDragging()
{
    return S().fDragging;
}

float MipeSpeedIncrement()
{
    return S().flSpeedIncrement;
}

void MipeReset()
{
    // Replaces the state alone. Unlike Close, it does not destroy the 3D cursor or put back the
    // colours of monsters and cubes.
    s_mipeState = mipe::State();
}
