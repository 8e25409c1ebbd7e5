#pragma once
// Ambient sound: emitters placed in a level that play a looping sound or
// random one-shots while the party is within their range (optionally only
// inside a box), fading a shared sound over to a neighbour; the level sound
// list (.SCF) of non-positional sounds started when the level loads; and
// footsteps by acoustic environment and surface.

#include "platform/FileManager.h"
#include "platform/Sound.h"
#include "platform/Types.h"
#include "world/Vector3.h"

struct GameTimer;
struct World;

inline constexpr UINT32 AMBIENT_STREAM_THRESHOLD = 819200;
// Random sounds of emitters and every sound of the level sound list carry
// this tag, so that the world's going away stops them together.
inline constexpr INT32 LEVEL_SOUND_TAG = -16;
inline constexpr UINT32 AMBIENT_FILE_SIZE = 128;
inline constexpr UINT32 AMBIENT_NAME_SIZE = 128;
inline constexpr INT32 MAX_AMBIENT_VOLUME = 127;
inline constexpr UINT8 AMBIENT_VOLUME_NOT_MUTED = 255;
inline constexpr UINT8 AMBIENT_STATES_VERSION = 1;
// The quality switch that turns footsteps on.
inline constexpr UINT32 FOOTSTEP_QUALITY_SWITCH = 15;

struct AmbientEmitter
{
    char* pacSoundName = nullptr; // owned; may be null
    char zSoundFile[AMBIENT_FILE_SIZE] = {};
    UINT8 fOff = 0;
    Vector3 position{0.0f, 0.0f, 0.0f};
    INT32 iMinVolume = MAX_AMBIENT_VOLUME;
    INT32 iMaxVolume = MAX_AMBIENT_VOLUME;
    UINT32 uiTargetVolume = 0;
    // The volume given to the sound; for positional sounds the full volume
    // before distance attenuation.
    UINT32 uiCurrentVolume = 0;
    INT32 iRandomValue1 = 0; // the random sound's rate range
    INT32 iRandomValue2 = 0;
    INT32 iMinDelay = 5000; // ms between random one-shots
    INT32 iMaxDelay = 20000;
    float flRange = 0.0f;
    UINT8 fActive = 0;
    UINT8 fContinuous = 0;
    SoundId iSoundId = NO_SOUND;
    INT32 iRandomSound = -1; // cache entry of its random sound
    UINT8 fShared = 0;
    UINT8 fBoxLimited = 0;
    Vector3 boxMin{0.0f, 0.0f, 0.0f}, boxMax{0.0f, 0.0f, 0.0f};
    Vector3 boxOrigin{0.0f, 0.0f, 0.0f};
    float flBoxAngle = 0.0f;
    Vector3 boxAxis{0.0f, 0.0f, 0.0f};
    Vector3 boxScale{1.0f, 1.0f, 1.0f};
    GameTimer* pFadeTimer = nullptr; // one volume step per expiry
};

// What CreateLevelAmbientSound takes: -1 volumes and delays take the
// defaults.
struct AmbientEmitterSpec
{
    const char* zName = nullptr;
    const char* zSoundFile = "";
    Vector3 position{0.0f, 0.0f, 0.0f};
    Vector3 boxMin{0.0f, 0.0f, 0.0f}, boxMax{0.0f, 0.0f, 0.0f};
    INT32 iMinVolume = -1, iMaxVolume = -1;
    INT32 iMinDelay = -1, iMaxDelay = -1;
    INT32 iRandomValue1 = 0, iRandomValue2 = 0;
    float flRange = 0.0f;
    bool fContinuous = false;
    bool fBoxLimited = false;
    Vector3 boxOrigin{0.0f, 0.0f, 0.0f};
    float flBoxAngle = 0.0f;
    Vector3 boxAxis{0.0f, 0.0f, 0.0f};
    Vector3 boxScale{1.0f, 1.0f, 1.0f};
    bool fShared = false;
};

void InitAmbientSound();
// Appends an emitter to the world's list; null when none could be made.
AmbientEmitter* CreateLevelAmbientSound(World* pWorld, const AmbientEmitterSpec& spec);
// Reads the record of a sound trigger (trigger type 3) at the file position
// and creates its emitter; false when the record is cut short.
bool LoadAmbientEmitterRecord(FileHandle hFile, World* pWorld);
void FreeAmbientEmitter(AmbientEmitter* pAmbient);
// Frees every emitter of the world and empties its list.
void FreeWorldAmbientEmitters(World* pWorld);
void UpdateAmbientSounds(World* pWorld);
void RefreshAmbientEmitters(World* pWorld);
// By name (ignoring case), the first emitter of the current world.
void TurnOnAmbient(const char* zName);
void TurnOffAmbient(const char* zName);
void ToggleAmbient(const char* zName);
// Plays the level sound list; false when the file is missing.
bool LoadAmbientSoundList(const char* zPath);
void StopLevelAmbientSounds();
void SetAmbientSoundVolume(UINT32 uiVolume);
UINT32 GetAmbientSoundVolume();
bool AmbientSoundsMuted();
void MuteAmbientSounds(bool fMute);
// The sound id, -1 when footsteps are switched off or nothing played.
SoundId PlayFootstepSound(INT32 iEnvironment, INT32 iSurface, INT32 iVariant);
// The file name a footstep would play (empty for a variant that has none);
// draws the step number as PlayFootstepSound does.
bool FootstepFileName(INT32 iEnvironment, INT32 iSurface, INT32 iVariant, char* zOut,
                      UINT32 uiCapacity);
// The "AMBS" chunk body of the current world's emitters.
bool SaveAmbientStates(FileHandle hFile);
bool LoadAmbientStates(FileHandle hFile);
// The box test of a point against an emitter's rotated, scaled box.
bool PointInAmbientBox(const AmbientEmitter& emitter, const Vector3& point);
