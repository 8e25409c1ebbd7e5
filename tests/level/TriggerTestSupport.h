#pragma once
// The fixture of the trigger tests: a game directory, the library, a world
// of its own as the current level world, recording fakes of every service,
// a fake clock and stand-ins for the prop operations that record their
// calls.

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
#include "level/TriggerOps.h"
#include "level/TriggerVariables.h"
#include "platform/FileManager.h"
#include "platform/Format.h"
#include "platform/LittleEndian.h"
#include "render/3dapi.h"
#include "sr/srCore.h"
#include "world/PartyMovement.h"

namespace triggertest
{
// What the prop stand-ins record and answer.
struct PropLog
{
    std::vector<std::string> calls;
    bool fRunning = false;
    INT32 iFrames = 10;
    INT32 iSegments = 3;
    INT32 iNextSegment = 1;
};
PropLog& Props();
void InstallPropStandIns();

class TriggerTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // Reads one record through the level reader; null when it is refused
    // or makes no trigger. *pfRead says whether it was read.
    Trigger* Read(const std::vector<UINT8>& bytes, bool* pfRead = nullptr);
    // A trigger carried by the stand-in prop.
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

// The prop every PropTrigger is carried by (never dereferenced).
Prop* StandInProp();
} // namespace triggertest
