/*
 * Turns the material records of mesh files into shared materials, textures and shader words.
 * CreateMaterialFromRecord leads the way: it picks the record's first named texture slot, loads a
 * texture file or an image list, gathers the reasons for translucency, and then finds the material
 * by its key or builds it. File textures and materials are found again through srRegistry by the
 * name set on them, so the name must be set before a second request can share the object. The two
 * coordinate generators are made on first use and held until ReleaseTexCoordGenerators.
 */
#include "render/materials.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "game/Gameloop.h"
#include "game/ReadFileLine.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Fatal.h"
#include "platform/FileManager.h"
#include "platform/Format.h"
#include "platform/LittleEndian.h"
#include "render/dvMaterial.h"
#include "render/dvTextureAnim.h"
#include "render/dvTextureFile.h"
#include "services/FrontEndServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "sr/srModel.h"

namespace
{
// Counts the letters after the dot only; WithExtension keeps the dot of the old name.
constexpr size_t EXTENSION_LENGTH = 3;
constexpr float DEFAULT_OPACITY = 0.7f;
constexpr float SCROLL_SPEED_S = 0.002f;
constexpr double MS_TO_SECONDS = 0.001;
constexpr size_t IMAGE_LIST_STOP_LENGTH = 2;

// The record is packed, with floats at odd offsets such as 213, so values are read from its bytes
// and not through a float pointer. The caller keeps uiOffset + 4 within the 298 bytes.
float RecordFloat(const MaterialRecord& record, UINT32 uiOffset)
{
    return GetLEFloat(record.data() + uiOffset);
}

// A generator of texture coordinates for the device's vertex pipe. The
// stand-in's device maps textures by the coordinates of the mesh, so the
// generators are markers a material carries; the scroll generator keeps its
// offsets for the sky's clouds.
class dvScrollGenerator : public srClassSupport<dvScrollGenerator, srTexCoordGenerator, 0x2231>
{
  public:
    static const char* sGetClassName() { return "dvScrollGenerator"; }
    void process(srVertexPipe&) override {}
    float m_flSpeedS = SCROLL_SPEED_S;
    float m_flSpeedT = 0.0f;
};

// Has no state of its own. FillMaterial hands the one shared instance to each material whose flags
// ask for environment mapping.
class dvEnvironmentMapGenerator
    : public srClassSupport<dvEnvironmentMapGenerator, srTexCoordGenerator, 0x2232>
{
  public:
    static const char* sGetClassName() { return "dvEnvironmentMapGenerator"; }
    void process(srVertexPipe&) override {}
};

// Null until first asked for; from then on each pointer holds one reference of its own.
srTexCoordGenerator* s_pScroll = nullptr;
srTexCoordGenerator* s_pEnvironment = nullptr;
UINT32 s_uiScrollLastTick = 0;
float s_flScrollDelta = 0.0f;

// A name read from a data file must stay in its directory.
bool NameLeavesDirectory(const std::string& name)
{
    // An empty name counts as leaving too. The colon test catches drive letters such as "c:x.tga".
    if (name.empty() || name[0] == '\\' || name[0] == '/' || name.find(':') != std::string::npos)
        return true;
    size_t start = 0;
    // The bound is inclusive because a name ending in a separator has an empty last part at start
    // == size; the step to size + 1 then ends the loop.
    while (start <= name.size())
    {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = name.size();
        // Whole parts are compared, so "a\..\b.tga" is refused while "a..b.tga" passes.
        if (name.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::string WithExtension(const std::string& path, const char* zExtension)
{
    // Cuts three characters without looking at them: "wall.bmp" becomes "wall.tga". The path must
    // have at least three, which LoadTextureFile checks first.
    return path.substr(0, path.size() - EXTENSION_LENGTH) + zExtension;
}

bool HasExtensionIfl(const std::string& name)
{
    if (name.size() < 4)
        return false;
    const char* z = name.c_str() + name.size() - 4;
    return (z[0] == '.') && (z[1] == 'I' || z[1] == 'i') && (z[2] == 'F' || z[2] == 'f') &&
           (z[3] == 'L' || z[3] == 'l');
}

// Directory (up to and with the last separator) and file name of a path.
void SplitPath(const std::string& path, std::string& dir, std::string& file)
{
    // A colon separates as well, so "c:sky.ifl" splits into "c:" and "sky.ifl". Since dir keeps
    // its separator, dir + file gives the path back.
    size_t cut = path.find_last_of("\\/:");
    dir = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    file = cut == std::string::npos ? path : path.substr(cut + 1);
}

// Loads the file texture now: a texture that still has no frame handle
// could not be read.
bool LoadsNow(dvTextureFile* pTexture)
{
    pTexture->prepareImage();
    return pTexture->getTextureFrameHandle() != 0 && pTexture->GetImage() != nullptr;
}

// A name read from a damaged level may hold any byte: the message shows the
// ones that are no text as \xNN.
std::string MaterialPrintablePath(const std::string& path)
{
    std::string text;
    for (unsigned char c : path)
    {
        // The loop variable is unsigned so that a byte such as 0xE9 prints as \xE9; as a negative
        // char it would widen to eight hex digits.
        if (c >= 0x20 && c < 0x7F)
            text.push_back(static_cast<char>(c));
        else
            text += FormatToString("\\x%02X", c);
    }
    return text;
}

// The texture is named by the file the game looked for last; a file that is
// there but does not load is damaged, not missing.
[[noreturn]] void MissingTexture(const std::string& tga, const std::string& jpg)
{
    // The tga is looked at first, in the order LoadTextureFile tries them, so with both on disk
    // the message names the tga.
    for (const std::string* pPath : {&tga, &jpg})
        if (FileExists(pPath->c_str()))
            FatalError(FormatString("%s: the texture image is damaged: it is not a readable "
                                    "image file",
                                    MaterialPrintablePath(*pPath).c_str()));
    FatalError(FormatString("Missing texture file: %s", MaterialPrintablePath(jpg).c_str()));
}

void ApplyRandomAnimation(dvTextureAnim* pAnim, const MaterialRecord& record, INT32 iSlot)
{
    // Byte 0 of the record is its version. Older records have no random values, and slot -1 means
    // there is no texture to pick a value for.
    if (record[0] < MATERIAL_RECORD_RANDOM_VERSION || iSlot < 0)
        return;
    // One float per slot carries both the kind and the probability: 0.25 gives a random frame with
    // probability 0.25, 1.25 a random start with probability 0.25. Exactly 1 is still a random
    // frame. Zero, negative values and NaN leave the animation as it was.
    float v = RecordFloat(record, MATERIAL_RANDOM_OFFSET + 4 * static_cast<UINT32>(iSlot));
    if (v > 0.0f && v <= 1.0f)
    {
        pAnim->m_iRandomKind = DV_ANIM_RANDOM_FRAME;
        pAnim->m_flProbability = v;
    }
    else if (v > 1.0f)
    {
        pAnim->m_iRandomKind = DV_ANIM_RANDOM_START;
        pAnim->m_flProbability = v - 1.0f;
    }
}

dvMaterial* FindMaterial(const char* zName)
{
    return static_cast<dvMaterial*>(srRegistry::find(dvMaterial::sGetClassNode(), zName));
}

void FillMaterial(dvMaterial* pMaterial, const MaterialRecord& record, bool fTextured)
{
    auto at = [&](UINT32 uiOffset, UINT32 i) { return RecordFloat(record, uiOffset + 4 * i); };
    // A stored opacity of 0 stands for the default, so a material cannot be made fully invisible
    // this way. The result travels as the alpha of the diffuse colour.
    float flOpacity = RecordFloat(record, MATERIAL_OPACITY_OFFSET);
    if (flOpacity == 0.0f)
        flOpacity = DEFAULT_OPACITY;
    pMaterial->setSpecular(at(MATERIAL_SPECULAR_OFFSET, 0), at(MATERIAL_SPECULAR_OFFSET, 1),
                           at(MATERIAL_SPECULAR_OFFSET, 2), 0.0f);
    pMaterial->setShininess(1.0f);
    pMaterial->setDiffuse(at(MATERIAL_DIFFUSE_OFFSET, 0), at(MATERIAL_DIFFUSE_OFFSET, 1),
                          at(MATERIAL_DIFFUSE_OFFSET, 2), flOpacity);
    // Without a texture the diffuse colour serves as ambient too and the record's
    // self-illumination is ignored. MaterialKey ends in T or F for this reason: the same numbers
    // give two different materials.
    if (fTextured)
    {
        float flSelf = RecordFloat(record, MATERIAL_SELF_ILLUM_OFFSET);
        pMaterial->setAmbient(at(MATERIAL_AMBIENT_OFFSET, 0), at(MATERIAL_AMBIENT_OFFSET, 1),
                              at(MATERIAL_AMBIENT_OFFSET, 2), 0.0f);
        pMaterial->setEmissive(flSelf, flSelf, flSelf, 1.0f);
    }
    else
    {
        pMaterial->setAmbient(at(MATERIAL_DIFFUSE_OFFSET, 0), at(MATERIAL_DIFFUSE_OFFSET, 1),
                              at(MATERIAL_DIFFUSE_OFFSET, 2), 1.0f);
        pMaterial->setEmissive(0.0f, 0.0f, 0.0f, 0.0f);
    }
    pMaterial->m_uiGameFlags = GetLE32(record.data() + MATERIAL_FLAGS_OFFSET);
    // The mask covers eight bits, 0x2 to 0x100, and one of them is enough. The double-sided bit
    // 0x1 lies outside it.
    if (pMaterial->m_uiGameFlags & MATERIAL_ENVIRONMENT_MAPPED)
        pMaterial->setTexCoordGenerator(GetEnvironmentMapGenerator());
    pMaterial->setChanged(true);
}
} // namespace

std::string MaterialTextureName(const MaterialRecord& record, UINT32 uiSlot)
{
    if (uiSlot >= MATERIAL_TEXTURE_SLOTS)
        return std::string();
    // Slots lie 40 bytes apart. A name that fills its slot has no closing zero, so the length is
    // bounded by strnlen instead of being read to a terminator.
    const char* z =
        reinterpret_cast<const char*>(record.data() + MATERIAL_TEXTURE_OFFSET + 40 * uiSlot);
    return std::string(z, strnlen(z, MATERIAL_NAME_SIZE));
}

INT32 MaterialTextureSlot(const MaterialRecord& record)
{
    // A slot is named when its first byte is not zero. With slots 0 and 1 empty and slot 2 filled
    // the result is 2, and the number matters: slots from 2 up make the material translucent.
    for (UINT32 i = 0; i < MATERIAL_TEXTURE_SLOTS; ++i)
        if (record[MATERIAL_TEXTURE_OFFSET + 40 * i] != 0)
            return static_cast<INT32>(i);
    return -1;
}

std::string MaterialKey(const MaterialRecord& record)
{
    // Ambient, diffuse and specular colours, then the single values at 249 and 253, then
    // self-illumination three times. Order and repeats are part of the key's text, so changing
    // them changes every key.
    static constexpr UINT32 OFFSETS[14] = {201, 205, 209, 213, 217, 221, 237,
                                           241, 245, 249, 253, 257, 257, 257};
    double v[14];
    for (int i = 0; i < 14; ++i)
        v[i] = RecordFloat(record, OFFSETS[i]);
    char zKey[MATERIAL_KEY_CAPACITY];
    // Two decimals are kept, so records with 0.501 and 0.502 in one place share a material.
    // Texture names are not in the key; the material holds none. The widest float takes 43
    // characters, and 14 of them with prefix, flags, letter and closing zero make 617, within the
    // 704 of the buffer.
    std::snprintf(zKey, sizeof(zKey),
                  "Mt%1.2f%1.2f%1.2f%1.2f%1.2f%1.2f%1.2f%1.2f%1.2f%1.2f%1.2f%1.2f%1.2f%1.2f%d%c",
                  v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12],
                  v[13], static_cast<INT32>(GetLE32(record.data() + MATERIAL_FLAGS_OFFSET)),
                  MaterialTextureSlot(record) >= 0 ? 'T' : 'F');
    return zKey;
}

UINT32 MaterialShaderWord(bool fTextured, bool fTranslucent, INT32 iSlot)
{
    // Starts from the textured, opaque word 0x100A51B. Untextured and opaque it becomes 0x100251B,
    // the same as SHADER_WORD_DEFAULT.
    UINT32 word = SHADER_WORD_MATERIAL;
    if (!fTextured)
        word &= ~SHADER_TEXTURED;
    if (fTranslucent)
    {
        // Clearing comes before setting, as the bits replaced belong together. A textured
        // translucent material gives 0x100C5B3 for slot 0 or 1 and 0x100C433 from slot 2 up. Slot
        // -1 takes the near branch.
        if (iSlot >= 2)
            word = (word & ~SHADER_FAR_CLEAR) | SHADER_FAR_SET;
        else
            word = (word & ~SHADER_NEAR_CLEAR) | SHADER_NEAR_SET;
        word &= ~SHADER_OPAQUE;
    }
    return word;
}

srTexture* LoadTextureFile(const char* zDir, const char* zName, bool fNow)
{
    std::string name = zName ? zName : "";
    // The length test protects WithExtension, which cuts three characters. A refused name gives
    // null and is not fatal, unlike a missing file.
    if (name.size() < EXTENSION_LENGTH || NameLeavesDirectory(name))
    {
        DEBUG_MSG(FormatString("Texture name refused: \"%s\"", name.c_str()));
        return nullptr;
    }
    // Ticks before the registry lookup, so textures that are already loaded also move the loading
    // screen on.
    if (gCurrentScreen.iScreenId == LEVEL_LOADING_SCREEN)
        GetFrontEndServices().LoadingScreenTick();
    // The lookup uses the name without its directory: the same name asked for from another
    // directory returns the texture loaded first. A texture found here is returned as it is, even
    // when fNow asks for a loaded image.
    if (srClass* pCached = srRegistry::find(dvTextureFile::sGetClassNode(), name.c_str()))
        return static_cast<srTexture*>(pCached);
    std::string tga = WithExtension(std::string(zDir ? zDir : "") + name, "tga");
    std::string jpg = WithExtension(tga, "jpg");
    dvTextureFile* pTexture = nullptr;
    if (fNow)
    {
        pTexture = ConstructFileTexture(tga.c_str(), gfLargeMemory);
        if (!pTexture)
            return nullptr;
        pTexture->autoRelease();
        // Both attempts use one texture object: if the tga does not load, the object is pointed at
        // the jpg and tried again. MissingTexture does not return.
        if (!LoadsNow(pTexture))
        {
            pTexture->SetFileName(jpg.c_str());
            if (!LoadsNow(pTexture))
                MissingTexture(tga, jpg);
        }
    }
    else
    {
        // Without fNow only the presence of a file is checked and the image is not read, so a
        // damaged file goes unnoticed here.
        const std::string* pPath = &tga;
        if (!FileExists(tga.c_str()))
        {
            if (!FileExists(jpg.c_str()))
                MissingTexture(tga, jpg);
            pPath = &jpg;
        }
        pTexture = ConstructFileTexture(pPath->c_str(), gfLargeMemory);
        if (!pTexture)
            return nullptr;
        pTexture->autoRelease();
    }
    // Registers the name as it was given, with its old extension, because that is what the lookup
    // above searches for. It is set only once a file has been found.
    pTexture->setName(name.c_str());
    return pTexture;
}

dvTextureAnim* LoadImageFileList(const char* zDir, const char* zName, const MaterialRecord* pRecord,
                                 bool fNow)
{
    std::string dir = zDir ? zDir : "";
    std::string path = dir + (zName ? zName : "");
    FileHandle hFile = FileOpen(path.c_str(), FILE_ACCESS_READ, false);
    if (!hFile)
        FatalError(FormatString("Cannot load/find material: %s", path.c_str()));
    dvTextureAnim* pAnim = new (std::nothrow) dvTextureAnim();
    if (!pAnim)
    {
        FileClose(hFile);
        return nullptr;
    }
    pAnim->autoRelease();
    pAnim->setName(zName);
    char zLine[IMAGE_LIST_LINE_MAX + 2];
    UINT8 fMore = 0;
    bool fRefused = false;
    // Leaves the loop in three ways: a line too long, a stop line or failed read, or the last line
    // of the file.
    while (true)
    {
        bool fLine = ReadFileLine(hFile, zLine, sizeof(zLine), &fMore);
        if (!fLine && fMore)
        {
            // Longer than a line may be: the list is damaged.
            DEBUG_MSG(FormatString("Image list %s: a line is longer than %d characters",
                                   path.c_str(), IMAGE_LIST_LINE_MAX));
            fRefused = true;
            break;
        }
        // A blank line or one of up to two characters closes the list; whatever follows it is not
        // read.
        if (!fLine || strlen(zLine) <= IMAGE_LIST_STOP_LENGTH)
            break;
        // A refused frame name adds no frame, so the frames after it move down by one index.
        if (srTexture* pFrame = LoadTextureFile(dir.c_str(), zLine, fNow))
            pAnim->AddFrame(pFrame);
        // Tested after the frame is added, so that the last line of the file still counts.
        if (!fMore)
            break;
    }
    // Closed before the refusal is acted on, so both ways out leave no open file.
    FileClose(hFile);
    if (fRefused)
        return nullptr;
    // Runs before the record is read so that the record's mode, start frame and rate are written
    // last. Without a record the defaults stand.
    pAnim->SetupDefaultValues();
    if (pRecord)
    {
        pAnim->m_ubMode = (*pRecord)[MATERIAL_ANIM_MODE_OFFSET];
        pAnim->m_uiStartFrame = GetLE32(pRecord->data() + MATERIAL_ANIM_START_OFFSET);
        pAnim->SetCurrentFrame(static_cast<INT32>(pAnim->m_uiStartFrame));
        pAnim->m_flFramesPerSecond = GetLEFloat(pRecord->data() + MATERIAL_ANIM_FPS_OFFSET);
    }
    return pAnim;
}

srTexture* LoadTextureByPath(const char* zPath, const MaterialRecord* pRecord, bool fNow)
{
    std::string dir, file;
    SplitPath(zPath ? zPath : "", dir, file);
    // The record matters only to an image list; for a plain texture file it is not used.
    if (HasExtensionIfl(file))
        return LoadImageFileList(dir.c_str(), file.c_str(), pRecord, fNow);
    return LoadTextureFile(dir.c_str(), file.c_str(), fNow);
}

bool TextureAnimHasAlpha(dvTextureAnim* pAnim)
{
    if (!pAnim)
        return false;
    // The first frame speaks for the whole animation; alpha that appears only in a later frame is
    // not noticed.
    srTexture* pFirst = pAnim->GetFrame(0);
    if (pFirst && pFirst->isKindOf(DV_CLASS_TEXTURE_FILE))
    {
        auto* pFile = static_cast<dvTextureFile*>(pFirst);
        // A frame made without fNow may have no image yet, and the alpha answer is wanted from a
        // loaded one.
        if (!pFile->GetImage())
            pFile->prepareImage();
        return pFile->HasAlpha();
    }
    return srGetAlphaBits(pAnim->getSourceDescription().iPixelType) > 0;
}

bool CreateMaterialFromRecord(const char* zBitmapDir, const MaterialRecord& record,
                              dvMaterial** ppMaterial, srTexture** ppTexture, UINT32* puiShader)
{
    INT32 iSlot = MaterialTextureSlot(record);
    // Slots 2 and up make the material translucent whatever the image holds. The later tests can
    // only add translucency, not take it away.
    bool fTranslucent = iSlot >= 2;
    srTexture* pTexture = nullptr;
    if (iSlot >= 0)
    {
        std::string name = MaterialTextureName(record, static_cast<UINT32>(iSlot));
        std::string bitmapDir = zBitmapDir ? zBitmapDir : "";
        std::string path = bitmapDir.empty() ? name : bitmapDir + "\\" + name;
        std::string dir, file;
        SplitPath(path, dir, file);
        if (HasExtensionIfl(file))
        {
            // Loaded at once, because the alpha test below needs the image.
            dvTextureAnim* pAnim = LoadImageFileList(dir.c_str(), file.c_str(), &record, true);
            if (pAnim)
            {
                ApplyRandomAnimation(pAnim, record, iSlot);
                fTranslucent = fTranslucent || TextureAnimHasAlpha(pAnim);
            }
            pTexture = pAnim;
        }
        else
        {
            pTexture = LoadTextureFile(dir.c_str(), file.c_str(), true);
            if (pTexture && pTexture->isKindOf(DV_CLASS_TEXTURE_FILE))
                fTranslucent = fTranslucent || static_cast<dvTextureFile*>(pTexture)->HasAlpha();
        }
        // Leaves before a material is found or made, so a failed call holds no reference. It also
        // means that from here on pTexture is set exactly when a slot is named, which agrees with
        // the key's T or F.
        if (!pTexture)
            return false;
    }
    // Tests the raw value: a stored 0 is below 1 and so translucent, in step with the 0.7 that
    // FillMaterial puts in its place.
    if (OpacityMakesTranslucent(RecordFloat(record, MATERIAL_OPACITY_OFFSET)))
        fTranslucent = true;
    std::string key = MaterialKey(record);
    dvMaterial* pMaterial = FindMaterial(key.c_str());
    // Only a new material is filled. One found by key is left alone, as other meshes may be using
    // it.
    if (!pMaterial)
    {
        pMaterial = ConstructGameMaterial();
        if (!pMaterial)
        {
            srAssertFail("*ppstMaterial", "Engine Code/materials", __LINE__, nullptr);
            return false;
        }
        pMaterial->setName(key.c_str());
        pMaterial->autoRelease();
        FillMaterial(pMaterial, record, pTexture != nullptr);
    }
    // Taken for a found and for a new material alike, so every successful call is matched by one
    // release.
    pMaterial->addReference();
    if (ppMaterial)
        *ppMaterial = pMaterial;
    // Passed on without a reference, unlike the material; a caller who keeps the texture takes its
    // own.
    if (ppTexture)
        *ppTexture = pTexture;
    if (puiShader)
        *puiShader = MaterialShaderWord(pTexture != nullptr, fTranslucent, iSlot);
    return true;
}

bool GetDefaultMaterial(dvMaterial** ppMaterial, srTexture** ppTexture, UINT32* puiShader)
{
    // The name is the key here, so the material is built only when the registry has none under it.
    dvMaterial* pMaterial = FindMaterial(DEFAULT_MATERIAL_NAME);
    if (!pMaterial)
    {
        pMaterial = ConstructGameMaterial();
        if (pMaterial)
        {
            pMaterial->setName(DEFAULT_MATERIAL_NAME);
            pMaterial->autoRelease();
            pMaterial->setDiffuse(1, 1, 1, 1);
            pMaterial->setAmbient(1, 1, 1, 1);
            pMaterial->setSpecular(0, 0, 0, 0);
            pMaterial->setShininess(1.0f);
            pMaterial->setEmissive(0, 0, 0, 0);
        }
    }
    if (ppMaterial)
        *ppMaterial = pMaterial;
    if (ppTexture)
        *ppTexture = nullptr;
    if (puiShader)
        *puiShader = SHADER_WORD_DEFAULT;
    return true;
}

srTexCoordGenerator* GetScrollGenerator()
{
    if (!s_pScroll)
    {
        s_pScroll = new (std::nothrow) dvScrollGenerator();
        // This reference keeps the generator alive between the materials that use it, until
        // ReleaseTexCoordGenerators gives it back.
        if (s_pScroll)
            s_pScroll->addReference();
        // Starts the clock, so that the first UpdateScrollClock measures from here and not from
        // tick 0.
        s_uiScrollLastTick = GetTickCount32();
    }
    return s_pScroll;
}

srTexCoordGenerator* GetEnvironmentMapGenerator()
{
    if (!s_pEnvironment)
    {
        s_pEnvironment = new (std::nothrow) dvEnvironmentMapGenerator();
        if (s_pEnvironment)
            s_pEnvironment->addReference();
    }
    return s_pEnvironment;
}

float UpdateScrollClock()
{
    UINT32 uiNow = GetTickCount32();
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms, or 0.032 seconds.
    s_flScrollDelta = static_cast<float>((uiNow - s_uiScrollLastTick) * MS_TO_SECONDS);
    // Each call uses up the elapsed time. Call it once a frame and let others read
    // GetScrollClockDelta, or the second caller gets almost nothing.
    s_uiScrollLastTick = uiNow;
    return s_flScrollDelta;
}

float GetScrollClockDelta()
{
    return s_flScrollDelta;
}

void ReleaseTexCoordGenerators()
{
    srReleaseRef(s_pScroll);
    srReleaseRef(s_pEnvironment);
}

bool MeshHasAnimatedTexture(const srMeshModel* pMesh)
{
    if (!pMesh || !pMesh->getPolyTextures())
        return false;
    srTexture* const* ppTextures = pMesh->getPolyTextures();
    // Looks at each polygon's texture until the first animated one; polygons without a texture are
    // passed over.
    for (INT32 i = 0; i < pMesh->getPolygonCount(); ++i)
        if (ppTextures[i] && ppTextures[i]->isKindOf(DV_CLASS_TEXTURE_ANIM))
            return true;
    return false;
}

dvTextureAnim* GetNodeTextureAnim(srNode* pNode)
{
    auto* pInstance = dynamic_cast<srModelInstance*>(pNode);
    if (!pInstance)
        return nullptr;
    auto* pMesh = dynamic_cast<srMeshModel*>(pInstance->getModel());
    // The count is checked first because polygon 0 is read next.
    if (!pMesh || pMesh->getPolygonCount() < 1)
        return nullptr;
    // Only polygon 0 is asked, so a mesh can pass MeshHasAnimatedTexture and still give null here
    // when its animated texture sits on a later polygon.
    srTexture* pTexture = pMesh->getPolyTexture(0);
    if (!pTexture || !pTexture->isKindOf(DV_CLASS_TEXTURE_ANIM))
        return nullptr;
    return static_cast<dvTextureAnim*>(pTexture);
}

void SetNodeTextureFrame(srNode* pNode, INT32 iFrame)
{
    // Does nothing for a node without an animated texture. The frame belongs to the texture, so
    // other polygons that share it restart too.
    if (dvTextureAnim* pAnim = GetNodeTextureAnim(pNode))
        pAnim->Restart(iFrame);
}
