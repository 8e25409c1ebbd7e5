#pragma once
// The player's decision in a conversation: a row of choice buttons, a pay
// or refuse question with the price and the party's gold, or a line for a
// typed answer. The first choice (or Enter for an answer) closes it; the
// owner's close callback reads the chosen button or the answer. One such
// dialog exists at a time: the current choice dialog.

#include <array>
#include <memory>

#include "platform/Types.h"
#include "ui/Controls.h"
#include "ui/dialogs/Dialog.h"

class dvButton;
struct NPCScriptAction;

inline constexpr UINT8 CHOICE_MULTIPLE = 5;
inline constexpr UINT8 CHOICE_PAYMENT = 18;
inline constexpr UINT8 CHOICE_PAYMENT_2 = 30;
inline constexpr UINT8 CHOICE_TYPED = 19;
inline constexpr INT32 CHOICE_BUTTON_SLOTS = 3;
inline constexpr UINT32 CHOICE_ANSWER_SIZE = 41;
inline constexpr INT32 CHOICE_DIALOG_Y = 184;

class NPCChoiceDialog : public CDialog
{
  public:
    NPCChoiceDialog(const NPCScriptAction* pAction, INT32 iValue);
    ~NPCChoiceDialog() override;

    UINT32 Create() override;
    void Release() override;
    void Update() override;
    UINT32 GetDialogType() override { return DIALOG_TYPE_CHOICE; }
    bool ProcessInput() override;

    static void OnChoice(dvButton* pButton);

    TextLabel* GetLabel(INT32 i) const { return m_labels[static_cast<size_t>(i)].get(); }
    dvButton* GetButton(INT32 i) const { return m_buttons[static_cast<size_t>(i)].get(); }
    // The buttons a multiple choice shows: its parameters, at most the slots.
    INT32 ChoiceCount() const;

    INT32 iChosen = -1;
    const NPCScriptAction* pAction = nullptr;
    INT32 iValue = 0;
    UINT8 fNotTwoChoices = 1;
    UINT16 usButtonWidth = 0;
    UINT16 usEntryField = 0xFFFF;
    WCHAR16 wzAnswer[CHOICE_ANSWER_SIZE] = {};

  private:
    void CreateMultiple();
    void CreatePayment();
    void CreateTyped();
    void MakeLabel(INT32 iIndex, const ControlRect& rect, const WCHAR16* wzText);
    void MakeButton(INT32 iIndex, const WCHAR16* wzText, INT32 iX, INT32 iY);
    void Close();

    std::array<std::unique_ptr<TextLabel>, 2> m_labels;
    std::array<std::unique_ptr<dvButton>, CHOICE_BUTTON_SLOTS> m_buttons;
};

// The open choice dialog, none when there is none.
NPCChoiceDialog* CurrentChoiceDialog();
