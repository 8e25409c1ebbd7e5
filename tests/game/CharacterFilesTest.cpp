// Single characters: .CHR files outside a game, "CHAR" chunks of the working
// copy while a game runs.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "SavedGameSupport.h"
#include "platform/WideString.h"

namespace
{
using namespace savetest;

class CharacterFiles : public SavedGames
{
  protected:
    // Fills every byte with one value so that two characters of the same name differ throughout
    // and a whole-record compare is meaningful. Clearing the name first supplies its terminator,
    // as the copy leaves that out; the name must be shorter than the field.
    PCRecord MakeCharacter(const char16_t* wzName, UINT8 ubFill)
    {
        PCRecord pc;
        std::memset(&pc, ubFill, sizeof(pc));
        std::memset(pc.wszName, 0, sizeof(pc.wszName));
        std::memcpy(pc.wszName, wzName, WideLength(wzName) * sizeof(char16_t));
        return pc;
    }
};

// An NPC index of -1 selects the player characters' folder and any other index here the NPCs'
// folder. The file is a 4-byte size followed by the record.
TEST_F(CharacterFiles, OutsideAGameACharacterIsAFileOfItsOwn)
{
    gStatus.fGameStarted = 0;
    struct Case
    {
        INT32 iNPCIndex;
        const char* zFile;
    };
    for (const Case& c : {Case{-1, "Saves/Characters/Hero.CHR"}, Case{3, "Saves/NPCs/Hero.CHR"}})
    {
        PCRecord pc = MakeCharacter(u"Hero", 0x37);
        ASSERT_TRUE(SaveCharacter(&pc, c.iNPCIndex, false)) << c.zFile;
        const std::vector<UINT8> bytes = FileBytes(c.zFile);
        ASSERT_EQ(bytes.size(), 4 + sizeof(PCRecord)) << c.zFile;
        // The size is stored low byte first: 0x62 and 0x18 make 0x1862, which is 6242.
        EXPECT_EQ(bytes[0] | (bytes[1] << 8), 6242) << c.zFile;
        EXPECT_EQ(bytes[4], 1) << "version word set to 1";
        PCRecord loaded;
        ASSERT_TRUE(LoadCharacter("Hero.CHR", &loaded, c.iNPCIndex, false)) << c.zFile;
        // The record was filled with 0x37 but its stored version is 1. They can match only because
        // the save also sets the version in the caller's record.
        EXPECT_EQ(std::memcmp(&loaded, &pc, sizeof(pc)), 0) << c.zFile;
    }
    EXPECT_FALSE(dir.Exists("Saves/CurrentGame.SAV"));
}

// A shorter record loads with its remainder zeroed, and even an empty one is accepted. One byte
// more than the record, or fewer bytes than the size promises, makes the load fail.
TEST_F(CharacterFiles, StoredRecordsOfOtherSizesAreReadAsFarAsTheyGo)
{
    gStatus.fGameStarted = 0;
    struct Case
    {
        UINT32 uiStoredSize;
        UINT32 uiBytesPresent;
        bool fLoads;
    };
    const Case cases[] = {
        {6242, 6242, true},  {100, 100, true},  {0, 0, true},
        {6243, 6243, false}, {6242, 10, false}, {0xFFFFFFFF, 20, false},
    };
    for (const Case& c : cases)
    {
        fixtures::ByteWriter writer;
        writer.U32(c.uiStoredSize);
        for (UINT32 i = 0; i < c.uiBytesPresent; ++i)
            writer.U8(0x5C);
        dir.WriteFile("Saves/Characters/Sized.CHR", writer.Data());
        PCRecord loaded;
        // A fill other than 0 and 0x5C tells bytes that were read or cleared from bytes nobody
        // touched.
        std::memset(&loaded, 0xEE, sizeof(loaded));
        EXPECT_EQ(LoadCharacter("Sized.CHR", &loaded, -1, false), c.fLoads) << c.uiStoredSize;
        if (!c.fLoads)
            continue;
        const auto* pBytes = reinterpret_cast<const UINT8*>(&loaded);
        if (c.uiStoredSize > 0)
        {
            EXPECT_EQ(pBytes[c.uiStoredSize - 1], 0x5C) << c.uiStoredSize;
        }
        // For a full-size record this index would lie past its end.
        if (c.uiStoredSize < sizeof(PCRecord))
        {
            EXPECT_EQ(pBytes[c.uiStoredSize], 0) << c.uiStoredSize;
        }
    }
}

TEST_F(CharacterFiles, DuringAGameCharactersGoIntoTheWorkingCopyAndTheNextSave)
{
    gStatus.fGameStarted = 1;
    PCRecord first = MakeCharacter(u"Hero", 0x11);
    PCRecord second = MakeCharacter(u"Hero", 0x22);
    ASSERT_TRUE(SaveCharacter(&first, -1, false));
    ASSERT_TRUE(SaveCharacter(&second, -1, false));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "Saves/Characters"));
    // The second save marks the first chunk as deleted, shown by the minus, and appends a new one.
    EXPECT_EQ(Describe(TopLevelChunks(CURRENT_GAME_PATH)), "-CHAR CHAR");

    PCRecord loaded;
    ASSERT_TRUE(LoadCharacter("hero.chr", &loaded, -1, false)); // keys match without case
    EXPECT_EQ(std::memcmp(&loaded, &second, sizeof(loaded)), 0);

    ASSERT_TRUE(SaveGame("WithHero"));
    // Looking for the text at position 0 alone makes this a prefix test. A single CHAR followed by
    // GSTA shows that the deleted chunk was not carried into the save.
    EXPECT_EQ(Describe(TopLevelChunks("Saves\\WithHero.KGM")).rfind("CHAR GSTA", 0), 0u);
}

TEST_F(CharacterFiles, AStoreThatFailsKeepsTheEarlierRecordInTheWorkingCopy)
{
    gStatus.fGameStarted = 1;
    PCRecord first = MakeCharacter(u"Hero", 0x11);
    ASSERT_TRUE(SaveCharacter(&first, -1, false));
    PCRecord second = MakeCharacter(u"Hero", 0x22);
    // Every write fails until the hook is removed, so the store breaks off after the earlier
    // record is already in place.
    SetFileFaultHook([](FileOperation operation, const char*, void*)
                     { return operation == FileOperation::Write; },
                     nullptr);
    EXPECT_FALSE(SaveCharacter(&second, -1, false));
    SetFileFaultHook(nullptr, nullptr);
    PCRecord loaded;
    ASSERT_TRUE(LoadCharacter("Hero.CHR", &loaded, -1, false));
    EXPECT_EQ(std::memcmp(&loaded, &first, sizeof(loaded)), 0);
    // Stored three times: only the last stays live.
    ASSERT_TRUE(SaveCharacter(&second, -1, false));
    ASSERT_TRUE(SaveCharacter(&second, -1, false));
    std::string live;
    for (const ChunkSeen& chunk : TopLevelChunks(CURRENT_GAME_PATH))
        live += chunk.fDeleted ? '-' : '+';
    EXPECT_EQ(live.back(), '+');
    // However often a character is stored, one live chunk may remain, and it has to be the last,
    // or a load could find an outdated record.
    EXPECT_EQ(std::count(live.begin(), live.end(), '+'), 1) << live;
    ASSERT_TRUE(LoadCharacter("Hero.CHR", &loaded, -1, false));
    EXPECT_EQ(std::memcmp(&loaded, &second, sizeof(loaded)), 0);
}

// While a game runs, the recruited flag decides: NPC 3 goes into the working copy and NPC 4, not
// recruited, still gets a file.
TEST_F(CharacterFiles, OnlyRecruitedNPCsAreKeptInTheWorkingCopy)
{
    gStatus.fGameStarted = 1;
    gStatus.fNPCRecruited[3] = 1;
    PCRecord recruit = MakeCharacter(u"Ally", 0x33);
    PCRecord other = MakeCharacter(u"Stranger", 0x44);
    ASSERT_TRUE(SaveCharacter(&recruit, 3, false));
    ASSERT_TRUE(SaveCharacter(&other, 4, false));
    EXPECT_EQ(Describe(TopLevelChunks(CURRENT_GAME_PATH)), "CHAR");
    EXPECT_FALSE(dir.Exists("Saves/NPCs/Ally.CHR"));
    EXPECT_TRUE(dir.Exists("Saves/NPCs/Stranger.CHR"));
    PCRecord loaded;
    ASSERT_TRUE(LoadCharacter("Ally.CHR", &loaded, 3, false));
    EXPECT_EQ(std::memcmp(&loaded, &recruit, sizeof(loaded)), 0);
}

TEST_F(CharacterFiles, ANameThatWouldLeaveSavesIsRefusedAndThePlayerTold)
{
    gStatus.fGameStarted = 0;
    bool fCalledBack = false;
    // The callback captures nothing, so it reaches the local flag through a static pointer.
    static bool* s_pCalledBack = nullptr;
    s_pCalledBack = &fCalledBack;
    // A parent folder, a path separator, a device name reserved on Windows and an empty name.
    for (const char16_t* wzName : {u"..", u"a/b", u"CON", u""})
    {
        fCalledBack = false;
        PCRecord pc = MakeCharacter(wzName, 0x55);
        EXPECT_FALSE(SaveCharacter(&pc, -1, true, [] { *s_pCalledBack = true; }));
        EXPECT_TRUE(fCalledBack);
    }
    EXPECT_EQ(fakes.log.Count("MainScreen.MGSMessageDialog"), 4u);
    PCRecord loaded;
    EXPECT_FALSE(LoadCharacter("../Hero.CHR", &loaded, -1, true));
    EXPECT_FALSE(LoadCharacter("Missing.CHR", &loaded, -1, false));
    // The refused load adds one message because it passes true; the missing file fails silently
    // because it passes false.
    EXPECT_EQ(fakes.log.Count("MainScreen.MGSMessageDialog"), 5u);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "Saves/Characters"));
}

TEST_F(CharacterFiles, AReadOnlyCharacterFileIsReplaced)
{
    gStatus.fGameStarted = 0;
    PCRecord pc = MakeCharacter(u"Hero", 0x66);
    ASSERT_TRUE(SaveCharacter(&pc, -1, false));
    // Leaves the owner no right to write, so opening the old file for writing would normally fail.
    std::filesystem::permissions(dir / "Saves/Characters/Hero.CHR",
                                 std::filesystem::perms::owner_read);
    pc = MakeCharacter(u"Hero", 0x77);
    ASSERT_TRUE(SaveCharacter(&pc, -1, false));
    // An offset well inside the record, where the second fill value must have replaced 0x66.
    EXPECT_EQ(FileBytes("Saves/Characters/Hero.CHR")[200], 0x77);
}
} // namespace
