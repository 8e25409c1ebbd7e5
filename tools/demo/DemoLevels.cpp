/*
 * Builds the demo's run-time level data with the game's own compiler and writers, driven from
 * outside a play session. Those routines work on process-wide state: the working directory, the
 * current world, monster lists, chunk owners, and the display and fatal-error hooks. Each entry
 * point therefore swaps that state for its own, runs the game code and puts the old values back.
 * CompileDemoLevels makes the octrees, and WriteDemoWayPoints needs a compiled one to lay its
 * patrol on. WriteDemoMasterStatus needs only the editor level on disk; it fills temporary worlds
 * and lists from the description and lets SaveLevelStatus write them.
 */
#include "demo/DemoLevels.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <strings.h>

#include "compiler/OctBuild.h"
#include "demo/DemoDatabases.h"
#include "demo/DemoLevel.h"
#include "demo/DemoTables.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "platform/Lists.h"
#include "game/GameplayInit.h"
#include "game/LoadSaveGame.h"
#include "level/Levels.h"
#include "level/MonGen.h"
#include "level/Trigger.h"
#include "platform/Clock.h"
#include "platform/Fatal.h"
#include "platform/FileManager.h"
#include "render/3dapi.h"
#include "render/dvBinIStream.h"
#include "sr/srCore.h"
#include "world/GameData.h"
#include "world/Octree.h"
#include "world/Pathing.h"

namespace
{
// The build's status lines go nowhere; its log keeps them.
class QuietDisplay final : public BuildDisplay
{
  public:
    void SaveFogAndBlacken() override {}
    void RestoreFog() override {}
    void ClearRect(INT32, INT32, INT32, INT32) override {}
    void PrintLine(INT32, INT32, const std::u16string&) override {}
    void InvalidateRect(INT32, INT32, INT32, INT32) override {}
    void RenderFrames(INT32) override {}
    // Answers at once, so a build that asks for a key does not wait for one.
    UINT32 WaitForKey() override { return 13; }
};

// Carries a fatal error's text out of the compiler to the catch in CompileDemoLevels, so that a
// level that does not compile becomes a false return and a message.
struct CompileFailed : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Installed as the fatal-error handler during a compile. It leaves by exception, so control does
// not go back to the code that reported the error. A null text becomes an empty one, since a
// runtime_error must not be built from a null pointer.
[[noreturn]] void ThrowFatal(const char* zText)
{
    throw CompileFailed(zText ? zText : "");
}

std::string Upper(std::string s)
{
    // The characters pass as unsigned char because toupper is undefined for negative values other
    // than EOF, which a plain char above 0x7F can be.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Names compared as the level sources write them: blanks and case aside.
std::string FoldedName(const std::u16string& text)
{
    // Only ASCII characters other than the space are kept, so "Iron Key" and "ironkey" both fold
    // to "ironkey". Characters from 0x80 up are dropped, and names that differ only in those
    // compare equal.
    std::string folded;
    for (char16_t c : text)
        if (c != u' ' && c < 0x80)
            folded.push_back(static_cast<char>(std::tolower(static_cast<int>(c))));
    return folded;
}

// The item number of a demo item's name; -1 for none.
INT32 DemoItemIndex(const std::string& name)
{
    // The name is widened byte by byte, not decoded. Bytes from 0x80 up land outside ASCII whether
    // char is signed or not, and FoldedName drops them. If two items fold alike, the first one
    // wins.
    const std::string wanted = FoldedName(std::u16string(name.begin(), name.end()));
    const std::vector<DemoItem>& items = DemoItems();
    for (size_t i = 0; i < items.size(); ++i)
        if (FoldedName(items[i].name) == wanted)
            return static_cast<INT32>(i);
    return -1;
}

// Used for the extension test in EditorLevels, so that "LVL" and "lvl" files both count; the
// unsigned char step is there for the same reason as in Upper.
std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Game paths of the editor levels with collision data, in name order.
std::vector<std::string> EditorLevels(const std::filesystem::path& root)
{
    // A folder that is missing gives an empty list, which CompileDemoLevels takes as nothing to
    // do.
    std::vector<std::string> levels;
    std::error_code error;
    const std::filesystem::path folder = root / "Levels";
    if (!std::filesystem::is_directory(folder, error))
        return levels;
    // The error_code overloads keep the walk from throwing; an error on opening or advancing ends
    // it with the levels found so far.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    {
        const std::filesystem::path& p = it->path();
        if (!it->is_regular_file(error) || Lower(p.extension().string()) != ".lvl")
            continue;
        // An editor level without its .kgd beside it is passed over without a message.
        std::filesystem::path kgd = p;
        kgd.replace_extension(".kgd");
        if (!std::filesystem::exists(kgd, error))
            continue;
        // Turns a host path into the form the game uses: root/Levels/Foo/Bar.lvl becomes
        // Levels\Foo\Bar, with no extension, so that callers can append .oct or .log.
        std::string game = std::filesystem::relative(p, root, error).replace_extension("").string();
        std::replace(game.begin(), game.end(), '/', '\\');
        levels.push_back(game);
    }
    // Directory iteration has no set order; sorting makes the compile order, and so the first
    // failure reported, the same from run to run.
    std::sort(levels.begin(), levels.end());
    return levels;
}

// The last lines of the level's build log, for the error message.
std::string LogTail(const std::filesystem::path& root, const std::string& level)
{
    // Undoes the backslashes EditorLevels put in, since the log is opened here by its host path. A
    // log that is absent or cannot be opened gives an empty text, so the error message still goes
    // out without it.
    std::string host = level;
    std::replace(host.begin(), host.end(), '\\', '/');
    std::error_code error;
    const std::filesystem::path log = root / (host + ".log");
    if (!std::filesystem::exists(log, error))
        return "";
    FILE* pFile = std::fopen(log.c_str(), "rb");
    if (!pFile)
        return "";
    std::string text;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pFile)) > 0)
        text.append(buffer, n);
    std::fclose(pFile);
    // Counted in bytes, not lines: a log of 1000 bytes is cut to start at offset 400, which may
    // fall inside a line. Shorter logs come back whole.
    constexpr size_t TAIL = 600;
    return text.size() > TAIL ? text.substr(text.size() - TAIL) : text;
}
} // namespace

namespace
{
// The game directory and the working directory while alive, as the game
// runs in its own directory.
class InGameDirectory
{
  public:
    // Both old values are copied before either is changed. Directory errors go into a local
    // error_code and are not reported, so construction does not fail on them.
    explicit InGameDirectory(const std::filesystem::path& gameDirectory)
    {
        std::error_code error;
        m_previousDirectory = std::filesystem::current_path(error);
        const char* zPreviousGame = GetGameDirectory();
        m_previousGame = zPreviousGame ? zPreviousGame : "";
        std::filesystem::current_path(gameDirectory, error);
        SetGameDirectory(gameDirectory.c_str());
    }
    ~InGameDirectory()
    {
        std::error_code error;
        // An empty m_previousGame stands for the null that GetGameDirectory gave, and goes back as
        // null.
        SetGameDirectory(m_previousGame.empty() ? nullptr : m_previousGame.c_str());
        std::filesystem::current_path(m_previousDirectory, error);
    }
    // A copy would restore the directories a second time, perhaps after another object had set
    // them.
    InGameDirectory(const InGameDirectory&) = delete;
    InGameDirectory& operator=(const InGameDirectory&) = delete;

  private:
    std::filesystem::path m_previousDirectory;
    std::string m_previousGame;
};
} // namespace

// Stops at the first level that fails; levels compiled before it keep their files and stay in
// *pCompiled. pError must not be null, while pCompiled may be.
bool CompileDemoLevels(const std::filesystem::path& gameDirectory, std::string* pError,
                       std::vector<std::string>* pCompiled, DemoCompile which)
{
    const std::vector<std::string> levels = EditorLevels(gameDirectory);
    // No levels counts as success, and returns before any of the global state below is touched.
    if (levels.empty())
        return true;
    InGameDirectory inGame(gameDirectory);
    QuietDisplay display;
    // From here to the end of the loop the display, the fatal-error handler and gfAllLevelsRun are
    // replaced. The display is a local object, so the old one must be set again before this
    // function returns.
    BuildDisplay* pPreviousDisplay = SetBuildDisplay(&display);
    const FatalErrorHandler previousFatal = SetFatalErrorHandler(ThrowFatal);
    const bool fAllLevels = gfAllLevelsRun;
    gfAllLevelsRun = true;
    // The texture check loads the level's textures through the library.
    const bool fLibraryStarted = !srIsInitialized();
    // The library is started only if it was not running, and the same flag decides on srExit
    // below, so a caller that already uses it keeps it.
    if (fLibraryStarted)
        srInit();
    RegisterTextureStreams();

    bool fSuccess = true;
    for (const std::string& level : levels)
    {
        const std::string octree = level + ".oct";
        // A level whose octree is current is skipped, and is not named in *pCompiled. Any other
        // answer from the check leads to a compile.
        if (which == DemoCompile::OnlyOutOfDate &&
            CheckOctFileCurrent(octree.c_str()) == OCT_FILE_CURRENT)
            continue;
        try
        {
            // Failure comes in two ways: a false return, for which the reason is fetched from the
            // log's tail, or a fatal error, which arrives as CompileFailed with its own text.
            if (!OctBuildLevel(nullptr, octree.c_str()))
            {
                *pError = "level " + level + " was not built\n" + LogTail(gameDirectory, level);
                fSuccess = false;
            }
        }
        catch (const CompileFailed& e)
        {
            // The exception left OctBuildLevel partway, so the log is closed here.
            BuildLog(BUILD_LOG_CLOSE, nullptr);
            BuildScreenPrint(nullptr);
            *pError = "level " + level + " does not compile: " + e.what();
            fSuccess = false;
        }
        // Leaves the loop and not the function, so that the restoring code below runs after a
        // failure too.
        if (!fSuccess)
            break;
        if (pCompiled)
            pCompiled->push_back(level);
    }

    if (fLibraryStarted)
        srExit();
    gfAllLevelsRun = fAllLevels;
    SetFatalErrorHandler(previousFatal);
    SetBuildDisplay(pPreviousDisplay);
    return fSuccess;
}

std::string DemoMasterStatusPath()
{
    return std::string(DEMO_LEVEL_PATH) + ".STS";
}

namespace
{
// The triggers that carry the level's locks while its status file is
// written; the LOCK chunk is written from them by the game's own writer.
World* s_pLockWorld = nullptr;
constexpr UINT32 LOCK_CHUNK = MakeChunkID("LOCK");

// Puts a LOCK chunk owner of its own in place of the registered one for as long as it lives. The
// writer callback captures nothing and finds the triggers through s_pLockWorld, so only one of
// these may exist at a time.
class DemoLockChunk
{
  public:
    explicit DemoLockChunk(const std::vector<DemoLock>& locks)
    {
        // The trigger ID counter and the random state are put back after the loop, so making these
        // triggers leaves no trace in the game state.
        const UINT32 uiNextID = gStatus.uiNextTriggerID;
        const UINT32 uiRand = GameRandState();
        for (const DemoLock& lock : locks)
        {
            // Owned by this object through the world's list, and deleted in the destructor. A name
            // too long for zName is cut to fit, terminator included.
            Trigger* pTrigger = new Trigger();
            // The level's triggers carry their names upper-cased, as the
            // status file must name them.
            std::snprintf(pTrigger->zName, sizeof(pTrigger->zName), "%s",
                          Upper(lock.trigger).c_str());
            pTrigger->lock.iKind = lock.fTrap ? LOCK_TRAP : LOCK_LOCK;
            pTrigger->lock.iDifficulty = lock.iValue;
            // -1 means that the lock has no key. An unknown key name would give -1 as well, which
            // is why WriteDemoMasterStatus checks the key names before it builds this object.
            pTrigger->lock.iKeyItem = lock.key.empty() ? -1 : DemoItemIndex(lock.key);
            m_world.plsTriggers.push_back(pTrigger);
        }
        gStatus.uiNextTriggerID = uiNextID;
        GameSeedRand(uiRand);
        // The owner now registered is copied before the new one goes in, as the destructor has to
        // register it again.
        for (const SaveChunkOwner& owner : SaveChunkOwners(SaveChunkPlace::MasterStatus))
            if (owner.uiChunkID == LOCK_CHUNK)
                m_previous = owner;
        s_pLockWorld = &m_world;
        RegisterSaveChunkOwner(SaveChunkPlace::MasterStatus,
                               {LOCK_CHUNK,
                                [](CChunkFile* p) { return SaveLockStates(s_pLockWorld, p, true); },
                                nullptr, nullptr, nullptr});
    }
    ~DemoLockChunk()
    {
        // A zero chunk ID in m_previous is read as no earlier owner, in which case this one is
        // simply taken out.
        if (m_previous.uiChunkID != 0)
            RegisterSaveChunkOwner(SaveChunkPlace::MasterStatus, m_previous);
        else
            UnregisterSaveChunkOwner(SaveChunkPlace::MasterStatus, LOCK_CHUNK);
        s_pLockWorld = nullptr;
        for (void* p : m_world.plsTriggers)
            delete static_cast<Trigger*>(p);
        // Leaves no pointers to deleted triggers in the list when m_world itself is destroyed.
        m_world.plsTriggers.clear();
    }
    DemoLockChunk(const DemoLockChunk&) = delete;
    DemoLockChunk& operator=(const DemoLockChunk&) = delete;

  private:
    World m_world;
    SaveChunkOwner m_previous;
};

// The level's generators while its status file is written: the MONG chunk
// is written from them, as the current world's, by the game's own writer.
constexpr UINT32 DEMO_MONG_CHUNK = MakeChunkID("MONG");

// Unlike the lock chunk, it makes its own world the current one, because SaveMonGens is given only
// the file. The two hold separate worlds, so a level with both locks and generators can have both
// alive at once.
class DemoGeneratorChunk
{
  public:
    DemoGeneratorChunk()
    {
        for (const SaveChunkOwner& owner : SaveChunkOwners(SaveChunkPlace::MasterStatus))
            if (owner.uiChunkID == DEMO_MONG_CHUNK)
                m_previous = owner;
        // Remembered so that the destructor can make it current again; the generators must be in
        // m_world before the status file is written.
        m_pPreviousWorld = GetWorld();
        SetWorld(&m_world);
        RegisterSaveChunkOwner(SaveChunkPlace::MasterStatus,
                               {DEMO_MONG_CHUNK,
                                [](CChunkFile* p) { return SaveMonGens(p->GetFile()); }, nullptr,
                                nullptr, nullptr});
    }
    ~DemoGeneratorChunk()
    {
        if (m_previous.uiChunkID != 0)
            RegisterSaveChunkOwner(SaveChunkPlace::MasterStatus, m_previous);
        else
            UnregisterSaveChunkOwner(SaveChunkPlace::MasterStatus, DEMO_MONG_CHUNK);
        // The generators handed over by Add are released here, while m_world is still the current
        // world; only then does the earlier world come back.
        FreeWorldMonGens(&m_world);
        SetWorld(m_pPreviousWorld);
    }
    DemoGeneratorChunk(const DemoGeneratorChunk&) = delete;
    DemoGeneratorChunk& operator=(const DemoGeneratorChunk&) = delete;

    // False with the reason when a generator names no encounter table.
    bool Add(const std::vector<DemoGenerator>& generators, std::string* pError)
    {
        for (const DemoGenerator& generator : generators)
        {
            // Checked before the generator is allocated, so a failure leaks nothing. Those added
            // earlier stay in m_world and go with the destructor.
            const INT32 iTable = DemoEncounterTableIndex(generator.table);
            if (iTable < 0)
            {
                *pError = "generator " + generator.name + ": no encounter table \"" +
                          generator.table + "\"";
                return false;
            }
            auto* pMonGen = new MonGen();
            pMonGen->SetName(generator.name.c_str());
            pMonGen->iTable = iTable;
            pMonGen->ubChance = generator.ubChance;
            pMonGen->usPeriod = generator.usPeriod;
            // The description gives metres, and the generator takes game units.
            pMonGen->SetPosition({generator.position[0] * GD_UNITS_PER_METRE,
                                  generator.position[1] * GD_UNITS_PER_METRE,
                                  generator.position[2] * GD_UNITS_PER_METRE});
            m_world.plsMonsterGenerators.push_back(pMonGen);
        }
        return true;
    }

  private:
    World m_world;
    World* m_pPreviousWorld = nullptr;
    SaveChunkOwner m_previous;
};
// The species number of a name as the monster database spells it, blanks
// and case aside; -1 for none.
INT32 DemoSpeciesIndex(const std::string& name)
{
    // Deleted entries are skipped but still counted, so the result is the position in the full
    // species table and can index DemoMonsters() directly.
    const std::string wanted = FoldedName(std::u16string(name.begin(), name.end()));
    const std::vector<DemoMonster>& species = DemoMonsters();
    for (size_t i = 0; i < species.size(); ++i)
        if (!species[i].fDeleted && FoldedName(species[i].name) == wanted)
            return static_cast<INT32>(i);
    return -1;
}

// The level's standing monsters while its status file is written: groups
// and members made as the game makes new ones, in lists of their own that
// stand in for the current level's, written by the game's own writer. Hit
// points are rolled anew when the level is first entered.
class DemoMonsterGroups
{
  public:
    DemoMonsterGroups()
    {
        // The list pointers and ID counters are saved first, then replaced by empty lists and
        // counters at 1. The IDs written thus depend only on the level's description, not on what
        // the game has made before.
        m_previous[0] = gXStatus.plsMonsterList;
        m_previous[1] = gXStatus.plsMonsterGroupList;
        m_previous[2] = gXStatus.plsUnbornMonsterList;
        m_previous[3] = gXStatus.plsUnbornMonsterGroupList;
        m_uiNextGroup = gStatus.uiNextMonsterGroupID;
        m_uiNextMonster = gStatus.uiNextMonsterID;
        gXStatus.plsMonsterList = PLCreate();
        gXStatus.plsMonsterGroupList = PLCreate();
        gXStatus.plsUnbornMonsterList = PLCreate();
        gXStatus.plsUnbornMonsterGroupList = PLCreate();
        gStatus.uiNextMonsterGroupID = 1;
        gStatus.uiNextMonsterID = 1;
    }
    ~DemoMonsterGroups()
    {
        // Entries are deleted before the lists that hold their pointers, and a group's ID list
        // before the group. The unborn lists need only destroying, since Add puts nothing in them.
        for (INT32 i = 0; i < PLLength(gXStatus.plsMonsterList); ++i)
            delete PLGetAs<MonsterInfoEntry>(gXStatus.plsMonsterList, i);
        for (INT32 i = 0; i < PLLength(gXStatus.plsMonsterGroupList); ++i)
        {
            auto* pGroup = PLGetAs<MonsterGroupEntry>(gXStatus.plsMonsterGroupList, i);
            ILDestroy(pGroup->plsMonsterIDList);
            delete pGroup;
        }
        for (PList* pList : {gXStatus.plsMonsterList, gXStatus.plsMonsterGroupList,
                             gXStatus.plsUnbornMonsterList, gXStatus.plsUnbornMonsterGroupList})
            PLDestroy(pList);
        // The saved lists come back only after the temporary ones are gone, because the code above
        // reaches those through gXStatus.
        gXStatus.plsMonsterList = m_previous[0];
        gXStatus.plsMonsterGroupList = m_previous[1];
        gXStatus.plsUnbornMonsterList = m_previous[2];
        gXStatus.plsUnbornMonsterGroupList = m_previous[3];
        gStatus.uiNextMonsterGroupID = m_uiNextGroup;
        gStatus.uiNextMonsterID = m_uiNextMonster;
    }
    DemoMonsterGroups(const DemoMonsterGroups&) = delete;
    DemoMonsterGroups& operator=(const DemoMonsterGroups&) = delete;

    // False with the reason when a placement names no species.
    bool Add(const std::vector<DemoMonsterPlacement>& placements, std::string* pError)
    {
        // The description gives headings in degrees and the monster holds radians: 90 becomes
        // about 1.5708.
        constexpr float DEGREES_TO_RADIANS = 3.14159265f / 180.0f;
        for (const DemoMonsterPlacement& placement : placements)
        {
            // Looked up before anything is allocated for the placement. Groups from earlier
            // placements stay in the lists, and the destructor frees them.
            const INT32 iSpecies = DemoSpeciesIndex(placement.species);
            if (iSpecies < 0)
            {
                *pError = "monster " + placement.species + ": no such species";
                return false;
            }
            const DemoMonster& species = DemoMonsters()[static_cast<size_t>(iSpecies)];
            const bool fNPC = (species.ubFlags & MONSTER_FLAG_IS_NPC) != 0;
            auto* pGroup = new MonsterGroupEntry();
            // Both counters run on across placements: groups of two and three monsters get group
            // IDs 1 and 2, with monster IDs 1 to 2 and 3 to 5.
            pGroup->uiGroupID = gStatus.uiNextMonsterGroupID++;
            pGroup->plsMonsterIDList = ILCreate();
            pGroup->uiSpecies = static_cast<UINT32>(iSpecies);
            for (int k = 0; k < 3; ++k)
                pGroup->vCentre[k] = placement.position[static_cast<size_t>(k)] *
                                     GD_UNITS_PER_METRE;
            pGroup->ubState = GROUP_STATE_NEW;
            pGroup->fIdentified = (species.ubFlags & MONSTER_FLAG_AUTO_IDENTIFIED) != 0;
            pGroup->iReserved = -1;
            pGroup->uiVersion = MONSTER_GROUP_VERSION;
            // An NPC meets the party as its attitude says (the demo's are
            // even-tempered); a monster that is hostile on sight is so.
            pGroup->ubDisposition =
                fNPC || species.iHostileRange != 0 ? DISP_NEUTRAL : DISP_HOSTILE;
            PLAdoptAppend(gXStatus.plsMonsterGroupList, pGroup);
            for (UINT32 i = 0; i < placement.uiCount; ++i)
            {
                auto* pMonster = new MonsterInfoEntry();
                pMonster->uiMonsterID = gStatus.uiNextMonsterID++;
                pMonster->uiGroupID = pGroup->uiGroupID;
                pMonster->uiSpecies = pGroup->uiSpecies;
                pMonster->ubDisposition = pGroup->ubDisposition;
                pMonster->flSize = -1.0f;
                // Members of a group stand a metre and a half apart, west to east.
                constexpr float MEMBER_SPACING = 1.5f;
                // Centres the row on the placement: three members stand at -1.5, 0 and 1.5 metres
                // from it, two at -0.75 and 0.75, and a single one exactly on it. With a count of
                // zero the loop is not entered, so the unsigned subtraction does not wrap.
                const float flOffset =
                    (static_cast<float>(i) - 0.5f * static_cast<float>(placement.uiCount - 1)) *
                    MEMBER_SPACING;
                pMonster->vPosition[0] = (placement.position[0] + flOffset) * GD_UNITS_PER_METRE;
                pMonster->vPosition[1] = placement.position[1] * GD_UNITS_PER_METRE;
                pMonster->vPosition[2] = placement.position[2] * GD_UNITS_PER_METRE;
                pMonster->flHeading = placement.flHeading * DEGREES_TO_RADIANS;
                pMonster->uiHPMax = pMonster->uiHP = 1;
                pMonster->uiStaminaMax = pMonster->uiStamina = 1;
                pMonster->iMasterID = -1;
                PLAdoptAppend(gXStatus.plsMonsterList, pMonster);
                // The group refers to its members by ID, while the monster list holds the entries;
                // the two counts below must grow along with this list.
                ILAppend(pGroup->plsMonsterIDList, static_cast<INT32>(pMonster->uiMonsterID));
                ++pGroup->uiNumMonsters;
                ++pGroup->uiNumAble;
                // Overwritten on each pass, so the last member made ends up as leader.
                pGroup->uiLeaderID = pMonster->uiMonsterID;
            }
        }
        return true;
    }

  private:
    PList* m_previous[4] = {};
    UINT32 m_uiNextGroup = 0;
    UINT32 m_uiNextMonster = 0;
};
} // namespace

std::string DemoLevelStatusPath(const DemoLevelSource& level)
{
    return level.levelPath + ".STS";
}

INT32 DemoLevelTableRow(const std::string& levelPath)
{
    // Compares without regard to case and without an extension: a row with folder Foo and file Bar
    // matches levels\foo\bar. The first matching row is taken.
    for (INT32 i = 0; i < LEVEL_COUNT; ++i)
    {
        const std::string path = std::string("Levels\\") + gLevelInfo[i].zDirectory + "\\" +
                                 gLevelInfo[i].zFile;
        if (strcasecmp(path.c_str(), levelPath.c_str()) == 0)
            return i;
    }
    return -1;
}

// Returns true both when the file is written and when the level needs none. The game state is
// changed only after the level row and the key names have been checked.
bool WriteDemoMasterStatus(const std::filesystem::path& gameDirectory, const DemoLevelSource& level,
                           std::string* pError)
{
    InGameDirectory inGame(gameDirectory);
    const std::string editorLevel = level.levelPath + ".lvl";
    // The demo level gets a status file even with nothing to put in it; any other level needs at
    // least one lock, generator or monster.
    const bool fStatus = level.levelPath == DEMO_LEVEL_PATH || !level.locks.empty() ||
                         !level.generators.empty() || !level.monsters.empty();
    if (!fStatus || !FileExists(editorLevel.c_str()))
        return true;
    const INT32 iLevel = DemoLevelTableRow(level.levelPath);
    if (iLevel < 0)
    {
        *pError = level.levelPath + " is no level of the level table";
        return false;
    }
    // The level as it starts: no monsters, no items; what the game state
    // holds besides is put back afterwards.
    const std::string path = DemoLevelStatusPath(level);
    // The old file goes before the locks, generators and monsters are checked, so a failure in one
    // of those leaves the level with no status file.
    if (FileExistsOnDisk(path.c_str()) && !FileDelete(path.c_str()))
    {
        *pError = "cannot replace " + path;
        return false;
    }
    for (const DemoLock& lock : level.locks)
        if (!lock.key.empty() && DemoItemIndex(lock.key) < 0)
        {
            *pError = "lock " + lock.trigger + ": no item \"" + lock.key + "\"";
            return false;
        }
    // Past this point each return has to put the level number back and clear gfMasterStatus. The
    // flag is set to false, not to an earlier value, so it is expected to be clear on entry.
    const INT32 iPreviousLevel = gStatus.iCurrentLevel;
    gStatus.iCurrentLevel = iLevel;
    gfMasterStatus = true;
    std::unique_ptr<DemoLockChunk> lockChunk;
    if (!level.locks.empty())
        lockChunk = std::make_unique<DemoLockChunk>(level.locks);
    std::unique_ptr<DemoGeneratorChunk> generatorChunk;
    if (!level.generators.empty())
    {
        generatorChunk = std::make_unique<DemoGeneratorChunk>();
        if (!generatorChunk->Add(level.generators, pError))
        {
            // Released in the reverse order of construction, as in the other exits below.
            generatorChunk.reset();
            lockChunk.reset();
            gfMasterStatus = false;
            gStatus.iCurrentLevel = iPreviousLevel;
            return false;
        }
    }
    // Made even when the level has no monsters, so that the lists the game held before are out of
    // the way during the save. It puts them back when the function returns, after both chunks have
    // been reset.
    DemoMonsterGroups monsters;
    if (!monsters.Add(level.monsters, pError))
    {
        generatorChunk.reset();
        lockChunk.reset();
        gfMasterStatus = false;
        gStatus.iCurrentLevel = iPreviousLevel;
        return false;
    }
    // The chunk owners, the generators' world and the monster lists must all still be in place
    // here, which is why the resets follow it.
    const bool fWritten = SaveLevelStatus(path.c_str());
    generatorChunk.reset();
    lockChunk.reset();
    gfMasterStatus = false;
    gStatus.iCurrentLevel = iPreviousLevel;
    if (!fWritten)
        *pError = "cannot write " + path;
    return fWritten;
}

// Needs the level's .oct to be there with path data in it. Each patrol name must be one of the
// level's named positions.
bool WriteDemoWayPoints(const std::filesystem::path& gameDirectory, const DemoLevelSource& level,
                        std::string* pError)
{
    if (level.patrol.empty())
        return true;
    InGameDirectory inGame(gameDirectory);
    const std::string octree = level.levelPath + ".oct";
    // A set from before goes: the patrol is made anew from the description.
    const std::string wayPoints = level.levelPath + ".WPT";
    if (FileExistsOnDisk(wayPoints.c_str()))
        FileDelete(wayPoints.c_str());
    // Restored only after the tree is destroyed, so neither loading nor destroying it leaves these
    // globals changed.
    Octree* pPrevious = gpOctree;
    GameData* pPreviousGameData = gpGameData;
    GameData* pGameData = nullptr;
    auto pTree = std::make_unique<Octree>(octree.c_str(), &pGameData);
    // Takes over the game data that the Octree constructor returned through its second argument.
    // The tree is reset explicitly further down, so it goes first and the data outlives it.
    std::unique_ptr<GameData> ownGameData(pGameData);
    bool fWritten = false;
    // If the octree did not load or has no path data, fWritten stays false and the error is
    // reported below.
    if (!pTree->Failed() && pTree->pPathing != nullptr)
    {
        Pathing& planner = *pTree->pPathing;
        // A position 2 metres along an axis becomes 1000 units.
        constexpr float UNITS_PER_METRE = 500.0f;
        UINT16 usPrevious = 0;
        fWritten = true;
        for (const std::string& name : level.patrol)
        {
            const DemoNamedPosition* pPlace = FindDemoPosition(level, name);
            const Vector3 at{pPlace->position[0] * UNITS_PER_METRE,
                             pPlace->position[1] * UNITS_PER_METRE,
                             pPlace->position[2] * UNITS_PER_METRE};
            // A result of 0 is taken as failure, so 0 can also serve in usPrevious as the mark for
            // no point to link from.
            const UINT16 usWayPt = planner.AddWayPoint(at, 0);
            fWritten = fWritten && usWayPt != 0;
            // Links neighbours only and does not close the ring: a patrol of A, B and C gets A to
            // B and B to C, each both ways, but nothing between C and A. The first point, and one
            // that follows a failed point, has nothing to link back to.
            if (usPrevious != 0 && usWayPt != 0)
                fWritten = planner.AddWayPtLink(usPrevious, usWayPt, LINK_EDITOR_DEFAULT) != 0 &&
                           planner.AddWayPtLink(usWayPt, usPrevious, LINK_EDITOR_DEFAULT) != 0 &&
                           fWritten;
            usPrevious = usWayPt;
        }
        // The set is written only if each point and link was made, so a partial patrol does not
        // reach the file.
        fWritten = fWritten && planner.WriteWayPoints(true);
    }
    pTree.reset();
    gpOctree = pPrevious;
    gpGameData = pPreviousGameData;
    if (!fWritten)
        *pError = "cannot write the waypoints of " + level.levelPath;
    return fWritten;
}
