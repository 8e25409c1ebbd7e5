// The review-character screen's stats page with its effect list, and its
// skills and spells pages.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "combat/Attacks.h"
#include "game/Abilities.h"
#include "game/AttributesSkills.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/GameplayMods.h"
#include "game/HealthStaminaMana.h"
#include "game/PCItem.h"
#include "platform/DebugOutput.h"
#include "platform/Font.h"
#include "platform/Format.h"
#include "platform/VideoHost.h"
#include "platform/VideoSurface.h"
#include "screens/ReviewCharInternal.h"
#include "services/CombatServices.h"
#include "services/ServiceRegistry.h"
#include "ui/Controls.h"
#include "ui/RegionManager.h"
#include "ui/VideoObjectManager.h"
#include "ui/dialogs/SpellInfoDialog.h"

namespace
{
// Draws three pages for the character in gpReviewPC, turns mouse and button events into changes of
// the shared RCSState, and ends with two small combat calculations. Event handlers mostly do not
// paint: they store an offset, filter or hovered row and set bits in uiRedrawA, which the page
// drawing functions test later. The effect list runs in stages, since RCSBuildEffectList collects
// entries, FilterFXList marks the shown ones and sizes the scroll range, and ShowFXList paints
// them. Skill and spell rows are likewise derived from the record, and hit testing uses the same
// lists and pixel positions as drawing. The stats controls and realm scrolls must be created
// before their pages are enabled or drawn.
constexpr INT32 IMAGE_MAGIC_PAGE = 320;
constexpr INT32 IMAGE_SKILLS_PAGE = 321;
constexpr INT32 IMAGE_STATS_PAGE = 322;
constexpr INT32 IMAGE_SKILL_ICONS = 324;
constexpr INT32 IMAGE_FX_FILTERS = 325;
constexpr INT32 IMAGE_SLOT_BACK = 438;
constexpr INT32 IMAGE_LARGE_REALMS = 485;

// The last two ids are out of numeric order, so attribute 5 takes 2344 and attribute 6 takes 2343.
// The names therefore need this table and cannot be computed as a base plus the index.
constexpr INT32 TEXT_ATTRIBUTE_NAMES[ATTR_COUNT] = {2338, 2339, 2340, 2341, 2342, 2344, 2343};
constexpr INT32 TEXT_ABILITIES = 808;
constexpr INT32 TEXT_SKILLS = 738;
constexpr INT32 TEXT_ENCHANTMENTS = 920;
constexpr INT32 TEXT_STATS_TITLE = 2357;
constexpr INT32 TEXT_SPECIAL_TITLE = 2358;
constexpr INT32 TEXT_EFFECTS_TITLE = 2359;
constexpr INT32 TEXT_CONDITION = 2255;
constexpr INT32 TEXT_PERMANENT = 2256;
constexpr INT32 TEXT_ENCHANTED = 2258;
constexpr INT32 TEXT_TURNS = 2257;

// Icon frames used where a realm is not animated: the summary icons at the top of the spells page,
// and the panel icon of a realm whose maximum points are zero.
constexpr INT32 REALM_STILL_FRAMES[6] = {3, 8, 8, 1, 14, 11};
// Must agree with the clipping in DrawEffectEntry. Lines start at y 191 and are 14 pixels apart,
// so the seventeenth lies at 191 + 14 * 16 = 415, just inside the limit of 416.
constexpr INT32 EFFECT_LINES_SHOWN = 17;
constexpr INT32 SHOWN_ABILITY_COUNT = 32;
// A duration of exactly this value is a marker, not a count of turns. Conditions holding it get an
// extra text line, and item entries carry it because they have no duration of their own.
constexpr UINT32 DURATION_PERMANENT = 9999;

// Positions are relative to the page part the group lies on. Users add 165 to y for groups 0 to 3,
// and 310 to x for group 4; iHeader is the frame of the group's header icon.
struct SkillGroupShape
{
    INT32 x, y, iHeader;
};
constexpr SkillGroupShape SKILL_GROUPS[5] = {
    {352, 8, 2}, {352, 204, 3}, {34, 9, 0}, {34, 134, 1}, {42, 33, 4}};

// The tests run in ascending order and each relies on the earlier ones having failed. Skill 14 is
// the exception, belonging to group 0 although 10 to 13 and 15 are in group 1. The groups'
// possible sizes also set the region heights in RCSEnableSkillsPage, so moving a skill means
// changing both.
INT32 SkillGroupOf(INT32 iSkill)
{
    if (iSkill <= 9 || iSkill == 14)
        return 0;
    if (iSkill <= 15)
        return 1;
    if (iSkill <= 23)
        return 2;
    if (iSkill <= 33)
        return 3;
    return 4;
}

// One of the three is enough, so a skill with no points is still listed when it is usable, and one
// with points is listed even when it is not.
bool SkillKnown(const SkillRecord& skill)
{
    return skill.fUsable != 0 || skill.uiCurrent > 0 || skill.uiBase > 0;
}

constexpr INT32 CONDITION_DRAINED = 1;
constexpr INT32 TEXT_REALM_SKILL = 2245;
constexpr INT32 TEXT_REALM_POINTS = 2247;
// Realm r is governed by skill 28 + r, which puts the six realm skills at 28 to 33, the end of
// skill group 3.
constexpr INT32 SKILL_FIRST_REALM = 28;
constexpr INT32 PALETTE_HIGHLIGHT = 1;
constexpr INT32 PALETTE_DIM = 5;

bool PagesSlotValid(INT32 iSlot)
{
    return iSlot >= 0 && iSlot < static_cast<INT32>(MAX_CHARS);
}
constexpr INT32 TEXT_DRAINED_HP = 2264;
constexpr INT32 TEXT_DRAINED_STAMINA = 2266;
constexpr UINT32 SPECIAL_ATTACK_WITH_STRENGTH = 2;
constexpr INT32 TEXT_SPECIAL_STRENGTH = 2259;
constexpr INT32 TEXT_SPECIAL_SKILL = 2243;

// What a drain has taken: hit points off the maximum (negative) and the
// stamina drained.
struct DrainedValues
{
    INT32 iHitPoints;
    INT32 iStamina;
};
// The two values keep the different signs of the record: the hit point adjustment is already
// signed, while the stamina drain is a positive amount that DrawEffectEntry negates for display.
DrainedValues DrainedValuesOf(const PCRecord* pPC)
{
    return {pPC->iHPMaxAdjust, static_cast<INT32>(pPC->uiStaminaDrain)};
}

// Names lie four ids apart from 840, so condition 3 gives 852. Conditions 16 and 17 are exchanged:
// the formula would give 904 and 908, but their texts are stored the other way round.
INT32 ConditionNameTextOf(UINT32 uiCondition)
{
    if (uiCondition == 16)
        return 908;
    if (uiCondition == 17)
        return 904;
    return 840 + 4 * static_cast<INT32>(uiCondition);
}

// Reads the condition counters as a run of UINT32 values beginning at the uiCondition field. The
// index is not checked, so callers must keep it below CONDITION_COUNT. A result of zero means the
// condition is not active.
UINT32 ConditionDurationOf(const PCRecord* pPC, UINT32 uiCondition)
{
    UINT32 uiValue = 0;
    std::memcpy(&uiValue,
                reinterpret_cast<const UINT8*>(pPC) + offsetof(PCRecord, uiCondition) +
                    uiCondition * sizeof(UINT32),
                sizeof(UINT32));
    return uiValue;
}

// The slot's item record when it holds an identified item.
const ItemDBRecord* IdentifiedRecord(const PCRecord* pPC, INT32 iSlot)
{
    // Null covers a missing character, a slot out of range, an empty slot and an unidentified item
    // alike. The counting functions treat it as no effects, which keeps the properties of
    // unidentified items off the page.
    if (pPC == nullptr || iSlot < 0 || iSlot >= static_cast<INT32>(SLOT_COUNT))
        return nullptr;
    const PCItem& item = pPC->EquippedItem[iSlot];
    if (PCItemIsEmpty(item) || !item.fIdentified)
        return nullptr;
    return ItemRecord(&item);
}

// On these slots a positive armour modifier is not listed as an effect. A negative one is listed
// whatever the slot.
bool ArmourSlot(INT32 iSlot)
{
    return iSlot == 0 || iSlot == 4 || iSlot == 5 || iSlot == 10 || iSlot == 11;
}

// Draws an attribute or skill bar: the shared part, then the excess or the
// shortfall.
void DrawCompareBar(INT32 x, INT32 y, INT32 iCurrent, INT32 iBase)
{
    constexpr UINT16 SHARED = 0x7BEF;
    constexpr UINT16 EXCESS = 0x07E0;
    constexpr UINT16 SHORTFALL = 0xF800;
    constexpr INT32 BAR_HEIGHT = 8;
    constexpr INT32 BAR_LIMIT = 120;
    // One point is one pixel, so clamping both values to 0 to 120 keeps the bar within its space
    // and stops a negative value from producing a reversed rectangle.
    iCurrent = std::clamp(iCurrent, 0, BAR_LIMIT);
    iBase = std::clamp(iBase, 0, BAR_LIMIT);
    // The part up to the smaller value gets the shared colour and the rest a second one. With
    // current 50 and base 40, 40 pixels are shared and 10 are excess; with the values exchanged,
    // the last 10 are shortfall.
    const INT32 iShared = std::min(iCurrent, iBase);
    if (iShared > 0)
        ColorFillVideoSurface(FRAME_BUFFER, x, y, x + iShared, y + BAR_HEIGHT, SHARED);
    if (iCurrent > iBase)
        ColorFillVideoSurface(FRAME_BUFFER, x + iShared, y, x + iCurrent, y + BAR_HEIGHT, EXCESS);
    else if (iBase > iCurrent)
        ColorFillVideoSurface(FRAME_BUFFER, x + iShared, y, x + iBase, y + BAR_HEIGHT, SHORTFALL);
}

// One listener serves all three filter buttons. It finds the index by comparing pointers and
// passes on the button's selected state, leaving the meaning of each button to RCSStatsButton.
class StatsListener final : public ControlListener
{
  public:
    void OnControl(ControlBase* pControl) override
    {
        RCSState* s = RCS();
        if (s == nullptr)
            return;
        for (INT32 i = 0; i < 3; ++i)
            if (s->apStatsButtons[static_cast<size_t>(i)] == pControl)
                RCSStatsButton(i, s->apStatsButtons[static_cast<size_t>(i)]->IsSelected());
    }
};
StatsListener s_statsListener;

// Copies the slider position into the state, where ShowFXList reads it, and asks for the list
// alone to be repainted.
class StatsScrollListener final : public ScrollListener
{
  public:
    void OnControl(ScrollPanel* pPanel) override
    {
        if (RCSState* s = RCS())
        {
            s->iEffectOffset = pPanel->iPos;
            s->uiRedrawA |= RCS_A_EFFECT_LIST;
        }
    }
};
StatsScrollListener s_statsScrollListener;

// Collects the entry's text first and then draws the lines that fall inside the window; iLine is
// the window row of the heading and is negative when scrolled above the top. The number of lines
// made here must equal the iLines worked out by RCSBuildEffectList, or the following entries will
// overlap or leave gaps. A new kind of line therefore needs a matching count there or in
// CountItemBonuses and CountItemPenalties.
void DrawEffectEntry(const PCRecord* pPC, const RCSEffectEntry& e, INT32 iLine)
{
    std::vector<std::u16string> lines;
    if (e.iKind == RCS_EFFECT_CONDITION)
    {
        lines.push_back(FormatToWideString(u"%s %s", RCSText(TEXT_CONDITION),
                                           RCSText(ConditionNameTextOf(e.iIndex))));
        if (e.iDuration == static_cast<INT32>(DURATION_PERMANENT))
            lines.push_back(RCSText(TEXT_PERMANENT));
        // Each loss that is not zero adds a line, matching the two comparisons added to iLines
        // when the entry was built.
        if (e.iIndex == CONDITION_DRAINED)
        {
            const DrainedValues drained = DrainedValuesOf(pPC);
            if (drained.iHitPoints != 0)
                lines.push_back(
                    FormatToWideString(u"%s: %+d", RCSText(TEXT_DRAINED_HP), drained.iHitPoints));
            if (drained.iStamina != 0)
                lines.push_back(FormatToWideString(u"%s: %+d", RCSText(TEXT_DRAINED_STAMINA),
                                                   -drained.iStamina));
        }
    }
    else if (e.iKind == RCS_EFFECT_ENCHANTMENT)
    {
        lines.push_back(FormatToWideString(u"%s %s (%d)", RCSText(TEXT_ENCHANTED),
                                           RCSText(TEXT_ENCHANTMENTS + e.iIndex), e.iStrength));
        lines.push_back(FormatToWideString(u"%d %s", e.iDuration, RCSText(TEXT_TURNS)));
    }
    else
    {
        const char16_t* wzName = ItemNameRecord(&pPC->EquippedItem[e.iIndex]);
        lines.push_back(wzName ? wzName : u"");
        const ItemDBRecord* r = IdentifiedRecord(pPC, e.iIndex);
        if (r != nullptr)
        {
            if (r->bInitiativeModifier != 0)
                lines.push_back(
                    FormatToWideString(u"%s %+d", RCSText(2223), INT32(r->bInitiativeModifier)));
            for (UINT32 k = 0; k < ITEM_SPECIAL_ATTACK_COUNT; ++k)
            {
                if (r->ubSpecialAttack[k] == 0)
                    continue;
                std::u16string line = FormatToWideString(u"%s: %s %d%%", RCSText(2260),
                                                         RCSText(1330 + static_cast<INT32>(k)),
                                                         INT32(r->ubSpecialAttack[k]));
                // Only this attack has a strength of its own. It is appended to the same line so
                // that the attack still counts as one.
                if (k == SPECIAL_ATTACK_WITH_STRENGTH)
                    line += FormatToWideString(u" (%s %d)", RCSText(TEXT_SPECIAL_STRENGTH),
                                               INT32(r->ubSpecialStrength));
                lines.push_back(std::move(line));
            }
            if (r->bToHitModifier != 0)
                lines.push_back(
                    FormatToWideString(u"%s %+d", RCSText(2229), INT32(r->bToHitModifier)));
            // The value -1 means no such bonus, so 0 is a valid index and must not be treated as
            // absent.
            if (r->bDoubleDamageAgainst != -1)
                lines.push_back(FormatToWideString(u"%s: %s", RCSText(2262),
                                                   RCSText(1400 + r->bDoubleDamageAgainst)));
            const INT8 abRegen[3] = {r->bHPRegen, r->bStaminaRegen, r->bSPRegen};
            // The texts come in pairs, gain before loss, for hit points, stamina and spell points.
            // A stamina value of -3 has g = 1 and takes text 2264 + 2 = 2266, followed by -3.
            for (INT32 g = 0; g < 3; ++g)
                if (abRegen[g] != 0)
                    lines.push_back(FormatToWideString(
                        u"%s: %+d", RCSText(abRegen[g] > 0 ? 2263 + 2 * g : 2264 + 2 * g),
                        INT32(abRegen[g])));
            // This condition has to select the same items as the armour tests in CountItemBonuses
            // and CountItemPenalties together.
            if (r->bArmorModifier < 0 ||
                (r->bArmorModifier > 0 && !ArmourSlot(e.iIndex) && r->ubType != 5))
                lines.push_back(
                    FormatToWideString(u"%s %+d", RCSText(2269), INT32(r->bArmorModifier)));
            if (r->AttributeBonus.bIndex != -1 && r->AttributeBonus.bAmount != 0)
                lines.push_back(FormatToWideString(u"%s %+d",
                                                   RCSText(628 + r->AttributeBonus.bIndex),
                                                   INT32(r->AttributeBonus.bAmount)));
            if (r->SkillBonus.bIndex != -1 && r->SkillBonus.bAmount != 0)
                lines.push_back(FormatToWideString(u"%s %+d",
                                                   RCSText(TEXT_SKILLS + r->SkillBonus.bIndex),
                                                   INT32(r->SkillBonus.bAmount)));
            for (UINT32 k = 0; k < ITEM_RESISTANCE_COUNT; ++k)
            {
                // The byte is declared unsigned but holds a signed percentage, so a stored 246 is
                // shown as -10%. Without the cast a penalty would appear as a large bonus.
                const INT32 iValue = static_cast<INT8>(r->ubResistance[k]);
                if (iValue != 0)
                    lines.push_back(FormatToWideString(u"%s %s %+d%%",
                                                       RCSText(779 + static_cast<INT32>(k)),
                                                       RCSText(2270), iValue));
            }
            // The curse is mentioned only once it is known, and it is counted as a penalty under
            // the same condition.
            if (r->fCursed && pPC->EquippedItem[e.iIndex].fCurseKnown)
                lines.push_back(RCSText(2271));
        }
    }
    for (size_t i = 0; i < lines.size(); ++i)
    {
        // A line scrolled off the top, such as row -1, gives y 177 and is skipped; row 17 gives
        // 429 and is skipped at the bottom. This lets an entry that is partly visible be drawn in
        // part.
        const INT32 y = 191 + 14 * (iLine + static_cast<INT32>(i));
        if (y < 190 || y > 428 - 12)
            continue;
        RCSDrawLabel(350, y, 256, RCS_LEFT, lines[i].c_str(), i == 0 ? 1 : -1);
    }
}

void ShowFXList(RCSState* s)
{
    // Starting at minus the offset turns list rows into window rows. With an offset of 3, a shown
    // entry of two lines starts at -3 and is passed over, and the next one starts at -3 + 2 + 1 =
    // 0.
    INT32 iLine = -s->iEffectOffset;
    for (const RCSEffectEntry& e : s->effects)
    {
        if (iLine >= EFFECT_LINES_SHOWN)
            break;
        if (!e.fShown)
            continue;
        if (iLine + e.iLines >= 0)
            DrawEffectEntry(gpReviewPC, e, iLine);
        // The extra row is the blank line between entries, which FilterFXList counts as well.
        // Entries above the window must still advance the row, or those below would be drawn too
        // high.
        iLine += e.iLines + 1;
    }
}

bool EffectWheelCallback(const RegionEvent* pEvent, ScreenRegion*)
{
    RCSState* s = RCS();
    if (s == nullptr)
        return false;
    SilenceNextButtonSound();
    if (pEvent->usType != MOUSE_WHEEL || !s->pStatsScroll || !s->pStatsScroll->fEnabled)
        return true;
    // The upper half of the parameter is a signed wheel distance, so the cast to INT16 has to
    // precede the division. An upper half of 0xFF88 is -120, which is one notch and one step down.
    // Less than a whole notch gives no step.
    const INT32 iNotches = static_cast<INT16>(pEvent->uiParameter >> 16) / WHEEL_DELTA;
    for (INT32 i = 0; i < std::abs(iNotches); ++i)
    {
        if (iNotches > 0)
            s->pStatsScroll->SliderStepUp();
        else
            s->pStatsScroll->SliderStepDown();
    }
    return true;
}

// ---- the skills region ------------------------------------------------------------------------

bool SkillRegionCallback(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    RCSState* s = RCS();
    if (s == nullptr)
        return false;
    SilenceNextButtonSound();
    const INT32 iGroup = pRegion->uiUserValue;
    const INT32 iRow = (EventPositionY(pEvent->uiPosition) - pRegion->y1 - 1) / 14;
    // The rows are computed afresh from the record with the function the page is drawn from, so a
    // row number under the mouse names the same skill that is painted there.
    const std::vector<INT32> rows = RCSSkillGroupRows(gpReviewPC, iGroup);
    const bool fSkill = iRow >= 0 && iRow < static_cast<INT32>(rows.size());
    // The hovered row is shared by all five groups. Moving to the same row number in another group
    // would look like no change, so entering a region also refreshes the help text.
    if ((pRegion->flags & REGION_ENTERING) || iRow != s->iHoveredSkillRow)
    {
        SetHelpText(fSkill ? RCSText(2390) : nullptr);
        RefreshRegionHelp(false);
        s->iHoveredSkillRow = iRow;
    }
    if (pEvent->usType == RIGHT_BUTTON_UP && fSkill)
        RCSShowSkillInfo(rows[static_cast<size_t>(iRow)]);
    return true;
}

// Serves the scroll bars of all realms. The position of the matching panel in apRealmScroll is the
// realm number, which selects both the offset to update and the redraw bit.
class RealmScrollListener final : public ScrollListener
{
  public:
    void OnControl(ScrollPanel* pPanel) override
    {
        RCSState* s = RCS();
        if (s == nullptr)
            return;
        for (size_t r = 0; r < s->apRealmScroll.size(); ++r)
            if (s->apRealmScroll[r].get() == pPanel)
            {
                s->aiRealmOffset[r] = pPanel->iPos;
                // The panels' redraw bits are consecutive, so shifting the first by the realm
                // number gives that realm's bit.
                s->uiRedrawA |= RCS_A_REALM_PANEL0 << r;
            }
    }
};
RealmScrollListener s_realmScrollListener;

bool RealmRegionCallback(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    RCSState* s = RCS();
    if (s == nullptr)
        return false;
    SilenceNextButtonSound();
    const INT32 r = pRegion->uiUserValue;
    const auto& spells = s->realmSpells[static_cast<size_t>(r)];
    // Only rows that hold a spell react to the mouse. With 5 spells and an offset of 2, no more
    // than 3 rows do.
    const INT32 iVisible =
        std::min<INT32>(RCS_SPELL_ROWS, static_cast<INT32>(spells.size()) -
                                            s->aiRealmOffset[static_cast<size_t>(r)]);
    INT32 iRow = (EventPositionY(pEvent->uiPosition) - pRegion->y1 - 1) / 13;
    // Leaving the region counts as being on no row, which removes the highlight from the last
    // hovered spell.
    if (iRow < 0 || iRow >= iVisible || (pRegion->flags & REGION_LEAVING))
        iRow = -1;
    // Row and realm are compared together because one pair of fields covers all six panels.
    // Nothing is repainted while the mouse stays on the same row.
    if (iRow != s->iHoveredSpellRow || r != s->iHoveredSpellRealm)
    {
        s->iHoveredSpellRow = iRow;
        s->iHoveredSpellRealm = r;
        s->uiRedrawA |= RCS_A_REALM_PANEL0 << r;
    }
    if ((pEvent->usType == LEFT_BUTTON_UP || pEvent->usType == RIGHT_BUTTON_UP) && iRow >= 0)
    {
        // The hovered row counts from the top of the panel, so the scroll offset is added to reach
        // the entry in the full list.
        const INT32 iSpell =
            spells[static_cast<size_t>(s->aiRealmOffset[static_cast<size_t>(r)] + iRow)];
        SetReviewPopup(new SpellInfoDialog(iSpell));
    }
    ScrollPanel* pScroll = s->apRealmScroll[static_cast<size_t>(r)].get();
    if (pEvent->usType == MOUSE_WHEEL && pScroll != nullptr && pScroll->fEnabled)
    {
        const INT32 iNotches = static_cast<INT16>(pEvent->uiParameter >> 16) / WHEEL_DELTA;
        for (INT32 i = 0; i < std::abs(iNotches); ++i)
        {
            if (iNotches > 0)
                pScroll->SliderStepUp();
            else
                pScroll->SliderStepDown();
        }
    }
    return true;
}
} // namespace

// ---- the stats page
// ------------------------------------------------------------------------------

void RCSCreateStatsPageControls()
{
    RCSState* s = RCS();
    s->pStatsPanel = std::make_unique<Panel>(316, 190, 340, 268, NO_IMAGE, 0, 0);
    // The region set has to exist before the wheel region can be added to it further down.
    s->pStatsPanel->PanelCreateRegionSet(&s->uiStatsSet);
    constexpr INT32 BUTTON_Y[3] = {0, 24, 53};
    // Frame numbers in the order the button constructor receives them. They are not consecutive,
    // so they cannot be derived from the button index.
    constexpr INT32 BUTTON_FRAMES[3][5] = {{0, 1, 2, 4, 3}, {5, 6, 7, 9, 8}, {10, 15, 12, 17, 13}};
    for (INT32 i = 0; i < 3; ++i)
    {
        const INT32* f = BUTTON_FRAMES[i];
        auto* pButton =
            new TextButton(s->pStatsPanel.get(), NO_REGION, 0, BUTTON_Y[i], 24, BUTTON_Y[i] + 24,
                           IMAGE_FX_FILTERS, 0, f[0], f[1], f[2], f[3], f[4]);
        pButton->AddStyle(BUTTON_TOGGLE);
        pButton->pListener = &s_statsListener;
        s->apStatsButtons[static_cast<size_t>(i)] = pButton;
    }
    // The category is kept in the state, not in the button, so a newly created toggle has to be
    // set to match it.
    if (s->ubCategory == 1)
        s->apStatsButtons[2]->Select(false);
    // The effect list's wheel region belongs to the stats panel's set.
    const UINT32 uiWheel = AddRegionToSet(s->uiStatsSet);
    // A zero id means no region was obtained. The list then still works through its scroll bar,
    // only without the wheel.
    if (uiWheel != 0)
    {
        SetRegionRect(uiWheel, 349, 190, 608, 437);
        SetRegionCallback(uiWheel, EffectWheelCallback, 0);
    }
    s->pStatsScroll = std::make_unique<ScrollPanel>(612, 190, 630, 437, &s->uiStatsScrollSet);
    s->pStatsScroll->pListener = &s_statsScrollListener;
}

void RCSEnableStatsPage(bool fEnable)
{
    RCSState* s = RCS();
    if (s == nullptr || !s->pStatsPanel || !s->pStatsScroll)
        return;
    if (fEnable)
    {
        // The list is rebuilt whenever the page is shown, so it reflects the character's present
        // conditions and equipment. Hiding the page empties it again.
        RCSBuildEffectList();
        s->pStatsPanel->PanelEnable(true);
        s->pStatsPanel->PanelEnableRegions(true);
        s->pStatsScroll->PanelEnable(true);
        s->pStatsScroll->PanelEnableRegions(true);
        RCSEnableInfoPanel(true);
    }
    else
    {
        s->pStatsPanel->PanelEnable(false);
        s->pStatsPanel->PanelEnableRegions(false);
        s->pStatsScroll->PanelEnable(false);
        s->pStatsScroll->PanelEnableRegions(false);
        RCSEnableInfoPanel(false);
        s->effects.clear();
    }
}

// Each comparison adds one for a property that DrawEffectEntry prints as a line. The result feeds
// both the bonus filter and the entry's height, so the tests must stay in step with the drawing
// code. Special attacks and double damage have no negative form and count here whenever present.
INT32 CountItemBonuses(const PCRecord* pPC, INT32 iSlot)
{
    const ItemDBRecord* r = IdentifiedRecord(pPC, iSlot);
    if (r == nullptr)
        return 0;
    INT32 n = 0;
    n += r->bInitiativeModifier > 0;
    for (UINT8 ub : r->ubSpecialAttack)
        n += ub != 0;
    n += r->bHPRegen > 0;
    n += r->bDoubleDamageAgainst != -1;
    n += r->bToHitModifier > 0;
    n += r->bStaminaRegen > 0;
    n += r->bSPRegen > 0;
    n += r->bArmorModifier > 0 && !ArmourSlot(iSlot) && r->ubType != 5;
    n += r->AttributeBonus.bIndex != -1 && r->AttributeBonus.bAmount > 0;
    n += r->SkillBonus.bIndex != -1 && r->SkillBonus.bAmount > 0;
    for (UINT8 ub : r->ubResistance)
        n += static_cast<INT8>(ub) > 0;
    return n;
}

// The negative counterpart of CountItemBonuses, with properties of zero counted by neither. Armour
// needs no slot test here because a negative modifier is printed for every slot.
INT32 CountItemPenalties(const PCRecord* pPC, INT32 iSlot)
{
    const ItemDBRecord* r = IdentifiedRecord(pPC, iSlot);
    if (r == nullptr)
        return 0;
    INT32 n = 0;
    n += r->bToHitModifier < 0;
    n += r->bInitiativeModifier < 0;
    n += r->bHPRegen < 0;
    n += r->bStaminaRegen < 0;
    n += r->bSPRegen < 0;
    n += r->bArmorModifier < 0;
    for (UINT8 ub : r->ubResistance)
        n += static_cast<INT8>(ub) < 0;
    n += r->AttributeBonus.bIndex != -1 && r->AttributeBonus.bAmount < 0;
    n += r->SkillBonus.bIndex != -1 && r->SkillBonus.bAmount < 0;
    n += r->fCursed != 0 && pPC->EquippedItem[iSlot].fCurseKnown != 0;
    return n;
}

void RCSBuildEffectList()
{
    RCSState* s = RCS();
    if (s == nullptr || gpReviewPC == nullptr)
        return;
    s->effects.clear();
    s->iBonusEntries = 0;
    s->iPenaltyEntries = 0;
    const PCRecord* pPC = gpReviewPC;
    // Entries go in through this helper so that the bonus and penalty totals stay in step with the
    // list. An entry with both flags raises both totals.
    const auto append = [s](const RCSEffectEntry& e)
    {
        s->effects.push_back(e);
        s->iBonusEntries += e.fHasBonus;
        s->iPenaltyEntries += e.fHasPenalty;
    };
    // Conditions and enchantments are taken from the highest index down, and items follow in
    // rising slot order. The list is not sorted later, so this is the order on screen.
    for (INT32 c = static_cast<INT32>(CONDITION_COUNT) - 1; c >= 0; --c)
    {
        const UINT32 uiDuration = ConditionDurationOf(pPC, static_cast<UINT32>(c));
        if (uiDuration == 0)
            continue;
        // One line for the name and a second for the permanent text. A permanent drain that has
        // taken both hit points and stamina comes to 2 + 2 = 4 lines.
        INT32 iLines = uiDuration == DURATION_PERMANENT ? 2 : 1;
        if (c == CONDITION_DRAINED)
        {
            const DrainedValues drained = DrainedValuesOf(pPC);
            iLines += (drained.iHitPoints != 0) + (drained.iStamina != 0);
        }
        // The values are matched to the fields by position, so reordering RCSEffectEntry means
        // changing all three append calls. Conditions are flagged as penalties and enchantments as
        // bonuses, without regard to which one it is.
        append(RCSEffectEntry{0, 0, 0, 1, RCS_EFFECT_CONDITION, c, 0,
                              static_cast<INT32>(uiDuration), iLines});
    }
    for (INT32 e = static_cast<INT32>(ENCHANTMENT_COUNT) - 1; e >= 0; --e)
    {
        const EnchantmentRecord& rec = pPC->Enchantment[e];
        if (rec.uiDuration == 0)
            continue;
        append(RCSEffectEntry{0, 0, 1, 0, RCS_EFFECT_ENCHANTMENT, e,
                              static_cast<INT32>(rec.uiStrength),
                              static_cast<INT32>(rec.uiDuration), 2});
    }
    for (INT32 slot = 0; slot < static_cast<INT32>(SLOT_COUNT); ++slot)
    {
        if (slot == SLOT_PRIMARY_2 || slot == SLOT_SECOND_2)
            continue;
        const INT32 iBonuses = CountItemBonuses(pPC, slot);
        const INT32 iPenalties = CountItemPenalties(pPC, slot);
        // Also passes over empty slots and unidentified items, for which both counts are zero.
        if (iBonuses == 0 && iPenalties == 0)
            continue;
        // The added one is the name line, so two bonuses and one penalty make an entry of 4 lines.
        append(RCSEffectEntry{1, 0, static_cast<UINT8>(iBonuses > 0),
                              static_cast<UINT8>(iPenalties > 0), RCS_EFFECT_ITEM, slot, 0,
                              static_cast<INT32>(DURATION_PERMANENT), iBonuses + iPenalties + 1});
    }
    // New entries have no valid shown flag yet, and the scroll range still belongs to the old
    // list, so filtering has to follow every rebuild.
    FilterFXList();
}

// Recomputes everything that depends on the category and filter: the shown flags, the total
// height, the first and last shown index (-1 when there is none) and the scroll bar. It leaves the
// entries themselves in place, so changing a filter needs no rebuild.
void FilterFXList()
{
    RCSState* s = RCS();
    if (s == nullptr)
        return;
    s->iShownLines = 0;
    s->iFirstShown = -1;
    s->iLastShown = -1;
    for (size_t i = 0; i < s->effects.size(); ++i)
    {
        RCSEffectEntry& e = s->effects[i];
        // Mode 0 accepts both kinds, 1 wants a bonus and 2 a penalty. The choice is made per
        // entry, so an item with both passes either filter and is shown with all its lines.
        const bool fShown = e.ubCategory == s->ubCategory &&
                            (s->iFilterMode == 0 || (s->iFilterMode == 1 && e.fHasBonus) ||
                             (s->iFilterMode == 2 && e.fHasPenalty));
        e.fShown = fShown ? 1 : 0;
        if (!fShown)
            continue;
        if (s->iFirstShown < 0)
            s->iFirstShown = static_cast<INT32>(i);
        s->iLastShown = static_cast<INT32>(i);
        s->iShownLines += e.iLines + 1;
    }
    // The maximum offset is what does not fit in the window: 20 lines give 20 - 17 = 3, while 17
    // or fewer give 0 and disable the scroll bar.
    if (s->iShownLines >= EFFECT_LINES_SHOWN + 1)
        s->iEffectMaximum = s->iShownLines - EFFECT_LINES_SHOWN;
    else
        s->iEffectMaximum = 0;
    // A filter can shorten the list. Without this limit the old offset could leave the window
    // scrolled past the last entry.
    s->iEffectOffset = std::min(s->iEffectOffset, s->iEffectMaximum);
    if (s->pStatsScroll)
    {
        s->pStatsScroll->ScrollPanelEnable(s->iEffectMaximum > 0);
        // The range is set before the value so that the offset is applied against the new limits.
        if (s->iEffectMaximum > 0)
            s->pStatsScroll->SliderSetRange(0, s->iEffectMaximum);
        s->pStatsScroll->SliderSetValue(s->iEffectOffset);
    }
}

void RCSStatsButton(INT32 iButton, bool fSelected)
{
    RCSState* s = RCS();
    if (s == nullptr)
        return;
    // The first two buttons exclude each other, and releasing the selected one returns to mode 0.
    // The third switches the category and leaves the filter mode alone.
    if (iButton == 0 || iButton == 1)
    {
        const INT32 iMode = iButton + 1;
        if (fSelected)
        {
            // The mode is stored after the other button is released. Should that release come back
            // through StatsListener, it would set mode 0, and the assignment below still wins.
            s->apStatsButtons[static_cast<size_t>(1 - iButton)]->Deselect(true);
            s->iFilterMode = iMode;
        }
        else
            s->iFilterMode = 0;
    }
    else if (iButton == 2)
        s->ubCategory = fSelected ? 1 : 0;
    FilterFXList();
    s->uiRedrawA |= RCS_A_EFFECT_LIST;
}

void RCSDrawStatsPage()
{
    RCSState* s = RCS();
    const PCRecord* pPC = gpReviewPC;
    // This compares the whole value instead of testing a bit, so the static parts are painted only
    // for a full redraw. Other requests reach just the list and the panels below.
    if (s->uiRedrawA == RCS_A_EVERYTHING)
    {
        BltVideoObjectEx(FRAME_BUFFER, IMAGE_STATS_PAGE, 0, 1, 0, 165, BLT_TRANSPARENT, 0);
        RCSDrawLabel(10, 175, 287, RCS_CENTRE, RCSText(TEXT_STATS_TITLE));
        for (UINT32 i = 0; i < ATTR_COUNT; ++i)
        {
            const INT32 y = 190 + 14 * static_cast<INT32>(i);
            RCSDrawLabel(10, y, 123, RCS_CENTRE, RCSText(TEXT_ATTRIBUTE_NAMES[i]));
            DrawCompareBar(136, y + 1, static_cast<INT32>(pPC->Attribute[i].uiCurrent),
                           static_cast<INT32>(pPC->Attribute[i].uiBase));
            RCSDrawLabel(264, y, 33, RCS_CENTRE,
                         FormatToWideString(u"%d", pPC->Attribute[i].uiCurrent).c_str());
        }
        RCSDrawLabel(10, 306, 287, RCS_CENTRE, RCSText(TEXT_SPECIAL_TITLE));
        // The profession indexes gPrimarySkill, so a value out of range leaves the line out.
        if (pPC->iProfession >= 0 && pPC->iProfession < static_cast<INT32>(PROF_COUNT))
            RCSDrawLabel(16, 322, 280, RCS_LEFT,
                         FormatToWideString(u"%s %s",
                                            RCSText(TEXT_SKILLS + gPrimarySkill[pPC->iProfession]),
                                            RCSText(TEXT_SPECIAL_SKILL))
                             .c_str());
        std::vector<INT32> abilities;
        for (INT32 a = 0; a < SHOWN_ABILITY_COUNT; ++a)
            if (CharHasAbility(pPC, static_cast<UINT32>(a)))
                abilities.push_back(a);
        // Eight or more abilities are set closer together. Seven at 14 pixels end at 336 + 84 =
        // 420, and eight at 12 pixels end at 334 + 84 = 418, so the eighth does not push the list
        // further down.
        const bool fTight = abilities.size() >= 8;
        for (size_t i = 0; i < abilities.size(); ++i)
            RCSDrawLabel(16, (fTight ? 334 : 336) + static_cast<INT32>(i) * (fTight ? 12 : 14), 280,
                         RCS_LEFT, RCSText(TEXT_ABILITIES + abilities[i]));
        RCSDrawLabel(315, 175, 315, RCS_CENTRE, RCSText(TEXT_EFFECTS_TITLE));
        RCSInvalidateInfoPanel();
        s->pStatsPanel->PanelAddDirtyRect(nullptr);
        // Makes sure the list is painted in the same pass, over the page picture just drawn.
        s->uiRedrawA |= RCS_A_EFFECT_LIST;
    }
    if (s->uiRedrawA & RCS_A_EFFECT_LIST)
    {
        HostInvalidateScreenRect(349, 190, 608, 437, 0);
        // The background is restored first, because the labels are drawn at new positions after
        // scrolling and the old text would otherwise remain between them.
        BltVideoObjectRect(FRAME_BUFFER, 349, 190, 608, 437, IMAGE_SLOT_BACK, 349, 190);
        ShowFXList(s);
    }
    RCSDrawInfoPanel();
    s->pStatsPanel->PanelDraw();
    s->pStatsScroll->PanelAddDirtyRect(nullptr);
    s->pStatsScroll->PanelDraw();
}

const std::vector<RCSEffectEntry>& RCSEffectList()
{
    // A static empty list lets the function return a reference even when there is no screen state.
    // Callers should not hold references to the entries, since a rebuild replaces them.
    static const std::vector<RCSEffectEntry> EMPTY;
    return RCS() ? RCS()->effects : EMPTY;
}

INT32 RCSShownEffectLines()
{
    // The total includes the blank line after each shown entry, so it is larger than the number of
    // text lines.
    return RCS() ? RCS()->iShownLines : 0;
}

INT32 RCSEffectScrollOffset()
{
    return RCS() ? RCS()->iEffectOffset : 0;
}

INT32 RCSEffectScrollMaximum()
{
    return RCS() ? RCS()->iEffectMaximum : 0;
}

// ---- the skills page
// -------------------------------------------------------------------------------

std::vector<INT32> RCSSkillGroupRows(const PCRecord* pPC, INT32 iGroup)
{
    // Rows come in ascending skill order with unknown skills left out, so a skill's row depends on
    // which others are known. Drawing and mouse handling both number rows by this result. A null
    // character gives no rows.
    std::vector<INT32> rows;
    if (pPC == nullptr)
        return rows;
    for (INT32 k = 0; k < static_cast<INT32>(SKILL_COUNT); ++k)
        if (SkillGroupOf(k) == iGroup && SkillKnown(pPC->Skill[k]))
            rows.push_back(k);
    return rows;
}

void RCSEnableSkillsPage(bool fEnable)
{
    RCSState* s = RCS();
    if (fEnable)
    {
        // The regions are created the first time the page is shown and kept afterwards; later
        // calls only enable or disable the set.
        if (s->uiSkillsSet == 0)
        {
            s->uiSkillsSet = CreateRegionSet();
            OpenRegionSet(s->uiSkillsSet);
            for (INT32 g = 0; g < 5; ++g)
            {
                const UINT32 uiRegion = AddRegionToSet(s->uiSkillsSet);
                if (uiRegion == 0)
                    break;
                const SkillGroupShape& shape = SKILL_GROUPS[g];
                // The height allows for every skill of the group being known: 11, 5, 8, 10 and 7
                // rows. Rows below the known skills are inside the region but are rejected by the
                // callback's row check.
                const INT32 iRows = g == 0 ? 11 : g == 1 ? 5 : g == 2 ? 8 : g == 3 ? 10 : 7;
                if (g < 4)
                    SetRegionRect(uiRegion, shape.x, shape.y + 165, shape.x + 109,
                                  shape.y + 165 + 14 * iRows);
                else
                    SetRegionRect(uiRegion, shape.x + 310, shape.y, shape.x + 419,
                                  shape.y + 14 * iRows);
                // The group number passed here comes back as the region's uiUserValue, which is
                // how one callback serves all groups.
                SetRegionCallback(uiRegion, SkillRegionCallback, static_cast<UINT16>(g));
                EnableRegion(uiRegion);
            }
        }
        EnableRegionSet(s->uiSkillsSet);
    }
    else
    {
        if (s->uiSkillsSet != 0)
            DisableRegionSet(s->uiSkillsSet);
        // Leaving the page ends the marking of raised skills, so their values are in the normal
        // colour next time. This writes to the character record, and gpReviewPC must be set.
        for (UINT32 k = 0; k < SKILL_COUNT; ++k)
            gpReviewPC->Skill[k].fRaised = 0;
    }
}

void RCSDrawSkillsPage()
{
    RCSState* s = RCS();
    if (s->uiRedrawA != RCS_A_EVERYTHING)
        return;
    const PCRecord* pPC = gpReviewPC;
    // The picture behind group 4 has two frames, one for when the character knows a skill of that
    // group and one for when not. In the latter case its header is skipped too, whereas groups 0
    // to 3 show theirs even when empty.
    const bool fGroup4 = !RCSSkillGroupRows(pPC, 4).empty();
    BltVideoObjectEx(FRAME_BUFFER, IMAGE_SKILLS_PAGE, 0, fGroup4 ? 1 : 0, 310, 0, BLT_TRANSPARENT,
                     0);
    BltVideoObjectEx(FRAME_BUFFER, IMAGE_SKILLS_PAGE, 0, 2, 0, 165, BLT_TRANSPARENT, 0);
    for (INT32 g = 0; g < 5; ++g)
    {
        const SkillGroupShape& shape = SKILL_GROUPS[g];
        const std::vector<INT32> rows = RCSSkillGroupRows(pPC, g);
        if (g == 4 && rows.empty())
            continue;
        if (g < 4)
            BltVideoObject(FRAME_BUFFER, IMAGE_SKILL_ICONS, 0, shape.iHeader, shape.x - 22,
                           shape.y + 162, BLT_TRANSPARENT, 0);
        else
            BltVideoObject(FRAME_BUFFER, IMAGE_SKILL_ICONS, 0, shape.iHeader, shape.x + 288,
                           shape.y - 3, BLT_TRANSPARENT, 0);
        for (size_t row = 0; row < rows.size(); ++row)
        {
            const INT32 k = rows[row];
            const SkillRecord& skill = pPC->Skill[k];
            // These must stay equal to the region corners set in RCSEnableSkillsPage, or clicks
            // would pick the wrong skill.
            const INT32 x = g < 4 ? shape.x : shape.x + 310;
            const INT32 y = g < 4 ? shape.y + 165 + 14 * static_cast<INT32>(row)
                                  : shape.y + 14 * static_cast<INT32>(row);
            BltVideoObject(FRAME_BUFFER, IMAGE_SKILLS_PAGE, 0, 3, x, y, BLT_TRANSPARENT, 0);
            DrawCompareBar(x + 111, y + 2, static_cast<INT32>(skill.uiCurrent),
                           static_cast<INT32>(skill.uiBase));
            // A skill counts as best when no other party member has a strictly higher value, so a
            // tie marks both characters. It needs a started game and a value above zero, and the
            // loop ends at the first better member.
            bool fBest = gStatus.fGameStarted && skill.uiCurrent > 0;
            for (INT32 n = 0; fBest && n < static_cast<INT32>(MAX_CHARS); ++n)
                if (CharOccupied(n) && PartyPC(n) != pPC &&
                    PartyPC(n)->Skill[k].uiCurrent > skill.uiCurrent)
                    fBest = false;
            // Best and usable gives 1, best but not usable 6, otherwise usable gives the default
            // and not usable 5.
            const INT32 iPalette = fBest ? (skill.fUsable ? 1 : 6) : (skill.fUsable ? -1 : 5);
            RCSDrawLabel(x + 2, y + 1, 107, RCS_CENTRE, RCSText(TEXT_SKILLS + k), iPalette);
            RCSDrawLabel(x + 238, y + 1, 36, RCS_CENTRE,
                         FormatToWideString(u"%d", skill.uiCurrent).c_str(),
                         skill.fRaised ? 2 : -1);
        }
    }
    HostInvalidateScreenRect(0, 0, SCREEN_WIDTH, 450, 0);
}

// ---- the spells page
// -----------------------------------------------------------------------------

void RCSSetRealmRegionRects()
{
    for (UINT32 r = 0; r < 6; ++r)
    {
        // The six realms form a grid three wide and two high, with a step of 213 by 140. Realm 4
        // is in column 1 of row 1, at x 242 and y 335. The top edge matches the first spell row
        // drawn by RCSDrawSpellsPage.
        const INT32 x = 29 + 213 * static_cast<INT32>(r % 3);
        const INT32 y = 195 + 140 * static_cast<INT32>(r / 3);
        SetRegionRect(RCS_REGION_REALM0 + r, x, y, x + 153, y + 101);
        SetRegionCallback(RCS_REGION_REALM0 + r, RealmRegionCallback, static_cast<UINT16>(r));
    }
}

void RCSSortRealmSpells()
{
    RCSState* s = RCS();
    if (s == nullptr || gpReviewPC == nullptr)
        return;
    GetCombatServices().SortKnownSpells(gpReviewPC);
    for (auto& list : s->realmSpells)
        list.clear();
    for (INT32 sp = 1; sp < static_cast<INT32>(SPELL_COUNT); ++sp)
    {
        const INT32 iStatus = gpReviewPC->iSpellStatus[sp];
        // A spell with another status is left out of the lists. The loop starts at 1, so index 0
        // is not considered either.
        if (iStatus != 1 && iStatus != 2)
            continue;
        const INT32 iRealm = GetCombatServices().SpellRealm(static_cast<UINT32>(sp));
        if (iRealm < 0 || iRealm >= 6)
            continue;
        auto& list = s->realmSpells[static_cast<size_t>(iRealm)];
        // Spells beyond the fixed list size are dropped silently, and those with lower indexes are
        // kept.
        if (static_cast<INT32>(list.size()) < RCS_REALM_LIST_SIZE)
            list.push_back(sp);
    }
    // The offsets referred to the previous lists and could point past the end of shorter ones, so
    // each realm starts at the top again.
    for (size_t r = 0; r < 6; ++r)
        s->aiRealmOffset[r] = 0;
}

void RCSCreateRealmScrolls()
{
    RCSState* s = RCS();
    for (size_t r = 0; r < s->apRealmScroll.size(); ++r)
    {
        const INT32 x = 187 + 213 * static_cast<INT32>(r % 3);
        const INT32 y = 195 + 140 * static_cast<INT32>(r / 3);
        s->apRealmScroll[r] =
            std::make_unique<ScrollPanel>(x, y, x + 18, y + 102, &s->auiRealmScrollSet[r]);
        s->apRealmScroll[r]->pListener = &s_realmScrollListener;
        // The bars start out disabled and become active when RCSEnableSpellsPage opens the page.
        s->apRealmScroll[r]->PanelEnable(false);
        s->apRealmScroll[r]->PanelEnableRegions(false);
    }
}

// A realm with more spells than rows scrolls over the rest.
void RCSSetupRealmScrolls()
{
    // Depends on the lists and offsets from RCSSortRealmSpells, so it has to run after them. The
    // last offset is the count less the visible rows, which puts the final spell on the bottom
    // row.
    RCSState* s = RCS();
    for (size_t r = 0; r < s->apRealmScroll.size(); ++r)
    {
        ScrollPanel* pScroll = s->apRealmScroll[r].get();
        if (pScroll == nullptr)
            continue;
        const INT32 iCount = static_cast<INT32>(s->realmSpells[r].size());
        const bool fScrolls = iCount > RCS_SPELL_ROWS;
        pScroll->ScrollPanelEnable(fScrolls);
        if (fScrolls)
            pScroll->SliderSetRange(0, iCount - RCS_SPELL_ROWS);
        pScroll->SliderSetValue(s->aiRealmOffset[r]);
        pScroll->PanelAddDirtyRect(nullptr);
    }
}

void RCSEnableRealmScrolls(bool fEnable)
{
    RCSState* s = RCS();
    for (const auto& pScroll : s->apRealmScroll)
        if (pScroll)
        {
            pScroll->PanelEnable(fEnable);
            pScroll->PanelEnableRegions(fEnable);
        }
}

bool RCSRealmScrollEnabled(INT32 iRealm)
{
    const RCSState* s = RCS();
    if (s == nullptr || iRealm < 0 || iRealm >= 6)
        return false;
    const ScrollPanel* pScroll = s->apRealmScroll[static_cast<size_t>(iRealm)].get();
    return pScroll != nullptr && pScroll->fEnabled != 0;
}

INT32 RCSRealmOffset(INT32 iRealm)
{
    const RCSState* s = RCS();
    if (s == nullptr || iRealm < 0 || iRealm >= 6)
        return 0;
    return s->aiRealmOffset[static_cast<size_t>(iRealm)];
}

void RCSEnableSpellsPage(bool fEnable)
{
    RCSState* s = RCS();
    if (fEnable)
    {
        EnableRegionSet(RCS_SET_REALMS);
        // Sorting fills the lists that the scroll setup measures. The setup also comes after the
        // general enabling, so its decision for each realm, which turns off bars with nothing to
        // scroll, is the last one made.
        RCSSortRealmSpells();
        RCSEnableRealmScrolls(true);
        RCSSetupRealmScrolls();
        // No spell is highlighted until the mouse moves over a row again.
        s->iHoveredSpellRow = -1;
    }
    else
    {
        DisableRegionSet(RCS_SET_REALMS);
        RCSEnableRealmScrolls(false);
    }
}

const std::vector<INT32>& RCSRealmSpells(INT32 iRealm)
{
    static const std::vector<INT32> EMPTY;
    if (RCS() == nullptr || iRealm < 0 || iRealm >= 6)
        return EMPTY;
    return RCS()->realmSpells[static_cast<size_t>(iRealm)];
}

void RCSDrawSpellsPage()
{
    RCSState* s = RCS();
    const PCRecord* pPC = gpReviewPC;
    if (s->uiRedrawA == RCS_A_EVERYTHING)
    {
        BltVideoObjectEx(FRAME_BUFFER, IMAGE_MAGIC_PAGE, 0, 2, 0, 165, BLT_TRANSPARENT, 0);
        BltVideoObjectEx(FRAME_BUFFER, IMAGE_MAGIC_PAGE, 0, 0, 310, 0, BLT_TRANSPARENT, 0);
        RCSDrawLabel(324, 30, 308, RCS_CENTRE, RCSText(2248));
        for (INT32 r = 0; r < 6; ++r)
        {
            // Here the realms run two across and three down, unlike the panels below: realm 3 is
            // at x 480 and y 53 + 28 = 81.
            const INT32 x = r % 2 == 0 ? 324 : 480;
            const INT32 y = 53 + 28 * (r / 2);
            BltVideoObject(FRAME_BUFFER, IMAGE_LARGE_REALMS + r, 0, REALM_STILL_FRAMES[r], x, y,
                           BLT_TRANSPARENT, 0);
            RCSDrawLabel(x + 24, y + 3, 123, RCS_RIGHT,
                         FormatToWideString(u"%d", pPC->iSPMax[r]).c_str());
        }
    }
    for (INT32 r = 0; r < 6; ++r)
    {
        // A realm with no maximum spell points gets no panel and no spell rows, even if its list
        // has entries.
        if ((s->uiRedrawA & (RCS_A_REALM_PANEL0 << r)) == 0 || pPC->iSPMax[r] <= 0)
            continue;
        const INT32 x = 3 + 213 * (r % 3);
        const INT32 y = 170 + 140 * (r / 3);
        BltVideoObject(FRAME_BUFFER, IMAGE_MAGIC_PAGE, 0, 3, x, y, BLT_TRANSPARENT, 0);
        const INT32 iLeft = GetCharSPLeft(pPC, static_cast<UINT32>(r));
        // The realm's skill after its label, the spell points after theirs.
        const std::u16string skillLabel = FormatToWideString(u"%s: ", RCSText(TEXT_REALM_SKILL));
        RCSDrawLabel(x + 27, y + 8, 85, RCS_LEFT, skillLabel.c_str(), PALETTE_HIGHLIGHT);
        // The value begins where the measured label ends, so the gap stays right for label texts
        // of different lengths.
        RCSDrawLabel(
            x + 27 + StringPixelWidth(skillLabel.c_str(), giGameFonts[FONT_SMFNT]), y + 8, 40,
            RCS_LEFT,
            FormatToWideString(u"%3d", pPC->Skill[SKILL_FIRST_REALM + r].uiCurrent).c_str());
        RCSDrawLabel(x + 114, y + 8, 60, RCS_LEFT, RCSText(TEXT_REALM_POINTS), PALETTE_HIGHLIGHT);
        RCSDrawLabel(x + 114, y + 8, 86, RCS_RIGHT,
                     FormatToWideString(u"%d/%d", iLeft, pPC->iSPMax[r]).c_str());
        const auto& spells = s->realmSpells[static_cast<size_t>(r)];
        const INT32 iOffset = s->aiRealmOffset[static_cast<size_t>(r)];
        for (INT32 k = 0; k < RCS_SPELL_ROWS && iOffset + k < static_cast<INT32>(spells.size());
             ++k)
        {
            const UINT32 uiSpell = static_cast<UINT32>(spells[static_cast<size_t>(iOffset + k)]);
            const INT32 iCost = GetCombatServices().SpellBaseCost(uiSpell);
            const bool fHover = s->iHoveredSpellRealm == r && s->iHoveredSpellRow == k;
            // A spell is dimmed when its base cost exceeds the points left, the character has no
            // valid party slot, or it cannot be used now. The slot is checked before it is passed
            // to SpellUsableNow, and the order must stay so.
            const bool fDim = iLeft < iCost || !PagesSlotValid(giReviewCharSlot) ||
                              !GetCombatServices().SpellUsableNow(giReviewCharSlot, uiSpell);
            // The hovered row is highlighted even if the spell is dimmed.
            const INT32 iPalette = fHover ? PALETTE_HIGHLIGHT : (fDim ? PALETTE_DIM : -1);
            const char16_t* wzName = GetCombatServices().SpellName(uiSpell);
            RCSDrawLabel(x + 28, y + 25 + 13 * k, 140, RCS_LEFT, wzName ? wzName : u"", iPalette);
            RCSDrawLabel(x + 150, y + 25 + 13 * k, 27, RCS_RIGHT,
                         FormatToWideString(u"%3d", iCost).c_str(), iPalette);
        }
        if (ScrollPanel* pScroll = s->apRealmScroll[static_cast<size_t>(r)].get())
            pScroll->PanelAddDirtyRect(nullptr);
        HostInvalidateScreenRect(x, y, x + 210, y + 135, 0);
    }
    // The icons lie on top of the panel pictures, so they need a second pass after the panels. The
    // separate icon bit allows them to be redrawn without repainting the spell lists.
    for (INT32 r = 0; r < 6; ++r)
    {
        if ((s->uiRedrawA & ((RCS_A_REALM_PANEL0 << r) | RCS_A_REALM_ICONS)) == 0)
            continue;
        // While a dialog is open, only the icons of realms 0 and 3, the left column, are redrawn.
        if (s->pDialog != nullptr && r != 0 && r != 3)
            continue;
        const INT32 x = 5 + 213 * (r % 3);
        const INT32 y = 172 + 140 * (r / 3);
        // A realm with spell points shows its current animation frame; the others stay on their
        // still frame.
        const INT32 iFrame =
            pPC->iSPMax[r] > 0 ? s->aiRealmFrame[static_cast<size_t>(r)] : REALM_STILL_FRAMES[r];
        BltVideoObjectEx(FRAME_BUFFER, IMAGE_LARGE_REALMS + r, 0, iFrame, x, y, BLT_TRANSPARENT, 0);
    }
    for (const auto& pScroll : s->apRealmScroll)
        if (pScroll)
            pScroll->PanelDraw();
}

// ---- combat information ---------------------------------------------------

INT32 RCSFifthRounded(INT32 a)
{
    // Divides by five and rounds to the nearest whole number. Division truncates toward zero, so
    // the 2 must be added on the side of the sign: 7 gives 1, 8 gives 2, and -8 gives -2.
    return a < 0 ? (a - 2) / 5 : (a + 2) / 5;
}

// Computes the lowest and highest damage of a roll after a percentage change, rounded and never
// below 1. Two six-sided dice with a bonus of 1 range from 3 to 13; at 25 percent that becomes 425
// / 100 = 4 and 1675 / 100 = 16. Both output pointers must be valid.
void RCSDamageRange(const Dice& dice, INT32 iPercent, INT32* piMin, INT32* piMax)
{
    const INT32 iBase = dice.sBonus;
    // The lowest roll is a 1 on each die, so the number of dice is itself the smallest total.
    const INT32 iLow = iBase + dice.ubNumber;
    const INT32 iHigh = iBase + dice.ubNumber * dice.ubSides;
    *piMin = std::max(((iPercent + 100) * iLow + 50) / 100, 1);
    *piMax = std::max(((iPercent + 100) * iHigh + 50) / 100, 1);
}
