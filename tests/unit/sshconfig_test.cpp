#include "sshconfig.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "files.h"
#include "linereader.h"
#include "sshclient.h"

namespace {

namespace fs = std::filesystem;

using sshconfig::t_entry;
using sshconfig::t_file;

using testfiles::TempDir;
using sshclient::HomeIs;
using sshclient::ClientMissing;
using sshclient::ExpectSettingsAsClient;
using sshclient::Lower;
using sshclient::RunClient;
using sshclient::t_client;

// alias, hostname, user, port: compared as rows so that a failure prints them.
using Row = std::vector<std::string>;

std::vector<Row> Rows(const std::vector<t_entry>& entries)
{
    std::vector<Row> rows;
    for (const t_entry& e : entries)
        rows.push_back({e.alias, e.hostname, e.user, e.port});
    return rows;
}

struct ReadCase {
    std::string name;
    // The first file is the one read; relative Includes are taken from
    // the folder of them all. No file at all reads a missing one.
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<Row> entries;
    std::size_t maxEntries = 100;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadConfig : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadConfig, ListsTheAliasesWithTheirFirstValues)
{
    TempDir dir;
    std::string top = dir.path() + "/config";
    for (std::size_t i = 0; i < GetParam().files.size(); ++i) {
        const std::string p = dir.Write(GetParam().files[i].first, GetParam().files[i].second);
        if (i == 0)
            top = p;
    }
    const auto entries =
        sshconfig::Read({t_file{top, dir.path(), true}}, GetParam().maxEntries);
    EXPECT_EQ(Rows(entries), GetParam().entries);
}

// Text that holds NUL bytes.
template <std::size_t N>
std::string Bytes(const char (&text)[N])
{
    return std::string(text, N - 1);
}

// Longer than a line of a host file may be.
const std::string kLong(300, 'l');
// "Host " and this make a line of exactly the longest length of a host file.
const std::string kFits(249, 'f');
// Longer than one read of the line reader.
const std::string kHuge(70000, 'h');

// Twenty aliases of 18 bytes on one Host line of 384 bytes, as generated
// configurations have them.
std::string TwentyAliases()
{
    std::string line = "Host";
    for (int i = 10; i < 30; ++i)
        line += " gen-host-" + std::to_string(i) + ".dc1.ex";
    return line;
}
std::vector<Row> TwentyRows(const std::string& user)
{
    std::vector<Row> rows;
    for (int i = 10; i < 30; ++i)
        rows.push_back({"gen-host-" + std::to_string(i) + ".dc1.ex", "", user, ""});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(
    SshConfig, ReadConfig,
    ::testing::Values(
        ReadCase{"KeywordForms",
                 {{"config", "HOST=a\n User=ua\nhost  x\n  user  ux\nHost = y\n USER = uy\n"
                             "Host==z\n\tuSeR\tuz\t\n  # Host c\n   \n\tHost\td \t\n"}},
                 {{"a", "", "ua", ""}, {"x", "", "ux", ""}, {"y", "", "uy", ""},
                  {"=z", "", "uz", ""}, {"d", "", "", ""}}},
        // One '=' after the blanks is no part of the value, however plain.
        ReadCase{"EqualsAfterTheBlanks", {{"config", "Host =v\n  User =uv\n  Port   =  8\n"}}, {{"v", "", "uv", "8"}}},
        ReadCase{"QuotedOrOddKeyword",
                 {{"config", "\"Host\" q\n \"User\"=x\n=Host e\n  = User ue\nHo\"st\" f\n"
                             " \"HostName\" hf\n\"Host g\n =Port 1\f\nHost\fh\n=Host==w\n"}},
                 {{"q", "", "=x", ""}, {"e", "", "ue", ""}, {"f", "hf", "", "1"},
                  {"=w", "", "", ""}}},
        ReadCase{"Quotes",
                 {{"config", "Host \"q\" 'r' s\"t u\"v 'a b' e\\ f\n User \"\"\n User \"u 1\"\n"
                             " HostName \"h\"x'y'\n Port \"2200\"\n"}},
                 {{"q", "hxy", "u 1", "2200"}, {"r", "hxy", "u 1", "2200"}}},
        ReadCase{"UnclosedQuoteIsNotUsed",
                 {{"config", "Host a\n User \"open\n User ok\n HostName 'h\n"
                             "Host \"b c\n Port 9\nHost d\nHost\n Port 8\nHost e\nHost #c\n"
                             " Port 7\n"}},
                 {{"a", "", "ok", ""}, {"d", "", "", ""}, {"e", "", "", ""}}},
        ReadCase{"HashEndsTheLineOnlyAtATokenStart",
                 {{"config", "Host a#b c # d\n HostName h#1 # gone\n User #x\n User u#\n"}},
                 {{"a#b", "h#1", "u#", ""}, {"c", "h#1", "u#", ""}}},
        ReadCase{"Patterns",
                 {{"config", "Host * ? !x a,b \"my db\" -opt 'semi;colon' 'tab\tx' ok\n"
                             "Host web x a\nHost !x *\n User notx\nHost w?b\n Port 7\n"
                             "Host a,b\n HostName comma\nHost \"my db\"\n HostName blank\n"}},
                 {{"ok", "", "notx", ""}, {"web", "", "notx", "7"}, {"x", "", "", ""},
                  {"a", "", "notx", ""}}},
        // The client takes user@ and ssh:// off the destination before it
        // matches, so such a pattern names nothing it connects to.
        ReadCase{"PatternsWithAUserOrAUri",
                 {{"config", "Host ops@jump ssh://gw ssh://u@gw:2 @x y@ jump gw\n User u\n"
                             "Host ops@jump\n HostName wrong\n"}},
                 {{"jump", "", "u", ""}, {"gw", "", "u", ""}}},
        ReadCase{"NegationExcludesTheWholeLine",
                 {{"config", "Host a b c\nHost * !b\n Port 1\nHost !c a c\n User u\n"
                             "Host !a !b\n HostName never\n"}},
                 {{"a", "", "u", "1"}, {"b", "", "", ""}, {"c", "", "", "1"}}},
        ReadCase{"MatchEndsTheSectionAndAppliesAsTheClientDecides",
                 {{"config", "Host a\nMatch host a\n User m\nHost b\n Port 2\nMatch all\n"
                             " User all\nHost c\n"}},
                 {{"a", "", "m", ""}, {"b", "", "all", "2"}, {"c", "", "all", ""}}},
        ReadCase{"FirstValueWins",
                 {{"config", "Host a\n User first\n User again\nHost *\n User star\n"
                             " Port 2222\nHost a b\n User second\n Port 1\n HostName ab\n"}},
                 {{"a", "ab", "first", "2222"}, {"b", "ab", "star", "2222"}}},
        ReadCase{"SettingsBeforeAnyHostApplyToAll",
                 {{"config", "Port 10\nHost a\n Port 11\n User ua\nHost b\n"}},
                 {{"a", "", "ua", "10"}, {"b", "", "", "10"}}},
        // With CanonicalizeHostname the client reads everything again,
        // matching Host lines against the host name in lower case; the
        // second pass only fills what the first left unset.
        ReadCase{"CanonicalizeHostnameReadsAgainForTheHostName",
                 {{"config", "Host a\n HostName b\n CanonicalizeHostname yes\n"
                             "Host k\n HostName b\n Port 1\n CanonicalizeHostname Always\n"
                             "Host u\n HostName B\n CanonicalizeHostname true\n"
                             "Host n\n CanonicalizeHostname no\n HostName b\n"
                             "Host n\n CanonicalizeHostname yes\n"
                             "Host Shouty\n CanonicalizeHostname yes\n"
                             "Host b\n User bob\n Port 2200\n HostName elsewhere\n"
                             "Host shouty\n User low\n"}},
                 {{"a", "b", "bob", "2200"}, {"k", "b", "bob", "1"}, {"u", "b", "bob", "2200"},
                  {"n", "b", "", ""}, {"Shouty", "", "low", ""}, {"b", "elsewhere", "bob", "2200"},
                  {"shouty", "", "low", ""}}},
        ReadCase{"CanonicalizeHostnameForEveryAlias",
                 {{"config", "CanonicalizeHostname yes\nInclude inc\nHost x\n HostName y\n"},
                  {"inc", "Host y\n User uy\n"}},
                 {{"y", "", "uy", ""}, {"x", "y", "uy", ""}}},
        ReadCase{"HostNamePercent",
                 {{"config", "Host a B\n HostName %h.x%%y%r%\nHost c\n HostName %%h-%h%\n"}},
                 {{"a", "a.x%y%r%", "", ""}, {"B", "b.x%y%r%", "", ""},
                  {"c", "%h-c%", "", ""}}},
        ReadCase{"IncludeRelativeAtItsPlace",
                 {{"config", "Host first\nHost x\nInclude part\nHost last\n User ul\n"},
                  {"part", "Host p\n User up\n"}},
                 {{"first", "", "", ""}, {"x", "", "", ""}, {"p", "", "", ""},
                  {"last", "", "ul", ""}}},
        ReadCase{"IncludedFileEndsWithTheIncludersSection",
                 {{"config", "Include part\nPort 5\nHost last\n"},
                  {"part", "Host p\n User up\n"}},
                 {{"p", "", "up", "5"}, {"last", "", "", "5"}}},
        ReadCase{"IncludeGlobInByteOrder",
                 {{"config", "Include conf.d/*\nHost last\n"},
                  {"conf.d/b", "Host b\n User ub\nHost shared\n User from-b\n"},
                  {"conf.d/B", "Host B\n"},
                  {"conf.d/a.conf", "Host a\nHost shared\n User from-a\n"},
                  {"conf.d/.hidden", "Host hidden\n"},
                  {"conf.d/10", "Host ten\n"},
                  {"conf.d/9", "Host nine\n"}},
                 {{"ten", "", "", ""}, {"nine", "", "", ""}, {"B", "", "", ""},
                  {"a", "", "", ""}, {"shared", "", "from-a", ""}, {"b", "", "ub", ""},
                  {"last", "", "", ""}}},
        ReadCase{"IncludeMatchingNothing",
                 {{"config", "Include nothing*\nInclude missing /nonexistent/x ''\n"
                             "Include conf.d\nHost a\n User ua\n"},
                  {"conf.d/x", "Host inside\n"}},
                 {{"a", "", "ua", ""}}},
        ReadCase{"SelfIncludeLoopEnds",
                 {{"config", "Host a\nInclude config config\nHost b\n User ub\n"}},
                 {{"a", "", "", ""}, {"b", "", "ub", ""}}},
        ReadCase{"IncludeInsideAHostSection",
                 {{"config", "Host a b\n Include inc\n Port 1\nHost c\n User uc\n"},
                  {"inc", "User iu\nHost c\n HostName hc\nHost a\n HostName ha\n"
                          "Include deeper\n"},
                  {"deeper", "Port 3\nHost b\n User db\n"}},
                 {{"a", "ha", "iu", "3"}, {"b", "", "iu", "1"}, {"c", "", "uc", ""}}},
        // Under a Match the client reads an Include as never matching, and
        // what follows it in the top file still belongs to the Match.
        ReadCase{"IncludeUnderAMatchAppliesNothing",
                 {{"config", "Host a\nMatch host nomatch\n Include inc\n User carol\nHost b\n"},
                  {"inc", "HostName fromtop\nHost a\n User bob\n Port 9\nHost c\n User cu\n"}},
                 {{"a", "", "", ""}, {"c", "", "", ""}, {"b", "", "", ""}}},
        ReadCase{"CrLf",
                 {{"config", "Host a\r\n User ua \r\n Port 2\r\n\r\nHost b\r\n"
                             " HostName hb\f \r\n User u\r\r\n"}},
                 {{"a", "", "ua", "2"}, {"b", "hb", "u", ""}}},
        ReadCase{"NulByteEndsTheLine",
                 {{"config", Bytes("Host a\0b\n User u\0v\n =Port 1\0 2\n")}},
                 {{"a", "", "u", "1"}}},
        ReadCase{"MaxEntries",
                 {{"config", "Host a a b\nHost a c d\nHost *\n User u\n"}},
                 {{"a", "", "u", ""}, {"b", "", "u", ""}, {"c", "", "u", ""}},
                 3},
        ReadCase{"NoRoomNoEntries", {{"config", "Host a\n"}}, {}, 0},
        // The client reads lines of any length; only the menu cuts them.
        ReadCase{"LongLinesAreRead",
                 {{"config", "Host a\n User " + kLong + "\n Port 1\nHost " + kLong +
                                 "\n Port 2\n User lu\nHost *\n User star\n"}},
                 {{"a", "", kLong, "1"}, {kLong, "", "lu", "2"}}},
        ReadCase{"TwentyAliasesOnOneLine",
                 {{"config", TwentyAliases() + "\n User gen\n"}},
                 TwentyRows("gen")},
        ReadCase{"ALineOverManyReads",
                 {{"config", "Host " + kHuge + " tail\n User u\n"}},
                 {{kHuge, "", "u", ""}, {"tail", "", "u", ""}}},
        ReadCase{"LongMatchLineEndsTheSection",
                 {{"config", "Host m\nMatch host " + kLong + "\n Port 5\n"}},
                 {{"m", "", "", ""}}},
        ReadCase{"LongBlankRunBeforeTheKeyword",
                 {{"config", "Host k\n" + std::string(260, ' ') + "Host x\n Port 6\n"}},
                 {{"k", "", "", ""}, {"x", "", "", "6"}}},
        ReadCase{"LinesPastTheHostFileLimit",
                 {{"config", "Host " + kFits + "\nHost " + kFits + "g\nHost c" +
                                 kFits.substr(1) + "\r\n"}},
                 {{kFits, "", "", ""}, {kFits + "g", "", "", ""}, {"c" + kFits.substr(1), "", "", ""}}},
        ReadCase{"MissingFile", {}, {}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST(SshConfigFiles, UserFileThenSystemFile)
{
    TempDir dir;
    HomeIs home(dir.path());
    dir.Write("u.conf", "Host fromuser\n");
    dir.Write("s.conf", "Host fromsys\n");
    dir.Write("user/sys.d/x", "Host wrongbase\n");
    dir.Write("sys/sys.d/x", "Host s\n");
    const std::string user = dir.Write("user/config", "Include ~/u.conf\nHost a\n User uu\n");
    const std::string system = dir.Write(
        "sys/config", "Include sys.d/* ~/s.conf\nHost a b\n User su\n Port 2\n HostName %h.sys\n");

    const auto entries = sshconfig::Read(
        {t_file{user, dir.path() + "/user", true}, t_file{system, dir.path() + "/sys", false}},
        100);
    EXPECT_EQ(Rows(entries), (std::vector<Row>{{"fromuser", "", "", ""},
                                               {"a", "a.sys", "uu", "2"},
                                               {"s", "", "", ""},
                                               {"b", "b.sys", "su", "2"}}));

    // The user's file also fills up the room first.
    EXPECT_EQ(Rows(sshconfig::Read({t_file{user, dir.path() + "/user", true},
                                    t_file{system, dir.path() + "/sys", false}},
                                   2)),
              (std::vector<Row>{{"fromuser", "", "", ""}, {"a", "a.sys", "uu", "2"}}));
}

TEST(SshConfigFiles, IncludesNestSixteenDeep)
{
    TempDir dir;
    std::vector<Row> expected;
    for (int n = 0; n <= 17; ++n) {
        const std::string alias = "h" + std::to_string(n);
        dir.Write("f" + std::to_string(n),
                 "Host " + alias + "\nInclude f" + std::to_string(n + 1) + "\n");
        if (n <= 16)
            expected.push_back({alias, "", "", ""});
    }
    EXPECT_EQ(Rows(sshconfig::Read({t_file{dir.path() + "/f0", dir.path(), true}}, 100)),
              expected);
}

TEST(SshConfigFiles, FilesThatCannotBeReadAddNothing)
{
    TempDir dir;
    std::vector<std::string> paths{dir.path() + "/missing", dir.path(), "", "/dev/zero"};
    if (geteuid() != 0) {
        paths.push_back(dir.Write("locked", "Host a\n"));
        chmod(paths.back().c_str(), 0);
    }
    for (const std::string& p : paths)
        EXPECT_TRUE(sshconfig::Read(sshconfig::OnlyFile(p), 100).empty()) << p;
}

// An Include of anything but a regular file is skipped, so that none holds
// the pass (a FIFO whose writer sends nothing, a device that never ends);
// a link to a regular file is read. A top file may still be a FIFO.
TEST(SshConfigFiles, IncludesOfWhatIsNoRegularFileAreSkipped)
{
    // The top FIFO is read for a tenth of a second, not the whole one.
    const auto wait = linereader::NonRegularWait(100);
    TempDir dir;
    // FIFOs that hold a line and are held open for writing, so that a
    // reader would wait for more.
    std::vector<int> held;
    for (const char* name : {"fifo", "top"}) {
        const std::string fifo = dir / name;
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        held.push_back(open(fifo.c_str(), O_RDWR | O_NONBLOCK));
        ASSERT_GE(held.back(), 0);
        const std::string bytes = "Host from" + std::string(name) + "\n";
        ASSERT_EQ(write(held.back(), bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    const std::string real = dir.Write("real", "Host vialink\n");
    ASSERT_EQ(symlink(real.c_str(), (dir / "link").c_str()), 0);
    const std::string config =
        dir.Write("config", "Include fifo /dev/zero /dev/null link\nHost a\n User ua\n");
    EXPECT_EQ(Rows(sshconfig::Read({t_file{config, dir.path(), true}}, 100)),
              (std::vector<Row>{{"vialink", "", "", ""}, {"a", "", "ua", ""}}));

    EXPECT_EQ(Rows(sshconfig::Read({t_file{dir / "top", dir.path(), true}}, 100)),
              (std::vector<Row>{{"fromtop", "", "", ""}}));
    for (const int fd : held)
        close(fd);
}

// The FIFO that a stop below looks at.
int gHeld = -1;

// A stop, as a signal that ends the program makes one, ends the read of
// every file at once: here it comes once the FIFO, the first top file, has
// given all it holds and the read would wait for more.
TEST(SshConfigFiles, AStopEndsTheReadOfEveryFile)
{
    TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    gHeld = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(gHeld, 0);
    const char bytes[] = "Host one\n";
    ASSERT_EQ(write(gHeld, bytes, sizeof bytes - 1), ssize_t(sizeof bytes - 1));
    const std::string fifo2 = dir / "fifo2";
    ASSERT_EQ(mkfifo(fifo2.c_str(), 0600), 0);
    const int held2 = open(fifo2.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(held2, 0);
    const std::string regular = dir.Write("regular", "Host three\n");
    std::vector<sshconfig::t_entry> entries;
    {
        const auto stop = linereader::StopWhen([] {
            int left = -1;
            return ioctl(gHeld, FIONREAD, &left) == 0 && left == 0;
        });
        entries = sshconfig::Read(
            {t_file{fifo, dir.path(), true}, t_file{fifo2, dir.path(), true}, t_file{regular, dir.path(), true}},
            100);
    }
    close(held2);
    close(gHeld);
    EXPECT_EQ(Rows(entries), (std::vector<Row>{{"one", "", "", ""}}));
}

// All bytes read count against the bound of the pass as they come, the
// part of a line without an LF too: links to one file of more than the
// bound end the pass in the first.
TEST(SshConfigFiles, EveryByteReadCountsAgainstTheBound)
{
    TempDir dir;
    dir.Write("big", std::string(16u << 20, 'x') + "y");
    ASSERT_EQ(symlink("big", (dir / "big2").c_str()), 0);
    const std::string config =
        dir.Write("config", "Host before\nInclude big big2 big\nHost after\n");
    EXPECT_EQ(Rows(sshconfig::Read({t_file{config, dir.path(), true}}, 100)),
              (std::vector<Row>{{"before", "", "", ""}}));
}

// For the client, -F none (in any case) means no configuration at all, not
// a file of that name.
TEST(SshConfigFiles, NoneIsNoFileAtAll)
{
    TempDir dir;
    dir.Write("none", "Host fromfile\n");
    dir.Write("NONE", "Host fromfile\n");
    const std::string cwd = fs::current_path().string();
    fs::current_path(dir.path());
    for (const char* none : {"none", "NONE", "None"}) {
        EXPECT_TRUE(sshconfig::OnlyFile(none).empty()) << none;
        EXPECT_TRUE(sshconfig::Read(sshconfig::OnlyFile(none), 100).empty()) << none;
    }
    fs::current_path(cwd);
    EXPECT_EQ(sshconfig::OnlyFile("none.conf").size(), 1u);
}

TEST(SshConfigFiles, DefaultFilesTakeTheHomeFromThePasswordDatabase)
{
    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    const std::string pwHome = pw->pw_dir;
    HomeIs home("/nonexistent/elsewhere");
    const auto files = sshconfig::DefaultFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].path, pwHome + "/.ssh/config");
    EXPECT_EQ(files[0].includeDir, "~/.ssh");
    EXPECT_TRUE(files[0].user);
    EXPECT_EQ(files[1].path, "/etc/ssh/ssh_config");
    EXPECT_EQ(files[1].includeDir, "/etc/ssh");
    EXPECT_FALSE(files[1].user);

    const auto only = sshconfig::OnlyFile("/some/file");
    ASSERT_EQ(only.size(), 1u);
    EXPECT_EQ(only[0].path, "/some/file");
    EXPECT_EQ(only[0].includeDir, "~/.ssh");
    EXPECT_TRUE(only[0].user);
}

// A configuration in a folder of its own, read as ssh -F reads its top file.
struct t_fixture {
    TempDir dir;
    std::string top;
    explicit t_fixture(const std::vector<std::pair<std::string, std::string>>& files)
    {
        for (std::size_t i = 0; i < files.size(); ++i) {
            const std::string p = dir.Write(files[i].first, files[i].second);
            if (i == 0)
                top = p;
        }
    }
    std::vector<t_file> Files() const { return {t_file{top, dir.path(), true}}; }
};

// "## " at the very start of a line starts a group, named by the rest of
// the line, trimmed; the group runs on through Includes, in the order read,
// and each alias has the one where it is first listed.
TEST(SshConfigGroups, EachAliasHasTheGroupWhereItIsFirstListed)
{
    const struct {
        std::string name;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::pair<std::string, std::string>> groups; // alias, group
    } cases[] = {
        {"NoneBeforeTheFirst", {{"config", "Host a\n## Web\nHost b c\n## Db\nHost d\n"}},
         {{"a", ""}, {"b", "Web"}, {"c", "Web"}, {"d", "Db"}}},
        {"TrimmedName", {{"config", "##  \tWeb servers \t\r\nHost a\r\n"}}, {{"a", "Web servers"}}},
        {"OnlyTwoSignsAndABlankAtTheStart",
         {{"config", "## Web\n### Deep\nHost a\n##Tight\nHost b\n ## Indented\nHost c\n"
                     "#\t## Tab\nHost d\n"}},
         {{"a", "Web"}, {"b", "Web"}, {"c", "Web"}, {"d", "Web"}}},
        {"AnEmptyNameEndsTheGroup", {{"config", "## Web\nHost a\n##   \nHost b\n## \nHost c\n"}},
         {{"a", "Web"}, {"b", ""}, {"c", ""}}},
        {"ThroughIncludesInTheOrderRead",
         {{"config", "## Top\nHost a\nInclude inc\nHost c\n"}, {"inc", "Host b\n## Inner\n"}},
         {{"a", "Top"}, {"b", "Top"}, {"c", "Inner"}}},
        {"WhereFirstListed", {{"config", "## One\nHost a\n## Two\nHost a b\n"}},
         {{"a", "One"}, {"b", "Two"}}},
        {"UpToANulByte", {{"config", Bytes("## Web\0junk\nHost a\n")}}, {{"a", "Web"}}},
        {"EvenUnderAMatch", {{"config", "Match all\n## Late\nHost a\n"}}, {{"a", "Late"}}},
    };
    for (const auto& c : cases) {
        const t_fixture fixture(c.files);
        std::vector<std::pair<std::string, std::string>> groups;
        for (const t_entry& e : sshconfig::Read(fixture.Files(), 100))
            groups.emplace_back(e.alias, e.group);
        EXPECT_EQ(groups, c.groups) << c.name;
    }
}

// The system file is read after the user's, and starts outside a group
// as every host file does, whatever group the user's file ended in.
TEST(SshConfigGroups, EachFileReadOfItsOwnStartsOutsideAGroup)
{
    TempDir dir;
    const std::vector<t_file> files = {
        t_file{dir.Write("user", "## Mine\nHost a\nInclude inc\n"), dir.path(), true},
        t_file{dir.Write("system", "Host b\n## Shared\nHost c\n"), dir.path(), false}};
    dir.Write("inc", "Host d\n");
    std::vector<std::pair<std::string, std::string>> groups;
    for (const t_entry& e : sshconfig::Read(files, 100))
        groups.emplace_back(e.alias, e.group);
    EXPECT_EQ(groups, (std::vector<std::pair<std::string, std::string>>{
                          {"a", "Mine"}, {"d", "Mine"}, {"b", ""}, {"c", "Shared"}}));
}

// Each alias knows the file and the line, from 0, of the Host line that
// first lists it, also in an included file.
TEST(SshConfigOrigin, EachAliasKnowsWhereItIsFirstListed)
{
    const t_fixture fixture({{"config", "# top\nHost a\n  User u\nInclude conf.d/*\nHost b a\r\nHost c\n"},
                             {"conf.d/one", "\n\nHost b\nHost d\n"},
                             {"conf.d/none", "Host *\n"}});
    std::vector<std::string> paths;
    const auto entries = sshconfig::Read(fixture.Files(), 100, nullptr, &paths);
    std::vector<std::tuple<std::string, std::string, std::size_t>> where;
    for (const t_entry& e : entries)
        where.emplace_back(e.alias, paths.at(e.file), e.line);
    const std::string one = fixture.dir / "conf.d/one";
    EXPECT_EQ(where, (std::vector<std::tuple<std::string, std::string, std::size_t>>{
                         {"a", fixture.top, 1}, {"b", one, 2}, {"d", one, 3}, {"c", fixture.top, 5}}));
    // Only the files that list an alias are named.
    EXPECT_EQ(paths, (std::vector<std::string>{fixture.top, one}));
}

// What the client will use for one alias, by its rules: the first value
// that applies, of each kind; the values it gathers all, in its order,
// each once.
struct SettingsCase {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string alias;
    sshconfig::t_settings want;
};

void PrintTo(const SettingsCase& c, std::ostream* os)
{
    *os << c.name;
}

class Settings : public ::testing::TestWithParam<SettingsCase> {};

std::vector<std::string> Fields(const sshconfig::t_settings& s)
{
    const auto join = [](const std::vector<std::string>& v) {
        std::string all;
        for (const std::string& x : v)
            all += "<" + x + ">";
        return all;
    };
    return {s.hostname, s.user, s.port, s.proxyJump, s.proxyCommand, join(s.identityFiles), s.forwardAgent,
            join(s.localForwards), join(s.remoteForwards), join(s.dynamicForwards)};
}

TEST_P(Settings, AreWhatTheClientsRulesGive)
{
    const t_fixture fixture(GetParam().files);
    EXPECT_EQ(Fields(sshconfig::SettingsOf(fixture.Files(), GetParam().alias)), Fields(GetParam().want));
}

sshconfig::t_settings Want(std::vector<std::string> fields, std::vector<std::string> identities = {},
                           std::vector<std::string> local = {}, std::vector<std::string> remote = {},
                           std::vector<std::string> dynamic = {})
{
    fields.resize(7);
    sshconfig::t_settings s;
    s.hostname = fields[0];
    s.user = fields[1];
    s.port = fields[2];
    s.proxyJump = fields[3];
    s.proxyCommand = fields[4];
    s.forwardAgent = fields[6];
    s.identityFiles = std::move(identities);
    s.localForwards = std::move(local);
    s.remoteForwards = std::move(remote);
    s.dynamicForwards = std::move(dynamic);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    SshConfig, Settings,
    ::testing::Values(
        SettingsCase{"NothingSet", {{"config", "Host a\n"}}, "a", Want({})},
        SettingsCase{"FirstOfEachAndAllGathered",
                     {{"config", "Host a\n HostName %h.x\n User u\n Port 2\n IdentityFile ~/one\n"
                                 " IdentityFile \"/two words\"\n LocalForward 8080 web:80\n"
                                 "Host *\n HostName other\n User v\n IdentityFile ~/one\n IdentityFile ~/three\n"
                                 " LocalForward 8080 web:80\n LocalForward 8081 [::1]:81\n"}},
                     "a",
                     Want({"a.x", "u", "2"}, {"~/one", "/two words", "~/three"},
                          {"8080 [web]:80", "8081 [::1]:81"})},
        SettingsCase{"ProxyJumpAsTheClientShowsIt",
                     {{"config", "Host a\n ProxyJump = u@10.0.0.1:0022,ssh://j@b:23/,10.1.2.3 # hops\n"
                                 " ProxyJump later\n ProxyCommand never\n"}},
                     "a", Want({"", "", "", "u@10.0.0.1:0022,ssh://j@b:23/,[10.1.2.3]"})},
        SettingsCase{"ProxyJumpOfOneHopWithABlankAfterIt", {{"config", "Host a\n ProxyJump h:2222 x\n"}}, "a",
                     Want({"", "", "", "h:2222"})},
        SettingsCase{"ProxyCommandFirstKeepsTheLineAsItIs",
                     {{"config", "Host a\n ProxyCommand=  nc \"%h\"  %p # not a comment\n ProxyJump j\n"}},
                     "a", Want({"", "", "", "", "nc \"%h\"  %p # not a comment"})},
        SettingsCase{"NoneStopsWhatComesLater",
                     {{"config", "Host a b\nHost a\n ProxyCommand none\n ProxyJump j\n"
                                 "Host b\n ProxyJump none\n ProxyJump j\n ProxyCommand nc %h %p\n"}},
                     "b", Want({"", "", "", "", "nc %h %p"})},
        SettingsCase{"NoneOfProxyCommandIsNothing",
                     {{"config", "Host a\n ProxyCommand none\n ProxyJump j\n"}}, "a", Want({})},
        SettingsCase{"ForwardAgentFlagsAndSocket",
                     {{"config", "Host a\n ForwardAgent True\nHost b\n ForwardAgent yes\n"
                                 " ForwardAgent /run/agent\nHost c\n ForwardAgent no\n ForwardAgent /run/agent\n"}},
                     "b", Want({"", "", "", "", "", "", "/run/agent"})},
        // ssh -G shows the socket here, but the client forwards nothing:
        // the first value said no.
        SettingsCase{"ForwardAgentNoThenASocket",
                     {{"config", "Host c\n ForwardAgent no\n ForwardAgent /run/agent\n"}}, "c",
                     Want({"", "", "", "", "", "", "no"})},
        SettingsCase{"ForwardAgentTrueIsYes", {{"config", "Host a\n ForwardAgent True\n"}}, "a",
                     Want({"", "", "", "", "", "", "yes"})},
        SettingsCase{"Forwardings",
                     {{"config", "Host a\n LocalForward 127.0.0.1:8080 h:http\n LocalForward 1 h:0\n"
                                 " LocalForward 2\n RemoteForward 9090 localhost:90\n RemoteForward *:9091\n"
                                 " RemoteForward [::1]:0 h:22\n DynamicForward 1080\n DynamicForward localhost:1081\n"
                                 " DynamicForward a:b:c\n"}},
                     "a",
                     Want({}, {}, {"[127.0.0.1]:8080 [h]:80"},
                          {"9090 [localhost]:90", "[*]:9091 [socks]:0", "[::1]:0 [h]:22"},
                          {"1080", "[localhost]:1081"})},
        SettingsCase{"ClearAllForwardings",
                     {{"config", "Host a\n LocalForward 1 h:2\n ClearAllForwardings yes\n DynamicForward 3\n"
                                 "Host *\n ClearAllForwardings no\n"}},
                     "a", Want({})},
        SettingsCase{"CanonicalizeHostnameReadsAgain",
                     {{"config", "Host a\n HostName B\n IdentityFile one\n CanonicalizeHostname yes\n"
                                 "Host b\n HostName never\n User ub\n IdentityFile two\n IdentityFile one\n"
                                 " ProxyJump pj\n"}},
                     "a", Want({"b", "ub", "", "pj"}, {"one", "two"})},
        SettingsCase{"MatchAndIncludesUnderIt",
                     {{"config", "Host a\n Include inc\nMatch all\n User m\n"},
                      {"inc", "IdentityFile inner\nHost a\n Port 5\nHost x\n Port 6\n"}},
                     "a", Want({"", "m", "5"}, {"inner"})},
        SettingsCase{"IdentityFileOnceFromEachKindOfFile",
                     {{"config", "Host a\n IdentityFile same\n IdentityFile same\n"}}, "a", Want({}, {"same"})}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

// The same file from the user's and from the system's configuration counts twice.
TEST(SshConfigSettings, IdentityFilesOfTheUserAndTheSystemCountApart)
{
    TempDir dir;
    const std::string user = dir.Write("user", "IdentityFile ~/.ssh/id\n");
    const std::string system = dir.Write("system", "IdentityFile ~/.ssh/id\nIdentityFile ~/.ssh/id\n");
    const auto s = sshconfig::SettingsOf({t_file{user, dir.path(), true}, t_file{system, dir.path(), false}}, "a");
    EXPECT_EQ(s.identityFiles, (std::vector<std::string>{"~/.ssh/id", "~/.ssh/id"}));
}

// The fixture folder beside this file; copied to a fresh HOME as its .ssh,
// since the client takes relative and ~ Includes from there.
std::string FixtureDir()
{
    return (fs::path(__FILE__).parent_path() / "sshconfig").string();
}

TEST(SshConfigOracle, ValuesAreWhatTheClientUses)
{
    const char* ssh = "/usr/bin/ssh";
    if (access(ssh, X_OK) != 0)
        return ClientMissing(ssh);
    TempDir dir;
    const fs::path dotSsh = fs::path(dir.path()) / ".ssh";
    fs::copy(FixtureDir(), dotSsh, fs::copy_options::recursive);
    for (const auto& item : fs::recursive_directory_iterator(dotSsh))
        chmod(item.path().c_str(), item.is_directory() ? 0755 : 0644);
    chmod(dotSsh.c_str(), 0700);
    const std::string config = (dotSsh / "config").string();
    HomeIs home(dir.path());

    const auto entries = sshconfig::Read(sshconfig::OnlyFile(config), 1000);
    std::vector<std::string> aliases;
    for (const t_entry& e : entries)
        aliases.push_back(e.alias);
    // The fixture's own aliases, so that a reader listing nothing fails here.
    std::vector<std::string> expected{"app1", "app2", "app3", "nas", "printer", "db-alias",
                                      "web-alias", "plain-alias", "bastion", "jump"};
    // Fourteen on one line of 256 bytes.
    for (int i = 1; i <= 14; ++i)
        expected.push_back((i < 10 ? "rack-a-0" : "rack-a-") + std::to_string(i) + ".example");
    for (const char* alias : {"web1", "web2", "web-canary", "db-primary", "db-replica", "staging",
                              "stage-db", "legacy", "Legacy-Box", "mail", "matched"})
        expected.push_back(alias);
    EXPECT_EQ(aliases, expected);

    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    for (const t_entry& e : entries) {
        const t_client client = RunClient(ssh, config, e.alias);
        ASSERT_EQ(client.status, 0) << e.alias << ":\n" << client.output;
        ASSERT_EQ(client.values.size(), 3u) << e.alias << ":\n" << client.output;
        // The client lower-cases the host name it connects to. Where no
        // section sets a value, it shows its own default.
        EXPECT_EQ(Lower(client.values.at("hostname")),
                  Lower(e.hostname.empty() ? e.alias : e.hostname))
            << e.alias;
        EXPECT_EQ(client.values.at("user"), e.user.empty() ? pw->pw_name : e.user) << e.alias;
        EXPECT_EQ(client.values.at("port"), e.port.empty() ? "22" : e.port) << e.alias;

        // What the details show, read for this alias alone, is the same,
        // and so is all else the configuration sets: ssh -G shows nothing
        // for a proxy that is not set, "no" for an agent not forwarded, and
        // its own identity files when the configuration names none.
        const sshconfig::t_settings s = sshconfig::SettingsOf(sshconfig::OnlyFile(config), e.alias);
        EXPECT_EQ(std::vector<std::string>({s.hostname, s.user, s.port}),
                  std::vector<std::string>({e.hostname, e.user, e.port}))
            << e.alias;
        ExpectSettingsAsClient(client, s, e.alias);
    }
    // The fixture sets each of these for some alias, so that a reader that
    // finds none of them fails here.
    std::map<std::string, int> seen;
    for (const t_entry& e : entries) {
        const sshconfig::t_settings s = sshconfig::SettingsOf(sshconfig::OnlyFile(config), e.alias);
        seen["ProxyJump"] += !s.proxyJump.empty();
        seen["ProxyCommand"] += !s.proxyCommand.empty();
        seen["IdentityFile"] += s.identityFiles.size() > 1;
        seen["ForwardAgent"] += s.forwardAgent == "yes";
        seen["LocalForward"] += s.localForwards.size() > 1;
        seen["RemoteForward"] += !s.remoteForwards.empty();
        seen["DynamicForward"] += !s.dynamicForwards.empty();
    }
    for (const auto& kind : seen)
        EXPECT_GT(kind.second, 0) << kind.first;
}

} // namespace
