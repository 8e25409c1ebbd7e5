/*
 * Builds the input of the level file tests: whole editor levels, single trigger entries, and one
 * small mesh model both as a structure and as its stored bytes. The level builders start from
 * EditorLevel::Smallest and replace sections with a fresh ByteWriter, into which they write a
 * record count and then the records. No count is derived from the records after it, so the two
 * must be changed together. The trigger writers append to a writer the caller passes in, while the
 * level and model builders return a new object.
 */
#include "compiler/LevelFileTestSupport.h"

#include <cstdlib>

#include "fixtures/CollisionWorld.h"
#include "sr/srHeap.h"

namespace compilertest
{
namespace
{
// The memory comes zeroed from srHeap, so elements that a builder does not set read as 0. No
// constructor runs, so T has to be a plain data type.
template <typename T> T* LibraryArray(size_t count)
{
    return static_cast<T*>(srHeap::allocateZeroed(sizeof(T) * count));
}
} // namespace

fixtures::ByteWriter BoxRoomMesh()
{
    const float s = 4.0f;
    // The corner number encodes the position: bit 0 selects x, bit 1 y and bit 2 z. Corner 5 is
    // binary 101 and so lies at (4, 0, 4).
    const float corners[8][3] = {{0, 0, 0}, {s, 0, 0}, {0, s, 0}, {s, s, 0},
                                 {0, 0, s}, {s, 0, s}, {0, s, s}, {s, s, s}};
    // Two triangles per side, in the order z = 0, z = 4, y = 0, y = 4, x = 0, x = 4. The corner
    // order makes (second - first) x (third - first) point into the room; for {0, 1, 3} this is
    // +z. Swapping two corners would turn a side outwards.
    const UINT32 faces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                 {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    fixtures::ByteWriter out;
    out.U32(1).I32(8).I32(12);
    for (const auto& c : corners)
        out.F32(c[0]).F32(c[1]).F32(c[2]);
    for (const auto& f : faces)
    {
        out.U32(f[0]).U32(f[1]).U32(f[2]);
        for (int i = 0; i < 6; ++i)
            out.F32(0.0f);
        out.U32(1).U8(0);
    }
    return out;
}

void WriteNamedSwitch(fixtures::ByteWriter& out, const std::string& triggerName,
                      const std::string& switchField, bool fDoor)
{
    // The second byte is the entry type, 1 here and 2 in WriteBoxTrigger; the third is the
    // version. The fields carry no tags, so a reader finds them only by order and width.
    out.U8(0).U8(1).U8(4);
    for (UINT32 i = 0; i < 7; ++i)
        out.U32(0);
    out.U8(0).U8(0);
    out.FixedString(triggerName, 128).FixedString("", 256).FixedString("click.wav", 128);
    out.U32(0).FixedString(switchField, 64);
    out.U8(fDoor ? 1 : 0);
    // The flag byte announces the door record: a 1 and 153 zero bytes. Without a door the entry
    // goes straight on to its last word.
    if (fDoor)
        out.U8(1).Zeros(153);
    out.U32(0);
}

// No corner count is stored, so the caller has to pass exactly 36 corners, or the direction at the
// end is read from the wrong place.
void WriteBoxTrigger(fixtures::ByteWriter& out, float fDistance,
                     const std::vector<std::array<float, 3>>& corners, UINT16 usDirection)
{
    out.U8(0).U8(2).U8(5).F32(fDistance).F32(0).F32(0).F32(0).U32(0).U32(0).U8(0).U8(0);
    out.FixedString("WINDBOX", 128).FixedString("", 256);
    out.U8(0).Zeros(48);                           // plane flag and plane
    // An entry of version 5 also carries the blocks of versions 3 and 4, so they are written even
    // though they hold nothing but zeros and an empty name.
    out.U32(0).Zeros(12).U8(0).FixedString("", 128); // version 3
    out.U8(0).U32(0);                              // version 4
    out.U8(1).U8(2).U8(0);                         // box flag, kind, value
    for (const auto& c : corners)
        out.F32(c[0]).F32(c[1]).F32(c[2]);
    out.U16(usDirection);
}

fixtures::EditorLevel TriggerRoomLevel()
{
    fixtures::EditorLevel level = fixtures::EditorLevel::Smallest();
    level.mesh = BoxRoomMesh();
    // A fresh writer drops what Smallest put into the section; appending instead would leave the
    // old count in front.
    level.textures = fixtures::ByteWriter();
    level.textures.U16(2);
    // The unnamed texture takes index 0, which gives "wall.tga" index 1, the one BoxRoomMesh
    // writes into its polygons.
    fixtures::WriteTexture(level.textures, 3, "");
    fixtures::WriteTexture(level.textures, 3, "wall.tga");
    level.triggers = fixtures::ByteWriter();
    // Three switches and one box trigger.
    level.triggers.U32(4);
    // The editor puts a marker before the interface name; names compare in case.
    WriteNamedSwitch(level.triggers, "DOORSWITCH", std::string("#") + fixtures::DOOR_NAME, true);
    WriteNamedSwitch(level.triggers, "LEVERSWITCH", std::string("#") + fixtures::LEVER_NAME,
                     false);
    WriteNamedSwitch(level.triggers, "LOSTSWITCH", "#Gate with a long name that the field cuts",
                     false);
    // A box 1 m high over the floor's corner; triangles 6 and 7 are its top.
    WriteBoxTrigger(level.triggers, 3.0f, fixtures::BoxCorners({1, 0, 1}, {2, 1, 2}), 6);
    return level;
}

OctMeshModel OneTriangleModel()
{
    OctMeshModel model;
    OctMeshModel::Clear(&model);
    model.iPrevious = -1;
    model.iNext = -1;
    model.iMaterial = 0;
    model.iMapCount = 3;
    model.iVertexCount = 3;
    model.iPolygonCount = 1;
    // The array lengths repeat the counts set above: one element per vertex, map entry or polygon.
    model.m_psrVertLoc = LibraryArray<srVertLoc>(3);
    model.m_psrMap = LibraryArray<srMap>(3);
    model.m_psrPolyVertex = LibraryArray<srPolyVertex>(1);
    model.m_psrPolyUVIndex = LibraryArray<srPolyUVIndex>(1);
    // This array comes from calloc and the others from srHeap, so each has to be released by its
    // own allocator. Nothing is freed here.
    model.m_plPolyTextures = static_cast<INT32*>(std::calloc(1, sizeof(INT32)));
    model.m_pVertNorms = LibraryArray<srVertLoc>(3);
    model.m_pVertLights = LibraryArray<srVector3T<float>>(3);
    model.m_psrPolyEqtns = LibraryArray<srPolyEqtns>(1);
    model.m_psrPolyVertex[0] = {{0, 1, 2}};
    model.m_psrPolyUVIndex[0] = {{0, 1, 2}};
    // Vertex 0 keeps its zeroed position, so the triangle has the corners (0, 0, 0), (1, 0, 0) and
    // (0, 0, 1).
    model.m_psrVertLoc[1] = {1, 0, 0};
    model.m_psrVertLoc[2] = {0, 0, 1};
    return model;
}

// The parameter is a plain function pointer, so a lambda passed here must not capture anything.
std::vector<UINT8> EntryBytes(void (*write)(fixtures::ByteWriter&))
{
    fixtures::ByteWriter out;
    write(out);
    return out.Data();
}

// A level with a record of every kind.
fixtures::EditorLevel RichLevel()
{
    fixtures::EditorLevel level = fixtures::EditorLevel::Smallest();
    level.mesh = fixtures::ByteWriter();
    fixtures::WriteMesh(level.mesh, {4, 4, 2, 0x04, 2});
    level.textures = fixtures::ByteWriter();
    fixtures::WriteTextureList(level.textures, {4, 4});
    level.lights = fixtures::ByteWriter();
    level.lights.U16(3);
    fixtures::WriteLight(level.lights, 1);
    fixtures::WriteLight(level.lights, 2, "SUNLIGHT1");
    fixtures::WriteLight(level.lights, 2, "TORCH", true, true);
    level.monsters = fixtures::ByteWriter();
    level.monsters.U32(2);
    fixtures::WriteMonster(level.monsters, "17:0100", 0, 2);
    fixtures::WriteMonster(level.monsters, "18", 2, 1);
    level.items = fixtures::ByteWriter();
    level.items.U32(2);
    fixtures::WriteItem(level.items, "12");
    fixtures::WriteItem(level.items, "Long Sword", 1);
    level.missiles = fixtures::ByteWriter();
    level.missiles.U32(5);
    level.props = fixtures::ByteWriter();
    level.props.U32(3);
    fixtures::AnimObjectSpec transform;
    transform.fTransforms = true;
    std::vector<UINT8> super = EntryBytes([](fixtures::ByteWriter& out)
                                          { fixtures::WriteSuperEntry(out, 3, 1, 1); });
    fixtures::WriteProp(level.props, 9, transform, super);
    fixtures::AnimObjectSpec morphFrames;
    morphFrames.ubMorphFrameCount = 2;
    morphFrames.fMorphVertexFrames = true;
    fixtures::WriteProp(level.props, 8, morphFrames);
    fixtures::AnimObjectSpec oldAnim;
    oldAnim.ubVersion = 4;
    oldAnim.ubMorphFrameCount = 2;
    fixtures::WriteProp(level.props, 5, oldAnim);
    level.bitmaps = fixtures::ByteWriter();
    level.bitmaps.U32(1);
    fixtures::WriteProp(level.bitmaps, 7, fixtures::AnimObjectSpec{});
    level.cameras = fixtures::ByteWriter();
    level.cameras.U32(2);
    fixtures::WriteCamera(level.cameras, "INTRO", true, 3);
    fixtures::WriteCamera(level.cameras, "OUTRO", false, 0);
    level.fog = fixtures::ByteWriter();
    level.fog.U32(1);
    fixtures::WriteFog(level.fog, 2, true);
    level.triggers = fixtures::ByteWriter();
    // The entry with type 9 at the end counts as the sixth, although it consists of two bytes
    // only.
    level.triggers.U32(6);
    fixtures::WriteSwitchEntry(level.triggers, 4, "LEVER", 1);
    fixtures::WriteInvisibleEntry(level.triggers, 5, 1, 2);
    fixtures::WriteSoundEntry(level.triggers, 5);
    fixtures::WriteSoundEntry(level.triggers, 2);
    fixtures::WriteSuperEntry(level.triggers, 2, 2, 2);
    level.triggers.U8(0).U8(9); // a type without a record
    level.clipPlanes = fixtures::ByteWriter();
    level.clipPlanes.U32(1).U32(2).U8(1);
    level.clipPlanes.FixedString("CLIP1", 64).F32(1).F32(2).F32(3).F32(0);
    level.clipPlanes.FixedString("CLIP2", 64).F32(4).F32(5).F32(6).F32(0);
    level.particles = fixtures::ByteWriter();
    level.particles.F32(0.5f).F32(0.25f).F32(0).U32(4);
    // Writes one system for each version from 1 to 4, named FIRE1 to FIRE4, which matches the
    // count of 4 above.
    for (UINT8 v = 1; v <= 4; ++v)
        fixtures::WriteParticleSystem(level.particles, v, "FIRE" + std::to_string(v));
    level.namedPositions = fixtures::ByteWriter();
    level.namedPositions.U32(1);
    fixtures::WriteNamedPosition(level.namedPositions, "START");
    return level;
}

// Has to stay in step with OneTriangleModel: same counts, positions and indexes, and zeros
// wherever that model leaves its zeroed arrays untouched. The parts add up to 208 bytes.
std::vector<UINT8> OneTriangleModelBytes()
{
    fixtures::ByteWriter out;
    out.U32(0).U32(3).U32(3).U32(1).I32(-1).I32(-1).U32(0);
    const float locations[] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (float f : locations)
        out.F32(f);
    out.Zeros(3 * 8);     // UV map
    out.U32(0).U32(1).U32(2); // polygon UV indexes
    out.U32(0).U32(1).U32(2); // polygon vertexes
    out.U32(0);           // polygon texture
    out.Zeros(3 * 12 * 2); // normals and lights
    out.Zeros(16);        // plane
    out.U32(0xFFFFFFFF);
    return out.Data();
}
} // namespace compilertest
