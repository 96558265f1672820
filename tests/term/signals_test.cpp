// Signals, hang-ups and job control, in the dialogs and around the client.
#include "dialogs.h"

#include <signal.h>

#include <fstream>
#include <sstream>

using namespace gwterm;

namespace {

const std::vector<std::string> kHelpLines = {"first", "second", "third"};

// Where the launcher is when the signal or the hang-up comes.
enum class Place { Menu, Help, AddHost, Client };

class Signals : public Launcher {
protected:
    void SetUp() override
    {
        Write(hosts_, kTwoHosts);
        std::string help;
        for (const auto& l : kHelpLines)
            help += l + "\n";
        Write(help_, help);
    }

    std::vector<std::string> Args() const { return {hosts_, userHosts_, help_}; }

    // From the first menu to place, each with something to tell it from a
    // fresh one.
    void Reach(Terminal& t, Place place)
    {
        ASSERT_TRUE(t.WaitFor(Shows({kTwoHostLines}), "the host menu"));
        switch (place) {
        case Place::Menu:
            t.Type("j");
            ASSERT_TRUE(t.WaitFor(Shows({kTwoHostLines, 1}), "the second host current"));
            break;
        case Place::Help:
            t.Type("h");
            ASSERT_TRUE(t.WaitFor(ShowsHelp({kHelpLines}), "the help dialog"));
            t.Type("j");
            ASSERT_TRUE(t.WaitFor(ShowsHelp({kHelpLines, 1}), "the second entry current"));
            break;
        case Place::AddHost:
            t.Type("a");
            ASSERT_TRUE(t.WaitFor(ShowsAddHost({}), "the add-host dialog"));
            Send(t, {"web", kTab, "gw"});
            ASSERT_TRUE(t.WaitFor(ShowsAddHost({{"web", "gw"}, 1}), "the typed host"));
            break;
        case Place::Client:
            t.Enter();
            ASSERT_TRUE(t.WaitForText("fake-ssh: waiting"));
            break;
        }
    }

    std::string help_ = dir_ / "help";
};

std::string PlaceName(Place p)
{
    switch (p) {
    case Place::Menu:
        return "HostMenu";
    case Place::Help:
        return "Help";
    case Place::AddHost:
        return "AddHost";
    case Place::Client:
        return "Client";
    }
    return "";
}

// ---------------------------------------------------------------------------
// With SIGHUP ignored (as under nohup or `trap '' HUP`) the launcher still
// notices the terminal going away, wherever it is.

class HangUp : public Signals, public ::testing::WithParamInterface<Place> {};

TEST_P(HangUp, EndsTheLauncherWith129)
{
    ssh_.Set({0, "", /*waitForEnter=*/true});
    StartOptions options;
    options.ignoredSignals = {SIGHUP};
    Terminal& t = Launch(24, 80, Args(), options);
    Reach(t, GetParam());
    if (HasFatalFailure())
        return;
    t.HangUp();
    // A liveness bound: a launcher that does not notice never ends.
    EXPECT_EQ(t.WaitExit(1s), 129) << t.Report();
    if (GetParam() == Place::Client) {
        EXPECT_EQ(ssh_.Runs().size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Places, HangUp,
                         ::testing::Values(Place::Menu, Place::Help, Place::AddHost, Place::Client),
                         [](const auto& info) { return PlaceName(info.param); });

// ---------------------------------------------------------------------------
// Ctrl-C, Ctrl-\ and SIGTERM in a dialog end the launcher as the signal
// would, the terminal given back in its normal mode. A shell around it
// shows the status and the modes it left.

struct EndCase {
    Place place;
    int sig;
};

class Ended : public Signals, public ::testing::WithParamInterface<EndCase> {};

// The launcher, a child of the shell that runs it.
pid_t ChildOf(pid_t parent)
{
    std::ifstream f("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    pid_t child = -1;
    f >> child;
    return child;
}

std::vector<std::string> Words(const std::string& s)
{
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

TEST_P(Ended, WithTheSignalsStatusAndTheTerminalRestored)
{
    const EndCase& c = GetParam();
    // The shell outlives the signals meant for the launcher (a launcher
    // that dumps core leaves no file); its traps are not the launcher's,
    // which starts with every signal at its default.
    const std::vector<std::string> runner = {
        "/bin/sh", "-c", "trap : INT QUIT TERM; ulimit -c 0; \"$0\" \"$@\"; s=$?; stty -a; echo \"status=$s\""};
    Terminal& t = Launch(24, 80, Args(), {}, runner);
    Reach(t, c.place);
    if (HasFatalFailure())
        return;
    switch (c.sig) {
    case SIGINT:
        t.Type("\x03");
        break;
    case SIGQUIT:
        t.Type("\x1c");
        break;
    default: {
        // To the launcher itself: the terminal's driver would signal the shell.
        const pid_t launcher = ChildOf(t.Pid());
        ASSERT_GT(launcher, 0);
        ASSERT_EQ(kill(launcher, c.sig), 0);
    }
    }
    ASSERT_EQ(t.WaitExit(), 0) << t.Report();
    const std::string& out = t.Transcript();
    const size_t stty = out.rfind("speed ");
    const size_t status = out.rfind("status=");
    ASSERT_NE(stty, std::string::npos) << t.Report();
    ASSERT_NE(status, std::string::npos) << t.Report();
    EXPECT_EQ(Words(out.substr(status))[0], "status=" + std::to_string(128 + c.sig)) << t.Report();
    const std::vector<std::string> modes = Words(out.substr(stty, status - stty));
    for (const std::string mode : {"icanon", "echo", "icrnl", "opost"}) {
        EXPECT_TRUE(std::find(modes.begin(), modes.end(), mode) != modes.end())
            << "not in the normal mode: -" << mode << "\n" << t.Report();
    }
    // Out of curses: the screen the shell had.
    EXPECT_FALSE(t.Contains(kTitle)) << t.Report();
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, Ended,
    ::testing::Values(EndCase{Place::Menu, SIGINT}, EndCase{Place::Menu, SIGQUIT}, EndCase{Place::Menu, SIGTERM},
                      EndCase{Place::Help, SIGINT}, EndCase{Place::Help, SIGQUIT}, EndCase{Place::Help, SIGTERM},
                      EndCase{Place::AddHost, SIGINT}, EndCase{Place::AddHost, SIGQUIT},
                      EndCase{Place::AddHost, SIGTERM}),
    [](const auto& info) {
        const int s = info.param.sig;
        return PlaceName(info.param.place) + (s == SIGINT ? "CtrlC" : s == SIGQUIT ? "CtrlBackslash" : "Sigterm");
    });

// ---------------------------------------------------------------------------
// While the client runs, the launcher only notes the signals that end it,
// and the first one decides its status once the client is done.

TEST_F(Signals, TheFirstOfTwoSignalsDuringTheClientGivesTheStatus)
{
    ssh_.Set({0, "", /*waitForEnter=*/true});
    Terminal& t = Launch(24, 80, Args());
    Reach(t, Place::Client);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(t.Signal(SIGTERM));
    ASSERT_TRUE(t.Signal(SIGHUP));
    // The client goes on: it gets the line it waits for, then ends.
    t.Type("\n");
    EXPECT_EQ(t.WaitExit(), 128 + SIGTERM) << t.Report();
    EXPECT_EQ(ssh_.Runs().size(), 1u);
}

// ---------------------------------------------------------------------------
// Ctrl-C while the client has the terminal is the client's business, and
// at the prompt after a failed client it is an Enter: the menu comes back
// each time, and the launcher goes on.

TEST_F(Signals, CtrlCEndsTheClientAndAnswersThePrompt)
{
    ssh_.Set({0, "", /*waitForEnter=*/true});
    Terminal& t = Launch(24, 80, Args());
    const auto alone = [](const std::string& text) {
        return [text](const Terminal& term) { return term.Contains(text) && !term.Contains(kTitle); };
    };
    ASSERT_TRUE(t.WaitFor(Shows({kTwoHostLines}), "the host menu"));
    t.Enter();
    ASSERT_TRUE(t.WaitFor(alone("fake-ssh: waiting"), "the client waiting"));
    t.Type("\x03");
    ASSERT_TRUE(t.WaitFor(Shows({kTwoHostLines}), "the host menu after the client"));

    ssh_.Set({255, "ssh: no route"});
    t.Enter();
    ASSERT_TRUE(t.WaitFor(alone("Press Enter to return to the menu."), "the prompt after the failure"));
    t.Type("\x03");
    ASSERT_TRUE(t.WaitFor(Shows({kTwoHostLines}), "the host menu after the prompt"));
    EXPECT_EQ(ssh_.Runs().size(), 2u);
    ExpectQuits(t);
}

// ---------------------------------------------------------------------------
// The client starts with the signal state the launcher got, whatever the
// launcher does with its own signals meanwhile.

struct StartStateCase {
    std::string name;
    std::vector<int> ignored;
};

class ClientStart : public Signals, public ::testing::WithParamInterface<StartStateCase> {};

// The C library keeps the signals from 32 up to SIGRTMIN for itself and
// refuses to change them, so nobody on the way can reset what an ancestor
// left ignored there (make starts its commands with posix_spawn, which
// does): the launcher got them as this test has them.
uint64_t ReservedIgnored()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigIgn:", 0) != 0)
            continue;
        const uint64_t ignored = std::stoull(line.substr(7), nullptr, 16);
        uint64_t reserved = 0;
        for (int sig = 32; sig < SIGRTMIN; ++sig)
            reserved |= uint64_t(1) << (sig - 1);
        return ignored & reserved;
    }
    return 0;
}

TEST_P(ClientStart, HasTheLaunchersSignalState)
{
    StartOptions options;
    options.ignoredSignals = GetParam().ignored;
    Terminal& t = Launch(24, 80, Args(), options);
    ASSERT_TRUE(t.WaitFor(Shows({kTwoHostLines}), "the host menu"));
    t.Enter();
    ASSERT_TRUE(t.WaitFor(
        AfterRuns(1, Shows({kTwoHostLines})),
        "the menu back after the client"));
    uint64_t want = ReservedIgnored();
    for (int sig : GetParam().ignored)
        want |= uint64_t(1) << (sig - 1);
    const auto runs = ssh_.Signals();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].blocked, 0u);
    EXPECT_EQ(runs[0].ignored, want) << std::hex << runs[0].ignored;
    ExpectQuits(t);
}

INSTANTIATE_TEST_SUITE_P(Starts, ClientStart,
                         ::testing::Values(StartStateCase{"NothingIgnored", {}},
                                           StartStateCase{"HangUpAndPipeIgnored", {SIGHUP, SIGPIPE}}),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Job control: the launcher typed into an interactive shell, which stops
// and resumes its job. (A program started straight on a terminal is in an
// orphaned process group, which SIGTSTP never stops.)

// The shell waits for a command: its prompt ends where the cursor is.
bool Prompting(const Terminal& t)
{
    const Pos cur = t.Cursor();
    return t.Text(cur.row, 0, cur.col) == "$ ";
}

class JobControl : public Signals {
protected:
    // An interactive shell with nothing of the test's environment but the
    // fake client, running the launcher.
    Terminal& ShellWithLauncher()
    {
        std::vector<std::string> argv = {"env", "-i"};
        for (const auto& [k, v] : ssh_.Env())
            argv.push_back(k + "=" + v.value_or(""));
        for (const std::string w : {"TERM=xterm-256color", "LANG=C.UTF-8", "PS1=$ "})
            argv.push_back(w);
        argv.push_back("HOME=" + dir_.path());
        for (const std::string w : {"bash", "--norc", "--noprofile", "-i"})
            argv.push_back(w);
        term_ = std::make_unique<Terminal>(24, 80);
        Terminal& t = *term_;
        t.Start(argv);
        EXPECT_TRUE(t.WaitFor(Prompting, "the shell's prompt"));
        std::string line = ShellQuote(GW_BINARY);
        for (const auto& a : Args())
            line += " " + ShellQuote(a);
        t.Type(line + "\n");
        return t;
    }

    // Ctrl-Z, the shell's word that the job stopped, and fg; returns the
    // length of the transcript when fg was typed.
    size_t StopAndResume(Terminal& t)
    {
        const size_t before = t.Transcript().size();
        t.Type("\x1a");
        EXPECT_TRUE(t.WaitFor(
            [before](const Terminal& term) {
                return term.Transcript().find("Stopped", before) != std::string::npos && Prompting(term);
            },
            "the job stopped and the shell's prompt"));
        const size_t stopped = t.Transcript().size();
        t.Type("fg\n");
        // The shell names the job as it resumes it, with the terminal in
        // the modes the job had: what is typed from now on is the job's.
        EXPECT_TRUE(t.WaitFor(
            [stopped](const Terminal& term) {
                const size_t fg = term.Transcript().find("fg", stopped);
                return fg != std::string::npos && term.Transcript().find(GW_BINARY, fg) != std::string::npos;
            },
            "the shell resuming the job"));
        return stopped;
    }

    // q in the host menu, the launcher's status from the shell, and exit.
    // (A status echoed on the launcher's command line would come when the
    // job stops.)
    void ExpectQuitsToTheShell(Terminal& t)
    {
        t.Type("q");
        EXPECT_TRUE(t.WaitFor([](const Terminal& term) { return Prompting(term) && !term.Contains(kTitle); },
                              "the shell's prompt after the launcher"));
        t.Type("echo \"status=$?\"\n");
        EXPECT_TRUE(t.WaitFor(
            [](const Terminal& term) { return term.Contains("status=0") && Prompting(term); },
            "status=0 from the shell"));
        t.Type("exit\n");
        EXPECT_EQ(t.WaitExit(), 0) << t.Report();
    }
};

// Ctrl-Z stops the launcher with the client, and fg gives the terminal
// back to the client as it was: in its modes (a line is echoed as typed),
// with nothing of the menu painted over it. Back in the dialogs, Ctrl-Z
// and fg show the dialog again as it was: the session gave back the
// dialogs' own handling of the stop.
struct SessionCase {
    std::string name;
    FakeSshBehaviour client;
    std::string shows;  // before Ctrl-Z
    std::string after;  // what the client says before the line once it is in
    Place then;         // where Ctrl-Z comes next, after the session
};

class StoppedSession : public JobControl, public ::testing::WithParamInterface<SessionCase> {};

TEST_P(StoppedSession, ResumesUntouchedAndSoDoTheDialogs)
{
    const SessionCase& c = GetParam();
    ssh_.Set(c.client);
    Terminal& t = ShellWithLauncher();
    ASSERT_TRUE(t.WaitFor(Shows({kTwoHostLines}), "the host menu"));
    t.Enter();
    ASSERT_TRUE(t.WaitFor([&](const Terminal& term) { return term.Contains(c.shows) && !term.Contains(kTitle); },
                          "\"" + c.shows + "\""));
    const size_t resumed = StopAndResume(t);
    if (HasFailure())
        return;

    const std::string typed = "typed-after-fg";
    t.Type(typed);
    ASSERT_TRUE(t.WaitFor(
        [&](const Terminal& term) {
            return term.Contains(typed) && term.Contains(c.shows) && !term.Contains(kTitle);
        },
        "the line echoed on the client's screen"));
    const size_t echoed = t.Transcript().find(typed, resumed);
    ASSERT_NE(echoed, std::string::npos);
    EXPECT_EQ(t.Transcript().substr(resumed, echoed - resumed).find(kTitle), std::string::npos)
        << "the menu was drawn after fg\n" << t.Report();
    t.Enter();
    ASSERT_TRUE(t.WaitFor(Shows({kTwoHostLines}), "the host menu after the session"));
    // The client's last words last no longer than a frame.
    EXPECT_NE(t.Transcript().find(c.after + typed, echoed), std::string::npos);

    Reach(t, c.then);
    if (HasFatalFailure())
        return;
    StopAndResume(t);
    if (HasFailure())
        return;
    switch (c.then) {
    case Place::Menu:
        ASSERT_TRUE(t.WaitFor(Shows({kTwoHostLines, 1}), "the host menu, the second host current"));
        t.Type("k");
        ASSERT_TRUE(t.WaitFor(Shows({kTwoHostLines}), "the first host current"));
        break;
    case Place::Help:
        ASSERT_TRUE(t.WaitFor(ShowsHelp({kHelpLines, 1}), "the help, the second entry current"));
        t.Type("q");
        ASSERT_TRUE(t.WaitFor(Shows({kTwoHostLines}), "the host menu"));
        break;
    default:
        ASSERT_TRUE(t.WaitFor(ShowsAddHost({{"web", "gw"}, 1}), "the typed host"));
        Send(t, {"x", kEsc});
        ASSERT_TRUE(t.WaitFor(Shows({kTwoHostLines}), "the host menu"));
        break;
    }
    ExpectQuitsToTheShell(t);
}

const FakeSshBehaviour kReadsALine = {0, "", /*waitForEnter=*/true, false, /*showLine=*/true};
const FakeSshBehaviour kFails = {255, "ssh: no route"};
const std::string kWaiting = "fake-ssh: waiting", kPrompt = "Press Enter to return to the menu.";

INSTANTIATE_TEST_SUITE_P(
    Sessions, StoppedSession,
    ::testing::Values(SessionCase{"ClientRunningThenHostMenu", kReadsALine, kWaiting, "fake-ssh: read ", Place::Menu},
                      SessionCase{"ClientRunningThenHelp", kReadsALine, kWaiting, "fake-ssh: read ", Place::Help},
                      SessionCase{"PromptThenAddHost", kFails, kPrompt, "", Place::AddHost}),
    [](const auto& info) { return info.param.name; });

// A client that stops itself (the real one's escape for it) stops the
// launcher too, so that the shell has its terminal back; fg resumes both
// and the session goes on.
TEST_F(JobControl, ClientThatStopsItselfStopsTheLauncher)
{
    ssh_.Set({0, "", true, /*stopSelf=*/true, /*showLine=*/true});
    Terminal& t = ShellWithLauncher();
    ASSERT_TRUE(t.WaitFor(Shows({kTwoHostLines}), "the host menu"));
    const size_t before = t.Transcript().size();
    t.Enter();
    ASSERT_TRUE(t.WaitFor(
        [before](const Terminal& term) {
            return term.Transcript().find("Stopped", before) != std::string::npos && Prompting(term);
        },
        "the job stopped and the shell's prompt"));
    EXPECT_FALSE(t.Contains("fake-ssh: resumed"));
    t.Type("fg\n");
    ASSERT_TRUE(t.WaitFor(
        [](const Terminal& term) {
            return term.Contains("fake-ssh: resumed") && term.Contains("fake-ssh: waiting");
        },
        "the client going on"));
    t.Type("more\n");
    ASSERT_TRUE(t.WaitFor(Shows({kTwoHostLines}), "the host menu after the session"));
    EXPECT_NE(t.Transcript().find("fake-ssh: read more"), std::string::npos);
    EXPECT_EQ(ssh_.Runs().size(), 1u);
    ExpectQuitsToTheShell(t);
}

}  // namespace
