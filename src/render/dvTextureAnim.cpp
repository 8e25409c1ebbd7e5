#include "render/dvTextureAnim.h"

dvTextureAnim::~dvTextureAnim()
{
    for (srTexture*& pFrame : m_frames)
        srReleaseRef(pFrame);
}

void dvTextureAnim::copyFields(const dvTextureAnim& source)
{
    m_frames = source.m_frames;
    for (srTexture* pFrame : m_frames)
        if (pFrame)
            pFrame->addReference();
    m_iCurrent = source.m_iCurrent;
}

void dvTextureAnim::AddFrame(srTexture* pFrame)
{
    if (!pFrame || pFrame == this)
        return;
    pFrame->addReference();
    m_frames.push_back(pFrame);
}

srTexture* dvTextureAnim::GetFrame(INT32 i) const
{
    return i >= 0 && i < GetFrameCount() ? m_frames[static_cast<size_t>(i)] : nullptr;
}

void dvTextureAnim::SetCurrentFrame(INT32 i)
{
    if (i >= 0 && i < GetFrameCount())
        m_iCurrent = i;
}

UINT32 dvTextureAnim::getTextureFrameHandle()
{
    srTexture* pFrame = Current();
    return pFrame ? pFrame->getTextureFrameHandle() : 0;
}

void dvTextureAnim::getDimensions(INT32& width, INT32& height) const
{
    if (srTexture* pFrame = Current())
        pFrame->getDimensions(width, height);
    else
        width = height = 0;
}

void dvTextureAnim::getMipmapData(srMipmapRequest& request)
{
    if (srTexture* pFrame = Current())
        pFrame->getMipmapData(request);
}

void dvTextureAnim::getMipmapLevelPartial(srPartialRequest& request)
{
    if (srTexture* pFrame = Current())
        pFrame->getMipmapLevelPartial(request);
}

void dvTextureAnim::unloadImage()
{
    for (srTexture* pFrame : m_frames)
        pFrame->unloadImage();
    setFlags(SR_TEXTURE_NEEDS_PREPARE);
}

void dvTextureAnim::prepareImage()
{
    clearFlags(SR_TEXTURE_NEEDS_PREPARE);
    if (srTexture* pFrame = Current())
        if (pFrame->getFlags() & SR_TEXTURE_NEEDS_PREPARE)
            pFrame->prepareImage();
}
