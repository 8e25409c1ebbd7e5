/*
 * Queues samples at the back in Push and takes them from the front in whole frames, so reading
 * order is pushing order. Read and Skip both count as reading. Frames pushed therefore equal
 * frames read, plus dropped, plus still queued.
 */
#include "audio/SoundFeed.h"

#include <algorithm>

SoundFeed::SoundFeed(int iChannels, size_t uiMaxFrames)
    : m_iChannels(std::clamp(iChannels, 1, 2)), m_uiMaxFrames(std::max<size_t>(uiMaxFrames, 1))
{
}

void SoundFeed::Push(const int16_t* pFrames, size_t uiFrames)
{
    if (m_fEnded || pFrames == nullptr || uiFrames == 0)
        return;
    const size_t uiChannels = static_cast<size_t>(m_iChannels);
    m_samples.insert(m_samples.end(), pFrames, pFrames + uiFrames * uiChannels);
    m_uiPushed += uiFrames;
    const size_t uiQueued = QueuedFrames();
    if (uiQueued > m_uiMaxFrames)
    {
        // With a limit of 100 frames, 90 queued and 30 pushed make 120, so the oldest 20 go.
        // m_uiPushed still counts all 30, and m_uiDropped takes the 20.
        const size_t uiExcess = uiQueued - m_uiMaxFrames;
        m_samples.erase(m_samples.begin(),
                        m_samples.begin() + static_cast<std::ptrdiff_t>(uiExcess * uiChannels));
        m_uiDropped += uiExcess;
    }
}

size_t SoundFeed::Read(int16_t* pOut, size_t uiFrames)
{
    const size_t uiTaken = std::min(uiFrames, QueuedFrames());
    const auto itEnd =
        m_samples.begin() + static_cast<std::ptrdiff_t>(uiTaken * static_cast<size_t>(m_iChannels));
    std::copy(m_samples.begin(), itEnd, pOut);
    m_samples.erase(m_samples.begin(), itEnd);
    m_uiRead += uiTaken;
    return uiTaken;
}

size_t SoundFeed::Skip(size_t uiFrames)
{
    const size_t uiTaken = std::min(uiFrames, QueuedFrames());
    m_samples.erase(m_samples.begin(),
                    m_samples.begin() +
                        static_cast<std::ptrdiff_t>(uiTaken * static_cast<size_t>(m_iChannels)));
    m_uiRead += uiTaken;
    return uiTaken;
}
