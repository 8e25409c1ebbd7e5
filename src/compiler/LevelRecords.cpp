/*
 * Moves the records of a level between a stream and memory, one routine serving both directions:
 * the same call fills a field when reading and stores it when writing. Versions, flags and counts
 * decide which bytes follow, so they must be transferred before they are tested, and the order of
 * calls is the file layout. Records nest: a prop holds an animated object with meshes, textures
 * and paths, and perhaps a trigger. While reading, triggers also enter their switches, planes and
 * boxes in the level's lists. Bad input ends in Refuse, and a record lacking what it must write
 * ends in Invariant; both fail the stream.
 */
#include "compiler/LevelRecords.h"

#include <cmath>
#include <cstring>

#include "platform/Format.h"
#include "platform/LittleEndian.h"
#include "render/LevelFileLayout.h"
#include "sr/srAssert.h"

namespace
{
constexpr UINT32 MESH_NEWEST_VERSION = 4;
constexpr UINT32 VERTEX_SIZE = 12;
constexpr UINT32 COMPRESSED_VERTEX_SIZE = 6;
// Three 4-byte vertex indexes, six floats, a 4-byte texture index and a flag byte: 12 + 24 + 4 +
// 1.
constexpr UINT32 FACE_SIZE = 41;
// The same fields with 2-byte indexes: 6 + 24 + 2 + 1. The texture coordinates stay full floats.
constexpr UINT32 COMPRESSED_FACE_SIZE = 33;
constexpr UINT32 BOUND_BOX_SIZE = 24;
constexpr UINT32 SEGMENT_SIZE = 4;
constexpr UINT8 LIGHT_ANIMATION_BIT = 0x02;
constexpr UINT8 ANIMATION_PATH_BIT = 0x10;
constexpr size_t LIGHT_STATE_OFFSET = 2;
constexpr size_t LIGHT_FLAGS_OFFSET = 4;
constexpr size_t MONSTER_PATH_OFFSET = 20;
// The path head starts at byte 20 with a version byte, a kind byte and two 4-byte values, so its
// point count is ten bytes further on.
constexpr size_t MONSTER_POINT_COUNT_OFFSET = 30;
constexpr UINT8 DOOR_KIND_RECORD = 1;
// Only a super trigger reads a box for this door kind; in a switch it brings no further bytes.
constexpr UINT8 DOOR_KIND_BOX = 2;
constexpr UINT8 BOX_KIND_RECORD = 2;
// The sense is inverted: when this bit is set, the placement and hot spot bytes are absent from
// the record.
constexpr UINT8 SUPER_NO_PLACEMENT_BIT = 0x01;
constexpr UINT8 PLACEMENT_POSITION = 1;
constexpr UINT8 PLACEMENT_PLANE = 2;
// Bound as a reference to an array of exactly six sizes, so a table of another length does not
// compile.
constexpr const UINT32 (&SOUND_SIZE_BY_VERSION)[6] = SOUND_RECORD_SIZE_BY_VERSION;
constexpr size_t SOUND_NAME_OFFSET = 239;
constexpr size_t SOUND_NAME_SIZE = 128;
// Counts the leading version byte and is the full size of a version 1 record.
constexpr size_t PARTICLE_BASE_SIZE = 535;
constexpr size_t PARTICLE_NAME_OFFSET = 1;
constexpr size_t PARTICLE_NAME_SIZE = 64;
constexpr size_t PARTICLE_POSITION_OFFSET = PARTICLE_NAME_OFFSET + 64;
constexpr float DEFAULT_BOX_FACTOR = 1.0f;

// The stored sizes of the fixed runs kept as bytes.
static_assert(sizeof(LevelItem{}.image) == ITEM_RECORD_SIZE);
static_assert(sizeof(LevelTexture{}.image) == TEXTURE_RECORD_LONG_SIZE);
static_assert(sizeof(LevelLight{}.head) == 40 && sizeof(LevelLight{}.zName) == 20);
static_assert(sizeof(LevelMonster{}.head) == 34);
// Each sum lists the fields in stored order, so the accessors' offsets can be read off it. Here 1
// + 28 + 2 puts the trigger name at 31, and its 128 bytes put the recipients at 159.
static_assert(sizeof(LevelSwitch{}.head) == 1 + 7 * 4 + 2 + 128 + 256 + 128);
static_assert(sizeof(LevelInvisibleTrigger{}.head) == 1 + 4 + 12 + 4 + 4 + 2 + 128 + 256);
static_assert(sizeof(LevelSuperTrigger{}.head) ==
              1 + 128 + 1 + 6 + 4 + 8 + 256 + 1 + 256 + 1 + 4 + 1 + 128);
static_assert(sizeof(LevelSuperTrigger{}.middle) == 3 + 256 + 256 + 1 + 8 + 256 + 4);
static_assert(sizeof(LevelFog{}.head) == 1 + 12 + 4 + 4);
static_assert(sizeof(LevelTriggerBox{}.image) == 1 + 12 * 3 * 12 + 2);

// A refused record fails the stream too, so that no caller reads on.
bool Refuse(LevelStream& s, const std::string& text)
{
    LevelError(text.c_str());
    s.Fail();
    return false;
}

// Used on the writing side, where a count or flag promises data that the record in memory does not
// hold. Going on would store a file whose parts no longer fit together, so the stream is failed as
// well.
bool Invariant(LevelStream& s, const char* zName)
{
    srAssertFail(zName, __FILE__, __LINE__, nullptr);
    s.Fail();
    return false;
}

// Serves the log text only; the stored coordinates remain in editor units.
float Scaled(float value)
{
    return value * LEVEL_UNITS_PER_EDITOR_UNIT;
}

// Takes twelve bytes as three little-endian floats. Callers pass odd offsets too, such as 65 in a
// particle system and 129 in a named position, so p must not be cast to a float pointer.
LevelFloat3 FloatsAt(const UINT8* p)
{
    return {GetLEFloat(p), GetLEFloat(p + 4), GetLEFloat(p + 8)};
}

// ---- mesh ------------------------------------------------------------------

bool CheckMeshCounts(LevelStream& s, const LevelMesh& mesh)
{
    // These bounds come before any size is worked out from the counts. At the upper limits, which
    // are accepted, plain vertices take 1,200,000 bytes and full faces 8,200,000. A mesh without
    // vertices or without faces is refused.
    if (mesh.uiVersion < 1 || mesh.uiVersion > MESH_NEWEST_VERSION)
        return Refuse(s, FormatToString("Invalid mesh version (%u).\n", mesh.uiVersion));
    if (mesh.iVertexCount < 1 || mesh.iVertexCount > LEVEL_MAX_VERTICES)
        return Refuse(s, FormatToString("Invalid number of vertices in mesh (%d vertices).\n",
                                        mesh.iVertexCount));
    if (mesh.iFaceCount < 1 || mesh.iFaceCount > LEVEL_MAX_FACES)
        return Refuse(
            s, FormatToString("Invalid number of faces in mesh (%d faces).\n", mesh.iFaceCount));
    return true;
}

bool TransferMarkerPairs(LevelStream& s, LevelMesh& mesh)
{
    UINT8 ubCount = static_cast<UINT8>(mesh.pairs.size());
    if (!s.U8(ubCount))
        return false;
    if (s.Reading())
    {
        // The count is checked before the list grows. One byte holds it in the file, so the list
        // must stay below 256 entries to be written correctly.
        if (ubCount > MESH_MAX_MARKER_PAIRS)
            return Refuse(
                s, FormatToString("Invalid number of marker pairs in mesh (%d pairs).\n", ubCount));
        mesh.pairs.resize(ubCount);
    }
    for (LevelMarkerPair& pair : mesh.pairs)
    {
        s.U16(pair.usMarker);
        s.U16(pair.usVertex);
    }
    return s.Ok();
}

bool TransferVertices(LevelStream& s, LevelMesh& mesh)
{
    std::vector<UINT8> bytes;
    UINT64 size = static_cast<UINT64>(mesh.iVertexCount) * VERTEX_SIZE;
    if (s.Writing())
    {
        // The header with iVertexCount is already written at this point, so the list has to match
        // it exactly.
        if (mesh.vertices.size() != static_cast<size_t>(mesh.iVertexCount))
            return Invariant(s, "pMesh->pstVertices");
        // The whole array is encoded first and stored as one block; vertex 2, for example, fills
        // bytes 24 to 35.
        bytes.resize(size);
        for (size_t i = 0; i < mesh.vertices.size(); ++i)
        {
            PutLEFloat(&bytes[i * VERTEX_SIZE], mesh.vertices[i].x);
            PutLEFloat(&bytes[i * VERTEX_SIZE + 4], mesh.vertices[i].y);
            PutLEFloat(&bytes[i * VERTEX_SIZE + 8], mesh.vertices[i].z);
        }
    }
    if (!s.Block(bytes, size))
    {
        if (s.Writing())
            LevelLog("WriteFileMesh: Could not write mesh vertices.\n");
        return false;
    }
    if (s.Reading())
    {
        // The list is filled only after the whole block has arrived, so a failed read leaves it
        // untouched.
        mesh.vertices.resize(static_cast<size_t>(mesh.iVertexCount));
        for (size_t i = 0; i < mesh.vertices.size(); ++i)
            mesh.vertices[i] = FloatsAt(&bytes[i * VERTEX_SIZE]);
    }
    return true;
}

// Must stay the mirror of DecodeFace. In the compressed form the vertex indexes are at 0, 2 and 4,
// the coordinates at 6 to 29, the texture at 30 and the flags at 32.
void EncodeFace(const LevelFace& face, bool fCompressed, UINT8* p)
{
    size_t at = 0;
    for (UINT32 uiVertex : face.auiVertex)
    {
        // The compressed form keeps the low 16 bits only, so a mesh with that flag must have
        // vertex and texture indexes of at most 65535. Faces read in the compressed form meet this
        // by themselves.
        if (fCompressed)
            PutLE16(p + at, static_cast<UINT16>(uiVertex));
        else
            PutLE32(p + at, uiVertex);
        at += fCompressed ? 2 : 4;
    }
    for (float fUV : face.afUV)
    {
        PutLEFloat(p + at, fUV);
        at += 4;
    }
    if (fCompressed)
        PutLE16(p + at, static_cast<UINT16>(face.uiTexture));
    else
        PutLE32(p + at, face.uiTexture);
    at += fCompressed ? 2 : 4;
    p[at] = face.ubFlags;
}

// Widens compressed indexes to 32 bits, so later code sees one kind of face whichever form was
// stored.
LevelFace DecodeFace(const UINT8* p, bool fCompressed)
{
    LevelFace face{};
    size_t at = 0;
    for (UINT32& uiVertex : face.auiVertex)
    {
        uiVertex = fCompressed ? GetLE16(p + at) : GetLE32(p + at);
        at += fCompressed ? 2 : 4;
    }
    for (float& fUV : face.afUV)
    {
        fUV = GetLEFloat(p + at);
        at += 4;
    }
    face.uiTexture = fCompressed ? GetLE16(p + at) : GetLE32(p + at);
    at += fCompressed ? 2 : 4;
    face.ubFlags = p[at];
    return face;
}

bool TransferFaces(LevelStream& s, LevelMesh& mesh)
{
    // Meshes older than version 3 have no flag byte; their flags stay 0 and their faces take the
    // full 41 bytes.
    bool fCompressed = (mesh.ubFlags & MESH_FLAG_COMPRESSED_FACES) != 0;
    UINT32 uiFaceSize = fCompressed ? COMPRESSED_FACE_SIZE : FACE_SIZE;
    UINT64 size = static_cast<UINT64>(mesh.iFaceCount) * uiFaceSize;
    std::vector<UINT8> bytes;
    if (s.Writing())
    {
        if (mesh.faces.size() != static_cast<size_t>(mesh.iFaceCount))
            return Invariant(s, fCompressed ? "pMesh->pstCompFaces" : "pMesh->pstFaces");
        bytes.resize(size);
        for (size_t i = 0; i < mesh.faces.size(); ++i)
            EncodeFace(mesh.faces[i], fCompressed, &bytes[i * uiFaceSize]);
    }
    if (!s.Block(bytes, size))
        return false;
    if (s.Reading())
    {
        mesh.faces.resize(static_cast<size_t>(mesh.iFaceCount));
        for (size_t i = 0; i < mesh.faces.size(); ++i)
            mesh.faces[i] = DecodeFace(&bytes[i * uiFaceSize], fCompressed);
    }
    return true;
}

bool TransferFrames(LevelStream& s, LevelMesh& mesh)
{
    s.U8(mesh.ubFrameKind);
    s.S16(mesh.sFrameCount);
    if (!s.Ok())
        return false;
    // Must come before the size below: a negative count cast to UINT64 would become an enormous
    // number.
    if (s.Reading() && mesh.sFrameCount < 0)
        return Refuse(
            s, FormatToString("Invalid number of frames in mesh (%d frames).\n", mesh.sFrameCount));
    if (MeshHasFrameRate(mesh.ubFlags, mesh.ubFrameKind))
        s.Raw(mesh.abFrameRate);
    bool fCompressed = (mesh.ubFlags & MESH_FLAG_COMPRESSED_FRAMES) != 0;
    // Worked out in 64 bits because the product can pass 32: 32767 frames of 100000 vertices at 12
    // bytes make 39,320,400,000. A count of zero gives an empty block.
    UINT64 size = static_cast<UINT64>(mesh.sFrameCount) * static_cast<UINT64>(mesh.iVertexCount) *
                  (fCompressed ? COMPRESSED_VERTEX_SIZE : VERTEX_SIZE);
    // Frames are carried as stored bytes, never decoded here, so their total length is all there
    // is to compare with the counts.
    if (s.Writing() && mesh.frames.size() != size)
        return Invariant(s, "pMesh->pstVertices");
    if (!s.Block(mesh.frames, size))
    {
        if (s.Writing())
            LevelLog("WriteFileMesh: Could not write mesh vertices.\n");
        return false;
    }
    return true;
}

// ---- animated objects ----------------------------------------------------

bool TransferAnimLight(LevelStream& s, LevelAnimLight& light)
{
    s.U8(light.ubVersion);
    // Versions are tested on reading only; a record being written keeps the version it was read
    // with.
    if (s.Reading() && s.Ok() && light.ubVersion > ANIM_LIGHT_NEWEST_VERSION)
        return Refuse(
            s, FormatToString("Unsupported animated light version (%d).\n", light.ubVersion));
    s.Raw(light.body.data(), light.body.size());
    if (light.ubVersion >= 2)
        s.Raw(light.animation.data(), light.animation.size());
    if (!s.Ok())
        LevelError(s.Reading() ? "Couldn't read anim light." : "Couldn't write anim light.");
    return s.Ok();
}

bool TransferLODFrame(LevelStream& s, LevelLODFrame& frame, INT32 iMaxTextures)
{
    // One byte, a whole mesh and that mesh's own texture list make up a frame.
    s.U8(frame.ubValue);
    if (!s.Ok() || !TransferMesh(s, frame.mesh))
        return false;
    return TransferTextureList(s, frame.textures, iMaxTextures);
}

// A morph whose first frame has vertex frames keeps only that frame.
bool TransferLODMesh(LevelStream& s, LevelLODMesh& lod, bool fMorph, INT32 iMaxTextures)
{
    s.U8(lod.ubValue);
    // The stored frame count passes through unchanged even when fewer frames are kept. A morph
    // that says 5 and whose first mesh has vertex frames holds one frame in both files, and the
    // byte still says 5.
    s.U8(lod.ubFrameCount);
    if (!s.Ok())
        return false;
    if (s.Writing())
    {
        // Goes by the list, not by ubFrameCount, which would run past the single kept frame of
        // such a morph.
        for (LevelLODFrame& frame : lod.frames)
        {
            if (!TransferLODFrame(s, frame, iMaxTextures))
                return false;
        }
        return s.Ok();
    }
    for (UINT32 i = 0; i < lod.ubFrameCount; ++i)
    {
        lod.frames.emplace_back();
        if (!TransferLODFrame(s, lod.frames.back(), iMaxTextures))
            return false;
        if (fMorph && i == 0 && (lod.frames[0].mesh.ubFlags & MESH_FLAG_FRAMES) != 0)
            break;
    }
    return true;
}

template <typename Item, typename Transfer>
bool TransferCountedU8(LevelStream& s, std::vector<Item>& items, Transfer transfer)
{
    // The count is a single byte, so at most 255 default records are made before their contents
    // are read. TransferCounted in the level file code grows its list one by one instead, because
    // its counts have 32 bits.
    UINT8 ubCount = static_cast<UINT8>(items.size());
    if (!s.U8(ubCount))
        return false;
    if (s.Reading())
        items.resize(ubCount);
    for (Item& item : items)
    {
        if (!transfer(item))
            return false;
    }
    return s.Ok();
}

bool TransferAnimObject(LevelStream& s, LevelAnimObject& object)
{
    s.U8(object.ubVersion);
    if (s.Reading() && s.Ok() && object.ubVersion > ANIM_OBJECT_NEWEST_VERSION)
        return Refuse(
            s, FormatToString("Unsupported animated object version (%d).\n", object.ubVersion));
    // The version gates below are cumulative: a version 6 object has the fields of 3, 5 and 6, but
    // not those of 7, 8 or 9.
    UINT8 v = object.ubVersion;
    // The processed level holds a transform object as the game reads it: one
    // entry (its how-many byte after the name) whose part count is the
    // transform count. The editor's morph count of such an object is 0.
    const bool fProcessedTransforms = s.Processed() && object.ubTransforms != 0;
    // A local copy, so that writing the 1 does not alter the object's own morph count. With three
    // transforms, the processed file gets 1 here, 3 in ubTransforms and 3 again as the byte after
    // the name.
    UINT8 ubEntries = fProcessedTransforms ? 1 : object.ubMorphCount;
    s.U8(ubEntries);
    if (s.Reading())
        object.ubMorphCount = ubEntries;
    s.Raw(object.abValues);
    s.U8(object.ubTransforms);
    if (v >= 3)
        s.F32(object.fRate);
    if (v >= 5)
        s.U8(object.ubValue5);
    if (v >= 6)
    {
        s.U8(object.ubValue6);
        s.F32(object.fValue6);
    }
    s.Raw(object.zName);
    if (fProcessedTransforms)
    {
        // The entry's byte, which the game does not keep.
        UINT8 ubEntryByte = UINT8(object.transforms.size());
        s.U8(ubEntryByte);
    }
    else if (object.ubMorphCount != 0)
        s.Block(object.howMany, object.ubMorphCount);
    if (v >= 7)
    {
        // Fields that an older version lacks keep their defaults, so an object older than version
        // 7 has no boxes.
        s.U8(object.ubBoundBoxCount);
        if (object.ubBoundBoxCount != 0)
            s.Block(object.boundBoxes, UINT64{object.ubBoundBoxCount} * BOUND_BOX_SIZE);
    }
    if (!s.Ok())
        return false;
    if (v >= 8 &&
        !TransferCountedU8(s, object.lights,
                           [&](LevelAnimLight& light) { return TransferAnimLight(s, light); }))
        return false;
    // An object has either transforms or morphs. This branch returns, so the path and morph parts
    // below are neither read nor written for a transform object.
    if (object.ubTransforms != 0)
    {
        return TransferCountedU8(s, object.transforms,
                                 [&](LevelTransform& transform)
                                 {
                                     return TransferLODMesh(s, transform.lod, false,
                                                            LEVEL_MAX_LOD_TEXTURES) &&
                                            TransferPathAI(s, transform.path);
                                 });
    }
    if (v >= 9)
    {
        s.U8(object.ubPathFlag);
        if (object.ubPathFlag != 0)
        {
            // The flag byte alone decides whether a path follows, so on writing a set flag without
            // a path is a broken record.
            if (s.Reading())
                object.pPath = std::make_unique<LevelPathAI>();
            else if (!object.pPath)
                return Invariant(s, "pAnimObj->pPathAI");
            if (!TransferPathAI(s, *object.pPath))
                return false;
        }
    }
    // Morph lists come last and have no count of their own here; their number is the one read near
    // the start of the object.
    if (s.Reading())
        object.morphs.resize(object.ubMorphCount);
    for (LevelLODMesh& morph : object.morphs)
    {
        if (!TransferLODMesh(s, morph, true, INT16_MAX))
            return false;
    }
    return s.Ok();
}

// ---- triggers ----------------------------------------------------------------

bool AddSwitch(LevelStream& s, LevelSwitch* pSwitch)
{
    // The list borrows the switch. TransferOwned makes each switch as its own heap object, so the
    // pointer stays good while the vectors of triggers or props grow, and goes stale when the
    // owner is freed.
    auto& list = s.Level()->switchList;
    // Tested before the push: the 1000th switch is taken and the 1001st refuses the level.
    if (list.size() >= LEVEL_MAX_SWITCHES)
        return Refuse(s, FormatToString("Too many switch triggers in level (at most %u).\n",
                                        LEVEL_MAX_SWITCHES));
    list.push_back(pSwitch);
    return true;
}

bool AddTriggerPlane(LevelStream& s, const LevelTriggerPlane* pPlane)
{
    // Points into the trigger that holds the plane and lives exactly as long as that trigger.
    auto& list = s.Level()->triggerPlaneList;
    if (list.size() >= LEVEL_MAX_TRIGGER_PLANES)
        return Refuse(s, FormatToString("Too many trigger planes in level (at most %u).\n",
                                        LEVEL_MAX_TRIGGER_PLANES));
    list.push_back(pPlane);
    return true;
}

bool AddTriggerBox(LevelStream& s, const LevelTriggerBox* pBox, UINT32 uiValue, float fFactor)
{
    auto& list = s.Level()->triggerBoxList;
    if (list.size() >= LEVEL_MAX_TRIGGER_BOXES)
        return Refuse(s, FormatToString("Too many trigger boxes in level (at most %u).\n",
                                        LEVEL_MAX_TRIGGER_BOXES));
    // The value and factor are copied, while the box itself stays inside its trigger.
    list.push_back({pBox, uiValue, fFactor});
    return true;
}

// The box value of an invisible trigger is its distance, as a whole number.
UINT32 DistanceAsValue(float fDistance)
{
    // Written as a negated comparison so that NaN, for which every ordering test is false, gives 0
    // along with zero and negative distances.
    if (!(fDistance > 0.0f))
        return 0;
    // 4294967040 is the largest float below 2 to the 32nd. Converting anything from 2 to the 32nd
    // up would be undefined, so this test has to precede the cast.
    if (fDistance >= 4294967040.0f)
        return UINT32_MAX;
    // The fraction is dropped: 12.9 becomes 12, and 0.5 becomes 0.
    return static_cast<UINT32>(fDistance);
}

bool TransferSwitch(LevelStream& s, LevelSwitch& trigger)
{
    s.Raw(trigger.head.data(), trigger.head.size());
    // The version is the first byte of the head, so the head must be transferred before any of the
    // gates below.
    UINT8 v = trigger.head[0];
    if (v >= 2)
    {
        s.U32(trigger.uiValue2);
        s.Raw(trigger.zSwitchName);
        if (s.Reading() && s.Ok())
            LevelLog(
                FormatToString("Switch Trigger name: %s\n",
                               FixedText(trigger.zSwitchName, sizeof(trigger.zSwitchName)).c_str())
                    .c_str());
    }
    if (v >= 3)
    {
        s.U8(trigger.ubDoorFlag);
        if (trigger.ubDoorFlag != 0)
        {
            s.U8(trigger.ubDoorKind);
            // Kinds other than DOOR_KIND_RECORD carry no door bytes in a switch.
            if (trigger.ubDoorKind == DOOR_KIND_RECORD &&
                !s.Raw(trigger.door.data(), trigger.door.size()))
            {
                LevelLog("Problem reading door trigger.\n");
                return false;
            }
        }
    }
    if (v >= 4)
        s.U32(trigger.uiValue4);
    if (!s.Ok())
        return false;
    if (s.Reading())
    {
        LevelLog(FormatToString("Switch Trigger: %s, recipients: %s\n",
                                trigger.TriggerName().c_str(), trigger.Recipients().c_str())
                     .c_str());
        // Registered last, once the whole record has been read, so that a broken switch does not
        // enter the list. Writing adds nothing.
        return AddSwitch(s, &trigger);
    }
    return true;
}

bool TransferInvisible(LevelStream& s, LevelInvisibleTrigger& trigger)
{
    s.Raw(trigger.head.data(), trigger.head.size());
    UINT8 v = trigger.head[0];
    if (v >= 2)
    {
        // From version 2 on the plane bytes are stored whatever the flag says; the flag only
        // decides, further down, whether the plane enters the list.
        s.U8(trigger.ubPlaneFlag);
        s.Raw(trigger.plane.image.data(), trigger.plane.image.size());
    }
    if (v >= 3)
        s.Raw(trigger.block3.data(), trigger.block3.size());
    if (v >= 4)
        s.Raw(trigger.block4.data(), trigger.block4.size());
    bool fCarriesBox = false;
    if (v >= 5)
    {
        s.U8(trigger.ubBoxFlag);
        if (trigger.ubBoxFlag != 0)
        {
            s.U8(trigger.ubBoxKind);
            // Both the flag and the kind must agree before a box is present: a zero flag leaves
            // out the kind byte too.
            fCarriesBox = trigger.ubBoxKind == BOX_KIND_RECORD;
            if (fCarriesBox)
                s.Raw(trigger.box.image.data(), trigger.box.image.size());
        }
    }
    if (!s.Ok())
        return false;
    // Logging and registering belong to reading; doing them again on writing would list the same
    // box or plane twice.
    if (s.Writing())
        return true;
    LevelLog(FormatToString("Invisible Trigger: %s, recipients: %s\n",
                            trigger.TriggerName().c_str(), trigger.Recipients().c_str())
                 .c_str());
    // A record that carries a box gives the box, not its plane.
    if (fCarriesBox)
        return AddTriggerBox(s, &trigger.box, DistanceAsValue(trigger.Distance()),
                             DEFAULT_BOX_FACTOR);
    if (v >= 2 && trigger.ubPlaneFlag == INVISIBLE_PLANE_TRIGGER)
        return AddTriggerPlane(s, &trigger.plane);
    return true;
}

bool TransferSound(LevelStream& s, LevelSoundTrigger& trigger)
{
    // The image includes the version byte, so writing needs no gates: the stored length is right
    // as it is.
    if (s.Writing())
        return s.Raw(trigger.image.data(), trigger.image.size());
    UINT8 v = 0;
    if (!s.U8(v))
        return false;
    size_t versions = std::size(SOUND_SIZE_BY_VERSION);
    // A version beyond the table takes the last size: version 9 uses entry 5. The sizes include
    // the version byte already read, hence size - 1 below.
    size_t size = SOUND_SIZE_BY_VERSION[v < versions ? v : versions - 1];
    trigger.image.assign(size, 0);
    trigger.image[0] = v;
    if (!s.Raw(trigger.image.data() + 1, size - 1))
        return false;
    // Shorter records end before the name field, and reading a name from them would run past the
    // image.
    if (size > SOUND_NAME_OFFSET)
        LevelLog(
            FormatToString("Sound Trigger: %s\n",
                           FixedText(&trigger.image[SOUND_NAME_OFFSET], SOUND_NAME_SIZE).c_str())
                .c_str());
    return true;
}

bool TransferSuper(LevelStream& s, LevelSuperTrigger& trigger)
{
    s.Raw(trigger.head.data(), trigger.head.size());
    // The version and the flags both lie in the head. The two versioned blocks stand on either
    // side of the middle, so the gates cannot be gathered in one place.
    UINT8 v = trigger.Version();
    if (v >= 2)
        s.Raw(trigger.block2.data(), trigger.block2.size());
    s.Raw(trigger.middle.data(), trigger.middle.size());
    if (v >= 3)
        s.Raw(trigger.block3.data(), trigger.block3.size());
    bool fPlane = false;
    // The hot spot flag belongs to this branch as well: a trigger without placement goes straight
    // on to the door flag.
    if ((trigger.Flags() & SUPER_NO_PLACEMENT_BIT) == 0)
    {
        s.U8(trigger.ubPlacementKind);
        if (trigger.ubPlacementKind == PLACEMENT_POSITION)
            s.Raw(trigger.position.data(), trigger.position.size());
        else if (trigger.ubPlacementKind == PLACEMENT_PLANE)
        {
            fPlane = true;
            s.Raw(trigger.plane.image.data(), trigger.plane.image.size());
        }
        s.U8(trigger.ubHotSpotFlag);
        if (trigger.ubHotSpotFlag != 0)
            s.Raw(trigger.hotSpot.data(), trigger.hotSpot.size());
    }
    bool fBox = false;
    // The door flag is stored for every super trigger, with or without placement.
    s.U8(trigger.ubDoorFlag);
    if (trigger.ubDoorFlag != 0)
    {
        s.U8(trigger.ubDoorKind);
        if (trigger.ubDoorKind == DOOR_KIND_RECORD)
            s.Raw(trigger.door.data(), trigger.door.size());
        else if (trigger.ubDoorKind == DOOR_KIND_BOX)
        {
            fBox = true;
            s.Raw(trigger.box.image.data(), trigger.box.image.size());
        }
    }
    if (!s.Ok() || s.Writing())
        return s.Ok();
    LevelLog(FormatToString("Super Trigger: %s, recipients: %s\n", trigger.TriggerName().c_str(),
                            trigger.Recipients().c_str())
                 .c_str());
    // Unlike an invisible trigger, a super trigger may enter both its plane and its box. Either
    // list being full refuses the level.
    if (fPlane && !AddTriggerPlane(s, &trigger.plane))
        return false;
    if (fBox && !AddTriggerBox(s, &trigger.box, trigger.BoxValue(), trigger.BoxFactor()))
        return false;
    return true;
}

template <typename Record>
bool TransferOwned(LevelStream& s, std::unique_ptr<Record>& pRecord, const char* zName,
                   bool (*transfer)(LevelStream&, Record&))
{
    // Reading makes a fresh record and replaces one already there; writing needs an existing one.
    // The record is owned by pRecord before transfer runs, so a failed read frees it with its
    // owner.
    if (s.Reading())
        pRecord = std::make_unique<Record>();
    else if (!pRecord)
        return Invariant(s, zName);
    return transfer(s, *pRecord);
}
} // namespace

// ---- accessors ---------------------------------------------------------------

std::string LevelTexture::MapName(size_t map) const
{
    // An index out of range gives the same empty string as a slot without a map, so callers cannot
    // tell the two apart.
    if (map >= LEVEL_TEXTURE_MAP_COUNT)
        return std::string();
    return FixedText(&image[TextureRecordMapOffset(UINT32(map))], LEVEL_TEXTURE_MAP_NAME_SIZE);
}

INT16 LevelLight::Version() const
{
    return static_cast<INT16>(GetLE16(head.data()));
}

LevelFloat3 LevelLight::Position() const
{
    return FloatsAt(&head[8]);
}

UINT32 LevelMonster::PointCount() const
{
    // Taken from the stored head rather than from the size of points; TransferMonster checks the
    // two against each other before it writes.
    return GetLE32(&head[MONSTER_POINT_COUNT_OFFSET]);
}

std::string LevelSwitch::TriggerName() const
{
    return FixedText(&head[31], 128);
}

std::string LevelSwitch::Recipients() const
{
    return FixedText(&head[159], 256);
}

float LevelInvisibleTrigger::Distance() const
{
    // The distance follows the version byte directly.
    return GetLEFloat(&head[1]);
}

std::string LevelInvisibleTrigger::TriggerName() const
{
    // 27 is the sum of the fields ahead of the name, 1 + 4 + 12 + 4 + 4 + 2; the recipients begin
    // 128 bytes later, at 155.
    return FixedText(&head[27], 128);
}

std::string LevelInvisibleTrigger::Recipients() const
{
    return FixedText(&head[155], 256);
}

UINT32 LevelSuperTrigger::BoxValue() const
{
    // The last four bytes of the 784-byte middle block.
    return GetLE32(&middle[780]);
}

float LevelSuperTrigger::BoxFactor() const
{
    // block2 is stored from version 2 on. A version 1 trigger would give 0 from its zeroed bytes,
    // so it gets the factor 1 instead.
    return Version() >= 2 ? GetLEFloat(&block2[12]) : DEFAULT_BOX_FACTOR;
}

std::string LevelSuperTrigger::TriggerName() const
{
    return FixedText(&head[1], 128);
}

std::string LevelSuperTrigger::Recipients() const
{
    // 148 is the version byte, the 128-byte name and 1 + 6 + 4 + 8 further bytes.
    return FixedText(&head[148], 256);
}

std::string LevelParticleSystem::Name() const
{
    return FixedText(&image[PARTICLE_NAME_OFFSET], PARTICLE_NAME_SIZE);
}

LevelFloat3 LevelParticleSystem::Position() const
{
    // Needs an image at least 77 bytes long; TransferParticleSystem sizes it to 535 or more before
    // this is called.
    return FloatsAt(&image[PARTICLE_POSITION_OFFSET]);
}

std::string LevelNamedPosition::Name() const
{
    return FixedText(&image[1], 128);
}

LevelFloat3 LevelNamedPosition::Position() const
{
    // The version byte and the 128-byte name come first, which puts the position at 129.
    return FloatsAt(&image[129]);
}

// ---- the record transfers ------------------------------------------------------

bool TransferMesh(LevelStream& s, LevelMesh& mesh)
{
    s.U32(mesh.uiVersion);
    s.S32(mesh.iVertexCount);
    s.S32(mesh.iFaceCount);
    if (!s.Ok() || (s.Reading() && !CheckMeshCounts(s, mesh)))
        return false;
    // The flag byte is newer than the placement floats but stored ahead of them. A version 2 mesh
    // therefore has floats and no flags, and goes on with plain vertices and full-size faces.
    if (mesh.uiVersion >= 3)
        s.U8(mesh.ubFlags);
    if (mesh.uiVersion >= 2)
    {
        s.Floats(mesh.afPosition, 3);
        s.Floats(mesh.afRotation, 4);
        s.Floats(mesh.afScale, 3);
    }
    if (mesh.uiVersion >= 4 && !TransferMarkerPairs(s, mesh))
        return false;
    if (!s.Ok())
        return false;
    // The flag picks one of two forms: a mesh stores vertex frames or a single vertex list, never
    // both, and its faces follow either one.
    bool fVertices = (mesh.ubFlags & MESH_FLAG_FRAMES) != 0 ? TransferFrames(s, mesh)
                                                            : TransferVertices(s, mesh);
    return fVertices && TransferFaces(s, mesh);
}

bool TransferTextureList(LevelStream& s, std::vector<LevelTexture>& textures, INT32 iMaxCount)
{
    INT16 sCount = static_cast<INT16>(textures.size());
    if (!s.S16(sCount))
        return false;
    if (s.Writing())
    {
        if (textures.empty())
            return true;
        // The first record's version sets the size for the entire list on writing, while reading
        // sizes each record by its own version. The image array has room for the longest record,
        // and bytes that were not read are zero.
        UINT32 uiSize = TextureRecordSize(textures[0].Version());
        for (LevelTexture& texture : textures)
            s.Raw(texture.image.data(), uiSize);
        return s.Ok();
    }
    // Here the limit itself is allowed, so a limit of 500 accepts 500 textures.
    if (sCount < 0 || sCount > iMaxCount)
        return Refuse(
            s, FormatToString("Invalid number of materials in mesh (%d materials).\n", sCount));
    for (INT32 i = 0; i < sCount; ++i)
    {
        LevelTexture& texture = textures.emplace_back();
        // The version byte is read first, because it gives the length of the rest.
        if (!s.U8(texture.image[0]) ||
            !s.Raw(texture.image.data() + 1, TextureRecordSize(texture.Version()) - 1))
            return false;
    }
    return true;
}

bool TransferPathAI(LevelStream& s, LevelPathAI& path)
{
    s.U8(path.ubVersion);
    s.U8(path.ubKind);
    s.U32(path.auiValues[0]);
    s.U32(path.auiValues[1]);
    s.U32(path.uiPointCount);
    if (!s.Ok())
        return false;
    if (s.Reading() && path.ubVersion != PATH_RECORD_VERSION)
        return Refuse(s, FormatToString("Invalid path record version (%d).\n", path.ubVersion));
    // The size of a point depends on the path's kind, so the kind has to be read before the
    // points. The 64-bit product keeps a large count from wrapping.
    UINT64 size = UINT64{path.uiPointCount} * PathPointSize(path.ubKind);
    if (s.Writing() && path.points.size() != size)
        return Invariant(s, "pPathAI->pPaths");
    return s.Block(path.points, size);
}

bool TransferLight(LevelStream& s, LevelLight& light)
{
    s.Raw(light.head.data(), light.head.size());
    if (s.Ok() && light.Version() >= 2)
    {
        s.Raw(light.zName);
        // The decision is remembered when read and used again on writing, so both directions agree
        // on whether the animation bytes follow.
        if (s.Reading())
            light.fAnimation = (light.head[LIGHT_FLAGS_OFFSET] & LIGHT_ANIMATION_BIT) != 0;
        if (light.fAnimation)
        {
            s.Raw(light.animation.data(), light.animation.size());
            if (s.Reading())
                light.head[LIGHT_STATE_OFFSET] = 1;
            // A bit in the animation's first byte, not in the light's head, says that a path
            // follows.
            if ((light.animation[0] & ANIMATION_PATH_BIT) != 0 &&
                !TransferOwned(s, light.pPath, "pLight->pPathAI", &TransferPathAI))
                s.Fail();
        }
    }
    if (!s.Ok())
        LevelError(s.Reading() ? "Couldn't read light." : "Couldn't Write light.");
    return s.Ok();
}

// A scaled path's points carry a scale the editor file leaves out; it is 1.
bool TransferMonster(LevelStream& s, LevelMonster& monster)
{
    if (!s.Raw(monster.head.data(), monster.head.size()))
        return false;
    UINT32 uiCount = monster.PointCount();
    if (s.Reading())
    {
        if (monster.head[MONSTER_PATH_OFFSET] != PATH_RECORD_VERSION)
            return Refuse(s, FormatToString("Invalid path record version (%d).\n",
                                            monster.head[MONSTER_PATH_OFFSET]));
        // The editor stores the short form of a point for every kind of monster path, so the kind
        // plays no part in this size.
        return s.Block(monster.points, UINT64{uiCount} * PATH_POINT_SIZE);
    }
    // From here on the routine only writes, and the head with its point count has already gone
    // out, so the points have to match it.
    if (monster.points.size() != UINT64{uiCount} * PATH_POINT_SIZE)
        return Invariant(s, "pLevel->pMonsters[i1].MonPath");
    if (monster.PathKind() != PATH_KIND_SCALED)
        return s.Raw(monster.points.data(), monster.points.size());
    UINT8 unitScale[PATH_SCALED_POINT_SIZE - PATH_POINT_SIZE];
    for (size_t i = 0; i < 3; ++i)
        PutLEFloat(unitScale + i * 4, 1.0f);
    // A scaled path is written point by point, each followed by its three scale floats: point,
    // scale, point, scale. The monster's own list stays in the short form.
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        s.Raw(&monster.points[i * PATH_POINT_SIZE], PATH_POINT_SIZE);
        s.Raw(unitScale, sizeof(unitScale));
    }
    return s.Ok();
}

bool TransferProp(LevelStream& s, LevelProp& prop)
{
    s.U8(prop.ubVersion);
    // Props have an oldest supported version rather than a newest one, and the gates below add
    // fields for each later version.
    if (s.Reading() && s.Ok() && prop.ubVersion < PROP_OLDEST_VERSION)
        return Refuse(s, FormatToString("Unsupported prop version (%d).\n", prop.ubVersion));
    UINT8 v = prop.ubVersion;
    s.U8(prop.ubValue);
    if (v >= 5)
    {
        s.U8(prop.ubValue5);
        s.Floats(prop.afPosition, 3);
    }
    if (v >= 6)
        s.F32(prop.fValue6);
    if (v >= 7)
    {
        s.Raw(prop.zName);
        if (s.Reading() && s.Ok())
            LevelLog(FormatToString("Prop: %s\n", FixedText(prop.zName, sizeof(prop.zName)).c_str())
                         .c_str());
    }
    if (v >= 8)
    {
        s.U8(prop.ubSegmentCount);
        if (prop.ubSegmentCount != 0)
            s.Block(prop.segments, UINT64{prop.ubSegmentCount} * SEGMENT_SIZE);
    }
    if (!s.Ok() || !TransferAnimObject(s, prop.animObject))
        return false;
    // Comes after the animated object. A prop's trigger is read by the same routine as the level's
    // own triggers, so its switches, planes and boxes count towards the same limits.
    s.U8(prop.ubTriggerFlag);
    if (prop.ubTriggerFlag != 0 &&
        !TransferOwned(s, prop.pTrigger, "pProps[i1].pTrigger", &TransferTriggerEntry))
        return false;
    if (v >= 9)
    {
        s.U8(prop.ubOptionFlag);
        if (prop.ubOptionFlag != 0)
            s.Raw(prop.abOptions);
    }
    return s.Ok();
}

bool TransferCamera(LevelStream& s, LevelCamera& camera)
{
    s.U32(camera.auiValues[0]);
    s.U32(camera.auiValues[1]);
    s.U8(camera.ubRateFlag);
    s.Raw(camera.zName);
    // The flag comes before the name and the rate after it. Without the flag no rate is stored,
    // and the default of 15 stays.
    if (camera.ubRateFlag != 0)
        s.F32(camera.fRate);
    return s.Ok() && TransferPathAI(s, camera.path);
}

bool TransferFog(LevelStream& s, LevelFog& fog)
{
    s.Raw(fog.head.data(), fog.head.size());
    s.U8(fog.ubCameraKind);
    // Position and rotation are tested separately, so a camera kind can bring either, both or
    // neither.
    if (FogCameraHasPosition(fog.ubCameraKind))
        s.Raw(fog.cameraPosition.data(), fog.cameraPosition.size());
    if (FogCameraHasRotation(fog.ubCameraKind))
        s.Raw(fog.cameraRotation.data(), fog.cameraRotation.size());
    // Each ramp is a flag byte and, if that is not zero, 768 more bytes; with both flags at zero
    // the fog record ends after them.
    s.U8(fog.ubFirstRampFlag);
    if (fog.ubFirstRampFlag != 0)
        s.Raw(fog.firstRamp.data(), fog.firstRamp.size());
    s.U8(fog.ubSecondRampFlag);
    if (fog.ubSecondRampFlag != 0)
        s.Raw(fog.secondRamp.data(), fog.secondRamp.size());
    return s.Ok();
}

bool TransferTriggerEntry(LevelStream& s, LevelTriggerEntry& entry)
{
    s.U8(entry.ubValue);
    s.U8(entry.ubType);
    if (!s.Ok())
        return false;
    switch (entry.ubType)
    {
    case TRIGGER_TYPE_SWITCH:
        return TransferOwned(s, entry.pSwitch, "pSwitch", &TransferSwitch);
    case TRIGGER_TYPE_INVISIBLE:
        return TransferOwned(s, entry.pInvis, "pInvis", &TransferInvisible);
    case TRIGGER_TYPE_SOUND:
        return TransferOwned(s, entry.pSound, "pSound", &TransferSound);
    case TRIGGER_TYPE_SUPER:
        // Tested ahead of TransferOwned only to put the extra line in the log; the other types
        // leave a missing record to TransferOwned.
        if (s.Writing() && !entry.pSuper)
        {
            LevelLog("WriteSuperTrigger: Couldn't create SuperTrigger structure.\n");
            return Invariant(s, "pSuper");
        }
        return TransferOwned(s, entry.pSuper, "pSuper", &TransferSuper);
    // An entry of another type consists of its two leading bytes alone and counts as a success.
    default:
        return true;
    }
}

bool TransferParticleSystem(LevelStream& s, LevelParticleSystem& system)
{
    if (s.Writing())
    {
        if (!s.Raw(system.image.data(), system.image.size()))
            LevelError("Couldn't Write particle system.");
        return s.Ok();
    }
    UINT8 v = 0;
    if (!s.U8(v))
    {
        LevelError("Couldn't read particle system.");
        return false;
    }
    if (v < PARTICLE_OLDEST_VERSION || v > PARTICLE_NEWEST_VERSION)
        return Refuse(s, FormatToString("Unsupported particle system version (%d).\n", v));
    // Each version keeps the additions of those before it: 535 bytes for version 1, 537 for 2, 542
    // for 3 and 550 for 4.
    size_t size = PARTICLE_BASE_SIZE + (v >= 2 ? 2 : 0) + (v >= 3 ? 5 : 0) + (v >= 4 ? 8 : 0);
    system.image.assign(size, 0);
    // The version byte was read apart from the rest and is put back, so that writing can store the
    // image in one piece.
    system.image[0] = v;
    if (!s.Raw(system.image.data() + 1, size - 1))
    {
        LevelError("Couldn't read particle system.");
        return false;
    }
    LevelFloat3 position = system.Position();
    LevelLog(FormatToString("Particle System: %s, Position %f, %f, %f\n", system.Name().c_str(),
                            Scaled(position.x), Scaled(position.y), Scaled(position.z))
                 .c_str());
    return true;
}
