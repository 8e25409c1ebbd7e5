// The changing state of the triggers in the level status: "TRIG" (every
// trigger), "LOCK" and "LCKS" (locks and traps: the static status file's
// form and the saved game's), "TRES" (treasure tables, static status only).

#include <cstring>
#include <memory>
#include <string>

#include "game/GameplayInit.h"
#include "game/ItemManager.h"
#include "game/LoadSaveGame.h"
#include "game/Search.h"
#include "level/TimedEvent.h"
#include "level/Trigger.h"
#include "level/TriggerVariables.h"
#include "platform/LittleEndian.h"
#include "render/3dapi.h"

namespace
{
// Forms 1 to 5 are accepted on reading, while saving writes only form 5. Form 5 alone carries a
// trigger count and a name; the others are matched to triggers by position.
constexpr UINT8 TRIG_FORM_FIRST = 1;
constexpr UINT8 TRIG_FORM_NAMED = 5;
constexpr UINT8 TRIG_FORM_EXTRA_WORD = 3;
constexpr UINT8 TRIG_FORM_WITH_CONTAINER = 2;
constexpr UINT8 DOOR_FORM_BYTES = 1;
constexpr UINT8 DOOR_FORM_WORD = 2;
constexpr UINT16 DOOR_WORD_FLAGS2 = 0x100;
constexpr UINT16 DOOR_WORD_KEY = 0x200;
constexpr UINT32 DOOR_FLAG_BITS = 8;
constexpr float CLOSE_TIMER_SCALE = 1000.0f;
// Above this fraction the stored value is held at 64000, which keeps fraction x 1000 within 16
// bits.
constexpr float CLOSE_TIMER_CAP_FRACTION = 64.0f;
constexpr UINT16 CLOSE_TIMER_CAP = 64000;
constexpr float DEFAULT_DOOR_SECONDS = 10.0f;
constexpr UINT32 LOCK_CHUNK_VERSION = 2;
constexpr UINT32 LOCK_ENTRY_VERSION = 2;
constexpr UINT32 TRES_VERSION = 1;

// ---- little-endian writing and reading through the chunk file ---------------------
class Writer
{
  public:
    explicit Writer(CChunkFile* pFile) : m_pFile(pFile) {}
    void U8(UINT8 v) { Put(&v, 1); }
    void U16(UINT16 v)
    {
        UINT8 b[2];
        PutLE16(b, v);
        Put(b, 2);
    }
    void U32(UINT32 v)
    {
        UINT8 b[4];
        PutLE32(b, v);
        Put(b, 4);
    }
    void S32(INT32 v) { U32(static_cast<UINT32>(v)); }
    // Writes exactly uiWidth bytes, padded with zeros. At most uiWidth - 1 characters are copied,
    // so the field always ends in a zero: width 8 stores "abcdefghij" as "abcdefg". uiWidth must
    // be at least 1.
    void Name(const char* zName, size_t uiWidth)
    {
        std::string field(uiWidth, '\0');
        std::memcpy(field.data(), zName, ::strnlen(zName, uiWidth - 1));
        Put(field.data(), static_cast<UINT32>(uiWidth));
    }
    // The first failure sticks and later writes are skipped, so a caller can write a whole record
    // and ask Ok() once at the end.
    void Put(const void* p, UINT32 uiCount)
    {
        if (m_fOk && !m_pFile->Write(p, uiCount))
            m_fOk = false;
    }
    bool Ok() const { return m_fOk; }

  private:
    CChunkFile* m_pFile;
    bool m_fOk = true;
};

class Reader
{
  public:
    explicit Reader(CChunkFile* pFile) : m_pFile(pFile) {}
    // After a failure the target is filled with zeros, on this call and on later ones. Values read
    // past the end are therefore 0 and not leftovers, but Ok() must be checked before they are
    // relied on.
    bool Get(void* p, UINT32 uiCount)
    {
        if (m_fOk && !m_pFile->Read(p, uiCount))
            m_fOk = false;
        if (!m_fOk)
            std::memset(p, 0, uiCount);
        return m_fOk;
    }
    UINT8 U8()
    {
        UINT8 v = 0;
        Get(&v, 1);
        return v;
    }
    UINT16 U16()
    {
        UINT8 b[2];
        Get(b, 2);
        return GetLE16(b);
    }
    UINT32 U32()
    {
        UINT8 b[4];
        Get(b, 4);
        return GetLE32(b);
    }
    INT32 S32() { return static_cast<INT32>(U32()); }
    std::string Name(UINT32 uiWidth)
    {
        std::string field(uiWidth, '\0');
        Get(field.data(), uiWidth);
        // Cut at the first zero; a field without one keeps its full width.
        field.resize(::strnlen(field.c_str(), uiWidth));
        return field;
    }
    bool Ok() const { return m_fOk; }
    bool AtEnd() const { return m_pFile->GetChunkBytesLeft() == 0; }
    // For LoadItem, which reads from the chunk file directly. Its failures do not reach m_fOk, so
    // its result has to be checked separately.
    CChunkFile* File() { return m_pFile; }

  private:
    CChunkFile* m_pFile;
    bool m_fOk = true;
};

// The world's trigger list holds untyped pointers; each entry must be a Trigger.
Trigger* AsTrigger(void* p)
{
    return static_cast<Trigger*>(p);
}

// A record of a trigger the world lacks is read into one of these and
// dropped; the id counter is left as it was.
struct TemporaryTrigger
{
    // uiKeptId is declared before pTrigger and so is initialized first: the counter is read before
    // the new Trigger can move it.
    TemporaryTrigger() : uiKeptId(gStatus.uiNextTriggerID), pTrigger(new Trigger())
    {
        gStatus.uiNextTriggerID = uiKeptId;
    }
    UINT32 uiKeptId;
    std::unique_ptr<Trigger> pTrigger;
};

Trigger* FindInWorld(World* pWorld, const std::string& name)
{
    // An empty name matches nothing, so an unnamed record does not land on an unnamed trigger.
    // With duplicate names the first in the list wins.
    if (pWorld == nullptr || name.empty())
        return nullptr;
    for (void* p : pWorld->plsTriggers)
        if (name == AsTrigger(p)->zName)
            return AsTrigger(p);
    return nullptr;
}

// ---- TRIG ----------------------------------------------------------------------------
bool WritePile(Writer& w, const ITEM_STRUCT* pHead)
{
    for (const ITEM_STRUCT* p = pHead; p != nullptr; p = p->pNext)
    {
        // The link is changed in a copy only: in the file NextSlot is just 1 or 0, telling whether
        // another item follows.
        ItemStructRecord record = *p;
        record.NextSlot = p->pNext != nullptr ? 1 : 0;
        UINT8 bytes[ITEM_STRUCT_SIZE];
        ItemStructToBytes(record, bytes);
        w.Put(bytes, ITEM_STRUCT_SIZE);
    }
    return w.Ok();
}

// 0 is kept for "no timer running", hence the 1 that is added: a fraction of 0 is stored as 1, and
// 0.25 as 251.
UINT16 CloseTimerValue(const Trigger* t)
{
    if (t->m_lData1 == 0 || t->m_pEvent == nullptr || !IsTimedEventListed(t->m_pEvent))
        return 0;
    const float flFraction = TimedEventFraction(t->m_pEvent);
    if (flFraction > CLOSE_TIMER_CAP_FRACTION)
        return CLOSE_TIMER_CAP;
    return static_cast<UINT16>(std::max(flFraction, 0.0f) * CLOSE_TIMER_SCALE + 1.0f);
}

// The field order here is the file format; ReadTriggerRecord must read the same fields in the same
// order. The total count is repeated in each record, as there is no header before the first.
void WriteTriggerRecord(Writer& w, const Trigger* t, UINT32 uiCount)
{
    w.U8(TRIG_FORM_NAMED);
    w.U32(uiCount);
    w.Name(t->zName, TRIGGER_NAME_SIZE);
    w.U32(t->ulFlags);
    w.U8(t->ubState);
    w.U8(static_cast<UINT8>(t->bStateStep));
    w.U16(static_cast<UINT16>(t->sCurrentAction));
    w.U8(t->ubActionState);
    w.S32(t->iRequiredItem);
    w.U8(t->m_pActionData != nullptr ? 1 : 0);
    if (t->m_pActionData != nullptr)
    {
        // Data that is not a door's is stored as its kind byte alone.
        w.U8(t->m_pActionData->ubKind);
        if (const DoorActionData* pDoor = t->Door(); pDoor != nullptr)
        {
            w.U8(DOOR_FORM_WORD);
            UINT16 usFlags = pDoor->ubFlags;
            if ((pDoor->ubFlags2 & DOOR_FLAGS2_FILE) != 0)
                usFlags |= DOOR_WORD_FLAGS2;
            // ReadDoorState does not look at this bit; it takes the key from the item word written
            // below.
            if (pDoor->sKeyItem != 0)
                usFlags |= DOOR_WORD_KEY;
            w.U16(usFlags);
            w.U16(CloseTimerValue(t));
            w.U16(static_cast<UINT16>(pDoor->sKeyItem));
        }
    }
    // One byte tells whether a pile follows, and the pile marks its own end through NextSlot.
    w.U8(t->pContainer != nullptr ? 1 : 0);
    if (t->pContainer != nullptr)
        WritePile(w, t->pContainer);
    w.U8(t->fContainerFilled);
    w.S32(t->iSeed);
    w.S32(t->iGold);
    w.S32(t->iMissileValue);
}

// The door's close timer runs on from where it was saved.
void RestoreCloseTimer(Trigger* t, UINT16 usTimer)
{
    if (t->m_lData1 == 0 || usTimer == 0)
        return;
    // A negative m_lData1 means the default of 10 seconds; a positive one is the number of seconds
    // itself.
    const float flSeconds = t->m_lData1 < 0 ? DEFAULT_DOOR_SECONDS : static_cast<float>(t->m_lData1);
    TimedEvent* pEvent = StartTriggerEvent(t, EVENT_DOOR_CLOSE, flSeconds, true);
    // The stored value is the fraction x 1000 plus 1: taking the 1 off
    // again keeps the timer where it was across any number of saves.
    if (pEvent != nullptr)
        pEvent->timer.SetElapsedFraction(static_cast<float>(usTimer - 1) / CLOSE_TIMER_SCALE);
}

void ReadDoorState(Reader& r, Trigger* t)
{
    DoorActionData* pDoor = t->Door();
    // A trigger without door data gets some here, replacing any other kind, so that the record's
    // bytes have somewhere to go and the reading stays in step.
    if (pDoor == nullptr)
    {
        pDoor = new DoorActionData();
        delete t->m_pActionData;
        t->m_pActionData = pDoor;
    }
    const UINT8 ubForm = r.U8();
    UINT16 usTimer = 0;
    if (ubForm == DOOR_FORM_BYTES)
    {
        // The older form has one byte per flag, lowest bit first: 1, 0, 1 and then five zeros give
        // 0x05. A ninth byte holds the file bit of ubFlags2. This form has no timer, so usTimer
        // stays 0.
        pDoor->ubFlags = 0;
        for (UINT32 bit = 0; bit < DOOR_FLAG_BITS; ++bit)
            if (r.U8() != 0)
                pDoor->ubFlags |= static_cast<UINT8>(1u << bit);
        if (r.U8() != 0)
            pDoor->ubFlags2 |= DOOR_FLAGS2_FILE;
        else
            pDoor->ubFlags2 &= static_cast<UINT8>(~DOOR_FLAGS2_FILE);
    }
    else
    {
        const UINT16 usFlags = r.U16();
        // The cast keeps the low eight bits, which are ubFlags; the bits from 0x100 up are the
        // extra ones of the word form. Only the file bit of ubFlags2 is stored, and its other bits
        // are left alone.
        pDoor->ubFlags = static_cast<UINT8>(usFlags);
        if ((usFlags & DOOR_WORD_FLAGS2) != 0)
            pDoor->ubFlags2 |= DOOR_FLAGS2_FILE;
        else
            pDoor->ubFlags2 &= static_cast<UINT8>(~DOOR_FLAGS2_FILE);
        usTimer = r.U16();
    }
    pDoor->sKeyItem = static_cast<INT16>(r.U16());
    // A record that broke off starts no timer.
    if (r.Ok())
        RestoreCloseTimer(t, usTimer);
}

// Reads what follows the form byte and, in form 5, the count and name, which LoadTriggerStates has
// already taken. False means that the position in the file can no longer be relied on.
bool ReadTriggerRecord(Reader& r, Trigger* t, UINT8 ubForm)
{
    t->ulFlags = r.U32();
    t->ubState = r.U8();
    t->bStateStep = static_cast<INT8>(r.U8());
    t->sCurrentAction = static_cast<INT16>(r.U16());
    t->ubActionState = r.U8();
    t->iRequiredItem = r.S32();
    if (!r.Ok())
        return false;
    if ((t->ulFlags & TF_SEARCHED) != 0)
        RemoveSearchableTrigger(t);
    if (r.U8() != 0)
    {
        const UINT8 ubKind = r.U8();
        // Other kinds have nothing after the kind byte, which matches what WriteTriggerRecord
        // stores.
        if (ubKind == ACTION_DATA_DOOR)
            ReadDoorState(r, t);
    }
    // Form 1 ends before the container.
    if (ubForm >= TRIG_FORM_WITH_CONTAINER)
    {
        if (r.U8() != 0 && r.Ok())
        {
            ITEM_STRUCT* pPile = LoadItem(*r.File(), false, gfMasterStatus);
            if (pPile == nullptr)
                return false;
            // The old pile is freed only once the new one has loaded, so a failed read leaves the
            // trigger with the pile it had.
            if (t->pContainer != nullptr)
                FreeItemPile(t->pContainer);
            t->pContainer = pPile;
        }
        t->fContainerFilled = r.U8();
        t->iSeed = r.S32();
        t->iGold = r.S32();
        t->iMissileValue = r.S32();
        // This form has one more word, which is read and dropped so that the next record starts at
        // the right place.
        if (ubForm == TRIG_FORM_EXTRA_WORD)
            r.U32();
    }
    return r.Ok();
}

// ---- LOCK, LCKS --------------------------------------------------------------------
bool HasLock(const Trigger* t)
{
    return t->lock.iKind != LOCK_NONE;
}

void WriteLockEntry(Writer& w, const Trigger* t, bool fMaster)
{
    const TriggerLock& lock = t->lock;
    w.Name(t->zName, TRIGGER_NAME_SIZE);
    w.U32(LOCK_ENTRY_VERSION);
    // The master form describes the lock in full, with kind, difficulty, trap type and key item.
    // The other holds only what play changes: opened, combination, steps and last detection.
    if (fMaster)
    {
        w.S32(lock.iKind);
        w.S32(lock.iDifficulty);
        w.U8(lock.fOpened);
        w.Put(lock.aubCombination, LOCK_COMBINATION_SIZE);
        w.S32(lock.iTrapType);
        w.S32(lock.iKeyItem);
        w.S32(lock.iSteps);
    }
    else
    {
        w.U8(lock.fOpened);
        w.Put(lock.aubCombination, LOCK_COMBINATION_SIZE);
        w.S32(lock.iSteps);
        w.S32(lock.iLastDetected);
    }
}

// The caller has already read the name. fStaticForm must match the fMaster that the entry was
// written with, as the two layouts differ from the first field on.
void ReadLockEntry(Reader& r, Trigger* t, bool fStaticForm)
{
    TriggerLock& lock = t->lock;
    const UINT32 uiVersion = r.U32();
    // Entries before version 2 lack the last field of either form; the trigger then keeps the
    // value it had.
    const bool fLast = uiVersion >= LOCK_ENTRY_VERSION;
    if (fStaticForm)
    {
        lock.iKind = r.S32();
        lock.iDifficulty = r.S32();
        lock.fOpened = r.U8();
        r.Get(lock.aubCombination, LOCK_COMBINATION_SIZE);
        lock.iTrapType = r.S32();
        lock.iKeyItem = r.S32();
        if (fLast)
            lock.iSteps = r.S32();
        if (gfMasterStatus && r.Ok())
            t->ResetLock();
    }
    else
    {
        lock.fOpened = r.U8();
        r.Get(lock.aubCombination, LOCK_COMBINATION_SIZE);
        lock.iSteps = r.S32();
        if (fLast)
            lock.iLastDetected = r.S32();
    }
    // Each pin is held to 0 to 3 by its low two bits, so a stored 5 becomes 1.
    for (UINT8& pin : lock.aubCombination)
        pin &= 0x3;
    DoorActionData* pDoor = t->Door();
    // A locked door without a key of its own takes its key state from the lock. A door that
    // already asks for a real item keeps that item.
    if (pDoor != nullptr && HasLock(t) &&
        ((pDoor->ubFlags & DOOR_NEEDS_KEY) == 0 || pDoor->sKeyItem == -1))
    {
        if (lock.fOpened == 0)
            pDoor->ubFlags |= DOOR_NEEDS_KEY;
        else
            pDoor->ubFlags &= static_cast<UINT8>(~DOOR_NEEDS_KEY);
        pDoor->sKeyItem = static_cast<INT16>(lock.iKeyItem);
    }
}
} // namespace

bool SaveTriggerStates(World* pWorld, CChunkFile* pFile)
{
    if (pWorld == nullptr)
        return false;
    Writer w(pFile);
    // An empty trigger list writes nothing and still succeeds.
    const UINT32 uiCount = static_cast<UINT32>(pWorld->plsTriggers.size());
    for (void* p : pWorld->plsTriggers)
        WriteTriggerRecord(w, AsTrigger(p), uiCount);
    return w.Ok();
}

bool LoadTriggerStates(World* pWorld, CChunkFile* pFile)
{
    if (pWorld == nullptr)
        return false;
    Reader r(pFile);
    // Starts as the number of triggers here; a form 5 record replaces it with the count it was
    // saved with. A chunk with more records than this world has triggers is thus still read to its
    // end.
    UINT32 uiLimit = static_cast<UINT32>(pWorld->plsTriggers.size());
    size_t uiNext = 0;
    for (UINT32 i = 0; i < uiLimit && !r.AtEnd(); ++i)
    {
        const UINT8 ubForm = r.U8();
        // An unknown form byte ends the loading without failing it: the triggers read so far keep
        // their state and the result is true.
        if (!r.Ok() || ubForm < TRIG_FORM_FIRST || ubForm > TRIG_FORM_NAMED)
            break;
        Trigger* pTarget = nullptr;
        TemporaryTrigger* pTemporary = nullptr;
        std::unique_ptr<TemporaryTrigger> temporary;
        if (ubForm == TRIG_FORM_NAMED)
        {
            // The name must be read even when no trigger matches it, because the rest of the
            // record follows directly.
            uiLimit = r.U32();
            pTarget = FindInWorld(pWorld, r.Name(TRIGGER_NAME_SIZE));
        }
        else if (uiNext < pWorld->plsTriggers.size())
            pTarget = AsTrigger(pWorld->plsTriggers[uiNext++]);
        if (!r.Ok())
            return false;
        // The record has no length field, so the only way past one without a trigger is to read it
        // into a temporary. That temporary is freed at the end of this round.
        if (pTarget == nullptr)
        {
            temporary = std::make_unique<TemporaryTrigger>();
            pTemporary = temporary.get();
            pTarget = pTemporary->pTrigger.get();
        }
        if (!ReadTriggerRecord(r, pTarget, ubForm))
            return false;
    }
    return true;
}

bool SaveLockStates(World* pWorld, CChunkFile* pFile, bool fMaster)
{
    if (pWorld == nullptr)
        return false;
    Writer w(pFile);
    // Counted in a pass of its own because the number stands before the entries. Both passes must
    // use the same test, or the count would not match.
    UINT32 uiCount = 0;
    for (void* p : pWorld->plsTriggers)
        uiCount += HasLock(AsTrigger(p)) ? 1 : 0;
    w.U32(LOCK_CHUNK_VERSION);
    w.U32(uiCount);
    // LoadLockStates uses this word to choose the entry layout.
    w.U32(fMaster ? 1 : 0);
    for (void* p : pWorld->plsTriggers)
        if (HasLock(AsTrigger(p)))
            WriteLockEntry(w, AsTrigger(p), fMaster);
    return w.Ok();
}

bool LoadLockStates(World* pWorld, CChunkFile* pFile)
{
    if (pWorld == nullptr)
        return false;
    Reader r(pFile);
    const UINT32 uiVersion = r.U32();
    const UINT32 uiCount = r.U32();
    // The word is read first, so it is consumed whatever the version; a chunk below version 2 then
    // counts as the static form.
    const bool fStaticForm = r.U32() != 0 || uiVersion < LOCK_CHUNK_VERSION;
    // A count beyond the entries there fails at the first one missing.
    for (UINT32 i = 0; i < uiCount && r.Ok(); ++i)
    {
        Trigger* pTarget = FindInWorld(pWorld, r.Name(TRIGGER_NAME_SIZE));
        std::unique_ptr<TemporaryTrigger> temporary;
        // As in LoadTriggerStates, an entry without its trigger is still read in full so that the
        // next one lines up.
        if (pTarget == nullptr)
        {
            temporary = std::make_unique<TemporaryTrigger>();
            pTarget = temporary->pTrigger.get();
        }
        ReadLockEntry(r, pTarget, fStaticForm);
    }
    return r.Ok();
}

bool SaveTreasureTables(World* pWorld, CChunkFile* pFile)
{
    if (pWorld == nullptr)
        return false;
    Writer w(pFile);
    // Only triggers that name a table are stored, so loading leaves the tables of the others as
    // they were.
    UINT32 uiCount = 0;
    for (void* p : pWorld->plsTriggers)
        uiCount += AsTrigger(p)->zTreasureTable[0] != '\0' ? 1 : 0;
    w.U32(TRES_VERSION);
    w.U32(uiCount);
    for (void* p : pWorld->plsTriggers)
    {
        const Trigger* t = AsTrigger(p);
        if (t->zTreasureTable[0] == '\0')
            continue;
        w.Name(t->zName, TRIGGER_NAME_SIZE);
        w.Name(t->zTreasureTable, TRIGGER_TABLE_SIZE);
    }
    return w.Ok();
}

bool LoadTreasureTables(World* pWorld, CChunkFile* pFile)
{
    if (pWorld == nullptr)
        return false;
    Reader r(pFile);
    // The version word is skipped without a check.
    r.U32();
    const UINT32 uiCount = r.U32();
    for (UINT32 i = 0; i < uiCount && r.Ok(); ++i)
    {
        Trigger* pTarget = FindInWorld(pWorld, r.Name(TRIGGER_NAME_SIZE));
        // Read before the target is tested, so an entry for an absent trigger is still consumed.
        const std::string table = r.Name(TRIGGER_TABLE_SIZE);
        // An entry that broke off is not applied. The copy is cut to the size of the field and
        // always ends in a zero.
        if (pTarget != nullptr && r.Ok())
            std::snprintf(pTarget->zTreasureTable, sizeof(pTarget->zTreasureTable), "%s",
                          table.c_str());
    }
    return r.Ok();
}

// Ties each chunk to its save function, its load function and a test of whether there is anything
// to write. The functions ask for the world when they run, so registering does not need a level to
// be loaded.
void RegisterTriggerSaveChunks()
{
    RegisterSaveChunkOwner(
        SaveChunkPlace::LevelStatus,
        {MakeChunkID("TRIG"), [](CChunkFile* p) { return SaveTriggerStates(GetWorld(), p); },
         [](CChunkFile* p) { return LoadTriggerStates(GetWorld(), p); },
         []() { return GetWorld() != nullptr && !GetWorld()->plsTriggers.empty(); }, nullptr});
    // LCKS and LOCK share one loader, because the word in the chunk tells the two forms apart.
    // They differ in the place they belong to and in the last argument of the save.
    RegisterSaveChunkOwner(
        SaveChunkPlace::LevelStatus,
        {MakeChunkID("LCKS"), [](CChunkFile* p) { return SaveLockStates(GetWorld(), p, false); },
         [](CChunkFile* p) { return LoadLockStates(GetWorld(), p); },
         []() { return GetWorld() != nullptr; }, nullptr});
    RegisterSaveChunkOwner(
        SaveChunkPlace::MasterStatus,
        {MakeChunkID("LOCK"), [](CChunkFile* p) { return SaveLockStates(GetWorld(), p, true); },
         [](CChunkFile* p) { return LoadLockStates(GetWorld(), p); },
         []() { return GetWorld() != nullptr; }, nullptr});
    RegisterSaveChunkOwner(
        SaveChunkPlace::MasterStatus,
        {MakeChunkID("TRES"), [](CChunkFile* p) { return SaveTreasureTables(GetWorld(), p); },
         [](CChunkFile* p) { return LoadTreasureTables(GetWorld(), p); },
         []() { return GetWorld() != nullptr; }, nullptr});
    // The variables belong to the game as a whole and not to a level, so they do not depend on a
    // world; an empty table writes no chunk.
    RegisterSaveChunkOwner(SaveChunkPlace::Game,
                           {MakeChunkID("TVAR"), SaveTriggerVariables,
                            [](CChunkFile* p)
                            {
                                // The table is cleared by the load before it reads.
                                return LoadTriggerVariables(p);
                            },
                            []() { return TriggerVariableCount() != 0; }, nullptr});
}
