#pragma once
// Decoding of sound files (WAV PCM 8/16 bit, IMA ADPCM, MP3) into 16-bit
// interleaved PCM through libsndfile, reading from memory, from an open host
// file descriptor or from a byte source the program supplies.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Where the encoded bytes come from. Offsets are relative to the start of
// the sound's bytes.
class ByteSource
{
  public:
    virtual ~ByteSource() = default;
    virtual int64_t Size() = 0;
    virtual int64_t Read(void* pBuffer, int64_t iCount) = 0;
    virtual bool Seek(int64_t iOffset) = 0;
    virtual int64_t Tell() = 0;
};

// Copies nothing: the bytes must outlive the source.
std::unique_ptr<ByteSource> MakeMemoryByteSource(const void* pData, size_t uiSize);
// Reads a host file descriptor from its current position on, without moving
// the descriptor's own position (pread). The descriptor is not closed. With
// a length (>= 0) the source ends that many bytes on, even when the file
// goes further (a sound packed among other files).
std::unique_ptr<ByteSource> MakeDescriptorByteSource(int iDescriptor, int64_t iLength = -1);
// Opens a host path (closed with the source); null when it does not open.
std::unique_ptr<ByteSource> MakeHostFileByteSource(const char* zPath);

class SoundDecoder
{
  public:
    // Null when libsndfile does not recognise the data.
    static std::unique_ptr<SoundDecoder> Open(std::unique_ptr<ByteSource> source);
    ~SoundDecoder();
    SoundDecoder(const SoundDecoder&) = delete;
    SoundDecoder& operator=(const SoundDecoder&) = delete;

    int Channels() const { return m_iChannels; }
    int Rate() const { return m_iRate; }
    // Total frames; 0 when the format does not say.
    int64_t Frames() const { return m_iFrames; }
    // Reads up to uiFrames frames; the number read, 0 at the end.
    size_t ReadFrames(int16_t* pOut, size_t uiFrames);
    bool Rewind();
    // Decodes everything that is left.
    std::vector<int16_t> ReadAll();

  private:
    SoundDecoder() = default;
    std::unique_ptr<ByteSource> m_source;
    void* m_pFile = nullptr;
    int m_iChannels = 0;
    int m_iRate = 0;
    int64_t m_iFrames = 0;
};

// Whole-file decode of an in-memory image; false when it cannot be decoded.
struct DecodedSound
{
    int iChannels = 0;
    int iRate = 0;
    std::vector<int16_t> samples; // interleaved
    size_t Frames() const { return iChannels ? samples.size() / iChannels : 0; }
};
bool DecodeSoundImage(const void* pData, size_t uiSize, DecodedSound* pOut);
