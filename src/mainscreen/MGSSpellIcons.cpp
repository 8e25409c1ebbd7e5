/*
 * Keeps three strips of small icons in step with the active spell effects: the party's at the top
 * of the screen and the two combat tables in the row below. The panels must be created first,
 * since a rebuild gives up when one is missing. A rebuild deletes a strip's icons, disables its
 * regions, then walks the effect table and makes a button with a mouse region for active entries
 * that have an image. Mouse events come back through the callbacks, which look up an entry again
 * and set the help text.
 */
#include "mainscreen/MGSSpellIcons.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "combat/Combat.h"
#include "game/AttributesSkills.h"
#include "game/GameplayInit.h"
#include "mainscreen/MGSButtons.h"
#include "mainscreen/MainGameScreen.h"
#include "objects/SpellTable.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "render/Video2.h"
#include "sr/srAssert.h"
#include "ui/ButtonSound.h"
#include "ui/Controls.h"
#include "ui/RegionManager.h"
#include "ui/VideoObjectManager.h"

namespace
{
constexpr INT32 NONE = -1;
constexpr INT32 HELP_CHARS = 160;
constexpr UINT32 TEXT_POWER_AND_DURATION = 1948;
constexpr UINT32 TEXT_POWER = 1949;
constexpr UINT32 FIRST_ICON_REGION = 202;
constexpr UINT32 LAST_PARTY_REGION = 213;
constexpr UINT32 FIRST_AREA_REGION = 214;
constexpr UINT32 LAST_AREA_REGION = 222;
constexpr UINT32 FIRST_WARD_REGION = 223;
constexpr UINT32 LAST_WARD_REGION = 228;
constexpr INT32 INVALID_X1 = 127;
constexpr INT32 INVALID_Y1 = 20;
constexpr INT32 INVALID_X2 = 513;
constexpr INT32 INVALID_Y2 = 40;

// Where a strip lies, how its icons step and which regions they take.
struct StripLayout
{
    ControlRect panel;
    INT32 iFirstX;   // panel-relative x of icon 0
    INT32 iStep;     // x step per icon (negative: leftwards)
    INT32 iSize;     // icon width and height
    UINT32 uiRegion; // region of icon 0
    INT32 iRegionStep;
    UINT32 uiText;
    bool fDuration;
};
// Party icon n lies at 209 - 19 * n, so the strip fills from the right: icon 0 spans 209 to 227,
// the panel's right edge, and icon 11 starts at 0 with region 213 - 11 = 202. The area strip runs
// rightwards, icon 8 ending at 188 in region 222. The ward strip runs leftwards, icon 5 starting
// at 0 in region 223. Steps, sizes, panel widths and region constants have to change together.
constexpr StripLayout STRIPS[3] = {
    {{413, 0, 640, 18}, 209, -19, 18, LAST_PARTY_REGION, -1, TEXT_POWER_AND_DURATION, true},
    {{129, 20, 317, 40}, 0, 21, 20, FIRST_AREA_REGION, 1, TEXT_POWER, false},
    {{386, 20, 511, 40}, 105, -21, 20, LAST_WARD_REGION, -1, TEXT_POWER_AND_DURATION, true},
};

// The party-side icon of each spell that has one.
struct SpellIcon
{
    INT32 iSpell;
    INT32 iImage;
};
constexpr SpellIcon PARTY_ICONS[] = {
    {2, 224},  {8, 213},  {17, 211}, {20, 212}, {26, 215}, {32, 209}, {33, 210},
    {40, 214}, {45, 216}, {48, 219}, {49, 218}, {53, 225}, {59, 226}, {62, 227},
    {64, 217}, {76, 220}, {80, 223}, {81, 221}, {93, 222},
};

struct Strip
{
    std::unique_ptr<Panel> pPanel;
    std::vector<TextButton*> icons; // owned by the panel
};
Strip gStrips[3];
// Duration last put into the help text, shared by the three strips; IconCallback compares against
// it to notice stale text.
UINT32 guiShownDuration = 0;

// The combat tables need gpCombat, so the result can be null although the count is filled in.
// Callers test the pointer before looping.
const SpellEffectEntry* Table(INT32 iStrip, UINT32* puiCount)
{
    switch (iStrip)
    {
    case SPELL_STRIP_PARTY:
        *puiCount = PARTY_SPELL_EFFECTS;
        return gStatus.PartySpellEffect;
    case SPELL_STRIP_AREA:
        *puiCount = COMBAT_EFFECTS_A;
        return gpCombat != nullptr ? gpCombat->EffectsA : nullptr;
    default:
        *puiCount = COMBAT_EFFECTS_B;
        return gpCombat != nullptr ? gpCombat->EffectsB : nullptr;
    }
}

// The n-th active entry of a strip's table, null when there is none.
const SpellEffectEntry* ActiveEntry(INT32 iStrip, INT32 n)
{
    UINT32 uiCount = 0;
    const SpellEffectEntry* pTable = Table(iStrip, &uiCount);
    if (pTable == nullptr || n < 0)
        return nullptr;
    // The && stops early on inactive entries, so n drops only on active ones. With entries 0, 3
    // and 5 active and n = 1, entry 0 lowers n to 0 and entry 3 is returned.
    for (UINT32 i = 0; i < uiCount; ++i)
        if (pTable[i].fActive && n-- == 0)
            return &pTable[i];
    return nullptr;
}

void RemoveIcons(INT32 iStrip)
{
    Strip& strip = gStrips[iStrip];
    for (TextButton* pIcon : strip.icons)
        delete pIcon; // takes itself off the panel and disables its region
    // The deletes leave dangling pointers, so the list must be emptied before anything reads it.
    strip.icons.clear();
}

void DisableRegions(UINT32 uiFirst, UINT32 uiLast)
{
    for (UINT32 r = uiFirst; r <= uiLast; ++r)
        DisableRegion(r);
}

bool IconCallback(INT32 iStrip, const InputEvent* pEvent, ScreenRegion* pRegion);

RegionCallback CallbackOf(INT32 iStrip)
{
    if (iStrip == SPELL_STRIP_PARTY)
        return MGSPartySpellIconCallback;
    return iStrip == SPELL_STRIP_AREA ? MGSAreaSpellIconCallback : MGSWardSpellIconCallback;
}

// Builds one icon for each active entry of the strip's table.
void BuildIcons(INT32 iStrip)
{
    Strip& strip = gStrips[iStrip];
    const StripLayout& layout = STRIPS[iStrip];
    UINT32 uiCount = 0;
    const SpellEffectEntry* pTable = Table(iStrip, &uiCount);
    if (pTable == nullptr || strip.pPanel == nullptr)
        return;
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        if (!pTable[i].fActive)
            continue;
        const INT32 iIcon = PartySpellIcon(pTable[i].iSpell);
        if (iIcon == NONE)
        {
            // A spell that lasts should have an icon; one without is left
            // out of the strip rather than ending the game.
            char zText[80];
            std::snprintf(zText, sizeof(zText),
                          "MGSRebuildSpellIcons: ERROR - spell %d has no icon",
                          static_cast<int>(pTable[i].iSpell));
            DEBUG_MSG(zText);
            continue;
        }
        // Counting the icons made so far, not the table index, leaves no gaps for skipped entries.
        // The list has to be empty on entry, or leftovers would shift the new icons along. The
        // third party icon has n = 2, giving x = 209 - 38 = 171 and region 211.
        const INT32 n = static_cast<INT32>(strip.icons.size());
        const INT32 x = layout.iFirstX + layout.iStep * n;
        const UINT32 uiRegion =
            static_cast<UINT32>(static_cast<INT32>(layout.uiRegion) + layout.iRegionStep * n);
        auto* pIcon =
            new TextButton(strip.pPanel.get(), static_cast<INT32>(uiRegion), x, 0, x + layout.iSize,
                           layout.iSize, iIcon, 0, 0, NO_FRAME, NO_FRAME, NO_FRAME, NO_FRAME);
        SetRegionCallback(uiRegion, CallbackOf(iStrip), static_cast<UINT16>(n));
        SetRegionOwner(uiRegion, strip.pPanel.get());
        strip.icons.push_back(pIcon);
        pIcon->ButtonRedraw(false);
        EnableRegion(uiRegion);
    }
}

// Expects the panel to exist; both rebuild functions check that first. An empty strip is enabled
// but not drawn.
void ShowStrip(INT32 iStrip)
{
    Strip& strip = gStrips[iStrip];
    strip.pPanel->PanelEnable(true);
    if (!strip.icons.empty())
        strip.pPanel->PanelDraw();
}

// The strip's power text is itself a format string, so it is expanded first and then inserted
// after the spell name. A spell without a table record gets an empty name.
void SetEntryHelp(INT32 iStrip, const SpellEffectEntry& entry)
{
    const StripLayout& layout = STRIPS[iStrip];
    const SpellTableRecord* pSpell = SpellTableEntry(entry.iSpell);
    const std::u16string name =
        pSpell != nullptr ? MGSPackedText(pSpell->awcName, sizeof(pSpell->awcName)) : u"";
    char16_t wzTail[HELP_CHARS];
    const INT32 iPower = entry.iValue[0];
    const UINT32 uiDuration = static_cast<UINT32>(entry.iValue[2]);
    if (layout.fDuration)
        FormatWideText(wzTail, HELP_CHARS, GameTextOrEmpty(layout.uiText), iPower, uiDuration);
    else
        FormatWideText(wzTail, HELP_CHARS, GameTextOrEmpty(layout.uiText), iPower);
    char16_t wzHelp[HELP_CHARS];
    FormatWideText(wzHelp, HELP_CHARS, u"%s: %s", name.c_str(), wzTail);
    SetHelpText(wzHelp);
    // Stored for the area strip too, though its text shows no duration, so that the comparison in
    // IconCallback settles after one refresh.
    guiShownDuration = uiDuration;
}

bool IconCallback(INT32 iStrip, const InputEvent* pEvent, ScreenRegion* pRegion)
{
    PushButtonSoundScheme(0, 1);
    if (pEvent == nullptr || pRegion == nullptr)
        return false;
    const SpellEffectEntry* pEntry = ActiveEntry(iStrip, pRegion->uiUserValue);
    if (pEntry == nullptr || pEvent->usType != MOUSE_POS)
        return false;
    if (pRegion->flags & REGION_LEAVING)
        return true;
    if (pRegion->flags & REGION_ENTERING)
    {
        SetEntryHelp(iStrip, *pEntry);
        return true;
    }
    // The duration can change while the mouse stays on the icon, so the text is rebuilt and
    // refreshed when it differs from the one last shown.
    if (static_cast<UINT32>(pEntry->iValue[2]) != guiShownDuration)
    {
        SetEntryHelp(iStrip, *pEntry);
        RefreshRegionHelp(false);
    }
    return false;
}
} // namespace

// Linear search that BuildIcons uses for all three strips; NONE makes it skip the entry.
INT32 PartySpellIcon(INT32 iSpell)
{
    for (const SpellIcon& icon : PARTY_ICONS)
        if (icon.iSpell == iSpell)
            return icon.iImage;
    return NONE;
}

bool MGSCreateSpellIconPanels()
{
    for (INT32 i = 0; i < 3; ++i)
    {
        const ControlRect& r = STRIPS[i].panel;
        gStrips[i].pPanel = std::make_unique<Panel>(r.x1, r.y1, r.x2, r.y2, NO_IMAGE, 0, 0);
    }
    return true;
}

void MGSDestroySpellIconPanels()
{
    // Icons go before their panels, because a deleted icon takes itself off its panel and so needs
    // it alive.
    RemoveIcons(SPELL_STRIP_PARTY);
    DisableRegions(FIRST_ICON_REGION, LAST_PARTY_REGION);
    MGSClearCombatSpellIcons();
    for (Strip& strip : gStrips)
        strip.pPanel.reset();
}

void MGSRebuildPartySpellIcons()
{
    if (gStrips[SPELL_STRIP_PARTY].pPanel == nullptr)
        return;
    RemoveIcons(SPELL_STRIP_PARTY);
    DisableRegions(FIRST_ICON_REGION, LAST_PARTY_REGION);
    BuildIcons(SPELL_STRIP_PARTY);
    ShowStrip(SPELL_STRIP_PARTY);
}

void MGSClearCombatSpellIcons()
{
    RemoveIcons(SPELL_STRIP_AREA);
    RemoveIcons(SPELL_STRIP_WARDS);
    DisableRegions(FIRST_AREA_REGION, LAST_AREA_REGION);
    DisableRegions(FIRST_WARD_REGION, LAST_WARD_REGION);
}

void MGSRebuildCombatSpellIcons()
{
    // Clearing comes before the combat test, so a call made after combat has ended leaves both
    // strips empty.
    MGSClearCombatSpellIcons();
    if (!gXStatus.fCombatMode || gpCombat == nullptr)
        return;
    for (INT32 iStrip : {SPELL_STRIP_AREA, SPELL_STRIP_WARDS})
    {
        Panel* pPanel = gStrips[iStrip].pPanel.get();
        if (pPanel == nullptr)
            return;
        const ControlRect& r = STRIPS[iStrip].panel;
        pPanel->PanelSetRect(r.x1, r.y1, r.x2, r.y2);
        BuildIcons(iStrip);
    }
    // ShowStrip enables the panels, so the portrait checks have to follow it; run earlier, their
    // disabling would be undone.
    ShowStrip(SPELL_STRIP_AREA);
    ShowStrip(SPELL_STRIP_WARDS);
    // The slid-out portraits of slots 0 and 1 cover the two strips.
    if (gpMGSV != nullptr && gpMGSV->fPortraitSlidOut[0])
        gStrips[SPELL_STRIP_AREA].pPanel->PanelEnable(false);
    if (gpMGSV != nullptr && gpMGSV->fPortraitSlidOut[1])
        gStrips[SPELL_STRIP_WARDS].pPanel->PanelEnable(false);
}

void MGSInvalidateSpellIcons()
{
    if (!MGSIsCurrent())
        return;
    // The rectangle spans both combat strips, x 129 to 317 and 386 to 511, with two pixels spare
    // at each end. The early return above keeps the clear from wiping another screen's pixels.
    ClearFrameBufferRect(INVALID_X1, INVALID_Y1, INVALID_X2, INVALID_Y2);
    InvalidateScreenRect(INVALID_X1, INVALID_Y1, INVALID_X2, INVALID_Y2, 0);
}

bool MGSPartySpellIconCallback(const InputEvent* pEvent, ScreenRegion* pRegion)
{
    return IconCallback(SPELL_STRIP_PARTY, pEvent, pRegion);
}

bool MGSAreaSpellIconCallback(const InputEvent* pEvent, ScreenRegion* pRegion)
{
    if (!gXStatus.fCombatMode)
        return false;
    return IconCallback(SPELL_STRIP_AREA, pEvent, pRegion);
}

bool MGSWardSpellIconCallback(const InputEvent* pEvent, ScreenRegion* pRegion)
{
    if (!gXStatus.fCombatMode)
        return false;
    return IconCallback(SPELL_STRIP_WARDS, pEvent, pRegion);
}

INT32 MGSSpellIconCount(INT32 iStrip)
{
    // Counting a bad strip as empty lets MGSSpellIconRect reject it through its range test on n.
    if (iStrip < 0 || iStrip > SPELL_STRIP_WARDS)
        return 0;
    return static_cast<INT32>(gStrips[iStrip].icons.size());
}

// Icon positions are relative to the panel, so its origin is added: party icon 0 runs from 413 +
// 209 = 622 to 640. When the result is false the outputs are left untouched.
bool MGSSpellIconRect(INT32 iStrip, INT32 n, INT32* px1, INT32* py1, INT32* px2, INT32* py2,
                      INT32* piImage, UINT32* puiRegion)
{
    if (n < 0 || n >= MGSSpellIconCount(iStrip))
        return false;
    const Panel& panel = *gStrips[iStrip].pPanel;
    const TextButton& icon = *gStrips[iStrip].icons[static_cast<size_t>(n)];
    *px1 = panel.x1 + icon.x1;
    *py1 = panel.y1 + icon.y1;
    *px2 = panel.x1 + icon.x2;
    *py2 = panel.y1 + icon.y2;
    *piImage = icon.iImage;
    *puiRegion = static_cast<UINT32>(icon.iRegion);
    return true;
}
