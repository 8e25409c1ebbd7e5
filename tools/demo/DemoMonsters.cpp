#include "demo/DemoMonsters.h"

#include <string>

#include "fixtures/MonsterFileWriter.h"

namespace
{
// The steering constants the game's path finder reads at each level load.
constexpr const char* PATH_PARAMS_TEXT = "# creature steering\n"
                                         "ACCELERATION_FACTOR 3.0\n"
                                         "ANGULAR_ACCEL_FACTOR 2.0\n"
                                         "ANGULAR_DECEL_FACTOR 0.5\n"
                                         "PREDICTION_TIME 1.0\n"
                                         "APPROACH_SLOW_TIME 1.0\n"
                                         "APPROACH_RUN_TIME 8.0\n"
                                         "APPROACH_RUN_RATE 2.0\n"
                                         "PATH_PREDICTION_TIME 1.0\n"
                                         "GROUP_REPULSION_FACTOR 1.0\n"
                                         "PARTY_BOUNDARY_RADIUS 2.0\n"
                                         "OBSTACLE_STEER_FACTOR 2.0\n"
                                         "OBSTACLE_BRAKE_FACTOR 0.3\n"
                                         "MIN_ANIMATION_RATE 0.5\n"
                                         "FLY_SWIM_MIN_ANIM_RATE 0.9\n";

// The goblin closes in on the party, throws a stone at it and keeps its
// distance for a while before it comes again.
constexpr const char* GOBLIN_SCRIPT_TEXT = "* the goblin stalks the party\n"
                                           "stalk:\n"
                                           "WALKTO PARTY\n"
                                           "FACE PARTY\n"
                                           "SHOOT 2 PARTY\n"
                                           "DELAY 4000\n"
                                           "GOTO stalk\n";

DemoFile TextFile(const char* zPath, const char* zText)
{
    const std::string text = zText;
    return {zPath, std::vector<UINT8>(text.begin(), text.end())};
}
} // namespace

std::vector<DemoFile> BuildDemoMonsterFiles()
{
    std::vector<DemoFile> files;
    fixtures::MonsterFilesSpec spec = fixtures::DemoMonsterSpec(DEMO_MONSTER_GRAPHICS);
    spec.lines.push_back(std::string("script ") + DEMO_MONSTER_GRAPHICS + ".msf");
    for (auto& [path, bytes] : fixtures::MonsterFiles(spec))
        // The demo draws its own softer shadow texture.
        if (path != fixtures::MONSTER_SHADOW_TEXTURE_PATH)
            files.push_back({path, std::move(bytes)});
    files.push_back(TextFile("Data\\Monsters\\pathparms.txt", PATH_PARAMS_TEXT));
    files.push_back(TextFile("Data\\Monsters\\Scripts\\goblin.msf", GOBLIN_SCRIPT_TEXT));
    return files;
}
