/*
 * Maps level numbers to the function that binds each level's scripts, and gathers the level files'
 * clean-up calls into one.
 */
#include "level/scripts/LevelScripts.h"

#include <iterator>

namespace
{
// A number without an entry, such as 7, binds nothing.
constexpr LevelScript LEVEL_SCRIPTS[] = {
    {0, BindBelmora},          {1, BindAscension},        {4, BindStellarCircle},
    {5, BindHarrowsBluff1},    {6, BindHarrowsBluff2},
    {8, BindMonastery1},       {9, BindMonastery2},       {12, BindMtKorvath1},
    {13, BindMtKorvath2},      {14, BindMtKorvathOuter},  {15, BindMtKorvathTop},
    {16, BindCamp},
    {18, BindVorrakMainFloor}, {19, BindVorrakUpperFloor}, {21, BindRift1},
    {22, BindSeaCaves},        {24, BindSwamp},           {25, BindQuillet1},
    {26, BindQuillet2},        {27, BindBelmoraThornmere},
    {36, BindOrvaneTower},
};
} // namespace

std::span<const LevelScript> LevelScriptTable()
{
    return {std::begin(LEVEL_SCRIPTS), std::end(LEVEL_SCRIPTS)};
}

// A level file that keeps state between frames needs its own call here.
void FreeLevelScriptState()
{
    ForgetHarrowsBluff1State();
    ForgetHarrowsBluff2State();
    ForgetSwampState();
}
