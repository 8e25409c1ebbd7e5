/*
 * Plays a list of frame textures as one texture by forwarding each device request to the current
 * frame. Asking for the frame handle runs UpdateFrame, which picks the frame by time or by chance,
 * with StepTimed turning a step count into a frame index. The data, size and prepare calls use the
 * frame already chosen and don't advance the animation. Every listed frame carries a reference,
 * taken when it is added or copied and released by the destructor.
 */
#include "render/dvTextureAnim.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/Clock.h"

namespace
{
dvTextureAnimDestroyHook s_pfnDestroyHook = nullptr;

// rand() / 32767: the chance value of the random kinds.
float RandomFraction()
{
    return static_cast<float>(GameRand()) / static_cast<float>(GAME_RAND_MAX);
}
} // namespace

void SetTextureAnimDestroyHook(dvTextureAnimDestroyHook hook)
{
    s_pfnDestroyHook = hook;
}

dvTextureAnim::dvTextureAnim() : m_uiStartTick(GetTickCount32())
{
    m_frames.reserve(5);
}

dvTextureAnim::~dvTextureAnim()
{
    if (s_pfnDestroyHook)
        s_pfnDestroyHook(this);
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
    m_iDirection = source.m_iDirection;
    m_ubMode = source.m_ubMode;
    m_uiStartFrame = source.m_uiStartFrame;
    m_flFramesPerSecond = source.m_flFramesPerSecond;
    m_uiStartTick = source.m_uiStartTick;
    m_iRandomKind = source.m_iRandomKind;
    m_flProbability = source.m_flProbability;
    m_fRunning = source.m_fRunning;
}

// Frames go through AddFrame, so the copy takes its own references. The current frame, direction
// and start tick aren't copied; they keep the values a new object gets.
dvTextureAnim* CopyTextureAnim(const dvTextureAnim* pSource)
{
    if (!pSource)
        return nullptr;
    dvTextureAnim* pCopy = new (std::nothrow) dvTextureAnim();
    if (!pCopy)
        return nullptr;
    pCopy->setName(pSource->getName());
    pCopy->m_ubMode = pSource->m_ubMode;
    pCopy->m_uiStartFrame = pSource->m_uiStartFrame;
    pCopy->m_flFramesPerSecond = pSource->m_flFramesPerSecond;
    pCopy->m_iRandomKind = pSource->m_iRandomKind;
    pCopy->m_flProbability = pSource->m_flProbability;
    pCopy->m_fRunning = pSource->m_fRunning;
    for (INT32 i = 0; i < pSource->GetFrameCount(); ++i)
        pCopy->AddFrame(pSource->GetFrame(i));
    return pCopy;
}

void dvTextureAnim::AddFrame(srTexture* pFrame)
{
    // A texture listed as its own frame would forward requests to itself without end. Refusing
    // null here lets unloadImage call each frame without a check.
    if (!pFrame || pFrame == this)
        return;
    pFrame->addReference();
    m_frames.push_back(pFrame);
}

srTexture* dvTextureAnim::GetFrame(INT32 i) const
{
    if (m_frames.empty())
        return nullptr;
    return i >= 0 && i < GetFrameCount() ? m_frames[static_cast<size_t>(i)] : m_frames.front();
}

void dvTextureAnim::SetCurrentFrame(INT32 i)
{
    if (i >= 0 && i < GetFrameCount())
        m_iCurrent = i;
}

// The index isn't checked here, because GetFrame falls back to the first frame for one outside the
// list.
void dvTextureAnim::Restart(INT32 iFrame)
{
    m_iCurrent = iFrame;
    m_uiStartTick = GetTickCount32();
}

bool dvTextureAnim::IsAtEnd() const
{
    return m_ubMode == DV_ANIM_ONCE && m_iCurrent == std::max(GetFrameCount() - 1, 0);
}

// k is the number of whole frame steps since the start tick. The list must not be empty, since k
// is divided by its length; UpdateFrame returns earlier in that case.
void dvTextureAnim::StepTimed(INT32 k, bool fRandomRun)
{
    INT32 n = GetFrameCount();
    switch (m_ubMode)
    {
    case DV_ANIM_LOOP:
        if (fRandomRun && k % n < m_iCurrent)
        {
            // The run has wrapped: it played every frame once.
            m_iCurrent = 0;
            m_fRunning = false;
        }
        else
            m_iCurrent = k % n;
        break;
    case DV_ANIM_PINGPONG:
        // Odd passes run backwards and show each end frame twice: with 3 frames, k = 0 to 5 gives
        // 0, 1, 2, 2, 1, 0. A random run ends when the next even pass begins, which a direction
        // still at -1 reveals.
        if ((k / n) % 2 == 1)
        {
            m_iDirection = -1;
            m_iCurrent = n - (k % n) - 1;
        }
        else if (fRandomRun && m_iDirection == -1)
            m_fRunning = false;
        else
        {
            m_iDirection = 1;
            m_iCurrent = k % n;
        }
        break;
    case DV_ANIM_ONCE:
        // Past the end the last frame stays: with 4 frames, k = 3 and any larger k both give frame
        // 3.
        if (k >= n)
        {
            if (fRandomRun)
                m_fRunning = false;
            m_iCurrent = std::max(n - 1, 0);
        }
        else
            m_iCurrent = k;
        break;
    default:
        break;
    }
}

void dvTextureAnim::UpdateFrame()
{
    if (m_ubMode == DV_ANIM_MANUAL)
        return;
    INT32 n = GetFrameCount();
    UINT32 uiNow = GetTickCount32();
    if (m_iRandomKind == DV_ANIM_RANDOM_FRAME)
    {
        // The chance is drawn anew on every call, so a higher call rate changes frames more often.
        // The default probability of -1 never passes.
        if (RandomFraction() < m_flProbability)
        {
            INT32 f = static_cast<INT32>(RandomFraction() * static_cast<float>(n));
            // A fraction of exactly 1 gives n, one past the last frame, and is turned into frame
            // 0.
            m_iCurrent = f >= n ? 0 : f;
        }
        return;
    }
    bool fRandomRun = m_iRandomKind == DV_ANIM_RANDOM_START;
    if (fRandomRun && !m_fRunning && RandomFraction() < m_flProbability)
    {
        m_fRunning = true;
        // Zero means that no pass has been played yet. A -1 left over from the previous ping-pong
        // run would make StepTimed stop the new run at once.
        m_iDirection = 0;
        m_iCurrent = 0;
        m_uiStartTick = uiNow;
    }
    if (n == 0 || (fRandomRun && !m_fRunning))
        return;
    // The unsigned difference stays right when the tick counter wraps. At 15 frames per second,
    // 250 ms gives 3.75, which is cut to step 3.
    double e = static_cast<double>(uiNow - m_uiStartTick) * m_flFramesPerSecond * 0.001;
    // A negative or huge rate must not overflow the frame arithmetic.
    if (!(e >= 0.0))
        e = 0.0;
    e = std::min(e, 2147483647.0);
    StepTimed(static_cast<INT32>(e), fRandomRun);
}

void dvTextureAnim::SetupDefaultValues()
{
    if (srTexture* pFirst = GetFrame(0))
    {
        INT32 w = 0, h = 0;
        pFirst->getDimensions(w, h);
        setDimensions(w, h);
    }
    else
        setDimensions(1, 1);
    clearFlags(SR_TEXTURE_NEEDS_PREPARE);
}

UINT32 dvTextureAnim::getTextureFrameHandle()
{
    UpdateFrame();
    srTexture* pFrame = Current();
    return pFrame ? pFrame->getTextureFrameHandle() : 0;
}

void dvTextureAnim::getDimensions(INT32& width, INT32& height) const
{
    if (srTexture* pFrame = Current())
        pFrame->getDimensions(width, height);
    else
        width = height = 1;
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
    // All frames are unloaded, not just the current one, since any of them may hold an image from
    // an earlier turn.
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
