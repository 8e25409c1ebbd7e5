/*
 * Runs the trade mode of a conversation with an NPC: it puts the shared panels into trade layout,
 * turns button and list input into changes of the trade record, and offers items and gold to the
 * NPC. Input ends up in GetTradeState(), the list is rebuilt from that record, and
 * ShowTradeSelection then paints name, price and buttons from it. EnterTradeMode must run first,
 * since it sets the callbacks and the mode that LeaveTradeMode and TradeQuantityButton test. The
 * dialogs are modal and report back later through their close callbacks.
 */
#include "npc/NPCTradePanel.h"

#include <algorithm>

#include "game/AttributesSkills.h"
#include "game/GameplayInit.h"
#include "game/NPCManager.h"
#include "game/PCItem.h"
#include "mainscreen/MGSDialogs.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MainGameScreen.h"
#include "npc/NPCInteraction.h"
#include "npc/NPCMerchant.h"
#include "npc/NPCScripting.h"
#include "npc/NPCTalkPanels.h"
#include "npc/NPCTrade.h"
#include "npc/StoryEvents.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "ui/Controls.h"
#include "ui/dialogs/DialogInterface.h"
#include "ui/dialogs/QuantityDialog.h"
#include "ui/dialogs/SplitAmountDialog.h"
#include "ui/dialogs/dvTextList.h"

namespace
{
constexpr UINT32 kTradeTextGold = 1837;
constexpr INT32 kTradeGoldDialogX = 159;
constexpr INT32 kTradeGoldDialogY = 184;
constexpr UINT32 kTradeTextGiveAll = 2006;
// In button order: buy, sell, give, steal, the member's items, the party's items. The callbacks in
// EnterTradeMode follow the same order, so a change here needs the same change there.
constexpr UINT32 kTradeMenuTexts[6] = {1853, 1854, 1855, 1838, 1835, 1836};
// The sub-modes of menu buttons 0 to 3. The titles in ApplyTradeSubMode are indexed the same way.
constexpr INT32 kTradeModeOfButton[4] = {TRADE_BUY, TRADE_SELL, TRADE_GIVE, TRADE_STEAL};
// Caption palettes: the chosen source button gets 3, an execute button ready for a deal 1, one
// whose deal would be refused 0, and -1 restores the default.
constexpr INT32 kTradeCaptionSelected = 3;
constexpr INT32 kTradeCaptionDefault = -1;
constexpr INT32 kTradeCaptionReady = 1;
constexpr INT32 kTradeCaptionRefused = 0;
constexpr UINT32 kTradeFlashMs = 501;
constexpr INT32 kTradeNameWidth = 125;
constexpr INT32 kNodeNotForGift = 17;
constexpr INT32 kNodeStillCool = 7;
constexpr INT32 kNodeThanks = 16;
constexpr INT32 kTradeBandFriendly = 0;
// The low byte of the database's price: 0 refuses bribes.
constexpr UINT16 kTradeBribeByte = 0x00FF;
constexpr UINT8 kScriptTakesItem = 11;
constexpr UINT32 kTradeDirtyPanels = DIRTY_BOTTOM_PANEL;
// The filter bits of the six toggles, and the groups that exclude one another.
constexpr UINT32 kTradeFilterBits[6] = {4, 16, 1, 8, 32, 64};
// Toggles 0, 1, 3 and 4 exclude one another, and so do toggles 2 and 5 in the second group. One
// bit of each group can therefore be set at the same time.
constexpr UINT32 kTradeFilterGroups = 4 | 8 | 16 | 32;
constexpr UINT32 kTradeFilterUse = 1 | 64;

// Panel state that outlasts a single call but does not belong to the deal itself, which lives in
// NPCTradeState.
struct TradePanelState
{
    // A pending request that ApplyTradeSubMode consumes the next time it runs with a party list
    // (give or sell).
    bool fReselectSource = false;
    bool fFlashing = false;
    // Holds ClockAfter(kTradeFlashMs), so it is the moment the flash ends.
    UINT32 uiFlashStart = 0;
    INT32 iHoverLine = -1;
};
TradePanelState s_tradePanel;

NPCTradeState& TradeRecord()
{
    return GetTradeState();
}

NPCNode* TradeTalkNPC()
{
    return GetNPCInteractionState().pNPC;
}

TextButton* TradeMenuButton(size_t i)
{
    return TalkControls().apMenu[i];
}

// The palette is written straight into the caption, so the button has to be redrawn by hand for
// the change to show.
void TradeCaptionPalette(TextButton* pButton, INT32 iPalette)
{
    if (pButton == nullptr)
        return;
    pButton->caption.iPalette = iPalette;
    pButton->ControlRedraw(false);
}

void TradeSetEnabled(TextButton* pButton, bool fEnable)
{
    if (pButton == nullptr)
        return;
    pButton->SetEnabled(fEnable);
    pButton->ControlRedraw(false);
}

// Does nothing when the button is already in the wanted state, so callers can apply a whole set of
// states without checking each button first.
void TradeSetSelected(TextButton* pButton, bool fSelect)
{
    if (pButton == nullptr || pButton->IsSelected() == fSelect)
        return;
    fSelect ? pButton->Select(false) : pButton->Deselect(false);
}

WideString TradeGoldText(INT32 iAmount)
{
    return FormatToWideString(u"%dg", iAmount);
}

// Ammunition is handled as a whole stack, so ShowTradeSelection keeps the quantity button off for
// it even when the count is above 1. An item without a database record counts as divisible.
bool TradeWholeStack(const PCItem* pItem)
{
    const ItemDBRecord* pRecord = ItemRecord(pItem);
    return pRecord != nullptr && pRecord->ubType == ITEM_TYPE_AMMO;
}

void TradeChooseSubMode(INT32 iMode)
{
    TradeRecord().iTradeMode = iMode;
    ApplyTradeSubMode();
}

void TradeShowSource(INT32 iSource)
{
    // Any source other than the member's counts as the party's, so exactly one of the two buttons
    // ends up selected.
    const bool fMember = iSource == TRADE_SOURCE_MEMBER;
    TradeSetSelected(TradeMenuButton(4), fMember);
    TradeSetSelected(TradeMenuButton(5), !fMember);
    TradeCaptionPalette(TradeMenuButton(4), fMember ? kTradeCaptionSelected : kTradeCaptionDefault);
    TradeCaptionPalette(TradeMenuButton(5), fMember ? kTradeCaptionDefault : kTradeCaptionSelected);
    ShowTradeSource(iSource);
    // Remembers the choice beyond this list: ApplyTradeSubMode reads it back when a source has to
    // be reselected.
    GetNPCInteractionState().fCharacterItems = fMember ? 1 : 0;
    ShowTradeSelection();
}

// The toggle's own state decides whether its bit is set or cleared. Setting one first drops the
// others of its group: with filter 5 (bits 4 and 1), selecting toggle 3 (bit 8) clears 4, keeps 1
// from the other group and leaves 9.
void TradeFilterToggled(size_t i)
{
    TextButton* pToggle = TalkControls().apFilter[i];
    UINT32& uiFilter = TradeRecord().uiTradeFilter;
    const UINT32 uiBit = kTradeFilterBits[i];
    if (pToggle->IsSelected())
    {
        // A bit outside the first group belongs to the second, so a new filter bit has to be added
        // to one of the two masks to be exclusive in the right group.
        const UINT32 uiExclusive =
            (uiBit & kTradeFilterGroups) ? kTradeFilterGroups : kTradeFilterUse;
        for (size_t j = 0; j < std::size(kTradeFilterBits); ++j)
            if (j != i && (kTradeFilterBits[j] & uiExclusive) && (uiFilter & kTradeFilterBits[j]))
            {
                TradeSetSelected(TalkControls().apFilter[j], false);
                uiFilter &= ~kTradeFilterBits[j];
            }
        uiFilter |= uiBit;
    }
    else
        uiFilter &= ~uiBit;
    // The filter changes which lines the list holds, so it is rebuilt from its top before the
    // selection is shown.
    MGSRefreshInteractionLists(true);
    ShowTradeSelection();
}

void TradeEnableFilters(bool fEnable)
{
    for (TextButton* pToggle : TalkControls().apFilter)
        TradeSetEnabled(pToggle, fEnable);
}

void TradeQuantityClosed(CDialog* pDialog)
{
    auto* pQuantity = static_cast<QuantityDialog*>(pDialog);
    // A cancelled dialog leaves the quantity as it was, and so does a chosen amount of zero or
    // less.
    if (pQuantity == nullptr || DialogGetResult(pDialog) != QUANTITY_OK)
        return;
    const INT32 n = pQuantity->iSplit;
    if (n <= 0)
        return;
    TradeQuantityChosen(n);
    ShowTradeSelection();
}

// How much of the party's gold to give: the part the amount dialog splits off.
void TradeGoldAmountClosed(CDialog* pDialog)
{
    auto* pSplit = dynamic_cast<SplitAmountDialog*>(pDialog);
    // The controls may be gone by the time the dialog closes, so they are checked before the first
    // use.
    if (pSplit == nullptr || pSplit->ubResult != SPLIT_OK || !TalkControlsBuilt())
        return;
    NPCTalkControls& c = TalkControls();
    // A negative split is stored as 0, because the cast to unsigned would otherwise turn -1 into a
    // huge amount.
    TradeRecord().uiGoldAmount = UINT32(std::max(pSplit->iSplit, 0));
    TradeSetEnabled(c.pExecute, true);
    TradeCaptionPalette(c.pExecute, kTradeCaptionReady);
    TradeSetEnabled(c.pQuantity, true);
    // Name and amount are written directly here, without asking which list line is selected, as
    // ShowTradeSelection does to recognise the gold line.
    SetTalkCaption(c.pItemName, GameTextOrEmpty(kTradeTextGold));
    SetTalkCaption(c.pPriceLabel, TradeGoldText(INT32(TradeRecord().uiGoldAmount)).c_str());
    c.pTradePanel->PanelAddDirtyRect(nullptr);
}

void TradeGiveAllAnswered(CDialog* pDialog)
{
    if (pDialog == nullptr || DialogGetResult(pDialog) == 0)
        return;
    GiveGoldToNPC();
    // The attitude is read after the gift, because the gold may just have changed it: a friendly
    // NPC goes on to talk, any other returns to the attitude mode.
    SwitchNPCTalkMode(NPCAttitudeBand(TradeTalkNPC()) == kTradeBandFriendly ? NPC_MODE_TALK
                                                                            : NPC_MODE_ATTITUDE);
}

INT32 TradeLineAt(INT32 y)
{
    if (gpMGSV == nullptr)
        return -1;
    const INT32 iRow = (y - gpMGSV->iTextTop) / TEXT_ROW_HEIGHT;
    // Tested on y and not on iRow, since integer division rounds toward zero: a pointer less than
    // one row above the text would also give row 0.
    if (y < gpMGSV->iTextTop)
        return -1;
    const INT32 iLine = INT32(gpMGSV->uiTopLine[TRADE_LIST_BUFFER]) + iRow;
    return iLine < INT32(MGSTextBoxLinesUsed(TRADE_LIST_BUFFER)) ? iLine : -1;
}
} // namespace

void SetReselectTradeSource(bool fOn)
{
    s_tradePanel.fReselectSource = fOn;
}

INT32 TradeHoverLine()
{
    return s_tradePanel.iHoverLine;
}

// Switches the shared conversation panels to trade. The sub-mode is applied before the merchant
// check disables buttons, and the list is built a last time once the filters are cleared, so it
// starts out unfiltered.
void EnterTradeMode()
{
    NPCTalkControls& c = TalkControls();
    NPCInteractionState& talk = GetNPCInteractionState();
    if (!TalkControlsBuilt())
        return;
    talk.ubMode = NPC_MODE_STOCK;
    ShowCharacterChoice(false);
    c.pSubCaption->ButtonEnable(false);
    SetTalkCaption(c.pSubCaption, u"");
    for (Panel* pPanel : {c.pMenuPanel, c.pTextPanel, c.pTradePanel})
    {
        pPanel->PanelEnable(true);
        pPanel->PanelAddDirtyRect(nullptr);
    }
    EnableRegionSet(24);
    EnableRegionSet(23);
    SetTalkCaption(c.pGoldTitle, GameTextOrEmpty(kTradeTextGold));
    UpdateTradeGoldLabel();
    TradeSetEnabled(c.pQuantity, false);
    TradeSetEnabled(c.pExecute, false);
    // The item is looked up at the time of the click, so the picture button follows the selection
    // without being set up again.
    c.pItemPicture->pfnClick = []
    {
        if (TradeRecord().pSelectedItem != nullptr)
            MGSShowItemInfo(TradeRecord().pSelectedItem, gStatus.iSelectedCharacter);
    };
    c.pQuantity->pfnClick = TradeQuantityButton;
    c.pExecute->pfnClick = [] { TradePanelExecute(); };
    static constexpr ControlCallback apfn[6] = {
        [] { TradeChooseSubMode(TRADE_BUY); },        [] { TradeChooseSubMode(TRADE_SELL); },
        [] { TradeChooseSubMode(TRADE_GIVE); },       [] { TradeChooseSubMode(TRADE_STEAL); },
        [] { TradeShowSource(TRADE_SOURCE_MEMBER); }, [] { TradeShowSource(TRADE_SOURCE_PARTY); }};
    for (size_t i = 0; i < 6; ++i)
    {
        TextButton* pButton = TradeMenuButton(i);
        // The menu buttons act as toggles in this mode alone; LeaveTradeMode takes the style off
        // again.
        pButton->ButtonAddStyle(BUTTON_TOGGLE);
        SetTalkCaption(pButton, GameTextOrEmpty(kTradeMenuTexts[i]));
        pButton->pfnClick = apfn[i];
        pButton->ButtonEnable(true);
        TradeSetEnabled(pButton, true);
        TradeSetSelected(pButton, false);
    }
    static constexpr ControlCallback apfnFilter[6] = {
        [] { TradeFilterToggled(0); }, [] { TradeFilterToggled(1); }, [] { TradeFilterToggled(2); },
        [] { TradeFilterToggled(3); }, [] { TradeFilterToggled(4); }, [] { TradeFilterToggled(5); }};
    for (size_t i = 0; i < 6; ++i)
        c.apFilter[i]->pfnClick = apfnFilter[i];
    c.pBack->ButtonEnable(true);
    ApplyTradeSubMode();
    // Set after ApplyTradeSubMode on purpose of order: that call would clear the flag if the list
    // were the party's. Set here, it makes the next switch to give or sell restore the source kept
    // in fCharacterItems.
    s_tradePanel.fReselectSource = true;
    const NPCDBEntry* pDB = TradeTalkNPC() != nullptr ? TradeTalkNPC()->pNPCData : nullptr;
    const bool fMerchant = pDB != nullptr && pDB->fMerchant != 0;
    const bool fDeals = talk.fTradeFromAttitude == 0 && fMerchant;
    // Buy, sell and steal need a merchant and a trade that was not opened from the attitude mode.
    // Giving stays open in either case.
    for (size_t i : {size_t(0), size_t(1), size_t(3)})
        TradeSetEnabled(TradeMenuButton(i), fDeals);
    TradeSetEnabled(TradeMenuButton(2), true);
    MGSTextBoxSelectBuffer(TRADE_LIST_BUFFER);
    if (gXStatus.fNPCReturnRequest == 0)
        MGSTextBoxClear(TRADE_LIST_BUFFER);
    // Record and toggles are reset together; a bit left behind would filter the list with no
    // toggle showing it.
    TradeRecord().uiTradeFilter = 0;
    for (TextButton* pToggle : c.apFilter)
        TradeSetSelected(pToggle, false);
    MGSRefreshInteractionLists(true);
    TradeEnableFilters(true);
    ShowTradeSelection();
    MGSSetDirty(kTradeDirtyPanels);
}

// Brings buttons, titles and list in line with iTradeMode. With mode 0 no button matches, so the
// four sub-mode buttons are deselected and the titles stay as they are.
void ApplyTradeSubMode()
{
    NPCTalkControls& c = TalkControls();
    static constexpr UINT32 kTitles[4] = {1852, 1850, 1851, 1838};
    const INT32 iMode = TradeRecord().iTradeMode;
    for (size_t i = 0; i < 4; ++i)
    {
        const bool fThis = kTradeModeOfButton[i] == iMode;
        TradeSetSelected(TradeMenuButton(i), fThis);
        if (fThis)
        {
            SetTalkCaption(c.pTitle, GameTextOrEmpty(kTitles[i]), true);
            SetTalkCaption(c.pExecute, GameTextOrEmpty(kTitles[i]));
        }
    }
    // The source buttons choose between lists of the party's items, so they are disabled while the
    // list shows the merchant's stock.
    const bool fPartyList = iMode == TRADE_GIVE || iMode == TRADE_SELL;
    TradeSetEnabled(TradeMenuButton(4), fPartyList);
    TradeSetEnabled(TradeMenuButton(5), fPartyList);
    if (s_tradePanel.fReselectSource && fPartyList)
    {
        const bool fMember = GetNPCInteractionState().fCharacterItems != 0;
        TradeSetSelected(TradeMenuButton(4), fMember);
        TradeSetSelected(TradeMenuButton(5), !fMember);
        TradeCaptionPalette(TradeMenuButton(4), fMember ? kTradeCaptionSelected : kTradeCaptionDefault);
        TradeCaptionPalette(TradeMenuButton(5), fMember ? kTradeCaptionDefault : kTradeCaptionSelected);
        // Stored before the rebuild below, so that the list is made with the restored source.
        TradeRecord().iSource = fMember ? TRADE_SOURCE_MEMBER : TRADE_SOURCE_PARTY;
        s_tradePanel.fReselectSource = false;
    }
    MGSRefreshInteractionLists(true);
    ShowTradeSelection();
}

void LeaveTradeMode()
{
    NPCTalkControls& c = TalkControls();
    NPCInteractionState& talk = GetNPCInteractionState();
    // Leaving twice, or from another mode, must not touch panels that the other mode is using.
    if (talk.ubMode != NPC_MODE_STOCK)
        return;
    ClearTradeSelection();
    // With a return request pending the sub-mode is kept, so that EnterTradeMode applies the same
    // one again.
    if (gXStatus.fNPCReturnRequest == 0)
        TradeRecord().iTradeMode = 0;
    DisableRegionSet(24);
    DisableRegionSet(23);
    TradeSetEnabled(c.pQuantity, true);
    for (size_t i = 0; i < 6; ++i)
    {
        TextButton* pButton = TradeMenuButton(i);
        TradeSetSelected(pButton, false);
        pButton->ButtonClearStyle(BUTTON_TOGGLE);
        TradeSetEnabled(pButton, true);
    }
    TradeCaptionPalette(TradeMenuButton(4), kTradeCaptionDefault);
    TradeCaptionPalette(TradeMenuButton(5), kTradeCaptionDefault);
    for (Panel* pPanel : {c.pMenuPanel, c.pTextPanel, c.pTradePanel})
    {
        pPanel->PanelEnable(false);
    }
    talk.iPrevMode = NPC_MODE_STOCK;
    talk.ubMode = NPC_MODE_NONE;
    ShowCharacterChoice(false);
    talk.fTradeFromAttitude = 0;
    s_tradePanel.iHoverLine = -1;
    // The text box goes back to the conversation and its latest lines, since trade had switched it
    // to the list buffer.
    MGSTextBoxSelectBuffer(CONVERSATION_BUFFER);
    MGSTextBoxScrollToEnd();
}

void TradeCharacterChanged()
{
    // Also sets fCharacterItems to 1, so a reselection still pending in ApplyTradeSubMode picks
    // the member's items too.
    TradeShowSource(TRADE_SOURCE_MEMBER);
    ApplyTradeSubMode();
}

void UpdateTradeGoldLabel()
{
    SetTalkCaption(TalkControls().pGoldLabel, TradeGoldText(INT32(gStatus.uiPartyGold)).c_str());
}

// Repaints the trade panel from the trade record and changes nothing in the record itself, so it
// can be called after each change of selection, quantity or gold.
void ShowTradeSelection()
{
    NPCTalkControls& c = TalkControls();
    if (!TalkControlsBuilt())
        return;
    const NPCTradeState& trade = TradeRecord();
    const PCItem* pItem = trade.pSelectedItem;
    UpdateTradeGoldLabel();
    if (pItem == nullptr)
    {
        const bool fGoldLine =
            trade.iTradeMode == TRADE_GIVE && MGSTextBoxGetSelectedLine(TRADE_LIST_BUFFER) == 0;
        TradeSetEnabled(c.pExecute, fGoldLine);
        TradeSetEnabled(c.pQuantity, fGoldLine);
        TradeCaptionPalette(c.pExecute, fGoldLine ? kTradeCaptionReady : kTradeCaptionDefault);
        SetTalkCaption(c.pItemName, fGoldLine ? GameTextOrEmpty(kTradeTextGold) : u"");
        SetTalkCaption(c.pPriceLabel,
                       fGoldLine ? TradeGoldText(INT32(trade.uiGoldAmount)).c_str() : u"");
        SetTalkCaption(c.pItemPicture, u"");
        c.pTradePanel->PanelAddDirtyRect(nullptr);
        return;
    }
    TradeSetEnabled(c.pExecute, true);
    TradeCaptionPalette(c.pExecute, kTradeCaptionReady);
    TradeSetEnabled(c.pQuantity, pItem->ubCount > 1 && !TradeWholeStack(pItem));
    const std::u16string name = ShortenTextToWidth(ItemDisplayName(pItem, false), kTradeNameWidth,
                                                   c.pItemName->caption.iFont);
    SetTalkCaption(c.pItemName, name.c_str());
    switch (trade.iTradeMode)
    {
    case TRADE_GIVE:
        SetTalkCaption(c.pPriceLabel, u" ");
        break;
    case TRADE_SELL:
        if (NPCBuysItem(TradeTalkNPC(), pItem))
            SetTalkCaption(c.pPriceLabel, TradeGoldText(TradeSelectionPrice()).c_str());
        else
        {
            // The refused palette is a sign only: the button stays enabled, and pressing it still
            // reaches TradeExecute.
            SetTalkCaption(c.pPriceLabel, u"---");
            TradeCaptionPalette(c.pExecute, kTradeCaptionRefused);
        }
        break;
    case TRADE_BUY:
    {
        const INT32 iPrice = TradeSelectionPrice();
        SetTalkCaption(c.pPriceLabel, TradeGoldText(iPrice).c_str());
        // A price equal to the party's gold is affordable: with 200 gold, a price of 200 stays
        // ready and 201 shows as refused.
        if (UINT32(iPrice) > gStatus.uiPartyGold)
            TradeCaptionPalette(c.pExecute, kTradeCaptionRefused);
        break;
    }
    default:
        break;
    }
    // The quantity is drawn over the picture for stacks of two or more; a single item shows no
    // number.
    SetTalkCaption(c.pItemPicture,
                   pItem->ubCount < 2 ? u"" : FormatToWideString(u"%d", trade.iQuantity).c_str());
    c.pTradePanel->PanelAddDirtyRect(nullptr);
}

void UpdateTradeFlash()
{
    // Meant to be called repeatedly: it waits until the end time is reached, then clears the flag
    // and redraws the panel once.
    if (!s_tradePanel.fFlashing || ClockRemaining(s_tradePanel.uiFlashStart) > 0)
        return;
    s_tradePanel.fFlashing = false;
    if (TalkControlsBuilt())
        TalkControls().pTradePanel->PanelAddDirtyRect(nullptr);
}

void NPCTalkTradeHover(INT32 y, bool fForce)
{
    const INT32 iLine = TradeLineAt(y);
    // Pointer moves within one line cost no redraw. The click handlers pass fForce, so the line is
    // marked anew even if it is the one already stored.
    if (iLine == s_tradePanel.iHoverLine && !fForce)
        return;
    s_tradePanel.iHoverLine = iLine;
    if (iLine >= 0)
        MGSTextBoxSetHoverLine(iLine, TRADE_LIST_BUFFER);
    else
        MGSTextBoxClearHoverLine(TRADE_LIST_BUFFER);
    MGSRedrawTextBox();
}

void TradeListClick(INT32 y, bool fShift)
{
    NPCTalkTradeHover(y, true);
    if (s_tradePanel.iHoverLine < 0)
        return;
    const INT32 iBefore = TradeRecord().iQuantity;
    SelectTradeLine(s_tradePanel.iHoverLine, fShift, true);
    // The flash marks a click that changed the quantity, for example from 1 to 2; a click that
    // leaves the number alone starts none.
    if (TradeRecord().iQuantity != iBefore)
    {
        s_tradePanel.fFlashing = true;
        s_tradePanel.uiFlashStart = ClockAfter(kTradeFlashMs);
    }
    ShowTradeSelection();
}

void TradeListDoubleClick(INT32 y)
{
    NPCTalkTradeHover(y, true);
    if (s_tradePanel.iHoverLine < 0)
        return;
    // The first click of the pair may already have selected this line. Forgetting it makes the
    // call below start from no selected line.
    TradeRecord().iSelectedLine = -1;
    SelectTradeLine(s_tradePanel.iHoverLine, false, true);
    ShowTradeSelection();
    if (TradeRecord().pSelectedItem != nullptr)
        TradePanelExecute();
    // The deal may have changed the list under a resting pointer, so the hovered line is worked
    // out again.
    NPCTalkTradeHover(y, true);
}

void TradeListRightClick(INT32 y)
{
    NPCTalkTradeHover(y, true);
    if (s_tradePanel.iHoverLine < 0)
        return;
    SelectTradeLine(s_tradePanel.iHoverLine, false, true);
    ShowTradeSelection();
    if (TradeRecord().pSelectedItem != nullptr)
        MGSShowItemInfo(TradeRecord().pSelectedItem, gStatus.iSelectedCharacter);
}

bool TradePanelExecute()
{
    const bool fDone = TradeExecute();
    // Shown whether or not the deal went through, since gold, stack and selection may have
    // changed.
    ShowTradeSelection();
    return fDone;
}

void TradeQuantityButton()
{
    NPCTradeState& trade = TradeRecord();
    if (GetNPCInteractionState().ubMode != NPC_MODE_STOCK)
        return;
    const INT32 iLine = MGSTextBoxGetSelectedLine(TRADE_LIST_BUFFER);
    if (iLine < 0)
        return;
    trade.pSelectedItem = SelectTradeItem(iLine, true, false, false);
    PCItem* pItem = trade.pSelectedItem;
    // Tested before the null check below, because the gold line has no item and would otherwise
    // end there.
    if (trade.iTradeMode == TRADE_GIVE && iLine == 0)
    {
        OpenGoldAmountDialog();
        return;
    }
    if (pItem == nullptr || pItem->ubCount <= 1)
        return;
    // Buying and stealing share the buy kind of the dialog.
    const INT32 iKind = trade.iTradeMode == TRADE_SELL   ? QUANTITY_SELL
                        : trade.iTradeMode == TRADE_GIVE ? QUANTITY_SPLIT
                                                         : QUANTITY_BUY;
    auto* pDialog = new QuantityDialog(iKind, pItem, trade.iQuantity);
    pDialog->Create();
    pDialog->SetPosition(161, 148);
    pDialog->pfnClose = TradeQuantityClosed;
    MGSSetModalDialog(pDialog);
}

void OpenGoldAmountDialog()
{
    if (!TalkControlsBuilt())
        return;
    NPCTalkControls& c = TalkControls();
    ClearTradeSelection();
    TradeSetSelected(TradeMenuButton(0), false);
    TradeSetSelected(TradeMenuButton(1), false);
    TradeEnableFilters(false);
    c.pTextPanel->PanelAddDirtyRect(nullptr);
    // The party's whole gold is the amount to split; the part split off comes back in
    // TradeGoldAmountClosed.
    auto* pDialog = new SplitAmountDialog(INT32(gStatus.uiPartyGold));
    pDialog->Create();
    pDialog->SetPosition(kTradeGoldDialogX, kTradeGoldDialogY);
    pDialog->pfnClose = TradeGoldAmountClosed;
    MGSSetModalDialog(pDialog);
}

// ---- giving -----------------------------------------------------------------------

bool OfferItemToNPC(PCItem* pItem)
{
    NPCInteractionState& talk = GetNPCInteractionState();
    NPCNode* pNode = talk.pNPC;
    if (pNode == nullptr || pNode->pNPCData == nullptr)
        return true;
    const NPCDBEntry& db = *pNode->pNPCData;
    // A negative item number counts as no item, which is what lets a chosen gold amount be offered
    // instead.
    const bool fNoItem = pItem == nullptr || pItem->iItemNo < 0;
    if (TradeRecord().uiGoldAmount > 0 && fNoItem)
    {
        // Part of the gold is given at once, while the whole of it needs an answer first: 100 of
        // 500 goes straight through, 500 of 500 opens the question.
        if (TradeRecord().uiGoldAmount < gStatus.uiPartyGold)
            GiveGoldToNPC();
        else
            MGSMessageDialog(GameTextOrEmpty(kTradeTextGiveAll), TradeGiveAllAnswered, true, true);
        return true;
    }
    const ItemDBRecord* pRecord = fNoItem ? nullptr : ItemRecord(pItem);
    const bool fNotForGift = pRecord != nullptr && (pRecord->ubFlags & ITEM_FLAG_KEEP) != 0;
    // An NPC that is not friendly judges the gift in turn: items flagged to be kept, then those it
    // does not accept, are refused and stay with the party. An NPC with fTalkWithoutMonster set
    // skips this branch whatever its attitude.
    if (NPCAttitudeBand(pNode) != kTradeBandFriendly && db.fTalkWithoutMonster == 0)
    {
        if (fNoItem)
            return true;
        if (fNotForGift)
        {
            QueueScriptEvent(kNodeNotForGift, false, false, false);
            return true;
        }
        if (!NPCAcceptsGift(pNode, pItem))
        {
            QueueScriptEvent(kNodeStillCool, false, false, false);
            return true;
        }
        const INT32 iNode = FindNPCScriptItemNode(pItem->iItemNo, nullptr, nullptr);
        if (iNode >= 0)
            QueueScriptEvent(iNode, false, false, false);
        else
        {
            NPCReact(pNode, NPC_REACT_ITEM_GIFT, talk.iSpeakerSlot,
                     pRecord != nullptr ? pRecord->iValue : 0);
            // Read after NPCReact, so the answer reflects the attitude the gift has brought about.
            QueueScriptEvent(NPCAttitudeBand(pNode) == kTradeBandFriendly ? kNodeThanks
                                                                          : kNodeStillCool,
                             false, false, false);
        }
        // Comes last because the item number and value are needed above. The item is taken whether
        // a script node or the general reaction answered.
        TakeItemFromParty(pItem, false, -1);
        return iNode < 0;
    }
    if (fNoItem)
        return true;
    bool fTakes = false;
    const INT32 iNode = FindNPCScriptItemNode(pItem->iItemNo, nullptr, &fTakes);
    if (iNode < 0)
    {
        // Such an NPC responds to scripted items alone; other offers end here without an answer or
        // a change of owner.
        if (db.fTalkWithoutMonster != 0)
            return true;
        if (fNotForGift)
            QueueScriptEvent(kNodeNotForGift, false, false, false);
        else
        {
            TakeItemFromParty(pItem, false, -1);
            QueueScriptEvent(kNodeThanks, false, false, false);
        }
        return true;
    }
    QueueScriptEvent(iNode, false, false, false);
    if (fTakes)
        TakeItemFromParty(pItem, false, -1);
    else if (talk.fOfferedFromCursor != 0)
    {
        AddItemToPartyInventory(pItem, false, false);
        talk.fOfferedFromCursor = 0;
    }
    (void)kScriptTakesItem;
    return false;
}

void GiveGoldToNPC()
{
    NPCInteractionState& talk = GetNPCInteractionState();
    NPCNode* pNode = talk.pNPC;
    if (pNode == nullptr || pNode->pNPCData == nullptr)
        return;
    // The party record is packed: its gold is copied before std::min binds it.
    const UINT32 uiPartyGold = gStatus.uiPartyGold;
    // The chosen amount may be out of date by now, so it is capped at what the party holds: 300
    // chosen with 250 left gives 250.
    const UINT32 uiAmount = std::min(TradeRecord().uiGoldAmount, uiPartyGold);
    if (NPCAttitudeBand(pNode) != kTradeBandFriendly)
    {
        // Only the low byte counts: a price of 0x0300 masks to 0 and is refused, 0x0105 masks to 5
        // and is accepted.
        if ((pNode->pNPCData->usPrice & kTradeBribeByte) == 0)
        {
            QueueScriptEvent(kNodeStillCool, false, false, false);
            return;
        }
        NPCReact(pNode, NPC_REACT_GOLD_GIFT, talk.iSpeakerSlot, INT32(uiAmount));
        QueueScriptEvent(NPCAttitudeBand(pNode) == kTradeBandFriendly ? kNodeThanks
                                                                      : kNodeStillCool,
                         false, false, false);
    }
    else
    {
        RemovePartyGold(uiAmount);
        QueueScriptEvent(kNodeThanks, false, false, false);
    }
    if (TalkControlsBuilt())
        TalkControls().pItemPicture->ControlRedraw(false);
    MGSRefreshInteractionLists(false);
    ShowTradeSelection();
}

bool TradeGiveSelected()
{
    NPCInteractionState& talk = GetNPCInteractionState();
    // Copied before the offer, so that the test below goes by how the trade was opened.
    const bool fFromAttitude = talk.fTradeFromAttitude != 0;
    OfferItemToNPC(TradeRecord().pSelectedItem);
    MGSRefreshInteractionLists(false);
    // A gift that wins over an NPC met in the attitude mode ends the trade and opens the
    // conversation. Trade has to be left first, because it hands back the panels and the text box
    // that talk mode uses.
    if (fFromAttitude && NPCAttitudeBand(talk.pNPC) == kTradeBandFriendly)
    {
        LeaveTradeMode();
        EnterTalkMode();
        GreetNPC(false);
    }
    return true;
}
