#include "gatewrangler.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <unordered_map>

#include "addhostdialog.h"
#include "config.h"
#include "helpdialog.h"
#include "history.h"
#include "hostmenu.h"
#include "hoststore.h"
#include "process.h"
#include "signals.h"
#include "tmux.h"

Gatewrangler::Gatewrangler()
    : hostfile(""), userHostFile(""), helpFile(""), sshConfig(false)
{
}

Gatewrangler::~Gatewrangler() {}

void Gatewrangler::SetHostFile(const char* file)
{
    hostfile = file;
}

void Gatewrangler::SetUserHostFile(const char* file)
{
    userHostFile = file;
}

void Gatewrangler::SetHelpFile(const char* file)
{
    helpFile = file;
}

void Gatewrangler::SetSshConfig(std::vector<sshconfig::t_file> files, std::string configFile)
{
    sshConfig = true;
    sshFiles = std::move(files);
    sshConfigFile = std::move(configFile);
}

void Gatewrangler::SetHistory(const std::string& path)
{
    history = path.empty() ? nullptr : std::make_unique<History>(path);
}

void Gatewrangler::SetRecentFirst(bool recent)
{
    state.recentFirst = recent;
}

namespace {

void ReleaseLines(char** list, int size)
{
    for (int i = 0; i < size; ++i)
        delete[] list[i];
    delete[] list;
}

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
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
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
    for (;;) {
        if (waitpid(pid, status, WUNTRACED) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (!WIFSTOPPED(*status))
            return;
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

void Gatewrangler::Run()
{
    for (;;) {
        bool leave = false;
        {
            Config hosts;
            hosts.Initialize(hostfile);
            if (userHostFile[0] != '\0')
                hosts.AppendList(userHostFile);
            const bool listFull = static_cast<std::size_t>(hosts.Count()) >= Config::MAX_HOSTS;
            if (sshConfig)
                hosts.AppendSshConfig(sshFiles, sshConfigFile);
            char** list = nullptr;
            const int size = hosts.CopyToCharArray(list);
            {
                HostMenu scrn(list, size, state, Actions(hosts));
                const int result = scrn.ShowDialog();
                if (result != RESULT_RESIZE)
                    state.marks.clear();
                switch (signals::Ending() ? RESULT_REFRESH : result) {
                case RESULT_EXIT:
                    leave = true;
                    break;
                case RESULT_REFRESH:
                case RESULT_RESIZE:
                    break;
                case RESULT_ADD_HOST:
                    AddHost(listFull);
                    break;
                case RESULT_HELP:
                    ShowHelp();
                    break;
                case RESULT_EDIT_HOST:
                    EditHost(hosts, state.chosen);
                    break;
                default:
                    if (size > 0)
                        Connect(hosts, result);
                    break;
                }
            }
            ReleaseLines(list, size);
        }
        if (signals::Ending())
            std::exit(signals::Ending());
        if (leave) {
            std::system("clear");
            std::exit(0);
        }
    }
}

void Gatewrangler::ShowHelp()
{
    HelpDialog help;
    help.Initialize(helpFile);
    help.ShowDialog();
}

void Gatewrangler::AddHost(bool listFull)
{
    AddHostDialog dlg;
    dlg.Initialize(userHostFile);
    dlg.SetListFull(listFull);
    dlg.ShowDialog();
    state.status = dlg.Outcome();
}

void Gatewrangler::EditHost(Config& hosts, int index)
{
    if (index < 0 || index >= hosts.Count())
        return;
    // Fields the form cannot show as they are would be stored changed.
    if (!AddHostDialog::Fits(hosts.Host(index))) {
        state.status = "Host " + std::to_string(index) + " does not fit the form";
        return;
    }
    AddHostDialog dlg;
    dlg.Initialize(userHostFile);
    dlg.Edit(hosts.Host(index), hosts.LineNumberOf(index), hosts.LineOf(index));
    dlg.ShowDialog();
}

void Gatewrangler::Connect(Config& hosts, int index)
{
    const std::string refusal = hosts.Refusal(index);
    if (!refusal.empty()) {
        std::system("clear");
        std::printf("%s\n", refusal.c_str());
        ClientSignals during;
        during.Prompt();
        WaitForEnter();
        return;
    }
    // A history that cannot be written never stops a connection; the next
    // menu says so.
    state.status = Remember(hosts, index);
    std::vector<std::string> cmd;
    hosts.GetSshCommandById(cmd, index);
    Action(cmd);
    // A terminal that went away while the client had it ends us now.
    if (!signals::Ending())
        signals::TerminalGone(STDIN_FILENO);
}

void Gatewrangler::Action(const std::vector<std::string>& cmd)
{
    std::system("clear");
    std::system("echo Connecting to server...");

    ClientSignals during;
    int err = 0;
    const pid_t pid = process::Start(cmd, -1, -1, -1, &err);
    int status = 0;
    if (pid > 0)
        WaitFor(pid, &status);

    // The client's own failures (unknown host, refused, denied) end with
    // 255; keep them readable. Any other status is the remote side's.
    const bool failed = err != 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 255);
    if (!failed || signals::Ending() || signals::TerminalGone(STDIN_FILENO))
        return;
    if (err != 0)
        std::fprintf(stdout, "Cannot start %s: %s\n", cmd[0].c_str(), std::strerror(err));
    else
        std::fprintf(stdout, "Connection failed: %s exited with status 255.\n", cmd[0].c_str());
    during.Prompt();
    WaitForEnter();
}

t_menu_actions Gatewrangler::Actions(Config& hosts)
{
    t_menu_actions actions;
    actions.editable = [&hosts](int index) {
        return hosts.SourceOf(index) == Config::Source::USER_HOST_FILE;
    };
    actions.recent = [this, &hosts] { return RecentOrder(hosts); };
    actions.deleteHost = [this, &hosts](int index) {
        return hoststore::Delete(userHostFile, hosts.LineNumberOf(index), hosts.LineOf(index));
    };
    actions.openWindows = [this, &hosts](const std::vector<int>& chosen, std::string& status) {
        return OpenWindows(hosts, chosen, status);
    };
    return actions;
}

bool Gatewrangler::OpenWindows(Config& hosts, const std::vector<int>& chosen, std::string& status)
{
    status = tmux::Unavailable();
    if (!status.empty())
        return false;
    // The panes stand in the list's order as shown, whatever the order of
    // marking.
    std::vector<int> order = chosen;
    if (!state.recentFirst) {
        std::sort(order.begin(), order.end());
    } else if (order.size() > 1) {
        std::vector<std::size_t> place(static_cast<std::size_t>(hosts.Count()));
        const std::vector<int> shown = RecentOrder(hosts);
        for (std::size_t i = 0; i < shown.size(); ++i)
            place[static_cast<std::size_t>(shown[i])] = i;
        std::sort(order.begin(), order.end(), [&place](int a, int b) {
            return place[static_cast<std::size_t>(a)] < place[static_cast<std::size_t>(b)];
        });
    }
    std::vector<std::vector<std::string>> cmds;
    for (int index : order) {
        const std::string refusal = hosts.Refusal(index);
        if (!refusal.empty()) {
            status = "Host " + std::to_string(index) + ": an option from a file others can change";
            return false;
        }
        cmds.emplace_back();
        hosts.GetSshCommandById(cmds.back(), index);
    }
    const std::string name = hosts.Host(order.front()).name;
    const std::string why = order.size() == 1
                                ? tmux::OpenWindow(name, cmds.front())
                                : tmux::OpenPanes(name + "+" + std::to_string(order.size() - 1), cmds);
    if (!why.empty()) {
        status = why;
        return false;
    }
    std::string unsaved;
    for (int index : order) {
        const std::string notRemembered = Remember(hosts, index);
        if (!notRemembered.empty())
            unsaved = "; " + notRemembered;
    }
    status = (chosen.size() == 1 ? "Opened window " + name
                                 : "Opened " + std::to_string(chosen.size()) + " panes") + unsaved;
    return true;
}

std::string Gatewrangler::SourceOf(const Config& hosts, int index) const
{
    if (hosts.SourceOf(index) == Config::Source::SSH_CONFIG)
        return "ssh-config:" + sshConfigFile;
    // The same file by whatever path it was named.
    const std::string& path = hosts.PathOf(index);
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : path;
}

std::string Gatewrangler::Remember(Config& hosts, int index)
{
    if (!history)
        return std::string();
    return history->Add(SourceOf(hosts, index), hosts.LineOf(index),
                        static_cast<long long>(std::time(nullptr)));
}

std::vector<int> Gatewrangler::RecentOrder(const Config& hosts) const
{
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(hosts.Count()));
    if (!history || !history->Load() || history->Entries().empty()) {
        for (int i = 0; i < hosts.Count(); ++i)
            order.push_back(i);
        return order;
    }
    std::unordered_map<std::string, std::size_t> rank;
    const auto& entries = history->Entries();
    for (std::size_t r = 0; r < entries.size(); ++r)
        rank.emplace(entries[r].source + '\0' + entries[r].line, r);
    std::vector<std::pair<std::size_t, int>> ranked;
    std::vector<int> rest;
    // Paths are resolved once per file, not once per host.
    std::unordered_map<std::string, std::string> sources;
    for (int i = 0; i < hosts.Count(); ++i) {
        const std::string file =
            std::to_string(static_cast<int>(hosts.SourceOf(i))) + hosts.PathOf(i);
        auto it = sources.find(file);
        if (it == sources.end())
            it = sources.emplace(file, SourceOf(hosts, i)).first;
        const auto found = rank.find(it->second + '\0' + hosts.LineOf(i));
        if (found != rank.end())
            ranked.emplace_back(found->second, i);
        else
            rest.push_back(i);
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& r : ranked)
        order.push_back(r.second);
    order.insert(order.end(), rest.begin(), rest.end());
    return order;
}
