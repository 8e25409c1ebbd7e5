/*
 * Draws a modal message box with one or two buttons and turns mouse or keyboard input into an
 * answer of 1 or 0. SetMessage stores the text as lines, either wrapped by pixel width or cut at a
 * fixed length, and can resize the box to fit them. Create then builds the text area and buttons
 * from the size and show flags of that moment, so SetMessage belongs before it. ProcessInput
 * offers events to the buttons first and handles the rest as keys; both ways store ubResult and
 * clear the open flags. Painting happens in Update, and only when DIALOG_NEEDS_UPDATE is set.
 */
#include "ui/dialogs/MessageDialog.h"

#include <algorithm>

#include "platform/Button.h"
#include "platform/Font.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"
#include "platform/VideoHost.h"
#include "sr/srAssert.h"
#include "ui/dialogs/ListBox.h"

namespace
{
constexpr UINT32 AREA_FLAGS = BUTTON_NO_TOGGLE | 0x04;
constexpr UINT32 BUTTON_FLAGS = 0x04;
constexpr INT8 AREA_PRIORITY = 126;
// One above AREA_PRIORITY, because the buttons lie on top of the text area and share its part of
// the screen.
constexpr INT8 BUTTON_PRIORITY = 127;
constexpr INT32 EDGE = 9;
constexpr INT32 BUTTON_BOTTOM_GAP = 15;
constexpr INT32 BUTTON_ROOM = 33;
constexpr INT32 TEXT_ROOM = 30;
constexpr INT32 MIN_WIDTH = 170;
constexpr INT32 MIN_HEIGHT_LINES = 7;
// Pixels by which a word may overrun the width before it wraps; the last word of a text gets no
// such allowance.
constexpr INT32 WRAP_SLACK = 15;
constexpr UINT32 KEY_RETURN = 13;
constexpr UINT32 KEY_ESCAPE = 27;

// Frame numbers within one image file, in the order LoadButtonImage takes them. Both buttons load
// the same file: the first uses frames 0 to 3, the second 4 to 7.
struct Frames
{
    INT32 iGrayed, iOff, iNormal, iOn, iHighlighted;
};
constexpr Frames FIRST_FRAMES = {3, 0, 1, 2, 2};
constexpr Frames SECOND_FRAMES = {7, 4, 5, 6, 6};

// Narrows to the 16-bit coordinates the button calls take; a value outside -32768 to 32767 would
// not survive.
INT16 Coord(INT32 iValue)
{
    return static_cast<INT16>(iValue);
}

// Reads back the dialog pointer that Create stored in the button's user data slot 0. The result
// can still be null after the assert, so callers check it.
dvMessageDialog* DialogOf(Button* pButton)
{
    auto* pDialog = reinterpret_cast<dvMessageDialog*>(GetButtonUserData(pButton, 0));
    if (pDialog == nullptr)
        srAssertFail("pDialog", "MessageDialog", __LINE__, nullptr);
    return pDialog;
}

INT32 Width(const std::u16string& text, INT32 iFont)
{
    return StringPixelWidth(text.c_str(), iFont);
}

// Returns -1 if the image fails to load. The image id goes out through piImage even when only the
// button fails, so that ReleaseControls can still unload it.
INT32 MakeButton(INT32* piImage, const Frames& frames, ButtonCallback pfnCallback)
{
    *piImage = LoadButtonImage(DIALOG_CONFIRMATION_FILE, frames.iGrayed, frames.iOff,
                               frames.iNormal, frames.iOn, frames.iHighlighted);
    if (*piImage == -1)
        return -1;
    return QuickCreateButton(*piImage, 0, 0, BUTTON_FLAGS, BUTTON_PRIORITY, pfnCallback,
                             pfnCallback);
}

// The lines being wrapped: at most MESSAGE_MAX_LINES of at most
// MESSAGE_MAX_LINE_LENGTH characters; what lies beyond is dropped.
class LineBuilder
{
  public:
    bool HasWord() const { return iWords > 0; }
    bool Full() const { return lines.size() >= MESSAGE_MAX_LINES; }
    void Append(const std::u16string& word)
    {
        if (lines.empty())
            lines.emplace_back();
        std::u16string& line = lines.back();
        // The blank depends on the word count, not on the text, so empty words from repeated
        // blanks keep their spacing: "a", "" and "b" join to "a", two blanks, "b".
        if (iWords > 0)
            line += u' ';
        line += word;
        if (line.size() > MESSAGE_MAX_LINE_LENGTH)
            line.resize(MESSAGE_MAX_LINE_LENGTH);
        ++iWords;
    }
    // False when no further line fits.
    bool NewLine()
    {
        // An untouched builder gets its first line here, so the line added below is really a
        // second one.
        if (lines.empty())
            lines.emplace_back();
        if (Full())
            return false;
        lines.emplace_back();
        // The count is per line: the next word starts without a leading blank, and HasWord is
        // false until it arrives.
        iWords = 0;
        return true;
    }

    std::vector<std::u16string> lines;
    INT32 iWords = 0;
};
} // namespace

// The close callback runs first, while the lines and controls still exist. The pointer is cleared
// before the call, so the callback cannot be started a second time from here.
dvMessageDialog::~dvMessageDialog()
{
    if (DialogCloseCallback pfnCallback = pfnClose)
    {
        pfnClose = nullptr;
        pfnCallback(this);
    }
    dvMessageDialog::Release();
}

UINT32 dvMessageDialog::GetDialogType()
{
    return DIALOG_TYPE_MESSAGE;
}

// Greedy wrap at blanks, measured in pixels of iFont. With a width of 100, a blank of 5 and words
// of 60, 50 and 40, the second word fits (65 + 50 = 115, just within the slack), but the last does
// not (120 + 40 > 100) and moves to a new line. An empty text gives one empty line.
UINT32 dvMessageDialog::SplitIntoLines(const WCHAR16* wzText)
{
    const std::u16string text = wzText != nullptr ? wzText : u"";
    const INT32 W = w;
    const INT32 S = StringPixelWidth(u" ", iFont);
    std::vector<std::u16string> words;
    size_t uiStart = 0;
    for (size_t uiBlank = text.find(u' '); uiBlank != std::u16string::npos;
         uiBlank = text.find(u' ', uiStart))
    {
        words.push_back(text.substr(uiStart, uiBlank - uiStart));
        uiStart = uiBlank + 1;
    }
    // The text after the final blank, or the whole text if it has none. It is kept apart because
    // its limit is the bare width.
    const std::u16string last = text.substr(uiStart);

    LineBuilder builder;
    INT32 iLineWidth = 0;
    bool fRoom = true;
    for (const std::u16string& word : words)
    {
        const INT32 iWidth = Width(word, iFont);
        if (iLineWidth + iWidth <= W + WRAP_SLACK)
        {
            builder.Append(word);
            iLineWidth += iWidth + S;
        }
        else if (builder.HasWord())
        {
            if (!(fRoom = builder.NewLine()))
                break;
            builder.Append(word);
            iLineWidth = iWidth;
        }
        else
        {
            // A word too wide for an empty line is placed anyway, since a new line would give it
            // no more room.
            builder.Append(word);
            iLineWidth += iWidth + S;
        }
    }
    // Once the line limit has stopped the loop, the last word is dropped too.
    if (fRoom)
    {
        if (builder.HasWord() && iLineWidth + Width(last, iFont) > W)
            fRoom = builder.NewLine();
        if (fRoom)
            builder.Append(last);
    }
    m_lines = std::move(builder.lines);
    return static_cast<UINT32>(m_lines.size());
}

// Keeps the box's centre where it was: x 100 and width 200 resized to 300 gives x = 100 + (200 -
// 300) / 2 = 50. The old values are copied first so that SetSize cannot disturb the sum.
void dvMessageDialog::SetSizeCentered(INT32 iWidth, INT32 iHeight)
{
    const INT32 iOldX = x, iOldY = y, iOldW = w, iOldH = h;
    SetSize(iWidth, iHeight);
    SetPosition(iOldX + (iOldW - iWidth) / 2, iOldY + (iOldH - iHeight) / 2);
}

void dvMessageDialog::FitToLines(INT32 iMaxWidth, INT32 iMaxHeight)
{
    const INT32 fh = iFont == -1 ? 0 : GetFontHeight(iFont);
    INT32 iWidest = 0;
    for (const std::u16string& line : m_lines)
        iWidest = std::max(iWidest, Width(line, iFont));
    // A quarter more than the widest line, as side margins: 200 pixels give 250, while 100 give
    // 125 and are raised to 170.
    INT32 iWidth = std::max(iWidest * 5 / 4, MIN_WIDTH);
    INT32 iHeight = fh * static_cast<INT32>(m_lines.size()) + TEXT_ROOM;
    if (fShowFirstButton || fShowSecondButton)
        iHeight += BUTTON_ROOM;
    // One line of height 12 with buttons needs 12 + 30 + 33 = 75 and is raised to 7 * 12 = 84. The
    // caller's maximum comes afterwards and so wins over this minimum; a maximum of 0 means no
    // limit.
    iHeight = std::max(iHeight, MIN_HEIGHT_LINES * fh);
    if (iMaxWidth != 0)
        iWidth = std::min(iWidth, iMaxWidth);
    if (iMaxHeight != 0)
        iHeight = std::min(iHeight, iMaxHeight);
    SetSizeCentered(iWidth, iHeight);
}

void dvMessageDialog::SetMessage(const WCHAR16* wzText, UINT32 uiLineCount, UINT16 usLineLength,
                                 UINT8 fShowFirst, UINT8 fShowSecond, UINT8 fFit, UINT8 fWrap,
                                 INT32 iMaxWidth, INT32 iMaxHeight)
{
    if (wzText == nullptr)
    {
        srAssertFail("pMessage", "MessageDialog", __LINE__, nullptr);
        return;
    }
    m_lines.clear();
    if (uiLineCount == 1 && fWrap)
        SplitIntoLines(wzText);
    else
    {
        // A count from the caller never makes more lines than a box holds.
        const std::u16string text = wzText;
        const UINT32 uiLines = std::min(uiLineCount, MESSAGE_MAX_LINES);
        for (UINT32 i = 0; i < uiLines; ++i)
        {
            // Clamping the start keeps substr from throwing when the text runs out early. With a
            // length of 40, a text of 70 characters gives lines of 40 and 30, then empty ones.
            const size_t uiFrom = std::min(text.size(), size_t(i) * usLineLength);
            m_lines.push_back(text.substr(uiFrom, usLineLength));
        }
    }
    fShowFirstButton = fShowFirst;
    fShowSecondButton = fShowSecond;
    if (fFit)
        FitToLines(iMaxWidth, iMaxHeight);
    uiFlags |= DIALOG_NEEDS_UPDATE;
}

UINT32 dvMessageDialog::Create()
{
    // A box without its window has nothing to put its parts on.
    if (CDialog::Create() != DIALOG_OK)
        return uiStatus;
    sEdgeSet = LoadGenericButtonIcon(LISTBOX_EDGE_FILE, LISTBOX_EDGE_FILE, LISTBOX_EDGE_FILE,
                                     LISTBOX_EDGE_FILE, LISTBOX_EDGE_FILE, Background(),
                                     static_cast<UINT16>(uiBackgroundMode), 0, 0);
    if (sEdgeSet == -1)
        return uiStatus = MESSAGE_NO_EDGE;
    iTextArea = CreateTextButton(nullptr, static_cast<UINT16>(iFont), ubColour1, ubColour2,
                                 sEdgeSet, Coord(x + EDGE), Coord(y + EDGE), Coord(w - 2 * EDGE),
                                 Coord(h - 2 * EDGE), AREA_FLAGS, AREA_PRIORITY, nullptr, nullptr);
    iFirstButton = MakeButton(&iFirstImage, FIRST_FRAMES, FirstButton);
    iSecondButton = MakeButton(&iSecondImage, SECOND_FRAMES, SecondButton);
    if (iFirstButton == -1 || iSecondButton == -1)
    {
        // One button may exist without the other, so whatever was made is given back before
        // reporting failure.
        ReleaseControls();
        return uiStatus = MESSAGE_NO_BUTTON;
    }
    SetButtonUserData(iFirstButton, 0, reinterpret_cast<uintptr_t>(this));
    SetButtonUserData(iSecondButton, 0, reinterpret_cast<uintptr_t>(this));

    const INT32 iFirstW = GetButtonWidth(iFirstButton);
    const INT32 iButtonY = y + h - GetButtonHeight(iFirstButton) - BUTTON_BOTTOM_GAP;
    // Two buttons stand one button width apart around the centre. With the centre at 200 and a
    // width of 60, the first starts at 110 and the second at 230; a lone first button starts at
    // 170.
    const INT32 iFirstX = fShowSecondButton ? x + w / 2 - 3 * iFirstW / 2 : x + w / 2 - iFirstW / 2;
    SetButtonPosition(iFirstButton, Coord(iFirstX), Coord(iButtonY));
    SetButtonPosition(iSecondButton, Coord(x + w / 2 + iFirstW / 2), Coord(iButtonY));
    // Both buttons answer the mouse where they sit, drawn or not: the show
    // flags only decide what is painted.
    return uiStatus = DIALOG_OK;
}

// Each id is tested and then set back to -1, so this can run after a partial Create and again from
// Release or the destructor. Buttons go before the images they were made from.
void dvMessageDialog::ReleaseControls()
{
    if (iTextArea != -1)
        RemoveButton(iTextArea);
    iTextArea = -1;
    const std::pair<INT32*, INT32*> buttons[] = {{&iFirstButton, &iFirstImage},
                                                 {&iSecondButton, &iSecondImage}};
    for (const auto& [piButton, piImage] : buttons)
    {
        if (*piButton != -1)
            RemoveButton(*piButton);
        if (*piImage != -1)
            UnloadButtonImage(*piImage);
        *piButton = -1;
        *piImage = -1;
    }
    if (sEdgeSet != -1)
        UnloadGenericButtonImage(sEdgeSet);
    sEdgeSet = -1;
}

void dvMessageDialog::Release()
{
    CDialog::Release();
    ReleaseControls();
    m_lines.clear();
}

void dvMessageDialog::Update()
{
    if (!(uiFlags & DIALOG_NEEDS_UPDATE))
        return;
    CDialog::Update();
    if (uiStatus != DIALOG_OK || iTextArea == -1)
        return;
    DrawButton(iTextArea);
    const INT32 fh = GetFontHeight(iFont);
    const bool fButtons = fShowFirstButton || fShowSecondButton;
    const INT32 iAvailable = h - (fButtons ? BUTTON_ROOM : 0);
    // Centres the block of lines in the height left above the button row: height 133 with buttons
    // leaves 100, so two lines of 12 start at y + 38.
    INT32 iLineY = y + iAvailable / 2 - fh * static_cast<INT32>(m_lines.size()) / 2;
    SaveFontSettings();
    SetFont(iFont);
    SetFontForeground(ubColour1);
    SetFontBackground(ubColour2);
    for (const std::u16string& line : m_lines)
    {
        // The line is passed as an argument, not as the format, so a percent sign in a message
        // prints as it is.
        PrintText(x + w / 2 - Width(line, iFont) / 2, iLineY, u"%s", line.c_str());
        iLineY += fh;
    }
    RestoreFontSettings();
    if (fShowFirstButton)
    {
        DrawButton(iFirstButton);
        if (fShowSecondButton)
            DrawButton(iSecondButton);
    }
    HostInvalidateScreenRect(x, y, x + w, y + h, 0);
}

// Only records the answer and clears the open flags; the dialog and its controls stay until they
// are released.
void dvMessageDialog::CloseWith(UINT8 ubAnswer)
{
    ubResult = ubAnswer;
    fMessageOpen = 0;
    fOpen = 0;
    uiFlags |= DIALOG_NEEDS_UPDATE;
}

// Without a second button, pressing any key answers 1. With both, Enter answers 1, Esc answers 0
// and other keys leave the box open. Returns whether it is still open.
bool dvMessageDialog::HandleKey(const InputEvent& event)
{
    if (event.usType != KEY_DOWN)
        return fMessageOpen != 0;
    if (!fShowSecondButton)
        CloseWith(1);
    else if (event.uiParameter == KEY_RETURN)
        CloseWith(1);
    else if (event.uiParameter == KEY_ESCAPE)
        CloseWith(0);
    return fMessageOpen != 0;
}

bool dvMessageDialog::ProcessInput()
{
    TrackMouse();
    InputEvent event{};
    // The first event the buttons do not take goes to HandleKey and ends this call; later events
    // wait in the queue for the next one.
    while (GetInputEvent(&event))
        if (!RouteButtonEvent(event))
            return HandleKey(event);
    return fMessageOpen != 0;
}

namespace
{
// The answer is given on release, and only if the press set BUTTON_ON on this same button; a
// release that began elsewhere is ignored. Reasons not handled here return before anything is
// marked for redrawing.
void ConfirmButton(Button* pButton, UINT32 uiReason, UINT8 ubAnswer)
{
    dvMessageDialog* pDialog = DialogOf(pButton);
    if (pDialog == nullptr)
        return;
    if (uiReason & MOUSE_REASON_LBUTTON_DOWN)
        pButton->uiFlags |= BUTTON_ON;
    else if (uiReason & MOUSE_REASON_LBUTTON_UP)
    {
        if (!(pButton->uiFlags & BUTTON_ON))
            return;
        pButton->uiFlags &= ~BUTTON_ON;
        pDialog->ubResult = ubAnswer;
        pDialog->fMessageOpen = 0;
        pDialog->fOpen = 0;
    }
    else if (uiReason & MOUSE_REASON_GAIN_MOUSE)
        pButton->region.uiFlags |= MOUSE_REGION_INSIDE;
    else if (uiReason & MOUSE_REASON_LOST_MOUSE)
        pButton->region.uiFlags &= ~MOUSE_REGION_INSIDE;
    else
        return;
    pButton->uiFlags |= BUTTON_DIRTY;
    pDialog->uiFlags |= DIALOG_NEEDS_UPDATE;
}
} // namespace

void dvMessageDialog::FirstButton(Button* pButton, UINT32 uiReason)
{
    ConfirmButton(pButton, uiReason, 1);
}

void dvMessageDialog::SecondButton(Button* pButton, UINT32 uiReason)
{
    ConfirmButton(pButton, uiReason, 0);
}
