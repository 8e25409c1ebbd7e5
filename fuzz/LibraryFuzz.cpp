// Library files (.dvl): the header and directory checks when the database
// opens the first fixed library, then every file of it read to its end
// through the file manager, with a seek back and a second read, and the
// listing of its folder.

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/FileManager.h"
#include "platform/Library.h"

namespace
{
constexpr const char* LIBRARY_PATH = "Data\\Data.dvl";
constexpr UINT32 READ_BLOCK = 4096;

void ReadWholeFile(const std::string& gamePath)
{
    FileHandle handle = FileOpen(gamePath.c_str(), FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (handle == 0)
        return;
    std::vector<UINT8> block(READ_BLOCK);
    UINT32 uiRead = 0;
    while (FileRead(handle, block.data(), READ_BLOCK, &uiRead) && uiRead == READ_BLOCK)
    {
    }
    FileSeek(handle, 0, FILE_SEEK_FROM_START);
    FileRead(handle, block.data(), 16, &uiRead);
    FileGetSize(handle);
    FileClose(handle);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    fuzz::WriteGameFile(LIBRARY_PATH, pData, uiSize);
    if (InitializeFileDatabase())
    {
        const LibraryRecord* pRecord = GetLibraryRecord(0);
        if (pRecord != nullptr && pRecord->fOpen)
        {
            std::vector<std::string> names;
            for (const LibraryEntry& entry : pRecord->directory)
                names.push_back(pRecord->zPathPrefix + entry.zName);
            for (const std::string& name : names)
                ReadWholeFile(name);
            // The listing a file chooser makes of the library's folder.
            FindLibraryFileNames("Data\\*.*");
        }
    }
    ShutdownFileDatabase();
    fuzz::RemoveGameFile(LIBRARY_PATH);
    return 0;
}
