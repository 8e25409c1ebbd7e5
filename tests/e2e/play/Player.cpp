/*
 * Drives the running game the way a person at the machine would and reads back what that person
 * could see. Keys enter as SDL events, the pointer enters through the mouse hook, and after each
 * input the session is stepped so the game can respond. Answers come from the game's global
 * records and from the locked frame buffer. A run begins with Start or StartFrom, which copies a
 * data folder into a temporary directory and starts the session there. QuitAndKeep saves that
 * directory under a name, so a later run can carry on from it. The fixture at the end makes one
 * player per test and fails the test on any problem collected along the way.
 */
#include "Player.h"

#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "GameSession.h"
#include "audio/AudioBackend.h"
#include "audio/NullBackend.h"
#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/PngWriter.h"
#include "game/CharacterRecord.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/Gameloop.h"
#include "game/NPCScriptingFacts.h"
#include "game/PCItem.h"
#include "level/Levels.h"
#include "platform/FileManager.h"
#include "platform/Input.h"
#include "render/3dapi.h"
#include "render/Video2.h"
#include "screens/IntroScreen.h"
#include "sr/srColorSurface.h"
#include "sr/srGERD.h"
#include "ui/Screens.h"

namespace play
{
namespace
{
// Callers give positions in a picture of this size, whatever size the window or the frame buffer
// really has.
constexpr int kPlayPictureWidth = 640;
constexpr int kPlayPictureHeight = 480;
// World positions are divided by this: 250 units come out as 0.5.
constexpr float kPlayUnitsPerMetre = 500.0f;
constexpr float kPlayDegreesPerRadian = 57.29578f;

struct PlayKeyName
{
    Key key;
    SDL_Scancode scancode;
};
// A key needs an entry here before it can be pressed; without one the lookup gives
// SDL_SCANCODE_UNKNOWN and PlayPushKey fails the test.
constexpr PlayKeyName kPlayKeys[] = {
    {Key::Escape, SDL_SCANCODE_ESCAPE},   {Key::Enter, SDL_SCANCODE_RETURN},
    {Key::Tab, SDL_SCANCODE_TAB},         {Key::Backspace, SDL_SCANCODE_BACKSPACE},
    {Key::Space, SDL_SCANCODE_SPACE},     {Key::Up, SDL_SCANCODE_UP},
    {Key::Down, SDL_SCANCODE_DOWN},       {Key::Left, SDL_SCANCODE_LEFT},
    {Key::Right, SDL_SCANCODE_RIGHT},     {Key::Shift, SDL_SCANCODE_LSHIFT},
    {Key::Ctrl, SDL_SCANCODE_LCTRL},      {Key::Alt, SDL_SCANCODE_LALT},
    {Key::PageUp, SDL_SCANCODE_PAGEUP},   {Key::PageDown, SDL_SCANCODE_PAGEDOWN},
    {Key::Home, SDL_SCANCODE_HOME},       {Key::End, SDL_SCANCODE_END},
    {Key::F1, SDL_SCANCODE_F1},           {Key::F2, SDL_SCANCODE_F2},
    {Key::F3, SDL_SCANCODE_F3},           {Key::F4, SDL_SCANCODE_F4},
    {Key::F5, SDL_SCANCODE_F5},           {Key::F6, SDL_SCANCODE_F6},
    {Key::F7, SDL_SCANCODE_F7},           {Key::F8, SDL_SCANCODE_F8},
    {Key::F9, SDL_SCANCODE_F9},           {Key::F10, SDL_SCANCODE_F10},
    {Key::F11, SDL_SCANCODE_F11},         {Key::F12, SDL_SCANCODE_F12},
};

SDL_Scancode PlayScancode(Key key)
{
    for (const PlayKeyName& entry : kPlayKeys)
        if (entry.key == key)
            return entry.scancode;
    return SDL_SCANCODE_UNKNOWN;
}

// Names the physical key only, so 'a' and 'A' give the same scancode. Holding Shift for a capital
// is left to Type.
SDL_Scancode PlayScancode(char cKey)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which a plain char may hold.
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(cKey)));
    if (c >= 'A' && c <= 'Z')
        return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'A'));
    // SDL numbers the digit keys 1 to 9 in a row and puts 0 after 9, so '3' is SDL_SCANCODE_1 + 2
    // while '0' needs its own case below.
    if (c >= '1' && c <= '9')
        return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (c - '1'));
    switch (c)
    {
    case '0':
        return SDL_SCANCODE_0;
    case ' ':
        return SDL_SCANCODE_SPACE;
    case '-':
        return SDL_SCANCODE_MINUS;
    case '.':
        return SDL_SCANCODE_PERIOD;
    case ',':
        return SDL_SCANCODE_COMMA;
    case '\'':
        return SDL_SCANCODE_APOSTROPHE;
    default:
        return SDL_SCANCODE_UNKNOWN;
    }
}

// A key event in the display server's queue for the focused window, as a
// key pressed on the game's window comes.
void PlayPushKey(Uint32 uiType, SDL_Scancode scancode)
{
    // A failed assertion leaves only this function; the caller still steps the game afterwards,
    // with no event queued.
    ASSERT_NE(scancode, SDL_SCANCODE_UNKNOWN) << "a key the player's keyboard lacks";
    SDL_Event event{};
    event.type = uiType;
    event.key.type = uiType;
    event.key.state = uiType == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    event.key.windowID = SDL_GetWindowID(SDL_GetKeyboardFocus());
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // value on error, so comparing with 1 catches both ways of losing a key.
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

std::filesystem::path PlayKeptFolder(const std::string& name)
{
    return std::filesystem::path(KAR8_PLAY_KEPT_DIRECTORY) / name;
}

// Merges into the target: files of the same name are replaced, but others already there stay. A
// caller wanting an exact copy has to empty the target first. Errors are thrown as filesystem
// exceptions.
void PlayCopyTree(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::filesystem::create_directories(to);
    std::filesystem::copy(from, to,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
}

// A name of the packed record, which may lie unaligned.
std::string PlayNarrow(const void* pName, size_t uiBytes)
{
    // The extra zero element ends the text even when the name fills its whole field: 20 bytes give
    // 10 characters plus the terminator.
    std::vector<char16_t> wide(uiBytes / sizeof(char16_t) + 1, 0);
    std::memcpy(wide.data(), pName, uiBytes);
    std::string text;
    // Each UTF-16 unit outside ASCII becomes one '?', so a surrogate pair shows as two.
    for (size_t i = 0; i < wide.size() && wide[i] != 0; ++i)
        text += wide[i] < 0x80 ? static_cast<char>(wide[i]) : '?';
    return text;
}
} // namespace

const char* ScreenName(Screen screen)
{
    switch (screen)
    {
    case Screen::None:
        return "none";
    case Screen::Movie:
        return "movie";
    case Screen::MainMenu:
        return "main menu";
    case Screen::PartyCreation:
        return "party creation";
    case Screen::CharacterGeneration:
        return "character generation";
    case Screen::LevelLoading:
        return "level loading";
    case Screen::Game:
        return "game";
    case Screen::Options:
        return "options";
    case Screen::ReviewCharacter:
        return "review character";
    case Screen::Automap:
        return "automap";
    case Screen::Journal:
        return "journal";
    case Screen::Credits:
        return "credits";
    default:
        return "other";
    }
}

// Members are destroyed in reverse order, so the session goes first and the directory last. The
// handler in notBuilt writes to builtButNotBuilt through the captured this, which is why the list
// is declared before it and why an Impl must stay at one address.
struct Player::Impl
{
    // The directory the game runs in, a fresh copy each start.
    std::unique_ptr<fixtures::TempDir> pDir;
    fixtures::CapturedDebugOutput debug;
    // The installed backend points at this member, so Quit has to uninstall it before the Impl
    // goes away.
    NullAudioBackend audio;
    // Grows over the player's whole life, across restarts, and is reported by Problems.
    std::vector<std::string> builtButNotBuilt;
    fixtures::ExpectNotBuilt notBuilt{[this](const std::string& name)
                                      {
                                          for (const std::string& call :
                                               fixtures::CallsOfRegisteredServices({name}))
                                              builtButNotBuilt.push_back(call);
                                          return true;
                                      }};
    std::unique_ptr<e2e::GameSession> pSession;
    std::string part = "Play";
    // Counts on across restarts too, so the snapshots of one part keep their order and don't
    // overwrite each other.
    int iShot = 0;

    // Returns an empty string on success, otherwise the reason. The directory, audio backend and
    // movie are set up before the session starts, since the game uses them from its first moment.
    std::string StartIn(const std::filesystem::path& source)
    {
        std::string reason = e2e::WhyNoGLContext();
        if (!reason.empty())
            return "no GL context: " + reason;
        pDir = std::make_unique<fixtures::TempDir>();
        std::error_code error;
        // With the error_code overload a failed copy becomes a returned reason instead of an
        // exception.
        std::filesystem::copy(source, pDir->Path(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing,
                              error);
        if (error)
            return "the game folder could not be copied: " + error.message();
        // The game now runs in the copy, so whatever it writes by relative path leaves the source
        // folder as it was.
        pDir->EnterAsWorkingDirectory();
        SetGameDirectory(pDir->Path().string().c_str());
        // OpenAL Soft reads this variable to choose its output; "null" lets it open without a
        // sound device.
        setenv("ALSOFT_DRIVERS", "null", 1);
        AIL_install_backend(&audio);
        // A start plays the maker's logo first, as the program's first run
        // of the process does.
        SetMovieToPlay(MOVIE_LOGO);
        pSession = std::make_unique<e2e::GameSession>();
        return pSession->Start("/WINDOW");
    }

    void Step() { pSession->Step(); }

    void Mouse(UINT32 uiMessage, int x, int y)
    {
        // Without an input host the picture coordinates are passed on unchanged.
        ScreenRect screen{0, 0, kPlayPictureWidth, kPlayPictureHeight};
        if (InputHost* pHost = GetInputHost())
            screen = pHost->GetGameScreenRect();
        // Multiplying before dividing keeps the integer result exact to the pixel. With a game
        // rectangle from 100 to 1380, x = 320 becomes 100 + 320 * 1280 / 640 = 740.
        const INT32 sx = screen.iLeft + x * (screen.iRight - screen.iLeft) / kPlayPictureWidth;
        const INT32 sy = screen.iTop + y * (screen.iBottom - screen.iTop) / kPlayPictureHeight;
        MouseHookProc(0, uiMessage, sx, sy);
    }

    // Does nothing when no session exists, so the destructor can call it after an explicit quit.
    // The directory is kept, because QuitAndKeep and FileInGameFolder still need it afterwards.
    void Quit()
    {
        if (pSession == nullptr)
            return;
        // The program's exit: the level goes with the process.
        if (pSession->IsStarted() && gStatus.iCurrentLevel != NO_LEVEL && GetWorld() != nullptr)
        {
            // The level has to go while the session is still up, hence before Shutdown.
            UnloadLevel("");
            UnloadSky();
        }
        pSession->Shutdown();
        // The boxes are copied after Shutdown, so those raised while closing count as well, and
        // before the reset, which destroys the session's own list.
        for (const std::string& box : pSession->MessageBoxes())
            builtButNotBuilt.push_back("message box " + box);
        pSession.reset();
        AIL_install_backend(nullptr);
        SetGameDirectory(nullptr);
        // What a new process would not know.
        gStatus.fGameStarted = 0;
        gStatus.fSingleSaveGame = 0;
        SetMovieToPlay(MOVIE_LOGO);
    }
};

Player::Player() : m_pImpl(std::make_unique<Impl>()) {}

Player::~Player()
{
    // Without this a forgotten quit would leave the backend pointer and the global game state
    // behind for the next player in the process.
    m_pImpl->Quit();
}

void Player::SetPart(const std::string& part)
{
    m_pImpl->part = part;
}

std::string Player::Start()
{
    std::string error;
    // An empty path signals failure, with the reason left in error.
    const std::filesystem::path pristine = e2e::PristineDemoData(&error);
    if (pristine.empty())
        return "the demo data set could not be written: " + error;
    return m_pImpl->StartIn(pristine);
}

std::string Player::StartFrom(const std::string& keptName)
{
    if (!HasKept(keptName))
        return "no game folder kept as " + keptName + " (run the earlier part of the walk)";
    // The kept folder is only copied from, so the same part can be started from it repeatedly.
    return m_pImpl->StartIn(PlayKeptFolder(keptName));
}

bool Player::HasKept(const std::string& keptName) const
{
    return std::filesystem::is_directory(PlayKeptFolder(keptName));
}

bool Player::QuitAndKeep(const std::string& keptName)
{
    // Quitting comes first so that the folder is copied after the game has finished with it.
    m_pImpl->Quit();
    // No directory means that no start got as far as making one, so there is nothing to keep.
    if (m_pImpl->pDir == nullptr)
        return false;
    const std::filesystem::path kept = PlayKeptFolder(keptName);
    std::error_code error;
    // Clears an earlier folder of this name; PlayCopyTree would otherwise leave its old files
    // among the new ones.
    std::filesystem::remove_all(kept, error);
    PlayCopyTree(m_pImpl->pDir->Path(), kept);
    return std::filesystem::is_directory(kept);
}

void Player::Quit()
{
    m_pImpl->Quit();
}

// ---- the keyboard -------------------------------------------------------------------

void Player::Press(Key key)
{
    // The key stays down until the matching Release. The step lets the game handle this event
    // before the next one is queued.
    PlayPushKey(SDL_KEYDOWN, PlayScancode(key));
    m_pImpl->Step();
}

void Player::Release(Key key)
{
    PlayPushKey(SDL_KEYUP, PlayScancode(key));
    m_pImpl->Step();
}

void Player::Press(char cKey)
{
    PlayPushKey(SDL_KEYDOWN, PlayScancode(cKey));
    m_pImpl->Step();
}

void Player::Release(char cKey)
{
    PlayPushKey(SDL_KEYUP, PlayScancode(cKey));
    m_pImpl->Step();
}

// Takes two frames, one with the key down and one with it released.
void Player::Tap(Key key)
{
    Press(key);
    Release(key);
}

void Player::Tap(char cKey)
{
    Press(cKey);
    Release(cKey);
}

// The modifier goes down a frame before the character and comes up a frame after it, four frames
// in all.
void Player::TapWith(Key modifier, char cKey)
{
    Press(modifier);
    Tap(cKey);
    Release(modifier);
}

// Only capitals get Shift, so "Ab" takes 4 + 2 = 6 frames. Characters that need Shift otherwise,
// such as '!', have no scancode here and fail the test.
void Player::Type(const std::string& text)
{
    for (char c : text)
    {
        if (std::isupper(static_cast<unsigned char>(c)))
            TapWith(Key::Shift, c);
        else
            Tap(c);
    }
}

void Player::Hold(Key key, int iFrames)
{
    // Pushes the event directly because Press would add a step of its own: a hold of 10 frames is
    // exactly 10 steps with the key down, then one for the release.
    PlayPushKey(SDL_KEYDOWN, PlayScancode(key));
    Wait(iFrames);
    Release(key);
}

void Player::Hold(char cKey, int iFrames)
{
    PlayPushKey(SDL_KEYDOWN, PlayScancode(cKey));
    Wait(iFrames);
    Release(cKey);
}

// ---- the pointer --------------------------------------------------------------------

void Player::MoveTo(int x, int y)
{
    m_pImpl->Mouse(MSG_MOUSEMOVE, x, y);
    m_pImpl->Step();
}

// Presses wherever the pointer was last put, which allows drags built from LeftDown, MoveTo and
// LeftUp. The hook's position is passed back as it is; going through Mouse would scale it a second
// time.
void Player::LeftDown()
{
    INT32 x = 0, y = 0;
    GetHookMousePosition(x, y);
    MouseHookProc(0, MSG_LBUTTONDOWN, x, y);
    m_pImpl->Step();
}

void Player::LeftUp()
{
    INT32 x = 0, y = 0;
    GetHookMousePosition(x, y);
    MouseHookProc(0, MSG_LBUTTONUP, x, y);
    m_pImpl->Step();
}

void Player::RightDown()
{
    INT32 x = 0, y = 0;
    GetHookMousePosition(x, y);
    MouseHookProc(0, MSG_RBUTTONDOWN, x, y);
    m_pImpl->Step();
}

void Player::RightUp()
{
    INT32 x = 0, y = 0;
    GetHookMousePosition(x, y);
    MouseHookProc(0, MSG_RBUTTONUP, x, y);
    m_pImpl->Step();
}

// The move gets a frame of its own so the game can notice what lies under the pointer before the
// button goes down. With the press and the two frames after the release, a click takes four
// frames.
void Player::Click(int x, int y)
{
    MoveTo(x, y);
    m_pImpl->Mouse(MSG_LBUTTONDOWN, x, y);
    m_pImpl->Step();
    m_pImpl->Mouse(MSG_LBUTTONUP, x, y);
    Wait(2);
}

void Player::RightClick(int x, int y)
{
    MoveTo(x, y);
    m_pImpl->Mouse(MSG_RBUTTONDOWN, x, y);
    m_pImpl->Step();
    m_pImpl->Mouse(MSG_RBUTTONUP, x, y);
    Wait(2);
}

// Moves the pointer off afterwards, so that no hover effect at the clicked spot remains in what is
// looked at next.
void Player::ClickAway(int x, int y, int restX, int restY)
{
    Click(x, y);
    MoveTo(restX, restY);
}

// ---- time ---------------------------------------------------------------------------

void Player::Wait(int iFrames)
{
    for (int i = 0; i < iFrames; ++i)
        m_pImpl->Step();
}

// Tests before each step and once more after the last, so a limit of 3 means at most three steps
// and four tests, and a limit of 0 tests once without stepping.
bool Player::WaitUntil(const std::function<bool()>& done, int iLimit)
{
    for (int i = 0; i < iLimit; ++i)
    {
        if (done())
            return true;
        m_pImpl->Step();
    }
    return done();
}

bool Player::WaitForScreen(Screen screen, int iLimit)
{
    // Asking that no change is pending keeps the wait from ending on a screen that is about to be
    // replaced.
    return WaitUntil([&] { return CurrentScreen() == screen && !ScreenChangePending(); },
                     iLimit);
}

// ---- what the player sees -----------------------------------------------------------

Screen Player::CurrentScreen() const
{
    // The screen record is a global that can outlast a session, so it is read only while one is
    // started.
    if (m_pImpl->pSession == nullptr || !m_pImpl->pSession->IsStarted())
        return Screen::None;
    switch (gCurrentScreen.iScreenId)
    {
    case NO_SCREEN:
        return Screen::None;
    case MOVIE_SCREEN:
        return Screen::Movie;
    case MAIN_MENU_SCREEN:
        return Screen::MainMenu;
    case PARTY_CREATION_SCREEN:
        return Screen::PartyCreation;
    case CHARACTER_GENERATION_SCREEN:
        return Screen::CharacterGeneration;
    case LEVEL_LOADING_SCREEN:
        return Screen::LevelLoading;
    case MAIN_GAME_SCREEN:
        return Screen::Game;
    case OPTIONS_SCREEN:
        return Screen::Options;
    case REVIEW_CHARACTER_SCREEN:
        return Screen::ReviewCharacter;
    case AUTOMAP_SCREEN:
        return Screen::Automap;
    case JOURNAL_SCREEN:
        return Screen::Journal;
    case CREDITS_SCREEN:
        return Screen::Credits;
    default:
        return Screen::Other;
    }
}

// Returns the low 24 bits of the pixel. Zero can mean black or that no frame could be locked.
std::uint32_t Player::Pixel(int x, int y) const
{
    srGERD* pDevice = GetRenderDevice();
    if (pDevice == nullptr)
        return 0;
    srColorSurface* pFrame = pDevice->lockBuffer();
    if (pFrame == nullptr)
        return 0;
    // Picture coordinates are scaled to the frame: in a frame 1280 wide, x = 320 reads column 640.
    const INT32 fx = x * pFrame->getWidth() / kPlayPictureWidth;
    const INT32 fy = y * pFrame->getHeight() / kPlayPictureHeight;
    const std::uint32_t uiPixel = pFrame->getPixel(fx, fy) & 0xFFFFFFu;
    pDevice->unlockBuffer();
    return uiPixel;
}

// The right and bottom edges are excluded. Picture positions are counted, not frame pixels, so a
// 10 by 10 area gives at most 100 at any resolution. Without a frame the count is 0, the same as
// for an area wholly of that colour.
int Player::PixelsOtherThan(int x1, int y1, int x2, int y2, std::uint32_t uiColour) const
{
    srGERD* pDevice = GetRenderDevice();
    if (pDevice == nullptr)
        return 0;
    srColorSurface* pFrame = pDevice->lockBuffer();
    if (pFrame == nullptr)
        return 0;
    int iCount = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
        {
            const INT32 fx = x * pFrame->getWidth() / kPlayPictureWidth;
            const INT32 fy = y * pFrame->getHeight() / kPlayPictureHeight;
            iCount += (pFrame->getPixel(fx, fy) & 0xFFFFFFu) != uiColour;
        }
    pDevice->unlockBuffer();
    return iCount;
}

// Returns how many positions pass the test and puts their average in px and py, which stay
// untouched when nothing matches. The average need not match itself: hits at x = 10 and x = 20
// give 15. The test is called while the buffer is locked.
int Player::FindPixels(int x1, int y1, int x2, int y2,
                       const std::function<bool(std::uint32_t)>& test, int* px, int* py) const
{
    srGERD* pDevice = GetRenderDevice();
    if (pDevice == nullptr)
        return 0;
    srColorSurface* pFrame = pDevice->lockBuffer();
    if (pFrame == nullptr)
        return 0;
    long long sumX = 0, sumY = 0;
    int iCount = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
        {
            const INT32 fx = x * pFrame->getWidth() / kPlayPictureWidth;
            const INT32 fy = y * pFrame->getHeight() / kPlayPictureHeight;
            if (test(pFrame->getPixel(fx, fy) & 0xFFFFFFu))
            {
                sumX += x;
                sumY += y;
                ++iCount;
            }
        }
    pDevice->unlockBuffer();
    if (iCount > 0)
    {
        *px = static_cast<int>(sumX / iCount);
        *py = static_cast<int>(sumY / iCount);
    }
    return iCount;
}

// Saves the frame at its own size, without scaling to the 640 by 480 picture.
void Player::Snapshot(const std::string& name)
{
    srGERD* pDevice = GetRenderDevice();
    ASSERT_NE(pDevice, nullptr);
    srColorSurface* pFrame = pDevice->lockBuffer();
    ASSERT_NE(pFrame, nullptr);
    const INT32 w = pFrame->getWidth(), h = pFrame->getHeight();
    std::vector<UINT32> pixels;
    // Setting the top byte of each pixel makes the picture opaque whatever alpha the frame holds.
    pixels.reserve(size_t(w) * size_t(h));
    for (INT32 y = 0; y < h; ++y)
        for (INT32 x = 0; x < w; ++x)
            pixels.push_back(pFrame->getPixel(x, y) | 0xFF000000u);
    pDevice->unlockBuffer();
    char zFile[160];
    // The counter is raised before use, so the first file of part "Play" named "menu" is
    // Play-01-menu.png.
    std::snprintf(zFile, sizeof(zFile), "%s-%02d-%s.png", m_pImpl->part.c_str(),
                  ++m_pImpl->iShot, name.c_str());
    const std::filesystem::path folder(KAR8_TEST_ARTEFACT_DIRECTORY);
    std::error_code error;
    // An error here is not checked on its own; the write below fails the test if the folder is
    // missing.
    std::filesystem::create_directories(folder, error);
    EXPECT_TRUE(fixtures::WritePng(folder / zFile, UINT32(w), UINT32(h), pixels)) << zFile;
}

// ---- the records --------------------------------------------------------------------

std::uint32_t Player::Gold() const
{
    return gStatus.uiPartyGold;
}

int Player::MemberCount() const
{
    return static_cast<int>(CountActivePartyMembers());
}

Member Player::MemberAt(int iSlot) const
{
    Member member;
    const PCRecord* pPC = PartyPC(iSlot);
    // An empty or invalid slot gives a Member without fPresent set here, so callers should look at
    // that before the other fields.
    if (pPC == nullptr || !CharOccupied(iSlot))
        return member;
    member.fPresent = true;
    member.name = PlayNarrow(pPC->wszName, sizeof(pPC->wszName));
    member.fullName = PlayNarrow(pPC->wszFullName, sizeof(pPC->wszFullName));
    member.iProfession = pPC->iProfession;
    member.uiLevel = pPC->uiExpLevel;
    member.uiExperience = pPC->uiExperience;
    member.uiHP = pPC->uiHP;
    member.uiHPMax = pPC->uiHPMax;
    return member;
}

int Player::SpellStatus(int iSlot, int iSpell) const
{
    const PCRecord* pPC = PartyPC(iSlot);
    // The limit comes from the record's own array. An index outside it gives 0, which cannot be
    // told from a stored 0; the two lookups below work the same way.
    if (pPC == nullptr || iSpell < 0 || iSpell >= static_cast<int>(sizeof(pPC->iSpellStatus) / sizeof(INT32)))
        return 0;
    return pPC->iSpellStatus[iSpell];
}

int Player::SpellPoints(int iSlot, int iRealm) const
{
    const PCRecord* pPC = PartyPC(iSlot);
    if (pPC == nullptr || iRealm < 0 || iRealm >= static_cast<int>(sizeof(pPC->iSPLeft) / sizeof(INT32)))
        return 0;
    return pPC->iSPLeft[iRealm];
}

unsigned Player::SkillValue(int iSlot, int iSkill) const
{
    const PCRecord* pPC = PartyPC(iSlot);
    if (pPC == nullptr || iSkill < 0 || iSkill >= static_cast<int>(sizeof(pPC->Skill) / sizeof(pPC->Skill[0])))
        return 0;
    return pPC->Skill[iSkill].uiCurrent;
}

unsigned Player::ItemCount(int iItem) const
{
    return PartyCountItem(iItem, nullptr, nullptr, PARTY_SEARCH_INVENTORY);
}

unsigned Player::PartyInventoryCount() const
{
    return gStatus.uiPartyItemCount;
}

bool Player::Fact(int iFact) const
{
    return CheckFact(static_cast<UINT32>(iFact));
}

int Player::CurrentLevel() const
{
    return GetCurrentLevel();
}

bool Player::FileInGameFolder(const std::string& path) const
{
    return m_pImpl->pDir != nullptr && m_pImpl->pDir->Exists(path);
}

void Player::Position(float* pxMetres, float* pyMetres, float* pzMetres, float* pfHeading) const
{
    // Without a loaded world the position stays at the origin.
    float at[3] = {};
    if (GetWorld() != nullptr)
        GetWorldCameraPosition(GetWorld(), at);
    *pxMetres = at[0] / kPlayUnitsPerMetre;
    *pyMetres = at[1] / kPlayUnitsPerMetre;
    *pzMetres = at[2] / kPlayUnitsPerMetre;
    *pfHeading = GetCameraHeading() * kPlayDegreesPerRadian;
}

bool Player::InCombat() const
{
    return gXStatus.fCombatMode != 0;
}

// Boxes of a running session are read from it directly; Quit moves them to the list and drops the
// session, so none is reported twice.
std::string Player::Problems() const
{
    std::string problems;
    for (const std::string& call : m_pImpl->builtButNotBuilt)
        problems += call + "\n";
    if (m_pImpl->pSession != nullptr)
        for (const std::string& box : m_pImpl->pSession->MessageBoxes())
            problems += "message box " + box + "\n";
    return problems;
}

void Player::PrintDebugOutput() const
{
    for (const std::string& line : m_pImpl->debug.Lines())
        std::printf("DBG %s\n", line.c_str());
}

// ---- the fixture --------------------------------------------------------------------

void PlayTest::SetUp()
{
    // Skipping before the player is made leaves the pointer null, which is how TearDown knows
    // there is nothing to end.
    const std::string reason = e2e::WhyNoGLContext();
    if (!reason.empty())
        GTEST_SKIP() << reason;
    m_pPlayer = std::make_unique<Player>();
    const ::testing::TestInfo* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
    // Naming the part after the suite and test keeps snapshots of different tests apart.
    m_pPlayer->SetPart(std::string(pInfo->test_suite_name()) + "-" + pInfo->name());
}

void PlayTest::TearDown()
{
    if (m_pPlayer == nullptr)
        return;
    // Quitting first brings problems of the shutdown into the check below, and its debug lines
    // into the printed output.
    m_pPlayer->Quit();
    if (HasFailure())
        m_pPlayer->PrintDebugOutput();
    EXPECT_EQ(m_pPlayer->Problems(), "");
    // Comes last because the problems and the debug lines live in the player.
    m_pPlayer.reset();
}
} // namespace play
