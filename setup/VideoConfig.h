// The video configuration file that vidconf writes and the game reads at
// start: five text lines (device, width, height, depth, 3D sound provider).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One display mode of a rendering device.
struct DisplayMode
{
    int32_t iWidth = 0;
    int32_t iHeight = 0;
    int32_t iDepth = 0;

    bool operator==(const DisplayMode&) const = default;
};

struct VideoConfigFile
{
    std::string zDevice;
    DisplayMode mode;
    std::string zSound;

    bool operator==(const VideoConfigFile&) const = default;
};

// The file name used when the command line names none.
inline constexpr const char* DEFAULT_VIDEO_CONFIG_PATH = "3DVideo.CFG";

// The game keeps at most this many characters of the text lines and of the
// number lines.
inline constexpr size_t VIDEO_CONFIG_MAX_TEXT = 99;
inline constexpr size_t VIDEO_CONFIG_MAX_NUMBER = 9;

// The configuration path from the program's arguments (without the program
// name): the whole command line, blanks included, or the default when empty.
std::string ConfigPathFromArguments(const std::vector<std::string>& arguments);

// The file's exact bytes. Lines end in CR LF, as the file has always been
// stored; the game's reader also takes a bare LF.
std::string VideoConfigText(const VideoConfigFile& config);

// Writes the file through a temporary file beside it that is renamed over the
// old one only when complete. On failure the old file stays as it was, and
// *pzError (when given) holds a message for the user.
bool WriteVideoConfigFile(const std::string& zPath, const VideoConfigFile& config,
                          std::string* pzError = nullptr);

// Parses the file's text the way the game reads it; nullopt when lines are
// missing.
std::optional<VideoConfigFile> ParseVideoConfigText(const std::string& text);

// Reads an existing file; nullopt when it is missing, unreadable or short.
std::optional<VideoConfigFile> ReadVideoConfigFile(const std::string& zPath);
