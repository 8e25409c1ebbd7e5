#include "FuzzBudget.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

// The sanitizers' allocator interface; absent from a build without them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                          void (*)(const volatile void*))
    __attribute__((weak));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void*) __attribute__((weak));

// A single request beyond this dies inside the allocator, before the machine
// has to find the memory; the budget is the finer check.
extern "C" const char* __asan_default_options()
{
    return "max_allocation_size_mb=2048";
}

namespace fuzz
{
namespace
{
constexpr int64_t MEMORY_FLOOR = 64ll << 20;
constexpr int64_t MEMORY_PER_INPUT_BYTE = 1024;
constexpr long TIME_LIMIT_SECONDS = 1;
constexpr size_t MESSAGE_SIZE = 1024;

std::atomic<int64_t> s_live{0};
std::atomic<int64_t> s_limit{INT64_MAX};
std::atomic<int64_t> s_peak{0};
std::atomic<bool> s_failed{false};
// Written before each input, so that the hooks need not allocate to say
// which input broke its budget.
char s_memoryMessage[MESSAGE_SIZE];
char s_timeMessage[MESSAGE_SIZE];

// abort() rather than exit: libFuzzer's handler of the signal writes the
// input out as a finding. Only the first breach speaks; what the handler
// allocates afterwards is not held to the budget.
void Fail(const char* zMessage)
{
    if (s_failed.exchange(true))
        return;
    s_limit.store(INT64_MAX);
    ssize_t written = write(STDERR_FILENO, zMessage, strlen(zMessage));
    (void)written;
    std::abort();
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

int64_t MemoryBudget(size_t uiSize)
{
    return MEMORY_FLOOR + MEMORY_PER_INPUT_BYTE * int64_t(uiSize);
}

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

bool s_fHooked = false;
} // namespace

bool InstallBudgetHooks()
{
    static const bool s_fInstalled = []
    {
        std::signal(SIGPROF, OnTimeOut);
        s_fHooked = __sanitizer_install_malloc_and_free_hooks && __sanitizer_get_allocated_size &&
                    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
        return true;
    }();
    (void)s_fInstalled;
    return s_fHooked;
}

Usage RunWithinBudget(Harness harness, const char* zName, const uint8_t* pData, size_t uiSize)
{
    const bool fHooked = InstallBudgetHooks();
    if (zName == nullptr)
        zName = "the input";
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
        harness(pData, uiSize);
    else
    {
        AddressSpaceLimit limit(budget);
        harness(pData, uiSize);
    }
    SetProcessorTimer(0);
    s_limit.store(INT64_MAX);
    Usage usage;
    usage.peakBytes = s_peak.load() - start;
    usage.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return usage;
}
} // namespace fuzz
