#pragma once
// The placement record that every representation of a world object starts
// with: where it is drawn (set position plus offset), its orientation, its
// highlight and its blend. The animation reps are built on it, so it lives
// with them below the level runtime that places props.

#include "platform/Types.h"
#include "world/Vector3.h"

struct Placement
{
    Placement();
    Placement(const Placement& other);
    Placement& operator=(const Placement& other);
    virtual ~Placement() = default;
    // A copy of everything but the blend value and the two flag bytes, which
    // start again at opaque and 0.
    virtual Placement* Clone() const;

    Vector3 vPosition{0, 0, 0};    // drawn: set position plus offset
    Vector3 vSetPosition{0, 0, 0}; // as set
    Vector3 vOffset{0, 0, 0};
    Matrix3 mOrientation;
    float aflHighlight[4] = {0, 0, 0, 0}; // level, red, green, blue
    float flBlend = 1.0f;
    UINT8 fPlacementFlag = 0;
    UINT8 fUseBlend = 0; // the scene nodes take the blend value
};

void PlacementSetPosition(Placement* pPlacement, const Vector3& position);
Vector3 PlacementGetPosition(const Placement* pPlacement);
Vector3 PlacementGetBasePosition(const Placement* pPlacement);
