/*
 * Works out how strongly a light or fog acts at a given distance, and on which side of a clipping
 * plane a world point lies. Light and fog need only the distance and their own settings, while the
 * clipping plane also depends on its node's world placement.
 */
#include "sr/srLight.h"

srLight::srLight(INT32 preset)
{
    if (preset == 1)
    {
        m_fIntensity = 1.0f;
        m_vDiffuse.set(1, 1, 1);
        m_uiLightFlags = SR_LIGHT_DIFFUSE;
    }
}

void srLight::setAttenuation(float constant, float linear, float quadratic)
{
    m_afAttenuation[0] = constant;
    m_afAttenuation[1] = linear;
    m_afAttenuation[2] = quadratic;
}

void srLight::setLinearAttenuation(double range, double fraction)
{
    // Written as negations so that NaN is refused too; the old terms and flag then stay. Range 100
    // and fraction 0.25 give a linear term of 0.03, hence 1 / (1 + 3) = 0.25 at 100.
    if (!(range > 0.0) || !(fraction > 0.0))
        return;
    setAttenuation(1.0f, static_cast<float>((1.0 / fraction - 1.0) / range), 0.0f);
    m_uiLightFlags |= SR_LIGHT_ATTENUATED;
}

float srLight::getAttenuationAt(double distance) const
{
    // Tested before the attenuation flag, so a cut-off also limits lights without attenuation.
    if (m_fCutOff > 0.0f && distance > m_fCutOff)
        return 0.0f;
    if (!(m_uiLightFlags & SR_LIGHT_ATTENUATED))
        return 1.0f;
    double divisor = m_afAttenuation[0] + m_afAttenuation[1] * distance +
                     m_afAttenuation[2] * distance * distance;
    return divisor > 0.0 ? static_cast<float>(1.0 / divisor) : 1.0f;
}

srFog::srFog(srNode* parent)
{
    if (parent)
        setParent(parent, 1);
}

float srFog::getFogAt(double distance) const
{
    if (distance <= m_dStart)
        return 0.0f;
    // An empty or reversed range becomes a step at the start distance, which also avoids a
    // division by zero below. From 10 to 30, distance 15 gives a quarter of the density.
    if (distance >= m_dEnd || m_dEnd <= m_dStart)
        return m_fDensity;
    return static_cast<float>((distance - m_dStart) / (m_dEnd - m_dStart)) * m_fDensity;
}

srClipPlane::srClipPlane(srNode* parent)
{
    if (parent)
        setParent(parent, 1);
}

double srClipPlane::getWorldDistance(const srVector3T<double>& point) const
{
    srPlacement world = getWorldSpaceMatrix();
    // Bring the point into the node's frame through the inverse (adjugate over
    // determinant) of the world placement's linear part.
    srMatrix3T<double> m = world.mLinear;
    double det = m.determinant();
    // A placement that flattens space has no inverse; the point then counts as lying on the plane.
    if (det == 0.0)
        return 0.0;
    srMatrix3T<double> inv;
    inv.m[0][0] = (m.m[1][1] * m.m[2][2] - m.m[1][2] * m.m[2][1]) / det;
    inv.m[0][1] = (m.m[0][2] * m.m[2][1] - m.m[0][1] * m.m[2][2]) / det;
    inv.m[0][2] = (m.m[0][1] * m.m[1][2] - m.m[0][2] * m.m[1][1]) / det;
    inv.m[1][0] = (m.m[1][2] * m.m[2][0] - m.m[1][0] * m.m[2][2]) / det;
    inv.m[1][1] = (m.m[0][0] * m.m[2][2] - m.m[0][2] * m.m[2][0]) / det;
    inv.m[1][2] = (m.m[0][2] * m.m[1][0] - m.m[0][0] * m.m[1][2]) / det;
    inv.m[2][0] = (m.m[1][0] * m.m[2][1] - m.m[1][1] * m.m[2][0]) / det;
    inv.m[2][1] = (m.m[0][1] * m.m[2][0] - m.m[0][0] * m.m[2][1]) / det;
    inv.m[2][2] = (m.m[0][0] * m.m[1][1] - m.m[0][1] * m.m[1][0]) / det;
    // The translation comes off first because the inverse covers only the linear part.
    srVector3T<double> local = inv * (point - world.vTranslation);
    return m_plane.a * local.x + m_plane.b * local.y + m_plane.c * local.z + m_plane.d;
}
