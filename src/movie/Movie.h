#pragma once
// A movie opened from a reader of its bytes: its video frames decoded one
// at a time when the clock says the frame is due, copied into a 16-bit
// buffer of the caller's pixel layout, and its sound decoded to 16-bit
// stereo for the caller's sound output. The caller owns the clock: every
// timed call takes the current time in milliseconds.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct AILDriver;
struct AILStream;

namespace movie
{
// The movie's bytes: read up to n bytes (the count read, 0 at the end, -1
// on an error), seek to an offset from the start, and the whole size.
struct Reader
{
    std::function<int(uint8_t* pBuffer, int iCount)> read;
    std::function<bool(int64_t iOffset)> seek;
    int64_t iSize = -1;
};

// The masks of a 16-bit pixel's colour channels.
struct PixelLayout
{
    uint16_t usRedMask;
    uint16_t usGreenMask;
    uint16_t usBlueMask;
    // Set in every pixel: the bit that makes a pixel of a surface with
    // see-through pixels opaque (0 where the format has none).
    uint16_t usOpaqueMask = 0;
};

inline constexpr uint32_t MOVIE_MAX_SIDE = 4096;
inline constexpr uint32_t MOVIE_MAX_FRAMES = 1u << 20;
inline constexpr int MOVIE_SOUND_RATE = 22050;

class Movie
{
  public:
    // None when the bytes are no movie FFmpeg can decode (its error text in
    // *pError), or when its picture is larger than MOVIE_MAX_SIDE a side.
    static std::unique_ptr<Movie> Open(Reader reader, uint32_t uiNow, std::string* pError);
    ~Movie();
    Movie(const Movie&) = delete;
    Movie& operator=(const Movie&) = delete;

    uint32_t Width() const;
    uint32_t Height() const;
    // The frames the movie says it has (at least 1); the last frame is the
    // one after which DoFrame finds no more.
    uint32_t FrameCount() const;
    uint32_t CurrentFrame() const { return m_uiFrame; }
    // True while the current frame's time has not come.
    bool Wait(uint32_t uiNow) const;
    // Decodes the current frame; false when no picture was left (the
    // movie ended early) or the data is damaged.
    bool DoFrame();
    bool AtEnd() const { return m_fEnded; }
    void NextFrame();
    // The decoded picture at (x, y) of a 16-bit buffer of the given pitch in
    // bytes and height, cut to the buffer's width and height.
    bool CopyToBuffer(uint8_t* pBuffer, uint32_t uiPitch, uint32_t uiBufferWidth,
                      uint32_t uiBufferHeight, int32_t x, int32_t y, const PixelLayout& layout);
    // The sound decoded so far and not yet taken: 16-bit stereo samples at
    // MOVIE_SOUND_RATE, interleaved.
    std::vector<int16_t> TakeSound();
    bool HasSound() const;
    // Plays the sound through the sound library's driver instead of keeping
    // it: from the first decoded frame on, as it is decoded. False when the
    // movie has no sound or the driver gives no stream.
    bool SetSoundOutput(AILDriver* pDriver);
    // The stream the sound goes to (null without an output).
    AILStream* SoundStream() const { return m_pSound; }
    // Keeps the sound output fed between frames.
    void ServiceSound();
    // 0 to 127, the sound library's scale.
    void SetVolume(uint32_t uiVolume);
    uint32_t Volume() const { return m_uiVolume; }
    void Pause(bool fPause, uint32_t uiNow);

    // The decoder's insides (FFmpeg's contexts), kept out of this header.
    struct State;

  private:
    explicit Movie(std::unique_ptr<State> pState, uint32_t uiNow);
    uint32_t FrameDue(uint32_t uiFrame) const;
    void PassSoundOn();

    std::unique_ptr<State> m_pState;
    uint32_t m_uiStart = 0;
    uint32_t m_uiFrame = 0;
    uint32_t m_uiPausedAt = 0;
    uint32_t m_uiVolume = 127;
    bool m_fPaused = false;
    bool m_fEnded = false;
    AILStream* m_pSound = nullptr;
    bool m_fSoundStarted = false;
};

// Writes a movie of RGB frames (0xRRGGBB a pixel, row after row) with
// FFmpeg's own lossless encoder; for the demo data and the tests, which
// have no movie of the original format. False with the reason in *pError.
bool WriteMovie(const std::string& path, uint32_t uiWidth, uint32_t uiHeight, int iFramesPerSecond,
                const std::vector<std::vector<uint32_t>>& frames, std::string* pError);
// A sound track for WriteMovie: 16-bit stereo samples, interleaved.
struct MovieSound
{
    int iRate = MOVIE_SOUND_RATE;
    std::vector<int16_t> samples;
};
// The same with the sound track beside the pictures (stored 16-bit PCM); the
// sound is spread over the pictures by their times, whatever is left goes
// with the last picture.
bool WriteMovie(const std::string& path, uint32_t uiWidth, uint32_t uiHeight, int iFramesPerSecond,
                const std::vector<std::vector<uint32_t>>& frames, const MovieSound& sound,
                std::string* pError);
} // namespace movie
