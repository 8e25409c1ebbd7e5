#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "fixtures/ServiceFakes.h"
#include "platform/DebugOutput.h"
#include "platform/Fatal.h"
#include "platform/FileManager.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"

namespace fuzz
{
namespace
{
std::filesystem::path s_root;

void RemoveRoot()
{
    std::error_code error;
    if (!s_root.empty())
        std::filesystem::remove_all(s_root, error);
}

std::filesystem::path HostPath(const std::string& gamePath)
{
    std::string relative = gamePath;
    for (char& c : relative)
        if (c == '\\')
            c = '/';
    return std::filesystem::path(GameDirectory()) / relative;
}

void IgnoreAssertion(const char*, const char*, int, const char*) {}

[[noreturn]] void ThrowFatal(const char* zText)
{
    throw FatalError{zText ? zText : ""};
}

void DropLine(const char*, void*) {}
} // namespace

const std::string& GameDirectory()
{
    static const std::string s_path = []
    {
        std::filesystem::path base = std::filesystem::temp_directory_path();
        s_root = base / ("kar8-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(s_root);
        std::atexit(RemoveRoot);
        SetGameDirectory(s_root.string().c_str());
        return s_root.string();
    }();
    return s_path;
}

std::string WriteGameFile(const std::string& gamePath, const uint8_t* pData, size_t uiSize)
{
    const std::filesystem::path path = HostPath(gamePath);
    std::filesystem::create_directories(path.parent_path());
    // A new file each time: rewriting one in place makes the file system
    // flush it on close, which takes milliseconds.
    std::error_code error;
    std::filesystem::remove(path, error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(pData), static_cast<std::streamsize>(uiSize));
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
        std::abort();
    }
    return path.string();
}

void RemoveGameFile(const std::string& gamePath)
{
    std::error_code error;
    std::filesystem::remove(HostPath(gamePath), error);
}

// Every harness: what it does not register, and the seams it does not set,
// answer none, false or 0, so that a reader is fuzzed with what the game does
// next as far as the harness builds it.
struct HarnessStandIns
{
    HarnessStandIns()
    {
        SetMissingServiceHandler([](const char* zInterface) { return Fakes().Answer(zInterface); });
        SetMissingSeamHandler([](const char*) {});
    }
    static fixtures::UnregisteredServiceFakes& Fakes()
    {
        static fixtures::UnregisteredServiceFakes s_fakes{nullptr};
        return s_fakes;
    }
} s_harnessStandIns;

void QuietFailures()
{
    static const bool s_installed = []
    {
        srAssertSetFunc(IgnoreAssertion);
        SetFatalErrorHandler(ThrowFatal);
        SetDebugOutputSink(DropLine, nullptr);
        return true;
    }();
    (void)s_installed;
}
} // namespace fuzz
