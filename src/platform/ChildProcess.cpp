/*
 * Runs work in a forked child and waits for it, passing stop signals on to the child meanwhile.
 * The signal handler and the class share two file-level variables, so a second ChildStopSignals
 * alive at the same time would overwrite the first one's state. Construct it before fork, call
 * Watch once the pid is known and Release after the wait.
 */
#include "platform/ChildProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace
{
volatile sig_atomic_t s_iStopSignal = 0;
volatile pid_t s_childPid = 0; // negative: the child's process group

void ForwardStopSignal(int iSignal)
{
    // Recorded before the pid is read: a signal that finds no child yet is left for Watch to
    // forward.
    s_iStopSignal = iSignal;
    const pid_t pid = s_childPid;
    if (pid != 0)
        kill(pid, SIGTERM);
}

int WaitForChild(pid_t pid)
{
    int iStatus = 0;
    while (waitpid(pid, &iStatus, 0) < 0)
    {
        // A forwarded signal interrupts waitpid; waiting again still reaps the child.
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
}
} // namespace

ChildStopSignals::ChildStopSignals()
{
    s_iStopSignal = 0;
    s_childPid = 0;
    struct sigaction action
    {
    };
    action.sa_handler = ForwardStopSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(CHILD_STOP_SIGNALS); ++i)
        sigaction(CHILD_STOP_SIGNALS[i], &action, &m_previous[i]);
}

ChildStopSignals::~ChildStopSignals()
{
    Restore();
}

void ChildStopSignals::Watch(pid_t pid, bool fGroup)
{
    s_childPid = fGroup ? -pid : pid;
    if (s_iStopSignal != 0)
        kill(s_childPid, SIGTERM);
}

int ChildStopSignals::Release(bool fRaiseAgain)
{
    // The system may reuse a reaped pid, so the handler must stop aiming at it first.
    s_childPid = 0;
    Restore();
    const int iSignal = s_iStopSignal;
    if (fRaiseAgain && iSignal != 0)
        raise(iSignal);
    return iSignal;
}

void ChildStopSignals::Restore()
{
    if (m_fRestored)
        return;
    m_fRestored = true;
    for (size_t i = 0; i < std::size(CHILD_STOP_SIGNALS); ++i)
        sigaction(CHILD_STOP_SIGNALS[i], &m_previous[i], nullptr);
}

int RunInChildProcessGroup(int (*pWork)(void* pContext), void* pContext, int* piStopSignal)
{
    if (piStopSignal)
        *piStopSignal = 0;
    if (pWork == nullptr)
        return -1;
    ChildStopSignals stopSignals;
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
    {
        // The child ends on a stop signal, whatever handling it inherited.
        setpgid(0, 0);
        for (int iSignal : CHILD_STOP_SIGNALS)
            signal(iSignal, SIG_DFL);
        // _exit skips the exit handlers and stream buffers copied from the parent. Only the low
        // eight bits of the result survive: 256 arrives as 0.
        _exit(pWork(pContext));
    }
    // Set on both sides, so that the group exists before anyone signals it.
    setpgid(pid, pid);
    stopSignals.Watch(pid, true);
    const int iStatus = WaitForChild(pid);
    const int iSignal = stopSignals.Release(false);
    if (piStopSignal)
        *piStopSignal = iSignal;
    return iStatus;
}
