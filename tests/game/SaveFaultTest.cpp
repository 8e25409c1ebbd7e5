// A save that fails anywhere (a chunk owner, any write, flush or rename of
// the file layer, or the process killed half-way) leaves the previous save
// of that name whole and loadable, and is reported as a failure.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "SavedGameSupport.h"

namespace
{
using namespace savetest;

// Fails the n-th write-side operation of the file layer (counted from 1).
struct FailAt
{
    UINT32 uiTarget = 0;
    UINT32 uiSeen = 0;
    bool fHit = false;
    bool fKill = false; // kill the process instead of failing

    static bool Hook(FileOperation, const char*, void* pContext)
    {
        auto* pSelf = static_cast<FailAt*>(pContext);
        if (++pSelf->uiSeen != pSelf->uiTarget)
            return false;
        pSelf->fHit = true;
        if (pSelf->fKill)
            raise(SIGKILL);
        return true;
    }
};

class SaveFaults : public SavedGames
{
  protected:
    void SetUp() override
    {
        SavedGames::SetUp();
        AddGroup(2);
        AddPile(3, 100);
        ASSERT_TRUE(SaveLevelStatus(CURRENT_GAME_PATH));
        gStatus.iCurrentLevel = 4;
        ASSERT_TRUE(SaveGame("Slot"));
        m_previous = FileBytes("Saves/Slot.KGM");
        ASSERT_FALSE(m_previous.empty());
        m_previousState = Snapshot();
        // The game goes on: the next save differs from the previous one.
        gStatus.uiPartyGold += 1000;
        AddGroup(1);
    }

    // The previous save is still there byte for byte and loads.
    void ExpectPreviousSaveWhole(const std::string& what)
    {
        SetFileFaultHook(nullptr, nullptr);
        EXPECT_EQ(FileBytes("Saves/Slot.KGM"), m_previous) << what;
        const std::vector<UINT8> running = Snapshot();
        ASSERT_TRUE(LoadGame("Slot")) << what;
        EXPECT_EQ(Snapshot(), m_previousState) << what;
        // Back to the running game for the next attempt.
        std::memcpy(static_cast<GameStatusRecord*>(&gStatus), running.data(), GAME_STATUS_SIZE);
    }

    std::vector<UINT8> m_previous;
    std::vector<UINT8> m_previousState;
};

TEST_F(SaveFaults, AFailingChunkOwnerFailsTheSaveAndKeepsThePreviousOne)
{
    // Every owner that plugs in, game-wide and per level, fails in turn.
    // The trigger variables and the lure are written only when they exist,
    // so the previous save, made before they did, is whole without them.
    SaveChunkOwner triggerVariables = MarkerOwners::Owner<'T', 'V', 'A', 'R'>();
    SaveChunkOwner lure = MarkerOwners::Owner<'H', 'Y', 'P', 'N'>();
    triggerVariables.pfnShouldWrite = lure.pfnShouldWrite = [] { return true; };
    RegisterSaveChunkOwner(SaveChunkPlace::Game, triggerVariables);
    RegisterSaveChunkOwner(SaveChunkPlace::Game, lure);
    RegisterSaveChunkOwner(SaveChunkPlace::LevelStatus, MarkerOwners::Owner<'T', 'R', 'I', 'G'>());
    RegisterSaveChunkOwner(SaveChunkPlace::LevelStatus, MarkerOwners::Owner<'A', 'P', 'S', 'T'>());
    RegisterSaveChunkOwner(SaveChunkPlace::LevelStatus, MarkerOwners::Owner<'C', 'U', 'B', 'S'>());
    RegisterSaveChunkOwner(SaveChunkPlace::LevelStatus, MarkerOwners::Owner<'M', 'G', 'N', 'S'>());
    RegisterSaveChunkOwner(SaveChunkPlace::LevelStatus, MarkerOwners::Owner<'L', 'C', 'K', 'S'>());
    RegisterSaveChunkOwner(SaveChunkPlace::LevelStatus, MarkerOwners::Owner<'A', 'M', 'B', 'S'>());
    RegisterSaveChunkOwner(SaveChunkPlace::LevelStatus, MarkerOwners::Owner<'P', 'A', 'R', 'T'>());
    for (const char* zId : {"TEXT", "TVAR", "NPCI", "FATA", "HYPN", "AUTO", "TRIG", "APST", "CUBS",
                            "MGNS", "LCKS", "AMBS", "PART", "LGHT"})
    {
        MarkerOwners::failWrite = zId;
        fixtures::CapturedDebugOutput debug;
        EXPECT_FALSE(SaveGame("Slot")) << zId;
        EXPECT_FALSE(dir.Exists("Saves/Slot.KGM.tmp")) << zId;
        MarkerOwners::failWrite.clear();
        ExpectPreviousSaveWhole(zId);
    }
}

TEST_F(SaveFaults, TheNPCInteractionOwnerFailingIsLoggedByName)
{
    MarkerOwners::failWrite = "NPCI";
    fixtures::CapturedDebugOutput debug;
    EXPECT_FALSE(SaveGame("Slot"));
    EXPECT_TRUE(debug.Contains("SaveGame: ERROR - NPC Interaction data, file Saves\\Slot.KGM"));
}

TEST_F(SaveFaults, EveryWriteFlushAndRenameOfTheFileLayerCanFailSafely)
{
    UINT32 uiTotal = 0;
    {
        // Count the operations of a whole save first.
        FailAt counter;
        SetFileFaultHook(FailAt::Hook, &counter);
        const std::vector<UINT8> saved = FileBytes("Saves/Slot.KGM");
        ASSERT_TRUE(SaveGame("Scratch"));
        SetFileFaultHook(nullptr, nullptr);
        uiTotal = counter.uiSeen;
        std::filesystem::remove(dir / "Saves/Scratch.KGM");
    }
    ASSERT_GT(uiTotal, 20u);
    for (UINT32 uiTarget = 1; uiTarget <= uiTotal; ++uiTarget)
    {
        FailAt fault;
        fault.uiTarget = uiTarget;
        SetFileFaultHook(FailAt::Hook, &fault);
        const bool fSaved = SaveGame("Slot");
        SetFileFaultHook(nullptr, nullptr);
        ASSERT_TRUE(fault.fHit) << uiTarget;
        if (fSaved)
        {
            // Only the directory sync after the rename may fail without
            // failing the save: the file is complete by then.
            ADD_FAILURE() << "operation " << uiTarget << " failed but the save succeeded";
            break;
        }
        EXPECT_FALSE(dir.Exists("Saves/Slot.KGM.tmp")) << uiTarget;
        ExpectPreviousSaveWhole("operation " + std::to_string(uiTarget));
    }
    ASSERT_TRUE(SaveGame("Slot"));
    EXPECT_NE(FileBytes("Saves/Slot.KGM"), m_previous);
}

TEST_F(SaveFaults, ASaveKilledHalfWayLeavesThePreviousSaveLoadable)
{
    UINT32 uiTotal = 0;
    {
        FailAt counter;
        SetFileFaultHook(FailAt::Hook, &counter);
        ASSERT_TRUE(SaveGame("Scratch"));
        SetFileFaultHook(nullptr, nullptr);
        uiTotal = counter.uiSeen;
        std::filesystem::remove(dir / "Saves/Scratch.KGM");
    }
    for (UINT32 uiTarget : {1u, 2u, uiTotal / 3, uiTotal / 2, uiTotal - 1, uiTotal})
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            FailAt killer;
            killer.uiTarget = uiTarget;
            killer.fKill = true;
            SetFileFaultHook(FailAt::Hook, &killer);
            SaveGame("Slot");
            _exit(0);
        }
        int iStatus = 0;
        ASSERT_EQ(waitpid(child, &iStatus, 0), child);
        ASSERT_TRUE(WIFSIGNALED(iStatus)) << uiTarget;
        EXPECT_EQ(WTERMSIG(iStatus), SIGKILL) << uiTarget;
        ExpectPreviousSaveWhole("killed at operation " + std::to_string(uiTarget));
    }
    // The next save clears what the killed one left and succeeds.
    ASSERT_TRUE(SaveGame("Slot"));
    EXPECT_FALSE(dir.Exists("Saves/Slot.KGM.tmp"));
}

TEST_F(SaveFaults, ALoadThatCannotCopyOrReplaceChangesNothing)
{
    const std::vector<UINT8> workingCopy = FileBytes("Saves/CurrentGame.SAV");
    for (FileOperation operation : {FileOperation::Copy, FileOperation::Rename})
    {
        struct Only
        {
            FileOperation operation;
            static bool Hook(FileOperation op, const char*, void* pContext)
            {
                return op == static_cast<Only*>(pContext)->operation;
            }
        } only{operation};
        SetFileFaultHook(Only::Hook, &only);
        const std::vector<UINT8> before = Snapshot();
        EXPECT_FALSE(LoadGame("Slot"));
        SetFileFaultHook(nullptr, nullptr);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(FileBytes("Saves/CurrentGame.SAV"), workingCopy);
        EXPECT_FALSE(dir.Exists("Saves/CurrentGame.SAV.tmp"));
        EXPECT_FALSE(dir.Exists("Saves/CurrentGame.SAV.old"));
    }
}

TEST_F(SaveFaults, WhenTheProvenCopyCannotTakeItsNameTheOldWorkingCopyComesBack)
{
    const std::vector<UINT8> workingCopy = FileBytes("Saves/CurrentGame.SAV");
    // Only the proven copy's own rename fails; the old copy's moves succeed.
    SetFileFaultHook(
        [](FileOperation operation, const char* zPath, void*)
        {
            return operation == FileOperation::Rename &&
                   std::string(zPath) == "Saves\\CurrentGame.SAV.tmp";
        },
        nullptr);
    const std::vector<UINT8> before = Snapshot();
    EXPECT_FALSE(LoadGame("Slot"));
    SetFileFaultHook(nullptr, nullptr);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(FileBytes("Saves/CurrentGame.SAV"), workingCopy);
    EXPECT_FALSE(dir.Exists("Saves/CurrentGame.SAV.tmp"));
    EXPECT_FALSE(dir.Exists("Saves/CurrentGame.SAV.old"));
}
} // namespace

namespace
{
using namespace savetest;

TEST_F(SaveFaults, ADamagedWorkingCopyFailsTheSaveInsteadOfDroppingItsLevels)
{
    std::vector<UINT8> damaged = FileBytes("Saves/CurrentGame.SAV");
    damaged.resize(damaged.size() / 2);
    dir.WriteFile("Saves/CurrentGame.SAV", damaged);
    fixtures::CapturedDebugOutput debug;
    EXPECT_FALSE(SaveGame("Slot"));
    EXPECT_TRUE(debug.Contains("SaveGame: ERROR - the working copy Saves\\CurrentGame.SAV"));
    EXPECT_EQ(FileBytes("Saves/Slot.KGM"), m_previous);
}
} // namespace
