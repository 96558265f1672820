// Hosts annotated in their files: notes on the menu line and in find,
// hidden hosts behind H, a client of their own, and edits that keep the
// annotations with their host.
#include "dialogs.h"

#include <sys/stat.h>

#include <filesystem>

using namespace gwterm;

namespace {

// The rows of the list from the top of the page, each without the mark of
// the current row and the blanks after it; empty rows left out.
std::vector<std::string> ListRows(const Terminal& t)
{
    const Window w = Bounds(t.rows(), t.cols());
    std::vector<std::string> rows;
    for (int r = w.top + 2; r < w.bottom() - 1; ++r) {
        const std::string row = Trim(t.Text(r, w.left + 4, w.width - 5));
        if (!row.empty())
            rows.push_back(row);
    }
    return rows;
}

std::function<bool(const Terminal&)> Lists(const std::vector<std::string>& rows, const std::string& label)
{
    return [=](const Terminal& t) { return FrameShown(t, label) && ListRows(t) == rows; };
}

const std::string kHosts =
    "#@ note: primary database; ask ops before a restart\n"
    "db;db.example;2222;pg\n"
    "#@ hidden\n"
    "old;old.example;22;root\n"
    "web;web.example;22;www\n";

class Annotated : public Launcher {
protected:
    Terminal& Start(const std::string& hosts, int rows = 24, int cols = 100, mode_t mode = 0644)
    {
        WriteFile(hosts_, hosts, mode);
        return Launch(rows, cols, {hosts_, userHosts_, GW_SOURCE_DIR "/examples/help", "--no-history"});
    }
    // A stand-in for another client, that logs its arguments as the fake ssh does.
    void FakeClient(const std::string& name)
    {
        std::filesystem::copy_file(dir_ / "fake-bin/ssh", dir_ / ("fake-bin/" + name));
    }
};

// A hidden host is not listed, but keeps its number; the label counts it;
// H lists it, marked, until pressed again.
TEST_F(Annotated, HiddenHostsShowOnlyAfterH)
{
    Terminal& t = Start(kHosts, 24, 130);
    const std::string db = "0:  db  ->  pg@db.example:2222  # primary database; ask ops before a restart";
    const std::string web = "2:  web  ->  www@web.example:22";
    const std::string old = "1:  (hidden) old  ->  root@old.example:22";
    ASSERT_TRUE(t.WaitFor(Lists({db, web}, "Ready (1 hidden, H shows)"), "the hidden host left out"))
        << t.Report();
    t.Type("1");
    ASSERT_TRUE(t.WaitFor(Lists({db, web}, "Go to 1: hidden, H shows it"), "its number kept")) << t.Report();
    t.Key(VTERM_KEY_DOWN);
    t.Type("H");
    ASSERT_TRUE(t.WaitFor(Lists({db, old, web}, "Showing 1 hidden host"), "H lists it")) << t.Report();
    // The current host stays current.
    EXPECT_TRUE(t.At(Bounds(24, 130).top + 4, Bounds(24, 130).left + 4).reverse) << t.Report();
    // It stays listed across a new pass.
    t.Type("r");
    ASSERT_TRUE(t.WaitFor(Lists({db, old, web}, "Ready (1 hidden shown)"), "still listed")) << t.Report();
    t.Type("H");
    ASSERT_TRUE(t.WaitFor(Lists({db, web}, "Hiding 1 hidden host"), "hidden again")) << t.Report();
    ExpectQuits(t);
}

// The note ends the menu line where there is room, shortened where there
// is less, and find matches it.
TEST_F(Annotated, NotesShowWhereTheyFitAndAreFound)
{
    Terminal& t = Start(kHosts, 24, 70);
    const std::string web = "2:  web  ->  www@web.example:22";
    ASSERT_TRUE(t.WaitFor(Lists({"0:  db  ->  pg@db.example:2222  # primary databas…", web},
                                "Ready (1 hidden, H shows)"),
                          "the note shortened"))
        << t.Report();
    t.Resize(24, 50);
    ASSERT_TRUE(t.WaitFor(Lists({"0:  db  ->  pg@db.example:2222", web}, "Ready (1 hidden, H shows)"),
                          "no room for the note"))
        << t.Report();
    t.Resize(24, 70);
    ASSERT_TRUE(t.WaitFor(Lists({"0:  db  ->  pg@db.example:2222  # primary databas…", web},
                                "Ready (1 hidden, H shows)"),
                          "the note back"))
        << t.Report();
    t.Type("/ask ops");
    ASSERT_TRUE(t.WaitFor(
        [](const Terminal& term) {
            const std::vector<std::string> rows = ListRows(term);
            return rows.size() == 1 && rows[0].rfind("0:  db", 0) == 0 && term.Contains("| 1 of 2 |");
        },
        "only the host of the note"))
        << t.Report();
    t.Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.WaitFor(Lists({"0:  db  ->  pg@db.example:2222  # primary databas…", web},
                                "Ready (1 hidden, H shows)"),
                          "the find line closed"))
        << t.Report();
    ExpectQuits(t);
}

// Enter and t's command: mosh with its own way of taking port and user,
// or a command of the host's own, each word one argument.
TEST_F(Annotated, AClientOfItsOwn)
{
    FakeClient("mosh");
    FakeClient("myclient");
    Terminal& t = Start("#@ client: mosh\n"
                        "m;mo.example;2222;me\n"
                        "#@ command: myclient --to {host} -p {port} {user}@x {name}\n"
                        "c w;c.example;23;$(id)\n");
    ASSERT_TRUE(t.WaitForText("Ready")) << t.Report();
    t.Enter();
    ASSERT_TRUE(t.WaitFor([&](const Terminal&) { return ssh_.Runs().size() == 1; }, "one run")) << t.Report();
    ASSERT_TRUE(t.WaitForText("Ready")) << t.Report();
    t.Key(VTERM_KEY_DOWN);
    t.Enter();
    ASSERT_TRUE(t.WaitFor([&](const Terminal&) { return ssh_.Runs().size() == 2; }, "two runs")) << t.Report();
    ASSERT_TRUE(t.WaitForText("Ready")) << t.Report();
    const std::vector<std::vector<std::string>> runs = {
        {"mosh", "--ssh=ssh -p 2222", "--", "me@mo.example"},
        {"myclient", "--to", "c.example", "-p", "23", "{user}@x", "c w"},
    };
    EXPECT_EQ(ssh_.Runs(), runs);
    // The details say so, quoted to paste.
    t.Key(VTERM_KEY_HOME);
    t.Type("i");
    ASSERT_TRUE(t.WaitForText("Command: mosh '--ssh=ssh -p 2222' -- me@mo.example")) << t.Report();
    t.Type("q");
    ExpectQuits(t);
}

// From a file others can change, no client of its own is started: a line
// names the file, and Enter goes back.
TEST_F(Annotated, AClientFromAFileOthersCanChangeIsRefused)
{
    FakeClient("mosh");
    Terminal& t = Start("#@ client: mosh\nm;mo.example;2222;me\n", 24, 100, 0666);
    ASSERT_TRUE(t.WaitForText("Ready")) << t.Report();
    t.Enter();
    ASSERT_TRUE(t.WaitForText("mosh not started: the client \"mosh\" from " + hosts_)) << t.Report();
    t.Enter();
    ASSERT_TRUE(t.WaitForText("Ready")) << t.Report();
    EXPECT_TRUE(ssh_.Runs().empty());
    ExpectQuits(t);
}

// e shows the note and stores a changed one in its line, keeping the other
// annotations; d takes them all along; a adds a note above the new host.
TEST_F(Annotated, EditsKeepThemWithTheirHost)
{
    const std::string head = "# mine\n";
    WriteFile(userHosts_, head + "#@ colour: red\n#@ note: old note\nw;gw;22;ops\nz;z.example;;;\n");
    Terminal& t = Start("");
    const std::vector<std::string> lines = {"0:  w  ->  ops@gw:22  # old note", "1:  z  ->  @z.example:"};
    ASSERT_TRUE(t.WaitFor(Lists(lines, "Ready"), "the user's hosts")) << t.Report();
    t.Type("e");
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({{"w", "gw", "22", "ops", "old note"}, 0, -1, "Edit host"}), "the note"))
        << t.Report();
    Send(t, {kUp, kBackspace, kBackspace, kBackspace, kBackspace, "new"});
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({{"w", "gw", "22", "ops", "old new"}, 4, -1, "Edit host"}), "typed"))
        << t.Report();
    t.Enter();
    ASSERT_TRUE(t.WaitFor(Lists({"0:  w  ->  ops@gw:22  # old new", lines[1]}, "Saved"), "stored")) << t.Report();
    EXPECT_EQ(ReadFile(userHosts_), head + "#@ colour: red\n#@ note: old new\nw;gw;22;ops\nz;z.example;;;\n");

    t.Type("a");
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({}), "the empty form")) << t.Report();
    Send(t, {"n", kTab, "n.example", kUp, kUp, "a note"});
    t.Enter();
    ASSERT_TRUE(t.WaitForText("| Saved |")) << t.Report();
    EXPECT_EQ(ReadFile(userHosts_), head + "#@ colour: red\n#@ note: old new\nw;gw;22;ops\nz;z.example;;;\n"
                                           "#@ note: a note\nn;n.example;;;\n");

    // The new host is current: back to the first.
    t.Key(VTERM_KEY_HOME);
    t.Type("d");
    ASSERT_TRUE(t.WaitForText("Delete host 0? y/n")) << t.Report();
    t.Type("y");
    ASSERT_TRUE(t.WaitForText("| Deleted |")) << t.Report();
    EXPECT_EQ(ReadFile(userHosts_), head + "z;z.example;;;\n#@ note: a note\nn;n.example;;;\n");
    ExpectQuits(t);
}

// --list leaves the hidden hosts out, numbered as they are, unless --all;
// --filter finds a note.
TEST_F(Annotated, ListLeavesHiddenHostsOutUnlessAll)
{
    WriteFile(hosts_, kHosts);
    const auto list = [&](std::vector<std::string> args) {
        std::vector<std::string> argv = {"/usr/bin/env", "-i", "LANG=C.UTF-8", "XDG_STATE_HOME=" + dir_ / "state",
                                         GW_BINARY, "--list", hosts_};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunCaptured(argv);
    };
    const std::string db = "0\tdb\tpg\tdb.example\t2222\t" + hosts_ + ":2\n";
    const std::string old = "1\told\troot\told.example\t22\t" + hosts_ + ":4\n";
    const std::string web = "2\tweb\twww\tweb.example\t22\t" + hosts_ + ":5\n";
    EXPECT_EQ(list({}).out, db + web);
    EXPECT_EQ(list({"--all"}).out, db + old + web);
    EXPECT_EQ(list({"--filter", "restart"}).out, db);
    EXPECT_EQ(list({"--filter", "old.example"}).out, "");
    EXPECT_EQ(list({"--all", "--filter", "old.example"}).out, old);
}

}  // namespace
