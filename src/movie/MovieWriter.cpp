/*
 * Encodes pictures of 0xRRGGBB pixels, with or without a 16-bit stereo sound track, into an AVI
 * file through FFmpeg. WriteMovie checks its arguments, opens the encoders and their streams,
 * writes the header, then sends each picture followed by the slice of sound that falls in its
 * time. At the end it flushes the encoders and writes the trailer. One Writer on the stack holds
 * the FFmpeg objects, so a return at any step frees what exists by then. The streams must exist
 * before the header is written, and the trailer must come last.
 */
#include "movie/Movie.h"

#include <algorithm>

// FFmpeg's headers are plain C; without this linkage the calls would be looked up under C++ names
// and fail to link.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace movie
{
namespace
{
constexpr const char* ENCODER = "ffv1";
constexpr const char* CONTAINER = "avi";
constexpr const char* kMovieSoundEncoder = "pcm_s16le";
// Also the step from a stereo frame's number to its place in the samples: frame 100 starts at
// value 200.
constexpr int kMovieSoundChannels = 2;
// The sound is stored this far ahead of its pictures, so that a player that
// reads in file order has it before it must play it.
constexpr int64_t kMovieSoundLeadMicroseconds = 500000;

// The encoder's first 8-bit RGB layout, so that the colours survive exactly.
AVPixelFormat RgbFormatOf(const AVCodec* pCodec)
{
    // The encoder's list ends with AV_PIX_FMT_NONE, and the pointer itself may be null.
    for (const AVPixelFormat* p = pCodec->pix_fmts; p && *p != AV_PIX_FMT_NONE; ++p)
    {
        const AVPixFmtDescriptor* pDesc = av_pix_fmt_desc_get(*p);
        if (pDesc && (pDesc->flags & AV_PIX_FMT_FLAG_RGB) && pDesc->comp[0].depth == 8 &&
            !(pDesc->flags & AV_PIX_FMT_FLAG_PLANAR))
            return *p;
    }
    // Without an 8-bit packed RGB layout the encoder's first one is taken, and sws_scale converts
    // the pictures to it.
    return pCodec->pix_fmts ? pCodec->pix_fmts[0] : AV_PIX_FMT_NONE;
}

// Everything one write holds, freed in one place.
struct Writer
{
    AVFormatContext* pFormat = nullptr;
    AVCodecContext* pCodec = nullptr;
    // The three sound members stay null for a silent movie.
    AVCodecContext* pSoundCodec = nullptr;
    // Owned by pFormat and freed with it, so the destructor leaves it alone.
    AVStream* pSoundStream = nullptr;
    AVFrame* pFrame = nullptr;
    AVFrame* pSoundFrame = nullptr;
    // Shared by the picture and sound encoders; Drain empties it before its next use.
    AVPacket* pPacket = nullptr;
    SwsContext* pScale = nullptr;
    bool fFileOpen = false;

    // The free functions accept null, so a Writer filled halfway can be destroyed too. The file is
    // closed before avformat_free_context, because the handle pb lives inside pFormat and that
    // call does not close it.
    ~Writer()
    {
        sws_freeContext(pScale);
        av_packet_free(&pPacket);
        av_frame_free(&pFrame);
        av_frame_free(&pSoundFrame);
        avcodec_free_context(&pCodec);
        avcodec_free_context(&pSoundCodec);
        if (pFormat && fFileOpen)
            avio_closep(&pFormat->pb);
        avformat_free_context(pFormat);
    }

    bool Drain(AVStream* pStream) { return Drain(pCodec, pStream); }

    // Moves every packet the encoder has ready into the file. The encoder asking for more input
    // (EAGAIN) and the end of a flush (EOF) are both a normal finish; other errors fail.
    bool Drain(AVCodecContext* pFrom, AVStream* pStream)
    {
        for (;;)
        {
            const int iResult = avcodec_receive_packet(pFrom, pPacket);
            if (iResult == AVERROR(EAGAIN) || iResult == AVERROR_EOF)
                return true;
            if (iResult < 0)
                return false;
            // The encoder counts in its own time base, while avformat_write_header may have chosen
            // another for the stream.
            av_packet_rescale_ts(pPacket, pFrom->time_base, pStream->time_base);
            pPacket->stream_index = pStream->index;
            // Takes over the packet's data and leaves pPacket blank, so no unref is needed.
            // Packets may be held back here to put the two streams in time order.
            if (av_interleaved_write_frame(pFormat, pPacket) < 0)
                return false;
        }
    }
};

// The result is false in every case, so a caller can set the text and leave in one statement. A
// null pError drops the text.
bool Fail(std::string* pError, const std::string& text)
{
    if (pError)
        *pError = text;
    return false;
}

// The sound track's stream and encoder (16-bit stereo PCM at iRate).
bool AddSoundTrack(Writer& w, int iRate)
{
    const AVCodec* pEncoder = avcodec_find_encoder_by_name(kMovieSoundEncoder);
    if (pEncoder == nullptr)
        return false;
    w.pSoundStream = avformat_new_stream(w.pFormat, nullptr);
    w.pSoundCodec = avcodec_alloc_context3(pEncoder);
    w.pSoundFrame = av_frame_alloc();
    if (!w.pSoundStream || !w.pSoundCodec || !w.pSoundFrame)
        return false;
    w.pSoundCodec->sample_fmt = AV_SAMPLE_FMT_S16;
    w.pSoundCodec->sample_rate = iRate;
    // The macro is a brace initialiser, so it needs a variable before its address can be taken.
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (av_channel_layout_copy(&w.pSoundCodec->ch_layout, &stereo) < 0)
        return false;
    // One tick is one stereo frame, which lets EncodeSound use a frame number as the time stamp.
    w.pSoundCodec->time_base = AVRational{1, iRate};
    if (avcodec_open2(w.pSoundCodec, pEncoder, nullptr) < 0 ||
        avcodec_parameters_from_context(w.pSoundStream->codecpar, w.pSoundCodec) < 0)
        return false;
    w.pSoundStream->time_base = w.pSoundCodec->time_base;
    w.pFormat->audio_preload = kMovieSoundLeadMicroseconds;
    return true;
}

// Encodes the sound's frames [uiFirst, uiEnd) (stereo frames).
bool EncodeSound(Writer& w, const std::vector<int16_t>& sound, size_t uiFirst, size_t uiEnd)
{
    // An empty slice is no failure: once the sound has run out, the remaining pictures get one.
    if (uiEnd <= uiFirst)
        return true;
    const int iCount = static_cast<int>(uiEnd - uiFirst);
    // Drops the last slice's buffer and settings, as av_frame_get_buffer needs a frame without
    // buffers and the slices can differ in length.
    av_frame_unref(w.pSoundFrame);
    w.pSoundFrame->format = AV_SAMPLE_FMT_S16;
    w.pSoundFrame->sample_rate = w.pSoundCodec->sample_rate;
    w.pSoundFrame->nb_samples = iCount;
    if (av_channel_layout_copy(&w.pSoundFrame->ch_layout, &w.pSoundCodec->ch_layout) < 0 ||
        av_frame_get_buffer(w.pSoundFrame, 0) < 0)
        return false;
    // Frames [882, 1764) are the values 1764 to 3527.
    std::copy(sound.begin() + static_cast<std::ptrdiff_t>(uiFirst * kMovieSoundChannels),
              sound.begin() + static_cast<std::ptrdiff_t>(uiEnd * kMovieSoundChannels),
              reinterpret_cast<int16_t*>(w.pSoundFrame->data[0]));
    w.pSoundFrame->pts = static_cast<int64_t>(uiFirst);
    // Draining after each send keeps the encoder ready to take the next slice.
    return avcodec_send_frame(w.pSoundCodec, w.pSoundFrame) >= 0 &&
           w.Drain(w.pSoundCodec, w.pSoundStream);
}
} // namespace

bool WriteMovie(const std::string& path, uint32_t uiWidth, uint32_t uiHeight, int iFramesPerSecond,
                const std::vector<std::vector<uint32_t>>& frames, std::string* pError)
{
    // A MovieSound without samples means no sound track.
    return WriteMovie(path, uiWidth, uiHeight, iFramesPerSecond, frames, MovieSound{}, pError);
}

bool WriteMovie(const std::string& path, uint32_t uiWidth, uint32_t uiHeight, int iFramesPerSecond,
                const std::vector<std::vector<uint32_t>>& frames, const MovieSound& sound,
                std::string* pError)
{
    const bool fSound = !sound.samples.empty();
    // An odd number of values would leave half a stereo frame at the end.
    if (fSound && (sound.iRate <= 0 || sound.samples.size() % kMovieSoundChannels != 0))
        return Fail(pError, "bad sound track");
    const size_t uiPixels = static_cast<size_t>(uiWidth) * uiHeight;
    if (uiWidth == 0 || uiHeight == 0 || uiWidth > MOVIE_MAX_SIDE || uiHeight > MOVIE_MAX_SIDE ||
        iFramesPerSecond <= 0)
        return Fail(pError, "bad movie size");
    const AVCodec* pEncoder = avcodec_find_encoder_by_name(ENCODER);
    if (pEncoder == nullptr)
        return Fail(pError, "no ffv1 encoder");
    Writer w;
    if (avformat_alloc_output_context2(&w.pFormat, nullptr, CONTAINER, path.c_str()) < 0)
        return Fail(pError, "no avi container");
    // Made before the sound stream, so the pictures are stream 0 and the sound is stream 1.
    AVStream* pStream = avformat_new_stream(w.pFormat, nullptr);
    w.pCodec = avcodec_alloc_context3(pEncoder);
    w.pFrame = av_frame_alloc();
    w.pPacket = av_packet_alloc();
    if (!pStream || !w.pCodec || !w.pFrame || !w.pPacket)
        return Fail(pError, "out of memory");
    const AVPixelFormat format = RgbFormatOf(pEncoder);
    w.pCodec->width = static_cast<int>(uiWidth);
    w.pCodec->height = static_cast<int>(uiHeight);
    w.pCodec->pix_fmt = format;
    // One tick is one picture, so a picture's time stamp is its number.
    w.pCodec->time_base = AVRational{1, iFramesPerSecond};
    w.pCodec->framerate = AVRational{iFramesPerSecond, 1};
    w.pCodec->thread_count = 1;
    // Must be set before avcodec_open2: the codec's setup data then goes into the container's
    // header instead of the packets.
    if (w.pFormat->oformat->flags & AVFMT_GLOBALHEADER)
        w.pCodec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(w.pCodec, pEncoder, nullptr) < 0 ||
        avcodec_parameters_from_context(pStream->codecpar, w.pCodec) < 0)
        return Fail(pError, "cannot open the encoder");
    pStream->time_base = w.pCodec->time_base;
    pStream->avg_frame_rate = w.pCodec->framerate;
    if (fSound && !AddSoundTrack(w, sound.iRate))
        return Fail(pError, "cannot open the sound encoder");
    if (avio_open(&w.pFormat->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return Fail(pError, "cannot create " + path);
    // From here on the destructor has a file to close.
    w.fFileOpen = true;
    if (avformat_write_header(w.pFormat, nullptr) < 0)
        return Fail(pError, "cannot write the header");
    w.pFrame->format = format;
    w.pFrame->width = w.pCodec->width;
    w.pFrame->height = w.pCodec->height;
    if (av_frame_get_buffer(w.pFrame, 0) < 0)
        return Fail(pError, "out of memory");
    // Both sides have the same size, so only the pixel layout changes.
    w.pScale = sws_getContext(w.pCodec->width, w.pCodec->height, AV_PIX_FMT_RGB24, w.pCodec->width,
                              w.pCodec->height, format, SWS_POINT, nullptr, nullptr, nullptr);
    if (w.pScale == nullptr)
        return Fail(pError, "no conversion to the encoder's layout");
    std::vector<uint8_t> rgb(uiPixels * 3);
    int64_t iPts = 0;
    for (const std::vector<uint32_t>& frame : frames)
    {
        if (frame.size() != uiPixels)
            return Fail(pError, "a frame of the wrong size");
        for (size_t i = 0; i < uiPixels; ++i)
        {
            // 0x123456 becomes the bytes 0x12, 0x34, 0x56; the top eight bits are ignored.
            rgb[3 * i] = static_cast<uint8_t>(frame[i] >> 16);
            rgb[3 * i + 1] = static_cast<uint8_t>(frame[i] >> 8);
            rgb[3 * i + 2] = static_cast<uint8_t>(frame[i]);
        }
        // The encoder may still hold the last picture's buffer; in that case this gives the frame
        // a new one instead of overwriting it.
        if (av_frame_make_writable(w.pFrame) < 0)
            return Fail(pError, "out of memory");
        const uint8_t* aSource[4] = {rgb.data(), nullptr, nullptr, nullptr};
        const int aPitch[4] = {static_cast<int>(uiWidth * 3), 0, 0, 0};
        sws_scale(w.pScale, aSource, aPitch, 0, w.pCodec->height, w.pFrame->data,
                  w.pFrame->linesize);
        w.pFrame->pts = iPts++;
        if (avcodec_send_frame(w.pCodec, w.pFrame) < 0 || !w.Drain(pStream))
            return Fail(pError, "cannot encode a frame");
        // The sound that belongs to this picture's time.
        if (fSound)
        {
            const size_t uiTotal = sound.samples.size() / kMovieSoundChannels;
            // The first stereo frame of a picture, capped at the end of the sound. It is worked
            // out from the picture's number, so rounding does not add up: 22050 Hz at 12 pictures
            // a second gives starts 0, 1837, 3675.
            const auto SoundFrameAt = [&](int64_t iPicture) {
                return std::min(uiTotal,
                                static_cast<size_t>(iPicture * sound.iRate / iFramesPerSecond));
            };
            // iPts has already moved on, so iPts - 1 is this picture. The last one takes all the
            // sound that is left.
            if (!EncodeSound(w, sound.samples, SoundFrameAt(iPts - 1),
                             iPts == static_cast<int64_t>(frames.size()) ? uiTotal
                                                                         : SoundFrameAt(iPts)))
                return Fail(pError, "cannot encode the sound");
        }
    }
    // A null frame starts the flush, which brings out packets the encoder has kept back.
    if (avcodec_send_frame(w.pCodec, nullptr) < 0 || !w.Drain(pStream))
        return Fail(pError, "cannot finish the encoding");
    if (fSound &&
        (avcodec_send_frame(w.pSoundCodec, nullptr) < 0 || !w.Drain(w.pSoundCodec, w.pSoundStream)))
        return Fail(pError, "cannot finish the sound");
    // Writes out packets still waiting to be interleaved, so both encoders must be drained first.
    if (av_write_trailer(w.pFormat) < 0)
        return Fail(pError, "cannot write the trailer");
    return true;
}
} // namespace movie
