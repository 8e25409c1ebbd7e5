#pragma once
// Divides a whole amount into the part that stays and the part split off:
// arrow buttons move one unit (left click) or five (right click) across, the
// split-off part can be typed into a number field, and OK or Cancel closes
// the dialog with its result for the owner to read.

#include <memory>

#include "platform/Types.h"
#include "ui/Controls.h"
#include "ui/dialogs/Dialog.h"

class dvButton;
class NumberEntry;

inline constexpr const char* SPLIT_BACKGROUND_FILE = "Data\\Dialogs\\popup_splititem.dvg";
inline constexpr const char* CONFIRMATION_BUTTONS_FILE =
    "Data\\Dialogs\\popup_confirmationbuttons.dvg";
inline constexpr INT32 SPLIT_MAXIMUM = 1000000;

// SplitAmountDialog::ubResult
inline constexpr UINT8 SPLIT_OPEN = 0;
inline constexpr UINT8 SPLIT_OK = 1;
inline constexpr UINT8 SPLIT_CANCEL = 2;

class SplitAmountDialog : public CDialog
{
  public:
    enum ButtonIndex
    {
        MOVE_BACK,
        MOVE_ACROSS,
        STAYS_BOX,
        SPLIT_BOX,
        OK_BUTTON,
        CANCEL_BUTTON,
        SPLIT_BUTTON_COUNT
    };
    enum LabelIndex
    {
        CAPTION_STAYS,
        CAPTION_SPLIT,
        STAYS_NUMBER,
        SPLIT_LABEL_COUNT
    };

    explicit SplitAmountDialog(INT32 iAmount = 0);
    ~SplitAmountDialog() override;

    UINT32 Create() override;
    void Release() override;
    void Update() override;
    bool ProcessInput() override;
    void OnControlChanged(INT32 iControl) override;

    // Moves up to iUnits from one part to the other.
    void MoveToStays(INT32 iUnits);
    void MoveToSplit(INT32 iUnits);

    dvButton* GetButton(INT32 iIndex) const { return m_buttons[iIndex].get(); }
    TextLabel* GetLabel(INT32 iIndex) const { return m_labels[iIndex].get(); }
    NumberEntry* GetField() const { return m_field.get(); }

    NumberEntry* pFocus = nullptr;
    INT32 iStays = 0;
    INT32 iSplit = 0;
    INT32 iTotal = 0;
    UINT8 ubResult = SPLIT_OPEN;

  private:
    bool MakeButtons();
    void MakeLabels();
    void DeleteControls();
    void Refresh();
    void HandleKey(const InputEvent& event);
    void Close(UINT8 ubHow);

    static void MoveBackOne(dvButton* pButton);
    static void MoveBackFive(dvButton* pButton);
    static void MoveAcrossOne(dvButton* pButton);
    static void MoveAcrossFive(dvButton* pButton);
    static void EditSplit(dvButton* pButton);
    static void Confirm(dvButton* pButton);
    static void Cancel(dvButton* pButton);

    std::unique_ptr<dvButton> m_buttons[SPLIT_BUTTON_COUNT];
    std::unique_ptr<TextLabel> m_labels[SPLIT_LABEL_COUNT];
    std::unique_ptr<NumberEntry> m_field;
};
