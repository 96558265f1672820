#include "findline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "hostfilter.h"

namespace {

// What the find line must leave: the hosts of order whose lines match the
// text, found afresh.
std::vector<int> Expected(const std::vector<std::string>& lines, const std::vector<int>& order,
                          const std::string& text)
{
    const HostFilter filter(text);
    std::vector<int> found;
    for (int host : order) {
        if (filter.Matches(lines[static_cast<std::size_t>(host)].c_str()))
            found.push_back(host);
    }
    return found;
}

// Lines and words of few letters, so that words overlap, repeat and
// half-match everywhere: the narrowing that goes on from the last one must
// still agree with a fresh search, key after key. Some letters fold by the
// locale, one of them to fewer bytes, and a lone byte makes no character.
TEST(FindLine, NarrowingAsYouTypeAgreesWithAFreshSearch)
{
    std::mt19937 random(7);
    const std::vector<std::string> letters = {"a", "b", "A", "B", "-", ".", " ", "i",
                                              "\xc3\xa9", "\xc3\x89", "\xc4\xb0", "\xc3"}; // é É İ
    std::vector<std::string> lines;
    for (int i = 0; i < 300; ++i) {
        std::string line;
        const int length = static_cast<int>(random() % 40);
        for (int k = 0; k < length; ++k)
            line += letters[random() % letters.size()];
        lines.push_back(line);
    }
    std::vector<char*> pointers;
    for (std::string& line : lines)
        pointers.push_back(&line[0]);

    std::vector<int> fileOrder(lines.size());
    for (std::size_t i = 0; i < fileOrder.size(); ++i)
        fileOrder[i] = static_cast<int>(i);
    std::vector<int> shuffled = fileOrder;
    std::shuffle(shuffled.begin(), shuffled.end(), random);

    FindLine find(pointers.data(), static_cast<int>(lines.size()));
    find.Open();
    const std::vector<int> typed = {'a', 'b', 'A', 'B', '-', ' ', 'i', 0xE9, 0xC9, 0x130};
    for (int step = 0; step < 3000; ++step) {
        const unsigned what = random() % 10;
        if (what < 7)
            find.Type(typed[random() % typed.size()]);
        else if (what < 9)
            find.Erase();
        else if (find.Text().size() > 4)
            find.Open();
        const std::vector<int>& order = (step / 500) % 2 ? shuffled : fileOrder;
        find.Narrow(order);
        ASSERT_EQ(find.Found(), Expected(lines, order, find.Text()))
            << "step " << step << ", text \"" << find.Text() << "\"";
    }
}

TEST(FindLine, SaysWhetherTheHostsFoundChanged)
{
    std::vector<std::string> lines = {"web-1", "db-1", "web-2"};
    std::vector<char*> pointers = {&lines[0][0], &lines[1][0], &lines[2][0]};
    const std::vector<int> order = {0, 1, 2};
    FindLine find(pointers.data(), 3);
    find.Open();
    EXPECT_TRUE(find.Narrow(order)) << "the first narrowing";
    find.Type('w');
    EXPECT_TRUE(find.Narrow(order));
    find.Type('e');
    EXPECT_FALSE(find.Narrow(order)) << "the same hosts";
    find.Type(' ');
    EXPECT_FALSE(find.Narrow(order)) << "a blank adds no word";
    find.Type('2');
    EXPECT_TRUE(find.Narrow(order));
    EXPECT_EQ(find.Found(), std::vector<int>{2});
}

// A word matches a host's line or its group's name, never the two run
// together; hosts of no group match by their lines alone, and a letter that
// only a group's name holds is found by the quick test on single letters.
TEST(FindLine, AWordMatchesTheLineOrTheGroupsName)
{
    std::vector<std::string> lines = {"gw-1", "web-1", "db-1", "web-2", "cache-1"};
    std::vector<char*> pointers;
    for (std::string& line : lines)
        pointers.push_back(&line[0]);
    t_groups groups;
    groups.names = {"", "Production", "\xc3\x9cn\xc3\xafLab"}; // ÜnïLab
    groups.of = {0, 1, 1, 2, 2};
    const std::vector<int> order = {0, 1, 2, 3, 4};
    const struct {
        std::string text;
        std::vector<int> found;
    } cases[] = {
        {"prod", {1, 2}},
        {"PRODUCTION web", {1}},
        {"web", {1, 3}},
        {"1production", {}},
        {"\xc3\xbcn\xc3\xaf", {3, 4}}, // ünï
        {"z", {}},
        {"u", {1, 2}},
        {"gw", {0}},
    };
    for (const auto& c : cases) {
        FindLine find(pointers.data(), static_cast<int>(lines.size()), &groups);
        find.Open(c.text);
        find.Narrow(order);
        EXPECT_EQ(find.Found(), c.found) << c.text;
    }
}

} // namespace
