// The demo's sound as the shipped program starts it: the video configuration
// the demo writes names OpenAL Soft's stereo output, so the game starts its
// sound library and opens that 3D provider; "/NOSOUND" keeps it silent.

#include <gtest/gtest.h>

#include <string>

#include "GameSession.h"
#include "audio/Ail.h"
#include "audio/AudioBackend.h"
#include "platform/Sound.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

struct SoundStartCase
{
    const char* zCommandLine;
    bool fStarted;
    bool fProviderOpen;
};

const SoundStartCase SOUND_START_CASES[] = {
    {"/WINDOW", true, true},
    {"/WINDOW /NOSOUND", false, false},
};

TEST_F(GameTest, TheDemoConfigurationStartsTheSoundAndNoSoundKeepsItOff)
{
    // The shipped output: OpenAL Soft (on its null device here).
    AIL_install_backend(nullptr);
    for (const SoundStartCase& c : SOUND_START_CASES)
    {
        SCOPED_TRACE(c.zCommandLine);
        GameSession session;
        ASSERT_EQ(session.Start(c.zCommandLine), "");
        session.Steps(3);
        EXPECT_EQ(IsSoundStarted(), c.fStarted);
        EXPECT_EQ(IsSound3DProviderOpen(), c.fProviderOpen);
        if (c.fStarted)
        {
            ASSERT_NE(AIL_current_backend(), nullptr);
            EXPECT_STREQ(AIL_current_backend()->Name(), "OpenAL Soft");
        }
        session.Shutdown();
        EXPECT_FALSE(IsSoundStarted());
        // The switch outlives a run of the program; the next session of this
        // process starts as a fresh program would.
        SetSoundEnabled(true);
    }
}
} // namespace
