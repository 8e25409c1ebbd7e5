#pragma once
// The import of a party from a saved game of the earlier product (kept in
// "Saves\Import"): the saved game is read into ImportData, a new game state
// is set up and each earlier character becomes a character of this game.

#include "game/CharacterRecord.h"
#include "platform/Types.h"

inline constexpr UINT32 MAX_IMPORT_CHARS = 6;
inline constexpr UINT32 IMPORT_STORY_FLAGS = 96;
inline constexpr UINT32 IMPORT_CHAR_RECORD_SIZE = 584;
inline constexpr UINT32 IMPORT_EARLIER_PROFESSIONS = 14;
inline constexpr UINT32 IMPORT_PARTY_GOLD = 2500;

// Layout of the earlier saved game (bytes).
inline constexpr UINT32 IMPORT_SCEN_HEAD_SIZE = 844;
inline constexpr UINT32 IMPORT_MAZE_ENTRY_SIZE = 6;
inline constexpr UINT32 IMPORT_DROP_ENTRY_SIZE = 8;
inline constexpr UINT32 IMPORT_LEVEL_BITS_SIZE = 32 * 256;
inline constexpr UINT32 IMPORT_GI_SIZE = 76;
inline constexpr UINT32 IMPORT_RANDOM_LIST_SIZE = 100;

// Offsets inside the scenario header, the "GI" part and a character record.
inline constexpr UINT32 SCEN_MAZE_COUNT = 716;
inline constexpr UINT32 SCEN_DROP_COUNT = 718;
inline constexpr UINT32 SCEN_STORY_FLAGS = 512;
inline constexpr UINT32 GI_FINISHED = 0;
inline constexpr UINT32 GI_PARTY_SIZE = 74;
inline constexpr UINT32 EARLIER_NAME_SIZE = 16;
inline constexpr UINT32 EARLIER_MONSTERS_KILLED = 16;
inline constexpr UINT32 EARLIER_LEVEL = 36;
inline constexpr UINT32 EARLIER_DEATHS = 38;
inline constexpr UINT32 EARLIER_ITEMS = 64;
inline constexpr UINT32 EARLIER_ITEM_GROUPS = 2;
inline constexpr UINT32 EARLIER_ITEMS_PER_GROUP = 10;
inline constexpr UINT32 EARLIER_ITEM_ENTRY_SIZE = 12;
inline constexpr UINT32 EARLIER_ATTRIBUTES = 368;
inline constexpr UINT32 EARLIER_ATTRIBUTE_COUNT = 6;
inline constexpr UINT32 EARLIER_SKILLS = 376;
inline constexpr UINT32 EARLIER_SKILL_COUNT = 34;
inline constexpr UINT32 EARLIER_HONOURS = 562;
inline constexpr UINT32 EARLIER_RACE = 567;
inline constexpr UINT32 EARLIER_GENDER = 568;
inline constexpr UINT32 EARLIER_PROFESSION = 569;
inline constexpr UINT32 EARLIER_STATE = 571;

// The parts after "GI" that are read whole and not used, with the names
// their read errors carry.
struct ImportPart
{
    const char* zName;
    UINT32 uiSize;
};
inline constexpr UINT32 IMPORT_UNUSED_PART_COUNT = 6;
extern const ImportPart gImportUnusedParts[IMPORT_UNUSED_PART_COUNT];

// The mapping tables of the import.
extern const INT32 gEarlierProfessionMap[IMPORT_EARLIER_PROFESSIONS];
inline constexpr UINT32 IMPORT_SPELL_LIST_LENGTH = 4;
extern const INT32 gImportSpells[PROF_COUNT][IMPORT_SPELL_LIST_LENGTH]; // -1: none
extern const UINT32 gImportSpellCount[PROF_COUNT];

// How a skill of this game is made from the earlier skills.
enum class SkillSource
{
    None,        // always 0
    One,         // e(a)
    Larger,      // the larger of e(a) and e(b)
    CloseCombat, // the largest of e(0..4), e(8), e(9)
    Missile,     // the largest of e(5..7)
    DualWield,   // the largest of e(0..4), halved unless a key skill
    Weighted,    // (4 e(a) + e(b)) / 5
    SpellScaled, // e(a) scaled by the known spells
    Realm,       // by the spells known in the realm
};
struct SkillImportRule
{
    SkillSource source;
    INT32 iA;
    INT32 iB;
    INT32 iOnlyProfession; // -1: every profession
};
extern const SkillImportRule gSkillImportRules[SKILL_COUNT];

struct ImportDataRecord
{
    UINT32 uiImportPCCount;
    UINT8 fFinished;
    INT32 iEnding; // 0..3, -1 not finished
    INT32 iGrade;  // 0..2, -1 none
    UINT8 ubStoryFlags[IMPORT_STORY_FLAGS];
    UINT8 ubCharacters[MAX_IMPORT_CHARS][IMPORT_CHAR_RECORD_SIZE];
};
// The last import's result, kept until the next one.
extern ImportDataRecord ImportData;

inline constexpr INT32 IMPORT_FAILED = 1;
inline constexpr INT32 IMPORT_DONE = 0;
inline constexpr INT32 IMPORT_DONE_ENDING_3 = 2;

INT32 ImportParty(const char* zPath);
bool LoadVelmarinsGame(const char* zPath);
void ConvertClass(PCRecord* pPC, const UINT8* pEarlier);
void ConvertAttribute(PCRecord* pPC, const UINT8* pEarlier);
void ConvertSpells(PCRecord* pPC, const UINT8* pEarlier);
UINT32 ConvertSkill(UINT32 uiSkill, PCRecord* pPC, const UINT8* pEarlier);
void ConvertItems(PCRecord* pPC, const UINT8* pEarlier);
// Why an earlier record cannot be converted (its profession, race or gender
// has no row in the tables), or null when it can.
const char* EarlierRecordProblem(const UINT8* pEarlier);
