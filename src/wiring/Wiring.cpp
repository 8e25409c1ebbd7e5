#include "wiring/Wiring.h"

#include "render/RenderServicesImpl.h"
#include "services/ServiceRegistry.h"

namespace
{
RenderServicesImpl s_renderServices;
} // namespace

void WireSubsystems()
{
    SetRenderServices(&s_renderServices);
}

void UnwireSubsystems()
{
    ClearAllServices();
}
