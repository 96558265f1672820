/*
 * Writes small host files and client configurations to a temporary folder, loads them into a
 * Config and compares what comes out: the hosts, their groups and origins, the menu lines, the
 * connection command and the reasons for a refusal. The usual path is Initialize for the first
 * file, then AppendList or AppendSshConfig for further ones, whose hosts follow in the same index
 * range. Tables of cases cover the line, heading and command rules; single tests cover limits,
 * file modes and files that cannot be read.
 */
#include "config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "files.h"

// Found by argument-dependent lookup, so it stands beside t_host.
void PrintTo(const t_host& h, std::ostream* os)
{
    *os << "{" << ::testing::PrintToString(h.name) << ", " << ::testing::PrintToString(h.host)
        << ", " << ::testing::PrintToString(h.port) << ", " << ::testing::PrintToString(h.user)
        << "}";
}

namespace {

using testfiles::HostsOf;
using testfiles::MenuLines;
using testfiles::TempDir;

std::vector<std::string> Command(const std::string& line)
{
    TempDir dir;
    std::string file = dir.Write("hosts", line + "\n");
    Config config;
    config.Initialize(file.c_str());
    // The vector starts with a word in it, so that a command appended to the old contents, rather
    // than put in their place, would fail the comparisons.
    std::vector<std::string> cmd{"stale"};
    config.GetSshCommandById(cmd, 0);
    return cmd;
}

// An empty list of hosts means that the line is passed over.
struct LineCase {
    std::string line;
    std::vector<t_host> hosts;
};

class HostLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(HostLine, GivesTheHostsOfItsFields)
{
    EXPECT_EQ(HostsOf(GetParam().line + "\n"), GetParam().hosts) << GetParam().line;
    // The last line needs no LF.
    EXPECT_EQ(HostsOf(GetParam().line), GetParam().hosts) << GetParam().line;
}

// A host needs four fields, and one closing semicolon may follow. An empty user must have that
// semicolon: "web;gw;2222;" gives no host, "web;gw;2222;;" gives one with user "". A second
// closing semicolon makes the line no host again. A # starts a comment only as the first byte, and
// blanks stay in the fields. The lines with a NUL give their length, 12 or 8, because a plain
// literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Parsing, HostLine,
    ::testing::Values(
        LineCase{"web;gw;2222;ops", {{"web", "gw", "2222", "ops"}}},
        LineCase{"web;gw;2222;ops;", {{"web", "gw", "2222", "ops"}}},
        LineCase{"web;gw;2222;ops;;", {}},
        LineCase{"web;gw;2222", {}},
        LineCase{"web;gw;2222;", {}},
        LineCase{"web;gw;2222;;", {{"web", "gw", "2222", ""}}},
        LineCase{"web;gw;;ops", {{"web", "gw", "", "ops"}}},
        LineCase{";;;;", {{"", "", "", ""}}},
        LineCase{";;;", {}},
        LineCase{"#web;gw;2222;ops", {}},
        LineCase{"web gw 2222 ops", {}},
        LineCase{"", {}},
        LineCase{" #web;gw;2222;ops", {{" #web", "gw", "2222", "ops"}}},
        LineCase{"web ; gw ; 2222 ; ops", {{"web ", " gw ", " 2222 ", " ops"}}},
        LineCase{"b\xc3\xbcro;gw;22;j\xc3\xbcrgen", {{"b\xc3\xbcro", "gw", "22", "j\xc3\xbcrgen"}}},
        // A NUL byte ends the line where it stands.
        LineCase{std::string("a;b;c;d\0;e;f", 12), {{"a", "b", "c", "d"}}},
        LineCase{std::string("a;b\0;c;d", 8), {}},
        LineCase{std::string("\0a;b;c;d", 8), {}},
        // A CR before the line end is part of the line end, elsewhere a byte.
        LineCase{"web;gw;2222;ops\r", {{"web", "gw", "2222", "ops"}}},
        LineCase{"a;b;c;d;\r", {{"a", "b", "c", "d"}}},
        LineCase{"a;b;c;\r", {}},
        LineCase{"a;b\r;c;d", {{"a", "b\r", "c", "d"}}},
        LineCase{"\r", {}}));

// A line "## NAME" starts a group, up to the next one or the file's end;
// "###" and "##name" are plain comments, and the hosts above the first
// heading, as in every file anew, are in none.
struct HeadingCase {
    std::string name;
    std::string file;
    std::vector<std::pair<std::string, std::string>> hosts; // name, group
};

class Heading : public ::testing::TestWithParam<HeadingCase> {};

// Compares pairs of host name and group name in list order. A host in no group has group 0, whose
// name is empty, so it shows as "".
TEST_P(Heading, StartsAGroup)
{
    TempDir dir;
    const std::string path = dir.Write("hosts", GetParam().file);
    Config config;
    config.Initialize(path.c_str());
    std::vector<std::pair<std::string, std::string>> got;
    for (int i = 0; i < config.Count(); ++i)
        got.emplace_back(config.Host(i).name, config.GroupName(config.GroupOf(i)));
    EXPECT_EQ(got, GetParam().hosts);
}

// Only names are compared here, so SameNameOneGroup would also pass with two groups both called G;
// that equal names share one number is checked in EveryFileStartsOutsideAGroup.
INSTANTIATE_TEST_SUITE_P(
    Parsing, Heading,
    ::testing::Values(
        HeadingCase{"NoHeadings", "a;a;;;\n# note\nb;b;;;\n", {{"a", ""}, {"b", ""}}},
        HeadingCase{"HostsBelowTheirHeading", "a;a;;;\n## Prod\nb;b;;;\n# note\nc;c;;;\n## Test\nd;d;;;\n",
                    {{"a", ""}, {"b", "Prod"}, {"c", "Prod"}, {"d", "Test"}}},
        HeadingCase{"NameTrimmed", "##   Web servers \t\nw;w;;;\n", {{"w", "Web servers"}}},
        HeadingCase{"CrLf", "## Prod\r\np;p;;;\r\n", {{"p", "Prod"}}},
        HeadingCase{"PlainComments", "## G\n### not one\na;a;;;\n##nor this\nb;b;;;\n #  ## nor\n",
                    {{"a", "G"}, {"b", "G"}}},
        HeadingCase{"EmptyNameEndsTheGroup", "## G\na;a;;;\n##  \nb;b;;;\n", {{"a", "G"}, {"b", ""}}},
        HeadingCase{"SameNameOneGroup", "## G\na;a;;;\n## H\nb;b;;;\n## G\nc;c;;;\n",
                    {{"a", "G"}, {"b", "H"}, {"c", "G"}}},
        HeadingCase{"CaseMatters", "## G\na;a;;;\n## g\nb;b;;;\n", {{"a", "G"}, {"b", "g"}}}),
    [](const auto& info) { return info.param.name; });

TEST(HostFile, EveryFileStartsOutsideAGroup)
{
    TempDir dir;
    const std::string shared = dir.Write("shared", "## Prod\na;a;;;\n");
    // The first file ends inside Prod and this one opens with a host above its heading, so b would
    // land in Prod if the group were carried over from file to file.
    const std::string mine = dir.Write("mine", "b;b;;;\n## Prod\nc;c;;;\n");
    Config config;
    config.Initialize(shared.c_str());
    config.AppendList(mine.c_str());
    ASSERT_EQ(config.Count(), 3);
    // a and c come from different files, yet the same heading text gives them the same group
    // number.
    EXPECT_EQ(config.GroupOf(0), config.GroupOf(2));
    EXPECT_EQ(config.GroupName(config.GroupOf(0)), "Prod");
    EXPECT_EQ(config.GroupOf(1), 0);
    // Group 0, the one without a name, is counted too: it and Prod make 2.
    EXPECT_EQ(config.GroupCount(), 2u);
}

// The client configuration's "## NAME" comments start groups too, and a
// name that a host file uses is the same group.
TEST(HostFile, GroupsOfTheClientConfiguration)
{
    TempDir dir;
    const std::string hosts = dir.Write("hosts", "## Prod\nweb;web;;;\n");
    // solo stands above the first heading and so has no group, although the host file read before
    // ended in Prod. One Host line with two aliases gives two hosts, both in Test.
    const std::string config = dir.Write("config", "Host solo\n## Prod\nHost db\n## Test\nHost t1 t2\n");
    Config list;
    list.Initialize(hosts.c_str());
    list.AppendSshConfig(sshconfig::OnlyFile(config), config);
    std::vector<std::pair<std::string, std::string>> got;
    for (int i = 0; i < list.Count(); ++i)
        got.emplace_back(list.Host(i).name, list.GroupName(list.GroupOf(i)));
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                       {"web", "Prod"}, {"solo", ""}, {"db", "Prod"}, {"t1", "Test"}, {"t2", "Test"}}));
    // The nameless group, Prod and Test; the second Prod heading adds none.
    EXPECT_EQ(list.GroupCount(), 3u);
}

TEST(HostFile, LineLengthLimitSkipsOnlyTheLongLine)
{
    // "n;h;p;" is 6 bytes, and 248 more make 254, the longest line that is still read. One more
    // byte and the whole line is dropped, not shortened.
    const std::string fill254 = "n;h;p;" + std::string(248, 'u');
    ASSERT_EQ(fill254.size(), 254u);
    const std::string fill255 = fill254 + "u";
    const std::string comment300 = "#" + std::string(299, 'c');

    // Of the nine lines four give hosts: the first, the two of 254 bytes and "e;f;g;h". The CR of
    // a CR LF end does not count towards the length. The last line is too long and has no LF, so
    // the limit is also met at the end of the file.
    auto hosts = HostsOf("a;b;c;d\n" + fill254 + "\n" + fill255 + "\n" + std::string(300, ';') +
                      "\n" + comment300 + "\n" + fill254 + "\r\n" + fill255 + "\r\n" +
                      "e;f;g;h\n" + fill255);
    ASSERT_EQ(hosts.size(), 4u);
    EXPECT_EQ(hosts[0], (t_host{"a", "b", "c", "d"}));
    EXPECT_EQ(hosts[1].user, std::string(248, 'u'));
    EXPECT_EQ(hosts[2].user, std::string(248, 'u')) << "a CR LF line of 254 bytes is whole";
    EXPECT_EQ(hosts[3], (t_host{"e", "f", "g", "h"}));
}

TEST(HostFile, CrLfFileGivesTheSameHostsAsLfFile)
{
    // Holds a comment, an empty line and "x;y;;", whose empty user lacks the closing semicolon, so
    // that just web and nas are hosts. Comparing both forms alone would also pass if neither gave
    // a host, hence the count of 2 below.
    const std::string lf = "# comment\nweb;gw;2222;ops\n\nx;y;;\nnas;nas;22;;\n";
    std::string crlf;
    for (char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(HostsOf(crlf), HostsOf(lf));
    EXPECT_EQ(HostsOf(lf).size(), 2u);
}

// Hosts keep the order in which their files were loaded, and a repeated one is kept: indexes 0 and
// 3 are both "a". Loading the same path twice gives 2 + 2 = 4 hosts.
TEST(HostFile, HostFileThenUserHostFileInOrderWithDuplicates)
{
    TempDir dir;
    std::string shared = dir.Write("shared", "a;a;1;a\nb;b;2;b\n");
    std::string mine = dir.Write("mine", "c;c;3;c\na;a;1;a\n");
    Config config;
    config.Initialize(shared.c_str());
    config.AppendList(mine.c_str());
    auto hosts = config.GetHosts();
    ASSERT_EQ(hosts.size(), 4u);
    EXPECT_EQ(hosts[0].name, "a");
    EXPECT_EQ(hosts[1].name, "b");
    EXPECT_EQ(hosts[2].name, "c");
    EXPECT_EQ(hosts[3].name, "a");

    Config twice;
    twice.Initialize(shared.c_str());
    twice.AppendList(shared.c_str());
    EXPECT_EQ(twice.GetHosts().size(), 4u);
}

TEST(HostFile, FilesThatCannotBeReadAddNothing)
{
    TempDir dir;
    std::string mine = dir.Write("mine", "c;c;3;c\n");
    std::string missing = dir.path() + "/missing";

    Config config;
    config.Initialize(missing.c_str());
    config.AppendList(mine.c_str());
    ASSERT_EQ(config.GetHosts().size(), 1u);
    EXPECT_EQ(config.GetHosts()[0].name, "c") << "the user's hosts are listed from index 0";

    // A path that does not exist, a folder and an empty path each leave the list empty, and the
    // menu with it.
    for (const std::string& path : {missing, dir.path(), std::string()}) {
        Config none;
        none.Initialize(path.c_str());
        EXPECT_TRUE(none.GetHosts().empty()) << path;
        EXPECT_TRUE(MenuLines(none).empty());
    }

    // Root can read a file whatever its mode, so the check with mode 0 would fail for root and is
    // left out there.
    if (geteuid() != 0) {
        std::string locked = dir.Write("locked", "a;b;c;d\n");
        chmod(locked.c_str(), 0);
        Config none;
        none.Initialize(locked.c_str());
        EXPECT_TRUE(none.GetHosts().empty());
    }
}

TEST(HostFile, OnlyCommentsAndEmptyLinesGiveNoHosts)
{
    EXPECT_TRUE(HostsOf("").empty());
    // "#two;x;y;z" has four fields and would be a host without its leading #.
    EXPECT_TRUE(HostsOf("# one\n\n#two;x;y;z\n\n").empty());
}

// Indexes share their number range with result codes that start at 10010, so MAX_HOSTS is 10010
// and the last index is 10009. Two files of 10005 hosts each overfill the list: the first takes
// indexes 0 to 10004, the second gets the 5 places left, h0 to h4.
TEST(HostFile, ListStopsAtTheLastIndexBelowTheResultCodes)
{
    TempDir dir;
    std::string many;
    for (int i = 0; i < 10005; ++i)
        many += "h" + std::to_string(i) + ";x;22;u\n";
    std::string shared = dir.Write("shared", many);
    std::string mine = dir.Write("mine", many);

    Config config;
    config.Initialize(shared.c_str());
    config.AppendList(mine.c_str());
    auto hosts = config.GetHosts();
    ASSERT_EQ(hosts.size(), Config::MAX_HOSTS);
    EXPECT_EQ(hosts[10004].name, "h10004");
    EXPECT_EQ(hosts[10005].name, "h0") << "the user host file fills up the rest";
    EXPECT_EQ(hosts.back().name, "h4");

    // A full host file leaves no room: the user host file adds nothing, as
    // index 10010 would read as the exit code.
    std::string exact;
    // Exactly as many hosts as fit, so that the last is h10009 at index 10009 and the list is full
    // before the second file is opened.
    for (int i = 0; i < 10010; ++i)
        exact += "h" + std::to_string(i) + ";x;22;u\n";
    std::string full = dir.Write("full", exact);
    Config filled;
    filled.Initialize(full.c_str());
    filled.AppendList(mine.c_str());
    EXPECT_EQ(filled.GetHosts().size(), Config::MAX_HOSTS);
    EXPECT_EQ(filled.GetHosts().back().name, "h10009");
}

TEST(HostFile, EndlessOrHugeSourceIsReadOnlyUpToItsLimit)
{
    Config zero;
    // The device never ends and never gives an LF, so a reader that waited for either would not
    // return.
    zero.Initialize("/dev/zero");
    EXPECT_TRUE(zero.GetHosts().empty());

    // A host before the limit is read; one beyond it, or cut by it, is not.
    TempDir dir;
    // The first host line takes 8 bytes, and the 4 left after the padding hold just "e;f;" of the
    // next line. That line is cut by the limit and "i;j;k;l" lies wholly beyond it, which leaves
    // one host.
    std::string padding(linereader::MAX_FILE_BYTES - 8 - 4, '\n');
    std::string big = dir.Write("big", "a;b;c;d\n" + padding + "e;f;g;h\ni;j;k;l\n");
    Config config;
    config.Initialize(big.c_str());
    auto hosts = config.GetHosts();
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(hosts[0].name, "a");
}

TEST(MenuLine, NameArrowUserAtHostColonPort)
{
    TempDir dir;
    std::string file = dir.Write("hosts",
                                "web;gw;2222;ops\n;;;;\nweb ; gw ; 22 ; ops\n"
                                "B\xc3\xbcro;b.local;22;j\xc3\xbcrgen\n");
    Config config;
    config.Initialize(file.c_str());
    // Fields are shown with their blanks, and the arrow, @ and colon stay even when the fields are
    // empty: ";;;;" gives "  ->  @:".
    EXPECT_EQ(MenuLines(config),
              (std::vector<std::string>{"web  ->  ops@gw:2222", "  ->  @:",
                                        "web   ->   ops@ gw : 22 ",
                                        "B\xc3\xbcro  ->  j\xc3\xbcrgen@b.local:22"}));
}

TEST(MenuLine, LongLineIsCutToItsBufferWithoutSplittingACharacter)
{
    // Fields of 251 bytes make a menu line of 259; it must fit 254 and a NUL.
    std::string ascii = std::string(83, 'n') + ";" + std::string(83, 'h') + ";" +
                        std::string(2, 'p') + ";" + std::string(83, 'u');
    // Two-byte characters, so that the cut falls inside one of them.
    std::string wide = "n;h;p;";
    // Adds 124 two-byte characters to the 6 bytes of "n;h;p;", which makes 254. In the menu line
    // they begin after the 7 bytes of "n  ->  ", so a cut at 254 leaves 247 of their bytes, an odd
    // number, and splits one.
    while (wide.size() + 2 <= 254)
        wide += "\xc3\xa9";

    TempDir dir;
    std::string file = dir.Write("hosts", ascii + "\n" + wide + "\n");
    Config config;
    config.Initialize(file.c_str());
    ASSERT_EQ(config.GetHosts().size(), 2u);
    auto lines = MenuLines(config);
    EXPECT_EQ(lines[0].size(), linereader::MAX_LINE);
    // Name, arrow, user and @ take 83 + 6 + 83 + 1 = 173 bytes, so 81 of the host's 83 fit, and
    // the colon and port are lost.
    EXPECT_EQ(lines[0], (std::string(83, 'n') + "  ->  " + std::string(83, 'u') + "@" +
                         std::string(81, 'h')));
    ASSERT_LE(lines[1].size(), linereader::MAX_LINE);
    // Dropping the split character whole costs one more byte, so the line may be one short of the
    // limit.
    EXPECT_GE(lines[1].size(), linereader::MAX_LINE - 1);
    // 0xc3 is the first byte of the two-byte character used here, so as the last byte it would be
    // half of one.
    EXPECT_NE(static_cast<unsigned char>(lines[1].back()), 0xc3) << "no half character at the end";

    // The connection command still gets the whole fields.
    std::vector<std::string> cmd;
    config.GetSshCommandById(cmd, 0);
    EXPECT_EQ(cmd, (std::vector<std::string>{"ssh", std::string(83, 'h'), "-p", "pp", "-l",
                                             std::string(83, 'u')}));
}

// argv is the whole command expected, with the program's name as its first word.
struct CommandCase {
    std::string line;
    std::vector<std::string> argv;
};

class ConnectionCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ConnectionCommand, SplitsFieldsIntoWords)
{
    EXPECT_EQ(Command(GetParam().line), GetParam().argv) << GetParam().line;
}

// Fields are split at blanks and tabs, so a port field "22 23" becomes two words after a single
// -p. A field with no word in it, even one of blanks alone, drops its option as well, and a line
// without any word leaves a bare "ssh". A CR inside a field does not split it. The name field adds
// nothing to the command.
INSTANTIATE_TEST_SUITE_P(
    Words, ConnectionCommand,
    ::testing::Values(
        CommandCase{"web;gw;2222;ops", {"ssh", "gw", "-p", "2222", "-l", "ops"}},
        CommandCase{"web ; gw ; 2222 ; ops", {"ssh", "gw", "-p", "2222", "-l", "ops"}},
        CommandCase{"web;\tgw\t;22 23;ops", {"ssh", "gw", "-p", "22", "23", "-l", "ops"}},
        CommandCase{"web;gw;;ops", {"ssh", "gw", "-l", "ops"}},
        CommandCase{"web;gw; \t ;ops", {"ssh", "gw", "-l", "ops"}},
        CommandCase{"web;gw;22;;", {"ssh", "gw", "-p", "22"}},
        CommandCase{"web;gw;;;", {"ssh", "gw"}},
        CommandCase{";;;;", {"ssh"}},
        CommandCase{"name with blanks;a\rb;22;j\xc3\xbcrgen",
                    {"ssh", "a\rb", "-p", "22", "-l", "j\xc3\xbcrgen"}}));

// Every host remembers its file, its line there and that line's exact
// bytes, so that it can be found again before its line is changed.
TEST(Origin, EachHostKnowsItsFileLineAndBytes)
{
    TempDir dir;
    const std::string shared = dir.Write("shared", "# c\na;b;c;d\n");
    // The length of 41 takes in the NUL and the tail behind it. The last line is added apart and
    // has no LF.
    const std::string mine = dir.Write("mine", std::string("x\n\nweb;gw;22;ops;\r\nnas;n;;;\n"
                                                          "z;z;z;z\0tail\n", 41) + "last;l;;u");
    Config config;
    config.Initialize(shared.c_str());
    config.AppendList(mine.c_str());
    ASSERT_EQ(config.Count(), 5);
    struct Want {
        Config::Source source;
        std::string path;
        std::size_t line;
        // The line without its LF, but with a CR before it and with what follows a NUL, although
        // parsing stops at the NUL.
        std::string bytes;
    };
    const std::vector<Want> want = {
        {Config::Source::HOST_FILE, shared, 1, "a;b;c;d"},
        {Config::Source::USER_HOST_FILE, mine, 2, "web;gw;22;ops;\r"},
        {Config::Source::USER_HOST_FILE, mine, 3, "nas;n;;;"},
        {Config::Source::USER_HOST_FILE, mine, 4, std::string("z;z;z;z\0tail", 12)},
        {Config::Source::USER_HOST_FILE, mine, 5, "last;l;;u"},
    };
    for (int i = 0; i < config.Count(); ++i) {
        const Want& w = want[static_cast<std::size_t>(i)];
        EXPECT_EQ(config.SourceOf(i), w.source) << i;
        EXPECT_EQ(config.PathOf(i), w.path) << i;
        EXPECT_EQ(config.LineNumberOf(i), w.line) << i;
        EXPECT_EQ(config.LineOf(i), w.bytes) << i;
    }
}

// A word that would reach the client as an option comes only from a file
// that is the user's or root's and that only its owner can write.
TEST(Trust, OptionsOnlyFromFilesThatOthersCannotChange)
{
    TempDir dir;
    const std::string lines = "plain;gw;22;ops\njump;-J bastion gw;22;ops\nport;gw;-oProxyCommand=x;u\n";
    struct Case {
        mode_t mode;
        bool trusted;
    } cases[] = {{0644, true}, {0600, true}, {0444, true}, {0664, false}, {0646, false}, {0666, false}};
    // The mode alone decides here: write permission for the group (0664) or for others (0646) is
    // enough for a refusal, while permission to read (0644) is not.
    for (const Case& c : cases) {
        const std::string file = dir.Write("hosts", lines);
        chmod(file.c_str(), c.mode);
        Config config;
        config.Initialize(file.c_str());
        ASSERT_EQ(config.Count(), 3);
        EXPECT_EQ(config.Refusal(0), "") << "no option, so any file will do";
        // Host 1 has its option within the host field and host 2 in the port field. The message
        // must quote the word itself and give the file's path.
        for (int i : {1, 2}) {
            const std::string why = config.Refusal(i);
            if (c.trusted) {
                EXPECT_EQ(why, "") << std::oct << c.mode;
                continue;
            }
            EXPECT_NE(why.find(file), std::string::npos) << why;
            EXPECT_NE(why.find(i == 1 ? "\"-J\"" : "\"-oProxyCommand=x\""), std::string::npos) << why;
        }
    }
}

// Every word after the destination reaches the client as a command to run
// there, so from a file that others can change a field of several words is
// refused, naming the field; the name never reaches the client.
TEST(Trust, SeveralWordsOnlyFromFilesThatOthersCannotChange)
{
    TempDir dir;
    const std::string lines = "my web;gw;22;ops\n"
                              "blanks; gw ;\t22 ; ops\n"
                              "cmd;10.0.0.1 touch /tmp/x;22;bob\n"
                              "port;gw;22 23;u\n"
                              "user;gw;22;bob\tid\n";
    // One entry for each host, empty where none is refused. A blank in the name, or blanks around
    // a single word, do not make a field of several words. The tab in "bob\tid" is shown as a
    // blank in the message.
    const char* const refused[] = {"", "", "the host field \"10.0.0.1 touch /tmp/x\"", "the port field \"22 23\"",
                                   "the user field \"bob id\""};
    for (const mode_t mode : {mode_t(0644), mode_t(0664), mode_t(0646)}) {
        const std::string file = dir.Write("hosts", lines);
        chmod(file.c_str(), mode);
        Config config;
        config.Initialize(file.c_str());
        ASSERT_EQ(config.Count(), 5);
        for (int i = 0; i < config.Count(); ++i) {
            const std::string why = config.Refusal(i);
            // With mode 0644 the same several words are accepted, so it is the file's mode that
            // makes the difference for the last three hosts.
            if (mode == 0644 || !*refused[i]) {
                EXPECT_EQ(why, "") << std::oct << mode << " host " << i;
                continue;
            }
            EXPECT_NE(why.find(refused[i]), std::string::npos) << why;
            EXPECT_NE(why.find(file), std::string::npos) << why;
        }
    }
}

// A refusal names the program that would have been started, for each of
// the tools, and says what the words would have become for it.
TEST(Trust, ARefusalNamesTheProgramOfTheTool)
{
    TempDir dir;
    const std::string file = dir.Write("hosts", "opt;-oProxyCommand=x;22;u\nwords;gw id;22;u\n", 0666);
    // chmod sets the mode exactly, whereas a mode given when a file is created is reduced by the
    // umask.
    chmod(file.c_str(), 0666);
    Config config;
    config.Initialize(file.c_str());
    ASSERT_EQ(config.Count(), 2);
    const struct {
        Config::Tool tool;
        std::string program, words;
    } cases[] = {{Config::Tool::SSH, "ssh", "which ssh would run as a command on the host"},
                 {Config::Tool::SFTP, "sftp", "which would reach sftp as more than one argument"},
                 {Config::Tool::COPY_ID, "ssh-copy-id", "which would reach ssh-copy-id as more than one argument"}};
    for (const auto& c : cases) {
        const std::string option = config.Refusal(0, c.tool), words = config.Refusal(1, c.tool);
        // rfind with position 0 looks for a match at the start alone, so this checks that the
        // message begins with these words.
        EXPECT_EQ(option.rfind(c.program + " not started: \"-oProxyCommand=x\"", 0), 0u) << option;
        EXPECT_NE(option.find("would be an option of " + c.program + ","), std::string::npos) << option;
        EXPECT_EQ(words.rfind(c.program + " not started: the host field \"gw id\"", 0), 0u) << words;
        EXPECT_NE(words.find(c.words), std::string::npos) << words;
    }
}

// A file named to be read that cannot be is said, with why; a user host
// file not made yet, and a configuration file that is only looked for, are not.
TEST(Problems, NameTheFilesThatCannotBeRead)
{
    TempDir dir;
    const std::string folder = dir / "folder";
    mkdir(folder.c_str(), 0755);
    const std::string missing = dir / "missing";
    // The three paths go to Initialize, AppendList and AppendSshConfig in turn. An empty hosts
    // path is still passed to Initialize and must yield no message, while the other two loads are
    // skipped when empty.
    struct Case {
        std::string hosts, user, config;
        bool named;
        std::vector<std::string> said;
    } cases[] = {
        {missing, "", "", false, {"Cannot read " + missing + ": No such file or directory"}},
        {"", missing, "", false, {}},
        {"", folder, "", false, {"Cannot read " + folder + ": Is a directory"}},
        {"", "", missing, true, {"Cannot read " + missing + ": No such file or directory"}},
        {"", "", missing, false, {}},
        {missing, folder, missing, true,
         {"Cannot read " + missing + ": No such file or directory", "Cannot read " + folder + ": Is a directory",
          "Cannot read " + missing + ": No such file or directory"}},
    };
    for (const Case& c : cases) {
        Config config;
        config.Initialize(c.hosts.c_str());
        if (!c.user.empty())
            config.AppendList(c.user.c_str());
        if (!c.config.empty()) {
            std::vector<sshconfig::t_file> files = sshconfig::OnlyFile(c.config);
            // OnlyFile gives a list of one file; its flag is set by hand to try the same missing
            // path both as named and as only looked for.
            files.front().named = c.named;
            config.AppendSshConfig(files, c.config);
        }
        EXPECT_EQ(config.Problems(), c.said) << c.hosts << " " << c.user << " " << c.config;
    }
}

// A full list takes no more hosts, over all files, and counts those it
// leaves out; lines that are no hosts do not count.
TEST(HostLimit, CountsTheHostsLeftOut)
{
    TempDir dir;
    std::string many;
    // Stops two short of MAX_HOSTS, which leaves room for a and b of the second file. c and d are
    // then the 2 left out; the comment and "not a host" are not counted.
    for (std::size_t i = 0; i + 2 < Config::MAX_HOSTS; ++i)
        many += "h" + std::to_string(i) + ";10.0.0.1;22;u\n";
    const std::string first = dir.Write("hosts", many);
    const std::string second = dir.Write("more", "a;b;c;d\n# comment\nnot a host\nb;b;b;b\nc;c;c;c\nd;d;d;d\n");
    Config config;
    config.Initialize(first.c_str());
    config.AppendList(second.c_str());
    EXPECT_EQ(config.Count(), static_cast<int>(Config::MAX_HOSTS));
    EXPECT_EQ(config.LeftOut(), 2u);
    EXPECT_EQ(config.Host(config.Count() - 1).name, "b");
}

// Control characters never reach the screen: a tab shows as a blank, any
// other as a stand-in; the connection command gets the bytes as they are.
TEST(MenuLine, ControlCharactersShowAsStandIns)
{
    TempDir dir;
    const std::string file = dir.Write("hosts", "tab\there;h\tx;22;u\nesc\x1b[31m;h;22;u\x01\n"
                                               "cr\rbs\b;h;22;\x7f\n\xff\xfe;h;22;u\n");
    Config config;
    config.Initialize(file.c_str());
    // The first host field, "h\tx", is two words at its tab, and that line is the one that starts
    // with (!). Bytes that are not valid UTF-8, \xff and \xfe, become one ? each, like the control
    // characters.
    EXPECT_EQ(MenuLines(config), (std::vector<std::string>{"(!) tab here  ->  u@h x:22", "esc?[31m  ->  u?@h:22",
                                                       "cr?bs?  ->  ?@h:22", "??  ->  u@h:22"}));
    std::vector<std::string> cmd;
    // Host 1 is shown as "u?" in the menu, but its command must hold the byte \x01 itself.
    config.GetSshCommandById(cmd, 1);
    EXPECT_EQ(cmd, (std::vector<std::string>{"ssh", "h", "-p", "22", "-l", "u\x01"}));
}

// The same for the hosts of the client configuration, whose values may be
// of any bytes but blanks: plain ASCII goes straight to the menu line. Their
// fields stay where the reader left them, a %h expanded for each alias too.
TEST(MenuLine, ConfigurationHostsShowStandInsToo)
{
    TempDir dir;
    // The odd bytes stand inside, at the end and after names of different lengths, among plain
    // values that must come out unchanged. The UTF-8 alias must stay whole.
    const std::string file = dir.Write("config", "Host plain\n  HostName p.example.org\n  User u\n  Port 22\n"
                                                "Host esc\n  User u\x1b[31m\nHost del\n  HostName long-host-name\x7f\n"
                                                "Host tail\n  HostName abcdefghij\x02\nHost B\xc3\xbcro\n"
                                                "Host one two\n  HostName %h.example.org\n");
    Config config;
    config.AppendSshConfig(sshconfig::OnlyFile(file), file);
    // Without a HostName the alias stands in its place, and a missing User or Port leaves its side
    // of the @ or colon empty. "Host one two" shares one HostName line, yet %h gives
    // one.example.org and two.example.org.
    EXPECT_EQ(MenuLines(config), (std::vector<std::string>{"plain  ->  u@p.example.org:22", "esc  ->  u?[31m@esc:",
                                                       "del  ->  @long-host-name?:", "tail  ->  @abcdefghij?:",
                                                       "B\xc3\xbcro  ->  @B\xc3\xbcro:", "one  ->  @one.example.org:",
                                                       "two  ->  @two.example.org:"}));
}

} // namespace
