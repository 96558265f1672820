// The order in which the chosen hosts open in tmux: as the menu shows them,
// whatever the order of marking.
#include "windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

TEST(WindowsOrdered, AsTheMenuShowsThem)
{
    const struct {
        const char* what;
        std::vector<int> chosen;
        std::vector<int> shown;  // the menu's order; empty: by number
        std::vector<int> opened;
    } cases[] = {
        {"nothing chosen", {}, {}, {}},
        {"by number", {7, 2, 5, 0}, {}, {0, 2, 5, 7}},
        {"one host", {3}, {}, {3}},
        {"the menu's order", {0, 4, 2}, {4, 3, 2, 1, 0}, {4, 2, 0}},
        {"the first shown last marked", {1, 3, 0}, {3, 0, 2, 1}, {3, 0, 1}},
        {"one host in a shown order", {2}, {2, 1, 0}, {2}},
    };
    for (const auto& c : cases) {
        int asked = 0;
        std::function<std::vector<int>()> shown;
        if (!c.shown.empty())
            shown = [&] {
                ++asked;
                return c.shown;
            };
        EXPECT_EQ(windows::Ordered(c.chosen, shown), c.opened) << c.what;
        // The shown order is worked out only where there is a choice of order.
        EXPECT_EQ(asked, c.chosen.size() > 1 && shown ? 1 : 0) << c.what;
    }
}

}  // namespace
