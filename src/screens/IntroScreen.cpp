/*
 * Plays one full-screen movie at a time and decides which screen follows it. SetMovieToPlay stores
 * the entry, IntroScreenLoad opens its file, and IntroScreenHandle steps the player each frame
 * until the movie ends or is skipped. Both cases, and a movie that could not be opened, go through
 * PlayNextMovie, which either chains the intro after the logo or leaves the screen. The shared
 * state is s_iEntry, the chosen movie, and s_pPlayer, which is null when there is nothing to play.
 * CutsceneScreenHandle picks a story movie and passes it to this screen.
 */
#include "screens/IntroScreen.h"

#include <array>
#include <cstdio>
#include <string>

#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/PartyImport.h"
#include "level/Levels.h"
#include "level/Music.h"
#include "movie/Movie.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Font.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"
#include "platform/Sound.h"
#include "platform/VideoHost.h"
#include "platform/VideoSurface.h"
#include "render/Video2.h"
#include "screens/ScreenFade.h"
#include "sr/srAssert.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"

namespace
{
constexpr const char* MOVIE_PATH = "Data\\Flics\\Intro\\%s";
constexpr const char* DISC_MOVIE_PATH = "%sData\\Flics\\Intro\\%s";
constexpr INT32 MOVIE_DISC = 3;
constexpr UINT32 PATH_SIZE = 260;
constexpr UINT32 ROOT_SIZE = 64;
constexpr UINT32 KEY_ESCAPE = 27;
constexpr INT32 SCREEN_MOVIE = 0;
constexpr INT32 SCREEN_MAIN_MENU = 1;
constexpr INT32 SCREEN_LEVEL_LOADING = 4;
constexpr INT32 SCREEN_GAME = 7;
constexpr INT32 OPERATION_NEW_GAME = 0;
constexpr UINT32 REGION_MOVIE_BUTTON = 7;
constexpr UINT32 REGION_MOVIE_SCREEN = 301;
constexpr UINT32 REGION_PRESSED = 0x0100;
constexpr INT32 ALLIANCE_FIRST = 1;
constexpr INT32 ALLIANCE_SECOND = 2;

// Indexed by the MOVIE_ constants of the header, so the order is fixed: the intro is 0, the
// cutscenes are 1 to 4, the dark ending is 5 and the logo is 6.
constexpr std::array<const char*, MOVIE_COUNT> MOVIE_FILES = {
    "Karrowen8.bik", "unaligned.bik", "Rudivi.bik", "D'Irev.bik",
    "tolvan.bik",    "darkend.bik",   "dunvale.bik"};

INT32 s_iEntry = MOVIE_LOGO;
MoviePlayer* s_pPlayer = nullptr;

// The movie's game path: the installed copy, else the one on disc 3; false
// when neither is there.
bool FindMoviePath(INT32 iEntry, char* zPath)
{
    // The entry is checked before it is used as an index; zPath is left untouched then, and
    // otherwise must hold PATH_SIZE characters.
    if (iEntry < 0 || iEntry >= MOVIE_COUNT)
        return false;
    std::snprintf(zPath, PATH_SIZE, MOVIE_PATH, MOVIE_FILES[static_cast<size_t>(iEntry)]);
    if (FileExists(zPath))
        return true;
    char zRoot[ROOT_SIZE] = {};
    if (!FindDiscDrive(zRoot, MOVIE_DISC))
        return false;
    std::snprintf(zPath, PATH_SIZE, DISC_MOVIE_PATH, zRoot,
                  MOVIE_FILES[static_cast<size_t>(iEntry)]);
    return FileExists(zPath);
}

void EndPlayer()
{
    if (s_pPlayer == nullptr)
        return;
    // Close runs again in the destructor, which is harmless because it clears its members. The
    // pointer must become null, since the other functions take that to mean that no movie is open.
    s_pPlayer->Close();
    delete s_pPlayer;
    s_pPlayer = nullptr;
}

movie::PixelLayout DeviceLayout()
{
    const PixelFormat& format = GetScreenPixelFormat();
    // The frame buffer's pixels without the alpha bit are see-through: the
    // movie's frames must be opaque to be seen.
    return {format.usRedMask, format.usGreenMask, format.usBlueMask, format.usAlphaMask};
}

bool MovieRegionClick(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    if (pEvent->usType == LEFT_BUTTON_DOWN)
    {
        pRegion->flags |= REGION_PRESSED;
        return true;
    }
    // The release counts here only if this region recorded the press, and the mark is removed
    // before moving on so that one press gives one skip.
    if (pEvent->usType == LEFT_BUTTON_UP && (pRegion->flags & REGION_PRESSED))
    {
        pRegion->flags &= ~REGION_PRESSED;
        PlayNextMovie();
        return true;
    }
    return false;
}
} // namespace

// ---- the player ---------------------------------------------------------------

MoviePlayer::MoviePlayer() = default;

MoviePlayer::~MoviePlayer()
{
    Close();
}

bool MoviePlayer::Open(const char* zPath, UINT32)
{
    // Closing first lets one player be used for several movies, as PlayNextMovie does when the
    // intro follows the logo.
    Close();
    m_hFile = FileOpen(zPath, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (m_hFile == 0)
    {
        DebugMessage(FormatString("Bink: cannot open %s", zPath), __LINE__, __FILE__);
        return false;
    }
    movie::Reader reader;
    const FileHandle hFile = m_hFile;
    // The reader works on a copy of the handle, so the file must stay open for as long as the
    // movie exists. The result is the byte count, 0 at the end of the file and -1 for a failed
    // read.
    reader.read = [hFile](uint8_t* pBuffer, int iCount)
    {
        UINT32 uiRead = 0;
        if (iCount <= 0)
            return 0;
        // A read that reaches the end answers false with the bytes it got.
        if (!FileRead(hFile, pBuffer, static_cast<UINT32>(iCount), &uiRead) && uiRead == 0)
            return FileAtEnd(hFile) ? 0 : -1;
        return static_cast<int>(uiRead);
    };
    reader.seek = [hFile](int64_t iOffset)
    {
        // FileSeek takes a 32-bit offset, so a larger one is refused rather than cut down by the
        // cast.
        return iOffset >= 0 && iOffset <= INT32_MAX &&
               FileSeek(hFile, static_cast<INT32>(iOffset), FILE_SEEK_FROM_START);
    };
    reader.iSize = FileGetSize(hFile);
    std::string error;
    m_pMovie = movie::Movie::Open(std::move(reader), GetClock(), &error);
    if (m_pMovie == nullptr)
    {
        DebugMessage(FormatString("Bink: %s", error.c_str()), __LINE__, __FILE__);
        // The handle is closed and cleared at once, so that a later Close does not close it a
        // second time.
        FileClose(m_hFile);
        m_hFile = 0;
        return false;
    }
    // The sound plays through the game's sound driver; without one (no
    // sound, or none started) the movie plays silent.
    m_pMovie->SetSoundOutput(GetDigitalSoundDriver());
    return true;
}

void MoviePlayer::Close()
{
    if (m_pMovie)
    {
        m_pMovie->SetVolume(0);
        m_pMovie->Pause(true, GetClock());
    }
    // The movie goes before its file, because its reader still holds the handle. Closing a player
    // that has nothing open does nothing.
    m_pMovie.reset();
    if (m_hFile != 0)
        FileClose(m_hFile);
    m_hFile = 0;
}

bool MoviePlayer::Step()
{
    if (m_pMovie == nullptr)
        return false;
    // Sound is serviced on every call, even when no new frame is due, so Step has to be called
    // regularly and not just once per frame of the movie.
    m_pMovie->ServiceSound();
    if (m_pMovie->Wait(GetClock()))
        return false;
    // A movie that ends before its frame count is at its last frame.
    if (!m_pMovie->DoFrame() && m_pMovie->AtEnd())
        return true;
    UINT32 uiPitch = 0;
    // If the frame buffer cannot be locked, this picture is skipped but the movie still advances
    // below.
    if (UINT8* pPixels = LockVideoSurface(FRAME_BUFFER, &uiPitch))
    {
        m_pMovie->CopyToBuffer(pPixels, uiPitch, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0, DeviceLayout());
        UnlockVideoSurface(FRAME_BUFFER);
        HostInvalidateScreenRect(0, 0, static_cast<INT32>(m_pMovie->Width()),
                                 static_cast<INT32>(m_pMovie->Height()), 0);
    }
    // With 100 frames, Step answers true when CurrentFrame is 99, after that frame has been
    // copied. NextFrame is not called then, and the caller decides what follows.
    if (m_pMovie->CurrentFrame() + 1 >= m_pMovie->FrameCount())
        return true;
    m_pMovie->NextFrame();
    return false;
}

// ---- the screen ---------------------------------------------------------------

void SetMovieToPlay(INT32 iEntry)
{
    s_iEntry = iEntry;
}

INT32 GetMovieToPlay()
{
    return s_iEntry;
}

const char* MovieFileName(INT32 iEntry)
{
    return iEntry >= 0 && iEntry < MOVIE_COUNT ? MOVIE_FILES[static_cast<size_t>(iEntry)] : "";
}

MoviePlayer* GetMoviePlayer()
{
    return s_pPlayer;
}

bool IntroScreenLoad()
{
    SetFontDestination(FRAME_BUFFER, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, false);
    ClearFrameBuffer();
    InitMouseRegions();
    SetRegionCallback(REGION_MOVIE_BUTTON, MovieRegionClick, 0);
    SetRegionCallback(REGION_MOVIE_SCREEN, MovieRegionClick, 0);
    // An intro that has been seen is not opened again unless a level load asked for it. Returning
    // true without a player is no failure: the next IntroScreenHandle finds none and moves
    // straight on.
    if (s_iEntry == MOVIE_INTRO && gConfig.fMovieSeen && !gStatus.fPlayIntroOnLevelLoad)
        return true;
    char zPath[PATH_SIZE] = {};
    if (!FindMoviePath(s_iEntry, zPath))
        return true;
    // Music stops and the cursor is hidden only once a movie file has been found; PlayNextMovie
    // shows the cursor again when it leaves.
    StopMusic(true);
    SetCursorShown(false);
    s_pPlayer = new MoviePlayer;
    SR_ASSERT(s_pPlayer != nullptr);
    if (!s_pPlayer->Open(zPath, 0))
        EndPlayer();
    return true;
}

void IntroScreenHandle()
{
    InputEvent event{};
    while (GetInputEvent(&event))
    {
        // An event taken by a region is finished here, since MovieRegionClick calls PlayNextMovie
        // itself.
        if (RegionMouseButton(&event))
            continue;
        if ((event.usType == KEY_DOWN && event.uiParameter == KEY_ESCAPE) ||
            event.usType == LEFT_BUTTON_UP || event.usType == RIGHT_BUTTON_UP)
        {
            // Returning at once matters because the player may have been deleted or given another
            // movie.
            PlayNextMovie();
            return;
        }
    }
    if (s_pPlayer == nullptr)
    {
        PlayNextMovie();
        return;
    }
    // PlayNextMovie may delete the player, so s_pPlayer must not be used after this call without a
    // new test.
    if (s_pPlayer->Step())
        PlayNextMovie();
    RenderFrame();
}

void PlayNextMovie()
{
    // A movie screen that has already moved on waits for its change.
    if (ScreenChangePending() && s_pPlayer == nullptr)
        return;
    // On the first run the logo is followed by the intro within the same screen. The entry changes
    // before the file is looked for, so a missing intro falls through to the intro case below and
    // leads to the main menu.
    if (s_iEntry == MOVIE_LOGO && !gConfig.fMovieSeen)
    {
        s_iEntry = MOVIE_INTRO;
        char zPath[PATH_SIZE] = {};
        if (FindMoviePath(MOVIE_INTRO, zPath))
        {
            // There is no player yet when the logo itself could not be opened.
            if (s_pPlayer == nullptr)
                s_pPlayer = new MoviePlayer;
            if (s_pPlayer->Open(zPath, 0))
                return;
        }
    }
    // The player goes first: a null player together with a pending screen change is what makes the
    // test at the top ignore further calls.
    EndPlayer();
    FlagScreenExit();
    switch (s_iEntry)
    {
    case MOVIE_INTRO:
    case MOVIE_LOGO:
        SetPendingScreen(SCREEN_MAIN_MENU);
        // Once set, the logo leads directly to the main menu and IntroScreenLoad passes over the
        // intro.
        gConfig.fMovieSeen = 1;
        break;
    case MOVIE_DARK_ENDING:
        StartDarkEndingFade();
        break;
    default:
        // Entries 1 to 4 are the cutscenes; for an entry outside them that has no case of its own,
        // no next screen is chosen here.
        if (s_iEntry < MOVIE_CUTSCENE_FIRST || s_iEntry > MOVIE_CUTSCENE_NEW_PARTY)
            break;
        if (gStatus.fPlayIntroOnLevelLoad)
        {
            // The request holds for one movie only. The game screen is then set as the next one,
            // unless it is already pending.
            gStatus.fPlayIntroOnLevelLoad = 0;
            if (!(ScreenChangePending() && GetPendingScreen() == SCREEN_GAME))
                SetPendingScreen(SCREEN_GAME);
        }
        else
        {
            // The operation is stored before the level-loading screen is chosen, so that a new
            // game is what it finds.
            gNextScreen.iOperation = OPERATION_NEW_GAME;
            SetPendingScreen(SCREEN_LEVEL_LOADING);
        }
        break;
    }
    SetCursorShown(true);
}

bool IntroScreenUnload(bool)
{
    EndPlayer();
    ShutdownMouseRegions();
    return true;
}

void CutsceneScreenHandle()
{
    FlagScreenExit();
    INT32 iEntry = MOVIE_CUTSCENE_NEW_PARTY;
    if (gStatus.fImportedParty)
    {
        const INT32 iAlliance = ImportData.iEnding;
        // An imported party's ending picks the movie: ending 1 gives entry 2, ending 2 gives entry
        // 3, and any other value gives the unaligned cutscene, entry 1. A party that was not
        // imported keeps entry 4.
        iEntry = iAlliance == ALLIANCE_FIRST    ? 2
                 : iAlliance == ALLIANCE_SECOND ? 3
                                                : MOVIE_CUTSCENE_UNALIGNED;
    }
    SetMovieToPlay(iEntry);
    SetPendingScreen(SCREEN_MOVIE);
}
