#pragma once
// The demo level: a readable description (tools/demo/data/levels/*.txt) of
// rooms, walls, floors, a door with its switch, invisible triggers, lights,
// fog and named positions, turned into
// the files the level editor would have exported for it: the editor level
// (.lvl), its collision data (.kgd), its region file (.cub), the textures
// drawn in code as Targa files and image lists in the level's Bitmaps
// folder, and a sky level beside it. The game's level compiler makes the
// run-time files from them (DemoLevels.h).

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/DemoData.h"
#include "platform/Types.h"

using DemoPoint = std::array<float, 3>;

// One triangle of the level mesh, in metres, its corners counter-clockwise
// seen from its front.
struct DemoTriangle
{
    std::array<DemoPoint, 3> corners;
    std::array<float, 6> uv{};
    UINT32 uiTexture = 0;
    bool fSolid = true; // goes into the collision data
    bool fFloor = false;
    // The footstep sounds of a floor: its acoustic environment and surface
    // (0 none; the game's footstep names are numbered so).
    UINT8 ubAcoustics = 0;
    UINT8 ubFloorSound = 0;
};

struct DemoImage
{
    std::string name;
    std::string pattern;
    std::array<UINT8, 3> colour{};
    UINT8 ubAlpha = 255; // below 255: a see-through image with an alpha channel
};

struct DemoAnimation
{
    std::string name;
    std::vector<std::string> frames;
};

struct DemoTexture
{
    std::string name;
    std::string file;
};

struct DemoDoor
{
    UINT32 uiTexture = 0;
    float x = 0, z = 0, y = 0;
    float flWidth = 0, flHeight = 0;
    float flAngle = 0; // degrees it swings open by
    // A named door: the prop and its switch both take the name (level
    // scripts find them so); unnamed doors are numbered.
    std::string name;
    // A gate's switch is not clickable: only another trigger (a lever)
    // fires it.
    bool fClickable = true;
};

// The props the party works by clicking: a lever that throws and fires a
// target trigger (a gate), a wall switch that toggles a light, and a chest
// whose lid opens on a treasure rolled from a named drop table.
enum class DemoPropKind
{
    Lever,
    Switch,
    Chest,
};
struct DemoProp
{
    DemoPropKind kind = DemoPropKind::Lever;
    UINT32 uiTexture = 0;
    float x = 0, z = 0, y = 0;
    std::string name;   // the prop and its trigger
    std::string target; // the gate (lever), the light (switch), the drop table (chest)
};

struct DemoLight
{
    std::string name;
    DemoPoint position{};
    DemoPoint colour{};
    float flRange = 0;
};

// An invisible trigger: a ring about a point that fires its action when the
// party's eye comes within the radius and lets go when it leaves.
inline constexpr INT32 DEMO_LAST_TRIGGER_ACTION = 75;
struct DemoTrigger
{
    std::string name;
    INT32 iAction = 0;
    DemoPoint position{};
    float flRadius = 0;
    // A trigger box: the level compiler makes the box (x0 y0 z0 x1 y1 z1)
    // an environment of the collision data, in which gravity is turned by
    // the radius, as strength, toward the outward side of one face.
    bool fBox = false;
    float afBox[6] = {};
    UINT16 usDirection = 0; // the box triangle that points the push
    // What the action works on: a level exit's destination (a level key
    // and a two-digit entry, "SPF01"), else empty.
    std::string recipients;
};
// The faces of a trigger box in the order its triangles are written, two
// triangles each.
inline constexpr const char* DEMO_BOX_SIDES[6] = {"west", "east", "down", "up", "south", "north"};

struct DemoNamedPosition
{
    std::string name;
    DemoPoint position{};
};

// The switch every door carries: clicking the door toggles it.
inline constexpr INT32 DEMO_DOOR_SWITCH_ACTION = 44;
// The actions of the other props and of a level exit.
inline constexpr INT32 DEMO_LIGHT_SWITCH_ACTION = 4;
inline constexpr INT32 DEMO_CHEST_ACTION = 3;
inline constexpr INT32 DEMO_LEVEL_EXIT_ACTION = 52;
inline constexpr INT32 DEMO_DOOR_SWITCH_RADIUS = 3; // metres
inline std::string DemoDoorName(size_t uiIndex)
{
    return "door" + std::to_string(uiIndex + 1);
}
inline std::string DemoDoorSwitchName(size_t uiIndex)
{
    return DemoDoorName(uiIndex) + "switch";
}
inline std::string DemoDoorName(const DemoDoor& door, size_t uiIndex)
{
    return door.name.empty() ? DemoDoorName(uiIndex) : door.name;
}
inline std::string DemoDoorSwitchName(const DemoDoor& door, size_t uiIndex)
{
    return door.name.empty() ? DemoDoorSwitchName(uiIndex) : door.name;
}

// A lock or a trap on a trigger of the level: the level's static status
// file carries it (the game rolls a lock's pins when it first loads).
inline constexpr INT32 DEMO_LOCK_MAX_PINS = 8;
inline constexpr INT32 DEMO_TRAP_MAX_LEVEL = 10;
struct DemoLock
{
    std::string trigger;
    bool fTrap = false;
    INT32 iValue = 0; // the pins of a lock, the level of a trap
    // The item that opens a lock at once when it is used on its trigger
    // (the demo's item name, blanks left out); empty for none.
    std::string key;
};

// A monster generator: an invisible point that makes a group from the
// named encounter table when the party is near but cannot see the spot. The
// level's static status file carries it.
inline constexpr size_t DEMO_GENERATOR_NAME_SIZE = 32;
struct DemoGenerator
{
    std::string name;
    DemoPoint position{};
    UINT8 ubChance = 100;  // percent an attempt
    UINT16 usPeriod = 100; // mean seconds between attempts
    std::string table;
};

// Monsters that stand in the level when it is first entered: a group of
// the species (named as the monster database names it, blanks left out)
// at the point, facing the heading (degrees). The level's static status file
// carries them, as the placement editor saves the groups it places; an NPC's
// species binds the NPC to its figure when the figure is placed.
inline constexpr UINT32 DEMO_MAX_GROUP_SIZE = 9;
struct DemoMonsterPlacement
{
    std::string species;
    DemoPoint position{};
    float flHeading = 0; // degrees
    UINT32 uiCount = 1;
};

// The footstep names of the game: acoustic environments 0 to 9 and floor
// surfaces 0 to 17 (those walked on; the climbing and swimming ones follow).
inline constexpr const char* DEMO_FOOTSTEP_ENVIRONMENTS[] = {
    "None",      "SmallCave", "MediumCave",   "LargeCave",      "SmallRoom",
    "MediumRoom", "LargeRoom", "OutdoorsFlat", "OutdoorsCanyon", "None"};
inline constexpr const char* DEMO_FOOTSTEP_SURFACES[] = {
    "None",       "Gritty",    "Grass", "Stone",  "ShallowWater", "CreakyWood",
    "SolidWood",  "HollowWood", "Metal", "Gravel", "RoughStone",   "Marble",
    "Mud",        "Sand",      "Leaves", "Snow",  "Carpet",       "Magic"};

struct DemoLevelSource
{
    std::string levelPath; // game path without extension, "Levels\Spare14\Spare14"
    std::vector<DemoImage> images;
    std::vector<DemoAnimation> animations;
    std::vector<DemoTexture> textures;
    std::vector<DemoTriangle> triangles;
    std::vector<DemoDoor> doors;
    std::vector<DemoProp> props;
    std::vector<DemoLight> lights;
    std::vector<DemoTrigger> triggers;
    std::vector<DemoLock> locks;
    std::vector<DemoGenerator> generators;
    std::vector<DemoMonsterPlacement> monsters;
    // The footsteps that the floors read next take (the "footsteps" line).
    UINT8 ubFootstepAcoustics = 0;
    UINT8 ubFootstepSurface = 0;
    bool fFog = false;
    float flFogStart = 0, flFogEnd = 0, flViewDistance = 0;
    std::vector<DemoNamedPosition> positions;
    std::vector<std::string> patrol; // named positions, in route order
    std::vector<std::array<float, 6>> regions;
    std::string skyTexture;
};

// Reads a level description; false with the file, line and reason in
// *pError when a line does not parse or names what is not defined.
bool ReadDemoLevelSource(const std::filesystem::path& path, DemoLevelSource* pLevel,
                         std::string* pError);
// The same from the text itself; `name` stands for the file in messages.
bool ParseDemoLevelSource(const std::string& text, const std::string& name, DemoLevelSource* pLevel,
                          std::string* pError);

// The editor files of the level (.lvl, .kgd, .cub), its images and image
// lists, and the sky level (the level table's sky name in the level's
// folder), under their game paths.
std::vector<DemoFile> BuildDemoLevelFiles(const DemoLevelSource& level);
std::vector<UINT8> DemoEditorLevelBytes(const DemoLevelSource& level);
std::vector<UINT8> DemoCollisionBytes(const DemoLevelSource& level);
std::vector<UINT8> DemoRegionFileBytes(const DemoLevelSource& level);
inline constexpr const char* DEMO_LANTERN_CYCLE_PATH = "Data\\Monsters\\Lantern.mon";
// The cycle file of an animated lantern: four frames swaying at the finest
// level of detail with a warm light that travels with it.
std::vector<UINT8> DemoLanternCycleBytes();

// A solid box (six floats: minimum x, y, z, then maximum) seen from outside.
void AddDemoBlock(DemoLevelSource* pLevel, UINT32 uiTexture, const float* pflBox);

// The named position, null when the level has none of that name.
const DemoNamedPosition* FindDemoPosition(const DemoLevelSource& level, const std::string& name);

// The demo's level descriptions below the data directory, in name order.
std::vector<std::filesystem::path> DemoLevelSources(const std::filesystem::path& dataDirectory);

// The level table row the demo level takes, its folder and its sky.
inline constexpr INT32 DEMO_LEVEL_INDEX = 40;
inline constexpr const char* DEMO_LEVEL_PATH = "Levels\\Spare14\\Spare14";
inline constexpr const char* DEMO_SKY_NAME = "DefaultSky";
// The second level, reached through the hall's level exit: its table row,
// its folder and the entry the exit names.
inline constexpr INT32 DEMO_SECOND_LEVEL_INDEX = 41;
inline constexpr const char* DEMO_SECOND_LEVEL_PATH = "Levels\\Spare15\\Spare15";
