/*
 * Sets up, resets and tears down the two global state records: the saved one with its heap
 * character blocks, and the running one with its quote manager and autosave timer. Work owned by
 * other modules goes through a table of function pointers that has to be filled beforehand; a step
 * that finds its pointer null reports it and carries on. A new game needs InitNewGameStatus before
 * StartNewGame, because the first zeroes the whole saved image, including the flags and day clock
 * the second writes. The per-slot resets look their character up through PartyPC and PartyXChar
 * and cope with a null result.
 */
#include "game/GameplayInit.h"

#include "game/NPCManager.h"

#include <cstring>
#include <utility>
#include <new>

#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/Journal.h"
#include "game/LoadSaveGame.h"
#include "game/PCItem.h"
#include "game/UtilityFunctions.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "services/ServiceRegistry.h"

// Both block pointers start null, so freeing or resetting before the first allocation is harmless.
GameStatus gStatus;
GameXStatus gXStatus;

namespace
{
// Starts with all pointers null; callers fill it through the reference that GetGameplayInitHooks
// returns.
GameplayInitHooks gHooks;

void ClearStatusImage(GameStatus* pStatus)
{
    // The cast to the base limits the clear to the packed image. The live Char and XChar pointers
    // lie beyond it and survive, so the blocks can still be reused or freed afterwards.
    std::memset(static_cast<GameStatusRecord*>(pStatus), 0, sizeof(GameStatusRecord));
}

// Clears a character block that exists already in place rather than leaking
// it, or allocates it; false when the allocation fails.
template <typename Record> bool ClearOrAllocateBlock(Record*& pBlock, size_t uiBytes)
{
    // uiBytes matters only on this path and has to equal MAX_CHARS records, the size the other
    // path allocates.
    if (pBlock != nullptr)
    {
        std::memset(static_cast<void*>(pBlock), 0, uiBytes);
    }
    else
    {
        // The trailing parentheses zero the new records, so both paths hand back a cleared block;
        // nothrow turns a failed allocation into null instead of an exception.
        pBlock = new (std::nothrow) Record[MAX_CHARS]();
    }
    return pBlock != nullptr;
}
} // namespace

GameplayInitHooks& GetGameplayInitHooks()
{
    return gHooks;
}

// ---- the character blocks ----------------------------------------------

bool AllocateStatusChars(GameStatus* pStatus)
{
    if (!ClearOrAllocateBlock(pStatus->Char, PC_BLOCK_SIZE))
    {
        pStatus->CharSlot = 0;
        DEBUG_MSG("AllocateStatusChars: ERROR - MemAlloc pStatus->Char failed");
        return false;
    }
    // The clear of the image wiped this placeholder, so it is set again even when the block was
    // only reused.
    pStatus->CharSlot = 1;

    // If this second block fails, the first stays allocated with its placeholder at 1;
    // FreeStatusChars releases whichever exists.
    if (!ClearOrAllocateBlock(pStatus->XChar, XCHAR_BLOCK_SIZE))
    {
        pStatus->XCharSlot = 0;
        DEBUG_MSG("AllocateStatusChars: ERROR - MemAlloc pStatus->XChar failed");
        return false;
    }
    pStatus->XCharSlot = 1;
    return true;
}

// Nulling the pointers makes a repeated call harmless and lets AllocateStatusChars see that it
// must allocate afresh.
void FreeStatusChars(GameStatus* pStatus)
{
    delete[] pStatus->Char;
    delete[] pStatus->XChar;
    pStatus->Char = nullptr;
    pStatus->XChar = nullptr;
    pStatus->CharSlot = 0;
    pStatus->XCharSlot = 0;
}

// With fFreeFirst false the existing blocks are kept and zeroed in place, so pointers to them stay
// valid; with true they are replaced and old pointers dangle. The image is cleared before the
// allocation because that step writes the two placeholders into it.
bool ResetGameStatus(bool fFreeFirst)
{
    if (fFreeFirst)
    {
        FreeStatusChars(&gStatus);
    }
    ClearStatusImage(&gStatus);
    return AllocateStatusChars(&gStatus);
}

const char* MissingGameplayInitHook(const GameplayInitHooks& hooks)
{
    // Listed in the order the struct declares them, which decides the name reported first. A hook
    // added to the struct needs a row here too, or its absence goes unnoticed.
    const std::pair<bool, const char*> SET[] = {
        {hooks.CreateQuoteManager != nullptr, "CreateQuoteManager"},
        {hooks.DestroyQuoteManager != nullptr, "DestroyQuoteManager"},
        {hooks.ClearQuoteQueues != nullptr, "ClearQuoteQueues"},
        {hooks.CreateGameTimer != nullptr, "CreateGameTimer"},
        {hooks.DestroyGameTimer != nullptr, "DestroyGameTimer"},
        {hooks.FreeMessageBoxLines != nullptr, "FreeMessageBoxLines"},
        {hooks.ClearQueuedCombatAction != nullptr, "ClearQueuedCombatAction"},
        {hooks.SetSaveName != nullptr, "SetSaveName"},
        {hooks.InitNewGameTables != nullptr, "InitNewGameTables"},
    };
    for (const auto& [fSet, zName] : SET)
        if (!fSet)
            return zName;
    return "";
}

// ---- the running state -------------------------------------------------

bool InitRuntimeState()
{
    // This overwrites the manager and timer pointers without destroying them, so a state already
    // running has to pass through ReleaseRuntimeState first. It also zeroes the database counts,
    // so the databases have to be loaded after it.
    gXStatus = GameXStatus{};
    if (gHooks.CreateQuoteManager != nullptr)
        gXStatus.pQuoteManager = gHooks.CreateQuoteManager();
    else
        ReportMissingSeam("Conversation.CreateQuoteManager");
    if (gHooks.CreateGameTimer != nullptr)
        gXStatus.pAutoSaveTimer = gHooks.CreateGameTimer(AUTOSAVE_INTERVAL_SECONDS);
    else
        ReportMissingSeam("Level.CreateGameTimer");
    // The party speaks through the quote manager and saves on the timer: the
    // game cannot run without them.
    return gXStatus.pQuoteManager != nullptr && gXStatus.pAutoSaveTimer != nullptr;
}

// Each pointer is nulled whether or not its destroy hook was there, so a second call finds nothing
// to destroy.
void ReleaseRuntimeState()
{
    if (gXStatus.pQuoteManager != nullptr)
    {
        if (gHooks.DestroyQuoteManager != nullptr)
            gHooks.DestroyQuoteManager(gXStatus.pQuoteManager);
        else
            ReportMissingSeam("Conversation.DestroyQuoteManager");
    }
    gXStatus.pQuoteManager = nullptr;
    if (gXStatus.pAutoSaveTimer != nullptr)
    {
        if (gHooks.DestroyGameTimer != nullptr)
            gHooks.DestroyGameTimer(gXStatus.pAutoSaveTimer);
        else
            ReportMissingSeam("Level.DestroyGameTimer");
    }
    gXStatus.pAutoSaveTimer = nullptr;
}

// The quote manager and the autosave timer are kept across a load; only the manager's queues are
// emptied.
void ResetRuntimeForLoad()
{
    std::memset(gXStatus.ubSpellCastState, 0, sizeof(gXStatus.ubSpellCastState));
    if (gXStatus.pQuoteManager != nullptr)
    {
        if (gHooks.ClearQuoteQueues != nullptr)
            gHooks.ClearQuoteQueues(gXStatus.pQuoteManager);
        else
            ReportMissingSeam("Conversation.ClearQuoteQueues");
    }
    gXStatus.fGameBegun = 0;
    gXStatus.fAutoSavePending = 0;
}

// ---- a new game ----------------------------------------------------------

void InitPartyFormation(PartyFormation* pFormation)
{
    std::memset(pFormation, 0, sizeof(*pFormation));
    // Filling the signed bytes with -1 marks each place as empty; zero would name character slot
    // 0.
    std::memset(pFormation->bOccupantChar, -1, sizeof(pFormation->bOccupantChar));
    for (FormationSlotEntry& entry : pFormation->SlotEntry)
    {
        entry.bQuadrant = -1;
        entry.bPrevQuadrant = -1;
        entry.bSlot = -1;
        entry.bFacing = 4;
    }
}

namespace
{
// A new item of the number, one of it, into the party inventory.
void GiveStartingItem(INT32 iItemNo)
{
    PCItem item;
    InitNewItem(&item, UINT32(iItemNo), true, true, true);
    item.ubCount = 1;
    AddItemToPartyInventory(&item, false, false);
}
} // namespace

// An allocation failure does not stop the reset: the image still gets its starting values, and the
// result tells the caller that the character blocks are incomplete.
bool InitNewGameStatus()
{
    const bool fAllocated = ResetGameStatus(true);
    if (gHooks.FreeMessageBoxLines != nullptr)
        gHooks.FreeMessageBoxLines();
    else
        ReportMissingSeam("MainScreen.FreeMessageBoxLines");
    ClearPCItemRecord(&gStatus.CursorItem);
    for (PCItem& item : gStatus.PartyItem)
    {
        ClearPCItemRecord(&item);
    }
    // Works on the inventory just cleared; a number listed twice, such as 335, is added by two
    // separate calls.
    for (INT32 iItemNo : STARTING_ITEMS)
    {
        if (iItemNo != -1)
        {
            GiveStartingItem(iItemNo);
        }
    }
    gStatus.uiPartyGold = NEW_GAME_GOLD;
    if (fAllocated)
    {
        // The search starts from -1, before slot 0, and is skipped when the character blocks could
        // not be allocated.
        gStatus.iSelectedCharacter = NextPartySlot(FILTER_REQUIRED, FILTER_REQUIRED, -1);
    }
    else
    {
        gStatus.iSelectedCharacter = BAD_INDEX;
    }
    gStatus.iCurrentLevel = -1;
    InitPartyFormation(&gStatus.Formation);
    InitPartyFormation(&gXStatus.RequestedFormation);
    for (INT32& iPlace : gStatus.iPartyOrder)
    {
        iPlace = -1;
    }
    return fAllocated;
}

void StartNewGame(bool fResetScreen, const char16_t* wzName)
{
    gStatus.fGameStarted = 1;
    // A null name leaves the single-save flag and the save name as they were.
    if (wzName != nullptr)
    {
        gStatus.fSingleSaveGame = 1;
        if (gHooks.SetSaveName != nullptr)
            gHooks.SetSaveName(wzName);
        else
            ReportMissingSeam("FrontEnd.SetSaveName");
    }
    gStatus.uiDifficulty = gConfig.uiDifficulty;
    gXStatus.fGameBegun = 1;
    gStatus.uiTimeOfDay = NEW_GAME_TIME_OF_DAY;
    gStatus.uiDayNumber = 1;
    // The screen loop's own state: end the current screen, then ask for the
    // screen the new game opens on.
    if (fResetScreen)
    {
        gfExitCurrentScreen = true;
    }
    ResetNPCTable();
    JournalInit();
    if (gHooks.InitNewGameTables != nullptr)
        gHooks.InitNewGameTables();
    else
        ReportMissingSeam("Conversation.InitNewGameTables");
    gNextScreen.iScreenId = CUTSCENE_PICKER_SCREEN;
}

// ---- per-slot records ------------------------------------------------------

void ResetRPCRecord(INT32 iSlot)
{
    // The slot indexes the RPC array directly, so a number outside 0 to MAX_CHARS - 1 is ignored.
    if (iSlot < 0 || iSlot >= INT32(MAX_CHARS))
    {
        return;
    }
    RPCRecord& rpc = gXStatus.RPC[iSlot];
    rpc = RPCRecord{};
    const PCRecord* pPC = PartyPC(iSlot);
    // A slot without a character gets face 2, the same as one whose condition is too bad to act.
    const INT32 iFace = pPC != nullptr && pPC->uiWorstCondition < WORST_CONDITION_UNABLE ? 1 : 2;
    const UINT32 uiNow = ClockAfter(0);

    rpc.iWord1 = -1;
    rpc.iWord3 = -1;
    rpc.iWord4 = 6;
    rpc.uiClock5 = uiNow;
    rpc.iWord7 = -1;
    rpc.iConditionFace[0] = iFace;
    rpc.iConditionFace[1] = iFace;
    rpc.uiClock8 = uiNow;
    // Each slot draws its own delay: a draw of 1200, for example, gives a first blink 6200 ms from
    // now.
    rpc.uiBlinkClock = ClockAfter(5000 + Random(5000));
    rpc.iWord11 = -1;
    rpc.ubByte13 = 144;
    rpc.iWord16 = -1;
    rpc.iWord17 = -1;
    rpc.uiClock19 = uiNow;
    rpc.uiClock21 = uiNow;
}

// Empty slots are reset as well. The two target words belong to no slot, so resetting a single
// record leaves them alone.
void ResetRPCRecords()
{
    for (INT32 i = 0; i < INT32(MAX_CHARS); ++i)
    {
        ResetRPCRecord(i);
    }
    gXStatus.iTargetWord[0] = -1;
    gXStatus.iTargetWord[1] = -1;
}

void ResetXCharRecord(INT32 iSlot)
{
    XCharRecord* pXChar = PartyXChar(iSlot);
    if (pXChar == nullptr)
    {
        return;
    }
    std::memset(pXChar, 0, sizeof(*pXChar));
    pXChar->fOccupied = 1;
    // Byte 117 lies inside the combat action block (at its byte 8).
    const INT32 iZero = 0;
    // Copied bytewise because offset 117 is not aligned for a 32-bit write.
    std::memcpy(reinterpret_cast<UINT8*>(pXChar) + 117, &iZero, sizeof(iZero));
    pXChar->ubCombatActionKind = 255;
    // These live item pointers sit outside the cleared record and would otherwise keep pointing at
    // the former action's items. The index has no check of its own here and relies on the null
    // return above.
    gXStatus.XCharLink[iSlot] = XCharLinks{};
    if (gHooks.ClearQueuedCombatAction != nullptr)
        gHooks.ClearQueuedCombatAction(iSlot);
    else
        ReportMissingSeam("Combat.ClearQueuedCombatAction");
}
