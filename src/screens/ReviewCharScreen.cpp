// The review-character screen's frame: its state, Load/Handle/Unload, the
// keys, page switching, choosing another character, leaving, the modal
// dialog and the common panel (portraits, lines, bars, weapon box, button
// bar, level-up and dismiss buttons).

#include "screens/ReviewCharScreen.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "combat/CombatActions.h"
#include "combat/Targeting.h"
#include "game/Abilities.h"
#include "game/ConditionsEnchantments.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/HealthStaminaMana.h"
#include "game/PCItem.h"
#include "game/Strings.h"
#include "game/UtilityFunctions.h"
#include "level/Music.h"
#include "mainscreen/MGSUseItem.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Font.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"
#include "platform/Sound.h"
#include "platform/VideoHost.h"
#include "platform/VideoSurface.h"
#include "render/Video2.h"
#include "screens/ReviewCharInternal.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "ui/Controls.h"
#include "ui/PopupMessageBox.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/VideoObjectManager.h"
#include "ui/dialogs/DialogInterface.h"
#include "ui/dialogs/MessageDialog.h"

// Runs the character sheet screen: Load picks the character and builds the controls, Handle runs
// once per frame, and Unload tears everything down. The state object behind RCS() lives from a
// successful Load to Unload, so the callbacks and shared helpers that use it test it for null
// first. Input changes the state and sets bits in uiRedrawA (common panel) and uiRedrawB (page
// contents); Redraw at the end of Handle paints what is marked and clears the bits. The page shown
// is iPage, and its controls are switched through DisablePage and EnablePage. At most one modal
// dialog is owned at a time, through KeepModal and CloseModalDialog.
PCRecord* gpReviewPC = nullptr;
// Stays -1 when the reviewed character is not in a party slot; gpReviewPC is still valid then.
// Code that needs the party record has to test SlotValid first.
INT32 giReviewCharSlot = -1;
// Taken from the third screen parameter. When it is not null, Load opens the sheet in identify
// mode with a sound.
PCRecord* gpIdentifyingPC = nullptr;
INT32 giCasterCharSlot = -1;
// While this is set and pWantedItemOwner is not null, RCSLeaveScreen shows the owner instead of
// leaving.
bool WantedItemPending = false;
PCRecord* pWantedItemOwner = nullptr;

namespace
{
std::unique_ptr<RCSState> s_pState;

constexpr INT32 MESSAGE_W = 250;
constexpr INT32 MESSAGE_H = 200;
constexpr UINT16 MESSAGE_LINE = 350;
// Shortest time between two steps of the realm icon animation, so at most about 20 steps a second.
constexpr UINT32 REALM_CLOCK_MS = 50;
constexpr const char* IDENTIFY_SOUND = "Data\\Spells\\Sounds\\GeneralMagic.wav";
constexpr const char* MENU_MUSIC = "MainMenu.MPL";

constexpr INT32 IMAGE_PORTRAITS = 19;
constexpr INT32 IMAGE_LEVEL_UP = 167;
constexpr INT32 IMAGE_COMMON = 271;
constexpr INT32 IMAGE_BUTTON_BAR = 272;
constexpr INT32 IMAGE_PAGE_BUTTONS = 273;
constexpr INT32 IMAGE_ACTION_BUTTONS = 274;
constexpr INT32 IMAGE_DISMISS = 275;
constexpr INT32 IMAGE_PORTRAIT_EXIT = 278;
constexpr INT32 IMAGE_SMALL_HIGHLIGHT = 279;
constexpr INT32 IMAGE_CLASS_LIST = 291;
constexpr INT32 IMAGE_EXIT_BUTTON = 262;
constexpr INT32 IMAGE_BARS_BACK = 128;

constexpr INT32 TEXT_EQUIP_ONE = 2327;
constexpr INT32 TEXT_EQUIP_LAST = 2326;
constexpr INT32 TEXT_QUIT = 2096;
constexpr INT32 TEXT_LEVEL_LIMIT = 350;
constexpr INT32 TEXT_NAME_CLICK = 347;
constexpr INT32 TEXT_DISMISS = 2347;
constexpr INT32 TEXT_DISMISS_DYING = 2348;
constexpr INT32 TEXT_DISMISS_DEAD = 2349;
constexpr INT32 TEXT_CLASS_LIST_TITLE = 2240;
constexpr INT32 TEXT_CLASS_NAMES = 676;
constexpr INT32 TEXT_GENDERS = 721;
constexpr INT32 TEXT_RACES = 644;
constexpr INT32 TEXT_LEVEL = 2328;
constexpr INT32 TEXT_CLASS_ABBREVIATIONS = 706;

constexpr UINT32 KEY_ESCAPE = 27;
constexpr UINT32 KEY_INSERT = 45;
constexpr UINT32 KEY_DELETE = 46;
constexpr UINT32 KEY_SLASH = 0xBF;

constexpr UINT32 CONDITION_DEAD = 19;
constexpr UINT32 CONDITION_DYING = 18;
constexpr UINT32 CONDITION_STONE = 14;
constexpr UINT32 CONDITION_UNCONSCIOUS = 13;
constexpr UINT32 CONDITION_ASLEEP = 11;
constexpr INT32 ACTION_EQUIP = 9;
constexpr UINT32 MAX_LEVEL_UP_LEVEL = 10;
constexpr INT32 CHARACTER_GENERATION_LEVEL_UP = 2;
constexpr INT32 DEVELOPER_RACE_COUNT = 16;
constexpr UINT32 DEVELOPER_GIFT_ITEM = 396;
// Limit of draws for one inventory slot in FillPartyWithRandomItems, not for the whole fill.
constexpr UINT32 RANDOM_ITEM_DRAWS = 100;
constexpr UINT32 KEY_NUMPAD_PLUS = 0x6B;
constexpr UINT32 KEY_NUMPAD_MINUS = 0x6D;

struct PageButtonShape
{
    // The x values are relative to the bar, the five frame numbers index iImage, and iPage is the
    // page to open. A negative iPage marks the button that leaves the screen.
    INT32 x1, x2, iImage, iNormal, iSelected, iHover, iSelectedHover, iDisabled, iPage;
};
// The index in this table is also the index into apPageButtons and the offset from
// RCS_REGION_PAGE0, so the order must match the regions. The five buttons are 44 pixels wide and
// fill the bar from 420 to 640.
constexpr PageButtonShape PAGE_BUTTONS[RCS_PAGE_BUTTONS] = {
    {420, 464, IMAGE_PAGE_BUTTONS, 0, 4, 1, 2, 3, RCS_PAGE_ITEMS},
    {464, 508, IMAGE_PAGE_BUTTONS, 10, 14, 11, 12, 13, RCS_PAGE_SPELLS},
    {508, 552, IMAGE_PAGE_BUTTONS, 15, 19, 16, 17, 18, RCS_PAGE_SKILLS},
    {552, 596, IMAGE_PAGE_BUTTONS, 5, 9, 6, 7, 8, RCS_PAGE_STATS},
    {596, 640, IMAGE_EXIT_BUTTON, 16, NO_FRAME, 17, 18, 19, -1},
};

// The table below is ordered by action index, not from left to right: index 5 sits at x 308, while
// 6 and 7 sit at 220 and 264.
struct ActionButtonShape
{
    INT32 x, iNormal;
};
// Per button: its x in the bar and its first frame (normal, selected,
// hover, selected-hover and disabled follow as +0, +2, +1, +4, +3).
constexpr ActionButtonShape ACTION_BUTTONS[RCS_ACTION_BUTTONS] = {
    {0, 0}, {44, 10}, {88, 5}, {132, 15}, {176, 20}, {308, 25}, {220, 30}, {264, 35},
};
constexpr INT32 BAR_Y = 450;

// Portraits are surfaces, drawn without the objects' blitter flags.
// ---- small helpers ----------------------------------------------------------------------

void InvalidateRect(INT32 x1, INT32 y1, INT32 x2, INT32 y2)
{
    HostInvalidateScreenRect(x1, y1, x2, y2, 0);
}

// The small portraits form two columns, even slots on the left and odd ones on the right. Slot 3
// lands at x 54 and y 5 + 39 * 1 = 44. SetRegionRects repeats the same arithmetic for the click
// areas, so both have to change together.
INT32 SmallPortraitX(INT32 n)
{
    return n % 2 == 0 ? 6 : 54;
}
INT32 SmallPortraitY(INT32 n)
{
    return 5 + 39 * (n / 2);
}

// Shared by both label functions. It lends the font another palette for one print and puts the old
// one back, because the font object is used by other text as well.
void PrintAligned(INT32 iFont, INT32 x, INT32 y, INT32 iWidth, RCSAlign align,
                  const char16_t* wzText, INT32 iPalette)
{
    if (wzText == nullptr || GetFontObject(iFont) == nullptr)
        return;
    SetFontDestination(FRAME_BUFFER, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, false);
    UINT16* pOwn = GetFontPalette(iFont);
    // The default of no palette arrives as a negative number and keeps the font's own colours. An
    // index past the table or an empty entry does the same.
    if (iPalette >= 0 && static_cast<UINT32>(iPalette) < TEXT_PALETTE_COUNT &&
        TextPalettes[iPalette] != nullptr)
        SetFontPalette(iFont, TextPalettes[iPalette]);
    SetFont(iFont);
    const INT32 iText = StringPixelWidth(wzText, iFont);
    INT32 iX = x;
    // A text 100 pixels wide centred in a width of 186 from x 116 starts at 116 + 43 = 159. A text
    // wider than its field starts left of x, as nothing is clipped or shortened here.
    if (align == RCS_CENTRE)
        iX = x + (iWidth - iText) / 2;
    else if (align == RCS_RIGHT)
        iX = x + iWidth - iText;
    // The text goes in as an argument, not as the format, so a percent sign in a character's name
    // is printed as it is.
    PrintText(iX, y, u"%s", wzText);
    InvalidateRect(iX, y, iX + iText, y + GetFontHeight(iFont));
    SetFontPalette(iFont, pOwn);
}

// ---- state helpers ------------------------------------------------------------------------

bool SlotValid(INT32 iSlot)
{
    return iSlot >= 0 && iSlot < static_cast<INT32>(MAX_CHARS);
}

// Copies the value out byte by byte, as the record is packed and the field may be unaligned. The
// index is not checked here; RCSCharHasCondition does that before calling.
UINT32 ConditionDuration(const PCRecord* pPC, UINT32 uiCondition)
{
    UINT32 uiValue = 0;
    std::memcpy(&uiValue,
                reinterpret_cast<const UINT8*>(pPC) + offsetof(PCRecord, uiCondition) +
                    uiCondition * sizeof(UINT32),
                sizeof(UINT32));
    return uiValue;
}

INT32 ActiveEnchantmentCount(const PCRecord* pPC)
{
    INT32 n = 0;
    for (UINT32 e = 0; e < ENCHANTMENT_COUNT; ++e)
        if (pPC->Enchantment[e].uiDuration != 0)
            ++n;
    return n;
}

// Deletes the dialog, so a pointer obtained earlier from RCSModalDialog is dead afterwards.
// Everything is marked for redraw because the dialog had covered part of the sheet.
void CloseModalDialog()
{
    RCSState* s = RCS();
    if (s == nullptr || s->pDialog == nullptr)
        return;
    ReleaseRegion(REGION_MODAL_BLOCKER);
    delete s->pDialog;
    s->pDialog = nullptr;
    s->uiRedrawA = RCS_A_EVERYTHING;
}

// Takes ownership of the dialog in every case: without a loaded screen it is deleted at once, so
// the caller must not touch it after the call.
void KeepModal(CDialog* pDialog)
{
    RCSState* s = RCS();
    if (s == nullptr || pDialog == nullptr)
    {
        delete pDialog;
        return;
    }
    // The old dialog goes first. Closing it releases the blocker region, which would undo the
    // SetActiveRegion below if the order were reversed.
    if (s->pDialog != nullptr)
        CloseModalDialog();
    s->pDialog = pDialog;
    SetActiveRegion(REGION_MODAL_BLOCKER);
}

// ---- the button bar -----------------------------------------------------------------------

class PageListener final : public ControlListener
{
  public:
    // Finds the pressed control by comparing pointers with the ones kept in the state, then hands
    // over to the matching action. A control that matches none is ignored.
    void OnControl(ControlBase* pControl) override
    {
        RCSState* s = RCS();
        if (s == nullptr)
            return;
        for (UINT32 i = 0; i < RCS_PAGE_BUTTONS; ++i)
        {
            if (s->apPageButtons[i] != pControl)
                continue;
            if (PAGE_BUTTONS[i].iPage < 0)
            {
                // Leaving can be refused because of a wanted item, so the page buttons are left as
                // they are and the current page stays marked.
                RCSLeaveScreen();
                return;
            }
            // The page buttons are toggles, so a second click on the current page would release
            // it. Clearing all and selecting the pressed one again keeps exactly one page button
            // down.
            for (TextButton* pButton : s->apPageButtons)
                if (pButton != nullptr)
                    pButton->Deselect(false);
            RCSSetPage(PAGE_BUTTONS[i].iPage);
            s->apPageButtons[i]->Select(true);
            return;
        }
        for (UINT32 i = 0; i < RCS_ACTION_BUTTONS; ++i)
            if (s->apActionButtons[i] == pControl)
            {
                RCSActionButton(static_cast<INT32>(i), s->apActionButtons[i]->IsSelected());
                return;
            }
        if (pControl == s->pLevelUpButton)
            RCSLevelUpButton();
        else if (pControl == s->pDismissButton)
            RCSDismissButton();
    }
};
// One object without data serves all the buttons of the bar and of the two small panels; it must
// outlive them, which a static does.
PageListener s_listener;

// A region of the fixed table forwards its events to a control of a panel.
void BindRegionToControl(UINT32 uiRegion, Panel* pPanel, ControlBase* pControl)
{
    // The user value is the control's index within its panel, so the button has to be created in
    // that panel before it is bound.
    SetRegionCallback(uiRegion, ControlRegionCallback,
                      static_cast<UINT16>(pPanel->PanelIndexOf(pControl)));
    SetRegionOwner(uiRegion, pPanel);
}

// The state keeps plain pointers to the buttons for comparing and toggling, while it owns just the
// panel. Unload therefore resets the panel and does not delete the buttons one by one.
bool CreateButtonBar(RCSState* s)
{
    s->pButtonBar =
        std::make_unique<Panel>(0, BAR_Y, SCREEN_WIDTH, SCREEN_HEIGHT, IMAGE_BUTTON_BAR, 0, 0);
    Panel* pBar = s->pButtonBar.get();
    for (UINT32 i = 0; i < RCS_PAGE_BUTTONS; ++i)
    {
        const PageButtonShape& b = PAGE_BUTTONS[i];
        const UINT32 uiRegion = RCS_REGION_PAGE0 + i;
        auto* pButton =
            new TextButton(pBar, static_cast<INT32>(uiRegion), b.x1, 0, b.x2, 30, b.iImage, 0,
                           b.iNormal, b.iSelected, b.iHover, b.iSelectedHover, b.iDisabled);
        // The exit button has no page to stay down for, so it is left out of the toggles.
        if (b.iPage >= 0)
            pButton->AddStyle(BUTTON_TOGGLE);
        pButton->pListener = &s_listener;
        BindRegionToControl(uiRegion, pBar, pButton);
        s->apPageButtons[i] = pButton;
    }
    for (UINT32 i = 0; i < RCS_ACTION_BUTTONS; ++i)
    {
        const ActionButtonShape& b = ACTION_BUTTONS[i];
        const UINT32 uiRegion = RCS_REGION_ACTION0 + i;
        auto* pButton = new TextButton(pBar, static_cast<INT32>(uiRegion), b.x, 0, b.x + 44, 30,
                                       IMAGE_ACTION_BUTTONS, 0, b.iNormal, b.iNormal + 2,
                                       b.iNormal + 1, b.iNormal + 4, b.iNormal + 3);
        pButton->AddStyle(BUTTON_TOGGLE);
        pButton->pListener = &s_listener;
        BindRegionToControl(uiRegion, pBar, pButton);
        s->apActionButtons[i] = pButton;
    }
    pBar->PanelEnable(true);
    // Has to agree with the page Load starts on: entry 0 of the table is the items page.
    s->apPageButtons[0]->Select(false);
    return true;
}

// Both panels lie on top of the large portrait and start disabled. UpdateLevelUpPanel and
// UpdateDismissPanel switch the buttons on when the reviewed character qualifies.
void CreateSmallPanels(RCSState* s)
{
    s->pLevelUpPanel = std::make_unique<Panel>(233, 63, 251, 81, NO_IMAGE, 0, 0);
    s->pLevelUpButton = new TextButton(s->pLevelUpPanel.get(), RCS_REGION_LEVEL_UP, 0, 0, 18, 18,
                                       IMAGE_LEVEL_UP, 0, 0, 2, 1, 4, 3);
    s->pLevelUpButton->pListener = &s_listener;
    BindRegionToControl(RCS_REGION_LEVEL_UP, s->pLevelUpPanel.get(), s->pLevelUpButton);
    s->pLevelUpPanel->PanelEnable(true);
    s->pLevelUpButton->SetEnabled(false);

    s->pDismissPanel = std::make_unique<Panel>(167, 65, 190, 81, NO_IMAGE, 0, 0);
    s->pDismissButton = new TextButton(s->pDismissPanel.get(), RCS_REGION_DISMISS, 0, 0, 23, 16,
                                       IMAGE_DISMISS, 0, 0, 2, 1, 2, 3);
    s->pDismissButton->pListener = &s_listener;
    BindRegionToControl(RCS_REGION_DISMISS, s->pDismissPanel.get(), s->pDismissButton);
    s->pDismissPanel->PanelEnable(true);
    s->pDismissButton->SetEnabled(false);
}

bool NPCTalkTextMode()
{
    return gXStatus.fNPCInteractionMode != 0;
}

// Decides anew on each full Redraw outside combat whether the level-up button is live. Once the
// game has started, reaching the experience mark is not enough: fLevelUpQuiet of the party record
// must be set too.
void UpdateLevelUpPanel(RCSState* s)
{
    bool fOn = SlotValid(giReviewCharSlot) && CharCounterReached(giReviewCharSlot) &&
               !RCSInCombat() && !NPCTalkTextMode();
    if (fOn && gStatus.fGameStarted)
        fOn = PartyXChar(giReviewCharSlot) != nullptr &&
              PartyXChar(giReviewCharSlot)->fLevelUpQuiet != 0;
    // The panel is marked dirty just when the state flips, so an unchanged button costs no
    // repaint.
    if (fOn != (s->pLevelUpButton->fEnabled != 0))
    {
        s->pLevelUpButton->SetEnabled(fOn);
        s->pLevelUpPanel->PanelAddDirtyRect(nullptr);
    }
    s->pLevelUpPanel->PanelDraw();
}

// Works like the level-up panel, but the button can go live only for slots 0 and 1. Whether the
// character is a recruited NPC is not tested here; DismissClosed does that after the question is
// answered.
void UpdateDismissPanel(RCSState* s)
{
    const bool fOn = (giReviewCharSlot == 0 || giReviewCharSlot == 1) &&
                     CharOccupied(giReviewCharSlot) && !RCSInCombat() && !NPCTalkTextMode();
    if (fOn != (s->pDismissButton->fEnabled != 0))
    {
        s->pDismissButton->SetEnabled(fOn);
        s->pDismissPanel->PanelAddDirtyRect(nullptr);
    }
    s->pDismissPanel->PanelDraw();
}

// ---- the common panel -----------------------------------------------------------------------

INT32 PartyColourPalette(INT32 iSlot)
{
    // Palette 8 stands in when there is no party record to take a colour from, for example before
    // the game has started.
    if (!gStatus.fGameStarted || !SlotValid(iSlot) || PartyXChar(iSlot) == nullptr)
        return 8;
    return PartyXChar(iSlot)->iColour;
}

void DrawClassList(RCSState* s)
{
    // Nothing is painted until a portrait bit is set; SetClassListShown marks everything, so the
    // list is drawn once when it opens.
    if ((s->uiRedrawA & RCS_A_PORTRAITS) == 0)
        return;
    BltVideoObjectEx(FRAME_BUFFER, IMAGE_CLASS_LIST, 0, 0, 0, 0, BLT_TRANSPARENT, 0);
    RCSDrawNameFontLabel(11, 13, 286, RCS_CENTRE, RCSText(TEXT_CLASS_LIST_TITLE));
    INT32 n = 0;
    for (INT32 c = 0; c < static_cast<INT32>(PROF_COUNT); ++c)
    {
        // The current profession is listed even at level 0; other professions need at least one
        // level.
        if (gpReviewPC->uiProfessionLevel[c] == 0 && gpReviewPC->iProfession != c)
            continue;
        // The first eight classes fill the left column and later ones the right. The tenth entry,
        // n = 9, goes to x 161 and y 36 + 14 * 1 = 50.
        const INT32 x = n < 8 ? 15 : 161;
        const INT32 y = 36 + 14 * (n % 8);
        RCSDrawLabel(x, y, 104, RCS_LEFT, RCSText(TEXT_CLASS_NAMES + c));
        RCSDrawLabel(x + 105, y, 32, RCS_CENTRE,
                     FormatToWideString(u"%d", gpReviewPC->uiProfessionLevel[c]).c_str());
        ++n;
    }
}

void DrawBars()
{
    const PCRecord* pPC = gpReviewPC;
    // Both maxima are divisors below, so a zero in either one skips the bars, the profession label
    // and the number.
    if (pPC->uiHPMax == 0 || pPC->uiStaminaMax == 0)
    {
        SR_ASSERT(pPC->uiHPMax);
        return;
    }
    const bool fNumbers = gConfig.fShowPortraitNumbers != 0;
    BltVideoObjectEx(FRAME_BUFFER, IMAGE_BARS_BACK, 0, fNumbers ? 3 : 1, 268, 11, BLT_TRANSPARENT,
                     0);
    const INT32 iTop = fNumbers ? 28 : 34;
    // Values are scaled to a bar 45 pixels high: 30 of 40 hit points give 30 * 45 / 40 = 33. Hit
    // points above the maximum are cut to a full bar. The unary plus makes a plain value of the
    // packed field, as std::min takes its arguments by reference.
    const INT32 iHP =
        static_cast<INT32>(std::min<UINT32>(+pPC->uiHP, +pPC->uiHPMax) * 45 / pPC->uiHPMax);
    // Computed with signed numbers because stamina can fall below zero; as an unsigned value it
    // would look huge and fill the bar.
    const INT32 iStamina =
        static_cast<INT32>(std::min(std::max<INT32>(static_cast<INT32>(pPC->uiStamina), 0),
                                    static_cast<INT32>(pPC->uiStaminaMax)) *
                           45 / static_cast<INT32>(pPC->uiStaminaMax));
    const INT32 aiX[3] = {fNumbers ? 271 : 274, fNumbers ? 277 : 278, fNumbers ? 283 : 282};
    const INT32 aiImage[3] = {fNumbers ? 82 : 79, fNumbers ? 83 : 80, fNumbers ? 84 : 81};
    // The -1 means no bar at all. It stays for a character whose spell point maximum is zero,
    // while a caster who has used everything gets 0, an empty bar.
    INT32 aiValue[3] = {iHP, iStamina, -1};
    const INT32 iSPMax = TotalCharSPMax(pPC);
    if (iSPMax > 0)
        aiValue[2] = std::max(TotalCharSPLeft(pPC), 0) * 45 / iSPMax;
    for (INT32 b = 0; b < 3; ++b)
    {
        if (aiValue[b] < 0)
            continue;
        BltVideoObjectEx(FRAME_BUFFER, aiImage[b], 0, 0, aiX[b], iTop, BLT_TRANSPARENT, 0);
        // The empty part above the value.
        const INT32 iEmpty = 45 - std::min(aiValue[b], 45);
        // The bar image was drawn at full height, so the level shows by clearing from the top: a
        // value of 33 clears the upper 12 rows.
        if (iEmpty > 0)
            ClearFrameBufferRect(aiX[b], iTop, aiX[b] + 4, iTop + iEmpty);
    }
    RCSDrawLabel(270, 13, 19, RCS_CENTRE,
                 RCSText(TEXT_CLASS_ABBREVIATIONS + std::max<INT32>(+pPC->iProfession, 0)),
                 PartyColourPalette(giReviewCharSlot));
    if (fNumbers)
        RCSDrawLabel(270, 73, 18, RCS_CENTRE, FormatToWideString(u"%d", pPC->uiHP).c_str());
    InvalidateRect(268, iTop, 292, iTop + 45);
}

// Shows the items in equipment slots 6 and 7 with their counts, and the armour class above them.
void DrawWeaponBox()
{
    const PCRecord* pPC = gpReviewPC;
    const PCItem& primary = pPC->EquippedItem[6];
    const ItemDBRecord* pPrimary = PCItemIsEmpty(primary) ? nullptr : ItemRecord(&primary);
    // Bit 4 of the item flags marks a two-handed item. The box then uses another background frame
    // and the second hand is not drawn. An empty slot is ruled out first so that no record is
    // looked up for it.
    const bool fTwoHanded = pPrimary != nullptr && (pPrimary->ubFlags & 4) != 0;
    BltVideoObjectEx(FRAME_BUFFER, IMAGE_BARS_BACK, 0, fTwoHanded ? 2 : 0, 129, 11, BLT_TRANSPARENT,
                     0);
    const auto drawHand = [&](const PCItem& item, INT32 y, INT32 iCountX)
    {
        if (PCItemIsEmpty(item))
            return;
        BltVideoObjectEx(FRAME_BUFFER, GetItemCursorImage(item.iItemNo), 0, 2, 132, y,
                         BLT_TRANSPARENT, 0);
        // A count of zero means there is nothing to count, so no number is printed.
        if (item.ubCount != 0)
            RCSDrawLabel(iCountX - 10, y + 15, 20, RCS_CENTRE,
                         FormatToWideString(u"%d", item.ubCount).c_str());
    };
    drawHand(primary, 34, 137);
    if (!fTwoHanded)
        drawHand(pPC->EquippedItem[7], 58, 140);
    // The load category doubles as the palette index of the number; category 0 passes -1 and keeps
    // the font's own colour.
    RCSDrawLabel(132, 14, 13, RCS_CENTRE, FormatToWideString(u"%d", pPC->iArmorClass).c_str(),
                 pPC->uiLoadCategory > 0 ? static_cast<INT32>(pPC->uiLoadCategory) : -1);
    InvalidateRect(129, 11, 149, 83);
}

// Repaints the portrait and all that lies on it or beside it: frame, hover mark, condition and
// enchantment icons, bars and weapon box.
void DrawLargePortrait(RCSState* s)
{
    const PCRecord* pPC = gpReviewPC;
    // At zero hit points no face is drawn, just the frame and icons. A party member is drawn by
    // the conversation service, which also gets the slot; a character outside the party is a plain
    // picture.
    if (pPC->uiHP > 0)
    {
        if (SlotValid(giReviewCharSlot))
            GetConversationServices().DrawPCPortrait(pPC->iPortrait, 164, 12, 0, true,
                                                     giReviewCharSlot);
        else
            BltVideoObjectEx(FRAME_BUFFER, IMAGE_PORTRAITS, std::max<INT32>(+pPC->iPortrait, 0), 0,
                             164, 12, 0, 0);
    }
    BltVideoObjectEx(FRAME_BUFFER, IMAGE_COMMON, 0, 9, 164, 12, BLT_TRANSPARENT, 0);
    if (s->fLargePortraitHover)
        BltVideoObjectEx(FRAME_BUFFER, IMAGE_PORTRAIT_EXIT, 0, 0, 164, 12, BLT_TRANSPARENT, 0);
    // The portrait has just covered the two small buttons, so their panels are marked dirty and
    // Redraw paints them again. In combat Redraw does not draw them, hence the same condition
    // here.
    if (!RCSInCombat())
    {
        s->pLevelUpPanel->PanelAddDirtyRect(nullptr);
        s->pDismissPanel->PanelAddDirtyRect(nullptr);
    }
    // The picture number follows the condition: 19 gives image 182 + 19 = 201. Zero or a number
    // out of range shows the neutral image 47 instead.
    const UINT32 uiWorst = pPC->uiWorstCondition;
    if (uiWorst > 0 && uiWorst < CONDITION_COUNT)
    {
        BltVideoObjectEx(FRAME_BUFFER, 182 + static_cast<INT32>(uiWorst), 0, 0, 165, 14,
                         BLT_TRANSPARENT, 0);
        BltVideoObjectEx(FRAME_BUFFER, 97, 0, 0, 164, 13, BLT_TRANSPARENT, 0);
    }
    else
        BltVideoObjectEx(FRAME_BUFFER, 47, 0, 0, 165, 14, BLT_TRANSPARENT, 0);
    const INT32 iEnchantments = ActiveEnchantmentCount(pPC);
    // The picture depends on how many enchantments are active, not which: one gives image 202,
    // three give 204.
    if (iEnchantments > 0)
    {
        BltVideoObjectEx(FRAME_BUFFER, 201 + iEnchantments, 0, 0, 238, 14, BLT_TRANSPARENT, 0);
        BltVideoObjectEx(FRAME_BUFFER, 97, 0, 0, 237, 13, BLT_TRANSPARENT, 0);
    }
    else
        BltVideoObjectEx(FRAME_BUFFER, 48, 0, 0, 238, 14, BLT_TRANSPARENT, 0);
    InvalidateRect(164, 12, 254, 84);
    // Bars and weapon box have no redraw bit of their own. A change to hit points, stamina, spell
    // points or equipped weapons shows up only after RCS_A_LARGE_PORTRAIT is set.
    DrawBars();
    DrawWeaponBox();
}

void DrawLines(RCSState* s)
{
    const PCRecord* pPC = gpReviewPC;
    const INT32 iHighlight = 1;
    // The old text must be wiped first, or a shorter name would leave the ends of a longer one
    // standing.
    ClearFrameBufferRect(106, 94, 302, 150);
    RCSDrawNameFontLabel(116, 96, 186, RCS_CENTRE, RCSName(pPC).c_str(),
                         s->iHoveredRegion == static_cast<INT32>(RCS_REGION_NAME) ? iHighlight
                                                                                  : -1);
    const std::u16string line =
        std::u16string(RCSText(TEXT_GENDERS + std::max<INT32>(+pPC->iGender, 0))) + u" " +
        RCSText(TEXT_RACES + std::max<INT32>(+pPC->iRace, 0));
    RCSDrawLabel(116, 111, 186, RCS_CENTRE, line.c_str());
    RCSDrawLabel(116, 124, 186, RCS_CENTRE,
                 RCSText(TEXT_CLASS_NAMES + std::max<INT32>(+pPC->iProfession, 0)),
                 s->iHoveredRegion == static_cast<INT32>(RCS_REGION_CLASS) ? iHighlight : -1);
    // The title may be null; an empty text is printed between the brackets then.
    const char16_t* wzTitle = CharTitleText(pPC);
    RCSDrawLabel(116, 137, 186, RCS_CENTRE,
                 FormatToWideString(u"%s %d (%s)", RCSText(TEXT_LEVEL), pPC->uiExpLevel,
                                    wzTitle ? wzTitle : u"")
                     .c_str());
}

void DrawSmallPortraits(RCSState* s)
{
    for (INT32 n = 0; n < static_cast<INT32>(MAX_CHARS); ++n)
    {
        // The low bits of uiRedrawA stand for the party slots, bit n for slot n, so one portrait
        // can be repainted alone.
        if ((s->uiRedrawA & (1u << n)) == 0)
            continue;
        const INT32 x = SmallPortraitX(n);
        const INT32 y = SmallPortraitY(n);
        // For a character outside the party every slot shows its empty frame, even the occupied
        // ones. EnablePage also disables the portrait regions in that case.
        if (SlotValid(giReviewCharSlot) && CharOccupied(n))
        {
            const PCRecord* pPC = PartyPC(n);
            BltVideoObjectEx(FRAME_BUFFER, IMAGE_PORTRAITS, std::max<INT32>(+pPC->iPortrait, 0), 0,
                             x, y, 0, 0);
            // The shadow is laid on twice to make the portrait darker than one pass would.
            if (!RCSPortraitLit(n))
            {
                ShadowVideoSurfaceRect(FRAME_BUFFER, x, y, x + 44, y + 35);
                ShadowVideoSurfaceRect(FRAME_BUFFER, x, y, x + 44, y + 35);
            }
            // The hover mark wins over the mark of the reviewed character, as they share one
            // place.
            if (s->iHoveredRegion == static_cast<INT32>(RCS_REGION_SMALL_PORTRAIT0) + n)
                BltVideoObjectEx(FRAME_BUFFER, IMAGE_SMALL_HIGHLIGHT, 0, 0, x, y, BLT_TRANSPARENT,
                                 0);
            else if (n == giReviewCharSlot)
                BltVideoObjectEx(FRAME_BUFFER, IMAGE_SMALL_HIGHLIGHT, 0, 1, x, y, BLT_TRANSPARENT,
                                 0);
        }
        else
            BltVideoObjectEx(FRAME_BUFFER, IMAGE_COMMON, 0, n + 1, x - 1, y - 1, BLT_TRANSPARENT,
                             0);
        InvalidateRect(x, y, x + 46, y + 37);
    }
}

void DrawCommonPanel(RCSState* s)
{
    // The class list replaces the whole common panel, so nothing else may be painted over it while
    // it is shown.
    if (s->fClassListShown)
    {
        DrawClassList(s);
        return;
    }
    // The background comes first because portrait, lines and small portraits are drawn on top of
    // it.
    if (s->uiRedrawA & RCS_A_BACKGROUND)
        BltVideoObjectEx(FRAME_BUFFER, IMAGE_COMMON, 0, 0, 0, 0, BLT_TRANSPARENT, 0);
    if (s->uiRedrawA & RCS_A_LARGE_PORTRAIT)
        DrawLargePortrait(s);
    if (s->uiRedrawA & RCS_A_LINES)
        DrawLines(s);
    DrawSmallPortraits(s);
}

// Paints in layers: common panel, page, small buttons, button bar, item names, speech boxes,
// dialog, message box. A later layer covers an earlier one, so the order decides what stays
// visible.
void Redraw(RCSState* s)
{
    // The item name overlay is shown while Ctrl is held. Once the key is up, a full redraw is the
    // way to wipe the names off the page.
    if (!RCSCtrlHeld() && s->fOverlayShown)
    {
        s->uiRedrawA = RCS_A_EVERYTHING;
        s->fOverlayShown = 0;
    }
    // The short path for a frame where nothing changed. Speech boxes and the dialog still need
    // their turn, or a dialog would stop reacting while the sheet is idle.
    if (s->uiRedrawA == 0 && s->uiRedrawB == 0 && !PopupMessageBoxActive() &&
        !gStatus.fItemInCursor)
    {
        GetConversationServices().RedrawPartySpeechBoxes();
        if (s->pDialog != nullptr)
            DialogProcess(s->pDialog);
        RenderFrame();
        return;
    }
    // A full redraw of the common panel paints the background too, so the page contents have to be
    // marked as well. The test needs all bits of the mask, which is why full redraws assign the
    // value.
    if (s->uiRedrawA == RCS_A_EVERYTHING)
        s->uiRedrawB = 0xFFFFFFFF;
    DrawCommonPanel(s);
    if (!s->fClassListShown)
    {
        switch (s->iPage)
        {
        case RCS_PAGE_ITEMS:
            RCSDrawItemsPage();
            break;
        case RCS_PAGE_STATS:
            RCSDrawStatsPage();
            break;
        case RCS_PAGE_SKILLS:
            RCSDrawSkillsPage();
            break;
        default:
            RCSDrawSpellsPage();
            break;
        }
    }
    if (!RCSInCombat())
    {
        UpdateLevelUpPanel(s);
        UpdateDismissPanel(s);
    }
    // The button states are brought up to date before the bar is drawn, so a change shows in this
    // same frame.
    RCSUpdateButtonBarStates();
    if (s->uiRedrawA & RCS_A_BUTTON_BAR)
        s->pButtonBar->PanelAddDirtyRect(nullptr);
    s->pButtonBar->PanelDraw();
    // Cleared before the overlay and the dialog run, so that bits they set are kept for the next
    // frame and not lost.
    s->uiRedrawA = 0;
    s->uiRedrawB = 0;
    if (s->iPage == RCS_PAGE_ITEMS && RCSCtrlHeld() && !s->fClassListShown)
        RCSDrawItemNameOverlay();
    GetConversationServices().RedrawPartySpeechBoxes();
    if (s->pDialog != nullptr)
        DialogProcess(s->pDialog);
    if (PopupMessageBoxActive())
        PopupMessageBoxUpdate();
    RenderFrame();
}

// ---- region callbacks of the common panel ----------------------------------------------------

bool LargePortraitCallback(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    RCSState* s = RCS();
    if (s == nullptr)
        return false;
    // Entering and leaving change just the hover flag and mark the portrait; the painting waits
    // for Redraw.
    if (pRegion->flags & (REGION_ENTERING | REGION_LEAVING))
    {
        s->fLargePortraitHover = (pRegion->flags & REGION_ENTERING) ? 1 : 0;
        s->uiRedrawA |= RCS_A_LARGE_PORTRAIT;
    }
    // A click counts only if the press also happened here: the flag is set on press and tested on
    // release. Entry 0 is the large portrait, entries 1 + n are the small ones.
    if (pEvent->usType == LEFT_BUTTON_DOWN)
        s->fLeftHeld[0] = 1;
    else if (pEvent->usType == LEFT_BUTTON_UP && s->fLeftHeld[0])
    {
        s->fLeftHeld[0] = 0;
        RCSLeaveScreen();
    }
    return true;
}

// The user value is the party slot. A left click picks a target or another character, a right
// click hands the item on the cursor to that slot.
bool SmallPortraitCallback(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    RCSState* s = RCS();
    if (s == nullptr)
        return false;
    const INT32 n = pRegion->uiUserValue;
    // Just the redraw bit is set here. Which portrait gets the mark comes from iHoveredRegion,
    // which Handle stores before it calls Redraw.
    if (pRegion->flags & (REGION_ENTERING | REGION_LEAVING))
        s->uiRedrawA |= 1u << n;
    if (pEvent->usType == LEFT_BUTTON_DOWN)
        s->fLeftHeld[1 + n] = 1;
    else if (pEvent->usType == LEFT_BUTTON_UP && s->fLeftHeld[1 + n])
    {
        s->fLeftHeld[1 + n] = 0;
        if (!CharOccupied(n))
            return true;
        const INT32 iMode = gXStatus.iTargetingMode;
        // While a target is being chosen, a click never changes the reviewed character. A dead one
        // is passed over silently, and targeting goes on.
        if (iMode == 1 &&
            (s->ubActionMode == RCS_MODE_ABILITY || s->ubActionMode == RCS_MODE_CHAR_SPELL))
        {
            // The targets of the class ability and of the character spell.
            if (!RCSCharHasCondition(PartyPC(n), CONDITION_DEAD))
            {
                if (s->ubActionMode == RCS_MODE_CHAR_SPELL)
                    RCSCastCharSpellOn(n);
                else
                    RCSUseAbilityOn(n);
            }
        }
        else if (n != giReviewCharSlot)
            RCSSelectCharacter(n);
    }
    else if (pEvent->usType == RIGHT_BUTTON_DOWN)
        s->fRightHeld[1 + n] = 1;
    else if (pEvent->usType == RIGHT_BUTTON_UP && s->fRightHeld[1 + n])
    {
        s->fRightHeld[1 + n] = 0;
        if (gStatus.fItemInCursor && CharOccupied(n))
            RCSGiveCursorItemTo(n);
    }
    return true;
}

bool NameLineCallback(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    RCSState* s = RCS();
    if (s == nullptr)
        return false;
    if (pRegion->flags & (REGION_ENTERING | REGION_LEAVING))
        s->uiRedrawA |= RCS_A_LINES;
    // Reacts to the release alone, without checking where the press began.
    if (pEvent->usType == LEFT_BUTTON_UP)
        RCSMessageText(TEXT_NAME_CLICK);
    return true;
}

void SetClassListShown(RCSState* s, bool fShown)
{
    s->fClassListShown = fShown ? 1 : 0;
    s->uiRedrawA = RCS_A_EVERYTHING;
}

// The class list shows while the button is held: the press opens it and makes the region active,
// the release closes it and gives the region up. The two steps must stay paired.
bool ClassLineCallback(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    RCSState* s = RCS();
    if (s == nullptr)
        return false;
    if (pRegion->flags & (REGION_ENTERING | REGION_LEAVING))
        s->uiRedrawA |= RCS_A_LINES;
    if (pEvent->usType == LEFT_BUTTON_DOWN)
    {
        SetClassListShown(s, true);
        SetActiveRegion(RCS_REGION_CLASS);
    }
    else if (pEvent->usType == LEFT_BUTTON_UP && s->fClassListShown)
    {
        SetClassListShown(s, false);
        ReleaseRegion(RCS_REGION_CLASS);
    }
    return true;
}

// Lays out three grids of two columns: small portraits, carried items at the left and the party
// list at the right. For slot 5 the carried area starts at x 60 and y 192 + 57 * 2 = 306.
void SetRegionRects()
{
    for (INT32 n = 0; n < static_cast<INT32>(MAX_CHARS); ++n)
    {
        const INT32 x = n % 2 == 0 ? 6 : 54;
        const INT32 y = 5 + 39 * (n / 2);
        SetRegionRect(RCS_REGION_SMALL_PORTRAIT0 + static_cast<UINT32>(n), x, y, x + 45, y + 36);
        const INT32 cx = n % 2 == 0 ? 11 : 60;
        const INT32 cy = 192 + 57 * (n / 2);
        SetRegionRect(RCS_REGION_CARRIED0 + static_cast<UINT32>(n), cx, cy, cx + 46, cy + 54);
        const INT32 px = n % 2 == 0 ? 512 : 561;
        SetRegionRect(RCS_REGION_PARTY0 + static_cast<UINT32>(n), px, cy, px + 46, cy + 54);
    }
    RCSSetRealmRegionRects();
}

void SetCommonCallbacks()
{
    SetRegionCallback(RCS_REGION_LARGE_PORTRAIT, LargePortraitCallback, 0);
    // The last argument becomes the region's user value, from which SmallPortraitCallback reads
    // the slot.
    for (UINT16 n = 0; n < MAX_CHARS; ++n)
        SetRegionCallback(RCS_REGION_SMALL_PORTRAIT0 + n, SmallPortraitCallback, n);
    SetRegionCallback(RCS_REGION_NAME, NameLineCallback, 0);
    SetRegionCallback(RCS_REGION_CLASS, ClassLineCallback, 0);
    RCSSetItemRegionCallbacks();
}

void UpdateNameRegion()
{
    // Only a recruited NPC keeps its name.
    const XCharRecord* pX = SlotValid(giReviewCharSlot) ? PartyXChar(giReviewCharSlot) : nullptr;
    // An index of -1 marks a party member who is not an NPC. A character outside the party has no
    // such record here and keeps the name line active.
    if (pX != nullptr && pX->iNPCIndex != -1)
        DisableRegion(RCS_REGION_NAME);
    else
        EnableRegion(RCS_REGION_NAME);
}

// Switches on the regions for the page in iPage, so iPage has to be set before the call. Load uses
// it for the first page and RCSSetPage for each change.
void EnablePage(RCSState* s)
{
    EnableRegionSet(RCS_SET_ALWAYS);
    EnableRegionSet(RCS_SET_PAGE_BUTTONS);
    EnableRegionSet(RCS_SET_ACTION_BUTTONS);
    // Item actions belong to the items page; a mode still running is dropped when another page
    // opens.
    if (s->iPage != RCS_PAGE_ITEMS && s->ubActionMode != RCS_MODE_NONE)
        RCSSetItemAction(RCS_MODE_NONE);
    for (UINT32 n = 0; n < MAX_CHARS; ++n)
    {
        if (SlotValid(giReviewCharSlot))
            EnableRegion(RCS_REGION_SMALL_PORTRAIT0 + n);
        else
            DisableRegion(RCS_REGION_SMALL_PORTRAIT0 + n);
    }
    UpdateNameRegion();
    s->fClassListShown = 0;
    s->uiRedrawA |= RCS_A_PORTRAITS;
    switch (s->iPage)
    {
    case RCS_PAGE_ITEMS:
        RCSEnableItemsPage(true);
        break;
    case RCS_PAGE_STATS:
        RCSEnableStatsPage(true);
        break;
    case RCS_PAGE_SKILLS:
        RCSEnableSkillsPage(true);
        break;
    default:
        RCSEnableSpellsPage(true);
        break;
    }
}

// Works on the page still stored in iPage and must therefore run before a new number is written
// there.
void DisablePage(RCSState* s)
{
    switch (s->iPage)
    {
    case RCS_PAGE_ITEMS:
        RCSEnableItemsPage(false);
        break;
    case RCS_PAGE_STATS:
        RCSEnableStatsPage(false);
        break;
    case RCS_PAGE_SKILLS:
        RCSEnableSkillsPage(false);
        break;
    default:
        RCSEnableSpellsPage(false);
        break;
    }
}

// The message naming the characters that may still equip in the equip
// phase of combat.
void ShowEquipPhaseMessage()
{
    std::vector<INT32> slots;
    for (INT32 n = 0; n < static_cast<INT32>(MAX_CHARS); ++n)
        if (CharOccupied(n) && PartyXChar(n)->iAction == ACTION_EQUIP && CharCanAct(n))
            slots.push_back(n);
    // Load calls this only in the equip phase, where at least one such character is expected; an
    // empty list asserts and shows nothing.
    if (slots.empty())
    {
        SR_ASSERT(!"fFoundEquipChar");
        return;
    }
    std::u16string text;
    if (slots.size() == 1)
        text = FormatToWideString(u"%s %s", RCSName(PartyPC(slots[0])).c_str(),
                                  RCSText(TEXT_EQUIP_ONE));
    else
    {
        // Joins all names but the last, which the game text with its own placeholder adds. Three
        // characters A, B and C give "A, B", a space, and then the text formatted with C.
        for (size_t i = 0; i + 1 < slots.size(); ++i)
        {
            if (i > 0)
                text += u", ";
            text += RCSName(PartyPC(slots[i]));
        }
        text += u" ";
        text +=
            FormatToWideString(RCSText(TEXT_EQUIP_LAST), RCSName(PartyPC(slots.back())).c_str());
    }
    RCSShowMessage(text.c_str(), nullptr, true, false);
}

void QuitConfirmed(CDialog* pDialog)
{
    if (DialogGetResult(pDialog) == 1)
        SetPendingScreen(MAIN_MENU_SCREEN);
}

void DismissClosed(CDialog* pDialog)
{
    // Result 1 is the one that goes ahead; any other way of closing leaves the party as it is.
    if (DialogGetResult(pDialog) != 1)
        return;
    // Looked up again when the dialog closes. Only a party member with an NPC index can be
    // dismissed; for others the answer has no effect.
    const XCharRecord* pX = PartyXChar(giReviewCharSlot);
    if (pX == nullptr || pX->iNPCIndex == -1)
        return;
    // Nobody is removed here: the slot is stored as a request, and then the screen is asked to
    // close.
    gXStatus.iPendingDismissSlot = giReviewCharSlot;
    RCSLeaveScreen();
}

// Fills the party inventory with one-count random items. An item the game
// does not hand out is drawn again, a bounded number of times, so that a
// database of only such items cannot hang the screen.
void FillPartyWithRandomItems(RCSState* s)
{
    const UINT32 uiItems = gXStatus.uiItemsInDatabase;
    // Stops when the inventory is full, when no usable item was drawn, or when adding fails. An
    // empty database skips the loop altogether.
    while (uiItems > 0 && gStatus.uiPartyItemCount < MAX_PARTY_ITEM_SLOTS)
    {
        const ItemDBRecord* pRecord = nullptr;
        UINT32 uiItem = 0;
        for (UINT32 uiDraw = 0; uiDraw < RANDOM_ITEM_DRAWS; ++uiDraw)
        {
            uiItem = Random(uiItems);
            pRecord = ItemRecord(static_cast<INT32>(uiItem));
            if (pRecord != nullptr && pRecord->fDeleted == 0 && pRecord->ubType != 23 &&
                pRecord->ubType != 24 && pRecord->ubType != 25)
                break;
            // A rejected record is forgotten, so that after the last draw a null pointer means
            // nothing suitable was found.
            pRecord = nullptr;
        }
        if (pRecord == nullptr)
            break;
        PCItem item{};
        InitNewItem(&item, uiItem, false, true, false);
        item.ubCount = 1;
        if (PCItemIsEmpty(item) || !AddItemToPartyInventory(&item, false, true))
            break;
    }
    RCSBuildPartyItemList();
    s->uiRedrawB |= RCS_B_PARTY;
}

// Handle calls this only in developer mode, before HandleKey, which then sees the same key.
void HandleDeveloperKey(RCSState* s, const InputEvent& event)
{
    const bool fCtrl = (event.usModifiers & CTRL_DOWN) != 0;
    const bool fAlt = (event.usModifiers & ALT_DOWN) != 0;
    PCRecord* pPC = gpReviewPC;
    switch (event.uiParameter)
    {
    case KEY_INSERT:
    case KEY_DELETE:
    {
        // Adding 15 modulo 16 steps one back without going negative: race 3 becomes 18 % 16 = 2,
        // and race 0 becomes 15.
        const INT32 iStep = event.uiParameter == KEY_INSERT ? DEVELOPER_RACE_COUNT - 1 : 1;
        pPC->iRace = (std::max<INT32>(+pPC->iRace, 0) + iStep) % DEVELOPER_RACE_COUNT;
        s->uiRedrawA |= RCS_A_PORTRAITS;
        s->uiRedrawB |= RCS_B_EQUIPMENT;
        break;
    }
    case 'L':
        // With Ctrl the missing experience is added. The comparison also keeps the unsigned
        // subtraction from wrapping when the goal is already passed. The flag set after it is what
        // UpdateLevelUpPanel asks for in a started game.
        if (fCtrl && pPC->uiExperience < pPC->uiExpGoal)
        {
            AddCharExperience(pPC, pPC->uiExpGoal - pPC->uiExperience);
            if (SlotValid(giReviewCharSlot))
                PartyXChar(giReviewCharSlot)->fLevelUpQuiet = 1;
        }
        else if (fAlt && !fCtrl)
        {
            // With Alt alone the level is raised directly. The profession level goes up with it so
            // that both stay in step, and the stats are computed after both.
            SetCharacterLevel(pPC, pPC->uiExpLevel + 1);
            if (pPC->iProfession >= 0 && pPC->iProfession < static_cast<INT32>(PROF_COUNT))
                ++pPC->uiProfessionLevel[pPC->iProfession];
            UpdateCharacterStats(pPC);
            s->uiRedrawA = RCS_A_EVERYTHING;
        }
        break;
    case 'I':
        if (fCtrl && gStatus.fGameStarted)
            FillPartyWithRandomItems(s);
        break;
    case 'J':
        if (fCtrl && gStatus.fGameStarted)
        {
            PCItem item{};
            InitNewItem(&item, DEVELOPER_GIFT_ITEM, true, true, false);
            if (!PCItemIsEmpty(item))
                AddItemToPartyInventory(&item, false, false);
            RCSBuildPartyItemList();
            s->uiRedrawB |= RCS_B_PARTY;
        }
        break;
    case 'M':
        if (fCtrl)
        {
            // Spell 0 is left out, and so are spells already learned and those for which the
            // service reports a negative realm.
            for (UINT32 uiSpell = 1; uiSpell < SPELL_COUNT; ++uiSpell)
                if (pPC->iSpellStatus[uiSpell] != 1 && GetCombatServices().SpellRealm(uiSpell) >= 0)
                    GetCombatServices().LearnSpell(pPC, uiSpell, false);
            // The realm lists are sorted again because spells were added; the scrolls are set up
            // only if they are on the page now shown.
            RCSSortRealmSpells();
            if (s->iPage == RCS_PAGE_SPELLS)
                RCSSetupRealmScrolls();
            s->uiRedrawA = RCS_A_EVERYTHING;
        }
        break;
    case 'U':
        if (gStatus.fGameStarted)
        {
            // The distance from the first equipment region is the slot number. A mouse elsewhere
            // gives a number below zero or past the last slot, which the next test rejects.
            const INT32 iSlot = s->iHoveredRegion - static_cast<INT32>(RCS_REGION_EQUIPPED0);
            if (iSlot >= 0 && iSlot < static_cast<INT32>(SLOT_COUNT) &&
                !PCItemIsEmpty(pPC->EquippedItem[iSlot]))
            {
                pPC->EquippedItem[iSlot].fCurseLifted = 1;
                pPC->EquippedItem[iSlot].fCurseKnown = 1;
            }
        }
        break;
    case KEY_NUMPAD_PLUS:
    case KEY_NUMPAD_MINUS:
        if (gStatus.fItemInCursor)
        {
            const ItemDBRecord* pRecord = ItemRecord(&gStatus.CursorItem);
            if (pRecord != nullptr && pRecord->ubMultiKind == MULTI_STACK)
            {
                // The count is kept between 1 and the item's limit per slot, so the keys can
                // neither empty the stack nor overfill it.
                const UINT8 ubCount = gStatus.CursorItem.ubCount;
                if (event.uiParameter == KEY_NUMPAD_PLUS && ubCount < pRecord->ubMaxPerSlot)
                    gStatus.CursorItem.ubCount = static_cast<UINT8>(ubCount + 1);
                else if (event.uiParameter == KEY_NUMPAD_MINUS && ubCount > 1)
                    gStatus.CursorItem.ubCount = static_cast<UINT8>(ubCount - 1);
            }
        }
        break;
    case 'S':
        if (fCtrl)
        {
            for (UINT32 k = 0; k < SKILL_COUNT; ++k)
            {
                pPC->Skill[k].fUsable = 1;
                pPC->Skill[k].uiCurrent = 99;
            }
            s->uiRedrawA = RCS_A_EVERYTHING;
        }
        break;
    case KEY_SLASH:
        if ((event.usModifiers & SHIFT_DOWN) != 0)
            RCSShowMessage(FormatToWideString(u"Secondary hand holds %d",
                                              static_cast<INT32>(pPC->Hand[1].uiHolds))
                               .c_str(),
                           nullptr, true, false);
        break;
    default:
        break;
    }
}

// Handles the keys open to every player: Escape, P to sort the party inventory, and Alt+X to ask
// about quitting.
void HandleKey(RCSState* s, const InputEvent& event)
{
    const UINT32 uiKey = event.uiParameter;
    const UINT16 usMods = event.usModifiers;
    if (uiKey == KEY_ESCAPE)
    {
        // Escape works in two steps: on the items page it first ends a running action, and only
        // the next press tries to leave. Leaving still needs the consent of RCSCheckWantedItem.
        if (s->ubActionMode != RCS_MODE_NONE && s->iPage == RCS_PAGE_ITEMS)
            RCSSetItemAction(RCS_MODE_NONE);
        else if (RCSCheckWantedItem(true))
        {
            if (PopupMessageBoxActive())
                PopupMessageBoxAbort();
            CancelNoOpCharActions();
            FlagScreenExit();
        }
    }
    else if (uiKey == 'P')
    {
        if (gStatus.fGameStarted)
        {
            // The list on the page is built from the inventory, so it has to be rebuilt after
            // sorting.
            SortPartyInventory();
            RCSBuildPartyItemList();
            s->uiRedrawB |= RCS_B_PARTY;
        }
    }
    else if (uiKey == 'X' && (usMods & ALT_DOWN) && !(usMods & (CTRL_DOWN | SHIFT_DOWN)))
        RCSShowMessage(RCSText(TEXT_QUIT), QuitConfirmed, true, true);
}
} // namespace

// ---- shared helpers ----------------------------------------------------------------------------

RCSState* RCS()
{
    // Returns null before Load and after Unload. The pointer stays owned by this file and must not
    // be kept beyond the current frame.
    return s_pState.get();
}

// Returns a copy, so a caller using c_str() has to finish within the same expression or keep the
// string. A null character gives an empty name.
std::u16string RCSName(const PCRecord* pPC)
{
    if (pPC == nullptr)
        return u"";
    // The name sits unaligned in the packed record: copy it out.
    char16_t wzName[sizeof(pPC->wszName) / sizeof(char16_t) + 1] = {};
    // The buffer has one more character than the field and starts zeroed, so a name that fills the
    // whole field is still terminated.
    std::memcpy(wzName, reinterpret_cast<const UINT8*>(pPC) + offsetof(PCRecord, wszName),
                sizeof(pPC->wszName));
    return wzName;
}

const char16_t* RCSText(INT32 iText)
{
    return LookUpGameText(iText);
}

void RCSMessageText(INT32 iText)
{
    RCSShowMessage(RCSText(iText), nullptr, true, false);
}

void RCSMessageNamed(INT32 iText, const PCRecord* pPC)
{
    // The game text itself is the format, and the name is its only argument, so the text must have
    // one place for a string and no other.
    const std::u16string text = FormatToWideString(RCSText(iText), RCSName(pPC).c_str());
    RCSShowMessage(text.c_str(), nullptr, true, false);
}

void RCSDrawLabel(INT32 x, INT32 y, INT32 iWidth, RCSAlign align, const char16_t* wzText,
                  INT32 iPalette)
{
    PrintAligned(giGameFonts[FONT_SMFNT], x, y, iWidth, align, wzText, iPalette);
}

void RCSDrawNameFontLabel(INT32 x, INT32 y, INT32 iWidth, RCSAlign align, const char16_t* wzText,
                          INT32 iPalette)
{
    PrintAligned(giGameFonts[FONT_KAR_TEXT_BOLD], x, y, iWidth, align, wzText, iPalette);
}

// Accepts a null character and an index out of range and answers false, which protects the raw
// read in ConditionDuration.
bool RCSCharHasCondition(const PCRecord* pPC, UINT32 uiCondition)
{
    return pPC != nullptr && uiCondition < CONDITION_COUNT &&
           ConditionDuration(pPC, uiCondition) != 0;
}

bool RCSInCombat()
{
    return gXStatus.fCombatMode != 0;
}

bool RCSCtrlHeld()
{
    return fCtrlDown;
}

void RCSSay(PCRecord* pPC, INT32 iQuote)
{
    if (pPC != nullptr)
        GetConversationServices().PlayPCQuote(pPC, iQuote, 0, 1, 127);
}

void RCSReactionQuote(INT32 iSlot)
{
    if (SlotValid(iSlot))
        GetConversationServices().PlayPCReactionQuote(iSlot, false);
}

// ---- the interface ----------------------------------------------------------------------------

void RCSShowMessage(const char16_t* wzText, DialogCloseCallbackFn pfnClose, bool fOk, bool fCancel)
{
    // Without a loaded screen no dialog is made and the close callback will not run, so callers
    // must not count on it.
    if (RCS() == nullptr)
        return;
    auto* pDialog = static_cast<dvMessageDialog*>(CreateDialog(DIALOG_TYPE_MESSAGE));
    if (pDialog == nullptr)
        return;
    pDialog->SetSizeCentered(MESSAGE_W, MESSAGE_H);
    pDialog->SetMessage(wzText ? wzText : u"", 1, 50, fOk ? 1 : 0, fCancel ? 1 : 0, 1, 1, 0,
                        MESSAGE_LINE);
    if (pfnClose != nullptr)
        DialogSetCloseCallback(pDialog, pfnClose);
    // The state owns the dialog from here on, and one already open is closed. Text and callback
    // are set before this point.
    KeepModal(pDialog);
}

void SetReviewPopup(CDialog* pDialog)
{
    KeepModal(pDialog);
}

// Adds bits to those already waiting and touches only the common panel's set; the bits for the
// page contents are not affected, except when the result is a full redraw.
void RCSSetDirty(UINT32 uiBits)
{
    if (RCSState* s = RCS())
        s->uiRedrawA |= uiBits;
}

void RCSSelectCharacter(INT32 iSlot)
{
    RCSState* s = RCS();
    // An empty or invalid slot leaves the view unchanged. This also covers RCSLeaveScreen, which
    // passes the owner's slot without checking it.
    if (s == nullptr || !SlotValid(iSlot) || !CharOccupied(iSlot))
        return;
    // Slot and pointer must always change together, and before the refresh calls below, so that
    // these run for the new character.
    giReviewCharSlot = iSlot;
    gpReviewPC = PartyPC(iSlot);
    UpdateNameRegion();
    if (s->iPage == RCS_PAGE_ITEMS)
    {
        RCSRefreshSwapButtons();
        // With the first filter on, the list is rebuilt for the new character and starts at the
        // top, since an old scroll position may not fit the new length.
        if (s->fFilter[0])
        {
            s->iFirstPartyItem = 0;
            RCSBuildPartyItemList();
        }
    }
    // Identify, examine and item spell modes survive a change of character; any other running
    // action is ended.
    if (s->ubActionMode != RCS_MODE_IDENTIFY && s->ubActionMode != RCS_MODE_EXAMINE &&
        s->ubActionMode != RCS_MODE_ITEM_SPELL)
        RCSSetItemAction(RCS_MODE_NONE);
    if (s->iPage == RCS_PAGE_STATS)
    {
        RCSBuildEffectList();
        s->pStatsPanel->PanelAddDirtyRect(nullptr);
        RCSInvalidateInfoPanel();
    }
    else if (s->iPage == RCS_PAGE_SPELLS)
    {
        RCSSortRealmSpells();
        RCSSetupRealmScrolls();
    }
    s->uiRedrawA = RCS_A_EVERYTHING;
}

void RCSSetPage(INT32 iPage)
{
    RCSState* s = RCS();
    if (s == nullptr || iPage < RCS_PAGE_ITEMS || iPage > RCS_PAGE_SPELLS)
        return;
    // The old page must be disabled while iPage still names it, and the new one enabled after
    // iPage has changed.
    DisablePage(s);
    s->iPage = iPage;
    EnablePage(s);
    s->uiRedrawA = RCS_A_EVERYTHING;
}

// The common way out for the exit button, the large portrait and a confirmed dismissal. It may
// decide to stay, so callers cannot assume the screen is closing.
void RCSLeaveScreen()
{
    RCSState* s = RCS();
    if (s == nullptr)
        return;
    // As long as a wanted item is open, the sheet turns to its owner and stays.
    if (WantedItemPending && pWantedItemOwner != nullptr)
    {
        const INT32 iOwner = PartySlotOf(pWantedItemOwner);
        RCSSelectCharacter(iOwner);
        // An owner able to act speaks the line; one who cannot, or who is in no valid slot, is
        // named in a message box instead.
        if (SlotValid(iOwner) && CharCanAct(iOwner))
            RCSSay(pWantedItemOwner, QUOTE_WANTS_ITEM);
        else
            RCSMessageNamed(TEXT_WANTED_ITEM, pWantedItemOwner);
        return;
    }
    if (PopupMessageBoxActive())
        PopupMessageBoxAbort();
    CancelNoOpCharActions();
    FlagScreenExit();
}

// Tells whether a small portrait is drawn bright. The slot must be occupied; an empty one asserts
// and counts as dark.
bool RCSPortraitLit(INT32 iSlot)
{
    if (!CharOccupied(iSlot))
    {
        SR_ASSERT(!"gStatus.XChar[uiSlot].fOccupied");
        return false;
    }
    const PCRecord* pPC = PartyPC(iSlot);
    for (UINT32 c : {CONDITION_DEAD, CONDITION_STONE, CONDITION_ASLEEP, CONDITION_UNCONSCIOUS})
        if (RCSCharHasCondition(pPC, c))
            return false;
    // In combat it is not enough to be awake: the character must be allowed to change items and
    // have chosen the equip action.
    if (RCSInCombat())
        return RCSCombatItemChangeAllowed(iSlot) && PartyXChar(iSlot)->iAction == ACTION_EQUIP;
    return true;
}

void RCSLevelUpButton()
{
    if (!SlotValid(giReviewCharSlot) || !CharOccupied(giReviewCharSlot))
    {
        SR_ASSERT(!"fCHAR_OCCUPIED(giReviewCharSlot)");
        return;
    }
    // A character at level 10 or above gets a message and stays on this screen.
    if (gpReviewPC->uiExpLevel >= MAX_LEVEL_UP_LEVEL)
    {
        ShowScreenMessage(RCSText(TEXT_LEVEL_LIMIT));
        return;
    }
    // This screen comes back to the same character after the level-up.
    gCurrentScreen.uiParam1 = static_cast<UINT32>(giReviewCharSlot);
    gCurrentScreen.uiParam2 = ScreenPointerHandle(gpReviewPC);
    // These are the three values Load reads. Zero here means the sheet does not come back in
    // identify mode.
    gCurrentScreen.uiParam3 = 0;
    gNextScreen.iOperation = CHARACTER_GENERATION_LEVEL_UP;
    gNextScreen.uiParam2 = ScreenPointerHandle(gpReviewPC);
    SetPendingScreen(CHARACTER_GENERATION_SCREEN);
}

void RCSDismissButton()
{
    if (!SlotValid(giReviewCharSlot) || !CharOccupied(giReviewCharSlot))
    {
        SR_ASSERT(!"fCHAR_OCCUPIED(giReviewCharSlot)");
        return;
    }
    INT32 iText = TEXT_DISMISS;
    // Dead is tested before dying, so a character with both conditions gets the text for the dead.
    // The question is settled in DismissClosed.
    if (RCSCharHasCondition(gpReviewPC, CONDITION_DEAD))
        iText = TEXT_DISMISS_DEAD;
    else if (RCSCharHasCondition(gpReviewPC, CONDITION_DYING))
        iText = TEXT_DISMISS_DYING;
    const std::u16string text = FormatToWideString(RCSText(iText), RCSName(gpReviewPC).c_str());
    RCSShowMessage(text.c_str(), DismissClosed, true, true);
}

// ---- the screen table entries
// ---------------------------------------------------------------------

bool ReviewCharScreenInit()
{
    s_pState.reset();
    SetRegionRects();
    return true;
}

bool ReviewCharScreenLoad()
{
    ClearFrameBuffer();
    giReviewCharSlot = static_cast<INT32>(gCurrentScreen.uiParam1);
    // A slot out of range becomes -1, so later code has to know just one value for a character
    // outside the party.
    if (!SlotValid(giReviewCharSlot))
        giReviewCharSlot = -1;
    gpReviewPC = static_cast<PCRecord*>(ScreenPointerFromHandle(gCurrentScreen.uiParam2));
    // The handle comes first and the slot is the fallback, so a caller may pass a party slot
    // alone.
    if (gpReviewPC == nullptr && SlotValid(giReviewCharSlot))
        gpReviewPC = PartyPC(giReviewCharSlot);
    gpIdentifyingPC = static_cast<PCRecord*>(ScreenPointerFromHandle(gCurrentScreen.uiParam3));
    giCasterCharSlot = -1;
    WantedItemPending = false;
    pWantedItemOwner = nullptr;
    MGSClearItemUseRequest();
    // Fails before the state is created, so RCS() stays null and the handler does nothing until
    // the requested exit takes place.
    if (gpReviewPC == nullptr)
    {
        DEBUG_MSG("ReviewCharScreenLoad: ERROR - no character to review");
        CancelNoOpCharActions();
        FlagScreenExit();
        return false;
    }
    // Must come before the controls and the first message: RCSShowMessage does nothing while RCS()
    // is null.
    s_pState = std::make_unique<RCSState>();
    RCSState* s = RCS();
    SetLineDrawRegion(1280, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    InitMouseRegions();
    // Set again on each load, as Unload ends by shutting down and resetting the regions, after
    // which those from Init cannot be relied on.
    SetRegionRects();
    SetCommonCallbacks();
    CreateButtonBar(s);
    RCSCreateItemsPageControls();
    CreateSmallPanels(s);
    RCSCreateStatsPageControls();
    RCSCreateInfoPanels();
    RCSCreateRealmScrolls();
    // The same page whose button CreateButtonBar has already pressed down; EnablePage below reads
    // this value.
    s->iPage = RCS_PAGE_ITEMS;
    s->ubInfoToggle = 0;
    if (gpIdentifyingPC != nullptr)
    {
        PlaySoundFile(IDENTIFY_SOUND);
        RCSSetItemAction(RCS_MODE_IDENTIFY);
    }
    else
        RCSSetItemAction(RCS_MODE_NONE);
    EnablePage(s);
    s->uiRealmClock = ClockAfter(REALM_CLOCK_MS);
    // The number of animation frames for each of the six icons. Random starting frames keep them
    // from moving in step. Handle has the same table, and the two must agree.
    constexpr INT32 REALM_FRAMES[6] = {22, 18, 14, 21, 16, 24};
    for (UINT32 r = 0; r < 6; ++r)
        s->aiRealmFrame[r] = static_cast<INT32>(Random(REALM_FRAMES[r]));
    if (RCSInCombat() && CombatEquipPhase())
        ShowEquipPhaseMessage();
    s->uiRedrawA = RCS_A_EVERYTHING;
    InvalidateScreen();
    SetOverlayMode(false);
    // Before the game has started the sheet plays the menu music; in a running game the music is
    // left alone.
    if (!gStatus.fGameStarted)
        PlayMusic(MENU_MUSIC, 0, 1);
    return true;
}

void ReviewCharScreenHandle()
{
    RCSState* s = RCS();
    if (s == nullptr)
        return;
    if (PopupMessageBoxActive())
        PopupMessageBoxUpdate();
    UpdateMusic();
    // A finished dialog is deleted here, one frame later, and not in its close callback, which
    // still works with the dialog it was handed.
    if (s->pDialog != nullptr && !DialogIsActive(s->pDialog))
        CloseModalDialog();
    // Party level-ups are checked only when a party member is on show, outside combat, and with no
    // screen change under way or level-up screen suspended.
    if (gXStatus.fLevelUpAvailable && giSuspendedScreen != CHARACTER_GENERATION_SCREEN &&
        !RCSInCombat() && !ScreenChangePending() && SlotValid(giReviewCharSlot))
        CheckPartyLevelUps();
    INT32 x = 0, y = 0;
    GetHookMousePosition(x, y);
    // Moving the mouse runs the region callbacks, which mark what to repaint; the region kept here
    // tells Redraw what to highlight.
    s->iHoveredRegion = static_cast<INT32>(RegionMouseMove(x, y));
    InputEvent event{};
    // The state is tested again before each event because handling a key might have unloaded the
    // screen, which would leave s dangling.
    while (RCS() != nullptr && GetInputEvent(&event))
    {
        // Regions get each event first. What they take is finished, and of the rest only key
        // presses go on.
        if (RegionMouseButton(&event) || event.usType != KEY_DOWN)
            continue;
        if (GetMainScreenServices().MGSDeveloperMode())
            HandleDeveloperKey(s, event);
        HandleKey(s, event);
    }
    if (RCS() == nullptr)
        return;
    if (s->iPage == RCS_PAGE_SPELLS && ClockRemaining(s->uiRealmClock) == 0)
    {
        // Each icon runs through its own cycle: the first counts 0 to 21 and starts over. The
        // clock is started anew only after a step, and it rests on the other pages.
        constexpr INT32 REALM_FRAMES[6] = {22, 18, 14, 21, 16, 24};
        for (UINT32 r = 0; r < 6; ++r)
            s->aiRealmFrame[r] = (s->aiRealmFrame[r] + 1) % REALM_FRAMES[r];
        s->uiRealmClock = ClockAfter(REALM_CLOCK_MS);
        s->uiRedrawA |= RCS_A_REALM_ICONS;
    }
    // The party goes on speaking while its sheets are shown.
    if (!s->fClassListShown)
        GetConversationServices().UpdatePartySpeech();
    Redraw(s);
}

bool ReviewCharScreenUnload(bool)
{
    RCSState* s = RCS();
    if (s != nullptr)
    {
        // Pages and dialog are shut down while state and controls still exist, since both steps
        // work on them. The state itself goes last.
        DisablePage(s);
        CloseModalDialog();
        RCSDestroyPageControls();
        RCSDestroyInfoPanels();
        for (auto& pScroll : s->apRealmScroll)
            pScroll.reset();
        s->pButtonBar.reset();
        s->pLevelUpPanel.reset();
        s->pDismissPanel.reset();
        s_pState.reset();
    }
    // Runs even if Load failed and there was no state to destroy.
    ShutdownMouseRegions();
    ResetRegions();
    // The reviewed slot and character keep their values after unloading; Load replaces them next
    // time.
    gpIdentifyingPC = nullptr;
    giCasterCharSlot = -1;
    return true;
}

// ---- what the screen shows
// ---------------------------------------------------------------------------

bool RCSIsLoaded()
{
    return RCS() != nullptr;
}
INT32 RCSPage()
{
    // Answers -1 when the screen is not loaded, so callers need not ask RCSIsLoaded first.
    return RCS() ? RCS()->iPage : -1;
}
INT32 RCSReviewSlot()
{
    return giReviewCharSlot;
}
PCRecord* RCSReviewPC()
{
    return gpReviewPC;
}
UINT8 RCSActionMode()
{
    return RCS() ? RCS()->ubActionMode : static_cast<UINT8>(RCS_MODE_NONE);
}
CDialog* RCSModalDialog()
{
    // The dialog stays owned by the state and may be deleted in the next Handle call, so the
    // pointer should not be stored.
    return RCS() ? RCS()->pDialog : nullptr;
}
UINT32 RCSRedrawFlagsA()
{
    return RCS() ? RCS()->uiRedrawA : 0;
}
bool RCSWantedItemPending()
{
    return WantedItemPending;
}

// Turns the progress from the level's start to its goal into a width from 0 to 103 pixels.
INT32 RCSExperienceBarWidth(const PCRecord* pPC)
{
    constexpr INT32 BAR_WIDTH = 103;
    // Tested before the goal, so a record whose experience, start and goal are all equal shows an
    // empty bar and not a full one.
    if (pPC == nullptr || pPC->uiExperience == pPC->uiExpLevelStart)
        return 0;
    if (pPC->uiExperience >= pPC->uiExpGoal)
        return BAR_WIDTH;
    // A goal at or below the level's start would divide by zero.
    if (pPC->uiExpGoal <= pPC->uiExpLevelStart || pPC->uiExperience < pPC->uiExpLevelStart)
        return 0;
    // With a start of 1000, a goal of 3000 and 1500 points, the bar is 500 * 103 / 2000 = 25
    // pixels wide. The tests above make sure neither subtraction wraps. The product needs 64 bits,
    // since a gain above about 41 million times 103 no longer fits in 32.
    const UINT64 ulGained = pPC->uiExperience - pPC->uiExpLevelStart;
    const UINT64 ulSpan = pPC->uiExpGoal - pPC->uiExpLevelStart;
    return static_cast<INT32>(ulGained * BAR_WIDTH / ulSpan);
}
