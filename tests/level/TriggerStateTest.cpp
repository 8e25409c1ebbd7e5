// The saved state of the triggers: "TRIG", "LOCK"/"LCKS" and "TRES" byte by
// byte, their round trips, and bodies cut short or with counts beyond them.

#include "TriggerTestSupport.h"

#include "game/LoadSaveGame.h"

namespace triggertest
{
namespace
{
// Builds a trigger by hand and lists it in the world, so a test can save and load it without a
// level file. The name is set twice, in the trigger's own zName and through setName. The list
// entry matters too, since the older record forms are matched by list order and not by name.
Trigger* Named(World& world, const char* zName)
{
    auto* t = new Trigger();
    FormatText(t->zName, sizeof(t->zName), "%s", zName);
    t->setName(zName);
    t->pWorld = &world;
    world.plsTriggers.push_back(t);
    return t;
}

// SaveChunk and LoadChunk take a plain function of the chunk file alone, so these wrappers supply
// the current world.
bool SaveTrig(CChunkFile* p)
{
    return SaveTriggerStates(GetWorld(), p);
}
bool LoadTrig(CChunkFile* p)
{
    return LoadTriggerStates(GetWorld(), p);
}
bool SaveLcks(CChunkFile* p)
{
    return SaveLockStates(GetWorld(), p, false);
}
// The true argument picks the longer static form of the lock chunk, while SaveLcks passes false
// for the form of a played level.
bool SaveLock(CChunkFile* p)
{
    return SaveLockStates(GetWorld(), p, true);
}
bool LoadLocks(CChunkFile* p)
{
    return LoadLockStates(GetWorld(), p);
}
bool SaveTres(CChunkFile* p)
{
    return SaveTreasureTables(GetWorld(), p);
}
bool LoadTres(CChunkFile* p)
{
    return LoadTreasureTables(GetWorld(), p);
}

// Spells out the expected body by hand, so a change in field order or width shows here even when
// saving and loading still agree with each other.
TEST_F(TriggerTest, ATriggerRecordIsWrittenFieldByField)
{
    Trigger* t = Named(m_world, "DOOR");
    t->ulFlags = 0x12345678;
    t->ubState = 1;
    // A step of -1 is one byte in the file and must appear as 0xFF.
    t->bStateStep = -1;
    t->sCurrentAction = 44;
    t->ubActionState = 3;
    t->iRequiredItem = 77;
    auto* pDoor = new DoorActionData();
    pDoor->ubFlags = 0x45;
    pDoor->ubFlags2 = DOOR_FLAGS2_FILE;
    pDoor->sKeyItem = 9;
    t->m_pActionData = pDoor;
    t->iSeed = 1234;
    t->iGold = 56;
    t->iMissileValue = 3;
    const std::vector<UINT8> body = SaveChunk(SaveTrig);
    fixtures::ByteWriter w;
    // The form byte 5 comes first, then the record count, then the name in a fixed 128 bytes. The
    // first record's flags therefore start at offset 133.
    w.U8(5).U32(1).FixedString("DOOR", 128).U32(0x12345678).U8(1).U8(0xFF).U16(44).U8(3).I32(77);
    // Both sets of door flags share one 16-bit word: 0x45 from ubFlags, with 0x100 and 0x200
    // standing for ubFlags2.
    w.U8(1).U8(ACTION_DATA_DOOR).U8(2).U16(0x45 | 0x100 | 0x200).U16(0).U16(9);
    w.U8(0).U8(0).I32(1234).I32(56).I32(3);
    EXPECT_EQ(body, w.Data());
}

TEST_F(TriggerTest, TriggerStatesRoundTripByNameAndExtraRecordsAreDropped)
{
    Trigger* a = Named(m_world, "ALPHA");
    Trigger* b = Named(m_world, "BETA");
    a->ulFlags |= TF_HAS_FIRED;
    a->ubState = 2;
    b->sCurrentAction = 12;
    b->iGold = 40;
    const std::vector<UINT8> body = SaveChunk(SaveTrig);
    // Saved with a third trigger the level no longer has, in another order.
    Trigger* pExtra = Named(m_world, "GAMMA");
    pExtra->ubState = 9;
    std::vector<UINT8> three = SaveChunk(SaveTrig);
    // Deleting the trigger also takes it out of the world's list, which is why two entries are
    // expected after the load.
    delete pExtra;
    // The saved values are overwritten first, so the checks below can pass only if the load brings
    // them back.
    a->ulFlags = TF_ENABLED;
    a->ubState = 0;
    b->sCurrentAction = 0;
    b->iGold = 0;
    ASSERT_TRUE(LoadChunk(three, LoadTrig));
    EXPECT_NE(a->ulFlags & TF_HAS_FIRED, 0u);
    EXPECT_EQ(a->ubState, 2);
    EXPECT_EQ(b->sCurrentAction, 12);
    EXPECT_EQ(b->iGold, 40);
    EXPECT_EQ(m_world.plsTriggers.size(), 2u);
    // A record without a matching trigger is read past and must not create one.
    EXPECT_EQ(FindTrigger("GAMMA"), nullptr);
    EXPECT_EQ(UINT32{gStatus.uiNextTriggerID}, 4u);
    ASSERT_TRUE(LoadChunk(body, LoadTrig));
}

// Forms 1 and 3 carry neither a count nor names, so the first record goes to FIRST and the second
// to SECOND. Reordering the two Named calls would swap their data.
TEST_F(TriggerTest, OlderRecordFormsApplyInListOrder)
{
    Trigger* a = Named(m_world, "FIRST");
    Trigger* b = Named(m_world, "SECOND");
    a->m_pActionData = new DoorActionData();
    fixtures::ByteWriter w;
    // Form 1: the six fields and a door of form 1 (nine flag bytes).
    w.U8(1).U32(TF_ENABLED | TF_FIRED).U8(1).U8(1).U16(2).U8(2).I32(-1);
    w.U8(1).U8(ACTION_DATA_DOOR).U8(1).U8(1).U8(0).U8(1).U8(0).U8(0).U8(0).U8(1).U8(0).U8(1);
    w.U16(static_cast<UINT16>(-1));
    // Form 3: with the container fields and an extra word.
    w.U8(3).U32(TF_ENABLED).U8(0).U8(1).U16(7).U8(1).I32(5).U8(0);
    w.U8(0).U8(1).I32(11).I32(22).I32(33).U32(0xDEAD);
    ASSERT_TRUE(LoadChunk(w.Data(), LoadTrig));
    ASSERT_NE(a->Door(), nullptr);
    // The first, third and seventh flag bytes are set, and they become bits 0x1, 0x4 and 0x40.
    EXPECT_EQ(a->Door()->ubFlags, 0x1 | 0x4 | 0x40);
    EXPECT_EQ(a->Door()->ubFlags2 & DOOR_FLAGS2_FILE, DOOR_FLAGS2_FILE);
    EXPECT_TRUE(a->IsDoorOpen());
    EXPECT_EQ(b->sCurrentAction, 7);
    EXPECT_EQ(b->iRequiredItem, 5);
    EXPECT_EQ(b->fContainerFilled, 1);
    EXPECT_EQ(b->iMissileValue, 33);
}

TEST_F(TriggerTest, BadTriggerChunksAreRefusedWithoutHarm)
{
    Trigger* a = Named(m_world, "ONLY");
    a->m_pActionData = new DoorActionData();
    const std::vector<UINT8> good = SaveChunk(SaveTrig);
    // The cuts fall inside the count, inside the first record's current action (offsets 139 and
    // 140) and one byte before the end. A record that has begun but does not finish must fail the
    // load.
    for (size_t uiCut : {size_t(3), size_t(140), good.size() - 1})
    {
        std::vector<UINT8> cut(good.begin(), good.begin() + long(uiCut));
        EXPECT_FALSE(LoadChunk(cut, LoadTrig)) << uiCut;
    }
    // A form byte outside 1 to 5 ends the records.
    EXPECT_TRUE(LoadChunk({9, 1, 2, 3}, LoadTrig));
    // A count far beyond the records: the records there are read, no more.
    std::vector<UINT8> lying = good;
    // Bytes 1 to 4 hold the count in little-endian order, so it becomes 0x00FFFFFF. Running out of
    // data exactly between two records counts as the end and not as an error.
    lying[1] = lying[2] = lying[3] = 0xFF;
    EXPECT_TRUE(LoadChunk(lying, LoadTrig));
    EXPECT_TRUE(LoadChunk({}, LoadTrig));
}

// Saves and loads the same half-run timer five times. The clock stands still inside the loop, so
// any movement of the fraction would come from rounding that adds up from save to save.
TEST_F(TriggerTest, ADoorSavedWithItsTimerPartWayKeepsItAcrossSaves)
{
    Trigger* t = PropTrigger("CLOSER", TRIGGER_KIND_SWITCH, 1);
    t->m_pActionData = new DoorActionData();
    t->m_lData1 = 10;
    t->Fire(-1);
    ASSERT_NE(t->m_pEvent, nullptr);
    // Four of the timer's ten seconds pass, which gives the fraction 0.4 expected below.
    Seconds(4);
    for (int i = 0; i < 5; ++i)
    {
        const std::vector<UINT8> body = SaveChunk(SaveTrig);
        // The event must leave the global list before it is deleted, or the list would keep a
        // dangling pointer. Clearing the member then proves that the load made a new event.
        RemoveTimedEvent(t->m_pEvent);
        delete t->m_pEvent;
        t->m_pEvent = nullptr;
        ASSERT_TRUE(LoadChunk(body, LoadTrig));
        ASSERT_NE(t->m_pEvent, nullptr);
        EXPECT_TRUE(IsTimedEventListed(t->m_pEvent));
        EXPECT_NEAR(TimedEventFraction(t->m_pEvent), 0.4f, 0.0011f) << "save " << i;
    }
    EXPECT_EQ(t->m_pEvent->sKind, EVENT_DOOR_CLOSE);
}

TEST_F(TriggerTest, LocksRoundTripInBothFormsAndGiveTheDoorItsKey)
{
    Trigger* t = Named(m_world, "VAULT");
    t->lock = {LOCK_LOCK, 3, 1, {1, 2, 3, 0, 1, 2, 3, 0}, 7, 55, 4, 100};
    auto* pDoor = new DoorActionData();
    t->m_pActionData = pDoor;
    // PLAIN has no lock and is left out, so the count in the second word is 1.
    Named(m_world, "PLAIN");
    const std::vector<UINT8> saved = SaveChunk(SaveLcks);
    fixtures::ByteWriter w;
    w.U32(2).U32(1).U32(0).FixedString("VAULT", 128).U32(2).U8(1);
    w.Bytes(t->lock.aubCombination, 8).I32(4).I32(100);
    EXPECT_EQ(saved, w.Data());
    const std::vector<UINT8> master = SaveChunk(SaveLock);
    // The static form is 173 bytes against 161 for the other: three more 32-bit words for the one
    // lock.
    EXPECT_EQ(master.size(), 12u + 128 + 4 + 4 + 4 + 1 + 8 + 4 + 4 + 4);

    // Difficulty and key item are kept here because the shorter form does not carry them. The
    // door's key 55 therefore comes from the lock already in the level, while the opened state,
    // combination and steps come from the chunk.
    t->lock = {LOCK_LOCK, 3, 0, {}, 7, 55, 0, -1};
    ASSERT_TRUE(LoadChunk(saved, LoadLocks));
    EXPECT_EQ(t->lock.fOpened, 1);
    EXPECT_EQ(t->lock.iSteps, 4);
    EXPECT_EQ(t->lock.iLastDetected, 100);
    EXPECT_EQ(t->lock.aubCombination[2], 3);
    EXPECT_EQ(pDoor->sKeyItem, 55);
    EXPECT_EQ(pDoor->ubFlags & DOOR_NEEDS_KEY, 0);

    // The static status file's form rolls a new lock.
    t->lock = {};
    // The loader looks at this global to tell a static status file from a saved game. It is put
    // back before the checks so that later loads are not affected.
    gfMasterStatus = true;
    EXPECT_TRUE(LoadChunk(master, LoadLocks));
    gfMasterStatus = false;
    EXPECT_EQ(t->lock.iKind, LOCK_LOCK);
    EXPECT_EQ(t->lock.iKeyItem, 55);
    EXPECT_EQ(t->lock.fOpened, 0);
    // The saved lock had 4 steps left and was open, but the new one starts closed with the 8 steps
    // of difficulty 3.
    EXPECT_EQ(t->lock.iSteps, 8);
    EXPECT_EQ(t->lock.iLastDetected, -1);
    EXPECT_NE(pDoor->ubFlags & DOOR_NEEDS_KEY, 0);
}

TEST_F(TriggerTest, LockAndTreasureChunksCutShortOrLyingAreRefused)
{
    Trigger* t = Named(m_world, "BOX");
    t->lock.iKind = LOCK_TRAP;
    FormatText(t->zTreasureTable, sizeof(t->zTreasureTable), "GOLDEN");
    const std::vector<UINT8> locks = SaveChunk(SaveLcks);
    const std::vector<UINT8> tables = SaveChunk(SaveTres);
    fixtures::ByteWriter w;
    // A treasure body is two words, the second being the count, followed by a 128-byte name and a
    // 256-byte table name for each entry.
    w.U32(1).U32(1).FixedString("BOX", 128).FixedString("GOLDEN", 256);
    EXPECT_EQ(tables, w.Data());
    t->zTreasureTable[0] = '\0';
    ASSERT_TRUE(LoadChunk(tables, LoadTres));
    EXPECT_STREQ(t->zTreasureTable, "GOLDEN");

    const std::pair<std::vector<UINT8>, bool (*)(CChunkFile*)> cases[] = {
        {locks, LoadLocks}, {tables, LoadTres}};
    for (const auto& [body, pfnLoad] : cases)
    {
        std::vector<UINT8> cut(body.begin(), body.end() - 3);
        EXPECT_FALSE(LoadChunk(cut, pfnLoad));
        std::vector<UINT8> lying = body;
        // Offsets 4 to 7 hold the count in both bodies, which becomes 0x00FFFFFF. Unlike the
        // trigger chunk, these two must refuse a count larger than their data.
        lying[4] = lying[5] = lying[6] = 0xFF;
        EXPECT_FALSE(LoadChunk(lying, pfnLoad));
    }
    // An entry of a trigger the level lacks is read and dropped.
    t->zName[0] = 'X';
    t->zTreasureTable[0] = '\0';
    EXPECT_TRUE(LoadChunk(tables, LoadTres));
    EXPECT_TRUE(LoadChunk(locks, LoadLocks));
    EXPECT_EQ(t->zTreasureTable[0], '\0');
}

TEST_F(TriggerTest, TheChunkOwnersAreRegisteredAtTheirPlaces)
{
    // The owner list is global. It is cleared before the test to drop earlier registrations and
    // again at the end to leave none behind.
    ClearSaveChunkOwners();
    RegisterTriggerSaveChunks();
    auto ids = [](SaveChunkPlace place)
    {
        std::vector<UINT32> out;
        for (const SaveChunkOwner& owner : SaveChunkOwners(place))
            out.push_back(owner.uiChunkID);
        return out;
    };
    // Comparing whole vectors also fixes the order of registration and rules out extra owners.
    EXPECT_EQ(ids(SaveChunkPlace::LevelStatus),
              (std::vector<UINT32>{MakeChunkID("TRIG"), MakeChunkID("LCKS")}));
    EXPECT_EQ(ids(SaveChunkPlace::MasterStatus),
              (std::vector<UINT32>{MakeChunkID("LOCK"), MakeChunkID("TRES")}));
    EXPECT_EQ(ids(SaveChunkPlace::Game), (std::vector<UINT32>{MakeChunkID("TVAR")}));
    // No variable, no TVAR; no trigger, no TRIG.
    for (const SaveChunkOwner& owner : SaveChunkOwners(SaveChunkPlace::Game))
        EXPECT_FALSE(owner.pfnShouldWrite());
    for (const SaveChunkOwner& owner : SaveChunkOwners(SaveChunkPlace::LevelStatus))
    {
        if (owner.uiChunkID == MakeChunkID("TRIG"))
        {
            EXPECT_FALSE(owner.pfnShouldWrite());
        }
    }
    ClearSaveChunkOwners();
}
} // namespace
} // namespace triggertest
