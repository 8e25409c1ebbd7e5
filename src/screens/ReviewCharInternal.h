#pragma once
// What the review-character screen's modules share: the state record, the
// screen's regions and its drawing helpers.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "game/PCItem.h"
#include "screens/ReviewCharScreen.h"

class Panel;
class TextButton;
class HelpTextButton;
class ScrollPanel;
struct Target;

inline constexpr UINT32 RCS_PARTY_LIST_LIMIT = 500;
inline constexpr INT32 RCS_VISIBLE_PARTY_SLOTS = 8;
inline constexpr INT32 RCS_REALM_LIST_SIZE = 40;
inline constexpr INT32 RCS_SPELL_ROWS = 8;
inline constexpr UINT32 RCS_ACTION_BUTTONS = 8;
inline constexpr UINT32 RCS_PAGE_BUTTONS = 5;
inline constexpr UINT32 RCS_FILTER_COUNT = 6;
// The quiet spots of the character information block: seven attributes,
// hit points, stamina, the two rows below the attributes, and the load.
inline constexpr size_t RCS_INFO_SPOT_COUNT = 12;

// Regions of the fixed table.
inline constexpr UINT32 RCS_REGION_LEVEL_UP = 231;
inline constexpr UINT32 RCS_REGION_DISMISS = 232;
inline constexpr UINT32 RCS_REGION_LARGE_PORTRAIT = 233;
inline constexpr UINT32 RCS_REGION_SMALL_PORTRAIT0 = 234;
inline constexpr UINT32 RCS_REGION_NAME = 242;
inline constexpr UINT32 RCS_REGION_CLASS = 243;
inline constexpr UINT32 RCS_REGION_CARRIED0 = 244;
inline constexpr UINT32 RCS_REGION_EQUIPPED0 = 252;
inline constexpr UINT32 RCS_REGION_PARTY0 = 264;
inline constexpr UINT32 RCS_REGION_FILTER0 = 272;
inline constexpr UINT32 RCS_REGION_SWAP = 279;
inline constexpr UINT32 RCS_REGION_SWAP_LOCK = 280;
inline constexpr UINT32 RCS_REGION_REALM0 = 281;
inline constexpr UINT32 RCS_REGION_PAGE0 = 287;
inline constexpr UINT32 RCS_REGION_ACTION0 = 292;
inline constexpr UINT32 RCS_SET_ALWAYS = 41;
inline constexpr UINT32 RCS_SET_CHAR_ITEMS = 42;
inline constexpr UINT32 RCS_SET_PARTY_ITEMS = 43;
inline constexpr UINT32 RCS_SET_REALMS = 44;
inline constexpr UINT32 RCS_SET_PAGE_BUTTONS = 45;
inline constexpr UINT32 RCS_SET_ACTION_BUTTONS = 46;

// Game texts the screen's modules share.
inline constexpr INT32 TEXT_CHAR_CANNOT_ACT = 2303;
inline constexpr INT32 TEXT_FULL_INVENTORY = 2314;
inline constexpr INT32 TEXT_WANTED_ITEM = 2351;

// Quotes.
inline constexpr INT32 QUOTE_CANNOT = 53;
inline constexpr INT32 QUOTE_WANTS_ITEM = 109;
inline constexpr INT32 QUOTE_NICE_ITEM = 503;

struct RCSState
{
    INT32 iPage = RCS_PAGE_ITEMS;
    INT32 iHoveredRegion = 0;
    UINT32 uiRedrawA = 0;
    UINT32 uiRedrawB = 0;
    std::array<std::vector<INT32>, 6> realmSpells;
    std::array<INT32, 6> aiRealmOffset{};
    std::array<UINT8, RCS_FILTER_COUNT> fFilter{};
    INT32 iFirstPartyItem = 0;
    std::vector<INT32> partyItems;
    std::unique_ptr<ScrollPanel> pPartyScroll;
    UINT32 uiPartyScrollSet = 0;
    UINT32 uiRealmClock = 0;
    std::array<INT32, 6> aiRealmFrame{};
    INT32 fClassListShown = 0;
    UINT8 ubCategory = 1;
    INT32 iFilterMode = 0;
    INT32 iFirstShown = -1;
    INT32 iLastShown = -1;
    INT32 iShownLines = 0;
    INT32 iEffectOffset = 0;
    INT32 iEffectMaximum = 0;
    std::vector<RCSEffectEntry> effects;
    INT32 iBonusEntries = 0;
    INT32 iPenaltyEntries = 0;
    INT32 iHoveredSpellRow = -1;
    INT32 iHoveredSpellRealm = -1;
    UINT8 ubActionMode = RCS_MODE_NONE;
    UINT8 fLargePortraitHover = 0;
    CDialog* pDialog = nullptr;
    UINT8 ubInfoToggle = 0;
    UINT8 ubInfoMode = 1; // the combat information panel: 0 resistances, 1 weapons
    UINT8 fOverlayShown = 0;
    std::unique_ptr<Panel> pButtonBar;
    std::array<TextButton*, RCS_PAGE_BUTTONS> apPageButtons{};
    std::array<TextButton*, RCS_ACTION_BUTTONS> apActionButtons{};
    std::unique_ptr<Panel> pLevelUpPanel;
    TextButton* pLevelUpButton = nullptr;
    std::unique_ptr<Panel> pDismissPanel;
    TextButton* pDismissButton = nullptr;
    std::unique_ptr<Panel> pSwapPanel;
    TextButton* pSwapButton = nullptr;
    TextButton* pSwapLockButton = nullptr;
    std::unique_ptr<Panel> pFilterPanel;
    std::array<TextButton*, 7> apFilterButtons{};
    std::unique_ptr<Panel> pStatsPanel;
    UINT32 uiStatsSet = 0;
    std::array<TextButton*, 3> apStatsButtons{};
    std::unique_ptr<ScrollPanel> pStatsScroll;
    UINT32 uiStatsScrollSet = 0;
    UINT8 fLeftHeld[16] = {};
    UINT8 fRightHeld[16] = {};
    INT32 iSkillsSet = 0;
    UINT32 uiSkillsSet = 0;
    INT32 iHoveredSkillRow = -1;
    // The combat information panel (its own type; see ReviewCharInfoPanels).
    std::unique_ptr<Panel> pInfoPanel;
    UINT32 uiInfoPanelSet = 0;
    // The items page's information toggle with the quiet spots of the
    // character information block.
    std::unique_ptr<Panel> pInfoTogglePanel;
    UINT32 uiInfoToggleSet = 0;
    std::array<TextButton*, 2> apInfoToggleButtons{};
    std::array<HelpTextButton*, RCS_INFO_SPOT_COUNT> apInfoSpots{};
    // The spells page's realm scroll panels.
    std::array<std::unique_ptr<ScrollPanel>, 6> apRealmScroll;
    std::array<UINT32, 6> auiRealmScrollSet{};
};

// The state while the screen is loaded; null otherwise.
RCSState* RCS();

extern PCRecord* gpReviewPC;
extern INT32 giReviewCharSlot;
extern PCRecord* gpIdentifyingPC;
extern INT32 giCasterCharSlot;
extern bool WantedItemPending;
extern PCRecord* pWantedItemOwner;

// ---- helpers
const char16_t* RCSText(INT32 iText);
std::u16string RCSName(const PCRecord* pPC);
void RCSMessageText(INT32 iText);
void RCSMessageNamed(INT32 iText, const PCRecord* pPC);
enum RCSAlign
{
    RCS_LEFT,
    RCS_CENTRE,
    RCS_RIGHT
};
void RCSDrawLabel(INT32 x, INT32 y, INT32 iWidth, RCSAlign align, const char16_t* wzText,
                  INT32 iPalette = -1);
void RCSDrawNameFontLabel(INT32 x, INT32 y, INT32 iWidth, RCSAlign align, const char16_t* wzText,
                          INT32 iPalette = -1);
bool RCSCharHasCondition(const PCRecord* pPC, UINT32 uiCondition);
bool RCSInCombat();
bool RCSCtrlHeld();
void RCSSay(PCRecord* pPC, INT32 iQuote);
void RCSReactionQuote(INT32 iSlot);
// A spell of a member cast from the screen at a target: the cast's result.
INT32 RCSCastSpellFrom(INT32 iSlot, UINT32 uiSpell, INT32 iPower, const Target& target);
void RCSRefreshPartyScroll();

// ---- pages (their modules)
void RCSDrawItemsPage();
void RCSDrawStatsPage();
void RCSDrawSkillsPage();
void RCSDrawSpellsPage();
void RCSEnableItemsPage(bool fEnable);
void RCSEnableStatsPage(bool fEnable);
void RCSEnableSkillsPage(bool fEnable);
void RCSEnableSpellsPage(bool fEnable);
void RCSSortRealmSpells();
void RCSCreateItemsPageControls();
void RCSCreateStatsPageControls();
void RCSDestroyPageControls();
void RCSSetItemRegionCallbacks();
void RCSSetRealmRegionRects();
void RCSCreateRealmScrolls();
void RCSSetupRealmScrolls();
void RCSEnableRealmScrolls(bool fEnable);
void RCSRefreshSwapButtons();
void RCSUpdateButtonBarStates();
void RCSDrawItemNameOverlay();
// The cursor over what an action mode works on (an item, or a party slot
// when the item is null), and the merge mode's cursor.
void RCSUpdateActionCursor(bool fEntering, const PCItem* pItem, INT32 iSlot);
void RCSSetMergeCursor(bool fOverItem);
// The combat information panel and the information toggle panel.
void RCSCreateInfoPanels();
void RCSDestroyInfoPanels();
void RCSEnableInfoPanel(bool fEnable);
void RCSInvalidateInfoPanel();
void RCSDrawInfoPanel();
void RCSEnableInfoTogglePanel(bool fEnable);
void RCSInvalidateInfoTogglePanel();
void RCSDrawInfoTogglePanel();
// The load spot's hover text, refreshed with the information block.
void RCSSetLoadSpotText(const std::u16string& text);
// The skill information dialog of a skill row, with its three notes.
void RCSShowSkillInfo(INT32 iSkill);
