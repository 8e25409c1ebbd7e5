/*
 * Builds animation objects from a binary record, hands out their meshes, nodes, paths and bounds,
 * and copies and frees them. AnimObjReadFromFile drives the reading: header, boxes, lights, an
 * optional path, then the mesh entries, each stage starting where the last left the file position,
 * so the stages cannot be reordered. An object either morphs, with one AniMesh per LOD, or is made
 * of rigid parts, where two lists per LOD hold meshes and paths matched by index. The accessors
 * branch on ubKind to pick between the two layouts. Bounds of rigid parts are worked out on demand
 * and kept in the same table the file's boxes fill.
 */
#include "objects/AnimObj.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <new>
#include <string>

#include "objects/AniMesh.h"
#include "objects/PathAI.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/LittleEndian.h"
#include "render/3d.h"
#include "render/ReadMesh.h"
#include "render/dvLight.h"
#include "render/dvModelInstance.h"
#include "sr/srAssert.h"
#include "sr/srNode.h"

namespace
{
// Versions from which the record carries a field.
constexpr UINT8 FRAME_RATE_VERSION = 3;
constexpr UINT8 FIRST_LOOP_VERSION = 5;
constexpr UINT8 RANDOM_START_VERSION = 6;
constexpr UINT8 BOXES_VERSION = 7;
constexpr UINT8 LIGHTS_VERSION = 8;
constexpr UINT8 PATH_VERSION = 9;
constexpr UINT8 SPARE_BYTE_VERSION = 10;
constexpr UINT8 LAST_LOOP_VERSION = 11;

// Six little-endian floats of 4 bytes: minimum x, y, z, then maximum x, y, z.
constexpr UINT32 BOX_RECORD_SIZE = 24;
// One type byte and eight floats, 1 + 8 * 4 = 33. The floats start at offset 1, so position is at
// 1, 5 and 9, colour at 13, 17 and 21, intensity at 25 and range at 29.
constexpr UINT32 LIGHT_RECORD_SIZE = 33; // type, position, colour, intensity, range
constexpr UINT8 LIGHT_TYPE_FLICKER = 2;
constexpr UINT8 LIGHT_TYPE_WITH_KIND = 3;
constexpr UINT8 LIGHT_ANIM_FLICKER = 1;
constexpr UINT8 LIGHT_ANIM_KEYS = 2;
constexpr const char* LIGHT_NAME = "MonsterLight";
constexpr UINT32 LIGHT_GROUP_MASK = 2;
constexpr INT32 LIGHT_KEY_COUNT = 6;
// A 4-byte integer time, then four floats: intensity at offset 4 and red, green and blue at 8, 12
// and 16.
constexpr UINT32 LIGHT_KEY_SIZE = 20;

// Reports a null object and also returns the verdict, so that a caller can leave with a neutral
// result if the assertion handler comes back.
bool CheckObject(const AnimObj* pao)
{
    if (pao == nullptr)
        srAssertFail("pao", __FILE__, __LINE__, nullptr);
    return pao != nullptr;
}

// The LOD indexes fixed arrays of ANIMOBJ_LODS entries, and it may come straight from a file byte,
// so it is tested before it is used as an index.
bool ValidLOD(UINT8 bLOD)
{
    return bLOD < ANIMOBJ_LODS;
}

// A short read counts as a failure, even when FileRead itself reports success, so callers never
// decode a partly filled buffer.
bool ReadBytes(FileHandle hFile, void* pBuffer, UINT32 uiCount)
{
    UINT32 uiRead = 0;
    return FileRead(hFile, pBuffer, uiCount, &uiRead) && uiRead == uiCount;
}

bool ReadU8(FileHandle hFile, UINT8* pValue)
{
    return ReadBytes(hFile, pValue, 1);
}

// On failure the target keeps its former value.
bool ReadFloat(FileHandle hFile, float* pValue)
{
    UINT8 bytes[4];
    if (!ReadBytes(hFile, bytes, 4))
        return false;
    *pValue = GetLEFloat(bytes);
    return true;
}

// Gives false in each case, so a caller can report and return in one statement.
bool Fail(const char* zExpression)
{
    srAssertFail(zExpression, __FILE__, __LINE__, nullptr);
    return false;
}

// A float field of the record and the name its refusal gives it.
struct FloatField
{
    const char* zName;
    float flValue;
};

// Floats that time, place, scale or light what the object builds: one that is
// not a finite number is damage, an assertion naming the file and the field.
bool FieldsFinite(const char* zFile, std::initializer_list<FloatField> fields)
{
    // Stops at the first bad field, so one damaged record raises one assertion. A field named
    // "frame rate" is reported with the expression "finite frame rate".
    for (const FloatField& field : fields)
        if (!std::isfinite(field.flValue))
        {
            const std::string expression = std::string("finite ") + field.zName;
            const std::string message = FormatString(
                "AnimObjReadFromFile: %s: the %s is not a finite number", zFile, field.zName);
            srAssertFail(expression.c_str(), __FILE__, __LINE__, message.c_str());
            return false;
        }
    return true;
}

// The key end time becomes a frame count: it must fit one.
bool EndTimeFits(const char* zFile, float flEnd)
{
    if (!FieldsFinite(zFile, {{"light key end time", flEnd}}))
        return false;
    // The largest INT32, 2147483647, has no exact float and rounds up to 2147483648. That is why
    // the upper test is strict while the lower one admits -2147483648: converting a float outside
    // this range to INT32 is undefined behaviour.
    constexpr float LIMIT = static_cast<float>(std::numeric_limits<INT32>::max());
    if (flEnd >= -LIMIT && flEnd < LIMIT)
        return true;
    srAssertFail("light key end time in range", __FILE__, __LINE__,
                 FormatString("AnimObjReadFromFile: %s: the light key end time %g is out of range",
                              zFile, static_cast<double>(flEnd)));
    return false;
}

// Tests the boxes after ReadBoxes has scaled them, so a value that overflows to infinity in the
// scaling is refused too. The three table vectors share one size, which lets the minimum's size
// bound both lookups.
bool BoxesFinite(const char* zFile, const AnimObj* pao)
{
    for (size_t i = 0; i < pao->pvecBoundMin.size(); ++i)
    {
        const Vector3& lo = pao->pvecBoundMin[i];
        const Vector3& hi = pao->pvecBoundMax[i];
        if (!FieldsFinite(zFile, {{"box minimum x", lo.x},
                                  {"box minimum y", lo.y},
                                  {"box minimum z", lo.z},
                                  {"box maximum x", hi.x},
                                  {"box maximum y", hi.y},
                                  {"box maximum z", hi.z}}))
            return false;
    }
    return true;
}

// Reads seven fixed bytes and then the fields that the version adds. Fields absent from an older
// record keep the defaults set here or what the object already held.
bool ReadHeader(FileHandle hFile, AnimObj* pao, UINT8* pubVersion)
{
    UINT8 head[7];
    if (!ReadBytes(hFile, head, sizeof(head)))
        return false;
    *pubVersion = head[0];
    pao->ubEntries = head[1];
    pao->fRunning = head[2];
    pao->ubEndMode = head[3];
    pao->ubPlayMode = head[4];
    pao->ubCycle = head[5];
    pao->ubKind = head[6];
    const UINT8 v = *pubVersion;
    // The defaults must be in place before the versioned reads, which overwrite them only when the
    // record has the field.
    pao->flFrameRate = ANIMOBJ_DEFAULT_FRAME_RATE;
    pao->flRandomChance = 1.0f;
    if (v >= FRAME_RATE_VERSION && !ReadFloat(hFile, &pao->flFrameRate))
        return false;
    if (v >= FIRST_LOOP_VERSION && !ReadU8(hFile, &pao->ubFirstLoopFrame))
        return false;
    // The order of these reads is the order in the record, not that of the versions: the last loop
    // frame came in with version 11 but lies before the random start fields of version 6.
    if (v >= LAST_LOOP_VERSION && !ReadU8(hFile, &pao->ubLastLoopFrame))
        return false;
    if (v >= RANDOM_START_VERSION &&
        (!ReadU8(hFile, &pao->fRandomStart) || !ReadFloat(hFile, &pao->flRandomChance)))
        return false;
    // The name is read only to move the file position past it; nothing keeps it.
    char zName[ANIMOBJ_NAME_SIZE];
    return ReadBytes(hFile, zName, sizeof(zName));
}

bool ReadBoxes(FileHandle hFile, AnimObj* pao)
{
    UINT8 ubCount = 0;
    if (!ReadU8(hFile, &ubCount))
        return false;
    // Boxes from the file fill the table only when the object has none yet. Otherwise the records
    // are still read, one by one, so that the next stage starts at the right byte, but their
    // values are dropped.
    const bool fMake = ubCount > 0 && pao->pfKnownBBoxFrames.empty();
    if (fMake)
    {
        // Each frame the file gives a box for is marked known, so AnimObjGetFrameBounds answers
        // from the table without asking a mesh.
        pao->pfKnownBBoxFrames.assign(ubCount, 1);
        pao->pvecBoundMin.assign(ubCount, Vector3(0, 0, 0));
        pao->pvecBoundMax.assign(ubCount, Vector3(0, 0, 0));
    }
    for (UINT32 i = 0; i < ubCount; ++i)
    {
        UINT8 record[BOX_RECORD_SIZE];
        if (!ReadBytes(hFile, record, sizeof(record)))
            return false;
        if (!fMake || i >= pao->pvecBoundMin.size())
            continue;
        float f[6];
        for (INT32 k = 0; k < 6; ++k)
            f[k] = GetLEFloat(record + 4 * k) * ANIMOBJ_FILE_SCALE;
        pao->pvecBoundMin[i] = Vector3(f[0], f[1], f[2]);
        pao->pvecBoundMax[i] = Vector3(f[3], f[4], f[5]);
    }
    return true;
}

// Key times run upward (a time below the previous one becomes one past it)
// and stop at the end time.
void FixKeyTimes(INT32* aiTimes, INT32 iCount, float flEndTime)
{
    INT32 iPrevious = 0;
    const INT32 iEnd = static_cast<INT32>(flEndTime);
    for (INT32 i = 0; i < iCount; ++i)
    {
        // With an end time of 100, the times 0, 50, 30, 200, 40 become 0, 50, 51, 100, 100: 30 is
        // below 50 and becomes 51, 200 is cut to 100, and 40 first becomes 101 and is then cut as
        // well.
        if (aiTimes[i] < iPrevious)
            aiTimes[i] = iPrevious + 1;
        if (static_cast<float>(aiTimes[i]) >= flEndTime)
            aiTimes[i] = iEnd;
        iPrevious = aiTimes[i];
    }
}

// The light's animation block as the record gives it; null for none. False
// when the record is cut short.
bool ReadLightAnimation(const char* zFile, FileHandle hFile, UINT8 ubAnimation,
                        LightAnimation** ppBlock)
{
    *ppBlock = nullptr;
    if (ubAnimation == LIGHT_ANIM_FLICKER)
    {
        UINT8 values[WAVE_RECORD_SIZE];
        if (!ReadBytes(hFile, values, sizeof(values)))
            return false;
        auto* pWave = new WaveLightAnimation();
        ReadWaveLightRecord(values, *pWave);
        if (!FieldsFinite(zFile, {{"flash probability", pWave->flFlashProbability},
                                  {"first intensity", pWave->flIntensityA},
                                  {"second intensity", pWave->flIntensityB},
                                  {"flicker period", pWave->flPeriod},
                                  {"flicker speed", pWave->flSpeed},
                                  {"flicker path speed", pWave->flPathSpeed}}))
        {
            // The block is not yet in *ppBlock, so the caller could not free it.
            delete pWave;
            return false;
        }
        *ppBlock = pWave;
        return true;
    }
    // Any other kind carries no further bytes and gives success with a null block, which makes a
    // light without animation.
    if (ubAnimation != LIGHT_ANIM_KEYS)
        return true;
    UINT8 ubSpare = 0;
    float flValue = 0.0f, flEnd = 0.0f;
    if (!ReadU8(hFile, &ubSpare) || !ReadFloat(hFile, &flValue) || !ReadFloat(hFile, &flEnd))
        return false;
    // Has to come before FixKeyTimes and the cast at the end, which both convert the end time to
    // INT32.
    if (!EndTimeFits(zFile, flEnd))
        return false;
    // All six keys are read and checked into local arrays before the block is allocated, so the
    // early returns have nothing to free.
    UINT8 keys[LIGHT_KEY_COUNT][LIGHT_KEY_SIZE];
    INT32 aiTimes[LIGHT_KEY_COUNT];
    for (INT32 i = 0; i < LIGHT_KEY_COUNT; ++i)
    {
        if (!ReadBytes(hFile, keys[i], LIGHT_KEY_SIZE))
            return false;
        aiTimes[i] = static_cast<INT32>(GetLE32(keys[i]));
        const UINT8* k = keys[i];
        if (!FieldsFinite(zFile, {{"light key intensity", GetLEFloat(k + 4)},
                                  {"light key red", GetLEFloat(k + 8)},
                                  {"light key green", GetLEFloat(k + 12)},
                                  {"light key blue", GetLEFloat(k + 16)}}))
            return false;
    }
    FixKeyTimes(aiTimes, LIGHT_KEY_COUNT, flEnd);
    auto* pKeys = new KeyedLightAnimation();
    INT32 iSum = 0;
    for (INT32 i = 0; i < LIGHT_KEY_COUNT; ++i)
    {
        const UINT8* k = keys[i];
        pKeys->creatorValues.push_back(aiTimes[i]);
        // creatorValues keeps the corrected times themselves, while AddKey gets their running
        // total. Times of 10, 20 and 30 are stored as they are but make keys at 10, 30 and 60.
        iSum += aiTimes[i];
        pKeys->AddKey(iSum, GetLEFloat(k + 4),
                      srVector3T<float>(GetLEFloat(k + 8), GetLEFloat(k + 12), GetLEFloat(k + 16)));
    }
    pKeys->flCreatorFloat = flValue;
    pKeys->iCreatorInt = static_cast<INT32>(flEnd);
    *ppBlock = pKeys;
    return true;
}

// A travelling light without a world: the owner places it each frame.
dvLight* MakeLight(const UINT8* record, LightAnimation* pBlock)
{
    srLight* pNode = CreateLightNode(nullptr, LIGHT_NAME);
    // The class is checked before the downcast. The block passes to this function whatever
    // happens: it is deleted here when no light can be made, and otherwise hangs on the light.
    if (pNode == nullptr || !pNode->isKindOf(dvLight::CLASS_ID))
    {
        delete pBlock;
        return nullptr;
    }
    auto* pLight = static_cast<dvLight*>(pNode);
    const float x = GetLEFloat(record + 1) * ANIMOBJ_FILE_SCALE;
    const float y = GetLEFloat(record + 5) * ANIMOBJ_FILE_SCALE;
    const float z = GetLEFloat(record + 9) * ANIMOBJ_FILE_SCALE;
    pLight->setDiffuseColor(GetLEFloat(record + 13), GetLEFloat(record + 17),
                            GetLEFloat(record + 21));
    SetLightRange(pLight, GetLEFloat(record + 29) * ANIMOBJ_FILE_SCALE);
    pLight->setIntensity(GetLEFloat(record + 25));
    pLight->setLocation(x, y, z);
    // The offset repeats the scaled location, because the location itself changes once the owner
    // places the light, and the offset is what remains of the record's position.
    pLight->aflOwnerOffset[0] = x;
    pLight->aflOwnerOffset[1] = y;
    pLight->aflOwnerOffset[2] = z;
    pLight->pAnimation = pBlock;
    pLight->setGroupMask(LIGHT_GROUP_MASK);
    return pLight;
}

// Adds the record's lights to the caller's list. Lights added before a later one fails stay in the
// list, so the caller has to deal with them even when the result is false.
bool ReadLights(const char* zFile, FileHandle hFile, std::vector<dvLight*>* plsLights)
{
    UINT8 ubCount = 0;
    if (!ReadU8(hFile, &ubCount))
        return false;
    for (UINT32 i = 0; i < ubCount; ++i)
    {
        UINT8 record[LIGHT_RECORD_SIZE];
        if (!ReadBytes(hFile, record, sizeof(record)))
            return false;
        if (!FieldsFinite(zFile, {{"light position x", GetLEFloat(record + 1)},
                                  {"light position y", GetLEFloat(record + 5)},
                                  {"light position z", GetLEFloat(record + 9)},
                                  {"light red", GetLEFloat(record + 13)},
                                  {"light green", GetLEFloat(record + 17)},
                                  {"light blue", GetLEFloat(record + 21)},
                                  {"light intensity", GetLEFloat(record + 25)},
                                  {"light range", GetLEFloat(record + 29)}}))
            return false;
        const UINT8 ubType = record[0];
        // Type 2 implies the flicker block without saying so in the record. Types from 3 on spend
        // one more byte to name their animation, and types 0 and 1 have none.
        UINT8 ubAnimation = ubType == LIGHT_TYPE_FLICKER ? LIGHT_ANIM_FLICKER : 0;
        if (ubType >= LIGHT_TYPE_WITH_KIND && !ReadU8(hFile, &ubAnimation))
            return false;
        LightAnimation* pBlock = nullptr;
        if (!ReadLightAnimation(zFile, hFile, ubAnimation, &pBlock))
            return false;
        // A missing list is an error only when the record has a light to put in it; a count of
        // zero passes with a null list.
        if (plsLights == nullptr)
        {
            delete pBlock;
            srAssertFail("plsLights", __FILE__, __LINE__,
                         "AnimObjReadFromFile: Where is the light list?");
            return false;
        }
        // A light that could not be made is left out and reading goes on, since its bytes have
        // already been consumed.
        if (dvLight* pLight = MakeLight(record, pBlock))
        {
            // The list holds the light: it stays alive while it is taken in
            // and out of the scene.
            pLight->addReference();
            // The list grows one slot at a time.
            plsLights->reserve(plsLights->size() + 1);
            plsLights->push_back(pLight);
        }
    }
    return true;
}

// Sets a path up to be driven by frame: index mode on, distance mode off and the frame rate as its
// speed. The header must have been read and its rate checked before this is called.
void SetFramePathMode(PathAI* pPath, float flFrameRate)
{
    PathAISetIndexMode(pPath, true);
    PathAISetSpeed(pPath, flFrameRate);
    PathAISetDistanceMode(pPath, false);
}

// A flag byte of zero means there is no path and is a success. The path is stored in the object
// only once it is complete.
bool ReadMorphPath(FileHandle hFile, AnimObj* pao)
{
    UINT8 fHasPath = 0;
    if (!ReadU8(hFile, &fHasPath))
        return Fail("fSuccess");
    if (fHasPath == 0)
        return true;
    PathAI* pPath = nullptr;
    if (!PathAIRead(&pPath, hFile) || pPath == nullptr)
    {
        FreePathAI(pPath);
        return Fail("fSuccess");
    }
    SetFramePathMode(pPath, pao->flFrameRate);
    pao->pPath = pPath;
    // The count is held in one byte, so a path of 300 points counts as 255 frames; without the cap
    // the cast would give 44.
    pao->ubFrameCount = static_cast<UINT8>(std::min(PathAIPointCount(pPath), 255));
    return true;
}

// Each entry names its own LOD, so entries may come in any order and leave LODs empty.
bool ReadMorphEntries(MeshReadInfo* pInfo, AnimObj* pao, bool fLoadNow)
{
    for (UINT32 i = 0; i < pao->ubEntries; ++i)
    {
        UINT8 ubLOD = 0;
        if (!ReadU8(pInfo->hFile, &ubLOD) || !ValidLOD(ubLOD))
            return false;
        AniMesh* pMesh = AniMeshCreate();
        if (pMesh == nullptr)
            return false;
        pMesh->ubLOD = ubLOD;
        // A mesh whose header cannot be read costs only its own entry. ReadPart is stricter and
        // gives up the whole object.
        if (!AniMeshReadHeader(pInfo, pMesh, fLoadNow))
        {
            AniMeshFree(pMesh);
            continue;
        }
        // A LOD given twice keeps its last mesh.
        if (pao->apLODMeshes[ubLOD] != nullptr)
            AniMeshFree(pao->apLODMeshes[ubLOD]);
        pao->apLODMeshes[ubLOD] = pMesh;
    }
    return true;
}

// Stores a value at slot k, growing the list with null slots as needed and freeing what the slot
// held. If a LOD first appears at part 2, its slots 0 and 1 stay null, so readers of these lists
// must expect null.
template <class T> void PutAt(std::vector<T*>& list, size_t k, T* pValue, void (*pFree)(T*))
{
    if (list.size() <= k)
        list.resize(k + 1, nullptr);
    if (list[k] != nullptr)
        pFree(list[k]);
    list[k] = pValue;
}

// Reads one part as a LOD byte, a mesh and a path. Each part names its own LOD, and both results
// go to slot k of that LOD's lists, which is what ties a mesh to its path. The lists must already
// exist.
bool ReadPart(MeshReadInfo* pInfo, AnimObj* pao, size_t k)
{
    UINT8 ubLOD = 0;
    if (!ReadU8(pInfo->hFile, &ubLOD) || !ValidLOD(ubLOD))
        return Fail("fSuccess");
    AniMesh* pMesh = AniMeshCreate();
    if (pMesh == nullptr)
        return false;
    pMesh->ubLOD = ubLOD;
    // The read info is shared with the reads that follow, so the directory is emptied for this
    // mesh alone and put back before the result is looked at, on failure as well as success.
    const std::string strBitmapDir = pInfo->strBitmapDir;
    pInfo->strBitmapDir.clear();
    const bool fMesh = AniMeshReadHeader(pInfo, pMesh, true);
    pInfo->strBitmapDir = strBitmapDir;
    if (!fMesh)
    {
        AniMeshFree(pMesh);
        return Fail("fSuccess");
    }
    // From here the object owns the mesh, so the failure of the path below must not free it;
    // AnimObjFree does.
    PutAt(*pao->aplsPartMeshes[ubLOD], k, pMesh, AniMeshFree);
    PathAI* pPath = nullptr;
    if (!PathAIRead(&pPath, pInfo->hFile) || pPath == nullptr)
    {
        FreePathAI(pPath);
        return Fail("fSuccess");
    }
    SetFramePathMode(pPath, pao->flFrameRate);
    PutAt(*pao->aplsPartPaths[ubLOD], k, pPath, FreePathAI);
    // Each part overwrites the count, so the object ends with that of the last part read.
    pao->ubFrameCount = static_cast<UINT8>(std::min(PathAIPointCount(pPath), 255));
    return true;
}

// The lists are made for all LODs first, including those that get no parts, because ReadPart
// dereferences them by the LOD it finds in the file.
bool ReadPartEntries(MeshReadInfo* pInfo, AnimObj* pao)
{
    for (INT32 l = 0; l < ANIMOBJ_LODS; ++l)
    {
        if (pao->aplsPartMeshes[l] == nullptr)
            pao->aplsPartMeshes[l] = new std::vector<AniMesh*>();
        if (pao->aplsPartPaths[l] == nullptr)
            pao->aplsPartPaths[l] = new std::vector<PathAI*>();
    }
    for (UINT32 i = 0; i < pao->ubEntries; ++i)
    {
        UINT8 ubParts = 0;
        if (!ReadU8(pInfo->hFile, &ubParts))
            return Fail("fSuccess");
        for (size_t k = 0; k < ubParts; ++k)
            if (!ReadPart(pInfo, pao, k))
                return false;
    }
    return true;
}

// Zero stands for "not given", so a value from the record wins. Otherwise the last frame is taken
// from the mesh with the highest LOD index: 12 frames give frame 11.
void SetLastLoopFrame(AnimObj* pao)
{
    if (pao->ubLastLoopFrame != 0)
        return;
    for (INT32 l = ANIMOBJ_LODS - 1; l >= 0; --l)
    {
        if (pao->apLODMeshes[l] == nullptr)
            continue;
        const UINT8 ubFrames = AniMeshFrameCount(pao->apLODMeshes[l]);
        // A mesh of no frames (or an unknown count) leaves frame 0.
        pao->ubLastLoopFrame =
            ubFrames == 0 || ubFrames == ANIMESH_BAD_COUNT ? 0 : static_cast<UINT8>(ubFrames - 1);
        return;
    }
    // Reached when no LOD has a morph mesh, as with rigid parts, whose meshes are in the part
    // lists. The loop then starts and ends on the same frame.
    pao->ubLastLoopFrame = pao->ubFirstLoopFrame;
}

void Widen(Vector3* pMin, Vector3* pMax, const Vector3& lo, const Vector3& hi)
{
    *pMin = Vector3(std::min(pMin->x, lo.x), std::min(pMin->y, lo.y), std::min(pMin->z, lo.z));
    *pMax = Vector3(std::max(pMax->x, hi.x), std::max(pMax->y, hi.y), std::max(pMax->z, hi.z));
}

// Sizes the three vectors together, as their users index them by the same frame. A flag of 0 marks
// a frame whose box is still to be worked out.
void MakeBoxTable(AnimObj* pao, size_t n)
{
    pao->pfKnownBBoxFrames.assign(n, 0);
    pao->pvecBoundMin.assign(n, Vector3(0, 0, 0));
    pao->pvecBoundMax.assign(n, Vector3(0, 0, 0));
}

// Poses each part for the frame, turns its box into the object's space and joins the boxes. This
// moves the part nodes and leaves them in the pose of bFrame; only the path positions are
// restored.
bool PartBounds(AnimObj* pao, UINT8 bLOD, UINT8 bFrame, Vector3* pMin, Vector3* pMax)
{
    std::vector<AniMesh*>* plsMeshes = pao->aplsPartMeshes[bLOD];
    // Part 0 must exist and have bounds, whatever the other parts hold. Its box is the start that
    // the loop widens.
    if (plsMeshes == nullptr || plsMeshes->empty() || (*plsMeshes)[0] == nullptr ||
        !AniMeshGetBounds((*plsMeshes)[0], pMin, pMax))
        return false;
    // A table already filled from the file is kept, and with no frames there is none to make.
    if (pao->pfKnownBBoxFrames.empty() && pao->ubFrameCount > 0)
        MakeBoxTable(pao, pao->ubFrameCount);
    for (size_t k = 0; k < plsMeshes->size(); ++k)
    {
        AniMesh* pMesh = (*plsMeshes)[k];
        Vector3 lo, hi;
        if (pMesh == nullptr || !AniMeshGetBounds(pMesh, &lo, &hi))
            continue;
        // A LOD has at most 255 slots, because the part count is a byte in the file, so k fits the
        // cast.
        srNode* pNode = AnimObjGetMorphNode(pao, bLOD, static_cast<UINT8>(k));
        if (pNode == nullptr)
            continue;
        PathAI* pPath = AnimObjGetLODEntry(pao, bLOD, static_cast<UINT8>(k));
        if (pPath != nullptr)
        {
            // The path's position is shared with whoever plays the animation, so it is saved and
            // put back around the sample.
            const float flSaved = PathAIGetPositionValue(pPath);
            PathAISetPosition(pPath, bFrame);
            PathAIApplyToNode(pPath, pNode);
            PathAISetPosition(pPath, flSaved);
        }
        Matrix3 rotation;
        pNode->getRotation(rotation);
        TransformBounds(rotation, Vector3(pNode->getLocation()), Vector3(pNode->getScale()), &lo,
                        &hi);
        Widen(pMin, pMax, lo, hi);
    }
    // With a table for 10 frames, frames 0 to 9 are kept after the first request, while frame 10
    // is answered but worked out anew each time.
    if (bFrame < pao->pfKnownBBoxFrames.size())
    {
        pao->pfKnownBBoxFrames[bFrame] = 1;
        pao->pvecBoundMin[bFrame] = *pMin;
        pao->pvecBoundMax[bFrame] = *pMax;
    }
    return true;
}
} // namespace

// The allocation gives null instead of throwing, so callers must test the result.
AnimObj* AnimObjCreate()
{
    AnimObj* pao = new (std::nothrow) AnimObj();
    CheckObject(pao);
    return pao;
}

// Frees the meshes and paths with the object. The lights read along with it are not touched, since
// they belong to the list the caller passed in.
void AnimObjFree(AnimObj* pao)
{
    if (!CheckObject(pao))
        return;
    for (INT32 l = 0; l < ANIMOBJ_LODS; ++l)
    {
        if (pao->apLODMeshes[l] != nullptr)
            AniMeshFree(pao->apLODMeshes[l]);
        // Slots may be null where PutAt grew the list past a part the file did not give for this
        // LOD.
        if (pao->aplsPartMeshes[l] != nullptr)
            for (AniMesh* pMesh : *pao->aplsPartMeshes[l])
                if (pMesh != nullptr)
                    AniMeshFree(pMesh);
        if (pao->aplsPartPaths[l] != nullptr)
            for (PathAI* pPath : *pao->aplsPartPaths[l])
                FreePathAI(pPath);
        delete pao->aplsPartMeshes[l];
        delete pao->aplsPartPaths[l];
    }
    FreePathAI(pao->pPath);
    delete pao;
}

// Meshes and paths are duplicated rather than shared, since AnimObjFree on either object frees its
// own.
AnimObj* AnimObjDuplicate(const AnimObj* pao)
{
    if (!CheckObject(pao))
        return nullptr;
    AnimObj* pCopy = AnimObjCreate();
    if (pCopy == nullptr)
        return nullptr;
    pCopy->ubEntries = pao->ubEntries;
    pCopy->fRunning = pao->fRunning;
    pCopy->ubEndMode = pao->ubEndMode;
    pCopy->ubPlayMode = pao->ubPlayMode;
    pCopy->ubCycle = pao->ubCycle;
    pCopy->ubKind = pao->ubKind;
    pCopy->flFrameRate = pao->flFrameRate;
    pCopy->fRandomStart = pao->fRandomStart;
    pCopy->flRandomChance = pao->flRandomChance;
    pCopy->ubFirstLoopFrame = pao->ubFirstLoopFrame;
    pCopy->ubLastLoopFrame = pao->ubLastLoopFrame;
    pCopy->ubFrameCount = pao->ubFrameCount;
    for (INT32 l = 0; l < ANIMOBJ_LODS; ++l)
    {
        if (pao->apLODMeshes[l] != nullptr)
            pCopy->apLODMeshes[l] = AniMeshDuplicate(pao->apLODMeshes[l]);
        if (pao->aplsPartMeshes[l] != nullptr)
        {
            pCopy->aplsPartMeshes[l] = new std::vector<AniMesh*>();
            // Null slots are copied as null slots: leaving them out would shift the later parts
            // and break their match with the path list.
            for (AniMesh* pMesh : *pao->aplsPartMeshes[l])
                pCopy->aplsPartMeshes[l]->push_back(pMesh ? AniMeshDuplicate(pMesh) : nullptr);
        }
        if (pao->aplsPartPaths[l] != nullptr)
        {
            pCopy->aplsPartPaths[l] = new std::vector<PathAI*>();
            for (PathAI* pPath : *pao->aplsPartPaths[l])
                pCopy->aplsPartPaths[l]->push_back(pPath ? PathAIDuplicate(pPath) : nullptr);
        }
    }
    pCopy->pfKnownBBoxFrames = pao->pfKnownBBoxFrames;
    pCopy->pvecBoundMin = pao->pvecBoundMin;
    pCopy->pvecBoundMax = pao->pvecBoundMax;
    return pCopy;
}

// Fills an object from the current file position. On false the object may be partly filled; it
// still belongs to the caller, who frees it with AnimObjFree.
bool AnimObjReadFromFile(MeshReadInfo* pInfo, AnimObj* pao, bool fLoadNow,
                         std::vector<dvLight*>* plsLights)
{
    if (pInfo == nullptr || pInfo->hFile == 0 || pao == nullptr)
        return Fail("pInfo && pInfo->hFile && pao");
    const FileHandle hFile = pInfo->hFile;
    UINT8 ubVersion = 0;
    // Points into the read info's string, so that string must not change while the boxes and
    // lights are being read.
    const char* zFile = pInfo->strFileName.c_str();
    if (!ReadHeader(hFile, pao, &ubVersion))
        return Fail("fSuccess");
    // Checked before any path is read, as SetFramePathMode passes the frame rate on as a speed.
    if (!FieldsFinite(zFile, {{"frame rate", pao->flFrameRate},
                              {"random start chance", pao->flRandomChance}}))
        return false;
    // Also bounds the read into aubEntries just below, which has room for ANIMOBJ_LODS bytes.
    if (pao->ubEntries > ANIMOBJ_LODS)
        return false;
    UINT8 aubEntries[ANIMOBJ_LODS];
    if (pao->ubEntries > 0 && !ReadBytes(hFile, aubEntries, pao->ubEntries))
        return Fail("fSuccess");
    if (ubVersion >= BOXES_VERSION && (!ReadBoxes(hFile, pao) || !BoxesFinite(zFile, pao)))
        return false;
    if (ubVersion >= LIGHTS_VERSION && !ReadLights(zFile, hFile, plsLights))
        return false;
    if (pao->ubKind == ANIMOBJ_MORPH && ubVersion >= PATH_VERSION && !ReadMorphPath(hFile, pao))
        return false;
    UINT8 ubSpare = 0;
    if (ubVersion >= SPARE_BYTE_VERSION && !ReadU8(hFile, &ubSpare))
        return false;
    // fLoadNow reaches only the morph meshes; ReadPart asks for its meshes to be loaded at once.
    const bool fOk = pao->ubKind == ANIMOBJ_RIGID_PARTS ? ReadPartEntries(pInfo, pao)
                                                        : ReadMorphEntries(pInfo, pao, fLoadNow);
    if (!fOk)
        return false;
    // Has to follow the entries, since it counts the frames of the meshes they bring.
    SetLastLoopFrame(pao);
    return true;
}

// For rigid parts this is the node of part 0 and the frame plays no role; the frame's pose comes
// from the part's path.
srNode* AnimObjGetFrameMesh(AnimObj* pao, UINT8 bLOD, UINT8 bFrame)
{
    if (!CheckObject(pao) || !ValidLOD(bLOD))
        return nullptr;
    if (pao->ubKind == ANIMOBJ_RIGID_PARTS)
        return AnimObjGetMorphNode(pao, bLOD, 0);
    AniMesh* pMesh = pao->apLODMeshes[bLOD];
    if (pMesh == nullptr)
        return nullptr;
    pMesh->ubLOD = bLOD;
    return AniMeshGetMeshForFrame(pMesh, bFrame);
}

// Gives null without an assertion for a null object or a morphing one. A part is a single rigid
// mesh, so its frame is always 0.
srNode* AnimObjGetMorphNode(AnimObj* pao, UINT8 bLOD, UINT8 bPart)
{
    AniMesh* pMesh = pao != nullptr && pao->ubKind == ANIMOBJ_RIGID_PARTS
                         ? AnimObjGetMorph(pao, bLOD, bPart)
                         : nullptr;
    if (pMesh == nullptr)
        return nullptr;
    pMesh->ubLOD = bLOD;
    return AniMeshGetMeshForFrame(pMesh, 0);
}

UINT8 AnimObjFrameCount(AnimObj* pao, UINT8 bLOD)
{
    if (!CheckObject(pao))
        return 0;
    if (pao->ubKind == ANIMOBJ_RIGID_PARTS)
        return pao->ubFrameCount;
    if (!ValidLOD(bLOD) || pao->apLODMeshes[bLOD] == nullptr)
        return 0;
    const UINT8 ubFrames = AniMeshFrameCount(pao->apLODMeshes[bLOD]);
    // The value 255 is the mesh's mark for an unknown count and becomes 0 here. For rigid parts,
    // above, 255 is a real, capped count and is passed through.
    return ubFrames == ANIMESH_BAD_COUNT ? 0 : ubFrames;
}

namespace
{
// Compares pointers with the nodes the mesh holds at present and asks for no frame, so the search
// does not change the mesh.
bool AnimObjMeshHoldsNode(const AniMesh* pMesh, const srNode* pNode)
{
    if (pMesh == nullptr)
        return false;
    const auto& nodes = pMesh->ppsrMeshes;
    return std::find(nodes.begin(), nodes.end(), pNode) != nodes.end();
}
} // namespace

bool AnimObjHoldsNode(const AnimObj* pao, const srNode* pNode)
{
    if (pao == nullptr || pNode == nullptr)
        return false;
    for (INT32 l = 0; l < ANIMOBJ_LODS; ++l)
    {
        if (AnimObjMeshHoldsNode(pao->apLODMeshes[l], pNode))
            return true;
        if (const std::vector<AniMesh*>* pParts = pao->aplsPartMeshes[l])
            for (const AniMesh* pPart : *pParts)
                if (AnimObjMeshHoldsNode(pPart, pNode))
                    return true;
    }
    return false;
}

// Counts slots, including null ones, so it is the limit for a part index and not the number of
// meshes present. A morphing object read from a file has no part lists and gives 0.
UINT8 AnimObjMeshCount(const AnimObj* pao, UINT8 bLOD)
{
    if (!CheckObject(pao) || !ValidLOD(bLOD) || pao->aplsPartMeshes[bLOD] == nullptr)
        return 0;
    return static_cast<UINT8>(std::min<size_t>(pao->aplsPartMeshes[bLOD]->size(), 255));
}

// For a morphing object the part is ignored and the LOD's one mesh is returned. For rigid parts
// the result is null for an index past the end or an empty slot.
AniMesh* AnimObjGetMorph(AnimObj* pao, UINT8 bLOD, UINT8 bPart)
{
    if (!CheckObject(pao) || !ValidLOD(bLOD))
        return nullptr;
    if (pao->ubKind != ANIMOBJ_RIGID_PARTS)
        return pao->apLODMeshes[bLOD];
    const std::vector<AniMesh*>* pls = pao->aplsPartMeshes[bLOD];
    return pls != nullptr && bPart < pls->size() ? (*pls)[bPart] : nullptr;
}

// Only rigid parts have a path per LOD and part; the single path of a morphing object is in pPath.
PathAI* AnimObjGetLODEntry(AnimObj* pao, UINT8 bLOD, UINT8 bPart)
{
    if (!CheckObject(pao) || !ValidLOD(bLOD) || pao->ubKind != ANIMOBJ_RIGID_PARTS)
        return nullptr;
    const std::vector<PathAI*>* pls = pao->aplsPartPaths[bLOD];
    return pls != nullptr && bPart < pls->size() ? (*pls)[bPart] : nullptr;
}

bool AnimObjGetFrameBounds(AnimObj* pao, UINT8 bLOD, UINT8 bFrame, Vector3* pMin, Vector3* pMax)
{
    if (!CheckObject(pao) || !ValidLOD(bLOD) || pMin == nullptr || pMax == nullptr)
        return false;
    // The table is indexed by frame alone, so a known box is given for whichever LOD is asked.
    if (bFrame < pao->pfKnownBBoxFrames.size() && pao->pfKnownBBoxFrames[bFrame])
    {
        *pMin = pao->pvecBoundMin[bFrame];
        *pMax = pao->pvecBoundMax[bFrame];
        return true;
    }
    if (pao->ubKind == ANIMOBJ_RIGID_PARTS)
        return PartBounds(pao, bLOD, bFrame, pMin, pMax);
    AniMesh* pMesh = pao->apLODMeshes[bLOD];
    // Without a known box, a morphing object gives the bounds of its whole mesh, the same for each
    // frame.
    return pMesh != nullptr && AniMeshGetBounds(pMesh, pMin, pMax);
}

UINT8 AnimObjKind(const AnimObj* pao)
{
    return CheckObject(pao) ? pao->ubKind : 0;
}

// Replaces the box with the axis-aligned box around its eight transformed corners. Transforming
// just the two extreme corners would not do, since after a rotation other corners may reach
// furthest.
void TransformBounds(const Matrix3& rotation, const Vector3& location, const Vector3& scale,
                     Vector3* pMin, Vector3* pMax)
{
    // Copied first, because the loop overwrites *pMin and *pMax while it still needs the original
    // corners.
    const Vector3 lo = *pMin, hi = *pMax;
    bool fFirst = true;
    for (INT32 c = 0; c < 8; ++c)
    {
        // The bits of c choose the side on each axis: c = 5, binary 101, takes the high x, the low
        // y and the high z.
        const Vector3 corner((c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z);
        const srVector3T<float> turned = rotation * corner;
        const Vector3 p((turned.x + location.x) * scale.x, (turned.y + location.y) * scale.y,
                        (turned.z + location.z) * scale.z);
        // The first corner replaces the old box instead of widening it; otherwise the
        // untransformed box would remain part of the result.
        if (fFirst)
            *pMin = p, *pMax = p;
        else
            Widen(pMin, pMax, p, p);
        fFirst = false;
    }
}
