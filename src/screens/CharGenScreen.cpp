// The character generation screen: its state object, the bottom bar, page
// switching, the questions, finishing (the name check and the character
// file), the frame and the header; the page base and the value row.

#include "screens/CharGenScreen.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "game/AttributesSkills.h"
#include "game/DeveloperMode.h"
#include "game/Gameloop.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/LoadSaveGame.h"
#include "game/PCItem.h"
#include "level/Music.h"
#include "platform/FileManager.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"
#include "platform/Sound.h"
#include "platform/VideoSurface.h"
#include "platform/WideString.h"
#include "render/Video2.h"
#include "screens/CharGenInternal.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/VideoObjectManager.h"
#include "ui/dialogs/DialogInterface.h"
#include "ui/dialogs/MessageDialog.h"
#include "ui/dialogs/ProfRaceInfoDialog.h"
#include "ui/dialogs/SpellInfoDialog.h"
#include "ui/dialogs/StatInfoDialog.h"

namespace
{
// Owns the running screen. It is null before CharGenScreenLoad creates one and after
// CharGenScreenUnload finishes, so the functions outside the class test it.
std::unique_ptr<CGSScreen> s_pScreen;
// The region set numbers live outside the screen object and so outlast it. The panels receive the
// addresses of these variables, and CharGenScreenInit sets them all to REGSET_NULL.
UINT32 s_uiBottomBarSet = REGSET_NULL;
std::array<UINT32, CGS_PAGE_COUNT> s_auiPageSets{};
std::array<UINT32, 3> s_auiSelectorSets{};
std::array<UINT32, REALM_COUNT> s_auiSpellListSets{};

constexpr INT32 BAR_Y = 450;
constexpr INT32 BOTTOM_BAR_FRAME = 4;
constexpr INT32 NEXT_X = 596;
constexpr INT32 PREVIOUS_X = 552;
constexpr INT32 RESET_X = 508;
constexpr INT32 CANCEL_X = 464;
// Order: normal, pressed, hover, pressed with hover, disabled. ShowPage assigns them by position,
// so FINISH_FRAMES must keep the same order.
constexpr INT32 NEXT_FRAMES[5] = {8, 10, 9, 10, 11};
constexpr INT32 FINISH_FRAMES[5] = {16, 18, 17, 18, 19};
constexpr INT32 TEXT_HELP_NEXT = 220;
constexpr INT32 TEXT_HELP_FINISH = 224;

constexpr INT32 TEXT_SPELLS_LEFT = 196;
constexpr INT32 TEXT_CANCEL = 211;
constexpr INT32 TEXT_WRITE_FAILED = 212;
constexpr INT32 TEXT_NAME_TAKEN = 213;
constexpr INT32 TEXT_LEVEL_GAINED = 217;
constexpr INT32 TEXT_CLASS_CHANGE = 218;
constexpr INT32 TEXT_CLASS_CHANGE_PICKS = 219;
constexpr INT32 TEXT_SKILL_UNLOCKED = 470;
// Indexed by page number; the text numbers are deliberately not in ascending order.
constexpr INT32 TEXT_PAGE_TITLES[CGS_PAGE_COUNT] = {207, 209, 208, 210};
constexpr INT32 TEXT_LEVEL = 1721;
constexpr INT32 TEXT_GENDER = 721;
constexpr INT32 TEXT_RACE = 644;
constexpr INT32 TEXT_CLASS = 676;

constexpr const char* GAIN_LEVEL_SOUND = "Data\\Sound\\Misc\\GainLevel.wav";
constexpr const char* POINTS_SPENT_SOUND = "Data\\Sound\\Misc\\Points Spent.wav";
constexpr const char* MENU_MUSIC = "Menus.MPL";
constexpr INT32 MESSAGE_W = 250;
constexpr INT32 MESSAGE_H = 200;
constexpr UINT16 MESSAGE_LINE = 350;
// A further level-up is chained only below this level: a character at level 9 can go on, one at
// level 10 cannot.
constexpr UINT32 MAX_CHAINED_LEVEL = 10;
// The profession for which Finish calls UpgradeGadgetItem.
constexpr INT32 GADGET_CLASS = 8;

constexpr UINT32 KEY_ENTER = 13;
constexpr UINT32 KEY_ESCAPE = 27;
constexpr UINT32 KEY_LEFT = 37;
constexpr UINT32 KEY_RIGHT = 39;
constexpr UINT32 KEY_F1 = 0x70;

// The characters Windows does not allow in file names. There are nine, and
// IsForbiddenNameCharacter searches exactly that many, so a change here needs the count changed
// there.
constexpr char16_t FORBIDDEN_NAME_CHARACTERS[] = u"\\/:*?\"<>|";

// The second parameter holds a character handle only when the operation is not a new character, so
// it is not read for that mode. CharGenScreenLoad treats null in the other modes as nothing to do.
PCRecord* SourceFromRecord(const ScreenRecord& record)
{
    if (record.iOperation == CGS_MODE_NEW)
        return nullptr;
    return static_cast<PCRecord*>(ScreenPointerFromHandle(record.uiParam2));
}

// Folds only a to z, so "Bob" equals "BOB" while accented letters must match exactly. Names of
// different length fail where one reaches its zero first. Neither pointer may be null.
bool NamesEqual(const char16_t* a, const char16_t* b)
{
    for (;; ++a, ++b)
    {
        const char16_t ca = *a >= u'a' && *a <= u'z' ? char16_t(*a - 32) : *a;
        const char16_t cb = *b >= u'a' && *b <= u'z' ? char16_t(*b - 32) : *b;
        if (ca != cb)
            return false;
        if (ca == 0)
            return true;
    }
}

// Goes through a zeroed buffer, which the record's name array must not exceed in size, and returns
// a string with its own storage.
std::u16string ShortName(const PCRecord& pc)
{
    char16_t wzName[11] = {};
    std::memcpy(wzName, pc.wszName, sizeof(pc.wszName));
    return wzName;
}

// Returns false when no path can be made from the name; CheckName then refuses the name.
bool CharacterFileOf(const char16_t* wzName, char* zPath, UINT32 uiCapacity)
{
    return CharacterFilePath(wzName, zPath, uiCapacity, -1);
}
} // namespace

// Null while no character generation is running.
CGSScreen* CGS()
{
    return s_pScreen.get();
}

// Hands out the address so that the panel can store its set number there. The index is not checked
// and must be 0 to 2.
UINT32* CGSSelectorRegionSet(INT32 iSelector)
{
    return &s_auiSelectorSets[static_cast<size_t>(iSelector)];
}

UINT32* CGSSpellListRegionSet(INT32 iRealm)
{
    return &s_auiSpellListSets[static_cast<size_t>(iRealm)];
}

// The terminating zero is not among the nine characters searched, so a key that yields no
// character is not forbidden.
bool IsForbiddenNameCharacter(char16_t c)
{
    return c != 0 && std::char_traits<char16_t>::find(FORBIDDEN_NAME_CHARACTERS, 9, c) != nullptr;
}

// ---- drawing helpers ---------------------------------------------------------------------

const char16_t* CGSText(INT32 iText)
{
    // A negative number gives an empty text, which DrawHeader uses for a race or class not chosen
    // yet.
    return iText < 0 ? u"" : GameTextOrEmpty(static_cast<UINT32>(iText));
}

INT32 CGSFont()
{
    return giGameFonts[FONT_KAR_TEXT];
}

// Draws at once into the frame buffer through a temporary label, so nothing is kept and the caller
// must print again after a repaint. Null or empty text draws nothing.
void CGSPrint(INT32 x1, INT32 y1, INT32 x2, INT32 y2, const char16_t* wzText, UINT32 uiFlags,
              INT32 iShade)
{
    if (wzText == nullptr || *wzText == 0)
        return;
    TextLabel label;
    label.LabelInit(ControlRect{x1, y1, x2, y2}, wzText, CGSFont(), uiFlags, iShade);
    label.LabelDraw(0, true, FRAME_BUFFER);
}

void CGSPrintCounter(INT32 x1, INT32 y1, INT32 x2, INT32 y2, const char16_t* wzText)
{
    // The box goes first because the text is drawn over it.
    BltVideoObjectEx(FRAME_BUFFER, CGS_IMAGE_PIECES, 0, 5, x1, y1, BLT_TRANSPARENT, 0);
    CGSPrint(x1, y1, x2, y2, wzText, LABEL_CENTRE | LABEL_VCENTRE | LABEL_SINGLE_LINE);
}

// ---- the value row -----------------------------------------------------------------------

CGSValueRow::CGSValueRow(Panel* pPage, CGSValueRowListener* pListener, INT32 iRowId, INT32 x,
                         INT32 y, bool fCompact, INT32 iHelpText)
    : m_pPage(pPage), m_pListener(pListener), m_iRowId(iRowId), m_x(x), m_y(y),
      m_fCompact(fCompact), m_iHelpText(iHelpText)
{
    const INT32 w = Width();
    // Button positions are relative to the page. A full row is 120 wide and puts minus at x + 147
    // and plus at x + 181; a compact row of 109 puts them at x + 136 and x + 170.
    pMinus = new TextButton(pPage, -1, x + w + 27, y + 1, 0, 0, CGS_IMAGE_BUTTONS, 0, 25, 27, 26,
                            29, 28);
    pPlus = new TextButton(pPage, -1, x + w + 61, y + 1, 0, 0, CGS_IMAGE_BUTTONS, 0, 30, 32, 31, 34,
                           33);
    // Has no image or frames: it is an area over the name that carries the help text and takes the
    // right click for Info.
    pRow = new TextButton(pPage, -1, x, y, x + w, y + 12, NO_IMAGE, 0, NO_FRAME, NO_FRAME, NO_FRAME,
                          NO_FRAME, NO_FRAME);
    for (TextButton* pButton : {pMinus, pPlus, pRow})
    {
        pButton->pListener = this;
        // The row starts hidden, so its buttons stay disabled until Show turns them on.
        pButton->ButtonEnable(false);
    }
    pRow->ButtonSetHelpText(iHelpText);
}

CGSValueRow::~CGSValueRow()
{
    // The buttons belong to the page's panel while it lives.
    for (TextButton* pButton : {pRow, pPlus, pMinus})
        delete pButton;
}

// Stores functions, not numbers: they are called again at each Update and Draw, so whatever they
// refer to must live as long as the row. An empty function counts as 0.
void CGSValueRow::SetValues(CGSValue shown, CGSValue added, CGSValue maximum)
{
    m_shown = std::move(shown);
    m_added = std::move(added);
    m_maximum = std::move(maximum);
    fDirty = true;
}

// The name is copied, so the caller's text need not last. Null becomes an empty name.
void CGSValueRow::SetName(const char16_t* wzName, INT32 iShade)
{
    m_name = wzName != nullptr ? wzName : u"";
    m_iNameShade = iShade;
    fDirty = true;
}

// Moves the buttons with the row, using the same offsets as the constructor; the two places must
// change together.
void CGSValueRow::SetPosition(INT32 x, INT32 y)
{
    m_x = x;
    m_y = y;
    const INT32 w = Width();
    // The buttons keep their size.
    for (auto [pButton, dx] : {std::pair{pMinus, 27}, std::pair{pPlus, 61}})
        pButton->SetRect(x + w + dx, y + 1, x + w + dx + (pButton->x2 - pButton->x1),
                         y + 1 + (pButton->y2 - pButton->y1));
    pRow->SetRect(x, y, x + w, y + 12);
    fDirty = true;
}

// All three buttons are switched alike first, then Update limits minus and plus by the numbers. In
// the other order the limits would be overridden.
void CGSValueRow::Show(bool fVisible)
{
    m_fVisible = fVisible;
    pRow->ButtonEnable(fVisible);
    pMinus->ButtonEnable(fVisible);
    pPlus->ButtonEnable(fVisible);
    Update();
}

// Minus works while points have been added, plus while fewer than the maximum have been. With a
// maximum of 5, 0 added allows only plus and 5 added only minus. A hidden row's buttons are left
// alone.
void CGSValueRow::Update()
{
    const INT32 iAdded = m_added ? m_added() : 0;
    const INT32 iMaximum = m_maximum ? m_maximum() : 0;
    if (m_fVisible)
    {
        pMinus->SetEnabled(iAdded > 0);
        pPlus->SetEnabled(fPlusAllowed && iAdded < iMaximum);
    }
    fDirty = true;
}

// Marks the buttons for redrawing after something was painted around or under them. A hidden row
// has none to show.
void CGSValueRow::FlagButtons()
{
    if (!m_fVisible)
        return;
    pMinus->ControlRedraw(false);
    pPlus->ControlRedraw(false);
}

// Text and images are drawn in screen coordinates, while m_x and m_y are relative to the page, so
// the panel's origin is added.
ControlRect CGSValueRow::ScreenRect(INT32 dx1, INT32 dy1, INT32 dx2, INT32 dy2) const
{
    return ControlRect{m_pPage->x1 + m_x + dx1, m_pPage->y1 + m_y + dy1, m_pPage->x1 + m_x + dx2,
                       m_pPage->y1 + m_y + dy2};
}

void CGSValueRow::Draw()
{
    if (!fDirty)
        return;
    fDirty = false;
    const INT32 w = Width();
    // A hidden full row still prints its name, without numbers or buttons. A hidden compact row
    // draws nothing at all.
    if (!m_fVisible)
    {
        if (!m_fCompact)
        {
            const ControlRect name = ScreenRect(5, 1, w, 13);
            CGSPrint(name.x1, name.y1, name.x2, name.y2, m_name.c_str(),
                     LABEL_LEFT | LABEL_SINGLE_LINE, m_iNameShade);
        }
        return;
    }
    // Compact rows paint their own background first, which also covers the old numbers.
    if (m_fCompact)
    {
        const ControlRect at = ScreenRect(0, 0, 0, 0);
        BltVideoObjectEx(FRAME_BUFFER, CGS_IMAGE_SKILLS_PAGE, 0, 0, at.x1, at.y1, BLT_TRANSPARENT,
                         0);
    }
    const ControlRect name = ScreenRect(5, 1, w, 13);
    CGSPrint(name.x1, name.y1, name.x2, name.y2, m_name.c_str(), LABEL_LEFT | LABEL_SINGLE_LINE,
             m_iNameShade);
    // From left to right after the name come the value, the minus button, the added points and the
    // plus button. For a full row the value ends at 143, minus starts at 147, the points take 162
    // to 177 and plus starts at 181.
    const ControlRect value = ScreenRect(w, 1, w + 23, 13);
    CGSPrint(value.x1, value.y1, value.x2, value.y2,
             FormatToWideString(u"%d", m_shown ? m_shown() : 0).c_str(),
             LABEL_RIGHT | LABEL_SINGLE_LINE);
    const ControlRect points = ScreenRect(w + 42, 1, w + 57, 13);
    CGSPrint(points.x1, points.y1, points.x2, points.y2,
             FormatToWideString(u"%d", m_added ? m_added() : 0).c_str(),
             LABEL_CENTRE | LABEL_SINGLE_LINE);
    FlagButtons();
}

// The row never changes a number itself. It reports the step, and the listener applies it.
void CGSValueRow::OnControl(ControlBase* pControl)
{
    if (pControl == pMinus)
        m_pListener->Adjust(this, -1);
    else if (pControl == pPlus)
        m_pListener->Adjust(this, +1);
}

// A right click asks for five at once, without looking at what is left. With 2 points added, minus
// still reports -5, so limiting the step is up to the listener.
void CGSValueRow::OnControlRight(ControlBase* pControl)
{
    if (pControl == pMinus)
        m_pListener->Adjust(this, -5);
    else if (pControl == pPlus)
        m_pListener->Adjust(this, +5);
    else if (pControl == pRow)
        m_pListener->Info(this);
}

// ---- the page base -----------------------------------------------------------------------

CGSPage::CGSPage(CGSScreen* pOwner, INT32 iBackground, UINT32* puiRegionSet, INT32 iFrame)
    : pScreen(pOwner)
{
    // The page ends at y 449, just above the bottom bar at BAR_Y.
    PanelInit(CGS_PAGE_X, CGS_PAGE_Y, SCREEN_WIDTH, 449, iBackground, 0, iFrame);
    PanelCreateRegionSet(puiRegionSet);
    rows.reserve(5);
}

CGSPage::~CGSPage()
{
    // The rows go while the Panel base still exists, because their destructors delete buttons that
    // were created on this panel.
    while (!rows.empty())
        rows.pop_back();
}

void CGSPage::PanelEnable(bool fEnable)
{
    Panel::PanelEnable(fEnable);
}

// The rectangle is not compared with the rows; the buttons of all visible rows are flagged.
void CGSPage::PanelAddDirtyRect(const ControlRect* pRect)
{
    Panel::PanelAddDirtyRect(pRect);
    for (auto& pRow : rows)
        pRow->FlagButtons();
}

void CGSPage::PanelDraw()
{
    // Read before the base draws, as the base may clear it. A whole repaint covers the rows' text,
    // so each row is made dirty as well.
    const bool fWhole = fDirty != 0;
    Panel::PanelDraw();
    for (auto& pRow : rows)
    {
        if (fWhole)
            pRow->fDirty = true;
        pRow->Draw();
    }
}

// The pointers lead into the CGSScreen that owns the page, so they stay valid for the page's life.
// The mode is a copy and does not follow later changes.
void CGSPage::Init(PCRecord* pCopyIn, ChargenState* pStateIn, INT32 iModeIn)
{
    pCopy = pCopyIn;
    pState = pStateIn;
    iMode = iModeIn;
}

// Sets the panel's flags together with the page's own, so background, labels and counters are all
// drawn again at the next PanelDraw.
void CGSPage::FullRedraw()
{
    PanelAddDirtyRect(nullptr);
    fWholeDirty = 1;
    fDirty = 1;
    fStaticDirty = 1;
    fCountersDirty = 1;
}

// ---- the screen --------------------------------------------------------------------------

CGSScreen::CGSScreen(INT32 iModeIn, PCRecord* pSourceIn) : iMode(iModeIn), pSource(pSourceIn)
{
    // The pages edit a copy of the record. The source is not written before Finish succeeds, so
    // cancelling leaves the character as it was. The old class is kept for the question in Next.
    if (pSource != nullptr)
    {
        std::memcpy(&copy, pSource, sizeof(copy));
        iSourceClass = pSource->iProfession;
    }
    copy.fInParty = 0;
    if (iMode == CGS_MODE_CHAINED)
    {
        // The level is announced, then the screen works as for any level-up.
        PlaySoundFile(GAIN_LEVEL_SOUND);
        // From here on the mode is an ordinary level-up, so the pages never see the chained mode.
        // The message opens before the bottom bar exists, and CloseDialog needs that bar, so
        // BuildBottomBar has to run before the first Frame.
        iMode = CGS_MODE_DEVELOP;
        ShowMessage(FormatToWideString(CGSText(TEXT_LEVEL_GAINED), ShortName(copy).c_str()).c_str(),
                    false, CGS_DIALOG_NOTICE);
    }
    // Only a new character gets the last page, with portrait and names. The spells entry is
    // provisional: Next sets it again when the stats page is left.
    afPageEnabled = {1, 1, 1, static_cast<UINT8>(iMode == CGS_MODE_NEW ? 1 : 0)};
}

// The modal blocker is released together with an open dialog, or it would stay active after the
// screen is gone. The pages are then destroyed from last to first.
CGSScreen::~CGSScreen()
{
    if (pDialog != nullptr)
    {
        ReleaseRegion(REGION_MODAL_BLOCKER);
        delete pDialog;
    }
    for (auto it = apPages.rbegin(); it != apPages.rend(); ++it)
        it->reset();
}

// Must run before the first ShowPage, which uses the buttons and the bar without checking them for
// null.
void CGSScreen::BuildBottomBar()
{
    pBottomBar = std::make_unique<Panel>();
    pBottomBar->PanelInit(0, BAR_Y, SCREEN_WIDTH, SCREEN_HEIGHT, CGS_IMAGE_PIECES, 0,
                          BOTTOM_BAR_FRAME);
    pBottomBar->PanelCreateRegionSet(&s_uiBottomBarSet);
    const auto button = [&](INT32 x, const INT32(&f)[5], INT32 iHelp)
    {
        auto* pButton = new TextButton(pBottomBar.get(), -1, x, 0, 0, 0, CGS_IMAGE_BOTTOM_BUTTONS,
                                       0, f[0], f[1], f[2], f[3], f[4]);
        pButton->pListener = this;
        pButton->ButtonSetHelpText(iHelp);
        pButton->ButtonEnable(true);
        return pButton;
    };
    constexpr INT32 PREVIOUS_FRAMES[5] = {12, 14, 13, 14, 15};
    constexpr INT32 RESET_FRAMES[5] = {20, 22, 21, 22, 23};
    constexpr INT32 CANCEL_FRAMES[5] = {4, 6, 5, 6, 7};
    pNext = button(NEXT_X, NEXT_FRAMES, TEXT_HELP_NEXT);
    pPrevious = button(PREVIOUS_X, PREVIOUS_FRAMES, 221);
    pReset = button(RESET_X, RESET_FRAMES, 222);
    pCancel = button(CANCEL_X, CANCEL_FRAMES, 223);
    pBottomBar->PanelEnable(true);
    pBottomBar->PanelEnableRegions(true);
}

// Null before the first page is shown, when iPage is still -1.
CGSPage* CGSScreen::CurrentPage() const
{
    return iPage >= 0 && iPage < CGS_PAGE_COUNT ? apPages[static_cast<size_t>(iPage)].get()
                                                : nullptr;
}

// Finds the nearest enabled page in the given direction and passes over disabled ones. The step
// must be +1 or -1. piPage may be null when only the answer matters, and it is left alone when no
// page is found.
bool CGSScreen::NextEnabledPage(INT32 iFrom, INT32 iStep, INT32* piPage) const
{
    for (INT32 n = iFrom + iStep; n >= 0 && n < CGS_PAGE_COUNT; n += iStep)
        if (afPageEnabled[static_cast<size_t>(n)])
        {
            if (piPage != nullptr)
                *piPage = n;
            return true;
        }
    return false;
}

// Moves to page n: the old page is hidden, the record prepared if the move goes forward, the page
// created on first use, and the buttons set for the new position.
void CGSScreen::ShowPage(INT32 n)
{
    if (CGSPage* pOld = CurrentPage())
    {
        pOld->Hide();
        pOld->PanelEnable(false);
    }
    // Only a move forward prepares the record; going back keeps what was chosen. The first call
    // comes with iPage at -1, so the stats page starts from a reset or a begun level-up, but
    // returning to it later does not start over.
    if (n >= iPage)
    {
        if (n == CGS_PAGE_STATS)
        {
            if (iMode == CGS_MODE_NEW)
                ChargenResetCharacter(&copy, &state);
            else
                ChargenStartLevelUp(&copy, &state);
        }
        else if (n == CGS_PAGE_SPELLS)
        {
            // The picks are counted before the spells are offered, and again on each forward move,
            // since race, class or attributes may have changed on the stats page.
            ChargenSpellPickCount(&copy, &state);
            ChargenOfferSpells(&copy, &state);
        }
        else if (n == CGS_PAGE_PORTRAIT)
        {
            // Negative means not chosen yet. Choices the player already made are kept when the
            // page is entered again.
            if (copy.iPersonality < 0)
                SetProfessionDefaults(&copy);
            if (copy.iPortrait < 0)
                LookupRaceProfessionValue(&copy);
        }
    }
    auto& pPage = apPages[static_cast<size_t>(n)];
    // A page is created when first shown and then kept until the screen ends, so Init runs once
    // per page while Show runs on each visit.
    if (!pPage)
    {
        UINT32* puiSet = &s_auiPageSets[static_cast<size_t>(n)];
        switch (n)
        {
        case CGS_PAGE_STATS:
            pPage = CreateStatsPage(this, puiSet);
            break;
        case CGS_PAGE_SPELLS:
            pPage = CreateSpellsPage(this, puiSet);
            break;
        case CGS_PAGE_SKILLS:
            pPage = CreateSkillsPage(this, puiSet);
            break;
        default:
            pPage = CreatePortraitPage(this, puiSet);
            break;
        }
        pPage->Init(&copy, &state, iMode);
    }
    iPage = n;
    pPage->Show();
    pPage->PanelEnable(true);

    pPrevious->SetEnabled(NextEnabledPage(n, -1, nullptr));
    // When no enabled page follows, the same button becomes Finish: its frames and help text are
    // swapped, while its click still goes to Next.
    const bool fMore = NextEnabledPage(n, +1, nullptr);
    const INT32(&f)[5] = fMore ? NEXT_FRAMES : FINISH_FRAMES;
    pNext->iNormalFrame = f[0];
    pNext->iPressedFrame = f[1];
    pNext->iHoverFrame = f[2];
    pNext->iPressedHoverFrame = f[3];
    pNext->iDisabledFrame = f[4];
    pNext->ButtonSetHelpText(fMore ? TEXT_HELP_NEXT : TEXT_HELP_FINISH);
    pBottomBar->PanelAddDirtyRect(nullptr);
    pPage->FullRedraw();
    fHeaderDirty = 1;
    UpdateNavButtons(pPage.get());
}

// Asks the page whether Next and Reset may be used. Pages call this after changes. The sound plays
// only when Next turns from disabled to enabled, and that memory carries over between pages, so
// going from one completed page to another stays silent.
void CGSScreen::UpdateNavButtons(CGSPage* pPage)
{
    if (pPage == nullptr || pNext == nullptr)
        return;
    bool fCanGoOn = false, fCanReset = false;
    pPage->GetButtonStates(&fCanGoOn, &fCanReset);
    if (fCanGoOn && !fNextWasEnabled)
        PlaySoundFile(POINTS_SPENT_SOUND);
    fNextWasEnabled = fCanGoOn;
    pNext->SetEnabled(fCanGoOn);
    pReset->SetEnabled(fCanReset);
}

// Goes on in a fixed order: the questions first, then the spell page decision, then the next page
// or Finish. A question returns early, and a yes calls this again with its confirmed flag set.
void CGSScreen::Next(bool fFromKeyboard)
{
    // On the portrait page letters and Enter belong to the name fields, so only the button goes
    // on. A key press must also respect a disabled Next button.
    if (fFromKeyboard && (iPage == CGS_PAGE_PORTRAIT || !pNext->fEnabled))
        return;
    if (iPage == CGS_PAGE_SPELLS && state.iSpellPicksLeft > 0 && !fSpellsConfirmed)
    {
        ShowMessage(CGSText(TEXT_SPELLS_LEFT), true, CGS_DIALOG_SPELLS_LEFT);
        return;
    }
    // Asked only in a level-up whose class differs from the one it started with.
    if (iPage == CGS_PAGE_STATS && iMode == CGS_MODE_DEVELOP && pSource != nullptr &&
        copy.iProfession != iSourceClass && !fClassChangeConfirmed)
    {
        // When at least one spell pick would be lost, the other text is used, which also names the
        // number.
        const UINT32 n = ChargenSpellPicksLost(pSource, &copy);
        const char16_t* wzOld = CGSText(TEXT_CLASS + iSourceClass);
        const char16_t* wzNew = CGSText(TEXT_CLASS + copy.iProfession);
        const WideString text =
            n >= 1 ? FormatToWideString(CGSText(TEXT_CLASS_CHANGE_PICKS), wzOld, wzNew, INT32(n))
                   : FormatToWideString(CGSText(TEXT_CLASS_CHANGE), wzOld, wzNew);
        ShowMessage(text.c_str(), true, CGS_DIALOG_CLASS_CHANGE);
        return;
    }
    // Decided on leaving the stats page, because what was chosen there determines the picks. With
    // none, the spells page is skipped in both directions.
    if (iPage == CGS_PAGE_STATS)
    {
        ChargenSpellPickCount(&copy, &state);
        afPageEnabled[CGS_PAGE_SPELLS] = state.iSpellPicks >= 1 ? 1 : 0;
    }
    // Cleared once the step goes ahead, so the questions are asked again if the player comes back
    // and repeats it.
    fSpellsConfirmed = 0;
    fClassChangeConfirmed = 0;
    INT32 iNext = 0;
    if (NextEnabledPage(iPage, +1, &iNext))
    {
        ShowPage(iNext);
        return;
    }
    // On failure Finish has opened a message, and the screen stays on this page.
    if (!Finish())
        return;
    FlagScreenExit();
    // Finish has already written the new level into the source, so this tests for yet another one.
    // If the experience still reaches the goal, the same screen is requested again with the
    // character's handle in the parameter SourceFromRecord reads.
    if (iMode == CGS_MODE_DEVELOP && pSource != nullptr &&
        pSource->uiExperience >= pSource->uiExpGoal && pSource->uiExpLevel < MAX_CHAINED_LEVEL)
    {
        gNextScreen.iOperation = CGS_MODE_CHAINED;
        gNextScreen.uiParam2 = ScreenPointerHandle(pSource);
        SetPendingScreen(CHARACTER_GENERATION_SCREEN);
    }
}

// The keyboard is refused on the portrait page because the B key and the left arrow are needed in
// the name fields.
void CGSScreen::Previous(bool fFromKeyboard)
{
    if (fFromKeyboard && iPage == CGS_PAGE_PORTRAIT)
        return;
    INT32 iBefore = 0;
    if (NextEnabledPage(iPage, -1, &iBefore))
        ShowPage(iBefore);
}

// Only asks; ActOnAnswer leaves the screen if the answer is yes.
void CGSScreen::Cancel()
{
    ShowMessage(CGSText(TEXT_CANCEL), true, CGS_DIALOG_CANCEL);
}

// True when the short name may be used. A level-up that keeps its exact name passes at once, or
// the character's own file would count as a clash.
bool CGSScreen::CheckName()
{
    const std::u16string name = ShortName(copy);
    if (pSource != nullptr && name == ShortName(*pSource))
        return true;
    // A name the character file cannot carry is refused like a taken one.
    char zPath[256] = {};
    if (!CharacterFileOf(name.c_str(), zPath, sizeof(zPath)))
        return false;
    // Files matter only while Finish would write one: before the game has started and without an
    // imported party.
    if (!gStatus.fGameStarted && !gStatus.fImportedParty && FileExistsOnDisk(zPath))
        return false;
    for (INT32 s = 0; s < INT32(MAX_CHARS); ++s)
    {
        const PCRecord* pMember = CharOccupied(s) ? PartyPC(s) : nullptr;
        // The character being developed is skipped, so it can change just the case of its name
        // without clashing with itself.
        if (pMember != nullptr && pMember != pSource &&
            NamesEqual(ShortName(*pMember).c_str(), name.c_str()))
            return false;
    }
    return true;
}

// Checks the name, commits the choices to the copy, writes the character file if one is needed,
// and last updates the source. Returns false with a message open if the name or the write fails.
bool CGSScreen::Finish()
{
    if (!CheckName())
    {
        ShowMessage(CGSText(TEXT_NAME_TAKEN), false, CGS_DIALOG_NOTICE);
        return false;
    }
    // Taken before the commit so that a failed write can put the record back, and a second attempt
    // does not commit on top of the first.
    auto pBackup = std::make_unique<PCRecord>();
    std::memcpy(pBackup.get(), &copy, sizeof(copy));
    ChargenCommit(&copy, &state, iMode == CGS_MODE_NEW);
    if (!gStatus.fGameStarted && !gStatus.fImportedParty)
    {
        // The file is written with the party flag cleared, and the flag is put back in the copy
        // afterwards.
        const UINT8 fInParty = copy.fInParty;
        copy.fInParty = 0;
        if (!SaveCharacter(&copy, -1, false))
        {
            std::memcpy(&copy, pBackup.get(), sizeof(copy));
            ShowMessage(CGSText(TEXT_WRITE_FAILED), false, CGS_DIALOG_NOTICE);
            return false;
        }
        copy.fInParty = fInParty;
        // The old file goes only once the new one is written, and only when
        // the name changed (the same name was just replaced).
        if (pSource != nullptr && ShortName(*pSource) != ShortName(copy))
        {
            char zOld[256] = {};
            if (CharacterFileOf(ShortName(*pSource).c_str(), zOld, sizeof(zOld)))
                FileDelete(zOld);
        }
    }
    if (pSource != nullptr)
    {
        // The copy's party flag was cleared in the constructor, so the source keeps its own across
        // the copying.
        const UINT8 fInParty = pSource->fInParty;
        std::memcpy(pSource, &copy, sizeof(copy));
        pSource->fInParty = fInParty;
        // Both steps run on the updated source, so they go by the class the character has now.
        if (pSource->iProfession == GADGET_CLASS)
            UpgradeGadgetItem(pSource);
        UnequipUnusableItems(pSource);
    }
    return true;
}

// Null text shows an empty message. fYesNo decides whether the dialog is a question, and iKind is
// what ActOnAnswer later acts on.
void CGSScreen::ShowMessage(const char16_t* wzText, bool fYesNo, INT32 iKind)
{
    auto* pMessage = static_cast<dvMessageDialog*>(CreateDialog(DIALOG_TYPE_MESSAGE));
    if (pMessage == nullptr)
        return;
    pMessage->SetPosition(240, 190);
    pMessage->SetBackground("Data\\Dialogs\\DialogBackground.dvg", 0);
    pMessage->SetSizeCentered(MESSAGE_W, MESSAGE_H);
    pMessage->SetMessage(wzText != nullptr ? wzText : u"", 1, 50, 1, fYesNo ? 1 : 0, 1, 1, 0,
                         MESSAGE_LINE);
    OpenDialog(pMessage, iKind);
    // Set after OpenDialog, which clears it. CloseDialog reads a dialog result only when this is
    // set.
    fMessageBox = 1;
}

// Takes ownership of the dialog. One that is already open is deleted without its answer being
// acted on. Null leaves everything as it is.
void CGSScreen::OpenDialog(CDialog* pNew, INT32 iKind)
{
    if (pNew == nullptr)
        return;
    if (pDialog != nullptr)
    {
        ReleaseRegion(REGION_MODAL_BLOCKER);
        delete pDialog;
    }
    pDialog = pNew;
    iDialogKind = iKind;
    fMessageBox = 0;
    SetActiveRegion(REGION_MODAL_BLOCKER);
}

// This and the information dialogs below open as notices, a kind for which ActOnAnswer does
// nothing, so closing them has no further effect.
void CGSScreen::OpenSpellInfo(INT32 iSpell)
{
    OpenDialog(new SpellInfoDialog(iSpell), CGS_DIALOG_NOTICE);
}

void CGSScreen::OpenClassInfo(INT32 iClass)
{
    OpenDialog(new ProfessionInfoDialog(static_cast<UINT32>(iClass)), CGS_DIALOG_NOTICE);
}

void CGSScreen::OpenRaceInfo(INT32 iRace)
{
    OpenDialog(new RaceInfoDialog(static_cast<UINT32>(iRace)), CGS_DIALOG_NOTICE);
}

void CGSScreen::OpenAttributeInfo(INT32 iAttribute)
{
    OpenDialog(new AttributeInfoDialog(static_cast<UINT32>(iAttribute)), CGS_DIALOG_NOTICE);
}

void CGSScreen::OpenStatInfo(INT32 iRow)
{
    OpenDialog(new StatisticInfoDialog(static_cast<UINT32>(iRow)), CGS_DIALOG_NOTICE);
}

void CGSScreen::OpenSkillInfo(INT32 iSkill)
{
    // The profession is checked first because it indexes gPrimarySkill and may still be unset.
    const bool fPrimary = copy.iProfession >= 0 && copy.iProfession < INT32(PROF_COUNT) &&
                          gPrimarySkill[copy.iProfession] == iSkill;
    // Creation shows only the special-skill note (the third).
    OpenDialog(new SkillInfoDialog(static_cast<UINT32>(iSkill), false, false, fPrimary),
               CGS_DIALOG_NOTICE);
}

void CGSScreen::ShowSkillUnlocked(INT32 iAttribute, INT32 iSkill)
{
    // The text takes its arguments in this order: attribute, character, skill.
    const WideString text = FormatToWideString(
        CGSText(TEXT_SKILL_UNLOCKED), CGSText(INT32(TEXT_ATTRIBUTE_NAME) + iAttribute),
        ShortName(copy).c_str(), CGSText(INT32(TEXT_SKILL_NAME) + iSkill));
    ShowMessage(text.c_str(), false, CGS_DIALOG_NOTICE);
}

void CGSScreen::OpenQuotePreview()
{
    OpenDialog(CreateQuoteDialog(&copy), CGS_DIALOG_QUOTE);
}

void CGSScreen::CloseDialog()
{
    ReleaseRegion(REGION_MODAL_BLOCKER);
    pBottomBar->PanelAddDirtyRect(nullptr);
    if (CGSPage* pPage = CurrentPage())
        pPage->FullRedraw();
    fHeaderDirty = 1;
    // The result must be read before the dialog is deleted. Dialogs that are not message boxes
    // count as yes, which has no effect for notices and the quote.
    const bool fYes = !fMessageBox || DialogGetResult(pDialog) == 1;
    const INT32 iKind = iDialogKind;
    delete pDialog;
    pDialog = nullptr;
    iDialogKind = -1;
    fMessageBox = 0;
    InvalidateScreen();
    // Comes last, with the dialog fields already cleared, because the answer may lead to Next and
    // open another dialog. Clearing them afterwards would lose that one.
    ActOnAnswer(iKind, fYes);
}

void CGSScreen::ActOnAnswer(INT32 iKind, bool fYes)
{
    if (!fYes)
        return;
    if (iKind == CGS_DIALOG_CANCEL)
        FlagScreenExit();
    else if (iKind == CGS_DIALOG_SPELLS_LEFT)
    {
        // The flag lets Next pass the question it stopped at, and false keeps the keyboard test
        // from refusing the step.
        fSpellsConfirmed = 1;
        Next(false);
    }
    else if (iKind == CGS_DIALOG_CLASS_CHANGE)
    {
        fClassChangeConfirmed = 1;
        Next(false);
    }
}

void CGSScreen::OnControl(ControlBase* pControl)
{
    if (pControl == pNext)
        Next(false);
    else if (pControl == pPrevious)
        Previous(false);
    else if (pControl == pReset)
    {
        if (CGSPage* pPage = CurrentPage())
            pPage->Reset();
    }
    else if (pControl == pCancel)
        Cancel();
}

// Receives key codes, not characters, so 'N' stands for the key with or without shift. The A and
// F1 keys act only in developer mode, and do nothing on pages that do not override AutoFill or
// RaiseBonus.
void CGSScreen::HandleKey(UINT32 uiKey)
{
    switch (uiKey)
    {
    case KEY_ENTER:
    case KEY_RIGHT:
    case 'N':
        Next(true);
        break;
    case KEY_ESCAPE:
        Cancel();
        break;
    case KEY_LEFT:
    case 'B':
        Previous(true);
        break;
    case 'A':
        if (DeveloperMode() && CurrentPage() != nullptr)
            CurrentPage()->AutoFill();
        break;
    case KEY_F1:
        if (DeveloperMode() && CurrentPage() != nullptr)
            CurrentPage()->RaiseBonus();
        break;
    default:
        break;
    }
}

void CGSScreen::DrawHeader()
{
    fHeaderDirty = 0;
    BltVideoObjectEx(FRAME_BUFFER, CGS_IMAGE_PIECES, 0, 0, 195, 0, BLT_TRANSPARENT, 0);
    // Before the first page is shown iPage is -1, and the first title is used.
    CGSPrint(195, 0, 645, 44, CGSText(TEXT_PAGE_TITLES[std::max(0, iPage)]),
             LABEL_CENTRE | LABEL_VCENTRE | LABEL_SINGLE_LINE);
    BltVideoObjectEx(FRAME_BUFFER, CGS_IMAGE_PIECES, 0, 1, 0, 0, BLT_TRANSPARENT, 0);
    // A level-up shows the character's own portrait, with a negative number drawn as 0. Otherwise
    // a fixed picture from the pieces image takes the place.
    if (iMode == CGS_MODE_DEVELOP && pSource != nullptr)
        BltVideoObjectEx(FRAME_BUFFER, CGS_IMAGE_PORTRAITS,
                         std::max<INT32>(0, INT32(pSource->iPortrait)), 0, 10, 12, 0, 0);
    else
        BltVideoObjectEx(FRAME_BUFFER, CGS_IMAGE_PIECES, 0, 2, 10, 12, BLT_TRANSPARENT, 0);
    // For a new character these lines appear only after the stats page, where race and class are
    // chosen. The name line is for level-ups, so there gender and race stand at y 179, but for a
    // new character at 165.
    if (iMode == CGS_MODE_DEVELOP || iPage > CGS_PAGE_STATS)
    {
        INT32 y = 165;
        const auto line = [&y](const char16_t* wzText)
        {
            CGSPrint(5, y, 193, y + 14, wzText, LABEL_LEFT | LABEL_SINGLE_LINE);
            y += 14;
        };
        if (iMode == CGS_MODE_DEVELOP)
            line(ShortName(copy).c_str());
        const INT32 iGender = std::clamp<INT32>(INT32(copy.iGender), 0, 1);
        line(FormatToWideString(u"%s %s", CGSText(TEXT_GENDER + iGender),
                                CGSText(copy.iRace >= 0 ? TEXT_RACE + copy.iRace : -1))
                 .c_str());
        line(CGSText(copy.iProfession >= 0 ? TEXT_CLASS + copy.iProfession : -1));
        const char16_t* wzTitle = CharTitleText(&copy);
        line(FormatToWideString(u"%s %d (%s)", CGSText(TEXT_LEVEL), INT32(copy.uiExpLevel),
                                wzTitle != nullptr ? wzTitle : u"")
                 .c_str());
    }
    else
        BltVideoObjectEx(FRAME_BUFFER, CGS_IMAGE_PIECES, 0, 3, 5, 165, BLT_TRANSPARENT, 0);
}

// Handles one frame: a finished dialog is closed or input is read, then header, page, bar and
// dialog are drawn in that order so the dialog ends up on top.
void CGSScreen::Frame()
{
    if (pDialog != nullptr)
    {
        if (!DialogIsActive(pDialog))
            CloseDialog();
    }
    else
    {
        INT32 x = 0, y = 0;
        GetHookMousePosition(x, y);
        RegionMouseMove(x, y);
        InputEvent event{};
        // Tested before each event, because an event may open a dialog. The remaining events then
        // stay in the queue and are not handled by the page beneath.
        while (s_pScreen != nullptr && pDialog == nullptr && GetInputEvent(&event))
        {
            // The page sees the event first, then the mouse regions, and only key presses the
            // regions did not take reach HandleKey.
            if (CGSPage* pPage = CurrentPage())
                pPage->OnInput(event);
            if (RegionMouseButton(&event) || event.usType != KEY_DOWN)
                continue;
            HandleKey(event.uiParameter);
        }
    }
    if (fHeaderDirty)
        DrawHeader();
    if (CGSPage* pPage = CurrentPage())
        pPage->PanelDraw();
    pBottomBar->PanelDraw();
    if (pDialog != nullptr)
        DialogProcess(pDialog);
    RenderFrame();
}

// ---- the screen entries ------------------------------------------------------------------

bool CharGenScreenInit()
{
    s_uiBottomBarSet = REGSET_NULL;
    s_auiPageSets.fill(REGSET_NULL);
    s_auiSelectorSets.fill(REGSET_NULL);
    s_auiSpellListSets.fill(REGSET_NULL);
    return true;
}

bool CharGenScreenLoad()
{
    SetViewport3D(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    SetOverlayMode(false);
    // The regions are set up before the screen is built, since its panels create their region sets
    // while they are constructed.
    InitMouseRegions();
    ResetRegions();
    RestoreCursor();
    SetCursorShown(true);
    ClearFrameBuffer();
    const INT32 iMode = gCurrentScreen.iOperation;
    PCRecord* pSource = SourceFromRecord(gCurrentScreen);
    if (iMode != CGS_MODE_NEW && pSource == nullptr)
    {
        // A level-up of nobody: there is nothing to develop.
        FlagScreenExit();
        return true;
    }
    // The order matters: s_pScreen is set before pages are created, so CGS() works for them, and
    // the bar exists before ShowPage changes its buttons.
    s_pScreen = std::make_unique<CGSScreen>(iMode, pSource);
    s_pScreen->BuildBottomBar();
    s_pScreen->ShowPage(CGS_PAGE_STATS);
    // Uses the mode from the screen record, which is still the chained one for a follow-up level,
    // so the music is not started again then.
    if (!gStatus.fGameStarted && (iMode == CGS_MODE_NEW || iMode == CGS_MODE_DEVELOP))
        PlayMusic(MENU_MUSIC, 0, 1);
    InvalidateScreen();
    return true;
}

void CharGenScreenHandle()
{
    // Without a screen object, as after a level-up without a character, the frame is still
    // rendered.
    if (s_pScreen != nullptr)
        s_pScreen->Frame();
    else
        RenderFrame();
}

bool CharGenScreenUnload(bool fFinish)
{
    if (fFinish && s_pScreen != nullptr)
    {
        // Hide removes the portrait page's entry fields, which deleting the page object alone
        // would not do. The screen goes before the mouse regions are shut down, as its destructor
        // still releases one.
        if (CGSPage* pPage = s_pScreen->CurrentPage())
            pPage->Hide();
        s_pScreen.reset();
    }
    ShutdownMouseRegions();
    ResetRegions();
    return true;
}

// Changes the record even if the skills page was never opened; the page is refreshed only if it
// exists. Without a running screen or with a skill number out of range nothing happens.
void CGSEnableSkill(UINT32 uiSkill)
{
    CGSScreen* p = CGS();
    if (p == nullptr || uiSkill >= SKILL_COUNT)
        return;
    ChargenEnableSkill(&p->copy, &p->state, uiSkill);
    if (auto& pSkills = p->apPages[CGS_PAGE_SKILLS])
        pSkills->Refresh();
}

// The counterpart of CGSEnableSkill, with the same checks and the same refresh.
void CGSDisableSkill(UINT32 uiSkill)
{
    CGSScreen* p = CGS();
    if (p == nullptr || uiSkill >= SKILL_COUNT)
        return;
    ChargenDisableSkill(&p->copy, &p->state, uiSkill);
    if (auto& pSkills = p->apPages[CGS_PAGE_SKILLS])
        pSkills->Refresh();
}

// ---- for the tests ---------------------------------------------------------------------------

bool CGSIsRunning()
{
    return s_pScreen != nullptr;
}
// A chained level-up is reported as CGS_MODE_DEVELOP, since the constructor has already changed
// the mode.
INT32 CGSMode()
{
    return s_pScreen ? s_pScreen->iMode : -1;
}
INT32 CGSCurrentPage()
{
    return s_pScreen ? s_pScreen->iPage : -1;
}
// Points into the running screen, so it must not be kept after the screen has been unloaded.
PCRecord* CGSWorkingCopy()
{
    return s_pScreen ? &s_pScreen->copy : nullptr;
}
ChargenState* CGSCreationState()
{
    return s_pScreen ? &s_pScreen->state : nullptr;
}
// Gives -1 both when no screen runs and when no dialog is open.
INT32 CGSDialogKind()
{
    return s_pScreen && s_pScreen->pDialog ? s_pScreen->iDialogKind : -1;
}
bool CGSNextEnabled()
{
    return s_pScreen && s_pScreen->pNext && s_pScreen->pNext->fEnabled;
}
bool CGSPageEnabled(INT32 iPage)
{
    return s_pScreen && iPage >= 0 && iPage < CGS_PAGE_COUNT &&
           s_pScreen->afPageEnabled[static_cast<size_t>(iPage)];
}

// Looks only at visible rows of the current page, and the first with a matching number wins. The
// position is written only when true is returned: a button from x 340 to 360 gives 350.
bool CGSRowButtonCentre(INT32 iRowId, bool fPlus, INT32* piX, INT32* piY)
{
    CGSPage* pPage = s_pScreen ? s_pScreen->CurrentPage() : nullptr;
    if (pPage == nullptr)
        return false;
    for (auto& pRow : pPage->rows)
        if (pRow->Visible() && pRow->RowId() == iRowId)
        {
            const ControlRect r = (fPlus ? pRow->pPlus : pRow->pMinus)->ScreenRect();
            *piX = (r.x1 + r.x2) / 2;
            *piY = (r.y1 + r.y2) / 2;
            return true;
        }
    return false;
}
