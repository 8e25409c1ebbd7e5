// The explored areas as the party camera reaches them: the camera has moved
// more than 500 units since its last test when it asks.

#include "screens/AutomapData.h"
#include "screens/FrontEndServicesImpl.h"

bool FrontEndServicesImpl::AutomapWantsUpdate(const Vector3& position)
{
    // The cell is tested below the camera's eye, nearer the floor.
    return AutomapSetExplored({position.x, position.y - AUTOMAP_MARK_DROP, position.z}) != 0;
}
