// The composition root saves the active lure with the game as its "HYPN"
// chunk: a saved lure comes back with its turns and goes on counting down;
// a save without one has no such chunk.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/SourceTarget.h"
#include "combat/SpellCasts.h"
#include "fixtures/Fixtures.h"
#include "fixtures/ServiceFakes.h"
#include "game/Chunk.h"
#include "game/GameplayInit.h"
#include "game/ItemManager.h"
#include "game/LoadSaveGame.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "platform/FileManager.h"
#include "platform/LittleEndian.h"
#include "services/CombatServices.h"
#include "services/ServiceRegistry.h"
#include "wiring/Wiring.h"

namespace
{
// Follows one lure from the in-flight list into a save file, through a refused and an accepted
// load, and on until its turns run out. NewLure builds the cast on the heap with a differing
// target and first target, and the test hands it to AddSpellCastInFlight and never deletes it
// itself. Saves made before the lure starts and after it ends must both lack the chunk. The turn
// steps and SpellCastingDone are called through the combat interface, in the alternation that the
// countdown depends on.
SpellCast* NewLure(INT32 iTurns)
{
    auto* pLure = new SpellCast;
    pLure->iSpell = SPELL_LURE;
    pLure->iTurnsLeft = iTurns;
    pLure->fLure = 1;
    pLure->fApplied = 1;
    pLure->source.iType = SOURCE_TYPE_CHAR;
    pLure->source.iChar = 1;
    pLure->firstSource = pLure->source;
    pLure->target.iType = TARGET_TYPE_3D_POINT;
    pLure->target.vPosition[0] = 640.0f;
    pLure->target.vPosition[1] = -1000.0f;
    pLure->firstTarget = pLure->target;
    // Only the height differs, 0 against -1000, so a record that mixed up the two targets would be
    // noticed.
    pLure->firstTarget.vPosition[1] = 0.0f;
    // The amount is a raw byte buffer, so the power is written at its offset in little-endian
    // order.
    PutLE32(pLure->amount + AMOUNT_OFFSET_POWER, 4);
    return pLure;
}

TEST(LureWiring, ASavedLureComesBackWithItsTurnsAndEndsOnTime)
{
    fixtures::TempDir dir;
    SetGameDirectory(dir.Path().c_str());
    WireSubsystems();
    {
        fixtures::ServiceFakes fakes(true);
        SetInterfaceServices(&fakes.interface);
        ASSERT_TRUE(VerifyDataSubdirs());
        ASSERT_TRUE(AllocateStatusChars(&gStatus));
        ASSERT_TRUE(InitMonsterLists());
        ASSERT_TRUE(InitItemLists());
        gStatus.iCurrentLevel = -1;
        CombatServices& combat = GetCombatServices();

        ASSERT_TRUE(SaveGame("NoLure"));
        const std::vector<UINT8> plain = dir.ReadFile("Saves/NoLure.KGM");
        EXPECT_EQ(std::string(plain.begin(), plain.end()).find("HYPN"), std::string::npos);

        SpellCast* pLure = NewLure(3);
        AddSpellCastInFlight(pLure);
        ASSERT_TRUE(SaveGame("Lure"));
        const std::vector<UINT8> bytes = dir.ReadFile("Saves/Lure.KGM");
        const size_t at = std::string(bytes.begin(), bytes.end()).find("HYPN");
        ASSERT_NE(at, std::string::npos);
        UINT8 expected[HYPN_CHUNK_SIZE];
        StoreLureRecord(*pLure, expected);
        // The size is checked before the iterators below are formed, since they would run past the
        // end of a shortened file.
        ASSERT_GE(bytes.size(), at + CHUNK_HEADER_SIZE + HYPN_CHUNK_SIZE);
        EXPECT_EQ(std::vector<UINT8>(bytes.begin() + std::ptrdiff_t(at + CHUNK_HEADER_SIZE),
                                     bytes.begin() +
                                         std::ptrdiff_t(at + CHUNK_HEADER_SIZE + HYPN_CHUNK_SIZE)),
                  std::vector<UINT8>(expected, expected + HYPN_CHUNK_SIZE));

        // A lure record of another spell fails the load before the game changes.
        std::vector<UINT8> broken = bytes;
        // The spell number is the first field of the record, directly after the chunk header, so
        // this changes the spell and leaves the rest intact.
        PutLE32(broken.data() + at + CHUNK_HEADER_SIZE, 37);
        dir.WriteFile("Saves/Broken.KGM", broken);
        {
            fixtures::CapturedDebugOutput debug;
            EXPECT_FALSE(LoadGame("Broken"));
        }
        // Comparing the pointer shows that the same object is still running: the refused load
        // neither removed nor replaced it.
        EXPECT_EQ(combat.FindActiveLureEffect(), pLure);

        // One step takes the running lure below its 3 turns, so a count of 3 after the load must
        // come from the file. The load replaces this lure, and pLure is not used again.
        combat.LureEffectTurnStep();
        ASSERT_TRUE(LoadGame("Lure"));
        auto* pLoaded = static_cast<SpellCast*>(combat.FindActiveLureEffect());
        ASSERT_NE(pLoaded, nullptr);
        EXPECT_EQ(SpellCastsInFlight().size(), 1U) << "the running lure went before the load";
        EXPECT_EQ(pLoaded->iTurnsLeft, 3);
        EXPECT_EQ(pLoaded->target.vPosition[1], -1000.0f);
        EXPECT_TRUE(pLoaded->effects.empty()) << "the level loader remakes the visuals";

        // The turns go 3, 2, 1, 0. The lure is still found after each SpellCastingDone that comes
        // before a step, and the call after the third step finds it gone.
        for (int i = 0; i < 3; ++i)
        {
            combat.SpellCastingDone();
            EXPECT_NE(combat.FindActiveLureEffect(), nullptr) << i;
            combat.LureEffectTurnStep();
        }
        combat.SpellCastingDone();
        EXPECT_EQ(combat.FindActiveLureEffect(), nullptr);
        ASSERT_TRUE(SaveGame("After"));
        const std::vector<UINT8> after = dir.ReadFile("Saves/After.KGM");
        EXPECT_EQ(std::string(after.begin(), after.end()).find("HYPN"), std::string::npos);

        combat.DeletePendingSpellCasts();
        ReleaseMonsterLists();
        ReleaseItemLists();
        DestroyNPCTable();
        FreeStatusChars(&gStatus);
    }
    UnwireSubsystems();
    SetGameDirectory(nullptr);
}
} // namespace
