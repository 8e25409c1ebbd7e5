#include "demo/DemoMonsters.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "fixtures/MonsterFileWriter.h"
#include "platform/ImageWriters.h"

namespace
{
// The steering constants the game's path finder reads at each level load.
constexpr const char* PATH_PARAMS_TEXT = "# creature steering\n"
                                         "ACCELERATION_FACTOR 3.0\n"
                                         "ANGULAR_ACCEL_FACTOR 2.0\n"
                                         "ANGULAR_DECEL_FACTOR 0.5\n"
                                         "PREDICTION_TIME 1.0\n"
                                         "APPROACH_SLOW_TIME 1.0\n"
                                         "APPROACH_RUN_TIME 8.0\n"
                                         "APPROACH_RUN_RATE 2.0\n"
                                         "PATH_PREDICTION_TIME 1.0\n"
                                         "GROUP_REPULSION_FACTOR 1.0\n"
                                         "PARTY_BOUNDARY_RADIUS 2.0\n"
                                         "OBSTACLE_STEER_FACTOR 2.0\n"
                                         "OBSTACLE_BRAKE_FACTOR 0.3\n"
                                         "MIN_ANIMATION_RATE 0.5\n"
                                         "FLY_SWIM_MIN_ANIM_RATE 0.9\n";

// The goblin's standing orders: it keeps watch where it stands and looks
// about now and then; the monster AI sends it after the party it sees and to
// the place of a noise it hears.
constexpr const char* GOBLIN_SCRIPT_TEXT = "* the goblin keeps watch\n"
                                           "BEGINORDERS\n"
                                           "LOOKABOUT 20 3000\n"
                                           "ENDORDERS\n";

// ---- the signs above monsters: target triangles, spell icons, blood
struct SignColour
{
    const char* zName;
    UINT8 ubRed, ubGreen, ubBlue;
};
constexpr SignColour TRIANGLES[] = {
    {"TriRed", 220, 40, 40},    {"TriGreen", 40, 200, 60},   {"TriPurple", 150, 60, 200},
    {"TriBlue", 50, 90, 230},   {"TriOrange", 240, 140, 30}, {"TriYellow", 240, 220, 40},
    {"TriPink", 240, 130, 190}, {"TriBrown", 140, 90, 40},
};
// One icon a name (some names serve several icon numbers).
constexpr const char* SPELL_ICON_NAMES[] = {
    "Hexed",          "Diseased",       "Irritated",   "Nauseated",       "Slowed",
    "Afraid",         "Poisoned",       "Silenced",    "Insane",          "Blind",
    "Turncoat",       "Webbed",         "Asleep",      "Paralyzed",       "Unconscious",
    "Wyrmlin_Breath", "Guardian_Angel", "Razor_Cloak", "Eye4Eye",         "Haste",
    "Super_Man",      "Body_Stone",     "Armor_Plate", "Enchanted_Blade", "Magic_Screen",
    "Missile_Shield", "Armor_Melt",     "Acid_Cloud",  "Toxic_Cloud",     "Fire_Storm",
    "Death_Cloud",    "Draining_Cloud", "Bless",       "Element_Shield",  "Soul_Shield",
    "Ring_Of_Fire",   "Charmed",        "Summoned",
};
constexpr UINT16 SIGN_SIDE = 32;

// A downward-pointing triangle (the point at the bottom) in the colour.
std::vector<UINT8> TriangleImage(const SignColour& c)
{
    std::vector<UINT8> pixels;
    for (UINT16 y = 0; y < SIGN_SIDE; ++y)
        for (UINT16 x = 0; x < SIGN_SIDE; ++x)
        {
            // Rows from the top: full width at the top, a point at the bottom.
            const float flHalf = (SIGN_SIDE - 1 - y) * 0.5f;
            const bool fInside = std::fabs(x - (SIGN_SIDE - 1) * 0.5f) <= flHalf;
            pixels.insert(pixels.end(), {c.ubRed, c.ubGreen, c.ubBlue, UINT8(fInside ? 255 : 0)});
        }
    return WriteTarga32(SIGN_SIDE, SIGN_SIDE, pixels);
}

// A round badge whose colour comes from the icon's number.
std::vector<UINT8> IconImage(size_t uiIndex)
{
    const UINT8 ubRed = UINT8(80 + (uiIndex * 53) % 170);
    const UINT8 ubGreen = UINT8(80 + (uiIndex * 97) % 170);
    const UINT8 ubBlue = UINT8(80 + (uiIndex * 31) % 170);
    constexpr float CENTRE = (SIGN_SIDE - 1) / 2.0f;
    std::vector<UINT8> pixels;
    for (UINT16 y = 0; y < SIGN_SIDE; ++y)
        for (UINT16 x = 0; x < SIGN_SIDE; ++x)
        {
            const float flR = std::hypot(x - CENTRE, y - CENTRE) / CENTRE;
            const bool fRim = flR > 0.8f && flR <= 1.0f;
            const UINT8 ubAlpha = flR <= 1.0f ? 255 : 0;
            pixels.insert(pixels.end(), {UINT8(fRim ? 255 : ubRed), UINT8(fRim ? 255 : ubGreen),
                                         UINT8(fRim ? 255 : ubBlue), ubAlpha});
        }
    return WriteTarga32(SIGN_SIDE, SIGN_SIDE, pixels);
}

// A small soft red drop.
std::vector<UINT8> BloodImage()
{
    constexpr UINT16 SIDE = 8;
    constexpr float CENTRE = (SIDE - 1) / 2.0f;
    std::vector<UINT8> pixels;
    for (UINT16 y = 0; y < SIDE; ++y)
        for (UINT16 x = 0; x < SIDE; ++x)
        {
            const float flR = std::hypot(x - CENTRE, y - CENTRE) / CENTRE;
            pixels.insert(pixels.end(), {150, 10, 10, UINT8(std::max(0.0f, 1.0f - flR) * 255.0f)});
        }
    return WriteTarga32(SIDE, SIDE, pixels);
}

DemoFile TextFile(const char* zPath, const char* zText)
{
    const std::string text = zText;
    return {zPath, std::vector<UINT8>(text.begin(), text.end())};
}
} // namespace

std::vector<DemoFile> BuildDemoMonsterFiles()
{
    std::vector<DemoFile> files;
    fixtures::MonsterFilesSpec spec = fixtures::DemoMonsterSpec(DEMO_MONSTER_GRAPHICS);
    spec.lines.push_back(std::string("script ") + DEMO_MONSTER_GRAPHICS + ".msf");
    for (auto& [path, bytes] : fixtures::MonsterFiles(spec))
        // The demo draws its own softer shadow texture.
        if (path != fixtures::MONSTER_SHADOW_TEXTURE_PATH)
            files.push_back({path, std::move(bytes)});
    // The figures of the demo's people (Tobin, the warden) are built as the
    // goblin's is, under names of their own.
    for (const char* zFigure : DEMO_NPC_GRAPHICS)
        for (auto& [path, bytes] : fixtures::MonsterFiles(fixtures::DemoMonsterSpec(zFigure)))
            if (path != fixtures::MONSTER_SHADOW_TEXTURE_PATH)
                files.push_back({path, std::move(bytes)});
    files.push_back(TextFile("Data\\Monsters\\pathparms.txt", PATH_PARAMS_TEXT));
    files.push_back(TextFile("Data\\Monsters\\Scripts\\goblin.msf", GOBLIN_SCRIPT_TEXT));
    for (const SignColour& c : TRIANGLES)
        files.push_back(
            {std::string("Data\\Monsters\\Bitmaps\\") + c.zName + ".tga", TriangleImage(c)});
    for (size_t i = 0; i < std::size(SPELL_ICON_NAMES); ++i)
        files.push_back(
            {std::string("Data\\Icons\\MonsterSpells\\") + SPELL_ICON_NAMES[i] + "_A.TGA",
             IconImage(i)});
    files.push_back({"Data\\Monsters\\Bitmaps\\BloodParticle.tga", BloodImage()});
    return files;
}
