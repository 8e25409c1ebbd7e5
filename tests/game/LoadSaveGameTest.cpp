// Saving and loading whole games: the round trip through the working copy,
// compaction, old and damaged files, names, the save list and the slots.

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "SavedGameSupport.h"
#include "fixtures/StartStandIns.h"
#include "game/Gameloop.h"
#include "game/GameplayDatabase.h"
#include "game/LoadSaveGameBytes.h"
#include "game/NPCManager.h"
#include "platform/Clock.h"

namespace
{
using namespace savetest;
namespace fs = std::filesystem;

class SaveAndLoad : public SavedGames
{
  protected:
    // Leaves the current level for another: its status goes into the working
    // copy and the next level starts empty.
    void LeaveLevelFor(INT32 iNextLevel)
    {
        // Stored while iCurrentLevel still names the level being left. The lists are released
        // afterwards, since the status is made from them, and the number changes last.
        ASSERT_TRUE(SaveLevelStatus(CURRENT_GAME_PATH));
        ReleaseMonsterLists();
        ReleaseItemLists();
        ASSERT_TRUE(InitMonsterLists());
        ASSERT_TRUE(InitItemLists());
        gStatus.iCurrentLevel = iNextLevel;
    }

    UINT32 MonsterCount() const { return UINT32(PLLength(gXStatus.plsMonsterList)); }
};

TEST_F(SaveAndLoad, AGameSavedAfterLeavingLevelsLoadsBackWhole)
{
    // Level 3's first visit has two monsters and a pile, its second one monster and no pile, so
    // that the end of the test can tell which of its two statuses was read.
    AddGroup(2);
    AddPile(2, 300);
    LeaveLevelFor(5);
    AddGroup(3);
    LeaveLevelFor(3);
    AddGroup(1);
    ASSERT_TRUE(SaveLevelStatus(CURRENT_GAME_PATH));
    // The level left twice: its first status flagged deleted, the second live.
    EXPECT_EQ(Describe(TopLevelChunks(CURRENT_GAME_PATH)), "-LVLS3 LVLS5 LVLS3");

    AddJournalEntry(7);
    gStatus.iCurrentLevel = 3;
    AddJournalEntry(8);
    const std::vector<JournalEntry> journal = JournalEntries();
    const std::vector<UINT8> facts(gubFacts, gubFacts + FACT_COUNT);
    // A one-NPC table whose node has a changed attitude.
    std::vector<NPCDBEntry> npcs(1);
    // The global points into a local vector, so the table is destroyed and the pointer cleared
    // before the test returns.
    gpNPCDB = npcs.data();
    gXStatus.uiNPCsInDatabase = 1;
    ResetNPCTable();
    NPCNodeFromID(0)->ubAttitude = 61;
    ASSERT_TRUE(SaveGame("Alpha"));
    // Other levels from the working copy, then the game, then this level.
    EXPECT_EQ(Describe(TopLevelChunks("Saves\\Alpha.KGM")),
              "LVLS5 GSTA SHOT TEXT NPCI NPCT NPCF FATA JRNL LVLS3");
    // Taken after the save, because SaveGame itself brings stored values up to date and a snapshot
    // from before could differ.
    const std::vector<UINT8> saved = Snapshot();

    // The running game moves on, so that an equal snapshot after the load can only come from the
    // file.
    PlayOn();
    MarkerOwners::read.clear();
    ASSERT_TRUE(LoadGame("Alpha"));
    EXPECT_EQ(Snapshot(), saved);
    ASSERT_EQ(JournalEntries().size(), journal.size());
    for (size_t i = 0; i < journal.size(); ++i)
    {
        EXPECT_EQ(JournalEntries()[i].iFact, journal[i].iFact);
        EXPECT_EQ(JournalEntries()[i].iLevel, journal[i].iLevel);
    }
    EXPECT_EQ(std::vector<UINT8>(gubFacts, gubFacts + FACT_COUNT), facts);
    ASSERT_NE(NPCNodeFromID(0), nullptr);
    EXPECT_EQ(NPCNodeFromID(0)->ubAttitude, 61);
    DestroyNPCTable();
    gpNPCDB = nullptr;
    gXStatus.uiNPCsInDatabase = 0;
    EXPECT_EQ(MarkerOwners::read, (std::vector<std::string>{"TEXT0mk!", "NPCI0mk!", "FATA0mk!"}));
    // The working copy is now the saved game itself.
    EXPECT_EQ(FileBytes("Saves/CurrentGame.SAV"), FileBytes("Saves/Alpha.KGM"));

    // The levels come back from it when entered.
    MarkerOwners::read.clear();
    ASSERT_TRUE(LoadLevelStatus(CURRENT_GAME_PATH, 5));
    EXPECT_EQ(MonsterCount(), 3u);
    EXPECT_EQ(MarkerOwners::read, (std::vector<std::string>{"AUTO0mk!", "LGHT0mk!"}));
    DefineSpecies(TEST_SPECIES);
    ASSERT_TRUE(LoadLevelStatus(CURRENT_GAME_PATH, 3));
    // One monster, not four: the load replaces the three of level 5 rather than adding to them.
    EXPECT_EQ(MonsterCount(), 1u);
    // The pile belonged to the status flagged deleted, so finding none shows that the later one
    // was read.
    EXPECT_EQ(PLLength(gXStatus.plsItemList), 0);
}

// The working copy's name and the compaction's are the game's own: a save
// under either is refused and writes nothing.
TEST_F(SaveAndLoad, TheGamesOwnSaveNamesAreRefusedInAnyCase)
{
    LeaveLevelFor(5);
    // Compared byte for byte after the refusals, since a refused save may not touch the working
    // copy either.
    const std::vector<UINT8> workingCopy = FileBytes("Saves/CurrentGame.SAV");
    for (const char* zName : {"CurrentGame", "currentgame", "CleanUp", "CLEANUP"})
    {
        fixtures::CapturedDebugOutput debug;
        EXPECT_TRUE(IsReservedSaveName(zName)) << zName;
        EXPECT_FALSE(SaveGame(zName)) << zName;
        EXPECT_TRUE(debug.Contains("is a name the game keeps for itself")) << zName;
    }
    EXPECT_FALSE(dir.Exists("Saves/CurrentGame.KGM"));
    EXPECT_FALSE(dir.Exists("Saves/CleanUp.KGM"));
    EXPECT_EQ(FileBytes("Saves/CurrentGame.SAV"), workingCopy);
    // Names that merely resemble, lengthen or shorten a reserved one stay allowed: case is
    // ignored, but the whole name has to match.
    for (const char* zName : {"Current Game", "CleanUp2", "Clean"})
        EXPECT_FALSE(IsReservedSaveName(zName)) << zName;
}

TEST_F(SaveAndLoad, CompactionKeepsTheLastStatusOfEachLevelAndReportsSuccess)
{
    // Level 3 is left with one monster and later has four, level 5 has two: the counts at the end
    // tell which status survived.
    AddGroup(1);
    LeaveLevelFor(5);
    AddGroup(2);
    LeaveLevelFor(3);
    AddGroup(4);
    // A saved game of the player's, and the list that shows it.
    ASSERT_TRUE(SaveGame("Alpha"));
    const std::vector<UINT8> alpha = FileBytes("Saves/Alpha.KGM");
    // Every file the compaction makes is recorded: none is a saved game.
    static std::vector<std::string> s_created;
    // The hook is a plain function pointer and its lambda captures nothing, so the record is
    // static and has to be emptied by hand.
    s_created.clear();
    // Returning false lets each operation go through; the hook just listens to the Create calls.
    SetFileFaultHook(
        [](FileOperation operation, const char* zPath, void*)
        {
            if (operation == FileOperation::Create)
                s_created.emplace_back(zPath);
            return false;
        },
        nullptr);
    // Level 3 left over and over until more than half the copy is deleted.
    ASSERT_TRUE(SaveLevelStatus(CURRENT_GAME_PATH));
    ASSERT_TRUE(SaveLevelStatus(CURRENT_GAME_PATH));
    ASSERT_TRUE(SaveLevelStatus(CURRENT_GAME_PATH));
    SetFileFaultHook(nullptr, nullptr);
    const std::string chunks = Describe(TopLevelChunks(CURRENT_GAME_PATH));
    // One status per level is left, level 3's at the end, with the game's own chunks kept between
    // them.
    EXPECT_EQ(chunks, "LVLS5 GSTA SHOT TEXT NPCI NPCT NPCF FATA JRNL LVLS3");
    EXPECT_FALSE(s_created.empty());
    for (const std::string& created : s_created)
    {
        std::string lower = created;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        EXPECT_EQ(lower.find(".kgm"), std::string::npos) << created;
    }
    EXPECT_FALSE(dir.Exists("Saves/CleanUp.KGM"));
    EXPECT_FALSE(dir.Exists("Saves/CurrentGame.SAV.tmp"));
    EXPECT_EQ(FileBytes("Saves/Alpha.KGM"), alpha);
    std::vector<SavedGameEntry*> list;
    BuildSaveGameList(&list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(std::u16string(list[0]->wzName), u"Alpha");
    FreeSaveGameList(&list);
    // Emptied first, so that the four monsters counted below come from the compacted copy and not
    // from the running level.
    ReleaseMonsterLists();
    InitMonsterLists();
    DefineSpecies(TEST_SPECIES);
    ASSERT_TRUE(LoadLevelStatus(CURRENT_GAME_PATH, 3));
    EXPECT_EQ(MonsterCount(), 4u);
    DefineSpecies(TEST_SPECIES);
    ASSERT_TRUE(LoadLevelStatus(CURRENT_GAME_PATH, 5));
    EXPECT_EQ(MonsterCount(), 2u);
}

// A saved game written field by field, with sizes a test chooses.
void WriteHandMadeSave(const char* zPath, UINT32 uiStatusSize, UINT32 uiPCSize, UINT32 uiXCharSize,
                       float flVersion)
{
    // Eight bytes more than the record, so that a test may store a size one too large without
    // reading past the buffer. The 0x42 filling marks whatever no field below overwrites.
    std::vector<UINT8> image(GAME_STATUS_SIZE + 8, 0x42);
    std::memcpy(image.data(), &flVersion, 4);
    const INT32 iLevel = 9;
    // The level ends at byte 6404, the shortest status a test stores, so even that one names its
    // level.
    std::memcpy(image.data() + 6400, &iLevel, 4);
    for (UINT32 i = 0; i < 6; ++i)
    {
        // Six counters in a row from byte 6039, 100 to 105, where state version 1.0 keeps them.
        const UINT32 uiCounter = 100 + i;
        std::memcpy(image.data() + 6039 + 4 * i, &uiCounter, 4);
    }
    image[18880] = 0; // the game has not ended
    std::vector<UINT8> pc(sizeof(PCRecord) + 8, 0x24);
    std::vector<UINT8> xchar(sizeof(XCharRecord) + 8, 0);
    CChunkFile file;
    ASSERT_TRUE(file.Create(zPath));
    file.BeginChunk(CHUNK_ID_GSTA, 0);
    WriteChunkU32(&file, uiStatusSize);
    file.Write(image.data(), uiStatusSize);
    // Each record carries its own size in front, which is what lets the load take a shorter one
    // and refuse a larger one.
    for (UINT32 i = 0; i < MAX_CHARS; ++i)
    {
        WriteChunkU32(&file, uiPCSize);
        file.Write(pc.data(), uiPCSize);
    }
    for (UINT32 i = 0; i < MAX_CHARS; ++i)
    {
        WriteChunkU32(&file, uiXCharSize);
        file.Write(xchar.data(), uiXCharSize);
    }
    file.EndChunk();
    // The other chunks every save has, as the running game writes them, with
    // the status of the saved current level.
    SaveGameThumbnail thumbnail;
    CaptureThumbnail(&thumbnail);
    file.BeginChunk(CHUNK_ID_SHOT, 0);
    file.Write(&thumbnail, THUMBNAIL_SIZE);
    file.EndChunk();
    // Without these the load would refuse the file, as it does when the NPC table's chunk or the
    // current level's status is missing.
    for (const SaveChunkOwner& owner : SaveChunkOwners(SaveChunkPlace::Game))
    {
        file.BeginChunk(owner.uiChunkID, 0);
        owner.pfnWrite(&file);
        file.EndChunk();
    }
    // SaveLevelStatus stores under the current level's number, so level 9 is set for the call and
    // the running level put back after it.
    const INT32 iRunningLevel = gStatus.iCurrentLevel;
    gStatus.iCurrentLevel = iLevel;
    SaveLevelStatus(&file);
    gStatus.iCurrentLevel = iRunningLevel;
    ASSERT_TRUE(file.Close());
}

TEST_F(SaveAndLoad, StateVersionOneMovesTheMessageBoxCounters)
{
    struct Case
    {
        float flVersion;
        UINT32 uiShown0, uiUsed2, uiShown3;
    };
    // Version 1.0 has counters for three buffers, three shown and then three used, so the last
    // used one is 100 + 5 = 105, and the fourth buffer gets 0. In 1.1 the counters lie elsewhere
    // and still hold the filling bytes 0x42.
    const Case cases[] = {
        {1.0f, 100, 105, 0},                        // moved, the fourth buffer cleared
        {1.1f, 0x42424242, 0x42424242, 0x42424242}, // read unchanged
    };
    for (const Case& c : cases)
    {
        WriteHandMadeSave("Saves\\Old.KGM", GAME_STATUS_SIZE, sizeof(PCRecord), sizeof(XCharRecord),
                          c.flVersion);
        ASSERT_TRUE(LoadGame("Old")) << c.flVersion;
        EXPECT_EQ(+gStatus.uiTextBoxLinesShown[0], c.uiShown0) << c.flVersion;
        EXPECT_EQ(+gStatus.uiTextBoxLinesUsed[2], c.uiUsed2) << c.flVersion;
        EXPECT_EQ(+gStatus.uiTextBoxLinesShown[3], c.uiShown3) << c.flVersion;
        EXPECT_EQ(+gStatus.uiTextBoxLinesUsed[3], c.uiShown3) << c.flVersion;
        EXPECT_EQ(+gStatus.iCurrentLevel, 9) << c.flVersion;
    }
}

TEST_F(SaveAndLoad, ShortStoredRecordsLoadZeroFilledAndOversizeOnesAreRefused)
{
    struct Case
    {
        UINT32 uiStatus, uiPC, uiXChar;
        bool fLoads;
    };
    // The first three rows shorten one record each. The last three exceed one record by a single
    // byte, the smallest excess that must be refused.
    const Case cases[] = {
        {6404, sizeof(PCRecord), sizeof(XCharRecord), true},
        {GAME_STATUS_SIZE, 50, sizeof(XCharRecord), true},
        {GAME_STATUS_SIZE, sizeof(PCRecord), 10, true},
        {GAME_STATUS_SIZE + 1, sizeof(PCRecord), sizeof(XCharRecord), false},
        {GAME_STATUS_SIZE, sizeof(PCRecord) + 1, sizeof(XCharRecord), false},
        {GAME_STATUS_SIZE, sizeof(PCRecord), sizeof(XCharRecord) + 1, false},
    };
    for (const Case& c : cases)
    {
        // Filled anew for each row, since a row that loads replaces the running game.
        FillRunningGame();
        WriteHandMadeSave("Saves\\Sized.KGM", c.uiStatus, c.uiPC, c.uiXChar, 1.1f);
        const std::vector<UINT8> before = Snapshot();
        const std::vector<UINT8> workingCopy = FileBytes("Saves/CurrentGame.SAV");
        const std::string label = std::to_string(c.uiStatus) + "/" + std::to_string(c.uiPC) + "/" +
                                  std::to_string(c.uiXChar);
        ASSERT_EQ(LoadGame("Sized"), c.fLoads) << label;
        if (!c.fLoads)
        {
            EXPECT_EQ(Snapshot(), before) << label;
            EXPECT_EQ(FileBytes("Saves/CurrentGame.SAV"), workingCopy) << label;
            continue;
        }
        const auto* pImage =
            reinterpret_cast<const UINT8*>(static_cast<GameStatusRecord*>(&gStatus));
        // For a stored size of 6404 this looks at byte 6304, still from the file, and the check
        // below at byte 6414, which must be zero and not left over from the running game.
        EXPECT_EQ(pImage[c.uiStatus - 100], 0x42) << label;
        if (c.uiStatus < GAME_STATUS_SIZE)
        {
            EXPECT_EQ(pImage[c.uiStatus + 10], 0) << label;
        }
        const auto* pPC = reinterpret_cast<const UINT8*>(&gStatus.Char[7]);
        // With 50 bytes stored, byte 49 is the last from the file and byte 50 the first filled
        // with zero.
        EXPECT_EQ(pPC[c.uiPC - 1], 0x24) << label;
        if (c.uiPC < sizeof(PCRecord))
        {
            EXPECT_EQ(pPC[c.uiPC], 0) << label;
        }
    }
}

TEST_F(SaveAndLoad, ALoadResetsTheRunningGameOnlyOnceTheFileIsProven)
{
    ASSERT_TRUE(SaveLevelStatus(CURRENT_GAME_PATH));
    ASSERT_TRUE(SaveGame("Good"));
    std::vector<UINT8> bad = FileBytes("Saves/Good.KGM");
    // Half a file must fail before a single one of the reset routines is called, so that the
    // running game is still there to go on with.
    bad.resize(bad.size() / 2);
    dir.WriteFile("Saves/Bad.KGM", bad);
    // The expected order of calls. MGSResetState stands in it twice, second and last, so the whole
    // sequence is compared and not just the presence of each name.
    const std::vector<std::string> resets = {
        "Level.ClearTriggerVariables",      "MainScreen.MGSResetState",
        "Level.UnloadLevelWithoutStoring",  "Conversation.ResetNPCScripts",
        "Conversation.ResetNPCInteraction", "Combat.DeletePendingSpellCasts",
        "Combat.CheckPartyFormationAfterLoad", "MainScreen.MGSResetState",
    };
    // Keeps the order and the repeats of the log and drops routines that are not in the list.
    auto resetsSeen = [&resets](const std::vector<std::string>& routines)
    {
        std::vector<std::string> seen;
        for (const std::string& routine : routines)
            if (std::find(resets.begin(), resets.end(), routine) != resets.end())
                seen.push_back(routine);
        return seen;
    };
    fakes.log.Clear();
    EXPECT_FALSE(LoadGame("Bad"));
    EXPECT_TRUE(resetsSeen(fakes.log.Routines()).empty());
    // A level is running: it goes without storing, then the rest in order.
    gStatus.iCurrentLevel = 3;
    fakes.log.Clear();
    ASSERT_TRUE(LoadGame("Good"));
    EXPECT_EQ(resetsSeen(fakes.log.Routines()), resets);
    // Without a running level there is nothing to unload.
    gStatus.iCurrentLevel = -1;
    fakes.log.Clear();
    ASSERT_TRUE(LoadGame("Good"));
    EXPECT_EQ(fakes.log.Count("Level.UnloadLevelWithoutStoring"), 0u);
}

// A fact chunk of the wrong length: the facts it holds load, the line says
// what was left out, and the saved game loads on.
template <UINT32 SIZE> bool WriteFactsOfSize(CChunkFile* pFile)
{
    // Even facts are set and odd ones clear, so that facts 8 and 9, the last that a ten-byte chunk
    // holds, differ. The length is a template argument because the owner takes a plain function
    // pointer, which cannot carry it.
    std::vector<UINT8> bytes(SIZE, 0);
    for (UINT32 i = 0; i < SIZE; ++i)
        bytes[i] = i % 2 == 0 ? 1 : 0;
    return pFile->Write(bytes.data(), SIZE);
}

TEST_F(SaveAndLoad, AFactChunkOfAnotherLengthLoadsWhatItHolds)
{
    struct Case
    {
        bool (*pfnWrite)(CChunkFile*);
        const char* zLine;
        UINT32 uiHeld;
    };
    const Case cases[] = {
        {WriteFactsOfSize<10>, "holds 10 of the 1000 facts", 10},
        {WriteFactsOfSize<1004>, "4 bytes after the facts are ignored", 1000},
    };
    ASSERT_TRUE(SaveLevelStatus(CURRENT_GAME_PATH));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zLine);
        // Puts the odd writer in place of the usual one for the facts chunk. Its other functions
        // are null, so the usual owners are registered again before the load.
        RegisterSaveChunkOwner(SaveChunkPlace::Game,
                               {CHUNK_ID_NPCF, c.pfnWrite, nullptr, nullptr, nullptr});
        ASSERT_TRUE(SaveGame("Odd"));
        RegisterGameSaveChunks();
        std::memset(gubFacts, 0, sizeof(gubFacts));
        gubFacts[999] = 1; // beyond a short chunk: kept
        fixtures::CapturedDebugOutput debug;
        ASSERT_TRUE(LoadGame("Odd"));
        EXPECT_TRUE(debug.Contains(c.zLine));
        EXPECT_EQ(gubFacts[8], 1);
        EXPECT_EQ(gubFacts[9], 0);
        // The long chunk holds 1000 facts, and 999 is odd, so the file clears it. The ten-byte
        // chunk does not reach it, and the 1 set above stays.
        EXPECT_EQ(gubFacts[999], c.uiHeld == 10 ? 1 : 0);
    }
}

TEST_F(SaveAndLoad, ADamagedSavedGameFailsAndLeavesTheRunningGameAsItWas)
{
    ASSERT_TRUE(SaveLevelStatus(CURRENT_GAME_PATH));
    ASSERT_TRUE(SaveGame("Good"));
    const std::vector<UINT8> good = FileBytes("Saves/Good.KGM");
    // The game state's size word, behind the chunk's 10-byte header.
    const std::string text(good.begin(), good.end());
    const size_t uiStateSize = text.find("GSTA") + 10;
    ASSERT_NE(text.find("GSTA"), std::string::npos);
    struct Case
    {
        const char* zWhat;
        size_t uiTruncateTo; // 0: keep the length
        size_t uiPatchAt;
        std::vector<UINT8> patch;
    };
    // In a chunk header the id fills bytes 0 to 3, the deleted flag is byte 5 and the size starts
    // at byte 6. The outer header is followed by its child count at byte 10, so the first chunk
    // starts at 14 and its size at 20. The patch at uiStateSize + 2 keeps the size's low half and
    // sets the high half to 16, which makes it at least 1048576.
    const Case cases[] = {
        {"cut in half", good.size() / 2, 0, {}},
        {"last byte missing", good.size() - 1, 0, {}},
        {"only the outer header", 10, 0, {}},
        {"not a chunk file", 0, 0, {'J', 'U', 'N', 'K'}},
        {"outer count too large", 0, 10, {0xFF, 0xFF, 0, 0}},
        {"game state size beyond the record", 0, uiStateSize, {0xC2, 0x49, 0, 0}},
        {"game state size beyond its chunk", 0, uiStateSize + 2, {0x10, 0, 0, 0}},
        {"first chunk's size beyond the file", 0, 20, {0xFF, 0xFF, 0xFF, 0x0F}},
        // The walk loses its step: the next header is read out of the
        // thumbnail's zero pixels.
        {"thumbnail's size cut short", 0, text.find("SHOT") + 6, {0x40, 0, 0, 0}},
        {"a chunk id of zero bytes", 0, text.find("SHOT"), {0, 0, 0, 0}},
        {"a chunk id with a control character", 0, text.find("TEXT"), {'T', 0x01, 'X', 'T'}},
        // The outer count one short: the last chunk lies outside the walk.
        {"a chunk beyond the outer count", 0, 10, {UINT8(good[10] - 1), good[11], 0, 0}},
        {"the NPC table's chunk missing", 0, text.find("NPCT"), {'N', 'P', 'C', 'X'}},
        {"the facts' chunk flagged deleted", 0, text.find("NPCF") + 5, {1}},
        {"the thumbnail flagged deleted", 0, text.find("SHOT") + 5, {1}},
        {"the current level's status flagged deleted", 0, text.rfind("LVLS") + 5, {1}},
        {"the current level's status missing", 0, text.rfind("LVLS"), {'L', 'V', 'L', 'X'}},
        // Inside the level's container: a child id broken, a child beyond
        // the container's count.
        {"a level chunk id broken", 0, text.rfind("STAT"), {'S', 0, 'A', 'T'}},
        {"a level chunk beyond its count",
         0,
         text.rfind("LVLS") + 10,
         {UINT8(good[text.rfind("LVLS") + 10] - 1)}},
    };
    for (const Case& c : cases)
    {
        // Each row damages a fresh copy, so that the patches do not add up.
        std::vector<UINT8> bytes = good;
        if (c.uiTruncateTo != 0)
            bytes.resize(c.uiTruncateTo);
        std::copy(c.patch.begin(), c.patch.end(), bytes.begin() + std::ptrdiff_t(c.uiPatchAt));
        dir.WriteFile("Saves/Bad.KGM", bytes);
        PlayOn();
        // Taken after play went on: the running game then differs from the one in the file, and a
        // partial load would show.
        const std::vector<UINT8> before = Snapshot();
        const std::vector<UINT8> workingCopy = FileBytes("Saves/CurrentGame.SAV");
        fixtures::CapturedDebugOutput debug;
        EXPECT_FALSE(LoadGame("Bad")) << c.zWhat;
        EXPECT_EQ(Snapshot(), before) << c.zWhat;
        EXPECT_EQ(FileBytes("Saves/CurrentGame.SAV"), workingCopy) << c.zWhat;
        EXPECT_TRUE(debug.Contains("LoadGame: ERROR - Saves\\Bad.KGM is damaged")) << c.zWhat;
        EXPECT_FALSE(dir.Exists("Saves/CurrentGame.SAV.tmp")) << c.zWhat;
    }
}

// Where every chunk header of a saved game lies: the top-level chunks and
// the children of the level containers.
std::vector<size_t> ChunkHeaderOffsets(const std::vector<UINT8>& bytes)
{
    // Reads four bytes, lowest first. The index is not checked here, so callers must stay inside
    // the file.
    auto u32At = [&bytes](size_t at)
    {
        return UINT32(bytes[at]) | (UINT32(bytes[at + 1]) << 8) | (UINT32(bytes[at + 2]) << 16) |
               (UINT32(bytes[at + 3]) << 24);
    };
    // The outer chunk's header is at 0; its 10 bytes and a 4-byte child count put the first child
    // at 14.
    std::vector<size_t> offsets = {0};
    size_t at = 14;
    // Stops at the count or when no full header fits any more, whichever comes first.
    for (UINT32 i = 0, n = u32At(10); i < n && at + 10 <= bytes.size(); ++i)
    {
        offsets.push_back(at);
        const size_t end = at + 10 + u32At(at + 6);
        if (std::string(bytes.begin() + std::ptrdiff_t(at),
                        bytes.begin() + std::ptrdiff_t(at + 4)) == "LVLS")
        {
            // Header, child count and level number, 10 + 4 + 4 bytes, come before a container's
            // first child.
            size_t child = at + 18;
            for (UINT32 c = 0, m = u32At(at + 10); c < m && child + 10 <= end; ++c)
            {
                offsets.push_back(child);
                child += 10 + u32At(child + 6);
            }
        }
        at = end;
    }
    return offsets;
}

// Copies of a saved game with one bit flipped, half of them in a chunk
// header: a copy that loads at all never brings the previous game's journal,
// facts or NPC table with it.
TEST_F(SaveAndLoad, ASaveWithOneFlippedBitNeverLoadsWithThePreviousGamesJournalFactsOrNPCs)
{
    std::vector<NPCDBEntry> npcs(1);
    gpNPCDB = npcs.data();
    gXStatus.uiNPCsInDatabase = 1;
    ResetNPCTable();
    // The saved attitude of 61 differs from the previous game's 17, so an NPC table carried over
    // can be told from a loaded one.
    NPCNodeFromID(0)->ubAttitude = 61;
    AddJournalEntry(7);
    AddJournalEntry(8);
    AddGroup(2);
    AddPile(2, 300);
    ASSERT_TRUE(SaveGame("Good"));
    const std::vector<UINT8> good = FileBytes("Saves/Good.KGM");
    const std::vector<size_t> headers = ChunkHeaderOffsets(good);
    ASSERT_GT(headers.size(), 12u);

    constexpr INT32 PREVIOUS_ATTITUDE = 17;
    auto playThePreviousGame = [&]
    {
        PlayOn();
        AddJournalEntry(500);
        NPCNodeFromID(0)->ubAttitude = PREVIOUS_ATTITUDE;
    };
    auto isThePreviousJournal = []
    { return JournalEntries().size() == 1 && JournalEntries()[0].iFact == 500; };
    // Takes the previous game to have no fact set and the saved one to have at least one;
    // otherwise a correct load would be counted as carried over.
    auto areThePreviousFacts = []
    { return std::all_of(gubFacts, gubFacts + FACT_COUNT, [](UINT8 f) { return f == 0; }); };

    // A fixed start value makes the same 200 flips in each run, so a failing byte and bit can be
    // tried again.
    UINT32 uiState = 2024;
    UINT32 uiLoaded = 0;
    for (UINT32 k = 0; k < 200; ++k)
    {
        uiState = uiState * 1103515245u + 12345u;
        const UINT32 r = uiState >> 8;
        // Even rounds pick a header and one of its 10 bytes, odd ones any byte of the file. The
        // headers are a small part of the file, so picks over the whole of it would seldom hit
        // one.
        const size_t at =
            k % 2 == 0 ? headers[r % headers.size()] + (r >> 8) % 10 : r % good.size();
        const UINT8 bit = UINT8(1u << ((r >> 4) % 8));
        std::vector<UINT8> bytes = good;
        bytes[at] ^= bit;
        dir.WriteFile("Saves/Bad.KGM", bytes);
        playThePreviousGame();
        const std::string what = "byte " + std::to_string(at) + " bit " + std::to_string(bit);
        if (!LoadGame("Bad"))
            continue;
        ++uiLoaded;
        EXPECT_FALSE(isThePreviousJournal()) << what;
        EXPECT_FALSE(areThePreviousFacts()) << what;
        ASSERT_NE(NPCNodeFromID(0), nullptr) << what;
        EXPECT_NE(NPCNodeFromID(0)->ubAttitude, PREVIOUS_ATTITUDE) << what;
    }
    // Most flips outside the headers land in data that loads as it is.
    EXPECT_GT(uiLoaded, 20u);
    DestroyNPCTable();
    gpNPCDB = nullptr;
    gXStatus.uiNPCsInDatabase = 0;
}

// The journal starts afresh with a new game and before a load: a saved game
// whose journal chunk is flagged deleted loads with no entries at all.
TEST_F(SaveAndLoad, ANewGameAndALoadStartTheJournalAfresh)
{
    fixtures::GameplayHookStandIns hooks; // the new game's tables are not built
    AddJournalEntry(7);
    ASSERT_TRUE(SaveGame("Good"));
    std::vector<UINT8> bytes = FileBytes("Saves/Good.KGM");
    const std::string text(bytes.begin(), bytes.end());
    ASSERT_NE(text.find("JRNL"), std::string::npos);
    // Byte 5 of the chunk's header is the deleted flag; the rest of the chunk stays whole.
    bytes[text.find("JRNL") + 5] = 1;
    dir.WriteFile("Saves/NoJournal.KGM", bytes);

    // Puts an entry into the running journal, so that finding none after the load means it was
    // cleared and not merely empty before.
    AddJournalEntry(40);
    ASSERT_TRUE(LoadGame("NoJournal"));
    EXPECT_TRUE(JournalEntries().empty());
    ASSERT_TRUE(LoadGame("Good"));
    ASSERT_EQ(JournalEntries().size(), 1u);
    EXPECT_EQ(JournalEntries()[0].iFact, 7);

    StartNewGame(false, nullptr);
    EXPECT_TRUE(JournalEntries().empty());
    DestroyNPCTable();
}

// A data directory that takes no file (a read-only file system, a folder of
// another owner) is refused at start with the system's cause.
TEST_F(SaveAndLoad, DataDirectoriesThatTakeNoFilesAreRefusedWithTheCause)
{
    // Static because the hook's lambda cannot capture; the name is set before each hook is
    // installed.
    static std::string s_refused;
    for (const char* zDirectory : DATA_SUBDIRS)
    {
        s_refused = std::string(zDirectory) + "\\";
        SetFileFaultHook(
            [](FileOperation operation, const char* zPath, void*)
            {
                // Fails the creation of files that lie directly in the directory. The check for a
                // further backslash keeps the row for Saves from also failing files in
                // Saves\Characters.
                const std::string path = zPath;
                return operation == FileOperation::Create && path.rfind(s_refused, 0) == 0 &&
                       path.find('\\', s_refused.size()) == std::string::npos;
            },
            nullptr);
        fixtures::CapturedDebugOutput debug;
        EXPECT_FALSE(VerifyDataSubdirs()) << zDirectory;
        SetFileFaultHook(nullptr, nullptr);
        EXPECT_TRUE(debug.Contains(std::string("VerifyDataSubdirs: ERROR - Data directory ") +
                                   zDirectory + " is write-protected"))
            << zDirectory;
        EXPECT_TRUE(debug.Contains(std::string("VerifyDataSubdirs: ERROR - ") + zDirectory +
                                   ": Input/output error"))
            << zDirectory;
    }
    // With the hook gone the same directories pass, so the refusals came from the hook alone.
    EXPECT_TRUE(VerifyDataSubdirs());
    for (const char* zDirectory : {"Saves", "Saves/Characters", "Saves/NPCs"})
        EXPECT_FALSE(dir.Exists(std::string(zDirectory) + "/WriteTest.tmp")) << zDirectory;
}

// A disk that takes no more bytes fails the save with the system's cause,
// not only the chunk it was writing, and the previous save stays whole.
TEST_F(SaveAndLoad, AFullDiskFailsTheSaveWithTheSystemsCause)
{
    ASSERT_TRUE(SaveGame("Full"));
    const std::vector<UINT8> previous = FileBytes("Saves/Full.KGM");
    // The save has to outgrow the limit set below, or nothing would fail.
    ASSERT_GT(previous.size(), 40000u);
    // The kernel refuses every byte beyond 40000 of a file.
    struct rlimit limit
    {
    };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Only the soft limit drops. The hard limit stays, because a process without privileges could
    // not raise it again.
    const struct rlimit small = {40000, limit.rlim_max};
    // The signal's default action ends the process. With it ignored, the oversized write fails
    // with EFBIG instead, the "File too large" expected below.
    void (*pfnPrevious)(int) = signal(SIGXFSZ, SIG_IGN);
    fixtures::CapturedDebugOutput debug;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and judged after the limit and the signal handler are restored, so that a
    // failed expectation is not reported under the limit.
    const bool fSaved = SaveGame("Full");
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, pfnPrevious);
    EXPECT_FALSE(fSaved);
    EXPECT_TRUE(debug.Contains("SaveGame: ERROR - GSTA failed, file Saves\\Full.KGM"));
    EXPECT_TRUE(debug.Contains("SaveGame: ERROR - Saves\\Full.KGM.tmp: File too large"));
    // The new save goes to a .tmp file first, so the old one is still there byte for byte.
    EXPECT_EQ(FileBytes("Saves/Full.KGM"), previous);
    EXPECT_FALSE(dir.Exists("Saves/Full.KGM.tmp"));
}

TEST_F(SaveAndLoad, AMissingSavedGameFailsWithItsMessage)
{
    fixtures::CapturedDebugOutput debug;
    EXPECT_FALSE(LoadGame("Nothing"));
    EXPECT_TRUE(debug.Contains("LoadGame: FileOpen failed on file Saves\\Nothing.KGM"));
    EXPECT_EQ(GetSaveGameLevel("Nothing"), 0);
    EXPECT_TRUE(debug.Contains("GetSaveGameLevel: FileOpen failed on file Saves\\Nothing.KGM"));
}

TEST_F(SaveAndLoad, TheSavedLevelIdAndTheStoredDetailsAreReadBack)
{
    gStatus.iCurrentLevel = 12;
    gStatus.usTextBoxState = 2;
    gConfig.uiDifficulty = 2;
    ASSERT_TRUE(SaveGame("Level12"));
    EXPECT_EQ(GetSaveGameLevel("Level12"), 12);
    // The message box's state 2 is stored as 0 and kept in the running game.
    EXPECT_EQ(+gStatus.usTextBoxState, 2);
    ASSERT_TRUE(LoadGame("Level12"));
    EXPECT_EQ(+gStatus.usTextBoxState, 0);
    // The difficulty set in gConfig before the save reaches the state's own field by way of the
    // file.
    EXPECT_EQ(+gStatus.uiDifficulty, 2u);
    gConfig.uiDifficulty = 1;
}

// The party camera's view kept (unaligned) in the packed game state.
PlaceView StoredView()
{
    PlaceView view;
    std::memcpy(&view, &gStatus.PartyCameraView, sizeof(view));
    return view;
}

void SetStoredView(float flFirst)
{
    // Copies the whole view out, changes its first value and copies it back, so the other values
    // stay.
    PlaceView view = StoredView();
    view.flValue[0] = flFirst;
    std::memcpy(&gStatus.PartyCameraView, &view, sizeof(view));
}

TEST_F(SaveAndLoad, ASaveBringsTheStoredValuesUpToDateFirst)
{
    MonsterGroupEntry* pGroup = AddGroup(3);
    ASSERT_NE(pGroup, nullptr);
    // The second monster's object is flagged to be removed.
    static UINT8 s_object = 0;
    Monster* pFlagged = reinterpret_cast<Monster*>(&s_object);
    // Index 1 is the second of three monsters; with the removal flag on its object, the save must
    // leave two in the list.
    PLGetAs<MonsterInfoEntry>(gXStatus.plsMonsterList, 1)->p3D = pFlagged;
    fakes.objects.onMonster3DGetTargetingBits = [pFlagged](Monster* p)
    { return p == pFlagged ? MONSTER3D_REMOVE : 0u; };
    // Fills in a view that can be told from leftovers, 0.5, 1.5 and so on up to 14.5, and returns
    // true to say that there is one.
    fakes.render.onGetWorldCameraView = [](float* pView)
    {
        for (int i = 0; i < 15; ++i)
            pView[i] = float(i) + 0.5f;
        return true;
    };
    fakes.log.Clear();
    ASSERT_TRUE(SaveGame("UpToDate"));
    const PlaceView saved = StoredView();
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(saved.flValue[i], float(i) + 0.5f) << i;
    EXPECT_EQ(fakes.log.Arguments("Level.CallLevelScriptFunctions"),
              std::vector<std::string>{"-1"});
    EXPECT_EQ(fakes.log.Count("MainScreen.MGSTextBoxLineTimesToRemaining"), 1u);
    EXPECT_EQ(MonsterCount(), 2u);
    // The stored state holds the view it was saved with, and a load turns
    // the line times back into clock values.
    SetStoredView(99.0f);
    fakes.log.Clear();
    ASSERT_TRUE(LoadGame("UpToDate"));
    EXPECT_EQ(StoredView().flValue[0], 0.5f);
    EXPECT_EQ(fakes.log.Count("MainScreen.MGSTextBoxLineTimesToClock"), 1u);
    // Without a world the running game's view stays as it is.
    fakes.render.onGetWorldCameraView = nullptr;
    SetStoredView(7.0f);
    ASSERT_TRUE(SaveGame("NoWorld"));
    EXPECT_EQ(StoredView().flValue[0], 7.0f);
}

TEST_F(SaveAndLoad, ANamedGameStoresItsFileTimeCombinedWithTheKey)
{
    gStatus.fSingleSaveGame = 1;
    // Cleared first, so that the value read below was set by this save.
    gStatus.uiSaveFileTime[0] = gStatus.uiSaveFileTime[1] = 0;
    ASSERT_TRUE(SaveGame("Named"));
    const UINT64 ullStored =
        (UINT64(gStatus.uiSaveFileTime[1]) << 32) | UINT64(gStatus.uiSaveFileTime[0]);
    // XOR with the same key a second time gives the file time back.
    const UINT64 ullTime = ullStored ^ SAVE_TIME_KEY;
    // A file time of this century (100 ns units since 1601).
    EXPECT_GT(ullTime, 125000000000000000ull);
    // The two bounds are 1.25e10 and 1.6e10 seconds after 1601, about the years 1997 and 2108.
    EXPECT_LT(ullTime, 160000000000000000ull);
}

// ---- names ---------------------------------------------------------------------

TEST(SaveNames, OnlyNamesThatStayInsideSavesPassTheCheck)
{
    struct Case
    {
        std::string name;
        bool fSafe;
    };
    // The longest name that passes has 63 characters. Device names such as CON are refused in
    // lower case and with an extension too, while "Con game" passes because the device name is
    // just a part of it.
    const Case cases[] = {
        {"Alpha", true},
        {"Quick 1", true},
        {"Con game", true},
        {std::string(63, 'x'), true},
        {std::string(64, 'x'), false},
        {"", false},
        {".", false},
        {"..", false},
        {"../Evil", false},
        {"a/b", false},
        {"a\\b", false},
        {"c:x", false},
        {"tab\there", false},
        {"bell\x07", false},
        {" lead", false},
        {"trail ", false},
        {"trail.", false},
        {"CON", false},
        {"nul.txt", false},
        {"Com1", false},
        {"LPT9.KGM", false},
        {"what?", false},
        {"star*", false},
        {"pipe|", false},
        {"quote\"", false},
        {"<a>", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsSafeSaveName(c.name.c_str()), c.fSafe) << "\"" << c.name << "\"";
        // Holds no value before the call, so the empty string expected for a refused name must be
        // written by SaveGamePath.
        char zPath[SAVE_PATH_BUFFER];
        EXPECT_EQ(SaveGamePath(c.name.c_str(), zPath, sizeof(zPath)), c.fSafe) << c.name;
        if (!c.fSafe)
        {
            EXPECT_STREQ(zPath, "") << c.name;
        }
    }
}

TEST_F(SaveAndLoad, ARefusedNameWritesNothingAnywhere)
{
    fixtures::CapturedDebugOutput debug;
    // The names try both kinds of slash, a subfolder and a device name; the missing file and
    // folder below show that no path was made from them.
    for (const char* zName : {"../Escaped", "..\\Escaped", "Sub/Escaped", "NUL"})
    {
        EXPECT_FALSE(SaveGame(zName)) << zName;
        EXPECT_FALSE(LoadGame(zName)) << zName;
        EXPECT_FALSE(SavedGameExists(zName)) << zName;
    }
    EXPECT_FALSE(dir.Exists("Escaped.KGM"));
    EXPECT_FALSE(dir.Exists("Saves/Sub"));
    EXPECT_TRUE(fs::is_empty(dir / "Saves/Characters"));
    EXPECT_TRUE(debug.Contains("is not a name a saved game can have"));
}

// ---- the list of saved games ------------------------------------------------------

void SetFileTime(const fs::path& path, int iSecondsAgo)
{
    // Sets the time by hand, because saves written within moments of each other would not order
    // reliably.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(iSecondsAgo));
}

TEST_F(SaveAndLoad, TheListIsNewestFirstWithEndedGamesLeftOut)
{
    struct Save
    {
        const char* zName;
        int iSecondsAgo;
        UINT32 uiDay;
        bool fEnded;
    };
    // Echo is the newest and has ended, so it would head the list if ended games were kept. Day
    // and level are set to the same number to tell which entry belongs to which save.
    const Save saves[] = {
        {"Bravo", 300, 2, false},   {"Alpha", 100, 1, false}, {"Delta", 100, 4, false},
        {"Charlie", 200, 3, false}, {"Echo", 10, 5, true},
    };
    for (const Save& save : saves)
    {
        gStatus.uiDayNumber = save.uiDay;
        gStatus.fGameEnded = save.fEnded ? 1 : 0;
        gStatus.iCurrentLevel = INT32(save.uiDay);
        ASSERT_TRUE(SaveGame(save.zName));
    }
    for (const Save& save : saves)
        SetFileTime(dir / (std::string("Saves/") + save.zName + ".KGM"), save.iSecondsAgo);
    // Equal times keep the order the directory gives (Alpha before Delta).
    fs::last_write_time(dir / "Saves/Delta.KGM", fs::last_write_time(dir / "Saves/Alpha.KGM"));

    std::vector<SavedGameEntry*> list;
    BuildSaveGameList(&list);
    std::vector<std::u16string> names;
    for (const SavedGameEntry* pEntry : list)
        names.emplace_back(pEntry->wzName);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Alpha", u"Delta", u"Charlie", u"Bravo"}));
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[2]->uiDayNumber, 3u);
    EXPECT_EQ(list[2]->iLevel, 3);
    EXPECT_FLOAT_EQ(list[0]->Thumbnail.flVersion, 1.0f);
    FreeSaveGameList(&list);
    EXPECT_TRUE(AnySavedGameExists());
}

TEST_F(SaveAndLoad, ASaveWhoseFileNameIsLongerThan63CharactersIsNotListed)
{
    // With ".KGM" the names of 59 characters make 63; one more is too long.
    for (size_t length : {1u, 58u, 59u, 60u, 63u})
        ASSERT_TRUE(SaveGame(std::string(length, 'n').c_str())) << length;
    std::vector<SavedGameEntry*> list;
    BuildSaveGameList(&list);
    std::vector<size_t> lengths;
    for (const SavedGameEntry* pEntry : list)
        lengths.push_back(std::u16string(pEntry->wzName).size());
    std::sort(lengths.begin(), lengths.end());
    // The names of 60 and 63 characters were saved without error, yet the list leaves them out.
    EXPECT_EQ(lengths, (std::vector<size_t>{1, 58, 59}));
    FreeSaveGameList(&list);
}

// ---- quick and ending slots -----------------------------------------------------

TEST_F(SaveAndLoad, QuickSavesGoToTheFirstFreeSlotElseTheOldest)
{
    struct Case
    {
        std::vector<std::pair<int, int>> slots; // slot, seconds ago
        bool fUnnumbered;
        const char* zChosen;
        const char* zNewest; // "" when none is found
    };
    // With slots 1 and 3 taken, 2 is the first free one. With all three taken the oldest is
    // chosen: 30 seconds ago rather than 10 or 20. The unnumbered Quick is not chosen, and it
    // counts as newest only when no numbered slot exists: in the fourth row it is written last,
    // yet slot 2 is found. On equal times slot 1 wins both.
    const Case cases[] = {
        {{}, false, "Quick 1", ""},
        {{}, true, "Quick 1", "Quick"},
        {{{1, 50}, {3, 10}}, false, "Quick 2", "Quick 3"},
        {{{1, 30}, {2, 10}, {3, 20}}, true, "Quick 1", "Quick 2"},
        {{{1, 20}, {2, 30}, {3, 10}}, false, "Quick 2", "Quick 3"},
        {{{1, 40}, {2, 40}, {3, 40}}, false, "Quick 1", "Quick 1"},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        // Each row starts from a folder without files; subfolders stay.
        for (const fs::directory_entry& entry : fs::directory_iterator(dir / "Saves"))
            if (entry.is_regular_file())
                fs::remove(entry.path());
        for (const auto& [iSlot, iAgo] : c.slots)
        {
            const std::string name = "Saves/Quick " + std::to_string(iSlot) + ".KGM";
            dir.WriteFile(name, "x");
            SetFileTime(dir / name, iAgo);
        }
        // Separate calls of now() would differ slightly, so slots meant to tie at 40 seconds get
        // one shared time.
        const auto reference = fs::file_time_type::clock::now() - std::chrono::seconds(40);
        for (const auto& [iSlot, iAgo] : c.slots)
            if (iAgo == 40)
                fs::last_write_time(dir / ("Saves/Quick " + std::to_string(iSlot) + ".KGM"),
                                    reference);
        if (c.fUnnumbered)
            dir.WriteFile("Saves/Quick.KGM", "x");
        char zName[SAVE_NAME_BUFFER] = {};
        EXPECT_TRUE(ChooseQuickSaveSlot(zName, sizeof(zName))) << i;
        EXPECT_STREQ(zName, c.zChosen) << i;
        // A search that finds nothing must empty the buffer, which still holds the chosen slot's
        // name.
        EXPECT_EQ(FindNewestQuickSave(zName, sizeof(zName)), c.zNewest[0] != '\0') << i;
        EXPECT_STREQ(zName, c.zNewest) << i;
    }
}

TEST_F(SaveAndLoad, EndingSavesTakeTheFirstFreeNumber)
{
    char zName[SAVE_NAME_BUFFER] = {};
    ASSERT_TRUE(NextEndingSaveName(zName, sizeof(zName)));
    EXPECT_STREQ(zName, "Ending");
    dir.WriteFile("Saves/Ending.KGM", "x");
    dir.WriteFile("Saves/Ending1.KGM", "x");
    dir.WriteFile("Saves/Ending3.KGM", "x");
    ASSERT_TRUE(NextEndingSaveName(zName, sizeof(zName)));
    // Ending1 and Ending3 exist, so the gap at 2 is taken before going past 3.
    EXPECT_STREQ(zName, "Ending2");
    for (int n = 1; n <= 20; ++n)
        dir.WriteFile("Saves/Ending" + std::to_string(n) + ".KGM", "x");
    // With Ending and Ending1 to Ending20 taken, no name is left.
    EXPECT_FALSE(NextEndingSaveName(zName, sizeof(zName)));
}

// ---- the automatic save ------------------------------------------------------------

TEST_F(SaveAndLoad, TheAutomaticSaveHappensOnlyWhenAllowed)
{
    struct Case
    {
        const char* zWhat;
        bool fSwitch, fNamed, fIgnoreSwitch, fBlocked, fCombat, fResting;
        const char* zWritten; // "" none
        bool fMoving = false;
    };
    // A named game saves under its own name and needs no switch, so it is also saved in the row
    // where the switch is not counted. Blocked, in combat, resting and not free to save each stop
    // a save that the switch alone would allow.
    const Case cases[] = {
        {"switch on", true, false, false, false, false, false, "Saves/AutoSave.KGM"},
        {"switch off", false, false, false, false, false, false, ""},
        {"named game", false, true, false, false, false, false, "Saves/Hero Game.KGM"},
        {"switch not counted", true, false, true, false, false, false, ""},
        {"named, switch not counted", true, true, true, false, false, false, "Saves/Hero Game.KGM"},
        {"blocked", true, false, false, true, false, false, ""},
        {"in combat", true, false, false, false, true, false, ""},
        {"resting", true, false, false, false, false, true, ""},
        {"party not free to save", true, false, false, false, false, false, "", true},
    };
    fakes.frontEnd.onCurrentSaveName = [] { return u"Hero Game"; };
    for (const Case& c : cases)
    {
        // Both files go first, since a save from the row before would pass for one of this row.
        fs::remove(dir / "Saves/AutoSave.KGM");
        fs::remove(dir / "Saves/Hero Game.KGM");
        gConfig.fAutoSave = c.fSwitch ? 1 : 0;
        gStatus.fSingleSaveGame = c.fNamed ? 1 : 0;
        gStatus.fScriptedSequence = c.fBlocked ? 1 : 0;
        gXStatus.fCombatMode = c.fCombat ? 1 : 0;
        gXStatus.fResting = c.fResting ? 1 : 0;
        const bool fMoving = c.fMoving;
        fakes.world.onIsMovementFree = [fMoving] { return !fMoving; };
        // Saving nothing is no failure: the call returns true in each row.
        EXPECT_TRUE(AutoSaveGame(c.fIgnoreSwitch)) << c.zWhat;
        // Both names are checked in each row, so a named game that also wrote AutoSave would fail.
        EXPECT_EQ(dir.Exists("Saves/AutoSave.KGM"), std::string(c.zWritten) == "Saves/AutoSave.KGM")
            << c.zWhat;
        EXPECT_EQ(dir.Exists("Saves/Hero Game.KGM"),
                  std::string(c.zWritten) == "Saves/Hero Game.KGM")
            << c.zWhat;
    }
    gXStatus.fCombatMode = 0;
    gXStatus.fResting = 0;
    gStatus.fScriptedSequence = 0;
    gStatus.fSingleSaveGame = 0;
}

// The run-time state's timer says when the time is up; the level runtime's
// timer routines read and restart it.
TEST_F(SaveAndLoad, TheTimerFlagsASaveThatTheNextFrameMakes)
{
    // Only the address of this byte serves as the timer; the fakes compare it and answer for no
    // other.
    UINT8 timerToken = 0;
    GameTimer* const pTimer = reinterpret_cast<GameTimer*>(&timerToken);
    float flFraction = 0.0f;
    UINT32 uiRestarts = 0;
    fakes.level.onGameTimerElapsedFraction = [&](GameTimer* p)
    { return p == pTimer ? flFraction : 0.0f; };
    fakes.level.onGameTimerRestart = [&](GameTimer* p) { uiRestarts += p == pTimer ? 1 : 0; };
    gConfig.fAutoSave = 1;
    gCurrentScreen.iScreenId = MAIN_GAME_SCREEN;

    // Without the timer nothing is timed.
    gXStatus.pAutoSaveTimer = nullptr;
    RestartAutoSaveTimer();
    // A time far past the end, which must not matter as long as there is no timer.
    flFraction = 5.0f;
    ServiceAutoSave();
    EXPECT_EQ(+gXStatus.fAutoSavePending, 0);
    EXPECT_EQ(fakes.log.Count("Level.GameTimerElapsedFraction"), 0u);

    gXStatus.pAutoSaveTimer = pTimer;
    RestartAutoSaveTimer();
    EXPECT_EQ(uiRestarts, 1u);
    // Just under the full time: no flag and no restart. The limit itself, 1.0, counts as run out.
    flFraction = 0.999f;
    ServiceAutoSave();
    EXPECT_EQ(+gXStatus.fAutoSavePending, 0);
    EXPECT_EQ(uiRestarts, 1u);
    flFraction = 1.0f;
    ServiceAutoSave();
    EXPECT_EQ(+gXStatus.fAutoSavePending, 1);
    EXPECT_EQ(uiRestarts, 2u); // restarted when it ran out
    // Flagging and saving take two calls: the first sets the flag and restarts the timer, the next
    // one saves and clears the flag.
    EXPECT_FALSE(dir.Exists("Saves/AutoSave.KGM"));
    ServiceAutoSave();
    EXPECT_EQ(+gXStatus.fAutoSavePending, 0);
    EXPECT_TRUE(dir.Exists("Saves/AutoSave.KGM"));
    EXPECT_EQ(uiRestarts, 3u); // and by the save
    // Pending, done: two lines in the message box.
    EXPECT_EQ(fakes.log.Count("MainScreen.MGSTextBoxAddMessage"), 2u);
    // The pointer leads to a local byte and must not outlive the test.
    gXStatus.pAutoSaveTimer = nullptr;
    gCurrentScreen.iScreenId = 0;
}

TEST_F(SaveAndLoad, DeletingTheNamedGameRemovesItAndTheWorkingCopy)
{
    fakes.frontEnd.onCurrentSaveName = [] { return u"Mine"; };
    ASSERT_TRUE(SaveGame("Mine"));
    ASSERT_TRUE(SaveLevelStatus(CURRENT_GAME_PATH));
    // Made read-only, so that the deletion is seen to cope with a write-protected file.
    fs::permissions(dir / "Saves/Mine.KGM", fs::perms::owner_read);
    DeleteNamedGameFiles();
    EXPECT_FALSE(dir.Exists("Saves/Mine.KGM"));
    EXPECT_FALSE(dir.Exists("Saves/CurrentGame.SAV"));
}
} // namespace
