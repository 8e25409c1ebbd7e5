/*
 * Keeps the words the party has learned and the lists that turn translated keywords into English
 * ones. A word is cut of punctuation, sorted into a category by looking it up among items, persons
 * and topics, and added once whatever its letter case; while the subscreen's keyword box exists,
 * words go there too. The two keyword files are matched by position, line against line and word
 * against word, so both are kept or neither. The learned words and the list's category and sorting
 * are written to and read from the "NPCI" chunk.
 */
#include "npc/NPCKeywords.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <type_traits>

#include "game/AttributesSkills.h"
#include "game/Chunk.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "game/PCItem.h"
#include "level/Levels.h"
#include "npc/KeywordListBox.h"
#include "npc/NPCInteraction.h"
#include "npc/NPCScripting.h"
#include "npc/NPCTalkPanels.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/Input.h"
#include "platform/Sound.h"

namespace
{
constexpr const char* KEYWORD_CHIME_SOUND = "Data\\Sound\\Misc\\Keyword Chime.wav";
constexpr UINT32 ENGLISH = 0;
constexpr UINT32 TRANSLATED = 1;
// The longest text a learned keyword holds; the last unit of its array is for the terminator.
constexpr UINT32 LEARNED_KEYWORD_CHARACTERS = LEARNED_KEYWORD_CAPACITY - 1;
// Both ends belong to the range of topic texts, which makes 15 of them.
constexpr UINT32 TOPIC_TEXT_FIRST = 1873;
constexpr UINT32 TOPIC_TEXT_LAST = 1887;
constexpr const char16_t* FIXED_PERSON_NAMES[] = {u"BALBRAK", u"BILDUBLU", u"EWAXX",  u"KUNAR",
                                                  u"PANRACK", u"TARROW",   u"RUBBLE", u"BRIX",
                                                  u"GLIMMER", u"OSTREL"};
constexpr INT32 REGION_WITH_FACTS = 14;
constexpr UINT32 HOST_PATH_CAPACITY = 4096;
constexpr UINT32 FACT_REGION_14_CLEARED = 603;
constexpr UINT32 FACT_REGION_14_WITHOUT_VI = 534;

// The lists run parallel: word w of group g in one answers to word w of group g in the other. The
// flag is set only after both files were read.
struct TalkKeywords
{
    KeywordList Lists[2];
    bool fTranslationLoaded = false;
};
TalkKeywords s_keywords;
std::vector<LearnedKeyword> s_learned;
// The filter and order of the list are kept apart from the box, so they outlast it and can be
// saved.
UINT8 s_ubCategory = KEYWORD_ALL;
UINT8 s_fSorted = 0;

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// A slash divides words; a line end or a zero ends the whole group.
bool EndsWord(char16_t c)
{
    return c == u'/' || c == u'\r' || c == u'\n' || c == 0;
}

bool EqualNoCase(const char16_t* pA, const char16_t* pB)
{
    return CompareWideNoCase(pA, pB) == 0;
}

// The pieces of a file in the order read: lines, a long line in pieces of
// at most 999 characters. A read that finds the file at its end gives an
// empty piece, as the reader meets it before it sees the end.
std::vector<WideString> FilePieces(const UINT8* pData, size_t uiSize)
{
    std::vector<WideString> pieces;
    // Two bytes make one character, the low byte first; an odd byte at the end of the file is
    // ignored.
    const size_t uiUnits = uiSize / 2;
    size_t i = 0;
    bool fAtEnd = uiUnits == 0;
    while (!fAtEnd)
    {
        WideString piece;
        while (i < uiUnits && piece.size() < KEYWORD_PIECE_CHARACTERS)
        {
            const char16_t c = char16_t(pData[2 * i] | (pData[2 * i + 1] << 8));
            ++i;
            piece.push_back(c);
            if (c == u'\n')
                break;
        }
        // "A\nB" gives the pieces "A\n" and "B", the second ending the loop here. "A\n" uses up
        // the file on a line end and gets an empty piece after it. Each piece becomes a group, so
        // a piece more or less would shift the pairing of the two files.
        fAtEnd = i >= uiUnits && (piece.empty() || piece.back() != u'\n');
        pieces.push_back(std::move(piece));
        if (i >= uiUnits && !fAtEnd)
        {
            // The file ends after a line end: one more read meets its end.
            pieces.emplace_back();
            fAtEnd = true;
        }
    }
    return pieces;
}

KeywordGroup ParseGroup(const WideString& piece)
{
    // "SWORD / BLADE\r\n" gives SWORD and the position 7 after the slash, then BLADE and the
    // length 15, where the next read returns -1. A blank piece gives an empty group that still
    // takes its number.
    KeywordGroup group;
    WideString word;
    for (INT32 i = ReadKeywordWord(piece, 0, &word); i >= 0; i = ReadKeywordWord(piece, i, &word))
        group.push_back(word);
    return group;
}

// The word copied into a learned keyword's room, cut of punctuation.
WideString KeywordText(const char16_t* wzWord)
{
    // The stripping works in place, so it needs a writable copy, bounded to what a learned keyword
    // can store.
    std::array<char16_t, LEARNED_KEYWORD_CAPACITY> text{};
    WideCopy(text.data(), text.size(), wzWord);
    StripKeywordPunctuation(text.data());
    return WideString(text.data());
}

bool IsItemName(const char16_t* wzWord)
{
    // Without a database the loop does not start and no word is an item.
    for (UINT32 i = 0; gpItemDB != nullptr && i < gXStatus.uiItemsInDatabase; ++i)
    {
        char16_t wzName[ITEM_NAME_LENGTH + 1];
        CopyItemName(gpItemDB[i], wzName);
        if (EqualNoCase(wzWord, wzName))
            return true;
    }
    return false;
}

bool IsPersonName(const char16_t* wzWord)
{
    for (UINT32 i = 0; gpNPCDB != nullptr && i < gXStatus.uiNPCsInDatabase; ++i)
    {
        const NPCDBRecord& record = gpNPCDB[i];
        // One longer than the record's field and zeroed, so that a name filling the field still
        // ends.
        char16_t wzName[std::extent_v<decltype(NPCDBRecord::zName)> + 1] = {};
        std::copy(std::begin(record.zName), std::end(record.zName), wzName);
        if (EqualNoCase(wzWord, wzName))
            return true;
    }
    for (const char16_t* wzName : FIXED_PERSON_NAMES)
        if (EqualNoCase(wzWord, wzName))
            return true;
    return false;
}

bool IsTopicWord(const char16_t* wzWord)
{
    for (UINT32 uiText = TOPIC_TEXT_FIRST; uiText <= TOPIC_TEXT_LAST; ++uiText)
    {
        const char16_t* wzTopic = GameTextOrEmpty(uiText);
        // Text numbers that give an empty string are passed over and cannot count as a topic.
        if (wzTopic[0] != 0 && EqualNoCase(wzWord, wzTopic))
            return true;
    }
    return false;
}

// ---- the chunk's bytes
class ByteCursor
{
  public:
    // Reads from a buffer it does not own. Each read first checks that enough bytes are left; when
    // it fails, neither the position nor the output changes.
    ByteCursor(const UINT8* pData, size_t uiSize) : m_pData(pData), m_uiSize(uiSize) {}
    bool U8(UINT8* pValue)
    {
        if (m_uiAt + 1 > m_uiSize)
            return false;
        *pValue = m_pData[m_uiAt++];
        return true;
    }
    bool U32(UINT32* pValue)
    {
        if (m_uiAt + 4 > m_uiSize)
            return false;
        *pValue = UINT32(m_pData[m_uiAt]) | UINT32(m_pData[m_uiAt + 1]) << 8 |
                  UINT32(m_pData[m_uiAt + 2]) << 16 | UINT32(m_pData[m_uiAt + 3]) << 24;
        m_uiAt += 4;
        return true;
    }
    bool Wide(char16_t* pText, UINT32 uiUnits)
    {
        // A text takes two bytes for each unit, low byte first, as WriteNPCIChunk lays it out.
        if (m_uiAt + size_t(uiUnits) * 2 > m_uiSize)
            return false;
        for (UINT32 i = 0; i < uiUnits; ++i, m_uiAt += 2)
            pText[i] = char16_t(m_pData[m_uiAt] | (m_pData[m_uiAt + 1] << 8));
        return true;
    }

  private:
    const UINT8* m_pData;
    size_t m_uiSize;
    size_t m_uiAt = 0;
};

// A chunk is parsed into this and not into the live state, so that it can also be merely checked.
// The defaults stand where a chunk has no list settings.
struct NPCIContents
{
    std::vector<LearnedKeyword> Keywords;
    UINT8 ubVersion = 0;
    UINT8 ubCategory = KEYWORD_ALL;
    UINT8 fSorted = 0;
};

// Parses a chunk; a fault names itself in pzFault and leaves the keywords
// read before it.
bool ParseNPCI(const UINT8* pData, size_t uiSize, NPCIContents* pOut, const char** pzFault)
{
    // The layout is a version byte and a count of four bytes, then for each keyword a length of
    // four bytes, the text with its terminator and a category byte. "ORB" takes 4 + 8 + 1 = 13
    // bytes.
    ByteCursor in(pData, uiSize);
    UINT32 uiCount = 0;
    if (!in.U8(&pOut->ubVersion) || !in.U32(&uiCount))
    {
        *pzFault = "the chunk ends before its count";
        return false;
    }
    for (UINT32 k = 0; k < uiCount; ++k)
    {
        LearnedKeyword keyword{};
        UINT32 uiLength = 0;
        if (!in.U32(&uiLength))
        {
            *pzFault = "the chunk ends inside a keyword";
            return false;
        }
        // Must come before the text is read: 99 characters and the terminator just fill wzText,
        // and a longer text would be written past its end.
        if (uiLength > LEARNED_KEYWORD_CHARACTERS)
        {
            *pzFault = "a keyword is longer than 99 characters";
            return false;
        }
        if (!in.Wide(keyword.wzText, uiLength + 1) || !in.U8(&keyword.ubCategory))
        {
            *pzFault = "the chunk ends inside a keyword";
            return false;
        }
        // The terminator is set here whatever the chunk held in its place.
        keyword.wzText[uiLength] = 0;
        pOut->Keywords.push_back(keyword);
    }
    // Chunks of version 1 or lower end after the keywords.
    if (pOut->ubVersion > 1 && (!in.U8(&pOut->ubCategory) || !in.U8(&pOut->fSorted)))
    {
        *pzFault = "the chunk ends before the list settings";
        return false;
    }
    return true;
}

std::vector<UINT8> ChunkBytes(CChunkFile* pFile)
{
    std::vector<UINT8> bytes(pFile->GetChunkBytesLeft());
    UINT32 uiRead = 0;
    pFile->Read(bytes.data(), UINT32(bytes.size()), &uiRead);
    // A short read leaves fewer bytes, which the parser then reports as a chunk that ends too
    // early.
    bytes.resize(std::min<size_t>(uiRead, bytes.size()));
    return bytes;
}
} // namespace

// ---- the keyword files ------------------------------------------------------------

INT32 ReadKeywordWord(const WideString& piece, INT32 iPosition, WideString* pWord)
{
    // Returns where the next word may start, or -1 with pWord untouched when there is none. After
    // the last word it returns the length, so the following call gives -1. In "A//B" the empty
    // word between the slashes ends the group and B is not read.
    const INT32 iLength = INT32(piece.size());
    if (iPosition < 0 || iPosition >= iLength)
        return -1;
    INT32 i = iPosition;
    while (i < iLength && IsBlank(piece[size_t(i)]))
        ++i;
    const INT32 iStart = i;
    while (i < iLength && !EndsWord(piece[size_t(i)]))
        ++i;
    INT32 iEnd = i;
    // Blanks before the slash are cut, while those inside stay: "LONG SWORD /" gives "LONG SWORD".
    while (iEnd > iStart && IsBlank(piece[size_t(iEnd - 1)]))
        --iEnd;
    // An empty word ends the group.
    if (iEnd == iStart)
        return -1;
    *pWord = piece.substr(size_t(iStart), size_t(iEnd - iStart));
    // Only a slash lets another word follow.
    return i < iLength && piece[size_t(i)] == u'/' ? i + 1 : iLength;
}

void ParseKeywordFile(const UINT8* pData, size_t uiSize, KeywordList* pList)
{
    // Groups are appended, so a caller that wants a fresh list must clear it first, as
    // LoadTalkKeywordLists does.
    const std::vector<WideString> pieces = FilePieces(pData, uiSize);
    // The first line names the file.
    for (size_t p = 1; p < pieces.size(); ++p)
        pList->push_back(ParseGroup(pieces[p]));
}

// False means that the path was not resolved or the file did not open, and the list is then
// unchanged. An empty file counts as read and adds no groups.
bool ReadKeywordFile(const char* zPath, KeywordList* pList)
{
    char zHostPath[HOST_PATH_CAPACITY];
    if (!ResolveGamePath(zPath, zHostPath, sizeof(zHostPath)))
        return false;
    std::ifstream file(zHostPath, std::ios::binary);
    if (!file)
        return false;
    const std::vector<UINT8> bytes{std::istreambuf_iterator<char>(file),
                                   std::istreambuf_iterator<char>()};
    ParseKeywordFile(bytes.data(), bytes.size(), pList);
    return true;
}

void FreeTalkKeywordLists()
{
    // Pointers that TranslateKeyword returned into these lists are no longer valid after this.
    for (KeywordList& list : s_keywords.Lists)
        list.clear();
    s_keywords.fTranslationLoaded = false;
}

bool LoadTalkKeywordLists()
{
    FreeTalkKeywordLists();
    if (!ReadKeywordFile(ENGLISH_KEYWORDS_FILE, &s_keywords.Lists[ENGLISH]))
        return false;
    // With the translation missing the English list is dropped too, as one list alone has nothing
    // to be matched with.
    if (!ReadKeywordFile(TRANSLATED_KEYWORDS_FILE, &s_keywords.Lists[TRANSLATED]))
    {
        FreeTalkKeywordLists();
        return false;
    }
    s_keywords.fTranslationLoaded = true;
    return true;
}

bool TalkKeywordTranslationLoaded()
{
    return s_keywords.fTranslationLoaded;
}

const char16_t* TranslateKeyword(const char16_t* wzWord)
{
    // Works from the translated word to the English one. The result is either wzWord itself or a
    // pointer into the English list, good until the lists are loaded again or freed.
    if (wzWord == nullptr || !s_keywords.fTranslationLoaded)
        return wzWord;
    const KeywordList& english = s_keywords.Lists[ENGLISH];
    const KeywordList& translated = s_keywords.Lists[TRANSLATED];
    for (size_t g = 0; g < translated.size(); ++g)
        for (size_t w = 0; w < translated[g].size(); ++w)
        {
            if (!EqualNoCase(wzWord, translated[g][w].c_str()))
                continue;
            if (english.empty())
                return wzWord;
            // Where the files differ in length, the first entry stands in: a match on the third
            // word of a group whose English line has one word gives that one word, and a group
            // number past the English list falls back to its first group.
            const KeywordGroup& group = g < english.size() ? english[g] : english.front();
            if (group.empty())
                return wzWord;
            return (w < group.size() ? group[w] : group.front()).c_str();
        }
    return wzWord;
}

void TranslateKeyword(const char16_t* wzWord, WideString* pOut)
{
    // Copies the result, so that it does not depend on the life of the lists; a null word gives an
    // empty text.
    const char16_t* wzTranslated = TranslateKeyword(wzWord);
    *pOut = wzTranslated != nullptr ? wzTranslated : u"";
}

// ---- learned keywords ----------------------------------------------------------------

UINT8 ClassifyKeyword(const char16_t* wzWord)
{
    // The order decides when a word fits several: an item's name wins over a person's, and a
    // person's over a topic.
    if (IsItemName(wzWord))
        return KEYWORD_ITEM;
    if (IsPersonName(wzWord))
        return KEYWORD_PERSON;
    if (IsTopicWord(wzWord))
        return KEYWORD_TOPIC;
    return KEYWORD_OTHER;
}

void LearnKeyword(const char16_t* wzWord, UINT32 uiCategory)
{
    if (wzWord == nullptr)
        return;
    // Cleaned before the comparison, so a word that differs only in the punctuation cut away
    // counts as known.
    const WideString word = KeywordText(wzWord);
    // Cut to nothing, a word is no keyword.
    if (word.empty())
        return;
    // The first entry keeps its spelling and category; learning the word again under another
    // category changes nothing.
    for (const LearnedKeyword& known : s_learned)
        if (EqualNoCase(known.wzText, word.c_str()))
            return;
    LearnedKeyword keyword{};
    WideCopy(keyword.wzText, LEARNED_KEYWORD_CAPACITY, word.c_str());
    // KEYWORD_ALL as the category asks for the word to be classified here.
    keyword.ubCategory =
        uiCategory == KEYWORD_ALL ? ClassifyKeyword(word.c_str()) : UINT8(uiCategory);
    s_learned.push_back(keyword);
}

bool AddKeywordToList(const char16_t* wzWord, UINT32 uiCategory, bool fChime)
{
    // The result says that there was a word to add, not that it was new: one already listed also
    // gives true.
    if (wzWord == nullptr || wzWord[0] == 0)
        return false;
    const WideString word = KeywordText(wzWord);
    if (word.empty())
        return false;
    const UINT8 ubCategory =
        uiCategory == KEYWORD_ALL ? ClassifyKeyword(word.c_str()) : UINT8(uiCategory);
    KeywordListBox* pBox = NPCTalkKeywordBox();
    // Without the subscreen's box the word is learned silently. The category is settled already,
    // so LearnKeyword need not classify again.
    if (pBox == nullptr)
    {
        LearnKeyword(word.c_str(), ubCategory);
        return true;
    }
    // Outside talk mode the list holds only the words new in this
    // conversation: they are learned as well, so that they are not lost
    // when the subscreen closes without talk mode.
    const bool fTalk = NPCTalkKeywordListShown();
    if (!fTalk)
        LearnKeyword(word.c_str(), ubCategory);
    // False for a word listed already, which then causes no chime and no change of category.
    if (pBox->AddKeyword(word.c_str(), ubCategory, true))
    {
        if (fChime)
            PlaySoundFile(KEYWORD_CHIME_SOUND);
        // A list filtered to another category would hide the new word, so the list turns to the
        // word's own category. A list showing all categories is left as it is.
        if (fTalk && KeywordListCategory() != KEYWORD_ALL && KeywordListCategory() != ubCategory)
        {
            KeywordListCategory() = ubCategory;
            pBox->SetCategory(ubCategory);
            UpdateKeywordCategoryButtons();
        }
        if (fTalk)
        {
            pBox->Close();
            pBox->Open();
        }
    }
    pBox->PanelInvalidate();
    // Comes after the list was opened again, because the scrolling depends on its height now.
    // Outside talk mode it stays off.
    NPCTalkEnableKeywordScroll(fTalk && pBox->IsFullHeight());
    return true;
}

void LearnRegionKeyword()
{
    const INT32 iRegion = GetLevelRegion(gStatus.iCurrentLevel);
    char16_t wzName[LEARNED_KEYWORD_CAPACITY] = {};
    if (GetPlaceName(iRegion, wzName, LEARNED_KEYWORD_CAPACITY))
        LearnKeyword(wzName, KEYWORD_TOPIC);
    if (iRegion != REGION_WITH_FACTS)
        return;
    // Fact 603 is set to 0 on each call in region 14. Fact 534 is only raised here, when NPC_VI is
    // not in the party, and is left alone otherwise.
    SetFact(FACT_REGION_14_CLEARED, 0);
    if (!NPCPresentInParty(NPC_VI))
        SetFact(FACT_REGION_14_WITHOUT_VI, 1);
}

void ClearLearnedKeywords()
{
    s_learned.clear();
}

// A view of the live list, not a copy: learning or clearing words changes it.
const std::vector<LearnedKeyword>& LearnedKeywords()
{
    return s_learned;
}

UINT8& KeywordListCategory()
{
    // Callers may write through the reference, as AddKeywordToList does; the box and the buttons
    // have to be told separately.
    return s_ubCategory;
}

UINT8& KeywordListSorted()
{
    return s_fSorted;
}

// Also puts the category and sorting back, which ClearLearnedKeywords leaves as they are.
void ResetLearnedKeywords()
{
    ClearLearnedKeywords();
    s_ubCategory = KEYWORD_ALL;
    s_fSorted = 0;
}

// ---- the "NPCI" chunk ------------------------------------------------------------------

bool WriteNPCIChunk(CChunkFile* pFile)
{
    const UINT8 ubVersion = NPCI_VERSION;
    bool fOk = pFile->Write(&ubVersion, 1);
    const UINT32 uiCount = UINT32(s_learned.size());
    // The write stands before the && so that it still happens after an earlier failure, while fOk
    // stays false once any write has failed.
    fOk = pFile->Write(&uiCount, 4) && fOk;
    for (const LearnedKeyword& keyword : s_learned)
    {
        const UINT32 uiLength = UINT32(WideLength(keyword.wzText));
        UINT8 text[LEARNED_KEYWORD_CAPACITY * 2];
        // Runs up to and including the terminator. With 99 characters the last pair goes to bytes
        // 198 and 199, the end of the buffer.
        for (UINT32 i = 0; i <= uiLength; ++i)
        {
            text[2 * i] = UINT8(keyword.wzText[i] & 0xFF);
            text[2 * i + 1] = UINT8(keyword.wzText[i] >> 8);
        }
        fOk = pFile->Write(&uiLength, 4) && fOk;
        fOk = pFile->Write(text, (uiLength + 1) * 2) && fOk;
        fOk = pFile->Write(&keyword.ubCategory, 1) && fOk;
    }
    // ParseNPCI looks for these two bytes only in versions above 1, so the version number and this
    // layout must change together.
    fOk = pFile->Write(&s_ubCategory, 1) && fOk;
    fOk = pFile->Write(&s_fSorted, 1) && fOk;
    return fOk;
}

bool ReadNPCIBytes(const UINT8* pData, size_t uiSize)
{
    DEBUG_MSG("Loading NPC Interaction Data");
    ClearLearnedKeywords();
    NPCIContents contents;
    const char* zFault = "";
    const bool fOk = ParseNPCI(pData, uiSize, &contents, &zFault);
    // On a fault the keywords read before it are kept, although the result is false and the list
    // settings stay untouched.
    s_learned = std::move(contents.Keywords);
    if (!fOk)
    {
        DEBUG_MSG(FormatString("ReadNPCIChunk: ERROR - %s", zFault));
        return false;
    }
    // An older chunk has no settings, so the present category and sorting remain.
    if (contents.ubVersion > 1)
    {
        s_ubCategory = contents.ubCategory;
        s_fSorted = contents.fSorted;
    }
    return true;
}

bool ReadNPCIChunk(CChunkFile* pFile)
{
    const std::vector<UINT8> bytes = ChunkBytes(pFile);
    return ReadNPCIBytes(bytes.data(), bytes.size());
}

bool CheckNPCIChunk(CChunkFile* pFile)
{
    // Takes the chunk's remaining bytes from the file as a real read does, but the parsed contents
    // are thrown away and the learned keywords stay as they are.
    const std::vector<UINT8> bytes = ChunkBytes(pFile);
    NPCIContents contents;
    const char* zFault = "";
    if (ParseNPCI(bytes.data(), bytes.size(), &contents, &zFault))
        return true;
    DEBUG_MSG(FormatString("CheckNPCIChunk: ERROR - %s", zFault));
    return false;
}
