#pragma once
// Class identifiers and registered names of the engine's classes on the
// rendering library. The library keeps the identifiers below 0x10000 for its
// own classes; the engine's start at 0x10000 (0x1000A and 0x1000C are unused).

#include "platform/Types.h"

inline constexpr UINT32 DV_CLASS_TEXTURE_ANIM = 0x10000;
inline constexpr UINT32 DV_CLASS_TEXTURE_FILE = 0x10001;
inline constexpr UINT32 DV_CLASS_MATERIAL = 0x10002;
inline constexpr UINT32 DV_CLASS_MESH_MODEL = 0x10003;
inline constexpr UINT32 DV_CLASS_MODEL_INSTANCE = 0x10004;
inline constexpr UINT32 DV_CLASS_MODEL_INSTANCE_2D = 0x10005;
inline constexpr UINT32 DV_CLASS_LIGHT = 0x10006;
inline constexpr UINT32 DV_CLASS_LEVEL = 0x10007;
inline constexpr UINT32 DV_CLASS_TRIGGER = 0x10008;
inline constexpr UINT32 DV_CLASS_PARTICLE = 0x10009;
inline constexpr UINT32 DV_CLASS_SOUND_3D = 0x1000B;
inline constexpr UINT32 DV_CLASS_SCRIPT = 0x1000D;
inline constexpr UINT32 DV_CLASS_SURFACE_2D = 0x1000E;
inline constexpr UINT32 DV_CLASS_TEXTURE_2D = 0x1000F;
inline constexpr UINT32 DV_CLASS_GROUND_SHADOW = 0x10010;

// The first identifier of the engine's range.
inline constexpr UINT32 DV_CLASS_FIRST = 0x10000;

// One row of the engine's class table.
struct dvClassInfo
{
    const char* zName;
    UINT32 uiID;
    UINT32 uiBaseID; // 0: the library's root class
    bool fAbstract;
};

inline constexpr dvClassInfo DV_CLASS_TABLE[] = {
    {"dvTextureAnim", DV_CLASS_TEXTURE_ANIM, 0x2110, false},
    {"dvTextureFile", DV_CLASS_TEXTURE_FILE, 0x2110, false},
    {"dvMaterial", DV_CLASS_MATERIAL, 0x2210, false},
    {"dvMeshModel", DV_CLASS_MESH_MODEL, 0x2010, false},
    {"dvModelInstance", DV_CLASS_MODEL_INSTANCE, 0x1100, false},
    {"dvModelInstance2D", DV_CLASS_MODEL_INSTANCE_2D, 0x1100, false},
    {"dvLight", DV_CLASS_LIGHT, 0x1220, false},
    {"dvLevel", DV_CLASS_LEVEL, 0x1000, false},
    {"Trigger", DV_CLASS_TRIGGER, 0, true},
    {"dvParticle", DV_CLASS_PARTICLE, 0x1000, false},
    {"dvSound3D", DV_CLASS_SOUND_3D, 0x1000, false},
    {"dvScript", DV_CLASS_SCRIPT, 0, true},
    {"dvSurface2D", DV_CLASS_SURFACE_2D, 0x1000, false},
    {"dvTexture2D", DV_CLASS_TEXTURE_2D, 0x2110, false},
    {"dvGroundShadow", DV_CLASS_GROUND_SHADOW, 0x1000, false},
};

// The table row of an identifier, or null.
const dvClassInfo* FindEngineClassInfo(UINT32 uiID);
