/*
 * Shows the party's journal page by page, or in a second view the standings of the known factions.
 * JournalScreenInit gets the font and palettes, JournalScreenLoad creates the list of visible
 * entries and the panel, and JournalScreenUnload deletes both. BuildVisible filters the recorded
 * entries into s_pVisible, and JournalPanel::Refresh draws the current view from it. Buttons and
 * keys lead to TurnPage or a view change and so back to Refresh. The page number and page count
 * are statics that outlive the panel, so a later visit can open at the same page.
 */
#include "screens/JournalScreen.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "combat/Factions.h"
#include "game/AttributesSkills.h"
#include "game/Configuration.h"
#include "game/DeveloperMode.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/NPCScriptingFacts.h"
#include "level/Levels.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/Clock.h"
#include "platform/Font.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"
#include "platform/VideoSurface.h"
#include "render/Video2.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/VideoObjectManager.h"

namespace
{
constexpr const char* FONT_FILE = "Data\\Journal\\journal_font.dvg";
constexpr INT32 IMAGE_BASE = 439;
constexpr INT32 BASE_FRAME = 1;
constexpr INT32 BASE_Y = 436;
constexpr INT32 IMAGE_PARCHMENT = 440;
constexpr INT32 IMAGE_RED_PALETTE = 441;
constexpr INT32 IMAGE_VIEW_BUTTON = 443;
constexpr INT32 IMAGE_PANEL = 243;
constexpr INT32 IMAGE_PAGE_BUTTONS = 244;
constexpr INT32 IMAGE_EXIT = 262;
constexpr INT32 EXIT_FIRST_FRAME = 16;
constexpr INT32 NEXT_FIRST_FRAME = 4;
constexpr INT32 PANEL_X = 102;
constexpr INT32 PANEL_Y = 443;
constexpr INT32 PREVIOUS_X = 3;
constexpr INT32 NEXT_X = 287;
constexpr INT32 PAGE_BUTTON_Y = 3;
constexpr INT32 VIEW_X = 432;
constexpr INT32 EXIT_X = 490;
constexpr INT32 TOP_BUTTON_Y = -2;
constexpr INT32 TEXT_VIEW_OFF = 1771;
constexpr INT32 TEXT_VIEW_ON = 1772;
constexpr INT32 TEXT_EXIT = 1773;
constexpr UINT32 TEXT_LEVEL_HEADING = 1755;
constexpr UINT32 TEXT_ENTRY_HEADING = 1756;
constexpr UINT32 TEXT_NO_LEVEL = 1757;
constexpr UINT32 TEXT_STANDING_HEADING = 1758;
constexpr UINT32 TEXT_FACTION_HEADING = 1759;
constexpr const char16_t* DEFAULT_LEVEL_HEADING = u"Default Level";
constexpr INT32 HEADING_Y = 25;
constexpr INT32 FIRST_ROW_Y = 57;
constexpr INT32 ROW_HEIGHT = 30;
constexpr INT32 TEXT_INSET = 5;
constexpr INT32 HIGHEST_DIFFICULTY = 2;
constexpr UINT32 COUNTER_SIZE = 32;
constexpr UINT32 KEY_ESCAPE = 27;
constexpr UINT32 KEY_SPACE = 32;
constexpr UINT32 KEY_LEFT = 37;
constexpr UINT32 KEY_RIGHT = 39;
constexpr size_t VISIBLE_FIRST_CAPACITY = 5;

struct Column
{
    INT32 iLeft;
    INT32 iRight;
};
constexpr Column COLUMNS[2] = {{11, 186}, {193, 628}};
// These must match the edges in COLUMNS: 186 - 11 is 175 and 628 - 193 is 435.
constexpr INT32 COLUMN_WIDTHS[2] = {175, 435};

// Standings (attitude 0, 1, 2) and the faction table: number, name text.
constexpr UINT32 STANDING_TEXTS[3] = {512, 511, 513};
struct FactionRow
{
    INT32 iFaction;
    UINT32 uiName;
};
// The rows are drawn in table order, which is not strictly by number: 12 stands before 11.
constexpr FactionRow FACTIONS[JOURNAL_FACTION_COUNT] = {
    {4, 1760},  {5, 1761},  {6, 1762},  {7, 1763},  {8, 1764},  {9, 1765},
    {12, 1766}, {11, 1767}, {13, 1768}, {15, 1769}, {16, 1770},
};

// Made by Init, freed by Shutdown.
INT32 s_iFont = -1;
// The font's own palette, put back after each text so that a red entry does not colour the next
// one.
UINT16* s_pFontPalette = nullptr;
std::unique_ptr<UINT16[]> s_pPaletteCopy;
UINT8 s_fShowAll = 0;
// Lives longer than the panel: its address is passed to each new JournalPanel, which creates or
// reuses the set through it.
UINT32 s_uiRegionSet = REGSET_NULL;
// Kept between visits.
INT32 s_iPage = 0;
// The page count at the last journal refresh. RefreshJournal compares it with the new count, and
// TurnPage uses it as its upper limit.
INT32 s_iPagesSeen = 0;
// Made by Load, freed by Unload.
std::vector<JournalEntry>* s_pVisible = nullptr;
JournalPanel* s_pPanel = nullptr;
char16_t s_wzCounter[COUNTER_SIZE] = u"";

INT32 HintLimit()
{
    const INT32 iDifficulty = static_cast<INT32>(gConfig.uiDifficulty);
    // Difficulty 0 gives a limit of 2, 1 gives 1, and 2 or more gives 0, so higher difficulties
    // show fewer of the detailed entries. The value is made signed first, so that 2 - 3 is -1 and
    // is raised to 0 instead of wrapping round.
    return std::max(0, HIGHEST_DIFFICULTY - iDifficulty);
}

const FactDBRecord* FactRecord(INT32 iFact)
{
    // The negative test comes before the unsigned cast, which would otherwise turn -1 into a huge
    // index. Callers get null for a missing database as well as for a number outside it.
    if (gpFactDB == nullptr || iFact < 0 ||
        static_cast<UINT32>(iFact) >= gXStatus.uiFactsInDatabase)
        return nullptr;
    return &gpFactDB[iFact];
}

// The fact's text for the recorded value, null when it has none.
const char16_t* EntryText(const JournalEntry& entry)
{
    const FactDBRecord* pRecord = FactRecord(entry.iFact);
    if (pRecord == nullptr)
        return nullptr;
    const char16_t* wzText = entry.iState != 0 ? pRecord->zTextTrue : pRecord->zTextFalse;
    return wzText[0] != u'\0' ? wzText : nullptr;
}

void BuildVisible()
{
    if (s_pVisible == nullptr)
        return;
    // The list is rebuilt from nothing and keeps the order of the recorded entries. It holds
    // copies, so it has to be rebuilt whenever the journal or the filter changes.
    s_pVisible->clear();
    const INT32 iLimit = HintLimit();
    for (const JournalEntry& entry : JournalEntries())
    {
        const FactDBRecord* pRecord = FactRecord(entry.iFact);
        // An entry without a record or text is left out even when everything is to be shown, as
        // its row would be empty.
        if (pRecord == nullptr || EntryText(entry) == nullptr)
            continue;
        if (s_fShowAll || pRecord->bJournalDetail <= iLimit)
            s_pVisible->push_back(entry);
    }
}

void SetCounter(INT32 iPage, INT32 iPages)
{
    // The text is stored even without a panel, because the next panel's label is initialised from
    // this buffer.
    FormatWideText(s_wzCounter, COUNTER_SIZE, u"%d / %d", iPage, iPages);
    if (s_pPanel != nullptr)
    {
        s_pPanel->counter.LabelSetText(s_wzCounter, s_iFont);
        s_pPanel->counter.fDirty = 1;
    }
}

void DrawHeadings(UINT32 uiLeft, UINT32 uiRight)
{
    // The parchment is drawn before any text, so DrawHeadings has to be called before the rows of
    // a page.
    BltVideoObjectEx(FRAME_BUFFER, IMAGE_PARCHMENT, 0, 0, 0, 0, BLT_TRANSPARENT, 0);
    DrawJournalText(GameTextOrEmpty(uiLeft), 0, HEADING_Y, 0, true);
    DrawJournalText(GameTextOrEmpty(uiRight), 1, HEADING_Y, 0, true);
}

void RefreshJournal(JournalPanel& panel)
{
    const INT32 iCount = s_pVisible != nullptr ? static_cast<INT32>(s_pVisible->size()) : 0;
    // A count of 0 still makes one (empty) page: the division rounds
    // towards zero.
    const INT32 iPages = (iCount - 1) / JOURNAL_ROWS_PER_PAGE + 1;
    if (iPages != s_iPagesSeen)
    {
        // A changed number of pages jumps to the last page, where the latest entries are. The
        // first refresh of a run does the same, because the stored count starts at 0.
        s_iPagesSeen = iPages;
        s_iPage = iPages - 1;
    }
    if (s_iPage < 0 || s_iPage > iPages - 1)
        s_iPage = iPages - 1;
    panel.pNext->SetEnabled(s_iPage < iPages - 1);
    panel.pPrevious->SetEnabled(s_iPage > 0);
    SetCounter(s_iPage + 1, iPages);
    DrawHeadings(TEXT_LEVEL_HEADING, TEXT_ENTRY_HEADING);
    INT32 iY = FIRST_ROW_Y;
    bool fHaveLevel = false;
    INT32 iLastLevel = 0;
    const INT32 iFirst = s_iPage * JOURNAL_ROWS_PER_PAGE;
    // The last page may be partly filled, so the end is limited to the number of entries; with
    // none the loop does not run and the list is never touched.
    const INT32 iEnd = std::min(iCount, iFirst + JOURNAL_ROWS_PER_PAGE);
    for (INT32 i = iFirst; i < iEnd; ++i, iY += ROW_HEIGHT)
    {
        const JournalEntry& entry = (*s_pVisible)[static_cast<size_t>(i)];
        // The level is written only where it differs from the row above. The flag starts false on
        // each page, so the first row gets its heading even when the level continues from the page
        // before.
        if (!fHaveLevel || entry.iLevel != iLastLevel)
            DrawJournalText(JournalLevelHeading(entry.iLevel), 0, iY, 0, true);
        fHaveLevel = true;
        iLastLevel = entry.iLevel;
        const FactDBRecord* pRecord = FactRecord(entry.iFact);
        // An entry is drawn with the red palette once its fact is a journal fact and CheckFact
        // finds it true.
        const bool fCompleted = pRecord != nullptr && pRecord->fJournal != 0 &&
                                CheckFact(static_cast<UINT32>(entry.iFact));
        DrawJournalText(EntryText(entry), 1, iY, fCompleted ? 1 : 0, false);
    }
}

void RefreshFactions(JournalPanel& panel)
{
    panel.pNext->SetEnabled(false);
    panel.pPrevious->SetEnabled(false);
    // Only the counter shows 1 / 1; s_iPage and s_iPagesSeen are not touched, so the journal view
    // returns to its old page.
    SetCounter(1, 1);
    DrawHeadings(TEXT_STANDING_HEADING, TEXT_FACTION_HEADING);
    INT32 iY = FIRST_ROW_Y;
    for (const FactionRow& row : FACTIONS)
    {
        if (!IsFactionKnown(row.iFaction))
            continue;
        const INT32 iAttitude = GetFactionAttitude(row.iFaction);
        // Attitude 0 takes text 512, 1 takes 511 and 2 takes 513. Any other value leaves the
        // standing blank but still shows the faction's name.
        if (iAttitude >= 0 && iAttitude < 3)
            DrawJournalText(GameTextOrEmpty(STANDING_TEXTS[iAttitude]), 0, iY, 0, true);
        DrawJournalText(GameTextOrEmpty(row.uiName), 1, iY, 0, false);
        // The row advances only for a known faction, so unknown ones leave no gap.
        iY += ROW_HEIGHT;
    }
}

void TurnPage(INT32 iStep)
{
    if (s_pPanel == nullptr || s_pPanel->fFactionView)
        return;
    const INT32 iPage = s_iPage + iStep;
    // The arrow keys come here without regard to whether the page buttons are enabled, so the
    // range has to be checked here too.
    if (iPage < 0 || iPage > s_iPagesSeen - 1)
        return;
    s_iPage = iPage;
    s_pPanel->Refresh();
}

void DeveloperKey(UINT32 uiKey)
{
    switch (uiKey)
    {
    case KEY_SPACE:
        // The switch changes only the filter; the rebuild after it applies the filter to the
        // recorded entries.
        s_fShowAll = s_fShowAll ? 0 : 1;
        break;
    case 'K':
        if (gXStatus.uiFactsInDatabase > 0)
            AddJournalEntry(static_cast<INT32>(Random(gXStatus.uiFactsInDatabase)));
        break;
    case 'M':
        if (gXStatus.uiFactsInDatabase > 0)
        {
            AddJournalEntry(static_cast<INT32>(Random(gXStatus.uiFactsInDatabase)));
            FlipLastJournalEntry();
        }
        break;
    default:
        // Other keys leave here, so the list is rebuilt only after a key that may have changed it.
        return;
    }
    BuildVisible();
    if (s_pPanel != nullptr)
        s_pPanel->Refresh();
}

void HandleKey(UINT32 uiKey)
{
    switch (uiKey)
    {
    case KEY_ESCAPE:
        FlagScreenExit();
        return;
    case KEY_LEFT:
        TurnPage(-1);
        return;
    case KEY_RIGHT:
        TurnPage(1);
        return;
    default:
        break;
    }
    // Escape and the arrows have already returned, so developer mode cannot take them over.
    if (DeveloperMode())
        DeveloperKey(uiKey);
}
} // namespace

// ---- the panel ---------------------------------------------------------------------------

JournalPanel::JournalPanel(UINT32* puiRegionSet)
{
    INT32 iW = 0, iH = 0;
    // The panel takes its size from its image, so its right and bottom edges follow the picture.
    GetVideoObjectSize(IMAGE_PANEL, 0, 0, &iW, &iH);
    PanelInit(PANEL_X, PANEL_Y, PANEL_X + iW, PANEL_Y + iH, IMAGE_PANEL, 0, 0);
    PanelCreateRegionSet(puiRegionSet);
    pPrevious = new TextButton(this, -1, PREVIOUS_X, PAGE_BUTTON_Y, 0, 0, IMAGE_PAGE_BUTTONS, 0, 0,
                               1, 2, 1, 3);
    pNext = new TextButton(this, -1, NEXT_X, PAGE_BUTTON_Y, 0, 0, IMAGE_PAGE_BUTTONS, 0,
                           NEXT_FIRST_FRAME, NEXT_FIRST_FRAME + 1, NEXT_FIRST_FRAME + 2,
                           NEXT_FIRST_FRAME + 1, NEXT_FIRST_FRAME + 3);
    pView =
        new TextButton(this, -1, VIEW_X, TOP_BUTTON_Y, 0, 0, IMAGE_VIEW_BUTTON, 0, 0, 1, 2, 1, 3);
    // As a toggle the button keeps its state after a click, which OnButton reads through
    // IsSelected.
    pView->AddStyle(BUTTON_TOGGLE);
    pExit = new TextButton(this, -1, EXIT_X, TOP_BUTTON_Y, 0, 0, IMAGE_EXIT, 0, EXIT_FIRST_FRAME,
                           EXIT_FIRST_FRAME + 1, EXIT_FIRST_FRAME + 2, EXIT_FIRST_FRAME + 1,
                           EXIT_FIRST_FRAME + 3);
    // Without this listener the clicks would not reach OnButton.
    for (TextButton* pButton : {pPrevious, pNext, pView, pExit})
        pButton->pListener = this;
    pView->ButtonSetHelpText(TEXT_VIEW_OFF);
    pExit->ButtonSetHelpText(TEXT_EXIT);
    // The label covers the whole panel and is centred in it, so the page counter stays in the
    // middle.
    counter.LabelInit(ControlRect{x1, y1, x2, y2}, s_wzCounter, s_iFont,
                      LABEL_CENTRE | LABEL_VCENTRE | LABEL_SINGLE_LINE, LABEL_DEFAULT_SHADE);
    PanelEnable(true);
    if (m_uiRegionSetId != REGSET_NULL)
        PanelEnableRegions(true);
    fDirty = 1;
    fWholeDirty = 1;
}

JournalPanel::~JournalPanel()
{
    // The region set itself is kept in s_uiRegionSet for the next panel; here it is only switched
    // off.
    if (m_uiRegionSetId != REGSET_NULL)
        PanelEnableRegions(false);
}

void JournalPanel::Refresh()
{
    // The view draws its page first, then the panel is marked dirty and drawn over it, and the
    // screen is invalidated last.
    if (fFactionView)
        RefreshFactions(*this);
    else
        RefreshJournal(*this);
    fDirty = 1;
    fWholeDirty = 1;
    DrawAll();
    InvalidateScreen();
}

void JournalPanel::DrawAll()
{
    PanelDraw();
    // The counter comes after PanelDraw because the panel's picture would cover it.
    if (counter.fDirty || fChildrenDirty == 0)
        counter.LabelDraw(0, true, FRAME_BUFFER);
}

void JournalPanel::OnButton(ControlBase* pButton)
{
    if (pButton == pPrevious)
        TurnPage(-1);
    else if (pButton == pNext)
        TurnPage(1);
    else if (pButton == pExit)
        FlagScreenExit();
    else if (pButton == pView)
    {
        // A selected button means the faction view. The flag is set before Refresh, which uses it
        // to choose what to draw.
        fFactionView = pView->IsSelected() ? 1 : 0;
        pView->ButtonSetHelpText(fFactionView ? TEXT_VIEW_ON : TEXT_VIEW_OFF);
        Refresh();
    }
}

// ---- drawing -------------------------------------------------------------------------------

void DrawJournalText(const char16_t* wzText, INT32 iColumn, INT32 iY, INT32 iPalette, bool fCentred)
{
    // A null text is allowed and draws nothing, which covers an entry whose text is missing.
    if (wzText == nullptr || iColumn < 0 || iColumn > 1 || GetFontObject(s_iFont) == nullptr)
        return;
    const Column& column = COLUMNS[iColumn];
    INT32 iX = column.iLeft + TEXT_INSET;
    if (fCentred)
    {
        const INT32 iOffset = (COLUMN_WIDTHS[iColumn] - StringPixelWidth(wzText, s_iFont)) / 2;
        // A text 235 pixels wide in the right column gives (435 - 235) / 2 = 100 and starts at x
        // 293. One wider than its column would give a negative offset, so it starts at the left
        // edge instead.
        iX = column.iLeft + std::max(0, iOffset);
    }
    // When the red palette could not be had, palette 1 falls back to the font's own.
    UINT16* pPalette = iPalette == 1 && s_pPaletteCopy ? s_pPaletteCopy.get() : s_pFontPalette;
    if (pPalette != nullptr)
        SetFontPalette(s_iFont, pPalette);
    // The destination is narrowed to this one cell for the printing and set back to the whole
    // screen afterwards, since later text shares it.
    SetFontDestination(FRAME_BUFFER, column.iLeft, iY, column.iRight, iY + ROW_HEIGHT, false);
    SetFont(s_iFont);
    PrintText(iX, iY, u"%s", wzText);
    SetFontDestination(FRAME_BUFFER, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, false);
    if (s_pFontPalette != nullptr)
        SetFontPalette(s_iFont, s_pFontPalette);
}

const char16_t* JournalLevelHeading(INT32 iLevel)
{
    // The two special numbers are tested before the range, and a number outside the name table
    // gives an empty heading instead of a read beyond its end.
    if (iLevel == DEFAULT_TEST_LEVEL)
        return DEFAULT_LEVEL_HEADING;
    if (iLevel == NO_LEVEL)
        return GameTextOrEmpty(TEXT_NO_LEVEL);
    if (iLevel >= 0 && iLevel < LEVEL_COUNT)
        return GameTextOrEmpty(gLevelNameText[iLevel]);
    return u"";
}

// ---- the screen entries ------------------------------------------------------------------------

bool JournalScreenInit()
{
    // Region sets belong to the run: a new run makes its own.
    s_uiRegionSet = REGSET_NULL;
    s_iFont = LoadFont(FONT_FILE);
    // A negative font number means that loading failed, and no palette is asked for then.
    s_pFontPalette = s_iFont >= 0 ? GetFontPalette(s_iFont) : nullptr;
    // The palette comes as a copy of our own.
    s_pPaletteCopy.reset(GetVideoObjectPalette(IMAGE_RED_PALETTE, 0));
    return true;
}

bool JournalScreenLoad()
{
    SetViewport3D(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    SetOverlayMode(false);
    InitMouseRegions();
    ResetRegions();
    RestoreCursor();
    // The list and the panel must both exist before BuildVisible and Refresh: the first returns
    // without a list, and the second draws through the panel.
    s_pVisible = new std::vector<JournalEntry>();
    s_pVisible->reserve(VISIBLE_FIRST_CAPACITY);
    s_pPanel = new JournalPanel(&s_uiRegionSet);
    BuildVisible();
    s_pPanel->Refresh();
    BltVideoObjectEx(FRAME_BUFFER, IMAGE_BASE, 0, BASE_FRAME, 0, BASE_Y, BLT_TRANSPARENT, 0);
    // The base picture starts at y 436 and the panel at 443, so the base has just been drawn over
    // it. Marking the panel dirty brings it back on top.
    s_pPanel->fDirty = 1;
    s_pPanel->DrawAll();
    InvalidateScreen();
    return true;
}

void JournalScreenHandle()
{
    INT32 x = 0, y = 0;
    GetHookMousePosition(x, y);
    RegionMouseMove(x, y);
    InputEvent event{};
    while (GetInputEvent(&event))
    {
        // Mouse events go to the regions first, and only key presses that they did not take reach
        // HandleKey.
        if (RegionMouseButton(&event) || event.usType != KEY_DOWN)
            continue;
        HandleKey(event.uiParameter);
    }
    if (s_pPanel != nullptr)
        s_pPanel->DrawAll();
    RenderFrame();
}

bool JournalScreenUnload(bool)
{
    // Opened from a conversation: the main game screen reopens it on its
    // next frame.
    if (gMGSModes.fJournalReturn)
    {
        gMGSModes.fJournalReturn = 0;
        gXStatus.fNPCReturnRequest = 1;
    }
    ShutdownMouseRegions();
    ResetRegions();
    delete s_pPanel;
    // Both pointers are cleared because TurnPage, SetCounter, BuildVisible and the accessors below
    // test them for null.
    s_pPanel = nullptr;
    delete s_pVisible;
    s_pVisible = nullptr;
    return true;
}

bool JournalScreenShutdown()
{
    // The font gets its own palette back before the red copy is freed.
    if (s_iFont >= 0 && s_pFontPalette != nullptr)
        SetFontPalette(s_iFont, s_pFontPalette);
    s_pPaletteCopy.reset();
    return true;
}

// ---- for the tests ---------------------------------------------------------------------------

const std::vector<JournalEntry>& JournalVisibleEntries()
{
    // A static empty list, so that the returned reference stays valid when the screen is not
    // loaded.
    static const std::vector<JournalEntry> none;
    return s_pVisible != nullptr ? *s_pVisible : none;
}

INT32 JournalCurrentPage()
{
    return s_iPage;
}

INT32 JournalPageCount()
{
    // The count from the last journal refresh, 0 before the first one; the faction view does not
    // change it.
    return s_iPagesSeen;
}

const char16_t* JournalCounterText()
{
    return s_wzCounter;
}

JournalPanel* GetJournalPanel()
{
    return s_pPanel;
}

void SetJournalShowAll(bool fOn)
{
    // Only the flag changes here. The visible entries follow at the next BuildVisible, on loading
    // the screen or after a developer key.
    s_fShowAll = fOn ? 1 : 0;
}
