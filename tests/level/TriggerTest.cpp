// Triggers read from the processed level, found by name, fired with their
// conditions, recipients, required items and door keys; trigger variables;
// the timed events over the game timer and the per-frame check of the
// invisible triggers.

#include "TriggerTestSupport.h"

#include <cmath>
#include <cstring>

#include "game/LoadSaveGame.h"
#include "level/AmbientSound.h"
#include "objects/Missile.h"
#include "platform/Library.h"
#include "render/LevelFileLayout.h"

namespace triggertest
{
namespace
{
using fixtures::InvisibleRecord;
using fixtures::SuperRecord;
using fixtures::SwitchRecord;

// ---- the record reader ------------------------------------------------------------

TEST_F(TriggerTest, ASwitchRecordGivesItsFieldsUpperCasedAndScaled)
{
    // Names and recipients are given in mixed case to show the upper-casing, and both radii to
    // show the scale of 500 per file unit: 3 becomes 1500 and 1.5 becomes 750.
    SwitchRecord record;
    record.name = "LeverOne";
    record.recipients = "door1,Door2";
    record.sound = "lever.wav";
    record.iAction = 44;
    record.iRadius = 3;
    record.ubRecipientBits = 0x3;
    record.fSound = true;
    record.uiStateCount = 2;
    record.flInnerRadius = 1.5f;
    record.iInterface = 7;
    record.fDoor = true;
    record.door = {0x44, 12, "KeyUsed"};
    record.iValue = 99;
    // The interface number is taken only when the world has an octree. The reader merely compares
    // this pointer with null, so a dummy value is enough, but it must be gone again before
    // anything follows it.
    m_world.pOctree = reinterpret_cast<Octree*>(1);
    Trigger* t = Read(record.Bytes());
    m_world.pOctree = nullptr;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->iKind, TRIGGER_KIND_SWITCH);
    EXPECT_STREQ(t->zName, "LEVERONE");
    EXPECT_STREQ(t->m_pacRecipients, "DOOR1,DOOR2");
    // The sound gets its folder in front and keeps its case, unlike the names.
    EXPECT_STREQ(t->zSound1, "data\\sound\\lever.wav");
    EXPECT_EQ(t->sActionA, 44);
    EXPECT_FLOAT_EQ(t->flRadius, 1500.0f);
    EXPECT_FLOAT_EQ(t->flInnerRadius, 750.0f);
    EXPECT_EQ(t->ulFlags,
              TF_ENABLED | TF_SOUND | TF_FIRE_RECIPIENTS | TF_RECIPIENTS_ON_RELEASE | TF_ACTIVE);
    EXPECT_EQ(t->ubStateCount, 2);
    EXPECT_EQ(t->iInterfaceID, 7);
    EXPECT_EQ(t->iValue, 99);
    ASSERT_NE(t->Door(), nullptr);
    EXPECT_EQ(t->Door()->ubFlags, 0x44);
    EXPECT_EQ(t->Door()->sKeyItem, 12);
    EXPECT_STREQ(t->Door()->zKeyTrigger, "KEYUSED");
    // The door flags 0x44 and key item 12 are what make the trigger ask for an item, as the record
    // sets no required item of its own.
    EXPECT_TRUE(t->NeedsItem());
    EXPECT_EQ(m_world.plsTriggers.size(), 1u);
}

// The compiler leaves the interface number as decimal text after the empty
// text's zero byte; the game takes what stands in its bytes 1 to 4.
TEST_F(TriggerTest, TheInterfaceNumberIsTheDecimalTextInBytesOneToFour)
{
    struct Case
    {
        const char* zText;
        INT32 iExpected;
    };
    // Reading stops after four characters, so "12345" gives 1234, and at the first character that
    // is not a digit, so "12x4" gives 12. Text without a leading number gives -1, as does a lone
    // minus sign.
    const Case cases[] = {
        {"7", 7},     {"42", 42}, {"9999", 9999}, {"-1", -1}, {"12345", 1234}, {"0031", 31},
        {"12x4", 12}, {"", -1},   {"abc", -1},    {"-", -1},  {"-25", -25},    {"\x07", -1},
    };
    m_world.pOctree = reinterpret_cast<Octree*>(1);
    INT32 iCase = 0;
    for (const Case& c : cases)
    {
        SwitchRecord record;
        record.name = "Switch" + std::to_string(iCase++);
        record.interfaceText = c.zText;
        record.iInterface = 55; // stands only where the text is empty
        // An empty string here would make the record fall back to the number 55. A single zero
        // byte keeps the text field present but without digits.
        if (record.interfaceText.empty())
            record.interfaceText = std::string(1, '\0');
        Trigger* t = Read(record.Bytes());
        ASSERT_NE(t, nullptr) << c.zText;
        EXPECT_EQ(t->iInterfaceID, c.iExpected) << "text \"" << c.zText << "\"";
    }
    m_world.pOctree = nullptr;
}

// The compiler's writing of the number and the game's reading agree; a
// number that needs more than four characters is not written at all.
TEST(SwitchInterfaceNumber, WhatTheCompilerWritesTheGameReadsBack)
{
    struct Case
    {
        INT32 iNumber;
        bool fFits;
        const char* zText;
        INT32 iRead;
    };
    // 10000 needs five characters and is refused. So is -2, although it would fit, while -1 is
    // accepted. After a refusal the field still holds a readable "-1".
    const Case cases[] = {
        {1, true, "1", 1},    {42, true, "42", 42},     {9999, true, "9999", 9999},
        {-1, true, "-1", -1}, {10000, false, "-1", -1}, {-2, false, "-1", -1},
    };
    for (const Case& c : cases)
    {
        UINT8 field[SWITCH_INTERFACE_TEXT_SIZE];
        // The field starts full of 'x', so a byte the writer leaves untouched is caught by the
        // checks below.
        std::memset(field, 'x', sizeof(field));
        EXPECT_EQ(PutSwitchInterfaceNumber(field, c.iNumber), c.fFits) << c.iNumber;
        // Byte 0 ends the empty text that stands before the number, so the digits begin at byte 1.
        EXPECT_EQ(field[0], 0) << c.iNumber;
        EXPECT_STREQ(reinterpret_cast<const char*>(field + 1), c.zText) << c.iNumber;
        for (size_t i = 1 + std::strlen(c.zText); i < sizeof(field); ++i)
            ASSERT_EQ(field[i], 0) << c.iNumber << " byte " << i;
        EXPECT_EQ(GetSwitchInterfaceNumber(field), c.iRead) << c.iNumber;
    }
}

// Fields that a version does not have must come out as their defaults, and the read must still end
// at the right place.
TEST_F(TriggerTest, OlderAndNewerRecordVersionsReadAsTheirVersionSays)
{
    SwitchRecord v1;
    v1.ubVersion = 1;
    v1.name = "Old";
    Trigger* pOld = Read(v1.Bytes());
    ASSERT_NE(pOld, nullptr);
    // A version 1 switch has neither an inner radius nor an interface number, so they read as 0
    // and -1.
    EXPECT_FLOAT_EQ(pOld->flInnerRadius, 0.0f);
    EXPECT_EQ(pOld->iInterfaceID, -1);

    // Without an octree the interface number is not taken.
    SwitchRecord noOctree;
    noOctree.name = "NoOct";
    noOctree.iInterface = 3;
    ASSERT_NE(Read(noOctree.Bytes()), nullptr);
    EXPECT_EQ(FindTrigger("nooct")->iInterfaceID, -1);

    InvisibleRecord v2;
    // Position and radius use the same scale of 500: 2 becomes 1000 and 4 becomes 2000. This
    // version gives no plane.
    v2.ubVersion = 2;
    v2.name = "Ring";
    v2.flRadius = 4.0f;
    v2.position[0] = 2.0f;
    Trigger* pRing = Read(v2.Bytes());
    ASSERT_NE(pRing, nullptr);
    EXPECT_EQ(pRing->iKind, TRIGGER_KIND_INVISIBLE);
    EXPECT_EQ(pRing->m_bRepType, TRIGGER_REP_INVISIBLE);
    EXPECT_FLOAT_EQ(pRing->position.x, 1000.0f);
    EXPECT_FLOAT_EQ(pRing->flRadius, 2000.0f);
    EXPECT_NE(pRing->ulFlags & TF_HAS_POSITION, 0u);
    EXPECT_EQ(pRing->ulFlags & TF_PLANE, 0u);

    InvisibleRecord boxed;
    boxed.name = "Boxed";
    boxed.fBox = true;
    boxed.ubPlane = 1;
    boxed.iAction = 17;
    // A message text is kept as action data of its own kind, in the same member that holds a
    // door's data on other triggers.
    boxed.message = "Hello";
    Trigger* pBoxed = Read(boxed.Bytes());
    ASSERT_NE(pBoxed, nullptr);
    EXPECT_NE(pBoxed->ulFlags & TF_PLANE, 0u);
    ASSERT_NE(pBoxed->m_pActionData, nullptr);
    EXPECT_EQ(pBoxed->m_pActionData->ubKind, ACTION_DATA_MESSAGE);
}

// Three records show the cases: a placed point and a plane give an invisible trigger, while a
// searchable one gives a switch.
TEST_F(TriggerTest, ASuperTriggerTakesItsKindFromItsOptionsAndPlacement)
{
    SuperRecord placed;
    placed.name = "Placed";
    placed.ubOptions = 0x02 | 0x04;
    placed.ubPlacement = 1;
    placed.position[1] = 3.0f;
    placed.iActionA = 15;
    placed.iActionB = 16;
    // The required item is text in the record and a number in the trigger.
    placed.requiredItem = "42";
    placed.stateToMod = "gate";
    placed.ubInitialValue = 1;
    placed.aiData[0] = 5;
    placed.flRadius = 2.0f;
    placed.treasure = "chest";
    Trigger* t = Read(placed.Bytes());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->iKind, TRIGGER_KIND_INVISIBLE);
    EXPECT_NE(t->ulFlags & TF_HAS_POSITION, 0u);
    EXPECT_FLOAT_EQ(t->position.y, 1500.0f);
    EXPECT_EQ(t->ulFlags & (TF_MESSAGE | TF_ONCE | TF_HAS_ACTION_B),
              TF_MESSAGE | TF_ONCE | TF_HAS_ACTION_B);
    EXPECT_EQ(t->iRequiredItem, 42);
    EXPECT_EQ(t->m_lData1, 5);
    EXPECT_STREQ(t->zTreasureTable, "CHEST");
    // Loading also defines the variable named by the record, with its initial value. Without that
    // definition this call would fail its assertion instead of returning a value.
    EXPECT_EQ(GetTriggerVariable("GATE"), 1);

    SuperRecord plane;
    plane.name = "Plane";
    plane.ubOptions = 0;
    plane.ubPlacement = 2;
    // The plane's corners are scaled like a position, so 1 becomes 500.
    plane.plane[2][0] = 1.0f;
    Trigger* pPlane = Read(plane.Bytes());
    ASSERT_NE(pPlane, nullptr);
    EXPECT_NE(pPlane->ulFlags & TF_PLANE, 0u);
    EXPECT_FLOAT_EQ(pPlane->plane[2].x, 500.0f);

    SuperRecord searchable;
    searchable.name = "Spot";
    searchable.ubOptions = 0;
    // The searchable mark decides the kind here, and its value is passed on as the interaction.
    searchable.ubSearchable = 1;
    searchable.fDoor = true;
    Trigger* pSpot = Read(searchable.Bytes());
    ASSERT_NE(pSpot, nullptr);
    EXPECT_EQ(pSpot->iKind, TRIGGER_KIND_SWITCH);
    EXPECT_EQ(pSpot->sInteraction, 1);
    EXPECT_NE(pSpot->Door(), nullptr);
}

// Each bad record must report a failed read, return null and leave the world's list empty, so that
// no half-read trigger stays behind.
TEST_F(TriggerTest, BadRecordsAreRefusedAndMakeNothing)
{
    fixtures::CapturedDebugOutput debug;
    struct Case
    {
        const char* zWhat;
        std::vector<UINT8> bytes;
        // Null where no particular message is expected, as for data that simply ends.
        const char* zMessage;
    };
    SwitchRecord future;
    future.ubVersion = 9;
    SwitchRecord strangeData;
    strangeData.fDoor = true;
    std::vector<UINT8> strange = strangeData.Bytes();
    // The record was built with a door, so its action-data block is present. Changing the kind
    // byte at offset 614 leaves the rest of the record well formed.
    strange[2 + 611 + 1] = 7; // the action-data kind
    std::vector<UINT8> cut = SuperRecord{}.Bytes();
    cut.resize(cut.size() / 2);
    const Case cases[] = {
        {"an unknown type", {0, 9, 1}, "unknown trigger record type 9"},
        {"a version from the future", future.Bytes(), "unknown switch trigger version 9"},
        {"an unknown action data kind", strange, "unknown action data kind 7"},
        {"a record cut short", cut, nullptr},
        {"nothing at all", {}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zWhat);
        // Starts true, so a false afterwards must have been written by the read.
        bool fRead = true;
        EXPECT_EQ(Read(c.bytes, &fRead), nullptr);
        EXPECT_FALSE(fRead);
        if (c.zMessage != nullptr)
        {
            EXPECT_TRUE(debug.Contains(c.zMessage));
        }
    }
    EXPECT_TRUE(m_world.plsTriggers.empty());
}

// A sound record among the triggers becomes the level's ambient emitter; the
// record after it reads from where it ends.
TEST_F(TriggerTest, ASoundRecordBecomesAnAmbientEmitterAndMakesNoTrigger)
{
    for (UINT8 ubVersion : {1, 5})
    {
        SCOPED_TRACE(static_cast<int>(ubVersion));
        std::vector<UINT8> bytes = fixtures::SoundRecordBytes(ubVersion);
        const std::vector<UINT8> next = SwitchRecord{}.Bytes();
        // The switch record is appended directly, so a sound reader that took one byte too many or
        // too few would spoil the second read.
        bytes.insert(bytes.end(), next.begin(), next.end());
        m_dir.WriteFile("two.bin", bytes);
        FileHandle h = FileOpen("two.bin", FILE_ACCESS_READ, false);
        // A non-null start value shows that the call itself sets the result to null. True with a
        // null trigger means that a record was read but made no trigger.
        Trigger* pTrigger = reinterpret_cast<Trigger*>(1);
        EXPECT_TRUE(Trigger::CreateAndLoadLevelTrigger(h, &m_world, &pTrigger));
        EXPECT_EQ(pTrigger, nullptr);
        EXPECT_EQ(m_world.plsAmbientSounds.size(), 1u);
        EXPECT_TRUE(Trigger::CreateAndLoadLevelTrigger(h, &m_world, &pTrigger));
        FileClose(h);
        ASSERT_NE(pTrigger, nullptr);
        EXPECT_STREQ(pTrigger->zName, "SWITCH");
        // Each version must find an empty emitter list, or the count of 1 would not hold in the
        // second round.
        FreeWorldAmbientEmitters(&m_world);
    }
    // Cut short, it makes nothing and fails the read.
    std::vector<UINT8> cut = fixtures::SoundRecordBytes(5);
    // One missing byte is enough to fail. The same null result then comes with false, which is how
    // a caller tells it from a good sound record.
    cut.resize(cut.size() - 1);
    m_dir.WriteFile("cut.bin", cut);
    FileHandle h = FileOpen("cut.bin", FILE_ACCESS_READ, false);
    Trigger* pTrigger = nullptr;
    EXPECT_FALSE(Trigger::CreateAndLoadLevelTrigger(h, &m_world, &pTrigger));
    FileClose(h);
    EXPECT_EQ(pTrigger, nullptr);
    EXPECT_TRUE(m_world.plsAmbientSounds.empty());
}

// The first data value is the missile type and the second its period, stored as a negative number
// of milliseconds. A period of -1 stops at an assertion.
TEST_F(TriggerTest, AContinuousMissileTriggerChecksItsDataAndFiresFromLoading)
{
    SuperRecord noTime;
    noTime.ubOptions = 0;
    noTime.iActionA = 12;
    noTime.aiData[1] = -1;
    EXPECT_THROW(Read(noTime.Bytes()), fixtures::AssertionFailure);

    SuperRecord missile;
    missile.name = "Cannon";
    missile.ubOptions = 0;
    missile.ubPlacement = 1;
    missile.iActionA = 12;
    missile.aiData[0] = 3;
    missile.aiData[1] = -1500;
    Trigger* t = Read(missile.Bytes());
    ASSERT_NE(t, nullptr);
    // Nothing has called Fire: loading alone marks the trigger as fired and arms its event.
    EXPECT_NE(t->ulFlags & TF_FIRED, 0u);
    ASSERT_NE(t->m_pEvent, nullptr);
    PutPartyAt(100000, 0, 0);
    // The first shot is due at 1.5 s and happens in the update at 1.6 s. The next period runs from
    // there to 3.1 s, right at the second update, so the last step to 3.2 s makes the second shot
    // certain without reaching a third.
    Seconds(1.6);
    UpdateTimedEvents();
    Seconds(1.5);
    UpdateTimedEvents();
    Seconds(0.1);
    UpdateTimedEvents();
    ASSERT_EQ(m_world.plsMissiles.size(), 2u);
    for (void* pEntry : m_world.plsMissiles)
        EXPECT_EQ(static_cast<Missile*>(pEntry)->iType, 3);
}

// ---- lookup ---------------------------------------------------------------------------

TEST_F(TriggerTest, NamesAreFoundInAnyCaseAndDestroyedTriggersAreGone)
{
    SwitchRecord record;
    record.name = "MixedCase";
    ASSERT_NE(Read(record.Bytes()), nullptr);
    EXPECT_NE(FindTrigger("mixedcase"), nullptr);
    EXPECT_NE(FindTrigger("MIXEDcase"), nullptr);
    EXPECT_EQ(FindTrigger("other"), nullptr);
    // A null name is allowed and finds nothing.
    EXPECT_EQ(FindTrigger(nullptr), nullptr);
    DestroyWorldTriggers(&m_world);
    EXPECT_EQ(FindTrigger("mixedcase"), nullptr);
    EXPECT_TRUE(m_world.plsTriggers.empty());
}

// The walk moves the caller's cursor and returns null at the end of the list. Its state lies in
// the cursor and buffer passed in, so one walk can run inside another.
TEST_F(TriggerTest, NextListNameUsesTheCallersBufferAndCutsLongNames)
{
    char list[] = "ONE,TWOTWOTWO,,THREE";
    char* pCursor = list;
    char zOuter[8], zInner[4];
    std::vector<std::string> names;
    while (NextListName(&pCursor, zOuter, sizeof(zOuter)) != nullptr)
    {
        // A nested walk (as recursive firing does) leaves the outer name.
        char inner[] = "X,Y";
        char* pInner = inner;
        while (NextListName(&pInner, zInner, sizeof(zInner)) != nullptr)
        {
        }
        names.push_back(zOuter);
    }
    // The outer buffer holds seven characters and the zero, so TWOTWOTWO becomes TWOTWOT and its
    // rest is skipped. The empty entry between two commas is returned as an empty name and does
    // not end the walk.
    EXPECT_EQ(names, (std::vector<std::string>{"ONE", "TWOTWOT", "", "THREE"}));
}

// ---- firing ------------------------------------------------------------------------------

Trigger* SimpleTrigger(World& world, const char* zName, INT16 sA, INT16 sB = 0, INT16 sC = 0)
{
    // Makes a switch with no prop, for tests of the firing rules alone. It goes into the world's
    // list, so DestroyWorldTriggers and the per-frame check reach it.
    auto* t = new Trigger();
    FormatText(t->zName, sizeof(t->zName), "%s", zName);
    t->setName(zName);
    t->iKind = TRIGGER_KIND_SWITCH;
    t->sActionA = sA;
    t->sActionB = sB;
    t->sActionC = sC;
    t->pWorld = &world;
    world.plsTriggers.push_back(t);
    return t;
}

// Action 56 finishes and action 0 as well: the current action shows which
// of the two ran.
TEST_F(TriggerTest, ActionsAAndBAlternateAsTheFlagsSay)
{
    struct Case
    {
        UINT32 ulFlags;
        std::vector<INT16> expected;
    };
    // Without a second action A runs each time. With one, A runs once and B from then on, unless
    // the B-then-A flag makes them take turns.
    const Case cases[] = {
        {0, {56, 56, 56, 56}},
        {TF_HAS_ACTION_B, {56, 0, 0, 0}},
        {TF_HAS_ACTION_B | TF_B_THEN_A, {56, 0, 56, 0}},
    };
    for (const Case& c : cases)
    {
        Trigger* t = SimpleTrigger(m_world, "AB", 56, 0);
        t->ulFlags |= c.ulFlags;
        std::vector<INT16> ran;
        for (int i = 0; i < 4; ++i)
        {
            t->Fire(-1);
            ran.push_back(t->sCurrentAction);
        }
        EXPECT_EQ(ran, c.expected) << std::hex << c.ulFlags;
        // The next case uses the same name and needs a trigger that has not fired yet.
        delete t;
    }
}

// One trigger goes through the three outcomes of a condition: not met without action C, not met
// with it, and met.
TEST_F(TriggerTest, ARequiredStateOfZeroRunsActionCOrNothing)
{
    DefineTriggerVariable("LEVERUP", 0);
    Trigger* t = SimpleTrigger(m_world, "GATED", 56, 0, 0);
    // LEVERUP and its zero byte fill the eight bytes exactly.
    t->m_pacRequiredStates = static_cast<char*>(std::malloc(8));
    std::strcpy(t->m_pacRequiredStates, "LEVERUP");
    t->Fire(-1);
    EXPECT_EQ(t->ubActionState, TRIGGER_ACTION_IDLE);
    // A firing stopped by its condition must not count as one, or a fire-once trigger would be
    // used up by it.
    EXPECT_EQ(t->ulFlags & TF_HAS_FIRED, 0u);

    t->sActionC = 45;
    t->Fire(-1);
    EXPECT_EQ(t->ubActionState, TRIGGER_ACTION_C);
    EXPECT_EQ(t->sCurrentAction, 45);

    // The variable is changed under a lower-case name to show that case does not matter here
    // either.
    SetTriggerVariable("leverup", 1);
    t->Fire(-1);
    EXPECT_EQ(t->ubActionState, TRIGGER_ACTION_A);
}

// Follows one firing through its whole end: the recipients, the changed variable, the message and
// the marks on the trigger.
TEST_F(TriggerTest, FinishingPlaysRecipientsStateAndMessage)
{
    Trigger* pTarget = SimpleTrigger(m_world, "TARGET", 58);
    pTarget->iKind = TRIGGER_KIND_SWITCH;
    pTarget->m_bRepType = TRIGGER_REP_PROP;
    pTarget->m_pProp = AddTestProp(&m_world, "TARGET");
    // Source and target hold the same value 7, so the recipient accepts the signal and its prop
    // changes.
    pTarget->m_lData1 = 7;
    Trigger* t = SimpleTrigger(m_world, "SOURCE", 56);
    t->ulFlags |= TF_FIRE_RECIPIENTS | TF_MESSAGE;
    t->m_lData1 = 7;
    t->m_pacRecipients = static_cast<char*>(std::malloc(16));
    // MISSING names no trigger and must be skipped without stopping the firing.
    std::strcpy(t->m_pacRecipients, "TARGET,MISSING");
    t->m_pacStateToMod = static_cast<char*>(std::malloc(8));
    std::strcpy(t->m_pacStateToMod, "DONE");
    // This mode takes the variable from 0 to 1.
    t->ubStateModMode = 3;
    DefineTriggerVariable("DONE", 0);
    std::vector<std::pair<std::string, INT32>> read;
    m_fakes.conversation.onReadMSGString = [&](const char* zFile, INT32 i, char16_t* w, UINT32)
    {
        read.emplace_back(zFile, i);
        w[0] = u'M';
        w[1] = 0;
        return true;
    };
    t->Fire(-1);
    // The recipient's signal action compares the value with its own data.
    EXPECT_EQ(PropChanges(pTarget->m_pProp), "active 0");
    EXPECT_EQ(GetTriggerVariable("DONE"), 1);
    ASSERT_EQ(read.size(), 1u);
    // The message index is the trigger's first data value, the same 7 that was sent to the
    // recipient.
    EXPECT_EQ(read[0].second, 7);
    EXPECT_EQ(m_fakes.log.Count("Conversation.QueueScriptText"), 1u);
    EXPECT_NE(t->ulFlags & TF_HAS_FIRED, 0u);
    EXPECT_TRUE(gfTriggerUseHandled);
}

// The callback runs before the effects of a firing, and its false answer stops them: the variable
// stays 0 and the trigger is not marked as fired.
TEST_F(TriggerTest, ACallbackThatSaysNoSuppressesTheWholeFiring)
{
    Trigger* t = SimpleTrigger(m_world, "CALLED", 56);
    t->ulFlags |= TF_FIRE_RECIPIENTS;
    t->m_pacStateToMod = static_cast<char*>(std::malloc(4));
    std::strcpy(t->m_pacStateToMod, "CB");
    t->ubStateModMode = 1;
    DefineTriggerVariable("CB", 0);
    // The callback is a plain function pointer, so its lambda can capture nothing and the counter
    // must be static. It is set to zero by hand because it outlives a single run of the test.
    static int s_iCalls = 0;
    s_iCalls = 0;
    t->pfnLevelCallback = [](Trigger*)
    {
        ++s_iCalls;
        return false;
    };
    t->Fire(-1);
    EXPECT_EQ(s_iCalls, 1);
    EXPECT_EQ(GetTriggerVariable("CB"), 0);
    EXPECT_EQ(t->ulFlags & TF_HAS_FIRED, 0u);
}

// A fires B, B names A again, and A's own list ends with A itself. Both times A is still in the
// middle of firing, so it is not entered again and two calls remain.
TEST_F(TriggerTest, ARecipientChainThatLoopsFiresEachTriggerOnce)
{
    Trigger* a = SimpleTrigger(m_world, "A", 56);
    Trigger* b = SimpleTrigger(m_world, "B", 56);
    for (Trigger* t : {a, b})
    {
        t->ulFlags |= TF_FIRE_RECIPIENTS;
        t->m_pacRecipients = static_cast<char*>(std::malloc(4));
        std::strcpy(t->m_pacRecipients, t == a ? "B,A" : "A");
    }
    static int s_iCalls = 0;
    s_iCalls = 0;
    a->pfnLevelCallback = b->pfnLevelCallback = [](Trigger*)
    {
        ++s_iCalls;
        return true;
    };
    a->Fire(-1);
    EXPECT_EQ(s_iCalls, 2);
    // The mark is cleared once the chain has ended, so the trigger can be fired again.
    EXPECT_EQ(a->ulFlags & TF_FIRED, 0u);
}

TEST_F(TriggerTest, FireOnceAndDisabledTriggersDoNotFire)
{
    Trigger* t = SimpleTrigger(m_world, "ONCE", 56);
    t->ulFlags |= TF_ONCE;
    t->Fire(-1);
    EXPECT_NE(t->ulFlags & TF_HAS_FIRED, 0u);
    // Puts back a busy state, so that the idle state after the second call shows the refusal.
    t->ubActionState = TRIGGER_ACTION_A;
    t->Fire(-1);
    EXPECT_EQ(t->ubActionState, TRIGGER_ACTION_IDLE);
    Trigger* pOff = SimpleTrigger(m_world, "OFF", 56);
    pOff->ulFlags &= ~TF_ENABLED;
    pOff->Fire(-1);
    EXPECT_EQ(pOff->ulFlags & TF_HAS_FIRED, 0u);
}

// The first try has an empty cursor and must leave state and prop as they were. The second holds
// the right item and opens the door.
TEST_F(TriggerTest, ADoorThatNeedsAKeyOpensOnlyWithTheKeyOnTheCursor)
{
    Trigger* t = PropTrigger("DOOR", TRIGGER_KIND_SWITCH, 1);
    auto* pDoor = new DoorActionData();
    pDoor->ubFlags |= DOOR_NEEDS_KEY;
    pDoor->sKeyItem = 33;
    t->m_pActionData = pDoor;
    t->Fire(-1);
    EXPECT_EQ(t->ubState, 0);
    EXPECT_EQ(t->ubActionState, TRIGGER_ACTION_IDLE);
    EXPECT_EQ(PropChanges(t->m_pProp), "");

    gStatus.fItemInCursor = 1;
    // The item number must equal the door's sKeyItem.
    gStatus.CursorItem.iItemNo = 33;
    t->Fire(-1);
    EXPECT_EQ(t->ubState, 1);
    EXPECT_TRUE(t->IsDoorOpen());
    EXPECT_EQ(t->lock.fOpened, 1);
    // The key is asked for once: opening clears the door's need for it and marks the lock as
    // opened.
    EXPECT_EQ(pDoor->ubFlags & DOOR_NEEDS_KEY, 0);
    EXPECT_EQ(PropChanges(t->m_pProp), "running 1, direction 1, frame 0");
}

// A lock that is still closed turns the firing into a request for its panel, here the one for
// traps. After Unlock the same call fires normally.
TEST_F(TriggerTest, ALockedTriggerOpensItsPanelInsteadOfFiring)
{
    Trigger* t = SimpleTrigger(m_world, "CHEST", 56);
    t->lock.iKind = LOCK_TRAP;
    t->Fire(-1);
    EXPECT_EQ(m_fakes.log.Count("MainScreen.OpenTrapPanel"), 1u);
    EXPECT_EQ(t->ulFlags & TF_HAS_FIRED, 0u);
    t->Unlock();
    t->Fire(-1);
    EXPECT_NE(t->ulFlags & TF_HAS_FIRED, 0u);
}

TEST_F(TriggerTest, ThePanelsAnswerSaysWhetherTheUseOfALockedTriggerWasHandled)
{
    Trigger* t = SimpleTrigger(m_world, "DOOR", 56);
    t->lock.iKind = LOCK_LOCK;
    for (const bool fAnswer : {true, false})
    {
        m_fakes.mainScreen.onOpenLockPanel = [fAnswer](Trigger*) { return fAnswer; };
        // The flag starts as the opposite of the answer, so each round passes only if Fire writes
        // it.
        gfTriggerUseHandled = !fAnswer;
        t->Fire(-1);
        EXPECT_EQ(gfTriggerUseHandled, fAnswer) << "the panel answered " << fAnswer;
        EXPECT_EQ(t->ulFlags & TF_HAS_FIRED, 0u);
    }
    m_fakes.mainScreen.onOpenLockPanel = nullptr;
}

// Three calls give two messages, because the last one finds the use already handled and stays
// silent.
TEST_F(TriggerTest, TheNoEffectMessageNamesTheItemWhenOneIsNeeded)
{
    Trigger* t = SimpleTrigger(m_world, "IDLE", 56);
    t->ShowNoEffectMessage();
    t->iRequiredItem = 4;
    t->ShowNoEffectMessage();
    gfTriggerUseHandled = true;
    t->ShowNoEffectMessage();
    EXPECT_EQ(m_fakes.log.Count("MainScreen.MGSTextBoxAddMessage"), 2u);
}

TEST_F(TriggerTest, ResettingALockRollsEightPinsAndItsSteps)
{
    Trigger* t = SimpleTrigger(m_world, "LOCKED", 56);
    t->lock.iKind = LOCK_LOCK;
    // Pairs of difficulty and steps: up to 2 gives 6 steps, and from 3 on gives 8, also for the
    // large value 9.
    const std::pair<INT32, INT32> cases[] = {{0, 6}, {1, 6}, {2, 6}, {3, 8}, {9, 8}};
    for (const auto& [iDifficulty, iSteps] : cases)
    {
        t->lock.iDifficulty = iDifficulty;
        // Set to opened first, to show that a reset closes the lock again.
        t->lock.fOpened = 1;
        t->ResetLock();
        EXPECT_EQ(t->lock.iSteps, iSteps) << iDifficulty;
        EXPECT_EQ(t->lock.fOpened, 0);
        // The pins are random, so only their range of 0 to 3 can be checked.
        for (UINT8 pin : t->lock.aubCombination)
            EXPECT_LE(pin, 3);
    }
    // With one step left the first use succeeds and the second is refused.
    t->lock.iSteps = 1;
    EXPECT_TRUE(t->UseLockStep());
    EXPECT_FALSE(t->UseLockStep());
}

// ---- trigger variables ---------------------------------------------------------------------

TEST_F(TriggerTest, VariablesBelongToTheLevelTheyWereDefinedIn)
{
    gStatus.iCurrentLevel = 3;
    DefineTriggerVariable("Bridge", 30);
    gStatus.iCurrentLevel = 5;
    DefineTriggerVariable("BRIDGE", 50);
    // A second definition on the same level is ignored: the value stays 50 and the count stays 2.
    DefineTriggerVariable("bridge", 99);
    EXPECT_EQ(TriggerVariableCount(), 2u);
    EXPECT_EQ(GetTriggerVariable("bridge"), 50);
    gStatus.iCurrentLevel = 3;
    EXPECT_EQ(GetTriggerVariable("BRIDGE"), 30);
    gStatus.iCurrentLevel = 7;
    // Looking a name up reports a missing variable with -1, but reading or setting one is an
    // assertion failure. Code that is unsure must look first.
    EXPECT_EQ(FindTriggerVariable("bridge"), -1);
    EXPECT_THROW(GetTriggerVariable("bridge"), fixtures::AssertionFailure);
    EXPECT_THROW(SetTriggerVariable("bridge", 1), fixtures::AssertionFailure);
}

// The names are the trigger's variable name with the segment number added. The test prop gives
// three of them, and the one for segment 0 starts at 1.
TEST_F(TriggerTest, APropTriggerDefinesOneVariablePerSegment)
{
    Trigger* t = PropTrigger("LIFT", TRIGGER_KIND_SWITCH, 64);
    t->m_pacStateToMod = static_cast<char*>(std::malloc(4));
    std::strcpy(t->m_pacStateToMod, "SEG");
    DefineSegmentVariables(t);
    EXPECT_EQ(GetTriggerVariable("SEG0"), 1);
    EXPECT_EQ(GetTriggerVariable("SEG1"), 0);
    EXPECT_EQ(GetTriggerVariable("SEG2"), 0);
    EXPECT_EQ(FindTriggerVariable("SEG3"), -1);
}

// A body is a 32-bit count and then fixed records, each with the value first, the name at offset 4
// and the level at offset 132.
TEST_F(TriggerTest, TheVariableChunkRoundTripsAndRefusesShortRecords)
{
    gStatus.iCurrentLevel = 2;
    DefineTriggerVariable("First", -5);
    gStatus.iCurrentLevel = 9;
    // The name is longer than its field, so it is cut to 127 characters and the zero.
    DefineTriggerVariable(std::string(200, 'x').c_str(), 7);
    const std::vector<UINT8> body = SaveChunk(SaveTriggerVariables);
    ASSERT_EQ(body.size(), 4u + 2 * TVAR_RECORD_SIZE);
    EXPECT_EQ(body[0], 2);
    EXPECT_EQ(GetLE32(&body[4]), UINT32(-5));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&body[8])), "First");
    // The first record starts at offset 4, so its level stands at 136.
    EXPECT_EQ(GetLE32(&body[4 + 132]), 2u);
    ClearTriggerVariables();
    ASSERT_TRUE(LoadChunk(body, LoadTriggerVariables));
    ASSERT_EQ(TriggerVariableCount(), 2u);
    EXPECT_EQ(TriggerVariableAt(1)->name, std::string(127, 'x'));
    EXPECT_EQ(TriggerVariableAt(1)->iLevel, 9);
    EXPECT_EQ(TriggerVariableListRow(0), "-5  First");

    ClearTriggerVariables();
    EXPECT_TRUE(LoadChunk({0, 0, 0, 0}, LoadTriggerVariables));
    EXPECT_EQ(TriggerVariableCount(), 0u);
    // A count far beyond the records there: the records that are there, then false.
    std::vector<UINT8> lying = body;
    // The count becomes 0x7FFFFFFF. The load reports failure but keeps the two records it could
    // read, so a false result does not mean that the list is empty.
    lying[0] = 0xFF;
    lying[1] = 0xFF;
    lying[2] = 0xFF;
    lying[3] = 0x7F;
    EXPECT_FALSE(LoadChunk(lying, LoadTriggerVariables));
    EXPECT_EQ(TriggerVariableCount(), 2u);
}

// ---- timed events -------------------------------------------------------------------------------

// A door that opens with action A and a close timer, and closes with B.
Trigger* OpenDoorWithTimer(Trigger* t, INT32 iSeconds)
{
    // The close time is in seconds here, while the delayed firing further down counts in
    // milliseconds.
    t->m_pActionData = new DoorActionData();
    t->m_lData1 = iSeconds;
    t->sActionB = 2;
    // With both flags the next firing runs B, the closing action, and the one after it A again.
    t->ulFlags |= TF_HAS_ACTION_B | TF_B_THEN_A;
    // The test prop has no box to measure from: the door stands at the origin.
    t->ulFlags |= TF_HAS_POSITION;
    t->Fire(-1);
    // The prop's animation has ended.
    t->m_pProp->Rep()->fRunning = 0;
    // The test has no frame loop to notice that the animation is over, so the end of the opening
    // is reported by hand.
    t->FireRecipientsOnRelease();
    return t;
}

TEST_F(TriggerTest, ADoorClosesByItsTimerOnlyWhenNobodyIsNear)
{
    Trigger* t = OpenDoorWithTimer(PropTrigger("TIMED", TRIGGER_KIND_SWITCH, 1), 10);
    ASSERT_TRUE(t->IsDoorOpen());
    // The timer runs out at 10.5 s with the party close by, so the door stays open and waits
    // another ten seconds, until 20.5 s. The update at 15.5 s is therefore too early even with the
    // party gone, and the one at 21 s closes it.
    PutPartyAt(1000, 0, 0); // near
    Seconds(10.5);
    UpdateTimedEvents();
    EXPECT_TRUE(t->IsDoorOpen());
    PutPartyAt(9000, 0, 0);
    Seconds(5);
    UpdateTimedEvents();
    EXPECT_TRUE(t->IsDoorOpen()); // re-armed: the next try is a period later
    Seconds(5.5);
    UpdateTimedEvents();
    EXPECT_FALSE(t->IsDoorOpen());
    EXPECT_EQ(t->m_pEvent, nullptr);
    EXPECT_TRUE(glsTimedEvents.empty());
}

// Four seconds count before the fight and the sixty seconds of it do not. Afterwards 5.5 more make
// 9.5, still short of ten, and the last 0.6 passes the limit.
TEST_F(TriggerTest, CombatHoldsTheDoorTimerAndItsTimeDoesNotCount)
{
    Trigger* t = OpenDoorWithTimer(PropTrigger("HELD", TRIGGER_KIND_SWITCH, 1), 10);
    PutPartyAt(9000, 0, 0);
    Seconds(4);
    gXStatus.fCombatMode = 1;
    // The events learn of the fight's start and end through these updates, so there is one right
    // after each change of the mode.
    UpdateTimedEvents();
    Seconds(60);
    UpdateTimedEvents();
    EXPECT_TRUE(t->IsDoorOpen());
    gXStatus.fCombatMode = 0;
    UpdateTimedEvents();
    Seconds(5.5);
    UpdateTimedEvents();
    EXPECT_TRUE(t->IsDoorOpen());
    Seconds(0.6);
    UpdateTimedEvents();
    EXPECT_FALSE(t->IsDoorOpen());
}

TEST_F(TriggerTest, AHarmfulAreaWoundsEveryHalfSecondUntilReleased)
{
    Trigger* t = SimpleTrigger(m_world, "ACID", 35);
    t->iKind = TRIGGER_KIND_INVISIBLE;
    t->ulFlags |= TF_HAS_POSITION | TF_ACTIVE;
    t->flRadius = 100.0f;
    // The party stands far outside the radius of 100, so the test follows the repeating event and
    // not the wounds.
    PutPartyAt(20000, 0, 0);
    t->Fire(-1);
    ASSERT_NE(t->m_pEvent, nullptr);
    for (int i = 0; i < 4; ++i)
    {
        Seconds(0.51);
        UpdateTimedEvents();
    }
    // Releasing does not have to remove the event at once. It is the list after the next update
    // that must be empty.
    t->Release();
    Seconds(0.51);
    UpdateTimedEvents();
    EXPECT_TRUE(glsTimedEvents.empty());
    EXPECT_EQ(t->ulFlags & TF_FIRED, 0u);
}

TEST_F(TriggerTest, ADelayedFiringFiresTheNamedTriggerOnceAfterItsTime)
{
    Trigger* pLater = SimpleTrigger(m_world, "LATER", 56);
    Trigger* t = SimpleTrigger(m_world, "DELAY", 63);
    // The delay is 2000 ms, so nothing may happen after one second, and the recipient must have
    // fired by 2.1 s.
    t->m_lData1 = 2000;
    t->m_pacRecipients = static_cast<char*>(std::malloc(8));
    std::strcpy(t->m_pacRecipients, "LATER");
    t->Fire(-1);
    PutPartyAt(20000, 0, 0);
    Seconds(1);
    UpdateTimedEvents();
    EXPECT_EQ(pLater->ulFlags & TF_HAS_FIRED, 0u);
    Seconds(1.1);
    UpdateTimedEvents();
    EXPECT_NE(pLater->ulFlags & TF_HAS_FIRED, 0u);
    EXPECT_TRUE(glsTimedEvents.empty());
}

TEST_F(TriggerTest, DestroyingATriggerTakesItsEventOutOfTheList)
{
    Trigger* t = SimpleTrigger(m_world, "GONE", 63);
    t->m_lData1 = 1000;
    t->Fire(-1);
    ASSERT_EQ(glsTimedEvents.size(), 1u);
    DestroyWorldTriggers(&m_world);
    EXPECT_TRUE(glsTimedEvents.empty());
    Seconds(2);
    // The event would be due by now. This update must find nothing left that points to the
    // destroyed trigger.
    UpdateTimedEvents();
}

// ---- the per-frame check ----------------------------------------------------------------------

Trigger* Ring(World& world, const char* zName, float x, UINT32 ulFlags = 0)
{
    // The area is a ring: it reacts between 100 and 1000 from its position, and its middle counts
    // as outside.
    Trigger* t = SimpleTrigger(world, zName, 56);
    t->iKind = TRIGGER_KIND_INVISIBLE;
    t->ulFlags |= TF_ACTIVE | TF_HAS_POSITION | ulFlags;
    t->position = Vector3(x, 0, 0);
    t->flInnerRadius = 100.0f;
    t->flRadius = 1000.0f;
    return t;
}

TEST_F(TriggerTest, AnInvisibleTriggerFiresInItsRingAndIsReleasedOutside)
{
    Trigger* t = Ring(m_world, "RING", 0);
    // The once action keeps the fired flag until the release.
    t->sActionA = 17;
    PutPartyAt(5000, 0, 0);
    UpdateWorldTriggers(&m_world);
    EXPECT_FLOAT_EQ(gvLastPositionOutsideTriggers[0], 5000.0f);
    // The middle does not fire the trigger, and it also becomes the last place outside, which is
    // why 50 is expected further down.
    PutPartyAt(50, 0, 0); // inside the inner radius
    UpdateWorldTriggers(&m_world);
    EXPECT_EQ(t->ulFlags & TF_HAS_FIRED, 0u);
    PutPartyAt(500, 0, 0);
    UpdateWorldTriggers(&m_world);
    EXPECT_NE(t->ulFlags & TF_FIRED, 0u);
    // The frame that entered the ring keeps the last place outside it.
    EXPECT_FLOAT_EQ(gvLastPositionOutsideTriggers[0], 50.0f);
    // Leaving past the outer radius releases the trigger and clears its fired flag.
    PutPartyAt(1500, 0, 0);
    UpdateWorldTriggers(&m_world);
    EXPECT_EQ(t->ulFlags & TF_FIRED, 0u);
    // Without walking mode nothing is measured.
    gfWalkMode = 0;
    // The mark from the earlier firing is removed, so that a new firing would be seen.
    t->ulFlags &= ~TF_HAS_FIRED;
    PutPartyAt(500, 0, 0);
    UpdateWorldTriggers(&m_world);
    EXPECT_EQ(t->ulFlags & TF_HAS_FIRED, 0u);
}

// Both rings cover the same spot. The first in the list takes the first frame, and since it is
// then already fired, the second gets its turn in the next one.
TEST_F(TriggerTest, OnlyOneOfTheOncePerFrameTriggersFiresInAFrame)
{
    Trigger* a = Ring(m_world, "FIRST", 0, TF_ONE_PER_FRAME);
    Trigger* b = Ring(m_world, "SECOND", 0, TF_ONE_PER_FRAME);
    a->sActionA = b->sActionA = 17;
    PutPartyAt(500, 0, 0);
    UpdateWorldTriggers(&m_world);
    EXPECT_NE(a->ulFlags & TF_FIRED, 0u);
    EXPECT_EQ(b->ulFlags & TF_FIRED, 0u);
    UpdateWorldTriggers(&m_world);
    EXPECT_NE(b->ulFlags & TF_FIRED, 0u);
}

TEST_F(TriggerTest, ATeleportRingAnswersOnlyWhileNotFired)
{
    Trigger* t = Ring(m_world, "PORT", 0);
    // This action is what makes the ring count as a teleport for the query.
    t->sActionA = 52;
    EXPECT_TRUE(IsPointInTeleportTrigger(500, 0, 0));
    EXPECT_FALSE(IsPointInTeleportTrigger(50, 0, 0));
    // The outer radius itself no longer belongs to the ring.
    EXPECT_FALSE(IsPointInTeleportTrigger(1000, 0, 0));
    t->ulFlags |= TF_FIRED;
    EXPECT_FALSE(IsPointInTeleportTrigger(500, 0, 0));
}
} // namespace
} // namespace triggertest
