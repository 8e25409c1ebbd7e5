#pragma once
// Binary streams. Input streams read bytes, output streams write them; both
// have a size, a position and a state (0 good, SR_STREAM_FAILED after a failed
// open, seek, read or write). The memory streams work over a caller's buffer
// (input) or a growing buffer of their own (output).
//
// Stream opener: the importers open every file through srIStreamOpener::open,
// which picks the opener registered for the file's extension (the "stream
// type", compared without regard to case) and otherwise reads the file from
// disk. The game registers its own opener for "tga" and "jpg".

#include "sr/srTypes.h"

#include <cstdio>
#include <vector>

inline constexpr INT32 SR_STREAM_FAILED = 1;
inline constexpr INT32 SR_SEEK_SET = 0;
inline constexpr INT32 SR_SEEK_CUR = 1;
inline constexpr INT32 SR_SEEK_END = 2;

class srBinStream
{
  public:
    virtual ~srBinStream() = default;
    // The stream's length in bytes; the default seeks to the end and back
    // (0 for a stream that cannot seek to its end).
    virtual INT64 getSize();
    virtual bool seek(INT64 position) = 0;
    // Direction SR_SEEK_SET or SR_SEEK_CUR; SR_SEEK_END for streams that know
    // their end (they override this); any other direction does nothing.
    virtual bool seek(INT64 offset, INT32 direction);
    virtual INT64 tell() = 0;

    INT32 getState() const { return m_iState; }
    void setState(INT32 state) { m_iState = state; }
    bool isGood() const { return m_iState == 0; }

  private:
    INT32 m_iState = 0;
};

class srBinIStream : public virtual srBinStream
{
  public:
    // The next byte (0 to 255), or -1 at the end or after a failure.
    virtual INT32 vget();
    // The number of bytes read: count, or 0 when the read fails or comes up short.
    virtual size_t read(void* buffer, size_t count) = 0;

    // Little-endian values; false (and the state failed) on a short read.
    bool readU8(UINT8& value);
    bool readU16(UINT16& value);
    bool readU32(UINT32& value);
    // Reads everything from the current position to the end.
    bool readAll(std::vector<UINT8>& out);
};

class srBinOStream : public virtual srBinStream
{
  public:
    // True when every byte was written.
    virtual bool write(const void* buffer, size_t count) = 0;
    bool writeU8(UINT8 value) { return write(&value, 1); }
    bool writeU16(UINT16 value);
    bool writeU32(UINT32 value);
};

class srBinIMStream : public srBinIStream
{
  public:
    // Reads the caller's buffer, which must outlive the stream.
    srBinIMStream(const void* data, size_t size);
    INT64 getSize() override { return static_cast<INT64>(m_size); }
    using srBinStream::seek;
    bool seek(INT64 position) override;
    bool seek(INT64 offset, INT32 direction) override;
    INT64 tell() override { return static_cast<INT64>(m_position); }
    size_t read(void* buffer, size_t count) override;

  private:
    const UINT8* m_pData;
    size_t m_size;
    size_t m_position = 0;
};

class srBinOMStream : public srBinOStream
{
  public:
    srBinOMStream() = default;
    INT64 getSize() override { return static_cast<INT64>(m_data.size()); }
    using srBinStream::seek;
    bool seek(INT64 position) override;
    INT64 tell() override { return static_cast<INT64>(m_position); }
    bool write(const void* buffer, size_t count) override;
    const UINT8* getBuffer() const { return m_data.data(); }
    const std::vector<UINT8>& getData() const { return m_data; }

  private:
    std::vector<UINT8> m_data;
    size_t m_position = 0;
};

// A disk file read through the C library.
class srBinIFStream : public srBinIStream
{
  public:
    explicit srBinIFStream(const char* path);
    ~srBinIFStream() override;
    INT64 getSize() override;
    using srBinStream::seek;
    bool seek(INT64 position) override;
    bool seek(INT64 offset, INT32 direction) override;
    INT64 tell() override;
    size_t read(void* buffer, size_t count) override;

  private:
    std::FILE* m_pFile = nullptr;
};

// A disk file written to a temporary name beside it and renamed over the
// target by commit, so a failed write leaves an old file whole.
class srBinOFStream : public srBinOStream
{
  public:
    explicit srBinOFStream(const char* path);
    ~srBinOFStream() override; // without commit, the temporary file is removed
    using srBinStream::seek;
    bool seek(INT64 position) override;
    INT64 tell() override;
    bool write(const void* buffer, size_t count) override;
    bool commit();

  private:
    std::FILE* m_pFile = nullptr;
    std::vector<char> m_path;
    std::vector<char> m_tempPath;
};

class srIStreamOpener
{
  public:
    // One way of opening input streams; registered per stream type.
    class Opener
    {
      public:
        virtual ~Opener() = default;
        // A new stream for the name (the caller deletes it), or null.
        virtual srBinIStream* open(const char* name) = 0;
        virtual const char* getName() const = 0;
    };

    // The opener is not owned; it must stay alive while registered.
    static void addStreamType(const char* type, Opener* opener);
    static void removeStreamType(const char* type);
    static void removeAll();
    static Opener* findOpener(const char* type);
    // Opens a stream through the opener of the name's extension, or from disk.
    // The result may be in the failed state; null only when nothing could be made.
    static srBinIStream* open(const char* name);
};
