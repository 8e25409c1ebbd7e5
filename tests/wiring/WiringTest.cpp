// After the composition root runs, every interface whose subsystem folder is
// built is registered, and every other one still hands out its not-built
// object.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "game/LoadSaveGame.h"
#include "platform/Shell.h"
#include "platform/ShellHooks.h"
#include "services/ServiceRegistry.h"
#include "wiring/Wiring.h"
#include "world/Octree.h"

namespace
{
std::vector<std::string> BuiltFolders()
{
    std::vector<std::string> folders;
    std::stringstream list(KAR8_BUILT_FOLDERS);
    for (std::string folder; std::getline(list, folder, ',');)
        folders.push_back(folder);
    return folders;
}

struct InterfaceOfFolder
{
    const char* zFolder;
    bool (*pRegistered)();
};

const InterfaceOfFolder INTERFACES[] = {
    {"render", IsRenderServicesRegistered},         {"world", IsWorldServicesRegistered},
    {"objects", IsObjectServicesRegistered},        {"level", IsLevelServicesRegistered},
    {"combat", IsCombatServicesRegistered},         {"ui", IsInterfaceServicesRegistered},
    {"mainscreen", IsMainScreenServicesRegistered}, {"npc", IsConversationServicesRegistered},
    {"screens", IsFrontEndServicesRegistered},      {"compiler", IsCompilerServicesRegistered},
};

TEST(Wiring, EveryBuiltSubsystemIsRegisteredAndNoOther)
{
    const std::vector<std::string> built = BuiltFolders();
    WireSubsystems();
    for (const InterfaceOfFolder& entry : INTERFACES)
    {
        const bool fBuilt =
            std::find(built.begin(), built.end(), std::string(entry.zFolder)) != built.end();
        EXPECT_EQ(entry.pRegistered(), fBuilt) << "src/" << entry.zFolder;
    }
    UnwireSubsystems();
    for (const InterfaceOfFolder& entry : INTERFACES)
        EXPECT_FALSE(entry.pRegistered()) << "src/" << entry.zFolder;
}

TEST(Wiring, TheRenderingLayerIsBuiltAndRegistered)
{
    const std::vector<std::string> built = BuiltFolders();
    ASSERT_NE(std::find(built.begin(), built.end(), "render"), built.end());
    WireSubsystems();
    EXPECT_TRUE(IsRenderServicesRegistered());
    UnwireSubsystems();
}
TEST(Wiring, TheNoOctreeOptionReachesTheWorld)
{
    GameHooks game;
    WireShellHooks(game);
    SetShellHooks(game, VideoHooks{});
    gfNoOctree = false;
    ParseCommandLine("/noOCT");
    EXPECT_TRUE(gfNoOctree);
    EXPECT_EQ(CheckOctFileCurrent("Levels\\Town.oct"), OCT_FILE_RUN_WITHOUT);
    gfNoOctree = false;
    SetShellHooks(GameHooks{}, VideoHooks{});
}
} // namespace

TEST(Wiring, TheSavedGameChunkOwnersThatExistAreHandedOver)
{
    WireSubsystems();
    auto ids = [](SaveChunkPlace place)
    {
        std::string text;
        for (const SaveChunkOwner& owner : SaveChunkOwners(place))
            for (int i = 0; i < 4; ++i)
                text += char((owner.uiChunkID >> (8 * i)) & 0xFF);
        return text;
    };
    // In file order, whatever the order they registered in.
    EXPECT_EQ(ids(SaveChunkPlace::Game), "NPCTNPCFJRNL");
    EXPECT_EQ(ids(SaveChunkPlace::LevelStatus), "AUTOCUBSPARTLGHT");
    EXPECT_EQ(ids(SaveChunkPlace::MasterStatus), "CUBE");
    UnwireSubsystems();
    EXPECT_EQ(ids(SaveChunkPlace::Game), "");
}
