/*
 * Stores a surface's colours, shininess and mode in one info record and hands out a copy of it on
 * request. Each setter writes its value and raises the changed flag, even when the value stays the
 * same; updateParms lowers it again. The optional texture coordinate generator is held by counted
 * reference, so assignment, reset and the destructor go through the reference helpers.
 */
#include "sr/srMaterial.h"

srMaterial::srMaterial() = default;

srMaterial::srMaterial(const srMaterial& other) : srClassSupport(other)
{
    *this = other;
}

srMaterial& srMaterial::operator=(const srMaterial& other)
{
    if (this == &other)
        return *this;
    srClassSupport::operator=(other);
    m_info = other.m_info;
    setTexCoordGenerator(other.m_pGenerator);
    m_fChanged = true;
    return *this;
}

srMaterial::~srMaterial()
{
    srReleaseRef(m_pGenerator);
}

void srMaterial::getMaterialInfo(srMaterialInfo& info)
{
    info = m_info;
    // The stored fOpacity is not kept in step by setDiffuse, so the answer takes the diffuse
    // alpha: alpha 0.25 reports opacity 0.25.
    info.fOpacity = m_info.vDiffuse.w;
}

void srMaterial::preProcess(srVertexPipe*) {}

void srMaterial::postProcess(srVertexPipe*) {}

void srMaterial::updateParms()
{
    m_fChanged = false;
}

void srMaterial::reset()
{
    m_info = srMaterialInfo();
    srReleaseRef(m_pGenerator);
    m_fChanged = true;
}

void srMaterial::setDiffuse(float r, float g, float b, float a)
{
    m_info.vDiffuse.set(r, g, b, a);
    m_fChanged = true;
}

void srMaterial::setAmbient(float r, float g, float b, float a)
{
    m_info.vAmbient.set(r, g, b, a);
    m_fChanged = true;
}

void srMaterial::setSpecular(float r, float g, float b, float a)
{
    m_info.vSpecular.set(r, g, b, a);
    m_fChanged = true;
}

void srMaterial::setEmissive(float r, float g, float b, float a)
{
    m_info.vEmissive.set(r, g, b, a);
    m_fChanged = true;
}

void srMaterial::setShininess(float shininess)
{
    m_info.fShininess = shininess;
    m_fChanged = true;
}

void srMaterial::setMode(INT32 mode)
{
    m_info.iMode = mode;
    m_fChanged = true;
}

void srMaterial::setTexCoordGenerator(srTexCoordGenerator* generator)
{
    srAssignRef(m_pGenerator, generator);
    m_fChanged = true;
}
