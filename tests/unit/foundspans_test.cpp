// Where the find line's words stand in a line, for drawing them
// highlighted: the same folding as the find, in the line's own bytes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "colors.h"
#include "hostfilter.h"

namespace {

using Spans = std::vector<std::pair<std::size_t, std::size_t>>;

TEST(FoundSpans, EachWordInTheLinesOwnBytes)
{
    const struct {
        const char* find;
        std::string line;
        Spans spans;
    } cases[] = {
        {"web", "Web-1 -> web.example", {{0, 3}, {9, 12}}},
        // Words that meet or overlap are one span; order typed is no matter.
        {"ab bc", "xabcx", {{1, 4}}},
        {"ex ple", "example", {{0, 2}, {4, 7}}},
        {"aa", "aaa", {{0, 3}}},
        // Beyond ASCII, by the locale; a capital of another length in bytes
        // (İ is two, its lower case i one) still maps to its own bytes.
        {"ünï", "Web-ÜNÏcode", {{4, 9}}},
        {"日", "日本 日", {{0, 3}, {7, 10}}},
        {"ix", "AİX", {{1, 4}}},
        {"code", "İÜcode", {{4, 8}}},
        // A byte that makes no character stays a byte of its own.
        {"b", "a\xff" "b", {{2, 3}}},
        {"zzz", "web", {}},
    };
    for (const auto& c : cases) {
        const HostFilter filter(c.find);
        EXPECT_EQ(filter.Spans(c.line), c.spans) << c.find << " in " << c.line;
        // Highlighted exactly where the find finds it.
        EXPECT_EQ(filter.Matches(c.line.c_str()), !c.spans.empty() || c.find[0] == '\0') << c.find;
    }
}

TEST(ColourChoice, TheCommandLineNoColorAndTheTerminal)
{
    using colors::When;
    const struct {
        When when;
        const char* noColor;
        bool terminal;
        bool wanted;
    } cases[] = {
        {When::AUTO, nullptr, true, true},    {When::AUTO, "1", true, false}, {When::AUTO, "", true, false},
        {When::AUTO, nullptr, false, false},  {When::NEVER, nullptr, true, false},
        {When::ALWAYS, "1", true, true},      {When::ALWAYS, nullptr, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(colors::Wanted(c.when, c.noColor, c.terminal), c.wanted)
            << static_cast<int>(c.when) << " " << (c.noColor ? c.noColor : "(unset)") << " " << c.terminal;
}

} // namespace
