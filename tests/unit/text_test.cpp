#include "text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// Runs with the locale named, and puts the test binary's own back after.
class Locale {
public:
    explicit Locale(const char* name) : old_(std::setlocale(LC_ALL, nullptr))
    {
        if (!std::setlocale(LC_ALL, name))
            ADD_FAILURE() << "no locale " << name;
    }
    ~Locale() { std::setlocale(LC_ALL, old_.c_str()); }

private:
    std::string old_;
};

struct TextCase {
    const char* what;
    const char* locale;
    std::string in;
    std::string visible;
    int width;
    int columns;            // for the fits
    std::size_t fit;        // bytes of the start that fits in columns
    std::size_t tail;       // where the end that fits in columns begins
    std::size_t cutAt;      // a byte limit
    std::size_t cut;        // bytes kept under it
    std::size_t last;       // where the last character begins
};

class Text : public ::testing::TestWithParam<TextCase> {};

TEST_P(Text, DecodesMeasuresCutsAndShows)
{
    const TextCase& c = GetParam();
    Locale locale(c.locale);
    EXPECT_EQ(text::Visible(c.in), c.visible);
    EXPECT_EQ(text::Width(c.in), c.width);
    EXPECT_EQ(text::Width(text::Visible(c.in)), c.width) << "a stand-in is as wide as what it stands for";
    EXPECT_EQ(text::FitColumns(c.in, c.columns), c.fit);
    EXPECT_EQ(text::TailColumns(c.in, c.columns), c.tail);
    EXPECT_EQ(text::CutBytes(c.in, c.cutAt), c.cut);
    EXPECT_EQ(text::LastChar(c.in), c.last);
}

const std::string kCjk = "\xe6\x9d\xb1\xe4\xba\xac";       // two characters of two columns each
const std::string kCombining = "e\xcc\x81x";                 // e, a combining accent, x
const std::string kC1 = "a\xc2\x85" "b";                     // a control character of two bytes

INSTANTIATE_TEST_SUITE_P(
    Table, Text,
    ::testing::Values(
        TextCase{"Empty", "C.UTF-8", "", "", 0, 5, 0, 0, 3, 0, 0},
        TextCase{"Ascii", "C.UTF-8", "web-1", "web-1", 5, 3, 3, 2, 4, 4, 4},
        TextCase{"TabIsOneBlank", "C.UTF-8", "a\tb", "a b", 3, 2, 2, 1, 9, 3, 2},
        TextCase{"ControlsAreQuestionMarks", "C.UTF-8", std::string("\x1b[1m\x01\x7f\r\b", 8), "?[1m????", 8, 8, 8, 0, 8, 8, 7},
        TextCase{"Utf8", "C.UTF-8", "B\xc3\xbcro", "B\xc3\xbcro", 4, 2, 3, 3, 2, 1, 4},
        TextCase{"WideCharacters", "C.UTF-8", kCjk, kCjk, 4, 3, 3, 3, 5, 3, 3},
        TextCase{"CombiningTakesNoColumn", "C.UTF-8", kCombining, kCombining, 2, 1, 3, 3, 2, 1, 3},
        TextCase{"InvalidBytesOneEach", "C.UTF-8", "a\xff\xc3", "a??", 3, 2, 2, 1, 2, 2, 2},
        TextCase{"TwoByteControl", "C.UTF-8", kC1, "a?b", 3, 3, 4, 0, 2, 1, 3},
        // A locale without multi-byte characters shows each high byte as a stand-in.
        TextCase{"NarrowLocale", "C", "B\xc3\xbcro", "B??ro", 5, 2, 2, 3, 2, 2, 4}),
    [](const auto& info) { return info.param.what; });

// Plain ASCII is a blank to a tilde. Every length up to three blocks, with
// each kind of byte that is not plain at each place, and the bytes around
// the range that are.
TEST(PlainAscii, OnlyBlankToTildeAtEveryLengthAndPlace)
{
    const unsigned char outside[] = {0x00, 0x09, 0x1F, 0x7F, 0x80, 0xC3, 0xFF};
    for (std::size_t n = 0; n <= 48; ++n) {
        std::string s(n, 'a');
        if (n > 0) {
            s.front() = ' ';
            s.back() = '~';
        }
        ASSERT_TRUE(text::PlainAscii(s)) << n;
        for (std::size_t at = 0; at < n; ++at) {
            for (const unsigned char c : outside) {
                std::string t = s;
                t[at] = static_cast<char>(c);
                ASSERT_FALSE(text::PlainAscii(t)) << "length " << n << ", byte " << int(c) << " at " << at;
            }
        }
    }
}

} // namespace
