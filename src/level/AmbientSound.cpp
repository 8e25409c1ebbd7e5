/*
 * Plays a level's ambient sound emitters, its sound list and the footsteps. The world's
 * plsAmbientSounds list owns the emitters. RangeStep sets fActive as the camera comes into or
 * leaves an emitter's range, SoundStep keeps active emitters sounding, and FadeStep moves the
 * volume of shared ones towards its target. RefreshAmbientEmitters drives the range part and
 * UpdateAmbientSounds the sound and fade part, so emitters depend on both being called. An
 * emitter's iSoundId is the channel it holds, and shared emitters of one file pass that channel
 * on. Emitter volumes are scaled by gConfig.ubSoundVolume.
 */
#include "level/AmbientSound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/ReadFileLine.h"
#include "level/GameTimer.h"
#include "objects/SoundEvent.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/LittleEndian.h"
#include "render/3dapi.h"
#include "render/Quality.h"
#include "render/dvSound3D.h"
#include "sr/srAssert.h"
#include "world/PartyCamera.h"

namespace
{
constexpr float FULL_VOLUME_SHARE = 0.4f; // of the range, heard at full volume
constexpr float FADE_SECONDS = 1.5f;      // a whole fade: one step per 1.5 / volume s
constexpr float FILE_UNITS = 500.0f;      // processed level coordinates to world units
constexpr INT32 ENTER_DRAW_SIDES = 3;     // entering plays a shot unless Random(3) is 0
constexpr INT32 CENTRE_PAN = 64;
constexpr INT32 LOOP_ENDLESS = 0;
constexpr INT32 PLAY_ONCE = 1;
constexpr const char* SOUND_DIRECTORY_PREFIX = "data\\sound\\";
constexpr INT32 MAX_DELAY_MS = 0x3FFFFFFF;

// Emitter record versions that add fields.
constexpr UINT8 RECORD_BOX_LIMIT_VERSION = 2;
constexpr UINT8 RECORD_BOX_ROTATION_VERSION = 3;
constexpr UINT8 RECORD_NAME_VERSION = 4;
constexpr UINT8 RECORD_SHARED_VERSION = 5;

// The level sound list.
constexpr INT32 SCF_LINE_SIZE = 512;
constexpr INT32 SCF_FIELDS = 8;
constexpr INT32 SCF_RANDOM = -1;
constexpr UINT32 SCF_PATH_SIZE = 260;

// Footsteps.
constexpr INT32 LAST_ENVIRONMENT = 9;
constexpr INT32 LAST_SURFACE = 25;
constexpr INT32 FIRST_SINGLE_FILE_SURFACE = 18;
constexpr UINT32 STEP_FILES = 4;
constexpr INT32 STEP_DRAWS = 100;
constexpr INT32 VARIANT_STEP = 0;
constexpr INT32 VARIANT_JUMP = 1;
constexpr INT32 VARIANT_SCUFF = 2;
// Indexed by environment number. Both 0, which replaces numbers out of range, and 9 use the files
// named "None".
const char* const ENVIRONMENT_NAMES[LAST_ENVIRONMENT + 1] = {
    "None",       "SmallCave", "MediumCave",   "LargeCave",      "SmallRoom",
    "MediumRoom", "LargeRoom", "OutdoorsFlat", "OutdoorsCanyon", "None"};

// Number of the step file drawn last, 1 to 4. The starting 0 matches no file, so the first draw is
// accepted whatever it is.
INT32 s_iLastFootstep = 0;

AmbientEmitter* EmitterAt(World* pWorld, size_t i)
{
    return static_cast<AmbientEmitter*>(pWorld->plsAmbientSounds[i]);
}

INT32 ClampVolume(INT32 iVolume)
{
    return std::clamp(iVolume, 0, MAX_AMBIENT_VOLUME);
}

// Delays stay positive and small enough that their difference is one.
INT32 ClampDelay(INT32 iDelay)
{
    return std::clamp(iDelay, 0, MAX_DELAY_MS);
}

// Multiplies before dividing, so the integer division loses less than one volume unit. At half the
// maximum ambient volume an emitter plays at half its own volume.
UINT32 ScaledByAmbient(INT32 iVolume)
{
    const UINT32 uiAmbient = std::min<UINT32>(GetAmbientSoundVolume(), MAX_AMBIENT_VOLUME);
    return static_cast<UINT32>(ClampVolume(iVolume)) * uiAmbient / MAX_AMBIENT_VOLUME;
}

Vector3 CameraPosition()
{
    Vector3 camera{0.0f, 0.0f, 0.0f};
    GetGDCameraPosition(&camera);
    return camera;
}

float Distance(const Vector3& a, const Vector3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The emitter's offset from the listener in the listener's frame.
Sound3DPlacementValues ListenerOffset(const AmbientEmitter& e, const Vector3& camera)
{
    const float aflSource[3] = {e.position.x, e.position.y, e.position.z};
    const float aflListener[3] = {camera.x, camera.y, camera.z};
    return Sound3DPlacementFor(aflSource, aflListener, GetCameraHeading(), 0, e.flRange);
}

// Full volume up to 0.4 of the range, then falling linearly to 0 at it.
UINT32 AttenuatedVolume(UINT32 uiVolume, float flDistance, float flRange)
{
    const float flFull = FULL_VOLUME_SHARE * flRange;
    if (flDistance <= flFull)
        return uiVolume;
    // With range 1000 and volume 100, full volume reaches to 400; at 700 the share is 1 - 300 /
    // 600, giving 50, and from 1000 on the result is 0.
    const float flShare = 1.0f - (flDistance - flFull) / (flRange - flFull);
    return flShare > 0.0f ? static_cast<UINT32>(static_cast<float>(uiVolume) * flShare) : 0;
}

bool InRange(const AmbientEmitter& e, const Vector3& camera)
{
    // The negated comparison also puts a distance that is not a number out of range. A camera
    // exactly at the range is outside.
    if (!(Distance(camera, e.position) < e.flRange))
        return false;
    return !e.fBoxLimited || PointInAmbientBox(e, camera);
}

// Forgetting the channel makes a second call do nothing, and the emitter cannot later stop a
// channel it no longer holds.
void StopEmitterSound(AmbientEmitter& e)
{
    if (e.iSoundId != NO_SOUND)
        StopSound(e.iSoundId);
    e.iSoundId = NO_SOUND;
}

// One volume step per 1.5 / volume seconds; a volume of 0 takes the whole
// fade at once.
void RestartFade(AmbientEmitter& e, UINT32 uiStepVolume)
{
    // The timer is null when its allocation failed in CreateLevelAmbientSound.
    if (e.pFadeTimer == nullptr)
        return;
    // A volume of 60 gives 0.025 s for a step, so 60 steps take 1.5 s. The stopped flag must be
    // cleared as well, since FadeStep sets it when a fade reaches its target.
    e.pFadeTimer->SetDuration(FADE_SECONDS /
                              static_cast<float>(uiStepVolume > 0 ? uiStepVolume : 1));
    e.pFadeTimer->usFlags &= static_cast<UINT16>(~TIMER_STOPPED);
    e.pFadeTimer->Restart();
}

void PlaceSound(const AmbientEmitter& e, const Sound3DPlacementValues& at)
{
    Set3DSoundPosition(e.iSoundId, at.x, at.y, at.z);
    // The front vector is the negated offset, so the sound faces the listener; up is the positive
    // y axis.
    Set3DSoundOrientation(e.iSoundId, -at.x, -at.y, -at.z, 0.0f, 1.0f, 0.0f);
}

// A shared emitter leaving its range offers its sound to the next shared
// emitter of the same file that is in range and silent; without a taker it
// fades out.
void HandOverSharedSound(World* pWorld, size_t iFrom, const Vector3& camera)
{
    AmbientEmitter& from = *EmitterAt(pWorld, iFrom);
    // Only emitters after the leaving one in the list are asked.
    for (size_t i = iFrom + 1; i < pWorld->plsAmbientSounds.size(); ++i)
    {
        AmbientEmitter& to = *EmitterAt(pWorld, i);
        if (!to.fShared || to.fOff || to.iSoundId != NO_SOUND ||
            strcasecmp(to.zSoundFile, from.zSoundFile) != 0 || !InRange(to, camera))
            continue;
        to.fActive = 1;
        to.iSoundId = from.iSoundId;
        // The channel moves and is not shared. If the leaving emitter kept the number, its later
        // FadeStep could stop the sound under the new holder.
        from.iSoundId = NO_SOUND;
        to.uiTargetVolume = ScaledByAmbient(to.iMaxVolume);
        // The new holder goes on from the volume the channel has now, so the change-over makes no
        // jump.
        const INT32 iNow = GetSoundVolume(to.iSoundId);
        to.uiCurrentVolume = iNow > 0 ? static_cast<UINT32>(iNow) : 0;
        RestartFade(to, to.uiTargetVolume);
        return;
    }
    // The caller has already cleared fActive, so FadeStep stops the channel once the volume has
    // come down to 0. The step time is taken from the volume to be faded away, not from the target
    // of 0.
    from.uiTargetVolume = 0;
    RestartFade(from, ScaledByAmbient(from.iMaxVolume));
}

void SoundStep(AmbientEmitter& e, bool fEnter);

// Handles one emitter for the current camera position: leaving, entering, and following while in
// range. Leaving is acted on once, when fActive is still set; an unshared sound is cut at once, a
// shared one is handed over or faded out.
void RangeStep(World* pWorld, size_t i, const Vector3& camera)
{
    AmbientEmitter& e = *EmitterAt(pWorld, i);
    if (e.fOff)
        return;
    const float d = Distance(camera, e.position);
    if (!InRange(e, camera))
    {
        if (!e.fActive)
            return;
        e.fActive = 0;
        if (e.fShared)
            HandOverSharedSound(pWorld, i, camera);
        else
            StopEmitterSound(e);
        return;
    }
    if (!e.fActive)
    {
        // Must be set before SoundStep, which returns at once for an inactive emitter.
        e.fActive = 1;
        SoundStep(e, true);
    }
    // Only unshared sounds are placed in space and weakened by distance. Shared ones play without
    // a position and change by fading alone.
    if (!e.fShared && e.iSoundId != NO_SOUND)
    {
        PlaceSound(e, ListenerOffset(e, camera));
        SetSoundVolume(e.iSoundId,
                       static_cast<INT32>(AttenuatedVolume(e.uiCurrentVolume, d, e.flRange)));
    }
    else if (e.fShared)
    {
        const UINT32 uiTarget = ScaledByAmbient(e.iMaxVolume);
        // Restarting the fade on every call would keep its timer from running out, so it happens
        // only when the target changes. An emitter entered again while fading out still has target
        // 0 and so turns back up.
        if (uiTarget != e.uiTargetVolume)
        {
            e.uiTargetVolume = uiTarget;
            RestartFade(e, uiTarget);
        }
    }
}

void RandomStep(AmbientEmitter& e, bool fEnter)
{
    // The file is registered with the random sound service on first use. A negative number means
    // not registered, so a failed start is tried again at the next step.
    if (e.iRandomSound < 0)
    {
        RandomSoundParams params;
        params.iMinDelay = e.iMinDelay;
        params.iMaxDelay = e.iMaxDelay;
        params.iMinRate = e.iRandomValue1;
        params.iMaxRate = e.iRandomValue2;
        params.iMinVolume = static_cast<INT32>(ScaledByAmbient(e.iMinVolume));
        params.iMaxVolume = static_cast<INT32>(ScaledByAmbient(e.iMaxVolume));
        params.iMinPan = params.iMaxPan = CENTRE_PAN;
        params.iGroup = LEVEL_SOUND_TAG;
        e.iRandomSound = StartRandomSound(e.zSoundFile, &params);
        if (e.iRandomSound < 0)
            return;
        // Only the emitter plays it, not the random service.
        SetCachedSoundFlags(e.iRandomSound, SOUND_CACHE_RANDOM_PAUSED);
    }
    // Entering the range plays a shot at once in two of three cases; otherwise the service's delay
    // decides. During combat or on another screen no shot is played.
    const bool fDue = fEnter ? Random(ENTER_DRAW_SIDES) != 0 : IsRandomSoundDue(e.iRandomSound);
    if (!fDue || gXStatus.fCombatMode || gCurrentScreen.iScreenId != MAIN_GAME_SCREEN)
        return;
    const Vector3 camera = CameraPosition();
    const Sound3DPlacementValues at = ListenerOffset(e, camera);
    const INT32 iSpan = e.iMaxVolume - e.iMinVolume;
    // Limits of 40 and 60 give 40 to 59, the upper one not being reached. Equal or reversed limits
    // give iMinVolume.
    const INT32 iDrawn = e.iMinVolume + (iSpan > 0 ? static_cast<INT32>(Random(UINT32(iSpan))) : 0);
    Sound3DPlacement placement;
    placement.fPositionX = at.x, placement.fPositionY = at.y, placement.fPositionZ = at.z;
    placement.fFrontX = -at.x, placement.fFrontY = -at.y, placement.fFrontZ = -at.z;
    placement.iVolume = static_cast<INT32>(
        AttenuatedVolume(ScaledByAmbient(iDrawn), Distance(camera, e.position), e.flRange));
    PlayRandom3DSoundNow(e.iRandomSound, &placement);
}

void ContinuousStep(AmbientEmitter& e)
{
    // A channel that has ended is forgotten below and started anew, so an emitter whose sound was
    // ended elsewhere recovers at the next step.
    if (e.iSoundId != NO_SOUND && IsSoundPlaying(e.iSoundId))
        return;
    e.iSoundId = NO_SOUND;
    if (e.fShared)
    {
        // One channel of a shared file at a time.
        if (IsSoundFilePlaying(e.zSoundFile))
            return;
        SoundParams params;
        // Starts silent and lets FadeStep raise it to the target.
        params.iVolume = 0;
        params.iLoopCount = LOOP_ENDLESS;
        e.iSoundId = PlaySoundFile(e.zSoundFile, &params);
        e.uiCurrentVolume = 0;
        e.uiTargetVolume = ScaledByAmbient(e.iMaxVolume);
        RestartFade(e, e.uiTargetVolume);
        return;
    }
    const Vector3 camera = CameraPosition();
    const Sound3DPlacementValues at = ListenerOffset(e, camera);
    const float d = Distance(camera, e.position);
    e.uiCurrentVolume = e.uiTargetVolume = ScaledByAmbient(e.iMaxVolume);
    Sound3DParams params;
    // The starting volume falls linearly from the emitter to the edge of its range; RangeStep then
    // replaces it with the AttenuatedVolume value while it follows the sound.
    const float flShare = e.flRange > 0.0f ? 1.0f - d / e.flRange : 0.0f;
    params.iVolume = flShare > 0.0f ? static_cast<INT32>(flShare * float(e.uiCurrentVolume)) : 0;
    params.iLoopCount = LOOP_ENDLESS;
    params.fPositionX = at.x, params.fPositionY = at.y, params.fPositionZ = at.z;
    params.fFrontX = -at.x, params.fFrontY = -at.y, params.fFrontZ = -at.z;
    e.iSoundId = Play3DSoundFile(e.zSoundFile, &params);
    // The next range step tries again.
    if (e.iSoundId == NO_SOUND)
        e.fActive = 0;
}

void SoundStep(AmbientEmitter& e, bool fEnter)
{
    if (e.fOff || !e.fActive)
        return;
    if (e.fContinuous)
        ContinuousStep(e);
    else
        RandomStep(e, fEnter);
}

void FadeStep(AmbientEmitter& e)
{
    if (!e.fShared)
        return;
    // Each step moves the volume by one unit and only after the timer has run out, so a fade has
    // as many steps as the volumes lie apart.
    if (e.iSoundId != NO_SOUND && e.pFadeTimer != nullptr &&
        e.pFadeTimer->GetElapsedFraction() >= 1.0f)
    {
        if (e.uiCurrentVolume < e.uiTargetVolume)
            ++e.uiCurrentVolume;
        else if (e.uiCurrentVolume > e.uiTargetVolume)
            --e.uiCurrentVolume;
        if (e.uiCurrentVolume == e.uiTargetVolume)
            e.pFadeTimer->usFlags |= TIMER_STOPPED;
        SetSoundVolume(e.iSoundId, static_cast<INT32>(e.uiCurrentVolume));
    }
    // Ends a shared emitter that has left its range and finished fading. If its channel was handed
    // over, it holds none and nothing is stopped.
    if (!e.fActive && e.uiCurrentVolume == e.uiTargetVolume)
        StopEmitterSound(e);
}

void StepAll(World* pWorld)
{
    ServiceRandomSounds();
    ServiceSounds();
    for (size_t i = 0; i < pWorld->plsAmbientSounds.size(); ++i)
    {
        SoundStep(*EmitterAt(pWorld, i), false);
        FadeStep(*EmitterAt(pWorld, i));
    }
}

// Compares without regard to case and returns the first match in list order. Emitters without a
// name are never found.
AmbientEmitter* FindEmitter(const char* zName)
{
    World* pWorld = GetWorld();
    if (pWorld == nullptr || zName == nullptr)
        return nullptr;
    for (size_t i = 0; i < pWorld->plsAmbientSounds.size(); ++i)
    {
        AmbientEmitter* pEmitter = EmitterAt(pWorld, i);
        if (pEmitter->pacSoundName != nullptr && strcasecmp(pEmitter->pacSoundName, zName) == 0)
            return pEmitter;
    }
    return nullptr;
}

size_t IndexOf(World* pWorld, const AmbientEmitter* pEmitter)
{
    for (size_t i = 0; i < pWorld->plsAmbientSounds.size(); ++i)
        if (EmitterAt(pWorld, i) == pEmitter)
            return i;
    return pWorld->plsAmbientSounds.size();
}

void TurnOn(AmbientEmitter* pEmitter)
{
    World* pWorld = GetWorld();
    // RangeStep skips emitters that are off, so this must be cleared first. Running it here starts
    // the sound without waiting for the next refresh.
    pEmitter->fOff = 0;
    const size_t i = IndexOf(pWorld, pEmitter);
    if (i < pWorld->plsAmbientSounds.size())
        RangeStep(pWorld, i, CameraPosition());
}

void TurnOff(AmbientEmitter* pEmitter)
{
    StopEmitterSound(*pEmitter);
    // Clearing this makes a later TurnOn count as entering the range, which starts the sound
    // again.
    pEmitter->fActive = 0;
    pEmitter->fOff = 1;
}

// Applies the ambient volume to every emitter of the world and steps them.
void ApplyAmbientVolume(UINT32 uiVolume)
{
    World* pWorld = GetWorld();
    if (pWorld == nullptr)
        return;
    for (size_t i = 0; i < pWorld->plsAmbientSounds.size(); ++i)
    {
        AmbientEmitter& e = *EmitterAt(pWorld, i);
        if (e.iSoundId != NO_SOUND)
        {
            // Volumes are set directly, without a fade, so a moved slider is heard at once.
            e.uiTargetVolume = e.uiCurrentVolume = std::min<UINT32>(uiVolume, MAX_AMBIENT_VOLUME) *
                                                   static_cast<UINT32>(ClampVolume(e.iMaxVolume)) /
                                                   MAX_AMBIENT_VOLUME;
            SetSoundVolume(e.iSoundId, static_cast<INT32>(e.uiCurrentVolume));
        }
        // Makes RangeStep treat emitters in range as newly entered, so random ones draw for a shot
        // again. A shared sound still fading out of range stays inactive with current equal to
        // target, and FadeStep stops it in StepAll.
        e.fActive = 0;
    }
    UpdateAllSound3D();
    const Vector3 camera = CameraPosition();
    for (size_t i = 0; i < pWorld->plsAmbientSounds.size(); ++i)
        RangeStep(pWorld, i, camera);
    StepAll(pWorld);
    UpdateAllSound3D();
}

// ---- the level sound list ----

// A sound list's file name must stay inside the list's directory.
bool IsPlainFileName(const char* zName)
{
    // Refuses a leading slash, a drive or other colon, and a step to the parent directory. A name
    // in a subdirectory is still accepted.
    return zName[0] != '\\' && zName[0] != '/' && std::strchr(zName, ':') == nullptr &&
           std::strstr(zName, "..") == nullptr;
}

void PlayListedSound(const char* zDirectory, const char* zLine)
{
    char zFile[SCF_PATH_SIZE] = {};
    INT32 v[SCF_FIELDS - 1] = {};
    // A line needs all eight fields: file, two rates, two volumes, two delays and the loop count.
    // The name ends at the first blank, and its limit of 259 leaves room for the zero. "crow.wav 0
    // 0 40 80 1000 5000 -1" registers a random sound; with 0 at the end it loops endlessly at the
    // scaled second volume.
    if (std::sscanf(zLine, "%259s %d %d %d %d %d %d %d", zFile, &v[0], &v[1], &v[2], &v[3], &v[4],
                    &v[5], &v[6]) != SCF_FIELDS)
    {
        DEBUG_MSG(
            FormatToString("LoadAmbientSoundList: WARNING - line skipped: %s", zLine).c_str());
        return;
    }
    if (!IsPlainFileName(zFile))
    {
        DEBUG_MSG(
            FormatToString("LoadAmbientSoundList: WARNING - %s leaves the sound directory", zFile)
                .c_str());
        return;
    }
    char zPath[SCF_PATH_SIZE];
    FormatText(zPath, sizeof(zPath), "%s\\%s", zDirectory, zFile);
    SetSoundStreamThreshold(AMBIENT_STREAM_THRESHOLD);
    if (v[6] == SCF_RANDOM)
    {
        RandomSoundParams params;
        params.iMinRate = v[0];
        params.iMaxRate = v[1];
        params.iMinVolume = ClampVolume(v[2]);
        params.iMaxVolume = ClampVolume(v[3]);
        params.iMinDelay = ClampDelay(v[4]);
        params.iMaxDelay = ClampDelay(v[5]);
        params.iGroup = LEVEL_SOUND_TAG;
        StartRandomSound(zPath, &params);
        return;
    }
    SoundParams params;
    params.iVolume = static_cast<INT32>(ScaledByAmbient(v[3]));
    // A negative loop count other than the random mark plays once.
    params.iLoopCount = v[6] >= 0 ? v[6] : PLAY_ONCE;
    params.iGroup = LEVEL_SOUND_TAG;
    PlaySoundFile(zPath, &params);
}

// Reads one line; a line longer than the buffer is cut to its first part.
bool ReadListLine(FileHandle hFile, char* zLine, bool* pfDone)
{
    UINT8 fMore = 0;
    const bool fLine = ReadFileLine(hFile, zLine, SCF_LINE_SIZE, &fMore);
    if (!fLine && !fMore)
    {
        *pfDone = true;
        return false;
    }
    if (!fLine)
    {
        // Reads the rest of a long line and drops it, so that the next call begins at a new line
        // and does not take the remainder for an entry.
        char zRest[SCF_LINE_SIZE];
        UINT8 fRestMore = 1;
        while (fRestMore && !ReadFileLine(hFile, zRest, sizeof(zRest), &fRestMore))
            ;
    }
    return true;
}

// ---- the emitter record of a processed level ----

class RecordReader
{
  public:
    // A failure sticks: after the first short read nothing more is read and the numbers come back
    // as 0. The caller can therefore read a whole record and ask Ok once at its end.
    explicit RecordReader(FileHandle hFile) : m_hFile(hFile) {}
    bool Ok() const { return m_fOk; }
    void Bytes(void* p, UINT32 uiCount)
    {
        UINT32 uiRead = 0;
        if (m_fOk && !(FileRead(m_hFile, p, uiCount, &uiRead) && uiRead == uiCount))
            m_fOk = false;
    }
    UINT8 U8()
    {
        UINT8 b = 0;
        Bytes(&b, 1);
        return b;
    }
    INT32 I32()
    {
        UINT8 b[4] = {};
        Bytes(b, 4);
        return static_cast<INT32>(GetLE32(b));
    }
    float F32()
    {
        UINT8 b[4] = {};
        Bytes(b, 4);
        return GetLEFloat(b);
    }
    Vector3 Vector(float flScale)
    {
        // Separate declarators are evaluated from left to right, so the file order x, y, z holds.
        // As arguments of one call, the three reads would have no fixed order.
        const float x = F32(), y = F32(), z = F32();
        return Vector3(x * flScale, y * flScale, z * flScale);
    }
    void Text(char* zOut, UINT32 uiSize)
    {
        Bytes(zOut, uiSize);
        // The stored field may be full to its last byte, so the end is forced. The size must be at
        // least 1.
        zOut[uiSize - 1] = '\0';
    }

  private:
    FileHandle m_hFile;
    bool m_fOk = true;
};
} // namespace

void InitAmbientSound()
{
    SetSoundStreamThreshold(AMBIENT_STREAM_THRESHOLD);
    s_iLastFootstep = 0;
}

// Copies the name and the file path, so the spec's texts need not outlive the call. With a world
// the new emitter belongs to its list; without one the caller must free it. When the emitter or
// its name cannot be allocated the result is null and the world is unchanged.
AmbientEmitter* CreateLevelAmbientSound(World* pWorld, const AmbientEmitterSpec& spec)
{
    auto* pSound = new (std::nothrow) AmbientEmitter();
    if (pSound == nullptr)
    {
        srAssertFail("pSound", __FILE__, __LINE__, nullptr);
        return nullptr;
    }
    if (spec.zName != nullptr)
    {
        pSound->pacSoundName = new (std::nothrow) char[std::strlen(spec.zName) + 1];
        if (pSound->pacSoundName == nullptr)
        {
            srAssertFail("pSound->pacSoundName", __FILE__, __LINE__,
                         "AmbientSound.cpp: Error allocating sound name");
            delete pSound;
            return nullptr;
        }
        std::strcpy(pSound->pacSoundName, spec.zName);
    }
    FormatText(pSound->zSoundFile, sizeof(pSound->zSoundFile), "%s",
               spec.zSoundFile != nullptr ? spec.zSoundFile : "");
    pSound->position = spec.position;
    pSound->boxMin = spec.boxMin;
    pSound->boxMax = spec.boxMax;
    // -1 means not given and keeps the emitter's default. It must be tested before clamping, which
    // would turn it into 0.
    if (spec.iMinVolume != -1)
        pSound->iMinVolume = ClampVolume(spec.iMinVolume);
    if (spec.iMaxVolume != -1)
        pSound->iMaxVolume = ClampVolume(spec.iMaxVolume);
    if (spec.iMinDelay != -1)
        pSound->iMinDelay = ClampDelay(spec.iMinDelay);
    if (spec.iMaxDelay != -1)
        pSound->iMaxDelay = ClampDelay(spec.iMaxDelay);
    pSound->iRandomValue1 = spec.iRandomValue1;
    pSound->iRandomValue2 = spec.iRandomValue2;
    pSound->flRange = spec.flRange;
    pSound->fContinuous = spec.fContinuous ? 1 : 0;
    pSound->fBoxLimited = spec.fBoxLimited ? 1 : 0;
    pSound->boxOrigin = spec.boxOrigin;
    pSound->flBoxAngle = spec.flBoxAngle;
    pSound->boxAxis = spec.boxAxis;
    pSound->boxScale = spec.boxScale;
    pSound->fShared = spec.fShared ? 1 : 0;
    pSound->uiCurrentVolume = pSound->uiTargetVolume = ScaledByAmbient(pSound->iMaxVolume);
    // A failed allocation is accepted: the fade code checks for a null timer and the emitter then
    // does not fade.
    pSound->pFadeTimer = new (std::nothrow) GameTimer();
    if (pWorld != nullptr)
        pWorld->plsAmbientSounds.push_back(pSound);
    return pSound;
}

bool LoadAmbientEmitterRecord(FileHandle hFile, World* pWorld)
{
    RecordReader in(hFile);
    AmbientEmitterSpec spec;
    // Later versions only append fields, so each block below is read from its version on and older
    // records keep the spec's defaults. The reads must stay in this order.
    const UINT8 ubVersion = in.U8();
    spec.iRandomValue1 = in.I32();
    spec.iRandomValue2 = in.I32();
    spec.iMinDelay = in.I32();
    spec.iMaxDelay = in.I32();
    spec.iMinVolume = in.I32();
    spec.iMaxVolume = in.I32();
    // The stored value is reversed: 0 means continuous.
    spec.fContinuous = in.I32() == 0;
    spec.flRange = in.F32() * FILE_UNITS;
    spec.position = in.Vector(FILE_UNITS);
    spec.boxMin = in.Vector(FILE_UNITS);
    spec.boxMax = in.Vector(FILE_UNITS);
    char zFile[AMBIENT_FILE_SIZE] = {};
    in.Text(zFile, sizeof(zFile));
    if (ubVersion >= RECORD_BOX_LIMIT_VERSION)
    {
        spec.fBoxLimited = in.U8() != 0;
        // One more byte belongs to this version; it is read and dropped to keep the position right
        // for what follows.
        in.U8();
    }
    if (ubVersion >= RECORD_BOX_ROTATION_VERSION)
    {
        spec.boxOrigin = in.Vector(FILE_UNITS);
        spec.flBoxAngle = in.F32();
        // The axis is a direction and the scale a factor, so neither is converted to world units.
        spec.boxAxis = in.Vector(1.0f);
        spec.boxScale = in.Vector(1.0f);
    }
    char zName[AMBIENT_NAME_SIZE] = {};
    if (ubVersion >= RECORD_NAME_VERSION)
        in.Text(zName, sizeof(zName));
    if (ubVersion >= RECORD_SHARED_VERSION)
        spec.fShared = in.U8() != 0;
    // Checked before anything is created, so a record cut short adds no emitter.
    if (!in.Ok())
        return false;
    char zPath[AMBIENT_FILE_SIZE];
    FormatText(zPath, sizeof(zPath), "%s%s", SOUND_DIRECTORY_PREFIX, zFile);
    spec.zSoundFile = zPath;
    spec.zName = zName[0] != '\0' ? zName : nullptr;
    AmbientEmitter* pEmitter = CreateLevelAmbientSound(pWorld, spec);
    // Without a world nothing would own the emitter.
    if (pEmitter != nullptr && pWorld == nullptr)
        FreeAmbientEmitter(pEmitter);
    return pEmitter != nullptr;
}

// Does not take the emitter out of a world's list; FreeWorldAmbientEmitters empties the list
// itself once all are freed.
void FreeAmbientEmitter(AmbientEmitter* pAmbient)
{
    if (pAmbient == nullptr)
    {
        srAssertFail("pAmbient", __FILE__, __LINE__, nullptr);
        return;
    }
    StopEmitterSound(*pAmbient);
    // Only an emitter that registered with the random service has flags to give back.
    if (pAmbient->iRandomSound >= 0)
        ClearCachedSoundFlags(pAmbient->iRandomSound,
                              SOUND_CACHE_RANDOM | SOUND_CACHE_KEPT | SOUND_CACHE_RANDOM_PAUSED);
    delete[] pAmbient->pacSoundName;
    delete pAmbient->pFadeTimer;
    delete pAmbient;
}

void FreeWorldAmbientEmitters(World* pWorld)
{
    if (pWorld == nullptr)
        return;
    for (void* pEmitter : pWorld->plsAmbientSounds)
        FreeAmbientEmitter(static_cast<AmbientEmitter*>(pEmitter));
    pWorld->plsAmbientSounds.clear();
}

void UpdateAmbientSounds(World* pWorld)
{
    if (pWorld == nullptr)
        return;
    StepAll(pWorld);
    UpdateAllSound3D();
}

void RefreshAmbientEmitters(World* pWorld)
{
    if (pWorld == nullptr)
        return;
    ServiceRandomSounds();
    const Vector3 camera = CameraPosition();
    for (size_t i = 0; i < pWorld->plsAmbientSounds.size(); ++i)
        RangeStep(pWorld, i, camera);
}

void TurnOnAmbient(const char* zName)
{
    if (AmbientEmitter* pEmitter = FindEmitter(zName))
        TurnOn(pEmitter);
}

void TurnOffAmbient(const char* zName)
{
    if (AmbientEmitter* pEmitter = FindEmitter(zName))
        TurnOff(pEmitter);
}

void ToggleAmbient(const char* zName)
{
    AmbientEmitter* pEmitter = FindEmitter(zName);
    if (pEmitter == nullptr)
        return;
    if (pEmitter->fOff)
        TurnOn(pEmitter);
    else
        TurnOff(pEmitter);
}

bool LoadAmbientSoundList(const char* zPath)
{
    if (zPath == nullptr)
        return false;
    const FileHandle hFile = FileOpen(zPath, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (hFile == 0)
        return false;
    char zDirectory[SCF_LINE_SIZE] = {};
    bool fDone = false;
    // The first line names the directory for the entries that follow, and empty lines are passed
    // over. The result is true once the file could be opened, even when entries were skipped.
    if (ReadListLine(hFile, zDirectory, &fDone))
    {
        char zLine[SCF_LINE_SIZE];
        while (ReadListLine(hFile, zLine, &fDone))
            if (zLine[0] != '\0')
                PlayListedSound(zDirectory, zLine);
    }
    FileClose(hFile);
    return true;
}

void StopLevelAmbientSounds()
{
    StopRandomSounds();
    StopSoundsWithTag(LEVEL_SOUND_TAG);
}

void SetAmbientSoundVolume(UINT32 uiVolume)
{
    // Stored first because the emitter steps in ApplyAmbientVolume read the volume back from the
    // configuration.
    gConfig.ubSoundVolume = static_cast<UINT8>(uiVolume);
    SetDefaultSoundVolume(uiVolume);
    ApplyAmbientVolume(uiVolume);
}

UINT32 GetAmbientSoundVolume()
{
    return gConfig.ubSoundVolume;
}

bool AmbientSoundsMuted()
{
    // The switch holds either the not-muted mark or the volume to return to.
    return gConfig.ubAmbientSwitch != AMBIENT_VOLUME_NOT_MUTED;
}

void MuteAmbientSounds(bool fMute)
{
    // Without this check a second mute would save the volume 0 and lose the one to restore.
    if (fMute == AmbientSoundsMuted())
        return;
    if (fMute)
    {
        gConfig.ubAmbientSwitch = gConfig.ubSoundVolume;
        SetAmbientSoundVolume(0);
        UpdateAmbientSounds(GetWorld());
        return;
    }
    // The saved volume must be used before the next line overwrites it with the mark.
    SetAmbientSoundVolume(gConfig.ubAmbientSwitch);
    gConfig.ubAmbientSwitch = AMBIENT_VOLUME_NOT_MUTED;
}

bool FootstepFileName(INT32 iEnvironment, INT32 iSurface, INT32 iVariant, char* zOut,
                      UINT32 uiCapacity)
{
    if (iEnvironment < 1 || iEnvironment > LAST_ENVIRONMENT)
        iEnvironment = 0;
    if (iSurface < 1 || iSurface > LAST_SURFACE)
        iSurface = 0;
    const char* zSurface = FootstepSurfaceName(iSurface);
    // Surfaces 18 to 25 have one file each, so environment and variant are ignored and no number
    // is drawn.
    if (iSurface >= FIRST_SINGLE_FILE_SURFACE)
    {
        FormatText(zOut, uiCapacity, "Data\\Sound\\Footsteps\\Step_%s.WAV", zSurface);
        return true;
    }
    INT32 n = 0;
    // Draws until the number differs from the last one, so the same step is not heard twice
    // running; the limit of 100 makes sure the loop ends. The jump variant draws too, although its
    // name carries no number.
    for (INT32 i = 0; i < STEP_DRAWS; ++i)
    {
        n = static_cast<INT32>(Random(STEP_FILES)) + 1;
        if (n != s_iLastFootstep)
            break;
    }
    s_iLastFootstep = n;
    const char* zEnvironment = ENVIRONMENT_NAMES[iEnvironment];
    switch (iVariant)
    {
    case VARIANT_STEP:
        // For environment 4, a surface called Wood and n = 2 the name is
        // Step_SmallRoom_Wood_02.WAV in the Wood directory.
        FormatText(zOut, uiCapacity, "Data\\Sound\\Footsteps\\%s\\Step_%s_%s_%.2d.WAV", zSurface,
                   zEnvironment, zSurface, n);
        return true;
    case VARIANT_JUMP:
        FormatText(zOut, uiCapacity, "Data\\Sound\\Footsteps\\%s\\Step_%s_%s_%s.WAV", zSurface,
                   zEnvironment, zSurface, "Jump");
        return true;
    case VARIANT_SCUFF:
        FormatText(zOut, uiCapacity, "Data\\Sound\\Footsteps\\%s\\Step_%s_%s_%s_%.2d.WAV", zSurface,
                   zEnvironment, zSurface, "Scuff", n);
        return true;
    default:
        return false;
    }
}

SoundId PlayFootstepSound(INT32 iEnvironment, INT32 iSurface, INT32 iVariant)
{
    if (!GetQualitySwitch(FOOTSTEP_QUALITY_SWITCH))
        return NO_SOUND;
    char zPath[SCF_PATH_SIZE];
    if (!FootstepFileName(iEnvironment, iSurface, iVariant, zPath, sizeof(zPath)))
        return NO_SOUND;
    SoundParams params;
    // Footsteps have a volume of their own, so ambient volume and muting do not change it.
    params.iVolume = gConfig.ubFootstepVolume;
    params.iLoopCount = PLAY_ONCE;
    return PlaySoundFile(zPath, &params);
}

// Writes a version byte, a little-endian count, and for each emitter a name field of fixed size
// followed by its off flag. Emitters without a name are written as well, so the entries match the
// count.
bool SaveAmbientStates(FileHandle hFile)
{
    World* pWorld = GetWorld();
    const size_t uiCount = pWorld != nullptr ? pWorld->plsAmbientSounds.size() : 0;
    UINT8 abHeader[5];
    abHeader[0] = AMBIENT_STATES_VERSION;
    PutLE32(abHeader + 1, static_cast<UINT32>(uiCount));
    if (!FileWrite(hFile, abHeader, sizeof(abHeader), nullptr))
        return false;
    for (size_t i = 0; i < uiCount; ++i)
    {
        const AmbientEmitter& e = *EmitterAt(pWorld, i);
        UINT8 abEntry[AMBIENT_NAME_SIZE + 1] = {};
        // Copying one byte less than the field into a zeroed entry keeps the name terminated.
        if (e.pacSoundName != nullptr)
            std::strncpy(reinterpret_cast<char*>(abEntry), e.pacSoundName, AMBIENT_NAME_SIZE - 1);
        abEntry[AMBIENT_NAME_SIZE] = e.fOff;
        if (!FileWrite(hFile, abEntry, sizeof(abEntry), nullptr))
            return false;
    }
    return true;
}

bool LoadAmbientStates(FileHandle hFile)
{
    UINT8 abHeader[5];
    UINT32 uiRead = 0;
    if (!FileRead(hFile, abHeader, sizeof(abHeader), &uiRead) || uiRead != sizeof(abHeader))
        return false;
    const UINT32 uiCount = GetLE32(abHeader + 1);
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        UINT8 abEntry[AMBIENT_NAME_SIZE + 1];
        // A list cut short ends the loop but still counts as loaded; the states applied so far
        // stay.
        if (!FileRead(hFile, abEntry, sizeof(abEntry), &uiRead) || uiRead != sizeof(abEntry))
            break;
        abEntry[AMBIENT_NAME_SIZE - 1] = '\0';
        // Entries are matched by name, not by position, so a changed emitter order does no harm
        // and a name no longer present is skipped.
        AmbientEmitter* pEmitter = FindEmitter(reinterpret_cast<const char*>(abEntry));
        if (pEmitter == nullptr)
            continue;
        if (abEntry[AMBIENT_NAME_SIZE] != 0)
            TurnOff(pEmitter);
        else
            TurnOn(pEmitter);
    }
    return true;
}

// Carries the point into the box's own frame by undoing the move, then the scale, then the
// rotation, and compares it with the unrotated limits. The order matters, because scale and
// rotation cannot be exchanged when the scale differs between axes.
bool PointInAmbientBox(const AmbientEmitter& e, const Vector3& point)
{
    float p[3] = {point.x - e.boxOrigin.x, point.y - e.boxOrigin.y, point.z - e.boxOrigin.z};
    const float s[3] = {e.boxScale.x, e.boxScale.y, e.boxScale.z};
    if (s[0] != 1.0f || s[1] != 1.0f || s[2] != 1.0f)
        for (int i = 0; i < 3; ++i)
        {
            // A box flattened to nothing holds no point.
            if (s[i] == 0.0f)
                return false;
            // With scale 2, a point 6 from the origin becomes 3 and is compared with the unscaled
            // limits.
            p[i] *= 1.0f / s[i];
        }
    const float flAxis = std::sqrt(e.boxAxis.x * e.boxAxis.x + e.boxAxis.y * e.boxAxis.y +
                                   e.boxAxis.z * e.boxAxis.z);
    // An axis of length 0 gives no direction to turn about, and dividing by it would spoil the
    // point.
    if (e.flBoxAngle != 0.0f && flAxis > 0.0f)
    {
        // Rodrigues' rotation by minus the angle about the unit axis.
        const float k[3] = {e.boxAxis.x / flAxis, e.boxAxis.y / flAxis, e.boxAxis.z / flAxis};
        const float c = std::cos(-e.flBoxAngle), sn = std::sin(-e.flBoxAngle);
        const float dot = k[0] * p[0] + k[1] * p[1] + k[2] * p[2];
        const float cross[3] = {k[1] * p[2] - k[2] * p[1], k[2] * p[0] - k[0] * p[2],
                                k[0] * p[1] - k[1] * p[0]};
        float r[3];
        // With a quarter turn about z, the point (0, 1, 0) is turned back to (1, 0, 0).
        for (int i = 0; i < 3; ++i)
            r[i] = p[i] * c + cross[i] * sn + k[i] * dot * (1.0f - c);
        p[0] = r[0], p[1] = r[1], p[2] = r[2];
    }
    // Points on the faces count as inside.
    return p[0] >= e.boxMin.x && p[0] <= e.boxMax.x && p[1] >= e.boxMin.y && p[1] <= e.boxMax.y &&
           p[2] >= e.boxMin.z && p[2] <= e.boxMax.z;
}
