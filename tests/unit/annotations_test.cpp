// The "#@ " lines that annotate a host: what they say of it, the client
// they choose, and what edits do to them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "config.h"
#include "details.h"
#include "files.h"
#include "hoststore.h"
#include "listing.h"
#include "reuseplan.h"
#include "sshconfig.h"

namespace {

using namespace testfiles;

// The bytes without their "#@ " lines: what every other reader sees.
std::string WithoutAnnotations(const std::string& bytes)
{
    std::string out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t lf = bytes.find('\n', at);
        lf = lf == std::string::npos ? bytes.size() : lf + 1;
        if (bytes.compare(at, 3, "#@ ") != 0)
            out.append(bytes, at, lf - at);
        at = lf;
    }
    return out;
}

bool SameHosts(const std::vector<t_host>& a, const std::vector<t_host>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].host != b[i].host || a[i].port != b[i].port || a[i].user != b[i].user)
            return false;
    return true;
}

std::vector<std::string> CommandOf(const Config& hosts, int index)
{
    std::vector<std::string> cmd;
    hosts.GetCommand(Config::Tool::SSH, cmd, index);
    return cmd;
}

const std::string kAnnotated =
    "## Prod\n"
    "#@ note: primary database;  ask ops  \n"
    "#@ note: before a restart\n"
    "db;db.example;2222;pg\n"
    "#@ hidden\n"
    "#@ colour: red\n"
    "old;old.example;22;root\n"
    "#@ note: a heading between\n"
    "## Lab\n"
    "lab;lab.example;22;me\n"
    "#@ note: a blank line between\n"
    "\n"
    "far;far.example;22;me\n"
    "#@ note: another comment between\n"
    "# plain comment\n"
    "near;near.example;22;me\n"
    "#@ hidden\r\n"
    "crlf;crlf.example;22;me\r\n"
    "#@ note: of a line that is no host\n"
    "not a host\n"
    "after;after.example;22;me\n";

// Each host gets the lines right above it, and only those; to a reader
// that takes them for comments the file lists the same hosts.
TEST(Annotations, BelongToTheHostRightBelow)
{
    TempDir dir;
    const std::string file = dir.Write("hosts", kAnnotated);
    Config hosts;
    hosts.Initialize(file.c_str());
    EXPECT_TRUE(SameHosts(hosts.GetHosts(), HostsOf(WithoutAnnotations(kAnnotated))));
    ASSERT_EQ(hosts.Count(), 7);
    const struct {
        int host;
        bool annotated;
        std::string note;
        bool hidden;
    } cases[] = {
        {0, true, "primary database;  ask ops before a restart", false},
        {1, true, "", true},
        {2, false, "", false},
        {3, false, "", false},
        {4, false, "", false},
        {5, true, "", true},
        {6, false, "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hosts.AnnotationOf(c.host) != nullptr, c.annotated) << c.host;
        EXPECT_EQ(hosts.NoteOf(c.host), c.note) << c.host;
        EXPECT_EQ(hosts.Hidden(c.host), c.hidden) << c.host;
    }
    EXPECT_EQ(hosts.HiddenCount(), 2u);
    // The unknown key counts as a line of the host's, which d takes along.
    ASSERT_NE(hosts.AnnotationOf(1), nullptr);
    EXPECT_EQ(hosts.AnnotationOf(1)->firstLine, 4u);
    EXPECT_EQ(hosts.AnnotationOf(1)->count, 2u);
    // Groups are what they were.
    EXPECT_EQ(hosts.GroupName(hosts.GroupOf(0)), "Prod");
    EXPECT_EQ(hosts.GroupName(hosts.GroupOf(2)), "Lab");
    EXPECT_EQ(hosts.SkippedCount(), 1u);
}

struct ClientCase {
    std::string name;
    std::string annotations;
    std::string line;
    std::vector<std::string> cmd;
    std::string refusal; // a part of it; "" for none
};

class Clients : public ::testing::TestWithParam<ClientCase> {};

TEST_P(Clients, RunWhatTheFileSaysAndNothingElse)
{
    const ClientCase& c = GetParam();
    TempDir dir;
    const std::string file = dir.Write("hosts", c.annotations + c.line + "\n");
    chmod(file.c_str(), 0644);
    Config hosts;
    hosts.Initialize(file.c_str());
    ASSERT_EQ(hosts.Count(), 1);
    EXPECT_EQ(CommandOf(hosts, 0), c.cmd);
    const std::string refusal = hosts.Refusal(0);
    if (c.refusal.empty())
        EXPECT_EQ(refusal, "");
    else
        EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    // The details show exactly that command.
    bool shown = false;
    for (const details::t_line& l : details::Of(hosts, 0))
        shown = shown || (l.label == "Command" && l.value == details::CommandLine(c.cmd));
    EXPECT_TRUE(shown);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, Clients,
    ::testing::Values(
        ClientCase{"NoneIsSsh", "", "w;gw;22;ops", {"ssh", "gw", "-p", "22", "-l", "ops"}, ""},
        ClientCase{"SshIsSsh", "#@ client: ssh\n", "w;gw;22;ops", {"ssh", "gw", "-p", "22", "-l", "ops"}, ""},
        ClientCase{"Mosh", "#@ client: mosh\n", "w;gw;2222;ops", {"mosh", "--ssh=ssh -p 2222", "--", "ops@gw"}, ""},
        ClientCase{"MoshWithoutPortOrUser", "#@ client: mosh\n", "w;gw;;;", {"mosh", "--", "gw"}, ""},
        // After -- a host that begins with - is no option of mosh's.
        ClientCase{"MoshDashHost", "#@ client: mosh\n", "w;-oX;;;", {"mosh", "--", "-oX"}, ""},
        ClientCase{"MoshPortOfWords", "#@ client: mosh\n", "w;gw;2 2;ops", {"mosh"}, "more than one word"},
        ClientCase{"MoshPortText", "#@ client: mosh\n", "w;gw;$(id);ops", {"mosh"}, "is not a number"},
        ClientCase{"UnknownClient", "#@ client: telnet\n", "w;gw;22;ops", {}, "not one the launcher knows"},
        ClientCase{"Command",
                   "#@ command: autossh -M 0 -p {port} -l {user} {host} {name}\n",
                   "w x;gw;22;ops",
                   {"autossh", "-M", "0", "-p", "22", "-l", "ops", "gw", "w x"},
                   ""},
        // Only whole words are replaced, and a value is one argument whatever it holds.
        ClientCase{"CommandWholeWordsOnly",
                   "#@ command: run {user}@{host} x{port} {HOST} {user}\n",
                   "w;gw;22;$(id) x",
                   {"run", "{user}@{host}", "x{port}", "{HOST}", "$(id) x"},
                   ""},
        ClientCase{"CommandEmptyField", "#@ command: run -p {port}\n", "w;gw;;ops", {"run", "-p", ""}, ""},
        ClientCase{"EmptyCommand", "#@ command:\n", "w;gw;22;ops", {}, "is empty"},
        // The last client line counts.
        ClientCase{"CommandOverMosh", "#@ client: mosh\n#@ command: c {host}\n", "w;gw;22;ops", {"c", "gw"}, ""}),
    [](const auto& info) { return info.param.name; });

// A shared connection is the client's own: another client is never given
// its options.
TEST(Annotations, AClientOfItsOwnSharesNoConnection)
{
    TempDir dir;
    const std::string file = dir.Write("hosts", "#@ client: mosh\nm;gw;22;ops\n#@ command: c\nc;gw;22;ops\nw;gw;22;ops\n");
    chmod(file.c_str(), 0644);
    Config hosts;
    hosts.Initialize(file.c_str());
    for (int i : {0, 1}) {
        const reuse::t_plan plan = reuse::PlanFor(hosts, i, "here");
        EXPECT_FALSE(plan.reuse) << i;
        EXPECT_NE(plan.why.find("client of its own"), std::string::npos) << plan.why;
    }
    EXPECT_EQ(reuse::PlanFor(hosts, 2, "here").why.find("client of its own"), std::string::npos);
}

// The details say what the annotations say.
TEST(Annotations, ShowInTheDetails)
{
    TempDir dir;
    const std::string file = dir.Write("hosts", "#@ note: ask ops\n#@ hidden\nw;gw;22;ops\nv;gw;22;ops\n");
    Config hosts;
    hosts.Initialize(file.c_str());
    std::vector<std::string> labels;
    for (const details::t_line& l : details::Of(hosts, 0)) {
        labels.push_back(l.label);
        if (l.label == "Note") {
            EXPECT_EQ(l.value, "ask ops");
        }
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Host", "From", "Note", "Hidden", "Command"}));
    for (const details::t_line& l : details::Of(hosts, 1))
        EXPECT_TRUE(l.label != "Note" && l.label != "Hidden") << l.label;
}

// A client chosen in a file others can change is refused, naming the file;
// the option-word rule says the same of such a file.
TEST(Annotations, AClientFromAFileOthersCanChangeIsRefused)
{
    TempDir dir;
    for (const std::string annotation : {"#@ client: mosh\n", "#@ command: sh -c {host}\n"}) {
        const std::string file = dir.Write("hosts", annotation + "w;gw;22;ops\n");
        chmod(file.c_str(), 0666);
        Config hosts;
        hosts.Initialize(file.c_str());
        const std::string refusal = hosts.Refusal(0);
        EXPECT_NE(refusal.find(file), std::string::npos) << refusal;
        EXPECT_NE(refusal.find("may be changed by others"), std::string::npos) << refusal;
        EXPECT_EQ(hosts.BriefRefusal(0), "a client from a file others can change");
        // A note or a hidden host needs no trust.
        const std::string plain = dir.Write("plain", "#@ note: n\n#@ hidden\nw;gw;22;ops\n");
        chmod(plain.c_str(), 0666);
        Config others;
        others.Initialize(plain.c_str());
        EXPECT_EQ(others.Refusal(0), "");
        EXPECT_EQ(others.NoteOf(0), "n");
    }
}

// In the client configuration, the "#@ " lines of a Host block belong to
// its aliases, up to the next Host or Match line.
TEST(Annotations, OfHostBlocksInTheClientConfiguration)
{
    TempDir dir;
    const std::string config = dir.Write("config",
                                         "#@ note: before any block\n"
                                         "Host one two\n"
                                         "    HostName gw.example\n"
                                         "    #@ note: the pair\n"
                                         "    #@ client: mosh\n"
                                         "Host three\n"
                                         "    #@ hidden\n"
                                         "Match host x\n"
                                         "    #@ note: of a Match block\n"
                                         "Host four\n"
                                         "    User me\n");
    chmod(config.c_str(), 0644);
    Config hosts;
    hosts.AppendSshConfig(sshconfig::OnlyFile(config), config);
    ASSERT_EQ(hosts.Count(), 4);
    EXPECT_EQ(hosts.NoteOf(0), "the pair");
    EXPECT_EQ(hosts.NoteOf(1), "the pair");
    EXPECT_TRUE(hosts.Hidden(2));
    // A Match line ends the block above it.
    EXPECT_EQ(hosts.NoteOf(2), "");
    EXPECT_EQ(hosts.AnnotationOf(3), nullptr);
    EXPECT_EQ(hosts.HiddenCount(), 1u);
    EXPECT_EQ(CommandOf(hosts, 1), (std::vector<std::string>{"mosh", "--ssh=ssh -F " + config, "--", "two"}));
    EXPECT_EQ(hosts.Refusal(1), "");
    chmod(config.c_str(), 0666);
    Config open;
    open.AppendSshConfig(sshconfig::OnlyFile(config), config);
    EXPECT_NE(open.Refusal(0).find(config), std::string::npos);
}

// --list and --filter: hidden hosts only when asked for, notes found.
TEST(Annotations, ListingLeavesHiddenOutAndFindsNotes)
{
    TempDir dir;
    const std::string file = dir.Write("hosts", kAnnotated);
    Config hosts;
    hosts.Initialize(file.c_str());
    const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(listing::Matching(hosts, all, "", false), (std::vector<int>{0, 2, 3, 4, 6}));
    EXPECT_EQ(listing::Matching(hosts, all, "", true), all);
    EXPECT_EQ(listing::Matching(hosts, all, "OPS restart", false), (std::vector<int>{0}));
    // Words of a note and of a line are found together, not across them.
    EXPECT_EQ(listing::Matching(hosts, all, "pg primary", false), (std::vector<int>{0}));
    EXPECT_EQ(listing::Matching(hosts, all, "pgprimary", false), (std::vector<int>{}));
}

struct EditCase {
    std::string name;
    std::string before;
    std::string note; // as typed
    std::string after;
};

class NoteEdits : public ::testing::TestWithParam<EditCase> {};

// e stores the host in place; its annotation lines change only where its
// note did, and every other byte stays.
TEST_P(NoteEdits, TouchOnlyTheNoteLines)
{
    const EditCase& c = GetParam();
    TempDir dir;
    const std::string file = dir.Write("user-hosts", c.before);
    Config hosts;
    hosts.AppendList(file.c_str());
    int index = -1;
    for (int i = 0; i < hosts.Count(); ++i)
        if (hosts.Host(i).name == "w")
            index = i;
    ASSERT_GE(index, 0);
    const t_annotation* a = hosts.AnnotationOf(index);
    const hoststore::t_note_edit edit{a ? a->count : 0, hosts.NoteOf(index), c.note};
    std::string stored;
    EXPECT_EQ(hoststore::Replace(file.c_str(), hosts.LineNumberOf(index), hosts.LineOf(index),
                                 t_host{"w", "gw2", "22", "ops"}, &stored, &edit),
              "");
    EXPECT_EQ(ReadFile(file), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Files, NoteEdits,
    ::testing::Values(
        EditCase{"Unchanged", "a;a;;;\n#@ x: y\n#@ note:  old \nw;gw;22;ops\nz;z;;;\n", "old",
                 "a;a;;;\n#@ x: y\n#@ note:  old \nw;gw2;22;ops\nz;z;;;\n"},
        EditCase{"Changed", "#@ x: y\n#@ note: old\n#@ hidden\nw;gw;22;ops\n", "new",
                 "#@ x: y\n#@ note: new\n#@ hidden\nw;gw2;22;ops\n"},
        EditCase{"SeveralBecomeOne", "#@ note: a\n#@ hidden\n#@ note: b\nw;gw;22;ops\n", "c",
                 "#@ note: c\n#@ hidden\nw;gw2;22;ops\n"},
        EditCase{"Removed", "#@ hidden\n#@ note: old\nw;gw;22;ops\n", "",
                 "#@ hidden\nw;gw2;22;ops\n"},
        EditCase{"Added", "# comment\nw;gw;22;ops\n", " new ", "# comment\n#@ note: new\nw;gw2;22;ops\n"},
        EditCase{"AddedBelowOthers", "#@ hidden\nw;gw;22;ops\n", "new", "#@ hidden\n#@ note: new\nw;gw2;22;ops\n"},
        EditCase{"CrLf", "#@ note: old\r\nw;gw;22;ops\r\n", "new", "#@ note: new\r\nw;gw2;22;ops\r\n"}),
    [](const auto& info) { return info.param.name; });

// d takes the host's annotation lines with it, and nothing else; a adds
// the note above the new host, in one append.
TEST(Annotations, DeleteAndAddTakeThemAlong)
{
    TempDir dir;
    const std::string before = "a;a;;;\n#@ note: a\n\n#@ x: y\n#@ note: n\nw;gw;22;ops\n#@ hidden\nz;z;;;\n";
    const std::string file = dir.Write("user-hosts", before);
    Config hosts;
    hosts.AppendList(file.c_str());
    ASSERT_EQ(hosts.Host(1).name, "w");
    EXPECT_EQ(hoststore::Delete(file.c_str(), hosts.LineNumberOf(1), hosts.LineOf(1), hosts.AnnotationOf(1)->count),
              "");
    EXPECT_EQ(ReadFile(file), "a;a;;;\n#@ note: a\n\n#@ hidden\nz;z;;;\n");
    // A file changed meanwhile, so that the lines above are no annotations: nothing goes.
    Overwrite(file, "a;a;;;\n# x: y\n#@ note: n\nw;gw;22;ops\n");
    EXPECT_NE(hoststore::Delete(file.c_str(), 3, "w;gw;22;ops", 2), "");
    EXPECT_EQ(ReadFile(file), "a;a;;;\n# x: y\n#@ note: n\nw;gw;22;ops\n");

    Overwrite(file, "a;a;;;\r\n");
    EXPECT_EQ(hoststore::Save(file.c_str(), t_host{"n", "gw", "", ""}, "  a note "), "");
    EXPECT_EQ(hoststore::Save(file.c_str(), t_host{"m", "gw", "", ""}, ""), "");
    EXPECT_EQ(ReadFile(file), "a;a;;;\r\n#@ note: a note\r\nn;gw;;;\r\nm;gw;;;\r\n");
    EXPECT_NE(hoststore::Save(file.c_str(), t_host{"o", "gw", "", ""}, std::string(250, 'x')), "");
    // Annotations left at the end are kept from the new host by an empty line.
    Overwrite(file, "a;a;;;\n#@ hidden\n");
    EXPECT_EQ(hoststore::Save(file.c_str(), t_host{"n", "gw", "", ""}, "x"), "");
    EXPECT_EQ(ReadFile(file), "a;a;;;\n#@ hidden\n\n#@ note: x\nn;gw;;;\n");
    Config after;
    after.AppendList(file.c_str());
    EXPECT_FALSE(after.Hidden(1));
    EXPECT_EQ(after.NoteOf(1), "x");
}

} // namespace
