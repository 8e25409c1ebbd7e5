// Fuzzes the editor level reader, and the processed level writer on every
// level the reader accepts.
#include <cstddef>
#include <cstdint>

#include "FuzzGameDirectory.h"
#include "compiler/LevelFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzGameDirectory directory(data, size, "fuzz.lvl");
    FileHandle hLevel = directory.Open();
    if (hLevel == 0)
        return 0;
    std::unique_ptr<LevelRecord> pLevel = ReadLevelFile(hLevel);
    if (pLevel)
    {
        // No sub-meshes are made here; the writer then writes every section.
        pLevel->uiSubMeshCount = 0;
        FileHandle hOut = FileOpen("fuzz.pvl", FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
        if (hOut != 0)
        {
            WritePVLFile(hOut, hLevel, std::move(pLevel));
            FileClose(hOut);
        }
    }
    FileClose(hLevel);
    return 0;
}
