/*
 * Lets the player divide a stack in two, for a plain split, a sale or a purchase. iSplit and
 * iStays are the two parts and add up to iTotal; the arrow buttons and the typed number change
 * both and then call Changed, which refreshes the amounts, weights and prices and decides which
 * buttons may be pressed. Create builds the controls from the two tables below, and the button
 * callbacks find their dialog through the owner set there. ProcessInput returns false once fOpen
 * is cleared, and iResult holds the outcome set by OK or Cancel.
 */
#include "ui/dialogs/QuantityDialog.h"

#include <algorithm>
#include <array>
#include <new>

#include "game/GameplayInit.h"
#include "game/PCItem.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"
#include "platform/VideoSurface.h"
#include "services/ConversationServices.h"
#include "services/ServiceRegistry.h"
#include "ui/VideoObjectManager.h"
#include "ui/dialogs/InfoDialogParts.h"

namespace
{
constexpr const char* CONFIRM_FILE = "Data\\Dialogs\\popup_confirmationbuttons.dvg";
constexpr INT8 PRIORITY_NONE = 0;
constexpr INT8 PRIORITY_CONTROL = 127;
constexpr INT32 NO_HELP = -1;
// The first eight buttons and ten labels serve each kind; the rows behind them, for the prices,
// are made only when trading. A new row for a plain split therefore cannot simply go at the end.
constexpr INT32 SPLIT_BUTTONS = 8;
constexpr INT32 SPLIT_LABELS = 10;
constexpr INT32 STEP_CLICK = 1;
constexpr INT32 STEP_RIGHT_CLICK = 5;
constexpr UINT8 SMALL_STACK = 10;
constexpr INT32 NUMBER_CONTROL = 0;
constexpr INT32 PICTURE_X = 24;
constexpr INT32 PICTURE_Y = 14;
constexpr UINT32 KEY_ENTER = 13;
constexpr UINT32 KEY_ESCAPE = 27;
constexpr UINT32 LABEL_FLAGS = LABEL_CENTRE | LABEL_VCENTRE;
constexpr UINT32 VALUE_FLAGS = LABEL_RIGHT | LABEL_VCENTRE;
constexpr UINT32 TEXT_TYPE_FIRST = 1087;

void MoveBackClicked(dvButton* pButton);
void MoveBackRightClicked(dvButton* pButton);
void MoveAcrossClicked(dvButton* pButton);
void MoveAcrossRightClicked(dvButton* pButton);
void SplitBoxClicked(dvButton* pButton);
void OkClicked(dvButton* pButton);
void CancelClicked(dvButton* pButton);

struct ButtonLook
{
    INT32 x, y;
    const char* zFile;
    INT32 aiFrames[5]; // grayed, off, normal, on, highlighted
    INT8 bPriority;
    dvButtonCallbackFn pfnLeft;
    dvButtonCallbackFn pfnRight;
    bool fAutoRepeat;
};

// A box drawn in one look, pressed or not.
constexpr INT32 BOX[5] = {-1, 3, -1, 3, -1};

// A row's place is its button number: the code reaches the buttons through constants such as
// QUANTITY_OK_BUTTON, so the order must match them. Positions count from the dialog's corner.
const std::array<ButtonLook, QUANTITY_BUTTON_COUNT> BUTTONS = {{
    {217,
     90,
     QUANTITY_BACKGROUND_FILE,
     {12, 9, 10, 13, 11},
     PRIORITY_CONTROL,
     MoveBackClicked,
     MoveBackRightClicked,
     true},
    {190,
     90,
     QUANTITY_BACKGROUND_FILE,
     {7, 4, 5, 8, 6},
     PRIORITY_CONTROL,
     MoveAcrossClicked,
     MoveAcrossRightClicked,
     true},
    {188,
     73,
     QUANTITY_BACKGROUND_FILE,
     {BOX[0], BOX[1], BOX[2], BOX[3], BOX[4]},
     PRIORITY_NONE,
     nullptr,
     nullptr,
     false},
    {188,
     111,
     QUANTITY_BACKGROUND_FILE,
     {BOX[0], BOX[1], BOX[2], BOX[3], BOX[4]},
     PRIORITY_CONTROL,
     SplitBoxClicked,
     nullptr,
     false},
    {129,
     53,
     QUANTITY_BACKGROUND_FILE,
     {BOX[0], BOX[1], BOX[2], BOX[3], BOX[4]},
     PRIORITY_NONE,
     nullptr,
     nullptr,
     false},
    {129,
     131,
     QUANTITY_BACKGROUND_FILE,
     {BOX[0], BOX[1], BOX[2], BOX[3], BOX[4]},
     PRIORITY_NONE,
     nullptr,
     nullptr,
     false},
    {237, 149, CONFIRM_FILE, {3, 0, 1, 4, 2}, PRIORITY_CONTROL, OkClicked, nullptr, false},
    {273, 149, CONFIRM_FILE, {3, 5, 6, 9, 7}, PRIORITY_CONTROL, CancelClicked, nullptr, false},
    {244,
     53,
     QUANTITY_BACKGROUND_FILE,
     {BOX[0], BOX[1], BOX[2], BOX[3], BOX[4]},
     PRIORITY_NONE,
     nullptr,
     nullptr,
     false},
    {244,
     131,
     QUANTITY_BACKGROUND_FILE,
     {BOX[0], BOX[1], BOX[2], BOX[3], BOX[4]},
     PRIORITY_NONE,
     nullptr,
     nullptr,
     false},
}};

// Rows with text 270 are filled later by SetItemTexts or Changed, and rows 0 and 1 get other
// captions in a trade.
struct LabelLook
{
    ControlRect rect;
    INT32 iText;
    bool fValue; // right-aligned number
};

// Label 13 mirrors label 11 on the split line: it starts where its box
// (button 9) does.
constexpr std::array<LabelLook, QUANTITY_LABEL_COUNT> LABELS = {{
    {{72, 73, 182, 85}, 268, false},
    {{72, 111, 182, 123}, 269, false},
    {{188, 73, 239, 85}, 270, true},
    {{72, 15, 298, 31}, 270, false},
    {{72, 35, 125, 47}, 271, false},
    {{129, 35, 298, 47}, 270, false},
    {{72, 53, 125, 65}, 272, false},
    {{129, 53, 183, 65}, 270, true},
    {{72, 131, 125, 143}, 272, false},
    {{129, 131, 183, 143}, 270, true},
    {{187, 53, 240, 65}, 273, false},
    {{244, 53, 298, 65}, 270, true},
    {{187, 131, 240, 143}, 273, false},
    {{244, 131, 298, 143}, 270, true},
}};
constexpr INT32 LABEL_STAYS_CAPTION = 0;
constexpr INT32 LABEL_SPLIT_CAPTION = 1;
constexpr INT32 LABEL_STAYS = 2;
constexpr INT32 LABEL_NAME = 3;
constexpr INT32 LABEL_TYPE = 5;
constexpr INT32 LABEL_STAYS_WEIGHT = 7;
constexpr INT32 LABEL_SPLIT_WEIGHT = 9;
constexpr INT32 LABEL_STAYS_PRICE = 11;
constexpr INT32 LABEL_SPLIT_PRICE = 13;

constexpr ControlRect NUMBER_RECT = {188, 111, 239, 123};

// A callback receives just the button, so each one goes from it to the dialog that CreateControls
// registered as its owner.
QuantityDialog* Owner(dvButton* pButton)
{
    return ButtonOwner<QuantityDialog>(pButton);
}

void MoveBackClicked(dvButton* pButton)
{
    if (QuantityDialog* pDialog = Owner(pButton))
        pDialog->MoveBack(STEP_CLICK);
}

void MoveBackRightClicked(dvButton* pButton)
{
    if (QuantityDialog* pDialog = Owner(pButton))
        pDialog->MoveBack(STEP_RIGHT_CLICK);
}

void MoveAcrossClicked(dvButton* pButton)
{
    if (QuantityDialog* pDialog = Owner(pButton))
        pDialog->MoveAcross(STEP_CLICK);
}

void MoveAcrossRightClicked(dvButton* pButton)
{
    if (QuantityDialog* pDialog = Owner(pButton))
        pDialog->MoveAcross(STEP_RIGHT_CLICK);
}

void SplitBoxClicked(dvButton* pButton)
{
    if (QuantityDialog* pDialog = Owner(pButton))
        pDialog->StartEditing();
}

// Deletes nothing, because it runs inside a callback of one of the dialog's own buttons.
// ProcessInput returns false afterwards.
void Close(dvButton* pButton, INT32 iResult)
{
    if (QuantityDialog* pDialog = Owner(pButton))
    {
        pDialog->iResult = iResult;
        pDialog->fOpen = 0;
    }
}

void OkClicked(dvButton* pButton)
{
    Close(pButton, QUANTITY_OK);
}

void CancelClicked(dvButton* pButton)
{
    Close(pButton, QUANTITY_CANCEL);
}

bool IsKeyPress(const InputEvent& event)
{
    return event.usType == KEY_DOWN || event.usType == KEY_REPEAT;
}
} // namespace

QuantityDialog::QuantityDialog(INT32 iKind, PCItem* pStack, INT32 iAmount)
    : iType(iKind), pItem(pStack)
{
    SetSize(QUANTITY_WIDTH, QUANTITY_HEIGHT);
    // The test relies on the kinds from QUANTITY_SPLIT to QUANTITY_BUY being consecutive numbers.
    if (iKind >= QUANTITY_SPLIT && iKind <= QUANTITY_BUY)
        SetBackground(QUANTITY_BACKGROUND_FILE, iKind == QUANTITY_SPLIT ? 1 : 0);
    iTotal = pStack ? pStack->ubCount : 0;
    const ItemDBRecord* pRecord = ItemRecord(pStack);
    // An amount of -1 asks for a default. Items that stack higher than 10 start at half, so 25
    // give 12 to split and 13 to stay; others, and items without a record, start at 1.
    if (iAmount == -1)
        iSplit = pRecord && pRecord->ubMaxPerSlot > SMALL_STACK ? iTotal / 2 : 1;
    else
        iSplit = iAmount;
    // The parts must add up to the stack whatever the opener asked.
    iSplit = std::clamp(iSplit, 0, iTotal);
    iStays = iTotal - iSplit;
}

QuantityDialog::~QuantityDialog()
{
    QuantityDialog::Release();
}

INT32 QuantityDialog::ButtonCount() const
{
    return Trading() ? QUANTITY_BUTTON_COUNT : SPLIT_BUTTONS;
}

INT32 QuantityDialog::LabelCount() const
{
    return Trading() ? QUANTITY_LABEL_COUNT : SPLIT_LABELS;
}

// May run repeatedly or on a half-built dialog: delete accepts null and each pointer is cleared.
// The cleared apButtons[0] also lets Create build again, and pFocus must go because it points at
// pNumber.
void QuantityDialog::DeleteControls()
{
    for (dvButton*& pButton : apButtons)
    {
        delete pButton;
        pButton = nullptr;
    }
    for (TextLabel*& pLabel : apLabels)
    {
        delete pLabel;
        pLabel = nullptr;
    }
    delete pNumber;
    pNumber = nullptr;
    pFocus = nullptr;
}

void QuantityDialog::Release()
{
    CDialog::Release();
    DeleteControls();
}

// Stops at the first failure and leaves what it has made, which Create then removes with
// DeleteControls. The buttons come before the number, which keeps a pointer to the split box.
bool QuantityDialog::CreateControls()
{
    for (INT32 i = 0; i < ButtonCount(); ++i)
    {
        const ButtonLook& look = BUTTONS[static_cast<size_t>(i)];
        apButtons[i] = new (std::nothrow) dvButton;
        if (apButtons[i] == nullptr ||
            !apButtons[i]->Create(look.zFile, look.aiFrames[0], look.aiFrames[1], look.aiFrames[2],
                                  look.aiFrames[3], look.aiFrames[4], look.pfnLeft, nullptr, false,
                                  look.bPriority, NO_HELP, look.pfnRight))
            return false;
        apButtons[i]->fAutoRepeat = look.fAutoRepeat ? 1 : 0;
        apButtons[i]->SetPosition(x + look.x, y + look.y);
        SetButtonOwner(*apButtons[i], this);
    }
    for (INT32 i = 0; i < LabelCount(); ++i)
    {
        const LabelLook& look = LABELS[static_cast<size_t>(i)];
        apLabels[i] = new (std::nothrow) TextLabel;
        if (apLabels[i] == nullptr)
            return false;
        apLabels[i]->LabelInit(
            ControlRect{x + look.rect.x1, y + look.rect.y1, x + look.rect.x2, y + look.rect.y2},
            DialogGameText(look.iText), iFont, LABEL_FLAGS, LABEL_DEFAULT_SHADE);
        if (look.fValue)
            apLabels[i]->LabelSetAlign(VALUE_FLAGS);
    }
    pNumber = new (std::nothrow) NumberEntry(
        NUMBER_CONTROL,
        ControlRect{x + NUMBER_RECT.x1, y + NUMBER_RECT.y1, x + NUMBER_RECT.x2, y + NUMBER_RECT.y2},
        iSplit, iFont, this, apButtons[QUANTITY_SPLIT_BOX], &pFocus);
    if (pNumber == nullptr)
        return false;
    // NumberEntry refuses a typed digit that would go beyond this: with 20 in the stack, a 2 after
    // 1 gives 12, but a 5 after 2 would be 25 and is dropped.
    pNumber->iMaximum = iTotal;
    return true;
}

void QuantityDialog::SetLabel(INT32 iLabel, const WCHAR16* wzText)
{
    if (apLabels[iLabel] != nullptr)
    {
        apLabels[iLabel]->LabelSetText(wzText, iFont);
        apLabels[iLabel]->fDirty = 1;
    }
}

void QuantityDialog::SetItemTexts()
{
    SetLabel(LABEL_NAME, ItemDisplayName(pItem, false));
    const ItemDBRecord* pRecord = ItemRecord(pItem);
    if (pRecord != nullptr)
    {
        const WideString type =
            FormatToWideString(u"%s (%s)", DialogGameText(TEXT_TYPE_FIRST + pRecord->ubType),
                               DialogGameText(ItemSubtypeCaptionText(pRecord->usSubtype)));
        SetLabel(LABEL_TYPE, type.c_str());
    }
    if (Trading())
    {
        SetLabel(LABEL_STAYS_CAPTION, DialogGameText(iType == QUANTITY_SELL ? 268 : 276));
        SetLabel(LABEL_SPLIT_CAPTION, DialogGameText(iType == QUANTITY_SELL ? 274 : 275));
    }
}

UINT32 QuantityDialog::Create()
{
    // The base's update creates again while its window is missing: what
    // stands already is not made twice.
    if (apButtons[0] != nullptr)
        return uiStatus;
    CDialog::Create();
    fFullRedraw = 1;
    iResult = QUANTITY_OPEN;
    if (pItem == nullptr || !CreateControls())
    {
        DeleteControls();
        return uiStatus = DIALOG_NO_WINDOW;
    }
    SetItemTexts();
    // Comes last because it writes to the labels, buttons and number made above.
    Changed();
    return DIALOG_OK;
}

INT32 QuantityDialog::PriceOf(INT32 iCount) const
{
    if (iCount <= 0 || pItem == nullptr)
        return 0;
    // The price is asked for a copy with the wanted count, so the stack itself is not altered. The
    // count fits a byte because no part exceeds iTotal, which was read from ubCount.
    PCItem part = *pItem;
    part.ubCount = static_cast<UINT8>(iCount);
    return GetConversationServices().ItemTradePrice(&part, iType == QUANTITY_BUY);
}

void QuantityDialog::Changed()
{
    // There is nothing to refresh before Create or after DeleteControls; the first button stands
    // for the whole set.
    if (apButtons[0] == nullptr)
        return;
    apButtons[QUANTITY_MOVE_BACK]->SetEnabled(iSplit > 0);
    apButtons[QUANTITY_MOVE_ACROSS]->SetEnabled(iStays > 0);
    // A purchase must be paid for; a sale brings gold in and asks none.
    bool fOk = iSplit > 0;
    // The gold is unsigned and the price signed, so both are compared in 64 bits.
    if (fOk && iType == QUANTITY_BUY)
        fOk = static_cast<INT64>(gStatus.uiPartyGold) >= PriceOf(iSplit);
    apButtons[QUANTITY_OK_BUTTON]->SetEnabled(fOk);

    SetLabel(LABEL_STAYS, FormatToWideString(u"%d", iStays).c_str());
    // The new digits are printed over these boxes, so the boxes must be redrawn to remove the old
    // ones.
    apButtons[QUANTITY_STAYS_BOX]->fDirty = 1;
    apButtons[QUANTITY_SPLIT_BOX]->fDirty = 1;
    for (TextLabel* pLabel : apLabels)
        if (pLabel)
            pLabel->fDirty = 1;
    // SetValue does not report back, so a change that came from the number field does not loop.
    pNumber->SetValue(iSplit);

    // Unit weights count in tenths: a unit of 15 and 4 pieces give 15 * 4 * 0.1, shown as 6.0.
    const UINT32 uiUnit = ItemUnitWeight(pItem);
    SetLabel(LABEL_STAYS_WEIGHT, FormatToWideString(u"%.1f", uiUnit * iStays * 0.1).c_str());
    SetLabel(LABEL_SPLIT_WEIGHT, FormatToWideString(u"%.1f", uiUnit * iSplit * 0.1).c_str());
    if (Trading())
    {
        SetLabel(LABEL_STAYS_PRICE, FormatToWideString(u"%d", PriceOf(iStays)).c_str());
        SetLabel(LABEL_SPLIT_PRICE, FormatToWideString(u"%d", PriceOf(iSplit)).c_str());
    }
}

// Both limits take hold together, which keeps the sum. With 20 in all, 3 split and a step of 5,
// iSplit stops at 0 and iStays at 20.
void QuantityDialog::MoveBack(INT32 n)
{
    iSplit = std::max(iSplit - n, 0);
    iStays = std::min(iStays + n, iTotal);
    Changed();
}

void QuantityDialog::MoveAcross(INT32 n)
{
    iStays = std::max(iStays - n, 0);
    iSplit = std::min(iSplit + n, iTotal);
    Changed();
}

void QuantityDialog::StartEditing()
{
    if (pNumber == nullptr)
        return;
    // The callback carries no mouse position, so it is read here. Only a click inside the number's
    // rectangle starts an edit, its right and bottom edges excluded; BeginEdit wants x from the
    // field's left edge.
    INT32 iMouseX = 0, iMouseY = 0;
    GetHookMousePosition(iMouseX, iMouseY);
    const ControlRect& r = pNumber->rect;
    if (iMouseX < r.x1 || iMouseX >= r.x2 || iMouseY < r.y1 || iMouseY >= r.y2)
        return;
    pNumber->BeginEdit(true, iMouseX - r.x1);
    pFocus = pNumber;
}

void QuantityDialog::OnControlChanged(INT32 iControl)
{
    if (iControl != NUMBER_CONTROL || pNumber == nullptr)
        return;
    // The number field calls in here after an edit. iStays is derived from the new amount, not
    // moved by a step, so typing 12 of 20 leaves 8.
    iSplit = std::clamp(pNumber->iValue, 0, iTotal);
    iStays = iTotal - iSplit;
    Changed();
}

void QuantityDialog::HandleKey(const InputEvent& event)
{
    // While a number is edited the field sees the key first. It takes Escape, so the first Escape
    // ends the edit and the next closes the dialog; Enter is not one of its keys and still reaches
    // the test below.
    if (pFocus != nullptr && pFocus->fEditing && pFocus->HandleKey(event))
        return;
    if (!IsKeyPress(event))
        return;
    if (event.uiParameter == KEY_ENTER)
    {
        // Enter is the OK button's key: it answers only what OK would.
        if (apButtons[QUANTITY_OK_BUTTON] != nullptr && apButtons[QUANTITY_OK_BUTTON]->IsEnabled())
        {
            iResult = QUANTITY_OK;
            fOpen = 0;
        }
    }
    else if (event.uiParameter == KEY_ESCAPE)
        fOpen = 0;
}

bool QuantityDialog::ProcessInput()
{
    TrackMouse();
    InputEvent event{};
    while (GetInputEvent(&event))
    {
        // An open edit ends before the event is routed, so an edit begun by this same event is
        // kept. SetEditing also clears pFocus through the slot given to the field.
        if (event.usType == LEFT_BUTTON_UP && pFocus != nullptr)
            pFocus->SetEditing(false);
        if (!RouteButtonEvent(event, ButtonRepeats::AsRepeats))
            HandleKey(event);
    }
    return fOpen != 0;
}

void QuantityDialog::Update()
{
    if (uiFlags & DIALOG_NEEDS_UPDATE)
    {
        if (!fCreated)
            Create();
        fFullRedraw = 1;
        for (dvButton* pButton : apButtons)
            if (pButton)
                pButton->fDirty = 1;
        for (TextLabel* pLabel : apLabels)
            if (pLabel)
                pLabel->fDirty = 1;
        if (pNumber)
            pNumber->fDirty = 1;
        CDialog::Update();
    }
    if (fFullRedraw && pItem != nullptr)
    {
        BltVideoObjectEx(FRAME_BUFFER, GetItemCursorImage(pItem->iItemNo), 0, 0, x + PICTURE_X,
                         y + PICTURE_Y, BLT_TRANSPARENT, 0);
        fFullRedraw = 0;
    }
    // A redrawn box covers the digits, so the number has to follow it. The flag is read before the
    // buttons are drawn; labels and number come after them to lie on top.
    if (pNumber && apButtons[QUANTITY_SPLIT_BOX] && apButtons[QUANTITY_SPLIT_BOX]->fDirty)
        pNumber->fDirty = 1;
    for (dvButton* pButton : apButtons)
        if (pButton)
            pButton->Draw();
    for (TextLabel* pLabel : apLabels)
        if (pLabel)
            pLabel->LabelDraw(0, false, FRAME_BUFFER);
    if (pNumber)
        pNumber->Draw(false);
}
