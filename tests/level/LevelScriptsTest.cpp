// The level script binding and the level files' callbacks on a world the
// tests fill with the triggers, props and named positions each level names:
// the binding table and its broken-level message, the per-frame tasks, the
// region cubes, the camp row, and the scripted sequences of the levels
// whose state goes through the trigger variables across a save.

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ScriptLevels.h"
#include "fixtures/NotBuiltFixtures.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/MonsterTestSupport.h"
#include "game/NPCScriptingFacts.h"
#include "level/GameTimer.h"
#include "level/LevelFunctions.h"
#include "level/Levels.h"
#include "level/MonGen.h"
#include "level/Prop.h"
#include "level/TriggerVariables.h"
#include "level/scripts/LevelScripts.h"
#include "objects/Placement.h"
#include "platform/Clock.h"
#include "platform/FileManager.h"
#include "platform/Format.h"
#include "render/3dapi.h"
#include "render/GDCamera.h"
#include "render/ReadMesh.h"
#include "render/dvBinIStream.h"
#include "render/dvCube.h"
#include "render/dvSound3D.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "sr/srCore.h"
#include "wiring/Wiring.h"
#include "world/Octree.h"
#include "world/PartyMovement.h"

namespace
{
// Filled by RecordAssert, which is installed as a plain function and so cannot reach a fixture
// member. It outlives the tests, hence the clear before use.
std::vector<std::string> s_asserts;

// Works in two ways. A test either fills m_world by hand and calls Bind, or calls Load, which puts
// a compiled level in its place. The helpers go through Current() and so act on whichever world is
// set, which is why triggers and positions for a loaded level must be added after Load.
class LevelScriptTest : public monsters::MonsterWorld
{
  protected:
    void SetUp() override
    {
        MonsterWorld::SetUp();
        // The species the levels name lie far into the database.
        gXStatus.uiMonstersInDatabase = 600;
        srInit();
        // Every timer of the scripts runs on the fake clock.
        srSetTimeSource(GetTickCount32);
        // Made after the time source is switched so that it starts on the fake clock. TearDown
        // destroys it before the source is taken away again.
        m_pGameClockHolder = std::make_unique<GameTimer>();
        SetWorld(&m_world);
        ClearTriggerVariables();
        gfTriggerUseHandled = false;
        // The camera stands for the party: assigning m_party is how a test walks it into or out of
        // a region.
        fakes.render.onGDCameraPosition = [this](Vector3* p) { *p = m_party; };
        fakes.conversation.onReadMSGString =
            [this](const char* zFile, INT32 iMessage, char16_t* wzText, UINT32 uiCapacity)
        {
            // The file name is noted even if the message is then refused, so a test can check
            // which file was asked for.
            m_messageFiles.push_back(zFile);
            // Messages 0 to m_messageCount - 1 exist. With the default of 10, message 9 is found
            // and message 12 is reported as missing.
            if (iMessage < 0 || iMessage >= INT32(m_messageCount))
                return false;
            FormatWideText(wzText, uiCapacity, u"message %d", iMessage);
            return true;
        };
    }
    void TearDown() override
    {
        // A loaded level goes first, because unloading it makes m_world the current world again;
        // the steps after it then clean up the test's own data.
        if (m_fLoaded)
            UnloadCompiledLevel();
        ClearLevelTasks();
        FreeLevelScriptState();
        ResetRegionTracking();
        FreeAllCubes();
        DestroyWorldTriggers(&m_world);
        // The list stores untyped pointers, so the cast is needed for the Prop destructor to run.
        for (void* p : m_world.plsProps)
            delete static_cast<Prop*>(p);
        m_world.plsProps.clear();
        for (NamedPosition* p : m_world.plsNamedPositions)
            delete p;
        m_world.plsNamedPositions.clear();
        ClearTriggerVariables();
        // m_world is a member and dies with the fixture, so the global pointer to it has to be
        // cleared.
        SetWorld(nullptr);
        m_pGameClockHolder.reset();
        srSetTimeSource(nullptr);
        srExit();
        MonsterWorld::TearDown();
    }

    // The level's compiled fixture loaded by the shipped game: LoadLevel
    // with every built subsystem wired, which also binds the level's script;
    // the tests' fakes stand in again once it is loaded.
    void Load(INT32 iLevel)
    {
        std::string error;
        const std::string& directory = scriptlevels::CompiledDirectory(&error);
        ASSERT_FALSE(directory.empty()) << error;
        SetGameDirectory(directory.c_str());
        // Removes what an earlier run may have saved, so the level starts from its compiled state.
        // A directory that does not exist is no error here.
        std::filesystem::remove_all(std::filesystem::path(directory) / "Saves");
        // With the test's own world detached, the later check of GetWorld shows whether the load
        // really installed one.
        SetWorld(nullptr);
        // The level makes its own monster lists.
        ReleaseMonsterLists();
        WireShipped();
        std::vector<std::string> builtButNotBuilt;
        {
            // The guard lives in this inner block, so it collects just what is reported during the
            // load. Names are turned into calls of registered services, and those calls are the
            // ones kept.
            fixtures::ExpectNotBuilt later{[&](const std::string& name)
                                           {
                                               for (const std::string& call :
                                                    fixtures::CallsOfRegisteredServices({name}))
                                                   builtButNotBuilt.push_back(call);
                                               return true;
                                           }};
            ASSERT_TRUE(LoadLevel(iLevel, 1, false)) << iLevel;
        }
        // Set right after the load and before the checks below, so that TearDown still unloads the
        // level when one of them ends this function early.
        m_fLoaded = true;
        InstallFakes();
        // The unwiring let go of the clock the timers read, and the load
        // leaves game time paused for the level's entry.
        srSetTimeSource(GetTickCount32);
        if (gfGameTimePaused)
            ResumeGameTime();
        // Steps of the neighbours that are not built yet: the automap of the
        // front end, the spell casts in flight of combat and the level entry
        // events of the conversation code.
        for (const char* zLater :
             {"FrontEnd.AutomapResetForLevel", "Combat.DeletePendingSpellCasts",
              "Conversation.LevelEntryEvents"})
            std::erase(builtButNotBuilt, std::string(zLater));
        // Compared with an empty vector instead of asking empty(), so that a failure prints the
        // names of the calls.
        EXPECT_EQ(builtButNotBuilt, std::vector<std::string>{});
        ASSERT_NE(GetWorld(), nullptr);
        gStatus.iCurrentLevel = iLevel;
    }
    // Only what the shipped game registers.
    void WireShipped()
    {
        // Saved before the wiring can replace them; InstallFakes writes them back. Load and
        // UnloadCompiledLevel both pair the two calls, so the shipped services stay in just for
        // the load or the unload.
        m_savedHooks = GetGameplayInitHooks();
        UnwireSubsystems();
        RegisterTextureStreams();
        WireSubsystems();
    }
    void InstallFakes()
    {
        // Unwiring first keeps a shipped service from staying behind next to the fakes. The hooks
        // and the fakes are then registered on an empty slate.
        UnwireSubsystems();
        GetGameplayInitHooks() = m_savedHooks;
        SetRenderServices(&fakes.render);
        SetWorldServices(&fakes.world);
        SetObjectServices(&fakes.objects);
        SetLevelServices(&fakes.level);
        SetCombatServices(&fakes.combat);
        SetInterfaceServices(&fakes.interface);
        SetMainScreenServices(&fakes.mainScreen);
        SetConversationServices(&fakes.conversation);
        SetFrontEndServices(&fakes.frontEnd);
        SetCompilerServices(&fakes.compiler);
    }
    void UnloadCompiledLevel()
    {
        // The order matters: tasks and monsters go while the fakes are in, the level itself goes
        // under the shipped services that loaded it, and the fakes then return for the rest of the
        // teardown.
        ClearLevelTasks();
        // The monsters the test made stand on the fakes' 3D objects: they go
        // while the fakes still stand in.
        ReleaseMonsterLists();
        // Gives the unload a fresh, empty pair of lists to work on in place of the ones just
        // released.
        InitMonsterLists();
        WireShipped();
        std::vector<std::string> builtButNotBuilt;
        {
            fixtures::ExpectNotBuilt later{[&](const std::string& name)
                                           {
                                               for (const std::string& call :
                                                    fixtures::CallsOfRegisteredServices({name}))
                                                   builtButNotBuilt.push_back(call);
                                               return true;
                                           }};
            UnloadLevel("");
            UnloadSky();
            if (World* pWorld = GetWorld(); pWorld != nullptr)
            {
                // Detached before it is destroyed, so GetWorld cannot hand out a world that is
                // being taken down.
                SetWorld(nullptr);
                DestroyWorld(pWorld);
            }
            ResetLevelState();
            FreePartyMovement();
            FreeGDCamera();
            ResetWorldCameraState();
            FreeMeshReadBuffers();
            ReleaseKeptTextures();
            gpOctree = nullptr;
        }
        InstallFakes();
        // The unload reaches only built steps of the registered subsystems.
        EXPECT_EQ(builtButNotBuilt, std::vector<std::string>{});
        SetGameDirectory("");
        SetWorld(&m_world);
        // The unload released the level's monster lists; the test's own
        // teardown releases a fresh pair.
        if (gXStatus.plsMonsterList == nullptr)
            InitMonsterLists();
        m_fLoaded = false;
    }
    // The world the level functions see: the loaded level's, else the
    // test's own.
    static World& Current() { return *GetWorld(); }

    // Makes a trigger with no prop and puts it on the current world's list. The trigger keeps the
    // name as written in zName, while the registry gets it in upper case.
    Trigger* AddTrigger(const char* zName)
    {
        auto* t = new Trigger();
        FormatText(t->zName, sizeof(t->zName), "%s", zName);
        // The class registry knows triggers by their upper-cased names.
        std::string registered = zName;
        // toupper is undefined for negative values, which a plain char can hold, hence the detour
        // through unsigned char.
        for (char& c : registered)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        t->setName(registered.c_str());
        t->pWorld = &Current();
        Current().plsTriggers.push_back(t);
        return t;
    }
    void AddPosition(const char* zName, float x, float y, float z)
    {
        auto* p = new NamedPosition();
        p->name = zName;
        p->position[0] = x;
        p->position[1] = y;
        p->position[2] = z;
        Current().plsNamedPositions.push_back(p);
    }
    // The current level is set before the binding, so script code that reads it sees the level
    // being bound.
    void Bind(INT32 iLevel)
    {
        gStatus.iCurrentLevel = iLevel;
        BindLevelFunctions(iLevel);
    }
    // Calls the level callback directly instead of firing the trigger, so the enabled and active
    // flags play no part. The result is the callback's own answer, where false keeps the trigger's
    // own action from running.
    static bool Use(const char* zTrigger)
    {
        Trigger* t = FindTrigger(zTrigger);
        EXPECT_NE(t, nullptr) << zTrigger;
        EXPECT_NE(t->pfnLevelCallback, nullptr) << zTrigger;
        return t->pfnLevelCallback(t);
    }
    // Stands in for the animation. Scripts that wait for a prop see it as moving or still
    // according to this flag, and the test ends the movement by hand.
    static void SetRunning(const char* zTrigger, bool fRunning)
    {
        FindTrigger(zTrigger)->m_pProp->Rep()->fRunning = fRunning ? 1 : 0;
    }
    // A missing variable reads as -99. The tests expect values such as -1 and 0 from real
    // variables, so an absent one fails the comparison instead of passing as one of them.
    static INT32 Var(const char* zName) { return VariableOr(zName, -99); }
    // A negative number empties the hand: the flag goes to 0 and the item number stays negative.
    void PutCursorItem(INT32 iItem)
    {
        gStatus.fItemInCursor = iItem >= 0 ? 1 : 0;
        gStatus.CursorItem.iItemNo = iItem;
    }

    fixtures::FakeClock m_clock{1000};
    bool m_fLoaded = false;
    GameplayInitHooks m_savedHooks{};
    std::unique_ptr<GameTimer> m_pGameClockHolder;
    World m_world;
    Vector3 m_party{0, 0, 0};
    UINT32 m_messageCount = 10;
    std::vector<std::string> m_messageFiles;
};

// ---- the binding -------------------------------------------------------------------

void RecordAssert(const char* zExpression, const char*, int, const char* zMessage)
{
    // zMessage may be null, and building a std::string from null is undefined, so an empty text
    // takes its place.
    s_asserts.push_back(std::string(zExpression) + ": " + (zMessage ? zMessage : ""));
}

TEST_F(LevelScriptTest, ALevelWithoutScriptsEmptiesTheTaskListAndBindsNothing)
{
    for (INT32 iLevel : {2, 40})
    {
        ClearLevelTasks();
        // Leaves a task in the list so that the count of 0 after the binding proves that it was
        // emptied.
        RegisterLevelTask([](INT32) {});
        Trigger* t = AddTrigger(("T" + std::to_string(iLevel)).c_str());
        // Both flags start at the opposite of what is expected, so the binding has to set them for
        // the test to pass.
        gfConversationEnded = false;
        gfScriptFiring = true;
        Bind(iLevel);
        EXPECT_EQ(LevelTaskCount(), 0u);
        EXPECT_EQ(t->pfnLevelCallback, nullptr);
        EXPECT_TRUE(gfConversationEnded);
        EXPECT_FALSE(gfScriptFiring);
    }
}

TEST_F(LevelScriptTest, ABindingMissingATriggerNamesItThroughTheAssertionPath)
{
    s_asserts.clear();
    srAssertSetFunc(RecordAssert);
    Bind(27); // the level's one trigger "Liche" is not in the level
    // The recorder is taken out before the checks, so later assertions no longer land in
    // s_asserts.
    srAssertSetFunc(nullptr);
    ASSERT_EQ(s_asserts.size(), 1u);
    EXPECT_EQ(s_asserts[0], "pTrigger: Missing trigger 'Liche'! It's not in the LVL file!");
}

TEST_F(LevelScriptTest, TheSecondBindingOfATriggerNameIsTheOneThatStays)
{
    Load(1);
    // Gives the replaced callback the position it would need, so that it would show itself by
    // spawning if it were still bound.
    AddPosition("NP_DarkOrvane", 0, 0, 0);
    Bind(1);
    EXPECT_TRUE(Use("RampUp"));
    // The replaced callback would have spawned at "NP_DarkOrvane"; the one
    // that stays records the spawn even without its positions.
    EXPECT_EQ(Var("AP_DSSpawned"), 1);
    EXPECT_EQ(Calls("Combat.RefreshAllMonsterSight"), 0u);
}

// ---- tasks -----------------------------------------------------------------------
std::vector<std::string> s_taskLog;
// Finishes on a step but not on a save, so that saving alone leaves the task in the list. In the
// log TASK_STEP shows as 0 and the save command as -1.
void TaskOnce(INT32 iCommand)
{
    s_taskLog.push_back("once " + std::to_string(iCommand));
    gfLevelTaskDone = iCommand == TASK_STEP;
}
void TaskKeeps(INT32 iCommand)
{
    s_taskLog.push_back("keeps " + std::to_string(iCommand));
    // gfLevelTaskDone is one global shared by all tasks. Each task here sets it explicitly, so the
    // outcome does not depend on which one ran before.
    gfLevelTaskDone = false;
}
void TaskAddsAnother(INT32 iCommand)
{
    s_taskLog.push_back("adds " + std::to_string(iCommand));
    // Registers from inside the run, the case where the list grows while it is being walked. The
    // check on the command keeps a save from adding another task.
    if (iCommand == TASK_STEP)
        RegisterLevelTask(TaskOnce);
    gfLevelTaskDone = true;
}

TEST_F(LevelScriptTest, TasksRunEachFrameUntilDoneAndNewOnesWaitForTheNextFrame)
{
    ClearLevelTasks();
    s_taskLog.clear();
    ASSERT_TRUE(RegisterLevelTask(TaskOnce));
    ASSERT_TRUE(RegisterLevelTask(TaskKeeps));
    ASSERT_TRUE(RegisterLevelTask(TaskAddsAnother));
    RunLevelTasks();
    EXPECT_EQ(s_taskLog, (std::vector<std::string>{"once 0", "keeps 0", "adds 0"}));
    // Three tasks ran and two finished, while one was added: 3 - 2 + 1 leaves 2. The new one has
    // not logged anything yet, which shows that it waits for the next frame.
    EXPECT_EQ(LevelTaskCount(), 2u);
    s_taskLog.clear();
    SaveLevelTasks();
    RunLevelTasks();
    // The save reaches both remaining tasks and removes neither. The step that follows finishes
    // "once", so one task is left.
    EXPECT_EQ(s_taskLog, (std::vector<std::string>{"keeps -1", "once -1", "keeps 0", "once 0"}));
    EXPECT_EQ(LevelTaskCount(), 1u);
}

// ---- regions ---------------------------------------------------------------------
CubeMarker* AddRegion(INT32 iType, INT32 iText, float x, INT32 iHidden = 0)
{
    CubeMarker* pCube = CreateCube();
    // The regions differ along x alone and the tests place them 1000 apart, so that changing the
    // party's x picks exactly one of them.
    const Vector3 at(x, -100.0f, 0.0f);
    SetCubePosition(pCube, &at);
    SetCubeValue(pCube, REGION_VALUE_TEXT, iText);
    SetCubeValue(pCube, REGION_VALUE_HIDDEN, iHidden);
    SetCubeValue(pCube, REGION_VALUE_TYPE, iType);
    return pCube;
}

TEST_F(LevelScriptTest, RegionsSpeakOnceOnEnteringAndRefuseRestAndMagic)
{
    gStatus.iCurrentLevel = 40;
    AddRegion(0, 3, 0.0f);       // A: message 3
    AddRegion(0, 12, 1000.0f);   // B: message 12 is missing from the file
    AddRegion(3, 4, 2000.0f);    // no rest, message 4
    AddRegion(2, 5, 3000.0f);    // no magic, message 5
    AddRegion(0, 6, 4000.0f, 1); // hidden message 6

    EXPECT_TRUE(DispatchRegionEvent(nullptr, REGION_EVENT_MOVE, 0)); // enters A
    EXPECT_FALSE(DispatchRegionEvent(nullptr, REGION_EVENT_MOVE, 0));
    m_party = Vector3(5000.0f, 0, 0); // open ground: nothing
    EXPECT_FALSE(DispatchRegionEvent(nullptr, REGION_EVENT_MOVE, 0));
    m_party = Vector3(0, 0, 0); // back into A: its message was given
    EXPECT_FALSE(DispatchRegionEvent(nullptr, REGION_EVENT_MOVE, 0));
    m_party = Vector3(1000.0f, 0, 0); // B: taken although the file lacks it
    // Message 12 lies beyond the ten that exist, so nothing is queued. The event still counts as
    // taken, and the queue checked next holds message 3 alone.
    EXPECT_TRUE(DispatchRegionEvent(nullptr, REGION_EVENT_MOVE, 0));
    EXPECT_EQ(fakes.log.Arguments("Conversation.QueueScriptText"),
              (std::vector<std::string>{"\"message 3\""}));
    ASSERT_FALSE(m_messageFiles.empty());
    EXPECT_EQ(m_messageFiles[0], "Data\\Messages\\Spare14.msg");

    m_party = Vector3(2000.0f, 0, 0);
    // For rest and magic, true means that the region refuses the act. Each of the two types
    // refuses its own kind and lets the other pass.
    EXPECT_TRUE(DispatchRegionEvent(nullptr, REGION_EVENT_REST, 0));
    EXPECT_FALSE(DispatchRegionEvent(nullptr, REGION_EVENT_MAGIC, 1));
    m_party = Vector3(3000.0f, 0, 0);
    EXPECT_TRUE(DispatchRegionEvent(nullptr, REGION_EVENT_MAGIC, 0));
    EXPECT_FALSE(DispatchRegionEvent(nullptr, REGION_EVENT_REST, 0));

    // The hidden message waits for the search mode; the toggle forgets the
    // region so that the next movement enters it again.
    m_party = Vector3(4000.0f, 0, 0);
    gStatus.fSearchMode = 0;
    EXPECT_FALSE(DispatchRegionEvent(nullptr, REGION_EVENT_MOVE, 0));
    gStatus.fSearchMode = 1;
    ResetRegionTracking();
    EXPECT_TRUE(DispatchRegionEvent(nullptr, REGION_EVENT_MOVE, 0));
    // Looks at the last text alone, because the refusals above may have queued texts of their own.
    EXPECT_EQ(fakes.log.Arguments("Conversation.QueueScriptText").back(), "\"message 6\"");
}

// ---- services --------------------------------------------------------------------
TEST_F(LevelScriptTest, TheCampRowFollowsTheStory)
{
    struct Case
    {
        INT32 iLevel;
        UINT32 uiFact;
        INT32 iExpected;
    };
    // Level 5 is no camp and comes back unchanged. Levels 16 and 38 share one outcome: 38 while
    // fact 462 is clear, 16 once it is set. A fact of 0 means that none is set for the case.
    const Case cases[] = {{5, 0, 5}, {16, 0, 38}, {38, 0, 38}, {38, 462, 16}, {16, 462, 16}};
    for (const Case& c : cases)
    {
        // Facts outlast a pass of the loop, so both are cleared each time; otherwise the result
        // would depend on the order of the cases.
        SetFact(91, 0, true);
        SetFact(462, 0, true);
        if (c.uiFact != 0)
            SetFact(c.uiFact, 1, true);
        EXPECT_EQ(ResolveCampLevel(c.iLevel), c.iExpected) << c.iLevel << " fact " << c.uiFact;
    }
}

TEST_F(LevelScriptTest, APositionalSoundWithANegativeVolumeIsNotMade)
{
    // Compared with the size before the call, so the test does not rely on the sound list starting
    // out empty.
    const size_t uiBefore = GetSound3DList().size();
    EXPECT_EQ(CreateSound3DAt("a.wav", 1, 2, 3, -0.1f, 2.0f, false), nullptr);
    EXPECT_EQ(GetSound3DList().size(), uiBefore);
}

// ---- level 27 --------------------------------------------------------------------
TEST_F(LevelScriptTest, TheLicheFallsOnlyToItsBaneAndSilencesItsUndead)
{
    Load(27);
    Trigger* pLiche = FindTrigger("Liche");
    ASSERT_NE(pLiche, nullptr);
    auto* pGenerator = new MonGen();
    pGenerator->SetName("UNDEAD03");
    AddMonGen(pGenerator);
    // Load has already bound the script once. It is bound again here with the generator in place.
    Bind(27);

    // With no bane in hand the use is refused but marked as handled, and neither the variable nor
    // the generator changes.
    EXPECT_FALSE(Use("Liche"));
    EXPECT_TRUE(gfTriggerUseHandled);
    EXPECT_FALSE(VariableExists("LicheDead"));
    EXPECT_EQ(pGenerator->uiFlags & MONGEN_DISABLED, 0u);

    PutCursorItem(349);
    EXPECT_TRUE(Use("Liche"));
    EXPECT_EQ(Var("LicheDead"), 1);
    EXPECT_NE(pGenerator->uiFlags & MONGEN_DISABLED, 0u);
    // Once its action has moved on the bane is no longer needed.
    PutCursorItem(-1);
    pLiche->sCurrentAction = 1;
    EXPECT_TRUE(Use("Liche"));
    // Message 6 belongs to the refused use and message 7 to the two accepted ones, so the sequence
    // also shows that the last use took the accepting path without the item.
    EXPECT_EQ(fakes.log.Arguments("Conversation.QueueScriptText"),
              (std::vector<std::string>{"\"message 6\"", "\"message 7\"", "\"message 7\""}));
}

// ---- level 1 ---------------------------------------------------------------------
TEST_F(LevelScriptTest, AShrineWithoutItsItemRefusesAndItsFarSideOpensItAgain)
{
    Load(1);
    Bind(1);
    Trigger* pShrine = FindTrigger("ChaosATrigger");
    // Switched on by hand so that the callback's clearing of the flag can be seen; the far side's
    // trigger later sets it again.
    pShrine->ulFlags |= TF_ACTIVE;
    EXPECT_TRUE(Use("ChaosATrigger"));
    // Compared as a sequence: "13 1" has to come before the two "9" commands and "13 0" after
    // them.
    EXPECT_EQ(fakes.log.Arguments("Conversation.QueueScriptCommand"),
              (std::vector<std::string>{"13 1", "9 1822", "9 1823", "13 0"}));
    EXPECT_EQ(pShrine->ulFlags & TF_ACTIVE, 0u);
    EXPECT_EQ(Var("OrimedesChaosActive"), 0);
    EXPECT_TRUE(Use("ChaosBTrigger"));
    EXPECT_NE(pShrine->ulFlags & TF_ACTIVE, 0u);
    // The fighting on the path ends only after the gods came down the ramp.
    EXPECT_FALSE(Use("Path1Camera"));
}

// ---- level 0 ---------------------------------------------------------------------
class BelmoraTest : public LevelScriptTest
{
  protected:
    void SetUp() override
    {
        LevelScriptTest::SetUp();
        Load(0);
    }
    // A later load of the level: the tasks of the old binding are gone, the
    // variables are what the save kept.
    void Rebind()
    {
        // Callbacks are wiped so that each one a test uses must come from the new binding. Trigger
        // variables are left alone, since they are what a save carries over.
        for (void* p : Current().plsTriggers)
            static_cast<Trigger*>(p)->pfnLevelCallback = nullptr;
        Bind(0);
    }
};

TEST_F(BelmoraTest, ANewGameStartsElevatorTwoAtTheBottomWithItsDoorOpen)
{
    Rebind();
    EXPECT_EQ(Var("El01State"), 1);
    // 7 is also where the trip test below ends: the lift at the bottom with its door open.
    EXPECT_EQ(Var("El02State"), 7);
    EXPECT_EQ(FindTrigger("ScannerDoor")->m_lData1, 0);
    EXPECT_EQ(LevelTaskCount(), 0u);
}

TEST_F(BelmoraTest, TheRedButtonAtTheTopPlaysButDoesNotMoveTheElevator)
{
    // The first binding creates the elevator variables. One is then changed, and the second
    // binding starts from that value as it would after loading a save.
    Rebind();
    SetTriggerVariable("El01State", 3);
    Rebind();
    EXPECT_TRUE(Use("RedButton"));
    EXPECT_EQ(Var("El01State"), 3);
    EXPECT_TRUE(CheckFact(199));
    // The button task presses the button once its prop is still.
    EXPECT_EQ(LevelTaskCount(), 1u);
    // The first step starts the press, the flag then marks it as played out, and the second step
    // sees the prop still and ends the task.
    RunLevelTasks();
    SetRunning("RedButton", false); // the press played out
    RunLevelTasks();
    EXPECT_EQ(LevelTaskCount(), 0u);
    EXPECT_EQ(Var("RedButtonDown"), 0);
}

TEST_F(BelmoraTest, AnElevatorTripWaitsForEachPropAndResumesAfterALoad)
{
    Rebind();
    SetTriggerVariable("El02State", 3);
    Rebind();
    EXPECT_TRUE(Use("Elevator-02"));
    EXPECT_EQ(Var("El02State"), 4);
    // A running prop holds the trip back: the state stays at 4 until the door is still, and the
    // next step moves it to 5.
    SetRunning("El-02TopDoor", true);
    RunLevelTasks();
    EXPECT_EQ(Var("El02State"), 4);
    SetRunning("El-02TopDoor", false);
    RunLevelTasks(); // the door closed: the lift goes down
    EXPECT_EQ(Var("El02State"), 5);

    // Saved while the lift moves, then loaded again.
    SaveLevelTasks();
    // The save marks a trip under way. The binding picks the mark up, starts the trip's task again
    // and sets the variable back to 0.
    EXPECT_EQ(Var("El02Moving"), 1);
    SetRunning("El-02Lift", true);
    Rebind();
    EXPECT_EQ(Var("El02Moving"), 0);
    RunLevelTasks();
    // The resumed task goes on from state 5 and waits for the lift just as the old one did, so the
    // whole trip runs 3, 4, 5, 6, 7 across the load.
    EXPECT_EQ(Var("El02State"), 5);
    SetRunning("El-02Lift", false);
    RunLevelTasks(); // at the bottom: the bottom door opens
    EXPECT_EQ(Var("El02State"), 6);
    SetRunning("El-02BottomDoor", false); // opened
    RunLevelTasks();
    EXPECT_EQ(Var("El02State"), 7);
    EXPECT_EQ(LevelTaskCount(), 0u);
}

TEST_F(BelmoraTest, TheExitButtonTogglesAndOnlyTheFirstUseTeleports)
{
    Rebind();
    EXPECT_TRUE(Use("Exitbutton"));
    EXPECT_EQ(Var("Teleporting"), 1);
    EXPECT_EQ(LevelTaskCount(), 1u);
    // Removed by hand so that the count after the second use shows just what that use registered,
    // which is nothing.
    ClearLevelTasks();
    EXPECT_TRUE(Use("Exitbutton"));
    EXPECT_EQ(Var("Teleporting"), 0);
    EXPECT_EQ(LevelTaskCount(), 0u);
    EXPECT_TRUE(CheckFact(205));
    EXPECT_TRUE(CheckFact(224));
}

TEST_F(BelmoraTest, ThePedestalRefusesAStrangeItemAndHandsOutTheChaosArtefactFirst)
{
    // The script hands out item 580, so the item table must reach that far; 700 blank records are
    // enough. The global borrows this local vector, hence the restore before the test ends.
    std::vector<ItemDBRecord> items(700);
    ItemDBRecord* pSavedDB = gpItemDB;
    const UINT32 uiSavedItems = gXStatus.uiItemsInDatabase;
    gpItemDB = items.data();
    gXStatus.uiItemsInDatabase = UINT32(items.size());
    Rebind();
    PutCursorItem(100);
    // An item the pedestal does not take is refused before anything changes: it stays in the hand
    // and the cursor is not cleared.
    EXPECT_FALSE(Use("CMbox"));
    EXPECT_EQ(CursorItem(), 100);
    EXPECT_EQ(Calls("Interface.ClearItemCursor"), 0u);

    PutCursorItem(-1);
    EXPECT_TRUE(Use("CMbox"));
    EXPECT_EQ(CursorItem(), 580);
    EXPECT_EQ(Var("WarnedAboutEntry"), 1);
    EXPECT_EQ(Var("PedestalItem"), -1);
    gpItemDB = pSavedDB;
    gXStatus.uiItemsInDatabase = uiSavedItems;
}

TEST_F(BelmoraTest, TheGolemVaultSpawnsItsGolemOnce)
{
    Rebind();
    EXPECT_TRUE(Use("GenVault-2-door")); // no "Golem" position: nothing to do
    // The failed attempt leaves no trace in the variables, so the spawn is still open once the
    // position exists.
    EXPECT_FALSE(VariableExists("GolemSpawned"));
    AddPosition("Golem", 100, 0, 100);
    DefineSpecies(49);
    EXPECT_TRUE(Use("GenVault-2-door"));
    EXPECT_EQ(Var("GolemSpawned"), 1);
    EXPECT_NE(GroupFromSpecies(49), nullptr);
    // The variable now exists, and the same trigger answers false instead of spawning a second
    // golem.
    EXPECT_FALSE(Use("GenVault-2-door"));
}

TEST_F(BelmoraTest, TheLaserScanHoldsThePartyAcrossASave)
{
    Rebind();
    EXPECT_TRUE(Use("LazerScanner"));
    EXPECT_EQ(Calls("Conversation.LockPlayerInput"), 1u);
    SetRunning("LazerScanner", true);
    SaveLevelTasks();
    EXPECT_EQ(Var("LaserScanning"), 1);
    Rebind();
    // The lock is not part of the save, so the new binding has to ask for it again while the scan
    // is still under way. That makes two locks but one unlock, when the scan ends.
    EXPECT_EQ(Calls("Conversation.LockPlayerInput"), 2u);
    RunLevelTasks();
    SetRunning("LazerScanner", false);
    RunLevelTasks();
    EXPECT_EQ(Calls("Conversation.UnlockPlayerInput"), 1u);
    SaveLevelTasks(); // nothing left to save
    EXPECT_EQ(Var("LaserScanning"), 1);
}

// ---- levels 8, 9, 16, 18, 19 and 36 ----------------------------------------------
TEST_F(LevelScriptTest, TheRoachesNeedAllThreeOfTheirPositions)
{
    Load(8); // with the first two roach positions
    DefineSpecies(312);
    Bind(8);
    // Two of the three positions are there, yet no group is made: the set is checked as a whole
    // before anything spawns.
    EXPECT_FALSE(Use("roach_trigger"));
    EXPECT_EQ(GroupFromSpecies(312), nullptr);
    AddPosition("location_roach03", 0, 0, 1000);
    EXPECT_TRUE(Use("roach_trigger"));
    MonsterGroupEntry* pRoaches = GroupFromSpecies(312);
    ASSERT_NE(pRoaches, nullptr);
    EXPECT_FLOAT_EQ(pRoaches->vCentre[1], 1000.0f); // dropped from the ceiling
    EXPECT_FALSE(Use("roach_trigger"));
    // The star wheel takes only its star.
    EXPECT_FALSE(Use("wheel_star"));
    EXPECT_TRUE(gfTriggerUseHandled);
}

TEST_F(LevelScriptTest, TheBellDisablesItsTriggersAtItsLastSegment)
{
    Load(9);
    Trigger* pButton = FindTrigger("bell_button");
    Trigger* pSwitch = FindTrigger("bellringswitch");
    Trigger* pDial = FindTrigger("dial1");
    ASSERT_NE(pDial->m_pProp, nullptr);
    // Three segments that the test reaches by first frame 0, 10 and 20. The uses at 0 and 10 leave
    // the button enabled, and the one at 20, the last segment, disables it together with the
    // switch.
    pDial->m_pProp->Rep()->segments = {{0, 0}, {10, 1}, {20, 2}};
    Bind(9);
    for (UINT8 ubFrame : {UINT8(0), UINT8(10)})
    {
        pDial->m_pProp->Rep()->ubFirstFrame = ubFrame;
        EXPECT_TRUE(Use("bell_button"));
        EXPECT_NE(pButton->ulFlags & TF_ENABLED, 0u);
    }
    pDial->m_pProp->Rep()->ubFirstFrame = 20;
    EXPECT_TRUE(Use("bell_button"));
    EXPECT_EQ(pButton->ulFlags & TF_ENABLED, 0u);
    EXPECT_EQ(pSwitch->ulFlags & TF_ENABLED, 0u);
}

TEST_F(LevelScriptTest, TheAltarDemonComesOnceAndThenTheAltarAsksForItsItem)
{
    Load(18);
    DefineSpecies(292);
    Bind(18);
    EXPECT_TRUE(Use("AltarBox"));
    EXPECT_NE(GroupFromSpecies(292), nullptr);
    // The first use also gives the trigger its required item, so from then on the altar asks for
    // item 508 instead of bringing another demon.
    EXPECT_EQ(FindTrigger("AltarBox")->iRequiredItem, 508);
    EXPECT_TRUE(Use("AltarBox"));
    // The search continues behind the first group of the species, so null proves that the second
    // use added none.
    EXPECT_EQ(NextGroup(292, GroupFromSpecies(292)), nullptr);
    EXPECT_TRUE(Use("platformtrigger01"));
    // The two platform triggers pass the active flag along: the first gives it to RAM07, the
    // second takes it from there and gives it to RAM11.
    EXPECT_NE(FindTrigger("RAM07")->ulFlags & TF_ACTIVE, 0u);
    EXPECT_TRUE(Use("platformtrigger02"));
    EXPECT_EQ(FindTrigger("RAM07")->ulFlags & TF_ACTIVE, 0u);
    EXPECT_NE(FindTrigger("RAM11")->ulFlags & TF_ACTIVE, 0u);
}

TEST_F(LevelScriptTest, AnOfferingWhileTheDoorIsOpenWaitsForItToClose)
{
    Load(19);
    Bind(19);
    // Defined by the test because the offering depends on it: with the door open the treasure is
    // not made at once but noted in two variables, a flag and the item number 458.
    DefineTriggerVariable("TdoorOpen", 1);
    PutCursorItem(460);
    EXPECT_TRUE(Use("AirBox"));
    EXPECT_TRUE(CheckFact(566));
    EXPECT_EQ(Calls("Interface.ClearItemCursor"), 1u);
    EXPECT_EQ(Var("TMakeTreasure"), 1);
    EXPECT_EQ(Var("TMakeTreasureNumber"), 458);
    EXPECT_TRUE(Use("DoorDone")); // still open
    SetTriggerVariable("TdoorOpen", 0);
    PutCursorItem(-1);
    EXPECT_FALSE(Use("DoorDone"));
    // A wrong offering and an empty hand only get their texts.
    PutCursorItem(7);
    EXPECT_TRUE(Use("AirBox"));
    // Still the single clear from the first offering, so item 7 was not taken.
    EXPECT_EQ(Calls("Interface.ClearItemCursor"), 1u);
}

TEST_F(LevelScriptTest, TheBombSymbolsStartTheDisarmingTalkOnce)
{
    Load(36);
    Trigger* pBlocker = FindTrigger("ButtonBlocker");
    ASSERT_NE(pBlocker->m_pProp, nullptr);
    // The fact is set before the binding because the binding reads it and moves the blocker to its
    // other animation state.
    SetFact(342, 1, true);
    Bind(36);
    EXPECT_EQ(pBlocker->m_pProp->GetAnimState(), 1);
    EXPECT_TRUE(Use("Square"));
    EXPECT_TRUE(Use("Star"));
    // Two symbols were used but one request was made; DeactivatingBomb marks the talk as begun.
    EXPECT_EQ(Calls("Conversation.RequestNPCInteraction"), 1u);
    EXPECT_EQ(Var("DeactivatingBomb"), 1);
}

// The camp's chest takes the away camp's items on every binding, and the
// fact it checks stays clear: the camp row keeps following fact 91.
TEST_F(LevelScriptTest, BindingTheCampFillsItsChestAndLeavesTheCampRowAlone)
{
    SetFact(462, 1, true); // the camp's own row loads, its chest untouched
    Load(16);
    Prop* pChest = FindPropByName(GetWorld(), "AwayCampChest");
    ASSERT_NE(pChest, nullptr);
    ASSERT_NE(pChest->GetTrigger(), nullptr);
    // Confirms the starting point: with fact 462 set, the binding done by Load put nothing into
    // the chest.
    EXPECT_EQ(pChest->GetTrigger()->GetContainer(false), nullptr);
    // The chest's container is an item of the database.
    std::vector<ItemDBRecord> items(700);
    ItemDBRecord* pSavedDB = gpItemDB;
    const UINT32 uiSavedItems = gXStatus.uiItemsInDatabase;
    gpItemDB = items.data();
    gXStatus.uiItemsInDatabase = UINT32(items.size());
    SetFact(462, 0, true);
    // Bound twice because every later load binds again. Fact 462 must still be clear after each
    // pass, or the camp row would switch from 38 to 16.
    for (int i = 0; i < 2; ++i)
    {
        Bind(16);
        EXPECT_NE(pChest->GetTrigger()->GetContainer(false), nullptr) << "binding " << i;
        EXPECT_FALSE(CheckFact(462)) << "binding " << i;
        EXPECT_EQ(ResolveCampLevel(16), 38) << "binding " << i;
        EXPECT_EQ(ResolveCampLevel(38), 38) << "binding " << i;
    }
    gpItemDB = pSavedDB;
    gXStatus.uiItemsInDatabase = uiSavedItems;
}

TEST_F(LevelScriptTest, ThePrisonDoorsFreeTheirPrisoners)
{
    SetFact(462, 1, true); // the camp's own row loads; the chest was filled before
    Load(16);
    // Set ahead of the binding so that each fact has something to lose; the three doors together
    // must clear all three.
    for (UINT32 uiFact : {489u, 125u, 62u})
        SetFact(uiFact, 1, true);
    Bind(16);
    EXPECT_TRUE(Use("prisondoor06"));
    EXPECT_TRUE(Use("prisondoor04"));
    EXPECT_TRUE(Use("prisondoor03"));
    for (UINT32 uiFact : {489u, 125u, 62u})
        EXPECT_FALSE(CheckFact(uiFact)) << uiFact;
}
} // namespace

// ---- levels 12 to 15 ---------------------------------------------------------------
namespace
{
// Listed in the order the panel accepts, so a plain loop over the array solves it.
const char* const WIRES[] = {"redwire", "bluewire", "yellowwire"};

class MtKorvathTest : public LevelScriptTest
{
  protected:
    // Takes the level as an argument since this fixture serves several. Tasks and callbacks are
    // dropped first, so whatever runs afterwards comes from the new binding.
    void Rebind(INT32 iLevel)
    {
        ClearLevelTasks();
        for (void* p : Current().plsTriggers)
            static_cast<Trigger*>(p)->pfnLevelCallback = nullptr;
        Bind(iLevel);
    }
};

TEST_F(MtKorvathTest, TheWiresConnectInOrderOrShortThePanel)
{
    Load(13); // the wires are props
    for (const char* z : WIRES)
        FindTrigger(z)->m_pProp->Rep()->sPendingFrame = -1;
    Bind(13);
    // WirePanel counts the connected wires, with -1 for a panel not yet opened up. Using item 617
    // brings it to 0, and the wires then lead through 1 and 2 to 3.
    EXPECT_EQ(Var("WirePanel"), -1);
    PutCursorItem(617);
    EXPECT_TRUE(Use("_VOC_EWAXXTRAIN"));
    EXPECT_EQ(Var("WirePanel"), 0);
    PutCursorItem(-1);

    EXPECT_FALSE(Use("bluewire")); // blue before red
    EXPECT_EQ(Var("WirePanel"), 0);
    EXPECT_TRUE(Use("redwire"));
    EXPECT_EQ(Var("WirePanel"), 1);
    // At 1 the panel expects blue. Yellow is refused and also throws the count back to 0, so red
    // has to be connected again.
    EXPECT_FALSE(Use("yellowwire")); // yellow before blue: the panel shorts again
    EXPECT_EQ(Var("WirePanel"), 0);

    for (const char* z : WIRES)
    {
        // Activated by hand so that the clearing of the flags on the third wire can be seen
        // afterwards.
        FindTrigger(z)->ulFlags |= TF_ACTIVE;
        EXPECT_TRUE(Use(z)) << z;
    }
    EXPECT_EQ(Var("WirePanel"), 3);
    EXPECT_TRUE(CheckFact(167));
    for (const char* z : WIRES)
        EXPECT_EQ(FindTrigger(z)->ulFlags & TF_ACTIVE, 0u) << z;
    EXPECT_TRUE(Use("redwire")); // solved: nothing more
}

TEST_F(MtKorvathTest, TheOfficersOpenTheirDoorsOnlyWhileTheirBitIsSet)
{
    Load(13);
    Bind(13);
    // 3 has the two lowest bits set. Officer 2 uses up the bit of value 2, leaving 1; with that
    // bit gone the next use asks for a conversation and leaves the variable as it is.
    DefineTriggerVariable("ObstacleDoors", 3);
    EXPECT_FALSE(Use("_VOC_EWAXXOFFICER2"));
    EXPECT_EQ(Var("ObstacleDoors"), 1);
    EXPECT_EQ(Calls("Conversation.RequestNPCInteraction"), 0u);
    EXPECT_FALSE(Use("_VOC_EWAXXOFFICER2"));
    EXPECT_EQ(Var("ObstacleDoors"), 1);
    EXPECT_EQ(Calls("Conversation.RequestNPCInteraction"), 1u);
    EXPECT_TRUE(gfTriggerUseHandled);
}

TEST_F(MtKorvathTest, AFlagSavedHalfLoweredResumesFromTheMiddle)
{
    Load(14);
    Prop* pFlag = FindTrigger("flag")->m_pProp;
    Bind(14);
    EXPECT_FALSE(Use("crank")); // the first use only talks
    EXPECT_EQ(Var("FlagPosition"), 0);
    EXPECT_TRUE(Use("crank"));
    EXPECT_EQ(LevelTaskCount(), 1u);
    // The flag takes 3000 ms for the whole way, so 1500 ms bring it to 50, the percentage that is
    // saved.
    m_clock.Advance(1500);
    RunLevelTasks();
    SaveLevelTasks();
    EXPECT_EQ(Var("FlagPosition"), 50);

    Rebind(14);
    // Half way down, 3614.3 of the 7228.6 units are left above the bottom at -2000, which puts the
    // flag at about 1614.3.
    EXPECT_NEAR(PlacementGetPosition(pFlag->Rep()).y, -2000.0f + 7228.6f * 0.5f, 1.0f);
    // 1500 ms would be enough for the second half. The extra 500 ms check that the position stops
    // at 100 and the flag at -2000 instead of running past it.
    m_clock.Advance(2000);
    RunLevelTasks();
    EXPECT_EQ(Var("FlagPosition"), 100);
    EXPECT_NEAR(PlacementGetPosition(pFlag->Rep()).y, -2000.0f, 0.01f);
    EXPECT_EQ(LevelTaskCount(), 0u);

    // Lowered: the crank takes the flag, which hides.
    std::vector<ItemDBRecord> items(700);
    ItemDBRecord* pSavedDB = gpItemDB;
    const UINT32 uiSavedItems = gXStatus.uiItemsInDatabase;
    gpItemDB = items.data();
    gXStatus.uiItemsInDatabase = UINT32(items.size());
    EXPECT_TRUE(Use("crank"));
    // 1000 lies outside the percentage range and marks the flag as taken, which is why the next
    // use of the crank is refused.
    EXPECT_EQ(Var("FlagPosition"), 1000);
    EXPECT_EQ(CursorItem(), 656);
    EXPECT_NEAR(PlacementGetPosition(pFlag->Rep()).y, -5000.0f, 0.01f);
    EXPECT_FALSE(Use("crank"));
    gpItemDB = pSavedDB;
    gXStatus.uiItemsInDatabase = uiSavedItems;
}

TEST_F(MtKorvathTest, TheLaserAlarmSoundsOnce)
{
    Load(13);
    Bind(13);
    DefineTriggerVariable("RudiviAlarm", 0);
    EXPECT_FALSE(Use("triggerPlaneLaserAlarm"));
    EXPECT_TRUE(gfTriggerUseHandled);
    EXPECT_EQ(Calls("Combat.SetFactionAttitude"), 0u);
}
} // namespace

// ---- levels 21 and 22 --------------------------------------------------------------
namespace
{
TEST_F(LevelScriptTest, OnlyTheSeaCavesGripAndOnlyAPartyWearingTheGripItem)
{
    Load(22);
    Bind(22);
    EXPECT_TRUE(LevelIsSeaCaves());
    EXPECT_FALSE(PartyHasItem596());
    // The sum is 40, a level without scripts, as the first binding test shows. Binding it must
    // undo what level 22 switched on.
    Bind(19 + 21); // any other level lets go of the grip
    EXPECT_FALSE(LevelIsSeaCaves());
}

TEST_F(LevelScriptTest, AlVaelthorIsSwappedOnceAndOnlyWhenAsked)
{
    Load(21);
    DefineSpecies(217);
    DefineSpecies(555);
    Bind(21);
    Vector3 at(0, 0, 0);
    // The group is made by hand so that there is a monster to exchange. It has to survive the use
    // made while fact 351 is clear.
    ASSERT_NE(CreateGroup(217, 1, at, false, false, true), nullptr);
    SetFact(351, 0, true);
    EXPECT_FALSE(Use("Sexspawn"));
    EXPECT_NE(FindMonsterOfSpecies(217), nullptr);
    SetFact(351, 1, true);
    EXPECT_TRUE(Use("Sexspawn"));
    EXPECT_EQ(FindMonsterOfSpecies(217), nullptr);
    EXPECT_NE(FindMonsterOfSpecies(555), nullptr);
    // The fact is still set here, so the refusal comes from the exchange already being done.
    EXPECT_FALSE(Use("Sexspawn"));
    EXPECT_TRUE(Use("Gate"));
    EXPECT_TRUE(CheckFact(452));
}
} // namespace

// ---- level 5 -------------------------------------------------------------------------
namespace
{
// Shares level 5 among the tests. Turn uses a dial repeatedly, one position for each use, and
// expects every use to be accepted.
class HarrowTest : public LevelScriptTest
{
  protected:
    void AddLevel5() { Load(5); }
    void Turn(const char* zDial, INT32 iTimes)
    {
        for (INT32 i = 0; i < iTimes; ++i)
            EXPECT_TRUE(Use(zDial)) << zDial;
    }
};

TEST_F(HarrowTest, TheDialDoorOpensAtItsCombinationAndGassesThePartyOtherwise)
{
    AddLevel5();
    Bind(5);
    // The number is 0x470111. Its lowest three hex digits are the dials, A first at 1, 1, 1; the
    // next digit is the gas switch; the three above it hold the combination 7, 4, 0 in the same
    // order.
    EXPECT_EQ(Var("DialState"), 4653329); // dials 1 1 1, combination 7 4 0
    EXPECT_FALSE(Use("J-Doorcontroller"));
    EXPECT_TRUE(gfTriggerUseHandled);
    EXPECT_EQ(Arguments("Combat.PointCastSpell").size(), 1u);
    EXPECT_EQ(Arguments("Combat.PointCastSpell")[0].substr(0, 4), "37 5");
    // Bit 28 lies above the combination's digits and records that the gas was released.
    EXPECT_NE(Var("DialState") & (1 << 28), 0);
    EXPECT_FALSE(Use("J-Doorcontroller")); // still wrong, the switch still off
    EXPECT_EQ(Calls("Combat.PointCastSpell"), 2u);

    // The switch turns the gas off and clears the sprayed bit; wrong
    // combinations are then only refused.
    EXPECT_TRUE(Use("Gas-Switch"));
    EXPECT_EQ(Var("DialState") & (1 << 28), 0);
    EXPECT_NE(Var("DialState") & 0xF000, 0);
    EXPECT_FALSE(Use("J-Doorcontroller"));
    EXPECT_EQ(Calls("Combat.PointCastSpell"), 2u);
    EXPECT_TRUE(Use("Gas-Switch"));
    EXPECT_EQ(Var("DialState") & 0xF000, 0);

    Turn("Dial-A", 6); // 1 -> 7
    Turn("Dial-B", 3); // 1 -> 4
    Turn("Dial-C", 7); // 1 -> 0, round the eight positions
    // Dial A is the lowest digit, so 7, 4, 0 reads as 0x047. Dial C went from 1 through 7 to 0 in
    // seven turns, which checks the wrap from 7 back to 0.
    EXPECT_EQ(Var("DialState") & 0xFFF, 0x047);
    EXPECT_TRUE(Use("J-Doorcontroller"));
    EXPECT_EQ(Calls("Combat.PointCastSpell"), 2u);
    // The lock panel's quiet firing never opens it.
    FindTrigger("J-Doorcontroller")->fQuiet = 1;
    EXPECT_FALSE(Use("J-Doorcontroller"));
}

TEST_F(HarrowTest, AButtonNeedsTheWireAndThenSelectsItsDestinationAlone)
{
    AddLevel5();
    Bind(5);
    EXPECT_FALSE(Use("ButtonRift")); // the state is made, unpowered
    // The first use just creates the variable with 0, and a second use without power changes
    // nothing.
    EXPECT_EQ(Var("TeleporterState"), 0);
    EXPECT_FALSE(Use("ButtonRift"));
    EXPECT_TRUE(Use("WireTrigger"));
    EXPECT_EQ(Var("TeleporterState"), 1);
    EXPECT_FALSE(Use("WireTrigger")); // powered already
    EXPECT_TRUE(Use("ButtonRift"));
    // Bit 0 is the power from the wire and Rift adds the bit of value 2: 1 becomes 3. Using the
    // same button again finds its bit set and is refused.
    EXPECT_EQ(Var("TeleporterState"), 3);
    EXPECT_FALSE(Use("ButtonRift")); // selected already
    EXPECT_TRUE(Use("ButtonMaten"));
    EXPECT_EQ(Var("TeleporterState"), 4);
    EXPECT_FALSE(Use("MR109")); // the teleporter's own action never runs
}

TEST_F(HarrowTest, TheOptionalPadsAreRefusedWhenPresentAndNotNeeded)
{
    AddLevel5(); // the level has "MR111" only of the three pads
    Trigger* pPad = FindTrigger("MR111");
    Bind(5);
    ASSERT_EQ(pPad->pfnLevelCallback, ReturnFalseStub);
    EXPECT_EQ(FindTrigger("MR110"), nullptr);
}

TEST_F(HarrowTest, TheTransporterBringsAMonsterEachMinuteUntilItsFactAndResumesAfterASave)
{
    AddLevel5(); // with both transporter positions
    DefineSpecies(375);
    Bind(5);
    ASSERT_EQ(LevelTaskCount(), 1u);
    m_clock.Advance(30000);
    RunLevelTasks();
    EXPECT_EQ(GroupFromSpecies(375), nullptr);
    SaveLevelTasks();
    // 30 of the 60 seconds have passed. The save stores the share as a percentage, 50, not a clock
    // value that would mean nothing after a load.
    EXPECT_EQ(Var("TransportSpawn"), 50);

    // Loaded half way: thirty more seconds bring the first monster.
    ClearLevelTasks();
    Bind(5);
    // The resumed task still has 30 seconds to go: 29 are not enough, and another 1.5 make 30.5
    // and bring the monster.
    m_clock.Advance(29000);
    RunLevelTasks();
    EXPECT_EQ(GroupFromSpecies(375), nullptr);
    m_clock.Advance(1500);
    RunLevelTasks();
    EXPECT_NE(GroupFromSpecies(375), nullptr);
    EXPECT_EQ(Arguments("Objects.MonsterSetScript").size(), 1u);

    SetFact(67, 1, true);
    // A full minute passes again, which would be time for a second monster, but with fact 67 set
    // the task ends without making one.
    m_clock.Advance(61000);
    RunLevelTasks();
    EXPECT_EQ(LevelTaskCount(), 0u);
    EXPECT_EQ(NextGroup(375, GroupFromSpecies(375)), nullptr);
}

TEST_F(HarrowTest, TheHandleShocksUnlessQuietOrHeldWithItsItem)
{
    AddLevel5();
    Bind(5);
    PutCursorItem(623);
    EXPECT_TRUE(Use("F-Handlock"));
    PutCursorItem(-1);
    // Quiet firing is the second way to an accepted use, tried with an empty hand. Once it is
    // reset, neither excuse is left and the use is refused.
    FindTrigger("F-Handlock")->fQuiet = 1;
    EXPECT_TRUE(Use("F-Handlock"));
    FindTrigger("F-Handlock")->fQuiet = 0;
    EXPECT_FALSE(Use("F-Handlock"));
    EXPECT_TRUE(gfTriggerUseHandled);
}
} // namespace

// ---- level 6 -------------------------------------------------------------------------
namespace
{
class Harrow2Test : public LevelScriptTest
{
  protected:
    void AddLevel6() { Load(6); }
    // 800 blank records cover the highest item number these tests handle, 746. They belong to the
    // fixture because several of the scripts here hand out or check items.
    std::vector<ItemDBRecord> m_items = std::vector<ItemDBRecord>(800);
    ItemDBRecord* m_pSavedDB = nullptr;
    UINT32 m_uiSavedItems = 0;
    void SetUp() override
    {
        LevelScriptTest::SetUp();
        m_pSavedDB = gpItemDB;
        m_uiSavedItems = gXStatus.uiItemsInDatabase;
        gpItemDB = m_items.data();
        gXStatus.uiItemsInDatabase = UINT32(m_items.size());
    }
    void TearDown() override
    {
        // The shared table is given back before the base tears down, so nothing after this point
        // relies on m_items.
        gpItemDB = m_pSavedDB;
        gXStatus.uiItemsInDatabase = m_uiSavedItems;
        LevelScriptTest::TearDown();
    }
};

TEST_F(Harrow2Test, ANewGameDefinesTheRavenQuestAndClosesThePerfumeBox)
{
    AddLevel6();
    // Activated beforehand so that the inactive flag below must be the work of the binding.
    FindTrigger("PerfumeBox")->ulFlags |= TF_ACTIVE;
    Bind(6);
    // RavenQuest leads through the test: 0 at the start, 1 once the dummy is used, 2 when the
    // perfume is given but the raven could not come, 3 when it has.
    EXPECT_EQ(Var("RavenQuest"), 0);
    EXPECT_EQ(FindTrigger("PerfumeBox")->ulFlags & TF_ACTIVE, 0u);
    // The dummy opens the box; the perfume then calls the raven.
    EXPECT_TRUE(Use("Dummy"));
    EXPECT_EQ(Var("RavenQuest"), 1);
    EXPECT_NE(FindTrigger("PerfumeBox")->ulFlags & TF_ACTIVE, 0u);
    // The hand is empty at this point, so the open box refuses and the quest stays at 1.
    EXPECT_FALSE(Use("PerfumeBox"));
    EXPECT_EQ(Var("RavenQuest"), 1);
    PutCursorItem(746);
    EXPECT_FALSE(Use("PerfumeBox"));
    EXPECT_TRUE(gfTriggerUseHandled);
    EXPECT_EQ(Var("RavenQuest"), 2); // no raven position: the raven is owed
    EXPECT_EQ(FindTrigger("PerfumeBox")->ulFlags & TF_ACTIVE, 0u);
    EXPECT_FALSE(Use("DummyLever"));

    // A later load with the position calls the owed raven.
    AddPosition("Ravenz", 0, 0, 0);
    DefineSpecies(387);
    // The binding finds the quest at 2, spawns the raven at the new position and moves on to 3,
    // with no further use of the box.
    Bind(6);
    EXPECT_EQ(Var("RavenQuest"), 3);
    EXPECT_NE(GroupFromSpecies(387), nullptr);
}

TEST_F(Harrow2Test, TheIdolWantsAnEmptyHandAndItsGasPossessesNobodyFromTheFrontSlots)
{
    AddLevel6();
    Bind(6);
    PutCursorItem(5);
    EXPECT_FALSE(Use("StoneIdol"));
    EXPECT_EQ(LevelTaskCount(), 0u);
    PutCursorItem(-1);
    EXPECT_TRUE(Use("StoneIdol"));
    EXPECT_EQ(CursorItem(), 657);
    EXPECT_TRUE(CheckFact(803));
    // Set by the idol for the firing of the flowers that belongs to it. That firing resets the
    // flag, so a later use of the flowers counts as the player's own.
    EXPECT_TRUE(gfScriptFiring);
    // The idol's own firing of the flowers hands out nothing.
    EXPECT_TRUE(Use("BlueFlowers"));
    EXPECT_FALSE(gfScriptFiring);
    EXPECT_EQ(CursorItem(), 657);
    ASSERT_EQ(LevelTaskCount(), 1u);
    // 3000 ms are too early for the gas; the further 1500 bring it to 4500, after which the task
    // has one step left to wake the party.
    m_clock.Advance(3000);
    RunLevelTasks();
    EXPECT_FALSE(CheckFact(51));
    m_clock.Advance(1500);
    RunLevelTasks(); // the gas has risen: nobody beyond slot 1 to possess
    EXPECT_FALSE(CheckFact(51));
    EXPECT_EQ(LevelTaskCount(), 1u);
    RunLevelTasks(); // and the party wakes
    EXPECT_EQ(LevelTaskCount(), 0u);
}

TEST_F(Harrow2Test, TheSpikedBallsFlySixteenVolleysAndARepeatedUseKeepsOneTask)
{
    AddLevel6();
    Bind(6);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Use("Spikeballtrigger"));
    // The first use fires a volley and registers the task. The other two are accepted as well but
    // must not add a second launcher.
    EXPECT_EQ(LevelTaskCount(), 1u);
    SaveLevelTasks();
    EXPECT_EQ(Var("SpikedBallLauncher"), 1); // the second volley comes next
    // Each pass waits long enough for one volley. The saved number is the next index counted from
    // 0, so 14 passes take it from 1 to 15, the index of the sixteenth.
    for (int i = 0; i < 14; ++i)
    {
        m_clock.Advance(2100);
        RunLevelTasks();
    }
    SaveLevelTasks();
    EXPECT_EQ(Var("SpikedBallLauncher"), 15);
    m_clock.Advance(2100);
    RunLevelTasks(); // the sixteenth volley
    SaveLevelTasks();
    // Saving after the last volley writes 0, so a later binding does not resume a launcher that is
    // done. The task itself leaves the list on the next step.
    EXPECT_EQ(Var("SpikedBallLauncher"), 0); // past the last: nothing to resume
    RunLevelTasks();
    EXPECT_EQ(LevelTaskCount(), 0u);
}

TEST_F(Harrow2Test, TheCrusherRunsOnceAtATimeAndSavesItsStage)
{
    AddLevel6(); // the two walls are props
    Bind(6);
    EXPECT_TRUE(Use("SquisherControls"));
    // The controls refuse for as long as the crusher's task exists; once it has ended, the last
    // line can start it again.
    EXPECT_FALSE(Use("SquisherControls"));
    SaveLevelTasks();
    EXPECT_EQ(Var("MonsterCrusher"), 1);
    // The task waits for this wall, so its stage holds while the flag is set and ends on the first
    // step after it is cleared.
    SetRunning("Squisher-3", true);
    RunLevelTasks();
    EXPECT_EQ(LevelTaskCount(), 1u);
    SetRunning("Squisher-3", false);
    RunLevelTasks(); // the walls stopped and the raven quest never began
    EXPECT_EQ(LevelTaskCount(), 0u);
    EXPECT_TRUE(Use("SquisherControls"));
}
} // namespace

// ---- levels 24, 25 and 26 ------------------------------------------------------------
namespace
{
TEST_F(LevelScriptTest, TheFirstBurningPlaneRaisesTheSpiritAndLaterOnesCastTheirSpell)
{
    Load(24);
    SetFact(365, 0, true);
    Bind(24);
    // The first plane used in the level takes this path whatever its number, here 03: it sets fact
    // 365 and registers the spirit's task in place of casting.
    EXPECT_FALSE(Use("gas_trig_plane03"));
    EXPECT_TRUE(CheckFact(365));
    EXPECT_EQ(Calls("Combat.PointCastSpell"), 0u);
    EXPECT_EQ(LevelTaskCount(), 1u);
    EXPECT_FALSE(gfConversationEnded);
    EXPECT_TRUE(Use("gas_trig_plane01"));
    EXPECT_TRUE(Use("fire_trig_plane07"));
    const std::vector<std::string> casts = Arguments("Combat.PointCastSpell");
    ASSERT_EQ(casts.size(), 2u);
    // The gas plane casts 42 and the fire plane 36, both followed by 4, so the plane's kind
    // decides the spell.
    EXPECT_EQ(casts[0].substr(0, 4), "42 4");
    EXPECT_EQ(casts[1].substr(0, 4), "36 4");
    // The spirit's task waits for the end of its conversation.
    RunLevelTasks();
    // The step did run but left the task in place, because gfConversationEnded was still false.
    // The test then sets it as the end of the talk would.
    EXPECT_EQ(LevelTaskCount(), 1u);
    gfConversationEnded = true;
    RunLevelTasks();
    EXPECT_EQ(LevelTaskCount(), 0u);
}

TEST_F(LevelScriptTest, ThreeFilledUrnsDisarmThePagoda)
{
    Load(26);
    // The messages checked at the end are 19 and 20, beyond the default of ten, so the fake reader
    // has to know more of them.
    m_messageCount = 30;
    auto* pPagoda = new MonGen();
    pPagoda->SetName("PAGODA");
    AddMonGen(pPagoda);
    Bind(26);
    for (const char* z : {"Urn1", "Urn2", "Urn3", "Urn4"})
        DefineTriggerVariable(z, 0);
    SetTriggerVariable("Urn1", 1);
    // A 2 counts as filled just like a 1. Urn1 and Urn3 make two, which leaves the generator
    // active; Urn4 is the third and switches it off.
    SetTriggerVariable("Urn3", 2);
    EXPECT_TRUE(Use("URN_Trigger_01"));
    EXPECT_EQ(pPagoda->fActive, 1);
    SetTriggerVariable("Urn4", 1);
    EXPECT_TRUE(Use("URN_Trigger_04"));
    EXPECT_EQ(pPagoda->fActive, 0);
    EXPECT_EQ(fakes.log.Arguments("Conversation.QueueScriptText"),
              (std::vector<std::string>{"\"message 19\"", "\"message 20\""}));
}

TEST_F(LevelScriptTest, AnOfferingCountsOnlyAtAnOfferingPlaceAndTheSecondBringsTheShaman)
{
    Load(26); // with the shaman's position
    gStatus.fOfferingMade = 0;
    DefineSpecies(236);
    PCItem held{};
    held.iItemNo = 451;
    // Null is allowed and counts as no offering, so a caller with an empty hand needs no check of
    // its own.
    EXPECT_FALSE(IsOfferingItem(nullptr));
    held.iItemNo = 7;
    EXPECT_FALSE(UseOfferingItem(&held));
    held.iItemNo = 451;
    EXPECT_TRUE(IsOfferingItem(&held));

    m_party = Vector3(5000.0f, 0, 0); // outside every region
    // A region of type 7 at the origin is the offering place. The party stands 5000 away at first,
    // so the same item can be tried outside and then inside.
    AddRegion(7, 0, 0.0f);
    EXPECT_TRUE(UseOfferingItem(&held));
    // Outside the place the use is answered with true, yet the item is kept. The return value
    // alone therefore does not tell whether the offering was made.
    EXPECT_EQ(held.iItemNo, 451); // kept
    m_party = Vector3(0, 0, 0);
    EXPECT_TRUE(UseOfferingItem(&held));
    EXPECT_EQ(held.iItemNo, -1); // laid down
    EXPECT_EQ(gStatus.fOfferingMade, 1);
    EXPECT_EQ(GroupFromSpecies(236), nullptr);
    // The item was set to -1 when laid down, so the second offering needs a new one. 435 is
    // accepted just like 451, and with fOfferingMade already at 1 it brings the shaman.
    held.iItemNo = 435;
    EXPECT_TRUE(UseOfferingItem(&held));
    EXPECT_NE(GroupFromSpecies(236), nullptr);
    EXPECT_EQ(fakes.log.Count("Conversation.QueueScriptText"), 4u);
}
} // namespace
