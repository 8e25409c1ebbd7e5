// An image list (".IFL") read into an animated texture, its frames named by
// its lines, next to a texture the lines may name. The first byte chooses
// loading now or on first use; a missing frame file ends in the
// fatal-error path, which the harness catches.

#include <cstdint>

#include "FuzzSupport.h"
#include "render/dvBinIStream.h"
#include "render/dvTextureAnim.h"
#include "render/materials.h"
#include "sr/srClass.h"
#include "sr/srCore.h"

namespace
{
constexpr uint8_t TINY_TARGA[] = {0, 0, 2, 0, 0, 0,  0, 0,    0,    0,   0,
                                  0, 1, 0, 1, 0, 24, 0, 0x40, 0x80, 0xC0};

void Prepare()
{
    static bool s_fDone = false;
    if (s_fDone)
        return;
    s_fDone = true;
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    fuzz::WriteGameFile("Maps\\t.tga", TINY_TARGA, sizeof(TINY_TARGA));
    srInit();
    RegisterTextureStreams();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    if (uiSize < 1)
        return 0;
    Prepare();
    fuzz::WriteGameFile("Maps\\list.IFL", pData + 1, uiSize - 1);
    try
    {
        if (dvTextureAnim* pAnim = LoadImageFileList("Maps\\", "list.IFL", nullptr, pData[0] & 1))
            pAnim->getTextureFrameHandle();
    }
    catch (const fuzz::FatalError&)
    {
    }
    srClass::drainAutoReleasePool();
    return 0;
}
