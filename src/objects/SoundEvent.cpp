/*
 * Picks and plays the sounds tied to animation frames and cycles. For each kind bit in the mask,
 * PlaySoundEvents gathers the matching events, draws one at random and hands it to SoundEventPlay,
 * which works out volume and direction relative to the camera and starts the sound. Footstep
 * events get a new file name from the ground surface just before they play. The last choice and
 * the last footstep number are shared by all callers, so that repeats are avoided across calls
 * until ResetSoundEventChoices clears them.
 */
#include "objects/SoundEvent.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "game/GameplayInit.h"
#include "game/MonsterManager.h"
#include "objects/MonsterQueries.h"
#include "platform/Clock.h"
#include "render/3dapi.h"
#include "services/LevelServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "world/PartyCamera.h"
#include "world/PartyMovement.h"

namespace
{
constexpr INT32 NO_CHOICE = 99999;
constexpr INT32 LOUD_BASE_VOLUME = 135;
constexpr INT32 PLAIN_BASE_VOLUME = 120;
constexpr INT32 MAX_AMBIENT_VOLUME = 127;
constexpr INT32 RATE_VARIATION_PERCENT = 20;
constexpr INT32 FOOTSTEP_FILES = 4;
constexpr INT32 FOOTSTEP_DRAWS = 100;
constexpr INT32 LAST_SURFACE = 25;
constexpr size_t FOOTSTEP_NAME_SIZE = 260;

// Indexed by surface number. The names become part of footstep paths, so their spelling has to
// match the sound folders and files.
const char* const SURFACE_NAMES[LAST_SURFACE + 1] = {
    "None",       "Gritty",      "Grass",      "Stone",          "ShallowWater", "CreakyWood",
    "SolidWood",  "HollowWood",  "Metal",      "Gravel",         "RoughStone",   "Marble",
    "Mud",        "Sand",        "Leaves",     "Snow",           "Carpet",       "Magic",
    "ClimbLadder", "ClimbRock",  "ClimbRope",  "SwimSurface",    "SwimUnderwater", "Crawl",
    "Fly",        ""};

struct ChoiceState
{
    std::vector<SoundEvent*> candidates;
    // An index into the candidates of one draw, not an event; it is compared across different
    // kinds and event lists.
    INT32 iLastChoice = NO_CHOICE;
    INT32 iLastFootstep = 0;
};

ChoiceState& Choices()
{
    static ChoiceState s_state;
    return s_state;
}

// Frame and footstep events accept any cycle when theirs is -1, but frame and sub-cycle must still
// agree. Cycle events ignore the frame, and other kinds match at any time.
bool Matches(const SoundEvent* pEvent, INT32 iCycle, INT32 iFrame, INT32 iSubCycle)
{
    switch (pEvent->iKind)
    {
    case SOUND_EVENT_FRAME:
    case SOUND_EVENT_FOOTSTEP:
        return (pEvent->iCycle == -1 || pEvent->iCycle == iCycle) && pEvent->iFrame == iFrame &&
               pEvent->iSubCycle == iSubCycle;
    case SOUND_EVENT_CYCLE:
        return pEvent->iCycle == iCycle && pEvent->iSubCycle == iSubCycle;
    default:
        return true;
    }
}

bool NameHas(const SoundEvent* pEvent, const char* zPart)
{
    return pEvent->m_pacWaveName != nullptr && std::strstr(pEvent->m_pacWaveName, zPart) != nullptr;
}

// Decides volume and owner tracking only; the file is chosen by surface just for events of the
// footstep kind.
bool IsFootstepType(const SoundEvent* pEvent, INT32 iCycle)
{
    return pEvent->iKind == SOUND_EVENT_FOOTSTEP || NameHas(pEvent, "step") ||
           (pEvent->iOwner != 0 && iCycle == SOUND_EVENT_WALK_CYCLE);
}

INT32 BaseVolume(const SoundEvent* pEvent, bool fFootstep, Monster* pOwner)
{
    if (fFootstep)
    {
        // The near volume needs an owner, and either combat mode or an owner that is a group
        // voice.
        const bool fNear =
            pEvent->iOwner != 0 &&
            (gXStatus.fCombatMode != 0 || (pOwner != nullptr && Monster3DIsGroupVoice(pOwner)));
        return fNear ? pEvent->iNearFootstepVolume : pEvent->iFootstepVolume;
    }
    if (pEvent->iMinVolume != 0 || pEvent->iMaxVolume != 0)
    {
        // A range given upside down plays at its minimum.
        const INT32 iSpan = pEvent->iMaxVolume - pEvent->iMinVolume;
        // The extra 1 lets the maximum itself be drawn: a range of 40 to 60 calls Random(21). Both
        // bounds at 0 mean that no range was given.
        return pEvent->iMinVolume +
               (iSpan > 0 ? static_cast<INT32>(Random(static_cast<UINT32>(iSpan) + 1)) : 0);
    }
    return NameHas(pEvent, "+") ? LOUD_BASE_VOLUME : PLAIN_BASE_VOLUME;
}

INT32 DrawFootstepNumber()
{
    ChoiceState& state = Choices();
    INT32 n = 0;
    // Draws until the number differs from the last one, but gives up after 100 tries and accepts a
    // repeat. The starting value 0 is outside 1 to 4, so it rules out nothing.
    for (INT32 i = 0; i < FOOTSTEP_DRAWS; ++i)
    {
        n = static_cast<INT32>(Random(FOOTSTEP_FILES)) + 1;
        if (n != state.iLastFootstep)
            break;
    }
    state.iLastFootstep = n;
    return n;
}

// The footstep's file for the surface under the position.
bool NameFootstep(SoundEvent* pEvent, const Vector3& position)
{
    const INT32 n = DrawFootstepNumber();
    UINT8 ucAcoustics = 0, ucSurface = 0;
    GroundHeightAndSounds(position, &ucAcoustics, &ucSurface);
    const char* zSurface = FootstepSurfaceName(ucSurface);
    char zName[FOOTSTEP_NAME_SIZE];
    // Surface 3 with number 2 gives Data\Sound\Footsteps\Stone\Step_OutdoorsFlat_Stone_02.WAV.
    std::snprintf(zName, sizeof(zName), "Data\\Sound\\Footsteps\\%s\\Step_%s_%s_%.2d.WAV", zSurface,
                  "OutdoorsFlat", zSurface, n);
    char* pCopy = new (std::nothrow) char[std::strlen(zName) + 2];
    if (pCopy == nullptr)
        return false;
    std::strcpy(pCopy, zName);
    // The old name is freed only once the new one exists, so a failed allocation leaves the event
    // with a usable name.
    delete[] pEvent->m_pacWaveName;
    pEvent->m_pacWaveName = pCopy;
    return true;
}
} // namespace

const char* FootstepSurfaceName(INT32 iSurface)
{
    // Numbers outside the table fall back to entry 0, "None".
    return SURFACE_NAMES[iSurface >= 1 && iSurface <= LAST_SURFACE ? iSurface : 0];
}

void ResetSoundEventChoices()
{
    Choices().iLastChoice = NO_CHOICE;
    Choices().iLastFootstep = 0;
}

INT32 LastSoundEventChoice()
{
    return Choices().iLastChoice;
}

INT32 LastSoundEventFootstep()
{
    return Choices().iLastFootstep;
}

SoundEvent* CreateSoundEvent(INT32 iKind, INT32 iCycle, INT32 iFrame, INT32 iSubCycle,
                             const char* zWaveName, UINT8 fLoop)
{
    auto* pEvent = new (std::nothrow) SoundEvent();
    if (pEvent == nullptr)
    {
        srAssertFail("pSndEvent", __FILE__, __LINE__, "SoundEvent: Out of memory");
        return nullptr;
    }
    pEvent->iKind = iKind;
    pEvent->iCycle = iCycle;
    pEvent->iFrame = iFrame;
    pEvent->iSubCycle = iSubCycle;
    pEvent->fLoop = fLoop;
    // A null name is stored as an empty string, so a created event always has its own buffer for
    // SoundEventFree to release.
    const char* zName = zWaveName != nullptr ? zWaveName : "";
    pEvent->m_pacWaveName = new (std::nothrow) char[std::strlen(zName) + 2];
    if (pEvent->m_pacWaveName == nullptr)
    {
        srAssertFail("pSndEvent->m_pacWaveName", __FILE__, __LINE__, "SoundEvent: Out of memory");
        delete pEvent;
        return nullptr;
    }
    std::strcpy(pEvent->m_pacWaveName, zName);
    return pEvent;
}

// Releases the name and stops a looping sound, which would otherwise have no end; a one-shot sound
// is not stopped. The event itself is not deleted.
void SoundEventFree(SoundEvent* pEvent)
{
    if (pEvent == nullptr)
        return;
    delete[] pEvent->m_pacWaveName;
    pEvent->m_pacWaveName = nullptr;
    if (pEvent->fLoop && pEvent->iSoundId != NO_SOUND)
        StopSound(pEvent->iSoundId);
    pEvent->iSoundId = NO_SOUND;
}

// Returns true whenever the list has entries, even if nothing matched or played.
bool PlaySoundEvents(const std::vector<SoundEvent*>* pEvents, const Vector3* pPosition,
                     UINT32 uiMask, INT32 iCycle, INT32 iFrame, INT32 iSubCycle)
{
    if (pEvents == nullptr || pEvents->empty())
        return false;
    ChoiceState& state = Choices();
    for (UINT32 uiBit = 0; uiBit < 32; ++uiBit)
    {
        const UINT32 uiKindBit = 1u << uiBit;
        if ((uiMask & uiKindBit) == 0)
            continue;
        state.candidates.clear();
        for (SoundEvent* pEvent : *pEvents)
            if (pEvent != nullptr && (static_cast<UINT32>(pEvent->iKind) & uiKindBit) != 0 &&
                Matches(pEvent, iCycle, iFrame, iSubCycle))
                state.candidates.push_back(pEvent);
        const INT32 iCount = static_cast<INT32>(state.candidates.size());
        if (iCount == 0)
            continue;
        INT32 i = static_cast<INT32>(Random(static_cast<UINT32>(iCount)));
        // Redraws so that the same index is not picked twice running: with three candidates and a
        // last choice of 1, only 0 or 2 is accepted. A single candidate must skip this loop, or it
        // could never end.
        while (iCount >= 2 && i == state.iLastChoice)
            i = static_cast<INT32>(Random(static_cast<UINT32>(iCount)));
        if (SoundEventPlay(state.candidates[i], uiMask, pPosition, iCycle, iFrame, iSubCycle))
            state.iLastChoice = i;
    }
    return true;
}

// True also covers an event that is too far away or too quiet to hear, and such an event still
// counts as the last choice. False means muted, failed its chance or could not be started.
bool SoundEventPlay(SoundEvent* pEvent, UINT32, const Vector3* pPosition, INT32 iCycle, INT32,
                    INT32)
{
    LevelServices& level = GetLevelServices();
    if (level.AmbientSoundsMuted() || !Chance(pEvent->ubChance))
        return false;
    const float h = GetCameraHeading();
    Vector3 camera{0, 0, 0};
    GetGDCameraPosition(&camera);
    // Without a position the sound sits at the camera, at distance 0 and so at its full base
    // volume.
    const Vector3 at = pPosition != nullptr ? *pPosition : camera;
    const float dx = at.x - camera.x, dy = at.y - camera.y, dz = at.z - camera.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Written as a negation so that a zero falloff also leaves here, before the division by it
    // below.
    if (!(d < pEvent->flFalloff))
        return true;
    const bool fFootstep = IsFootstepType(pEvent, iCycle);
    Monster* pOwner = pEvent->iOwner != 0 ? Monster3DFromID(pEvent->iOwner) : nullptr;
    const INT32 iBase = BaseVolume(pEvent, fFootstep, pOwner);
    const float c = std::cos(-h), s = std::sin(-h);
    // Turns the offset by the negative heading into the camera's frame. With a heading of a
    // quarter turn, c is 0 and s is -1, so (10, 0, 0) becomes (0, 0, 10).
    const Vector3 r(c * dx + s * dz, dy, -s * dx + c * dz);
    INT32 v = static_cast<INT32>((1.0f - d / pEvent->flFalloff) * static_cast<float>(iBase));
    // Multiplies before dividing, as the integer division would otherwise drop to 0 below full
    // volume. A base of 120 at half the falloff gives 60, and an ambient volume of 64 makes that
    // 60 * 64 / 127 = 30.
    v = v * static_cast<INT32>(level.GetAmbientSoundVolume()) / MAX_AMBIENT_VOLUME;
    if (v == 0)
        return true;
    Sound3DParams params;
    params.iVolume = v;
    params.iLoopCount = pEvent->fLoop ? 0 : 1;
    params.fPositionX = r.x, params.fPositionY = r.y, params.fPositionZ = r.z;
    params.fVelocityX = params.fVelocityY = params.fVelocityZ = 0.0f;
    // The sound faces back towards the listener at the origin.
    params.fFrontX = -r.x, params.fFrontY = -r.y, params.fFrontZ = -r.z;
    params.fUpX = 0.0f, params.fUpY = 1.0f, params.fUpZ = 0.0f;
    // An exclamation mark in the file name turns the rate variation off.
    params.iRateVariation = NameHas(pEvent, "!") ? 0 : RATE_VARIATION_PERCENT;
    if (pEvent->iKind == SOUND_EVENT_FOOTSTEP)
    {
        // The surface look-up needs a real position, so the camera fallback does not serve here.
        if (pPosition == nullptr)
        {
            srAssertFail("vPos", __FILE__, __LINE__, nullptr);
            return false;
        }
        if (!NameFootstep(pEvent, *pPosition))
            return false;
    }
    // The id is kept so that SoundEventFree can stop a loop later; each play overwrites the
    // previous one.
    pEvent->iSoundId = Play3DSoundFile(pEvent->m_pacWaveName, &params);
    if (pEvent->iSoundId == NO_SOUND)
        return false;
    if (fFootstep && pOwner != nullptr)
        Monster3DAddPlayingSound(pOwner, pEvent->iSoundId);
    return true;
}
