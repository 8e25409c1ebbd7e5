/*
 * Reads an editor level into a LevelRecord and writes the processed level from such a record. Both
 * directions run through one table of section routines, which fill or store the record according
 * to the stream's direction, so a change to a routine or to the table's order changes both
 * formats. Around the table the files differ: the processed one holds sub-mesh models in place of
 * the source mesh, terminators between its parts, and automap nodes. Reading ends with a check
 * that numbers used by the compile are finite. Writing frees the sections as it goes, so a record
 * can be written only once.
 */
#include "compiler/LevelFile.h"

#include <cmath>
#include <iterator>

#include "compiler/LevelRecords.h"
#include "compiler/LevelStream.h"
#include "platform/Format.h"
#include "platform/LittleEndian.h"
#include "render/LevelFileLayout.h"
#include "sr/srAssert.h"

namespace
{
constexpr UINT32 CLIP_PLANE_SIZE = 80;
constexpr UINT32 NAMED_POSITION_SIZE = 157;
constexpr UINT32 TAIL_BLOCK_SIZE = 1024;
// A texture count is stored as a signed 16-bit number, so with this limit only a negative count is
// refused.
constexpr INT32 NO_COUNT_LIMIT = INT16_MAX;

// A refused section fails the stream too, so that no caller reads on.
bool Refuse(LevelStream& s, const std::string& text)
{
    LevelError(text.c_str());
    s.Fail();
    return false;
}

// The limit itself is refused: with a limit of 100, a count of 99 passes and 100 fails the stream.
// A limit of UINT32_MAX turns away just that one value and leaves it to the end of the file to
// stop a damaged count.
bool CountInRange(LevelStream& s, UINT32 uiCount, UINT32 uiLimit, const char* zWhat)
{
    if (uiCount < uiLimit)
        return true;
    return Refuse(s, FormatToString("Invalid number of %s in level (%u).\n", zWhat, uiCount));
}

template <typename T> void Release(std::vector<T>& items)
{
    // clear() would keep the capacity. The swap hands the storage to an empty temporary, which
    // frees it at the end of the statement.
    std::vector<T>().swap(items);
}

// A u32 count and that many records. On reading each record is made only
// once the one before it was read, so a damaged count cannot make a huge
// list ahead of the file's end.
template <typename T, typename Transfer>
bool TransferCounted(LevelStream& s, std::vector<T>& items, UINT32 uiLimit, const char* zWhat,
                     Transfer transfer)
{
    UINT32 uiCount = static_cast<UINT32>(items.size());
    if (!s.U32(uiCount))
        return false;
    if (s.Writing())
    {
        for (T& item : items)
        {
            if (!transfer(s, item))
                return false;
        }
        return s.Ok();
    }
    if (!CountInRange(s, uiCount, uiLimit, zWhat))
        return false;
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        if (!transfer(s, items.emplace_back()))
            return false;
    }
    return true;
}

// Fixed-size records kept as their stored bytes.
template <typename T> bool TransferImages(LevelStream& s, std::vector<T>& items, UINT32 uiCount)
{
    if (s.Reading())
    {
        // The product is made in 64 bits so that a large count cannot wrap to a small size, and
        // the stream is asked for that many bytes before resize allocates the records.
        if (!s.Holds(UINT64{uiCount} * std::size(T{}.image)))
            return false;
        items.resize(uiCount);
    }
    for (T& item : items)
        s.Raw(item.image.data(), item.image.size());
    return s.Ok();
}

// ---- the sections that both files hold alike -------------------------------

bool TransferLights(LevelStream& s, LevelRecord& level)
{
    // Lights have a signed 16-bit count, unlike the 32-bit counts of TransferCounted, so negative
    // values need a check of their own.
    INT16 sCount = static_cast<INT16>(level.lights.size());
    if (!s.S16(sCount))
        return false;
    if (s.Reading())
    {
        if (sCount < 0)
            return Refuse(s, FormatToString("Invalid number of lights in level (%d).\n", sCount));
        for (INT32 i = 0; i < sCount; ++i)
        {
            if (!TransferLight(s, level.lights.emplace_back()))
                return false;
        }
        return true;
    }
    for (LevelLight& light : level.lights)
    {
        if (!TransferLight(s, light))
            return false;
    }
    return s.Ok();
}

bool TransferMonsters(LevelStream& s, LevelRecord& level)
{
    return TransferCounted(s, level.monsters, LEVEL_SECTION_COUNT_LIMIT, "monsters",
                           &TransferMonster);
}

// No trigger record follows an item in either file, so the processed level
// never announces one.
bool TransferItems(LevelStream& s, LevelRecord& level)
{
    UINT32 uiCount = static_cast<UINT32>(level.items.size());
    if (!s.U32(uiCount) ||
        (s.Reading() && !CountInRange(s, uiCount, LEVEL_SECTION_COUNT_LIMIT, "items")))
        return false;
    if (s.Writing())
    {
        // The flag is cleared in the record itself just before the images go out; reading leaves
        // it as the editor stored it.
        for (LevelItem& item : level.items)
            item.image[ITEM_TRIGGER_FLAG_OFFSET] = 0;
    }
    return TransferImages(s, level.items, uiCount);
}

// The section is a bare count; no missile records follow it in either file.
bool TransferMissiles(LevelStream& s, LevelRecord& level)
{
    return s.U32(level.uiMissileCount) &&
           (s.Writing() ||
            CountInRange(s, level.uiMissileCount, LEVEL_SECTION_COUNT_LIMIT, "missiles"));
}

bool TransferProps(LevelStream& s, LevelRecord& level)
{
    return TransferCounted(s, level.props, LEVEL_SECTION_COUNT_LIMIT, "props", &TransferProp);
}

bool TransferBitmaps(LevelStream& s, LevelRecord& level)
{
    return TransferCounted(s, level.bitmaps, LEVEL_SECTION_COUNT_LIMIT, "bitmap objects",
                           &TransferProp);
}

bool TransferCameras(LevelStream& s, LevelRecord& level)
{
    return TransferCounted(s, level.cameras, LEVEL_SECTION_COUNT_LIMIT, "cameras", &TransferCamera);
}

// The fog record follows only a non-zero value here; otherwise level.fog keeps its zeroed
// defaults.
bool TransferFogSection(LevelStream& s, LevelRecord& level)
{
    if (!s.U32(level.uiFogPresent))
        return false;
    return level.uiFogPresent == 0 || TransferFog(s, level.fog);
}

bool TransferTriggers(LevelStream& s, LevelRecord& level)
{
    return TransferCounted(s, level.triggers, UINT32_MAX, "triggers", &TransferTriggerEntry);
}

// The extra byte ahead of the planes is stored only when there is at least one plane, so an empty
// section is eight bytes long: the wobble value and a zero count.
bool TransferClipPlanes(LevelStream& s, LevelRecord& level)
{
    s.U32(level.uiWobble);
    UINT32 uiCount = static_cast<UINT32>(level.clipPlanes.size());
    if (!s.U32(uiCount))
        return false;
    if (uiCount == 0)
        return true;
    s.U8(level.ubClipPlaneByte);
    static_assert(sizeof(LevelClipPlane{}.image) == CLIP_PLANE_SIZE);
    return TransferImages(s, level.clipPlanes, uiCount);
}

bool TransferParticles(LevelStream& s, LevelRecord& level)
{
    s.Floats(level.afPropLightColour, 3);
    return s.Ok() && TransferCounted(s, level.particleSystems, UINT32_MAX, "particle systems",
                                     &TransferParticleSystem);
}

bool TransferNamedPositions(LevelStream& s, LevelRecord& level)
{
    UINT32 uiCount = static_cast<UINT32>(level.namedPositions.size());
    static_assert(sizeof(LevelNamedPosition{}.image) == NAMED_POSITION_SIZE);
    if (!s.U32(uiCount) || !TransferImages(s, level.namedPositions, uiCount))
        return false;
    if (s.Writing())
        return true;
    // All versions are checked before any position is logged, so a refused section does not leave
    // part of its list in the log.
    for (const LevelNamedPosition& position : level.namedPositions)
    {
        if (position.image[0] != NAMED_POSITION_VERSION)
            return Refuse(
                s, FormatToString("Invalid named position version (%d).\n", position.image[0]));
    }
    for (const LevelNamedPosition& position : level.namedPositions)
    {
        // The log gives game units: an editor coordinate of 2.0 appears as 1000.0. The stored
        // bytes stay unscaled.
        LevelFloat3 at = position.Position();
        LevelLog(FormatToString("Named Position: %s (%f, %f, %f)\n", position.Name().c_str(),
                                at.x * LEVEL_UNITS_PER_EDITOR_UNIT,
                                at.y * LEVEL_UNITS_PER_EDITOR_UNIT,
                                at.z * LEVEL_UNITS_PER_EDITOR_UNIT)
                     .c_str());
    }
    return true;
}

// ReadLevelFile uses only transfer; WriteLevel also calls release once a section is written. After
// the props, bitmaps and triggers are released, the pointers in switchList, triggerPlaneList and
// triggerBoxList lead to freed records and must not be followed.
struct LevelSection
{
    bool (*transfer)(LevelStream&, LevelRecord&);
    void (*release)(LevelRecord&);
};

// The sections from the lights to the named positions, in file order.
const LevelSection SHARED_SECTIONS[] = {
    {&TransferLights, [](LevelRecord& l) { Release(l.lights); }},
    {&TransferMonsters, [](LevelRecord& l) { Release(l.monsters); }},
    {&TransferItems, [](LevelRecord& l) { Release(l.items); }},
    {&TransferMissiles, [](LevelRecord&) {}},
    {&TransferProps, [](LevelRecord& l) { Release(l.props); }},
    {&TransferBitmaps, [](LevelRecord& l) { Release(l.bitmaps); }},
    {&TransferCameras, [](LevelRecord& l) { Release(l.cameras); }},
    {&TransferFogSection, [](LevelRecord&) {}},
    {&TransferTriggers, [](LevelRecord& l) { Release(l.triggers); }},
    {&TransferClipPlanes, [](LevelRecord& l) { Release(l.clipPlanes); }},
    {&TransferParticles, [](LevelRecord& l) { Release(l.particleSystems); }},
    {&TransferNamedPositions, [](LevelRecord& l) { Release(l.namedPositions); }},
};

// The editor file has no terminators, so WriteLevel puts them between the parts; a section routine
// that did so would also expect them when reading.
bool WriteTerminator(LevelStream& s)
{
    UINT32 uiTerminator = LEVEL_FILE_TERMINATOR;
    return s.U32(uiTerminator);
}

bool Broken(const char* zName)
{
    srAssertFail(zName, __FILE__, __LINE__, nullptr);
    return false;
}

bool WriteSubMeshes(LevelStream& s, FileHandle hOut, LevelRecord& level)
{
    // WriteLevel has already stored uiSubMeshCount, so a different number of models would put the
    // rest of the file out of step.
    if (level.subMeshModels.size() != level.uiSubMeshCount)
        return Broken("pLevel->pSubMeshModels");
    // The models write straight to hOut. Bytes the stream still holds must reach the file first,
    // or they would land behind the models.
    if (!s.Flush())
        return false;
    bool fSuccess = true;
    for (OctMeshModel& model : level.subMeshModels)
    {
        if (!model.Write(hOut))
        {
            fSuccess = false;
            break;
        }
    }
    // This runs after a failed write too, so the arrays of all models are freed. Emptying the list
    // afterwards keeps ~LevelRecord from freeing them a second time.
    for (OctMeshModel& model : level.subMeshModels)
        OctMeshModel::FreeArrays(&model);
    Release(level.subMeshModels);
    level.pMeshes.reset();
    return fSuccess;
}

bool WriteAutomapNodes(LevelStream& s, LevelRecord& level)
{
    s.F32(level.fAutomapCellSize);
    UINT32 uiCount = static_cast<UINT32>(level.automapNodes.size());
    s.U32(uiCount);
    for (UINT32& uiNode : level.automapNodes)
        s.U32(uiNode);
    Release(level.automapNodes);
    return s.Ok();
}

// The trailing value, then the rest of the editor level as it is.
bool WriteTail(LevelStream& s, FileHandle hLevel, UINT32 uiTrailingValue)
{
    s.U32(uiTrailingValue);
    UINT8 block[TAIL_BLOCK_SIZE];
    UINT32 uiRead = 0;
    do
    {
        // Set back to zero so that a read that reports no count ends the loop. With 2500 bytes
        // left the blocks are 1024, 1024 and 452; with exactly 2048 left, a third, empty read ends
        // it.
        uiRead = 0;
        FileRead(hLevel, block, TAIL_BLOCK_SIZE, &uiRead);
        s.Raw(block, uiRead);
    } while (uiRead == TAIL_BLOCK_SIZE && s.Ok());
    return s.Ok();
}

// Fixes the order of the processed file: two counts, textures, sub-mesh models, shared sections,
// automap nodes, tail. A terminator closes each part except the counts and the tail. The first
// failure returns at once, and what has not been released by then goes with the level record.
bool WriteLevel(LevelStream& s, FileHandle hOut, FileHandle hLevel, LevelRecord& level)
{
    s.U32(level.uiSubMeshCount);
    s.U32(level.uiMeshInstanceCount);
    // An empty texture list is a failure here, even when its zero count was written without
    // trouble.
    if (!TransferTextureList(s, level.textures, NO_COUNT_LIMIT) || level.textures.empty())
        return false;
    WriteTerminator(s);
    Release(level.textures);
    if (!s.Ok() || !WriteSubMeshes(s, hOut, level) || !WriteTerminator(s))
        return false;
    for (const LevelSection& section : SHARED_SECTIONS)
    {
        if (!section.transfer(s, level) || !WriteTerminator(s))
            return false;
        section.release(level);
    }
    if (!WriteAutomapNodes(s, level) || !WriteTerminator(s))
        return false;
    return WriteTail(s, hLevel, level.uiTrailingValue);
}
} // namespace

// Matters when a record is dropped before WriteSubMeshes has emptied the list, for example after a
// failed texture write; later the loop finds nothing.
LevelRecord::~LevelRecord()
{
    for (OctMeshModel& model : subMeshModels)
        OctMeshModel::FreeArrays(&model);
}

namespace
{
// The floats of a light record's head, from its position on: all place or
// scale the lighting the compile works out.
constexpr size_t LIGHT_FLOATS_OFFSET = 8;
// Name i belongs to the float at byte 8 + 4 * i of the head: intensity, index 6, starts at byte
// 32, and range, index 7, ends with the head at byte 40.
constexpr const char* LIGHT_FLOAT_NAMES[] = {"position x", "position y", "position z", "red",
                                             "green",      "blue",       "intensity",  "range"};
// 108 floats of four bytes fill bytes 1 to 432 of the 435-byte image.
constexpr size_t TRIGGER_BOX_CORNER_FLOATS = 36 * 3;
constexpr size_t TRIGGER_BOX_CORNERS_OFFSET = 1;

// The compile places, scales, divides by and rounds the floats of the level's
// geometry: one that is not a finite number is refused, naming the record and
// the field, before any of that happens.
bool Finite(float f, const std::string& field)
{
    if (std::isfinite(f))
        return true;
    LevelError(
        FormatToString("Level file: the %s is not a finite number.\n", field.c_str()).c_str());
    return false;
}

bool Float3Finite(const LevelFloat3& v, const std::string& field)
{
    return Finite(v.x, field + " x") && Finite(v.y, field + " y") && Finite(v.z, field + " z");
}

bool MeshNumbersFinite(const LevelMesh& mesh, const std::string& record, bool fLevelMesh = false)
{
    // A version 1 mesh has no stored placement and passes with its zero defaults.
    for (size_t i = 0; i < 3; ++i)
        if (!Finite(mesh.afPosition[i], record + " position") ||
            !Finite(mesh.afScale[i], record + " scale"))
            return false;
    for (float f : mesh.afRotation)
        if (!Finite(f, record + " rotation"))
            return false;
    // The level mesh's vertices are checked where the compile places them in
    // the level space; a prop mesh's are placed here.
    if (!fLevelMesh)
        for (size_t i = 0; i < mesh.vertices.size(); ++i)
            if (!Float3Finite(mesh.vertices[i], FormatToString("%s vertex %zu", record.c_str(), i)))
                return false;
    for (size_t i = 0; i < mesh.faces.size(); ++i)
        for (float f : mesh.faces[i].afUV)
            if (!Finite(f, FormatToString("%s face %zu texture coordinate", record.c_str(), i)))
                return false;
    return true;
}

// The meshes of a prop's animation and the keys that move its rigid parts.
bool AnimObjectNumbersFinite(const LevelAnimObject& object, const std::string& record)
{
    // Goes by the frames in memory, not by ubFrameCount, which can be larger when TransferLODMesh
    // has kept only the first frame of a morph.
    auto lodFinite = [&](const LevelLODMesh& lod)
    {
        for (const LevelLODFrame& frame : lod.frames)
            if (!MeshNumbersFinite(frame.mesh, record + " mesh"))
                return false;
        return true;
    };
    for (const LevelLODMesh& lod : object.morphs)
        if (!lodFinite(lod))
            return false;
    for (const LevelTransform& transform : object.transforms)
    {
        if (!lodFinite(transform.lod))
            return false;
        // The path is kept as stored bytes, so each group of four is taken as one little-endian
        // float, whatever the layout of a point.
        for (size_t at = 0; at + 4 <= transform.path.points.size(); at += 4)
            if (!Finite(GetLEFloat(&transform.path.points[at]), record + " part key"))
                return false;
    }
    return true;
}

bool LightNumbersFinite(const LevelLight& light, size_t index)
{
    for (size_t i = 0; i < std::size(LIGHT_FLOAT_NAMES); ++i)
        if (!Finite(GetLEFloat(&light.head[LIGHT_FLOATS_OFFSET + 4 * i]),
                    FormatToString("light %zu %s", index, LIGHT_FLOAT_NAMES[i])))
            return false;
    return true;
}

bool TriggerBoxNumbersFinite(const LevelTriggerBoxRef& ref, size_t index)
{
    const std::string record = FormatToString("trigger box %zu", index);
    // The factor sits in the list entry because it comes from the trigger that owns the box, not
    // from the box's own bytes.
    if (!Finite(ref.fFactor, record + " factor"))
        return false;
    for (size_t i = 0; i < TRIGGER_BOX_CORNER_FLOATS; ++i)
        if (!Finite(GetLEFloat(&ref.pBox->image[TRIGGER_BOX_CORNERS_OFFSET + 4 * i]),
                    record + " corner"))
            return false;
    return true;
}

// Stops at the first bad number, so the error names one field. The mesh must be present. Trigger
// boxes are taken from triggerBoxList, which covers those of the trigger section as well as those
// of triggers attached to props.
bool LevelNumbersFinite(const LevelRecord& level)
{
    if (!MeshNumbersFinite(*level.pMeshes, "level mesh", true))
        return false;
    for (size_t i = 0; i < level.lights.size(); ++i)
        if (!LightNumbersFinite(level.lights[i], i))
            return false;
    for (const std::vector<LevelProp>* pList : {&level.props, &level.bitmaps})
        for (const LevelProp& prop : *pList)
        {
            const std::string record = "prop " + FixedText(prop.zName, sizeof(prop.zName));
            for (float f : prop.afPosition)
                if (!Finite(f, record + " position"))
                    return false;
            if (!AnimObjectNumbersFinite(prop.animObject, record))
                return false;
        }
    for (size_t i = 0; i < level.particleSystems.size(); ++i)
        if (!Float3Finite(level.particleSystems[i].Position(),
                          FormatToString("particle system %zu position", i)))
            return false;
    for (size_t i = 0; i < level.namedPositions.size(); ++i)
        if (!Float3Finite(level.namedPositions[i].Position(),
                          FormatToString("named position %zu", i)))
            return false;
    for (size_t i = 0; i < level.triggerBoxList.size(); ++i)
        if (!TriggerBoxNumbersFinite(level.triggerBoxList[i], i))
            return false;
    return true;
}
} // namespace

std::unique_ptr<LevelRecord> ReadLevelFile(FileHandle hFile)
{
    auto pLevel = std::make_unique<LevelRecord>();
    // The stream carries the record so that the trigger routines can reach its lists through
    // s.Level().
    LevelStream s(hFile, false, pLevel.get());
    pLevel->pMeshes = std::make_unique<LevelMesh>();
    if (!TransferMesh(s, *pLevel->pMeshes))
        return nullptr;
    if (!TransferTextureList(s, pLevel->textures, NO_COUNT_LIMIT) || pLevel->textures.empty())
        return nullptr;
    for (const LevelSection& section : SHARED_SECTIONS)
    {
        if (!section.transfer(s, *pLevel))
            return nullptr;
    }
    if (!s.U32(pLevel->uiTrailingValue))
        return nullptr;
    // Taken right after the trailing value: the bytes from here on are the ones WriteTail copies.
    pLevel->uiEndPosition = static_cast<UINT32>(FileGetPos(hFile));
    // This has to wait until all sections are read, because the list of trigger boxes fills up
    // along the way.
    if (!LevelNumbersFinite(*pLevel))
        return nullptr;
    return pLevel;
}

bool WritePVLFile(FileHandle hOut, FileHandle hLevel, std::unique_ptr<LevelRecord> pLevel)
{
    if (!pLevel)
        return Broken("pLevel");
    if (hOut == 0)
        return Broken("hOutFile");
    if (!pLevel->pMeshes)
        return Broken("pLevel->pMeshes");
    LevelStream s(hOut, true, pLevel.get());
    bool fResult = WriteLevel(s, hOut, hLevel, *pLevel);
    // Flush stands first so that it runs even when WriteLevel failed; with the operands swapped,
    // && would skip it.
    return s.Flush() && fResult;
}
