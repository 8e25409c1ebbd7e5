/*
 * Turns the demo's missile and spell rows into the bytes of the two table files. DemoMissiles,
 * DemoSpells and DemoSpellAmounts hold the rows, each built on first use and then shared by
 * reference. MissileRecord and SpellRecord lay one row out as a record, and TableFile joins the
 * records behind a header. A row's position is its number throughout: spells name missiles by it
 * and amounts name spells by it, so moving a row breaks those links.
 */
#include "demo/DemoMagic.h"

#include <cstddef>

#include "demo/RecordImage.h"
#include "objects/MissileTable.h"
#include "objects/SpellTable.h"

namespace
{
// A word ahead of each record that the loader skips: not zero, so that a
// loader that kept it would show.
constexpr UINT32 RECORD_PREFIX_WORD = 0xA5A5A5A5;
constexpr UINT32 HEADER_SECOND_WORD = 1;
constexpr UINT32 MISSILE_ROWS = 36;
constexpr INT32 REALMS = 6;
constexpr INT32 TARGET_KINDS = 11;
constexpr INT32 SPELL_LEVELS = 7;
constexpr INT32 NO_MISSILE = -1;

// Shifting the value out low byte first gives the same file whatever the machine's byte order: a
// count of 36 becomes 24 00 00 00 in hex.
void AppendU32(std::vector<UINT8>& file, UINT32 uiValue)
{
    for (int i = 0; i < 4; ++i)
        file.push_back(static_cast<UINT8>(uiValue >> (8 * i)));
}

// Two header words come first, the record count and then 1. With n records of s bytes the file is
// 8 + n * (4 + s) bytes long, the 4 being the prefix word, which is not part of the record.
std::vector<UINT8> TableFile(const std::vector<RecordImage>& records)
{
    std::vector<UINT8> file;
    AppendU32(file, static_cast<UINT32>(records.size()));
    AppendU32(file, HEADER_SECOND_WORD);
    for (const RecordImage& record : records)
    {
        AppendU32(file, RECORD_PREFIX_WORD);
        file.insert(file.end(), record.Bytes().begin(), record.Bytes().end());
    }
    return file;
}

// The positions come from offsetof, so they follow MissileTableRecord if its layout changes. The
// width of each number follows from its type in DemoMissile, which therefore has to agree with the
// record's field.
RecordImage MissileRecord(const DemoMissile& missile)
{
    RecordImage r(sizeof(MissileTableRecord));
    r.PutNarrow(offsetof(MissileTableRecord, acMissileName), MISSILE_NAME_SIZE, missile.zName);
    r.Put(offsetof(MissileTableRecord, iAmountWord), missile.iAmountWord);
    r.Put(offsetof(MissileTableRecord, iHitValue), missile.iHitValue);
    r.Put(offsetof(MissileTableRecord, fSpellMissile), missile.fSpellMissile);
    return r;
}

// A DemoSpell does not hold its own number, so the caller passes it as iSpell, which serves to
// find the spell's row among the amounts.
RecordImage SpellRecord(const DemoSpell& spell, INT32 iSpell)
{
    RecordImage r(sizeof(SpellTableRecord));
    // Monsters may cast every spell of the demo.
    r.Put(offsetof(SpellTableRecord, fMonsterCastable), static_cast<UINT8>(1));
    for (const DemoSpellAmount& amount : DemoSpellAmounts())
    {
        // A spell without an amount row skips all the writes below, its range category included.
        if (amount.iSpell != iSpell)
            continue;
        // The field is packed: a two-byte bonus, then one byte for the number of dice and one for
        // their sides, hence + 2 and + 3. Mend Wounds writes 1, 1 and 8, a roll of 1d8 + 1.
        r.Put(offsetof(SpellTableRecord, AmountDice), amount.sBonus);
        r.Put(offsetof(SpellTableRecord, AmountDice) + 2, amount.ubDice);
        r.Put(offsetof(SpellTableRecord, AmountDice) + 3, amount.ubSides);
        r.Put(offsetof(SpellTableRecord, iDurationBase), amount.iDurationBase);
        r.Put(offsetof(SpellTableRecord, iDurationPerLevel), amount.iDurationPerLevel);
        r.Put(offsetof(SpellTableRecord, iRangeCategory), amount.iRangeCategory);
    }
    r.Put(offsetof(SpellTableRecord, iSPCost), spell.iSPCost);
    r.Put(offsetof(SpellTableRecord, iLevel), spell.iLevel);
    // Each bit of ubLists becomes a byte of 0 or 1, in the order of fList1 to fList4. Flame Dart's
    // 0x01 | 0x04 gives 1, 0, 1, 0.
    const UINT8 afLists[4] = {
        static_cast<UINT8>((spell.ubLists & DEMO_LIST_WIZARDRY) != 0),
        static_cast<UINT8>((spell.ubLists & DEMO_LIST_PRIESTCRAFT) != 0),
        static_cast<UINT8>((spell.ubLists & DEMO_LIST_ALCHEMY) != 0),
        static_cast<UINT8>((spell.ubLists & DEMO_LIST_PSIONICS) != 0)};
    r.Put(offsetof(SpellTableRecord, fList1), afLists[0]);
    r.Put(offsetof(SpellTableRecord, fList2), afLists[1]);
    r.Put(offsetof(SpellTableRecord, fList3), afLists[2]);
    r.Put(offsetof(SpellTableRecord, fList4), afLists[3]);
    r.PutNarrow(offsetof(SpellTableRecord, acEffectName), SPELL_EFFECT_NAME_SIZE, spell.zEffect);
    r.PutWide(offsetof(SpellTableRecord, awcName), SPELL_NAME_LENGTH, spell.name);
    r.Put(offsetof(SpellTableRecord, iRealm), spell.iRealm);
    r.Put(offsetof(SpellTableRecord, iTargetKind), spell.iTargetKind);
    // The flag is derived from the type so that the two cannot disagree: Fire Bolt's type 3 gives
    // 1, NO_MISSILE gives 0. Row 0 is a real missile, hence >= rather than >.
    r.Put(offsetof(SpellTableRecord, fMissile), static_cast<UINT8>(spell.iMissileType >= 0));
    r.Put(offsetof(SpellTableRecord, iMissileType), spell.iMissileType);
    return r;
}

// std::to_string yields plain digits, so widening them one by one is enough: u"Spell " and 7 give
// u"Spell 7".
std::u16string Numbered(const char16_t* wzStem, UINT32 uiNumber)
{
    std::u16string name = wzStem;
    for (char c : std::to_string(uiNumber))
        name.push_back(static_cast<char16_t>(c));
    return name;
}
} // namespace

const std::vector<DemoMissile>& DemoMissiles()
{
    static const std::vector<DemoMissile> s_missiles = []
    {
        // Each row starts as an arrow, so numbers not set below still have a usable entry. The
        // indexes below, the rocket's too, must stay under MISSILE_ROWS, as operator[] does not
        // check them.
        std::vector<DemoMissile> rows(MISSILE_ROWS, DemoMissile{"Arrow", 1, 1, 0});
        rows[1] = {"Bolt", 1, 2, 0};
        rows[2] = {"Stone", 1, 1, 0};
        rows[3] = {"FireBolt", 0, 0, 1};
        rows[MISSILE_TYPE_ROCKET] = {"Rocket", 1, 3, 0};
        return rows;
    }();
    return s_missiles;
}

const std::vector<DemoSpell>& DemoSpells()
{
    static const std::vector<DemoSpell> s_spells = []
    {
        std::vector<DemoSpell> spells;
        spells.reserve(SPELL_TABLE_COUNT);
        spells.push_back({u"", 0, 0, 0, 0, NO_MISSILE, ""});
        for (UINT32 i = 1; i < SPELL_TABLE_COUNT; ++i)
        {
            const INT32 n = static_cast<INT32>(i);
            // The remainders keep the values in range: level 1 to 7, realm 0 to 5, target kind 0
            // to 10, cost 1 to 5. Spell 7 gets level 1, realm 1, target kind 7 and cost 3. The
            // lists are left out, so wizardry applies by default.
            spells.push_back({Numbered(u"Spell ", i), 1 + n % SPELL_LEVELS, n % REALMS,
                              n % TARGET_KINDS, 1 + n % 5, NO_MISSILE, "Generic"});
        }
        // The named spells replace generic ones, which works only after the loop has filled the
        // slots. Missile type 3 is the FireBolt row of DemoMissiles.
        spells[1] = {u"Fire Bolt", 1, 0, 3, 2, 3, "FireBolt"};
        spells[2] = {u"Healing", 1, 3, 1, 1, NO_MISSILE, "Generic"};
        // Every profession that casts from its first level finds a spell of
        // the demo on its list: the wizard all three, the cleric Mend
        // Wounds, the apothecary Flame Dart and Mend Wounds, the mentalist
        // Slumber (the sage reads every list).
        spells[4] = {u"Flame Dart", 1, 0, 3, 2, NO_MISSILE, "Generic",
                     DEMO_LIST_WIZARDRY | DEMO_LIST_ALCHEMY};
        spells[6] = {u"Mend Wounds", 1, 3, 1, 2, NO_MISSILE, "Generic",
                     DEMO_LIST_WIZARDRY | DEMO_LIST_PRIESTCRAFT | DEMO_LIST_ALCHEMY};
        spells[12] = {u"Slumber", 1, 4, 3, 3, NO_MISSILE, "Generic",
                      DEMO_LIST_WIZARDRY | DEMO_LIST_PSIONICS};
        spells[131] = {u"Rocket Blast", 1, 0, 5, 0, NO_MISSILE, "Generic"};
        // The spell a trap of the acid type releases at the party.
        spells[36] = {u"Acid Spray", 2, 0, 3, 3, NO_MISSILE, "Generic"};
        // The member spell of the review screen's button: lifts a curse.
        spells[58] = {u"Remove Curse", 1, 3, 1, 2, NO_MISSILE, "Generic",
                      DEMO_LIST_WIZARDRY | DEMO_LIST_PRIESTCRAFT};
        return spells;
    }();
    return s_spells;
}

const std::vector<DemoSpellAmount>& DemoSpellAmounts()
{
    // Flame Dart burns, Mend Wounds heals, Slumber puts to sleep for a few
    // turns, Acid Spray burns; all reach across a room.
    static const std::vector<DemoSpellAmount> s_amounts = {
        {4, 2, 6, 0, 0, 0, 2},
        {6, 1, 8, 1, 0, 0, 2},
        {12, 0, 0, 0, 2, 1, 2},
        {36, 1, 6, 2, 0, 0, 2},
    };
    // The first number of each row is an index into DemoSpells, so renumbering a spell there means
    // changing it here too. Slumber's row has no dice, just a duration of 2 plus 1 per level.
    return s_amounts;
}

std::vector<UINT8> BuildMissileTable()
{
    std::vector<RecordImage> records;
    for (const DemoMissile& missile : DemoMissiles())
        records.push_back(MissileRecord(missile));
    return TableFile(records);
}

// The loop runs by index because SpellRecord needs the spell's number. The empty spell 0 is
// written as well, which keeps record i equal to spell i.
std::vector<UINT8> BuildSpellTable()
{
    std::vector<RecordImage> records;
    for (size_t i = 0; i < DemoSpells().size(); ++i)
        records.push_back(SpellRecord(DemoSpells()[i], static_cast<INT32>(i)));
    return TableFile(records);
}

std::vector<DemoFile> BuildDemoMagicFiles()
{
    return {
        {"Data\\Databases\\MissileTables.dbs", BuildMissileTable()},
        {"Data\\Databases\\SpellTables.dbs", BuildSpellTable()},
    };
}
