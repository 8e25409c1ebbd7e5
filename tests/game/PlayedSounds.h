#pragma once
// The sound system started on the recording back end in a temp game
// directory that holds the sound files a test expects the rules to play;
// tells afterwards which of them were played.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/Ail.h"
#include "audio/RecordingBackend.h"
#include "fixtures/Fixtures.h"
#include "fixtures/WavWriter.h"
#include "platform/FileManager.h"
#include "platform/Sound.h"

namespace gametest
{
class PlayedSounds
{
  public:
    // zPaths: game paths with backslashes ("Data\\Sound\\Misc\\ChaChing.wav").
    explicit PlayedSounds(const std::vector<std::string>& paths)
        : m_previousDirectory(GetGameDirectory() ? GetGameDirectory() : "")
    {
        for (const std::string& path : paths)
        {
            std::string relative = path;
            for (char& c : relative)
                c = c == '\\' ? '/' : c;
            fixtures::ToneSpec tone;
            m_dir.WriteFile(relative, fixtures::MakePcmWav(tone, 16));
        }
        SetGameDirectory(m_dir.Path().c_str());
        SetSoundShutdownSleep([](UINT32) {});
        AIL_install_backend(&m_backend);
        SetSoundEnabled(true);
        m_fStarted = StartSound();
    }
    ~PlayedSounds()
    {
        ShutdownSound();
        AIL_install_backend(nullptr);
        SetSoundShutdownSleep(nullptr);
        SetGameDirectory(m_previousDirectory.empty() ? nullptr : m_previousDirectory.c_str());
    }
    PlayedSounds(const PlayedSounds&) = delete;
    PlayedSounds& operator=(const PlayedSounds&) = delete;

    bool Started() const { return m_fStarted; }
    // How often the sound system started the file.
    INT32 PlayCount(const char* zPath) const
    {
        INT32 iEntry = FindSoundCacheEntry(zPath);
        return iEntry >= 0 ? GetSoundCacheEntry(iEntry)->iPlayCount : 0;
    }

  private:
    fixtures::TempDir m_dir;
    std::string m_previousDirectory;
    RecordingAudioBackend m_backend;
    bool m_fStarted = false;
};
} // namespace gametest
