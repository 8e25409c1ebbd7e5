/*
 * Plays a movie with FFmpeg from a caller's read and seek functions, turning pictures into RGB
 * bytes and sound into 16-bit stereo. Open builds the State step by step and gives back a Movie
 * only if a picture stream can be decoded. The caller then repeats Wait, DoFrame, CopyToBuffer and
 * NextFrame: DoFrame decodes but neither checks the clock nor counts the frame. Sound met on the
 * way to a picture gathers in State::sound, which goes to the stream set by SetSoundOutput or,
 * without one, waits for TakeSound.
 */
#include "movie/Movie.h"

#include <algorithm>
#include <bit>
#include <cstdio>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "audio/Ail.h"

namespace movie
{
namespace
{
constexpr int IO_BUFFER_SIZE = 32 * 1024;
// Stands until Measure finds a believable rate in the data.
constexpr int DEFAULT_FPS = 15;
constexpr uint32_t MS_PER_SECOND = 1000;
// The sound kept for the caller: at most a few seconds, so that a caller
// that never takes it does not make it grow without end.
constexpr size_t SOUND_KEPT = static_cast<size_t>(MOVIE_SOUND_RATE) * 2 * 8;
constexpr int SOUND_CHANNELS = 2;
// The sound output's buffers: small, so that the sound follows the
// picture closely, and large enough to last between two frames.
constexpr int32_t kMovieSoundOutputBytes = 32 * 1024;
constexpr uint32_t kMovieMaxVolume = 127;
// Packets read for one picture before the data counts as damaged.
constexpr int PACKETS_PER_PICTURE = 4096;

std::string ErrorText(int iError)
{
    char zText[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(iError, zText, sizeof(zText));
    return zText;
}

// Declared ahead because OpenInput hands them to FFmpeg, while their bodies need the complete
// State.
int ReadPacket(void* pOpaque, uint8_t* pBuffer, int iSize);
int64_t Seek(void* pOpaque, int64_t iOffset, int iWhence);
} // namespace

// Owns the FFmpeg objects of one movie. FFmpeg's I/O context keeps a raw pointer to this State, so
// it must stay at one address; it lives behind a unique_ptr, whose moves leave it in place.
struct Movie::State
{
    Reader reader;
    // Byte position in the reader, advanced by ReadPacket and set by Seek, which needs it for
    // relative seeks.
    int64_t iPosition = 0;
    AVIOContext* pIO = nullptr;
    AVFormatContext* pFormat = nullptr;
    AVCodecContext* pVideo = nullptr;
    AVCodecContext* pAudio = nullptr;
    int iVideoStream = -1;
    int iAudioStream = -1;
    SwsContext* pScale = nullptr;
    SwrContext* pResample = nullptr;
    AVFrame* pFrame = nullptr;
    AVPacket* pPacket = nullptr;
    // Both parts stay above zero, which FrameDue relies on when it divides.
    AVRational frameRate{DEFAULT_FPS, 1};
    uint32_t uiFrameCount = 1;
    uint32_t uiWidth = 0;
    uint32_t uiHeight = 0;
    // The last decoded picture as RGB bytes.
    std::vector<uint8_t> picture;
    // Size of the picture held now. It comes from the decoded frame and may differ from uiWidth
    // and uiHeight, which come from the stream's parameters.
    uint32_t uiPictureWidth = 0;
    uint32_t uiPictureHeight = 0;
    // Set when no more packets can be read; from then on ReceivePicture only empties the decoder.
    bool fDemuxerDone = false;
    // Left and right samples in turn, so two values make one moment of sound.
    std::vector<int16_t> sound;

    // Also runs for a State that Open gave up halfway, so members may still be null.
    ~State()
    {
        sws_freeContext(pScale);
        swr_free(&pResample);
        av_frame_free(&pFrame);
        av_packet_free(&pPacket);
        avcodec_free_context(&pVideo);
        avcodec_free_context(&pAudio);
        if (pFormat)
            avformat_close_input(&pFormat);
        // With custom I/O, closing the format leaves this context alone, so it is freed here, and
        // only after the format that reads through it.
        if (pIO)
        {
            // Freed through the context and not through the pointer first allocated, because
            // FFmpeg may have replaced the buffer meanwhile.
            av_freep(&pIO->buffer);
            avio_context_free(&pIO);
        }
    }

    bool OpenInput(std::string* pError);
    AVCodecContext* OpenDecoder(int iStream, std::string* pError);
    bool OpenSound();
    void Measure();
    int ReceivePicture();
    bool FeedDecoders();
    void DecodeSound(const AVPacket* pPacket);
    void KeepSound(const AVFrame* pSoundFrame);
    bool ConvertPicture();
};

namespace
{
int ReadPacket(void* pOpaque, uint8_t* pBuffer, int iSize)
{
    auto* pState = static_cast<Movie::State*>(pOpaque);
    if (!pState->reader.read)
        return AVERROR(EIO);
    const int iRead = pState->reader.read(pBuffer, iSize);
    if (iRead < 0)
        return AVERROR(EIO);
    // FFmpeg expects the end of the data as an error code of its own, not as a count of zero.
    if (iRead == 0)
        return AVERROR_EOF;
    pState->iPosition += iRead;
    return iRead;
}

// Moves the reader and returns the new position from the start, or a negative error. The stored
// position changes only after the reader's own seek has succeeded.
int64_t Seek(void* pOpaque, int64_t iOffset, int iWhence)
{
    auto* pState = static_cast<Movie::State*>(pOpaque);
    const int64_t iSize = pState->reader.iSize;
    // This request asks for the size and moves nothing. A negative iSize means the size is
    // unknown.
    if (iWhence & AVSEEK_SIZE)
        return iSize >= 0 ? iSize : AVERROR(ENOSYS);
    int64_t iTarget = iOffset;
    // The force bit may be combined with the origin and has to be masked off before the
    // comparison.
    switch (iWhence & ~AVSEEK_FORCE)
    {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        iTarget = pState->iPosition + iOffset;
        break;
    // With a size of 1000, an offset of -100 leads to 900; without a known size there is no end to
    // count from.
    case SEEK_END:
        if (iSize < 0)
            return AVERROR(ENOSYS);
        iTarget = iSize + iOffset;
        break;
    default:
        return AVERROR(EINVAL);
    }
    // A target equal to the size is allowed, as it is the end of the data. The range is tested
    // first, so the reader never sees a negative target.
    if (iTarget < 0 || (iSize >= 0 && iTarget > iSize) || !pState->reader.seek ||
        !pState->reader.seek(iTarget))
        return AVERROR(EIO);
    pState->iPosition = iTarget;
    return iTarget;
}
} // namespace

// On failure, what was already stored in the State is left for its destructor. A failed allocation
// leaves pError empty, and Open then puts in a general text.
bool Movie::State::OpenInput(std::string* pError)
{
    auto* pBuffer = static_cast<uint8_t*>(av_malloc(IO_BUFFER_SIZE));
    if (pBuffer == nullptr)
        return false;
    pIO = avio_alloc_context(pBuffer, IO_BUFFER_SIZE, 0, this, ReadPacket, nullptr, Seek);
    if (pIO == nullptr)
    {
        // Until the context exists nothing else owns the buffer.
        av_free(pBuffer);
        return false;
    }
    pFormat = avformat_alloc_context();
    if (pFormat == nullptr)
        return false;
    pFormat->pb = pIO;
    pFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
    // With neither a name nor a format given, FFmpeg recognises the container from the bytes it
    // reads through pIO.
    int iResult = avformat_open_input(&pFormat, nullptr, nullptr, nullptr);
    if (iResult < 0)
    {
        // avformat_open_input frees the context on failure.
        pFormat = nullptr;
        *pError = ErrorText(iResult);
        return false;
    }
    // Reads ahead to fill in stream details the header may lack; OpenDecoder and Measure depend on
    // them.
    iResult = avformat_find_stream_info(pFormat, nullptr);
    if (iResult < 0)
    {
        *pError = ErrorText(iResult);
        return false;
    }
    return true;
}

// Returns an opened decoder that the caller must free, or null. pError stays unset if only the
// allocation failed.
AVCodecContext* Movie::State::OpenDecoder(int iStream, std::string* pError)
{
    const AVCodecParameters* pParameters = pFormat->streams[iStream]->codecpar;
    const AVCodec* pCodec = avcodec_find_decoder(pParameters->codec_id);
    if (pCodec == nullptr)
    {
        *pError = "no decoder for the stream";
        return nullptr;
    }
    AVCodecContext* pContext = avcodec_alloc_context3(pCodec);
    if (pContext == nullptr)
        return nullptr;
    pContext->thread_count = 1;
    int iResult = avcodec_parameters_to_context(pContext, pParameters);
    if (iResult >= 0)
        iResult = avcodec_open2(pContext, pCodec, nullptr);
    // Catches a failure of either step above. Freeing also sets pContext to null, so the return
    // below reports the failure.
    if (iResult < 0)
    {
        *pError = ErrorText(iResult);
        avcodec_free_context(&pContext);
    }
    return pContext;
}

// Needs pAudio open, since the conversion starts from the decoder's layout, sample format and
// rate. On failure pResample is null again.
bool Movie::State::OpenSound()
{
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&pResample, &stereo, AV_SAMPLE_FMT_S16, MOVIE_SOUND_RATE,
                            &pAudio->ch_layout, pAudio->sample_fmt, pAudio->sample_rate, 0,
                            nullptr) < 0 ||
        swr_init(pResample) < 0)
    {
        swr_free(&pResample);
        return false;
    }
    return true;
}

// Settles the rate before the frame count, because a length given as time is turned into frames
// with that rate.
void Movie::State::Measure()
{
    const AVStream* pStream = pFormat->streams[iVideoStream];
    AVRational rate = pStream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = pStream->r_frame_rate;
    // A rate outside 1 to 1000 frames a second is no rate a movie plays at.
    if (rate.num > 0 && rate.den > 0 && av_q2d(rate) >= 1.0 && av_q2d(rate) <= 1000.0)
        frameRate = rate;
    // The stated count is preferred, then the stream's duration, then the container's. A duration
    // of 90000 in units of 1/9000 second is 10 seconds, which at 15 frames a second makes 150
    // frames.
    double flFrames = 0;
    if (pStream->nb_frames > 0)
        flFrames = static_cast<double>(pStream->nb_frames);
    else if (pStream->duration != AV_NOPTS_VALUE && pStream->duration > 0)
        flFrames =
            static_cast<double>(pStream->duration) * av_q2d(pStream->time_base) * av_q2d(frameRate);
    else if (pFormat->duration != AV_NOPTS_VALUE && pFormat->duration > 0)
        flFrames = static_cast<double>(pFormat->duration) / AV_TIME_BASE * av_q2d(frameRate);
    // With no length known, flFrames is still 0 and becomes 1. The upper limit also keeps the
    // conversion to an integer in range.
    flFrames = std::clamp(flFrames, 1.0, static_cast<double>(MOVIE_MAX_FRAMES));
    uiFrameCount = static_cast<uint32_t>(flFrames + 0.5);
}

void Movie::State::KeepSound(const AVFrame* pSoundFrame)
{
    if (pResample == nullptr)
        return;
    // An upper bound that includes samples the converter still holds back; the real number is
    // known only after swr_convert, and the buffer is cut to it.
    const int iOut = swr_get_out_samples(pResample, pSoundFrame->nb_samples);
    if (iOut <= 0)
        return;
    std::vector<int16_t> buffer(static_cast<size_t>(iOut) * SOUND_CHANNELS);
    uint8_t* pOut = reinterpret_cast<uint8_t*>(buffer.data());
    const int iDone =
        swr_convert(pResample, &pOut, iOut, const_cast<const uint8_t**>(pSoundFrame->extended_data),
                    pSoundFrame->nb_samples);
    if (iDone <= 0)
        return;
    buffer.resize(static_cast<size_t>(iDone) * SOUND_CHANNELS);
    sound.insert(sound.end(), buffer.begin(), buffer.end());
    // Drops the oldest values. Both sizes are even, so an even number goes and left and right stay
    // in step.
    if (sound.size() > SOUND_KEPT)
        sound.erase(sound.begin(),
                    sound.begin() + static_cast<std::ptrdiff_t>(sound.size() - SOUND_KEPT));
}

// Borrows pFrame, which the pictures use too. That works because packets are fed only after the
// video decoder has asked for more, when pFrame holds no picture.
void Movie::State::DecodeSound(const AVPacket* pSoundPacket)
{
    if (pAudio == nullptr || avcodec_send_packet(pAudio, pSoundPacket) < 0)
        return;
    while (avcodec_receive_frame(pAudio, pFrame) >= 0)
    {
        KeepSound(pFrame);
        av_frame_unref(pFrame);
    }
}

// Reads packets until the video decoder has one to decode; false at the end
// of the data.
bool Movie::State::FeedDecoders()
{
    // Only a video packet ends the search; sound is decoded on the way and other streams are
    // dropped. Running out of tries returns false with fDemuxerDone still clear, which
    // ReceivePicture takes as damaged data.
    for (int i = 0; i < PACKETS_PER_PICTURE; ++i)
    {
        if (av_read_frame(pFormat, pPacket) < 0)
        {
            fDemuxerDone = true;
            // An empty packet tells the decoder that no more will come, so it gives out the
            // pictures it still holds.
            avcodec_send_packet(pVideo, nullptr);
            return false;
        }
        const int iStream = pPacket->stream_index;
        if (iStream == iVideoStream)
        {
            const int iResult = avcodec_send_packet(pVideo, pPacket);
            av_packet_unref(pPacket);
            // Invalid data counts as fed, so one damaged packet is passed over and the search goes
            // on with the next.
            return iResult >= 0 || iResult == AVERROR(EAGAIN) || iResult == AVERROR_INVALIDDATA;
        }
        if (iStream == iAudioStream)
            DecodeSound(pPacket);
        av_packet_unref(pPacket);
    }
    return false;
}

// Returns 0 or more with a picture in pFrame, else a negative error. If the decoder needs two
// packets for a picture, the loop asks, feeds, asks, feeds, and gets it on the third request.
int Movie::State::ReceivePicture()
{
    for (int i = 0; i < PACKETS_PER_PICTURE; ++i)
    {
        const int iResult = avcodec_receive_frame(pVideo, pFrame);
        // Anything but a call for more input is final: a picture, the end, or an error.
        if (iResult != AVERROR(EAGAIN))
            return iResult;
        // When the data has just ended the loop goes round again, because the decoder may still
        // have pictures to give.
        if (fDemuxerDone || !FeedDecoders())
        {
            if (!fDemuxerDone)
                return AVERROR_INVALIDDATA;
        }
    }
    return AVERROR_INVALIDDATA;
}

bool Movie::State::ConvertPicture()
{
    const int w = pFrame->width, h = pFrame->height;
    // Checked for each frame, because a stream can change its size after Open has checked the
    // parameters.
    if (w <= 0 || h <= 0 || static_cast<uint32_t>(w) > MOVIE_MAX_SIDE ||
        static_cast<uint32_t>(h) > MOVIE_MAX_SIDE || pFrame->format < 0)
        return false;
    // The context is reused while size and format stay the same. Source and target sizes are
    // equal, so only the pixel format changes.
    pScale = sws_getCachedContext(pScale, w, h, static_cast<AVPixelFormat>(pFrame->format), w, h,
                                  AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
    if (pScale == nullptr)
        return false;
    // Three bytes a pixel with no padding between rows: 640 by 480 takes 921600 bytes.
    // CopyToBuffer counts on this layout.
    picture.resize(static_cast<size_t>(w) * h * 3);
    uint8_t* aDest[4] = {picture.data(), nullptr, nullptr, nullptr};
    int aPitch[4] = {w * 3, 0, 0, 0};
    if (sws_scale(pScale, pFrame->data, pFrame->linesize, 0, h, aDest, aPitch) != h)
        return false;
    uiPictureWidth = static_cast<uint32_t>(w);
    uiPictureHeight = static_cast<uint32_t>(h);
    return true;
}

// ---- the movie ----------------------------------------------------------------

std::unique_ptr<Movie> Movie::Open(Reader reader, uint32_t uiNow, std::string* pError)
{
    // Problems come back as results; FFmpeg's own log would only repeat them.
    av_log_set_level(AV_LOG_QUIET);
    std::string error;
    auto pState = std::make_unique<State>();
    // Must come before OpenInput, which already reads through it.
    pState->reader = std::move(reader);
    if (!pState->OpenInput(&error))
    {
        if (pError)
            *pError = error.empty() ? "cannot read the movie" : error;
        return nullptr;
    }
    pState->iVideoStream =
        av_find_best_stream(pState->pFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (pState->iVideoStream < 0)
    {
        if (pError)
            *pError = "no picture stream";
        return nullptr;
    }
    const AVCodecParameters* pVideo = pState->pFormat->streams[pState->iVideoStream]->codecpar;
    if (pVideo->width <= 0 || pVideo->height <= 0 ||
        static_cast<uint32_t>(pVideo->width) > MOVIE_MAX_SIDE ||
        static_cast<uint32_t>(pVideo->height) > MOVIE_MAX_SIDE)
    {
        if (pError)
            *pError = "picture size out of range";
        return nullptr;
    }
    pState->pVideo = pState->OpenDecoder(pState->iVideoStream, &error);
    if (pState->pVideo == nullptr)
    {
        if (pError)
            *pError = error;
        return nullptr;
    }
    pState->uiWidth = static_cast<uint32_t>(pVideo->width);
    pState->uiHeight = static_cast<uint32_t>(pVideo->height);
    pState->iAudioStream =
        av_find_best_stream(pState->pFormat, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (pState->iAudioStream >= 0)
    {
        std::string soundError;
        pState->pAudio = pState->OpenDecoder(pState->iAudioStream, &soundError);
        // A movie whose sound cannot be decoded still plays its pictures.
        if (pState->pAudio != nullptr && !pState->OpenSound())
            avcodec_free_context(&pState->pAudio);
        // With -1 no packet matches the sound stream, and FeedDecoders drops its packets
        // undecoded.
        if (pState->pAudio == nullptr)
            pState->iAudioStream = -1;
    }
    pState->pFrame = av_frame_alloc();
    pState->pPacket = av_packet_alloc();
    if (pState->pFrame == nullptr || pState->pPacket == nullptr)
        return nullptr;
    pState->Measure();
    // uiNow becomes the moment at which frame 0 is due.
    return std::unique_ptr<Movie>(new Movie(std::move(pState), uiNow));
}

Movie::Movie(std::unique_ptr<State> pState, uint32_t uiNow)
    : m_pState(std::move(pState)), m_uiStart(uiNow)
{
}

Movie::~Movie()
{
    AIL_close_stream(m_pSound);
}

uint32_t Movie::Width() const
{
    return m_pState->uiWidth;
}

uint32_t Movie::Height() const
{
    return m_pState->uiHeight;
}

uint32_t Movie::FrameCount() const
{
    return m_pState->uiFrameCount;
}

// Milliseconds from the start to the given frame, rounded down. Working from the frame number
// keeps rounding from adding up: at 15 frames a second frame 1 is due at 66 and frame 30 at 2000,
// not at 30 times 66, or 1980. The 64-bit product cannot overflow as a 32-bit one could.
uint32_t Movie::FrameDue(uint32_t uiFrame) const
{
    const AVRational rate = m_pState->frameRate;
    return static_cast<uint32_t>(static_cast<uint64_t>(uiFrame) * MS_PER_SECOND *
                                 static_cast<uint64_t>(rate.den) / static_cast<uint64_t>(rate.num));
}

bool Movie::Wait(uint32_t uiNow) const
{
    if (m_fPaused)
        return true;
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 gives 32.
    return uiNow - m_uiStart < FrameDue(m_uiFrame);
}

void Movie::Pause(bool fPause, uint32_t uiNow)
{
    // A repeated pause must not overwrite m_uiPausedAt, or the time already spent paused would be
    // lost.
    if (fPause == m_fPaused)
        return;
    // Resuming moves the start by the length of the pause: paused at 5000 and resumed at 8000,
    // every later frame is due 3000 ms later.
    if (fPause)
        m_uiPausedAt = uiNow;
    else
        m_uiStart += uiNow - m_uiPausedAt;
    m_fPaused = fPause;
}

// False means no new picture. After the end or a decoding error it stays false, while a failed
// conversion leaves m_fEnded clear and the next call decodes on.
bool Movie::DoFrame()
{
    if (m_fEnded)
        return false;
    State& s = *m_pState;
    const int iResult = s.ReceivePicture();
    // Set before PassSoundOn, which closes the sound feed when it sees this flag.
    if (iResult < 0)
        m_fEnded = true;
    // Runs even if no picture came, as sound may have been decoded during the search.
    PassSoundOn();
    if (iResult < 0)
        return false;
    const bool fConverted = s.ConvertPicture();
    av_frame_unref(s.pFrame);
    return fConverted;
}

void Movie::NextFrame()
{
    // The limit is MOVIE_MAX_FRAMES and not FrameCount, which may be an estimate.
    if (m_uiFrame < MOVIE_MAX_FRAMES)
        ++m_uiFrame;
}

namespace
{
// Fits an 8-bit colour into the bits of a mask by dropping its lowest bits. For mask 0x07E0 the
// shift is 5 and the width 6, so 200 becomes 50 and is stored as 50 shifted left by 5, or 1600.
uint16_t Pack(uint8_t ubValue, uint16_t usMask)
{
    if (usMask == 0)
        return 0;
    const int iShift = std::countr_zero(usMask);
    const int iBits = std::popcount(usMask);
    return static_cast<uint16_t>((static_cast<uint32_t>(ubValue) >> (8 - std::min(iBits, 8)))
                                 << iShift);
}
} // namespace

// Draws the last converted picture into a 16-bit buffer, clipped at the right and bottom. The
// pitch is in bytes, while x, y and the sizes are in pixels. A start beyond the buffer draws
// nothing and still returns true; a negative one returns false.
bool Movie::CopyToBuffer(uint8_t* pBuffer, uint32_t uiPitch, uint32_t uiBufferWidth,
                         uint32_t uiBufferHeight, int32_t x, int32_t y, const PixelLayout& layout)
{
    const State& s = *m_pState;
    if (pBuffer == nullptr || x < 0 || y < 0 || s.picture.empty())
        return false;
    const uint32_t uiX = static_cast<uint32_t>(x), uiY = static_cast<uint32_t>(y);
    if (uiX >= uiBufferWidth || uiY >= uiBufferHeight)
        return true;
    // The check above keeps these subtractions from wrapping. In a buffer 640 wide, x = 600 leaves
    // 40 columns.
    const uint32_t uiRows = std::min(s.uiPictureHeight, uiBufferHeight - uiY);
    const uint32_t uiColumns = std::min(s.uiPictureWidth, uiBufferWidth - uiX);
    for (uint32_t row = 0; row < uiRows; ++row)
    {
        // The row offset is added in bytes before the cast, the column in 16-bit pixels after it.
        auto* pDest = reinterpret_cast<uint16_t*>(pBuffer + (uiY + row) * uiPitch) + uiX;
        const uint8_t* pSource = s.picture.data() + static_cast<size_t>(row) * s.uiPictureWidth * 3;
        for (uint32_t col = 0; col < uiColumns; ++col, pSource += 3)
            pDest[col] = static_cast<uint16_t>(Pack(pSource[0], layout.usRedMask) |
                                               Pack(pSource[1], layout.usGreenMask) |
                                               Pack(pSource[2], layout.usBlueMask) |
                                               layout.usOpaqueMask);
    }
    return true;
}

bool Movie::SetSoundOutput(AILDriver* pDriver)
{
    // A second call keeps the first output and returns true, whatever driver it is given.
    if (m_pSound != nullptr || !HasSound() || pDriver == nullptr)
        return m_pSound != nullptr;
    m_pSound =
        AIL_open_feed_stream(pDriver, MOVIE_SOUND_RATE, SOUND_CHANNELS, kMovieSoundOutputBytes);
    if (m_pSound == nullptr)
        return false;
    AIL_set_stream_loop_count(m_pSound, 1);
    // Applies a volume that was set before there was an output.
    AIL_set_stream_volume(m_pSound, static_cast<int32_t>(m_uiVolume));
    return true;
}

// Hands the sound decoded since the last frame to the output, which starts
// with the first frame and ends with the data.
void Movie::PassSoundOn()
{
    // Leaves before TakeSound, so without an output the sound stays stored for the caller.
    if (m_pSound == nullptr)
        return;
    std::vector<int16_t> sound = TakeSound();
    if (!sound.empty())
        AIL_feed_stream(m_pSound, sound.data(),
                        static_cast<uint32_t>(sound.size() / SOUND_CHANNELS));
    // Once the packets have run out no more sound can come, even if the decoder still gives
    // pictures.
    if (m_fEnded || m_pState->fDemuxerDone)
        AIL_end_feed_stream(m_pSound);
    // While paused the start is put off; the next DoFrame after resuming makes it.
    if (!m_fSoundStarted && !m_fPaused)
    {
        AIL_start_stream(m_pSound);
        m_fSoundStarted = true;
    }
    AIL_service_stream(m_pSound, 0);
}

// Keeps the output supplied between frames; does nothing before the first start or during a pause.
void Movie::ServiceSound()
{
    if (m_pSound != nullptr && m_fSoundStarted && !m_fPaused)
        AIL_service_stream(m_pSound, 0);
}

void Movie::SetVolume(uint32_t uiVolume)
{
    m_uiVolume = std::min(uiVolume, kMovieMaxVolume);
    if (m_pSound != nullptr)
        AIL_set_stream_volume(m_pSound, static_cast<int32_t>(m_uiVolume));
}

std::vector<int16_t> Movie::TakeSound()
{
    // Swapping with an empty vector empties the store, so no sample is handed out twice.
    std::vector<int16_t> taken;
    taken.swap(m_pState->sound);
    return taken;
}

bool Movie::HasSound() const
{
    // Open frees the decoder when the converter cannot be set up, so a decoder here means both are
    // ready.
    return m_pState->pAudio != nullptr;
}
} // namespace movie
