// How long ago and how often a host was connected to, as the menu and the
// details say it.
#include "history.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

TEST(Ago, SaysTheLargestWholeUnit)
{
    const long long now = 1800000000;
    const struct {
        long long seconds;
        const char* said;
    } cases[] = {
        {0, "now"},        {59, "now"},           {60, "1m"},           {3 * 60 + 59, "3m"},
        {3599, "59m"},     {3600, "1h"},          {2 * 3600 + 5, "2h"}, {86399, "23h"},
        {86400, "1d"},     {5 * 86400 + 7, "5d"}, {13 * 86400, "13d"},  {14 * 86400, "2w"},
        {364 * 86400, "52w"}, {365 * 86400, "1y"}, {800 * 86400, "2y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(History::Ago(now - c.seconds, now), c.said) << c.seconds;
    // A clock set back says nothing rather than something wrong.
    EXPECT_EQ(History::Ago(now + 1, now), "");
}

TEST(Ago, TheDetailsSayWhenAndHowOften)
{
    setenv("TZ", "UTC", 1);
    tzset();
    History::t_entry once{1798989496, 1, "s", "l"};     // 2027-01-03 15:18:16 UTC
    History::t_entry many{1798989496 - 3 * 86400, 12, "s", "l"};
    EXPECT_EQ(History::Summary(nullptr, 1798989496), "never");
    EXPECT_EQ(History::Summary(&once, 1798989496 + 10), "once, last 2027-01-03 15:18 (just now)");
    EXPECT_EQ(History::Summary(&many, 1798989496), "12 times, last 2026-12-31 15:18 (3d ago)");
    EXPECT_EQ(History::Summary(&once, 1798989496 - 100), "once, last 2027-01-03 15:18");
    unsetenv("TZ");
    tzset();
}

} // namespace
