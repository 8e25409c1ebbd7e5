// The explored areas as the party camera reaches them: the camera has moved
// more than 500 units since its last test when it asks; a newly explored
// cell lights the geometry around it, and every frame continues the
// relighting of a loaded game.

#include "screens/AutomapData.h"
#include "screens/FrontEndServicesImpl.h"

void FrontEndServicesImpl::AutomapFrameHook()
{
    AutomapBackgroundLightStep();
}

bool FrontEndServicesImpl::AutomapWantsUpdate(const Vector3& position)
{
    // The cell is tested below the camera's eye, nearer the floor.
    return AutomapSetExplored({position.x, position.y - AUTOMAP_MARK_DROP, position.z}) != 0;
}

// The camera has switched the level meshes to the automap's frame.
void FrontEndServicesImpl::UpdateAutomap()
{
    AutomapLightVisible();
}
