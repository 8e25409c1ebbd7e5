/*
 * Counts elapsed milliseconds as banked ticks plus the current running spell. start() notes the
 * tick count, stop() adds the spell to the bank, and the getters derive ticks, user units or
 * milliseconds from the sum.
 */
#include "sr/srTimer.h"

#include <cmath>

#include "sr/srCore.h"

srTimer::srTimer(UINT32 initialUserTime, UINT32 initialTicks, int running)
    : m_uiInitialUserTime(initialUserTime), m_uiBankedTicks(initialTicks)
{
    if (running)
        start();
}

void srTimer::start()
{
    if (m_fRunning)
        return;
    m_uiStartTick = srGetTickCount();
    m_fRunning = true;
}

void srTimer::stop()
{
    if (!m_fRunning)
        return;
    // The 32-bit difference stays right across one counter wrap: from 0xFFFFFFF0 to 0x10 gives 32
    // ticks.
    m_uiBankedTicks += static_cast<UINT32>(srGetTickCount() - m_uiStartTick);
    m_fRunning = false;
}

UINT64 srTimer::getTicks() const
{
    UINT64 ticks = m_uiBankedTicks;
    if (m_fRunning)
        ticks += static_cast<UINT32>(srGetTickCount() - m_uiStartTick); // wraps cleanly
    return ticks;
}

void srTimer::setUserTimeResolution(double unitsPerSecond)
{
    UINT64 frequency = getCounterFrequency();
    // 60 units a second gives 60 / 1000 = 0.06 units a tick.
    m_dScale = frequency ? unitsPerSecond / static_cast<double>(frequency) : 1.0;
}

UINT32 srTimer::getUserTime() const
{
    // User time wraps at 2^32 like the tick count it comes from.
    const double dUser = static_cast<double>(getTicks()) * m_dScale;
    const double dWrapped = std::fmod(dUser, 4294967296.0);
    return m_uiInitialUserTime + static_cast<UINT32>(dWrapped >= 0.0 ? dWrapped : 0.0);
}

UINT32 srTimer::getMilliseconds() const
{
    return static_cast<UINT32>(getTicks() * 1000 / getCounterFrequency());
}
