#include "render/3dapi.h"

#include "render/Environment.h"
#include "render/Quality.h"
#include "services/NotBuilt.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"

namespace
{
// The object bookkeeping's limits at 3D start-up: the defaults.
constexpr INT32 DEFAULT_OBJECT_LIMIT = -1;
// The party navigator's size values and the least first eye height.
constexpr float PARTY_NAVIGATOR_SIZE = 500.0f;
constexpr float PARTY_MIN_EYE_HEIGHT = 250.0f;

World* s_pWorld = nullptr;
World* s_pSkyWorld = nullptr;
} // namespace

World* GetWorld()
{
    return s_pWorld;
}

void SetWorld(World* pWorld)
{
    s_pWorld = pWorld;
}

World* GetSkyWorld()
{
    return s_pSkyWorld;
}

void SetSkyWorld(World* pWorld)
{
    s_pSkyWorld = pWorld;
}

srScene* WorldScene(const World* pWorld)
{
    return pWorld != nullptr ? pWorld->pStaticScene : nullptr;
}

srCamera* WorldCamera(const World* pWorld)
{
    return pWorld != nullptr ? pWorld->psrCamera : nullptr;
}

bool Start3DWorld()
{
    GetObjectServices().StartObjectBookkeeping(DEFAULT_OBJECT_LIMIT, DEFAULT_OBJECT_LIMIT);
    QualityInit();
    InitEnvironment();
    GetWorldServices().CreatePartyNavigator(PARTY_NAVIGATOR_SIZE, PARTY_MIN_EYE_HEIGHT);
    return true;
}

void End3DWorld()
{
    GetObjectServices().ShutdownObjectBookkeeping();
    QualityFree();
    ShutdownEnvironment();
    GetWorldServices().DeletePartyNavigator();
}

void SetWorldCameraPosition(const srVector3T<float>&)
{
    ReportNotBuilt("3dapi.SetWorldCameraPosition");
}

void UpdateCameraWobble(INT32)
{
    ReportNotBuilt("3dapi.UpdateCameraWobble");
}

INT32 GetLevelObjectCount()
{
    ReportNotBuilt("3dapi.GetLevelObjectCount");
    return 0;
}
