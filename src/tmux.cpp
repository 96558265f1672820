#include "tmux.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "process.h"

namespace tmux {

namespace {

// What a pane runs: the client, and after a failure of its own a line that
// says so and a wait for Enter, as the launcher does. The command comes as
// arguments, never as shell text.
const char kPaneScript[] =
    "if command -v \"$1\" >/dev/null 2>&1; then"
    " \"$@\"; s=$?; [ \"$s\" -eq 255 ] || exit \"$s\";"
    " printf 'Connection failed: %s exited with status 255.\\n' \"$1\";"
    " else printf 'Cannot start %s: No such file or directory\\n' \"$1\"; fi;"
    " printf 'Press Enter to close this window.\\n'; read -r _";

// Runs tmux with args, away from the terminal, and gives what it printed.
// Returns "" when it succeeded, else why not.
std::string Run(const std::vector<std::string>& args, std::string* out)
{
    std::vector<std::string> argv = {"tmux"};
    argv.insert(argv.end(), args.begin(), args.end());
    int pipes[2];
    if (pipe2(pipes, O_CLOEXEC) != 0)
        return std::string("Cannot start tmux: ") + std::strerror(errno);
    const int none = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int err = 0;
    const pid_t pid = process::Start(argv, none, pipes[1], pipes[1], &err);
    if (none >= 0)
        close(none);
    close(pipes[1]);
    std::string said;
    if (pid > 0) {
        char buf[4096];
        ssize_t n;
        while ((n = read(pipes[0], buf, sizeof buf)) != 0) {
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            said.append(buf, static_cast<std::size_t>(n));
        }
    }
    close(pipes[0]);
    if (pid <= 0)
        return std::string("Cannot start tmux: ") + std::strerror(err);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        if (out)
            *out = said.substr(0, said.find('\n'));
        return std::string();
    }
    const std::string first = said.substr(0, said.find('\n'));
    return "tmux: " + (first.empty() ? std::string("failed") : first);
}

// The arguments of new-window or split-window after the options: the pane's
// environment and command.
void AppendPane(std::vector<std::string>& args, const std::vector<std::string>& cmd)
{
    // The pane finds the client where the launcher would.
    if (const char* path = std::getenv("PATH")) {
        args.push_back("-e");
        args.push_back(std::string("PATH=") + path);
    }
    args.push_back("sh");
    args.push_back("-c");
    args.push_back(kPaneScript);
    args.push_back("gatewrangler");
    args.insert(args.end(), cmd.begin(), cmd.end());
}

} // namespace

bool Inside()
{
    const char* inside = std::getenv("TMUX");
    int error = 0;
    return inside && *inside && !process::Find("tmux", &error).empty();
}

std::string OpenWindow(const std::string& name, const std::vector<std::string>& cmd)
{
    std::vector<std::string> args = {"new-window", "-d", "-n", name};
    AppendPane(args, cmd);
    return Run(args, nullptr);
}

std::string OpenPanes(const std::string& name, const std::vector<std::vector<std::string>>& cmds)
{
    if (cmds.empty())
        return std::string();
    std::vector<std::string> args = {"new-window", "-d", "-P", "-F", "#{window_id}", "-n", name};
    AppendPane(args, cmds[0]);
    std::string window;
    std::string why = Run(args, &window);
    if (!why.empty())
        return why;
    for (std::size_t i = 1; i < cmds.size(); ++i) {
        std::vector<std::string> split = {"split-window", "-d", "-t", window};
        AppendPane(split, cmds[i]);
        // Tiled after every pane, so that the next one finds room.
        if (!(why = Run(split, nullptr)).empty() ||
            !(why = Run({"select-layout", "-t", window, "tiled"}, nullptr)).empty())
            return why;
    }
    if (cmds.size() == 1 && !(why = Run({"select-layout", "-t", window, "tiled"}, nullptr)).empty())
        return why;
    return Run({"set-window-option", "-t", window, "synchronize-panes", "on"}, nullptr);
}

} // namespace tmux
