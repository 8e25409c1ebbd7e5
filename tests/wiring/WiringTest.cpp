// After the composition root runs, every interface whose subsystem folder is
// built is registered and every seam is set; a service or seam left out is
// named (the game does not start with one).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "combat/MonsterAI.h"
#include "fixtures/Fixtures.h"
#include "fixtures/ServiceFakes.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/ItemManager.h"
#include "game/Journal.h"
#include "game/LoadSaveGame.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "platform/FileManager.h"
#include "platform/Shell.h"
#include "platform/ShellHooks.h"
#include "screens/AutomapData.h"
#include "services/FrontEndServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srCore.h"
#include "ui/Screens.h"
#include "wiring/Wiring.h"
#include "world/Octree.h"
#include "world/Pathing.h"

namespace
{
// Runs the composition root against process-wide state (service registry, hook structures, screen
// table) and checks what it set, what a removal does to the gap report, and what is left after
// unwiring. Further tests send a call through a wired service or hook and look for its effect at
// the far end: the planner, the automap, the journal or the save name. Since that state outlives a
// test, a test that calls WireSubsystems ends with UnwireSubsystems, and globals such as gpOctree
// or the game directory are put back by hand.
std::vector<std::string> BuiltFolders()
{
    std::vector<std::string> folders;
    std::stringstream list(KAR8_BUILT_FOLDERS);
    // A list of "render,world" gives two entries. Names are not trimmed, so a blank after a comma
    // would become part of the name and the exact comparison with the table would miss it.
    for (std::string folder; std::getline(list, folder, ',');)
        folders.push_back(folder);
    return folders;
}

// Ties a source folder's name to the query that tells whether its interface is registered, so one
// loop can check them all.
struct InterfaceOfFolder
{
    const char* zFolder;
    bool (*pRegistered)();
};

// A folder name here must match its entry in KAR8_BUILT_FOLDERS exactly. A name that differs
// counts as not built, and its interface is then expected to be unregistered.
const InterfaceOfFolder INTERFACES[] = {
    {"render", IsRenderServicesRegistered},         {"world", IsWorldServicesRegistered},
    {"objects", IsObjectServicesRegistered},        {"level", IsLevelServicesRegistered},
    {"combat", IsCombatServicesRegistered},         {"ui", IsInterfaceServicesRegistered},
    {"mainscreen", IsMainScreenServicesRegistered}, {"npc", IsConversationServicesRegistered},
    {"screens", IsFrontEndServicesRegistered},      {"compiler", IsCompilerServicesRegistered},
    {"devtools", IsDevToolsServicesRegistered},
};

TEST(Wiring, EveryBuiltSubsystemIsRegisteredAndNoOther)
{
    const std::vector<std::string> built = BuiltFolders();
    WireSubsystems();
    for (const InterfaceOfFolder& entry : INTERFACES)
    {
        const bool fBuilt =
            std::find(built.begin(), built.end(), std::string(entry.zFolder)) != built.end();
        // Comparing the two flags catches both mistakes: a built folder without its interface, and
        // an interface registered for a folder that is not in the list.
        EXPECT_EQ(entry.pRegistered(), fBuilt) << "src/" << entry.zFolder;
    }
    // After unwiring, the table must read false throughout, whether or not a folder was built, so
    // no registration leaks into the next test.
    UnwireSubsystems();
    for (const InterfaceOfFolder& entry : INTERFACES)
        EXPECT_FALSE(entry.pRegistered()) << "src/" << entry.zFolder;
}

// Each service and seam the wiring must set, taken out in turn: the gap names
// it, and the game is whole again once it is back.
TEST(Wiring, TheGameIsWiredWholeAndAServiceOrSeamLeftOutIsNamed)
{
    WireSubsystems();
    // An empty gap is the baseline. Without it, a name reported further down could come from
    // something that was missing all along.
    EXPECT_EQ(WiringGap(), "");
    struct Removal
    {
        // The exact text WiringGap must return while this piece is out, not just a part of it.
        const char* zGap;
        std::function<std::function<void()>()> take; // gives back the undo
    };
    // Makes a removal out of a service's getter and setter. Both are captured by value because the
    // returned closure is stored in the table and runs after this call has ended.
    auto service = [](auto get, auto set)
    {
        return [get, set]
        {
            // The address is taken before the null goes in, since the undo needs it to register
            // the very same object again.
            auto* pServices = &get();
            set(nullptr);
            return std::function<void()>([set, pServices] { set(pServices); });
        };
    };
    // Does the same for one member of GameplayInitHooks. The member pointer is generic because the
    // hooks need not share a signature.
    auto initHook = [](auto member)
    {
        return [member]
        {
            GameplayInitHooks& hooks = GetGameplayInitHooks();
            // Plain auto makes a copy, so the saved hook survives the null written to the live
            // structure on the next line.
            auto saved = hooks.*member;
            hooks.*member = nullptr;
            return std::function<void()>([member, saved]
                                         { GetGameplayInitHooks().*member = saved; });
        };
    };
    // One row for each piece taken out. Rows are independent, because each undo runs before the
    // next removal.
    const Removal REMOVALS[] = {
        {"RenderServices", service(GetRenderServices, SetRenderServices)},
        {"WorldServices", service(GetWorldServices, SetWorldServices)},
        {"ObjectServices", service(GetObjectServices, SetObjectServices)},
        {"LevelServices", service(GetLevelServices, SetLevelServices)},
        {"CombatServices", service(GetCombatServices, SetCombatServices)},
        {"InterfaceServices", service(GetInterfaceServices, SetInterfaceServices)},
        {"MainScreenServices", service(GetMainScreenServices, SetMainScreenServices)},
        {"ConversationServices", service(GetConversationServices, SetConversationServices)},
        {"FrontEndServices", service(GetFrontEndServices, SetFrontEndServices)},
        {"CompilerServices", service(GetCompilerServices, SetCompilerServices)},
        {"DevToolsServices", service(GetDevToolsServices, SetDevToolsServices)},
        {"GameplayInitHooks.CreateQuoteManager", initHook(&GameplayInitHooks::CreateQuoteManager)},
        {"GameplayInitHooks.DestroyGameTimer", initHook(&GameplayInitHooks::DestroyGameTimer)},
        {"GameplayInitHooks.SetSaveName", initHook(&GameplayInitHooks::SetSaveName)},
        {"GameplayInitHooks.InitNewGameTables", initHook(&GameplayInitHooks::InitNewGameTables)},
        {"ScreenDevice.RefreshMouseCursor",
         []
         {
             // Two copies are needed: one stays whole for the undo, the other loses a single
             // member and is installed in its place. The device's other members thus stay set, and
             // the gap can only name this one.
             const ScreenDevice saved = GetScreenDevice();
             ScreenDevice device = saved;
             device.RefreshMouseCursor = nullptr;
             SetScreenDevice(device);
             return std::function<void()>([saved] { SetScreenDevice(saved); });
         }},
        {"ScreenDevice.ClearFrameBufferRect",
         []
         {
             const ScreenDevice saved = GetScreenDevice();
             ScreenDevice device = saved;
             device.ClearFrameBufferRect = nullptr;
             SetScreenDevice(device);
             return std::function<void()>([saved] { SetScreenDevice(saved); });
         }},
        {"MonsterAIBody.MarkMetParty",
         []
         {
             // Handled like the screen device: the whole body is saved, and one with a single null
             // member is installed.
             const MonsterAIBody saved = GetMonsterAIBody();
             MonsterAIBody body = saved;
             body.pMarkMetParty = nullptr;
             SetMonsterAIBody(body);
             return std::function<void()>([saved] { SetMonsterAIBody(saved); });
         }},
        {"ScreenTable.FrontEnd.MainMenu Init",
         []
         {
             // The screen table is a plain global array without a setter, so the entry is changed
             // in place and the undo writes the whole saved entry back.
             const ScreenEntry saved = ScreenTable[MAIN_MENU_SCREEN];
             ScreenTable[MAIN_MENU_SCREEN].pInit = nullptr;
             return std::function<void()>([saved] { ScreenTable[MAIN_MENU_SCREEN] = saved; });
         }},
    };
    for (const Removal& removal : REMOVALS)
    {
        // Calling take performs the removal at once; what it returns only puts the piece back.
        const std::function<void()> undo = removal.take();
        EXPECT_EQ(WiringGap(), removal.zGap);
        undo();
        // Checked after each undo, so a piece that did not come back is blamed on its own row and
        // not on the next one.
        EXPECT_EQ(WiringGap(), "") << "back after " << removal.zGap;
    }
    UnwireSubsystems();
    // With everything unwired many pieces are missing, yet a single name comes back: WiringGap
    // reports one gap at a time, and here it is the render services.
    EXPECT_EQ(WiringGap(), "RenderServices");
}

// The folder table test would also pass if render were neither built nor registered, since both
// flags would be false. This test demands that it is both.
TEST(Wiring, TheRenderingLayerIsBuiltAndRegistered)
{
    const std::vector<std::string> built = BuiltFolders();
    // Asserted before wiring, so leaving the test here leaves nothing registered.
    ASSERT_NE(std::find(built.begin(), built.end(), "render"), built.end());
    WireSubsystems();
    EXPECT_TRUE(IsRenderServicesRegistered());
    UnwireSubsystems();
}
TEST(Wiring, TheNoOctreeOptionReachesTheWorld)
{
    GameHooks game;
    // WireShellHooks only fills the local structure; the hooks take effect once SetShellHooks
    // installs them.
    WireShellHooks(game);
    SetShellHooks(game, VideoHooks{});
    // Cleared first, so a true value afterwards can only come from parsing the option.
    gfNoOctree = false;
    ParseCommandLine("/noOCT");
    EXPECT_TRUE(gfNoOctree);
    EXPECT_EQ(CheckOctFileCurrent("Levels\\Town.oct"), OCT_FILE_RUN_WITHOUT);
    gfNoOctree = false;
    // Default-constructed hooks replace the wired ones. Together with the flag reset above, this
    // keeps the option from reaching later tests.
    SetShellHooks(GameHooks{}, VideoHooks{});
}

// The 3D cursor asks the world for the path displays every frame; through
// the composition root the call reaches the level's planner.
TEST(Wiring, TheCursorsPathDisplayStepReachesTheLevelsPlanner)
{
    srInit();
    WireSubsystems();
    // The header describes a cube of 4 cells of 500 along each axis, hence the 2000 used for the
    // tree's size and bounds.
    OctFileHeader h{};
    h.usVersion = OCT_FILE_VERSION;
    h.fCellSize = 500;
    h.ulGridX = h.ulGridY = h.ulGridZ = 4;
    h.vTreeMax = {2000, 2000, 2000};
    h.fTreeSize = 2000;
    h.vBoundsMax = h.vGraphicMax = h.vTreeMax;
    h.ulSeenObjects = 100;
    {
        // The octree gets no path; its layout comes from the header in memory, so the test needs
        // no level file.
        Octree octree(nullptr, nullptr);
        ASSERT_TRUE(octree.InitOctree(&h));
        // The world services get no octree argument, so the global must point at this one before
        // the update is called.
        gpOctree = &octree;
        octree.pPathing = new Pathing();
        Pathing& p = *octree.pPathing;
        p.Init(16, 500, 300, 0, 0, 0, 2000, 65534, 2000, "wired");
        // Adds a node for each of the 16 columns of the 4 by 4 grid.
        for (UINT32 cx = 0; cx < 4; ++cx)
            for (UINT32 cz = 0; cz < 4; ++cz)
                p.AddNode(PathNodeKey(cx, cz), 1);
        p.m_fPathNodeDisplay = 1;
        // With cells of 500 counted from 0, 750 lies in the middle of column (1, 1), which is
        // among the nodes just added.
        octree.vCameraPosition = {750, 1, 750};
        GetWorldServices().OctreeUpdatePathDisplays();
        // Both values are read from this planner object, so they show that the call arrived here
        // and not merely that it returned.
        EXPECT_NE(p.m_pPathModelInstance, nullptr);
        EXPECT_GT(p.m_ulSearchNodesUsed, 1u);
        // The octree is a local of this block; the global must let go of it before the block ends,
        // or it would dangle.
        gpOctree = nullptr;
    }
    UnwireSubsystems();
}
} // namespace

TEST(Wiring, TheSavedGameChunkOwnersThatExistAreHandedOver)
{
    WireSubsystems();
    // Joins the ids of a place's owners into one string, low byte first as in the file, so a
    // single comparison checks both the set of owners and their order.
    auto ids = [](SaveChunkPlace place)
    {
        std::string text;
        for (const SaveChunkOwner& owner : SaveChunkOwners(place))
            for (int i = 0; i < 4; ++i)
                text += char((owner.uiChunkID >> (8 * i)) & 0xFF);
        return text;
    };
    // In file order, whatever the order they registered in.
    EXPECT_EQ(ids(SaveChunkPlace::Game), "TEXTTVARNPCINPCTNPCFFATAJRNLHYPN");
    // Reads as nine ids of four letters: AUTO, TRIG, APST, CUBS, MGNS, LCKS, AMBS, PART and LGHT.
    EXPECT_EQ(ids(SaveChunkPlace::LevelStatus), "AUTOTRIGAPSTCUBSMGNSLCKSAMBSPARTLGHT");
    EXPECT_EQ(ids(SaveChunkPlace::MasterStatus), "CUBEMONGLOCKTRES");
    UnwireSubsystems();
    EXPECT_EQ(ids(SaveChunkPlace::Game), "");
}

TEST(Wiring, ThePartyCameraMarksTheAutomapCellBelowItsEye)
{
    fixtures::TempDir dir;
    SetGameDirectory(dir.Path().c_str());
    // Cells of 2000 from the origin: (0, 0, 0) and the one after it in x.
    fixtures::ByteWriter cells;
    // The cell size, the count, then two keys: 0 for cell (0, 0, 0), and a 1 shifted into the x
    // field for cell (1, 0, 0).
    cells.F32(2000.0f).U32(2).U32(0).U32(1u << AUTOMAP_KEY_X_SHIFT);
    dir.WriteFile("cells.bin", cells.Data());
    FileHandle hFile = FileOpen("cells.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    ASSERT_EQ(ReadAutomapCells(hFile), 1);
    FileClose(hFile);
    SetAutomapGridOrigin({0.0f, 0.0f, 0.0f});

    WireSubsystems();
    FrontEndServices& frontEnd = GetFrontEndServices();
    // The eye at 1100 less 1000 gives a height of 100, which is cell 0 with cells of 2000. The
    // first call marks that cell, so the same position then wants no update.
    EXPECT_TRUE(frontEnd.AutomapWantsUpdate({100.0f, 1100.0f, 100.0f}));
    EXPECT_FALSE(frontEnd.AutomapWantsUpdate({100.0f, 1100.0f, 100.0f})) << "explored already";
    // 2500 up is the next cell up at the eye, the cell itself 1000 lower.
    EXPECT_TRUE(frontEnd.AutomapWantsUpdate({2100.0f, 2500.0f, 100.0f}));
    // 9000 / 2000 puts this in cell (4, 0, 4), which is not among the two cells read from the
    // file.
    EXPECT_FALSE(frontEnd.AutomapWantsUpdate({9000.0f, 1100.0f, 9000.0f})) << "no cell there";
    // Two bits for four calls: neither the repeated position nor the missing cell added to the
    // count.
    EXPECT_EQ(GetAutomapExploredBits()->NumSet(), 2u);
    UnwireSubsystems();
    FreeAutomapData();
    SetGameDirectory("");
}

// With the chunk owners the shipped program hands over, a saved game loads
// back; a copy whose journal is flagged deleted loads with none of the
// running game's entries, and one that has lost the NPC table's chunk is
// refused.
TEST(Wiring, ASavedGameOfTheShippedOwnersIsProvenBeforeItLoads)
{
    fixtures::TempDir dir;
    SetGameDirectory(dir.Path().c_str());
    WireSubsystems();
    {
        // The subsystems not built yet answer through their recording fakes.
        fixtures::ServiceFakes fakes(true);
        // No video objects here: the interface that restores the cursor after
        // a load is the recording one.
        SetInterfaceServices(&fakes.interface);
        ASSERT_TRUE(VerifyDataSubdirs());
        ASSERT_TRUE(AllocateStatusChars(&gStatus));
        ASSERT_TRUE(InitMonsterLists());
        ASSERT_TRUE(InitItemLists());
        JournalInit();
        gStatus.iCurrentLevel = -1;
        // Fact 7 is recorded before the save and fact 8 after it, so the entries tell the saved
        // state from the running one.
        AddJournalEntry(7);
        ASSERT_TRUE(SaveGame("Shipped"));
        std::vector<UINT8> bytes = dir.ReadFile("Saves/Shipped.KGM");
        const std::string text(bytes.begin(), bytes.end());
        // These asserts guard the offsets below: npos + 5 would wrap round to 4 and quietly patch
        // a byte of the file's start.
        ASSERT_NE(text.find("JRNL"), std::string::npos);
        ASSERT_NE(text.find("NPCT"), std::string::npos);

        std::vector<UINT8> noJournal = bytes;
        // The id takes offsets 0 to 3, so this is the second byte after it, the one that flags the
        // journal as deleted.
        noJournal[text.find("JRNL") + 5] = 1;
        dir.WriteFile("Saves/NoJournal.KGM", noJournal);
        std::vector<UINT8> noTable = bytes;
        // Turns NPCT into NPCX. The file keeps its length and layout, but the table's chunk can no
        // longer be found by its id.
        noTable[text.find("NPCT") + 3] = 'X';
        dir.WriteFile("Saves/NoTable.KGM", noTable);

        AddJournalEntry(8);
        EXPECT_FALSE(LoadGame("NoTable"));
        // Facts 7 and 8 are both still there, so the refusal came before the load touched the
        // running journal.
        EXPECT_EQ(JournalEntries().size(), 2u);
        ASSERT_TRUE(LoadGame("Shipped"));
        // The load replaces the journal rather than adding to it: fact 8, recorded after the save,
        // is gone.
        ASSERT_EQ(JournalEntries().size(), 1u);
        EXPECT_EQ(JournalEntries()[0].iFact, 7);
        ASSERT_TRUE(LoadGame("NoJournal"));
        // At most what the load's own fact updates wrote: nothing of before.
        for (const JournalEntry& entry : JournalEntries())
            EXPECT_TRUE(entry.iFact != 7 && entry.iFact != 8) << entry.iFact;

        // Released inside the block, while the recording fakes still exist to answer any call made
        // on the way.
        ReleaseMonsterLists();
        ReleaseItemLists();
        DestroyNPCTable();
        FreeStatusChars(&gStatus);
    }
    UnwireSubsystems();
    SetGameDirectory(nullptr);
}

namespace
{
// The game's start and new-game steps reach every later module through
// these hooks: one left unset is a step the shipped game reports as not
// built.
TEST(Wiring, EveryHookOfTheGamesStartIsSetAndTakenBack)
{
    WireSubsystems();
    {
        const GameplayInitHooks& hooks = GetGameplayInitHooks();
        EXPECT_NE(hooks.CreateQuoteManager, nullptr);
        EXPECT_NE(hooks.DestroyQuoteManager, nullptr);
        EXPECT_NE(hooks.ClearQuoteQueues, nullptr);
        EXPECT_NE(hooks.CreateGameTimer, nullptr);
        EXPECT_NE(hooks.DestroyGameTimer, nullptr);
        EXPECT_NE(hooks.FreeMessageBoxLines, nullptr);
        EXPECT_NE(hooks.ClearQueuedCombatAction, nullptr);
        EXPECT_NE(hooks.SetSaveName, nullptr);
        EXPECT_NE(hooks.InitNewGameTables, nullptr);
    }
    UnwireSubsystems();
    // Fetched again after unwiring; four of the nine hooks stand for the rest.
    const GameplayInitHooks& hooks = GetGameplayInitHooks();
    EXPECT_EQ(hooks.CreateQuoteManager, nullptr);
    EXPECT_EQ(hooks.ClearQueuedCombatAction, nullptr);
    EXPECT_EQ(hooks.SetSaveName, nullptr);
    EXPECT_EQ(hooks.FreeMessageBoxLines, nullptr);
}

TEST(Wiring, ANamedNewGameGivesTheFrontEndItsSaveName)
{
    WireSubsystems();
    // Emptied first, so the name found below can only have come through the hook.
    GetFrontEndServices().SetCurrentSaveName(u"");
    // An assert, because the next line calls through the pointer and must not be reached with a
    // null one.
    ASSERT_NE(GetGameplayInitHooks().SetSaveName, nullptr);
    GetGameplayInitHooks().SetSaveName(u"Thornwick");
    // Wrapped in a string so that the characters are compared and not two pointers.
    EXPECT_EQ(std::u16string(GetFrontEndServices().CurrentSaveName()), u"Thornwick");
    GetFrontEndServices().SetCurrentSaveName(u"");
    UnwireSubsystems();
    EXPECT_EQ(GetGameplayInitHooks().SetSaveName, nullptr);
}
} // namespace
