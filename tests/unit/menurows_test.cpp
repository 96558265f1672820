// The rows of the host menu: headings where a group starts, and again where
// it starts again; which run of its group a row stands in.
#include "menurows.h"

#include <gtest/gtest.h>

namespace {

// Groups by host: 0 none, 1 "A", 2 "B".
t_groups Groups(std::vector<std::uint16_t> of)
{
    t_groups groups;
    // Indexed by host number: {1, 2, 1} puts hosts 0 and 2 into A and host 1 into B. The names
    // below are indexed by group number, so place 0 has to be there for hosts of no group.
    groups.of = std::move(of);
    groups.names = {"", "A", "B"};
    return groups;
}

const t_row H = t_row::Heading(1); // A's heading
const t_row B = t_row::Heading(2);

std::vector<t_row> Hosts(std::initializer_list<int> hosts)
{
    std::vector<t_row> rows;
    for (int h : hosts)
        rows.push_back(t_row::Host(h));
    return rows;
}

TEST(MenuRows, AHeadingWhereverAGroupStartsAgain)
{
    const struct {
        const char* what;
        std::vector<std::uint16_t> of;
        std::vector<int> hosts;
        // Folding goes by group, not by run: with {1, 2, 1} both runs of A lose their hosts, 0 and
        // 2, and both headings stay.
        bool foldA;
        std::vector<t_row> rows;
    } cases[] = {
        {"one run each", {0, 1, 1, 2}, {0, 1, 2, 3}, false,
         {t_row::Host(0), H, t_row::Host(1), t_row::Host(2), B, t_row::Host(3)}},
        {"A again after B", {1, 2, 1}, {0, 1, 2}, false, {H, t_row::Host(0), B, t_row::Host(1), H, t_row::Host(2)}},
        {"A again after hosts of no group", {1, 0, 1}, {0, 1, 2}, false,
         {H, t_row::Host(0), t_row::Host(1), H, t_row::Host(2)}},
        {"A folded keeps both headings", {1, 2, 1}, {0, 1, 2}, true, {H, B, t_row::Host(1), H}},
        {"in another order, the runs of that order", {1, 2, 1}, {2, 0, 1}, false,
         {H, t_row::Host(2), t_row::Host(0), B, t_row::Host(1)}},
    };
    for (const auto& c : cases) {
        const t_groups groups = Groups(c.of);
        std::vector<t_row> rows;
        // The runs come from the order of the hosts passed in, not from their numbers: {2, 0, 1}
        // brings the two A hosts together under one heading.
        menurows::Grouped(c.hosts, groups, [&](std::uint16_t g) { return c.foldA && g == 1; }, rows);
        EXPECT_EQ(rows, c.rows) << c.what;
    }
}

TEST(MenuRows, RunsOfAGroupThatStartsTwice)
{
    // A: hosts 0, 1; B: 2; A again: 3.
    const t_groups groups = Groups({1, 1, 2, 1});
    const std::vector<int> order = {0, 1, 2, 3};
    std::vector<t_row> rows;
    // With no fold function, no group is folded.
    menurows::Grouped(order, groups, nullptr, rows);
    ASSERT_EQ(rows, (std::vector<t_row>{H, t_row::Host(0), t_row::Host(1), B, t_row::Host(2), H, t_row::Host(3)}));
    // Runs are counted from 0 within their own group. Row 5 is the third heading of the list but
    // the second of A, hence run 1.
    EXPECT_EQ(menurows::RunAt(rows, 0), 0u);
    EXPECT_EQ(menurows::RunAt(rows, 5), 1u);
    EXPECT_EQ(menurows::HeadingAt(rows, 1, 0), 0u);
    EXPECT_EQ(menurows::HeadingAt(rows, 1, 1), 5u);
    // A has only runs 0 and 1; asking for a third gives the number of rows, here 7, which is no
    // valid row, so callers must compare before they index.
    EXPECT_EQ(menurows::HeadingAt(rows, 1, 2), rows.size());
    EXPECT_EQ(menurows::HeadingAt(rows, 2, 0), 3u);
    // RunOf needs no rows: it counts in the order of the hosts. Host 2 is in run 0, as B starts
    // there for the first time, and host 3 is in run 1 of A.
    for (const auto& [host, run] : std::vector<std::pair<int, std::size_t>>{{0, 0}, {1, 0}, {2, 0}, {3, 1}})
        EXPECT_EQ(menurows::RunOf(order, groups, host), run) << "host " << host;
}

TEST(MenuRows, FlatHasNoHeadings)
{
    std::vector<t_row> rows;
    menurows::Flat({2, 0, 1}, rows);
    EXPECT_EQ(rows, Hosts({2, 0, 1}));
}

} // namespace
