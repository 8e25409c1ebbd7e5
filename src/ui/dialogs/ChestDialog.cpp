/*
 * Runs a modal-style popup over a pile of world items: up to four rows show the pile, rows can be
 * selected, and the selected items go to the party or to one character. TakeItemGroup or AddItem
 * fills m_items, and m_selected holds one flag per item at the same index, so the two lists must
 * change together. iTop maps a visible row to an item as iTop + row. ProcessInput turns events
 * into changes of selection, scroll position or fOpen, and Update creates the window when needed,
 * sizes it and draws it. Button handlers are static and find their dialog through the button's
 * user data. Whatever is still in the pile at destruction goes back to its group, or is freed if
 * there is none.
 */
#include "ui/dialogs/ChestDialog.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "game/CharacterRecord.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/ItemManager.h"
#include "game/PCItem.h"
#include "platform/Button.h"
#include "platform/Font.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"
#include "platform/Sound.h"
#include "platform/VideoHost.h"
#include "platform/VideoSurface.h"
#include "services/ConversationServices.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"
#include "ui/RegionManager.h"
#include "ui/VideoObjectManager.h"
#include "ui/dialogs/dvButton.h"

namespace
{
constexpr INT32 DIALOG_X = 132;
constexpr INT32 DIALOG_Y = 80;
constexpr INT32 DIALOG_W = 200;
constexpr INT32 DIALOG_H = 100;
constexpr INT32 BORDER = 7;
// Twice BORDER, so that rows and panel placed BORDER inside the left edge leave the same margin on
// the right.
constexpr INT32 FRAME_ROOM = 14;
// With the height Update sets, the panel's top lies at rows * row height + 14 - 5 = 9 below that,
// against 7 for the end of the rows, which leaves two pixels between them.
constexpr INT32 PANEL_BOTTOM_GAP = 5;
constexpr INT32 PICTURE_INSET = 2;
constexpr INT32 TEXT_X = 60;
constexpr INT32 TEXT_Y = 6;
constexpr INT32 NO_FRAME = -1;
constexpr double TENTHS = 10.0;

constexpr const char* SELECTION_FILE = "Data\\Dialogs\\popup_chest_selectionbuttons.dvg";
constexpr const char* CONFIRM_FILE = "Data\\Dialogs\\chest_confirmationbuttons.dvg";
constexpr const char* PANEL_FILE = "Data\\Dialogs\\popup_chest2.dvg";
constexpr const char* SCROLL_FILE = "Data\\Dialogs\\maininterface_scroll.DVG";
constexpr const char* BACKGROUND_FILE = "Data\\Dialogs\\DialogBackground.DVG";

// The portrait regions of the main game screen that keep answering the
// mouse while the dialog is open (a party member can be picked).
constexpr UINT32 PORTRAIT_REGION = 36;
// Slot n is matched at 36 + 6 * n, so the eight slots run from 36 to 78, and also at 90 + n, from
// 90 to 97.
constexpr UINT32 PORTRAIT_REGION_STEP = 6;
constexpr UINT32 PORTRAIT_PANEL_REGION = 90;
constexpr INT32 PARTY_SLOTS = 8;

constexpr UINT32 KEY_ESCAPE = 27;
constexpr UINT32 KEY_PAGE_UP = 33;
constexpr UINT32 KEY_PAGE_DOWN = 34;
constexpr UINT32 KEY_END = 35;
constexpr UINT32 KEY_HOME = 36;
constexpr UINT32 KEY_ARROW_UP = 38;
constexpr UINT32 KEY_ARROW_DOWN = 40;
constexpr UINT32 KEY_DIGIT_1 = '1';

// Picture file, frames, priority and help text for one button. The five frames are passed to
// dvButton::Create in this order, with NO_FRAME in the places that have no picture.
struct ButtonDesc
{
    const char* zFile;
    INT32 aiFrames[5];
    INT8 bPriority;
    INT32 iHelpText;
};
// In ChestDialog::ButtonIndex order; rows 5 to 8 share one entry.
constexpr ButtonDesc SELECT_ALL_DESC = {SELECTION_FILE, {3, 0, 1, 2, 2}, 127, 21};
constexpr ButtonDesc PARTY_DESC = {CONFIRM_FILE, {13, 10, 11, 12, 12}, 127, 19};
constexpr ButtonDesc CHARACTER_DESC = {CONFIRM_FILE, {3, 0, 1, 2, 2}, 127, 20};
constexpr ButtonDesc DONE_DESC = {CONFIRM_FILE, {8, 5, 6, 7, 7}, 127, 22};
constexpr ButtonDesc PANEL_DESC = {PANEL_FILE, {NO_FRAME, 0, NO_FRAME, NO_FRAME, NO_FRAME}, 0, -1};
constexpr ButtonDesc ROW_DESC = {PANEL_FILE, {NO_FRAME, 1, NO_FRAME, 2, NO_FRAME}, 126, -1};
constexpr ButtonDesc UP_DESC = {SCROLL_FILE, {3, 0, 1, 2, 2}, 127, -1};
constexpr ButtonDesc DOWN_DESC = {SCROLL_FILE, {11, 8, 9, 10, 10}, 127, -1};
constexpr ButtonDesc THUMB_DESC = {SCROLL_FILE, {7, 4, 5, 6, 6}, 0, -1};
constexpr ButtonDesc TRACK_DESC = {PANEL_FILE, {NO_FRAME, 3, 3, 3, 3}, 126, -1};

// Valid only for buttons set up by MakeButtons, which stores the dialog's address in their user
// data.
ChestDialog* OwnerOf(dvButton* pButton)
{
    return reinterpret_cast<ChestDialog*>(pButton->GetValue());
}

// Finds the button by address among the visible rows. The result is a screen row, so callers add
// iTop to get the item index; -1 means the button is not a row.
INT32 RowOf(dvButton* pButton)
{
    ChestDialog* pDialog = OwnerOf(pButton);
    for (INT32 r = 0; r < CHEST_VISIBLE_ROWS; ++r)
        if (pDialog->GetButton(ChestDialog::FIRST_ROW + r) == pButton)
            return r;
    return -1;
}

std::u16string Widen(const char* zText)
{
    // The cast to unsigned char keeps bytes above 127 from being sign-extended where char is
    // signed: 0xE9 becomes 0x00E9 and not 0xFFE9.
    std::u16string text;
    for (const char* p = zText; *p != 0; ++p)
        text.push_back(static_cast<unsigned char>(*p));
    return text;
}

// The weight of one item of the kind, in pounds.
std::u16string WeightText(INT32 iItemNo)
{
    const ItemDBRecord* pRecord = ItemRecord(iItemNo);
    char zWeight[32];
    // usWeight counts tenths of a pound, so 35 prints as " 3.5 lbs". A kind without a record shows
    // 0.0.
    std::snprintf(zWeight, sizeof(zWeight), "%4.1f lbs",
                  pRecord != nullptr ? pRecord->usWeight / TENTHS : 0.0);
    return Widen(zWeight);
}

// Appends the count directly to the name for stacks of two or more, as in "Arrow(12)". A single
// item shows the bare name, and an item without a name record starts from an empty one.
std::u16string NameText(const PCItem& item)
{
    const char16_t* wzName = ItemNameRecord(&item);
    std::u16string name = wzName != nullptr ? wzName : u"";
    if (item.ubCount >= 2)
    {
        name += u'(';
        name += Widen(std::to_string(item.ubCount).c_str());
        name += u')';
    }
    return name;
}
} // namespace

// The size set here is provisional: Update replaces it once the button pictures can be measured.
// The reserved five entries are only capacity, not a limit on the pile.
ChestDialog::ChestDialog()
{
    m_items.reserve(5);
    m_selected.reserve(5);
    SetSize(DIALOG_W, DIALOG_H);
    SetPosition(DIALOG_X, DIALOG_Y);
    SetBackground(BACKGROUND_FILE, 0);
}

ChestDialog::~ChestDialog()
{
    // The callback runs first, while the items and buttons still exist, so the owner can still
    // take the pile back. pfnClose is cleared before the call so that it cannot be run a second
    // time from inside it.
    if (DialogCloseCallback pfnCallback = pfnClose)
    {
        pfnClose = nullptr;
        pfnCallback(this);
    }
    ChestDialog::Release();
    // An owner that did not take the rest back must not lose it.
    if (pPile != nullptr)
        ReturnItemsToGroup();
    // ReturnItemsToGroup empties m_items, so this loop finds something only when the items were
    // added without a group to go back to.
    for (ITEM_STRUCT* pItem : m_items)
        FreeItemPile(pItem);
}

UINT32 ChestDialog::GetDialogType()
{
    return DIALOG_TYPE_ITEM_PILE;
}

// An empty or one-item pile still gets two rows, three items get three, and nine get
// CHEST_VISIBLE_ROWS. Rows without an item can therefore be on screen, and the row handlers have
// to check for that.
INT32 ChestDialog::GetRowCount() const
{
    return std::clamp(GetCount(), 2, CHEST_VISIBLE_ROWS);
}

// The largest iTop that still fills the rows: 10 items with four rows give 6, and a pile that fits
// gives 0.
INT32 ChestDialog::MaxTop() const
{
    return std::max(0, GetCount() - CHEST_VISIBLE_ROWS);
}

// ---- the pile

void ChestDialog::TakeItemGroup(ITEM_STRUCT* pGroup)
{
    // Remembered as the group that ReturnItemsToGroup hands the rest back to.
    pPile = pGroup;
    // The loop advances only because each item is removed from the group before the next one is
    // asked for.
    while (ITEM_STRUCT* pItem = ItemInfoGroupGetNext(pPile))
    {
        ItemInfoRemoveFromGroup(pPile, pItem);
        AddItem(pItem);
    }
}

// Puts the item in front of the first one of the same kind, or at the end if there is none, so
// equal kinds stay together. Adding A1, B, A2 gives A2, A1, B.
void ChestDialog::AddItem(ITEM_STRUCT* pItem)
{
    if (pItem == nullptr)
        return;
    PartyTryIdentifyItem(&pItem->Item);
    auto it = std::find_if(m_items.begin(), m_items.end(),
                           [pItem](const ITEM_STRUCT* p)
                           { return p->Item.iItemNo == pItem->Item.iItemNo; });
    // The position is turned into an index before the insert, which invalidates the iterator. The
    // same index then keeps the new, unselected flag in step with the item.
    const size_t uiAt = static_cast<size_t>(it - m_items.begin());
    m_items.insert(it, pItem);
    m_selected.insert(m_selected.begin() + static_cast<std::ptrdiff_t>(uiAt), 0);
    uiFlags |= DIALOG_NEEDS_UPDATE;
}

// Passes ownership of the items back to the group and clears both lists, so the destructor has
// nothing left to free. pPile itself stays set, and a second call adds nothing.
ITEM_STRUCT* ChestDialog::ReturnItemsToGroup()
{
    for (ITEM_STRUCT* pItem : m_items)
        ItemInfoAddToGroup(pPile, pItem);
    m_items.clear();
    m_selected.clear();
    iTop = 0;
    return pPile;
}

void ChestDialog::TakeSelected(INT32 iCharacter)
{
    // A null pPC stands for the whole party from here on, so a character number without a record
    // has to leave at once or its items would go to the party.
    PCRecord* pPC = iCharacter == CHEST_FOR_PARTY ? nullptr : PartyPC(iCharacter);
    if (iCharacter != CHEST_FOR_PARTY && pPC == nullptr)
        return;
    bool fRefused = false;
    // The index moves on only when an item stays. Erasing shifts the next item into place i, where
    // it must be looked at too.
    for (size_t i = 0; i < m_items.size();)
    {
        if (!m_selected[i])
        {
            ++i;
            continue;
        }
        ITEM_STRUCT* pItem = m_items[i];
        // The inventory calls work on a copy, which is deleted below whether or not it was taken.
        // The pile's own record is freed only after a complete take.
        PCItem* pCopy = CopyWorldItemPCItem(pItem);
        bool fTaken = false;
        if (pCopy != nullptr)
        {
            fTaken = pPC == nullptr ? AddItemToPartyInventory(pCopy, false, false)
                                    : GiveItemToPC(pPC, pCopy, false, false, false);
            // A stack taken in part leaves only the rest in the pile.
            if (!fTaken)
                pItem->Item = *pCopy;
            delete pCopy;
        }
        // A failed copy counts as a refusal as well. The item stays in the pile and stays
        // selected, so the take can be tried again.
        if (!fTaken)
        {
            fRefused = true;
            ++i;
            continue;
        }
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
        m_selected.erase(m_selected.begin() + static_cast<std::ptrdiff_t>(i));
        FreeItemPile(pItem);
        uiFlags |= DIALOG_NEEDS_UPDATE;
    }
    if (fRefused)
        PlaySoundFile(CHEST_REFUSED_SOUND);
    // The pile may have shrunk below the old scroll position, so it is clamped again: with iTop at
    // 2 and three items left it becomes 0.
    SetTop(iTop);
    RefreshRows();
    if (m_items.empty())
        fOpen = 0;
}

// Clears the selection only if everything is selected already; a mixed state such as 1, 0, 1
// becomes 1, 1, 1 first. Items scrolled out of sight are included.
void ChestDialog::SelectAllOrNone()
{
    const bool fAll = std::all_of(m_selected.begin(), m_selected.end(), [](UINT8 f) { return f; });
    std::fill(m_selected.begin(), m_selected.end(), fAll ? 0 : 1);
    RefreshRows();
}

void ChestDialog::ToggleItem(INT32 iIndex)
{
    if (iIndex < 0 || iIndex >= GetCount())
        return;
    m_selected[static_cast<size_t>(iIndex)] ^= 1;
    RefreshRows();
}

// Clamps the request to the valid range, so callers may pass any value: with seven items and four
// rows, asking for 5 gives 3. A redraw is requested only if the position really changes.
void ChestDialog::SetTop(INT32 iNewTop)
{
    const INT32 iClamped = GetCount() > CHEST_VISIBLE_ROWS ? std::clamp(iNewTop, 0, MaxTop()) : 0;
    if (iClamped == iTop)
        return;
    iTop = iClamped;
    uiFlags |= DIALOG_NEEDS_UPDATE;
}

void ChestDialog::ScrollBy(INT32 iRows)
{
    SetTop(iTop + iRows);
}

// ---- creation and drawing

bool ChestDialog::MakeButtons()
{
    using Click = void (*)(dvButton*);
    struct Made
    {
        const ButtonDesc* pDesc;
        Click pfnLeft;
        Click pfnRight;
        Click pfnMove;
        bool fToggle;
    };
    // The order must match ButtonIndex, because the position here becomes the index in m_buttons.
    const Made made[CHEST_BUTTON_COUNT] = {
        {&SELECT_ALL_DESC, OnSelectAll, nullptr, nullptr, false},
        {&PARTY_DESC, OnTakeForParty, nullptr, nullptr, false},
        {&CHARACTER_DESC, OnTakeForCharacter, nullptr, nullptr, false},
        {&DONE_DESC, OnDone, nullptr, nullptr, false},
        {&PANEL_DESC, nullptr, nullptr, nullptr, false},
        {&ROW_DESC, OnRowLeft, OnRowRight, nullptr, true},
        {&ROW_DESC, OnRowLeft, OnRowRight, nullptr, true},
        {&ROW_DESC, OnRowLeft, OnRowRight, nullptr, true},
        {&ROW_DESC, OnRowLeft, OnRowRight, nullptr, true},
        {&UP_DESC, OnScrollUp, nullptr, nullptr, false},
        {&DOWN_DESC, OnScrollDown, nullptr, nullptr, false},
        {&THUMB_DESC, nullptr, nullptr, nullptr, false},
        {&TRACK_DESC, nullptr, nullptr, OnTrackMove, false},
    };
    for (INT32 i = 0; i < CHEST_BUTTON_COUNT; ++i)
    {
        const ButtonDesc& desc = *made[i].pDesc;
        auto pButton = std::make_unique<dvButton>();
        // On failure the button at hand is destroyed on return, while those made earlier stay in
        // m_buttons until Create resets them.
        if (!pButton->Create(desc.zFile, desc.aiFrames[0], desc.aiFrames[1], desc.aiFrames[2],
                             desc.aiFrames[3], desc.aiFrames[4], made[i].pfnLeft, made[i].pfnMove,
                             made[i].fToggle, desc.bPriority, desc.iHelpText, made[i].pfnRight))
            return false;
        // Rows flip on a right click too, which is why OnRowRight has to set their state back from
        // the selection.
        pButton->fRightToggle = made[i].fToggle ? 1 : 0;
        SetButtonUserData(pButton->ButtonId(), 1, reinterpret_cast<uintptr_t>(this));
        m_buttons[i] = std::move(pButton);
    }
    return true;
}

// A failed button undoes the ones already made, and the status then keeps Update from touching the
// empty m_buttons.
UINT32 ChestDialog::Create()
{
    if (CDialog::Create() != DIALOG_OK)
        return uiStatus;
    if (!MakeButtons())
    {
        for (auto& pButton : m_buttons)
            pButton.reset();
        return uiStatus = DIALOG_NO_WINDOW;
    }
    return uiStatus = DIALOG_OK;
}

// Drops the window and buttons but leaves the items and their selection alone, so the dialog can
// be created again with the same pile.
void ChestDialog::Release()
{
    CDialog::Release();
    for (auto& pButton : m_buttons)
        pButton.reset();
}

void ChestDialog::PlaceScrollBar()
{
    dvButton* pTrack = m_buttons[TRACK].get();
    dvButton* pUp = m_buttons[SCROLL_UP].get();
    dvButton* pDown = m_buttons[SCROLL_DOWN].get();
    dvButton* pThumb = m_buttons[THUMB].get();
    const bool fScrolls = GetCount() > CHEST_VISIBLE_ROWS;
    // A pile that fits needs no scrolling, so the bar's regions are switched off and its position
    // is left as it was. Past the return, GetCount() is above zero and safe to divide by.
    for (dvButton* pButton : {pTrack, pUp, pDown, pThumb})
        pButton->SetRegionEnabled(fScrolls);
    if (!fScrolls)
        return;
    pTrack->SetPosition(x + w - pTrack->GetWidth() - 9, y + BORDER);
    pUp->SetPosition(pTrack->GetX() + 4, pTrack->GetY() + 3);
    pDown->SetPosition(pUp->GetX(), pTrack->GetY() + pTrack->GetHeight() - pDown->GetHeight() - 4);
    // The thumb follows the middle of the visible rows but is forced to the ends at the first and
    // last position. With 10 items and a travel of 100, iTop 0, 1, 5 and 6 give offsets of 0, 30,
    // 70 and 100.
    const INT32 k = iTop == 0 ? 0 : iTop + CHEST_VISIBLE_ROWS >= GetCount() ? GetCount() : iTop + 2;
    const INT32 iTravel =
        pTrack->GetHeight() - pUp->GetHeight() - pDown->GetHeight() - pThumb->GetHeight();
    pThumb->SetPosition(pUp->GetX(),
                        pTrack->GetY() + pUp->GetHeight() + 1 + iTravel * k / GetCount());
}

void ChestDialog::PlaceBottomRow()
{
    dvButton* pPanel = m_buttons[BOTTOM_PANEL].get();
    pPanel->SetPosition(x + BORDER, y + h - pPanel->GetHeight() - PANEL_BOTTOM_GAP);
    // The buttons are laid out from the panel's right edge leftwards, starting with DONE, so each
    // one's width moves those before it.
    INT32 iRight = pPanel->GetX() + pPanel->GetWidth() - 1;
    for (INT32 i = DONE; i >= SELECT_ALL; --i)
    {
        dvButton* pButton = m_buttons[i].get();
        iRight -= pButton->GetWidth();
        pButton->SetPosition(iRight, pPanel->GetY());
    }
}

void ChestDialog::RefreshRows()
{
    // The selection can change before Create has made the buttons or after Release has dropped
    // them.
    if (m_buttons[FIRST_ROW] == nullptr)
        return;
    for (INT32 r = 0; r < CHEST_VISIBLE_ROWS; ++r)
    {
        dvButton* pRow = m_buttons[FIRST_ROW + r].get();
        const INT32 k = iTop + r;
        // m_selected is the authority, and the buttons' own toggle state is overwritten from it. A
        // row past the end of the pile is switched off if it was left on.
        if (k < GetCount())
            pRow->SetOn(IsSelected(k));
        else if (pRow->IsOn())
        {
            pRow->SetOn(false);
            pRow->SetRegionEnabled(false);
        }
        pRow->fDirty = 1;
    }
}

void ChestDialog::DrawRow(INT32 r)
{
    dvButton* pRow = m_buttons[FIRST_ROW + r].get();
    // RefreshRows may have disabled this row, so it is enabled again here, even when it is an
    // empty one.
    pRow->SetRegionEnabled(true);
    pRow->SetPosition(x + BORDER, y + BORDER + r * pRow->GetHeight());
    // Read before Draw, so the test below does not depend on what Draw does to the flag. Picture
    // and text go on top of the row's own picture and must follow it.
    const bool fRedrawn = pRow->fDirty != 0;
    pRow->Draw();
    const INT32 k = iTop + r;
    if (!fRedrawn || k >= GetCount())
        return;
    const PCItem& item = GetItem(k)->Item;
    const INT32 iPicture = GetItemCursorImage(item.iItemNo);
    if (iPicture != -1)
        BltVideoObjectEx(FRAME_BUFFER, iPicture, 0, 0, pRow->GetX() + PICTURE_INSET,
                         pRow->GetY() + PICTURE_INSET, BLT_TRANSPARENT, 0);
    const INT32 iFont = giGameFonts[FONT_KAR_TEXT];
    SaveFontSettings();
    SetFont(iFont);
    SetFontDestination(FRAME_BUFFER, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, false);
    PrintText(pRow->GetX() + TEXT_X, pRow->GetY() + TEXT_Y, u"%s", NameText(item).c_str());
    PrintText(pRow->GetX() + TEXT_X, pRow->GetY() + TEXT_Y + GetFontHeight(iFont), u"%s",
              WeightText(item.iItemNo).c_str());
    RestoreFontSettings();
}

void ChestDialog::Update()
{
    // Taken before Create, so that the full redraw below does not depend on what Create does to
    // the flag.
    const bool fDirty = (uiFlags & DIALOG_NEEDS_UPDATE) != 0;
    if (iWindow == -1 && fDirty)
        Create();
    if (uiStatus != DIALOG_OK || m_buttons[DONE] == nullptr)
        return;
    // Set on every update, so the button follows combat mode starting or ending while the dialog
    // is open.
    m_buttons[TAKE_FOR_CHARACTER]->SetEnabled(!gXStatus.fCombatMode);
    const INT32 iRows = GetRowCount();
    if (fDirty)
    {
        for (auto& pButton : m_buttons)
            pButton->fDirty = 1;
        const dvButton* pPanel = m_buttons[BOTTOM_PANEL].get();
        // The height follows the number of rows, so it is worked out again whenever the pile
        // changes.
        SetSize(pPanel->GetWidth() + FRAME_ROOM,
                pPanel->GetHeight() + iRows * m_buttons[FIRST_ROW]->GetHeight() + FRAME_ROOM);
        // Set again so that CDialog::Update sees the request whatever the calls above did to the
        // flags.
        uiFlags |= DIALOG_NEEDS_UPDATE;
        CDialog::Update();
    }
    PlaceScrollBar();
    PlaceBottomRow();
    RefreshRows();
    for (INT32 r = 0; r < CHEST_VISIBLE_ROWS; ++r)
        if (r < iRows)
            DrawRow(r);
        else
            m_buttons[FIRST_ROW + r]->SetRegionEnabled(false);
    // The four buttons sit on the bottom panel: a panel drawn again covers
    // them, so they are drawn again after it.
    if (m_buttons[BOTTOM_PANEL]->fDirty)
        for (INT32 i : {SELECT_ALL, TAKE_FOR_PARTY, TAKE_FOR_CHARACTER, DONE})
            m_buttons[i]->fDirty = 1;
    // Drawn in this order because later pictures cover earlier ones: the panel before its buttons,
    // and the track before the arrows and the thumb.
    for (INT32 i : {BOTTOM_PANEL, SELECT_ALL, TAKE_FOR_PARTY, TAKE_FOR_CHARACTER, DONE, TRACK,
                    SCROLL_UP, SCROLL_DOWN, THUMB})
        m_buttons[i]->Draw();
}

// ---- input

bool ChestDialog::PortraitTakesPress(const InputEvent& event)
{
    // Only left button events can pick a party member. The portrait of an empty slot does not
    // claim the event, which then goes on to the dialog's buttons.
    if (event.usType != LEFT_BUTTON_DOWN && event.usType != LEFT_BUTTON_UP)
        return false;
    const UINT32 uiHovered = GetHoveredRegion();
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        const bool fPortrait = uiHovered == PORTRAIT_REGION + PORTRAIT_REGION_STEP * iSlot ||
                               uiHovered == PORTRAIT_PANEL_REGION + UINT32(iSlot);
        if (fPortrait && CharOccupied(iSlot))
            return RegionMouseButton(&event);
    }
    return false;
}

void ChestDialog::HandleKey(const InputEvent& event)
{
    if (event.usType != KEY_DOWN && event.usType != KEY_REPEAT)
        return;
    // The arrows are read from the key state and not from the event, so a held arrow scrolls on
    // any key event that arrives. Up wins if both are held.
    if (gfKeyState[KEY_ARROW_UP])
        ScrollBy(-1);
    else if (gfKeyState[KEY_ARROW_DOWN])
        ScrollBy(1);
    const UINT32 uiKey = event.uiParameter;
    // The digits count visible rows: with iTop at 3, the key 1 toggles item 3. ToggleItem ignores
    // a digit that points past the end of the pile.
    if (uiKey == KEY_ESCAPE)
        fOpen = 0;
    else if (uiKey == KEY_PAGE_UP)
        ScrollBy(-CHEST_VISIBLE_ROWS);
    else if (uiKey == KEY_PAGE_DOWN)
        ScrollBy(CHEST_VISIBLE_ROWS);
    else if (uiKey == KEY_HOME)
        SetTop(0);
    else if (uiKey == KEY_END)
        SetTop(MaxTop());
    else if (uiKey >= KEY_DIGIT_1 && uiKey < KEY_DIGIT_1 + CHEST_VISIBLE_ROWS)
        ToggleItem(iTop + static_cast<INT32>(uiKey - KEY_DIGIT_1));
}

// Handles the whole queue before returning, and returns false once something has cleared fOpen. An
// event goes to the first taker: speech skipping, portraits, buttons, then wheel and keys.
bool ChestDialog::ProcessInput()
{
    TrackMouse();
    InputEvent event{};
    while (GetInputEvent(&event))
    {
        const bool fPress = event.usType == LEFT_BUTTON_DOWN || event.usType == RIGHT_BUTTON_DOWN;
        // A press that cuts speech short is used up by that and must not also click something in
        // the dialog.
        if (fPress && GetConversationServices().SkipSpeechOnClick())
            continue;
        if (PortraitTakesPress(event) || RouteButtonEvent(event))
            continue;
        if (event.usType == MOUSE_WHEEL)
            ScrollBy(-GetWheelNotches(event.uiParameter));
        else
            HandleKey(event);
    }
    return fOpen != 0;
}

// ---- the buttons' actions

void ChestDialog::OnSelectAll(dvButton* pButton)
{
    OwnerOf(pButton)->SelectAllOrNone();
}

void ChestDialog::OnTakeForParty(dvButton* pButton)
{
    OwnerOf(pButton)->TakeSelected(CHEST_FOR_PARTY);
}

void ChestDialog::OnTakeForCharacter(dvButton* pButton)
{
    // With no character in the selected slot, TakeSelected returns without doing anything.
    OwnerOf(pButton)->TakeSelected(gStatus.iSelectedCharacter);
}

void ChestDialog::OnDone(dvButton* pButton)
{
    OwnerOf(pButton)->fOpen = 0;
}

void ChestDialog::OnRowLeft(dvButton* pButton)
{
    ChestDialog* pDialog = OwnerOf(pButton);
    const INT32 k = pDialog->iTop + RowOf(pButton);
    if (k < pDialog->GetCount())
        pDialog->ToggleItem(k);
    else
        pButton->SetOn(false);
}

void ChestDialog::OnRowRight(dvButton* pButton)
{
    ChestDialog* pDialog = OwnerOf(pButton);
    const INT32 k = pDialog->iTop + RowOf(pButton);
    // Undoes the flip of the right click before the information page opens; the selection itself
    // does not change.
    pDialog->RefreshRows();
    if (k >= pDialog->GetCount())
        return;
    PCItem* pCopy = CopyWorldItemPCItem(pDialog->GetItem(k));
    if (pCopy == nullptr)
        return;
    // The page works on a copy that is deleted as soon as the call returns, so it must not hold on
    // to the pointer.
    GetMainScreenServices().MGSShowItemInfo(pCopy, -1);
    delete pCopy;
}

void ChestDialog::OnScrollUp(dvButton* pButton)
{
    OwnerOf(pButton)->ScrollBy(-1);
}

void ChestDialog::OnScrollDown(dvButton* pButton)
{
    OwnerOf(pButton)->ScrollBy(1);
}

// Scrolls while the left button is held over the track, by mapping the mouse height between lo and
// hi to an item index.
void ChestDialog::OnTrackMove(dvButton* pButton)
{
    if (!fLeftButtonDown)
        return;
    ChestDialog* pDialog = OwnerOf(pButton);
    const dvButton* pUp = pDialog->GetButton(SCROLL_UP);
    const dvButton* pDown = pDialog->GetButton(SCROLL_DOWN);
    const dvButton* pThumb = pDialog->GetButton(THUMB);
    // With the track at 0, a height of 100 and all three pieces 10 high, lo is 20 and hi is 80.
    const INT32 lo = pButton->GetY() + 2 * pUp->GetHeight();
    const INT32 hi = pButton->GetY() + pButton->GetHeight() + pUp->GetHeight() -
                     2 * pDown->GetHeight() - pThumb->GetHeight();
    // A track too short for its pieces has no range to drag in.
    if (hi <= lo)
        return;
    INT32 iMouseX = 0, iMouseY = 0;
    GetHookMousePosition(iMouseX, iMouseY);
    const INT32 iY = std::clamp(iMouseY, lo, hi);
    // In that example with 10 items, a mouse at 50 gives 30 * 10 / 60 = 5. Results above the last
    // valid top, here 6, are dropped and leave the position unchanged.
    const INT32 iNewTop = (iY - lo) * pDialog->GetCount() / (hi - lo);
    if (iNewTop >= 0 && iNewTop <= pDialog->GetCount() - CHEST_VISIBLE_ROWS)
        pDialog->SetTop(iNewTop);
}
