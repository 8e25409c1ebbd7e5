/*
 * Runs the subscreen in which the party deals with one NPC: it builds the panels, switches between
 * the attitude, talk, spells and stock modes, and turns clicks and keys into conversation work.
 * Opening resets the shared interaction state, builds one set of controls and queues the opening
 * line. A mode change goes through the old mode's leave function before the new one's enter
 * function, and both rely on the current mode number in that state. Buttons mostly queue script
 * nodes and story commands instead of acting themselves, so the NPC's line comes before its
 * consequence. Closing must leave the mode while the controls still exist, since leaving talk mode
 * stores the keyword list, and then frees them.
 */
#include "npc/NPCTalkPanels.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "combat/Factions.h"
#include "combat/SpellBooks.h"
#include "combat/SpellEffectSpecials.h"
#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/Gameloop.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/InputMapper.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "game/PCItem.h"
#include "game/UtilityFunctions.h"
#include "mainscreen/MGSActions.h"
#include "mainscreen/MGSDialogs.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSKeys.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MGSParts.h"
#include "mainscreen/MGSSpellCasting.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MainGameScreen.h"
#include "npc/KeywordListBox.h"
#include "npc/NPCInteraction.h"
#include "npc/NPCKeywords.h"
#include "npc/NPCMerchant.h"
#include "npc/NPCScript.h"
#include "npc/NPCScripting.h"
#include "npc/NPCTalkWords.h"
#include "npc/NPCTrade.h"
#include "npc/NPCTradePanel.h"
#include "npc/Quotes.h"
#include "npc/StoryEvents.h"
#include "objects/MonsterServices.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/VideoSurface.h"
#include "render/GDCamera.h"
#include "render/Video2.h"
#include "ui/Controls.h"
#include "ui/Screens.h"
#include "ui/VideoObjectManager.h"
#include "ui/dialogs/DialogInterface.h"
#include "ui/dialogs/EntryFields.h"

namespace
{
// The one set of controls. Button handlers are plain functions without captures, so they reach
// their controls through this variable. The pointers are null while the subscreen is closed.
NPCTalkControls s_talkControls;
// Set as the last step of building and cleared when the controls are freed. Enter functions, the
// region callback and the drawing code test it before they touch a control.
bool s_fTalkControlsBuilt = false;

// Images of the panels, their small buttons and the trade filters.
constexpr INT32 kTalkPanelImage = 425;
constexpr INT32 kTalkButtonImage = 426;
constexpr INT32 kTalkFilterImage = 427;

// The controls' entries of the fixed region table.
constexpr INT32 kRegionKeywordUp = 102;
constexpr INT32 kRegionKeywordDown = 103;
constexpr INT32 kRegionAddWord = 104;
constexpr INT32 kRegionRemoveWord = 105;
constexpr INT32 kRegionSort = 107;
// First of a run: category button i takes 109 + i, so five buttons fill 109 to 113 and 114 is the
// next free entry.
constexpr INT32 kRegionCategory = 109;
constexpr INT32 kRegionAsk = 114;
constexpr INT32 kRegionTell = 115;
constexpr INT32 kRegionItemPicture = 116;
// First of a run of six: filter i takes 117 + i, up to 122, directly before the quantity button's
// 123.
constexpr INT32 kRegionFilter = 117;
constexpr INT32 kRegionQuantity = 123;
constexpr INT32 kRegionGoldLabel = 125;
constexpr INT32 kRegionGoldTitle = 126;
constexpr INT32 kRegionPrice = 127;
constexpr INT32 kRegionItemName = 128;
constexpr INT32 kRegionExecute = 129;
// First of a run of six: menu button i takes 130 + i, up to 135, which is why Back sits at 136. A
// seventh menu button would collide with it.
constexpr INT32 kRegionMenu = 130;
constexpr INT32 kRegionBack = 136;

// Declared ahead of its definition because the region callback walks the panels before the list
// function appears.
std::array<Panel*, 7> TalkPanelList();

// Place and pictures of one button, in the order MakeTalkButton passes them to the TextButton
// constructor.
struct TalkLook
{
    // Relative to the parent panel, not the screen: the menu panel starts at x 23, yet its first
    // button starts at x 2.
    INT32 x1, y1, x2, y2;
    INT32 iImage;
    // Handed on one by one as the constructor's five frame arguments, so their order matters.
    // Labels, which have no picture, pass -1 for all five.
    INT32 aFrames[5];
};
constexpr INT32 kNoTalkImage = -1;

// Row by row, two to a row. The index links a place to its text and its handler, so the text
// tables and the callback arrays must keep this same order.
constexpr TalkLook kTalkMenuLooks[TALK_MENU_BUTTONS] = {
    {2, 17, 69, 33, kTalkPanelImage, {-1, 12, 10, 11, -1}},
    {68, 17, 135, 33, kTalkPanelImage, {-1, 12, 10, 11, -1}},
    {2, 33, 69, 49, kTalkPanelImage, {-1, 12, 10, 11, -1}},
    {68, 33, 135, 49, kTalkPanelImage, {-1, 12, 10, 11, -1}},
    {2, 49, 69, 65, kTalkPanelImage, {-1, 12, 10, 11, -1}},
    {70, 49, 137, 65, kTalkPanelImage, {-1, 12, 10, 11, -1}},
};
// Toggle i uses the five frames from 5 * i on; the third, for example, takes 10 to 14. The last
// two of each group are swapped.
constexpr TalkLook kTalkFilterLooks[TALK_FILTER_TOGGLES] = {
    {7, 70, 23, 86, kTalkFilterImage, {0, 1, 2, 4, 3}},
    {25, 70, 41, 86, kTalkFilterImage, {5, 6, 7, 9, 8}},
    {43, 70, 59, 86, kTalkFilterImage, {10, 11, 12, 14, 13}},
    {62, 70, 78, 86, kTalkFilterImage, {15, 16, 17, 19, 18}},
    {80, 70, 96, 86, kTalkFilterImage, {20, 21, 22, 24, 23}},
    {98, 70, 114, 86, kTalkFilterImage, {25, 26, 27, 29, 28}},
};
// Help text of the first filter; toggle i shows 1986 + i, so the six run to 1991 and Back's 1992
// follows.
constexpr INT32 kTalkFilterHelp = 1986;
constexpr TalkLook kTalkCategoryLooks[TALK_CATEGORY_BUTTONS] = {
    {6, 15, 65, 27, kTalkPanelImage, {8, 9, -1, -1, -1}},
    {67, 15, 137, 27, kTalkPanelImage, {8, 9, -1, -1, -1}},
    {6, 27, 65, 39, kTalkPanelImage, {8, 9, -1, -1, -1}},
    {67, 27, 137, 39, kTalkPanelImage, {8, 9, -1, -1, -1}},
    {6, 39, 65, 51, kTalkPanelImage, {8, 9, -1, -1, -1}},
};
// The category each button shows, and its caption.
constexpr UINT8 kTalkButtonCategory[TALK_CATEGORY_BUTTONS] = {
    KEYWORD_PERSON, KEYWORD_TOPIC, KEYWORD_ITEM, KEYWORD_OTHER, KEYWORD_ALL};
// Caption of the first category button. The five captions must be consecutive texts: 1859 to 1863.
constexpr UINT32 kTalkCategoryCaption = 1859;

// Texts of the menus.
constexpr UINT32 kTextAttitudeSub = 1830;
// Paired by index with the callbacks in EnterAttitudeMenu. Text 1827 at index 3 belongs to the
// attack handler there, while the talk menu has the same text and handler at index 4.
constexpr UINT32 kTextAttitudeMenu[TALK_MENU_BUTTONS] = {1831, 1832, 1833, 1827, 1828, 1829};
constexpr UINT32 kTextTalkMenu[TALK_MENU_BUTTONS] = {1845, 1848, 1828, 1847, 1827, 1829};
constexpr UINT32 kTextSpellsTitle = 1839;
// Spell numbers behind the first two buttons of the spells menu, used both for the castable check
// and for opening the casting panel.
constexpr INT32 kSpellTalkFirst = 3;
constexpr INT32 kSpellTalkSecond = 41;
// Index 2 holds 0 because the spells menu hides that button; the loop that sets captions skips it.
constexpr UINT32 kTextSpellsMenu[4] = {1840, 1842, 0, 1843};
constexpr UINT32 kTextSort = 1856;
constexpr UINT32 kTextTell = 1857;
constexpr UINT32 kTextAsk = 1858;
constexpr UINT32 kTextJoinAsked = 1864;
constexpr UINT32 kTextStealAsked = 1865;
constexpr UINT32 kTextAttackAsk = 1944;
constexpr UINT32 kTextPickedItem = 1869;
constexpr UINT32 kTextPickedGold = 1870;
constexpr UINT32 kTextPickFailed = 1871;
constexpr UINT32 kTextPickNothing = 1872;
constexpr INT32 kHelpBack = 1992;
constexpr INT32 kHelpAddWord = 100;
constexpr INT32 kHelpRemoveWord = 101;
constexpr INT32 kHelpTell = 102;
constexpr INT32 kHelpAsk = 103;
constexpr INT32 kHelpConversationItem = 1994;

constexpr UINT32 kTalkEchoPalette = 10;
constexpr UINT32 kTalkBlankPalette = 5;

// Script nodes and story events of the subscreen.
constexpr INT32 kNodeFirstGreeting = 0;
// Queued on opening when the NPC is not friendly and does not start with a triggered talk.
constexpr INT32 kNodeNeutralOpened = 2;
constexpr INT32 kNodeStaysNeutral0 = 3;
constexpr INT32 kNodeMadeFriendly = 4;
constexpr INT32 kNodeStaysNeutral1 = 6;
constexpr INT32 kNodeCannotJoin = 11;
constexpr INT32 kNodePartyFull = 12;
constexpr INT32 kNodeJoins = 13;
constexpr INT32 kNodeCaught = 23;
constexpr INT32 kNodeUnfriendly = 24;
// Story commands are queued right behind a script node, so the NPC's line is started before the
// command takes effect.
constexpr UINT32 kStoryEnterTalk = 3;
constexpr UINT32 kStoryHostile = 5;
constexpr UINT32 kStoryJoin = 6;
// The three attitude bands. Friendly opens talk mode, unfriendly after an attempt to intimidate or
// charm means a fight, and neutral stays in the attitude menu.
constexpr INT32 kBandFriendly = 0;
constexpr INT32 kBandNeutral = 1;
constexpr INT32 kBandUnfriendly = 2;
// Talk mode greys out steal, spells, join and attack for this NPC, just as it does for triggered
// talks.
constexpr INT32 kQuietNPC = 23;
constexpr INT32 kNPCTitledByMember = 50;
constexpr INT32 kFactionPenalty = -5;
constexpr INT32 kFactionKindParty = 3;

// Redraw bits of the main game screen.
constexpr UINT32 kDirtyRightColumnRows = 2 | 8 | 32 | 128;
constexpr UINT32 kDirtyTalkPanels = DIRTY_BOTTOM_PANEL;
// Marked both on opening and on closing.
constexpr UINT32 kDirtyOnOpen = DIRTY_ROOF | DIRTY_BUTTON_BAR;

// Regions of the main game screen the subscreen takes over.
constexpr UINT32 kTalkScreenSet = 21;
// The attitude, talk and spells modes share this region set; talk mode adds the words set on top
// of it.
constexpr UINT32 kTalkRegionSetMenu = 24;
constexpr UINT32 kTalkRegionSetWords = 22;
constexpr UINT32 kTalkRegionSetTrade = 23;
// Party slot i has region set 7 + i and region 90 + i, so slot 3 uses set 10 and region 93.
constexpr UINT32 kPortraitFirstSet = 7;
constexpr UINT32 kPortraitFirstRegion = 90;
constexpr UINT32 kFirstTextRegion = REGION_FIRST_TEXT_BOX;
constexpr UINT32 kLastTextRegion = 85;

// The right column the keyword list and the trade panel take.
constexpr INT32 kRightColumnLeft = 476;
constexpr INT32 kRightColumnTop = 283;
constexpr INT32 kRightColumnRight = 617;
constexpr INT32 kRightColumnBottom = 450;

// Keys and the actions that go on to the main game screen.
constexpr UINT32 kTalkKeyReturn = 13;
constexpr UINT32 kTalkKeyEscape = 27;
constexpr UINT32 kTalkKeyUp = 38;
constexpr UINT32 kTalkKeyDown = 40;
// The one action that reaches the main game screen in every mode, talk mode included.
constexpr INT32 kActionAlways = 305;
constexpr INT32 kActionOther1 = 100;
constexpr INT32 kActionOther2 = 306;
constexpr INT32 kActionRangeFirst = 400;
constexpr INT32 kActionRangeLast = 407;

// In characters. The link text calls are given the buffer's size in bytes, 201 * 2 = 402.
constexpr UINT32 kTalkLinkCapacity = 201;

NPCInteractionState& TalkState()
{
    return GetNPCInteractionState();
}

// Null without an NPC or without its database record, so callers test the result before reading
// from it.
const NPCDBEntry* TalkDB()
{
    return TalkState().pNPC != nullptr ? TalkState().pNPC->pNPCData : nullptr;
}

// Returns -1 without an NPC, a value that matches none of the NPC numbers it is compared with.
INT32 TalkNPCId()
{
    return TalkState().pNPC != nullptr ? TalkState().pNPC->ubNPCDBaseID : -1;
}

INT32 TalkFont()
{
    return giGameFonts[FONT_KAR_TEXT];
}

INT32 TalkBoldFont()
{
    return giGameFonts[FONT_KAR_TEXT_BOLD];
}

// A panel shown or hidden with its controls' regions.
void ShowTalkPanel(Panel* pPanel, bool fShow)
{
    if (pPanel == nullptr)
        return;
    pPanel->PanelEnable(fShow);
    // Not every panel need have a region set; the region call is skipped for one without.
    if (pPanel->m_uiRegionSetId != REGSET_NULL)
        pPanel->PanelEnableRegions(fShow);
    pPanel->PanelAddDirtyRect(nullptr);
}

void ShowTalkButton(TextButton* pButton, bool fShow)
{
    if (pButton != nullptr)
        pButton->ButtonEnable(fShow);
}

// Acts just on a real change. UpdateNPCInteraction calls this each frame for several buttons, and
// without the comparison each of those calls would mark the button for redrawing.
void EnableTalkButton(TextButton* pButton, bool fEnable)
{
    if (pButton != nullptr && (pButton->fEnabled != 0) != fEnable)
    {
        pButton->SetEnabled(fEnable);
        pButton->ControlRedraw(false);
    }
}

// Leaves a button alone that is already in the wanted state, so the category buttons can all be
// run through it after a change.
void SelectTalkButton(TextButton* pButton, bool fSelect)
{
    if (pButton == nullptr || pButton->IsSelected() == fSelect)
        return;
    if (fSelect)
        pButton->Select(false);
    else
        pButton->Deselect(false);
}

// The menu panel changes with the mode: in stock mode it has another background and shows the
// filter toggles. It reads the mode itself, so whoever shows it must set ubMode first.
class NPCTalkMenuPanel final : public Panel
{
  public:
    using Panel::Panel;
    static constexpr INT32 kTradeFrame = 17;
    static constexpr INT32 kPlainFrame = 0;

    void PanelEnable(bool fEnable) override
    {
        Panel::PanelEnable(fEnable);
        // The filters are settled after the base call, which gives this rule the last word on
        // them: visible when the panel is shown in stock mode, hidden in all other cases.
        const bool fFilters = fEnable && TalkState().ubMode == NPC_MODE_STOCK;
        for (TextButton* pToggle : s_talkControls.apFilter)
            ShowTalkButton(pToggle, fFilters);
    }

    void PanelDraw() override
    {
        // Picked anew at each draw, so a mode change needs no more than a redraw to get the right
        // background.
        iFrame = TalkState().ubMode == NPC_MODE_STOCK ? kTradeFrame : kPlainFrame;
        Panel::PanelDraw();
    }
};

// Ties the typed-word entry field to the panel's visibility: the field exists while the panel is
// shown and is removed when it is hidden. It also draws the mark beside Tell or Ask.
class NPCTalkInputPanel final : public Panel
{
  public:
    using Panel::Panel;
    // Screen coordinates, unlike the button places: the panel starts at 476, 358, so the field
    // lies 9 to the right and 10 below its corner. Moving the panel means moving these too.
    static constexpr INT32 kFieldX = 485;
    static constexpr INT32 kFieldY = 368;
    static constexpr INT32 kFieldWidth = 122;
    static constexpr INT32 kFieldHeight = 18;
    static constexpr UINT8 kFieldLength = 127;
    static constexpr INT32 kMarkFrame = 16;
    static constexpr INT32 kMarkX = 479;
    // The two mark rows are 16 apart, as are the Tell and Ask buttons, whose tops are 51 and 67.
    // The three values have to move together.
    static constexpr INT32 kMarkTellY = 395;
    static constexpr INT32 kMarkAskY = 411;

    void PanelEnable(bool fEnable) override
    {
        // Compares with fVisible before the base call changes it. Showing a visible panel again
        // thus adds no second field and keeps the typed text, and hiding a hidden one removes
        // nothing.
        if (fEnable && !fVisible)
        {
            BeginEntryFieldGroup(1);
            AddEntryField(kFieldX, kFieldY, kFieldWidth, kFieldHeight, 0, u"", kFieldLength,
                          ENTRY_TEXT, 1);
        }
        else if (!fEnable && fVisible)
            RemoveEntryField(TALK_ENTRY_FIELD);
        Panel::PanelEnable(fEnable);
    }

    void PanelDraw() override
    {
        // The dirty flags are read before the base draws, since drawing may reset them. The mark
        // is repainted just when the whole panel was, because the background then covers it.
        const bool fWhole = fVisible && (fDirty || fWholeDirty);
        Panel::PanelDraw();
        if (fWhole)
            BltVideoObjectEx(FRAME_BUFFER, iImage, iPart, kMarkFrame, kMarkX,
                             TalkState().fAskMode ? kMarkAskY : kMarkTellY, BLT_TRANSPARENT, 0);
    }
};

// Every control's region is an entry of the fixed table, whose events find
// the control through the subscreen (none while it is closed).
bool NPCTalkControlRegionCallback(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    // A region of the fixed table can outlive the controls, so an event that arrives while none
    // are built is refused.
    if (!s_fTalkControlsBuilt || pRegion == nullptr)
        return false;
    // The region number is the sole link between table entry and control, so two controls must not
    // share one number.
    const INT32 iRegion = INT32(RegionNumber(pRegion));
    for (Panel* pPanel : TalkPanelList())
        for (UINT32 i = 0; pPanel != nullptr && i < pPanel->PanelControlCount(); ++i)
            if (pPanel->PanelControl(i)->iRegion == iRegion)
            {
                // The general control callback finds its control through the owner and this index,
                // so both are written before the event is passed on.
                pRegion->pOwner = pPanel;
                pRegion->uiUserValue = UINT16(i);
                return ControlRegionCallback(pEvent, pRegion);
            }
    return false;
}

// Creates a button with an empty centred caption. The region is optional, and the callback is
// installed just when there is one. The panel is passed as parent and nothing here deletes the
// button, so the caller merely keeps the pointer.
TextButton* MakeTalkButton(Panel* pPanel, const TalkLook& look, INT32 iRegion = NO_REGION)
{
    auto* pButton = new TextButton(pPanel, iRegion, look.x1, look.y1, look.x2, look.y2, look.iImage,
                                   0, look.aFrames[0], look.aFrames[1], look.aFrames[2],
                                   look.aFrames[3], look.aFrames[4]);
    pButton->caption.LabelSetText(u"", TalkFont());
    pButton->caption.LabelSetAlign(LABEL_CENTRE | LABEL_VCENTRE);
    if (iRegion != NO_REGION)
        SetRegionCallback(UINT32(iRegion), NPCTalkControlRegionCallback, 0);
    return pButton;
}

// A label is a button without image or frames. The centred alignment set by MakeTalkButton is
// replaced by the caller's.
TextButton* MakeTalkLabel(Panel* pPanel, INT32 x1, INT32 y1, INT32 x2, INT32 y2, UINT32 uiAlign,
                          INT32 iRegion = NO_REGION)
{
    TextButton* pLabel =
        MakeTalkButton(pPanel, {x1, y1, x2, y2, kNoTalkImage, {-1, -1, -1, -1, -1}}, iRegion);
    pLabel->caption.LabelSetAlign(uiAlign);
    return pLabel;
}

void BuildTalkMenuPanel(NPCTalkControls& c)
{
    c.pMenuPanel = new NPCTalkMenuPanel(23, 358, 164, 450, kTalkPanelImage, 0, 0);
    c.pTitle = MakeTalkLabel(c.pMenuPanel, 5, 2, 137, 18, LABEL_CENTRE | LABEL_VCENTRE);
    // Captions and handlers are left out on purpose: each mode that uses the menu fills them in
    // when it is entered.
    for (INT32 i = 0; i < TALK_MENU_BUTTONS; ++i)
        c.apMenu[size_t(i)] = MakeTalkButton(c.pMenuPanel, kTalkMenuLooks[i], kRegionMenu + i);
    c.pBack = MakeTalkButton(c.pMenuPanel, {114, 71, 137, 87, kTalkButtonImage, {0, 4, 1, 2, 3}},
                             kRegionBack);
    c.pBack->ButtonSetHelpText(kHelpBack);
    // Fixed for all modes; the handler itself looks at the current mode to decide where to go back
    // to.
    c.pBack->pfnClick = NPCTalkBackButton;
    for (INT32 i = 0; i < TALK_FILTER_TOGGLES; ++i)
    {
        TextButton* pToggle = MakeTalkButton(c.pMenuPanel, kTalkFilterLooks[i], kRegionFilter + i);
        pToggle->ButtonAddStyle(BUTTON_TOGGLE);
        pToggle->ButtonSetHelpText(kTalkFilterHelp + i);
        c.apFilter[size_t(i)] = pToggle;
    }
    // Lies in the same strip as the filters and Back (71 to 87), so the modes show one or the
    // other: attitude mode shows this caption and hides Back, spells mode does the reverse.
    c.pSubCaption = MakeTalkLabel(c.pMenuPanel, 5, 71, 137, 87, LABEL_CENTRE | LABEL_VCENTRE);
}

void BuildTalkWordPanels(NPCTalkControls& c)
{
    c.pTextPanel = new Panel(164, 358, 476, 450, kTalkPanelImage, 0, 1);
    c.pKeywordList = new KeywordListBox(476, 283, 617, 320, kTalkPanelImage, 0, 2, 4, 3);
    c.pKeywordUp =
        MakeTalkButton(c.pKeywordList, {126, 3, 136, 11, kTalkButtonImage, {20, 24, 21, 22, 23}},
                       kRegionKeywordUp);
    // ScrollUp and ScrollDown take a flag: false scrolls, while true just asks whether scrolling
    // is possible, as UpdateNPCInteraction does to enable these buttons.
    c.pKeywordUp->pfnLeftDown = []
    {
        if (s_talkControls.pKeywordList != nullptr)
            s_talkControls.pKeywordList->ScrollUp(false);
    };
    c.pKeywordDown =
        MakeTalkButton(c.pKeywordList, {126, 12, 136, 20, kTalkButtonImage, {25, 29, 26, 27, 28}},
                       kRegionKeywordDown);
    c.pKeywordDown->pfnLeftDown = []
    {
        if (s_talkControls.pKeywordList != nullptr)
            s_talkControls.pKeywordList->ScrollDown(false);
    };
    // Reaches down to 450, but its buttons end at 303 + 51 = 354, just above the cover, trade or
    // input panel that is drawn over its lower part from 358 on.
    c.pCategoryPanel = new Panel(476, 303, 617, 450, kTalkPanelImage, 0, 5);
    c.pSort = MakeTalkButton(c.pCategoryPanel, {6, 2, 137, 14, kTalkPanelImage, {8, 9, -1, -1, -1}},
                             kRegionSort);
    c.pSort->ButtonAddStyle(BUTTON_TOGGLE | BUTTON_CAPTION_BESIDE | BUTTON_IMAGE_LEFT);
    // The choice is written to KeywordListSorted() as well as to the list, because the controls
    // are rebuilt at each opening and EnterTalkMode restores the setting from there.
    c.pSort->pfnClick = []
    {
        NPCTalkControls& k = s_talkControls;
        KeywordListSorted() = k.pSort->IsSelected() ? 1 : 0;
        if (k.pKeywordList != nullptr)
            k.pKeywordList->SetSorted(KeywordListSorted() != 0);
    };
    for (INT32 i = 0; i < TALK_CATEGORY_BUTTONS; ++i)
    {
        TextButton* pButton =
            MakeTalkButton(c.pCategoryPanel, kTalkCategoryLooks[i], kRegionCategory + i);
        pButton->ButtonAddStyle(BUTTON_TOGGLE | BUTTON_CAPTION_BESIDE | BUTTON_IMAGE_LEFT |
                                BUTTON_LATCHED);
        c.apCategory[size_t(i)] = pButton;
    }
    // One handler per button, since a click callback gets no argument that would tell the buttons
    // apart.
    c.apCategory[0]->pfnClick = [] { SelectKeywordCategory(0); };
    c.apCategory[1]->pfnClick = [] { SelectKeywordCategory(1); };
    c.apCategory[2]->pfnClick = [] { SelectKeywordCategory(2); };
    c.apCategory[3]->pfnClick = [] { SelectKeywordCategory(3); };
    c.apCategory[4]->pfnClick = [] { SelectKeywordCategory(4); };
    c.pCoverPanel = new Panel(476, 358, 617, 450, kTalkPanelImage, 0, 7);
    c.pInputPanel = new NPCTalkInputPanel(476, 358, 617, 448, kTalkPanelImage, 0, 13);
    c.pAddWord = MakeTalkButton(c.pInputPanel, {17, 35, 34, 48, kTalkButtonImage, {5, 9, 6, 7, 8}},
                                kRegionAddWord);
    c.pAddWord->ButtonSetHelpText(kHelpAddWord);
    // Adds the typed text to the list without asking about it. The button is disabled while the
    // field is empty, so normally there is a word to add.
    c.pAddWord->pfnClick = []
    {
        char16_t wzText[TALK_TYPED_CAPACITY] = {};
        GetEntryFieldText(TALK_ENTRY_FIELD, wzText, TALK_TYPED_CAPACITY);
        AddKeywordToList(wzText, KEYWORD_ALL, false);
    };
    c.pRemoveWord = MakeTalkButton(
        c.pInputPanel, {38, 35, 55, 48, kTalkButtonImage, {10, 14, 11, 12, 13}}, kRegionRemoveWord);
    c.pRemoveWord->ButtonSetHelpText(kHelpRemoveWord);
    c.pRemoveWord->pfnClick = []
    {
        if (s_talkControls.pKeywordList != nullptr)
            s_talkControls.pKeywordList->RemoveSelected();
    };
    c.pTell = MakeTalkButton(c.pInputPanel, {9, 51, 132, 68, kTalkPanelImage, {-1, -1, 14, 15, -1}},
                             kRegionTell);
    c.pTell->ButtonSetHelpText(kHelpTell);
    // Tell and Ask share one handler; false stands for Tell and true for Ask.
    c.pTell->pfnClick = [] { AskTellButton(false); };
    c.pAsk = MakeTalkButton(c.pInputPanel, {9, 67, 132, 82, kTalkPanelImage, {-1, -1, 14, 15, -1}},
                            kRegionAsk);
    c.pAsk->ButtonSetHelpText(kHelpAsk);
    c.pAsk->pfnClick = [] { AskTellButton(true); };
}

void BuildTalkTradePanel(NPCTalkControls& c)
{
    // Takes the same place as the cover panel and the input panel. These three are alternatives,
    // and the mode decides which one is visible.
    c.pTradePanel = new Panel(476, 358, 617, 450, kTalkPanelImage, 0, 6);
    c.pItemPicture =
        MakeTalkLabel(c.pTradePanel, 5, 20, 50, 73, LABEL_RIGHT | LABEL_BOTTOM, kRegionItemPicture);
    c.pItemPicture->ButtonAddStyle(BUTTON_IMAGE_TOP_LEFT);
    c.pQuantity = MakeTalkButton(
        c.pTradePanel, {53, 54, 81, 70, kTalkButtonImage, {30, 34, 31, 32, 33}}, kRegionQuantity);
    c.pQuantity->ButtonSetHelpText(1993);
    c.pGoldLabel = MakeTalkLabel(c.pTradePanel, 83, 77, 134, 88, LABEL_RIGHT | LABEL_VCENTRE,
                                 kRegionGoldLabel);
    c.pGoldTitle =
        MakeTalkLabel(c.pTradePanel, 5, 77, 81, 88, LABEL_CENTRE | LABEL_VCENTRE, kRegionGoldTitle);
    c.pPriceLabel =
        MakeTalkLabel(c.pTradePanel, 83, 58, 134, 69, LABEL_RIGHT | LABEL_VCENTRE, kRegionPrice);
    c.pItemName =
        MakeTalkLabel(c.pTradePanel, 4, 4, 136, 17, LABEL_CENTRE | LABEL_VCENTRE, kRegionItemName);
    // These four just display text, so they are disabled; the item picture and the execute label
    // stay enabled.
    for (TextButton* pLabel : {c.pGoldLabel, c.pGoldTitle, c.pPriceLabel, c.pItemName})
        pLabel->SetEnabled(false);
    c.pExecute =
        MakeTalkLabel(c.pTradePanel, 56, 34, 136, 52, LABEL_CENTRE | LABEL_VCENTRE, kRegionExecute);
}

// The panels in drawing order: cover, trade and input come after the category panel they overlap.
// The pointers are returned by value and are all null while nothing is built, so callers either
// test them or check the built flag first.
std::array<Panel*, 7> TalkPanelList()
{
    NPCTalkControls& c = s_talkControls;
    return {c.pMenuPanel,  c.pTextPanel,  c.pKeywordList, c.pCategoryPanel,
            c.pCoverPanel, c.pTradePanel, c.pInputPanel};
}

// Switches the portraits' regions for occupied slots and leaves empty slots untouched. Talk mode
// turns them off because the keyword list can reach over the portraits; choosing a character turns
// them on again.
void TalkPortraitRegions(bool fEnable)
{
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        if (!CharOccupied(iSlot))
            continue;
        const UINT32 uiSet = kPortraitFirstSet + UINT32(iSlot);
        const UINT32 uiRegion = kPortraitFirstRegion + UINT32(iSlot);
        if (fEnable)
        {
            EnableRegionSet(uiSet);
            EnableRegionsInSet(uiSet);
            EnableRegion(uiRegion);
        }
        else
        {
            DisableRegionSet(uiSet);
            DisableRegionsInSet(uiSet);
            DisableRegion(uiRegion);
        }
    }
}

// Blanks the column in the frame buffer and then reports the same rectangle as changed, so that
// the blank area also reaches the screen.
void TalkClearRightColumn()
{
    ClearFrameBufferRect(kRightColumnLeft, kRightColumnTop, kRightColumnRight, kRightColumnBottom);
    InvalidateScreenRect(kRightColumnLeft, kRightColumnTop, kRightColumnRight, kRightColumnBottom,
                         0);
}

// Switches the region set and each single region in it, up to and including 85. Opening enables
// them and closing must disable them again.
void TalkTextBoxRegions(bool fEnable)
{
    if (fEnable)
        EnableRegionSet(kTalkScreenSet);
    else
        DisableRegionSet(kTalkScreenSet);
    for (UINT32 r = kFirstTextRegion; r <= kLastTextRegion; ++r)
        fEnable ? EnableRegion(r) : DisableRegion(r);
}

void SetTalkTitle()
{
    NPCTalkControls& c = s_talkControls;
    WideString name = NPCTalkName(TalkState().pNPC);
    // NPC 50 is titled after the selected party member: a member called Ann gives "Al-Ann".
    // Without a member the title is just "Al-".
    if (TalkNPCId() == kNPCTitledByMember)
    {
        const PCRecord* pPC = PartyPC(gStatus.iSelectedCharacter);
        WideString member;
        // Stops at the terminator or at the end of the array, whichever comes first, since a name
        // may fill the whole field.
        for (size_t i = 0; pPC != nullptr && i < std::size(pPC->wszName) && pPC->wszName[i] != 0;
             ++i)
            member.push_back(pPC->wszName[i]);
        name = FormatToWideString(u"Al-%s", member.c_str());
    }
    SetTalkCaption(c.pTitle, name.c_str(), true);
}

// Gives all six buttons a text and a handler and makes them visible and enabled, which also undoes
// what the spells menu hid. Callers that want a button greyed out must do so after this call.
void SetTalkMenu(const UINT32 (&auiTexts)[TALK_MENU_BUTTONS], const ControlCallback (&apfn)[6])
{
    NPCTalkControls& c = s_talkControls;
    for (size_t i = 0; i < size_t(TALK_MENU_BUTTONS); ++i)
    {
        SetTalkCaption(c.apMenu[i], GameTextOrEmpty(auiTexts[i]));
        c.apMenu[i]->pfnClick = apfn[i];
        ShowTalkButton(c.apMenu[i], true);
        EnableTalkButton(c.apMenu[i], true);
    }
}

// False also when there is no NPC or it has no script, so callers can use it as the one test
// before queueing a node.
bool TalkNPCHasNode(INT32 iNode)
{
    const NPCNode* pNode = TalkState().pNPC;
    return pNode != nullptr && pNode->pScript != nullptr && pNode->pScript->Node(iNode) != nullptr;
}

// The party takes leave: node 92, whose end-talk action closes; a script
// without that node lets the party go at once.
void TalkTakeLeave()
{
    // Opening sets this flag to 1, and clearing it here is what allows a party member's parting
    // word when the panels close. Other ways out leave it set.
    TalkState().fSkipPartingQuote = 0;
    if (TalkNPCHasNode(NODE_TAKE_LEAVE))
        QueueScriptEvent(NODE_TAKE_LEAVE, false, false, false);
    else
    {
        // Closing leaves the mode once more; that second call finds NPC_MODE_NONE and does
        // nothing.
        LeaveCurrentNPCTalkMode();
        EndNPCInteraction(false);
    }
}

// Puts the NPC in the unfriendly band at once, then queues its line and behind it the command that
// starts hostilities. Swapping the last two would put the fight before the words.
void TalkTurnHostile()
{
    SetNPCAttitudeBand(TalkState().pNPC, kBandUnfriendly);
    QueueScriptEvent(kNodeUnfriendly, false, false, false);
    QueueScriptCommand(kStoryHostile, 0);
}

// Any nonzero dialog result counts as yes. The NPC is tested again because the answer comes
// through a callback, some time after the question was asked.
void TalkAttackAnswered(CDialog* pDialog)
{
    if (pDialog != nullptr && DialogGetResult(pDialog) != 0 && TalkState().pNPC != nullptr)
        TalkTurnHostile();
}

void TalkCloseChoice()
{
    if (TalkState().fChoosingCharacter != 0)
        ShowCharacterChoice(false);
}

// The text must be a format that takes the member's name as its sole argument.
void TalkPickedMessage(UINT32 uiText, const char16_t* wzName, bool fSound)
{
    const WideString text = FormatToWideString(GameTextOrEmpty(uiText), wzName);
    ShowNPCMessage(text.c_str(), fSound);
}

// Handles single and double clicks on a highlighted word. Without Shift the word replaces the
// earlier choice and the typed text; with Shift it is added to them. A double click also submits
// the result.
void TalkClickLink(INT32 x, INT32 y, bool fShift, bool fSubmit)
{
    INT32 iLine = -1;
    TextLink* pLink = MGSTextBoxLinkAt(CONVERSATION_BUFFER, x, y, &iLine);
    // A single click needs a hovered link. A double click accepts any state, because the click
    // before it may already have left the link chosen.
    if (pLink == nullptr || (!fSubmit && pLink->ubState != LINK_HOVERED))
        return;
    if (!fShift)
    {
        MGSTextBoxClearChosenLinks(CONVERSATION_BUFFER, true);
        SetEntryFieldText(TALK_ENTRY_FIELD, u"");
    }
    // A link that is still chosen already has its word in the field. This keeps a double click
    // with Shift from adding the same word twice.
    if (pLink->ubState != LINK_CHOSEN)
    {
        pLink->ubState = LINK_CHOSEN;
        char16_t wzWord[kTalkLinkCapacity] = {};
        MGSTextBoxGetLinkText(pLink, wzWord, sizeof(wzWord), CONVERSATION_BUFFER, iLine);
        AppendWordToEntry(wzWord, true);
    }
    MGSRedrawTextBox();
    if (fSubmit)
        SubmitTypedText();
}

// Saves the word under the mouse to the keyword list. Unlike a left click it neither needs the
// hovered state nor changes the link or the typed text.
void TalkRightClickLink(INT32 x, INT32 y)
{
    INT32 iLine = -1;
    const TextLink* pLink = MGSTextBoxLinkAt(CONVERSATION_BUFFER, x, y, &iLine);
    if (pLink == nullptr)
        return;
    char16_t wzWord[kTalkLinkCapacity] = {};
    MGSTextBoxGetLinkText(pLink, wzWord, sizeof(wzWord), CONVERSATION_BUFFER, iLine);
    AddKeywordToList(wzWord, KEYWORD_ALL, false);
}

// Decides which key actions the main game screen still gets. Outside talk mode these are 100, 306
// and 400 to 407 inclusive, so 407 passes and 408 does not. An unbound key, -1, never passes.
bool TalkActionGoesOn(INT32 iAction)
{
    if (iAction == kActionAlways)
        return true;
    if (TalkState().ubMode == NPC_MODE_TALK)
        return false;
    return iAction == kActionOther1 || iAction == kActionOther2 ||
           (iAction >= kActionRangeFirst && iAction <= kActionRangeLast);
}

// Escape goes back one menu from spells or stock, closes at once from the attitude menu, and takes
// leave through the script from talk mode.
void TalkEscapeByMode()
{
    switch (TalkState().ubMode)
    {
    case NPC_MODE_SPELLS:
    case NPC_MODE_STOCK:
        NPCTalkBackButton();
        break;
    case NPC_MODE_ATTITUDE:
        LeaveCurrentNPCTalkMode();
        EndNPCInteraction(false);
        break;
    case NPC_MODE_TALK:
        TalkTakeLeave();
        break;
    default:
        break;
    }
}

// The party's parting word a second after the subscreen closed.
constexpr INT32 kQuoteParting = 504;
constexpr INT32 kQuotePartingFlags = 32;
// Integer arithmetic: 127 * 70 = 8890, and divided by 100 that gives 88.
constexpr INT32 kQuotePartingVolume = 127 * 70 / 100;
constexpr INT32 kQuotePartingDelayMs = 1000;

// Does nothing without a quote manager or a member in the slot. The new quote is handed to the
// manager and must not be deleted here.
void TalkPartingQuote(INT32 iSlot)
{
    CQuoteManager* pManager = GetQuoteManager();
    PCRecord* pPC = PartyPC(iSlot);
    if (pManager == nullptr || pPC == nullptr)
        return;
    auto* pQuote = new CQuote(pPC, kQuoteParting, kQuotePartingFlags, 0, kQuotePartingVolume);
    pQuote->iDelayMs = kQuotePartingDelayMs;
    pManager->AddQuote(pQuote);
}

bool TalkShiftHeld(const InputEvent* pEvent)
{
    return (pEvent->usModifiers & SHIFT_DOWN) != 0;
}
// The spells and items of mode 1 put the subscreen away while the main
// screen's panel works; the panel's closing reopens the conversation.
void TalkCastSpell(INT32 iSpell)
{
    // Read before the conversation ends, because the casting panel needs the NPC as its target
    // afterwards.
    const INT32 iMonster = TalkState().iNPCMonsterID;
    // Must be set before the two calls below. It makes LeaveSpellsMenu keep iPrevMode, so a resume
    // goes to the mode the spells menu was opened from, and makes closing treat the conversation
    // as put away, not ended.
    gXStatus.fNPCReturnRequest = 1;
    LeaveSpellsMenu();
    EndNPCInteraction(false);
    OpenSpellCastingForSpell(iSpell, iMonster, NPC_MODE_SPELLS);
}

// The use-item panel reopens the conversation through the journal-return
// flag when it closes.
void TalkUseConversationItem()
{
    // Here fNPCReturnRequest stays clear, so LeaveSpellsMenu records the spells mode in iPrevMode,
    // and a resume through it comes back to the spells menu itself. The slot is read first, while
    // the conversation is still open.
    const INT32 iSlot = gStatus.iSelectedCharacter;
    gMGSModes.fJournalReturn = 1;
    LeaveSpellsMenu();
    EndNPCInteraction(false);
    OpenUseItemSelect(iSlot);
}

} // namespace

// The member's name up to its terminator or the end of the field; empty for a null record.
WideString TalkMemberName(const PCRecord* pPC)
{
    WideString name;
    // The record is packed: its characters are read by value.
    if (pPC == nullptr)
        return name;
    char16_t wzName[sizeof(pPC->wszName) / sizeof(char16_t)] = {};
    std::memcpy(wzName, reinterpret_cast<const UINT8*>(pPC) + offsetof(PCRecord, wszName),
                sizeof(wzName));
    for (const char16_t ch : wzName)
    {
        if (ch == 0)
            break;
        name.push_back(ch);
    }
    return name;
}

// Counts no further than the size of the name field, so a name without terminator is still read
// correctly. Empty without an NPC or its data.
WideString NPCTalkName(const NPCNode* pNode)
{
    if (pNode == nullptr || pNode->pNPCData == nullptr)
        return {};
    const WCHAR16* wzName = pNode->pNPCData->zName;
    size_t length = 0;
    while (length < std::size(pNode->pNPCData->zName) && wzName[length] != 0)
        ++length;
    return WideString(wzName, length);
}

NPCTalkControls& TalkControls()
{
    return s_talkControls;
}

bool TalkControlsBuilt()
{
    return s_fTalkControlsBuilt;
}

// A null text counts as an empty caption, and a null button is ignored.
void SetTalkCaption(TextButton* pButton, const char16_t* wzText, bool fBold)
{
    if (pButton == nullptr)
        return;
    pButton->caption.LabelSetText(wzText != nullptr ? wzText : u"",
                                  fBold ? TalkBoldFont() : TalkFont());
    pButton->ControlRedraw(false);
}

// ---- building and freeing the controls -----------------------------------------------

void BuildNPCInteractionControls()
{
    // Frees an earlier set first, so that building twice does not lose the old panels.
    FreeNPCInteractionControls();
    NPCTalkControls& c = s_talkControls;
    BuildTalkMenuPanel(c);
    BuildTalkWordPanels(c);
    BuildTalkTradePanel(c);
    // All panels start hidden with their regions off; entering a mode shows the ones it needs.
    for (Panel* pPanel : TalkPanelList())
    {
        pPanel->PanelEnable(false);
        if (pPanel->m_uiRegionSetId != REGSET_NULL)
            pPanel->PanelEnableRegions(false);
    }
    SetTalkCaption(c.pSort, GameTextOrEmpty(kTextSort));
    for (INT32 i = 0; i < TALK_CATEGORY_BUTTONS; ++i)
        SetTalkCaption(c.apCategory[size_t(i)], GameTextOrEmpty(kTalkCategoryCaption + UINT32(i)));
    SetTalkCaption(c.pTell, GameTextOrEmpty(kTextTell));
    SetTalkCaption(c.pAsk, GameTextOrEmpty(kTextAsk));
    // Comes last, so region events that arrive during building are still refused.
    s_fTalkControlsBuilt = true;
}

// Can be called with nothing built, as all pointers are null then. Each panel is hidden before it
// is deleted: that removes the input panel's entry field and switches off the regions. The buttons
// are not deleted separately here; resetting the structure drops the pointers to them.
void FreeNPCInteractionControls()
{
    for (Panel* pPanel : TalkPanelList())
        if (pPanel != nullptr)
        {
            pPanel->PanelEnable(false);
            if (pPanel->m_uiRegionSetId != REGSET_NULL)
                pPanel->PanelEnableRegions(false);
            delete pPanel;
        }
    s_talkControls = NPCTalkControls{};
    s_fTalkControlsBuilt = false;
}

// Null while the subscreen is closed or in the background, even if the list object still exists.
// The other keyword list queries build on this test.
KeywordListBox* NPCTalkKeywordBox()
{
    return s_fTalkControlsBuilt && NPCInteractionOpen() && !NPCTalkIsInBackground()
               ? s_talkControls.pKeywordList
               : nullptr;
}

void NPCTalkRedrawCategoryPanel()
{
    if (s_talkControls.pCategoryPanel != nullptr)
        s_talkControls.pCategoryPanel->PanelAddDirtyRect(nullptr);
}

void NPCTalkRedrawInputPanel()
{
    if (s_talkControls.pInputPanel != nullptr)
        s_talkControls.pInputPanel->PanelAddDirtyRect(nullptr);
}

// Both buttons together; during talk mode UpdateNPCInteraction then refines each one by whether
// its direction can still scroll.
void NPCTalkEnableKeywordScroll(bool fEnable)
{
    EnableTalkButton(s_talkControls.pKeywordUp, fEnable);
    EnableTalkButton(s_talkControls.pKeywordDown, fEnable);
}

// ---- opening -----------------------------------------------------------------------

void OpenNPCInteraction(NPCNode* pNode, const PCItem* pItem, bool fResume)
{
    // The controls and menus entered from here read the NPC from this state and not from pNode, so
    // the caller must have stored it there already.
    NPCInteractionState& talk = TalkState();
    if (pNode == nullptr || pNode->pNPCData == nullptr || gpMGSV == nullptr)
        return;
    const NPCDBEntry& db = *pNode->pNPCData;
    MGSCloseSubpanel(false);
    gXStatus.fNPCInteractionMode = 1;
    MGSCloseFormationAndRadar();
    if (db.fMerchant != 0)
        UpdateMerchant(pNode);
    // Remembered before the layout is changed below, so that closing can give it back.
    const INT32 iLayout = INT32(gpMGSV->uiLayout);
    // No mode counts as entered yet, so the first switch has nothing to leave.
    talk.ubMode = NPC_MODE_NONE;
    talk.fSidePanelShown = 0;
    talk.fInBackground = 0;
    talk.fAskMode = 0;
    talk.fQuestionPending = 0;
    talk.fChoosingCharacter = 0;
    talk.fTradeFromAttitude = 0;
    talk.iResumeMode = 0;
    talk.iTalkEntries = 0;
    // A position the mouse cannot have, so the first mouse event is handled as a movement.
    talk.iMouseX = -1;
    talk.iMouseY = -1;
    talk.fSkipPartingQuote = 1;
    talk.fOfferedFromCursor = 0;
    ClearTradeSelection();
    GetTradeState().uiTradeFilter = 0;
    GetTradeState().uiGoldAmount = 0;
    // A resumed conversation keeps its trade mode and iPrevMode; ResumeNPCInteraction reads
    // iPrevMode right after this function has run.
    if (!fResume)
    {
        GetTradeState().iTradeMode = 0;
        talk.iPrevMode = 0;
    }
    if (iLayout != 0)
        MGSSetLayout(0, false);
    else
        MGSSetViewport(MGSGetViewportIndex());
    // On a resume the current layout is the one the conversation left behind. Saving it would lose
    // the layout the player had before the first opening.
    if (!fResume)
        talk.iSavedLayout = iLayout;
    BuildNPCInteractionControls();
    gMGSModes.fNPCTextMode = 0;
    TalkTextBoxRegions(true);
    MGSTextBoxSetAreaHandler(NPCTalkTextBoxMouse);
    // The return has now happened. From here on, closing counts as the end of the conversation
    // unless a new request is made.
    gXStatus.fNPCReturnRequest = 0;
    bool fTakenUp = false;
    if (pItem != nullptr)
    {
        // Copied before the cursor is cleared, because pItem may point at the cursor's own item.
        talk.OfferedItem = *pItem;
        // The address tells whether the item came from the cursor. If so, the flag lets closing
        // put it back there.
        if (gStatus.fItemInCursor != 0 && pItem == &gStatus.CursorItem)
        {
            talk.fOfferedFromCursor = 1;
            ClearItemCursor();
        }
        // When the offer is not handled, the conversation opens in its normal mode, and fTakenUp
        // makes the opening line play even on a resume.
        if (!OfferItemToNPC(&talk.OfferedItem))
        {
            fTakenUp = true;
            if (db.fTriggerTalk != 0)
                SwitchNPCTalkMode(NPC_MODE_TALK);
            else
                SwitchNPCTalkMode(NPCAttitudeBand(pNode) == kBandFriendly ? NPC_MODE_TALK
                                                                          : NPC_MODE_ATTITUDE);
        }
    }
    // A plain resume skips this block and enters no mode here; UpdateNPCInteraction does that from
    // iResumeMode.
    if (!fResume || fTakenUp)
    {
        if (db.fTriggerTalk != 0)
        {
            QueueScriptEvent(kNodeFirstGreeting, false, false, false);
            // The refused offer above may have entered the mode already. Switching again would
            // leave and re-enter it and count a second talk entry.
            if (talk.ubMode != NPC_MODE_TALK)
                SwitchNPCTalkMode(NPC_MODE_TALK);
        }
        else if (NPCAttitudeBand(pNode) == kBandFriendly)
        {
            GreetNPC(true);
            if (talk.ubMode != NPC_MODE_TALK)
                SwitchNPCTalkMode(NPC_MODE_TALK);
        }
        else
        {
            QueueScriptEvent(kNodeNeutralOpened, false, false, false);
            if (talk.ubMode != NPC_MODE_ATTITUDE)
                SwitchNPCTalkMode(NPC_MODE_ATTITUDE);
        }
    }
    MGSSetDirty(kDirtyOnOpen);
    if (MonsterInfoEntry* pMonster = NPCMonsterInfo(pNode); pMonster != nullptr)
    {
        if (gpGDCamera != nullptr)
        {
            // Saved before FaceNPC is called, so that closing can restore the pitch the player
            // had.
            talk.fCameraSaved = 1;
            talk.flSavedPitch = gpGDCamera->flPitch;
        }
        FaceNPC(pNode);
        if (pMonster->p3D != nullptr)
            Monster3DGetInfo(pMonster->p3D, false);
    }
    // Paired with MGSResumeWorld when the panels close.
    MGSPauseWorld();
    MGSSetDirty(kDirtyTalkPanels);
    talk.fScrollOnNextLine = 1;
    MGSTextBoxAddMessage(kTalkBlankPalette, u" ", CONVERSATION_BUFFER, -1, false);
}

// ---- closing -----------------------------------------------------------------------

bool CloseNPCInteractionPanels(bool fKeepCursor)
{
    // Undoes the opening in order: choice, mode, regions, controls, then cursor and camera. The
    // pending return request decides along the way whether the conversation was put away or has
    // ended.
    NPCInteractionState& talk = TalkState();
    NPCNode* pNode = talk.pNPC;
    const NPCDBEntry* pDB = TalkDB();
    ShowCharacterChoice(false);
    gXStatus.fNPCInteractionMode = 0;
    TalkTextBoxRegions(false);
    // Must come before the controls are freed, since leaving talk mode still reads the words from
    // the keyword list.
    LeaveCurrentNPCTalkMode();
    DisableRegionSet(kTalkRegionSetMenu);
    MGSTextBoxSelectBuffer(EXPLORATION_BUFFER);
    MGSTextBoxSetAreaHandler(nullptr);
    const bool fResume = gXStatus.fNPCReturnRequest != 0;
    // Only a conversation put away to be reopened keeps its text mode; one
    // that ended gives the main screen its actions and layouts back.
    gMGSModes.fNPCTextMode = fResume ? 1 : 0;
    // A conversation put away keeps the present layout; an ended one gets back the layout saved at
    // the first opening.
    MGSSetLayout(fResume && gpMGSV != nullptr ? gpMGSV->uiLayout : UINT32(talk.iSavedLayout), true);
    FreeNPCInteractionControls();
    MGSSetDirty(kDirtyOnOpen);
    // Walks all monsters, true starting the list and false continuing it, and ends the charm on
    // each one, not just on this NPC.
    for (MonsterInfoEntry* pMonster = NextMonsterInfo(true); pMonster != nullptr;
         pMonster = NextMonsterInfo(false))
        EndMonsterCharm(pMonster);
    RemoveAllEntryFields();
    MGSResumeWorld();
    // fKeepCursor leaves the cursor alone and also skips the parting word below.
    if (!fResume && !fKeepCursor)
    {
        if (talk.fOfferedFromCursor != 0)
        {
            // The flag still being set means the item goes back to the cursor, from the copy made
            // on opening.
            gStatus.CursorItem = talk.OfferedItem;
            gStatus.fItemInCursor = 1;
            SetItemCursor(0);
            talk.fOfferedFromCursor = 0;
        }
        else
            SetCurrentCursor(-1);
        // A member speaks after a proper leave-taking from a friendly NPC that did not trigger the
        // talk, has not joined the party and still stands in the world.
        if (talk.fSkipPartingQuote == 0 && pDB != nullptr && pDB->fTriggerTalk == 0 &&
            pNode != nullptr && pNode->fInParty == 0 && NPCMonsterInfo(pNode) != nullptr)
        {
            const INT32 iSlot = RandomPartyMember(1, 1, -1, 255);
            // A negative slot means no member could be picked, and then nobody speaks.
            if (iSlot >= 0)
                TalkPartingQuote(iSlot);
        }
    }
    FlushNPCSpeechTexts();
    if (talk.fCameraSaved != 0 && gpGDCamera != nullptr)
        gpGDCamera->SetPitch(talk.flSavedPitch);
    // Cleared even if there is no camera, so a later closing cannot apply an old pitch.
    talk.fCameraSaved = 0;
    return true;
}

// Puts the conversation away to be reopened. The request is set first because both the spells menu
// and the closing code check it. Afterwards the cursor is set to match the held item, or to the
// default.
void SuspendNPCInteraction()
{
    if (!NPCInteractionOpen())
        return;
    gXStatus.fNPCReturnRequest = 1;
    LeaveCurrentNPCTalkMode();
    EndNPCInteraction(false);
    if (gStatus.fItemInCursor != 0)
        SetItemCursor(0);
    else
        SetCurrentCursor(-1);
}

void ResumeNPCInteraction()
{
    NPCInteractionState& talk = TalkState();
    BeginNPCInteraction(talk.pNPC, nullptr, -1, 0, 1);
    // Set after the reopening, which resets it to 0. The next UpdateNPCInteraction then enters
    // that mode.
    talk.iResumeMode = talk.iPrevMode;
}

void ResumeNPCInteractionKeepTrade()
{
    ResumeNPCInteraction();
    SetReselectTradeSource(true);
}

// ---- the modes -----------------------------------------------------------------------

void LeaveCurrentNPCTalkMode()
{
    // The attitude, talk and spells leave functions test ubMode and reset it, so calling this
    // again does no harm.
    switch (TalkState().ubMode)
    {
    case NPC_MODE_SPELLS:
        LeaveSpellsMenu();
        break;
    case NPC_MODE_ATTITUDE:
        LeaveAttitudeMenu();
        break;
    case NPC_MODE_TALK:
        LeaveTalkMode();
        break;
    case NPC_MODE_STOCK:
        LeaveTradeMode();
        break;
    default:
        break;
    }
}

// Leaves the old mode even if it is the one asked for, so switching to the current mode rebuilds
// it. A number outside the four modes just leaves.
void SwitchNPCTalkMode(INT32 iMode)
{
    LeaveCurrentNPCTalkMode();
    switch (iMode)
    {
    case NPC_MODE_SPELLS:
        EnterSpellsMenu();
        break;
    case NPC_MODE_ATTITUDE:
        EnterAttitudeMenu();
        break;
    case NPC_MODE_TALK:
        EnterTalkMode();
        break;
    case NPC_MODE_STOCK:
        EnterTradeMode();
        break;
    default:
        break;
    }
}

static void LeaveTalkModeOf(INT32 iMode)
{
    NPCInteractionState& talk = TalkState();
    // Closing the choice shows the keyword list and categories again, so callers must hide their
    // panels after this function, not before.
    TalkCloseChoice();
    if (talk.ubMode != iMode)
        return;
    // Remembered for the Back button of the spells menu and for a resume.
    talk.iPrevMode = talk.ubMode;
    talk.ubMode = NPC_MODE_NONE;
}

void EnterAttitudeMenu()
{
    if (!s_fTalkControlsBuilt)
        return;
    NPCTalkControls& c = s_talkControls;
    NPCInteractionState& talk = TalkState();
    TalkCloseChoice();
    // Set before the panels are shown, because the menu panel reads it to decide about the filter
    // toggles.
    talk.ubMode = NPC_MODE_ATTITUDE;
    ShowTalkPanel(c.pMenuPanel, true);
    ShowTalkPanel(c.pTextPanel, true);
    ShowTalkPanel(c.pCoverPanel, true);
    EnableRegionSet(kTalkRegionSetMenu);
    ShowTalkButton(c.pSubCaption, true);
    SetTalkCaption(c.pSubCaption, GameTextOrEmpty(kTextAttitudeSub), true);
    SetTalkTitle();
    // Same order as the texts in kTextAttitudeMenu.
    static constexpr ControlCallback apfn[6] = {[] { AttitudeReactButton(NPC_REACT_INTIMIDATE); },
                                                [] { AttitudeReactButton(NPC_REACT_CHARM); },
                                                AttitudeGiveGoldButton,
                                                NPCTalkAttackButton,
                                                NPCTalkSpellsButton,
                                                NPCTalkLeaveButton};
    SetTalkMenu(kTextAttitudeMenu, apfn);
    const NPCNode* pNode = talk.pNPC;
    // Intimidating and charming each work once per NPC flag: a try already made stays greyed out.
    // This must follow SetTalkMenu, which enables all six buttons.
    EnableTalkButton(c.apMenu[0], pNode != nullptr && pNode->fIntimidated == 0);
    EnableTalkButton(c.apMenu[1], pNode != nullptr && pNode->fCharmed == 0);
    ShowTalkButton(c.pBack, false);
    MGSSetDirty(kDirtyTalkPanels);
    MGSTextBoxSelectBuffer(CONVERSATION_BUFFER);
}

// Does nothing in another mode, so it can be called without checking first.
void LeaveAttitudeMenu()
{
    if (TalkState().ubMode != NPC_MODE_ATTITUDE)
        return;
    NPCTalkControls& c = s_talkControls;
    LeaveTalkModeOf(NPC_MODE_ATTITUDE);
    DisableRegionSet(kTalkRegionSetMenu);
    ShowTalkPanel(c.pMenuPanel, false);
    ShowTalkPanel(c.pTextPanel, false);
    ShowTalkPanel(c.pCoverPanel, false);
    ShowTalkButton(c.pSubCaption, false);
    SetTalkCaption(c.pSubCaption, u"");
}

void EnterTalkMode()
{
    if (!s_fTalkControlsBuilt)
        return;
    NPCTalkControls& c = s_talkControls;
    NPCInteractionState& talk = TalkState();
    TalkCloseChoice();
    talk.ubMode = NPC_MODE_TALK;
    // The cast gives all entries of the list the type Panel*, without which the loop's initializer
    // list would not compile.
    for (Panel* pPanel : {c.pMenuPanel, c.pTextPanel, static_cast<Panel*>(c.pKeywordList),
                          c.pCategoryPanel, c.pInputPanel})
        ShowTalkPanel(pPanel, true);
    ShowTalkButton(c.pSubCaption, false);
    SetTalkCaption(c.pSubCaption, u"");
    EnableRegionSet(kTalkRegionSetMenu);
    EnableRegionSet(kTalkRegionSetWords);
    SetTalkTitle();
    static constexpr ControlCallback apfn[6] = {TalkTradeButton,     NPCTalkStealButton,
                                                NPCTalkSpellsButton, AskToJoinParty,
                                                NPCTalkAttackButton, NPCTalkLeaveButton};
    SetTalkMenu(kTextTalkMenu, apfn);
    ShowTalkButton(c.pBack, false);
    // The list is emptied on leaving, so each entry loads the learned words and then applies the
    // remembered category and sorting before it is opened.
    c.pKeywordList->LoadLearned();
    c.pKeywordList->SetCategory(KeywordListCategory());
    c.pKeywordList->SetSorted(KeywordListSorted() != 0);
    UpdateKeywordCategoryButtons();
    SelectTalkButton(c.pSort, KeywordListSorted() != 0);
    c.pKeywordList->Open();
    NPCTalkEnableKeywordScroll(c.pKeywordList->IsFullHeight());
    MGSSetDirty(kDirtyTalkPanels);
    // Switched off while the list is up; LeaveTalkMode turns the portraits on again.
    TalkPortraitRegions(false);
    const NPCDBEntry* pDB = TalkDB();
    if ((pDB != nullptr && pDB->fTriggerTalk != 0) || TalkNPCId() == kQuietNPC)
        for (size_t i = 1; i <= 4; ++i)
            EnableTalkButton(c.apMenu[i], false);
    // Counts each entry into talk mode since the conversation was opened.
    ++talk.iTalkEntries;
    MGSTextBoxSelectBuffer(CONVERSATION_BUFFER);
}

void LeaveTalkMode()
{
    if (TalkState().ubMode != NPC_MODE_TALK)
        return;
    NPCTalkControls& c = s_talkControls;
    // Has to come before Clear, which would leave nothing to store.
    StoreLearnedKeywords(*c.pKeywordList);
    c.pKeywordList->Close();
    c.pKeywordList->Clear();
    // May bring the list and category panels back by closing a pending character choice, so it
    // stands before the loop that hides them.
    LeaveTalkModeOf(NPC_MODE_TALK);
    DisableRegionSet(kTalkRegionSetMenu);
    DisableRegionSet(kTalkRegionSetWords);
    for (Panel* pPanel : {c.pMenuPanel, c.pTextPanel, static_cast<Panel*>(c.pKeywordList),
                          c.pCategoryPanel, c.pInputPanel})
        ShowTalkPanel(pPanel, false);
    TalkClearRightColumn();
    TalkPortraitRegions(true);
}

void EnterSpellsMenu()
{
    if (!s_fTalkControlsBuilt)
        return;
    NPCTalkControls& c = s_talkControls;
    NPCInteractionState& talk = TalkState();
    TalkCloseChoice();
    talk.ubMode = NPC_MODE_SPELLS;
    ShowTalkPanel(c.pMenuPanel, true);
    ShowTalkPanel(c.pTextPanel, true);
    ShowTalkPanel(c.pCoverPanel, true);
    EnableRegionSet(kTalkRegionSetMenu);
    ShowTalkButton(c.pSubCaption, false);
    SetTalkCaption(c.pSubCaption, u"");
    SetTalkCaption(c.pTitle, GameTextOrEmpty(kTextSpellsTitle), true);
    for (size_t i = 0; i < size_t(TALK_MENU_BUTTONS); ++i)
    {
        // Two spells and the item button; the other three are hidden until SetTalkMenu shows them
        // again.
        const bool fShown = i == 0 || i == 1 || i == 3;
        ShowTalkButton(c.apMenu[i], fShown);
        if (fShown)
            SetTalkCaption(c.apMenu[i], GameTextOrEmpty(kTextSpellsMenu[i]));
    }
    c.apMenu[0]->pfnClick = [] { TalkCastSpell(kSpellTalkFirst); };
    c.apMenu[1]->pfnClick = [] { TalkCastSpell(kSpellTalkSecond); };
    c.apMenu[3]->pfnClick = TalkUseConversationItem;
    // The menu buttons are shared by the modes, so the toggle style and help text given here are
    // taken away again in LeaveSpellsMenu.
    c.apMenu[3]->ButtonAddStyle(BUTTON_TOGGLE);
    c.apMenu[3]->ButtonSetHelpText(kHelpConversationItem);
    // Enables or greys out the three buttons for the selected member, since SetTalkMenu is not
    // used in this mode.
    NPCTalkCharacterChanged(gStatus.iSelectedCharacter);
    ShowTalkButton(c.pBack, true);
    MGSSetDirty(kDirtyTalkPanels);
    MGSTextBoxSelectBuffer(LIST_BUFFER);
    if (gXStatus.fNPCReturnRequest == 0)
        MGSTextBoxClear(LIST_BUFFER);
}

void LeaveSpellsMenu()
{
    if (TalkState().ubMode != NPC_MODE_SPELLS)
        return;
    NPCTalkControls& c = s_talkControls;
    NPCInteractionState& talk = TalkState();
    TalkCloseChoice();
    // With a return pending, iPrevMode stays as it was. Coming from the attitude menu to cast a
    // spell, for example, it still says NPC_MODE_ATTITUDE, and that is where a resume leads.
    if (gXStatus.fNPCReturnRequest == 0)
    {
        talk.iPrevMode = talk.ubMode;
        talk.ubMode = NPC_MODE_NONE;
    }
    else
        talk.ubMode = NPC_MODE_NONE;
    DisableRegionSet(kTalkRegionSetMenu);
    DisableRegionSet(kTalkRegionSetTrade);
    c.apMenu[3]->ButtonClearStyle(BUTTON_TOGGLE);
    c.apMenu[3]->ButtonClearHelpText();
    ShowTalkPanel(c.pMenuPanel, false);
    ShowTalkPanel(c.pTextPanel, false);
    ShowTalkPanel(c.pCoverPanel, false);
    // Undoes the greying by NPCTalkCharacterChanged, so no button carries its disabled state into
    // the next mode.
    for (size_t i = 0; i < 4; ++i)
        EnableTalkButton(c.apMenu[i], true);
}

// Matches the open menu to the newly selected member: in spells mode each button needs a castable
// spell or a usable item, and an empty slot disables all three. Stock mode passes the change on to
// the trade code; other modes ignore it.
void NPCTalkCharacterChanged(INT32 iSlot)
{
    if (!s_fTalkControlsBuilt)
        return;
    if (TalkState().ubMode == NPC_MODE_SPELLS)
    {
        const PCRecord* pPC = PartyPC(iSlot);
        EnableTalkButton(s_talkControls.apMenu[0],
                         pPC != nullptr && SpellCastableNow(pPC, kSpellTalkFirst));
        EnableTalkButton(s_talkControls.apMenu[1],
                         pPC != nullptr && SpellCastableNow(pPC, kSpellTalkSecond));
        EnableTalkButton(s_talkControls.apMenu[3], pPC != nullptr && PCFindSpellItem(pPC));
    }
    else if (TalkState().ubMode == NPC_MODE_STOCK)
        TradeCharacterChanged();
}

// Presses the button of the current category and releases the rest, which makes the toggles behave
// as one group.
void UpdateKeywordCategoryButtons()
{
    for (INT32 i = 0; i < TALK_CATEGORY_BUTTONS; ++i)
        SelectTalkButton(s_talkControls.apCategory[size_t(i)],
                         kTalkButtonCategory[i] == KeywordListCategory());
}

void SelectKeywordCategory(INT32 iButton)
{
    NPCTalkControls& c = s_talkControls;
    if (iButton < 0 || iButton >= TALK_CATEGORY_BUTTONS)
        return;
    // The remembered category changes just when the click left the button pressed. The list is
    // given the button's category in either case.
    if (c.apCategory[size_t(iButton)]->IsSelected())
    {
        KeywordListCategory() = kTalkButtonCategory[iButton];
        UpdateKeywordCategoryButtons();
    }
    if (c.pKeywordList != nullptr)
        c.pKeywordList->SetCategory(kTalkButtonCategory[iButton]);
}

// ---- the buttons -------------------------------------------------------------------

void AttitudeReactButton(INT32 iKind)
{
    NPCInteractionState& talk = TalkState();
    NPCNode* pNode = talk.pNPC;
    if (pNode == nullptr)
        return;
    // May change the NPC's attitude, so the band is read afterwards and decides what follows.
    NPCReact(pNode, iKind, talk.iSpeakerSlot, 0);
    EnableTalkButton(s_talkControls.apMenu[iKind == NPC_REACT_INTIMIDATE ? 0 : 1], false);
    const INT32 iBand = NPCAttitudeBand(pNode);
    // Tested before the kind of attempt, because a failed charm angers the NPC just as a failed
    // threat can.
    if (iBand == kBandUnfriendly)
    {
        TalkTurnHostile();
        return;
    }
    if (iKind == NPC_REACT_INTIMIDATE)
    {
        if (iBand == kBandFriendly)
        {
            QueueScriptEvent(kNodeMadeFriendly, false, false, false);
            // Talk mode is entered by a command behind the line, so the NPC answers the threat
            // first. A successful charm below greets and switches at once.
            QueueScriptCommand(kStoryEnterTalk, 0);
        }
        else
            QueueScriptEvent(kNodeStaysNeutral1, false, false, false);
        return;
    }
    if (iBand == kBandFriendly)
    {
        GreetNPC(false);
        LeaveAttitudeMenu();
        EnterTalkMode();
    }
    else
        QueueScriptEvent(kNodeStaysNeutral0, false, false, false);
}

void NPCTalkAttackButton()
{
    // Just asks; TalkAttackAnswered carries out a yes.
    MGSMessageDialog(GameTextOrEmpty(kTextAttackAsk), TalkAttackAnswered, true, true);
}

void NPCTalkLeaveButton()
{
    // A friendly NPC gets a proper leave-taking through its script; with others the conversation
    // ends at once.
    if (TalkState().pNPC != nullptr && NPCAttitudeBand(TalkState().pNPC) == kBandFriendly)
    {
        TalkTakeLeave();
        return;
    }
    LeaveCurrentNPCTalkMode();
    EndNPCInteraction(false);
}

void NPCTalkBackButton()
{
    NPCInteractionState& talk = TalkState();
    if (talk.ubMode == NPC_MODE_SPELLS)
    {
        // Anything but the attitude menu leads to talk mode. That covers an iPrevMode of
        // NPC_MODE_SPELLS, left behind after an item was used, which would otherwise lead back to
        // the same menu.
        const INT32 iBefore =
            talk.iPrevMode == NPC_MODE_ATTITUDE ? NPC_MODE_ATTITUDE : NPC_MODE_TALK;
        SwitchNPCTalkMode(iBefore);
    }
    else if (talk.ubMode == NPC_MODE_STOCK)
        SwitchNPCTalkMode(talk.fTradeFromAttitude != 0 ? NPC_MODE_ATTITUDE : NPC_MODE_TALK);
}

void NPCTalkSpellsButton()
{
    SwitchNPCTalkMode(NPC_MODE_SPELLS);
}

void TalkTradeButton()
{
    LeaveTalkMode();
    // The trade mode is set between leaving and entering, so that EnterTradeMode finds it in
    // place.
    GetTradeState().iTradeMode = TRADE_BUY;
    EnterTradeMode();
}

void AttitudeGiveGoldButton()
{
    LeaveAttitudeMenu();
    GetTradeState().iTradeMode = TRADE_GIVE;
    // Makes the Back button return to the attitude menu; without it Back would open talk mode with
    // an NPC that is not friendly.
    TalkState().fTradeFromAttitude = 1;
    EnterTradeMode();
}

void NPCTalkStealButton()
{
    // Echoes the request and waits for the player to pick a thief. The attempt itself is made in
    // PickPocketNPC.
    MGSTextBoxAddMessage(kTalkEchoPalette, GameTextOrEmpty(kTextStealAsked), CONVERSATION_BUFFER,
                         -1, false);
    ShowCharacterChoice(true);
}

void AskToJoinParty()
{
    NPCInteractionState& talk = TalkState();
    MGSTextBoxAddMessage(kTalkEchoPalette, GameTextOrEmpty(kTextJoinAsked), CONVERSATION_BUFFER, -1,
                         false);
    TalkCloseChoice();
    const NPCDBEntry* pDB = TalkDB();
    // The tests run from the NPC to the party: one that can never be recruited refuses even when
    // the party is full, and a full party is reported before the NPC's own will is asked.
    if (pDB == nullptr || pDB->fRecruitable == 0)
    {
        QueueScriptEvent(kNodeCannotJoin, false, false, false);
        return;
    }
    if (FirstFreePartySlot(0, 2) < 0)
        QueueScriptEvent(kNodePartyFull, false, false, false);
    else if (NPCWillJoin(talk.pNPC))
    {
        QueueScriptEvent(kNodeJoins, false, false, false);
        // Queued behind the acceptance line, with the NPC's number as its parameter.
        QueueScriptCommand(kStoryJoin, UINT32(TalkNPCId()));
    }
    else
        QueueScriptEvent(kNodeCannotJoin, false, false, false);
}

void ShowCharacterChoice(bool fShow)
{
    NPCTalkControls& c = s_talkControls;
    NPCInteractionState& talk = TalkState();
    // Without controls, or when the state already matches, the flag is all there is to set. This
    // lets callers close a choice without knowing whether one is open.
    if (!s_fTalkControlsBuilt || (talk.fChoosingCharacter != 0) == fShow)
    {
        talk.fChoosingCharacter = fShow ? 1 : 0;
        return;
    }
    if (fShow)
    {
        // Kept apart from iSavedLayout, which belongs to the whole conversation.
        talk.iChoiceLayout = gpMGSV != nullptr ? INT32(gpMGSV->uiLayout) : 0;
        MGSSetLayout(0, false);
        ShowTalkPanel(c.pKeywordList, false);
        ShowTalkPanel(c.pCategoryPanel, false);
        // The portraits are what the player clicks to choose, so they come back while the word
        // list and its regions go away.
        TalkPortraitRegions(true);
        DisableRegionSet(kTalkRegionSetWords);
        TalkClearRightColumn();
        MGSSetDirty(kDirtyRightColumnRows);
        // Typing is blocked during the choice and allowed again when it ends.
        SetEntryFieldLocked(TALK_ENTRY_FIELD, true);
    }
    else
    {
        // Restores the talk mode view: layout, regions, then the panels. The list panel has to be
        // opened again after it is shown.
        MGSSetLayout(UINT32(talk.iChoiceLayout), false);
        TalkPortraitRegions(false);
        EnableRegionSet(kTalkRegionSetWords);
        EnableRegionSet(kTalkRegionSetMenu);
        TalkTextBoxRegions(true);
        ShowTalkPanel(c.pKeywordList, true);
        c.pKeywordList->Open();
        ShowTalkPanel(c.pCategoryPanel, true);
        NPCTalkEnableKeywordScroll(c.pKeywordList->IsFullHeight());
        SetEntryFieldLocked(TALK_ENTRY_FIELD, false);
    }
    // The whole menu is greyed out during the choice, and afterwards all six buttons are enabled.
    for (TextButton* pButton : c.apMenu)
        EnableTalkButton(pButton, !fShow);
    MGSSetDirty(kDirtyTalkPanels);
    talk.fChoosingCharacter = fShow ? 1 : 0;
}

void NPCTalkPickPocket(INT32 iSlot)
{
    // Closed before the attempt, because being caught switches the mode.
    ShowCharacterChoice(false);
    PickPocketNPC(iSlot);
}

void PickPocketNPC(INT32 iSlot)
{
    NPCInteractionState& talk = TalkState();
    // An empty slot counts as no thief, and the function returns without an attempt.
    PCRecord* pPC = CharOccupied(iSlot) ? PartyPC(iSlot) : nullptr;
    NPCNode* pNode = talk.pNPC;
    if (pPC == nullptr || pNode == nullptr)
        return;
    const WideString name = TalkMemberName(pPC);
    PCItem stolen{};
    INT32 iGold = 0;
    switch (StealFromNPC(pPC, pNode, &stolen, &iGold))
    {
    case STEAL_GOODS:
    {
        // The text is made before the item is given away, while stolen still surely holds what was
        // taken.
        const WideString text = FormatToWideString(GameTextOrEmpty(kTextPickedItem), name.c_str(),
                                                   ItemNameRecord(&stolen));
        // If the thief cannot take the item, it goes to the party's shared inventory.
        if (!GiveItemToPC(pPC, &stolen, false, false, false))
            AddItemToPartyInventory(&stolen, false, false);
        ShowNPCMessage(text.c_str(), true);
        break;
    }
    case STEAL_GOLD:
    {
        const WideString text =
            FormatToWideString(GameTextOrEmpty(kTextPickedGold), name.c_str(), iGold);
        AddPartyGold(UINT32(iGold), false);
        ShowNPCMessage(text.c_str(), true);
        break;
    }
    case STEAL_FAILED:
        TalkPickedMessage(kTextPickFailed, name.c_str(), false);
        break;
    case STEAL_CAUGHT:
        // Lowers the attitude to neutral first, then the conversation goes on in the attitude
        // menu.
        TalkCaughtStealing(pNode);
        SwitchNPCTalkMode(NPC_MODE_ATTITUDE);
        break;
    default:
        TalkPickedMessage(kTextPickNothing, name.c_str(), true);
        break;
    }
}

// Queues the NPC's reaction, drops it to the neutral band and costs the party 5 points with its
// faction. pNode must not be null.
void TalkCaughtStealing(NPCNode* pNode)
{
    QueueScriptEvent(kNodeCaught, false, false, false);
    SetNPCAttitudeBand(pNode, kBandNeutral);
    if (pNode->pNPCData != nullptr)
        AdjustFaction(kFactionKindParty, 1, pNode->pNPCData->ubFaction, kFactionPenalty);
}

// ---- frame, keys and mouse ------------------------------------------------------------

void UpdateNPCInteraction()
{
    NPCInteractionState& talk = TalkState();
    if (!NPCInteractionOpen())
        return;
    if (talk.fInBackground != 0)
        return;
    // The right mouse button cancels a character choice.
    if (talk.fChoosingCharacter != 0 && fRightButtonDown)
        ShowCharacterChoice(false);
    if (!s_fTalkControlsBuilt)
        return;
    if (talk.iResumeMode != 0)
    {
        // The first frame after a reopening: the text mode kept while the conversation was away
        // ends, and the remembered mode is entered once, as iResumeMode is cleared before the
        // switch.
        gMGSModes.fNPCTextMode = 0;
        TalkTextBoxRegions(true);
        const INT32 iMode = talk.iResumeMode;
        talk.iResumeMode = 0;
        SwitchNPCTalkMode(iMode);
    }
    NPCTalkControls& c = s_talkControls;
    if (talk.ubMode == NPC_MODE_TALK)
    {
        // The buttons follow the field and the list each frame: add needs typed text, remove a
        // selected word, and the arrows room to scroll in their direction.
        EnableTalkButton(c.pAddWord, GetEntryFieldLength(TALK_ENTRY_FIELD) > 0);
        EnableTalkButton(c.pRemoveWord, c.pKeywordList->SelectedIndex() >= 0);
        EnableTalkButton(c.pKeywordUp, c.pKeywordList->ScrollUp(true));
        EnableTalkButton(c.pKeywordDown, c.pKeywordList->ScrollDown(true));
    }
    UpdateTradeFlash();
}

void NPCTalkHandleKey(const InputEvent& event)
{
    // Keys are ignored here while the conversation is busy; NPCTalkBusyInput deals with input of
    // its own.
    if (NPCConversationBusy(false))
        return;
    NPCInteractionState& talk = TalkState();
    switch (event.uiParameter)
    {
    case kTalkKeyReturn:
        // The first Return puts the cursor in the field, the next one submits.
        if (GetActiveEntryFieldId() != NO_ENTRY_FIELD)
            SubmitTypedText();
        else
            SetActiveEntryField(TALK_ENTRY_FIELD);
        return;
    case kTalkKeyEscape:
        // One press undoes one thing: the choice, then the running speech, then the typed text.
        // The mode is left last, and not while a question is open or story events are queued.
        if (talk.fChoosingCharacter != 0)
            ShowCharacterChoice(false);
        else if (NPCSpeechInProgress())
            SkipNPCSpeech(true);
        else if (GetActiveEntryFieldId() != NO_ENTRY_FIELD)
        {
            SetEntryFieldText(UINT8(GetActiveEntryFieldId()), u"");
            DeactivateEntryField();
        }
        else if (talk.fQuestionPending == 0 && StoryQueueEmpty())
            TalkEscapeByMode();
        return;
    case kTalkKeyUp:
    case kTalkKeyDown:
        if (talk.ubMode == NPC_MODE_STOCK)
        {
            if (event.uiParameter == kTalkKeyUp)
                MGSTextBoxScrollUp(1);
            else
                MGSTextBoxScrollDown(1);
            // Scrolling moves other rows under a resting mouse, so the hover is worked out again.
            // The upper 16 bits of the position are y.
            NPCTalkTradeHover(INT32(event.uiPosition >> 16), true);
        }
        return;
    default:
        break;
    }
    KeyMap* pMap = MGSGetKeyMap();
    // Without a key map the action is -1, which TalkActionGoesOn rejects.
    const INT32 iAction = pMap != nullptr ? pMap->FindKeyCommand(event) : -1;
    if (TalkActionGoesOn(iAction))
        MGSHandleAction(iAction);
}

void NPCTalkBusyInput()
{
    InputEvent event{};
    // Empties the input queue. Escape and a left click during speech are acted on, and everything
    // else is dropped, so keys pressed meanwhile do not take effect later.
    while (GetInputEvent(&event))
    {
        if (event.usType == KEY_DOWN && event.uiParameter == kTalkKeyEscape)
        {
            if (TalkState().fChoosingCharacter != 0)
                ShowCharacterChoice(false);
            else if (NPCSpeechInProgress())
                SkipNPCSpeech(false);
            else
                TalkEscapeByMode();
        }
        else if (event.usType == LEFT_BUTTON_DOWN && NPCSpeechInProgress())
            SkipNPCSpeech(false);
    }
}

// Sends text box mouse events to the links in talk mode or the trade list in stock mode. The
// handled event types return true in the other modes too, although nothing happens there.
bool NPCTalkTextBoxMouse(const InputEvent* pEvent, INT32 x, INT32 y)
{
    NPCInteractionState& talk = TalkState();
    if (pEvent == nullptr || !NPCInteractionOpen())
        return false;
    const UINT8 ubMode = talk.ubMode;
    const bool fShift = TalkShiftHeld(pEvent);
    switch (pEvent->usType)
    {
    case LEFT_BUTTON_UP:
        if (ubMode == NPC_MODE_TALK)
            TalkClickLink(x, y, fShift, false);
        else if (ubMode == NPC_MODE_STOCK)
            TradeListClick(y, fShift);
        return true;
    case LEFT_BUTTON_DBL_CLK:
        if (ubMode == NPC_MODE_TALK)
            TalkClickLink(x, y, fShift, true);
        else if (ubMode == NPC_MODE_STOCK)
            TradeListDoubleClick(y);
        return true;
    case RIGHT_BUTTON_UP:
        if (ubMode == NPC_MODE_TALK)
            TalkRightClickLink(x, y);
        else if (ubMode == NPC_MODE_STOCK)
            TradeListRightClick(y);
        return true;
    case MOUSE_POS:
        // An unmoved mouse needs no new hover search.
        if (x == talk.iMouseX && y == talk.iMouseY)
            return true;
        talk.iMouseX = x;
        talk.iMouseY = y;
        if (ubMode == NPC_MODE_TALK)
            MGSTextBoxHoverLinkAt(CONVERSATION_BUFFER, x, y);
        else if (ubMode == NPC_MODE_STOCK)
            NPCTalkTradeHover(y, false);
        return true;
    default:
        return false;
    }
}

void NPCTalkDrawPanels(bool fInvalidate)
{
    if (!s_fTalkControlsBuilt || NPCTalkIsInBackground())
        return;
    // Read before the loop draws, as drawing may reset the flags. A repainted text panel covers
    // the conversation text, so the text box has to be drawn after it.
    const bool fTextDirty =
        s_talkControls.pTextPanel->fVisible &&
        (s_talkControls.pTextPanel->fDirty || s_talkControls.pTextPanel->fWholeDirty);
    for (Panel* pPanel : TalkPanelList())
    {
        if (!pPanel->fVisible)
            continue;
        if (fInvalidate)
            pPanel->PanelAddDirtyRect(nullptr);
        pPanel->PanelDraw();
    }
    if (fTextDirty || fInvalidate)
        MGSTextBoxDraw();
}

bool NPCTalkPanelsDirty()
{
    if (!s_fTalkControlsBuilt || NPCTalkIsInBackground())
        return false;
    // Hidden panels are not drawn and so do not count. Changes of the controls inside a panel
    // count as well.
    for (const Panel* pPanel : TalkPanelList())
        if (pPanel->fVisible && (pPanel->fDirty || pPanel->fChildrenDirty))
            return true;
    return false;
}

bool NPCTalkListCoversRow(INT32 iRow)
{
    return NPCTalkKeywordBox() != nullptr && NPCTalkKeywordBox()->fVisible &&
           NPCTalkKeywordBox()->CoversRow(iRow);
}

bool NPCTalkCoversPortrait(INT32 iSlot)
{
    // Portraits in even slots are never covered; the odd ones lie in the right column that the
    // list and trade panel use.
    if (!NPCInteractionOpen() || NPCTalkIsInBackground() || (iSlot & 1) == 0)
        return false;
    // The trade panel takes the whole right column; the keyword list as
    // far up as it reaches.
    return TalkState().ubMode == NPC_MODE_STOCK || NPCTalkListCoversRow(iSlot);
}

// Needs the panel to be visible and the list opened, since the two are set by separate calls.
bool NPCTalkKeywordListShown()
{
    return TalkState().ubMode == NPC_MODE_TALK && NPCTalkKeywordBox() != nullptr &&
           NPCTalkKeywordBox()->fVisible && NPCTalkKeywordBox()->IsOpen();
}

bool NPCTalkInStockMode()
{
    return NPCInteractionOpen() && TalkState().ubMode == NPC_MODE_STOCK;
}

bool IsNPCStockListShown()
{
    return NPCTalkInStockMode();
}

bool NPCTalkChoosingCharacter()
{
    return NPCInteractionOpen() && TalkState().fChoosingCharacter != 0;
}

void NPCTalkInvalidatePanel()
{
    // Marking the text panel is enough to get the conversation text redrawn, because
    // NPCTalkDrawPanels draws the text box after a dirty text panel.
    if (s_fTalkControlsBuilt && !NPCTalkIsInBackground())
        s_talkControls.pTextPanel->PanelAddDirtyRect(nullptr);
}
