#include "render/dvBillboard.h"

#include <cmath>

#include "sr/srNode.h"
#include "sr/srScene.h"

namespace
{
// Heading 0 looks along +z; the node's +z is turned toward the camera, seen
// from above, in world space whatever its parents' turn.
void FaceCamera(srNode* pNode, srTraverseInfo& info, void*)
{
    if (info.pCamera == nullptr)
        return;
    const srVector3T<double> eye = info.pCamera->getWorldSpaceLocation();
    const srVector3T<double> at = pNode->getWorldSpaceLocation();
    const double dx = eye.x - at.x, dz = eye.z - at.z;
    // A camera straight above leaves the last turn.
    if (dx == 0.0 && dz == 0.0)
        return;
    const srMatrix3T<double> world = srMatrix3T<double>::rotY(std::atan2(dx, dz));
    const srNode* pParent = pNode->getParent();
    const srMatrix3T<double> parent =
        pParent != nullptr ? pParent->getWorldSpaceRotation() : srMatrix3T<double>::identity();
    pNode->setRotation(parent.transposed() * world);
}
} // namespace

void SetBillboard(srNode* pNode, bool fOn)
{
    if (pNode != nullptr)
        pNode->setPreTraverseHook(fOn ? FaceCamera : nullptr, nullptr);
}
