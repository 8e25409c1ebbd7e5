// Source and target records: their stored images, the refusal of broken
// stored records, validity and the kind and side tests.

#include <gtest/gtest.h>

#include <cstring>

#include "MonsterTestSupport.h"
#include "combat/SourceTarget.h"
#include "platform/LittleEndian.h"

namespace
{
// Reads a stored field as signed, so the four bytes FF FF FF FF come back as -1, the value for no
// character or monster.
INT32 IntAt(const UINT8* p, UINT32 uiOffset)
{
    return static_cast<INT32>(GetLE32(p + uiOffset));
}

// Gives each field its own value, so two swapped fields cannot cancel out. The flags run from 1 to
// 7 in storage order, and the position values are exact in binary, which allows comparing floats
// for equality.
Source SampleSource()
{
    Source source;
    source.iType = SOURCE_TYPE_3D_POINT;
    source.iChar = 2;
    source.iMonsterID = 0x01020304;
    source.vPosition[0] = 1.5f;
    source.vPosition[1] = -2.25f;
    source.vPosition[2] = 1000.0f;
    source.fNoMisdirect = 1;
    source.fNameSelf = 2;
    source.fHasPosition = 3;
    source.fReflection = 4;
    source.fBackfire = 5;
    source.fFromBody = 6;
    source.fNoRetaliation = 7;
    source.ubItemPowerScore = 0xAB;
    return source;
}

// Pins the byte layout, which a round trip alone would not: storing and loading could move a field
// together and still agree. Type, character and monster id take bytes 0 to 11, the position 12 to
// 23, the flags 24 to 30 and the power score byte 31.
TEST(SourceTargetImages, SourceIsStoredFieldByFieldAtItsOffsets)
{
    // Four extra bytes and a fill of 0xEE reveal both a write past the end and a byte inside the
    // image that was never written.
    UINT8 image[SOURCE_IMAGE_SIZE + 4];
    std::memset(image, 0xEE, sizeof(image));
    StoreSource(SampleSource(), image);
    EXPECT_EQ(IntAt(image, 0), SOURCE_TYPE_3D_POINT);
    EXPECT_EQ(IntAt(image, 4), 2);
    EXPECT_EQ(IntAt(image, 8), 0x01020304);
    EXPECT_EQ(GetLEFloat(image + 12), 1.5f);
    EXPECT_EQ(GetLEFloat(image + 16), -2.25f);
    EXPECT_EQ(GetLEFloat(image + 20), 1000.0f);
    // Flag i sits at byte 24 + i and was given the value i + 1, so byte 26 has to hold 3.
    for (UINT32 i = 0; i < 7; ++i)
        EXPECT_EQ(image[24 + i], i + 1) << "flag byte " << 24 + i;
    EXPECT_EQ(image[31], 0xAB);
    // The reserved tail must be written as zeros, otherwise the stored image would carry whatever
    // the buffer held before.
    for (UINT32 i = 32; i < SOURCE_IMAGE_SIZE; ++i)
        EXPECT_EQ(image[i], 0) << "reserved byte " << i;
    // Nothing is written past the 52 bytes.
    EXPECT_EQ(image[SOURCE_IMAGE_SIZE], 0xEE);

    Source loaded;
    // Loading the same image has to rebuild an equal record, which also covers the fields through
    // the comparison operator.
    ASSERT_TRUE(LoadSource(image, &loaded, "test"));
    EXPECT_EQ(loaded, SampleSource());
}

// A pointer has no meaning once stored, so the image keeps a 1 or 0 at offset 28 instead. After
// loading, pPCItem is null and the caller has to find the item again.
TEST(SourceTargetImages, TargetKeepsOnlyWhetherAnItemWasNamed)
{
    PCItem item{};
    Target target;
    target.iType = TARGET_TYPE_ITEM;
    target.iChar = 7;
    target.iMonsterID = 77;
    target.iGroupID = 88;
    target.vPosition[0] = 3.0f;
    target.vPosition[1] = 4.0f;
    target.vPosition[2] = 5.0f;
    target.pPCItem = &item;
    UINT8 image[TARGET_IMAGE_SIZE + 4];
    std::memset(image, 0xEE, sizeof(image));
    StoreTarget(target, image);
    EXPECT_EQ(IntAt(image, 0), TARGET_TYPE_ITEM);
    EXPECT_EQ(IntAt(image, 4), 7);
    EXPECT_EQ(IntAt(image, 8), 77);
    EXPECT_EQ(IntAt(image, 12), 88);
    EXPECT_EQ(GetLEFloat(image + 16), 3.0f);
    EXPECT_EQ(GetLEFloat(image + 24), 5.0f);
    EXPECT_EQ(GetLE32(image + 28), 1u);
    EXPECT_EQ(image[TARGET_IMAGE_SIZE], 0xEE);

    Target loaded;
    ASSERT_TRUE(LoadTarget(image, &loaded, "test"));
    EXPECT_EQ(loaded.pPCItem, nullptr);
    // Putting the pointer back by hand lets the comparison below check the remaining fields in one
    // step.
    loaded.pPCItem = &item;
    EXPECT_EQ(loaded, target);

    target.pPCItem = nullptr;
    StoreTarget(target, image);
    EXPECT_EQ(GetLE32(image + 28), 0u);
}

// An empty record stores -1 in its character, monster and group fields, because 0 is a valid
// character slot; the bytes after them are zero.
TEST(SourceTargetImages, InitialisedRecordsStoreAsEmpty)
{
    UINT8 image[TARGET_IMAGE_SIZE];
    Target target;
    InitTarget(&target);
    StoreTarget(target, image);
    EXPECT_EQ(IntAt(image, 0), TARGET_TYPE_NONE);
    EXPECT_EQ(IntAt(image, 4), -1);
    EXPECT_EQ(IntAt(image, 8), -1);
    EXPECT_EQ(IntAt(image, 12), -1);
    for (UINT32 i = 16; i < TARGET_IMAGE_SIZE; ++i)
        EXPECT_EQ(image[i], 0);

    // Starts from a filled record, so a field that InitSource forgot would break the comparison
    // with a default one.
    Source source = SampleSource();
    InitSource(&source);
    EXPECT_EQ(source, Source{});
    EXPECT_EQ(source.iType, SOURCE_TYPE_NONE);
    EXPECT_EQ(source.iChar, -1);
    EXPECT_EQ(source.iMonsterID, -1);
}

struct StoredCase
{
    const char* zName;
    INT32 iType;
    // Used for both records of a case, so a bad slot has to be refused by source and target alike.
    INT32 iChar;
    bool fSourceOK;
    bool fTargetOK;
};

// Accepted ranges are 0 to 3 for source types, 0 to 9 for target types and -1 to 7 for character
// slots. A refused load returns false, leaves the record in its default state and writes a line
// saying so. Types 4 and 9 separate the two limits: the source is refused while the target loads.
TEST(SourceTargetImages, StoredTypesAndSlotsOutOfRangeAreRefused)
{
    const StoredCase cases[] = {
        {"no one", 0, -1, true, true},
        {"last source type", 3, 7, true, true},
        {"source type 4", 4, 0, false, true},
        {"last target type", 9, 0, false, true},
        {"target type 10", 10, 0, false, false},
        {"negative type", -1, 0, false, false},
        {"huge type", 0x7FFFFFFF, 0, false, false},
        {"slot 8", 1, 8, false, false},
        {"slot -2", 1, -2, false, false},
    };
    for (const StoredCase& c : cases)
    {
        SCOPED_TRACE(c.zName);
        // Created anew for each case, so a refusal logged earlier cannot satisfy a later one.
        fixtures::CapturedDebugOutput debug;
        UINT8 source[SOURCE_IMAGE_SIZE] = {};
        // The cast keeps the bit pattern, so a type of -1 is stored as 0xFFFFFFFF and has to be
        // caught when it is read back as signed.
        PutLE32(source, static_cast<UINT32>(c.iType));
        PutLE32(source + 4, static_cast<UINT32>(c.iChar));
        // A monster id that differs from the default -1 shows that a refused source is reset and
        // not left half filled.
        PutLE32(source + 8, 55);
        Source loadedSource;
        EXPECT_EQ(LoadSource(source, &loadedSource, "a monster"), c.fSourceOK);
        if (!c.fSourceOK)
        {
            EXPECT_EQ(loadedSource, Source{});
        }

        UINT8 target[TARGET_IMAGE_SIZE] = {};
        PutLE32(target, static_cast<UINT32>(c.iType));
        PutLE32(target + 4, static_cast<UINT32>(c.iChar));
        Target loadedTarget;
        EXPECT_EQ(LoadTarget(target, &loadedTarget, "a monster"), c.fTargetOK);
        if (!c.fTargetOK)
        {
            EXPECT_EQ(loadedTarget, Target{});
        }
        // Both loads share one capture, so one refusal is enough to expect the message, and a case
        // with none must stay silent.
        const bool fRefused = !c.fSourceOK || !c.fTargetOK;
        bool fLogged = false;
        for (const std::string& line : debug.Lines())
            fLogged = fLogged || line.find("refused") != std::string::npos;
        EXPECT_EQ(fLogged, fRefused);
    }
}

// A source turned into a point by a backfire still names its character. The second argument
// decides whether that origin counts, while the message palette follows the character either way.
TEST(SourceTargetQueries, RedirectedSourcesCountOnlyWhenAsked)
{
    fixtures::AssertionsThrow assertions;
    Source source;
    SetSourceCharacter(2, &source);
    EXPECT_TRUE(SourceIsCharacter(&source, false));
    EXPECT_FALSE(SourceIsMonster(&source, true));
    EXPECT_EQ(SourceMessagePalette(&source), PALETTE_CHAR_SOURCE);

    source.iType = SOURCE_TYPE_3D_POINT;
    source.fBackfire = 1;
    EXPECT_FALSE(SourceIsCharacter(&source, false));
    EXPECT_TRUE(SourceIsCharacter(&source, true));
    EXPECT_EQ(SourceMessagePalette(&source), PALETTE_CHAR_SOURCE);

    // A point source that names a character without being redirected is a
    // broken record.
    source.fBackfire = 0;
    EXPECT_THROW(SourceIsCharacter(&source, true), fixtures::AssertionFailure);

    // A point that names nobody is a normal source, such as a trap: the queries answer false
    // without asserting, and the palette is the general one.
    Source trap;
    InitSource(&trap);
    trap.iType = SOURCE_TYPE_3D_POINT;
    EXPECT_FALSE(SourceIsCharacter(&trap, true));
    EXPECT_FALSE(SourceIsMonster(&trap, true));
    EXPECT_EQ(SourceMessagePalette(&trap), PALETTE_OTHER_SOURCE);
    EXPECT_THROW(SetSourceCharacter(1, nullptr), fixtures::AssertionFailure);
}

// An empty target counts as valid, since some actions need none, but it fails each kind from
// TARGET_NEED_CHAR to TARGET_NEED_SELF. A null pointer is different: it matches nothing, not even
// TARGET_NEED_NONE.
TEST(SourceTargetQueries, AnEmptyTargetMatchesOnlyTheKindsThatNeedNothing)
{
    Target target;
    InitTarget(&target);
    EXPECT_TRUE(TargetIsValid(&target));
    EXPECT_FALSE(TargetIsValid(nullptr));
    EXPECT_TRUE(TargetMatchesKind(&target, TARGET_NEED_NONE));
    // A kind outside the known needs is treated like no need at all.
    EXPECT_TRUE(TargetMatchesKind(&target, 9));
    for (INT32 iKind = TARGET_NEED_CHAR; iKind <= TARGET_NEED_SELF; ++iKind)
        EXPECT_FALSE(TargetMatchesKind(&target, iKind)) << "kind " << iKind;
    EXPECT_FALSE(TargetMatchesKind(nullptr, TARGET_NEED_NONE));
    // Any records with the check off.
    EXPECT_TRUE(TargetOnWrongSide(nullptr, nullptr, false, true));
}

// ---- validity with party members, monsters and groups ------------------------------

class TargetValidity : public monsters::MonsterWorld
{
  protected:
    // A fixture member is built before SetUp and destroyed after TearDown, so the party in slot 2
    // is there for the whole test.
    monsters::PartyOfOne party;
};

// Living and dead are not opposites. A living target needs hit points and a worst condition below
// 18; a dead one needs the dead flag and must not be bound to a monster. A character with 0 hit
// points and no dead flag is therefore neither.
TEST_F(TargetValidity, CharactersLivingAndDead)
{
    PCRecord& pc = gStatus.Char[2];
    struct Case
    {
        const char* zName;
        UINT32 uiHP;
        UINT32 uiWorst;
        bool fDeadFlag;
        bool fBound;
        bool fLiving;
        bool fDead;
    };
    const Case cases[] = {
        {"healthy", 10, 0, false, false, true, false},
        {"worst 17", 10, 17, false, false, true, false},
        {"worst 18", 10, 18, false, false, false, false},
        {"no hit points", 0, 0, false, false, false, false},
        {"dead", 0, 18, true, false, false, true},
        {"dead and bound", 0, 18, true, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zName);
        // Each case sets the four inputs itself, so nothing carries over from the one before.
        pc.uiHP = c.uiHP;
        pc.uiWorstCondition = c.uiWorst;
        pc.uiCondition[COND_DEAD] = c.fDeadFlag ? 1 : 0;
        pc.uiCondition[COND_BOUND_TO_MONSTER] = c.fBound ? 1 : 0;
        Target living;
        living.iType = TARGET_TYPE_CHAR;
        living.iChar = 2;
        EXPECT_EQ(TargetIsValid(&living), c.fLiving);
        Target dead = living;
        dead.iType = TARGET_TYPE_DEAD_CHAR;
        EXPECT_EQ(TargetIsValid(&dead), c.fDead);
        EXPECT_EQ(TargetMatchesKind(&dead, TARGET_NEED_DEAD_CHAR), c.fDead);
        // CharIsDead has to agree with the target test, so a bound dead character does not count
        // as dead here either.
        EXPECT_EQ(CharIsDead(2), c.fDead);
    }
    Target empty;
    empty.iType = TARGET_TYPE_CHAR;
    empty.iChar = 4; // not occupied
    EXPECT_FALSE(TargetIsValid(&empty));
}

// Targets hold ids, not pointers, so each check looks the monster or group up again. A monster
// must be found, be active and have hit points left; the steps below remove one condition at a
// time.
TEST_F(TargetValidity, MonstersAndGroupsMustStillBeThere)
{
    DefineSpecies(1);
    MonsterGroupEntry* pGroup = CreateGroup(1, 1, Vector3{0, 0, 0}, false, false, false);
    ASSERT_NE(pGroup, nullptr);
    MonsterInfoEntry* pMonster = Member(pGroup, 0);
    ASSERT_NE(pMonster, nullptr);
    pMonster->fActive = 1;
    pGroup->fActive = 1;

    Target monster;
    monster.iType = TARGET_TYPE_MONSTER;
    monster.iMonsterID = static_cast<INT32>(pMonster->uiMonsterID);
    Target group;
    group.iType = TARGET_TYPE_GROUP;
    group.iGroupID = static_cast<INT32>(pGroup->uiGroupID);
    EXPECT_TRUE(TargetIsValid(&monster));
    EXPECT_TRUE(TargetMatchesKind(&monster, TARGET_NEED_MONSTER));
    // Kinds do not overlap: naming a single monster does not satisfy a need for a group.
    EXPECT_FALSE(TargetMatchesKind(&monster, TARGET_NEED_GROUP));
    EXPECT_TRUE(TargetIsValid(&group));
    EXPECT_TRUE(TargetMatchesKind(&group, TARGET_NEED_GROUP));

    // Dying: no hit points while its death cycle still plays.
    pMonster->uiHP = 0;
    EXPECT_FALSE(TargetIsValid(&monster));
    // Restored so that the next refusal can only come from the inactive flag.
    pMonster->uiHP = 5;
    pMonster->fActive = 0;
    EXPECT_FALSE(TargetIsValid(&monster));
    pMonster->fActive = 1;

    // Gone from the lists: its id resolves to nothing.
    Target stranger = monster;
    stranger.iMonsterID = 99999;
    EXPECT_FALSE(TargetIsValid(&stranger));

    // A group whose members are all gone, while its id still resolves.
    ASSERT_TRUE(RemoveGroupMonsters(pGroup));
    if (GroupFromID(static_cast<UINT32>(group.iGroupID)) != nullptr)
    {
        EXPECT_FALSE(TargetIsValid(&group));
    }
    EXPECT_FALSE(TargetIsValid(&monster));
}

// The last argument tells whether the act is hostile. A hostile act belongs on the other side and
// a friendly one on the source's own, so the same pair gives opposite answers when that argument
// flips.
TEST_F(TargetValidity, SidesOfSourceAndTarget)
{
    fixtures::AssertionsThrow throwing;
    DefineSpecies(1);
    MonsterGroupEntry* pGroup = CreateGroup(1, 1, Vector3{0, 0, 0}, false, false, false);
    MonsterInfoEntry* pMonster = Member(pGroup, 0);
    ASSERT_NE(pMonster, nullptr);
    pMonster->ubDisposition = DISP_HOSTILE;
    pGroup->ubDisposition = DISP_HOSTILE;

    Source member;
    SetSourceCharacter(2, &member);
    Target foe;
    foe.iType = TARGET_TYPE_MONSTER;
    foe.iMonsterID = static_cast<INT32>(pMonster->uiMonsterID);
    Target friendTarget;
    friendTarget.iType = TARGET_TYPE_CHAR;
    friendTarget.iChar = 2;
    Target foes;
    foes.iType = TARGET_TYPE_GROUP;
    foes.iGroupID = static_cast<INT32>(pGroup->uiGroupID);

    // A hostile act fits a foe; a friendly one a friend.
    EXPECT_FALSE(TargetOnWrongSide(&member, &foe, true, true));
    // A group target is judged like a single monster, by the disposition set above.
    EXPECT_FALSE(TargetOnWrongSide(&member, &foes, true, true));
    EXPECT_TRUE(TargetOnWrongSide(&member, &foe, true, false));
    EXPECT_TRUE(TargetOnWrongSide(&member, &friendTarget, true, true));
    EXPECT_FALSE(TargetOnWrongSide(&member, &friendTarget, true, false));
    // A member turned against the party is on the monsters' side.
    gStatus.Char[2].uiCondition[13] = 5;
    EXPECT_TRUE(TargetOnWrongSide(&member, &foe, true, true));
    // Cleared before the monster's turn, because the same character is the target there and has to
    // be on the party's side again.
    gStatus.Char[2].uiCondition[13] = 0;

    Source monster;
    SetSourceMonster(pMonster, &monster);
    EXPECT_FALSE(TargetOnWrongSide(&monster, &friendTarget, true, true));
    EXPECT_EQ(SourceMessagePalette(&monster), PALETTE_MONSTER_SOURCE);

    Target point;
    point.iType = TARGET_TYPE_3D_POINT;
    // A point belongs to neither side, so asking with the check on is a caller's mistake and
    // asserts.
    EXPECT_THROW(TargetOnWrongSide(&member, &point, true, true), fixtures::AssertionFailure);
}
} // namespace
