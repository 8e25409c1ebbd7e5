/*
 * Builds the five-line configuration text, replaces the file on disk with it, and parses such a
 * file back under the game's length limits. Writing goes through a temporary file that is filled,
 * synced, closed and then renamed over the target, in that order. Reading takes a bounded block,
 * splits it into lines and converts them by position, so the order of the lines is the format.
 */
#include "setup/VideoConfig.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace
{
const char* const LINE_END = "\r\n";

bool HasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

std::string WriteFailure(const std::string& zPath, const std::string& reason)
{
    return "Cannot write the video configuration file \"" + zPath + "\": " + reason;
}

// One write may take only part of the bytes, so the loop goes on from where the last one ended. A
// call interrupted by a signal is repeated.
bool WriteAll(int fd, const std::string& bytes)
{
    size_t written = 0;
    while (written < bytes.size())
    {
        ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += static_cast<size_t>(count);
    }
    return true;
}

// Creates a new file beside the target that no one else holds (O_EXCL), so
// that a stale or planted file of the same name is never written through.
int CreateTemporaryBeside(const std::filesystem::path& target, std::string& zTempPath)
{
    // Lives across calls, so every attempt in this process tries a new name, such as
    // "3DVideo.CFG.1234.1.tmp" and then "3DVideo.CFG.1234.2.tmp".
    static unsigned s_counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        char suffix[48];
        std::snprintf(suffix, sizeof(suffix), ".%ld.%u.tmp", static_cast<long>(::getpid()),
                      ++s_counter);
        std::filesystem::path temp = target;
        temp += suffix;
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already in use is worth another attempt. Any other error, such as a missing
        // directory, would come back for every name.
        if (fd >= 0 || errno != EEXIST)
        {
            zTempPath = temp.string();
            return fd;
        }
    }
    // The caller builds its message from errno.
    errno = EEXIST;
    return -1;
}

// The game reads each line up to a line feed and drops a carriage return
// before it.
std::vector<std::string> SplitLines(const std::string& text)
{
    // A final line feed adds no empty line: "a\r\nb\r\n" gives "a" and "b". An empty line in the
    // middle is kept, so later lines hold their positions.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        std::string line =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// Decimal as the C library's atoi reads it: blanks, a sign, digits; anything
// else ends the number. Nine digits cannot overflow.
int32_t ReadNumber(const std::string& line)
{
    // The cut comes before parsing, so blanks and the sign use up part of the nine characters:
    // "-123456789" reads as -12345678. "1024abc" gives 1024 and "abc" gives 0.
    std::string text = line.substr(0, VIDEO_CONFIG_MAX_NUMBER);
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool fNegative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        fNegative = text[i++] == '-';
    int32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + (text[i] - '0');
    return fNegative ? -value : value;
}
} // namespace

std::string ConfigPathFromArguments(const std::vector<std::string>& arguments)
{
    std::string path;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        // Arguments are joined with one blank each: "My" and "Video.cfg" give "My Video.cfg".
        if (i > 0)
            path += ' ';
        path += arguments[i];
    }
    return path.empty() ? DEFAULT_VIDEO_CONFIG_PATH : path;
}

std::string VideoConfigText(const VideoConfigFile& config)
{
    std::string text;
    text += config.zDevice + LINE_END;
    text += std::to_string(config.mode.iWidth) + LINE_END;
    text += std::to_string(config.mode.iHeight) + LINE_END;
    text += std::to_string(config.mode.iDepth) + LINE_END;
    text += config.zSound + LINE_END;
    return text;
}

bool WriteVideoConfigFile(const std::string& zPath, const VideoConfigFile& config,
                          std::string* pzError)
{
    auto fail = [&](const std::string& reason)
    {
        if (pzError)
            *pzError = WriteFailure(zPath, reason);
        return false;
    };
    // A line break inside a name would shift every later line of the file.
    if (HasLineBreak(config.zDevice) || HasLineBreak(config.zSound))
        return fail("a name holds a line break");
    if (zPath.empty())
        return fail("no file name");

    std::string zTempPath;
    // The temporary file shares the target's directory because rename cannot cross file systems.
    int fd = CreateTemporaryBeside(zPath, zTempPath);
    if (fd < 0)
        return fail(std::strerror(errno));

    // Synced before the rename, so that the new name does not come to stand for data that has not
    // reached the disk.
    bool fWritten = WriteAll(fd, VideoConfigText(config)) && ::fsync(fd) == 0;
    // Saved at once, because close may change errno.
    int writeError = errno;
    // Close can report a late write error. An earlier failure keeps its own reason.
    if (::close(fd) != 0 && fWritten)
    {
        fWritten = false;
        writeError = errno;
    }
    if (fWritten && std::rename(zTempPath.c_str(), zPath.c_str()) == 0)
        return true;
    // The rename failed; its errno is saved before unlink can replace it.
    if (fWritten)
        writeError = errno;
    ::unlink(zTempPath.c_str());
    return fail(std::strerror(writeError));
}

std::optional<VideoConfigFile> ParseVideoConfigText(const std::string& text)
{
    std::vector<std::string> lines = SplitLines(text);
    // Lines after the fifth are ignored.
    if (lines.size() < 5)
        return std::nullopt;
    VideoConfigFile config;
    config.zDevice = lines[0].substr(0, VIDEO_CONFIG_MAX_TEXT);
    config.mode.iWidth = ReadNumber(lines[1]);
    config.mode.iHeight = ReadNumber(lines[2]);
    config.mode.iDepth = ReadNumber(lines[3]);
    config.zSound = lines[4].substr(0, VIDEO_CONFIG_MAX_TEXT);
    return config;
}

std::optional<VideoConfigFile> ReadVideoConfigFile(const std::string& zPath)
{
    // With an error code the check does not throw, and a directory or a pipe is turned away before
    // it is opened.
    std::error_code error;
    if (!std::filesystem::is_regular_file(zPath, error))
        return std::nullopt;
    std::ifstream file(zPath, std::ios::binary);
    if (!file)
        return std::nullopt;
    // Five short lines; anything far larger is not this file.
    std::string text(4096, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A short file ends the read early and sets the stream's fail state; gcount still tells how
    // many bytes arrived.
    text.resize(static_cast<size_t>(file.gcount()));
    return ParseVideoConfigText(text);
}
