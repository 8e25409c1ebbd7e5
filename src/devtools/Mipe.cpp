#include "devtools/Mipe.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "devtools/DevReportFile.h"
#include "game/AttributesSkills.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/MonsterGroup.h"
#include "mainscreen/MGSTextBox.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/Format.h"
#include "render/Cursor3d.h"
#include "services/NotBuilt.h"

namespace
{
constexpr UINT32 kMipeTitle = 6;
constexpr UINT32 kMipePlain = 15;
constexpr UINT32 kMipeHighlight = 3;
constexpr INT32 kMipeCurrentBuffer = -1;
constexpr UINT32 kMipeRows = 6;
constexpr UINT32 kMipeMonsterCategories = 33;
constexpr UINT32 kMipeTextMonsterCategory = 1400;
constexpr UINT32 kMipeMethods = 3;
constexpr UINT32 kMipeNoGroup = 1000000;
constexpr const char* kMipeCursorModel = "Data\\Monsters\\3DCursor.mon";

constexpr UINT32 kMipeKeyBackspace = 8;
constexpr UINT32 kMipeKeyEnter = 13;
constexpr UINT32 kMipeKeyEscape = 27;
constexpr UINT32 kMipeKeySpace = 32;
constexpr UINT32 kMipeKeyPageUp = 33;
constexpr UINT32 kMipeKeyPageDown = 34;
constexpr UINT32 kMipeKeyLeft = 37;
constexpr UINT32 kMipeKeyUp = 38;
constexpr UINT32 kMipeKeyRight = 39;
constexpr UINT32 kMipeKeyDown = 40;
constexpr UINT32 kMipeKeyComma = 188;
constexpr UINT32 kMipeKeyPeriod = 190;

struct MipeSpecies
{
    WideString name;
    UINT8 ubCategory;
    bool fPlaceable;
};

struct MipeState
{
    bool fActive = false;
    INT32 iPage = MIPE_PAGE_MAIN;
    UINT32 uiCount = 0;
    INT16 sCurrentMonster = 0;
    UINT8 ubCategory = 0;
    UINT8 ubMethod = 0;
    std::vector<MipeSpecies> species;
    std::vector<INT16> entries; // the list window: species of the category
    UINT32 uiScroll = 0;
    UINT32 uiRow = 0;
    UINT32 uiLastGroup = kMipeNoGroup;
};
MipeState s_mipe;

void Line(UINT32 uiPalette, const WideString& text)
{
    MGSTextBoxPrintf(uiPalette, u"%s", text.c_str());
}

void Clear()
{
    MGSTextBoxClear(kMipeCurrentBuffer);
}

// ---- the list window -----------------------------------------------------------
void BuildEntries()
{
    s_mipe.entries.clear();
    for (size_t i = 0; i < s_mipe.species.size(); ++i)
        if (s_mipe.species[i].fPlaceable && s_mipe.species[i].ubCategory == s_mipe.ubCategory)
            s_mipe.entries.push_back(static_cast<INT16>(i));
}

INT16 EntryUnderCursor()
{
    const size_t uiIndex = s_mipe.uiScroll + s_mipe.uiRow;
    return uiIndex < s_mipe.entries.size() ? s_mipe.entries[uiIndex] : 0;
}

void StepCategory(INT32 iStep)
{
    // A category without entries is passed over, at most until the
    // categories have wrapped twice.
    for (UINT32 uiTries = 0; uiTries < 2 * kMipeMonsterCategories; ++uiTries)
    {
        s_mipe.ubCategory = static_cast<UINT8>(
            (s_mipe.ubCategory + kMipeMonsterCategories + iStep) % kMipeMonsterCategories);
        s_mipe.uiScroll = s_mipe.uiRow = 0;
        BuildEntries();
        if (!s_mipe.entries.empty())
            return;
    }
}

bool ListKey(UINT32 uiKey)
{
    const UINT32 uiCount = UINT32(s_mipe.entries.size());
    UINT32& scroll = s_mipe.uiScroll;
    UINT32& row = s_mipe.uiRow;
    switch (uiKey)
    {
    case kMipeKeyUp:
        if (row > 0)
            --row;
        else if (scroll > 0)
            --scroll;
        return true;
    case kMipeKeyDown:
        if (row < kMipeRows - 1 && scroll + row + 1 < uiCount)
            ++row;
        else if (scroll + row + 1 < uiCount)
            ++scroll;
        return true;
    case kMipeKeyPageUp:
        if (scroll > 0)
            scroll = scroll >= kMipeRows ? scroll - kMipeRows : 0;
        return true;
    case kMipeKeyPageDown:
        if (uiCount >= kMipeRows && scroll + row < uiCount - kMipeRows)
            scroll += kMipeRows;
        else if (scroll + row < uiCount)
        {
            scroll += kMipeRows;
            row = 0;
            if (scroll >= uiCount)
                scroll = uiCount - 1;
        }
        return true;
    case kMipeKeyLeft:
        StepCategory(-1);
        return true;
    case kMipeKeyRight:
        StepCategory(1);
        return true;
    default:
        return false;
    }
}

// ---- the pages -------------------------------------------------------------------
void PrintMainMenu()
{
    Clear();
    Line(kMipeTitle, u"What would you like to do?");
    for (const char16_t* wzEntry :
         {u"1) Create a monster.", u"2) Create an item.", u"3) Edit object(s).",
          u"4) Monster Generators.", u"5) Select object(s).", u"6) Handle triggers."})
        Line(kMipePlain, wzEntry);
}

const WideString& SpeciesName(INT16 sSpecies)
{
    static const WideString empty;
    return sSpecies >= 0 && size_t(sSpecies) < s_mipe.species.size() ? s_mipe.species[sSpecies].name
                                                                     : empty;
}

void PrintCreateMonster()
{
    static const char16_t* const METHODS[kMipeMethods] = {u"Creation Method: Exact #",
                                                          u"Creation Method: Placeholder",
                                                          u"Creation Method: Selection"};
    Clear();
    Line(kMipeTitle, u"Type # to specify how many, then ENTER,");
    Line(kMipeTitle, u"OR type C to change what monster to place.  ");
    Line(kMipeTitle, u"OR type O to edit the creation method.      ");
    MGSTextBoxPrintf(kMipeHighlight, u"How many: %d", INT32(s_mipe.uiCount));
    Line(kMipePlain, u"");
    Line(kMipePlain, METHODS[s_mipe.ubMethod % kMipeMethods]);
    MGSTextBoxPrintf(kMipePlain, u"Monster:   %s        ",
                     SpeciesName(s_mipe.sCurrentMonster).c_str());
}

void PrintMonsterList()
{
    Clear();
    MGSTextBoxPrintf(kMipeTitle, u"Category: %s",
                     GameTextOrEmpty(kMipeTextMonsterCategory + s_mipe.ubCategory));
    for (UINT32 r = 0; r < kMipeRows; ++r)
    {
        const size_t uiIndex = s_mipe.uiScroll + r;
        if (uiIndex >= s_mipe.entries.size())
            Line(kMipePlain, u"");
        else
            MGSTextBoxPrintf(r == s_mipe.uiRow ? kMipeHighlight : kMipePlain, u"    %s",
                             SpeciesName(s_mipe.entries[uiIndex]).c_str());
    }
}

void CreateMonsterGroup()
{
    if (s_mipe.uiCount == 0)
        return;
    if (gp3DCursor == nullptr)
    {
        DEBUG_MSG("HandleCreateMonster: ERROR - no 3D cursor to place the group at");
        return;
    }
    const UINT32 uiSpecies = UINT32(std::max<INT16>(s_mipe.sCurrentMonster, 0));
    Vector3 position{};
    Get3DCursorLocation(&position);
    MonsterGroupEntry* pGroup = CreateGroup(uiSpecies, s_mipe.uiCount, position, true, true, true);
    if (pGroup == nullptr)
    {
        DEBUG_MSG(FormatString("HandleCreateMonster: ERROR - CreateGroup failed, species %d",
                               INT32(uiSpecies)));
        s_mipe.uiCount = 0;
        return;
    }
    SetGroupPosition(pGroup, position);
}

void ChooseMonster()
{
    s_mipe.sCurrentMonster = EntryUnderCursor();
    if (s_mipe.ubMethod == 1)
        s_mipe.uiCount = 1;
    else if (s_mipe.ubMethod == 2)
    {
        MonsterDBRecord record{};
        if (LoadMonsterRecord(UINT32(s_mipe.sCurrentMonster), &record))
            s_mipe.uiCount = UINT32(
                std::max(0, record.NumberAppearing.ubSides * record.NumberAppearing.ubNumber +
                                INT32(record.NumberAppearing.sBonus)));
    }
}

bool DigitOrEdit(UINT32 uiKey, void (*pfnPrint)())
{
    if (uiKey >= '0' && uiKey <= '9')
        s_mipe.uiCount = s_mipe.uiCount * 10 + (uiKey - '0');
    else if (uiKey == kMipeKeyBackspace)
        s_mipe.uiCount /= 10;
    else if (uiKey != kMipeKeySpace)
        return false;
    pfnPrint();
    return true;
}

bool MainMenuKey(UINT32 uiKey)
{
    switch (uiKey)
    {
    case '0':
        PrintMainMenu();
        return true;
    case '1':
        s_mipe.uiCount = 0;
        s_mipe.iPage = MIPE_PAGE_CREATE_MONSTER;
        PrintCreateMonster();
        return true;
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
        ReportNotBuilt(FormatToString("Mipe.MainMenu.%c", char(uiKey)).c_str());
        return true;
    default:
        return false;
    }
}

bool CreateMonsterKey(UINT32 uiKey)
{
    if (DigitOrEdit(uiKey, PrintCreateMonster))
        return true;
    switch (uiKey)
    {
    case 'O':
        s_mipe.ubMethod = static_cast<UINT8>((s_mipe.ubMethod + 1) % kMipeMethods);
        PrintCreateMonster();
        return true;
    case 'C':
        s_mipe.uiCount = 1;
        s_mipe.iPage = MIPE_PAGE_MONSTER_LIST;
        BuildEntries();
        PrintMonsterList();
        return true;
    case kMipeKeyEnter:
        CreateMonsterGroup();
        PrintCreateMonster();
        return true;
    default:
        return false;
    }
}

bool MonsterListKey(UINT32 uiKey)
{
    if (ListKey(uiKey))
    {
        PrintMonsterList();
        return true;
    }
    if (uiKey != kMipeKeyEnter)
        return false;
    ChooseMonster();
    s_mipe.iPage = MIPE_PAGE_CREATE_MONSTER;
    PrintCreateMonster();
    return true;
}

// Escape: the count goes, the page steps back.
void Escape()
{
    s_mipe.uiCount = 0;
    switch (s_mipe.iPage)
    {
    case MIPE_PAGE_MAIN:
        MipeToggle();
        return;
    case MIPE_PAGE_MONSTER_LIST:
        s_mipe.iPage = MIPE_PAGE_CREATE_MONSTER;
        PrintCreateMonster();
        return;
    default:
        s_mipe.iPage = MIPE_PAGE_MAIN;
        s_mipe.entries.clear();
        PrintMainMenu();
        return;
    }
}

bool TakenOnKeyDown(UINT32 uiKey)
{
    const bool fArrow = uiKey >= kMipeKeyLeft && uiKey <= kMipeKeyDown;
    return uiKey == kMipeKeyBackspace || uiKey == kMipeKeyEnter || uiKey == kMipeKeySpace ||
           uiKey == kMipeKeyPageUp || uiKey == kMipeKeyPageDown || (uiKey >= '0' && uiKey <= '9') ||
           (uiKey >= 'A' && uiKey <= 'Z') || uiKey == kMipeKeyComma || uiKey == kMipeKeyPeriod ||
           (fArrow && s_mipe.iPage == MIPE_PAGE_MONSTER_LIST);
}

void BuildSpeciesList()
{
    s_mipe.species.clear();
    const UINT32 uiCount = gXStatus.uiMonstersInDatabase;
    std::vector<MonsterDBRecord> records(uiCount);
    if (uiCount == 0 || !LoadMonsterRecordRange(0, uiCount - 1, records.data()))
        return;
    for (const MonsterDBRecord& r : records)
        s_mipe.species.push_back({DevBoundedName(r.zName, MONSTER_NAME_LENGTH), r.ubType,
                                  r.fDeleted == 0 && r.sPreviousDBIndex == -1});
}

void Open()
{
    Clear();
    s_mipe.fActive = true;
    s_mipe.iPage = MIPE_PAGE_MAIN;
    s_mipe.uiLastGroup = kMipeNoGroup;
    s_mipe.ubMethod = 0;
    PrintMainMenu();
    // Without its model the cursor cannot be made (its reader ends the
    // program): the editor then opens without one and places nothing.
    if (FileExists(kMipeCursorModel))
        Create3DCursor();
    else
        DEBUG_MSG(FormatString("MipeToggle: no 3D cursor model %s", kMipeCursorModel));
    BuildSpeciesList();
    BuildEntries();
    if (s_mipe.entries.empty())
        StepCategory(1);
    s_mipe.sCurrentMonster = EntryUnderCursor();
}

void Close()
{
    s_mipe.fActive = false;
    s_mipe.species.clear();
    s_mipe.entries.clear();
    Clear();
}
} // namespace

void MipeToggle()
{
    if (s_mipe.fActive)
        Close();
    else
        Open();
}

bool IsMipeActive()
{
    return s_mipe.fActive;
}

bool MipeHandleKey(const InputEvent& event)
{
    if (!s_mipe.fActive)
        return false;
    const UINT32 uiKey = event.uiParameter & 0xFF;
    if (event.usType == KEY_DOWN)
        return TakenOnKeyDown(uiKey);
    if (event.usType != KEY_UP && event.usType != KEY_REPEAT)
        return false;
    if (uiKey == kMipeKeyEscape)
    {
        Escape();
        return true;
    }
    if ((event.usModifiers & CTRL_DOWN) != 0)
    {
        if (uiKey == 'X')
            MipeToggle();
        else if (uiKey == 'V')
            ReportNotBuilt("Mipe.CubeMenu");
        return uiKey == 'X' || uiKey == 'V';
    }
    switch (s_mipe.iPage)
    {
    case MIPE_PAGE_MAIN:
        return MainMenuKey(uiKey);
    case MIPE_PAGE_CREATE_MONSTER:
        return CreateMonsterKey(uiKey);
    case MIPE_PAGE_MONSTER_LIST:
        return MonsterListKey(uiKey);
    default:
        return false;
    }
}

INT32 MipePage()
{
    return s_mipe.iPage;
}

UINT32 MipeCount()
{
    return s_mipe.uiCount;
}

INT16 MipeCurrentMonster()
{
    return s_mipe.sCurrentMonster;
}

UINT8 MipeCreationMethod()
{
    return s_mipe.ubMethod;
}

void MipeReset()
{
    s_mipe = MipeState();
}
