// The one table from shader words to OpenGL state.
//
// shader bit                      GL state
// SR_SHADE_DEPTH_TEST             glEnable(GL_DEPTH_TEST), GL_LEQUAL
// SR_SHADE_DEPTH_WRITE            glDepthMask(GL_TRUE) (off while SR_ENABLE_TRANSLUCENT is on)
// SR_SHADE_BLEND + factor bits    glBlendFunc:  SRC_ALPHA + INV_SRC_ALPHA  GL_SRC_ALPHA,
// GL_ONE_MINUS_SRC_ALPHA
//                                               SRC_ALPHA alone            GL_SRC_ALPHA, GL_ONE
//                                               INV_SRC_ALPHA alone        GL_ZERO,
//                                               GL_ONE_MINUS_SRC_ALPHA neither GL_ONE, GL_ONE
// SR_SHADE_SMOOTH clear           the flat program (one colour a triangle)
// SR_SHADE_UNLIT clear            program: lights, ambient light and vertex colours as light
// SR_SHADE_VERTEX_COLORS          program: vertex colours enter the colour
// SR_SHADE_MATERIAL_DIFFUSE       program: the material's diffuse colour is the base colour
// SR_SHADE_MATERIAL_EMISSIVE      program: the material's emissive colour is added
// SR_SHADE_TEXTURE                program: sampled texture (replace, or times colour
//                                 with SR_SHADE_TEXTURE_MODULATE)
// SR_SHADE_ENVIRONMENT_MAP        program: texture coordinates from the eye-space normal
// SR_SHADE_ALPHA_TEST             program: fragments with alpha below 0.5 are dropped
// SR_SHADE_FOG                    program: linear fog to the fog colour
// SR_SHADE_SPECULAR               program: specular term (only while SR_ENABLE_SPECULAR is on)
// rendering state 1               texture and vertex colours left out
// SR_SHADE_FILTERED and SR_SHADE_PERSPECTIVE are read by the texture binding
// (filtered sampling) and always hold (GL interpolates perspective-correctly).

#include "sr/srGLBackend.h"

#include <epoxy/gl.h>

srGLDrawState srGLStateForShader(UINT32 word, UINT32 renderingState, bool specularEnabled)
{
    srShaderState s = srDecodeShader(word);
    srGLDrawState gl{};
    gl.fDepthTest = s.fDepthTest;
    gl.fDepthWrite = s.fDepthWrite;
    gl.fFlat = !s.fSmooth;
    gl.fBlend = s.eBlend != srBlendMode::None;
    switch (s.eBlend)
    {
    case srBlendMode::Alpha:
        gl.uiSrcFactor = GL_SRC_ALPHA;
        gl.uiDstFactor = GL_ONE_MINUS_SRC_ALPHA;
        break;
    case srBlendMode::SourceAlphaAdd:
        gl.uiSrcFactor = GL_SRC_ALPHA;
        gl.uiDstFactor = GL_ONE;
        break;
    case srBlendMode::InverseAlpha:
        gl.uiSrcFactor = GL_ZERO;
        gl.uiDstFactor = GL_ONE_MINUS_SRC_ALPHA;
        break;
    case srBlendMode::Additive:
        gl.uiSrcFactor = GL_ONE;
        gl.uiDstFactor = GL_ONE;
        break;
    case srBlendMode::None:
        gl.uiSrcFactor = GL_ONE;
        gl.uiDstFactor = GL_ZERO;
        break;
    }
    INT32 bits = 0;
    bool flatColour = renderingState == 1;
    if (s.fLit)
        bits |= SR_GL_LIT;
    if (s.fVertexColors && !flatColour)
        bits |= SR_GL_VERTEX_COLORS;
    if (s.fTextured && !flatColour)
        bits |= SR_GL_TEXTURED;
    if (s.fModulate)
        bits |= SR_GL_MODULATE;
    if (s.fAlphaTest)
        bits |= SR_GL_ALPHA_TEST;
    if (s.fFog)
        bits |= SR_GL_FOG;
    if (s.fSpecular && specularEnabled)
        bits |= SR_GL_SPECULAR;
    if (s.fMaterialDiffuse)
        bits |= SR_GL_MATERIAL_DIFFUSE;
    if (s.fMaterialEmissive)
        bits |= SR_GL_EMISSIVE;
    if (s.fEnvironmentMap)
        bits |= SR_GL_ENVIRONMENT_MAP;
    gl.iProgramBits = bits;
    return gl;
}
