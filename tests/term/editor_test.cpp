// E opens the current host's file in the user's editor at its line, the
// path handed over as data, and the list read again afterwards.
#include "dialogs.h"

#include <filesystem>

using namespace gwterm;

namespace {

class OpenEditor : public Launcher {
protected:
    // An editor that records its arguments, one a line, and then appends a
    // host to the file it was given last.
    std::string FakeEditor()
    {
        return dir_.Write("bin/fake-editor",
                          "#!/bin/sh\n"
                          "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$GW_EDITOR_LOG\"\n"
                          "for last in \"$@\"; do :; done\n"
                          "printf 'added;added.example;22;me\\n' >> \"$last\"\n",
                          0755);
    }
    std::string log_ = dir_ / "editor.log";
};

// A file name that a shell would run pieces of, if it were pasted into the
// command text; the editor's variable holds words of its own.
TEST_F(OpenEditor, OpensTheHostFileAtTheLineAndReadsItAgain)
{
    const std::string file = dir_ / "hosts $(touch pwned); 'x\"";
    Write(file, "# shared\nweb;web.example;22;deploy\ndb;db.example;5432;pg\n");
    const std::string editor = FakeEditor();
    Terminal& t = Launch(24, 80, {file, "", GW_SOURCE_DIR "/examples/help"},
                         {{"VISUAL", ShellQuote(editor) + " --wait"}, {"EDITOR", "false"}, {"GW_EDITOR_LOG", log_}});
    const std::vector<std::string> lines = {"web  ->  deploy@web.example:22", "db  ->  pg@db.example:5432"};
    ASSERT_TRUE(t.WaitFor(Shows({lines}), "the menu"));
    t.Key(VTERM_KEY_DOWN);
    t.Type("E");
    std::vector<std::string> after = lines;
    after.push_back("added  ->  me@added.example:22");
    ASSERT_TRUE(t.WaitFor(Shows({after, 1}), "the list read again after the editor, the host still current"));
    EXPECT_EQ(ReadFile(log_), "--wait\n+3\n" + file + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "pwned"));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_TRUE(ssh_.Runs().empty());
    ExpectQuits(t);
}

// An editor that changes the host's own line: it is still the host on that
// line, and stays current, also where it moves in the list: most recent
// first, its new line has no history and goes after the others.
TEST_F(OpenEditor, TheHostStaysCurrentWhenItsLineChanges)
{
    Write(hosts_, "web;web.example;22;deploy\ndb;db.example;5432;pg\nold;old.example;22;me\n");
    const std::string editor = dir_.Write("bin/rewrite",
                                          "#!/bin/sh\n"
                                          "n=${1#+}\n"
                                          "awk -v n=\"$n\" 'NR == n { $0 = \"db2;db2.example;5432;pg\" } { print }' \"$2\" > \"$2.new\"\n"
                                          "cat \"$2.new\" > \"$2\"\n",
                                          0755);
    Terminal& t = Launch(24, 80, {"--recent", hosts_, "", GW_SOURCE_DIR "/examples/help"},
                         {{"VISUAL", ShellQuote(editor)}});
    ASSERT_TRUE(t.WaitFor(Shows({{"", "", ""}, 0, 0, "Recent first"}), "the menu"));
    t.Key(VTERM_KEY_DOWN);
    t.Enter();
    // db was connected to: it comes first, and stays current.
    ASSERT_TRUE(t.WaitFor([&](const Terminal& term) {
        return ssh_.Runs().size() == 1 && term.Contains("* 1:  db  ->  pg@db.example:5432");
    }, "db first after its connection"));
    t.Type("E");
    const Window w = Bounds(24, 80);
    ASSERT_TRUE(t.WaitFor([&](const Terminal& term) {
        return FrameShown(term, "Recent first") &&
               Trim(term.Text(w.top + 2, w.left + 1, w.width - 2)) == "   0:  web  ->  deploy@web.example:22" &&
               Trim(term.Text(w.top + 3, w.left + 1, w.width - 2)) == " * 1:  db2  ->  pg@db2.example:5432";
    }, "the edited host, still current where it stands now")) << t.Report();
    ExpectQuits(t);
}

// A client configuration host: the file and line of its Host line, as the
// details show them; EDITOR when VISUAL is empty.
TEST_F(OpenEditor, OpensTheClientConfigurationAtTheHostLine)
{
    const std::string config = dir_.Write("ssh_config", "# mine\n\nHost build\n  HostName build.example\n");
    const std::string editor = FakeEditor();
    Terminal& t = Launch(24, 80, {"--ssh-config=" + config},
                         {{"VISUAL", ""}, {"EDITOR", ShellQuote(editor)}, {"GW_EDITOR_LOG", log_}});
    ASSERT_TRUE(t.WaitFor(Shows({{"build  ->  @build.example:"}}), "the configuration's host"));
    t.Type("E");
    ASSERT_TRUE(t.WaitFor([&](const Terminal& term) {
        return ReadFile(log_) == "+3\n" + config + "\n" && Shows({{"build  ->  @build.example:"}})(term);
    }, "the editor at the Host line, then the menu"));
    ExpectQuits(t);
}

// An editor that fails says so until Enter, then the menu comes back.
TEST_F(OpenEditor, AFailingEditorSaysSo)
{
    Write(hosts_, "web;web.example;22;deploy\n");
    Terminal& t = Launch(24, 80, {hosts_, "", GW_SOURCE_DIR "/examples/help"}, {{"VISUAL", "exit 3;"}});
    ASSERT_TRUE(t.WaitFor(Shows({{"web  ->  deploy@web.example:22"}}), "the menu"));
    t.Type("E");
    ASSERT_TRUE(t.WaitFor([](const Terminal& term) {
        return term.Contains("exit 3; exited with status 3.") && term.Contains("Press Enter to return to the menu.");
    }, "the editor's failure"));
    t.Enter();
    ASSERT_TRUE(t.WaitFor(Shows({{"web  ->  deploy@web.example:22"}}), "the menu again"));
    ExpectQuits(t);
}

}  // namespace
