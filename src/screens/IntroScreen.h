#pragma once
// The movie screen (row 0 of the screen table): one full-screen movie with
// its sound, then what follows it: the intro after the maker's logo, the
// main menu after the intro, a new game after a story cutscene, the end of
// the game after the dark ending. Row 2, the cutscene picker, chooses the
// new game's cutscene from where the party came from.

#include <memory>

#include "platform/FileManager.h"
#include "platform/Types.h"

namespace movie
{
class Movie;
}

inline constexpr INT32 MOVIE_INTRO = 0;
inline constexpr INT32 MOVIE_CUTSCENE_UNALIGNED = 1;
inline constexpr INT32 MOVIE_CUTSCENE_FIRST = 1;
inline constexpr INT32 MOVIE_CUTSCENE_NEW_PARTY = 4;
inline constexpr INT32 MOVIE_DARK_ENDING = 5;
inline constexpr INT32 MOVIE_LOGO = 6;
inline constexpr INT32 MOVIE_COUNT = 7;

// The movie player: an opened movie, read through the file manager, copied
// into the frame buffer in the device's pixel layout.
class MoviePlayer
{
  public:
    MoviePlayer();
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    // The movie at a game path; false (logged) when it cannot be opened.
    bool Open(const char* zPath, UINT32 uiFlags);
    void Close();
    // Shows the next frame when its time has come; true when the last
    // frame has been shown.
    bool Step();
    bool IsOpen() const { return m_pMovie != nullptr; }
    const movie::Movie* GetMovie() const { return m_pMovie.get(); }

  private:
    std::unique_ptr<movie::Movie> m_pMovie;
    FileHandle m_hFile = 0;
};

void SetMovieToPlay(INT32 iEntry);
INT32 GetMovieToPlay();
const char* MovieFileName(INT32 iEntry);
bool IntroScreenLoad();
void IntroScreenHandle();
bool IntroScreenUnload(bool fFinish);
void PlayNextMovie();
void CutsceneScreenHandle();
// The player while a movie plays, none otherwise.
MoviePlayer* GetMoviePlayer();
