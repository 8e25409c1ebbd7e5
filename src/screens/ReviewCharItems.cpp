// The review-character screen's items page: the information block, the
// carried and equipment slots, the party inventory with its filters and
// scroll bar, the swap buttons, and what clicks on items and the item
// action buttons do.

#include <algorithm>
#include <cstring>
#include <string>

#include "combat/CombatActions.h"
#include "combat/SourceTarget.h"
#include "combat/SpellBooks.h"
#include "combat/SpellCasts.h"
#include "combat/Targeting.h"
#include "game/Abilities.h"
#include "game/ConditionsEnchantments.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/GameplayMods.h"
#include "game/HealthStaminaMana.h"
#include "game/NPCManager.h"
#include "game/PCItem.h"
#include "game/Strings.h"
#include "game/UtilityFunctions.h"
#include "mainscreen/MGSUseItem.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Font.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/Sound.h"
#include "platform/VideoHost.h"
#include "platform/VideoSurface.h"
#include "render/Video2.h"
#include "screens/ReviewCharInternal.h"
#include "services/CombatServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "ui/Controls.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/VideoObjectManager.h"
#include "ui/dialogs/AssayDialog.h"
#include "ui/dialogs/DialogInterface.h"
#include "ui/dialogs/QuantityDialog.h"

namespace
{
// Draws the items page from two sets of redraw bits, runs its buttons and carries out what happens
// when an item is clicked, used, split or cast on. Region events reach ItemSlotEvent, which finds
// the item record and calls RCSItemSlotClick; that tests the rules, acts by the current action
// mode and ends in Refresh or a full redraw request. The shared state is the RCSState record, the
// cursor item in gStatus and the wanted-item globals. The party list holds inventory indices, so
// it has to be rebuilt after items or filters change and before the page is drawn.
constexpr INT32 IMAGE_ITEM_PAGE = 276;
constexpr INT32 IMAGE_HIGHLIGHTS = 277;
constexpr INT32 IMAGE_GOLD = 280;
constexpr INT32 IMAGE_UNUSABLE = 282;
constexpr INT32 IMAGE_UNIDENTIFIED = 283;
constexpr INT32 IMAGE_AC_OVAL = 284;
constexpr INT32 IMAGE_EXPERIENCE_BAR = 285;
constexpr INT32 IMAGE_SWAP = 286;
constexpr INT32 IMAGE_FILTERS = 287;
constexpr INT32 IMAGE_SECONDARY_OCCUPIED = 326;
constexpr INT32 IMAGE_SLOT_BACK = 438;
constexpr INT32 IMAGE_SMALL_REALMS = 403;
// The two quest items the main game screen uses even though they are of the
// kinds a player otherwise takes onto the cursor.
constexpr INT32 kReviewQuestItemA = 435;
constexpr INT32 kReviewQuestItemB = 451;
// Frames within IMAGE_HIGHLIGHTS for the carried and party boxes. The equipment slots use other
// frames of the same image, counted from the iHighlight value of their table row.
constexpr INT32 FRAME_HOVER = 48;
constexpr INT32 FRAME_CURSED = 50;

constexpr INT32 TEXT_INFO_TITLE = 2329;
constexpr INT32 TEXT_EXPERIENCE = 2330;
constexpr INT32 TEXT_GOAL = 2331;
// First of three consecutive texts. DrawInfoBlock adds 0 to 2 for the hit point, stamina and load
// rows, so those numbers have to stay together.
constexpr INT32 TEXT_HP = 2332;
constexpr INT32 TEXT_ATTRIBUTES = 2335;
constexpr INT32 TEXT_LOAD_FIRST = 2238;
constexpr INT32 TEXT_LOAD_SECOND = 2239;
constexpr INT32 TEXT_ROW_2336 = 2336;
constexpr INT32 TEXT_ARMOUR = 2337;
constexpr INT32 TEXT_CARRIED = 2345;
constexpr INT32 TEXT_PARTY_ITEMS = 2346;
constexpr INT32 TEXT_BEFORE_GAME = 2302;
constexpr INT32 TEXT_NO_SWAP_NOW = 2305;
constexpr INT32 TEXT_EQUIP_KIND = 2306;
constexpr INT32 TEXT_NOT_EQUIP_PHASE = 2304;
constexpr INT32 TEXT_DEAD = 2309;
constexpr INT32 TEXT_STONE = 2310;
constexpr INT32 TEXT_UNCONSCIOUS = 2311;
constexpr INT32 TEXT_CONDITION_HOLDS = 2312;
constexpr INT32 TEXT_CANNOT_REMOVE = 2313;
constexpr INT32 TEXT_SWAP_CURSED = 2324;
constexpr INT32 TEXT_SWAP_CANNOT_ACT = 2325;
constexpr INT32 TEXT_SPLIT_DROPPED = 2323;
// Indexed by attribute number. The last two entries are not in numeric order, so the table cannot
// be replaced by adding the index to 2338: attribute 5 takes text 2344 and attribute 6 takes 2343.
constexpr INT32 TEXT_ATTRIBUTE_NAMES[ATTR_COUNT] = {2338, 2339, 2340, 2341, 2342, 2344, 2343};
// Base of the equipment slot names: ShowItemTooltip adds the slot number, so slot 4 reads text
// 1079.
constexpr INT32 TEXT_SLOT_NAMES = 1075;
constexpr INT32 TEXT_SPELL_ALREADY_KNOWN = 2350;
constexpr UINT8 USE_TYPE_SPELL = 3;

constexpr UINT32 CONDITION_DEAD = 19;
constexpr UINT32 CONDITION_STONE = 14;
constexpr UINT32 CONDITION_UNCONSCIOUS = 13;
constexpr INT32 ACTION_EQUIP = 9;
constexpr INT32 TARGETING_ITEM = 6;
constexpr UINT8 ITEM_FLAG_NO_SPLIT = 2;

// Picture frame per realm for a character who has points in it. A realm with no maximum takes its
// entry in REALM_FRAME_COUNTS as the frame instead.
constexpr INT32 REALM_STILL_FRAMES[6] = {3, 8, 8, 1, 14, 11};
constexpr INT32 REALM_FRAME_COUNTS[6] = {22, 18, 14, 21, 16, 24};

// Screen rectangle of an equipment slot, its base frame in the highlight image, its frame in the
// unidentified image, and the anchor of its name box. With fNameRight set, iNameX is the right
// edge of the box and not the left one.
struct EquipSlotShape
{
    INT32 x, y, w, h, iHighlight, iSign, iNameX, iNameY;
    bool fNameRight;
};
// Rows follow the slot numbers. The table serves drawing, the name overlay and the mouse regions
// alike, so moving a slot here moves all three. iHighlight starts a run of four frames: +0
// hovered, +1 the cursor item would fit, +2 known curse, +3 plain. For slot 1 these are frames 40
// to 43.
constexpr EquipSlotShape EQUIP_SLOTS[SLOT_COUNT] = {
    {188, 176, 45, 57, 0, 1, 238, 193, false},   {431, 198, 40, 40, 40, 8, 426, 222, true},
    {431, 241, 40, 40, 36, 8, 426, 241, true},   {376, 176, 38, 73, 44, 9, 371, 176, true},
    {134, 241, 57, 58, 4, 2, 196, 284, false},   {387, 257, 35, 43, 32, 7, 382, 267, true},
    {158, 308, 34, 101, 12, 3, 160, 308, false}, {400, 308, 34, 72, 24, 6, 432, 308, true},
    {121, 308, 34, 101, 8, 3, 123, 340, false},  {437, 308, 34, 72, 28, 6, 465, 340, true},
    {203, 359, 34, 77, 16, 4, 242, 399, false},  {362, 378, 26, 58, 20, 5, 357, 415, true},
};
// The equipment slots that show the armour value of a body area.
constexpr INT32 ARMOUR_SLOTS[5] = {0, 4, 5, 10, 11};
// Parallel to ARMOUR_SLOTS. The areas are not in slot order: slot 5 shows area 3 and slot 10 shows
// area 2.
constexpr INT32 ARMOUR_AREAS[5] = {0, 1, 3, 2, 4};

// Filter buttons 0-5 act on filters 2, 3, 5, 4, 0, 1; button 6 sorts.
constexpr INT32 FILTER_OF_BUTTON[6] = {2, 3, 5, 4, 0, 1};
// Offset of a button within the filter panel and its first picture frame. The button takes five
// frames, iNormal to iNormal + 4, so two buttons' values must lie at least five apart.
struct FilterButtonShape
{
    INT32 y, iNormal;
};
constexpr FilterButtonShape FILTER_BUTTONS[7] = {{0, 0},    {25, 15},  {75, 20}, {50, 5},
                                                 {108, 10}, {142, 40}, {176, 30}};

// Guards the indexing of party members. A negative slot stands for nobody, as when
// giCasterCharSlot is reset to -1 after a cast.
bool SlotValid(INT32 iSlot)
{
    return iSlot >= 0 && iSlot < static_cast<INT32>(MAX_CHARS);
}

INT32 CarriedX(INT32 n)
{
    return n % 2 == 0 ? 11 : 60;
}
// Carried and party slots both run in two columns, left to right and then down, 57 pixels a row.
// Slot 5 is in the right column of the third row: 192 + 57 * 2 = 306.
INT32 SlotRowY(INT32 n)
{
    return 192 + 57 * (n / 2);
}
INT32 PartyX(INT32 n)
{
    return n % 2 == 0 ? 512 : 561;
}

// Null for an empty item, so the tests below that begin with this lookup come out false for an
// empty slot without a check of their own.
const ItemDBRecord* RecordOf(const PCItem& item)
{
    return PCItemIsEmpty(item) ? nullptr : ItemRecord(&item);
}

// The count has to be at least 2, so one piece can be taken off and something still remains in the
// slot.
bool ItemIsSplittable(const PCItem& item)
{
    const ItemDBRecord* pRecord = RecordOf(item);
    return pRecord != nullptr && pRecord->ubMultiKind == MULTI_STACK &&
           (pRecord->ubFlags & ITEM_FLAG_NO_SPLIT) == 0 && item.ubCount >= 2;
}

// Item types 2 and 4 are let through where combat otherwise forbids a change: in RCSItemSlotClick,
// on the split button and in the split mode's cursor test.
bool ItemIsQuickKind(const PCItem& item)
{
    const ItemDBRecord* pRecord = RecordOf(item);
    return pRecord != nullptr && (pRecord->ubType == 2 || pRecord->ubType == 4);
}

// Looks at the curse flag of the item's type and at whether this item's curse has come to light.
// Where the item lies is not tested, so carried and party boxes show the cursed frame as well.
bool CursedAndWorn(const PCItem& item)
{
    const ItemDBRecord* pRecord = RecordOf(item);
    return pRecord != nullptr && pRecord->fCursed != 0 && item.fCurseKnown != 0;
}

void Invalidate(INT32 x1, INT32 y1, INT32 x2, INT32 y2)
{
    HostInvalidateScreenRect(x1, y1, x2, y2, 0);
}

// ---- controls of the page -------------------------------------------------------------

class ItemsListener final : public ControlListener
{
  public:
    void OnControl(ControlBase* pControl) override
    {
        RCSState* s = RCS();
        if (s == nullptr)
            return;
        // The toggles are matched by address, and their new state is passed on. The seventh button
        // has no state to pass, so it is handled apart from the loop.
        for (INT32 i = 0; i < 6; ++i)
            if (s->apFilterButtons[static_cast<size_t>(i)] == pControl)
            {
                RCSFilterButton(i, s->apFilterButtons[static_cast<size_t>(i)]->IsSelected());
                return;
            }
        if (pControl == s->apFilterButtons[6])
            RCSSortButton();
        else if (pControl == s->pSwapButton)
            RCSSwapWeaponsButton();
        else if (pControl == s->pSwapLockButton && SlotValid(giReviewCharSlot))
        {
            // The lock is kept with the party member, not with the screen, and
            // RCSRefreshSwapButtons reads it back when another character is shown. The swap button
            // is switched here at once, because nothing else in this handler refreshes it.
            PartyXChar(giReviewCharSlot)->ubItemFlag = s->pSwapLockButton->IsSelected() ? 1 : 0;
            s->pSwapButton->SetEnabled(!s->pSwapLockButton->IsSelected());
        }
    }
};
ItemsListener s_listener;

class PartyScrollListener final : public ScrollListener
{
  public:
    void OnControl(ScrollPanel* pPanel) override
    {
        RCSState* s = RCS();
        if (s == nullptr)
            return;
        // The bar counts rows of two slots, so the first visible item stays even and the columns
        // do not change sides: position 3 starts the view at list entry 6.
        s->iFirstPartyItem = 2 * pPanel->iPos;
        if (RCSCtrlHeld())
            s->uiRedrawA = RCS_A_EVERYTHING;
        else
            s->uiRedrawB |= RCS_B_PARTY;
    }
};
PartyScrollListener s_scrollListener;

// Ties a screen region to a control: the region's user value becomes the control's index in the
// panel and its owner becomes the panel. The control must already belong to the panel when this
// runs.
void BindRegion(UINT32 uiRegion, Panel* pPanel, ControlBase* pControl)
{
    SetRegionCallback(uiRegion, ControlRegionCallback,
                      static_cast<UINT16>(pPanel->PanelIndexOf(pControl)));
    SetRegionOwner(uiRegion, pPanel);
}

// ---- drawing ------------------------------------------------------------------------------

void DrawItemCount(const PCItem& item, INT32 x, INT32 y, INT32 iWidth)
{
    const ItemDBRecord* pRecord = RecordOf(item);
    if (pRecord == nullptr)
        return;
    switch (pRecord->ubMultiKind)
    {
    case MULTI_STACK:
        // A single piece shows no number. Reloadable items, by contrast, show their charges even
        // at 0, and charged ones show a question mark until they are identified.
        if (item.ubCount > 1)
            RCSDrawLabel(x, y, iWidth, RCS_RIGHT, FormatToWideString(u"%d", item.ubCount).c_str());
        break;
    case MULTI_RELOADABLE:
        RCSDrawLabel(x, y, iWidth, RCS_RIGHT, FormatToWideString(u"%d", item.ubCharges).c_str(), 3);
        break;
    case MULTI_CHARGED:
    case MULTI_CHARGED_MAX:
        RCSDrawLabel(x, y, iWidth, RCS_RIGHT,
                     item.fIdentified ? FormatToWideString(u"%d", item.ubCharges).c_str() : u"?",
                     2);
        break;
    default:
        break;
    }
}

// A carried or party slot: background, picture, count and signs.
void DrawItemBox(const PCItem& item, INT32 x, INT32 y, bool fHovered)
{
    Invalidate(x, y, x + 46, y + 54);
    // Judged for the character on screen, so the same party item can change its background when
    // another member is selected.
    const bool fUsable = PCItemIsEmpty(item) || PCCanUseItem(gpReviewPC, item.iItemNo);
    if (fUsable)
        BltVideoObjectRect(FRAME_BUFFER, x, y, x + 46, y + 54, IMAGE_SLOT_BACK, x, y);
    else
        BltVideoObject(FRAME_BUFFER, IMAGE_UNUSABLE, 0, 0, x, y, BLT_TRANSPARENT, 0);
    if (!PCItemIsEmpty(item))
    {
        // The picture, the count and the signs are laid over one another in this order. Putting
        // the picture last would hide the count and the signs.
        BltVideoObject(FRAME_BUFFER, GetItemCursorImage(item.iItemNo), 0, 0, x + 1, y + 1,
                       BLT_TRANSPARENT, 0);
        DrawItemCount(item, x + 1, y + 40, 44);
        if (!item.fIdentified)
            BltVideoObject(FRAME_BUFFER, IMAGE_UNIDENTIFIED, 0, 0, x, y, BLT_TRANSPARENT, 0);
        if (CursedAndWorn(item))
            BltVideoObject(FRAME_BUFFER, IMAGE_HIGHLIGHTS, 0, FRAME_CURSED, x, y, BLT_TRANSPARENT,
                           0);
    }
    const RCSState* s = RCS();
    // An empty box lights up only while an item is held that could be put there. In merge mode an
    // empty box is no target, so it stays dark.
    if (fHovered &&
        (!PCItemIsEmpty(item) || (gStatus.fItemInCursor && s->ubActionMode != RCS_MODE_MERGE)))
        BltVideoObject(FRAME_BUFFER, IMAGE_HIGHLIGHTS, 0, FRAME_HOVER, x, y, BLT_TRANSPARENT, 0);
}

// The weights (tenths) at which the first two load categories begin; the
// record keeps no thresholds, so they follow the categories' bounds.
UINT32 LoadThreshold(const PCRecord* pPC, UINT32 uiWhich)
{
    // Percent of the carrying capacity, multiplied in 64 bits so that a large capacity cannot
    // overflow before the division. uiWhich must be 0 or 1. A capacity of 1800 tenths gives 900
    // and 1260, which the hover text shows as 90 and 126.
    constexpr UINT64 LOAD_CATEGORY_PERCENT[2] = {50, 70};
    return static_cast<UINT32>(UINT64(pPC->uiCarryCapacity) * LOAD_CATEGORY_PERCENT[uiWhich] / 100);
}

// Fills the upper right part of the page. It draws the whole block anew, background first, so no
// earlier number shows through, and it refreshes the load spot's hover text from the same figures.
void DrawInfoBlock(RCSState* s)
{
    const PCRecord* pPC = gpReviewPC;
    RCSInvalidateInfoTogglePanel();
    if (s->ubInfoToggle == 1)
    {
        // The combat information panel stands in the block's place.
        RCSInvalidateInfoPanel();
        return;
    }
    BltVideoObjectEx(FRAME_BUFFER, IMAGE_ITEM_PAGE, 0, 0, 310, 0, BLT_TRANSPARENT, 0);
    const INT32 iBar = RCSExperienceBarWidth(pPC);
    if (iBar > 0)
    {
        // The bar's picture, clipped to the experience gained.
        BltVideoObject(FRAME_BUFFER, IMAGE_EXPERIENCE_BAR, 0, 0, 448, 38, BLT_TRANSPARENT, 0);
        // The bar is 103 pixels wide and is drawn whole, then cleared from the right. With iBar at
        // 40 the strip from 488 to 551 is wiped and 40 pixels remain. The labels come later, since
        // they lie on the same rows.
        ClearFrameBufferRect(448 + iBar, 38, 448 + 103, 50);
    }
    char16_t wzNumber[32] = {};
    RCSDrawLabel(345, 10, 206, RCS_CENTRE, RCSText(TEXT_INFO_TITLE));
    RCSDrawLabel(350, 24, 101, RCS_LEFT, RCSText(TEXT_EXPERIENCE));
    RCSDrawLabel(448, 24, 103, RCS_CENTRE, FormatThousands(wzNumber, pPC->uiExperience));
    RCSDrawLabel(350, 38, 101, RCS_LEFT, RCSText(TEXT_GOAL));
    RCSDrawLabel(448, 38, 103, RCS_CENTRE, FormatThousands(wzNumber, pPC->uiExpGoal));
    for (INT32 i = 0; i < 3; ++i)
        RCSDrawLabel(324, 58 + 14 * i, 69, RCS_LEFT, RCSText(TEXT_HP + i));
    RCSDrawLabel(397, 58, 44, RCS_CENTRE,
                 FormatToWideString(u"%d/%d", pPC->uiHP, pPC->uiHPMax).c_str());
    RCSDrawLabel(397, 72, 44, RCS_CENTRE,
                 FormatToWideString(u"%d/%d", pPC->uiStamina, pPC->uiStaminaMax).c_str());
    // Load and capacity are kept in tenths, so 1234 is shown as 123. The load category doubles as
    // the palette number; category 0 keeps the default colour.
    RCSDrawLabel(
        397, 86, 44, RCS_CENTRE,
        FormatToWideString(u"%d/%d", pPC->uiTotalLoad / 10, pPC->uiCarryCapacity / 10).c_str(),
        pPC->uiLoadCategory > 0 ? static_cast<INT32>(pPC->uiLoadCategory) : -1);
    RCSSetLoadSpotText(FormatToWideString(u"%s: %d, %s: %d", RCSText(TEXT_LOAD_FIRST),
                                          LoadThreshold(pPC, 0) / 10, RCSText(TEXT_LOAD_SECOND),
                                          LoadThreshold(pPC, 1) / 10));
    RCSDrawLabel(324, 114, 117, RCS_LEFT, RCSText(TEXT_ATTRIBUTES));
    for (UINT32 i = 0; i < ATTR_COUNT; ++i)
    {
        const INT32 y = 58 + 14 * static_cast<INT32>(i);
        RCSDrawLabel(450, y, 76, RCS_LEFT, RCSText(TEXT_ATTRIBUTE_NAMES[i]));
        RCSDrawLabel(530, y, 20, RCS_CENTRE,
                     FormatToWideString(u"%d", pPC->Attribute[i].uiCurrent).c_str());
    }
    for (INT32 r = 0; r < 6; ++r)
    {
        const INT32 iMax = pPC->iSPMax[r];
        // Starts from the picture of a realm the character has no points in. A maximum above 0
        // replaces the frame and adds the points left.
        INT32 iFrame = REALM_FRAME_COUNTS[r];
        if (iMax > 0)
        {
            RCSDrawLabel(
                578, 13 + 24 * r, 50, RCS_CENTRE,
                FormatToWideString(u"%d/%d", GetCharSPLeft(pPC, static_cast<UINT32>(r)), iMax)
                    .c_str());
            iFrame = REALM_STILL_FRAMES[r];
        }
        BltVideoObject(FRAME_BUFFER, IMAGE_SMALL_REALMS + r, 0, iFrame, 557, 13 + 24 * r,
                       BLT_TRANSPARENT, 0);
    }
    RCSDrawLabel(324, 128, 69, RCS_LEFT, RCSText(TEXT_ROW_2336));
    RCSDrawLabel(397, 128, 44, RCS_CENTRE,
                 FormatToWideString(u"%d", pPC->uiDamageAbsorption).c_str());
    RCSDrawLabel(324, 142, 69, RCS_LEFT, RCSText(TEXT_ARMOUR));
    RCSDrawLabel(397, 142, 44, RCS_CENTRE, FormatToWideString(u"%d", pPC->iArmorClass).c_str());
    Invalidate(310, 0, SCREEN_WIDTH, 165);
}

// Bit 0 of uiRedrawB stands for the background and bits 1 onward for the slots. The background
// goes first, so slots asked for in the same pass are drawn on top of it.
void DrawCarried(RCSState* s)
{
    if (s->uiRedrawB & 1u)
    {
        BltVideoObjectEx(FRAME_BUFFER, IMAGE_ITEM_PAGE, 0, 1, 0, 165, BLT_TRANSPARENT, 0);
        RCSDrawNameFontLabel(12, 174, 93, RCS_CENTRE, RCSText(TEXT_CARRIED));
    }
    for (INT32 n = 0; n < static_cast<INT32>(MAX_CARRY_ITEM_SLOTS); ++n)
        if (s->uiRedrawB & (1u << (1 + n)))
            DrawItemBox(gpReviewPC->CarriedItem[n], CarriedX(n), SlotRowY(n),
                        s->iHoveredRegion == static_cast<INT32>(RCS_REGION_CARRIED0) + n);
}

// Two picture numbers per race, shifted by gender: race 2 gives 298 for gender 1, 297 for gender 2
// and 299 for gender 3. A negative race counts as 0, and an unlisted gender takes the same picture
// as gender 2.
INT32 BodyPicture(const PCRecord* pPC)
{
    const INT32 iRace = std::max<INT32>(+pPC->iRace, 0);
    switch (pPC->iGender)
    {
    case 1:
        return 294 + 2 * iRace;
    case 2:
        return 293 + 2 * iRace;
    case 3:
        return 295 + 2 * iRace;
    default:
        return 293 + 2 * iRace;
    }
}

// Both tests are needed: the item's kind has to suit the slot, and the character has to be able to
// use it. RCSItemSlotClick applies the same pair, so the highlight agrees with what a click
// accepts.
bool CursorItemFits(INT32 iSlot)
{
    return gStatus.fItemInCursor &&
           ItemFitsSlot(gpReviewPC, gStatus.CursorItem.iItemNo, iSlot, true) &&
           PCCanUseItem(gpReviewPC, gStatus.CursorItem.iItemNo);
}

// Bit 9 asks for the background and body picture, bits 10 onward for the slots. Each slot restores
// its own backing before it is drawn, so a single slot can be refreshed without bit 9.
void DrawEquipment(RCSState* s)
{
    const PCRecord* pPC = gpReviewPC;
    if (s->uiRedrawB & (1u << 9))
    {
        BltVideoObjectEx(FRAME_BUFFER, IMAGE_ITEM_PAGE, 0, 2, 113, 165, BLT_TRANSPARENT, 0);
        BltVideoObjectEx(FRAME_BUFFER, BodyPicture(pPC), 0, 0, 194, 165, BLT_TRANSPARENT, 0);
        // The swap buttons lie on the background just drawn and have to be painted again.
        // RCSDrawItemsPage tests this bit after DrawEquipment returns, so the order of those two
        // steps matters.
        s->uiRedrawA |= RCS_A_SWAP;
    }
    for (INT32 n = 0; n < static_cast<INT32>(SLOT_COUNT); ++n)
    {
        if ((s->uiRedrawB & (1u << (10 + n))) == 0)
            continue;
        const EquipSlotShape& e = EQUIP_SLOTS[n];
        const PCItem& item = pPC->EquippedItem[n];
        Invalidate(e.x - 2, e.y - 2, e.x + e.w + 2, e.y + e.h + 2);
        BltVideoObjectRect(FRAME_BUFFER, e.x, e.y, e.x + e.w, e.y + e.h, IMAGE_SLOT_BACK, e.x, e.y);
        if (!PCItemIsEmpty(item))
        {
            BltVideoObject(FRAME_BUFFER, GetItemCursorImage(item.iItemNo), 0, 1, e.x, e.y,
                           BLT_TRANSPARENT, 0);
            DrawItemCount(item, e.x + 2, e.y + e.h - 13, e.w - 4);
            if (!item.fIdentified)
                BltVideoObject(FRAME_BUFFER, IMAGE_UNIDENTIFIED, 0, e.iSign, e.x, e.y,
                               BLT_TRANSPARENT, 0);
        }
        else if (n == SLOT_SECOND_1 || n == SLOT_SECOND_2)
        {
            // An empty second hand is shown as occupied when the item in its partner slot carries
            // flag 4. Nothing is stored in the second slot itself.
            const ItemDBRecord* pPartner = RecordOf(pPC->EquippedItem[OtherHandSlot(n)]);
            if (pPartner != nullptr && (pPartner->ubFlags & 4) != 0)
                BltVideoObject(FRAME_BUFFER, IMAGE_SECONDARY_OCCUPIED, 0, 0, e.x, e.y,
                               BLT_TRANSPARENT, 0);
        }
        // The armour value is drawn after the item picture and also on an empty slot, because it
        // belongs to the body area and not to the item.
        for (INT32 a = 0; a < 5; ++a)
            if (ARMOUR_SLOTS[a] == n)
            {
                BltVideoObject(FRAME_BUFFER, IMAGE_AC_OVAL, 0, 0, e.x + 2, e.y + 1, BLT_TRANSPARENT,
                               0);
                RCSDrawLabel(e.x + 2, e.y + 2, 17, RCS_CENTRE,
                             FormatToWideString(u"%d", pPC->iLocationAC[ARMOUR_AREAS[a]]).c_str());
            }
        // Picks one of the slot's four frames. The plain or cursed frame is the start value;
        // hovering over something a click could work on, or holding an item that fits, replaces
        // it.
        INT32 iFrame = e.iHighlight + (CursedAndWorn(item) ? 2 : 3);
        const bool fHovered = s->iHoveredRegion == static_cast<INT32>(RCS_REGION_EQUIPPED0) + n;
        if (fHovered)
        {
            // Three cases light the hovered slot: a held item that fits, a held item in merge mode
            // over a full slot, and an empty cursor over a full slot. Otherwise the start frame
            // stays, so hovering promises nothing a click would ignore.
            if ((gStatus.fItemInCursor && s->ubActionMode != RCS_MODE_MERGE && CursorItemFits(n)) ||
                (gStatus.fItemInCursor && s->ubActionMode == RCS_MODE_MERGE &&
                 !PCItemIsEmpty(item)) ||
                (!gStatus.fItemInCursor && !PCItemIsEmpty(item)))
                iFrame = e.iHighlight;
        }
        else if (gStatus.fItemInCursor && s->ubActionMode != RCS_MODE_MERGE &&
                 SlotValid(giReviewCharSlot) && CharCanAct(giReviewCharSlot) && CursorItemFits(n))
            iFrame = e.iHighlight + 1;
        BltVideoObject(FRAME_BUFFER, IMAGE_HIGHLIGHTS, 0, iFrame, e.x - 2, e.y - 2, BLT_TRANSPARENT,
                       0);
    }
}

// Bit 22 asks for the background and bits 23 to 30 for the eight visible slots. Before the game
// has started only the background appears, with no list, gold figure or scroll bar.
void DrawPartyItems(RCSState* s)
{
    if (s->uiRedrawB & (1u << 22))
    {
        BltVideoObjectEx(FRAME_BUFFER, IMAGE_ITEM_PAGE, 0, 3, 478, 165, BLT_TRANSPARENT, 0);
        BltVideoObjectEx(FRAME_BUFFER, IMAGE_GOLD, 0, 0, 514, 422, BLT_TRANSPARENT, 0);
        // The filter buttons lie on this background. RCSDrawItemsPage looks at the bit after this
        // function, in the same pass.
        s->uiRedrawA |= RCS_A_FILTERS;
    }
    if (!gStatus.fGameStarted)
        return;
    if (s->uiRedrawB & (1u << 22))
    {
        char16_t wzGold[32] = {};
        RCSDrawNameFontLabel(486, 174, 141, RCS_CENTRE, RCSText(TEXT_PARTY_ITEMS));
        RCSDrawLabel(553, 425, 48, RCS_CENTRE, FormatThousands(wzGold, gStatus.uiPartyGold));
    }
    for (INT32 j = 0; j < RCS_VISIBLE_PARTY_SLOTS; ++j)
    {
        if ((s->uiRedrawB & (1u << (23 + j))) == 0)
            continue;
        // Position in the filtered list, not in the inventory; partyItems turns it into an
        // inventory index. Slots past the end of the list are drawn from a cleared record, so they
        // appear as empty boxes.
        const INT32 iPos = s->iFirstPartyItem + j;
        const bool fHovered = s->iHoveredRegion == static_cast<INT32>(RCS_REGION_PARTY0) + j;
        PCItem empty{};
        ClearPCItemRecord(&empty);
        const PCItem& item = iPos < static_cast<INT32>(s->partyItems.size())
                                 ? gStatus.PartyItem[s->partyItems[static_cast<size_t>(iPos)]]
                                 : empty;
        DrawItemBox(item, PartyX(j), SlotRowY(j), fHovered);
    }
    if (s->pPartyScroll)
    {
        s->pPartyScroll->PanelAddDirtyRect(nullptr);
        s->pPartyScroll->PanelDraw();
    }
}

void DrawNameBox(const PCItem& item, INT32 x, INT32 y, bool fRight)
{
    if (PCItemIsEmpty(item))
        return;
    const char16_t* wzName = ItemDisplayName(&item, true);
    const INT32 iFont = giGameFonts[FONT_SMFNT];
    if (wzName == nullptr || GetFontObject(iFont) == nullptr)
        return;
    // The text is capped at 250 pixels, with 4 added for the border and margin. A name 80 pixels
    // wide makes a box of 84; right-aligned at 426 it runs from 342 to 426.
    const INT32 iWidth = std::min<INT32>(StringPixelWidth(wzName, iFont), 250) + 4;
    const INT32 iHeight = GetFontHeight(iFont) + 2;
    if (fRight)
        x -= iWidth;
    ColorFillVideoSurface(FRAME_BUFFER, x, y, x + iWidth, y + iHeight, 0x8000);
    RCSDrawLabel(x + 2, y + 1, iWidth - 4, RCS_LEFT, wzName);
    constexpr UINT16 OUTLINE = 0x99ED;
    ColorFillVideoSurface(FRAME_BUFFER, x, y, x + iWidth, y + 1, OUTLINE);
    ColorFillVideoSurface(FRAME_BUFFER, x, y + iHeight - 1, x + iWidth, y + iHeight, OUTLINE);
    ColorFillVideoSurface(FRAME_BUFFER, x, y, x + 1, y + iHeight, OUTLINE);
    ColorFillVideoSurface(FRAME_BUFFER, x + iWidth - 1, y, x + iWidth, y + iHeight, OUTLINE);
}

// ---- item rules as the screen applies them ------------------------------------------------

bool HandSlot(INT32 iSlot)
{
    // Relies on the four hand slots being numbered in one run from SLOT_PRIMARY_1 to
    // SLOT_SECOND_2.
    return iSlot >= SLOT_PRIMARY_1 && iSlot <= SLOT_SECOND_2;
}

// Brings figures, list and redraw bits up to date after a click has moved something. Call it after
// the records have changed, since it calculates from them. It is also reached when an exchange was
// refused, where it merely repeats the work.
void Refresh(RCSState* s, UINT32 uiSlotType, INT32 iIndex, bool fStacked)
{
    if (uiSlotType == RCS_SLOT_EQUIPPED)
    {
        UpdateCharacterMods(gpReviewPC);
        // A change in a hand slot clears the member's ubTargetFlag; the other equipment slots
        // leave it alone.
        if (HandSlot(iIndex) && SlotValid(giReviewCharSlot))
            PartyXChar(giReviewCharSlot)->ubTargetFlag = 0;
    }
    else if (uiSlotType == RCS_SLOT_CARRIED)
        UpdateCharacterStats(gpReviewPC);
    RCSBuildPartyItemList();
    s->uiRedrawA |= RCS_A_BUTTON_BAR;
    if (RCSCtrlHeld())
        s->uiRedrawA = RCS_A_EVERYTHING;
    else
    {
        // After stacking, the whole carried group is redrawn; a plain exchange needs just the
        // clicked box.
        if (uiSlotType == RCS_SLOT_CARRIED)
            s->uiRedrawB |= fStacked ? RCS_B_CARRIED : (1u << (1 + iIndex));
        else if (uiSlotType == RCS_SLOT_PARTY)
            s->uiRedrawB |= RCS_B_PARTY;
        // Bit 9 is left out, so the body picture stays as it is. The slots can be redrawn without
        // it, because each one restores its own backing.
        s->uiRedrawB |= RCS_B_EQUIPMENT & ~(1u << 9);
        s->uiRedrawA |= RCS_A_INFO_BLOCK | RCS_A_LARGE_PORTRAIT;
    }
    CalcCarriedWeight(gpReviewPC);
    UpdatePartyStats();
}

// Shows the message for the first condition that applies and returns true, which means the caller
// has to stop. The order decides the wording: a member both dead and unconscious is reported as
// dead.
bool RefuseForCondition(const PCRecord* pPC)
{
    if (RCSCharHasCondition(pPC, CONDITION_DEAD))
        RCSMessageText(TEXT_DEAD);
    else if (RCSCharHasCondition(pPC, CONDITION_STONE))
        RCSMessageText(TEXT_STONE);
    else if (RCSCharHasCondition(pPC, CONDITION_UNCONSCIOUS))
        RCSMessageText(TEXT_UNCONSCIOUS);
    else
        return false;
    return true;
}

bool CursorFromThisCharacter()
{
    // The second test keeps two negative slots from matching, as when an item came from the party
    // list and nobody valid is on screen.
    return gXStatus.iCursorItemSlot == giReviewCharSlot && giReviewCharSlot >= 0;
}

// Refuses a move of the wanted item away from its owner.
bool WantedItemRefuses()
{
    // The owner may still move the item. For another character this runs RCSCheckWantedItem, which
    // selects the owner, so gpReviewPC may differ once this has returned true.
    if (!WantedItemPending || pWantedItemOwner == gpReviewPC)
        return false;
    RCSCheckWantedItem(true);
    return true;
}

// Decides whether the item being picked up is one its holder wants to keep. The old note is
// cleared first, so each early return leaves nothing pending. Only party slots 0 and 1 are looked
// at, and only if an NPC stands in them.
void NoteWantedItem(const PCItem* pItem)
{
    WantedItemPending = false;
    pWantedItemOwner = nullptr;
    if (giReviewCharSlot != 0 && giReviewCharSlot != 1)
        return;
    const XCharRecord* pX = PartyXChar(giReviewCharSlot);
    if (pX == nullptr || pX->iNPCIndex == -1)
        return;
    const NPCNode* pNode = NPCNodeByIndex(pX->iNPCIndex);
    if (pNode != nullptr && NPCWantsItem(pNode, pItem))
    {
        WantedItemPending = true;
        pWantedItemOwner = gpReviewPC;
    }
}

// Opens the information dialog, passing the reviewed character only if the item is that
// character's. The address test on the equipment array counts each equipment slot as owned,
// whatever PCItemInWornSlot answers for it.
void ShowItemInfo(PCItem* pItem)
{
    const bool fOwn =
        PCItemInWornSlot(gpReviewPC, pItem) || PCItemInCarriedSlot(gpReviewPC, pItem) ||
        (pItem >= &gpReviewPC->EquippedItem[0] && pItem < &gpReviewPC->EquippedItem[SLOT_COUNT]);
    auto* pDialog = new AssayDialog(pItem, fOwn ? gpReviewPC : nullptr);
    pDialog->SetPosition(128, 97);
    SetReviewPopup(pDialog);
}

void ExamineItem(RCSState* s, PCItem* pItem)
{
    // Filter 1 hides identified items, so a fresh identification can remove this one from the
    // list, which is then rebuilt. pItem stays usable, because the list holds indices and the
    // record itself is not moved.
    if (!PCItemIsEmpty(*pItem) && PartyTryIdentifyItem(pItem) && s->fFilter[1])
    {
        RCSBuildPartyItemList();
        s->uiRedrawA = RCS_A_EVERYTHING;
    }
    ShowItemInfo(pItem);
    RCSSetItemAction(RCS_MODE_NONE);
}

// Also resets the action mode, so in drop mode one click drops one item and the mode has to be
// chosen again for the next.
void DropItemFromCursor()
{
    DropCursorItem();
    RCSSetItemAction(RCS_MODE_NONE);
    if (RCSState* s = RCS())
        s->uiRedrawA = RCS_A_EVERYTHING;
}

// The record the open quantity dialog works on. The close callback is handed just the dialog, so
// the item has to be kept here; it must stay in place until the dialog closes.
PCItem* s_pSplitItem = nullptr;

// Carries out a split once the dialog has closed. A cursor stack keeps the chosen number and puts
// the rest away, while a stack in a slot gives the chosen number to the cursor.
void SplitDialogClosed(CDialog* pDialog)
{
    auto* pQuantity = dynamic_cast<QuantityDialog*>(pDialog);
    // Taken and cleared before the checks, so a cancelled dialog leaves no old pointer behind.
    PCItem* pItem = s_pSplitItem;
    s_pSplitItem = nullptr;
    RCSState* s = RCS();
    if (pQuantity == nullptr || pItem == nullptr || s == nullptr ||
        pQuantity->iResult != QUANTITY_OK_BUTTON || PCItemIsEmpty(*pItem))
        return;
    // The number is checked against the stack as it is now: nothing happens for 0 or less, or for
    // more than the stack holds.
    const INT32 iTaken = pQuantity->iSplit;
    const INT32 iStack = pItem->ubCount;
    if (iTaken <= 0 || iTaken > iStack)
        return;
    if (IsCursorRecord(pItem))
    {
        if (iTaken == iStack)
            return;
        // Splitting 3 from a cursor stack of 10 leaves 3 in the cursor and makes a second record
        // of 7. That goes to the character first and to the party inventory if the character
        // cannot take it.
        PCItem rest = *pItem;
        rest.ubCount = static_cast<UINT8>(iStack - iTaken);
        pItem->ubCount = static_cast<UINT8>(iTaken);
        if (!GiveItemToPC(gpReviewPC, &rest, false, false, true) &&
            !AddItemToPartyInventory(&rest, false, true))
            RCSMessageText(TEXT_SPLIT_DROPPED);
    }
    else if (!gStatus.fItemInCursor)
    {
        // Taking the whole stack is an ordinary move. Going through the copy below would leave a
        // record with a count of 0 in the slot.
        if (iTaken == iStack)
            MovePCItem(&gStatus.CursorItem, pItem, gpReviewPC, true);
        else
        {
            // The copy keeps the other properties of the stack, and the two counts add up to the
            // old one: 3 from 10 leaves 7 in the slot.
            gStatus.CursorItem = *pItem;
            gStatus.CursorItem.ubCount = static_cast<UINT8>(iTaken);
            pItem->ubCount = static_cast<UINT8>(iStack - iTaken);
            gStatus.fItemInCursor = 1;
            // Notes where the piece came from. RCSItemSlotClick reads this slot later to tell
            // whether the held item belongs to the character on screen.
            gXStatus.iCursorItemSlot = giReviewCharSlot;
            LocatePCItem(giReviewCharSlot, pItem, &gXStatus.ubCursorItemSlotType,
                         &gXStatus.sCursorItemIndex);
            SetItemCursor(0);
        }
    }
    UpdateCharacterMods(gpReviewPC);
    RCSBuildPartyItemList();
    UpdateCharacterStats(gpReviewPC);
    CalcCarriedWeight(gpReviewPC);
    UpdatePartyStats();
    RCSSetItemAction(RCS_MODE_NONE);
    s->uiRedrawA = RCS_A_EVERYTHING;
}

// Opens the quantity dialog and returns at once; SplitDialogClosed does the actual work. The mode
// is reset here, so clicks made afterwards are ordinary ones.
void SplitItem(PCItem* pItem)
{
    if (!ItemIsSplittable(*pItem))
        return;
    auto* pDialog = new QuantityDialog(0, pItem, -1);
    pDialog->SetPosition(161, 148);
    DialogSetCloseCallback(pDialog, SplitDialogClosed);
    s_pSplitItem = pItem;
    SetReviewPopup(pDialog);
    RCSSetItemAction(RCS_MODE_NONE);
}

// One of three grounds is enough: usable as equipment by the reviewed character, a spell scroll,
// or a use outside combat.
bool ItemUsableHere(const PCItem& item)
{
    return PCItemIsUsableEquipped(gpReviewPC, &item) ||
           GetCombatServices().ItemIsSpellScroll(&item) || ItemIsNonCombatUse(&item);
}

// Sends an item down one of three ways: a scroll is learned on the spot, an item with a use
// outside combat goes onto the cursor, and the rest, with the two quest items, are handed to the
// main game screen. The last two leave this screen.
void UseItem(RCSState* s, PCItem* pItem)
{
    if (RefuseItemUseNow(giReviewCharSlot, pItem, ShowScreenMessage))
        return;
    if (ItemIsSpellScroll(gpReviewPC, pItem))
        LearnSpellFromItem(gpReviewPC, pItem);
    else if (ItemIsNonCombatUse(pItem) && pItem->iItemNo != kReviewQuestItemA &&
             pItem->iItemNo != kReviewQuestItemB)
    {
        // Skipped when pItem is the cursor record itself or the cursor is taken, since there would
        // be no free cursor to move the item to.
        if (!gStatus.fItemInCursor && !IsCursorRecord(pItem))
        {
            NoteWantedItem(pItem);
            MovePCItem(&gStatus.CursorItem, pItem, gpReviewPC, true);
        }
        RCSLeaveScreen();
    }
    else
    {
        // The main game screen's use-item panel uses it on its next Load.
        MGSRequestItemUse(giReviewCharSlot, pItem);
        RCSLeaveScreen();
    }
    RCSBuildPartyItemList();
    s->uiRedrawA = RCS_A_EVERYTHING;
    RCSSetItemAction(RCS_MODE_NONE);
}

// Puts the cursor item into a hand whose partner does not take it along.
bool FreePairedHand(RCSState* s, INT32 iSlot)
{
    // True tells the caller to go on with its own exchange. False means either that the move was
    // refused with a message or that the exchange has already been completed here, so the caller
    // must not swap again.
    const INT32 iOther = OtherHandSlot(iSlot);
    if (iOther < 0 || PCItemIsEmpty(gpReviewPC->EquippedItem[iOther]) ||
        CursorItemFitsOtherHand(giReviewCharSlot, static_cast<UINT32>(iSlot)))
        return true;
    // The partner has to come off to make room, so one that cannot be removed stops the whole move
    // before anything has changed.
    if (!EquippedItemRemovable(gpReviewPC, iOther))
    {
        RCSMessageText(TEXT_SWAP_CURSED);
        return false;
    }
    PCItem* pOther = &gpReviewPC->EquippedItem[iOther];
    pOther->fCurseKnown = 1;
    if (PCItemIsEmpty(gpReviewPC->EquippedItem[iSlot]))
    {
        // The cursor item goes in and the partner comes into the cursor.
        SwapPCItems(&gpReviewPC->EquippedItem[iSlot], &gStatus.CursorItem, gpReviewPC, true);
        // The target slot was empty, so the swap has just left the cursor empty and the partner
        // can move into it. No inventory space is needed in this case.
        MovePCItem(&gStatus.CursorItem, pOther, gpReviewPC, true);
        (void)s;
        return false;
    }
    // Both hands are full here. The cursor will be needed for the clicked slot's own item, so the
    // partner has to go to the character's pack or the party inventory. If neither takes it, it is
    // put back and the move is refused.
    PCItem moved = *pOther;
    ClearPCItemRecord(pOther);
    if (!GiveItemToPC(gpReviewPC, &moved, false, false, true) &&
        !AddItemToPartyInventory(&moved, false, true))
    {
        *pOther = moved;
        RCSMessageText(TEXT_FULL_INVENTORY);
        return false;
    }
    return true;
}

// Exchanges the slot and the cursor (step 12 of a click).
void ExchangeWithCursor(RCSState* s, PCItem* pItem, UINT32 uiSlotType, INT32 iIndex)
{
    // Tested first, while nothing has changed yet. After this point the old note is dropped, and a
    // new one is made only when an item is picked up with an empty cursor.
    if (gStatus.fItemInCursor && WantedItemRefuses())
        return;
    WantedItemPending = false;
    pWantedItemOwner = nullptr;
    if (!gStatus.fItemInCursor && !PCItemIsEmpty(*pItem))
        NoteWantedItem(pItem);
    // Only placing an item into a hand needs the partner hand looked at; taking one out does not.
    if (uiSlotType == RCS_SLOT_EQUIPPED && HandSlot(iIndex) && gStatus.fItemInCursor &&
        !FreePairedHand(s, iIndex))
        return;
    // Worked out before the swap, because afterwards the cursor flag describes the item that came
    // out of the slot.
    const bool fPutIntoCarried = uiSlotType == RCS_SLOT_CARRIED && gStatus.fItemInCursor;
    // An item coming off the body has its curse marked as known, so it is drawn with the cursed
    // frame from then on if its type is cursed.
    if (!PCItemIsEmpty(*pItem) && uiSlotType == RCS_SLOT_EQUIPPED)
        pItem->fCurseKnown = 1;
    SwapPCItems(pItem, &gStatus.CursorItem, gpReviewPC, true);
    if (fPutIntoCarried && Random(100) < 5)
        RCSSay(gpReviewPC, QUOTE_NICE_ITEM);
    // The cursor flag is read again after the swap. In drop mode whatever came out of the slot is
    // dropped at once; in merge mode it stays held and the cursor changes to show that a second
    // item is awaited.
    if (s->ubActionMode == RCS_MODE_DROP && gStatus.fItemInCursor)
        DropItemFromCursor();
    else if (s->ubActionMode == RCS_MODE_MERGE && gStatus.fItemInCursor)
        RCSSetMergeCursor(true);
}
} // namespace

// ---- the page's controls -----------------------------------------------------------------------

void RCSCreateItemsPageControls()
{
    // The state record must exist, as it is used without a test. Button positions are relative to
    // their panel: the swap button at 5, 0 appears at 125, 412 on the screen.
    RCSState* s = RCS();
    s->pSwapPanel = std::make_unique<Panel>(120, 412, 191, 436, NO_IMAGE, 0, 0);
    s->pSwapButton = new TextButton(s->pSwapPanel.get(), RCS_REGION_SWAP, 5, 0, 33, 24, IMAGE_SWAP,
                                    0, 0, 2, 1, 2, 3);
    s->pSwapLockButton = new TextButton(s->pSwapPanel.get(), RCS_REGION_SWAP_LOCK, 38, 0, 66, 24,
                                        IMAGE_SWAP, 0, 8, 4, 9, 5, 11);
    s->pSwapLockButton->AddStyle(BUTTON_TOGGLE);
    for (TextButton* pButton : {s->pSwapButton, s->pSwapLockButton})
    {
        pButton->pListener = &s_listener;
        BindRegion(static_cast<UINT32>(pButton->iRegion), s->pSwapPanel.get(), pButton);
    }
    s->pFilterPanel = std::make_unique<Panel>(485, 193, 509, 393, NO_IMAGE, 0, 0);
    for (INT32 i = 0; i < 7; ++i)
    {
        const FilterButtonShape& f = FILTER_BUTTONS[i];
        const UINT32 uiRegion = RCS_REGION_FILTER0 + static_cast<UINT32>(i);
        auto* pButton = new TextButton(s->pFilterPanel.get(), static_cast<INT32>(uiRegion), 0, f.y,
                                       24, f.y + 24, IMAGE_FILTERS, 0, f.iNormal, f.iNormal + 2,
                                       f.iNormal + 1, f.iNormal + 4, f.iNormal + 3);
        // The six filters stay down when pressed. The seventh button sorts once per press and has
        // no state to keep.
        if (i < 6)
            pButton->AddStyle(BUTTON_TOGGLE);
        pButton->pListener = &s_listener;
        BindRegion(uiRegion, s->pFilterPanel.get(), pButton);
        s->apFilterButtons[static_cast<size_t>(i)] = pButton;
    }
    // The scroll panel is given the address of uiPartyScrollSet. RCSEnableItemsPage tests that
    // number for 0 before it switches the panel's regions off.
    s->pPartyScroll = std::make_unique<ScrollPanel>(611, 193, 629, 417, &s->uiPartyScrollSet);
    s->pPartyScroll->pListener = &s_scrollListener;
}

// Releases the stats page's panels too, not just those of the items page. The plain button
// pointers in the state are not cleared, so code that may run afterwards has to test the panel
// first, as RCSRefreshSwapButtons does.
void RCSDestroyPageControls()
{
    RCSState* s = RCS();
    if (s == nullptr)
        return;
    s->pPartyScroll.reset();
    s->pSwapPanel.reset();
    s->pFilterPanel.reset();
    s->pStatsScroll.reset();
    s->pStatsPanel.reset();
}

void RCSRefreshSwapButtons()
{
    RCSState* s = RCS();
    if (s == nullptr || !s->pSwapPanel)
        return;
    // Without a started game or a valid slot both buttons are off. The test also protects the
    // lookup two lines on, which would otherwise index with an invalid slot.
    const bool fOn = gStatus.fGameStarted && SlotValid(giReviewCharSlot);
    s->pSwapPanel->PanelEnable(true);
    const bool fLocked = fOn && PartyXChar(giReviewCharSlot)->ubItemFlag != 0;
    if (fLocked)
        s->pSwapLockButton->Select(false);
    else
        s->pSwapLockButton->Deselect(false);
    s->pSwapLockButton->SetEnabled(fOn);
    s->pSwapButton->SetEnabled(fOn && !fLocked);
    s->pSwapPanel->PanelAddDirtyRect(nullptr);
}

// Switches the page's regions, panels and buttons together. It does nothing until the three panels
// have been created, so it may be called early.
void RCSEnableItemsPage(bool fEnable)
{
    RCSState* s = RCS();
    if (s == nullptr || !s->pSwapPanel || !s->pFilterPanel || !s->pPartyScroll)
        return;
    if (fEnable)
    {
        EnableRegionSet(RCS_SET_CHAR_ITEMS);
        RCSRefreshSwapButtons();
        RCSEnableInfoTogglePanel(true);
        s->pFilterPanel->PanelEnable(true);
        for (size_t i = 0; i < s->apFilterButtons.size(); ++i)
        {
            s->apFilterButtons[i]->SetEnabled(gStatus.fGameStarted != 0);
            // The buttons are brought in line with the filters kept in the state, which outlast a
            // change of page. The sort button is excluded because FILTER_OF_BUTTON has only six
            // entries.
            if (i < 6 && s->fFilter[static_cast<size_t>(FILTER_OF_BUTTON[i])])
                s->apFilterButtons[i]->Select(false);
        }
        if (gStatus.fGameStarted)
        {
            EnableRegionSet(RCS_SET_PARTY_ITEMS);
            s->pPartyScroll->PanelEnable(true);
            s->pPartyScroll->PanelEnableRegions(true);
            // Reset before the rebuild, because the rebuild sets the slider from this value.
            s->iFirstPartyItem = 0;
            RCSBuildPartyItemList();
        }
    }
    else
    {
        DisableRegionSet(RCS_SET_CHAR_ITEMS);
        DisableRegionSet(RCS_SET_PARTY_ITEMS);
        s->pSwapPanel->PanelEnable(false);
        s->pFilterPanel->PanelEnable(false);
        RCSEnableInfoTogglePanel(false);
        s->pPartyScroll->PanelEnable(false);
        if (s->uiPartyScrollSet != 0)
            s->pPartyScroll->PanelEnableRegions(false);
    }
}

// ---- drawing
// --------------------------------------------------------------------------------------

void RCSDrawItemsPage()
{
    // The three slot groups come before the panels for two reasons: they draw the backgrounds on
    // which the buttons lie, and they may set the swap and filter bits tested further down.
    RCSState* s = RCS();
    if (s->uiRedrawA & RCS_A_INFO_BLOCK)
        DrawInfoBlock(s);
    DrawCarried(s);
    DrawEquipment(s);
    DrawPartyItems(s);
    if (s->uiRedrawA & RCS_A_SWAP)
        s->pSwapPanel->PanelAddDirtyRect(nullptr);
    s->pSwapPanel->PanelDraw();
    if (gStatus.fGameStarted)
    {
        if (s->uiRedrawA & RCS_A_FILTERS)
            s->pFilterPanel->PanelAddDirtyRect(nullptr);
        s->pFilterPanel->PanelDraw();
    }
    // The combat information first: the toggle stands over its corner.
    RCSDrawInfoPanel();
    RCSDrawInfoTogglePanel();
}

// Writes item names over the finished page. Names in neighbouring columns are set 16 pixels apart
// in height so that long ones do not cover each other: carried slot 0 is at 194 and slot 1 at 210.
void RCSDrawItemNameOverlay()
{
    RCSState* s = RCS();
    for (INT32 n = 0; n < static_cast<INT32>(MAX_CARRY_ITEM_SLOTS); ++n)
        DrawNameBox(gpReviewPC->CarriedItem[n], n % 2 == 0 ? 13 : 62,
                    194 + 57 * (n / 2) + 16 * (n % 2), false);
    if (gStatus.fGameStarted)
        for (INT32 j = 0; j < RCS_VISIBLE_PARTY_SLOTS; ++j)
        {
            const INT32 iPos = s->iFirstPartyItem + j;
            // The list has no gaps, so once one position is past its end the later ones are too.
            if (iPos >= static_cast<INT32>(s->partyItems.size()))
                break;
            DrawNameBox(gStatus.PartyItem[s->partyItems[static_cast<size_t>(iPos)]],
                        j % 2 == 0 ? 556 : 605, 194 + 57 * (j / 2) + (j % 2 == 0 ? 16 : 0), true);
        }
    for (INT32 n = 0; n < static_cast<INT32>(SLOT_COUNT); ++n)
    {
        const EquipSlotShape& e = EQUIP_SLOTS[n];
        DrawNameBox(gpReviewPC->EquippedItem[n], e.iNameX, e.iNameY, e.fNameRight);
    }
    s->fOverlayShown = 1;
    InvalidateScreen();
}

// ---- the party list
// ---------------------------------------------------------------------------------

void RCSBuildPartyItemList()
{
    // Turns the inventory into the list of indices the page shows. It empties and refills the
    // list, then corrects the scroll position and the bar, so callers need not do so. At most
    // RCS_PARTY_LIST_LIMIT inventory positions are looked at.
    RCSState* s = RCS();
    if (s == nullptr)
        return;
    s->partyItems.clear();
    // One bit for each chosen item group. Filter 3 alone gives mask 8, which lets through items of
    // group 3. With no group chosen the mask is 0 and the group is ignored, so items outside
    // groups 2 to 5 appear as well.
    INT32 iMask = 0;
    for (INT32 f = 2; f <= 5; ++f)
        if (s->fFilter[static_cast<size_t>(f)])
            iMask |= 1 << f;
    const UINT32 uiCount = std::min<UINT32>(+gStatus.uiPartyItemCount, RCS_PARTY_LIST_LIMIT);
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        const PCItem& item = gStatus.PartyItem[i];
        if (PCItemIsEmpty(item))
            continue;
        // Filters 0 and 1 combine with the group filter: an item has to pass each one that is on.
        if (s->fFilter[0] && !PCCanUseItem(gpReviewPC, item.iItemNo))
            continue;
        if (s->fFilter[1] && item.fIdentified)
            continue;
        const INT32 iGroup = ItemSlotGroup(item.iItemNo);
        if (iMask == 0 || (iGroup >= 2 && iGroup <= 5 && (iMask & (1 << iGroup)) != 0))
            s->partyItems.push_back(static_cast<INT32>(i));
    }
    // The list may have become shorter than the scroll position. The start then moves back to the
    // last block of eight that holds an item: with 17 entries and a start of 24 it becomes 16 / 8
    // * 8 = 16.
    const INT32 iCount = static_cast<INT32>(s->partyItems.size());
    if (iCount == 0)
        s->iFirstPartyItem = 0;
    else if (s->iFirstPartyItem >= iCount)
        s->iFirstPartyItem = (iCount - 1) / RCS_VISIBLE_PARTY_SLOTS * RCS_VISIBLE_PARTY_SLOTS;
    RCSRefreshPartyScroll();
}

void RCSRefreshPartyScroll()
{
    RCSState* s = RCS();
    if (s == nullptr || !s->pPartyScroll)
        return;
    const INT32 iCount = static_cast<INT32>(s->partyItems.size());
    if (iCount > RCS_VISIBLE_PARTY_SLOTS)
    {
        s->pPartyScroll->ScrollPanelEnable(true);
        // The range counts rows, rounded up so that an odd last item can be reached. With 11
        // entries it is (11 - 8 + 1) / 2 = 2, so the last view starts at entry 4 and leaves one
        // box empty.
        s->pPartyScroll->SliderSetRange(0, (iCount - RCS_VISIBLE_PARTY_SLOTS + 1) / 2);
        s->pPartyScroll->SliderSetValue((s->iFirstPartyItem + 1) / 2);
    }
    else
        s->pPartyScroll->ScrollPanelEnable(false);
}

void RCSFilterButton(INT32 iButton, bool fSelected)
{
    RCSState* s = RCS();
    if (s == nullptr || iButton < 0 || iButton > 5)
        return;
    const INT32 iFilter = FILTER_OF_BUTTON[iButton];
    s->fFilter[static_cast<size_t>(iFilter)] = fSelected ? 1 : 0;
    // The four group filters sit on buttons 0 to 3 and exclude one another, so choosing one clears
    // the other three with their buttons. The filters on buttons 4 and 5 are left as they are.
    if (fSelected && iFilter >= 2)
        for (INT32 b = 0; b < 4; ++b)
        {
            const INT32 iOther = FILTER_OF_BUTTON[b];
            if (iOther == iFilter)
                continue;
            s->fFilter[static_cast<size_t>(iOther)] = 0;
            s->apFilterButtons[static_cast<size_t>(b)]->Deselect(true);
        }
    // The old position has no meaning in a differently filtered list, so the view goes back to the
    // top.
    s->iFirstPartyItem = 0;
    RCSBuildPartyItemList();
    if (RCSCtrlHeld())
        s->uiRedrawA = RCS_A_EVERYTHING;
    else
        s->uiRedrawB |= RCS_B_PARTY;
}

void RCSSortButton()
{
    RCSState* s = RCS();
    if (s == nullptr)
        return;
    // Sorting rearranges the inventory itself, so the indices in the list are out of date until
    // the rebuild below.
    SortPartyInventory();
    s->iFirstPartyItem = 0;
    RCSBuildPartyItemList();
    s->uiRedrawB |= RCS_B_PARTY;
}

void RCSSwapWeaponsButton()
{
    RCSState* s = RCS();
    if (s == nullptr || !SlotValid(giReviewCharSlot))
        return;
    // In combat the swap depends on the combat service's answer and not on
    // RCSCombatItemChangeAllowed, which governs clicks on slots.
    if (RCSInCombat() && !GetCombatServices().CombatAllowsChanges())
    {
        RCSMessageText(TEXT_NO_SWAP_NOW);
        return;
    }
    if (!CharCanAct(giReviewCharSlot))
    {
        RCSMessageText(TEXT_SWAP_CANNOT_ACT);
        return;
    }
    // Trying to swap reveals the curse on the two items of the first set, even when the swap is
    // then refused because one of them will not come off.
    for (INT32 iSlot : {SLOT_PRIMARY_1, SLOT_SECOND_1})
        if (!PCItemIsEmpty(gpReviewPC->EquippedItem[iSlot]))
            gpReviewPC->EquippedItem[iSlot].fCurseKnown = 1;
    if (EquippedItemRemovable(gpReviewPC, SLOT_PRIMARY_1) &&
        EquippedItemRemovable(gpReviewPC, SLOT_SECOND_1))
    {
        SwapWeaponSets(giReviewCharSlot, false, true);
        s->uiRedrawB |= RCS_B_EQUIPMENT;
        s->uiRedrawA |= RCS_A_LARGE_PORTRAIT | RCS_A_INFO_BLOCK;
    }
    else
        RCSMessageText(TEXT_SWAP_CURSED);
}

// The empty static list gives callers a valid reference while no screen is loaded. Otherwise the
// reference is to the live list, whose contents change with each rebuild.
const std::vector<INT32>& RCSPartyItemList()
{
    static const std::vector<INT32> EMPTY;
    return RCS() ? RCS()->partyItems : EMPTY;
}

INT32 RCSFirstPartyItem()
{
    return RCS() ? RCS()->iFirstPartyItem : 0;
}

// ---- item actions
// ------------------------------------------------------------------------------------

void RCSSetItemAction(UINT8 ubMode)
{
    RCSState* s = RCS();
    // Both tables below have ten entries indexed by the mode, so a number past the last mode must
    // be turned away here.
    if (s == nullptr || ubMode > RCS_MODE_CHAR_SPELL)
        return;
    // Targeting kind per mode: 6 looks for an item and 1 for a party member. The entries have to
    // follow the numbering of the modes.
    constexpr INT32 TARGETING_OF_MODE[10] = {0, 6, 6, 6, 6, 6, 6, 1, 6, 1};
    // Every button is released first and one is pressed afterwards, so at most one action appears
    // chosen.
    for (TextButton* pButton : s->apActionButtons)
        if (pButton != nullptr)
            pButton->Deselect(false);
    s->ubActionMode = ubMode;
    SetTargetingMode(TARGETING_OF_MODE[ubMode]);
    // Going back to no mode while an item is held brings its picture back as the cursor in place
    // of the mode's own.
    if (ubMode == RCS_MODE_NONE && gStatus.fItemInCursor)
        SetItemCursor(0);
    // Button to press down for a mode, or -1 for none. Modes 2 and 8 share button 6.
    constexpr INT32 BUTTON_OF_MODE[10] = {-1, 1, 6, 0, 2, 3, 4, 5, 6, 7};
    const INT32 iButton = BUTTON_OF_MODE[ubMode];
    if (iButton >= 0 && s->apActionButtons[static_cast<size_t>(iButton)] != nullptr)
        s->apActionButtons[static_cast<size_t>(iButton)]->Select(false);
    s->uiRedrawA |= RCS_A_BUTTON_BAR;
}

// Tells whether a member may change items now and shows the reason if not. Outside combat it
// agrees without looking at the slot; in combat it takes both the equip phase and the equip
// action, except for the conditions tested first.
bool RCSCombatItemChangeAllowed(INT32 iSlot)
{
    if (!RCSInCombat())
        return true;
    const PCRecord* pPC = PartyPC(iSlot);
    const XCharRecord* pX = PartyXChar(iSlot);
    if (pPC == nullptr || pX == nullptr)
        return false;
    const bool fEquipPhase = CombatEquipPhase();
    // A member with one of these conditions may change items in the equip phase whatever action
    // was chosen, and at no other time.
    for (UINT32 c : {15u, 16u, 17u, 18u})
        if (RCSCharHasCondition(pPC, c))
        {
            if (fEquipPhase)
                return true;
            RCSMessageText(TEXT_CONDITION_HOLDS);
            return false;
        }
    if (fEquipPhase && pX->iAction == ACTION_EQUIP)
        return true;
    if (pX->iAction == ACTION_EQUIP && !fEquipPhase)
    {
        RCSMessageText(TEXT_NO_SWAP_NOW);
        return false;
    }
    RCSMessageText(pX->ubCombatActionKind == ACTION_EQUIP ? TEXT_EQUIP_KIND : TEXT_NOT_EQUIP_PHASE);
    return false;
}

// True means that no wanted item stands in the way. Without fForce the owner on screen is left in
// peace; with it the owner objects too, as when the item is about to be dropped. The pending note
// stays set after an objection.
bool RCSCheckWantedItem(bool fForce)
{
    if (!WantedItemPending || pWantedItemOwner == nullptr)
        return true;
    if (pWantedItemOwner == gpReviewPC && !fForce)
        return true;
    const INT32 iOwner = PartySlotOf(pWantedItemOwner);
    RCSSelectCharacter(iOwner);
    // The owner speaks if able to act; otherwise a message carrying the name takes the place of
    // the quote.
    if (SlotValid(iOwner) && CharCanAct(iOwner))
        RCSSay(pWantedItemOwner, QUOTE_WANTS_ITEM);
    else
        RCSMessageNamed(TEXT_WANTED_ITEM, pWantedItemOwner);
    return false;
}

// Hands the held item to a party member. The tests run from the member's condition to the wanted
// item and the combat rules, and nothing moves until they have all passed.
void RCSGiveCursorItemTo(INT32 iSlot)
{
    PCRecord* pPC = PartyPC(iSlot);
    if (pPC == nullptr || !CharOccupied(iSlot) || !gStatus.fItemInCursor)
        return;
    if (RefuseForCondition(pPC))
        return;
    if (!CharCanAct(iSlot))
    {
        RCSMessageText(TEXT_CHAR_CANNOT_ACT);
        return;
    }
    if (pPC != gpReviewPC && WantedItemRefuses())
        return;
    if (!RCSCombatItemChangeAllowed(iSlot))
        return;
    // The cursor is cleared only if nothing is left on it, so a remainder stays held.
    if (GiveItemToPC(pPC, &gStatus.CursorItem, true, false, false))
    {
        if (PCItemIsEmpty(gStatus.CursorItem))
            ClearItemCursor();
        // Only the return of the item to its owner settles the note; giving it to someone else
        // leaves it standing.
        if (pPC == pWantedItemOwner)
        {
            WantedItemPending = false;
            pWantedItemOwner = nullptr;
        }
        CalcCarriedWeight(pPC);
        UpdatePartyStats();
        if (RCSState* s = RCS())
            s->uiRedrawA = RCS_A_EVERYTHING;
    }
}

// Moves a single piece between a stack and the cursor. From a stack of 5 with an empty cursor, 1
// is held and 4 remain. It works only outside the action modes, so a shift-click during one has no
// effect.
void RCSTakeOneFromStack(PCItem* pItem, INT32 iIndex, UINT32 uiSlotType)
{
    RCSState* s = RCS();
    if (s == nullptr || pItem == nullptr || s->ubActionMode != RCS_MODE_NONE ||
        !ItemIsSplittable(*pItem))
        return;
    const ItemDBRecord* pRecord = RecordOf(*pItem);
    if (gStatus.fItemInCursor)
    {
        // A held stack grows only by the same item and only up to the type's limit per slot;
        // otherwise the click is ignored without a message.
        if (gStatus.CursorItem.iItemNo != pItem->iItemNo ||
            gStatus.CursorItem.ubCount >= pRecord->ubMaxPerSlot)
            return;
        ++gStatus.CursorItem.ubCount;
        --pItem->ubCount;
    }
    else
    {
        gStatus.CursorItem = *pItem;
        gStatus.CursorItem.ubCount = 1;
        --pItem->ubCount;
        gStatus.fItemInCursor = 1;
        // A piece from the party list belongs to nobody, so its origin is left blank. From a
        // character's slot, the slot, kind and index are noted.
        if (uiSlotType == RCS_SLOT_PARTY)
        {
            gXStatus.iCursorItemSlot = BAD_INDEX;
            gXStatus.ubCursorItemSlotType = SLOT_TYPE_NONE;
            gXStatus.sCursorItemIndex = -1;
        }
        else
        {
            gXStatus.iCursorItemSlot = giReviewCharSlot;
            // The screen's slot kind is stored directly as the game's slot type, so the two
            // numberings have to agree.
            gXStatus.ubCursorItemSlotType = static_cast<UINT8>(uiSlotType);
            gXStatus.sCursorItemIndex = static_cast<INT16>(iIndex);
        }
        SetItemCursor(0);
    }
    if (pItem->ubCount == 0)
        ClearPCItem(pItem, gpReviewPC, true);
    UpdateCharacterMods(gpReviewPC);
    RCSBuildPartyItemList();
    UpdateCharacterStats(gpReviewPC);
    CalcCarriedWeight(gpReviewPC);
    UpdatePartyStats();
    s->uiRedrawA = RCS_A_EVERYTHING;
}

// Decides what a click on a slot does. The rule tests come first and may end it with a message,
// then shift, then the action mode. A click that survives these loads, stacks or exchanges. The
// order matters, since the later steps change records and trust the earlier tests.
void RCSItemSlotClick(PCItem* pItem, INT32 iIndex, UINT32 uiSlotType)
{
    RCSState* s = RCS();
    if (s == nullptr)
        return;
    if (pItem == nullptr || uiSlotType >= SLOT_TYPE_COUNT)
    {
        SR_ASSERT(pItem != NULL && uiSlotType < SLOT_TYPE_COUNT);
        return;
    }
    // An empty cursor holds the empty record, which moves take for free.
    if (!gStatus.fItemInCursor && !PCItemIsEmpty(gStatus.CursorItem))
        ClearPCItemRecord(&gStatus.CursorItem);
    const bool fCursor = gStatus.fItemInCursor != 0;
    const bool fFull = !PCItemIsEmpty(*pItem);
    // 1. Ammunition or charges loading into the clicked item.
    UINT16 usPartner = 0;
    // True when the held item is the ammunition or charge the clicked item takes. Loading leaves
    // the clicked item in its slot, so it is excused from the fit, removal and combat tests below.
    const bool fLoading = fCursor && fFull && AmmoPartnerSubtype(pItem->iItemNo, &usPartner) &&
                          usPartner == ItemSubtype(&gStatus.CursorItem);
    if (!fFull && !fCursor)
        return;
    if (uiSlotType == RCS_SLOT_EQUIPPED && fCursor && s->ubActionMode != RCS_MODE_MERGE &&
        !fLoading &&
        (!ItemFitsSlot(gpReviewPC, gStatus.CursorItem.iItemNo, iIndex, true) ||
         !PCCanUseItem(gpReviewPC, gStatus.CursorItem.iItemNo)))
        return;
    // These two modes are aimed at party members, so a click on an item is ignored.
    if (s->ubActionMode == RCS_MODE_ABILITY || s->ubActionMode == RCS_MODE_CHAR_SPELL)
        return;
    if (!gStatus.fGameStarted)
    {
        RCSMessageText(TEXT_BEFORE_GAME);
        return;
    }
    // Party slots skip the character's condition and the combat rules, since the item there is not
    // on a character.
    if (uiSlotType != RCS_SLOT_PARTY)
    {
        if (RefuseForCondition(gpReviewPC))
            return;
        // With a condition of 13 or worse the character can put back an item of their own but
        // cannot take one that came from somewhere else.
        if (gpReviewPC->uiWorstCondition >= 13 && fCursor && !CursorFromThisCharacter())
        {
            RCSMessageText(TEXT_CHAR_CANNOT_ACT);
            return;
        }
        if (RCSInCombat())
        {
            // Items of the quick kinds can be moved in combat without the equip action, if they
            // are held from this same character or are being picked up. Loading counts as quick
            // too.
            const bool fQuick =
                (fCursor && ItemIsQuickKind(gStatus.CursorItem) && CursorFromThisCharacter()) ||
                (!fCursor && ItemIsQuickKind(*pItem)) || fLoading;
            if (!fQuick && !RCSCombatItemChangeAllowed(giReviewCharSlot))
                return;
        }
    }
    if (fShiftDown)
    {
        RCSTakeOneFromStack(pItem, iIndex, uiSlotType);
        return;
    }
    switch (s->ubActionMode)
    {
    case RCS_MODE_MERGE:
        if (fCursor)
        {
            // An empty slot ends the mode. When a merge does not succeed the mode stays on, so
            // another item can be tried.
            if (!fFull)
                RCSSetItemAction(RCS_MODE_NONE);
            else if (!WantedItemRefuses() && MergeCursorItemInto(gpReviewPC, pItem))
            {
                RCSBuildPartyItemList();
                s->uiRedrawA = RCS_A_EVERYTHING;
                RCSSetItemAction(RCS_MODE_NONE);
            }
            return;
        }
        if (!fFull)
        {
            RCSSetItemAction(RCS_MODE_NONE);
            return;
        }
        // With an empty cursor and a full slot the click goes on as an ordinary one and picks up
        // the first of the two items to merge. The mode stays set for the second click.
        break;
    case RCS_MODE_IDENTIFY:
        if (fFull)
        {
            // The character who was on screen when the action began does the identifying; the
            // present one stands in if none was noted.
            PCRecord* pIdentifier = gpIdentifyingPC ? gpIdentifyingPC : gpReviewPC;
            RCSReactionQuote(PartySlotOf(pIdentifier));
            PCTryIdentifyItem(pIdentifier, pItem);
            if (!pItem->fIdentified)
                RCSSay(pIdentifier, QUOTE_CANNOT);
            ShowItemInfo(pItem);
            RCSSetItemAction(RCS_MODE_NONE);
        }
        return;
    case RCS_MODE_EXAMINE:
        if (fFull)
            ExamineItem(s, pItem);
        return;
    case RCS_MODE_SPLIT:
        if (fFull)
        {
            SplitItem(pItem);
            return;
        }
        // An empty slot in split mode is treated as an ordinary click, so a held item can still be
        // put down.
        break;
    case RCS_MODE_USE:
        if (fFull && ItemUsableHere(*pItem))
            UseItem(s, pItem);
        return;
    case RCS_MODE_ITEM_SPELL:
        if (fFull)
            RCSCastItemSpellOn(pItem);
        return;
    // No mode and drop mode both come here. Dropping works as an ordinary pick-up, after which the
    // item is let go from the cursor.
    default:
        break;
    }
    // Taking an item off requires that it comes off.
    if (uiSlotType == RCS_SLOT_EQUIPPED && fFull && !fLoading &&
        !EquippedItemRemovable(gpReviewPC, iIndex))
    {
        RCSMessageText(TEXT_CANNOT_REMOVE);
        // The failed attempt reveals the curse, which the slot then shows by its frame.
        pItem->fCurseKnown = 1;
        return;
    }
    if (fLoading)
    {
        ReloadFromItem(gpReviewPC, pItem, &gStatus.CursorItem);
        // Loading may use up just part of what is held; the cursor stays as it is while something
        // remains.
        if (PCItemIsEmpty(gStatus.CursorItem))
            ClearItemCursor();
        RCSSetItemAction(RCS_MODE_NONE);
        Refresh(s, uiSlotType, iIndex, false);
        return;
    }
    bool fStacked = false;
    if (uiSlotType == RCS_SLOT_PARTY)
    {
        if (fCursor)
        {
            if (WantedItemRefuses())
                return;
            bool fPartial = false;
            // Joining the clicked stack is tried first. If that is not possible the held item is
            // inserted at this index, so an item already in the slot is not exchanged into the
            // cursor as it would be on a character.
            if (fFull && StackItemsIfPossible(pItem, &gStatus.CursorItem, &fPartial))
            {
                if (PCItemIsEmpty(gStatus.CursorItem))
                    ClearItemCursor();
            }
            else if (!InsertPartyInventoryAt(&gStatus.CursorItem, static_cast<UINT32>(iIndex)))
            {
                RCSMessageText(TEXT_FULL_INVENTORY);
                return;
            }
            else
                ClearItemCursor();
            WantedItemPending = false;
            pWantedItemOwner = nullptr;
        }
        else
        {
            // No owner is passed, because the item comes from the shared inventory. No wanted-item
            // note is made here either; that happens only for pick-ups from a character.
            MovePCItem(&gStatus.CursorItem, pItem, nullptr, true);
            gXStatus.iCursorItemSlot = BAD_INDEX;
            gXStatus.ubCursorItemSlotType = SLOT_TYPE_PARTY;
            if (s->ubActionMode == RCS_MODE_DROP)
                DropItemFromCursor();
        }
        Refresh(s, uiSlotType, iIndex, false);
        return;
    }
    // Only like items try to stack. If they cannot, the click goes on to the exchange below and
    // the two change places.
    if (fCursor && fFull && ItemsSameType(pItem, &gStatus.CursorItem))
    {
        bool fPartial = false;
        if (StackItemsIfPossible(pItem, &gStatus.CursorItem, &fPartial))
        {
            if (PCItemIsEmpty(gStatus.CursorItem))
                ClearItemCursor();
            fStacked = true;
            Refresh(s, uiSlotType, iIndex, fStacked);
            return;
        }
    }
    // The exchange may refuse and change nothing, and it does not report that. The refresh follows
    // in both cases.
    ExchangeWithCursor(s, pItem, uiSlotType, iIndex);
    Refresh(s, uiSlotType, iIndex, fStacked);
}

// ---- casting from the screen

namespace
{
constexpr UINT32 SPELL_IDENTIFY = 23;
constexpr UINT32 kReviewMemberSpell = 58;
constexpr UINT32 SCREEN_SPELL_POWER = 8;
constexpr const char* kReviewCastSound = "Data\\Spells\\Sounds\\GeneralMagic.wav";
constexpr const char* kReviewAbilitySound = "Data\\Sound\\Misc\\GeneralMagic.wav";
constexpr UINT32 kReviewCurseAbility = 13;
// The messages of the curse lifting by its result: none, some, all lifted.
constexpr INT32 kReviewCurseTexts[3] = {446, 445, 444};
constexpr const char* FIZZLE_SOUND = "Data\\Sound\\Misc\\Spell Fizzle 01.wav";
constexpr const char* LEARNED_SOUND = "Data\\Sound\\Misc\\Spell Learned.wav";
constexpr INT32 SPELL_KNOWN = 1;

// The reviewed character knows the spell and has the points for it now.
bool CanCastFromScreen(UINT32 uiSpell)
{
    if (!SlotValid(giReviewCharSlot) || gpReviewPC->iSpellStatus[uiSpell] != SPELL_KNOWN)
        return false;
    CombatServices& combat = GetCombatServices();
    // The realm is checked before use, because it indexes the character's spell points. A spell
    // without a valid realm counts as not castable.
    const INT32 iRealm = combat.SpellRealm(uiSpell);
    if (iRealm < 0 || iRealm >= static_cast<INT32>(REALM_COUNT))
        return false;
    return GetCharSPLeft(gpReviewPC, static_cast<UINT32>(iRealm)) >=
               combat.SpellBaseCost(uiSpell) &&
           combat.SpellUsableNow(giReviewCharSlot, uiSpell);
}
} // namespace

// Returns CAST_NOTHING before anything is spent if the slot is invalid or empty. Otherwise the
// order is written first, then the cast runs and the cost it reports is charged as fatigue,
// whatever the outcome.
INT32 RCSCastSpellFrom(INT32 iSlot, UINT32 uiSpell, INT32 iPower, const Target& target)
{
    CharOrders* pOrders = CharOrderRecords(iSlot);
    if (!SlotValid(iSlot) || !CharOccupied(iSlot) || pOrders == nullptr)
        return CAST_NOTHING;
    RCSReactionQuote(iSlot);
    // The cast starts from the member's order outside combat, as a spell
    // order with no item.
    pOrders->current =
        CharOrder{ORDER_SPELL, static_cast<INT32>(uiSpell), OrderItem{iPower, nullptr}, target};
    // Starts at 0, so a cast that reports no cost tires the member by 0.
    UINT32 uiCost = 0;
    const INT32 iResult = StartCharSpell(iSlot, static_cast<INT32>(uiSpell), iPower, &uiCost);
    FatigueCharacter(iSlot, uiCost, true, nullptr);
    PlaySoundFile(iResult == CAST_DONE ? kReviewCastSound : FIZZLE_SOUND);
    return iResult;
}

// Casts the member spell from giCasterCharSlot on the chosen party member. The caster was noted
// when the action button was pressed and may differ from the character now on screen.
void RCSCastCharSpellOn(INT32 iTarget)
{
    RCSState* s = RCS();
    if (s == nullptr || !SlotValid(iTarget) || !CharOccupied(iTarget))
        return;
    if (!SlotValid(giCasterCharSlot) || !CharOccupied(giCasterCharSlot))
    {
        // A string literal is never null, so its negation is false and the assertion fails
        // whenever this line is reached; the text merely names the broken rule.
        SR_ASSERT(!"fCHAR_OCCUPIED(giCasterCharSlot)");
        return;
    }
    Target target;
    target.iType = TARGET_TYPE_CHAR;
    target.iChar = iTarget;
    RCSCastSpellFrom(giCasterCharSlot, kReviewMemberSpell, static_cast<INT32>(SCREEN_SPELL_POWER),
                     target);
    RCSBuildPartyItemList();
    s->uiRedrawA = RCS_A_EVERYTHING;
    RCSSetItemAction(RCS_MODE_NONE);
    // Cleared so that a later cast has to name its caster again.
    giCasterCharSlot = -1;
}

void RCSUseAbilityOn(INT32 iTarget)
{
    RCSState* s = RCS();
    if (s == nullptr || !SlotValid(iTarget) || !CharOccupied(iTarget) ||
        !SlotValid(giReviewCharSlot))
        return;
    RCSReactionQuote(giReviewCharSlot);
    const UINT32 uiResult = RemoveCursesByAbility(giReviewCharSlot, iTarget);
    // The result is the index into the three texts. A larger value means there is no message to
    // show, so neither sound nor text follows.
    if (uiResult < std::size(kReviewCurseTexts))
    {
        PlaySoundFile(uiResult == 0 ? FIZZLE_SOUND : kReviewAbilitySound);
        RCSMessageNamed(kReviewCurseTexts[uiResult], PartyPC(iTarget));
    }
    s->uiRedrawA = RCS_A_EVERYTHING;
    RCSSetItemAction(RCS_MODE_NONE);
}

// Casts the identify spell on an item, from a slot or from the cursor. Success opens the
// information dialog; failure gets a quote from the caster. The list is rebuilt because filter 1
// may now hide the item.
void RCSCastItemSpellOn(PCItem* pItem)
{
    RCSState* s = RCS();
    if (s == nullptr || pItem == nullptr || PCItemIsEmpty(*pItem))
        return;
    if (!SlotValid(giCasterCharSlot) || !CharOccupied(giCasterCharSlot))
    {
        SR_ASSERT(!"fCHAR_OCCUPIED(giCasterCharSlot)");
        return;
    }
    PCRecord* pCaster = PartyPC(giCasterCharSlot);
    RCSReactionQuote(giCasterCharSlot);
    CombatServices& combat = GetCombatServices();
    const INT32 iRealm = combat.SpellRealm(SPELL_IDENTIFY);
    const INT32 iCost = combat.SpellBaseCost(SPELL_IDENTIFY);
    // The points are spent before the outcome is known, so a failed attempt costs the same. The
    // tests keep a negative realm or cost from being turned into a huge unsigned number.
    if (iRealm >= 0 && iCost > 0)
        SpendCharSP(giCasterCharSlot, static_cast<UINT32>(iRealm), static_cast<UINT32>(iCost));
    const bool fIdentified = IdentifyBySpell(pItem, SCREEN_SPELL_POWER, 0);
    PlaySoundFile(fIdentified ? LEARNED_SOUND : FIZZLE_SOUND);
    if (fIdentified)
        ShowItemInfo(pItem);
    else
        RCSSay(pCaster, QUOTE_CANNOT);
    RCSBuildPartyItemList();
    s->uiRedrawA = RCS_A_EVERYTHING;
    RCSSetItemAction(RCS_MODE_NONE);
    giCasterCharSlot = -1;
}

// ---- the action buttons
// ----------------------------------------------------------------------------

bool RCSActionButtonEnabled(INT32 iButton)
{
    // Off on the other pages, before the game starts and without a valid character, so the cases
    // below may rely on all three.
    RCSState* s = RCS();
    if (s == nullptr || s->iPage != RCS_PAGE_ITEMS || !gStatus.fGameStarted ||
        !SlotValid(giReviewCharSlot))
        return false;
    const bool fAct = CharCanAct(giReviewCharSlot);
    const bool fCursor = gStatus.fItemInCursor != 0;
    switch (iButton)
    {
    case 0:
        return fAct;
    case 1:
        return !RCSInCombat() && fAct;
    case 2:
        // With an empty cursor the button merely starts the mode and is open to choose. A held
        // item has to be a stack of at least 2 and, in combat, of a quick kind.
        return !fCursor || (ItemIsSplittable(gStatus.CursorItem) &&
                            (!RCSInCombat() || ItemIsQuickKind(gStatus.CursorItem)));
    case 3:
        return !RCSInCombat() && fAct && !gXStatus.fNPCInteractionMode &&
               (!fCursor || ItemUsableHere(gStatus.CursorItem));
    case 4:
        return true;
    case 5:
        return fAct && CharHasAbility(gpReviewPC, kReviewCurseAbility);
    case 6:
        return fAct && !RCSInCombat() && CanCastFromScreen(SPELL_IDENTIFY) &&
               (!fCursor || !PCItemIsEmpty(gStatus.CursorItem));
    case 7:
        return fAct && !RCSInCombat() && CanCastFromScreen(kReviewMemberSpell);
    default:
        return false;
    }
}

void RCSUpdateButtonBarStates()
{
    RCSState* s = RCS();
    if (s == nullptr)
        return;
    // Switches only the buttons whose state differs, so the bar is not redrawn without need. The
    // buttons have to exist, as they are used without a test.
    for (UINT32 i = 0; i < RCS_ACTION_BUTTONS; ++i)
    {
        TextButton* pButton = s->apActionButtons[i];
        const bool fOn = RCSActionButtonEnabled(static_cast<INT32>(i));
        if ((pButton->fEnabled != 0) != fOn)
        {
            pButton->SetEnabled(fOn);
            s->uiRedrawA |= RCS_A_BUTTON_BAR;
        }
    }
}

// Most actions have two forms: with an item held they act on it at once, otherwise they set a mode
// and wait for a click on a target. Releasing a button returns to no mode.
void RCSActionButton(INT32 iButton, bool fSelected)
{
    RCSState* s = RCS();
    if (s == nullptr)
        return;
    if (!fSelected)
    {
        RCSSetItemAction(RCS_MODE_NONE);
        return;
    }
    const bool fCursor = gStatus.fItemInCursor != 0;
    switch (iButton)
    {
    case 0:
        // Noted at the press, so the identifying is still credited to this character if another
        // one is selected before the item is clicked.
        gpIdentifyingPC = gpReviewPC;
        if (fCursor)
            ExamineItem(s, &gStatus.CursorItem);
        else
            RCSSetItemAction(RCS_MODE_EXAMINE);
        break;
    case 1:
        RCSSetItemAction(RCS_MODE_MERGE);
        if (fCursor)
        {
            // The mode was set first, so the equipment redraw already follows the merge rules,
            // under which slots that fit the held item are no longer marked.
            RCSSetMergeCursor(false);
            s->uiRedrawB |= RCS_B_EQUIPMENT;
        }
        break;
    case 2:
        if (fCursor)
            SplitItem(&gStatus.CursorItem);
        else
            RCSSetItemAction(RCS_MODE_SPLIT);
        break;
    case 3:
        if (fCursor)
            UseItem(s, &gStatus.CursorItem);
        else
            RCSSetItemAction(RCS_MODE_USE);
        break;
    case 4:
        // Dropping a held item asks the wanted-item rule with force, so even the owner's own item
        // is refused. The button is then released by going back to no mode.
        if (!fCursor)
            RCSSetItemAction(RCS_MODE_DROP);
        else if (RCSCheckWantedItem(true))
            DropItemFromCursor();
        else
            RCSSetItemAction(RCS_MODE_NONE);
        break;
    case 5:
        if (RCSCombatItemChangeAllowed(giReviewCharSlot))
            RCSSetItemAction(RCS_MODE_ABILITY);
        else
            RCSSetItemAction(RCS_MODE_NONE);
        break;
    case 6:
        // The caster is fixed now, before the target is chosen, because another character can be
        // brought on screen in between.
        giCasterCharSlot = giReviewCharSlot;
        if (fCursor)
        {
            RCSCastItemSpellOn(&gStatus.CursorItem);
            s->apActionButtons[6]->Deselect(true);
        }
        else
            RCSSetItemAction(RCS_MODE_ITEM_SPELL);
        break;
    case 7:
        giCasterCharSlot = giReviewCharSlot;
        RCSSetItemAction(RCS_MODE_CHAR_SPELL);
        break;
    default:
        break;
    }
}

// ---- the slot regions
// ----------------------------------------------------------------------------

namespace
{
PCItem* PartySlotItem(RCSState* s, INT32 iVisible, INT32* piIndex)
{
    // Translates a visible slot into an inventory record and its index. Slots past the end of the
    // list give the position after the last item, so a held item put there is appended: with 12
    // items the index is 12. The upper bound keeps the index inside the array when the inventory
    // is full.
    const INT32 iPos = s->iFirstPartyItem + iVisible;
    if (iPos < static_cast<INT32>(s->partyItems.size()))
    {
        const INT32 iIndex = s->partyItems[static_cast<size_t>(iPos)];
        if (!PCItemIsEmpty(gStatus.PartyItem[iIndex]))
        {
            *piIndex = iIndex;
            return &gStatus.PartyItem[iIndex];
        }
        DEBUG_MSG(FormatString("ReviewCharHandleMouse: empty slot at actual index %d", iIndex));
    }
    // Past the end of the list: the inventory position after the last item.
    *piIndex =
        static_cast<INT32>(std::min<UINT32>(+gStatus.uiPartyItemCount, MAX_PARTY_ITEM_SLOTS - 1));
    return &gStatus.PartyItem[*piIndex];
}

// A spell-carrying item whose spell the reviewed character knows already,
// once the item has shown what it carries.
bool SpellItemAlreadyKnown(const PCItem& item)
{
    const ItemDBRecord* pRecord = RecordOf(item);
    if (pRecord == nullptr || pRecord->ubUseType != USE_TYPE_SPELL)
        return false;
    // An item of this use type is expected to name a real spell. The range test also protects the
    // lookup in iSpellStatus below.
    if (pRecord->ubSpellNumber == SPELL_NONE || pRecord->ubSpellNumber >= SPELL_COUNT)
    {
        SR_ASSERT(!"ubSpell != SPELL_NONE");
        return false;
    }
    // The item's own knowledge is tested as well, so the note does not give away the spell of an
    // item that has not been identified.
    return gpReviewPC->iSpellStatus[pRecord->ubSpellNumber] == 1 &&
           (item.fIdentified != 0 || item.fSpellKnown != 0);
}

// Shows the name of what lies under the mouse. iEquipSlot is -1 for carried and party slots; there
// an empty slot has no text, while an empty equipment slot still shows the name of the slot.
void ShowItemTooltip(const PCItem* pItem, UINT32 uiRegion, INT32 iEquipSlot)
{
    // The player's setting counts only up to 300, so item names do not wait longer than that.
    SetRegionHelpDelay(std::min<UINT32>(+gConfig.uiHelpDelay, 300));
    SetRegionHelpMode(true);
    std::u16string text;
    if (pItem == nullptr || PCItemIsEmpty(*pItem))
    {
        if (iEquipSlot < 0)
        {
            SetHelpText(nullptr);
            return;
        }
        text = RCSText(TEXT_SLOT_NAMES + iEquipSlot);
    }
    else
    {
        const char16_t* wzName = ItemDisplayName(pItem, true);
        text = wzName ? wzName : u"";
        if (SpellItemAlreadyKnown(*pItem))
            text += FormatToWideString(u" (%s)", RCSText(TEXT_SPELL_ALREADY_KNOWN));
        if (iEquipSlot >= 0)
            text =
                FormatToWideString(u"%s (%s)", text.c_str(), RCSText(TEXT_SLOT_NAMES + iEquipSlot));
    }
    SetHelpText(text.c_str());
    ShowRegionHelp(uiRegion);
}

// Whether an item is what the current action mode works on.
bool ItemIsActionTarget(const RCSState* s, const PCItem& item)
{
    switch (s->ubActionMode)
    {
    case RCS_MODE_IDENTIFY:
    case RCS_MODE_ITEM_SPELL:
        return !PCItemIsEmpty(item);
    case RCS_MODE_EXAMINE:
    case RCS_MODE_DROP:
        return true;
    case RCS_MODE_SPLIT:
        if (!ItemIsSplittable(item))
            return false;
        // In combat a stack that is not of a quick kind is a target only in the equip phase, for a
        // character who chose to equip.
        return !RCSInCombat() || ItemIsQuickKind(item) ||
               (CombatEquipPhase() && SlotValid(giReviewCharSlot) &&
                PartyXChar(giReviewCharSlot)->iAction == ACTION_EQUIP);
    case RCS_MODE_USE:
        return !PCItemIsEmpty(item) && ItemUsableHere(item);
    default:
        return false;
    }
}
// Common handler for the three kinds of slot. It finds the record, the index and the redraw bit
// once, then deals with entering and leaving, clicks and the wheel. The item is looked up anew for
// each event, since scrolling or a rebuild may have put another one there.
bool ItemSlotEvent(const RegionEvent* pEvent, ScreenRegion* pRegion, UINT32 uiSlotType)
{
    RCSState* s = RCS();
    if (s == nullptr)
        return false;
    const INT32 n = pRegion->uiUserValue;
    PCItem* pItem = nullptr;
    INT32 iIndex = n;
    INT32 iEquipSlot = -1;
    UINT32 uiFlagBit = 0;
    if (uiSlotType == RCS_SLOT_CARRIED)
    {
        pItem = &gpReviewPC->CarriedItem[n];
        uiFlagBit = 1u << (1 + n);
    }
    else if (uiSlotType == RCS_SLOT_EQUIPPED)
    {
        pItem = &gpReviewPC->EquippedItem[n];
        iEquipSlot = n;
        uiFlagBit = 1u << (10 + n);
    }
    else
    {
        pItem = PartySlotItem(s, n, &iIndex);
        uiFlagBit = 1u << (23 + n);
    }
    const UINT32 uiRegion = RegionNumber(pRegion);
    // One held flag for each kind of slot, shared by the slots of that kind: kind 1 uses entry 7
    // and kind 2 entry 11. The limit of 15 keeps the index inside the sixteen entries.
    const size_t uiHeld = std::min<size_t>(15, static_cast<size_t>(uiSlotType) * 4 + 3);
    if (pRegion->flags & (REGION_ENTERING | REGION_LEAVING))
    {
        // The hover frame is part of the slot's picture, so the slot has to be redrawn both when
        // the mouse enters and when it leaves.
        s->uiRedrawB |= uiFlagBit;
        const bool fEntering = (pRegion->flags & REGION_ENTERING) != 0;
        if (fEntering)
            ShowItemTooltip(pItem, uiRegion, iEquipSlot);
        else
            SetHelpText(nullptr);
        RCSUpdateActionCursor(fEntering, pItem, -1);
    }
    if (pEvent->usType == LEFT_BUTTON_DOWN)
        s->fLeftHeld[uiHeld] = 1;
    else if (pEvent->usType == LEFT_BUTTON_UP && s->fLeftHeld[uiHeld])
    {
        // A click takes effect on release, and only if the press was seen on the same kind of
        // slot. The flag is cleared first, so one press gives one click.
        s->fLeftHeld[uiHeld] = 0;
        RCSItemSlotClick(pItem, iIndex, uiSlotType);
        s->uiRedrawB |= uiFlagBit;
    }
    else if (pEvent->usType == RIGHT_BUTTON_DOWN)
        s->fRightHeld[uiHeld] = 1;
    else if (pEvent->usType == RIGHT_BUTTON_UP && s->fRightHeld[uiHeld])
    {
        s->fRightHeld[uiHeld] = 0;
        // A right click examines the item directly, without choosing the mode. In examine mode
        // itself it does nothing.
        if (!PCItemIsEmpty(*pItem) && s->ubActionMode != RCS_MODE_EXAMINE)
        {
            gpIdentifyingPC = gpReviewPC;
            ExamineItem(s, pItem);
        }
    }
    else if (pEvent->usType == MOUSE_WHEEL && uiSlotType == RCS_SLOT_PARTY && s->pPartyScroll)
    {
        // The wheel travel is the signed upper half of the parameter, hence the cast to 16 bits:
        // 0xFF88 becomes -120, one notch down. Travel short of a full notch gives 0 and is
        // ignored.
        const INT32 iNotches = static_cast<INT16>(pEvent->uiParameter >> 16) / WHEEL_DELTA;
        for (INT32 i = 0; i < std::abs(iNotches); ++i)
        {
            if (iNotches > 0)
                s->pPartyScroll->SliderStepUp();
            else
                s->pPartyScroll->SliderStepDown();
        }
    }
    return true;
}

bool CarriedSlotCallback(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    return ItemSlotEvent(pEvent, pRegion, RCS_SLOT_CARRIED);
}
bool EquipSlotCallback(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    return ItemSlotEvent(pEvent, pRegion, RCS_SLOT_EQUIPPED);
}
bool ReviewCharHandleMouse(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    return ItemSlotEvent(pEvent, pRegion, RCS_SLOT_PARTY);
}
} // namespace

// Gives each slot region its handler, with the slot number as the user value that ItemSlotEvent
// reads back. The regions of a group have to be numbered in a row.
void RCSSetItemRegionCallbacks()
{
    for (UINT16 n = 0; n < MAX_CARRY_ITEM_SLOTS; ++n)
        SetRegionCallback(RCS_REGION_CARRIED0 + n, CarriedSlotCallback, n);
    for (UINT16 n = 0; n < SLOT_COUNT; ++n)
    {
        const EquipSlotShape& e = EQUIP_SLOTS[n];
        // The equipment regions take their rectangles from the same table as the drawing, so the
        // clickable area is the picture. The carried and party regions keep the rectangles they
        // already have.
        SetRegionRect(RCS_REGION_EQUIPPED0 + n, e.x, e.y, e.x + e.w, e.y + e.h);
        SetRegionCallback(RCS_REGION_EQUIPPED0 + n, EquipSlotCallback, n);
    }
    for (UINT16 n = 0; n < RCS_VISIBLE_PARTY_SLOTS; ++n)
        SetRegionCallback(RCS_REGION_PARTY0 + n, ReviewCharHandleMouse, n);
}

// ---- the cursor over targets of an action mode
// ---------------------------------------------------------------------

void RCSSetMergeCursor(bool fOverItem)
{
    constexpr INT32 CURSOR_MERGE_ONTO = 14;
    constexpr INT32 CURSOR_MERGE_HELD = 15;
    constexpr INT32 CURSOR_MERGE_PICK = 4;
    constexpr INT32 CURSOR_MERGE_NONE = 3;
    const bool fCursor = gStatus.fItemInCursor != 0;
    if (fCursor)
    {
        // With an item held, two cursors are set, and they trade places over a target: 14 and 15
        // there, 15 and 14 elsewhere. With nothing held one cursor is enough.
        SetCurrentCursor(fOverItem ? CURSOR_MERGE_ONTO : CURSOR_MERGE_HELD);
        SetItemCursor(fOverItem ? CURSOR_MERGE_HELD : CURSOR_MERGE_ONTO);
    }
    else
        SetCurrentCursor(fOverItem ? CURSOR_MERGE_PICK : CURSOR_MERGE_NONE);
}

// Sets the cursor when the mouse enters or leaves something. A null item means the party slot
// iSlot is meant. When the thing is no target for the mode, the cursor is left as it is.
void RCSUpdateActionCursor(bool fEntering, const PCItem* pItem, INT32 iSlot)
{
    const RCSState* s = RCS();
    if (s == nullptr || s->ubActionMode == RCS_MODE_NONE)
        return;
    constexpr INT32 TARGETING_CHARACTER = 1;
    constexpr INT32 TARGETING_DEAD_CHARACTER = 7;
    const INT32 iTargeting = GetTargetingMode();
    bool fTarget = false;
    // Merge mode has cursors of its own and is finished here; an empty slot gets the same cursor
    // as leaving one.
    if (pItem != nullptr && s->ubActionMode == RCS_MODE_MERGE)
    {
        RCSSetMergeCursor(fEntering && !PCItemIsEmpty(*pItem));
        return;
    }
    if (pItem != nullptr && iTargeting == TARGETING_ITEM)
        fTarget = ItemIsActionTarget(s, *pItem);
    else if (pItem == nullptr && SlotValid(iSlot) && iTargeting == TARGETING_CHARACTER)
    {
        // The ability and the member spell accept any occupied slot whose member lacks the dead
        // condition, while other modes that aim at a member go by CharIsAlive.
        const bool fCharMode =
            s->ubActionMode == RCS_MODE_ABILITY || s->ubActionMode == RCS_MODE_CHAR_SPELL;
        fTarget = fCharMode ? CharOccupied(iSlot) && !RCSCharHasCondition(PartyPC(iSlot), 19)
                            : CharIsAlive(iSlot);
    }
    else if (pItem == nullptr && SlotValid(iSlot) && iTargeting == TARGETING_DEAD_CHARACTER)
        fTarget = CharIsDead(iSlot);
    if (fTarget)
        SetCurrentCursor(GetTargetingCursor(fEntering));
}
