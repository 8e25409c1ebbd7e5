#pragma once
// Sound that the program hands over as it makes it (a movie's sound track):
// 16-bit interleaved frames queued in order and read out by the output. A
// feed that has run dry is not at its end until the program ends it.

#include <cstddef>
#include <cstdint>
#include <deque>

class SoundFeed
{
  public:
    // uiMaxFrames bounds what is queued: past it the oldest frames give way,
    // so that an output that has stopped reading does not make it grow.
    SoundFeed(int iChannels, size_t uiMaxFrames);

    int Channels() const { return m_iChannels; }
    // Queues the frames; ignored once the feed has ended.
    void Push(const int16_t* pFrames, size_t uiFrames);
    // Up to uiFrames of the queued frames; the number read (0 when dry).
    size_t Read(int16_t* pOut, size_t uiFrames);
    // Drops up to uiFrames queued frames unread (an output with no device).
    size_t Skip(size_t uiFrames);
    void End() { m_fEnded = true; }
    bool Ended() const { return m_fEnded; }
    // Ended and everything queued read.
    bool Drained() const { return m_fEnded && m_samples.empty(); }
    size_t QueuedFrames() const { return m_samples.size() / static_cast<size_t>(m_iChannels); }
    uint64_t FramesPushed() const { return m_uiPushed; }
    uint64_t FramesRead() const { return m_uiRead; }
    uint64_t FramesDropped() const { return m_uiDropped; }

  private:
    int m_iChannels;
    size_t m_uiMaxFrames;
    std::deque<int16_t> m_samples;
    uint64_t m_uiPushed = 0;
    uint64_t m_uiRead = 0;
    uint64_t m_uiDropped = 0;
    bool m_fEnded = false;
};
