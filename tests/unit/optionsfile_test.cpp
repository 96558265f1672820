// The options file: its lines read as options, the command line on top of
// them, and the file read only where no other user could have written it.
#include "arguments.h"
#include "defaults.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "files.h"

namespace {

using testfiles::TempDir;

// What an options file and a command line make, in a few words.
std::string Read(const std::string& file, std::vector<const char*> argv = {})
{
    // The file goes in first and its result is the base for the command line, which is how a later
    // --filter replaces the file's while flags from both add up.
    t_arguments a;
    arguments::ParseOptionsFile(file, "cfg", a);
    // A fault in the file ends it here, before the command line is looked at.
    if (a.outcome == t_arguments::USAGE)
        return "usage: " + a.error;
    // Parse expects the program's name in front, as main gets it. argv is a copy, so the test's
    // parameter stays as it is.
    argv.insert(argv.begin(), "gatewrangler");
    a = arguments::Parse(static_cast<int>(argv.size()), argv.data(), a);
    if (a.outcome == t_arguments::USAGE)
        return "usage: " + a.error;
    // The words come in a fixed order, whatever the order of the options, and each ends in a
    // blank; expected strings must follow both.
    std::string out;
    for (const std::string& p : a.paths)
        out += "[" + p + "] ";
    // The brackets are printed even when empty, so "ssh-config[]" means asked for without a file,
    // and no word at all means not asked for.
    if (a.sshConfig)
        out += "ssh-config[" + a.sshConfigFile + "] ";
    if (a.recent)
        out += "recent ";
    // History, title and config are on unless an option turns them off, so only their absence is
    // worth a word.
    if (!a.history)
        out += "no-history ";
    if (a.filtering)
        out += "filter[" + a.filter + "] ";
    if (a.connecting)
        out += "connect[" + a.connect + "] ";
    if (!a.title)
        out += "no-title ";
    if (!a.config)
        out += "no-config ";
    if (a.list)
        out += a.json ? "list json " : "list ";
    return out;
}

// Shared by the two suites below. The name in what becomes part of the test's name, so it must be
// unique within its suite and made of letters, digits and underscores, as GoogleTest demands.
struct FileCase {
    const char* what;
    std::string file;
    std::vector<const char*> argv;
    std::string read;
};

// Empty, but needed: GoogleTest ties each set of parameters to a fixture class, and ConnectWords
// has its own set.
class OptionsFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(OptionsFile, IsReadAsOptionsUnderTheCommandLine)
{
    EXPECT_EQ(Read(GetParam().file, GetParam().argv), GetParam().read);
}

// --filter takes its words after = or after blanks, and blanks around a line are dropped.
// --ssh-config takes a file only after =, so "--ssh-config /etc/x" is refused as a whole. Comment
// and blank lines count for the line number in a message: "hosts" after "--recent" and a blank
// line is reported at cfg:3.
INSTANTIATE_TEST_SUITE_P(
    Lines, OptionsFile,
    ::testing::Values(
        FileCase{"Empty", "", {}, ""},
        FileCase{"CommentsAndBlanks", "# a comment\n\n   \n\t# indented\n", {}, ""},
        FileCase{"OneALine", "--recent\n--no-title\n--ssh-config\n--no-history\n", {},
                 "ssh-config[] recent no-history no-title "},
        FileCase{"BlanksAroundAndCrLf", "  --recent  \r\n\t--no-title\r\n", {}, "recent no-title "},
        FileCase{"LastLineWithoutLf", "--recent", {}, "recent "},
        FileCase{"JoinedValue", "--filter=prod web\n", {}, "filter[prod web] "},
        FileCase{"ValueAfterBlanks", "--filter   prod web\n", {}, "filter[prod web] "},
        FileCase{"ConfigFile", "--ssh-config=/etc/x\n", {}, "ssh-config[/etc/x] "},
        // The command line comes second and wins.
        FileCase{"CommandLineFilterWins", "--filter=prod\n", {"--filter", "db"}, "filter[db] "},
        FileCase{"CommandLineConfigFileWins", "--ssh-config=/a\n", {"--ssh-config=/b"}, "ssh-config[/b] "},
        FileCase{"CommandLineAdds", "--recent\n", {"hosts", "--no-title"}, "[hosts] recent no-title "},
        // Each of these names FILE:LINE, the line counted from 1.
        FileCase{"NoOption", "--recent\n\nhosts\n", {}, "usage: cfg:3: not an option: hosts"},
        FileCase{"UnknownOption", "# x\n--verbose\n", {}, "usage: cfg:2: not an option: --verbose"},
        FileCase{"ValueForAFlag", "--recent yes\n", {}, "usage: cfg:1: not an option: --recent yes"},
        FileCase{"ConfigFileAfterBlanks", "--ssh-config /etc/x\n", {}, "usage: cfg:1: not an option: --ssh-config /etc/x"},
        FileCase{"FilterWithoutWords", "--filter\n", {}, "usage: cfg:1: --filter needs words"},
        FileCase{"FilterWithAnEscape", "--filter=a\x1b[2J\n", {}, "usage: cfg:1: --filter takes printable text"},
        FileCase{"ControlCharactersShownAsStandIns", "--x\x1b]2;t\x07\n", {}, "usage: cfg:1: not an option: --x?]2;t?"},
        FileCase{"Help", "--help\n", {}, "usage: cfg:1: --help belongs on the command line, not in the options file"},
        FileCase{"List", "--list\n", {}, "usage: cfg:1: --list belongs on the command line, not in the options file"},
        FileCase{"Json", "--json\n", {}, "usage: cfg:1: --json belongs on the command line, not in the options file"},
        FileCase{"Connect", "-c db\n", {}, "usage: cfg:1: -c belongs on the command line, not in the options file"},
        FileCase{"ConnectJoined", "--connect=db\n", {}, "usage: cfg:1: --connect belongs on the command line, not in the options file"},
        FileCase{"NoConfig", "--no-config\n", {}, "usage: cfg:1: --no-config belongs on the command line, not in the options file"},
        FileCase{"DoubleDash", "--\n", {}, "usage: cfg:1: -- belongs on the command line, not in the options file"}),
    [](const auto& info) { return info.param.what; });

class ConnectWords : public ::testing::TestWithParam<FileCase> {};

TEST_P(ConnectWords, RunUpToTheNextOptionOrDoubleDash)
{
    EXPECT_EQ(Read(GetParam().file, GetParam().argv), GetParam().read);
}

// Words are joined with one blank, whether they came as one argument or several. In "-c db prim
// --recent hosts" the words end at --recent, and hosts after it is a path again. After --
// everything is a path, even -u. The first word is taken without a look at its dash, so "-c -x y"
// connects to "-x y".
INSTANTIATE_TEST_SUITE_P(
    CommandLine, ConnectWords,
    ::testing::Values(
        FileCase{"Short", "", {"-c", "db"}, "connect[db] "},
        FileCase{"SeveralWords", "", {"-c", "db", "prim"}, "connect[db prim] "},
        FileCase{"Long", "", {"--connect", "db prim", "x"}, "connect[db prim x] "},
        FileCase{"Joined", "", {"--connect=db", "prim"}, "connect[db prim] "},
        FileCase{"UpToAnOption", "", {"-c", "db", "prim", "--recent", "hosts"}, "[hosts] recent connect[db prim] "},
        FileCase{"PathsBefore", "", {"hosts", "-c", "db"}, "[hosts] connect[db] "},
        FileCase{"PathsAfterDoubleDash", "", {"-c", "db", "--", "hosts", "-u"}, "[hosts] [-u] connect[db] "},
        FileCase{"FirstWordMayBeginWithADash", "", {"-c", "-x", "y"}, "connect[-x y] "},
        FileCase{"WithFilterFromTheFile", "--filter=prod\n", {"-c", "db"}, "filter[prod] connect[db] "},
        FileCase{"NeedsWords", "", {"-c"}, "usage: -c needs words"},
        FileCase{"PrintableOnly", "", {"-c", "db", "a\tb"}, "usage: -c takes printable text"},
        FileCase{"NotWithList", "", {"--list", "-c", "db"}, "usage: --connect and --list do not go together"},
        FileCase{"JsonNeedsList", "", {"--json"}, "usage: --json goes with --list"},
        FileCase{"JsonWithList", "", {"--list", "--json"}, "list json "},
        FileCase{"NoConfig", "", {"--no-config"}, "no-config "}),
    [](const auto& info) { return info.param.what; });

// Sets an environment variable for one test, and puts back what was there.
class Env {
public:
    Env(const char* name, const char* value) : name_(name)
    {
        // Has to be read before the change below, as setenv and unsetenv may invalidate what
        // getenv returned; for the same reason the value is copied into a string.
        const char* old = std::getenv(name);
        // Tells a variable that was unset from one that was empty, which old_ alone could not.
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        // A null value means the test wants the variable gone, not empty.
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Runs at the end of the scope, also when a failed ASSERT leaves the test early, so later
    // tests find the environment as it was.
    ~Env()
    {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would put the old value back a second time, at its own end, perhaps over a newer one.
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char* name_;
    bool had_ = false;
    std::string old_;
};

// Each block sets or clears both variables, so whatever the machine has in them cannot change the
// result. The blocks also show that the paths are worked out anew at each call.
TEST(Defaults, FollowXdgConfigHomeAndGatewranglerConfig)
{
    {
        Env config("XDG_CONFIG_HOME", "/somewhere/cfg");
        Env named("GATEWRANGLER_CONFIG", nullptr);
        EXPECT_EQ(defaults::UserHostFile(), "/somewhere/cfg/gatewrangler/hosts");
        EXPECT_EQ(defaults::OptionsFile(), "/somewhere/cfg/gatewrangler/config");
        EXPECT_FALSE(defaults::OptionsFileNamed());
    }
    {
        // A relative XDG_CONFIG_HOME is none, as the base directory rules have it.
        Env config("XDG_CONFIG_HOME", "cfg");
        Env named("GATEWRANGLER_CONFIG", "/x/opts");
        // The named file is taken as given, with nothing put in front or behind, and
        // XDG_CONFIG_HOME has no say in it.
        EXPECT_EQ(defaults::OptionsFile(), "/x/opts");
        EXPECT_TRUE(defaults::OptionsFileNamed());
        // The home folder differs between machines, so only the end of the path is compared.
        const std::string user = defaults::UserHostFile();
        const std::string tail = "/.config/gatewrangler/hosts";
        // Must hold before the subtraction below: the sizes are unsigned, and a shorter path would
        // wrap around to a huge offset.
        ASSERT_GT(user.size(), tail.size());
        EXPECT_EQ(user.substr(user.size() - tail.size()), tail);
        EXPECT_EQ(defaults::Shown(user), "~/.config/gatewrangler/hosts");
    }
}

// One way a file can lie on disk, and the answer expected for it. The function make builds the
// files inside the test's own folder and returns the path to read, which may be a link.
struct TrustCase {
    const char* what;
    std::function<std::string(const TempDir&)> make; // the path to read
    std::string said; // what ReadOptionsFile says after the file's name, "" for read
};

class OptionsFileTrust : public ::testing::TestWithParam<TrustCase> {};

// What is expected has three forms: empty means the file is read, a leading * means the rest must
// occur somewhere in the message, and other text must follow the path exactly. Whenever a reason
// is given, the text must be empty, so that nothing of a refused file gets used.
TEST_P(OptionsFileTrust, IsReadOnlyWhereNoOtherUserCouldWriteIt)
{
    TempDir dir;
    const std::string path = GetParam().make(dir);
    std::string text;
    // With false a missing file is a fault of its own; the last test passes true.
    const std::string why = defaults::ReadOptionsFile(path, false, text);
    if (GetParam().said.empty()) {
        EXPECT_EQ(why, "");
        // Holds because the cases that expect success write just this line.
        EXPECT_EQ(text, "--recent\n");
    } else if (GetParam().said[0] == '*') {
        EXPECT_NE(why.find(GetParam().said.substr(1)), std::string::npos) << why;
        EXPECT_EQ(text, "");
    } else {
        EXPECT_EQ(why, "The options file " + path + GetParam().said);
        EXPECT_EQ(text, "");
    }
}

// Stands for a user other than the one running the tests. Giving a file away with chown takes
// root's rights, so the cases that use it need them.
constexpr uid_t kOther = 4242;

// Only the write bits of others matter: 0644 is read, while 0620 and 0602 are refused.
INSTANTIATE_TEST_SUITE_P(
    Files, OptionsFileTrust,
    ::testing::Values(
        TrustCase{"Own", [](const TempDir& d) { return d.Write("cfg/config", "--recent\n", 0600); }, ""},
        TrustCase{"GroupReadable", [](const TempDir& d) { return d.Write("cfg/config", "--recent\n", 0644); }, ""},
        TrustCase{"OthersMayWrite",
                  [](const TempDir& d) { return d.Write("cfg/config", "--recent\n", 0602); },
                  " is not read: others can write it."},
        TrustCase{"GroupMayWrite",
                  [](const TempDir& d) { return d.Write("cfg/config", "--recent\n", 0620); },
                  " is not read: others can write it."},
        TrustCase{"AnotherUsers",
                  [](const TempDir& d) {
                      // The file's mode is harmless here, so the refusal can come only from the
                      // owner.
                      const std::string p = d.Write("cfg/config", "--recent\n", 0644);
                      EXPECT_EQ(chown(p.c_str(), kOther, kOther), 0);
                      return p;
                  },
                  " is not read: it is another user's."},
        TrustCase{"InAFolderOthersMayWrite",
                  [](const TempDir& d) {
                      const std::string p = d.Write("cfg/config", "--recent\n", 0644);
                      // Opened up after the file is written. The file itself is the user's own
                      // with mode 0644, but whoever can write the folder can put another file in
                      // its place.
                      chmod((d / "cfg").c_str(), 0777);
                      return p;
                  },
                  "*others can write its folder"},
        TrustCase{"LinkToAnotherUsersFile",
                  [](const TempDir& d) {
                      // The link is the user's own and only its target is not, so the check has to
                      // look at the file behind the link.
                      const std::string target = d.Write("theirs/config", "--recent\n", 0644);
                      EXPECT_EQ(chown(target.c_str(), kOther, kOther), 0);
                      const std::string p = d / "config";
                      EXPECT_EQ(symlink(target.c_str(), p.c_str()), 0);
                      return p;
                  },
                  " is not read: it is another user's."},
        TrustCase{"LinkIntoAnotherUsersFolder",
                  [](const TempDir& d) {
                      const std::string target = d.Write("theirs/config", "--recent\n", 0644);
                      // Only the folder is given away; link and file stay the user's own. So the
                      // folder of the target counts, not just the folder the link is in.
                      EXPECT_EQ(chown((d / "theirs").c_str(), kOther, kOther), 0);
                      const std::string p = d / "config";
                      EXPECT_EQ(symlink(target.c_str(), p.c_str()), 0);
                      return p;
                  },
                  "*is another user's"},
        TrustCase{"Missing", [](const TempDir& d) { return d / "none"; },
                  " cannot be read: No such file or directory"},
        TrustCase{"AFolder",
                  [](const TempDir& d) {
                      // The path exists but is a folder, so it must fail with a reason rather than
                      // pass as an empty file.
                      mkdir((d / "cfg").c_str(), 0700);
                      return d / "cfg";
                  },
                  "*cannot be read"}),
    [](const auto& info) { return info.param.what; });

TEST(OptionsFileTrust, MissingDefaultIsNoFault)
{
    TempDir dir;
    // Filled beforehand, so the last check proves that the text is cleared and not merely left
    // alone.
    std::string text = "left over";
    // The same kind of path gives "No such file or directory" in the case Missing above; true
    // turns that into no message.
    EXPECT_EQ(defaults::ReadOptionsFile(dir / "none", true, text), "");
    EXPECT_EQ(text, "");
}

} // namespace
