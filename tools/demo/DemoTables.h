#pragma once
// The demo content: items, drop tables, monster species, NPCs, facts and
// levels, as readable tables. DemoDatabases.cpp turns them into the
// database files.

#include <string>
#include <vector>

#include "game/UtilityFunctions.h"
#include "platform/Types.h"

struct DemoItem
{
    std::u16string name;
    UINT8 ubType;
    UINT16 usSubtype;
    UINT8 ubFlags;
    UINT8 ubUseType;
    INT8 bSkill;     // -1 none
    Dice Damage;     // weapons
    INT8 bArmor;     // armour modifier
    UINT8 ubSpell;   // 0 none
    UINT8 ubPower;   // of the spell
    UINT8 ubMulti;   // multi kind 0 to 4
    Dice Count;      // count or charges
    UINT8 ubPerSlot; // stack maximum (multi kind 1)
    INT32 iValue;    // gold
    UINT16 usWeight; // tenths
    INT32 iImpactSound;
    UINT16 usAttackModes = 0; // weapons: a bit per attack mode
    UINT8 ubRange = 0;        // range category of a weapon
    INT8 bMissileType = -1;   // the missile a launcher's ammunition flies as
};

struct DemoDropEntry
{
    UINT16 usItem;
    UINT8 ubChance;
};

struct DemoDropTable
{
    std::string name;
    UINT8 ubCategory;
    Dice Count;
    std::vector<DemoDropEntry> entries;
    UINT8 fValueBands = 0; // drawn within the party's loot bands
};

struct DemoMonsterAttack
{
    UINT8 ubBaseToHit;
    Dice Damage;
    UINT16 usAttackModes;
};

struct DemoMonster
{
    std::u16string name;
    std::u16string plural;
    std::u16string genericName;
    std::u16string genericPlural;
    UINT8 ubType;
    UINT8 ubSex;
    UINT8 ubNPCIndex; // 250 none
    UINT8 ubFlags;    // bit 0 "Is NPC", bit 4 auto-identified
    UINT8 ubAttributes[5];
    Dice NumberAppearing;
    Dice HitPoints;
    Dice Stamina;
    INT8 bNaturalAC;
    UINT8 ubLevel;
    std::vector<DemoMonsterAttack> attacks; // at most 3
    std::string graphicsFile;
    Dice Gold;
    UINT16 usDropTable; // drop table number + 1, 0 none
    UINT32 uiFixedXP;
    INT32 iHostileRange; // 0 at once, -1 never
    bool fDeleted;
};

struct DemoStockEntry
{
    INT32 iItem;
    UINT8 ubCount;
    bool fAlwaysInStock;
};

struct DemoNPC
{
    std::u16string name;
    std::u16string firstName;
    std::u16string fullName;
    std::string scriptName;
    UINT8 ubAttitude;
    UINT8 ubFaction;
    bool fMerchant;
    bool fRecruitable;
    INT32 iItemTable; // 1-based, 0 none
    INT32 iGold;
    INT32 iProfession;
    INT32 iRace;
    INT32 iLevel;
    INT8 bGender;
    std::vector<DemoStockEntry> stock; // merchants
    // ---- what a merchant pays and asks: times the value, and the item
    // types it buys (bit t for type t)
    float flBuyFactor = 0.5f;
    float flSellFactor = 1.5f;
    UINT32 uiTypesBought = 0x3FFFFFF;
};

struct DemoFact
{
    std::string name;
    bool fJournal;
    INT8 bJournalDetail;
    std::u16string textTrue;
    std::u16string textFalse;
};

const std::vector<DemoItem>& DemoItems();
const std::vector<DemoDropTable>& DemoDropTables();
const std::vector<DemoMonster>& DemoMonsters();
const std::vector<DemoNPC>& DemoNPCs();
const std::vector<DemoFact>& DemoFacts();
// One level record for each row of the level table, the demo level's (row
// 40) among them; their fields belong to the level runtime, which reads
// none of them yet, so the records are left zero.
inline constexpr UINT32 DEMO_LEVEL_COUNT = 47;
