#include "signals.h"

#include <poll.h>

#include <initializer_list>

namespace signals {

namespace {

volatile sig_atomic_t ending = 0;
sigset_t startMask;
sigset_t childDefaults;

void Note(int sig)
{
    if (ending == 0)
        ending = 128 + sig;
}

} // namespace

void Install()
{
    sigprocmask(SIG_SETMASK, nullptr, &startMask);
    sigemptyset(&childDefaults);
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction old;
        if (sig == SIGKILL || sig == SIGSTOP || sigaction(sig, nullptr, &old) != 0)
            continue;
        if (old.sa_handler != SIG_IGN)
            sigaddset(&childDefaults, sig);
    }
    // No SA_RESTART: a key read or a wait that a signal cuts short returns,
    // and the program sees that it is to end.
    struct sigaction note = {};
    note.sa_handler = Note;
    sigemptyset(&note.sa_mask);
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
        if (sigismember(&childDefaults, sig))
            sigaction(sig, &note, nullptr);
    }
}

int Ending()
{
    return ending;
}

void End(int status)
{
    if (ending == 0)
        ending = status;
}

bool TerminalGone(int fd)
{
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, 0) < 0 || (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0)
        return false;
    End(HANG_UP_STATUS);
    return true;
}

const sigset_t& StartMask()
{
    return startMask;
}

const sigset_t& ChildDefaults()
{
    return childDefaults;
}

} // namespace signals
