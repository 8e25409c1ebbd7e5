// Talk keywords: the keyword files and their translation, learning with
// classification, and the "NPCI" chunk of saved games.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "fixtures/ServiceFakes.h"
#include "game/Chunk.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/NPCManager.h"
#include "game/PCItem.h"
#include "npc/NPCInteraction.h"
#include "npc/NPCKeywords.h"
#include "platform/FileManager.h"

namespace
{
// A keyword file's bytes: UTF-16 little-endian, lines joined with CR LF.
std::vector<UINT8> KeywordFile(const std::vector<std::u16string>& lines,
                               bool fEndWithNewline = true)
{
    std::u16string text;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        text += lines[i];
        // Lines a and b give "a CR LF b", and a final CR LF only on request. The choice matters
        // because the parser reads a closing line end as one more, empty group.
        if (i + 1 < lines.size() || fEndWithNewline)
            text += u"\r\n";
    }
    std::vector<UINT8> bytes;
    for (char16_t c : text)
    {
        // The low byte goes first whatever the byte order of the machine; U+FEFF becomes FF FE.
        bytes.push_back(UINT8(c & 0xFF));
        bytes.push_back(UINT8(c >> 8));
    }
    return bytes;
}

std::vector<std::u16string> Words(const KeywordGroup& group)
{
    // Copying into plain strings lets a group be compared with a literal list.
    return {group.begin(), group.end()};
}

std::u16string Translated(const char16_t* wzWord)
{
    return TranslateKeyword(wzWord);
}

// The learned words and the two translation lists outlive a test, so the fixture drops them before
// and after. The keyword files lie in a temporary game directory, which starts without any, and a
// test that needs them writes them before loading.
class Keywords : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SetGameDirectory(m_dir.Path().c_str());
        ResetLearnedKeywords();
        FreeTalkKeywordLists();
    }
    void TearDown() override
    {
        ResetLearnedKeywords();
        FreeTalkKeywordLists();
        SetGameDirectory(nullptr);
    }

    // Both files end with a line end, so each list gets an empty group after its last line. Lines
    // at the same position in the two files belong together.
    void WriteLists(const std::vector<std::u16string>& english,
                    const std::vector<std::u16string>& translated)
    {
        m_dir.WriteFile("Data/Strings/English_Keywords.txt", KeywordFile(english));
        m_dir.WriteFile("Data/Strings/translated_Keywords.txt", KeywordFile(translated));
    }

    std::vector<std::u16string> Learned() const
    {
        std::vector<std::u16string> words;
        // The words come in the order of learning, which the tests compare as well.
        for (const LearnedKeyword& k : LearnedKeywords())
            words.emplace_back(k.wzText);
        return words;
    }

    fixtures::TempDir m_dir;
    fixtures::ServiceFakes m_fakes;
    fixtures::CapturedDebugOutput m_debug;
};

TEST_F(Keywords, AFileLineIsAGroupOfWordsBetweenSlashesUpToAnEmptyWord)
{
    KeywordList list;
    // The first line, with its byte order mark, is a title and gives no group. Blanks around a
    // word are dropped. The empty line still takes a place as an empty group, so "lone" is group 3
    // and the numbering stays in step with the lines.
    const std::vector<UINT8> bytes = KeywordFile({u"\xFEFF"
                                                  u"English keywords",
                                                  u"  sword / blade ", u"a/b//c", u"", u"lone"},
                                                 false);
    ParseKeywordFile(bytes.data(), bytes.size(), &list);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(Words(list[0]), (std::vector<std::u16string>{u"sword", u"blade"}));
    EXPECT_EQ(Words(list[1]), (std::vector<std::u16string>{u"a", u"b"})) << "c is not read";
    EXPECT_TRUE(list[2].empty());
    EXPECT_EQ(Words(list[3]), (std::vector<std::u16string>{u"lone"}));

    // A file that ends with a line end reads one empty group more.
    KeywordList ended;
    // After the title, "x" is group 0 and the nothing behind its line end is group 1.
    const std::vector<UINT8> withEnd = KeywordFile({u"title", u"x"}, true);
    ParseKeywordFile(withEnd.data(), withEnd.size(), &ended);
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_TRUE(ended[1].empty());
}

TEST_F(Keywords, ALineOverNineHundredNinetyNineCharactersGoesOnAsAFurtherGroup)
{
    // Five characters more than one piece holds: the first group gets 999 of them, the second the
    // remaining 5. The extra group takes a number of its own, so lines after it would move up by
    // one.
    const std::u16string longWord(KEYWORD_PIECE_CHARACTERS + 5, u'x');
    KeywordList list;
    const std::vector<UINT8> bytes = KeywordFile({u"title", longWord}, false);
    ParseKeywordFile(bytes.data(), bytes.size(), &list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0][0].size(), size_t(KEYWORD_PIECE_CHARACTERS));
    EXPECT_EQ(list[1][0], std::u16string(5, u'x'));
}

TEST_F(Keywords, TranslationMapsGroupAndPositionToTheEnglishWord)
{
    WriteLists({u"English", u"sword/blade", u"crypt", u"inn/tavern/alehouse"},
               {u"Deutsch", u"Schwert/Klinge", u"Gruft/Grabkammer", u"Gasthaus/Schenke/Kneipe"});
    ASSERT_TRUE(LoadTalkKeywordLists());
    EXPECT_TRUE(TalkKeywordTranslationLoaded());
    // Lookup ignores case: "klinge" finds Klinge in group 0 at position 1, and position 1 of the
    // English group 0 is "blade".
    EXPECT_EQ(Translated(u"klinge"), u"blade");
    // Kneipe is group 2, position 2, which gives the third English word.
    EXPECT_EQ(Translated(u"Kneipe"), u"alehouse");
    // Position 1 does not exist in the English group, which holds one word, so position 0 is
    // taken.
    EXPECT_EQ(Translated(u"Grabkammer"), u"crypt") << "the English group's first word";
    EXPECT_EQ(Translated(u"crypt"), u"crypt") << "English passes unchanged";
    // A word found in neither list is handed back as it came.
    EXPECT_EQ(Translated(u"Drache"), u"Drache");
}

TEST_F(Keywords, ATranslatedGroupBeyondTheEnglishListMapsToItsFirstGroup)
{
    // The English file must not end with a line end here: that would add an empty group 1, and
    // Gruft, also group 1, would no longer lie beyond the list.
    m_dir.WriteFile("Data/Strings/English_Keywords.txt",
                    KeywordFile({u"English", u"sword"}, false));
    m_dir.WriteFile("Data/Strings/translated_Keywords.txt",
                    KeywordFile({u"Deutsch", u"Schwert", u"Gruft"}));
    ASSERT_TRUE(LoadTalkKeywordLists());
    EXPECT_EQ(Translated(u"Gruft"), u"sword");
}

TEST_F(Keywords, WithoutTheTranslatedFileWordsPassUnchanged)
{
    // One file of the two is not enough: loading reports failure and no translation counts as
    // loaded.
    m_dir.WriteFile("Data/Strings/English_Keywords.txt", KeywordFile({u"English", u"sword"}));
    EXPECT_FALSE(LoadTalkKeywordLists());
    EXPECT_FALSE(TalkKeywordTranslationLoaded());
    EXPECT_EQ(Translated(u"Schwert"), u"Schwert");
    EXPECT_EQ(Translated(u"sword"), u"sword");
}

TEST_F(Keywords, LearningCutsPunctuationSkipsCaseTwinsAndClassifies)
{
    std::vector<ItemDBRecord> items(2);
    const std::u16string torch = u"Torch";
    std::copy(torch.begin(), torch.end(), items[1].zName);
    // The item and NPC databases are swapped for local vectors, so the old pointers and counts are
    // kept here and put back at the end. No check in between may leave the test early, as ASSERT
    // does, or the globals would point at destroyed vectors.
    ItemDBRecord* pSavedItems = gpItemDB;
    const UINT32 uiSavedItems = gXStatus.uiItemsInDatabase;
    gpItemDB = items.data();
    gXStatus.uiItemsInDatabase = 2;
    std::vector<NPCDBEntry> npcs(1);
    const std::u16string tobin = u"Tobin";
    std::copy(tobin.begin(), tobin.end(), npcs[0].zName);
    NPCDBEntry* pSavedNPCs = gpNPCDB;
    const UINT32 uiSavedNPCs = gXStatus.uiNPCsInDatabase;
    gpNPCDB = npcs.data();
    gXStatus.uiNPCsInDatabase = 1;

    // KEYWORD_ALL asks for classification. "torch!" loses its mark and then matches the item Torch
    // without regard to case.
    LearnKeyword(u"torch!", KEYWORD_ALL);
    LearnKeyword(u"TOBIN", KEYWORD_ALL);
    LearnKeyword(u"Glimmer", KEYWORD_ALL);
    // The question mark is cut, so "Rumours" on the next line counts as the same word and is
    // dropped; the spelling learned first stays.
    LearnKeyword(u"rumours?", KEYWORD_ALL);
    LearnKeyword(u"Rumours", KEYWORD_ALL);
    LearnKeyword(u"gate", KEYWORD_TOPIC);
    // Nothing is left once the punctuation is cut, so no entry is made.
    LearnKeyword(u"?!", KEYWORD_ALL);
    EXPECT_EQ(Learned(),
              (std::vector<std::u16string>{u"torch", u"TOBIN", u"Glimmer", u"rumours", u"gate"}));
    const std::vector<LearnedKeyword>& learned = LearnedKeywords();
    EXPECT_EQ(learned[0].ubCategory, KEYWORD_ITEM);
    EXPECT_EQ(learned[1].ubCategory, KEYWORD_PERSON);
    EXPECT_EQ(learned[2].ubCategory, KEYWORD_PERSON) << "one of the fixed names";
    EXPECT_EQ(learned[3].ubCategory, KEYWORD_OTHER);
    EXPECT_EQ(learned[4].ubCategory, KEYWORD_TOPIC) << "a given category is kept";

    // A long word is cut to the 99 characters a keyword holds.
    LearnKeyword(std::u16string(150, u'q').c_str(), KEYWORD_OTHER);
    EXPECT_EQ(Learned().back().size(), 99u);

    gpItemDB = pSavedItems;
    gXStatus.uiItemsInDatabase = uiSavedItems;
    gpNPCDB = pSavedNPCs;
    gXStatus.uiNPCsInDatabase = uiSavedNPCs;
}

// ---- the "NPCI" chunk

// The chunk as a saved game holds it (the game directory is the test's).
std::vector<UINT8> WriteChunk()
{
    const std::string path = "npci.sav";
    CChunkFile out;
    EXPECT_TRUE(out.Create(path.c_str()));
    EXPECT_TRUE(out.BeginChunk(MakeChunkID("NPCI")));
    EXPECT_TRUE(WriteNPCIChunk(&out));
    EXPECT_TRUE(out.EndChunk());
    // The file must be closed before it is opened again for reading.
    EXPECT_TRUE(out.Close());
    CChunkFile in;
    EXPECT_TRUE(in.OpenRead(path.c_str()));
    EXPECT_TRUE(in.BeginChunk());
    // Once the chunk is entered, the bytes left are its body alone, without the chunk's ID and
    // length.
    std::vector<UINT8> body(in.GetChunkBytesLeft());
    EXPECT_TRUE(in.Read(body.data(), UINT32(body.size())));
    in.Close();
    return body;
}

TEST_F(Keywords, AnEmptyListIsSavedAsVersionCountAndTheTwoSettings)
{
    // Version 2, four bytes of count, then the category filter as 255 and the sort flag as 0.
    EXPECT_EQ(WriteChunk(), (std::vector<UINT8>{2, 0, 0, 0, 0, 255, 0}));
}

TEST_F(Keywords, KeywordsAndListSettingsComeBackFromTheChunk)
{
    LearnKeyword(u"crypt", KEYWORD_TOPIC);
    LearnKeyword(u"Tobin", KEYWORD_PERSON);
    // The two settings are returned by reference, so they can be assigned like variables.
    KeywordListCategory() = KEYWORD_PERSON;
    KeywordListSorted() = 1;
    const std::vector<UINT8> body = WriteChunk();
    // 1 + 4, then 4 + 12 + 1 and 4 + 12 + 1, then 2.
    EXPECT_EQ(body.size(), 5u + 17u + 17u + 2u);
    // The list is emptied first, so the words found afterwards can only come from the bytes.
    ResetLearnedKeywords();
    ASSERT_TRUE(ReadNPCIBytes(body.data(), body.size()));
    EXPECT_EQ(Learned(), (std::vector<std::u16string>{u"crypt", u"Tobin"}));
    EXPECT_EQ(LearnedKeywords()[1].ubCategory, KEYWORD_PERSON);
    EXPECT_EQ(KeywordListCategory(), KEYWORD_PERSON);
    EXPECT_EQ(KeywordListSorted(), 1);
    EXPECT_TRUE(m_debug.Contains("Loading NPC Interaction Data"));
}

TEST_F(Keywords, AVersionOneChunkShowsAllCategoriesUnsorted)
{
    KeywordListCategory() = KEYWORD_ITEM;
    KeywordListSorted() = 1;
    // Version 1, count 1, length 2, the text "hi" with its terminator, category 3. The length
    // leaves out the terminator although it is stored, and no settings follow in this version.
    const std::vector<UINT8> v1 = {1, 1, 0, 0, 0, 2, 0, 0, 0, 'h', 0, 'i', 0, 0, 0, 3};
    ResetLearnedKeywords();
    ASSERT_TRUE(ReadNPCIBytes(v1.data(), v1.size()));
    EXPECT_EQ(Learned(), (std::vector<std::u16string>{u"hi"}));
    EXPECT_EQ(KeywordListCategory(), KEYWORD_ALL);
    EXPECT_EQ(KeywordListSorted(), 0);
}

TEST_F(Keywords, AKeywordLongerThanItsRecordOrACutChunkIsRefused)
{
    struct Case
    {
        const char* zName;
        std::vector<UINT8> bytes;
        // Keywords read before the fault stay in the list; this is how many.
        size_t uiKept;
    };
    // Version 2 and count 2: a complete keyword "a" of category 3, then the length 100 of a second
    // one.
    std::vector<UINT8> tooLong = {2, 2, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0, 3, 100, 0, 0, 0};
    // 202 bytes are (100 + 1) x 2, the whole text with its terminator, so the length is the reason
    // for the refusal and not missing data.
    tooLong.resize(tooLong.size() + 202, 'z');
    const Case cases[] = {
        {"no count", {2, 1, 0}, 0},
        {"a length of 100", tooLong, 1},
        {"a huge count", {2, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, 0},
        {"text cut short", {2, 1, 0, 0, 0, 3, 0, 0, 0, 'a', 0}, 0},
        {"no settings", {2, 0, 0, 0, 0, 255}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zName);
        EXPECT_FALSE(ReadNPCIBytes(c.bytes.data(), c.bytes.size()));
        // The list is not reset between cases. "a huge count" follows the case that keeps one
        // keyword and still expects 0, so reading must drop the old list itself.
        EXPECT_EQ(LearnedKeywords().size(), c.uiKept);
    }
    EXPECT_TRUE(m_debug.Contains("ReadNPCIChunk: ERROR - a keyword is longer than 99 characters"));
}

TEST_F(Keywords, ResettingTheInteractionForgetsTheKeywordsAndReadsTheFilesAgain)
{
    LearnKeyword(u"crypt", KEYWORD_TOPIC);
    KeywordListSorted() = 1;
    // The files have to exist before the reset, which loads them; SetUp has already emptied the
    // lists.
    WriteLists({u"English", u"sword"}, {u"Deutsch", u"Schwert"});
    ResetNPCInteractionState();
    EXPECT_TRUE(LearnedKeywords().empty());
    EXPECT_EQ(KeywordListSorted(), 0);
    EXPECT_EQ(KeywordListCategory(), KEYWORD_ALL);
    EXPECT_EQ(Translated(u"schwert"), u"sword");
    // The fixture's TearDown handles only the keywords, so the interaction state is cleared here.
    ClearNPCInteractionState();
}
} // namespace
