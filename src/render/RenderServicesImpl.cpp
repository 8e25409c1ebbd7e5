#include "render/RenderServicesImpl.h"

#include "game/Chunk.h"
#include "render/Environment.h"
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
