// While a session runs, the terminal's title names it, where the terminal
// has a title; the old one comes back from the title stack afterwards.
#include "launcher.h"

using namespace gwterm;

namespace {

struct TitleCase {
    std::string name;
    std::string term;
    std::string hosts;
    std::string title;  // while the client runs; "" for none set
};

class Title : public Launcher, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(Title, NamesTheSessionWhileItRuns)
{
    const TitleCase& c = GetParam();
    Write(hosts_, c.hosts);
    ssh_.Set({0, "", /*waitForEnter=*/true});
    Terminal& t = Launch(24, 80, {hosts_}, {{"TERM", c.term}});
    ASSERT_TRUE(t.WaitForText("| Ready |"));
    const size_t before = t.Transcript().size();
    t.Enter();
    ASSERT_TRUE(t.WaitForText("fake-ssh: waiting"));
    EXPECT_EQ(t.Title(), c.title);
    const std::string during = t.Transcript().substr(before);
    EXPECT_EQ(during.find("\x1b]2;") != std::string::npos, !c.title.empty()) << during;
    t.Type("\n");
    ASSERT_TRUE(t.WaitForText("| Ready |"));
    const std::string after = t.Transcript().substr(before);
    if (!c.title.empty()) {
        // Pushed before it is set, and popped once the client has ended.
        const size_t push = after.find("\x1b[22;0t");
        const size_t set = after.find("\x1b]2;");
        const size_t pop = after.find("\x1b[23;0t", set);
        EXPECT_TRUE(push < set && set != std::string::npos && pop != std::string::npos) << after;
    }
    ExpectQuits(t);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, Title,
    ::testing::Values(TitleCase{"Xterm", "xterm-256color", "web;gw.example;22;ops\n", "ssh web"},
                      // A name is text: nothing in it ends the title's sequence.
                      TitleCase{"ControlCharactersInTheName", "xterm-256color",
                                "we\x07" "b\x1b\\x\x1b[31m;gw.example;22;ops\n", "ssh we?b?\\x?[31m"},
                      TitleCase{"NoTitleToSet", "vt100", "web;gw.example;22;ops\n", ""}),
    [](const auto& info) { return info.param.name; });

class TitleBar : public Launcher {};

// A terminal with a status line has the session's name written there,
// through its own capabilities, the column filled in, and the line emptied
// afterwards, as it has no stack to give the old text back.
TEST_F(TitleBar, TitleOnTheStatusLineWhereTheTerminalHasOne)
{
    const std::string source = dir_ / "status.ti";
    Write(source, "gw-status|a terminal with a status line,\n"
                  "\ths, tsl=\\E[?E\\E[?%i%p1%dT, fsl=\\E[?F, use=vt100,\n");
    const std::string terminfo = dir_ / "terminfo";
    ASSERT_EQ(std::system(("tic -o '" + terminfo + "' '" + source + "' 2>/dev/null").c_str()), 0);
    Write(hosts_, "web;gw.example;22;ops\n");
    ssh_.Set({0, "", /*waitForEnter=*/true});
    Terminal& t = Launch(24, 80, {hosts_}, {{"TERM", "gw-status"}, {"TERMINFO", terminfo}});
    ASSERT_TRUE(t.WaitForText("| Ready |"));
    const size_t before = t.Transcript().size();
    t.Enter();
    ASSERT_TRUE(t.WaitForText("fake-ssh: waiting"));
    EXPECT_NE(t.Transcript().find("\x1b[?E\x1b[?1Tssh web\x1b[?F", before), std::string::npos)
        << t.Transcript().substr(before);
    t.Type("\n");
    ASSERT_TRUE(t.WaitForText("| Ready |"));
    const std::string after = t.Transcript().substr(before);
    EXPECT_NE(after.find("\x1b[?E\x1b[?1T\x1b[?F"), std::string::npos) << after;
    EXPECT_EQ(after.find("\x1b]2;"), std::string::npos) << after;
    ExpectQuits(t);
}

}  // namespace
