// Loading images through the file manager, so that an image may lie on disk
// or inside a library file.

#include "platform/FileManager.h"
#include "platform/ImageFile.h"
#include "platform/ImageReaders.h"

namespace
{
// Reads an image from an open file, counting down the bytes left so that a reader cannot go past
// the end. It borrows the handle and never closes it.
class FileImageSource : public ImageSource
{
  public:
    explicit FileImageSource(FileHandle handle) : m_handle(handle)
    {
        // Counting starts at the current position, not at the start of the file: size 1000 at
        // position 200 leaves 800. A negative position, or one beyond the size, leaves 0, so the
        // subtraction cannot wrap.
        UINT32 uiSize = FileGetSize(handle);
        INT32 iPosition = FileGetPos(handle);
        m_uiRemaining = (iPosition >= 0 && static_cast<UINT32>(iPosition) <= uiSize)
                            ? uiSize - static_cast<UINT32>(iPosition)
                            : 0;
    }
    bool Read(void* pBuffer, UINT32 uiCount) override
    {
        if (uiCount > m_uiRemaining)
        {
            return false;
        }
        if (uiCount > 0 && !FileRead(m_handle, pBuffer, uiCount, nullptr))
        {
            // After a failed read the file position is uncertain. Setting the count to zero makes
            // later requests for data fail instead of returning bytes from the wrong place.
            m_uiRemaining = 0;
            return false;
        }
        m_uiRemaining -= uiCount;
        return true;
    }
    bool Skip(UINT32 uiCount) override
    {
        if (uiCount > m_uiRemaining)
        {
            return false;
        }
        if (uiCount > 0 && !FileSeek(m_handle, static_cast<INT32>(uiCount), FILE_SEEK_FROM_CURRENT))
        {
            m_uiRemaining = 0;
            return false;
        }
        m_uiRemaining -= uiCount;
        return true;
    }
    UINT32 Remaining() const override { return m_uiRemaining; }

  private:
    FileHandle m_handle;
    UINT32 m_uiRemaining = 0;
};
} // namespace

Image* LoadImageFile(const char* zFileName, UINT16 fLoadFlags)
{
    char zName[IMAGE_FILE_NAME_SIZE];
    UINT32 uiType = IMAGE_TYPE_UNKNOWN;
    // An unknown type is turned away before the file is touched.
    if (!ImageNameAndType(zFileName, zName, &uiType) || uiType == IMAGE_TYPE_UNKNOWN)
    {
        return nullptr;
    }
    if (!FileExists(zName))
    {
        return nullptr;
    }
    FileHandle handle = FileOpen(zName, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (handle == 0)
    {
        return nullptr;
    }
    FileImageSource source(handle);
    Image* pImage = ReadImage(zName, uiType, source, fLoadFlags);
    // Reached whether or not the reader succeeded, and only after ReadImage is done with the
    // source that uses this handle.
    FileClose(handle);
    return pImage;
}
