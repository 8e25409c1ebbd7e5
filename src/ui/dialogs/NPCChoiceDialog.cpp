/*
 * Puts an NPC script action to the player as a row of buttons, a pay or refuse pair, or a line to
 * type. The constructor measures the texts and fixes the size for the action's type, and Create
 * then places the controls within it. A button click or Enter stores the answer in the dialog
 * before the open flag drops. The static pointer to the current dialog lets the button callback,
 * which receives only the button, find where to store the choice.
 */
#include "ui/dialogs/NPCChoiceDialog.h"

#include <algorithm>

#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "platform/Font.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/VideoSurface.h"
#include "platform/WideString.h"
#include "services/ConversationServices.h"
#include "services/ServiceRegistry.h"
#include "ui/dialogs/EntryFields.h"
#include "ui/dialogs/InfoDialogParts.h"
#include "ui/dialogs/dvButton.h"

namespace
{
constexpr INT32 SCREEN_W = 640;
constexpr INT32 BUTTON_PAD = 6;
constexpr INT32 BUTTON_GAP = 10;
constexpr INT32 BUTTON_H = 20;
constexpr INT32 MIN_WIDTH = 200;
constexpr INT32 CHOICE_H = 70;
constexpr INT32 PAYMENT_H = 80;
constexpr INT32 TYPED_W = 200;
constexpr INT32 CHOICE_ROW_Y = 35;
constexpr INT32 PAYMENT_ROW_Y = 30;
constexpr INT32 TEXT_CAPTION = 2020;
constexpr INT32 TEXT_PAY = 2015;
constexpr INT32 TEXT_REFUSE = 2016;
constexpr INT32 TEXT_PRICE = 2021;
constexpr INT32 TEXT_GOLD = 2022;
constexpr INT16 BUTTON_FOREGROUND = 4;
constexpr INT16 BUTTON_SHADOW = 5;
constexpr INT16 BUTTON_SET = -1;
constexpr UINT32 LABEL_FLAGS = 10;
constexpr INT32 LABEL_SHADE = 4;
constexpr INT32 CAPTION = 0;
constexpr INT32 GOLD_LINE = 1;
constexpr UINT8 ENTRY_STYLE = 1;
constexpr INT32 ANSWER_W = 140;
constexpr INT32 ANSWER_H = 16;
constexpr INT8 ANSWER_PRIORITY = 127;
constexpr UINT8 ANSWER_LENGTH = 40;
constexpr UINT16 ANSWER_INPUT = 0x000F;
constexpr UINT32 KEY_ENTER = 13;

// Set by each constructor, so the newest dialog is the current one. It does not own the dialog.
NPCChoiceDialog* s_pCurrent = nullptr;

INT32 ButtonFont()
{
    return giGameFonts[FONT_KAR_TEXT_MONOPALETTE];
}

WideString ParamText(const NPCScriptAction& action, INT32 i)
{
    // A null parameter becomes empty text, since the formatter needs a real string.
    const char* zText = action.pParams[i].zText;
    return FormatToWideString(u"%S", zText ? zText : "");
}

INT32 WidestParam(const NPCScriptAction& action, INT32 iCount)
{
    INT32 iWidest = 0;
    for (INT32 i = 0; i < iCount; ++i)
        iWidest =
            std::max<INT32>(iWidest, StringPixelWidth(ParamText(action, i).c_str(), ButtonFont()));
    return iWidest;
}

// Counts no choices without an action or parameters, and caps the number at CHOICE_BUTTON_SLOTS.
// Sizing and button creation both use this count, so they agree.
INT32 ClampedCount(const NPCScriptAction* pAction)
{
    if (pAction == nullptr || pAction->pParams == nullptr)
        return 0;
    return std::min<INT32>(pAction->ubParamCount, CHOICE_BUTTON_SLOTS);
}
} // namespace

NPCChoiceDialog* CurrentChoiceDialog()
{
    return s_pCurrent;
}

NPCChoiceDialog::NPCChoiceDialog(const NPCScriptAction* pChoice, INT32 iActionValue)
    : pAction(pChoice), iValue(iActionValue)
{
    SetBackground(DIALOG_BACKGROUND_FILE, 0);
    s_pCurrent = this;
    const UINT8 ubType = pAction ? pAction->ubType : 0;
    // The flag is inverted: 0 for exactly two parameters, 1 otherwise. Only with two does the
    // minimum width apply to a multiple choice.
    fNotTwoChoices = pAction && pAction->ubParamCount == 2 ? 0 : 1;
    INT32 iWidth = TYPED_W, iHeight = CHOICE_H;
    if (ubType == CHOICE_MULTIPLE)
    {
        const INT32 iCount = ChoiceCount();
        // The widest text sets one width for all the buttons. A text of 54 gives buttons of 60, so
        // three choices need 70 * 3 + 30 = 240, while two come to 170 and are raised to 200.
        usButtonWidth = static_cast<UINT16>(WidestParam(*pAction, iCount) + BUTTON_PAD);
        iWidth = (usButtonWidth + BUTTON_GAP) * iCount + 30;
        if (!fNotTwoChoices)
            iWidth = std::max(iWidth, MIN_WIDTH);
    }
    else if (ubType == CHOICE_PAYMENT || ubType == CHOICE_PAYMENT_2)
    {
        // Both payment buttons take the width of the TEXT_PAY caption plus padding.
        usButtonWidth = static_cast<UINT16>(
            StringPixelWidth(DialogGameText(TEXT_PAY), ButtonFont()) + BUTTON_PAD);
        iWidth = std::max(2 * usButtonWidth + 50, MIN_WIDTH);
        iHeight = PAYMENT_H;
    }
    SetSize(iWidth, iHeight);
    SetPosition((SCREEN_W - iWidth) / 2, CHOICE_DIALOG_Y);
}

NPCChoiceDialog::~NPCChoiceDialog()
{
    if (DialogCloseCallback pfnCallback = pfnClose)
    {
        // Cleared before the call so that the callback cannot be started a second time. It runs
        // ahead of Release, while the controls and the stored answer still exist.
        pfnClose = nullptr;
        pfnCallback(this);
    }
    NPCChoiceDialog::Release();
    // A newer dialog may have taken the pointer over, and it must stay current.
    if (s_pCurrent == this)
        s_pCurrent = nullptr;
}

INT32 NPCChoiceDialog::ChoiceCount() const
{
    return ClampedCount(pAction);
}

void NPCChoiceDialog::MakeLabel(INT32 iIndex, const ControlRect& rect, const WCHAR16* wzText)
{
    auto pLabel = std::make_unique<TextLabel>();
    pLabel->LabelInit(rect, wzText, giGameFonts[FONT_KAR_TEXT], LABEL_FLAGS, LABEL_SHADE);
    m_labels[static_cast<size_t>(iIndex)] = std::move(pLabel);
}

void NPCChoiceDialog::MakeButton(INT32 iIndex, const WCHAR16* wzText, INT32 iX, INT32 iY)
{
    auto pButton = std::make_unique<dvButton>();
    // The index travels as the button's value, which OnChoice reads back. If creation fails the
    // local pointer frees the button and the slot is not touched; the drawing loops skip empty
    // slots.
    if (!pButton->CreateText(wzText, static_cast<UINT16>(ButtonFont()), BUTTON_FOREGROUND,
                             BUTTON_SHADOW, BUTTON_SET, static_cast<INT16>(iX),
                             static_cast<INT16>(iY), static_cast<INT16>(usButtonWidth), BUTTON_H,
                             OnChoice, static_cast<uintptr_t>(iIndex)))
        return;
    m_buttons[static_cast<size_t>(iIndex)] = std::move(pButton);
}

void NPCChoiceDialog::CreateMultiple()
{
    const INT32 iCount = ChoiceCount();
    const INT32 iStep = usButtonWidth + BUTTON_GAP;
    // The last button has no gap after it, so one gap is taken off the row. Three steps of 70 make
    // 200, which in a box 240 wide starts 20 from its left edge.
    const INT32 iLeft = x + (w - (iStep * iCount - BUTTON_GAP)) / 2;
    for (INT32 i = 0; i < iCount; ++i)
        MakeButton(i, ParamText(*pAction, i).c_str(), iLeft + i * iStep, y + CHOICE_ROW_Y);
    MakeLabel(CAPTION, {x + 10, y + 10, x + w - 10, y + 25}, DialogGameText(TEXT_CAPTION));
}

void NPCChoiceDialog::CreatePayment()
{
    const INT32 iLeft = x + (w - (2 * usButtonWidth + BUTTON_GAP)) / 2;
    MakeButton(0, DialogGameText(TEXT_PAY), iLeft, y + PAYMENT_ROW_Y);
    MakeButton(1, DialogGameText(TEXT_REFUSE), iLeft + usButtonWidth + BUTTON_GAP,
               y + PAYMENT_ROW_Y);
    // Built on the first redraw, so that the subscreen's price adjustments show.
    const WideString price =
        FormatToWideString(DialogGameText(TEXT_PRICE), GetConversationServices().NPCPaymentPrice());
    MakeLabel(CAPTION, {x + 10, y + 10, x + w - 10, y + 25}, price.c_str());
    const WideString gold =
        FormatToWideString(u"%s %dg", DialogGameText(TEXT_GOLD), gStatus.uiPartyGold);
    // The buttons end at y + 50, so the party's gold fits below them in the taller payment box.
    MakeLabel(GOLD_LINE, {x + 10, y + 55, x + w - 10, y + 70}, gold.c_str());
}

void NPCChoiceDialog::CreateTyped()
{
    SetEntryFieldStyle(ENTRY_STYLE);
    const UINT8 ubField =
        AddEntryField(x + (w - ANSWER_W) / 2, y + CHOICE_ROW_Y, ANSWER_W, ANSWER_H, ANSWER_PRIORITY,
                      u"", ANSWER_LENGTH, ANSWER_INPUT, 1);
    // Kept so that ProcessInput can read the field and Release can remove it.
    usEntryField = ubField;
    SetActiveEntryField(ubField);
    MakeLabel(CAPTION, {x + 10, y + 10, x + w - 10, y + 25}, DialogGameText(TEXT_CAPTION));
}

UINT32 NPCChoiceDialog::Create()
{
    // If the base fails or there is no action, no controls are made and the base's status is
    // returned.
    if (CDialog::Create() != DIALOG_OK || pAction == nullptr)
        return uiStatus;
    switch (pAction->ubType)
    {
    case CHOICE_MULTIPLE:
        CreateMultiple();
        break;
    case CHOICE_PAYMENT:
    case CHOICE_PAYMENT_2:
        CreatePayment();
        break;
    case CHOICE_TYPED:
        CreateTyped();
        break;
    default:
        break;
    }
    return uiStatus;
}

// Can run twice, as it does when the destructor follows an earlier release: resetting an empty
// pointer does nothing, and the field number is cleared once the field is removed.
void NPCChoiceDialog::Release()
{
    CDialog::Release();
    for (auto& pButton : m_buttons)
        pButton.reset();
    for (auto& pLabel : m_labels)
        pLabel.reset();
    if (usEntryField != NO_ENTRY_FIELD)
        RemoveEntryField(static_cast<UINT8>(usEntryField));
    usEntryField = NO_ENTRY_FIELD;
}

void NPCChoiceDialog::Update()
{
    if (uiFlags & DIALOG_NEEDS_UPDATE)
    {
        // The base repaints the dialog first, so the controls are marked dirty to be drawn again
        // over it.
        CDialog::Update();
        for (auto& pButton : m_buttons)
            if (pButton)
                pButton->fDirty = 1;
        for (auto& pLabel : m_labels)
            if (pLabel)
                pLabel->fDirty = 1;
    }
    for (auto& pButton : m_buttons)
        if (pButton)
            pButton->Draw();
    for (auto& pLabel : m_labels)
        if (pLabel)
            pLabel->LabelDraw(0, false, FRAME_BUFFER);
}

void NPCChoiceDialog::Close()
{
    fOpen = 0;
}

void NPCChoiceDialog::OnChoice(dvButton* pButton)
{
    if (pButton == nullptr || s_pCurrent == nullptr)
        return;
    // The choice is stored before the dialog closes. For a payment 0 is pay and 1 is refuse; for a
    // multiple choice it is the parameter's index.
    s_pCurrent->iChosen = static_cast<INT32>(pButton->GetValue());
    s_pCurrent->Close();
}

bool NPCChoiceDialog::ProcessInput()
{
    TrackMouse();
    InputEvent event{};
    // Empties the whole event queue, even after an event has closed the dialog; the result is
    // judged once at the end.
    while (GetInputEvent(&event))
    {
        if (event.usType == KEY_DOWN || event.usType == KEY_REPEAT)
        {
            // The entry field has first call on keys. One it takes goes no further, so Enter
            // submits only if the field leaves it alone.
            if (EntryFieldHandleKey(event))
                continue;
            // Needs a fresh press, not a repeat, so an Enter key held down from before does not
            // submit the answer.
            if (event.usType == KEY_DOWN && event.uiParameter == KEY_ENTER && pAction &&
                pAction->ubType == CHOICE_TYPED && usEntryField != NO_ENTRY_FIELD)
            {
                // Copied while the field still exists, because Release removes it.
                GetEntryFieldText(static_cast<UINT8>(usEntryField), wzAnswer, CHOICE_ANSWER_SIZE);
                if (s_pCurrent != nullptr)
                    s_pCurrent->Close();
            }
            // Keys stop here and do not reach the button routing below.
            continue;
        }
        if (event.usType == RIGHT_BUTTON_REPEAT)
            continue;
        RouteButtonEvent(event);
    }
    return fOpen != 0;
}
