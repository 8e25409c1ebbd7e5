// The main of every harness built with libFuzzer: libFuzzer as a library,
// so that each input it runs is held to the budget of FuzzBudget.h as the
// file driver holds the seeds to it.

#include <cstddef>
#include <cstdint>

#include "FuzzBudget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize);
extern "C" int LLVMFuzzerRunDriver(int* pArgc, char*** pArgv,
                                   int (*pCallback)(const uint8_t* pData, size_t uiSize));

namespace
{
int RunBudgeted(const uint8_t* pData, size_t uiSize)
{
    fuzz::RunWithinBudget(LLVMFuzzerTestOneInput, nullptr, pData, uiSize);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return LLVMFuzzerRunDriver(&argc, &argv, RunBudgeted);
}
