// Fuzzes the script text reader. Every stored line and label is then read
// back the way the monster script stepper and the playlist player read
// them, and the script is copied and cleared.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzGameDirectory.h"
#include "FuzzSupport.h"
#include "objects/dvScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::QuietFailures();
    FuzzGameDirectory directory(data, size, "script.msf");
    dvScript script;
    if (!script.LoadFile("script.msf"))
        return 0;
    for (INT32 i = 0; i < script.LineCount(); ++i)
    {
        const char* zText = script.LineText(i);
        if (zText == nullptr || std::strlen(zText) >= SCRIPT_LINE_SIZE || script.LineNumber(i) < 1)
            std::abort();
    }
    for (INT32 i = 0; i < script.LabelCount(); ++i)
    {
        const INT32 iLine = script.FindLabel(script.Label(i)->acName);
        if (iLine < 0 || iLine > script.LineCount())
            std::abort();
    }
    srClass* pCopy = script.vCopy();
    if (pCopy == nullptr ||
        static_cast<dvScript*>(pCopy)->LineCount() != script.LineCount())
        std::abort();
    delete pCopy;
    script.Clear();
    return 0;
}
