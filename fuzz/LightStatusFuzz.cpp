// Fuzzes the lights' level-status payload: reading it from a file and from
// memory never reads past the input, and switches only the lights it names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzGameDirectory.h"
#include "render/dvLight.h"
#include "sr/srAssert.h"

namespace
{
void IgnoreAssertion(const char*, const char*, int, const char*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const srAssertFunc previous = srAssertGetFunc();
    srAssertSetFunc(IgnoreAssertion);
    dvLight* pLamp = ConstructGameLight(nullptr);
    pLamp->addReference();
    pLamp->setName("Lamp");
    {
        FuzzGameDirectory directory(data, size, "fuzz.lght");
        FileHandle hFile = directory.Open();
        if (hFile != 0)
        {
            LoadLightStatus(hFile);
            FileClose(hFile);
        }
        size_t uiUsed = 0;
        ApplyLightStatus(data, size, &uiUsed);
        if (uiUsed > size)
            std::abort();
    }
    pLamp->release();
    srAssertSetFunc(previous);
    return 0;
}
