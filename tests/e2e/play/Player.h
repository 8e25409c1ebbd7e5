#pragma once
// A player at the shipped game: the game started as the program starts it on
// a fresh copy of the demo data set (or of a game folder an earlier part of
// the walk kept), and only what a person at the keyboard and mouse can do:
// press and release keys, type, move the pointer and click on the 640x480
// picture, wait for frames, look at the picture, and read (never change)
// the game's records to check what the play left.
//
// The walk's files include this header alone: nothing here reaches into the
// game's code.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace play
{
// The keys the walk uses; a letter or digit key is its upper-case character.
enum class Key : std::uint32_t
{
    Escape = 0x10000,
    Enter,
    Tab,
    Backspace,
    Space,
    Up,
    Down,
    Left,
    Right,
    Shift,
    Ctrl,
    Alt,
    PageUp,
    PageDown,
    Home,
    End,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

// The screens of the game, as a person tells them apart.
enum class Screen
{
    None,
    Movie,
    MainMenu,
    PartyCreation,
    CharacterGeneration,
    LevelLoading,
    Game,
    Options,
    ReviewCharacter,
    Automap,
    Journal,
    Credits,
    Other,
};
const char* ScreenName(Screen screen);

// What a party member's record says.
struct Member
{
    bool fPresent = false;
    std::string name;      // the short name
    std::string fullName;
    int iProfession = -1;
    unsigned uiLevel = 0;
    unsigned uiExperience = 0;
    unsigned uiHP = 0;
    unsigned uiHPMax = 0;
};

class Player
{
  public:
    Player();
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // ---- the game
    // Starts the game on a fresh copy of the demo data set; empty, or why not.
    std::string Start();
    // Starts it on a copy of the game folder an earlier part kept by Keep.
    std::string StartFrom(const std::string& keptName);
    // Keeps a copy of the game folder as it is now (its saved games, its
    // settings) for a later part of the walk. The game is ended first, as a
    // person quits before copying a game folder.
    bool QuitAndKeep(const std::string& keptName);
    void Quit();
    bool HasKept(const std::string& keptName) const;

    // ---- the keyboard
    void Press(Key key);
    void Release(Key key);
    void Press(char cKey);
    void Release(char cKey);
    // A key pressed and let go, a frame each.
    void Tap(Key key);
    void Tap(char cKey);
    void TapWith(Key modifier, char cKey);
    // Text typed key by key (upper case with Shift).
    void Type(const std::string& text);

    // ---- the pointer, on the 640x480 picture
    void MoveTo(int x, int y);
    void LeftDown();
    void LeftUp();
    void RightDown();
    void RightUp();
    // Pointer there, a frame, button down, a frame, button up, two frames.
    void Click(int x, int y);
    void RightClick(int x, int y);
    // A click, then the pointer off to (restX, restY) for a frame, so that
    // the next click starts afresh.
    void ClickAway(int x, int y, int restX = 630, int restY = 470);

    // ---- time
    void Wait(int iFrames);
    // Frames until done() holds (at most iLimit); whether it came.
    bool WaitUntil(const std::function<bool()>& done, int iLimit = 600);
    bool WaitForScreen(Screen screen, int iLimit = 600);
    // Holds the key for that many frames.
    void Hold(Key key, int iFrames);
    void Hold(char cKey, int iFrames);

    // ---- what the player sees
    Screen CurrentScreen() const;
    // A pixel of the last picture the game drew, 0xRRGGBB.
    std::uint32_t Pixel(int x, int y) const;
    // How many pixels of the rectangle differ from the colour.
    int PixelsOtherThan(int x1, int y1, int x2, int y2, std::uint32_t uiColour) const;
    // The last picture kept as "<part>-NN-<name>.png" among the build's test
    // artefacts.
    void Snapshot(const std::string& name);

    // ---- the records (read only)
    std::uint32_t Gold() const;
    int MemberCount() const;
    Member MemberAt(int iSlot) const;
    // The spell's state in the member's book (1: known).
    int SpellStatus(int iSlot, int iSpell) const;
    // The member's spell points left in the realm.
    int SpellPoints(int iSlot, int iRealm) const;
    // The member's current value of the skill.
    unsigned SkillValue(int iSlot, int iSkill) const;
    // How many of the item the party carries (the members' and the party's).
    unsigned ItemCount(int iItem) const;
    unsigned PartyInventoryCount() const;
    bool Fact(int iFact) const;
    int CurrentLevel() const;
    bool FileInGameFolder(const std::string& path) const;
    // The party's eye in metres and its heading in degrees (0 north, 90 east).
    void Position(float* pxMetres, float* pyMetres, float* pzMetres, float* pfHeading) const;
    bool InCombat() const;

    // What went wrong while the game ran: reports of work not built, fatal
    // errors, game texts drawn as their numbers. Empty when nothing did.
    std::string Problems() const;

    // The name of the part of the walk, for the pictures' names.
    void SetPart(const std::string& part);

  private:
    friend class PlayTest;
    // The game's debug output, printed for a failed part.
    void PrintDebugOutput() const;

    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

// A part of the walk: one player, started by the test; the fixture fails
// the test on any problem the game reported.
class PlayTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
    Player& P() { return *m_pPlayer; }

  private:
    std::unique_ptr<Player> m_pPlayer;
};
} // namespace play
