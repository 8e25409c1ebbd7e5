#include "render/RenderServicesImpl.h"

#include "services/NotBuilt.h"

#include "game/Chunk.h"
#include "render/Quality.h"
#include "render/Video2.h"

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

bool RenderServicesImpl::WriteQualitySwitches(CChunkFile& file)
{
    return file.IsOpen() && WriteQualitySettings(file.GetFile());
}

bool RenderServicesImpl::ReadQualitySwitches(CChunkFile& file)
{
    // The block is read straight from the file; a chunk too short to hold it
    // must not let the read run on into the next chunk.
    constexpr UINT32 BLOCK_SIZE = 4 + QUALITY_COUNT;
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

void RenderServicesImpl::EnableCameraLight(bool)
{
    ReportNotBuilt("Render.EnableCameraLight");
}

void RenderServicesImpl::SetCameraLightFlags(UINT32)
{
    ReportNotBuilt("Render.SetCameraLightFlags");
}

void RenderServicesImpl::GetMouseFractions(float*, float*)
{
    ReportNotBuilt("Render.GetMouseFractions");
}

void RenderServicesImpl::GetGDCameraRotation(float*)
{
    ReportNotBuilt("Render.GetGDCameraRotation");
}

bool RenderServicesImpl::FindFreeSpot(float*, float)
{
    ReportNotBuilt("Render.FindFreeSpot");
    return false;
}

void RenderServicesImpl::AddItemToWorld(ItemRep*)
{
    ReportNotBuilt("Render.AddItemToWorld");
}

void RenderServicesImpl::RemoveItemFromWorld(ItemRep*)
{
    ReportNotBuilt("Render.RemoveItemFromWorld");
}

bool RenderServicesImpl::TraceSegmentMidpoint(const float*, const float*, const float*)
{
    ReportNotBuilt("Render.TraceSegmentMidpoint");
    return false;
}

void RenderServicesImpl::GetWorldCameraPosition(float*)
{
    ReportNotBuilt("Render.GetWorldCameraPosition");
}

bool RenderServicesImpl::GetSunPosition(float*)
{
    ReportNotBuilt("Render.GetSunPosition");
    return false;
}

void RenderServicesImpl::SetNodeLighting(void*, float)
{
    ReportNotBuilt("Render.SetNodeLighting");
}

bool RenderServicesImpl::IsDayClockRunning()
{
    ReportNotBuilt("Render.IsDayClockRunning");
    return false;
}

void RenderServicesImpl::SetDayClockRate(float)
{
    ReportNotBuilt("Render.SetDayClockRate");
}

float RenderServicesImpl::GetDayClockRate()
{
    ReportNotBuilt("Render.GetDayClockRate");
    return 0.0f;
}

void RenderServicesImpl::TurnCameraToPoint(const float*, bool, bool)
{
    ReportNotBuilt("Render.TurnCameraToPoint");
}

bool RenderServicesImpl::GetObjectPosition(void*, float*)
{
    ReportNotBuilt("Render.GetObjectPosition");
    return false;
}

void RenderServicesImpl::RefreshSkyForTime()
{
    ReportNotBuilt("Render.RefreshSkyForTime");
}

void RenderServicesImpl::RefreshLightForTime()
{
    ReportNotBuilt("Render.RefreshLightForTime");
}

void RenderServicesImpl::SetFullScreenOverlayOnTop(INT32)
{
    ReportNotBuilt("Render.SetFullScreenOverlayOnTop");
}

void RenderServicesImpl::SetOverlayRendererSwitch(INT32)
{
    ReportNotBuilt("Render.SetOverlayRendererSwitch");
}

void RenderServicesImpl::TurnCameraToMonster(MonsterInfoEntry*)
{
    ReportNotBuilt("Render.TurnCameraToMonster");
}

void RenderServicesImpl::AddWorldMonster(Monster*)
{
    ReportNotBuilt("Render.AddWorldMonster");
}

void RenderServicesImpl::RemoveWorldMonster(Monster*)
{
    ReportNotBuilt("Render.RemoveWorldMonster");
}
