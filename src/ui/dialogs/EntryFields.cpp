/*
 * Runs groups of single-line text fields that share one editing state: one active field, one
 * caret, one selection and one scroll offset. BeginEntryFieldGroup puts a group that has fields
 * aside and starts a new one, AddEntryField fills it, and RemoveAllEntryFields frees it and brings
 * the last saved group back. Keys come through EntryFieldHandleKey and the mouse through the
 * region callbacks; both change the state and then call Layout, whose results DrawEntryFields
 * paints. Adding a field does not start editing: SetActiveEntryField or a click must do that.
 */
#include "ui/dialogs/EntryFields.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/Gameloop.h"
#include "platform/Clock.h"
#include "platform/Font.h"
#include "platform/ImageFile.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"
#include "platform/VideoHost.h"
#include "platform/VideoSurface.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"
#include "ui/Screens.h"

namespace
{
constexpr INT32 LAYOUT_MARGIN = 10; // the text's room is the field less this
// Text starts one pixel to the right of the caret's offset, so a caret in front of a character
// does not cover its first column.
constexpr INT32 TEXT_LEFT = 3;
constexpr INT32 CARET_LEFT = 2;
constexpr UINT32 BLINK_PERIOD = 1000;
constexpr UINT32 BLINK_ON = 500;
constexpr INT32 NORMAL_CURSOR = -1;

constexpr UINT32 KEY_BACKSPACE = 8;
constexpr UINT32 KEY_TAB = 9;
constexpr UINT32 KEY_RETURN = 13;
constexpr UINT32 KEY_ESCAPE = 27;
constexpr UINT32 KEY_END = 35;
constexpr UINT32 KEY_HOME = 36;
constexpr UINT32 KEY_LEFT = 37;
constexpr UINT32 KEY_RIGHT = 39;
constexpr UINT32 KEY_DELETE = 46;
constexpr UINT32 KEY_F1 = 112;
constexpr UINT32 KEY_F12 = 123;

// The region is registered by address and s.pActive points straight at a field, so a field must
// stay at one address for its whole life. That is why groups hold fields through unique_ptr: the
// vector may grow or be moved without moving them.
struct EntryField
{
    UINT8 ubId = 0;
    UINT16 usInputFlags = 0;
    UINT8 ubMaxLength = 0;
    std::u16string text;
    UINT8 fEnabled = 1;
    MouseRegion region{};
    UINT8 fHighlighted = 0;
    UINT8 fLocked = 0;

    // The cast loses nothing as long as the text is no longer than ubMaxLength, itself a UINT8;
    // AddEntryField, SetEntryFieldText and InsertCharacter keep to that.
    UINT8 Length() const { return static_cast<UINT8>(text.size()); }
    INT32 Left() const { return region.sLeft; }
    INT32 Top() const { return region.sTop; }
    INT32 Right() const { return region.sRight; }
    INT32 Bottom() const { return region.sBottom; }
    INT32 Width() const { return region.sRight - region.sLeft; }
};

struct EntryFieldGroup
{
    // In the order added: the list's next and previous links.
    std::vector<std::unique_ptr<EntryField>> fields;
    EntryFieldStyle style{};
};

// pActive is either null or a field of current, never one of a saved group. The caret, selection
// and scroll values have meaning only together with it, so code that changes the active field must
// set them anew and call Layout.
struct EntryState
{
    std::vector<EntryFieldGroup> saved; // the most recent last
    EntryFieldGroup current;
    EntryField* pActive = nullptr;
    bool fEntryMode = false;
    bool fEditing = false;
    UINT8 ubCaret = 0;
    bool fSelection = false;
    // After Shift with a movement key, start is the fixed end and end follows the caret, so start
    // may be the larger one. Readers order the pair with min and max.
    UINT8 ubSelStart = 0;
    UINT8 ubSelEnd = 0;
    // The offset kept from one Layout to the next; ubFirstVisible is the result that drawing and
    // mouse lookups use.
    UINT8 ubScroll = 0;
    UINT8 ubFirstVisible = 0;
    INT32 iCaretX = 0;
    UINT8 ubVisibleCount = 0;
    // The fixed end of a mouse drag. Keyboard selection uses ubSelStart for that purpose.
    UINT8 ubAnchor = 0;
    bool fDragging = false;
};
EntryState s;

struct StyleRow
{
    GameFont font;
    UINT32 uiField, uiHighlight;
    UINT8 ubText, ubShadow, ubSelText, ubSelShadow, ubSelBack;
    UINT32 uiCaret;
};
// No style names disabled colours: the disabled text takes the text colours
// and the field's shading tells it apart.
const StyleRow STYLES[] = {
    {FONT_12_POINT, MakeRGB(200, 200, 0), MakeRGB(255, 255, 255), 141, 0, 208, 205, 205,
     MakeRGB(10, 10, 10)},
    {FONT_KAR_TEXT_MONOPALETTE, MakeRGB(30, 42, 99), MakeRGB(10, 10, 10), 4, 5, 4, 5, 3,
     MakeRGB(255, 255, 255)},
    {FONT_KAR_TEXT_MONOPALETTE, MakeRGB(255, 255, 255), MakeRGB(255, 255, 255), 141, 0, 208, 205,
     205, MakeRGB(10, 10, 10)},
};

// ---- lookups

EntryField* FindField(UINT8 ubId)
{
    for (auto& pField : s.current.fields)
        if (pField->ubId == ubId)
            return pField.get();
    return nullptr;
}

EntryField* FieldOfRegion(const MouseRegion* pRegion)
{
    for (auto& pField : s.current.fields)
        if (&pField->region == pRegion)
            return pField.get();
    return nullptr;
}

// Edges count as inside, and disabled fields are passed over. Where fields overlap, the one added
// first wins.
EntryField* FieldAt(INT32 x, INT32 y)
{
    for (auto& pField : s.current.fields)
        if (pField->fEnabled && x >= pField->Left() && x <= pField->Right() && y >= pField->Top() &&
            y <= pField->Bottom())
            return pField.get();
    return nullptr;
}

INT32 Font()
{
    return s.current.style.iFont;
}

// A start past the text gives 0 and a count past the end is cut, so callers may ask for one
// character too many. The default font is that of the current group; for a field of a saved group
// the font must be passed.
INT32 TextWidth(const std::u16string& text, size_t uiFrom, size_t uiCount, INT32 iFont = Font())
{
    if (uiFrom >= text.size() || uiCount == 0)
        return 0;
    uiCount = std::min(uiCount, text.size() - uiFrom);
    return SubstringPixelWidth(text.c_str() + uiFrom, static_cast<UINT32>(uiCount), iFont);
}

// ---- the active field's layout and editing

void Layout()
{
    EntryField* pField = s.pActive;
    if (pField == nullptr)
        return;
    const std::u16string& text = pField->text;
    const INT32 A = pField->Width() - LAYOUT_MARGIN;
    s.ubCaret = std::min(s.ubCaret, pField->Length());
    // A caret left of the window pulls the window back to it; the loop below handles a caret too
    // far to the right.
    if (s.ubCaret < s.ubScroll)
        s.ubScroll = s.ubCaret;
    UINT8 ubFirst = std::min(s.ubScroll, s.ubCaret);
    INT32 c = TextWidth(text, ubFirst, s.ubCaret - ubFirst);
    while (c > A && ubFirst < s.ubCaret)
    {
        ++ubFirst;
        c = TextWidth(text, ubFirst, s.ubCaret - ubFirst);
    }
    s.ubScroll = ubFirst;
    s.ubFirstVisible = ubFirst;
    UINT8 ubCount = 0;
    while (ubFirst + ubCount < pField->Length() &&
           TextWidth(text, ubFirst, ubCount + 1u) + TEXT_LEFT <= A)
        ++ubCount;
    s.ubVisibleCount = ubCount;
    s.iCaretX = c + CARET_LEFT;
}

// A selection with equal ends, as SelectAll leaves on an empty field, counts as none, so keys then
// act at the caret.
bool HasSelection()
{
    return s.fSelection && s.ubSelStart != s.ubSelEnd;
}

void SelectAll(EntryField* pField)
{
    s.fSelection = true;
    s.ubSelStart = 0;
    s.ubSelEnd = pField->Length();
    s.ubCaret = pField->Length();
}

// The caret has to be at the end of the new text before Layout runs, since Layout places the
// window around it.
void MakeActive(EntryField* pField)
{
    s.pActive = pField;
    SelectAll(pField);
    Layout();
    s.fEditing = true;
}

void DeleteSelection()
{
    s.fSelection = false;
    if (s.pActive == nullptr || s.ubSelStart == s.ubSelEnd)
        return;
    const UINT8 ubLow = std::min(s.ubSelStart, s.ubSelEnd);
    // The upper end is held to the text's length, in case the text became shorter after the
    // selection was made.
    const UINT8 ubHigh = std::min(std::max(s.ubSelStart, s.ubSelEnd), s.pActive->Length());
    if (ubLow < ubHigh)
        s.pActive->text.erase(ubLow, ubHigh - ubLow);
    // The caret goes to where the removed text began, so a character typed next takes its place.
    s.ubCaret = ubLow;
    s.ubSelStart = 0;
    s.ubSelEnd = 0;
    Layout();
}

// Needs an active field and does not test for one. With a maximum of 0 the character is dropped.
void InsertCharacter(char16_t wc)
{
    EntryField* pField = s.pActive;
    if (pField->Length() >= pField->ubMaxLength)
    {
        // A full field takes the new character in place of its last one.
        if (pField->ubMaxLength > 0)
            pField->text.back() = wc;
    }
    else
    {
        pField->text.insert(pField->text.begin() + s.ubCaret, wc);
        ++s.ubCaret;
    }
    Layout();
}

bool IsDigit(char16_t wc)
{
    return wc >= u'0' && wc <= u'9';
}

bool IsLetter(char16_t wc)
{
    return IsUpperCaseLetter(wc) || IsLowerCaseLetter(wc);
}

// Covers ASCII punctuation except the backquote and the tilde, which lie just outside the ranges.
// The percent sign and backslash are inside them, but TypeKey turns both away before the filter is
// reached.
bool IsTablePunctuation(char16_t wc)
{
    return (wc >= 0x21 && wc <= 0x2F) || (wc >= 0x3A && wc <= 0x40) || (wc >= 0x5B && wc <= 0x5F) ||
           (wc >= 0x7B && wc <= 0x7D);
}

// The character as the flags take it, 0 when refused.
char16_t FilterByFlags(char16_t wc, UINT16 usFlags)
{
    if (wc == u' ')
        return (usFlags & ENTRY_BLANK) ? wc : 0;
    if (wc == u'-')
    {
        const bool fLeadingHyphen = (usFlags & ENTRY_LETTERS) && s.ubCaret == 0;
        // The conditional binds more loosely than ||, so either permission lets the hyphen
        // through: letters allow it only at the start, punctuation anywhere.
        return fLeadingHyphen || (usFlags & ENTRY_PUNCTUATION) ? wc : 0;
    }
    if (IsDigit(wc))
        return (usFlags & ENTRY_DIGITS) ? wc : 0;
    if (IsLetter(wc))
    {
        if (!(usFlags & ENTRY_LETTERS))
            return 0;
        // Upper case is tested first and wins if both case flags are set.
        if (usFlags & ENTRY_UPPER_CASE)
            return ToUpperCaseLetter(wc);
        if (usFlags & ENTRY_LOWER_CASE)
            return ToLowerCaseLetter(wc);
        return wc;
    }
    return (usFlags & ENTRY_PUNCTUATION) && IsTablePunctuation(wc) ? wc : 0;
}

// Position 1 of a time: the colon follows the hour by itself.
void TimeColonStep()
{
    EntryField* pField = s.pActive;
    if (s.ubCaret >= pField->Length())
        InsertCharacter(u':');
    else
    {
        ++s.ubCaret;
        Layout();
    }
}

// The caret position decides what may be typed. Typing 2, 3, 5, 9 gives "2", then "23:" because
// the colon is added at once, then "23:5" and "23:59".
void TypeTime(char16_t wc)
{
    const std::u16string& text = s.pActive->text;
    switch (s.ubCaret)
    {
    case 0:
        if (wc >= u'0' && wc <= u'2')
            InsertCharacter(wc);
        break;
    case 1:
        if (IsDigit(wc))
        {
            // Hours end at 23: after a 2, the digits 4 to 9 are refused, and the return also skips
            // the colon step.
            if (!text.empty() && text[0] == u'2' && wc > u'3')
                return;
            InsertCharacter(wc);
        }
        TimeColonStep();
        break;
    case 2:
        if (wc == u':')
            InsertCharacter(wc);
        else if (IsDigit(wc))
        {
            // The caret stands here when the colon has been erased, so it is put back in front of
            // the digit.
            InsertCharacter(u':');
            InsertCharacter(wc);
        }
        break;
    case 3:
        if (wc >= u'0' && wc <= u'5')
            InsertCharacter(wc);
        break;
    case 4:
        if (IsDigit(wc))
            InsertCharacter(wc);
        break;
    default:
        break;
    }
}

void TypeFormatted(char16_t wc, UINT16 usFormat)
{
    switch (usFormat)
    {
    case ENTRY_FORMAT_NAME:
        // A digit is refused at the start, so a name typed from the left begins with a letter,
        // underscore or dot.
        if (IsLetter(wc) || wc == u'_' || wc == u'.' || (IsDigit(wc) && s.ubCaret > 0))
            InsertCharacter(wc);
        break;
    case ENTRY_FORMAT_LETTER_NUMBER:
        // One letter, stored in lower case, and then digits: typing B, 1, 2 gives "b12".
        if (s.ubCaret == 0 && IsLetter(wc))
            InsertCharacter(ToLowerCaseLetter(wc));
        else if (s.ubCaret > 0 && IsDigit(wc))
            InsertCharacter(wc);
        break;
    case ENTRY_FORMAT_TIME:
        TypeTime(wc);
        break;
    default:
        break;
    }
}

// With Shift, the first move fixes the selection's start at the old caret and later moves change
// only its end: from caret 3, two steps left give start 3 and end 1. The clamp lets callers pass a
// position one step outside the text.
void MoveCaret(INT32 iTo, bool fShift)
{
    const INT32 iClamped = std::clamp(iTo, 0, static_cast<INT32>(s.pActive->Length()));
    if (fShift)
    {
        if (!s.fSelection)
        {
            s.fSelection = true;
            s.ubSelStart = s.ubCaret;
        }
        s.ubCaret = static_cast<UINT8>(iClamped);
        s.ubSelEnd = s.ubCaret;
    }
    else
    {
        s.fSelection = false;
        s.ubCaret = static_cast<UINT8>(iClamped);
    }
    Layout();
}

void ArrowKey(INT32 iStep, bool fShift)
{
    if (fShift)
    {
        MoveCaret(s.ubCaret + iStep, true);
        return;
    }
    if (HasSelection())
    {
        // Left goes to the selection's left end, Right to its right end.
        const UINT8 ubLow = std::min(s.ubSelStart, s.ubSelEnd);
        const UINT8 ubHigh = std::max(s.ubSelStart, s.ubSelEnd);
        MoveCaret(iStep < 0 ? ubLow : ubHigh, false);
        return;
    }
    MoveCaret(s.ubCaret + iStep, false);
}

// These keys are left to the owner of the fields, for example to change field or close a screen.
// Ctrl still passes with Left, Right and Delete, of which only Delete acts differently with it.
bool NotForTheField(UINT32 uiKey, UINT16 usModifiers)
{
    if (uiKey == KEY_TAB || uiKey == KEY_RETURN || uiKey == KEY_ESCAPE)
        return true;
    if (usModifiers & ALT_DOWN)
        return true;
    if ((usModifiers & CTRL_DOWN) && uiKey != KEY_LEFT && uiKey != KEY_RIGHT && uiKey != KEY_DELETE)
        return true;
    return uiKey >= KEY_F1 && uiKey <= KEY_F12;
}

// True means that the key is used up, which includes keys without a character and characters the
// filter refuses. Percent and backslash answer false and so go back to the caller.
bool TypeKey(const InputEvent& event)
{
    const char16_t wc = KeyToCharacter(event.uiParameter, event.usModifiers & SHIFT_DOWN);
    if (wc == 0)
        return true;
    if (wc == u'%' || wc == u'\\')
        return false;
    // The selection goes before the filter runs, because the filter and the formats judge by the
    // caret, which the deletion moves to the selection's lower end.
    if (HasSelection())
        DeleteSelection();
    else
        s.fSelection = false;
    const UINT16 usFlags = s.pActive->usInputFlags;
    // Format values start at ENTRY_FORMAT_NAME and are compared whole; smaller values are sets of
    // flags.
    if (usFlags >= ENTRY_FORMAT_NAME)
        TypeFormatted(wc, usFlags);
    else if (char16_t wcTaken = FilterByFlags(wc, usFlags))
        InsertCharacter(wcTaken);
    return true;
}

// ---- the mouse

bool MouseBlocked(const EntryField* pField)
{
    return pField == nullptr || pField->fLocked || GetMainScreenServices().MGSHasModalDialog();
}

// The caret position nearest the mouse x within the field.
UINT8 CharacterUnderMouse(const EntryField* pField, INT32 iMouseX)
{
    const std::u16string& text = pField->text;
    // Only the active field can be scrolled; others are drawn from their first character.
    const UINT8 ubFirst = pField == s.pActive ? s.ubFirstVisible : 0;
    const INT32 mx = iMouseX - pField->Left();
    if (ubFirst >= text.size())
        return static_cast<UINT8>(text.size());
    // The first character is passed after a quarter of its width, later ones at their middle. With
    // characters 8 pixels wide the limits are 2, 12 and 20, so an offset of 10 gives position 1
    // and 13 gives position 2.
    INT32 iThreshold = TextWidth(text, ubFirst, 1) / 4;
    UINT8 ubPos = ubFirst;
    while (iThreshold < mx && ubPos < text.size())
    {
        ++ubPos;
        const INT32 iNext = TextWidth(text, ubFirst, ubPos - ubFirst + 1u);
        const INT32 iPrefix = TextWidth(text, ubFirst, ubPos - ubFirst);
        iThreshold = (iPrefix + iNext) / 2;
    }
    return ubPos;
}

void SelectAnchorToCaret()
{
    if (s.ubCaret == s.ubAnchor)
    {
        s.fSelection = false;
        return;
    }
    s.fSelection = true;
    s.ubSelStart = std::min(s.ubAnchor, s.ubCaret);
    s.ubSelEnd = std::max(s.ubAnchor, s.ubCaret);
}

// Words are separated by spaces alone, so punctuation belongs to the word. In "red fox" a hit at
// position 5 selects 4 to 7, the end being exclusive. A hit on a space or past the text changes
// nothing.
void SelectWordAt(EntryField* pField, INT32 iMouseX)
{
    const std::u16string& text = pField->text;
    const UINT8 ubAt = CharacterUnderMouse(pField, iMouseX);
    if (ubAt >= text.size() || text[ubAt] == u' ')
        return;
    size_t uiStart = ubAt;
    while (uiStart > 0 && text[uiStart - 1] != u' ')
        --uiStart;
    size_t uiEnd = ubAt;
    while (uiEnd < text.size() && text[uiEnd] != u' ')
        ++uiEnd;
    s.fSelection = true;
    s.ubSelStart = static_cast<UINT8>(uiStart);
    s.ubSelEnd = static_cast<UINT8>(uiEnd);
}

void FieldMoveCallback(MouseRegion* pRegion, UINT32 uiReason)
{
    EntryField* pField = FieldOfRegion(pRegion);
    if (MouseBlocked(pField))
        return;
    if (uiReason & MOUSE_REASON_GAIN_MOUSE)
        SetCurrentCursor(ENTRY_TEXT_CURSOR);
    else if (uiReason & MOUSE_REASON_LOST_MOUSE)
        SetCurrentCursor(NORMAL_CURSOR);
    // A move matters only during a drag that began with a press in the active field; otherwise
    // just the cursor shape changes.
    if (!(uiReason & MOUSE_REASON_MOVE) || !fLeftButtonDown || !s.fDragging)
        return;
    INT32 iMouseX = 0, iMouseY = 0;
    GetHookMousePosition(iMouseX, iMouseY);
    EntryField* pUnder = FieldAt(iMouseX, iMouseY);
    if (pUnder != nullptr && pUnder != s.pActive && !pUnder->fLocked)
    {
        // Dragging into another unlocked field makes it active with the anchor at its start.
        // Layout must run before the mouse lookup below, as ubFirstVisible still belongs to the
        // field just left.
        s.pActive = pUnder;
        s.ubCaret = s.ubAnchor = s.ubScroll = 0;
        s.fSelection = false;
        s.ubSelStart = s.ubSelEnd = 0;
        Layout();
    }
    if (s.pActive == nullptr)
        return;
    s.ubCaret = CharacterUnderMouse(s.pActive, iMouseX);
    Layout();
    SelectAnchorToCaret();
}

void FieldButtonCallback(MouseRegion* pRegion, UINT32 uiReason)
{
    EntryField* pField = FieldOfRegion(pRegion);
    if (MouseBlocked(pField))
        return;
    const INT32 iMouseX = pRegion->usMouseX;
    // The whole mask is compared, so an event that carries only some of its bits is not taken for
    // a double click.
    if ((uiReason & MOUSE_REASON_LBUTTON_DBL_CLK) == MOUSE_REASON_LBUTTON_DBL_CLK)
    {
        if (s.pActive != nullptr)
            SelectWordAt(pField, iMouseX);
    }
    else if (uiReason & MOUSE_REASON_LBUTTON_DOWN)
    {
        // A press on another field does nothing yet; the release makes that field active and
        // selects its text.
        if (pField != s.pActive)
            return;
        s.ubCaret = CharacterUnderMouse(pField, iMouseX);
        s.fSelection = false;
        Layout();
        // The anchor is taken after Layout, which may have limited the caret.
        s.ubAnchor = s.ubCaret;
        s.fDragging = true;
        // Captured so that the release is reported to this region even if the pointer has left it;
        // the release branch gives the capture back.
        CaptureMouseRegion(pRegion);
    }
    else if (uiReason & MOUSE_REASON_LBUTTON_UP)
    {
        const bool fWasDragging = s.fDragging;
        s.fDragging = false;
        ReleaseMouseRegionCapture(pRegion);
        INT32 iMouseY = 0, iHookX = 0;
        GetHookMousePosition(iHookX, iMouseY);
        EntryField* pUnder = FieldAt(iHookX, iMouseY);
        // A release outside the enabled fields counts for the field that was pressed, which lets a
        // drag end beyond its edge.
        if (pUnder == nullptr)
            pUnder = pField;
        if (pUnder != s.pActive)
        {
            if (pUnder->fEnabled && !pUnder->fLocked)
                MakeActive(pUnder);
        }
        else if (fWasDragging)
        {
            s.ubCaret = CharacterUnderMouse(pUnder, iHookX);
            Layout();
            SelectAnchorToCaret();
        }
    }
}

// ---- drawing

void PrintCharacter(INT32 x, INT32 y, char16_t wc)
{
    // Printed through a "%s" format, so a percent sign in the text is not read as a format of its
    // own.
    const char16_t text[2] = {wc, 0};
    PrintTextColored(x, y, u"%s", text);
}

void SetColours(UINT8 ubForeground, UINT8 ubShadow, UINT8 ubBackground)
{
    SetFontForeground(ubForeground);
    SetFontShadow(ubShadow);
    SetFontBackground(ubBackground);
}

// Moves the caret one character per drawing while the button is held beyond the field's left or
// right edge. The mouse need not move for this, so the scrolling speed follows the drawing rate.
void DrawDragScroll(const EntryField* pField)
{
    if (!s.fDragging || !fLeftButtonDown || pField != s.pActive)
        return;
    INT32 iMouseX = 0, iMouseY = 0;
    GetHookMousePosition(iMouseX, iMouseY);
    if (iMouseX < pField->Left() && s.ubCaret > 0)
        --s.ubCaret;
    else if (iMouseX > pField->Right() && s.ubCaret < pField->Length())
        ++s.ubCaret;
    else
        return;
    Layout();
    SelectAnchorToCaret();
}

void DrawField(EntryField* pField, const EntryFieldStyle& style, bool fActive)
{
    // The active field keeps the normal field colour even when it is marked as highlighted.
    const bool fHighlight = pField->fHighlighted && !fActive;
    ColorFillVideoSurface(FRAME_BUFFER, pField->Left(), pField->Top(), pField->Right(),
                          pField->Bottom(),
                          fHighlight ? style.usHighlightColour : style.usFieldColour);
    HostInvalidateScreenRect(pField->Left(), pField->Top(), pField->Right(), pField->Bottom(), 0);
    SetFont(style.iFont);
    const INT32 fh = GetFontHeight(style.iFont);
    // Centres the line: top 100, bottom 120 and a font height of 12 give 104.
    const INT32 y = pField->Top() + (pField->Bottom() - pField->Top() - fh) / 2;
    const std::u16string& text = pField->text;
    if (!fActive)
    {
        if (pField->fEnabled)
            SetColours(style.ubTextColour, style.ubTextShadow, 0);
        else
            SetColours(style.ubDisabledText, style.ubDisabledShadow, 0);
        for (size_t j = 0; j < text.size(); ++j)
        {
            // Stops at the first character that would pass the margin. With characters 8 pixels
            // wide in a field of 60, five fit (43 <= 50) and a sixth would need 51. The style's
            // font is passed because the field may belong to a saved group with another font.
            if (TextWidth(text, 0, j + 1, style.iFont) + TEXT_LEFT >
                pField->Width() - LAYOUT_MARGIN)
                break;
            PrintCharacter(pField->Left() + TextWidth(text, 0, j, style.iFont) + TEXT_LEFT, y,
                           text[j]);
        }
        // The shading goes on last so that it darkens the text together with the field.
        if (!pField->fEnabled)
            ShadowVideoSurfaceRect(FRAME_BUFFER, pField->Left(), pField->Top(), pField->Right(),
                                   pField->Bottom());
        return;
    }
    // Comes before the selection and visible range are read, so this drawing already shows the
    // scrolled state.
    DrawDragScroll(pField);
    const UINT8 ubLow = std::min(s.ubSelStart, s.ubSelEnd);
    const UINT8 ubHigh = std::max(s.ubSelStart, s.ubSelEnd);
    for (UINT8 i = 0; i < s.ubVisibleCount; ++i)
    {
        const size_t j = size_t(s.ubFirstVisible) + i;
        if (j >= text.size())
            break;
        const bool fSelected = s.fSelection && j >= ubLow && j < ubHigh;
        if (fSelected)
            SetColours(style.ubSelectedText, style.ubSelectedShadow, style.ubSelectedBackground);
        else
            SetColours(style.ubTextColour, style.ubTextShadow, 0);
        PrintCharacter(pField->Left() + TextWidth(text, s.ubFirstVisible, i) + TEXT_LEFT, y,
                       text[j]);
    }
    // The caret shows for the first half of each second of the tick count and is hidden while the
    // left button is down.
    const bool fBlinkOn = GetTickCount32() % BLINK_PERIOD < BLINK_ON;
    if (s.fEditing && !fLeftButtonDown && fBlinkOn)
        ColorFillVideoSurface(FRAME_BUFFER, pField->Left() + s.iCaretX, y,
                              pField->Left() + s.iCaretX + 1, y + fh, style.usCaretColour);
}

void DisableGroup(EntryFieldGroup& group)
{
    for (auto& pField : group.fields)
    {
        pField->fEnabled = 0;
        DisableMouseRegion(&pField->region);
    }
}

// The regions must be taken down before the fields are destroyed, because the mouse code was given
// their addresses.
void FreeGroup(EntryFieldGroup& group)
{
    for (auto& pField : group.fields)
        RemoveMouseRegion(&pField->region);
    group.fields.clear();
}
} // namespace

// A number outside the table leaves the current style as it was. Colours are converted to pixels
// and the font is looked up here, so later changes to giGameFonts do not reach the style.
void SetEntryFieldStyle(UINT8 ubStyle)
{
    if (ubStyle >= std::size(STYLES))
        return;
    const StyleRow& row = STYLES[ubStyle];
    EntryFieldStyle& style = s.current.style;
    style.iFont = giGameFonts[row.font];
    style.usFieldColour = RGBToPixel(row.uiField);
    style.ubTextColour = row.ubText;
    style.ubTextShadow = row.ubShadow;
    style.ubSelectedText = row.ubSelText;
    style.ubSelectedShadow = row.ubSelShadow;
    style.ubSelectedBackground = row.ubSelBack;
    style.usCaretColour = RGBToPixel(row.uiCaret);
    style.ubDisabledText = row.ubText;
    style.ubDisabledShadow = row.ubShadow;
    style.usHighlightColour = RGBToPixel(row.uiHighlight);
}

void BeginEntryFieldGroup(UINT8 ubStyle)
{
    // An empty group is not saved, so beginning twice without adding a field leaves nothing extra
    // to remove.
    if (!s.current.fields.empty())
    {
        DisableGroup(s.current);
        s.saved.push_back(std::move(s.current));
    }
    s.current = EntryFieldGroup{};
    // Must be cleared, since the old pointer leads into the saved group. Keys are refused until a
    // field of the new group becomes active.
    s.pActive = nullptr;
    s.fEntryMode = true;
    s.fEditing = false;
    s.fDragging = false;
    s.ubScroll = 0;
    SetEntryFieldStyle(ubStyle);
}

// The returned id is what the other functions use to find the field. Text beyond the maximum
// length is cut, and a time field takes its fixed length whatever the caller passes.
UINT8 AddEntryField(INT32 x, INT32 y, INT32 iWidth, INT32 iHeight, INT8 bPriority,
                    const WCHAR16* wzText, UINT8 ubMaxLength, UINT16 usInputFlags,
                    UINT8 fHighlighted)
{
    auto pField = std::make_unique<EntryField>();
    const bool fFirst = s.current.fields.empty();
    // Counts on from the last field, not from the number of fields: with 0, 1, 2 and 1 removed,
    // the next is 3, while a count would give a second 2.
    pField->ubId = fFirst ? 0 : static_cast<UINT8>(s.current.fields.back()->ubId + 1);
    pField->usInputFlags = usInputFlags;
    pField->ubMaxLength = usInputFlags == ENTRY_FORMAT_TIME ? ENTRY_TIME_LENGTH : ubMaxLength;
    if (wzText != nullptr)
        pField->text = std::u16string(wzText).substr(0, pField->ubMaxLength);
    pField->fHighlighted = fHighlighted;
    DefineMouseRegion(&pField->region, static_cast<INT16>(x), static_cast<INT16>(y),
                      static_cast<INT16>(x + iWidth), static_cast<INT16>(y + iHeight), bPriority,
                      MOUSE_REGION_NO_CURSOR, FieldMoveCallback, FieldButtonCallback);
    SetMouseRegionUserData(&pField->region, 0, pField->ubId);
    if (fFirst)
    {
        s.fSelection = true;
        s.ubSelStart = 0;
        s.ubSelEnd = pField->Length();
        s.ubCaret = pField->Length();
    }
    const UINT8 ubId = pField->ubId;
    s.current.fields.push_back(std::move(pField));
    s.fEntryMode = true;
    return ubId;
}

void RemoveEntryField(UINT8 ubId)
{
    auto& fields = s.current.fields;
    auto it = std::find_if(fields.begin(), fields.end(),
                           [ubId](const auto& pField) { return pField->ubId == ubId; });
    if (it == fields.end())
        return;
    // The pointer must be cleared before the field is erased. No other field takes over, so keys
    // are refused until one is made active.
    if (s.pActive == it->get())
    {
        s.pActive = nullptr;
        s.fDragging = false;
    }
    RemoveMouseRegion(&(*it)->region);
    fields.erase(it);
    if (fields.empty())
    {
        s.fEntryMode = false;
        s.fEditing = false;
    }
}

// Works like leaving one level of a stack. The saved group returns with its regions enabled, but
// its old caret and active field were not kept, so editing starts at its first field with the text
// selected.
void RemoveAllEntryFields()
{
    FreeGroup(s.current);
    s.current = EntryFieldGroup{};
    s.pActive = nullptr;
    s.fDragging = false;
    if (s.saved.empty())
    {
        s.fEntryMode = false;
        s.fEditing = false;
        return;
    }
    s.current = std::move(s.saved.back());
    s.saved.pop_back();
    s.fEntryMode = true;
    for (auto& pField : s.current.fields)
    {
        pField->fEnabled = 1;
        EnableMouseRegion(&pField->region);
    }
    s.ubScroll = 0;
    EntryField* pFirst = FindField(0);
    // Id 0 may have been removed earlier; the oldest remaining field then takes its part.
    if (pFirst == nullptr && !s.current.fields.empty())
        pFirst = s.current.fields.front().get();
    if (pFirst != nullptr)
        MakeActive(pFirst);
    else
        s.fEditing = false;
}

// False for an unknown or disabled field, and for the one already active, whose caret and
// selection stay untouched.
bool SetActiveEntryField(UINT8 ubId)
{
    EntryField* pField = FindField(ubId);
    if (pField == nullptr || !pField->fEnabled || pField == s.pActive)
        return false;
    s.ubScroll = 0;
    MakeActive(pField);
    return true;
}

// Goes round in the order the fields were added: from the last of three it tries the first, then
// the second. If no other field is enabled, editing stops but the field stays active, so keys are
// refused and the caret is no longer drawn.
void ActivateNextEntryField()
{
    if (s.pActive == nullptr)
        return;
    auto& fields = s.current.fields;
    const auto it = std::find_if(fields.begin(), fields.end(),
                                 [](const auto& pField) { return pField.get() == s.pActive; });
    const size_t uiStart = static_cast<size_t>(it - fields.begin());
    for (size_t uiStep = 1; uiStep < fields.size(); ++uiStep)
    {
        EntryField* pNext = fields[(uiStart + uiStep) % fields.size()].get();
        if (pNext->fEnabled)
        {
            s.ubScroll = 0;
            MakeActive(pNext);
            return;
        }
    }
    // Back at the field it started from.
    s.fEditing = false;
}

void DeactivateEntryField()
{
    s.pActive = nullptr;
    s.fEditing = false;
    s.fDragging = false;
}

UINT16 GetActiveEntryFieldId()
{
    return s.pActive != nullptr ? s.pActive->ubId : NO_ENTRY_FIELD;
}

bool IsEntryFieldEditing()
{
    return s.fEditing;
}

// The text is cut to the maximum length but not passed through the input flags or the format. Null
// empties the field.
void SetEntryFieldText(UINT8 ubId, const WCHAR16* wzText)
{
    EntryField* pField = FindField(ubId);
    if (pField == nullptr)
        return;
    pField->text = wzText != nullptr ? std::u16string(wzText).substr(0, pField->ubMaxLength)
                                     : std::u16string();
    s.fSelection = false;
    s.ubCaret = 0;
    Layout();
}

// The result is ended with a zero whenever the buffer has room for at least one character:
// capacity 4 turns "12345" into "123", and an unknown id gives an empty string.
void GetEntryFieldText(UINT8 ubId, WCHAR16* pBuffer, UINT32 uiCapacity)
{
    if (pBuffer == nullptr || uiCapacity == 0)
        return;
    const EntryField* pField = FindField(ubId);
    const size_t uiLength =
        pField != nullptr ? std::min<size_t>(pField->text.size(), uiCapacity - 1) : 0;
    if (uiLength > 0)
        std::copy_n(pField->text.begin(), uiLength, pBuffer);
    pBuffer[uiLength] = 0;
}

UINT8 GetEntryFieldLength(UINT8 ubId)
{
    const EntryField* pField = FindField(ubId);
    return pField != nullptr ? pField->Length() : 0;
}

// The lock keeps the mouse callbacks away from the field; the key functions and
// SetActiveEntryField do not look at it.
void SetEntryFieldLocked(UINT8 ubId, bool fLocked)
{
    if (EntryField* pField = FindField(ubId))
        pField->fLocked = fLocked ? 1 : 0;
}

// True tells the caller that the key is used up. Editing keys answer true even when there is
// nothing to do, such as Backspace at the start, so they do not trigger something else in the
// owner.
bool EntryFieldHandleKey(const InputEvent& event)
{
    if (!s.fEntryMode || !s.fEditing || s.pActive == nullptr)
        return false;
    if (event.usType != KEY_DOWN && event.usType != KEY_REPEAT)
        return false;
    const UINT32 uiKey = event.uiParameter;
    const bool fShift = (event.usModifiers & SHIFT_DOWN) != 0;
    if (NotForTheField(uiKey, event.usModifiers))
        return false;
    EntryField* pField = s.pActive;
    switch (uiKey)
    {
    case KEY_BACKSPACE:
        if (HasSelection())
            DeleteSelection();
        else if (s.ubCaret > 0)
        {
            s.fSelection = false;
            // The caret steps back first and then names the character to erase: at caret 3 the
            // character at index 2 goes.
            pField->text.erase(--s.ubCaret, 1);
            Layout();
        }
        return true;
    case KEY_DELETE:
        if (event.usModifiers & CTRL_DOWN)
        {
            // Ctrl+Delete empties the field wherever the caret is.
            SelectAll(pField);
            DeleteSelection();
        }
        else if (HasSelection())
            DeleteSelection();
        else if (s.ubCaret < pField->Length())
        {
            s.fSelection = false;
            pField->text.erase(s.ubCaret, 1);
            Layout();
        }
        return true;
    case KEY_LEFT:
        ArrowKey(-1, fShift);
        return true;
    case KEY_RIGHT:
        ArrowKey(1, fShift);
        return true;
    case KEY_HOME:
        MoveCaret(0, fShift);
        return true;
    case KEY_END:
        MoveCaret(pField->Length(), fShift);
        return true;
    default:
        return TypeKey(event);
    }
}

// Saved groups are painted first, oldest to newest, so the current group lies on top. The font
// settings are shared with other drawing code, hence the save and restore around the work.
void DrawEntryFields()
{
    SaveFontSettings();
    SetFontDestination(FRAME_BUFFER, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, false);
    for (EntryFieldGroup& group : s.saved)
        for (auto& pField : group.fields)
            DrawField(pField.get(), group.style, false);
    for (auto& pField : s.current.fields)
        DrawField(pField.get(), s.current.style, pField.get() == s.pActive);
    RestoreFontSettings();
}

bool IsEntryModeOn()
{
    return s.fEntryMode;
}

UINT8 GetEntryFieldCaret()
{
    return s.ubCaret;
}

// Either pointer may be null. The ends come as stored, so they may be equal or in reverse order
// even when the answer is true.
bool GetEntryFieldSelection(UINT8* pubStart, UINT8* pubEnd)
{
    if (pubStart)
        *pubStart = s.ubSelStart;
    if (pubEnd)
        *pubEnd = s.ubSelEnd;
    return s.fSelection;
}

UINT8 GetEntryFieldScrollOffset()
{
    return s.ubScroll;
}

// The pointer leads to the current group's style, so what it shows changes when a group is begun
// or removed.
const EntryFieldStyle* GetEntryFieldStyle()
{
    return &s.current.style;
}

UINT32 GetSavedEntryGroupCount()
{
    return static_cast<UINT32>(s.saved.size());
}

// Drops all groups at once without bringing a saved one back. Both FreeGroup steps must come
// before the state is overwritten, or the regions would stay registered after their fields are
// gone.
void ResetEntryFields()
{
    for (EntryFieldGroup& group : s.saved)
        FreeGroup(group);
    s.saved.clear();
    FreeGroup(s.current);
    s = EntryState{};
}
