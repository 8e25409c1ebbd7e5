/*
 * Decodes sound data to 16-bit samples with libsndfile, reading from memory or from a file
 * descriptor. Both kinds of input sit behind ByteSource, and a set of callbacks lets libsndfile
 * read, seek and measure through that interface. SoundDecoder owns its source and the libsndfile
 * handle, and the source has to outlive the handle. Callers either pull frames piece by piece and
 * rewind, or take everything at once with ReadAll, as DecodeSoundImage does.
 */
#include "audio/SoundDecoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Frames read at a time when the length is not known.
constexpr size_t READ_CHUNK_FRAMES = 16384;
// At most this many samples (4 MiB) are reserved ahead from a header's count.
constexpr size_t MAX_PRESIZED_SAMPLES = size_t{1} << 21;

// Borrows the caller's memory without copying, so the block must stay valid as long as the source
// is used.
class MemoryByteSource : public ByteSource
{
  public:
    MemoryByteSource(const void* pData, size_t uiSize)
        : m_pData(static_cast<const uint8_t*>(pData)), m_iSize(static_cast<int64_t>(uiSize))
    {
    }
    int64_t Size() override { return m_iSize; }
    int64_t Read(void* pBuffer, int64_t iCount) override
    {
        // A read past the end is shortened to what is left, and at the end it returns 0.
        int64_t iAvailable = m_iSize - m_iPosition;
        if (iCount > iAvailable)
            iCount = iAvailable;
        if (iCount <= 0)
            return 0;
        std::memcpy(pBuffer, m_pData + m_iPosition, static_cast<size_t>(iCount));
        m_iPosition += iCount;
        return iCount;
    }
    bool Seek(int64_t iOffset) override
    {
        // Seeking exactly to the end is allowed; the next read then returns 0.
        if (iOffset < 0 || iOffset > m_iSize)
            return false;
        m_iPosition = iOffset;
        return true;
    }
    int64_t Tell() override { return m_iPosition; }

  private:
    const uint8_t* m_pData;
    int64_t m_iSize;
    int64_t m_iPosition = 0;
};

// A window on a host file: from a base offset to the end of the file.
class DescriptorByteSource : public ByteSource
{
  public:
    // With fOwned the destructor closes the descriptor; otherwise that stays the caller's job.
    DescriptorByteSource(int iDescriptor, int64_t iBase, bool fOwned, int64_t iLength = -1)
        : m_iDescriptor(iDescriptor), m_iBase(iBase), m_iLength(iLength), m_fOwned(fOwned)
    {
    }
    ~DescriptorByteSource() override
    {
        if (m_fOwned)
            close(m_iDescriptor);
    }
    int64_t Size() override
    {
        // Asked afresh on each call, so growth of the file is seen. An explicit length can only
        // shorten the result.
        struct stat info;
        if (fstat(m_iDescriptor, &info) != 0 || info.st_size < m_iBase)
            return 0;
        int64_t iSize = info.st_size - m_iBase;
        return m_iLength >= 0 ? std::min(iSize, m_iLength) : iSize;
    }
    int64_t Read(void* pBuffer, int64_t iCount) override
    {
        if (m_iLength >= 0)
            iCount = std::min(iCount, m_iLength - m_iPosition);
        if (iCount <= 0)
            return 0;
        // pread leaves the descriptor's own offset alone, so the position is kept here: base 100
        // and position 20 read from byte 120. An error is reported as 0, just like the end of the
        // data.
        ssize_t iRead = pread(m_iDescriptor, pBuffer, static_cast<size_t>(iCount),
                              static_cast<off_t>(m_iBase + m_iPosition));
        if (iRead <= 0)
            return 0;
        m_iPosition += iRead;
        return iRead;
    }
    bool Seek(int64_t iOffset) override
    {
        // Positions past the end are accepted; a read there returns 0.
        if (iOffset < 0)
            return false;
        m_iPosition = iOffset;
        return true;
    }
    int64_t Tell() override { return m_iPosition; }

  private:
    int m_iDescriptor;
    int64_t m_iBase;
    int64_t m_iLength; // -1: to the end of the file
    bool m_fOwned;
    int64_t m_iPosition = 0;
};

sf_count_t VirtualLength(void* pUser)
{
    return static_cast<ByteSource*>(pUser)->Size();
}

// Turns the three kinds of seek into an absolute offset: -10 from the end of a 100-byte source is
// 90. A refused target gives -1 and leaves the position unchanged.
sf_count_t VirtualSeek(sf_count_t iOffset, int iWhence, void* pUser)
{
    auto* pSource = static_cast<ByteSource*>(pUser);
    int64_t iTarget = iOffset;
    if (iWhence == SEEK_CUR)
        iTarget += pSource->Tell();
    else if (iWhence == SEEK_END)
        iTarget += pSource->Size();
    if (!pSource->Seek(iTarget))
        return -1;
    return pSource->Tell();
}

sf_count_t VirtualRead(void* pBuffer, sf_count_t iCount, void* pUser)
{
    return static_cast<ByteSource*>(pUser)->Read(pBuffer, iCount);
}

// Fills the write entry of the callback table; files are opened for reading only.
sf_count_t VirtualWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t VirtualTell(void* pUser)
{
    return static_cast<ByteSource*>(pUser)->Tell();
}
} // namespace

std::unique_ptr<ByteSource> MakeMemoryByteSource(const void* pData, size_t uiSize)
{
    return std::make_unique<MemoryByteSource>(pData, uiSize);
}

std::unique_ptr<ByteSource> MakeDescriptorByteSource(int iDescriptor, int64_t iLength)
{
    // The window begins at the descriptor's current offset, so a sound inside a larger file can be
    // read by seeking there first. A descriptor that cannot seek, such as a pipe, gives null.
    off_t iBase = lseek(iDescriptor, 0, SEEK_CUR);
    if (iBase < 0)
        return nullptr;
    return std::make_unique<DescriptorByteSource>(iDescriptor, iBase, false,
                                                  iLength < 0 ? -1 : iLength);
}

std::unique_ptr<ByteSource> MakeHostFileByteSource(const char* zPath)
{
    FILE* pFile = std::fopen(zPath, "rb");
    if (!pFile)
        return nullptr;
    // fclose closes the original descriptor, so a duplicate is kept, and the source owns it.
    int iDescriptor = dup(fileno(pFile));
    std::fclose(pFile);
    if (iDescriptor < 0)
        return nullptr;
    return std::make_unique<DescriptorByteSource>(iDescriptor, 0, true);
}

// Returns null if there is no source, the format is not recognised, or the header has no usable
// channel count or rate. The source is consumed in each case.
std::unique_ptr<SoundDecoder> SoundDecoder::Open(std::unique_ptr<ByteSource> source)
{
    if (!source)
        return nullptr;
    static SF_VIRTUAL_IO io = {VirtualLength, VirtualSeek, VirtualRead, VirtualWrite, VirtualTell};
    std::unique_ptr<SoundDecoder> decoder(new SoundDecoder());
    // Stored before opening, because libsndfile calls back into it during the open and keeps the
    // pointer until it is closed.
    decoder->m_source = std::move(source);
    SF_INFO info;
    std::memset(&info, 0, sizeof(info));
    SNDFILE* pFile = sf_open_virtual(&io, SFM_READ, &info, decoder->m_source.get());
    if (!pFile)
        return nullptr;
    if (info.channels <= 0 || info.samplerate <= 0)
    {
        // m_pFile is not set yet, so the destructor would not close this handle.
        sf_close(pFile);
        return nullptr;
    }
    decoder->m_pFile = pFile;
    decoder->m_iChannels = info.channels;
    decoder->m_iRate = info.samplerate;
    // 0 stands for an unknown length, which ReadAll handles by reading in chunks.
    decoder->m_iFrames = info.frames > 0 && info.frames < SF_COUNT_MAX ? info.frames : 0;
    return decoder;
}

SoundDecoder::~SoundDecoder()
{
    // Runs before the members are destroyed, so m_source is still there if libsndfile uses it
    // while closing.
    if (m_pFile)
        sf_close(static_cast<SNDFILE*>(m_pFile));
}

// Counts frames, not samples: pOut needs uiFrames times the channel count. An error looks the same
// as the end, 0.
size_t SoundDecoder::ReadFrames(int16_t* pOut, size_t uiFrames)
{
    sf_count_t iRead =
        sf_readf_short(static_cast<SNDFILE*>(m_pFile), pOut, static_cast<sf_count_t>(uiFrames));
    return iRead > 0 ? static_cast<size_t>(iRead) : 0;
}

bool SoundDecoder::Rewind()
{
    return sf_seek(static_cast<SNDFILE*>(m_pFile), 0, SEEK_SET) == 0;
}

std::vector<int16_t> SoundDecoder::ReadAll()
{
    std::vector<int16_t> samples;
    // A known length is read in one go, up to a bound: the count comes from
    // the file's header, and a damaged one must not reserve memory that the
    // data cannot fill. The rest grows chunk by chunk.
    const size_t uiChannels = static_cast<size_t>(m_iChannels);
    // For stereo this is 2097152 / 2 = 1048576 frames. The lower bound matters for files with very
    // many channels, where the division would fall below a normal chunk.
    const size_t uiMostFramesAtOnce =
        std::max(READ_CHUNK_FRAMES, MAX_PRESIZED_SAMPLES / uiChannels);
    size_t uiChunkFrames = READ_CHUNK_FRAMES;
    // A header that says 1000 frames leads to a first read of 1001. It yields 1000, and the next
    // read returns 0 and ends the loop.
    if (m_iFrames > 0)
        uiChunkFrames = static_cast<size_t>(
            std::min<uint64_t>(static_cast<uint64_t>(m_iFrames) + 1, uiMostFramesAtOnce));
    size_t uiUsed = 0;
    for (;;)
    {
        samples.resize((uiUsed + uiChunkFrames) * m_iChannels);
        size_t uiRead = ReadFrames(samples.data() + uiUsed * m_iChannels, uiChunkFrames);
        uiUsed += uiRead;
        if (uiRead == 0)
            break;
        uiChunkFrames = READ_CHUNK_FRAMES;
    }
    // Cuts off the unused tail of the last chunk; a file without frames gives an empty vector.
    samples.resize(uiUsed * m_iChannels);
    return samples;
}

// The decoder lives only inside this call, so pData is not needed afterwards. If the data opens
// but holds no samples the result is false, although pOut already has the channel count and rate.
bool DecodeSoundImage(const void* pData, size_t uiSize, DecodedSound* pOut)
{
    if (!pData || uiSize == 0)
        return false;
    auto decoder = SoundDecoder::Open(MakeMemoryByteSource(pData, uiSize));
    if (!decoder)
        return false;
    pOut->iChannels = decoder->Channels();
    pOut->iRate = decoder->Rate();
    pOut->samples = decoder->ReadAll();
    return !pOut->samples.empty();
}
