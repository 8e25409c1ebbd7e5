// The portrait page of character generation: portrait, personality and
// voice, a sample of the voice, and the full and short names; and the
// portrait table the party screen shares.

#include <algorithm>
#include <cstring>

#include "game/CharGeneration.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/VideoSurface.h"
#include "render/Video2.h"
#include "screens/CharGenInternal.h"
#include "ui/VideoObjectManager.h"
#include "ui/dialogs/EntryFields.h"

namespace
{
// Group of portraits 0 to 79.
constexpr INT8 PORTRAIT_GROUPS[PORTRAIT_COUNT] = {
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  1,  1,  1,  1,  1,  1,  2,  2,
    2,  2,  2,  2,  3,  3,  3,  3,  4,  4,  4,  4,  5,  5,  5,  5,  6,  6,  6,  6,
    7,  7,  7,  7,  8,  8,  8,  8,  9,  9,  9,  9,  10, 10, 10, 10, 11, 11, 10, 11,
    11, 11, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 0,  0,  1,  1};
// Indexed by the same portrait numbers as PORTRAIT_GROUPS, with values 0 to 2. PortraitFacing does
// the range check, so go through it rather than indexing here.
constexpr INT8 PORTRAIT_FACINGS[PORTRAIT_COUNT] = {
    1, 0, 2, 0, 1, 2, 2, 0, 0, 1, 0, 0, 1, 1, 2, 1, 1, 0, 1, 2, 1, 1, 1, 2, 1, 2, 0,
    1, 1, 1, 1, 0, 0, 1, 1, 0, 1, 2, 0, 2, 0, 2, 2, 2, 0, 2, 2, 1, 2, 1, 1, 1, 2, 1,
    2, 1, 0, 2, 2, 1, 0, 0, 2, 1, 1, 2, 2, 1, 0, 1, 1, 2, 0, 1, 0, 0, 0, 2, 1, 0};

// One row of the browsing table. Slots past iCount are zero, and 0 is a real portrait number, so a
// search has to stop at iCount.
struct OfferedGroup
{
    INT32 iCount;
    INT32 aiPortraits[14];
};
// The row number is the group number and the order in a row is the browsing order, which need not
// be numeric: 76 comes between 3 and 4. A portrait listed in row g must also have g in
// PORTRAIT_GROUPS, or the arrows lose their place in the row.
constexpr OfferedGroup OFFERED[PORTRAIT_GROUP_COUNT] = {
    {14, {0, 1, 2, 3, 76, 4, 5, 6, 7, 8, 9, 77, 10, 11}},
    {8, {12, 13, 14, 78, 15, 16, 17, 79}},
    {6, {18, 19, 20, 21, 22, 23}},
    {4, {24, 25, 26, 27}},
    {4, {28, 29, 30, 31}},
    {4, {32, 33, 34, 35}},
    {4, {36, 37, 38, 39}},
    {4, {40, 41, 42, 43}},
    {4, {44, 45, 46, 47}},
    {4, {48, 49, 50, 51}},
    {4, {52, 53, 54, 55}},
    {2, {56, 57}},
};

constexpr INT32 PERSONALITY_COUNT = 9;
constexpr INT32 VOICE_COUNT = 2;
// These numbers must match the order of the two AddEntryField calls in Show, which pass no number
// of their own.
constexpr UINT8 FULL_NAME_FIELD = 0;
constexpr UINT8 SHORT_NAME_FIELD = 1;
constexpr UINT8 FULL_NAME_LENGTH = 39;
constexpr UINT8 SHORT_NAME_LENGTH = 9;
// Time for one picture of the sample animation; its three pictures take 1200 ms in all.
constexpr UINT32 SAMPLE_FRAME_MS = 400;
constexpr UINT32 KEY_TAB = 9;
constexpr UINT8 ENTRY_STYLE = 0;

// Works directly on the screen's working record through pCopy. The controls write to the record,
// set a dirty flag for PanelDraw and have the screen recheck its Next button.
class CGSPortraitPage final : public CGSPage, public ButtonGroupListener
{
  public:
    CGSPortraitPage(CGSScreen* pOwner, UINT32* puiSet)
        : CGSPage(pOwner, CGS_IMAGE_PORTRAIT_PAGE, puiSet)
    {
    }

    void Init(PCRecord* pCopyIn, ChargenState* pStateIn, INT32 iModeIn) override;
    void Show() override;
    void Hide() override;
    void Reset() override;
    // Both names need at least one character before Next works. Portrait, personality and voice
    // are not tested here.
    void GetButtonStates(bool* pfCanGoOn, bool* pfCanReset) override
    {
        *pfCanGoOn = pCopy->wszFullName[0] != 0 && pCopy->wszName[0] != 0;
        *pfCanReset = true;
    }
    bool OnInput(const InputEvent& event) override;
    void Refresh() override;
    void PanelDraw() override;

    void OnButtonGroup(ButtonGroup* pGroup, INT32 iSelected) override;

  private:
    // Forwards clicks to the page, which is itself a ButtonGroupListener but not a
    // ControlListener. It stores just the pointer, so it can be built while the page is still
    // under construction.
    class Buttons final : public ControlListener
    {
      public:
        explicit Buttons(CGSPortraitPage* p) : m_p(p) {}
        void OnControl(ControlBase* pControl) override { m_p->OnButton(pControl); }

      private:
        CGSPortraitPage* m_p;
    } m_buttons{this};

    void OnButton(ControlBase* pControl);
    void SetPortrait(INT32 iPortrait);
    void CopyFieldToName(UINT8 ubField);

    TextButton* m_pNextGroup = nullptr;
    TextButton* m_pPreviousGroup = nullptr;
    TextButton* m_pNextPortrait = nullptr;
    TextButton* m_pPreviousPortrait = nullptr;
    TextButton* m_pSample = nullptr;
    ButtonGroup m_personalities;
    ButtonGroup m_voices;
    // The moment the next animation picture is due, as given by ClockAfter; read only while
    // m_fSamplePlaying is set.
    UINT32 m_uiSampleClock = 0;
    INT32 m_iSampleFrame = 0;
    bool m_fSamplePlaying = false;
    bool m_fPortraitDirty = true;
    bool m_fQuoteDirty = true;
    // True from Show to Hide, while the two entry fields exist. Code that touches the fields tests
    // it first.
    bool m_fFieldsOpen = false;
};

// ShowPage calls this once, when the page is created. The base call comes first because Refresh at
// the end reads pCopy.
void CGSPortraitPage::Init(PCRecord* pCopyIn, ChargenState* pStateIn, INT32 iModeIn)
{
    CGSPage::Init(pCopyIn, pStateIn, iModeIn);
    // The frames go in as normal, pressed, hover, pressed with hover, disabled. With iFirst 10
    // that gives 10, 12, 11, 14, 13. A negative iHelp leaves the button without help text.
    const auto arrow = [this](INT32 x, INT32 y, INT32 iFirst, INT32 iHelp)
    {
        auto* pButton = new TextButton(this, -1, x, y, 0, 0, CGS_IMAGE_BUTTONS, 0, iFirst,
                                       iFirst + 2, iFirst + 1, iFirst + 4, iFirst + 3);
        pButton->pListener = &m_buttons;
        if (iHelp >= 0)
            pButton->ButtonSetHelpText(iHelp);
        pButton->ButtonEnable(true);
        return pButton;
    };
    m_pPreviousGroup = arrow(100, 25, 10, -1);
    m_pNextGroup = arrow(324, 25, 15, -1);
    m_pPreviousPortrait = arrow(100, 103, 10, -1);
    m_pNextPortrait = arrow(324, 103, 15, -1);
    m_pSample = arrow(365, 341, 20, 245);
    const auto toggle = [this](INT32 x1, INT32 y1, INT32 x2, INT32 y2)
    {
        auto* pButton = new TextButton(this, -1, x1, y1, x2, y2, CGS_IMAGE_PORTRAIT_PAGE, 0, 5, 7,
                                       6, 8, NO_FRAME);
        pButton->AddStyle(BUTTON_TOGGLE | BUTTON_LATCHED);
        pButton->ButtonEnable(true);
        return pButton;
    };
    // A grid of three columns filled row by row. Button 5 is in column 2, row 1, so it spans x 292
    // to 419 and y 277 to 290. The order matters, as OnButtonGroup stores the button's index as
    // the personality.
    for (INT32 i = 0; i < PERSONALITY_COUNT; ++i)
        m_personalities.ButtonGroupAdd(toggle(36 + 128 * (i % 3), 263 + 14 * (i / 3),
                                              163 + 128 * (i % 3), 276 + 14 * (i / 3)));
    // Added in voice order: the first is stored as voice 0, the second as voice 1.
    m_voices.ButtonGroupAdd(toggle(33, 320, 105, 334));
    m_voices.ButtonGroupAdd(toggle(33, 349, 105, 363));
    m_personalities.pListener = this;
    m_voices.pListener = this;
    Refresh();
}

// Creates the entry fields afresh on each visit and fills them from the record, so names typed
// earlier come back when the player returns to this page.
void CGSPortraitPage::Show()
{
    PanelEnableRegions(true);
    fStaticDirty = 1;
    BeginEntryFieldGroup(ENTRY_STYLE);
    // The copies below take the size of the record's arrays, so these buffers must never be
    // smaller than those arrays.
    char16_t wzFull[41] = {}, wzShort[11] = {};
    std::memcpy(wzFull, pCopy->wszFullName, sizeof(pCopy->wszFullName));
    std::memcpy(wzShort, pCopy->wszName, sizeof(pCopy->wszName));
    AddEntryField(X(151), Y(171), 262, 16, 0, wzFull, FULL_NAME_LENGTH, ENTRY_TEXT, 0);
    AddEntryField(X(151), Y(199), 262, 16, 0, wzShort, SHORT_NAME_LENGTH, ENTRY_TEXT, 0);
    // The cursor goes to the first empty name. When both are filled, neither field is activated
    // here.
    if (wzFull[0] == 0)
        SetActiveEntryField(FULL_NAME_FIELD);
    else if (wzShort[0] == 0)
        SetActiveEntryField(SHORT_NAME_FIELD);
    m_fFieldsOpen = true;
}

// The names need no saving here, since OnInput copies them into the record after each key the
// field handles. The flag test makes a second call skip the removal.
void CGSPortraitPage::Hide()
{
    PanelEnableRegions(false);
    if (!m_fFieldsOpen)
        return;
    RemoveEntryField(SHORT_NAME_FIELD);
    RemoveEntryField(FULL_NAME_FIELD);
    RemoveAllEntryFields();
    m_fFieldsOpen = false;
}

// The record is reset first; Refresh then carries the new values into the fields and button groups
// before the page is repainted.
void CGSPortraitPage::Reset()
{
    ChargenResetAppearance(pCopy);
    Refresh();
    FullRedraw();
    m_fPortraitDirty = m_fQuoteDirty = true;
    pScreen->UpdateNavButtons(this);
}

// Brings the controls in line with the record. The names are skipped while the fields do not
// exist, as when Init calls this.
void CGSPortraitPage::Refresh()
{
    if (m_fFieldsOpen)
    {
        char16_t wzFull[41] = {}, wzShort[11] = {};
        std::memcpy(wzFull, pCopy->wszFullName, sizeof(pCopy->wszFullName));
        std::memcpy(wzShort, pCopy->wszName, sizeof(pCopy->wszName));
        SetEntryFieldText(FULL_NAME_FIELD, wzFull);
        SetEntryFieldText(SHORT_NAME_FIELD, wzShort);
    }
    // A personality outside 0 to 8 leaves no button selected, while a voice out of range shows the
    // nearest one: -1 selects 0 and 5 selects 1.
    m_personalities.ButtonGroupSelect(
        pCopy->iPersonality >= 0 && pCopy->iPersonality < PERSONALITY_COUNT ? pCopy->iPersonality
                                                                            : -1);
    m_voices.ButtonGroupSelect(std::clamp<INT32>(INT32(pCopy->iVoice), 0, VOICE_COUNT - 1));
    m_fPortraitDirty = true;
}

// Does no range check; OnButton passes numbers taken from the OFFERED table.
void CGSPortraitPage::SetPortrait(INT32 iPortrait)
{
    pCopy->iPortrait = iPortrait;
    m_fPortraitDirty = true;
    pScreen->UpdateNavButtons(this);
}

void CGSPortraitPage::OnButton(ControlBase* pControl)
{
    if (pControl == m_pNextGroup)
        SetPortrait(NextPortraitGroupStart(pCopy->iPortrait, +1));
    else if (pControl == m_pPreviousGroup)
        SetPortrait(NextPortraitGroupStart(pCopy->iPortrait, -1));
    else if (pControl == m_pNextPortrait)
        SetPortrait(NextPortraitInGroup(pCopy->iPortrait, +1));
    else if (pControl == m_pPreviousPortrait)
        SetPortrait(NextPortraitInGroup(pCopy->iPortrait, -1));
    else if (pControl == m_pSample)
    {
        // Starts the animation, then shadows the screen before the dialog opens, so the dialog is
        // drawn later over the shadowed picture. Closing the dialog fully redraws the page, and
        // that redraw stops the animation.
        m_fSamplePlaying = true;
        m_uiSampleClock = ClockAfter(SAMPLE_FRAME_MS);
        ShadowVideoSurfaceRect(FRAME_BUFFER, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
        InvalidateScreen();
        pScreen->OpenQuotePreview();
    }
}

void CGSPortraitPage::OnButtonGroup(ButtonGroup* pGroup, INT32 iSelected)
{
    // A negative index means that no button is selected, and the record then keeps its value.
    if (iSelected < 0)
        return;
    if (pGroup == &m_personalities)
        pCopy->iPersonality = iSelected;
    else
        pCopy->iVoice = iSelected;
    m_fQuoteDirty = true;
    pScreen->UpdateNavButtons(this);
}

// Copies one field's text into the record; a number other than FULL_NAME_FIELD is taken as the
// short name. The local buffer must hold at least as much as the record's array.
void CGSPortraitPage::CopyFieldToName(UINT8 ubField)
{
    if (ubField == FULL_NAME_FIELD)
    {
        char16_t wzText[41] = {};
        GetEntryFieldText(FULL_NAME_FIELD, wzText, 41);
        std::memcpy(pCopy->wszFullName, wzText, sizeof(pCopy->wszFullName));
    }
    else
    {
        char16_t wzText[11] = {};
        GetEntryFieldText(SHORT_NAME_FIELD, wzText, 11);
        std::memcpy(pCopy->wszName, wzText, sizeof(pCopy->wszName));
    }
}

// Returns true when the page has used the key. Frame does not look at the result and still passes
// key presses on, which is why Next and Previous refuse keyboard calls on this page.
bool CGSPortraitPage::OnInput(const InputEvent& event)
{
    if (pScreen->IsDialogOpen() || !m_fFieldsOpen)
        return false;
    if (event.usType != KEY_DOWN && event.usType != KEY_REPEAT)
        return false;
    // Caught before the field sees it, because the short name becomes part of a file name. The
    // modifiers matter, as the same key can give an allowed or a forbidden character.
    if (IsForbiddenNameCharacter(KeyToCharacter(event.uiParameter, event.usModifiers)))
        return true;
    if (event.uiParameter == KEY_TAB)
    {
        ActivateNextEntryField();
        return true;
    }
    const UINT16 usField = GetActiveEntryFieldId();
    if (usField == NO_ENTRY_FIELD || !EntryFieldHandleKey(event))
        return false;
    // Copying after each handled key keeps the record current, so the Next button changes as soon
    // as a name becomes empty or stops being empty.
    CopyFieldToName(static_cast<UINT8>(usField));
    pScreen->UpdateNavButtons(this);
    return true;
}

void CGSPortraitPage::PanelDraw()
{
    if (!fVisible)
        return;
    // Read before the base draws: a repainted background wipes out the labels, so they have to be
    // printed again.
    if (fDirty)
        fStaticDirty = 1;
    CGSPage::PanelDraw();
    if (fStaticDirty)
    {
        struct Label
        {
            INT32 iText, x1, y1, x2, y2;
        };
        constexpr Label LABELS[] = {
            {238, 44, 25, 100, 49},    {239, 352, 25, 408, 49},  {240, 44, 103, 100, 127},
            {241, 352, 103, 408, 127}, {132, 36, 170, 146, 188}, {133, 36, 198, 146, 216},
            {134, 24, 238, 424, 250},  {141, 41, 319, 105, 333}, {142, 41, 348, 105, 362}};
        for (const Label& l : LABELS)
            CGSPrint(X(l.x1), Y(l.y1), X(l.x2), Y(l.y2), CGSText(l.iText),
                     LABEL_LEFT | LABEL_VCENTRE);
        // Follows the same grid as the buttons in Init. Personality 5 prints text 946 at page
        // position 304, 276.
        for (INT32 i = 0; i < PERSONALITY_COUNT; ++i)
        {
            const INT32 x = 48 + 128 * (i % 3), y = 262 + 14 * (i / 3);
            CGSPrint(X(x), Y(y), X(x + 128), Y(y + 14), CGSText(941 + i),
                     LABEL_LEFT | LABEL_SINGLE_LINE);
        }
        // These are screen coordinates without X() and Y(): the text stands left of the page,
        // which begins at x 195.
        CGSPrint(9, 236, 189, 388, CGSText(233));
        m_fSamplePlaying = false;
        m_fPortraitDirty = m_fQuoteDirty = true;
        fStaticDirty = 0;
    }
    // A negative portrait draws nothing, yet the flag is cleared; SetPortrait or Refresh sets it
    // again.
    if (m_fPortraitDirty && pCopy->iPortrait >= 0)
        BltVideoObjectEx(FRAME_BUFFER, CGS_IMAGE_PORTRAITS, pCopy->iPortrait, 0, X(134), Y(5), 0,
                         0);
    m_fPortraitDirty = false;
    // The sample quote's text belongs to the party's speech, which is not
    // part of this page; the box stays as the page draws it.
    m_fQuoteDirty = false;
    // The step runs from 0 to 2 and picks image frames 2 to 4. The clock restarts from now, so a
    // late frame delays the animation instead of making it skip.
    if (m_fSamplePlaying && ClockRemaining(m_uiSampleClock) == 0)
    {
        m_uiSampleClock = ClockAfter(SAMPLE_FRAME_MS);
        m_iSampleFrame = (m_iSampleFrame + 1) % 3;
        BltVideoObjectEx(FRAME_BUFFER, CGS_IMAGE_PORTRAIT_PAGE, 0, 2 + m_iSampleFrame, X(342),
                         Y(311), BLT_TRANSPARENT, 0);
    }
    // The fields are left out while a dialog is open, just as OnInput ignores keys then.
    if (!pScreen->IsDialogOpen() && m_fFieldsOpen)
        DrawEntryFields();
}
} // namespace

// ---- the portrait table ----------------------------------------------------------------------

INT32 PortraitGroup(INT32 iPortrait)
{
    // Gives -1 outside the table. Groups 12 and 13 are valid results but have no row in OFFERED,
    // so callers must check before using the group as a row number.
    return iPortrait >= 0 && iPortrait < PORTRAIT_COUNT ? PORTRAIT_GROUPS[iPortrait] : -1;
}

INT32 PortraitFacing(INT32 iPortrait)
{
    // A number outside the table gives 0, which cannot be told apart from a real facing of 0.
    return iPortrait >= 0 && iPortrait < PORTRAIT_COUNT ? PORTRAIT_FACINGS[iPortrait] : 0;
}

INT32 NextPortraitGroupStart(INT32 iPortrait, INT32 iStep)
{
    INT32 g = PortraitGroup(iPortrait);
    // A portrait outside the offered groups counts as the first group's.
    if (g < 0 || g >= PORTRAIT_GROUP_COUNT)
        g = 0;
    // Stepping back adds the count less one, so the remainder never goes negative. With 12 rows,
    // group 0 steps back to (0 + 11) % 12 = 11, whose first portrait is 56.
    g = (g + (iStep > 0 ? 1 : PORTRAIT_GROUP_COUNT - 1)) % PORTRAIT_GROUP_COUNT;
    return OFFERED[g].aiPortraits[0];
}

INT32 NextPortraitInGroup(INT32 iPortrait, INT32 iStep)
{
    INT32 g = PortraitGroup(iPortrait);
    if (g < 0 || g >= PORTRAIT_GROUP_COUNT)
        g = 0;
    const OfferedGroup& group = OFFERED[g];
    INT32 iAt = -1;
    for (INT32 i = 0; i < group.iCount; ++i)
        if (group.aiPortraits[i] == iPortrait)
            iAt = i;
    // Some portraits belong to an offered group without being listed in it. Portrait 58 is in
    // group 10, whose row holds 52 to 55, so either arrow leads to 52.
    if (iAt < 0)
        return group.aiPortraits[0];
    // Wraps at both ends. In group 0, portrait 3 steps forward to 76, and portrait 0 steps back to
    // (0 + 13) % 14 = 13, which is portrait 11.
    return group.aiPortraits[(iAt + (iStep > 0 ? 1 : group.iCount - 1)) % group.iCount];
}

std::unique_ptr<CGSPage> CreatePortraitPage(CGSScreen* pScreen, UINT32* puiRegionSet)
{
    return std::make_unique<CGSPortraitPage>(pScreen, puiRegionSet);
}
