// The Pcx reader of the image files, and a surface made from the file.

#include "ImageFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::LoadAndCopyImage("FUZZ.PCX", pData, uiSize);
    fuzz::MakeSurfaceFromImage("Interface\\FUZZ.PCX", pData, uiSize);
    return 0;
}
