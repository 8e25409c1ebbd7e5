/*
 * Holds the table of levels and takes one level through its life: finding its files, loading and
 * entering it, storing and unloading it. An index becomes a LevelName through FillNames and
 * LevelFilesExist, and the world loader is fed from that record. ChangeLevel runs UnloadLevel and
 * then LoadLevel, which brings in music, sky, stored status, party position and entry events in a
 * fixed order. gStatus.iCurrentLevel ties the steps together: LoadLevel sets it before the steps
 * that look it up, and UnloadLevel sets it to NO_LEVEL near its end. The sky world outlives a
 * level and is replaced when another sky is wanted.
 */
#include "level/Levels.h"

#include <cmath>
#include <cstring>
#include <string>
#include <strings.h>

#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/GameplayTime.h"
#include "game/Strings.h"
#include "game/UtilityFunctions.h"
#include "game/ItemManager.h"
#include "game/LoadSaveGame.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "game/Search.h"
#include "game/GameplayMods.h"
#include "level/AmbientSound.h"
#include "level/LevelFunctions.h"
#include "level/MonGen.h"
#include "level/Music.h"
#include "level/Prop.h"
#include "level/Trigger.h"
#include "platform/DebugOutput.h"
#include "platform/Fatal.h"
#include "platform/FileManager.h"
#include "platform/Format.h"
#include "platform/LittleEndian.h"
#include "render/3d.h"
#include "render/3dapi.h"
#include "render/CameraPaths.h"
#include "render/Cursor3d.h"
#include "render/Environment.h"
#include "render/ReadMesh.h"
#include "render/Video2.h"
#include "render/dvCube.h"
#include "render/dvMaterial.h"
#include "services/CombatServices.h"
#include "services/FrontEndServices.h"
#include "services/InterfaceServices.h"
#include "services/ConversationServices.h"
#include "services/ServiceRegistry.h"
#include "world/Octree.h"
#include "world/PartyCamera.h"
#include "world/PartyMovement.h"

// clang-format off
const LevelInfo gLevelInfo[LEVEL_COUNT] = {
    {"Belmora", "Belmora2", "ARN", 1, 3, 2},
    {"Ascension", "Ascension", "ASC", 0, 3, 12},
    {"Sundrel", "Sundrel1", "BA1", -1, 3, 8},
    {"Sundrel", "Sundrel2", "BA2", -1, 3, 8},
    {"Circle", "Circle", "CIR", 10, 3, 14},
    {"Harrow", "Harrow1", "MR1", -1, 3, 5},
    {"Harrow", "Harrow2", "MR2", 0, 3, 5},
    {"MountainPass", "MountainPass", "MNT", 2, 3, 6},
    {"Monastery", "Monastery1", "MO1", 0, 3, 1},
    {"Monastery", "Monastery2", "MO2", 0, 3, 1},
    {"MtKorvath", "MtKorvathWaterCaves", "MGW", -1, 3, 15},
    {"MtKorvath", "MtKorvathBelowCaves", "MGB", -1, 3, 11},
    {"MtKorvath", "MtKorvath1", "MG1", -1, 3, 11},
    {"MtKorvath", "MtKorvath2", "MG2", -1, 3, 11},
    {"MtKorvath", "MtKorvathOuter", "MGO", 0, 3, 11},
    {"MtKorvath", "MtKorvathTop", "MGT", 0, 3, 11},
    {"Camp", "Camp", "CMP", 7, 3, 13},
    {"Vorrak", "VorrakCellar", "RAC", 1, 3, 9},
    {"Vorrak", "VorrakMainFloor", "RAM", 1, 3, 9},
    {"Vorrak", "VorrakUpperFloor", "RAU", 1, 3, 9},
    {"Vorrak", "VorrakExterior", "RAE", 1, 3, 9},
    {"Rift", "Rift1", "RIF", 3, 3, 10},
    {"SeaCaves", "SeaCave1", "SC1", 0, 3, 7},
    {"SeaCaves", "SeaCave2", "SC2", 0, 3, 7},
    {"Swamp", "Swamp", "SWM", -1, 3, 4},
    {"Quillet", "Quillet1", "TY1", -1, 3, 3},
    {"Quillet", "Quillet2", "TY2", -1, 3, 3},
    {"ConnectiveTissue", "Belmora_Thornmere", "CT1", 0, 3, 16},
    {"ConnectiveTissue", "Thornmere_Swamp", "CT2", 0, 3, 0},
    {"ConnectiveTissue2", "SouthEastWilderness", "CT3", 0, 3, 17},
    {"ConnectiveTissue", "Rift_Peak", "CT4", 0, 3, 0},
    {"ConnectiveTissue2", "NorthEastWilderness", "CT5", 0, 3, 0},
    {"ConnectiveTissue", "NorthWilderness", "CT6", 0, 3, 0},
    {"ConnectiveTissue", "Belmora_StarterDungeon", "CT7", 0, 3, 0},
    {"ConnectiveTissue", "Peak_VorrakCastle", "CT8", 0, 3, 0},
    {"Footsteps", "Footsteps", "FS1", 0, 3, 0},
    {"OrvaneTower", "OrvaneTower", "ORV", -1, 3, 2},
    {"Quillet", "Vermkin", "RTK", -1, 3, 3},
    {"Camp", "CampNoVorrak", "CNR", 7, 3, 0},
    {"Dungeon", "Dungeon", "DUN", -1, 3, 0},
    {"Spare14", "Spare14", "SPE", 0, 255, 0},
    {"Spare15", "Spare15", "SPF", 0, 255, 0},
    {"Spare16", "Spare16", "SPG", 0, 255, 0},
    {"Spare17", "Spare17", "SPH", 0, 255, 0},
    {"Spare18", "Spare18", "SPI", 0, 255, 0},
    {"Spare19", "Spare19", "SPJ", 0, 255, 0},
    {"Spare20", "Spare20", "SPK", 0, 255, 0},
};

// Runs parallel to gLevelInfo: entry i names row i, so a row inserted in one table must be
// inserted in the other. The numbers are not in order and may repeat: rows 5 and 6 (MR1, MR2) use
// 1789 and 1788, and rows 16 and 38 (CMP, CNR) both use 1798.
const UINT32 gLevelNameText[LEVEL_COUNT] = {
    1783, 1784, 1785, 1786, 1787, 1789, 1788, 1790, 1791, 1792,
    1793, 1817, 1794, 1795, 1796, 1797, 1798, 1799, 1800, 1801,
    1802, 1803, 1804, 1817, 1805, 1806, 1807, 1808, 1817, 1809,
    1817, 1810, 1811, 1812, 1817, 1813, 1814, 1815, 1798, 1816,
    1817, 1817, 1817, 1817, 1817, 1817, 1817,
};
// clang-format on

UINT8 gfRenderDuringTeardown = 0;

// A row's bSky is an index into this list, so reordering it changes skies without any error. The
// Rift row holds 3 and gets RiftSky1; the Circle row holds 10 and gets CircleSky.
const char* const gSkyNames[SKY_COUNT] = {
    "DefaultSky", "VorrakSky",  "MountainPassSky", "RiftSky1", "QuilletSky1", "QuilletSky2",
    "VermkinSky1", "CampSky",   "BluffSky1",       "BluffSky2", "CircleSky",
};

namespace
{
constexpr const char* LEVELS_DIRECTORY = "Levels";
constexpr const char* LEVEL_EXTENSION = "LVL";
constexpr const char* STATUS_EXTENSION = "STS";
constexpr const char* DEFAULT_SKY = "DefaultSky";
constexpr const char* DEFAULT_PLAYLIST = "Adventure.MPL";
constexpr const char* SAVES_DIRECTORY_ARGUMENT = "Saves";
constexpr UINT32 FIRST_TRIGGER_ID = 1;
constexpr UINT32 STORY_FACT_A = 76;
constexpr UINT32 STORY_FACT_B = 75;
constexpr size_t EXTENSION_LENGTH = 4; // ".LVL"

// The sky index that the present sky world was built from. LoadSky compares against it to skip a
// reload, so it has to change together with the sky world.
UINT8 s_ubLoadedSky = NO_SKY_LOADED;
INT32 s_iFoundDisc = -1;
bool s_fReloadLevel = false;

// True for indices that have a row in gLevelInfo. Code that indexes the table with a caller's
// number checks this first, because test levels have no row.
bool IsTableLevel(INT32 iLevel)
{
    return iLevel >= 0 && iLevel < LEVEL_COUNT;
}

// The wider range: table rows and the test levels after them. Passing this check is not enough to
// index gLevelInfo.
bool IsKnownLevel(INT32 iLevel)
{
    return iLevel >= 0 && iLevel < TEST_LEVEL_COUNT;
}

bool Exists(const char* zPath)
{
    return FileExists(zPath);
}

// The processed level: the .oct and .pvl that the level compiler writes.
bool ProcessedFilesExist(const char* zPath)
{
    char zProcessed[sizeof(LevelName::zPath)];
    FormatText(zProcessed, sizeof(zProcessed), "%s", zPath);
    const size_t uiLength = std::strlen(zProcessed);
    if (uiLength < 3)
        return false;
    // The last three characters are overwritten in place, so the path must end in a three-letter
    // extension: Camp.LVL becomes Camp.oct and then Camp.pvl. The terminator stays where it is. A
    // text shorter than three characters was turned away above because this pointer would fall
    // before the buffer.
    char* pExtension = zProcessed + uiLength - 3;
    std::memcpy(pExtension, "oct", 3);
    const bool fOct = Exists(zProcessed);
    std::memcpy(pExtension, "pvl", 3);
    return fOct && Exists(zProcessed);
}

// Replaces all four sky fields together, since the loader takes file, directory and bitmap
// directory separately while the existence check uses zSkyPath. The level's own fields stay as
// they are.
void UseDefaultTestSky(LevelName* pName)
{
    FormatText(pName->zSkyDirectory, sizeof(pName->zSkyDirectory), "%s\\Test", LEVELS_DIRECTORY);
    FormatText(pName->zSkyFile, sizeof(pName->zSkyFile), "%s.%s", DEFAULT_SKY, LEVEL_EXTENSION);
    FormatText(pName->zSkyBitmapDirectory, sizeof(pName->zSkyBitmapDirectory), "%s\\Bitmaps",
               pName->zSkyDirectory);
    FormatText(pName->zSkyPath, sizeof(pName->zSkyPath), "%s\\%s", pName->zSkyDirectory,
               pName->zSkyFile);
}

// Builds names without touching the disk. The record must come in zeroed, as both callers ensure,
// because a field that does not apply is left alone here.
void FillNames(INT32 iLevel, LevelName* pName)
{
    if (IsTableLevel(iLevel))
    {
        const LevelInfo& row = gLevelInfo[iLevel];
        FormatText(pName->zDirectory, sizeof(pName->zDirectory), "%s\\%s", LEVELS_DIRECTORY,
                   row.zDirectory);
        FormatText(pName->zFile, sizeof(pName->zFile), "%s.%s", row.zFile, LEVEL_EXTENSION);
        // A row without a sky has a negative bSky. zSkyFile then keeps the empty text it came
        // with, and gSkyNames is not indexed.
        if (row.bSky >= 0 && row.bSky < SKY_COUNT)
            FormatText(pName->zSkyFile, sizeof(pName->zSkyFile), "%s.%s", gSkyNames[row.bSky],
                       LEVEL_EXTENSION);
    }
    else
    {
        FormatText(pName->zDirectory, sizeof(pName->zDirectory), "%s\\Test", LEVELS_DIRECTORY);
        if (iLevel == DEFAULT_TEST_LEVEL)
        {
            FormatText(pName->zFile, sizeof(pName->zFile), "DefaultLevel.%s", LEVEL_EXTENSION);
            FormatText(pName->zSkyFile, sizeof(pName->zSkyFile), "%s.%s", DEFAULT_SKY,
                       LEVEL_EXTENSION);
        }
        else
        {
            // FIRST_TEST_LEVEL gives '1', so its files are level1.LVL and sky1.LVL; the next index
            // gives '2'. The result is one character, so the scheme holds for nine numbered
            // levels.
            const char cDigit = char('0' + iLevel - FIRST_TEST_LEVEL + 1);
            FormatText(pName->zFile, sizeof(pName->zFile), "level%c.%s", cDigit, LEVEL_EXTENSION);
            FormatText(pName->zSkyFile, sizeof(pName->zSkyFile), "sky%c.%s", cDigit,
                       LEVEL_EXTENSION);
        }
    }
    // The sky directory starts as the level's own and must be set before the two sky paths below,
    // which are built from it.
    FormatText(pName->zSkyDirectory, sizeof(pName->zSkyDirectory), "%s", pName->zDirectory);
    FormatText(pName->zBitmapDirectory, sizeof(pName->zBitmapDirectory), "%s\\Bitmaps",
               pName->zDirectory);
    FormatText(pName->zSkyBitmapDirectory, sizeof(pName->zSkyBitmapDirectory), "%s\\Bitmaps",
               pName->zSkyDirectory);
    FormatText(pName->zPath, sizeof(pName->zPath), "%s\\%s", pName->zDirectory, pName->zFile);
    FormatText(pName->zSkyPath, sizeof(pName->zSkyPath), "%s\\%s", pName->zSkyDirectory,
               pName->zSkyFile);
}

// The level and sky loaders take the file name without its extension.
void CutExtension(char* zFile)
{
    const size_t uiLength = std::strlen(zFile);
    // Camp.LVL has eight characters, so the dot is at index 4 and the text becomes Camp. A name
    // with no dot in that place is left alone, so cutting Camp again changes nothing.
    if (uiLength >= EXTENSION_LENGTH && zFile[uiLength - EXTENSION_LENGTH] == '.')
        zFile[uiLength - EXTENSION_LENGTH] = '\0';
}

INT8 WantedSky(INT32 iLevel)
{
    // Test levels have no row and give 0, which is the index of DefaultSky.
    return IsTableLevel(iLevel) ? gLevelInfo[iLevel].bSky : 0;
}

// The loading screen keeps updating while a level is torn down.
void RenderDuringTeardown()
{
    if (gfRenderDuringTeardown != 0)
        RenderFrame();
}

// ---- what the neighbours' interfaces do not offer yet -------------------------
void LevelEntryEvents()
{
    GetConversationServices().LevelEntryEvents();
}
void ClearCombatMusicCooldown()
{
    GetCombatServices().ClearCombatMusicCooldown();
}
void EndCombat()
{
    GetCombatServices().EndCombat(true);
}
void ResetAutomapForLevel()
{
    GetFrontEndServices().AutomapResetForLevel();
}

// Step 10: the working copy's status of the level, else its static status.
void LoadLevelStatusForLevel(INT32 iLevel)
{
    CChunkFile file;
    // Both parts must succeed. The working copy may open and still hold no status for this level,
    // for instance before a first visit, and then the static file is used.
    if (file.OpenRead(CURRENT_GAME_PATH) && LoadItemStatus(&file, iLevel))
        return;
    file.Close();
    char zStatic[sizeof(LevelName::zPath)];
    // A missing static status is no error: the level stays as the world loader left it.
    if (!LevelStatusPath(iLevel, zStatic, sizeof(zStatic)) || !Exists(zStatic))
        return;
    // The flag marks the data as static status while it is being read, and has to be lowered again
    // before any other status load.
    gfMasterStatus = true;
    LoadLevelStatus(zStatic, iLevel);
    gfMasterStatus = false;
}

void RotateViewBy(const EntryTrigger& trigger)
{
    Matrix3 rotation;
    rotation.SetIdentity();
    // An angle of zero leaves the identity matrix and the camera update still runs. The angle is
    // in radians, as std::sin and std::cos expect.
    if (trigger.flAngle != 0.0f)
        rotation.FromAxisAngle(std::sin(trigger.flAngle), std::cos(trigger.flAngle), trigger.axis);
    UpdateGDCameraFromMovement(rotation);
}

// Step 11.
void PlaceParty(INT32 iLevel, INT32 iEntry, bool fRestore)
{
    World* pWorld = GetWorld();
    // A restored game and an entry of -1 both use the view stored in gStatus, and no entry trigger
    // is looked up.
    if (fRestore || iEntry == -1)
    {
        // The view is unaligned inside the packed state: it goes through a copy.
        static_assert(sizeof(PlaceView) == sizeof(CameraPlacement));
        PlaceView view;
        std::memcpy(&view, &gStatus.PartyCameraView, sizeof(view));
        CameraPlacement placement;
        std::memcpy(static_cast<void*>(&placement), &view, sizeof(placement));
        PlacePartyView(pWorld, GetSkyWorld(), &placement);
        return;
    }
    EntryTrigger trigger;
    bool fFound = false;
    if (IsTableLevel(iLevel))
    {
        char zName[16];
        // The trigger name is the level key and a two-digit entry: level 0 with entry 4 looks for
        // ARN04. An entry above 99 simply takes more digits and still fits the buffer.
        FormatText(zName, sizeof(zName), "%3s%02d", gLevelInfo[iLevel].zKey, iEntry);
        fFound = FindEntryTrigger(zName, &trigger);
    }
    // The fallback for a test level or a missing trigger: the world origin at eye height, so a
    // wrong entry number still places the party.
    float position[3] = {0.0f, ENTRY_EYE_HEIGHT, 0.0f};
    if (fFound)
    {
        bool fFloor = false;
        const Vector3 at{trigger.position[0], trigger.position[1], trigger.position[2]};
        const float flFloor = GroundHeightAt(at, &fFloor);
        position[0] = trigger.position[0];
        position[1] = EntryCameraHeight(trigger.position[1], fFloor, flFloor);
        position[2] = trigger.position[2];
    }
    SetWorldCameraPosition(pWorld, position);
    // The trigger's rotation is applied when it is marked invisible; otherwise it sets the
    // position alone.
    if (fFound && trigger.fInvisible)
        RotateViewBy(trigger);
}

// Step 17.
void EnterLevelEvents(INT32 iLevel, bool fFirstVisit)
{
    if (IsTableLevel(iLevel))
    {
        StartRegionCheck();
        SpawnPendingNPCs();
        LeavePendingNPCs();
        LevelEntryEvents();
        ClearCombatMusicCooldown();
    }
    // Once the flag is set and either fact is known, spawned groups are taken away instead of the
    // generators being moved on. The two branches exclude each other, so a generator does not
    // refill what was just removed.
    if (gStatus.fNPCStoryFlag != 0 && (CheckFact(STORY_FACT_A) || CheckFact(STORY_FACT_B)))
        RemoveSpawnedGroups();
    else
        AdvanceGeneratorsOnEntry(fFirstVisit);
    // Monsters are caught up on a return to the level. On a first visit LoadLevel rerolls their
    // stats later instead.
    if (!fFirstVisit)
    {
        GetCombatServices().RefreshAllMonsterSight();
        CatchUpMonsters();
    }
    GetCombatServices().DeletePendingSpellCasts();
}

// Steps 6 to 9 of the sky loader, on a loaded sky world.
void FinishSkyWorld(World* pSky)
{
    dvMaterial* pMaterial = ConstructGameMaterial();
    // The calls below all work through the material, so failing to get one is fatal and not
    // reported back to LoadSky.
    if (pMaterial == nullptr)
        FatalError("pMat");
    pMaterial->setName("AnimatedCloudMaterial");
    pMaterial->autoRelease();
    pMaterial->setDiffuse(1, 1, 1, 1);
    pMaterial->setAmbient(1, 1, 1, 1);
    pMaterial->setSpecular(0, 0, 0, 0);
    pMaterial->setShininess(1.0f);
    PrepareSkyMeshes(pSky);
    ApplyCloudMaterial(pSky, pMaterial);
    SetSkyShading(pSky, false);
    SetSkyFogFlag(pSky, true);
    // The pointer is cleared along with the light, so the sky world is not left holding a light
    // that was removed from it.
    if (pSky->pCameraLight != nullptr)
    {
        RemoveWorldLight(pSky, pSky->pCameraLight);
        pSky->pCameraLight = nullptr;
    }
}
} // namespace

bool LevelStatusPath(INT32 iLevel, char* zPath, UINT32 uiCapacity)
{
    // The output is emptied before the level is checked, so a failed call leaves an empty text and
    // not old contents. A capacity of zero writes nothing here.
    if (uiCapacity > 0)
        zPath[0] = '\0';
    if (!IsKnownLevel(iLevel))
        return false;
    LevelName name{};
    FillNames(iLevel, &name);
    CutExtension(name.zFile);
    // Level 0 gives Levels\Belmora\Belmora2.STS. True means that the path was built; whether the
    // file exists is for the caller to check.
    FormatText(zPath, uiCapacity, "%s\\%s.%s", name.zDirectory, name.zFile, STATUS_EXTENSION);
    return true;
}

// Fills pName and tells whether the level can be loaded. Its sky fields may come back changed to a
// substitute, so callers should load from this record and not build the names again.
bool LevelFilesExist(INT32 iLevel, LevelName* pName)
{
    if (pName == nullptr || !IsKnownLevel(iLevel))
    {
        DEBUG_MSG(FormatString("LevelFilesExist: ERROR - level %d is not a level", iLevel));
        return false;
    }
    *pName = LevelName{};
    FillNames(iLevel, pName);
    // Either the .LVL or the processed pair is enough; one of the two processed files alone is
    // not.
    if (!Exists(pName->zPath) && !ProcessedFilesExist(pName->zPath))
        return false;
    if (IsTableLevel(iLevel))
    {
        // A table level needs a sky unless its row says NO_SKY. If its own file is missing, the
        // default sky of the Test directory is tried, and without that the level counts as
        // missing.
        if (gLevelInfo[iLevel].bSky == NO_SKY || Exists(pName->zSkyPath))
            return true;
        UseDefaultTestSky(pName);
        return Exists(pName->zSkyPath);
    }
    // A test level is accepted without its sky; the emptied name records that there is none.
    if (!Exists(pName->zSkyPath))
        pName->zSkyFile[0] = '\0';
    return true;
}

bool LoadSky(INT32 iLevel, LevelName* pName)
{
    const INT8 bWanted = WantedSky(iLevel);
    // Levels with the same sky index share the loaded sky world, so moving between two Vorrak
    // floors (both 1) returns here. The marker is unsigned and the table signed, hence the cast.
    if (s_ubLoadedSky != NO_SKY_LOADED && INT8(s_ubLoadedSky) == bWanted)
        return true;
    LevelName own;
    // A caller without a LevelName may pass null; the names are then worked out in a local record.
    if (pName == nullptr)
    {
        if (!LevelFilesExist(iLevel, &own))
        {
            DEBUG_MSG(FormatString("LoadSky: ERROR - LevelFilesExist failed for level %d", iLevel));
            return false;
        }
        pName = &own;
    }
    UnloadSky();
    ResetSky();
    // The old sky is already gone at this point, so a level without one shows none. The marker
    // stays at NO_SKY_LOADED, and the next level that wants a sky builds it.
    if (bWanted == NO_SKY)
        return true;
    World* pSky = CreateWorld();
    if (pSky == nullptr)
        return false;
    // Registered before loading, so if LoadWorld fails the half-built world is still reachable and
    // the next UnloadSky destroys it.
    SetSkyWorld(pSky);
    if (!LoadWorld(pSky, pName->zSkyFile, pName->zSkyDirectory, pName->zSkyBitmapDirectory, false))
    {
        DEBUG_MSG(FormatString("LoadSky: ERROR - LoadWorld/Sky for level %d failed", iLevel));
        return false;
    }
    CutExtension(pName->zSkyFile);
    FinishSkyWorld(pSky);
    // Set last, after everything succeeded. An earlier failure leaves NO_SKY_LOADED, so the next
    // LoadSky tries again and does not take the sky for loaded.
    s_ubLoadedSky = UINT8(bWanted);
    return true;
}

bool UnloadSky()
{
    World* pSky = GetSkyWorld();
    // Unregistered before it is destroyed, so GetSkyWorld cannot hand out a world that is being
    // torn down.
    SetSkyWorld(nullptr);
    if (pSky != nullptr)
        DestroyWorld(pSky);
    s_ubLoadedSky = NO_SKY_LOADED;
    return true;
}

UINT8 LoadedSkyIndex()
{
    return s_ubLoadedSky;
}

void LevelPlaylist(INT32 iLevel, char* zOut, UINT32 uiCapacity)
{
    // The default goes in first, so each early way out leaves a usable playlist. The path with its
    // directory serves the existence check alone; the caller gets a bare name such as
    // Belmora2.MPL.
    FormatText(zOut, uiCapacity, "%s", DEFAULT_PLAYLIST);
    if (!IsTableLevel(iLevel))
        return;
    char zPath[sizeof(LevelName::zPath)];
    FormatText(zPath, sizeof(zPath), "Data\\Music\\%s.MPL", gLevelInfo[iLevel].zFile);
    if (Exists(zPath))
        FormatText(zOut, uiCapacity, "%s.MPL", gLevelInfo[iLevel].zFile);
}

void StartLevelMusic(INT32 iFlag1, INT32 iFlag2)
{
    char zPlaylist[sizeof(LevelInfo::zFile) + 8];
    LevelPlaylist(gStatus.iCurrentLevel, zPlaylist, sizeof(zPlaylist));
    PlayMusic(zPlaylist, iFlag1, iFlag2);
    UpdateMusic();
}

// Loads a level into a new world and enters it, or with fRestore puts a saved game back. The two
// checks at the start fail before anything is torn down; after them the old world is destroyed, so
// a later failure leaves no previous level to return to.
bool LoadLevel(INT32 iLevel, INT32 iEntry, bool fRestore)
{
    // 1, 2: the level and its files.
    iLevel = ResolveCampLevel(iLevel);
    if (!IsKnownLevel(iLevel))
    {
        DEBUG_MSG(FormatString("LoadLevel: ERROR - level %d is not a level", iLevel));
        return false;
    }
    LevelName name;
    if (!LevelFilesExist(iLevel, &name))
    {
        DEBUG_MSG(FormatString("LoadLevel: ERROR - LevelFilesExist failed for level %d", iLevel));
        return false;
    }
    // 3: a new empty world.
    DisableFog();
    if (World* pOld = GetWorld(); pOld != nullptr)
    {
        SetWorld(nullptr);
        DestroyWorld(pOld);
    }
    ReleaseLevelTextures();
    InvalidateTextureCache();
    World* pWorld = CreateWorld();
    SetWorld(pWorld);
    if (pWorld == nullptr)
        return false;
    // 4, 5, 6: current level, music, sky.
    const INT32 iPrevious = gStatus.iCurrentLevel;
    // Must come before the music, because StartLevelMusic picks the playlist from
    // gStatus.iCurrentLevel and not from an argument.
    gStatus.iCurrentLevel = iLevel;
    StartLevelMusic(1, 1);
    if (!LoadSky(iLevel, &name))
        return false;
    // 7, 8: the lists and the level world.
    InitMonsterLists();
    GetCombatServices().RestartMonsterGroupPass();
    InitItemLists();
    // Numbering starts again at 1 before the world is read.
    gStatus.uiNextTriggerID = FIRST_TRIGGER_ID;
    DEBUG_MSG("Loading level...");
    if (!LoadWorld(pWorld, name.zFile, name.zDirectory, name.zBitmapDirectory, true))
    {
        // Takes the index back, as this level did not load. When ChangeLevel is the caller that
        // value is NO_LEVEL, since the old level was unloaded first.
        gStatus.iCurrentLevel = iPrevious;
        DEBUG_MSG(FormatString("LoadLevel: ERROR - LoadWorld/Scene for level %d failed", iLevel));
        return false;
    }
    // LoadWorld was given the name with its extension; the bare name is needed below for the .SCF
    // file.
    CutExtension(name.zFile);
    // 9 to 11: camera light, automap, status, party.
    EnableCameraLight(false);
    ResetAutomapForLevel();
    LoadLevelStatusForLevel(iLevel);
    // Needs the loaded level, because the entry trigger and the floor under it are looked up
    // there.
    PlaceParty(iLevel, iEntry, fRestore);
    // 12: first visit.
    bool fFirstVisit = false;
    // The stored flag is set at once, so the later steps use the local fFirstVisit. Test levels
    // have no entry in LevelStats and count as visited before.
    if (IsTableLevel(iLevel) && gStatus.LevelStats[iLevel].fVisited == 0)
    {
        ResetGroupTimes();
        ReloadLeaderScripts();
        gStatus.LevelStats[iLevel].fVisited = 1;
        fFirstVisit = true;
    }
    // 13 to 16: sounds, walking, sky colours, scripts, NPCs.
    char zSounds[sizeof(LevelName::zPath)];
    FormatText(zSounds, sizeof(zSounds), "%s\\%s.%s", name.zDirectory, name.zFile, "SCF");
    LoadAmbientSoundList(zSounds);
    // Walking comes back on when it was switched off (flying, a camera
    // path); a party that stands on the floor keeps walking.
    if (gfWalkMode == 0)
        ToggleMovementOption();
    gfCameraPathPlaying = 0;
    SetupLevelEnvironment();
    BindLevelFunctions(iLevel);
    BindTriggerNPCs();
    // A level starts with the placement editor's cube display off.
    ShowAllCubes(false);
    UpdatePartyMods();
    // 17, 18: entering, or a restored game's lure.
    if (!fRestore)
        EnterLevelEvents(iLevel, fFirstVisit);
    else if (void* pLure = GetCombatServices().FindActiveLureEffect(); pLure != nullptr)
        GetCombatServices().RunLureEffect(pLure);
    // 19, 20.
    if (fFirstVisit)
    {
        // Hangs on fFirstVisit alone, so it also runs when a restored game opens a level not yet
        // marked as visited.
        RerollMonsterStats();
        ReinitWorldItems();
    }
    InvalidateVisibility();
    UpdatePendingVisibility();
    FreeMeshReadBuffers();
    // Cleared at the very end: a load that fails earlier leaves the request pending.
    s_fReloadLevel = false;
    return true;
}

// Leaves the current level in a fixed order: combat ends, the status is saved while items and
// monsters still exist, then the lists, the world and its textures go. The sky world is not
// touched, so LoadSky can reuse it.
bool UnloadLevel(const char* zSaveDirectory)
{
    const INT32 iLevel = gStatus.iCurrentLevel;
    if (gXStatus.fCombatMode != 0)
        EndCombat();
    // Records when the party left, in game seconds. Test levels have no LevelStats entry to write
    // to.
    if (IsTableLevel(iLevel))
        gStatus.LevelStats[iLevel].uiTimeLastLeft = gStatus.uiGameSeconds;
    RenderDuringTeardown();
    UpdateNPCMoves();
    RenderDuringTeardown();
    // zSaveDirectory acts as a switch: null or empty skips saving, any other text saves to
    // CURRENT_GAME_PATH. A failed save is logged and the unload goes on.
    if (zSaveDirectory != nullptr && zSaveDirectory[0] != '\0' &&
        !SaveLevelStatus(CURRENT_GAME_PATH))
        DEBUG_MSG("UnloadLevel: ERROR - SaveLevelStatus failed");
    // A load that stopped before the lists were made leaves none to release.
    if (gXStatus.plsMonsterList != nullptr)
    {
        // Failing here or at the monsters returns with the world and iCurrentLevel still in place,
        // and ChangeLevel then does not start a load.
        if (!ReleaseItemLists())
        {
            DEBUG_MSG("UnloadLevel: ERROR - ReleaseItemLists failed");
            return false;
        }
        RenderDuringTeardown();
        if (!ReleaseMonsterLists())
        {
            DEBUG_MSG("UnloadLevel: ERROR - ReleaseMonsterLists failed");
            return false;
        }
        RenderDuringTeardown();
    }
    FreeAllCubes();
    ClearSearchables();
    RenderDuringTeardown();
    Reset3DCursorDistance();
    DisableFog();
    if (World* pWorld = GetWorld(); pWorld != nullptr)
    {
        SetWorld(nullptr);
        DestroyWorld(pWorld);
    }
    ReleaseLevelTextures();
    RenderDuringTeardown();
    DisableFog();
    gStatus.iCurrentLevel = NO_LEVEL;
    // The fog nodes and the sun lights the level held.
    ReleaseFogNodes();
    ResetRegionTracking();
    RenderDuringTeardown();
    return true;
}

bool ChangeLevel(INT32 iLevel, INT32 iEntry)
{
    // Staying in the same level with entry -1 is a reload. It has to be decided before
    // UnloadLevel, which sets iCurrentLevel to NO_LEVEL.
    const bool fReload = iEntry == -1 && iLevel == gStatus.iCurrentLevel;
    float heading[6] = {};
    float pitch[6] = {};
    float position[3] = {};
    if (fReload)
    {
        // Read now because UnloadLevel destroys the world that holds the position. LoadLevel would
        // place the party by the view stored in gStatus; the values kept here are put back over it
        // afterwards.
        GetGDCameraAngles(heading, pitch);
        GetWorldCameraPosition(GetWorld(), position);
    }
    // With no level current there is nothing to unload. The argument is not empty, so leaving a
    // level this way stores its status.
    if (gStatus.iCurrentLevel != NO_LEVEL && !UnloadLevel(SAVES_DIRECTORY_ARGUMENT))
    {
        DEBUG_MSG("ChangeLevel: ERROR - UnloadLevel failed");
        return false;
    }
    if (!LoadLevel(iLevel, iEntry, false))
    {
        DEBUG_MSG(FormatString("ChangeLevel: ERROR - LoadLevel %d failed", iLevel));
        return false;
    }
    if (fReload)
    {
        SetGDCameraAngles(heading, pitch, nullptr);
        SetWorldCameraPosition(GetWorld(), position);
    }
    return true;
}

INT32 TranslateStringToLevel(const char* zKey)
{
    if (zKey == nullptr)
        return -1;
    for (INT32 i = 0; i < LEVEL_COUNT; ++i)
    {
        // Case is ignored, so arn finds row 0. The first match decides: if its files are missing
        // the result is -1 and no later row is tried.
        if (strcasecmp(zKey, gLevelInfo[i].zKey) != 0)
            continue;
        if (gLevelInfo[i].zDirectory[0] == '\0' || gLevelInfo[i].zFile[0] == '\0')
        {
            DEBUG_MSG(FormatString(
                "TranslateStringToLevel: ERROR - Level info not defined for level %d", i));
            return -1;
        }
        LevelName name;
        if (!LevelFilesExist(i, &name))
        {
            DEBUG_MSG(FormatString(
                "TranslateStringToLevel: ERROR - LevelFilesExist failed for level %d", i));
            return -1;
        }
        return i;
    }
    DEBUG_MSG(FormatString("TranslateStringToLevel: ERROR - Invalid key string %s", zKey));
    return -1;
}

bool TranslateLevelToString(INT32 iLevel, char* zOut)
{
    if (!IsTableLevel(iLevel))
    {
        DEBUG_MSG(FormatString("TranslateLevelToString: ERROR - Invalid level index %d", iLevel));
        return false;
    }
    if (zOut == nullptr)
    {
        DEBUG_MSG("TranslateLevelToString: ERROR - must send a string");
        return false;
    }
    // Copies the whole key field, so zOut must have room for sizeof(LevelInfo::zKey) bytes; there
    // is no capacity argument to check against.
    std::memcpy(zOut, gLevelInfo[iLevel].zKey, sizeof(LevelInfo::zKey));
    return true;
}

const char* GetLevelDirectory(INT32 iLevel)
{
    if (!IsTableLevel(iLevel))
    {
        DEBUG_MSG(FormatString("GetLevelDirectory: ERROR - Invalid level index %d", iLevel));
        return nullptr;
    }
    // Points into the constant table, so the caller must not free it.
    return gLevelInfo[iLevel].zDirectory;
}

INT32 GetCurrentLevel()
{
    return gStatus.iCurrentLevel;
}

INT32 GetLevelRegion(INT32 iLevel)
{
    // Uses the same camp substitution as LoadLevel. A result of 0 is not a sure sign of a bad
    // index, because rows such as CT2 hold region 0 themselves.
    iLevel = ResolveCampLevel(iLevel);
    return IsTableLevel(iLevel) ? gLevelInfo[iLevel].ubRegion : 0;
}

static_assert(LEVEL_DB_HAZARD_OFFSET >= LEVEL_DB_GENERATOR_OFFSET + 6 * 4 &&
                  LEVEL_DB_GENERATOR_VALUE_OFFSET + 4 <= LEVEL_DB_RECORD_SIZE,
              "the level's values lie after the generator limits, inside the record");

namespace
{
// The current level's LEVELS.DBS record, null without one.
const UINT8* CurrentLevelDatabaseRecord()
{
    const INT32 iLevel = gStatus.iCurrentLevel;
    // The database has its own record count, so a valid level can still lack a record. Both
    // readers below treat null as having no value.
    if (gpLevelDB == nullptr || iLevel < 0 ||
        static_cast<UINT32>(iLevel) >= gXStatus.uiLevelsInDatabase)
        return nullptr;
    return gpLevelDB[iLevel].ubData;
}
} // namespace

bool CurrentLevelHasHazard()
{
    const UINT8* pRecord = CurrentLevelDatabaseRecord();
    return pRecord != nullptr && GetLE32(pRecord + LEVEL_DB_HAZARD_OFFSET) != 0;
}

float CurrentLevelGeneratorValue()
{
    const UINT8* pRecord = CurrentLevelDatabaseRecord();
    if (pRecord == nullptr)
        return 0.0f;
    const float flValue = GetLEFloat(pRecord + LEVEL_DB_GENERATOR_VALUE_OFFSET);
    // Infinity, NaN, zero and negative numbers all become 0: a stored -2.5 reads as 0, while 2.5
    // passes through. Callers get a finite value that is not negative.
    return std::isfinite(flValue) && flValue > 0.0f ? flValue : 0.0f;
}

UINT8 GetLevelDisc(INT32 iLevel)
{
    return IsTableLevel(iLevel) ? gLevelInfo[iLevel].ubDisc : NO_DISC;
}

bool FindDiscDrive(char*, INT32)
{
    // No CD-ROM drive to search: the output stays untouched.
    return false;
}

bool IsLevelDiscMissing(INT32)
{
    return false;
}

INT32 FoundDiscNumber()
{
    return s_iFoundDisc;
}

UINT32 LevelSelectEntries(INT32* pLevels, UINT32 uiMax)
{
    UINT32 uiCount = 0;
    LevelName name;
    for (INT32 i = 0; i < TEST_LEVEL_COUNT && uiCount < uiMax; ++i)
    {
        // Lets a level be listed without its files when it belongs to a disc other than the one
        // found. With s_iFoundDisc at -1 this is false, and the files alone decide.
        const bool fOtherDisc = IsTableLevel(i) && s_iFoundDisc != -1 &&
                                gLevelInfo[i].ubDisc != NO_DISC &&
                                INT32(gLevelInfo[i].ubDisc) != s_iFoundDisc;
        if (LevelFilesExist(i, &name) || fOtherDisc)
            pLevels[uiCount++] = i;
    }
    return uiCount;
}

namespace
{
constexpr INT32 LEVEL_SELECT_X = 150;
constexpr INT32 LEVEL_SELECT_Y = 75;
constexpr INT32 LEVEL_SELECT_W = 320;
constexpr INT32 LEVEL_SELECT_H = 280;
constexpr const char* LEVEL_SELECT_BACKGROUND = "Data\\Dialogs\\DialogBackground.dvg";

// A table row under its display name, a test level under its file name.
std::u16string LevelSelectText(INT32 iLevel)
{
    if (IsTableLevel(iLevel))
    {
        const UINT32 uiText = gLevelNameText[iLevel];
        return LookUpGameText(uiText);
    }
    LevelName name;
    // Called for the names it fills in, so its result does not matter: a known level gets its file
    // name whether or not the file exists.
    LevelFilesExist(iLevel, &name);
    return NarrowToWide(name.zFile);
}
} // namespace

void* CreateLevelSelectDialog()
{
    InterfaceServices& ui = GetInterfaceServices();
    CDialog* pDialog = ui.dvListBoxCreate(u"Select Level:", LEVEL_SELECT_X, LEVEL_SELECT_Y,
                                          LEVEL_SELECT_W, LEVEL_SELECT_H, LEVEL_SELECT_BACKGROUND);
    if (pDialog == nullptr)
        return nullptr;
    INT32 levels[TEST_LEVEL_COUNT] = {};
    const UINT32 uiCount = LevelSelectEntries(levels, TEST_LEVEL_COUNT);
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        // The level index is stored with the line. Line and level differ once a level has been
        // left out of the list, so a choice must be read from the stored value.
        const INT32 iLine = ui.dvListBoxAddItem(pDialog, LevelSelectText(levels[i]).c_str(), levels[i]);
        if (levels[i] == GetCurrentLevel())
            ui.dvListBoxSetSelection(pDialog, iLine);
    }
    return pDialog;
}

float EntryCameraHeight(float flTriggerHeight, bool fFloorFound, float flFloor)
{
    if (!fFloorFound)
        return flTriggerHeight;
    const float flEye = flFloor + ENTRY_EYE_HEIGHT;
    // Stands the party on the floor when the trigger is near eye height above it, else trusts the
    // trigger. If eye height were 5 and the tolerance 2, a floor at 10 gives 15: a trigger at 16
    // yields 15, one at 20 stays at 20. A difference equal to the tolerance still takes the floor.
    return std::fabs(flEye - flTriggerHeight) > ENTRY_FLOOR_TOLERANCE ? flTriggerHeight : flEye;
}

void RequestLevelReload()
{
    // Sets the flag and nothing more; whoever polls LevelReloadRequested does the reload, and a
    // successful LoadLevel clears it.
    s_fReloadLevel = true;
}

bool LevelReloadRequested()
{
    return s_fReloadLevel;
}

// Resets the markers and destroys nothing. A sky world that still exists stays registered until
// the next LoadSky, which now finds no match and unloads it first.
void ResetLevelState()
{
    s_ubLoadedSky = NO_SKY_LOADED;
    s_iFoundDisc = -1;
    s_fReloadLevel = false;
}
