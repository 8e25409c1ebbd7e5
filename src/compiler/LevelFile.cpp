#include "compiler/LevelFile.h"

#include <iterator>

#include "compiler/LevelRecords.h"
#include "compiler/LevelStream.h"
#include "platform/Format.h"
#include "render/LevelFileLayout.h"
#include "sr/srAssert.h"

namespace
{
constexpr UINT32 CLIP_PLANE_SIZE = 80;
constexpr UINT32 NAMED_POSITION_SIZE = 157;
constexpr UINT32 TAIL_BLOCK_SIZE = 1024;
constexpr INT32 NO_COUNT_LIMIT = INT16_MAX;

// A refused section fails the stream too, so that no caller reads on.
bool Refuse(LevelStream& s, const std::string& text)
{
    LevelError(text.c_str());
    s.Fail();
    return false;
}

bool CountInRange(LevelStream& s, UINT32 uiCount, UINT32 uiLimit, const char* zWhat)
{
    if (uiCount < uiLimit)
        return true;
    return Refuse(s, FormatToString("Invalid number of %s in level (%u).\n", zWhat, uiCount));
}

template <typename T> void Release(std::vector<T>& items)
{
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
    if (!s.U32(uiCount) || (s.Reading() && !CountInRange(s, uiCount, LEVEL_SECTION_COUNT_LIMIT,
                                                         "items")))
        return false;
    if (s.Writing())
    {
        for (LevelItem& item : level.items)
            item.image[ITEM_TRIGGER_FLAG_OFFSET] = 0;
    }
    return TransferImages(s, level.items, uiCount);
}

bool TransferMissiles(LevelStream& s, LevelRecord& level)
{
    return s.U32(level.uiMissileCount) &&
           (s.Writing() || CountInRange(s, level.uiMissileCount, LEVEL_SECTION_COUNT_LIMIT,
                                        "missiles"));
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
    return TransferCounted(s, level.cameras, LEVEL_SECTION_COUNT_LIMIT, "cameras",
                           &TransferCamera);
}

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
    for (const LevelNamedPosition& position : level.namedPositions)
    {
        if (position.image[0] != NAMED_POSITION_VERSION)
            return Refuse(s, FormatToString("Invalid named position version (%d).\n",
                                         position.image[0]));
    }
    for (const LevelNamedPosition& position : level.namedPositions)
    {
        LevelFloat3 at = position.Position();
        LevelLog(FormatToString("Named Position: %s (%f, %f, %f)\n", position.Name().c_str(),
                                at.x * LEVEL_UNITS_PER_EDITOR_UNIT,
                                at.y * LEVEL_UNITS_PER_EDITOR_UNIT,
                                at.z * LEVEL_UNITS_PER_EDITOR_UNIT)
                     .c_str());
    }
    return true;
}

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
    if (level.subMeshModels.size() != level.uiSubMeshCount)
        return Broken("pLevel->pSubMeshModels");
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
        uiRead = 0;
        FileRead(hLevel, block, TAIL_BLOCK_SIZE, &uiRead);
        s.Raw(block, uiRead);
    } while (uiRead == TAIL_BLOCK_SIZE && s.Ok());
    return s.Ok();
}

bool WriteLevel(LevelStream& s, FileHandle hOut, FileHandle hLevel, LevelRecord& level)
{
    s.U32(level.uiSubMeshCount);
    s.U32(level.uiMeshInstanceCount);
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

LevelRecord::~LevelRecord()
{
    for (OctMeshModel& model : subMeshModels)
        OctMeshModel::FreeArrays(&model);
}

std::unique_ptr<LevelRecord> ReadLevelFile(FileHandle hFile)
{
    auto pLevel = std::make_unique<LevelRecord>();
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
    pLevel->uiEndPosition = static_cast<UINT32>(FileGetPos(hFile));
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
    return s.Flush() && fResult;
}
