// Runs a harness over files instead of under libFuzzer: every regular file
// of the folders (or the files) named on the command line, in name order.
// The test build uses it so that each harness keeps building and its seed
// corpus and regression cases stay clean under the sanitizers.
//
// Each input is also held to a budget: the heap it holds at once may grow by
// no more than a floor plus a share proportional to its size, and it may
// spend no more than a second of processor time. A reader that sizes a
// buffer or a loop from a header its data does not back fails here even on a
// machine large enough to grant the allocation.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize);

// The sanitizers' allocator interface; absent from a build without them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                          void (*)(const volatile void*))
    __attribute__((weak));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void*) __attribute__((weak));

// A single request beyond this dies inside the allocator, before the machine
// has to find the memory; the budget below is the finer check.
extern "C" const char* __asan_default_options()
{
    return "max_allocation_size_mb=2048";
}

namespace
{
constexpr int64_t MEMORY_FLOOR = 64ll << 20;
constexpr int64_t MEMORY_PER_INPUT_BYTE = 1024;
constexpr long TIME_LIMIT_SECONDS = 1;
constexpr size_t MESSAGE_SIZE = 1024;

std::atomic<int64_t> s_live{0};
std::atomic<int64_t> s_limit{INT64_MAX};
std::atomic<int64_t> s_peak{0};
// Written before each input, so that the hooks need not allocate to say
// which input broke its budget.
char s_memoryMessage[MESSAGE_SIZE];
char s_timeMessage[MESSAGE_SIZE];

// No stack trace: the hook runs inside the allocator, where printing one
// deadlocks; run the input under a debugger to see where it allocates.
[[noreturn]] void Fail(const char* zMessage)
{
    ssize_t written = write(STDERR_FILENO, zMessage, strlen(zMessage));
    (void)written;
    _exit(1);
}

void OnMalloc(const volatile void*, size_t uiSize)
{
    int64_t live = s_live.fetch_add(int64_t(uiSize), std::memory_order_relaxed) + int64_t(uiSize);
    if (live > s_peak.load(std::memory_order_relaxed))
        s_peak.store(live, std::memory_order_relaxed);
    if (live > s_limit.load(std::memory_order_relaxed))
        Fail(s_memoryMessage);
}

void OnFree(const volatile void* p)
{
    if (p)
        s_live.fetch_sub(int64_t(__sanitizer_get_allocated_size(p)), std::memory_order_relaxed);
}

void OnTimeOut(int)
{
    Fail(s_timeMessage);
}

bool InstallHooks()
{
    return __sanitizer_install_malloc_and_free_hooks && __sanitizer_get_allocated_size &&
           __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
}

int64_t MemoryBudget(size_t uiSize)
{
    return MEMORY_FLOOR + MEMORY_PER_INPUT_BYTE * int64_t(uiSize);
}

// The measure of what one input did, for the summary.
struct Usage
{
    int64_t peakBytes = 0;
    double seconds = 0;
};

// Without the sanitizers' hooks the address space is limited instead: the
// budget on top of what the process has mapped so far.
class AddressSpaceLimit
{
  public:
    explicit AddressSpaceLimit(int64_t budget)
    {
        getrlimit(RLIMIT_AS, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = std::min<rlim_t>(m_saved.rlim_max, rlim_t(MappedBytes() + budget));
        setrlimit(RLIMIT_AS, &limit);
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &m_saved); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

  private:
    static int64_t MappedBytes()
    {
        long pages = 0;
        if (FILE* pFile = std::fopen("/proc/self/statm", "r"))
        {
            if (std::fscanf(pFile, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(pFile);
        }
        return int64_t(pages) * sysconf(_SC_PAGESIZE);
    }
    rlimit m_saved{};
};

void SetProcessorTimer(long lSeconds)
{
    itimerval timer{};
    timer.it_value.tv_sec = lSeconds;
    setitimer(ITIMER_PROF, &timer, nullptr);
}

Usage RunBounded(const char* zName, const uint8_t* pData, size_t uiSize, bool fHooked)
{
    int64_t budget = MemoryBudget(uiSize);
    std::snprintf(s_memoryMessage, MESSAGE_SIZE,
                  "%s: the heap grew by more than %lld MB for an input of %zu bytes\n", zName,
                  static_cast<long long>(budget >> 20), uiSize);
    std::snprintf(s_timeMessage, MESSAGE_SIZE, "%s: ran longer than %ld s of processor time\n",
                  zName, TIME_LIMIT_SECONDS);
    int64_t start = s_live.load();
    s_peak.store(start);
    s_limit.store(start + budget);
    auto began = std::chrono::steady_clock::now();
    SetProcessorTimer(TIME_LIMIT_SECONDS);
    if (fHooked)
        LLVMFuzzerTestOneInput(pData, uiSize);
    else
    {
        AddressSpaceLimit limit(budget);
        LLVMFuzzerTestOneInput(pData, uiSize);
    }
    SetProcessorTimer(0);
    s_limit.store(INT64_MAX);
    Usage usage;
    usage.peakBytes = s_peak.load() - start;
    usage.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return usage;
}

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
    std::signal(SIGPROF, OnTimeOut);
    bool fHooked = InstallHooks();
    size_t uiRun = 0;
    Usage most;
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
            Usage usage = RunBounded(input.c_str(), exact.empty() ? &s_empty : exact.data(),
                                     exact.size(), fHooked);
            if (usage.peakBytes >= most.peakBytes)
                most.peakBytes = usage.peakBytes, mostMemory = input.filename();
            if (usage.seconds >= most.seconds)
                most.seconds = usage.seconds, mostTime = input.filename();
            ++uiRun;
        }
    // An empty input, as libFuzzer always tries first.
    static const uint8_t s_empty = 0;
    RunBounded("the empty input", &s_empty, 0, fHooked);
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
