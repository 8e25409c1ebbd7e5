/*
 * Switches the bottom band of the main game screen between its normal contents and a panel that
 * takes its place, and passes the screen's step, draw, region and selection calls on by mode flag.
 * Opening the band hands the caller the layout that was in force, and the caller gives it back
 * when the band is restored. Pending flags stand beside the mode flags and mark lock and trap
 * panels to be opened again. The character helpers work from a party slot, and their values use -1
 * for a member who cannot try at all.
 */
#include "mainscreen/MGSPanels.h"

#include "combat/SpellBooks.h"
#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/ConditionsEnchantments.h"
#include "game/Configuration.h"
#include "game/GameplayInit.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MGSLockPanel.h"
#include "mainscreen/MGSParts.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MGSTrapPanel.h"
#include "mainscreen/MainGameScreen.h"
#include "objects/SpellTable.h"
#include "platform/Format.h"
#include "platform/Sound.h"
#include "services/ConversationServices.h"
#include "services/ServiceRegistry.h"
#include "ui/RegionManager.h"
#include "world/PartyMovement.h"

namespace
{
constexpr INT32 NONE = -1;
constexpr INT32 PANEL_BUFFER = 2;
constexpr INT32 MAIN_BUFFER = 0;
constexpr UINT32 REALM_SKILL_BASE = 28;
constexpr INT32 RATING_REALM_WEIGHT = 4;
constexpr INT32 RATING_DIVISOR = 5;
constexpr INT32 LIST_SKILL_POWER = 7;
constexpr size_t VALUE_TEXT_SIZE = 16;

INT32 SkillValue(const PCRecord& pc, INT32 iSkill)
{
    // An index outside the record's skill array counts as a skill of 0, so a computed index can be
    // passed in unchecked.
    if (iSkill < 0 || iSkill >= static_cast<INT32>(std::size(pc.Skill)))
        return 0;
    return static_cast<INT32>(pc.Skill[iSkill].uiCurrent);
}
} // namespace

// ---- the band ---------------------------------------------------------------------------

void MGSPanelOpenBand(UINT8* pfMode, INT32* piSavedLayout)
{
    *pfMode = 1;
    if (gpMGSV != nullptr && gpMGSV->iOpenSubmenu != NONE)
        MGSCloseSubmenu();
    if (gXStatus.fFormationPopupMode)
        MGSCloseFormationPopup();
    // The panel takes the band: the formation, the radar and the message
    // box are hidden under it, not left drawn over its controls.
    MGSCloseFormationAndRadar();
    *piSavedLayout = static_cast<INT32>(gConfig.uiCurrentLayout);
    // The layout is stored above before this can change it, so the restore goes back to
    // LAYOUT_BARE and not to the sliding layout. Other layouts stay as they are and only have
    // their viewport set again.
    if (gConfig.uiCurrentLayout == LAYOUT_BARE)
        MGSSetLayout(LAYOUT_SLIDING, true);
    else
        MGSSetViewport(MGSGetViewportIndex());
    // The band's own sections give their regions to the panel.
    for (UINT32 uiSet : {SET_MESSAGE_BOX, SET_RADAR, SET_FORMATION})
        DisableRegionSet(uiSet);
    MGSTextBoxSelectBuffer(PANEL_BUFFER);
    MGSTextBoxClear(PANEL_BUFFER);
    HaltPartyMovement();
    MGSSetDirty(DIRTY_ROOF | DIRTY_BUTTON_BAR);
}

// Expects the value that MGSPanelOpenBand stored. The mode flag set there is not touched here, so
// clearing it is left to the caller.
void MGSPanelRestoreBand(INT32 iSavedLayout)
{
    MGSTextBoxSelectBuffer(MAIN_BUFFER);
    MGSSetLayout(static_cast<UINT32>(iSavedLayout), true);
    MGSSetDirty(DIRTY_BOTTOM_PANEL | DIRTY_ROOF | DIRTY_BUTTON_BAR);
}

void MGSPanelQuote(INT32 iQuote)
{
    GetConversationServices().PlayRandomPCQuote(iQuote);
}

void MGSPanelSound(const char* zPath)
{
    PlaySoundFile(zPath);
}

// ---- character values ----------------------------------------------------------------

INT32 MGSLockSkillValue(INT32 iSlot)
{
    const PCRecord* pPC = PartyPC(iSlot);
    if (pPC == nullptr || !CharCanAct(iSlot))
        return -1;
    const SkillRecord skill = pPC->Skill[LOCK_SKILL];
    // A member lacks the skill only when it is both unusable and at 0. A usable skill at 0 returns
    // 0, which is not the same answer as -1.
    if (skill.fUsable == 0 && skill.uiCurrent == 0)
        return -1;
    return static_cast<INT32>(skill.uiCurrent);
}

bool MGSCharKnowsSpell(INT32 iSlot, INT32 iSpell)
{
    const PCRecord* pPC = PartyPC(iSlot);
    // The range test must come before the array read. Spell 0 is refused like a negative number.
    return pPC != nullptr && iSpell > 0 && iSpell < static_cast<INT32>(SPELL_COUNT) &&
           pPC->iSpellStatus[iSpell] != 0;
}

bool MGSCharCastsNow(INT32 iSlot, INT32 iSpell)
{
    // By the time SpellCastableNow gets the record, MGSCharKnowsSpell has ruled out an empty slot
    // and a spell number out of range.
    return CharCanAct(iSlot) && MGSCharKnowsSpell(iSlot, iSpell) &&
           SpellCastableNow(PartyPC(iSlot), iSpell);
}

INT32 MGSPanelSpellRating(INT32 iSlot, INT32 iSpell)
{
    const PCRecord* pPC = PartyPC(iSlot);
    if (pPC == nullptr || !CharCanAct(iSlot) || !MGSCharKnowsSpell(iSlot, iSpell))
        return -1;
    const INT32 iList = BestSpellListSkill(pPC, iSlot, iSpell, true, false, LIST_SKILL_POWER);
    const SpellTableRecord* pRecord = SpellTableEntry(iSpell);
    const INT32 iRealm = pRecord != nullptr ? pRecord->iRealm : NONE;
    const INT32 S = SkillValue(*pPC, iList);
    // A spell without a table record has realm -1 and takes a realm skill of 0; without the test
    // it would read skill 27.
    const INT32 R =
        iRealm >= 0 ? SkillValue(*pPC, iRealm + static_cast<INT32>(REALM_SKILL_BASE)) : 0;
    // With S = 50 and R = 30 this gives (50 + 120) / 5 = 34. The division drops any remainder.
    return (S + RATING_REALM_WEIGHT * R) / RATING_DIVISOR;
}

void MGSPanelValueText(INT32 iValue, char16_t* wzText)
{
    if (iValue < 0)
        FormatWideText(wzText, VALUE_TEXT_SIZE, u"-");
    else
        FormatWideText(wzText, VALUE_TEXT_SIZE, u"%d%%", iValue);
}

// ---- what the band panels open ---------------------------------------------------------

// ---- the screen's calls for the open band panel ----------------------------------------

void MGSCloseLockPanel(bool fKeepPending)
{
    CloseLockPanel(fKeepPending);
}

void MGSCloseTrapPanel(bool fKeepPending)
{
    CloseTrapPanel(fKeepPending);
}

void MGSOpenPendingPanels()
{
    if (gMGSModes.fLockPickPending)
        OpenLockPanel(nullptr);
    if (gMGSModes.fTrapDisarmPending)
        OpenTrapPanel(nullptr);
}

void MGSStepOpenPanel()
{
    // These are separate tests, not an else chain: each flag is read after the step before it, so
    // a panel opened by one step can be stepped in the same call.
    if (gXStatus.fLockPickMode)
        UpdateLockPanel();
    if (gXStatus.fTrapDisarmMode)
        UpdateTrapPanel();
    if (gXStatus.fSpellCastMode)
        UpdateSpellCasting();
    if (gXStatus.fItemSelectMode)
        CheckUseItemTarget();
}

void MGSDrawOpenPanel(bool fFull, bool)
{
    // Drawn first and outside the chain below, so a band panel open at the same time is painted
    // after the conversation's panels.
    if (gXStatus.fNPCInteractionMode)
        GetConversationServices().NPCTalkDrawPanels(fFull);
    if (gXStatus.fLockPickMode)
        DrawLockPanel(fFull);
    else if (gXStatus.fTrapDisarmMode)
        DrawTrapPanel(fFull);
    else if (gXStatus.fSpellCastMode)
        DrawSpellCasting(fFull);
    else if (gXStatus.fItemSelectMode)
        DrawUseItemPanel(fFull);
}

void MGSEnableOpenPanelRegions()
{
    // The order of tests matches MGSDrawOpenPanel, so the regions enabled belong to the band panel
    // that is drawn. Change both chains together.
    if (gXStatus.fLockPickMode)
        LockPanelEnableRegions();
    else if (gXStatus.fTrapDisarmMode)
        TrapPanelEnableRegions();
    else if (gXStatus.fSpellCastMode)
        SpellCastingEnableRegions();
    else if (gXStatus.fItemSelectMode)
        MGSUseItemRegions();
}

void MGSPanelsSelectionChanged()
{
    if (gXStatus.fLockPickMode)
        LockPanelCharacterChanged();
    if (gXStatus.fTrapDisarmMode)
        TrapPanelCharacterChanged();
    if (gXStatus.fFormationPopupMode)
        MGSFormationPopupSelectionChanged();
    // The spell-casting and use-item panels are handed the slot from gStatus, so the new selection
    // must be stored there before this routine is called.
    if (gXStatus.fSpellCastMode)
        SpellCastingSetCaster(gStatus.iSelectedCharacter);
    if (gXStatus.fItemSelectMode)
        FillUseItemPanel(gStatus.iSelectedCharacter);
}

void MGSDiscardPendingPanels()
{
    DiscardLockPanel();
    DiscardTrapPanel();
}
