#pragma once
// The missile and spell tables of the demo ("Data\Databases\MissileTables.dbs"
// and "Data\Databases\SpellTables.dbs") in the layout the game's loaders read.

#include <string>
#include <vector>

#include "demo/DemoData.h"

struct DemoMissile
{
    const char* zName; // definition "data\Missiles\<name>.mls"
    INT32 iAmountWord;
    INT32 iHitValue;
    UINT8 fSpellMissile;
};

inline constexpr UINT8 DEMO_LIST_WIZARDRY = 0x01;
inline constexpr UINT8 DEMO_LIST_PRIESTCRAFT = 0x02;
inline constexpr UINT8 DEMO_LIST_ALCHEMY = 0x04;
inline constexpr UINT8 DEMO_LIST_PSIONICS = 0x08;

struct DemoSpell
{
    std::u16string name;
    INT32 iLevel;
    INT32 iRealm;
    INT32 iTargetKind;
    INT32 iSPCost;
    INT32 iMissileType; // -1 none
    const char* zEffect;
    // The spell lists that teach it, by the casting skill of each: bit 0
    // wizardry, 1 priestcraft, 2 alchemy, 3 psionics.
    UINT8 ubLists = DEMO_LIST_WIZARDRY;
};

// What a spell's effect rolls and how long it lasts (spells not listed roll
// nothing).
struct DemoSpellAmount
{
    INT32 iSpell;
    UINT8 ubDice;
    UINT8 ubSides;
    INT16 sBonus;
    INT32 iDurationBase;
    INT32 iDurationPerLevel;
    INT32 iRangeCategory;
};
const std::vector<DemoSpellAmount>& DemoSpellAmounts();

// Every missile type, in row order; the rocket's row is among them.
const std::vector<DemoMissile>& DemoMissiles();
// Every spell number 0..149, in order; number 0 stands for no spell.
const std::vector<DemoSpell>& DemoSpells();

std::vector<UINT8> BuildMissileTable();
std::vector<UINT8> BuildSpellTable();
std::vector<DemoFile> BuildDemoMagicFiles();
