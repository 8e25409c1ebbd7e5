/*
 * Keeps one integer on screen as right-aligned text and edits it key by key. The number is the
 * state: an edit turns it into text, changes one character, reads the text back and stores the
 * result, so leading zeros vanish. The caret is counted from the right end of the text, 0 standing
 * after the last character and -1 meaning no caret. BeginEdit places it, HandleKey then moves it
 * or changes the value, and the owner hears of a new value through OnControlChanged.
 */
#include "ui/dialogs/NumberEntry.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/Font.h"
#include "platform/Input.h"
#include "platform/VideoHost.h"
#include "platform/VideoObject.h"
#include "platform/VideoSurface.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/dvButton.h"

namespace
{
constexpr UINT32 KEY_BACKSPACE = 8;
constexpr UINT32 KEY_ESCAPE = 27;
constexpr UINT32 KEY_LEFT = 37;
constexpr UINT32 KEY_RIGHT = 39;
constexpr UINT32 KEY_DELETE = 46;
constexpr UINT32 KEY_DIGIT_0 = '0';
constexpr UINT32 KEY_DIGIT_9 = '9';
constexpr UINT32 KEY_PAD_0 = VK_CODE_NUMPAD0;
constexpr UINT32 KEY_PAD_9 = VK_CODE_NUMPAD0 + 9;
// Ten characters hold every value a field may take; typing stops there.
constexpr size_t MAX_TYPED_LENGTH = 9;
constexpr UINT32 TEXT_SHADE = 4;

INT32 Width(const std::u16string& text, size_t uiFrom, INT32 iFont)
{
    return SubstringPixelWidth(text.c_str() + uiFrom, static_cast<UINT32>(text.size() - uiFrom),
                               iFont);
}

// Reads a typed text back as a number: an optional sign and the digits,
// with 0 for a text without digits.
INT64 ReadBack(const std::u16string& text)
{
    size_t i = 0;
    const bool fNegative = !text.empty() && text[0] == u'-';
    if (fNegative)
        ++i;
    // Sixty-four bits hold a typed text of ten digits without overflow, so callers can compare or
    // clamp before narrowing.
    INT64 iNumber = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        iNumber = iNumber * 10 + (text[i] - u'0');
    return fNegative ? -iNumber : iNumber;
}

UINT16 White()
{
    const PixelFormat& format = GetScreenPixelFormat();
    return static_cast<UINT16>(format.usAlphaMask | format.usRedMask | format.usGreenMask |
                               format.usBlueMask);
}
} // namespace

NumberEntry::NumberEntry(INT32 iId, const ControlRect& area, INT32 iNumber, INT32 iTextFont,
                         CDialog* pDialog, dvButton* pBox, NumberEntry** ppFocused)
    : rect(area), iFont(iTextFont), iValue(iNumber), pOwner(pDialog), pBackground(pBox),
      iControlId(iId), ppFocus(ppFocused)
{
}

std::u16string NumberEntry::Text() const
{
    const std::string digits = std::to_string(iValue);
    return std::u16string(digits.begin(), digits.end());
}

void NumberEntry::MarkDirty()
{
    // Draw erases nothing, so the box has to be redrawn too, or the old digits would show beneath
    // the new ones.
    fDirty = 1;
    if (pBackground)
        pBackground->fDirty = 1;
}

void NumberEntry::ClearFocus()
{
    if (ppFocus)
        *ppFocus = nullptr;
}

// Does not call OnControlChanged: an owner may call this from that very handler, and telling it
// again would never end.
void NumberEntry::SetValue(INT32 iNumber)
{
    iValue = iNumber;
    MarkDirty();
}

void NumberEntry::SetEditing(bool fOn)
{
    fEditing = fOn ? 1 : 0;
    if (fOn)
        return;
    iCaret = -1;
    ClearFocus();
    MarkDirty();
}

void NumberEntry::BeginEdit(bool fOn, INT32 iClickX)
{
    if (fOn)
    {
        fEditing = 1;
        const std::u16string text = Text();
        // Pixels from the click to the right edge. The loop widens the tail of the text until it
        // no longer fits there; the characters that did fit are the caret's distance. With digits
        // 8 pixels wide, "123" and a space of 10, the tail "3" fits, "23" does not, and iCaret
        // becomes 1. A click left of the whole text keeps the full length.
        const INT32 iSpace = (rect.x2 - rect.x1) - iClickX;
        iCaret = static_cast<INT32>(text.size());
        for (size_t i = text.size(); i-- > 0;)
            if (Width(text, i, iFont) > iSpace)
            {
                iCaret = static_cast<INT32>(text.size() - i - 1);
                break;
            }
    }
    else
    {
        iCaret = -1;
        ClearFocus();
    }
    MarkDirty();
}

void NumberEntry::TakeText(const std::u16string& text)
{
    // iMaximum is not consulted: taking a digit from a number of zero or more cannot make it
    // larger. An emptied text reads as 0.
    iValue = static_cast<INT32>(std::clamp<INT64>(ReadBack(text), INT32_MIN, INT32_MAX));
    MarkDirty();
    if (pOwner)
        pOwner->OnControlChanged(iControlId);
}

void NumberEntry::TypeDigit(char16_t wcDigit)
{
    std::u16string text = Text();
    if (text.size() > MAX_TYPED_LENGTH)
        return;
    const size_t uiAt = text.size() - static_cast<size_t>(iCaret);
    INT32 iNewCaret = iCaret;
    // At the right end a digit is appended, so "0" and 5 give "05", which is 5. Elsewhere it
    // replaces the character to the right of the caret: "123" with iCaret 2 and a typed 9 becomes
    // "193" with iCaret 1.
    if (iCaret == 0)
        text.push_back(wcDigit);
    else
    {
        text[uiAt] = wcDigit;
        --iNewCaret;
    }
    const INT64 iNumber = ReadBack(text);
    // The value and the caret are still untouched here, so a refused digit changes nothing.
    // iMaximum starts at -1, which refuses every number from 0 up, so the owner must set it.
    if (iNumber > iMaximum)
        return;
    iCaret = iNewCaret;
    iValue = static_cast<INT32>(iNumber);
    MarkDirty();
    if (pOwner)
        pOwner->OnControlChanged(iControlId);
}

void NumberEntry::Backspace()
{
    std::u16string text = Text();
    const size_t uiAt = text.size() - static_cast<size_t>(iCaret);
    if (uiAt == 0)
        return;
    // The caret needs no change, since the characters to its right stay the same.
    text.erase(uiAt - 1, 1);
    TakeText(text);
}

void NumberEntry::Delete()
{
    std::u16string text = Text();
    if (iCaret == 0)
        return;
    const size_t uiAt = text.size() - static_cast<size_t>(iCaret);
    text.erase(uiAt, 1);
    // The erased character stood to the right of the caret, so the distance to the end shrinks
    // with it.
    --iCaret;
    TakeText(text);
}

bool NumberEntry::HandleKey(const InputEvent& event)
{
    if (event.usType != KEY_DOWN && event.usType != KEY_REPEAT)
        return false;
    const UINT32 uiKey = event.uiParameter;
    const bool fDigit = (uiKey >= KEY_DIGIT_0 && uiKey <= KEY_DIGIT_9) ||
                        (uiKey >= KEY_PAD_0 && uiKey <= KEY_PAD_9);
    if (!fDigit && uiKey != KEY_BACKSPACE && uiKey != KEY_DELETE && uiKey != KEY_LEFT &&
        uiKey != KEY_RIGHT && uiKey != KEY_ESCAPE)
        return false;
    if (!fEditing || iCaret < 0)
        return true;
    // The text may have become shorter than the caret's distance (a value
    // read back without its leading zeros).
    const INT32 iLength = static_cast<INT32>(Text().size());
    iCaret = std::min(iCaret, iLength);
    if (fDigit)
    {
        const UINT32 uiBase = uiKey >= KEY_PAD_0 ? KEY_PAD_0 : KEY_DIGIT_0;
        TypeDigit(static_cast<char16_t>(u'0' + (uiKey - uiBase)));
    }
    else if (uiKey == KEY_BACKSPACE)
        Backspace();
    else if (uiKey == KEY_DELETE)
        Delete();
    else if (uiKey == KEY_LEFT)
    {
        if (iCaret < iLength)
        {
            ++iCaret;
            MarkDirty();
        }
    }
    else if (uiKey == KEY_RIGHT)
    {
        if (iCaret > 0)
        {
            --iCaret;
            MarkDirty();
        }
    }
    else
    {
        iCaret = -1;
        ClearFocus();
        MarkDirty();
    }
    // "105" with iCaret 2 loses its 1 to a backspace, reads back as 5 and leaves one character, so
    // the caret is pulled in to 1.
    iCaret = std::min(iCaret, static_cast<INT32>(Text().size()));
    return true;
}

void NumberEntry::DrawCaret(INT32 y) const
{
    const std::u16string text = Text();
    const size_t uiCaret = std::min(static_cast<size_t>(iCaret), text.size());
    const INT32 x = rect.x2 - Width(text, text.size() - uiCaret, iFont) - 1;
    const INT32 iBottom = std::min(y + static_cast<INT32>(GetFontHeight(iFont)), rect.y2);
    if (x < 0 || x >= SCREEN_WIDTH)
        return;
    UINT32 uiPitch = 0;
    UINT8* pPixels = LockVideoSurface(FRAME_BUFFER, &uiPitch);
    if (pPixels == nullptr)
        return;
    const UINT16 usWhite = White();
    for (INT32 row = std::max(0, y); row < std::min(iBottom, SCREEN_HEIGHT); ++row)
        reinterpret_cast<UINT16*>(pPixels + static_cast<size_t>(row) * uiPitch)[x] = usWhite;
    UnlockVideoSurface(FRAME_BUFFER);
    HostInvalidateScreenRect(x, y, x + 1, iBottom, 0);
}

void NumberEntry::Draw(bool fForce)
{
    if (!(fForce || fDirty))
        return;
    VideoObject* pFont = GetFontObject(iFont);
    if (pFont != nullptr)
    {
        const std::u16string text = Text();
        SetVideoObjectShade(pFont, TEXT_SHADE);
        SetFont(iFont);
        SetFontDestination(FRAME_BUFFER, rect.x1, rect.y1, rect.x2, rect.y2, false);
        const INT32 x = std::max(rect.x1, rect.x2 - Width(text, 0, iFont));
        const INT32 iFontHeight = GetFontHeight(iFont);
        const INT32 y = rect.y1 + std::max(0, (rect.y2 - rect.y1 - iFontHeight) / 2);
        PrintTextAndInvalidate(x, y, u"%s", text.c_str());
        if (fEditing && iCaret >= 0)
            DrawCaret(y);
        // The destination set above would otherwise stay in force for whatever prints next.
        SetFontDestination(FRAME_BUFFER, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, false);
    }
    fDirty = 0;
}
