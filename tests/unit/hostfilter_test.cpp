#include "hostfilter.h"

#include <gtest/gtest.h>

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
};

class Find : public ::testing::TestWithParam<FindCase> {};

TEST_P(Find, KeepsTheLinesHoldingEveryWord)
{
    HostFilter filter(GetParam().text);
    std::vector<std::string> found;
    for (const std::string& line : kLines) {
        if (filter.Matches(line.c_str()))
            found.push_back(line);
        // The quick way, with the line lowered once and its mask, agrees.
        std::string lowered;
        HostFilter::AppendLowered(lowered, line);
        EXPECT_EQ(filter.MatchesLowered(lowered, HostFilter::Mask(lowered)), filter.Matches(line.c_str())) << line;
    }
    EXPECT_EQ(found, GetParam().found) << "text: \"" << GetParam().text << "\"";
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
        // Case is folded for ASCII letters only.
        FindCase{"j\xc3\xbcrgen", {kLines[3]}},
        FindCase{"b\xc3\xbcro", {kLines[3]}},
        FindCase{"B\xc3\x9cRO", {}}));

} // namespace
