// The configuration file (Kar8.CFG, a chunk file with the settings block,
// the stored key bindings and the quality switches), loaded at start-up,
// with the rendering layer's services in place so that the quality block is
// read too.

#include <cstdint>

#include "FuzzSupport.h"
#include "game/Configuration.h"
#include "render/Quality.h"
#include "render/RenderServicesImpl.h"
#include "services/ServiceRegistry.h"

namespace
{
constexpr const char* CONFIG_PATH = "Kar8.CFG";

void UseRenderingServices()
{
    static RenderServicesImpl* s_pServices = []
    {
        auto* pServices = new RenderServicesImpl();
        QualityInit();
        SetRenderServices(pServices);
        return pServices;
    }();
    (void)s_pServices;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    UseRenderingServices();
    fuzz::WriteGameFile(CONFIG_PATH, pData, uiSize);
    LoadConfig();
    return 0;
}
