#pragma once
// The readers of the image formats, shared by the image-file sources. Not
// for use outside the image module.

#include "platform/ImageFile.h"

// Bytes to read an image from: a file of the file manager or a memory block.
class ImageSource
{
  public:
    virtual ~ImageSource() = default;
    // False, reading nothing, when fewer than uiCount bytes remain.
    virtual bool Read(void* pBuffer, UINT32 uiCount) = 0;
    virtual bool Skip(UINT32 uiCount) = 0;
    virtual UINT32 Remaining() const = 0;
};

class MemoryImageSource : public ImageSource
{
  public:
    MemoryImageSource(const UINT8* pBytes, UINT32 uiSize) : m_pBytes(pBytes), m_uiSize(uiSize) {}
    bool Read(void* pBuffer, UINT32 uiCount) override;
    bool Skip(UINT32 uiCount) override;
    UINT32 Remaining() const override { return m_uiSize - m_uiPosition; }

  private:
    const UINT8* m_pBytes;
    UINT32 m_uiSize;
    UINT32 m_uiPosition = 0;
};

// The type that a file name's extension gives, IMAGE_TYPE_UNKNOWN for none.
// Writes the name as it is to be opened (".PCX" added when it has no dot);
// false when the name does not fit.
bool ImageNameAndType(const char* zName, char* zOpenName, UINT32* puiType);

Image* CreateImageRecord(const char* zName, UINT32 uiType);
Image* ReadImage(const char* zName, UINT32 uiType, ImageSource& source, UINT16 fLoadFlags);

bool ReadDvciImage(Image* pImage, ImageSource& source, UINT16 fLoadFlags);
bool ReadPcxImage(Image* pImage, ImageSource& source, UINT16 fLoadFlags);
bool ReadTargaImage(Image* pImage, ImageSource& source, UINT16 fLoadFlags);

// Little-endian fields of a header block.
inline UINT16 ReadLE16(const UINT8* p)
{
    return static_cast<UINT16>(p[0] | (p[1] << 8));
}
inline UINT32 ReadLE32(const UINT8* p)
{
    return static_cast<UINT32>(p[0]) | (static_cast<UINT32>(p[1]) << 8) |
           (static_cast<UINT32>(p[2]) << 16) | (static_cast<UINT32>(p[3]) << 24);
}
