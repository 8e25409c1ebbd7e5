// The sound decoder: a whole-file decode from memory, and the streaming
// decoder read in blocks, rewound and read again.

#include <cstdint>
#include <vector>

#include "audio/SoundDecoder.h"

namespace
{
constexpr size_t BLOCK_FRAMES = 512;
constexpr size_t MAX_BLOCKS = 256;
constexpr int MAX_CHANNELS = 8;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    DecodedSound sound;
    DecodeSoundImage(pData, uiSize, &sound);
    std::unique_ptr<SoundDecoder> decoder = SoundDecoder::Open(MakeMemoryByteSource(pData, uiSize));
    if (!decoder || decoder->Channels() <= 0 || decoder->Channels() > MAX_CHANNELS)
        return 0;
    std::vector<int16_t> block(BLOCK_FRAMES * static_cast<size_t>(decoder->Channels()));
    for (int pass = 0; pass < 2; ++pass)
    {
        for (size_t i = 0; i < MAX_BLOCKS; ++i)
            if (decoder->ReadFrames(block.data(), BLOCK_FRAMES) == 0)
                break;
        if (!decoder->Rewind())
            break;
    }
    return 0;
}
