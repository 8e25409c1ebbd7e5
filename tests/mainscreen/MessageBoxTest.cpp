// The message box's text buffers: word wrapping, colour spans, the 350-line
// limit, the character and append messages, the reading time, and the
// "TEXT" chunk written byte for byte and read back, damaged chunks refused
// or clamped.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MainScreenTestSupport.h"
#include "fixtures/Fixtures.h"
#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/Chunk.h"
#include "game/GameplayInit.h"
#include "mainscreen/MGSTextBox.h"
#include "platform/LittleEndian.h"

namespace
{
using mstest::MainScreenTest;

// Each byte becomes one 16-bit unit, which is enough for the ASCII texts used here.
std::u16string W(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Keeps the low byte of each unit, the reverse of W for ASCII text. A null pointer gives an empty
// string.
std::string Narrow(const char16_t* wz)
{
    std::string text;
    for (; wz != nullptr && *wz != 0; ++wz)
        text.push_back(static_cast<char>(*wz));
    return text;
}

// Takes the stored lines from the oldest to the newest, including those not revealed yet.
std::vector<std::string> Lines(INT32 iBuffer)
{
    std::vector<std::string> lines;
    for (UINT32 i = 0; i < MGSTextBoxLinesUsed(iBuffer); ++i)
        lines.push_back(Narrow(MGSTextLine(iBuffer, i).wString));
    return lines;
}

// A width of -1 leaves the wrap width to the text box, and any other value is in pixels. The call
// passes no format arguments, so the texts here hold no percent signs.
void Add(const std::string& text, INT32 iBuffer = 0, INT32 iWidth = -1, UINT32 uiPalette = 12)
{
    const std::u16string wide = W(text);
    MGSTextBoxAddMessage(uiPalette, wide.c_str(), iBuffer, iWidth, false);
}

class MessageBox : public MainScreenTest
{
};

// Glyphs of the test font are 8 pixels wide.
struct WrapCase
{
    const char* zName;
    std::string text;
    INT32 iWidth;
    std::vector<std::string> lines;
    // The length of the first line when the message breaks into exactly two, 0 when it stays whole
    // and -1 when it takes three lines or more.
    INT32 iWrapSplit;
};

TEST_F(MessageBox, MessagesWrapAtWordsAndLineFeeds)
{
    const std::string twenty(20, 'a');
    const std::string other(20, 'b');
    // At 8 pixels a glyph, a width of 40 holds five characters: "abc" is followed by " defg",
    // which fills the second line exactly. A width of 24 holds three, as in " bb". A line feed
    // stays in the text when the whole message fits, and is dropped when the line breaks there.
    const WrapCase cases[] = {
        {"fits, line feed kept", "ab\ncd", -1, {"ab\ncd"}, 0},
        {"split at a line feed", twenty + "\n" + other, -1, {twenty, other}, 20},
        {"continuation starts with the blank", "abc defg", 40, {"abc", " defg"}, 3},
        {"a word wider than the box stays whole", "abcdefghij", 40, {"abcdefghij"}, 0},
        {"three lines or more", "aa bb cc dd", 24, {"aa", " bb", " cc", " dd"}, -1},
    };
    for (const WrapCase& c : cases)
    {
        // Without the clearing, the line indexes of the next case would not start at 0.
        MGSTextBoxClear(0);
        Add(c.text, 0, c.iWidth);
        EXPECT_EQ(Lines(0), c.lines) << c.zName;
        EXPECT_EQ(gpMGSV->iWrapSplit[0], c.iWrapSplit) << c.zName;
        // uiGroupLine is a line's place within its message. It equals the buffer index here
        // because the buffer holds a single message.
        for (UINT32 i = 0; i < MGSTextBoxLinesUsed(0); ++i)
            EXPECT_EQ(MGSTextLine(0, i).uiGroupLine, i) << c.zName;
    }
}

TEST_F(MessageBox, ASpanOfTheSecondWordColoursItsCharactersOnTheSecondLine)
{
    Add("abc defg", 0, 40);
    // Positions count from the start of the message, across its wrapped lines. The first line
    // takes three characters, so 4 and 7 become 4 - 3 = 1 and 7 - 3 = 4 on the second line, while
    // the first line is left without a span.
    MGSTextBoxColourSpan(4, 4, 7, 0);
    const TextLine& first = MGSTextLine(0, 0);
    const TextLine& second = MGSTextLine(0, 1);
    EXPECT_EQ(first.ubSpanPalette, NO_SPAN);
    EXPECT_EQ(second.ubSpanPalette, 4);
    EXPECT_EQ(second.ubStartChar, 1);
    EXPECT_EQ(second.ubStopChar, 4);
    // A span across the break colours the end of the first line and the
    // start of the second.
    Add("abc defg", 0, 40);
    MGSTextBoxColourSpan(6, 1, 6, 0);
    EXPECT_EQ(MGSTextLine(0, 2).ubStartChar, 1);
    EXPECT_EQ(MGSTextLine(0, 2).ubStopChar, 3);
    EXPECT_EQ(MGSTextLine(0, 3).ubStartChar, 0);
    EXPECT_EQ(MGSTextLine(0, 3).ubStopChar, 3);
}

TEST_F(MessageBox, TheLineAfterTheLastDropsTheOldestAndTheViewMovesWithIt)
{
    // The box has seven rows, so the last full page of 350 lines starts at 350 - 7 = 343.
    for (UINT32 i = 0; i < MAX_TEXT_BOX_LINES; ++i)
        Add("line " + std::to_string(i));
    EXPECT_EQ(MGSTextBoxLinesUsed(0), MAX_TEXT_BOX_LINES);
    EXPECT_EQ(MGSTextBoxLinesShown(0), MAX_TEXT_BOX_LINES);
    EXPECT_EQ(gpMGSV->uiTopLine[0], 343u) << "the 350th reveal shows the last page";
    Add("line 350");
    EXPECT_EQ(MGSTextBoxLinesUsed(0), MAX_TEXT_BOX_LINES);
    EXPECT_EQ(Lines(0).front(), "line 1");
    EXPECT_EQ(Lines(0).back(), "line 350");
    EXPECT_EQ(gpMGSV->uiTopLine[0], 343u);
}

TEST_F(MessageBox, LinesOfABufferNotShownWaitUntilTheBoxShowsIt)
{
    Add("fight", 1);
    // Stored and shown lines are counted apart: a message raises the used count at once, but the
    // shown count only when the line is revealed.
    EXPECT_EQ(MGSTextBoxLinesUsed(1), 1u);
    EXPECT_EQ(MGSTextBoxLinesShown(1), 0u) << "buffer 1 is not the one shown";
    Add("said", CONVERSATION_BUFFER);
    EXPECT_EQ(MGSTextBoxLinesShown(CONVERSATION_BUFFER), 1u) << "the transcript counts as read";
    MGSTextBoxSelectBuffer(1);
    // Selecting the buffer is not enough; its waiting line counts as shown after this call.
    MGSTextBoxRevealPending();
    EXPECT_EQ(MGSTextBoxLinesShown(1), 1u);
}

TEST_F(MessageBox, AMessageOffTheScreensThatShowTheBoxIsDropped)
{
    // TearDown restores the whole screen record, so the change does not reach the next test.
    gCurrentScreen.iScreenId = MAIN_MENU_SCREEN;
    Add("lost");
    EXPECT_EQ(MGSTextBoxLinesUsed(0), 0u);
}

TEST_F(MessageBox, APaletteAboveTheBoxsOwnBreaksTheInvariant)
{
    // 15 is the highest palette, so 16 is the first value outside the range. The call throws
    // before anything is stored, as the empty buffer shows.
    EXPECT_ANY_THROW(MGSTextBoxAddMessage(16, u"x", 0, -1, false));
    EXPECT_EQ(MGSTextBoxLinesUsed(0), 0u);
}

class CharacterMessages : public MessageBox
{
  protected:
    void SetUp() override
    {
        MessageBox::SetUp();
        // The character records have to exist before slot 2 is filled in. ASSERT ends SetUp if the
        // allocation fails, so no missing record is written to.
        ASSERT_TRUE(AllocateStatusChars(&gStatus));
        PartyXChar(2)->fOccupied = 1;
        PartyXChar(2)->iColour = 3;
        // Eight bytes are the three letters and the closing zero at two bytes each.
        std::memcpy(PartyPC(2)->wszName, u"Ana", 8);
    }
    void TearDown() override
    {
        // The records go before the base fixture takes down the rest of the screen.
        FreeStatusChars(&gStatus);
        MessageBox::TearDown();
    }
};

TEST_F(CharacterMessages, TheNameIsColouredWithTheApostropheAndTheS)
{
    struct Case
    {
        const char16_t* wzText;
        const char* zLine;
        UINT8 ubStop;
    };
    // A text that starts with an apostrophe or a colon joins the name directly, and other text
    // gets a blank between. The coloured part ends after the name at 3, and grows to 4 with an
    // apostrophe and to 5 with "'s". The colon stays outside it.
    const Case cases[] = {
        {u"'s sword breaks", "Ana's sword breaks", 5},
        {u"' turn", "Ana' turn", 4},
        {u": ready", "Ana: ready", 3},
        {u"waits", "Ana waits", 3},
    };
    for (const Case& c : cases)
    {
        MGSTextBoxClear(0);
        MGSCharacterMessage(2, u"%s", c.wzText);
        ASSERT_EQ(MGSTextBoxLinesUsed(0), 1u);
        const TextLine& line = MGSTextLine(0, 0);
        EXPECT_EQ(Narrow(line.wString), c.zLine);
        // The line itself has palette 8 whoever speaks. Only the span follows the character's
        // colour, set to 3 in SetUp.
        EXPECT_EQ(line.ubFontPalette, 8);
        EXPECT_EQ(line.ubSpanPalette, PartyColourPaletteCode(3));
        EXPECT_EQ(line.ubStartChar, 0);
        EXPECT_EQ(line.ubStopChar, c.ubStop) << c.zLine;
    }
}

TEST_F(MessageBox, AppendModeJoinsOneTextToTheLastLine)
{
    Add("You find");
    // The mode lasts for one append: the first call joins its text to "You find" and switches the
    // mode off, so the next call starts a line of its own.
    MGSTextBoxSetAppend(true, 4);
    MGSTextBoxAppend(u" a key", 0);
    EXPECT_EQ(Lines(0), std::vector<std::string>{"You find a key"});
    EXPECT_FALSE(MGSTextBoxGetAppend());
    MGSTextBoxAppend(u"and a coin", 0);
    EXPECT_EQ(Lines(0), (std::vector<std::string>{"You find a key", "and a coin"}));
    EXPECT_EQ(MGSTextLine(0, 1).ubFontPalette, 4) << "a plain append takes the append palette";
}

TEST_F(MessageBox, RightAlignedTextIsJoinedAndMarked)
{
    Add("Sword");
    // The right part is stored in the same string with no separator, so iRightTextStart is the
    // only mark of where it begins: 5, the length of "Sword".
    MGSTextBoxAddRightText(u"12", 0);
    EXPECT_EQ(Narrow(MGSTextLine(0, 0).wString), "Sword12");
    EXPECT_EQ(MGSTextLine(0, 0).iRightTextStart, 5);
}

TEST_F(MessageBox, TheReadingTimeGrowsWithTheLineUpToAMinute)
{
    gConfig.uiMessageDelay = 2500;
    // An empty line takes the configured delay. Ten characters add 1250, or 125 each, and 1000
    // characters at that rate would give 127500, so the limit of 60000 applies.
    EXPECT_EQ(MGSTextLineReadingTime(0), 2500u);
    EXPECT_EQ(MGSTextLineReadingTime(10), 3750u);
    EXPECT_EQ(MGSTextLineReadingTime(1000), 60000u);
}

TEST_F(MessageBox, WordLinksCoverEachWordBetweenBlanks)
{
    Add("go  to town");
    // The two blanks in a row make no empty link, so there are three. "to" covers characters 4 and
    // 5, both included, while its right edge is the pixel after the last glyph: 4 * 8 = 32 to 6 *
    // 8 = 48.
    const std::vector<TextLink>& links = MGSTextLine(0, 0).links;
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[1].usFirstChar, 4);
    EXPECT_EQ(links[1].usLastChar, 5);
    EXPECT_EQ(links[1].usLeft, 32);
    EXPECT_EQ(links[1].usRight, 48);
}

// ---- the "TEXT" chunk -----------------------------------------------------------

class TextChunk : public MessageBox
{
  protected:
    std::string Path() const { return "text.chk"; }

    // A failed ASSERT leaves only this helper, so the calling test goes on with its own checks,
    // though it is marked as failed.
    void Save()
    {
        CChunkFile file;
        ASSERT_TRUE(file.Create(Path().c_str()));
        ASSERT_TRUE(file.BeginChunk(MakeChunkID("TEXT")));
        ASSERT_TRUE(MGSTextBoxSave(&file));
        ASSERT_TRUE(file.EndChunk());
        ASSERT_TRUE(file.Close());
    }
    // A chunk file holding one TEXT chunk of these bytes.
    void WriteChunk(const std::vector<UINT8>& bytes)
    {
        CChunkFile file;
        ASSERT_TRUE(file.Create(Path().c_str()));
        ASSERT_TRUE(file.BeginChunk(MakeChunkID("TEXT")));
        // The check for empty bytes skips the write, so that a chunk with no content at all can be
        // made.
        ASSERT_TRUE(bytes.empty() || file.Write(bytes.data(), static_cast<UINT32>(bytes.size())));
        ASSERT_TRUE(file.EndChunk());
        ASSERT_TRUE(file.Close());
    }
    // False means that the file or its chunk could not be opened, or that the text box refused the
    // content.
    bool Load()
    {
        CChunkFile file;
        if (!file.OpenRead(Path().c_str()) || !file.BeginChunk())
            return false;
        const bool fLoaded = MGSTextBoxLoad(&file);
        file.Close();
        return fLoaded;
    }
    // The content of the first chunk as raw bytes. An empty result can also mean that the file did
    // not open, so callers compare the size first.
    std::vector<UINT8> Payload()
    {
        CChunkFile file;
        std::vector<UINT8> bytes;
        if (!file.OpenRead(Path().c_str()) || !file.BeginChunk())
            return bytes;
        bytes.resize(file.GetChunkSize());
        if (!bytes.empty())
            file.Read(bytes.data(), static_cast<UINT32>(bytes.size()));
        file.Close();
        return bytes;
    }
};

// One line entry: the record and the text with its zero.
void AppendLine(std::vector<UINT8>& bytes, const std::u16string& text, UINT8 ubPalette,
                UINT8 ubSpan, UINT8 ubStart, UINT8 ubStop, UINT32 uiGroup = 0, INT32 iRight = -1,
                UINT32 uiChars = 0xFFFFFFFF)
{
    // The count includes the closing zero, so "hi" is stored as 3. Passing uiChars writes a count
    // that does not match the text, for the damaged chunks.
    const UINT32 uiCount = uiChars != 0xFFFFFFFF ? uiChars : static_cast<UINT32>(text.size() + 1);
    // Bytes 8 to 15, the two clock words, stay zero here. The byte comparison blanks the same
    // bytes in the saved chunk.
    UINT8 record[TEXT_LINE_RECORD_SIZE] = {};
    PutLE32(record, uiCount);
    record[4] = ubPalette;
    record[5] = ubSpan;
    record[6] = ubStart;
    record[7] = ubStop;
    PutLE32(record + 16, uiGroup);
    PutLE32(record + 20, static_cast<UINT32>(iRight));
    bytes.insert(bytes.end(), record, record + sizeof(record));
    // Each character is stored with its low byte first.
    for (char16_t c : text)
    {
        bytes.push_back(static_cast<UINT8>(c & 0xFF));
        bytes.push_back(static_cast<UINT8>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
}

// The version word 1 and the line count of buffer 0. The lines of that buffer follow, then a count
// and lines for each further buffer.
std::vector<UINT8> Header(UINT32 uiCount)
{
    std::vector<UINT8> bytes;
    AppendLE32(bytes, 1);
    AppendLE32(bytes, uiCount);
    return bytes;
}

TEST_F(TextChunk, TheFourBuffersComeBackFromTheChunk)
{
    Add("explore");
    MGSTextBoxColourSpan(3, 0, 4, 0);
    Add("strike", 1, -1, 9);
    Add("listed", 2, -1, 15);
    Add("abc defg", CONVERSATION_BUFFER, 40);
    MGSTextBoxAddRightText(u"7", CONVERSATION_BUFFER);
    MGSTextBoxLineTimesToRemaining();
    Save();

    // Emptying the buffers and their counts makes sure that what is checked below came from the
    // file.
    MGSTextBoxFreeAll();
    for (INT32 b = 0; b < TEXT_BUFFER_COUNT; ++b)
        gStatus.uiTextBoxLinesUsed[b] = 0;
    ASSERT_TRUE(Load());
    EXPECT_EQ(Lines(0), std::vector<std::string>{"explore"});
    EXPECT_EQ(Lines(1), std::vector<std::string>{"strike"});
    EXPECT_EQ(Lines(2), std::vector<std::string>{"listed"});
    // Index 3 is CONVERSATION_BUFFER. Its wrapped message comes back as two lines, with the right
    // text "7" joined to the second.
    EXPECT_EQ(Lines(3), (std::vector<std::string>{"abc", " defg7"}));
    EXPECT_EQ(MGSTextLine(0, 0).ubSpanPalette, 3);
    EXPECT_EQ(MGSTextLine(0, 0).ubStopChar, 4);
    EXPECT_EQ(MGSTextLine(1, 0).ubFontPalette, 9);
    EXPECT_EQ(MGSTextLine(3, 1).uiGroupLine, 1u);
    EXPECT_EQ(MGSTextLine(3, 1).iRightTextStart, 5);
    EXPECT_TRUE(MGSTextLine(0, 0).links.empty()) << "links are not saved";
    MGSTextBoxRebuildLinks();
    EXPECT_EQ(MGSTextLine(0, 0).links.size(), 1u);
}

TEST_F(TextChunk, TheChunkIsWrittenByteForByte)
{
    Add("hi", 1, -1, 9);
    MGSTextBoxColourSpan(2, 0, 1, 1);
    Save();
    // Buffer 0 is empty, buffer 1 holds the one line, and the two zero counts at the end stand for
    // buffers 2 and 3.
    std::vector<UINT8> expected = Header(0);
    AppendLE32(expected, 1);
    AppendLine(expected, u"hi", 9, 2, 0, 1);
    AppendLE32(expected, 0);
    AppendLE32(expected, 0);
    std::vector<UINT8> payload = Payload();
    ASSERT_EQ(payload.size(), expected.size());
    // The show-until and time-left words are clock values of the run.
    const size_t uiRecord = 12;
    // The record follows three words, the version and the counts of buffers 0 and 1, so it starts
    // at 3 * 4 = 12. The size check above keeps this write inside the payload.
    std::memset(payload.data() + uiRecord + 8, 0, 8);
    EXPECT_EQ(payload, expected);
}

TEST_F(TextChunk, AGameStateOlderThanFourBuffersLeavesTheTranscriptEmpty)
{
    // The counts run 1, 0, 1 and then the data ends: there is no fourth count.
    std::vector<UINT8> bytes = Header(1);
    AppendLine(bytes, u"one", 12, NO_SPAN, 0, 0);
    AppendLE32(bytes, 0);
    AppendLE32(bytes, 1);
    AppendLine(bytes, u"list", 12, NO_SPAN, 0, 0);
    WriteChunk(bytes);
    // The loader goes by the version of the game state, so it is lowered before Load. The 5 is a
    // leftover that loading has to clear.
    gStatus.flVersion = 1.0f;
    gStatus.uiTextBoxLinesUsed[3] = 5;
    ASSERT_TRUE(Load());
    EXPECT_EQ(Lines(0), std::vector<std::string>{"one"});
    EXPECT_EQ(Lines(2), std::vector<std::string>{"list"});
    EXPECT_EQ(MGSTextBoxLinesUsed(3), 0u);
}

TEST_F(TextChunk, ADamagedChunkIsRefusedAndLeavesTheBuffersEmpty)
{
    struct Case
    {
        const char* zName;
        std::vector<UINT8> bytes;
    };
    // The count of 351 is over the limit by itself, so no lines need to follow.
    std::vector<UINT8> tooMany = Header(MAX_TEXT_BOX_LINES + 1);
    std::vector<UINT8> longLine = Header(1);
    AppendLine(longLine, u"ab", 12, NO_SPAN, 0, 0, 0, -1, 0x40000000);
    // Two lines are announced but only one is there.
    std::vector<UINT8> cut = Header(2);
    AppendLine(cut, u"ab", 12, NO_SPAN, 0, 0);
    std::vector<UINT8> noVersion;
    const Case cases[] = {
        {"more lines than a buffer holds", tooMany},
        {"a line longer than the chunk", longLine},
        {"the chunk ends inside the lines", cut},
        {"an empty chunk", noVersion},
    };
    for (const Case& c : cases)
    {
        // The line is there beforehand to show that a refused load also empties what the buffers
        // held.
        Add("kept?");
        WriteChunk(c.bytes);
        EXPECT_FALSE(Load()) << c.zName;
        for (INT32 b = 0; b < TEXT_BUFFER_COUNT; ++b)
        {
            EXPECT_EQ(MGSTextBoxLinesUsed(b), 0u) << c.zName;
            EXPECT_EQ(MGSTextBoxLinesShown(b), 0u) << c.zName;
        }
    }
}

TEST_F(TextChunk, SpansAndPartsBeyondTheirLineAreBroughtWithinIt)
{
    std::vector<UINT8> bytes = Header(3);
    AppendLine(bytes, u"abc", 40, 3, 9, 200, 7, 50);
    AppendLine(bytes, u"de", 12, 20, 0, 1, 9);
    // A text whose stored zero is missing ends at its last character.
    AppendLine(bytes, u"xy", 12, NO_SPAN, 0, 0, 0, -1, 2);
    // The stored count of 2 covers just "x" and "y", so the two zero bytes are cut off. The loaded
    // text still has to end in a zero, which takes the place of "y" and leaves "x".
    bytes.resize(bytes.size() - 2);
    for (int b = 1; b < TEXT_BUFFER_COUNT; ++b)
        AppendLE32(bytes, 0);
    WriteChunk(bytes);
    // Set before Load, which lowers it to the three lines that were stored.
    gStatus.uiTextBoxLinesShown[0] = 40;
    ASSERT_TRUE(Load());
    const TextLine& first = MGSTextLine(0, 0);
    EXPECT_EQ(first.ubFontPalette, 15);
    EXPECT_EQ(first.ubStopChar, 3);
    EXPECT_EQ(first.ubStartChar, 3);
    EXPECT_EQ(first.uiGroupLine, 0u);
    EXPECT_EQ(first.iRightTextStart, -1);
    EXPECT_EQ(MGSTextLine(0, 1).ubSpanPalette, NO_SPAN);
    EXPECT_EQ(MGSTextLine(0, 1).uiGroupLine, 1u);
    EXPECT_EQ(Narrow(MGSTextLine(0, 2).wString), "x");
    EXPECT_EQ(MGSTextBoxLinesShown(0), 3u) << "no more shown lines than stored ones";
    // Drawing the lines does not reach the broken-line invariant.
    gpMGSV->fShowMessageBox = 1;
    // No check is needed after this call: a broken invariant throws, and that fails the test.
    MGSTextBoxDraw();
}
} // namespace
