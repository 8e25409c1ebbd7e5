#pragma once
// The library's binary input stream over the game's file manager, so that
// the library's image importers read textures from the library files exactly
// like loose files. Registered for the stream types "jpg" and "tga".

#include "platform/FileManager.h"
#include "sr/srStream.h"

class dvBinIStream : public srBinIStream
{
  public:
    // Opens the file for reading, with every '/' of the name turned into '\'.
    // The stream is in the failed state when the file does not open.
    explicit dvBinIStream(const char* zName);
    ~dvBinIStream() override;
    dvBinIStream(const dvBinIStream&) = delete;
    dvBinIStream& operator=(const dvBinIStream&) = delete;

    using srBinStream::seek;
    bool seek(INT64 position) override;
    // Directions SR_SEEK_SET, SR_SEEK_CUR and SR_SEEK_END; others do nothing.
    bool seek(INT64 offset, INT32 direction) override;
    INT64 tell() override;
    size_t read(void* buffer, size_t count) override;

    FileHandle GetFileHandle() const { return m_hFile; }

  private:
    FileHandle m_hFile = 0;
};

// Loads the importer extensions "JPEGImporter" and "TargaImporter" and
// registers the opener of dvBinIStream for the stream types "jpg" and "tga".
void RegisterTextureStreams();
// The opener registered by RegisterTextureStreams.
srIStreamOpener::Opener* GetTextureStreamOpener();
