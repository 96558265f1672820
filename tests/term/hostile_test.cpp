// What users and their files throw at the launcher: terminals it cannot
// drive, a locale without multi-byte characters, files that never end,
// control characters, and options from files others can write.
#include "dialogs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

using namespace gwterm;

namespace {

// A terminfo folder holding the entry compiled from source.
std::string CompileTerminfo(const TempDir& dir, const std::string& source)
{
    const std::string folder = dir / "terminfo";
    const std::string file = dir.Write("terminfo.src", source);
    const Captured tic = RunCaptured({"/usr/bin/tic", "-x", "-o", folder, file});
    EXPECT_EQ(tic.status, 0) << tic.err;
    return folder;
}

// ---------------------------------------------------------------------------
// A terminal that cannot place the cursor: one line on stderr that names
// the terminal type, status 1, and nothing drawn.

struct TermCase {
    std::string name;
    std::string term;
    std::string terminfo;  // an entry to compile first; empty: the system's
};

class UnusableTerminal : public Launcher, public ::testing::WithParamInterface<TermCase> {};

TEST_P(UnusableTerminal, RefusedAtStart)
{
    const TermCase& c = GetParam();
    Write(hosts_, kTwoHosts);
    StartOptions options;
    options.env["TERM"] = c.term;
    if (!c.terminfo.empty())
        options.env["TERMINFO"] = CompileTerminfo(dir_, c.terminfo);
    const std::string err = dir_ / "stderr";
    Terminal& t = Launch(24, 80, {}, options, {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>" + ShellQuote(err)});
    EXPECT_EQ(t.WaitExit(), 1) << t.Report();
    const std::string message = ReadFile(err);
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_EQ(message.back(), '\n') << message;
    EXPECT_NE(message.find("TERM=" + c.term), std::string::npos) << message;
    EXPECT_EQ(t.Transcript(), "");
    EXPECT_TRUE(ssh_.Runs().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Types, UnusableTerminal,
    ::testing::Values(TermCase{"Dumb", "dumb", ""},
                      TermCase{"NoCursorAddressing", "nocup", "nocup|no cursor addressing, cols#80, lines#24, bel=^G,\n"}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The C locale: every byte is a key, and one that is no character there is
// no text, while the keys after it still count.

class CLocale : public Launcher {
protected:
    // The terminal's own entry without the repeat sequence, which the
    // emulator gets wrong at the right margin.
    Terminal& LaunchInC()
    {
        Write(hosts_, kTwoHosts);
        const std::string terminfo =
            CompileTerminfo(dir_, "xterm-norep|xterm without rep, rep@, use=xterm-256color,\n");
        return Launch(24, 80, {}, {{"LANG", "C"}, {"TERM", "xterm-norep"}, {"TERMINFO", terminfo}});
    }
};

TEST_F(CLocale, FindLineKeepsTheKeysAfterOtherBytes)
{
    Terminal& t = LaunchInC();
    ASSERT_TRUE(t.WaitFor(Shows({kTwoHostLines}), "the host menu"));
    // The terminal sends ü as two bytes.
    t.Type("/üloc");
    ASSERT_TRUE(t.WaitFor(ShowsFindLine({kTwoHostLines, {1}, "loc"}), "loc found in one host"));
    t.Enter();
    ASSERT_TRUE(t.WaitFor(
        AfterRuns(1, Shows({kTwoHostLines, 1})),
        "the menu back after the client"));
    EXPECT_EQ(ssh_.Runs()[0], (std::vector<std::string>{"ssh", "nas.local", "-p", "22"}));
    ExpectQuits(t);
}

TEST_F(CLocale, FormKeepsTheKeysAfterOtherBytes)
{
    Terminal& t = LaunchInC();
    ASSERT_TRUE(t.WaitFor(Shows({kTwoHostLines}), "the host menu"));
    t.Type("a");
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({}), "the add-host dialog"));
    Send(t, {"Büro", kTab, "gw"});
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({{"Bro", "gw"}, 1}), "Bro, and gw in the Host field"));
    t.Enter();
    std::vector<std::string> lines = kTwoHostLines;
    lines.push_back(MenuLine("Bro", "gw", "", ""));
    ASSERT_TRUE(t.WaitFor(Shows({lines, 2, 0, "Saved"}), "the host menu with the new host current"));
    EXPECT_EQ(ReadFile(userHosts_), "Bro;gw;;;\n");
    ExpectQuits(t);
}

// ---------------------------------------------------------------------------
// A FIFO as any of the files: it is read for about a second at most, so
// the screen is the user's again and q works. Without a writer it is empty;
// what a writer that keeps it open wrote by then counts, line by line.

enum class Named { Hosts, UserHosts, Help };
enum class Writer { None, Silent, Lines };

struct FifoCase {
    std::string name;
    Named file;
    Writer writer;
};

class Fifo : public Launcher, public ::testing::WithParamInterface<FifoCase> {
protected:
    void TearDown() override
    {
        if (writer_ >= 0)
            close(writer_);
    }
    int writer_ = -1;
};

TEST_P(Fifo, NeverHoldsTheScreen)
{
    const FifoCase& c = GetParam();
    const std::string help = dir_ / "help";
    const std::string path = c.file == Named::Hosts ? hosts_ : c.file == Named::UserHosts ? userHosts_ : help;
    if (c.file != Named::Hosts)
        Write(hosts_, kTwoHosts);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
    const bool isHelp = c.file == Named::Help;
    if (c.writer != Writer::None) {
        // Open for both, so that opening waits for nobody; the test never reads.
        writer_ = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(writer_, 0) << std::strerror(errno);
    }
    if (c.writer == Writer::Lines) {
        // The last line is not complete yet.
        const std::string bytes = isHelp ? "one\ntwo\nthr" : "fifo-a;a.example;22;u\nfifo-b;b.example;22;v\nfifo-c;c.ex";
        ASSERT_EQ(write(writer_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // A tenth of the second that a file which is no regular file may take.
    Terminal& t = Launch(24, 80, {hosts_, userHosts_, help}, {{"GATEWRANGLER_WAIT_MS", "100"}});

    std::vector<std::string> lines = c.file == Named::Hosts ? std::vector<std::string>{} : kTwoHostLines;
    if (c.writer == Writer::Lines && !isHelp) {
        lines.push_back(MenuLine("fifo-a", "a.example", "22", "u"));
        lines.push_back(MenuLine("fifo-b", "b.example", "22", "v"));
    }
    const std::string label = lines.empty() ? "No hosts found" : "Ready";
    ASSERT_TRUE(t.WaitFor(Shows({lines, 0, 0, label}), "the host menu"));
    if (isHelp) {
        t.Type("h");
        const std::vector<std::string> entries =
            c.writer == Writer::Lines ? std::vector<std::string>{"one", "two"} : std::vector<std::string>{};
        ASSERT_TRUE(t.WaitFor(ShowsHelp({entries}), "the help dialog"));
        t.Type("q");
        ASSERT_TRUE(t.WaitFor(Shows({lines}), "the host menu after the help"));
    }
    ExpectQuits(t);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Fifo,
    ::testing::Values(FifoCase{"HostFileWithoutAWriter", Named::Hosts, Writer::None},
                      FifoCase{"HostFileFromASilentWriter", Named::Hosts, Writer::Silent},
                      FifoCase{"HostFileWithLinesAndAWriterThatStays", Named::Hosts, Writer::Lines},
                      FifoCase{"UserHostFileFromASilentWriter", Named::UserHosts, Writer::Silent},
                      FifoCase{"UserHostFileWithLinesAndAWriterThatStays", Named::UserHosts, Writer::Lines},
                      FifoCase{"HelpFileWithoutAWriter", Named::Help, Writer::None},
                      FifoCase{"HelpFileFromASilentWriter", Named::Help, Writer::Silent},
                      FifoCase{"HelpFileWithLinesAndAWriterThatStays", Named::Help, Writer::Lines}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Control characters in a field show as stand-ins (a tab as a blank, any
// other as ?), so that the line keeps its place and its number; the client
// gets the field as it is.

struct ControlCase {
    std::string name;
    std::string line;
    std::string shown;
    std::vector<std::string> argv;
};

class ControlCharacters : public Launcher, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlCharacters, ShowAsStandInsAndReachTheClientUnchanged)
{
    const ControlCase& c = GetParam();
    Write(hosts_, "first;first.example;22;u\n" + c.line + "\n");
    const std::vector<std::string> lines = {MenuLine("first", "first.example", "22", "u"), c.shown};
    Terminal& t = Launch();
    ASSERT_TRUE(t.WaitFor(Shows({lines}), "the menu with stand-ins"));
    t.Key(VTERM_KEY_DOWN);
    ASSERT_TRUE(t.WaitFor(Shows({lines, 1}), "the second host current"));
    t.Enter();
    ASSERT_TRUE(t.WaitFor(
        AfterRuns(1, Shows({lines, 1})),
        "the menu back after the client"));
    EXPECT_EQ(ssh_.Runs()[0], c.argv);
    ExpectQuits(t);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ControlCharacters,
    ::testing::Values(
        ControlCase{"TabInTheName", "a\tb;h.example;22;u", MenuLine("a b", "h.example", "22", "u"),
                    {"ssh", "h.example", "-p", "22", "-l", "u"}},
        ControlCase{"EscInTheName", "e\x1b[7mx;h.example;22;u", MenuLine("e?[7mx", "h.example", "22", "u"),
                    {"ssh", "h.example", "-p", "22", "-l", "u"}},
        ControlCase{"CtrlAInTheHost", "n;h\x01x;22;u", MenuLine("n", "h?x", "22", "u"),
                    {"ssh", "h\x01x", "-p", "22", "-l", "u"}},
        ControlCase{"DelInTheUser", "n;h.example;22;u\x7fv", MenuLine("n", "h.example", "22", "u?v"),
                    {"ssh", "h.example", "-p", "22", "-l", "u\x7fv"}},
        ControlCase{"CrInsideTheLine", "c\rr;h.example;2\r2;u", MenuLine("c?r", "h.example", "2?2", "u"),
                    {"ssh", "h.example", "-p", "2\r2", "-l", "u"}},
        ControlCase{"BackspaceInTheName", "b\bs;h.example;22;u", MenuLine("b?s", "h.example", "22", "u"),
                    {"ssh", "h.example", "-p", "22", "-l", "u"}},
        ControlCase{"OnlyControlCharacters", "\r\b;h.example;22;\x1b", MenuLine("??", "h.example", "22", "?"),
                    {"ssh", "h.example", "-p", "22", "-l", "\x1b"}},
        ControlCase{"NotUtf8", "\xff\xfe;h\xe9.example;22;u", MenuLine("??", "h?.example", "22", "u"),
                    {"ssh", "h\xe9.example", "-p", "22", "-l", "u"}}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Help lines the same way, placed by columns: a tab goes to the next stop
// of 8 columns, counted as the screen counts them.

struct HelpLineCase {
    std::string name;
    std::string bytes;
    std::vector<std::string> entries;
};

class HelpLines : public Launcher, public ::testing::WithParamInterface<HelpLineCase> {};

TEST_P(HelpLines, ShownAsTheScreenCountsThem)
{
    Write(hosts_, kTwoHosts);
    const std::string help = dir_.Write("help", GetParam().bytes);
    Terminal& t = Launch(24, 80, {hosts_, userHosts_, help});
    ASSERT_TRUE(t.WaitFor(Shows({kTwoHostLines}), "the host menu"));
    t.Type("h");
    ASSERT_TRUE(t.WaitFor(ShowsHelp({GetParam().entries}), "the help lines"));
    t.Type("q");
    ASSERT_TRUE(t.WaitFor(Shows({kTwoHostLines}), "the host menu after the help"));
    ExpectQuits(t);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HelpLines,
    ::testing::Values(
        HelpLineCase{"ControlCharacters", "a\x01" "b\ne\x1b[1mx\nd\x7f\nc\rr\nb\bs\n\r\x1b\n",
                     {"a?b", "e?[1mx", "d?", "c?r", "b?s", "??"}},
        HelpLineCase{"NotUtf8", "caf\xe9\n\xff\n", {"caf?", "?"}},
        HelpLineCase{"TabAfterAWideCharacter", "東\tx\n東京\ty\nab東\tz\n",
                     {"東      x", "東京    y", "ab東    z"}}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// A word that would be an option of ssh comes only from a file that no one
// else can change. From any other file Enter says why and starts nothing;
// the hosts without such words still connect, and once the file is the
// user's alone, so does the host.

struct TrustCase {
    std::string name;
    Named file;
    std::string line;
    std::string shown;
    std::string word;
    std::vector<std::string> argv;
    int openMode;    // others may write
    int closedMode;  // only the owner may write
};

class OptionWords : public Launcher, public ::testing::WithParamInterface<TrustCase> {};

TEST_P(OptionWords, OnlyFromAFileNoOneElseCanChange)
{
    const TrustCase& c = GetParam();
    const std::string path = c.file == Named::Hosts ? hosts_ : userHosts_;
    WriteFile(c.file == Named::Hosts ? userHosts_ : hosts_, "");
    WriteFile(path, "plain;p.example;22;u\n" + c.line + "\n", c.openMode);
    // Each of these hosts carries an option or a command: the sign comes first.
    const std::vector<std::string> lines = {MenuLine("plain", "p.example", "22", "u"), "(!) " + c.shown};
    // Wide enough for the whole refusal on one row.
    Terminal& t = Launch(24, 200);
    ASSERT_TRUE(t.WaitFor(Shows({lines}), "the host menu"));
    t.Key(VTERM_KEY_DOWN);
    ASSERT_TRUE(t.WaitFor(Shows({lines, 1}), "the host with the option current"));
    t.Enter();
    ASSERT_TRUE(t.WaitFor(
        [&](const Terminal& term) {
            for (int r = 0; r < term.rows(); ++r) {
                const std::string row = term.Row(r);
                if (row.find(path) != std::string::npos && row.find(c.word) != std::string::npos)
                    return term.Contains("Press Enter to return to the menu.") && !term.Contains(kTitle);
            }
            return false;
        },
        "the file and the word named, and the prompt"));
    t.Enter();
    ASSERT_TRUE(t.WaitFor(Shows({lines, 1}), "the host menu after the refusal, the host still current"));
    EXPECT_TRUE(ssh_.Runs().empty());

    // The file is read again for the menu after this connection.
    ASSERT_EQ(chmod(path.c_str(), mode_t(c.closedMode)), 0);
    t.Key(VTERM_KEY_UP);
    ASSERT_TRUE(t.WaitFor(Shows({lines, 0}), "the plain host current"));
    t.Enter();
    ASSERT_TRUE(t.WaitFor(
        AfterRuns(1, Shows({lines})),
        "the plain host connected"));
    EXPECT_EQ(ssh_.Runs()[0], (std::vector<std::string>{"ssh", "p.example", "-p", "22", "-l", "u"}));

    t.Key(VTERM_KEY_DOWN);
    ASSERT_TRUE(t.WaitFor(Shows({lines, 1}), "the host with the option current"));
    t.Enter();
    ASSERT_TRUE(t.WaitFor(
        AfterRuns(2, Shows({lines, 1})),
        "the host with the option connected, and still current"));
    EXPECT_EQ(ssh_.Runs()[1], c.argv);
    ExpectQuits(t);
}

INSTANTIATE_TEST_SUITE_P(
    Files, OptionWords,
    ::testing::Values(
        TrustCase{"HostFromAGroupWritableFile", Named::Hosts, "x;-oProxyCommand=touch owned x;22;u",
                  MenuLine("x", "-oProxyCommand=touch owned x", "22", "u"), "-oProxyCommand=touch",
                  {"ssh", "-oProxyCommand=touch", "owned", "x", "-p", "22", "-l", "u"}, 0664, 0644},
        TrustCase{"LaterWordOfTheHost", Named::Hosts, "w;w.example -oUser=x;22;u",
                  MenuLine("w", "w.example -oUser=x", "22", "u"), "-oUser=x",
                  {"ssh", "w.example", "-oUser=x", "-p", "22", "-l", "u"}, 0666, 0600},
        TrustCase{"PortFromAWorldWritableFile", Named::Hosts, "y;y.example;-oPort=2;u",
                  MenuLine("y", "y.example", "-oPort=2", "u"), "-oPort=2",
                  {"ssh", "y.example", "-p", "-oPort=2", "-l", "u"}, 0666, 0644},
        TrustCase{"UserFromTheUserHostFile", Named::UserHosts, "z;z.example;22;-F/tmp/x",
                  MenuLine("z", "z.example", "22", "-F/tmp/x"), "-F/tmp/x",
                  {"ssh", "z.example", "-p", "22", "-l", "-F/tmp/x"}, 0664, 0600},
        // Words after the destination are a command that ssh runs there.
        TrustCase{"RemoteCommandInTheHost", Named::Hosts, "a;10.0.0.1 touch /tmp/x;22;bob",
                  MenuLine("a", "10.0.0.1 touch /tmp/x", "22", "bob"), "host field \"10.0.0.1 touch /tmp/x\"",
                  {"ssh", "10.0.0.1", "touch", "/tmp/x", "-p", "22", "-l", "bob"}, 0666, 0644},
        TrustCase{"RemoteCommandInTheUser", Named::UserHosts, "b;b.example;22;bob id",
                  MenuLine("b", "b.example", "22", "bob id"), "user field \"bob id\"",
                  {"ssh", "b.example", "-p", "22", "-l", "bob", "id"}, 0664, 0600}),
    [](const auto& info) { return info.param.name; });

}  // namespace
