/*
 * Runs the spell-casting panel that takes over the bottom band of the main screen. One SCSVars
 * object holds the state while the panel is open. Choosing a caster sorts the known spells by
 * realm, a realm fills the text box, a line sets the spell, and the dial sets the power. Button
 * clicks are first stored as pending and run after the region callback. UpdateSpellCasting watches
 * the result every frame and, once spell, power and target are all there, queues the cast and
 * closes the panel. Closing destroys the state, so code that may have closed it must test gpSCSV
 * again.
 */
#include "mainscreen/MGSSpellCasting.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "combat/AutoTarget.h"
#include "combat/CombatActions.h"
#include "combat/CombatSupport.h"
#include "combat/SpellBooks.h"
#include "combat/SpellCasting.h"
#include "combat/Targeting.h"
#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/ConditionsEnchantments.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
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
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/VideoSurface.h"
#include "render/Cursor3d.h"
#include "services/ConversationServices.h"
#include "services/ServiceRegistry.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/VideoObjectManager.h"
#include "ui/dialogs/DialogInterface.h"
#include "ui/dialogs/SpellInfoDialog.h"

namespace
{
constexpr INT32 kCastNone = -1;
constexpr INT32 kCastBuffer = 2;
// Skill and text numbers run in step with the realms: realm 2 reads skill 28 + 2 = 30 and name
// text 39 + 2 = 41.
constexpr UINT32 kCastRealmSkillBase = 28;
constexpr UINT32 kCastRealmNameText = 39;
constexpr UINT32 kCastSkillText = 45;
constexpr INT32 kCastMaxLevels = 7;
// A power index counts from 0 and a power from 1, so index 7 becomes power 8, the "?". Both "?"
// buttons, 7 and 8, store index 7.
constexpr INT32 kCastQuestionPower = 8;
constexpr INT32 kCastQuestionIndex = 7;
constexpr INT32 kCastFixedQuestionButton = 8;
constexpr UINT32 kCastBlinkMs = 50;
constexpr INT32 kCastLineHeight = 11;
constexpr INT32 kCastSpellRecall = 23;
constexpr INT32 kCastSpellAsks73 = 73;
constexpr INT32 kCastSpellAsks75 = 75;
constexpr UINT32 kCastCondition = 8;
constexpr UINT32 kCastConditionSkill = 26;
constexpr INT32 kCastRefusalQuote = 53;
constexpr INT32 kCastQuoteValue = 16;
constexpr UINT32 kCastQuoteVolume = 127;
// Line colours of the list.
constexpr UINT8 kCastColourCastable = 15;
constexpr UINT8 kCastColourBlocked = 4;
constexpr UINT8 kCastColourGrey = 0;
constexpr UINT8 kCastColourSelected = 3;
constexpr UINT8 kCastColourHover = 5;
constexpr UINT32 kCastLabelColour = 4;
constexpr UINT32 kCastLabelHoverColour = 6;
// Texts.
constexpr UINT32 kCastTextUnusable = 1950;
constexpr UINT32 kCastTextBlocked = 1951;
constexpr UINT32 kCastTextPoints = 1952;
constexpr UINT32 kCastTextNoTarget = 1953;
constexpr UINT32 kCastTextNeedsFlag = 1954;
constexpr UINT32 kCastTextAsk75 = 1956;
constexpr UINT32 kCastTextAsk73 = 1957;
// The band and its text area.
constexpr INT32 kCastBandTop = 358;
constexpr INT32 kCastBandBottom = 450;
constexpr INT32 kCastLeftX1 = 23;
constexpr INT32 kCastLeftX2 = 229;
constexpr INT32 kCastMiddleX1 = 230;
constexpr INT32 kCastMiddleX2 = 419;
constexpr INT32 kCastRightX1 = 420;
constexpr INT32 kCastRightX2 = 616;
constexpr INT32 kCastTextRect[4] = {234, 366, 396, 442};
constexpr INT32 kCastNormalTextRect[4] = {168, 366, 452, 442};
constexpr INT32 kCastImageBack = 400;
constexpr INT32 kCastImageRealm = 401;
constexpr INT32 kCastImagePower = 402;
// Each realm has its own icon image: realm r uses 403 + r.
constexpr INT32 kCastImageFirstIcon = 403;
constexpr INT32 kCastImageClose = 142;
// Regions.
constexpr UINT32 kCastRegionFirstRealm = 139;
// Button i of the dial uses region 145 + i. The level buttons are therefore 145 to 151, the
// toggling "?" is 152 and the fixed "?" is 153.
constexpr UINT32 kCastRegionFirstPower = 145;
constexpr UINT32 kCastRegionClose = 155;
constexpr UINT32 kCastFirstTextRegion = 82;
constexpr UINT32 kCastLastTextRegion = 85;
constexpr UINT32 kCastFirstTabRegion = 86;
constexpr UINT32 kCastLastTabRegion = 89;
constexpr UINT32 kCastFirstPortraitSet = 7;
constexpr UINT32 kCastLastPortraitSet = 14;
constexpr UINT32 kCastFirstSideRegion = 90;
constexpr UINT32 kCastLastSideRegion = 97;
constexpr UINT32 kCastBandBits = DIRTY_BOTTOM_PANEL | DIRTY_ROOF | DIRTY_BUTTON_BAR;

// How one realm's button, caption and icon are placed and drawn. The rectangles are relative to
// the left panel: the first caption starts at x 23 + 30 = 53 and y 358 + 13 = 371.
struct CastRealmLook
{
    ControlRect button;
    INT32 aiFrames[5]; // up, down, up-hover, down-hover, disabled
    ControlRect caption;
    ControlRect icon;
    // The animation runs through frames 0 to iFrames - 1. In each table row iGrey equals iFrames,
    // so the grey picture comes straight after the last animated one and is never reached by the
    // animation.
    INT32 iFrames;
    INT32 iStill;
    INT32 iGrey;
};
// Indexed by realm number, in the order of the caster's point arrays. Entries alternate between
// the left column (frames 0 to 3, icon right of the caption) and the right column (frames 4 to 7,
// icon left of it).
constexpr CastRealmLook kCastRealms[SPELL_PANEL_REALMS] = {
    {{30, 13, 105, 35}, {0, 3, 1, 3, 2}, {30, 13, 85, 35}, {85, 15, 103, 33}, 22, 3, 22},
    {{113, 13, 188, 35}, {4, 7, 5, 7, 6}, {133, 13, 188, 35}, {115, 15, 133, 33}, 18, 8, 18},
    {{18, 35, 93, 57}, {0, 3, 1, 3, 2}, {18, 35, 73, 57}, {73, 37, 91, 55}, 14, 8, 14},
    {{125, 35, 200, 57}, {4, 7, 5, 7, 6}, {145, 35, 200, 57}, {127, 37, 145, 55}, 21, 1, 21},
    {{30, 57, 105, 79}, {0, 3, 1, 3, 2}, {30, 57, 85, 79}, {85, 59, 103, 77}, 16, 14, 16},
    {{113, 57, 188, 79}, {4, 7, 5, 7, 6}, {133, 57, 188, 79}, {115, 59, 133, 77}, 24, 11, 24},
};

// Place of one dial button within the right panel: its rectangle, then a circle given by centre
// and radius, then the frame for a disabled button.
struct CastPowerLook
{
    ControlRect rect;
    INT32 cx;
    INT32 cy;
    INT32 iRadius;
    INT32 iDisabled;
};
// The first seven entries are the levels 1 to 7. The last two have the same rectangle and circle
// on purpose: they are the two kinds of "?", and CastUpdatePowerButtons shows one of them at a
// time.
constexpr CastPowerLook kCastPowers[SPELL_PANEL_POWER_BUTTONS] = {
    {{56, 2, 71, 17}, 63, 9, 7, 3},      {{72, 4, 89, 21}, 80, 12, 8, 9},
    {{86, 16, 105, 35}, 95, 25, 9, 15},  {{91, 35, 112, 56}, 101, 45, 10, 21},
    {{82, 56, 105, 79}, 93, 67, 11, 27}, {{58, 65, 83, 90}, 70, 77, 12, 33},
    {{31, 58, 58, 85}, 44, 71, 13, 39},  {{16, 31, 45, 60}, 30, 45, 14, 51},
    {{16, 31, 45, 60}, 30, 45, 14, 45},
};
constexpr ControlRect kCastLabelRect = {14, 10, 48, 24};
constexpr ControlRect kCastCloseRect = {150, 6, 177, 33};
constexpr INT32 kCastCloseFrames[5] = {4, NO_FRAME, 5, 6, 7};

// The click that CastListener has noted and CastRunPending has still to carry out. There is one
// slot, so a later click replaces an earlier one.
enum CastPending : INT32
{
    CAST_PENDING_NONE,
    CAST_PENDING_REALM,
    CAST_PENDING_POWER,
    CAST_PENDING_CLOSE,
};

// All state of the open panel; gpSCSV is null while it is closed. The button pointers are plain
// references to controls built into apPanels, so they must not be used once the panels are gone.
struct SCSVars
{
    PCRecord* pCaster = nullptr;
    INT32 iCasterSlot = kCastNone;
    INT32 iRealm = kCastNone;
    UINT32 uiSpellToCast = 0;
    // Nonzero only while a single spell is being tested. SpellConsidered reports it ahead of
    // uiSpellToCast, so whoever sets it must put 0 back before returning.
    UINT32 uiSpellConsidered = 0;
    // Chosen power counted from 0, 7 for the "?", or kCastNone while nothing is chosen.
    // UpdateSpellCasting will not cast with kCastNone unless the class is 3.
    INT32 iPowerIndex = kCastNone;
    // The spell's iPowerMode. 0 offers the levels, 1 the levels and outside combat the "?" toggle,
    // 2 only the fixed "?", and 3 needs no power at all.
    INT32 iSpellPowerClass = kCastNone;
    // How many levels the caster can pay for, 0 to 7. Zero makes CastUpdatePowerButtons disable
    // the whole dial.
    UINT32 uiPowerLevels = 0;
    UINT32 RealmBlinkClock = 0;
    UINT32 uiRealmFrame = 0;
    // The caster's spells by realm. A 0 ends a realm's list early, and a full list has no 0, so
    // loops must check both.
    INT32 auiRealmSpells[SPELL_PANEL_REALMS][SPELL_BOOK_REALM_SIZE] = {};
    // Selection and hover are line numbers in the list, not spell numbers; auiListSpells turns
    // them into spells.
    INT32 iSelectedSpell = kCastNone;
    INT32 iHoverSpell = kCastNone;
    std::unique_ptr<Panel> apPanels[3];
    TextButton* apRealm[SPELL_PANEL_REALMS] = {};
    TextButton* apRealmIcon[SPELL_PANEL_REALMS] = {};
    TextButton* apPower[SPELL_PANEL_POWER_BUTTONS] = {};
    TextButton* pClose = nullptr;
    TextLabel powerLabel;
    UINT8 fQuestionOn = 0;
    INT32 iSavedLayout = 0;
    // Conversation to return to when the panel closes. kCastNone in iReturnMode means that there
    // is none, whatever iReturnNPC holds.
    INT32 iReturnMode = kCastNone;
    INT32 iReturnNPC = kCastNone;
    UINT32 uiSpellsInList = 0;
    INT32 auiListSpells[SPELL_PANEL_LIST_MAX] = {};
    // Colour class given to each line when the list was filled. It restores a line after hover or
    // selection, and a value other than kCastColourCastable also marks the spell as refused.
    INT8 abAltColor[SPELL_PANEL_LIST_MAX] = {};
    // Set while UpdateSpellCasting applies the target. MGSCloseSpellCasting does nothing during
    // that time, so the state stays alive for the code that follows.
    UINT8 fApplyingTarget = 0;
    // The player has said yes to the question of spell 73 or 75. Choosing a spell or forgetting
    // the choice clears it, so each new choice asks again.
    UINT8 fConfirmed = 0;
    UINT8 fAsking = 0;
    UINT8 fRightHeld = 0;
    INT32 iPending = CAST_PENDING_NONE;
    INT32 iPendingIndex = kCastNone;
    char16_t awzCaptions[SPELL_PANEL_REALMS][16] = {};
    char16_t wzLabel[16] = {};
};
std::unique_ptr<SCSVars> gpSCSV;

INT32 CastFont()
{
    return giGameFonts[FONT_KAR_TEXT];
}

// Null for 0 and negative numbers, which stand for no spell, so callers can pass an empty list
// entry or kCastNone.
const SpellTableRecord* CastRecord(INT32 iSpell)
{
    return iSpell > 0 ? SpellTableEntry(iSpell) : nullptr;
}

INT32 CastCost(INT32 iSpell)
{
    const SpellTableRecord* pRecord = CastRecord(iSpell);
    return pRecord != nullptr ? pRecord->iSPCost : 0;
}

INT32 CastRealmOf(INT32 iSpell)
{
    const SpellTableRecord* pRecord = CastRecord(iSpell);
    return pRecord != nullptr ? pRecord->iRealm : kCastNone;
}

bool CastRealmValid(INT32 iRealm)
{
    return iRealm >= 0 && iRealm < SPELL_PANEL_REALMS;
}

// Points left in a realm, or 0 without a caster or for an invalid realm, so a spell with a cost
// then counts as too dear.
INT32 CastPointsLeft(INT32 iRealm)
{
    const PCRecord* pPC = gpSCSV->pCaster;
    return pPC != nullptr && CastRealmValid(iRealm) ? INT32(pPC->iSPLeft[iRealm]) : 0;
}

INT32 CastPointsMax(INT32 iRealm)
{
    const PCRecord* pPC = gpSCSV->pCaster;
    return pPC != nullptr && CastRealmValid(iRealm) ? INT32(pPC->iSPMax[iRealm]) : 0;
}

// The flag that spells 73 and 75 test: the character record's last byte.
UINT8 CastLastRecordByte(const PCRecord* pPC)
{
    // The byte is found by the size of the record, not by a field name. Adding or moving anything
    // at the end of PCRecord changes which byte is tested.
    return reinterpret_cast<const UINT8*>(pPC)[sizeof(PCRecord) - 1];
}

// Condition 8 blocks a spell unless two things hold together: the spell's fList3 is nonzero and
// the caster's current skill 26 is above 0. Without a caster, a record or the condition nothing is
// blocked.
bool CastConditionBlocks(INT32 iSpell)
{
    const PCRecord* pPC = gpSCSV->pCaster;
    const SpellTableRecord* pRecord = CastRecord(iSpell);
    if (pPC == nullptr || pRecord == nullptr || !CharHasCondition(pPC, kCastCondition))
        return false;
    return pRecord->fList3 == 0 || pPC->Skill[kCastConditionSkill].uiCurrent == 0;
}

// Reads the slot's queued action of the last-spell kind. Gives 0, which no spell has, when there
// is no such action or it is not a spell order.
INT32 CastLastSpell(INT32 iSlot)
{
    CharOrder order;
    if (!GetCharQueuedAction(iSlot, ORDER_KIND_LAST_SPELL, &order) || order.iCode != ORDER_SPELL)
        return 0;
    return order.iValue;
}

// Only spell 73 can be held back here, while the record's last byte is 0. The caster is read
// without a null test, so it must be set first.
bool CastNeedsFlag(INT32 iSpell)
{
    return iSpell == kCastSpellAsks73 && CastLastRecordByte(gpSCSV->pCaster) == 0;
}

// The one test that decides whether a line can be selected: points, usability now, a valid target,
// the flag and the condition must all pass. The spell is published as the considered one while the
// outside checks run. CastExplainRefusal repeats these tests to name the reason, so a new test
// belongs in both.
bool CastableInList(INT32 iSpell)
{
    SCSVars& s = *gpSCSV;
    s.uiSpellConsidered = UINT32(iSpell);
    const bool fCastable = CastCost(iSpell) <= CastPointsLeft(s.iRealm) &&
                           SpellUsableNow(iSpell, false) &&
                           SpellHasValidTarget(s.iCasterSlot, iSpell, false) &&
                           !CastNeedsFlag(iSpell) && !CastConditionBlocks(iSpell);
    s.uiSpellConsidered = 0;
    return fCastable;
}

// ---- the list

TextLine* CastLine(INT32 iLine)
{
    // The list index doubles as the line number in buffer 2, so each spell must take up exactly
    // one line there.
    if (iLine < 0 || UINT32(iLine) >= MGSTextBoxLinesUsed(kCastBuffer))
        return nullptr;
    return &MGSTextLine(kCastBuffer, UINT32(iLine));
}

// Gives a line the look of a colour class (castable lines in the box's palette).
void CastColourLine(INT32 iLine, UINT8 ubColour)
{
    TextLine* pLine = CastLine(iLine);
    if (pLine == nullptr)
        return;
    pLine->ubFontPalette = ubColour;
    pLine->ubSpanPalette = ubColour;
    MGSSetDirty(DIRTY_MESSAGE_BOX);
}

// Undoes hover or selection colouring. A castable line gets the plain palette and no span; a
// refused one gets its stored colour back as the span over the name. Numbers outside the list,
// kCastNone included, are ignored.
void CastRestoreLine(INT32 iLine)
{
    SCSVars& s = *gpSCSV;
    if (iLine < 0 || UINT32(iLine) >= s.uiSpellsInList)
        return;
    const UINT8 ubColour = UINT8(s.abAltColor[iLine]);
    TextLine* pLine = CastLine(iLine);
    if (pLine == nullptr)
        return;
    pLine->ubFontPalette = kCastColourCastable;
    pLine->ubSpanPalette = ubColour == kCastColourCastable ? NO_SPAN : ubColour;
    MGSSetDirty(DIRTY_MESSAGE_BOX);
}

char16_t CastKindIcon(INT32 iSpell)
{
    switch (GetSpellTableKind(iSpell, false))
    {
    case 1:
    case 3:
        return u'\xFFF2';
    case 4:
        return u'\xFFF3';
    case 5:
        return u'\xFFF1';
    case 6:
    case 8:
        return u'\xFFF0';
    default:
        return u'\xFFF4';
    }
}

// Appends a spell to the arrays and to the text box together, which keeps their indices equal.
// Spells beyond SPELL_PANEL_LIST_MAX and numbers without a record are dropped silently.
void CastAddLine(INT32 iSpell, UINT8 ubColour)
{
    SCSVars& s = *gpSCSV;
    if (s.uiSpellsInList >= SPELL_PANEL_LIST_MAX)
        return;
    const SpellTableRecord* pRecord = CastRecord(iSpell);
    if (pRecord == nullptr)
        return;
    s.auiListSpells[s.uiSpellsInList] = iSpell;
    s.abAltColor[s.uiSpellsInList] = INT8(ubColour);
    ++s.uiSpellsInList;
    const char16_t wzIcon[2] = {CastKindIcon(iSpell), 0};
    const std::u16string name = MGSPackedText(pRecord->awcName, sizeof(pRecord->awcName));
    char16_t wzLine[160] = {};
    FormatWideText(wzLine, 160, u"%s %s", wzIcon, name.c_str());
    MGSTextBoxAddMessage(kCastColourCastable, wzLine, kCastBuffer, MGSTextBoxWidth(), false);
    char16_t wzCost[16] = {};
    // The price shown in the list is for one level; CastShowCost multiplies it for the chosen
    // power.
    FormatWideText(wzCost, 16, u"%d", pRecord->iSPCost);
    MGSTextBoxAddRightText(wzCost, kCastBuffer);
    if (ubColour != kCastColourCastable)
    {
        size_t uiLength = 0;
        while (wzLine[uiLength] != 0)
            ++uiLength;
        // The colour starts at character 2 because the icon and the space take characters 0 and 1.
        // The icon so keeps the normal colour on a refused line.
        MGSTextBoxColourSpan(ubColour, 2, UINT8(std::min<size_t>(uiLength, 255)), kCastBuffer);
    }
}

void CastSelectLine(INT32 iLine);

// Rebuilds the list for the current realm in two passes, castable spells first and refused ones
// after them, each in book order. iPreselect is selected only if it is castable; 0 selects
// nothing, since a 0 ends the book's list.
void CastFillList(INT32 iPreselect)
{
    SCSVars& s = *gpSCSV;
    MGSTextBoxClear(kCastBuffer);
    // Line numbers of the old list mean nothing in the new one, so both are dropped before
    // anything can restore a line by them.
    s.iSelectedSpell = s.iHoverSpell = kCastNone;
    s.uiSpellsInList = 0;
    if (!CastRealmValid(s.iRealm) || s.pCaster == nullptr)
        return;
    const INT32* pSpells = s.auiRealmSpells[s.iRealm];
    // In a conversation, or with a lock or trap waiting, spells that are not usable now are left
    // out instead of being shown in grey.
    const bool fOnlyUsable =
        gMGSModes.fNPCTextMode || gMGSModes.fLockPickPending || gMGSModes.fTrapDisarmPending;
    INT32 iPreselectLine = kCastNone;
    for (INT32 i = 0; i < SPELL_BOOK_REALM_SIZE && pSpells[i] != 0; ++i)
        if (CastableInList(pSpells[i]))
        {
            if (pSpells[i] == iPreselect)
                iPreselectLine = INT32(s.uiSpellsInList);
            CastAddLine(pSpells[i], kCastColourCastable);
        }
    for (INT32 i = 0; i < SPELL_BOOK_REALM_SIZE && pSpells[i] != 0; ++i)
    {
        const INT32 iSpell = pSpells[i];
        if (CastableInList(iSpell) || (fOnlyUsable && !SpellUsableNow(iSpell, false)))
            continue;
        // Blocked only by the condition: it would be castable without it.
        const bool fOnlyCondition =
            CastConditionBlocks(iSpell) && CastCost(iSpell) <= CastPointsLeft(s.iRealm) &&
            SpellUsableNow(iSpell, false) && SpellHasValidTarget(s.iCasterSlot, iSpell, false) &&
            !CastNeedsFlag(iSpell);
        CastAddLine(iSpell, fOnlyCondition ? kCastColourBlocked : kCastColourGrey);
    }
    if (iPreselectLine != kCastNone)
    {
        // Selecting waits until both passes are done, because it colours the line and reads arrays
        // that must be complete. The list is then scrolled so that the line is at the top.
        CastSelectLine(iPreselectLine);
        MGSTextBoxSetTopLine(UINT32(iPreselectLine));
    }
    else
        MGSTextBoxSetTopLine(0);
    MGSSetDirty(DIRTY_MESSAGE_BOX);
}

// ---- the power dial

// 0 for the "?" power, else 5 (no risk) down to 1 by the chance that the cast fails.
INT32 CastFailureClass(INT32 iSpell, INT32 iPower)
{
    if (iPower >= kCastQuestionPower)
        return 0;
    // Chances map as follows: 0 gives 5, 1 to 5 give 4, 6 to 15 give 3, 16 to 40 give 2, and 41 or
    // more give 1. A chance of 12 is thus class 3.
    const INT32 iChance = CharSpellFailure(gpSCSV->iCasterSlot, iSpell, iPower);
    if (iChance <= 0)
        return 5;
    if (iChance <= 5)
        return 4;
    if (iChance <= 15)
        return 3;
    return iChance < 41 ? 2 : 1;
}

// Picks the frames that show a level's risk. The image holds blocks of 54 frames, one for each
// failure class, with 6 frames for each button. Button 2 in class 5 starts at 6 * 2 + 54 * 5 =
// 282, so it is 282 normal, 284 pressed, 283 hovered and 286 pressed and hovered.
void CastSetPowerFrames(INT32 i)
{
    SCSVars& s = *gpSCSV;
    TextButton* pButton = s.apPower[i];
    if (pButton == nullptr || s.uiSpellToCast == 0)
        return;
    const INT32 iPower = i >= kCastQuestionIndex ? kCastQuestionPower : i + 1;
    const INT32 b = 6 * i + 54 * CastFailureClass(INT32(s.uiSpellToCast), iPower);
    pButton->iNormalFrame = b;
    pButton->iPressedFrame = b + 2;
    if (i == kCastFixedQuestionButton)
    {
        // The fixed "?" looks the same with and without the mouse over it.
        pButton->iHoverFrame = b;
        pButton->iPressedHoverFrame = b + 2;
    }
    else
    {
        pButton->iHoverFrame = b + 1;
        pButton->iPressedHoverFrame = b + 4;
    }
    pButton->iDisabledFrame = kCastPowers[i].iDisabled;
    // With class 2 the levels are disabled, yet those the caster can afford keep their risk
    // picture. With 3 levels, buttons 0 to 2 show it and 3 to 6 the disabled frame.
    if (s.iSpellPowerClass == 2 && i < kCastQuestionIndex && UINT32(i) < s.uiPowerLevels)
        pButton->iDisabledFrame = b;
}

void CastEnablePower(INT32 i, bool fEnabled)
{
    TextButton* pButton = gpSCSV->apPower[i];
    if (pButton == nullptr)
        return;
    pButton->SetEnabled(fEnabled);
    // A disabled button must not stay pressed, or a level of the last spell would still look
    // chosen.
    if (!fEnabled)
        pButton->uiState &= ~BUTTON_PRESSED;
    pButton->ButtonRedraw(false);
}

// Brings the dial in line with the chosen spell. iSpellPowerClass, uiPowerLevels and uiSpellToCast
// must be set before the call; without a spell or levels, or with class 3, every button is
// disabled.
void CastUpdatePowerButtons()
{
    SCSVars& s = *gpSCSV;
    if (s.uiPowerLevels == 0 || s.iSpellPowerClass == 3 || s.uiSpellToCast == 0)
    {
        for (INT32 i = 0; i < SPELL_PANEL_POWER_BUTTONS; ++i)
            CastEnablePower(i, false);
        return;
    }
    // Frames are set before the buttons are enabled, because CastEnablePower redraws them at once.
    for (INT32 i = 0; i < SPELL_PANEL_POWER_BUTTONS; ++i)
        CastSetPowerFrames(i);
    const bool fLevels = s.iSpellPowerClass == 0 || s.iSpellPowerClass == 1;
    for (INT32 i = 0; i < kCastQuestionIndex; ++i)
        CastEnablePower(i, fLevels && UINT32(i) < s.uiPowerLevels);
    // The toggle is offered for class 1 and only outside combat.
    CastEnablePower(kCastQuestionIndex, s.iSpellPowerClass == 1 && !gXStatus.fCombatMode);
    CastEnablePower(kCastFixedQuestionButton, s.iSpellPowerClass == 2);
    // The fixed "?" and the toggle share a place: only one of them shows.
    if (s.apPower[kCastQuestionIndex] != nullptr)
        s.apPower[kCastQuestionIndex]->ButtonEnable(s.iSpellPowerClass != 2);
    if (s.apPower[kCastFixedQuestionButton] != nullptr)
        s.apPower[kCastFixedQuestionButton]->ButtonEnable(s.iSpellPowerClass == 2);
}

void CastShowLabel(const char16_t* wzText, UINT32 uiColour)
{
    SCSVars& s = *gpSCSV;
    FormatWideText(s.wzLabel, 16, u"%s", wzText);
    s.powerLabel.LabelSetText(s.wzLabel, CastFont());
    s.powerLabel.iPalette = INT32(uiColour);
    if (s.apPanels[2] != nullptr)
        s.apPanels[2]->PanelAddDirtyRect(nullptr);
    MGSSetDirty(DIRTY_CONTROLS);
}

// Shows the total price: 3 levels of a spell that costs 4 show 12.
void CastShowCost(INT32 iLevels, UINT32 uiColour)
{
    char16_t wz[16] = {};
    FormatWideText(wz, 16, u"%d", iLevels * CastCost(INT32(gpSCSV->uiSpellToCast)));
    CastShowLabel(wz, uiColour);
}

// Presses all levels up to and including iUpTo, so the dial fills like a gauge: 2 presses the
// first three buttons. kCastNone releases them all. The "?" buttons are left to CastSetQuestion.
void CastPressPowers(INT32 iUpTo)
{
    for (INT32 i = 0; i < kCastQuestionIndex; ++i)
        if (TextButton* pButton = gpSCSV->apPower[i])
        {
            if (i <= iUpTo)
                pButton->uiState |= BUTTON_PRESSED;
            else
                pButton->uiState &= ~BUTTON_PRESSED;
            pButton->ButtonRedraw(false);
        }
}

// Latches or releases both "?" buttons, as either may be the visible one. iPowerIndex does not
// change here; the caller has to set it.
void CastSetQuestion(bool fOn)
{
    SCSVars& s = *gpSCSV;
    s.fQuestionOn = fOn ? 1 : 0;
    for (INT32 i : {kCastQuestionIndex, kCastFixedQuestionButton})
        if (TextButton* pButton = s.apPower[i])
        {
            if (fOn)
                pButton->uiState |= BUTTON_PRESSED;
            else
                pButton->uiState &= ~BUTTON_PRESSED;
            pButton->ButtonRedraw(false);
        }
}

// Takes a button number and sets iPowerIndex, the pressed buttons and the label together. It does
// not check whether the level can be paid for, so that is up to the caller. A valid index lets
// UpdateSpellCasting cast as soon as a target is chosen.
void CastSelectPower(INT32 i)
{
    SCSVars& s = *gpSCSV;
    if (s.apPanels[2] != nullptr)
        s.apPanels[2]->PanelAddDirtyRect(nullptr);
    if (i >= 0 && i < kCastQuestionIndex)
    {
        CastSetQuestion(false);
        s.iPowerIndex = i;
        CastPressPowers(i);
        CastShowCost(i + 1, kCastLabelColour);
        return;
    }
    // Start from no power at all; only the branches below that latch a "?" set an index again.
    CastPressPowers(kCastNone);
    s.iPowerIndex = kCastNone;
    if (i == kCastQuestionIndex && s.iSpellPowerClass == 1)
    {
        // The toggle latches on and off.
        const bool fOn = s.fQuestionOn == 0;
        CastSetQuestion(fOn);
        s.iPowerIndex = fOn ? kCastQuestionIndex : kCastNone;
        CastShowLabel(fOn ? u"?" : u"", kCastLabelColour);
    }
    else if (s.iSpellPowerClass == 2)
    {
        // A click that would unlatch the fixed "?" selects it again.
        CastSetQuestion(true);
        s.iPowerIndex = kCastQuestionIndex;
        CastShowLabel(u"?", kCastLabelColour);
    }
    else if (s.iSpellPowerClass == 3)
        CastShowCost(1, kCastLabelColour);
    else
        CastShowLabel(u"", kCastLabelColour);
}

// ---- choosing

void CastForgetChoice()
{
    SCSVars& s = *gpSCSV;
    s.uiSpellToCast = 0;
    s.iSpellPowerClass = kCastNone;
    s.iSelectedSpell = kCastNone;
    s.iHoverSpell = kCastNone;
    // Must be 0 before CastUpdatePowerButtons runs, as that is what disables the dial.
    s.uiPowerLevels = 0;
    s.iPowerIndex = kCastNone;
    s.fConfirmed = 0;
    CastPressPowers(kCastNone);
    CastSetQuestion(false);
    CastUpdatePowerButtons();
    CastShowLabel(u"", kCastLabelColour);
    if (s.iCasterSlot != kCastNone)
        ClearCharTargetBits(s.iCasterSlot);
    MGSSetDirty(DIRTY_BOTTOM_PANEL);
}

void CastExplainDone(CDialog*)
{
    MGSSetDirty(DIRTY_BOTTOM_PANEL);
}

// Shows the text for the first test that fails, so a spell that is unusable and also too dear is
// reported as unusable. If every test passes by now, no dialog opens.
void CastExplainRefusal(INT32 iSpell)
{
    SCSVars& s = *gpSCSV;
    s.uiSpellConsidered = UINT32(iSpell);
    UINT32 uiText = 0;
    if (!SpellUsableNow(iSpell, false))
        uiText = kCastTextUnusable;
    else if (CastPointsLeft(s.iRealm) < CastCost(iSpell))
        uiText = kCastTextPoints;
    else if (!SpellHasValidTarget(s.iCasterSlot, iSpell, false))
        uiText = kCastTextNoTarget;
    else if (CastNeedsFlag(iSpell))
        uiText = kCastTextNeedsFlag;
    else if (CastConditionBlocks(iSpell))
        uiText = kCastTextBlocked;
    s.uiSpellConsidered = 0;
    if (uiText != 0)
        MGSMessageDialog(GameTextOrEmpty(uiText), CastExplainDone, true, false);
}

// Handles a click on a line, or a preselected one. A refused spell brings its reason and a spoken
// refusal. A castable one becomes uiSpellToCast, gets a default target and sets up the dial; class
// 2 chooses its "?" at once and class 3 just shows its price.
void CastSelectLine(INT32 iLine)
{
    SCSVars& s = *gpSCSV;
    if (iLine < 0 || UINT32(iLine) >= s.uiSpellsInList)
        return;
    const INT32 iOld = s.iSelectedSpell;
    s.iSelectedSpell = iLine;
    if (iOld != kCastNone && iOld != iLine)
        CastRestoreLine(iOld);
    const INT32 iSpell = s.auiListSpells[iLine];
    if (s.abAltColor[iLine] != INT8(kCastColourCastable))
    {
        s.iSelectedSpell = kCastNone;
        SelectDefaultTarget(-1, 0);
        CastExplainRefusal(iSpell);
        GetConversationServices().PlayPCQuote(s.pCaster, kCastRefusalQuote, 0, kCastQuoteValue,
                                              kCastQuoteVolume);
        return;
    }
    CastColourLine(iLine, kCastColourSelected);
    const SpellTableRecord* pRecord = CastRecord(iSpell);
    // The points may have changed since the list was filled, so a castable line can still end up
    // with 0 levels. The selection is then taken back.
    const UINT32 uiLevels = SpellPanelPowerLevels(CastPointsLeft(s.iRealm), CastCost(iSpell));
    if (pRecord == nullptr || uiLevels == 0)
    {
        CastRestoreLine(iLine);
        s.iSelectedSpell = kCastNone;
        return;
    }
    s.iSpellPowerClass = pRecord->iPowerMode;
    s.uiPowerLevels = uiLevels;
    s.uiSpellToCast = UINT32(iSpell);
    // A yes given for an earlier spell must not count for this one.
    s.fConfirmed = 0;
    SelectDefaultTarget(GetSpellTableKind(iSpell, false),
                        GetTargetNeededForSpellFriendly(iSpell, false));
    s.iPowerIndex = kCastNone;
    CastPressPowers(kCastNone);
    CastSetQuestion(false);
    CastUpdatePowerButtons();
    if (s.iSpellPowerClass == 2)
        CastSelectPower(kCastFixedQuestionButton);
    else if (s.iSpellPowerClass == 3)
        CastShowCost(1, kCastLabelColour);
    else
        CastShowLabel(u"", kCastLabelColour);
    MGSSetDirty(DIRTY_BOTTOM_PANEL);
}

void CastSetIconStill(INT32 iRealm)
{
    SCSVars& s = *gpSCSV;
    if (!CastRealmValid(iRealm) || s.apRealmIcon[iRealm] == nullptr)
        return;
    s.apRealmIcon[iRealm]->iNormalFrame = kCastRealms[iRealm].iStill;
    s.apRealmIcon[iRealm]->ButtonRedraw(false);
}

// Changes the realm, or closes it for kCastNone. A new realm drops the choice and refills the
// list. The same realm again only has its button pressed once more, so a caller whose spell lists
// have changed must call CastFillList itself.
void CastSelectRealm(INT32 iRealm)
{
    SCSVars& s = *gpSCSV;
    if (iRealm != s.iRealm)
    {
        if (CastRealmValid(s.iRealm) && s.apRealm[s.iRealm] != nullptr)
        {
            CastSetIconStill(s.iRealm);
            s.apRealm[s.iRealm]->uiState &= ~BUTTON_PRESSED;
            s.apRealm[s.iRealm]->ButtonRedraw(false);
        }
        s.iRealm = CastRealmValid(iRealm) ? iRealm : kCastNone;
        if (CastRealmValid(s.iRealm))
        {
            // The animation starts at the still frame, so the icon does not jump when it begins to
            // turn.
            s.uiRealmFrame = UINT32(kCastRealms[s.iRealm].iStill);
            s.RealmBlinkClock = ClockAfter(kCastBlinkMs);
        }
        CastForgetChoice();
        CastFillList(0);
    }
    if (CastRealmValid(s.iRealm) && s.apRealm[s.iRealm] != nullptr)
    {
        s.apRealm[s.iRealm]->uiState |= BUTTON_PRESSED;
        s.apRealm[s.iRealm]->ButtonRedraw(false);
    }
}

// Enabling goes by the maximum, not by what is left: a realm at "0/12" can still be opened to look
// at, one at "0/0" cannot.
void CastRefreshRealms()
{
    SCSVars& s = *gpSCSV;
    for (INT32 r = 0; r < SPELL_PANEL_REALMS; ++r)
    {
        const bool fHas = CastPointsMax(r) > 0;
        FormatWideText(s.awzCaptions[r], 16, u"%d/%d", CastPointsLeft(r), CastPointsMax(r));
        if (TextButton* pButton = s.apRealm[r])
        {
            pButton->SetEnabled(fHas);
            pButton->caption.LabelSetText(s.awzCaptions[r], CastFont());
            pButton->ButtonRedraw(false);
        }
        if (TextButton* pIcon = s.apRealmIcon[r])
        {
            pIcon->SetEnabled(fHas);
            pIcon->ButtonRedraw(false);
        }
    }
}

// ---- the controls and their regions

class CastListener final : public ControlListener
{
  public:
    void OnControl(ControlBase* pControl) override
    {
        SCSVars& s = *gpSCSV;
        for (INT32 r = 0; r < SPELL_PANEL_REALMS; ++r)
            if (pControl == s.apRealm[r])
                Pend(CAST_PENDING_REALM, r);
        for (INT32 i = 0; i < SPELL_PANEL_POWER_BUTTONS; ++i)
            if (pControl == s.apPower[i])
                Pend(CAST_PENDING_POWER, i);
        if (pControl == s.pClose)
            Pend(CAST_PENDING_CLOSE, 0);
    }

  private:
    static void Pend(INT32 iKind, INT32 iIndex)
    {
        gpSCSV->iPending = iKind;
        gpSCSV->iPendingIndex = iIndex;
    }
};
CastListener gCastListener;

// Clicks run once their region callback has returned: closing destroys the button.
void CastRunPending()
{
    if (gpSCSV == nullptr)
        return;
    // Copied and cleared before the action runs, because the close action destroys gpSCSV. Nothing
    // after the switch may touch the state.
    const INT32 iKind = gpSCSV->iPending;
    const INT32 iIndex = gpSCSV->iPendingIndex;
    gpSCSV->iPending = CAST_PENDING_NONE;
    switch (iKind)
    {
    case CAST_PENDING_REALM:
        CastSelectRealm(iIndex);
        break;
    case CAST_PENDING_POWER:
        CastSelectPower(iIndex);
        break;
    case CAST_PENDING_CLOSE:
        SpellCastingCloseAction();
        break;
    default:
        break;
    }
}

// Help text for a realm: its name, and for an enabled realm also the caster's skill in it. iRealm
// indexes arrays unchecked and must be valid.
void CastRealmHelp(INT32 iRealm)
{
    SCSVars& s = *gpSCSV;
    char16_t wz[120] = {};
    const char16_t* wzName = GameTextOrEmpty(kCastRealmNameText + UINT32(iRealm));
    if (s.apRealm[iRealm] != nullptr && s.apRealm[iRealm]->fEnabled && s.pCaster != nullptr)
        FormatWideText(wz, 120, u"%s (%s: %d)", wzName, GameTextOrEmpty(kCastSkillText),
                       INT32(s.pCaster->Skill[kCastRealmSkillBase + UINT32(iRealm)].uiCurrent));
    else
        FormatWideText(wz, 120, u"%s", wzName);
    SetHelpText(wz);
}

// Receives the mouse events of the panel's regions. It passes them on to the control, adjusts help
// text and price label, and finally runs any noted click. Returns false for regions that do not
// belong to the open panel.
bool CastRegionCallback(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    if (gpSCSV == nullptr || pEvent == nullptr || pRegion == nullptr)
        return false;
    // A region may still name the panel of an earlier opening.
    const bool fOurs = std::any_of(std::begin(gpSCSV->apPanels), std::end(gpSCSV->apPanels),
                                   [pRegion](const std::unique_ptr<Panel>& pPanel) {
                                       return pPanel != nullptr && pPanel.get() == pRegion->pOwner;
                                   });
    if (!fOurs)
        return false;
    RegionEvent event = *pEvent;
    // Fast repeated clicks arrive as repeats; treating them as presses makes each one count.
    if (event.usType == LEFT_BUTTON_REPEAT)
        event.usType = LEFT_BUTTON_DOWN;
    const UINT32 uiRegion = RegionNumber(pRegion);
    if (uiRegion >= kCastRegionFirstRealm && uiRegion < kCastRegionFirstPower &&
        event.usType == MOUSE_POS && (pRegion->flags & REGION_ENTERING))
        CastRealmHelp(INT32(uiRegion - kCastRegionFirstRealm));
    const bool fHandled = ControlRegionCallback(&event, pRegion);
    // Hovering a level shows what it costs.
    if (gpSCSV != nullptr && uiRegion >= kCastRegionFirstPower &&
        uiRegion < kCastRegionFirstPower + kCastQuestionIndex && event.usType == MOUSE_POS &&
        (gpSCSV->iSpellPowerClass == 0 || gpSCSV->iSpellPowerClass == 1))
    {
        const INT32 i = INT32(uiRegion - kCastRegionFirstPower);
        TextButton* pButton = gpSCSV->apPower[i];
        if ((pRegion->flags & REGION_LEAVING) != 0)
        {
            // When the mouse leaves, a class 0 spell goes back to the price of the chosen level,
            // or to an empty label if none is chosen.
            if (gpSCSV->iSpellPowerClass == 0 && gpSCSV->iPowerIndex >= 0 &&
                gpSCSV->iPowerIndex < kCastQuestionIndex)
                CastShowCost(gpSCSV->iPowerIndex + 1, kCastLabelColour);
            else if (gpSCSV->iSpellPowerClass == 0)
                CastShowLabel(u"", kCastLabelColour);
        }
        else if (pButton != nullptr && pButton->fEnabled && pButton->fVisible)
            CastShowCost(i + 1, kCastLabelHoverColour);
    }
    // Has to come last, since it may destroy the panel and with it pButton and gpSCSV.
    CastRunPending();
    return fHandled;
}

// Sets the panel as the region's owner, which CastRegionCallback compares with the open panels,
// and hands over the control's index within that panel.
void CastBindRegion(UINT32 uiRegion, Panel* pPanel, ControlBase* pControl)
{
    SetRegionCallback(uiRegion, CastRegionCallback, UINT16(pPanel->PanelIndexOf(pControl)));
    SetRegionOwner(uiRegion, pPanel);
}

TextButton* CastButton(Panel* pPanel, INT32 iRegion, const ControlRect& r, INT32 iImage,
                       const INT32 (&aiFrames)[5])
{
    auto* pButton = new (std::nothrow)
        TextButton(pPanel, iRegion, r.x1, r.y1, r.x2, r.y2, iImage, 0, aiFrames[0], aiFrames[1],
                   aiFrames[2], aiFrames[3], aiFrames[4]);
    if (pButton != nullptr)
        pButton->pListener = &gCastListener;
    return pButton;
}

// Builds the three panels side by side and fills the left and right ones; the middle one is the
// backdrop of the list. Returns false as soon as one allocation fails and leaves the rest half
// built, so the caller must then close the panel.
bool CastBuildControls()
{
    SCSVars& s = *gpSCSV;
    const INT32 aiX[3][2] = {
        {kCastLeftX1, kCastLeftX2}, {kCastMiddleX1, kCastMiddleX2}, {kCastRightX1, kCastRightX2}};
    for (INT32 p = 0; p < 3; ++p)
    {
        s.apPanels[p].reset(new (std::nothrow) Panel(aiX[p][0], kCastBandTop, aiX[p][1],
                                                     kCastBandBottom, kCastImageBack, 0, p));
        if (s.apPanels[p] == nullptr)
            return false;
    }
    Panel* pLeft = s.apPanels[0].get();
    Panel* pRight = s.apPanels[2].get();
    for (INT32 r = 0; r < SPELL_PANEL_REALMS; ++r)
    {
        const CastRealmLook& look = kCastRealms[r];
        const UINT32 uiRegion = kCastRegionFirstRealm + UINT32(r);
        s.apRealm[r] =
            CastButton(pLeft, INT32(uiRegion), look.button, kCastImageRealm, look.aiFrames);
        if (s.apRealm[r] == nullptr)
            return false;
        s.apRealm[r]->caption.LabelInit(
            {pLeft->x1 + look.caption.x1, pLeft->y1 + look.caption.y1, pLeft->x1 + look.caption.x2,
             pLeft->y1 + look.caption.y2},
            u"", CastFont(), LABEL_CENTRE | LABEL_VCENTRE | LABEL_SINGLE_LINE, LABEL_DEFAULT_SHADE);
        CastBindRegion(uiRegion, pLeft, s.apRealm[r]);
    }
    for (INT32 r = 0; r < SPELL_PANEL_REALMS; ++r)
    {
        const CastRealmLook& look = kCastRealms[r];
        // The icon has one picture for all its enabled states. UpdateSpellCasting animates it by
        // changing only iNormalFrame.
        const INT32 aiFrames[5] = {look.iStill, look.iStill, look.iStill, look.iStill, look.iGrey};
        s.apRealmIcon[r] =
            CastButton(pLeft, NO_REGION, look.icon, kCastImageFirstIcon + r, aiFrames);
        if (s.apRealmIcon[r] == nullptr)
            return false;
    }
    for (INT32 i = 0; i < SPELL_PANEL_POWER_BUTTONS; ++i)
    {
        const CastPowerLook& look = kCastPowers[i];
        const UINT32 uiRegion = kCastRegionFirstPower + UINT32(i);
        // Every state starts with the disabled picture; CastSetPowerFrames puts in the real frames
        // once a spell is chosen.
        const INT32 aiFrames[5] = {look.iDisabled, look.iDisabled, look.iDisabled, look.iDisabled,
                                   look.iDisabled};
        s.apPower[i] = CastButton(pRight, INT32(uiRegion), look.rect, kCastImagePower, aiFrames);
        if (s.apPower[i] == nullptr)
            return false;
        s.apPower[i]->ControlSetCircle(look.cx, look.cy, look.iRadius);
        CastBindRegion(uiRegion, pRight, s.apPower[i]);
    }
    s.pClose = CastButton(pRight, INT32(kCastRegionClose), kCastCloseRect, kCastImageClose,
                          kCastCloseFrames);
    if (s.pClose == nullptr)
        return false;
    CastBindRegion(kCastRegionClose, pRight, s.pClose);
    s.powerLabel.LabelInit({pRight->x1 + kCastLabelRect.x1, pRight->y1 + kCastLabelRect.y1,
                            pRight->x1 + kCastLabelRect.x2, pRight->y1 + kCastLabelRect.y2},
                           u"", CastFont(), LABEL_CENTRE | LABEL_VCENTRE | LABEL_SINGLE_LINE,
                           LABEL_DEFAULT_SHADE);
    for (std::unique_ptr<Panel>& pPanel : s.apPanels)
        pPanel->PanelEnable(true);
    // The fixed "?" shows only for the spells that have it.
    s.apPower[kCastFixedQuestionButton]->ButtonEnable(false);
    return true;
}

// Turning on also disables the tab regions, and in a conversation the portrait and side regions.
// Turning off disables just the spell set and the text regions; the others are not enabled again
// here.
void CastEnableRegions(bool fOn)
{
    if (fOn)
    {
        EnableRegionSet(SET_MESSAGE_BOX);
        for (UINT32 r = kCastFirstTextRegion; r <= kCastLastTextRegion; ++r)
            EnableRegion(r);
        for (UINT32 r = kCastFirstTabRegion; r <= kCastLastTabRegion; ++r)
            DisableRegion(r);
        EnableRegionSet(SET_SPELL_CAST);
        if (gMGSModes.fNPCTextMode)
        {
            for (UINT32 set = kCastFirstPortraitSet; set <= kCastLastPortraitSet; ++set)
                DisableRegionSet(set);
            for (UINT32 r = kCastFirstSideRegion; r <= kCastLastSideRegion; ++r)
                DisableRegion(r);
        }
        return;
    }
    DisableRegionSet(SET_SPELL_CAST);
    for (UINT32 r = kCastFirstTextRegion; r <= kCastLastTextRegion; ++r)
        DisableRegion(r);
}

void CastAnswerConfirm(CDialog* pDialog)
{
    // The panel may have been closed while the question was open.
    if (gpSCSV == nullptr)
        return;
    gpSCSV->fAsking = 0;
    if (pDialog != nullptr && DialogGetResult(pDialog) != 0)
    {
        gpSCSV->fConfirmed = 1;
        return;
    }
    // Read before CastForgetChoice, which resets it; otherwise the line would keep its selected
    // colour.
    const INT32 iLine = gpSCSV->iSelectedSpell;
    CastForgetChoice();
    CastRestoreLine(iLine);
}

// The spell's information page over the screen; its closing gives back the cursor.
void CastShowSpellInfo(INT32 iSpell)
{
    // The cursor is saved only once the dialog exists, so each save is matched by the restore when
    // the dialog closes.
    auto* pDialog = new (std::nothrow) SpellInfoDialog(iSpell);
    if (pDialog == nullptr)
        return;
    SaveInfoCursor();
    pDialog->SetTitle(u"");
    DialogSetCloseCallback(pDialog, RestoreInfoCursor);
    MGSSetModalDialog(pDialog);
}

// True when spell, power and target are all chosen. Class 3 passes without a power. The target is
// looked up for the selected character.
bool CastTargetReady()
{
    const SCSVars& s = *gpSCSV;
    return s.uiSpellToCast != 0 && (s.iPowerIndex >= 0 || s.iSpellPowerClass == 3) &&
           SpellTargetChosen(gStatus.iSelectedCharacter, INT32(s.uiSpellToCast));
}

// Spells 73 and 75 ask before they are cast; true while the answer is awaited.
bool CastAsksFirst()
{
    SCSVars& s = *gpSCSV;
    // With another dialog open nothing is asked yet. After a yes fAsking is 0, so the cast goes
    // ahead.
    if (s.fConfirmed || s.fAsking || MGSHasModalDialog() || s.pCaster == nullptr)
        return s.fAsking != 0;
    UINT32 uiText = 0;
    // Spell 75 asks only if the record's last byte is nonzero, spell 73 every time.
    if (s.uiSpellToCast == UINT32(kCastSpellAsks75) && CastLastRecordByte(s.pCaster) != 0)
        uiText = kCastTextAsk75;
    else if (s.uiSpellToCast == UINT32(kCastSpellAsks73))
        uiText = kCastTextAsk73;
    if (uiText == 0)
        return false;
    s.fAsking = 1;
    MGSMessageDialog(GameTextOrEmpty(uiText), CastAnswerConfirm, true, true);
    return true;
}
} // namespace

// ---- opening and closing -------------------------------------------------------------------

UINT32 SpellPanelPowerLevels(INT32 iPoints, INT32 iCost)
{
    if (iPoints < 0 || iCost < 0)
        return 0;
    // A spell that costs nothing can be cast at every level.
    if (iCost == 0)
        return UINT32(kCastMaxLevels);
    return UINT32(std::clamp(iPoints / iCost, 0, kCastMaxLevels));
}

// Opens the panel for a party slot. False means that the character cannot act or that something
// could not be made. True does not promise an open panel: a caster without spells closes it again,
// so callers must test gpSCSV.
bool MGSSSpellCastingInit(INT32 iSlot)
{
    if (gpMGSV == nullptr || !CharCanAct(iSlot))
        return false;
    MGSCloseSubpanel(false);
    if (gpSCSV == nullptr)
    {
        gpSCSV.reset(new (std::nothrow) SCSVars());
        if (gpSCSV == nullptr)
        {
            DEBUG_MSG("MGSSSpellCastingInit: ERROR - MemAlloc gpSCSV failed");
            return false;
        }
    }
    SCSVars& s = *gpSCSV;
    MGSPanelOpenBand(&gXStatus.fSpellCastMode, &s.iSavedLayout);
    s.iReturnMode = s.iReturnNPC = kCastNone;
    if (!CastBuildControls())
    {
        DEBUG_MSG("MGSSSpellCastingInit: ERROR - the panel's controls could not be made");
        // Closing takes back the opened band and frees whatever controls were made.
        MGSCloseSpellCasting();
        return false;
    }
    CastEnableRegions(true);
    gpMGSV->fCentreLines = 0;
    MGSTextBoxSetRect(kCastTextRect[0], kCastTextRect[1], kCastTextRect[2], kCastTextRect[3]);
    MGSTextBoxSetAreaHandler(SpellListTextCallback);
    s.iRealm = kCastNone;
    ForgetCharAsTarget(iSlot);
    s.iHoverSpell = kCastNone;
    SpellCastingSetCaster(iSlot);
    // SpellCastingSetCaster may have destroyed the state, which would leave s dangling; from here
    // on only gpSCSV is used.
    if (gpSCSV == nullptr)
        return true; // the caster could cast nothing: the panel closed again
    MGSSetDirty(DIRTY_BOTTOM_PANEL | DIRTY_ROOF | DIRTY_BUTTON_BAR);
    MGSPauseWorld();
    gpSCSV->uiSpellConsidered = 0;
    return true;
}

// iPower counts from 1. Select the spell first: until then uiPowerLevels is 0 and every power is
// ignored, as is one the caster cannot pay for.
void MGSSpellCastingPreselectPower(INT32 iPower)
{
    if (gpSCSV == nullptr || iPower < 1 || iPower > kCastMaxLevels ||
        UINT32(iPower) > gpSCSV->uiPowerLevels)
        return;
    CastSelectPower(iPower - 1);
}

// Opens the panel with a given spell already selected and remembers the conversation to return to.
// If the spell cannot be cast now the panel still opens, without a preselection, and the result is
// true.
bool OpenSpellCastingForSpell(INT32 iSpell, INT32 iNPC, INT32 iMode)
{
    if (gXStatus.fNPCInteractionMode)
        GetConversationServices().EndNPCInteraction();
    else if (gXStatus.fLockPickMode)
        MGSCloseLockPanel(false);
    if (!gXStatus.fSpellCastMode && !MGSSSpellCastingInit(gStatus.iSelectedCharacter))
        return false;
    if (gpSCSV == nullptr)
        return false;
    // Set after opening, because MGSSSpellCastingInit resets both to kCastNone.
    gpSCSV->iReturnNPC = iNPC;
    gpSCSV->iReturnMode = iMode;
    if (SpellCastableNow(gpSCSV->pCaster, iSpell))
    {
        const INT32 iRealm = CastRealmOf(iSpell);
        CastSelectRealm(CastRealmValid(iRealm) ? iRealm : kCastNone);
        // Selecting the realm may already have filled the list, but without a preselection; this
        // second fill selects iSpell.
        CastFillList(iSpell);
    }
    return true;
}

// Tears the panel down and gives the band, the text box and the world back. Then whatever was
// waiting goes on: the lock panel, the trap panel or the conversation. Without an open panel it
// just clears the mode flag.
void MGSCloseSpellCasting()
{
    if (gpSCSV == nullptr)
    {
        gXStatus.fSpellCastMode = 0;
        return;
    }
    if (gpSCSV->fApplyingTarget)
        return;
    CastEnableRegions(false);
    SetTargetingMode(0);
    // In a conversation the text is left alone here; callers that want it gone clear it
    // themselves.
    if (!gMGSModes.fNPCTextMode)
        MGSTextBoxClear(kCastBuffer);
    if (gpMGSV != nullptr)
        gpMGSV->fCentreLines = 1;
    MGSTextBoxSetAreaHandler(nullptr);
    // Copied out before the reset, as the rest of the closing still needs them.
    const INT32 iSavedLayout = gpSCSV->iSavedLayout;
    const INT32 iReturnNPC = gpSCSV->iReturnNPC;
    const INT32 iReturnMode = gpSCSV->iReturnMode;
    gpSCSV.reset();
    MGSTextBoxSetRect(kCastNormalTextRect[0], kCastNormalTextRect[1], kCastNormalTextRect[2],
                      kCastNormalTextRect[3]);
    gXStatus.fSpellCastMode = 0;
    MGSPanelRestoreBand(iSavedLayout);
    MGSTextBoxSelectBuffer(gXStatus.fCombatMode ? 1 : 0);
    MGSSetDirty(kCastBandBits);
    MGSResumeWorld();
    // With a change of screen on its way, no further panel or conversation is opened on this one.
    if (ScreenChangePending())
        return;
    if (gMGSModes.fLockPickPending)
        OpenLockPanel(nullptr);
    if (gMGSModes.fTrapDisarmPending)
        OpenTrapPanel(nullptr);
    // A spell cast from a conversation goes back to it, in the mode it left.
    if (iReturnMode != kCastNone)
    {
        ConversationServices& talk = GetConversationServices();
        if (NPCNode* pNPC = talk.NPCOfMonster(iReturnNPC); pNPC != nullptr)
        {
            talk.BeginNPCInteractionNow(pNPC, nullptr, -1, 0, 1);
            talk.SetNPCInteractionMode(iReturnMode);
        }
    }
}

// The player's way out without casting: closes the panel and drops the targets picked for the
// selected character.
void SpellCastingCloseAction()
{
    if (gMGSModes.fNPCTextMode)
        MGSTextBoxClear(MGSTextBoxCurrentBuffer());
    MGSCloseSpellCasting();
    ClearCharTargetBits(gStatus.iSelectedCharacter);
}

// Puts another character in the open panel. If that one cannot act or has no spell to cast, the
// panel closes and gpSCSV is null afterwards. Otherwise the realm of the last spell opens, or the
// current realm stays if it has points left.
void SpellCastingSetCaster(INT32 iSlot)
{
    if (gpSCSV == nullptr)
        return;
    PCRecord* pPC = PartyPC(iSlot);
    if (pPC == nullptr || !CanCastAnySpell(pPC) || !CharCanAct(iSlot))
    {
        MGSTextBoxClear(MGSTextBoxCurrentBuffer());
        MGSCloseSpellCasting();
        return;
    }
    SCSVars& s = *gpSCSV;
    s.pCaster = pPC;
    s.iCasterSlot = iSlot;
    SpellBook book;
    SortKnownSpells(&book, pPC);
    // Copies the raw bytes, so aiLists and auiRealmSpells must keep the same element type and
    // dimensions.
    std::memcpy(s.auiRealmSpells, book.aiLists, sizeof(s.auiRealmSpells));
    CastRefreshRealms();
    CastForgetChoice();
    if (CharActionSpell(iSlot) > 0)
    {
        const INT32 iLast = CastLastSpell(iSlot);
        const INT32 iRealm = CastRealmOf(iLast);
        if (iRealm != s.iRealm)
            CastSelectRealm(CastRealmValid(iRealm) ? iRealm : kCastNone);
        else
            CastSelectRealm(iRealm);
        // The last spell is preselected if it is castable, except spell 23, which
        // UpdateSpellCasting does not queue as a cast.
        if (iLast != kCastSpellRecall)
            CastFillList(iLast);
        else
            CastFillList(0);
        return;
    }
    if (!CastRealmValid(s.iRealm))
        return;
    if (CastPointsLeft(s.iRealm) > 0)
        CastFillList(0);
    else
    {
        // No points are left in this realm for the new caster, so it is closed rather than listed
        // in grey.
        CastSetIconStill(s.iRealm);
        s.iRealm = kCastNone;
        MGSTextBoxClear(MGSTextBoxCurrentBuffer());
    }
}

// ---- each frame ----------------------------------------------------------------------------

void UpdateSpellCasting()
{
    if (gpSCSV == nullptr || !gXStatus.fSpellCastMode)
        return;
    SCSVars& s = *gpSCSV;
    if (CastRealmValid(s.iRealm) && ClockRemaining(s.RealmBlinkClock) == 0)
    {
        // One step every 50 ms at the earliest. A realm with 22 frames goes from 21 back to 0 and
        // takes at least 1.1 seconds for a round.
        s.uiRealmFrame = (s.uiRealmFrame + 1) % UINT32(kCastRealms[s.iRealm].iFrames);
        if (TextButton* pIcon = s.apRealmIcon[s.iRealm])
        {
            pIcon->iNormalFrame = INT32(s.uiRealmFrame);
            pIcon->ButtonRedraw(false);
        }
        s.RealmBlinkClock = ClockAfter(kCastBlinkMs);
        MGSSetDirty(DIRTY_CONTROLS);
    }
    if (s.uiSpellToCast == 0 || CastAsksFirst() || gpSCSV == nullptr)
        return;
    if (!CastTargetReady() || MGSHasModalDialog())
        return;
    s.fApplyingTarget = 1;
    ApplyPendingTargetToSelected();
    s.fApplyingTarget = 0;
    const INT32 iSpell = INT32(s.uiSpellToCast);
    const INT32 iCaster = s.iCasterSlot;
    // Spell 23 is not queued here. The caster's information page opens instead, and the panel is
    // closed if that has not already happened.
    if (iSpell == kCastSpellRecall)
    {
        MGSSetInfoCharacter(iCaster, true);
        if (gXStatus.fSpellCastMode)
            MGSCloseSpellCasting();
        return;
    }
    if (gMGSModes.fNPCTextMode)
        MGSTextBoxClear(MGSTextBoxCurrentBuffer());
    // The index becomes a power: 0 gives 1, the "?" at 7 gives 8, and class 3 with kCastNone gives
    // 0. Queue before closing, because closing destroys s.
    CharQueueSpell(s.pCaster, iSpell, s.iPowerIndex + 1);
    MGSCloseSpellCasting();
}

void DrawSpellCasting(bool fForce)
{
    if (gpSCSV == nullptr)
        return;
    SCSVars& s = *gpSCSV;
    for (INT32 p = 0; p < 3; ++p)
    {
        Panel* pPanel = s.apPanels[p].get();
        if (pPanel == nullptr || !pPanel->fVisible)
            continue;
        // Noted before the panel is drawn. A repainted middle panel covers the list, so the text
        // has to be drawn over it again.
        const bool fDirty = fForce || pPanel->fDirty || pPanel->fChildrenDirty;
        if (fForce)
            pPanel->PanelAddDirtyRect(nullptr);
        pPanel->PanelDraw();
        if (p == 1 && fDirty)
            MGSTextBoxDraw();
        if (p == 2)
            s.powerLabel.LabelDraw(0, true, FRAME_BUFFER);
    }
}

// Replaces the layout that closing the panel will bring back.
void SpellCastingSetSavedLayout(INT32 iLayout)
{
    if (gpSCSV != nullptr)
        gpSCSV->iSavedLayout = iLayout;
}

void SpellCastingEnableRegions()
{
    if (gpSCSV != nullptr && gXStatus.fSpellCastMode)
        CastEnableRegions(true);
}

// Mouse handling for the list: moving highlights a line, releasing the left button selects it, and
// pressing and releasing the right button opens the spell's information, for refused spells too.
// Events are left to others (false) while no realm is open.
bool SpellListTextCallback(const InputEvent* pEvent, INT32, INT32 y)
{
    if (gpSCSV == nullptr || gpMGSV == nullptr || pEvent == nullptr ||
        !CastRealmValid(gpSCSV->iRealm))
        return false;
    SCSVars& s = *gpSCSV;
    const INT32 iRow = (y - gpMGSV->iTextTop) / kCastLineHeight;
    INT32 iLine = INT32(gpMGSV->uiTopLine[kCastBuffer]) + iRow;
    // The division rounds towards zero, so a point up to 10 pixels above the text would also give
    // row 0. The test on y itself keeps it out.
    if (y < gpMGSV->iTextTop || iLine < 0 || UINT32(iLine) >= s.uiSpellsInList)
        iLine = kCastNone;
    if (pEvent->usType == MOUSE_POS && iLine != s.iHoverSpell)
    {
        // The selected line keeps its own colour, so hover neither restores nor recolours it.
        if (s.iHoverSpell != kCastNone && s.iHoverSpell != s.iSelectedSpell)
            CastRestoreLine(s.iHoverSpell);
        s.iHoverSpell = iLine;
        if (iLine != kCastNone && iLine != s.iSelectedSpell)
            CastColourLine(iLine, kCastColourHover);
    }
    if (pEvent->usType == LEFT_BUTTON_UP && iLine != kCastNone)
    {
        s.iHoverSpell = kCastNone;
        CastSelectLine(iLine);
    }
    if (pEvent->usType == RIGHT_BUTTON_DOWN)
        s.fRightHeld = 1;
    if (pEvent->usType == RIGHT_BUTTON_UP && s.fRightHeld)
    {
        s.fRightHeld = 0;
        if (iLine != kCastNone)
            CastShowSpellInfo(s.auiListSpells[iLine]);
    }
    return true;
}

UINT32 SpellConsidered()
{
    if (gpSCSV == nullptr)
        return 0;
    return gpSCSV->uiSpellConsidered != 0 ? gpSCSV->uiSpellConsidered : gpSCSV->uiSpellToCast;
}

// ---- what tests read -----------------------------------------------------------------------

SpellPanelView GetSpellPanelView()
{
    SpellPanelView view;
    if (gpSCSV == nullptr)
        return view;
    const SCSVars& s = *gpSCSV;
    view.fOpen = gXStatus.fSpellCastMode != 0;
    view.iCaster = s.iCasterSlot;
    view.iRealm = s.iRealm;
    view.uiSpellToCast = s.uiSpellToCast;
    view.iPowerIndex = s.iPowerIndex;
    view.iSpellPowerClass = s.iSpellPowerClass;
    view.uiPowerLevels = s.uiPowerLevels;
    view.uiSpellsInList = s.uiSpellsInList;
    std::copy(std::begin(s.auiListSpells), std::end(s.auiListSpells), view.aiListSpells);
    std::copy(std::begin(s.abAltColor), std::end(s.abAltColor), view.abAltColor);
    view.iSelectedSpell = s.iSelectedSpell;
    for (INT32 r = 0; r < SPELL_PANEL_REALMS; ++r)
        view.afRealmEnabled[r] = s.apRealm[r] != nullptr && s.apRealm[r]->fEnabled;
    for (INT32 i = 0; i < SPELL_PANEL_POWER_BUTTONS; ++i)
        view.afPowerEnabled[i] =
            s.apPower[i] != nullptr && s.apPower[i]->fEnabled && s.apPower[i]->fVisible;
    return view;
}

ControlRect SpellRealmScreenRect(INT32 iRealm)
{
    if (gpSCSV == nullptr || !CastRealmValid(iRealm) || gpSCSV->apRealm[iRealm] == nullptr)
        return {0, 0, 0, 0};
    return gpSCSV->apRealm[iRealm]->ScreenRect();
}

ControlRect SpellPowerScreenRect(INT32 iButton)
{
    if (gpSCSV == nullptr || iButton < 0 || iButton >= SPELL_PANEL_POWER_BUTTONS ||
        gpSCSV->apPower[iButton] == nullptr)
        return {0, 0, 0, 0};
    return gpSCSV->apPower[iButton]->ScreenRect();
}

ControlRect SpellCloseScreenRect()
{
    if (gpSCSV == nullptr || gpSCSV->pClose == nullptr)
        return {0, 0, 0, 0};
    return gpSCSV->pClose->ScreenRect();
}

INT32 SpellListLineY(INT32 iLine)
{
    if (gpMGSV == nullptr)
        return 0;
    const INT32 iRow = iLine - INT32(gpMGSV->uiTopLine[kCastBuffer]);
    return gpMGSV->iTextTop + iRow * kCastLineHeight + kCastLineHeight / 2;
}
