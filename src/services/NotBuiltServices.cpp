/*
 * Answers calls to the render, world, object, level, combat, interface, main-screen, conversation,
 * front-end, compiler and developer-tool services that are not built. A method first reports its
 * "Subsystem.Routine" name and then returns a fixed neutral answer, such as false, 0 or null. The
 * report comes first because an installed handler may throw; then neither an answer nor an output
 * is produced. Arguments are dropped, and apart from the call counts no state is held. A few
 * outputs are zeroed, while the others keep what the caller had in them.
 */
#include "services/NotBuiltServices.h"

#include <cstring>

#include "services/NotBuilt.h"

// Other is named here instead of casting 0 to the enumeration, so the answer does not depend on
// the order of the enumerators.
RenderDeviceKind NotBuiltRenderServices::DeviceKind()
{
    ReportNotBuilt("Render.DeviceKind");
    return RenderDeviceKind::Other;
}

// The parameter has no name because its value is dropped; a handler receives the routine's name
// and its own context, not the gamma.
void NotBuiltRenderServices::SetGamma(float)
{
    ReportNotBuilt("Render.SetGamma");
}

// Neither the switch number nor its state is kept, so no number is out of range here, and setting
// one twice is just counted twice.
void NotBuiltRenderServices::SetQualitySwitch(UINT32, bool)
{
    ReportNotBuilt("Render.SetQualitySwitch");
}

// Reads as off for whatever number is asked, also straight after SetQualitySwitch turned that
// number on.
bool NotBuiltRenderServices::QualitySwitch(UINT32)
{
    ReportNotBuilt("Render.QualitySwitch");
    return false;
}

// Nothing is put into the chunk file, and false tells the caller so.
bool NotBuiltRenderServices::WriteQualitySwitches(CChunkFile&)
{
    ReportNotBuilt("Render.WriteQualitySwitches");
    return false;
}

// The chunk file is not read, so its position is where the caller left it when false comes back.
bool NotBuiltRenderServices::ReadQualitySwitches(CChunkFile&)
{
    ReportNotBuilt("Render.ReadQualitySwitches");
    return false;
}

void NotBuiltRenderServices::SetViewConeCulling(bool)
{
    ReportNotBuilt("Render.SetViewConeCulling");
}

// Answers false even after SetViewConeCulling(true), as that call records nothing.
bool NotBuiltRenderServices::ViewConeCullingOn()
{
    ReportNotBuilt("Render.ViewConeCullingOn");
    return false;
}

void NotBuiltRenderServices::SetUnloadMaterials(bool)
{
    ReportNotBuilt("Render.SetUnloadMaterials");
}

// Independent of SetUnloadMaterials: a round trip through the pair ends in false.
bool NotBuiltRenderServices::UnloadMaterialsOn()
{
    ReportNotBuilt("Render.UnloadMaterialsOn");
    return false;
}

void NotBuiltRenderServices::ClearFrameBuffer()
{
    ReportNotBuilt("Render.ClearFrameBuffer");
}

void NotBuiltRenderServices::FlushOverlayNodeList()
{
    ReportNotBuilt("Render.FlushOverlayNodeList");
}

void NotBuiltRenderServices::EnableCameraLight(bool)
{
    ReportNotBuilt("Render.EnableCameraLight");
}

void NotBuiltRenderServices::SetCameraLightFlags(UINT32)
{
    ReportNotBuilt("Render.SetCameraLightFlags");
}

// The two floats are not written. A caller that reads them after the call sees its own earlier
// values, so it has to set them first.
void NotBuiltRenderServices::GetMouseFractions(float*, float*)
{
    ReportNotBuilt("Render.GetMouseFractions");
}

void NotBuiltRenderServices::GetGDCameraRotation(float*)
{
    ReportNotBuilt("Render.GetGDCameraRotation");
}

// False means that no spot was found, and the float buffer, though writable, is unchanged.
bool NotBuiltRenderServices::FindFreeSpot(float*, float)
{
    ReportNotBuilt("Render.FindFreeSpot");
    return false;
}

// The item is not linked into a list and its ownership does not change, so this call creates no
// need for a later removal.
void NotBuiltRenderServices::AddItemToWorld(ItemRep*)
{
    ReportNotBuilt("Render.AddItemToWorld");
}

// Accepts an item that was not added before, since there is no membership to check. Null passes
// too, because the pointer is not dereferenced.
void NotBuiltRenderServices::RemoveItemFromWorld(ItemRep*)
{
    ReportNotBuilt("Render.RemoveItemFromWorld");
}

// Takes three const inputs, so false is the whole result and there is no output for a caller to
// prepare.
bool NotBuiltRenderServices::TraceSegmentMidpoint(const float*, const float*, const float*)
{
    ReportNotBuilt("Render.TraceSegmentMidpoint");
    return false;
}

// There is no return value to signal that the position is not filled in: the caller's floats just
// stay as they were.
void NotBuiltRenderServices::GetWorldCameraPosition(float*)
{
    ReportNotBuilt("Render.GetWorldCameraPosition");
}

// Here false does tell that the float buffer was not filled; test it before using the view.
bool NotBuiltRenderServices::GetWorldCameraView(float*)
{
    ReportNotBuilt("Render.GetWorldCameraView");
    return false;
}

// With false the buffer holds no sun position, so a light direction must not be worked out from
// it.
bool NotBuiltRenderServices::GetSunPosition(float*)
{
    ReportNotBuilt("Render.GetSunPosition");
    return false;
}

void NotBuiltRenderServices::SetNodeLighting(void*, float)
{
    ReportNotBuilt("Render.SetNodeLighting");
}

// A stopped clock agrees with the rate of 0.0f that GetDayClockRate reports.
bool NotBuiltRenderServices::IsDayClockRunning()
{
    ReportNotBuilt("Render.IsDayClockRunning");
    return false;
}

// The rate is dropped: SetDayClockRate(2.0f) followed by GetDayClockRate gives 0.0f, not 2.0f.
void NotBuiltRenderServices::SetDayClockRate(float)
{
    ReportNotBuilt("Render.SetDayClockRate");
}

// A caller that saves this rate to restore it later hands 0.0f back to SetDayClockRate, and
// dividing by it needs a check for zero.
float NotBuiltRenderServices::GetDayClockRate()
{
    ReportNotBuilt("Render.GetDayClockRate");
    return 0.0f;
}

void NotBuiltRenderServices::TurnCameraToPoint(const float*, bool, bool)
{
    ReportNotBuilt("Render.TurnCameraToPoint");
}

// False leaves the float buffer as it was. The object is not dereferenced, so its untyped pointer
// may be null.
bool NotBuiltRenderServices::GetObjectPosition(void*, float*)
{
    ReportNotBuilt("Render.GetObjectPosition");
    return false;
}

void NotBuiltRenderServices::RefreshSkyForTime()
{
    ReportNotBuilt("Render.RefreshSkyForTime");
}

void NotBuiltRenderServices::RefreshLightForTime()
{
    ReportNotBuilt("Render.RefreshLightForTime");
}

void NotBuiltRenderServices::SetFullScreenOverlayOnTop(INT32)
{
    ReportNotBuilt("Render.SetFullScreenOverlayOnTop");
}

void NotBuiltRenderServices::SetOverlayRendererSwitch(INT32)
{
    ReportNotBuilt("Render.SetOverlayRendererSwitch");
}

void NotBuiltRenderServices::TurnCameraToMonster(MonsterInfoEntry*)
{
    ReportNotBuilt("Render.TurnCameraToMonster");
}

void NotBuiltRenderServices::AddWorldMonster(Monster*)
{
    ReportNotBuilt("Render.AddWorldMonster");
}

// Needs no matching AddWorldMonster: neither call keeps a list that the other could check.
void NotBuiltRenderServices::RemoveWorldMonster(Monster*)
{
    ReportNotBuilt("Render.RemoveWorldMonster");
}

// Repeating the call does not change the answer, so a loop that waits here for true would not end.
bool NotBuiltRenderServices::PrepareGDCamera()
{
    ReportNotBuilt("Render.PrepareGDCamera");
    return false;
}

// There is no pending refresh to hand out and clear, so the second call in a row answers false
// like the first.
bool NotBuiltRenderServices::TakeGDCameraViewRefresh()
{
    ReportNotBuilt("Render.TakeGDCameraViewRefresh");
    return false;
}

void NotBuiltRenderServices::SetGDCameraMaxHeadingTurnSpeed(float)
{
    ReportNotBuilt("Render.SetGDCameraMaxHeadingTurnSpeed");
}

void NotBuiltRenderServices::SetGDCameraLocked(bool)
{
    ReportNotBuilt("Render.SetGDCameraLocked");
}

// The pitch steps are not added up: two turns of 0.1 leave GDCameraPitch at 0.0f, not 0.2.
void NotBuiltRenderServices::GDCameraTurnPitch(float)
{
    ReportNotBuilt("Render.GDCameraTurnPitch");
}

// Does not feed GDCameraHeading, which stays at 0.0f whatever the step.
void NotBuiltRenderServices::GDCameraTurnHeading(float)
{
    ReportNotBuilt("Render.GDCameraTurnHeading");
}

// No timed turn advances with the value passed here, in line with IsGDCameraTimedTurn answering
// false.
void NotBuiltRenderServices::UpdateGDCamera(float)
{
    ReportNotBuilt("Render.UpdateGDCamera");
}

// Writes no rotation and, being void, gives no sign of that. Fill the buffer with a usable
// rotation before the call.
void NotBuiltRenderServices::GDCameraViewRotation(float*)
{
    ReportNotBuilt("Render.GDCameraViewRotation");
}

// Like GDCameraViewRotation, leaves the caller's floats alone; code that multiplies by them works
// with whatever they held.
void NotBuiltRenderServices::GDCameraHeadingMatrix(float*)
{
    ReportNotBuilt("Render.GDCameraHeadingMatrix");
}

// Asks for the same angle as World.GetGDCameraHeading but under another name, so the two are
// logged and counted apart.
float NotBuiltRenderServices::GDCameraHeading()
{
    ReportNotBuilt("Render.GDCameraHeading");
    return 0.0f;
}

// 0.0f could as well be a measured pitch, so the value alone does not show that the routine is not
// built; the report does.
float NotBuiltRenderServices::GDCameraPitch()
{
    ReportNotBuilt("Render.GDCameraPitch");
    return 0.0f;
}

// A heading set here is lost: setting 1.5f and then reading GDCameraHeading gives 0.0f.
void NotBuiltRenderServices::SetGDCameraHeading(float)
{
    ReportNotBuilt("Render.SetGDCameraHeading");
}

void NotBuiltRenderServices::SetGDCameraPitch(float)
{
    ReportNotBuilt("Render.SetGDCameraPitch");
}

// Unlike the two separate setters this one has an answer: false, with both angles dropped
// together.
bool NotBuiltRenderServices::SetGDCameraHeadingAndPitch(float, float)
{
    ReportNotBuilt("Render.SetGDCameraHeadingAndPitch");
    return false;
}

// No turn is under way afterwards: IsGDCameraTimedTurn and IsGDCameraTurningInPlace answer false
// too.
bool NotBuiltRenderServices::GDCameraTurnTo(float, float)
{
    ReportNotBuilt("Render.GDCameraTurnTo");
    return false;
}

// The point is not read, so one that coincides with the camera's place needs no special case here.
bool NotBuiltRenderServices::GDCameraFacePoint(const Vector3&)
{
    ReportNotBuilt("Render.GDCameraFacePoint");
    return false;
}

// Neither angle is written when false comes back; test the answer before passing them on to
// SetGDCameraHeadingAndPitch.
bool NotBuiltRenderServices::GDCameraAnglesToPoint(const Vector3&, float*, float*)
{
    ReportNotBuilt("Render.GDCameraAnglesToPoint");
    return false;
}

// Leaves the vector alone, whereas GetGDCameraPosition of the world services zeroes its three
// floats. The two calls can therefore leave a caller with different positions.
void NotBuiltRenderServices::GDCameraPosition(Vector3*)
{
    ReportNotBuilt("Render.GDCameraPosition");
}

// Has no effect on GDCameraPosition, which leaves its output untouched instead of returning the
// position given here.
void NotBuiltRenderServices::SetGDCameraPositionRaw(const Vector3&)
{
    ReportNotBuilt("Render.SetGDCameraPositionRaw");
}

// The distance is dropped and the output vector is not written, not even with the camera's own
// position.
void NotBuiltRenderServices::GDCameraPointAhead(float, Vector3*)
{
    ReportNotBuilt("Render.GDCameraPointAhead");
}

// Code that waits for a timed turn to finish goes on at once.
bool NotBuiltRenderServices::IsGDCameraTimedTurn()
{
    ReportNotBuilt("Render.IsGDCameraTimedTurn");
    return false;
}

bool NotBuiltRenderServices::IsGDCameraTurningInPlace()
{
    ReportNotBuilt("Render.IsGDCameraTurningInPlace");
    return false;
}

bool NotBuiltRenderServices::RelevelGDCamera()
{
    ReportNotBuilt("Render.RelevelGDCamera");
    return false;
}

// Reads no rotation and leaves the vector as the caller had it, so the vector carries no result
// after the call.
void NotBuiltRenderServices::SetGDCameraFromRotation(const float*, Vector3*)
{
    ReportNotBuilt("Render.SetGDCameraFromRotation");
}

void NotBuiltRenderServices::InvalidateVisibility()
{
    ReportNotBuilt("Render.InvalidateVisibility");
}

// The name is not searched for, so a correct name and a misspelt one get the same false, with the
// vector untouched.
bool NotBuiltRenderServices::FindNamedLocation(const char*, Vector3*)
{
    ReportNotBuilt("Render.FindNamedLocation");
    return false;
}

// The name is neither copied nor compared; it has to live no longer than the call.
void NotBuiltRenderServices::RestartParticleSystem(const char*)
{
    ReportNotBuilt("Render.RestartParticleSystem");
}

// The parameter has a name here because it is used: the three floats become the origin, so a
// caller with no answer to test still computes with defined numbers.
void NotBuiltWorldServices::GetGDCameraPosition(float* pPosition)
{
    ReportNotBuilt("World.GetGDCameraPosition");
    // Null is let through after the report, so a call without a buffer is counted too.
    if (pPosition != nullptr)
        pPosition[0] = pPosition[1] = pPosition[2] = 0.0f;
}

// Stays false between StartWobble and EndWobble, as both just report.
bool NotBuiltWorldServices::IsWobbleActive()
{
    ReportNotBuilt("World.IsWobbleActive");
    return false;
}

INT32 NotBuiltWorldServices::StatisticsDR()
{
    ReportNotBuilt("World.StatisticsDR");
    return 0;
}

bool NotBuiltWorldServices::IsMetricDisplay()
{
    ReportNotBuilt("World.IsMetricDisplay");
    return false;
}

// The flag output is not written, and 0.0f is also what a floor at height zero would give; take
// neither as proof of a floor.
float NotBuiltWorldServices::GetFloorHeight(float*, bool*, bool, float)
{
    ReportNotBuilt("World.GetFloorHeight");
    return 0.0f;
}

INT32 NotBuiltWorldServices::GetFloorPropIndex()
{
    ReportNotBuilt("World.GetFloorPropIndex");
    return 0;
}

// Agrees with ReadOctFile, which returns null: no octree comes into being through this class.
bool NotBuiltWorldServices::IsOctreeLoaded()
{
    ReportNotBuilt("World.IsOctreeLoaded");
    return false;
}

// False reads as a blocked line. The points are not compared, so two equal end points get no clear
// line either.
bool NotBuiltWorldServices::IsLineClear(const float*, const float*, bool)
{
    ReportNotBuilt("World.IsLineClear");
    return false;
}

// The second point is passed as writable but is not changed; it still holds the caller's end of
// the segment.
INT32 NotBuiltWorldServices::TraceSegment(const float*, float*, UINT32)
{
    ReportNotBuilt("World.TraceSegment");
    return 0;
}

void NotBuiltWorldServices::StopPartyVelocity()
{
    ReportNotBuilt("World.StopPartyVelocity");
}

// A word of 0 has no bit set, so a test for a single region flag fails whichever bit it uses.
UINT32 NotBuiltWorldServices::GroundRegionFlags()
{
    ReportNotBuilt("World.GroundRegionFlags");
    return 0;
}

// Together with DidPartyMoveLastUpdate this describes a party at rest, now and in the last update.
bool NotBuiltWorldServices::PartyIsMoving()
{
    ReportNotBuilt("World.PartyIsMoving");
    return false;
}

bool NotBuiltWorldServices::MovementFlag10()
{
    ReportNotBuilt("World.MovementFlag10");
    return false;
}

// False is the restrictive answer: a caller that asks before moving the party holds it back.
bool NotBuiltWorldServices::IsMovementFree()
{
    ReportNotBuilt("World.IsMovementFree");
    return false;
}

bool NotBuiltWorldServices::MovementFlag100()
{
    ReportNotBuilt("World.MovementFlag100");
    return false;
}

bool NotBuiltWorldServices::DidPartyMoveLastUpdate()
{
    ReportNotBuilt("World.DidPartyMoveLastUpdate");
    return false;
}

// Does not alter what PartyNavigatorFrozen answers: false after freezing as well as after
// releasing.
void NotBuiltWorldServices::SetAllNavigatorsFrozen(bool)
{
    ReportNotBuilt("World.SetAllNavigatorsFrozen");
}

float NotBuiltWorldServices::GetGDCameraHeading()
{
    ReportNotBuilt("World.GetGDCameraHeading");
    return 0.0f;
}

// Returns 0.0f whichever event number is passed, so time summed from the results does not advance.
float NotBuiltWorldServices::FrameTimerEvent(UINT32)
{
    ReportNotBuilt("World.FrameTimerEvent");
    return 0.0f;
}

void NotBuiltWorldServices::OctreeUpdateMonsterCell(UINT32, const Vector3&)
{
    ReportNotBuilt("World.OctreeUpdateMonsterCell");
}

void NotBuiltWorldServices::OctreeUnregisterObject(UINT32)
{
    ReportNotBuilt("World.OctreeUnregisterObject");
}

void NotBuiltWorldServices::OctreeUpdateVisibility()
{
    ReportNotBuilt("World.OctreeUpdateVisibility");
}

void NotBuiltWorldServices::OctreeUpdatePathDisplays()
{
    ReportNotBuilt("World.OctreeUpdatePathDisplays");
}

// Returns 0 and writes nothing to the vector array, so a caller that loops over the returned
// number of spots runs no rounds.
UINT32 NotBuiltWorldServices::OctreeFindFreeSpots(const Vector3&, float, float, UINT32, Vector3*,
                                                  bool)
{
    ReportNotBuilt("World.OctreeFindFreeSpots");
    return 0;
}

// Two points far apart get the same index 0, so comparing areas through this call makes them
// equal.
INT32 NotBuiltWorldServices::OctreeAreaIndex(const Vector3&)
{
    ReportNotBuilt("World.OctreeAreaIndex");
    return 0;
}

// False and an untouched vector; a position given to NavigatorSetPosition before does not come
// back here.
bool NotBuiltWorldServices::NavigatorGetPosition(Navigator*, Vector3*)
{
    ReportNotBuilt("World.NavigatorGetPosition");
    return false;
}

void NotBuiltWorldServices::NavigatorSetPosition(Navigator*, const Vector3&)
{
    ReportNotBuilt("World.NavigatorSetPosition");
}

void NotBuiltWorldServices::NavigatorSetHeading(Navigator*, float)
{
    ReportNotBuilt("World.NavigatorSetHeading");
}

void NotBuiltWorldServices::NavigatorStop(Navigator*)
{
    ReportNotBuilt("World.NavigatorStop");
}

void NotBuiltWorldServices::NavigatorFreeze(Navigator*)
{
    ReportNotBuilt("World.NavigatorFreeze");
}

// The destination is not kept, neither by value nor by address, so a temporary vector will do.
void NotBuiltWorldServices::NavigatorWalkTo(Navigator*, const Vector3&)
{
    ReportNotBuilt("World.NavigatorWalkTo");
}

// The two navigators are not linked, so this call leaves no pointer that must be undone with
// NavigatorStopFollowing before one of them is destroyed.
void NotBuiltWorldServices::NavigatorFollow(Navigator*, Navigator*, float)
{
    ReportNotBuilt("World.NavigatorFollow");
}

void NotBuiltWorldServices::NavigatorStopFollowing(Navigator*)
{
    ReportNotBuilt("World.NavigatorStopFollowing");
}

void NotBuiltWorldServices::NavigatorRefreshFollowers(Navigator*)
{
    ReportNotBuilt("World.NavigatorRefreshFollowers");
}

// Says that no path AI is attached, also after NavigatorSetNavAI was handed one.
bool NotBuiltWorldServices::NavigatorHasPathAI(Navigator*)
{
    ReportNotBuilt("World.NavigatorHasPathAI");
    return false;
}

void NotBuiltWorldServices::NavigatorRestartMovement(Navigator*)
{
    ReportNotBuilt("World.NavigatorRestartMovement");
}

// The vector is left alone with false; PartyRadius and PartyEyeHeight, which have no such flag,
// answer 0.0f instead.
bool NotBuiltWorldServices::GetPartyPosition(Vector3*)
{
    ReportNotBuilt("World.GetPartyPosition");
    return false;
}

// A radius of 0.0f makes the party a point: a distance of 5 less this radius is still 5.
float NotBuiltWorldServices::PartyRadius()
{
    ReportNotBuilt("World.PartyRadius");
    return 0.0f;
}

bool NotBuiltWorldServices::PartyNavigatorFrozen()
{
    ReportNotBuilt("World.PartyNavigatorFrozen");
    return false;
}

// The answer is false for on and off alike, so it carries no information about the option.
bool NotBuiltWorldServices::SetMovementOption(bool)
{
    ReportNotBuilt("World.SetMovementOption");
    return false;
}

void NotBuiltWorldServices::HaltPartyMovement()
{
    ReportNotBuilt("World.HaltPartyMovement");
}

void NotBuiltWorldServices::UpdateGDCameraFromMovement(const float*)
{
    ReportNotBuilt("World.UpdateGDCameraFromMovement");
}

void NotBuiltWorldServices::FaceGDCameraTowards(const Vector3&)
{
    ReportNotBuilt("World.FaceGDCameraTowards");
}

// Unlike FaceGDCameraTowards it has an answer, but no turn goes on between calls, so polling it
// does not lead to true.
bool NotBuiltWorldServices::TurnGDCameraTowards(const Vector3&)
{
    ReportNotBuilt("World.TurnGDCameraTowards");
    return false;
}

// 0.0f also after NavigatorSetHeading, which drops the angle it is given.
float NotBuiltWorldServices::NavigatorGetHeading(Navigator*)
{
    ReportNotBuilt("World.NavigatorGetHeading");
    return 0.0f;
}

// There is no current path point, which matches the false of NavigatorHasPathAI; the vector is not
// written.
bool NotBuiltWorldServices::PathGetCurrentPoint(Navigator*, Vector3*)
{
    ReportNotBuilt("World.PathGetCurrentPoint");
    return false;
}

bool NotBuiltWorldServices::PathingFindNode(const Vector3&)
{
    ReportNotBuilt("World.PathingFindNode");
    return false;
}

// No navigator exists afterwards, and neither float shows up again in PartyRadius or
// PartyEyeHeight.
void NotBuiltWorldServices::CreatePartyNavigator(float, float)
{
    ReportNotBuilt("World.CreatePartyNavigator");
}

// May be called without a navigator having been made, and more than once, as there is nothing to
// free.
void NotBuiltWorldServices::DeletePartyNavigator()
{
    ReportNotBuilt("World.DeletePartyNavigator");
}

// The file is not opened: 0 comes back for an existing path and for a missing one.
INT32 NotBuiltWorldServices::CheckOctFileCurrent(const char*)
{
    ReportNotBuilt("World.CheckOctFileCurrent");
    return 0;
}

// Null is returned, but the game-data pointer behind the second argument is not cleared. The
// caller must have initialised it before testing it.
Octree* NotBuiltWorldServices::ReadOctFile(const char*, GameData**)
{
    ReportNotBuilt("World.ReadOctFile");
    return nullptr;
}

// The octree is not dereferenced, so the null that ReadOctFile returned can be passed straight on
// and counts as no submeshes.
UINT32 NotBuiltWorldServices::OctreeSubMeshCount(Octree*)
{
    ReportNotBuilt("World.OctreeSubMeshCount");
    return 0;
}

void NotBuiltWorldServices::DeleteOctree(Octree*)
{
    ReportNotBuilt("World.DeleteOctree");
}

// This null can go on through SetUpGameData and DeleteGameData, as neither dereferences it.
GameData* NotBuiltWorldServices::ReadGameData(const char*)
{
    ReportNotBuilt("World.ReadGameData");
    return nullptr;
}

// False whether or not the pointer is null, so the set-up step fails even for data that came from
// elsewhere.
bool NotBuiltWorldServices::SetUpGameData(GameData*)
{
    ReportNotBuilt("World.SetUpGameData");
    return false;
}

// Does not take over the object: a non-null pointer still belongs to the caller after the call.
void NotBuiltWorldServices::DeleteGameData(GameData*)
{
    ReportNotBuilt("World.DeleteGameData");
}

void NotBuiltWorldServices::GameDataFirstFrame()
{
    ReportNotBuilt("World.GameDataFirstFrame");
}

// DidPartyMoveLastUpdate is false before and after this, so the order of the two calls does not
// matter.
void NotBuiltWorldServices::ClearMovementMovedFlag()
{
    ReportNotBuilt("World.ClearMovementMovedFlag");
}

// The float buffer keeps its contents; no zero or identity rotation is put there instead.
void NotBuiltWorldServices::TrackRotation(UINT32, float*)
{
    ReportNotBuilt("World.TrackRotation");
}

// The output vector is not written, not even with a copy of the position passed in; on false the
// caller goes on with its own.
bool NotBuiltWorldServices::TrackMovement(UINT32, const Vector3&, Vector3*)
{
    ReportNotBuilt("World.TrackMovement");
    return false;
}

// The number does not change from call to call, so code that reacts to a change of environment
// sees none here.
INT32 NotBuiltWorldServices::CurrentSoundEnvironment()
{
    ReportNotBuilt("World.CurrentSoundEnvironment");
    return 0;
}

void NotBuiltWorldServices::StartWobble()
{
    ReportNotBuilt("World.StartWobble");
}

void NotBuiltWorldServices::EndWobble()
{
    ReportNotBuilt("World.EndWobble");
}

void NotBuiltWorldServices::PlacePartyNavigator(const Vector3&)
{
    ReportNotBuilt("World.PlacePartyNavigator");
}

void NotBuiltWorldServices::SetPartyNavigatorView(float, float)
{
    ReportNotBuilt("World.SetPartyNavigatorView");
}

// With GetFloorHeight also at 0.0f, an eye position worked out as floor plus eye height comes to
// 0.
float NotBuiltWorldServices::PartyEyeHeight()
{
    ReportNotBuilt("World.PartyEyeHeight");
    return 0.0f;
}

void NotBuiltWorldServices::OctreeDebugQuery(Octree*)
{
    ReportNotBuilt("World.OctreeDebugQuery");
}

// Reported next to OctreeFindFreeSpots under its own name; counts go by the exact string, so the
// shared beginning does not mix them.
UINT32 NotBuiltWorldServices::OctreeFindFreeSpotsWithin(const Vector3&, float, float, float,
                                                        Vector3*)
{
    ReportNotBuilt("World.OctreeFindFreeSpotsWithin");
    return 0;
}

// May come without HaltPartyMovement before it, since no halt is held that it would have to match.
void NotBuiltWorldServices::ResumePartyMovement()
{
    ReportNotBuilt("World.ResumePartyMovement");
}

// 0 like OctreeSubMeshCount, so the two counts agree with each other for null as for an existing
// octree.
UINT32 NotBuiltWorldServices::OctreeMeshCount(Octree*)
{
    ReportNotBuilt("World.OctreeMeshCount");
    return 0;
}

// The prop index is not range-checked; a negative one is answered with the same false.
bool NotBuiltWorldServices::OctreePropReceivesSun(Octree*, INT32)
{
    ReportNotBuilt("World.OctreePropReceivesSun");
    return false;
}

// The octree does not take the prop in, so it holds no pointer to it through this call.
void NotBuiltWorldServices::OctreeAddLoadedProp(Octree*, Prop*)
{
    ReportNotBuilt("World.OctreeAddLoadedProp");
}

void NotBuiltWorldServices::OctreeAddLoadedParticle(Octree*, dvParticle*)
{
    ReportNotBuilt("World.OctreeAddLoadedParticle");
}

// The box is not copied, and no registering is begun that OctreeEndRegistering would have to
// close.
void NotBuiltWorldServices::OctreeRegisterPropInBox(Octree*, INT32, const float*)
{
    ReportNotBuilt("World.OctreeRegisterPropInBox");
}

void NotBuiltWorldServices::OctreeEndRegistering(Octree*)
{
    ReportNotBuilt("World.OctreeEndRegistering");
}

// False reports a failed step rather than an empty success, as SetUpGameData does.
bool NotBuiltWorldServices::IntegrateTriggers(GameData*)
{
    ReportNotBuilt("World.IntegrateTriggers");
    return false;
}

// The navigator does not keep the path AI, so the pointer's ownership is unchanged.
void NotBuiltWorldServices::NavigatorSetNavAI(Navigator*, PathAI*)
{
    ReportNotBuilt("World.NavigatorSetNavAI");
}

// Null, not an empty list, when there are no polygons; test the pointer before reading the first
// number.
const UINT32* NotBuiltWorldServices::OctreeFloorPolysUnder(const Vector3&, float, float)
{
    ReportNotBuilt("World.OctreeFloorPolysUnder");
    return nullptr;
}

// Neither the writable point nor the flag is changed, so the flag needs a value beforehand if it
// is tested afterwards.
float NotBuiltWorldServices::OctreeGetFloorHeight(Vector3*, bool, float, bool*)
{
    ReportNotBuilt("World.OctreeGetFloorHeight");
    return 0.0f;
}

// The far end, the one writable argument, stays where the caller put it. The answer is 0 for a
// segment of whatever length, zero included.
INT32 NotBuiltWorldServices::OctreeTraceSegment(const Vector3&, Vector3*, bool, INT32, INT32, bool,
                                                bool)
{
    ReportNotBuilt("World.OctreeTraceSegment");
    return 0;
}

// The box counts as free even when its corners are swapped, because neither corner is read.
bool NotBuiltWorldServices::OctreeIsBoxOccupied(const Vector3&, const Vector3&)
{
    ReportNotBuilt("World.OctreeIsBoxOccupied");
    return false;
}

// Loads nothing, so FreeMissileTables has nothing to give back and the two need not be paired.
bool NotBuiltObjectServices::LoadMissileTables()
{
    ReportNotBuilt("Objects.LoadMissileTables");
    return false;
}

void NotBuiltObjectServices::FreeMissileTables()
{
    ReportNotBuilt("Objects.FreeMissileTables");
}

// The spell tables stay absent: GetSpellTableTier answers 0 and SpellTableRecordImage null for
// whatever number is asked.
bool NotBuiltObjectServices::LoadSpellTables()
{
    ReportNotBuilt("Objects.LoadSpellTables");
    return false;
}

void NotBuiltObjectServices::FreeSpellTables()
{
    ReportNotBuilt("Objects.FreeSpellTables");
}

UINT32 NotBuiltObjectServices::GetSpellTableTier(UINT32)
{
    ReportNotBuilt("Objects.GetSpellTableTier");
    return 0;
}

void NotBuiltObjectServices::StartObjectBookkeeping(INT32, INT32)
{
    ReportNotBuilt("Objects.StartObjectBookkeeping");
}

// Needs no StartObjectBookkeeping before it, as that call sets nothing up.
void NotBuiltObjectServices::ShutdownObjectBookkeeping()
{
    ReportNotBuilt("Objects.ShutdownObjectBookkeeping");
}

// Gives the answer twice: false for no shake, and a zero offset for a caller that adds it without
// looking at the answer. A camera at 10, 2, 5 stays at 10, 2, 5.
bool NotBuiltObjectServices::CameraShakeOffset(float* pOffset)
{
    ReportNotBuilt("Objects.CameraShakeOffset");
    if (pOffset != nullptr)
        pOffset[0] = pOffset[1] = pOffset[2] = 0.0f;
    return false;
}

// The pointer behind the second argument is not cleared, so it has to be null beforehand if the
// caller tests it instead of the answer.
bool NotBuiltObjectServices::LoadItemRep(const char*, ItemRep**)
{
    ReportNotBuilt("Objects.LoadItemRep");
    return false;
}

// Frees nothing, and as the pointer is passed by value the caller's copy is not reset either.
void NotBuiltObjectServices::DestroyItemRep(ItemRep*)
{
    ReportNotBuilt("Objects.DestroyItemRep");
}

void NotBuiltObjectServices::ItemSetPosition(ItemRep*, const float*)
{
    ReportNotBuilt("Objects.ItemSetPosition");
}

// A position set with ItemSetPosition does not come back: the float buffer keeps the caller's
// values.
void NotBuiltObjectServices::ItemGetPosition(ItemRep*, float*)
{
    ReportNotBuilt("Objects.ItemGetPosition");
}

void NotBuiltObjectServices::ItemRepSetRotation(ItemRep*, INT32)
{
    ReportNotBuilt("Objects.ItemRepSetRotation");
}

// Counted apart from Render.AddItemToWorld: a caller that goes through both interfaces leaves two
// names.
void NotBuiltObjectServices::ItemAddToWorld(ItemRep*)
{
    ReportNotBuilt("Objects.ItemAddToWorld");
}

void NotBuiltObjectServices::ItemRemoveFromWorld(ItemRep*)
{
    ReportNotBuilt("Objects.ItemRemoveFromWorld");
}

// Neither sets nor clears bits; ItemGetRepFlags answers 0 after it whichever way the bool stands.
void NotBuiltObjectServices::ItemSetRepFlags(ItemRep*, UINT32, bool)
{
    ReportNotBuilt("Objects.ItemSetRepFlags");
}

UINT32 NotBuiltObjectServices::ItemGetRepFlags(ItemRep*)
{
    ReportNotBuilt("Objects.ItemGetRepFlags");
    return 0;
}

void NotBuiltObjectServices::ItemSetHighlight(ItemRep*, bool)
{
    ReportNotBuilt("Objects.ItemSetHighlight");
}

// Hover code that walks the items and asks each one ends without a hit.
bool NotBuiltObjectServices::ItemIsUnderMouse(ItemRep*)
{
    ReportNotBuilt("Objects.ItemIsUnderMouse");
    return false;
}

// 0.0f is the nearest distance there is, so a test against a reach finds the item within it, and
// sorting by distance gives ties.
float NotBuiltObjectServices::ItemDistanceFromCamera(ItemRep*)
{
    ReportNotBuilt("Objects.ItemDistanceFromCamera");
    return 0.0f;
}

// Neither corner is written on false; work out a box from the two after testing the answer.
bool NotBuiltObjectServices::ItemGetBounds(ItemRep*, float*, float*)
{
    ReportNotBuilt("Objects.ItemGetBounds");
    return false;
}

// Void, so nothing shows that the position was not written; the caller has to prepare the buffer.
void NotBuiltObjectServices::ItemGetTopPosition(ItemRep*, float*)
{
    ReportNotBuilt("Objects.ItemGetTopPosition");
}

// An untyped null: a caller that casts it to a node type must test it before using the result.
void* NotBuiltObjectServices::ItemRepGetNode(ItemRep*)
{
    ReportNotBuilt("Objects.ItemRepGetNode");
    return nullptr;
}

void NotBuiltObjectServices::ItemStartGlow(ItemRep*)
{
    ReportNotBuilt("Objects.ItemStartGlow");
}

// False does not tell an item without a trigger from one whose trigger did not fire.
bool NotBuiltObjectServices::ItemFireTrigger(ItemRep*)
{
    ReportNotBuilt("Objects.ItemFireTrigger");
    return false;
}

// The point is not compared with a view, so one straight ahead of the camera is answered like one
// behind it.
bool NotBuiltObjectServices::IsPointInCameraView(const float*)
{
    ReportNotBuilt("Objects.IsPointInCameraView");
    return false;
}

// Freezes are not counted up, so Monster3DUnfreezeAll need not be called as often as this.
void NotBuiltObjectServices::Monster3DFreezeAll()
{
    ReportNotBuilt("Objects.Monster3DFreezeAll");
}

void NotBuiltObjectServices::Monster3DUnfreezeAll()
{
    ReportNotBuilt("Objects.Monster3DUnfreezeAll");
}

// Null for whatever name is given. The other monster methods of this class take that null, since
// they do not dereference their monster.
Monster* NotBuiltObjectServices::Monster_ReadAllCycles_wrap(const char*, INT32)
{
    ReportNotBuilt("Objects.Monster_ReadAllCycles_wrap");
    return nullptr;
}

bool NotBuiltObjectServices::FindCycleList(const char*)
{
    ReportNotBuilt("Objects.FindCycleList");
    return false;
}

void NotBuiltObjectServices::Monster3DAddToWorld(Monster*)
{
    ReportNotBuilt("Objects.Monster3DAddToWorld");
}

void NotBuiltObjectServices::Monster3DRemoveFromWorld(Monster*)
{
    ReportNotBuilt("Objects.Monster3DRemoveFromWorld");
}

// The monster is not destroyed; a non-null pointer stays in the caller's hands.
void NotBuiltObjectServices::Monster3DDelete(Monster*)
{
    ReportNotBuilt("Objects.Monster3DDelete");
}

void NotBuiltObjectServices::Monster3DSetPosition(Monster*, const Vector3&)
{
    ReportNotBuilt("Objects.Monster3DSetPosition");
}

// Gives no position back, also right after Monster3DSetPosition; false marks the vector as not
// filled.
bool NotBuiltObjectServices::Monster3DGetPosition(Monster*, Vector3*)
{
    ReportNotBuilt("Objects.Monster3DGetPosition");
    return false;
}

// The cycle number is not checked, so 8, which MonsterCycles.h leaves out, passes like the others.
void NotBuiltObjectServices::Monster3DSetCycle(Monster*, INT32, INT32)
{
    ReportNotBuilt("Objects.Monster3DSetCycle");
}

// Keeps no queue: Monster3DHasQueuedCycle is false directly afterwards.
void NotBuiltObjectServices::Monster3DQueueCycle(Monster*, INT32)
{
    ReportNotBuilt("Objects.Monster3DQueueCycle");
}

void NotBuiltObjectServices::Monster3DQueueBehaviour(Monster*, INT32)
{
    ReportNotBuilt("Objects.Monster3DQueueBehaviour");
}

// Not tied to Monster3DSetCycle: a cycle that was just set is reported as not playing.
bool NotBuiltObjectServices::Monster3DIsCyclePlaying(Monster*, INT32)
{
    ReportNotBuilt("Objects.Monster3DIsCyclePlaying");
    return false;
}

// Denies support for the whole range from CYCLE_FIRST to CYCLE_LAST, 0 to 26, so a search for a
// supported cycle finds none.
bool NotBuiltObjectServices::Monster3DIsCycleSupported(Monster*, INT32)
{
    ReportNotBuilt("Objects.Monster3DIsCycleSupported");
    return false;
}

// Setting CYCLE_DIE first makes no difference, as no cycle state is held.
bool NotBuiltObjectServices::Monster3DIsDying(Monster*)
{
    ReportNotBuilt("Objects.Monster3DIsDying");
    return false;
}

bool NotBuiltObjectServices::Monster3DHasQueuedCycle(Monster*)
{
    ReportNotBuilt("Objects.Monster3DHasQueuedCycle");
    return false;
}

bool NotBuiltObjectServices::Monster3DIsShrinking(Monster*)
{
    ReportNotBuilt("Objects.Monster3DIsShrinking");
    return false;
}

// 0 is also the number of CYCLE_BIRTH in MonsterCycles.h; Monster3DIsCyclePlaying is the query
// that says, with false, that no cycle runs.
INT32 NotBuiltObjectServices::Monster3DCurrentCycle(Monster*)
{
    ReportNotBuilt("Objects.Monster3DCurrentCycle");
    return 0;
}

// The half is not reached however long the caller waits, and Monster3DCycleLength gives 0 as well.
bool NotBuiltObjectServices::Monster3DCycleHalfPlayed(Monster*)
{
    ReportNotBuilt("Objects.Monster3DCycleHalfPlayed");
    return false;
}

// No turn is pending after Monster3DFaceMonster or Monster3DFacePoint, so code that waits for its
// end goes on at once.
bool NotBuiltObjectServices::Monster3DStillTurning(Monster*)
{
    ReportNotBuilt("Objects.Monster3DStillTurning");
    return false;
}

void NotBuiltObjectServices::Monster3DGetInfo(Monster*, bool)
{
    ReportNotBuilt("Objects.Monster3DGetInfo");
}

void NotBuiltObjectServices::Monster3DFaceMonster(Monster*, Monster*, bool)
{
    ReportNotBuilt("Objects.Monster3DFaceMonster");
}

void NotBuiltObjectServices::Monster3DFacePoint(Monster*, const Vector3&, bool)
{
    ReportNotBuilt("Objects.Monster3DFacePoint");
}

void NotBuiltObjectServices::Monster3DSetCombatMode(bool)
{
    ReportNotBuilt("Objects.Monster3DSetCombatMode");
}

// Reads 0 for whatever state is asked, including one that Monster3DSetState was just told to
// change.
INT32 NotBuiltObjectServices::Monster3DGetState(Monster*, INT32)
{
    ReportNotBuilt("Objects.Monster3DGetState");
    return 0;
}

void NotBuiltObjectServices::Monster3DSetState(Monster*, INT32, INT32)
{
    ReportNotBuilt("Objects.Monster3DSetState");
}

void NotBuiltObjectServices::MonsterSetAnimating(Monster*, bool)
{
    ReportNotBuilt("Objects.MonsterSetAnimating");
}

void NotBuiltObjectServices::Monster3DSetTargetingBits(Monster*, UINT32, bool)
{
    ReportNotBuilt("Objects.Monster3DSetTargetingBits");
}

// No bits are kept per monster: after Monster3DSetTargetingBits with 0x4 the word read here is 0.
UINT32 NotBuiltObjectServices::Monster3DGetTargetingBits(Monster*)
{
    ReportNotBuilt("Objects.Monster3DGetTargetingBits");
    return 0;
}

// The script name is not stored, so MonsterScriptName returns null and not the name passed here.
bool NotBuiltObjectServices::MonsterSetScript(Monster*, const char*)
{
    ReportNotBuilt("Objects.MonsterSetScript");
    return false;
}

// Null rather than an empty text; passing it to strcmp untested would be undefined behaviour.
const char* NotBuiltObjectServices::MonsterScriptName(Monster*)
{
    ReportNotBuilt("Objects.MonsterScriptName");
    return nullptr;
}

bool NotBuiltObjectServices::MonsterIsActive(Monster*)
{
    ReportNotBuilt("Objects.MonsterIsActive");
    return false;
}

// MonsterHidden answers false as well. Both are fixed answers, so one must not be worked out as
// the opposite of the other.
bool NotBuiltObjectServices::MonsterIsVisible(Monster*)
{
    ReportNotBuilt("Objects.MonsterIsVisible");
    return false;
}

void NotBuiltObjectServices::MonsterStartFade(Monster*, float)
{
    ReportNotBuilt("Objects.MonsterStartFade");
}

// A fade begun with MonsterStartFade is not reported as done, however long ago that was, so code
// that removes a monster after its fade keeps it.
bool NotBuiltObjectServices::MonsterFadeDone(Monster*)
{
    ReportNotBuilt("Objects.MonsterFadeDone");
    return false;
}

// Work that was to follow the fade is not run, neither in this call nor later.
void NotBuiltObjectServices::MonsterRunAfterFade(Monster*)
{
    ReportNotBuilt("Objects.MonsterRunAfterFade");
}

// Leaves both ends of the range as they were and has no answer to say so; preset them before
// clamping a scale between them.
void NotBuiltObjectServices::MonsterScaleRange(Monster*, float*, float*)
{
    ReportNotBuilt("Objects.MonsterScaleRange");
}

// 0.0f also after MonsterSetScale with 1.0f. A size multiplied by it becomes 0, and it must not be
// divided by.
float NotBuiltObjectServices::MonsterScale(Monster*)
{
    ReportNotBuilt("Objects.MonsterScale");
    return 0.0f;
}

void NotBuiltObjectServices::MonsterSetScale(Monster*, float)
{
    ReportNotBuilt("Objects.MonsterSetScale");
}

void NotBuiltObjectServices::MonsterRefreshBounds(Monster*)
{
    ReportNotBuilt("Objects.MonsterRefreshBounds");
}

// The radius is 0.0f with the flag on and with it off.
float NotBuiltObjectServices::MonsterRadius(Monster*, bool)
{
    ReportNotBuilt("Objects.MonsterRadius");
    return 0.0f;
}

// Null, which the navigator methods of NotBuiltWorldServices accept because they do not
// dereference it.
Navigator* NotBuiltObjectServices::Monster3DNavigator(Monster*)
{
    ReportNotBuilt("Objects.Monster3DNavigator");
    return nullptr;
}

// Constructing a std::string from this null is undefined behaviour, so test it first.
const char* NotBuiltObjectServices::Monster3DName(Monster*)
{
    ReportNotBuilt("Objects.Monster3DName");
    return nullptr;
}

// The same 0.0f for a target on either side, so targets cannot be put in order by their angle.
float NotBuiltObjectServices::AngleToTargetFromParty(const Vector3&)
{
    ReportNotBuilt("Objects.AngleToTargetFromParty");
    return 0.0f;
}

void NotBuiltObjectServices::MonsterShowDamageNumber(Monster*, UINT32)
{
    ReportNotBuilt("Objects.MonsterShowDamageNumber");
}

// Says that the cycle may not be interrupted, so a caller that asks first leaves the monster
// alone.
bool NotBuiltObjectServices::MonsterCycleInterruptable(Monster*, INT32)
{
    ReportNotBuilt("Objects.MonsterCycleInterruptable");
    return false;
}

void NotBuiltObjectServices::MonsterStartEffect(Monster*, INT32)
{
    ReportNotBuilt("Objects.MonsterStartEffect");
}

// The effect need not have been started: its number is not looked up in a list.
void NotBuiltObjectServices::MonsterStopEffect(Monster*, INT32)
{
    ReportNotBuilt("Objects.MonsterStopEffect");
}

void NotBuiltObjectServices::MonsterRemoveSpellEffects(Monster*)
{
    ReportNotBuilt("Objects.MonsterRemoveSpellEffects");
}

void NotBuiltObjectServices::MonsterClearTarget(Monster*)
{
    ReportNotBuilt("Objects.MonsterClearTarget");
}

bool NotBuiltObjectServices::Monster3DHomeBound(Monster*)
{
    ReportNotBuilt("Objects.Monster3DHomeBound");
    return false;
}

// False after Monster3DSetHome too: the home point is not remembered, and the vector is not
// filled.
bool NotBuiltObjectServices::Monster3DGetHome(Monster*, Vector3*)
{
    ReportNotBuilt("Objects.Monster3DGetHome");
    return false;
}

void NotBuiltObjectServices::Monster3DSetHome(Monster*, const Vector3&)
{
    ReportNotBuilt("Objects.Monster3DSetHome");
}

bool NotBuiltObjectServices::Monster3DMovementHold(Monster*, UINT32)
{
    ReportNotBuilt("Objects.Monster3DMovementHold");
    return false;
}

// A played share of the cycle must not be computed by dividing by this 0.
UINT32 NotBuiltObjectServices::Monster3DCycleLength(Monster*, UINT32)
{
    ReportNotBuilt("Objects.Monster3DCycleLength");
    return 0;
}

// Two outputs, neither of them written, and no answer to test; give both a fallback value before
// the call.
void NotBuiltObjectServices::Monster3DGetAttachPoint(Monster*, Vector3*, Vector3*)
{
    ReportNotBuilt("Objects.Monster3DGetAttachPoint");
}

// The caller can tell here, unlike with Monster3DGetAttachPoint: false means that the two heights
// were not set.
bool NotBuiltObjectServices::Monster3DAimingHeights(Monster*, float*, float*)
{
    ReportNotBuilt("Objects.Monster3DAimingHeights");
    return false;
}

// Drops the node without taking a reference, so its lifetime is not extended.
void NotBuiltObjectServices::Monster3DSetLevelMeshNode(Monster*, srNode*)
{
    ReportNotBuilt("Objects.Monster3DSetLevelMeshNode");
}

// Null in place of a new path. The other path-AI calls of this class do not dereference it, so a
// caller may run its whole set-up on null, counted call by call.
PathAI* NotBuiltObjectServices::PathAICreate(INT32)
{
    ReportNotBuilt("Objects.PathAICreate");
    return nullptr;
}

// Adding a point does not raise PathAIPointCount, which stays at 0.
void NotBuiltObjectServices::PathAIAddPoint(PathAI*, const Vector3&)
{
    ReportNotBuilt("Objects.PathAIAddPoint");
}

void NotBuiltObjectServices::PathAIClearPoints(PathAI*)
{
    ReportNotBuilt("Objects.PathAIClearPoints");
}

bool NotBuiltObjectServices::PathAINextPoint(PathAI*, Vector3*)
{
    ReportNotBuilt("Objects.PathAINextPoint");
    return false;
}

// False although PathAINextPoint has no further point to give; a loop controlled by this query
// alone would not end, so it has to test PathAINextPoint too.
bool NotBuiltObjectServices::PathAIAtEnd(PathAI*)
{
    ReportNotBuilt("Objects.PathAIAtEnd");
    return false;
}

void NotBuiltObjectServices::PathAISetDistanceMode(PathAI*, bool)
{
    ReportNotBuilt("Objects.PathAISetDistanceMode");
}

void NotBuiltObjectServices::PathAISetLooping(PathAI*, bool)
{
    ReportNotBuilt("Objects.PathAISetLooping");
}

void NotBuiltObjectServices::PathAIRestartClock(PathAI*)
{
    ReportNotBuilt("Objects.PathAIRestartClock");
}

// The request is passed by a writable reference and comes back unchanged.
void NotBuiltObjectServices::PathParamsStep(PathRequest&, bool)
{
    ReportNotBuilt("Objects.PathParamsStep");
}

// Gives a byte back where PathParamsStep gives nothing; the request is not advanced, so asking
// again gives the same 0.
UINT8 NotBuiltObjectServices::PathParamsWayPointStep(PathRequest&, bool)
{
    ReportNotBuilt("Objects.PathParamsWayPointStep");
    return 0;
}

void NotBuiltObjectServices::ResetFrameObjects()
{
    ReportNotBuilt("Objects.ResetFrameObjects");
}

void NotBuiltObjectServices::PrepareMonsterFrame()
{
    ReportNotBuilt("Objects.PrepareMonsterFrame");
}

// One name serves the monsters together: with ten of them updated in a frame the count rises by
// ten, while the log has one line for the name.
void NotBuiltObjectServices::UpdateWorldMonster(Monster*, World*, const float*)
{
    ReportNotBuilt("Objects.UpdateWorldMonster");
}

void NotBuiltObjectServices::UpdateMissilesAndSpellEffects(World*)
{
    ReportNotBuilt("Objects.UpdateMissilesAndSpellEffects");
}

// Releases nothing. FireMissileSourceToTarget of the combat services returns null, so no missile
// comes from there to be destroyed.
void NotBuiltObjectServices::DestroyMissilesAndSpellEffects(World*)
{
    ReportNotBuilt("Objects.DestroyMissilesAndSpellEffects");
}

// No shake is held that could run down; CameraShakeOffset gives zero before and after.
void NotBuiltObjectServices::UpdateCameraShakes()
{
    ReportNotBuilt("Objects.UpdateCameraShakes");
}

void NotBuiltObjectServices::UpdateWorldItem(ItemRep*)
{
    ReportNotBuilt("Objects.UpdateWorldItem");
}

// The node is not moved. A loop that goes on while this is true ends at its first call.
bool NotBuiltObjectServices::CameraPathStep(PathAI*, srNode*)
{
    ReportNotBuilt("Objects.CameraPathStep");
    return false;
}

// Null for a null path and for an existing one, so test the result and not the argument.
PathAI* NotBuiltObjectServices::PathAIDuplicate(PathAI*)
{
    ReportNotBuilt("Objects.PathAIDuplicate");
    return nullptr;
}

// Frees nothing, but its count can be set against those of PathAICreate and PathAIDuplicate to see
// whether a caller balances its calls.
void NotBuiltObjectServices::FreePathAI(PathAI*)
{
    ReportNotBuilt("Objects.FreePathAI");
}

// With 0 points there is no valid index to hand to PathAISetIndex.
INT32 NotBuiltObjectServices::PathAIPointCount(PathAI*)
{
    ReportNotBuilt("Objects.PathAIPointCount");
    return 0;
}

void NotBuiltObjectServices::PathAISetPosition(PathAI*, INT32)
{
    ReportNotBuilt("Objects.PathAISetPosition");
}

void NotBuiltObjectServices::PathAIApplyToNode(PathAI*, srNode*)
{
    ReportNotBuilt("Objects.PathAIApplyToNode");
}

// The callback is not stored and is not called from here, so work that waits for the end of the
// cycle must not depend on it.
void NotBuiltObjectServices::MonsterSetCycleEndCallback(Monster*, INT32, MonsterCycleCallback)
{
    ReportNotBuilt("Objects.MonsterSetCycleEndCallback");
}

// The callback is dropped together with the two floats; it is not called at once in place of a
// shake that has ended.
void NotBuiltObjectServices::StartCameraShake(float, float, ShakeEndCallback)
{
    ReportNotBuilt("Objects.StartCameraShake");
}

// Reads no bytes, so the file position is still at the start of the record when false comes back.
// The path pointer is not written.
bool NotBuiltObjectServices::PathAIRead(PathAI**, FileHandle)
{
    ReportNotBuilt("Objects.PathAIRead");
    return false;
}

void NotBuiltObjectServices::PathAISetPointSnapping(PathAI*, bool)
{
    ReportNotBuilt("Objects.PathAISetPointSnapping");
}

void NotBuiltObjectServices::PathAISetSpeed(PathAI*, float)
{
    ReportNotBuilt("Objects.PathAISetSpeed");
}

void NotBuiltObjectServices::PathAISetCameraMode(PathAI*)
{
    ReportNotBuilt("Objects.PathAISetCameraMode");
}

void NotBuiltObjectServices::PathAISetIndex(PathAI*, INT32)
{
    ReportNotBuilt("Objects.PathAISetIndex");
}

void NotBuiltObjectServices::GrCycleChooseLOD(Monster*, const float*)
{
    ReportNotBuilt("Objects.GrCycleChooseLOD");
}

// A loop over AnimObjMeshNode that runs up to this 0 makes no call.
UINT32 NotBuiltObjectServices::AnimObjMeshCount(void*, INT32)
{
    ReportNotBuilt("Objects.AnimObjMeshCount");
    return 0;
}

// Null whatever the index; AnimObjMeshCount gives 0, so there is no index within range.
srNode* NotBuiltObjectServices::AnimObjMeshNode(void*, INT32, UINT32)
{
    ReportNotBuilt("Objects.AnimObjMeshNode");
    return nullptr;
}

// The untyped object is not inspected, so kind 0 says nothing about what the pointer refers to.
INT32 NotBuiltObjectServices::AnimObjKind(void*)
{
    ReportNotBuilt("Objects.AnimObjKind");
    return 0;
}

// Neither of the two names is used to open a file, and the world does not gain a monster.
Monster* NotBuiltObjectServices::Monster3DCreateFromFile(World*, const char*, const char*)
{
    ReportNotBuilt("Objects.Monster3DCreateFromFile");
    return nullptr;
}

void NotBuiltObjectServices::Monster3DSetAlwaysActive(Monster*)
{
    ReportNotBuilt("Objects.Monster3DSetAlwaysActive");
}

// The corners are vectors here and plain floats in ItemGetBounds; both calls leave them unwritten
// and answer false.
bool NotBuiltObjectServices::Monster3DGetBounds(Monster*, Vector3*, Vector3*)
{
    ReportNotBuilt("Objects.Monster3DGetBounds");
    return false;
}

// No length comes with the pointer, so a null is the one sign that there is no record; nothing may
// be read through it untested.
const UINT8* NotBuiltObjectServices::SpellTableRecordImage(UINT32)
{
    ReportNotBuilt("Objects.SpellTableRecordImage");
    return nullptr;
}

bool NotBuiltObjectServices::ReadPathParams()
{
    ReportNotBuilt("Objects.ReadPathParams");
    return false;
}

UINT32 NotBuiltObjectServices::Monster3DFleeParty(Monster*)
{
    ReportNotBuilt("Objects.Monster3DFleeParty");
    return 0;
}

// The bool behind the last pointer is not written, so the returned 0 is the whole answer.
UINT32 NotBuiltObjectServices::Monster3DApproachParty(Monster*, float, float, const Vector3&, INT32,
                                                      float, bool*)
{
    ReportNotBuilt("Objects.Monster3DApproachParty");
    return 0;
}

// Neither monster is read, so a monster told to approach itself gets the same 0.
UINT32 NotBuiltObjectServices::Monster3DApproachMonster(Monster*, Monster*, float, float,
                                                        const Vector3&, INT32, float, bool*)
{
    ReportNotBuilt("Objects.Monster3DApproachMonster");
    return 0;
}

void NotBuiltObjectServices::Monster3DSetFrozen(Monster*, bool)
{
    ReportNotBuilt("Objects.Monster3DSetFrozen");
}

// No arrival is reported, in line with Monster3DStartCombatMove not starting a move.
bool NotBuiltObjectServices::Monster3DArrived(Monster*)
{
    ReportNotBuilt("Objects.Monster3DArrived");
    return false;
}

void NotBuiltObjectServices::Monster3DStartCombatMove(Monster*, bool)
{
    ReportNotBuilt("Objects.Monster3DStartCombatMove");
}

// No move spends the allowance, so what is left of it, worked out from this 0, stays whole.
INT32 NotBuiltObjectServices::Monster3DMoveAllowanceUsed(Monster*)
{
    ReportNotBuilt("Objects.Monster3DMoveAllowanceUsed");
    return 0;
}

void NotBuiltObjectServices::Monster3DSetMovementRate(Monster*, float)
{
    ReportNotBuilt("Objects.Monster3DSetMovementRate");
}

void NotBuiltObjectServices::Monster3DWake(Monster*)
{
    ReportNotBuilt("Objects.Monster3DWake");
}

// False tells that the attack cycle was not started, so a caller must not wait for its end.
bool NotBuiltObjectServices::MonsterStartAttackCycle(Monster*, INT32)
{
    ReportNotBuilt("Objects.MonsterStartAttackCycle");
    return false;
}

// No script is searched: a label that exists and one that does not get the same false.
bool NotBuiltObjectServices::MonScriptJumpToLabel(Monster*, const char*)
{
    ReportNotBuilt("Objects.MonScriptJumpToLabel");
    return false;
}

// 0.0f passes a test of the form distance <= range for a range from 0 up, so it must not be taken
// for a measurement.
float NotBuiltObjectServices::Monster3DDistanceToParty(Monster*)
{
    ReportNotBuilt("Objects.Monster3DDistanceToParty");
    return 0.0f;
}

// Gives two separate monsters the distance a monster has to itself, so a search for the nearest
// one meets ties.
float NotBuiltObjectServices::Monster3DDistanceTo(Monster*, Monster*)
{
    ReportNotBuilt("Objects.Monster3DDistanceTo");
    return 0.0f;
}

// No attack begins and the vector is not written; MonsterStartSpellCycle behaves the same way.
bool NotBuiltObjectServices::MonsterStartRangedAttack(Monster*, Vector3*)
{
    ReportNotBuilt("Objects.MonsterStartRangedAttack");
    return false;
}

bool NotBuiltObjectServices::MonsterStartSpellCycle(Monster*, Vector3*)
{
    ReportNotBuilt("Objects.MonsterStartSpellCycle");
    return false;
}

void NotBuiltObjectServices::Monster3DSetHighlight(Monster*, const float*)
{
    ReportNotBuilt("Objects.Monster3DSetHighlight");
}

// The floats stay the caller's own. Saving with this call and restoring through
// Monster3DSetHighlight passes back whatever the buffer held.
void NotBuiltObjectServices::Monster3DGetHighlight(Monster*, float*)
{
    ReportNotBuilt("Objects.Monster3DGetHighlight");
}

void NotBuiltObjectServices::ShowTargetTriangleOnMonster(INT32, Monster*, bool)
{
    ReportNotBuilt("Objects.ShowTargetTriangleOnMonster");
}

bool NotBuiltObjectServices::Monster3DIsUnderMouse(Monster*)
{
    ReportNotBuilt("Objects.Monster3DIsUnderMouse");
    return false;
}

// The sight queries agree with each other: monster to party, party to monster, monster to monster
// and monster to point are answered with false.
bool NotBuiltObjectServices::MonsterCanSeeParty(Monster*)
{
    ReportNotBuilt("Objects.MonsterCanSeeParty");
    return false;
}

// The two flags are not written; a caller that starts them at false ends up with the same answer
// as MonsterCanSeeParty gives.
void NotBuiltObjectServices::MonsterTraceToParty(Monster*, bool*, bool*)
{
    ReportNotBuilt("Objects.MonsterTraceToParty");
}

bool NotBuiltObjectServices::PartyCanSeeMonster(Monster*, bool)
{
    ReportNotBuilt("Objects.PartyCanSeeMonster");
    return false;
}

// The start point comes as a pointer and is not read, so null needs no special case.
void NotBuiltObjectServices::MonsterTraceFromPoint(Monster*, bool*, bool*, const Vector3*)
{
    ReportNotBuilt("Objects.MonsterTraceFromPoint");
}

bool NotBuiltObjectServices::MonsterCanSeeMonster(Monster*, Monster*)
{
    ReportNotBuilt("Objects.MonsterCanSeeMonster");
    return false;
}

void NotBuiltObjectServices::MonsterTraceToMonster(Monster*, Monster*, bool*, bool*)
{
    ReportNotBuilt("Objects.MonsterTraceToMonster");
}

bool NotBuiltObjectServices::MonsterCanSeePoint(Monster*, const Vector3&)
{
    ReportNotBuilt("Objects.MonsterCanSeePoint");
    return false;
}

// The vector is left alone, while MonsterEyeHeight gives 0.0f; the position is not derived from
// that height.
void NotBuiltObjectServices::MonsterEyePosition(Monster*, Vector3*)
{
    ReportNotBuilt("Objects.MonsterEyePosition");
}

float NotBuiltObjectServices::MonsterHeading(Monster*)
{
    ReportNotBuilt("Objects.MonsterHeading");
    return 0.0f;
}

float NotBuiltObjectServices::MonsterEyeHeight(Monster*)
{
    ReportNotBuilt("Objects.MonsterEyeHeight");
    return 0.0f;
}

void NotBuiltObjectServices::MonsterFadeIn(Monster*, float)
{
    ReportNotBuilt("Objects.MonsterFadeIn");
}

// Does not make MonsterHidden true, and MonsterFadeIn need not follow to bring the monster back.
void NotBuiltObjectServices::MonsterFadeOut(Monster*, float)
{
    ReportNotBuilt("Objects.MonsterFadeOut");
}

bool NotBuiltObjectServices::MonsterHidden(Monster*)
{
    ReportNotBuilt("Objects.MonsterHidden");
    return false;
}

float NotBuiltObjectServices::Monster3DDistanceFromCamera(Monster*)
{
    ReportNotBuilt("Objects.Monster3DDistanceFromCamera");
    return 0.0f;
}

// 0.0f cannot be told from a monster that already stands at the point; the trailing float has no
// influence on it.
float NotBuiltObjectServices::MonsterPathLength(Monster*, const Vector3&, float)
{
    ReportNotBuilt("Objects.MonsterPathLength");
    return 0.0f;
}

// 0 with the buffer untouched: a caller that writes out as many bytes as were returned writes
// none.
UINT32 NotBuiltObjectServices::Monster3DSaveScript(Monster*, UINT8*, UINT32)
{
    ReportNotBuilt("Objects.Monster3DSaveScript");
    return 0;
}

UINT32 NotBuiltObjectServices::Monster3DSaveOrders(Monster*, UINT8*, UINT32)
{
    ReportNotBuilt("Objects.Monster3DSaveOrders");
    return 0;
}

// The saved bytes are not parsed, so a cut-off block gets the same false as a complete one.
bool NotBuiltObjectServices::Monster3DRestoreScript(Monster*, const UINT8*, UINT32)
{
    ReportNotBuilt("Objects.Monster3DRestoreScript");
    return false;
}

// Independent of Monster3DRestoreScript: a caller that restores both parts gets two refusals under
// two names.
bool NotBuiltObjectServices::Monster3DRestoreOrders(Monster*, const UINT8*, UINT32)
{
    ReportNotBuilt("Objects.Monster3DRestoreOrders");
    return false;
}

UINT32 NotBuiltObjectServices::MonsterModelMemoryTotal()
{
    ReportNotBuilt("Objects.MonsterModelMemoryTotal");
    return 0;
}

void NotBuiltLevelServices::StartAmbientSound()
{
    ReportNotBuilt("Level.StartAmbientSound");
}

// A second call finds no tables left by the first, and FreeEncounterTables has nothing to release.
bool NotBuiltLevelServices::LoadEncounterTables()
{
    ReportNotBuilt("Level.LoadEncounterTables");
    return false;
}

void NotBuiltLevelServices::FreeEncounterTables()
{
    ReportNotBuilt("Level.FreeEncounterTables");
}

bool NotBuiltLevelServices::RegisterMusicPlaylistClass()
{
    ReportNotBuilt("Level.RegisterMusicPlaylistClass");
    return false;
}

void NotBuiltLevelServices::UpdateMusic()
{
    ReportNotBuilt("Level.UpdateMusic");
}

void NotBuiltLevelServices::ClearTriggerVariables()
{
    ReportNotBuilt("Level.ClearTriggerVariables");
}

// The level is neither unloaded nor stored, so code that then loads a saved game still finds the
// level it had before.
void NotBuiltLevelServices::UnloadLevelWithoutStoring()
{
    ReportNotBuilt("Level.UnloadLevelWithoutStoring");
}

// No script function is reached, so the -1 that a save passes ends here.
void NotBuiltLevelServices::CallLevelScriptFunctions(INT32)
{
    ReportNotBuilt("Level.CallLevelScriptFunctions");
}

// Volumes outside 0 to 127 are neither clamped nor refused, because the number is not looked at.
void NotBuiltLevelServices::SetAmbientSoundVolume(UINT32)
{
    ReportNotBuilt("Level.SetAmbientSoundVolume");
}

void NotBuiltLevelServices::SetMusicVolume(UINT32)
{
    ReportNotBuilt("Level.SetMusicVolume");
}

// Region 0 for whatever level number is asked, so levels cannot be told apart by their region.
INT32 NotBuiltLevelServices::GetLevelRegion(INT32)
{
    ReportNotBuilt("Level.GetLevelRegion");
    return 0;
}

// 0 means that no region took the event, so the caller goes on with its own handling. A null
// object, which means the party, is treated no differently.
INT32 NotBuiltLevelServices::DispatchRegionEvent(void*, UINT32, UINT32)
{
    ReportNotBuilt("Level.DispatchRegionEvent");
    return 0;
}

// No action runs inside TriggerFire either, so the answer holds before, during and after that
// call.
bool NotBuiltLevelServices::TriggerRunning()
{
    ReportNotBuilt("Level.TriggerRunning");
    return false;
}

void NotBuiltLevelServices::UpdatePropPick()
{
    ReportNotBuilt("Level.UpdatePropPick");
}

void NotBuiltLevelServices::RemoveItemFromPropList(INT32, ITEM_STRUCT*)
{
    ReportNotBuilt("Level.RemoveItemFromPropList");
}

// The item does not become part of a prop's list; the caller keeps it as it was.
void NotBuiltLevelServices::AddItemToPropList(INT32, ITEM_STRUCT*)
{
    ReportNotBuilt("Level.AddItemToPropList");
}

// Not the same routine as FireTrigger, which passes a side instead; the names differ in word order
// and are counted apart.
void NotBuiltLevelServices::TriggerFire(Trigger*, INT32)
{
    ReportNotBuilt("Level.TriggerFire");
}

// The word is not stored; TriggerFlags answers 0 after it.
void NotBuiltLevelServices::TriggerSetFlags(Trigger*, UINT32)
{
    ReportNotBuilt("Level.TriggerSetFlags");
}

INT32 NotBuiltLevelServices::TriggerMessageNumber(Trigger*)
{
    ReportNotBuilt("Level.TriggerMessageNumber");
    return 0;
}

// The interface uses false for a trigger that is not shown as a prop, so a caller skips its box.
// The two corners are not written.
bool NotBuiltLevelServices::TriggerPropBounds(Trigger*, float*, float*)
{
    ReportNotBuilt("Level.TriggerPropBounds");
    return false;
}

// By this answer the prop is no door that the mover may open, and with the fire flag set nothing
// is opened either.
bool NotBuiltLevelServices::PropOpenForMover(Prop*, UINT32, UINT32, bool)
{
    ReportNotBuilt("Level.PropOpenForMover");
    return false;
}

// False means that there is no data to test against; the output structure is not cleared, so it
// must not be read then.
bool NotBuiltLevelServices::PropCollisionData(INT32, PropCollision*, bool)
{
    ReportNotBuilt("Level.PropCollisionData");
    return false;
}

bool NotBuiltLevelServices::PropIsClosing(INT32)
{
    ReportNotBuilt("Level.PropIsClosing");
    return false;
}

void NotBuiltLevelServices::PropReverse(INT32)
{
    ReportNotBuilt("Level.PropReverse");
}

// The point is not compared with a trigger, so even one inside a ring gets false.
bool NotBuiltLevelServices::IsPointInAction52TriggerRing(const Vector3&)
{
    ReportNotBuilt("Level.IsPointInAction52TriggerRing");
    return false;
}

// Null is the interface's answer for a level without a directory, so a caller that copes with such
// a level copes with this.
const char* NotBuiltLevelServices::GetLevelDirectory()
{
    ReportNotBuilt("Level.GetLevelDirectory");
    return nullptr;
}

bool NotBuiltLevelServices::MasterStatusPath(INT32, char*, UINT32)
{
    ReportNotBuilt("Level.MasterStatusPath");
    return false;
}

bool NotBuiltLevelServices::CurrentLevelHasHazard()
{
    ReportNotBuilt("Level.CurrentLevelHasHazard");
    return false;
}

float NotBuiltLevelServices::CurrentLevelGeneratorValue()
{
    ReportNotBuilt("Level.CurrentLevelGeneratorValue");
    return 0.0f;
}

void NotBuiltLevelServices::StartLevelMusic(INT32, INT32)
{
    ReportNotBuilt("Level.StartLevelMusic");
}

void NotBuiltLevelServices::RequestLevelReload()
{
    ReportNotBuilt("Level.RequestLevelReload");
}

// A request made through RequestLevelReload is not held, so it is not seen here.
bool NotBuiltLevelServices::LevelReloadRequested()
{
    ReportNotBuilt("Level.LevelReloadRequested");
    return false;
}

void NotBuiltLevelServices::PlayMusic(const char*, INT32, INT32)
{
    ReportNotBuilt("Level.PlayMusic");
}

void NotBuiltLevelServices::RateTimerSetRate(float)
{
    ReportNotBuilt("Level.RateTimerSetRate");
}

// There is no changed rate to go back from, since RateTimerSetRate drops its value; calling this
// first or alone makes no difference.
void NotBuiltLevelServices::RateTimerResetRate()
{
    ReportNotBuilt("Level.RateTimerResetRate");
}

void NotBuiltLevelServices::SetMonGenTimeRate(float)
{
    ReportNotBuilt("Level.SetMonGenTimeRate");
}

void NotBuiltLevelServices::ResetMonGenTimeRate()
{
    ReportNotBuilt("Level.ResetMonGenTimeRate");
}

void NotBuiltLevelServices::ClearCurrentRegionCache()
{
    ReportNotBuilt("Level.ClearCurrentRegionCache");
}

void NotBuiltLevelServices::ForgetGeneratedGroup(MonsterGroupEntry*)
{
    ReportNotBuilt("Level.ForgetGeneratedGroup");
}

// Stores no pointer to the group, so a group freed without ForgetGeneratedGroup leaves none
// dangling here.
void NotBuiltLevelServices::RegisterGeneratedGroup(MonsterGroupEntry*)
{
    ReportNotBuilt("Level.RegisterGeneratedGroup");
}

void NotBuiltLevelServices::ReleaseGeneratedGroup(MonsterGroupEntry*)
{
    ReportNotBuilt("Level.ReleaseGeneratedGroup");
}

// False is the answer for a timer that cannot be made, and the timer's other queries fit it: flags
// of 0 and fractions of 0.0f.
bool NotBuiltLevelServices::CreateFrameStepTimer()
{
    ReportNotBuilt("Level.CreateFrameStepTimer");
    return false;
}

void NotBuiltLevelServices::FreeFrameStepTimer()
{
    ReportNotBuilt("Level.FreeFrameStepTimer");
}

// None of the bits 0x1, 0x8 and 0x10 is set, so the timer is neither in real time nor paused nor
// slowed.
UINT32 NotBuiltLevelServices::FrameStepTimerFlags()
{
    ReportNotBuilt("Level.FrameStepTimerFlags");
    return 0;
}

// A frame measures 0.0f of a step, so the sum over a hundred frames is still 0.0f and movement
// scaled by it stands still.
float NotBuiltLevelServices::StepFrameStepTimer()
{
    ReportNotBuilt("Level.StepFrameStepTimer");
    return 0.0f;
}

float NotBuiltLevelServices::FrameStepTimerLastFraction()
{
    ReportNotBuilt("Level.FrameStepTimerLastFraction");
    return 0.0f;
}

// Stays at 0.0f instead of growing with the calls of StepFrameStepTimer.
float NotBuiltLevelServices::FrameStepTimerAccumulated()
{
    ReportNotBuilt("Level.FrameStepTimerAccumulated");
    return 0.0f;
}

// False says that time was not paused, so a caller that resumes just after a pause of its own that
// succeeded skips ResumeGameTime.
bool NotBuiltLevelServices::PauseGameTime()
{
    ReportNotBuilt("Level.PauseGameTime");
    return false;
}

void NotBuiltLevelServices::ResumeGameTime()
{
    ReportNotBuilt("Level.ResumeGameTime");
}

bool NotBuiltLevelServices::IsGameTimePaused()
{
    ReportNotBuilt("Level.IsGameTimePaused");
    return false;
}

// Null is what the interface gives when no timer can be made, for game time and real time alike.
// The timer calls below do not dereference what they are given.
GameTimer* NotBuiltLevelServices::CreateGameTimer(float, bool)
{
    ReportNotBuilt("Level.CreateGameTimer");
    return nullptr;
}

void NotBuiltLevelServices::DestroyGameTimer(GameTimer*)
{
    ReportNotBuilt("Level.DestroyGameTimer");
}

void NotBuiltLevelServices::GameTimerRestart(GameTimer*)
{
    ReportNotBuilt("Level.GameTimerRestart");
}

// A paused timer gives 0 as well, so a timer read here looks paused, and its period does not run
// out.
float NotBuiltLevelServices::GameTimerElapsedFraction(GameTimer*)
{
    ReportNotBuilt("Level.GameTimerElapsedFraction");
    return 0.0f;
}

float NotBuiltLevelServices::GameTimerSeconds(GameTimer*)
{
    ReportNotBuilt("Level.GameTimerSeconds");
    return 0.0f;
}

// 0 is the bottom of the 0 to 127 range, while AmbientSoundsMuted answers false: ambient sound is
// silent by volume, not by muting.
UINT32 NotBuiltLevelServices::GetAmbientSoundVolume()
{
    ReportNotBuilt("Level.GetAmbientSoundVolume");
    return 0;
}

bool NotBuiltLevelServices::AmbientSoundsMuted()
{
    ReportNotBuilt("Level.AmbientSoundsMuted");
    return false;
}

bool NotBuiltLevelServices::PropRebuiltThisFrame()
{
    ReportNotBuilt("Level.PropRebuiltThisFrame");
    return false;
}

INT32 NotBuiltLevelServices::PlayFootstepSound(INT32, INT32, INT32)
{
    ReportNotBuilt("Level.PlayFootstepSound");
    return 0;
}

// False for whatever sound id is passed, so a caller that waits for a step sound to end may start
// the next one at once.
bool NotBuiltLevelServices::IsFootstepSoundPlaying(INT32)
{
    ReportNotBuilt("Level.IsFootstepSoundPlaying");
    return false;
}

void NotBuiltLevelServices::FadeOutFootstepSound(INT32, UINT32)
{
    ReportNotBuilt("Level.FadeOutFootstepSound");
}

INT32 NotBuiltLevelServices::TriggerKind(Trigger*)
{
    ReportNotBuilt("Level.TriggerKind");
    return 0;
}

INT32 NotBuiltLevelServices::TriggerState(Trigger*)
{
    ReportNotBuilt("Level.TriggerState");
    return 0;
}

void NotBuiltLevelServices::FireTrigger(Trigger*, INT32)
{
    ReportNotBuilt("Level.FireTrigger");
}

// Does not depend on an earlier FireTrigger, as no trigger is recorded as entered.
void NotBuiltLevelServices::TriggerOnLeave(Trigger*)
{
    ReportNotBuilt("Level.TriggerOnLeave");
}

// Null means that the prop has no trigger; the caller has to stop there before asking for a door
// state.
Trigger* NotBuiltLevelServices::PropTrigger(Prop*)
{
    ReportNotBuilt("Level.PropTrigger");
    return nullptr;
}

// The vector stays unset on false. PropGetPlacementPosition, by contrast, zeroes its floats with
// the same answer.
bool NotBuiltLevelServices::PropGetPosition(Prop*, Vector3*)
{
    ReportNotBuilt("Level.PropGetPosition");
    return false;
}

// 0 is the hidden state, and PropSetAnimState with 1 does not change what is read here.
UINT8 NotBuiltLevelServices::PropGetAnimState(Prop*)
{
    ReportNotBuilt("Level.PropGetAnimState");
    return 0;
}

INT32 NotBuiltLevelServices::TriggerDoorState(Trigger*)
{
    ReportNotBuilt("Level.TriggerDoorState");
    return 0;
}

void NotBuiltLevelServices::TriggerOpenDoor(Trigger*)
{
    ReportNotBuilt("Level.TriggerOpenDoor");
}

void NotBuiltLevelServices::UpdateAmbientSounds(World*)
{
    ReportNotBuilt("Level.UpdateAmbientSounds");
}

void NotBuiltLevelServices::RefreshAmbientEmitters(World*)
{
    ReportNotBuilt("Level.RefreshAmbientEmitters");
}

void NotBuiltLevelServices::UpdateMonsterGenerators(World*)
{
    ReportNotBuilt("Level.UpdateMonsterGenerators");
}

// The world's triggers are not gone through, so none of them fires from this step.
void NotBuiltLevelServices::UpdateTriggers(World*)
{
    ReportNotBuilt("Level.UpdateTriggers");
}

void NotBuiltLevelServices::RunLevelCodeHook(World*)
{
    ReportNotBuilt("Level.RunLevelCodeHook");
}

void NotBuiltLevelServices::UpdateLevelTimers()
{
    ReportNotBuilt("Level.UpdateLevelTimers");
}

// Props, triggers and sounds of the world stay allocated. The world is not dereferenced, so null
// is accepted.
void NotBuiltLevelServices::ReleaseWorldLevelObjects(World*)
{
    ReportNotBuilt("Level.ReleaseWorldLevelObjects");
}

// By this answer no frames are rendered between the teardown steps.
bool NotBuiltLevelServices::TeardownRenderFlag()
{
    ReportNotBuilt("Level.TeardownRenderFlag");
    return false;
}

// The prop comes as an untyped pointer and nothing casts it here, so its type does not matter to
// this call.
void NotBuiltLevelServices::StepProp(void*, World*)
{
    ReportNotBuilt("Level.StepProp");
}

INT32 NotBuiltLevelServices::PickedPropIndex()
{
    ReportNotBuilt("Level.PickedPropIndex");
    return 0;
}

INT32 NotBuiltLevelServices::UsePickedProp()
{
    ReportNotBuilt("Level.UsePickedProp");
    return 0;
}

// Null takes the caller down its path for a name that matches no prop, also when the world does
// hold such a prop.
Prop* NotBuiltLevelServices::FindPropByName(World*, const char*)
{
    ReportNotBuilt("Level.FindPropByName");
    return nullptr;
}

bool NotBuiltLevelServices::PropGetPlacementPosition(Prop*, float* pPosition)
{
    ReportNotBuilt("Level.PropGetPlacementPosition");
    // The buffer is zeroed although the answer is false, so a caller that goes on without testing
    // works from the origin. Null is passed over, as writing through it would be undefined
    // behaviour.
    if (pPosition != nullptr)
        pPosition[0] = pPosition[1] = pPosition[2] = 0.0f;
    return false;
}

// The position is not stored: setting 3, 0, 4 and then reading PropGetPlacementPosition gives 0,
// 0, 0.
void NotBuiltLevelServices::PropSetPlacementPosition(Prop*, const float*)
{
    ReportNotBuilt("Level.PropSetPlacementPosition");
}

void NotBuiltLevelServices::PropSetAnimState(Prop*, UINT8)
{
    ReportNotBuilt("Level.PropSetAnimState");
}

// The interface allows null for a prop without a mesh node, so callers have to test the node
// anyway.
srNode* NotBuiltLevelServices::PropGetNode(Prop*)
{
    ReportNotBuilt("Level.PropGetNode");
    return nullptr;
}

Trigger* NotBuiltLevelServices::FindTrigger(const char*)
{
    ReportNotBuilt("Level.FindTrigger");
    return nullptr;
}

UINT32 NotBuiltLevelServices::TriggerFlags(Trigger*)
{
    ReportNotBuilt("Level.TriggerFlags");
    return 0;
}

INT32 NotBuiltLevelServices::FindTriggerVariable(const char*)
{
    ReportNotBuilt("Level.FindTriggerVariable");
    return 0;
}

// 0 also after SetTriggerVariable or DefineTriggerVariable gave the variable another value; the
// index is not checked.
INT32 NotBuiltLevelServices::GetTriggerVariable(INT32)
{
    ReportNotBuilt("Level.GetTriggerVariable");
    return 0;
}

void NotBuiltLevelServices::SetTriggerVariable(INT32, INT32)
{
    ReportNotBuilt("Level.SetTriggerVariable");
}

void NotBuiltLevelServices::DefineTriggerVariable(const char*, INT32)
{
    ReportNotBuilt("Level.DefineTriggerVariable");
}

// No group is made, and with no return value the caller cannot see that except through the report.
void NotBuiltLevelServices::CreateMonsterGroupAt(UINT32, UINT32, const char*)
{
    ReportNotBuilt("Level.CreateMonsterGroupAt");
}

void NotBuiltLevelServices::BindTriggerNPC(Trigger*, INT32)
{
    ReportNotBuilt("Level.BindTriggerNPC");
}

// The prop pointer behind the second argument is not cleared, and the reader's file position is
// not moved past the record.
bool NotBuiltLevelServices::CreateAndLoadLevelProp(MeshReadInfo*, Prop**)
{
    ReportNotBuilt("Level.CreateAndLoadLevelProp");
    return false;
}

// False says that the record could not be read. That keeps it apart from true with a null trigger,
// the answer for a sound record. The caller's trigger pointer is not written.
bool NotBuiltLevelServices::CreateAndLoadLevelTrigger(FileHandle, World*, Trigger**)
{
    ReportNotBuilt("Level.CreateAndLoadLevelTrigger");
    return false;
}

void NotBuiltLevelServices::LinkPropsToTriggers(World*)
{
    ReportNotBuilt("Level.LinkPropsToTriggers");
}

// 0 after PropSetFlags too, so a change such as PropFlags | 0x2 starts from 0 each time.
UINT32 NotBuiltLevelServices::PropFlags(Prop*)
{
    ReportNotBuilt("Level.PropFlags");
    return 0;
}

void NotBuiltLevelServices::PropSetFlags(Prop*, UINT32)
{
    ReportNotBuilt("Level.PropSetFlags");
}

bool NotBuiltLevelServices::PropGetBounds(Prop*, float*, float*)
{
    ReportNotBuilt("Level.PropGetBounds");
    return false;
}

// With a count of 0 the prop has no kit nodes; the array is left unwritten and must not be read.
UINT32 NotBuiltLevelServices::PropGetNodes(Prop*, srNode**, UINT32)
{
    ReportNotBuilt("Level.PropGetNodes");
    return 0;
}

const char* NotBuiltLevelServices::PropName(Prop*)
{
    ReportNotBuilt("Level.PropName");
    return nullptr;
}

// This null can be passed on to AnimObjMeshCount, which answers 0 without dereferencing it.
void* NotBuiltLevelServices::PropAnimObject(Prop*)
{
    ReportNotBuilt("Level.PropAnimObject");
    return nullptr;
}

// False means that the level code did not carry the type out, and that includes 10, 11, 12 and 19.
// The result behind the pointer is not set, so it counts for nothing then.
bool NotBuiltLevelServices::RunLevelStoryEvent(UINT32, bool*)
{
    ReportNotBuilt("Level.RunLevelStoryEvent");
    return false;
}

void NotBuiltLevelServices::SetConversationEnded()
{
    ReportNotBuilt("Level.SetConversationEnded");
}

bool NotBuiltLevelServices::IsOfferingItem(const PCItem*)
{
    ReportNotBuilt("Level.IsOfferingItem");
    return false;
}

// The use is not handled, so the use-item selection goes on with its own handling; IsOfferingItem
// fits this with its false.
bool NotBuiltLevelServices::UseOfferingItem(PCItem*)
{
    ReportNotBuilt("Level.UseOfferingItem");
    return false;
}

// 0 is also the reading while there is no clock. The difference of two readings is 0, so a missile
// flown by it does not advance.
UINT32 NotBuiltLevelServices::SharedClockMilliseconds()
{
    ReportNotBuilt("Level.SharedClockMilliseconds");
    return 0;
}

bool NotBuiltCombatServices::LoadHitSounds()
{
    ReportNotBuilt("Combat.LoadHitSounds");
    return false;
}

void NotBuiltCombatServices::FreeHitSounds()
{
    ReportNotBuilt("Combat.FreeHitSounds");
}

// The same 0.0f for whatever number is passed, so a target at a distance of 1 is already beyond
// this range.
float NotBuiltCombatServices::CalcRangeDistance(INT32)
{
    ReportNotBuilt("Combat.CalcRangeDistance");
    return 0.0f;
}

void NotBuiltCombatServices::DeletePendingSpellCasts()
{
    ReportNotBuilt("Combat.DeletePendingSpellCasts");
}

void NotBuiltCombatServices::CheckPartyFormationAfterLoad()
{
    ReportNotBuilt("Combat.CheckPartyFormationAfterLoad");
}

void NotBuiltCombatServices::StoreCharOrders()
{
    ReportNotBuilt("Combat.StoreCharOrders");
}

// StoreCharOrders keeps no copy, so none comes back: orders changed between the two calls stay
// changed.
void NotBuiltCombatServices::RestoreCharOrders()
{
    ReportNotBuilt("Combat.RestoreCharOrders");
}

// False after SetCharAction too, so a wait for pending actions ends at once.
bool NotBuiltCombatServices::AnyCharActionPending()
{
    ReportNotBuilt("Combat.AnyCharActionPending");
    return false;
}

void NotBuiltCombatServices::MakePartyNoise(bool)
{
    ReportNotBuilt("Combat.MakePartyNoise");
}

bool NotBuiltCombatServices::CombatPartyMoveInProgress()
{
    ReportNotBuilt("Combat.CombatPartyMoveInProgress");
    return false;
}

// There is no move to advance, as CombatPartyMoveInProgress says.
void NotBuiltCombatServices::UpdateCombatPartyMove()
{
    ReportNotBuilt("Combat.UpdateCombatPartyMove");
}

void NotBuiltCombatServices::RecheckActionsOnChar(INT32, INT32)
{
    ReportNotBuilt("Combat.RecheckActionsOnChar");
}

void NotBuiltCombatServices::ClearCharAction(INT32)
{
    ReportNotBuilt("Combat.ClearCharAction");
}

bool NotBuiltCombatServices::CharMayActAgain(INT32)
{
    ReportNotBuilt("Combat.CharMayActAgain");
    return false;
}

void NotBuiltCombatServices::RetargetPreviousTarget(INT32)
{
    ReportNotBuilt("Combat.RetargetPreviousTarget");
}

bool NotBuiltCombatServices::CombatRetargetFlag(INT32)
{
    ReportNotBuilt("Combat.CombatRetargetFlag");
    return false;
}

void NotBuiltCombatServices::UpdateCharTarget(INT32)
{
    ReportNotBuilt("Combat.UpdateCharTarget");
}

void NotBuiltCombatServices::GetCharActionTarget(INT32, UINT8* pTarget)
{
    ReportNotBuilt("Combat.GetCharActionTarget");
    // The buffer must hold CHAR_ACTION_TARGET_SIZE bytes, as its length is not passed. The whole
    // record is zeroed whichever slot is asked; null is skipped after the report.
    if (pTarget != nullptr)
        std::memset(pTarget, 0, CHAR_ACTION_TARGET_SIZE);
}

void NotBuiltCombatServices::SetCharAction(INT32, INT32, bool)
{
    ReportNotBuilt("Combat.SetCharAction");
}

// Returns nothing, so a caller cannot take the attack mode for checked after this call.
void NotBuiltCombatServices::HandAttackModeValid(INT32)
{
    ReportNotBuilt("Combat.HandAttackModeValid");
}

INT32 NotBuiltCombatServices::CurrentSwingAttackMode(INT32)
{
    ReportNotBuilt("Combat.CurrentSwingAttackMode");
    return 0;
}

INT32 NotBuiltCombatServices::CurrentSwingSlot(INT32)
{
    ReportNotBuilt("Combat.CurrentSwingSlot");
    return 0;
}

// No escape is on hand, so the caller goes on with the death, and repeated calls use nothing up.
bool NotBuiltCombatServices::TakeCombatEscapeDeath(INT32)
{
    ReportNotBuilt("Combat.TakeCombatEscapeDeath");
    return false;
}

void NotBuiltCombatServices::CombatCharacterDied(INT32)
{
    ReportNotBuilt("Combat.CombatCharacterDied");
}

bool NotBuiltCombatServices::CharDefending(INT32)
{
    ReportNotBuilt("Combat.CharDefending");
    return false;
}

void NotBuiltCombatServices::ClearCombatOpeningFlag(INT32)
{
    ReportNotBuilt("Combat.ClearCombatOpeningFlag");
}

// Denies changes in a fight and out of one, because no combat state is looked at.
bool NotBuiltCombatServices::CombatAllowsChanges()
{
    ReportNotBuilt("Combat.CombatAllowsChanges");
    return false;
}

bool NotBuiltCombatServices::CharAttackingNow(INT32)
{
    ReportNotBuilt("Combat.CharAttackingNow");
    return false;
}

void NotBuiltCombatServices::RefreshFormationSlot(INT32)
{
    ReportNotBuilt("Combat.RefreshFormationSlot");
}

void NotBuiltCombatServices::SetCharFormationPosition(INT32)
{
    ReportNotBuilt("Combat.SetCharFormationPosition");
}

void NotBuiltCombatServices::RemoveFromFormation(INT32)
{
    ReportNotBuilt("Combat.RemoveFromFormation");
}

// The record is not changed; resistances worked out before the call stay as they are.
void NotBuiltCombatServices::RecalcCharResistances(PCRecord*)
{
    ReportNotBuilt("Combat.RecalcCharResistances");
}

// A chance of 0 means no failure, yet CanCastItemSpell answers false: by these answers a spell is
// refused, not failed.
INT32 NotBuiltCombatServices::SpellFailureChance(UINT32, UINT32, UINT32)
{
    ReportNotBuilt("Combat.SpellFailureChance");
    return 0;
}

bool NotBuiltCombatServices::CanCastItemSpell(INT32, UINT32, UINT32, bool)
{
    ReportNotBuilt("Combat.CanCastItemSpell");
    return false;
}

// Does not hand either argument through: the arguments 1 and 80 give 0.
INT32 NotBuiltCombatServices::AdjustCastChance(INT32, INT32)
{
    ReportNotBuilt("Combat.AdjustCastChance");
    return 0;
}

void NotBuiltCombatServices::CountSpellUse(INT32, UINT32)
{
    ReportNotBuilt("Combat.CountSpellUse");
}

void NotBuiltCombatServices::SetSourceCharacter(INT32)
{
    ReportNotBuilt("Combat.SetSourceCharacter");
}

void NotBuiltCombatServices::SetSourceFromTarget(INT32)
{
    ReportNotBuilt("Combat.SetSourceFromTarget");
}

// Not affected by SetSourceCharacter or SetSourceFromTarget, whose arguments are dropped.
INT32 NotBuiltCombatServices::SpellSourceSlot(INT32)
{
    ReportNotBuilt("Combat.SpellSourceSlot");
    return 0;
}

// Null for the name, not an empty text; test it before putting it into a message.
const char16_t* NotBuiltCombatServices::SpellSourceMonsterName()
{
    ReportNotBuilt("Combat.SpellSourceMonsterName");
    return nullptr;
}

// Returns 0 without spending or firing anything. The seven arguments are dropped, so a handler
// cannot tell which spell was meant.
INT32 NotBuiltCombatServices::CastSpell(INT32, UINT32, UINT32, UINT32, UINT32, INT32, bool)
{
    ReportNotBuilt("Combat.CastSpell");
    return 0;
}

bool NotBuiltCombatServices::SpellCastCountsForTraining()
{
    ReportNotBuilt("Combat.SpellCastCountsForTraining");
    return false;
}

bool NotBuiltCombatServices::ItemIsSpellScroll(const PCItem*)
{
    ReportNotBuilt("Combat.ItemIsSpellScroll");
    return false;
}

// An existing item and null are answered alike, so the answer does not depend on where the spell
// comes from.
bool NotBuiltCombatServices::SpellHasValidTarget(INT32, UINT32, const PCItem*)
{
    ReportNotBuilt("Combat.SpellHasValidTarget");
    return false;
}

bool NotBuiltCombatServices::SpellUsableNow(INT32, UINT32)
{
    ReportNotBuilt("Combat.SpellUsableNow");
    return false;
}

void NotBuiltCombatServices::SetAutoBackfire(bool)
{
    ReportNotBuilt("Combat.SetAutoBackfire");
}

// SetAutoBackfire(true) does not turn this on.
bool NotBuiltCombatServices::AutoBackfire()
{
    ReportNotBuilt("Combat.AutoBackfire");
    return false;
}

// The spell number is not checked here or in the cost, level and range queries below, so an
// unknown spell gets 0 like a known one.
INT32 NotBuiltCombatServices::SpellRealm(UINT32)
{
    ReportNotBuilt("Combat.SpellRealm");
    return 0;
}

// A cost of 0 makes a spell look free; SpellUsableNow is the query that holds it back, with false.
INT32 NotBuiltCombatServices::SpellBaseCost(UINT32)
{
    ReportNotBuilt("Combat.SpellBaseCost");
    return 0;
}

INT32 NotBuiltCombatServices::SpellLevelOffset(UINT32)
{
    ReportNotBuilt("Combat.SpellLevelOffset");
    return 0;
}

UINT32 NotBuiltCombatServices::SpellLevel(UINT32)
{
    ReportNotBuilt("Combat.SpellLevel");
    return 0;
}

INT32 NotBuiltCombatServices::SpellRangeCategory(UINT32)
{
    ReportNotBuilt("Combat.SpellRangeCategory");
    return 0;
}

const char16_t* NotBuiltCombatServices::SpellName(UINT32)
{
    ReportNotBuilt("Combat.SpellName");
    return nullptr;
}

// No dice are rolled, so the result does not vary between calls.
INT32 NotBuiltCombatServices::RollSpellEffectDice(UINT32)
{
    ReportNotBuilt("Combat.RollSpellEffectDice");
    return 0;
}

// A flag set through SetFactionFlag still reads as false, since the byte passed there is dropped.
bool NotBuiltCombatServices::FactionFlag(UINT32)
{
    ReportNotBuilt("Combat.FactionFlag");
    return false;
}

// The character's record is not written, so the spell does not become known, whatever the bool
// says.
void NotBuiltCombatServices::LearnSpell(PCRecord*, UINT32, bool)
{
    ReportNotBuilt("Combat.LearnSpell");
}

void NotBuiltCombatServices::SortKnownSpells(PCRecord*)
{
    ReportNotBuilt("Combat.SortKnownSpells");
}

// Denies the spell whatever profession the record holds, so a list filtered through this query is
// empty.
bool NotBuiltCombatServices::SpellAllowedForProfession(const PCRecord*, UINT32)
{
    ReportNotBuilt("Combat.SpellAllowedForProfession");
    return false;
}

INT32 NotBuiltCombatServices::CastingLevel(const PCRecord*, INT32)
{
    ReportNotBuilt("Combat.CastingLevel");
    return 0;
}

void NotBuiltCombatServices::RecountRealmSpells(PCRecord*)
{
    ReportNotBuilt("Combat.RecountRealmSpells");
}

bool NotBuiltCombatServices::SpellCastableBySkill(UINT32, UINT32)
{
    ReportNotBuilt("Combat.SpellCastableBySkill");
    return false;
}

// A null table pointer with no length beside it; test it before indexing.
const UINT8* NotBuiltCombatServices::CombatSpellEffectTable(UINT32)
{
    ReportNotBuilt("Combat.CombatSpellEffectTable");
    return nullptr;
}

// Null like CombatSpellEffectTable, with one number more to choose by. No row is searched for, so
// neither number can be out of range.
const UINT8* NotBuiltCombatServices::MonsterCombatSpellEffectTable(UINT32, UINT32)
{
    ReportNotBuilt("Combat.MonsterCombatSpellEffectTable");
    return nullptr;
}

// Reads as unused even after MarkCharCombatAbilityUsed, so the pair puts no limit on how often an
// ability is used.
bool NotBuiltCombatServices::CharCombatAbilityUsed(INT32, UINT32)
{
    ReportNotBuilt("Combat.CharCombatAbilityUsed");
    return false;
}

void NotBuiltCombatServices::MarkCharCombatAbilityUsed(INT32, UINT32)
{
    ReportNotBuilt("Combat.MarkCharCombatAbilityUsed");
}

// Does not go up between rounds: code that remembers a round number and compares it later sees the
// same round.
UINT32 NotBuiltCombatServices::CombatRoundCounter()
{
    ReportNotBuilt("Combat.CombatRoundCounter");
    return 0;
}

UINT32 NotBuiltCombatServices::CombatOddsRating()
{
    ReportNotBuilt("Combat.CombatOddsRating");
    return 0;
}

void NotBuiltCombatServices::AddCombatExperienceBonus(UINT32)
{
    ReportNotBuilt("Combat.AddCombatExperienceBonus");
}

// No effect is active, so there is none for ClearCombatAreaEffects to remove or for
// AgeCombatSpellEffects to age.
bool NotBuiltCombatServices::CombatSpellActive(UINT32, UINT32, UINT32)
{
    ReportNotBuilt("Combat.CombatSpellActive");
    return false;
}

void NotBuiltCombatServices::ClearCombatAreaEffects()
{
    ReportNotBuilt("Combat.ClearCombatAreaEffects");
}

// No targets are gathered and the array is not written. It can still go on to CastAbilitySpell,
// which does not read it.
UINT32 NotBuiltCombatServices::GatherCharSpellTargets(INT32, UINT32, UINT32*, UINT32)
{
    ReportNotBuilt("Combat.GatherCharSpellTargets");
    return 0;
}

INT32 NotBuiltCombatServices::CastAbilitySpell(INT32, UINT32, UINT32, INT32, INT32, const UINT32*,
                                               UINT32, UINT32, bool)
{
    ReportNotBuilt("Combat.CastAbilitySpell");
    return 0;
}

bool NotBuiltCombatServices::CombatInterruptedRest()
{
    ReportNotBuilt("Combat.CombatInterruptedRest");
    return false;
}

void NotBuiltCombatServices::CombatSpellEffectTurnStep()
{
    ReportNotBuilt("Combat.CombatSpellEffectTurnStep");
}

// The amount is not taken off a duration: ageing by 1 five times and by 5 once leave the same
// state.
bool NotBuiltCombatServices::AgeCombatSpellEffects(UINT32)
{
    ReportNotBuilt("Combat.AgeCombatSpellEffects");
    return false;
}

// The entry keeps its contents, so it must not be taken for a free one after this call.
void NotBuiltCombatServices::ClearSpellEffectEntry(SpellEffectEntry*)
{
    ReportNotBuilt("Combat.ClearSpellEffectEntry");
}

// Null for no active lure. RunLureEffect takes an untyped pointer too and does not read it, so
// this null may be passed on.
void* NotBuiltCombatServices::FindActiveLureEffect()
{
    ReportNotBuilt("Combat.FindActiveLureEffect");
    return nullptr;
}

void NotBuiltCombatServices::LureEffectTurnStep()
{
    ReportNotBuilt("Combat.LureEffectTurnStep");
}

void NotBuiltCombatServices::RunLureEffect(void*)
{
    ReportNotBuilt("Combat.RunLureEffect");
}

void NotBuiltCombatServices::SetGroupDisposition(MonsterGroupEntry*, UINT8, bool)
{
    ReportNotBuilt("Combat.SetGroupDisposition");
}

// 0 for whatever faction is asked, also after SetFactionAttitude or AdjustFaction.
INT32 NotBuiltCombatServices::GetFactionAttitude(INT32)
{
    ReportNotBuilt("Combat.GetFactionAttitude");
    return 0;
}

void NotBuiltCombatServices::SetFactionAttitude(INT32, INT32)
{
    ReportNotBuilt("Combat.SetFactionAttitude");
}

// False for whatever time is given, so a caller keeps what it worked out for the faction earlier.
bool NotBuiltCombatServices::FactionChangedSince(INT32, UINT32)
{
    ReportNotBuilt("Combat.FactionChangedSince");
    return false;
}

void NotBuiltCombatServices::DropTargetsOnMonster(UINT32)
{
    ReportNotBuilt("Combat.DropTargetsOnMonster");
}

void NotBuiltCombatServices::DropTargetsOnGroup(MonsterGroupEntry*)
{
    ReportNotBuilt("Combat.DropTargetsOnGroup");
}

void NotBuiltCombatServices::AdmitMonsterToCombat(MonsterInfoEntry*)
{
    ReportNotBuilt("Combat.AdmitMonsterToCombat");
}

void NotBuiltCombatServices::PlaceMonsterInCombat(MonsterInfoEntry*)
{
    ReportNotBuilt("Combat.PlaceMonsterInCombat");
}

void NotBuiltCombatServices::RefreshMonsterSight(MonsterInfoEntry*)
{
    ReportNotBuilt("Combat.RefreshMonsterSight");
}

// Reports once under its own name and does not go through RefreshMonsterSight, so that count does
// not rise with it.
void NotBuiltCombatServices::RefreshAllMonsterSight()
{
    ReportNotBuilt("Combat.RefreshAllMonsterSight");
}

void NotBuiltCombatServices::UpdateMonsterSight(MonsterInfoEntry*)
{
    ReportNotBuilt("Combat.UpdateMonsterSight");
}

// The entry is not written: a list it may hold is neither freed nor detached from it.
void NotBuiltCombatServices::ReleaseMonToMonVisibilityList(MonsterInfoEntry*)
{
    ReportNotBuilt("Combat.ReleaseMonToMonVisibilityList");
}

bool NotBuiltCombatServices::GroupSeesParty(MonsterGroupEntry*)
{
    ReportNotBuilt("Combat.GroupSeesParty");
    return false;
}

void NotBuiltCombatServices::UpdateHostileMonsterCount()
{
    ReportNotBuilt("Combat.UpdateHostileMonsterCount");
}

// False fits a fight past its first round as well as no fight, and the 0 of CombatRoundCounter
// does not settle which.
bool NotBuiltCombatServices::CombatBeforeFirstRound()
{
    ReportNotBuilt("Combat.CombatBeforeFirstRound");
    return false;
}

// Monster number 0 before and after ClearActingMonster, which has nothing stored to clear.
UINT32 NotBuiltCombatServices::ActingMonsterID()
{
    ReportNotBuilt("Combat.ActingMonsterID");
    return 0;
}

void NotBuiltCombatServices::ClearActingMonster()
{
    ReportNotBuilt("Combat.ClearActingMonster");
}

// The status is 0 at each poll, so code that waits for another value waits on.
UINT32 NotBuiltCombatServices::CombatActionStatus()
{
    ReportNotBuilt("Combat.CombatActionStatus");
    return 0;
}

// Neither the monster nor the effect entry is written, and the two are not checked to belong
// together.
void NotBuiltCombatServices::ClearMonsterSpellEffect(MonsterInfoEntry*, SpellEffectEntry*)
{
    ReportNotBuilt("Combat.ClearMonsterSpellEffect");
}

void NotBuiltCombatServices::ClearMonsterCombatSpellEffects(MonsterInfoEntry*)
{
    ReportNotBuilt("Combat.ClearMonsterCombatSpellEffects");
}

// Actions that the entry may hold are not freed, and its pointers to them are not cleared.
void NotBuiltCombatServices::FreeMonsterCombatActions(MonsterInfoEntry*)
{
    ReportNotBuilt("Combat.FreeMonsterCombatActions");
}

void NotBuiltCombatServices::ResetMonsterAI(MonsterInfoEntry*)
{
    ReportNotBuilt("Combat.ResetMonsterAI");
}

void NotBuiltCombatServices::DestroyMonsterAI(MonsterInfoEntry*)
{
    ReportNotBuilt("Combat.DestroyMonsterAI");
}

void NotBuiltCombatServices::RestartMonsterGroupPass()
{
    ReportNotBuilt("Combat.RestartMonsterGroupPass");
}

// The side, passed as a byte, is not written to the entry; MonsterVsCharDisposition gives 0 before
// and after.
void NotBuiltCombatServices::ChangeMonsterSide(MonsterInfoEntry*, UINT8)
{
    ReportNotBuilt("Combat.ChangeMonsterSide");
}

INT32 NotBuiltCombatServices::MonsterVsCharDisposition(MonsterInfoEntry*, INT32)
{
    ReportNotBuilt("Combat.MonsterVsCharDisposition");
    return 0;
}

// Swapping the two monsters gives the same 0, as does passing one monster twice.
INT32 NotBuiltCombatServices::MonsterVsMonsterDisposition(MonsterInfoEntry*, MonsterInfoEntry*)
{
    ReportNotBuilt("Combat.MonsterVsMonsterDisposition");
    return 0;
}

// In contrast to GetCharActionTarget the bytes are not cleared: the target buffer keeps its old
// contents.
void NotBuiltCombatServices::InitTarget(UINT8*)
{
    ReportNotBuilt("Combat.InitTarget");
}

bool NotBuiltCombatServices::SourceIsCharacter(const UINT8*, bool)
{
    ReportNotBuilt("Combat.SourceIsCharacter");
    return false;
}

// By these two answers the source is neither a character nor a monster. Ask them before
// SourceCharacter and SourceMonsterID, whose 0 gives no such warning.
bool NotBuiltCombatServices::SourceIsMonster(const UINT8*, bool)
{
    ReportNotBuilt("Combat.SourceIsMonster");
    return false;
}

INT32 NotBuiltCombatServices::SourceCharacter(const UINT8*)
{
    ReportNotBuilt("Combat.SourceCharacter");
    return 0;
}

UINT32 NotBuiltCombatServices::SourceMonsterID(const UINT8*)
{
    ReportNotBuilt("Combat.SourceMonsterID");
    return 0;
}

bool NotBuiltCombatServices::SourceIsIndirect(const UINT8*)
{
    ReportNotBuilt("Combat.SourceIsIndirect");
    return false;
}

// The kill is added to no tally; the call count under this name is its one trace.
void NotBuiltCombatServices::CombatRecordKill(UINT32)
{
    ReportNotBuilt("Combat.CombatRecordKill");
}

void NotBuiltCombatServices::AddCharStandingOnMonster(MonsterInfoEntry*, INT32, UINT32)
{
    ReportNotBuilt("Combat.AddCharStandingOnMonster");
}

void NotBuiltCombatServices::AddCharDamageOnMonster(MonsterInfoEntry*, INT32, UINT32)
{
    ReportNotBuilt("Combat.AddCharDamageOnMonster");
}

void NotBuiltCombatServices::MonsterSpecialFinished(MonsterInfoEntry*)
{
    ReportNotBuilt("Combat.MonsterSpecialFinished");
}

void NotBuiltCombatServices::ClearMonsterSleepFlag(MonsterInfoEntry*)
{
    ReportNotBuilt("Combat.ClearMonsterSleepFlag");
}

void NotBuiltCombatServices::MonsterCombatSpellEffectTurnStep(MonsterInfoEntry*)
{
    ReportNotBuilt("Combat.MonsterCombatSpellEffectTurnStep");
}

void NotBuiltCombatServices::AgeMonsterCombatEffects(MonsterInfoEntry*, UINT32)
{
    ReportNotBuilt("Combat.AgeMonsterCombatEffects");
}

void NotBuiltCombatServices::UpdateAllMonstersLOSAndLOF(MonsterInfoEntry*, INT32, INT32)
{
    ReportNotBuilt("Combat.UpdateAllMonstersLOSAndLOF");
}

void NotBuiltCombatServices::DoMonsterRTAI(MonsterInfoEntry*, INT32)
{
    ReportNotBuilt("Combat.DoMonsterRTAI");
}

bool NotBuiltCombatServices::CombatHoldsPartyMove()
{
    ReportNotBuilt("Combat.CombatHoldsPartyMove");
    return false;
}

void NotBuiltCombatServices::SpellCastingDone()
{
    ReportNotBuilt("Combat.SpellCastingDone");
}

// FactionActive answers false beside this 0, so look at the standing after that test.
INT32 NotBuiltCombatServices::FactionStanding(INT32)
{
    ReportNotBuilt("Combat.FactionStanding");
    return 0;
}

bool NotBuiltCombatServices::FactionActive(INT32)
{
    ReportNotBuilt("Combat.FactionActive");
    return false;
}

void NotBuiltCombatServices::SetFactionFlag(UINT32, UINT8)
{
    ReportNotBuilt("Combat.SetFactionFlag");
}

// FactionStanding does not move: an adjustment by 10 leaves it at 0.
void NotBuiltCombatServices::AdjustFaction(INT32, INT32, INT32, INT32)
{
    ReportNotBuilt("Combat.AdjustFaction");
}

// The input does not come through unscaled: DifficultyScale(100, 1) gives 0, not 100.
INT32 NotBuiltCombatServices::DifficultyScale(INT32, INT32)
{
    ReportNotBuilt("Combat.DifficultyScale");
    return 0;
}

INT32 NotBuiltCombatServices::GetTargetingMode()
{
    ReportNotBuilt("Combat.GetTargetingMode");
    return 0;
}

void NotBuiltCombatServices::TargetCursorPoint(INT32)
{
    ReportNotBuilt("Combat.TargetCursorPoint");
}

void NotBuiltCombatServices::UpdateCursorTargetPreview()
{
    ReportNotBuilt("Combat.UpdateCursorTargetPreview");
}

// Needs no preview before it, as UpdateCursorTargetPreview sets none up.
void NotBuiltCombatServices::ClearCursorTargetPreview()
{
    ReportNotBuilt("Combat.ClearCursorTargetPreview");
}

// By a chance of 0 the missile is not deflected; the record passed in is not read.
INT32 NotBuiltCombatServices::MissileDeflectionChance(const UINT8*)
{
    ReportNotBuilt("Combat.MissileDeflectionChance");
    return 0;
}

// The missile is neither freed nor marked as having hit, so whoever holds it goes on holding it.
void NotBuiltCombatServices::ResolveMissileHit(Missile*, bool)
{
    ReportNotBuilt("Combat.ResolveMissileHit");
}

void NotBuiltCombatServices::SpellMissileHit(Missile*)
{
    ReportNotBuilt("Combat.SpellMissileHit");
}

// Ends nothing: the combat queries of this class answer the same before and after, whatever the
// flag.
void NotBuiltCombatServices::EndCombat(bool)
{
    ReportNotBuilt("Combat.EndCombat");
}

void NotBuiltCombatServices::ClearCombatMusicCooldown()
{
    ReportNotBuilt("Combat.ClearCombatMusicCooldown");
}

void NotBuiltCombatServices::PointCastSpell(UINT32, UINT32, const float*)
{
    ReportNotBuilt("Combat.PointCastSpell");
}

// A range of 0 with the flag on or off, so by this answer the monster reaches nobody at a
// distance.
INT32 NotBuiltCombatServices::MonsterMaxAttackRange(MonsterInfoEntry*, bool)
{
    ReportNotBuilt("Combat.MonsterMaxAttackRange");
    return 0;
}

const UINT8* NotBuiltCombatServices::MonsterTypeImmunityRow(UINT32)
{
    ReportNotBuilt("Combat.MonsterTypeImmunityRow");
    return nullptr;
}

// Text number 0 for whatever pair is passed, so two conditions cannot be told apart by their text.
UINT32 NotBuiltCombatServices::ConditionTextNumber(UINT32, UINT32)
{
    ReportNotBuilt("Combat.ConditionTextNumber");
    return 0;
}

// The byte buffer is not filled in; a later reader of it would meet the caller's old bytes.
void NotBuiltCombatServices::SetSourceMonster(MonsterInfoEntry*, UINT8*)
{
    ReportNotBuilt("Combat.SetSourceMonster");
}

INT32 NotBuiltCombatServices::MonsterActionAttack(MonsterInfoEntry*)
{
    ReportNotBuilt("Combat.MonsterActionAttack");
    return 0;
}

// The 16-bit argument is not examined, so the mode 0 returned need not be one that it allows.
INT32 NotBuiltCombatServices::ChooseAttackMode(UINT16)
{
    ReportNotBuilt("Combat.ChooseAttackMode");
    return 0;
}

INT32 NotBuiltCombatServices::CalcMonsterToHit(MonsterInfoEntry*, const UINT8*, INT32, INT32)
{
    ReportNotBuilt("Combat.CalcMonsterToHit");
    return 0;
}

// No missile is created, so the result must be tested before it is used as one. The three byte
// records are read-only inputs and stay the caller's.
Missile* NotBuiltCombatServices::FireMissileSourceToTarget(INT32, const UINT8*, const UINT8*,
                                                           const UINT8*, bool, INT32, INT32)
{
    ReportNotBuilt("Combat.FireMissileSourceToTarget");
    return nullptr;
}

// No spell is pending and neither number is written, so they must not be passed on to
// MonsterStartSpell then.
bool NotBuiltCombatServices::MonsterPendingSpell(MonsterInfoEntry*, UINT32*, UINT32*)
{
    ReportNotBuilt("Combat.MonsterPendingSpell");
    return false;
}

INT32 NotBuiltCombatServices::MonsterStartSpell(MonsterInfoEntry*, UINT32, UINT32)
{
    ReportNotBuilt("Combat.MonsterStartSpell");
    return 0;
}

// Keeps no pointer to the missile, so its lifetime does not depend on this call.
void NotBuiltCombatServices::SpellCastCollectMissile(Missile*)
{
    ReportNotBuilt("Combat.SpellCastCollectMissile");
}

// Differs from PointCastSpell by the byte record it takes, and is counted apart from it.
void NotBuiltCombatServices::CastSpellAtPoint(UINT32, UINT32, const UINT8*, const float*)
{
    ReportNotBuilt("Combat.CastSpellAtPoint");
}

// The two numbers are not checked, so a wrong index looks the same as a right one: no palette.
UINT16* NotBuiltInterfaceServices::GetVideoObjectPalette(UINT32, UINT32)
{
    ReportNotBuilt("Interface.GetVideoObjectPalette");
    return nullptr;
}

void NotBuiltInterfaceServices::SetDialogDefaults(INT32, UINT32, UINT32, UINT32)
{
    ReportNotBuilt("Interface.SetDialogDefaults");
}

// No tables are made, so EnableTableRegion and DisableTableRegion have nothing to switch and
// FreeRegionTables nothing to free.
void NotBuiltInterfaceServices::InitRegionTables()
{
    ReportNotBuilt("Interface.InitRegionTables");
}

void NotBuiltInterfaceServices::FreeRegionTables()
{
    ReportNotBuilt("Interface.FreeRegionTables");
}

void NotBuiltInterfaceServices::RestoreCursor()
{
    ReportNotBuilt("Interface.RestoreCursor");
}

// The number is dropped and no cache is made, so SetItemCursor and ItemCursorCacheDestroy do not
// depend on this call.
void NotBuiltInterfaceServices::ItemCursorCacheCreate(UINT32)
{
    ReportNotBuilt("Interface.ItemCursorCacheCreate");
}

void NotBuiltInterfaceServices::ItemCursorCacheDestroy()
{
    ReportNotBuilt("Interface.ItemCursorCacheDestroy");
}

void NotBuiltInterfaceServices::SetItemCursor()
{
    ReportNotBuilt("Interface.SetItemCursor");
}

void NotBuiltInterfaceServices::ClearItemCursor()
{
    ReportNotBuilt("Interface.ClearItemCursor");
}

// The text is neither shown nor kept; the caller may free it as soon as the call returns.
void NotBuiltInterfaceServices::ShowScreenMessage(const char16_t*)
{
    ReportNotBuilt("Interface.ShowScreenMessage");
}

void NotBuiltInterfaceServices::FlagCharDisplayDirty(INT32)
{
    ReportNotBuilt("Interface.FlagCharDisplayDirty");
}

void NotBuiltInterfaceServices::UpdateInterfaceFrame()
{
    ReportNotBuilt("Interface.UpdateInterfaceFrame");
}

// Both results are left unwritten with false, so a layout must not use them untested.
bool NotBuiltInterfaceServices::LabelMeasure(const char16_t*, INT32, INT32, INT32, INT32*, INT32*)
{
    ReportNotBuilt("Interface.LabelMeasure");
    return false;
}

// The byte buffer is not drawn into: if it is shown in spite of the false, what it held before
// appears.
bool NotBuiltInterfaceServices::LabelRenderText(const char16_t*, INT32, INT32, INT32, UINT8*,
                                                UINT32, INT32, INT32)
{
    ReportNotBuilt("Interface.LabelRenderText");
    return false;
}

void NotBuiltInterfaceServices::ChestDialogOpen(ITEM_STRUCT*)
{
    ReportNotBuilt("Interface.ChestDialogOpen");
}

// The function for the closing is dropped with its context and not called, so work left to it does
// not happen.
void NotBuiltInterfaceServices::ChestDialogOpenForOwner(ITEM_STRUCT*, ChestOwnerClosed, void*)
{
    ReportNotBuilt("Interface.ChestDialogOpenForOwner");
}

void NotBuiltInterfaceServices::EnableTableRegion(UINT32, bool)
{
    ReportNotBuilt("Interface.EnableTableRegion");
}

void NotBuiltInterfaceServices::DisableTableRegion(UINT32)
{
    ReportNotBuilt("Interface.DisableTableRegion");
}

// No dialog is created. dvListBoxAddItem and dvListBoxSetSelection do not dereference the null, so
// a sequence of create, add and select runs through.
CDialog* NotBuiltInterfaceServices::dvListBoxCreate(const char16_t*, INT32, INT32, INT32, INT32,
                                                    const char*)
{
    ReportNotBuilt("Interface.dvListBoxCreate");
    return nullptr;
}

// 0 for each item added, so these numbers must not be used to tell items apart.
INT32 NotBuiltInterfaceServices::dvListBoxAddItem(CDialog*, const char16_t*, INT32)
{
    ReportNotBuilt("Interface.dvListBoxAddItem");
    return 0;
}

void NotBuiltInterfaceServices::dvListBoxSetSelection(CDialog*, INT32)
{
    ReportNotBuilt("Interface.dvListBoxSetSelection");
}

void NotBuiltInterfaceServices::SetCurrentCursor(INT32)
{
    ReportNotBuilt("Interface.SetCurrentCursor");
}

void NotBuiltMainScreenServices::MGSTextBoxFreeAll()
{
    ReportNotBuilt("MainScreen.MGSTextBoxFreeAll");
}

void NotBuiltMainScreenServices::MGSResetState()
{
    ReportNotBuilt("MainScreen.MGSResetState");
}

void NotBuiltMainScreenServices::MGSTextBoxLineTimesToRemaining()
{
    ReportNotBuilt("MainScreen.MGSTextBoxLineTimesToRemaining");
}

// The reverse of MGSTextBoxLineTimesToRemaining. As neither converts a time, calling them as a
// pair or singly leaves the lines alike.
void NotBuiltMainScreenServices::MGSTextBoxLineTimesToClock()
{
    ReportNotBuilt("MainScreen.MGSTextBoxLineTimesToClock");
}

// The text is not copied. A palette outside 0 to 15 is not refused, and neither the buffer -1 nor
// the width -1 is resolved.
void NotBuiltMainScreenServices::MGSTextBoxAddMessage(UINT32, const char16_t*, INT32, INT32, bool)
{
    ReportNotBuilt("MainScreen.MGSTextBoxAddMessage");
}

// Does not go through MGSTextBoxAddMessage: the message is counted once, under this name.
void NotBuiltMainScreenServices::MGSCharacterMessage(INT32, const char16_t*)
{
    ReportNotBuilt("MainScreen.MGSCharacterMessage");
}

// There is no last message to repeat, as MGSTextBoxAddMessage stores none.
void NotBuiltMainScreenServices::MGSTextBoxPopupLastMessage(INT32)
{
    ReportNotBuilt("MainScreen.MGSTextBoxPopupLastMessage");
}

// Turning appending on has no effect on later MGSTextBoxAppend calls, which drop their text either
// way.
void NotBuiltMainScreenServices::MGSTextBoxSetAppend(bool, INT32)
{
    ReportNotBuilt("MainScreen.MGSTextBoxSetAppend");
}

void NotBuiltMainScreenServices::MGSTextBoxAppend(const char16_t*, INT32)
{
    ReportNotBuilt("MainScreen.MGSTextBoxAppend");
}

// Opens no dialog, so MGSHasModalDialog is false right after it.
void NotBuiltMainScreenServices::MGSMessageDialog(const char16_t*, UINT32)
{
    ReportNotBuilt("MainScreen.MGSMessageDialog");
}

// Bits are not merged: setting 0x1 and then 0x2 does not leave 0x3 waiting.
void NotBuiltMainScreenServices::MGSSetDirty(UINT32)
{
    ReportNotBuilt("MainScreen.MGSSetDirty");
}

bool NotBuiltMainScreenServices::MGSRedrawHeld()
{
    ReportNotBuilt("MainScreen.MGSRedrawHeld");
    return false;
}

// The question is asked in the negative, so false reads as a subscreen being open, although
// MGSHasModalDialog answers false as well.
bool NotBuiltMainScreenServices::MGSNoSubscreenOpen()
{
    ReportNotBuilt("MainScreen.MGSNoSubscreenOpen");
    return false;
}

bool NotBuiltMainScreenServices::MGSHasModalDialog()
{
    ReportNotBuilt("MainScreen.MGSHasModalDialog");
    return false;
}

void NotBuiltMainScreenServices::MGSUpdatePortraitRegions()
{
    ReportNotBuilt("MainScreen.MGSUpdatePortraitRegions");
}

void NotBuiltMainScreenServices::MGSRefreshPortraits()
{
    ReportNotBuilt("MainScreen.MGSRefreshPortraits");
}

void NotBuiltMainScreenServices::MGSShowPortraitDamage(INT32, UINT32)
{
    ReportNotBuilt("MainScreen.MGSShowPortraitDamage");
}

void NotBuiltMainScreenServices::MGSPortraitSpell(INT32, INT32, bool, INT32)
{
    ReportNotBuilt("MainScreen.MGSPortraitSpell");
}

void NotBuiltMainScreenServices::MGSRebuildSubmenu()
{
    ReportNotBuilt("MainScreen.MGSRebuildSubmenu");
}

// A caller that closes the submenu just when it is open does not reach MGSCloseSubmenu.
bool NotBuiltMainScreenServices::MGSSubmenuOpen()
{
    ReportNotBuilt("MainScreen.MGSSubmenuOpen");
    return false;
}

void NotBuiltMainScreenServices::MGSCloseSubmenu()
{
    ReportNotBuilt("MainScreen.MGSCloseSubmenu");
}

void NotBuiltMainScreenServices::MGSRefreshLevelUpButtons()
{
    ReportNotBuilt("MainScreen.MGSRefreshLevelUpButtons");
}

void NotBuiltMainScreenServices::MGSRefreshCombatPanel(INT32)
{
    ReportNotBuilt("MainScreen.MGSRefreshCombatPanel");
}

void NotBuiltMainScreenServices::MGSSetInfoCharacter(INT32)
{
    ReportNotBuilt("MainScreen.MGSSetInfoCharacter");
}

// Not running, while MGSWorldPaused is false as well. Both answers are fixed, so neither follows
// from the other.
bool NotBuiltMainScreenServices::MGSWorldRunning()
{
    ReportNotBuilt("MainScreen.MGSWorldRunning");
    return false;
}

void NotBuiltMainScreenServices::MGSPauseWorld()
{
    ReportNotBuilt("MainScreen.MGSPauseWorld");
}

void NotBuiltMainScreenServices::MGSResumeWorld()
{
    ReportNotBuilt("MainScreen.MGSResumeWorld");
}

// False is the parser's failure, and no map is made: MGSGetKeyMap goes on returning null, so
// callers must test that pointer.
bool NotBuiltMainScreenServices::MGSLoadKeyboardMap()
{
    ReportNotBuilt("MainScreen.MGSLoadKeyboardMap");
    return false;
}

KeyMap* NotBuiltMainScreenServices::MGSGetKeyMap()
{
    ReportNotBuilt("MainScreen.MGSGetKeyMap");
    return nullptr;
}

void NotBuiltMainScreenServices::MGSClearHoveredItem(INT32)
{
    ReportNotBuilt("MainScreen.MGSClearHoveredItem");
}

bool NotBuiltMainScreenServices::GameTurnsHeld()
{
    ReportNotBuilt("MainScreen.GameTurnsHeld");
    return false;
}

bool NotBuiltMainScreenServices::MGSWorldPaused()
{
    ReportNotBuilt("MainScreen.MGSWorldPaused");
    return false;
}

void NotBuiltMainScreenServices::MGSDisableButtons()
{
    ReportNotBuilt("MainScreen.MGSDisableButtons");
}

void NotBuiltMainScreenServices::MGSEnableButtons()
{
    ReportNotBuilt("MainScreen.MGSEnableButtons");
}

void NotBuiltMainScreenServices::MGSBuildTimeFade()
{
    ReportNotBuilt("MainScreen.MGSBuildTimeFade");
}

void NotBuiltMainScreenServices::MGSToggleTimeFade()
{
    ReportNotBuilt("MainScreen.MGSToggleTimeFade");
}

// Not finished, whether the fade was built and started or not; a wait for true on this call alone
// would not end.
bool NotBuiltMainScreenServices::MGSTimeFadeDone()
{
    ReportNotBuilt("MainScreen.MGSTimeFadeDone");
    return false;
}

void NotBuiltMainScreenServices::MGSReleaseRestOverlays()
{
    ReportNotBuilt("MainScreen.MGSReleaseRestOverlays");
}

void NotBuiltMainScreenServices::MGSRedrawMonsterGroups()
{
    ReportNotBuilt("MainScreen.MGSRedrawMonsterGroups");
}

void NotBuiltMainScreenServices::MGSRefreshMonsterDisplay(MonsterInfoEntry*)
{
    ReportNotBuilt("MainScreen.MGSRefreshMonsterDisplay");
}

void NotBuiltMainScreenServices::MGSResetHoveredMonster()
{
    ReportNotBuilt("MainScreen.MGSResetHoveredMonster");
}

bool NotBuiltMainScreenServices::MGSDeveloperMode()
{
    ReportNotBuilt("MainScreen.MGSDeveloperMode");
    return false;
}

// Layout 0 is neither 1 nor 2, the two values that narrow the party camera's upward view, so the
// view is not narrowed.
INT32 NotBuiltMainScreenServices::MGSInterfaceLayout()
{
    ReportNotBuilt("MainScreen.MGSInterfaceLayout");
    return 0;
}

void NotBuiltMainScreenServices::MGSRequestTargetUpdate()
{
    ReportNotBuilt("MainScreen.MGSRequestTargetUpdate");
}

void NotBuiltMainScreenServices::MGSClearHoverTargets()
{
    ReportNotBuilt("MainScreen.MGSClearHoverTargets");
}

// The use does not count as handled: the interface gives false when the other of the two panels is
// open or pending. The trigger is not fired from here.
bool NotBuiltMainScreenServices::OpenLockPanel(Trigger*)
{
    ReportNotBuilt("MainScreen.OpenLockPanel");
    return false;
}

// Answers like OpenLockPanel, so a caller that tries the two in turn gets false from both.
bool NotBuiltMainScreenServices::OpenTrapPanel(Trigger*)
{
    ReportNotBuilt("MainScreen.OpenTrapPanel");
    return false;
}

// The power is not checked against 0 to 7, and with the reverse flag no trap is set off.
void NotBuiltMainScreenServices::LockSpellHook(INT32, INT32, bool)
{
    ReportNotBuilt("MainScreen.LockSpellHook");
}

void NotBuiltMainScreenServices::KnockKnockHook(INT32, INT32, bool)
{
    ReportNotBuilt("MainScreen.KnockKnockHook");
}

// The flag is not stored, so the screen does not count as busy on its account.
void NotBuiltMainScreenServices::SetPendingChest(bool)
{
    ReportNotBuilt("MainScreen.SetPendingChest");
}

// No change is queued: the party stays in its level, and a later request has no earlier one to
// replace.
void NotBuiltMainScreenServices::RequestLevelChange(INT32, INT32, UINT8)
{
    ReportNotBuilt("MainScreen.RequestLevelChange");
}

// With false the dialog still belongs to the caller, which must delete it; dropping the pointer
// here would leak it.
bool NotBuiltMainScreenServices::MGSSetModalDialog(CDialog*)
{
    ReportNotBuilt("MainScreen.MGSSetModalDialog");
    return false;
}

void NotBuiltMainScreenServices::MGSShowItemInfo(const PCItem*, INT32)
{
    ReportNotBuilt("MainScreen.MGSShowItemInfo");
}

// The member is not selected and nobody is asked, so the queued action is still without a target
// when the call returns.
void NotBuiltMainScreenServices::MGSChooseActionTarget(INT32)
{
    ReportNotBuilt("MainScreen.MGSChooseActionTarget");
}

// 0 stands for no spell, so a target search has no spell to go by.
UINT32 NotBuiltMainScreenServices::SpellConsidered()
{
    ReportNotBuilt("MainScreen.SpellConsidered");
    return 0;
}

void NotBuiltMainScreenServices::MGSMonsterMessage(UINT32, const char16_t*)
{
    ReportNotBuilt("MainScreen.MGSMonsterMessage");
}

// The stop is excluded: 3 and 7 mean the characters 3 to 6. The span is not checked, so an empty
// one with equal ends passes too.
void NotBuiltMainScreenServices::MGSTextBoxColourSpan(UINT32, UINT32, UINT32, INT32)
{
    ReportNotBuilt("MainScreen.MGSTextBoxColourSpan");
}

void NotBuiltMainScreenServices::MGSRebuildFormationRim()
{
    ReportNotBuilt("MainScreen.MGSRebuildFormationRim");
}

void NotBuiltMainScreenServices::MGSRadarMapCreate()
{
    ReportNotBuilt("MainScreen.MGSRadarMapCreate");
}

void NotBuiltMainScreenServices::RefreshRadarRange()
{
    ReportNotBuilt("MainScreen.RefreshRadarRange");
}

void NotBuiltMainScreenServices::MGSRotateViewCone()
{
    ReportNotBuilt("MainScreen.MGSRotateViewCone");
}

// The panel does not open. Closing it, refreshing its buttons and setting its percentage may still
// follow, as those calls do not look for it.
bool NotBuiltMainScreenServices::MGSOpenPartyMovementPanel()
{
    ReportNotBuilt("MainScreen.MGSOpenPartyMovementPanel");
    return false;
}

void NotBuiltMainScreenServices::MGSClosePartyMovementPanel()
{
    ReportNotBuilt("MainScreen.MGSClosePartyMovementPanel");
}

void NotBuiltMainScreenServices::MGSRefreshMovementButtons()
{
    ReportNotBuilt("MainScreen.MGSRefreshMovementButtons");
}

// The percentage is not clamped to 0..100, and no redraw follows.
void NotBuiltMainScreenServices::MGSSetPartyMovementPercent(INT32)
{
    ReportNotBuilt("MainScreen.MGSSetPartyMovementPercent");
}

void NotBuiltMainScreenServices::MGSSetFinishMoveEnabled(bool)
{
    ReportNotBuilt("MainScreen.MGSSetFinishMoveEnabled");
}

void NotBuiltMainScreenServices::MGSFatiguePartyForDistances(float, float)
{
    ReportNotBuilt("MainScreen.MGSFatiguePartyForDistances");
}

void NotBuiltMainScreenServices::MGSInvalidateSpellIcons()
{
    ReportNotBuilt("MainScreen.MGSInvalidateSpellIcons");
}

// The number is not kept, so a later message for buffer -1, the current one, is not directed by
// it.
void NotBuiltMainScreenServices::MGSTextBoxSelectBuffer(INT32)
{
    ReportNotBuilt("MainScreen.MGSTextBoxSelectBuffer");
}

void NotBuiltMainScreenServices::MGSTextBoxClear(INT32)
{
    ReportNotBuilt("MainScreen.MGSTextBoxClear");
}

// No panel closes, and with the keep flag none is noted for reopening at the next Load.
void NotBuiltMainScreenServices::MGSCloseSubpanel(bool)
{
    ReportNotBuilt("MainScreen.MGSCloseSubpanel");
}

void NotBuiltMainScreenServices::MGSRedrawAll()
{
    ReportNotBuilt("MainScreen.MGSRedrawAll");
}

void NotBuiltMainScreenServices::MGSClearCombatSpellIcons()
{
    ReportNotBuilt("MainScreen.MGSClearCombatSpellIcons");
}

bool NotBuiltMainScreenServices::MGSIsCurrent()
{
    ReportNotBuilt("MainScreen.MGSIsCurrent");
    return false;
}

// False even after PlayPCQuote, so code that waits for the current quote to end moves on at once.
bool NotBuiltConversationServices::IsQuotePlaying()
{
    ReportNotBuilt("Conversation.IsQuotePlaying");
    return false;
}

void NotBuiltConversationServices::EndCurrentQuote()
{
    ReportNotBuilt("Conversation.EndCurrentQuote");
}

// The data behind the untyped pointer is not copied, so the caller may reuse its buffer; no action
// waits in a queue.
void NotBuiltConversationServices::QueueScriptAction(UINT32, const char16_t*, const void*, UINT32)
{
    ReportNotBuilt("Conversation.QueueScriptAction");
}

// Takes the same argument types as QueueScriptAction but has its own name, so the two are counted
// apart.
void NotBuiltConversationServices::QueueScriptCommandData(UINT32, const char16_t*, const void*,
                                                          UINT32)
{
    ReportNotBuilt("Conversation.QueueScriptCommandData");
}

void NotBuiltConversationServices::PlayPCQuote(PCRecord*, INT32, INT32, INT32, UINT32)
{
    ReportNotBuilt("Conversation.PlayPCQuote");
}

void NotBuiltConversationServices::SpeechReaction(INT32, UINT32, UINT32)
{
    ReportNotBuilt("Conversation.SpeechReaction");
}

void NotBuiltConversationServices::SetPortraitExpression(INT32, INT32)
{
    ReportNotBuilt("Conversation.SetPortraitExpression");
}

// 0 even after SetPortraitExpression gave the slot another expression.
INT32 NotBuiltConversationServices::PortraitExpression(INT32)
{
    ReportNotBuilt("Conversation.PortraitExpression");
    return 0;
}

// No quote holds a pointer to the record here, so a character removed without this call leaves
// none behind.
void NotBuiltConversationServices::DropCharacterQuotes(PCRecord*)
{
    ReportNotBuilt("Conversation.DropCharacterQuotes");
}

void NotBuiltConversationServices::ClearQuoteKindFlag(INT32, UINT32)
{
    ReportNotBuilt("Conversation.ClearQuoteKindFlag");
}

void NotBuiltConversationServices::QueuePositionedQuote(INT32, INT32, const float*)
{
    ReportNotBuilt("Conversation.QueuePositionedQuote");
}

void NotBuiltConversationServices::PlayRandomPCQuote(INT32)
{
    ReportNotBuilt("Conversation.PlayRandomPCQuote");
}

void NotBuiltConversationServices::QueueScriptCommand(UINT32, UINT32)
{
    ReportNotBuilt("Conversation.QueueScriptCommand");
}

void NotBuiltConversationServices::UnlockPlayerInput()
{
    ReportNotBuilt("Conversation.UnlockPlayerInput");
}

// The text buffer is not even terminated on false; set its first character to 0 beforehand if it
// is used regardless.
bool NotBuiltConversationServices::ReadMSGString(const char*, INT32, char16_t*, UINT32)
{
    ReportNotBuilt("Conversation.ReadMSGString");
    return false;
}

void NotBuiltConversationServices::QueueScriptText(const char16_t*)
{
    ReportNotBuilt("Conversation.QueueScriptText");
}

void NotBuiltConversationServices::StopPlayingQuotes()
{
    ReportNotBuilt("Conversation.StopPlayingQuotes");
}

void NotBuiltConversationServices::ShowNPCQuoteBox(INT32, const char16_t*)
{
    ReportNotBuilt("Conversation.ShowNPCQuoteBox");
}

bool NotBuiltConversationServices::IsConversationOpen()
{
    ReportNotBuilt("Conversation.IsConversationOpen");
    return false;
}

// False after BeginNPCInteractionNow too, as that call starts no interaction.
bool NotBuiltConversationServices::IsNPCInteractionActive()
{
    ReportNotBuilt("Conversation.IsNPCInteractionActive");
    return false;
}

// False after LockPlayerInput too, so a caller that asks here lets the input through.
bool NotBuiltConversationServices::IsPlayerInputLocked()
{
    ReportNotBuilt("Conversation.IsPlayerInputLocked");
    return false;
}

// Attaches no script to the node, so there is none for FreeNPCScript to release.
bool NotBuiltConversationServices::LoadNPCScript(NPCNode*)
{
    ReportNotBuilt("Conversation.LoadNPCScript");
    return false;
}

void NotBuiltConversationServices::FreeNPCScript(NPCScript*)
{
    ReportNotBuilt("Conversation.FreeNPCScript");
}

void NotBuiltConversationServices::ResetNPCScripts()
{
    ReportNotBuilt("Conversation.ResetNPCScripts");
}

void NotBuiltConversationServices::ResetNPCInteraction()
{
    ReportNotBuilt("Conversation.ResetNPCInteraction");
}

void NotBuiltConversationServices::RestockNPCMerchant(NPCNode*)
{
    ReportNotBuilt("Conversation.RestockNPCMerchant");
}

void NotBuiltConversationServices::AddMerchantStockItem(UINT32, INT32, UINT32)
{
    ReportNotBuilt("Conversation.AddMerchantStockItem");
}

void NotBuiltConversationServices::SetStoryRestartFlag()
{
    ReportNotBuilt("Conversation.SetStoryRestartFlag");
}

void NotBuiltConversationServices::QueueScriptNode(INT32)
{
    ReportNotBuilt("Conversation.QueueScriptNode");
}

// Refuses without keeping the request: the node and the item are not held for a later attempt, so
// the caller has to ask again.
bool NotBuiltConversationServices::RequestNPCInteraction(NPCNode*, const PCItem*, INT32, INT32,
                                                         INT32)
{
    ReportNotBuilt("Conversation.RequestNPCInteraction");
    return false;
}

// Void, so unlike RequestNPCInteraction it cannot tell that no interaction began;
// IsNPCInteractionActive can.
void NotBuiltConversationServices::BeginNPCInteractionNow(NPCNode*, const Vector3*, INT32, INT32,
                                                          INT32)
{
    ReportNotBuilt("Conversation.BeginNPCInteractionNow");
}

void NotBuiltConversationServices::EndNPCInteraction()
{
    ReportNotBuilt("Conversation.EndNPCInteraction");
}

void NotBuiltConversationServices::LockPlayerInput()
{
    ReportNotBuilt("Conversation.LockPlayerInput");
}

void NotBuiltConversationServices::RunFactStoryRoutine(UINT32)
{
    ReportNotBuilt("Conversation.RunFactStoryRoutine");
}

bool NotBuiltConversationServices::CharacterChoiceOpen()
{
    ReportNotBuilt("Conversation.CharacterChoiceOpen");
    return false;
}

// There is no open choice to end, as CharacterChoiceOpen says, and the number passed goes nowhere.
void NotBuiltConversationServices::EndCharacterChoice(INT32)
{
    ReportNotBuilt("Conversation.EndCharacterChoice");
}

void NotBuiltConversationServices::AddNPCKeywords(const char16_t*, UINT32)
{
    ReportNotBuilt("Conversation.AddNPCKeywords");
}

INT32 NotBuiltConversationServices::PickQuoteSpeaker(INT32, INT32)
{
    ReportNotBuilt("Conversation.PickQuoteSpeaker");
    return 0;
}

// No speech was skipped, so the click is still free for the caller's own use.
bool NotBuiltConversationServices::SkipSpeechOnClick()
{
    ReportNotBuilt("Conversation.SkipSpeechOnClick");
    return false;
}

// A price of 0 for both values of the flag, with the item unread.
INT32 NotBuiltConversationServices::ItemTradePrice(const PCItem*, bool)
{
    ReportNotBuilt("Conversation.ItemTradePrice");
    return 0;
}

bool NotBuiltConversationServices::TryNPCInteraction(NPCNode*, const Vector3*, INT32, bool)
{
    ReportNotBuilt("Conversation.TryNPCInteraction");
    return false;
}

bool NotBuiltConversationServices::NPCConversationBusy(INT32)
{
    ReportNotBuilt("Conversation.NPCConversationBusy");
    return false;
}

void NotBuiltConversationServices::PlayPCReactionQuote(INT32, bool)
{
    ReportNotBuilt("Conversation.PlayPCReactionQuote");
}

void NotBuiltConversationServices::PlayOutOfRangeQuote(INT32)
{
    ReportNotBuilt("Conversation.PlayOutOfRangeQuote");
}

void NotBuiltConversationServices::PlayNoLineQuote(INT32)
{
    ReportNotBuilt("Conversation.PlayNoLineQuote");
}

// With 0 to pay, a comparison with the party's money succeeds even when it has none.
INT32 NotBuiltConversationServices::NPCPaymentPrice()
{
    ReportNotBuilt("Conversation.NPCPaymentPrice");
    return 0;
}

// The text buffer is left as it was, without a terminator, in the same way as in ReadMSGString.
bool NotBuiltConversationServices::PCQuoteText(PCRecord*, INT32, INT32, INT32, UINT32, char16_t*,
                                               UINT32)
{
    ReportNotBuilt("Conversation.PCQuoteText");
    return false;
}

void NotBuiltConversationServices::DrawPCPortrait(INT32, INT32, INT32, UINT32, bool, INT32)
{
    ReportNotBuilt("Conversation.DrawPCPortrait");
}

// The event is dropped and there is no answer, so the caller cannot learn here whether the key was
// used; MipeHandleKey does have one.
void NotBuiltConversationServices::NPCTalkHandleKey(const InputEvent&)
{
    ReportNotBuilt("Conversation.NPCTalkHandleKey");
}

bool NotBuiltConversationServices::NPCTalkKeywordListShown()
{
    ReportNotBuilt("Conversation.NPCTalkKeywordListShown");
    return false;
}

// False for both values of the flag, so the answer does not tell whether the panel is shown.
bool NotBuiltConversationServices::NPCTalkShowSidePanel(bool)
{
    ReportNotBuilt("Conversation.NPCTalkShowSidePanel");
    return false;
}

bool NotBuiltConversationServices::NPCTalkIsInBackground()
{
    ReportNotBuilt("Conversation.NPCTalkIsInBackground");
    return false;
}

void NotBuiltConversationServices::SkipNPCSpeech(INT32)
{
    ReportNotBuilt("Conversation.SkipNPCSpeech");
}

// No speech is in progress, before or after SkipNPCSpeech.
bool NotBuiltConversationServices::NPCSpeechInProgress()
{
    ReportNotBuilt("Conversation.NPCSpeechInProgress");
    return false;
}

void NotBuiltConversationServices::SuspendNPCInteraction()
{
    ReportNotBuilt("Conversation.SuspendNPCInteraction");
}

void NotBuiltConversationServices::RepeatSelectedQuote()
{
    ReportNotBuilt("Conversation.RepeatSelectedQuote");
}

void NotBuiltConversationServices::WriteNPCScriptReport()
{
    ReportNotBuilt("Conversation.WriteNPCScriptReport");
}

void NotBuiltConversationServices::ShowNPCMessage(const char16_t*, bool)
{
    ReportNotBuilt("Conversation.ShowNPCMessage");
}

void NotBuiltConversationServices::UpdatePartySpeech()
{
    ReportNotBuilt("Conversation.UpdatePartySpeech");
}

void NotBuiltConversationServices::RedrawPartySpeechBoxes()
{
    ReportNotBuilt("Conversation.RedrawPartySpeechBoxes");
}

void NotBuiltConversationServices::DrawNPCSpeechBox()
{
    ReportNotBuilt("Conversation.DrawNPCSpeechBox");
}

// Nothing is drawn at the place given, so what lay there before remains.
bool NotBuiltConversationServices::DrawPortraitFace(INT32, INT32, INT32, UINT32, INT32, bool)
{
    ReportNotBuilt("Conversation.DrawPortraitFace");
    return false;
}

// This false and the false of PCIsSpeaking for each slot do not add up to a speaker; both answers
// are fixed.
bool NotBuiltConversationServices::NoPCSpeaking()
{
    ReportNotBuilt("Conversation.NoPCSpeaking");
    return false;
}

bool NotBuiltConversationServices::PCIsSpeaking(INT32)
{
    ReportNotBuilt("Conversation.PCIsSpeaking");
    return false;
}

void NotBuiltConversationServices::IdleQuoteTick()
{
    ReportNotBuilt("Conversation.IdleQuoteTick");
}

// IdleQuoteTick sums up no idle time, so there is none to reset.
void NotBuiltConversationServices::ClearIdleQuoteState()
{
    ReportNotBuilt("Conversation.ClearIdleQuoteState");
}

void NotBuiltConversationServices::UpdateNPCInteraction()
{
    ReportNotBuilt("Conversation.UpdateNPCInteraction");
}

void NotBuiltConversationServices::NPCTalkDrawPanels(bool)
{
    ReportNotBuilt("Conversation.NPCTalkDrawPanels");
}

void NotBuiltConversationServices::NPCTalkCharacterChanged(INT32)
{
    ReportNotBuilt("Conversation.NPCTalkCharacterChanged");
}

bool NotBuiltConversationServices::NPCTalkPickPocket(INT32)
{
    ReportNotBuilt("Conversation.NPCTalkPickPocket");
    return false;
}

// SuspendNPCInteraction puts nothing aside, so there is no interaction to take up again.
void NotBuiltConversationServices::ResumeNPCInteraction()
{
    ReportNotBuilt("Conversation.ResumeNPCInteraction");
}

bool NotBuiltConversationServices::NPCTalkCharacterChosen(INT32)
{
    ReportNotBuilt("Conversation.NPCTalkCharacterChosen");
    return false;
}

bool NotBuiltConversationServices::NPCTalkCoversPortrait(INT32)
{
    ReportNotBuilt("Conversation.NPCTalkCoversPortrait");
    return false;
}

// Counted apart from ResumeNPCInteraction, whose name it begins with; no trade is held that could
// be kept.
void NotBuiltConversationServices::ResumeNPCInteractionKeepTrade()
{
    ReportNotBuilt("Conversation.ResumeNPCInteractionKeepTrade");
}

void NotBuiltConversationServices::SetNPCInteractionMode(INT32)
{
    ReportNotBuilt("Conversation.SetNPCInteractionMode");
}

NPCNode* NotBuiltConversationServices::NPCOfMonster(INT32)
{
    ReportNotBuilt("Conversation.NPCOfMonster");
    return nullptr;
}

// Passing this 0 on to NPCOfMonster gives null, so the two answers together name no partner.
INT32 NotBuiltConversationServices::InteractionMonster()
{
    ReportNotBuilt("Conversation.InteractionMonster");
    return 0;
}

void NotBuiltConversationServices::FallenMemberQuote()
{
    ReportNotBuilt("Conversation.FallenMemberQuote");
}

void NotBuiltConversationServices::FallenMembersQuote()
{
    ReportNotBuilt("Conversation.FallenMembersQuote");
}

void NotBuiltConversationServices::AnnounceCompanionAndBoundQuotes()
{
    ReportNotBuilt("Conversation.AnnounceCompanionAndBoundQuotes");
}

void NotBuiltConversationServices::LevelEntryEvents()
{
    ReportNotBuilt("Conversation.LevelEntryEvents");
}

void NotBuiltConversationServices::SetNPCDebugMode(bool)
{
    ReportNotBuilt("Conversation.SetNPCDebugMode");
}

// SetNPCDebugMode(true) does not switch this on.
bool NotBuiltConversationServices::NPCDebugMode()
{
    ReportNotBuilt("Conversation.NPCDebugMode");
    return false;
}

void NotBuiltFrontEndServices::CGSEnableSkill(UINT32)
{
    ReportNotBuilt("FrontEnd.CGSEnableSkill");
}

INT32 NotBuiltFrontEndServices::PortraitFacing(INT32)
{
    ReportNotBuilt("FrontEnd.PortraitFacing");
    return 0;
}

// Enabling a skill is not remembered, so this may come without CGSEnableSkill before it.
void NotBuiltFrontEndServices::CGSDisableSkill(UINT32)
{
    ReportNotBuilt("FrontEnd.CGSDisableSkill");
}

void NotBuiltFrontEndServices::RCSShowMessage(const char16_t*)
{
    ReportNotBuilt("FrontEnd.RCSShowMessage");
}

void NotBuiltFrontEndServices::RCSSetDirty(UINT32)
{
    ReportNotBuilt("FrontEnd.RCSSetDirty");
}

// Logged at the first tick and counted at each one, so the count shows how often loading code let
// the screen step.
void NotBuiltFrontEndServices::LoadingScreenTick()
{
    ReportNotBuilt("FrontEnd.LoadingScreenTick");
}

void NotBuiltFrontEndServices::AutomapFrameHook()
{
    ReportNotBuilt("FrontEnd.AutomapFrameHook");
}

// A caller that asks first does not reach UpdateAutomap.
bool NotBuiltFrontEndServices::AutomapWantsUpdate(const Vector3&)
{
    ReportNotBuilt("FrontEnd.AutomapWantsUpdate");
    return false;
}

void NotBuiltFrontEndServices::UpdateAutomap()
{
    ReportNotBuilt("FrontEnd.UpdateAutomap");
}

void NotBuiltFrontEndServices::AutomapResetForLevel()
{
    ReportNotBuilt("FrontEnd.AutomapResetForLevel");
}

void NotBuiltFrontEndServices::StartEndGameSequence()
{
    ReportNotBuilt("FrontEnd.StartEndGameSequence");
}

// No fade starts, and the function for its end is not called, so a change of screen that hangs on
// it does not take place.
void NotBuiltFrontEndServices::StartScreenFade(bool, INT32, UINT32, ScreenFadeEnd, bool, bool)
{
    ReportNotBuilt("FrontEnd.StartScreenFade");
}

// False at the first call as at later ones, so it cannot mark the moment at which a fade ends.
bool NotBuiltFrontEndServices::UpdateScreenFade()
{
    ReportNotBuilt("FrontEnd.UpdateScreenFade");
    return false;
}

void NotBuiltFrontEndServices::StartPartyDeadSequence()
{
    ReportNotBuilt("FrontEnd.StartPartyDeadSequence");
}

void NotBuiltFrontEndServices::UpdateEndSequence()
{
    ReportNotBuilt("FrontEnd.UpdateEndSequence");
}

// Null, not the name passed to SetCurrentSaveName, as that call copies no text.
const char16_t* NotBuiltFrontEndServices::CurrentSaveName()
{
    ReportNotBuilt("FrontEnd.CurrentSaveName");
    return nullptr;
}

// The nodes are left unread, so the file position does not move past them.
bool NotBuiltFrontEndServices::ReadAutomapNodes(FileHandle)
{
    ReportNotBuilt("FrontEnd.ReadAutomapNodes");
    return false;
}

void NotBuiltFrontEndServices::SetCurrentSaveName(const char16_t*)
{
    ReportNotBuilt("FrontEnd.SetCurrentSaveName");
}

void NotBuiltFrontEndServices::SetMovieToPlay(INT32)
{
    ReportNotBuilt("FrontEnd.SetMovieToPlay");
}

// Builds nothing into the octree, and false says so; octree and path may be null, as neither is
// read.
bool NotBuiltCompilerServices::OctBuildLevel(Octree*, const char*)
{
    ReportNotBuilt("Compiler.OctBuildLevel");
    return false;
}

// The text itself reaches no output; the debug line of the first call carries the routine's name
// instead.
void NotBuiltCompilerServices::BuildScreenPrint(const char*)
{
    ReportNotBuilt("Compiler.BuildScreenPrint");
}

// Off before and after MipeToggle, which keeps no state to flip.
bool NotBuiltDevToolsServices::IsMipeActive()
{
    ReportNotBuilt("DevTools.IsMipeActive");
    return false;
}

void NotBuiltDevToolsServices::MipeToggle()
{
    ReportNotBuilt("DevTools.MipeToggle");
}

// The key was not taken, so it is free for the caller's own handling.
bool NotBuiltDevToolsServices::MipeHandleKey(const InputEvent&)
{
    ReportNotBuilt("DevTools.MipeHandleKey");
    return false;
}

bool NotBuiltDevToolsServices::MipeMouseEvent(UINT16, INT32, INT32)
{
    ReportNotBuilt("DevTools.MipeMouseEvent");
    return false;
}

void NotBuiltDevToolsServices::MipeMouseOver()
{
    ReportNotBuilt("DevTools.MipeMouseOver");
}

// A caller that asks this without looking at IsMipeActive first holds the world's input back.
bool NotBuiltDevToolsServices::MipeAllowsWorldInput()
{
    ReportNotBuilt("DevTools.MipeAllowsWorldInput");
    return false;
}

bool NotBuiltDevToolsServices::MipeFullKeyHandling()
{
    ReportNotBuilt("DevTools.MipeFullKeyHandling");
    return false;
}

bool NotBuiltDevToolsServices::MipeGeneratorNearCamera()
{
    ReportNotBuilt("DevTools.MipeGeneratorNearCamera");
    return false;
}

// The string is left as it is, not emptied, so text from an earlier line stays in it on false.
bool NotBuiltDevToolsServices::MipeAnimationLine(WideString*)
{
    ReportNotBuilt("DevTools.MipeAnimationLine");
    return false;
}

// False also after NotesRecorderStart, so a caller that asks first sends no keys to
// NotesRecorderKey.
bool NotBuiltDevToolsServices::NotesRecorderActive()
{
    ReportNotBuilt("DevTools.NotesRecorderActive");
    return false;
}

void NotBuiltDevToolsServices::NotesRecorderStart()
{
    ReportNotBuilt("DevTools.NotesRecorderStart");
}

UINT8 NotBuiltDevToolsServices::NotesRecorderKey(const InputEvent&)
{
    ReportNotBuilt("DevTools.NotesRecorderKey");
    return 0;
}

void NotBuiltDevToolsServices::NotesRecorderFinish()
{
    ReportNotBuilt("DevTools.NotesRecorderFinish");
}

// No dump is produced; a run leaves the report alone, as with the other dump routines below.
void NotBuiltDevToolsServices::TestDumpDir7DupItems()
{
    ReportNotBuilt("DevTools.TestDumpDir7DupItems");
}

void NotBuiltDevToolsServices::TestDumpMonsterXPAndLevel()
{
    ReportNotBuilt("DevTools.TestDumpMonsterXPAndLevel");
}

void NotBuiltDevToolsServices::TestDumpProfessionChangeLevels()
{
    ReportNotBuilt("DevTools.TestDumpProfessionChangeLevels");
}

void NotBuiltDevToolsServices::TestDumpMonsterTypeAndMLS()
{
    ReportNotBuilt("DevTools.TestDumpMonsterTypeAndMLS");
}

// Neither flag selects an output, so the four combinations end in the same report.
void NotBuiltDevToolsServices::PrintNewItemDatabase(bool, bool)
{
    ReportNotBuilt("DevTools.PrintNewItemDatabase");
}

// The item data is not altered, so running it twice, or before PrintNewItemDatabase, makes no
// difference.
void NotBuiltDevToolsServices::PatchItemDatabase()
{
    ReportNotBuilt("DevTools.PatchItemDatabase");
}

void NotBuiltDevToolsServices::PrintNewMonsterDatabase()
{
    ReportNotBuilt("DevTools.PrintNewMonsterDatabase");
}

void NotBuiltDevToolsServices::PatchMonsterDatabase()
{
    ReportNotBuilt("DevTools.PatchMonsterDatabase");
}

void NotBuiltDevToolsServices::PatchMonsterSpells()
{
    ReportNotBuilt("DevTools.PatchMonsterSpells");
}

void NotBuiltDevToolsServices::PatchItemSpells()
{
    ReportNotBuilt("DevTools.PatchItemSpells");
}

void NotBuiltDevToolsServices::TestDumpRetiredSpellItems()
{
    ReportNotBuilt("DevTools.TestDumpRetiredSpellItems");
}

void NotBuiltDevToolsServices::TestDumpMonstersMet()
{
    ReportNotBuilt("DevTools.TestDumpMonstersMet");
}

// No character file is written, so existing ones are not replaced.
void NotBuiltDevToolsServices::TestExportAllChars()
{
    ReportNotBuilt("DevTools.TestExportAllChars");
}

// The party's records are not changed, so there is nothing to undo after the test.
void NotBuiltDevToolsServices::TestAfflictParty()
{
    ReportNotBuilt("DevTools.TestAfflictParty");
}

void NotBuiltDevToolsServices::PrintItemPopulation()
{
    ReportNotBuilt("DevTools.PrintItemPopulation");
}

// No missile is made, and the two numbers are not checked, so they may name a monster that does
// not exist.
void NotBuiltDevToolsServices::TestFireMissileAtMonster(INT32, INT32)
{
    ReportNotBuilt("DevTools.TestFireMissileAtMonster");
}

void NotBuiltDevToolsServices::TestFireMissileAtCharacter(INT32, INT32)
{
    ReportNotBuilt("DevTools.TestFireMissileAtCharacter");
}

// Sizes stay as they are; MonsterRadius and MonsterScale answer 0.0f before and after.
void NotBuiltDevToolsServices::UpdateMonsterSizes()
{
    ReportNotBuilt("DevTools.UpdateMonsterSizes");
}
