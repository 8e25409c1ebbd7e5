/*
 * Gives the game state one object through which it reaches the renderer: device and quality
 * switches, world items and monsters, the party camera, the day clock and lighting. The methods
 * override virtual functions of the interface, and the class declares no data members, so what a
 * setter such as SetGamma changes is kept outside it. Results come back as return values or
 * through pointers to storage the caller owns.
 */
#pragma once
// The rendering layer's side of the interface the game state calls.

#include "services/RenderServices.h"

// The whole interface, so that a method it lacks does not compile.
class RenderServicesImpl final : public RenderServices
{
  public:
    RenderDeviceKind DeviceKind() override;
    void SetGamma(float flGamma) override;
    void SetQualitySwitch(UINT32 uiSwitch, bool fOn) override;
    bool QualitySwitch(UINT32 uiSwitch) override;
    void SetViewConeCulling(bool fOn) override;
    bool ViewConeCullingOn() override;
    void SetUnloadMaterials(bool fOn) override;
    bool UnloadMaterialsOn() override;
    // Writer and reader work on the same switches, so a change to what one puts in the chunk file
    // has to be matched in the other. Both report failure through the result.
    bool WriteQualitySwitches(CChunkFile& file) override;
    bool ReadQualitySwitches(CChunkFile& file) override;
    void ClearFrameBuffer() override;
    void FlushOverlayNodeList() override;

    // ---- the world
    void GetGDCameraRotation(float* pMatrix) override;
    // pPoint is not const, unlike the box pointers of TraceSegmentMidpoint, so the caller's array
    // can be overwritten and has to be writable.
    bool FindFreeSpot(float* pPoint, float flRadius) override;
    void AddItemToWorld(ItemRep* pRep) override;
    void RemoveItemFromWorld(ItemRep* pRep) override;
    bool TraceSegmentMidpoint(const float* pFrom, const float* pBoxMin,
                              const float* pBoxMax) override;
    void GetWorldCameraPosition(float* pPosition) override;
    // Has a result to check before pView is used, which GetWorldCameraPosition does not offer.
    bool GetWorldCameraView(float* pView) override;
    bool FindNamedLocation(const char* zName, Vector3* pPosition) override;
    void RestartParticleSystem(const char* zName) override;
    void AddWorldMonster(Monster* pMonster) override;
    void RemoveWorldMonster(Monster* pMonster) override;
    void InvalidateVisibility() override;
    void TurnCameraToPoint(const float* pPoint, bool fFlag1, bool fFlag2) override;

    // ---- the party camera
    bool PrepareGDCamera() override;
    bool TakeGDCameraViewRefresh() override;
    void SetGDCameraMaxHeadingTurnSpeed(float flSpeed) override;
    void SetGDCameraLocked(bool fLocked) override;
    void GDCameraTurnPitch(float flRate) override;
    void GDCameraTurnHeading(float flRate) override;
    void UpdateGDCamera(float flFraction) override;
    void GDCameraViewRotation(float* pMatrix) override;
    void GDCameraHeadingMatrix(float* pMatrix) override;
    float GDCameraHeading() override;
    float GDCameraPitch() override;
    void SetGDCameraHeading(float flHeading) override;
    void SetGDCameraPitch(float flPitch) override;
    bool SetGDCameraHeadingAndPitch(float flHeading, float flPitch) override;
    bool GDCameraTurnTo(float flHeading, float flPitch) override;
    bool GDCameraFacePoint(const Vector3& point) override;
    bool GDCameraAnglesToPoint(const Vector3& point, float* pflHeading, float* pflPitch) override;
    void GDCameraPosition(Vector3* pPosition) override;
    void SetGDCameraPositionRaw(const Vector3& position) override;
    void GDCameraPointAhead(float flDistance, Vector3* pPoint) override;
    bool IsGDCameraTimedTurn() override;
    bool IsGDCameraTurningInPlace() override;
    bool RelevelGDCamera() override;
    void SetGDCameraFromRotation(const float* pMatrix, Vector3* pOwnVelocity) override;
    void EnableCameraLight(bool fOn) override;
    bool IsDayClockRunning() override;
    void SetDayClockRate(float flRate) override;
    float GetDayClockRate() override;
    void RefreshSkyForTime() override;
    void RefreshLightForTime() override;

    void SetCameraLightFlags(UINT32 uiFlags) override;
    void GetMouseFractions(float* pflU, float* pflV) override;
    bool GetSunPosition(float* pPosition) override;
    // The node comes untyped, here as in GetObjectPosition, so the compiler cannot catch a pointer
    // to the wrong kind of object.
    void SetNodeLighting(void* pNode, float flFactor) override;
    bool GetObjectPosition(void* pObject, float* pPosition) override;
    // Takes an INT32 where other switches take a bool, so values besides 0 and 1 can arrive.
    void SetFullScreenOverlayOnTop(INT32 iOn) override;
    void SetOverlayRendererSwitch(INT32 iOn) override;
    void TurnCameraToMonster(MonsterInfoEntry* pMonster) override;
};
