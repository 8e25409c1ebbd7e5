/*
 * Starts and stops named scripted cameras, and turns the party camera towards points and monsters.
 * PlayCameraPath looks a camera up by name and hands it to StartOrStopCameraPath, which lets only
 * a real change of state through. A start rewinds the path and switches the movement option off;
 * the matching stop puts that option back and runs the ending tied to the level and camera. Turns
 * are first checked against the view settings, then TurnTowards makes them gradual or immediate.
 */
#include "render/CameraPaths.h"

#include <strings.h>

#include "game/Configuration.h"
#include "game/GameplayInit.h"
#include "game/MonsterManager.h"
#include "platform/Clock.h"
#include "platform/LittleEndian.h"
#include "services/ConversationServices.h"
#include "services/ObjectServices.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"

// One flag for the whole camera list, not a count: a start sets it and a stop clears it.
UINT8 gfCameraPathPlaying = 0;
// The movement option to put back when a path stops; StartPath fills it from the result of
// SetMovementOption.
UINT8 gfWalkModeBeforePath = 1;

namespace
{
constexpr INT32 LEVEL_ONE = 1;
constexpr INT32 LEVEL_FOUR = 4;
constexpr UINT32 STORY_EVENT_9 = 9;
constexpr UINT32 STORY_EVENT_9_VALUE = 1825;
constexpr UINT32 STORY_EVENT_14 = 14;
constexpr UINT32 CAMERA_FOLLOWS_SELECTED = 0;
constexpr UINT32 CAMERA_FOLLOWS = 1;
constexpr UINT32 TURN_AT_ONCE = 0;
constexpr UINT32 TURN_OVER_TIME = 1;

// Ignores case, so "camera01" also matches "Camera01".
bool NameIs(const LevelCameraRecord& camera, const char* zName)
{
    return strcasecmp(camera.zName, zName) == 0;
}

// The endings that levels attach to particular cameras.
void RunCameraEnding(const LevelCameraRecord& camera)
{
    ConversationServices& conversation = GetConversationServices();
    if (gStatus.iCurrentLevel == LEVEL_ONE && NameIs(camera, "Camera01"))
    {
        conversation.QueueScriptCommand(STORY_EVENT_9, STORY_EVENT_9_VALUE);
        conversation.QueueScriptCommand(STORY_EVENT_14, 0);
    }
    else if (gStatus.iCurrentLevel == LEVEL_FOUR && NameIs(camera, "CameraPath3"))
        conversation.UnlockPlayerInput();
    else if (gStatus.iCurrentLevel == LEVEL_FOUR && NameIs(camera, "CameraPath4"))
        GetWorldServices().HaltPartyMovement();
}

void StartPath(LevelCameraRecord* pCamera)
{
    gfCameraPathPlaying = 1;
    pCamera->fPlaying = 1;
    pCamera->path.flPosition = 0.0f;
    pCamera->path.uiStartTime = GetTickCount32();
    pCamera->path.flElapsed = 0.0f;
    pCamera->path.fRunning = 1;
    // The path itself starts again from its first point, its clock from now.
    if (pCamera->pPath != nullptr)
    {
        GetObjectServices().PathAISetPosition(pCamera->pPath, 0);
        GetObjectServices().PathAIRestartClock(pCamera->pPath);
    }
    // Must run once per start. A second call would store the option already switched off, and the
    // stop would then leave it off; StartOrStopCameraPath prevents this by checking fPlaying.
    gfWalkModeBeforePath = GetWorldServices().SetMovementOption(false) ? 1 : 0;
}

void StopPath(CameraPathWorld* pWorld, LevelCameraRecord* pCamera)
{
    gfCameraPathPlaying = 0;
    // The party looks where the path camera looked.
    GetWorldServices().UpdateGDCameraFromMovement(pWorld->aflCameraRotation);
    // Cleared before the ending runs, so an ending that comes back to this camera finds it
    // stopped.
    pCamera->fPlaying = 0;
    // Restored before the ending, so that an ending which halts the party acts after the option is
    // back.
    GetWorldServices().SetMovementOption(gfWalkModeBeforePath != 0);
    RunCameraEnding(*pCamera);
}
} // namespace

void PlayCameraPath(CameraPathWorld* pWorld, const char* zName, bool fStart)
{
    if (pWorld == nullptr || pWorld->plsCameras == nullptr || zName == nullptr)
        return;
    // Only the first camera with a matching name is used.
    for (LevelCameraRecord* pCamera : *pWorld->plsCameras)
        if (pCamera != nullptr && NameIs(*pCamera, zName))
        {
            StartOrStopCameraPath(pWorld, pCamera, fStart);
            return;
        }
}

void StartOrStopCameraPath(CameraPathWorld* pWorld, LevelCameraRecord* pCamera, bool fStart)
{
    if (pWorld == nullptr || pCamera == nullptr)
        return;
    // Asking for the state a camera is already in does nothing, so a path is not rewound halfway
    // and an ending does not run twice.
    if (fStart && !pCamera->fPlaying)
        StartPath(pCamera);
    else if (!fStart && pCamera->fPlaying)
        StopPath(pWorld, pCamera);
}

namespace
{
// The turn itself, once it is known to happen.
void TurnTowards(const Vector3& point, bool fForce, bool fTimed)
{
    float flHeading = 0.0f;
    float flPitch = 0.0f;
    // A point that the camera already faces starts no turn.
    if (GetRenderServices().GDCameraAnglesToPoint(point, &flHeading, &flPitch))
        return;
    WorldServices& world = GetWorldServices();
    // A forced turn follows the caller's fTimed, any other the player's setting. A setting that is
    // neither 0 nor 1 gives no turn.
    bool fOverTime = fForce ? fTimed : gConfig.fSmoothTurning == TURN_OVER_TIME;
    bool fAtOnce = fForce ? !fTimed : gConfig.fSmoothTurning == TURN_AT_ONCE;
    if (fOverTime)
        world.TurnGDCameraTowards(point);
    else if (fAtOnce)
        world.FaceGDCameraTowards(point);
}

// The monster's current target is the selected party member.
bool TargetsSelectedMember(const MonsterInfoEntry& monster)
{
    constexpr INT32 TARGET_TYPE_CHAR = 1;
    constexpr UINT32 TARGET_CHAR_AT = 4;
    // Target is raw little-endian bytes: the type comes first, the party member four bytes later.
    return INT32(GetLE32(monster.Target)) == TARGET_TYPE_CHAR &&
           INT32(GetLE32(monster.Target + TARGET_CHAR_AT)) == gStatus.iSelectedCharacter;
}
} // namespace

void TurnCameraToPoint(const Vector3& point, bool fForce, bool fTimed)
{
    // The setting that follows only the selected member is not enough here; an unforced turn to a
    // point needs the full follow setting.
    if (!fForce && gConfig.fLockViewHeading != CAMERA_FOLLOWS)
        return;
    TurnTowards(point, fForce, fTimed);
}

void TurnCameraToMonster(MonsterInfoEntry* pMonster, bool fForce, bool fTimed)
{
    // The raised aim holds for a tall monster close to the party.
    constexpr float TALL_AIM_MARGIN = 1000.0f;
    constexpr float TALL_AIM_REACH = 2000.0f;
    if (pMonster == nullptr || pMonster->p3D == nullptr)
        return;
    // Following only the selected member, the camera still turns to a
    // monster that goes for that member; "never" means never.
    if (gConfig.fLockViewHeading == CAMERA_FOLLOWS_SELECTED && TargetsSelectedMember(*pMonster))
        fForce = true;
    else if (!fForce && gConfig.fLockViewHeading != CAMERA_FOLLOWS)
        return;
    ObjectServices& objects = GetObjectServices();
    // An inactive monster draws no turn, not even a forced one.
    if (!objects.MonsterIsActive(pMonster->p3D))
        return;
    Vector3 aim;
    float flFirst = 0.0f;
    float flSecond = 0.0f;
    if (!objects.Monster3DGetPosition(pMonster->p3D, &aim) ||
        !objects.Monster3DAimingHeights(pMonster->p3D, &flFirst, &flSecond))
        return;
    // The distance is taken before the aim is raised, and an unknown party position counts as far
    // away.
    Vector3 party;
    const bool fNear =
        GetWorldServices().GetPartyPosition(&party) && (aim - party).length() <= TALL_AIM_REACH;
    // With heights of 1800 and 600 the gap is 1200, so a party within 2000 units looks at 1800
    // above the monster's position; from farther away it looks at 600.
    aim.y += flFirst - flSecond >= TALL_AIM_MARGIN && fNear ? flFirst : flSecond;
    TurnTowards(aim, fForce, fTimed);
}
