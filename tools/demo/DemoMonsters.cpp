#include "demo/DemoMonsters.h"

#include "fixtures/MonsterFileWriter.h"

std::vector<DemoFile> BuildDemoMonsterFiles()
{
    std::vector<DemoFile> files;
    for (auto& [path, bytes] :
         fixtures::MonsterFiles(fixtures::DemoMonsterSpec(DEMO_MONSTER_GRAPHICS)))
        // The demo draws its own softer shadow texture.
        if (path != fixtures::MONSTER_SHADOW_TEXTURE_PATH)
            files.push_back({path, std::move(bytes)});
    return files;
}
