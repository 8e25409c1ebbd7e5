#include "level/scripts/LevelScripts.h"

#include <iterator>

namespace
{
constexpr LevelScript LEVEL_SCRIPTS[] = {
    {0, BindBelmora},          {1, BindAscension},        {4, BindStellarCircle},
    {8, BindMonastery1},       {9, BindMonastery2},       {12, BindMtKorvath1},
    {13, BindMtKorvath2},      {14, BindMtKorvathOuter},  {15, BindMtKorvathTop},
    {16, BindCamp},
    {18, BindVorrakMainFloor}, {19, BindVorrakUpperFloor}, {21, BindRift1},
    {22, BindSeaCaves},        {27, BindBelmoraThornmere},
    {36, BindOrvaneTower},
};
} // namespace

std::span<const LevelScript> LevelScriptTable()
{
    return {std::begin(LEVEL_SCRIPTS), std::end(LEVEL_SCRIPTS)};
}
