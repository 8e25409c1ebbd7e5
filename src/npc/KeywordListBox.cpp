/*
 * Implements a keyword list that opens upward from its panel and turns clicks on words into typed
 * conversation input. Words enter through AddKeyword or LoadLearned and live in m_list, with
 * m_fNew holding one new-mark per item at the same index, so both must be changed together. Open
 * sizes the text area and enables a screen region; that region's callback passes mouse events to
 * RegionEvent, which hovers, scrolls or clicks. Changes mostly just mark the panel dirty, and
 * PanelDraw paints later. StoreLearnedKeywords copies the words back to the learned list.
 */
#include "npc/KeywordListBox.h"

#include <algorithm>

#include "game/Gameloop.h"
#include "mainscreen/MGSInterface.h"
#include "npc/NPCKeywords.h"
#include "npc/NPCTalkPanels.h"
#include "npc/NPCTalkWords.h"
#include "platform/Font.h"
#include "platform/Input.h"
#include "platform/VideoSurface.h"
#include "render/Video2.h"
#include "ui/VideoObjectManager.h"

namespace
{
// The text area inside the box: 6 pixels in from the left, to 124, ending
// 18 pixels below the box's top.
constexpr INT32 kKeywordTextLeft = 6;
constexpr INT32 kKeywordTextRight = 124;
constexpr INT32 kKeywordTextBottom = 18;
constexpr INT32 kKeywordListFlags = TEXTLIST_ONE_LINE | TEXTLIST_HOVER | TEXTLIST_SHORTEN;
constexpr UINT32 kKeywordPalette = TEXT_PALETTE_OWN;
// The portrait rows the open list reaches by its top edge.
constexpr INT32 kKeywordRowEdge1 = 102;
// Screen y grows downward, so a smaller edge means a taller list that reaches higher rows.
constexpr INT32 kKeywordRowEdge3 = 187;
constexpr INT32 kKeywordRowEdge5 = 272;
// Each mask for a higher row also holds the bits of the rows below it, because a list reaching
// that high covers them as well.
constexpr UINT32 kKeywordDirtyRows12 = 2 | 8 | 32;
constexpr UINT32 kKeywordDirtyRows34 = 8 | 32;
constexpr UINT32 kKeywordDirtyRows56 = 32;
constexpr UINT32 kKeywordDirtyRows78 = 128;

// The open list's text area: an entry of the fixed region table, alone in
// its set.
constexpr UINT32 kKeywordListSet = 3;
constexpr UINT32 kKeywordListRegion = 9;

bool KeywordRegionCallback(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    // The owner is null once the box has been destroyed, and the event is then reported as not
    // handled.
    auto* pBox = static_cast<KeywordListBox*>(pRegion->pOwner);
    return pBox != nullptr && pBox->RegionEvent(pEvent, pRegion);
}
} // namespace

// The parameters give the top frame before the body frame; swapping them at a call site would
// still compile, as both are INT32.
KeywordListBox::KeywordListBox(INT32 iX1, INT32 iY1, INT32 iX2, INT32 iY2, INT32 iImageId,
                               INT32 iImagePart, INT32 iFrameId, INT32 iTop, INT32 iBody)
    : Panel(iX1, iY1, iX2, iY2, iImageId, iImagePart, iFrameId), iBodyFrame(iBody), iTopFrame(iTop)
{
    INT32 iWidth = 0;
    // Line height comes from the body image so that text lines match the drawn rows. If the image
    // has no usable size, the font height plus one pixel stands in.
    if (!GetVideoObjectSize(iImage, iPart, iBodyFrame, &iWidth, &iLineHeight) || iLineHeight <= 0)
        iLineHeight = GetFontHeight(giGameFonts[FONT_KAR_TEXT]) + 1;
    if (!GetVideoObjectSize(iImage, iPart, iTopFrame, &iWidth, &iCapHeight))
        iCapHeight = 0;
    iListHeight = iLineHeight;
    m_list.SetRect({x1 + kKeywordTextLeft, y1 + kKeywordTextBottom - iLineHeight,
                    x1 + kKeywordTextRight, y1 + kKeywordTextBottom},
                   giGameFonts[FONT_KAR_TEXT], kKeywordListFlags);
    m_list.SetLineHeight(iLineHeight);
    m_uiRegionSet = kKeywordListSet;
    m_uiRegion = kKeywordListRegion;
    SetRegionCallback(m_uiRegion, KeywordRegionCallback, 0);
    SetRegionOwner(m_uiRegion, this);
    // The region stays off until Open gives it a rectangle matching the list.
    DisableRegion(m_uiRegion);
}

KeywordListBox::~KeywordListBox()
{
    if (m_uiRegion != 0)
    {
        DisableRegion(m_uiRegion);
        // Clearing the owner keeps the region callback from reaching a destroyed box.
        SetRegionOwner(m_uiRegion, nullptr);
    }
}

void KeywordListBox::PanelEnable(bool fEnable)
{
    Panel::PanelEnable(fEnable);
    if (!fEnable && fOpen)
        Close();
}

void KeywordListBox::PanelDraw()
{
    if (!fVisible)
        return;
    // Body rows and cap are repainted only along with the base frame, so a mere hover or scroll
    // change redraws just the controls and the text.
    bool fFull = false;
    if (fDirty || fWholeDirty)
    {
        BltVideoObjectEx(FRAME_BUFFER, iImage, iPart, iFrame, x1, y1, BLT_TRANSPARENT, 0);
        fFull = true;
        fDirty = 0;
        fWholeDirty = 0;
    }
    if (fOpen && fFull)
    {
        INT32 y = y1 + iCapHeight - iLineHeight;
        // Rows are stacked upward. With y1 400, line height 20, cap height 10 and list height 60,
        // rows land at 390, 370 and 350 and the cap at 340. The test on iLineHeight prevents an
        // endless loop with a zero step.
        for (INT32 iDrawn = 0; iDrawn < iListHeight && iLineHeight > 0; iDrawn += iLineHeight)
        {
            BltVideoObjectEx(FRAME_BUFFER, iImage, iPart, iBodyFrame, x1, y, BLT_TRANSPARENT, 0);
            y -= iLineHeight;
        }
        BltVideoObjectEx(FRAME_BUFFER, iImage, iPart, iTopFrame, x1, y + iLineHeight - iCapHeight,
                         BLT_TRANSPARENT, 0);
    }
    if (!fFull && !fChildrenDirty && !m_list.fChanged && !m_list.fScrolled)
        return;
    for (ControlBase* pControl : m_lsControls)
        if (pControl != nullptr && pControl->fVisible)
            pControl->Draw(true);
    fChildrenDirty = 0;
    m_list.Draw(true);
}

// Both category and text must match, so a real word with the same text in another category is not
// mistaken for the placeholder. The result is an item index, or -1.
INT32 KeywordListBox::PlaceholderIndex() const
{
    for (INT32 i = 0; i < m_list.ItemCount(); ++i)
        if (m_list.GetItem(i)->ubCategory == KEYWORD_PLACEHOLDER_CATEGORY &&
            Word(i) == KEYWORD_PLACEHOLDER)
            return i;
    return -1;
}

std::u16string KeywordListBox::Word(INT32 i) const
{
    WCHAR16 wzText[LEARNED_KEYWORD_CAPACITY] = {};
    m_list.GetItemText(i, wzText, LEARNED_KEYWORD_CAPACITY);
    return wzText;
}

// An index with no item behind it reports the placeholder category.
UINT8 KeywordListBox::WordCategory(INT32 i) const
{
    const dvTextLabel* pItem = m_list.GetItem(i);
    return pItem != nullptr ? pItem->ubCategory : KEYWORD_PLACEHOLDER_CATEGORY;
}

bool KeywordListBox::WordIsNew(INT32 i) const
{
    return i >= 0 && i < INT32(m_fNew.size()) && m_fNew[size_t(i)] != 0;
}

void KeywordListBox::RemovePlaceholder()
{
    const INT32 i = PlaceholderIndex();
    if (i < 0)
        return;
    m_list.RemoveText(i);
    m_fNew.erase(m_fNew.begin() + i);
    PanelInvalidate();
}

// Returns false for a null, empty or already listed word; the comparison ignores case and covers
// all categories, not just the filtered one.
bool KeywordListBox::AddKeyword(const char16_t* wzWord, UINT8 ubCategory, bool fNew)
{
    if (wzWord == nullptr || wzWord[0] == 0)
        return false;
    for (INT32 i = 0; i < m_list.ItemCount(); ++i)
        if (CompareWideNoCase(Word(i).c_str(), wzWord) == 0)
            return false;
    m_list.AddText(nullptr, wzWord, kKeywordPalette, kKeywordPalette, ubCategory);
    m_fNew.push_back(fNew ? 1 : 0);
    if (fNew)
        m_list.SetItemEmphasis(m_list.ItemCount() - 1, true);
    PanelInvalidate();
    // The count test lets the placeholder stand while it is alone. Adding a first real word makes
    // two items, and the placeholder then goes.
    if (m_list.ItemCount() > 1)
        RemovePlaceholder();
    return true;
}

// The bottom edge is fixed and only the top moves: a height of 60 puts the top at y1 - 42.
void KeywordListBox::SetTextRect(INT32 iHeight)
{
    m_list.SetRect({x1 + kKeywordTextLeft, y1 + kKeywordTextBottom - iHeight,
                    x1 + kKeywordTextRight, y1 + kKeywordTextBottom},
                   m_list.iFont, kKeywordListFlags);
}

void KeywordListBox::Open()
{
    fOpen = 1;
    // At least one line is allowed for, even when the list is empty. Five lines of 20 give 100,
    // unless the maximum is lower.
    iListHeight =
        std::min(iLineHeight * std::max(m_list.GetTextHeight(), 1), KEYWORD_LIST_MAX_HEIGHT);
    SetTextRect(iListHeight);
    if (!IsFullHeight())
        m_list.ScrollToLine(0);
    // Read after SetTextRect, so the clickable region matches the new text area.
    const ControlRect& r = m_list.rect;
    SetRegionRect(m_uiRegion, r.x1, r.y1, r.x2, r.y2);
    EnableRegionSet(m_uiRegionSet);
    EnableRegion(m_uiRegion);
    PanelInvalidate();
}

// The top edge of what the open list covers: its whole lines and the cap
// above them, measured from the box's top.
INT32 KeywordListBox::TopEdge() const
{
    // Integer division drops a partial line: height 65 with line height 20 counts as 60.
    const INT32 iWhole = iLineHeight > 0 ? iListHeight / iLineHeight * iLineHeight : 0;
    return y1 - (iWhole + iCapHeight);
}

void KeywordListBox::SetDirtyByEdge(INT32 iEdge) const
{
    // The lowest rows are marked dirty whatever the edge. An edge of 150 adds the middle mask,
    // giving 8 | 32 | 128.
    UINT32 uiBits = kKeywordDirtyRows78;
    if (iEdge <= kKeywordRowEdge1)
        uiBits |= kKeywordDirtyRows12;
    else if (iEdge <= kKeywordRowEdge3)
        uiBits |= kKeywordDirtyRows34;
    else if (iEdge <= kKeywordRowEdge5)
        uiBits |= kKeywordDirtyRows56;
    MGSSetDirty(uiBits);
}

void KeywordListBox::Close()
{
    // Must be taken before iListHeight is reset, since TopEdge depends on it; otherwise only a
    // one-line strip would be erased.
    const INT32 iEdge = TopEdge();
    fOpen = 0;
    ClearFrameBufferRect(x1, iEdge, x2, y2);
    InvalidateScreenRect(x1, iEdge, x2, y2, 0);
    SetDirtyByEdge(iEdge);
    iListHeight = iLineHeight;
    SetTextRect(iLineHeight);
    DisableRegion(m_uiRegion);
    DisableRegionSet(m_uiRegionSet);
    PanelInvalidate();
    NPCTalkRedrawCategoryPanel();
}

void KeywordListBox::InvalidateArea()
{
    const INT32 iEdge = TopEdge();
    ClearFrameBufferRect(x1, iEdge, x2, y2);
    InvalidateScreenRect(x1, iEdge, x2, y2, 0);
    SetDirtyByEdge(iEdge);
}

// Uses the same thresholds as SetDirtyByEdge. Only rows 1, 3, 5 and 7 can be covered, and 7 is
// covered whenever the list is open.
bool KeywordListBox::CoversRow(INT32 iRow) const
{
    if (!fOpen)
        return false;
    const INT32 iEdge = TopEdge();
    switch (iRow)
    {
    case 1:
        return iEdge <= kKeywordRowEdge1;
    case 3:
        return iEdge <= kKeywordRowEdge3;
    case 5:
        return iEdge <= kKeywordRowEdge5;
    case 7:
        return true;
    default:
        return false;
    }
}

void KeywordListBox::SelectAndSay(INT32 iShown)
{
    // iShown is a position in the displayed list, while m_fNew and the emphasis use the item
    // index, so it is converted first.
    const INT32 iItem = m_list.GetItemIndex(iShown);
    const std::u16string word = Word(iItem);
    m_list.ClearSelection();
    m_list.Select(iShown);
    AppendWordToEntry(word.c_str(), false);
    SubmitTypedText();
    if (iItem >= 0 && iItem < INT32(m_fNew.size()))
    {
        m_fNew[size_t(iItem)] = 0;
        m_list.SetItemEmphasis(iItem, false);
    }
}

INT32 KeywordListBox::Click(INT32 x, INT32 y)
{
    const INT32 iShown = m_list.ItemAt(x, y);
    if (iShown < 0)
        return -1;
    // The first click on a word selects it and puts it in the entry; clicking the selected word
    // again submits it.
    if (iShown == m_list.iSelected)
        SelectAndSay(iShown);
    else
    {
        m_list.ClearSelection();
        m_list.Select(iShown);
        AppendWordToEntry(Word(m_list.GetItemIndex(iShown)).c_str(), false);
    }
    PanelInvalidate();
    return iShown;
}

void KeywordListBox::SetCategory(UINT8 ubCategory)
{
    m_list.SetFilter(ubCategory);
    // Saved before Close clears fOpen. Close still erases the old area after the filter change
    // because it works from the stored iListHeight, and Open then measures the filtered list.
    const bool fWasOpen = fOpen != 0;
    Close();
    if (fWasOpen || fVisible)
        Open();
    NPCTalkEnableKeywordScroll(IsFullHeight());
}

void KeywordListBox::SetSorted(bool fSorted)
{
    m_list.SetSorted(fSorted);
    PanelInvalidate();
}

void KeywordListBox::LoadLearned()
{
    for (const LearnedKeyword& word : LearnedKeywords())
        AddKeyword(word.wzText, word.ubCategory, false);
    PanelInvalidate();
    // With nothing learned, the filter returns to all categories and the placeholder is added.
    // Open's one-line minimum already leaves room for it in an empty list.
    if (!LearnedKeywords().empty())
        return;
    KeywordListCategory() = KEYWORD_ALL;
    m_list.SetFilter(TEXTLIST_ALL_CATEGORIES);
    Close();
    Open();
    NPCTalkEnableKeywordScroll(IsFullHeight());
    UpdateKeywordCategoryButtons();
    AddKeyword(KEYWORD_PLACEHOLDER, KEYWORD_PLACEHOLDER_CATEGORY, false);
}

void KeywordListBox::Clear()
{
    while (m_list.ItemCount() > 0)
        m_list.RemoveText(m_list.ItemCount() - 1);
    m_fNew.clear();
    PanelInvalidate();
}

void KeywordListBox::RemoveSelected()
{
    // The selection is a displayed position, so it is mapped to an item index before both
    // containers are trimmed.
    const INT32 iItem = m_list.GetItemIndex(m_list.iSelected);
    if (iItem < 0)
        return;
    m_list.RemoveText(iItem);
    m_fNew.erase(m_fNew.begin() + iItem);
    PanelInvalidate();
}

bool KeywordListBox::ScrollUp(bool fTestOnly)
{
    const bool fMoved = m_list.LineUp(fTestOnly);
    if (fMoved && !fTestOnly)
        PanelInvalidate();
    return fMoved;
}

bool KeywordListBox::ScrollDown(bool fTestOnly)
{
    const bool fMoved = m_list.LineDown(fTestOnly);
    if (fMoved && !fTestOnly)
        PanelInvalidate();
    return fMoved;
}

bool KeywordListBox::RegionEvent(const InputEvent* pEvent, ScreenRegion* pRegion)
{
    // The position packs x in the low 16 bits and y in the high ones: 0x00C80064 is x 100, y 200.
    const INT32 x = INT32(pEvent->uiPosition & 0xFFFF);
    const INT32 y = INT32(pEvent->uiPosition >> 16);
    switch (pEvent->usType)
    {
    case LEFT_BUTTON_DOWN:
    case LEFT_BUTTON_REPEAT:
        pRegion->flags |= REGION_LEFT_HELD;
        return true;
    case LEFT_BUTTON_UP:
        // A release counts as a click only if the press was also seen by this region.
        if ((pRegion->flags & REGION_LEFT_HELD) == 0)
            return false;
        pRegion->flags &= ~REGION_LEFT_HELD;
        Click(x, y);
        return true;
    case MOUSE_POS:
        if ((pRegion->flags & REGION_LEAVING) != 0)
        {
            if (m_list.ClearHover())
                PanelInvalidate();
        }
        else if ((pRegion->flags & REGION_ENTERING) == 0 && m_list.HoverAt(x, y))
            PanelInvalidate();
        return true;
    case MOUSE_WHEEL:
    {
        // The wheel delta is the signed high half of the parameter; positive scrolls up, zero or
        // negative down. The event counts as handled even when the list cannot move.
        const INT16 sDelta = INT16(pEvent->uiParameter >> 16);
        const bool fMoved = sDelta <= 0 ? ScrollDown(false) : ScrollUp(false);
        return fMoved || true;
    }
    default:
        return false;
    }
}

// Replaces the whole learned list. The placeholder is skipped, so an otherwise empty box stores
// nothing and LoadLearned can add it again. New-marks are not passed on, and LoadLearned adds
// words unmarked.
void StoreLearnedKeywords(const KeywordListBox& box)
{
    ClearLearnedKeywords();
    for (INT32 i = 0; i < box.WordCount(); ++i)
    {
        if (box.WordCategory(i) == KEYWORD_PLACEHOLDER_CATEGORY &&
            box.Word(i) == KEYWORD_PLACEHOLDER)
            continue;
        LearnKeyword(box.Word(i).c_str(), box.WordCategory(i));
    }
}
