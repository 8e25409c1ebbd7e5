#pragma once
// The sound library: one digital output driver, in-memory samples, streams
// fed from files, 3D providers with one listener and positional samples,
// and room environments. Everything is called from one thread.
//
// 3D space: x right, y up, z forward, in the listener's frame.

#include <cstdint>

struct AILDriver;
struct AILSample;
struct AILStream;
struct AIL3DSample;
struct AILListener;
// A 3D provider; 0 is none.
using AILProvider = uint32_t;
// Iteration state of AIL_enumerate_3D_providers; starts at 0.
using AILProviderIterator = int32_t;

// Status of a sample, stream or 3D sample.
inline constexpr int32_t AIL_STATUS_FREE = 1;
inline constexpr int32_t AIL_STATUS_DONE = 2;
inline constexpr int32_t AIL_STATUS_PLAYING = 4;
inline constexpr int32_t AIL_STATUS_STOPPED = 8;

// Preferences.
inline constexpr uint32_t AIL_PREF_MIXER_CHANNELS = 1;
inline constexpr uint32_t AIL_PREF_USE_WAVEOUT = 15;

inline constexpr int AIL_DESCRIPTION_SIZE = 128;

// The fixed provider names (the setup program lists and stores them).
inline constexpr const char* AIL_PROVIDER_STEREO = "OpenAL Soft Stereo";
inline constexpr const char* AIL_PROVIDER_HRTF = "OpenAL Soft Headphones (HRTF)";
inline constexpr const char* AIL_PROVIDER_SURROUND = "OpenAL Soft 5.1 Surround";

// ---- hooks the program installs ----------------------------------------
// Milliseconds, wrapping at 2^32; null restores the library's own clock.
using AILTimeSource = uint32_t (*)();
void AIL_set_time_source(AILTimeSource source);
uint32_t AIL_ms_count();

// Receives the library's few diagnostic lines; null drops them.
using AILLogSink = void (*)(const char* zLine);
void AIL_set_log_sink(AILLogSink sink);

// How streams open their files by name. Without callbacks a stream name is
// a host path. A name of four backslashes and a decimal number is always an
// open host file descriptor, read from its current position.
struct AILFileCallbacks
{
    void* (*pOpen)(const char* zName); // null when it does not open
    void (*pClose)(void* pFile);
    int64_t (*pSize)(void* pFile);
    int64_t (*pRead)(void* pFile, void* pBuffer, int64_t iCount); // bytes read
    bool (*pSeek)(void* pFile, int64_t iOffset);                  // from the start
};
void AIL_set_file_callbacks(const AILFileCallbacks* pCallbacks);

// ---- the library and the driver ---------------------------------------
// The reason of the last failed allocation or set-up ("" when none).
const char* AIL_last_error();
int32_t AIL_startup();
void AIL_shutdown();
int32_t AIL_set_preference(uint32_t uiNumber, int32_t iValue);
AILDriver* AIL_open_digital_driver(uint32_t uiRate, int32_t iBits, int32_t iChannels,
                                   uint32_t uiFlags);
void AIL_close_digital_driver(AILDriver* pDriver);
// Fills zText (AIL_DESCRIPTION_SIZE characters) with the driver's
// description; the rate and format outs may be null.
void AIL_digital_configuration(AILDriver* pDriver, int32_t* piRate, int32_t* piFormat, char* zText);
// The setup program's start: the library and a default driver.
int32_t AIL_quick_startup(int32_t iUseDigital, int32_t iUseMidi, uint32_t uiRate, int32_t iBits,
                          int32_t iChannels);

void* AIL_mem_alloc_lock(uint32_t uiSize);
void AIL_mem_free_lock(void* pMemory);

// ---- samples -----------------------------------------------------------
AILSample* AIL_allocate_sample_handle(AILDriver* pDriver);
void AIL_init_sample(AILSample* pSample);
void AIL_release_sample_handle(AILSample* pSample);
// The file kind follows from the data (WAV or MP3); the name is only a
// label. The data is decoded at once and need not outlive the call.
int32_t AIL_set_named_sample_file(AILSample* pSample, const char* zName, const void* pData,
                                  uint32_t uiSize, int32_t iBlock);
int32_t AIL_sample_playback_rate(AILSample* pSample);
void AIL_set_sample_playback_rate(AILSample* pSample, int32_t iRate);
int32_t AIL_sample_volume(AILSample* pSample);
void AIL_set_sample_volume(AILSample* pSample, int32_t iVolume);
void AIL_set_sample_loop_count(AILSample* pSample, int32_t iCount);
void AIL_set_sample_pan(AILSample* pSample, int32_t iPan);
void AIL_start_sample(AILSample* pSample);
void AIL_stop_sample(AILSample* pSample);
int32_t AIL_sample_status(AILSample* pSample);
void AIL_sample_ms_position(AILSample* pSample, int32_t* piTotal, int32_t* piCurrent);

// ---- streams -----------------------------------------------------------
AILStream* AIL_open_stream(AILDriver* pDriver, const char* zName, int32_t iBufferBytes);
// A stream of the iLength bytes from an open host descriptor's position on
// (a sound inside a bigger file); the descriptor stays the caller's.
AILStream* AIL_open_stream_descriptor(AILDriver* pDriver, int iDescriptor, int64_t iLength,
                                      int32_t iBufferBytes);
// A stream of 16-bit interleaved frames (1 or 2 channels) that the program
// hands over as it makes them, such as a movie's sound track. It plays what
// it has been given and, run dry, waits for more until it is ended.
AILStream* AIL_open_feed_stream(AILDriver* pDriver, int32_t iRate, int32_t iChannels,
                                int32_t iBufferBytes);
// Appends frames; the count taken (0 for a stream that is no feed or has ended).
uint32_t AIL_feed_stream(AILStream* pStream, const int16_t* pFrames, uint32_t uiFrames);
// No more frames will come: the stream is done once it has played them.
void AIL_end_feed_stream(AILStream* pStream);
// The frames given and not yet taken by the output.
uint32_t AIL_feed_stream_queued(AILStream* pStream);
void AIL_close_stream(AILStream* pStream);
int32_t AIL_stream_playback_rate(AILStream* pStream);
void AIL_set_stream_playback_rate(AILStream* pStream, int32_t iRate);
int32_t AIL_stream_volume(AILStream* pStream);
void AIL_set_stream_volume(AILStream* pStream, int32_t iVolume);
void AIL_set_stream_loop_count(AILStream* pStream, int32_t iCount);
void AIL_set_stream_pan(AILStream* pStream, int32_t iPan);
void AIL_start_stream(AILStream* pStream);
int32_t AIL_stream_status(AILStream* pStream);
void AIL_service_stream(AILStream* pStream, int32_t iFillUp);
void AIL_stream_ms_position(AILStream* pStream, int32_t* piTotal, int32_t* piCurrent);

// ---- 3D providers, the listener, 3D samples ---------------------------
// Gives the next provider and its name; 0 when there are no more.
int32_t AIL_enumerate_3D_providers(AILProviderIterator* pState, AILProvider* pProvider,
                                   const char** pzName);
// 0 when the provider opened.
int32_t AIL_open_3D_provider(AILProvider provider);
void AIL_close_3D_provider(AILProvider provider);
// "EAX_ENVIRONMENT_<name>" with a pointer to the environment's int32 index
// picks a room environment; other names are ignored.
void AIL_set_3D_provider_preference(AILProvider provider, const char* zName, const void* pValue);
AILListener* AIL_open_3D_listener(AILProvider provider);
void AIL_close_3D_listener(AILListener* pListener);
void AIL_set_3D_position(AILListener* pListener, float fX, float fY, float fZ);

AIL3DSample* AIL_allocate_3D_sample_handle(AILProvider provider);
void AIL_release_3D_sample_handle(AIL3DSample* pSample);
// WAV data only; nonzero when accepted.
int32_t AIL_set_3D_sample_file(AIL3DSample* pSample, const void* pData, uint32_t uiSize);
void AIL_set_3D_position(AIL3DSample* pSample, float fX, float fY, float fZ);
void AIL_set_3D_velocity_vector(AIL3DSample* pSample, float fX, float fY, float fZ);
void AIL_set_3D_orientation(AIL3DSample* pSample, float fFrontX, float fFrontY, float fFrontZ,
                            float fUpX, float fUpY, float fUpZ);
void AIL_set_3D_sample_distances(AIL3DSample* pSample, float fMaximum, float fMinimum);
int32_t AIL_3D_sample_playback_rate(AIL3DSample* pSample);
void AIL_set_3D_sample_playback_rate(AIL3DSample* pSample, int32_t iRate);
int32_t AIL_3D_sample_volume(AIL3DSample* pSample);
void AIL_set_3D_sample_volume(AIL3DSample* pSample, int32_t iVolume);
void AIL_set_3D_sample_loop_count(AIL3DSample* pSample, int32_t iCount);
void AIL_start_3D_sample(AIL3DSample* pSample);
void AIL_stop_3D_sample(AIL3DSample* pSample);
int32_t AIL_3D_sample_status(AIL3DSample* pSample);
