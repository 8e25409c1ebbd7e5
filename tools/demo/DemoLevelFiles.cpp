#include <algorithm>
#include <bit>
#include <cmath>
#include <map>

#include "demo/DemoLevel.h"
#include "platform/ImageWriters.h"
#include "render/LevelFileLayout.h"

namespace
{
// ---- little-endian bytes ------------------------------------------------------------
class Bytes
{
  public:
    Bytes& U8(UINT8 v)
    {
        m_bytes.push_back(v);
        return *this;
    }
    Bytes& U16(UINT16 v) { return U8(static_cast<UINT8>(v)).U8(static_cast<UINT8>(v >> 8)); }
    Bytes& U32(UINT32 v) { return U16(static_cast<UINT16>(v)).U16(static_cast<UINT16>(v >> 16)); }
    Bytes& I32(INT32 v) { return U32(static_cast<UINT32>(v)); }
    Bytes& F32(float v) { return U32(std::bit_cast<UINT32>(v)); }
    Bytes& Floats(std::initializer_list<float> values)
    {
        for (float v : values)
            F32(v);
        return *this;
    }
    Bytes& Point(const DemoPoint& p) { return Floats({p[0], p[1], p[2]}); }
    Bytes& Zeros(size_t n)
    {
        m_bytes.insert(m_bytes.end(), n, UINT8(0));
        return *this;
    }
    // A zero-padded text field; the text is cut to leave a terminating zero.
    Bytes& Text(const std::string& text, size_t size)
    {
        const size_t n = std::min(text.size(), size - 1);
        m_bytes.insert(m_bytes.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
        return Zeros(size - n);
    }
    Bytes& Append(const std::vector<UINT8>& bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    std::vector<UINT8> Take() { return std::move(m_bytes); }
    size_t Size() const { return m_bytes.size(); }

  private:
    std::vector<UINT8> m_bytes;
};

// ---- editor level records -----------------------------------------------------------
constexpr UINT32 MESH_VERSION = 1;
constexpr UINT8 TEXTURE_VERSION = 3;
constexpr size_t TEXTURE_RECORD_SIZE = 282;
constexpr size_t TEXTURE_NAME_SIZE = 40;
constexpr size_t TEXTURE_AMBIENT = 201, TEXTURE_DIFFUSE = 213, TEXTURE_OPACITY = 253;
constexpr size_t TEXTURE_ANIM_FPS = 274;
constexpr float IMAGE_LIST_FPS = 4.0f;
constexpr INT16 LIGHT_VERSION = 2;
constexpr UINT8 LIGHT_SWITCH_ON = 1;
constexpr size_t LIGHT_NAME_SIZE = 20;
constexpr UINT8 PROP_VERSION = 9;
constexpr UINT32 PROP_MATTERS_TO_PATHS = 1;
constexpr size_t PROP_NAME_SIZE = 64;
constexpr size_t ANIM_OBJECT_NAME_SIZE = 50;
constexpr float DOOR_FRAME_RATE = 15.0f;
constexpr float DOOR_THICKNESS = 0.2f;
constexpr UINT8 DOOR_FRAMES = 8;
constexpr UINT8 DOOR_PLAY_ONCE = 1;
// Each start plays the other way: open, then shut.
constexpr UINT8 DOOR_PING_PONG = 2;
// Props show their parts at the third level of detail.
constexpr UINT8 DOOR_LOD = 2;
constexpr float DEGREES_TO_RADIANS = 3.14159265f / 180.0f;
constexpr UINT8 PATH_KIND_SCALED = 2;
constexpr UINT8 NAMED_POSITION_VERSION = 1;
constexpr size_t NAMED_POSITION_NAME_SIZE = 128;
constexpr UINT8 FOG_ON = 1;
constexpr float FOG_THIRD_VALUE = 1.0f;
constexpr float LIGHT_VALUE = 1.0f;
// The current region-file version and the two values each region keeps.
constexpr UINT32 REGION_FILE_VERSION = 0xFFFFFFFB;
constexpr UINT32 REGION_FIRST_VALUE = 7, REGION_SECOND_VALUE = 9;

// One texture record: the image in slot 0, full white ambient and
// diffuse, opaque.
void WriteTexture(Bytes& out, const std::string& file)
{
    std::vector<UINT8> r(TEXTURE_RECORD_SIZE, 0);
    r[0] = TEXTURE_VERSION;
    for (size_t i = 0; i < file.size() && i + 1 < TEXTURE_NAME_SIZE; ++i)
        r[TextureRecordMapOffset(0) + i] = static_cast<UINT8>(file[i]);
    auto put = [&r](size_t at, float value)
    {
        const UINT32 bits = std::bit_cast<UINT32>(value);
        for (size_t i = 0; i < 4; ++i)
            r[at + i] = static_cast<UINT8>(bits >> (8 * i));
    };
    for (size_t i = 0; i < 3; ++i)
    {
        put(TEXTURE_AMBIENT + 4 * i, 1.0f);
        put(TEXTURE_DIFFUSE + 4 * i, 1.0f);
    }
    put(TEXTURE_OPACITY, 1.0f);
    put(TEXTURE_ANIM_FPS, IMAGE_LIST_FPS);
    out.Append(r);
}

// The welded vertex list and faces of a set of triangles.
struct MeshData
{
    std::vector<DemoPoint> vertices;
    std::vector<std::array<UINT32, 3>> faces;
};

MeshData Weld(const std::vector<const DemoTriangle*>& triangles)
{
    MeshData mesh;
    std::map<DemoPoint, UINT32> index;
    for (const DemoTriangle* t : triangles)
    {
        std::array<UINT32, 3> face{};
        for (int c = 0; c < 3; ++c)
        {
            auto [it, fNew] =
                index.emplace(t->corners[c], static_cast<UINT32>(mesh.vertices.size()));
            if (fNew)
                mesh.vertices.push_back(t->corners[c]);
            face[c] = it->second;
        }
        mesh.faces.push_back(face);
    }
    return mesh;
}

// Texture record 0 of every list is no texture: the textures of the
// description are numbered from 1 in the files.
constexpr UINT32 FIRST_TEXTURE = 1;

void WriteTextureList(Bytes& out, const std::vector<std::string>& files)
{
    out.U16(static_cast<UINT16>(FIRST_TEXTURE + files.size()));
    WriteTexture(out, "");
    for (const std::string& file : files)
        WriteTexture(out, file);
}

void WriteMesh(Bytes& out, const std::vector<const DemoTriangle*>& triangles)
{
    const MeshData mesh = Weld(triangles);
    out.U32(MESH_VERSION)
        .I32(static_cast<INT32>(mesh.vertices.size()))
        .I32(static_cast<INT32>(mesh.faces.size()));
    for (const DemoPoint& p : mesh.vertices)
        out.Point(p);
    for (size_t f = 0; f < mesh.faces.size(); ++f)
    {
        out.U32(mesh.faces[f][0]).U32(mesh.faces[f][1]).U32(mesh.faces[f][2]);
        for (float uv : triangles[f]->uv)
            out.F32(uv);
        out.U32(FIRST_TEXTURE + triangles[f]->uiTexture).U8(0);
    }
}

std::vector<const DemoTriangle*> AllTriangles(const std::vector<DemoTriangle>& triangles)
{
    std::vector<const DemoTriangle*> all;
    for (const DemoTriangle& t : triangles)
        all.push_back(&t);
    return all;
}

void WriteLight(Bytes& out, const DemoLight& light)
{
    out.U16(static_cast<UINT16>(LIGHT_VERSION)).U8(0).U8(LIGHT_SWITCH_ON).U8(0).U8(0).U16(0);
    out.Point(light.position).Point(light.colour).F32(1.0f).F32(light.flRange);
    out.Text(light.name, LIGHT_NAME_SIZE);
}

// The door panel around its key position: across x, standing from 0.
std::vector<DemoTriangle> DoorPanel(const DemoDoor& door)
{
    DemoLevelSource panel;
    panel.textures.push_back({"door", ""});
    const float w = door.flWidth / 2, t = DOOR_THICKNESS / 2, h = door.flHeight;
    const float box[6] = {-w, 0, -t, w, h, t};
    // The same box the level's blocks are made of, in the prop's own frame.
    AddDemoBlock(&panel, 0, box);
    return panel.triangles;
}

// ---- trigger records -----------------------------------------------------------------
constexpr size_t TRIGGER_NAME_SIZE = 128, TRIGGER_LIST_SIZE = 256, TRIGGER_SOUND_SIZE = 128;
constexpr size_t TRIGGER_MESSAGE_SIZE = 128, TRIGGER_PLANE_SIZE = 48;
constexpr size_t DOOR_RESERVED_SIZE = 12;
constexpr UINT16 NO_KEY_ITEM = 0xFFFF;
constexpr UINT8 TRIGGER_BOX_KIND = 2;

// A switch that drives its prop, with a closed door record needing no key.
// Its interface text names the door's interface from the second character
// on; the compiler puts the interface's number in its place.
void WriteDoorSwitch(Bytes& out, const std::string& name, const std::string& door, bool fClickable)
{
    out.U8(0).U8(TRIGGER_RECORD_SWITCH).U8(SWITCH_NEWEST_VERSION);
    out.U32(0).U32(0).U32(1); // no states; drives its prop
    out.I32(DEMO_DOOR_SWITCH_RADIUS).I32(DEMO_DOOR_SWITCH_ACTION).U32(0);
    out.U32(0).U8(0).U8(fClickable ? 1 : 0); // no sound, no recipients to fire
    out.Text(name, TRIGGER_NAME_SIZE).Zeros(TRIGGER_LIST_SIZE).Zeros(TRIGGER_SOUND_SIZE);
    out.F32(0); // inner radius
    out.U8(0).Text(door, SWITCH_INTERFACE_TEXT_SIZE - 1);
    out.U8(1).U8(TRIGGER_DATA_DOOR);
    out.U8(0).Zeros(8).U8(0); // closed, no key needed
    out.U16(NO_KEY_ITEM).U8(0).Zeros(DOOR_RESERVED_SIZE).Zeros(TRIGGER_NAME_SIZE);
    out.I32(0);
}

// The box's twelve triangles, a face's two after each other in the order of
// DEMO_BOX_SIDES, each wound so that (b - a) x (c - a) points out of the
// box; then the pushing triangle.
void WriteTriggerBox(Bytes& out, const DemoTrigger& trigger)
{
    const float* b = trigger.afBox;
    // Corner k: x from bit 0, y from bit 1, z from bit 2.
    auto corner = [&](int k) {
        return DemoPoint{b[(k & 1) ? 3 : 0], b[(k & 2) ? 4 : 1], b[(k & 4) ? 5 : 2]};
    };
    constexpr int FACES[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    out.U8(0);
    for (const auto& face : FACES)
        for (int k : {face[0], face[1], face[2], face[2], face[3], face[0]})
            out.Point(corner(k));
    out.U16(trigger.usDirection);
}

// An invisible ring trigger, its position and radius in metres, and the
// box of a trigger box.
void WriteInvisibleTrigger(Bytes& out, const DemoTrigger& trigger)
{
    out.U8(0).U8(TRIGGER_RECORD_INVISIBLE).U8(INVISIBLE_NEWEST_VERSION);
    out.F32(trigger.flRadius).Point(trigger.position);
    out.I32(trigger.iAction).I32(0).U8(0).U8(1); // no interaction, none fired; active
    out.Text(trigger.name, TRIGGER_NAME_SIZE).Text(trigger.recipients, TRIGGER_LIST_SIZE);
    out.U8(0).Zeros(TRIGGER_PLANE_SIZE); // no plane
    out.F32(0).Floats({0, 1, 0}).U8(0).Zeros(TRIGGER_MESSAGE_SIZE);
    out.U8(0).I32(0); // the release action runs; value 0
    if (!trigger.fBox)
    {
        out.U8(0); // no box
        return;
    }
    out.U8(1).U8(TRIGGER_BOX_KIND);
    WriteTriggerBox(out, trigger);
}

// One frame of a prop's part: where its own origin stands (metres) and how
// it is turned there.
struct DemoPropFrame
{
    DemoPoint position{};
    float flAngle = 0;
    DemoPoint axis{0, 1, 0};
};

// The part every prop is made of: its mesh in its own frame, its texture,
// the box of every frame and the frames themselves.
struct DemoPropPart
{
    std::vector<DemoTriangle> mesh;
    std::string textureFile;
    std::array<float, 6> box{};
    std::vector<DemoPropFrame> frames;
};

// A collidable prop of one transform part, played once each way by its
// trigger, which the caller writes after it; then the option flag.
template <typename WriteTrigger>
void WriteAnimatedProp(Bytes& out, const std::string& name, const DemoPoint& at,
                       const DemoPropPart& part, WriteTrigger writeTrigger)
{
    const UINT8 ubFrames = static_cast<UINT8>(part.frames.size());
    out.U8(PROP_VERSION).U8(ubFrames).U8(0);
    out.Point(at);
    out.U32(PROP_MATTERS_TO_PATHS);
    out.Text(name, PROP_NAME_SIZE);
    out.U8(0); // no segments
    // The animated object: version, morph count, running, end mode, play
    // mode, cycle, the transform flag.
    out.U8(PROP_VERSION).U8(0).U8(0).U8(DOOR_PING_PONG).U8(DOOR_PLAY_ONCE).U8(0).U8(1);
    out.F32(DOOR_FRAME_RATE).U8(0).U8(0).F32(1.0f);
    out.Text(name, ANIM_OBJECT_NAME_SIZE);
    out.U8(1);
    for (float v : part.box)
        out.F32(v);
    out.U8(0); // animated lights
    out.U8(1); // one transform
    out.U8(DOOR_LOD).U8(1).U8(0);
    WriteMesh(out, AllTriangles(part.mesh));
    WriteTextureList(out, {part.textureFile});
    out.U8(0).U8(PATH_KIND_SCALED).U32(0).U32(0).U32(ubFrames);
    for (const DemoPropFrame& frame : part.frames)
        out.Point(frame.position).F32(frame.flAngle).Point(frame.axis).Floats({1, 1, 1});
    out.U8(1); // the prop's trigger
    writeTrigger();
    out.U8(0); // option flag
}

// A collidable door prop: a transform object whose one part closes the
// doorway at frame 0 and swings open about its west edge by the door's
// angle over the frames that follow. Its switch plays it once each way.
void WriteDoorProp(Bytes& out, const DemoDoor& door, const std::string& textureFile, size_t uiIndex)
{
    const std::string name = DemoDoorName(door, uiIndex);
    DemoPropPart part;
    part.mesh = DoorPanel(door);
    part.textureFile = textureFile;
    const float w = door.flWidth / 2, t = DOOR_THICKNESS / 2;
    const float reach = door.flWidth + t;
    // The box of every frame: the doorway and the quarter it swings through.
    part.box = {door.x - w - reach,     door.y,        door.z - reach, door.x + w + reach,
                door.y + door.flHeight, door.z + reach};
    const float flOpen = door.flAngle * DEGREES_TO_RADIANS;
    for (UINT32 f = 0; f < DOOR_FRAMES; ++f)
    {
        // The hinge at (x - w, z) stays put while the panel turns about y.
        const float a = flOpen * static_cast<float>(f) / static_cast<float>(DOOR_FRAMES - 1);
        const float c = std::cos(a), s = std::sin(a);
        part.frames.push_back({{door.x - w + c * w, door.y, door.z - s * w}, a, {0, 1, 0}});
    }
    WriteAnimatedProp(
        out, name, {door.x, door.y, door.z}, part,
        [&] { WriteDoorSwitch(out, DemoDoorSwitchName(door, uiIndex), name, door.fClickable); });
}

// ---- levers, wall switches and chests --------------------------------------------------
constexpr float LEVER_HALF_SIDE = 0.06f, LEVER_HEIGHT = 0.8f;
constexpr float LEVER_THROW_DEGREES = 40.0f;
constexpr float SWITCH_HALF_WIDTH = 0.15f, SWITCH_HEIGHT = 0.3f, SWITCH_DEPTH = 0.05f;
constexpr float SWITCH_PRESS = 0.03f;
constexpr float CHEST_HALF_WIDTH = 0.5f, CHEST_HALF_DEPTH = 0.35f, CHEST_BODY_HEIGHT = 0.5f;
constexpr float CHEST_LID_THICKNESS = 0.08f, CHEST_LID_DEGREES = 100.0f;
constexpr float PROP_TRIGGER_RADIUS = 3.0f; // metres, as the door switches
constexpr UINT8 SWITCH_FIRES_RECIPIENTS = 0x01;

std::vector<DemoTriangle> PropBox(const float (&box)[6])
{
    DemoLevelSource shape;
    AddDemoBlock(&shape, 0, box);
    return shape.triangles;
}

// A switch trigger of a prop (no door): the action, what it fires or works
// on, driving its prop, clickable, with no interface of its own.
void WritePropSwitch(Bytes& out, const std::string& name, INT32 iAction,
                     const std::string& recipients, bool fFireRecipients)
{
    out.U8(0).U8(TRIGGER_RECORD_SWITCH).U8(SWITCH_NEWEST_VERSION);
    out.U32(0).U32(0).U32(1); // no states; drives its prop
    out.I32(static_cast<INT32>(PROP_TRIGGER_RADIUS)).I32(iAction).U32(0);
    out.U32(0).U8(fFireRecipients ? SWITCH_FIRES_RECIPIENTS : 0).U8(1); // no sound; active
    out.Text(name, TRIGGER_NAME_SIZE).Text(recipients, TRIGGER_LIST_SIZE);
    out.Zeros(TRIGGER_SOUND_SIZE);
    out.F32(0);                            // inner radius
    out.Zeros(SWITCH_INTERFACE_TEXT_SIZE); // names no interface
    out.U8(0);                             // no action data
    out.I32(0);                            // value
}

// A chest's trigger: a switch-kind super trigger whose action opens the
// container filled from its treasure table.
constexpr UINT8 SUPER_TRIGGER_VERSION = 3;
constexpr UINT8 SUPER_IS_SWITCH = 0x01;
void WriteChestTrigger(Bytes& out, const std::string& name, const std::string& table)
{
    out.U8(0).U8(TRIGGER_RECORD_SUPER).U8(SUPER_TRIGGER_VERSION);
    out.Text(name, TRIGGER_NAME_SIZE);
    out.U8(SUPER_IS_SWITCH);
    out.U8(1).U8(0).U8(0).U8(0).U8(0).U8(0); // active; no recipients, releases or files
    out.I32(DEMO_CHEST_ACTION).I32(0).I32(0);
    out.Zeros(TRIGGER_LIST_SIZE);       // recipients
    out.U8(0).Zeros(TRIGGER_LIST_SIZE); // not searchable; no required item
    out.U8(0).I32(0).U8(0).Zeros(TRIGGER_SOUND_SIZE);
    // Data words, a spare float, no variable, one sound, its mode and
    // volume, four spare words.
    out.I32(0).I32(0).I32(0).F32(0).U8(2).U8(0).U8(0).U8(255).Zeros(16);
    out.U8(0).U8(1).U8(0); // no states; drives its prop
    out.Zeros(TRIGGER_LIST_SIZE).Zeros(TRIGGER_LIST_SIZE).U8(0);
    out.F32(0).F32(PROP_TRIGGER_RADIUS);
    out.Text(table, TRIGGER_LIST_SIZE).U32(0);
    out.Zeros(TRIGGER_SOUND_SIZE); // the second sound
    out.U8(0);                     // no action data
}

// The frames of a part turning about an axis through a hinge point, from 0
// to flDegrees; the part's own origin sits at `offset` from the hinge at
// angle 0.
std::vector<DemoPropFrame> HingeFrames(const DemoPoint& hinge, const DemoPoint& offset,
                                       float flDegrees, bool fAboutX)
{
    std::vector<DemoPropFrame> frames;
    const float flEnd = flDegrees * DEGREES_TO_RADIANS;
    for (UINT32 f = 0; f < DOOR_FRAMES; ++f)
    {
        const float a = flEnd * static_cast<float>(f) / static_cast<float>(DOOR_FRAMES - 1);
        const float c = std::cos(a), s = std::sin(a);
        DemoPoint p = hinge;
        if (fAboutX)
        {
            p[1] += offset[1] * c - offset[2] * s;
            p[2] += offset[1] * s + offset[2] * c;
        }
        p[0] += offset[0];
        frames.push_back({p, a, fAboutX ? DemoPoint{1, 0, 0} : DemoPoint{0, 1, 0}});
    }
    return frames;
}

void WriteDemoProp(Bytes& out, const DemoProp& prop, const std::string& textureFile)
{
    DemoPropPart part;
    part.textureFile = textureFile;
    const DemoPoint at{prop.x, prop.y, prop.z};
    const float reach = 1.0f;
    part.box = {prop.x - reach,     prop.y,        prop.z - reach, prop.x + reach,
                prop.y + 2 * reach, prop.z + reach};
    switch (prop.kind)
    {
    case DemoPropKind::Lever:
    {
        // A stick standing on its pivot, thrown forward about x.
        const float h = LEVER_HALF_SIDE;
        part.mesh = PropBox({-h, 0, -h, h, LEVER_HEIGHT, h});
        part.frames = HingeFrames(at, {0, 0, 0}, LEVER_THROW_DEGREES, true);
        WriteAnimatedProp(
            out, prop.name, at, part,
            [&] { WritePropSwitch(out, prop.name, DEMO_DOOR_SWITCH_ACTION, prop.target, true); });
        return;
    }
    case DemoPropKind::Switch:
    {
        // A plate on the wall behind it (north), pressed in a little.
        const float w = SWITCH_HALF_WIDTH, d = SWITCH_DEPTH;
        part.mesh = PropBox({-w, 0, -d, w, SWITCH_HEIGHT, 0});
        for (UINT32 f = 0; f < DOOR_FRAMES; ++f)
            part.frames.push_back({{prop.x, prop.y,
                                    prop.z + SWITCH_PRESS * static_cast<float>(f) /
                                                 static_cast<float>(DOOR_FRAMES - 1)},
                                   0,
                                   {0, 1, 0}});
        WriteAnimatedProp(
            out, prop.name, at, part,
            [&] { WritePropSwitch(out, prop.name, DEMO_LIGHT_SWITCH_ACTION, prop.target, false); });
        return;
    }
    case DemoPropKind::Chest:
    {
        // The lid, its origin at its middle, hinged at the back edge of the
        // body's top (the body is a block of the level); it opens upwards.
        const float w = CHEST_HALF_WIDTH, d = CHEST_HALF_DEPTH, t = CHEST_LID_THICKNESS;
        part.mesh = PropBox({-w, 0, -d, w, t, d});
        const DemoPoint hinge{prop.x, prop.y + CHEST_BODY_HEIGHT, prop.z + d};
        part.frames = HingeFrames(hinge, {0, 0, -d}, CHEST_LID_DEGREES, true);
        WriteAnimatedProp(out, prop.name, at, part,
                          [&] { WriteChestTrigger(out, prop.name, prop.target); });
        return;
    }
    }
}

// ---- the lantern's cycle file -------------------------------------------------------
constexpr UINT8 CYCLE_FILE_VERSION = 1;
constexpr UINT8 LANTERN_ANIM_VERSION = 11;
constexpr UINT8 LANTERN_LOD = 2;
constexpr UINT8 LANTERN_WRAP = 1;
constexpr UINT8 LANTERN_NEVER_STOP = 3;
constexpr float LANTERN_FRAME_RATE = 6.0f;
constexpr float LANTERN_HALF_SIZE = 0.15f, LANTERN_HEIGHT = 0.4f;
// The lantern sways up and down by these heights, one a frame.
constexpr float LANTERN_BOB[] = {0.0f, 0.03f, 0.06f, 0.03f};
constexpr UINT8 LIGHT_WITHOUT_ANIMATION = 0;
constexpr float LANTERN_LIGHT_RANGE = 8.0f, LANTERN_LIGHT_INTENSITY = 1.0f;

void WriteLanternFrame(Bytes& out, float flBob)
{
    DemoLevelSource frame;
    const float h = LANTERN_HALF_SIZE;
    const float box[6] = {-h, flBob, -h, h, flBob + LANTERN_HEIGHT, h};
    AddDemoBlock(&frame, 0, box);
    WriteMesh(out, AllTriangles(frame.triangles));
    WriteTextureList(out, {""});
}

void WriteFog(Bytes& out, const DemoLevelSource& level)
{
    out.U32(level.fFog ? 1 : 0);
    if (!level.fFog)
        return;
    out.U8(FOG_ON).F32(level.flFogStart).F32(level.flFogEnd).F32(FOG_THIRD_VALUE);
    out.F32(LIGHT_VALUE).F32(level.flViewDistance);
    out.U8(0);       // no start camera
    out.U8(0).U8(0); // the default fog and light ramps
}

void WriteNamedPosition(Bytes& out, const DemoNamedPosition& position)
{
    out.U8(NAMED_POSITION_VERSION).Text(position.name, NAMED_POSITION_NAME_SIZE);
    out.Point(position.position);
    out.Floats({0, 0, 1, 0}); // no turn: angle 0 about y
}

// The sections from the monsters to the trailing value.
void WriteSections(Bytes& out, const DemoLevelSource& level)
{
    out.U32(0); // monsters
    out.U32(0); // items
    out.U32(0); // missiles
    out.U32(static_cast<UINT32>(level.doors.size() + level.props.size()));
    for (size_t i = 0; i < level.doors.size(); ++i)
        WriteDoorProp(out, level.doors[i], level.textures[level.doors[i].uiTexture].file, i);
    for (const DemoProp& prop : level.props)
        WriteDemoProp(out, prop, level.textures[prop.uiTexture].file);
    out.U32(0); // bitmap objects
    out.U32(0); // cameras
    WriteFog(out, level);
    out.U32(static_cast<UINT32>(level.triggers.size()));
    for (const DemoTrigger& trigger : level.triggers)
        WriteInvisibleTrigger(out, trigger);
    out.U32(0).U32(0);     // no wobble, no clipping planes
    out.Floats({0, 0, 0}); // prop light colour
    out.U32(0);            // particle systems
    out.U32(static_cast<UINT32>(level.positions.size()));
    for (const DemoNamedPosition& position : level.positions)
        WriteNamedPosition(out, position);
    out.U32(0); // trailing value
}

// ---- collision data -------------------------------------------------------------------
constexpr INT32 KGD_FACE_VERSION = 2;
constexpr INT32 KGD_KIND_WALL = 0, KGD_KIND_FLOOR = 1;
constexpr float FLOOR_TRACTION = 1.0f;
constexpr float COLLIDE_METRES = 1.0f;

DemoPoint Normal(const DemoTriangle& t)
{
    const DemoPoint& a = t.corners[0];
    const DemoPoint& b = t.corners[1];
    const DemoPoint& c = t.corners[2];
    const DemoPoint u{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const DemoPoint v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    DemoPoint n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (float& x : n)
        x = length > 0 ? x / length : 0;
    return n;
}

// ---- images -------------------------------------------------------------------------
constexpr UINT16 IMAGE_SIDE = 32;

UINT8 Shade(UINT8 value, float factor)
{
    return static_cast<UINT8>(std::clamp(value * factor, 0.0f, 255.0f));
}

// How bright the pattern is at a pixel (1: the image's colour), and for
// the bars whether the pixel is solid.
float PatternAt(const std::string& pattern, int x, int y, bool* pfSolid)
{
    *pfSolid = true;
    if (pattern == "brick")
    {
        const int row = y / 8;
        const int shift = (row % 2) * 8;
        const bool fMortar = y % 8 == 0 || (x + shift) % 16 == 0;
        return fMortar ? 0.55f : 1.0f - 0.08f * ((x / 16 + row) % 2);
    }
    if (pattern == "tiles")
        return (x % 16 == 0 || y % 16 == 0) ? 0.6f : ((x / 16 + y / 16) % 2 ? 0.92f : 1.0f);
    if (pattern == "stripes")
        return (y / 4) % 2 ? 0.85f : 1.0f;
    if (pattern == "bars")
    {
        *pfSolid = x % 8 < 2 || y % 16 < 2;
        return 1.0f;
    }
    if (pattern == "flame0" || pattern == "flame1")
    {
        const float cx = pattern == "flame0" ? 16.0f : 14.0f;
        const float d = std::hypot((x - cx) / 8.0f, (y - 20.0f) / 12.0f);
        return d < 1.0f ? 1.0f - 0.5f * d : 0.15f;
    }
    // clouds
    return 0.85f + 0.15f * std::sin(x * 0.4f) * std::cos(y * 0.3f);
}

std::vector<UINT8> DrawImage(const DemoImage& image)
{
    const bool fAlpha = image.ubAlpha < 255;
    std::vector<UINT8> pixels;
    for (int y = 0; y < IMAGE_SIDE; ++y)
        for (int x = 0; x < IMAGE_SIDE; ++x)
        {
            bool fSolid = true;
            const float f = PatternAt(image.pattern, x, y, &fSolid);
            for (UINT8 c : image.colour)
                pixels.push_back(Shade(c, f));
            if (fAlpha)
                pixels.push_back(fSolid ? 255 : image.ubAlpha);
        }
    return fAlpha ? WriteTarga32(IMAGE_SIDE, IMAGE_SIDE, pixels)
                  : WriteTarga24(IMAGE_SIDE, IMAGE_SIDE, pixels);
}

std::vector<UINT8> ImageList(const DemoAnimation& animation)
{
    std::string text;
    for (const std::string& frame : animation.frames)
        text += frame + "\r\n";
    return std::vector<UINT8>(text.begin(), text.end());
}

std::string FolderOf(const std::string& gamePath)
{
    const size_t slash = gamePath.find_last_of('\\');
    return slash == std::string::npos ? "" : gamePath.substr(0, slash + 1);
}

// ---- the sky level: an inward-facing box around the camera -----------------------
// The sky camera only turns: the box stands about it, and its corners must
// lie within the default view distance of a level without a fog line
// (85 m), or the sky is clipped away.
constexpr float SKY_HALF_SIDE = 40.0f;

std::vector<UINT8> SkyLevelBytes(const std::string& skyImage)
{
    DemoLevelSource sky;
    sky.textures.push_back({"sky", skyImage});
    const float s = SKY_HALF_SIDE;
    const float box[6] = {-s, -s, -s, s, s, s};
    AddDemoBlock(&sky, 0, box);
    // Seen from inside: every face turned round.
    for (DemoTriangle& t : sky.triangles)
    {
        std::swap(t.corners[1], t.corners[2]);
        std::swap(t.uv[2], t.uv[4]);
        std::swap(t.uv[3], t.uv[5]);
    }
    Bytes out;
    WriteMesh(out, AllTriangles(sky.triangles));
    WriteTextureList(out, {skyImage});
    out.U16(0); // lights
    WriteSections(out, DemoLevelSource());
    // The game reads the sky as written, without the compiler: its automap
    // section (the trailing value as the cell size, then no cells) ends it.
    out.U32(0);
    return out.Take();
}
} // namespace

std::vector<UINT8> DemoLanternCycleBytes()
{
    Bytes out;
    out.U8(CYCLE_FILE_VERSION).U8(0).U8(0); // no path AI, no particle systems
    // The anim object: one morph entry at the finest level of detail.
    out.U8(LANTERN_ANIM_VERSION).U8(1).U8(1).U8(LANTERN_WRAP).U8(LANTERN_NEVER_STOP).U8(0).U8(0);
    out.F32(LANTERN_FRAME_RATE).U8(0).U8(0).U8(0).F32(1.0f);
    out.Text("Lantern", ANIM_OBJECT_NAME_SIZE);
    out.U8(0); // the entry byte
    out.U8(0); // no boxes known in advance
    out.U8(1); // one light, warm, above the flame
    out.U8(LIGHT_WITHOUT_ANIMATION).Floats({0.0f, LANTERN_HEIGHT, 0.0f});
    out.Floats({1.0f, 0.8f, 0.5f, LANTERN_LIGHT_INTENSITY, LANTERN_LIGHT_RANGE});
    out.U8(0); // no path of its own
    out.U8(0); // the spare byte
    out.U8(LANTERN_LOD).U8(static_cast<UINT8>(std::size(LANTERN_BOB)));
    for (size_t i = 0; i < std::size(LANTERN_BOB); ++i)
    {
        out.U8(static_cast<UINT8>(i));
        WriteLanternFrame(out, LANTERN_BOB[i]);
    }
    return out.Take();
}

std::vector<UINT8> DemoEditorLevelBytes(const DemoLevelSource& level)
{
    Bytes out;
    WriteMesh(out, AllTriangles(level.triangles));
    std::vector<std::string> files;
    for (const DemoTexture& texture : level.textures)
        files.push_back(texture.file);
    WriteTextureList(out, files);
    out.U16(static_cast<UINT16>(level.lights.size()));
    for (const DemoLight& light : level.lights)
        WriteLight(out, light);
    WriteSections(out, level);
    return out.Take();
}

std::vector<UINT8> DemoCollisionBytes(const DemoLevelSource& level)
{
    std::vector<const DemoTriangle*> solid;
    for (const DemoTriangle& t : level.triangles)
        if (t.fSolid)
            solid.push_back(&t);
    const MeshData mesh = Weld(solid);
    Bytes out;
    out.I32(static_cast<INT32>(mesh.vertices.size())).I32(static_cast<INT32>(mesh.faces.size()));
    DemoPoint lo = mesh.vertices.empty() ? DemoPoint{} : mesh.vertices[0], hi = lo;
    for (const DemoPoint& p : mesh.vertices)
    {
        out.Point(p);
        for (int i = 0; i < 3; ++i)
        {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
    }
    for (size_t f = 0; f < mesh.faces.size(); ++f)
    {
        const DemoTriangle& t = *solid[f];
        for (UINT32 corner : mesh.faces[f])
            out.I32(static_cast<INT32>(corner));
        out.Point(Normal(t));
        out.I32(KGD_FACE_VERSION).I32(t.fFloor ? KGD_KIND_FLOOR : KGD_KIND_WALL);
        out.F32(t.fFloor ? FLOOR_TRACTION : 0.0f).F32(COLLIDE_METRES);
        out.U8(t.ubFloorSound).U8(t.ubAcoustics).Zeros(2).I32(0).Zeros(4);
    }
    out.Point(lo).Point(hi);
    // No conditional surfaces.
    out.I32(0).I32(0);
    return out.Take();
}

std::vector<UINT8> DemoRegionFileBytes(const DemoLevelSource& level)
{
    Bytes out;
    out.U32(REGION_FILE_VERSION).U32(static_cast<UINT32>(level.regions.size()));
    // Corner k takes the maximum on x for bit 0, on y for bit 1, on z for bit 2.
    for (const auto& r : level.regions)
    {
        out.U32(REGION_FIRST_VALUE).U16(0).U32(REGION_SECOND_VALUE);
        for (int k = 0; k < 8; ++k)
            out.Floats({k & 1 ? r[3] : r[0], k & 2 ? r[4] : r[1], k & 4 ? r[5] : r[2]});
    }
    return out.Take();
}

std::vector<DemoFile> BuildDemoLevelFiles(const DemoLevelSource& level)
{
    std::vector<DemoFile> files;
    files.push_back({level.levelPath + ".lvl", DemoEditorLevelBytes(level)});
    files.push_back({level.levelPath + ".kgd", DemoCollisionBytes(level)});
    files.push_back({level.levelPath + ".cub", DemoRegionFileBytes(level)});
    const std::string folder = FolderOf(level.levelPath);
    for (const DemoImage& image : level.images)
        files.push_back({folder + "Bitmaps\\" + image.name, DrawImage(image)});
    for (const DemoAnimation& animation : level.animations)
        files.push_back({folder + "Bitmaps\\" + animation.name, ImageList(animation)});
    if (!level.skyTexture.empty())
    {
        std::string skyImage = level.skyTexture + ".tga";
        for (const DemoTexture& texture : level.textures)
            if (texture.name == level.skyTexture)
                skyImage = texture.file;
        files.push_back({folder + DEMO_SKY_NAME + ".lvl", SkyLevelBytes(skyImage)});
    }
    return files;
}
