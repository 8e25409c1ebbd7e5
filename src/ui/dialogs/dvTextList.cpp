/*
 * Lays out, scrolls and paints a column of text labels, some with a heading in a colour of its
 * own. The list owns its labels through items; shown is a filtered, optionally sorted view of the
 * same pointers, and the top, hovered and selected indices count in shown. Changes set flags, and
 * Draw then places the labels from the top item down and lets them print themselves. SetRect comes
 * first, since new labels take the list's rectangle, font and options. Rebuild remakes shown and
 * resets those indices.
 */
#include "ui/dialogs/dvTextList.h"

#include <algorithm>
#include <new>

#include "game/Gameloop.h"
#include "platform/Font.h"
#include "platform/Input.h"
#include "platform/VideoHost.h"
#include "platform/VideoSurface.h"

namespace
{
constexpr INT32 SHORTEN_MARGIN = 5;
constexpr UINT32 ITEM_FLAGS = LABEL_LEFT | LABEL_VCENTRE;
const std::u16string PREFIX_SEPARATOR = u": ";
const std::u16string ELLIPSIS = u"...";

INT32 Width(const std::u16string& text, size_t uiCount, INT32 iFont)
{
    return SubstringPixelWidth(text.c_str(), static_cast<UINT32>(std::min(uiCount, text.size())),
                               iFont);
}

// A look's palette: one of the game's text palettes, else the font's own.
void UsePalette(INT32 iFont, UINT32 uiPalette, UINT16* pOwn)
{
    // A number past the table, such as TEXT_PALETTE_OWN, or an empty table entry selects the
    // font's own palette.
    UINT16* pPalette = uiPalette < TEXT_PALETTE_COUNT ? TextPalettes[uiPalette] : nullptr;
    SetFontPalette(iFont, pPalette ? pPalette : pOwn);
}
} // namespace

// Finds the first prefix that no longer fits, steps back two characters, then further until the
// cut has no space on either side. If "Iron sword" stops fitting at 7 characters, the search
// starts at 5; 5 and 4 touch the space, so 3 gives "Iro...". A text without such a place comes
// back whole.
std::u16string ShortenTextToWidth(const std::u16string& text, INT32 iWidth, INT32 iFont)
{
    if (Width(text, text.size(), iFont) < iWidth)
        return text;
    size_t n = 1;
    while (n < text.size() && Width(text, n, iFont) < iWidth)
        ++n;
    for (size_t p = n >= 2 ? n - 2 : 0; p >= 1; --p)
        if (text[p] != u' ' && text[p - 1] != u' ')
            return text.substr(0, p) + ELLIPSIS;
    return text;
}

// ---- dvTextLabel ------------------------------------------------------------

dvTextLabel::dvTextLabel(const WCHAR16* wzPrefix, const WCHAR16* wzText, UINT32 uiPrefix,
                         UINT32 uiBody, const ControlRect& layout, INT32 iTextFont,
                         UINT8 ubItemCategory, UINT32 uiLabelFlags, bool fShortenText)
    : uiPrefixPalette(uiPrefix), uiBodyPalette(uiBody), ubCategory(ubItemCategory),
      fShorten(fShortenText ? 1 : 0)
{
    iFont = iTextFont;
    uiLines = 0;
    fDirty = 1;
    rect = layout;
    clip = layout;
    LabelSetAlign(uiLabelFlags);
    std::u16string body = wzText ? wzText : u"";
    if (wzPrefix != nullptr && wzPrefix[0] != 0)
    {
        std::u16string prefix = wzPrefix;
        // The separator counts as heading, so it is printed in the heading's palette: "Name" gives
        // 4 + 2 = 6.
        iPrefixLength = static_cast<INT32>(prefix.size() + PREFIX_SEPARATOR.size());
        body = prefix + PREFIX_SEPARATOR + body;
    }
    LabelSetText(body.c_str(), iTextFont);
}

// The first look that applies wins: selection, then emphasis, then hover. Without one of them, a
// label that has a heading starts in the heading's palette.
UINT32 dvTextLabel::LookPalette() const
{
    if (fSelected)
        return TEXT_PALETTE_SELECTED;
    if (fEmphasis)
        return TEXT_PALETTE_EMPHASIS;
    if (fHovered)
        return TEXT_PALETTE_HOVERED;
    return iPrefixLength > 0 ? uiPrefixPalette : uiBodyPalette;
}

void dvTextLabel::SetHovered(bool fHover)
{
    // Only a real change makes the label dirty, so repeated calls with the same state cause no
    // repaint.
    if ((fHovered != 0) != fHover)
        fDirty = 1;
    fHovered = fHover ? 1 : 0;
}

void dvTextLabel::Draw(bool fForced)
{
    const WCHAR16* pText = LabelText();
    // fDirty stays set on this early return, so a label whose font is not there yet is still
    // painted by a later call.
    if (pText == nullptr || !(fForced || fDirty) || GetFontObject(iFont) == nullptr)
        return;
    std::u16string work = pText;
    // Only the working copy is cut; the label keeps its full text, which sorting and GetItemText
    // go on using.
    if (fShorten)
        work = ShortenTextToWidth(work, rect.x2 - rect.x1 - SHORTEN_MARGIN, iFont);
    SetFont(iFont);
    UINT16* pOwn = GetFontPalette(iFont);
    UsePalette(iFont, LookPalette(), pOwn);
    SetFontDestination(FRAME_BUFFER, clip.x1, clip.y1, clip.x2, clip.y2, false);

    // Heading characters still to be printed; the count runs on across line breaks, so a heading
    // may span several lines.
    INT64 iPrefixLeft = iPrefixLength;
    INT32 y = LabelTopY();
    size_t uiStart = 0;
    for (;;)
    {
        const size_t uiEnd = work.find(u'\n', uiStart);
        const std::u16string line =
            work.substr(uiStart, (uiEnd == std::u16string::npos ? work.size() : uiEnd) - uiStart);
        INT32 x = LabelAlignX(Width(line, line.size(), iFont));
        const auto uiLength = static_cast<INT64>(line.size());
        if (iPrefixLeft > 0 && iPrefixLeft < uiLength)
        {
            // The heading ends on this line: the rest in the body palette.
            const std::u16string head = line.substr(0, static_cast<size_t>(iPrefixLeft));
            PrintText(x, y, u"%s", head.c_str());
            x += Width(head, head.size(), iFont);
            iPrefixLeft = 0;
            // A hovered label keeps one palette for its whole text; otherwise the body palette
            // takes over after the heading.
            if (!fHovered)
                UsePalette(iFont, uiBodyPalette, pOwn);
            PrintText(x, y, u"%s", line.c_str() + head.size());
        }
        else
        {
            PrintText(x, y, u"%s", line.c_str());
            if (iPrefixLeft > 0)
            {
                // The extra 1 is the line break, which is a character of the text too. With 10
                // heading characters and a first line of 4, 5 remain for the next line. A heading
                // that ends exactly with the line goes to -1 and also switches to the body
                // palette.
                iPrefixLeft -= uiLength + 1;
                if (iPrefixLeft <= 0 && !fHovered)
                    UsePalette(iFont, uiBodyPalette, pOwn);
            }
        }
        y += LabelGetLineHeight();
        // Lines starting at or below the label's bottom edge are not printed.
        if (uiEnd == std::u16string::npos || y >= rect.y2)
            break;
        uiStart = uiEnd + 1;
    }
    // The font goes back to its own palette, so that later text of other
    // labels does not take this item's look.
    SetFontPalette(iFont, pOwn);
    // Only the part of the label inside the list's rectangle can have changed on screen.
    HostInvalidateScreenRect(std::max(rect.x1, clip.x1), std::max(rect.y1, clip.y1),
                             std::min(rect.x2, clip.x2), std::min(rect.y2, clip.y2), 0);
    // The destination was narrowed to this label's clip; it is widened to the full screen again so
    // that later text is not cut by it.
    SetFontDestination(FRAME_BUFFER, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, false);
    fDirty = 0;
}

// ---- dvTextList -------------------------------------------------------------

dvTextList::dvTextList()
{
    constexpr size_t INITIAL_ROOM = 5;
    items.reserve(INITIAL_ROOM);
    shown.reserve(INITIAL_ROOM);
}

dvTextList::~dvTextList()
{
    // Only items owns the labels; the pointers in shown are borrowed and must not be deleted as
    // well.
    while (!items.empty())
    {
        delete items.back();
        items.pop_back();
    }
}

INT32 dvTextList::FontHeight() const
{
    return GetFontHeight(iFont);
}

INT32 dvTextList::SpacingLines() const
{
    const INT32 iFontHeight = FontHeight();
    // Turns the gap from pixels back into lines: 24 pixels in a font 12 high are 2 lines. A font
    // without a height counts as no gap, which also avoids a division by zero.
    return iFontHeight > 0 ? iSpacing / iFontHeight : 0;
}

// The last item has no gap after it.
INT32 dvTextList::Occupied(INT32 s) const
{
    // The caller must pass a valid index into shown; it is not checked here.
    const INT32 iLines = static_cast<INT32>(shown[static_cast<size_t>(s)]->uiLines);
    return s + 1 < ShownCount() ? iLines + SpacingLines() : iLines;
}

void dvTextList::SetRect(const ControlRect& area, INT32 iTextFont, INT32 iListOptions)
{
    rect = area;
    iFont = iTextFont;
    iOptions = iListOptions;
    fSetUp = 1;
    fLayoutNeeded = 1;
    // Existing labels get the new clip now and their new place at the next layout. They keep the
    // font and flags they were created with.
    for (dvTextLabel* pItem : items)
        pItem->clip = area;
}

// Returns the index in items, not in shown, or -1 when memory runs out. The rebuild after a
// successful add scrolls the list back to the top and drops hover and selection.
INT32 dvTextList::AddText(const WCHAR16* wzPrefix, const WCHAR16* wzText, UINT32 uiPrefixPalette,
                          UINT32 uiBodyPalette, UINT8 ubCategory)
{
    const UINT32 uiFlags = ITEM_FLAGS | ((iOptions & TEXTLIST_ONE_LINE) ? LABEL_SINGLE_LINE : 0);
    dvTextLabel* pItem = nullptr;
    try
    {
        pItem = new dvTextLabel(wzPrefix, wzText, uiPrefixPalette, uiBodyPalette, rect, iFont,
                                ubCategory, uiFlags, (iOptions & TEXTLIST_SHORTEN) != 0);
        items.push_back(pItem);
    }
    catch (const std::bad_alloc&)
    {
        // pItem is null if the label itself could not be made, and then the delete does nothing.
        // If push_back failed, items is unchanged and the label has no owner yet.
        delete pItem;
        return -1;
    }
    if (iLineHeight != -1)
        pItem->LabelSetLineHeight(iLineHeight);
    fLayoutNeeded = 1;
    Rebuild();
    return ItemCount() - 1;
}

// Takes an index into items, while iHovered and iSelected count in shown, so the label is compared
// by pointer.
void dvTextList::RemoveText(INT32 i)
{
    if (i < 0 || i >= ItemCount())
        return;
    dvTextLabel* pItem = items[static_cast<size_t>(i)];
    if (Shown(iHovered) && shown[static_cast<size_t>(iHovered)] == pItem)
        iHovered = -1;
    if (Shown(iSelected) && shown[static_cast<size_t>(iSelected)] == pItem)
        iSelected = -1;
    items.erase(items.begin() + i);
    // Out of the shown items before the rebuild touches any look.
    shown.erase(std::remove(shown.begin(), shown.end(), pItem), shown.end());
    delete pItem;
    fLayoutNeeded = 1;
    // The labels after the removed one move up, so the next Draw must repaint clean labels as
    // well.
    fScrolled = 1;
    Rebuild();
}

dvTextLabel* dvTextList::GetItem(INT32 i) const
{
    return i >= 0 && i < ItemCount() ? items[static_cast<size_t>(i)] : nullptr;
}

bool dvTextList::GetItemText(INT32 i, WCHAR16* pBuffer, UINT32 uiCapacity) const
{
    const dvTextLabel* pItem = GetItem(i);
    if (pItem == nullptr)
        return false;
    pItem->LabelGetText(pBuffer, uiCapacity);
    return true;
}

bool dvTextList::GetShownText(INT32 i, WCHAR16* pBuffer, UINT32 uiCapacity) const
{
    if (!Shown(i))
        return false;
    shown[static_cast<size_t>(i)]->LabelGetText(pBuffer, uiCapacity);
    return true;
}

// Translates a place in shown, as returned by ItemAt, into the index that GetItem, RemoveText and
// SetItemEmphasis take.
INT32 dvTextList::GetItemIndex(INT32 iShown) const
{
    if (!Shown(iShown))
        return -1;
    auto it = std::find(items.begin(), items.end(), shown[static_cast<size_t>(iShown)]);
    return it == items.end() ? -1 : static_cast<INT32>(it - items.begin());
}

void dvTextList::Rebuild()
{
    // The looks must be taken off while the indices still match shown; afterwards nothing would
    // lead back to these labels.
    for (INT32 i : {iSelected, iHovered})
        if (Shown(i))
        {
            dvTextLabel* pItem = shown[static_cast<size_t>(i)];
            pItem->fSelected = 0;
            pItem->SetHovered(false);
            pItem->fDirty = 1;
        }
    iSelected = -1;
    iHovered = -1;
    shown.clear();
    for (dvTextLabel* pItem : items)
    {
        if (ubFilter != TEXTLIST_ALL_CATEGORIES && pItem->ubCategory != ubFilter)
            continue;
        auto place = shown.end();
        // Inserts before the first label that compares greater, so equal texts stay in the order
        // they were added. The comparison covers the whole text, heading included.
        if (fSorted)
            place = std::find_if(
                shown.begin(), shown.end(),
                [pItem](const dvTextLabel* pShown)
                { return CompareWideNoCase(pShown->LabelText(), pItem->LabelText()) > 0; });
        shown.insert(place, pItem);
    }
    iTopItem = 0;
    iTopLine = 0;
}

void dvTextList::SetFilter(UINT8 ubCategory)
{
    ubFilter = ubCategory;
    fChanged = 1;
    fLayoutNeeded = 1;
    Rebuild();
}

void dvTextList::SetSorted(bool fSort)
{
    fSorted = fSort ? 1 : 0;
    fChanged = 1;
    fLayoutNeeded = 1;
    Rebuild();
}

void dvTextList::SetItemEmphasis(INT32 i, bool fEmphasis)
{
    dvTextLabel* pItem = GetItem(i);
    if (pItem == nullptr)
        return;
    if ((pItem->fEmphasis != 0) != fEmphasis)
        pItem->fDirty = 1;
    pItem->fEmphasis = fEmphasis ? 1 : 0;
    fChanged = 1;
}

void dvTextList::SetItemSpacing(INT32 iLines)
{
    // The gap is measured in heights of the list's font, which is known only after SetRect.
    if (!fSetUp)
        return;
    iSpacing = iLines * FontHeight();
    fLayoutNeeded = 1;
}

void dvTextList::SetLineHeight(INT32 iHeight)
{
    // Kept for labels added later, which AddText gives the same height.
    iLineHeight = iHeight;
    fLayoutNeeded = 1;
    for (dvTextLabel* pItem : items)
        pItem->LabelSetLineHeight(iHeight);
}

INT32 dvTextList::GetLineHeight() const
{
    // Before SetRect there is no font to ask; callers treat a result of zero or less as no usable
    // height.
    if (!fSetUp)
        return -1;
    return iLineHeight == -1 ? FontHeight() : iLineHeight;
}

// Counts lines, not pixels, gaps included. Items of 2 and 3 lines with a gap of 1 give (2 + 1) + 3
// = 6.
INT32 dvTextList::GetTextHeight() const
{
    INT32 iLines = 0;
    for (INT32 s = 0; s < ShownCount(); ++s)
        iLines += Occupied(s);
    return iLines;
}

void dvTextList::ScrollToLine(INT32 n)
{
    if (n < 0)
        return;
    INT32 iFirst = 0;
    for (INT32 s = 0; s < ShownCount(); ++s)
    {
        const INT32 iLines = Occupied(s);
        if (n < iFirst + iLines)
        {
            if (s != iTopItem || n - iFirst != iTopLine)
            {
                iTopItem = s;
                iTopLine = n - iFirst;
                fLayoutNeeded = 1;
                fScrolled = 1;
            }
            return;
        }
        iFirst += iLines;
    }
}

void dvTextList::ScrollToItem(INT32 i)
{
    if (!Shown(i) || (iTopItem == i && iTopLine == 0))
        return;
    iTopItem = i;
    iTopLine = 0;
    fLayoutNeeded = 1;
    fScrolled = 1;
}

// Returns whether a step down is possible, and takes it unless fTestOnly is set.
bool dvTextList::LineDown(bool fTestOnly)
{
    const INT32 iStep = GetLineHeight();
    if (iStep <= 0 || !Shown(iTopItem))
        return false;
    INT64 iLeft = Occupied(iTopItem) - iTopLine;
    for (INT32 s = iTopItem + 1; s < ShownCount(); ++s)
        iLeft += Occupied(s);
    // Stops once the rest fits the rectangle. At 12 pixels a line and a height of 120, 10
    // remaining lines refuse the step and 11 allow it.
    if (iLeft * iStep <= rect.y2 - rect.y1)
        return false;
    const bool fMoreInItem = iTopLine + 1 < Occupied(iTopItem);
    if (!fMoreInItem && iTopItem + 1 >= ShownCount())
        return false;
    if (fTestOnly)
        return true;
    if (fMoreInItem)
        ++iTopLine;
    else
    {
        ++iTopItem;
        iTopLine = 0;
    }
    fLayoutNeeded = 1;
    fScrolled = 1;
    return true;
}

bool dvTextList::LineUp(bool fTestOnly)
{
    if (shown.empty() || (iTopItem == 0 && iTopLine == 0))
        return false;
    if (fTestOnly)
        return true;
    if (iTopLine > 0)
        --iTopLine;
    else
    {
        --iTopItem;
        // Enters the previous item at its last line, which is a gap line when the list has
        // spacing.
        iTopLine = Occupied(iTopItem) - 1;
    }
    fLayoutNeeded = 1;
    fScrolled = 1;
    return true;
}

INT32 dvTextList::ItemAt(INT32, INT32 y) const
{
    const INT32 iStep = GetLineHeight();
    if (iStep <= 0 || y < rect.y1)
        return -1;
    INT32 iLine = (y - rect.y1) / iStep;
    for (INT32 s = iTopItem; s < ShownCount(); ++s)
    {
        const INT32 iLines = Occupied(s) - (s == iTopItem ? iTopLine : 0);
        if (iLine < iLines)
            return s;
        iLine -= iLines;
    }
    return -1;
}

// Returns true when a look changed, so the owner knows that a Draw is due. The old label is
// released before the new one is marked.
bool dvTextList::HoverAt(INT32 x, INT32 y)
{
    if (!(iOptions & TEXTLIST_HOVER))
        return false;
    const INT32 s = ItemAt(x, y);
    if (s == iHovered)
        return false;
    bool fRemoved = false;
    if (iHovered != -1)
    {
        if (Shown(iHovered))
            shown[static_cast<size_t>(iHovered)]->SetHovered(false);
        iHovered = -1;
        fChanged = 1;
        fRemoved = true;
    }
    if (s != -1 && !shown[static_cast<size_t>(s)]->fHovered)
    {
        shown[static_cast<size_t>(s)]->SetHovered(true);
        iHovered = s;
        fChanged = 1;
        return true;
    }
    return fRemoved;
}

bool dvTextList::EndHover()
{
    if (!(iOptions & TEXTLIST_HOVER))
        return false;
    if (shown.empty())
    {
        iHovered = -1;
        return false;
    }
    return ClearHover();
}

// Works without the hover option and does not release an earlier hovered label, so call ClearHover
// first when the hover moves.
bool dvTextList::SetHover(INT32 i)
{
    if (!Shown(i) || shown[static_cast<size_t>(i)]->fHovered)
        return false;
    shown[static_cast<size_t>(i)]->SetHovered(true);
    iHovered = i;
    fChanged = 1;
    return true;
}

bool dvTextList::ClearHover()
{
    if (iHovered == -1)
        return false;
    if (Shown(iHovered))
        shown[static_cast<size_t>(iHovered)]->SetHovered(false);
    iHovered = -1;
    fChanged = 1;
    return true;
}

// Takes an index into shown. An earlier selection is not undone here, so ClearSelection comes
// first when only one item may be selected.
bool dvTextList::Select(INT32 i)
{
    if (!Shown(i) || shown[static_cast<size_t>(i)]->fSelected)
        return false;
    dvTextLabel* pItem = shown[static_cast<size_t>(i)];
    pItem->fSelected = 1;
    pItem->fDirty = 1;
    iSelected = i;
    fChanged = 1;
    return true;
}

bool dvTextList::ClearSelection()
{
    if (iSelected == -1)
        return false;
    if (Shown(iSelected))
    {
        shown[static_cast<size_t>(iSelected)]->fSelected = 0;
        shown[static_cast<size_t>(iSelected)]->fDirty = 1;
    }
    iSelected = -1;
    fChanged = 1;
    return true;
}

void dvTextList::Draw(bool fForced)
{
    // A pending layout alone does not pass this test; it waits for a forced draw, a scroll or a
    // changed look.
    if (!(fForced || fScrolled || fChanged))
        return;
    const INT32 iStep = GetLineHeight();
    if (fLayoutNeeded && fSetUp)
    {
        // The top item starts above the rectangle by its scrolled-off lines, and its clip hides
        // them: y1 = 100, iTopLine = 2 and a font height of 12 give 76.
        INT32 iRunning = rect.y1 - iTopLine * FontHeight();
        for (INT32 s = iTopItem; s < ShownCount(); ++s)
        {
            dvTextLabel* pItem = shown[static_cast<size_t>(s)];
            const ControlRect layout{rect.x1, iRunning, rect.x2,
                                     iRunning + iStep * static_cast<INT32>(pItem->uiLines)};
            pItem->LabelSetRect(layout, false, false);
            iRunning = layout.y2 + iSpacing;
        }
    }
    for (INT32 s = iTopItem; s < ShownCount(); ++s)
        shown[static_cast<size_t>(s)]->Draw(fForced || fScrolled);
    fLayoutNeeded = 0;
    fScrolled = 0;
    fChanged = 0;
}
