#pragma once
// The engine material: a library material whose answer to the device can be
// overridden while a model instance draws (its opacity scaled, its colour
// replaced by a grey level).

#include "render/dvClassIds.h"
#include "sr/srMaterial.h"

class dvMaterial : public srClassSupport<dvMaterial, srMaterial, DV_CLASS_MATERIAL>
{
  public:
    static const char* sGetClassName() { return "dvMaterial"; }

    dvMaterial() = default;
    ~dvMaterial() override;

    void getMaterialInfo(srMaterialInfo& info) override;
    void copyFields(const dvMaterial& source) { m_uiGameFlags = source.m_uiGameFlags; }

    // The material flags of the mesh file's record (bit 0 double-sided).
    UINT32 m_uiGameFlags = 0;
};

// Called by the destructor first (the mesh reader drops its material-list
// cache when it lists the material).
using dvMaterialDestroyHook = void (*)(dvMaterial* pMaterial);
void SetMaterialDestroyHook(dvMaterialDestroyHook hook);

// A new engine material on the library heap, or null.
dvMaterial* ConstructGameMaterial();

// While on, every engine material multiplies its opacity by the value.
void SetMaterialOpacityOverride(bool fOn, float flValue);
// While on, every engine material answers the colour (v, v, v, 1).
void SetMaterialColourOverride(bool fOn, float flValue);
// While set (any component not 0), every engine material adds the red,
// green and blue offsets to its diffuse colour; null clears them.
void SetMaterialColourOffset(const float* pflOffset);
bool IsMaterialOpacityOverride();
bool IsMaterialColourOverride();
