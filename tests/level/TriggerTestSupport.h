#pragma once
// The fixture of the trigger tests: a game directory, the library, a world
// of its own as the current level world with real props, recording fakes of
// every service, a fake clock, and a missile table and spell flash the
// triggers' missiles and teleports read.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/ServiceFakes.h"
#include "fixtures/TriggerRecords.h"
#include "game/GameplayInit.h"
#include "level/TimedEvent.h"
#include "level/Trigger.h"
#include "level/Prop.h"
#include "level/TriggerVariables.h"
#include "platform/FileManager.h"
#include "platform/Format.h"
#include "platform/LittleEndian.h"
#include "render/3dapi.h"
#include "sr/srCore.h"
#include "world/PartyMovement.h"

namespace triggertest
{
// The props of the tests: ten frames without geometry, played once,
// stopped at their last frame, segments of ids 1, 2 and 3 at frames 0, 4
// and 8.
inline constexpr UINT8 TEST_PROP_FRAMES = 10;
inline constexpr INT32 TEST_MISSILE_TYPES = 20;
// A new test prop in the world's props.
Prop* AddTestProp(World* pWorld, const char* zName);
// What differs in the prop from a new test prop, as "field value" items
// joined by ", ": running, direction, frame, first, last, pending, active,
// rate.
std::string PropChanges(const Prop* pProp);

class TriggerTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // Reads one record through the level reader; null when it is refused
    // or makes no trigger. *pfRead says whether it was read.
    Trigger* Read(const std::vector<UINT8>& bytes, bool* pfRead = nullptr);
    // A trigger carried by a test prop of its own.
    Trigger* PropTrigger(const std::string& name, INT32 iKind, INT16 sAction);
    void PutPartyAt(float x, float y, float z);
    void Seconds(double d) { m_clock.Advance(static_cast<UINT32>(d * 1000.0 + 0.5)); }
    // Writes a chunk with the writer, then reads it back with the reader.
    std::vector<UINT8> SaveChunk(bool (*pfnWrite)(CChunkFile*));
    bool LoadChunk(const std::vector<UINT8>& body, bool (*pfnRead)(CChunkFile*));

    fixtures::TempDir m_dir;
    fixtures::FakeClock m_clock{1000};
    fixtures::ServiceFakes m_fakes;
    fixtures::AssertionsThrow m_asserts;
    World m_world;
    Vector3 m_party{0, 0, 0};
    UINT32 m_uiFile = 0;
};
} // namespace triggertest
