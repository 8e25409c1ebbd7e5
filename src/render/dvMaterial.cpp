#include "render/dvMaterial.h"

#include <new>

namespace
{
struct MaterialOverrides
{
    bool fOpacity = false;
    float flOpacity = 1.0f;
    bool fColour = false;
    float flColour = 1.0f;
};

MaterialOverrides s_overrides;
dvMaterialDestroyHook s_pfnDestroyHook = nullptr;
} // namespace

void SetMaterialDestroyHook(dvMaterialDestroyHook hook)
{
    s_pfnDestroyHook = hook;
}

dvMaterial::~dvMaterial()
{
    if (s_pfnDestroyHook)
        s_pfnDestroyHook(this);
}

void dvMaterial::getMaterialInfo(srMaterialInfo& info)
{
    srMaterial::getMaterialInfo(info);
    if (s_overrides.fOpacity)
        info.fOpacity *= s_overrides.flOpacity;
    if (s_overrides.fColour)
    {
        float v = s_overrides.flColour;
        info.vDiffuse.set(v, v, v, 1.0f);
    }
}

dvMaterial* ConstructGameMaterial()
{
    return new (std::nothrow) dvMaterial();
}

void SetMaterialOpacityOverride(bool fOn, float flValue)
{
    s_overrides.fOpacity = fOn;
    s_overrides.flOpacity = flValue;
}

void SetMaterialColourOverride(bool fOn, float flValue)
{
    s_overrides.fColour = fOn;
    s_overrides.flColour = flValue;
}

bool IsMaterialOpacityOverride()
{
    return s_overrides.fOpacity;
}

bool IsMaterialColourOverride()
{
    return s_overrides.fColour;
}
