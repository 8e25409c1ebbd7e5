#pragma once
// The dialog over a pile of world items (a chest's contents, a heap of
// loot): four rows at a time, each with the item's picture, name and weight;
// the player ticks the items wanted and takes them into the party inventory
// or to the selected character. What is left goes back into the pile when
// the owner closes the dialog.

#include <memory>
#include <vector>

#include "platform/Types.h"
#include "ui/dialogs/Dialog.h"

class dvButton;
struct InputEvent;
struct ITEM_STRUCT;

inline constexpr INT32 CHEST_VISIBLE_ROWS = 4;
inline constexpr INT32 CHEST_FOR_PARTY = -1;
inline constexpr const char* CHEST_REFUSED_SOUND = "Data\\Sound\\Misc\\beep2.wav";

class ChestDialog : public CDialog
{
  public:
    enum ButtonIndex
    {
        SELECT_ALL,
        TAKE_FOR_PARTY,
        TAKE_FOR_CHARACTER,
        DONE,
        BOTTOM_PANEL,
        FIRST_ROW,
        LAST_ROW = FIRST_ROW + CHEST_VISIBLE_ROWS - 1,
        SCROLL_UP,
        SCROLL_DOWN,
        THUMB,
        TRACK,
        CHEST_BUTTON_COUNT
    };

    ChestDialog();
    ~ChestDialog() override;

    UINT32 Create() override;
    void Release() override;
    void Update() override;
    UINT32 GetDialogType() override;
    bool ProcessInput() override;

    void TakeItemGroup(ITEM_STRUCT* pPile);
    void AddItem(ITEM_STRUCT* pItem);
    // Puts every listed item back into the remembered pile; the pile.
    ITEM_STRUCT* ReturnItemsToGroup();
    // CHEST_FOR_PARTY or a party slot.
    void TakeSelected(INT32 iCharacter);
    void SelectAllOrNone();
    void ToggleItem(INT32 iIndex);
    void ScrollBy(INT32 iRows);
    void SetTop(INT32 iTop);

    INT32 GetCount() const { return static_cast<INT32>(m_items.size()); }
    ITEM_STRUCT* GetItem(INT32 iIndex) const { return m_items[static_cast<size_t>(iIndex)]; }
    bool IsSelected(INT32 iIndex) const { return m_selected[static_cast<size_t>(iIndex)] != 0; }
    INT32 GetRowCount() const;
    INT32 MaxTop() const;
    dvButton* GetButton(INT32 iIndex) const { return m_buttons[iIndex].get(); }

    INT32 iTop = 0;
    ITEM_STRUCT* pPile = nullptr;
    // The owner of the pile, told when the dialog closes (a trigger's
    // container); none for a pile of the world.
    void (*pfnOwnerClosed)(void* pOwner) = nullptr;
    void* pOwner = nullptr;

  private:
    bool MakeButtons();
    void PlaceScrollBar();
    void PlaceBottomRow();
    void RefreshRows();
    void DrawRow(INT32 iRow);
    void HandleKey(const InputEvent& event);
    bool PortraitTakesPress(const InputEvent& event);

    static void OnSelectAll(dvButton* pButton);
    static void OnTakeForParty(dvButton* pButton);
    static void OnTakeForCharacter(dvButton* pButton);
    static void OnDone(dvButton* pButton);
    static void OnRowLeft(dvButton* pButton);
    static void OnRowRight(dvButton* pButton);
    static void OnScrollUp(dvButton* pButton);
    static void OnScrollDown(dvButton* pButton);
    static void OnTrackMove(dvButton* pButton);

    std::vector<ITEM_STRUCT*> m_items;
    std::vector<UINT8> m_selected;
    std::unique_ptr<dvButton> m_buttons[CHEST_BUTTON_COUNT];
};
