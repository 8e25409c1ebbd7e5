#pragma once
// Talk keywords: the two keyword files that map a word typed in the
// player's language to the word the conversation scripts use, the keywords
// the party has learned with their categories, and the "NPCI" chunk that
// saves them with the game.

#include <vector>

#include "platform/Types.h"
#include "platform/WideString.h"

class CChunkFile;

inline constexpr UINT32 LEARNED_KEYWORD_CAPACITY = 100; // 99 characters and the 0
inline constexpr UINT8 KEYWORD_ITEM = 0;
inline constexpr UINT8 KEYWORD_PERSON = 1;
inline constexpr UINT8 KEYWORD_TOPIC = 2;
inline constexpr UINT8 KEYWORD_OTHER = 3;
inline constexpr UINT8 KEYWORD_ALL = 255; // of a list filter; of a call: classify
inline constexpr UINT8 NPCI_VERSION = 2;
inline constexpr const char* ENGLISH_KEYWORDS_FILE = "Data\\Strings\\English_Keywords.txt";
inline constexpr const char* TRANSLATED_KEYWORDS_FILE = "Data\\Strings\\translated_Keywords.txt";
// A piece of a keyword file: a line, or up to this many characters of one.
inline constexpr UINT32 KEYWORD_PIECE_CHARACTERS = 999;

struct LearnedKeyword
{
    char16_t wzText[LEARNED_KEYWORD_CAPACITY];
    UINT8 ubCategory;
};

// One line of a keyword file: its words.
using KeywordGroup = std::vector<WideString>;
using KeywordList = std::vector<KeywordGroup>;

// ---- the keyword files
bool LoadTalkKeywordLists();
void FreeTalkKeywordLists();
bool TalkKeywordTranslationLoaded();
// Appends the groups of one file (read from disk, never from a library).
bool ReadKeywordFile(const char* zPath, KeywordList* pList);
// The groups of a file's bytes (UTF-16 little-endian text).
void ParseKeywordFile(const UINT8* pData, size_t uiSize, KeywordList* pList);
// The next word of a piece from a position: the position after it, or -1
// when the piece has no further word.
INT32 ReadKeywordWord(const WideString& piece, INT32 iPosition, WideString* pWord);
// The word as the scripts know it: the English word of its translated
// entry, or the word itself.
void TranslateKeyword(const char16_t* wzWord, WideString* pOut);
const char16_t* TranslateKeyword(const char16_t* wzWord);

// ---- learned keywords
UINT8 ClassifyKeyword(const char16_t* wzWord);
void LearnKeyword(const char16_t* wzWord, UINT32 uiCategory);
bool AddKeywordToList(const char16_t* wzWord, UINT32 uiCategory, bool fChime);
void LearnRegionKeyword();
void ClearLearnedKeywords();
const std::vector<LearnedKeyword>& LearnedKeywords();
// The keyword list's shown category and its alphabetical switch.
UINT8& KeywordListCategory();
UINT8& KeywordListSorted();
// Back to a new game's keywords: none learned, every category shown, unsorted.
void ResetLearnedKeywords();

// ---- the saved game's "NPCI" chunk
bool WriteNPCIChunk(CChunkFile* pFile);
bool ReadNPCIChunk(CChunkFile* pFile);
bool CheckNPCIChunk(CChunkFile* pFile);
// The same from the chunk's bytes; false when a keyword is longer than its
// record or the chunk ends early (the keywords before the fault are kept).
bool ReadNPCIBytes(const UINT8* pData, size_t uiSize);
