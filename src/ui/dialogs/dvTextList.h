#pragma once
// The text column of the information dialogs and the conversation's keyword
// list: dvTextLabel items (a TextLabel with an optional coloured heading
// and hovered, selected and emphasised looks) laid out top to bottom in a
// rectangle of the frame buffer, filtered by category, optionally sorted,
// and scrolled line by line. The owner passes it the mouse and connects it
// to a dvScrollBar.

#include <vector>

#include "platform/Types.h"
#include "ui/Controls.h"

// Palettes of the looks; PALETTE_OWN or more is the font's own palette.
inline constexpr UINT32 TEXT_PALETTE_SELECTED = 5;
inline constexpr UINT32 TEXT_PALETTE_EMPHASIS = 1;
inline constexpr UINT32 TEXT_PALETTE_HOVERED = 8;
inline constexpr UINT32 TEXT_PALETTE_OWN = 15;

// dvTextList options
inline constexpr INT32 TEXTLIST_ONE_LINE = 1;
inline constexpr INT32 TEXTLIST_HOVER = 2;
inline constexpr INT32 TEXTLIST_SHORTEN = 4;

inline constexpr UINT8 TEXTLIST_ALL_CATEGORIES = 255;

// The text cut with "..." to less than iWidth pixels in the font, at a place
// that does not split a word from its space.
std::u16string ShortenTextToWidth(const std::u16string& text, INT32 iWidth, INT32 iFont);

class dvTextLabel : public TextLabel
{
  public:
    dvTextLabel(const WCHAR16* wzPrefix, const WCHAR16* wzText, UINT32 uiPrefixPalette,
                UINT32 uiBodyPalette, const ControlRect& rect, INT32 iFont, UINT8 ubCategory,
                UINT32 uiLabelFlags, bool fShorten);
    ~dvTextLabel() override = default;

    void Draw(bool fForced);
    void SetHovered(bool fHovered);
    // The palette of the look the label has now.
    UINT32 LookPalette() const;

    UINT32 uiPrefixPalette = 0;
    UINT32 uiBodyPalette = 0;
    INT32 iPrefixLength = 0;
    UINT8 fHovered = 0;
    UINT8 fSelected = 0;
    UINT8 ubCategory = 0;
    UINT8 fShorten = 0;
    UINT8 fEmphasis = 0;
};

class dvTextList
{
  public:
    dvTextList();
    ~dvTextList();
    dvTextList(const dvTextList&) = delete;
    dvTextList& operator=(const dvTextList&) = delete;

    void SetRect(const ControlRect& rect, INT32 iFont, INT32 iOptions);
    INT32 AddText(const WCHAR16* wzPrefix, const WCHAR16* wzText, UINT32 uiPrefixPalette,
                  UINT32 uiBodyPalette, UINT8 ubCategory);
    void RemoveText(INT32 i);
    dvTextLabel* GetItem(INT32 i) const;
    bool GetItemText(INT32 i, WCHAR16* pBuffer, UINT32 uiCapacity) const;
    bool GetShownText(INT32 i, WCHAR16* pBuffer, UINT32 uiCapacity) const;
    INT32 GetItemIndex(INT32 iShown) const;
    void SetFilter(UINT8 ubCategory);
    void SetSorted(bool fSort);
    void SetItemEmphasis(INT32 i, bool fEmphasis);
    void SetItemSpacing(INT32 iLines);
    void SetLineHeight(INT32 iHeight);
    INT32 GetLineHeight() const;
    INT32 GetTextHeight() const;
    void ScrollToLine(INT32 n);
    void ScrollToItem(INT32 i);
    bool LineUp(bool fTestOnly);
    bool LineDown(bool fTestOnly);
    INT32 ItemAt(INT32 x, INT32 y) const;
    bool HoverAt(INT32 x, INT32 y);
    bool EndHover();
    bool SetHover(INT32 i);
    bool ClearHover();
    bool Select(INT32 i);
    bool ClearSelection();
    void Draw(bool fForced);

    INT32 ShownCount() const { return static_cast<INT32>(shown.size()); }
    INT32 ItemCount() const { return static_cast<INT32>(items.size()); }

    ControlRect rect = {0, 0, 0, 0};
    INT32 iFont = 0;
    INT32 iTopItem = 0;
    INT32 iTopLine = 0;
    std::vector<dvTextLabel*> items;
    std::vector<dvTextLabel*> shown;
    UINT8 fSetUp = 0;
    UINT8 fScrolled = 0;
    UINT8 fChanged = 0;
    INT32 iSpacing = 0;
    INT32 iOptions = 0;
    INT32 iLineHeight = -1;
    INT32 iHovered = -1;
    INT32 iSelected = -1;
    UINT8 fLayoutNeeded = 0;
    UINT8 ubFilter = TEXTLIST_ALL_CATEGORIES;
    UINT8 fSorted = 0;

  private:
    void Rebuild();
    INT32 FontHeight() const;
    INT32 SpacingLines() const;
    // Lines a shown item takes, its spacing lines included.
    INT32 Occupied(INT32 iShown) const;
    bool Shown(INT32 i) const { return i >= 0 && i < ShownCount(); }
};
