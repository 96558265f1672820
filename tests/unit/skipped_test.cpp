// The lines of a host file that make no host are counted and said, each
// with its place and why; nothing that a reader would call empty or a
// comment is among them.
#include "config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files.h"

namespace {

using testfiles::TempDir;

struct SkipCase {
    std::string name;
    std::string bytes;
    std::vector<std::string> why; // after "FILE:", one a skipped line
};

class SkippedLines : public ::testing::TestWithParam<SkipCase> {};

TEST_P(SkippedLines, AreCountedAndSaid)
{
    TempDir dir;
    const std::string file = dir.Write("hosts", GetParam().bytes);
    Config config;
    config.Initialize(file.c_str());
    // Both sizes are asserted before the loop, so that it asks only for lines that were kept. No
    // case comes near the number kept, so counted and kept are equal here.
    ASSERT_EQ(config.SkippedCount(), GetParam().why.size());
    ASSERT_EQ(config.SkippedKept(), GetParam().why.size());
    for (std::size_t i = 0; i < GetParam().why.size(); ++i)
        EXPECT_EQ(config.Skipped(i), file + ":" + GetParam().why[i]);
}

// A host line of the most bytes a line holds.
const std::string k254 = std::string(249, 'n') + ";h;;;";

// One ";" at the end closes the last field and adds none: "a;b;c;d;" has 4 fields, "a;b;c;" 3 and
// "a;b;c;d;;" 5. The 254 bytes leave out the line end, so k254 passes with CR LF too, while one
// byte more is skipped; a comment that long is not reported. The length 21 is given since a NUL
// inside the text would otherwise end it early.
INSTANTIATE_TEST_SUITE_P(
    Lines, SkippedLines,
    ::testing::Values(
        SkipCase{"Hosts", "a;b;c;d\na;b;c;d;\n;;;;\n", {}},
        SkipCase{"EmptyCommentsAndHeadings", std::string("\n#x\n## G\n   \t\n\r\n\0a;b\n", 21), {}},
        SkipCase{"EmptyUserWithOneSeparator", "web;gw;22;\n",
                 {"1: 3 fields, not 4; an empty last field takes \";;\" at the end"}},
        SkipCase{"TooFewAndTooMany", "a;b\na;b;c\na;b;c;d;e\na;b;c;d;;\n",
                 {"1: 2 fields, not 4", "2: 3 fields, not 4", "3: 5 fields, not 4", "4: 5 fields, not 4"}},
        SkipCase{"NoSeparator", "web gw 22 ops\r\n #a;b;c;d\n", {"1: no \";\" between fields"}},
        SkipCase{"CrLfLines", "a;b;c;\r\na;b;c;d\r\n", {"1: 3 fields, not 4; an empty last field takes \";;\" at the end"}},
        SkipCase{"Longest", k254 + "\n" + k254 + "\r\n", {}},
        SkipCase{"TooLong", "x" + k254 + "\n" + std::string(1000, 'y') + ";a;b;c\n#" + std::string(1000, 'c') + "\n",
                 {"1: longer than 254 bytes", "2: longer than 254 bytes"}},
        SkipCase{"LastLineWithoutLf", "a;b;c;d\nx;y", {"2: 2 fields, not 4"}}),
    [](const auto& info) { return info.param.name; });

TEST(SkippedLines, ManyAreCountedAndTheFirstKept)
{
    TempDir dir;
    std::string bytes;
    // Five more than are kept, so that the count and the kept lines must differ.
    for (std::size_t i = 0; i < Config::MAX_SKIPPED + 5; ++i)
        bytes += "x\n";
    // A good line after the overflow: Count() of 1 shows that reading went on.
    bytes += "a;b;c;d\n";
    const std::string file = dir.Write("hosts", bytes);
    Config config;
    config.Initialize(file.c_str());
    EXPECT_EQ(config.Count(), 1);
    EXPECT_EQ(config.SkippedCount(), Config::MAX_SKIPPED + 5);
    EXPECT_EQ(config.SkippedKept(), Config::MAX_SKIPPED);
    // The last one kept. All lines before it are skipped too, so index MAX_SKIPPED - 1 is line
    // MAX_SKIPPED, counted from 1.
    EXPECT_EQ(config.Skipped(Config::MAX_SKIPPED - 1), file + ":" + std::to_string(Config::MAX_SKIPPED) +
                                                            ": no \";\" between fields");
}

// Both host files count, each line by its own file.
TEST(SkippedLines, OfBothFiles)
{
    TempDir dir;
    const std::string hosts = dir.Write("hosts", "a;b\n");
    const std::string mine = dir.Write("mine", "ok;h;;;\nc;d;e\n");
    Config config;
    config.Initialize(hosts.c_str());
    config.AppendList(mine.c_str());
    ASSERT_EQ(config.SkippedCount(), 2u);
    EXPECT_EQ(config.Skipped(0), hosts + ":1: 2 fields, not 4");
    EXPECT_EQ(config.Skipped(1), mine + ":2: 3 fields, not 4");
}

} // namespace
