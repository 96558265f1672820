// A terminal that has the status line's capabilities but does not say that
// it has a status line (no hs flag) gets nothing written there.
#include "launcher.h"

using namespace gwterm;

namespace {

class StatusLineFlag : public Launcher {};

TEST_F(StatusLineFlag, NoStatusLineWithoutTheFlag)
{
    const std::string source = dir_ / "nohs.ti";
    Write(source, "gw-nohs|capabilities of a status line but no hs,\n"
                  "\ttsl=\\E[?E\\E[?%i%p1%dT, fsl=\\E[?F, use=vt100,\n");
    const std::string terminfo = dir_ / "terminfo";
    ASSERT_EQ(std::system(("tic -o '" + terminfo + "' '" + source + "' 2>/dev/null").c_str()), 0);
    Write(hosts_, "web;gw.example;22;ops\n");
    ssh_.Set({0, "", /*waitForEnter=*/true});
    Terminal& t = Launch(24, 80, {hosts_}, {{"TERM", "gw-nohs"}, {"TERMINFO", terminfo}});
    ASSERT_TRUE(t.WaitForText("| Ready |"));
    const size_t before = t.Transcript().size();
    t.Enter();
    ASSERT_TRUE(t.WaitForText("fake-ssh: waiting"));
    t.Type("\n");
    ASSERT_TRUE(t.WaitForText("| Ready |"));
    const std::string after = t.Transcript().substr(before);
    EXPECT_EQ(after.find("\x1b[?E"), std::string::npos) << after;
    EXPECT_EQ(after.find("\x1b[?F"), std::string::npos) << after;
    EXPECT_EQ(after.find("\x1b]2;"), std::string::npos) << after;
    ExpectQuits(t);
}

} // namespace
