#pragma once
// Shader words: one 32-bit word tells the device how to draw a mesh.
//
// bit         name                          effect when set
// 0x00000001  SR_SHADE_SMOOTH               colours blend across a triangle (else one per triangle)
// 0x00000002  SR_SHADE_VERTEX_COLORS        the vertex colours enter the colour
// 0x00000004  SR_SHADE_UNLIT                scene lights do not apply (full brightness)
// 0x00000008  SR_SHADE_FOG                  fog applies
// 0x00000010  SR_SHADE_DEPTH_TEST           hidden by nearer pixels
// 0x00000020  SR_SHADE_BLEND_SRC_ALPHA      with blending: the source is weighted by its alpha
// 0x00000040  SR_SHADE_ALPHA_TEST           texels with alpha below one half are not drawn
// 0x00000080  SR_SHADE_BLEND_INV_SRC_ALPHA  with blending: the destination is weighted by 1 - alpha
// 0x00000100  SR_SHADE_TEXTURE_MODULATE     texture times colour (else the texture replaces it)
// 0x00000200  SR_SHADE_ENVIRONMENT_MAP      texture coordinates from the view direction
// 0x00000400  SR_SHADE_MATERIAL_DIFFUSE     the material's diffuse colour enters the colour
// 0x00000800  SR_SHADE_MATERIAL_EMISSIVE    the material's emissive colour enters the colour
// 0x00001000  SR_SHADE_SPECULAR             specular highlights
// 0x00002000  SR_SHADE_DEPTH_WRITE          drawn pixels store their depth
// 0x00004000  SR_SHADE_BLEND                blended with what is behind (factors above; neither
//                                           factor bit: added)
// 0x00008000  SR_SHADE_TEXTURE              textured
// 0x00800000  SR_SHADE_FILTERED             the texture is sampled filtered whatever its settings
// 0x01000000  SR_SHADE_PERSPECTIVE          texture coordinates are perspective-correct
// Other bits are kept and ignored.

#include "sr/srTypes.h"

inline constexpr UINT32 SR_SHADE_SMOOTH = 0x00000001;
inline constexpr UINT32 SR_SHADE_VERTEX_COLORS = 0x00000002;
inline constexpr UINT32 SR_SHADE_UNLIT = 0x00000004;
inline constexpr UINT32 SR_SHADE_FOG = 0x00000008;
inline constexpr UINT32 SR_SHADE_DEPTH_TEST = 0x00000010;
inline constexpr UINT32 SR_SHADE_BLEND_SRC_ALPHA = 0x00000020;
inline constexpr UINT32 SR_SHADE_ALPHA_TEST = 0x00000040;
inline constexpr UINT32 SR_SHADE_BLEND_INV_SRC_ALPHA = 0x00000080;
inline constexpr UINT32 SR_SHADE_TEXTURE_MODULATE = 0x00000100;
inline constexpr UINT32 SR_SHADE_ENVIRONMENT_MAP = 0x00000200;
inline constexpr UINT32 SR_SHADE_MATERIAL_DIFFUSE = 0x00000400;
inline constexpr UINT32 SR_SHADE_MATERIAL_EMISSIVE = 0x00000800;
inline constexpr UINT32 SR_SHADE_SPECULAR = 0x00001000;
inline constexpr UINT32 SR_SHADE_DEPTH_WRITE = 0x00002000;
inline constexpr UINT32 SR_SHADE_BLEND = 0x00004000;
inline constexpr UINT32 SR_SHADE_TEXTURE = 0x00008000;
inline constexpr UINT32 SR_SHADE_FILTERED = 0x00800000;
inline constexpr UINT32 SR_SHADE_PERSPECTIVE = 0x01000000;

// The library's default word: smooth, lit, vertex colours and the material's
// diffuse colour, fogged, depth tested and written, perspective-correct.
inline constexpr UINT32 SR_SHADER_DEFAULT = 0x0100241B;

enum class srBlendMode
{
    None,     // opaque
    Alpha,    // source x alpha + destination x (1 - alpha)
    Additive, // source + destination
    SourceAlphaAdd,
    InverseAlpha,
};

// The drawing state a shader word stands for, as the device applies it.
struct srShaderState
{
    bool fSmooth, fVertexColors, fLit, fFog, fDepthTest, fDepthWrite, fAlphaTest;
    bool fTextured, fModulate, fEnvironmentMap, fMaterialDiffuse, fMaterialEmissive, fSpecular;
    bool fFiltered, fPerspective;
    srBlendMode eBlend;
};

srShaderState srDecodeShader(UINT32 word);

// A shader word as the library's objects carry it.
struct srShader
{
    UINT32 uiWord = SR_SHADER_DEFAULT;
    srShaderState decode() const { return srDecodeShader(uiWord); }
};
