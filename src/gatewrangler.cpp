/*
 * Runs the host menu as a loop of passes: each pass reads the host files afresh, shows the menu
 * and acts on the result it returns. The setters supply the paths and options, so they belong
 * before Run. Host indexes hold only for the Config of their own pass. What must outlast a pass is
 * therefore kept in the object: state carries the status text, the order and the chosen host,
 * marks knows hosts by key, and history records connections when it is kept.
 */
#include "gatewrangler.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <numeric>
#include <string>
#include <unordered_map>

#include "addhostdialog.h"
#include "config.h"
#include "detailsdialog.h"
#include "helpdialog.h"
#include "history.h"
#include "hostmenu.h"
#include "hoststore.h"
#include "listing.h"
#include "marks.h"
#include "session.h"
#include "signals.h"
#include "tmux.h"

Gatewrangler::Gatewrangler()
    : hostfile(""), userHostFile(""), helpFile(""), sshConfig(false)
{
}

// Defined here, where History is complete: the header only declares it, and unique_ptr needs the
// full type to delete it.
Gatewrangler::~Gatewrangler() {}

// Only the pointer is kept, here and in the next two setters, so the text must live as long as Run
// uses it.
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

// Without a History object Remember does nothing, RecentOrder falls back to the list's own order
// and MenuActions offers no recent order.
void Gatewrangler::SetHistory(const std::string& path)
{
    history = path.empty() ? nullptr : std::make_unique<History>(path);
}

void Gatewrangler::SetRecentFirst(bool recent)
{
    state.recentFirst = recent;
}

void Gatewrangler::SetFind(const std::string& words)
{
    state.finding = true;
    state.findText = words;
}

bool Gatewrangler::ReadHosts(Config& hosts) const
{
    hosts.Initialize(hostfile);
    if (userHostFile[0] != '\0')
        hosts.AppendList(userHostFile);
    // Counted before the ssh configuration's hosts come in, so those never make the list look
    // full: MAX_HOSTS - 1 hosts from the files and 5 from the configuration still give false.
    const bool listFull = static_cast<std::size_t>(hosts.Count()) >= Config::MAX_HOSTS;
    if (sshConfig)
        hosts.AppendSshConfig(sshFiles, sshConfigFile);
    return listFull;
}

std::vector<int> Gatewrangler::FirstOrder(const Config& hosts) const
{
    if (state.recentFirst)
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
        // Leaving is decided inside the block but done after it, because std::exit does not unwind
        // the stack: the menu, the lines and hosts must be released first.
        bool leave = false;
        {
            Config hosts;
            const bool listFull = ReadHosts(hosts);
            // Said in place of the first label, unless something else is to be:
            // a file that cannot be read (a typo in a path, as a rule), then
            // what a full list leaves out.
            if (!hosts.Problems().empty() && state.status.empty())
                state.status = hosts.Problems().front();
            if (hosts.LeftOut() > 0 && state.status.empty())
                state.status = "List full: " + std::to_string(hosts.LeftOut()) +
                               (hosts.LeftOut() == 1 ? " host left out" : " hosts left out");
            char** list = nullptr;
            const int size = hosts.CopyToCharArray(list);
            // The keys are made once a pass, and only when there are marks.
            std::vector<std::string> keys = MarkKeys(hosts, !marks.Empty());
            // Marks are turned back into indexes on each pass, since a host's index can change
            // when the files are read again.
            state.marks = marks.Find(keys);
            const t_groups groups = listing::GroupsOf(hosts);
            {
                HostMenu scrn(list, size, state, MenuActions(hosts), groups);
                const int result = scrn.ShowDialog();
                // With no marks before the menu, no keys were made above; marks set in this menu
                // need them now.
                if (keys.empty() && !state.marks.empty())
                    keys = MarkKeys(hosts, true);
                // This must come before the switch: EditHost renames a key in marks, while keys
                // still holds the names from before the edit.
                marks.Keep(keys, state.marks);
                // Once a signal is ending the process, the result counts as a refresh, which does
                // nothing here, so no dialog or connection starts before the exit below.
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
                case RESULT_DETAILS:
                    ShowDetails(hosts, state.chosen);
                    break;
                case RESULT_SFTP:
                    Connect(hosts, state.chosen, Config::Tool::SFTP);
                    break;
                case RESULT_COPY_ID:
                    Connect(hosts, state.chosen, Config::Tool::COPY_ID);
                    break;
                default:
                    if (size > 0)
                        Connect(hosts, result);
                    break;
                }
            }
            // The menu was built on these lines, so they are freed only after its block has ended.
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
    const std::string misfit = AddHostDialog::Misfit(hosts.Host(index));
    if (!misfit.empty()) {
        state.status = "Host " + std::to_string(index) + " does not fit the form: " + misfit;
        return;
    }
    AddHostDialog dlg;
    dlg.Initialize(userHostFile);
    // The line before the edit is both the tail of the mark's key and the text by which the
    // history knows the host.
    const std::string old = hosts.LineOf(index);
    dlg.Edit(hosts.Host(index), hosts.LineNumberOf(index), old);
    dlg.ShowDialog();
    state.status = dlg.Outcome();
    if (dlg.Stored().empty())
        return;
    // The host is the same one on its new line: its mark and its place in
    // the history go with it.
    const std::string oldKey = MarkKey(hosts, index);
    // MarkKey puts the line last, so cutting off old leaves the source, the path and the NUL: of a
    // 30-byte key with a 12-byte line the first 18 bytes stay, and the new line follows.
    const std::string newKey = oldKey.substr(0, oldKey.size() - old.size()) + dlg.Stored();
    marks.Rename(oldKey, newKey);
    if (history) {
        const std::string why = history->Move(HistorySource(hosts, index), old, dlg.Stored());
        // The edit is already stored by now; a history that could not follow only replaces the
        // dialog's outcome as the status.
        if (!why.empty())
            state.status = why;
    }
}

void Gatewrangler::ShowDetails(const Config& hosts, int index)
{
    if (index < 0 || index >= hosts.Count())
        return;
    DetailsDialog dlg;
    dlg.Initialize(details::Of(hosts, index), "Host " + std::to_string(index));
    dlg.ShowDialog();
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
    // GetCommand must have filled argv by now. An argv[0] of ssh and a host named web give the
    // title "ssh web".
    program.title = program.argv[0] + " " + hosts.Host(index).name;
    // Key install runs nothing remote: any status but 0 is its own failure.
    if (tool == Config::Tool::COPY_ID)
        program.failures = session::Failures::ANY_STATUS;
    // The history is written while the client runs, so that a history
    // locked by another launcher never holds the client up; one that cannot
    // be written never stops a connection, and the next menu says so.
    Action(program, [&] { state.status = Remember(hosts, index); });
    // A terminal that went away while the client had it ends us now.
    if (!signals::Ending())
        signals::TerminalGone(STDIN_FILENO);
}

// The callback may hold the caller's locals by reference, as Connect's does, because this returns
// only after the program has ended.
void Gatewrangler::Action(const session::t_program& program, const std::function<void()>& whileRunning)
{
    session::Run(program, whileRunning);
}

// The lambdas hold hosts by reference, so the actions must not outlive the pass. Run keeps to this
// by declaring hosts before the menu that receives them.
t_menu_actions Gatewrangler::MenuActions(Config& hosts)
{
    t_menu_actions actions;
    actions.editable = [&hosts](int index) {
        return hosts.SourceOf(index) == Config::Source::USER_HOST_FILE;
    };
    if (history)
        actions.recent = [this, &hosts] { return RecentOrder(hosts); };
    if (userHostFile[0] == '\0')
        actions.noAdd = "No user host file";
    actions.deleteHost = [this, &hosts](int index) {
        return hoststore::Delete(userHostFile, hosts.LineNumberOf(index), hosts.LineOf(index));
    };
    actions.openWindows = [this, &hosts](const std::vector<int>& chosen, std::string& status) {
        return OpenWindows(hosts, chosen, status);
    };
    return actions;
}

// Returns false with the reason in status, or true with a summary there. chosen must hold at least
// one index, as the first host names the window.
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
        // place inverts the shown order, from position to host: shown {2, 0, 1} gives place[2] =
        // 0, place[0] = 1 and place[1] = 2, so chosen {0, 2} becomes {2, 0}.
        std::vector<std::size_t> place(static_cast<std::size_t>(hosts.Count()));
        const std::vector<int> shown = RecentOrder(hosts);
        for (std::size_t i = 0; i < shown.size(); ++i)
            place[static_cast<std::size_t>(shown[i])] = i;
        std::sort(order.begin(), order.end(), [&place](int a, int b) {
            return place[static_cast<std::size_t>(a)] < place[static_cast<std::size_t>(b)];
        });
    }
    // Every command is built before a window is opened, so one refused host stops them all and not
    // just its own pane.
    std::vector<std::vector<std::string>> cmds;
    for (int index : order) {
        const std::string refusal = hosts.BriefRefusal(index);
        if (!refusal.empty()) {
            status = "Host " + std::to_string(index) + ": " + refusal;
            return false;
        }
        cmds.emplace_back();
        hosts.GetSshCommandById(cmds.back(), index);
    }
    const std::string name = hosts.Host(order.front()).name;
    // Panes are named after the first host and the number of the others: three hosts starting with
    // web give "web+2".
    const std::string why = order.size() == 1
                                ? tmux::OpenWindow(name, cmds.front())
                                : tmux::OpenPanes(name + "+" + std::to_string(order.size() - 1), cmds);
    if (!why.empty()) {
        status = why;
        return false;
    }
    std::string unsaved;
    // The windows are open by now, so a failed history entry only adds to the message. Of several
    // failures the last is shown.
    for (int index : order) {
        const std::string notRemembered = Remember(hosts, index);
        if (!notRemembered.empty())
            unsaved = "; " + notRemembered;
    }
    status = (chosen.size() == 1 ? "Opened window " + name
                                 : "Opened " + std::to_string(chosen.size()) + " panes") + unsaved;
    return true;
}

// A host as a mark knows it from one pass to the next: where it comes from,
// and its line there.
std::string Gatewrangler::MarkKey(const Config& hosts, int index) const
{
    // A path cannot hold a NUL, so path "a" with line "bc" and path "ab" with line "c" get
    // different keys. Equal lines of one file share a key.
    return std::to_string(static_cast<int>(hosts.SourceOf(index))) + hosts.PathOf(index) + '\0' +
           hosts.LineOf(index);
}

// Every host's mark key; made only while something is marked.
std::vector<std::string> Gatewrangler::MarkKeys(const Config& hosts, bool wanted) const
{
    std::vector<std::string> keys;
    if (!wanted)
        return keys;
    keys.reserve(static_cast<std::size_t>(hosts.Count()));
    for (int i = 0; i < hosts.Count(); ++i)
        keys.push_back(MarkKey(hosts, i));
    return keys;
}

std::string Gatewrangler::HistorySource(const Config& hosts, int index) const
{
    // These hosts go by the client configuration as a whole, not by the file each was read from.
    // The prefix keeps the name apart from a resolved path, which starts with a slash.
    if (hosts.SourceOf(index) == Config::Source::SSH_CONFIG)
        return "ssh-config:" + sshConfigFile;
    // The same file by whatever path it was named.
    const std::string& path = hosts.PathOf(index);
    // Given a null buffer, realpath allocates the result with malloc, hence free as the deleter.
    // It returns null for a path it cannot resolve, and the path then stands as it was given.
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : path;
}

std::string Gatewrangler::Remember(Config& hosts, int index)
{
    if (!history)
        return std::string();
    return history->Add(HistorySource(hosts, index), hosts.LineOf(index),
                        static_cast<long long>(std::time(nullptr)));
}

std::vector<int> Gatewrangler::RecentOrder(const Config& hosts) const
{
    // Load comes before Entries, so each call works on the history as it is now. Without a usable
    // one the result is 0, 1, 2 and so on.
    if (!history || !history->Load() || history->Entries().empty()) {
        std::vector<int> order(static_cast<std::size_t>(hosts.Count()));
        for (int i = 0; i < hosts.Count(); ++i)
            order[static_cast<std::size_t>(i)] = i;
        return order;
    }
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(hosts.Count()));
    // Paths are resolved once per file, not once per host.
    std::unordered_map<std::string, std::string> sources;
    for (int i = 0; i < hosts.Count(); ++i) {
        // HistorySource depends only on the source and the path, so hosts that share both share
        // its result: 500 hosts of one file take one realpath call.
        const std::string file = std::to_string(static_cast<int>(hosts.SourceOf(i))) + hosts.PathOf(i);
        auto it = sources.find(file);
        if (it == sources.end())
            it = sources.emplace(file, HistorySource(hosts, i)).first;
        // This must use the same source and line that Remember hands to the history, or its
        // entries would match no host. keys[i] belongs to host i.
        keys.push_back(History::Key(it->second, hosts.LineOf(i)));
    }
    return History::RecentOrder(history->Entries(), keys);
}
