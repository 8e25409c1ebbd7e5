#pragma once
// Sound events: a wave file bound to a frame of an animation cycle, to the
// start of a cycle, or to a footstep, played as a positioned 3D sound
// relative to the party camera with a volume that falls off with distance.

#include <string>
#include <vector>

#include "platform/Sound.h"
#include "platform/Types.h"
#include "world/Vector3.h"

inline constexpr INT32 SOUND_EVENT_FRAME = 1;
inline constexpr INT32 SOUND_EVENT_CYCLE = 2;
inline constexpr INT32 SOUND_EVENT_FOOTSTEP = 256;
// The masks the cycle player passes: a frame reached, a cycle started.
inline constexpr UINT32 SOUND_EVENT_FRAME_MASK = 0x101;
inline constexpr UINT32 SOUND_EVENT_CYCLE_START_MASK = 0x103;
inline constexpr float SOUND_EVENT_FALLOFF = 12500.0f;
// The walking cycle, whose frame sounds of a monster count as footsteps.
inline constexpr INT32 SOUND_EVENT_WALK_CYCLE = 4;

struct SoundEvent
{
    INT32 iKind = 0;
    INT32 iCycle = 0;
    INT32 iFrame = 0;
    INT32 iSubCycle = 0;
    char* m_pacWaveName = nullptr; // owned
    INT32 iPitch = 0;
    INT32 iMinVolume = 0;
    INT32 iMaxVolume = 0;
    SoundId iSoundId = NO_SOUND;
    UINT8 ubChance = 100;
    UINT8 fLoop = 0;
    INT32 iOwner = 0; // the owning monster's id, 0 none
    float flFalloff = SOUND_EVENT_FALLOFF;
    INT32 iFootstepVolume = 10;
    INT32 iNearFootstepVolume = 30;
};

// A new event with every default but the given values.
SoundEvent* CreateSoundEvent(INT32 iKind, INT32 iCycle, INT32 iFrame, INT32 iSubCycle,
                             const char* zWaveName, UINT8 fLoop);
// Releases the event's contents (a looping sound stops); the caller frees
// the record.
void SoundEventFree(SoundEvent* pEvent);
bool PlaySoundEvents(const std::vector<SoundEvent*>* pEvents, const Vector3* pPosition,
                     UINT32 uiMask, INT32 iCycle, INT32 iFrame, INT32 iSubCycle);
bool SoundEventPlay(SoundEvent* pEvent, UINT32 uiMask, const Vector3* pPosition, INT32 iCycle,
                    INT32 iFrame, INT32 iSubCycle);

// The footstep surface names of the floor's sound byte (0 to 25; others 0).
const char* FootstepSurfaceName(INT32 iSurface);
// The shared choice state goes back to its start (tests, a new program run).
void ResetSoundEventChoices();
INT32 LastSoundEventChoice();
INT32 LastSoundEventFootstep();
