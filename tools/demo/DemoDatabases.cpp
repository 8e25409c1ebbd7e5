/*
 * Turns the demo tables into the byte images of the database files. A record is laid out in a
 * RecordImage as large as the game's own struct, its fields placed by offsetof, and then appended
 * to a byte vector that opens with a 32-bit count. A record's place in its table serves as its
 * number: monsters and NPCs store it, and the encounter tables name their species by it, so
 * reordering a table changes what those numbers mean. The level database is filled byte by byte
 * instead, and the encounter tables are laid out by BuildEncounterTableFile. BuildDemoDatabases
 * pairs the finished images with their game paths.
 */
#include "demo/DemoDatabases.h"

#include "demo/DemoContainers.h"

#include <algorithm>
#include <cstddef>

#include "demo/DemoLevel.h"
#include "demo/DemoTables.h"
#include "demo/RecordImage.h"
#include "game/GameplayDatabase.h"
#include "level/MonGen.h"
#include "platform/Format.h"

namespace
{
// The low fifteen bits are set and the top bit stays clear.
constexpr UINT16 ALL_PROFESSIONS = 0x7FFF;
constexpr UINT32 ALL_RACES = 0xFFFFFFFF;
constexpr UINT8 ANY_GENDER = 3;
// The version goes together with the record's length: NPCRecord picks 2 for merchants, and
// BuildNPCDatabase puts a stock list behind exactly those records.
constexpr UINT16 MERCHANT_RECORD_VERSION = 2;
constexpr UINT16 PLAIN_RECORD_VERSION = 1;
// These four counts must match the array lengths in NPCDBRecord. NPCRecord steps through the
// arrays by byte offset, so a count that is too large would reach into the fields behind the
// array.
constexpr size_t NPC_ATTRIBUTE_COUNT = 7;
constexpr size_t NPC_SKILL_COUNT = 41;
constexpr size_t NPC_EQUIPMENT_SLOTS = 12;
constexpr size_t NPC_CARRY_SLOTS = 8;

// Adds the bytes with no length or padding between records, so the order of the calls is the order
// in the file.
void Append(std::vector<UINT8>& file, const RecordImage& record)
{
    file.insert(file.end(), record.Bytes().begin(), record.Bytes().end());
}

// Fields without a Put keep what RecordImage starts them with. The fields set to -1 are those the
// demo items make no use of.
RecordImage ItemRecord(const DemoItem& item)
{
    RecordImage r(sizeof(ItemDBRecord));
    r.PutWide(offsetof(ItemDBRecord, zName), ITEM_NAME_LENGTH, item.name);
    // A bare -1 is an int; the cast hands Put a value of the field's own width. The same holds for
    // the other casts in these record builders.
    r.Put(offsetof(ItemDBRecord, sEarlierNumber), static_cast<INT16>(-1));
    r.Put(offsetof(ItemDBRecord, ubType), item.ubType);
    r.Put(offsetof(ItemDBRecord, usSubtype), item.usSubtype);
    r.Put(offsetof(ItemDBRecord, ubFlags), item.ubFlags);
    r.Put(offsetof(ItemDBRecord, ubUseType), item.ubUseType);
    r.Put(offsetof(ItemDBRecord, bSkill), item.bSkill);
    r.PutDice(offsetof(ItemDBRecord, Damage), item.Damage);
    r.Put(offsetof(ItemDBRecord, usAttackModes), item.usAttackModes);
    r.Put(offsetof(ItemDBRecord, bDoubleDamageAgainst), static_cast<INT8>(-1));
    r.Put(offsetof(ItemDBRecord, bArmorModifier), item.bArmor);
    r.Put(offsetof(ItemDBRecord, ubSpellNumber), item.ubSpell);
    r.Put(offsetof(ItemDBRecord, ubPower), item.ubPower);
    r.Put(offsetof(ItemDBRecord, ubMultiKind), item.ubMulti);
    r.PutDice(offsetof(ItemDBRecord, CountDice), item.Count);
    r.Put(offsetof(ItemDBRecord, ubMaxPerSlot), item.ubPerSlot);
    r.Put(offsetof(ItemDBRecord, usProfessionMask), ALL_PROFESSIONS);
    r.Put(offsetof(ItemDBRecord, uiRaceMask), ALL_RACES);
    r.Put(offsetof(ItemDBRecord, ubGender), ANY_GENDER);
    for (size_t i = 0; i < 2; ++i)
    {
        // Requirements are taken as entries of two bytes, and the -1 goes into the first byte of
        // each: offsets 0 and 2 from the start of the array.
        r.Put(offsetof(ItemDBRecord, AttributeRequirement) + 2 * i, static_cast<INT8>(-1));
        r.Put(offsetof(ItemDBRecord, SkillRequirement) + 2 * i, static_cast<INT8>(-1));
    }
    r.Put(offsetof(ItemDBRecord, iValue), item.iValue);
    r.Put(offsetof(ItemDBRecord, usWeight), item.usWeight);
    r.Put(offsetof(ItemDBRecord, SkillBonus), static_cast<INT8>(-1));
    r.Put(offsetof(ItemDBRecord, AttributeBonus), static_cast<INT8>(-1));
    r.Put(offsetof(ItemDBRecord, iHitSound), static_cast<INT32>(-1));
    r.Put(offsetof(ItemDBRecord, iImpactSound), item.iImpactSound);
    r.Put(offsetof(ItemDBRecord, bMergeSkill), static_cast<INT8>(-1));
    r.Put(offsetof(ItemDBRecord, bMissileType), item.bMissileType);
    r.Put(offsetof(ItemDBRecord, ubExtraRange), item.ubRange);
    return r;
}

// Entries beyond DROP_TABLE_ENTRY_COUNT are left out without a message. With fewer entries, the
// remaining places never get their fPresent mark.
RecordImage NamedDropTable(const DemoDropTable& table)
{
    RecordImage r(sizeof(NamedDropItemTable));
    r.PutNarrow(offsetof(NamedDropItemTable, zName), 256, table.name);
    r.Put(offsetof(NamedDropItemTable, ubCategory), table.ubCategory);
    for (size_t i = 0; i < table.entries.size() && i < DROP_TABLE_ENTRY_COUNT; ++i)
    {
        // The offset of a field inside an array element is built in two steps: the start of
        // element i, here i entry sizes past Entry, and then the field's offset within
        // DropTableEntry.
        size_t entry = offsetof(NamedDropItemTable, Entry) + i * sizeof(DropTableEntry);
        r.Put(entry + offsetof(DropTableEntry, fPresent), static_cast<UINT16>(1));
        r.Put(entry + offsetof(DropTableEntry, usItem), table.entries[i].usItem);
        r.Put(entry + offsetof(DropTableEntry, ubChance), table.entries[i].ubChance);
    }
    r.Put(offsetof(NamedDropItemTable, fValueBands), table.fValueBands);
    r.PutDice(offsetof(NamedDropItemTable, Count), table.Count);
    return r;
}

// Writes one attack into the record passed in. The index must be below MAX_MONSTER_ATTACKS, which
// the loop in MonsterRecord sees to; a higher one would overwrite the fields behind the array.
void PutMonsterAttack(RecordImage& r, size_t index, const DemoMonsterAttack& attack)
{
    size_t base = offsetof(MonsterDBRecord, Attack) + index * sizeof(MonsterAttack);
    r.Put(base + offsetof(MonsterAttack, fHasAttack), static_cast<UINT8>(1));
    r.Put(base + offsetof(MonsterAttack, ubBaseToHit), attack.ubBaseToHit);
    r.Put(base + offsetof(MonsterAttack, usAttackModes), attack.usAttackModes);
    r.PutDice(base + offsetof(MonsterAttack, Damage), attack.Damage);
    r.Put(base + offsetof(MonsterAttack, bMissile), static_cast<INT8>(-1));
}

// The caller passes the monster's place in the table as usIndex, and it is stored as the record's
// own database number.
RecordImage MonsterRecord(const DemoMonster& monster, UINT16 usIndex)
{
    RecordImage r(sizeof(MonsterDBRecord));
    r.PutWide(offsetof(MonsterDBRecord, zName), MONSTER_NAME_LENGTH, monster.name);
    r.PutWide(offsetof(MonsterDBRecord, zNamePlural), MONSTER_NAME_LENGTH, monster.plural);
    r.PutWide(offsetof(MonsterDBRecord, zGenericName), MONSTER_NAME_LENGTH, monster.genericName);
    r.PutWide(offsetof(MonsterDBRecord, zGenericNamePlural), MONSTER_NAME_LENGTH,
              monster.genericPlural);
    r.PutDice(offsetof(MonsterDBRecord, NumberAppearing), monster.NumberAppearing);
    // The -1 is written at the very start of both entries, so this relies on the 16-bit number
    // being the first field of MonsterChum.
    for (size_t i = 0; i < 2; ++i)
        r.Put(offsetof(MonsterDBRecord, Chums) + i * sizeof(MonsterChum), static_cast<INT16>(-1));
    r.Put(offsetof(MonsterDBRecord, ubType), monster.ubType);
    r.Put(offsetof(MonsterDBRecord, ubSex), monster.ubSex);
    r.Put(offsetof(MonsterDBRecord, ubNPCIndex), monster.ubNPCIndex);
    r.Put(offsetof(MonsterDBRecord, ubFlags), monster.ubFlags);
    for (size_t i = 0; i < MONSTER_ATTR_COUNT; ++i)
        r.Put(offsetof(MonsterDBRecord, ubAttributes) + i, monster.ubAttributes[i]);
    r.PutDice(offsetof(MonsterDBRecord, HitPoints), monster.HitPoints);
    r.PutDice(offsetof(MonsterDBRecord, Stamina), monster.Stamina);
    // Attack always, flee now and then.
    static const UINT8 ACTION_CHANCES[5] = {90, 0, 0, 0, 10};
    // The five chances add up to 100: 90 for the first action and 10 for the last.
    for (size_t i = 0; i < 5; ++i)
        r.Put(offsetof(MonsterDBRecord, ubActionChance) + i, ACTION_CHANCES[i]);
    r.Put(offsetof(MonsterDBRecord, ubInitiative), static_cast<UINT8>(10));
    r.Put(offsetof(MonsterDBRecord, ubSwingsPerAttack), static_cast<UINT8>(1));
    // A monster without attacks gets 0 attacks per round, so the record does not promise an attack
    // that its list lacks.
    r.Put(offsetof(MonsterDBRecord, ubAttacksPerRound),
          static_cast<UINT8>(monster.attacks.empty() ? 0 : 1));
    // Attacks past MAX_MONSTER_ATTACKS are dropped, which keeps the writes inside the array.
    for (size_t i = 0; i < monster.attacks.size() && i < MAX_MONSTER_ATTACKS; ++i)
        PutMonsterAttack(r, i, monster.attacks[i]);
    r.Put(offsetof(MonsterDBRecord, ubStrikeChance), static_cast<UINT8>(100));
    r.Put(offsetof(MonsterDBRecord, bNaturalAC), monster.bNaturalAC);
    // One body location takes every hit.
    r.Put(offsetof(MonsterDBRecord, ubLocationChance), static_cast<UINT8>(100));
    r.Put(offsetof(MonsterDBRecord, usDBIndex), usIndex);
    r.PutNarrow(offsetof(MonsterDBRecord, zGraphicsFile), 48, monster.graphicsFile);
    r.PutFloat(offsetof(MonsterDBRecord, flCombatMoveRate), 1.0f);
    r.Put(offsetof(MonsterDBRecord, sPreviousDBIndex), static_cast<INT16>(-1));
    // usDropTable counts from one so that 0 can mean no drop. A value of 3 is stored as table 2,
    // the third named table of the drop item database. Just the first Drop entry is filled.
    if (monster.usDropTable != 0)
    {
        size_t drop = offsetof(MonsterDBRecord, Drop);
        // Marks usItem as the number of a drop table instead of an item.
        r.Put(drop + offsetof(MonsterDrop, fTable), static_cast<UINT8>(1));
        r.Put(drop + offsetof(MonsterDrop, fPresent), static_cast<INT16>(1));
        r.Put(drop + offsetof(MonsterDrop, usItem), static_cast<UINT16>(monster.usDropTable - 1));
        r.Put(drop + offsetof(MonsterDrop, ubChance), static_cast<UINT8>(50));
        r.PutDice(drop + offsetof(MonsterDrop, Count), Dice{0, 1, 1});
    }
    r.PutDice(offsetof(MonsterDBRecord, Gold), monster.Gold);
    r.Put(offsetof(MonsterDBRecord, ubLevel), monster.ubLevel);
    // Three levels in a row starting at the monster's own: level 2 gives 2, 3, 4. The sum is cut
    // to a byte, so ubLevel has to stay at 253 or below.
    for (size_t i = 0; i < 3; ++i)
        r.Put(offsetof(MonsterDBRecord, ubEncounterLevel) + i,
              static_cast<UINT8>(monster.ubLevel + i));
    r.Put(offsetof(MonsterDBRecord, iLoadCost), static_cast<INT32>(1));
    r.Put(offsetof(MonsterDBRecord, iLoadCostQuality), static_cast<INT32>(1));
    r.Put(offsetof(MonsterDBRecord, iHostileRange), monster.iHostileRange);
    // A deleted monster still gets its full record, so the numbers of the monsters after it do not
    // shift.
    r.Put(offsetof(MonsterDBRecord, fDeleted), static_cast<UINT8>(monster.fDeleted ? 1 : 0));
    r.Put(offsetof(MonsterDBRecord, uiFixedXP), monster.uiFixedXP);
    return r;
}

// Builds the fixed part of an NPC's entry. A merchant's stock is not in it; BuildNPCDatabase
// appends that straight after. iIndex becomes both the NPC's ID and its portrait number, so moving
// an NPC in the table also changes its portrait.
RecordImage NPCRecord(const DemoNPC& npc, INT32 iIndex)
{
    RecordImage r(sizeof(NPCDBRecord));
    r.Put(offsetof(NPCDBRecord, usRecordVersion),
          npc.fMerchant ? MERCHANT_RECORD_VERSION : PLAIN_RECORD_VERSION);
    r.PutWide(offsetof(NPCDBRecord, zName), 40, npc.name);
    r.Put(offsetof(NPCDBRecord, fMerchant), static_cast<UINT8>(npc.fMerchant ? 1 : 0));
    r.Put(offsetof(NPCDBRecord, fRecruitable), static_cast<UINT8>(npc.fRecruitable ? 1 : 0));
    r.Put(offsetof(NPCDBRecord, iNPCID), iIndex);
    r.Put(offsetof(NPCDBRecord, ubAttitude), npc.ubAttitude);
    r.Put(offsetof(NPCDBRecord, bIntimidate), static_cast<INT8>(-5));
    r.Put(offsetof(NPCDBRecord, bCharm), static_cast<INT8>(5));
    r.Put(offsetof(NPCDBRecord, ubFaction), npc.ubFaction);
    r.Put(offsetof(NPCDBRecord, iItemTable), npc.iItemTable);
    // The inverse of fMerchant. This flag, fMerchant and the record version all come from the same
    // source value and must keep agreeing.
    r.Put(offsetof(NPCDBRecord, fNoMerchantData), static_cast<UINT8>(npc.fMerchant ? 0 : 1));
    r.PutNarrow(offsetof(NPCDBRecord, zScriptName), 38, npc.scriptName);
    r.PutWide(offsetof(NPCDBRecord, zFirstName), 10, npc.firstName);
    r.PutWide(offsetof(NPCDBRecord, zFullName), 40, npc.fullName);
    r.Put(offsetof(NPCDBRecord, iProfession), npc.iProfession);
    r.Put(offsetof(NPCDBRecord, iRace), npc.iRace);
    r.Put(offsetof(NPCDBRecord, iPortrait), iIndex);
    r.Put(offsetof(NPCDBRecord, iLevel), npc.iLevel);
    // The attributes rise in steps of five, from 40 for the first to 70 for the seventh. They are
    // 32-bit values, hence the 4 * i.
    for (size_t i = 0; i < NPC_ATTRIBUTE_COUNT; ++i)
        r.Put(offsetof(NPCDBRecord, iAttributes) + 4 * i, static_cast<INT32>(40 + 5 * i));
    // The first four skills start at 10, the other 37 at 0.
    for (size_t i = 0; i < NPC_SKILL_COUNT; ++i)
        r.Put(offsetof(NPCDBRecord, iSkills) + 4 * i, static_cast<INT32>(i < 4 ? 10 : 0));
    // Empty slots need -1, since 0 is the number of the first item record. The slots are 16 bits
    // wide, hence the 2 * i.
    for (size_t i = 0; i < NPC_EQUIPMENT_SLOTS; ++i)
        r.Put(offsetof(NPCDBRecord, sEquipped) + 2 * i, static_cast<INT16>(-1));
    for (size_t i = 0; i < NPC_CARRY_SLOTS; ++i)
        r.Put(offsetof(NPCDBRecord, sCarried) + 2 * i, static_cast<INT16>(-1));
    r.Put(offsetof(NPCDBRecord, bGender), npc.bGender);
    r.Put(offsetof(NPCDBRecord, iGold), npc.iGold);
    // The merchant's factors and the item types it buys.
    r.PutFloat(offsetof(NPCDBRecord, MerchantData), npc.flBuyFactor);
    // MerchantData is written as three 4-byte values at offsets 0, 4 and 8. They are stored for
    // plain NPCs too, whose fNoMerchantData is 1.
    r.PutFloat(offsetof(NPCDBRecord, MerchantData) + 4, npc.flSellFactor);
    r.Put(offsetof(NPCDBRecord, MerchantData) + 8, npc.uiTypesBought);
    return r;
}

// Writes a count and then that many entries. An empty stock still writes its four count bytes,
// which keeps the next NPC record at the place the count implies.
void AppendStock(std::vector<UINT8>& file, const std::vector<DemoStockEntry>& stock)
{
    AppendU32(file, static_cast<UINT32>(stock.size()));
    for (const DemoStockEntry& entry : stock)
    {
        RecordImage r(sizeof(MerchantStockEntry));
        r.Put(offsetof(MerchantStockEntry, iItem), entry.iItem);
        r.Put(offsetof(MerchantStockEntry, ubCount), entry.ubCount);
        r.Put(offsetof(MerchantStockEntry, fAlwaysInStock),
              static_cast<UINT8>(entry.fAlwaysInStock ? 1 : 0));
        Append(file, r);
    }
}

// Unlike the monster and NPC records, this one carries no number of its own; a fact is told apart
// by its name and its place in the file.
RecordImage FactRecord(const DemoFact& fact)
{
    RecordImage r(sizeof(FactDBRecord));
    r.PutNarrow(offsetof(FactDBRecord, zName), 50, fact.name);
    r.Put(offsetof(FactDBRecord, fJournal), static_cast<UINT8>(fact.fJournal ? 1 : 0));
    r.Put(offsetof(FactDBRecord, bJournalDetail), fact.bJournalDetail);
    r.PutWide(offsetof(FactDBRecord, zTextTrue), 100, fact.textTrue);
    r.PutWide(offsetof(FactDBRecord, zTextFalse), 108, fact.textFalse);
    return r;
}

// Joins directory, name and extension with the game's '\' separator, as in
// "Data\Databases\Items.DBS"; HostPathOf later turns it into '/'. The result is copied into the
// returned string, so the local buffer may go away.
std::string DatabasePath(const char* zName)
{
    char zPath[128];
    FormatText(zPath, sizeof(zPath), "%s\\%s.%s", DATABASE_DIRECTORY, zName, DATABASE_EXTENSION);
    return zPath;
}
} // namespace

// Writes the table's items and then pads the file, so that the container item sits at the place
// its number names. This needs a table no longer than DEMO_CONTAINER_ITEM, because the padding
// starts where the table ends.
std::vector<UINT8> BuildItemDatabase()
{
    std::vector<UINT8> file;
    // ---- up to the container item that heads a chest's treasure
    const size_t uiCount = std::max<size_t>(DemoItems().size(), DEMO_CONTAINER_ITEM + 1);
    AppendU32(file, static_cast<UINT32>(uiCount));
    for (const DemoItem& item : DemoItems())
        Append(file, ItemRecord(item));
    // With 12 items and a container number of 20, say, the count is 21: places 12 to 19 take spare
    // items and place 20 the container.
    for (size_t i = DemoItems().size(); i < uiCount; ++i)
        Append(file, ItemRecord(i == DEMO_CONTAINER_ITEM ? DemoContainerItem() : DemoSpareItem()));
    return file;
}

std::vector<UINT8> BuildDropItemDatabase()
{
    // The plain tables are not drawn from by anything yet; none are written.
    std::vector<UINT8> file;
    // The count of the plain tables is written even though it is zero, because the count of the
    // named tables has to start at byte 4.
    AppendU32(file, 0);
    AppendU32(file, static_cast<UINT32>(DemoDropTables().size()));
    for (const DemoDropTable& table : DemoDropTables())
        Append(file, NamedDropTable(table));
    return file;
}

// The numbers handed out here are the species numbers used in DemoEncounterTables. A monster
// inserted before the skeleton would make those entries name other monsters; new ones belong at
// the end.
std::vector<UINT8> BuildMonsterDatabase()
{
    std::vector<UINT8> file;
    AppendU32(file, static_cast<UINT32>(DemoMonsters().size()));
    UINT16 usIndex = 0;
    for (const DemoMonster& monster : DemoMonsters())
        Append(file, MonsterRecord(monster, usIndex++));
    return file;
}

std::vector<UINT8> BuildNPCDatabase()
{
    std::vector<UINT8> file;
    AppendU32(file, static_cast<UINT32>(DemoNPCs().size()));
    INT32 iIndex = 0;
    for (const DemoNPC& npc : DemoNPCs())
    {
        // The entries differ in length, as a merchant's record is followed by its stock. A reader
        // must therefore go through them in order and cannot compute where the n-th NPC starts.
        Append(file, NPCRecord(npc, iIndex++));
        if (npc.fMerchant)
            AppendStock(file, npc.stock);
    }
    return file;
}

std::vector<UINT8> BuildFactDatabase()
{
    std::vector<UINT8> file;
    AppendU32(file, static_cast<UINT32>(DemoFacts().size()));
    for (const DemoFact& fact : DemoFacts())
        Append(file, FactRecord(fact));
    return file;
}

// The garden's generator limits (six little-endian values from the record's
// start): at most two generated groups alive, four in all on a first visit,
// one more for every ten minutes away, and unseen ones may go after three
// minutes. The other levels' records are zero: no generator makes anything
// there.
constexpr INT32 DEMO_GARDEN_GENERATOR_LIMITS[6] = {2, 1, 4, 0, 600, 180};

std::vector<UINT8> BuildLevelDatabase()
{
    // The zeroed records are appended in one insert after the count: growing
    // the vector by push_back and then resize made GCC's bounds warnings see
    // a 4-byte buffer being filled.
    std::vector<UINT8> file;
    // This is the exact final size, so neither of the two appends has to move the buffer.
    file.reserve(4 + size_t(DEMO_LEVEL_COUNT) * LEVEL_DB_RECORD_SIZE);
    AppendU32(file, DEMO_LEVEL_COUNT);
    file.insert(file.end(), size_t(DEMO_LEVEL_COUNT) * LEVEL_DB_RECORD_SIZE, UINT8(0));
    // Skips the 4-byte count and the records before the garden's, then goes to the generator
    // values within its record. DEMO_SECOND_LEVEL_INDEX must be below DEMO_LEVEL_COUNT, or the
    // writes below would run past the end.
    const size_t garden = 4 + size_t(DEMO_SECOND_LEVEL_INDEX) * LEVEL_DB_RECORD_SIZE +
                          LEVEL_DB_GENERATOR_OFFSET;
    // Splits the values by shifting, lowest byte first, so the result does not depend on the
    // host's byte order: 600 is 0x258 and becomes 58 02 00 00.
    for (size_t i = 0; i < std::size(DEMO_GARDEN_GENERATOR_LIMITS); ++i)
        for (size_t b = 0; b < 4; ++b)
            file[garden + 4 * i + b] =
                static_cast<UINT8>(UINT32(DEMO_GARDEN_GENERATOR_LIMITS[i]) >> (8 * b));
    return file;
}

// ---- the encounter tables ----------------------------------------------------
// Species are the demo monsters' database numbers: 0 Goblin, 1 Giant Rat,
// 2 Skeleton.
std::vector<EncounterTable> DemoEncounterTables()
{
    // The lists of a table run in parallel and must have equal lengths, as one place across them
    // makes one entry. The third here reads: species 2, rarity 20, at night only, level 3, with
    // the script Default.MSF.
    EncounterTable wilds;
    wilds.name = "Demo Wilds";
    wilds.species = {0, 1, 2};
    wilds.rarity = {70, 70, 20};
    wilds.timeOfDay = {ENCOUNTER_ANY_TIME, ENCOUNTER_ANY_TIME, ENCOUNTER_NIGHT_ONLY};
    wilds.level = {1, 1, 3};
    wilds.scripts = {"", "", "Default.MSF"};
    EncounterTable harassment;
    harassment.name = "HARASSMENT Goblins";
    harassment.species = {0};
    harassment.rarity = {70};
    harassment.timeOfDay = {ENCOUNTER_ANY_TIME};
    harassment.level = {1};
    harassment.scripts = {""};
    // The meadow's goblins keep watch under their standing orders. One entry
    // of each rarity class: whatever class is drawn, a goblin comes.
    EncounterTable meadow;
    meadow.name = "Demo Meadow";
    meadow.species = {0, 0, 0, 0};
    meadow.rarity = {70, 20, 7, 3};
    meadow.timeOfDay = {ENCOUNTER_ANY_TIME, ENCOUNTER_ANY_TIME, ENCOUNTER_ANY_TIME,
                        ENCOUNTER_ANY_TIME};
    meadow.level = {1, 1, 1, 1};
    meadow.scripts = {DEMO_GOBLIN_SCRIPT, DEMO_GOBLIN_SCRIPT, DEMO_GOBLIN_SCRIPT,
                      DEMO_GOBLIN_SCRIPT};
    // The order here fixes the table numbers: wilds 0, harassment 1, meadow 2. A new table goes at
    // the end if the others are to keep theirs.
    return {wilds, harassment, meadow};
}

std::vector<UINT8> BuildEncounterTableDatabase()
{
    return BuildEncounterTableFile(DemoEncounterTables(), {"Demo"});
}

// Searches the same list that BuildEncounterTableDatabase hands on for writing, so the index
// follows the file's source order. The match is exact, including case: "Demo Meadow" gives 2,
// "demo meadow" gives -1. The list is built anew on each call.
INT32 DemoEncounterTableIndex(const std::string& name)
{
    const std::vector<EncounterTable> tables = DemoEncounterTables();
    for (size_t i = 0; i < tables.size(); ++i)
        if (tables[i].name == name)
            return static_cast<INT32>(i);
    return -1;
}

// The encounter tables come with a full path constant, so they bypass DatabasePath.
std::vector<DemoFile> BuildDemoDatabases()
{
    return {
        {DatabasePath("Items"), BuildItemDatabase()},
        {DatabasePath("ItemTables"), BuildDropItemDatabase()},
        {DatabasePath("Monsters"), BuildMonsterDatabase()},
        {DatabasePath("NPC"), BuildNPCDatabase()},
        {DatabasePath("FACT"), BuildFactDatabase()},
        {DatabasePath("LEVELS"), BuildLevelDatabase()},
        {ENCOUNTER_TABLES_PATH, BuildEncounterTableDatabase()},
    };
}
