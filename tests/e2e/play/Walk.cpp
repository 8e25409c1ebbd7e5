// The demo adventure played from the keyboard and the mouse alone, the way
// Walkthrough.md tells a person to play it. Each part starts the game on the
// game folder the part before it kept (its saved game loaded through the
// main menu's Load), so that each runs in a process of its own; its pictures
// are kept among the build's test artefacts.

#include "Player.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
using play::Key;
using play::Player;
using play::Screen;

// ---- where things are on the 640x480 picture ------------------------------------------

// The pillar's and the lever's yellow stripes, lit or shaded.
bool IsPillarYellow(std::uint32_t rgb)
{
    const int r = int(rgb >> 16) & 0xFF, g = int(rgb >> 8) & 0xFF, b = int(rgb) & 0xFF;
    return r > 90 && g > 80 && b < r / 2 && std::abs(r - g) < r / 4;
}

struct Point
{
    int x;
    int y;
};

// The main menu's entries.
constexpr Point kMenuNewParty = {325, 206};
constexpr Point kMenuLoad = {325, 254};
// The party creation screen.
constexpr Point kPartyCreate = {400, 320};
constexpr Point kPartyAdd = {400, 346};
constexpr Point kPartyNext = {430, 447};
// The first button (yes) of the party creation screen's questions.
constexpr Point kDialogFirstButton = {290, 261};
// Its options page: the difficulties.
constexpr Point kPartyDifficultyMiddle = {477, 87};
constexpr Point kPartyDifficultyHard = {477, 109};
// Character generation: the right arrows of the class, race and gender
// selectors, the bottom bar's Next (Finish on the last page).
constexpr Point kClassRight = {386, 66};
constexpr Point kRaceRight = {386, 117};
constexpr Point kGenderRight = {386, 168};
constexpr Point kChargenNext = {610, 460};
// The plus buttons of the seven attribute rows.
constexpr int kAttributePlusX = 611;
constexpr int kAttributeFirstY = 77;
constexpr int kAttributeRowStep = 14;
constexpr int kAttributeRows = 7;
// The skills page: the plus buttons of its right column.
constexpr int kSkillRightPlusX = 620;
constexpr int kSkillFirstY = 60;
constexpr int kSkillRowStep = 14;

// ---- the party ---------------------------------------------------------------------

constexpr unsigned kNewPartyGold = 500;
// The travelling gear a new party starts with, one record each.
constexpr std::pair<int, unsigned> kStartingGear[] = {{335, 2}, {341, 1}, {346, 2}, {347, 1}};
constexpr unsigned kStartingGearRecords = 6;
constexpr int kMonasteryLevel = 8;
constexpr int kHallLevel = 40;
constexpr int kGardenLevel = 41;
constexpr int kSpellFlameDart = 4;
constexpr int kSpellMendWounds = 6;
constexpr int kWizardClicks = 15;
constexpr int kThiefClicks = 8;

struct NewMember
{
    const char* zFullName;
    const char* zShortName;
    int iClassClicks;
    int iGenderClicks;
    // The spells clicked on the spells page.
    std::vector<Point> spells;
    // The skill rows that take the fifteen points.
    std::vector<Point> skillRows;
};

// The spells page: a realm's list, seven rows of 13 pixels.
constexpr Point kFlameDart = {300, 95};
constexpr Point kMendWounds = {510, 225};

// Ayla's casting skills: Wizardry, Fire Magic and Earth Magic.
const NewMember kAyla = {"Ayla Quill", "Ayla", kWizardClicks, 2, {kFlameDart, kMendWounds},
                         {{405, 187}, {405, 201}, {405, 243}}};
// Bram's dagger, locks and traps, and stealth.
const NewMember kBram = {"Bram Hollow", "Bram", kThiefClicks, 1, {},
                         {{620, 60}, {620, 257}, {620, 271}}};

// The options screen: its menu tabs on the left, the list page's button.
constexpr Point kOptionsSaveTab = {127, 376};
constexpr Point kOptionsListAction = {525, 442};
constexpr Point kOptionsFirstSlot = {310, 38};
// The options screen's questions: the first button (yes).
constexpr Point kOptionsQuestionYes = {290, 317};
// Every part saves under one name, so that the next finds its game first.
constexpr const char* kSaveName = "Walk";

class Walk : public play::PlayTest
{
  protected:
    // The intro plays its frames; Escape skips the rest to the main menu.
    void WatchTheIntroToTheMenu()
    {
        ASSERT_TRUE(P().WaitForScreen(Screen::Movie, 50));
        ASSERT_TRUE(P().WaitUntil([&] { return P().PixelsOtherThan(0, 0, 640, 480, 0) > 100000; },
                                  60))
            << "the intro movie shows its picture";
        P().Wait(20);
        P().Snapshot("Intro");
        P().Tap(Key::Escape);
        ASSERT_TRUE(P().WaitForScreen(Screen::MainMenu));
        P().Wait(3);
    }

    void Click(Point at) { P().Click(at.x, at.y); }

    // The game saved under the name through the options screen's save page,
    // and the party back on the main screen.
    void SaveThroughOptions(const std::string& name)
    {
        P().MoveTo(320, 200);
        P().Tap('O');
        ASSERT_TRUE(P().WaitForScreen(Screen::Options));
        P().Wait(3);
        Click(kOptionsSaveTab);
        P().Wait(3);
        P().Type(name);
        P().Snapshot("Save-" + name);
        P().Tap(Key::Enter);
        P().Wait(5);
        // A saved game of that name is there: the question's first button
        // writes over it.
        if (P().CurrentScreen() == Screen::Options)
        {
            P().Snapshot("Overwrite-" + name);
            Click(kOptionsQuestionYes);
        }
        ASSERT_TRUE(P().WaitForScreen(Screen::Game, 1500));
        P().Wait(5);
        EXPECT_TRUE(P().FileInGameFolder("Saves/" + name + ".KGM")) << name;
    }

    float Heading()
    {
        float x = 0, y = 0, z = 0, heading = 0;
        P().Position(&x, &y, &z, &heading);
        return heading;
    }
    static float Turn(float from, float to)
    {
        float d = std::fmod(to - from + 540.0f, 360.0f) - 180.0f;
        return d;
    }

    // The arrow keys turn the party until it faces the heading (degrees,
    // 0 north and 90 east), within a degree or two.
    void TurnTo(float target)
    {
        for (int attempt = 0; attempt < 8; ++attempt)
        {
            const float d = Turn(Heading(), target);
            if (std::fabs(d) < 2.0f)
                return;
            const Key key = d > 0 ? Key::Right : Key::Left;
            P().Press(key);
            P().WaitUntil([&] { return std::fabs(Turn(Heading(), target)) < 3.0f ||
                                       (Turn(Heading(), target) > 0) != (d > 0); },
                          400);
            P().Release(key);
            P().Wait(5);
        }
        EXPECT_LT(std::fabs(Turn(Heading(), target)), 3.0f) << "the party faces " << target;
    }

    // The party turns toward the point (metres) and walks there with the
    // Up arrow; done(), when given, ends the walk early (a level exit).
    void WalkTo(float tx, float tz, const std::function<bool()>& done = nullptr)
    {
        for (int leg = 0; leg < 4; ++leg)
        {
            float x = 0, y = 0, z = 0, heading = 0;
            P().Position(&x, &y, &z, &heading);
            if (std::hypot(tx - x, tz - z) < 0.4f || (done && done()))
                return;
            TurnTo(std::atan2(tx - x, tz - z) * 57.29578f);
            P().Press(Key::Up);
            float lastDistance = 1e9f;
            int iStill = 0;
            P().WaitUntil(
                [&]
                {
                    if (done && done())
                        return true;
                    float px = 0, py = 0, pz = 0, ph = 0;
                    P().Position(&px, &py, &pz, &ph);
                    const float distance = std::hypot(tx - px, tz - pz);
                    iStill = distance < lastDistance - 0.001f ? 0 : iStill + 1;
                    lastDistance = std::min(lastDistance, distance);
                    return distance < 0.4f || iStill > 30;
                },
                3000);
            P().Release(Key::Up);
            P().Wait(5);
        }
    }

    // A part of the walk after the first: the game on the folder the part
    // before kept, its newest save loaded from the main menu.
    void ContinueFrom(const std::string& kept)
    {
        ASSERT_EQ(P().StartFrom(kept), "");
        // The intro was seen: the menu comes at once, or after Escape.
        P().Wait(10);
        if (P().CurrentScreen() == Screen::Movie)
            P().Tap(Key::Escape);
        ASSERT_TRUE(P().WaitForScreen(Screen::MainMenu, 300));
        P().Wait(3);
        Click(kMenuLoad);
        ASSERT_TRUE(P().WaitForScreen(Screen::Options));
        P().Wait(3);
        Click(kOptionsFirstSlot);
        P().Snapshot("Load-" + kept);
        Click(kOptionsListAction);
        ASSERT_TRUE(P().WaitForScreen(Screen::Game, 1500));
        P().Wait(5);
    }
    void RightClick(Point at) { P().RightClick(at.x, at.y); }


    // Plus buttons clicked until the pool is spent: two right clicks (five
    // points each) and two left clicks a row; a row at its cap or an empty
    // pool takes no more.
    void SpendOnRows(const std::vector<Point>& rows)
    {
        for (const Point& row : rows)
        {
            RightClick(row);
            RightClick(row);
            Click(row);
            Click(row);
        }
    }

    void MakeCharacter(const NewMember& member)
    {
        Click(kPartyCreate);
        ASSERT_TRUE(P().WaitForScreen(Screen::CharacterGeneration));
        P().Wait(2);
        for (int i = 0; i < member.iClassClicks; ++i)
            Click(kClassRight);
        Click(kRaceRight);
        for (int i = 0; i < member.iGenderClicks; ++i)
            Click(kGenderRight);
        std::vector<Point> attributes;
        for (int r = 0; r < kAttributeRows; ++r)
            attributes.push_back({kAttributePlusX, kAttributeFirstY + r * kAttributeRowStep});
        SpendOnRows(attributes);
        P().Snapshot(std::string("Statistics-") + member.zShortName);
        Click(kChargenNext);
        P().Wait(2);
        // The spells page: a caster picks hers.
        for (const Point& spell : member.spells)
            Click(spell);
        P().Snapshot(std::string("Spells-") + member.zShortName);
        Click(kChargenNext);
        P().Wait(2);
        std::vector<Point> skills = member.skillRows;
        if (skills.empty())
            for (int r = 0; r < 3; ++r)
                skills.push_back({kSkillRightPlusX, kSkillFirstY + r * kSkillRowStep});
        SpendOnRows(skills);
        P().Snapshot(std::string("Skills-") + member.zShortName);
        Click(kChargenNext);
        P().Wait(2);
        P().Type(member.zFullName);
        P().Tap(Key::Tab);
        P().Type(member.zShortName);
        P().Wait(2);
        P().Snapshot(std::string("Portrait-") + member.zShortName);
        Click(kChargenNext);
        ASSERT_TRUE(P().WaitForScreen(Screen::PartyCreation));
        P().Wait(2);
        Click(kPartyAdd);
        P().Wait(2);
    }
};

// The main menu's New Party, two characters made and taken into the party,
// the party's difficulty, and the new game in the monastery, saved.
TEST_F(Walk, FrontEnd)
{
    ASSERT_EQ(P().Start(), "");
    WatchTheIntroToTheMenu();
    P().Snapshot("MainMenu");
    Click(kMenuNewParty);
    ASSERT_TRUE(P().WaitForScreen(Screen::PartyCreation));
    P().Wait(2);
    P().Snapshot("PartyCreation");

    MakeCharacter(kAyla);
    MakeCharacter(kBram);
    ASSERT_EQ(P().MemberCount(), 2);
    P().Snapshot("TwoInTheParty");

    // Two members: the screen asks whether to go on; its button says yes.
    Click(kPartyNext);
    P().Wait(3);
    P().Snapshot("GoOn");
    Click(kDialogFirstButton);
    P().Wait(3);
    // The difficulty; the party stays unnamed: a named party keeps a
    // single saved game, saved for it, and the walk saves on the options
    // screen.
    Click(kPartyDifficultyHard);
    Click(kPartyDifficultyMiddle);
    P().Snapshot("Options");
    Click(kPartyNext);
    ASSERT_TRUE(P().WaitForScreen(Screen::Game, 1500));
    P().Wait(10);
    P().Snapshot("Monastery");
    EXPECT_EQ(P().CurrentLevel(), kMonasteryLevel);

    const play::Member ayla = P().MemberAt(2);
    const play::Member bram = P().MemberAt(3);
    EXPECT_EQ(ayla.name, "Ayla");
    EXPECT_EQ(ayla.fullName, "Ayla Quill");
    EXPECT_EQ(bram.name, "Bram");
    EXPECT_EQ(bram.fullName, "Bram Hollow");
    EXPECT_EQ(ayla.uiLevel, 1u);
    EXPECT_EQ(bram.uiLevel, 1u);
    EXPECT_EQ(ayla.iProfession, 14);
    EXPECT_EQ(P().SpellStatus(2, kSpellFlameDart), 1) << "Flame Dart picked";
    EXPECT_EQ(P().SpellStatus(2, kSpellMendWounds), 1) << "Mend Wounds picked";

    SaveThroughOptions(kSaveName);
    ASSERT_TRUE(P().QuitAndKeep("FrontEnd"));
}

// The monastery: the saved party walks to its far corner and takes the road
// to the hall.
TEST_F(Walk, Monastery)
{
    ContinueFrom("FrontEnd");
    ASSERT_EQ(P().CurrentLevel(), kMonasteryLevel);
    EXPECT_EQ(P().MemberAt(2).name, "Ayla");
    EXPECT_EQ(P().Gold(), kNewPartyGold) << "a new party's purse";
    // The road to the hall leaves from the far corner.
    bool fLoadingSeen = false;
    WalkTo(11.0f, 11.0f,
           [&]
           {
               if (P().CurrentScreen() == Screen::LevelLoading && !fLoadingSeen)
               {
                   fLoadingSeen = true;
                   P().Snapshot("ToTheHall");
               }
               return P().CurrentLevel() != kMonasteryLevel;
           });
    ASSERT_TRUE(P().WaitForScreen(Screen::Game, 1500));
    P().Wait(10);
    EXPECT_EQ(P().CurrentLevel(), kHallLevel);
    P().Snapshot("Hall");
    SaveThroughOptions(kSaveName);
    ASSERT_TRUE(P().QuitAndKeep("Hall"));
}

// The hall: the lever thrown, the gate it opens, and the road to the garden.
TEST_F(Walk, Hall)
{
    ContinueFrom("Hall");
    ASSERT_EQ(P().CurrentLevel(), kHallLevel);
    // The lever on the pillar's south side opens the gate.
    WalkTo(5.2f, 2.0f);
    TurnTo(180.0f);
    P().Hold(Key::PageDown, 60);
    P().Wait(5);
    P().Snapshot("AtTheLever");
    // The lever is the pillar's yellow among the red wall and brown gate.
    int lx = 0, ly = 0;
    const int iYellow = P().FindPixels(24, 20, 616, 356, IsPillarYellow, &lx, &ly);
    ASSERT_GT(iYellow, 20) << "the lever is in sight";
    P().ClickAway(lx, ly);
    P().Wait(100);
    P().Snapshot("LeverThrown");
    P().Tap(Key::Home);
    P().Wait(5);
    WalkTo(7.25f, 1.2f);
    TurnTo(180.0f);
    P().Wait(5);
    P().Snapshot("TheGate");
    bool fLoadingSeen = false;
    WalkTo(7.25f, -2.2f,
           [&]
           {
               if (P().CurrentScreen() == Screen::LevelLoading && !fLoadingSeen)
               {
                   fLoadingSeen = true;
                   P().Snapshot("ToTheGarden");
               }
               return P().CurrentLevel() != kHallLevel;
           });
    ASSERT_TRUE(P().WaitForScreen(Screen::Game, 1500));
    P().Wait(10);
    EXPECT_EQ(P().CurrentLevel(), kGardenLevel);
    P().Snapshot("Garden");
    // Nothing bought, found or fought yet: the new party's purse and gear.
    EXPECT_EQ(P().Gold(), kNewPartyGold);
    for (const auto& [iItem, uiCount] : kStartingGear)
        EXPECT_EQ(P().ItemCount(iItem), uiCount) << "item " << iItem;
    EXPECT_EQ(P().PartyInventoryCount(), kStartingGearRecords);
    EXPECT_EQ(P().MemberAt(2).uiExperience, 0u);
    EXPECT_EQ(P().MemberAt(3).uiExperience, 0u);
    SaveThroughOptions(kSaveName);
    ASSERT_TRUE(P().QuitAndKeep("Garden"));
}
} // namespace
