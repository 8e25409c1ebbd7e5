#pragma once
// Waiting for a child process without losing the game's stop signals: a
// Ctrl+C, SIGTERM or closed terminal that arrives while the game waits ends
// the child (with its whole process group when it leads one) so that the
// wait ends too.

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <iterator>

inline constexpr int CHILD_STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// Installs the forwarding handlers for as long as it lives; the previous
// handling comes back afterwards.
class ChildStopSignals
{
  public:
    ChildStopSignals();
    ~ChildStopSignals();
    ChildStopSignals(const ChildStopSignals&) = delete;
    ChildStopSignals& operator=(const ChildStopSignals&) = delete;

    // The child to stop; with fGroup its process group. A signal that came
    // before the child was known is forwarded now.
    void Watch(pid_t pid, bool fGroup);
    // The child has ended: the old handling comes back; with fRaiseAgain a
    // signal that arrived meanwhile is raised again for it. Returns that
    // signal, 0 when none came.
    int Release(bool fRaiseAgain);

  private:
    void Restore();

    struct sigaction m_previous[std::size(CHILD_STOP_SIGNALS)] = {};
    bool m_fRestored = false;
};

// Runs pWork in a forked child that leads a process group of its own (so
// that whatever it starts ends with it) and waits for it. The child exits
// with pWork's result. Returns the child's exit status (-1 when it could not
// be started or was ended by a signal); *piStopSignal receives the stop
// signal that ended the wait, 0 when none did.
int RunInChildProcessGroup(int (*pWork)(void* pContext), void* pContext, int* piStopSignal);
