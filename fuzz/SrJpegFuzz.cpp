// The rendering library's JPEG importer.

#include "SurfaceImportCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::ImportSurface(srGetJpegImporter(), pData, uiSize);
    return 0;
}
