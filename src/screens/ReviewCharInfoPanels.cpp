// The review-character screen's information panels: the combat information
// panel (the stats page's top-right block, and the items page's when its
// information toggle is on combat), with its two modes, its mode button and
// the hands' tooltip spots; and the items page's information toggle with the
// quiet spots of the character information block, whose right clicks open
// the attribute and statistic information dialogs. The skills page's skill
// information dialog is opened from here too.

#include <algorithm>
#include <iterator>
#include <string>

#include "combat/Attacks.h"
#include "game/AttributesSkills.h"
#include "game/GameplayInit.h"
#include "game/GameplayMods.h"
#include "game/PCItem.h"
#include "platform/Format.h"
#include "screens/ReviewCharInternal.h"
#include "sr/srAssert.h"
#include "ui/Controls.h"
#include "ui/dialogs/StatInfoDialog.h"

namespace
{
constexpr INT32 IMAGE_COMBAT_INFO_BACK = 290;
constexpr INT32 IMAGE_INFO_TOGGLE_BACK = 288;
constexpr INT32 IMAGE_INFO_BUTTONS = 289;

constexpr INT32 TEXT_INFO_VALUE_A = 2355;
constexpr INT32 TEXT_INFO_VALUE_B = 2356;
constexpr INT32 TEXT_RESIST_TITLE = 2236;
constexpr INT32 TEXT_RESIST_NAMES = 1052;
constexpr INT32 TEXT_RESIST_ALL = 2237;
constexpr INT32 TEXT_WEAPONS_TITLE = 2222;
constexpr INT32 TEXT_INITIATIVE = 2223;
// In the order of the rows array in DrawHandColumn. The two must change together, or the captions
// stand beside the wrong figures.
constexpr INT32 INFO_ROW_TEXTS[8] = {2228, 2235, 2234, 2232, 2233, 2229, 2230, 2231};
constexpr INT32 TEXT_TIP_TO_HIT = 2391;
constexpr INT32 TEXT_TIP_BONUS = 2392;
constexpr INT32 TEXT_TIP_MAXIMUM = 2393;
constexpr INT32 TEXT_TIP_MINIMUM = 2394;
constexpr INT32 TEXT_HELP_RESISTANCES = 2398;
constexpr INT32 TEXT_HELP_WEAPONS = 2397;
constexpr INT32 TEXT_HELP_CHAR_INFO = 2395;
constexpr INT32 TEXT_HELP_COMBAT_INFO = 2396;
constexpr INT32 TEXT_HELP_SPOT = 2390;

constexpr UINT8 INFO_MODE_RESISTANCES = 0;
constexpr UINT8 INFO_MODE_WEAPONS = 1;
// The twelfth row is special: it is drawn only when its value is not zero, and it takes part in
// choosing the background.
constexpr INT32 SHOWN_RESISTANCES = 12;
// Left edges of the figures for hand 0 and hand 1, in screen coordinates. The row captions stand
// between them.
constexpr INT32 HAND_COLUMN_X[2] = {470, 600};

// The panel's controls by their place in it.
constexpr size_t INFO_TIP_COUNT = 4;
// The tooltip spots: the two hands' to-hit figures, then their damage.
constexpr ControlRect INFO_TIP_RECTS[INFO_TIP_COUNT] = {
    {160, 76, 192, 88}, {290, 76, 322, 88}, {160, 62, 192, 74}, {290, 62, 322, 74}};
// First index of a pair, to which the hand number is added. The rectangles are relative to the
// panel at x 310, so the first begins at 310 + 160 = 470, the column of hand 0, and its y of 76 is
// row 2 (48 + 2 * 14).
constexpr size_t INFO_TIP_TO_HIT0 = 0;
constexpr size_t INFO_TIP_DAMAGE0 = 2;

// The information toggle panel and its spots, in screen coordinates.
constexpr INT32 TOGGLE_X = 316;
constexpr INT32 TOGGLE_Y = 7;
// Spots 0 to 6 belong to the attributes and use their spot number as the attribute number. The
// named spots follow them.
constexpr size_t SPOT_HIT_POINTS = 7;
constexpr size_t SPOT_STAMINA = 8;
constexpr size_t SPOT_ROW_2336 = 9;
constexpr size_t SPOT_ARMOUR = 10;
constexpr size_t SPOT_LOAD = 11;
constexpr ControlRect SPOT_RECTS[RCS_INFO_SPOT_COUNT] = {
    {450, 58, 526, 70},   {450, 72, 526, 84},   {450, 86, 526, 98},   {450, 100, 526, 112},
    {450, 114, 526, 126}, {450, 128, 526, 140}, {450, 142, 526, 154}, {324, 58, 441, 70},
    {324, 72, 441, 84},   {324, 128, 441, 140}, {324, 142, 441, 154}, {321, 84, 440, 96}};
// The statistic dialog of the spots after the attributes.
constexpr UINT32 SPOT_STATISTIC[RCS_INFO_SPOT_COUNT] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 3, 4};

INT32 InfoResistanceValue(const PCRecord* pPC, INT32 i)
{
    // The record holds fewer resistances than the panel has rows: the rest
    // read as none.
    if (i < 0 || i >= static_cast<INT32>(std::size(pPC->Resistance)))
        return 0;
    return pPC->Resistance[i].iCurrent;
}

// Its value decides both the number of rows drawn and the background frame.
INT32 InfoLastResistance(const PCRecord* pPC)
{
    return InfoResistanceValue(pPC, SHOWN_RESISTANCES - 1);
}

// Whether a hand's figures are hidden behind question marks.
bool HandFiguresHidden(const PCRecord* pPC, UINT32 uiHand)
{
    const PCItem& item = pPC->EquippedItem[SLOT_PRIMARY_1 + uiHand];
    // An empty hand has nothing to identify, so its figures are shown.
    if (PCItemIsEmpty(item))
        return false;
    if (!item.fIdentified)
        return true;
    // For an item of group A, the first hand's figures also depend on the item in SLOT_SECOND_1.
    // An identified item in the first hand therefore still shows question marks while that one is
    // unidentified.
    const PCItem& second = pPC->EquippedItem[SLOT_SECOND_1];
    return uiHand == 0 && ItemIsTypeGroupA(item.iItemNo) && !PCItemIsEmpty(second) &&
           !second.fIdentified;
}

// Both strings stay empty for a hand that cannot attack, which leaves its spots without text.
struct RCSHandTips
{
    std::u16string toHit;
    std::u16string damage;
};

// Draws a hand's column of the weapons mode and gives its two tooltips.
RCSHandTips DrawHandColumn(const PCRecord* pPC, UINT32 uiHand, INT32 x)
{
    const HandRecord& hand = pPC->Hand[uiHand];
    if (!hand.fCanAttack)
        return {};
    if (HandFiguresHidden(pPC, uiHand))
    {
        // The question marks fill the same eight rows as the real figures, and the tooltips keep
        // their wording with "?" for each number.
        for (INT32 row = 0; row < 8; ++row)
            RCSDrawLabel(x, 48 + 14 * row, 32, RCS_CENTRE, u"?");
        const std::u16string q = u"?";
        return {RCSText(TEXT_TIP_TO_HIT) + q + RCSText(TEXT_TIP_BONUS) + q,
                RCSText(TEXT_TIP_MINIMUM) + q + RCSText(TEXT_TIP_MAXIMUM) + q +
                    RCSText(TEXT_TIP_BONUS) + q};
    }
    const INT32 a = static_cast<INT32>(hand.uiSkillRating);
    const INT32 b = static_cast<INT32>(hand.uiAttacks);
    const INT32 c = static_cast<INT32>(hand.uiSwings);
    const INT32 d = hand.iInitiativeBonus;
    const INT32 e = hand.iToHitBonus;
    const INT32 f = hand.iToHitBonus2;
    // Party-independent totals for modifiers 0, 1 and 2. They are added to the hand's initiative
    // bonus and its two to-hit bonuses below.
    const INT32 m1 = TotalModifierValue(pPC, 0);
    const INT32 m2 = TotalModifierValue(pPC, 1);
    const INT32 m3 = TotalModifierValue(pPC, 2);
    Dice dice{};
    GetHandDamageDice(pPC, uiHand, &dice);
    const INT32 p = GetHandDamageBonus(pPC, uiHand);
    INT32 iMin = 0;
    INT32 iMax = 0;
    // The row shows the range worked out from the dice and the percentage bonus together, while
    // the tooltip further down gives the dice and the bonus separately.
    RCSDamageRange(dice, p, &iMin, &iMax);
    const INT32 r = RCSFifthRounded(a);
    // With m2 = 2, e = 3 and r = 10, the third row shows 15 and the sixth shows +5: the third
    // includes the skill's share, the sixth is the bonus alone.
    const std::u16string rows[8] = {
        FormatToWideString(u"%+d", m1 + d),    FormatToWideString(u"%d-%d", iMin, iMax),
        FormatToWideString(u"%d", m2 + e + r), FormatToWideString(u"%d", b),
        FormatToWideString(u"%d", c),          FormatToWideString(u"%+d", m2 + e),
        FormatToWideString(u"%+d", m3 + f),    FormatToWideString(u"%+d%%", p),
    };
    for (INT32 row = 0; row < 8; ++row)
        RCSDrawLabel(x, 48 + 14 * row, 32, RCS_CENTRE, rows[row].c_str());
    // The range of the dice before the percentage bonus: two six-sided dice with a bonus of 1 give
    // 1 + 2 = 3 and 1 + 2 * 6 = 13.
    const INT32 iLow = dice.sBonus + dice.ubNumber;
    const INT32 iHigh = dice.sBonus + dice.ubNumber * dice.ubSides;
    return {RCSText(TEXT_TIP_TO_HIT) + FormatToWideString(u" %d, ", r) + RCSText(TEXT_TIP_BONUS) +
                FormatToWideString(u" %+d", m2 + e),
            RCSText(TEXT_TIP_MINIMUM) + FormatToWideString(u" %d, ", iLow) +
                RCSText(TEXT_TIP_MAXIMUM) + FormatToWideString(u" %d, ", iHigh) +
                RCSText(TEXT_TIP_BONUS) + FormatToWideString(u" %+d%%", p)};
}

// Declared ahead of the panel because its constructor needs the listener's address. The body comes
// after InfoPanel, since it uses the finished panel class.
class InfoModeListener final : public ControlListener
{
  public:
    void OnControl(ControlBase* pControl) override;
};
InfoModeListener s_infoModeListener;

// The combat information panel: two modes (resistances, weapons), one mode
// button that switches to the other, and four tooltip spots over the hands'
// figures in the weapons mode.
class RCSInfoPanel final : public Panel
{
  public:
    explicit RCSInfoPanel(UINT32* puiRegionSet)
        : Panel(310, 0, 640, 165, IMAGE_COMBAT_INFO_BACK, 0, 0)
    {
        PanelCreateRegionSet(puiRegionSet);
        // Both mode buttons take the same rectangle, so at most one may be enabled at a time.
        // SetMode sees to that.
        pResistButton = new TextButton(this, NO_REGION, 8, 139, 28, 159, IMAGE_INFO_BUTTONS, 0, 15,
                                       16, 17, 19, 18);
        pWeaponsButton = new TextButton(this, NO_REGION, 8, 139, 28, 159, IMAGE_INFO_BUTTONS, 0, 10,
                                        11, 12, 14, 13);
        pResistButton->ButtonSetHelpText(TEXT_HELP_RESISTANCES);
        pWeaponsButton->ButtonSetHelpText(TEXT_HELP_WEAPONS);
        for (TextButton* pButton : {pResistButton, pWeaponsButton})
            pButton->pListener = &s_infoModeListener;
        for (size_t i = 0; i < INFO_TIP_COUNT; ++i)
        {
            const ControlRect& rect = INFO_TIP_RECTS[i];
            apTips[i] = new HelpTextButton(this, NO_REGION, rect.x1, rect.y1, rect.x2, rect.y2);
        }
    }

    // After showing the panel the mode is applied again, because enabling the panel as a whole
    // does not know which mode button and tooltip spots belong to the current mode.
    void PanelEnable(bool fEnable) override
    {
        Panel::PanelEnable(fEnable);
        if (m_uiRegionSetId != REGSET_NULL)
            PanelEnableRegions(fEnable);
        if (fEnable)
            SetMode(Mode());
    }

    // Stores the mode even while the panel is hidden. The controls then stay disabled, and
    // PanelEnable sets them when the panel is shown.
    void SetMode(UINT8 ubMode)
    {
        if (RCSState* s = RCS())
        {
            s->ubInfoMode = ubMode;
            // The screen draws its panels with the groups it redraws.
            s->uiRedrawA |= RCS_A_INFO_BLOCK;
        }
        // The two mode buttons share one place: only the one that switches
        // to the other mode shows.
        const bool fShown = fVisible != 0;
        pWeaponsButton->ButtonEnable(fShown && ubMode == INFO_MODE_RESISTANCES);
        pResistButton->ButtonEnable(fShown && ubMode == INFO_MODE_WEAPONS);
        for (HelpTextButton* pTip : apTips)
            pTip->ButtonEnable(fShown && ubMode == INFO_MODE_WEAPONS);
        iFrame = BackgroundFrame();
        PanelAddDirtyRect(nullptr);
    }

    void PanelDraw() override
    {
        if (!fVisible)
            return;
        // Read before the base class draws, since that call may reset the flag.
        const bool fRedrawn = fDirty != 0;
        // Chosen again at each redraw, because the character or the resistances may have changed
        // since SetMode.
        if (fRedrawn)
            iFrame = BackgroundFrame();
        Panel::PanelDraw();
        // The figures are printed only over a freshly drawn background. Without one, new text
        // would land on top of the old.
        if (!fRedrawn || gpReviewPC == nullptr)
            return;
        DrawFigures(gpReviewPC);
        // The toggle panel lies inside this panel's area (316 to 340 across, 7 to 52 down), so the
        // background has just covered it and it has to be drawn again.
        RCSInvalidateInfoTogglePanel();
    }

    const std::u16string& Tip(size_t i) const { return tips[i]; }
    // Gives the button that selects the mode, which is the one hidden while that mode is active.
    TextButton* ModeButton(UINT8 ubMode) const
    {
        return ubMode == INFO_MODE_RESISTANCES ? pResistButton : pWeaponsButton;
    }

  private:
    static UINT8 Mode()
    {
        const RCSState* s = RCS();
        return s ? s->ubInfoMode : INFO_MODE_WEAPONS;
    }

    // Frame 0 serves the weapons mode and the case of no character. In the resistances mode, frame
    // 2 goes with a twelfth resistance above zero and frame 1 with none.
    UINT32 BackgroundFrame() const
    {
        if (Mode() == INFO_MODE_WEAPONS || gpReviewPC == nullptr)
            return 0;
        return InfoLastResistance(gpReviewPC) <= 0 ? 1 : 2;
    }

    void DrawFigures(const PCRecord* pPC)
    {
        RCSDrawLabel(350, 132, 78, RCS_LEFT, RCSText(TEXT_INFO_VALUE_A));
        RCSDrawLabel(430, 132, 30, RCS_LEFT, FormatToWideString(u"%d", pPC->iArmorClass).c_str());
        RCSDrawLabel(350, 146, 78, RCS_LEFT, RCSText(TEXT_INFO_VALUE_B));
        RCSDrawLabel(
            430, 146, 30, RCS_LEFT,
            FormatToWideString(u"%d", static_cast<INT32>(pPC->uiDamageAbsorption)).c_str());
        // Cleared in both modes, so that switching to the resistances does not leave the weapon
        // texts on the spots.
        for (std::u16string& tip : tips)
            tip.clear();
        if (Mode() == INFO_MODE_RESISTANCES)
            DrawResistances(pPC);
        else
            DrawWeapons(pPC);
        for (size_t i = 0; i < INFO_TIP_COUNT; ++i)
            apTips[i]->HelpTextButtonSetText(tips[i].c_str());
    }

    static void DrawResistances(const PCRecord* pPC)
    {
        RCSDrawLabel(347, 10, 285, RCS_CENTRE, RCSText(TEXT_RESIST_TITLE));
        // Eleven rows when the last resistance is zero, otherwise twelve.
        const INT32 iRows =
            InfoLastResistance(pPC) != 0 ? SHOWN_RESISTANCES : SHOWN_RESISTANCES - 1;
        for (INT32 i = 0; i < iRows; ++i)
        {
            // Two columns of six rows: resistance 7 is in the right column at x 495, with y = 34 +
            // 14 * 1 = 48.
            const INT32 x = i < 6 ? 350 : 495;
            const INT32 y = 34 + 14 * (i % 6);
            RCSDrawLabel(x, y, 103, RCS_LEFT, RCSText(TEXT_RESIST_NAMES + i));
            const INT32 iValue = InfoResistanceValue(pPC, i);
            // A zero leaves the value blank, and the name alone is shown.
            if (iValue != 0)
                RCSDrawLabel(x + 105, y, 32, RCS_CENTRE,
                             FormatToWideString(u"%+d", iValue).c_str());
        }
        RCSDrawLabel(474, 132, 124, RCS_LEFT, RCSText(TEXT_RESIST_ALL));
        RCSDrawLabel(
            600, 132, 30, RCS_LEFT,
            FormatToWideString(u"%d%%", TotalModifierValue(pPC, MOD_ALL_RESISTANCES)).c_str());
    }

    void DrawWeapons(const PCRecord* pPC)
    {
        RCSDrawLabel(347, 10, 285, RCS_CENTRE, RCSText(TEXT_WEAPONS_TITLE));
        RCSDrawLabel(350, 48, 78, RCS_LEFT, RCSText(TEXT_INITIATIVE));
        RCSDrawLabel(430, 48, 30, RCS_LEFT, FormatToWideString(u"%d", pPC->iInitiative).c_str());
        // Bare means that both slots are empty. A single item in either one selects the other pair
        // of column titles.
        const bool fBare = PCItemIsEmpty(pPC->EquippedItem[SLOT_PRIMARY_1]) &&
                           PCItemIsEmpty(pPC->EquippedItem[SLOT_SECOND_1]);
        RCSDrawLabel(470, 34, 80, RCS_CENTRE, RCSText(fBare ? 2227 : 2224));
        RCSDrawLabel(552, 34, 80, RCS_CENTRE, RCSText(fBare ? 2226 : 2225));
        for (INT32 row = 0; row < 8; ++row)
            RCSDrawLabel(504, 48 + 14 * row, 94, RCS_CENTRE, RCSText(INFO_ROW_TEXTS[row]));
        for (UINT32 h = 0; h < 2; ++h)
        {
            // Drawing and tooltips come from one call, so both rest on the same figures. Hand 1
            // fills tips 1 and 3.
            RCSHandTips hand = DrawHandColumn(pPC, h, HAND_COLUMN_X[h]);
            tips[INFO_TIP_TO_HIT0 + h] = std::move(hand.toHit);
            tips[INFO_TIP_DAMAGE0 + h] = std::move(hand.damage);
        }
    }

    TextButton* pResistButton = nullptr;
    TextButton* pWeaponsButton = nullptr;
    std::array<HelpTextButton*, INFO_TIP_COUNT> apTips{};
    // Indexed like INFO_TIP_RECTS and refreshed only by DrawFigures, so the texts are those of the
    // last redraw.
    std::array<std::u16string, INFO_TIP_COUNT> tips;
};

// The cast relies on RCSCreateInfoPanels storing an RCSInfoPanel in that pointer. The result is
// null without screen state, before creation and after destruction, so callers test it.
RCSInfoPanel* InfoPanel()
{
    RCSState* s = RCS();
    return s ? static_cast<RCSInfoPanel*>(s->pInfoPanel.get()) : nullptr;
}

void InfoModeListener::OnControl(ControlBase* pControl)
{
    RCSInfoPanel* pPanel = InfoPanel();
    if (pPanel == nullptr)
        return;
    // The weapons button selects the weapons, the resistances button the
    // resistances.
    RCSSetInfoMode(pControl == pPanel->ModeButton(INFO_MODE_WEAPONS) ? INFO_MODE_WEAPONS
                                                                     : INFO_MODE_RESISTANCES);
}

// ---- the information toggle -----------------------------------------------------------------

void OpenSpotDialog(size_t uiSpot)
{
    // Attribute spots pass their own number. The later ones go through SPOT_STATISTIC, where spots
    // 9 and 10 share statistic 3 and the load spot opens 4.
    if (uiSpot < ATTR_COUNT)
        SetReviewPopup(new AttributeInfoDialog(static_cast<UINT32>(uiSpot)));
    else if (uiSpot < RCS_INFO_SPOT_COUNT)
        SetReviewPopup(new StatisticInfoDialog(SPOT_STATISTIC[uiSpot]));
}

// Serves two kinds of control: left clicks act on the two toggle buttons, right clicks on the
// spots. A left click on a spot matches neither button and does nothing.
class InfoToggleListener final : public ControlListener
{
  public:
    void OnControl(ControlBase* pControl) override
    {
        RCSState* s = RCS();
        if (s == nullptr)
            return;
        if (pControl == s->apInfoToggleButtons[0])
            RCSSetInfoToggle(0);
        else if (pControl == s->apInfoToggleButtons[1])
            RCSSetInfoToggle(1);
    }
    void OnControlRight(ControlBase* pControl) override
    {
        RCSState* s = RCS();
        if (s == nullptr)
            return;
        // The control carries no spot number here, so its index is found by comparing pointers.
        for (size_t i = 0; i < RCS_INFO_SPOT_COUNT; ++i)
            if (pControl == s->apInfoSpots[i])
                OpenSpotDialog(i);
    }
};
InfoToggleListener s_infoToggleListener;

// Shows the toggle's buttons and spots as the stored toggle says, and the
// combat information panel in the information block's place.
void ApplyInfoToggle(RCSState* s, bool fPanelShown)
{
    // Value 1 means the combat information, 0 the character information. Callers must have checked
    // that the toggle panel exists, because it is used below without a test.
    const bool fCombat = s->ubInfoToggle == 1;
    TextButton* pCharButton = s->apInfoToggleButtons[0];
    TextButton* pCombatButton = s->apInfoToggleButtons[1];
    if (pCharButton == nullptr || pCombatButton == nullptr)
        return;
    (fCombat ? pCombatButton : pCharButton)->Select(false);
    (fCombat ? pCharButton : pCombatButton)->Deselect(false);
    // The spots lie over the area the combat panel uses, so they are active only while that panel
    // is hidden.
    for (HelpTextButton* pSpot : s->apInfoSpots)
        pSpot->ButtonEnable(fPanelShown && !fCombat);
    RCSEnableInfoPanel(fPanelShown && fCombat);
    s->pInfoTogglePanel->PanelAddDirtyRect(nullptr);
}
} // namespace

// Needs the screen state to exist. Both panels are built hidden, and the pages enable them later.
void RCSCreateInfoPanels()
{
    RCSState* s = RCS();
    s->pInfoPanel = std::make_unique<RCSInfoPanel>(&s->uiInfoPanelSet);
    InfoPanel()->PanelEnable(false);

    s->pInfoTogglePanel = std::make_unique<Panel>(TOGGLE_X, TOGGLE_Y, TOGGLE_X + 24, TOGGLE_Y + 45,
                                                  IMAGE_INFO_TOGGLE_BACK, 0, 0);
    Panel* pToggle = s->pInfoTogglePanel.get();
    pToggle->PanelCreateRegionSet(&s->uiInfoToggleSet);
    s->apInfoToggleButtons[0] =
        new TextButton(pToggle, NO_REGION, 2, 2, 22, 22, IMAGE_INFO_BUTTONS, 0, 0, 2, 1, 4, 3);
    s->apInfoToggleButtons[1] =
        new TextButton(pToggle, NO_REGION, 2, 23, 22, 43, IMAGE_INFO_BUTTONS, 0, 5, 7, 6, 9, 8);
    s->apInfoToggleButtons[0]->ButtonSetHelpText(TEXT_HELP_CHAR_INFO);
    s->apInfoToggleButtons[1]->ButtonSetHelpText(TEXT_HELP_COMBAT_INFO);
    for (TextButton* pButton : s->apInfoToggleButtons)
    {
        pButton->AddStyle(BUTTON_TOGGLE);
        pButton->pListener = &s_infoToggleListener;
    }
    for (size_t i = 0; i < RCS_INFO_SPOT_COUNT; ++i)
    {
        // The table holds screen coordinates and the control wants them relative to its panel: 450
        // - 316 = 134 and 58 - 7 = 51 for the first spot. The spots thus lie well outside the
        // small panel that holds them.
        const ControlRect& rect = SPOT_RECTS[i];
        auto* pSpot = new HelpTextButton(pToggle, NO_REGION, rect.x1 - TOGGLE_X, rect.y1 - TOGGLE_Y,
                                         rect.x2 - TOGGLE_X, rect.y2 - TOGGLE_Y);
        // The load spot gets its text from RCSSetLoadSpotText, since it changes with the
        // character.
        if (i != SPOT_LOAD)
            pSpot->HelpTextButtonSetText(RCSText(TEXT_HELP_SPOT));
        pSpot->pListener = &s_infoToggleListener;
        s->apInfoSpots[i] = pSpot;
    }
    // OpenSpotDialog tells the attributes from the statistics by this boundary, so a change in the
    // number of attributes must stop the build here.
    static_assert(SPOT_HIT_POINTS == ATTR_COUNT, "the spots after the attributes");
    (void)SPOT_STAMINA;
    (void)SPOT_ROW_2336;
    (void)SPOT_ARMOUR;
    pToggle->PanelEnable(false);
    pToggle->PanelEnableRegions(false);
}

void RCSDestroyInfoPanels()
{
    RCSState* s = RCS();
    if (s == nullptr)
        return;
    // The pointers lead to controls of the toggle panel, so they are dropped before the panel
    // goes. Functions that test them for null then do nothing.
    s->apInfoToggleButtons = {};
    s->apInfoSpots = {};
    s->pInfoTogglePanel.reset();
    s->pInfoPanel.reset();
}

void RCSEnableInfoPanel(bool fEnable)
{
    if (RCSInfoPanel* pPanel = InfoPanel())
        pPanel->PanelEnable(fEnable);
}

void RCSInvalidateInfoPanel()
{
    if (RCSInfoPanel* pPanel = InfoPanel())
        pPanel->PanelAddDirtyRect(nullptr);
}

void RCSDrawInfoPanel()
{
    if (RCSInfoPanel* pPanel = InfoPanel())
        pPanel->PanelDraw();
}

void RCSSetInfoMode(UINT8 ubMode)
{
    // Unknown modes are ignored. Without a panel the mode is not stored either, because SetMode
    // does the storing.
    if (ubMode > INFO_MODE_WEAPONS)
        return;
    if (RCSInfoPanel* pPanel = InfoPanel())
        pPanel->SetMode(ubMode);
}

// Disabling the toggle also hides the combat panel. A page that shows that panel on its own
// therefore has to enable it after this call.
void RCSEnableInfoTogglePanel(bool fEnable)
{
    RCSState* s = RCS();
    if (s == nullptr || !s->pInfoTogglePanel)
        return;
    Panel* pToggle = s->pInfoTogglePanel.get();
    pToggle->PanelEnable(fEnable);
    pToggle->PanelEnableRegions(fEnable);
    // Comes after the general enabling, which does not consider the choice, and then limits the
    // spots to the character information.
    if (fEnable)
        ApplyInfoToggle(s, true);
    else
        RCSEnableInfoPanel(false);
}

void RCSInvalidateInfoTogglePanel()
{
    RCSState* s = RCS();
    if (s != nullptr && s->pInfoTogglePanel)
        s->pInfoTogglePanel->PanelAddDirtyRect(nullptr);
}

void RCSDrawInfoTogglePanel()
{
    RCSState* s = RCS();
    if (s != nullptr && s->pInfoTogglePanel)
        s->pInfoTogglePanel->PanelDraw();
}

void RCSSetInfoToggle(UINT8 ubToggle)
{
    RCSState* s = RCS();
    if (s == nullptr)
        return;
    if (ubToggle > 1)
    {
        SR_ASSERT(!"Info toggle error");
        return;
    }
    // Stored before the page is checked, so the choice holds even when nothing on show changes
    // now.
    s->ubInfoToggle = ubToggle;
    // Only the items page shows the toggle; another page keeps the choice
    // for the next visit.
    if (s->iPage == RCS_PAGE_ITEMS && s->pInfoTogglePanel && s->pInfoTogglePanel->fVisible)
        ApplyInfoToggle(s, true);
    s->uiRedrawA |= RCS_A_INFO_BLOCK;
}

void RCSSetLoadSpotText(const std::u16string& text)
{
    RCSState* s = RCS();
    // Does nothing before the panels are created or after they are destroyed.
    if (s != nullptr && s->apInfoSpots[SPOT_LOAD] != nullptr)
        s->apInfoSpots[SPOT_LOAD]->HelpTextButtonSetText(text.c_str());
}

void RCSShowSkillInfo(INT32 iSkill)
{
    const PCRecord* pPC = gpReviewPC;
    if (pPC == nullptr || iSkill < 0 || iSkill >= static_cast<INT32>(SKILL_COUNT))
        return;
    const SkillRecord& skill = pPC->Skill[iSkill];
    // Best means that the game has started, the skill is above zero and no other party member has
    // more. A tie counts: two characters at 40 are both best.
    bool fBest = gStatus.fGameStarted && skill.uiCurrent > 0;
    for (INT32 n = 0; fBest && n < static_cast<INT32>(MAX_CHARS); ++n)
        if (CharOccupied(n) && PartyPC(n) != pPC &&
            PartyPC(n)->Skill[iSkill].uiCurrent > skill.uiCurrent)
            fBest = false;
    // The profession is checked against the table's range before it is used as an index.
    const bool fSpecial = pPC->iProfession >= 0 && pPC->iProfession < INT32(PROF_COUNT) &&
                          gPrimarySkill[pPC->iProfession] == iSkill;
    // The third argument is true when the skill is not usable, the reverse of the record's flag.
    SetReviewPopup(
        new SkillInfoDialog(static_cast<UINT32>(iSkill), fBest, skill.fUsable == 0, fSpecial));
}

// ---- what the panels show (for the screen's tests)

UINT8 RCSInfoToggle()
{
    return RCS() ? RCS()->ubInfoToggle : 0;
}

UINT8 RCSInfoMode()
{
    // Falls back to the weapons mode without screen state, the same default the panel uses.
    return RCS() ? RCS()->ubInfoMode : INFO_MODE_WEAPONS;
}

bool RCSInfoPanelShown()
{
    const RCSInfoPanel* pPanel = InfoPanel();
    return pPanel != nullptr && pPanel->fVisible != 0;
}

// Spots 0 and 1 are the to-hit texts of the two hands, 2 and 3 their damage texts. The result is
// empty for other numbers, and also once the panel has been redrawn in the resistances mode.
std::u16string RCSInfoTooltip(INT32 iSpot)
{
    const RCSInfoPanel* pPanel = InfoPanel();
    if (pPanel == nullptr || iSpot < 0 || iSpot >= static_cast<INT32>(INFO_TIP_COUNT))
        return {};
    return pPanel->Tip(static_cast<size_t>(iSpot));
}
