// The platform settings file beside the program (qlx.ini, its pixel depth),
// read from a file and, for other sections and keys, straight from the text.

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "platform/Shell.h"

namespace
{
constexpr INT32 NO_VALUE = -7;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    const std::string path = fuzz::WriteGameFile(PLATFORM_INI_NAME, pData, uiSize);
    ReadPlatformIniFile(path.c_str());
    const std::string text(reinterpret_cast<const char*>(pData), uiSize);
    ReadIniInteger(text, "QLX", "PIXEL_DEPTH", NO_VALUE);
    ReadIniInteger(text, "", "", NO_VALUE);
    return 0;
}
