// The section readers of the processed level, each reading one section
// from the file position of the reader context.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "game/ItemManager.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "platform/DebugOutput.h"
#include "platform/LittleEndian.h"
#include "render/3d.h"
#include "render/3dapi.h"
#include "render/CameraPaths.h"
#include "render/Environment.h"
#include "render/LevelFileLayout.h"
#include "render/ReadLevel.h"
#include "render/ReadLevelStream.h"
#include "render/ReadMesh.h"
#include "render/dvLight.h"
#include "render/dvMaterial.h"
#include "render/dvModelInstance.h"
#include "render/dvParticle.h"
#include "render/dvTextureAnim.h"
#include "render/materials.h"
#include "services/LevelServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srAssert.h"
#include "sr/srLight.h"
#include "sr/srScene.h"

namespace
{
// Scale from the file's lengths to world units: positions, ranges, speeds, gravity and box sizes
// are multiplied by it when read, so a light at 2.0 stands at 1000. Colours, intensities and
// angles are taken as they are.
constexpr float UNITS = 500.0f;

// ---- lights
constexpr size_t LIGHT_RECORD_SIZE = 40;
// Bytes of the name that follows the fixed light record from LIGHT_NAMED_VERSION on. Records of a
// lower version have no name bytes, so nothing may be read for them.
constexpr size_t LIGHT_NAME_SIZE = 20;
constexpr INT16 LIGHT_NAMED_VERSION = 2;
constexpr size_t LIGHT_DYNAMIC_OFFSET = 2;
constexpr size_t LIGHT_ON_OFFSET = 3;
constexpr size_t LIGHT_FLAGS_OFFSET = 4;
constexpr size_t LIGHT_POSITION_OFFSET = 8;
constexpr size_t LIGHT_COLOUR_OFFSET = 20;
constexpr size_t LIGHT_INTENSITY_OFFSET = 32;
constexpr size_t LIGHT_RANGE_OFFSET = 36;
constexpr UINT8 LIGHT_FLAG_ANIMATED = 0x02;
constexpr UINT32 DYNAMIC_LIGHT_GROUP = 2;
constexpr UINT32 STATIC_LIGHT_GROUP = 1;
constexpr UINT32 SUN_LIGHT_GROUP_BIT = 0x10;
constexpr UINT32 LIGHT_OFF_FLAG = 0;
constexpr const char* OLD_LIGHT_NAME = "Static Point Light";
constexpr UINT32 WAVE_MODE_LAMP_BIT = 0x01;
constexpr UINT8 LAMP_TEXTURE_MODE = 3;

// ---- monsters, items and cameras
constexpr size_t MONSTER_TEXT_SIZE = 20;
// Flag characters kept from behind the colon; a longer tail of the 20-byte text is dropped.
constexpr size_t MONSTER_FLAG_CHARS = 12;
constexpr size_t ITEM_NAME_SIZE = 20;
constexpr size_t ITEM_POSITION_OFFSET = 20;
constexpr UINT32 ITEM_MODEL_FLAGS = 3;
constexpr INT32 MONSTER_ACTIVATE_MODE = 0;
constexpr size_t CAMERA_NAME_SIZE = 20;
// Speed of a camera whose record has a speed flag of 0 and therefore stores no speed.
constexpr float DEFAULT_CAMERA_SPEED = 15.0f;

// ---- props
constexpr UINT32 PROP_FLAG_COLLIDABLE = 0x01;
constexpr UINT32 PROP_FLAG_NO_SUN = 0x40;
constexpr UINT32 PROP_MAX_NODES = 64;

// ---- fog
constexpr float NEAR_VIEW_METRES = 100.0f;
// Factors from the view distance to the object draw distance, below and from NEAR_VIEW_METRES on.
constexpr float NEAR_DRAW_FACTOR = 2.0f;
constexpr float FAR_DRAW_FACTOR = 1.5f;

// ---- clipping planes, particles, named positions
constexpr size_t CLIP_PLANE_NAME_SIZE = 64;
constexpr UINT32 CLIP_PLANE_FLAG_OFF = 0;
constexpr UINT32 CLIP_PLANE_FLAG_2 = 2;
// Indexed by the version byte, which the sizes do not include. A later version appends to the one
// before: 534, then a 2-byte marker gives 536, a 4-byte limit and one more byte give 541, and two
// 4-byte values give 549. A new version needs an entry here and its own step in
// SetParticleSettings.
constexpr size_t PARTICLE_RECORD_SIZES[] = {0, 534, 536, 541, 549};
// Has to equal the largest entry of the size table, as it is the size of the buffer every version
// is read into.
constexpr size_t PARTICLE_MAX_RECORD = 549;
constexpr size_t PARTICLE_NAME_SIZE = 64;
constexpr double QUARTER_TURN = 1.5707963;
constexpr float DEGREES_TO_RADIANS = 0.017453292f;
constexpr size_t NAMED_POSITION_NAME_SIZE = 128;
// Compared with names that were already put in upper case, so it has to stay in upper case itself.
constexpr const char* CLOUD_PREFIX = "CLOUD";

// Takes the line as an argument because __LINE__ in here would give this function's line and not
// the caller's.
void Assert(const char* zExpression, const char* zMessage, int iLine)
{
    srAssertFail(zExpression, __FILE__, iLine, zMessage);
}

// A float field of a record and the name its refusal gives it.
struct FloatField
{
    const char* zName;
    float flValue;
};

// A vector checked as one field: its first component that is not a finite
// number, or 0.
float NonFiniteOf(const srVector3T<float>& v)
{
    for (float f : {v.x, v.y, v.z})
        if (!std::isfinite(f))
            return f;
    // 0 is finite, so a sound vector passes the test in FieldsFinite.
    return 0.0f;
}

// Reads exactly three floats, so the array must hold at least that many.
float NonFiniteOf(const float* pValues)
{
    return NonFiniteOf(srVector3T<float>{pValues[0], pValues[1], pValues[2]});
}

// Floats of a record that place, scale or divide what the level builds: one
// that is not a finite number is damage, an assertion naming the file and
// the field (the assertion's expression names the field too).
bool FieldsFinite(const MeshReadInfo* pInfo, const char* zRecord,
                  std::initializer_list<FloatField> fields)
{
    // Stops at the first bad field, so a damaged record raises one assertion, in the order the
    // caller listed the fields.
    for (const FloatField& field : fields)
        if (!std::isfinite(field.flValue))
        {
            const std::string expression = std::string("finite ") + field.zName;
            const std::string message =
                FormatString("%s: the %s %s is not a finite number", pInfo->strFileName.c_str(),
                             zRecord, field.zName);
            Assert(expression.c_str(), message.c_str(), __LINE__);
            return false;
        }
    return true;
}

// The scan is bounded by uiSize because a name that fills its whole field has no terminating 0. A
// 20-byte field without a 0 gives a 20-character string; one that starts with 0 gives an empty
// string.
std::string FixedName(const UINT8* p, size_t uiSize)
{
    size_t n = 0;
    while (n < uiSize && p[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// The cast to unsigned char is required: toupper is undefined for negative values, which
// characters above 127 have where char is signed.
std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Three little-endian floats in a row, so 12 bytes must be readable at p. The scale applies to all
// three.
srVector3T<float> FloatsAt(const UINT8* p, float flScale = 1.0f)
{
    return {GetLEFloat(p) * flScale, GetLEFloat(p + 4) * flScale, GetLEFloat(p + 8) * flScale};
}

// The rotation about a (not normalised) axis by the angle; the identity for
// an angle of exactly 0.
srMatrix3T<float> AxisAngle(const srVector3T<float>& a, float flAngle)
{
    if (flAngle == 0.0f)
        return srMatrix3T<float>::identity();
    const float c = std::cos(flAngle), s = std::sin(flAngle), t = 1.0f - c;
    // A quarter turn about (0, 0, 1) has c = 0, s = 1, t = 1 and gives the rows (0, -1, 0), (1, 0,
    // 0), (0, 0, 1). The axis is used at the length it has, so one that is not of length 1 also
    // scales: with (0, 0, 2) the last diagonal value becomes 4. A caller that needs a pure
    // direction has to normalise the result.
    return srMatrix3T<float>::rows(
        {a.x * a.x + (1 - a.x * a.x) * c, a.x * a.y * t - a.z * s, a.x * a.z * t + a.y * s},
        {a.x * a.y * t + a.z * s, a.y * a.y + (1 - a.y * a.y) * c, a.y * a.z * t - a.x * s},
        {a.x * a.z * t - a.y * s, a.y * a.z * t + a.x * s, a.z * a.z + (1 - a.z * a.z) * c});
}

// ---- lights ---------------------------------------------------------------------

struct LightRecord
{
    // The record as it lies in the file. The accessors decode single fields on demand, so no
    // struct layout or byte order of the machine has to match the file.
    UINT8 bytes[LIGHT_RECORD_SIZE] = {};
    INT16 Version() const { return static_cast<INT16>(GetLE16(bytes)); }
    bool Dynamic() const { return bytes[LIGHT_DYNAMIC_OFFSET] != 0; }
    bool On() const { return bytes[LIGHT_ON_OFFSET] != 0; }
    bool Animated() const { return (bytes[LIGHT_FLAGS_OFFSET] & LIGHT_FLAG_ANIMATED) != 0; }
};

// The animation record of a light, and its path when the record asks for
// one; false when the path cannot be read.
bool ReadLightAnimation(const MeshReadInfo* pInfo, WaveLightAnimation& wave, PathAI** ppPath)
{
    FileHandle hFile = pInfo->hFile;
    UINT8 bytes[WAVE_RECORD_SIZE];
    if (!ReadLevelBytes(hFile, bytes, sizeof(bytes)))
        return false;
    // Decoded before the check below, which looks at the decoded values and must pass before the
    // path's speed is used.
    ReadWaveLightRecord(bytes, wave);
    if (!FieldsFinite(pInfo, "light animation",
                      {{"flash probability", wave.flFlashProbability},
                       {"first colour", NonFiniteOf(wave.aflColourA)},
                       {"second colour", NonFiniteOf(wave.aflColourB)},
                       {"first intensity", wave.flIntensityA},
                       {"second intensity", wave.flIntensityB},
                       {"period", wave.flPeriod},
                       {"speed", wave.flSpeed},
                       {"path speed", wave.flPathSpeed}}))
        return false;
    // Without this flag no path bytes follow in the file. *ppPath is then left as the caller set
    // it, which is null in ReadLight.
    if ((wave.uiFlags & WAVE_HAS_PATH) == 0)
        return true;
    ObjectServices& objects = GetObjectServices();
    // A read that reports success but yields no path counts as a failure too, since the path is
    // used right below.
    if (!objects.PathAIRead(ppPath, hFile) || *ppPath == nullptr)
    {
        Assert("fSuccess", nullptr, __LINE__);
        return false;
    }
    objects.PathAISetPointSnapping(*ppPath, true);
    objects.PathAISetDistanceMode(*ppPath, false);
    objects.PathAISetSpeed(*ppPath, wave.flPathSpeed);
    return true;
}

// Makes a light that stands on the world's lights list and not on plsLightsToUpdate, and puts it
// in the static group. SetLightValues has to follow, as no colour, range or position is set here.
srLight* CreateStaticLight(World* pWorld, const char* zName)
{
    srLight* pLight = CreateLightNode(pWorld->pDynamicScene, zName);
    if (pLight == nullptr)
    {
        Assert("pstLight", nullptr, __LINE__);
        return nullptr;
    }
    pWorld->lights.push_back(pLight);
    pLight->setGroupMask(STATIC_LIGHT_GROUP);
    return pLight;
}

// A light whose animation the world steps every frame.
dvLight* CreateControlledLight(World* pWorld, const char* zName, WaveLightAnimation* pWave,
                               PathAI* pPath)
{
    srLight* pLight = CreatePointLight(pWorld, zName);
    // The animation and the path are fields of dvLight, so any other kind of light cannot carry
    // them. On null the caller still owns pWave and pPath and frees them.
    if (pLight == nullptr || !pLight->isKindOf(dvLight::CLASS_ID))
        return nullptr;
    auto* pGameLight = static_cast<dvLight*>(pLight);
    // Puts the intensities in ascending order: a record with 3 and 1 is stored as 1 and 3, so
    // users of the animation can take A as the lower bound.
    if (pWave->flIntensityA > pWave->flIntensityB)
        std::swap(pWave->flIntensityA, pWave->flIntensityB);
    // From here on the light holds the animation and the path, and ReadLight no longer frees them.
    pGameLight->pAnimation = pWave;
    pGameLight->pPath = pPath;
    pWorld->plsLightsToUpdate.push_back(pLight);
    return pGameLight;
}

// Fills in what all kinds of light have in common, after the light was created and given its
// group. A name that starts with "Sun" in any case makes it a sunlight; the fixed name of old
// records does not match, so those are never suns.
void SetLightValues(srLight* pLight, const LightRecord& record, const std::string& name)
{
    const srVector3T<float> colour = FloatsAt(record.bytes + LIGHT_COLOUR_OFFSET);
    if (strncasecmp(name.c_str(), "Sun", 3) == 0)
    {
        // A sun gives its colour as ambient light with black diffuse light; other lights do it the
        // other way round.
        pLight->setAmbientColor(colour.x, colour.y, colour.z);
        pLight->setDiffuseColor(0.0f, 0.0f, 0.0f);
        // Adds the bit to the group already chosen, so a static sun has 0x11 and a dynamic one
        // 0x12. Setting the group after this call would lose the bit.
        pLight->setGroupMask(pLight->getGroupMask() | SUN_LIGHT_GROUP_BIT);
        AddSunLight(pLight);
    }
    else
    {
        pLight->setDiffuseColor(colour.x, colour.y, colour.z);
        pLight->setAmbientColor(0.0f, 0.0f, 0.0f);
    }
    pLight->setSpecularColor(0.0f, 0.0f, 0.0f);
    // The range is a length and is scaled, so 10 becomes 5000; the intensity below is a plain
    // factor and is not.
    SetLightRange(pLight, GetLEFloat(record.bytes + LIGHT_RANGE_OFFSET) * UNITS);
    pLight->setIntensity(GetLEFloat(record.bytes + LIGHT_INTENSITY_OFFSET));
    pLight->setLocation(FloatsAt(record.bytes + LIGHT_POSITION_OFFSET, UNITS));
}

// Position and range are checked after scaling, so a value that is finite in the file but
// overflows a float when multiplied by 500, such as 1e36, is refused as well.
bool LightValuesFinite(const MeshReadInfo* pInfo, const LightRecord& record)
{
    const srVector3T<float> at = FloatsAt(record.bytes + LIGHT_POSITION_OFFSET, UNITS);
    const srVector3T<float> colour = FloatsAt(record.bytes + LIGHT_COLOUR_OFFSET);
    return FieldsFinite(pInfo, "light",
                        {{"position", NonFiniteOf(at)},
                         {"colour", NonFiniteOf(colour)},
                         {"intensity", GetLEFloat(record.bytes + LIGHT_INTENSITY_OFFSET)},
                         {"range", GetLEFloat(record.bytes + LIGHT_RANGE_OFFSET) * UNITS}});
}

// One light; false when its record or path could not be read.
bool ReadLight(const MeshReadInfo* pInfo, World* pWorld)
{
    FileHandle hFile = pInfo->hFile;
    LightRecord record;
    if (!ReadLevelBytes(hFile, record.bytes, sizeof(record.bytes)))
        return false;
    if (!LightValuesFinite(pInfo, record))
        return false;
    std::string name = OLD_LIGHT_NAME;
    WaveLightAnimation* pWave = nullptr;
    PathAI* pPath = nullptr;
    // The parts lie in the file in this order: record, name, animation record, path. Each is read
    // before any light is made, so the file position is right for the next light whatever happens
    // to this one.
    if (record.Version() >= LIGHT_NAMED_VERSION)
    {
        UINT8 zName[LIGHT_NAME_SIZE];
        if (!ReadLevelBytes(hFile, zName, sizeof(zName)))
            return false;
        name = Upper(FixedName(zName, sizeof(zName)));
        if (record.Animated())
        {
            pWave = new WaveLightAnimation();
            if (!ReadLightAnimation(pInfo, *pWave, &pPath))
            {
                // No light holds the animation yet, so it has to be freed here.
                delete pWave;
                return false;
            }
        }
    }
    // Which light is made: an old record always gives a static one, whatever its other bytes say.
    // A named record that is dynamic or animated gives an updatable light even when it is off. A
    // named static record gives a light if it is on and nothing if it is off.
    srLight* pLight = nullptr;
    if (record.Version() < LIGHT_NAMED_VERSION)
        pLight = CreateStaticLight(pWorld, name.c_str());
    else if (record.Dynamic() || pWave != nullptr)
    {
        pLight = pWave != nullptr ? CreateControlledLight(pWorld, name.c_str(), pWave, pPath)
                                  : CreatePointLight(pWorld, name.c_str());
        if (pLight == nullptr)
        {
            // Deleting a null pWave does nothing, so a plain dynamic light needs no test here; the
            // path does need one.
            delete pWave;
            if (pPath != nullptr)
                GetObjectServices().FreePathAI(pPath);
            // True although there is no light: its bytes were read completely, so the lights
            // behind it can still be read.
            return true;
        }
        // A dynamic light that is off still exists and carries the flag, while a static one that
        // is off is not made at all.
        if (!record.On())
            pLight->setFlag(LIGHT_OFF_FLAG);
        pLight->setGroupMask(DYNAMIC_LIGHT_GROUP);
    }
    else if (record.On())
        pLight = CreateStaticLight(pWorld, name.c_str());
    if (pLight != nullptr)
        SetLightValues(pLight, record, name);
    return true;
}

// ---- monsters ---------------------------------------------------------------------

struct MonsterText
{
    // The decimal number in front of the colon, or 0 when the text does not start with one.
    UINT32 uiSpecies = 0;
    bool fColon = false;
    // One byte more than can be copied in, and zeroed, so a character the file left out reads as
    // 0. PlaceLevelMonster relies on this to tell a missing flag from a '0'.
    char acFlags[MONSTER_FLAG_CHARS + 1] = {};
    bool Flag(size_t i, char c) const { return acFlags[i] == c; }
};

// Splits a text such as "37:1101" into species 37 and the flags 1, 1, 0, 1. The text "37" gives
// the same species with fColon false and all flags 0.
MonsterText ParseMonsterText(const UINT8* pText)
{
    MonsterText out;
    std::string text = FixedName(pText, MONSTER_TEXT_SIZE);
    size_t uiColon = text.find(':');
    if (uiColon != std::string::npos)
    {
        out.fColon = true;
        // A colon at the very end is valid: substr from the end of a string gives an empty string,
        // so fColon is set and no flag is. The length argument keeps the copy within acFlags.
        std::string flags = text.substr(uiColon + 1, MONSTER_FLAG_CHARS);
        std::memcpy(out.acFlags, flags.data(), flags.size());
        text.resize(uiColon);
    }
    out.uiSpecies = static_cast<UINT32>(std::strtoul(text.c_str(), nullptr, 10));
    return out;
}

// One placed monster: its group, its 3D object and its path. False when
// the path could not be read (the file position is then unknown).
bool PlaceLevelMonster(FileHandle hFile, World* pWorld, const MonsterText& text)
{
    ObjectServices& objects = GetObjectServices();
    // Each placed monster gets a group of its own with one member, which is why member 0 is the
    // monster.
    MonsterGroupEntry* pGroup =
        CreateGroup(text.uiSpecies, 1, Vector3(0, 0, 0), false, false, false);
    MonsterInfoEntry* pMonster = pGroup != nullptr ? GroupMember(pGroup, 0) : nullptr;
    Monster* p3D = nullptr;
    if (pMonster != nullptr)
    {
        if (!pMonster->fActive)
            ActivateMonster(pMonster, MONSTER_ACTIVATE_MODE);
        // Fetched after the activation, so an object that ActivateMonster provides is seen. It can
        // still be null, and the code below allows for that.
        p3D = pMonster->p3D;
        float aflCamera[3] = {0, 0, 0};
        GetWorldCameraPosition(pWorld, aflCamera);
        if (p3D != nullptr)
            objects.GrCycleChooseLOD(p3D, aflCamera);
    }
    // The path is read even when there is no 3D object to use it. Its bytes stand between this
    // monster and the next, and leaving them unread would make the next text start in the middle
    // of a path.
    PathAI* pPath = nullptr;
    if (!objects.PathAIRead(&pPath, hFile))
        return false;
    if (p3D == nullptr)
    {
        // Nobody takes the path without a 3D object, so it is released here, and the level goes on
        // with the next monster.
        if (pPath != nullptr)
            objects.FreePathAI(pPath);
        return true;
    }
    // Hands the path to the monster's navigator; it is not freed here afterwards, and the flags
    // below still change it.
    GetWorldServices().NavigatorSetNavAI(objects.Monster3DNavigator(p3D), pPath);
    // Flag characters only count behind a colon.
    if (text.fColon && (text.acFlags[1] == 0 || text.Flag(1, '0')))
    {
        // Behind a colon a missing second character counts like '0': "37:1" and "37:10" both
        // switch the group off, "37:11" and plain "37" leave it as it is.
        pGroup->fActive = 0;
        objects.Monster3DSetState(p3D, MONSTER_QUERY_PLACEMENT_FLAG, 0);
    }
    // The third and fourth characters need an explicit '1'. No test for the colon is needed,
    // because without one all flags are 0.
    if (text.Flag(2, '1'))
        objects.PathAISetDistanceMode(pPath, true);
    if (text.Flag(3, '1'))
        objects.PathAISetLooping(pPath, true);
    // The first character decides whether the object enters the world: "37" and "37:1" add it,
    // "37:" and "37:0" do not.
    const bool fAdd = !text.fColon || !(text.acFlags[0] == 0 || text.Flag(0, '0'));
    if (fAdd)
        objects.Monster3DAddToWorld(p3D);
    return true;
}

// ---- props and cameras ----------------------------------------------------------

void MarkBitmapObjectNodes(Prop* pProp)
{
    // Zeroed, so a slot that is not filled fails the null test below.
    srNode* apNodes[PROP_MAX_NODES] = {};
    UINT32 uiCount = GetLevelServices().PropGetNodes(pProp, apNodes, PROP_MAX_NODES);
    // The count is capped at the array's size in case the prop reports more nodes than were asked
    // for.
    for (UINT32 i = 0; i < std::min(uiCount, PROP_MAX_NODES); ++i)
    {
        if (apNodes[i] != nullptr && apNodes[i]->isKindOf(dvModelInstance::CLASS_ID))
            static_cast<dvModelInstance*>(apNodes[i])->SetInstanceFlags(DV_INSTANCE_NOT_PICKABLE);
    }
}

// Lists a prop as collidable and tells the octree its box, with one corner in the first three
// floats and the other in the last three.
void RegisterCollidableProp(World* pWorld, Prop* pProp)
{
    float aflBox[6] = {};
    GetLevelServices().PropGetBounds(pProp, aflBox, aflBox + 3);
    // Taken before the push, so it is the slot the prop is about to get. The octree is given this
    // index and not the prop, so entries of plsCollidableProps must keep their places.
    const INT32 iIndex = static_cast<INT32>(pWorld->plsCollidableProps.size());
    pWorld->plsCollidableProps.push_back(pProp);
    if (pWorld->pOctree != nullptr)
        GetWorldServices().OctreeRegisterPropInBox(pWorld->pOctree, iIndex, aflBox);
}

// ---- particles ---------------------------------------------------------------------

struct ParticleRecord
{
    // Read separately, ahead of bytes; all offsets used with the accessors count from the byte
    // after it.
    UINT8 ubVersion = 0;
    // Zeroed and large enough for the newest version, so an offset past the end of an older record
    // reads 0. The accessors check no bounds: the last valid offset for a 4-byte value is 545.
    UINT8 bytes[PARTICLE_MAX_RECORD] = {};
    float F(size_t at) const { return GetLEFloat(bytes + at); }
    UINT32 U(size_t at) const { return GetLE32(bytes + at); }
    srVector3T<float> V(size_t at, float flScale = 1.0f) const
    {
        return FloatsAt(bytes + at, flScale);
    }
};

void SetParticleBounds(ParticleSettings& s, const ParticleRecord& r)
{
    // The centre has no x value in the record and always lies at x = 0.
    const srVector3T<float> centre{0.0f, r.F(148) * UNITS, r.F(152) * UNITS};
    // The record gives full sizes and the box needs half of them: a width of 4 becomes 1000, so
    // the box runs from -1000 to 1000 in x.
    const srVector3T<float> half = r.V(160, UNITS * 0.5f);
    const UINT32 uiMode = r.U(140);
    // Lies right behind the two centre values, so ParticleFloatsFinite checks it as the third part
    // of its "bounds centre". A sphere with a radius of 0 or less is treated as having no bounds.
    const float flRadius = r.F(156);
    if (uiMode == PARTICLE_BOUNDS_BOX)
    {
        s.iBoundsMode = PARTICLE_BOUNDS_BOX;
        s.boxMin = centre - half;
        s.boxMax = centre + half;
    }
    else if (uiMode == PARTICLE_BOUNDS_SPHERE && flRadius > 0.0f)
    {
        s.iBoundsMode = PARTICLE_BOUNDS_SPHERE;
        s.sphereOffset = centre;
        s.flSphereRadius = flRadius * UNITS;
    }
    else
        s.iBoundsMode = PARTICLE_BOUNDS_NONE;
}

void SetParticleDirection(ParticleSettings& s, const ParticleRecord& r)
{
    const UINT32 uiMode = r.U(220);
    // Compared as unsigned before the cast, so a huge value ends at PARTICLE_DIRECTION_ANY instead
    // of turning negative. The emission and speed modes are limited in the same way.
    s.iDirectionMode = static_cast<INT32>(std::min<UINT32>(uiMode, PARTICLE_DIRECTION_ANY));
    if (s.iDirectionMode == PARTICLE_DIRECTION_FIXED)
    {
        // The quarter turn acts on the vector first and the record's own rotation second, since
        // the vector stands on the right. Swapping the factors would give another direction.
        const srMatrix3T<float> rotation =
            AxisAngle(r.V(80), r.F(76)) * srMatrix3T<float>::rotX(-QUARTER_TURN);
        srVector3T<float> direction = rotation * srVector3T<float>{0.0f, 0.0f, -1.0f};
        const float flLength = direction.length();
        // The record's axis need not have length 1, so the rotated vector may not have it either.
        // A vector of length 0 is left alone, as dividing by it would give no number.
        if (flLength != 0.0f)
            direction = direction * (1.0f / flLength);
        s.direction = direction;
    }
    else if (s.iDirectionMode == PARTICLE_DIRECTION_CONE)
    {
        // The file gives the spreads in degrees: 90 becomes about 1.5708.
        s.flConeYawSpread = r.F(224) * DEGREES_TO_RADIANS;
        s.flConePitchSpread = r.F(228) * DEGREES_TO_RADIANS;
    }
}

void SetParticleMotion(dvParticle* pSystem, const ParticleRecord& r)
{
    ParticleSettings& s = pSystem->settings;
    const UINT32 uiEmission = r.U(176);
    s.iEmissionMode = static_cast<INT32>(std::min<UINT32>(uiEmission, PARTICLE_EMIT_CATCH_UP));
    if (s.iEmissionMode == PARTICLE_EMIT_CATCH_UP)
    {
        // The spawn box is centred in x and y but stands on z = 0. A size of 2, 4, 1 gives the
        // corners (-500, -1000, 0) and (500, 1000, 500).
        const float w = r.F(108), d = r.F(112), h = r.F(116);
        s.spawnMin = {-w * UNITS * 0.5f, -d * UNITS * 0.5f, 0.0f};
        s.spawnMax = {w * UNITS * 0.5f, d * UNITS * 0.5f, h * UNITS};
    }
    SetParticleDirection(s, r);
    const UINT32 uiSpeed = r.U(188);
    s.iSpeedMode = static_cast<INT32>(std::min<UINT32>(uiSpeed, PARTICLE_SPEED_RANDOM));
    if (s.iSpeedMode == PARTICLE_SPEED_CONSTANT)
        s.flConstantSpeed = r.F(192) * UNITS;
    else if (s.iSpeedMode == PARTICLE_SPEED_RANDOM)
    {
        // These lie next to the constant speed in the record, so one vector check over offset 192
        // covers all three.
        s.flMinSpeed = r.F(196) * UNITS;
        s.flMaxSpeed = r.F(200) * UNITS;
    }
    if (r.U(208) != 0)
    {
        pSystem->SetFlutterMode(PARTICLE_FLUTTER_BY_FALL);
        s.flFlutterAmplitude = r.F(212);
        const float flPeriod = r.F(216);
        // Converting a float outside the range of UINT32 is undefined, and ParticleFloatsFinite
        // does not look at this field, so the limits are tested here. 250.7 becomes 250; 0,
        // negative, huge and non-numeric values become 0.
        s.uiFlutterPeriod = flPeriod > 0.0f && flPeriod < 4.0e9f ? UINT32(flPeriod) : 0;
    }
    else
        pSystem->SetFlutterMode(PARTICLE_FLUTTER_OFF);
}

// Carries the record over into the system's settings in a form all versions share. The later
// fields are first given their defaults and then overwritten as far as the version has them.
void SetParticleSettings(dvParticle* pSystem, const ParticleRecord& r)
{
    ParticleSettings& s = pSystem->settings;
    s.ubRecycle = r.F(144) != 0.0f ? 1 : 0;
    SetParticleBounds(s, r);
    // Only switches off; for a non-zero value the system stays as it was constructed.
    // ReadParticleSystem may switch a cloud on again afterwards.
    if (r.U(232) == 0)
        pSystem->SetParticlesActive(false);
    s.dblSize = r.F(204);
    s.iLifetimeMode = r.U(136) != 0 ? PARTICLE_LIFETIME_ANIMATION : PARTICLE_LIFETIME_TIME;
    s.uiLifetime = r.U(172);
    s.iCollide = r.U(184) != 0 ? 1 : 0;
    // An interval of 0 is raised to 1.
    s.uiInterval = std::max<UINT32>(r.U(180), 1);
    // Fields that older records lack.
    s.sAttachMarker = -1;
    s.uiEmissionLimit = 0;
    s.uiDeviceSwitch = 0;
    s.aiSpare[0] = s.aiSpare[1] = -1;
    if (r.ubVersion >= 2)
    {
        // A signed 16-bit value: any negative one leaves the default of -1 in place, so "no
        // marker" has a single form.
        const INT16 sMarker = static_cast<INT16>(GetLE16(r.bytes + 534));
        if (sMarker >= 0)
            s.sAttachMarker = sMarker;
    }
    if (r.ubVersion >= 3)
    {
        s.uiEmissionLimit = r.U(536);
        s.uiDeviceSwitch = r.bytes[540];
    }
    if (r.ubVersion >= 4)
    {
        s.aiSpare[0] = static_cast<INT32>(r.U(541));
        s.aiSpare[1] = static_cast<INT32>(r.U(545));
    }
    // Gravity is assigned when the record asks for it; otherwise the settings keep what the
    // construction gave them.
    if (r.U(120) != 0)
    {
        s.iGravityOn = 1;
        s.gravity = r.V(124, UNITS);
    }
    SetParticleMotion(pSystem, r);
    pSystem->ubReleaseWhenFinished = 0;
}

void SetParticleMaterialFromRecord(dvParticle* pSystem, const ParticleRecord& r,
                                   const std::string& bitmapDir)
{
    MaterialRecord material{};
    // The material block is embedded in the particle record from offset 236. It has to end by
    // offset 534, where the fields of version 2 begin.
    std::memcpy(material.data(), r.bytes + 236, MATERIAL_RECORD_SIZE);
    dvMaterial* pMaterial = nullptr;
    srTexture* pTexture = nullptr;
    UINT32 uiShader = 0;
    // Without a material the system keeps the one it was constructed with, and the particle record
    // still counts as read.
    if (!CreateMaterialFromRecord(bitmapDir.c_str(), material, &pMaterial, &pTexture, &uiShader))
        return;
    pSystem->SetParticleMaterial(pMaterial);
    pSystem->SetParticleRenderFlags(uiShader);
    pSystem->SetParticleTexture(pTexture);
    // Gives up the reference held here. It comes last because the material must exist until the
    // system has received it.
    srReleaseRef(pMaterial);
}

// The floats the particle system takes from its record, whatever its modes:
// they place it, size its particles and its spawn and bounds boxes, and
// scale its speeds.
bool ParticleFloatsFinite(const MeshReadInfo* pInfo, const ParticleRecord& r)
{
    // Vector entries stand for three neighbouring floats, whatever each of them means. Lengths are
    // checked after scaling, so an overflow caused by the scaling is refused too.
    return FieldsFinite(pInfo, "particle system",
                        {{"position", NonFiniteOf(r.V(64, UNITS))},
                         {"angle", r.F(76)},
                         {"axis", NonFiniteOf(r.V(80))},
                         {"spawn box", NonFiniteOf(r.V(108, UNITS))},
                         {"gravity", NonFiniteOf(r.V(124, UNITS))},
                         {"bounds centre", NonFiniteOf(r.V(148, UNITS))},
                         {"bounds size", NonFiniteOf(r.V(160, UNITS))},
                         {"speed", NonFiniteOf(r.V(192, UNITS))},
                         {"size", r.F(204)},
                         {"flutter amplitude", r.F(212)},
                         {"cone spread", NonFiniteOf(srVector3T<float>{r.F(224), r.F(228), 0.0f})}});
}

// One particle record made into a system under the parent; null when the
// record cannot be read.
dvParticle* ReadOneParticleSystem(MeshReadInfo* pInfo, srNode* pParent)
{
    ParticleRecord r;
    if (!ReadLevelU8(pInfo->hFile, &r.ubVersion))
        return nullptr;
    // Has to come before the size table is used, because the version byte is its index.
    if (r.ubVersion < PARTICLE_OLDEST_VERSION || r.ubVersion > PARTICLE_NEWEST_VERSION)
    {
        Assert("0", "Unknown particle structure version", __LINE__);
        return nullptr;
    }
    if (!ReadLevelBytes(pInfo->hFile, r.bytes, PARTICLE_RECORD_SIZES[r.ubVersion]))
        return nullptr;
    // Checked before the system is constructed, so a damaged record leaves no half-filled node
    // under the parent.
    if (!ParticleFloatsFinite(pInfo, r))
        return nullptr;
    // Cut to one above the maximum rather than to the maximum, so an excessive count still reaches
    // ConstructParticleSystem as one that is too high.
    const UINT32 uiCount = std::min<UINT32>(r.U(104), MAX_PARTICLES + 1);
    dvParticle* pSystem = ConstructParticleSystem(pParent, uiCount);
    if (pSystem == nullptr)
    {
        Assert("pParticle", "Error creating particle in ReadParticles()", __LINE__);
        return nullptr;
    }
    // The upper case makes the cloud test in ReadParticleSystem independent of how the file spells
    // the name.
    pSystem->setName(Upper(FixedName(r.bytes, PARTICLE_NAME_SIZE)).c_str());
    // The record's rotation comes before the quarter turn about x. Turns about different axes do
    // not commute, so swapping the two calls would tilt the system differently.
    pSystem->rotate(r.F(76), srVector3T<double>(r.V(80)));
    pSystem->setLocation(r.V(64, UNITS));
    pSystem->rotate(QUARTER_TURN, srVector3T<double>{1.0, 0.0, 0.0});
    SetParticleSettings(pSystem, r);
    SetParticleMaterialFromRecord(pSystem, r, pInfo->strBitmapDir);
    return pSystem;
}

// Adds to a freshly read system what belongs to the level: clouds are tied to the camera, the
// others go to the octree if there is one, and both kinds end up in the world's particle list.
bool ReadParticleSystem(MeshReadInfo* pInfo, World* pWorld, srNode* pDynamicRoot)
{
    dvParticle* pSystem = ReadOneParticleSystem(pInfo, pDynamicRoot);
    if (pSystem == nullptr)
        return false;
    const std::string name = pSystem->getName();
    // Matches any name that begins with the prefix, so "Cloud01", stored as "CLOUD01", counts. A
    // name shorter than the prefix compares as different.
    if (name.compare(0, std::strlen(CLOUD_PREFIX), CLOUD_PREFIX) == 0)
    {
        // The location from the file is taken as the offset from the camera, so this must run
        // after the system was placed.
        pSystem->settings.cameraOffset = srVector3T<float>(pSystem->getLocation());
        pSystem->settings.iFollowCamera = 1;
        // Overrides the record's own switch: a cloud runs even if its record says it is off.
        pSystem->SetParticlesActive(true);
    }
    else if (pWorld->pOctree != nullptr)
        GetWorldServices().OctreeAddLoadedParticle(pWorld->pOctree, pSystem);
    // The list holds its own reference beside the scene's.
    pSystem->addReference();
    pWorld->plsParticles.push_back(pSystem);
    return true;
}
} // namespace

// Unlike the other sections, this one starts with a signed 16-bit count.
bool ReadLevelLights(MeshReadInfo* pInfo, World* pWorld)
{
    INT16 sCount = 0;
    if (!ReadLevelS16(pInfo->hFile, &sCount))
    {
        Assert("fSuccess", "Couldn't read number of lights", __LINE__);
        return false;
    }
    // A negative count makes no pass at all, and the section then succeeds without lights.
    for (INT32 i = 0; i < sCount; ++i)
    {
        if (!ReadLight(pInfo, pWorld))
            return false;
    }
    return true;
}

bool ReadLevelMonsters(MeshReadInfo* pInfo, World* pWorld)
{
    UINT32 uiCount = 0;
    // A count at or above the limit is taken as damage and refused before anything is made. The
    // items, props and cameras do the same.
    if (!ReadLevelU32(pInfo->hFile, &uiCount) || uiCount >= LEVEL_SECTION_COUNT_LIMIT)
        return false;
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        UINT8 text[MONSTER_TEXT_SIZE];
        if (!ReadLevelBytes(pInfo->hFile, text, sizeof(text)))
            return false;
        if (!PlaceLevelMonster(pInfo->hFile, pWorld, ParseMonsterText(text)))
            return false;
    }
    return true;
}

bool ReadLevelItems(MeshReadInfo* pInfo, World*)
{
    UINT32 uiCount = 0;
    if (!ReadLevelU32(pInfo->hFile, &uiCount) || uiCount >= LEVEL_SECTION_COUNT_LIMIT)
        return false;
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        UINT8 record[ITEM_RECORD_SIZE];
        // No trigger record follows an item (see LevelFileLayout.h).
        if (!ReadLevelBytes(pInfo->hFile, record, sizeof(record)))
            return false;
        const std::string name = FixedName(record, ITEM_NAME_SIZE);
        // A name that begins with a digit is an item number, anything else is looked up: "12"
        // gives item 12. atoi stops at the first other character, so "12abc" gives 12 as well.
        const INT32 iItem = !name.empty() && std::isdigit(static_cast<unsigned char>(name[0]))
                                ? std::atoi(name.c_str())
                                : FindItemByName(name.c_str());
        // An unknown item is skipped and does not fail the level. Its record has been read
        // completely, so the next one still starts at the right place.
        if (iItem < 0)
            continue;
        // Scaled first and checked afterwards, so an overflow is caught before the item is made.
        const srVector3T<float> at = FloatsAt(record + ITEM_POSITION_OFFSET, UNITS);
        if (!FieldsFinite(pInfo, "item", {{"position", NonFiniteOf(at)}}))
            return false;
        const float aflPosition[3] = {at.x, at.y, at.z};
        ITEM_STRUCT* pItem = CreateNewWorldItem(iItem, aflPosition, ITEM_MODEL_FLAGS, true);
        if (pItem != nullptr)
            ActivateItem(pItem);
    }
    return true;
}

bool ReadLevelProps(MeshReadInfo* pInfo, World* pWorld, bool fBitmapObjects)
{
    UINT32 uiCount = 0;
    if (!ReadLevelU32(pInfo->hFile, &uiCount) || uiCount >= LEVEL_SECTION_COUNT_LIMIT)
        return false;
    LevelServices& level = GetLevelServices();
    WorldServices& world = GetWorldServices();
    bool fResult = true;
    for (UINT32 i = 0; i < uiCount && fResult; ++i)
    {
        Prop* pProp = nullptr;
        // Success without a prop counts as failure, because everything below uses the pointer.
        fResult = level.CreateAndLoadLevelProp(pInfo, &pProp) && pProp != nullptr;
        if (!fResult)
            break;
        if (pWorld->pOctree != nullptr)
        {
            // The octree is asked by the prop's position in the file, which is i and not its index
            // in plsProps. The flag is set before the prop is handed to the octree.
            if (!world.OctreePropReceivesSun(pWorld->pOctree, static_cast<INT32>(i)))
                level.PropSetFlags(pProp, level.PropFlags(pProp) | PROP_FLAG_NO_SUN);
            world.OctreeAddLoadedProp(pWorld->pOctree, pProp);
        }
        pWorld->plsProps.push_back(pProp);
        // Asked after the prop is in plsProps; collidable props stand in both lists.
        if ((level.PropFlags(pProp) & PROP_FLAG_COLLIDABLE) != 0)
            RegisterCollidableProp(pWorld, pProp);
        if (fBitmapObjects)
            MarkBitmapObjectNodes(pProp);
    }
    // -1 is not the index of a prop, and the answer is not used. The call is also made when the
    // loop ended early on a failure.
    if (pWorld->pOctree != nullptr)
        world.OctreePropReceivesSun(pWorld->pOctree, -1);
    return fResult;
}

bool ReadLevelCameras(MeshReadInfo* pInfo, World* pWorld)
{
    UINT32 uiCount = 0;
    if (!ReadLevelU32(pInfo->hFile, &uiCount) || uiCount >= LEVEL_SECTION_COUNT_LIMIT)
        return false;
    ObjectServices& objects = GetObjectServices();
    bool fPaths = true;
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        UINT32 auiValues[2] = {};
        UINT8 ubSpeedFlag = 0;
        UINT8 zName[CAMERA_NAME_SIZE] = {};
        float flSpeed = DEFAULT_CAMERA_SPEED;
        // The chain stops at the first failed read. The two leading values are read to move the
        // file position on and are not stored in the camera.
        bool fRead = ReadLevelU32(pInfo->hFile, &auiValues[0]) &&
                     ReadLevelU32(pInfo->hFile, &auiValues[1]) &&
                     ReadLevelU8(pInfo->hFile, &ubSpeedFlag) &&
                     ReadLevelBytes(pInfo->hFile, zName, sizeof(zName));
        if (fRead && ubSpeedFlag != 0)
        {
            fRead = ReadLevelF32(pInfo->hFile, &flSpeed);
            // The speed scales the camera's steps along its path.
            if (fRead && !FieldsFinite(pInfo, "camera", {{"speed", flSpeed}}))
                return false;
        }
        // A camera cut short has no path, and neither have those behind it.
        fPaths = fPaths && fRead;
        // The camera is made even when its data were cut short, so it still appears in the list,
        // with no path read for it.
        auto* pCamera = new LevelCameraRecord();
        std::memcpy(pCamera->zName, zName, sizeof(zName));
        // Skipped once a read has failed, since the file position no longer points at a path.
        if (fPaths)
            fPaths = objects.PathAIRead(&pCamera->pPath, pInfo->hFile) && pCamera->pPath != nullptr;
        if (pCamera->pPath != nullptr)
        {
            objects.PathAISetCameraMode(pCamera->pPath);
            // The path carries the camera's number within the section, counted from 0.
            objects.PathAISetIndex(pCamera->pPath, static_cast<INT32>(i));
            objects.PathAISetSpeed(pCamera->pPath, flSpeed);
        }
        pWorld->plsCameras.push_back(pCamera);
        // A cut-off file has nothing more to give.
        if (!fPaths)
            break;
    }
    // Also true for a section that was cut off. False is returned for a count that is missing or
    // too high and for a speed that is not finite.
    return true;
}

bool ReadLevelFog(MeshReadInfo* pInfo, World* pWorld)
{
    FileHandle hFile = pInfo->hFile;
    UINT8 ubLevelFog = 0, ubCameraMode = 0;
    float aflFog[3] = {}, flLight = 1.0f, flView = 0.0f;
    bool fSuccess = ReadLevelU8(hFile, &ubLevelFog);
    // The read stands in front of && fSuccess so that it runs even after an earlier failure; the
    // other way round it would be skipped. A failure is remembered and returned at the end.
    fSuccess = ReadLevelFloats(hFile, aflFog, 3) && fSuccess;
    fSuccess = ReadLevelF32(hFile, &flLight) && fSuccess;
    fSuccess = ReadLevelF32(hFile, &flView) && fSuccess;
    fSuccess = ReadLevelU8(hFile, &ubCameraMode) && fSuccess;
    // Zeroed, because the camera mode decides which of them the file holds; absent ones then pass
    // the check below.
    float aflPosition[3] = {}, flAngle = 0.0f, aflAxis[3] = {};
    if (FogCameraHasPosition(ubCameraMode))
        fSuccess = ReadLevelFloats(hFile, aflPosition, 3) && fSuccess;
    if (FogCameraHasRotation(ubCameraMode))
        fSuccess = ReadLevelF32(hFile, &flAngle) && ReadLevelFloats(hFile, aflAxis, 3) && fSuccess;
    for (float& f : aflPosition)
        f *= UNITS;
    // Stands before the first change to the world, so a refused section leaves camera, light and
    // fog as they were.
    if (!FieldsFinite(pInfo, "fog options",
                      {{"fog start", aflFog[0]},
                       {"fog end", aflFog[1]},
                       {"third fog factor", aflFog[2]},
                       {"light value", flLight},
                       {"view distance", flView * UNITS},
                       {"camera position", NonFiniteOf(aflPosition)},
                       {"camera angle", flAngle},
                       {"camera axis", NonFiniteOf(aflAxis)}}))
        return false;
    // Mode 1 sets the position in the world being read. Mode 2 sets it in the current world from
    // GetWorld() and also turns the camera by the record's angle and axis.
    if (ubCameraMode == 1)
        SetWorldCameraPosition(pWorld, aflPosition);
    else if (ubCameraMode == 2)
    {
        SetWorldCameraPosition(GetWorld(), aflPosition);
        const srMatrix3T<float> rotation = srMatrix3T<float>::identity() *
                                           AxisAngle({aflAxis[0], aflAxis[1], aflAxis[2]}, flAngle);
        GetWorldServices().UpdateGDCameraFromMovement(&rotation.m[0][0]);
    }
    UINT8 ubFogRamp = 0, ubLightRamp = 0;
    fSuccess = ReadLevelU8(hFile, &ubFogRamp) && fSuccess;
    // The ramp's data follow its byte directly, so they have to be consumed before the byte of the
    // light ramp can be read.
    if (ubFogRamp != 0)
        ReadFogRamp(hFile);
    else
        SetDefaultFogRamp();
    fSuccess = ReadLevelU8(hFile, &ubLightRamp) && fSuccess;
    if (ubLightRamp != 0)
        ReadLightRamp(hFile);
    else
        SetDefaultLightRamp();

    // The offset is engine-wide and not part of the world, so it is cleared here or it would carry
    // over from the level before.
    for (float& f : UnsunlitColorOffset)
        f = 0.0f;
    SetWorldLight(pWorld, flLight, {1.0f, 1.0f, 1.0f});
    const float flDistance = flView * UNITS;
    SetViewDistance(pWorld, flDistance);
    // The threshold is compared with the unscaled value. A view of 80 gives a view distance of
    // 40000 and an object distance of 80000; a view of 100 gives 50000 and 75000.
    SetObjectDrawDistance(
        pWorld, flDistance * (flView < NEAR_VIEW_METRES ? NEAR_DRAW_FACTOR : FAR_DRAW_FACTOR));
    pWorld->flFogStartFraction = aflFog[0];
    pWorld->flFogEndFraction = aflFog[1];
    pWorld->flThirdFactor = aflFog[2];
    SetLevelFog(ubLevelFog != 0);
    // Done last, when the distances and fog fractions of this level are already in the world.
    if (ubLevelFog != 0)
        RefreshFogFromDayClock();
    return fSuccess;
}

bool ReadClipPlanes(MeshReadInfo* pInfo, World* pWorld)
{
    // The comma operator raises the assertion and then yields false as the result, which keeps
    // each refusal on one line.
    if (pInfo == nullptr)
        return Assert("pInfo", nullptr, __LINE__), false;
    if (pInfo->hFile == 0)
        return Assert("pInfo->hFile", nullptr, __LINE__), false;
    if (pWorld == nullptr)
        return Assert("pWorld", nullptr, __LINE__), false;
    UINT32 uiCount = 0;
    if (!ReadLevelU32(pInfo->hFile, &uiCount))
        return Assert("fSuccess", "Error reading num clipping planes", __LINE__), false;
    // An empty section has no version byte, so the return must come before that read; otherwise it
    // would take a byte that lies behind the section.
    if (uiCount == 0)
        return true;
    UINT8 ubVersion = 0;
    if (!ReadLevelU8(pInfo->hFile, &ubVersion))
        return false;
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        UINT8 zName[CLIP_PLANE_NAME_SIZE];
        float aflPlane[4];
        // A plane cut short ends the section rather than making empty planes.
        if (!ReadLevelBytes(pInfo->hFile, zName, sizeof(zName)) ||
            !ReadLevelFloats(pInfo->hFile, aflPlane, 4))
            return false;
        // The nothrow form returns null when memory runs out, which the next test relies on; plain
        // new would throw instead.
        auto* pPlane = new (std::nothrow) srClipPlane(pWorld->pStaticScene);
        if (pPlane == nullptr)
            return Assert("psrClipPlane", "out of memory creating clip plane", __LINE__), false;
        pPlane->setName(Upper(FixedName(zName, sizeof(zName))).c_str());
        // The plane itself is the same for all: normal (0, 1, 0) through the node's origin. The
        // level places it by moving the node, with 1.5 in the file becoming 750.
        pPlane->setPlane(0.0f, 1.0f, 0.0f, 0.0f);
        pPlane->setLocation(srVector3T<float>{aflPlane[0], aflPlane[1], aflPlane[2]} * UNITS);
        pPlane->setFlag(CLIP_PLANE_FLAG_2);
        pPlane->setFlag(CLIP_PLANE_FLAG_OFF);
    }
    return true;
}

bool ReadParticles(MeshReadInfo* pInfo, World* pWorld, srNode* pDynamicRoot)
{
    UINT32 uiCount = 0;
    if (!ReadLevelU32(pInfo->hFile, &uiCount))
        return false;
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        // The first unreadable record ends the section. The systems made before it stay in the
        // scene and in the world's list.
        if (!ReadParticleSystem(pInfo, pWorld, pDynamicRoot))
            return false;
    }
    return true;
}

// ---- particle sections of animated objects' files

bool ReadLevelParticles(MeshReadInfo* pInfo, srNode* pParent, std::vector<dvParticle*>* plsNodes)
{
    // The stream and the list are checked here, but the parent is passed on to the construction as
    // it is.
    if (pInfo == nullptr || plsNodes == nullptr)
        return false;
    UINT32 uiCount = 0;
    if (!ReadLevelU32(pInfo->hFile, &uiCount))
        return false;
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        dvParticle* pSystem = ReadOneParticleSystem(pInfo, pParent);
        if (pSystem == nullptr)
            return false;
        // No reference is added here, unlike in ReadParticleSystem, so the list does not keep the
        // systems alive by itself.
        plsNodes->push_back(pSystem);
    }
    return true;
}

bool ReadNamedPositions(MeshReadInfo* pInfo, World* pWorld)
{
    UINT32 uiCount = 0;
    if (!ReadLevelU32(pInfo->hFile, &uiCount))
        return false;
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        UINT8 ubVersion = 0;
        if (!ReadLevelU8(pInfo->hFile, &ubVersion))
            return false;
        // The version stands in front of every position, not once per section as with the clip
        // planes, so it is tested on each pass.
        if (ubVersion != NAMED_POSITION_VERSION)
            return Assert("bVersion == 1", "Unknown Named Position version", __LINE__), false;
        // 156 bytes: the name at 0, three floats at 128, one value at 140 and three more at 144,
        // 148 and 152.
        UINT8 record[NAMED_POSITION_NAME_SIZE + 12 + 16];
        if (!ReadLevelBytes(pInfo->hFile, record, sizeof(record)))
            return false;
        auto* pPosition = new NamedPosition();
        // The name keeps its spelling, while lights, particles and clip planes store theirs in
        // upper case.
        pPosition->name = FixedName(record, NAMED_POSITION_NAME_SIZE);
        const srVector3T<float> at = FloatsAt(record + NAMED_POSITION_NAME_SIZE, UNITS);
        pPosition->position[0] = at.x;
        pPosition->position[1] = at.y;
        pPosition->position[2] = at.z;
        pPosition->uiValue = GetLE32(record + NAMED_POSITION_NAME_SIZE + 12);
        for (int v = 0; v < 3; ++v)
            pPosition->auiValues[v] = GetLE32(record + NAMED_POSITION_NAME_SIZE + 16 + 4 * v);
        // The world's list takes over the object. Nothing returns between its creation and this
        // line, so no exit has to free it.
        pWorld->plsNamedPositions.push_back(pPosition);
    }
    return true;
}

// Walks both the updatable lights and the props, so it must run after those sections have been
// read; a prop added later is not bound.
void BindLightsToProps(World* pWorld)
{
    LevelServices& level = GetLevelServices();
    for (srLight* pLight : pWorld->plsLightsToUpdate)
    {
        if (pLight == nullptr || !pLight->isKindOf(dvLight::CLASS_ID))
            continue;
        auto* pGameLight = static_cast<dvLight*>(pLight);
        LightAnimation* pAnimation = pGameLight->pAnimation;
        // The kind is tested first because the cast to the wave animation is valid for that kind
        // alone. Lights without the lamp bit keep their props untouched.
        if (pAnimation == nullptr || pAnimation->Kind() != LIGHT_ANIM_WAVE ||
            (static_cast<WaveLightAnimation*>(pAnimation)->uiFlags & WAVE_MODE_LAMP_BIT) == 0)
            continue;
        for (void* pEntry : pWorld->plsProps)
        {
            Prop* pProp = static_cast<Prop*>(pEntry);
            const char* zName = level.PropName(pProp);
            // Case is ignored because the light's name was put in upper case on reading, while the
            // prop's name comes as the prop has it.
            if (zName == nullptr || strcasecmp(zName, pLight->getName()) != 0)
                continue;
            // The loop goes on after a match. With several props of the same name each has its
            // texture switched, but the light remembers the last one.
            pGameLight->pLampProp = pProp;
            // A prop whose node has no texture animation is still bound as the lamp; there is just
            // no mode to set.
            if (dvTextureAnim* pTexture = GetNodeTextureAnim(level.PropGetNode(pProp)))
                pTexture->m_ubMode = LAMP_TEXTURE_MODE;
        }
    }
}
