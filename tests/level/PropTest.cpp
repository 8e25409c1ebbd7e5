// Props: the frame arithmetic of the play and end modes, stepping over time,
// the start table, segments, reading prop records of both layouts with
// their bad forms, and the saved "APST" states.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/CycleFileWriter.h"
#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/PropWriter.h"
#include "fixtures/ServiceFakes.h"
#include "fixtures/TriggerRecords.h"
#include "level/AmbientSound.h"
#include "level/GDProp.h"
#include "game/Configuration.h"
#include "game/GameplayMods.h"
#include "level/GameTimer.h"
#include "level/Prop.h"
#include "level/Trigger.h"
#include "level/TriggerVariables.h"
#include "objects/AniMesh.h"
#include "objects/AnimObj.h"
#include "objects/GrObject.h"
#include "objects/MissileTable.h"
#include "objects/PathAI.h"
#include "platform/Clock.h"
#include "platform/Fatal.h"
#include "platform/FileManager.h"
#include "platform/LittleEndian.h"
#include "render/3dapi.h"
#include "render/ReadMesh.h"
#include "render/dvModelInstance.h"
#include "sr/srAssert.h"
#include "sr/srCore.h"
#include "sr/srNode.h"

namespace
{
// A rigid-parts prop of so many frames without parts: the animation state
// alone.
std::unique_ptr<Prop> MakeProp(UINT8 ubFrames, UINT8 ubEndMode, UINT8 ubPlayMode)
{
    auto pProp = std::make_unique<Prop>();
    AnimObj* pao = AnimObjCreate();
    pao->ubKind = ANIMOBJ_RIGID_PARTS;
    pao->ubFrameCount = ubFrames;
    PropRep& r = *pProp->Rep();
    r.pAnimObj = pao;
    r.ubEndMode = ubEndMode;
    r.ubPlayMode = ubPlayMode;
    r.ubActive = 1;
    r.ubFirstFrame = 0;
    // ubFrames must be at least 1: for 0 the cast would turn -1 into a last frame of 255.
    r.ubLastFrame = UINT8(ubFrames - 1);
    return pProp;
}

// Builds file bytes in little-endian order. Each call appends and returns the same object, so a
// record can be written as one chain and its bytes taken from v.
struct Bytes
{
    std::vector<UINT8> v;
    Bytes& U8(UINT8 b)
    {
        v.push_back(b);
        return *this;
    }
    Bytes& U16(UINT16 w)
    {
        // The low byte goes first: 300 is 0x012C and is written as 0x2C, 0x01.
        return U8(UINT8(w)).U8(UINT8(w >> 8));
    }
    Bytes& U32(UINT32 u)
    {
        UINT8 b[4];
        PutLE32(b, u);
        v.insert(v.end(), b, b + 4);
        return *this;
    }
    Bytes& F32(float f)
    {
        UINT8 b[4];
        PutLEFloat(b, f);
        v.insert(v.end(), b, b + 4);
        return *this;
    }
    Bytes& Text(const std::string& s, size_t n)
    {
        // The field takes exactly n bytes. A shorter text is filled up with zeros, so "Lift" in 64
        // bytes has 60 of them; a longer one is cut and gets no closing zero.
        for (size_t i = 0; i < n; ++i)
            U8(i < s.size() ? UINT8(s[i]) : 0);
        return *this;
    }
    Bytes& Append(const std::vector<UINT8>& more)
    {
        v.insert(v.end(), more.begin(), more.end());
        return *this;
    }
};

// Gives each test an empty world, a temporary game directory and handlers that turn asserts into
// recorded text and fatal errors into exceptions. Read passes record bytes through a real file to
// the prop reader, and SaveStates and LoadStates do the same for the saved states.
class PropTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        srInit();
        srSetTimeSource(GetTickCount32);
        SetGameDirectory(m_dir.Path().c_str());
        m_previousAssert = srAssertGetFunc();
        // The handler captures nothing, so what it hears must go to the static s_asserts.
        // Expression and message are joined by a bar, with a null pointer taken as empty text,
        // because a std::string must not be built from null.
        srAssertSetFunc(
            [](const char* zExpression, const char*, int, const char* zMessage)
            {
                s_asserts.push_back(std::string(zExpression ? zExpression : "") + "|" +
                                    (zMessage ? zMessage : ""));
            });
        // The list is static and outlives the fixture, so entries of an earlier test in the same
        // process must go.
        s_asserts.clear();
        m_previousFatal =
            SetFatalErrorHandler([](const char* z) { throw std::runtime_error(z ? z : ""); });
        AniMeshInit(-1, -1);
        m_pWorld = std::make_unique<World>();
        SetWorld(m_pWorld.get());
    }
    void TearDown() override
    {
        // The global pointer is cleared before its world is taken apart.
        SetWorld(nullptr);
        // The world's list holds untyped pointers, so the cast is needed for the Prop destructor
        // to run. This must come before the world and its list are released.
        for (void* p : m_pWorld->plsProps)
            delete static_cast<Prop*>(p);
        m_pWorld.reset();
        AniMeshShutdown();
        FreeKitTimer();
        // Both handlers are process-wide, so the ones found in SetUp are put back for other tests.
        SetFatalErrorHandler(m_previousFatal);
        srAssertSetFunc(m_previousAssert);
        SetGameDirectory(nullptr);
        srSetTimeSource(nullptr);
        srExit();
    }

    // Returns null when the reader refuses the record. A prop that comes back is not in the
    // world's list, so the caller must delete it or add it there for TearDown to delete.
    Prop* Read(const std::vector<UINT8>& record)
    {
        m_dir.WriteFile("prop.bin", record);
        MeshReadInfo info{m_pWorld.get(), 0, "Bitmaps", "prop.bin"};
        info.hFile = FileOpen("prop.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
        // A failed open is reported without stopping the test, as a function that returns a value
        // cannot use ASSERT.
        EXPECT_NE(info.hFile, 0u);
        Prop* pProp = CreatePropFromFile(&info);
        FileClose(info.hFile);
        return pProp;
    }

    // The handle is closed before the file is read back, so the returned bytes are the complete
    // block. The world pointer may be null here, which one test uses.
    std::vector<UINT8> SaveStates()
    {
        FileHandle h = FileOpen("apst.bin",
                                FILE_ACCESS_READ | FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
        EXPECT_TRUE(SavePropStates(m_pWorld.get(), h));
        FileClose(h);
        return m_dir.ReadFile("apst.bin");
    }
    bool LoadStates(const std::vector<UINT8>& bytes)
    {
        m_dir.WriteFile("apst.bin", bytes);
        FileHandle h = FileOpen("apst.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
        const bool fLoaded = LoadPropStates(m_pWorld.get(), h);
        FileClose(h);
        return fLoaded;
    }
    // The world's list takes over the prop and TearDown deletes it, so tests must not delete the
    // returned pointer.
    Prop* AddProp(const char* zName, UINT8 ubFrames)
    {
        Prop* pProp = MakeProp(ubFrames, PROP_END_WRAP, PROP_PLAY_FREE).release();
        pProp->SetName(zName);
        m_pWorld->plsProps.push_back(pProp);
        return pProp;
    }

    // Shared by the tests of the process, since the assert handler has no fixture to write to.
    static inline std::vector<std::string> s_asserts;
    fixtures::TempDir m_dir;
    std::unique_ptr<World> m_pWorld;
    srAssertFunc m_previousAssert = nullptr;
    FatalErrorHandler m_previousFatal = nullptr;
};

// ---- frame arithmetic ----------------------------------------------------------

struct AdvanceCase
{
    const char* zWhat;
    // The state before the call. The first and last frame both belong to the range, so 0 to 9
    // holds ten frames.
    UINT8 ubFirst, ubLast, ubFrame, ubDirection, ubEndMode, ubPlayMode;
    // Frames to advance in one call, which may be more than the range holds.
    INT32 n;
    // The state expected after the call. fRunningAfter falls to 0 only in the play-once cases that
    // reach an end of the range.
    UINT8 ubFrameAfter, ubDirectionAfter, fRunningAfter;
};

TEST_F(PropTest, AdvanceFramesFollowsThePlayAndEndModes)
{
    // Worked through: wrapping 8 + 3 gives 11, less the ten frames is 1. Ping-pong mirrors 11 at
    // frame 9 to 7 and turns back. From frame 2, 25 steps backward take 2 to reach 0, 9 up, 9 down
    // and the last 5 up to frame 5. In the range 2 to 6, wrapping 3 - 7 gives -4, and adding 5
    // twice gives 6. Play once stops at the end even when it lands there exactly, as 4 - 2 does.
    const AdvanceCase cases[] = {
        {"wrap past the end", 0, 9, 8, PROP_FORWARD, PROP_END_WRAP, PROP_PLAY_LOOP, 3, 1,
         PROP_FORWARD, 1},
        {"ping-pong turns at the end", 0, 9, 8, PROP_FORWARD, PROP_END_PING_PONG, PROP_PLAY_LOOP,
         3, 7, PROP_BACKWARD, 1},
        {"ping-pong, many frames backward", 0, 9, 2, PROP_BACKWARD, PROP_END_PING_PONG,
         PROP_PLAY_LOOP, 25, 5, PROP_FORWARD, 1},
        {"wrap below the start", 0, 9, 1, PROP_BACKWARD, PROP_END_WRAP, PROP_PLAY_FREE, 3, 8,
         PROP_BACKWARD, 1},
        {"wrap, many frames forward", 0, 9, 8, PROP_FORWARD, PROP_END_WRAP, PROP_PLAY_FREE, 12, 0,
         PROP_FORWARD, 1},
        {"wrap, many frames backward", 2, 6, 3, PROP_BACKWARD, 0, PROP_PLAY_FREE, 7, 6,
         PROP_BACKWARD, 1},
        {"ping-pong backward past F from a later range", 2, 6, 3, PROP_BACKWARD,
         PROP_END_PING_PONG, PROP_PLAY_LOOP, 6, 5, PROP_BACKWARD, 1},
        {"wrap backward exactly R from the last frame", 2, 6, 6, PROP_BACKWARD, PROP_END_WRAP,
         PROP_PLAY_LOOP, 4, 2, PROP_BACKWARD, 1},
        {"once stops at the last frame", 0, 9, 5, PROP_FORWARD, PROP_END_WRAP, PROP_PLAY_ONCE, 7,
         9, PROP_STOPPED_AT_LAST, 0},
        {"once stops at the first frame", 2, 9, 4, PROP_BACKWARD, PROP_END_WRAP, PROP_PLAY_ONCE,
         2, 2, PROP_STOPPED_AT_FIRST, 0},
        {"once within the range", 0, 9, 2, PROP_FORWARD, PROP_END_WRAP, PROP_PLAY_ONCE, 3, 5,
         PROP_FORWARD, 1},
        {"one-frame range never moves", 4, 4, 4, PROP_FORWARD, PROP_END_PING_PONG,
         PROP_PLAY_LOOP, 5, 4, PROP_FORWARD, 1},
        {"one-frame wrap never moves", 4, 4, 4, PROP_BACKWARD, PROP_END_WRAP, PROP_PLAY_LOOP, 1,
         4, PROP_BACKWARD, 1},
    };
    for (const AdvanceCase& c : cases)
    {
        // Thirty frames are more than any range in the table uses, so it is the first and last
        // frame that limit the run and not the frame count.
        auto pProp = MakeProp(30, c.ubEndMode, c.ubPlayMode);
        PropRep& r = *pProp->Rep();
        r.ubFirstFrame = c.ubFirst;
        r.ubLastFrame = c.ubLast;
        r.ubFrame = c.ubFrame;
        r.ubDirection = c.ubDirection;
        r.fRunning = 1;
        // The flag is global and would keep its value from the case before.
        gfSightRecheck = 0;
        pProp->AdvanceFrames(c.n, pProp->GetFrameCount());
        EXPECT_EQ(r.ubFrame, c.ubFrameAfter) << c.zWhat;
        // A once-played run that ends has lines of sight computed again.
        EXPECT_EQ(gfSightRecheck, c.fRunningAfter == 0 ? 1 : 0) << c.zWhat;
        EXPECT_EQ(r.ubDirection, c.ubDirectionAfter) << c.zWhat;
        EXPECT_EQ(r.fRunning, c.fRunningAfter) << c.zWhat;
    }
}

TEST_F(PropTest, AOncePlayedRunFiresItsTriggersFinishedStepOnce)
{
    fixtures::ServiceFakes fakes;
    // The prop's trigger fires its recipient when the run ends; the
    // recipient toggles a variable each time it fires.
    auto* pLever = new Trigger();
    // The lever starts out as fired, and its flags make it fire its recipients when it is
    // released. The end of the run must therefore release it.
    pLever->ulFlags |= TF_FIRED | TF_FIRE_RECIPIENTS | TF_RECIPIENTS_ON_RELEASE;
    // Recipients are matched by name, so this text must equal the name given to the second trigger
    // below.
    pLever->m_pacRecipients = static_cast<char*>(std::malloc(8));
    std::strcpy(pLever->m_pacRecipients, "ENDS");
    auto* pEnds = new Trigger();
    pEnds->sActionA = 56;
    std::strcpy(pEnds->zName, "ENDS");
    pEnds->setName(pEnds->zName);
    pEnds->m_pacStateToMod = static_cast<char*>(std::malloc(8));
    std::strcpy(pEnds->m_pacStateToMod, "Ended");
    // A toggle shows how often it was fired: once leaves the variable at 1, while a second time
    // would bring it back to 0.
    pEnds->ubStateModMode = 3;
    for (Trigger* t : {pLever, pEnds})
    {
        t->pWorld = m_pWorld.get();
        // The raw pointers go into the world's list, and DestroyWorldTriggers at the end of the
        // test clears them up.
        m_pWorld->plsTriggers.push_back(t);
    }
    DefineTriggerVariable("Ended", 0);
    auto pProp = MakeProp(10, PROP_END_WRAP, PROP_PLAY_ONCE);
    pProp->SetTrigger(pLever);
    PropRep& r = *pProp->Rep();
    r.ubFrame = 5;
    r.ubDirection = PROP_FORWARD;
    r.fRunning = 1;
    // 5 + 7 passes the last frame 9, so this call ends the run. The next one finds the prop
    // stopped and must do nothing.
    pProp->AdvanceFrames(7, 10);
    EXPECT_EQ(pLever->ulFlags & TF_FIRED, 0u) << "released";
    pProp->AdvanceFrames(7, 10);
    EXPECT_EQ(GetTriggerVariable("Ended"), 1) << "the stopped prop does not finish again";
    EXPECT_EQ(r.ubFrame, 9);
    DestroyWorldTriggers(m_pWorld.get());
    // The variables live outside the fixture, so "Ended" would otherwise be left for later tests.
    ClearTriggerVariables();
}

TEST_F(PropTest, ARandomEndModeDrawsFromTheGamesSource)
{
    // This one draw stands for frame 5 of ten. The prop starts elsewhere and advances by one
    // frame, so reaching 5 shows that the frame comes from the draw and not from counting.
    fixtures::ScriptedRandom random({16384});
    auto pProp = MakeProp(10, PROP_END_RANDOM, PROP_PLAY_LOOP);
    pProp->Rep()->ubDirection = PROP_FORWARD;
    pProp->AdvanceFrames(1, 10);
    EXPECT_EQ(pProp->Rep()->ubFrame, 5);
    EXPECT_EQ(random.Drawn(), 1u);
}

TEST_F(PropTest, TheNextFrameLooksOneStepAheadWithoutMoving)
{
    struct Case
    {
        UINT8 ubFrame, ubDirection, ubEndMode, ubPlayMode, ubNext;
    };
    // The range is 0 to 9. From 9 forward, wrapping leads to 0, ping-pong to 8 and play once stays
    // on 9. From 0 backward, ping-pong leads to 1 and wrapping to 9. A stopped prop stays where it
    // is.
    const Case cases[] = {
        {3, PROP_FORWARD, PROP_END_WRAP, PROP_PLAY_FREE, 4},
        {9, PROP_FORWARD, PROP_END_WRAP, PROP_PLAY_FREE, 0},
        {9, PROP_FORWARD, PROP_END_PING_PONG, PROP_PLAY_FREE, 8},
        {0, PROP_BACKWARD, PROP_END_PING_PONG, PROP_PLAY_FREE, 1},
        {0, PROP_BACKWARD, PROP_END_WRAP, PROP_PLAY_FREE, 9},
        {9, PROP_FORWARD, PROP_END_WRAP, PROP_PLAY_ONCE, 9},
        {4, PROP_STOPPED_AT_LAST, PROP_END_WRAP, PROP_PLAY_FREE, 4},
    };
    for (const Case& c : cases)
    {
        auto pProp = MakeProp(10, c.ubEndMode, c.ubPlayMode);
        pProp->Rep()->ubFrame = c.ubFrame;
        pProp->Rep()->ubDirection = c.ubDirection;
        EXPECT_EQ(pProp->GetNextFrame(), c.ubNext) << int(c.ubFrame) << " dir " << int(c.ubDirection);
        // The look ahead must leave the frame untouched, since the prop has yet to take that step.
        EXPECT_EQ(pProp->Rep()->ubFrame, c.ubFrame);
    }
}

// ---- stepping over time --------------------------------------------------------

TEST_F(PropTest, AQuarterSecondAtTenFramesASecondStepsTwoAndKeepsHalfForBlending)
{
    fixtures::FakeClock clock(5000);
    auto pProp = MakeProp(10, PROP_END_WRAP, PROP_PLAY_FREE);
    pProp->SetFrameRate(10.0f);
    pProp->Rep()->fRunning = 1;
    // The timer is restarted after the fake clock is in place, so the time passed is counted from
    // 5000.
    pProp->Timer()->Restart();
    // 250 ms at ten frames a second are 2.5 frames: two whole steps are taken and the remaining
    // 0.5 is the fraction toward the next frame.
    clock.Advance(250);
    pProp->UpdateAnimation();
    EXPECT_EQ(pProp->Rep()->ubFrame, 2);
    EXPECT_EQ(pProp->Rep()->ubFramesStepped, 2);
    EXPECT_NEAR(pProp->FrameFraction(), 0.5f, 1e-3f);
}

TEST_F(PropTest, AStoppedPropWithRandomStartStartsWhenTheDrawIsBelowItsChance)
{
    fixtures::FakeClock clock(5000);
    // The first draw (0.9) misses a chance of 0.5, the second (0.1) starts it.
    fixtures::ScriptedRandom random({29490, 3276});
    auto pProp = MakeProp(10, PROP_END_WRAP, PROP_PLAY_ONCE);
    PropRep& r = *pProp->Rep();
    r.fRandomStart = 1;
    r.flRandomChance = 0.5f;
    // The prop rests at its last frame, so a start has to set it to frame 0 and forward again, not
    // merely mark it as running.
    r.ubDirection = PROP_STOPPED_AT_LAST;
    r.ubFrame = 9;
    // Each update of the stopped prop makes one draw; this one fails the chance and leaves the
    // prop stopped.
    pProp->UpdateAnimation();
    EXPECT_EQ(r.fRunning, 0);
    pProp->UpdateAnimation();
    EXPECT_EQ(r.fRunning, 1);
    EXPECT_EQ(r.ubDirection, PROP_FORWARD);
    EXPECT_EQ(r.ubFrame, 0);
}

TEST_F(PropTest, APendingFrameIsTakenAtTheNextStepOnlyWithinTheFrameCount)
{
    auto pProp = MakeProp(10, PROP_END_WRAP, PROP_PLAY_FREE);
    // Frame 12 does not exist among ten, so the request is dropped at once and the pending frame
    // stays at -1, meaning none.
    pProp->SetPendingFrame(12);
    EXPECT_EQ(pProp->Rep()->sPendingFrame, -1);
    pProp->SetPendingFrame(7);
    // Taking the frame also clears the request, so it works for one update only.
    pProp->UpdateAnimation();
    EXPECT_EQ(pProp->Rep()->ubFrame, 7);
    EXPECT_EQ(pProp->Rep()->sPendingFrame, -1);
}

// ---- state operations ----------------------------------------------------------

TEST_F(PropTest, TriggeredPingPongStartsForwardThenBackward)
{
    auto pProp = MakeProp(10, PROP_END_PING_PONG, PROP_PLAY_ONCE);
    PropRep& r = *pProp->Rep();
    r.ubDirection = PROP_STOPPED_AT_FIRST;
    // Ping-pong goes away from the end where the prop rests: from the first frame it runs forward,
    // and below from the last frame it runs backward, without a jump in either case.
    pProp->StartAnimation(true, true);
    EXPECT_EQ(r.ubDirection, PROP_FORWARD);
    EXPECT_EQ(r.ubFrame, 0);
    r.ubDirection = PROP_STOPPED_AT_LAST;
    r.ubFrame = 9;
    pProp->StartAnimation(true, true);
    EXPECT_EQ(r.ubDirection, PROP_BACKWARD);
    EXPECT_EQ(r.ubFrame, 9);
    // A first argument of false stops the run.
    pProp->StartAnimation(false, true);
    EXPECT_EQ(r.fRunning, 0);
}

TEST_F(PropTest, TriggeredWrappingStartsAtTheEndItStoppedAway)
{
    auto pProp = MakeProp(10, PROP_END_WRAP, PROP_PLAY_LOOP);
    PropRep& r = *pProp->Rep();
    r.ubDirection = PROP_STOPPED_AT_LAST;
    // A wrapping prop jumps to the other end before it runs. Stopped at the last frame, it starts
    // forward from 0.
    pProp->StartAnimation(true, true);
    EXPECT_EQ(r.ubDirection, PROP_FORWARD);
    EXPECT_EQ(r.ubFrame, 0);
    // The direction is now forward, so a second start turns it round and begins at frame 9.
    pProp->StartAnimation(true, true);
    EXPECT_EQ(r.ubDirection, PROP_BACKWARD);
    EXPECT_EQ(r.ubFrame, 9);
}

TEST_F(PropTest, PlayNextSegmentRunsTheSegmentsInTurnAndWrapsAfterTheNextToLast)
{
    auto pProp = MakeProp(30, PROP_END_WRAP, PROP_PLAY_ONCE);
    PropRep& r = *pProp->Rep();
    // Each pair is a start frame and an id. A segment runs up to the start frame of the one after
    // it, so the last pair only marks an end and cannot be played itself.
    r.segments = {{0, 1}, {10, 2}, {20, 3}};
    r.ubFirstFrame = 0;
    // The current segment is found by the first frame, 0, so the next is index 1 with the range 10
    // to 20. The return value is that index.
    EXPECT_EQ(pProp->PlayNextSegment(), 1);
    EXPECT_EQ(r.ubFirstFrame, 10);
    EXPECT_EQ(r.ubLastFrame, 20);
    EXPECT_EQ(r.ubFrame, 10);
    // Index 2 has no segment behind it to give its end, so play wraps to index 0 with the range 0
    // to 10.
    EXPECT_EQ(pProp->PlayNextSegment(), 0);
    EXPECT_EQ(r.ubFirstFrame, 0);
    EXPECT_EQ(r.ubLastFrame, 10);
    // Two segments are left, too few to step between, so the range set by the call before must
    // remain.
    r.segments.pop_back();
    EXPECT_EQ(pProp->PlayNextSegment(), 0) << "fewer than three segments change nothing";
    EXPECT_EQ(r.ubFirstFrame, 0);
}

TEST_F(PropTest, PlayToSegmentFindsWideIdsAndRefusesLateFrames)
{
    auto pProp = MakeProp(200, PROP_END_WRAP, PROP_PLAY_ONCE);
    PropRep& r = *pProp->Rep();
    // Each pair is a start frame and an id. The id 300 needs more than a byte, and frame 150 is
    // past the limit for stops.
    r.segments = {{4, 300}, {150, 7}};
    r.ubFrame = 20;
    EXPECT_FALSE(pProp->PlayToSegment(300 & 0xFF)) << "id 300 is not id 44";
    // The segment starts at frame 4, before the current frame 20, so the prop runs backward and
    // the range becomes 4 to 20.
    ASSERT_TRUE(pProp->PlayToSegment(300));
    EXPECT_EQ(r.ubFirstFrame, 4);
    EXPECT_EQ(r.ubLastFrame, 20);
    EXPECT_EQ(r.ubDirection, PROP_BACKWARD);
    EXPECT_EQ(r.fRunning, 1);
    EXPECT_FALSE(pProp->PlayToSegment(7)) << "frames from 128 are no stops";
    EXPECT_FALSE(pProp->PlayToSegment(99));
    // Now an id of 44 does exist, at frame 44. From frame 4 that lies ahead, so the direction is
    // forward.
    r.segments.push_back({44, 44});
    r.ubFrame = 4;
    ASSERT_TRUE(pProp->PlayToSegment(44));
    EXPECT_EQ(r.ubDirection, PROP_FORWARD);
}

TEST_F(PropTest, DirectionReversalAndFrameRate)
{
    auto pProp = MakeProp(10, PROP_END_PING_PONG, PROP_PLAY_FREE);
    PropRep& r = *pProp->Rep();
    r.ubDirection = PROP_FORWARD;
    pProp->ReverseDirection();
    EXPECT_EQ(r.ubDirection, PROP_BACKWARD);
    // A stopped prop has no running direction to turn; at the last frame, reversal gives forward.
    r.ubDirection = PROP_STOPPED_AT_LAST;
    pProp->ReverseDirection();
    EXPECT_EQ(r.ubDirection, PROP_FORWARD);
    EXPECT_TRUE(pProp->IsReversible());
    // Zero and negative rates are ignored and the default stays, since the timer's interval is one
    // over the rate.
    pProp->SetFrameRate(0.0f);
    pProp->SetFrameRate(-3.0f);
    EXPECT_FLOAT_EQ(r.flFrameRate, PROP_DEFAULT_FRAME_RATE);
    pProp->SetFrameRate(20.0f);
    EXPECT_FLOAT_EQ(r.flFrameRate, 20.0f);
    // The rate also sets the timer: 1 / 20 is 0.05 seconds a frame. Rate and interval must change
    // together.
    EXPECT_FLOAT_EQ(pProp->Timer()->flSeconds, 0.05f);
}

TEST_F(PropTest, FindPropByNameIgnoresCase)
{
    AddProp("Drawbridge", 2);
    Prop* pGate = AddProp("gate", 2);
    EXPECT_EQ(FindPropByName(m_pWorld.get(), "GATE"), pGate);
    // The whole name has to match, so the beginning of a name finds nothing. A null world or a
    // null name gives null as well.
    EXPECT_EQ(FindPropByName(m_pWorld.get(), "gat"), nullptr);
    EXPECT_EQ(FindPropByName(nullptr, "gate"), nullptr);
    EXPECT_EQ(FindPropByName(m_pWorld.get(), nullptr), nullptr);
}

// ---- the prop record -----------------------------------------------------------

std::vector<UINT8> OldRecord(UINT8 ubVersion, float flRate)
{
    // The two triangle meshes are the two frames of the prop. The rate is passed for either
    // version, although version 1 does not bring it to the prop.
    return fixtures::OldPropRecordBytes(
        ubVersion, PROP_END_PING_PONG, PROP_PLAY_FREE, flRate,
        {fixtures::TriangleMesh(0, 1), fixtures::TriangleMesh(0, 2)});
}

fixtures::AnimObjSpec RigidDoor(UINT8 ubLOD)
{
    return fixtures::RigidPropAnim(ubLOD);
}

std::vector<UINT8> NewRecord(UINT8 ubFrames, const std::string& name, UINT32 uiFlags,
                             const std::vector<std::pair<UINT16, UINT16>>& segments,
                             const fixtures::AnimObjSpec& anim)
{
    fixtures::PropRecordSpec spec;
    spec.ubFrames = ubFrames;
    // File units: the position 1 and 2 written here is read back as 500 and 1000 in the world.
    spec.position[0] = 1, spec.position[2] = 2;
    spec.uiFlags = uiFlags;
    spec.strName = name;
    spec.segments = segments;
    spec.anim = anim;
    spec.fCollisionParameters = true;
    // Two different values, so that a swap or a shift in reading would show.
    spec.aubCollision[0] = 7, spec.aubCollision[1] = 9;
    return fixtures::PropRecordBytes(spec);
}

TEST_F(PropTest, OldRecordsBecomeMorphPropsAtFrameZero)
{
    fixtures::ExpectNotBuilt mesh([](const std::string&) { return true; });
    // Version 2 keeps its rate of 8, while a version 1 prop comes out at 15.
    for (auto [ubVersion, flRate] : {std::pair{UINT8(2), 8.0f}, std::pair{UINT8(1), 8.0f}})
    {
        Prop* pProp = Read(OldRecord(ubVersion, flRate));
        ASSERT_NE(pProp, nullptr) << int(ubVersion);
        EXPECT_EQ(AnimObjKind(pProp->GetAnimObject()), ANIMOBJ_MORPH);
        EXPECT_EQ(pProp->Rep()->ubFrame, 0);
        EXPECT_EQ(pProp->GetFrameCount(), 2);
        EXPECT_EQ(pProp->Rep()->ubLastFrame, 1);
        EXPECT_EQ(pProp->Rep()->ubEndMode, PROP_END_PING_PONG);
        EXPECT_EQ(pProp->GetName(), nullptr);
        EXPECT_FLOAT_EQ(pProp->Rep()->flFrameRate, ubVersion >= 2 ? flRate : 15.0f);
        // The prop was never added to the world, so TearDown will not delete it.
        delete pProp;
    }
}

TEST_F(PropTest, ANewRecordReadsPositionFlagsNameSegmentsAndCollisionParameters)
{
    fixtures::ExpectNotBuilt mesh([](const std::string&) { return true; });
    // The start frames 0 and 1 are both below the frame count of 2, as the reader demands. The id
    // 300 shows that ids are read as 16 bits.
    Prop* pProp = Read(NewRecord(2, "Door1", PROP_COLLIDABLE, {{0, 5}, {1, 300}}, RigidDoor(2)));
    ASSERT_NE(pProp, nullptr);
    EXPECT_STREQ(pProp->GetName(), "Door1");
    EXPECT_EQ(pProp->GetFlags() & PROP_COLLIDABLE, PROP_COLLIDABLE);
    EXPECT_EQ(pProp->GetFrameCount(), 2);
    EXPECT_FLOAT_EQ(PlacementGetBasePosition(pProp->Rep()).x, 500.0f);
    EXPECT_FLOAT_EQ(PlacementGetBasePosition(pProp->Rep()).z, 1000.0f);
    ASSERT_EQ(pProp->Rep()->segments.size(), 2u);
    EXPECT_EQ(pProp->Rep()->segments[1].usId, 300);
    EXPECT_EQ(pProp->Rep()->aubCollision[0], 7);
    EXPECT_EQ(pProp->Rep()->aubCollision[1], 9);
    EXPECT_EQ(pProp->Rep()->ubDirection, PROP_STOPPED_AT_LAST) << "triggered, wrapping";
    EXPECT_EQ(pProp->Rep()->fRunning, 0);
    ASSERT_NE(pProp->GetGDProp(), nullptr) << "a collidable prop builds its collision";
    EXPECT_GT(pProp->GetGDProp()->m_iSurfaceCount, 0);
    delete pProp;
}

// A running prop's part shows the blend toward its next frame only while the
// frame-blending switch of the settings is on.
TEST_F(PropTest, APartBlendsTowardItsNextFrameOnlyWithFrameBlendingOn)
{
    fixtures::FakeClock clock(5000);
    std::unique_ptr<Prop> pProp(Read(NewRecord(2, "Flap", 0, {}, RigidDoor(2))));
    ASSERT_NE(pProp, nullptr);
    srNode* pPart = AnimObjGetMorphNode(pProp->GetAnimObject(), PROP_LOD, 0);
    ASSERT_NE(pPart, nullptr);
    ASSERT_TRUE(pPart->isKindOf(dvModelInstance::CLASS_ID));
    auto* pInstance = static_cast<dvModelInstance*>(pPart);
    pProp->Rep()->ubFrame = 0;
    pProp->Rep()->ubDirection = PROP_FORWARD;
    pProp->SetFrameRate(10.0f);
    pProp->Rep()->fRunning = 1;
    pProp->Timer()->Restart();
    // 50 ms at ten frames a second are half a frame: the prop stays on frame 0 with a fraction of
    // 0.5 toward frame 1.
    clock.Advance(50);
    pProp->UpdateAnimation();
    ASSERT_NEAR(pProp->FrameFraction(), 0.5f, 1e-3f);
    // fMonsterObjects is the settings byte that switches the blending here. The configuration is
    // global, so its value is kept and put back at the end.
    const UINT8 fSaved = gConfig.fMonsterObjects;
    for (auto [fSwitch, flBlend] : {std::pair{UINT8(1), 0.5f}, std::pair{UINT8(0), 0.0f}})
    {
        gConfig.fMonsterObjects = fSwitch;
        // No time passes between the two rounds, so the fraction stays at 0.5 and the switch alone
        // decides whether the part shows it.
        pProp->UpdateScene(m_pWorld.get());
        EXPECT_NEAR(pInstance->GetBlendFactor(), flBlend, 1e-3f) << int(fSwitch);
    }
    gConfig.fMonsterObjects = fSaved;
}

TEST_F(PropTest, BadRecordsAreRefusedWithTheirMessages)
{
    fixtures::ExpectNotBuilt mesh([](const std::string&) { return true; });
    // Version 10 is refused as unknown, whereas the next line uses the known version 9 and ends
    // too early.
    EXPECT_EQ(Read(Bytes().U8(10).U8(2).v), nullptr) << "unknown version";
    EXPECT_EQ(Read(Bytes().U8(9).U8(2).U8(0).v), nullptr) << "cut short";
    std::vector<UINT8> cut = NewRecord(2, "d", 0, {}, RigidDoor(2));
    // The has-trigger byte is the fourth from the end, so taking six bytes removes it and reaches
    // further back into the record.
    cut.resize(cut.size() - 6);
    EXPECT_EQ(Read(cut), nullptr) << "anim object cut short";
    // The reads above may have left asserts, and the check below is about the one raised by the
    // next read.
    s_asserts.clear();
    // With two frames, 0 and 1 are valid. Start frame 2 is the first one out of range, and the
    // message names the segment by its id 4, not by its index.
    EXPECT_EQ(Read(NewRecord(2, "Gate", 0, {{2, 4}}, RigidDoor(2))), nullptr);
    ASSERT_FALSE(s_asserts.empty());
    EXPECT_EQ(s_asserts.back(), "(usTemp < (UINT16)ubNumFrames)|Gate Prop Error:Segment 4 frame "
                                "number is out of range (2)");
}

TEST_F(PropTest, CollidablePropsMustBeOneRigidPartAtTheirLevelOfDetail)
{
    fixtures::ExpectNotBuilt mesh([](const std::string&) { return true; });
    try
    {
        // RigidDoor(0) puts the part at another level of detail than the RigidDoor(2) that the
        // other tests read without error. The fatal error comes out of Read as an exception.
        Read(NewRecord(2, "Door", PROP_COLLIDABLE, {}, RigidDoor(0)));
        FAIL() << "a collidable prop without a part at its level of detail";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Collideable props should have a single LOD.");
    }
    Prop* pProp = Read(OldRecord(2, 8.0f));
    ASSERT_NE(pProp, nullptr);
    // Old records become morph props, which have no rigid part to collide with. Setting the flag
    // alone is accepted; the error comes when the collision is built.
    pProp->SetFlags(PROP_COLLIDABLE);
    EXPECT_THROW(pProp->UpdateCollision(), std::runtime_error);
    delete pProp;
}

TEST_F(PropTest, ARecordWhoseTriggerIsMissingIsRefused)
{
    fixtures::ExpectNotBuilt mesh([](const std::string&) { return true; });
    std::vector<UINT8> record = NewRecord(2, "Lever", 0, {}, RigidDoor(2));
    record[record.size() - 4] = 1; // the has-trigger byte, with no record behind it
    EXPECT_EQ(Read(record), nullptr);
    // The refused read must not leave a half-read trigger in the world's list.
    EXPECT_TRUE(m_pWorld->plsTriggers.empty());
}

// ---- the links between props and triggers ---------------------------------------

// A prop record carrying that trigger record.
std::vector<UINT8> RecordWithTrigger(const std::vector<UINT8>& trigger)
{
    // The trigger record is placed inside the prop record, and the byte that announces it must be
    // set or the reader would not look for it.
    fixtures::PropRecordSpec spec;
    spec.strName = "Lever";
    spec.anim = RigidDoor(2);
    spec.ubHasTrigger = 1;
    spec.triggerBytes = trigger;
    return fixtures::PropRecordBytes(spec);
}

// Adds triggers to the prop tests. They are made while a prop record is read and end up in the
// world's list, so this fixture has to destroy them itself.
class PropTriggers : public PropTest
{
  protected:
    void TearDown() override
    {
        // The triggers go first, while the world and the props in its list still exist; the base
        // class deletes both.
        DestroyWorldTriggers(m_pWorld.get());
        PropTest::TearDown();
    }
    // A collidable door prop in the world whose switch carries the door
    // record; its collision record covers the cells 0 to 10.
    Prop* DoorProp()
    {
        fixtures::SwitchRecord door;
        door.name = "DoorSwitch";
        door.iAction = 44;
        door.iRadius = 2;
        door.fDoor = true;
        fixtures::PropRecordSpec spec;
        spec.strName = "Door";
        spec.uiFlags = PROP_COLLIDABLE;
        spec.anim = RigidDoor(2);
        spec.ubHasTrigger = 1;
        spec.triggerBytes = door.Bytes();
        Prop* pProp = Read(fixtures::PropRecordBytes(spec));
        // A failed read returns early, before the box is touched through a null pointer. Callers
        // check the prop and its collision again.
        if (pProp == nullptr || pProp->GetGDProp() == nullptr)
            return pProp;
        // The prop must be in the world's list before the linking, which goes through the world to
        // find the doors.
        m_pWorld->plsProps.push_back(pProp);
        LinkPropDoorTriggers(m_pWorld.get());
        UINT16* pBox = pProp->GetGDProp()->m_ausCellBox;
        // The box holds a low and a high cell for each of two axes. Fixed numbers make it
        // independent of the mesh, so cell 5 is inside and 11 outside.
        pBox[0] = 0, pBox[1] = 10, pBox[2] = 0, pBox[3] = 10;
        return pProp;
    }
    fixtures::ExpectNotBuilt m_mesh{[](const std::string&) { return true; }};
};

TEST_F(PropTriggers, APropReadsItsTriggerOwnsItAndSeesItsDoor)
{
    fixtures::SwitchRecord lever;
    lever.name = "LeverSwitch";
    lever.iAction = 44;
    lever.iRadius = 2;
    lever.flInnerRadius = 0.5f;
    lever.fDoor = true;
    std::unique_ptr<Prop> pProp(Read(RecordWithTrigger(lever.Bytes())));
    ASSERT_NE(pProp, nullptr);
    Trigger* pTrigger = pProp->GetTrigger();
    ASSERT_NE(pTrigger, nullptr);
    EXPECT_EQ(pTrigger->GetProp(), pProp.get());
    EXPECT_EQ(pTrigger->m_bRepType, TRIGGER_REP_PROP);
    // The trigger is in the world's list as well as linked to the prop. Deleting the prop is left
    // to the unique pointer, and the trigger to TearDown.
    ASSERT_EQ(m_pWorld->plsTriggers.size(), 1u) << "the world's list owns it";
    EXPECT_EQ(FindDoorTriggerOfProp(m_pWorld.get(), pProp.get()), pTrigger);
    EXPECT_EQ(pProp->Rep()->fRunning, 0) << "a toggle waits to be fired";
    // Radii are stored in file units and multiplied by TRIGGER_FILE_SCALE on reading, the inner
    // one as well as the outer.
    EXPECT_FLOAT_EQ(pTrigger->flInnerRadius, 0.5f * TRIGGER_FILE_SCALE);
    EXPECT_FLOAT_EQ(pTrigger->flRadius, 2 * TRIGGER_FILE_SCALE);
}

TEST_F(PropTriggers, MoversMayOpenOnlyAClosedUnlockedDoorFromItsCells)
{
    fixtures::ServiceFakes fakes;
    Prop* pProp = DoorProp();
    ASSERT_NE(pProp, nullptr);
    ASSERT_NE(pProp->GetGDProp(), nullptr);
    ASSERT_NE(pProp->GetFlags() & PROP_DOOR, 0u);
    // This link was made by LinkPropDoorTriggers in DoorProp; reading the record alone is not what
    // the test relies on.
    Trigger* pDoor = pProp->GetDoorTrigger();
    ASSERT_NE(pDoor, nullptr);
    // A mover may open the door when its cell is in the box, the door is closed and needs no key,
    // and the lock is either absent or already opened. Each refused case breaks one of these
    // conditions.
    struct DoorCase
    {
        const char* zWhat;
        INT32 iLock;
        UINT8 fOpened;
        UINT8 ubDoorFlags;
        UINT32 uiCellX;
        bool fMayOpen;
    } const cases[] = {
        {"closed, no lock", LOCK_NONE, 0, 0, 5, true},
        {"locked", LOCK_LOCK, 0, 0, 5, false},
        {"lock picked", LOCK_LOCK, 1, 0, 5, true},
        {"trapped", LOCK_TRAP, 0, 0, 5, false},
        {"trap disarmed", LOCK_TRAP, 1, 0, 5, true},
        {"already open", LOCK_NONE, 0, DOOR_OPEN, 5, false},
        {"needs a key", LOCK_NONE, 0, DOOR_NEEDS_KEY, 5, false},
        {"a cell outside the box", LOCK_NONE, 0, 0, 11, false},
    };
    for (const DoorCase& c : cases)
    {
        // Lock kind, opened mark and door flags are set again for each case, so nothing carries
        // over from the one before.
        pDoor->lock.iKind = c.iLock;
        pDoor->lock.fOpened = c.fOpened;
        pDoor->Door()->ubFlags = c.ubDoorFlags;
        // With false as the last argument the call only answers and leaves the door as it is, so
        // the cases can share one door.
        EXPECT_EQ(pProp->TryDoor(c.uiCellX, 5, false), c.fMayOpen) << c.zWhat;
    }
    // Opening for a mover uses the door.
    pDoor->lock.iKind = LOCK_NONE;
    pDoor->Door()->ubFlags = 0;
    ASSERT_TRUE(pProp->TryDoor(5, 5, true));
    EXPECT_NE(pProp->Rep()->fRunning, 0) << "the door swings";
}

TEST_F(PropTriggers, ACyclingSwitchStepsItsRigidPartsAlongTheirPath)
{
    fixtures::ServiceFakes fakes;
    fixtures::SwitchRecord lever;
    lever.name = "Lever";
    lever.iAction = 8;
    // This makes the trigger drive the prop: the prop then takes its frame from the trigger's
    // state and not from elapsed time.
    lever.fDrivesProp = true;
    lever.uiStateCount = 2;
    std::unique_ptr<Prop> pProp(Read(RecordWithTrigger(lever.Bytes())));
    ASSERT_NE(pProp, nullptr);
    EXPECT_EQ(pProp->Rep()->fStepByTrigger, 1);
    AnimObj* pao = pProp->GetAnimObject();
    PathAI* pPath = AnimObjGetLODEntry(pao, PROP_LOD, 0);
    srNode* pPart = AnimObjGetMorphNode(pao, PROP_LOD, 0);
    ASSERT_NE(pPath, nullptr);
    ASSERT_NE(pPart, nullptr);
    Trigger* t = pProp->GetTrigger();
    // Two states over the part's two points: the state wraps, the path
    // loops with it.
    for (INT32 iState : {1, 0, 1})
    {
        t->Fire(-1);
        ASSERT_EQ(t->ubState, iState);
        // Firing moves the path at once; the frame and the part's place follow in the two updates
        // below.
        EXPECT_FLOAT_EQ(PathAIGetPositionValue(pPath), float(iState));
        pProp->UpdateAnimation();
        // UpdateAnimation must come first, since it sets the frame that UpdateScene then shows.
        pProp->UpdateScene(m_pWorld.get());
        EXPECT_EQ(pProp->Rep()->ubFrame, iState);
        // In state 1 the part stands two file units higher, which is 2 * TRIGGER_FILE_SCALE in the
        // world; in state 0 it is back at 0.
        EXPECT_NEAR(pPart->getLocation().y, iState * 2 * TRIGGER_FILE_SCALE, 1e-3) << iState;
    }
}

TEST_F(PropTriggers, ACollidableSwitchSteppedByItsTriggerMovesItsCollision)
{
    fixtures::ServiceFakes fakes;
    fixtures::SwitchRecord lever;
    lever.name = "Gate";
    lever.iAction = 8;
    lever.fDrivesProp = true;
    lever.uiStateCount = 2;
    fixtures::PropRecordSpec spec;
    spec.strName = "Gate";
    spec.uiFlags = PROP_COLLIDABLE;
    spec.anim = RigidDoor(2);
    spec.ubHasTrigger = 1;
    spec.triggerBytes = lever.Bytes();
    std::unique_ptr<Prop> pProp(Read(fixtures::PropRecordBytes(spec)));
    ASSERT_NE(pProp, nullptr);
    ASSERT_EQ(pProp->Rep()->fStepByTrigger, 1);
    // One scene update before the measurement puts part and collision into state 0, which is the
    // base for the heights below.
    pProp->UpdateScene(m_pWorld.get());
    ASSERT_NE(pProp->GetGDProp(), nullptr);
    // The lowest vertex stands for the height of the whole collision, as the part moves without
    // turning or bending.
    auto lowest = [&]
    {
        float y = 1e30f;
        for (const Vector3& v : pProp->GetGDProp()->m_pVertices)
            y = std::min(y, v.y);
        return y;
    };
    const float flLowest = lowest();
    srNode* pPart = AnimObjGetMorphNode(pProp->GetAnimObject(), PROP_LOD, 0);
    ASSERT_NE(pPart, nullptr);
    for (INT32 iState : {1, 0})
    {
        pProp->GetTrigger()->Fire(-1);
        pProp->UpdateAnimation();
        if (pPart->isKindOf(dvModelInstance::CLASS_ID))
            static_cast<dvModelInstance*>(pPart)->SetColourOffsets(1, 1, 1);
        pProp->UpdateScene(m_pWorld.get());
        if (pPart->isKindOf(dvModelInstance::CLASS_ID))
        {
            EXPECT_FLOAT_EQ(static_cast<dvModelInstance*>(pPart)->GetColourOffsets()[0], 0.0f)
                << "a shown part starts without offsets";
        }
        // State 1 lifts the collision by two scaled file units and state 0 must bring it back to
        // the first height. A collision that added up its moves would fail in the second round.
        EXPECT_NEAR(lowest(), flLowest + float(iState) * 2 * TRIGGER_FILE_SCALE, 1e-2) << iState;
    }
}

TEST_F(PropTriggers, ASoundRecordLeavesThePropWithoutATriggerAndABadOneFailsTheRead)
{
    // A sound record is valid in the trigger's place, but it becomes an ambient emitter of the
    // world, so the prop is read without a trigger.
    std::unique_ptr<Prop> pProp(Read(RecordWithTrigger(fixtures::SoundRecordBytes(3))));
    ASSERT_NE(pProp, nullptr);
    EXPECT_EQ(pProp->GetTrigger(), nullptr);
    EXPECT_EQ(m_pWorld->plsAmbientSounds.size(), 1u) << "the record is the level's emitter";
    // Neither TearDown frees the emitters, so the test does it here.
    FreeWorldAmbientEmitters(m_pWorld.get());
    std::vector<UINT8> unknown = fixtures::SwitchRecord{}.Bytes();
    // The second byte of the record holds its type. An unknown type makes the whole prop fail, not
    // just its trigger.
    unknown[1] = 9; // no such record type
    EXPECT_EQ(Read(RecordWithTrigger(unknown)), nullptr);
    EXPECT_TRUE(m_pWorld->plsTriggers.empty());
}

TEST_F(PropTriggers, APropWithoutFramesHasNoCentre)
{
    // A default prop has no animation object, so the count is -1, which differs from any real
    // count, and a centre cannot be given.
    Prop bare;
    Vector3 centre{1, 2, 3};
    EXPECT_FALSE(bare.GetCenter(&centre));
    EXPECT_EQ(bare.GetFrameCount(), -1);
}

// ---- the saved states ----------------------------------------------------------

TEST_F(PropTest, TheStateBlockIsWrittenByteForByte)
{
    Prop* pProp = AddProp("Lift", 10);
    PropRep& r = *pProp->Rep();
    r.ubFrame = 3, r.ubFirstFrame = 1, r.ubLastFrame = 8, r.ubDirection = PROP_BACKWARD;
    r.fRunning = 1, r.ubActive = 1;
    Bytes expected;
    // The block starts with a tag, a version and a count of entries, four bytes each. An entry is
    // a 64-byte name and six state bytes, so one prop makes 12 + 64 + 6 = 82 bytes.
    expected.U32(0xDEADD00D).U32(1).U32(1).Text("Lift", 64);
    // The six bytes are frame, first frame, last frame, direction, running and active, in this
    // order.
    expected.U8(3).U8(1).U8(8).U8(PROP_BACKWARD).U8(1).U8(1);
    EXPECT_EQ(SaveStates(), expected.v);
}

TEST_F(PropTest, StatesRoundTripByNameAndClampToTheFrameCount)
{
    // 63 letters are the longest name that still leaves room for a closing zero in the 64-byte
    // field.
    const std::string longName(63, 'q');
    Prop* pLong = AddProp(longName.c_str(), 30);
    Prop* pLift = AddProp("Lift", 30);
    pLong->Rep()->ubFrame = 12;
    pLift->Rep()->ubLastFrame = 29;
    pLift->Rep()->ubActive = 0;
    const std::vector<UINT8> saved = SaveStates();
    // The saved values are overwritten here, so that the checks after loading can pass only if the
    // block brought them back.
    pLong->Rep()->ubFrame = 0;
    pLift->Rep()->ubActive = 1;
    ASSERT_TRUE(LoadStates(saved));
    EXPECT_EQ(pLong->Rep()->ubFrame, 12) << "a 63-character name still matches";
    EXPECT_EQ(pLift->Rep()->ubActive, 0) << "the active byte is restored";

    Bytes tooLate;
    tooLate.U32(0xDEADD00D).U32(1).U32(1).Text("LIFT", 64);
    // Frame 35 and last frame 40 do not exist in a prop of 30 frames, so both are brought down to
    // 29. The name in capitals still finds "Lift".
    tooLate.U8(35).U8(0).U8(40).U8(PROP_FORWARD).U8(0).U8(1);
    ASSERT_TRUE(LoadStates(tooLate.v));
    EXPECT_EQ(pLift->Rep()->ubLastFrame, 29);
    EXPECT_EQ(pLift->Rep()->ubFrame, 29);
}

TEST_F(PropTest, OldStateListsMatchByIdAndMissingPropsAreSkipped)
{
    fixtures::CapturedDebugOutput debug;
    Prop* pProp = AddProp("Lift", 10);
    Bytes old;
    // The older list has no tag or version: its first word is the count itself. An entry is a
    // four-byte id and the same six state bytes.
    old.U32(2);
    // No prop has this id. The entry's six bytes must still be read past, or the next entry would
    // be taken from the wrong place.
    old.U32(UINT32(pProp->iId + 1000)).U8(1).U8(0).U8(9).U8(1).U8(1).U8(1);
    old.U32(UINT32(pProp->iId)).U8(6).U8(0).U8(9).U8(1).U8(1).U8(1);
    ASSERT_TRUE(LoadStates(old.v));
    EXPECT_EQ(pProp->Rep()->ubFrame, 6);

    Bytes named;
    // The first of the two entries names no prop in the world. It is reported and skipped, and the
    // second is still applied.
    named.U32(0xDEADD00D).U32(1).U32(2).Text("Gone", 64).U8(1).U8(0).U8(9).U8(1).U8(1).U8(1);
    named.Text("Lift", 64).U8(4).U8(0).U8(9).U8(1).U8(1).U8(1);
    ASSERT_TRUE(LoadStates(named.v));
    EXPECT_EQ(pProp->Rep()->ubFrame, 4);
    EXPECT_TRUE(debug.Contains("Prop Gone state load skipped over, prop deleted?"));

    // With no level world there is nothing to save and every entry is skipped.
    std::unique_ptr<World> pLevelWorld = std::move(m_pWorld);
    // The world has been moved out, so a null pointer is passed on. The block is then just the
    // header with a count of 0.
    std::vector<UINT8> empty = SaveStates();
    EXPECT_EQ(empty, (Bytes().U32(0xDEADD00D).U32(1).U32(0).v));
    EXPECT_TRUE(LoadStates(named.v));
    // TearDown reads the prop list through m_pWorld, so the world has to be put back before the
    // test ends.
    m_pWorld = std::move(pLevelWorld);
}

TEST_F(PropTest, BrokenStateBlocksFailWithoutReadingPastTheirEnd)
{
    AddProp("Lift", 10);
    Bytes huge;
    // The count claims over four billion entries, but after the header there is one name and a
    // single state byte, less than one entry.
    huge.U32(0xDEADD00D).U32(1).U32(0xFFFFFFFF).Text("Lift", 64).U8(1);
    EXPECT_FALSE(LoadStates(huge.v)) << "a count the body does not back";
    Bytes version;
    version.U32(0xDEADD00D).U32(2).U32(0);
    EXPECT_FALSE(LoadStates(version.v)) << "an unknown version";
    // Two bytes are too few even for the first four-byte word, so the load fails before it can
    // tell which layout it has.
    EXPECT_FALSE(LoadStates({0x0D, 0xD0}));
}
} // namespace
