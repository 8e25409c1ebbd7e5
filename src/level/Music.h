#pragma once
// The music: single tracks streamed from Data\Music, or a playlist (.MPL)
// from which UpdateMusic keeps choosing tracks, by weight or evenly, with
// silent pauses between them. One state for the program.
//
// A playlist is a text file: a track per line ("Town.mp3", optionally
// followed by "(" and a whole-number weight), and "#" lines that set
// "#PAUSEMIN=" and "#PAUSEMAX=" (seconds) and "#PAUSECHANCE=" (percent);
// any other "#" line is a comment. A track may itself name a playlist.

#include <string>

#include "platform/Sound.h"
#include "platform/Types.h"

class dvScript;

inline constexpr const char* MUSIC_PLAYLIST_NODE_NAME = "Music Playlist";
inline constexpr UINT32 MUSIC_FADE_OUT_MS = 2000;
inline constexpr UINT32 MUSIC_FADE_IN_MS = 5000;
// Tracks tried per frame before the playlist gives up for that frame.
inline constexpr INT32 MUSIC_TRACK_ATTEMPTS = 5;

struct MusicState
{
    dvScript* pPlaylist = nullptr; // the loaded playlist's lines
    std::string playlistName;      // its file name while one plays, else empty
    bool fPlaylistOn = false;
    bool fStartAtOnce = false; // the first track of a new playlist comes without a pause
    bool fPauseTaken = false;  // a pause was drawn since the last track started
    SoundId iCurrentTrack = NO_SOUND;
    INT32 iFade = 0;
    UINT32 uiPauseUntil = 0;            // tick count
    INT32 iPauseMin = 0, iPauseMax = 0; // seconds
    INT32 iPauseChance = 0;             // percent
    INT32 iTrackCount = 0;
    INT32 iTotalWeight = 0; // 0 when any track has no weight
};

// Creates the playlist node (once); false when it cannot be made.
bool InitMusic();
// Frees the playlist node and resets the state (the end of the run).
void ShutdownMusic();
// A playlist (a name containing ".MPL") or one track; false when nothing
// could be started.
bool PlayMusic(const char* zName, INT32 iFade, INT32 iStopCurrent);
// Per frame: starts the playlist's next track after its pause.
void UpdateMusic();
void StopMusic(bool fFade);
bool IsCurrentPlaylist(const char* zName);
void SetMusicVolume(UINT32 uiVolume);
bool MusicMuted();
void MuteMusic(bool fMute);
const MusicState& GetMusicState();
