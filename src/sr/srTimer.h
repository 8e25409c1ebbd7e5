#pragma once
// A timer over the library's milliseconds (srGetTickCount). It counts raw
// ticks (the counter, at getCounterFrequency ticks a second) from the moment it
// was started, stands still while stopped, and gives them in user units:
// user time = initial user time + running ticks x user-time scale.

#include "sr/srTypes.h"

class srTimer
{
  public:
    // The user time it starts at, the counter ticks already counted, and
    // whether it runs from the start.
    srTimer(UINT32 initialUserTime = 0, UINT32 initialTicks = 0, int running = 1);
    virtual ~srTimer() = default;

    // Ticks a second of the counter (1000: the counter is in milliseconds).
    static UINT64 getCounterFrequency() { return 1000; }

    void start();
    void stop();
    bool isRunning() const { return m_fRunning; }
    // Ticks counted while running.
    UINT64 getTicks() const;
    void setUserTimeScale(double scale) { m_dScale = scale; }
    double getUserTimeScale() const { return m_dScale; }
    // Sets the scale so that a second gives that many user units.
    void setUserTimeResolution(double unitsPerSecond);
    UINT32 getUserTime() const;
    // Milliseconds counted while running.
    UINT32 getMilliseconds() const;

  private:
    UINT32 m_uiInitialUserTime;
    UINT64 m_uiBankedTicks; // ticks of earlier running spells
    UINT32 m_uiStartTick = 0;
    bool m_fRunning = false;
    double m_dScale = 1.0;
};
