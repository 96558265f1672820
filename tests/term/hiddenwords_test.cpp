// A host line of a file the user owns (a clone of a team repository, say)
// whose option hides behind a run of blanks: the menu shows the option, and
// the sign first, in a wide terminal and a narrow one; i names the words.
#include "dialogs.h"

using namespace gwterm;

namespace {

class HiddenWords : public Launcher, public ::testing::WithParamInterface<int> {};

TEST_P(HiddenWords, TheSignAndTheWordsShow)
{
    const int cols = GetParam();
    Write(hosts_, "plain;p.example;22;u\nweb-prod-1;10.0.10.11" + std::string(150, ' ') +
                      "-oProxyCommand=touch${IFS}pwned;22;deploy\n");
    const std::vector<std::string> lines = {
        "plain  ->  u@p.example:22", "(!) web-prod-1  ->  deploy@10.0.10.11 -oProxyCommand=touch${IFS}pwned:22"};
    Terminal& t = Launch(24, cols, {hosts_});
    ASSERT_TRUE(t.WaitFor(Shows({lines}), "the sign and the option in the menu")) << t.Report();
    if (cols < 40) {
        // Too narrow for the details' rows to be read here.
        ExpectQuits(t);
        return;
    }
    t.Key(VTERM_KEY_DOWN);
    ASSERT_TRUE(t.WaitFor(Shows({lines, 1}), "the host current"));
    t.Type("i");
    ASSERT_TRUE(t.WaitFor(
        [](const Terminal& term) {
            return term.Contains("Options: '-oProxyCommand=touch$");
        },
        "the option named in the details"))
        << t.Report();
    t.Type("q");
    ASSERT_TRUE(t.WaitFor(Shows({lines, 1}), "the menu again, the host still current"));
    EXPECT_TRUE(ssh_.Runs().empty());
    ExpectQuits(t);
}

// 100 columns as the review had it, and a pane as narrow as gets a list.
INSTANTIATE_TEST_SUITE_P(Widths, HiddenWords, ::testing::Values(100, 40, 22),
                         [](const auto& info) { return std::to_string(info.param) + "Columns"; });

} // namespace
