/*
 * Runs the panel in which a character picks an item to use and a target for it. Opening builds the
 * controls in the bottom band and lists the character's or the party's items as lines of a text
 * box buffer; choosing a line either finishes at once or starts targeting. The per-frame draw then
 * waits for a target, queues the use and closes the panel. The state lives in gpUseItem, null
 * while closed, and many calls can close the panel, so callers test it again afterwards. The list
 * keeps raw pointers into the inventories, which a snapshot taken at filling guards against moved
 * items.
 */
#include "mainscreen/MGSUseItem.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "combat/CombatActions.h"
#include "combat/SpellBooks.h"
#include "combat/Targeting.h"
#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/ConditionsEnchantments.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/NPCManager.h"
#include "game/PCItem.h"
#include "mainscreen/MGSButtons.h"
#include "mainscreen/MGSDialogs.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MGSLockPanel.h"
#include "mainscreen/MGSPanels.h"
#include "mainscreen/MGSParts.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MGSTrapPanel.h"
#include "mainscreen/MainGameScreen.h"
#include "objects/SpellTable.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/VideoSurface.h"
#include "services/ConversationServices.h"
#include "services/LevelServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/VideoObjectManager.h"
#include "ui/dialogs/DialogInterface.h"

namespace
{
// Stands for no character, no source, no line and no image alike.
constexpr INT32 kUseNone = -1;
constexpr INT32 kUseBuffer = 2;
constexpr INT32 kUseLineHeight = 11;
constexpr INT32 kUseEquippedSlots = 12;
constexpr INT32 kUseCarriedSlots = 8;
constexpr INT32 kUseSourceChar = 0;
constexpr INT32 kUseSourceParty = 1;
constexpr UINT32 kUseFilterUsable = 0x1;
constexpr UINT8 kUseColourUsable = 15;
constexpr UINT8 kUseColourOther = 0;
constexpr UINT8 kUseColourBlocked = 4;
constexpr UINT8 kUseReadingType = 13;
constexpr UINT32 kUseReadingCondition = 8;
constexpr UINT8 kUseKindCount = 1;
constexpr UINT8 kUseKindCharges = 4;
constexpr INT32 kUseSpellRecall = 23;
constexpr INT32 kUseRefusalQuote = 53;
constexpr INT32 kUseQuoteValue = 16;
constexpr UINT32 kUseQuoteVolume = 127;
constexpr INT32 kUseInfoScreen = 6;
constexpr INT32 kUseSpecialItemA = 435;
constexpr INT32 kUseSpecialItemB = 451;
constexpr UINT32 kUseCaptionText = 1914;
// The band and its images.
constexpr INT32 kUseBandTop = 358;
constexpr INT32 kUseBandBottom = 450;
constexpr INT32 kUsePanelX[3][2] = {{23, 164}, {164, 476}, {476, 617}};
constexpr INT32 kUseImageBand = 151;
constexpr INT32 kUseImageSources = 152;
constexpr INT32 kUseImageFilters = 427;
constexpr INT32 kUseImageMiddle = 426;
constexpr INT32 kUseImageConfirm = 142;
// Regions.
constexpr UINT32 kUseRegionChar = 156;
constexpr UINT32 kUseRegionParty = 157;
constexpr UINT32 kUseRegionLabel = 158;
constexpr UINT32 kUseRegionFilter = 159;
constexpr UINT32 kUseRegionConfirm = 160;
constexpr UINT32 kUseFirstTextRegion = 82;
constexpr UINT32 kUseLastTextRegion = 85;
constexpr UINT32 kUseFirstTabRegion = 86;
constexpr UINT32 kUseLastTabRegion = 89;
constexpr INT32 kUseFilterCount = 6;
constexpr INT32 kUseUsableFilter = 2;
constexpr ControlRect kUseCharRect = {36, 29, 68, 61};
constexpr ControlRect kUsePartyRect = {72, 29, 104, 61};
constexpr ControlRect kUseCaptionRect = {4, 4, 137, 19};
constexpr ControlRect kUseLabelRect = {5, 5, 49, 57};
constexpr ControlRect kUseMiddleRect = {53, 39, 86, 57};
constexpr ControlRect kUseConfirmRect = {108, 6, 135, 33};
constexpr INT32 kUseFilterSide = 14;
constexpr INT32 kUseFilterPos[kUseFilterCount][2] = {{54, 6},  {71, 6},  {88, 6},
                                                     {54, 23}, {71, 23}, {88, 23}};
constexpr INT32 kUseCharFrames[5] = {0, 2, 1, 4, 3};
constexpr INT32 kUsePartyFrames[5] = {5, 7, 6, 9, 8};
constexpr INT32 kUseMiddleFrames[5] = {30, 34, 31, 32, 33};
constexpr INT32 kUseConfirmFrames[5] = {4, NO_FRAME, 5, 6, 7};
constexpr UINT32 kUseBandBits = DIRTY_BOTTOM_PANEL | DIRTY_ROOF | DIRTY_BUTTON_BAR;

// A click is only noted by the listener and carried out once the control's own handling has
// returned. The confirm button destroys the panels, which must not happen while one of their
// buttons is still running.
enum UseItemPending : INT32
{
    USE_PENDING_NONE,
    USE_PENDING_CHAR,
    USE_PENDING_PARTY,
    USE_PENDING_FILTER,
    USE_PENDING_LABEL,
    USE_PENDING_CONFIRM,
};

// One listed record as it was when listed: a change of any of them means the
// inventory moved under the list, whose pointers are then stale.
struct UseItemSnapshot
{
    INT32 iItemNo;
    UINT8 ubCount;
    UINT8 ubCharges;
    UINT8 fIdentified;
};

// Everything the open panel knows. The button pointers are not deleted on their own: they belong
// with the panels and are cleared together with them in FreeUseItemControls.
struct UseItemVars
{
    INT32 iChar = kUseNone;
    INT32 iSource = kUseNone;
    UINT32 uiCount = 0;
    // Entries from 0 to uiCount - 1 match the lines of the text box one to one. They point into
    // the live inventory records, so they hold only as long as the snapshot still matches.
    PCItem* apList[USE_ITEM_LIST_MAX] = {};
    // The line of the item to come back to. It can be out of range, -1 for none or uiCount when
    // the list ran full, so readers check it against uiCount.
    INT32 iReuseLine = kUseNone;
    UINT32 uiFilter = 0;
    // The item waiting for a target; it is set only after the refusal checks have passed, while
    // pLabelItem also follows a refused one.
    PCItem* pUseItem = nullptr;
    PCItem* pLabelItem = nullptr;
    INT32 iSavedLayout = 0;
    // A row of the visible area, not an index into apList; the top line has to be added to get the
    // list line.
    INT32 iHoverLine = kUseNone;
    INT16 sMouseX = -1;
    INT16 sMouseY = -1;
    UINT8 fLeftHeld = 0;
    UINT8 fRightHeld = 0;
    std::unique_ptr<Panel> apPanels[3];
    TextButton* pChar = nullptr;
    TextButton* pParty = nullptr;
    TextButton* pLabel = nullptr;
    TextButton* apFilter[kUseFilterCount] = {};
    TextButton* pMiddle = nullptr;
    TextButton* pConfirm = nullptr;
    TextLabel caption;
    INT32 iPending = USE_PENDING_NONE;
    std::vector<UseItemSnapshot> snapshot;
};
// Null means the panel is closed.
std::unique_ptr<UseItemVars> gpUseItem;
ItemUseRequest gUseItemRequest;
// Set while the pending target is copied into the queued action: closing
// waits for it.
UINT8 gfUseItemApplyingTarget = 0;
// Overrides the chosen item in UseItemConsidered while it is set; closing the panel clears it.
const PCItem* gpUseItemConsidered = nullptr;
INT32 giUseItemSavedCursor = -1;

INT32 UseItemFont()
{
    return giGameFonts[FONT_KAR_TEXT];
}

// A character offers 12 equipped and 8 carried records, 20 in all, empty ones included. The
// party's number is its item count, capped at the size of its array.
INT32 UseItemSourceSize(INT32 iSource)
{
    if (iSource != kUseSourceParty)
        return kUseEquippedSlots + kUseCarriedSlots;
    const UINT32 uiCount = gStatus.uiPartyItemCount; // a copy: the record is packed
    return INT32(std::min(uiCount, PARTY_INVENTORY_SIZE));
}

// Maps one running index onto the two arrays of a character: 0 to 11 are equipped, 12 to 19
// carried, so index 14 is CarriedItem[2]. Null means the character or the record does not exist,
// and callers skip it.
PCItem* UseItemSourceRecord(INT32 iSource, INT32 i)
{
    if (iSource == kUseSourceParty)
        return i < UseItemSourceSize(iSource) ? &gStatus.PartyItem[i] : nullptr;
    PCRecord* pPC = PartyPC(gpUseItem->iChar);
    if (pPC == nullptr)
        return nullptr;
    if (i < kUseEquippedSlots)
        return &pPC->EquippedItem[i];
    if (i < kUseEquippedSlots + kUseCarriedSlots)
        return &pPC->CarriedItem[i - kUseEquippedSlots];
    return nullptr;
}

std::vector<UseItemSnapshot> UseItemTakeSnapshot(INT32 iSource)
{
    // Walks the records in the same order as FillUseItemList and includes those that are hidden or
    // empty, so an item moving into an empty record shows up as a change too.
    std::vector<UseItemSnapshot> records;
    if (iSource == kUseNone || gpUseItem == nullptr)
        return records;
    const INT32 iSize = UseItemSourceSize(iSource);
    records.reserve(size_t(iSize));
    for (INT32 i = 0; i < iSize; ++i)
        if (const PCItem* pItem = UseItemSourceRecord(iSource, i))
            records.push_back(
                {pItem->iItemNo, pItem->ubCount, pItem->ubCharges, pItem->fIdentified});
    return records;
}

bool UseItemSnapshotsEqual(const std::vector<UseItemSnapshot>& a,
                           const std::vector<UseItemSnapshot>& b)
{
    // The sizes are compared first: a party inventory that grew or shrank differs at once, and the
    // three-iterator std::equal needs the second range to be at least as long as the first.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](const auto& x, const auto& y)
                      {
                          return x.iItemNo == y.iItemNo && x.ubCount == y.ubCount &&
                                 x.ubCharges == y.ubCharges && x.fIdentified == y.fIdentified;
                      });
}

// ---- the list's lines

bool UseItemShowsCharges(const ItemDBRecord& record)
{
    // Kinds 2, 3 and 4 carry charges; for 2 and 3 the number stays hidden until the item is
    // identified, for 4 it is always shown.
    return record.ubMultiKind == 2 || record.ubMultiKind == 3 ||
           record.ubMultiKind == kUseKindCharges;
}

// The count or charges part of a usable line and of the label: "" none.
void UseItemAmountText(const PCItem& item, char16_t* wzOut, size_t uiSize, bool fForLine)
{
    // The text is emptied first, so each early return leaves a valid empty string. A count item
    // with 5 pieces gives " (5)" on a line and "5" on the label, a single piece gives nothing, and
    // an unidentified item of kind 2 gives " (?)" or "?".
    wzOut[0] = 0;
    const ItemDBRecord* pRecord = ItemRecord(&item);
    if (pRecord == nullptr)
        return;
    if (pRecord->ubMultiKind == kUseKindCount)
    {
        if (item.ubCount > 1)
            FormatWideText(wzOut, uiSize, fForLine ? u" (%d)" : u"%d", INT32(item.ubCount));
        return;
    }
    if (!UseItemShowsCharges(*pRecord))
        return;
    if (pRecord->ubMultiKind != kUseKindCharges && item.fIdentified == 0)
        FormatWideText(wzOut, uiSize, fForLine ? u" (?)" : u"?");
    else
        FormatWideText(wzOut, uiSize, fForLine ? u" (%d)" : u"%d", INT32(item.ubCharges));
}

// Once the filter is on, items the character can use equipped and spell scrolls stay. Anything
// else must at least have a use outside combat, and only those items are held back for a companion
// in slot 0 or 1.
bool UseItemHidden(const PCItem* pItem)
{
    UseItemVars& u = *gpUseItem;
    if (u.uiFilter == 0)
        return false;
    if (pItem == nullptr || pItem->iItemNo < 0)
        return true;
    PCRecord* pPC = PartyPC(u.iChar);
    if (pPC == nullptr)
        return true;
    if (PCItemIsUsableEquipped(pPC, pItem) || ItemIsSpellScroll(pPC, pItem))
        return false;
    if (!ItemIsNonCombatUse(pItem))
        return true;
    // A recruited companion who wants the item keeps it out of the list.
    if (u.iChar == 0 || u.iChar == 1)
    {
        const XCharRecord* pXChar = PartyXChar(u.iChar);
        NPCNode* pNode = pXChar != nullptr ? NPCNodeByIndex(pXChar->iNPCIndex) : nullptr;
        if (pNode != nullptr && NPCWantsItem(pNode, pItem))
            return true;
    }
    return false;
}

// Pass 0 lists what can be used now and is always open. Pass 1 lists the remaining items, and is
// shut during conversation text and while a lock or a trap is pending, when such items are left
// out altogether.
bool UseItemPassOpen(INT32 iPass)
{
    return iPass == 0 || (!gMGSModes.fNPCTextMode && !gMGSModes.fLockPickPending &&
                          !gMGSModes.fTrapDisarmPending);
}

// False only when the list is full.
bool AddUseItemLine(PCItem* pItem, const PCItem* pRemembered, INT32 iPass)
{
    UseItemVars& u = *gpUseItem;
    if (pItem == nullptr || pItem->iItemNo < 0 || UseItemHidden(pItem))
        return true;
    const bool fUsable = CanUseItemNow(u.iChar, pItem);
    // An item belongs to exactly one pass by whether it can be used now, so running both passes
    // never lists it twice.
    if ((iPass == 0) != fUsable || !UseItemPassOpen(iPass))
        return true;
    if (u.uiCount >= USE_ITEM_LIST_MAX)
    {
        // This index lies one past the last line, so scrolling falls back to the top and choosing
        // it does nothing.
        u.iReuseLine = INT32(u.uiCount);
        return false;
    }
    // Compared by address: the remembered item is a particular record, not just an item of the
    // same number. The line is noted before uiCount goes up.
    if (pItem == pRemembered)
        u.iReuseLine = INT32(u.uiCount);
    u.apList[u.uiCount] = pItem;
    char16_t wzLine[200] = {};
    UINT32 uiColour = kUseColourUsable;
    if (iPass == 0)
    {
        char16_t wzAmount[16] = {};
        UseItemAmountText(*pItem, wzAmount, 16, true);
        FormatWideText(wzLine, 200, u"%s%s", ItemDisplayName(pItem, false), wzAmount);
    }
    else
    {
        FormatWideText(wzLine, 200, u"%s", ItemDisplayName(pItem, true));
        const PCRecord* pPC = PartyPC(u.iChar);
        // Items of the reading type get their own colour while the character has the condition
        // that goes with kUseReadingCondition; other items that cannot be used now share the plain
        // one.
        const bool fBlocked = ItemType(pItem) == kUseReadingType && pPC != nullptr &&
                              pPC->uiCondition[kUseReadingCondition] != 0;
        uiColour = fBlocked ? kUseColourBlocked : kUseColourOther;
    }
    MGSTextBoxAddMessage(uiColour, wzLine, kUseBuffer, MGSTextBoxWidth(), false);
    ++u.uiCount;
    return true;
}

void ShowUseItemLabel(PCItem* pItem);

// The item pointer is dropped before the button is looked at, so it is cleared even if the label
// was never built.
void ClearUseItemLabel()
{
    UseItemVars& u = *gpUseItem;
    u.pLabelItem = nullptr;
    if (u.pLabel == nullptr)
        return;
    u.pLabel->iImage = kUseNone;
    u.pLabel->iPart = kUseNone;
    u.pLabel->iNormalFrame = u.pLabel->iPressedFrame = kUseNone;
    u.pLabel->sImageWidth = u.pLabel->sImageHeight = -1;
    u.pLabel->caption.LabelSetText(u"", UseItemFont());
    u.pLabel->ButtonRedraw(false);
}

// The label remembers its item so that a click on it can open the item's information.
void ShowUseItemLabel(PCItem* pItem)
{
    UseItemVars& u = *gpUseItem;
    if (u.pLabel == nullptr || pItem == nullptr)
        return;
    u.pLabel->iImage = GetItemCursorImage(pItem->iItemNo);
    u.pLabel->iPart = 0;
    u.pLabel->iNormalFrame = u.pLabel->iPressedFrame = 0;
    u.pLabel->sImageWidth = u.pLabel->sImageHeight = -1;
    char16_t wzAmount[16] = {};
    UseItemAmountText(*pItem, wzAmount, 16, false);
    u.pLabel->caption.LabelSetText(wzAmount, UseItemFont());
    u.pLabel->ButtonRedraw(false);
    u.pLabelItem = pItem;
}

void UseItemFiltersEnabled(bool fEnabled)
{
    for (TextButton* pFilter : gpUseItem->apFilter)
        if (pFilter != nullptr)
        {
            pFilter->SetEnabled(fEnabled);
            pFilter->ButtonRedraw(false);
        }
}

// Switches the filter on and never off. A click on the filter button ends here as well, which
// selects the button again if the click had released it; the bit is cleared only when the panel is
// opened.
void UseItemSelectFilter()
{
    UseItemVars& u = *gpUseItem;
    TextButton* pFilter = u.apFilter[kUseUsableFilter];
    if (pFilter != nullptr)
    {
        pFilter->SetEnabled(true);
        pFilter->Select(false);
    }
    u.uiFilter |= kUseFilterUsable;
}

// Starts the list over for a source. The chosen item, the label and the character's pending target
// go first, since they may refer to records that have moved; a caller that wants to keep its place
// passes the item as pRemembered.
void FillUseItemList(INT32 iSource, const PCItem* pRemembered)
{
    UseItemVars& u = *gpUseItem;
    MGSTextBoxClear(kUseBuffer);
    MGSTextBoxClearSelectedLine(kUseBuffer);
    u.pUseItem = nullptr;
    ClearUseItemLabel();
    ForgetCharAsTarget(u.iChar);
    u.iSource = iSource;
    u.iHoverLine = kUseNone;
    if (iSource == kUseNone)
    {
        UseItemFiltersEnabled(false);
        u.snapshot.clear();
        return;
    }
    UseItemSelectFilter();
    u.uiCount = 0;
    u.iReuseLine = kUseNone;
    const INT32 iSize = UseItemSourceSize(iSource);
    bool fFull = false;
    // Usable items come first because the records are walked twice. With A and C usable and B not,
    // the lines read A, C, B; a full list ends both loops.
    for (INT32 iPass = 0; iPass < 2 && !fFull; ++iPass)
    {
        for (INT32 i = 0; i < iSize && !fFull; ++i)
            fFull = !AddUseItemLine(UseItemSourceRecord(iSource, i), pRemembered, iPass);
        if (iSource == kUseSourceParty && !fFull)
            MGSTextBoxSetTopLine(0);
    }
    if (iSource == kUseSourceChar && !fFull)
        MGSTextBoxSetTopLine(0);
    // Taken right after the pointers, so later comparisons are made against the contents the lines
    // were built from.
    u.snapshot = UseItemTakeSnapshot(iSource);
    if (u.apPanels[1] != nullptr)
        u.apPanels[1]->PanelAddDirtyRect(nullptr);
}

// The toggle of a source is selected and the other one deselected.
void UseItemChooseToggle(INT32 iSource)
{
    UseItemVars& u = *gpUseItem;
    TextButton* pOn = iSource == kUseSourceChar ? u.pChar : u.pParty;
    TextButton* pOff = iSource == kUseSourceChar ? u.pParty : u.pChar;
    if (pOn != nullptr)
        pOn->Select(false);
    if (pOff != nullptr)
        pOff->Deselect(false);
}

// With no remembered line, or one out of range, the list shows its beginning.
void UseItemScrollToReuse()
{
    const INT32 iLine = gpUseItem->iReuseLine;
    MGSTextBoxSetTopLine(iLine >= 0 && UINT32(iLine) < gpUseItem->uiCount ? UINT32(iLine) : 0);
}

// The item the review screen asked to use is remembered in the list of its
// source; an item on the cursor is listed alone, with no source chosen.
void FillRequestedUseItem()
{
    // A cursor item leaves iSource at none, which has two effects later:
    // UpdateUseItemSourceButtons disables both source buttons while that one line stands, and
    // CheckUseItemTarget compares no snapshot.
    UseItemVars& u = *gpUseItem;
    ItemUseRequest& r = gUseItemRequest;
    if (gStatus.fItemInCursor)
    {
        MGSTextBoxClear(kUseBuffer);
        UseItemSelectFilter();
        u.uiCount = 0;
        u.iReuseLine = kUseNone;
        // One of the two passes takes it: usable now or not.
        for (INT32 iPass = 0; iPass < 2; ++iPass)
            AddUseItemLine(&gStatus.CursorItem, &gStatus.CursorItem, iPass);
    }
    else if (r.ubSlotType == SLOT_TYPE_PARTY)
    {
        // The review screen asks for no party item in a fight.
        SR_ASSERT(!gXStatus.fCombatMode);
        UseItemChooseToggle(kUseSourceParty);
        FillUseItemList(kUseSourceParty, r.pItem);
    }
    else
    {
        UseItemChooseToggle(kUseSourceChar);
        FillUseItemList(kUseSourceChar, r.pItem);
    }
    UseItemScrollToReuse();
    // The request counts once. Later fillings, such as after a change of character, then take the
    // usual route.
    r.fRequested = 0;
}

// ---- choosing a line

void UseItemRefusalDone(CDialog*)
{
    // Has the band drawn again once the dialog over the screen is gone.
    MGSSetDirty(DIRTY_BOTTOM_PANEL);
}

void UseItemRefusalMessage(const char16_t* wzText)
{
    MGSMessageDialog(wzText, UseItemRefusalDone, true, false);
}

// The two quest items are offered where the level's region takes them.
bool UseItemSpecialQuestItem(PCItem* pItem)
{
    if (pItem->iItemNo != kUseSpecialItemA && pItem->iItemNo != kUseSpecialItemB)
        return false;
    GetLevelServices().UseOfferingItem(pItem);
    return true;
}

// The item goes onto the mouse cursor; one already there is stored first.
void UseItemOntoCursor(PCItem* pItem)
{
    // Works for an item of either source. If the cursor is taken, its item is stored first, and
    // the chosen one is picked up only if that really emptied the cursor.
    UseItemVars& u = *gpUseItem;
    PCRecord* pPC = PartyPC(u.iChar);
    if (gStatus.fItemInCursor)
    {
        SR_ASSERT(u.iChar != BAD_INDEX);
        // Index, item number and count are read before storing, because afterwards the record
        // behind pItem may hold a different item. If the item stood at index 4 and the number
        // there has changed, it is looked for at index 5, provided that index is still below the
        // new count.
        const INT32 iIndex = PartyInventoryIndex(pItem);
        const INT32 iItemNo = pItem->iItemNo;
        const UINT32 uiBefore = gStatus.uiPartyItemCount;
        PutCursorItemToPC(u.iChar, true);
        // Storing may have shifted the party inventory under the item: it
        // then stands in the record after the one it stood in.
        const UINT32 uiAfter = gStatus.uiPartyItemCount;
        if (u.iSource == kUseSourceParty && iIndex >= 0 && uiAfter != uiBefore && uiAfter != 0 &&
            gStatus.PartyItem[iIndex].iItemNo != iItemNo && UINT32(iIndex + 1) < uiAfter)
            pItem = &gStatus.PartyItem[iIndex + 1];
    }
    // An item on the cursor that fit nowhere stays there, and the chosen one
    // where it is.
    if (pItem->iItemNo >= 0 && gStatus.CursorItem.iItemNo < 0)
        MovePCItem(&gStatus.CursorItem, pItem, pPC, true);
}

// Carries out the choice of a line. The special tests run in order and the first that matches
// finishes the choice and closes the panel; any other item becomes the one being aimed. Lines out
// of range, including the -1 of a missing reuse line, are ignored.
void SelectUseItemLine(INT32 iLine)
{
    if (gpUseItem == nullptr)
        return;
    UseItemVars& u = *gpUseItem;
    if (iLine < 0 || UINT32(iLine) >= u.uiCount)
        return;
    SetTargetingMode(TARGETING_NONE);
    PCItem* pItem = u.apList[iLine];
    // Shown before the refusal test, so the player can still open the information of an item that
    // was turned down.
    ShowUseItemLabel(pItem);
    if (RefuseItemUseNow(u.iChar, pItem, UseItemRefusalMessage))
    {
        GetConversationServices().PlayPCQuote(PartyPC(u.iChar), kUseRefusalQuote, 0, kUseQuoteValue,
                                              kUseQuoteVolume);
        return;
    }
    // From here on CheckUseItemTarget may act on the item, so a refused one must not get this far.
    u.pUseItem = pItem;
    PCRecord* pPC = PartyPC(u.iChar);
    if (UseItemSpecialQuestItem(pItem))
    {
        // Closing destroys the state that u refers to, so this branch and the two below return at
        // once.
        CloseUseItemSelect();
        return;
    }
    if (ItemIsNonCombatUse(pItem))
    {
        UseItemOntoCursor(pItem);
        CloseUseItemSelect();
        return;
    }
    if (ItemIsSpellScroll(pPC, pItem))
    {
        LearnSpellFromItem(pPC, pItem);
        CloseUseItemSelect();
        return;
    }
    MGSTextBoxSetSelectedLine(iLine, kUseBuffer);
    MGSTextBoxClearHoverLine(kUseBuffer);
    MGSSetDirty(DIRTY_MESSAGE_BOX);
    // The targeting code asks the character's last item which item it aims.
    if (CharOrders* pOrders = CharOrderRecords(u.iChar))
        pOrders->lastItem.item.pItem = pItem;
    const ItemDBRecord* pRecord = ItemRecord(pItem);
    const INT32 iSpell = GetItemSpell(pItem);
    const bool fFriendly = pRecord != nullptr && (pRecord->ubType == 16 || pRecord->ubType == 21 ||
                                                  pRecord->ubType == 22);
    SelectDefaultTarget(GetSpellTableKind(iSpell, fFriendly), TargetKindForItem(pItem));
}

// ---- the controls

void UseItemShowInformation(PCItem* pItem)
{
    if (pItem == nullptr || pItem->iItemNo < 0)
        return;
    // The cursor is saved before the information opens, since RestoreInfoCursor puts back whatever
    // was saved last.
    SaveInfoCursor();
    MGSShowItemInfo(pItem, gpUseItem->iChar);
}

// Runs after the button has flipped its own state. A button found unselected was therefore the
// current source, clicked again, and is selected back without refilling; otherwise the other
// button is released and the list starts fresh.
void UseItemToggleClicked(INT32 iSource)
{
    UseItemVars& u = *gpUseItem;
    TextButton* pOn = iSource == kUseSourceChar ? u.pChar : u.pParty;
    TextButton* pOff = iSource == kUseSourceChar ? u.pParty : u.pChar;
    if (pOn == nullptr)
        return;
    if (!pOn->IsSelected())
    {
        // The chosen source stays chosen.
        pOn->Select(false);
        return;
    }
    if (pOff != nullptr)
        pOff->Deselect(false);
    FillUseItemList(iSource, nullptr);
}

void RunUseItemPending()
{
    if (gpUseItem == nullptr)
        return;
    const INT32 iKind = gpUseItem->iPending;
    // Cleared before the action runs: confirming destroys the state, and it must not be written to
    // after that.
    gpUseItem->iPending = USE_PENDING_NONE;
    switch (iKind)
    {
    case USE_PENDING_CHAR:
        UseItemToggleClicked(kUseSourceChar);
        break;
    case USE_PENDING_PARTY:
        UseItemToggleClicked(kUseSourceParty);
        break;
    case USE_PENDING_FILTER:
        UseItemSelectFilter();
        break;
    case USE_PENDING_LABEL:
        if (gpUseItem->pLabelItem != nullptr && gpUseItem->pLabel->iImage >= 0)
            UseItemShowInformation(gpUseItem->pLabelItem);
        break;
    case USE_PENDING_CONFIRM:
        UseItemConfirm();
        break;
    default:
        break;
    }
}

// Turns a control's report into a pending action. A right click counts only on the label, where it
// does the same as a left click; other controls that are not named here leave the pending action
// alone.
class UseItemListener final : public ControlListener
{
  public:
    void OnControl(ControlBase* pControl) override { Pend(pControl); }
    void OnControlRight(ControlBase* pControl) override
    {
        if (pControl == gpUseItem->pLabel)
            Pend(pControl);
    }

  private:
    static void Pend(ControlBase* pControl)
    {
        UseItemVars& u = *gpUseItem;
        if (pControl == u.pChar)
            u.iPending = USE_PENDING_CHAR;
        else if (pControl == u.pParty)
            u.iPending = USE_PENDING_PARTY;
        else if (pControl == u.apFilter[kUseUsableFilter])
            u.iPending = USE_PENDING_FILTER;
        else if (pControl == u.pLabel)
            u.iPending = USE_PENDING_LABEL;
        else if (pControl == u.pConfirm)
            u.iPending = USE_PENDING_CONFIRM;
    }
};
// One stateless listener serves all buttons and outlives them, so their pListener stays valid
// however often the panel is rebuilt.
UseItemListener gUseItemListener;

bool UseItemRegionCallback(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    if (gpUseItem == nullptr || pEvent == nullptr || pRegion == nullptr)
        return false;
    // A region may still name the panel of an earlier opening.
    const bool fOurs = std::any_of(std::begin(gpUseItem->apPanels), std::end(gpUseItem->apPanels),
                                   [pRegion](const std::unique_ptr<Panel>& pPanel) {
                                       return pPanel != nullptr && pPanel.get() == pRegion->pOwner;
                                   });
    if (!fOurs)
        return false;
    const UINT32 uiRegion = RegionNumber(pRegion);
    const bool fSource = uiRegion == kUseRegionChar || uiRegion == kUseRegionParty;
    // Right clicks on the two source buttons are left unhandled, so that whoever asks next may
    // take them.
    if (fSource && (pEvent->usType == RIGHT_BUTTON_DOWN || pEvent->usType == RIGHT_BUTTON_UP))
        return false;
    // The result is kept in a local, since the pending action that follows may destroy the panel
    // and its controls.
    const bool fHandled = ControlRegionCallback(pEvent, pRegion);
    RunUseItemPending();
    return fHandled;
}

void UseItemBindRegion(UINT32 uiRegion, Panel* pPanel, ControlBase* pControl)
{
    // The region carries the control's index within its panel, so the control must already belong
    // to pPanel when it is bound.
    SetRegionCallback(uiRegion, UseItemRegionCallback, UINT16(pPanel->PanelIndexOf(pControl)));
    SetRegionOwner(uiRegion, pPanel);
}

TextButton* UseItemButton(Panel* pPanel, INT32 iRegion, const ControlRect& r, INT32 iImage,
                          const INT32 (&aiFrames)[5])
{
    // Null on failed allocation, which the builder checks for each button. The rectangle is
    // relative to the panel and not to the screen.
    auto* pButton = new (std::nothrow)
        TextButton(pPanel, iRegion, r.x1, r.y1, r.x2, r.y2, iImage, 0, aiFrames[0], aiFrames[1],
                   aiFrames[2], aiFrames[3], aiFrames[4]);
    if (pButton != nullptr)
        pButton->pListener = &gUseItemListener;
    return pButton;
}

bool UseItemEnableRegions(bool fOn)
{
    if (!fOn)
    {
        // Closing switches off the panel's own set, the four text regions and the message box set.
        // Opening switches them on and then turns the tab regions off, which would otherwise let
        // the player switch buffers under the list.
        DisableRegionSet(SET_USE_ITEM);
        for (UINT32 r = kUseFirstTextRegion; r <= kUseLastTextRegion; ++r)
            DisableRegion(r);
        DisableRegionSet(SET_MESSAGE_BOX);
        return true;
    }
    EnableRegionSet(SET_MESSAGE_BOX);
    for (UINT32 r = kUseFirstTextRegion; r <= kUseLastTextRegion; ++r)
        EnableRegion(r);
    for (UINT32 r = kUseFirstTabRegion; r <= kUseLastTabRegion; ++r)
        DisableRegion(r);
    EnableRegionSet(SET_USE_ITEM);
    return true;
}

// The pointers are cleared right after the panels go, so checks against null elsewhere keep
// telling whether a control exists.
void FreeUseItemControls()
{
    UseItemVars& u = *gpUseItem;
    for (std::unique_ptr<Panel>& pPanel : u.apPanels)
        pPanel.reset();
    u.pChar = u.pParty = u.pLabel = u.pMiddle = u.pConfirm = nullptr;
    std::fill(std::begin(u.apFilter), std::end(u.apFilter), nullptr);
}

// ---- the list under the mouse

bool UseItemRowAt(INT32 y, INT32* piRow)
{
    // Rows are 11 pixels high: 25 pixels below the text's top is 25 / 11 = row 2. The bottom edge
    // is exclusive, and space below the last shown line is no row. piRow is written only on
    // success.
    if (gpMGSV == nullptr || y < gpMGSV->iTextTop || y >= gpMGSV->iTextBottom)
        return false;
    const INT32 iRow = (y - gpMGSV->iTextTop) / kUseLineHeight;
    if (iRow < 0 || UINT32(iRow) >= MGSTextBoxLinesShown(kUseBuffer))
        return false;
    *piRow = iRow;
    return true;
}

INT32 UseItemTopLine()
{
    return gpMGSV != nullptr ? INT32(gpMGSV->uiTopLine[kUseBuffer]) : 0;
}
} // namespace

// ---- opening and closing -------------------------------------------------------------------

bool MGSBuildUseItemControls()
{
    // Needs gpUseItem. It stops at the first control that cannot be made and leaves the rest null;
    // the caller then closes the panel, which frees what was built.
    UseItemVars& u = *gpUseItem;
    for (INT32 p = 0; p < 3; ++p)
    {
        u.apPanels[p].reset(new (std::nothrow) Panel(
            kUsePanelX[p][0], kUseBandTop, kUsePanelX[p][1], kUseBandBottom, kUseImageBand, 0, p));
        if (u.apPanels[p] == nullptr)
            return false;
    }
    Panel* pLeft = u.apPanels[0].get();
    Panel* pRight = u.apPanels[2].get();
    u.pChar =
        UseItemButton(pLeft, INT32(kUseRegionChar), kUseCharRect, kUseImageSources, kUseCharFrames);
    u.pParty = UseItemButton(pLeft, INT32(kUseRegionParty), kUsePartyRect, kUseImageSources,
                             kUsePartyFrames);
    if (u.pChar == nullptr || u.pParty == nullptr)
        return false;
    u.pChar->ButtonAddStyle(BUTTON_TOGGLE);
    u.pParty->ButtonAddStyle(BUTTON_TOGGLE);
    UseItemBindRegion(kUseRegionChar, pLeft, u.pChar);
    UseItemBindRegion(kUseRegionParty, pLeft, u.pParty);
    // The label takes screen coordinates, so the panel's corner is added: with the left panel at
    // 23, 358 the caption begins at 27, 362.
    u.caption.LabelInit({pLeft->x1 + kUseCaptionRect.x1, pLeft->y1 + kUseCaptionRect.y1,
                         pLeft->x1 + kUseCaptionRect.x2, pLeft->y1 + kUseCaptionRect.y2},
                        GameTextOrEmpty(kUseCaptionText), UseItemFont(),
                        LABEL_CENTRE | LABEL_VCENTRE | LABEL_SINGLE_LINE, LABEL_DEFAULT_SHADE);
    const INT32 aiNoFrames[5] = {NO_FRAME, NO_FRAME, NO_FRAME, NO_FRAME, NO_FRAME};
    // Built without an image or frames; ShowUseItemLabel supplies the picture of the chosen item.
    u.pLabel = UseItemButton(pRight, INT32(kUseRegionLabel), kUseLabelRect, kUseNone, aiNoFrames);
    if (u.pLabel == nullptr)
        return false;
    UseItemBindRegion(kUseRegionLabel, pRight, u.pLabel);
    for (INT32 i = 0; i < kUseFilterCount; ++i)
    {
        // Each filter owns five consecutive frames, the last two passed in swapped order: filter 2
        // starts at 10 and gets 10, 11, 12, 14, 13.
        const INT32 g = 5 * i;
        const INT32 aiFrames[5] = {g, g + 1, g + 2, g + 4, g + 3};
        const ControlRect r = {kUseFilterPos[i][0], kUseFilterPos[i][1],
                               kUseFilterPos[i][0] + kUseFilterSide,
                               kUseFilterPos[i][1] + kUseFilterSide};
        // Only the usable filter gets a mouse region. The other five are drawn but have none
        // bound, so no click reaches them through this panel.
        const bool fOnRegion = i == kUseUsableFilter;
        u.apFilter[i] = UseItemButton(pRight, fOnRegion ? INT32(kUseRegionFilter) : NO_REGION, r,
                                      kUseImageFilters, aiFrames);
        if (u.apFilter[i] == nullptr)
            return false;
        if (i != 0)
            u.apFilter[i]->ButtonAddStyle(BUTTON_TOGGLE);
        if (fOnRegion)
            UseItemBindRegion(kUseRegionFilter, pRight, u.apFilter[i]);
    }
    u.pMiddle = UseItemButton(pRight, NO_REGION, kUseMiddleRect, kUseImageMiddle, kUseMiddleFrames);
    u.pConfirm = UseItemButton(pRight, INT32(kUseRegionConfirm), kUseConfirmRect, kUseImageConfirm,
                               kUseConfirmFrames);
    if (u.pMiddle == nullptr || u.pConfirm == nullptr)
        return false;
    UseItemBindRegion(kUseRegionConfirm, pRight, u.pConfirm);
    // Enabled last, when no further step can fail.
    for (std::unique_ptr<Panel>& pPanel : u.apPanels)
        pPanel->PanelEnable(true);
    return true;
}

// Opens the panel for a slot. The band is taken over and its regions enabled before the controls
// are built, so that CloseUseItemSelect can undo all of it if building fails. The list is filled
// only after the old state is reset.
void OpenUseItemSelect(INT32 iSlot)
{
    if (gpMGSV == nullptr)
        return;
    // Cleared first, because a set flag makes CloseUseItemSelect return without closing, including
    // on the failure path below.
    gfUseItemApplyingTarget = 0;
    MGSCloseSubpanel(false);
    if (gpUseItem == nullptr)
    {
        gpUseItem.reset(new (std::nothrow) UseItemVars());
        if (gpUseItem == nullptr)
        {
            DEBUG_MSG("OpenUseItemSelect: ERROR - the panel's state could not be made");
            return;
        }
    }
    if (gXStatus.fNPCInteractionMode)
        GetConversationServices().EndNPCInteraction();
    UseItemVars& u = *gpUseItem;
    MGSPanelOpenBand(&gXStatus.fItemSelectMode, &u.iSavedLayout);
    UseItemEnableRegions(true);
    gpMGSV->fFollowNewest = 0;
    if (!MGSBuildUseItemControls())
    {
        DEBUG_MSG("OpenUseItemSelect: ERROR - the panel's controls could not be made");
        CloseUseItemSelect();
        return;
    }
    MGSTextBoxSetAreaHandler(UseItemListTextCallback);
    // The state may be left from an earlier opening, so the fields are reset here and not left to
    // the constructor.
    u.iChar = kUseNone;
    u.iSource = kUseNone;
    u.uiCount = 0;
    std::fill(std::begin(u.apList), std::end(u.apList), nullptr);
    u.iReuseLine = kUseNone;
    u.uiFilter = 0;
    u.pUseItem = u.pLabelItem = nullptr;
    u.iHoverLine = kUseNone;
    u.sMouseX = u.sMouseY = -1;
    UseItemFiltersEnabled(false);
    u.pMiddle->SetEnabled(false);
    MGSSetDirty(kUseBandBits);
    // May close the panel and free the state; u must not be used after this call.
    FillUseItemPanel(iSlot);
    if (gpUseItem == nullptr)
        return; // the character could not act: the panel closed again
    ForgetCharAsTarget(iSlot);
    MGSPauseWorld();
}

// Takes the panel down and gives the band, the world and the message box back. It may be called
// when nothing is open; then only the mode flag and the request are cleared.
void CloseUseItemSelect()
{
    if (gfUseItemApplyingTarget)
        return;
    if (gpUseItem == nullptr)
    {
        gXStatus.fItemSelectMode = 0;
        MGSClearItemUseRequest();
        return;
    }
    UseItemEnableRegions(false);
    SetTargetingMode(TARGETING_NONE);
    MGSTextBoxClear(kUseBuffer);
    if (gpMGSV != nullptr)
        gpMGSV->fFollowNewest = 1;
    MGSTextBoxSetAreaHandler(nullptr);
    // Copied out because the state is gone by the time the band is restored.
    const INT32 iSavedLayout = gpUseItem->iSavedLayout;
    FreeUseItemControls();
    gpUseItem.reset();
    gpUseItemConsidered = nullptr;
    gXStatus.fItemSelectMode = 0;
    MGSPanelRestoreBand(iSavedLayout);
    // Buffer 1 is shown in combat, buffer 0 otherwise, in place of the item list.
    MGSTextBoxSelectBuffer(gXStatus.fCombatMode ? 1 : 0);
    MGSSetDirty(kUseBandBits);
    MGSResumeWorld();
    MGSClearItemUseRequest();
    // A lock or trap panel that made way for the item list comes back, a null trigger meaning the
    // pending one. With a screen change on its way neither is opened.
    if (!ScreenChangePending())
    {
        if (gMGSModes.fLockPickPending)
            OpenLockPanel(nullptr);
        else if (gMGSModes.fTrapDisarmPending)
            OpenTrapPanel(nullptr);
    }
    if (gMGSModes.fJournalReturn && GetPendingScreen() != kUseInfoScreen)
    {
        // The conversation handed over to the panel and takes the band back.
        gMGSModes.fJournalReturn = 0;
        GetConversationServices().ResumeNPCInteraction();
    }
}

void MGSCloseUseItem()
{
    CloseUseItemSelect();
}

void MGSUseItemRegions()
{
    // Switches the regions back on only while the panel is open, so it does nothing for a closed
    // one.
    if (gpUseItem != nullptr && gXStatus.fItemSelectMode)
        UseItemEnableRegions(true);
}

// ---- filling -------------------------------------------------------------------------------

void FillUseItemPanel(INT32 iSlot)
{
    // Decides what to list, in order: a request from the review screen, the item of an action
    // already queued, the source used so far, and last the character's own items. A character who
    // cannot act closes the panel, so callers must test gpUseItem afterwards.
    if (gpUseItem == nullptr)
        return;
    if (!CharCanAct(iSlot))
    {
        CloseUseItemSelect();
        return;
    }
    UseItemVars& u = *gpUseItem;
    u.iChar = iSlot;
    if (gUseItemRequest.fRequested)
    {
        FillRequestedUseItem();
        return;
    }
    if (CharItemActionValid(iSlot) && CanUseItemNow(iSlot, gXStatus.XCharLink[iSlot].pItemUse))
    {
        PCItem* pQueued = gXStatus.XCharLink[iSlot].pItemUse;
        const XCharRecord* pXChar = PartyXChar(iSlot);
        // The queued item is looked for in the party's inventory only outside combat, as
        // UpdateUseItemSourceButtons would switch to the character's own list in a fight anyway.
        const INT32 iSource =
            pXChar != nullptr && pXChar->ubItemSlotType == SLOT_TYPE_PARTY && !gXStatus.fCombatMode
                ? kUseSourceParty
                : kUseSourceChar;
        UseItemChooseToggle(iSource);
        FillUseItemList(iSource, pQueued);
        UseItemScrollToReuse();
        // The queued item is merely highlighted, not chosen: a click or UseReuseItemLine is still
        // needed to aim it.
        if (u.iReuseLine >= 0 && UINT32(u.iReuseLine) < u.uiCount)
            MGSTextBoxSetHoverLine(u.iReuseLine, kUseBuffer);
        MGSSetDirty(DIRTY_MESSAGE_BOX);
        return;
    }
    // Changing the character keeps the source, so going through the party with the party inventory
    // open stays there.
    if (u.iSource != kUseNone)
    {
        FillUseItemList(u.iSource, nullptr);
        return;
    }
    u.pChar->Select(false);
    if (u.pChar->IsSelected())
    {
        u.pParty->Deselect(false);
        FillUseItemList(kUseSourceChar, nullptr);
    }
}

// Lists the source again without remembering an item, which also drops the chosen item and its
// target. A lone cursor item has no source and is left alone.
void RefreshUseItemList()
{
    if (gpUseItem == nullptr || gpUseItem->iSource == kUseNone)
        return;
    FillUseItemList(gpUseItem->iSource, nullptr);
    MGSSetDirty(DIRTY_BOTTOM_PANEL);
}

// ---- each frame ----------------------------------------------------------------------------

void UpdateUseItemSourceButtons()
{
    // Brings the source buttons in line with the situation on each draw. In combat it may refill
    // the list, and it redraws a button only when its enabled state really changes.
    UseItemVars& u = *gpUseItem;
    if (u.pChar == nullptr || u.pParty == nullptr)
        return;
    // No source with one line is the case of the cursor item, where there is nothing to switch
    // between.
    if (u.iSource == kUseNone && u.uiCount == 1)
    {
        u.pChar->SetEnabled(false);
        u.pParty->SetEnabled(false);
        return;
    }
    if (gXStatus.fCombatMode)
    {
        // The party inventory is out of reach in a fight.
        if (!u.pChar->IsSelected())
        {
            u.pChar->Select(false);
            u.pParty->Deselect(false);
            FillUseItemList(kUseSourceChar, nullptr);
        }
        if (u.pParty->fEnabled)
        {
            u.pParty->SetEnabled(false);
            u.pParty->ButtonRedraw(false);
        }
        return;
    }
    for (TextButton* pToggle : {u.pChar, u.pParty})
        if (!pToggle->fEnabled)
        {
            pToggle->SetEnabled(true);
            pToggle->ButtonRedraw(false);
        }
}

// Completes the use once a target is there. It does nothing while a modal dialog is up or the item
// cannot be used by the selected character.
void CheckUseItemTarget()
{
    if (gpUseItem == nullptr || !gXStatus.fItemSelectMode)
        return;
    UseItemVars& u = *gpUseItem;
    // The list holds pointers into the records: any move of the items under
    // it lists the source again.
    if (u.iSource != kUseNone && !UseItemSnapshotsEqual(u.snapshot, UseItemTakeSnapshot(u.iSource)))
    {
        RefreshUseItemList();
        return;
    }
    PCItem* pItem = u.pUseItem;
    const INT32 iSlot = gStatus.iSelectedCharacter;
    if (pItem == nullptr || MGSHasModalDialog() || !CanUseItemNow(iSlot, pItem) ||
        !ItemTargetChosen(iSlot, pItem))
        return;
    // Applying the target may ask for the panel to close. The flag turns that into nothing, so the
    // panel stays until the item has been queued below.
    gfUseItemApplyingTarget = 1;
    ApplyPendingTargetToSelected();
    gfUseItemApplyingTarget = 0;
    CharQueueItemUse(PartyPC(iSlot), pItem);
    // Queueing may have closed the panel already.
    if (gpUseItem == nullptr)
        return;
    if (pItem->iItemNo >= 0 && GetItemSpell(pItem) == kUseSpellRecall)
        return; // the character's information view opens and closes the panel
    CloseUseItemSelect();
}

void DrawUseItemPanel(bool fForce)
{
    if (gpUseItem == nullptr)
        return;
    // Runs before the panels are drawn, so a refilled list is drawn in the same frame.
    UpdateUseItemSourceButtons();
    if (gpUseItem == nullptr)
        return;
    UseItemVars& u = *gpUseItem;
    for (INT32 p = 0; p < 3; ++p)
    {
        Panel* pPanel = u.apPanels[p].get();
        if (pPanel == nullptr || !pPanel->fVisible)
            continue;
        // Read before PanelDraw, since the list's text has to be drawn again over the middle panel
        // whenever that panel was repainted.
        const bool fDirty = fForce || pPanel->fDirty || pPanel->fChildrenDirty;
        if (fForce)
            pPanel->PanelAddDirtyRect(nullptr);
        pPanel->PanelDraw();
        if (p == 0)
            u.caption.LabelDraw(0, true, FRAME_BUFFER);
        if (p == 1 && fDirty)
            MGSTextBoxDraw();
    }
    // Last, because it may close the panel and free everything u and the panel pointers refer to.
    CheckUseItemTarget();
}

void UseItemPanelDirty()
{
    if (gpUseItem != nullptr && gpUseItem->apPanels[1] != nullptr)
        gpUseItem->apPanels[1]->PanelAddDirtyRect(nullptr);
}

void UseItemListHoverAt(INT32 y, bool fForce)
{
    if (gpUseItem == nullptr)
        return;
    UseItemVars& u = *gpUseItem;
    INT32 iRow = kUseNone;
    if (!UseItemRowAt(y, &iRow) || (iRow == u.iHoverLine && !fForce))
        return;
    MGSTextBoxClearHoverLine(kUseBuffer);
    const INT32 iLine = UseItemTopLine() + iRow;
    if (iLine >= 0 && UINT32(iLine) < u.uiCount)
        MGSTextBoxSetHoverLine(iLine, kUseBuffer);
    MGSSetDirty(DIRTY_MESSAGE_BOX);
    u.iHoverLine = iRow;
}

// Handles the mouse over the list's text and returns true for each event it knows, even when
// nothing comes of it. A release acts only if its press was seen here, so a button pressed
// elsewhere and let go over the list chooses nothing.
bool UseItemListTextCallback(const InputEvent* pEvent, INT32 x, INT32 y)
{
    if (gpUseItem == nullptr || pEvent == nullptr)
        return false;
    UseItemVars& u = *gpUseItem;
    switch (pEvent->usType)
    {
    case LEFT_BUTTON_DOWN:
        u.fLeftHeld = 1;
        return true;
    case LEFT_BUTTON_UP:
    {
        if (!u.fLeftHeld)
            return true;
        u.fLeftHeld = 0;
        // A left click takes the highlighted line, while the right click below works out its line
        // from y.
        const INT32 iLine = MGSTextBoxGetHoverLine(kUseBuffer);
        if (iLine >= 0)
            SelectUseItemLine(iLine);
        return true;
    }
    case RIGHT_BUTTON_DOWN:
        u.fRightHeld = 1;
        return true;
    case RIGHT_BUTTON_UP:
    {
        if (!u.fRightHeld)
            return true;
        u.fRightHeld = 0;
        INT32 iRow = kUseNone;
        if (!UseItemRowAt(y, &iRow))
            return true;
        const INT32 iLine = UseItemTopLine() + iRow;
        if (iLine >= 0 && UINT32(iLine) < u.uiCount)
            UseItemShowInformation(u.apList[iLine]);
        return true;
    }
    case MOUSE_POS:
        // Repeated events from a resting mouse are dropped, so they do not replace a highlight
        // that FillUseItemPanel has set.
        if (x == u.sMouseX && y == u.sMouseY)
            return true;
        u.sMouseX = INT16(x);
        u.sMouseY = INT16(y);
        UseItemListHoverAt(y, false);
        return true;
    default:
        return false;
    }
}

// Chooses the remembered line as if it had been clicked, with the same refusals and the same
// possible closing.
void UseReuseItemLine()
{
    if (gpUseItem != nullptr)
        SelectUseItemLine(gpUseItem->iReuseLine);
}

// The item set from outside wins over the one chosen in the list; null when neither exists.
const PCItem* UseItemConsidered()
{
    if (gpUseItemConsidered != nullptr)
        return gpUseItemConsidered;
    return gpUseItem != nullptr ? gpUseItem->pUseItem : nullptr;
}

void SetUseItemConsidered(const PCItem* pItem)
{
    gpUseItemConsidered = pItem;
}

void SetUseItemSavedLayout(INT32 iLayout)
{
    // Replaces the layout that CloseUseItemSelect will restore; ignored while the panel is closed.
    if (gpUseItem != nullptr)
        gpUseItem->iSavedLayout = iLayout;
}

// Closes the panel without queueing the item. The slot's target bits are cleared after the panel
// is gone.
void UseItemConfirm()
{
    const INT32 iSlot = gStatus.iSelectedCharacter;
    CloseUseItemSelect();
    ClearCharTargetBits(iSlot);
}

void SaveInfoCursor()
{
    // There is one place for the cursor, so a second save before the restore overwrites the first.
    giUseItemSavedCursor = gXStatus.iCurrentCursor;
}

void RestoreInfoCursor(CDialog*)
{
    SetCurrentCursor(giUseItemSavedCursor);
    MGSSetDirty(DIRTY_ALL);
}

void UseItemSelectLine(INT32 iLine)
{
    SelectUseItemLine(iLine);
}

// ---- the item-use request of the review screen ----------------------------------------------

void MGSRequestItemUse(INT32 iSlot, PCItem* pItem)
{
    ItemUseRequest& r = gUseItemRequest;
    // An old request is wiped first, so a null item or a slot out of range leaves none behind.
    r = ItemUseRequest{};
    if (pItem == nullptr || iSlot < 0 || iSlot >= INT32(MAX_CHARS))
        return;
    r.fRequested = 1;
    r.pItem = pItem;
    r.bChar = INT8(iSlot);
    // The slot type found here decides which inventory FillRequestedUseItem lists.
    LocatePCItem(iSlot, pItem, &r.ubSlotType, &r.sSlotIndex);
}

void MGSClearItemUseRequest()
{
    gUseItemRequest = ItemUseRequest{};
}

const ItemUseRequest& MGSItemUseRequest()
{
    return gUseItemRequest;
}

void MGSOpenRequestedItemUse()
{
    // Opens the panel for the requested character and chooses the requested item at once. A
    // character who cannot act loses the request, so it does not come up again later.
    if (!gUseItemRequest.fRequested)
        return;
    const INT32 iSlot = gUseItemRequest.bChar;
    if (!CharCanAct(iSlot))
    {
        MGSClearItemUseRequest();
        return;
    }
    MGSSelectCharacter(iSlot);
    OpenUseItemSelect(iSlot);
    // Opening can fail or close again, and then there is no line to choose.
    if (gpUseItem != nullptr && gXStatus.fItemSelectMode)
        UseReuseItemLine();
}

// ---- what tests read -----------------------------------------------------------------------

UseItemPanelView GetUseItemPanelView()
{
    // A closed panel gives the default view. The item pointers are copied as they are and hold
    // only until the inventory moves.
    UseItemPanelView view;
    if (gpUseItem == nullptr)
        return view;
    const UseItemVars& u = *gpUseItem;
    view.fOpen = gXStatus.fItemSelectMode != 0;
    view.iChar = u.iChar;
    view.iSource = u.iSource;
    view.uiCount = u.uiCount;
    std::copy(std::begin(u.apList), std::end(u.apList), view.apList);
    view.uiFilter = u.uiFilter;
    view.pUseItem = u.pUseItem;
    view.pLabelItem = u.pLabelItem;
    view.fCharSelected = u.pChar != nullptr && u.pChar->IsSelected();
    view.fPartySelected = u.pParty != nullptr && u.pParty->IsSelected();
    view.fPartyEnabled = u.pParty != nullptr && u.pParty->fEnabled;
    if (u.pLabel != nullptr && u.pLabel->caption.LabelText() != nullptr)
        view.label = u.pLabel->caption.LabelText();
    return view;
}

ControlRect UseItemSourceScreenRect(INT32 iSource)
{
    // An empty rectangle stands for a closed panel or a button that was not built.
    if (gpUseItem == nullptr)
        return {0, 0, 0, 0};
    const TextButton* pButton = iSource == kUseSourceParty ? gpUseItem->pParty : gpUseItem->pChar;
    return pButton != nullptr ? pButton->ScreenRect() : ControlRect{0, 0, 0, 0};
}

ControlRect UseItemConfirmScreenRect()
{
    if (gpUseItem == nullptr || gpUseItem->pConfirm == nullptr)
        return {0, 0, 0, 0};
    return gpUseItem->pConfirm->ScreenRect();
}

INT32 UseItemListLineY(INT32 iLine)
{
    if (gpMGSV == nullptr)
        return 0;
    const INT32 iRow = iLine - UseItemTopLine();
    return gpMGSV->iTextTop + iRow * kUseLineHeight + kUseLineHeight / 2;
}
