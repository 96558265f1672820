#include "hostfilter.h"

#include <gtest/gtest.h>

#include "findline.h"

#include <string>
#include <vector>

namespace {

struct FindCase {
    std::string text;
    std::vector<std::string> found;
};

const std::vector<std::string> kLines = {
    "web-prod-1  ->  deploy@10.0.10.11:22",
    "prod-web  ->  ops@gw:2222",
    "db-primary  ->  postgres@DB1.internal:2222",
    "B\xc3\xbcro  ->  j\xc3\xbcrgen@buero.local:22",
    "\xc3\x9cn\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9  ->  @\xc4\xb0zmir.example:", // Ünïcødé, İzmir
};

class Find : public ::testing::TestWithParam<FindCase> {};

TEST_P(Find, KeepsTheLinesHoldingEveryWord)
{
    HostFilter filter(GetParam().text);
    std::vector<std::string> found;
    for (const std::string& line : kLines) {
        if (filter.Matches(line.c_str()))
            found.push_back(line);
    }
    EXPECT_EQ(found, GetParam().found) << "text: \"" << GetParam().text << "\"";

    // The find line, with its lowered lines, masks and searches, agrees.
    std::vector<std::string> lines = kLines;
    std::vector<char*> pointers;
    std::vector<int> order;
    for (std::string& line : lines) {
        order.push_back(static_cast<int>(pointers.size()));
        pointers.push_back(&line[0]);
    }
    FindLine find(pointers.data(), static_cast<int>(pointers.size()));
    find.Open(GetParam().text);
    find.Narrow(order);
    std::vector<std::string> narrowed;
    for (const int host : find.Found())
        narrowed.push_back(kLines[static_cast<std::size_t>(host)]);
    EXPECT_EQ(narrowed, GetParam().found) << "text: \"" << GetParam().text << "\"";
}

// Every byte at every place of a line, short or long, is lowered alike, and
// a character past ASCII anywhere has the whole line folded.
TEST(HostFilter, LowersEveryPlaceOfEveryLength)
{
    for (std::size_t length = 1; length <= 48; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            for (int b = 1; b < 0x80; ++b) {
                std::string line(length, 'Q');
                line[at] = static_cast<char>(b);
                std::string want(length, 'q');
                want[at] = b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : static_cast<char>(b);
                std::string lowered;
                HostFilter::AppendLowered(lowered, line);
                ASSERT_EQ(lowered, want) << "byte " << b << " at " << at << " of " << length;
            }
            std::string line(length, 'Q');
            line.replace(at, 1, "\xc3\x9c"); // Ü
            std::string want(length, 'q');
            want.replace(at, 1, "\xc3\xbc");
            std::string lowered;
            HostFilter::AppendLowered(lowered, line);
            ASSERT_EQ(lowered, want) << "at " << at << " of " << length;
        }
    }
}

// A word of one byte is found by the mask alone where ByMask says so: then
// no other byte of a lowered line may share its bit.
TEST(HostFilter, OneByteWordsFoundByTheMaskAlone)
{
    int byMask = 0;
    for (int a = 0; a < 256; ++a) {
        const HostFilter filter(std::string(1, static_cast<char>(a)));
        if (filter.Words().empty() || !HostFilter::ByMask(filter.Words()[0]))
            continue;
        const std::string& word = filter.Words()[0];
        ++byMask;
        for (int b = 0; b < 256; ++b) {
            std::string lowered;
            HostFilter::AppendLowered(lowered, std::string(1, static_cast<char>(b)));
            const bool shares = (HostFilter::Mask(lowered) & filter.Need()) != 0;
            EXPECT_EQ(shares, lowered == word) << "bytes " << a << " and " << b;
        }
    }
    EXPECT_GE(byMask, 2 * 26 + 10) << "letters of either case and digits at least";
}

INSTANTIATE_TEST_SUITE_P(
    Words, Find,
    ::testing::Values(
        FindCase{"", kLines},
        FindCase{"   ", kLines},
        FindCase{"web", {kLines[0], kLines[1]}},
        FindCase{"web prod", {kLines[0], kLines[1]}},
        FindCase{"  prod   web ", {kLines[0], kLines[1]}},
        FindCase{"WEB-Prod", {kLines[0]}},
        FindCase{"db1", {kLines[2]}},
        FindCase{"2222 ops", {kLines[1]}},
        FindCase{"@", kLines},
        FindCase{"  ->  ", kLines},
        FindCase{"web db", {}},
        FindCase{"nothing", {}},
        // Case is folded beyond ASCII by the locale's rules.
        FindCase{"j\xc3\xbcrgen", {kLines[3]}},
        FindCase{"b\xc3\xbcro", {kLines[3]}},
        FindCase{"B\xc3\x9cRO", {kLines[3]}},
        FindCase{"\xc3\xbcn\xc3\xaf", {kLines[4]}},                               // ünï
        FindCase{"\xc3\x9cN\xc3\x8f" "C\xc3\x98" "D\xc3\x89", {kLines[4]}},   // ÜNÏCØDÉ
        // İ folds to the one byte of i, on either side.
        FindCase{"izmir", {kLines[4]}},
        FindCase{"\xc4\xb0ZM\xc4\xb0R", {kLines[4]}},
        FindCase{"\xc4\xb0", {kLines[2], kLines[4]}},
        // Bytes that make no character stay as they are.
        FindCase{"\xc3", {kLines[3], kLines[4]}}));

} // namespace
