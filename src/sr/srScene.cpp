/*
 * Implements the scene's node collection and the camera. The camera stores a view plane as a
 * rectangle at a distance, and both the field of view and projection are computed from it. Its
 * position and rotation come from its place in the node tree.
 */
#include "sr/srScene.h"

#include <cmath>

srScene::srScene() = default;

void srScene::collect(srTraverseInfo& info, srCamera* camera)
{
    // Emptied first, so an info object can be reused without keeping old entries.
    info.clear();
    info.pCamera = camera;
    traverse(info);
}

srCamera::srCamera() = default;

srCamera::srCamera(srNode* parent)
{
    // A null parent is allowed and leaves the camera unattached.
    if (parent)
        setParent(parent, 1);
}

void srCamera::setClipRange(double nearDistance, double farDistance)
{
    m_dNear = nearDistance;
    m_dFar = farDistance;
}

void srCamera::getClipRange(double& nearDistance, double& farDistance) const
{
    nearDistance = m_dNear;
    farDistance = m_dFar;
}

void srCamera::setViewPlane(double horizontalFov, double verticalFov)
{
    // Half the angle reaches from the axis to one edge: a field of pi/2 gives tan(pi/4) = 1, so
    // the plane runs from -1 to 1.
    double halfWidth = std::tan(horizontalFov * 0.5);
    double halfHeight = std::tan(verticalFov * 0.5);
    setViewPlane(-halfWidth, -halfHeight, halfWidth, halfHeight, 1.0);
}

void srCamera::setViewPlane(double left, double bottom, double right, double top, double distance)
{
    m_dLeft = left;
    m_dBottom = bottom;
    m_dRight = right;
    m_dTop = top;
    m_dDistance = distance;
}

void srCamera::getViewPlane(double& left, double& bottom, double& right, double& top) const
{
    left = m_dLeft;
    bottom = m_dBottom;
    right = m_dRight;
    top = m_dTop;
}

void srCamera::getViewPlane(double& left, double& bottom, double& right, double& top,
                            double& distance) const
{
    getViewPlane(left, bottom, right, top);
    distance = m_dDistance;
}

void srCamera::getFieldOfView(double& horizontal, double& vertical) const
{
    // Subtracts the two edge angles, so off-centre planes work too: left 0, right 1 and distance 1
    // give pi/4.
    horizontal = std::atan2(m_dRight, m_dDistance) - std::atan2(m_dLeft, m_dDistance);
    vertical = std::atan2(m_dTop, m_dDistance) - std::atan2(m_dBottom, m_dDistance);
}

void srCamera::setProjectionType(INT32 type)
{
    m_iProjection =
        type == SR_PROJECTION_ORTHOGRAPHIC ? SR_PROJECTION_ORTHOGRAPHIC : SR_PROJECTION_PERSPECTIVE;
}

void srCamera::setEnvironmentRange(double start, double end)
{
    m_dEnvStart = start;
    m_dEnvEnd = end;
}

void srCamera::getEnvironmentRange(double& start, double& end) const
{
    start = m_dEnvStart;
    end = m_dEnvEnd;
}

bool srCamera::project(const srVector3T<double>& world, srVector3T<double>& out) const
{
    // Into the camera's frame: the inverse of its world rotation is the
    // transpose; scale does not apply to a camera's view.
    srVector3T<double> offset = world - getWorldSpaceLocation();
    srVector3T<double> eye = getWorldSpaceRotation().transposed() * offset;
    // A point exactly at the near distance fails, and the negated test also rejects a NaN depth. A
    // plane without width or height would divide by zero below. out is left unchanged.
    if (!(eye.z > m_dNear) || m_dRight == m_dLeft || m_dTop == m_dBottom)
        return false;
    // A box keeps the frame's x and y; a pyramid scales them onto the plane.
    const double scale = isOrthographic() ? 1.0 : m_dDistance / eye.z;
    double px = eye.x * scale;
    double py = eye.y * scale;
    // Turns y over, as the top edge is 0. With the default plane, eye point (1, 1, 2) has scale
    // 0.5 and gives (0.75, 0.25, 2). Points outside the rectangle or past the far distance still
    // return true, with x and y possibly outside 0 to 1.
    out.set((px - m_dLeft) / (m_dRight - m_dLeft), (m_dTop - py) / (m_dTop - m_dBottom), eye.z);
    return true;
}

bool srCamera::project(const srVector3T<float>& world, srVector3T<float>& out) const
{
    srVector3T<double> result;
    if (!project(srVector3T<double>(world), result))
        return false;
    out = srVector3T<float>(result);
    return true;
}
