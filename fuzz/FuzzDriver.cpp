// Runs a harness over files instead of under libFuzzer: every regular file
// of the folders (or the files) named on the command line, in name order,
// each within the budget of FuzzBudget.h. Builds without libFuzzer (gcc) use
// it so that each harness keeps building and its seed corpus and regression
// cases stay clean.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "FuzzBudget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize);

namespace
{
std::vector<std::filesystem::path> InputsOf(const std::filesystem::path& path)
{
    std::vector<std::filesystem::path> inputs;
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error))
        inputs.push_back(path);
    else if (std::filesystem::is_directory(path, error))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path, error))
            if (entry.is_regular_file())
                inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

bool ReadInput(const std::filesystem::path& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    size_t uiRun = 0;
    fuzz::Usage most;
    std::filesystem::path mostMemory, mostTime;
    for (int i = 1; i < argc; ++i)
        for (const auto& input : InputsOf(argv[i]))
        {
            std::vector<uint8_t> bytes;
            if (!ReadInput(input, bytes))
                return 1;
            // A copy of exactly the input's size, so that reading past it is caught.
            std::vector<uint8_t> exact(bytes);
            static const uint8_t s_empty = 0;
            fuzz::Usage usage =
                fuzz::RunWithinBudget(LLVMFuzzerTestOneInput, input.c_str(),
                                      exact.empty() ? &s_empty : exact.data(), exact.size());
            if (usage.peakBytes >= most.peakBytes)
                most.peakBytes = usage.peakBytes, mostMemory = input.filename();
            if (usage.seconds >= most.seconds)
                most.seconds = usage.seconds, mostTime = input.filename();
            ++uiRun;
        }
    // An empty input, as libFuzzer always tries first.
    static const uint8_t s_empty = 0;
    fuzz::RunWithinBudget(LLVMFuzzerTestOneInput, "the empty input", &s_empty, 0);
    std::printf("%zu inputs run; most heap %.1f MB (%s), longest %.3f s (%s)\n", uiRun,
                double(most.peakBytes) / (1 << 20), mostMemory.c_str(), most.seconds,
                mostTime.c_str());
    if (uiRun == 0)
    {
        std::fprintf(stderr, "no inputs: the seed corpus is missing\n");
        return 1;
    }
    return 0;
}
