// What the main game screen answers the lower subsystems through its
// service: the portraits' refresh and the hold of redraws by the current
// screen, a pending chest keeping the screen busy, and the combat messages'
// monster prefix and colour spans. (The hovered monster's name tip, which
// needs the renderer, is proven on the demo.)

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "MainScreenTestSupport.h"
#include "game/GameplayInit.h"
#include "game/MonsterManager.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MainGameScreenFrame.h"
#include "mainscreen/MainScreenServicesImpl.h"
#include "platform/Clock.h"
#include "platform/Input.h"

namespace
{
using mstest::MainScreenTest;

// The goblins AddGoblin makes are filed under this slot of pMonsterDBCache, and TearDown empties
// the same slot.
constexpr UINT32 kServicesSpecies = 3;
constexpr UINT32 kServicesMonster = 41;
constexpr UINT32 kServicesOtherMonster = 42;
// The font palette expected on a monster message's line. No test sets it, so it has to come from
// the message service itself.
constexpr UINT32 kServicesMonsterPalette = 9;

// Casts each UTF-16 unit to one char, so gtest can compare and print the text. It suits the plain
// ASCII of these tests, as a wider unit would lose its upper bits. A null pointer gives an empty
// string.
std::string ServicesNarrow(const char16_t* wz)
{
    std::string text;
    for (; wz != nullptr && *wz != 0; ++wz)
        text.push_back(static_cast<char>(*wz));
    return text;
}

class ScreenServices : public MainScreenTest
{
  protected:
    // Undoes AddGoblin before the base fixture tears down. Both globals go back to null, because
    // AddGoblin creates the list and the species record when it finds null there; a stale pointer
    // would make the next test use freed memory.
    void TearDown() override
    {
        if (gXStatus.plsMonsterList != nullptr)
        {
            // The entries were made with new and are deleted here through their own type. This has
            // to come before PLDestroy, while the list can still hand out their pointers.
            for (INT32 i = 0; i < PLLength(gXStatus.plsMonsterList); ++i)
                delete PLGetAs<MonsterInfoEntry>(gXStatus.plsMonsterList, i);
            PLDestroy(gXStatus.plsMonsterList);
        }
        gXStatus.plsMonsterList = nullptr;
        // The record came from calloc, so free is its counterpart. A test without goblins passes
        // null, which free ignores.
        std::free(gXStatus.pMonsterDBCache[kServicesSpecies]);
        gXStatus.pMonsterDBCache[kServicesSpecies] = nullptr;
        MainScreenTest::TearDown();
    }

    // A goblin of a species whose generic name the messages print.
    MonsterInfoEntry* AddGoblin(UINT32 uiID)
    {
        // The species record is made once and shared by every goblin of the test. calloc leaves
        // its other fields zero.
        if (gXStatus.pMonsterDBCache[kServicesSpecies] == nullptr)
        {
            auto* pSpecies = static_cast<MonsterDBRecord*>(std::calloc(1, sizeof(MonsterDBRecord)));
            // sizeof of the literal counts the terminator too: six letters and a zero, 7 units or
            // 14 bytes.
            std::memcpy(pSpecies->zGenericName, u"goblin", sizeof(u"goblin"));
            gXStatus.pMonsterDBCache[kServicesSpecies] = pSpecies;
        }
        if (gXStatus.plsMonsterList == nullptr)
            gXStatus.plsMonsterList = PLCreate();
        auto* pMonster = new MonsterInfoEntry();
        pMonster->uiMonsterID = uiID;
        pMonster->uiSpecies = kServicesSpecies;
        // The list holds the bare pointer and TearDown deletes the entry, so a caller must not
        // delete the returned goblin.
        PLAdoptAppend(gXStatus.plsMonsterList, pMonster);
        return pMonster;
    }

    MainScreenServicesImpl m_services;
};

// Each case changes one condition, the current screen or the presence of the record, and expects
// the redraw hold and the dirty bits to agree. When redraws are held, the refresh must leave the
// bits untouched.
TEST_F(ScreenServices, PortraitRefreshesReachTheScreenOnlyWhileItIsCurrentWithItsRecord)
{
    struct Case
    {
        const char* zName;
        INT32 iScreen;
        bool fRecord;
        bool fHeld;
    };
    const Case cases[] = {
        {"the main screen", MAIN_GAME_SCREEN, true, false},
        {"another screen current", OPTIONS_SCREEN, true, true},
        {"the main screen before its first Load", MAIN_GAME_SCREEN, false, true},
    };
    MGSVars* pRecord = gpMGSV;
    for (const Case& c : cases)
    {
        // Starting with a bit already set shows that a refresh adds its own bits to the pending
        // ones and does not replace them.
        pRecord->uiDirtyBits = DIRTY_ROOF;
        gCurrentScreen.iScreenId = c.iScreen;
        // The checks go through pRecord, since gpMGSV is null in the case without a record.
        gpMGSV = c.fRecord ? pRecord : nullptr;
        EXPECT_EQ(m_services.MGSRedrawHeld(), c.fHeld) << c.zName;
        m_services.MGSRefreshPortraits();
        EXPECT_EQ(pRecord->uiDirtyBits, c.fHeld ? DIRTY_ROOF : DIRTY_ROOF | DIRTY_PORTRAITS)
            << c.zName << ": the eight portraits and nothing else";
    }
    // The last case leaves gpMGSV null, so the record is put back before the fixture tears down.
    gpMGSV = pRecord;
    gCurrentScreen.iScreenId = MAIN_GAME_SCREEN;
}

// Counts the idle quote ticks that reach the fake conversation. A tick must come once the wait has
// run out, stay away while a chest is pending, and come again when the flag is cleared, be it by
// SetPendingChest(false) or by MGSResetState.
TEST_F(ScreenServices, APendingChestKeepsTheScreenBusySoNoIdleQuoteComes)
{
    INT32 iTicks = 0;
    m_fakes.conversation.onIdleQuoteTick = [&iTicks] { ++iTicks; };
    // Whether the run-out idle wait lets a bored member speak.
    const auto idleQuoteRuns = [&iTicks]
    {
        // An idle time equal to the present clock is a wait with nothing left, so the next update
        // has to decide at once.
        gpMGSV->uiIdleTime = GetClock();
        const INT32 iBefore = iTicks;
        MGSUpdateIdle(false);
        return iTicks > iBefore;
    };
    EXPECT_TRUE(idleQuoteRuns());

    m_services.SetPendingChest(true);
    EXPECT_FALSE(idleQuoteRuns());
    // The helper had set the wait to run out now, so time remaining here means the update itself
    // started a new wait.
    EXPECT_GT(ClockRemaining(gpMGSV->uiIdleTime), 0u) << "the wait starts over";
    // The helper runs the wait out again, so this second refusal comes from the chest and not from
    // the restarted wait.
    EXPECT_FALSE(idleQuoteRuns());

    m_services.SetPendingChest(false); // the chest dialog opened
    EXPECT_TRUE(idleQuoteRuns());

    // A game loaded meanwhile has no chest waiting.
    m_services.SetPendingChest(true);
    m_services.MGSResetState();
    EXPECT_TRUE(idleQuoteRuns());
}

// Input the screen did not read (here a mouse move nobody queues) keeps a
// bored member quiet for a minute; only the idle state is cleared, the
// screen's own wait is left as it was.
TEST_F(ScreenServices, InputThePlatformSawInTheLastMinuteKeepsTheIdleQuoteAway)
{
    constexpr UINT32 IDLE_WINDOW_MS = 60000;
    INT32 iTicks = 0;
    INT32 iClears = 0;
    m_fakes.conversation.onIdleQuoteTick = [&iTicks] { ++iTicks; };
    m_fakes.conversation.onClearIdleQuoteState = [&iClears] { ++iClears; };
    // With queuing off the hook still notes that input happened, but no event reaches the screen.
    gfQueueMouseMoves = false;
    MouseHookProc(0, MSG_MOUSEMOVE, 100, 100);
    InputEvent event{};
    EXPECT_FALSE(GetInputEvent(&event)) << "the move was seen, not queued";

    struct Case
    {
        const char* zName;
        UINT32 uiSinceInput;
        bool fQuote;
    };
    // The limit is inclusive: at 60000 ms after the move the member is still quiet, at 60001 the
    // quote comes.
    const Case cases[] = {
        {"just after the move", 0, false},
        {"at the minute's end", IDLE_WINDOW_MS, false},
        {"past the minute", IDLE_WINDOW_MS + 1, true},
    };
    // Taken before the loop moves the clock, so each case counts its time from the move.
    const UINT32 uiMoveTime = GetTickCount32();
    for (const Case& c : cases)
    {
        // The test clock is set first and ClockTimerProc run after it, before GetClock is read for
        // the idle time below.
        m_clock.Set(uiMoveTime + c.uiSinceInput);
        ClockTimerProc();
        gpMGSV->uiIdleTime = GetClock(); // the screen's own wait ran out
        iTicks = iClears = 0;
        MGSUpdateIdle(false);
        EXPECT_EQ(iTicks > 0, c.fQuote) << c.zName;
        EXPECT_EQ(iClears > 0, !c.fQuote) << c.zName;
        // This differs from the pending chest, which starts a new wait: here uiIdleTime still
        // holds the value set above.
        EXPECT_EQ(gpMGSV->uiIdleTime, GetClock()) << c.zName << ": the wait is not restarted";
    }
}

TEST_F(ScreenServices, AMonsterMessageBeginsWithItsNameAndItsTextIsNotAFormat)
{
    AddGoblin(kServicesMonster);
    // The text carries a percent sign and a %s on purpose. Were it used as a format, the %s would
    // ask for an argument that was not passed; it has to appear letter for letter after the name.
    m_services.MGSMonsterMessage(kServicesMonster, u"takes 100% of %s");
    ASSERT_EQ(MGSTextBoxLinesUsed(0), 1u);
    const TextLine& line = MGSTextLine(0, 0);
    EXPECT_EQ(ServicesNarrow(line.wString), "goblin takes 100% of %s");
    EXPECT_EQ(line.ubFontPalette, kServicesMonsterPalette);
    EXPECT_EQ(line.ubSpanPalette, NO_SPAN) << "no span of its own";

    // This monster was not added to the list, so no name can be found for it, and the count stays
    // at the one line printed before.
    m_services.MGSMonsterMessage(kServicesOtherMonster, u"is not there");
    EXPECT_EQ(MGSTextBoxLinesUsed(0), 1u) << "an unknown monster prints nothing";
}

// The span's ends are stored as bytes, so larger values are held at 255. An end of 300 becomes 255
// and the start of 4 stays; a start of 256 also becomes 255, which leaves the span empty instead
// of wrapping round to 0.
TEST_F(ScreenServices, AColourSpanColoursTheLastMessageWithinItsBytes)
{
    struct Case
    {
        const char* zName;
        UINT32 uiStart, uiStop;
        UINT8 ubStart, ubStop;
    };
    const Case cases[] = {
        {"the second word", 4, 7, 4, 7},
        {"an end past the byte range stops at its end", 4, 300, 4, 255},
        {"a start past it colours nothing", 256, 300, 255, 255},
    };
    for (const Case& c : cases)
    {
        MGSTextBoxClear(0);
        MGSTextBoxAddMessage(12, u"abc defg", 0, -1, false);
        m_services.MGSTextBoxColourSpan(5, c.uiStart, c.uiStop, -1);
        const TextLine& line = MGSTextLine(0, 0);
        EXPECT_EQ(line.ubSpanPalette, 5) << c.zName;
        EXPECT_EQ(line.ubStartChar, c.ubStart) << c.zName;
        EXPECT_EQ(line.ubStopChar, c.ubStop) << c.zName;
    }
}
} // namespace
