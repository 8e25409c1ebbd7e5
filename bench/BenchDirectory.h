#pragma once
// A fresh directory of one benchmark run under the system's temporary
// directory (TMPDIR when set), so that runs side by side never share files.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

// Empty when no directory can be made.
inline std::filesystem::path MakeBenchDirectory(const char* zName)
{
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error)
        return {};
    std::string pattern = (temporary / (std::string(zName) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

// A benchmark directory that is removed with everything in it when it goes.
class BenchDirectory
{
  public:
    explicit BenchDirectory(const char* zName) : m_path(MakeBenchDirectory(zName)) {}
    ~BenchDirectory()
    {
        std::error_code error;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, error);
    }
    BenchDirectory(const BenchDirectory&) = delete;
    BenchDirectory& operator=(const BenchDirectory&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};
