// The rendering library's Targa importer.

#include "SurfaceImportCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::ImportSurface(srGetTargaImporter(), pData, uiSize);
    return 0;
}
