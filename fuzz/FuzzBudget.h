#pragma once
// The budget every harness input is held to, under libFuzzer and under the
// file driver alike: the heap it holds at once may grow by no more than a
// floor plus a share proportional to its size, and it may spend no more
// than a second of processor time. A reader that sizes a buffer or a loop
// from a header its data does not back breaks it even on a machine large
// enough to grant the allocation. A breach says which limit and aborts, so
// that libFuzzer keeps the input as a finding.

#include <cstddef>
#include <cstdint>

namespace fuzz
{
using Harness = int (*)(const uint8_t* pData, size_t uiSize);

// What one input used, for the driver's summary.
struct Usage
{
    int64_t peakBytes = 0;
    double seconds = 0;
};

// Installs the allocation hooks (once); false when the build has no
// sanitizer allocator, in which case the address space is limited instead.
bool InstallBudgetHooks();

// Runs the harness on one input within the budget. zName names the input in
// a breach's message (null: "the input").
Usage RunWithinBudget(Harness harness, const char* zName, const uint8_t* pData, size_t uiSize);
} // namespace fuzz
