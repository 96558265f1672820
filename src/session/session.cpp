#include "session.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "process.h"
#include "signals.h"
#include "title.h"

namespace session {

namespace {

volatile sig_atomic_t interrupted = 0;

void NoteInterrupt(int)
{
    interrupted = 1;
}

// Keeps a failure on the screen until the user has read it. Ctrl-C is an
// Enter here; a terminal that has gone ends the wait.
void WaitForEnter()
{
    std::fputs("Press Enter to return to the menu.\n", stdout);
    std::fflush(stdout);
    struct sigaction note = {}, old;
    note.sa_handler = NoteInterrupt;
    sigemptyset(&note.sa_mask);
    interrupted = 0;
    sigaction(SIGINT, &note, &old);
    for (;;) {
        char c;
        const ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n == 1 && c != '\n')
            continue;
        if (n < 0 && errno == EINTR && !interrupted && !signals::Ending())
            continue;
        break;
    }
    sigaction(SIGINT, &old, nullptr);
}

// Whether the child is stopped now, rather than stopped and resumed since.
bool StillStopped(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The state follows the command's name, which ends with the last ")".
    const std::size_t close = all.rfind(')');
    return close != std::string::npos && close + 2 < all.size() &&
           (all[close + 2] == 'T' || all[close + 2] == 't');
}

// Waits for the child to end. When it stops itself, the launcher stops
// too, so that the shell gets its terminal back; when the launcher goes on,
// the child goes on with it.
void WaitFor(pid_t pid, int* status)
{
    while (process::Wait(pid, status, true) && WIFSTOPPED(*status)) {
        // Stopped with us, by the terminal's Ctrl-Z, and resumed with us:
        // nothing to do. Stopped on its own: stop as well.
        if (StillStopped(pid)) {
            raise(SIGTSTP);
            kill(pid, SIGCONT);
        }
    }
}

// While the client runs and while its failure waits for Enter, Ctrl-C and
// Ctrl-\ are the client's, and Ctrl-Z stops the launcher with the client:
// the curses library's stop handler would repaint its screen over the
// client on resume.
class ClientSignals {
public:
    ClientSignals()
    {
        struct sigaction ignore = {}, fallback = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(SIGINT, &ignore, &int_);
        sigaction(SIGQUIT, &ignore, &quit_);
        sigaction(SIGTSTP, &fallback, &tstp_);
        sigset_t child;
        sigemptyset(&child);
        sigaddset(&child, SIGCHLD);
        sigprocmask(SIG_BLOCK, &child, &mask_);
    }
    ~ClientSignals()
    {
        sigprocmask(SIG_SETMASK, &mask_, nullptr);
        sigaction(SIGTSTP, &tstp_, nullptr);
        sigaction(SIGQUIT, &quit_, nullptr);
        sigaction(SIGINT, &int_, nullptr);
    }
    ClientSignals(const ClientSignals&) = delete;
    ClientSignals& operator=(const ClientSignals&) = delete;

    // The prompt after the client: Ctrl-C and Ctrl-\ act as in the menu.
    void Prompt()
    {
        sigaction(SIGINT, &int_, nullptr);
        sigaction(SIGQUIT, &quit_, nullptr);
    }

private:
    struct sigaction int_, quit_, tstp_;
    sigset_t mask_;
};

} // namespace

int Run(const t_program& program, const std::function<void()>& whileRunning)
{
    const std::vector<std::string>& cmd = program.argv;
    if (program.connection) {
        std::system("clear");
        std::system("echo Connecting to server...");
    }

    ClientSignals during;
    int err = 0;
    int status = 0;
    {
        const title::Session named(program.title);
        const pid_t pid = process::Start(cmd, -1, -1, -1, &err);
        if (pid > 0 && whileRunning)
            whileRunning();
        if (pid > 0)
            WaitFor(pid, &status);
    }

    // The client's own failures (unknown host, refused, denied) end with
    // 255; keep them readable. Any other status is the remote side's.
    const int exited = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    int shell = exited;
    if (err != 0)
        shell = err == ENOENT ? 127 : 126;
    else if (WIFSIGNALED(status))
        shell = 128 + WTERMSIG(status);
    const bool failed = err != 0 || (program.failures == Failures::STATUS_255 ? exited == 255 : exited != 0);
    if ((!failed && !program.keepOutput) || signals::Ending() ||
        (program.menuAfter && signals::TerminalGone(STDIN_FILENO)))
        return shell;
    const std::string name = program.name.empty() ? cmd[0] : program.name;
    if (err != 0)
        std::fprintf(program.menuAfter ? stdout : stderr, "Cannot start %s: %s%s\n", name.c_str(),
                     std::strerror(err), err == ENOENT ? " (not found on PATH)" : "");
    else if (failed && program.menuAfter && program.connection)
        std::fprintf(stdout, "Connection failed: %s exited with status %d.\n", name.c_str(), exited);
    else if (failed && program.menuAfter)
        std::fprintf(stdout, "%s exited with status %d.\n", name.c_str(), exited);
    if (program.menuAfter) {
        during.Prompt();
        WaitForEnter();
    }
    return shell;
}

void Refuse(const std::string& text)
{
    std::system("clear");
    std::printf("%s\n", text.c_str());
    ClientSignals during;
    during.Prompt();
    WaitForEnter();
}

} // namespace session
