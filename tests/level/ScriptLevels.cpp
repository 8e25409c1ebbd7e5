#include "ScriptLevels.h"

#include <algorithm>
#include <memory>
#include <sstream>

#include "demo/DemoLevel.h"
#include "demo/DemoLevels.h"
#include "fixtures/Fixtures.h"
#include "level/Levels.h"

namespace scriptlevels
{
namespace
{
// The room: x and z from -5 to 40 metres, the party enters above the origin.
constexpr float ROOM_LOW = -5.0f, ROOM_HIGH = 40.0f;
// Triggers fill rows of fifteen, at x = 0 to 28. Rows start at z = 30 and step by 2, so five of
// them fit in front of the wall at 40.
constexpr int TRIGGERS_PER_ROW = 15;
// Neighbours stand 2 m apart and two radii make 0.6 m, so standing in one trigger never touches
// the next.
constexpr float TRIGGER_SPACING = 2.0f, TRIGGER_ROW_Z = 30.0f, TRIGGER_RADIUS = 0.3f;
// The longest prop list has ten names, which puts its last door at x = 27, still inside the room.
constexpr float DOOR_SPACING = 3.0f, DOOR_ROW_Z = 15.0f;
constexpr INT32 NO_ACTION = 0;

// The source's names are single words: a space travels as this stand-in
// and is restored once the source is read.
constexpr char SPACE_STAND_IN = '~';

std::string SourceWord(const char* zName)
{
    std::string word = zName;
    std::replace(word.begin(), word.end(), ' ', SPACE_STAND_IN);
    return word;
}

// Works in place on the parsed name, so the built level carries the spelling that the scripts look
// up.
void RestoreSpaces(std::string* pName)
{
    std::replace(pName->begin(), pName->end(), SPACE_STAND_IN, ' ');
}

// The trigger positions along the far wall, well away from the entry.
std::string TriggerLine(const char* zName, size_t uiIndex)
{
    // Index 17 gives column 2 and row 1, so x = 4 and z = 32. Remainder and quotient are taken as
    // integers before the cast, which keeps every trigger on the grid.
    std::ostringstream line;
    line << "trigger " << SourceWord(zName) << ' ' << NO_ACTION << ' '
         << TRIGGER_SPACING * float(uiIndex % TRIGGERS_PER_ROW) << " 2 "
         << TRIGGER_ROW_Z + TRIGGER_SPACING * float(uiIndex / TRIGGERS_PER_ROW) << ' '
         << TRIGGER_RADIUS << '\n';
    return line.str();
}

// Indexes the level table directly, so iLevel must be one of its rows.
std::string LevelPath(INT32 iLevel)
{
    const LevelInfo& row = gLevelInfo[iLevel];
    return std::string("Levels\\") + row.zDirectory + "\\" + row.zFile;
}

// Keeps the trailing backslash, so a file name can be appended directly. Without any backslash,
// rfind gives npos, adding 1 wraps to 0, and the result is empty.
std::string FolderOf(const std::string& path)
{
    return path.substr(0, path.rfind('\\') + 1);
}

std::string HostPath(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// Returns false, with *pError passed on to the parser, as soon as the source does not parse.
// Nothing has been written for the level by then.
bool WriteLevel(const fixtures::TempDir& dir, const LevelPlan& plan, std::string* pError)
{
    DemoLevelSource level;
    if (!ParseDemoLevelSource(LevelSource(plan), "level " + std::to_string(plan.iLevel), &level,
                              pError))
        return false;
    // Must come before the files are built, since they are made from these names.
    for (DemoTrigger& trigger : level.triggers)
        RestoreSpaces(&trigger.name);
    for (DemoDoor& door : level.doors)
        RestoreSpaces(&door.name);
    const INT8 bSky = gLevelInfo[plan.iLevel].bSky;
    for (DemoFile& file : BuildDemoLevelFiles(level))
    {
        // The demo's sky level takes the name of the level table's sky.
        const std::string defaultSky = FolderOf(level.levelPath) + DEMO_SKY_NAME + ".lvl";
        if (file.gamePath == defaultSky)
        {
            // A negative sky number means the level has no sky, so the demo's sky file is left
            // out.
            if (bSky < 0)
                continue;
            file.gamePath = FolderOf(level.levelPath) + gSkyNames[bSky] + ".lvl";
        }
        dir.WriteFile(HostPath(file.gamePath), file.bytes);
    }
    return true;
}
} // namespace

std::string LevelSource(const LevelPlan& plan)
{
    std::ostringstream text;
    text << "level " << LevelPath(plan.iLevel) << '\n'
         << "image wall.tga brick 90 90 110\n"
         << "image floor.tga tiles 70 70 80\n"
         << "image door.tga stripes 130 80 40\n"
         << "image sky.tga clouds 60 60 90\n"
         << "texture wall wall.tga\ntexture floor floor.tga\ntexture door door.tga\n";
    const float lo = ROOM_LOW, hi = ROOM_HIGH;
    // Each wall starts at the corner where the last one ended: (-5,-5), (40,-5), (40,40), (-5,40)
    // and back, which closes the room.
    text << "floor floor " << lo << ' ' << lo << ' ' << hi << ' ' << hi << " 0\n"
         << "wall wall " << lo << ' ' << lo << ' ' << hi << ' ' << lo << " 0 4\n"
         << "wall wall " << hi << ' ' << lo << ' ' << hi << ' ' << hi << " 0 4\n"
         << "wall wall " << hi << ' ' << hi << ' ' << lo << ' ' << hi << " 0 4\n"
         << "wall wall " << lo << ' ' << hi << ' ' << lo << ' ' << lo << " 0 4\n";
    // The index sets the grid place, so reordering a plan's names moves its triggers.
    for (size_t i = 0; i < plan.triggers.size(); ++i)
        text << TriggerLine(plan.triggers[i], i);
    for (size_t i = 0; i < plan.props.size(); ++i)
        text << "door door " << DOOR_SPACING * float(i) << ' ' << DOOR_ROW_Z << " 0 1.5 2 90 "
             << SourceWord(plan.props[i]) << '\n';
    for (const Position& p : plan.positions)
        text << "position " << SourceWord(p.zName) << ' ' << p.x << ' ' << p.y << ' ' << p.z
             << '\n';
    text << "light Sun 20 60 20 0.8 0.8 0.9 400\nsky sky\n";
    return text.str();
}

// Failure is remembered too: later calls do not try again but return the same empty path. The
// returned reference stays valid until the statics are destroyed at program exit.
const std::string& CompiledDirectory(std::string* pError)
{
    static std::unique_ptr<fixtures::TempDir> s_pDir;
    static std::string s_path;
    static std::string s_error;
    if (s_pDir == nullptr)
    {
        s_pDir = std::make_unique<fixtures::TempDir>();
        bool fWritten = true;
        // After the first failure the && skips the remaining plans, so s_error still describes the
        // level that failed first.
        for (const LevelPlan& plan : LevelPlans())
            fWritten = fWritten && WriteLevel(*s_pDir, plan, &s_error);
        if (fWritten && CompileDemoLevels(s_pDir->Path(), &s_error))
            s_path = s_pDir->Path().string();
    }
    // Copied on every call, so a caller that comes after a failed first call still learns the
    // reason. Null is accepted.
    if (pError != nullptr)
        *pError = s_error;
    return s_path;
}

// One name may serve as both trigger and position, as in the plan of level 21, because the two
// become separate lines of the source.
const std::vector<LevelPlan>& LevelPlans()
{
    static const std::vector<LevelPlan> s_plans = {
        {0,
         {"ChaosVeshari",
          "Maddglaven",
          "CMbox",
          "AstralLuminae",
          "BallSlot",
          "Flightrecordertrigger",
          "ULLspawn",
          "Glavenholo",
          "GlavenFrontDoor",
          "YellowButton",
          "Vaultalarmdoor",
          "GenVault-2-door",
          "ARN11",
          "El1-TopButtons",
          "El1-BottomButtons",
          "Elevator-1",
          "Elevator-02",
          "El1-TopGateC",
          "El1-BottomGateC",
          "El-02TopDoorCollide",
          "El-02BottomDoorCollide",
          "ScannerDoor"},
         {"Exitbutton", "RedButton", "GreenButton", "LazerScanner", "El1-Lift", "El1-TopGate",
          "El1-BottomGate", "El-02Lift", "El-02TopDoor", "El-02BottomDoor"},
         {}},
        {1,
         {"RampUp", "ChaosATrigger", "ChaosBTrigger", "LifeATrigger", "LifeBTrigger",
          "KnowATrigger", "KnowBTrigger", "Path1Camera", "Shaker"},
         {},
         {}},
        {5,
         {"MR109", "F-Handlock", "ButtonKorvath", "ButtonKzeth", "ButtonRift", "ButtonMaten",
          "WireTrigger", "Controller", "Dial-A", "Dial-B", "Dial-C", "Gas-Switch",
          "J-Doorcontroller", "HarrowBook", "MR111"},
         {},
         {{"ANTRHACAX1", 10, 0, 5}, {"ANTRHACAX2", 12, 0, 5}}},
        {6,
         {"Arrowtraptrigger", "Spikeballtrigger", "DoorBolt", "DummyLever", "Dummy", "PerfumeBox",
          "StoneIdol", "BlueFlowers", "SquisherControls", "DoorControls"},
         {"Squisher-3", "Squisher-4"},
         {}},
        {8,
         {"roach_trigger", "spider_trigger", "Bartrigger", "Textforbar", "Coffinlide", "Coffinlidg",
          "wheel_star"},
         {},
         {{"location_roach01", 10, 0, 5}, {"location_roach02", 12, 0, 5}}},
        {9, {"bell_button", "bellringswitch", "micro_door2"}, {"dial1"}, {}},
        {13,
         {"_VOC_EWAXXTRAIN", "_VOC_EWAXXLIFT3", "_VOC_EWAXXTOPDOOR1", "_VOC_EWAXXOFFICER1",
          "_VOC_EWAXXOFFICER2", "triggerPlaneLaserAlarm", "triggerPlaneLaserAlarm01", "accessHatch",
          "wiringMalfunction"},
         {"redwire", "bluewire", "yellowwire"},
         {}},
        {14,
         {"_VOC_EWAXXLIFT1", "crank", "Security Button", "VOC_EWAXXSENTRYtrig",
          "ewaxxdoortrigger03", "dummytrigger"},
         {"flag"},
         {}},
        {16, {"prisondoor06", "prisondoor04", "prisondoor03"}, {"AwayCampChest"}, {}},
        {18,
         {"AltarBox", "platformtrigger", "platformtrigger01", "platformtrigger02", "RAM03", "RAM07",
          "RAM11"},
         {},
         {{"NP_Al-Vaelthor", 5, 0, 5}}},
        {19, {"AirBox", "DoorDone"}, {}, {}},
        {21,
         {"Fireantspawn", "Sexspawn", "Hotstuff", "Gate", "AshLock", "TimeDorado"},
         {},
         {{"Sexspawn", 5, 0, 5}}},
        {22,
         {"OrsaniChest01", "OrsaniChest02", "OrsaniChest03", "OrsaniChest04", "OrsaniChest05",
          "doortomb"},
         {},
         {}},
        {24,
         {"gas_trig_plane01", "gas_trig_plane02", "gas_trig_plane03", "gas_trig_plane04",
          "gas_trig_plane05", "gas_trig_plane06", "gas_trig_plane07", "oil_pool", "onelid",
          "fire_trig_plane01", "fire_trig_plane02", "fire_trig_plane03", "fire_trig_plane04",
          "fire_trig_plane05", "fire_trig_plane06", "fire_trig_plane07"},
         {},
         {}},
        {26,
         {"GoodaVine_A", "GoodaVine_B", "Meat_Maker", "Meat_Box", "Give_Zulu", "URN_Trigger_01",
          "URN_Trigger_02", "URN_Trigger_03", "URN_Trigger_04"},
         {},
         {{"NP_MysticalShaman", 8, 0, 8}}},
        {27, {"Liche"}, {}, {}},
        {36, {"Triangle", "Circle", "Square", "Star"}, {"ButtonBlocker"}, {}},
    };
    return s_plans;
}
} // namespace scriptlevels
