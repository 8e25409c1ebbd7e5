// The configuration file (Kar8.CFG, a chunk file with the settings block,
// the stored key bindings and the quality switches), loaded at start-up,
// with the shipped services in place so that the quality block is
// read too.

#include <cstdint>

#include "FuzzSupport.h"
#include "game/Configuration.h"
#include "render/Quality.h"
#include "wiring/Wiring.h"

namespace
{
constexpr const char* CONFIG_PATH = "Kar8.CFG";

void UseShippedServices()
{
    static const bool s_fWired = []
    {
        QualityInit();
        WireSubsystems();
        return true;
    }();
    (void)s_fWired;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    UseShippedServices();
    fuzz::WriteGameFile(CONFIG_PATH, pData, uiSize);
    LoadConfig();
    return 0;
}
