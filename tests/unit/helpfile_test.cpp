/*
 * Checks that helpfile::Read turns a file's bytes into lines, with tabs expanded, control
 * characters replaced and long lines cut. The local Read puts the bytes of a case into a temporary
 * file and gives back what helpfile::Read makes of it; the table and the test of the cut inside a
 * character go through it. The last two tests pass paths of their own.
 */
#include "helpfile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct HelpCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
};

// Returns a value, so it cannot use ASSERT_*, which needs a void function: after a failure here
// the rest still runs.
std::vector<std::string> Read(const std::string& bytes)
{
    char tmpl[] = "/tmp/gw-help-XXXXXX";
    const int fd = mkstemp(tmpl);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    std::vector<std::string> lines;
    EXPECT_TRUE(helpfile::Read(tmpl, lines));
    unlink(tmpl);
    return lines;
}

class HelpLines : public ::testing::TestWithParam<HelpCase> {};

TEST_P(HelpLines, OneEntryPerLine)
{
    EXPECT_EQ(Read(GetParam().bytes), GetParam().lines);
}

const std::string k254(254, 'a');
const std::string k300(300, 'b');

// A tab fills up to the next multiple of 8 columns: after "ab" that is 6 spaces, after a two-byte
// character one column wide 7, after a character two columns wide 6. The cut comes after the
// expansion: 40 tabs make 320 spaces, of which 254 stay.
INSTANTIATE_TEST_SUITE_P(
    Reading, HelpLines,
    ::testing::Values(
        HelpCase{"final newline", "one\ntwo\nthree\n", {"one", "two", "three"}},
        HelpCase{"no final newline", "one\ntwo\nthree", {"one", "two", "three"}},
        HelpCase{"zero bytes", "", {}},
        HelpCase{"a single newline", "\n", {""}},
        HelpCase{"empty lines keep their places", "a\n\n\nb\n", {"a", "", "", "b"}},
        HelpCase{"long lines are cut, reading goes on", k254 + "\n" + k300 + "\nafter\n",
                 {k254, std::string(254, 'b'), "after"}},
        HelpCase{"tabs to 8-column stops", "\tx\nab\tc\n12345678\ty\n",
                 {"        x", "ab      c", "12345678        y"}},
        HelpCase{"tab stops count characters, not bytes", "\xc3\xbc\tx\n",
                 {"\xc3\xbc       x"}},
        HelpCase{"CR LF", "one\r\ntwo\r\nlast\r", {"one", "two", "last"}},
        HelpCase{"tab stops count columns", "\xe6\x9d\xb1\tx\n", {"\xe6\x9d\xb1      x"}},
        HelpCase{"control characters show as stand-ins", "a\rb\x1b[1m\x01\x7f\n", {"a?b?[1m??"}},
        HelpCase{"a NUL ends what is shown", std::string("ab\0cd\nx\n", 8), {"ab", "x"}},
        HelpCase{"expanded tabs are cut too", std::string(40, '\t') + "\n",
                 {std::string(254, ' ')}}),
    [](const ::testing::TestParamInfo<HelpCase>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(HelpFile, CutNeverSplitsACharacter)
{
    // The single "x" puts the two-byte characters at odd offsets, so one of them takes bytes 253
    // and 254. A cut at 254 bytes would split it; the line must end at 253.
    std::string line = "x";
    while (line.size() < 300)
        line += "\xc3\xa9";
    auto lines = Read(line + "\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 253u);
    EXPECT_EQ(lines[0], line.substr(0, 253));
}

TEST(HelpFile, MissingFileGivesNoLines)
{
    std::vector<std::string> lines;
    EXPECT_FALSE(helpfile::Read("/nonexistent/help", lines));
    EXPECT_TRUE(lines.empty());
}

// /dev/zero has neither a line end nor an end of file, so Read must stop by a bound of its own, or
// this test never returns.
TEST(HelpFile, EndlessSourceEnds)
{
    std::vector<std::string> lines;
    EXPECT_TRUE(helpfile::Read("/dev/zero", lines));
    EXPECT_LE(lines.size(), 1u);
}

} // namespace
