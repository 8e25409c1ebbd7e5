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
    UINT32 WaitForKey() override { return 13; }
};

struct CompileFailed : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

[[noreturn]] void ThrowFatal(const char* zText)
{
    throw CompileFailed(zText ? zText : "");
}

std::string Upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Game paths of the editor levels with collision data, in name order.
std::vector<std::string> EditorLevels(const std::filesystem::path& root)
{
    std::vector<std::string> levels;
    std::error_code error;
    const std::filesystem::path folder = root / "Levels";
    if (!std::filesystem::is_directory(folder, error))
        return levels;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    {
        const std::filesystem::path& p = it->path();
        if (!it->is_regular_file(error) || Lower(p.extension().string()) != ".lvl")
            continue;
        std::filesystem::path kgd = p;
        kgd.replace_extension(".kgd");
        if (!std::filesystem::exists(kgd, error))
            continue;
        std::string game = std::filesystem::relative(p, root, error).replace_extension("").string();
        std::replace(game.begin(), game.end(), '/', '\\');
        levels.push_back(game);
    }
    std::sort(levels.begin(), levels.end());
    return levels;
}

// The last lines of the level's build log, for the error message.
std::string LogTail(const std::filesystem::path& root, const std::string& level)
{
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
        SetGameDirectory(m_previousGame.empty() ? nullptr : m_previousGame.c_str());
        std::filesystem::current_path(m_previousDirectory, error);
    }
    InGameDirectory(const InGameDirectory&) = delete;
    InGameDirectory& operator=(const InGameDirectory&) = delete;

  private:
    std::filesystem::path m_previousDirectory;
    std::string m_previousGame;
};
} // namespace

bool CompileDemoLevels(const std::filesystem::path& gameDirectory, std::string* pError,
                       std::vector<std::string>* pCompiled, DemoCompile which)
{
    const std::vector<std::string> levels = EditorLevels(gameDirectory);
    if (levels.empty())
        return true;
    InGameDirectory inGame(gameDirectory);
    QuietDisplay display;
    BuildDisplay* pPreviousDisplay = SetBuildDisplay(&display);
    const FatalErrorHandler previousFatal = SetFatalErrorHandler(ThrowFatal);
    const bool fAllLevels = gfAllLevelsRun;
    gfAllLevelsRun = true;
    // The texture check loads the level's textures through the library.
    const bool fLibraryStarted = !srIsInitialized();
    if (fLibraryStarted)
        srInit();
    RegisterTextureStreams();

    bool fSuccess = true;
    for (const std::string& level : levels)
    {
        const std::string octree = level + ".oct";
        if (which == DemoCompile::OnlyOutOfDate &&
            CheckOctFileCurrent(octree.c_str()) == OCT_FILE_CURRENT)
            continue;
        try
        {
            if (!OctBuildLevel(nullptr, octree.c_str()))
            {
                *pError = "level " + level + " was not built\n" + LogTail(gameDirectory, level);
                fSuccess = false;
            }
        }
        catch (const CompileFailed& e)
        {
            BuildLog(BUILD_LOG_CLOSE, nullptr);
            BuildScreenPrint(nullptr);
            *pError = "level " + level + " does not compile: " + e.what();
            fSuccess = false;
        }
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

class DemoLockChunk
{
  public:
    explicit DemoLockChunk(const std::vector<DemoLock>& locks)
    {
        const UINT32 uiNextID = gStatus.uiNextTriggerID;
        const UINT32 uiRand = GameRandState();
        for (const DemoLock& lock : locks)
        {
            Trigger* pTrigger = new Trigger();
            // The level's triggers carry their names upper-cased, as the
            // status file must name them.
            std::snprintf(pTrigger->zName, sizeof(pTrigger->zName), "%s",
                          Upper(lock.trigger).c_str());
            pTrigger->lock.iKind = lock.fTrap ? LOCK_TRAP : LOCK_LOCK;
            pTrigger->lock.iDifficulty = lock.iValue;
            m_world.plsTriggers.push_back(pTrigger);
        }
        gStatus.uiNextTriggerID = uiNextID;
        GameSeedRand(uiRand);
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
        if (m_previous.uiChunkID != 0)
            RegisterSaveChunkOwner(SaveChunkPlace::MasterStatus, m_previous);
        else
            UnregisterSaveChunkOwner(SaveChunkPlace::MasterStatus, LOCK_CHUNK);
        s_pLockWorld = nullptr;
        for (void* p : m_world.plsTriggers)
            delete static_cast<Trigger*>(p);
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

class DemoGeneratorChunk
{
  public:
    DemoGeneratorChunk()
    {
        for (const SaveChunkOwner& owner : SaveChunkOwners(SaveChunkPlace::MasterStatus))
            if (owner.uiChunkID == DEMO_MONG_CHUNK)
                m_previous = owner;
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
} // namespace

std::string DemoLevelStatusPath(const DemoLevelSource& level)
{
    return level.levelPath + ".STS";
}

INT32 DemoLevelTableRow(const std::string& levelPath)
{
    for (INT32 i = 0; i < LEVEL_COUNT; ++i)
    {
        const std::string path = std::string("Levels\\") + gLevelInfo[i].zDirectory + "\\" +
                                 gLevelInfo[i].zFile;
        if (strcasecmp(path.c_str(), levelPath.c_str()) == 0)
            return i;
    }
    return -1;
}

bool WriteDemoMasterStatus(const std::filesystem::path& gameDirectory, const DemoLevelSource& level,
                           std::string* pError)
{
    InGameDirectory inGame(gameDirectory);
    const std::string editorLevel = level.levelPath + ".lvl";
    const bool fStatus =
        level.levelPath == DEMO_LEVEL_PATH || !level.locks.empty() || !level.generators.empty();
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
    if (FileExistsOnDisk(path.c_str()) && !FileDelete(path.c_str()))
    {
        *pError = "cannot replace " + path;
        return false;
    }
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
            generatorChunk.reset();
            lockChunk.reset();
            gfMasterStatus = false;
            gStatus.iCurrentLevel = iPreviousLevel;
            return false;
        }
    }
    const bool fWritten = SaveLevelStatus(path.c_str());
    generatorChunk.reset();
    lockChunk.reset();
    gfMasterStatus = false;
    gStatus.iCurrentLevel = iPreviousLevel;
    if (!fWritten)
        *pError = "cannot write " + path;
    return fWritten;
}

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
    Octree* pPrevious = gpOctree;
    GameData* pPreviousGameData = gpGameData;
    GameData* pGameData = nullptr;
    auto pTree = std::make_unique<Octree>(octree.c_str(), &pGameData);
    std::unique_ptr<GameData> ownGameData(pGameData);
    bool fWritten = false;
    if (!pTree->Failed() && pTree->pPathing != nullptr)
    {
        Pathing& planner = *pTree->pPathing;
        constexpr float UNITS_PER_METRE = 500.0f;
        UINT16 usPrevious = 0;
        fWritten = true;
        for (const std::string& name : level.patrol)
        {
            const DemoNamedPosition* pPlace = FindDemoPosition(level, name);
            const Vector3 at{pPlace->position[0] * UNITS_PER_METRE,
                             pPlace->position[1] * UNITS_PER_METRE,
                             pPlace->position[2] * UNITS_PER_METRE};
            const UINT16 usWayPt = planner.AddWayPoint(at, 0);
            fWritten = fWritten && usWayPt != 0;
            if (usPrevious != 0 && usWayPt != 0)
                fWritten = planner.AddWayPtLink(usPrevious, usWayPt, LINK_EDITOR_DEFAULT) != 0 &&
                           planner.AddWayPtLink(usWayPt, usPrevious, LINK_EDITOR_DEFAULT) != 0 &&
                           fWritten;
            usPrevious = usWayPt;
        }
        fWritten = fWritten && planner.WriteWayPoints(true);
    }
    pTree.reset();
    gpOctree = pPrevious;
    gpGameData = pPreviousGameData;
    if (!fWritten)
        *pError = "cannot write the waypoints of " + level.levelPath;
    return fWritten;
}
