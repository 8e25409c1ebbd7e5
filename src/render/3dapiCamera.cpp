// The world camera: kept in step with the party camera every frame, handed
// to scripted cameras, wobbled, and tuned by the developer view keys.
#include <cmath>

#include "platform/Sound.h"
#include "render/3d.h"
#include "render/3dapi.h"
#include "render/CameraPaths.h"
#include "render/Environment.h"
#include "render/GDCamera.h"
#include "render/quad.h"
#include "services/FrontEndServices.h"
#include "services/LevelServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srAssert.h"
#include "sr/srLight.h"
#include "sr/srScene.h"

namespace
{
constexpr double DEGREES_PER_RADIAN = 57.29577951308232;
// Turns the party camera's radians into the degrees that the navigator takes; the wobble uses the
// double above.
constexpr float RADIANS_TO_DEGREES_F = 57.295784f;
// The field of view the wobble starts from before any camera was read.
constexpr float DEFAULT_FOV_H = 85.0f;
constexpr float DEFAULT_FOV_V = 71.0f;
// Wobble: phase steps (degrees per frame-time unit) and amplitudes (degrees).
constexpr float WOBBLE_STEP_H = 12.0f;
constexpr float WOBBLE_STEP_V = 11.0f;
constexpr float WOBBLE_AMPLITUDE_H = 0.75f;
constexpr float WOBBLE_AMPLITUDE_V = 0.63f;
constexpr float FULL_CIRCLE = 360.0f;
// Passed to FrameTimerEvent, whose result scales both wobble steps, so the swing follows frame
// time and not the number of frames.
constexpr UINT32 FRAME_TIME_FACTOR_EVENT = 2;
// Developer view keys.
constexpr UINT32 KEY_FARTHER = 0x1;
constexpr UINT32 KEY_NEARER = 0x2;
constexpr UINT32 KEY_WIDER_CONE = 0x4;
constexpr UINT32 KEY_NARROWER_CONE = 0x8;
constexpr UINT32 KEY_FLIP_LOADED = 0x40;
constexpr UINT32 KEY_BRIGHTER = 0x100;
constexpr UINT32 KEY_DARKER = 0x200;
constexpr float VIEW_DISTANCE_STEP = 2500.0f;
constexpr float FAR_DRAW_LIMIT = 50000.0f;
constexpr float NEAR_DRAW_FACTOR = 2.0f;
constexpr float FAR_DRAW_FACTOR = 1.5f;
constexpr float CONE_STEP = 10.0f;
constexpr float CONE_MAX = 180.0f;
constexpr float CONE_MIN = 10.0f;
constexpr float LIGHT_VALUE_STEP = 0.02f;

// What the camera code carries from one frame to the next. There is a single copy for all worlds,
// so a change of level keeps it unless ResetWorldCameraState is called.
struct CameraState
{
    // The rotation of the last tracked frame, put back when the view is held or the world has no
    // game data.
    Matrix3F savedRotation = Matrix3F::identity();
    // Where the party stood when the automap was last considered, not where it was last drawn.
    srVector3T<float> lastAutomap{0, 0, 0};
    bool fFirstFrame = true;
    float flSavedFovH = DEFAULT_FOV_H;
    float flSavedFovV = DEFAULT_FOV_V;
    float flPhaseH = 0.0f;
    float flPhaseV = 0.0f;
    // The view plane the wobble set last, so that a start while it runs
    // keeps the field of view saved before it.
    double dWobbledH = -1.0;
    // Both are in radians, as getFieldOfView gives them, while the saved pair is in degrees. No
    // real view matches -1, so it stands for "no wobbled view".
    double dWobbledV = -1.0;
};
CameraState s_camera;

// The line is passed in because __LINE__ used here would name this helper instead of the failed
// check.
void Assert(const char* zExpression, int iLine)
{
    srAssertFail(zExpression, __FILE__, iLine, nullptr);
}

Vector3 PartyCameraPosition()
{
    return gpGDCamera != nullptr ? gpGDCamera->vPosition : Vector3{0, 0, 0};
}

// The party camera's position; a new one asks for a visibility update.
void SetPartyCameraPosition(const srVector3T<float>& at)
{
    if (!PrepareGDCamera())
        return;
    // The comparison has to come before the assignment, or the two would always be equal. It is
    // exact, so even a tiny move counts, while a party standing still asks for nothing.
    if (!(gpGDCamera->vPosition == at))
        InvalidateVisibility();
    gpGDCamera->vPosition = Vector3(at);
}

// Keeps the camera light at the eye. A world may lack either one, so each is tested by itself.
void MoveCameraAndLight(World* pWorld, const srVector3T<float>& at)
{
    if (pWorld->pCameraLight != nullptr)
        pWorld->pCameraLight->setLocation(at);
    if (pWorld->psrCamera != nullptr)
        pWorld->psrCamera->setLocation(at);
}

// Takes the eye position and places the navigator one eye height lower: with an eye height of 150,
// an eye at y = 1000 puts it at y = 850.
void PlaceNavigator(const srVector3T<float>& at)
{
    WorldServices& world = GetWorldServices();
    world.PlacePartyNavigator(Vector3(at.x, at.y - world.PartyEyeHeight(), at.z));
}

void AimNavigator()
{
    if (gpGDCamera == nullptr)
        return;
    GetWorldServices().SetPartyNavigatorView(gpGDCamera->flHeading * RADIANS_TO_DEGREES_F,
                                             gpGDCamera->flPitch * RADIANS_TO_DEGREES_F);
}

void RefreshAutomap(World* pWorld, const srVector3T<float>& at)
{
    // Both sides are squared, which saves a root: 250000 is a distance of 500, and a move of
    // exactly 500 does not refresh yet.
    if ((at - s_camera.lastAutomap).lengthSquared() <= AUTOMAP_STEP_SQUARED)
        return;
    // Stored before the front end is asked, so a declined refresh is not offered again until the
    // party has gone another 500 units.
    s_camera.lastAutomap = at;
    FrontEndServices& frontEnd = GetFrontEndServices();
    if (!frontEnd.AutomapWantsUpdate(Vector3(at)))
        return;
    // The level mesh shows frame 1 only while the automap is updated. A return added between these
    // calls would leave the normal view on that frame.
    SetLevelMeshFrame(pWorld, 1);
    frontEnd.UpdateAutomap();
    SetLevelMeshFrame(pWorld, 0);
}

// The party's turn and walk of this frame, carried to the world camera.
void TrackPartyView(World* pWorld, UINT32 uiInputFlags, srVector3T<float> at)
{
    WorldServices& world = GetWorldServices();
    Matrix3F rotation;
    pWorld->psrCamera->getRotation(rotation);
    // The tracker gets a pointer to the nine floats of the local matrix, so its changes reach the
    // camera only through the setRotation that follows.
    world.TrackRotation(uiInputFlags, &rotation.m[0][0]);
    pWorld->psrCamera->setRotation(rotation);
    s_camera.savedRotation = rotation;
    // Done before the movement test, so a party that turns on the spot still turns its navigator.
    AimNavigator();
    Vector3 motion{0, 0, 0};
    // Without movement the rest is skipped: the camera, navigator, automap, region events and
    // sound environment all stay as they were.
    if (!world.TrackMovement(uiInputFlags, Vector3(at), &motion))
        return;
    // The motion is an offset from the party camera's position, which UpdateWorldCamera read at
    // the start of the frame.
    at += motion;
    MoveCameraAndLight(pWorld, at);
    PlaceNavigator(at);
    RefreshAutomap(pWorld, at);
    GetLevelServices().DispatchRegionEvent(nullptr, 0, 0);
    INT32 iEnvironment = world.CurrentSoundEnvironment();
    // A negative number leaves the current sound environment in place.
    if (iEnvironment >= 0)
        SetEAXEnvironmentPreference(iEnvironment);
}

// A playing scripted camera moves the world camera along its path; the
// party camera, the sky's camera and the party's view follow it.
void StepScriptedCamera(World* pWorld, LevelCameraRecord* pRecord)
{
    srCamera* pCamera = pWorld->psrCamera;
    // The path step works directly on the world camera, so position and rotation are read back
    // from it afterwards and copied to the others.
    const bool fEnded = GetObjectServices().CameraPathStep(pRecord->pPath, pCamera);
    srVector3T<float> at{0, 0, 0};
    pCamera->getLocation(at);
    SetPartyCameraPosition(at);
    Matrix3F rotation;
    pCamera->getRotation(rotation);
    if (srCamera* pSky = WorldCamera(GetSkyWorld()))
        pSky->setRotation(rotation);
    CameraPathWorld pathWorld;
    pathWorld.plsCameras = &pWorld->plsCameras;
    // Flattens the matrix row by row; index 5, for example, is row 1, column 2.
    for (int i = 0; i < 9; ++i)
        pathWorld.aflCameraRotation[i] = rotation.m[i / 3][i % 3];
    GetWorldServices().UpdateGDCameraFromMovement(pathWorld.aflCameraRotation);
    // Handled last because the stop code turns the party by pathWorld's rotation, which must
    // already hold the final view of the path.
    if (fEnded)
        StartOrStopCameraPath(&pathWorld, pRecord, false);
}

// If several cameras play at once, they all step the same world camera, in list order.
void RunScriptedCameras(World* pWorld)
{
    // An ending may start or stop other cameras: walk by index.
    for (size_t i = 0; i < pWorld->plsCameras.size(); ++i)
    {
        LevelCameraRecord* pRecord = pWorld->plsCameras[i];
        // A camera without a path has nothing to follow.
        if (pRecord != nullptr && pRecord->fPlaying && pRecord->pPath != nullptr)
            StepScriptedCamera(pWorld, pRecord);
    }
}

// Takes degrees and hands radians to the camera, so 85 becomes about 1.4835.
void SetWobbleView(srCamera* pCamera, double dHorizontal, double dVertical)
{
    pCamera->setViewPlane(dHorizontal / DEGREES_PER_RADIAN, dVertical / DEGREES_PER_RADIAN);
}

bool IsWobbledView(srCamera* pCamera)
{
    constexpr double SAME = 1e-9;
    double dH = 0, dV = 0;
    pCamera->getFieldOfView(dH, dV);
    // Compares in radians with the values read back after the last wobble step, so rounding inside
    // the camera does not make its own view look foreign.
    return std::fabs(dH - s_camera.dWobbledH) < SAME && std::fabs(dV - s_camera.dWobbledV) < SAME;
}

void ChangeViewDistance(World* pWorld, float flStep)
{
    SetViewDistance(pWorld, GetFarClipDistance(pWorld) + flStep);
    // Read again after the change, so the object distance follows the clip distance that is really
    // in force. A far clip of 47500 gives 95000 for objects, while 50000 already uses the smaller
    // factor and gives 75000.
    float flFar = GetFarClipDistance(pWorld);
    SetObjectDrawDistance(pWorld,
                          flFar * (flFar < FAR_DRAW_LIMIT ? NEAR_DRAW_FACTOR : FAR_DRAW_FACTOR));
}
} // namespace

// Also drops the saved field of view back to 85 by 71 degrees and rewinds the wobble phases. The
// next update with game data runs GameDataFirstFrame again.
void ResetWorldCameraState()
{
    s_camera = CameraState();
}

float GetVisibilityConeAngle()
{
    return GetQuadFieldOfView();
}

void GetWobbleFieldOfView(float* pflHorizontal, float* pflVertical)
{
    *pflHorizontal = s_camera.flSavedFovH;
    *pflVertical = s_camera.flSavedFovV;
}

void UpdateWorldCamera(World* pWorld, UINT32 uiInputFlags)
{
    if (pWorld == nullptr || pWorld->psrCamera == nullptr)
        return;
    GetFrontEndServices().AutomapFrameHook();
    srVector3T<float> at = PartyCameraPosition();
    WorldServices& world = GetWorldServices();
    // The first frame is used up only by a world with game data; updates before that leave the
    // flag set.
    if (s_camera.fFirstFrame && pWorld->pGameData != nullptr)
    {
        world.GameDataFirstFrame();
        s_camera.fFirstFrame = false;
    }
    if (pWorld->pGameData != nullptr)
    {
        world.ClearMovementMovedFlag();
        // Holding skips tracking altogether, so neither a turn nor a step of the party is taken in
        // this frame.
        if (uiInputFlags & WORLD_INPUT_HOLD_VIEW)
            pWorld->psrCamera->setRotation(s_camera.savedRotation);
        else
            TrackPartyView(pWorld, uiInputFlags, at);
    }
    else
        pWorld->psrCamera->setRotation(s_camera.savedRotation);
    UpdateCameraWobble(pWorld->psrCamera, 0);
    // Runs after the party's tracking, so a playing scripted camera has the last word on where the
    // view is.
    RunScriptedCameras(pWorld);
}

void UpdateCameraWobble(srCamera* pCamera, INT32 iMode)
{
    if (pCamera == nullptr)
        return;
    WorldServices& world = GetWorldServices();
    float s = world.FrameTimerEvent(FRAME_TIME_FACTOR_EVENT);
    if (iMode == -1)
    {
        // Mode -1 applies the saved field of view even when no wobble is running.
        SetWobbleView(pCamera, s_camera.flSavedFovH, s_camera.flSavedFovV);
        s_camera.dWobbledH = s_camera.dWobbledV = -1.0;
        world.EndWobble();
        return;
    }
    if (iMode == 1)
    {
        // If the camera still shows the last wobbled view, the saved field stays. Saving the swing
        // itself as the new base would let the view drift with each restart. A view set by other
        // code since then becomes the new base.
        if (!IsWobbledView(pCamera))
        {
            double dH = 0, dV = 0;
            pCamera->getFieldOfView(dH, dV);
            s_camera.flSavedFovH = float(dH * DEGREES_PER_RADIAN);
            s_camera.flSavedFovV = float(dV * DEGREES_PER_RADIAN);
        }
        // A wobble already under way keeps its phases, so calling mode 1 again causes no jump.
        if (!world.IsWobbleActive())
        {
            s_camera.flPhaseH = s_camera.flPhaseV = 0.0f;
            world.StartWobble();
        }
    }
    // Mode 0 stops here when nothing wobbles, while a fresh start goes on and takes its first step
    // in the same call.
    if (!world.IsWobbleActive())
        return;
    // At a factor of 1 the width repeats after 30 steps and the height after about 33, so the two
    // swings keep shifting against each other.
    s_camera.flPhaseH += WOBBLE_STEP_H * s;
    s_camera.flPhaseV += WOBBLE_STEP_V * s;
    // Keeps the phase small: 355 plus 12 is 367 and becomes 7. One subtraction is enough as long
    // as a single step is below a full circle.
    if (s_camera.flPhaseH > FULL_CIRCLE)
        s_camera.flPhaseH -= FULL_CIRCLE;
    if (s_camera.flPhaseV > FULL_CIRCLE)
        s_camera.flPhaseV -= FULL_CIRCLE;
    // With a saved width of 85 the view swings between 84.25 and 85.75 degrees.
    double dH = s_camera.flSavedFovH +
                WOBBLE_AMPLITUDE_H * std::sin(s_camera.flPhaseH / DEGREES_PER_RADIAN);
    double dV = s_camera.flSavedFovV +
                WOBBLE_AMPLITUDE_V * std::sin(s_camera.flPhaseV / DEGREES_PER_RADIAN);
    SetWobbleView(pCamera, dH, dV);
    // Read back from the camera, not copied from dH and dV, because IsWobbledView compares with
    // what the camera reports.
    pCamera->getFieldOfView(s_camera.dWobbledH, s_camera.dWobbledV);
}

// Fills nine floats, row by row. Without a world or a camera it asserts and writes nothing to
// pMatrix.
void GetWorldCameraRotation(World* pWorld, float* pMatrix)
{
    if (pWorld == nullptr)
        return Assert("pWorld", __LINE__);
    if (pWorld->psrCamera == nullptr)
        return Assert("pWorld->psrCamera", __LINE__);
    Matrix3F rotation;
    pWorld->psrCamera->getRotation(rotation);
    for (int i = 0; i < 9; ++i)
        pMatrix[i] = rotation.m[i / 3][i % 3];
}

// Moves the world camera, its light and the party camera together, but not the party navigator;
// PlacePartyView does that as well.
void SetWorldCameraPosition(World* pWorld, const float* pPosition)
{
    if (pWorld == nullptr)
        return Assert("pWorld", __LINE__);
    srVector3T<float> at{pPosition[0], pPosition[1], pPosition[2]};
    MoveCameraAndLight(pWorld, at);
    SetPartyCameraPosition(at);
}

void SetWorldCameraProjection(World* pWorld, INT32 iType)
{
    if (srCamera* pCamera = WorldCamera(pWorld))
        pCamera->setProjectionType(iType);
}

INT32 GetWorldCameraProjection(const World* pWorld)
{
    const srCamera* pCamera = WorldCamera(pWorld);
    return pCamera != nullptr ? pCamera->getProjectionType() : SR_PROJECTION_PERSPECTIVE;
}

void MoveWorldCamera(World* pWorld, const float* pPosition)
{
    SetWorldCameraPosition(pWorld, pPosition);
}

// Without a world or camera the result is the origin, so pPosition is filled in either case.
void GetWorldCameraPosition(World* pWorld, float* pPosition)
{
    srVector3T<float> at{0, 0, 0};
    if (srCamera* pCamera = WorldCamera(pWorld))
        pCamera->getLocation(at);
    pPosition[0] = at.x;
    pPosition[1] = at.y;
    pPosition[2] = at.z;
}

// Angles are in radians and go into the first float of each group; the other five are zeroed. A
// null world leaves the record untouched.
void GetCameraView(World* pWorld, CameraPlacement* pPlacement)
{
    if (pWorld == nullptr)
        return;
    if (pPlacement == nullptr)
        return Assert("CamPos", __LINE__);
    *pPlacement = CameraPlacement();
    GetWorldCameraPosition(pWorld, pPlacement->position);
    pPlacement->heading[0] = GetCameraHeading();
    pPlacement->pitch[0] = GetCameraPitch();
}

void SetCameraView(World* pWorld, World* pSkyWorld, CameraPlacement* pPlacement)
{
    if (pWorld == nullptr)
        return Assert("pWorld", __LINE__);
    if (pPlacement == nullptr)
        return Assert("CamPos", __LINE__);
    SetWorldCameraPosition(pWorld, pPlacement->position);
    if (!PrepareGDCamera())
        return;
    // The wrapped heading and limited pitch are written back, so the caller's record ends up with
    // the angles really used.
    pPlacement->heading[0] = WrapGDHeading(pPlacement->heading[0]);
    pPlacement->pitch[0] = ClampGDPitch(pPlacement->pitch[0]);
    gpGDCamera->SetAngles(pPlacement->heading[0], pPlacement->pitch[0]);
    Matrix3F rotation;
    // Taken from the party camera after its angles are set, so the world and sky cameras share
    // exactly the same rotation.
    gpGDCamera->GetViewRotation(&rotation);
    if (pWorld->psrCamera != nullptr)
        pWorld->psrCamera->setRotation(rotation);
    if (srCamera* pSky = WorldCamera(pSkyWorld))
        pSky->setRotation(rotation);
}

void PlacePartyView(World* pWorld, World* pSkyWorld, CameraPlacement* pPlacement)
{
    SetCameraView(pWorld, pSkyWorld, pPlacement);
    if (pWorld == nullptr || pPlacement == nullptr)
        return;
    // Reads the angles SetCameraView has just stored in the party camera, so it must come after
    // that call.
    AimNavigator();
    PlaceNavigator({pPlacement->position[0], pPlacement->position[1], pPlacement->position[2]});
}

float GetCameraHeading()
{
    return gpGDCamera != nullptr ? gpGDCamera->flHeading : 0.0f;
}

float GetCameraPitch()
{
    return gpGDCamera != nullptr ? gpGDCamera->flPitch : 0.0f;
}

// Each key bit is tested separately, so one call can change several settings.
void AdjustViewSettings(World* pWorld, UINT32 uiKeys)
{
    if (pWorld == nullptr)
        return Assert("pWorld", __LINE__);
    if (uiKeys & KEY_FARTHER)
        ChangeViewDistance(pWorld, VIEW_DISTANCE_STEP);
    if (uiKeys & KEY_NEARER)
        ChangeViewDistance(pWorld, -VIEW_DISTANCE_STEP);
    float flCone = GetQuadFieldOfView();
    if ((uiKeys & KEY_WIDER_CONE) && flCone < CONE_MAX)
        SetQuadFieldOfView(flCone + CONE_STEP);
    // Read again because the wider key may have changed it: with both keys down, 90 goes to 100
    // and back to 90.
    flCone = GetQuadFieldOfView();
    if ((uiKeys & KEY_NARROWER_CONE) && flCone > CONE_MIN)
        SetQuadFieldOfView(flCone - CONE_STEP);
    if (uiKeys & KEY_FLIP_LOADED)
        pWorld->fLoaded = pWorld->fLoaded ? 0 : 1;
    if (!(uiKeys & (KEY_BRIGHTER | KEY_DARKER)))
        return;
    float flLight = pWorld->flLightValue;
    if (uiKeys & KEY_BRIGHTER)
        flLight += LIGHT_VALUE_STEP;
    if (uiKeys & KEY_DARKER)
        flLight -= LIGHT_VALUE_STEP;
    SetWorldLightValue(pWorld, flLight);
}
