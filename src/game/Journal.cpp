/*
 * Records facts in the order they are added, each with the current level and the state the fact
 * had at that moment. Adding a fact stores it first, then decides from the quiet switch, the
 * fact's database record and the difficulty whether the player is told. The list goes to and from
 * the saved game as one chunk, through three callbacks that have to be registered before saves can
 * use them.
 */
#include "game/Journal.h"

#include "game/AttributesSkills.h"
#include "game/Chunk.h"
#include "game/Configuration.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/LoadSaveGame.h"
#include "game/LoadSaveGameBytes.h"
#include "game/NPCScriptingFacts.h"
#include "platform/Sound.h"
#include "services/ConversationServices.h"
#include "services/FrontEndServices.h"
#include "services/InterfaceServices.h"
#include "services/LevelServices.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"

bool gfJournalQuiet = false;

namespace
{
constexpr INT32 JOURNAL_MESSAGE_KIND = 3;
constexpr UINT32 JOURNAL_MESSAGE_COLOUR = 2;
constexpr UINT32 JOURNAL_STORY_EVENT = 8;
constexpr INT32 MESSAGE_BOX_WIDTH = -1;
constexpr INT32 HIGHEST_DIFFICULTY = 2;

std::vector<JournalEntry> s_entries;
bool s_fCreated = false;

// Runs its body once; later calls return at the flag, so adding an entry works even if JournalInit
// was never called.
void CreateJournal()
{
    if (s_fCreated)
        return;
    s_entries.reserve(JOURNAL_FIRST_CAPACITY);
    s_fCreated = true;
}

// The lowest detail value still told: difficulty 0 tells the most.
INT32 ToldDetail()
{
    // Difficulty 0 gives 2, 1 gives 1, and 2 or more gives 0; a fact is told when its detail is at
    // most this value.
    const INT32 iDifficulty = INT32(gConfig.uiDifficulty);
    return iDifficulty >= HIGHEST_DIFFICULTY ? 0 : HIGHEST_DIFFICULTY - iDifficulty;
}

const FactDBRecord* FactRecord(INT32 iFact)
{
    if (gpFactDB == nullptr || iFact < 0 || UINT32(iFact) >= gXStatus.uiFactsInDatabase)
        return nullptr;
    return &gpFactDB[iFact];
}

void TellPlayer(const FactDBRecord* pRecord, bool fState)
{
    // The fact's text only decides whether there is news for this state; the message box shows the
    // general journal line instead.
    const char16_t* wzText = fState ? pRecord->zTextTrue : pRecord->zTextFalse;
    if (wzText[0] == u'\0')
        return;
    // In a conversation the line waits until it is over.
    if (gXStatus.fNPCInteractionMode != 0)
    {
        GetConversationServices().QueueScriptCommand(JOURNAL_STORY_EVENT, 0);
        return;
    }
    GetMainScreenServices().MGSTextBoxAddMessage(JOURNAL_MESSAGE_COLOUR,
                                                 GameTextOrEmpty(JOURNAL_ENTRY_TEXT),
                                                 JOURNAL_MESSAGE_KIND, MESSAGE_BOX_WIDTH, false);
    PlaySoundFile(JOURNAL_SOUND);
}
} // namespace

void JournalInit()
{
    CreateJournal();
    s_entries.clear();
}

void SetJournalQuiet(bool fQuiet)
{
    gfJournalQuiet = fQuiet;
}

void AddJournalEntry(INT32 iFact)
{
    CreateJournal();
    const bool fState = iFact >= 0 && CheckFact(UINT32(iFact));
    // Stored ahead of the checks below, so quiet mode, an unknown fact or too high a detail
    // suppresses only the message. A negative id is stored with state 0.
    s_entries.push_back({gStatus.iCurrentLevel, iFact, fState ? 1 : 0});
    if (gfJournalQuiet)
        return;
    const FactDBRecord* pRecord = FactRecord(iFact);
    if (pRecord == nullptr || pRecord->bJournalDetail > ToldDetail())
        return;
    TellPlayer(pRecord, fState);
}

const std::vector<JournalEntry>& JournalEntries()
{
    return s_entries;
}

void FlipLastJournalEntry()
{
    if (!s_entries.empty())
        s_entries.back().iState = s_entries.back().iState != 0 ? 0 : 1;
}

bool SaveJournal(CChunkFile* pFile)
{
    if (!WriteChunkU32(pFile, JOURNAL_VERSION) || !WriteChunkU32(pFile, UINT32(s_entries.size())))
        return false;
    // An empty journal ends after the version and count.
    return s_entries.empty() ||
           pFile->Write(s_entries.data(), UINT32(s_entries.size() * sizeof(JournalEntry)));
}

bool CheckJournal(CChunkFile* pFile)
{
    UINT32 uiVersion = 0, uiCount = 0;
    // Dividing the bytes left, rather than multiplying the count, keeps a huge count from
    // overflowing. The current entries stay untouched.
    return ReadChunkU32(pFile, &uiVersion) && ReadChunkU32(pFile, &uiCount) &&
           uiCount <= pFile->GetChunkBytesLeft() / sizeof(JournalEntry);
}

bool LoadJournal(CChunkFile* pFile)
{
    // The old entries go first, so a failed load leaves the journal empty.
    JournalInit();
    UINT32 uiVersion = 0, uiCount = 0;
    // Any version is accepted; the count must fit the chunk.
    if (!ReadChunkU32(pFile, &uiVersion) || !ReadChunkU32(pFile, &uiCount) ||
        uiCount > pFile->GetChunkBytesLeft() / sizeof(JournalEntry))
        return false;
    s_entries.resize(uiCount);
    if (uiCount > 0 && !pFile->Read(s_entries.data(), UINT32(uiCount * sizeof(JournalEntry))))
    {
        s_entries.clear();
        return false;
    }
    return true;
}

void RegisterJournalChunk()
{
    SaveChunkOwner owner;
    owner.uiChunkID = CHUNK_ID_JRNL;
    owner.pfnWrite = SaveJournal;
    owner.pfnRead = LoadJournal;
    owner.pfnCheck = CheckJournal;
    RegisterSaveChunkOwner(SaveChunkPlace::Game, owner);
}
