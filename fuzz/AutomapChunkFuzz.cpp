// Fuzzes the "AUTO" chunk of the level status for a level of 40 cells; a
// chunk that loads must save and load again to the same explored cells and
// notes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzGameDirectory.h"
#include "platform/LittleEndian.h"
#include "screens/AutomapData.h"
#include "sr/srAssert.h"

namespace
{
// An input whose explored bits number other than 40 may load, but it skips the round trip, because
// Take reads exactly this many bits.
constexpr UINT32 CELLS = 40;

void IgnoreAssertion(const char*, const char*, int, const char*) {}

// Builds a fixed cells file of 8 + 40 * 4 = 168 bytes: the size's float bits, the cell count, then
// one 32-bit value per cell. None of it comes from the fuzz input, so a failure here aborts.
void LoadLevelCells()
{
    std::vector<UINT8> bytes(8 + CELLS * 4);
    const float flSize = 2000.0f;
    UINT32 uiSize = 0;
    std::memcpy(&uiSize, &flSize, 4);
    PutLE32(&bytes[0], uiSize);
    PutLE32(&bytes[4], CELLS);
    for (UINT32 i = 0; i < CELLS; ++i)
        PutLE32(&bytes[8 + i * 4], i * 7);
    FuzzGameDirectory cells(bytes.data(), bytes.size(), "cells.bin");
    FileHandle hFile = cells.Open();
    if (hFile == 0 || ReadAutomapCells(hFile) == 0)
        std::abort();
    FileClose(hFile);
}

struct Snapshot
{
    std::vector<bool> bits;
    std::vector<AutomapNote> notes;
};

// Copies the notes by value, so the snapshot stays usable after a later load replaces the live
// ones.
Snapshot Take()
{
    Snapshot s;
    for (UINT32 i = 0; i < CELLS; ++i)
        s.bits.push_back(GetAutomapExploredBits()->Test(i));
    for (const auto& pNote : GetAutomapNotes())
        s.notes.push_back(*pNote);
    return s;
}

// The counts are compared first, which keeps the index into b.notes in range. Notes then compare
// byte by byte and in order, so the same notes reordered count as different.
bool Same(const Snapshot& a, const Snapshot& b)
{
    if (a.bits != b.bits || a.notes.size() != b.notes.size())
        return false;
    for (size_t i = 0; i < a.notes.size(); ++i)
    {
        if (std::memcmp(&a.notes[i], &b.notes[i], sizeof(AutomapNote)) != 0)
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const srAssertFunc previous = srAssertGetFunc();
    srAssertSetFunc(IgnoreAssertion);
    LoadLevelCells();
    bool fLoaded = false;
    {
        FuzzGameDirectory directory(data, size, "fuzz.auto");
        FileHandle hFile = directory.Open();
        fLoaded = hFile != 0 && LoadAutomapData(hFile) != 0;
        if (hFile != 0)
            FileClose(hFile);
    }
    if (fLoaded && GetAutomapExploredBits()->NumBits() == CELLS)
    {
        const Snapshot before = Take();
        {
            FuzzGameDirectory out(nullptr, 0, "out.auto");
            FileHandle hOut = FileOpen("out.auto", FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
            if (hOut == 0 || SaveAutomapData(hOut) == 0)
                std::abort();
            FileClose(hOut);
            // The cells are read afresh so that the second load starts from the same level data as
            // the first.
            LoadLevelCells();
            FileHandle hIn = out.Open();
            if (hIn == 0 || LoadAutomapData(hIn) == 0 || !Same(before, Take()))
                std::abort();
            FileClose(hIn);
        }
    }
    // Runs after a failed load too, and before the assertion handler is put back.
    FreeAutomapData();
    srAssertSetFunc(previous);
    return 0;
}
