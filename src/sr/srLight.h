#pragma once
// Lights, fog nodes and clipping planes.
//
// Illumination groups: an illuminator lights the nodes whose illumination
// group bits share a bit with its group mask (srIlluminator::lights).
//
// Light types (setType):
//   0 SR_LIGHT_AMBIENT      adds its ambient colour everywhere
//   1 SR_LIGHT_DIRECTIONAL  shines along the node's facing direction
//   2 SR_LIGHT_POINT        shines from the node's world location in all directions
//   3 SR_LIGHT_SPOT         a point light limited to a cone around the facing direction
// Light flag bits (setLightFlags):
//   0x04 SR_LIGHT_DIFFUSE      contributes its diffuse colour
//   0x10 SR_LIGHT_ATTENUATED   its strength falls with distance by the attenuation terms
// Attenuation: strength at distance d = 1 / (constant + linear d + quadratic d^2),
// 0 beyond the cut-off distance.

#include "sr/srNode.h"

inline constexpr INT32 SR_LIGHT_AMBIENT = 0;
inline constexpr INT32 SR_LIGHT_DIRECTIONAL = 1;
inline constexpr INT32 SR_LIGHT_POINT = 2;
inline constexpr INT32 SR_LIGHT_SPOT = 3;
inline constexpr UINT32 SR_LIGHT_DIFFUSE = 0x04;
inline constexpr UINT32 SR_LIGHT_ATTENUATED = 0x10;

class srIlluminator : public srClassSupport<srIlluminator, srNode, 0x1200, true>
{
  public:
    static const char* sGetClassName() { return "srIlluminator"; }

    srIlluminator() = default;

    void setGroupMask(UINT32 mask) { m_uiGroupMask = mask; }
    UINT32 getGroupMask() const { return m_uiGroupMask; }
    // True when the illuminator lights a node of the given group bits.
    bool lights(UINT32 groups) const { return (m_uiGroupMask & groups) != 0; }

  private:
    UINT32 m_uiGroupMask = 0xFFFFFFFF;
};

class srLight : public srClassSupport<srLight, srIlluminator, 0x1220>
{
  public:
    static const char* sGetClassName() { return "srLight"; }

    // A preset of 1 makes a white point light of full intensity without
    // attenuation; 0 leaves every colour black.
    explicit srLight(INT32 preset = 0);

    void setType(INT32 type) { m_iType = type; }
    INT32 getType() const { return m_iType; }
    void setLightFlags(UINT32 bits) { m_uiLightFlags |= bits; }
    void clearLightFlags(UINT32 bits) { m_uiLightFlags &= ~bits; }
    UINT32 getLightFlags() const { return m_uiLightFlags; }

    void setIntensity(float intensity) { m_fIntensity = intensity; }
    float getIntensity() const { return m_fIntensity; }
    // The intensity the device lights with; a derived light may dim it.
    virtual float getEffectiveIntensity() const { return m_fIntensity; }
    void setAmbientColor(float r, float g, float b) { m_vAmbient.set(r, g, b); }
    void setDiffuseColor(float r, float g, float b) { m_vDiffuse.set(r, g, b); }
    void setSpecularColor(float r, float g, float b) { m_vSpecular.set(r, g, b); }
    const srVector3T<float>& getAmbientColor() const { return m_vAmbient; }
    const srVector3T<float>& getDiffuseColor() const { return m_vDiffuse; }
    const srVector3T<float>& getSpecularColor() const { return m_vSpecular; }

    void setAttenuation(float constant, float linear, float quadratic);
    float getConstantAttenuation() const { return m_afAttenuation[0]; }
    float getLinearAttenuation() const { return m_afAttenuation[1]; }
    float getQuadraticAttenuation() const { return m_afAttenuation[2]; }
    // Terms under which the light keeps the given fraction of its full strength
    // at the given range: constant 1, linear (1 / fraction - 1) / range,
    // quadratic 0. Also marks the light attenuated.
    void setLinearAttenuation(double range, double fraction);
    void setCutOff(float distance) { m_fCutOff = distance; }
    float getCutOff() const { return m_fCutOff; }
    // The light's strength factor at a distance (1 without attenuation).
    float getAttenuationAt(double distance) const;

    srLight& operator=(const srLight& other) = default;

  protected:
    srLight(const srLight& other) = default;

  private:
    INT32 m_iType = SR_LIGHT_POINT;
    UINT32 m_uiLightFlags = 0;
    float m_fIntensity = 0.0f;
    srVector3T<float> m_vAmbient{0, 0, 0};
    srVector3T<float> m_vDiffuse{0, 0, 0};
    srVector3T<float> m_vSpecular{0, 0, 0};
    float m_afAttenuation[3] = {1.0f, 0.0f, 0.0f};
    float m_fCutOff = 0.0f; // 0: no cut-off
};

// A fog node: fog starts at one distance and is full at another; the density
// scales how thick full fog is (1 hides everything behind the end distance).
class srFog : public srClassSupport<srFog, srNode, 0x1030>
{
  public:
    static const char* sGetClassName() { return "srFog"; }

    srFog() = default;
    explicit srFog(srNode* parent);

    void setStart(double start) { m_dStart = start; }
    void setEnd(double end) { m_dEnd = end; }
    void setDensity(float density) { m_fDensity = density; }
    double getStart() const { return m_dStart; }
    double getEnd() const { return m_dEnd; }
    float getDensity() const { return m_fDensity; }
    // How much fog covers a point at the distance: 0 to the density.
    float getFogAt(double distance) const;

  private:
    double m_dStart = 0.0;
    double m_dEnd = 1.0;
    float m_fDensity = 1.0f;
};

// A clipping plane: points with a.x + b.y + c.z + d < 0 in the node's own
// frame are cut away from the nodes it applies to.
class srClipPlane : public srClassSupport<srClipPlane, srNode, 0x1040>
{
  public:
    static const char* sGetClassName() { return "srClipPlane"; }

    srClipPlane() = default;
    explicit srClipPlane(srNode* parent);

    void setPlane(float a, float b, float c, float d) { m_plane = {a, b, c, d}; }
    const srPolyEqtns& getPlane() const { return m_plane; }
    // The signed distance of a world point from the plane placed by the node.
    double getWorldDistance(const srVector3T<double>& point) const;

  private:
    srPolyEqtns m_plane{0, 1, 0, 0};
};
