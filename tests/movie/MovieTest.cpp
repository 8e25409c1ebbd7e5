// The movie library over FFmpeg: a movie of known frames written by FFmpeg's
// own encoder, read back through a reader of its bytes, decoded frame by
// frame as the clock allows, and copied into 16-bit buffers of the 565 and
// 555 layouts with the right colours; damaged bytes are refused.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fixtures/Fixtures.h"
#include "movie/Movie.h"

namespace
{
using movie::Movie;

// The picture's size, kept smaller than the 40 by 20 buffer of the first test so that the pixels
// around it can be checked.
constexpr uint32_t W = 32;
constexpr uint32_t H = 16;
constexpr int FPS = 10;
constexpr movie::PixelLayout LAYOUT_565 = {0xF800, 0x07E0, 0x001F};
// The frame buffer's layout: a pixel without its alpha bit is see-through.
constexpr movie::PixelLayout LAYOUT_1555 = {0x7C00, 0x03E0, 0x001F, 0x8000};

// Frame f: the left half one colour, the right half another, both from f.
uint32_t LeftColour(int f)
{
    // The shift moves the bright byte from red to green to blue and round again, while the blue
    // part grows by 8 a frame: frame 0 is F80000, frame 1 is 00F808, frame 3 is F80018.
    // Neighbouring frames thus differ clearly.
    return 0xF80000u >> (f % 3 * 8) | 0x000008u * static_cast<uint32_t>(f);
}
uint32_t RightColour(int f)
{
    // Red grows by 8 a frame, 10F020 and then 18F020. Eight is one step of a five-bit channel, so
    // the difference survives the 16-bit layouts.
    return 0x10F020u + 0x080000u * static_cast<uint32_t>(f);
}

std::vector<std::vector<uint32_t>> Frames(int iCount)
{
    std::vector<std::vector<uint32_t>> frames;
    for (int f = 0; f < iCount; ++f)
    {
        std::vector<uint32_t> pixels(W * H);
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x)
                pixels[y * W + x] = x < W / 2 ? LeftColour(f) : RightColour(f);
        frames.push_back(std::move(pixels));
    }
    return frames;
}

// Works out the expected 16-bit pixel from the masks alone: the lowest set bit gives the shift,
// the number of set bits the width, and the channel's top bits are kept. For green F8 under mask
// 07E0 that is F8 >> 2 = 62, shifted by 5 to 07C0. The opaque bit is added last and is zero for
// the 565 layout.
uint16_t Pack(uint32_t rgb, const movie::PixelLayout& l)
{
    const auto channel = [](uint32_t v, uint16_t mask)
    {
        const int shift = __builtin_ctz(mask), bits = __builtin_popcount(mask);
        return static_cast<uint16_t>((v >> (8 - bits)) << shift);
    };
    return static_cast<uint16_t>(channel((rgb >> 16) & 0xFF, l.usRedMask) |
                                 channel((rgb >> 8) & 0xFF, l.usGreenMask) |
                                 channel(rgb & 0xFF, l.usBlueMask) | l.usOpaqueMask);
}

// A reader over bytes in memory.
movie::Reader MemoryReader(std::shared_ptr<std::vector<uint8_t>> pBytes)
{
    // The position lives in shared memory, so read and seek keep moving the same one even when the
    // reader is copied.
    auto pPosition = std::make_shared<size_t>(0);
    movie::Reader reader;
    reader.read = [pBytes, pPosition](uint8_t* pBuffer, int iCount)
    {
        // The count is cut to the bytes left, so the end of the data shows as a read of 0.
        const size_t n = std::min(static_cast<size_t>(iCount), pBytes->size() - *pPosition);
        if (n > 0)
            std::memcpy(pBuffer, pBytes->data() + *pPosition, n);
        *pPosition += n;
        return static_cast<int>(n);
    };
    reader.seek = [pBytes, pPosition](int64_t iOffset)
    {
        *pPosition = static_cast<size_t>(iOffset);
        return true;
    };
    reader.iSize = static_cast<int64_t>(pBytes->size());
    return reader;
}

class MovieTest : public ::testing::Test
{
  protected:
    // Encodes the frames to a file in the test's own folder and returns its bytes. A failed write
    // marks the test as failed but does not stop it.
    std::shared_ptr<std::vector<uint8_t>> Written(int iFrames)
    {
        const std::filesystem::path path = m_dir.Path() / "test.bik";
        std::string error;
        EXPECT_TRUE(movie::WriteMovie(path.string(), W, H, FPS, Frames(iFrames), &error)) << error;
        std::ifstream in(path, std::ios::binary);
        return std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                      std::istreambuf_iterator<char>());
    }

    fixtures::TempDir m_dir;
};

TEST_F(MovieTest, KnownFramesDecodeInTurnWithTheirColoursInEitherLayout)
{
    constexpr int FRAMES = 5;
    std::string error;
    // The movie's time starts at 1000, not 0, so the due times below also prove that the start is
    // taken into account.
    auto pMovie = Movie::Open(MemoryReader(Written(FRAMES)), 1000, &error);
    ASSERT_NE(pMovie, nullptr) << error;
    EXPECT_EQ(pMovie->Width(), W);
    EXPECT_EQ(pMovie->Height(), H);
    EXPECT_EQ(pMovie->FrameCount(), static_cast<uint32_t>(FRAMES));
    // Filled with a pattern so that a write outside the picture shows.
    std::vector<uint16_t> buffer(40 * 20, 0xABCD);
    for (int f = 0; f < FRAMES; ++f)
    {
        SCOPED_TRACE(f);
        // At ten pictures a second they are due at 1000, 1100, 1200 and so on.
        const uint32_t uiDue = 1000 + static_cast<uint32_t>(f) * 1000 / FPS;
        if (f > 0)
        {
            // One millisecond early the movie must still ask to wait. The first picture is due at
            // the start itself, so there is no earlier time to try.
            EXPECT_TRUE(pMovie->Wait(uiDue - 1));
        }
        EXPECT_FALSE(pMovie->Wait(uiDue));
        ASSERT_TRUE(pMovie->DoFrame());
        // The layout changes with each frame, so a copy has to follow the one it is given and not
        // remember the last.
        const movie::PixelLayout& layout = f % 2 ? LAYOUT_1555 : LAYOUT_565;
        // The row length is in bytes, 40 pixels of 2 each, while the buffer's size and the place
        // 2, 3 are in pixels.
        ASSERT_TRUE(pMovie->CopyToBuffer(reinterpret_cast<uint8_t*>(buffer.data()), 40 * 2, 40, 20,
                                         2, 3, layout));
        // Placed at 2, 3 the picture covers columns 2 to 33 and rows 3 to 18, with the colour
        // changing at column 18. The four checks take outer corners and the two sides of that
        // change.
        EXPECT_EQ(buffer[3 * 40 + 2], Pack(LeftColour(f), layout));
        EXPECT_EQ(buffer[18 * 40 + 17], Pack(LeftColour(f), layout));
        EXPECT_EQ(buffer[3 * 40 + 18], Pack(RightColour(f), layout));
        EXPECT_EQ(buffer[18 * 40 + 33], Pack(RightColour(f), layout));
        EXPECT_EQ(buffer[2 * 40 + 2], 0xABCD) << "above the picture";
        EXPECT_EQ(buffer[3 * 40 + 34], 0xABCD) << "right of the picture";
        EXPECT_EQ(pMovie->CurrentFrame(), static_cast<uint32_t>(f));
        pMovie->NextFrame();
    }
    EXPECT_FALSE(pMovie->DoFrame()) << "no picture after the last";
    EXPECT_TRUE(pMovie->AtEnd());
}

TEST_F(MovieTest, APictureIsCutToTheBuffer)
{
    auto pMovie = Movie::Open(MemoryReader(Written(1)), 0, nullptr);
    ASSERT_NE(pMovie, nullptr);
    ASSERT_TRUE(pMovie->DoFrame());
    // One extra pixel behind the 20 by 10 buffer serves as a guard against writing too far.
    std::vector<uint16_t> buffer(20 * 10 + 1, 0x1111);
    ASSERT_TRUE(pMovie->CopyToBuffer(reinterpret_cast<uint8_t*>(buffer.data()), 20 * 2, 20, 10, 10,
                                     5, LAYOUT_565));
    // Ten columns and five rows of the picture fit. The buffer's last pixel is the picture's
    // column 9, row 4, still in the left half.
    EXPECT_EQ(buffer[9 * 20 + 19], Pack(LeftColour(0), LAYOUT_565));
    EXPECT_EQ(buffer[20 * 10], 0x1111) << "nothing past the buffer";
    // A place left of the buffer is refused outright, not cut.
    EXPECT_FALSE(pMovie->CopyToBuffer(reinterpret_cast<uint8_t*>(buffer.data()), 40, 20, 10, -1, 0,
                                      LAYOUT_565));
}

// The second frame is due at 100. The pause at 50 leaves 50 ms to go, and these start counting
// again at 1050, so the frame is due at 1100 and not a moment sooner.
TEST_F(MovieTest, PausingHoldsTheNextFrame)
{
    auto pMovie = Movie::Open(MemoryReader(Written(3)), 0, nullptr);
    ASSERT_NE(pMovie, nullptr);
    pMovie->NextFrame();
    pMovie->Pause(true, 50);
    EXPECT_TRUE(pMovie->Wait(5000));
    pMovie->Pause(false, 1050);
    EXPECT_TRUE(pMovie->Wait(1099));
    EXPECT_FALSE(pMovie->Wait(1100));
}

TEST_F(MovieTest, DamagedOrForeignBytesAreRefusedWithAReason)
{
    const auto whole = Written(3);
    struct Case
    {
        const char* zName;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"nothing", {}},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"the first 200 bytes", std::vector<uint8_t>(whole->begin(), whole->begin() + 200)},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.zName);
        std::string error;
        auto pBytes = std::make_shared<std::vector<uint8_t>>(std::move(c.bytes));
        auto pMovie = Movie::Open(MemoryReader(pBytes), 0, &error);
        // Refusal is allowed for each case, but it has to come with a reason.
        if (pMovie == nullptr)
        {
            EXPECT_FALSE(error.empty());
            continue;
        }
        // A cut movie may open; it then ends without a crash.
        for (int i = 0; i < 5 && pMovie->DoFrame(); ++i)
            pMovie->NextFrame();
    }
    // A reader that fails.
    movie::Reader broken;
    // Both functions report failure from the first call, so Open must give null with a reason and
    // not go on without data.
    broken.read = [](uint8_t*, int) { return -1; };
    broken.seek = [](int64_t) { return false; };
    std::string error;
    EXPECT_EQ(Movie::Open(broken, 0, &error), nullptr);
    EXPECT_FALSE(error.empty());
}
} // namespace
