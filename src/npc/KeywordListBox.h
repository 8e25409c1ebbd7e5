#pragma once
// The talk mode's list of learned keywords at the right edge of the main
// game screen: closed it is one line in a small box above the category
// buttons; open it grows upward over the party portraits, up to 255 pixels.
// The first click on a word puts it into the entry field, a second click on
// the same word says it. New words are drawn highlighted.

#include "platform/Types.h"
#include "ui/Controls.h"
#include "ui/dialogs/dvTextList.h"

inline constexpr INT32 KEYWORD_LIST_MAX_HEIGHT = 255;
inline constexpr UINT8 KEYWORD_PLACEHOLDER_CATEGORY = 255;
inline constexpr const char16_t* KEYWORD_PLACEHOLDER = u" [No Keywords]";

class KeywordListBox : public Panel
{
  public:
    KeywordListBox(INT32 iX1, INT32 iY1, INT32 iX2, INT32 iY2, INT32 iImage, INT32 iPart,
                   INT32 iFrame, INT32 iTopFrame, INT32 iBodyFrame);
    ~KeywordListBox() override;

    void PanelDraw() override;
    void PanelEnable(bool fEnable) override;

    // False when the word (in any letter case) is listed already.
    bool AddKeyword(const char16_t* wzWord, UINT8 ubCategory, bool fNew);
    void Open();
    void Close();
    bool IsOpen() const { return fOpen != 0; }
    bool IsFullHeight() const { return iListHeight == KEYWORD_LIST_MAX_HEIGHT; }
    // Whether the open list reaches over the portrait row (1, 3, 5 or 7).
    bool CoversRow(INT32 iRow) const;
    // The shown line at the position is clicked; -1 when none.
    INT32 Click(INT32 x, INT32 y);
    void SetCategory(UINT8 ubCategory);
    void SetSorted(bool fSorted);
    // Fills the list from the learned keywords, or the placeholder.
    void LoadLearned();
    void Clear();
    void RemoveSelected();
    INT32 SelectedIndex() const { return m_list.iSelected; }
    bool ScrollUp(bool fTestOnly);
    bool ScrollDown(bool fTestOnly);
    void InvalidateArea();
    bool RegionEvent(const InputEvent* pEvent, ScreenRegion* pRegion);

    // The words as listed, in the order they were added (for the store).
    INT32 WordCount() const { return m_list.ItemCount(); }
    std::u16string Word(INT32 i) const;
    UINT8 WordCategory(INT32 i) const;
    bool WordIsNew(INT32 i) const;
    INT32 ShownCount() const { return m_list.ShownCount(); }
    // The item index of a shown line.
    INT32 ShownItem(INT32 iLine) const { return m_list.GetItemIndex(iLine); }
    INT32 ListHeight() const { return iListHeight; }
    ControlRect TextRect() const { return m_list.rect; }
    INT32 LineHeight() const { return iLineHeight; }

    INT32 iBodyFrame;
    INT32 iTopFrame;
    UINT8 fOpen = 0;
    INT32 iLineHeight = 0;
    INT32 iCapHeight = 0;
    INT32 iListHeight = 0;

  private:
    void RemovePlaceholder();
    INT32 PlaceholderIndex() const;
    INT32 TopEdge() const;
    void SetDirtyByEdge(INT32 iEdge) const;
    void SetTextRect(INT32 iHeight);
    void SelectAndSay(INT32 iItem);

    dvTextList m_list;
    std::vector<UINT8> m_fNew;
    UINT32 m_uiRegion = 0;
    UINT32 m_uiRegionSet = REGSET_NULL;
};

// The words of the list go back into the learned keywords (the placeholder
// stays out).
void StoreLearnedKeywords(const KeywordListBox& box);
