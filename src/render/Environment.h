#pragma once
// The time-of-day environment of the 3D worlds: the day clock that drives
// game time, the sun and moon of the sky and its three image lists, the light
// and fog colour ramps, the level's fog nodes, the world light (with the sun
// lights and the cloud material that follow it), the timed fade of all world
// light, and the camera light that travels with the party camera. One set of
// state for the whole program; every clock reads the program's tick count.

#include "platform/FileManager.h"
#include "platform/Types.h"
#include "sr/srMath.h"

struct World;
class srLight;

// ---- the day clock -------------------------------------------------------
inline constexpr UINT32 DAY_MS = 86400000;
inline constexpr UINT32 RAMP_ENTRIES = 256;
inline constexpr UINT32 RAMP_FILE_BYTES = RAMP_ENTRIES * 3;
inline constexpr float DEFAULT_DAY_CLOCK_RATE = 12.0f;

void SetDayClockTime(UINT32 uiMs);
// Advances by the real time passed first when the clock runs.
UINT32 GetDayClockTime();
void SetDayNumber(UINT32 uiDay);
void SetDayClockRate(float flRate);
float GetDayClockRate();
void SetDayClockRunning(bool fOn);
bool IsDayClockRunning();
// Moves the time of day on (at most one more day), runs game time on the
// main game screen and places the sun, the moon and the sky frames.
void AdvanceDayClock(UINT32 uiMs);
// The ramp entry of a time of day: floor(seconds * 256 / 86400).
UINT32 RampIndexOf(UINT32 uiTimeOfDay);

// ---- set-up and teardown ---------------------------------------------------
bool InitEnvironment();
void ShutdownEnvironment();
void ResetSky();
void ReleaseFogNodes();
void SetupLevelEnvironment();

// ---- ramps, fog and world light ------------------------------------------
// 768 bytes (256 x R, G, B) from the file position; false (ramp unchanged)
// without a file or when fewer bytes can be read.
bool ReadLightRamp(FileHandle hFile);
bool ReadFogRamp(FileHandle hFile);
void SetDefaultLightRamp();
void SetDefaultFogRamp();
srVector3T<float> GetLightRampEntry(UINT32 uiIndex);
srVector3T<float> GetFogRampEntry(UINT32 uiIndex);

void SetLevelFog(bool fOn);
bool LevelHasFog();
void EnableFog();
void DisableFog();
void ToggleFog();
// Whether fog is on: frames then clear to the fog colour.
bool IsFogEnabled();
void RefreshFogFromDayClock();
void RefreshLightFromDayClock();
void SetCurrentFogColor(const srVector3T<float>& rgb);
srVector3T<float> GetCurrentFogColor();
void SetFogNodes(bool fOn);
void UpdateFogRanges();

// The world's light colour, black when it has no static scene; a null world
// is a broken invariant.
srVector3T<float> GetWorldLightColor(const World* pWorld);
void SetWorldLightColor(World* pWorld, const srVector3T<float>& rgb);
float GetWorldLightValue(const World* pWorld);
void SetWorldLightValue(World* pWorld, float flValue);
void SetWorldLight(World* pWorld, float flValue, const srVector3T<float>& rgb);
void AddSunLight(srLight* pLight);
INT32 GetSunLightCount();

// ---- the light fade --------------------------------------------------------
inline constexpr INT32 LIGHT_STATE_DARK = 0;
inline constexpr INT32 LIGHT_STATE_FADING = 1;
inline constexpr INT32 LIGHT_STATE_FULL = 2;

// Milliseconds to fade over, negative to fade out; 0 ends any fade at once.
void StartLightFade(INT32 iMs);
INT32 GetLightState();
void StepLightFade();
// 1 while no fade has dimmed the lights.
float GetLightFadeFraction();

// Once a frame, from the world update.
void UpdateEnvironment();

// ---- the camera light --------------------------------------------------------
void SetCameraLightRange(float flRange);
void SetCameraLightColor(float r, float g, float b);
void SetCameraLightIntensity(float flValue);
void EnableCameraLight(bool fOn);
bool IsCameraLightOn();
// 0 brighter, 1 dimmer (off at 0), 2 off, 3 on.
void StepCameraLight(INT32 iStep);

// ---- the frame's other environment state ---------------------------------------
// Pictures taken of the world clear to the fixed colour while the mode is on.
void SetFixedColorMode(bool fOn);
bool IsFixedColorMode();
srVector3T<float> GetFixedColor();

// Once a frame: keeps the tick count and the seconds since the previous call.
void TickEnvironmentClock();
float EnvironmentFrameSeconds();
