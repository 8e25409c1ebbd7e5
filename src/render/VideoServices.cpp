/*
 * Keeps one pointer to the installed services and falls back to a static default object while it
 * is null.
 */
#include "render/VideoServices.h"

#include "render/Quality.h"

namespace
{
VideoServices s_defaults;
VideoServices* s_pServices = nullptr;
} // namespace

bool VideoServices::Start3DWorld()
{
    QualityInit();
    return true;
}

void VideoServices::End3DWorld()
{
    QualityFree();
}

VideoServices& GetVideoServices()
{
    return s_pServices ? *s_pServices : s_defaults;
}

VideoServices* SetVideoServices(VideoServices* pServices)
{
    // Null here means the defaults were active, so handing the result back later restores the
    // earlier state.
    VideoServices* previous = s_pServices;
    s_pServices = pServices;
    return previous;
}
