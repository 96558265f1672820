// Editing and deleting the user's own hosts with e and d: only the host's
// line changes, and hosts of other sources stay as they are.
#include "dialogs.h"

#include <filesystem>

using namespace gwterm;

namespace {

// Two shared hosts, then the user's: a comment, a CR LF host and one
// without its final LF, so that every byte around them must stay.
const std::string kMine = "# mine\r\nweb;web.example;22;ops\r\n\nnas;nas.local;;me";
const std::vector<std::string> kMineLines = {"web  ->  ops@web.example:22", "nas  ->  me@nas.local:"};

class Edit : public Launcher {
protected:
    // The host menu over the files, with the options given before them.
    Terminal& Open(const std::vector<std::string>& options = {}, const std::vector<std::string>& more = {})
    {
        Write(hosts_, kTwoHosts);
        Write(userHosts_, kMine);
        std::vector<std::string> args = options;
        args.insert(args.end(), {hosts_, userHosts_, GW_SOURCE_DIR "/examples/help"});
        Terminal& t = Launch(24, 80, args);
        std::vector<std::string> lines = Lines();
        lines.insert(lines.end(), more.begin(), more.end());
        EXPECT_TRUE(t.WaitFor(Shows({lines}), "the host menu"));
        return t;
    }

    std::vector<std::string> Lines(const std::vector<std::string>& mine = kMineLines) const
    {
        std::vector<std::string> lines = kTwoHostLines;
        lines.insert(lines.end(), mine.begin(), mine.end());
        return lines;
    }
};

TEST_F(Edit, EnterStoresTheEditedHostInItsOwnLine)
{
    Terminal& t = Open();
    t.Key(VTERM_KEY_DOWN, 2);
    ASSERT_TRUE(t.WaitFor(Shows({Lines(), 2}), "the user's first host current"));
    t.Type("e");
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({{"web", "web.example", "22", "ops"}, 0, -1, "Edit host"}),
                          "the form filled with the host"));
    // Into the port field, after its text: Backspace there takes its last digit.
    Send(t, {kDown, kDown, kBackspace, "2", kRight, kTab, kBackspace, kBackspace, kBackspace, "deploy"});
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({{"web", "web.example", "22", "deploy"}, 3, -1, "Edit host"}), "the edits"));
    t.Enter();
    ASSERT_TRUE(t.WaitFor(Shows({Lines({"web  ->  deploy@web.example:22", kMineLines[1]}), 2, 0, "Saved"}),
                          "the next menu with the change, saying so, the host edited current"));
    EXPECT_EQ(ReadFile(userHosts_), "# mine\r\nweb;web.example;22;deploy\r\n\nnas;nas.local;;me");
    // The last line, which has no LF, keeps having none.
    t.Key(VTERM_KEY_END);
    t.Type("e");
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({{"nas", "nas.local", "", "me"}, 0, -1, "Edit host"}), "the last host"));
    Send(t, {kTab, kTab, "2200"});
    t.Enter();
    ASSERT_TRUE(t.WaitFor(Shows({Lines({"web  ->  deploy@web.example:22", "nas  ->  me@nas.local:2200"}), 3, 0,
                                 "Saved"}),
                          "the menu with both changes"));
    EXPECT_EQ(ReadFile(userHosts_), "# mine\r\nweb;web.example;22;deploy\r\n\nnas;nas.local;2200;me");
    ExpectQuits(t);
}

TEST_F(Edit, EscLeavesTheFileUntouched)
{
    Terminal& t = Open();
    t.Key(VTERM_KEY_END);
    t.Type("e");
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({{"nas", "nas.local", "", "me"}, 0, -1, "Edit host"}), "the form"));
    Send(t, {"-x", kTab, "y"});
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({{"nas-x", "nas.localy", "", "me"}, 1, -1, "Edit host"}), "the edits"));
    t.Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.WaitFor(Shows({Lines(), 3}), "the menu as it was"));
    EXPECT_EQ(ReadFile(userHosts_), kMine);
    ExpectQuits(t);
}

// A host of double-width text is entered with the cursor after it, counted
// in columns, and what is typed goes there.
TEST_F(Edit, TheCursorStandsAfterWideText)
{
    Write(hosts_, kTwoHosts);
    Write(userHosts_, "Büro-名前;buero.local;22;me\n");
    Terminal& t = Launch();
    ASSERT_TRUE(t.WaitFor(Shows({Lines({"Büro-名前  ->  me@buero.local:22"})}), "the host menu"));
    t.Key(VTERM_KEY_END);
    t.Type("e");
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({{"Büro-名前", "buero.local", "22", "me"}, 0, 9, "Edit host"}),
                          "the cursor after the name"));
    Send(t, {"X", kTab, kShiftTab, "Y"});
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({{"Büro-名前XY", "buero.local", "22", "me"}, 0, 11, "Edit host"}),
                          "the name typed on"));
    t.Enter();
    ASSERT_TRUE(t.WaitFor(Shows({Lines({"Büro-名前XY  ->  me@buero.local:22"}), 2, 0, "Saved"}), "the menu with the change"));
    EXPECT_EQ(ReadFile(userHosts_), "Büro-名前XY;buero.local;22;me\n");
    ExpectQuits(t);
}

// The add-host rules hold for an edit, and a refused one changes nothing.
TEST_F(Edit, TheAddHostRulesHold)
{
    Terminal& t = Open();
    t.Key(VTERM_KEY_DOWN, 2);
    t.Type("e");
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({{"web", "web.example", "22", "ops"}, 0, -1, "Edit host"}), "the form"));
    Send(t, {kDown, kDown, "x"});
    t.Enter();
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({{"web", "web.example", "22x", "ops"}, 2, -1, "Port must be 1 to 65535"}),
                          "the refusal"));
    t.Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.WaitFor(Shows({Lines(), 2}), "the menu as it was"));
    EXPECT_EQ(ReadFile(userHosts_), kMine);
    ExpectQuits(t);
}

// d asks first; y deletes the line with its line end, any other key keeps it.
struct DeleteCase {
    std::string name;
    std::string answer;
    std::vector<std::string> mine;  // the user's hosts after it
    std::string file;
    std::string label;
};

class Delete : public Edit, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(Delete, AsksThenDeletesOrKeeps)
{
    const DeleteCase& c = GetParam();
    Terminal& t = Open();
    t.Key(VTERM_KEY_DOWN, 2);
    ASSERT_TRUE(t.WaitFor(Shows({Lines(), 2}), "the user's first host current"));
    t.Type("d");
    ASSERT_TRUE(t.WaitFor(Shows({Lines(), 2, 0, "Delete host 2? y/n"}), "the question"));
    // The question waits for its answer.
    EXPECT_TRUE(t.Holds(Shows({Lines(), 2, 0, "Delete host 2? y/n"}), "the question", 250ms));
    t.Type(c.answer);
    // After a delete, the host that took its place is current.
    ASSERT_TRUE(t.WaitFor(Shows({Lines(c.mine), 2, 0, c.label}), "the menu after the answer"));
    EXPECT_EQ(ReadFile(userHosts_), c.file);
    ExpectQuits(t);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Delete,
    ::testing::Values(DeleteCase{"Yes", "y", {kMineLines[1]}, "# mine\r\n\nnas;nas.local;;me", "Deleted"},
                      DeleteCase{"No", "n", kMineLines, kMine, "Not deleted"},
                      DeleteCase{"UpperCaseIsNoYes", "Y", kMineLines, kMine, "Not deleted"},
                      DeleteCase{"Esc", "\x1b", kMineLines, kMine, "Not deleted"}),
    [](const auto& info) { return info.param.name; });

// A host the form cannot show as it is would be stored changed: e says why
// it is not editable, and the file stays as it is.
TEST_F(Edit, AHostThatDoesNotFitTheFormSaysWhy)
{
    const std::string mine = "tab\tname;a.example;22;u\n"
                             "bytes;b\xff.example;22;u\n"
                             "ctrl;c.example;22;u\x01\n";
    Write(hosts_, "");
    Write(userHosts_, mine);
    Terminal& t = Launch(24, 80, {hosts_, userHosts_});
    const std::string because[] = {"a tab in its name", "non-UTF-8 bytes in its host",
                                   "a control character in its user"};
    ASSERT_TRUE(t.WaitForText("| Ready |"));
    for (int host = 0; host < 3; ++host) {
        t.Key(VTERM_KEY_HOME);
        t.Key(VTERM_KEY_DOWN, host);
        t.Type("e");
        const std::string label = "| Host " + std::to_string(host) + " not editable: " + because[host] + " |";
        ASSERT_TRUE(t.WaitForText(label)) << t.Report();
    }
    ExpectQuits(t);
    EXPECT_EQ(ReadFile(userHosts_), mine);
}

// Hosts of the shared host file and of the client configuration are read-only.
TEST_F(Edit, OtherSourcesAreReadOnly)
{
    const std::string config = dir_.Write("ssh_config", "Host alias\n  HostName alias.example\n");
    Terminal& t = Open({"--ssh-config=" + config}, {"alias  ->  @alias.example:"});
    std::vector<std::string> lines = Lines();
    lines.push_back("alias  ->  @alias.example:");
    for (const auto& [host, key] : std::vector<std::pair<int, std::string>>{{0, "e"}, {1, "d"}, {4, "e"}, {4, "d"}}) {
        t.Key(VTERM_KEY_HOME);
        t.Key(VTERM_KEY_DOWN, host);
        t.Type(key);
        const std::string label = "Host " + std::to_string(host) + " is read-only";
        ASSERT_TRUE(t.WaitFor(Shows({lines, host, 0, label}), label + " after " + key));
    }
    ExpectQuits(t);
    EXPECT_EQ(ReadFile(userHosts_), kMine);
    EXPECT_EQ(ReadFile(hosts_), kTwoHosts);
}

// A file that changed since the menu read it is not written: the line is
// found by what it held.
TEST_F(Edit, AChangedFileIsNotWritten)
{
    Terminal& t = Open();
    t.Key(VTERM_KEY_DOWN, 2);
    ASSERT_TRUE(t.WaitFor(Shows({Lines(), 2}), "the user's first host current"));
    const std::string changed = "# mine\r\nweb;web.example;2222;ops\r\n\nnas;nas.local;;me";
    Write(userHosts_, changed);
    t.Type("d");
    t.Type("y");
    ASSERT_TRUE(t.WaitFor(Shows({Lines(), 2, 0, "File changed; r reads it again"}), "the refusal"));
    EXPECT_EQ(ReadFile(userHosts_), changed);
    t.Type("r");
    // The host's line changed under it: the host where it stood is current.
    ASSERT_TRUE(t.WaitFor(Shows({Lines({"web  ->  ops@web.example:2222", kMineLines[1]}), 2}), "the file read again"));

    // The same for an edit, which stays open with what was typed.
    t.Type("e");
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({{"web", "web.example", "2222", "ops"}, 0, -1, "Edit host"}), "the form"));
    Write(userHosts_, kMine);
    t.Type("2");
    t.Enter();
    // In the form r is typed: Esc comes first.
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({{"web2", "web.example", "2222", "ops"}, 0, -1,
                                        "File changed; Esc, then r reads it again"}),
                          "the refusal in the form"));
    EXPECT_EQ(ReadFile(userHosts_), kMine);
    t.Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.WaitFor(Shows({Lines(), 2}), "the menu over the file as it is"));
    ExpectQuits(t);
}

}  // namespace
