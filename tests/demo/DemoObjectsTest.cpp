// The demo's stand-in objects: the question-mark item model reads back as a
// model with a box, and the generic spell effect has a cycle of every kind
// that plays to its end.

#include <gtest/gtest.h>

#include <memory>

#include "demo/DemoObjects.h"
#include "fixtures/Fixtures.h"
#include "fixtures/ServiceFakes.h"
#include "game/ItemManager.h"
#include "objects/AniMesh.h"
#include "objects/Item3D.h"
#include "objects/Spell.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/Library.h"
#include "render/3dapi.h"
#include "render/ReadMesh.h"
#include "sr/srCore.h"
#include "wiring/Wiring.h"

namespace
{
// Runs the demo's object files through the game's own item loader and spell updater, on a fake
// clock and with faked services. SetUp writes the files into a temporary game directory, points
// the file layer at it, then starts the render, mesh and service layers; TearDown undoes this, so
// no world or wiring passes to the next test. One test measures the box of the fallback item
// model, the other steps the world until a spell effect of each kind has left its list.
class DemoObjects : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        for (const DemoFile& file : BuildDemoObjectFiles())
            m_dir.WriteFile(file.gamePath, file.bytes);
        ShutdownFileDatabase();
        SetGameDirectory(m_dir.Path().c_str());
        srInit();
        srSetTimeSource(GetTickCount32);
        SetDebugOutputSink([](const char*, void*) {}, nullptr);
        AniMeshInit(-1, -1);
        WireSubsystems();
        // The fakes go in after the real wiring and come out before it is undone in TearDown, so
        // the two nest.
        m_pFakes = std::make_unique<fixtures::ServiceFakes>(true);
        m_pFakes->level.onPauseGameTime = [] { return true; };
        m_pFakes->level.onResumeGameTime = [] {};
        SetWorld(&m_world);
    }
    void TearDown() override
    {
        DestroyWorldSpells(&m_world);
        SetWorld(nullptr);
        m_pFakes.reset();
        UnwireSubsystems();
        FreeMeshReadBuffers();
        ReleaseKeptTextures();
        AniMeshShutdown();
        FreeKitTimer();
        SetDebugOutputSink(nullptr, nullptr);
        srSetTimeSource(nullptr);
        srExit();
        ShutdownFileDatabase();
        SetGameDirectory(nullptr);
    }

    fixtures::TempDir m_dir;
    fixtures::FakeClock m_clock{1000};
    World m_world;
    std::unique_ptr<fixtures::ServiceFakes> m_pFakes;
};

TEST_F(DemoObjects, TheQuestionMarkModelReadsWithItsBox)
{
    Item* pItem = nullptr;
    ASSERT_TRUE(LoadItemRep(&m_world, ITEM_FALLBACK_MODEL, &pItem, false));
    // Owned from here on, so that a failing ASSERT below, which returns at once, still deletes the
    // item.
    std::unique_ptr<Item> owned(pItem);
    Vector3 lo, hi;
    ASSERT_TRUE(ItemGetBounds(pItem->m_pRep, &lo, &hi));
    EXPECT_GT(hi.x - lo.x, 0.0f);
    EXPECT_GT(hi.y - lo.y, 0.0f);
}

TEST_F(DemoObjects, TheGenericEffectPlaysEveryKindToItsEnd)
{
    for (INT32 iKind = 0; iKind < SPELL_KINDS; ++iKind)
    {
        SCOPED_TRACE(iKind);
        // A name the demo does not have falls back to the generic effect.
        Spell* pSpell = iKind == SPELL_KIND_EXPLOSION
                            ? CreateSpellExplosionEffect(Vector3(0, 0, 0), "Unknown", 3, 0, 0)
                            : nullptr;
        if (iKind == SPELL_KIND_FLASH)
            pSpell = CreateSpellFlashEffect("Unknown", 3, 0, 0);
        else if (iKind == SPELL_KIND_TARGET)
            pSpell = CreateSpellTargetEffect("Unknown", 3, 0, 0, 0);
        else if (iKind == SPELL_KIND_CONE)
            pSpell = CreateSpellConeEffect("Unknown", 3, 0, 0, 0);
        // A kind that no branch above creates leaves the pointer null and stops the test here.
        ASSERT_NE(pSpell, nullptr);
        // The cycles lie kind by kind, SPELL_VARIANTS to each, so kind 2 begins at 2 *
        // SPELL_VARIANTS.
        EXPECT_EQ(pSpell->Rep().bPendingCycle, iKind * SPELL_VARIANTS) << "its power-1 cycle";
        // Twenty steps of 100 ms give 2 seconds where about 400 ms should do; the cap keeps an
        // effect that never ends from hanging the test.
        for (int i = 0; i < 20 && !m_world.plsSpellEffects.empty(); ++i)
        {
            m_clock.Advance(100);
            UpdateWorldSpells(&m_world);
        }
        EXPECT_TRUE(m_world.plsSpellEffects.empty()) << "four frames at 10 a second end it";
    }
}
} // namespace
