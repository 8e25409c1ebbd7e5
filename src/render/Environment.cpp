#include "render/Environment.h"

#include "platform/Clock.h"
#include "render/3dapi.h"
#include "services/NotBuilt.h"
#include "sr/srAssert.h"

namespace
{
constexpr float SECONDS_PER_MILLISECOND = 0.001f;

struct EnvironmentState
{
    bool fFogEnabled = false;
    bool fFixedColorMode = false;
    srVector3T<float> fixedColor{0, 0, 0};
    UINT32 uiLastTick = 0;
    float flFrameSeconds = 0.0f;
};
EnvironmentState s_environment;
} // namespace

bool InitEnvironment()
{
    ReportNotBuilt("Environment.InitEnvironment");
    return false;
}

void ShutdownEnvironment()
{
    ReportNotBuilt("Environment.ShutdownEnvironment");
}

bool IsFogEnabled()
{
    return s_environment.fFogEnabled;
}

srVector3T<float> GetWorldLightColor(const World* pWorld)
{
    if (pWorld == nullptr)
    {
        srAssertFail("pWorld", __FILE__, __LINE__, "GetWorldLightColor");
        return {0, 0, 0};
    }
    if (pWorld->pStaticScene == nullptr)
        return {0, 0, 0};
    return pWorld->lightColour;
}

void SetFixedColorMode(bool fOn)
{
    s_environment.fFixedColorMode = fOn;
}

bool IsFixedColorMode()
{
    return s_environment.fFixedColorMode;
}

srVector3T<float> GetFixedColor()
{
    return s_environment.fixedColor;
}

void TickEnvironmentClock()
{
    UINT32 uiNow = GetTickCount32();
    s_environment.flFrameSeconds =
        float(uiNow - s_environment.uiLastTick) * SECONDS_PER_MILLISECOND;
    s_environment.uiLastTick = uiNow;
}

float EnvironmentFrameSeconds()
{
    return s_environment.flFrameSeconds;
}
