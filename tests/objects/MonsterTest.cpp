// The 3D monster: definition files read into a monster with its cycles,
// sounds and shakes (later monsters of a name copied), the missing-cycle
// fallback, the rules on which cycle may start or interrupt, the state
// queries, the idle/transition/walk/talk rules driven by the navigator's
// standing flags, fades, the mesh it puts into the world's scene, and the
// angle and box helpers.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ReleaseRecords.h"
#include "fixtures/Fixtures.h"
#include "fixtures/MonsterFileWriter.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/ServiceFakes.h"
#include "game/GameplayInit.h"
#include "objects/AniMesh.h"
#include "objects/AnimObj.h"
#include "objects/MissileTable.h"
#include "objects/Monster.h"
#include "objects/MonsterServices.h"
#include "objects/MonsterSight.h"
#include "objects/ShakeEvent.h"
#include "objects/SoundEvent.h"
#include "objects/Spell.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Fatal.h"
#include "platform/FileManager.h"
#include "platform/ImageWriters.h"
#include "platform/Input.h"
#include "platform/Library.h"
#include "render/3dapi.h"
#include "render/Quality.h"
#include "render/Video2.h"
#include "render/dvBinIStream.h"
#include "render/dvGroundShadow.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "sr/srCore.h"
#include "sr/srNode.h"
#include "wiring/Wiring.h"
#include "world/Navigator.h"
#include "world/PartyCamera.h"

namespace
{
// Carries the text of a fatal error out of the code under test. Deriving from std::runtime_error
// gives it a what() that tests compare with the full expected message.
struct FatalThrown : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Messages of failed scene-library assertions, oldest first. The list is global because the
// assertion hook is a plain function and has no fixture to reach; SetUp empties it, and tests that
// check one step among several empty it again before that step.
std::vector<std::string> g_asserts;

// Stands in for the library's assertion handler. It returns to the caller, so the code under test
// runs on past a failed assertion and its fallback can be checked as well.
void RecordAssertion(const char* zExpression, const char*, int, const char* zMessage)
{
    // An assertion without a message is recorded by its expression text, which is why some tests
    // look for strings such as "pMonsterB" instead of a sentence.
    g_asserts.emplace_back(zMessage != nullptr ? zMessage : zExpression);
}

// Installed as the fatal error handler. Throwing means control does not go back to the code that
// raised the error, and the test can catch the text instead of the process ending.
void ThrowFatal(const char* zText)
{
    throw FatalThrown(zText);
}

// Compares whole strings, not parts of them, so an expected message must be given complete, with
// its path and punctuation. Any position in the list counts, so order is not checked.
bool Asserted(const std::string& text)
{
    for (const std::string& s : g_asserts)
        if (s == text)
            return true;
    return false;
}

using Lines = std::vector<std::string>;

class MonsterTest : public ::testing::Test
{
  protected:
    // Builds the surroundings a monster read needs: wired subsystems, the scene library, texture
    // streams, a temporary game directory, animation tables and quality switches. TearDown undoes
    // these steps, and a new step that leaves global state behind needs its counterpart there.
    void SetUp() override
    {
        WireSubsystems();
        srInit();
        // The monsters' ground shadow is a Targa texture.
        RegisterTextureStreams();
        // The scene library takes its time from the same tick count as the game code, so the two
        // cannot drift apart while a test moves the clock.
        srSetTimeSource(GetTickCount32);
        ShutdownFileDatabase();
        SetGameDirectory(m_dir.Path().c_str());
        g_asserts.clear();
        // The previous handlers are kept in members, because assertion and fatal hooks are
        // process-wide and must be handed back in TearDown for whatever test runs next.
        m_previousAssert = srAssertGetFunc();
        srAssertSetFunc(RecordAssertion);
        m_previousFatal = SetFatalErrorHandler(ThrowFatal);
        AniMeshInit(-1, -1);
        FreeKitTimer();
        QualityInit();
        // Switch 14 is the full attack switch. With it on, the kinds of attack are read
        // separately; the Brute test turns it off and expects the close attacks to shrink to the
        // first one listed.
        QualityOn(14);
        // Debug output is swallowed by an empty sink. A test that wants the text installs its own
        // sink with a context pointer, as the missing-cycle test does.
        SetDebugOutputSink([](const char*, void*) {}, nullptr);
    }
    void TearDown() override
    {
        SetDebugOutputSink(nullptr, nullptr);
        // Monsters go first, while the animation tables and the scene library they hold nodes in
        // still exist. A test that deletes a monster itself must take it out of m_monsters
        // beforehand, or it would be deleted twice here.
        for (Monster* pMonster : m_monsters)
            delete pMonster;
        FreeKitTimer();
        AniMeshShutdown();
        ShutdownShakes();
        QualityFree();
        SetFatalErrorHandler(m_previousFatal);
        srAssertSetFunc(m_previousAssert);
        ShutdownFileDatabase();
        SetGameDirectory(nullptr);
        srSetTimeSource(nullptr);
        // The scene library is closed after the monsters, animations and shakes are gone, since
        // their cleanup may still release scene nodes.
        srExit();
        UnwireSubsystems();
    }

    void Write(const fixtures::MonsterFilesSpec& spec)
    {
        // The spec is turned into pairs of path and bytes, and these land in the temporary
        // directory that SetUp made the game directory, so the reader finds them by its normal
        // paths.
        for (const auto& [path, bytes] : fixtures::MonsterFiles(spec))
            m_dir.WriteFile(path, bytes);
    }

    // A definition of the lines with an IDLE cycle (4 frames) first.
    fixtures::MonsterFilesSpec Spec(const std::string& name, Lines extra,
                                    std::vector<fixtures::MonsterCycleFile> cycles = {})
    {
        fixtures::MonsterFilesSpec spec;
        spec.strName = name;
        // The IDLE line is put in for the caller because a definition without one stops with a
        // fatal error. Its file name is built from the monster's name, so several monsters in one
        // test do not overwrite each other's idle cycle.
        spec.lines = {"IDLE " + name + "_idle"};
        spec.lines.insert(spec.lines.end(), extra.begin(), extra.end());
        // Cycle number 1 with 4 frames. Tests rely on that count: the last idle frame is 3, and a
        // cycle replaced by the idle one reports 4 frames.
        spec.cycles = {{name + "_idle", fixtures::MonsterCycleSpec(1, 4)}};
        spec.cycles.insert(spec.cycles.end(), cycles.begin(), cycles.end());
        return spec;
    }

    // Reads a monster by name and hands its ownership to the fixture. On failure it returns null
    // and records nothing. A name already read in the test gives a copy of the living monster,
    // without a look at the files.
    Monster* Read(const std::string& name)
    {
        Monster* pMonster = nullptr;
        // The last argument is the owner number, which comes back in the iOwner field of the sound
        // events; the definition test expects this 7 there.
        if (!MonsterReadAllCycles(&m_world, name.c_str(), &pMonster, true, 7))
            return nullptr;
        m_monsters.push_back(pMonster);
        return pMonster;
    }

    // Writes and reads in one step. Use a name not yet alive in the test, because a repeated name
    // is copied from the living monster and the newly written files would have no effect.
    Monster* ReadSpec(const fixtures::MonsterFilesSpec& spec)
    {
        Write(spec);
        return Read(spec.strName);
    }

    // Passed to the reads of the fixture. Its dynamic scene is filled in by the one test that
    // looks at scene contents, which also clears it again.
    World m_world;
    fixtures::ExpectNotBuilt m_meshPending{{"dvMeshModel.*", "Video2.*", "3dapi.*"}};
    fixtures::FakeClock m_clock;
    fixtures::TempDir m_dir;
    // Owning list, deleted in TearDown. Its size also serves some tests as a counter for making
    // fresh monster names.
    std::vector<Monster*> m_monsters;
    srAssertFunc m_previousAssert = nullptr;
    FatalErrorHandler m_previousFatal = nullptr;
};

// ---- definition files ----------------------------------------------------------

TEST_F(MonsterTest, ADefinitionGivesRatesRadiiCyclesSoundsAndShakes)
{
    Monster* pMonster = ReadSpec(Spec("Imp",
                                      {"movementrate 4",
                                       "RotationRate 0.5",
                                       "walkradius 1.2",
                                       "fightradius 1.5",
                                       "targetheight 2",
                                       "cameraheight 1.8",
                                       "loddistance 5 10",
                                       "missilestart 3",
                                       "spellstart 2",
                                       "deathscale 1.5",
                                       "WALK2 imp_walk 12",
                                       "WALK imp_walk2",
                                       "SOUND_FRAME WALK2 3 step LOOP",
                                       "pitch 4",
                                       "volume 20 90",
                                       "probability 60",
                                       "SOUND_FOOTSTEP WALK 1",
                                       "footstep_vol 5 6",
                                       "SOUND_CYCLE IDLE 0 growl",
                                       "SHAKE_FRAME IDLE 2 0.5 2 4",
                                       "animscript whatever"},
                                      {{"imp_walk", fixtures::MonsterCycleSpec(4, 6)},
                                       {"imp_walk2", fixtures::MonsterCycleSpec(4, 8, 20.0f)}}));
    // ASSERT ends the test at once on a null result, which keeps the dereferences that follow from
    // running on a failed read.
    ASSERT_NE(pMonster, nullptr);
    // The streamed text is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(g_asserts.empty()) << g_asserts.front();
    MonsterRep& rep = *pMonster->Rep();
    EXPECT_EQ(rep.strName, "Imp");
    EXPECT_FLOAT_EQ(pMonster->GetSpeed(), 4.0f);
    // The file gives the rotation rate in whole turns and the monster keeps radians: 0.5 times
    // 6.2831852 is about 3.14 radians.
    EXPECT_FLOAT_EQ(pMonster->Request().flTurnRate, 0.5f * 6.2831852f);
    // Lengths in a definition are multiplied by 500 to get world units: 1.2 becomes 600, 1.5
    // becomes 750, 2 becomes 1000 and 1.8 becomes 900. The two detail distances follow the same
    // rule, 5 to 2500 and 10 to 5000.
    EXPECT_FLOAT_EQ(pMonster->m_flWalkRadius, 600.0f);
    EXPECT_FLOAT_EQ(pMonster->m_flFightRadius, 750.0f);
    EXPECT_FLOAT_EQ(pMonster->m_flTargetHeight, 1000.0f);
    EXPECT_FLOAT_EQ(pMonster->m_flCameraHeight, 900.0f);
    EXPECT_FLOAT_EQ(rep.flNearLOD, 2500.0f);
    EXPECT_FLOAT_EQ(rep.flFarLOD, 5000.0f);
    EXPECT_EQ(pMonster->iMissileStart, 3);
    EXPECT_EQ(pMonster->iSpellStart, 2);
    EXPECT_FLOAT_EQ(rep.flDeathScale, 1.5f);
    EXPECT_EQ(pMonster->m_iLocomotion, NAV_WALKS);

    // Sub-cycles come in the order of their lines; the digits pick no slot.
    ASSERT_EQ(rep.aplsSubCycles[CYCLE_WALK].size(), 2u);
    // A rate written behind the cycle name wins over the one in the cycle file, so the first walk
    // runs at 12. The second line gives none and keeps the 20 stored in its file.
    EXPECT_FLOAT_EQ(rep.aplsFrameRates[CYCLE_WALK][0], 12.0f);
    EXPECT_FLOAT_EQ(rep.aplsSubCycles[CYCLE_WALK][0]->flFrameRate, 12.0f);
    EXPECT_FLOAT_EQ(rep.aplsFrameRates[CYCLE_WALK][1], 20.0f);
    // Sub-cycles are counted one by one: one idle animation and two walks make 3, although just
    // two kinds of cycle are present.
    EXPECT_EQ(pMonster->GetCycleCount(), 3);
    EXPECT_EQ(rep.bCycle, CYCLE_IDLE);
    EXPECT_TRUE(rep.fRandomIdle);

    const std::vector<SoundEvent*>* pSounds = pMonster->SoundEvents();
    ASSERT_NE(pSounds, nullptr);
    ASSERT_EQ(pSounds->size(), 3u);
    // Unlike in a cycle line, the digit in a sound line does choose a sub-cycle. It counts from
    // one in the file and from zero in the event, so WALK2 gives index 1.
    const SoundEvent& frame = *(*pSounds)[0];
    EXPECT_EQ(frame.iKind, SOUND_EVENT_FRAME);
    EXPECT_EQ(frame.iCycle, CYCLE_WALK);
    EXPECT_EQ(frame.iFrame, 3);
    EXPECT_EQ(frame.iSubCycle, 1);
    // The definition gives the bare name "step"; the reader adds the sound directory and the
    // extension.
    EXPECT_STREQ(frame.m_pacWaveName, "Data\\Sound\\Monsters\\step.WAV");
    EXPECT_EQ(frame.fLoop, 1);
    EXPECT_EQ(frame.iPitch, 4);
    EXPECT_EQ(frame.iMinVolume, 20);
    EXPECT_EQ(frame.iMaxVolume, 90);
    EXPECT_EQ(frame.ubChance, 60);
    EXPECT_EQ(frame.iOwner, 7);
    const SoundEvent& step = *(*pSounds)[1];
    EXPECT_EQ(step.iKind, SOUND_EVENT_FOOTSTEP);
    // The pitch, volume and probability lines touch the latest sound before them and nothing else.
    // The footstep line comes after "volume 20 90" yet has its own minimum of 35, not 20.
    EXPECT_EQ(step.iMinVolume, 35);
    const SoundEvent& growl = *(*pSounds)[2];
    EXPECT_EQ(growl.iKind, SOUND_EVENT_CYCLE);
    // Without a volume line of its own the growl keeps the full 127, which shows that the 90 given
    // for the first sound did not carry over.
    EXPECT_EQ(growl.iMaxVolume, 127);
    EXPECT_EQ(growl.iFootstepVolume, 5) << "footstep volumes reach later sound lines";
    EXPECT_EQ(growl.iNearFootstepVolume, 6);
    EXPECT_EQ(growl.fLoop, 0);

    const std::vector<ShakeEvent*>* pShakes = pMonster->ShakeEvents();
    ASSERT_NE(pShakes, nullptr);
    ASSERT_EQ(pShakes->size(), 1u);
    const ShakeEvent& shake = *(*pShakes)[0];
    EXPECT_EQ(shake.iCycle, CYCLE_IDLE);
    EXPECT_EQ(shake.iFrame, 2);
    EXPECT_EQ(shake.iSubCycle, 0);
    EXPECT_FLOAT_EQ(shake.flStrength, 0.5f);
    // The range is a length and is scaled, 4 times 500 being 2000, while the strength of 0.5 is
    // taken as written.
    EXPECT_FLOAT_EQ(shake.flRange, 2000.0f);
    EXPECT_EQ(shake.uiFlags, SHAKE_ATTENUATED | SHAKE_FALLOFF | SHAKE_FADE_OUT)
        << "neither listed nor owned";
}

// A ground shadow's half width (0) or half length (1); 0 without a shadow.
float ShadowSize(Monster* m, int iAxis)
{
    // A missing shadow reads as size 0, so the "shadow 0" setting can be checked through the same
    // float comparison as the sizes.
    const dvGroundShadow* pShadow = m->GroundShadow();
    if (pShadow == nullptr)
        return 0.0f;
    return iAxis == 0 ? pShadow->flHalfWidth : pShadow->flHalfLength;
}

// One row of the settings table. The reader is a plain function pointer, which lambdas without
// captures convert to, and flags and enums are cast to float so that one comparison serves the
// whole table.
struct SettingCase
{
    const char* zName;
    Lines lines;
    float flExpected;
    float (*pfnRead)(Monster*);
};

TEST_F(MonsterTest, SettingsAreClampedDefaultedAndCaseBlindAsTheFileSays)
{
    // Low values are raised to a floor: 0.2 times 500 is 100, but the target height becomes 250.
    // Idle ranges add to the cycle's own rate of 10, so 5 gives 15, and -40 gives -30, which is
    // raised to 1. Ranges with equal ends leave nothing to chance. Flying beats a later "swims",
    // while "quadruped" replaces an earlier "crawls", so line order alone does not decide.
    const SettingCase cases[] = {
        {"SlowRate", {"movementrate 0.05"}, 2.0f, [](Monster* m) { return m->GetSpeed(); }},
        {"DefaultRate", {}, 3.0f, [](Monster* m) { return m->GetSpeed(); }},
        {"LowTarget", {"targetheight 0.2"}, 250.0f, [](Monster* m) { return m->m_flTargetHeight; }},
        {"ShadowOfWalk", {"walkradius 1.2"}, 600.0f, [](Monster* m) { return ShadowSize(m, 0); }},
        {"NoShadow",
         {"walkradius 1.2", "shadow 0"},
         0.0f,
         [](Monster* m) { return ShadowSize(m, 0); }},
        {"ShadowSecond", {"shadow 2 0"}, 1000.0f, [](Monster* m) { return ShadowSize(m, 1); }},
        {"CapitalKeyword", {"SCALEFACTOR 2"}, 2.0f, [](Monster* m) { return m->Rep()->flScale; }},
        {"Comment", {"#scalefactor 2"}, 1.0f, [](Monster* m) { return m->Rep()->flScale; }},
        {"NotANumber", {"scalefactor nan"}, 1.0f, [](Monster* m) { return m->Rep()->flScale; }},
        {"Flies",
         {"flies", "swims"},
         float(NAV_FLIES),
         [](Monster* m) { return float(m->m_iLocomotion); }},
        {"FliesTransition",
         {"flies"},
         1.0f,
         [](Monster* m) { return float(m->Rep()->fFullTransition); }},
        {"Quadruped",
         {"crawls", "quadruped"},
         float(NAV_QUADRUPED),
         [](Monster* m) { return float(m->m_iLocomotion); }},
        {"Spice", {"spicemonster"}, 0.0f, [](Monster* m) { return float(m->m_fCollidable); }},
        {"RightHanded", {"lefthanded 0"}, 0.0f, [](Monster* m) { return float(m->fLeftHanded); }},
        {"LeftHanded", {"lefthanded 100"}, 1.0f, [](Monster* m) { return float(m->fLeftHanded); }},
        {"ScaleRangeMiddle",
         {"scalerangestart 2", "scalerangeend 2"},
         2.0f,
         [](Monster* m) { return m->Rep()->flScale; }},
        {"IdleRange",
         {"randomidlefps 5 5"},
         15.0f,
         [](Monster* m) { return m->Rep()->aplsFrameRates[CYCLE_IDLE][0]; }},
        {"IdleAtLeastOne",
         {"randomidlefps -40 -40"},
         1.0f,
         [](Monster* m) { return m->Rep()->aplsFrameRates[CYCLE_IDLE][0]; }},
        {"Hover",
         {"hoverrangestart 1", "hoverrangeend 1"},
         500.0f,
         [](Monster* m) { return m->Request().flHoverHeight; }},
    };
    for (const SettingCase& c : cases)
    {
        // The case name doubles as the monster name and must be unique in the table, since a
        // repeated name would be copied from the earlier monster and the new lines would not be
        // read.
        Monster* pMonster = ReadSpec(Spec(c.zName, c.lines));
        ASSERT_NE(pMonster, nullptr) << c.zName;
        EXPECT_FLOAT_EQ(c.pfnRead(pMonster), c.flExpected) << c.zName;
    }
    EXPECT_TRUE(g_asserts.empty());
}

TEST_F(MonsterTest, BadLinesGiveTheirMessagesAndNeverACrash)
{
    // Sound parameters before any sound line.
    for (const auto& [keyword, message] : std::vector<std::pair<std::string, std::string>>{
             {"volume 3 4", "mls volume: Must specify a sound before specifying parameters"},
             {"pitch 3", "mls pitch: Must specify a sound before specifying parameters"},
             {"probability 3", "mls frequency: Must specify a sound before specifying parameters"}})
    {
        // Emptied in each round because Asserted searches the whole list, and a message from an
        // earlier keyword would otherwise count for this one.
        g_asserts.clear();
        // The list grows by one with each read, so the names run Snd0, Snd1, Snd2 and each
        // definition is really read from its file. A non-null result shows that the bad line costs
        // a message but not the monster.
        ASSERT_NE(ReadSpec(Spec("Snd" + std::to_string(m_monsters.size()), {keyword})), nullptr);
        EXPECT_TRUE(Asserted(message)) << keyword;
    }
    // Cycle names are case-sensitive; keywords are not.
    g_asserts.clear();
    // The word is refused as a cycle name and reported with the path of the definition, and the
    // monster is still built from its remaining lines.
    ASSERT_NE(ReadSpec(Spec("Lower", {"walk lower_idle"})), nullptr);
    EXPECT_TRUE(Asserted("Monster::ReadAllCycles: ERROR - Unrecognized MLS string \"walk\" in "
                         "data\\Monsters\\Lower.mls"));
    // A line of fewer than three characters is passed over.
    g_asserts.clear();
    ASSERT_NE(ReadSpec(Spec("Short", {"zz"})), nullptr);
    EXPECT_TRUE(g_asserts.empty());

    // No IDLE cycle: the reader stops with the missing-cycle error.
    fixtures::MonsterFilesSpec noIdle;
    // Assembled by hand because Spec would add the IDLE line whose absence is the point here.
    noIdle.strName = "NoIdle";
    noIdle.lines = {"WALK noidle_walk"};
    noIdle.cycles = {{"noidle_walk", fixtures::MonsterCycleSpec(4, 3)}};
    Write(noIdle);
    Monster* pMonster = nullptr;
    // Caught by hand instead of with EXPECT_THROW so the text can be compared. ADD_FAILURE marks
    // the case where the read returns without an error.
    try
    {
        MonsterReadAllCycles(&m_world, "NoIdle", &pMonster, true, 0);
        ADD_FAILURE() << "no error";
    }
    catch (const FatalThrown& e)
    {
        EXPECT_STREQ(e.what(), "Monster NoIdle: Missing CYCLE_IDLE, sub-cycle 0");
    }
    // The caller's pointer is still null after the throw, so there is no half-built monster to
    // delete.
    EXPECT_EQ(pMonster, nullptr);
    EXPECT_EQ(FindCycleList("NoIdle"), nullptr) << "nothing of the failed read is left";

    // A missing cycle file stops with the cycle reader's error.
    fixtures::MonsterFilesSpec missing = Spec("Missing", {"WALK nowhere"});
    // The WALK line names a cycle file that is not among the written ones. The idle cycle exists,
    // so the error can come from nothing but the walk.
    Write(missing);
    EXPECT_THROW(MonsterReadAllCycles(&m_world, "Missing", &pMonster, true, 0), FatalThrown);

    // A broken cycle file ends the read with false.
    fixtures::MonsterFilesSpec broken = Spec("Broken", {"WALK broken_walk"});
    broken.cycles.push_back({"broken_walk", fixtures::MonsterCycleSpec(4, 3)});
    // Just the version byte is changed and the rest of the file stays well formed. Such a file
    // makes the read return false, whereas an absent file is fatal.
    broken.cycles.back().spec.ubVersion = 9;
    Write(broken);
    EXPECT_FALSE(MonsterReadAllCycles(&m_world, "Broken", &pMonster, true, 0));
    EXPECT_EQ(FindCycleList("Broken"), nullptr);

    // No definition at all.
    g_asserts.clear();
    EXPECT_FALSE(MonsterReadAllCycles(&m_world, "Nobody", &pMonster, true, 0));
    EXPECT_TRUE(Asserted("Couldn't open data\\Monsters\\Nobody.mls"));
}

TEST_F(MonsterTest, TheSecondMonsterOfANameIsACopyWithItsOwnCycles)
{
    // The hover range of 1 to 1 fixes both hovers at 500. If the copy added its hover to the
    // height the first had already been raised by, the two target heights would differ by 500.
    Monster* pFirst = ReadSpec(Spec("Twin",
                                    {"WALK twin_walk 12", "scalerangestart 1", "scalerangeend 3",
                                     "targetheight 2", "hoverrangestart 1", "hoverrangeend 1"},
                                    {{"twin_walk", fixtures::MonsterCycleSpec(4, 6)}}));
    ASSERT_NE(pFirst, nullptr);
    // A second read finds the first in the registry and reads no file.
    m_dir.WriteFile("data\\Monsters\\Twin.mls", std::string("garbage line\r\n"));
    // The overwritten definition would raise an assertion if it were parsed, so the empty list
    // checked below proves that the copy came from memory.
    Monster* pSecond = Read("Twin");
    ASSERT_NE(pSecond, nullptr);
    EXPECT_TRUE(g_asserts.empty());
    EXPECT_EQ(pSecond->GetCycleCount(), pFirst->GetCycleCount());
    EXPECT_FLOAT_EQ(pSecond->Rep()->aplsFrameRates[CYCLE_WALK][0], 12.0f);
    // The rate is copied but the animation object is not shared, so deleting one monster leaves
    // the other with its cycles.
    EXPECT_NE(pSecond->Rep()->aplsSubCycles[CYCLE_WALK][0],
              pFirst->Rep()->aplsSubCycles[CYCLE_WALK][0]);
    EXPECT_FLOAT_EQ(pSecond->m_flTargetHeight, pFirst->m_flTargetHeight)
        << "each instance raised by its own hover only";
    // The copy's scale can lie anywhere in the range 1 to 3 of the definition, so the check is on
    // the bounds and not on a value.
    EXPECT_GE(pSecond->Rep()->flScale, 1.0f);
    EXPECT_LE(pSecond->Rep()->flScale, 3.0f);
    EXPECT_EQ(pSecond->Rep()->strName, "Twin");
    EXPECT_EQ(pSecond->Rep()->bCycle, CYCLE_IDLE) << "the copy starts idle, as a read one does";
    EXPECT_NE(pSecond->GetLODMesh(), nullptr);
    EXPECT_TRUE(g_asserts.empty());
    EXPECT_FALSE(IsLastOfName(pFirst));
    delete pFirst;
    // The first monster read sits at the front of the list. Its entry must go once it is deleted,
    // or TearDown would delete it again.
    m_monsters.erase(m_monsters.begin());
    EXPECT_TRUE(IsLastOfName(pSecond));
    // The registry entry passes on to the remaining monster of the name, so a further read could
    // still copy instead of opening files.
    EXPECT_EQ(FindCycleList("Twin"), pSecond);
}

TEST_F(MonsterTest, WithoutTheFullAttackSwitchOnlyTheFirstAttackOfAKindIsRead)
{
    // Must come before the read, because the switch acts while the definition lines are taken in,
    // not when a cycle is played.
    QualityOff(14);
    Monster* pMonster = ReadSpec(
        Spec("Brute",
             {"ATTACK_SWING brute_swing", "ATTACK_THRUST brute_thrust", "ATTACK_SHOOT brute_shoot"},
             {{"brute_swing", fixtures::MonsterCycleSpec(9, 3)},
              {"brute_thrust", fixtures::MonsterCycleSpec(10, 5)},
              {"brute_shoot", fixtures::MonsterCycleSpec(17, 2)}}));
    ASSERT_NE(pMonster, nullptr);
    MonsterRep& rep = *pMonster->Rep();
    // Swing and thrust are both close attacks and share one slot here, which the first line fills.
    // The slots of the separate kinds, 9 and 10, stay empty, and the shot is kept as the first
    // attack of the ranged kind.
    ASSERT_EQ(rep.aplsSubCycles[CYCLE_ATTACK_CLOSE].size(), 1u);
    EXPECT_TRUE(rep.aplsSubCycles[9].empty());
    EXPECT_TRUE(rep.aplsSubCycles[10].empty());
    EXPECT_EQ(rep.aplsSubCycles[CYCLE_ATTACK_RANGED].size(), 1u);
    rep.bSubCycle = 0;
    // The frame count tells which file was kept: the swing was written with 3 frames and the
    // thrust with 5.
    EXPECT_EQ(AnimObjFrameCount(rep.aplsSubCycles[CYCLE_ATTACK_CLOSE][0], 2), 3)
        << "the swing, not the thrust";
}

TEST(MonsterCycleNames, WordsParseToCyclesAndSubCycles)
{
    struct Case
    {
        const char* zWord;
        INT32 iCycle;
        INT32 iSub;
    };
    // A missing number means sub-cycle 1, and several digits are read as one number, so WALK12
    // gives 12. Letters after a known name are passed over, as in DIEx. TALK_SPICE must be matched
    // before its shorter beginning TALK, or it would come out as 24 instead of 23.
    const Case cases[] = {
        {"IDLE", 1, 1},        {"ATTACK_CLOSE2", 6, 2}, {"WALK12", 4, 12},
        {"TALK_SPICE", 23, 1}, {"TALK", 24, 1},         {"FLYING", 0, 1},
        {"EXPLODE3", 1, 3},    {"idle", -1, 0},         {"ATTACK_SPECIAL", 18, 1},
        {"DIEx", 21, 1},       {"SPECIAL", 26, 1},      {"", -1, 0},
    };
    for (const Case& c : cases)
    {
        // Reset for each word, since an unknown word is expected to end with 0 here and a number
        // left from the row before would spoil that.
        INT32 iSub = 0;
        EXPECT_EQ(ParseCycleName(c.zWord, &iSub), c.iCycle) << c.zWord;
        EXPECT_EQ(iSub, c.iSub) << c.zWord;
    }
    // The caller may pass null when the sub-cycle number is of no interest.
    EXPECT_EQ(ParseCycleName("WALK", nullptr), 4);
    EXPECT_STREQ(MonsterCycleText(8), "unused");
    // An index past the last name gives an empty string, not null, so callers may print the result
    // directly.
    EXPECT_STREQ(MonsterCycleText(27), "");
}

// ---- cycles ----------------------------------------------------------------------

TEST_F(MonsterTest, AMissingCyclePlaysTheIdleCycleAfterOneWarning)
{
    std::vector<std::string> lines;
    // The sink is a plain function, so the vector travels through the context pointer. The sink
    // must be taken down before the vector goes out of scope.
    SetDebugOutputSink([](const char* zLine, void* pContext)
                       { static_cast<std::vector<std::string>*>(pContext)->push_back(zLine); },
                       &lines);
    Monster* pMonster = ReadSpec(Spec("Kickless", {}));
    ASSERT_NE(pMonster, nullptr);
    // The kick is asked for twice with the idle cycle between. The first request puts the idle
    // animation into the kick's slot, so the second finds something to play and has no reason to
    // warn again.
    pMonster->SetCycle(CYCLE_ATTACK_KICK);
    pMonster->SetCycle(CYCLE_IDLE);
    pMonster->SetCycle(CYCLE_ATTACK_KICK);
    SetDebugOutputSink(nullptr, nullptr);
    size_t uiWarnings = 0;
    for (const std::string& line : lines)
        if (line.find("WARNING: Monster Kickless is missing anim cycle ATTACK_KICK") !=
            std::string::npos)
            ++uiWarnings;
    EXPECT_EQ(uiWarnings, 1u);
    // After the fallback the slot counts as filled. A true answer here therefore does not prove
    // that the definition named the cycle.
    EXPECT_TRUE(pMonster->IsCycleSupported(CYCLE_ATTACK_KICK));
    EXPECT_EQ(pMonster->Rep()->bCycle, CYCLE_ATTACK_KICK);
    EXPECT_EQ(pMonster->GetFrameCount(), 4) << "the idle animation";

    // Without an idle cycle nothing can stand in.
    Monster empty;
    // A monster that was not read has no cycles and an empty name, hence the two spaces in the
    // expected message.
    empty.SetCycle(CYCLE_WALK);
    EXPECT_TRUE(Asserted("ERROR: Monster  has no IDLE cycle!"));
}

TEST_F(MonsterTest, SubCyclesAreDrawnUnlessKeptOrForced)
{
    Monster* pMonster = ReadSpec(Spec("Many", {"WALK many_a", "WALK many_b", "WALK many_c"},
                                      {{"many_a", fixtures::MonsterCycleSpec(4, 2)},
                                       {"many_b", fixtures::MonsterCycleSpec(4, 3)},
                                       {"many_c", fixtures::MonsterCycleSpec(4, 4)}}));
    ASSERT_NE(pMonster, nullptr);
    MonsterRep& rep = *pMonster->Rep();
    {
        // The scripted value lies near the top of the draw range and so picks the last of three
        // sub-cycles, index 2. The block limits the script to this one call.
        fixtures::ScriptedRandom random({32766});
        pMonster->SetCycle(CYCLE_WALK);
        EXPECT_EQ(rep.bSubCycle, 2);
    }
    // The keep flag holds the present sub-cycle for one SetCycle and is then cleared, so the next
    // change draws again unless the flag is set anew.
    pMonster->uiFlags |= MONSTER_KEEP_SUBCYCLE;
    pMonster->SetCycle(CYCLE_WALK);
    EXPECT_EQ(rep.bSubCycle, 2);
    EXPECT_EQ(pMonster->uiFlags & MONSTER_KEEP_SUBCYCLE, 0u);
    // A forced sub-cycle is likewise used once: SetCycle takes index 1 and puts the field back to
    // NO_CYCLE. The 3 frames checked below are those of many_b, the second walk.
    rep.bForcedSubCycle = 1;
    pMonster->SetCycle(CYCLE_WALK);
    EXPECT_EQ(rep.bSubCycle, 1);
    EXPECT_EQ(rep.bForcedSubCycle, NO_CYCLE);
    EXPECT_EQ(pMonster->GetFrameCount(), 3);
    // -1 stands for the current cycle, here the walk with its three sub-cycles.
    EXPECT_EQ(pMonster->GetNumSubsPerCycle(-1), 3);
}

TEST_F(MonsterTest, OnlyTheMovementCyclesGiveWayWhileAnimating)
{
    Monster* pMonster = ReadSpec(Spec("Rules", {}));
    ASSERT_NE(pMonster, nullptr);
    MonsterRep& rep = *pMonster->Rep();
    rep.fAnimating = 1;
    // Starts at -1, the value for no cycle, which must count as free to interrupt.
    for (INT32 c = -1; c < CYCLE_NUM_UNIQUE; ++c)
    {
        const bool fFree = c == -1 || c == 1 || c == 2 || c == 3 || c == 4 || c == 22;
        EXPECT_EQ(pMonster->CycleInterruptable(c), fFree) << c;
    }
    // The list of free cycles matters only while an animation runs; at rest even an attack may be
    // replaced.
    rep.fAnimating = 0;
    EXPECT_TRUE(pMonster->CycleInterruptable(CYCLE_ATTACK_CLOSE));

    struct Case
    {
        INT32 iCurrent;
        UINT8 fAnimating;
        UINT8 bFrame;
        INT32 iAsked;
        bool fExpected;
    };
    // IDLE has 4 frames; the copied attack plays the idle frames too.
    const Case cases[] = {
        {CYCLE_IDLE, 1, 1, CYCLE_ATTACK_CLOSE, true},  {CYCLE_ATTACK_CLOSE, 1, 1, CYCLE_DIE, false},
        {CYCLE_ATTACK_CLOSE, 1, 3, CYCLE_DIE, true},   {CYCLE_ATTACK_CLOSE, 0, 1, CYCLE_WALK, true},
        {CYCLE_ATTACK_CLOSE, 0, 1, CYCLE_BIRTH, true},
    };
    for (const Case& c : cases)
    {
        // SetCycle comes first and the fields after it, so whatever it does to frame, direction or
        // behaviour cannot leak into the question asked. A running attack refuses death at frame 1
        // of 4 but gives way at frame 3, its last.
        pMonster->SetCycle(c.iCurrent);
        rep.fAnimating = c.fAnimating;
        rep.bFrame = c.bFrame;
        rep.bDirection = FRAME_FORWARD;
        rep.bBehaviour = BEHAVIOUR_ONCE;
        EXPECT_EQ(pMonster->CanStartCycle(c.iAsked), c.fExpected)
            << c.iCurrent << " -> " << c.iAsked << " at " << int(c.bFrame);
    }
}

TEST_F(MonsterTest, StateQueriesFollowFrameDirectionAndBehaviour)
{
    Monster* pMonster = ReadSpec(Spec("State", {}));
    ASSERT_NE(pMonster, nullptr);
    MonsterRep& rep = *pMonster->Rep();
    struct Case
    {
        UINT8 bDirection;
        UINT8 bFrame;
        UINT8 bBehaviour;
        UINT8 fAnimating;
        INT32 iAtEnd, iAtStart, iComplete;
    };
    // Direction decides which end is which: with 4 frames the end is frame 3 forward and frame 0
    // backward. A held frame counts as complete wherever it stands. A cycle that does not stop is
    // incomplete even on its last frame while it animates, and complete once it no longer does.
    const Case cases[] = {
        {FRAME_FORWARD, 3, BEHAVIOUR_ONCE, 1, 1, 0, 1},
        {FRAME_FORWARD, 0, BEHAVIOUR_ONCE, 1, 0, 1, 0},
        {FRAME_BACKWARD, 0, BEHAVIOUR_ONCE, 1, 1, 0, 1},
        {FRAME_BACKWARD, 3, BEHAVIOUR_REPORT, 1, 0, 1, 0},
        {FRAME_HELD_FORWARD, 1, BEHAVIOUR_ONCE, 1, 0, 0, 1},
        {FRAME_FORWARD, 3, NEVER_STOP, 1, 1, 0, 0},
        {FRAME_FORWARD, 1, NEVER_STOP, 0, 0, 0, 1},
        {FRAME_FORWARD, 3, 0, 1, 1, 0, 1},
    };
    for (const Case& c : cases)
    {
        rep.bDirection = c.bDirection;
        rep.bFrame = c.bFrame;
        rep.bBehaviour = c.bBehaviour;
        rep.fAnimating = c.fAnimating;
        EXPECT_EQ(pMonster->GetState(QUERY_AT_END), c.iAtEnd) << int(c.bDirection) << int(c.bFrame);
        EXPECT_EQ(pMonster->GetState(QUERY_AT_START), c.iAtStart) << int(c.bDirection);
        EXPECT_EQ(pMonster->GetState(QUERY_COMPLETE), c.iComplete)
            << int(c.bDirection) << " " << int(c.bFrame) << " " << int(c.bBehaviour);
    }
    EXPECT_EQ(pMonster->GetState(QUERY_NUM_FRAMES), 4);
    EXPECT_EQ(pMonster->GetState(QUERY_CYCLE_COUNT), 1);
    // The last row of the table left the monster on frame 3, so this check depends on the order of
    // the rows.
    EXPECT_EQ(pMonster->GetState(QUERY_FRAME), 3);
    EXPECT_EQ(pMonster->GetState(QUERY_VALID_FRAMES), 1);
    EXPECT_EQ(pMonster->GetState(QUERY_CYCLE), CYCLE_IDLE);
    EXPECT_EQ(pMonster->GetState(QUERY_SUBCYCLE), 0);
    // Selectors outside the known queries answer -1 instead of asserting.
    EXPECT_EQ(pMonster->GetState(8), -1);
    EXPECT_EQ(pMonster->GetState(40), -1);
}

TEST_F(MonsterTest, TheServiceQueriesAnswerByTheMonstersOwnSelectors)
{
    Monster* pMonster = ReadSpec(
        Spec("Query", {"WALK Query_walk"}, {{"Query_walk", fixtures::MonsterCycleSpec(4, 6)}}));
    ASSERT_NE(pMonster, nullptr);
    pMonster->SetCycle(CYCLE_WALK);
    MonsterRep& rep = *pMonster->Rep();
    // Frame 5 is the last of six, so played forward the monster stands at the end of its cycle and
    // selector 2 answers 1.
    rep.bDirection = FRAME_FORWARD;
    rep.bFrame = 5;
    ObjectServices& objects = GetObjectServices();
    // 6 the current cycle, 2 the frame at the end of its direction, 0 frames.
    EXPECT_EQ(objects.Monster3DGetState(pMonster, 6), CYCLE_WALK);
    EXPECT_EQ(objects.Monster3DGetState(pMonster, 2), 1);
    EXPECT_EQ(objects.Monster3DGetState(pMonster, 0), 6);
    EXPECT_EQ(objects.Monster3DGetState(pMonster, MONSTER_QUERY_CURRENT_CYCLE), CYCLE_WALK);
    EXPECT_EQ(objects.Monster3DGetState(pMonster, 8), -1);
    EXPECT_EQ(objects.Monster3DGetState(nullptr, 6), -1);
    // 65542 is 65536 + 6, so a sort key squeezed into 16 bits would come back as 6. The round trip
    // shows that the full value is kept.
    objects.Monster3DSetState(pMonster, MONSTER_QUERY_SORT_KEY, 65542);
    EXPECT_EQ(objects.Monster3DGetState(pMonster, MONSTER_QUERY_SORT_KEY), 65542);
}

// What a fight waits on before its next step: a queued cycle, shrinking,
// the cycle not yet half played, a turn not yet done.
TEST_F(MonsterTest, TheCombatWaitQueriesReadTheCycleFramesAndTurnOfTheMonster)
{
    Monster* pMonster = ReadSpec(
        Spec("Waiter", {"WALK Waiter_walk"}, {{"Waiter_walk", fixtures::MonsterCycleSpec(4, 6)}}));
    ASSERT_NE(pMonster, nullptr);
    ObjectServices& objects = GetObjectServices();
    pMonster->SetCycle(CYCLE_WALK);
    MonsterRep& rep = *pMonster->Rep();
    // The queue is set directly in the record, so the query is tested apart from the code that
    // queues cycles.
    rep.bPendingCycle = NO_CYCLE;
    EXPECT_FALSE(objects.Monster3DHasQueuedCycle(pMonster));
    rep.bPendingCycle = CYCLE_IDLE;
    EXPECT_TRUE(objects.Monster3DHasQueuedCycle(pMonster));
    EXPECT_EQ(objects.Monster3DCurrentCycle(pMonster), CYCLE_WALK);

    // Six frames: the middle is frame 3.
    rep.bFrame = 2;
    EXPECT_FALSE(objects.Monster3DCycleHalfPlayed(pMonster));
    rep.bFrame = 3;
    EXPECT_TRUE(objects.Monster3DCycleHalfPlayed(pMonster));

    EXPECT_FALSE(objects.Monster3DIsShrinking(pMonster));
    // The flag alone makes the query true; no update has to run first.
    pMonster->uiFlags |= MONSTER_SHRINKING;
    EXPECT_TRUE(objects.Monster3DIsShrinking(pMonster));

    // With the monster at the origin and heading 0, a point along +x asks for a quarter turn,
    // 1.5707964. Giving the point the monster's own target height keeps elevation out of it.
    pMonster->SetPosition(Vector3(0, 0, 0));
    pMonster->SetHeading(0.0f);
    EXPECT_FALSE(objects.Monster3DStillTurning(pMonster));
    // A turn toward a point to its right is under way until the heading gets there.
    objects.Monster3DFacePoint(pMonster, Vector3(5000, pMonster->m_flTargetHeight, 0), false);
    EXPECT_TRUE(objects.Monster3DStillTurning(pMonster));
    EXPECT_FLOAT_EQ(pMonster->GetHeading(), 0.0f) << "over time, not at once";
    // With the last argument true the same turn is done at once, so the heading is already there
    // and nothing is left to wait for.
    objects.Monster3DFacePoint(pMonster, Vector3(5000, pMonster->m_flTargetHeight, 0), true);
    EXPECT_FALSE(objects.Monster3DStillTurning(pMonster));
    EXPECT_NEAR(pMonster->GetHeading(), 1.5707964f, 1e-4f);

    EXPECT_FALSE(objects.Monster3DHasQueuedCycle(nullptr));
    EXPECT_FALSE(objects.Monster3DIsShrinking(nullptr));
    EXPECT_EQ(objects.Monster3DCurrentCycle(nullptr), -1);
    EXPECT_FALSE(objects.Monster3DCycleHalfPlayed(nullptr));
    EXPECT_FALSE(objects.Monster3DStillTurning(nullptr));
}

// A cycle queued and then started at once leaves the queue with its
// behaviour: it plays once, and nothing waits to play it again.
TEST_F(MonsterTest, StartingTheQueuedCycleTakesItAndItsBehaviourOutOfTheQueue)
{
    Monster* pMonster = ReadSpec(Spec("Striker", {"ATTACK_CLOSE Striker_hit"},
                                      {{"Striker_hit", fixtures::MonsterCycleSpec(6, 6)}}));
    ASSERT_NE(pMonster, nullptr);
    ObjectServices& objects = GetObjectServices();
    MonsterRep& rep = *pMonster->Rep();
    // Starting from the endless loop makes the later BEHAVIOUR_ONCE meaningful, since it can then
    // have come from nowhere but the queue.
    rep.bBehaviour = NEVER_STOP; // the idle loop's
    objects.Monster3DQueueBehaviour(pMonster, BEHAVIOUR_ONCE);
    objects.Monster3DQueueCycle(pMonster, CYCLE_ATTACK_CLOSE);
    // Starting the very cycle that waits in the queue uses up both queued values. If they stayed,
    // the attack would be played a second time after it ended.
    objects.Monster3DSetCycle(pMonster, CYCLE_ATTACK_CLOSE, 0);
    EXPECT_EQ(objects.Monster3DCurrentCycle(pMonster), CYCLE_ATTACK_CLOSE);
    EXPECT_FALSE(objects.Monster3DHasQueuedCycle(pMonster));
    EXPECT_EQ(rep.bBehaviour, BEHAVIOUR_ONCE);
    EXPECT_EQ(rep.bPendingBehaviour, NO_BEHAVIOUR);

    // Another cycle queued stays queued when a different one starts.
    objects.Monster3DQueueCycle(pMonster, CYCLE_IDLE);
    objects.Monster3DSetCycle(pMonster, CYCLE_ATTACK_CLOSE, 0);
    EXPECT_TRUE(objects.Monster3DHasQueuedCycle(pMonster));
}

// Navigators plan combat moves while the flag is off, free moves while it is on.
TEST_F(MonsterTest, TheCombatModeSwitchesEveryNavigatorBetweenFreeAndCombatMoves)
{
    ObjectServices& objects = GetObjectServices();
    // Set to a value other than 0 before each switch, so the reset to 0 is visible in both
    // directions.
    guiNavCombatRound = 4;
    objects.Monster3DSetCombatMode(false);
    EXPECT_EQ(gfNavRealTime, 0);
    EXPECT_EQ(guiNavCombatRound, 0u) << "a fight counts its rounds from its start";
    guiNavCombatRound = 4;
    objects.Monster3DSetCombatMode(true);
    EXPECT_EQ(gfNavRealTime, 1);
    EXPECT_EQ(guiNavCombatRound, 0u);
}

// ---- missile and spell release -------------------------------------------------

class MonsterReleaseTest : public MonsterTest
{
  protected:
    // Number of the gameplay record the tests set up. A monster is tied to the record by putting
    // this value into its iGameplayId.
    static constexpr UINT32 ID = 41;
    void SetUp() override
    {
        // The base fixture comes first, since the fakes and records sit on top of the wired
        // subsystems. TearDown runs the other way round.
        MonsterTest::SetUp();
        m_pFakes = std::make_unique<fixtures::ServiceFakes>(true);
        releasetest::SetUpRecords(ID, 2, 0x100, 6);
        m_pFakes->combat.onChooseAttackMode = [](UINT16) { return 4; };
    }
    void TearDown() override
    {
        releasetest::TearDownRecords();
        m_pFakes.reset();
        MonsterTest::TearDown();
    }
    // Makes a monster in the middle of an action. The cycle file is named after the monster with
    // "_act" added, so the lines passed in must use that name. The cycle has 8 frames, runs once
    // and takes the present time as its last frame time.
    Monster* Caster(const char* zName, Lines extra, INT32 iCycle)
    {
        Monster* pMonster = ReadSpec(Spec(
            zName, extra, {{std::string(zName) + "_act", fixtures::MonsterCycleSpec(iCycle, 8)}}));
        if (pMonster == nullptr)
            return nullptr;
        pMonster->iGameplayId = INT32(ID);
        pMonster->SetCycle(iCycle);
        MonsterRep& rep = *pMonster->Rep();
        rep.fAnimating = 1;
        rep.bBehaviour = BEHAVIOUR_ONCE;
        rep.uiLastFrameTime = KitTimerMilliseconds();
        return pMonster;
    }
    // Steps the frames; the frame reached.
    INT32 Step(Monster* pMonster, UINT8 bFrom, UINT32 uiMilliseconds)
    {
        // Frame and frame time are both set right before the clock moves, so the elapsed time is
        // exactly the amount passed in. At 10 frames a second, 300 ms from frame 2 lead to frame
        // 5.
        pMonster->Rep()->bFrame = bFrom;
        pMonster->Rep()->uiLastFrameTime = KitTimerMilliseconds();
        m_clock.Advance(uiMilliseconds);
        pMonster->Update(1.0f);
        return pMonster->Rep()->bFrame;
    }
    size_t Calls(const char* zRoutine) const { return m_pFakes->log.Count(zRoutine); }
    std::unique_ptr<fixtures::ServiceFakes> m_pFakes;
};

// With Control held in combat the idle monsters stand still; only the one
// whose action is under way (not merely selected) keeps moving.
TEST_F(MonsterReleaseTest, TheCombatPauseHoldsAllButTheMonsterWhoseActionRuns)
{
    Monster* pMonster = Caster("Pauser", {}, CYCLE_IDLE);
    ASSERT_NE(pMonster, nullptr);
    pMonster->Rep()->bBehaviour = NEVER_STOP;
    pMonster->Rep()->bFrameMethod = DIR_WRAP;
    // Standing still and with its move finished, the monster has no reason to leave the idle
    // cycle, so a changed frame can only mean that the pause let it run.
    pMonster->m_fStopped = 1; // standing idle
    pMonster->m_fMoveFinished = 1;
    m_pFakes->combat.onCombatHoldsPartyMove = [] { return true; };
    UINT32 uiActing = ID;
    UINT32 uiStatus = 0;
    // The fakes read the two locals by reference, so the loop changes their answers by assigning
    // new values.
    m_pFakes->combat.onActingMonsterID = [&] { return uiActing; };
    m_pFakes->combat.onCombatActionStatus = [&] { return uiStatus; };
    const UINT8 fSavedCombat = gXStatus.fCombatMode;
    gXStatus.fCombatMode = 1;
    gfKeyState[VK_CODE_CONTROL] = true;
    struct Case
    {
        UINT32 uiActing, uiStatus;
        bool fMoves;
    };
    // Both conditions must hold: the acting monster is this one and the action status is 2. With
    // status 1 or 3, or with another monster acting, it stays on its frame.
    const Case CASES[] = {{ID, 2, true}, {ID, 1, false}, {ID, 3, false}, {ID + 1, 2, false}};
    for (const Case& c : CASES)
    {
        uiActing = c.uiActing;
        uiStatus = c.uiStatus;
        MonsterRep& rep = *pMonster->Rep();
        rep.bFrame = 0;
        rep.uiLastFrameTime = KitTimerMilliseconds();
        // 150 ms is more than one frame at 10 a second, so an unpaused monster is sure to leave
        // frame 0.
        m_clock.Advance(150);
        pMonster->MonsterUpdate();
        EXPECT_EQ(rep.bFrame != 0, c.fMoves) << c.uiActing << " " << c.uiStatus;
    }
    // Key state and combat mode are globals that TearDown does not reset, so they are put back
    // here for the tests that follow.
    gfKeyState[VK_CODE_CONTROL] = false;
    gXStatus.fCombatMode = fSavedCombat;
}

// Whether a monster takes part in the scene follows the party's view of it as
// the sight passes left it on the record.
TEST_F(MonsterReleaseTest, ItTakesPartInTheSceneAsThePartysViewOfItSays)
{
    Monster* pMonster = ReadSpec(Spec("Lurker", {}));
    ASSERT_NE(pMonster, nullptr);
    pMonster->iGameplayId = INT32(ID);
    struct Case
    {
        UINT8 ubCamouflage, fSighted, fLineClear, fWithin;
        bool fActive, fActiveForParty;
    };
    // Without camouflage the plain question follows the within column and the party question the
    // clear line. With camouflage, 5 in the last two rows, the sighting alone decides both: a
    // clear line and nearness do not help, and a sighting is enough without them.
    const Case CASES[] = {
        {0, 0, 0, 0, false, false}, {0, 0, 0, 1, true, false},  {0, 0, 1, 0, false, true},
        {0, 1, 1, 1, true, true},   {5, 0, 1, 1, false, false}, {5, 1, 0, 0, true, true},
    };
    for (const Case& c : CASES)
    {
        releasetest::SetSight(ID, c.ubCamouflage, c.fSighted, c.fLineClear, c.fWithin);
        EXPECT_EQ(pMonster->IsActive(0), c.fActive)
            << int(c.ubCamouflage) << int(c.fSighted) << int(c.fLineClear) << int(c.fWithin);
        EXPECT_EQ(pMonster->IsActive(1), c.fActiveForParty)
            << int(c.ubCamouflage) << int(c.fSighted) << int(c.fLineClear) << int(c.fWithin);
    }
    // With nothing seen, the always-active flag is the sole reason for a true answer. The
    // forced-inactive flag then outranks it.
    releasetest::SetSight(ID, 0, 0, 0, 0);
    pMonster->fAlwaysActive = 1;
    EXPECT_TRUE(GetObjectServices().MonsterIsActive(pMonster));
    pMonster->fForcedInactive = 1;
    EXPECT_FALSE(GetObjectServices().MonsterIsActive(pMonster));
    pMonster->fForcedInactive = 0;
    pMonster->fAlwaysActive = 0;
    pMonster->iFadeState = FADE_IN;
    EXPECT_TRUE(pMonster->IsActive(0)) << "while a fade runs";
    pMonster->iFadeState = FADE_NONE;
    // No record has this number. A monster without one, such as a model used outside the game
    // rules, cannot be judged by sight and counts as active.
    pMonster->iGameplayId = 9999;
    EXPECT_TRUE(pMonster->IsActive(0)) << "without a record";
}

// The missile leaves from the vertex its model marks, as it stands in the
// release frame; a model without the mark, or a monster without a release
// frame, has no launch point.
TEST_F(MonsterReleaseTest, TheLaunchPointIsTheMarkedVertexInTheReleaseFrame)
{
    // Marks vertex 2 in each frame of each detail level, so the mark is found whichever level is
    // in use. Marker kind 5 is the launch point; the hit point test uses kind 0.
    auto marked = [](INT32 iCycle)
    {
        fixtures::CycleFileSpec spec = fixtures::MonsterCycleSpec(UINT8(iCycle), 8);
        for (auto& lod : spec.anim.lods)
            for (fixtures::MeshSpec& frame : lod.second)
                frame.markers = {{5, 2}};
        return spec;
    };
    auto heightAt = [&](const char* zName, INT32 iRelease)
    {
        fixtures::MonsterFilesSpec spec =
            Spec(zName, {std::string("ATTACK_RANGED ") + zName + "_act",
                         "missilestart " + std::to_string(iRelease)});
        spec.cycles.push_back({std::string(zName) + "_act", marked(CYCLE_ATTACK_RANGED)});
        Monster* pMonster = ReadSpec(spec);
        EXPECT_NE(pMonster, nullptr);
        // A negative height cannot pass the comparisons below, so a failed read shows up there too
        // and nothing is dereferenced.
        if (pMonster == nullptr)
            return -1.0f;
        // The monster stands 200 above zero and that amount is subtracted again, so the result is
        // the height of the vertex over the monster.
        pMonster->SetPosition(Vector3(1000, 200, 2000));
        Vector3 at;
        EXPECT_TRUE(GetObjectServices().MonsterStartRangedAttack(pMonster, &at));
        // The mesh node's turn decides the sign; the height's size is the vertex's.
        return std::fabs(at.y - 200.0f);
    };
    // The marked vertex is the third, its height 1 + frame (times 500) in the mesh.
    const float flAt2 = heightAt("Sling2", 2);
    const float flAt4 = heightAt("Sling4", 4);
    EXPECT_NEAR(flAt2, 1500.0f, 1.0f);
    EXPECT_NEAR(flAt4, 2500.0f, 1.0f);

    Monster* pPlain = ReadSpec(Spec("Plain", {"ATTACK_RANGED Plain_act", "missilestart 2"},
                                    {{"Plain_act", fixtures::MonsterCycleSpec(7, 8)}}));
    ASSERT_NE(pPlain, nullptr);
    Vector3 at;
    EXPECT_FALSE(GetObjectServices().MonsterStartRangedAttack(pPlain, &at));
    // The warning is remembered per monster, so a shot repeated from an unmarked model does not
    // flood the output.
    EXPECT_EQ(pPlain->afWarnedOnce[0], 1) << "warned once";
    fixtures::MonsterFilesSpec unset = Spec("Unset", {"ATTACK_RANGED Unset_act", "missilestart 3"});
    unset.cycles.push_back({"Unset_act", marked(CYCLE_ATTACK_RANGED)});
    Monster* pUnset = ReadSpec(unset);
    ASSERT_NE(pUnset, nullptr);
    EXPECT_TRUE(GetObjectServices().MonsterStartRangedAttack(pUnset, &at));
    // The same monster has just given a launch point, so taking away the release frame is the
    // single difference behind the refusal.
    pUnset->iMissileStart = -1;
    EXPECT_FALSE(GetObjectServices().MonsterStartRangedAttack(pUnset, &at))
        << "no release frame, no launch point";
}

TEST_F(MonsterReleaseTest, TheMissileLeavesOnceWhenAStepCrossesItsFrame)
{
    Monster* pMonster =
        Caster("Archer", {"ATTACK_RANGED Archer_act", "missilestart 4"}, CYCLE_ATTACK_RANGED);
    ASSERT_NE(pMonster, nullptr);
    EXPECT_EQ(Step(pMonster, 2, 300), 5); // three frames at 10 a second
    EXPECT_EQ(Calls("Combat.FireMissileSourceToTarget"), 1u);
    // The step from 5 to 6 begins beyond release frame 4, so the number of shots stays at 1 even
    // though the cycle is still running.
    EXPECT_EQ(Step(pMonster, 5, 100), 6);
    EXPECT_EQ(Calls("Combat.FireMissileSourceToTarget"), 1u);
    EXPECT_EQ(releasetest::ViewRecord(ID).fMissileReleased, 1);
}

TEST_F(MonsterReleaseTest, AShotOutsideCombatGoesAtAnAbleMemberWithTheRangedAttack)
{
    Monster* pMonster =
        Caster("Slinger", {"ATTACK_THROW Slinger_act", "missilestart 0"}, CYCLE_ATTACK_THROW);
    ASSERT_NE(pMonster, nullptr);
    std::vector<UINT8> amount;
    // -9 is a value the call is not expected to pass, so a callback that did not run cannot be
    // mistaken for a right answer.
    INT32 iType = -9, iKind = -9, iChance = -9;
    bool fNotCombat = false;
    m_pFakes->combat.onFireMissileSourceToTarget =
        [&](INT32 t, const UINT8*, const UINT8*, const UINT8* pAmount, bool f, INT32 k, INT32 c)
    {
        iType = t;
        // The bytes are copied during the call, since the test looks at them after the release
        // code has returned and its buffer may be gone.
        amount.assign(pAmount, pAmount + 48);
        fNotCombat = f;
        iKind = k;
        iChance = c;
        return nullptr;
    };
    // The record asks for missile type 2, which passes the range check only if the table has at
    // least 3 rows. The true count is put back right after the step.
    const UINT32 uiRows = s_uiMissileCount;
    s_uiMissileCount = 3;                 // the table's rows as the check sees them
    EXPECT_EQ(Step(pMonster, 0, 100), 1); // release frame 0: the step onto frame 1
    s_uiMissileCount = uiRows;
    ASSERT_EQ(Calls("Combat.FireMissileSourceToTarget"), 1u);
    EXPECT_EQ(iType, 2);
    EXPECT_TRUE(fNotCombat);
    EXPECT_EQ(iKind, 2); // the attack entry's byte 3
    // Outside combat no attack is worked out against a target: the chance is a flat 50, and the
    // to-hit routine is expected not to be called.
    EXPECT_EQ(iChance, 50);
    EXPECT_EQ(Calls("Combat.CalcMonsterToHit"), 0u);
    const releasetest::RecordView view = releasetest::ViewRecord(ID);
    EXPECT_EQ(view.aiTarget[0], 1);
    EXPECT_EQ(view.aiTarget[1], 2); // the only able member
    EXPECT_EQ(view.aiTarget[2], -1);
    EXPECT_EQ(view.iActionParam, 4); // the mode the attack code chose
    // Dice bonus 3, 2 dice of 6; power score level 6 + 6; strength 9.
    EXPECT_EQ(amount[4], 3);
    EXPECT_EQ(amount[6], 2);
    EXPECT_EQ(amount[7], 6);
    EXPECT_EQ(amount[24], 12);
    EXPECT_EQ(amount[28], 9);
}

TEST_F(MonsterReleaseTest, ACombatShotUsesTheChosenAttackAndItsChanceToHit)
{
    Monster* pMonster =
        Caster("Bowman", {"ATTACK_SHOOT Bowman_act", "missilestart 2"}, CYCLE_ATTACK_SHOOT);
    ASSERT_NE(pMonster, nullptr);
    // With combat on, the chance comes from the to-hit routine, so the 73 of its fake must arrive
    // at the shot unchanged. The mode is set back after the step, because it is global.
    gXStatus.fCombatMode = 1;
    m_pFakes->combat.onMonsterActionAttack = [](MonsterInfoEntry*) { return 1; };
    m_pFakes->combat.onCalcMonsterToHit = [](MonsterInfoEntry*, const UINT8*, INT32, INT32)
    { return 73; };
    INT32 iChance = 0;
    bool fNotCombat = true;
    m_pFakes->combat.onFireMissileSourceToTarget =
        [&](INT32, const UINT8*, const UINT8*, const UINT8*, bool f, INT32, INT32 c)
    {
        fNotCombat = f;
        iChance = c;
        return nullptr;
    };
    Step(pMonster, 1, 100);
    gXStatus.fCombatMode = 0;
    EXPECT_EQ(iChance, 73);
    EXPECT_FALSE(fNotCombat);
    EXPECT_EQ(Calls("Combat.CalcMonsterToHit"), 1u);
}

TEST_F(MonsterReleaseTest, AnInvalidMissileTypeFallsBackToTheFirstRow)
{
    // The records made by SetUp are removed first, so that the type can be set to -1, which is no
    // row of the table. The shot is still fired, with type 0.
    releasetest::TearDownRecords();
    releasetest::SetUpRecords(ID, -1, 0x010, 1);
    Monster* pMonster =
        Caster("Thrower", {"ATTACK_THROW Thrower_act", "missilestart 1"}, CYCLE_ATTACK_THROW);
    ASSERT_NE(pMonster, nullptr);
    INT32 iType = -9;
    m_pFakes->combat.onFireMissileSourceToTarget =
        [&](INT32 t, const UINT8*, const UINT8*, const UINT8*, bool, INT32, INT32)
    {
        iType = t;
        return nullptr;
    };
    Step(pMonster, 0, 100);
    EXPECT_EQ(iType, 0);
}

TEST(SpellReleaseFrameTest, TheStepMustCrossTheReleaseFrame)
{
    struct Case
    {
        INT32 iRelease, iPrevious, iNow;
        bool fReleased;
    };
    // A step releases when the frame before lies below the release frame and the new one has
    // reached or passed it, so 2 to 6 crosses 4 but 4 to 5 does not. Frame 0 cannot be crossed
    // from below, so leaving it counts instead, and -1 means no release at all.
    const Case cases[] = {
        {4, 3, 4, true}, {4, 4, 5, false}, {4, 2, 6, true},   {4, 0, 3, false},
        {0, 0, 1, true}, {0, 1, 2, false}, {-1, 0, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpellReleaseFrame(c.iRelease, c.iPrevious, c.iNow), c.fReleased)
            << c.iRelease << " " << c.iPrevious << " " << c.iNow;
}

TEST_F(MonsterReleaseTest, ThePendingSpellIsCastAndItsCostTaken)
{
    Monster* pMonster = Caster("Shaman", {"SPELL Shaman_act", "spellstart 3"}, CYCLE_SPELL);
    ASSERT_NE(pMonster, nullptr);
    m_pFakes->combat.onMonsterPendingSpell = [](MonsterInfoEntry*, UINT32* pSpell, UINT32* pPower)
    {
        *pSpell = 12;
        *pPower = 3;
        return true;
    };
    std::vector<UINT32> cast;
    m_pFakes->combat.onMonsterStartSpell = [&](MonsterInfoEntry*, UINT32 uiSpell, UINT32 uiPower)
    {
        cast = {uiSpell, uiPower};
        return 5;
    };
    // The first step ends on frame 2 and the second on 3, the release frame. Checking in between
    // shows that the spell is not cast at the start of the cycle.
    Step(pMonster, 1, 100);
    EXPECT_TRUE(cast.empty()); // frame 2 is short of the release
    Step(pMonster, 2, 100);
    EXPECT_EQ(cast, (std::vector<UINT32>{12, 3}));
    const releasetest::RecordView view = releasetest::ViewRecord(ID);
    EXPECT_EQ(view.fSpellReleased, 1);
    EXPECT_EQ(view.uiStamina, 35u);
}

TEST_F(MonsterReleaseTest, NoSpellIsCastWithoutAPendingSpellAction)
{
    Monster* pMonster = Caster("Druid", {"SPELL Druid_act", "spellstart 1"}, CYCLE_SPELL);
    ASSERT_NE(pMonster, nullptr);
    m_pFakes->combat.onMonsterPendingSpell = [](MonsterInfoEntry*, UINT32* pSpell, UINT32* pPower)
    {
        *pSpell = 12;
        *pPower = 0; // no power level
        return true;
    };
    // The step from 0 to 1 does reach the release frame, and the fake does report a spell. The
    // missing power level is therefore what stops the cast.
    Step(pMonster, 0, 100);
    EXPECT_EQ(Calls("Combat.MonsterStartSpell"), 0u);
    EXPECT_EQ(releasetest::ViewRecord(ID).fSpellReleased, 0);
}

// ---- the cycle rules -------------------------------------------------------------

class MonsterRulesTest : public MonsterTest
{
  protected:
    Monster* Walker(const Lines& extra = {})
    {
        // Transition and walk are named for each walker, while the talk and spice files are
        // written too but stay unused unless the extra lines name them. The transition has 3
        // frames and the walk 8, numbers the frame checks below rely on.
        Lines lines = {"TRANSITION walker_trans", "WALK walker_walk"};
        lines.insert(lines.end(), extra.begin(), extra.end());
        Monster* pMonster = ReadSpec(Spec("Walker" + std::to_string(m_monsters.size()), lines,
                                          {{"walker_trans", fixtures::MonsterCycleSpec(3, 3)},
                                           {"walker_walk", fixtures::MonsterCycleSpec(4, 8)},
                                           {"walker_talk", fixtures::MonsterCycleSpec(24, 3)},
                                           {"walker_spice", fixtures::MonsterCycleSpec(23, 2)}}));
        MonsterRep& rep = *pMonster->Rep();
        // Leaves the monster in an endlessly wrapping idle loop, the state from which the rules
        // take over.
        rep.fAnimating = 1;
        rep.bBehaviour = NEVER_STOP;
        rep.bFrameMethod = DIR_WRAP;
        rep.uiLastFrameTime = KitTimerMilliseconds();
        return pMonster;
    }
    static void Stand(Monster* pMonster, bool fStanding)
    {
        // The rules look at two navigator flags, stopped and move finished. They are set together
        // here, so the tests cover plain standing and plain moving and no mixture.
        pMonster->m_fStopped = fStanding ? 1 : 0;
        pMonster->m_fMoveFinished = fStanding ? 1 : 0;
    }
    // One frame of the monster at 10 frames a second.
    void Frame(Monster* pMonster, UINT32 uiMs = 100)
    {
        // Runs the full MonsterUpdate, which applies the cycle rules; the Step helper of the
        // release tests calls Update instead.
        m_clock.Advance(uiMs);
        pMonster->MonsterUpdate();
    }
};

TEST_F(MonsterRulesTest, IdleFinishesItsLoopThenTransitionLeadsIntoWalking)
{
    Monster* pMonster = Walker();
    MonsterRep& rep = *pMonster->Rep();
    Stand(pMonster, false);
    Frame(pMonster);
    EXPECT_EQ(rep.bCycle, CYCLE_IDLE) << "the idle loop runs to its end";
    EXPECT_NE(pMonster->m_ulMode & NAV_MODE_HOLD, 0u) << "the navigator waits for the walk";
    // The limit of 20 frames ends the loop if the change does not come, so a broken rule shows as
    // a failed check and not as a hang.
    for (int i = 0; i < 20 && rep.bCycle == CYCLE_IDLE; ++i)
        Frame(pMonster);
    EXPECT_EQ(rep.bCycle, CYCLE_TRANSITION);
    EXPECT_EQ(rep.bDirection, FRAME_FORWARD);
    // The hold on the navigator is lifted as soon as the transition starts, not when the walk
    // begins.
    EXPECT_EQ(pMonster->m_ulMode & NAV_MODE_HOLD, 0u);
    for (int i = 0; i < 5 && rep.bCycle == CYCLE_TRANSITION; ++i)
        Frame(pMonster);
    EXPECT_EQ(rep.bCycle, CYCLE_WALK);
    EXPECT_EQ(rep.bBehaviour, NEVER_STOP);
}

TEST_F(MonsterRulesTest, StoppingEarlyInTheWalkGoesStraightBackThroughTheTransition)
{
    struct Case
    {
        Lines lines;
        UINT8 bStopFrame;
        bool fBackAtOnce;
    };
    // The walk has 8 frames, so the middle is frame 4: stopping at 2 turns back at once, stopping
    // at 5 plays on to the end. With the full transition set, even frame 1 has to play on.
    const Case cases[] = {
        {{}, 2, true},                  // first half: back at once
        {{}, 5, false},                 // second half: the walk cycle is finished first
        {{"fulltransition"}, 1, false}, // always finished first
    };
    for (const Case& c : cases)
    {
        Monster* pMonster = Walker(c.lines);
        MonsterRep& rep = *pMonster->Rep();
        pMonster->SetCycle(CYCLE_WALK);
        rep.bFrame = c.bStopFrame;
        rep.bBehaviour = NEVER_STOP;
        rep.fAnimating = 1;
        rep.uiLastFrameTime = KitTimerMilliseconds();
        Stand(pMonster, true);
        // 10 ms is too short for a frame change at 10 frames a second, so a transition seen now
        // comes from the rule itself and not from the end of the cycle.
        Frame(pMonster, 10);
        EXPECT_EQ(rep.bCycle == CYCLE_TRANSITION, c.fBackAtOnce) << int(c.bStopFrame);
        if (!c.fBackAtOnce)
            for (int i = 0; i < 10 && rep.bCycle == CYCLE_WALK; ++i)
                Frame(pMonster);
        ASSERT_EQ(rep.bCycle, CYCLE_TRANSITION) << int(c.bStopFrame);
        EXPECT_EQ(rep.bDirection, FRAME_BACKWARD) << "played backward";
        // The transition has 3 frames, so playing it backward begins at index 2.
        EXPECT_EQ(rep.bFrame, 2) << "from its last frame";
        for (int i = 0; i < 5 && rep.bCycle == CYCLE_TRANSITION; ++i)
            Frame(pMonster);
        EXPECT_EQ(rep.bCycle, CYCLE_IDLE);
        EXPECT_EQ(rep.bDirection, FRAME_FORWARD);
    }
}

TEST_F(MonsterRulesTest, TalkRunsTwoToFourSecondsBeforeItsSpice)
{
    for (const bool fSpice : {true, false})
    {
        Monster* pMonster = Walker(fSpice ? Lines{"TALK walker_talk", "TALK_SPICE walker_spice"}
                                          : Lines{"TALK walker_talk"});
        ASSERT_NE(pMonster, nullptr);
        MonsterRep& rep = *pMonster->Rep();
        Stand(pMonster, true);
        pMonster->fTalking = 1;
        pMonster->uiTalkStart = GetTickCount32();
        // The length is fixed at the lower bound, so the first talk may not end before 2000 ms
        // have passed.
        pMonster->iTalkLength = 2000;
        pMonster->SetCycle(CYCLE_TALK);
        rep.bBehaviour = BEHAVIOUR_ONCE;
        rep.fAnimating = 1;
        rep.uiLastFrameTime = KitTimerMilliseconds();
        UINT32 uiElapsed = 0;
        // The limit of 6000 ms lies above the longest talk of under 4000. The monster without a
        // spice cycle runs the whole time and must still be talking.
        while (rep.bCycle == CYCLE_TALK && uiElapsed < 6000)
        {
            Frame(pMonster);
            uiElapsed += 100;
        }
        if (!fSpice)
        {
            EXPECT_EQ(rep.bCycle, CYCLE_TALK) << "keeps talking";
            continue;
        }
        EXPECT_EQ(rep.bCycle, CYCLE_TALK_SPICE);
        EXPECT_GE(uiElapsed, 2000u);
        for (int i = 0; i < 5 && rep.bCycle == CYCLE_TALK_SPICE; ++i)
            Frame(pMonster);
        EXPECT_EQ(rep.bCycle, CYCLE_TALK);
        // Returning from the spice draws a new length, at least 2000 and below 4000 ms.
        EXPECT_GE(pMonster->iTalkLength, 2000);
        EXPECT_LT(pMonster->iTalkLength, 4000);
    }
}

TEST_F(MonsterRulesTest, ScriptControlAndPendingCyclesStopTheRules)
{
    Monster* pMonster = Walker();
    MonsterRep& rep = *pMonster->Rep();
    // With this flag a script is in charge. Ten frames are more than two rounds of the 4-frame
    // idle loop, after which a free monster told to move would have left it.
    pMonster->uiFlags |= MONSTER_SCRIPT_WAITS;
    Stand(pMonster, false);
    for (int i = 0; i < 10; ++i)
        Frame(pMonster);
    EXPECT_EQ(rep.bCycle, CYCLE_IDLE);
}

// ---- fades, mouth, signs -------------------------------------------------------------

TEST_F(MonsterTest, AFadeInDuringAFadeOutContinuesFromTheBlendReached)
{
    Monster* pMonster = ReadSpec(Spec("Fader", {}));
    ASSERT_NE(pMonster, nullptr);
    MonsterRep& rep = *pMonster->Rep();
    pMonster->FadeOut(1.0f);
    m_clock.Advance(600);
    pMonster->MonsterUpdate();
    // 600 ms of a one-second fade-out leave 1 - 0.6 = 0.4 of the blend.
    EXPECT_NEAR(rep.flBlend, 0.4f, 1e-3f);
    pMonster->StartFadeIn(2.0f);
    EXPECT_EQ(pMonster->iFadeState, FADE_IN);
    m_clock.Advance(10);
    pMonster->MonsterUpdate();
    // The new fade lasts two seconds, so 10 ms add 0.005 to the 0.4 already reached. A fade-in
    // starting over from nothing would stand at 0.005, a visible jump.
    EXPECT_NEAR(rep.flBlend, 0.405f, 1e-3f);
    m_clock.Advance(2000);
    pMonster->MonsterUpdate();
    EXPECT_FLOAT_EQ(rep.flBlend, 1.0f);
    EXPECT_EQ(pMonster->iFadeState, FADE_NONE);
    EXPECT_EQ(pMonster->uiFlags & MONSTER_FADED_OUT, 0u);

    // After death: five seconds' wait, then three seconds of fading out.
    pMonster->FadeOutAfterDeath();
    // The wait after death ends exactly here, so the fade has begun but is not yet done. The done
    // query turns true after the further 3000 ms, together with the flag that keeps the monster
    // out of the scene.
    m_clock.Advance(5000);
    pMonster->MonsterUpdate();
    EXPECT_EQ(pMonster->iFadeState, FADE_OUT);
    EXPECT_FALSE(GetObjectServices().MonsterFadeDone(pMonster));
    m_clock.Advance(3000);
    pMonster->MonsterUpdate();
    EXPECT_TRUE(GetObjectServices().MonsterFadeDone(pMonster));
    EXPECT_NE(pMonster->uiFlags & MONSTER_FADED_OUT, 0u);
}

TEST(MonsterMouth, ANewMouthFrameDiffersAndFavoursTheClosedMouth)
{
    std::map<INT32, int> counts;
    // Enough draws for the shares to settle. With frame 2 excluded, an even choice would give 0, 1
    // and 3 about 667 times each, so more than twice as many zeros as ones shows the preference.
    for (int i = 0; i < 2000; ++i)
    {
        const INT32 iFrame = RandomMouthFrame(2);
        ASSERT_NE(iFrame, 2);
        ASSERT_GE(iFrame, 0);
        ASSERT_LE(iFrame, 3);
        ++counts[iFrame];
    }
    EXPECT_GT(counts[0], 2 * counts[1]);
}

TEST_F(MonsterTest, ShrinkingStopsAtNothingInsteadOfTurningInsideOut)
{
    Monster* pMonster = ReadSpec(Spec("Shrinker", {}));
    ASSERT_NE(pMonster, nullptr);
    pMonster->uiFlags |= MONSTER_SHRINKING;
    MonsterRep& rep = *pMonster->Rep();
    srNode* pNode = rep.GetMeshNode(rep.bCycle, rep.bFrame, rep.bLOD);
    ASSERT_NE(pNode, nullptr);
    // Each AddToWorld shrinks the mesh a little further. Checking after each of the 20 calls
    // catches a scale that dips below zero on the way, and the later check wants it to end at
    // exactly 0.
    for (int i = 0; i < 20; ++i)
    {
        pMonster->AddToWorld(nullptr);
        EXPECT_GE(pNode->getScale().y, 0.0) << i;
    }
    EXPECT_EQ(pNode->getScale().y, 0.0);
    pNode->setScale(1, 1, 1);
}

TEST_F(MonsterTest, TheVertexPositionIsTheMarkedHitPointInTheWorldElseTheEye)
{
    // The tip of the triangle, (0, 1, 1) file units in frame 0, is marked as
    // the hit point.
    fixtures::CycleFileSpec marked = fixtures::MonsterCycleSpec(1, 3);
    // The mark goes into each frame of each detail level, so the result does not depend on which
    // level the monster picks.
    for (auto& [ubLOD, frames] : marked.anim.lods)
        for (fixtures::MeshSpec& frame : frames)
            frame.markers = {{0, 2}};
    struct Case
    {
        const char* zName;
        bool fMarked;
        Vector3 expected;
    };
    // At (1000, 0, 2000) facing -z its mesh is not turned: the tip lies 500
    // up and 500 along +z; the eye is 600 up (target height 1.2 x 500).
    for (const Case& c : {Case{"Marked", true, Vector3(1000, 500, 2500)},
                          Case{"Plain", false, Vector3(1000, 600, 2000)}})
    {
        SCOPED_TRACE(c.zName);
        // "lefthanded" is a percentage, so 0 takes chance out of the model's handedness.
        fixtures::MonsterFilesSpec spec = Spec(c.zName, {"lefthanded 0", "targetheight 1.2"});
        if (c.fMarked)
            spec.cycles[0].spec = marked;
        Monster* pMonster = ReadSpec(spec);
        ASSERT_NE(pMonster, nullptr);
        pMonster->SetPosition(Vector3(1000, 0, 2000));
        pMonster->SetHeading(3.1415925f);
        pMonster->Rep()->bFrame = 0;
        // AddToWorld puts the mesh node at the monster's position, so it has to come before the
        // question where the marked vertex lies in the world.
        pMonster->AddToWorld(&m_world);
        Vector3 at;
        ASSERT_TRUE(pMonster->GetVertexPosition(&at));
        EXPECT_NEAR(at.x, c.expected.x, 1e-2);
        EXPECT_NEAR(at.y, c.expected.y, 1e-2);
        EXPECT_NEAR(at.z, c.expected.z, 1e-2);
    }
}

TEST_F(MonsterTest, TheWorldSceneHoldsTheCurrentFrameMeshAndShadowWhileTheMonsterIsShown)
{
    // The test holds its own reference to the scene, so the node outlives the removal of its
    // children. That reference is given back at the end.
    srNode* pScene = new srNode();
    pScene->addReference();
    m_world.pDynamicScene = pScene;
    Monster* pMonster = ReadSpec(Spec("Shown", {}));
    ASSERT_NE(pMonster, nullptr);
    MonsterRep& rep = *pMonster->Rep();
    pMonster->SetPosition(Vector3(100, 0, 200));
    // Walks the sibling chain afresh at each call, so the checks see the scene as it is at that
    // moment.
    auto children = [pScene]()
    {
        std::vector<srNode*> nodes;
        for (srNode* pNode = pScene->getFirstChild(); pNode != nullptr;
             pNode = pNode->getNextSibling())
            nodes.push_back(pNode);
        return nodes;
    };
    srNode* pFirst = rep.GetMeshNode(rep.bCycle, 0, rep.bLOD);
    srNode* pLast = rep.GetMeshNode(rep.bCycle, 3, rep.bLOD);
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pLast, nullptr);
    // If two frames shared a node, the later check that one replaces the other would prove
    // nothing.
    ASSERT_NE(pFirst, pLast);
    srNode* pShadow = pMonster->GroundShadow();
    ASSERT_NE(pShadow, nullptr) << "every monster has a shadow of its walk radius by default";

    rep.bFrame = 0;
    pMonster->AddToWorld(&m_world);
    // The order of the children is left open; just the set of nodes matters.
    EXPECT_THAT(children(), testing::UnorderedElementsAre(pFirst, pShadow));
    EXPECT_FLOAT_EQ(static_cast<float>(pFirst->getLocation().x), 100.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(pFirst->getLocation().z), 200.0f);
    // A later frame's mesh takes the place of the first, not beside it.
    rep.bFrame = 3;
    pMonster->AddToWorld(&m_world);
    EXPECT_THAT(children(), testing::UnorderedElementsAre(pLast, pShadow));

    // Faded out or forced inactive, nothing of it is in the scene.
    pMonster->uiFlags |= MONSTER_FADED_OUT;
    pMonster->AddToWorld(&m_world);
    EXPECT_TRUE(children().empty());
    pMonster->uiFlags &= ~MONSTER_FADED_OUT;
    pMonster->AddToWorld(&m_world);
    EXPECT_THAT(children(), testing::UnorderedElementsAre(pLast, pShadow));
    pMonster->fForcedInactive = 1;
    pMonster->AddToWorld(&m_world);
    EXPECT_TRUE(children().empty());
    pMonster->fForcedInactive = 0;
    pMonster->AddToWorld(&m_world);
    EXPECT_EQ(children().size(), 2u);

    EXPECT_FLOAT_EQ(static_cast<float>(pShadow->getLocation().x), 100.0f)
        << "the shadow lies under the monster";
    // Deleted, its mesh and shadow leave the scene.
    m_monsters.pop_back();
    // The monster was taken off the owning list first, so TearDown does not delete it again.
    delete pMonster;
    EXPECT_TRUE(children().empty());
    // Cleared before the scene is released, so the world does not keep a pointer to a freed node
    // while TearDown runs.
    m_world.pDynamicScene = nullptr;
    pScene->release();
}

// ---- angles and boxes ------------------------------------------------------------------

TEST(MonsterAngles, HeadingsAndElevationsAsTheGameMeasuresThem)
{
    const Vector3 o(0, 0, 0);
    struct Case
    {
        Vector3 to;
        float flHeading;
        float flElevation;
    };
    // Heading 0 points along +z and grows toward +x. With no horizontal distance, as for the same
    // point or one straight above, the heading is -1.570796. Elevation is negative for targets
    // above and positive for targets below.
    const Case cases[] = {
        {{10, 0, 0}, 1.570796f, 0.0f},         {{-10, 0, 0}, -1.570796f, 0.0f},
        {{0, 0, 0}, -1.570796f, 0.0f},         {{0, 0, 10}, 0.0f, 0.0f},
        {{0, 0, -10}, 3.1415927f, 0.0f},       {{0, 10, 0}, -1.570796f, -1.5707963f},
        {{0, -10, 0}, -1.570796f, 1.5707963f},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(AngleToTargetCPP(o, c.to), c.flHeading, 1e-5f) << c.to.x << c.to.z;
        EXPECT_NEAR(ElevationToTargetCPP(o, c.to), c.flElevation, 1e-5f) << c.to.y;
    }
    const Vector3 lo(0, 0, 0), hi(1, 1, 1);
    EXPECT_TRUE(PointInBox(Vector3(1, 0.5f, 0), lo, hi)) << "a face counts";
    EXPECT_FALSE(PointInBox(Vector3(1.01f, 0.5f, 0), lo, hi));
    EXPECT_TRUE(BoxesOverlap(lo, hi, Vector3(1, 1, 1), Vector3(2, 2, 2))) << "touching counts";
    EXPECT_FALSE(BoxesOverlap(lo, hi, Vector3(1, 1, 1.5f), Vector3(2, 2, 2)));
    EXPECT_FLOAT_EQ(PointDistance(o, Vector3(3, 4, 0)), 5.0f);
}

TEST_F(MonsterTest, FacingComparesHeadingsWithoutWrapping)
{
    Monster* pA = ReadSpec(Spec("FaceA", {}));
    // Read without writing, so the second monster is a copy of the first; just their positions and
    // headings matter here.
    Monster* pB = Read("FaceA");
    ASSERT_NE(pB, nullptr);
    pA->SetPosition(Vector3(0, 0, 0));
    const float flTarget = 0.5f;
    // Sine for x and cosine for z place the other monster 1000 units away at heading 0.5 as seen
    // from the first. A heading of 0.45 is then off by 0.05 and counts as facing, while 1.3 is off
    // by 0.8 and does not.
    pB->SetPosition(Vector3(std::sin(flTarget) * 1000, 0, std::cos(flTarget) * 1000));
    pA->SetHeading(0.45f);
    EXPECT_TRUE(IsFacingMonster(pA, pB));
    pA->SetHeading(0.5f + 0.8f);
    EXPECT_FALSE(IsFacingMonster(pA, pB));
    // Target at 6.2, heading 0.1: the difference is taken without wrapping.
    pB->SetPosition(Vector3(std::sin(6.2f) * 1000, 0, std::cos(6.2f) * 1000));
    pA->SetHeading(0.1f);
    EXPECT_FALSE(IsFacingMonster(pA, pB));
    // A null second monster raises an assertion and answers false; the assertion is looked up by
    // its expression text.
    EXPECT_FALSE(IsFacingMonster(pA, nullptr));
    EXPECT_TRUE(Asserted("pMonsterB"));
}
} // namespace

namespace
{
TEST_F(MonsterTest, TheDemoSpeciesReadsWithEveryCycleItNames)
{
    Monster* pMonster = ReadSpec(fixtures::DemoMonsterSpec("goblin"));
    ASSERT_NE(pMonster, nullptr);
    EXPECT_TRUE(g_asserts.empty());
    // Supported also includes slots filled by the idle fallback, but no cycle has been started by
    // this test, so these are the ones the read itself provided.
    for (INT32 iCycle :
         {CYCLE_IDLE, CYCLE_TRANSITION, CYCLE_WALK, CYCLE_ATTACK_CLOSE, CYCLE_GET_HIT, CYCLE_DIE})
        EXPECT_TRUE(pMonster->IsCycleSupported(iCycle)) << iCycle;
    EXPECT_FLOAT_EQ(pMonster->m_flWalkRadius, 500.0f);
    EXPECT_GE(pMonster->Rep()->flScale, 0.9f);
    EXPECT_LE(pMonster->Rep()->flScale, 1.1f);
    ASSERT_NE(pMonster->SoundEvents(), nullptr);
    EXPECT_EQ(pMonster->SoundEvents()->front()->iKind, SOUND_EVENT_FOOTSTEP);
}
} // namespace

namespace
{
TEST_F(MonsterTest, TargetTrianglesSpreadAlongTheScreenAndSpellIconsSitAboveThem)
{
    Monster* pMonster = ReadSpec(Spec("Signs", {}));
    ASSERT_NE(pMonster, nullptr);
    MonsterRep& rep = *pMonster->Rep();
    pMonster->SetPosition(Vector3(0, 0, 0));
    rep.flTopHeight = 100.0f;
    // The party 1250 units away: signs at half size (g = 0.5).
    SetGDCameraPosition(Vector3(0, 0, -1250));
    // The slots have gaps on purpose: the places follow the order of the occupied slots, not their
    // numbers, so slots 1, 4 and 6 stand left, middle and right.
    for (INT32 slot : {1, 4, 6})
        rep.apTriangles[slot] = new srNode();
    // The count is set by hand because the nodes were put in directly, and the spreading depends
    // on it.
    rep.iTriangleCount = 3;
    auto* pIcon = new srNode();
    rep.plsSpellIcons.push_back({0, pIcon});
    pMonster->LayoutOverheadSigns();
    const float g = 0.5f;
    const float afX[] = {-75.0f, 0.0f, 75.0f};
    INT32 k = 0;
    for (INT32 slot : {1, 4, 6})
    {
        const srVector3T<double> at = rep.apTriangles[slot]->getLocation();
        EXPECT_NEAR(at.x, afX[k] * g, 1e-3) << slot;
        // At half size the triangles sit at 0.5 * 30 + 100 = 115 and spread to -37.5, 0 and 37.5.
        // The icon lies higher, at 0.5 * 255 + 100 = 227.5.
        EXPECT_NEAR(at.y, g * 30.0f + 100.0f, 1e-3) << slot;
        EXPECT_NEAR(rep.apTriangles[slot]->getScale().x, g * 0.15f, 1e-6) << slot;
        ++k;
    }
    EXPECT_NEAR(pIcon->getLocation().y, g * 255.0f + 100.0f, 1e-3);
    EXPECT_NEAR(pIcon->getScale().x, g * 0.3f, 1e-6);

    // Damage numbers rise with the time between layouts, 0.2 a millisecond.
    auto* pNumber = new srNode();
    pNumber->setLocation(Vector3(0, 600, 0));
    rep.plsDamageNumbers.push_back(pNumber);
    // The layout before this one fixed the starting time, so 100 ms at 0.2 lift the number by 20,
    // from 600 to 620. A further 5000 ms would add 1000, far enough for it to be removed.
    m_clock.Advance(100);
    pMonster->LayoutOverheadSigns();
    EXPECT_NEAR(pNumber->getLocation().y, 620.0, 1e-3);
    m_clock.Advance(5000);
    pMonster->LayoutOverheadSigns();
    EXPECT_TRUE(rep.plsDamageNumbers.empty()) << "gone once far from the monster";
}
} // namespace

namespace
{
// A model of one cycle file alone, as the game's 3D pointer is made: the
// file's own cycle is the one it plays; a model without a file is fatal.
TEST_F(MonsterTest, AModelOfOneCycleFileIsAMonsterPlayingThatFilesCycle)
{
    m_dir.WriteFile("data/monsters/Pointer.mon",
                    fixtures::CycleFileBytes(fixtures::MonsterCycleSpec(4, 3)));
    ObjectServices& objects = GetObjectServices();
    Monster* pMonster = objects.Monster3DCreateFromFile(&m_world, "Data\\Monsters", "Pointer");
    ASSERT_NE(pMonster, nullptr);
    // Made without the Read helper, so it has to be handed to the fixture's list here to be
    // deleted.
    m_monsters.push_back(pMonster);
    EXPECT_TRUE(g_asserts.empty());
    EXPECT_TRUE(pMonster->IsCycleSupported(CYCLE_WALK));
    // A model of a single file is accepted without an idle cycle, whereas a definition without one
    // is fatal.
    EXPECT_FALSE(pMonster->IsCycleSupported(CYCLE_IDLE));
    EXPECT_EQ(pMonster->GetRep()->bCycle, CYCLE_WALK);
    EXPECT_EQ(objects.Monster3DCreateFromFile(&m_world, "Data\\Monsters", nullptr), nullptr);
    try
    {
        objects.Monster3DCreateFromFile(&m_world, "Data\\Monsters", "Absent");
        ADD_FAILURE() << "no fatal error";
    }
    catch (const FatalThrown& e)
    {
        EXPECT_EQ(std::string(e.what()), "Couldn't open Data\\Monsters\\Absent.mon");
    }
}
} // namespace

// ---- nodes a monster owns ------------------------------------------------------

TEST(MonsterNodeTest, DestroyingAnOwnedNodeFreesItUnlessAnotherHolderRemains)
{
    // The test does not use the monster fixture, so it opens and closes the scene library itself.
    srInit();
    auto* pScene = new srNode();
    pScene->addReference();
    // Looks the node up by name in the library's registry, so the question can be asked after the
    // node may have been freed, without touching its pointer.
    const auto Alive = [](const char* zName)
    { return srRegistry::find(srNode::sGetClassNode(), zName) != nullptr; };
    // Owned and in the scene: gone after the owner lets go.
    auto* pOwned = new srNode();
    pOwned->setName("owned sign");
    // Stands for the owner's reference, which DestroyMonsterNode gives up. The parent holds the
    // node as well, so it must also be taken out of the scene for the node to be freed.
    pOwned->addReference();
    pOwned->setParent(pScene, 1);
    DestroyMonsterNode(pOwned);
    EXPECT_FALSE(Alive("owned sign"));
    EXPECT_EQ(pScene->getChildCount(), 0);
    // Held by someone else too: out of the scene, alive for that holder.
    auto* pShared = new srNode();
    pShared->setName("shared sign");
    pShared->addReference();
    pShared->addReference(); // the other holder
    pShared->setParent(pScene, 1);
    DestroyMonsterNode(pShared);
    EXPECT_TRUE(Alive("shared sign"));
    EXPECT_EQ(pShared->getParent(), nullptr);
    // The second holder's reference is the last one left, so this release frees the node.
    pShared->release();
    EXPECT_FALSE(Alive("shared sign"));
    pScene->release();
    srExit();
}

// ---- signs above the monster, highlight and activity -----------------------------

namespace
{
std::vector<UINT8> SignTexture()
{
    // A 4 by 4 image of 32-bit pixels, 64 bytes of 0xFF, is all that a sign needs to load.
    return WriteTarga32(4, 4, std::vector<UINT8>(4 * 4 * 4, 0xFF));
}

// The posters of the signs are built with the overlay's quad builder (the
// overlay set itself needs a frame buffer, which these tests do not open).
struct OverlayScenes
{
    // The result is dropped on purpose, as the part that needs a frame buffer cannot succeed here.
    // The destructor releases the scenes at the end of the test body, before TearDown.
    OverlayScenes() { (void)CreateOverlayScenes(); }
    ~OverlayScenes() { ReleaseOverlayScenes(); }
};

TEST_F(MonsterTest, SpellIconsComeAndGoByNumberAndAMissingTextureAsserts)
{
    OverlayScenes overlay;
    Monster* pMonster = ReadSpec(Spec("Iconic", {}));
    ASSERT_NE(pMonster, nullptr);
    m_dir.WriteFile("Data/Icons/MonsterSpells/Hexed_A.TGA", SignTexture());
    m_dir.WriteFile("Data/Icons/MonsterSpells/Asleep_A.TGA", SignTexture());
    ObjectServices& objects = GetObjectServices();
    objects.MonsterStartEffect(pMonster, 0);  // condition 1
    objects.MonsterStartEffect(pMonster, 14); // condition 15
    objects.MonsterStartEffect(pMonster, 9);  // enchantment icon 9 is "Hexed" too
    // A reference to the monster's own list, so the later checks see icons come and go without
    // fetching it again.
    std::vector<MonsterSpellIcon>& icons = pMonster->Rep()->plsSpellIcons;
    ASSERT_EQ(icons.size(), 3u);
    EXPECT_EQ(icons[1].iIcon, 14);
    for (const MonsterSpellIcon& icon : icons)
        EXPECT_NE(icon.pNode, nullptr);
    // Icons 0 and 9 use the same texture, so a removal by texture would take both. Two must
    // remain, with icon 14 moving to the front.
    objects.MonsterStopEffect(pMonster, 0);
    ASSERT_EQ(icons.size(), 2u) << "only the icon of that number goes";
    EXPECT_EQ(icons[0].iIcon, 14);

    g_asserts.clear();
    objects.MonsterStartEffect(pMonster, 3); // "Nauseated" has no texture here
    EXPECT_TRUE(Asserted("pSpellMI->psrBMO"));
    EXPECT_EQ(icons.size(), 2u);
    // The number of icons is itself one past the last valid index, so it tests the upper edge of
    // the range check.
    ShowSpellIconOverMonster(pMonster, SPELL_NUM_ICONS, true);
    EXPECT_TRUE(Asserted("iIcon != SPELL_ICON_NONE && iIcon < SPELL_NUM_ICONS"));

    objects.MonsterRemoveSpellEffects(pMonster);
    EXPECT_TRUE(icons.empty());
    objects.MonsterStartEffect(nullptr, 0); // a null monster is ignored
}

TEST_F(MonsterTest, ATargetTriangleIsShownOncePerSlotAndTakenAwayAgain)
{
    OverlayScenes overlay;
    Monster* pMonster = ReadSpec(Spec("Marked", {}));
    ASSERT_NE(pMonster, nullptr);
    for (const char* zName : {"TriRed", "TriGreen", "TriPurple", "TriBlue", "TriOrange",
                              "TriYellow", "TriPink", "TriBrown"})
        m_dir.WriteFile(std::string("Data/Monsters/Bitmaps/") + zName + ".tga", SignTexture());
    ObjectServices& objects = GetObjectServices();
    MonsterRep& rep = *pMonster->Rep();
    objects.ShowTargetTriangleOnMonster(3, pMonster, true);
    // The repeated call for slot 3 must not add a second triangle: slots 3 and 5 give a count of
    // 2, which the spreading of the signs relies on. Hiding slot 3 twice likewise lowers the count
    // just once.
    objects.ShowTargetTriangleOnMonster(3, pMonster, true);
    objects.ShowTargetTriangleOnMonster(5, pMonster, true);
    EXPECT_EQ(rep.iTriangleCount, 2);
    EXPECT_NE(rep.apTriangles[3], nullptr);
    objects.ShowTargetTriangleOnMonster(3, pMonster, false);
    objects.ShowTargetTriangleOnMonster(3, pMonster, false);
    EXPECT_EQ(rep.iTriangleCount, 1);
    EXPECT_EQ(rep.apTriangles[3], nullptr);
    objects.ShowTargetTriangleOnMonster(MONSTER_PARTY_SLOTS, pMonster, true);
    EXPECT_EQ(rep.iTriangleCount, 1) << "no slot beyond the party";
}

TEST_F(MonsterTest, TheHighlightIsKeptAsSetButNotTakenWhileDying)
{
    Monster* pMonster = ReadSpec(Spec("Glow", {}));
    ASSERT_NE(pMonster, nullptr);
    ObjectServices& objects = GetObjectServices();
    const float afRed[4] = {1, 0, 0, 1};
    objects.Monster3DSetHighlight(pMonster, afRed);
    float afRead[4] = {};
    objects.Monster3DGetHighlight(pMonster, afRead);
    EXPECT_THAT(afRead, ::testing::ElementsAre(1.0f, 0.0f, 0.0f, 1.0f));
    // Put directly into the record so the highlight rule is tested without running a death
    // animation.
    pMonster->Rep()->bCycle = CYCLE_DIE;
    const float afGreen[4] = {0, 1, 0, 1};
    objects.Monster3DSetHighlight(pMonster, afGreen);
    objects.Monster3DGetHighlight(pMonster, afRead);
    EXPECT_EQ(afRead[0], 1.0f) << "a dying monster keeps its colour";
    // For a null monster the colour is still written, as four zeros, so the caller's array does
    // not keep old values.
    objects.Monster3DGetHighlight(nullptr, afRead);
    EXPECT_THAT(afRead, ::testing::ElementsAre(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(objects.Monster3DIsUnderMouse(pMonster)) << "nothing picked";
}

TEST_F(MonsterTest, AnyFrameOfTheMonstersCyclesPickedCountsAsUnderTheMouse)
{
    Monster* pMonster = ReadSpec(
        Spec("Pick", {"WALK pick_walk"}, {{"pick_walk", fixtures::MonsterCycleSpec(4, 3)}}));
    Monster* pOther = ReadSpec(Spec("Other", {}));
    ASSERT_NE(pMonster, nullptr);
    ASSERT_NE(pOther, nullptr);
    ObjectServices& objects = GetObjectServices();
    MonsterRep& rep = *pMonster->Rep();
    rep.bFrame = 0;
    // The frame drawn when the pick was taken is not the one shown now.
    srNode* pDrawn = rep.GetMeshNode(CYCLE_IDLE, 2, rep.bLOD);
    ASSERT_NE(pDrawn, nullptr);
    // Makes sure the picked frame differs from the shown one; otherwise the second row would
    // repeat the first.
    ASSERT_NE(pDrawn, pMonster->GetCurrentMesh());
    struct Case
    {
        const char* zWhat;
        srNode* pPicked;
        bool fUnder;
    };
    for (const Case& c :
         {Case{"the current frame", pMonster->GetCurrentMesh(), true},
          Case{"another frame of its cycle", pDrawn, true},
          Case{"a frame of another cycle", rep.GetMeshNode(CYCLE_WALK, 1, rep.bLOD), true},
          Case{"another monster", pOther->GetCurrentMesh(), false},
          Case{"nothing", nullptr, false}})
    {
        SetPickedNode(c.pPicked);
        EXPECT_EQ(objects.Monster3DIsUnderMouse(pMonster), c.fUnder) << c.zWhat;
    }
    // The picked node is global and the monsters are deleted in TearDown, so it is cleared while
    // it still points to something alive.
    SetPickedNode(nullptr);
}

TEST(DamageNumber, TheSizeGrowsWithTheDistanceUpToItsCap)
{
    struct Case
    {
        float flDistance, flSize;
    };
    // The size is 375 plus 0.075 for each unit of distance: 3000 gives 375 + 225 = 600, and 50000
    // gives 375 + 3750 = 4125, which is also the cap, so 90000 gives the same.
    for (const Case& c :
         {Case{0, 375}, Case{3000, 600}, Case{5000, 750}, Case{50000, 4125}, Case{90000, 4125}})
        EXPECT_NEAR(DamageNumberSize(c.flDistance), c.flSize, 1e-2) << c.flDistance;
}

TEST_F(MonsterTest, ADamageNumberRisesOverTheMonsterUnlessItIsFadedOut)
{
    OverlayScenes overlay;
    Monster* pMonster = ReadSpec(Spec("Hurt", {}));
    ASSERT_NE(pMonster, nullptr);
    pMonster->SetPosition(Vector3(0, 0, 0));
    // The camera stands on the -z side, so a number moved toward it must get a clearly negative z.
    // The loose bound of -400 leaves room for the part of the 500 units that goes into height.
    SetGDCameraPosition(Vector3(0, 0, -3000));
    ObjectServices& objects = GetObjectServices();
    objects.MonsterShowDamageNumber(pMonster, 12);
    std::vector<srNode*>& numbers = pMonster->Rep()->plsDamageNumbers;
    ASSERT_EQ(numbers.size(), 1u);
    // 500 units toward the camera from the monster's hit point.
    EXPECT_LT(numbers[0]->getLocation().z, -400.0);
    // A faded-out monster takes no new number, so the count stays at the one shown before.
    pMonster->uiFlags |= MONSTER_FADED_OUT;
    objects.MonsterShowDamageNumber(pMonster, 3);
    EXPECT_EQ(numbers.size(), 1u);
}
} // namespace
