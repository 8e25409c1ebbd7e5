// Fuzzes the stored form of bit arrays; an array that loads must store and
// load again to the same words.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzGameDirectory.h"
#include "sr/srAssert.h"
#include "world/BitArray.h"

namespace
{
void IgnoreAssertion(const char*, const char*, int, const char*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Kept so that the handler found on entry is restored once the inner block has destroyed its
    // arrays and directories.
    const srAssertFunc previous = srAssertGetFunc();
    srAssertSetFunc(IgnoreAssertion);
    {
        FuzzGameDirectory directory(data, size, "fuzz.bits");
        FileHandle hFile = directory.Open();
        // The starting sizes, 5 here and 1 for the second array, differ on purpose: a Load that
        // kept the constructed size would show up in the NumBits comparison.
        BitArray bits(5);
        const bool fLoaded = hFile != 0 && bits.Load(hFile);
        if (hFile != 0)
            FileClose(hFile);
        if (fLoaded)
        {
            std::vector<UINT8> stored;
            if (!bits.SaveToBytes(stored))
                std::abort();
            FuzzGameDirectory again(stored.data(), stored.size(), "fuzz2.bits");
            FileHandle hAgain = again.Open();
            BitArray back(1);
            // The order of the tests matters: memcmp takes its length from the first array alone,
            // so the bit counts must already be known to match.
            if (hAgain == 0 || !back.Load(hAgain) || back.NumBits() != bits.NumBits() ||
                std::memcmp(back.Words(), bits.Words(), bits.NumWords() * sizeof(UINT32)) != 0)
                std::abort();
            FileClose(hAgain);
        }
    }
    srAssertSetFunc(previous);
    return 0;
}
