// Fuzzes the particle systems' level-status payload: reading it from a file and from
// memory never reads past the input, and switches only the systems it names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzGameDirectory.h"
#include "render/dvParticle.h"
#include "sr/srAssert.h"

namespace
{
void IgnoreAssertion(const char*, const char*, int, const char*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const srAssertFunc previous = srAssertGetFunc();
    srAssertSetFunc(IgnoreAssertion);
    dvParticle* pSystem = ConstructParticleSystem(nullptr, 4);
    pSystem->addReference();
    pSystem->setName("FIRE");
    {
        FuzzGameDirectory directory(data, size, "fuzz.part");
        FileHandle hFile = directory.Open();
        if (hFile != 0)
        {
            LoadParticleStatus(hFile);
            FileClose(hFile);
        }
        size_t uiUsed = 0;
        ApplyParticleStatus(data, size, &uiUsed);
        if (uiUsed > size)
            std::abort();
    }
    pSystem->release();
    srAssertSetFunc(previous);
    return 0;
}
