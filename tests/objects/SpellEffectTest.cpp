// Spell visual effects: definitions of up to 28 cycles read by kind, the
// power variant found at or below the asked level, the generic effect in
// place of a missing one, the play of the cycle to its end and the effect's
// removal from the world, and the aiming cone shown once.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "fixtures/CycleFileWriter.h"
#include "fixtures/Fixtures.h"
#include "fixtures/ServiceFakes.h"
#include "objects/AniMesh.h"
#include "objects/ShakeEvent.h"
#include "objects/Spell.h"
#include "platform/Fatal.h"
#include "platform/FileManager.h"
#include "platform/Library.h"
#include "render/3dapi.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "sr/srCore.h"
#include "wiring/Wiring.h"

namespace
{
// Both the assertion and the fatal error handler throw this, so a failure inside the code under
// test unwinds to the test, where EXPECT_THROW can catch it, instead of ending the process.
struct Thrown : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Three frames at 10 frames a second, played once.
std::vector<UINT8> CycleFile()
{
    fixtures::CycleFileSpec spec;
    spec.anim.ubPlayMode = 1;
    spec.anim.flFrameRate = 10.0f;
    // The same three frames serve all three levels of detail, so the length of the cycle does not
    // depend on the level shown.
    const std::vector<fixtures::MeshSpec> frames(3, fixtures::TriangleMesh(0, 0.5f));
    spec.anim.lods = {{0, frames}, {1, frames}, {2, frames}};
    return fixtures::CycleFileBytes(spec);
}

// Gives each test a game directory with three definitions, Fire, Generic and Broken, that share
// one cycle file, and a world for the created effects to join.
class SpellEffectTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        srInit();
        ShutdownFileDatabase();
        SetGameDirectory(m_dir.Path().c_str());
        m_previousAssert = srAssertGetFunc();
        // The message is preferred and the asserted expression stands in when there is none, since
        // constructing the exception from a null pointer would be undefined.
        srAssertSetFunc([](const char* z, const char*, int, const char* zMessage)
                        { throw Thrown(zMessage != nullptr ? zMessage : z); });
        m_previousFatal = SetFatalErrorHandler([](const char* z) { throw Thrown(z); });
        AniMeshInit(-1, -1);
        m_dir.WriteFile("Data/Spells/burst.mon", CycleFile());
        // The order of the lines matters: a sound is kept only if its cycle was read before it, so
        // "early" is dropped and "roar" stays. EXPLOSION2 is left out to give the search for a
        // variant a gap to cross.
        m_dir.WriteFile("Data/Spells/Fire.mls",
                        std::string("SOUND_FRAME EXPLOSION3 0 early\r\nEXPLOSION1 burst\r\n"
                                    "EXPLOSION3 burst\r\nFLASH2 burst\r\n"
                                    "SOUND_CYCLE EXPLOSION3 0 roar LOOP\r\n"
                                    "SHAKE_FRAME EXPLOSION1 2\r\nx\r\n"));
        m_dir.WriteFile("Data/Spells/Generic.mls",
                        std::string("FLASH1 burst\r\nEXPLOSION1 burst\r\nCONE1 burst\r\n"));
        // No cycle file named "nowhere" exists, so reading fails at the second of three lines.
        m_dir.WriteFile(
            "Data/Spells/Broken.mls",
            std::string("EXPLOSION1 burst\r\nEXPLOSION2 nowhere\r\nEXPLOSION3 burst\r\n"));
        WireSubsystems();
        m_pFakes = std::make_unique<fixtures::ServiceFakes>(true);
        // Pausing adds one and resuming takes one away, so 0 after a read means that every pause
        // was matched.
        m_pFakes->level.onPauseGameTime = [this]
        {
            ++m_iPauses;
            return true;
        };
        m_pFakes->level.onResumeGameTime = [this] { --m_iPauses; };
        SetWorld(&m_world);
    }
    void TearDown() override
    {
        // The cone is in the world's effect list and is also held by the targeting code. Hiding it
        // first clears that pointer before the world's effects are destroyed.
        ShowTargetingCone(false);
        DestroyWorldSpells(&m_world);
        SetWorld(nullptr);
        m_pFakes.reset();
        UnwireSubsystems();
        AniMeshShutdown();
        SetFatalErrorHandler(m_previousFatal);
        srAssertSetFunc(m_previousAssert);
        SetGameDirectory("");
        srExit();
    }

    fixtures::TempDir m_dir;
    fixtures::FakeClock m_clock{1000};
    World m_world;
    std::unique_ptr<fixtures::ServiceFakes> m_pFakes;
    int m_iPauses = 0;
    srAssertFunc m_previousAssert = nullptr;
    FatalErrorHandler m_previousFatal = nullptr;
};

TEST_F(SpellEffectTest, ADefinitionReadsOnlyTheCyclesOfItsKindWithTheirSoundsAndShakes)
{
    Spell* pSpell = nullptr;
    // Reading alone does not put the effect into the world, so the caller has to free it.
    ASSERT_TRUE(ReadSpellEffect(&m_world, "Fire", SPELL_KIND_EXPLOSION, &pSpell));
    std::unique_ptr<Spell> owned(pSpell);
    EXPECT_EQ(m_iPauses, 0) << "game time resumes";
    // A cycle's index is its kind times 7 plus its variant: explosions start at 7, so EXPLOSION1
    // is 7 and EXPLOSION3 is 9.
    EXPECT_TRUE(pSpell->IsCycleSupported(7 + 0));
    EXPECT_TRUE(pSpell->IsCycleSupported(7 + 2));
    EXPECT_FALSE(pSpell->IsCycleSupported(1)) << "FLASH2 is of another kind";
    EXPECT_EQ(pSpell->GetCycleCount(), 2);
    // The sound before its cycle was read is dropped; the one after stays.
    ASSERT_NE(pSpell->SoundEvents(), nullptr);
    EXPECT_EQ(pSpell->SoundEvents()->size(), 1u);
    ASSERT_NE(pSpell->ShakeEvents(), nullptr);
    const ShakeEvent* pShake = pSpell->ShakeEvents()->front();
    EXPECT_EQ(pShake->iCycle, 7);
    EXPECT_EQ(pShake->iFrame, 2);
    // The SHAKE_FRAME line gives only the cycle and the frame, so strength and range are defaults.
    EXPECT_FLOAT_EQ(pShake->flStrength, 1.0f);
    EXPECT_FLOAT_EQ(pShake->flRange, 5000.0f);
    EXPECT_EQ(pSpell->Rep().bPendingBehaviour, 1);
}

TEST_F(SpellEffectTest, PowerFiveFindsTheThirdVariantAndPlaysItToTheEnd)
{
    Spell* pSpell = CreateSpellExplosionEffect(Vector3(100, 0, 200), "Fire", 5, 11, 12);
    ASSERT_NE(pSpell, nullptr);
    EXPECT_EQ(pSpell->iKind, SPELL_KIND_EXPLOSION);
    // The search starts at the asked power and goes down: EXPLOSION5 and EXPLOSION4 are absent, so
    // EXPLOSION3 with index 9 is taken.
    EXPECT_EQ(pSpell->Rep().bPendingCycle, 7 + 2);
    EXPECT_EQ(pSpell->aiCallerValues[1], 12);
    EXPECT_EQ(pSpell->Rep().fBillboard, 1);
    ASSERT_EQ(m_world.plsSpellEffects.size(), 1u);
    ObjectServices& objects = GetObjectServices();
    // Creation only marks the cycle as pending; the first update makes it current.
    objects.UpdateMissilesAndSpellEffects(&m_world);
    EXPECT_EQ(pSpell->Rep().bCycle, 7 + 2);
    // Three frames at 10 a second play 300 ms; one frame more sees the cycle
    // stopped and finishes the effect, the next removes it.
    int iFrames = 0;
    // The limit of 100 ends the loop if the effect is never removed, so the test fails instead of
    // hanging.
    while (!m_world.plsSpellEffects.empty() && iFrames < 100)
    {
        m_clock.Advance(50);
        objects.UpdateMissilesAndSpellEffects(&m_world);
        ++iFrames;
    }
    EXPECT_TRUE(m_world.plsSpellEffects.empty());
    // Steps of 50 ms cover the 300 ms in 6 updates, and the two closing ones make 8.
    EXPECT_EQ(iFrames, 300 / 50 + 2);
}

TEST_F(SpellEffectTest, AMissingEffectOrVariantFallsBackToTheGenericOne)
{
    // There is no such definition, so Generic is used; it has no FLASH3 or FLASH2, and the search
    // ends at FLASH1.
    Spell* pMissing = CreateSpellFlashEffect("Nowhere", 3, 0, 0);
    ASSERT_NE(pMissing, nullptr);
    EXPECT_EQ(pMissing->Rep().bPendingCycle, 0) << "Generic's FLASH1";
    // Fire has a CONE cycle nowhere: asked for a cone it is an assertion.
    EXPECT_THROW(CreateSpellConeEffect("Fire", 1, 0, 0, 0), Thrown);
    // Without a generic effect at all there is nothing to show.
    FileDelete("Data\\Spells\\Generic.mls");
    // Callers must be ready for a null effect.
    EXPECT_EQ(CreateSpellTargetEffect("Nowhere", 2, 0, 0, 0), nullptr);
}

TEST_F(SpellEffectTest, AFailingCycleStopsTheDefinitionThere)
{
    Spell* pSpell = nullptr;
    // A failed read still hands back an effect with the cycles read so far, so it has to be freed
    // like a complete one.
    EXPECT_FALSE(ReadSpellEffect(&m_world, "Broken", SPELL_KIND_EXPLOSION, &pSpell));
    std::unique_ptr<Spell> owned(pSpell);
    ASSERT_NE(pSpell, nullptr);
    EXPECT_TRUE(pSpell->IsCycleSupported(7));
    EXPECT_FALSE(pSpell->IsCycleSupported(9)) << "read no further";
    // The creation function takes the generic effect instead.
    Spell* pMade = CreateSpellExplosionEffect(Vector3(0, 0, 0), "Broken", 3, 0, 0);
    ASSERT_NE(pMade, nullptr);
    // Generic has EXPLOSION1 only, so power 3 comes down to index 7.
    EXPECT_EQ(pMade->Rep().bPendingCycle, 7);
}

TEST_F(SpellEffectTest, ALaterEffectOfTheNameIsACopy)
{
    Spell* pFirst = CreateSpellExplosionEffect(Vector3(0, 0, 0), "Fire", 1, 0, 0);
    Spell* pSecond = CreateSpellExplosionEffect(Vector3(0, 0, 0), "Fire", 1, 0, 0);
    ASSERT_TRUE(pFirst && pSecond);
    EXPECT_NE(pFirst->iId, pSecond->iId);
    // Each effect has its own animation object in the slot, not a shared pointer.
    EXPECT_NE(pFirst->Rep().apAnim[7], pSecond->Rep().apAnim[7]);
    // The copy brings both explosion cycles, not just the variant asked for.
    EXPECT_EQ(pSecond->GetCycleCount(), 2);
}

TEST_F(SpellEffectTest, TheAimingConeIsMadeOnceAndGoesWhenHidden)
{
    m_dir.WriteFile("Data/Spells/TargetCone.mls", std::string("CONE1 burst\r\n"));
    ShowTargetingCone(true);
    Spell* pCone = TargetingCone();
    ASSERT_NE(pCone, nullptr);
    ShowTargetingCone(true);
    EXPECT_EQ(TargetingCone(), pCone);
    // The cycle file itself says to play once; the cone overrides that so it stays until hidden.
    EXPECT_EQ(pCone->Rep().bPendingBehaviour, NEVER_STOP);
    EXPECT_EQ(m_world.plsSpellEffects.size(), 1u);
    ShowTargetingCone(false);
    EXPECT_EQ(TargetingCone(), nullptr);
    // Hiding removes the cone at once, without waiting for a world update.
    EXPECT_TRUE(m_world.plsSpellEffects.empty());
}

TEST(SpellEffectNames, CyclesAndIconsAreNamedInTableOrder)
{
    EXPECT_STREQ(SpellCycleName(0), "FLASH1");
    EXPECT_STREQ(SpellCycleName(13), "EXPLOSION7");
    EXPECT_STREQ(SpellCycleName(27), "CONE7");
    // Four kinds of seven variants make 28 cycles, so 27 is the last index and anything past it
    // gives null.
    EXPECT_EQ(SpellCycleName(28), nullptr);
    EXPECT_STREQ(SpellIconName(0), "Hexed");
    // Icon names repeat between indexes, so a name does not lead back to a single index.
    EXPECT_STREQ(SpellIconName(9), "Hexed");
    EXPECT_STREQ(SpellIconName(39), "Summoned");
    EXPECT_EQ(SpellIconName(40), nullptr);
}
} // namespace
