#pragma once
// The harnesses read through the file manager, so each input is written to
// a file in a private directory that is the game directory for the one call;
// the previous game directory comes back afterwards, so a harness can also
// run inside a test program. Change notification is off meanwhile: each
// change of game directory closes the notification instance, which costs the
// kernel milliseconds, many times the read itself.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/PathResolver.h"

class FuzzGameDirectory
{
  public:
    FuzzGameDirectory(const uint8_t* data, size_t size, const char* zName) : m_zName(zName)
    {
        const char* zPrevious = GetGameDirectory();
        m_previous = zPrevious ? zPrevious : "";
        SetGamePathChangeNotification(false);
        SetGameDirectory(Directory().c_str());
        SetDebugOutputSink([](const char*, void*) {}, nullptr);
        std::string path = Directory() + "/" + zName;
        // A new file each time: rewriting one in place makes the file system
        // flush it on close, which takes milliseconds.
        std::remove(path.c_str());
        if (FILE* pFile = std::fopen(path.c_str(), "wb"))
        {
            if (size > 0)
                std::fwrite(data, 1, size, pFile);
            std::fclose(pFile);
        }
    }
    ~FuzzGameDirectory()
    {
        SetDebugOutputSink(nullptr, nullptr);
        SetGameDirectory(m_previous.empty() ? nullptr : m_previous.c_str());
        SetGamePathChangeNotification(true);
    }
    FuzzGameDirectory(const FuzzGameDirectory&) = delete;
    FuzzGameDirectory& operator=(const FuzzGameDirectory&) = delete;

    FileHandle Open() const
    {
        return FileOpen(m_zName, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    }

  private:
    static const std::string& Directory()
    {
        static const std::string directory = []
        {
            char pattern[] = "/tmp/kar8-fuzz-XXXXXX";
            const char* zMade = mkdtemp(pattern);
            return std::string(zMade ? zMade : "/tmp");
        }();
        return directory;
    }

    const char* m_zName;
    std::string m_previous;
};
