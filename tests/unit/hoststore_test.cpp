/*
 * Checks how hoststore adds a host to a user host file: Prepare tidies and judges the fields, Line
 * makes the text, and Save appends it, giving "" or the reason it failed. Tables cover the line
 * ends, links and field rules; single tests cover failures, after which the file must be as it
 * was. Files live in a fresh TempDir, and cases that need lesser rights or a size limit run in a
 * child process, so that the test process keeps its own. A stored host is also read back through
 * Config, so writer and reader must agree.
 */
#include "hoststore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "config.h"
#include "files.h"

namespace {

using namespace testfiles;

// Any failure of stat counts as not there. Links are followed, so one that leads nowhere counts as
// missing too.
bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

const t_host kWeb{"web", "gw", "22", "ops"};

struct AppendCase {
    const char* what;
    std::optional<std::string> before; // nullopt: no file yet
    std::string after;
};

class Append : public ::testing::TestWithParam<AppendCase> {};

TEST_P(Append, AddsExactlyOneLine)
{
    TempDir dir;
    const std::string file = dir / "user-hosts";
    if (GetParam().before)
        Overwrite(file, *GetParam().before);
    EXPECT_EQ(hoststore::Save(file.c_str(), kWeb), "");
    EXPECT_EQ(ReadFile(file), GetParam().after);
}

// A last line longer than one read from the end of the file.
const std::string kLongLast(70000, 'x');

// The new line ends as the file's last line end does, CR LF or LF; a file
// that does not end with one gets one first, in the same way.
INSTANTIATE_TEST_SUITE_P(
    Files, Append,
    ::testing::Values(AppendCase{"NewFile", std::nullopt, "web;gw;22;ops\n"},
                      AppendCase{"EmptyFile", "", "web;gw;22;ops\n"},
                      AppendCase{"EndsWithLf", "a;b;c;d\n", "a;b;c;d\nweb;gw;22;ops\n"},
                      AppendCase{"EndsWithoutLf", "a;b;c;d", "a;b;c;d\nweb;gw;22;ops\n"},
                      AppendCase{"EndsWithCrLf", "a;b;c;d\r\n", "a;b;c;d\r\nweb;gw;22;ops\r\n"},
                      AppendCase{"EndsWithCrLfAfterLf", "a;b;c;d\ne;f;g;h\r\n",
                                 "a;b;c;d\ne;f;g;h\r\nweb;gw;22;ops\r\n"},
                      AppendCase{"EndsWithLfAfterCrLf", "a;b;c;d\r\ne;f;g;h\n",
                                 "a;b;c;d\r\ne;f;g;h\nweb;gw;22;ops\n"},
                      AppendCase{"CrLfThenALastLineWithoutLf", "a;b;c;d\r\ne;f;g;h",
                                 "a;b;c;d\r\ne;f;g;h\r\nweb;gw;22;ops\r\n"},
                      AppendCase{"CrLfThenALongLastLineWithoutLf", "a;b;c;d\r\n" + kLongLast,
                                 "a;b;c;d\r\n" + kLongLast + "\r\nweb;gw;22;ops\r\n"},
                      AppendCase{"EndsWithCrWithoutItsLf", "a;b;c;d\r", "a;b;c;d\r\nweb;gw;22;ops\r\n"},
                      AppendCase{"OnlyACrLf", "\r\n", "\r\nweb;gw;22;ops\r\n"}),
    [](const ::testing::TestParamInfo<AppendCase>& info) { return info.param.what; });

// After "Not saved: " comes the system's own text for the error. The permission cases run through
// AsUnprivileged because root may write whatever the mode says. Their lambdas return a bool, as
// the child hands back no more than an exit status; the files are looked at afterwards in the
// parent.
TEST(AppendFailure, ReportsAndLeavesTheFileAsItWas)
{
    TempDir dir;
    const std::string kept = "a;b;c;d\n";

    EXPECT_EQ(hoststore::Save(dir.path().c_str(), kWeb), "Not saved: Is a directory");
    EXPECT_EQ(hoststore::Save((dir / "missing/hosts").c_str(), kWeb),
              "Not saved: No such file or directory");
    // Opening /dev/full works and writing to it fails, so this covers an error that comes after
    // the open.
    EXPECT_EQ(hoststore::Save("/dev/full", kWeb), "Not saved: No space left on device");

    const std::string locked = dir / "locked";
    Overwrite(locked, kept);
    chmod(locked.c_str(), 0444);
    // Mode 0755 lets the child through the folder even as another user, so the refusal comes from
    // the file's own 0444, which denies writing to its owner as well.
    AsUnprivileged(dir.path(), 0755, [&] {
        return hoststore::Save(locked.c_str(), kWeb) == "Not saved: Permission denied";
    });
    EXPECT_EQ(ReadFile(locked), kept);

    TempDir ro;
    // Here the folder is what refuses: 0555 lets the child enter it but make no file in it.
    AsUnprivileged(ro.path(), 0555, [&] {
        return hoststore::Save((ro / "hosts").c_str(), kWeb) == "Not saved: Permission denied";
    });
    EXPECT_FALSE(Exists(ro / "hosts"));
}

// The limit is 8 + 4 = 12 bytes, while the new line needs 14. Part of it could therefore reach the
// file before the error, and the file must still end up with its old 8 bytes.
TEST(AppendFailure, AFailedWriteLeavesNoHalfLine)
{
    TempDir dir;
    const std::string file = dir / "hosts";
    const std::string kept = "a;b;c;d\n";
    Overwrite(file, kept);
    // The file may not grow by a single byte more.
    WithFileSizeLimit(kept.size() + 4, [&] {
        // By default SIGXFSZ kills the process. Ignored, it lets the write fail with an error that
        // Save can report. This is set in the child, so the parent's handling stays as it was.
        signal(SIGXFSZ, SIG_IGN);
        return hoststore::Save(file.c_str(), kWeb) == "Not saved: File too large";
    });
    EXPECT_EQ(ReadFile(file), kept);
}

// A user host file that is a link to a file not there yet: the host goes
// where the link leads, as the shell's >> would put it, when that folder
// exists. The link stays as it was.
struct LinkCase {
    const char* what;
    // Names are relative to the test's folder. The first link is the path given to Save; further
    // ones are steps on the way.
    std::vector<std::pair<std::string, std::string>> links; // name, where it leads
    // Must begin with "real/", which the test strips to get the bare name.
    const char* made;                                        // the file made, or nullptr
    const char* why;
};

class DanglingLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(DanglingLink, IsFollowedWhereItsFolderExists)
{
    const LinkCase& c = GetParam();
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "real").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "links").c_str(), 0755), 0);
    for (const auto& link : c.links) {
        // The test's folder is not known when the table is built, so a leading @ stands for it:
        // "@/real/hosts" becomes its path plus "/real/hosts". Other targets are used as written
        // and resolve from the folder the link is in.
        const std::string to = link.second[0] == '@' ? dir.path() + link.second.substr(1) : link.second;
        ASSERT_EQ(symlink(to.c_str(), (dir / link.first).c_str()), 0) << link.first;
    }
    const std::string user = dir / c.links.front().first;
    EXPECT_EQ(hoststore::Save(user.c_str(), kWeb), c.why);
    std::set<std::string> real;
    if (c.made) {
        EXPECT_EQ(ReadFile(dir / c.made), "web;gw;22;ops\n");
        // Skips the five characters of "real/", leaving "hosts", as Names gives names without
        // their folder. With no file made the set stays empty, so a stray file in the folder fails
        // the test.
        real.insert(c.made + std::string("real/").size());
    }
    EXPECT_EQ(Names(dir / "real"), real);
    for (const auto& link : c.links) {
        struct stat st;
        // lstat looks at the link itself; stat would follow it, and could not tell a link from a
        // file put in its place.
        ASSERT_EQ(lstat((dir / link.first).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link.first << " stays a link";
    }
}

// Targets starting with ../ count from links/, so "../real/hosts" lands in the folder made above.
// The folder "missing" is never made, and Save must not make it either. In the loop the two links
// name each other, so no file is ever reached.
INSTANTIATE_TEST_SUITE_P(
    Hosts, DanglingLink,
    ::testing::Values(LinkCase{"Relative", {{"links/hosts", "../real/hosts"}}, "real/hosts", ""},
                      LinkCase{"Absolute", {{"links/hosts", "@/real/hosts"}}, "real/hosts", ""},
                      LinkCase{"ThroughAnotherLink",
                               {{"links/hosts", "second"}, {"links/second", "../real/hosts"}},
                               "real/hosts",
                               ""},
                      LinkCase{"IntoAMissingFolder",
                               {{"links/hosts", "../missing/hosts"}},
                               nullptr,
                               "Not saved: the link leads nowhere"},
                      LinkCase{"InALoop",
                               {{"links/hosts", "second"}, {"links/second", "hosts"}},
                               nullptr,
                               "Not saved: Too many levels of symbolic links"}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return info.param.what; });

struct CheckCase {
    t_host typed;
    std::string why;   // "" when it can be stored
    std::string line;  // the line stored, when it can
};

class Check : public ::testing::TestWithParam<CheckCase> {};

// Prepare changes the host it is given: blanks at the ends go, and an empty name becomes the host.
// The later comparisons use this prepared copy. A refused case ends after the reason is checked.
TEST_P(Check, RefusesWhatTheReaderWouldNotTakeBack)
{
    t_host host = GetParam().typed;
    EXPECT_EQ(hoststore::Prepare(host), GetParam().why);
    if (!GetParam().why.empty())
        return;
    EXPECT_EQ(hoststore::Line(host), GetParam().line);

    // What is stored reads back as the same host.
    TempDir dir;
    const std::string file = dir / "hosts";
    // Save gets the host as typed, not the prepared copy, so it has to do the preparing itself.
    ASSERT_EQ(hoststore::Save(file.c_str(), GetParam().typed), "");
    Config config;
    config.Initialize(file.c_str());
    ASSERT_EQ(config.GetHosts().size(), 1u);
    const t_host back = config.GetHosts()[0];
    EXPECT_EQ(back.name, host.name);
    EXPECT_EQ(back.host, host.host);
    EXPECT_EQ(back.port, host.port);
    EXPECT_EQ(back.user, host.user);
}

// Full fields of three-byte characters make a line longer than the reader takes.
std::string Euros(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "\xe2\x82\xac";
    return s;
}

// Fields are trimmed and the name filled in before the checks, so "  #web" is refused, and so is
// an empty name with the host "#gw". The port may be empty; otherwise it must be digits alone,
// from 1 to 65535. An empty user adds a closing semicolon, as in "web;gw;22;;". For the length, 40
// euro signs are 120 bytes: the refused entry would be 306 bytes with its LF, the accepted one is
// 247.
INSTANTIATE_TEST_SUITE_P(
    Rules, Check,
    ::testing::Values(
        CheckCase{{"web", "gw", "22", "ops"}, "", "web;gw;22;ops\n"},
        CheckCase{{"  web   ", " gw  ", " 22  ", " ops "}, "", "web;gw;22;ops\n"},
        CheckCase{{"my web", "gw", "", "ops"}, "", "my web;gw;;ops\n"},
        CheckCase{{"web", "gw", "22", ""}, "", "web;gw;22;;\n"},
        CheckCase{{"", "gw", "", ""}, "", "gw;gw;;;\n"},
        CheckCase{{"   ", "gw", "1", "u"}, "", "gw;gw;1;u\n"},
        CheckCase{{"B\xc3\xbcro", "b.local", "65535", "j\xc3\xbcrgen"}, "",
                  "B\xc3\xbcro;b.local;65535;j\xc3\xbcrgen\n"},
        CheckCase{{"web", "", "22", "ops"}, "Host is empty", ""},
        CheckCase{{"", "   ", "", ""}, "Host is empty", ""},
        CheckCase{{"#web", "gw", "22", "ops"}, "Name cannot start with #", ""},
        CheckCase{{"  #web", "gw", "22", "ops"}, "Name cannot start with #", ""},
        CheckCase{{"", "#gw", "22", "ops"}, "Name cannot start with #", ""},
        CheckCase{{"we;b", "gw", "22", "ops"}, "No ; in a field", ""},
        CheckCase{{"web", "g;w", "22", "ops"}, "No ; in a field", ""},
        CheckCase{{"web", "gw", ";", "ops"}, "No ; in a field", ""},
        CheckCase{{"web", "gw", "22", "op;s"}, "No ; in a field", ""},
        CheckCase{{"web", "gw", "0", "ops"}, "Port must be 1 to 65535", ""},
        CheckCase{{"web", "gw", "65536", "ops"}, "Port must be 1 to 65535", ""},
        CheckCase{{"web", "gw", "22a", "ops"}, "Port must be 1 to 65535", ""},
        CheckCase{{"web", "gw", "-1", "ops"}, "Port must be 1 to 65535", ""},
        CheckCase{{"web", "gw", "2 2", "ops"}, "Port must be 1 to 65535", ""},
        CheckCase{{Euros(40), Euros(40), "22", Euros(20)}, "Entry too long", ""},
        CheckCase{{Euros(40), Euros(40), "22", "u"}, "", Euros(40) + ";" + Euros(40) + ";22;u\n"}));

// An empty path and a null one both mean that there is no file, so Save must test the pointer
// before it uses it.
TEST(Save, WithoutAUserHostFileStoresNothing)
{
    EXPECT_EQ(hoststore::Save("", kWeb), "No user host file");
    EXPECT_EQ(hoststore::Save(nullptr, kWeb), "No user host file");
}

// The host must be judged before the file is opened for writing, or a refused one would leave an
// empty file behind. The reason comes back as Prepare words it, without "Not saved: ".
TEST(Save, RefusedHostLeavesTheFileUntouched)
{
    TempDir dir;
    const std::string file = dir / "hosts";
    EXPECT_EQ(hoststore::Save(file.c_str(), t_host{"web", "", "22", "ops"}), "Host is empty");
    EXPECT_FALSE(Exists(file));
}

} // namespace
