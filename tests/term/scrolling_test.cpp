// Moving through the host menu: the current host and the page.
#include "launcher.h"

using namespace gwterm;

namespace {

// 40 hosts at 80x24: a page holds 17.

struct ScrollCase {
    std::string name;
    // Sent in order with no check in between, so a case tests only the page and host where the
    // whole sequence ends.
    std::vector<VTermKey> keys;
    // Both positions count from 0. Shows takes them the other way round, current before top, and
    // as both are ints a swap would still compile.
    int top;
    int current;
};

class Scrolling : public Launcher, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(Scrolling, MovesTheSelectionAndThePage)
{
    Write(hosts_, NumberedHosts(40));
    Terminal& t = Launch();
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(40)}), "the first page"));
    for (VTermKey k : GetParam().keys)
        t.Key(k);
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(40), GetParam().current, GetParam().top}),
                          "the page from host " + std::to_string(GetParam().top) + ", host " +
                              std::to_string(GetParam().current) + " current"));
    // Enter picks the host that the screen shows as current.
    t.Enter();
    ASSERT_TRUE(t.WaitFor(
        [&](const Terminal& term) {
            // The screen from before Enter already matches this page, so the recorded run is
            // needed to tell that the client has been started.
            return ssh_.Runs().size() == 1 && Shows({NumberedLines(40), GetParam().current, GetParam().top})(term);
        },
        "the menu back after the client, on the same page and host"));
    const std::string n = std::to_string(GetParam().current);
    EXPECT_EQ(ssh_.Runs()[0], (std::vector<std::string>{"ssh", "10.0.0." + n, "-p", "22", "-l", "u" + n}));
    ExpectQuits(t);
}

// Builds n presses of k followed by the keys in then: Repeat(kDown, 17, {kUp}) gives 18 keys. n
// must not be negative, since the cast to size_t would make it a huge count.
std::vector<VTermKey> Repeat(VTermKey k, int n, std::vector<VTermKey> then = {})
{
    std::vector<VTermKey> keys(size_t(n), k);
    keys.insert(keys.end(), then.begin(), then.end());
    return keys;
}

constexpr VTermKey kDown = VTERM_KEY_DOWN, kUp = VTERM_KEY_UP, kPgDn = VTERM_KEY_PAGEDOWN,
                   kPgUp = VTERM_KEY_PAGEUP;

// The last full page of 40 hosts starts at 40 - 17 = 23. A second page down therefore moves 6 rows
// from 17, not 17, and a page up from there lands on 6, not back on 17.
INSTANTIATE_TEST_SUITE_P(
    Keys, Scrolling,
    ::testing::Values(ScrollCase{"NoKey", {}, 0, 0},
                      ScrollCase{"UpOnTheFirst", {kUp}, 0, 0},
                      ScrollCase{"DownToTheLastOfThePage", Repeat(kDown, 16), 0, 16},
                      ScrollCase{"DownPastThePageScrollsByOne", Repeat(kDown, 17), 1, 17},
                      ScrollCase{"DownAndUp", Repeat(kDown, 17, {kUp}), 1, 16},
                      ScrollCase{"DownOnTheLast", Repeat(kDown, 45), 23, 39},
                      ScrollCase{"PageDown", {kPgDn}, 17, 17},
                      ScrollCase{"PageDownToTheEnd", {kPgDn, kPgDn}, 23, 23},
                      ScrollCase{"PageDownBeyondTheEnd", {kPgDn, kPgDn, kPgDn}, 23, 23},
                      ScrollCase{"PageUpOnTheFirstPage", {kPgUp}, 0, 0},
                      ScrollCase{"PageDownAndUp", {kPgDn, kPgDn, kPgUp}, 6, 6}),
    [](const auto& info) { return info.param.name; });

class Scroll : public Launcher {};

// Over a long list the keys move exactly as over a short one: the page and
// the current host follow the menu's own rules, wherever the list is.
TEST_F(Scroll, LongListMovesLikeAShortOne)
{
    const int n = 200, page = 17;
    Write(hosts_, NumberedHosts(n));
    Terminal& t = Launch();
    const std::vector<std::string> lines = NumberedLines(n);
    ASSERT_TRUE(t.WaitFor(Shows({lines}), "the first page"));

    int top = 0, current = 0;
    // A model of the menu's rules, stepped beside the real one; it keeps top <= current < top +
    // page, and top at most n - page.
    const auto apply = [&](VTermKey key) {
        switch (key) {
        case VTERM_KEY_DOWN:
            current = std::min(current + 1, n - 1);
            // The page moves only when the current host would drop below its last row: current 17
            // gives top 17 - 17 + 1 = 1.
            top = std::max(top, current - page + 1);
            break;
        case VTERM_KEY_UP:
            current = std::max(current - 1, 0);
            top = std::min(top, current);
            break;
        case VTERM_KEY_PAGEDOWN: {
            // Rows left before the last full page: from top 170 that is 200 - 17 - 170 = 13, and
            // from 183 it is 0, so neither value moves.
            const int rows = std::min(page, n - page - top);
            top += std::max(rows, 0);
            current = std::min(current + std::max(rows, 0), n - 1);
            break;
        }
        case VTERM_KEY_PAGEUP: {
            // The selection moves with the page and keeps its row. On the first page rows is 0, so
            // the current host stays put even if it isn't the first.
            const int rows = std::min(page, top);
            top -= rows;
            current -= rows;
            break;
        }
        case VTERM_KEY_HOME:
            top = current = 0;
            break;
        case VTERM_KEY_END:
            current = n - 1;
            top = n - page;
            break;
        default:
            break;
        }
    };
    // The walk meets both ends and moves between them: after the first three steps top and current
    // are both 65, End gives 183 and 199, and the last step leaves both at 166.
    const std::vector<std::pair<VTermKey, int>> walk = {
        {VTERM_KEY_PAGEDOWN, 5}, {VTERM_KEY_DOWN, 20}, {VTERM_KEY_UP, 40}, {VTERM_KEY_END, 1},
        {VTERM_KEY_UP, 3},       {VTERM_KEY_PAGEUP, 4}, {VTERM_KEY_DOWN, 30}, {VTERM_KEY_HOME, 1},
        {VTERM_KEY_PAGEDOWN, 12}, {VTERM_KEY_PAGEUP, 1}};
    for (const auto& [key, times] : walk) {
        for (int i = 0; i < times; ++i)
            apply(key);
        // The model has taken the same presses one by one; the screen is compared once per batch,
        // so a failure names the step that diverged.
        t.Key(key, times);
        ASSERT_TRUE(t.WaitFor(Shows({lines, current, top}),
                              "the page from host " + std::to_string(top) + ", host " +
                                  std::to_string(current) + " current"));
    }
    t.Enter();
    ASSERT_TRUE(t.WaitFor([&](const Terminal& term) { return ssh_.Runs().size() == 1 && Shows({lines, current, top})(term); },
                          "the menu back after the client, on the same page and host"));
    EXPECT_EQ(ssh_.Runs()[0][1], "10.0.0." + std::to_string(current));
    ExpectQuits(t);
}

}  // namespace
