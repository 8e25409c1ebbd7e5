/*
 * Copies placement records and moves them, keeping the drawn position equal to the set position
 * plus the offset each time a position is set.
 */
#include "objects/Placement.h"

#include <new>

Placement::Placement()
{
    mOrientation.SetIdentity();
}

Placement::Placement(const Placement& other)
    : vPosition(other.vPosition), vSetPosition(other.vSetPosition), vOffset(other.vOffset),
      mOrientation(other.mOrientation)
{
    for (int i = 0; i < 4; ++i)
        aflHighlight[i] = other.aflHighlight[i];
}

// Unlike the copy constructor, assignment leaves the target's own blend value and flag bytes as
// they were.
Placement& Placement::operator=(const Placement& other)
{
    vPosition = other.vPosition;
    vSetPosition = other.vSetPosition;
    vOffset = other.vOffset;
    mOrientation = other.mOrientation;
    for (int i = 0; i < 4; ++i)
        aflHighlight[i] = other.aflHighlight[i];
    return *this;
}

Placement* Placement::Clone() const
{
    return new (std::nothrow) Placement(*this);
}

void PlacementSetPosition(Placement* pPlacement, const Vector3& position)
{
    pPlacement->vSetPosition = position;
    // With an offset of (0, 2, 0), setting (5, 1, 3) draws at (5, 3, 3). Changing vOffset alone
    // does not move vPosition.
    pPlacement->vPosition = Vector3(position.x + pPlacement->vOffset.x,
                                    position.y + pPlacement->vOffset.y,
                                    position.z + pPlacement->vOffset.z);
}

Vector3 PlacementGetPosition(const Placement* pPlacement)
{
    return pPlacement->vPosition;
}

Vector3 PlacementGetBasePosition(const Placement* pPlacement)
{
    return pPlacement->vSetPosition;
}
