/*
 * Runs a modal list of text lines, each with a number, from which the player picks one by mouse,
 * wheel or keys. Create builds the bars, list area and buttons, and each button with a callback
 * carries the dialog's pointer so that the static callbacks can find it. ProcessInput drains the
 * input queue; keys and callbacks change iSelection, iTopLine and fOpen and set
 * DIALOG_NEEDS_UPDATE, and Update redraws only when that flag is set. ProcessInput returns false
 * once fOpen is 0, and iSelection then holds the chosen line, or -1 after a cancel. Items may be
 * added before or after Create.
 */
#include "ui/dialogs/ListBox.h"

#include <algorithm>
#include <cstring>

#include "game/UtilityFunctions.h"
#include "platform/Button.h"
#include "platform/FileManager.h"
#include "platform/Font.h"
#include "platform/ImageFile.h"
#include "platform/Input.h"
#include "platform/Library.h"
#include "platform/MouseRegion.h"
#include "platform/VideoHost.h"
#include "platform/VideoSurface.h"
#include "sr/srAssert.h"
#include "ui/dialogs/DialogInterface.h"

namespace
{
constexpr UINT32 SELECTION_COLOUR = 0x006000; // green 96
constexpr UINT32 BAR_FLAGS = BUTTON_NO_TOGGLE | 0x04;
constexpr UINT32 PART_FLAGS = 0x04;
// Where one control lies on another, the upper one has the higher number: OK and Cancel 127 over
// the bottom bar's 126, the arrows 126 over the track's 125.
constexpr INT8 BAR_PRIORITY = 126;
constexpr INT8 TRACK_PRIORITY = 125;
constexpr INT8 CONFIRM_PRIORITY = 127;
constexpr INT32 EDGE = 9;
constexpr INT32 LIST_GAP = 4;
// Only a start value: PlaceBottomBar gives the list area its real height once the bottom bar
// stands.
constexpr INT32 FIRST_LIST_HEIGHT = 20;
constexpr INT32 BAR_SCALE = 150; // bars are 150 % of what they hold
constexpr INT32 TEXT_INSET = 3;
constexpr INT32 SCROLL_GAP = 7;
constexpr UINT16 INLAY_PHASE = 3;

// These are the Windows virtual-key codes; HandleKey uses them both as event parameters and as
// indexes into gfKeyState.
constexpr UINT32 KEY_RETURN = 13;
constexpr UINT32 KEY_ESCAPE = 27;
constexpr UINT32 KEY_PAGE_UP = 33;
constexpr UINT32 KEY_PAGE_DOWN = 34;
constexpr UINT32 KEY_END = 35;
constexpr UINT32 KEY_HOME = 36;
constexpr UINT32 KEY_ARROW_UP = 38;
constexpr UINT32 KEY_ARROW_DOWN = 40;

struct ImageFrames
{
    INT32 iGrayed, iOff, iNormal, iOn, iHighlighted;
};
constexpr ImageFrames ARROW_FRAMES = {3, 0, 1, 2, 2};
constexpr ImageFrames THUMB_FRAMES = {-1, 0, -1, -1, -1};
// OK and Cancel share one image file, in which each Cancel frame is the matching OK frame plus 4.
constexpr ImageFrames OK_FRAMES = {3, 0, 1, 2, 2};
constexpr ImageFrames CANCEL_FRAMES = {7, 4, 5, 6, 6};

// Narrows to the 16 bits the button calls take; a value outside -32768 to 32767 would not survive.
INT16 Coord(INT32 iValue)
{
    return static_cast<INT16>(iValue);
}

// Value 0 of the button must have been set to the dialog before a callback can run usefully.
// Callers still test the result for null after the assertion.
dvListBox* DialogOf(Button* pButton)
{
    auto* pDialog = reinterpret_cast<dvListBox*>(GetButtonUserData(pButton, 0));
    if (pDialog == nullptr)
        srAssertFail("pDialog", "ListBox", __LINE__, nullptr);
    return pDialog;
}

void SetPressed(Button* pButton, bool fPressed)
{
    if (fPressed)
        pButton->uiFlags |= BUTTON_ON;
    else
        pButton->uiFlags &= ~BUTTON_ON;
    // Both ways mark the button dirty, so that its changed look is drawn.
    pButton->uiFlags |= BUTTON_DIRTY;
}

// Mouse entering and leaving light the button up; true when it was either.
bool TrackHover(Button* pButton, UINT32 uiReason)
{
    if (uiReason & MOUSE_REASON_GAIN_MOUSE)
        pButton->region.uiFlags |= MOUSE_REGION_INSIDE;
    else if (uiReason & MOUSE_REASON_LOST_MOUSE)
        pButton->region.uiFlags &= ~MOUSE_REGION_INSIDE;
    else
        return false;
    return true;
}

// One callback serves for both callback slots and must tell the events apart by their reason bits.
// The image handle is stored even when no button comes of it, so RemoveButtonAndImage can still
// unload it.
INT32 MakeImageButton(INT32* piImage, const char* zFile, const ImageFrames& frames, INT8 bPriority,
                      ButtonCallback pfnCallback)
{
    *piImage = LoadButtonImage(zFile, frames.iGrayed, frames.iOff, frames.iNormal, frames.iOn,
                               frames.iHighlighted);
    if (*piImage == -1)
        return -1;
    return QuickCreateButton(*piImage, 0, 0, PART_FLAGS, bPriority, pfnCallback, pfnCallback);
}

// The button goes before the image it shows. Setting both handles to -1 makes a second call do
// nothing, so a release after a failed Create or a repeated release does no harm.
void RemoveButtonAndImage(INT32& iButton, INT32& iImage)
{
    if (iButton != -1)
        RemoveButton(iButton);
    if (iImage != -1)
        UnloadButtonImage(iImage);
    iButton = -1;
    iImage = -1;
}

void RemoveButtonOnly(INT32& iButton)
{
    if (iButton != -1)
        RemoveButton(iButton);
    iButton = -1;
}

void UnloadSet(INT16& sSet)
{
    if (sSet != -1)
        UnloadGenericButtonImage(sSet);
    sSet = -1;
}

// Called once for the list area and once for the track; each keeps its own handle and
// ReleaseControls unloads each.
INT16 LoadInlaySet()
{
    return LoadGenericButtonIcon(LISTBOX_INLAY_FILE, LISTBOX_INLAY_FILE, LISTBOX_INLAY_FILE,
                                 LISTBOX_INLAY_FILE, LISTBOX_INLAY_FILE, LISTBOX_INLAY_BACKGROUND,
                                 0, INLAY_PHASE, INLAY_PHASE);
}

// The name a found file adds: cut at its last dot unless the extension is
// kept, and at most LISTBOX_MAX_FILE_NAME characters.
std::string ListedName(const char* zFound, bool fKeepExtension)
{
    std::string name = zFound;
    if (!fKeepExtension)
    {
        // Only the last dot counts: "a.b.txt" becomes "a.b", and ".txt" becomes an empty name,
        // which the callers skip. The length limit comes afterwards, so a dropped extension takes
        // up none of it.
        const size_t uiDot = name.find_last_of('.');
        if (uiDot != std::string::npos)
            name.resize(uiDot);
    }
    if (name.size() > LISTBOX_MAX_FILE_NAME)
        name.resize(LISTBOX_MAX_FILE_NAME);
    return name;
}
// File names compare without regard to the case of ASCII letters.
bool ListBoxSameFileName(const std::u16string& a, const std::u16string& b)
{
    const auto fold = [](char16_t c)
    { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [&fold](char16_t x, char16_t y) { return fold(x) == fold(y); });
}
} // namespace

dvListBox::dvListBox() : uiSelectionColour(SELECTION_COLOUR)
{
    m_texts.reserve(5);
    m_values.reserve(5);
}

dvListBox::~dvListBox()
{
    // The callback reads the selection and the values: before the release.
    if (DialogCloseCallback pfnCallback = pfnClose)
    {
        // Cleared before the call, so the callback cannot be started a second time from within
        // itself.
        pfnClose = nullptr;
        pfnCallback(this);
    }
    dvListBox::Release();
}

// Gives 0 while no font is set; code that divides by the height must guard against that.
INT32 dvListBox::FontHeight() const
{
    return iFont == -1 ? 0 : GetFontHeight(iFont);
}

INT32 dvListBox::ListTop() const
{
    return GetButtonY(iTitleBar) + GetButtonHeight(iTitleBar) + LIST_GAP;
}

// From below the title bar to above the bottom bar.
INT32 dvListBox::ListHeight() const
{
    // The 6 is the LIST_GAP of 4 above the list and 2 pixels below it. With the title bar ending
    // at 37 and the bottom bar at 200, the list starts at 41, is 157 high and ends at 198.
    return GetButtonY(iBottomBar) - (GetButtonY(iTitleBar) + GetButtonHeight(iTitleBar) + 6);
}

// Tries all five before testing any. On false some may exist, and the caller must run
// ReleaseControls.
bool dvListBox::MakeImageButtons()
{
    iUpButton = MakeImageButton(&iUpImage, LISTBOX_UP_FILE, ARROW_FRAMES, BAR_PRIORITY, UpArrow);
    iDownButton =
        MakeImageButton(&iDownImage, LISTBOX_DOWN_FILE, ARROW_FRAMES, BAR_PRIORITY, DownArrow);
    iThumbButton =
        MakeImageButton(&iThumbImage, LISTBOX_THUMB_FILE, THUMB_FRAMES, TRACK_PRIORITY, nullptr);
    iOkButton =
        MakeImageButton(&iOkImage, DIALOG_CONFIRMATION_FILE, OK_FRAMES, CONFIRM_PRIORITY, OkButton);
    iCancelButton = MakeImageButton(&iCancelImage, DIALOG_CONFIRMATION_FILE, CANCEL_FRAMES,
                                    CONFIRM_PRIORITY, CancelButton);
    const INT32 aiButtons[] = {iUpButton, iDownButton, iThumbButton, iOkButton, iCancelButton};
    for (INT32 iButton : aiButtons)
        if (iButton == -1)
            return false;
    // The pointer is stored only once all five buttons exist; the callbacks depend on it through
    // DialogOf.
    for (INT32 iButton : aiButtons)
        SetButtonUserData(iButton, 0, reinterpret_cast<uintptr_t>(this));
    return true;
}

// Needs the title bar, list area, bottom bar, OK and Cancel to exist, since it works from their
// sizes.
void dvListBox::PlaceBottomBar()
{
    const INT32 iBarHeight = GetButtonHeight(iOkButton) * BAR_SCALE / 100;
    SetButtonPosition(iBottomBar, Coord(x + EDGE), Coord(y + h - iBarHeight - EDGE));
    const INT32 iBarX = GetButtonX(iBottomBar);
    const INT32 iBarY = GetButtonY(iBottomBar);
    const INT32 iCancelW = GetButtonWidth(iCancelButton);
    // Cancel sits flush with the bar's right end and is centred in its height. OK stands half a
    // Cancel width to its left: with Cancel at 300 and both 40 wide, OK starts at 300 - 20 - 40 =
    // 240.
    const INT32 iCancelX = iBarX + GetButtonWidth(iBottomBar) - iCancelW;
    const INT32 iCancelY =
        iBarY + GetButtonHeight(iBottomBar) / 2 - GetButtonHeight(iCancelButton) / 2;
    SetButtonPosition(iCancelButton, Coord(iCancelX), Coord(iCancelY));
    SetButtonPosition(iOkButton, Coord(iCancelX - iCancelW / 2 - GetButtonWidth(iOkButton)),
                      Coord(iCancelY));
    // The same height as ListHeight gives, so GetVisibleLineCount is right before the first
    // Update.
    ResizeButton(iListArea, Coord(GetButtonWidth(iTitleBar)),
                 Coord(iBarY - (GetButtonY(iTitleBar) + GetButtonHeight(iTitleBar)) - 6));
}

// The order matters: the list area is placed from the title bar, and the bottom bar takes its
// height from the OK button, so it comes after the image buttons. The result is also kept in
// uiStatus, which Update tests before drawing.
UINT32 dvListBox::Create()
{
    if (CDialog::Create() != DIALOG_OK)
        return uiStatus;
    sEdgeSet = LoadGenericButtonIcon(LISTBOX_EDGE_FILE, LISTBOX_EDGE_FILE, LISTBOX_EDGE_FILE,
                                     LISTBOX_EDGE_FILE, LISTBOX_EDGE_FILE, Background(),
                                     static_cast<UINT16>(uiBackgroundMode), 0, 0);
    const INT32 fh = FontHeight();
    // The bar is one and a half text lines high: a font height of 12 gives 18.
    iTitleBar =
        CreateTextButton(nullptr, static_cast<UINT16>(iFont), ubColour1, ubColour2, sEdgeSet,
                         Coord(x + EDGE), Coord(y + EDGE), Coord(w - 2 * EDGE),
                         Coord(fh * BAR_SCALE / 100), BAR_FLAGS, BAR_PRIORITY, nullptr, nullptr);
    if (iTitleBar == -1)
        return uiStatus = DIALOG_NO_WINDOW;
    if (const WCHAR16* wzTitle = Title())
    {
        // Works on a copy, because SetTitle also resets the base's title, where this text comes
        // from.
        const std::u16string title = wzTitle;
        SetTitle(title.c_str());
    }
    SetButtonValue(iTitleBar, GetDialogDefaults().ubWindowValue);

    sInlaySet = LoadInlaySet();
    if (sInlaySet == -1)
        return uiStatus = LISTBOX_NO_INLAY;
    iListArea = CreateTextButton(nullptr, static_cast<UINT16>(iFont), ubColour1, ubColour2,
                                 sInlaySet, Coord(GetButtonX(iTitleBar)), Coord(ListTop()),
                                 Coord(GetButtonWidth(iTitleBar)), Coord(FIRST_LIST_HEIGHT),
                                 PART_FLAGS, BAR_PRIORITY, ListClick, ListClick);
    if (iListArea == -1)
        return uiStatus = DIALOG_NO_WINDOW;
    SetButtonUserData(iListArea, 0, reinterpret_cast<uintptr_t>(this));

    if (!MakeImageButtons())
    {
        ReleaseControls();
        return uiStatus = LISTBOX_NO_BUTTON;
    }
    sTrackSet = LoadInlaySet();
    // Made 1 by 1 at the origin; DrawScrollBar moves and sizes it when a scroll bar is needed. The
    // test below covers both a set that failed to load and a button that could not be made.
    if (sTrackSet != -1)
        iTrackButton =
            CreateTextButton(nullptr, static_cast<UINT16>(iFont), ubColour1, ubColour2, sTrackSet,
                             0, 0, 1, 1, PART_FLAGS, TRACK_PRIORITY, nullptr, TrackClick);
    if (iTrackButton == -1)
    {
        ReleaseControls();
        return uiStatus = LISTBOX_NO_BUTTON;
    }
    SetButtonUserData(iTrackButton, 0, reinterpret_cast<uintptr_t>(this));

    const INT32 iBarHeight = GetButtonHeight(iOkButton) * BAR_SCALE / 100;
    iBottomBar =
        CreateTextButton(nullptr, static_cast<UINT16>(iFont), ubColour1, ubColour2, sEdgeSet,
                         Coord(x + EDGE), Coord(y + h - iBarHeight - EDGE), Coord(w - 2 * EDGE),
                         Coord(iBarHeight), BAR_FLAGS, BAR_PRIORITY, nullptr, nullptr);
    if (iBottomBar == -1)
    {
        ReleaseControls();
        return uiStatus = LISTBOX_NO_BUTTON;
    }
    PlaceBottomBar();

    const INT32 iOld = iSelection;
    iSelection = 0;
    SetSelection(iOld);
    return uiStatus = DIALOG_OK;
}

// The dialog's own buttons, images and sets; the items and the base stay.
void dvListBox::ReleaseControls()
{
    // Buttons are removed before the generic sets they are drawn with, so no button is left
    // holding an unloaded set.
    RemoveButtonOnly(iTitleBar);
    RemoveButtonOnly(iBottomBar);
    RemoveButtonOnly(iListArea);
    RemoveButtonAndImage(iUpButton, iUpImage);
    RemoveButtonAndImage(iDownButton, iDownImage);
    RemoveButtonAndImage(iThumbButton, iThumbImage);
    RemoveButtonOnly(iTrackButton);
    RemoveButtonAndImage(iOkButton, iOkImage);
    RemoveButtonAndImage(iCancelButton, iCancelImage);
    UnloadSet(sTrackSet);
    UnloadSet(sInlaySet);
    UnloadSet(sEdgeSet);
}

// Does not call pfnClose; the destructor does that beforehand, while the items and the selection
// still exist. The base is released last, after the controls placed on it.
void dvListBox::Release()
{
    ReleaseControls();
    m_texts.clear();
    m_values.clear();
    iSelection = -1;
    iTopLine = 0;
    fScrollBarShown = 0;
    CDialog::Release();
}

UINT32 dvListBox::GetDialogType()
{
    return DIALOG_TYPE_LIST_BOX;
}

void dvListBox::SetTitle(const WCHAR16* wzText)
{
    // Until the title bar exists the base keeps the text, and Create moves it to the bar. From
    // then on the bar alone holds it.
    if (iTitleBar == -1)
    {
        CDialog::SetTitle(wzText);
        return;
    }
    SetButtonText(iTitleBar, wzText);
    CDialog::SetTitle(nullptr);
}

// Returns the new item's index, so the third item gives 2, or -1 for a null text. Texts and values
// grow together; an index must mean the same item in both.
INT32 dvListBox::AddItem(const WCHAR16* wzText, INT32 iValue)
{
    if (wzText == nullptr)
        return -1;
    m_texts.emplace_back(wzText);
    m_values.push_back(iValue);
    uiFlags |= DIALOG_NEEDS_UPDATE;
    return GetCount() - 1;
}

INT32 dvListBox::AddFiles(const char* zPattern, bool fKeepExtension)
{
    FileFindRecord record{};
    if (zPattern == nullptr || !FileFindFirst(zPattern, &record))
        return 0;
    INT32 iAdded = 0;
    do
    {
        // In a do-while loop, continue jumps to the condition, so a skipped entry still moves on
        // to the next file.
        if (record.uiAttributes & FILE_ATTRIB_DIRECTORY)
            continue;
        const std::string name = ListedName(record.zName, fKeepExtension);
        if (name.empty())
            continue;
        if (AddItem(NarrowToWide(name.c_str()), 0) != -1)
            ++iAdded;
    } while (FileFindNext(&record));
    // Reached only after a successful FileFindFirst, which the early return above ensures.
    FileFindClose(&record);
    return iAdded;
}

INT32 dvListBox::AddLibraryFiles(const char* zPattern, bool fKeepExtension)
{
    if (zPattern == nullptr)
        return 0;
    INT32 iAdded = 0;
    for (const std::string& found : FindLibraryFileNames(zPattern))
    {
        const std::string name = ListedName(found.c_str(), fKeepExtension);
        // Names already in the list are left out, so calling AddFiles first lets a file on disk
        // stand for its library copy. The test uses the shortened name: two names that differ only
        // in a dropped extension or past the length limit count as one.
        if (name.empty() || HasListedText(name))
            continue;
        if (AddItem(NarrowToWide(name.c_str()), 0) != -1)
            ++iAdded;
    }
    return iAdded;
}

bool dvListBox::HasListedText(const std::string& name) const
{
    const std::u16string wide = NarrowToWide(name.c_str());
    return std::any_of(m_texts.begin(), m_texts.end(),
                       [&wide](const std::u16string& text)
                       { return ListBoxSameFileName(text, wide); });
}

// An index out of range, -1 included, gives the first item, so a caller must test iSelection
// itself to notice a cancel. The pointer holds only until the items change.
const WCHAR16* dvListBox::GetItemText(INT32 iIndex) const
{
    if (m_texts.empty())
        return nullptr;
    if (iIndex < 0 || iIndex >= GetCount())
        iIndex = 0;
    return m_texts[static_cast<size_t>(iIndex)].c_str();
}

// Falls back like GetItemText; 0 can mean an empty list as well as a stored 0.
INT32 dvListBox::GetItemValue(INT32 iIndex) const
{
    if (m_values.empty())
        return 0;
    if (iIndex < 0 || iIndex >= GetCount())
        iIndex = 0;
    return m_values[static_cast<size_t>(iIndex)];
}

INT32 dvListBox::GetVisibleLineCount() const
{
    const INT32 fh = FontHeight();
    if (iListArea == -1 || fh <= 0)
        return 0;
    // Counts whole lines only: a height of 157 with a font of 12 gives 13.
    return GetButtonHeight(iListArea) / fh;
}

// Selects line n and scrolls no further than needed to show it. Numbers past the end go to the
// last line; an empty list accepts only -1.
void dvListBox::SetSelection(INT32 n)
{
    if (n == iSelection)
        return;
    if (n == -1)
    {
        iSelection = -1;
        return;
    }
    const INT32 iCount = GetCount();
    if (iCount == 0)
        return;
    n = std::clamp(n, 0, iCount - 1);
    const INT32 iPage = GetVisibleLineCount();
    // Before the list area exists there is no page to scroll: creation
    // brings the selection into view.
    if (iPage == 0)
    {
        iSelection = n;
        uiFlags |= DIALOG_NEEDS_UPDATE;
        return;
    }
    // The highest top line that still fills the page: 20 items on 8 lines give 12. With 5 items
    // the difference is -3, and max keeps it at 0, since std::clamp needs its upper bound not
    // below its lower one.
    const INT32 iMaxTop = std::max(0, iCount - iPage);
    INT32 iTop = iTopLine;
    if (n < iTopLine)
        iTop = std::clamp(n, 0, iMaxTop);
    else if (n > iTopLine + iPage - 1)
        iTop = std::clamp(n - iPage + 1, 0, iMaxTop);
    if (iTop != iTopLine)
    {
        iTopLine = iTop;
        uiFlags |= DIALOG_NEEDS_UPDATE;
    }
    iSelection = n;
    uiFlags |= DIALOG_NEEDS_UPDATE;
}

void dvListBox::DrawScrollBar(INT32 iListX, INT32 iListWidth, INT32 iHeight)
{
    const INT32 X = iListX + iListWidth;
    const INT32 T = ListTop();
    const INT32 iUpW = GetButtonWidth(iUpButton);
    const INT32 iUpH = GetButtonHeight(iUpButton);
    const INT32 iDownH = GetButtonHeight(iDownButton);
    // At least 1, because the thumb's position is divided by it.
    const INT32 iCount = std::max(1, GetCount());
    SetButtonPosition(iUpButton, Coord(X + 4), Coord(T + 4));
    SetButtonPosition(iDownButton, Coord(X + 4), Coord(T + iHeight - iDownH - 4));
    // The thumb follows the selection, not the top line. With a height of 150 and arrows of 16,
    // 111 pixels remain; selection 10 of 20 moves the thumb 55 of them. Multiplying before
    // dividing keeps the integer result exact to the pixel.
    SetButtonPosition(iThumbButton, Coord(X + 4),
                      Coord(T + iUpH + 3 + (iHeight - iUpH - iDownH - 7) * iSelection / iCount));
    ColorFillVideoSurface(FRAME_BUFFER, X, T + iUpH, X + iUpW, T + iHeight - iDownH,
                          RGBToPixel(uiSelectionColour));
    SetButtonPosition(iTrackButton, Coord(X), Coord(T));
    ResizeButton(iTrackButton, Coord(iUpW + SCROLL_GAP), Coord(iHeight));
    // The track covers the whole column, so it is drawn before the arrows and the thumb that lie
    // on it.
    DrawButton(iTrackButton);
    DrawButton(iUpButton);
    DrawButton(iDownButton);
    DrawButton(iThumbButton);
}

void dvListBox::DrawLines(INT32 iListX, INT32 iListWidth, INT32 iLines)
{
    const INT32 fh = FontHeight();
    const INT32 T = ListTop();
    const INT32 iHeight = GetButtonHeight(iListArea);
    // The font settings are global; they are saved here and restored at the end so that other
    // drawing is not affected.
    SaveFontSettings();
    SetFont(iFont);
    SetFontForeground(ubColour1);
    SetFontBackground(ubColour2);
    SetFontDestination(FRAME_BUFFER, iListX + TEXT_INSET, T + TEXT_INSET,
                       iListX + iListWidth - TEXT_INSET, T + iHeight - TEXT_INSET, false);
    // Stops at the last item when fewer than iLines remain below the top line, which keeps the
    // index k within m_texts.
    const INT32 iShown = std::min(iLines, GetCount() - iTopLine);
    for (INT32 i = 0; i < iShown; ++i)
    {
        const INT32 k = iTopLine + i;
        const INT32 iLineY = T + 2 + i * fh;
        // The bar is filled before the text is printed over it, and is 2 pixels shorter than the
        // line.
        if (k == iSelection)
            ColorFillVideoSurface(FRAME_BUFFER, iListX + TEXT_INSET, iLineY,
                                  iListX + iListWidth - TEXT_INSET, T + (i + 1) * fh,
                                  RGBToPixel(uiSelectionColour));
        // The text goes through "%s" so that a percent sign in an item is not read as a format.
        PrintText(iListX + TEXT_INSET, iLineY, u"%s", m_texts[static_cast<size_t>(k)].c_str());
    }
    RestoreFontSettings();
}

void dvListBox::Update()
{
    if (!(uiFlags & DIALOG_NEEDS_UPDATE))
        return;
    CDialog::Update();
    if (uiStatus != DIALOG_OK || iListArea == -1)
        return;
    DrawButton(iTitleBar);
    DrawButton(iBottomBar);

    const INT32 fh = std::max(1, FontHeight());
    const INT32 L = ListHeight();
    const INT32 P = L / fh;
    INT32 iListWidth = GetButtonWidth(iTitleBar);
    // The bar appears only when the items do not fit: a height of 157 and a font of 12 give 13
    // lines, so the 14th item brings it. The list then gives up the width of an arrow and
    // SCROLL_GAP.
    fScrollBarShown = GetCount() > P ? 1 : 0;
    if (fScrollBarShown)
        iListWidth -= GetButtonWidth(iUpButton) + SCROLL_GAP;
    // The list area must have its new width before it is drawn and before its position is handed
    // to the scroll bar.
    ResizeButton(iListArea, Coord(iListWidth), Coord(L));
    DrawButton(iListArea);
    const INT32 iListX = GetButtonX(iListArea);
    if (fScrollBarShown)
        DrawScrollBar(iListX, iListWidth, L);
    DrawButton(iOkButton);
    DrawButton(iCancelButton);
    DrawLines(iListX, iListWidth, fScrollBarShown ? P : GetCount());
    HostInvalidateScreenRect(x, y, x + w, y + h, 0);
}

// Only marks the dialog as closed: ProcessInput returns false afterwards, and the controls and
// items stay until the release, so the result can still be read.
void dvListBox::Close(bool fCancel)
{
    if (fCancel)
        iSelection = -1;
    fOpen = 0;
    uiFlags |= DIALOG_NEEDS_UPDATE;
}

void dvListBox::HandleKey(const InputEvent& event)
{
    if (event.usType != KEY_DOWN && event.usType != KEY_REPEAT)
        return;
    // The arrows are read from the key state, not from the event, so a key event of another key
    // also moves the selection while an arrow is held. Up wins when both are down.
    if (gfKeyState[KEY_ARROW_UP] && iSelection > 0)
        SetSelection(iSelection - 1);
    else if (gfKeyState[KEY_ARROW_DOWN] && iSelection < GetCount())
        SetSelection(iSelection + 1);
    switch (event.uiParameter)
    {
    case KEY_RETURN:
        // Return does nothing without a selection, as -1 would read as a cancel.
        if (iSelection != -1)
            Close(false);
        break;
    case KEY_ESCAPE:
        Close(true);
        break;
    case KEY_PAGE_UP:
        SetSelection(iSelection - GetVisibleLineCount());
        break;
    case KEY_PAGE_DOWN:
        SetSelection(iSelection + GetVisibleLineCount());
        break;
    case KEY_END:
        SetSelection(GetCount() - 1);
        break;
    case KEY_HOME:
        SetSelection(0);
        break;
    default:
        break;
    }
}

bool dvListBox::ProcessInput()
{
    TrackMouse();
    InputEvent event{};
    while (GetInputEvent(&event))
    {
        // Buttons get the event first, and one they use never reaches the keys or the wheel. The
        // queue is emptied even if a callback has just closed the dialog.
        if (RouteButtonEvent(event))
            continue;
        if (event.usType != MOUSE_WHEEL)
            HandleKey(event);
        else if (GetCount() > 0)
            SetSelection(iSelection - GetWheelNotches(event.uiParameter));
    }
    return fOpen != 0;
}

// ---- the button callbacks

void dvListBox::ListClick(Button* pButton, UINT32 uiReason)
{
    dvListBox* pDialog = DialogOf(pButton);
    if (pDialog == nullptr || !(uiReason & MOUSE_REASON_LBUTTON_DOWN))
        return;
    const INT32 iMouseY = pButton->region.usMouseY;
    const INT32 fh = std::max(1, pDialog->FontHeight());
    const INT32 iLine = pDialog->iTopLine + (iMouseY - GetButtonY(pDialog->iListArea)) / fh;
    // Clicking the line already selected confirms it, with no time limit between the clicks. A
    // click below the last item is clamped by SetSelection and selects that item.
    if (iLine == pDialog->iSelection)
        pDialog->Close(false);
    else
        pDialog->SetSelection(iLine);
}

namespace
{
// The arrows act on the press, one line at a time; the release only restores their look. Events
// that are neither a button change nor hovering return before a redraw is asked for.
void StepArrow(Button* pButton, UINT32 uiReason, INT32 iStep)
{
    dvListBox* pDialog = DialogOf(pButton);
    if (pDialog == nullptr)
        return;
    if (uiReason & MOUSE_REASON_LBUTTON_DOWN)
    {
        if (pDialog->GetCount() > 0)
            pDialog->SetSelection(pDialog->iSelection + iStep);
        SetPressed(pButton, true);
    }
    else if (uiReason & MOUSE_REASON_LBUTTON_UP)
        SetPressed(pButton, false);
    else if (!TrackHover(pButton, uiReason))
        return;
    pDialog->uiFlags |= DIALOG_NEEDS_UPDATE;
}

void Confirm(Button* pButton, UINT32 uiReason, bool fCancel)
{
    dvListBox* pDialog = DialogOf(pButton);
    if (pDialog == nullptr)
        return;
    if (uiReason & MOUSE_REASON_LBUTTON_DOWN)
        SetPressed(pButton, true);
    else if (uiReason & MOUSE_REASON_LBUTTON_UP)
    {
        // Acts on the release, and only if this button took the press as well; a release after
        // pressing elsewhere is ignored.
        if (!(pButton->uiFlags & BUTTON_ON))
            return;
        SetPressed(pButton, false);
        if (fCancel)
            pDialog->iSelection = -1;
        pDialog->fOpen = 0;
    }
    else if (!TrackHover(pButton, uiReason))
        return;
    pDialog->uiFlags |= DIALOG_NEEDS_UPDATE;
}
} // namespace

void dvListBox::UpArrow(Button* pButton, UINT32 uiReason)
{
    StepArrow(pButton, uiReason, -1);
}

void dvListBox::DownArrow(Button* pButton, UINT32 uiReason)
{
    StepArrow(pButton, uiReason, 1);
}

void dvListBox::OkButton(Button* pButton, UINT32 uiReason)
{
    Confirm(pButton, uiReason, false);
}

void dvListBox::CancelButton(Button* pButton, UINT32 uiReason)
{
    Confirm(pButton, uiReason, true);
}

void dvListBox::TrackClick(Button* pButton, UINT32 uiReason)
{
    dvListBox* pDialog = DialogOf(pButton);
    if (pDialog == nullptr || !(uiReason & MOUSE_REASON_LBUTTON_DOWN))
        return;
    // Turns the height of the click between the arrows into an item. With that stretch from 100 to
    // 211 and 20 items, a click at 155 gives 55 * 20 / 111 = 9.
    const INT32 iMouseY = pButton->region.usMouseY;
    const INT32 iTop = GetButtonY(pButton->iId) + GetButtonHeight(pDialog->iUpButton);
    const INT32 iBottom = GetButtonY(pButton->iId) + GetButtonHeight(pButton->iId) -
                          GetButtonHeight(pDialog->iDownButton);
    // A track no taller than its arrows has no lines between them.
    if (iBottom <= iTop || pDialog->GetCount() == 0)
        return;
    // Clicks level with an arrow count as the nearer end of the stretch. At the lower end the
    // division gives the item count itself, so the result is cut to the last index.
    const INT32 iY = std::clamp(iMouseY, iTop, iBottom);
    const INT32 iLine = (iY - iTop) * pDialog->GetCount() / (iBottom - iTop);
    pDialog->SetSelection(std::min(iLine, pDialog->GetCount() - 1));
}
