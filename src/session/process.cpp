#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "signals.h"

namespace process {

std::string Find(const std::string& name, int* error)
{
    if (name.find('/') != std::string::npos)
        return name;
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/local/bin:/usr/bin:/bin");
    *error = ENOENT;
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string file = (dir.empty() ? "." : dir) + "/" + name;
        struct stat st;
        if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (access(file.c_str(), X_OK) == 0) {
            *error = 0;
            return file;
        }
        *error = EACCES;
    }
    return std::string();
}

pid_t Start(const std::vector<std::string>& argv, int in, int out, int err, int* error)
{
    *error = 0;
    const std::string file = Find(argv.at(0), error);
    if (file.empty())
        return -1;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The child says through this why its exec failed; a successful exec
    // closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        *error = errno;
        return -1;
    }
    // Not posix_spawn: it leaves the C library's own signals ignored in
    // the child, past its exec.
    const pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        const int fds[3] = {in, out, err};
        for (int target = 0; target < 3; ++target) {
            if (fds[target] >= 0 && fds[target] != target)
                dup2(fds[target], target);
        }
        // What the launcher ignores now but did not at its start goes back
        // to its default; what it catches does so by itself at the exec.
        for (int sig = 1; sig < NSIG; ++sig) {
            struct sigaction now;
            if (sigismember(&signals::ChildDefaults(), sig) == 1 && sigaction(sig, nullptr, &now) == 0 &&
                now.sa_handler == SIG_IGN)
                signal(sig, SIG_DFL);
        }
        sigprocmask(SIG_SETMASK, &signals::StartMask(), nullptr);
        execv(file.c_str(), args.data());
        const int why = errno;
        if (write(report[1], &why, sizeof why) < 0) {
            // Nothing is left to tell it with.
        }
        _exit(127);
    }
    close(report[1]);
    if (pid < 0) {
        *error = errno;
        close(report[0]);
        return -1;
    }
    int why = 0;
    ssize_t n;
    while ((n = read(report[0], &why, sizeof why)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (n == static_cast<ssize_t>(sizeof why)) {
        int status = 0;
        Wait(pid, &status);
        *error = why;
        return -1;
    }
    return pid;
}

bool Wait(pid_t pid, int* status, bool untraced)
{
    for (;;) {
        if (waitpid(pid, status, untraced ? WUNTRACED : 0) >= 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

} // namespace process
