#include "menustretch.h"

#include <gtest/gtest.h>

namespace {

TEST(MenuStretch, StretchHoldsAPageAroundTheVisibleOne)
{
    struct Case {
        std::size_t total, page, top, first, count;
    } cases[] = {
        {0, 17, 0, 0, 0},        {10, 17, 0, 0, 10},       {40, 17, 0, 0, 34},
        {200, 17, 0, 0, 34},     {200, 17, 16, 0, 50},     {200, 17, 17, 0, 51},
        {200, 17, 18, 1, 51},    {200, 17, 100, 83, 51},   {200, 17, 183, 166, 34},
        {10010, 17, 9993, 9976, 34},
    };
    for (const Case& c : cases) {
        const t_span span = menustretch::Around(c.total, c.page, c.top);
        EXPECT_EQ(span.first, c.first) << c.total << " " << c.page << " " << c.top;
        EXPECT_EQ(span.count, c.count) << c.total << " " << c.page << " " << c.top;
    }
}

// Every move of the curses menu (a row or a page either way) stays inside a
// roomy stretch, and a new stretch is roomy at once: whatever the sizes.
TEST(MenuStretch, EveryPlacementIsRoomyAndHoldsTheVisiblePage)
{
    for (std::size_t total = 0; total <= 70; ++total) {
        for (std::size_t page = 1; page <= 7; ++page) {
            const std::size_t lastTop = total > page ? total - page : 0;
            for (std::size_t top = 0; top <= lastTop; ++top) {
                const t_span span = menustretch::Around(total, page, top);
                ASSERT_TRUE(menustretch::Roomy(span, total, page, top))
                    << total << " " << page << " " << top;
                ASSERT_LE(span.first, top);
                ASSERT_GE(span.first + span.count, std::min(total, top + page));
                ASSERT_LE(span.first + span.count, total);
                // A page down or up from a roomy stretch stays within it.
                const std::size_t down = std::min(top + page, lastTop);
                const std::size_t up = top >= page ? top - page : 0;
                ASSERT_GE(span.first + span.count, std::min(total, down + page));
                ASSERT_LE(span.first, up);
            }
        }
    }
}

// The least stretch is the visible page, and the first move out of it
// finds it not roomy.
TEST(MenuStretch, TightStretchIsThePage)
{
    struct Case {
        std::size_t total, page, top, first, count;
    } cases[] = {{0, 17, 0, 0, 0}, {10, 17, 0, 0, 10}, {200, 17, 0, 0, 17}, {200, 17, 50, 50, 17}, {200, 17, 183, 183, 17}};
    for (const Case& c : cases) {
        const t_span span = menustretch::Tight(c.total, c.page, c.top);
        EXPECT_EQ(span.first, c.first) << c.total << " " << c.page << " " << c.top;
        EXPECT_EQ(span.count, c.count) << c.total << " " << c.page << " " << c.top;
    }
    EXPECT_FALSE(menustretch::Roomy(menustretch::Tight(200, 17, 50), 200, 17, 50));
    EXPECT_FALSE(menustretch::Roomy(menustretch::Tight(200, 17, 0), 200, 17, 0)) << "a page down leaves it";
    EXPECT_TRUE(menustretch::Roomy(menustretch::Tight(10, 17, 0), 10, 17, 0)) << "the whole list";
}

TEST(MenuStretch, StretchNearItsEdgeIsNotRoomy)
{
    const t_span span{83, 51};
    EXPECT_TRUE(menustretch::Roomy(span, 200, 17, 100));
    EXPECT_FALSE(menustretch::Roomy(span, 200, 17, 101)) << "no page left below";
    EXPECT_FALSE(menustretch::Roomy(span, 200, 17, 99)) << "no page left above";
    EXPECT_TRUE(menustretch::Roomy({166, 34}, 200, 17, 183)) << "the list ends there";
    EXPECT_TRUE(menustretch::Roomy({0, 51}, 200, 17, 0)) << "the list starts there";
}

} // namespace
