#include "demo/DemoMonsters.h"

#include "fixtures/MonsterFileWriter.h"

std::vector<DemoFile> BuildDemoMonsterFiles()
{
    std::vector<DemoFile> files;
    for (auto& [path, bytes] :
         fixtures::MonsterFiles(fixtures::DemoMonsterSpec(DEMO_MONSTER_GRAPHICS)))
        files.push_back({path, std::move(bytes)});
    return files;
}
