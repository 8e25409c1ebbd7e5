// Fuzzes the movie library's open and decode path as the movie screen uses
// it: open the bytes, then decode, copy into the 640x480 frame buffer and
// step frame after frame, with the sound handed to the sound library's
// silent output as it comes (the sound is kept and taken instead on every
// other input).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/Ail.h"
#include "audio/AudioBackend.h"
#include "movie/Movie.h"

namespace
{
constexpr uint32_t SCREEN_W = 640;
constexpr uint32_t SCREEN_H = 480;
// The frames one input may play: enough for every path, bounded in time.
constexpr int FRAMES_PLAYED = 12;
constexpr movie::PixelLayout LAYOUT_565 = {0xF800, 0x07E0, 0x001F};

// The sound library on its silent output, started once for the run.
AILDriver* MovieFuzzSoundDriver()
{
    static std::unique_ptr<AudioBackend> s_pBackend = MakeNullAudioBackend();
    static AILDriver* s_pDriver = []
    {
        AIL_install_backend(s_pBackend.get());
        AIL_startup();
        return AIL_open_digital_driver(22050, 16, 2, 0);
    }();
    return s_pDriver;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t uiPosition = 0;
    movie::Reader reader;
    reader.read = [&](uint8_t* pBuffer, int iCount)
    {
        const size_t n = std::min(static_cast<size_t>(iCount), size - uiPosition);
        if (n > 0)
            std::memcpy(pBuffer, data + uiPosition, n);
        uiPosition += n;
        return static_cast<int>(n);
    };
    reader.seek = [&](int64_t iOffset)
    {
        if (iOffset < 0 || static_cast<size_t>(iOffset) > size)
            return false;
        uiPosition = static_cast<size_t>(iOffset);
        return true;
    };
    reader.iSize = static_cast<int64_t>(size);
    std::string error;
    auto pMovie = movie::Movie::Open(reader, 0, &error);
    if (pMovie == nullptr)
        return 0;
    if (size % 2 == 0)
        pMovie->SetSoundOutput(MovieFuzzSoundDriver());
    std::vector<uint16_t> frame(SCREEN_W * SCREEN_H);
    for (int f = 0; f < FRAMES_PLAYED; ++f)
    {
        const uint32_t uiNow = static_cast<uint32_t>(f) * 1000;
        if (pMovie->Wait(uiNow))
            break;
        if (pMovie->DoFrame())
            pMovie->CopyToBuffer(reinterpret_cast<uint8_t*>(frame.data()), SCREEN_W * 2, SCREEN_W,
                                 SCREEN_H, 0, 0, LAYOUT_565);
        else if (pMovie->AtEnd())
            break;
        pMovie->TakeSound();
        pMovie->ServiceSound();
        if (pMovie->CurrentFrame() + 1 >= pMovie->FrameCount())
            break;
        pMovie->NextFrame();
    }
    return 0;
}
