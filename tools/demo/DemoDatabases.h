#pragma once
// The database files of "Data\Databases", built from the demo tables in
// the layouts the game's loaders read.

#include <string>
#include <vector>

#include "demo/DemoData.h"

std::vector<UINT8> BuildItemDatabase();
std::vector<UINT8> BuildDropItemDatabase();
std::vector<UINT8> BuildMonsterDatabase();
std::vector<UINT8> BuildNPCDatabase();
std::vector<UINT8> BuildFactDatabase();
std::vector<UINT8> BuildLevelDatabase();
// The level runtime's encounter tables ("Data\\Databases\\EncounterTables.dbs").
std::vector<UINT8> BuildEncounterTableDatabase();
// The index of the encounter table of that name, -1 for none.
INT32 DemoEncounterTableIndex(const std::string& name);
// The goblin's standing orders, as an encounter entry names them.
inline constexpr const char* DEMO_GOBLIN_SCRIPT = "goblin.msf";

// All seven under their game paths ("Data\Databases\Items.DBS", ...).
std::vector<DemoFile> BuildDemoDatabases();
