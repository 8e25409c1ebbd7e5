// The setup program's reader of the video configuration file, from text and
// from a file, and the text it would write back.

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "setup/VideoConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    const std::string text(reinterpret_cast<const char*>(pData), uiSize);
    std::optional<VideoConfigFile> parsed = ParseVideoConfigText(text);
    if (parsed)
        VideoConfigText(*parsed);
    const std::string path = fuzz::WriteGameFile(DEFAULT_VIDEO_CONFIG_PATH, pData, uiSize);
    ReadVideoConfigFile(path);
    return 0;
}
