#pragma once
// The six database files of "Data\Databases", built from the demo tables in
// the layouts the game's loaders read.

#include <vector>

#include "demo/DemoData.h"

std::vector<UINT8> BuildItemDatabase();
std::vector<UINT8> BuildDropItemDatabase();
std::vector<UINT8> BuildMonsterDatabase();
std::vector<UINT8> BuildNPCDatabase();
std::vector<UINT8> BuildFactDatabase();
std::vector<UINT8> BuildLevelDatabase();

// All six under their game paths ("Data\Databases\Items.DBS", ...).
std::vector<DemoFile> BuildDemoDatabases();
