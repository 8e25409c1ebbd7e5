/*
 * Divides an amount into a part that stays and a part split off, by arrows, keys or typing. The
 * arrows and keys go through MoveToStays and MoveToSplit, typing through OnControlChanged; all of
 * them change iStays and iSplit together, so that the two add up to iTotal, and end in Refresh,
 * which brings the controls into line. Buttons call static handlers that find their dialog through
 * the button's user data. The number field is made last and deleted first, so a non-null m_field
 * means that all controls exist.
 */
#include "ui/dialogs/SplitAmountDialog.h"

#include <algorithm>
#include <string>

#include "game/Gameloop.h"
#include "game/Strings.h"
#include "platform/Button.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"
#include "platform/VideoObject.h"
#include "platform/VideoSurface.h"
#include "ui/VideoObjectManager.h"
#include "ui/dialogs/NumberEntry.h"
#include "ui/dialogs/dvButton.h"

namespace
{
constexpr INT32 DIALOG_W = 322;
constexpr INT32 DIALOG_H = 111;
constexpr UINT32 BACKGROUND_MODE = 2;
constexpr INT8 BUTTON_PRIORITY = 127;
constexpr INT8 BOX_PRIORITY = 0;
constexpr INT32 SMALL_STEP = 1;
constexpr INT32 LARGE_STEP = 5;
constexpr INT32 FIELD_ID = 0;
constexpr UINT32 LABEL_FLAGS = 12;
constexpr INT32 LABEL_SHADE = 4;
constexpr INT32 GOLD_IMAGE = 428;
constexpr INT32 GOLD_X = 24;
constexpr INT32 GOLD_Y = 26;
constexpr INT32 TEXT_STAYS = 265;
constexpr INT32 TEXT_SPLIT = 266;
constexpr INT32 TEXT_STAYS_START = 267;
constexpr UINT32 KEY_ESCAPE = 27;
constexpr UINT32 KEY_MORE_SPLIT = 43;
constexpr UINT32 KEY_LESS_SPLIT = 45;

// Positions are relative to the dialog. The two boxes name frame 3 for all five states, so they
// look the same whatever the mouse does.
struct ButtonDesc
{
    const char* zFile;
    INT32 aiFrames[5];
    INT32 x, y;
    INT8 bPriority;
};
// In SplitAmountDialog::ButtonIndex order.
constexpr ButtonDesc BUTTONS[] = {
    {SPLIT_BACKGROUND_FILE, {12, 9, 10, 13, 11}, 219, 32, BUTTON_PRIORITY},
    {SPLIT_BACKGROUND_FILE, {7, 4, 5, 8, 6}, 192, 32, BUTTON_PRIORITY},
    {SPLIT_BACKGROUND_FILE, {3, 3, 3, 3, 3}, 190, 15, BOX_PRIORITY},
    {SPLIT_BACKGROUND_FILE, {3, 3, 3, 3, 3}, 190, 53, BUTTON_PRIORITY},
    {CONFIRMATION_BUTTONS_FILE, {3, 0, 1, 4, 2}, 237, 71, BUTTON_PRIORITY},
    {CONFIRMATION_BUTTONS_FILE, {3, 5, 6, 9, 7}, 273, 71, BUTTON_PRIORITY},
};

// In SplitAmountDialog::LabelIndex order.
constexpr ControlRect LABEL_RECTS[] = {{74, 15, 184, 27}, {74, 53, 184, 65}, {190, 15, 244, 27}};
// The third text is only a start value; Create ends in Refresh, which puts the number there.
constexpr INT32 LABEL_TEXTS[] = {TEXT_STAYS, TEXT_SPLIT, TEXT_STAYS_START};
// The same corner as the split box in BUTTONS, so the typed number stands on that box; move both
// together.
constexpr ControlRect FIELD_RECT = {190, 53, 244, 65};

const WCHAR16* GameText(INT32 iText)
{
    return LookUpGameText(iText);
}

ControlRect Offset(const ControlRect& rect, INT32 x, INT32 y)
{
    return ControlRect{rect.x1 + x, rect.y1 + y, rect.x2 + x, rect.y2 + y};
}

// Valid only for buttons set up by MakeButtons, which stores the dialog's address in them.
SplitAmountDialog* OwnerOf(dvButton* pButton)
{
    return reinterpret_cast<SplitAmountDialog*>(pButton->GetValue());
}
} // namespace

SplitAmountDialog::SplitAmountDialog(INT32 iAmount) : iStays(iAmount), iTotal(iAmount)
{
    SetSize(DIALOG_W, DIALOG_H);
    SetBackground(SPLIT_BACKGROUND_FILE, BACKGROUND_MODE);
}

// The opener is called before the controls go and can still read the counts and the result. It
// must not delete the dialog, which is already being destroyed.
SplitAmountDialog::~SplitAmountDialog()
{
    if (DialogCloseCallback pfnCallback = pfnClose)
    {
        pfnClose = nullptr;
        pfnCallback(this);
    }
    SplitAmountDialog::Release();
}

bool SplitAmountDialog::MakeButtons()
{
    using Click = void (*)(dvButton*);
    // Both lists run parallel to BUTTONS; a new button needs an entry in all three. A right click
    // acts on the arrows only, and the box of the staying part takes no click at all.
    const Click aLeft[] = {MoveBackOne, MoveAcrossOne, nullptr, EditSplit, Confirm, Cancel};
    const Click aRight[] = {MoveBackFive, MoveAcrossFive, nullptr, nullptr, nullptr, nullptr};
    for (INT32 i = 0; i < SPLIT_BUTTON_COUNT; ++i)
    {
        const ButtonDesc& desc = BUTTONS[i];
        auto pButton = std::make_unique<dvButton>();
        // On failure the buttons made so far remain in m_buttons; Create clears them away.
        if (!pButton->Create(desc.zFile, desc.aiFrames[0], desc.aiFrames[1], desc.aiFrames[2],
                             desc.aiFrames[3], desc.aiFrames[4], aLeft[i], nullptr, false,
                             desc.bPriority, -1, aRight[i]))
            return false;
        SetButtonUserData(pButton->ButtonId(), 1, reinterpret_cast<uintptr_t>(this));
        pButton->SetPosition(x + desc.x, y + desc.y);
        m_buttons[i] = std::move(pButton);
    }
    m_buttons[MOVE_BACK]->fAutoRepeat = 1;
    m_buttons[MOVE_ACROSS]->fAutoRepeat = 1;
    return true;
}

void SplitAmountDialog::MakeLabels()
{
    for (INT32 i = 0; i < SPLIT_LABEL_COUNT; ++i)
    {
        m_labels[i] = std::make_unique<TextLabel>();
        m_labels[i]->LabelInit(Offset(LABEL_RECTS[i], x, y), GameText(LABEL_TEXTS[i]),
                               giGameFonts[FONT_KAR_TEXT], LABEL_FLAGS, LABEL_SHADE);
    }
}

UINT32 SplitAmountDialog::Create()
{
    if (CDialog::Create() != DIALOG_OK)
        return uiStatus;
    if (!MakeButtons())
    {
        DeleteControls();
        return uiStatus = DIALOG_NO_WINDOW;
    }
    MakeLabels();
    // The field gets the address of pFocus and a raw pointer to the split box, so the buttons must
    // exist before it.
    m_field = std::make_unique<NumberEntry>(FIELD_ID, Offset(FIELD_RECT, x, y), iSplit,
                                            giGameFonts[FONT_KAR_TEXT], this,
                                            m_buttons[SPLIT_BOX].get(), &pFocus);
    // A fixed limit and not iTotal, so more than there is can be typed; Refresh then disables OK.
    m_field->iMaximum = SPLIT_MAXIMUM;
    Refresh();
    return uiStatus = DIALOG_OK;
}

// Order matters: pFocus may point to the field, and the field holds a pointer to the split box
// button, so the buttons go last.
void SplitAmountDialog::DeleteControls()
{
    pFocus = nullptr;
    m_field.reset();
    for (auto& pLabel : m_labels)
        pLabel.reset();
    for (auto& pButton : m_buttons)
        pButton.reset();
}

void SplitAmountDialog::Release()
{
    CDialog::Release();
    DeleteControls();
}

void SplitAmountDialog::Refresh()
{
    if (m_field == nullptr)
        return;
    m_buttons[MOVE_BACK]->SetEnabled(iSplit > 0);
    // Nothing stays to move across; a negative rest is mended from the field.
    m_buttons[MOVE_ACROSS]->SetEnabled(iStays > 0);
    // A typed 150 out of 100 leaves -50 staying, and OK is off until the count fits again.
    m_buttons[OK_BUTTON]->SetEnabled(iStays >= 0);
    const std::string stays = std::to_string(iStays);
    // Digits and the minus sign are plain ASCII, so widening each character is enough.
    const std::u16string text(stays.begin(), stays.end());
    m_labels[STAYS_NUMBER]->LabelSetText(text.c_str(), giGameFonts[FONT_KAR_TEXT]);
    m_labels[STAYS_NUMBER]->fDirty = 1;
    // The box is drawn again under the number, or the old digits would show through.
    m_buttons[STAYS_BOX]->fDirty = 1;
    // While the player types, the field already holds iSplit and is not set again. An arrow used
    // during typing makes the two differ, and the new count is written.
    if (m_field->iValue != iSplit || !m_field->fEditing)
        m_field->SetValue(iSplit);
    m_field->fDirty = 1;
}

void SplitAmountDialog::MoveToStays(INT32 iUnits)
{
    // Moves no more than is there: five units out of a split of 3 move 3.
    const INT32 iMoved = std::min(iUnits, iSplit);
    if (iMoved <= 0)
        return;
    iSplit -= iMoved;
    iStays = std::min(iStays + iMoved, iTotal);
    Refresh();
}

void SplitAmountDialog::MoveToSplit(INT32 iUnits)
{
    // Zero or a negative rest moves nothing, so this cannot push the split part above the total.
    const INT32 iMoved = std::min(iUnits, iStays);
    if (iMoved <= 0)
        return;
    iStays -= iMoved;
    iSplit = std::min(iSplit + iMoved, iTotal);
    Refresh();
}

void SplitAmountDialog::OnControlChanged(INT32 iControl)
{
    if (iControl != FIELD_ID || m_field == nullptr)
        return;
    // The typed number wins and the rest follows by subtraction, negative if too much was typed.
    iSplit = m_field->iValue;
    iStays = iTotal - iSplit;
    Refresh();
}

void SplitAmountDialog::Update()
{
    if (uiFlags & DIALOG_NEEDS_UPDATE)
    {
        CDialog::Update();
        // The base's update can create the dialog again, so status and controls are checked after
        // it, before the buttons are touched.
        if (uiStatus != DIALOG_OK || m_field == nullptr)
            return;
        for (auto& pButton : m_buttons)
            pButton->fDirty = 1;
        for (auto& pLabel : m_labels)
            pLabel->fDirty = 1;
        m_field->fDirty = 1;
        BltVideoObjectEx(FRAME_BUFFER, GOLD_IMAGE, 0, 0, x + GOLD_X, y + GOLD_Y, BLT_TRANSPARENT,
                         0);
    }
    if (uiStatus != DIALOG_OK || m_field == nullptr)
        return;
    // Buttons come first, as the labels and the field lie on top of the boxes.
    for (auto& pButton : m_buttons)
        pButton->Draw();
    for (auto& pLabel : m_labels)
        pLabel->LabelDraw(0, false, FRAME_BUFFER);
    m_field->Draw(false);
}

void SplitAmountDialog::Close(UINT8 ubHow)
{
    ubResult = ubHow;
    fOpen = 0;
}

void SplitAmountDialog::HandleKey(const InputEvent& event)
{
    // An active field gets each key first; what it takes cannot also move units or close the
    // dialog.
    if (m_field != nullptr && m_field->fEditing && m_field->HandleKey(event))
        return;
    if (event.usType != KEY_DOWN && event.usType != KEY_REPEAT)
        return;
    // Escape closes without touching ubResult, unlike the Cancel button, which sets SPLIT_CANCEL.
    if (event.uiParameter == KEY_ESCAPE)
        fOpen = 0;
    else if (event.uiParameter == KEY_MORE_SPLIT)
        MoveToSplit(SMALL_STEP);
    else if (event.uiParameter == KEY_LESS_SPLIT)
        MoveToStays(SMALL_STEP);
}

bool SplitAmountDialog::ProcessInput()
{
    TrackMouse();
    InputEvent event{};
    while (GetInputEvent(&event))
    {
        // Editing ends before the release is routed; if that release clicks the split box,
        // EditSplit starts it again.
        if (event.usType == LEFT_BUTTON_UP && pFocus != nullptr)
            pFocus->SetEditing(false);
        if (!RouteButtonEvent(event, ButtonRepeats::AsRepeats))
            HandleKey(event);
    }
    return fOpen != 0;
}

// ---- the buttons' actions

void SplitAmountDialog::MoveBackOne(dvButton* pButton)
{
    OwnerOf(pButton)->MoveToStays(SMALL_STEP);
}

void SplitAmountDialog::MoveBackFive(dvButton* pButton)
{
    OwnerOf(pButton)->MoveToStays(LARGE_STEP);
}

void SplitAmountDialog::MoveAcrossOne(dvButton* pButton)
{
    OwnerOf(pButton)->MoveToSplit(SMALL_STEP);
}

void SplitAmountDialog::MoveAcrossFive(dvButton* pButton)
{
    OwnerOf(pButton)->MoveToSplit(LARGE_STEP);
}

void SplitAmountDialog::EditSplit(dvButton* pButton)
{
    SplitAmountDialog* pDialog = OwnerOf(pButton);
    const Button* pRecord = ::GetButton(pButton->ButtonId());
    // The click's place within the button goes to the field; without a button record it counts as
    // the left edge.
    const INT32 iClickX = pRecord != nullptr ? pRecord->region.usRelativeX : 0;
    pDialog->m_field->BeginEdit(true, iClickX);
    pDialog->pFocus = pDialog->m_field.get();
}

void SplitAmountDialog::Confirm(dvButton* pButton)
{
    // Refresh disables this button while iStays is negative, so a confirmed split does not exceed
    // the total.
    OwnerOf(pButton)->Close(SPLIT_OK);
}

void SplitAmountDialog::Cancel(dvButton* pButton)
{
    OwnerOf(pButton)->Close(SPLIT_CANCEL);
}
