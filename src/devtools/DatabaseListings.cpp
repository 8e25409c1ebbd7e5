// The full listings of the monster and item databases: every field of every
// record that is not deleted, as plain text in the game directory.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "devtools/DevReportFile.h"
#include "devtools/DeveloperReports.h"
#include "devtools/ThingEditorShared.h"
#include "game/AttributesSkills.h"
#include "game/CharGeneration.h"
#include "game/Gameloop.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/PCItem.h"
#include "game/UtilityFunctions.h"
#include "objects/MissileTable.h"
#include "objects/SpellTable.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "render/3dapi.h"
#include "ui/PopupMessageBox.h"

namespace
{
// These are first text numbers of groups of names; a record's value is added to reach its own
// name, so monster type 3 reads text 1403.
constexpr UINT32 kListTextMonsterType = 1400;
constexpr UINT32 kListTextAttribute = 628;
constexpr UINT32 kListTextSkill = 738;
constexpr UINT32 kListTextRealm = 779;
constexpr UINT32 kListTextRace = 644;
constexpr UINT32 kListTextGender = 727;
constexpr UINT32 kListTextRange = 1307;
// Names of this group stand at every second number: mode 2 reads text 1315.
constexpr UINT32 kListTextAttackMode = 1311; // + 2 x mode
constexpr UINT32 kListTextSpecialAttack = 1330;
constexpr UINT32 kListTextWeaponName = 1464;
constexpr UINT32 kListTextAttackType = 1561; // + 2 x type
constexpr UINT32 kListTextGroupAttack = 1597;
constexpr UINT32 kListTextUsageType = 1269; // + 2 x type
constexpr UINT32 kListTextArmorWeight = 1289;
constexpr UINT32 kListTextMultiKind = 1264;
// Indexed by the bit number of an item's flags; bits 4 and 7 share one text.
constexpr UINT32 kListItemFlagTexts[8] = {1255, 1256, 1257, 1258, 627, 1260, 1261, 627};
// Monster attributes 0 to 4 are named as the character attributes 0, 1, 4, 5, 6.
constexpr UINT32 kListMonsterAttributeNames[MONSTER_ATTR_COUNT] = {0, 1, 4, 5, 6};
// Indexed by the bit number of a monster's flags. A null name keeps its bit out of the listing.
constexpr const char* kListMonsterFlagNames[8] = {
    "Is NPC", "Has Shield", "Can Protect in Combat", nullptr, "Auto-Identified", "Bit 5",
    "Bit 6",  "Bit 7"};
constexpr const char* kListActionNames[5] = {"Attack", "Defend", "Spell", "Group Attack", "Flee"};
// One weight per spell slot. The ten add up to 100, which lets ListMonsterSpells print their sums
// as percentages.
constexpr UINT32 kListSpellSlotWeights[10] = {5, 5, 5, 10, 10, 10, 10, 15, 15, 15};
// The name of hit location (row) for body type (column).
constexpr UINT32 kListLocationTexts[7][6] = {
    {1372, 1379, 1386, 1372, 1393, 1394}, {1373, 1380, 1387, 1373, 1394, 1397},
    {1374, 1381, 1388, 1374, 1374, 1374}, {1375, 1382, 1389, 1375, 1395, 1398},
    {1376, 1383, 1390, 1376, 1396, 1399}, {1377, 1384, 1391, 1384, 1376, 1376},
    {1378, 1385, 1392, 1378, 1372, 1373}};
// Must match the column count of the location table, as ListLocationName checks the body type
// against it before indexing.
constexpr UINT32 kListBodyTypes = 6;
// A location whose chance is this high or higher is listed without a name.
constexpr UINT32 kListNamelessLocation = 100;
constexpr UINT32 kListAttackModes = 9;
constexpr UINT32 kListResistances = 6;
constexpr UINT32 kListStrikeKinds = 5;
// The index of the one special attack that is printed with its strength.
constexpr UINT32 kListSpecialWithStrength = 2;
constexpr UINT32 kListLocationsPerLine = 4;
constexpr UINT32 kListRuleWidth = 85;
constexpr UINT8 kListNoNPC = 250;
constexpr INT32 kListProfessions = 15;
// With fewer allowed professions than this the allowed ones are named, otherwise the excluded
// ones; see ListItemAllowed.
constexpr INT32 kListProfessionsForOnly = 8;
constexpr INT32 kListRaces = 16;
constexpr INT32 kListRacesForOnly = 9;
// The gender value that puts no limit on the user and so prints no line.
constexpr UINT8 kListAnyGender = 3;
// Weights are stored in tenths: 125 is printed as 12.5.
constexpr double kListTenths = 0.1;
constexpr const char* kListMonsterEntry = "PrintNewMonsterDatabase";
constexpr const char* kListItemEntry = "PrintNewItemDatabase";

std::string ListText(UINT32 uiNumber)
{
    return FormatToString("%ls", GameTextOrEmpty(uiNumber));
}

std::string ListName(const void* pName, size_t uiCapacity)
{
    return FormatToString("%ls", DevBoundedName(pName, uiCapacity).c_str());
}

// The length search stops at the capacity, so a name that fills its whole field without a
// terminator is not read past the end.
std::string ListNarrow(const char* pText, size_t uiCapacity)
{
    return std::string(pText, strnlen(pText, uiCapacity));
}

std::string ListRule()
{
    return std::string(kListRuleWidth, '=') + "\n";
}

// A dice value: one number when the dice have one value, else the dice with
// their range and mean.
std::string ListDice(const char* zCaption, const Dice& dice)
{
    // Each die shows at least 1, so the lowest total is the bonus plus the number of dice. 2d6 + 3
    // gives 5 to 15 with a mean of 10.0.
    const INT32 iMin = dice.sBonus + dice.ubNumber;
    const INT32 iMax = dice.sBonus + dice.ubNumber * dice.ubSides;
    // Happens with no dice at all or with dice of one side, where a range would say nothing.
    if (iMin == iMax)
        return FormatToString("%s: %d\n", zCaption, iMin);
    return FormatToString("%s: %dd%d + %d (%d - %d, Avg. %.1f)\n", zCaption, INT32(dice.ubNumber),
                          INT32(dice.ubSides), INT32(dice.sBonus), iMin, iMax, (iMin + iMax) * 0.5);
}

// Keeps the dice form even when there is one possible value: 1d1 + 4 is printed with the range 5 -
// 5, where ListDice would print just 5.
std::string ListFullDice(const char* zCaption, const Dice& dice)
{
    const INT32 iMin = dice.sBonus + dice.ubNumber;
    const INT32 iMax = dice.sBonus + dice.ubNumber * dice.ubSides;
    return FormatToString("%s: %dd%d + %d (%d - %d, Avg. %.1f)\n", zCaption, INT32(dice.ubNumber),
                          INT32(dice.ubSides), INT32(dice.sBonus), iMin, iMax, (iMin + iMax) * 0.5);
}

// True when one of the three parts is not zero, so a bare bonus without dice counts as set.
bool ListDiceSet(const Dice& dice)
{
    return dice.sBonus != 0 || dice.ubNumber != 0 || dice.ubSides != 0;
}

// A caption and parts joined by a separator; the line ends only when
// something was listed.
class DevListLine
{
  public:
    DevListLine(std::string caption, std::string separator)
        : m_text(std::move(caption)), m_separator(std::move(separator))
    {
    }
    // The separator goes in front of the new part and is dropped for the first one. Callers can
    // therefore pass a different separator per part, such as a line break.
    void Add(const std::string& part, const std::string& separator)
    {
        if (m_uiParts > 0)
            m_text += separator;
        m_text += part;
        ++m_uiParts;
    }
    void Add(const std::string& part) { Add(part, m_separator); }
    UINT32 Parts() const { return m_uiParts; }
    std::string Text() const { return m_uiParts > 0 ? m_text + "\n" : m_text; }

  private:
    std::string m_text;
    std::string m_separator;
    UINT32 m_uiParts = 0;
};

std::string ListAttackModeName(UINT32 uiMode)
{
    return ListText(kListTextAttackMode + 2 * uiMode);
}

// Bit m of the mask stands for mode m, so 0x5 lists modes 0 and 2. Bits from 9 up are ignored.
std::string ListAttackModesLine(const char* zCaption, UINT16 usModes)
{
    DevListLine line(zCaption, ", ");
    for (UINT32 m = 0; m < kListAttackModes; ++m)
        if ((usModes & (1u << m)) != 0)
            line.Add(ListAttackModeName(m));
    return line.Text();
}

// Monster attacks and items share this, so the chance arrays of both must hold at least
// ITEM_SPECIAL_ATTACK_COUNT entries. A chance of 0 leaves the attack out.
std::string ListSpecialAttacksLine(const char* zCaption, const UINT8* pChances, UINT8 ubStrength)
{
    DevListLine line(zCaption, ", ");
    for (UINT32 i = 0; i < ITEM_SPECIAL_ATTACK_COUNT; ++i)
    {
        if (pChances[i] == 0)
            continue;
        std::string part =
            FormatToString("%s %d%%", ListText(kListTextSpecialAttack + i).c_str(), pChances[i]);
        if (i == kListSpecialWithStrength)
            part += FormatToString(" (Strength %d)", INT32(ubStrength));
        line.Add(part);
    }
    return line.Text();
}

// A number with no table entry is printed as the number itself, so that the report still shows
// what the record holds.
std::string ListMissileName(INT32 iMissile)
{
    const MissileTableRecord* pMissile = MissileTableEntry(iMissile);
    if (pMissile == nullptr)
        return FormatToString("%d", iMissile);
    return ListNarrow(pMissile->acMissileName, sizeof(pMissile->acMissileName));
}

std::string ListSpellName(INT32 iSpell)
{
    const SpellTableRecord* pSpell = SpellTableEntry(iSpell);
    if (pSpell == nullptr)
        return FormatToString("%d", iSpell);
    return ListName(pSpell->awcName, SPELL_NAME_LENGTH);
}

// Falls back to the plain number when no item database is loaded or the number lies outside it.
// Merge sources and monster drops are both named through here.
std::string ListItemNameOf(INT32 iItem)
{
    if (gpItemDB == nullptr || iItem < 0 || UINT32(iItem) >= gXStatus.uiItemsInDatabase)
        return FormatToString("%d", iItem);
    return ListName(gpItemDB[iItem].zName, ITEM_NAME_LENGTH);
}

// Called as the last step of a listing; the paths that fail to open or load return before it, so
// the message appears only after the records were written.
void ListFinished(const char* zEntry)
{
    const WideString text = FormatToWideString(u"%S: FINISHED", zEntry);
    PopupMessageBox(text.c_str(), giGameFonts[FONT_KAR_TEXT], 0, true, false, nullptr);
}

// ---- monsters ----------------------------------------------------------------
std::string ListMonsterNameOf(const MonsterDBRecord& r)
{
    return ListName(r.zName, MONSTER_NAME_LENGTH);
}

// The second argument must be in database order, not in the sorted order of the report, because a
// chum refers to its species by database index.
std::string ListMonsterHeader(const MonsterDBRecord& r, const std::vector<MonsterDBRecord>& byIndex)
{
    std::string text = FormatToString("%s (%s)\n", ListMonsterNameOf(r).c_str(),
                                      ListName(r.zNamePlural, MONSTER_NAME_LENGTH).c_str());
    text += FormatToString("Generic Name: %s (%s)\n",
                           ListName(r.zGenericName, MONSTER_NAME_LENGTH).c_str(),
                           ListName(r.zGenericNamePlural, MONSTER_NAME_LENGTH).c_str());
    // Needs both the NPC bit and a real index; 250 marks a monster without one.
    if ((r.ubFlags & 1u) != 0 && r.ubNPCIndex != kListNoNPC)
        text += FormatToString("NPC, Index #: %d\n", INT32(r.ubNPCIndex));
    if (r.iAlliedFaction != 0)
        text += FormatToString("Allied With: %s\n", FormatToString("%d", r.iAlliedFaction).c_str());
    text += FormatToString("Type: %s, Sex: %s\n", ListText(kListTextMonsterType + r.ubType).c_str(),
                           ListText(kListTextGender + r.ubSex).c_str());
    text += FormatToString("Level: Single %d, Encounter Min/Avg/Max %d/%d/%d\n", INT32(r.ubLevel),
                           INT32(r.ubEncounterLevel[0]), INT32(r.ubEncounterLevel[1]),
                           INT32(r.ubEncounterLevel[2]));
    text += FormatToString("XP Value: %ls\n", DevThousands(MonsterXPValue(&r)).c_str());
    text += ListDice("Number Appearing", r.NumberAppearing);
    DevListLine chums("Chums: ", ", ");
    for (const MonsterChum& chum : r.Chums)
    {
        if (chum.ubChance == 0)
            continue;
        // A species outside the database keeps its number and percentage in the list, with an
        // empty name.
        const bool fKnown = chum.sSpecies >= 0 && size_t(chum.sSpecies) < byIndex.size();
        chums.Add(
            FormatToString("#%03d - %s %d%%", INT32(chum.sSpecies),
                           fKnown ? ListMonsterNameOf(byIndex[size_t(chum.sSpecies)]).c_str() : "",
                           INT32(chum.ubChance)));
    }
    text += chums.Text();
    DevListLine flags("Flags: ", ", ");
    for (UINT32 b = 0; b < 8; ++b)
        if ((r.ubFlags & (1u << b)) != 0 && kListMonsterFlagNames[b] != nullptr)
            flags.Add(kListMonsterFlagNames[b]);
    text += flags.Text();
    DevListLine attributes("Attributes: ", ", ");
    // Attributes are listed even at 0. The name table maps to the character's numbering: monster
    // attribute 2 is character attribute 4 and reads text 632.
    for (UINT32 a = 0; a < MONSTER_ATTR_COUNT; ++a)
        attributes.Add(FormatToString(
            "%s %d", ListText(kListTextAttribute + kListMonsterAttributeNames[a]).c_str(),
            INT32(r.ubAttributes[a])));
    text += attributes.Text();
    text += FormatToString("Behaviour: %d, Morale: %d\n", INT32(r.ubBehaviour), INT32(r.ubMorale));
    return text;
}

std::string ListMonsterCombat(const MonsterDBRecord& r)
{
    std::string text = ListDice("Hit Points", r.HitPoints);
    if (r.ubDamageAbsorption != 0)
        text += FormatToString("Physical Damage Absorption: %d%%\n", INT32(r.ubDamageAbsorption));
    text += ListDice("Stamina", r.Stamina);
    text += FormatToString("Combat Strategy: %s\n", r.fRanged != 0 ? "Ranged" : "Close");
    text += FormatToString("Combat Movement Rate: %4.1f\n", double(r.flCombatMoveRate));
    DevListLine actions("Actions: ", ", ");
    // Actions with a chance of 0 are left out. The name table's length sets how many entries of
    // ubActionChance are read.
    for (UINT32 a = 0; a < std::size(kListActionNames); ++a)
        if (r.ubActionChance[a] != 0)
            actions.Add(FormatToString("%s %d%%", kListActionNames[a], INT32(r.ubActionChance[a])));
    text += actions.Text();
    if (MonsterHasGroupAttack(r))
        text += FormatToString("Group Attack: %s, Recycle Time %d\n",
                               ListText(kListTextGroupAttack + r.ubGroupAttack).c_str(),
                               INT32(r.ubGroupAttackRecycle));
    text += FormatToString("Initiative: %d, # Attacks/Round: %d, # Swings/Attack: %d\n",
                           INT32(r.ubInitiative), INT32(r.ubAttacksPerRound),
                           INT32(r.ubSwingsPerAttack));
    // Empty slots are skipped but the numbering follows the slots: attacks in the first and third
    // are listed as #1 and #3.
    for (UINT32 i = 0; i < MAX_MONSTER_ATTACKS; ++i)
    {
        const MonsterAttack& attack = r.Attack[i];
        if (!attack.fHasAttack)
            continue;
        text += FormatToString("ATTACK #%d: %s, Type: %s, Base To Hit: %d%%\n", INT32(i + 1),
                               ListText(kListTextWeaponName + attack.ubWeaponName).c_str(),
                               ListText(kListTextAttackType + 2u * attack.ubType).c_str(),
                               INT32(attack.ubBaseToHit));
        text += ListDice("\t   Damage", attack.Damage);
        text += ListAttackModesLine("\t   Attack Modes:  ", attack.usAttackModes);
        text += ListSpecialAttacksLine("\t   Special Attacks:  ", attack.ubSpecialAttack,
                                       attack.ubSpecialStrength);
        if (attack.ubExtraRange != 0)
            text += FormatToString("\t   Extra Attack Range: %s\n",
                                   ListText(kListTextRange + attack.ubExtraRange).c_str());
        // Here -1 means no missile, while 0 is a number like the others and is looked up.
        if (attack.bMissile != -1)
            text +=
                FormatToString("\t   Missile Type: %s\n", ListMissileName(attack.bMissile).c_str());
        text += FormatToString("\t   Hit Sound Index %d\n", INT32(attack.bHitSound));
    }
    DevListLine strikes("Monster Strikes: ", ", ");
    // Strike kinds have no names here and are listed by their index, counted from 0.
    for (UINT32 k = 0; k < kListStrikeKinds; ++k)
        if (r.ubStrikeChance[k] != 0)
            strikes.Add(FormatToString("%d (%d%%)", INT32(k), INT32(r.ubStrikeChance[k])));
    text += strikes.Text();
    return text;
}

// Gives an empty string for a monster that casts nothing, so the caller can join the sections
// without asking.
std::string ListMonsterSpells(const MonsterDBRecord& r)
{
    if (!MonsterCastsSpells(r))
        return std::string();
    std::string text = FormatToString("Spell Power: %d\n", r.iSpellPower);
    DevListLine spells("Spells: ", "\n\t");
    for (size_t k = 0; k < std::size(r.ubSpells); ++k)
    {
        const UINT8 ubSpell = r.ubSpells[k];
        // Slot value 0 is empty. Searching the slots before k finds a spell that was already
        // listed, so each spell appears once, at its first slot.
        if (ubSpell == 0 || std::find(r.ubSpells, r.ubSpells + k, ubSpell) != r.ubSpells + k)
            continue;
        UINT32 uiChance = 0;
        // Adds the weights of all slots that hold the spell: one in slots 0, 4 and 9 gets 5 + 10 +
        // 15 = 30%. The spell array must not be longer than the weight table.
        for (size_t j = k; j < std::size(r.ubSpells); ++j)
            if (r.ubSpells[j] == ubSpell)
                uiChance += kListSpellSlotWeights[j];
        spells.Add(FormatToString("%s %d%%", ListSpellName(ubSpell).c_str(), INT32(uiChance)));
    }
    return text + spells.Text();
}

// The body type is checked here because it picks a table column. The location is not, so callers
// must keep it below the table's 7 rows.
std::string ListLocationName(const MonsterDBRecord& r, UINT32 uiLocation)
{
    if (r.ubBodyType >= kListBodyTypes || r.ubLocationChance[uiLocation] >= kListNamelessLocation)
        return std::string();
    return ListText(kListLocationTexts[uiLocation][r.ubBodyType]);
}

std::string ListMonsterBody(const MonsterDBRecord& r)
{
    std::string text = FormatToString("Body Type: %d, Body Material Index %d\n",
                                      INT32(r.ubBodyType), r.iBodyMaterial);
    text += FormatToString("Natural AC: %d\n", INT32(r.bNaturalAC));
    DevListLine locations("Local ACs: ", ", ");
    // A line break replaces the comma before the fifth location and each fourth one after it.
    // Parts() is 0 for the first location as well, but Add writes no separator there.
    for (UINT32 i = 0; i < std::size(r.ubLocationChance); ++i)
        if (r.ubLocationChance[i] != 0)
            locations.Add(FormatToString("%s %d (%d%%)", ListLocationName(r, i).c_str(),
                                         INT32(r.bLocationAC[i]), INT32(r.ubLocationChance[i])),
                          locations.Parts() % kListLocationsPerLine == 0 ? "\n           " : ", ");
    text += locations.Text();
    DevListLine modifiers("DR Mod. vs. Attack Mode: ", ", ");
    // Only modes with a modifier are listed, with the sign always printed so that a raise and a
    // cut can be told apart.
    for (UINT32 m = 0; m < kListAttackModes; ++m)
        if (r.bDamageModifier[m] != 0)
            modifiers.Add(FormatToString("%s %+d", ListAttackModeName(m).c_str(),
                                         INT32(r.bDamageModifier[m])));
    text += modifiers.Text();
    DevListLine resistances("Resistances: ", ", ");
    // Unlike the modifiers above, resistances of 0% are printed too, so this line is complete for
    // every monster.
    for (UINT32 k = 0; k < kListResistances; ++k)
        resistances.Add(FormatToString("%s %d%%", ListText(kListTextRealm + k).c_str(),
                                       INT32(r.ubResistance[k])));
    text += resistances.Text();
    if (r.bHPRegen != 0)
        text += FormatToString("HP Regeneration/Drain: %+d /Round\n", INT32(r.bHPRegen));
    if (r.bStaminaRegen != 0)
        text += FormatToString("Stamina Regeneration/Drain: %+d /Round\n", INT32(r.bStaminaRegen));
    return text;
}

// The file name and index lines are always written; the lines that begin with a plus sign appear
// only for traits the monster has.
std::string ListMonsterExtras(const MonsterDBRecord& r)
{
    std::string text = FormatToString("Graphics File: %s\n",
                                      ListNarrow(r.zGraphicsFile, sizeof(r.zGraphicsFile)).c_str());
    text += FormatToString("DB Index #: %d, Previous DB Index #: %d\n", INT32(r.usDBIndex),
                           INT32(r.sPreviousDBIndex));
    if (r.fCanOpenDoors)
        text += "+ Can Open Doors\n";
    if (r.fImmuneToInstantDeath)
        text += "+ Immune to Instant Death\n";
    if (r.fSignificantKill)
        text += "+ Significant Kill (for quote)\n";
    if (r.ubCamouflage != 0)
        text += FormatToString("+ Canmouflaged (Power Level %d)\n", INT32(r.ubCamouflage));
    if (r.fCanChangeTargets)
        text += "+ Can Change Targets Between Swings\n";
    if (r.fNeutralNoRetreat)
        text += "+ If Neutral, Will NOT Retreat in Combat\n";
    if (r.fNotAttackable)
        text += "+ Not Attackable\n";
    if (r.iHostileRange > 0)
        text += FormatToString("+ Turns Hostile if Approached Within %dM\n", r.iHostileRange);
    // The line ends here too, so that the gold does not run on after it.
    if (r.fStartsUnborn)
        text += "+ Monster Starts Unborn\n";
    return text;
}

std::string ListMonsterDrops(const MonsterDBRecord& r)
{
    // A monster that cannot be attacked gets no section for gold and drops, whatever its record
    // holds there.
    if (r.fNotAttackable)
        return std::string();
    std::string text = ListDice("Gold Dropped", r.Gold);
    for (UINT32 i = 0; i < MONSTER_DROP_COUNT; ++i)
    {
        const MonsterDrop& drop = r.Drop[i];
        // A drop counts only when it is marked present and has a chance. The number printed is the
        // slot's, so gaps in the numbering show unused slots.
        if (drop.fPresent == 0 || drop.ubChance == 0)
            continue;
        text +=
            FormatToString("Drop Entry %d: %d%% chance of ", INT32(i + 1), INT32(drop.ubChance));
        // Range of the dropped count, worked out as in ListDice but printed short: 1d4 gives 1-4,
        // and a fixed count gives one number.
        const INT32 iMin = drop.Count.sBonus + drop.Count.ubNumber;
        const INT32 iMax = drop.Count.sBonus + drop.Count.ubNumber * drop.Count.ubSides;
        text += iMin == iMax ? FormatToString("%d ", iMin) : FormatToString("%d-%d ", iMin, iMax);
        // The same field holds a table number or an item number, depending on fTable.
        text += drop.fTable ? FormatToString("Table %d\n", INT32(drop.usItem))
                            : ListItemNameOf(drop.usItem) + "\n";
    }
    return text;
}

// ---- items -------------------------------------------------------------------
std::string ListItemTypeNameOf(const ItemDBRecord& r)
{
    return ListText(TEXT_ITEM_TYPE_FIRST + r.ubType);
}

// Collects the record's own skill first and the use skill second. A negative number means none, so
// the list has zero, one or two entries and the caption follows its size.
std::string ListItemSkills(const ItemDBRecord& r)
{
    std::vector<INT32> skills;
    for (INT32 iSkill : {INT32(r.bSkill), ItemUseSkill(&r)})
        if (iSkill >= 0)
            skills.push_back(iSkill);
    if (skills.size() == 2)
        return FormatToString("Skills: %s, %s\n", ListText(kListTextSkill + skills[0]).c_str(),
                              ListText(kListTextSkill + skills[1]).c_str());
    if (skills.size() == 1)
        return FormatToString("Skill: %s\n", ListText(kListTextSkill + skills[0]).c_str());
    return std::string();
}

// Lines for single values are left out when the field holds its neutral value, which is 0 for most
// fields but -1 for the double damage target, since 0 is a valid monster type.
std::string ListItemAttack(const ItemDBRecord& r)
{
    std::string text;
    if (r.ubExtraRange != 0)
        text += FormatToString("Extra Attack Range: %s\n",
                               ListText(kListTextRange + r.ubExtraRange).c_str());
    if (r.bInitiativeModifier != 0)
        text += FormatToString("Attack Initiative Modifier: %+d\n", INT32(r.bInitiativeModifier));
    if (r.bToHitModifier != 0)
        text += FormatToString("To Hit %s: %+d\n", r.bToHitModifier > 0 ? "Bonus" : "Penalty",
                               INT32(r.bToHitModifier));
    if (r.iExtraSwings != 0)
        text += FormatToString("Extra Swings / Attack: %d\n", r.iExtraSwings);
    // The sum is the lowest damage the dice can give; a record with neither dice nor bonus gives 0
    // and gets no line.
    if (r.Damage.sBonus + r.Damage.ubNumber > 0)
        text += ListFullDice("Damage", r.Damage);
    text += ListAttackModesLine("Attack Modes:  ", r.usAttackModes);
    text += ListSpecialAttacksLine("Special Attacks:  ", r.ubSpecialAttack, r.ubSpecialStrength);
    if (r.bDoubleDamageAgainst != -1)
        text += FormatToString(
            "Double Damage vs. %s\n",
            ListText(kListTextMonsterType + UINT32(UINT8(r.bDoubleDamageAgainst))).c_str());
    if (r.bArmorModifier != 0)
        text += FormatToString("AC %s: %d\n", r.bArmorModifier > 0 ? "Bonus" : "Penalty",
                               INT32(r.bArmorModifier));
    if (r.ubArmorWeightClass != 0)
        text += FormatToString("Armor Weight Class: %s\n",
                               ListText(kListTextArmorWeight + r.ubArmorWeightClass).c_str());
    return text;
}

// A positive value is a gain and a negative one a drain, and the drain keeps its minus sign: -2
// prints as Drain: -2. Zero prints nothing.
std::string ListRegeneration(const char* zWhat, INT8 bValue)
{
    if (bValue > 0)
        return FormatToString("%s Regeneration: %d\n", zWhat, INT32(bValue));
    if (bValue < 0)
        return FormatToString("%s Drain: %d\n", zWhat, INT32(bValue));
    return std::string();
}

std::string ListItemMagic(const ItemDBRecord& r)
{
    std::string text;
    if (r.ubSpellNumber != 0)
        text += FormatToString("Spell: %s (Power %d)\n", ListSpellName(r.ubSpellNumber).c_str(),
                               INT32(r.ubPower));
    text += ListRegeneration("HP", r.bHPRegen);
    text += ListRegeneration("Stamina", r.bStaminaRegen);
    text += ListRegeneration("SP", r.bSPRegen);
    // An index of 0 is a real skill, so only a negative index means no bonus. An amount of 0 drops
    // the line as well.
    if (r.SkillBonus.bIndex >= 0 && r.SkillBonus.bAmount != 0)
        text += FormatToString("%s %+d\n", ListText(kListTextSkill + r.SkillBonus.bIndex).c_str(),
                               INT32(r.SkillBonus.bAmount));
    if (r.AttributeBonus.bIndex >= 0 && r.AttributeBonus.bAmount != 0)
        text += FormatToString("%s %+d\n",
                               ListText(kListTextAttribute + r.AttributeBonus.bIndex).c_str(),
                               INT32(r.AttributeBonus.bAmount));
    DevListLine resistances("Resistances:  ", ", ");
    for (UINT32 k = 0; k < ITEM_RESISTANCE_COUNT; ++k)
        if (r.ubResistance[k] != 0)
            resistances.Add(FormatToString("%d%% vs. %s", INT32(r.ubResistance[k]),
                                           ListText(kListTextRealm + k).c_str()));
    return text + resistances.Text();
}

// Who may use the item: nothing when everybody may, the allowed ones when
// few are, else the ones left out.
std::string ListItemAllowed(const char* zWhat, UINT32 uiMask, INT32 iCount, INT32 iForOnly,
                            UINT32 uiFirstText)
{
    INT32 iAllowed = 0;
    // Counts the set bits among the first iCount; higher bits of the mask are ignored.
    for (INT32 i = 0; i < iCount; ++i)
        iAllowed += (uiMask >> i) & 1u;
    if (iAllowed >= iCount)
        return std::string();
    if (iAllowed == 0)
        return FormatToString("%s - NONE!\n", zWhat);
    // Picks the shorter way to say it. Of 15 professions with a limit of 8, 3 allowed are named
    // after ONLY, while 12 allowed name the 3 missing after ALL EXCEPT; neither form names more
    // than 7.
    const bool fOnly = iAllowed < iForOnly;
    DevListLine line(FormatToString("%s - %s:  ", zWhat, fOnly ? "ONLY" : "ALL EXCEPT"), ", ");
    for (INT32 i = 0; i < iCount; ++i)
        if ((((uiMask >> i) & 1u) != 0) == fOnly)
            line.Add(ListText(uiFirstText + UINT32(i)));
    return line.Text();
}

// Builds the limits on who can use the item, then the least attributes and skills, then the
// identification complexity.
std::string ListItemRequirements(const ItemDBRecord& r)
{
    std::string text = ListItemAllowed("Professions", r.usProfessionMask, kListProfessions,
                                       kListProfessionsForOnly, TEXT_PROFESSION_NAME);
    text += ListItemAllowed("Races", r.uiRaceMask, kListRaces, kListRacesForOnly, kListTextRace);
    // Value 1 is male only and 2 female only; a remaining value such as 0 means that nobody fits.
    if (r.ubGender != kListAnyGender)
        text += FormatToString("Sex  - %s\n", r.ubGender == 1   ? "ONLY Male"
                                              : r.ubGender == 2 ? "ONLY Female"
                                                                : "NONE!");
    DevListLine needs("Requires: ", ", ");
    // A negative index marks an empty requirement slot. Attributes and skills share one line,
    // attributes first.
    for (const ItemRequirement& need : r.AttributeRequirement)
        if (need.bIndex >= 0)
            needs.Add(FormatToString("%s %d", ListText(kListTextAttribute + need.bIndex).c_str(),
                                     INT32(need.ubMinimum)));
    for (const ItemRequirement& need : r.SkillRequirement)
        if (need.bIndex >= 0)
            needs.Add(FormatToString("%s %d", ListText(kListTextSkill + need.bIndex).c_str(),
                                     INT32(need.ubMinimum)));
    text += needs.Text();
    // An item with a spell must be identified first, unless it always is.
    const bool fNeedsComplexity =
        r.ubSpellNumber != 0 && (r.ubFlags & ITEM_FLAG_ALWAYS_IDENTIFIED) == 0;
    // A complexity of 0 is reported as missing only for an item that needs one; for other items it
    // is printed as a plain 0.
    if (r.ubComplexity == 0 && fNeedsComplexity)
        text += "Complexity: MISSING!!!\n";
    else
        text += FormatToString("Complexity: %d\n", INT32(r.ubComplexity));
    return text;
}

std::string ListItemTrade(const ItemDBRecord& r)
{
    std::string text =
        FormatToString("Value: %d,  Weight: %.1f\n", r.iValue, double(r.usWeight) * kListTenths);
    if (r.fCursed)
        text += "Cursed (Unremovable)\n";
    // Both sources must be above 0 for the item to count as a merge result, so item number 0 is
    // never shown as a source.
    if (r.iMergeSourceA > 0 && r.iMergeSourceB > 0)
    {
        text += FormatToString("Created by Merging %s and %s\n",
                               ListItemNameOf(r.iMergeSourceA).c_str(),
                               ListItemNameOf(r.iMergeSourceB).c_str());
        // A negative skill number means that merging needs no skill, and the line is left out.
        if (r.bMergeSkill >= 0)
            text += FormatToString("Requires %s Skill of %d to merge!\n",
                                   ListText(kListTextSkill + r.bMergeSkill).c_str(),
                                   INT32(r.ubMergeSkillMinimum));
    }
    if (r.iHitSound != 0)
        text += FormatToString("Hit Sound Index: %d\n", r.iHitSound);
    if (r.iImpactSound != 0)
        text += FormatToString("Weapon Impact Sound Index: %d\n", r.iImpactSound);
    if (r.bMissileType != -1)
        text += FormatToString("Missile Type: %s\n", ListMissileName(r.bMissileType).c_str());
    // Each format string holds exactly one %s for the name beside it. An entry added here must
    // keep that form, because the loop passes a single argument.
    const std::pair<const char*, std::string> files[] = {
        {"Custom 2D Graphic Filename: %s\n", ListNarrow(r.zCursorImage, sizeof(r.zCursorImage))},
        {"Custom 3D Graphic Filename: %s\n", ListNarrow(r.zModelName, sizeof(r.zModelName))},
        {"Sound Made Before Use: %s\n", ListNarrow(r.zUseSound, sizeof(r.zUseSound))}};
    for (const auto& [zFormat, name] : files)
        if (!name.empty())
            text += FormatToString(zFormat, name.c_str());
    return text;
}

// Expects iReserved181 to hold the item's database number already. PrintNewItemDatabase fills it
// in before sorting, because an item's place in the sorted list no longer tells its number.
std::string ListItemEntry(const ItemDBRecord& r)
{
    std::string text =
        FormatToString("%s (#%d / Dir7 #%d)\n", ListName(r.zName, ITEM_NAME_LENGTH).c_str(),
                       r.iReserved181, INT32(r.sEarlierNumber));
    text +=
        FormatToString("Type: %s, Subtype %d: %s\n", ListItemTypeNameOf(r).c_str(),
                       INT32(r.usSubtype), ListText(ItemSubtypeCaptionText(r.usSubtype)).c_str());
    DevListLine flags("Flags:  ", ",  ");
    for (UINT32 b = 0; b < 8; ++b)
        if ((r.ubFlags & (1u << b)) != 0)
            flags.Add(ListText(kListItemFlagTexts[b]));
    text += flags.Text();
    // The caption is itself a game text, chosen by the item's multi kind, and the dice are shown
    // in full even when they give a single value.
    if (ListDiceSet(r.CountDice))
        text += ListFullDice(ListText(kListTextMultiKind + r.ubMultiKind).c_str(), r.CountDice);
    if (r.ubMaxPerSlot != 0)
        text += FormatToString("Max. Items Per Slot: %d\n", INT32(r.ubMaxPerSlot));
    if (r.ubUseType != 0)
        text += FormatToString("Usage Type: %s\n",
                               ListText(kListTextUsageType + 2u * r.ubUseType).c_str());
    text += ListItemSkills(r);
    text += ListItemAttack(r);
    text += ListItemMagic(r);
    text += ListItemRequirements(r);
    text += ListItemTrade(r);
    return text + ListRule();
}
} // namespace

// Writes the monsters in rising order of computed experience. DEBUG_MSG is returned from a void
// function, so it must remain a void expression.
void PrintNewMonsterDatabase()
{
    DevReportFile file;
    if (!file.Create(MONSTER_DB_REPORT))
        return DEBUG_MSG(
            FormatString("%s: fopen failed on file %s", kListMonsterEntry, MONSTER_DB_REPORT));
    MonsterDBRecord* pArray = nullptr;
    if (!LoadMonsterDatabase(&pArray) || pArray == nullptr)
        return DEBUG_MSG(
            FormatString("%s: ERROR - LoadMonsterDatabase() failed", kListMonsterEntry));
    // Copies the loaded array into a vector so that it can be freed at once; the array belongs to
    // this function after the load. This copy stays in database order for looking up chums.
    const std::vector<MonsterDBRecord> byIndex(pArray, pArray + gXStatus.uiMonstersInDatabase);
    std::free(pArray);
    std::vector<MonsterDBRecord> records = byIndex;
    // The stable sort keeps monsters with equal experience in database order, so repeated reports
    // list them alike.
    std::stable_sort(records.begin(), records.end(),
                     [](const MonsterDBRecord& a, const MonsterDBRecord& b)
                     { return a.uiComputedXP < b.uiComputedXP; });
    // Deleted monsters get no entry, yet they stay in byIndex, so the indexes there do not shift
    // and a chum that points to one still gets its name.
    for (const MonsterDBRecord& r : records)
        if (!r.fDeleted)
            file.Write(ListMonsterHeader(r, byIndex) + ListMonsterCombat(r) + ListMonsterSpells(r) +
                       ListMonsterBody(r) + ListMonsterExtras(r) + ListMonsterDrops(r) +
                       ListRule());
    file.Close();
    ListFinished(kListMonsterEntry);
}

// fSort orders the items by type and then value; fGroup puts a heading in front whenever the type
// changes. Grouping without sorting can therefore repeat a type's heading.
void PrintNewItemDatabase(bool fSort, bool fGroup)
{
    DevReportFile file;
    if (!file.Create(ITEM_DB_REPORT))
        return DEBUG_MSG(
            FormatString("%s: fopen failed on file %s", kListItemEntry, ITEM_DB_REPORT));
    // A copy is sorted: the game keeps using its database by item number.
    std::vector<ItemDBRecord> records;
    // With no item database loaded the list stays empty, and the report is finished without
    // entries.
    if (gpItemDB != nullptr)
        records.assign(gpItemDB, gpItemDB + gXStatus.uiItemsInDatabase);
    // Notes each item's database number in the copy. This has to come before the sort, after which
    // the position no longer tells it.
    for (size_t i = 0; i < records.size(); ++i)
        records[i].iReserved181 = INT32(i);
    if (fSort)
        std::stable_sort(records.begin(), records.end(),
                         [](const ItemDBRecord& a, const ItemDBRecord& b)
                         {
                             // Comparing the type first keeps items of one type together, so that
                             // each type gets a single heading when grouping is on as well.
                             if (a.ubType != b.ubType)
                                 return a.ubType < b.ubType;
                             return a.iValue < b.iValue;
                         });
    // The type is an unsigned byte and can never equal -1, so the first listed item always opens a
    // heading when grouping is on.
    INT32 iLastType = -1;
    for (const ItemDBRecord& r : records)
    {
        // Skipped before the heading check, so a type whose items are all deleted gets no heading.
        if (r.fDeleted)
            continue;
        if (fGroup && INT32(r.ubType) != iLastType)
        {
            const char16_t* pName = GameTextOrEmpty(TEXT_ITEM_TYPE_FIRST + r.ubType);
            // The underline is measured on the wide name, because the narrow form can take more
            // than one byte for a character.
            const size_t uiLength = std::char_traits<char16_t>::length(pName);
            file.Write(ListItemTypeNameOf(r) + "\n" + std::string(uiLength, '=') + "\n\n");
            iLastType = r.ubType;
        }
        file.Write(ListItemEntry(r));
    }
    file.Close();
    ListFinished(kListItemEntry);
}
