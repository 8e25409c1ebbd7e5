/*
 * Plays background music from single tracks or from playlist files, keeping everything in one
 * state object, s_music. PlayMusic builds the path and either arms a playlist or starts a track at
 * once. An armed playlist makes no sound by itself: UpdateMusic, called repeatedly, notices that
 * the current track has ended, may wait out a drawn pause, then draws a line and feeds its name
 * back into PlayMusic. InitMusic must come first, because playlists are refused until it has
 * created the script object that holds their lines.
 */
#include "level/Music.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include "game/Configuration.h"
#include "game/GameplayInit.h"
#include "objects/dvScript.h"
#include "platform/Clock.h"
#include "platform/Format.h"

namespace
{
constexpr const char* MUSIC_DIRECTORY_FORMAT = "Data\\Music\\%s";
constexpr const char* PLAYLIST_EXTENSION = ".MPL";
constexpr char SETTING_MARK = '#';
constexpr char WEIGHT_MARK = '(';
constexpr const char* PAUSE_MIN_KEY = "PAUSEMIN=";
constexpr const char* PAUSE_MAX_KEY = "PAUSEMAX=";
constexpr const char* PAUSE_CHANCE_KEY = "PAUSECHANCE=";
constexpr UINT32 PERCENT = 100;
constexpr UINT32 MS_PER_SECOND = 1000;
// This value in gConfig.ubMusicSwitch means sound is on; any other value is the volume to restore
// when unmuting.
constexpr UINT8 MUSIC_NOT_MUTED = 255;
constexpr INT32 MUSIC_PATH_SIZE = 260;

MusicState s_music;

const char* SkipBlanks(const char* z)
{
    while (*z == ' ' || *z == '\t')
        ++z;
    return z;
}

bool IsSettingLine(const char* zLine)
{
    return *SkipBlanks(zLine) == SETTING_MARK;
}

// The tick count has passed the time (modulo 2^32).
bool TimeHasPassed(UINT32 uiNow, UINT32 uiTime)
{
    // The signed difference survives the counter's wrap: now 5 and time 0xFFFFFFFB give 10, so the
    // time has passed. Equal values do not count as passed, and the two must lie less than 2^31 ms
    // apart.
    return static_cast<INT32>(uiNow - uiTime) > 0;
}

// The line's value after a "#KEY=" setting, or false for another line.
bool SettingValue(const char* zLine, const char* zKey, INT32* piValue)
{
    // The + 1 steps over the '#', so only lines that satisfy IsSettingLine may be given here.
    const char* z = SkipBlanks(zLine) + 1;
    const size_t uiKey = std::strlen(zKey);
    if (strncasecmp(z, zKey, uiKey) != 0)
        return false;
    *piValue = std::atoi(z + uiKey);
    return true;
}

// Applies the settings and counts the track lines. Weights count only if every track line has one;
// a single line without '(' sets the total to 0, which makes ChooseTrack draw evenly.
void ParsePlaylist(const dvScript& playlist)
{
    s_music.iTrackCount = 0;
    s_music.iTotalWeight = 0;
    bool fAllWeighted = true;
    for (INT32 i = 0; i < playlist.LineCount(); ++i)
    {
        const char* zLine = playlist.LineText(i);
        if (IsSettingLine(zLine))
        {
            // The chain stops at the first key that matches; a setting with an unknown key changes
            // nothing.
            SettingValue(zLine, PAUSE_MIN_KEY, &s_music.iPauseMin) ||
                SettingValue(zLine, PAUSE_MAX_KEY, &s_music.iPauseMax) ||
                SettingValue(zLine, PAUSE_CHANCE_KEY, &s_music.iPauseChance);
            continue;
        }
        ++s_music.iTrackCount;
        const char* zWeight = std::strchr(zLine, WEIGHT_MARK);
        if (zWeight == nullptr)
            fAllWeighted = false;
        else
            s_music.iTotalWeight += std::atoi(zWeight + 1);
    }
    if (!fAllWeighted || s_music.iTotalWeight < 0)
        s_music.iTotalWeight = 0;
}

// The playlist's track line with the number, counting track lines only.
const char* TrackLine(INT32 iTrack)
{
    const dvScript& playlist = *s_music.pPlaylist;
    for (INT32 i = 0; i < playlist.LineCount(); ++i)
    {
        const char* zLine = playlist.LineText(i);
        if (IsSettingLine(zLine))
            continue;
        if (iTrack-- == 0)
            return zLine;
    }
    return nullptr;
}

// By weight: the first track at which the running sum exceeds the draw;
// without weights one of the tracks evenly.
const char* ChooseTrack()
{
    if (s_music.pPlaylist == nullptr || s_music.iTrackCount <= 0)
        return nullptr;
    if (s_music.iTotalWeight <= 0)
        return TrackLine(static_cast<INT32>(Random(static_cast<UINT32>(s_music.iTrackCount))));
    // With weights 1 and 3 the total is 4: a draw of 0 takes the first track (sum 1), draws 1 to 3
    // the second (sum 4). A track of weight 0 never raises the sum and so is not picked here.
    const INT32 r = static_cast<INT32>(Random(static_cast<UINT32>(s_music.iTotalWeight)));
    INT32 iSum = 0;
    for (INT32 i = 0; i < s_music.iTrackCount; ++i)
    {
        const char* zLine = TrackLine(i);
        const char* zWeight = std::strchr(zLine, WEIGHT_MARK);
        iSum += zWeight != nullptr ? std::atoi(zWeight + 1) : 0;
        if (iSum > r)
            return zLine;
    }
    return TrackLine(0);
}

// A track line's file name: up to the weight, without surrounding blanks.
std::string TrackName(const char* zLine)
{
    const char* zStart = SkipBlanks(zLine);
    const char* zEnd = std::strchr(zStart, WEIGHT_MARK);
    // " Theme.mp3 (30)" gives "Theme.mp3": the cut is at '(', and the loop below drops the blank
    // left before it.
    std::string name(zStart, zEnd != nullptr ? size_t(zEnd - zStart) : std::strlen(zStart));
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
        name.pop_back();
    return name;
}

void FadeOutAndStop(SoundId id)
{
    if (id != NO_SOUND)
        FadeSoundVolume(id, 0, MUSIC_FADE_OUT_MS, true);
}

// The id is forgotten even while the old sound still fades, so UpdateMusic can start the next
// track over it.
void EndCurrentTrack(bool fFade)
{
    if (s_music.iCurrentTrack == NO_SOUND)
        return;
    if (fFade)
        FadeOutAndStop(s_music.iCurrentTrack);
    else
        StopSound(s_music.iCurrentTrack);
    s_music.iCurrentTrack = NO_SOUND;
}

bool StartPlaylist(const char* zName, const char* zPath, bool fStopCurrent)
{
    // The same playlist while it plays changes nothing; one stopped since
    // starts again.
    if (s_music.fPlaylistOn && IsCurrentPlaylist(zName))
        return true;
    if (s_music.pPlaylist == nullptr)
        return false;
    // One tick in the past, because TimeHasPassed needs a strictly later time; the first track can
    // then start within this same tick.
    s_music.uiPauseUntil = GetTickCount32() - 1;
    s_music.iPauseMin = s_music.iPauseMax = s_music.iPauseChance = 0;
    s_music.iTrackCount = s_music.iTotalWeight = 0;
    s_music.playlistName.clear();
    s_music.pPlaylist->Clear();
    s_music.pPlaylist->LoadFile(zPath);
    // An empty result leaves the name and counts already cleared, but the current track plays on.
    if (s_music.pPlaylist->LineCount() == 0)
        return false;
    if (fStopCurrent)
        EndCurrentTrack(s_music.iFade != 0);
    ParsePlaylist(*s_music.pPlaylist);
    if (s_music.iTrackCount > 0)
    {
        s_music.playlistName = zName;
        s_music.fPlaylistOn = true;
        s_music.fStartAtOnce = true;
        s_music.fPauseTaken = false;
    }
    return true;
}

bool StartTrack(const char* zPath)
{
    // A track played while a playlist is on only interrupts it: the name stays and UpdateMusic
    // continues the list afterwards.
    if (!s_music.fPlaylistOn)
        s_music.playlistName.clear();
    // The new sound is started before the old one is touched, so a failure leaves the current
    // track playing.
    const SoundId id = PlayStreamedSoundFile(zPath, nullptr);
    if (id == NO_SOUND)
        return false;
    FlagSoundAsMusic(id);
    const INT32 iVolume = gConfig.ubMusicVolume;
    if (s_music.iFade != 0)
    {
        FadeOutAndStop(s_music.iCurrentTrack);
        SetSoundVolume(id, 0);
        FadeSoundVolume(id, iVolume, MUSIC_FADE_IN_MS, false);
    }
    else
    {
        if (s_music.iCurrentTrack != NO_SOUND)
            StopSound(s_music.iCurrentTrack);
        SetSoundVolume(id, iVolume);
    }
    s_music.iCurrentTrack = id;
    s_music.fPauseTaken = false;
    return true;
}

// Begins a pause with the playlist's chance; true when one began.
bool DrawPause(UINT32 uiNow)
{
    // Set before the draw, so a lost draw is not repeated at each update. StartTrack clears it,
    // allowing one draw after each track.
    s_music.fPauseTaken = true;
    if (s_music.iPauseChance < static_cast<INT32>(Random(PERCENT)))
        return false;
    // A minimum of 5 and a maximum of 20 give a span of 15000 ms, added at random to 5000 ms. A
    // maximum not above the minimum gives exactly the minimum.
    const INT32 iSpan = (s_music.iPauseMax - s_music.iPauseMin) * static_cast<INT32>(MS_PER_SECOND);
    const INT32 iExtra = iSpan > 0 ? static_cast<INT32>(Random(static_cast<UINT32>(iSpan))) : 0;
    s_music.uiPauseUntil =
        uiNow + static_cast<UINT32>(s_music.iPauseMin * static_cast<INT32>(MS_PER_SECOND) + iExtra);
    return true;
}
} // namespace

bool InitMusic()
{
    // A repeated call keeps the existing script object and only resets the pause values.
    if (s_music.pPlaylist == nullptr)
    {
        s_music.pPlaylist = new (std::nothrow) dvScript();
        if (s_music.pPlaylist == nullptr)
            return false;
        s_music.pPlaylist->setName(MUSIC_PLAYLIST_NODE_NAME);
    }
    s_music.uiPauseUntil = GetTickCount32();
    s_music.iPauseMin = s_music.iPauseMax = s_music.iPauseChance = 0;
    return true;
}

void ShutdownMusic()
{
    delete s_music.pPlaylist;
    s_music = MusicState{};
}

bool PlayMusic(const char* zName, INT32 iFade, INT32 iStopCurrent)
{
    if (zName == nullptr)
        return false;
    char zPath[MUSIC_PATH_SIZE];
    FormatText(zPath, sizeof(zPath), MUSIC_DIRECTORY_FORMAT, zName);
    // Upper case lets the search for ".MPL" find the extension however the caller wrote it.
    for (char* p = zPath; *p != '\0'; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    // Remembered beyond this call: UpdateMusic passes it on for each later track of the playlist.
    s_music.iFade = iFade;
    if (std::strstr(zPath, PLAYLIST_EXTENSION) != nullptr)
        return StartPlaylist(zName, zPath, iStopCurrent != 0);
    return StartTrack(zPath);
}

void UpdateMusic()
{
    if (!s_music.fPlaylistOn)
        return;
    if (s_music.iCurrentTrack != NO_SOUND)
    {
        if (IsSoundPlaying(s_music.iCurrentTrack))
            return;
        s_music.iCurrentTrack = NO_SOUND;
    }
    const UINT32 uiNow = GetTickCount32();
    if (!TimeHasPassed(uiNow, s_music.uiPauseUntil))
        return;
    // One pause at most between two tracks.
    if (!s_music.fStartAtOnce && !gXStatus.fCombatMode && !s_music.fPauseTaken && DrawPause(uiNow))
        return;
    // Every try counts, a playlist that names a playlist too, so that two
    // playlists naming each other end here.
    for (INT32 iAttempt = 0; iAttempt < MUSIC_TRACK_ATTEMPTS && s_music.iCurrentTrack == NO_SOUND &&
                             s_music.fPlaylistOn;
         ++iAttempt)
    {
        const char* zLine = ChooseTrack();
        if (zLine == nullptr)
            break;
        // Copied because PlayMusic may load another playlist into the same script object, clearing
        // the lines zLine points into.
        const std::string name = TrackName(zLine);
        PlayMusic(name.c_str(), s_music.iFade, 1);
    }
    // Cleared even if no attempt succeeded, so the next update may draw a pause before trying
    // again.
    s_music.fStartAtOnce = false;
}

// The playlist name is kept, which is why StartPlaylist also tests fPlaylistOn before treating a
// request as already playing.
void StopMusic(bool fFade)
{
    if (fFade)
        FadeOutAndStop(s_music.iCurrentTrack);
    else
        StopMusicSounds();
    s_music.iCurrentTrack = NO_SOUND;
    s_music.fPlaylistOn = false;
}

bool IsCurrentPlaylist(const char* zName)
{
    return zName != nullptr && !s_music.playlistName.empty() &&
           strcasecmp(zName, s_music.playlistName.c_str()) == 0;
}

void SetMusicVolume(UINT32 uiVolume)
{
    gConfig.ubMusicVolume = static_cast<UINT8>(uiVolume);
    if (s_music.iCurrentTrack != NO_SOUND)
        SetSoundVolume(s_music.iCurrentTrack, static_cast<INT32>(uiVolume));
}

bool MusicMuted()
{
    return gConfig.ubMusicSwitch != MUSIC_NOT_MUTED;
}

void MuteMusic(bool fMute)
{
    // Muting twice must not get further, or the saved volume would be overwritten with 0.
    if (fMute == MusicMuted())
        return;
    if (fMute)
    {
        // Saved before SetMusicVolume overwrites it: volume 80 becomes switch 80 and volume 0, and
        // unmuting restores 80 and sets the switch to 255.
        gConfig.ubMusicSwitch = gConfig.ubMusicVolume;
        SetMusicVolume(0);
        return;
    }
    SetMusicVolume(gConfig.ubMusicSwitch);
    gConfig.ubMusicSwitch = MUSIC_NOT_MUTED;
}

// Returns a live view rather than a copy, so its values change with later calls.
const MusicState& GetMusicState()
{
    return s_music;
}
