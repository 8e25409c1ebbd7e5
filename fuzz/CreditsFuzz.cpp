// Fuzzes the credits file's reader and the line table it builds: every kept
// line must be of a kind with its height, and its texts within the line's
// buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzGameDirectory.h"
#include "screens/Credits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzGameDirectory directory(data, size, "Credits.txt");
    const std::vector<CreditLine> lines = ReadCreditLines("Credits.txt");
    for (const CreditLine& line : lines)
    {
        if (line.iHeight != 20 && line.iHeight != 25)
            std::abort();
        if (line.text.size() + line.right.size() >= CREDITS_LINE_SIZE)
            std::abort();
        if (line.kind == CreditKind::Blank && !line.text.empty())
            std::abort();
    }
    return 0;
}
