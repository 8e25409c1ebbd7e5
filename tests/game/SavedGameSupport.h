/*
 * Builds a complete small game in a temporary directory, so that tests can save it, change it,
 * load it and compare the result byte for byte. SetUp has to run its steps in order: directory
 * first, then lists and chunk owners, then the patterned game state, whose id counters AddGroup
 * and AddPile draw from afterwards. Snapshot and PlayOn serve as the two halves of a round trip,
 * while TopLevelChunks and Describe turn a written file into text to compare. Nearly all of the
 * state lives in globals such as gStatus and gXStatus, so TearDown must put them back for the next
 * test.
 */
#pragma once
// Test support for saved games: a temporary game directory with the data
// directories, a running game with recognisable records, stub owners that
// write and check marker chunks, and helpers to look inside chunk files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "fixtures/ServiceFakes.h"
#include "game/Chunk.h"
#include "game/Configuration.h"
#include "game/GameplayInit.h"
#include "game/ItemManager.h"
#include "game/Journal.h"
#include "game/LoadSaveGame.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCScriptingFacts.h"
#include "game/Search.h"
#include "platform/FileFaults.h"
#include "platform/FileManager.h"
#include "platform/Lists.h"

namespace savetest
{
// One top-level chunk of a file as the walker sees it.
struct ChunkSeen
{
    std::string id;
    bool fDeleted;
    // The value -2 doubles as the "no level" mark that Describe tests before it appends a number.
    INT32 iLevel; // the level id of an "LVLS", else -2
    UINT32 uiSize;
};

// Takes the lowest byte as the first letter: 0x54584554 gives 0x54, 0x45, 0x58, 0x54, which is
// "TEXT".
inline std::string IdText(UINT32 uiID)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[size_t(i)] = char((uiID >> (8 * i)) & 0xFF);
    return text;
}

// The top-level chunks of a chunk file.
inline std::vector<ChunkSeen> TopLevelChunks(const char* zPath)
{
    std::vector<ChunkSeen> seen;
    CChunkFile file;
    // A file that can't be opened gives an empty list, just like a file without chunks, so an
    // empty result alone doesn't prove that the file exists.
    if (!file.OpenRead(zPath))
        return seen;
    const UINT32 uiCount = file.GetChildCount();
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        // Chunks seen before a failed begin are kept, so the result can be shorter than the child
        // count.
        if (!file.BeginChunk())
            break;
        ChunkSeen chunk{IdText(file.GetChunkID()), file.IsDeleted(), -2, file.GetChunkSize()};
        if (chunk.id == "LVLS")
        {
            // The level id is the second of two 32-bit words at the start of the chunk; the first
            // is read just to get past it.
            UINT32 auiHead[2] = {};
            file.Read(auiHead, 8);
            chunk.iLevel = INT32(auiHead[1]);
        }
        seen.push_back(chunk);
        file.SkipChunk();
        file.EndChunk();
    }
    file.Close();
    return seen;
}

// "LVLS3 GSTA SHOT ..." with deleted chunks marked by a leading '-'.
inline std::string Describe(const std::vector<ChunkSeen>& chunks)
{
    // A live "LVLS" of level 3 followed by a deleted "GSTA" gives "LVLS3 -GSTA"; an empty list
    // gives an empty string.
    std::string text;
    for (const ChunkSeen& chunk : chunks)
    {
        if (!text.empty())
            text += ' ';
        if (chunk.fDeleted)
            text += '-';
        text += chunk.id;
        if (chunk.iLevel != -2)
            text += std::to_string(chunk.iLevel);
    }
    return text;
}

// Stub owners of neighbouring subsystems: each writes a marker of its id and
// a counter, and on reading keeps what it found.
struct MarkerOwners
{
    static inline std::vector<std::string> read;
    // RegisterAll doesn't reset this counter, so a test that compares whole markers must set it
    // first.
    static inline UINT32 uiCounter = 0;
    static inline std::string failWrite; // id whose writer fails

    // The id is a template argument because the writer is handed nothing but the file. With
    // uiCounter at 12, the "TEXT" owner writes "TEXT2mk!", so a marker tells which save it came
    // from as long as the counters differ in their last digit.
    template <char A, char B, char C, char D> static bool Write(CChunkFile* pFile)
    {
        const char zMarker[8] = {A, B, C, D, char('0' + uiCounter % 10), 'm', 'k', '!'};
        // Fails before a byte of the marker is written. An empty failWrite matches no owner, since
        // the ids compared here have four letters.
        if (failWrite == std::string{A, B, C, D})
            return false;
        return pFile->Write(zMarker, sizeof(zMarker));
    }
    // One reader serves all the stub owners and doesn't check the id; a test sees from the
    // recorded markers who was read and in which order.
    static bool Read(CChunkFile* pFile)
    {
        char zMarker[8] = {};
        if (!pFile->Read(zMarker, sizeof(zMarker)))
            return false;
        // The length is passed because the marker has no terminating zero.
        read.emplace_back(zMarker, sizeof(zMarker));
        return true;
    }
    template <char A, char B, char C, char D> static SaveChunkOwner Owner()
    {
        SaveChunkOwner owner;
        owner.uiChunkID = MakeChunkID(A, B, C, D);
        owner.pfnWrite = Write<A, B, C, D>;
        owner.pfnRead = Read;
        return owner;
    }
    static void RegisterAll()
    {
        read.clear();
        failWrite.clear();
        RegisterSaveChunkOwner(SaveChunkPlace::Game, Owner<'T', 'E', 'X', 'T'>());
        RegisterSaveChunkOwner(SaveChunkPlace::Game, Owner<'F', 'A', 'T', 'A'>());
        RegisterSaveChunkOwner(SaveChunkPlace::Game, Owner<'N', 'P', 'C', 'I'>());
        RegisterSaveChunkOwner(SaveChunkPlace::LevelStatus, Owner<'A', 'U', 'T', 'O'>());
        RegisterSaveChunkOwner(SaveChunkPlace::LevelStatus, Owner<'L', 'G', 'H', 'T'>());
        RegisterSaveChunkOwner(SaveChunkPlace::MasterStatus, Owner<'C', 'U', 'B', 'E'>());
    }
};

inline constexpr UINT32 TEST_SPECIES = 4;

class SavedGames : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SetGameDirectory(dir.Path().string().c_str());
        ASSERT_TRUE(VerifyDataSubdirs());
        // The character blocks are allocated once and reused by later tests; TearDown clears them
        // instead of freeing them.
        if (gStatus.Char == nullptr || gStatus.XChar == nullptr)
        {
            ASSERT_TRUE(AllocateStatusChars(&gStatus));
        }
        m_uiSavedMonsters = gXStatus.uiMonstersInDatabase;
        // Leaves TEST_SPECIES, which is 4, well below the database count; TearDown restores the
        // real count.
        gXStatus.uiMonstersInDatabase = 20;
        gXStatus.fCombatMode = 0;
        gXStatus.fResting = 0;
        gXStatus.fNPCInteractionMode = 0;
        gXStatus.fAutoSavePending = 0;
        ASSERT_TRUE(InitMonsterLists());
        ASSERT_TRUE(InitItemLists());
        // Owners are dropped before registering, so that none left from elsewhere is registered
        // beside these.
        ClearSaveChunkOwners();
        RegisterGameSaveChunks();
        MarkerOwners::RegisterAll();
        JournalInit();
        gfMasterStatus = false;
        FillRunningGame();
        fakes.world.onIsMovementFree = [] { return true; };
    }

    void TearDown() override
    {
        // Comes first because a test that stops at a failed ASSERT may leave a hook whose context
        // was a local variable of that test.
        SetFileFaultHook(nullptr, nullptr);
        ReleaseMonsterLists();
        ReleaseItemLists();
        ClearSearchables();
        ClearSaveChunkOwners();
        JournalInit();
        gXStatus.uiMonstersInDatabase = m_uiSavedMonsters;
        // The cast limits the clearing to the record part of gStatus. The Char and XChar pointers
        // lie outside it and are still needed a few lines below.
        std::memset(static_cast<GameStatusRecord*>(&gStatus), 0, sizeof(GameStatusRecord));
        gStatus.CharSlot = 1;
        gStatus.XCharSlot = 1;
        std::memset(gStatus.Char, 0, PC_BLOCK_SIZE);
        std::memset(gStatus.XChar, 0, XCHAR_BLOCK_SIZE);
        SetGameDirectory(nullptr);
    }

    // A running game whose every byte is recognisable.
    void FillRunningGame()
    {
        // Since 7 is odd, the pattern runs through all 256 byte values before it repeats, so a
        // shifted or swapped byte shows up. Byte 0 is 3, byte 36 is 255, and byte 37 wraps to 6.
        auto* pImage = reinterpret_cast<UINT8*>(static_cast<GameStatusRecord*>(&gStatus));
        for (UINT32 i = 0; i < GAME_STATUS_SIZE; ++i)
            pImage[i] = UINT8(i * 7 + 3);
        // The fields from here on need values the game can work with, so they must be set after
        // the pattern, which would overwrite them.
        gStatus.flVersion = GAME_STATUS_VERSION;
        gStatus.CharSlot = 1;
        gStatus.XCharSlot = 1;
        gStatus.fGameStarted = 1;
        gStatus.iCurrentLevel = 3;
        gStatus.usTextBoxState = 1;
        gStatus.fSingleSaveGame = 0;
        gStatus.fScriptedSequence = 0;
        gStatus.fGameEnded = 0;
        gStatus.fItemInCursor = 0;
        gStatus.uiDifficulty = gConfig.uiDifficulty;
        std::memset(gStatus.fNPCRecruited, 0, sizeof(gStatus.fNPCRecruited));
        auto* pChars = reinterpret_cast<UINT8*>(gStatus.Char);
        for (UINT32 i = 0; i < PC_BLOCK_SIZE; ++i)
            pChars[i] = UINT8(i * 13 + 1);
        for (UINT32 i = 0; i < MAX_CHARS; ++i)
        {
            gStatus.Char[i].uiVersion = 2;
            // The item-use action would look up an item; these slots keep none.
            gStatus.XChar[i].iAction = 0;
        }
        auto* pXChars = reinterpret_cast<UINT8*>(gStatus.XChar);
        // Byte 1 of each record is left out of the pattern and keeps what the block held before.
        for (UINT32 i = 0; i < XCHAR_BLOCK_SIZE; ++i)
            if (i % sizeof(XCharRecord) != 1)
                pXChars[i] = UINT8(i * 5 + 2);
        // Set once more after the pattern, so that no pattern byte leaves a slot with an action.
        for (UINT32 i = 0; i < MAX_CHARS; ++i)
            gStatus.XChar[i].iAction = 0;
        // Works out as 0, 1, 0, 1 and so on: facts with an odd index are set.
        for (UINT32 i = 0; i < FACT_COUNT; ++i)
            gubFacts[i] = UINT8((i * 3) % 2);
        // Replaces the pattern's values in the id counters, so that the first group, monster and
        // item added each get id 1.
        gStatus.uiNextMonsterGroupID = 1;
        gStatus.uiNextMonsterID = 1;
        gStatus.uiNextItemID = 1;
    }

    // Joins the status record and both character blocks in a fixed order. Facts, journal, monsters
    // and items aren't part of it, so a test that cares about them must check them separately.
    std::vector<UINT8> Snapshot() const
    {
        std::vector<UINT8> bytes(GAME_STATUS_SIZE + PC_BLOCK_SIZE + XCHAR_BLOCK_SIZE);
        std::memcpy(bytes.data(), static_cast<const GameStatusRecord*>(&gStatus), GAME_STATUS_SIZE);
        std::memcpy(bytes.data() + GAME_STATUS_SIZE, gStatus.Char, PC_BLOCK_SIZE);
        std::memcpy(bytes.data() + GAME_STATUS_SIZE + PC_BLOCK_SIZE, gStatus.XChar,
                    XCHAR_BLOCK_SIZE);
        return bytes;
    }

    // Scribbles over the running game, as play between save and load would.
    void PlayOn()
    {
        auto* pImage = reinterpret_cast<UINT8*>(static_cast<GameStatusRecord*>(&gStatus));
        // The first 16 bytes are spared. XOR with a non-zero value is certain to change each of
        // the others, for example 0x03 to 0x59, but a second call would turn them back.
        for (UINT32 i = 16; i < GAME_STATUS_SIZE; ++i)
            pImage[i] ^= 0x5A;
        std::memset(gStatus.Char, 0x11, PC_BLOCK_SIZE);
        std::memset(gStatus.XChar, 0, XCHAR_BLOCK_SIZE);
        std::memset(gubFacts, 0, sizeof(gubFacts));
        JournalInit();
    }

    MonsterDBRecord& DefineSpecies(UINT32 uiSpecies)
    {
        // A reference to the cache slot, so that a new record is stored in the cache itself. An
        // existing record keeps its other fields, including changes made by earlier calls.
        MonsterDBRecord*& pRecord = gXStatus.pMonsterDBCache[uiSpecies];
        if (pRecord == nullptr)
            pRecord = static_cast<MonsterDBRecord*>(std::calloc(1, sizeof(MonsterDBRecord)));
        pRecord->ubNPCIndex = NPC_INDEX_NONE;
        return *pRecord;
    }

    // A group of monsters straight into the lists, with recognisable records.
    MonsterGroupEntry* AddGroup(UINT32 uiMembers, bool fUnborn = false)
    {
        DefineSpecies(TEST_SPECIES);
        auto* pGroup = new MonsterGroupEntry();
        pGroup->uiGroupID = gStatus.uiNextMonsterGroupID++;
        pGroup->uiSpecies = TEST_SPECIES;
        pGroup->uiVersion = MONSTER_GROUP_VERSION;
        pGroup->plsMonsterIDList = ILCreate();
        PLAdoptAppend(fUnborn ? gXStatus.plsUnbornMonsterGroupList : gXStatus.plsMonsterGroupList,
                      pGroup);
        for (UINT32 i = 0; i < uiMembers; ++i)
        {
            auto* pMonster = new MonsterInfoEntry();
            pMonster->uiMonsterID = gStatus.uiNextMonsterID++;
            pMonster->uiGroupID = pGroup->uiGroupID;
            pMonster->uiSpecies = TEST_SPECIES;
            // Each member gets its own hit points, below the maximum: 10 of 20 for the first, 11
            // of 21 for the second.
            pMonster->uiHPMax = 20 + i;
            pMonster->uiHP = 10 + i;
            pMonster->iMasterID = -1;
            pMonster->flSize = -1.0f;
            PLAdoptAppend(fUnborn ? gXStatus.plsUnbornMonsterList : gXStatus.plsMonsterList,
                          pMonster);
            ILAppend(pGroup->plsMonsterIDList, INT32(pMonster->uiMonsterID));
            ++pGroup->uiNumMonsters;
            // Overwritten on each turn, so the last member ends up as leader: a first AddGroup(2)
            // makes monsters 1 and 2, led by 2. A group without members keeps the default leader.
            pGroup->uiLeaderID = pMonster->uiMonsterID;
        }
        return pGroup;
    }

    // A pile of world items straight into the list.
    ITEM_STRUCT* AddPile(UINT32 uiRecords, INT32 iFirstItemNo)
    {
        // Needs at least one record, or a null head would be appended to the list.
        ITEM_STRUCT* pHead = nullptr;
        ITEM_STRUCT* pLast = nullptr;
        for (UINT32 i = 0; i < uiRecords; ++i)
        {
            auto* pItem = new ITEM_STRUCT();
            pItem->iItemID = INT32(gStatus.uiNextItemID++);
            pItem->Item.iItemNo = iFirstItemNo + INT32(i);
            pItem->iPropIndex = -1;
            pItem->uiModelFlags = 0x8 | 0x1;
            if (pLast == nullptr)
                pHead = pItem;
            else
            {
                // The link and NextSlot are set together; the last record of the pile keeps the
                // defaults of both.
                pLast->pNext = pItem;
                pLast->NextSlot = 1;
            }
            pLast = pItem;
        }
        // The list gets the head alone; the other records are reached through pNext. AddPile(3,
        // 100) thus adds one entry, holding items 100, 101 and 102.
        PLAdoptAppend(gXStatus.plsItemList, pHead);
        return pHead;
    }

    // A missing file and an empty one both give no bytes, so a test comparing two results should
    // first make sure that one isn't empty.
    std::vector<UINT8> FileBytes(const std::string& relative) const
    {
        return dir.Exists(relative) ? dir.ReadFile(relative) : std::vector<UINT8>{};
    }

    fixtures::TempDir dir;
    fixtures::ServiceFakes fakes;
    fixtures::AssertionsThrow assertions;

  private:
    UINT32 m_uiSavedMonsters = 0;
};
} // namespace savetest
