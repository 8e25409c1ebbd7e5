// The party's speech as the shipped program wires it: the game's start-up
// creates the real quote manager, a created member reads its texts from the
// demo's quote file of its voice, and on the demo level the main screen's
// frame speaks the member's arrival remark before the story queue goes on.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "GameSession.h"
#include "demo/DemoLevel.h"
#include "fixtures/ServiceFakes.h"
#include "game/CharacterRecord.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "level/Levels.h"
#include "mainscreen/MainGameScreen.h"
#include "npc/PortraitFaces.h"
#include "npc/Quotes.h"
#include "npc/StoryEvents.h"
#include "render/3dapi.h"
#include "ui/Screens.h"
#include "ui/dialogs/MessageDialog.h"

namespace
{
using e2e::GameTest;

constexpr INT32 PERSONALITY_KIND = 6;
constexpr INT32 FRAME_LIMIT = 200;

// Reports of routines that later issues build, reached from the main screen.
bool IsLaterStep(const std::string& call)
{
    static const char* const steps[] = {
        "FrontEnd.AutomapResetForLevel",
        "Conversation.LevelEntryEvents",

        "FrontEnd.SetCurrentSaveName",
    };
    return std::find_if(std::begin(steps), std::end(steps),
                        [&](const char* z) { return call == z; }) != std::end(steps);
}

class DemoQuotes : public GameTest
{
  protected:
    void TearDown() override
    {
        m_builtButNotBuilt.erase(
            std::remove_if(m_builtButNotBuilt.begin(), m_builtButNotBuilt.end(), IsLaterStep),
            m_builtButNotBuilt.end());
        GameTest::TearDown();
    }

    e2e::GameSession m_session;
};

TEST_F(DemoQuotes, AMemberSpeaksFromItsVoicesQuoteFileOnTheDemoLevel)
{
    ASSERT_EQ(m_session.Start(), "");
    m_session.Steps(3);
    ASSERT_NE(GetQuoteManager(), nullptr);
    EXPECT_EQ(reinterpret_cast<CQuoteManager*>(gXStatus.pQuoteManager), GetQuoteManager());

    ASSERT_TRUE(AllocateStatusChars(&gStatus));
    PartyXChar(0)->fOccupied = 1;
    PartyXChar(0)->iNPCIndex = -1;
    PCRecord* pPC = PartyPC(0);
    pPC->wszName[0] = u'K';
    pPC->iGender = GENDER_FEMALE;
    pPC->iPersonality = PERSONALITY_KIND;
    pPC->iVoice = 1;
    pPC->uiHP = pPC->uiHPMax = 20;
    EXPECT_EQ(PCQuoteFilePath(pPC), "Data\\Quotes\\PCs\\f_kind20.MSG");
    ASSERT_TRUE(GetPCQuoteText(pPC, 14, nullptr));
    EXPECT_EQ(std::u16string(SharedQuoteText()), u"\"Is everyone holding up all right?\"");
    ASSERT_TRUE(GetPCQuoteText(pPC, 1, nullptr));
    EXPECT_EQ(std::u16string(SharedQuoteText()), u"\"That feels better already.\"");

    // The parts of the partly built subsystems the level reaches answer as
    // their fakes do.
    auto pProps = std::make_unique<fixtures::ServiceFakes>(true);
    ASSERT_TRUE(LoadLevel(DEMO_LEVEL_INDEX, 1, false));
    SetPendingScreen(MAIN_GAME_SCREEN);
    bool fSpoke = false;
    for (INT32 i = 0; i < FRAME_LIMIT && !fSpoke; ++i)
    {
        m_session.Clock().Advance(50);
        m_session.Step();
        fSpoke = SpeechState(0).fSpeaking != 0;
    }
    ASSERT_TRUE(fSpoke) << "the arrival remark";
    EXPECT_EQ(SpeechState(0).iLastKind, 1);
    // Without a voice file the remark shows for its text's time, then ends.
    for (INT32 i = 0; i < FRAME_LIMIT && SpeechState(0).fSpeaking != 0; ++i)
    {
        m_session.Clock().Advance(100);
        m_session.Step();
    }
    EXPECT_EQ(SpeechState(0).fSpeaking, 0);
    EXPECT_FALSE(GetQuoteManager()->HasQuotes());

    delete gpMGSModalDialog;
    gpMGSModalDialog = nullptr;
    SetPendingScreen(AUTOMAP_SCREEN);
    m_session.Steps(3);
    EXPECT_TRUE(UnloadLevel(""));
    UnloadSky();
    pProps.reset();
    m_session.Steps(2);
    m_session.Shutdown();
}
} // namespace
