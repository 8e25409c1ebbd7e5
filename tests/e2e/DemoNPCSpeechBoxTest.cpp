// Old Tobin's speech box on the demo level, as the shipped program draws it:
// his greeting stands in a framed box centred over the 3D view, in the
// rendered frame pixel for pixel as the box was built, and survives the
// main screen's full redraw; a press on the box skips his line at once (the
// box's own mouse region, not the view's guarded skip), and each box that
// closes leaves its place in the 2D layer clear, so that the 3D view shows
// there again once the conversation is over.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "DemoLevelSteps.h"
#include "DemoTalk.h"
#include "GameSession.h"
#include "demo/DemoScripts.h"
#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/NPCManager.h"
#include "level/Levels.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MainGameScreen.h"
#include "npc/NPCInteraction.h"
#include "npc/NPCScripting.h"
#include "npc/NPCTrade.h"
#include "npc/StoryEvents.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/VideoHost.h"
#include "platform/VideoSurface.h"
#include "render/3dapi.h"
#include "render/Video2.h"
#include "screens/IntroScreen.h"
#include "services/ConversationServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srColorSurface.h"
#include "sr/srGERD.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/SpeechBox.h"

namespace
{
using e2e::Copy;
using e2e::GameSession;
using e2e::GameTest;

constexpr INT32 kBoxTobin = 1;
constexpr UINT32 kBoxEscape = 27;
constexpr UINT32 kBoxRegion = 310;
constexpr UINT32 kBoxRegionSet = 37;
constexpr INT32 kBoxCentreX = 320;
constexpr INT32 kBoxTop = 20;

// The rectangle (right and bottom inclusive) the box's mouse region took.
struct BoxPlace
{
    INT32 x1 = 0, y1 = 0, x2 = -1, y2 = -1;
    INT32 Width() const { return x2 - x1 + 1; }
    INT32 Height() const { return y2 - y1 + 1; }
    bool Contains(INT32 x, INT32 y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

BoxPlace BoxRegionPlace()
{
    const ScreenRegion* pRegion = GetRegion(kBoxRegion);
    return pRegion != nullptr ? BoxPlace{pRegion->x1, pRegion->y1, pRegion->x2, pRegion->y2}
                              : BoxPlace{};
}

constexpr auto& BoxMouse = e2e::GameScreenMouse;

// An n-bit channel widened to 8 bits by repeating its top bits.
UINT32 BoxWiden(UINT32 uiValue, UINT32 uiBits)
{
    const UINT32 uiWide = uiValue << (8 - uiBits);
    return uiWide | (uiWide >> uiBits);
}

UINT32 BoxChannel(UINT16 usPixel, UINT16 usMask)
{
    if (usMask == 0)
        return 0;
    const UINT32 uiShift = static_cast<UINT32>(__builtin_ctz(usMask));
    const UINT32 uiBits = static_cast<UINT32>(__builtin_popcount(usMask));
    return BoxWiden((usPixel & usMask) >> uiShift, uiBits);
}

// How a 16-bit pixel of the 2D layer looks in the rendered frame.
UINT32 BoxShownColour(UINT16 usPixel)
{
    const PixelFormat& format = GetScreenPixelFormat();
    return 0xFF000000 | BoxChannel(usPixel, format.usRedMask) << 16 |
           BoxChannel(usPixel, format.usGreenMask) << 8 | BoxChannel(usPixel, format.usBlueMask);
}

// The rendered frame's pixels in the place, row after row.
std::vector<UINT32> BoxRenderedPixels(const BoxPlace& place)
{
    std::vector<UINT32> pixels;
    srColorSurface* pFrame = GetRenderDevice()->lockBuffer();
    if (pFrame == nullptr)
        return pixels;
    for (INT32 y = place.y1; y <= place.y2; ++y)
        for (INT32 x = place.x1; x <= place.x2; ++x)
            pixels.push_back(pFrame->getPixel(x, y) | 0xFF000000u);
    GetRenderDevice()->unlockBuffer();
    return pixels;
}

// The box's own surface, as it would show, row after row (0 for the pixels
// it leaves clear).
std::vector<UINT32> BoxSurfaceAsShown(INT32 iBox, const BoxPlace& place)
{
    std::vector<UINT32> pixels;
    const INT32 iSurface = GetSpeechBoxSurface(iBox);
    UINT32 uiPitch = 0;
    UINT8* pPixels = LockVideoSurface(iSurface, &uiPitch);
    if (pPixels == nullptr)
        return pixels;
    for (INT32 y = 0; y < place.Height(); ++y)
        for (INT32 x = 0; x < place.Width(); ++x)
        {
            const UINT16 usPixel = reinterpret_cast<const UINT16*>(pPixels + y * uiPitch)[x];
            pixels.push_back(usPixel == 0 ? 0 : BoxShownColour(usPixel));
        }
    UnlockVideoSurface(iSurface);
    return pixels;
}

// Pixels of the 2D layer's frame buffer in the place that are not clear.
INT32 BoxFrameBufferInk(const BoxPlace& place, const BoxPlace* pExcept = nullptr)
{
    INT32 iInk = 0;
    UINT32 uiPitch = 0;
    UINT8* pPixels = LockVideoSurface(FRAME_BUFFER, &uiPitch);
    if (pPixels == nullptr)
        return -1;
    for (INT32 y = place.y1; y <= place.y2; ++y)
        for (INT32 x = place.x1; x <= place.x2; ++x)
            if (pExcept == nullptr || !pExcept->Contains(x, y))
                iInk += reinterpret_cast<const UINT16*>(pPixels + y * uiPitch)[x] != 0;
    UnlockVideoSurface(FRAME_BUFFER);
    return iInk;
}

INT32 CountBoxEqual(const std::vector<UINT32>& a, const std::vector<UINT32>& b)
{
    INT32 iEqual = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        iEqual += a[i] == b[i];
    return iEqual;
}

INT32 CountBoxInk(const std::vector<UINT32>& pixels)
{
    return static_cast<INT32>(
        std::count_if(pixels.begin(), pixels.end(), [](UINT32 uiPixel) { return uiPixel != 0; }));
}

// The buffer's lines joined (a long message wraps to several).
bool BoxBufferHas(INT32 iBuffer, const std::u16string& text)
{
    std::u16string joined;
    for (UINT32 i = 0; i < MGSTextBoxLinesUsed(iBuffer); ++i)
        if (const TextLine& line = MGSTextLine(iBuffer, i); line.wString != nullptr)
            joined += line.wString;
    return joined.find(text) != std::u16string::npos;
}

class DemoNPCSpeechBox : public e2e::DemoTalkTest
{
  protected:
    void TearDown() override
    {
        ShowMouseCursorFlag();
        SetForceClear(m_fSavedForceClear);
        FinishDemoTalk();
        GameTest::TearDown();
    }

    // Turns until the box shows a text holding the words.
    bool BoxShows(const std::u16string& words)
    {
        return TurnUntil(
            [&words]
            {
                return IsNPCSpeechBoxShown() &&
                       std::u16string(NPCSpeechBoxText()).find(words) != std::u16string::npos;
            });
    }

    const bool m_fSavedForceClear = IsForceClear();
};

TEST_F(DemoNPCSpeechBox, TobinsGreetingShowsInHisBoxOnTheFrameAndItsPlaceClearsWhenTheTalkEnds)
{
    NewGame();
    // The demo's sky does not show: where no level geometry is drawn (above
    // the monastery's walls, where the box stands) the view would keep the
    // pixels of the frame before. Cleared every frame, the view shows what
    // lies under the 2D layer.
    SetForceClear(true);
    ASSERT_NE(e2e::AskDemoNPCToTalk(kBoxTobin), nullptr);
    ASSERT_TRUE(BoxShows(u"Well met, travellers.")) << "his greeting opens his speech box";

    // The box stands centred near the top of the view; its mouse region
    // takes the box's rectangle.
    const INT32 iBox = NPCSpeechBoxId();
    ASSERT_GE(iBox, 0) << "the box was made from the demo's speech box pictures";
    const BoxPlace place = BoxRegionPlace();
    EXPECT_TRUE(IsRegionSetActive(kBoxRegionSet));
    EXPECT_EQ(place.y1, kBoxTop);
    EXPECT_LE(std::abs(place.x1 + place.Width() / 2 - kBoxCentreX), 1);
    EXPECT_GT(place.Width(), 100);
    EXPECT_GT(place.Height(), 24);

    // The drawn frame shows the box as it was built, pixel for pixel, where
    // the box is not clear.
    HideMouseCursorFlag();
    Turn();
    const std::vector<UINT32> box = BoxSurfaceAsShown(iBox, place);
    const std::vector<UINT32> shown = BoxRenderedPixels(place);
    ASSERT_EQ(box.size(), shown.size());
    const INT32 iInk = CountBoxInk(box);
    EXPECT_GT(iInk, place.Width() * place.Height() * 9 / 10) << "the parchment fills the box";
    EXPECT_EQ(CountBoxEqual(box, shown), iInk) << "the frame shows the box";

    // A full redraw of the main screen clears the 2D layer; the box is drawn
    // again at its place.
    MGSRedrawAll();
    Turn();
    EXPECT_EQ(CountBoxEqual(box, BoxRenderedPixels(place)), iInk)
        << "the box survives a full redraw";

    // The greeting ends; its box closes and leaves its place in the 2D layer
    // clear. Once Tobin is left, the view shows there, not the box.
    ASSERT_TRUE(TurnUntil([] { return !IsNPCSpeechBoxShown(); }));
    EXPECT_FALSE(IsRegionSetActive(kBoxRegionSet));
    Key(kBoxEscape);
    ASSERT_TRUE(TurnUntil([] { return !NPCInteractionOpen() && !IsNPCSpeechBoxShown(); }));
    Turn();
    EXPECT_EQ(BoxFrameBufferInk(place), 0) << "nothing of the box is left in the 2D layer";
    const std::vector<UINT32> after = BoxRenderedPixels(place);
    EXPECT_LT(CountBoxEqual(box, after), iInk / 10) << "the frame no longer shows the box";
    EXPECT_LT(CountBoxEqual(shown, after), iInk / 10) << "the frame differs from the one with it";
    EndTalkGame();
}

TEST_F(DemoNPCSpeechBox, APressOnTheBoxSkipsToTheNextLineAtOnceAndTheShorterBoxLeavesNoTrace)
{
    NewGame();
    ASSERT_NE(e2e::AskDemoNPCToTalk(kBoxTobin), nullptr);
    ASSERT_TRUE(BoxShows(u"Well met, travellers."));
    ASSERT_TRUE(TurnUntil([] { return !NPCSpeechInProgress() && StoryQueueEmpty(); }));
    Turn();

    // His news has two lines; the first stands in a larger box.
    QueueScriptEvent(DEMO_TOBIN_NODE_RUMOURS, true, false, false);
    ASSERT_TRUE(BoxShows(u"They say a liche walks the crypt"));
    const BoxPlace first = BoxRegionPlace();
    const INT32 x = (first.x1 + first.x2) / 2;
    const INT32 y = (first.y1 + first.y2) / 2;
    EXPECT_EQ(RegionUnderMouse(x, y), kBoxRegion) << "the box's region lies over the view's";

    // Pressed before the view's own skip would take a click: only the box
    // skips a line that young.
    EXPECT_LT(GetTickCount32() - GetNPCScriptState().uiLineStart, SKIP_GUARD_MS);
    BoxMouse(MSG_MOUSEMOVE, x, y);
    BoxMouse(MSG_LBUTTONDOWN, x, y);
    m_session.Step();
    EXPECT_FALSE(IsNPCSpeechBoxShown()) << "the press ended his line";
    // The runner shows the next line on the following frame.
    m_session.Step();
    EXPECT_NE(std::u16string(NPCSpeechBoxText()).find(u"Nobody who went in has come back out."),
              std::u16string::npos)
        << "the press skipped to his next line";
    BoxMouse(MSG_LBUTTONUP, x, y);
    BoxMouse(MSG_MOUSEMOVE, 320, 300);
    Turn();
    ASSERT_TRUE(IsNPCSpeechBoxShown());
    const BoxPlace second = BoxRegionPlace();
    EXPECT_LT(second.Width() * second.Height(), first.Width() * first.Height());
    // The first box's place was cleared when it closed; the second box
    // covers only its own.
    EXPECT_EQ(BoxFrameBufferInk(first, &second), 0);
    EXPECT_GT(BoxFrameBufferInk(second), second.Width() * second.Height() * 9 / 10);
    TurnUntil([] { return !NPCSpeechInProgress() && StoryQueueEmpty(); });
    EndTalkGame();
}

TEST_F(DemoNPCSpeechBox, ALineTooLargeForItsBoxShowsTheErrorBoxAndReportsItInTheMessages)
{
    NewGame();
    ASSERT_NE(e2e::AskDemoNPCToTalk(kBoxTobin), nullptr);
    ASSERT_TRUE(BoxShows(u"Well met, travellers."));
    ASSERT_TRUE(TurnUntil([] { return !NPCSpeechInProgress() && StoryQueueEmpty(); }));

    // Far more lines than a box may be high.
    std::u16string text;
    for (INT32 i = 0; i < 40; ++i)
        text += u"Line after line of old news.\n";
    ShowNPCSpeechBox(true, text.c_str(), nullptr, 7, NOTICE_PALETTE);
    ASSERT_TRUE(IsNPCSpeechBoxShown());
    EXPECT_GE(NPCSpeechBoxId(), 0) << "the error box stands in for it";
    const BoxPlace place = BoxRegionPlace();
    EXPECT_LE(place.Width(), 300 + 24);
    EXPECT_EQ(place.y1, kBoxTop);
    EXPECT_TRUE(
        BoxBufferHas(EXPLORATION_BUFFER,
                     u"Error creating box - most likely text too large: NPC Tobin, quote 7"));
    ShowNPCSpeechBox(false, nullptr, nullptr, 7, NOTICE_PALETTE);
    EXPECT_FALSE(IsNPCSpeechBoxShown());
    EXPECT_FALSE(IsRegionSetActive(kBoxRegionSet));
    EndTalkGame();
}

// The story's reports (skills raised, gold, a level gained) stand as timed
// messages: each closes by itself when its time is up and prints its report.
TEST_F(DemoNPCSpeechBox, AReportBoxStandsAboveThePanelForItsTimeThenClosesAndPrintsItsReport)
{
    struct Case
    {
        const char* zName;
        UINT32 uiEvent;
        std::vector<UINT8> data;
        UINT32 uiReportText; // the game text its report prints
    };
    // Slot 0 in every record; the gold report's amount 25 with its flag set.
    std::vector<UINT8> skills(17, 0);
    skills[0] = 1;
    const std::vector<Case> cases = {
        {"skills", STORY_SKILL_REPORT, skills, 473},
        {"gold", STORY_AMOUNT_TEXT, {25, 0, 0, 0, 1}, 561},
        {"level", STORY_LEVEL_UP, {0, 0, 0, 0}, 1907},
    };
    NewGame();
    ASSERT_NE(Copy(gConfig.fStoryEvents), 0) << "the reports show in boxes";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zName);
        // Whatever the arrival queued is over first.
        ASSERT_TRUE(TurnUntil([] { return !NPCSpeechInProgress() && StoryQueueEmpty(); }));
        const UINT32 uiLinesBefore = MGSTextBoxLinesUsed(EXPLORATION_BUFFER);
        const std::u16string notice = u"A report for the party.";
        QueueScriptTextEvent(c.uiEvent, notice.c_str(), c.data.data(), UINT32(c.data.size()));
        ASSERT_TRUE(BoxShows(notice));
        const UINT32 uiShown = GetTickCount32();
        EXPECT_TRUE(NPCSpeechInProgress()) << "a timed message";
        // A notice of no node stands on the bottom panel's edge.
        const BoxPlace place = BoxRegionPlace();
        EXPECT_EQ(place.y2, 350 - 1);
        EXPECT_TRUE(IsRegionSetActive(kBoxRegionSet));
        EXPECT_EQ(MGSTextBoxLinesUsed(EXPLORATION_BUFFER), uiLinesBefore)
            << "the report waits for the box to close";

        ASSERT_TRUE(TurnUntil([] { return !IsNPCSpeechBoxShown(); }));
        const UINT32 uiShownFor = GetTickCount32() - uiShown;
        EXPECT_GE(uiShownFor, NPCSpeechDuration(notice.c_str()));
        EXPECT_LT(uiShownFor, NPCSpeechDuration(notice.c_str()) + 4 * e2e::kDemoTalkMsPerTurn);
        EXPECT_FALSE(NPCSpeechInProgress());
        EXPECT_FALSE(IsRegionSetActive(kBoxRegionSet)) << "nothing is left to take the pointer";
        std::u16string printed;
        for (UINT32 i = uiLinesBefore; i < MGSTextBoxLinesUsed(EXPLORATION_BUFFER); ++i)
            if (const TextLine& line = MGSTextLine(EXPLORATION_BUFFER, i); line.wString != nullptr)
                printed += line.wString;
        // The skill report names skill 0 of slot 0 with its value, raised by a
        // quarter when it is the profession's own skill.
        std::vector<std::u16string> reports;
        const UINT32 uiSkillValue = PartyPC(0)->Skill[0].uiCurrent;
        if (c.uiEvent == STORY_AMOUNT_TEXT)
            reports.emplace_back(FormatToWideString(GameTextOrEmpty(c.uiReportText), 25L).c_str());
        else if (c.uiEvent == STORY_SKILL_REPORT)
            for (UINT32 uiValue : {uiSkillValue, uiSkillValue * 125 / 100})
                reports.emplace_back(FormatToWideString(GameTextOrEmpty(c.uiReportText),
                                                        GameTextOrEmpty(TEXT_SKILL_NAME),
                                                        INT32(uiValue))
                                         .c_str());
        else
            reports.emplace_back(GameTextOrEmpty(c.uiReportText));
        ASSERT_FALSE(reports[0].empty());
        EXPECT_TRUE(std::any_of(reports.begin(), reports.end(),
                                [&printed](const std::u16string& report)
                                { return printed.find(report) != std::u16string::npos; }))
            << "the report is printed";
        Turn();
        EXPECT_EQ(BoxFrameBufferInk(place), 0);
    }
    EndTalkGame();
}
} // namespace
