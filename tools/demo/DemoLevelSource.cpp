/*
 * Turns the plain text description of a level into a DemoLevelSource. Each line starts with a
 * keyword; ParseDemoLevelSource wraps the line in a LineReader and ReadLine picks the branch that
 * checks the values and appends the result to the level. Floors, ramps, walls, decals and blocks
 * become triangles at once, while doors, props, triggers and the like are kept as records. Order
 * in the text matters: textures, images and named positions must be declared above the lines that
 * use them, and footsteps affects just the geometry below it. The first bad line ends the parse
 * with its file name and line number in the error string.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <system_error>

#include "demo/DemoLevel.h"
#include "demo/DemoTexts.h"

namespace
{
// Texture coordinates repeat every 2 m.
constexpr float UV_METRES = 2.0f;

// Reads one line word by word. The read methods return false after storing a message, so callers
// can chain them with || and simply return false themselves; OptionalWord is the exception and
// reports nothing.
struct LineReader
{
    // Once an extraction fails, the stream stays failed and later reads get nothing. End relies on
    // this: after an OptionalWord that found no word it still returns true.
    std::istringstream words;
    std::string where;
    // Belongs to the caller and is written without a check, so it must not be null.
    std::string* pError;

    bool Fail(const std::string& reason)
    {
        *pError = where + ": " + reason;
        // Returning false here lets a caller write "return in.Fail(...)" in a single statement.
        return false;
    }
    bool Word(std::string* pWord)
    {
        if (words >> *pWord)
            return true;
        return Fail("a word is missing");
    }
    // Fills pValues in order and stops at the first bad one, so the array may be partly written on
    // failure. The caller's array must hold at least count floats.
    bool Floats(float* pValues, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            if (!(words >> pValues[i]) || !std::isfinite(pValues[i]))
                return Fail("a number is missing or not finite");
        return true;
    }
    bool Byte(UINT8* pValue)
    {
        // Read as an int because >> into a UINT8 would take a single character: "65" would store
        // the code of '6' and leave "5" behind. The int also allows the range check before
        // narrowing.
        int value = -1;
        if (!(words >> value) || value < 0 || value > 255)
            return Fail("a colour value must be 0 to 255");
        *pValue = static_cast<UINT8>(value);
        return true;
    }
    // The next word when there is one (an optional last word).
    bool OptionalWord(std::string* pWord) { return static_cast<bool>(words >> *pWord); }
    // Guards against surplus words, so that a line with one value too many is refused instead of
    // being cut short silently.
    bool End()
    {
        std::string rest;
        if (words >> rest)
            return Fail("unexpected \"" + rest + "\"");
        return true;
    }
};

// A quad a b c d (in order around it, counter-clockwise from the front) as
// two triangles, with texture coordinates given per corner.
void AddQuad(DemoLevelSource* pLevel, const std::array<DemoPoint, 4>& p,
             const std::array<std::array<float, 2>, 4>& uv, UINT32 uiTexture, bool fSolid,
             bool fFloor)
{
    // Both triangles share the diagonal from a to c and keep the winding of the quad, so they face
    // the same way.
    for (const auto& corners : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}})
    {
        DemoTriangle t;
        for (int i = 0; i < 3; ++i)
        {
            t.corners[i] = p[corners[i]];
            // The pairs lie flat in one array: corner 2 has its u in uv[4] and its v in uv[5].
            t.uv[2 * i] = uv[corners[i]][0];
            t.uv[2 * i + 1] = uv[corners[i]][1];
        }
        t.uiTexture = uiTexture;
        t.fSolid = fSolid;
        t.fFloor = fFloor;
        // Takes the footstep values in force at this moment. A later footsteps line leaves
        // triangles already added as they are.
        t.ubAcoustics = pLevel->ubFootstepAcoustics;
        t.ubFloorSound = pLevel->ubFootstepSurface;
        pLevel->triangles.push_back(t);
    }
}

// A floor from (x0 z0) to (x1 z1), rising along z from y0 to y1.
void AddFloor(DemoLevelSource* pLevel, UINT32 uiTexture, float x0, float z0, float x1, float z1,
              float y0, float y1)
{
    // The corners may come in either order. Sorting them keeps the winding below the same, so the
    // floor faces up in both cases.
    const float lx = std::min(x0, x1), hx = std::max(x0, x1);
    const float lz = std::min(z0, z1), hz = std::max(z0, z1);
    // The heights belong to z0 and z1 and have to follow them through the sort. A ramp from z 8 to
    // z 2 rising from 0 to 3 gets ly = 3 at z 2 and hy = 0 at z 8.
    const float ly = z0 <= z1 ? y0 : y1, hy = z0 <= z1 ? y1 : y0;
    // Coordinates come from the position in the level, not from the floor's own corner, so the
    // pattern runs on without a seam between adjoining floors. On a ramp only the horizontal
    // distance counts.
    auto uv = [](float x, float z) { return std::array<float, 2>{x / UV_METRES, z / UV_METRES}; };
    // Counter-clockwise seen from above (y up): (lx lz) (lx hz) (hx hz) (hx lz).
    AddQuad(pLevel, {DemoPoint{lx, ly, lz}, {lx, hy, hz}, {hx, hy, hz}, {hx, ly, lz}},
            {uv(lx, lz), uv(lx, hz), uv(hx, hz), uv(hx, lz)}, uiTexture, true, true);
}

// A wall standing on the segment (x0 z0)-(x1 z1), facing to its left seen
// from above with x right and z up the page.
void AddWall(DemoLevelSource* pLevel, UINT32 uiTexture, float x0, float z0, float x1, float z1,
             float y0, float y1, bool fSolid)
{
    // The texture is measured along the wall from its first end. A wall from (0 0) to (3 4) is 5 m
    // long, so u runs from 0 to 2.5.
    const float length = std::hypot(x1 - x0, z1 - z0);
    const float u1 = length / UV_METRES;
    const float v0 = y0 / UV_METRES, v1 = y1 / UV_METRES;
    // v falls as the height rises: the bottom corners get v1 and the top ones v0. For heights 0 to
    // 3 that is 1.5 at the bottom and 0 at the top.
    AddQuad(pLevel, {DemoPoint{x0, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z0}},
            {std::array<float, 2>{0, v1}, {u1, v1}, {u1, v0}, {0, v0}}, uiTexture, fSolid, false);
}

INT32 FindTexture(const DemoLevelSource& level, const std::string& name);
} // namespace

// Four walls listed clockwise seen from above (so that they face out) and
// the top.
void AddDemoBlock(DemoLevelSource* pLevel, UINT32 uiTexture, const float* b)
{
    // The order is x y z of the lower corner, then x y z of the upper. The walls face out when x0
    // < x1 and z0 < z1; swapping just one of these pairs would turn them inward. No underside is
    // made.
    const float x0 = b[0], y0 = b[1], z0 = b[2], x1 = b[3], y1 = b[4], z1 = b[5];
    AddWall(pLevel, uiTexture, x1, z0, x0, z0, y0, y1, true);
    AddWall(pLevel, uiTexture, x0, z0, x0, z1, y0, y1, true);
    AddWall(pLevel, uiTexture, x0, z1, x1, z1, y0, y1, true);
    AddWall(pLevel, uiTexture, x1, z1, x1, z0, y0, y1, true);
    AddFloor(pLevel, uiTexture, x0, z0, x1, z1, y1, y1);
}

namespace
{
// Returns -1 for an unknown name, as 0 is a valid index. With duplicate names the first
// declaration wins.
INT32 FindTexture(const DemoLevelSource& level, const std::string& name)
{
    for (size_t i = 0; i < level.textures.size(); ++i)
        if (level.textures[i].name == name)
            return static_cast<INT32>(i);
    return -1;
}

// Images and image lists share one set of names here, so a texture can refer to either without
// saying which.
bool KnownFile(const DemoLevelSource& level, const std::string& file)
{
    for (const DemoImage& image : level.images)
        if (image.name == file)
            return true;
    for (const DemoAnimation& animation : level.animations)
        if (animation.name == file)
            return true;
    return false;
}

// Resolves the name to its index in level.textures on the spot, which is why a texture line must
// stand above its users. The index stays valid because textures are only appended.
bool ReadTextureName(LineReader& in, const DemoLevelSource& level, UINT32* puiTexture)
{
    std::string name;
    if (!in.Word(&name))
        return false;
    const INT32 i = FindTexture(level, name);
    if (i < 0)
        return in.Fail("no texture \"" + name + "\"");
    *puiTexture = static_cast<UINT32>(i);
    return true;
}

// A level exit's destination: three letters of level key, two digits.
constexpr size_t DEMO_EXIT_DESTINATION_SIZE = 5;

// lever|switch|chest TEX x z y NAME TARGET: a chest's target is the rest of
// the line (drop table names hold blanks).
bool ReadDemoProp(LineReader& in, const std::string& keyword, DemoLevelSource* pLevel)
{
    DemoProp prop;
    prop.kind = keyword == "lever"    ? DemoPropKind::Lever
                : keyword == "switch" ? DemoPropKind::Switch
                                      : DemoPropKind::Chest;
    float v[3] = {};
    if (!ReadTextureName(in, *pLevel, &prop.uiTexture) || !in.Floats(v, 3) ||
        !in.Word(&prop.name) || !in.Word(&prop.target))
        return false;
    // The text gives the height last: "4 7 1" means x 4, z 7 and y 1.
    prop.x = v[0];
    prop.z = v[1];
    prop.y = v[2];
    // Words are joined again with one blank each, so several blanks in a row shrink to one. Since
    // the loop takes all remaining words, a chest line needs no End check; levers and switches
    // take a single target and do.
    if (prop.kind == DemoPropKind::Chest)
    {
        std::string word;
        while (in.words >> word)
            prop.target += " " + word;
    }
    else if (!in.End())
        return false;
    pLevel->props.push_back(prop);
    return true;
}

// generator NAME x y z CHANCE PERIOD TABLE: the table is the rest of the
// line (encounter table names hold blanks).
bool ReadDemoGenerator(LineReader& in, DemoLevelSource* pLevel)
{
    DemoGenerator generator;
    float v[5] = {};
    if (!in.Word(&generator.name) || !in.Floats(v, 5) || !in.Word(&generator.table))
        return false;
    if (generator.name.size() >= DEMO_GENERATOR_NAME_SIZE)
        return in.Fail("a generator's name has at most 31 characters");
    // Whole numbers are read as floats along with the position, so comparing with floor rejects
    // values such as 2.5. The range check must precede the casts below, because converting a float
    // that does not fit the integer type is undefined.
    if (v[3] < 1 || v[3] > 100 || v[3] != std::floor(v[3]))
        return in.Fail("a generator's chance is a whole percentage from 1 to 100");
    if (v[4] < 1 || v[4] > 65535 || v[4] != std::floor(v[4]))
        return in.Fail("a generator's period is a whole number of seconds from 1 to 65535");
    std::string word;
    while (in.words >> word)
        generator.table += " " + word;
    generator.position = {v[0], v[1], v[2]};
    generator.ubChance = static_cast<UINT8>(v[3]);
    generator.usPeriod = static_cast<UINT16>(v[4]);
    pLevel->generators.push_back(generator);
    return true;
}

// monster SPECIES x y z HEADING [COUNT]
bool ReadDemoMonster(LineReader& in, DemoLevelSource* pLevel)
{
    DemoMonsterPlacement monster;
    float v[4] = {};
    if (!in.Word(&monster.species) || !in.Floats(v, 4))
        return false;
    // Read as a word because the count may be absent; uiCount then keeps the value
    // DemoMonsterPlacement starts with.
    std::string count;
    if (in.OptionalWord(&count))
    {
        char* pEnd = nullptr;
        const long lCount = std::strtol(count.c_str(), &pEnd, 10);
        // pEnd must have reached the end of the word, so "3x" is refused although strtol reads a
        // 3. Numbers too large for a long come back as the largest long and fail the upper limit.
        if (*pEnd != '\0' || lCount < 1 || lCount > long(DEMO_MAX_GROUP_SIZE))
            return in.Fail("a group has 1 to 9 monsters");
        monster.uiCount = static_cast<UINT32>(lCount);
        if (!in.End())
            return false;
    }
    monster.position = {v[0], v[1], v[2]};
    monster.flHeading = v[3];
    pLevel->monsters.push_back(monster);
    return true;
}

// footsteps ENVIRONMENT SURFACE: by the game's names.
template <size_t N> INT32 DemoFootstepIndex(const char* const (&names)[N], const std::string& name)
{
    // The position in the table is the value that gets stored, so reordering a table changes what
    // existing level texts produce.
    for (size_t i = 0; i < N; ++i)
        if (name == names[i])
            return static_cast<INT32>(i);
    return -1;
}

// Sets the values that AddQuad copies into the triangles that follow. Both names are looked up
// before the level is changed. A further footsteps line switches again, so one level can have
// several surfaces.
bool ReadDemoFootsteps(LineReader& in, DemoLevelSource* pLevel)
{
    std::string environment, surface;
    if (!in.Word(&environment) || !in.Word(&surface) || !in.End())
        return false;
    const INT32 iEnvironment = DemoFootstepIndex(DEMO_FOOTSTEP_ENVIRONMENTS, environment);
    const INT32 iSurface = DemoFootstepIndex(DEMO_FOOTSTEP_SURFACES, surface);
    if (iEnvironment < 0)
        return in.Fail("no acoustic environment \"" + environment + "\"");
    if (iSurface < 0)
        return in.Fail("no floor surface \"" + surface + "\"");
    pLevel->ubFootstepAcoustics = static_cast<UINT8>(iEnvironment);
    pLevel->ubFootstepSurface = static_cast<UINT8>(iSurface);
    return true;
}

// The pattern names an image line may use, compared exactly, including case.
const char* const PATTERNS[] = {"brick", "tiles", "stripes", "bars", "flame0", "flame1", "clouds"};

// Handles one line whose keyword has already been taken from the stream. Every branch returns, and
// whatever falls through them all is an unknown keyword.
bool ReadLine(LineReader& in, const std::string& keyword, DemoLevelSource* pLevel)
{
    UINT32 uiTexture = 0;
    // Shared by the branches as scratch space. The longest line, triggerbox, reads 8 numbers; a
    // branch that needs more than 9 must enlarge the array first.
    float v[9] = {};
    if (keyword == "level")
        return in.Word(&pLevel->levelPath) && in.End();
    if (keyword == "image")
    {
        DemoImage image;
        if (!in.Word(&image.name) || !in.Word(&image.pattern) || !in.Byte(&image.colour[0]) ||
            !in.Byte(&image.colour[1]) || !in.Byte(&image.colour[2]))
            return false;
        if (std::find(std::begin(PATTERNS), std::end(PATTERNS), image.pattern) ==
            std::end(PATTERNS))
            return in.Fail("no pattern \"" + image.pattern + "\"");
        // The fourth number is optional. Without it ubAlpha keeps the value DemoImage starts with.
        std::string alpha;
        if (in.words >> alpha)
        {
            int value = -1;
            std::istringstream(alpha) >> value;
            if (value < 0 || value > 254)
                return in.Fail("a see-through alpha must be 0 to 254");
            image.ubAlpha = static_cast<UINT8>(value);
        }
        pLevel->images.push_back(image);
        return in.End();
    }
    if (keyword == "animation")
    {
        DemoAnimation animation;
        if (!in.Word(&animation.name))
            return false;
        std::string frame;
        while (in.words >> frame)
        {
            if (!KnownFile(*pLevel, frame))
                return in.Fail("no image \"" + frame + "\"");
            animation.frames.push_back(frame);
        }
        if (animation.frames.empty())
            return in.Fail("an image list needs a frame");
        // Added only after the frames are checked, so the list's own name does not yet count as
        // known while they are read.
        pLevel->animations.push_back(animation);
        return true;
    }
    if (keyword == "texture")
    {
        DemoTexture texture;
        if (!in.Word(&texture.name) || !in.Word(&texture.file))
            return false;
        if (!KnownFile(*pLevel, texture.file))
            return in.Fail("no image or image list \"" + texture.file + "\"");
        pLevel->textures.push_back(texture);
        return in.End();
    }
    if (keyword == "floor")
    {
        if (!ReadTextureName(in, *pLevel, &uiTexture) || !in.Floats(v, 5) || !in.End())
            return false;
        // A floor is a ramp with the same height at both ends.
        AddFloor(pLevel, uiTexture, v[0], v[1], v[2], v[3], v[4], v[4]);
        return true;
    }
    if (keyword == "ramp")
    {
        if (!ReadTextureName(in, *pLevel, &uiTexture) || !in.Floats(v, 6) || !in.End())
            return false;
        AddFloor(pLevel, uiTexture, v[0], v[1], v[2], v[3], v[4], v[5]);
        return true;
    }
    if (keyword == "wall" || keyword == "decal")
    {
        if (!ReadTextureName(in, *pLevel, &uiTexture) || !in.Floats(v, 6) || !in.End())
            return false;
        // A decal is built just like a wall but is not solid.
        AddWall(pLevel, uiTexture, v[0], v[1], v[2], v[3], v[4], v[5], keyword == "wall");
        return true;
    }
    if (keyword == "block")
    {
        if (!ReadTextureName(in, *pLevel, &uiTexture) || !in.Floats(v, 6) || !in.End())
            return false;
        AddDemoBlock(pLevel, uiTexture, v);
        return true;
    }
    if (keyword == "door")
    {
        DemoDoor door;
        if (!ReadTextureName(in, *pLevel, &door.uiTexture) || !in.Floats(v, 6))
            return false;
        // The braces follow the member order of DemoDoor, so a change there must be repeated here.
        // They also empty the name, which is why it is read afterwards.
        door = {door.uiTexture, v[0], v[1], v[2], v[3], v[4], v[5], {}};
        if (in.OptionalWord(&door.name) && !in.End())
            return false;
        pLevel->doors.push_back(door);
        return true;
    }
    if (keyword == "gate")
    {
        DemoDoor gate;
        if (!ReadTextureName(in, *pLevel, &gate.uiTexture) || !in.Floats(v, 6))
            return false;
        // Differs from a door in the final false and in the name, which a gate must have and a
        // door may leave out.
        gate = {gate.uiTexture, v[0], v[1], v[2], v[3], v[4], v[5], {}, false};
        if (!in.Word(&gate.name) || !in.End())
            return false;
        pLevel->doors.push_back(gate);
        return true;
    }
    if (keyword == "lever" || keyword == "switch" || keyword == "chest")
        return ReadDemoProp(in, keyword, pLevel);
    if (keyword == "exit")
    {
        DemoTrigger exit;
        if (!in.Word(&exit.name) || !in.Floats(v, 4) || !in.Word(&exit.recipients) || !in.End())
            return false;
        if (!(v[3] > 0))
            return in.Fail("a trigger's radius must be above 0");
        // Only the length is checked, not whether letters and digits are in their places.
        if (exit.recipients.size() != DEMO_EXIT_DESTINATION_SIZE)
            return in.Fail("a level exit names a level key and a two-digit entry (\"SPF01\")");
        // An exit is stored as an ordinary trigger with a fixed action; its destination travels in
        // recipients.
        exit.iAction = DEMO_LEVEL_EXIT_ACTION;
        exit.position = {v[0], v[1], v[2]};
        exit.flRadius = v[3];
        pLevel->triggers.push_back(exit);
        return true;
    }
    if (keyword == "light")
    {
        DemoLight light;
        if (!in.Word(&light.name) || !in.Floats(v, 7) || !in.End())
            return false;
        light.position = {v[0], v[1], v[2]};
        light.colour = {v[3], v[4], v[5]};
        light.flRange = v[6];
        pLevel->lights.push_back(light);
        return true;
    }
    if (keyword == "trigger")
    {
        DemoTrigger trigger;
        if (!in.Word(&trigger.name) || !in.Floats(v, 5) || !in.End())
            return false;
        // The whole number test comes before the cast, which would otherwise turn 7.5 into 7
        // without a word.
        if (v[0] < 0 || v[0] > DEMO_LAST_TRIGGER_ACTION || v[0] != std::floor(v[0]))
            return in.Fail("a trigger's action is a whole number from 0 to 75");
        if (!(v[4] > 0))
            return in.Fail("a trigger's radius must be above 0");
        trigger.iAction = static_cast<INT32>(v[0]);
        trigger.position = {v[1], v[2], v[3]};
        trigger.flRadius = v[4];
        pLevel->triggers.push_back(trigger);
        return true;
    }
    if (keyword == "triggerbox")
    {
        DemoTrigger trigger;
        std::string side;
        if (!in.Word(&trigger.name) || !in.Floats(v, 8) || !in.Word(&side) || !in.End())
            return false;
        if (v[0] < 0 || v[0] > DEMO_LAST_TRIGGER_ACTION || v[0] != std::floor(v[0]))
            return in.Fail("a trigger's action is a whole number from 0 to 75");
        // Strict on all three axes, so a flat box is refused too.
        if (!(v[1] < v[4] && v[2] < v[5] && v[3] < v[6]))
            return in.Fail("a trigger box runs from its lower to its upper corner");
        if (!(v[7] >= 1) || v[7] != std::floor(v[7]))
            return in.Fail("a trigger box's strength is a whole number from 1 on");
        const auto* pSide = std::find_if(std::begin(DEMO_BOX_SIDES), std::end(DEMO_BOX_SIDES),
                                         [&](const char* z) { return side == z; });
        if (pSide == std::end(DEMO_BOX_SIDES))
            return in.Fail("a trigger box pushes west, east, down, up, south or north");
        // The numbers are the action, the lower corner, the upper corner and the strength. A box
        // from 0 0 0 to 4 2 6 gets its centre, 2 1 3, as position. flRadius holds the strength
        // here, not a distance, so code that reads it must look at fBox first.
        trigger.iAction = static_cast<INT32>(v[0]);
        trigger.fBox = true;
        std::copy(v + 1, v + 7, trigger.afBox);
        trigger.position = {(v[1] + v[4]) / 2, (v[2] + v[5]) / 2, (v[3] + v[6]) / 2};
        trigger.flRadius = v[7];
        // The direction is twice the index of the side in DEMO_BOX_SIDES: the first entry gives 0,
        // the third gives 4.
        trigger.usDirection = static_cast<UINT16>(2 * (pSide - std::begin(DEMO_BOX_SIDES)));
        pLevel->triggers.push_back(trigger);
        return true;
    }
    if (keyword == "lock" || keyword == "trap")
    {
        DemoLock lock;
        lock.fTrap = keyword == "trap";
        if (!in.Word(&lock.trigger) || !in.Floats(v, 1))
            return false;
        // A trap takes no key, so a word after its level is left for End to reject. For a lock the
        // key may be missing.
        if (!lock.fTrap)
            in.OptionalWord(&lock.key);
        if (!in.End())
            return false;
        // One number serves both kinds: the level of a trap, from 1, or the pins of a lock, from
        // 2.
        const float flLow = lock.fTrap ? 1.0f : 2.0f;
        const float flHigh = lock.fTrap ? float(DEMO_TRAP_MAX_LEVEL) : float(DEMO_LOCK_MAX_PINS);
        if (v[0] < flLow || v[0] > flHigh || v[0] != std::floor(v[0]))
            return in.Fail(lock.fTrap ? "a trap's level is a whole number from 1 to 10"
                                      : "a lock has 2 to 8 pins");
        lock.iValue = static_cast<INT32>(v[0]);
        pLevel->locks.push_back(lock);
        return true;
    }
    if (keyword == "fog")
    {
        if (!in.Floats(v, 3) || !in.End())
            return false;
        pLevel->fFog = true;
        pLevel->flFogStart = v[0];
        pLevel->flFogEnd = v[1];
        pLevel->flViewDistance = v[2];
        return true;
    }
    if (keyword == "position")
    {
        DemoNamedPosition position;
        if (!in.Word(&position.name) || !in.Floats(v, 3) || !in.End())
            return false;
        position.position = {v[0], v[1], v[2]};
        pLevel->positions.push_back(position);
        return true;
    }
    if (keyword == "patrol")
    {
        std::string name;
        while (in.words >> name)
        {
            if (FindDemoPosition(*pLevel, name) == nullptr)
                return in.Fail("no named position \"" + name + "\"");
            pLevel->patrol.push_back(name);
        }
        // Names from several patrol lines add up to one route and the total is counted. The first
        // line therefore needs two places, while a later one may add a single place.
        if (pLevel->patrol.size() < 2)
            return in.Fail("a patrol needs two places");
        return true;
    }
    if (keyword == "region")
    {
        if (!in.Floats(v, 6) || !in.End())
            return false;
        pLevel->regions.push_back({v[0], v[1], v[2], v[3], v[4], v[5]});
        return true;
    }
    if (keyword == "generator")
        return ReadDemoGenerator(in, pLevel);
    if (keyword == "monster")
        return ReadDemoMonster(in, pLevel);
    if (keyword == "footsteps")
        return ReadDemoFootsteps(in, pLevel);
    if (keyword == "sky")
    {
        if (!in.Word(&pLevel->skyTexture) || !in.End())
            return false;
        // The name is tried as a texture, then as an image or list, and last with ".tga" added.
        // "sky dusk" thus passes if an image "dusk.tga" is declared above. skyTexture keeps the
        // word as written, so its users have to resolve it in turn.
        if (FindTexture(*pLevel, pLevel->skyTexture) < 0 && !KnownFile(*pLevel, pLevel->skyTexture))
        {
            // The sky names an image directly.
            const std::string tga = pLevel->skyTexture + ".tga";
            if (!KnownFile(*pLevel, tga))
                return in.Fail("no sky image \"" + pLevel->skyTexture + "\"");
        }
        return true;
    }
    return in.Fail("unknown keyword \"" + keyword + "\"");
}
} // namespace

bool ReadDemoLevelSource(const std::filesystem::path& path, DemoLevelSource* pLevel,
                         std::string* pError)
{
    *pLevel = DemoLevelSource();
    // The level was reset before reading, so a file that cannot be read leaves an empty level and
    // not the previous one.
    std::string text;
    if (!ReadTextFile(path, &text, pError))
        return false;
    // Only the file name goes into the messages, without its folder.
    return ParseDemoLevelSource(text, path.filename().string(), pLevel, pError);
}

// Starts from an empty level. On failure the level keeps what the lines before the bad one added,
// so the caller should use it only when this returns true.
bool ParseDemoLevelSource(const std::string& text, const std::string& name, DemoLevelSource* pLevel,
                          std::string* pError)
{
    *pLevel = DemoLevelSource();
    std::istringstream lines(text);
    std::string line;
    // The counter moves on for blank and comment lines as well, so the reported number matches a
    // text editor's.
    for (int iLine = 1; std::getline(lines, line); ++iLine)
    {
        // getline removes only the '\n'; with Windows line ends a '\r' would remain.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        LineReader in{std::istringstream(line), name + " line " + std::to_string(iLine), pError};
        std::string keyword;
        // A '#' starts a comment only as the first character of the first word. Further along the
        // line it is read as an ordinary word.
        if (!(in.words >> keyword) || keyword[0] == '#')
            continue;
        if (!ReadLine(in, keyword, pLevel))
            return false;
    }
    // These can be judged only once all lines are read, so this message carries no line number.
    if (pLevel->levelPath.empty() || pLevel->triangles.empty() || pLevel->textures.empty())
    {
        *pError = name + ": a level needs its path, a texture and geometry";
        return false;
    }
    return true;
}

// The pointer refers to an element of level.positions, so it is valid only until that vector grows
// or the level is destroyed or reset. Null means that no position has the name.
const DemoNamedPosition* FindDemoPosition(const DemoLevelSource& level, const std::string& name)
{
    for (const DemoNamedPosition& position : level.positions)
        if (position.name == name)
            return &position;
    return nullptr;
}

// Lists the .txt files directly in the "levels" folder, without descending into subfolders. The
// extension is compared exactly, so ".TXT" does not count.
std::vector<std::filesystem::path> DemoLevelSources(const std::filesystem::path& dataDirectory)
{
    std::vector<std::filesystem::path> sources;
    // Passing an error code keeps the directory calls from throwing for file system errors. A
    // missing folder gives an empty list, and an error on the way ends the loop with the files
    // found so far.
    std::error_code error;
    const std::filesystem::path folder = dataDirectory / "levels";
    for (auto it = std::filesystem::directory_iterator(folder, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
    {
        if (it->is_regular_file(error) && it->path().extension() == ".txt")
            sources.push_back(it->path());
    }
    // The order of directory entries is unspecified; sorting gives the same list on each run.
    std::sort(sources.begin(), sources.end());
    return sources;
}
