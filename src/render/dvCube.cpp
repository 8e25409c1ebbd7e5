/*
 * Keeps the level's cube markers in one list and builds a scene node, box mesh and number texture
 * for each. Creating, loading and recolouring end in a redraw that fills the texture with the
 * cube's colour and prints its three values. Position and extents are read back from the node, not
 * the marker, so a cube whose node could not be made stays listed but has no place or box. The
 * cube list must be loaded before the user data, which attaches to cubes already present. The box
 * outline at the end draws straight into the frame buffer and shares no state with the list.
 */
#include "render/dvCube.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/Chunk.h"
#include "game/LoadSaveGame.h"
#include "platform/Blitters.h"
#include "platform/DebugOutput.h"
#include "platform/Font.h"
#include "platform/LittleEndian.h"
#include "render/3dapi.h"
#include "render/Video2.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srAssert.h"
#include "sr/srColorSurface.h"
#include "sr/srMaterial.h"
#include "sr/srModel.h"
#include "sr/srScene.h"
#include "sr/srTexture.h"

namespace
{
constexpr UINT32 CUBE_SHADER_WORD = 0x100C5B3;
constexpr INT32 CUBE_SURFACE_TYPE = SR_PIXEL_ARGB1555;
constexpr UINT32 MODEL_FLAG_1 = 1;
constexpr UINT32 MODEL_FLAG_8 = 8;
// The reciprocal of CUBE_SIDE: a stored extent of 1000 units gives 1000 * 0.002 = 2, twice the
// 500-unit mesh. The two constants must change together, or loaded boxes come out at the wrong
// size.
constexpr double SIZE_TO_SCALE = 0.002;
constexpr float PICK_START_DISTANCE = 999999.0f;
// 84 bytes are the 32 of the name plus the 52 of the body.
constexpr UINT32 RECORD_SIZE = 84;
constexpr UINT32 RECORD_SIZE_V1 = 52;
// 12 bytes of values, 24 of box, 12 of location and 4 of spare word make 52. A version 1 record is
// the body alone, so later records hold the same body after their name.
constexpr UINT32 RECORD_BODY = RECORD_SIZE_V1; // values, box, location, spare
// 16777216 bytes; LoadCubeUserData stops at an entry that claims more.
constexpr UINT32 MAX_USER_DATA_ENTRY = 1u << 24;

std::vector<CubeMarker*> s_cubes;
UINT32 s_uiNextCubeNumber = CUBE_FIRST_NUMBER;
INT32 s_iNumberFont = -1;
// The cube that last satisfied IsCubeNearParty, tried first on the next call. DeleteCube clears it
// when that cube goes, so it does not outlive its marker.
CubeMarker* s_pLastNear = nullptr;

void Assert(const char* zExpression, int iLine)
{
    srAssertFail(zExpression, __FILE__, iLine, nullptr);
}

srMaterial* MakeCubeMaterial()
{
    auto* pMaterial = new srMaterial();
    pMaterial->setName("Cube Number Material");
    pMaterial->setDiffuse(1.0f, 1.0f, 1.0f, 0.35f);
    pMaterial->setAmbient(1.0f, 1.0f, 1.0f, 1.0f);
    pMaterial->setEmissive(1.0f, 1.0f, 1.0f, 1.0f);
    pMaterial->setSpecular(0.0f, 0.0f, 0.0f, 0.0f);
    pMaterial->setShininess(1.0f);
    pMaterial->setChanged(true);
    return pMaterial;
}

// Each cube gets a surface of its own, because the pixels carry that cube's colour and values; a
// shared one would show the same numbers on every box. Returns null when the surface is not valid,
// and the box is then built without a texture.
srTextureMap* MakeNumberTexture()
{
    auto* pSurface =
        new srColorSurface(INT32(CUBE_TEXTURE_SIZE), INT32(CUBE_TEXTURE_SIZE), CUBE_SURFACE_TYPE);
    if (!pSurface->isValid())
    {
        Assert("psrSurface", __LINE__);
        delete pSurface;
        return nullptr;
    }
    pSurface->setFilter(srBoxFilter::sGet());
    auto* pTexture = new srTextureMap(pSurface);
    pTexture->setMipmap(SR_MIPMAP_NONE);
    return pTexture;
}

// The box mesh, 500 units a side, standing on its location.
dvModelInstance* MakeCubeNode()
{
    srModeler modeler;
    // The box is centred on x and z but starts at y = 0, so the node's location is the middle of
    // its bottom face and scaling in y grows it upwards only.
    modeler.createBox({-0.5f, 0.0f, -0.5f}, {0.5f, 1.0f, 0.5f});
    modeler.scale(CUBE_SIDE, CUBE_SIDE, CUBE_SIDE);
    modeler.setShader(CUBE_SHADER_WORD);
    modeler.setMaterial(MakeCubeMaterial());
    srTextureMap* pTexture = MakeNumberTexture();
    if (pTexture != nullptr)
        modeler.setTexture(pTexture);
    auto* pModel = new dvMeshModel();
    pModel->setName("dvCube");
    // A failed conversion yields no node at all. CreateCube still lists the cube, which is why the
    // functions here test pNode before using it.
    if (!modeler.convert(pModel, 1))
    {
        delete pModel;
        return nullptr;
    }
    pModel->setChanged(MODEL_FLAG_1);
    pModel->setChanged(MODEL_FLAG_8);
    auto* pNode = new dvModelInstance();
    pNode->setModel(pModel);
    // This is the reference the marker holds; DeleteCube gives it back with release().
    pNode->addReference();
    return pNode;
}

// Walks from node to model to texture to surface and checks the class before each downcast. A
// broken link is reported through Assert and gives null, which RedrawCubeTexture takes as nothing
// to draw on.
srColorSurface* NumberSurface(CubeMarker* pCube)
{
    if (pCube->pNode == nullptr)
        return Assert("pstModelInstance", __LINE__), nullptr;
    srModel* pModel = pCube->pNode->getModel();
    if (pModel == nullptr || !pModel->isKindOf(srMeshModel::CLASS_ID))
        return Assert("pstMeshModel", __LINE__), nullptr;
    srTexture* pTexture = static_cast<srMeshModel*>(pModel)->getTexture(0);
    if (pTexture == nullptr || !pTexture->isKindOf(srTextureMap::CLASS_ID))
        return Assert("psrTexture", __LINE__), nullptr;
    return static_cast<srTextureMap*>(pTexture)->getSurface();
}

void DiscardUserData(CubeMarker* pCube)
{
    // Swapping with an empty vector gives the memory back as well; clear() would keep the
    // capacity.
    std::vector<UINT8>().swap(pCube->userData);
}

// Compares addresses and does not look inside the cube, so a pointer that is no longer listed
// simply gives -1.
INT32 IndexOf(const CubeMarker* pCube)
{
    auto it = std::find(s_cubes.begin(), s_cubes.end(), pCube);
    return it == s_cubes.end() ? -1 : INT32(it - s_cubes.begin());
}

// Multiplies the scale the node already has instead of replacing it: a factor of 2 applied twice
// makes the box four times as large. A factor of 1 leaves an axis alone, which the one-axis
// functions rely on.
void ScaleCube(CubeMarker* pCube, double x, double y, double z)
{
    if (pCube == nullptr || pCube->pNode == nullptr)
        return;
    const srVector3T<double> s = pCube->pNode->getScale();
    pCube->pNode->setScale(s.x * x, s.y * y, s.z * z);
}

// A short read counts as failure. A size of 0 succeeds without touching the file, so an empty
// block may pass a null pointer.
bool ReadBytes(FileHandle hFile, void* p, UINT32 uiSize)
{
    UINT32 uiRead = 0;
    return uiSize == 0 || (FileRead(hFile, p, uiSize, &uiRead) && uiRead == uiSize);
}

bool ReadU32(FileHandle hFile, UINT32* puiValue)
{
    UINT8 b[4];
    if (!ReadBytes(hFile, b, 4))
        return false;
    *puiValue = GetLE32(b);
    return true;
}

bool WriteBytes(FileHandle hFile, const void* p, UINT32 uiSize)
{
    UINT32 uiWritten = 0;
    return uiSize == 0 || (FileWrite(hFile, p, uiSize, &uiWritten) && uiWritten == uiSize);
}

bool WriteU32(FileHandle hFile, UINT32 uiValue)
{
    UINT8 b[4];
    PutLE32(b, uiValue);
    return WriteBytes(hFile, b, 4);
}

void NameNumbered(CubeMarker* pCube, const char* zFormat, UINT32 uiNumber)
{
    std::snprintf(pCube->zName, CUBE_NAME_SIZE, zFormat, uiNumber);
}

// The values, box, location and spare word of a stored record.
void ApplyRecordBody(CubeMarker* pCube, const UINT8* p)
{
    // The values are stored directly, not through SetCubeValue; the single redraw at the end shows
    // them.
    for (int i = 0; i < 3; ++i)
        pCube->aiValues[i] = INT32(GetLE32(p + 4 * i));
    float box[6];
    for (int i = 0; i < 6; ++i)
        box[i] = GetLEFloat(p + 12 + 4 * i);
    // Only the extents of the box are used, since the mesh always stands on its location in the
    // same way. An x range of -375 to 375 gives 750 * 0.002 = 1.5. The factors multiply the
    // present scale, so a record body is meant for a newly created cube.
    ScaleCube(pCube, (box[3] - box[0]) * SIZE_TO_SCALE, (box[4] - box[1]) * SIZE_TO_SCALE,
              (box[5] - box[2]) * SIZE_TO_SCALE);
    Vector3 at{GetLEFloat(p + 36), GetLEFloat(p + 40), GetLEFloat(p + 44)};
    SetCubePosition(pCube, &at);
    pCube->uiSpare = GetLE32(p + 48);
    RedrawCubeTexture(pCube);
}
// The first float field of a stored record body that is not a finite number
// (the box scales the marker, the place positions it), or null.
const char* NonFiniteCubeField(const UINT8* p)
{
    float box[6];
    for (int i = 0; i < 6; ++i)
        box[i] = GetLEFloat(p + 12 + 4 * i);
    // Tests the same difference that ApplyRecordBody turns into a scale, not the six floats one by
    // one. Two finite ends can still overflow when subtracted, as with 3e38 and -3e38, and that is
    // caught here too.
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite((box[i + 3] - box[i]) * SIZE_TO_SCALE))
            return "box";
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(GetLEFloat(p + 36 + 4 * i)))
            return "place";
    return nullptr;
}
} // namespace

CubeMarker* CreateCube()
{
    auto* pCube = new CubeMarker();
    // May be null; the calls below cope with that, though the redraw then reports it through
    // Assert.
    pCube->pNode = MakeCubeNode();
    SetCubeValue(pCube, 0, 0);
    SetCubeValue(pCube, 1, 0);
    SetCubeValue(pCube, 2, 0);
    // Comes after the values because SetCubeColor redraws the texture and SetCubeValue does not.
    SetCubeColor(pCube, CUBE_NEW_COLOUR);
    s_cubes.push_back(pCube);
    return pCube;
}

// Accepts null. The node leaves its parent before the marker's reference is released, so the scene
// does not go on showing a box whose marker is gone. The pointer is invalid afterwards, and later
// cubes move down one index in the list.
void DeleteCube(CubeMarker* pCube)
{
    if (pCube == nullptr)
        return;
    DiscardUserData(pCube);
    if (pCube->pNode != nullptr)
    {
        if (pCube->pNode->getParent() != nullptr)
            pCube->pNode->setParent(nullptr);
        pCube->pNode->release();
        pCube->pNode = nullptr;
    }
    std::erase(s_cubes, pCube);
    if (s_pLastNear == pCube)
        s_pLastNear = nullptr;
    delete pCube;
}

void FreeAllCubes()
{
    // DeleteCube removes the front entry from the list, which is what ends this loop. Iterating
    // over the list while deleting would invalidate the iterator.
    while (!s_cubes.empty())
        DeleteCube(s_cubes.front());
}

void SetCubePosition(CubeMarker* pCube, const Vector3* pPosition)
{
    if (pPosition == nullptr)
        return Assert("vPos", __LINE__);
    if (pCube == nullptr)
        return Assert("pCube", __LINE__);
    if (pCube->pNode != nullptr)
        pCube->pNode->setLocation(double(pPosition->x), double(pPosition->y), double(pPosition->z));
}

bool GetCubeLocation(const CubeMarker* pCube, Vector3* pLocation)
{
    if (pCube == nullptr || pCube->pNode == nullptr)
        return false;
    // The node keeps doubles; the result is narrowed to float, so very large coordinates lose
    // precision.
    const srVector3T<double>& at = pCube->pNode->getLocation();
    *pLocation = Vector3{float(at.x), float(at.y), float(at.z)};
    return true;
}

void ScaleCubeX(CubeMarker* pCube, double dblFactor)
{
    ScaleCube(pCube, dblFactor, 1.0, 1.0);
}

void ScaleCubeY(CubeMarker* pCube, double dblFactor)
{
    ScaleCube(pCube, 1.0, dblFactor, 1.0);
}

void ScaleCubeZ(CubeMarker* pCube, double dblFactor)
{
    ScaleCube(pCube, 1.0, 1.0, dblFactor);
}

INT32 GetCubeValue(const CubeMarker* pCube, INT32 iIndex)
{
    if (pCube == nullptr || iIndex < 0 || iIndex > 2)
        return -1;
    return pCube->aiValues[iIndex];
}

void SetCubeValue(CubeMarker* pCube, INT32 iIndex, INT32 iValue)
{
    if (pCube == nullptr || iIndex < 0 || iIndex > 2)
        return;
    pCube->aiValues[iIndex] = iValue;
    // The user data goes even when the value is unchanged, so a block has to be attached after the
    // values are set. The texture is left as it is; call RedrawCubeTexture to show the new number.
    DiscardUserData(pCube);
}

void SetCubeColor(CubeMarker* pCube, UINT32 uiColour)
{
    if (pCube == nullptr)
        return;
    pCube->uiColour = uiColour;
    RedrawCubeTexture(pCube);
}

UINT32 CubeColorFromRGB(float r, float g, float b)
{
    // Out-of-range fractions are clamped after scaling: 1.2 gives 306 and becomes 255, -0.1
    // becomes 0. In the default rounding mode 0.5 gives 127.5 and rounds to 128.
    auto Channel = [](float f)
    { return UINT32(std::clamp(std::nearbyint(f * 255.0f), 0.0f, 255.0f)); };
    return 0xFF000000u | Channel(r) << 16 | Channel(g) << 8 | Channel(b);
}

void SetCubeColorRGB(CubeMarker* pCube, float r, float g, float b)
{
    SetCubeColor(pCube, CubeColorFromRGB(r, g, b));
}

// Paints the whole surface first, then prints the values on top, so old digits do not show
// through. Must be called after aiValues is changed directly.
void RedrawCubeTexture(CubeMarker* pCube)
{
    if (pCube == nullptr)
        return;
    srColorSurface* pSurface = NumberSurface(pCube);
    if (pSurface == nullptr)
        return;
    for (INT32 y = 0; y < pSurface->getHeight(); ++y)
        for (INT32 x = 0; x < pSurface->getWidth(); ++x)
            pSurface->setPixel(x, y, pCube->uiColour);
    // Text printing needs the raw buffer and its pitch, while setPixel above works on the surface
    // itself. Without a buffer the function leaves before unlock(), as nothing was locked.
    auto* pBuffer = static_cast<UINT8*>(pSurface->lock());
    if (pBuffer == nullptr)
        return Assert("pBuffer", __LINE__);
    // With no number font set, the cube shows its plain colour. A font set later appears on a cube
    // only at its next redraw.
    if (s_iNumberFont >= 0)
    {
        // Printing works with the program-wide font settings, so they are put back for whoever
        // prints next.
        SaveFontSettings();
        const INT32 iLine = GetFontHeight(s_iNumberFont);
        // One value to a line from the top: a font 10 pixels high puts them at rows 0, 10 and 20
        // of the 32-pixel texture.
        for (INT32 i = 0; i < 3; ++i)
            PrintTextToBuffer(pBuffer, UINT32(pSurface->getPitch()), s_iNumberFont, 0, i * iLine,
                              u"%d", pCube->aiValues[i]);
        RestoreFontSettings();
    }
    pSurface->unlock();
    // Marks the surface as changed, now that its pixels were written behind its back.
    pSurface->touch();
}

void SetCubeName(CubeMarker* pCube, const char* zName)
{
    if (pCube == nullptr)
        return;
    // Clears all 32 bytes, so no remains of a longer name reach the file, and the copy of at most
    // 31 characters stays terminated. zName must not point into this cube's own name, which is
    // wiped before the copy. A null name leaves it empty, and LoadCubes then gives the cube a
    // numbered one.
    std::memset(pCube->zName, 0, CUBE_NAME_SIZE);
    if (zName != nullptr)
        std::strncpy(pCube->zName, zName, CUBE_NAME_SIZE - 1);
}

UINT32 GetCubeCount()
{
    return UINT32(s_cubes.size());
}

// An index is good only until a cube is deleted, as the later ones then move down. Past the end
// the result is null, so callers can count up until they get it.
CubeMarker* GetCube(UINT32 uiIndex)
{
    return uiIndex < s_cubes.size() ? s_cubes[uiIndex] : nullptr;
}

void ShowCube(CubeMarker* pCube, bool fShow)
{
    if (pCube == nullptr || pCube->pNode == nullptr)
        return;
    World* pWorld = GetWorld();
    // Showing needs a world with a dynamic scene and otherwise does nothing. Hiding works without
    // a world, because only the node's own parent matters.
    if (fShow && pWorld != nullptr && pWorld->pDynamicScene != nullptr)
        pCube->pNode->setParent(pWorld->pDynamicScene);
    else if (!fShow && pCube->pNode->getParent() != nullptr)
        pCube->pNode->setParent(nullptr);
}

void ShowAllCubes(bool fShow)
{
    for (CubeMarker* pCube : s_cubes)
        ShowCube(pCube, fShow);
}

CubeMarker* FindPickedCube()
{
    srNode* pPicked = GetPickedNode();
    World* pWorld = GetWorld();
    if (pPicked == nullptr)
        return nullptr;
    // Without a world the distance is measured from the origin.
    float aflCamera[3] = {0, 0, 0};
    if (pWorld != nullptr)
        GetWorldCameraPosition(pWorld, aflCamera);
    CubeMarker* pBest = nullptr;
    float flBest = PICK_START_DISTANCE;
    for (CubeMarker* pCube : s_cubes)
    {
        // Matches by node identity, so a pick on anything else in the scene finds no cube.
        if (pCube->pNode != pPicked)
            continue;
        const srVector3T<double>& at = pCube->pNode->getLocation();
        const float dx = float(at.x) - aflCamera[0], dy = float(at.y) - aflCamera[1],
                    dz = float(at.z) - aflCamera[2];
        const float flDistance = std::sqrt(dx * dx + dy * dy + dz * dz);
        // The comparison is strict against a start of 999999, so a cube that far away or farther
        // is not returned.
        if (flDistance < flBest)
        {
            flBest = flDistance;
            pBest = pCube;
        }
    }
    return pBest;
}

bool GetCubeBox(const CubeMarker* pCube, Vector3* pMin, Vector3* pMax)
{
    if (pCube == nullptr || pCube->pNode == nullptr)
        return false;
    srBoundInfo bounds;
    pCube->pNode->getLocalBounds(bounds);
    const srVector3T<double>& at = pCube->pNode->getLocation();
    *pMin = Vector3{float(bounds.vMin.x + at.x), float(bounds.vMin.y + at.y),
                    float(bounds.vMin.z + at.z)};
    *pMax = Vector3{float(bounds.vMax.x + at.x), float(bounds.vMax.y + at.y),
                    float(bounds.vMax.z + at.z)};
    return true;
}

CubeMarker* FindCubeContaining(const CubeMarker* pPrevious, const Vector3& point)
{
    const INT32 iPrevious = pPrevious != nullptr ? IndexOf(pPrevious) : -1;
    // An unlisted or null previous cube gives -1, so the search starts at 0; a previous cube at
    // index 4 makes it start at 5. Passing each result back in visits overlapping cubes in list
    // order until null.
    for (size_t i = size_t(iPrevious + 1); i < s_cubes.size(); ++i)
    {
        Vector3 low, high;
        if (!GetCubeBox(s_cubes[i], &low, &high))
            continue;
        if (point.x >= low.x && point.x <= high.x && point.y >= low.y && point.y <= high.y &&
            point.z >= low.z && point.z <= high.z)
            return s_cubes[i];
    }
    return nullptr;
}

// Hands out a pointer into the cube's own vector. It can be written through, but it ends with the
// next SetCubeValue, SetCubeUserDataSize, load or deletion of that cube. Either output may be
// null; a cube without data gives null and 0.
void GetCubeUserData(const CubeMarker* pCube, UINT8** ppData, UINT32* puiSize)
{
    UINT8* pData = nullptr;
    UINT32 uiSize = 0;
    if (pCube != nullptr && !pCube->userData.empty())
    {
        pData = const_cast<UINT8*>(pCube->userData.data());
        uiSize = UINT32(pCube->userData.size());
    }
    if (ppData != nullptr)
        *ppData = pData;
    if (puiSize != nullptr)
        *puiSize = uiSize;
}

void SetCubeUserDataSize(CubeMarker* pCube, UINT32 uiSize)
{
    if (pCube == nullptr)
        return;
    // The old contents are dropped, not carried over, even when the size stays the same.
    DiscardUserData(pCube);
    if (uiSize > 0)
        pCube->userData.assign(uiSize, 0);
}

bool IsCubeNearParty()
{
    World* pWorld = GetWorld();
    if (pWorld == nullptr || pWorld->psrCamera == nullptr)
        return false;
    float aflParty[3] = {0, 0, 0};
    GetWorldServices().GetGDCameraPosition(aflParty);
    // Measures to the cube's location, the middle of its floor, and not to the nearest side of its
    // box.
    auto Near = [&](const CubeMarker* pCube)
    {
        if (pCube->pNode == nullptr)
            return false;
        const srVector3T<double>& at = pCube->pNode->getLocation();
        const double dx = at.x - aflParty[0], dy = at.y - aflParty[1], dz = at.z - aflParty[2];
        return std::sqrt(dx * dx + dy * dy + dz * dz) < double(CUBE_NEAR_PARTY);
    };
    // The party usually stays near the same cube, so this saves the walk through the list. The
    // list check comes before Near, which looks inside the marker.
    if (s_pLastNear != nullptr && IndexOf(s_pLastNear) >= 0 && Near(s_pLastNear))
        return true;
    for (CubeMarker* pCube : s_cubes)
    {
        if (Near(pCube))
        {
            s_pLastNear = pCube;
            return true;
        }
    }
    return false;
}

void SetCubeNumberFont(INT32 iFont)
{
    s_iNumberFont = iFont;
}

UINT32 GetNextCubeNumber()
{
    return s_uiNextCubeNumber;
}

void SetNextCubeNumber(UINT32 uiNumber)
{
    s_uiNextCubeNumber = uiNumber;
}

// Writes the header and one fixed-size record per cube, stopping at the first failed write. The
// colour is not part of a record, so a loaded cube has CUBE_NEW_COLOUR.
bool SaveCubes(FileHandle hFile)
{
    if (!WriteU32(hFile, CUBE_LIST_VERSION) || !WriteU32(hFile, s_uiNextCubeNumber) ||
        !WriteU32(hFile, UINT32(s_cubes.size())))
        return false;
    for (CubeMarker* pCube : s_cubes)
    {
        // Zero-filled so that no stray stack bytes reach the file.
        UINT8 record[RECORD_SIZE] = {};
        std::memcpy(record, pCube->zName, CUBE_NAME_SIZE);
        record[CUBE_NAME_SIZE - 1] = 0;
        UINT8* p = record + CUBE_NAME_SIZE;
        for (int i = 0; i < 3; ++i)
            PutLE32(p + 4 * i, UINT32(pCube->aiValues[i]));
        srBoundInfo bounds;
        srVector3T<double> at{0, 0, 0};
        if (pCube->pNode != nullptr)
        {
            // The local bounds are saved without the location, which has fields of its own;
            // LoadCubes turns their extents back into a scale.
            pCube->pNode->getLocalBounds(bounds);
            at = pCube->pNode->getLocation();
        }
        const double box[6] = {bounds.vMin.x, bounds.vMin.y, bounds.vMin.z,
                               bounds.vMax.x, bounds.vMax.y, bounds.vMax.z};
        for (int i = 0; i < 6; ++i)
            PutLEFloat(p + 12 + 4 * i, float(box[i]));
        PutLEFloat(p + 36, float(at.x));
        PutLEFloat(p + 40, float(at.y));
        PutLEFloat(p + 44, float(at.z));
        PutLE32(p + 48, pCube->uiSpare);
        if (!WriteBytes(hFile, record, RECORD_SIZE))
            return false;
    }
    return true;
}

// Adds to the list without clearing it, so callers wanting just the stored cubes run FreeAllCubes
// first. It stops at the first short or non-finite record and keeps the cubes made so far; the
// returned header count can therefore exceed the number of cubes made.
UINT32 LoadCubes(FileHandle hFile)
{
    UINT32 uiVersion = 0, uiCount = 0;
    if (!ReadU32(hFile, &uiVersion))
        return 0;
    // The oldest lists begin with this mark where later ones have a version number; without the
    // mapping it would be taken for a very high version.
    if (uiVersion == CUBE_LIST_VERSION_1_MARK)
        uiVersion = 1;
    if (uiVersion <= 2)
        s_uiNextCubeNumber = CUBE_FIRST_NUMBER;
    else if (!ReadU32(hFile, &s_uiNextCubeNumber))
        return 0;
    if (!ReadU32(hFile, &uiCount) || uiCount == 0)
        return uiCount;
    // The body starts at uiRecord - RECORD_BODY: 84 - 52 = 32, behind the name, or 52 - 52 = 0 in
    // version 1.
    const UINT32 uiRecord = uiVersion >= 2 ? RECORD_SIZE : RECORD_SIZE_V1;
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        // A record is made only once its bytes are there.
        UINT8 record[RECORD_SIZE];
        if (!ReadBytes(hFile, record, uiRecord))
            break;
        // Checked before CreateCube, so a bad record leaves no half-filled cube in the list.
        if (const char* zField = NonFiniteCubeField(record + (uiRecord - RECORD_BODY)))
        {
            DEBUG_MSG(FormatString("LoadCubes: the %s of cube record %u is not a finite number",
                                   zField, i));
            break;
        }
        CubeMarker* pCube = CreateCube();
        if (pCube == nullptr)
        {
            Assert("pCube", __LINE__);
            break;
        }
        if (uiVersion >= 2)
        {
            std::memcpy(pCube->zName, record, CUBE_NAME_SIZE);
            pCube->zName[CUBE_NAME_SIZE - 1] = 0;
            // An unnamed cube takes the next number and uses it up: with the counter at 100 it
            // becomes "Cube100" and the next one "Cube101". User data is matched by name, so a
            // cube needs one.
            if (pCube->zName[0] == 0)
                NameNumbered(pCube, "Cube%3.3d", s_uiNextCubeNumber++);
        }
        else
            NameNumbered(pCube, "Cube%d", i);
        // Runs after CreateCube, whose SetCubeValue calls set the values to 0.
        ApplyRecordBody(pCube, record + (uiRecord - RECORD_BODY));
    }
    return uiCount;
}

bool SaveCubeUserData(FileHandle hFile)
{
    if (!WriteU32(hFile, CUBE_USER_DATA_VERSION) || !WriteU32(hFile, UINT32(s_cubes.size())))
        return false;
    for (CubeMarker* pCube : s_cubes)
    {
        char zName[CUBE_NAME_SIZE] = {};
        // Copies 31 bytes into a zeroed buffer, so the stored name ends in a zero byte whatever
        // the marker holds.
        std::memcpy(zName, pCube->zName, CUBE_NAME_SIZE - 1);
        if (!WriteBytes(hFile, zName, CUBE_NAME_SIZE) ||
            !WriteU32(hFile, UINT32(pCube->userData.size())) ||
            !WriteBytes(hFile, pCube->userData.data(), UINT32(pCube->userData.size())))
            return false;
    }
    return true;
}

UINT32 LoadCubeUserData(FileHandle hFile)
{
    UINT32 uiVersion = 0, uiCount = 0;
    if (!ReadU32(hFile, &uiVersion))
        return 0;
    if (uiVersion == CUBE_USER_DATA_VERSION_1_MARK)
        uiVersion = 1;
    if (!ReadU32(hFile, &uiCount) || uiCount == 0)
        return uiCount;
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        CubeMarker* pCube = nullptr;
        // From version 2 an entry finds its cube by name, so the order of the list may have
        // changed since saving. Older entries have no name and go by list position.
        if (uiVersion >= 2)
        {
            // One byte longer than the stored name, so it is terminated even when all 32 bytes are
            // used.
            char zName[CUBE_NAME_SIZE + 1] = {};
            if (!ReadBytes(hFile, zName, CUBE_NAME_SIZE))
                break;
            for (CubeMarker* pEach : s_cubes)
                if (std::strncmp(pEach->zName, zName, CUBE_NAME_SIZE) == 0)
                {
                    pCube = pEach;
                    break;
                }
        }
        else
            pCube = GetCube(i);
        UINT32 uiSize = 0;
        if (!ReadU32(hFile, &uiSize))
            break;
        // A size the file cannot hold ends the payload before anything is made.
        const INT32 iAt = FileGetPos(hFile);
        // Compared with what is left of the file before the vector is made, so a damaged size does
        // not cause a huge allocation.
        if (iAt < 0 || uiSize > FileGetSize(hFile) - UINT32(iAt) || uiSize > MAX_USER_DATA_ENTRY)
            break;
        std::vector<UINT8> bytes(uiSize);
        if (!ReadBytes(hFile, bytes.data(), uiSize))
            break;
        // The bytes were read even when no cube matches, which keeps the file position right for
        // the next entry. A size of 0 leaves a block the cube already has in place.
        if (pCube != nullptr && uiSize != 0)
            pCube->userData = std::move(bytes);
    }
    return uiCount;
}

void RegisterCubeSaveChunks()
{
    RegisterSaveChunkOwner(SaveChunkPlace::MasterStatus,
                           {MakeChunkID("CUBE"),
                            [](CChunkFile* p)
                            { return SaveCubes(p->GetFile()) && SaveCubeUserData(p->GetFile()); },
                            [](CChunkFile* p)
                            {
                                // The old cubes go first, since LoadCubes appends. The user data
                                // comes after the list because its entries look up cubes that must
                                // already exist.
                                FreeAllCubes();
                                LoadCubes(p->GetFile());
                                if (gfMasterStatus)
                                    LoadCubeUserData(p->GetFile());
                                return true;
                            },
                            nullptr, nullptr});
    RegisterSaveChunkOwner(SaveChunkPlace::LevelStatus,
                           {MakeChunkID("CUBS"),
                            [](CChunkFile* p) { return SaveCubeUserData(p->GetFile()); },
                            [](CChunkFile* p)
                            {
                                // Attaches to the cubes in the list at that moment, so the cube
                                // list has to be loaded before this chunk.
                                LoadCubeUserData(p->GetFile());
                                return true;
                            },
                            nullptr, nullptr});
}

// ---- the box outline ----------------------------------------------------------------

namespace
{
constexpr INT32 OUTLINE_SCREEN_W = 640;
constexpr INT32 OUTLINE_SCREEN_H = 480;
constexpr int BOX_CORNERS = 8;
// Corner k has x from bit 0, y from bit 1 and z from bit 2 (0 = minimum):
// the minimum-y face, the maximum-y face, the uprights.
constexpr int BOX_EDGES[12][2] = {{0, 1}, {1, 5}, {5, 4}, {4, 0}, {2, 3}, {3, 7},
                                  {7, 6}, {6, 2}, {0, 2}, {1, 3}, {4, 6}, {5, 7}};

// Keeps the top 5, 6 and 5 bits of red, green and blue: 0xFF8040 gives 31, 32 and 8, packed as
// 0xFC08. The top byte of the colour is ignored.
UINT16 Colour565(UINT32 uiColour)
{
    const UINT32 r = (uiColour >> 16) & 0xFF, g = (uiColour >> 8) & 0xFF, b = uiColour & 0xFF;
    return UINT16(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}
} // namespace

void DrawBoxOutline(World* pWorld, const Vector3& min, const Vector3& max, UINT32 uiColour)
{
    srCamera* pCamera = WorldCamera(pWorld);
    if (pCamera == nullptr)
        return;
    const VideoRect& viewport = GetViewportRect();
    INT32 aiX[BOX_CORNERS], aiY[BOX_CORNERS];
    // All eight corners are projected and checked before the frame buffer is locked, so the early
    // returns cannot leave it locked and a partly visible box is not drawn in pieces.
    for (int k = 0; k < BOX_CORNERS; ++k)
    {
        const srVector3T<double> corner{(k & 1) ? max.x : min.x, (k & 2) ? max.y : min.y,
                                        (k & 4) ? max.z : min.z};
        srVector3T<double> projected;
        if (!pCamera->project(corner, projected))
            return;
        // The projected position is a fraction of the viewport: 0.5 in a viewport from 0 to 640
        // gives x = 320.
        const double x = viewport.x0 + projected.x * (viewport.x1 - viewport.x0);
        const double y = viewport.y0 + projected.y * (viewport.y1 - viewport.y0);
        // Written as a negated range test so that a NaN coordinate is rejected too, before the
        // conversion to an integer.
        if (!(x >= 0.0 && x <= OUTLINE_SCREEN_W && y >= 0.0 && y <= OUTLINE_SCREEN_H))
            return;
        aiX[k] = INT32(x);
        aiY[k] = INT32(y);
    }
    UINT32 uiPitch = 0;
    UINT16* pPixels = LockFrameBuffer(&uiPitch);
    if (pPixels == nullptr)
        return;
    SetLineDrawRegion(uiPitch, 0, 0, OUTLINE_SCREEN_W, OUTLINE_SCREEN_H);
    const UINT16 usColour = Colour565(uiColour);
    for (const auto& edge : BOX_EDGES)
        DrawLine(true, aiX[edge[0]], aiY[edge[0]], aiX[edge[1]], aiY[edge[1]], usColour,
                 reinterpret_cast<UINT8*>(pPixels));
    UnlockFrameBuffer();
}
