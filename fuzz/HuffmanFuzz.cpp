// The rendering library's Huffman decoder: a compressed block's header and
// symbol table, then its symbols until the data count or the first damage.

#include <cstdint>

#include "sr/srHuffman.h"
#include "sr/srStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    srBinIMStream stream(pData, uiSize);
    srHuffman::BitIStream bits(stream);
    srHuffman::Decompressor decompressor(bits);
    if (!decompressor.isValid())
        return 0;
    UINT32 uiSymbol = 0;
    for (UINT32 i = 0; i < decompressor.getDataCount(); ++i)
        if (!decompressor.decompressSymbol(uiSymbol))
            break;
    return 0;
}
