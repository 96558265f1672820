#include "gatewrangler.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <numeric>
#include <string>
#include <unordered_map>

#include "addhostdialog.h"
#include "config.h"
#include "defaults.h"
#include "currenthost.h"
#include "details.h"
#include "detailsdialog.h"
#include "editor.h"
#include "helpdialog.h"
#include "history.h"
#include "hostmenu.h"
#include "hoststore.h"
#include "listing.h"
#include "marks.h"
#include "reach.h"
#include "reuse.h"
#include "session.h"
#include "signals.h"
#include "tmux.h"
#include "windows.h"

// Host indexes are host menu results too, so they stay below every code.
static_assert(Config::MAX_HOSTS <= RESULT_EXIT, "host indexes would meet the menu's result codes");

struct Gatewrangler::Fields {
    std::string hostfile;
    std::string userHostFile;
    bool userHostFileDefaulted = false;
    std::string helpFile;
    bool sshConfig = false;
    std::vector<sshconfig::t_file> sshFiles;
    std::string sshConfigFile;
    std::unique_ptr<History> history;
    bool titles = true;
    // What carries from one menu to the next.
    t_menu_state state;
    Marks marks; // kept across passes by where the hosts come from
    CurrentHost current; // so is the host current in the menu
    std::unique_ptr<reuse::Sharing> sharing; // with --reuse
    reach::Checker checker; // which hosts answer: its results live through passes
};

Gatewrangler::Gatewrangler() : f(std::make_unique<Fields>()) {}

Gatewrangler::~Gatewrangler() {}

void Gatewrangler::SetHostFile(const std::string& file)
{
    f->hostfile = file;
}

void Gatewrangler::SetUserHostFile(const std::string& file, bool defaulted)
{
    f->userHostFile = file;
    f->userHostFileDefaulted = defaulted;
}

void Gatewrangler::SetStatus(const std::string& text)
{
    f->state.status = text;
}

void Gatewrangler::SetHelpFile(const std::string& file)
{
    f->helpFile = file;
}

void Gatewrangler::SetSshConfig(std::vector<sshconfig::t_file> files, std::string configFile)
{
    f->sshConfig = true;
    f->sshFiles = std::move(files);
    f->sshConfigFile = std::move(configFile);
}

void Gatewrangler::SetHistory(const std::string& path)
{
    f->history = path.empty() ? nullptr : std::make_unique<History>(path);
}

void Gatewrangler::SetRecentFirst(bool recent)
{
    f->state.recentFirst = recent;
}

void Gatewrangler::SetTitles(bool on)
{
    f->titles = on;
}

void Gatewrangler::SetFind(const std::string& words)
{
    f->state.finding = true;
    f->state.findText = words;
}

void Gatewrangler::SetReuse(std::unique_ptr<reuse::Sharing> sharing)
{
    f->sharing = std::move(sharing);
}

void Gatewrangler::SetCheckHosts(bool on)
{
    f->state.checkHosts = on;
}

void Gatewrangler::Leave(int status)
{
    if (f->sharing)
        f->sharing->End();
    if (status == 0)
        std::system("clear");
    std::exit(status);
}

bool Gatewrangler::ReadHosts(Config& hosts) const
{
    hosts.Initialize(f->hostfile.c_str());
    if (!f->userHostFile.empty())
        hosts.AppendList(f->userHostFile.c_str());
    const bool listFull = static_cast<std::size_t>(hosts.Count()) >= Config::MAX_HOSTS;
    if (f->sshConfig)
        hosts.AppendSshConfig(f->sshFiles, f->sshConfigFile);
    return listFull;
}

std::vector<int> Gatewrangler::FirstOrder(const Config& hosts) const
{
    if (f->state.recentFirst)
        return RecentOrder(hosts);
    std::vector<int> order(static_cast<std::size_t>(hosts.Count()));
    std::iota(order.begin(), order.end(), 0);
    return order;
}

namespace {

void ReleaseLines(char** list, int size)
{
    for (int i = 0; i < size; ++i)
        delete[] list[i];
    delete[] list;
}

} // namespace

void Gatewrangler::Run()
{
    for (;;) {
        bool leave = false;
        {
            Config hosts;
            const bool listFull = ReadHosts(hosts);
            // Said in place of the first label, unless something else is to be:
            // a file that cannot be read (a typo in a path, as a rule), then
            // what a full list leaves out.
            if (!hosts.Problems().empty() && f->state.status.empty())
                f->state.status = hosts.Problems().front();
            // A first run on the defaults: where hosts can go.
            if (hosts.Count() == 0 && f->userHostFileDefaulted && !f->userHostFile.empty() &&
                f->state.status.empty())
                f->state.status = "No hosts yet: a adds one to " + defaults::Shown(f->userHostFile);
            if (hosts.LeftOut() > 0 && f->state.status.empty())
                f->state.status = "List full: " + std::to_string(hosts.LeftOut()) +
                               (hosts.LeftOut() == 1 ? " host left out" : " hosts left out");
            // Then lines that make no host, which would go unseen.
            if (hosts.SkippedCount() > 0 && f->state.status.empty())
                f->state.status = std::to_string(hosts.SkippedCount()) +
                                  (hosts.SkippedCount() == 1 ? " line skipped: i shows why" : " lines skipped: i shows why");
            char** list = nullptr;
            const int size = hosts.CopyToCharArray(list);
            // The keys are made once a pass, and only when there are marks.
            std::vector<std::string> keys;
            if (!f->marks.Empty())
                keys = listing::MarkKeys(hosts);
            f->state.marks = f->marks.Find(keys);
            f->state.current = f->current.Find(hosts);
            const t_groups groups = listing::GroupsOf(hosts);
            {
                HostMenu scrn(list, size, f->state, MenuActions(hosts), groups, &f->checker);
                const int result = scrn.ShowDialog();
                if (keys.empty() && !f->state.marks.empty())
                    keys = listing::MarkKeys(hosts);
                f->marks.Keep(keys, f->state.marks);
                f->current.Keep(hosts, f->state.current);
                switch (signals::Ending() ? RESULT_REFRESH : result) {
                case RESULT_EXIT:
                    leave = true;
                    break;
                case RESULT_REFRESH:
                case RESULT_RESIZE:
                    break;
                case RESULT_ADD_HOST:
                    AddHost(hosts, listFull);
                    break;
                case RESULT_HELP:
                    ShowHelp();
                    break;
                case RESULT_EDIT_HOST:
                    EditHost(hosts, f->state.chosen);
                    break;
                case RESULT_DETAILS:
                    ShowDetails(hosts, f->state.chosen);
                    break;
                case RESULT_OPEN_EDITOR:
                    OpenEditor(hosts, f->state.chosen);
                    break;
                case RESULT_SFTP:
                    Connect(hosts, f->state.chosen, Config::Tool::SFTP);
                    break;
                case RESULT_COPY_ID:
                    Connect(hosts, f->state.chosen, Config::Tool::COPY_ID);
                    break;
                default:
                    if (size > 0)
                        Connect(hosts, result, Config::Tool::SSH);
                    break;
                }
            }
            ReleaseLines(list, size);
        }
        if (signals::Ending())
            Leave(signals::Ending());
        if (leave)
            Leave(0);
    }
}

void Gatewrangler::ShowHelp()
{
    HelpDialog help;
    help.Initialize(f->helpFile.c_str());
    help.ShowDialog();
}

void Gatewrangler::AddHost(const Config& hosts, bool listFull)
{
    // A host added becomes current.
    f->current.Adding(hosts, Config::Source::USER_HOST_FILE, f->userHostFile);
    AddHostDialog dlg;
    dlg.Initialize(f->userHostFile.c_str());
    dlg.SetListFull(listFull);
    dlg.SetMakeFolders(f->userHostFileDefaulted);
    dlg.ShowDialog();
    f->state.status = dlg.Outcome();
}

void Gatewrangler::EditHost(Config& hosts, int index)
{
    if (index < 0 || index >= hosts.Count())
        return;
    // Fields the form cannot show as they are would be stored changed.
    const std::string misfit = AddHostDialog::Misfit(hosts.Host(index), hosts.NoteOf(index));
    if (!misfit.empty()) {
        f->state.status = "Host " + std::to_string(index) + " not editable: " + misfit;
        return;
    }
    AddHostDialog dlg;
    dlg.Initialize(f->userHostFile.c_str());
    const std::string old = hosts.LineOf(index);
    const t_annotation* annotation = hosts.AnnotationOf(index);
    dlg.Edit(hosts.Host(index), hosts.LineNumberOf(index), old, hosts.NoteOf(index),
             annotation ? annotation->count : 0);
    dlg.ShowDialog();
    f->state.status = dlg.Outcome();
    if (dlg.Stored().empty())
        return;
    // The host is the same one on its new line: its mark and its place in
    // the history go with it.
    f->marks.Rename(listing::MarkKey(hosts, index), listing::MarkKey(hosts, index, dlg.Stored()));
    f->current.Rename(dlg.Stored());
    if (f->history) {
        const std::string why = f->history->Move(HistorySource(hosts, index), old, dlg.Stored());
        if (!why.empty())
            f->state.status = why;
    }
}

void Gatewrangler::ShowDetails(const Config& hosts, int index)
{
    DetailsDialog dlg;
    // Without a host, as on a heading or in an empty list, the skipped lines.
    if (index < 0 || index >= hosts.Count()) {
        if (hosts.SkippedCount() == 0)
            return;
        dlg.Initialize(details::Skipped(hosts), "Skipped lines");
        dlg.ShowDialog();
        return;
    }
    std::vector<details::t_line> lines = details::Of(hosts, index);
    if (f->sharing) {
        // The command as Enter runs it, the sharing's options in it.
        for (details::t_line& line : lines) {
            if (line.label != "Command")
                continue;
            std::vector<std::string> cmd;
            hosts.GetCommand(Config::Tool::SSH, cmd, index);
            f->sharing->Add(cmd, hosts, index);
            line.value = details::CommandLine(cmd);
        }
        for (const reuse::t_detail& line : reuse::Details(*f->sharing, hosts, index))
            lines.push_back({line.label, line.value});
    }
    // When and how often, from the history, after the command.
    if (f->history) {
        const History::t_entry* entry = nullptr;
        if (f->history->Load()) {
            const std::string key = History::Key(HistorySource(hosts, index), hosts.LineOf(index));
            for (const History::t_entry& e : f->history->Entries()) {
                if (History::Key(e.source, e.line) == key) {
                    entry = &e;
                    break;
                }
            }
        }
        lines.insert(lines.begin() + std::min<std::size_t>(3, lines.size()),
                     {"Used", History::Summary(entry, static_cast<long long>(std::time(nullptr)))});
    }
    dlg.Initialize(lines, "Host " + std::to_string(index));
    dlg.ShowDialog();
}

void Gatewrangler::OpenEditor(const Config& hosts, int index)
{
    if (index < 0 || index >= hosts.Count())
        return;
    session::t_program program;
    program.argv = editor::Command(hosts.PathOf(index), hosts.LineNumberOf(index) + 1);
    program.connection = false;
    program.failures = session::Failures::ANY_STATUS;
    program.name = editor::Name();
    const Config::Source source = hosts.SourceOf(index);
    const std::string path = hosts.PathOf(index);
    const std::size_t line = hosts.LineNumberOf(index);
    session::Run(program);
    // The next pass reads the file again, edited. A host whose own line was
    // changed is still the one on that line of that file, and stays current.
    Config after;
    ReadHosts(after);
    if (f->current.Find(after) >= 0)
        return;
    for (int j = 0; j < after.Count(); ++j) {
        if (after.SourceOf(j) == source && after.PathOf(j) == path && after.LineNumberOf(j) == line) {
            f->current.Rename(after.LineOf(j));
            return;
        }
    }
}

void Gatewrangler::Connect(Config& hosts, int index, Config::Tool tool)
{
    if (index < 0 || index >= hosts.Count())
        return;
    const std::string refusal = hosts.Refusal(index, tool);
    if (!refusal.empty()) {
        session::Refuse(refusal);
        return;
    }
    session::t_program program;
    hosts.GetCommand(tool, program.argv, index);
    if (f->titles)
        program.title = program.argv[0] + " " + hosts.Host(index).name;
    // Whether a master was there for it before it started.
    bool reused = false;
    if (f->sharing) {
        const reuse::t_plan plan = f->sharing->Add(program.argv, hosts, index);
        reused = plan.reuse && f->sharing->Running(plan.hash);
    }
    // Key install runs nothing remote: any status but 0 is its own failure.
    if (tool == Config::Tool::COPY_ID) {
        program.failures = session::Failures::ANY_STATUS;
        // Its "Number of key(s) added" is its whole result.
        program.keepOutput = true;
    }
    // The history is written while the client runs, so that a history
    // locked by another launcher never holds the client up; one that cannot
    // be written never stops a connection, and the next menu says so.
    Action(program, [&] { f->state.status = Remember(hosts, index); });
    if (reused)
        f->state.status = f->state.status.empty() ? "reused" : f->state.status + "; reused";
    // A terminal that went away while the client had it ends us now.
    if (!signals::Ending())
        signals::TerminalGone(STDIN_FILENO);
}

int Gatewrangler::ConnectOnce(Config& hosts, int index)
{
    const std::string refusal = hosts.Refusal(index, Config::Tool::SSH);
    if (!refusal.empty()) {
        std::fprintf(stderr, "gatewrangler: %s\n", refusal.c_str());
        return 1;
    }
    session::t_program program;
    hosts.GetCommand(Config::Tool::SSH, program.argv, index);
    // A title is for a terminal: --connect may write to a pipe.
    if (f->titles && isatty(STDOUT_FILENO))
        program.title = program.argv[0] + " " + hosts.Host(index).name;
    program.menuAfter = false;
    // Nothing to clear, and no "Connecting" line, in a pipe or a file.
    program.connection = isatty(STDOUT_FILENO) != 0;
    if (f->sharing)
        f->sharing->Add(program.argv, hosts, index);
    std::string why;
    const int status = session::Run(program, [&] { why = Remember(hosts, index); });
    // No menu follows: the master this started ends now, unless it is kept.
    if (f->sharing)
        f->sharing->End();
    if (!why.empty())
        std::fprintf(stderr, "gatewrangler: %s\n", why.c_str());
    return status;
}

void Gatewrangler::Action(const session::t_program& program, const std::function<void()>& whileRunning)
{
    session::Run(program, whileRunning);
}

t_menu_actions Gatewrangler::MenuActions(Config& hosts)
{
    t_menu_actions actions;
    actions.editable = [&hosts](int index) {
        return hosts.SourceOf(index) == Config::Source::USER_HOST_FILE;
    };
    if (f->history) {
        actions.recent = [this, &hosts] { return RecentOrder(hosts); };
        // Each host's last time, read once a menu, when it is first asked.
        auto times = std::make_shared<std::vector<long long>>();
        actions.ago = [this, &hosts, times](int index) {
            if (times->empty()) {
                times->assign(static_cast<std::size_t>(hosts.Count()) + 1, -1);
                if (f->history->Load()) {
                    std::unordered_map<std::string, long long> last;
                    for (const History::t_entry& e : f->history->Entries())
                        last.emplace(History::Key(e.source, e.line), e.time);
                    const std::vector<std::string> keys = listing::HistoryKeys(hosts, f->sshConfigFile);
                    for (std::size_t i = 0; i < keys.size(); ++i) {
                        const auto at = last.find(keys[i]);
                        if (at != last.end())
                            (*times)[i] = at->second;
                    }
                }
            }
            const long long then = (*times)[static_cast<std::size_t>(index)];
            return then < 0 ? std::string() : History::Ago(then, static_cast<long long>(std::time(nullptr)));
        };
    }
    if (f->userHostFile.empty())
        actions.noAdd = "No user host file";
    actions.skipped = hosts.SkippedCount() > 0;
    actions.deleteHost = [this, &hosts](int index) {
        // The host's annotation lines go with it.
        const t_annotation* annotation = hosts.AnnotationOf(index);
        return hoststore::Delete(f->userHostFile.c_str(), hosts.LineNumberOf(index), hosts.LineOf(index),
                                 annotation ? annotation->count : 0);
    };
    actions.openWindows = [this, &hosts](const std::vector<int>& chosen, std::string& status) {
        return OpenWindows(hosts, chosen, status);
    };
    actions.target = [&hosts](int index) { return Target(hosts, index); };
    actions.refused = [&hosts](int index) { return !hosts.Refusal(index).empty(); };
    actions.annotated = listing::AnnotatedOf(hosts);
    return actions;
}

namespace {

// The host of a jump as the client writes it, [user@]host[:port], or of
// the first of several.
std::string FirstHop(const std::string& jump)
{
    std::string hop = jump.substr(0, jump.find(','));
    const std::size_t at = hop.rfind('@');
    if (at != std::string::npos)
        hop.erase(0, at + 1);
    if (!hop.empty() && hop[0] == '[') {
        const std::size_t end = hop.find(']');
        return hop.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    }
    return hop.substr(0, hop.find(':'));
}

} // namespace

t_target Gatewrangler::Target(const Config& hosts, int index)
{
    t_target target;
    const t_host host = hosts.Host(index);
    if (hosts.SourceOf(index) != Config::Source::SSH_CONFIG) {
        target.host = host.host;
        target.port = host.port;
        return target;
    }
    // What the client itself would connect to, by its configuration.
    const sshconfig::t_settings settings = sshconfig::SettingsOf(hosts.SshConfigFilesOf(index), hosts.LineOf(index));
    target.host = settings.hostname.empty() ? hosts.LineOf(index) : settings.hostname;
    target.port = settings.port;
    if (!settings.proxyJump.empty() && settings.proxyJump != "none")
        target.via = FirstHop(settings.proxyJump);
    else if (!settings.proxyCommand.empty() && settings.proxyCommand != "none")
        target.via = "proxy";
    return target;
}

bool Gatewrangler::OpenWindows(Config& hosts, const std::vector<int>& chosen, std::string& status)
{
    std::function<std::vector<int>()> shown;
    if (f->state.recentFirst)
        shown = [this, &hosts] { return RecentOrder(hosts); };
    std::function<void(std::vector<std::string>&, int)> adjust;
    if (f->sharing && tmux::Unavailable().empty())
        f->sharing->Warm(hosts, chosen);
    if (f->sharing)
        adjust = [this, &hosts](std::vector<std::string>& cmd, int index) { f->sharing->Add(cmd, hosts, index); };
    return windows::Open(hosts, chosen, shown, [this, &hosts](int index) { return Remember(hosts, index); },
                         status, adjust);
}

std::string Gatewrangler::HistorySource(const Config& hosts, int index) const
{
    return listing::HistorySource(hosts, index, f->sshConfigFile);
}

std::string Gatewrangler::Remember(Config& hosts, int index)
{
    if (!f->history)
        return std::string();
    return f->history->Add(HistorySource(hosts, index), hosts.LineOf(index),
                        static_cast<long long>(std::time(nullptr)));
}

std::vector<int> Gatewrangler::RecentOrder(const Config& hosts) const
{
    if (!f->history || !f->history->Load() || f->history->Entries().empty()) {
        std::vector<int> order(static_cast<std::size_t>(hosts.Count()));
        for (int i = 0; i < hosts.Count(); ++i)
            order[static_cast<std::size_t>(i)] = i;
        return order;
    }
    return History::RecentOrder(f->history->Entries(), listing::HistoryKeys(hosts, f->sshConfigFile));
}
