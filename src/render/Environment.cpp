/*
 * Turns real time into a time of day and derives the sky, the fog colour and the world light from
 * it. AdvanceElapsed scales the ticks since the last advance and passes them to AdvanceDayClock,
 * which places the sky bodies; UpdateEnvironment then looks up the colour ramps and applies a
 * colour when its index changes. A running light fade takes over the frame update until it ends.
 * All of it shares s_env, so ramps should be loaded before SetupLevelEnvironment, which applies
 * them to the level at once, and ResetSky must come before another sky is measured.
 */
#include "render/Environment.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/GameplayTime.h"
#include "platform/Clock.h"
#include "render/3dapi.h"
#include "render/Video2.h"
#include "render/dvLight.h"
#include "render/dvMaterial.h"
#include "render/dvTextureAnim.h"
#include "services/LevelServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "sr/srLight.h"
#include "sr/srScene.h"

namespace
{
constexpr float SECONDS_PER_MILLISECOND = 0.001f;
constexpr UINT32 MS_PER_SECOND = 1000;
constexpr UINT32 SECONDS_PER_DAY = 86400;
constexpr UINT32 NOON_MS = 43200000;
// The sun rises at 5:00 and sets at 22:00; each body sweeps 80 degrees.
constexpr UINT32 DAWN_MS = 18000000;
constexpr UINT32 DUSK_MS = 79200000;
// The two hours from dusk to midnight, 7200000 ms. Added to a time after midnight, it gives the
// time since dusk.
constexpr UINT32 NIGHT_AFTER_MIDNIGHT_MS = DAY_MS - DUSK_MS;
constexpr double SWEEP_RADIANS = 80.0 * 3.14159265358979323846 / 180.0;
constexpr double HALF_SWEEP_RADIANS = SWEEP_RADIANS / 2.0;
constexpr INT32 DEFAULT_RAMP_PEAK = 127;
constexpr float CLOUD_ALPHA_SCALE = 0.75f;
constexpr float CLOUD_ALPHA_BASE = 0.25f;
constexpr float CAMERA_LIGHT_STEP = 0.5f;
constexpr float CAMERA_LIGHT_MAX = 50.0f;
constexpr const char* SUN_PROP = "Sun";
constexpr const char* MOON_PROP = "Moon";
constexpr const char* CLOUD_MATERIAL = "AnimatedCloudMaterial";
constexpr const char* SKY_LIST_NAMES[] = {"SkyGrad0000.ifl", "Skytop0000.ifl", "Horizon0000.ifl"};
constexpr size_t SKY_LISTS = 3;

using Colour = srVector3T<float>;
using Ramp = Colour[RAMP_ENTRIES];

struct EnvironmentState
{
    // The day clock.
    bool fRunning = true;
    float flRate = DEFAULT_DAY_CLOCK_RATE;
    // The tick count up to which real time has already been counted into the time of day.
    UINT32 uiTickBase = 0;

    Ramp lightRamp;
    Ramp fogRamp;
    // The fog colour before any fade dims it. It also outlives DisableFog, so that fog can come
    // back in the same colour.
    Colour currentFog{1, 1, 1};
    // The ramp entries applied last. No ramp index equals -1, so the first comparison finds a
    // change.
    INT32 iLastFogIndex = -1;
    INT32 iLastLightIndex = -1;

    Prop* pSun = nullptr;
    Prop* pMoon = nullptr;
    Colour skyCentre{0, 0, 0};
    // Negative means not measured yet; SetupLevelEnvironment measures the sky only then.
    float flSkyRadius = -1.0f;
    dvTextureAnim* apSkyLists[SKY_LISTS] = {}; // a reference is held

    srFog* apFog[2] = {}; // a reference is held; under the static and the dynamic scene
    bool fFogEnabled = false;
    bool fLevelFog = false;
    std::vector<srLight*> sunLights; // a reference is held

    INT32 iLightState = LIGHT_STATE_FULL;
    // Signed change of the fade fraction per millisecond; 0 means that no fade is running, which
    // is what UpdateEnvironment tests.
    float flFadeRate = 0.0f;
    UINT32 uiFadeBase = 0;
    // Carried over from one fade to the next, so a new fade goes on from the brightness the last
    // one reached.
    float flFadeFraction = 1.0f;

    bool fFixedColorMode = false;
    Colour fixedColor{0, 0, 0};
    UINT32 uiLastFrameTick = 0;
    float flFrameSeconds = 0.0f;

    EnvironmentState()
    {
        for (UINT32 i = 0; i < RAMP_ENTRIES; ++i)
            lightRamp[i] = fogRamp[i] = Colour{1, 1, 1};
    }
};
EnvironmentState s_env;

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

Colour Clamped(const Colour& c)
{
    return {Clamp01(c.x), Clamp01(c.y), Clamp01(c.z)};
}

Colour Scaled(const Colour& c, float s)
{
    return Clamped({c.x * s, c.y * s, c.z * s});
}

void Assert(const char* zExpression, int iLine, const char* zFunction)
{
    srAssertFail(zExpression, "Engine Code/Environment", iLine, zFunction);
}

UINT32 TimeOfDay()
{
    return gStatus.uiTimeOfDay;
}

UINT32 CurrentIndex()
{
    return RampIndexOf(TimeOfDay());
}

// ---- the sky -----------------------------------------------------------------

void ForgetSky()
{
    for (dvTextureAnim*& pList : s_env.apSkyLists)
        srReleaseRef(pList);
    s_env.pSun = nullptr;
    s_env.pMoon = nullptr;
}

void PlaceProp(Prop* pProp, const Colour& at)
{
    if (pProp == nullptr)
        return;
    const float position[3] = {at.x, at.y, at.z};
    GetLevelServices().PropSetPlacementPosition(pProp, position);
}

// The moving body's angle from the zenith: +40 degrees (the +x side) at the
// start of its half of the day, -40 at the end.
void PlaceSunAndMoon(UINT32 t)
{
    // Dawn itself still belongs to the night and dusk to the day, so both halves end exactly at
    // the end of their sweep.
    const bool fDay = t > DAWN_MS && t <= DUSK_MS;
    double dTheta;
    if (fDay)
        dTheta = SWEEP_RADIANS * double(t - DAWN_MS) / double(DUSK_MS - DAWN_MS);
    else
    {
        // Night spans midnight, so both parts are measured from dusk. At midnight n is 7200000 of
        // 25200000 ms, which gives about 22.9 of the 80 degrees.
        const UINT32 n = t > DUSK_MS ? t - DUSK_MS : t + NIGHT_AFTER_MIDNIGHT_MS;
        dTheta = SWEEP_RADIANS * double(n) / double(NIGHT_AFTER_MIDNIGHT_MS + DAWN_MS);
    }
    // The angle now runs from -40 to +40 degrees, and subtracting the sine below makes the body
    // start on the +x side. By day the middle of the sweep falls at 13:30, when the sun stands
    // straight above the centre.
    dTheta -= HALF_SWEEP_RADIANS;
    const float flSin = dTheta == 0.0 ? 0.0f : float(std::sin(dTheta));
    const float flCos = dTheta == 0.0 ? 1.0f : float(std::cos(dTheta));
    const float r = s_env.flSkyRadius;
    const Colour& c = s_env.skyCentre;
    const Colour moving{c.x - r * flSin, c.y + r * flCos, c.z};
    PlaceProp(fDay ? s_env.pSun : s_env.pMoon, moving);
    // The body that is not moving waits at the centre of the circle.
    PlaceProp(fDay ? s_env.pMoon : s_env.pSun, c);
}

void SetSkyFrames(UINT32 t)
{
    // The ramp index doubles as the frame number, so the sky images change in step with the light
    // and fog colours: noon gives frame 128 in each list.
    const INT32 iFrame = static_cast<INT32>(RampIndexOf(t));
    for (dvTextureAnim* pList : s_env.apSkyLists)
        if (pList != nullptr)
            pList->SetCurrentFrame(iFrame);
}

bool PropPosition(Prop* pProp, Colour& out)
{
    float position[3] = {0, 0, 0};
    if (!GetLevelServices().PropGetPlacementPosition(pProp, position))
        return false;
    out = {position[0], position[1], position[2]};
    return true;
}

void MeasureSky()
{
    Colour sun, moon;
    if (s_env.pSun == nullptr || s_env.pMoon == nullptr || !PropPosition(s_env.pSun, sun) ||
        !PropPosition(s_env.pMoon, moon))
    {
        // Without both positions there is no circle. Dropping both props keeps PlaceSunAndMoon
        // from placing anything with the radius still at -1.
        s_env.pSun = s_env.pMoon = nullptr;
        return;
    }
    // The two props are taken to stand at opposite ends of the circle's diameter. With the sun at
    // x = 100 and the moon at x = -100, the radius is 100 and the centre lies at x = 0.
    const Colour d{sun.x - moon.x, sun.y - moon.y, sun.z - moon.z};
    s_env.flSkyRadius = 0.5f * std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    s_env.skyCentre = {(sun.x + moon.x) * 0.5f, (sun.y + moon.y) * 0.5f, (sun.z + moon.z) * 0.5f};
    for (size_t i = 0; i < SKY_LISTS; ++i)
    {
        srClass* pFound = srRegistry::find(dvTextureAnim::sGetClassNode(), SKY_LIST_NAMES[i]);
        auto* pList = static_cast<dvTextureAnim*>(pFound);
        // A list that isn't registered leaves its slot as it is; SetSkyFrames passes over null
        // slots.
        if (pList == nullptr)
            continue;
        srAssignRef(s_env.apSkyLists[i], pList);
        pList->m_ubMode = DV_ANIM_MANUAL;
    }
}

// ---- clock -------------------------------------------------------------------

void AdvanceElapsed()
{
    // A stopped clock leaves the tick base alone; SetDayClockRunning renews it on the restart.
    if (!s_env.fRunning)
        return;
    const UINT32 uiNow = GetTickCount32();
    UINT32 uiElapsed = uiNow - s_env.uiTickBase;
    if (uiNow < s_env.uiTickBase)
        uiElapsed -= 1;
    if (uiElapsed == 0)
        return;
    // A product past 32 bits (a huge rate) advances by the most it can.
    const double dGame = std::trunc(double(uiElapsed) * double(s_env.flRate));
    const double dMax = double(UINT32(0xFFFFFFFF));
    AdvanceDayClock(dGame <= 0.0 ? 0 : dGame >= dMax ? 0xFFFFFFFF : UINT32(dGame));
}

void ApplyFogIndex(UINT32 uiIndex)
{
    s_env.currentFog = s_env.fogRamp[uiIndex];
    SetFogColor(s_env.currentFog);
    s_env.iLastFogIndex = static_cast<INT32>(uiIndex);
}

void RefreshFogIfChanged()
{
    // One entry lasts 86400 / 256 = 337.5 game seconds, about 28 real seconds at the default rate,
    // so in most frames the colour needs no update.
    const UINT32 uiIndex = CurrentIndex();
    if (static_cast<INT32>(uiIndex) != s_env.iLastFogIndex)
        ApplyFogIndex(uiIndex);
}

// Reports a missing level world under the caller's line and function name, and still returns null,
// so each caller has to test the result.
World* RequireLevelWorld(int iLine, const char* zFunction)
{
    World* pWorld = GetWorld();
    if (pWorld == nullptr)
        Assert("pWorld", iLine, zFunction);
    return pWorld;
}

void RefreshLightIfChanged()
{
    const UINT32 uiIndex = CurrentIndex();
    if (static_cast<INT32>(uiIndex) == s_env.iLastLightIndex)
        return;
    World* pWorld = RequireLevelWorld(__LINE__, "UpdateEnvironment");
    // The last index is not stored here, so the light is tried again on the next update.
    if (pWorld == nullptr)
        return;
    SetWorldLight(pWorld, pWorld->flLightValue, s_env.lightRamp[uiIndex]);
    s_env.iLastLightIndex = static_cast<INT32>(uiIndex);
}

// ---- ramps -------------------------------------------------------------------

bool ReadRamp(FileHandle hFile, Ramp& ramp)
{
    if (hFile == 0)
        return false;
    // The bytes go through a local buffer so that a short read fails before any ramp entry is
    // overwritten.
    UINT8 bytes[RAMP_FILE_BYTES];
    UINT32 uiRead = 0;
    if (!FileRead(hFile, bytes, RAMP_FILE_BYTES, &uiRead) || uiRead < RAMP_FILE_BYTES)
        return false;
    for (UINT32 i = 0; i < RAMP_ENTRIES; ++i)
        ramp[i] =
            Clamped({bytes[i * 3] / 255.0f, bytes[i * 3 + 1] / 255.0f, bytes[i * 3 + 2] / 255.0f});
    return true;
}

void SetDefaultRamp(Ramp& ramp)
{
    for (UINT32 i = 0; i < RAMP_ENTRIES; ++i)
    {
        // Climbs from 0 at entry 0 to 1 at entry 127, then mirrors: entry 128 gives 255 - 128 =
        // 127, again 1, and entry 255 gives 0. The default day is thus brightest around noon and
        // black at midnight.
        const INT32 iStep = i <= UINT32(DEFAULT_RAMP_PEAK) ? INT32(i) : INT32(RAMP_ENTRIES - 1 - i);
        const float v = Clamp01(float(iStep) / float(DEFAULT_RAMP_PEAK));
        ramp[i] = {v, v, v};
    }
}

// ---- fog nodes and the camera --------------------------------------------------

double FarClip(const World* pWorld)
{
    // Without a camera the distance is 0, and the fog ranges computed from it become 0 as well.
    return pWorld != nullptr && pWorld->psrCamera != nullptr ? pWorld->psrCamera->getFarClip()
                                                             : 0.0;
}

void ReleaseFog()
{
    for (srFog*& pFog : s_env.apFog)
    {
        if (pFog == nullptr)
            continue;
        // Detaching comes before the release, because the node may be gone once this reference is
        // given up.
        pFog->setParent(nullptr);
        srReleaseRef(pFog);
    }
}

void EmptySunLights()
{
    for (srLight* pLight : s_env.sunLights)
        pLight->release();
    s_env.sunLights.clear();
}

srFog* MakeFog(srNode* pParent)
{
    srFog* pFog = new (std::nothrow) srFog();
    if (pFog == nullptr)
        return nullptr;
    // This is the reference that the slot in apFog holds and ReleaseFog gives back.
    pFog->addReference();
    pFog->setDensity(1.0f);
    pFog->setParent(pParent, 1);
    return pFog;
}

srLight* CameraLight()
{
    World* pWorld = GetWorld();
    return pWorld != nullptr ? pWorld->pCameraLight : nullptr;
}

// Shows or hides the sky and the level together and sets the forced clear to the opposite.
// StepLightFade hides them only once the fade has reached full darkness.
void SetFadeSwitches(bool fDrawn)
{
    SetSkyShown(fDrawn);
    SetLevelWorldShown(fDrawn);
    SetForceClear(!fDrawn);
}

// The caller must pass a world. SetWorldLight stores a colour only for a world with a static
// scene, so without one black is returned instead.
Colour WorldColourOrBlack(const World* pWorld)
{
    return pWorld->pStaticScene != nullptr ? pWorld->lightColour : Colour{0, 0, 0};
}
} // namespace

// ---- the day clock -------------------------------------------------------

UINT32 RampIndexOf(UINT32 uiTimeOfDay)
{
    // Whole seconds are scaled to 256 entries: noon is 43200 * 256 / 86400 = 128, and the last
    // second of the day gives 255.
    const UINT64 ullSeconds = uiTimeOfDay / MS_PER_SECOND;
    const UINT64 ullIndex = ullSeconds * RAMP_ENTRIES / SECONDS_PER_DAY;
    // A time set past midnight without a range check keeps the last entry.
    return static_cast<UINT32>(std::min<UINT64>(ullIndex, RAMP_ENTRIES - 1));
}

void SetDayClockTime(UINT32 uiMs)
{
    gStatus.uiTimeOfDay = uiMs;
    // Real time that passed before the set must not be added to the new time. The sun, moon and
    // sky frames follow at the next advance.
    s_env.uiTickBase = GetTickCount32();
}

UINT32 GetDayClockTime()
{
    AdvanceElapsed();
    return TimeOfDay();
}

void SetDayNumber(UINT32 uiDay)
{
    gStatus.uiDayNumber = uiDay;
}

void SetDayClockRate(float flRate)
{
    // The new rate also applies to real time not yet counted; calling GetDayClockTime first counts
    // that time at the old rate while the clock runs.
    s_env.flRate = flRate;
}

float GetDayClockRate()
{
    return s_env.flRate;
}

void SetDayClockRunning(bool fOn)
{
    if (!fOn)
    {
        s_env.fRunning = false;
        return;
    }
    s_env.fRunning = true;
    // A fresh base keeps the time spent stopped from being added to the day.
    s_env.uiTickBase = GetTickCount32();
    AdvanceElapsed();
}

bool IsDayClockRunning()
{
    return s_env.fRunning;
}

void AdvanceDayClock(UINT32 uiMs)
{
    // The sum is widened to 64 bits because uiMs can be as large as 32 bits allow. From 86399000,
    // an advance of 2000 gives 86401000, which raises the day number and leaves the time at 1000.
    const UINT64 ullSum = UINT64(TimeOfDay()) + uiMs;
    if (ullSum >= DAY_MS)
        gStatus.uiDayNumber = gStatus.uiDayNumber + 1;
    gStatus.uiTimeOfDay = static_cast<UINT32>(ullSum % DAY_MS);
    if (gCurrentScreen.iScreenId == MAIN_GAME_SCREEN)
        AdvanceGameTime(uiMs);
    // The time is now accounted for, so the next AdvanceElapsed counts from here and not twice.
    s_env.uiTickBase = GetTickCount32();
    const UINT32 t = TimeOfDay();
    PlaceSunAndMoon(t);
    SetSkyFrames(t);
}

// ---- set-up and teardown ---------------------------------------------------

bool InitEnvironment()
{
    SetDefaultLightRamp();
    SetDefaultFogRamp();
    ForgetSky();
    // The state is built with the clock running, but after this call it stands still until
    // SetDayClockRunning(true).
    s_env.fRunning = false;
    EmptySunLights();
    s_env.flRate = DEFAULT_DAY_CLOCK_RATE;
    return true;
}

void ShutdownEnvironment()
{
    ForgetSky();
    s_env.flSkyRadius = -1.0f;
    ReleaseFog();
    EmptySunLights();
}

void ResetSky()
{
    ForgetSky();
    s_env.flSkyRadius = -1.0f;
}

void ReleaseFogNodes()
{
    ReleaseFog();
    EmptySunLights();
}

void SetupLevelEnvironment()
{
    if (World* pSky = GetSkyWorld())
    {
        s_env.pSun = GetLevelServices().FindPropByName(pSky, SUN_PROP);
        s_env.pMoon = GetLevelServices().FindPropByName(pSky, MOON_PROP);
    }
    // Measuring is done once, on the props' original places. After PlaceSunAndMoon one body stands
    // at the centre and the other a radius away, so measuring again would halve the radius and
    // shift the centre.
    if (s_env.flSkyRadius < 0.0f)
        MeasureSky();
    AdvanceElapsed();
    World* pWorld = RequireLevelWorld(__LINE__, "SetupLevelEnvironment");
    if (pWorld == nullptr)
        return;
    // Light and fog are applied without the check for a changed index, since a level set up during
    // the same ramp entry as the one before would otherwise keep its own colours.
    const UINT32 uiIndex = CurrentIndex();
    SetWorldLight(pWorld, pWorld->flLightValue, s_env.lightRamp[uiIndex]);
    s_env.currentFog = s_env.fogRamp[uiIndex];
    SetFogColor(s_env.currentFog);
}

// ---- ramps, fog and world light ------------------------------------------

bool ReadLightRamp(FileHandle hFile)
{
    // The last applied index stays, so new entries reach the world when the index next changes or
    // SetupLevelEnvironment runs.
    return ReadRamp(hFile, s_env.lightRamp);
}

bool ReadFogRamp(FileHandle hFile)
{
    return ReadRamp(hFile, s_env.fogRamp);
}

void SetDefaultLightRamp()
{
    SetDefaultRamp(s_env.lightRamp);
}

void SetDefaultFogRamp()
{
    SetDefaultRamp(s_env.fogRamp);
}

srVector3T<float> GetLightRampEntry(UINT32 uiIndex)
{
    // An index past the end returns the last entry, 255.
    return s_env.lightRamp[std::min(uiIndex, RAMP_ENTRIES - 1)];
}

srVector3T<float> GetFogRampEntry(UINT32 uiIndex)
{
    return s_env.fogRamp[std::min(uiIndex, RAMP_ENTRIES - 1)];
}

void SetLevelFog(bool fOn)
{
    s_env.fLevelFog = fOn;
}

bool LevelHasFog()
{
    return s_env.fLevelFog;
}

void EnableFog()
{
    // The nodes are set up with the stored colour first; the refresh then replaces it if the day
    // has moved to another ramp entry.
    SetFogNodes(true);
    s_env.fFogEnabled = true;
    AdvanceElapsed();
    RefreshFogIfChanged();
}

void DisableFog()
{
    SetFogNodes(false);
    s_env.fFogEnabled = false;
}

void ToggleFog()
{
    if (s_env.fFogEnabled)
        DisableFog();
    else
        EnableFog();
}

bool IsFogEnabled()
{
    return s_env.fFogEnabled;
}

void RefreshFogFromDayClock()
{
    AdvanceElapsed();
    RefreshFogIfChanged();
}

void RefreshLightFromDayClock()
{
    AdvanceElapsed();
    const UINT32 uiIndex = CurrentIndex();
    if (static_cast<INT32>(uiIndex) == s_env.iLastLightIndex)
        return;
    World* pWorld = RequireLevelWorld(__LINE__, "RefreshLightFromDayClock");
    if (pWorld == nullptr)
        return;
    SetWorldLight(pWorld, pWorld->flLightValue, s_env.lightRamp[uiIndex]);
    s_env.iLastLightIndex = static_cast<INT32>(uiIndex);
}

void SetCurrentFogColor(const srVector3T<float>& rgb)
{
    s_env.currentFog = rgb;
    SetFogColor(rgb);
}

srVector3T<float> GetCurrentFogColor()
{
    return s_env.currentFog;
}

void SetFogNodes(bool fOn)
{
    World* pWorld = GetWorld();
    if (!fOn)
    {
        ReleaseFog();
        // Black goes to the renderer alone. s_env.currentFog keeps its colour for the next time
        // fog is turned on.
        SetFogColor({0, 0, 0});
        if (pWorld != nullptr && pWorld->psrCamera != nullptr)
            pWorld->psrCamera->setEnvironmentRange(0.0, FarClip(pWorld));
        return;
    }
    // Nodes are made only while both slots are empty, so repeated calls with fog on don't hang
    // further pairs under the scenes.
    if (pWorld != nullptr && pWorld->pStaticScene != nullptr && pWorld->pDynamicScene != nullptr &&
        s_env.apFog[0] == nullptr && s_env.apFog[1] == nullptr)
    {
        s_env.apFog[0] = MakeFog(pWorld->pStaticScene);
        s_env.apFog[1] = MakeFog(pWorld->pDynamicScene);
    }
    if (s_env.apFog[0] != nullptr && s_env.apFog[1] != nullptr)
        UpdateFogRanges();
    SetFogColor(s_env.currentFog);
    if (pWorld != nullptr && pWorld->psrCamera != nullptr)
    {
        // The world stores the fog limits as fractions of the far clip: with a far clip of 1000,
        // fractions of 0.5 and 0.9 give 500 and 900.
        const double dFar = FarClip(pWorld);
        pWorld->psrCamera->setEnvironmentRange(dFar * pWorld->flFogStartFraction,
                                               dFar * pWorld->flFogEndFraction);
    }
}

// The nodes hold absolute distances, so this has to run again after the far clip or a fog fraction
// changes. The camera's own environment range is set in SetFogNodes.
void UpdateFogRanges()
{
    World* pWorld = GetWorld();
    if (s_env.apFog[0] == nullptr || pWorld == nullptr)
        return;
    const double dFar = FarClip(pWorld);
    for (srFog* pFog : s_env.apFog)
    {
        if (pFog == nullptr)
            continue;
        pFog->setStart(dFar * pWorld->flFogStartFraction);
        pFog->setEnd(dFar * pWorld->flFogEndFraction);
    }
}

srVector3T<float> GetWorldLightColor(const World* pWorld)
{
    if (pWorld == nullptr)
    {
        Assert("pWorld", __LINE__, "GetWorldLightColor");
        return {0, 0, 0};
    }
    return WorldColourOrBlack(pWorld);
}

void SetWorldLightColor(World* pWorld, const srVector3T<float>& rgb)
{
    if (pWorld == nullptr)
    {
        Assert("pWorld", __LINE__, "SetWorldLightColor");
        return;
    }
    SetWorldLight(pWorld, pWorld->flLightValue, rgb);
}

float GetWorldLightValue(const World* pWorld)
{
    if (pWorld == nullptr)
    {
        Assert("pWorld", __LINE__, "GetWorldLightValue");
        return 0.0f;
    }
    return pWorld->flLightValue;
}

void SetWorldLightValue(World* pWorld, float flValue)
{
    if (pWorld == nullptr)
    {
        Assert("pWorld", __LINE__, "SetWorldLightValue");
        return;
    }
    SetWorldLight(pWorld, Clamp01(flValue), WorldColourOrBlack(pWorld));
}

void SetWorldLight(World* pWorld, float flValue, const srVector3T<float>& rgb)
{
    if (pWorld == nullptr)
    {
        Assert("pWorld", __LINE__, "SetWorldLight");
        return;
    }
    // Only the product is clamped and shown. Colour and value are stored apart, so either can
    // change later without losing the other: (1, 0.5, 0) at 0.5 shows as (0.5, 0.25, 0).
    const Colour ambient = Scaled(rgb, flValue);
    if (pWorld->pStaticScene != nullptr)
    {
        pWorld->pStaticScene->setColor(ambient.x, ambient.y, ambient.z);
        pWorld->lightColour = rgb;
        pWorld->flLightValue = flValue;
    }
    // The sun lights and the cloud material are updated even when the world has no static scene to
    // store the light in.
    for (srLight* pLight : s_env.sunLights)
        pLight->setAmbientColor(ambient.x, ambient.y, ambient.z);
    srClass* pFound = srRegistry::find(dvMaterial::sGetClassNode(), CLOUD_MATERIAL);
    if (auto* pCloud = static_cast<dvMaterial*>(pFound))
    {
        // The cloud's brightness falls evenly from 1 at noon to 0 at midnight. At 6:00 c is 0.5
        // and the alpha 0.75 * 0.5 + 0.25 = 0.625, so within a day the alpha stays between 0.25
        // and 1.
        const float c =
            1.0f - float(std::abs(double(TimeOfDay()) - double(NOON_MS)) / double(NOON_MS));
        pCloud->setAmbient(c, c, c, c);
        const srVector4T<float>& diffuse = pCloud->getDiffuse();
        pCloud->setDiffuse(diffuse.x, diffuse.y, diffuse.z,
                           CLOUD_ALPHA_SCALE * c + CLOUD_ALPHA_BASE);
        pCloud->setChanged(true);
    }
}

void AddSunLight(srLight* pLight)
{
    if (pLight == nullptr)
        return;
    // The reference is given back by EmptySunLights. A light added twice is listed twice and holds
    // two references.
    pLight->addReference();
    s_env.sunLights.push_back(pLight);
}

INT32 GetSunLightCount()
{
    return static_cast<INT32>(s_env.sunLights.size());
}

// ---- the light fade --------------------------------------------------------

void StartLightFade(INT32 iMs)
{
    if (iMs != 0)
    {
        // The sign of iMs sets the direction: -2000 gives -0.0005 per millisecond, a fade from 1
        // to 0 in two seconds. The fraction isn't reset, so a fade that starts halfway takes half
        // the time.
        s_env.flFadeRate = 1.0f / float(iMs);
        s_env.uiFadeBase = GetTickCount32();
        s_env.iLightState = LIGHT_STATE_FADING;
        // Each fade step overwrites flLightValue, so the value to return to is saved before a fade
        // out begins. A fade in reads the saved one, because flLightValue is dimmed by then.
        if (iMs < 0)
            for (World* pWorld : {GetWorld(), GetSkyWorld()})
                if (pWorld != nullptr)
                    pWorld->flFadeBaseValue = pWorld->flLightValue;
        return;
    }
    s_env.iLightState = LIGHT_STATE_FULL;
    s_env.flFadeRate = 0.0f;
    SetFadeSwitches(true);
    s_env.flFadeFraction = 1.0f;
    World* pWorld = RequireLevelWorld(__LINE__, "StartLightFade");
    // The light comes back from the saved base value, since flLightValue may still hold what the
    // last fade step left.
    if (pWorld != nullptr)
        SetWorldLight(pWorld, Clamp01(pWorld->flFadeBaseValue), WorldColourOrBlack(pWorld));
    if (World* pSky = GetSkyWorld())
        SetWorldLight(pSky, Clamp01(pSky->flFadeBaseValue), WorldColourOrBlack(pSky));
    SetFogColor(Clamped(s_env.currentFog));
}

INT32 GetLightState()
{
    return s_env.iLightState;
}

void StepLightFade()
{
    const UINT32 uiNow = GetTickCount32();
    // No time has passed since the last step, so there is nothing to change.
    if (uiNow == s_env.uiFadeBase)
        return;
    // Each step adds only the time since the previous one, as uiFadeBase moves along below. At
    // -0.0005 per millisecond, 16 ms take the fraction from 1 to 0.992. The clamp makes a fade
    // land on exactly 0 or 1, which the tests below rely on.
    const float f =
        Clamp01(float(uiNow - s_env.uiFadeBase) * s_env.flFadeRate + s_env.flFadeFraction);
    s_env.flFadeFraction = f;
    // The light is always computed from the saved base value, so the dimming doesn't build up from
    // step to step.
    for (World* pWorld : {GetWorld(), GetSkyWorld()})
        if (pWorld != nullptr)
            SetWorldLight(pWorld, Clamp01(f * pWorld->flFadeBaseValue), WorldColourOrBlack(pWorld));
    // currentFog itself stays undimmed, so each step scales the full colour.
    SetFogColor(Scaled(s_env.currentFog, f));
    s_env.uiFadeBase = uiNow;
    if (f > 0.0f && f < 1.0f)
    {
        s_env.iLightState = LIGHT_STATE_FADING;
        SetFadeSwitches(true);
        return;
    }
    // A zero rate hands the frame back to the day clock in UpdateEnvironment.
    s_env.flFadeRate = 0.0f;
    s_env.iLightState = f >= 1.0f ? LIGHT_STATE_FULL : LIGHT_STATE_DARK;
    SetFadeSwitches(f >= 1.0f);
}

float GetLightFadeFraction()
{
    return s_env.flFadeFraction;
}

void UpdateEnvironment()
{
    // The tick base stays put during a fade, so the first advance afterwards adds all the real
    // time since the last one in a single step.
    if (s_env.flFadeRate != 0.0f)
    {
        StepLightFade();
        return;
    }
    if (!s_env.fRunning)
        return;
    // In the dark the clock runs on but no colours are applied; a fog refresh would put the fog
    // colour back at full strength.
    if (s_env.iLightState != LIGHT_STATE_FULL)
    {
        AdvanceElapsed();
        return;
    }
    // The fog is refreshed only while it is on, whereas the light below follows the clock either
    // way.
    if (s_env.fFogEnabled)
    {
        AdvanceElapsed();
        RefreshFogIfChanged();
    }
    AdvanceElapsed();
    RefreshLightIfChanged();
}

// ---- the camera light --------------------------------------------------------

void SetCameraLightRange(float flRange)
{
    // Like the other camera light functions, this does nothing without a level world or when the
    // world has no camera light.
    if (srLight* pLight = CameraLight())
        SetLightRangeAttenuation(pLight, flRange);
}

void SetCameraLightColor(float r, float g, float b)
{
    if (srLight* pLight = CameraLight())
        pLight->setDiffuseColor(Clamp01(r), Clamp01(g), Clamp01(b));
}

void SetCameraLightIntensity(float flValue)
{
    if (srLight* pLight = CameraLight())
        pLight->setIntensity(flValue);
}

void EnableCameraLight(bool fOn)
{
    srLight* pLight = CameraLight();
    if (pLight == nullptr)
        return;
    // The light is switched by hiding its node, so its colour, range and intensity are kept while
    // it is off.
    if (fOn)
        pLight->clearFlag(SR_NODE_HIDDEN);
    else
        pLight->setFlag(SR_NODE_HIDDEN);
}

bool IsCameraLightOn()
{
    srLight* pLight = CameraLight();
    return pLight != nullptr && !pLight->isFlagSet(SR_NODE_HIDDEN);
}

void StepCameraLight(INT32 iStep)
{
    srLight* pLight = CameraLight();
    if (pLight == nullptr)
        return;
    switch (iStep)
    {
    case 0:
        // Brightening also turns a hidden light on. The cap makes a step from 49.8 end at 50.
        EnableCameraLight(true);
        pLight->setIntensity(
            std::min(pLight->getIntensity() + CAMERA_LIGHT_STEP, CAMERA_LIGHT_MAX));
        break;
    case 1:
    {
        const float flDimmer = pLight->getIntensity() - CAMERA_LIGHT_STEP;
        // At 0 the light is hidden and its intensity left alone. A light at 0.5 goes off but keeps
        // 0.5, so step 3 brings it back at that level and step 0 at 1.
        if (flDimmer <= 0.0f)
            EnableCameraLight(false);
        else
            pLight->setIntensity(flDimmer);
        break;
    }
    case 2:
        EnableCameraLight(false);
        break;
    case 3:
        EnableCameraLight(true);
        break;
    default:
        break;
    }
}

// ---- the frame's other environment state ---------------------------------------

void SetFixedColorMode(bool fOn)
{
    s_env.fFixedColorMode = fOn;
}

bool IsFixedColorMode()
{
    return s_env.fFixedColorMode;
}

srVector3T<float> GetFixedColor()
{
    return s_env.fixedColor;
}

void TickEnvironmentClock()
{
    const UINT32 uiNow = GetTickCount32();
    // Measures real time, apart from the day clock's rate and whether it runs. Unsigned
    // subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms, or
    // 0.032 seconds.
    s_env.flFrameSeconds = float(uiNow - s_env.uiLastFrameTick) * SECONDS_PER_MILLISECOND;
    s_env.uiLastFrameTick = uiNow;
}

float EnvironmentFrameSeconds()
{
    return s_env.flFrameSeconds;
}
