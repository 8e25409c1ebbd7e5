// The game's reader of the video configuration file (3DVideo.CFG).

#include <cstdint>

#include "FuzzSupport.h"
#include "render/Video2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    fuzz::WriteGameFile(VIDEO_CONFIG_DEFAULT_PATH, pData, uiSize);
    VideoConfig config;
    ReadVideoConfigFile(VIDEO_CONFIG_DEFAULT_PATH, &config);
    DeviceKindFromName(config.zDeviceName);
    return 0;
}
