#pragma once
// How many items of a stack take part in an action: split off in the
// inventory (type 0), sold to a merchant (type 1) or bought from one
// (type 2). The stack is divided into the part that stays and the part
// split off; two arrows move items across (1 a left click, 5 a right
// click) and the split part can be typed. The opener reads the split count
// and the result in its close callback.

#include "platform/Types.h"
#include "ui/Controls.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/NumberEntry.h"
#include "ui/dialogs/dvButton.h"

struct PCItem;

inline constexpr INT32 QUANTITY_BUTTON_COUNT = 10;
inline constexpr INT32 QUANTITY_LABEL_COUNT = 14;
inline constexpr INT32 QUANTITY_WIDTH = 322;
inline constexpr INT32 QUANTITY_HEIGHT = 189;
inline constexpr const char* QUANTITY_BACKGROUND_FILE = "Data\\Dialogs\\popup_splititem.dvg";

inline constexpr INT32 QUANTITY_SPLIT = 0;
inline constexpr INT32 QUANTITY_SELL = 1;
inline constexpr INT32 QUANTITY_BUY = 2;

inline constexpr INT32 QUANTITY_OPEN = 0; // also: closed by Esc
inline constexpr INT32 QUANTITY_OK = 1;
inline constexpr INT32 QUANTITY_CANCEL = 2;

// Buttons.
inline constexpr INT32 QUANTITY_MOVE_BACK = 0;
inline constexpr INT32 QUANTITY_MOVE_ACROSS = 1;
inline constexpr INT32 QUANTITY_STAYS_BOX = 2;
inline constexpr INT32 QUANTITY_SPLIT_BOX = 3;
inline constexpr INT32 QUANTITY_OK_BUTTON = 6;
inline constexpr INT32 QUANTITY_CANCEL_BUTTON = 7;

class QuantityDialog : public CDialog
{
  public:
    // iAmount -1 chooses the default split.
    QuantityDialog(INT32 iKind, PCItem* pStack, INT32 iAmount);
    ~QuantityDialog() override;

    UINT32 Create() override;
    void Release() override;
    void Update() override;
    bool ProcessInput() override;
    void OnControlChanged(INT32 iControl) override;

    // Moves n items from split to stays (back) or from stays to split.
    void MoveBack(INT32 n);
    void MoveAcross(INT32 n);
    void StartEditing();
    // Brings the arrows, OK, the numbers, weights and prices up to date.
    void Changed();

    dvButton* apButtons[QUANTITY_BUTTON_COUNT] = {};
    TextLabel* apLabels[QUANTITY_LABEL_COUNT] = {};
    NumberEntry* pNumber = nullptr;
    NumberEntry* pFocus = nullptr;
    INT32 iStays = 0;
    INT32 iSplit = 0;
    INT32 iTotal = 0;
    INT32 iResult = QUANTITY_OPEN;
    INT32 iType = QUANTITY_SPLIT;
    PCItem* pItem = nullptr;
    UINT8 fFullRedraw = 0;

  private:
    INT32 ButtonCount() const;
    INT32 LabelCount() const;
    bool Trading() const { return iType == QUANTITY_SELL || iType == QUANTITY_BUY; }
    INT32 PriceOf(INT32 iCount) const;
    bool CreateControls();
    void DeleteControls();
    void SetItemTexts();
    void SetLabel(INT32 iLabel, const WCHAR16* wzText);
    void HandleKey(const InputEvent& event);
};
