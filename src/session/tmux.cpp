#include "tmux.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string_view>

#include "process.h"
#include "text.h"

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

// What a pane runs first: tmux's own TMUX and TMUX_PANE, which name the
// new pane, and otherwise the launcher's environment alone, as Enter's
// client has it. The launcher's variables come as the arguments before
// the pane script.
const char kEnvironmentScript[] = "exec env -i \"TMUX=$TMUX\" \"TMUX_PANE=$TMUX_PANE\" \"$@\"";

// What the first pane of T runs until it is known that all panes fit.
const char kPlaceholder[] = "read -r _";

// tmux's smallest pane, in cells each way.
constexpr long kPaneMinimum = 1;

// tmux ends a command at an argument that ends with ";", and reads "\;"
// there as the ";" itself.
std::string Argument(std::string arg)
{
    if (!arg.empty() && arg.back() == ';')
        arg.insert(arg.size() - 1, 1, '\\');
    return arg;
}

// A name for tmux, which expands formats in names: "##" is its "#".
std::string Escaped(const std::string& name)
{
    std::string out;
    for (char c : name) {
        out += c;
        if (c == '#')
            out += '#';
    }
    return out;
}

// A window name as the list shows it.
std::string Literal(const std::string& name)
{
    return Escaped(text::Visible(name));
}

// Runs tmux with args, away from the terminal, and gives what it printed.
// Returns "" when it succeeded, else why not.
std::string Run(const std::vector<std::string>& args, std::string* out)
{
    std::vector<std::string> argv = {"tmux"};
    for (const std::string& arg : args)
        argv.push_back(Argument(arg));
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
    process::Wait(pid, &status);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        if (out)
            *out = said.substr(0, said.find('\n'));
        return std::string();
    }
    const std::string first = said.substr(0, said.find('\n'));
    return "tmux: " + (first.empty() ? std::string("failed") : first);
}

// The arguments of new-window, split-window or respawn-pane after the
// options: the pane's command, with the launcher's environment.
void AppendPane(std::vector<std::string>& args, const std::vector<std::string>& cmd)
{
    args.insert(args.end(), {"sh", "-c", kEnvironmentScript, "gatewrangler"});
    for (char** entry = environ; *entry; ++entry) {
        // env would take an entry without a name, or without "=", for
        // the command.
        const char* eq = std::strchr(*entry, '=');
        if (!eq || eq == *entry)
            continue;
        const std::string_view name(*entry, static_cast<std::size_t>(eq - *entry));
        if (name != "TMUX" && name != "TMUX_PANE")
            args.emplace_back(*entry);
    }
    args.insert(args.end(), {"sh", "-c", kPaneScript, "gatewrangler"});
    args.insert(args.end(), cmd.begin(), cmd.end());
}

// tmux's tiled layout: rows and columns grow in turn until they hold all
// panes; the cells of a row or column share its length less the borders
// between them, and the last one takes what is left over.
struct t_grid {
    long rows;
    long columns;
};

t_grid Tiled(std::size_t panes)
{
    t_grid grid = {1, 1};
    while (static_cast<std::size_t>(grid.rows * grid.columns) < panes) {
        ++grid.rows;
        if (static_cast<std::size_t>(grid.rows * grid.columns) < panes)
            ++grid.columns;
    }
    return grid;
}

long Cell(long length, long cells)
{
    return (length - (cells - 1)) / cells;
}

// Whether the tiles of so many panes are no smaller than tmux's smallest
// pane; else tmux makes the window bigger than the screen.
bool Tiles(int width, int height, std::size_t panes)
{
    const t_grid grid = Tiled(panes);
    return Cell(height, grid.rows) >= kPaneMinimum && Cell(width, grid.columns) >= kPaneMinimum;
}

struct t_size {
    long width;
    long height;
};

// The last of so many tiled panes: in the last row, which is the tallest,
// and the widest of its row.
t_size LastPane(int width, int height, std::size_t panes)
{
    const t_grid grid = Tiled(panes);
    const long inRow = static_cast<long>(panes) - (grid.rows - 1) * grid.columns;
    t_size last;
    last.height = height - (grid.rows - 1) * (Cell(height, grid.rows) + 1);
    last.width = inRow == 1 || grid.columns == 1 ? width : width - (inRow - 1) * (Cell(width, grid.columns) + 1);
    return last;
}

// Room for two panes and the border between them.
bool Splits(long length)
{
    return length >= 2 * kPaneMinimum + 1;
}

// How many of count panes, each split from the last and tiled again, a
// window of width x height holds.
std::size_t PanesThatFit(int width, int height, std::size_t count)
{
    std::size_t panes = 1;
    while (panes < count) {
        const t_size last = LastPane(width, height, panes);
        if (!(Splits(last.height) || Splits(last.width)) || !Tiles(width, height, panes + 1))
            break;
        ++panes;
    }
    return panes;
}

} // namespace

std::string Unavailable()
{
    const char* inside = std::getenv("TMUX");
    if (!inside || !*inside)
        return "Not in tmux";
    int error = 0;
    if (process::Find("tmux", &error).empty())
        return "tmux not found on PATH";
    return std::string();
}

std::string OpenWindow(const std::string& name, const std::vector<std::string>& cmd)
{
    std::vector<std::string> args = {"new-window", "-d", "-n", Literal(name)};
    AppendPane(args, cmd);
    return Run(args, nullptr);
}

std::string OpenPanes(const std::string& name, const std::vector<std::vector<std::string>>& cmds)
{
    if (cmds.empty())
        return std::string();
    // The size of a new window is tmux's to choose: the window is made
    // first, with a pane that only waits.
    std::string made;
    std::string why = Run({"new-window", "-d", "-P", "-F", "#{window_id} #{pane_id} #{window_width} #{window_height}",
                           "-n", Literal(name), "sh", "-c", kPlaceholder},
                          &made);
    if (!why.empty())
        return why;
    std::istringstream in(made);
    std::string window, pane;
    int width = 0, height = 0;
    in >> window >> pane >> width >> height;
    if (!in)
        why = "tmux: failed";
    else if (const std::size_t fit = PanesThatFit(width, height, cmds.size()); fit < cmds.size())
        why = "Only " + std::to_string(fit) + " of " + std::to_string(cmds.size()) + " panes fit";
    if (why.empty()) {
        std::vector<std::string> first = {"respawn-pane", "-k", "-t", pane};
        AppendPane(first, cmds[0]);
        why = Run(first, nullptr);
    }
    // Each pane is split from the last one, which tiled leaves the biggest,
    // and tmux puts the new pane after it: the panes keep their order.
    std::string last = pane;
    for (std::size_t i = 1; why.empty() && i < cmds.size(); ++i) {
        const bool tall = Splits(LastPane(width, height, i).height);
        std::vector<std::string> split = {"split-window", "-d", tall ? "-v" : "-h", "-P", "-F", "#{pane_id}",
                                          "-t", last};
        AppendPane(split, cmds[i]);
        why = Run(split, &last);
        if (why.empty())
            why = Run({"select-layout", "-t", window, "tiled"}, nullptr);
    }
    if (why.empty())
        why = Run({"set-window-option", "-t", window, "synchronize-panes", "on"}, nullptr);
    // Half the hosts, or panes that do not type together, are no use; the
    // marks stay for another try.
    if (!why.empty() && !window.empty())
        Run({"kill-window", "-t", window}, nullptr);
    return why;
}

t_renamed RenameOwnWindow(const std::string& name)
{
    t_renamed renamed;
    const char* pane = std::getenv("TMUX_PANE");
    if (!pane || !*pane)
        return renamed;
    // A tmux that cannot be started fails the first Run, which renames nothing.
    std::string said;
    // The name last: it may hold the separator.
    if (!Run({"display-message", "-p", "-t", pane, "#{window_id}\t#{automatic-rename}\t#{allow-rename}\t#{window_name}"},
             &said)
             .empty())
        return renamed;
    std::size_t tabs[3];
    std::size_t at = 0;
    for (std::size_t& tab : tabs) {
        tab = said.find('\t', at);
        if (tab == std::string::npos)
            return renamed;
        at = tab + 1;
    }
    // A user who lets no program rename windows gets none renamed.
    if (said.compare(tabs[1] + 1, tabs[2] - tabs[1] - 1, "1") != 0)
        return renamed;
    renamed.window = said.substr(0, tabs[0]);
    renamed.automatic = said.compare(tabs[0] + 1, tabs[1] - tabs[0] - 1, "1") == 0;
    renamed.oldName = said.substr(tabs[2] + 1);
    std::string own;
    if (!Run({"show-options", "-w", "-v", "-t", renamed.window, "automatic-rename"}, &own).empty())
        return renamed;
    renamed.ownAutomatic = own.substr(0, own.find('\n'));
    renamed.done = Run({"rename-window", "-t", renamed.window, "--", Literal(name)}, nullptr).empty();
    return renamed;
}

void Restore(const t_renamed& renamed)
{
    if (!renamed.done)
        return;
    // A window that tmux named itself is named by it again once renaming
    // is its own again; any other gets its name back.
    if (!renamed.automatic)
        Run({"rename-window", "-t", renamed.window, "--", Escaped(renamed.oldName)}, nullptr);
    // Renaming set automatic-rename on the window itself: it goes back to
    // what the window had, the global value where it had none.
    if (renamed.ownAutomatic.empty())
        Run({"set-option", "-w", "-u", "-t", renamed.window, "automatic-rename"}, nullptr);
    else
        Run({"set-option", "-w", "-t", renamed.window, "automatic-rename", renamed.ownAutomatic}, nullptr);
}

} // namespace tmux
