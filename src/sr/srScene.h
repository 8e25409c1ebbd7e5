#pragma once
// Scenes (root nodes that the device renders) and cameras.

#include "sr/srNode.h"

class srScene : public srClassSupport<srScene, srNode, 0x1010>
{
  public:
    static const char* sGetClassName() { return "srScene"; }

    srScene();

    // The scene's ambient light colour (red, green, blue), 0 to 1.
    void setColor(float r, float g, float b) { m_vColor.set(r, g, b); }
    const srVector3T<float>& getColor() const { return m_vColor; }
    // The colour that fog fades to in this scene.
    void setFogColor(float r, float g, float b) { m_vFogColor.set(r, g, b); }
    const srVector3T<float>& getFogColor() const { return m_vFogColor; }

    // Collects the nodes to draw, in tree order.
    void collect(srTraverseInfo& info, srCamera* camera);

    // Device side: draws the scene through the camera.
    void render(srGERD* device, srCamera* camera);

  private:
    srVector3T<float> m_vColor{0, 0, 0};
    srVector3T<float> m_vFogColor{0, 0, 0};
};

// How a camera maps its frame onto the view: through the eye (a pyramid) or
// straight along the viewing axis (a box).
inline constexpr INT32 SR_PROJECTION_PERSPECTIVE = 0;
inline constexpr INT32 SR_PROJECTION_ORTHOGRAPHIC = 1;

// A camera looks along +z of its own frame with +y up and +x to the right.
// Its view plane is the rectangle (left, bottom)-(right, top) at a distance
// in front of the eye; what lies inside the pyramid through it between the
// near and far clip distances is seen. An orthographic camera sees the box
// of that rectangle (in its frame's units, whatever the distance) between
// the clip distances instead.
class srCamera : public srClassSupport<srCamera, srNode, 0x1020>
{
  public:
    static const char* sGetClassName() { return "srCamera"; }

    srCamera();
    explicit srCamera(srNode* parent);

    void setClipRange(double nearDistance, double farDistance);
    void getClipRange(double& nearDistance, double& farDistance) const;
    double getNearClip() const { return m_dNear; }
    double getFarClip() const { return m_dFar; }

    // A symmetric view plane at distance 1 from horizontal and vertical fields
    // of view in radians.
    void setViewPlane(double horizontalFov, double verticalFov);
    void setViewPlane(double left, double bottom, double right, double top, double distance);
    void getViewPlane(double& left, double& bottom, double& right, double& top) const;
    void getViewPlane(double& left, double& bottom, double& right, double& top,
                      double& distance) const;
    // The angles the view plane spans, in radians.
    void getFieldOfView(double& horizontal, double& vertical) const;

    // SR_PROJECTION_PERSPECTIVE (the default) or SR_PROJECTION_ORTHOGRAPHIC;
    // any other type is taken as perspective.
    void setProjectionType(INT32 type);
    INT32 getProjectionType() const { return m_iProjection; }
    bool isOrthographic() const { return m_iProjection == SR_PROJECTION_ORTHOGRAPHIC; }

    // The distances over which the environment (fog, depth cueing) applies.
    void setEnvironmentRange(double start, double end);
    void getEnvironmentRange(double& start, double& end) const;

    // Projects a world point onto the view plane: x from 0 (left edge) to 1
    // (right edge), y from 0 (top edge) to 1 (bottom edge), z the depth along
    // the viewing axis. False when the point is not beyond the near clip distance.
    bool project(const srVector3T<double>& world, srVector3T<double>& out) const;
    bool project(const srVector3T<float>& world, srVector3T<float>& out) const;

  private:
    double m_dNear = 1.0;
    double m_dFar = 1000.0;
    double m_dLeft = -1.0, m_dBottom = -1.0, m_dRight = 1.0, m_dTop = 1.0, m_dDistance = 1.0;
    double m_dEnvStart = 0.0, m_dEnvEnd = 0.0;
    INT32 m_iProjection = SR_PROJECTION_PERSPECTIVE;
};
