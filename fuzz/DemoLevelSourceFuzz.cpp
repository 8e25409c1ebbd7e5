// The demo level's description: parsed, and when it parses, turned into the
// editor level, collision data, region file, images and sky it describes.

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "demo/DemoLevel.h"

namespace
{
// A description this long is no demo level; the writers' cost grows with it.
constexpr size_t MAX_TEXT = 1 << 16;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    if (uiSize > MAX_TEXT)
        return 0;
    const std::string text(reinterpret_cast<const char*>(pData), uiSize);
    DemoLevelSource level;
    std::string error;
    if (ParseDemoLevelSource(text, "fuzz.txt", &level, &error))
    {
        volatile size_t uiBytes = 0;
        for (const DemoFile& file : BuildDemoLevelFiles(level))
            uiBytes = uiBytes + file.bytes.size();
    }
    return 0;
}
