#pragma once
// The journal: the party's record of each change of a fact, with the level
// it happened on, saved as the "JRNL" chunk. When the fact's record has a
// text for its new state, the player is told in the message box.

#include <vector>

#include "platform/Types.h"

class CChunkFile;

#pragma pack(push, 1)
struct JournalEntry
{
    INT32 iLevel;
    INT32 iFact;
    INT32 iState;
};
#pragma pack(pop)
static_assert(sizeof(JournalEntry) == 12);

inline constexpr UINT32 JOURNAL_VERSION = 1;
inline constexpr UINT32 JOURNAL_FIRST_CAPACITY = 5;
inline constexpr UINT32 JOURNAL_ENTRY_TEXT = 1866;
inline constexpr const char* JOURNAL_SOUND = "Data\\Sound\\Misc\\Journal Entry.wav";

// While set, entries are added without telling the player.
extern bool gfJournalQuiet;

void JournalInit();
void SetJournalQuiet(bool fQuiet);
void AddJournalEntry(INT32 iFact);
// The entries in the order they were added.
const std::vector<JournalEntry>& JournalEntries();
// The last entry's recorded value turns over (a developer key of the
// journal screen); nothing without entries.
void FlipLastJournalEntry();

// The "JRNL" chunk's contents.
bool SaveJournal(CChunkFile* pFile);
bool LoadJournal(CChunkFile* pFile);
// Whether the chunk's contents are a whole journal (nothing changes).
bool CheckJournal(CChunkFile* pFile);
// Hands the journal's chunk to the saved game.
void RegisterJournalChunk();
