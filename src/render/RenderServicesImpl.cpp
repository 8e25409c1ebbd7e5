/*
 * Carries out the render services by passing calls to the free functions of the render code or to
 * the one party camera, gpGDCamera. Pointers, flags and argument orders are adapted on the way,
 * and rotation matrices cross as nine floats, row by row. Many camera calls go through Camera(),
 * which prepares the camera and gives null when that fails; setters then do nothing, while
 * matrices and the position read as identity and zero. Where a method shares its name with a free
 * function, the leading :: is needed, or the method would call itself.
 */
#include "render/RenderServicesImpl.h"
#include "render/dvParticle.h"

#include <cstring>

#include "game/Chunk.h"
#include "render/3d.h"
#include "render/3dapi.h"
#include "render/CameraPaths.h"
#include "render/Environment.h"
#include "render/GDCamera.h"
#include "render/Quality.h"
#include "render/ReadMesh.h"
#include "render/Video2.h"
#include "render/dvLight.h"
#include "render/dvModelInstance.h"
#include "render/quad.h"
#include "sr/srLight.h"

RenderDeviceKind RenderServicesImpl::DeviceKind()
{
    switch (GetDeviceKind())
    {
    case 0:
        return RenderDeviceKind::OpenGL;
    case 1:
        return RenderDeviceKind::Direct3D;
    case 2:
        return RenderDeviceKind::Glide;
    case 3:
        return RenderDeviceKind::Software;
    default:
        return RenderDeviceKind::Other;
    }
}

void RenderServicesImpl::SetGamma(float flGamma)
{
    SetVideoGamma(flGamma);
}

void RenderServicesImpl::SetQualitySwitch(UINT32 uiSwitch, bool fOn)
{
    ApplyQualitySwitch(uiSwitch, fOn ? 1 : 0);
}

bool RenderServicesImpl::QualitySwitch(UINT32 uiSwitch)
{
    return GetQualitySwitch(uiSwitch);
}

void RenderServicesImpl::SetViewConeCulling(bool fOn)
{
    ::SetViewConeCulling(fOn);
}

bool RenderServicesImpl::ViewConeCullingOn()
{
    return ::ViewConeCullingOn();
}

void RenderServicesImpl::SetUnloadMaterials(bool fOn)
{
    ::SetUnloadMaterials(fOn);
}

bool RenderServicesImpl::UnloadMaterialsOn()
{
    return ::UnloadMaterialsOn();
}

bool RenderServicesImpl::WriteQualitySwitches(CChunkFile& file)
{
    return file.IsOpen() && WriteQualitySettings(file.GetFile());
}

bool RenderServicesImpl::ReadQualitySwitches(CChunkFile& file)
{
    // The block is read straight from the file; a chunk too short to hold it
    // must not let the read run on into the next chunk.
    constexpr UINT32 BLOCK_SIZE = 4 + QUALITY_COUNT;
    // Tested from left to right, so a closed file or a short chunk gives false with nothing read.
    return file.IsOpen() && file.GetChunkBytesLeft() >= BLOCK_SIZE &&
           ReadQualitySettings(file.GetFile());
}

void RenderServicesImpl::ClearFrameBuffer()
{
    ::ClearFrameBuffer();
}

void RenderServicesImpl::FlushOverlayNodeList()
{
    ::FlushOverlayNodeList();
}

namespace
{
// The party camera, made on first use.
GDCamera* Camera()
{
    // Callers must test for null: the camera is handed out only when PrepareGDCamera succeeds.
    return PrepareGDCamera() ? gpGDCamera : nullptr;
}

// Writes nine floats row by row: i = 5 is row 1, column 2. A null target is ignored.
void CopyOut(const Matrix3F& m, float* pMatrix)
{
    if (pMatrix != nullptr)
        for (int i = 0; i < 9; ++i)
            pMatrix[i] = m.m[i / 3][i % 3];
}
} // namespace

void RenderServicesImpl::GetGDCameraRotation(float* pMatrix)
{
    GDCameraViewRotation(pMatrix);
}

bool RenderServicesImpl::FindFreeSpot(float* pPoint, float flRadius)
{
    return ::FindFreeSpot(flRadius, pPoint, true, true);
}

void RenderServicesImpl::AddItemToWorld(ItemRep* pRep)
{
    ::AddItemToWorld(GetWorld(), pRep);
}

void RenderServicesImpl::RemoveItemFromWorld(ItemRep* pRep)
{
    ::RemoveItemFromWorld(GetWorld(), pRep);
}

bool RenderServicesImpl::TraceSegmentMidpoint(const float* pFrom, const float* pBoxMin,
                                              const float* pBoxMax)
{
    return ::TraceSegmentMidpoint(pFrom, pBoxMin, pBoxMax);
}

void RenderServicesImpl::GetWorldCameraPosition(float* pPosition)
{
    ::GetWorldCameraPosition(GetWorld(), pPosition);
}

// pView needs room for 15 floats, the whole CameraPlacement byte for byte. It stays untouched when
// the result is false.
bool RenderServicesImpl::GetWorldCameraView(float* pView)
{
    World* pWorld = GetWorld();
    if (pWorld == nullptr || pView == nullptr)
        return false;
    CameraPlacement placement;
    ::GetCameraView(pWorld, &placement);
    // Stops the build if CameraPlacement changes size, since the copy below would then write more
    // or fewer floats than callers provide for.
    static_assert(sizeof(CameraPlacement) == 15 * sizeof(float));
    std::memcpy(pView, &placement, sizeof(placement));
    return true;
}

void RenderServicesImpl::AddWorldMonster(Monster* pMonster)
{
    AddMonsterToWorld(GetWorld(), pMonster);
}

void RenderServicesImpl::RemoveWorldMonster(Monster* pMonster)
{
    RemoveMonsterFromWorld(GetWorld(), pMonster);
}

void RenderServicesImpl::InvalidateVisibility()
{
    ::InvalidateVisibility();
}

bool RenderServicesImpl::PrepareGDCamera()
{
    return ::PrepareGDCamera();
}

bool RenderServicesImpl::TakeGDCameraViewRefresh()
{
    // The party camera asks for visibility updates itself as it turns, so no
    // refresh is ever left pending for the movement to pass on.
    return false;
}

void RenderServicesImpl::TurnCameraToPoint(const float* pPoint, bool fFlag1, bool fFlag2)
{
    if (pPoint != nullptr)
        ::TurnCameraToPoint(Vector3{pPoint[0], pPoint[1], pPoint[2]}, fFlag1, fFlag2);
}

void RenderServicesImpl::SetGDCameraMaxHeadingTurnSpeed(float flSpeed)
{
    // Sets a global, so it works without a camera and does not make one.
    gflMaxHeadingTurnSpeed = flSpeed;
}

void RenderServicesImpl::SetGDCameraLocked(bool fLocked)
{
    if (GDCamera* pCamera = Camera())
        pCamera->SetManualLock(fLocked);
}

void RenderServicesImpl::GDCameraTurnPitch(float flRate)
{
    if (GDCamera* pCamera = Camera())
        pCamera->TurnPitchInput(flRate);
}

void RenderServicesImpl::GDCameraTurnHeading(float flRate)
{
    if (GDCamera* pCamera = Camera())
        pCamera->TurnHeadingInput(flRate);
}

void RenderServicesImpl::UpdateGDCamera(float flFraction)
{
    if (GDCamera* pCamera = Camera())
        pCamera->UpdateTurn(flFraction);
}

// Without a camera the result is the identity, so the nine floats are written in either case
// unless pMatrix is null.
void RenderServicesImpl::GDCameraViewRotation(float* pMatrix)
{
    GDCamera* pCamera = Camera();
    if (pCamera == nullptr)
        return CopyOut(Matrix3F::identity(), pMatrix);
    Matrix3F view;
    pCamera->GetViewRotation(&view);
    CopyOut(view, pMatrix);
}

void RenderServicesImpl::GDCameraHeadingMatrix(float* pMatrix)
{
    GDCamera* pCamera = Camera();
    CopyOut(pCamera != nullptr ? pCamera->mHeading : Matrix3F::identity(), pMatrix);
}

float RenderServicesImpl::GDCameraHeading()
{
    return GetCameraHeading();
}

float RenderServicesImpl::GDCameraPitch()
{
    return GetCameraPitch();
}

void RenderServicesImpl::SetGDCameraHeading(float flHeading)
{
    if (GDCamera* pCamera = Camera())
        pCamera->SetHeading(flHeading);
}

void RenderServicesImpl::SetGDCameraPitch(float flPitch)
{
    if (GDCamera* pCamera = Camera())
        pCamera->SetPitch(flPitch);
}

bool RenderServicesImpl::SetGDCameraHeadingAndPitch(float flHeading, float flPitch)
{
    GDCamera* pCamera = Camera();
    // SetAnglesNow takes the pitch first, the reverse of this method, and so does TurnTo below;
    // two swapped floats would still compile.
    return pCamera != nullptr && pCamera->SetAnglesNow(flPitch, flHeading);
}

bool RenderServicesImpl::GDCameraTurnTo(float flHeading, float flPitch)
{
    GDCamera* pCamera = Camera();
    return pCamera != nullptr && pCamera->TurnTo(flPitch, flHeading) != 0;
}

bool RenderServicesImpl::GDCameraFacePoint(const Vector3& point)
{
    GDCamera* pCamera = Camera();
    if (pCamera == nullptr)
        return false;
    // Kept from before the turn, because the result says whether FaceNow changed an angle. A
    // camera that already faces the point, so that both angles stay equal, gives false, the same
    // as no camera.
    float flHeading = pCamera->flHeading, flPitch = pCamera->flPitch;
    pCamera->FaceNow(point);
    return pCamera->flHeading != flHeading || pCamera->flPitch != flPitch;
}

bool RenderServicesImpl::GDCameraAnglesToPoint(const Vector3& point, float* pflHeading,
                                               float* pflPitch)
{
    GDCamera* pCamera = Camera();
    return pCamera != nullptr && pCamera->GetTurnToSee(point, pflHeading, pflPitch);
}

void RenderServicesImpl::GDCameraPosition(Vector3* pPosition)
{
    // pPosition must not be null: it is written in either case, with zeros when there is no
    // camera.
    GDCamera* pCamera = Camera();
    *pPosition = pCamera != nullptr ? pCamera->vPosition : Vector3{0, 0, 0};
}

void RenderServicesImpl::SetGDCameraPositionRaw(const Vector3& position)
{
    // Writes the field directly; no camera method runs, so nothing else is updated here.
    if (GDCamera* pCamera = Camera())
        pCamera->vPosition = position;
}

void RenderServicesImpl::GDCameraPointAhead(float flDistance, Vector3* pPoint)
{
    // Without a camera pPoint is left unwritten, so a caller should give it a value first.
    if (GDCamera* pCamera = Camera())
        pCamera->GetPointAhead(flDistance, pPoint);
}

bool RenderServicesImpl::IsGDCameraTimedTurn()
{
    // Looks at gpGDCamera itself, so asking does not make a camera; none yet means no turn.
    return gpGDCamera != nullptr && gpGDCamera->fTurning != 0;
}

bool RenderServicesImpl::IsGDCameraTurningInPlace()
{
    // Also asked without making a camera. A heading speed other than exactly zero counts, negative
    // ones included.
    return gpGDCamera != nullptr && gpGDCamera->flHeadingSpeed != 0.0f;
}

bool RenderServicesImpl::RelevelGDCamera()
{
    GDCamera* pCamera = Camera();
    if (pCamera == nullptr)
        return false;
    // The lock is taken off before LevelPitch is called. fTurning then tells the caller whether a
    // turn is under way.
    pCamera->SetManualLock(false);
    pCamera->LevelPitch();
    return pCamera->fTurning != 0;
}

void RenderServicesImpl::SetGDCameraFromRotation(const float* pMatrix, Vector3* pOwnVelocity)
{
    GDCamera* pCamera = Camera();
    if (pCamera == nullptr || pMatrix == nullptr)
        return;
    Matrix3F rotation;
    for (int i = 0; i < 9; ++i)
        rotation.m[i / 3][i % 3] = pMatrix[i];
    pCamera->SetFromMatrix(&rotation, pOwnVelocity);
}

void RenderServicesImpl::EnableCameraLight(bool fOn)
{
    ::EnableCameraLight(fOn);
}

bool RenderServicesImpl::IsDayClockRunning()
{
    return ::IsDayClockRunning();
}

void RenderServicesImpl::SetDayClockRate(float flRate)
{
    ::SetDayClockRate(flRate);
}

float RenderServicesImpl::GetDayClockRate()
{
    return ::GetDayClockRate();
}

// The sky's colour is the fog ramp's.
void RenderServicesImpl::RefreshSkyForTime()
{
    RefreshFogFromDayClock();
}

void RenderServicesImpl::RefreshLightForTime()
{
    RefreshLightFromDayClock();
}

bool RenderServicesImpl::FindNamedLocation(const char* zName, Vector3* pPosition)
{
    // A local receives the location, so *pPosition keeps its old value when the name is not found.
    // A null pPosition gives false before the search is made.
    float at[3] = {0, 0, 0};
    if (pPosition == nullptr || !::FindNamedLocation(zName, at, nullptr, nullptr))
        return false;
    *pPosition = Vector3{at[0], at[1], at[2]};
    return true;
}

// A restart is the system switched off, then on again.
void RenderServicesImpl::RestartParticleSystem(const char* zName)
{
    dvParticle* pSystem = FindParticleSystem(zName);
    if (pSystem == nullptr)
        return;
    // The order matters: ending on true leaves the system switched on, even if it was off before.
    // An unknown name has already returned without effect.
    pSystem->SetParticlesActive(false);
    pSystem->SetParticlesActive(true);
}

// The party light's strength is the camera light's intensity.
void RenderServicesImpl::SetCameraLightFlags(UINT32 uiFlags)
{
    // The number itself becomes the intensity, not its separate bits: 3 gives 3.0.
    SetCameraLightIntensity(float(uiFlags));
}

void RenderServicesImpl::GetMouseFractions(float* pflU, float* pflV)
{
    // Fetched into a local first, so either pointer may be null; z is dropped.
    srVector3T<float> fractions{0, 0, 0};
    ::GetMouseFractions(&fractions);
    if (pflU != nullptr)
        *pflU = fractions.x;
    if (pflV != nullptr)
        *pflV = fractions.y;
}

namespace
{
// The sun is a light of the level, or a plain node, named "SUN".
srNode* FindSunNode()
{
    constexpr const char* SUN_NAME = "SUN";
    // Searched in this order, and the first hit wins: a dvLight with the name is taken before an
    // srLight or a plain node.
    srClassNode* const classes[] = {dvLight::sGetClassNode(), srLight::sGetClassNode(),
                                    srNode::sGetClassNode()};
    for (srClassNode* pClass : classes)
        if (srClass* pFound = srRegistry::find(pClass, SUN_NAME))
            return static_cast<srNode*>(pFound);
    return nullptr;
}

// Shared by the sun and object lookups. A null node or target gives false with nothing written;
// the engine's doubles are narrowed to float.
bool WorldLocationOf(srNode* pNode, float* pPosition)
{
    if (pNode == nullptr || pPosition == nullptr)
        return false;
    const srVector3T<double> at = pNode->getWorldSpaceLocation();
    pPosition[0] = float(at.x);
    pPosition[1] = float(at.y);
    pPosition[2] = float(at.z);
    return true;
}
} // namespace

bool RenderServicesImpl::GetSunPosition(float* pPosition)
{
    return WorldLocationOf(FindSunNode(), pPosition);
}

// The lighting factors of an engine model instance scale its light colour.
void RenderServicesImpl::SetNodeLighting(void* pNode, float flFactor)
{
    // pNode must have been an srNode pointer when it became a void pointer, since the cast back is
    // not checked; the same holds for pObject in GetObjectPosition.
    auto* pSceneNode = static_cast<srNode*>(pNode);
    // The kind test must come before the downcast: a node that is not a model instance is left
    // alone. The one factor is used for all three colour channels.
    if (pSceneNode != nullptr && pSceneNode->isKindOf(dvModelInstance::CLASS_ID))
        static_cast<dvModelInstance*>(pSceneNode)->SetLightScale(flFactor, flFactor, flFactor);
}

// A searchable object is a node of the level's scene.
bool RenderServicesImpl::GetObjectPosition(void* pObject, float* pPosition)
{
    return WorldLocationOf(static_cast<srNode*>(pObject), pPosition);
}

// Zero is off and any other number, negative ones included, is on.
void RenderServicesImpl::SetFullScreenOverlayOnTop(INT32 iOn)
{
    ::SetFullScreenOverlayOnTop(iOn != 0);
}

// The switch beside the overlay order: whether the overlay scenes are drawn.
void RenderServicesImpl::SetOverlayRendererSwitch(INT32 iOn)
{
    SetOverlaysShown(iOn != 0);
}

// The game state's turn follows the camera options, over time or at once.
void RenderServicesImpl::TurnCameraToMonster(MonsterInfoEntry* pMonster)
{
    ::TurnCameraToMonster(pMonster, false, false);
}
