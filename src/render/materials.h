#pragma once
// Materials and textures of the mesh files: the 298-byte material record,
// its material key and shader word, the shared default material, texture
// files found by name (".tga", else ".jpg"), image lists (".IFL") that make
// animated textures, the two texture-coordinate generators and the lookups
// of a mesh's animated texture.

#include <array>
#include <string>

#include "platform/Types.h"
#include "render/LevelFileLayout.h"

class dvMaterial;
class dvTextureAnim;
class srMaterial;
class srMeshModel;
class srNode;
class srTexCoordGenerator;
class srTexture;

// ---- the material record ----------------------------------------------------------
inline constexpr UINT32 MATERIAL_RECORD_SIZE = 298;
inline constexpr UINT32 MATERIAL_RECORD_OLD_SIZE = 282;
// Records of this version and later carry the random-animation values.
inline constexpr UINT8 MATERIAL_RECORD_RANDOM_VERSION = 4;
inline constexpr UINT32 MATERIAL_NAME_OFFSET = TEXTURE_RECORD_NAME_OFFSET;
inline constexpr UINT32 MATERIAL_NAME_SIZE = TEXTURE_RECORD_NAME_SIZE;
inline constexpr UINT32 MATERIAL_TEXTURE_OFFSET = TEXTURE_RECORD_MAP_OFFSET;
inline constexpr UINT32 MATERIAL_TEXTURE_SLOTS = TEXTURE_RECORD_MAP_COUNT;
inline constexpr UINT32 MATERIAL_AMBIENT_OFFSET = 201;
inline constexpr UINT32 MATERIAL_DIFFUSE_OFFSET = 213;
inline constexpr UINT32 MATERIAL_SPECULAR_OFFSET = 237;
inline constexpr UINT32 MATERIAL_KEY_VALUE_OFFSET = 249;
inline constexpr UINT32 MATERIAL_OPACITY_OFFSET = 253;
inline constexpr UINT32 MATERIAL_SELF_ILLUM_OFFSET = 257;
inline constexpr UINT32 MATERIAL_ANIM_MODE_OFFSET = 269;
inline constexpr UINT32 MATERIAL_ANIM_START_OFFSET = 270;
inline constexpr UINT32 MATERIAL_ANIM_FPS_OFFSET = 274;
inline constexpr UINT32 MATERIAL_FLAGS_OFFSET = 278;
inline constexpr UINT32 MATERIAL_RANDOM_OFFSET = 282;

inline constexpr UINT32 MATERIAL_DOUBLE_SIDED = 0x1;
inline constexpr UINT32 MATERIAL_ENVIRONMENT_MAPPED = 0x1FE;

using MaterialRecord = std::array<UINT8, MATERIAL_RECORD_SIZE>;

// A record's opacity below 1 makes its material translucent; 0 stands for
// the default 0.7 and so does too. The level compiler sorts textures into
// alpha sub-meshes by this same test, so that no opaque sub-mesh carries a
// translucent material.
inline bool OpacityMakesTranslucent(float flOpacity)
{
    return flOpacity < 1.0f;
}

// ---- shader words -----------------------------------------------------------------
inline constexpr UINT32 SHADER_WORD_MATERIAL = 0x100A51B;
inline constexpr UINT32 SHADER_WORD_DEFAULT = 0x100251B;
inline constexpr UINT32 SHADER_TEXTURED = 0x8000;
inline constexpr UINT32 SHADER_OPAQUE = 0x8;
inline constexpr UINT32 SHADER_NEAR_CLEAR = 0x2040, SHADER_NEAR_SET = 0x40A0;
inline constexpr UINT32 SHADER_FAR_CLEAR = 0x23C0, SHADER_FAR_SET = 0x4020;

inline constexpr const char* DEFAULT_MATERIAL_NAME = "Default Material";
// The longest text a material key can take (14 floats, the flags, a letter).
inline constexpr size_t MATERIAL_KEY_CAPACITY = 704;

// The texture name of a slot, at most 40 characters, stopping at a zero.
std::string MaterialTextureName(const MaterialRecord& record, UINT32 uiSlot);
// The first slot that names a texture, -1 when none does.
INT32 MaterialTextureSlot(const MaterialRecord& record);
// The key every material made from the record is registered under.
std::string MaterialKey(const MaterialRecord& record);
// The shader word of a material: textured or not, translucent or not, and the
// slot of its texture (-1 none).
UINT32 MaterialShaderWord(bool fTextured, bool fTranslucent, INT32 iSlot);

// ---- textures ---------------------------------------------------------------------
inline constexpr INT32 IMAGE_LIST_LINE_MAX = 200;

// The texture file registered under the name, or a new one from dir + name
// with the last three characters replaced by "tga", else "jpg". now: load
// the image at once. A file found neither way is fatal ("Missing texture
// file: %s"); a name shorter than three characters, or one that would
// leave its directory, is refused with null.
srTexture* LoadTextureFile(const char* zDir, const char* zName, bool fNow);
// A new animated texture from an image list: one frame file a line, up to a
// line of two characters or fewer. A list that cannot be opened is fatal
// ("Cannot load/find material: %s"); one with a line over 200 characters is
// refused with null. With a record, its mode, start frame and rate.
dvTextureAnim* LoadImageFileList(const char* zDir, const char* zName, const MaterialRecord* pRecord,
                                 bool fNow);
// An image list for a path ending in ".IFL", else a texture file.
srTexture* LoadTextureByPath(const char* zPath, const MaterialRecord* pRecord, bool fNow);
bool TextureAnimHasAlpha(dvTextureAnim* pAnim);

// ---- materials --------------------------------------------------------------------
// Builds (or finds by key) the material of a record; the material gets a
// reference for the caller. False when the named texture cannot be made.
bool CreateMaterialFromRecord(const char* zBitmapDir, const MaterialRecord& record,
                              dvMaterial** ppMaterial, srTexture** ppTexture, UINT32* puiShader);
// The shared "Default Material" (no reference is added), no texture.
bool GetDefaultMaterial(dvMaterial** ppMaterial, srTexture** ppTexture, UINT32* puiShader);

// ---- generators -------------------------------------------------------------------
// The program's scroll and environment-map generators (made on first use).
srTexCoordGenerator* GetScrollGenerator();
srTexCoordGenerator* GetEnvironmentMapGenerator();
// Advances the scroll clock; the seconds since the last call.
float UpdateScrollClock();
float GetScrollClockDelta();
// Releases both generators (at shutdown).
void ReleaseTexCoordGenerators();

// ---- animated textures of meshes --------------------------------------------------
bool MeshHasAnimatedTexture(const srMeshModel* pMesh);
dvTextureAnim* GetNodeTextureAnim(srNode* pNode);
void SetNodeTextureFrame(srNode* pNode, INT32 iFrame);
