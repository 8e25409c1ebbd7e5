// Particle systems: emission modes and catch-up, lifetime and fade, recycling,
// limits and the finished callback, bounds, collision, flutter, the
// camera-facing quads, copies, textures and the "PART" status payload.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "platform/FileManager.h"
#include "platform/LittleEndian.h"
#include "render/RenderServicesImpl.h"
#include "render/dvParticle.h"
#include "render/dvTextureAnim.h"
#include "sr/srTexture.h"

namespace
{
using Vec = srVector3T<float>;

// Keeps the fake clock and the systems one test works with. The test framework builds a new
// fixture for each test, so neither the time nor the list of systems carries over from one test to
// the next.
class ParticleTest : public rendertest::GameDirectory
{
  protected:
    // The systems go before the base fixture is torn down, so nothing they do on deletion can meet
    // a base that is already gone.
    void TearDown() override
    {
        // Gives back the one reference that each entry of m_systems stands for. A test that puts a
        // system in the list must have taken a reference for it, and must not release it itself.
        for (dvParticle* p : m_systems)
            p->release();
        m_systems.clear();
        GameDirectory::TearDown();
    }

    // A system whose particles start at the node, fly along +x at 1000
    // units a second, without gravity or bounds.
    dvParticle* System(UINT32 uiCount = 20, const char* zName = nullptr)
    {
        // The null parent leaves the system held by nobody but the reference taken here, which
        // TearDown gives back. Callers may use the returned pointer until the end of the test
        // without owning it.
        dvParticle* p = ConstructParticleSystem(nullptr, uiCount);
        p->addReference();
        if (zName != nullptr)
            p->setName(zName);
        p->settings.iDirectionMode = PARTICLE_DIRECTION_FIXED;
        p->settings.direction = {1, 0, 0};
        p->settings.iSpeedMode = PARTICLE_SPEED_CONSTANT;
        p->settings.flConstantSpeed = 1000.0f;
        p->settings.iBoundsMode = PARTICLE_BOUNDS_NONE;
        // Equal corners shrink the spawn box to a point, which is what lets the tests compare
        // positions with exact numbers.
        p->settings.spawnMin = p->settings.spawnMax = {0, 0, 0};
        m_systems.push_back(p);
        return p;
    }

    // Advances the clock and runs one frame of the system.
    void Frame(dvParticle* p, UINT32 uiMs)
    {
        // The clock has to move first, because the system reads the elapsed time from it.
        // Processing before the advance would show the effect of uiMs one frame late.
        m_clock.Advance(uiMs);
        p->ProcessParticles(nullptr);
    }

    fixtures::FakeClock m_clock{10000};
    // Each entry carries exactly one reference, released in TearDown.
    std::vector<dvParticle*> m_systems;
};

// ---- construction ----------------------------------------------------------------

TEST_F(ParticleTest, CapacityIsAtMost9999)
{
    // Turns a failed assertion into an exception while it is in scope, so that the refused
    // capacity of 10000 can be caught below instead of ending the run.
    fixtures::AssertionsThrow asserts;
    dvParticle* p = System(9999);
    EXPECT_EQ(p->Count(), 9999u);
    EXPECT_THROW(ConstructParticleSystem(nullptr, 10000), fixtures::AssertionFailure);
}

TEST_F(ParticleTest, NewSystemEmitsNothingUntilItHasAnEmissionMode)
{
    // The emission mode is left as the constructor set it. Five frames of 100 ms then pass without
    // a single particle, whatever the interval.
    dvParticle* p = System();
    for (int i = 0; i < 5; ++i)
        Frame(p, 100);
    EXPECT_EQ(p->Live(), 0u);
    EXPECT_EQ(p->uiEmitted, 0u);
    EXPECT_TRUE(p->IsQueued()) << "still emitting, so still drawn";
}

// ---- emission --------------------------------------------------------------------

TEST_F(ParticleTest, OnePerIntervalAgainstCatchUpAtHalfTheFrameRate)
{
    // One emission mode with the running total expected after each frame. At an interval of 50 ms
    // a frame of 100 ms is worth two particles. The first mode still emits one a frame, while
    // catch-up emits one in the first frame and 100 / 50 = 2 in each later one, giving 1, 3, 5, 7.
    struct Case
    {
        INT32 iMode;
        std::vector<UINT32> emitted; // after each 100 ms frame
    };
    const Case cases[] = {
        {PARTICLE_EMIT_ONE, {1, 2, 3, 4}},
        {PARTICLE_EMIT_CATCH_UP, {1, 3, 5, 7}},
    };
    for (const Case& c : cases)
    {
        // Each mode gets a new system, so the totals start at 0. The one from the previous mode
        // stays in the list but is no longer processed.
        dvParticle* p = System();
        p->settings.iEmissionMode = c.iMode;
        p->settings.uiInterval = 50;
        std::vector<UINT32> emitted;
        for (size_t i = 0; i < c.emitted.size(); ++i)
        {
            Frame(p, 100);
            emitted.push_back(p->uiEmitted);
        }
        EXPECT_EQ(emitted, c.emitted) << c.iMode;
    }
}

// Checks where particles are placed when one frame emits several. Slots fill in order here: slot 0
// in the first frame, slots 1 and 2 in the second, with the older particle in the lower slot.
TEST_F(ParticleTest, CatchUpMovesEachParticleAlongByItsAge)
{
    dvParticle* p = System();
    p->settings.iEmissionMode = PARTICLE_EMIT_CATCH_UP;
    p->settings.uiInterval = 50;
    Frame(p, 100);
    Frame(p, 100);
    // The second frame emitted two: aged 100 ms and 50 ms at 1000 units/s.
    ASSERT_EQ(p->Live(), 3u);
    // 1000 units/s for 0.1 s makes 100 units. Slot 2 is one interval of 50 ms younger and so has
    // covered only 50.
    EXPECT_FLOAT_EQ(p->Location(1).x, 100.0f);
    EXPECT_FLOAT_EQ(p->Location(2).x, 50.0f);
    // The first particle was already 50 units out after its own frame, one interval's worth, and
    // the second frame adds 100.
    EXPECT_FLOAT_EQ(p->Location(0).x, 150.0f) << "the first moved on by the frame's 100 ms";
}

// Fills a system of three slots and asks for a fourth particle, once with recycling and once
// without, first by a direct call and then through catch-up emission.
TEST_F(ParticleTest, RecyclingReplacesTheOldestAndWithoutItCatchUpStops)
{
    for (bool fRecycle : {true, false})
    {
        dvParticle* p = System(3);
        p->settings.ubRecycle = fRecycle ? 1 : 0;
        // Long enough that no particle dies of age during the test, so a slot can only come free
        // by recycling.
        p->settings.uiLifetime = 100000;
        UINT32 uiSlot = 0;
        for (UINT32 i = 0; i < 3; ++i)
        {
            // Births are 10 ms apart, which makes slot 0 clearly the oldest and therefore the one
            // to be replaced.
            m_clock.Advance(10);
            ASSERT_TRUE(p->EmitParticle(&uiSlot, fRecycle));
        }
        // Read before the fourth emission, which overwrites the birth time of slot 0 when
        // recycling is on.
        const UINT32 uiOldest = p->BirthTime(0);
        m_clock.Advance(10);
        // With every slot taken the call succeeds only if it may recycle, so the expected result
        // is the flag itself.
        EXPECT_EQ(p->EmitParticle(&uiSlot, fRecycle), fRecycle);
        if (fRecycle)
        {
            EXPECT_EQ(uiSlot, 0u);
            EXPECT_GT(p->BirthTime(0), uiOldest);
            EXPECT_EQ(p->Live(), 3u);
        }
        // Catch-up with no free slot gives up for this step.
        p->settings.iEmissionMode = PARTICLE_EMIT_CATCH_UP;
        p->settings.uiInterval = 10;
        // Starts the count at the present moment, so the 100 ms frame that follows owes ten
        // particles at an interval of 10 ms, far more than the three slots can hold.
        p->uiLastEmission = m_clock.Now();
        Frame(p, 100);
        if (!fRecycle)
        {
            // The time of the last emission jumps to now although nothing was emitted. The missed
            // intervals are dropped and do not pile up for a later frame.
            EXPECT_EQ(p->uiLastEmission, m_clock.Now());
        }
        EXPECT_EQ(p->Live(), 3u);
    }
}

// Follows a burst from its first particle to its deletion: ten emissions, the end of emission at
// the limit, the death of the last particles, one callback and the release of the system.
TEST_F(ParticleTest, EmissionLimitFinishesOnceAndReleasesTheSystem)
{
    struct Finished : ParticleFinishedCallback
    {
        void OnParticlesFinished(dvParticle*) override { ++iCalls; }
        int iCalls = 0;
    } finished;
    // Built by hand and not through System(), because this system gives up its reference itself.
    // An entry in m_systems would make TearDown release it a second time.
    dvParticle* p = ConstructParticleSystem(nullptr, 20);
    p->addReference(); // the creator's reference
    p->setName("BURST");
    p->settings.iEmissionMode = PARTICLE_EMIT_ONE;
    p->settings.uiInterval = 10;
    p->settings.uiLifetime = 200;
    p->settings.uiEmissionLimit = 10;
    p->settings.iBoundsMode = PARTICLE_BOUNDS_NONE;
    p->pFinishedCallback = &finished;
    p->ubReleaseWhenFinished = 1;
    // One particle a frame, although 30 ms would cover three intervals, so ten frames reach the
    // limit of 10 exactly. The last particles are younger than 200 ms at the end of the loop, so
    // the system has not finished and p may still be read.
    for (int i = 0; i < 10; ++i)
    {
        m_clock.Advance(30);
        p->ProcessParticles(nullptr);
    }
    EXPECT_EQ(p->uiEmitted, 10u);
    EXPECT_EQ(p->ubEmitting, 0) << "the limit switches emission off";
    // Once the limit is reached even a direct call that may recycle is refused.
    EXPECT_FALSE(p->EmitParticle(nullptr, true));
    // Run frames as the scene does, only while the system is queued.
    for (int i = 0; i < 40 && FindParticleSystem("burst") != nullptr; ++i)
    {
        m_clock.Advance(30);
        if (p->IsQueued())
            p->ProcessParticles(nullptr);
    }
    EXPECT_EQ(finished.iCalls, 1);
    EXPECT_EQ(FindParticleSystem("BURST"), nullptr) << "nothing else held it";
}

// ---- lifetime and bounds ---------------------------------------------------------------

TEST_F(ParticleTest, ParticleFadesOverItsLastHalfSecondAndDiesAfterItsLifetime)
{
    // A single slot, so the particle is always at index 0. The lifetime is left at its default,
    // which the steps show to be 1500 ms.
    dvParticle* p = System(1);
    p->settings.iSpeedMode = PARTICLE_SPEED_NONE;
    ASSERT_TRUE(p->EmitParticle(nullptr, false));
    // Ages count from birth. The alpha is the remaining life over 500 ms, at most 1: at 1250 ms it
    // is (1500 - 1250) / 500 = 0.5. At exactly 1500 ms the particle is fully faded but still
    // alive, and only a later step finds it dead.
    struct Step
    {
        UINT32 uiAge;
        float flAlpha;
        bool fAlive;
    };
    const Step steps[] = {{500, 1.0f, true},
                          {1000, 1.0f, true},
                          {1250, 0.5f, true},
                          {1500, 0.0f, true},
                          {1530, 0.0f, false}};
    UINT32 uiAge = 0;
    for (const Step& s : steps)
    {
        // The table holds absolute ages, so the clock moves by the difference from the previous
        // step.
        m_clock.Advance(s.uiAge - uiAge);
        uiAge = s.uiAge;
        p->Simulate();
        EXPECT_EQ(p->IsAlive(0), s.fAlive) << s.uiAge;
        if (s.fAlive)
        {
            // Each slot owns four vertices, so index 3 is the last corner of slot 0. The alpha is
            // compared only while the particle lives.
            EXPECT_NEAR(p->VertexAlphas()[3], s.flAlpha, 1e-5) << s.uiAge;
        }
    }
}

TEST_F(ParticleTest, SphereBoundsKeepTheEdgeAndKillBeyondIt)
{
    dvParticle* p = System(2);
    p->settings.iSpeedMode = PARTICLE_SPEED_NONE;
    p->settings.iBoundsMode = PARTICLE_BOUNDS_SPHERE;
    p->settings.flSphereRadius = 100.0f;
    // The limit becomes 2 x 100 = 200 units: the particle at 200 survives and the one at 201 dies.
    p->SetParticleScale(2.0f);
    ASSERT_TRUE(p->EmitParticle(nullptr, false));
    ASSERT_TRUE(p->EmitParticle(nullptr, false));
    // Positions are set after emission, which would otherwise put both particles at the node.
    // Without speed the frame leaves them where they are put.
    p->Location(0) = {200.0f, 0, 0};
    p->Location(1) = {0, 0, 201.0f};
    Frame(p, 30);
    EXPECT_TRUE(p->IsAlive(0)) << "exactly scale x radius away";
    EXPECT_FALSE(p->IsAlive(1));
    EXPECT_FLOAT_EQ(p->settings.boxMax.x, 2000.0f) << "the box grew with the scale";
}

// The box is long only along the node's x axis, so the quarter turn decides which particle is
// inside. Testing in world axes would give the opposite result for both.
TEST_F(ParticleTest, BoxBoundsAreTestedInTheNodesFrame)
{
    dvParticle* p = System(2);
    p->settings.iSpeedMode = PARTICLE_SPEED_NONE;
    p->settings.iBoundsMode = PARTICLE_BOUNDS_BOX;
    p->settings.boxMin = {-10, -10, -10};
    p->settings.boxMax = {100, 10, 10};
    p->setRotation(srMatrix3T<float>::rotY(3.14159265358979 / 2)); // node x is world -z
    ASSERT_TRUE(p->EmitParticle(nullptr, false));
    ASSERT_TRUE(p->EmitParticle(nullptr, false));
    // World z = -90 is node x = 90, within -10 to 100. World x = 90 falls on the node's z axis,
    // where the box ends at 10.
    p->Location(0) = {0, 0, -90.0f};
    p->Location(1) = {90.0f, 0, 0};
    Frame(p, 30);
    EXPECT_TRUE(p->IsAlive(0));
    EXPECT_FALSE(p->IsAlive(1));
}

TEST_F(ParticleTest, CollisionWithoutOctreeKillsEveryParticle)
{
    dvParticle* p = System(5);
    // No octree is loaded at this point, and with collision on a single frame empties the system.
    p->settings.iCollide = 1;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(p->EmitParticle(nullptr, false));
    Frame(p, 30);
    EXPECT_EQ(p->Live(), 0u);

    // With an octree the segment's answer decides.
    m_fakes.world.onIsOctreeLoaded = [] { return true; };
    // The line counts as clear while its end lies below x = 50. At 1000 units/s a frame of 30 ms
    // covers 30 units, so the first segment ends at 30 and passes, and the second ends at 60 and
    // kills the particle.
    m_fakes.world.onIsLineClear = [](const float*, const float* pEnd, bool)
    { return pEnd[0] < 50.0f; };
    ASSERT_TRUE(p->EmitParticle(nullptr, false));
    Frame(p, 30); // moves to x = 30
    EXPECT_EQ(p->Live(), 1u);
    Frame(p, 30); // would reach 60
    EXPECT_EQ(p->Live(), 0u);
}

// ---- drawing ---------------------------------------------------------------------------

// A column-major model-view: uniform scale s with a translation.
std::vector<float> ScaledView(float s)
{
    std::vector<float> m(16, 0.0f);
    // The scale sits on the diagonal. In column-major order element 12 is the x translation, and
    // it must have no influence on the quads, whose corners are expected around the particle's own
    // location.
    m[0] = m[5] = m[10] = s;
    m[15] = 1.0f;
    m[12] = 7.0f;
    return m;
}

// A quad of size 2 reaches 1 unit to each side of its centre. The view scale of 4 has to be
// divided out of the camera's axes, or the quad would change size with the view.
TEST_F(ParticleTest, QuadsFaceTheCameraAtTheirSizeWhateverTheViewScale)
{
    dvParticle* p = System(2);
    p->settings.dblSize = 2.0;
    p->settings.iSpeedMode = PARTICLE_SPEED_NONE;
    ASSERT_TRUE(p->EmitParticle(nullptr, false));
    p->Location(0) = {10, 20, 30};
    p->BuildQuads(ScaledView(4.0f).data(), m_clock.Now());
    // The corners run from upper left clockwise to lower left, seen with y up. With an unrotated
    // view all of them keep the particle's z of 30.
    const Vec expected[4] = {{9, 21, 30}, {11, 21, 30}, {11, 19, 30}, {9, 19, 30}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(p->Vertices()[k].x, expected[k].x, 1e-4) << k;
        EXPECT_NEAR(p->Vertices()[k].y, expected[k].y, 1e-4) << k;
        EXPECT_NEAR(p->Vertices()[k].z, expected[k].z, 1e-4) << k;
    }
}

TEST_F(ParticleTest, FlutterSwingsOnlyFallingParticlesUpToAThousandUnitsASecond)
{
    dvParticle* p = System(4);
    // Switching a flutter mode on provides the table of angles, and switching it off at the end of
    // the test takes it away again.
    p->SetFlutterMode(PARTICLE_FLUTTER_BY_FALL);
    ASSERT_NE(p->FlutterAngles(), nullptr);
    p->settings.flFlutterAmplitude = 10.0f;
    p->settings.uiFlutterPeriod = 1000;
    p->settings.iSpeedMode = PARTICLE_SPEED_NONE;
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(p->EmitParticle(nullptr, false));
    // One vertical speed per slot, negative meaning down. The swing is the amplitude times the
    // fall speed over 1000, with the speed capped at 1000: -2000 counts as 1000 and gives 10 x 1 =
    // 10, the same as -1000.
    const float aflFall[4] = {5.0f, 0.0f, -2000.0f, -1000.0f};
    for (UINT32 i = 0; i < 4; ++i)
        p->Velocity(i) = {0, aflFall[i], 0};
    // A quarter period: sin = 1.
    const UINT32 uiNow = 250;
    p->BuildQuads(ScaledView(1.0f).data(), uiNow);
    // Measures how far the first corner of a quad has moved sideways. At rest that corner lies at
    // x = -0.5 and z = 0, so adding 0.5 leaves the shift alone. Taking the length makes the result
    // independent of the direction each particle swings in.
    auto Swing = [&](UINT32 i)
    {
        const Vec& v = p->Vertices()[i * 4];
        return std::sqrt((v.x + 0.5f) * (v.x + 0.5f) + (v.z) * (v.z));
    };
    EXPECT_NEAR(Swing(0), 0.0f, 1e-4) << "rising";
    EXPECT_NEAR(Swing(1), 0.0f, 1e-4) << "hovering";
    EXPECT_NEAR(Swing(2), 10.0f, 1e-3);
    EXPECT_NEAR(Swing(3), 10.0f, 1e-3) << "2000 units/s swings as 1000";
    p->SetFlutterMode(PARTICLE_FLUTTER_OFF);
    EXPECT_EQ(p->FlutterAngles(), nullptr);
}

TEST_F(ParticleTest, DrawListHoldsTheTrianglesOfLiveSlots)
{
    dvParticle* p = System(3);
    p->settings.iSpeedMode = PARTICLE_SPEED_NONE;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(p->EmitParticle(nullptr, false));
    p->KillParticle(1);
    // Killing a dead slot again must change nothing. A second decrement would leave one live
    // particle instead of two.
    p->KillParticle(1);
    EXPECT_EQ(p->Live(), 2u);
    srTraverseInfo info;
    p->traverse(info);
    // The system enters the list once as a whole, however many particles are alive.
    EXPECT_EQ(info.iCount, 1);
    p->setFlag(SR_NODE_HIDDEN);
    // The list has to be emptied before each traversal, or the entry from the first would still be
    // counted.
    info.clear();
    p->traverse(info);
    EXPECT_EQ(info.iCount, 0) << "hidden systems are not queued";
    // The node is shown again first, so that only the stopped updating can keep it out of the
    // list.
    p->clearFlag(SR_NODE_HIDDEN);
    p->SetParticlesUpdating(false);
    info.clear();
    p->traverse(info);
    EXPECT_EQ(info.iCount, 0) << "frozen systems are not queued";
}

// ---- copies and textures -----------------------------------------------------------------

TEST_F(ParticleTest, CopyTakesSettingsButNoParticles)
{
    dvParticle* p = System(5, "SMOKE");
    p->settings.uiLifetime = 777;
    p->settings.sAttachMarker = 3;
    p->SetParticlesActive(false);
    // A direct call still emits while the system is switched off, which gives the source a live
    // particle that the copy must not have.
    ASSERT_TRUE(p->EmitParticle(nullptr, false));
    dvParticle* pCopy = CopyParticleSystem(p);
    ASSERT_NE(pCopy, nullptr);
    // The test takes its own reference to the copy, so that TearDown can release it like the
    // others.
    pCopy->addReference();
    m_systems.push_back(pCopy);
    EXPECT_EQ(pCopy->Count(), 5u);
    EXPECT_EQ(pCopy->Live(), 0u);
    EXPECT_EQ(pCopy->settings.uiLifetime, 777u);
    EXPECT_EQ(pCopy->settings.sAttachMarker, 3);
    EXPECT_EQ(pCopy->ubEmitting, 0);
    EXPECT_STREQ(pCopy->getName(), "SMOKE");

    // The other way to copy: unlike CopyParticleSystem it brings the live particles along.
    auto* pKit = static_cast<dvParticle*>(p->vCopy());
    ASSERT_NE(pKit, nullptr);
    pKit->addReference();
    m_systems.push_back(pKit);
    EXPECT_EQ(pKit->Live(), 1u) << "the kit's copy keeps the state";
    // The copy needs a vertex array of its own, or one system's frame would overwrite the quads of
    // the other.
    EXPECT_NE(pKit->Vertices(), p->Vertices());
}

TEST_F(ParticleTest, AnimatedTextureGetsOneClonePerParticle)
{
    dvParticle* p = System(3);
    auto* pAnim = new dvTextureAnim();
    pAnim->setName("Sparks.IFL");
    // The test keeps a reference to each texture until the end, so the pointers stay valid for
    // comparison after the system has let go of them.
    pAnim->addReference();
    p->SetParticleTexture(pAnim);
    // Triangles 0 and 1 form the quad of slot 0, and triangle 2 begins slot 1. The triangles carry
    // clones, so none of them shows the texture that was passed in.
    EXPECT_NE(p->TriangleTexture(0), pAnim);
    EXPECT_EQ(p->TriangleTexture(0), p->TriangleTexture(1)) << "both triangles share one";
    EXPECT_NE(p->TriangleTexture(0), p->TriangleTexture(2));

    auto* pOther = new dvTextureAnim();
    pOther->addReference();
    // The replacement happens only if the given name matches the current texture, ignoring case.
    // Here the current one is Sparks.IFL, so Smoke.ifl is refused and sparks.ifl accepted.
    EXPECT_FALSE(p->ReplaceParticleTexture("Smoke.ifl", pOther));
    EXPECT_TRUE(p->ReplaceParticleTexture("sparks.ifl", pOther));
    EXPECT_EQ(p->Texture(), pOther);
    p->SetParticleTexture(nullptr);
    EXPECT_EQ(p->TriangleTexture(0), nullptr);
    pAnim->release();
    pOther->release();
}

// ---- names and the status payload ----------------------------------------------------------

TEST_F(ParticleTest, FindingByNameUpperCasesIt)
{
    // The name asked for is converted, while the stored one is already in capitals.
    dvParticle* p = System(1, "SMOKE1");
    EXPECT_EQ(FindParticleSystem("smoke1"), p);
    EXPECT_EQ(FindParticleSystem("smoke2"), nullptr);
}

TEST_F(ParticleTest, SavedSystemRestoresItsEmissionAndKeepsItsFlag)
{
    dvParticle* pFire = System(1, "FIRE");
    dvParticle* pMist = System(1, "MIST");
    // With its flag clear this system is left out of the payload, so only two of the three are
    // written.
    System(1, "PLAIN")->ubStateSaved = 0;
    pFire->ubStateSaved = 1; // a trigger switched it off
    pFire->SetParticlesActive(false);
    pMist->ubStateSaved = 1;

    FileHandle hOut = FileOpen("part.bin", FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    ASSERT_TRUE(SaveParticleStatus(hOut));
    FileClose(hOut);
    const std::vector<UINT8> bytes = m_dir.ReadFile("part.bin");
    // A header of five bytes, one byte and then a little-endian 32-bit count, is followed by one
    // record per system: 128 bytes of name and one byte telling whether it emits. Two records make
    // 5 + 2 x 129 = 263 bytes.
    ASSERT_EQ(bytes.size(), 5u + 2 * PARTICLE_STATUS_RECORD_SIZE);
    EXPECT_EQ(GetLE32(bytes.data() + 1), 2u);
    EXPECT_EQ(bytes[5 + 128], 0);
    EXPECT_EQ(bytes[5 + 129 + 128], 1);

    // Both systems are put into the opposite of their saved state, so the checks after loading can
    // only pass if the payload was really applied.
    pFire->SetParticlesActive(true);
    pFire->ubStateSaved = 0;
    // Moves the clock on, so that a restarted emission time differs from the one MIST had before.
    m_clock.Advance(500);
    pMist->SetParticlesActive(false);
    FileHandle hIn = FileOpen("part.bin", FILE_ACCESS_READ, false);
    ASSERT_TRUE(LoadParticleStatus(hIn));
    FileClose(hIn);
    EXPECT_EQ(pFire->ubEmitting, 0);
    EXPECT_EQ(pFire->ubStateSaved, 0) << "loading leaves the flag clear";
    EXPECT_EQ(pMist->ubEmitting, 1);
    EXPECT_EQ(pMist->uiLastEmission, m_clock.Now()) << "switched on: its times restart";
}

TEST_F(ParticleTest, TheRenderServiceRestartsASystemByName)
{
    dvParticle* pBlast = System(1, "FUZZBLAST");
    RenderServicesImpl render;
    // The system is already emitting, so its switch alone would show nothing. After 700 ms a
    // renewed emission time proves the restart.
    m_clock.Advance(700);
    render.RestartParticleSystem("FuzzBlast");
    EXPECT_EQ(pBlast->ubEmitting, 1);
    EXPECT_EQ(pBlast->uiLastEmission, m_clock.Now()) << "off, then on: its times restart";
    render.RestartParticleSystem("Nowhere"); // no such system: nothing happens
    render.RestartParticleSystem(nullptr);
}

TEST_F(ParticleTest, StatusSkipsUnknownNamesAndRefusesShortPayloads)
{
    dvParticle* p = System(1, "FIRE");
    fixtures::ByteWriter w;
    // A payload with two records, both switching off: the first names a system that does not
    // exist, the second FIRE.
    w.U8(1).U32(2).FixedString("GONE", 128).U8(0).FixedString("FIRE", 128).U8(0);
    size_t uiUsed = 0;
    EXPECT_TRUE(ApplyParticleStatus(w.Data().data(), w.Size(), &uiUsed));
    // The record of the unknown system is passed over but still counted as used, so a reader can
    // go on right behind the payload.
    EXPECT_EQ(uiUsed, w.Size());
    EXPECT_EQ(p->ubEmitting, 0);
    EXPECT_FALSE(ApplyParticleStatus(w.Data().data(), w.Size() - 1, &uiUsed));
    // One byte short, the second record is refused as a whole. What counts as used is the header
    // and the first record, 5 + 129 = 134 bytes.
    EXPECT_EQ(uiUsed, 5u + PARTICLE_STATUS_RECORD_SIZE);
    // Three bytes do not even hold the header. The count of used bytes is optional, so null is
    // accepted for it.
    EXPECT_FALSE(ApplyParticleStatus(w.Data().data(), 3, nullptr));
}
} // namespace

// ---- ownership ----------------------------------------------------------------------

TEST(ParticleOwnership, ASystemHeldByAnotherGoesOnceWithItsHolder)
{
    // Blood on a wounded creature: a system held by another system that
    // goes when its holder goes (the sanitizers catch a second delete).
    dvParticle* pHolder = ConstructParticleSystem(nullptr, 4);
    pHolder->addReference();
    // The test takes no reference to this system. Its parent alone keeps it, so it must not be
    // touched after the holder is released.
    dvParticle* pHeld = ConstructParticleSystem(pHolder, 4);
    ASSERT_EQ(pHeld->getParent(), pHolder);
    pHolder->release();
}

TEST(ParticleOwnership, ASystemReleasedToNothingWhileHeldGoesOnceAndLeavesItsHolder)
{
    // A finished system whose last reference goes while its holder still
    // lists it (as a drawn system that finishes does): it is deleted once
    // and its holder no longer lists it.
    dvParticle* pHolder = ConstructParticleSystem(nullptr, 4);
    pHolder->addReference();
    dvParticle* pHeld = ConstructParticleSystem(pHolder, 4);
    ASSERT_EQ(pHolder->getChildCount(), 1);
    pHeld->release();
    // Had the holder kept its entry, the release that follows would delete the system a second
    // time.
    EXPECT_EQ(pHolder->getChildCount(), 0);
    pHolder->release();
}
