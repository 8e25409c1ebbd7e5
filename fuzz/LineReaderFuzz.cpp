// Fuzzes both text line readers. The first byte picks the reader (bit 0:
// 16-bit), the second the buffer capacity; the rest is the file. Every line
// must end inside its buffer, and the readers must reach the end of the file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzGameDirectory.h"
#include "game/ReadFileLine.h"

namespace
{
constexpr size_t HEADER_SIZE = 2;
constexpr size_t GUARD_UNITS = 4;

template <typename Unit, typename Reader>
void ReadEveryLine(FileHandle hFile, INT32 iCapacity, size_t fileSize, Reader read)
{
    std::vector<Unit> buffer(static_cast<size_t>(iCapacity) + GUARD_UNITS, Unit(0x55));
    UINT8 fMore = 1;
    // Each call consumes a byte or clears the flag, so this many calls end it.
    for (size_t calls = 0; fMore != 0; ++calls)
    {
        if (calls > fileSize + 1)
            __builtin_trap();
        read(hFile, buffer.data(), iCapacity, &fMore);
        size_t length = 0;
        while (length < static_cast<size_t>(iCapacity) && buffer[length] != 0)
            ++length;
        if (length >= static_cast<size_t>(iCapacity) || buffer[iCapacity] != Unit(0x55))
            __builtin_trap();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < HEADER_SIZE)
        return 0;
    bool fWide = (data[0] & 1) != 0;
    INT32 iCapacity = 2 + data[1];
    FuzzGameDirectory directory(data + HEADER_SIZE, size - HEADER_SIZE, "fuzz.txt");
    FileHandle hFile = directory.Open();
    if (hFile == 0)
        return 0;
    if (fWide)
        ReadEveryLine<WCHAR16>(hFile, iCapacity, size, &ReadFileLineWide);
    else
        ReadEveryLine<char>(hFile, iCapacity, size, &ReadFileLine);
    FileClose(hFile);
    return 0;
}
