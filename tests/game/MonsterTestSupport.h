#pragma once
// Test support for the monster rules: species records the tests define, put
// straight into the species cache, and a small stand-in for the 3D monster
// objects, their navigators and the octree, driven through the recording
// fakes of the neighbouring services.

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/ServiceFakes.h"
#include "fixtures/StartStandIns.h"
#include "game/ConditionsEnchantments.h"
#include "game/GameplayInit.h"
#include "game/HealthStaminaMana.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "services/ObjectServices.h"

namespace monsters
{
inline constexpr float TEST_RADIUS = 50.0f;

// One 3D monster object of the stand-in.
struct Object3D
{
    INT32 iCycle = CYCLE_NONE;
    INT32 iPending = CYCLE_NONE;
    bool fFinished = false;
    bool fFadeDone = false;
    bool fInWorld = false;
    bool fDeleted = false;
    bool fAnimating = false;
    bool fSupportsBirth = true;
    UINT32 uiBits = 0;
    float flScale = 1.0f;
    Vector3 position{0, 0, 0};
    std::string script;
    std::map<INT32, INT32> state;
    std::vector<INT32> startedCycles;
    std::vector<INT32> effects; // started (n) and stopped (-n - 1)
};

// Source records of the fakes: byte 0 kind (1 character, 3 monster), byte 1
// the party slot, bytes 4..7 the monster id; byte 2 set: indirect.
void MakeCharacterSource(UINT8* pSource, INT32 iSlot);
void MakeMonsterSource(UINT8* pSource, UINT32 uiMonsterID);

// A party of one character in slot 2 while alive.
class PartyOfOne
{
  public:
    PartyOfOne();
    ~PartyOfOne();
    PartyOfOne(const PartyOfOne&) = delete;
    PartyOfOne& operator=(const PartyOfOne&) = delete;
};

class MonsterWorld : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // A species of the database, with readable names and fixed hit points.
    MonsterDBRecord& DefineSpecies(UINT32 uiSpecies, UINT8 ubLevel = 1);
    Object3D& ObjectOf(const MonsterInfoEntry* pMonster);
    MonsterInfoEntry* Member(const MonsterGroupEntry* pGroup, INT32 iPosition);
    // The calls of one routine of the fakes' log.
    size_t Calls(const std::string& routine) const { return fakes.log.Count(routine); }
    std::vector<std::string> Arguments(const std::string& routine) const
    {
        return fakes.log.Arguments(routine);
    }

    fixtures::AssertionsThrow assertions;
    fixtures::GameplayHookStandIns gameplayHooks;
    fixtures::ServiceFakes fakes;
    fixtures::ExpectNotBuilt otherModules{std::vector<std::string>{
        "GameplayMods.*", "GameplayTime.*", "ItemManager.*", "NPCManager.*", "NPCScriptingFacts.*"}};
    std::deque<Object3D> objects;
    std::vector<std::pair<MonsterGroupEntry*, UINT8>> dispositions;
    std::vector<std::tuple<Navigator*, Navigator*, float>> follows;
    UINT32 uiSpotLimit = 100;
    INT32 iFactionBand = 1;

  private:
    UINT32 m_uiSavedCount = 0;
    GameStatusRecord m_savedStatus{};
    INT32 m_iSavedScreen = 0;
    std::set<UINT32> m_definedSpecies;
};
} // namespace monsters
