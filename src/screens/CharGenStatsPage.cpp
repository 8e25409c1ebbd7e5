// The stats page of character generation: class, race and gender selectors,
// the seven attribute rows and what follows from the choices.

#include <algorithm>

#include "game/Abilities.h"
#include "game/AttributesSkills.h"
#include "game/DeveloperMode.h"
#include "game/GameplayCode.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/VideoSurface.h"
#include "render/Video2.h"
#include "screens/CharGenInternal.h"
#include "ui/VideoObjectManager.h"

namespace
{
constexpr INT32 SELECTOR_COUNT = 3;
constexpr INT32 SEL_CLASS = 0;
constexpr INT32 SEL_RACE = 1;
constexpr INT32 SEL_GENDER = 2;
constexpr INT32 INFO_ROWS = 5;
// Compared with the record's race number. For this race the class selector is also switched off
// outside new mode, and the intro on the left uses text 231.
constexpr INT32 RACE_NO_CLASS_CHANGE = 15;
constexpr INT32 ROW_HEIGHT = 22;
constexpr INT32 LIST_WIDTH = 126;
// Adjust compares an attribute's current value with this after a raise. From 100 upwards it looks
// at the skill paired with that attribute.
constexpr UINT32 ATTRIBUTE_UNLOCK_VALUE = 100;
constexpr INT32 HIGHLIGHT_SHADE = 13;
constexpr INT32 PRIMARY_SHADE = 3;
constexpr INT32 GREYED_SHADE = 6;
constexpr UINT16 LIST_COLOUR = 0x2104;

// Page coordinates on the screen.
INT32 X(INT32 x)
{
    // Maps a page coordinate to a screen coordinate. Positions handed to controls whose parent is
    // the page stay page-relative, while direct drawing and the list panels, which have no parent
    // page, need this conversion.
    return CGS_PAGE_X + x;
}
INT32 Y(INT32 y)
{
    return CGS_PAGE_Y + y;
}

// One choice of a selector. Its index in the entries vector is also the value passed to the
// Chargen setters and compared with the record, so the entries must stay in the order of those
// numbers.
struct SelectorEntry
{
    INT32 iImage;
    INT32 iFirstFrame;
    INT32 iSecondFrame;
    UINT16 usText;
    // Decides which frame is drawn and whether Step may stop here. RefreshSelectors rewrites it,
    // so it follows the record rather than being fixed at creation.
    UINT8 fEnabled;
};

// Two frames for each class, indexed by class number: the first is drawn while the choice is
// available, the second while it is not. Class 2, for example, uses frame 8 when enabled and frame
// 9 when greyed.
constexpr INT32 CLASS_ICONS[PROF_COUNT][2] = {{10, 11}, {24, 25}, {8, 9},   {2, 3},   {16, 17},
                                              {20, 21}, {12, 13}, {28, 29}, {6, 7},   {0, 1},
                                              {18, 19}, {22, 23}, {4, 5},   {14, 15}, {26, 27}};
constexpr INT32 RACE_ICONS[PC_RACE_COUNT][2] = {{8, 9},   {4, 5},   {12, 13}, {16, 17},
                                                {14, 15}, {20, 21}, {0, 1},   {10, 11},
                                                {2, 3},   {18, 19}, {6, 7}};

// Page position, fallback look and help texts of one selector. The rows of SHAPES are positional
// initialisers, so a change in the order of these fields must be made there too.
struct SelectorShape
{
    INT32 x, y;
    // Text and frame pair shown while nothing is chosen. Draw takes these frames from image 270
    // instead of the image of an entry.
    INT32 iDefaultText, iDefaultFirst, iDefaultSecond;
    INT32 iHelpLeft, iHelpMain, iHelpRight;
};
// Indexed by selector id, so the rows must stay in the order class, race, gender. The selectors
// stand 51 pixels apart: 10, 61, 112.
constexpr SelectorShape SHAPES[SELECTOR_COUNT] = {
    {22, 10, 143, 2, 3, 247, 246, 248},
    {22, 61, 144, 0, 1, 250, 249, 251},
    {22, 112, 145, 4, 5, 253, 252, 254},
};

// Builds the choices with all of them enabled. Texts are consecutive from a base number, so class
// 3 gets text 679 and race 3 gets text 647.
std::vector<SelectorEntry> EntriesOf(INT32 iSelector)
{
    std::vector<SelectorEntry> entries;
    if (iSelector == SEL_CLASS)
        for (INT32 c = 0; c < INT32(PROF_COUNT); ++c)
            entries.push_back({267, CLASS_ICONS[c][0], CLASS_ICONS[c][1], UINT16(676 + c), 1});
    else if (iSelector == SEL_RACE)
        for (INT32 r = 0; r < INT32(PC_RACE_COUNT); ++r)
            entries.push_back({268, RACE_ICONS[r][0], RACE_ICONS[r][1], UINT16(644 + r), 1});
    else
    {
        entries.push_back({269, 0, 1, 721, 1});
        entries.push_back({269, 2, 3, 722, 1});
    }
    return entries;
}

class CGSStatsPage;

// A choice among a fixed list: arrows, a main button and a drop-down list.
class CGSSelector : public ControlListener
{
  public:
    CGSSelector(CGSStatsPage* pPage, INT32 iId);
    ~CGSSelector() override;

    void SetCurrent(INT32 iIndex);
    void Choose(INT32 iIndex);
    void Step(INT32 iDirection);
    void OpenList();
    void CloseList();
    bool ListOpen() const { return m_pList != nullptr && m_pList->fVisible; }
    bool MouseOverList(INT32 x, INT32 y) const;
    void SetEnabled(bool fEnabled);
    void Draw();
    void DrawList();

    void OnControl(ControlBase* pControl) override;
    void OnControlRight(ControlBase* pControl) override;

    INT32 iId;
    // Index into entries, or -1 for no choice. SetCurrent keeps it within that range, so a value
    // of 0 or more can index the vector directly.
    INT32 iCurrent = -1;
    std::vector<SelectorEntry> entries;
    TextButton* pLeft = nullptr;
    TextButton* pRight = nullptr;
    TextButton* pMain = nullptr;
    bool fEnabled = true;

  private:
    CGSStatsPage* m_pPage;
    // Null until the list is first opened. After that the panel is kept and only switched on and
    // off.
    std::unique_ptr<Panel> m_pList;
    // One button for each entry, at the same index as in entries. Empty until the first OpenList,
    // so loops over it do nothing before then.
    std::vector<TextButton*> m_rows;
};

// The page edits the record behind pCopy and the points in pState through the Chargen functions.
// The selectors and rows only mirror these two, so after a change they are brought up to date from
// the record, not the other way round.
class CGSStatsPage final : public CGSPage, public CGSValueRowListener
{
  public:
    CGSStatsPage(CGSScreen* pOwner, UINT32* puiSet) : CGSPage(pOwner, CGS_IMAGE_STATS_PAGE, puiSet)
    {
    }

    void Init(PCRecord* pCopyIn, ChargenState* pStateIn, INT32 iModeIn) override;
    void Show() override;
    // Only the input regions are switched off. The selectors, rows and their state remain, and
    // Show switches the regions back on.
    void Hide() override { PanelEnableRegions(false); }
    void Reset() override;
    void GetButtonStates(bool* pfCanGoOn, bool* pfCanReset) override;
    bool OnInput(const InputEvent& event) override;
    void Refresh() override;
    void FullRedraw() override;
    void PanelDraw() override;
    void AutoFill() override;
    void RaiseBonus() override;

    // Called with the row whose value is to change and a signed step. The row's id is the
    // attribute number.
    void Adjust(CGSValueRow* pRow, INT32 iDelta) override;
    void Info(CGSValueRow* pRow) override;

    void OnSelect(CGSSelector* pSelector, INT32 iIndex);
    void OnOpen(CGSSelector* pSelector);
    void OnClose(CGSSelector* pSelector);
    void OnInfo(CGSSelector* pSelector, INT32 iIndex);
    void InfoRow(INT32 iRow) { pScreen->OpenStatInfo(iRow); }

  private:
    void RefreshSelectors();
    void UpdateRows();
    void DrawContents();
    void DrawLeftColumn();
    bool ClassChosen() const { return pCopy->iProfession >= 0; }
    bool RaceChosen() const { return pCopy->iRace >= 0; }

    std::array<std::unique_ptr<CGSSelector>, SELECTOR_COUNT> m_selectors;
    std::array<TextButton*, INFO_ROWS> m_infoRows{};
    // Set once the attribute rows have been shown, so that later class or race choices do not show
    // them again.
    bool m_fRowsShown = false;
    // The last plus state handed to the rows. It lets GetButtonStates touch them only when that
    // state changes.
    bool m_fPlusAllowed = true;

    // The info rows react to the right button only. The listener finds the row by comparing
    // pointers and passes its index on as the number of the info to open.
    class InfoRowListener final : public ControlListener
    {
      public:
        explicit InfoRowListener(CGSStatsPage* p) : m_p(p) {}
        void OnControl(ControlBase*) override {}
        void OnControlRight(ControlBase* pControl) override
        {
            for (INT32 i = 0; i < INFO_ROWS; ++i)
                if (m_p->m_infoRows[size_t(i)] == pControl)
                    m_p->InfoRow(i);
        }

      private:
        CGSStatsPage* m_p;
    } m_infoListener{this};

    friend class CGSSelector;
};

// ---- the selector ----------------------------------------------------------------------

CGSSelector::CGSSelector(CGSStatsPage* pPage, INT32 iSelector)
    : iId(iSelector), entries(EntriesOf(iSelector)), m_pPage(pPage)
{
    const SelectorShape& s = SHAPES[iSelector];
    pLeft = new TextButton(pPage, -1, s.x + 1, s.y + 4, 0, 0, CGS_IMAGE_BUTTONS, 0, 0, 2, 1, 4, 3);
    pRight =
        new TextButton(pPage, -1, s.x + 159, s.y + 4, 0, 0, CGS_IMAGE_BUTTONS, 0, 5, 7, 6, 9, 8);
    pMain =
        new TextButton(pPage, -1, s.x + 28, s.y + 4, 0, 0, CGS_IMAGE_STATS_PAGE, 0, 1, 1, 2, 2, 3);
    // The toggle style gives the main button a lasting selected state. OnControl reads it after a
    // click to tell opening from closing.
    pMain->AddStyle(BUTTON_TOGGLE);
    pLeft->ButtonSetHelpText(s.iHelpLeft);
    pMain->ButtonSetHelpText(s.iHelpMain);
    pRight->ButtonSetHelpText(s.iHelpRight);
    for (TextButton* pButton : {pLeft, pRight, pMain})
    {
        pButton->pListener = this;
        pButton->ButtonEnable(true);
    }
}

// The three buttons were created with new on the page and are deleted here. This happens while the
// page's base part still exists, because the selectors are members of the derived class and go
// first.
CGSSelector::~CGSSelector()
{
    m_pList.reset();
    for (TextButton* pButton : {pMain, pRight, pLeft})
        delete pButton;
}

// Sets the index without telling the page, so RefreshSelectors can use it without starting another
// change. An index outside the list becomes -1: with 11 entries, race 15 gives -1 and Draw falls
// back to the default picture and text.
void CGSSelector::SetCurrent(INT32 iIndex)
{
    iCurrent = iIndex >= 0 && iIndex < INT32(entries.size()) ? iIndex : -1;
}

// The user's way of choosing. The page is told only when the index really changes and is valid, so
// picking the current entry again does not run the Chargen setter a second time.
void CGSSelector::Choose(INT32 iIndex)
{
    const INT32 iOld = iCurrent;
    SetCurrent(iIndex);
    m_pPage->fDirty = 1;
    if (iCurrent != iOld && iCurrent >= 0)
        m_pPage->OnSelect(this, iCurrent);
}

void CGSSelector::Step(INT32 iDirection)
{
    const INT32 n = INT32(entries.size());
    // With no choice yet, the search starts just outside the list, so the first step right tries
    // entry 0 and the first step left tries entry n - 1.
    const INT32 iFrom = iCurrent < 0 ? (iDirection > 0 ? -1 : n) : iCurrent;
    // Skips disabled entries. With entries 0 to 4, current 1 and entry 2 disabled, a step right
    // chooses 3.
    for (INT32 i = iFrom + iDirection; i >= 0 && i < n; i += iDirection)
        if (entries[size_t(i)].fEnabled)
            return Choose(i);
    // Round the end: the first enabled entry from the other side.
    for (INT32 i = iDirection > 0 ? 0 : n - 1; i != iFrom && i >= 0 && i < n; i += iDirection)
        if (entries[size_t(i)].fEnabled)
            return Choose(i);
}

bool CGSSelector::MouseOverList(INT32 x, INT32 y) const
{
    if (!ListOpen())
        return false;
    // The right and bottom edges do not belong to the list, as in the other rectangle tests on
    // this page.
    if (x >= m_pList->x1 && x < m_pList->x2 && y >= m_pList->y1 && y < m_pList->y2)
        return true;
    // The gender list sits right below its main button.
    const ControlRect main = pMain->ScreenRect();
    return iId == SEL_GENDER && x >= main.x1 && x < main.x2 && y >= main.y1 && y < main.y2;
}

void CGSSelector::OpenList()
{
    const SelectorShape& s = SHAPES[iId];
    const INT32 n = INT32(entries.size());
    // The panel and its rows are built on first use. The number of entries is fixed by the
    // constructor, so the same rows serve each later opening.
    if (!m_pList)
    {
        m_pList = std::make_unique<Panel>();
        m_pList->PanelInit(X(s.x + 158), Y(s.y + 1), X(s.x + 284), Y(s.y + ROW_HEIGHT * n + 5),
                           NO_IMAGE, 0, 0);
        m_pList->PanelCreateRegionSet(CGSSelectorRegionSet(iId));
        INT32 y = 0;
        for (INT32 i = 0; i < n; ++i)
        {
            // The first and last row are 2 pixels taller, which makes the rows fill the panel
            // exactly. With 11 entries they take 2 * 24 + 9 * 22 = 246 pixels, the same as the
            // panel's 22 * 11 + 4.
            const INT32 h = (i == 0 || i == n - 1) ? ROW_HEIGHT + 2 : ROW_HEIGHT;
            auto* pRow = new TextButton(m_pList.get(), -1, 0, y, LIST_WIDTH, y + h, NO_IMAGE, 0,
                                        NO_FRAME, NO_FRAME, NO_FRAME, NO_FRAME, NO_FRAME);
            pRow->pListener = this;
            m_rows.push_back(pRow);
            y += h;
        }
    }
    // Done at each opening, not just at creation, because the available entries may have changed
    // since the list was last open.
    for (INT32 i = 0; i < n; ++i)
    {
        m_rows[size_t(i)]->ButtonEnable(true);
        m_rows[size_t(i)]->SetEnabled(entries[size_t(i)].fEnabled != 0);
    }
    m_pList->PanelEnable(true);
    m_pList->PanelEnableRegions(true);
    m_pPage->OnOpen(this);
}

void CGSSelector::CloseList()
{
    // Makes repeated calls harmless. RefreshSelectors closes all lists, and without this test each
    // closed one would still run OnClose and its full redraw.
    if (!ListOpen())
        return;
    m_pList->PanelEnableRegions(false);
    m_pList->PanelEnable(false);
    // A list can also be closed by a row or by a press elsewhere, and then the toggle is still
    // selected. Left that way, the next click would deselect it and close instead of opening the
    // list.
    if (pMain->IsSelected())
        pMain->Deselect(false);
    m_pPage->OnClose(this);
}

// Switches the whole selector, unlike the flag in an entry, which concerns a single choice. Draw
// also reads it to pick the second frame of the picture.
void CGSSelector::SetEnabled(bool fOn)
{
    fEnabled = fOn;
    for (TextButton* pButton : {pLeft, pRight, pMain})
        pButton->SetEnabled(fOn);
}

void CGSSelector::Draw()
{
    const SelectorShape& s = SHAPES[iId];
    const bool fChosen = iCurrent >= 0;
    // A copy, because without a choice there is no entry to refer to and a temporary one is built
    // from the selector's shape.
    const SelectorEntry entry =
        fChosen ? entries[size_t(iCurrent)]
                : SelectorEntry{270, s.iDefaultFirst, s.iDefaultSecond, UINT16(s.iDefaultText), 1};
    const ControlRect main = pMain->ScreenRect();
    BltVideoObject(FRAME_BUFFER, entry.iImage, 0, fEnabled ? entry.iFirstFrame : entry.iSecondFrame,
                   main.x1 + 2, main.y1 + 1, BLT_TRANSPARENT, 0);
    CGSPrint(X(s.x + 53), Y(s.y + 4), X(s.x + 154), Y(s.y + 26), CGSText(entry.usText),
             LABEL_LEFT | LABEL_VCENTRE | LABEL_SINGLE_LINE);
}

void CGSSelector::DrawList()
{
    if (!ListOpen())
        return;
    ColorFillVideoSurface(FRAME_BUFFER, m_pList->x1, m_pList->y1, m_pList->x2, m_pList->y2,
                          LIST_COLOUR);
    for (size_t i = 0; i < m_rows.size(); ++i)
    {
        const ControlRect r = m_rows[i]->ScreenRect();
        const SelectorEntry& entry = entries[i];
        BltVideoObject(FRAME_BUFFER, entry.iImage, 0,
                       entry.fEnabled ? entry.iFirstFrame : entry.iSecondFrame, r.x1 + 2, r.y1 + 1,
                       BLT_TRANSPARENT, 0);
        // Being disabled wins over hovering, so a greyed row does not light up under the mouse.
        const INT32 iShade = !entry.fEnabled          ? GREYED_SHADE
                             : m_rows[i]->fHover != 0 ? HIGHLIGHT_SHADE
                                                      : LABEL_DEFAULT_SHADE;
        CGSPrint(r.x1 + 25, r.y1, r.x2, r.y2, CGSText(entry.usText),
                 LABEL_LEFT | LABEL_VCENTRE | LABEL_SINGLE_LINE, iShade);
    }
    // The list is painted straight into the frame buffer, so its rectangle has to be marked for
    // the screen update here.
    InvalidateScreenRect(m_pList->x1, m_pList->y1, m_pList->x2, m_pList->y2, 0);
}

void CGSSelector::OnControl(ControlBase* pControl)
{
    if (pControl == pLeft)
        Step(-1);
    else if (pControl == pRight)
        Step(+1);
    else if (pControl == pMain)
    {
        // The toggle has already changed when this runs: selected means that this click asked for
        // the list, deselected that it should go.
        if (pMain->IsSelected())
            OpenList();
        else
            CloseList();
    }
    else
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i] == pControl)
            {
                // The list is closed before the choice is made, so the page's controls are enabled
                // again by the time OnSelect updates and redraws them.
                CloseList();
                Choose(INT32(i));
                return;
            }
}

// A right click opens information without choosing anything. The main button needs a current
// choice, while a list row gives its own index.
void CGSSelector::OnControlRight(ControlBase* pControl)
{
    if (pControl == pMain && iCurrent >= 0)
        m_pPage->OnInfo(this, iCurrent);
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i] == pControl)
            m_pPage->OnInfo(this, INT32(i));
}

// ---- the page ------------------------------------------------------------------------------

void CGSStatsPage::Init(PCRecord* pCopyIn, ChargenState* pStateIn, INT32 iModeIn)
{
    // The base goes first, since the code below reads iMode, pCopy and pState.
    CGSPage::Init(pCopyIn, pStateIn, iModeIn);
    for (INT32 i = 0; i < SELECTOR_COUNT; ++i)
        m_selectors[size_t(i)] = std::make_unique<CGSSelector>(this, i);
    // Outside new mode race and gender are fixed. The class can still be changed, except for the
    // one race that forbids it.
    if (iMode != CGS_MODE_NEW)
    {
        m_selectors[SEL_RACE]->SetEnabled(false);
        m_selectors[SEL_GENDER]->SetEnabled(false);
        m_selectors[SEL_CLASS]->SetEnabled(pCopy->iRace != RACE_NO_CLASS_CHANGE);
    }
    for (UINT32 a = 0; a < ATTR_COUNT; ++a)
    {
        auto pRow = std::make_unique<CGSValueRow>(this, this, INT32(a), 229, 27 + 14 * INT32(a),
                                                  false, CGS_HELP_ROW);
        pRow->SetName(CGSText(INT32(TEXT_ATTRIBUTE_NAME + a)), LABEL_DEFAULT_SHADE);
        // The row gets functions instead of numbers, so it can read the record and the points as
        // they are at that moment. The attribute number is captured by value because the loop
        // variable is gone by then.
        pRow->SetValues([this, a] { return INT32(pCopy->Attribute[a].uiCurrent); },
                        [this, a] { return pState->iAttrSpent[a]; },
                        [this, a] { return pState->iAttrCap[a]; });
        rows.push_back(std::move(pRow));
    }
    for (INT32 i = 0; i < INFO_ROWS; ++i)
    {
        auto* pButton = new TextButton(this, -1, 243, 186 + 14 * i, 405, 198 + 14 * i, NO_IMAGE, 0,
                                       NO_FRAME, NO_FRAME, NO_FRAME, NO_FRAME, NO_FRAME);
        pButton->pListener = &m_infoListener;
        pButton->ButtonSetHelpText(CGS_HELP_ROW);
        m_infoRows[size_t(i)] = pButton;
    }
}

void CGSStatsPage::Show()
{
    PanelEnableRegions(true);
    RefreshSelectors();
    // A record that already has a class or race shows its attribute rows at once. Otherwise they
    // wait for the first such choice in OnSelect.
    if (ClassChosen() || RaceChosen())
    {
        m_fRowsShown = true;
        for (auto& pRow : rows)
            pRow->Show(true);
        UpdateRows();
    }
    for (TextButton* pButton : m_infoRows)
        pButton->ButtonEnable(true);
    fStaticDirty = fCountersDirty = 1;
}

void CGSStatsPage::Reset()
{
    ChargenResetAttributes(pCopy, pState);
    FullRedraw();
    pScreen->UpdateNavButtons(this);
    UpdateRows();
}

void CGSStatsPage::GetButtonStates(bool* pfCanGoOn, bool* pfCanReset)
{
    // Going on needs the attributes done and a class, a race and a gender chosen. Unset choices
    // are negative and fail these tests.
    const bool fCanGoOn = pState->fAttrDone && pCopy->iProfession >= 0 && pCopy->iRace >= 0 &&
                          (pCopy->iGender == GENDER_MALE || pCopy->iGender == GENDER_FEMALE);
    *pfCanGoOn = fCanGoOn;
    *pfCanReset = pState->iAttrPointsLeft < pState->iAttrPoints;
    // Plus buttons are allowed exactly while the page is incomplete, so equal flags mean that the
    // rows are out of date. Example: plus allowed is true and the page becomes complete, so it
    // turns false and each row is updated once.
    if (m_fPlusAllowed == fCanGoOn)
    {
        m_fPlusAllowed = !fCanGoOn;
        for (auto& pRow : rows)
        {
            pRow->fPlusAllowed = m_fPlusAllowed;
            pRow->Update();
        }
    }
}

bool CGSStatsPage::OnInput(const InputEvent& event)
{
    if (event.usType != LEFT_BUTTON_DOWN && event.usType != RIGHT_BUTTON_DOWN)
        return false;
    const INT32 x = EventPositionX(event.uiPosition), y = EventPositionY(event.uiPosition);
    for (auto& pSelector : m_selectors)
        if (pSelector->ListOpen() && !pSelector->MouseOverList(x, y))
        {
            // The main button's own click closes its list.
            const ControlRect main = pSelector->pMain->ScreenRect();
            // A press on the main button is left to the toggle. Closing here would deselect it,
            // and the click that follows would select it again and reopen the list.
            if (!(x >= main.x1 && x < main.x2 && y >= main.y1 && y < main.y2))
                pSelector->CloseList();
        }
    return false;
}

void CGSStatsPage::Refresh()
{
    RefreshSelectors();
    UpdateRows();
}

void CGSStatsPage::FullRedraw()
{
    CGSPage::FullRedraw();
    // The selectors exist only after Init has created them, hence the null test.
    for (auto& pSelector : m_selectors)
        if (pSelector)
            for (TextButton* pButton : {pSelector->pLeft, pSelector->pRight, pSelector->pMain})
                pButton->ControlRedraw(false);
}

void CGSStatsPage::RefreshSelectors()
{
    CGSSelector& classes = *m_selectors[SEL_CLASS];
    CGSSelector& genders = *m_selectors[SEL_GENDER];
    if (iMode == CGS_MODE_NEW)
    {
        // Entry 0 is the male choice. It is greyed for a women-only class and comes back when
        // another class is chosen.
        genders.entries[0].fEnabled = pCopy->iProfession == PROFESSION_WOMEN_ONLY ? 0 : 1;
        for (auto& entry : classes.entries)
            entry.fEnabled = 1;
    }
    else
    {
        // Outside new mode the class choices depend on the record, so they are asked for again at
        // each refresh.
        UINT8 afAvailable[PROF_COUNT] = {};
        ChargenClassAvailability(pCopy, pState, afAvailable);
        for (size_t c = 0; c < PROF_COUNT; ++c)
            classes.entries[c].fEnabled = afAvailable[c];
    }
    // The record has the last word: if a setter changed more than the choice it was called for,
    // the selectors show the result.
    classes.SetCurrent(pCopy->iProfession);
    m_selectors[SEL_RACE]->SetCurrent(pCopy->iRace);
    genders.SetCurrent(pCopy->iGender);
    for (auto& pSelector : m_selectors)
        pSelector->CloseList();
    fDirty = 1;
}

void CGSStatsPage::UpdateRows()
{
    for (auto& pRow : rows)
        pRow->Update();
    fCountersDirty = 1;
    fDirty = 1;
}

// The setter must run before the refresh, which reads the record back. Gender skips the row
// update, while class and race also reveal the rows the first time.
void CGSStatsPage::OnSelect(CGSSelector* pSelector, INT32 iIndex)
{
    if (pSelector->iId == SEL_CLASS)
        ChargenSetClass(pCopy, pState, iIndex);
    else if (pSelector->iId == SEL_RACE)
        ChargenSetRace(pCopy, pState, iIndex);
    else
        ChargenSetGender(pCopy, pState, iIndex);
    fCountersDirty = 1;
    RefreshSelectors();
    if (pSelector->iId != SEL_GENDER)
    {
        if (!m_fRowsShown)
        {
            m_fRowsShown = true;
            for (auto& pRow : rows)
                pRow->Show(true);
        }
        UpdateRows();
    }
    pScreen->UpdateNavButtons(this);
    pScreen->fHeaderDirty = 1;
    FullRedraw();
}

void CGSStatsPage::OnOpen(CGSSelector* pSelector)
{
    // An open list starts beside its own right arrow and hangs down over those of the selectors
    // below. These arrows are disabled so that a click on the list does not reach them; arrows
    // higher up stay usable.
    for (INT32 i = pSelector->iId; i < SELECTOR_COUNT; ++i)
        m_selectors[size_t(i)]->pRight->ButtonEnable(false);
    // The list reaches from page x 180 to 306, while the attribute rows start at 229 and the info
    // rows at 243. Both would otherwise compete with it for the mouse.
    for (auto& pRow : rows)
        pRow->pRow->ButtonEnable(false);
    for (TextButton* pButton : m_infoRows)
        pButton->ButtonEnable(false);
    fDirty = 1;
}

void CGSStatsPage::OnClose(CGSSelector*)
{
    for (auto& pSelector : m_selectors)
        pSelector->pRight->ButtonEnable(true);
    // Rows not yet shown must stay disabled, so their visibility decides and not a plain true.
    for (auto& pRow : rows)
        pRow->pRow->ButtonEnable(pRow->Visible());
    for (TextButton* pButton : m_infoRows)
        pButton->ButtonEnable(true);
    FullRedraw();
}

// Gender has no information page, so a right click there does nothing.
void CGSStatsPage::OnInfo(CGSSelector* pSelector, INT32 iIndex)
{
    if (pSelector->iId == SEL_CLASS)
        pScreen->OpenClassInfo(iIndex);
    else if (pSelector->iId == SEL_RACE)
        pScreen->OpenRaceInfo(iIndex);
}

void CGSStatsPage::Adjust(CGSValueRow* pRow, INT32 iDelta)
{
    pRow->fDirty = true;
    fCountersDirty = 1;
    const UINT32 a = UINT32(pRow->RowId());
    ChargenAdjustAttribute(pCopy, pState, a, iDelta);
    UpdateRows();
    FullRedraw();
    pScreen->UpdateNavButtons(this);
    // Each attribute is paired with one skill, in the same order. The test follows the adjustment,
    // so it sees the new value, and lowering an attribute never announces a skill.
    const UINT32 uiSkill = FIRST_ATTRIBUTE_SKILL + a;
    if (iDelta > 0 && pCopy->Attribute[a].uiCurrent >= ATTRIBUTE_UNLOCK_VALUE &&
        SkillUsable(pCopy, uiSkill))
        pScreen->ShowSkillUnlocked(INT32(a), INT32(uiSkill));
}

void CGSStatsPage::Info(CGSValueRow* pRow)
{
    pScreen->OpenAttributeInfo(pRow->RowId());
}

// Only missing choices are filled at random; what the player has picked stays. The class comes
// before the gender because a women-only class leaves just one gender to choose.
void CGSStatsPage::AutoFill()
{
    if (pCopy->iProfession < 0)
        ChargenSetClass(pCopy, pState, Random(PROF_COUNT));
    if (pCopy->iRace < 0)
        ChargenSetRace(pCopy, pState, Random(PC_RACE_COUNT));
    if (pCopy->iGender < 0)
        ChargenSetGender(pCopy, pState,
                         pCopy->iProfession == PROFESSION_WOMEN_ONLY ? GENDER_FEMALE
                                                                     : INT32(Random(2)));
    // Runs after class, race and gender are all set, so the points are spent for the finished
    // combination.
    ChargenAutoAttributes(pCopy, pState);
    m_fRowsShown = true;
    for (auto& pRow : rows)
        pRow->Show(true);
    Refresh();
    FullRedraw();
    pScreen->UpdateNavButtons(this);
}

// Adds attribute points through five single steps, then refreshes the rows, counters and
// navigation buttons once for all of them.
void CGSStatsPage::RaiseBonus()
{
    for (INT32 i = 0; i < 5; ++i)
        ChargenStepAttributePoints(pCopy, pState, true);
    Refresh();
    FullRedraw();
    pScreen->UpdateNavButtons(this);
}

// ---- drawing -------------------------------------------------------------------------------

void CGSStatsPage::DrawLeftColumn()
{
    const INT32 iIntro = iMode == CGS_MODE_NEW                  ? 229
                         : pCopy->iRace == RACE_NO_CLASS_CHANGE ? 231
                                                                : 230;
    // This column lies outside the page area, so its numbers are screen coordinates and do not go
    // through X and Y.
    CGSPrint(4, 236, 194, 354, CGSText(iIntro));
    CGSPrint(4, 354, 143, 377, CGSText(226), LABEL_LEFT | LABEL_VCENTRE);
    CGSPrint(4, 388, 143, 411, CGSText(228), LABEL_LEFT | LABEL_VCENTRE);
}

void CGSStatsPage::DrawContents()
{
    CGSPrint(X(229), Y(14), X(424), Y(26), CGSText(150), LABEL_CENTRE | LABEL_SINGLE_LINE);
    if (RaceChosen())
        CGSPrint(X(249), Y(126), X(271), Y(138),
                 FormatToWideString(u"%d", pState->iAttrPointsLeft).c_str(),
                 LABEL_RIGHT | LABEL_SINGLE_LINE);
    CGSPrint(X(278), Y(126), X(424), Y(138), CGSText(135), LABEL_LEFT | LABEL_SINGLE_LINE);

    CGSPrint(X(26), Y(172), X(228), Y(184), CGSText(177), LABEL_CENTRE | LABEL_SINGLE_LINE);
    if (ClassChosen() || RaceChosen())
    {
        std::vector<WideString> lines;
        if (ClassChosen())
            lines.push_back(FormatToWideString(
                u"%s %s", CGSText(INT32(TEXT_SKILL_NAME) + gPrimarySkill[pCopy->iProfession]),
                CGSText(178)));
        for (UINT32 a = 0; a < ABILITY_COUNT; ++a)
            if (CharHasAbility(pCopy, a))
                lines.push_back(WideString(CGSText(808 + INT32(a))));
        // From eight lines on the spacing shrinks from 14 to 13 pixels. Between 187 and 307 that
        // makes room for nine lines, the ninth ending at 304; a tenth would end at 317 and is
        // dropped.
        const INT32 iStep = lines.size() >= 8 ? 13 : 14;
        INT32 y = 187;
        for (const WideString& line : lines)
        {
            if (y + iStep > 307)
                break;
            CGSPrint(X(29), Y(y), X(230), Y(y + iStep), line.c_str(),
                     LABEL_LEFT | LABEL_SINGLE_LINE);
            y += iStep;
        }
    }
    CGSPrint(X(243), Y(172), X(423), Y(184), CGSText(166), LABEL_CENTRE | LABEL_SINGLE_LINE);
    constexpr INT32 STAT_TEXTS[INFO_ROWS] = {167, 169, 237, 173, 175};
    // The values match STAT_TEXTS by position. The spell point preview is asked for only once
    // there is a race, and carry capacity is shown divided by 10 with the rest cut off, so 1234
    // appears as 123.
    const INT32 aiValues[INFO_ROWS] = {INT32(pCopy->uiHPMax), INT32(pCopy->uiStaminaMax),
                                       RaceChosen() ? ChargenSpellPointPreview(pCopy, pState) : 0,
                                       pCopy->iArmorClass, INT32(pCopy->uiCarryCapacity / 10)};
    for (INT32 i = 0; i < INFO_ROWS; ++i)
    {
        const INT32 y = 186 + 14 * i;
        CGSPrint(X(248), Y(y), X(405), Y(y + 12), CGSText(STAT_TEXTS[i]),
                 LABEL_LEFT | LABEL_SINGLE_LINE);
        if (RaceChosen())
            CGSPrint(X(248), Y(y), X(405), Y(y + 12),
                     FormatToWideString(u"%d", aiValues[i]).c_str(),
                     LABEL_RIGHT | LABEL_SINGLE_LINE);
    }
    CGSPrint(X(26), Y(320), X(228), Y(332), CGSText(185), LABEL_CENTRE | LABEL_SINGLE_LINE);
    constexpr INT32 RESISTANCE_FRAMES[6] = {3, 8, 8, 1, 14, 11};
    for (INT32 i = 0; i < 6; ++i)
    {
        // The six resistances fill three columns of two, going down first: index 0 is at 57, 343,
        // index 1 at 57, 369 and index 2 at 120, 343.
        const INT32 x = 57 + 63 * (i / 2), y = i % 2 == 0 ? 343 : 369;
        BltVideoObject(FRAME_BUFFER, 403 + i, 0, RESISTANCE_FRAMES[i], X(35 + 63 * (i / 2)),
                       Y(i % 2 == 0 ? 341 : 367), BLT_TRANSPARENT, 0);
        if (ClassChosen() || RaceChosen())
        {
            const INT32 iValue = pCopy->Resistance[i].iCurrent;
            // Shown as the difference from 25: a value of 30 reads +5, 15 reads -10, and exactly
            // 25 is a dash.
            const WideString text =
                iValue == 25 ? WideString(u"-") : FormatToWideString(u"%+d", iValue - 25);
            CGSPrint(X(x), Y(y), X(x + 33), Y(y + 12), text.c_str(),
                     LABEL_CENTRE | LABEL_SINGLE_LINE);
        }
    }
    CGSPrint(X(243), Y(288), X(423), Y(300), CGSText(179), LABEL_CENTRE | LABEL_SINGLE_LINE);
    if (ClassChosen())
    {
        INT32 y = 303;
        CGSPrint(X(246), Y(y), X(423), Y(y + 12),
                 CGSText(INT32(TEXT_SKILL_NAME) + gPrimarySkill[pCopy->iProfession]),
                 LABEL_LEFT | LABEL_SINGLE_LINE, PRIMARY_SHADE);
        for (INT32 k = 0; k < 4; ++k)
        {
            const INT32 iSkill = gListedSkills[pCopy->iProfession][k];
            // A negative number marks an empty place. It is skipped before y moves on, so the list
            // has no gaps.
            if (iSkill < 0)
                continue;
            y += 14;
            CGSPrint(X(246), Y(y), X(423), Y(y + 12), CGSText(INT32(TEXT_SKILL_NAME) + iSkill),
                     LABEL_LEFT | LABEL_SINGLE_LINE);
        }
        CGSPrint(X(262), Y(377), X(284), Y(389),
                 FormatToWideString(u"%d", pState->iSkillPointsLeft).c_str(),
                 LABEL_RIGHT | LABEL_SINGLE_LINE);
    }
    CGSPrint(X(291), Y(377), X(424), Y(389), CGSText(135), LABEL_LEFT | LABEL_SINGLE_LINE);
}

void CGSStatsPage::PanelDraw()
{
    // Read before the base draws, so the decision below does not depend on what the base does with
    // the flag.
    const bool fWhole = fDirty != 0;
    CGSPage::PanelDraw();
    if (!fVisible)
        return;
    if (fWhole)
    {
        DrawContents();
        for (auto& pSelector : m_selectors)
            pSelector->Draw();
    }
    // The left column and the counters have flags of their own, because they lie outside the page
    // area and need no redraw each time the page does.
    if (fStaticDirty)
    {
        DrawLeftColumn();
        fStaticDirty = 0;
    }
    if (fCountersDirty)
    {
        CGSPrintCounter(143, 354, 191, 377,
                        FormatToWideString(u"%d", pState->iAttrMaxSpend).c_str());
        const WideString points =
            pState->iAttrPoints < 1
                ? WideString(u"0/0")
                : FormatToWideString(u"%d/%d", pState->iAttrPointsLeft, pState->iAttrPoints);
        CGSPrintCounter(143, 388, 191, 411, points.c_str());
        fCountersDirty = 0;
    }
    // Drawn last so that an open list covers the page, and on each call, not only when the page is
    // dirty, so the row under the mouse can change its shade.
    for (auto& pSelector : m_selectors)
        pSelector->DrawList();
}
} // namespace

std::unique_ptr<CGSPage> CreateStatsPage(CGSScreen* pScreen, UINT32* puiRegionSet)
{
    return std::make_unique<CGSStatsPage>(pScreen, puiRegionSet);
}
