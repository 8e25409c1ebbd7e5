#pragma once
// The demo's footstep sounds: for every acoustic environment and floor
// surface its levels' floors name, the four steps, the landing and the four
// scuffs the game plays, synthesized, under "Data\Sound\Footsteps".

#include <utility>
#include <vector>

#include "demo/DemoData.h"
#include "demo/DemoLevel.h"

// The (environment, surface) pairs the floors of the levels use, each once,
// in order of first use (a floor without a "footsteps" line has 0, 0).
std::vector<std::pair<UINT8, UINT8>> DemoFootstepPairs(const std::vector<DemoLevelSource>& levels);
// The game path of a step (variant 0, number 1 to 4), the landing (variant 1)
// or a scuff (variant 2, number 1 to 4).
std::string DemoFootstepPath(UINT8 ubEnvironment, UINT8 ubSurface, INT32 iVariant, INT32 iNumber);
std::vector<DemoFile> BuildDemoFootstepSounds(const std::vector<std::pair<UINT8, UINT8>>& pairs);
