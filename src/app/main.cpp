#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "arguments.h"
#include "config.h"
#include "defaults.h"
#include "gatewrangler.h"
#include "history.h"
#include "linereader.h"
#include "listing.h"
#include "palette.h"
#include "reuse.h"
#include "signals.h"
#include "sshconfig.h"

namespace {

// An installed binary finds its help file beside it, under the data folder;
// a build that is not installed uses the one in its source tree.
std::string DefaultHelpFile()
{
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\0';
        std::string dir(exe);
        dir.erase(dir.find_last_of('/') + 1);
        const std::string installed = dir + "../" GW_DATADIR_REL "/help";
        if (access(installed.c_str(), R_OK) == 0)
            return installed;
    }
    return GW_SOURCE_HELP;
}

// A full-screen program needs a terminal that can place the cursor; on one
// that cannot, every screen would be garbage.
bool TerminalUsable()
{
    const char* term = std::getenv("TERM");
    if (!term || !*term) {
        std::fputs("gatewrangler: TERM is not set; a terminal that can move the cursor is needed\n",
                   stderr);
        return false;
    }
    int err = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) {
        std::fprintf(stderr, "gatewrangler: TERM=%s is a terminal type this system does not know\n", term);
        return false;
    }
    const char* cup = tigetstr("cup");
    const bool moves = cup && cup != reinterpret_cast<char*>(-1);
    del_curterm(cur_term);
    if (!moves)
        std::fprintf(stderr, "gatewrangler: TERM=%s cannot move the cursor; a full-screen terminal is needed\n",
                     term);
    return moves;
}

// How long a host or help file that is not a regular file, such as a
// FIFO, may take to give its lines: for a slow program that writes it, or
// a test that does not want to sit out the second: ms, unless the
// variable is not set. False, said on stderr, for a value that is not a
// number of milliseconds in range.
bool TakeWait(int& ms)
{
    const char* wait = std::getenv("GATEWRANGLER_WAIT_MS");
    if (!wait)
        return true;
    long given = 0;
    bool digits = *wait != '\0' && std::strlen(wait) <= 5;
    for (const char* p = wait; digits && *p; ++p) {
        digits = *p >= '0' && *p <= '9';
        given = given * 10 + (*p - '0');
    }
    if (!digits || given < 1 || given > 60000) {
        std::fputs("gatewrangler: GATEWRANGLER_WAIT_MS must be a number of milliseconds from 1 to 60000\n",
                   stderr);
        return false;
    }
    ms = static_cast<int>(given);
    return true;
}

// --list: the hosts that the menu would show, for scripts, which have no
// terminal to give; what the menu would say in its label goes to stderr.
int ListHosts(const Gatewrangler& app, const t_arguments& args)
{
    Config hosts;
    app.ReadHosts(hosts);
    for (const std::string& problem : hosts.Problems())
        std::fprintf(stderr, "gatewrangler: %s\n", problem.c_str());
    if (hosts.LeftOut() > 0)
        std::fprintf(stderr, "gatewrangler: List full: %zu %s left out\n", hosts.LeftOut(),
                     hosts.LeftOut() == 1 ? "host" : "hosts");
    if (hosts.SkippedCount() > 0)
        std::fprintf(stderr, "gatewrangler: %zu %s skipped: --check shows why\n", hosts.SkippedCount(),
                     hosts.SkippedCount() == 1 ? "line" : "lines");
    const std::vector<int> shown = listing::Matching(hosts, app.FirstOrder(hosts), args.filter, args.all);
    std::string out;
    for (const int index : shown)
        out += args.json ? listing::Json(hosts, index) : listing::Line(hosts, index);
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "gatewrangler: cannot write the list: %s\n", std::strerror(errno));
        return 1;
    }
    // A file given that cannot be read fails the list, after what could be.
    return (args.filtering && shown.empty()) || !hosts.Problems().empty() ? 1 : 0;
}

// --check: every line of the files that makes no host, for a team's own
// checks of a shared host file.
int CheckFiles(const std::vector<std::string>& files)
{
    std::string out;
    std::vector<std::string> problems;
    const bool found = listing::Check(files, out, problems);
    for (const std::string& problem : problems)
        std::fprintf(stderr, "gatewrangler: %s\n", problem.c_str());
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "gatewrangler: cannot write the check: %s\n", std::strerror(errno));
        return 1;
    }
    return found ? 1 : 0;
}

// --connect: the one host that words find is connected to at once, and its
// client's status is the launcher's; with none, 1. With several, -1: the
// menu opens with the find line holding them.
int ConnectByWords(Gatewrangler& app, const std::string& words, bool all)
{
    Config hosts;
    app.ReadHosts(hosts);
    for (const std::string& problem : hosts.Problems())
        std::fprintf(stderr, "gatewrangler: %s\n", problem.c_str());
    // Hidden hosts as the find line has them: only with --all.
    const std::vector<int> shown = listing::Matching(hosts, app.FirstOrder(hosts), words, all);
    if (shown.empty()) {
        std::fprintf(stderr, "gatewrangler: no host matches %s\n", words.c_str());
        return 1;
    }
    if (shown.size() > 1)
        return -1;
    return app.ConnectOnce(hosts, shown.front());
}

int Usage(const std::string& error)
{
    std::fprintf(stderr, "gatewrangler: %s\n%s", error.c_str(), arguments::USAGE);
    return 2;
}

// The command line on top of the options file, unless --no-config; why
// the file was passed over goes to stderr, and into note for the menu.
// sourcesGiven learns whether the command line itself names what to list
// (a host file or --ssh-config), which the options file never decides.
t_arguments ReadArguments(int argc, char** argv, std::string& note, bool& sourcesGiven)
{
    t_arguments args = arguments::Parse(argc, argv);
    sourcesGiven = !args.paths.empty() || args.sshConfig;
    if (args.outcome != t_arguments::RUN || !args.config)
        return args;
    const std::string path = defaults::OptionsFile();
    if (path.empty())
        return args;
    std::string text;
    const std::string why = defaults::ReadOptionsFile(path, !defaults::OptionsFileNamed(), text, &note);
    if (!why.empty()) {
        std::fprintf(stderr, "gatewrangler: %s Going on without it.\n", why.c_str());
        return args;
    }
    t_arguments fromFile;
    arguments::ParseOptionsFile(text, path, fromFile);
    if (fromFile.outcome != t_arguments::RUN)
        return fromFile;
    return arguments::Parse(argc, argv, fromFile);
}

// --reuse: the folder of the shared connections' sockets, made and checked,
// and what is left there of masters that are gone cleared. False, said on
// stderr, when no folder will do.
bool TakeReuse(Gatewrangler& app, const t_arguments& args)
{
    if (!args.reuse)
        return true;
    std::string state = History::DefaultPath();
    state.erase(state.empty() ? 0 : state.find_last_of('/'));
    std::string why;
    const std::string dir = reuse::ChooseFolder(std::getenv("XDG_RUNTIME_DIR"), state, geteuid(), &why);
    auto sharing = std::make_unique<reuse::Sharing>();
    const std::string problem = sharing->Open(dir, args.keepMasters);
    if (!problem.empty()) {
        std::fprintf(stderr, "gatewrangler: --reuse: no folder for the shared connections: %s%s%s\n",
                     problem.c_str(), why.empty() ? "" : "; ", why.c_str());
        return false;
    }
    app.SetReuse(std::move(sharing));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");

    std::string note;
    bool sourcesGiven = false;
    const t_arguments args = ReadArguments(argc, argv, note, sourcesGiven);
    switch (args.outcome) {
    case t_arguments::USAGE:
        return Usage(args.error);
    case t_arguments::HELP:
        std::fputs(arguments::USAGE, stdout);
        return 0;
    case t_arguments::VERSION:
        std::puts("Gatewrangler v0.3");
        return 0;
    case t_arguments::RUN:
        break;
    }
    int waitMs = linereader::NON_REGULAR_MS;
    if (!TakeWait(waitMs))
        return 1;
    const auto wait = linereader::NonRegularWait(waitMs);
    if (args.check)
        return CheckFiles(args.files);
    Gatewrangler app;
    app.SetHelpFile(args.paths.size() > 2 ? args.paths[2] : DefaultHelpFile());
    // Without a host file or --ssh-config on the command line, what the
    // user and the machine have: the shared host file, the user's own (made
    // by the first a) and the client configuration, whatever the options
    // file says of the last. Named sources list exactly what they name.
    const bool defaulted = !sourcesGiven;
    if (defaulted) {
        struct stat st;
        app.SetHostFile(stat(defaults::SHARED_HOST_FILE, &st) == 0 ? defaults::SHARED_HOST_FILE : "");
        app.SetUserHostFile(defaults::UserHostFile(), true);
    } else {
        app.SetHostFile(args.paths.size() > 0 ? args.paths[0] : std::string());
        app.SetUserHostFile(args.paths.size() > 1 ? args.paths[1] : std::string());
    }
    if (args.sshConfig && !args.sshConfigFile.empty())
        app.SetSshConfig(sshconfig::OnlyFile(args.sshConfigFile), args.sshConfigFile);
    else if (args.sshConfig || defaulted)
        app.SetSshConfig(sshconfig::DefaultFiles(), "");
    app.SetHistory(args.history ? History::DefaultPath() : std::string());
    // Without a history nothing is recent: the files' order it is.
    app.SetRecentFirst(args.recent && args.history);
    app.SetTitles(args.title);
    if (args.list)
        return ListHosts(app, args);
    // With --connect the shared connections are set up before the one
    // host's client starts, as for Enter.
    if (args.connecting && !TakeReuse(app, args))
        return 1;
    if (args.connecting) {
        const int status = ConnectByWords(app, args.connect, args.all);
        if (status >= 0)
            return status;
    }

    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("gatewrangler: standard input and output must be a terminal\n", stderr);
        return 1;
    }
    if (!TerminalUsable())
        return 1;
    signals::Install();
    if (!args.connecting && !TakeReuse(app, args))
        return 1;
    if (args.connecting)
        app.SetFind(args.connect);
    else if (args.filtering)
        app.SetFind(args.filter);
    if (!note.empty())
        app.SetStatus(note);
    app.SetCheckHosts(args.checkHosts);
    palette::Choose(args.color == t_arguments::ALWAYS  ? colors::When::ALWAYS
                    : args.color == t_arguments::NEVER ? colors::When::NEVER
                                                       : colors::When::AUTO);
    // A signal that ends the program ends the reading of its files at once.
    const auto stop = linereader::StopWhen([] { return signals::Ending() != 0; });
    app.Run();
}
