// The configuration file (Kar8.CFG, a chunk file with the settings block,
// the stored key bindings and the quality switches), loaded at start-up.

#include <cstdint>

#include "FuzzSupport.h"
#include "game/Configuration.h"

namespace
{
constexpr const char* CONFIG_PATH = "Kar8.CFG";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    fuzz::WriteGameFile(CONFIG_PATH, pData, uiSize);
    LoadConfig();
    return 0;
}
