// Runs a harness over files instead of under libFuzzer: every regular file
// of the folders (or the files) named on the command line, in name order.
// The test build uses it so that each harness keeps building and its seed
// corpus and regression cases stay clean under the sanitizers.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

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

bool RunOne(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A copy of exactly the input's size, so that reading past it is caught.
    std::vector<uint8_t> exact(bytes);
    static const uint8_t s_empty = 0;
    LLVMFuzzerTestOneInput(exact.empty() ? &s_empty : exact.data(), exact.size());
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    size_t uiRun = 0;
    for (int i = 1; i < argc; ++i)
        for (const auto& input : InputsOf(argv[i]))
        {
            if (!RunOne(input))
                return 1;
            ++uiRun;
        }
    // An empty input, as libFuzzer always tries first.
    static const uint8_t s_empty = 0;
    LLVMFuzzerTestOneInput(&s_empty, 0);
    std::printf("%zu inputs run\n", uiRun);
    if (uiRun == 0)
    {
        std::fprintf(stderr, "no inputs: the seed corpus is missing\n");
        return 1;
    }
    return 0;
}
