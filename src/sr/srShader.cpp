/*
 * Unpacks a shader word into separate drawing flags and one blend mode; bits without a flag here
 * are ignored.
 */
#include "sr/srShader.h"

srShaderState srDecodeShader(UINT32 word)
{
    srShaderState s{};
    s.fSmooth = word & SR_SHADE_SMOOTH;
    s.fVertexColors = word & SR_SHADE_VERTEX_COLORS;
    // The one inverted flag: the bit switches lighting off, so a word of 0 is lit.
    s.fLit = !(word & SR_SHADE_UNLIT);
    s.fFog = word & SR_SHADE_FOG;
    s.fDepthTest = word & SR_SHADE_DEPTH_TEST;
    s.fDepthWrite = word & SR_SHADE_DEPTH_WRITE;
    s.fAlphaTest = word & SR_SHADE_ALPHA_TEST;
    s.fTextured = word & SR_SHADE_TEXTURE;
    s.fModulate = word & SR_SHADE_TEXTURE_MODULATE;
    s.fEnvironmentMap = word & SR_SHADE_ENVIRONMENT_MAP;
    s.fMaterialDiffuse = word & SR_SHADE_MATERIAL_DIFFUSE;
    s.fMaterialEmissive = word & SR_SHADE_MATERIAL_EMISSIVE;
    s.fSpecular = word & SR_SHADE_SPECULAR;
    s.fFiltered = word & SR_SHADE_FILTERED;
    s.fPerspective = word & SR_SHADE_PERSPECTIVE;
    // The factor bits count only together with SR_SHADE_BLEND. 0x40A0 gives Alpha, 0x4020
    // SourceAlphaAdd, 0x4080 InverseAlpha and 0x4000 Additive, while 0x00A0 stays None.
    if (!(word & SR_SHADE_BLEND))
        s.eBlend = srBlendMode::None;
    else
    {
        bool src = word & SR_SHADE_BLEND_SRC_ALPHA, inv = word & SR_SHADE_BLEND_INV_SRC_ALPHA;
        s.eBlend = src && inv ? srBlendMode::Alpha
                   : src      ? srBlendMode::SourceAlphaAdd
                   : inv      ? srBlendMode::InverseAlpha
                              : srBlendMode::Additive;
    }
    return s;
}
