/*
 * Holds one set of process-wide overrides and applies them whenever a material is asked for its
 * info. The setters write s_overrides; getMaterialInfo lets the base class fill the record first
 * and then alters that record, so switching an override off needs no restoring of the material
 * itself.
 */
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
    bool fOffset = false;
    float aflOffset[3] = {0.0f, 0.0f, 0.0f};
};

float ClampUnit(float f)
{
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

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

// The order matters: the grey level replaces the diffuse colour, and the offset is then added to
// it. A grey of 0.5 with a red offset of 0.7 gives 1.2, which is clamped to 1.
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
    if (s_overrides.fOffset)
    {
        const float* o = s_overrides.aflOffset;
        info.vDiffuse.set(ClampUnit(info.vDiffuse.x + o[0]), ClampUnit(info.vDiffuse.y + o[1]),
                          ClampUnit(info.vDiffuse.z + o[2]), info.vDiffuse.w);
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

void SetMaterialColourOffset(const float* pflOffset)
{
    s_overrides.fOffset = false;
    for (int i = 0; i < 3; ++i)
    {
        s_overrides.aflOffset[i] = pflOffset != nullptr ? pflOffset[i] : 0.0f;
        // One component other than 0 switches the offset on; three zeros leave it off.
        s_overrides.fOffset |= s_overrides.aflOffset[i] != 0.0f;
    }
}

bool IsMaterialOpacityOverride()
{
    return s_overrides.fOpacity;
}

bool IsMaterialColourOverride()
{
    return s_overrides.fColour;
}
