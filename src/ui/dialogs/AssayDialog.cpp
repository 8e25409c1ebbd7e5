/*
 * Shows one item in a dialog: its picture, name, type and weight, a scrolling list of facts, and
 * icons for the professions and races its record allows. Create builds the pieces in order, from
 * the info list, whose height sizes the scroll bar, through the buttons and labels to the page
 * chosen last. A FactWriter turns the item and its database record into lines of the list. Update
 * then draws whatever is marked dirty. The button and scroll bar callbacks find their dialog
 * through the owner set at creation, and the chosen tab lives in a global, so it outlasts any
 * single dialog.
 */
#include "ui/dialogs/AssayDialog.h"

#include <array>
#include <cstring>
#include <new>

#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/PCItem.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/VideoSurface.h"
#include "services/CombatServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "ui/TextDatabase.h"
#include "ui/VideoObjectManager.h"
#include "ui/dialogs/SpellRecordFields.h"

// 1 opens the professions page, 0 the races page. The tab callbacks write it and ShowChosenPage
// reads it, so the next dialog opens on the tab used last.
UINT8 gfAssayProfessionsTab = 1;

namespace
{
constexpr const char* TAB_FILE = "Data\\Dialogs\\iteminfo_tabbutton.dvg";
constexpr const char* CONFIRM_FILE = "Data\\Dialogs\\popup_confirmationbuttons.dvg";
constexpr const char* PROFESSION_ICONS = "Data\\Dialogs\\icons_profession.dvg";
constexpr const char* RACE_ICONS = "Data\\Dialogs\\icons_race.dvg";
constexpr INT8 PRIORITY_NONE = 0;
constexpr INT8 PRIORITY_CONTROL = 127;
constexpr INT32 NO_HELP = -1;
constexpr INT32 PROFESSION_COUNT = 15;
constexpr INT32 FIXED_RACE_COUNT = 11;
// Races 0..10 have icon places of their own. Races 11..15 are shown only while they stand in the
// game status list, whose five positions own the remaining places.
constexpr INT32 RECRUIT_RACE_FIRST = 11;
constexpr INT32 RECRUIT_RACE_LAST = 15;
constexpr INT32 RECRUIT_PLACES = 5;
constexpr INT32 HELP_PROFESSION_FIRST = 676;
constexpr INT32 HELP_RACE_FIRST = 644;

// Relative to the dialog's corner, like the other positions here; x and y are added when the
// pieces are placed.
constexpr ControlRect LIST_RECT = {72, 74, 342, 239};
constexpr INT32 SCROLL_X = 352;
constexpr INT32 SCROLL_Y = 72;
// Equals the height of LIST_RECT, 239 - 74 = 165, so a change of one needs a change of the other.
constexpr INT32 SCROLL_PAGE = 165;
constexpr INT32 SCROLL_TRACK_FRAME = 4;
constexpr INT32 PICTURE_X = 69;
constexpr INT32 PICTURE_Y = 14;
constexpr INT32 IMAGE_UNIDENTIFIED_OVERLAY = 283;

constexpr UINT32 CAPTION_PALETTE = 10;
constexpr UINT32 WARNING_PALETTE = 0;
constexpr UINT32 GOOD_PALETTE = 1;
constexpr UINT32 LABEL_FLAGS = LABEL_CENTRE | LABEL_VCENTRE;

// One row of PAGE_BUTTONS. The rows without a callback are background pieces drawn as buttons,
// which lets them be shown, hidden and redrawn like the rest.
struct ButtonLook
{
    INT32 x, y;
    const char* zFile;
    INT32 aiFrames[5]; // grayed, off, normal, on, highlighted
    INT8 bPriority;
    INT32 iHelp;
    bool fToggle;
    dvButtonCallbackFn pfnLeft;
};

// The row number is the index in apButtons, so the order must agree with the ASSAY_ page, tab and
// frame constants. The first two rows share one position, which is why just one of the two pages
// may be enabled at a time.
const std::array<ButtonLook, 6> PAGE_BUTTONS = {{
    {11, 11, ASSAY_BACKGROUND_FILE, {-1, 1, 1, 1, 1}, PRIORITY_NONE, NO_HELP, false, nullptr},
    {11, 11, ASSAY_BACKGROUND_FILE, {-1, 2, 2, 2, 2}, PRIORITY_NONE, NO_HELP, false, nullptr},
    {13, 13, TAB_FILE, {3, 0, 1, 4, 2}, PRIORITY_CONTROL, 277, true, AssayShowProfessions},
    {39, 13, TAB_FILE, {8, 5, 6, 9, 7}, PRIORITY_CONTROL, 278, true, AssayShowRaces},
    {70, 72, ASSAY_BACKGROUND_FILE, {-1, 3, 3, 3, 3}, PRIORITY_NONE, NO_HELP, false, nullptr},
    {335, 245, CONFIRM_FILE, {3, 0, 1, 2, 2}, PRIORITY_CONTROL, 18, false, AssayCloseClicked},
}};

// Ties a profession or race to its button. The two tables below use the buttons 6..20 and 21..36,
// each once, and follow on from the six page buttons. The last five race rows carry frame 0
// because CreateButtons takes their frames from the race standing on that place.
struct IconPlace
{
    INT32 iButton;
    INT32 x, y;
    INT32 iOn;   // frame while enabled
    INT32 iGray; // frame while disabled
};

// By profession 0..14.
constexpr std::array<IconPlace, PROFESSION_COUNT> PROFESSION_ICON_PLACES = {{
    {6, 13, 42, 10, 11},
    {7, 13, 71, 24, 25},
    {8, 13, 100, 8, 9},
    {9, 13, 129, 2, 3},
    {10, 13, 158, 16, 17},
    {11, 13, 187, 20, 21},
    {12, 13, 216, 12, 13},
    {13, 38, 42, 28, 29},
    {15, 38, 100, 6, 7},
    {14, 38, 71, 0, 1},
    {16, 38, 129, 18, 19},
    {20, 38, 245, 22, 23},
    {17, 38, 158, 4, 5},
    {19, 38, 216, 14, 15},
    {18, 38, 187, 26, 27},
}};

// By race 0..10, then by place 0..4 of the recruitable races' list.
constexpr std::array<IconPlace, FIXED_RACE_COUNT + RECRUIT_PLACES> RACE_ICON_PLACES = {{
    {21, 13, 42, 8, 9},
    {29, 38, 42, 4, 5},
    {22, 13, 71, 12, 13},
    {30, 38, 71, 16, 17},
    {23, 13, 100, 14, 15},
    {31, 38, 100, 20, 21},
    {25, 13, 158, 0, 1},
    {33, 38, 158, 10, 11},
    {24, 13, 129, 2, 3},
    {32, 38, 129, 18, 19},
    {26, 13, 187, 6, 7},
    {34, 38, 187, 0, 0},
    {27, 13, 216, 0, 0},
    {35, 38, 216, 0, 0},
    {28, 13, 245, 0, 0},
    {36, 38, 245, 0, 0},
}};

// The frames of races 11..15 on a list place; a free place shows race 0's.
struct RecruitLook
{
    INT32 iOn, iGray;
};
// Indexed by race minus 11: race 13 takes entry 2, the frames 22 and 23.
constexpr std::array<RecruitLook, 5> RECRUIT_RACE_LOOKS = {
    {{30, 31}, {24, 25}, {22, 23}, {26, 27}, {28, 29}}};
constexpr RecruitLook FREE_PLACE_LOOK = {8, 9};

// The text number is what the label starts with; CreateLabels replaces it where the item supplies
// the text.
struct LabelPlace
{
    ControlRect rect;
    INT32 iText;
};
constexpr std::array<LabelPlace, ASSAY_LABEL_COUNT> LABEL_PLACES = {{
    {{117, 15, 343, 31}, 270},
    {{117, 35, 170, 47}, 271},
    {{174, 35, 343, 47}, 270},
    {{117, 53, 170, 65}, 272},
    {{174, 53, 343, 65}, 270},
}};
// Labels 0, 2 and 4 take their text from the item, while 1 and 3 keep the texts 271 and 272 of the
// table.
constexpr INT32 LABEL_NAME = 0;
constexpr INT32 LABEL_TYPE = 2;
constexpr INT32 LABEL_WEIGHT = 4;

// The item's type number is added to this, so type 0 is named by text 1087 and type 19 by text
// 1106.
constexpr UINT32 TEXT_TYPE_FIRST = 1087;
constexpr INT32 TEXT_STACK_WEIGHT = 279;

INT32 TextFont()
{
    return giGameFonts[FONT_KAR_TEXT];
}

WideString Text(INT32 iText)
{
    return DialogGameText(iText);
}

// The arguments must fit the printf-style marks of the format; callers hand over a WideString as
// c_str().
WideString Format(const char16_t* wzFormat, auto... args)
{
    return FormatToWideString(wzFormat, args...);
}

// Race numbers by place. RaceButton and CreateButtons read the first RECRUIT_PLACES entries, and
// the position in the list decides which icon place a race gets.
const UINT8* RecruitRaces()
{
    return gStatus.ubRecruitedNPCRace;
}

RecruitLook LookOfRace(INT32 iRace)
{
    // Any number outside 11..15 counts as a free place, so the table is never indexed out of
    // range.
    if (iRace >= RECRUIT_RACE_FIRST && iRace <= RECRUIT_RACE_LAST)
        return RECRUIT_RACE_LOOKS[static_cast<size_t>(iRace - RECRUIT_RACE_FIRST)];
    return FREE_PLACE_LOOK;
}

bool IsRecruitRace(INT32 iRace)
{
    return iRace >= RECRUIT_RACE_FIRST && iRace <= RECRUIT_RACE_LAST;
}

// Shows or hides a page icon; a shown icon is enabled when the mask allows.
void ShowIcon(dvButton* pButton, bool fShow, bool fAllowed)
{
    if (pButton == nullptr)
        return;
    pButton->SetRegionEnabled(fShow);
    // A hidden icon keeps its old enabled state; the mask is applied again the next time it is
    // shown.
    if (fShow)
        pButton->SetEnabled(fAllowed);
    pButton->fDirty = 1;
}

void MarkDirty(dvButton* pButton)
{
    // Null is allowed because Update also runs after a failed Create, when the buttons have been
    // deleted.
    if (pButton)
        pButton->fDirty = 1;
}

// The weight of the item: the stack's with the unit's beside it.
WideString WeightText(const PCItem* pItem, const ItemDBRecord* pRecord)
{
    // Weights are in tenths: a unit of 5 prints as 0.5, and with a stack weight of 15 the line
    // starts "1.5 (0.5". Without a record, or with a count of 1, just the unit's weight is given.
    const UINT32 uiUnit = ItemUnitWeight(pItem);
    if (pRecord != nullptr && pRecord->ubMultiKind == MULTI_STACK && pItem->ubCount > 1)
        return Format(u"%.1f (%.1f %s)", ItemStackWeight(pItem) * 0.1, uiUnit * 0.1,
                      DialogGameText(TEXT_STACK_WEIGHT));
    return Format(u"%.1f", uiUnit * 0.1);
}
} // namespace

// ---- the facts of the info list ---------------------------------------------

namespace
{
// The _NAME_FIRST numbers here start runs of texts, to which the writer adds an index from the
// item or its record. Slot bit 10, for example, is named by text 1085.
constexpr UINT32 SLOT_NAME_FIRST = 1075;
constexpr UINT32 SPECIAL_NAME_FIRST = 1330;
constexpr UINT32 SLAYING_NAME_FIRST = 1400;
constexpr UINT32 ARMOR_CLASS_NAME_FIRST = 1289;
constexpr UINT32 RANGE_NAME_FIRST = 1307;
constexpr UINT32 SKILL_NAME_FIRST = 738;
constexpr UINT32 ATTRIBUTE_NAME_FIRST = 628;
constexpr UINT32 ATTACK_MODE_NAME_FIRST = 1311;
constexpr UINT32 RESIST_NAME_FIRST = 779;
constexpr UINT32 CHARGE_CAPTION_FIRST = 1264;
constexpr INT32 POISON_SPECIAL = 2;
// Requirement indices are cast to UINT8 before this comparison, so a stored -1 also reads as 255
// and means no requirement.
constexpr UINT8 REQUIREMENT_NONE = 255;
constexpr INT32 SPELL_KNOWN = 1;
constexpr UINT32 SHIELD_AC_SLOTS[] = {1, 2, 3, 6, 7};
constexpr UINT8 ITEM_TYPE_SCROLL_BOOK = 19;

bool HasSlotBit(UINT32 uiMask, UINT32 uiBit)
{
    return (uiMask >> uiBit) & 1;
}

bool NameableSlotBit(UINT32 uiBit)
{
    // The other bits, 8, 9 and 12..15, get no name even when the slot mask has them set.
    return uiBit <= 7 || uiBit == 10 || uiBit == 11;
}

// Adds the fact lines of one item to the list.
class FactWriter
{
  public:
    FactWriter(dvTextList& list, const PCItem& item, const ItemDBRecord& record,
               const PCRecord* pCharacter)
        : m_list(list), m_item(item), m_r(record), m_pPC(pCharacter),
          m_fIdentified(item.fIdentified != 0)
    {
    }

    void WriteAll();

  private:
    void Add(INT32 iCaption, const WideString& text, UINT32 uiPalette = TEXT_PALETTE_OWN)
    {
        // A negative caption number gives a line without a caption. The local string keeps the
        // caption's characters alive until AddText returns.
        const WideString caption = iCaption >= 0 ? Text(iCaption) : WideString();
        m_list.AddText(iCaption >= 0 ? caption.c_str() : nullptr, text.c_str(), CAPTION_PALETTE,
                       uiPalette, 0);
    }
    // Looser than m_fIdentified: the spell lines also appear on an unidentified item once its
    // spell is known.
    bool SpellKnownOrIdentified() const { return m_fIdentified || m_item.fSpellKnown; }
    WideString SpellName(UINT32 uiSpell) const;
    INT32 SpellLevelOf(UINT32 uiSpell) const;

    void Damage();
    void Slots();
    void Curse();
    void Specials();
    void ArmorBonus();
    void Skills();
    void AttackModes();
    void Spell();
    void Charges();
    void Regeneration();
    void Bonuses();
    void Resistances();
    void Gender();
    void Requirements();
    void ScrollKnowledge();
    void Description();

    // The list, item and record are held by reference and must outlive the writer. FillInfoList
    // uses it as a temporary within one statement, which meets that.
    dvTextList& m_list;
    const PCItem& m_item;
    const ItemDBRecord& m_r;
    // May be null; the lines that depend on a character are then left out or take their plain
    // form.
    const PCRecord* m_pPC;
    bool m_fIdentified;
};

WideString FactWriter::SpellName(UINT32 uiSpell) const
{
    const UINT8* pSpell = GetObjectServices().SpellTableRecordImage(uiSpell);
    // A spell without a record yields an empty name, so the line is still written.
    return pSpell ? SpellRecordName(pSpell) : WideString();
}

INT32 FactWriter::SpellLevelOf(UINT32 uiSpell) const
{
    const UINT8* pSpell = GetObjectServices().SpellTableRecordImage(uiSpell);
    return pSpell ? SpellRecordInt(pSpell, SPELL_FIELD_LEVEL) : 0;
}

void FactWriter::Damage()
{
    const INT32 iBase = m_r.Damage.sBonus;
    const INT32 iCount = m_r.Damage.ubNumber;
    // Nothing is shown before identification or when the lowest damage would be zero or less; a
    // bonus of -1 with one die gives 0 and so no line.
    if (!m_fIdentified || iBase + iCount <= 0)
        return;
    // Group A items with a bonus show it as a percentage, 2 becoming "+20%". Others show the range
    // of the roll: bonus 2 with one die of 6 sides gives "3 - 8". A group A item without a bonus
    // falls through to the range as well.
    if (ItemIsTypeGroupA(m_item.iItemNo) && iBase != 0)
        Add(2278, Format(u"%+d%%", iBase * 10));
    else
        Add(2278, Format(u"%d - %d", iBase + iCount, iBase + iCount * m_r.Damage.ubSides));
}

void FactWriter::Slots()
{
    // Asks for the mask with all four switches on and does not depend on identification, so the
    // slots are listed for an unknown item too.
    const UINT32 uiMask = ItemAllowedSlots(m_item.iItemNo, true, true, true, true);
    TextJoiner names;
    for (UINT32 uiBit = 0; uiBit < 16; ++uiBit)
        if (NameableSlotBit(uiBit) && HasSlotBit(uiMask, uiBit))
            names.Add(Text(static_cast<INT32>(SLOT_NAME_FIRST + uiBit)));
    if (!names.Empty())
        Add(2275, names.Text());
}

void FactWriter::Curse()
{
    // Ammunition and items without a default slot get no curse line.
    if (ItemDefaultSlot(m_item.iItemNo) == BAD_INDEX || m_r.ubType == ITEM_TYPE_AMMO)
        return;
    // The order matters: whether the curse is known is asked first, so an unknown item never
    // reveals its state. Lifted is tested only for a cursed item, and just a curse still in force
    // gets the warning palette.
    if (!m_item.fCurseKnown)
        Add(2299, Text(2298));
    else if (!m_r.fCursed)
        Add(2299, Text(2297));
    else if (m_item.fCurseLifted)
        Add(2299, Text(2295));
    else
        Add(2299, Text(2296), WARNING_PALETTE);
}

void FactWriter::Specials()
{
    // Does not test identification itself; WriteAll calls it for identified items only.
    TextJoiner parts;
    for (UINT32 i = 0; i < ITEM_SPECIAL_ATTACK_COUNT; ++i)
    {
        if (m_r.ubSpecialAttack[i] == 0)
            continue;
        WideString part = Text(static_cast<INT32>(SPECIAL_NAME_FIRST + i)) + u" " +
                          Format(u"%d%%", m_r.ubSpecialAttack[i]);
        // Poison alone also shows its strength: a 25% chance with strength 3 ends in "25% (", the
        // text 2259 and " 3)".
        if (i == POISON_SPECIAL)
            part += u" (" + Text(2259) + Format(u" %d)", m_r.ubSpecialStrength);
        parts.Add(part);
    }
    if (!parts.Empty())
        Add(2260, parts.Text());
}

void FactWriter::ArmorBonus()
{
    if (!m_fIdentified)
        return;
    // A shield worn by the character shows its own modifier and then the sum of the other worn
    // shields. With +2 on this one and +1 on another, iSum is 3 and the line starts "+2, +1". The
    // subtraction relies on this item being among the slots summed. A worn shield gets its line
    // even when the modifier is 0.
    if (m_r.ubType == ITEM_TYPE_SHIELD && m_pPC != nullptr && PCItemInWornSlot(m_pPC, &m_item))
    {
        INT32 iSum = 0;
        for (UINT32 uiSlot : SHIELD_AC_SLOTS)
        {
            // A slot whose item has no record, or is no shield, adds nothing.
            const ItemDBRecord* pWorn = ItemRecord(m_pPC->EquippedItem[uiSlot].iItemNo);
            if (pWorn != nullptr && pWorn->ubType == ITEM_TYPE_SHIELD)
                iSum += pWorn->bArmorModifier;
        }
        Add(2269, Format(u"%+d, %+d %s", m_r.bArmorModifier, iSum - m_r.bArmorModifier,
                         DialogGameText(1064)));
    }
    else if (m_r.bArmorModifier != 0)
        Add(2269, Format(u"%+d", m_r.bArmorModifier));
}

void FactWriter::Skills()
{
    // An item can name two skills, one found by ItemUseSkill and one in its record, with -1 for
    // none. Both are joined by a comma, a single one stands alone, and with neither the line is
    // dropped.
    const INT32 iSkill = ItemUseSkill(&m_r);
    const INT32 iSecond = m_r.bSkill;
    if (iSkill != -1 && iSecond != -1)
        Add(2246, Text(static_cast<INT32>(SKILL_NAME_FIRST) + iSkill) + u", " +
                      Text(static_cast<INT32>(SKILL_NAME_FIRST) + iSecond));
    else if (iSkill != -1 || iSecond != -1)
        Add(2246, Text(static_cast<INT32>(SKILL_NAME_FIRST) + (iSkill != -1 ? iSkill : iSecond)));
}

void FactWriter::AttackModes()
{
    TextJoiner names;
    for (UINT32 uiBit = 0; uiBit <= 8; ++uiBit)
        if ((m_r.usAttackModes >> uiBit) & 1)
            names.Add(Text(static_cast<INT32>(ATTACK_MODE_NAME_FIRST + 2 * uiBit)));
    if (!names.Empty())
        Add(2261, names.Text());
}

void FactWriter::Spell()
{
    if (!SpellKnownOrIdentified() || m_r.ubSpellNumber == SPELL_NONE)
        return;
    const WideString name = SpellName(m_r.ubSpellNumber);
    const UINT8 ubType = m_r.ubType;
    // These three types show the bare spell name; the others add the power. The spell's level
    // follows for ITEM_TYPE_SCROLL_BOOK alone.
    if (ubType == 13 || ubType == 14 || ubType == ITEM_TYPE_SCROLL_BOOK)
        Add(2280, name);
    else
        Add(2280, Format(u"%s (Pwr %d)", name.c_str(), m_r.ubPower));
    if (ubType == ITEM_TYPE_SCROLL_BOOK)
        Add(2281, Format(u"%d", SpellLevelOf(m_r.ubSpellNumber)));
}

void FactWriter::Charges()
{
    if (!m_fIdentified)
        return;
    // The caption depends on the kind as well: kind k uses text 1264 + k. Kinds not handled below
    // write no line.
    const INT32 iCaption = static_cast<INT32>(CHARGE_CAPTION_FIRST) + m_r.ubMultiKind;
    if (m_r.ubMultiKind == MULTI_CHARGED)
        Add(iCaption, Format(u"%d", m_item.ubCharges));
    else if (m_r.ubMultiKind == MULTI_CHARGED_MAX || m_r.ubMultiKind == MULTI_RELOADABLE)
        Add(iCaption,
            Format(u"%d/%d", m_item.ubCharges,
                   m_r.CountDice.sBonus + m_r.CountDice.ubSides * m_r.CountDice.ubNumber));
}

void FactWriter::Regeneration()
{
    if (!m_fIdentified)
        return;
    // The order fixes the captions, which come in gain and loss pairs: 2263 and 2264 for hit
    // points, 2265 and 2266 for stamina, 2267 and 2268 for the last value. A value of 0 writes
    // nothing.
    const INT8 abValues[] = {m_r.bHPRegen, m_r.bStaminaRegen, m_r.bSPRegen};
    for (INT32 i = 0; i < 3; ++i)
    {
        const INT32 iValue = abValues[i];
        if (iValue > 0)
            Add(2263 + 2 * i, Format(u"%+d", iValue));
        else if (iValue < 0)
            Add(2264 + 2 * i, Format(u"%d", iValue));
    }
}

void FactWriter::Bonuses()
{
    if (!m_fIdentified)
        return;
    struct Bonus
    {
        ItemBonus bonus;
        INT32 iFirstName;
        INT32 iCaptionUp;
    };
    // Each caption number is that of a gain; the next number is used for a loss, so a skill
    // penalty takes 2244.
    const Bonus bonuses[] = {{m_r.AttributeBonus, static_cast<INT32>(ATTRIBUTE_NAME_FIRST), 2241},
                             {m_r.SkillBonus, static_cast<INT32>(SKILL_NAME_FIRST), 2243}};
    for (const Bonus& b : bonuses)
    {
        // Either an index of -1 or an amount of 0 means there is no bonus; the index test also
        // keeps -1 from being added to the first name.
        if (b.bonus.bIndex == -1 || b.bonus.bAmount == 0)
            continue;
        const WideString name = Text(b.iFirstName + b.bonus.bIndex);
        if (b.bonus.bAmount > 0)
            Add(b.iCaptionUp, Format(u"%s %+d", name.c_str(), b.bonus.bAmount));
        else
            Add(b.iCaptionUp + 1, Format(u"%s %d", name.c_str(), b.bonus.bAmount));
    }
}

void FactWriter::Resistances()
{
    if (!m_fIdentified)
        return;
    TextJoiner parts;
    for (UINT32 i = 0; i < ITEM_RESISTANCE_COUNT; ++i)
    {
        // The byte is read as signed, so 250 counts as -6. Only values above zero are listed;
        // weaknesses get no line.
        const INT32 iValue = static_cast<INT8>(m_r.ubResistance[i]);
        if (iValue > 0)
            parts.Add(Format(u"%d%%", iValue) + u" vs. " +
                      Text(static_cast<INT32>(RESIST_NAME_FIRST + i)));
    }
    if (!parts.Empty())
        Add(2249, parts.Text());
}

void FactWriter::Gender()
{
    // Value 3 writes no line. Of the rest, 1 and 0 have texts of their own and anything else takes
    // text 2319.
    if (m_r.ubGender == 3)
        return;
    Add(2289, Text(m_r.ubGender == 1 ? 2318 : m_r.ubGender == 0 ? 2320 : 2319));
}

void FactWriter::Requirements()
{
    // Gathers attribute, skill and spell tier requirements into one line. Identification is not
    // needed for it.
    TextJoiner parts;
    for (const ItemRequirement& need : m_r.AttributeRequirement)
        if (static_cast<UINT8>(need.bIndex) != REQUIREMENT_NONE)
            parts.Add(
                Text(static_cast<INT32>(ATTRIBUTE_NAME_FIRST) + static_cast<UINT8>(need.bIndex)) +
                Format(u" %d", need.ubMinimum));
    for (const ItemRequirement& need : m_r.SkillRequirement)
        if (static_cast<UINT8>(need.bIndex) != REQUIREMENT_NONE)
            parts.Add(Text(static_cast<INT32>(SKILL_NAME_FIRST) + static_cast<UINT8>(need.bIndex)) +
                      Format(u" %d", need.ubMinimum));
    // Use types 6 and 8 require a spell tier, introduced by text 2300 or 2301. The tier is looked
    // up only when the item has a spell.
    if (m_r.ubUseType == 6 || m_r.ubUseType == 8)
    {
        // A spell-casting use of an item without a spell is a fault of the
        // item database: the tier part is left out rather than stopping.
        if (m_r.ubSpellNumber == SPELL_NONE)
            DEBUG_MSG(FormatString("AssayDialog: ERROR - item %d needs a spell (uiSpell != "
                                   "SPELL_NONE)",
                                   m_item.iItemNo));
        else
            parts.Add(Text(m_r.ubUseType == 6 ? 2300 : 2301) +
                      Format(u" %ld", static_cast<long>(GetObjectServices().GetSpellTableTier(
                                          m_r.ubSpellNumber))));
    }
    if (!parts.Empty())
        Add(2290, parts.Text());
}

void FactWriter::ScrollKnowledge()
{
    if (m_r.ubType != ITEM_TYPE_SCROLL_BOOK || !SpellKnownOrIdentified() || m_pPC == nullptr)
        return;
    const UINT32 uiSpell = m_r.ubSpellNumber;
    // The range test must come before the status array is read. A known spell wins over a
    // forbidden one, and a scroll the character could still learn from gets no line at all.
    if (uiSpell < SPELL_COUNT && m_pPC->iSpellStatus[uiSpell] == SPELL_KNOWN)
        Add(-1, Text(2283), GOOD_PALETTE);
    else if (!GetCombatServices().SpellAllowedForProfession(m_pPC, uiSpell) &&
             GetCombatServices().ItemIsSpellScroll(&m_item))
        Add(-1, Text(2282), WARNING_PALETTE);
}

void FactWriter::Description()
{
    if (!m_fIdentified)
        return;
    // ReadMSGString is given no length, so the buffer has to keep this size.
    WCHAR16 wzText[MSG_STRING_BUFFER_SIZE];
    if (ReadMSGString(ITEM_DESC_DATABASE, m_item.iItemNo, wzText, nullptr, nullptr) &&
        wzText[0] != 0)
        Add(2317, wzText);
}

void FactWriter::WriteAll()
{
    // The order of the calls is the order of the lines in the list. Some facts are held back until
    // identification here and others inside their own method, so a new line must bring its own
    // test.
    Damage();
    if (m_fIdentified && m_r.bToHitModifier != 0)
        Add(2229, Format(u"%+d", m_r.bToHitModifier));
    if (m_fIdentified && m_r.bInitiativeModifier != 0)
        Add(2223, Format(u"%+d", m_r.bInitiativeModifier));
    Slots();
    Curse();
    if (m_r.ubFlags & ITEM_FLAG_TWO_HANDED)
        Add(2321, Text(1257));
    if (m_fIdentified)
        Specials();
    // Here -1 means none, and 0 is a valid index.
    if (m_fIdentified && m_r.bDoubleDamageAgainst != -1)
        Add(2262, Text(static_cast<INT32>(SLAYING_NAME_FIRST) + m_r.bDoubleDamageAgainst));
    ArmorBonus();
    if (m_r.ubArmorWeightClass != 0)
        Add(2279, Text(static_cast<INT32>(ARMOR_CLASS_NAME_FIRST) + m_r.ubArmorWeightClass));
    const UINT8 ubType = m_r.ubType;
    // Only the types 0..3, 17 and 18 get a range line.
    if (ubType <= 3 || ubType == 17 || ubType == 18)
        Add(2277, Text(static_cast<INT32>(RANGE_NAME_FIRST) + m_r.ubExtraRange));
    Skills();
    AttackModes();
    Spell();
    Charges();
    Regeneration();
    Bonuses();
    Resistances();
    Gender();
    Requirements();
    ScrollKnowledge();
    if (m_r.ubMaxPerSlot != 0)
        Add(2294, Format(u"%d", m_r.ubMaxPerSlot));
    Description();
}
} // namespace

// ---- the dialog --------------------------------------------------------------

AssayDialog::AssayDialog(PCItem* pShownItem, PCRecord* pForCharacter)
    : pItem(pShownItem), pCharacter(pForCharacter)
{
    // The item and character pointers are kept but never deleted by this class, so both must
    // outlive the dialog. The item must not be null, while the character may be.
    SetSize(ASSAY_WIDTH, ASSAY_HEIGHT);
    SetBackground(ASSAY_BACKGROUND_FILE, 0);
}

AssayDialog::~AssayDialog()
{
    // The qualified name states which version runs; a virtual call from a destructor could not
    // reach a derived class either.
    AssayDialog::Release();
}

void AssayDialog::DeleteButtons()
{
    for (dvButton*& pButton : apButtons)
    {
        delete pButton;
        // Clearing the pointer makes a second call harmless and lets Create see from apButtons[0]
        // that the buttons have to be made again.
        pButton = nullptr;
    }
}

void AssayDialog::DeleteLabels()
{
    for (TextLabel*& pLabel : apLabels)
    {
        delete pLabel;
        pLabel = nullptr;
    }
}

void AssayDialog::Release()
{
    // The info list is left alone here, and Create fills it only while it is empty, so its lines
    // are not added twice.
    CDialog::Release();
    ScrollBar.Release();
    DeleteButtons();
    DeleteLabels();
}

INT32 AssayDialog::ProfessionButton(INT32 iProfession)
{
    // Button numbers do not follow the profession order throughout: profession 8 sits on button
    // 15. A number outside 0..14 answers -1.
    if (iProfession < 0 || iProfession >= PROFESSION_COUNT)
        return -1;
    return PROFESSION_ICON_PLACES[static_cast<size_t>(iProfession)].iButton;
}

INT32 AssayDialog::RaceButton(INT32 iRace) const
{
    if (iRace >= 0 && iRace < FIXED_RACE_COUNT)
        return RACE_ICON_PLACES[static_cast<size_t>(iRace)].iButton;
    if (!IsRecruitRace(iRace))
        return -1;
    // The button of a recruitable race depends on where it stands in the status list: race 13 on
    // place 1 uses table row 12, which is button 27. A race not in the list answers -1, which
    // callers must test before indexing.
    for (INT32 p = 0; p < RECRUIT_PLACES; ++p)
        if (RecruitRaces()[p] == iRace)
            return RACE_ICON_PLACES[static_cast<size_t>(FIXED_RACE_COUNT + p)].iButton;
    return -1;
}

bool AssayDialog::CreateButtons()
{
    // All buttons are allocated before any is set up, so the code below can index apButtons
    // without null tests.
    for (dvButton*& pButton : apButtons)
    {
        pButton = new (std::nothrow) dvButton;
        if (pButton == nullptr)
        {
            DeleteButtons();
            return false;
        }
    }
    struct Made
    {
        INT32 iButton;
        INT32 x, y;
    };
    auto make = [&](INT32 i, const char* zFile, const INT32* f, dvButtonCallbackFn pfnLeft,
                    bool fToggle, INT8 bPriority, INT32 iHelp)
    {
        // The five frames are passed in the order given at ButtonLook::aiFrames.
        return apButtons[i]->Create(zFile, f[0], f[1], f[2], f[3], f[4], pfnLeft, nullptr, fToggle,
                                    bPriority, iHelp);
    };
    // Indexed by button number. Every entry must be filled by the loops below: one left at its
    // zero values would name button 0 and move it to the dialog's corner.
    std::array<Made, ASSAY_BUTTON_COUNT> places{};
    bool fMade = true;
    // Each loop stops at the first button that cannot be made, and one place below then deletes
    // them all.
    for (size_t i = 0; i < PAGE_BUTTONS.size() && fMade; ++i)
    {
        const ButtonLook& look = PAGE_BUTTONS[i];
        fMade = make(static_cast<INT32>(i), look.zFile, look.aiFrames, look.pfnLeft, look.fToggle,
                     look.bPriority, look.iHelp);
        places[i] = {static_cast<INT32>(i), look.x, look.y};
    }
    for (INT32 c = 0; c < PROFESSION_COUNT && fMade; ++c)
    {
        const IconPlace& icon = PROFESSION_ICON_PLACES[static_cast<size_t>(c)];
        // Off and on both show the enabled frame, so an icon looks the same in either state and
        // turns gray only when disabled. Without a callback, a click has no action of its own
        // here.
        const INT32 f[5] = {icon.iGray, icon.iOn, -1, icon.iOn, -1};
        fMade = make(icon.iButton, PROFESSION_ICONS, f, nullptr, false, PRIORITY_CONTROL,
                     HELP_PROFESSION_FIRST + c);
        places[static_cast<size_t>(icon.iButton)] = {icon.iButton, icon.x, icon.y};
    }
    for (INT32 r = 0; r < FIXED_RACE_COUNT + RECRUIT_PLACES && fMade; ++r)
    {
        const IconPlace& icon = RACE_ICON_PLACES[static_cast<size_t>(r)];
        INT32 iOn = icon.iOn, iGray = icon.iGray, iHelp = HELP_RACE_FIRST + r;
        if (r >= FIXED_RACE_COUNT)
        {
            // The race on the place decides the frames and the help: race 13 shows frame 22 with
            // help 644 + 13 = 657, while a free place takes race 0's help, 644.
            const INT32 iRace = RecruitRaces()[r - FIXED_RACE_COUNT];
            const RecruitLook look = LookOfRace(iRace);
            iOn = look.iOn;
            iGray = look.iGray;
            iHelp = HELP_RACE_FIRST + (IsRecruitRace(iRace) ? iRace : 0);
        }
        const INT32 f[5] = {iGray, iOn, -1, iOn, -1};
        fMade = make(icon.iButton, RACE_ICONS, f, nullptr, false, PRIORITY_CONTROL, iHelp);
        if (fMade && r >= FIXED_RACE_COUNT)
            apButtons[icon.iButton]->SetRegionEnabled(false);
        places[static_cast<size_t>(icon.iButton)] = {icon.iButton, icon.x, icon.y};
    }
    if (!fMade)
    {
        DeleteButtons();
        return false;
    }
    for (const Made& place : places)
    {
        // Table positions are relative to the dialog. The owner set next is what the click
        // callbacks use to find the dialog.
        apButtons[place.iButton]->SetPosition(x + place.x, y + place.y);
        SetButtonOwner(*apButtons[place.iButton], this);
    }
    return true;
}

bool AssayDialog::CreateLabels()
{
    for (size_t i = 0; i < LABEL_PLACES.size(); ++i)
    {
        apLabels[i] = new (std::nothrow) TextLabel;
        if (apLabels[i] == nullptr)
        {
            // Frees the labels made so far; Create then deletes the buttons too.
            DeleteLabels();
            return false;
        }
        const ControlRect& r = LABEL_PLACES[i].rect;
        apLabels[i]->LabelInit(ControlRect{x + r.x1, y + r.y1, x + r.x2, y + r.y2},
                               DialogGameText(LABEL_PLACES[i].iText), TextFont(), LABEL_FLAGS,
                               LABEL_DEFAULT_SHADE);
    }
    const ItemDBRecord* pRecord = ItemRecord(pItem);
    apLabels[LABEL_NAME]->LabelSetText(ItemDisplayName(pItem, false), TextFont());
    // An item without a record gets an empty type, and WeightText copes with the missing record as
    // well.
    const WideString type =
        pRecord ? Text(static_cast<INT32>(TEXT_TYPE_FIRST) + pRecord->ubType) : WideString();
    apLabels[LABEL_TYPE]->LabelSetText(type.c_str(), TextFont());
    apLabels[LABEL_WEIGHT]->LabelSetText(WeightText(pItem, pRecord).c_str(), TextFont());
    return true;
}

void AssayDialog::FillInfoList()
{
    InfoList.SetRect(
        ControlRect{x + LIST_RECT.x1, y + LIST_RECT.y1, x + LIST_RECT.x2, y + LIST_RECT.y2},
        TextFont(), 0);
    // Without a record the list stays empty, and the rest of the dialog still works.
    const ItemDBRecord* pRecord = ItemRecord(pItem);
    if (pRecord != nullptr)
        FactWriter(InfoList, *pItem, *pRecord, pCharacter).WriteAll();
    InfoList.fChanged = 1;
}

void AssayDialog::ShowProfessionIcons(bool fShow)
{
    const ItemDBRecord* pRecord = ItemRecord(pItem);
    // Bit c stands for profession c, so a mask of 5 enables the professions 0 and 2. Without a
    // record the mask is 0 and every icon is gray.
    const UINT16 usMask = pRecord ? pRecord->usProfessionMask : 0;
    for (INT32 c = 0; c < PROFESSION_COUNT; ++c)
        ShowIcon(apButtons[ProfessionButton(c)], fShow, (usMask >> c) & 1);
}

void AssayDialog::ShowRaceIcons(bool fShow)
{
    const ItemDBRecord* pRecord = ItemRecord(pItem);
    // The low 16 bits are enough for the races 0..15 tested below.
    const UINT16 usMask = pRecord ? static_cast<UINT16>(pRecord->uiRaceMask) : 0;
    for (INT32 r = 0; r < FIXED_RACE_COUNT; ++r)
        ShowIcon(apButtons[RaceButton(r)], fShow, (usMask >> r) & 1);
    for (INT32 r = RECRUIT_RACE_FIRST; r <= RECRUIT_RACE_LAST; ++r)
    {
        const INT32 iButton = RaceButton(r);
        // A recruitable race not in the status list has no button and is skipped.
        if (iButton != -1)
            ShowIcon(apButtons[iButton], fShow, (usMask >> r) & 1);
    }
}

void AssayDialog::ShowChosenPage()
{
    const bool fProfessions = gfAssayProfessionsTab == 1;
    apButtons[ASSAY_PROFESSIONS_PAGE]->SetRegionEnabled(fProfessions);
    ShowProfessionIcons(fProfessions);
    apButtons[ASSAY_RACES_PAGE]->SetRegionEnabled(!fProfessions);
    ShowRaceIcons(!fProfessions);
    // Only the chosen tab is switched on; the other keeps the state its creation gave it.
    apButtons[fProfessions ? ASSAY_PROFESSIONS_TAB : ASSAY_RACES_TAB]->SetOn(true);
}

UINT32 AssayDialog::Create()
{
    // The base's update creates again while its window is missing: what
    // stands already is not made twice.
    if (apButtons[0] != nullptr)
        return uiStatus;
    CDialog::Create();
    fPictureDirty = 1;
    // Must come before the scroll bar is placed, which takes its range and step from the list's
    // text and line height.
    if (InfoList.ItemCount() == 0)
        FillInfoList();
    const ScrollBarDesc desc{SCROLL_ARROW_FILE, ASSAY_BACKGROUND_FILE, SCROLL_TRACK_FRAME,
                             AssayScrollChanged};
    // The bar may remain from an earlier attempt that failed at the buttons or labels; it is then
    // used again.
    if (!ScrollBar.fCreated && !ScrollBar.Create(desc))
        return uiStatus = DIALOG_NO_WINDOW;
    ScrollBar.SetPosition(x + SCROLL_X, y + SCROLL_Y, InfoList.GetTextHeight(), 0,
                          InfoList.GetLineHeight(), SCROLL_PAGE);
    // AssayScrollChanged finds the dialog through this owner.
    ScrollBar.pOwner = this;
    if (!CreateButtons())
        return uiStatus = DIALOG_NO_WINDOW;
    if (!CreateLabels())
    {
        // Without this a later Create would see apButtons[0] set and return early, leaving the
        // dialog without labels.
        DeleteButtons();
        return uiStatus = DIALOG_NO_WINDOW;
    }
    ShowChosenPage();
    return DIALOG_OK;
}

void AssayDialog::DrawPicture()
{
    const INT32 iImage = GetItemCursorImage(pItem->iItemNo);
    BltVideoObjectEx(FRAME_BUFFER, iImage, 0, 0, x + PICTURE_X, y + PICTURE_Y, BLT_TRANSPARENT, 0);
    // Drawn after the item's image and at the same position, so that it lies on top.
    if (!pItem->fIdentified)
        BltVideoObjectEx(FRAME_BUFFER, IMAGE_UNIDENTIFIED_OVERLAY, 0, 0, x + PICTURE_X,
                         y + PICTURE_Y, BLT_TRANSPARENT, 0);
}

void AssayDialog::Update()
{
    if (uiFlags & DIALOG_NEEDS_UPDATE)
    {
        // A creation that failed before is tried again here, which is why the marking below must
        // cope with null buttons and labels.
        if (!fCreated)
            Create();
        fPictureDirty = 1;
        InfoList.fScrolled = 1;
        ScrollBar.fDirty = 1;
        for (dvButton* pButton : apButtons)
            MarkDirty(pButton);
        for (TextLabel* pLabel : apLabels)
            if (pLabel)
                pLabel->fDirty = 1;
        CDialog::Update();
    }
    // The picture has no control of its own to track changes, so this flag plays that part.
    if (fPictureDirty)
    {
        DrawPicture();
        fPictureDirty = 0;
    }
    // Buttons are drawn by index, which puts the page backgrounds under the tabs and icons. Labels
    // and list come afterwards because the list's frame is itself one of the buttons.
    for (dvButton* pButton : apButtons)
        if (pButton)
            pButton->Draw();
    for (TextLabel* pLabel : apLabels)
        if (pLabel)
            pLabel->LabelDraw(0, false, FRAME_BUFFER);
    InfoList.Draw(false);
    ScrollBar.Draw(false);
}

void AssayDialog::OnWheel(INT32 iNotches)
{
    // One line per notch, positive counts going up: -3 skips this loop and gives three LineDown
    // calls below. Zero does nothing.
    for (; iNotches > 0; --iNotches)
        ScrollBar.LineUp();
    for (; iNotches < 0; ++iNotches)
        ScrollBar.LineDown();
}

// ---- callbacks ----------------------------------------------------------------

namespace
{
// Switches the chosen tab on and the other off, each redrawn when it changes.
void ChooseTab(AssayDialog* pDialog, INT32 iChosen, INT32 iOther)
{
    // The two tabs are separate toggle buttons, so it is this function that keeps exactly one of
    // them on.
    dvButton* pChosen = pDialog->apButtons[iChosen];
    dvButton* pOther = pDialog->apButtons[iOther];
    if (!pChosen->IsOn())
        pChosen->SetOn(true);
    if (pOther->IsOn())
        pOther->SetOn(false);
}
} // namespace

void AssayShowProfessions(dvButton* pButton)
{
    auto* pDialog = ButtonOwner<AssayDialog>(pButton);
    if (pDialog == nullptr)
        return;
    ChooseTab(pDialog, ASSAY_PROFESSIONS_TAB, ASSAY_RACES_TAB);
    // Remembered beyond this dialog, for ShowChosenPage of the next one.
    gfAssayProfessionsTab = 1;
    pDialog->apButtons[ASSAY_PROFESSIONS_PAGE]->SetRegionEnabled(true);
    pDialog->ShowProfessionIcons(true);
    pDialog->apButtons[ASSAY_RACES_PAGE]->SetRegionEnabled(false);
    pDialog->ShowRaceIcons(false);
    // The icons were already marked by ShowIcon; the pages and the tab that was left still need
    // it.
    for (INT32 i : {ASSAY_PROFESSIONS_PAGE, ASSAY_RACES_PAGE, ASSAY_RACES_TAB})
        MarkDirty(pDialog->apButtons[i]);
}

void AssayShowRaces(dvButton* pButton)
{
    auto* pDialog = ButtonOwner<AssayDialog>(pButton);
    if (pDialog == nullptr)
        return;
    ChooseTab(pDialog, ASSAY_RACES_TAB, ASSAY_PROFESSIONS_TAB);
    // Mirror of AssayShowProfessions: a change to one needs the same change in the other, or the
    // pages and the stored tab drift apart.
    gfAssayProfessionsTab = 0;
    pDialog->apButtons[ASSAY_PROFESSIONS_PAGE]->SetRegionEnabled(false);
    pDialog->ShowProfessionIcons(false);
    pDialog->apButtons[ASSAY_RACES_PAGE]->SetRegionEnabled(true);
    pDialog->ShowRaceIcons(true);
    for (INT32 i : {ASSAY_PROFESSIONS_PAGE, ASSAY_RACES_PAGE, ASSAY_PROFESSIONS_TAB})
        MarkDirty(pDialog->apButtons[i]);
}

void AssayCloseClicked(dvButton* pButton)
{
    // Only clears the open flag; the dialog is not deleted from inside its own button's callback.
    if (auto* pDialog = ButtonOwner<AssayDialog>(pButton))
        pDialog->fOpen = 0;
}

void AssayScrollChanged(dvScrollBar* pBar, INT32 iTop)
{
    auto* pDialog = ScrollBarOwner<AssayDialog>(pBar);
    if (pDialog == nullptr)
        return;
    pDialog->InfoList.ScrollToLine(iTop);
    // The frame is drawn before the list in Update, so the old lines are covered before the
    // scrolled ones appear.
    MarkDirty(pDialog->apButtons[ASSAY_LIST_FRAME]);
    pDialog->InfoList.fScrolled = 1;
}
