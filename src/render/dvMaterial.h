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
    ~dvMaterial() override = default;

    void getMaterialInfo(srMaterialInfo& info) override;
};

// A new engine material on the library heap, or null.
dvMaterial* ConstructGameMaterial();

// While on, every engine material multiplies its opacity by the value.
void SetMaterialOpacityOverride(bool fOn, float flValue);
// While on, every engine material answers the colour (v, v, v, 1).
void SetMaterialColourOverride(bool fOn, float flValue);
bool IsMaterialOpacityOverride();
bool IsMaterialColourOverride();
