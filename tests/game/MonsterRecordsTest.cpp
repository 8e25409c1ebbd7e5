// The monster and group records: fields at their stored offsets, stored
// images of exactly the record size, shorter images with zero tails, and
// images with a species, count or id out of range refused.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "RecordFieldCheck.h"
#include "game/GameplayInit.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"

namespace
{
using MR = MonsterInfoRecord;
using GR = MonsterGroupRecord;

// Each line gives a field, its byte offset and its size. Many offsets are odd, such as 23 for
// vPosition, so the record has to stay packed: one byte of padding would shift every later field.
// Arrays are checked at both ends, which fixes their stride and length: SpellEffect[11] sits at
// 271 + 11 * 17 = 458, and its 17 bytes end at 475, where bMods begins. Inserting or resizing a
// field breaks the layout of stored images.
TEST(MonsterRecords, MonsterInfoFieldsSitAtTheirStoredOffsets)
{
    recordcheck::ExpectFieldsAtOffsets<MR>({
        RECORD_FIELD(MR, uiMonsterID, 0, 4),
        RECORD_FIELD(MR, uiGroupID, 4, 4),
        RECORD_FIELD(MR, uiSpecies, 8, 4),
        RECORD_FIELD(MR, p3DSlot, 12, 4),
        RECORD_FIELD(MR, pCombatSlot, 16, 4),
        RECORD_FIELD(MR, fActive, 20, 1),
        RECORD_FIELD(MR, ubDisposition, 22, 1),
        RECORD_FIELD(MR, vPosition[0], 23, 4),
        RECORD_FIELD(MR, vPosition[2], 31, 4),
        RECORD_FIELD(MR, flHeading, 35, 4),
        RECORD_FIELD(MR, uiHPMax, 39, 4),
        RECORD_FIELD(MR, uiHP, 43, 4),
        RECORD_FIELD(MR, uiStaminaMax, 47, 4),
        RECORD_FIELD(MR, uiStamina, 51, 4),
        RECORD_FIELD(MR, iNoiseKind, 67, 4),
        RECORD_FIELD(MR, flRegen[0], 71, 4),
        RECORD_FIELD(MR, flRegen[3], 83, 4),
        RECORD_FIELD(MR, uiCondition[0], 87, 4),
        RECORD_FIELD(MR, uiCondition[19], 163, 4),
        RECORD_FIELD(MR, Enchantment[0], 167, 12),
        RECORD_FIELD(MR, Enchantment[7], 251, 12),
        RECORD_FIELD(MR, uiWorstCondition, 263, 4),
        RECORD_FIELD(MR, uiConditionStrength, 267, 4),
        RECORD_FIELD(MR, SpellEffect[0], 271, 17),
        RECORD_FIELD(MR, SpellEffect[11], 458, 17),
        RECORD_FIELD(MR, bMods, 475, 103),
        RECORD_FIELD(MR, uiFatigueLevel, 578, 4),
        RECORD_FIELD(MR, ubAttribute[0], 583, 1),
        RECORD_FIELD(MR, ubAttribute[4], 587, 1),
        RECORD_FIELD(MR, ubDependencyBits, 588, 1),
        RECORD_FIELD(MR, fMotionless, 590, 1),
        RECORD_FIELD(MR, flSize, 591, 4),
        RECORD_FIELD(MR, ubMoveFlags, 597, 1),
        RECORD_FIELD(MR, PartySight.fSeesParty, 650, 1),
        RECORD_FIELD(MR, PartySight.iTimeSeen, 654, 4),
        RECORD_FIELD(MR, PartySight.vTargetEye[0], 658, 4),
        RECORD_FIELD(MR, PartySight.vTargetEye[2], 666, 4),
        RECORD_FIELD(MR, PartySight.vOwnEye[0], 670, 4),
        RECORD_FIELD(MR, PartySight.vOwnEye[2], 678, 4),
        RECORD_FIELD(MR, PartySight.fSpellLine, 682, 1),
        RECORD_FIELD(MR, PartySight.fSighted, 683, 1),
        RECORD_FIELD(MR, plsVisMonToMonSlot, 694, 4),
        RECORD_FIELD(MR, Target[0], 698, 1),
        RECORD_FIELD(MR, Target[31], 729, 1),
        RECORD_FIELD(MR, iSummoned, 730, 4),
        RECORD_FIELD(MR, iCombatAction, 737, 4),
        RECORD_FIELD(MR, ActionData[0], 745, 1),
        RECORD_FIELD(MR, ActionData[7], 752, 1),
        RECORD_FIELD(MR, iNPCNode, 753, 4),
        RECORD_FIELD(MR, iMoveMode, 765, 4),
        RECORD_FIELD(MR, ubSkin, 769, 1),
        RECORD_FIELD(MR, ubTimeCounter[0], 770, 1),
        RECORD_FIELD(MR, ubTimeCounter[1], 771, 1),
        RECORD_FIELD(MR, Killer[0], 772, 1),
        RECORD_FIELD(MR, Killer[51], 823, 1),
        RECORD_FIELD(MR, vPrevPosition[0], 824, 4),
        RECORD_FIELD(MR, vPrevPosition[2], 832, 4),
        RECORD_FIELD(MR, iMasterID, 836, 4),
        RECORD_FIELD(MR, Awareness.ubState, 844, 1),
        RECORD_FIELD(MR, Awareness.iTimeChanged, 852, 4),
        RECORD_FIELD(MR, Awareness.vFirst[0], 856, 4),
        RECORD_FIELD(MR, Awareness.vFirst[2], 864, 4),
        RECORD_FIELD(MR, Awareness.vSecond[0], 868, 4),
        RECORD_FIELD(MR, Awareness.vSecond[2], 876, 4),
        RECORD_FIELD(MR, Awareness.ubFlag, 880, 1),
        RECORD_FIELD(MR, ubPlacementFlags[0], 889, 1),
        RECORD_FIELD(MR, ubPlacementFlags[3], 892, 1),
        RECORD_FIELD(MR, fShootsMissiles, 893, 1),
        RECORD_FIELD(MR, ubReserved900[160], 1060, 1),
    });
}

// The same check for the group record. The last follower id sits at 167 + 3 * 4 = 179, and the
// reserved tail runs from 212 to 298. The tests of stored images below index raw bytes by these
// offsets, so the two must agree.
TEST(MonsterRecords, GroupFieldsSitAtTheirStoredOffsets)
{
    recordcheck::ExpectFieldsAtOffsets<GR>({
        RECORD_FIELD(GR, uiGroupID, 0, 4),
        RECORD_FIELD(GR, uiNumMonsters, 4, 4),
        RECORD_FIELD(GR, plsMonsterIDListSlot, 8, 4),
        RECORD_FIELD(GR, uiCountA, 12, 4),
        RECORD_FIELD(GR, uiCountB, 16, 4),
        RECORD_FIELD(GR, uiNumAble, 20, 4),
        RECORD_FIELD(GR, uiSpecies, 24, 4),
        RECORD_FIELD(GR, vCentre[0], 28, 4),
        RECORD_FIELD(GR, vCentre[2], 36, 4),
        RECORD_FIELD(GR, fActive, 40, 1),
        RECORD_FIELD(GR, fInCombat, 41, 1),
        RECORD_FIELD(GR, ubDisposition, 42, 1),
        RECORD_FIELD(GR, ubState, 43, 1),
        RECORD_FIELD(GR, fIdentified, 44, 1),
        RECORD_FIELD(GR, fCounted, 45, 1),
        RECORD_FIELD(GR, iReserved, 47, 4),
        RECORD_FIELD(GR, iGroupTarget, 155, 4),
        RECORD_FIELD(GR, uiLeaderID, 159, 4),
        RECORD_FIELD(GR, uiFollowedGroupID, 163, 4),
        RECORD_FIELD(GR, uiFollowerGroupIDs[0], 167, 4),
        RECORD_FIELD(GR, uiFollowerGroupIDs[3], 179, 4),
        RECORD_FIELD(GR, vAnchor[0], 183, 4),
        RECORD_FIELD(GR, vAnchor[2], 191, 4),
        RECORD_FIELD(GR, fGenerated, 195, 1),
        RECORD_FIELD(GR, uiVersion, 196, 4),
        RECORD_FIELD(GR, fGaveUpChase, 200, 1),
        RECORD_FIELD(GR, ubChaseCount, 201, 1),
        RECORD_FIELD(GR, fPacified, 202, 1),
        RECORD_FIELD(GR, uiDispositionTime, 203, 4),
        RECORD_FIELD(GR, uiCreationTime, 207, 4),
        RECORD_FIELD(GR, fGeneratorReleased, 211, 1),
        RECORD_FIELD(GR, ubReserved212[0], 212, 1),
        RECORD_FIELD(GR, ubReserved212[86], 298, 1),
    });
}

// Sets the species count to 40 for each test, so 39 is the last species accepted and 40 the first
// refused. The count is global, so the old value is put back afterwards.
class StoredMonsterRecords : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_uiSavedCount = gXStatus.uiMonstersInDatabase;
        gXStatus.uiMonstersInDatabase = 40;
    }
    void TearDown() override { gXStatus.uiMonstersInDatabase = m_uiSavedCount; }

    UINT32 m_uiSavedCount = 0;
};

TEST_F(StoredMonsterRecords, MonsterImageIsTheRecordWithPlaceholdersForItsLinks)
{
    MonsterInfoEntry monster{};
    // Four different bytes show the byte order: the lowest, 0x04, must come first in the image and
    // 0x01 fourth.
    monster.uiMonsterID = 0x01020304;
    monster.uiSpecies = 7;
    monster.uiHP = 55;
    // Any non-null pointer will do, since the image holds only a mark that an object exists. The
    // monster's own address serves and is never used as a Monster here.
    monster.p3D = reinterpret_cast<Monster*>(&monster);
    // Filled with 0xEE so that a byte the store skips shows up. The zeros expected at 16, 694 and
    // 1060 must therefore have been written.
    std::vector<UINT8> image(MONSTER_INFO_RECORD_SIZE, 0xEE);
    StoreMonsterInfoRecord(&monster, image.data());
    EXPECT_EQ(image[0], 0x04);
    EXPECT_EQ(image[3], 0x01);
    EXPECT_EQ(image[8], 7);
    EXPECT_EQ(image[12], 1); // a 3D object exists
    EXPECT_EQ(image[16], 0); // no combat record
    EXPECT_EQ(image[694], 0);
    EXPECT_EQ(image[43], 55);
    EXPECT_EQ(image[1060], 0);
}

TEST_F(StoredMonsterRecords, ShorterMonsterImageLoadsWithAZeroTailAndNoLinks)
{
    MonsterInfoEntry stored{};
    stored.uiMonsterID = 9;
    stored.uiSpecies = 3;
    stored.fActive = 1;
    stored.fInCombat = 1;
    stored.p3DSlot = 1;
    stored.iMasterID = -1;
    // This byte lies at offset 900 + 93 = 993, inside the record but beyond the 900 bytes that the
    // load is told of.
    stored.ubReserved900[93] = 0x5A;
    std::vector<UINT8> image(MONSTER_INFO_RECORD_SIZE);
    // The entry is cast to its record base, so only the stored layout is copied, not the live
    // pointers the entry adds.
    std::memcpy(image.data(), static_cast<MonsterInfoRecord*>(&stored), image.size());

    MonsterInfoEntry loaded{};
    // The buffer is full size, but the load is given 900 bytes. iMasterID at 836 must survive,
    // while anything from 900 on must read as zero even though the buffer holds data there.
    ASSERT_TRUE(LoadMonsterInfoRecord(image.data(), 900, &loaded));
    // The unary plus makes a temporary copy of the value. The test macros take their arguments by
    // reference, and a reference can't bind to a misaligned field of a packed record.
    EXPECT_EQ(+loaded.uiMonsterID, 9u);
    EXPECT_EQ(+loaded.iMasterID, -1);
    EXPECT_EQ(+loaded.ubReserved900[93], 0); // past the stored 900 bytes
    // Activity, combat and the 3D link belong to a running game, so the load clears them although
    // the image had each of them set to 1.
    EXPECT_EQ(+loaded.fActive, 0);
    EXPECT_EQ(+loaded.fInCombat, 0);
    EXPECT_EQ(+loaded.p3DSlot, 0u);
    EXPECT_EQ(+loaded.p3D, nullptr);
}

// One way to break a good image: a label for the failure message, the size to claim and a change
// to the record. The change is a plain function pointer, so its lambdas can't capture anything.
struct RefusedImage
{
    const char* zName;
    UINT32 uiSize;
    void (*spoil)(MonsterInfoRecord&);
};

TEST_F(StoredMonsterRecords, MonsterImagesOutOfRangeAreRefused)
{
    // The limits are tested at their first bad value: species 40 with 40 in the database, and
    // condition 20 where the indices run from 0 to 19. The first case leaves the record valid, so
    // only its size can cause the refusal.
    const RefusedImage cases[] = {
        {"longer than the record", MONSTER_INFO_RECORD_SIZE + 1, [](MonsterInfoRecord&) {}},
        {"id 0", MONSTER_INFO_RECORD_SIZE, [](MonsterInfoRecord& r) { r.uiMonsterID = 0; }},
        {"species past the database", MONSTER_INFO_RECORD_SIZE,
         [](MonsterInfoRecord& r) { r.uiSpecies = 40; }},
        {"species past the cache", MONSTER_INFO_RECORD_SIZE,
         [](MonsterInfoRecord& r) { r.uiSpecies = 0xFFFFFFFF; }},
        {"worst condition past the conditions", MONSTER_INFO_RECORD_SIZE,
         [](MonsterInfoRecord& r) { r.uiWorstCondition = 20; }},
    };
    for (const RefusedImage& c : cases)
    {
        SCOPED_TRACE(c.zName);
        // Every case starts from a fresh record that is valid up to the edge, with species 39, so
        // the one change made by spoil is the only reason to refuse it.
        MonsterInfoRecord record{};
        record.uiMonsterID = 5;
        record.uiSpecies = 39;
        c.spoil(record);
        // One byte larger than the record, so the case that claims an extra byte still points at
        // memory that exists.
        std::vector<UINT8> image(MONSTER_INFO_RECORD_SIZE + 1);
        std::memcpy(image.data(), &record, sizeof(record));
        MonsterInfoEntry loaded{};
        EXPECT_FALSE(LoadMonsterInfoRecord(image.data(), c.uiSize, &loaded));
        // A refused image must leave the entry as it was, so the id is still 0 and not the 5 in
        // the image.
        EXPECT_EQ(+loaded.uiMonsterID, 0u);
    }
}

TEST_F(StoredMonsterRecords, GroupImageRoundTripsAndRefusesOutOfRange)
{
    MonsterGroupEntry group{};
    group.uiGroupID = 12;
    // Nine members is the largest count accepted; the refused cases below try ten.
    group.uiNumMonsters = 9;
    group.uiSpecies = 39;
    group.uiFollowerGroupIDs[3] = 77;
    group.uiVersion = MONSTER_GROUP_VERSION;
    // The list is empty but exists. The 1 expected at byte 8 thus marks the presence of a list,
    // not the number of ids in it.
    group.plsMonsterIDList = ILCreate();
    std::vector<UINT8> image(MONSTER_GROUP_RECORD_SIZE);
    StoreMonsterGroupRecord(&group, image.data());
    // The image holds no pointer to the list, so the list can go as soon as the store returns.
    ILDestroy(group.plsMonsterIDList);
    EXPECT_EQ(image[8], 1);
    EXPECT_EQ(image[179], 77);
    // Byte 196 is the low byte of uiVersion, so this fails if MONSTER_GROUP_VERSION changes. Such
    // a change has to be deliberate, because the number is written into stored images.
    EXPECT_EQ(image[196], 3);

    MonsterGroupEntry loaded{};
    // The cut at 190 falls between the two fields checked: the last follower id ends at 179 + 4 =
    // 183 and is kept, while the version starts at 196 and reads as zero.
    ASSERT_TRUE(LoadMonsterGroupRecord(image.data(), 190, &loaded));
    EXPECT_EQ(+loaded.uiFollowerGroupIDs[3], 77u);
    EXPECT_EQ(+loaded.uiVersion, 0u); // beyond the 190 stored bytes
    EXPECT_EQ(+loaded.plsMonsterIDListSlot, 0u);
    EXPECT_EQ(+loaded.plsMonsterIDList, nullptr);

    struct Case
    {
        const char* zName;
        UINT32 uiSize;
        void (*spoil)(MonsterGroupRecord&);
    } const refused[] = {
        {"longer", MONSTER_GROUP_RECORD_SIZE + 1, [](MonsterGroupRecord&) {}},
        {"id 0", MONSTER_GROUP_RECORD_SIZE, [](MonsterGroupRecord& r) { r.uiGroupID = 0; }},
        {"ten members", MONSTER_GROUP_RECORD_SIZE,
         [](MonsterGroupRecord& r) { r.uiNumMonsters = 10; }},
        {"species", MONSTER_GROUP_RECORD_SIZE, [](MonsterGroupRecord& r) { r.uiSpecies = 40; }},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.zName);
        // Copies only the record part of the group, which is valid as it stands. The pointer to
        // the destroyed list belongs to the entry and is not carried over.
        MonsterGroupRecord record = group;
        c.spoil(record);
        std::vector<UINT8> bytes(MONSTER_GROUP_RECORD_SIZE + 1);
        std::memcpy(bytes.data(), &record, sizeof(record));
        EXPECT_FALSE(LoadMonsterGroupRecord(bytes.data(), c.uiSize, &loaded));
    }
}

// A fixed experience value other than zero wins over the computed one: 40 while the fixed value is
// 0, then 7. Attributes are the species value plus the monster's modifier, held within 1 to 125.
TEST(MonsterRecords, DerivedValuesOfASpecies)
{
    MonsterDBRecord species{};
    species.uiComputedXP = 40;
    EXPECT_EQ(MonsterXPValue(&species), 40u);
    species.uiFixedXP = 7;
    EXPECT_EQ(MonsterXPValue(&species), 7u);

    species.ubAttributes[2] = 120;
    species.ubAttributes[4] = 3;
    MonsterInfoRecord monster{};
    monster.bMods.ubMod[12 + 4] = 10;                     // attribute 2 takes character attribute 4
    // Stored as the byte 247 and read back as signed: 3 - 9 = -6, which is raised to 1. Read as
    // unsigned it would give 250 and end at the upper limit instead.
    monster.bMods.ubMod[12 + 6] = static_cast<UINT8>(-9); // attribute 4 takes attribute 6
    // 120 + 10 = 130, which is cut to 125.
    EXPECT_EQ(MonsterAttributeValue(&species, &monster, 2), 125);
    EXPECT_EQ(MonsterAttributeValue(&species, &monster, 4), 1);
}

TEST(MonsterRecords, SizeFollowsHitPointsWithinTheScaleRange)
{
    MonsterDBRecord species{};
    // The dice are a base, a count and a number of sides, so the range is 10 + 2 * 1 = 12 to 10 +
    // 2 * 6 = 22.
    species.HitPoints = Dice{10, 2, 6}; // 12..22
    // With a lower scale of 0 the last argument comes back unchanged. Scaling 15 within 12 to 22
    // over 0 to 2 would have given 0.6.
    EXPECT_FLOAT_EQ(ComputeMonsterSize(&species, 15, 0.0f, 2.0f, 1.25f), 1.25f);
    // Two one-sided dice always make 12, so the hit point range has no width to divide by. The
    // lower scale, 1.0, is expected here, not the last argument.
    species.HitPoints = Dice{10, 2, 1}; // cannot vary
    EXPECT_FLOAT_EQ(ComputeMonsterSize(&species, 12, 1.0f, 2.0f, 1.25f), 1.0f);
    species.HitPoints = Dice{10, 2, 6};
    // The result is checked against a band and not a single value, so the call is repeated. Top
    // hit points must land in the upper fifth of the scale range, 1.8 to 2.0, and never above it;
    // the small tolerance covers float rounding at the lower edge.
    for (int i = 0; i < 50; ++i)
    {
        float flSize = ComputeMonsterSize(&species, 22, 1.0f, 2.0f, 0.0f);
        EXPECT_GE(flSize, 1.8f - 0.0001f);
        EXPECT_LE(flSize, 2.0f);
    }
}
} // namespace
