// What --list prints: the columns of a host, its fields with stand-ins, and
// the hosts the find rule keeps.
#include "listing.h"

#include <gtest/gtest.h>

#include <numeric>

#include "config.h"
#include "files.h"

namespace {

using testfiles::TempDir;

TEST(Listing, FieldsShowStandInsForWhatHasNoFace)
{
    const struct {
        const char* what;
        std::string field;
        std::string shown;
    } cases[] = {
        {"plain", "web-prod-1.example", "web-prod-1.example"},
        {"empty", "", ""},
        {"blank", "a b", "a b"},
        // The tab separates the columns, so it is no blank here.
        {"tab", "a\tb", "a?b"},
        {"escape", "\x1b]2;x\x07", "?]2;x?"},
        {"carriage return", "a\rb\n", "a?b?"},
        {"delete", "a\x7f", "a?"},
        {"beyond ASCII", "Büro", "Büro"},
        {"C1 control, one character", "a\xc2\x85z", "a?z"},
        {"byte of no character", "b\xfcro", "b?ro"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(listing::Field(c.field), c.shown) << c.what;
}

TEST(Listing, LinesHoldTheColumnsInOrder)
{
    TempDir dir;
    const std::string hosts = dir.Write("hosts", "# shared\n"
                                                "web;gw.example;2222;ops\n"
                                                "\n"
                                                "router;192.168.1.1;;admin\n"
                                                "nas;nas.local;22;;\n"
                                                "tab\tbed;h\x1b[1m;2\t2;u\tv\n");
    const std::string user = dir.Write("user hosts", "Büro;buero.local;22;jürgen\n");
    Config config;
    config.Initialize(hosts.c_str());
    config.AppendList(user.c_str());
    ASSERT_EQ(config.Count(), 5);
    // The user comes before the address here, though the file has it last. An empty field keeps
    // its tab, so the router without a port has two tabs in a row and its path stays in the sixth
    // column. Host numbers run on into the second file, while line numbers start again at 1.
    const std::string want[] = {
        "0\tweb\tops\tgw.example\t2222\t" + hosts + ":2\n",
        "1\trouter\tadmin\t192.168.1.1\t\t" + hosts + ":4\n",
        "2\tnas\t\tnas.local\t22\t" + hosts + ":5\n",
        "3\ttab?bed\tu?v\th?[1m\t2?2\t" + hosts + ":6\n",
        "4\tBüro\tjürgen\tbuero.local\t22\t" + user + ":1\n",
    };
    for (int i = 0; i < config.Count(); ++i)
        EXPECT_EQ(listing::Line(config, i), want[i]) << i;
}

TEST(Listing, PathsGetStandInsToo)
{
    TempDir dir;
    // The file's name itself holds a tab and an escape, which would otherwise add a column or
    // reach the terminal.
    const std::string hosts = dir.Write("a\tb\x1b", "web;gw.example;22;ops\n");
    Config config;
    config.Initialize(hosts.c_str());
    ASSERT_EQ(config.Count(), 1);
    // The path is put together from the folder and the name as shown, since the string in hosts
    // still has the raw bytes.
    EXPECT_EQ(listing::Line(config, 0), "0\tweb\tops\tgw.example\t22\t" + dir.path() + "/a?b?:1\n");
}

TEST(Listing, MatchingKeepsWhatTheFindLineKeepsInTheOrderGiven)
{
    TempDir dir;
    // Hosts 0 and 2 hold both "web" and "prod", in opposite orders; host 1 lacks "prod" and host 3
    // lacks "web".
    const std::string hosts = dir.Write("hosts", "web-prod-1;web1.example;22;deploy\n"
                                                "web-test;web2.example;22;deploy\n"
                                                "prod-web;pw.example;2222;ops\n"
                                                "db-prod;db.example;5432;postgres\n"
                                                "Ünïcødé;u.example;22;root\n");
    Config config;
    config.Initialize(hosts.c_str());
    ASSERT_EQ(config.Count(), 5);
    const struct {
        const char* words;
        std::vector<int> order;
        // What is left of order, in the same sequence: {2, 0, 1, 3, 4} with "web prod" gives {2,
        // 0}, not {0, 2}. A host missing from order is not brought in, as {3} with "prod" shows.
        std::vector<int> kept;
    } cases[] = {
        {"", {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}},
        {"   ", {4, 3, 2, 1, 0}, {4, 3, 2, 1, 0}},
        {"web prod", {0, 1, 2, 3, 4}, {0, 2}},
        {"web prod", {2, 0, 1, 3, 4}, {2, 0}},
        {"PROD  Web", {0, 1, 2, 3, 4}, {0, 2}},
        // The whole menu line counts: user, host and port too.
        {"deploy@", {0, 1, 2, 3, 4}, {0, 1}},
        {":2222", {0, 1, 2, 3, 4}, {2}},
        {"ünï", {0, 1, 2, 3, 4}, {4}},
        {"nothing", {0, 1, 2, 3, 4}, {}},
        {"prod", {3}, {3}},
    };
    // Each word must be found, wherever it stands and in either case, also beyond ASCII: "ünï"
    // finds "Ünïcødé". Words of blanks only filter nothing.
    for (const auto& c : cases)
        EXPECT_EQ(listing::Matching(config, c.order, c.words), c.kept) << c.words;
}

// As in the menu, a word may be found in a host's group name.
TEST(Listing, MatchingFindsGroupNames)
{
    TempDir dir;
    const std::string hosts = dir.Write("hosts", "## Production\n"
                                                "web;web1.example;22;deploy\n"
                                                "db;db.example;5432;postgres\n"
                                                "## Test\n"
                                                "web-t;web2.example;22;deploy\n");
    Config config;
    config.Initialize(hosts.c_str());
    ASSERT_EQ(config.Count(), 3);
    EXPECT_EQ(listing::Matching(config, {0, 1, 2}, "production"), (std::vector<int>{0, 1}));
    // The words may match in different places: host 0 has "web" in its name and "PROD" in its
    // group. Host 2 has only the first, host 1 only the second.
    EXPECT_EQ(listing::Matching(config, {2, 1, 0}, "web PROD"), (std::vector<int>{0}));
    EXPECT_EQ(listing::Matching(config, {0, 1, 2}, "test"), (std::vector<int>{2}));
}

// A mark stays with its host when the hosts before it go, and an edit gives
// it the host's new line; the same line in another file is another host.
TEST(Listing, MarkKeysFollowTheLineNotTheNumber)
{
    TempDir dir;
    const std::string hosts = dir.Write("hosts", "web;web.example;22;ops\n"
                                                "db;db.example;5432;pg\n");
    Config before;
    before.Initialize(hosts.c_str());
    // Taken while the file still has its first content; before keeps the hosts as they were
    // loaded, also after the rewrite below.
    const std::vector<std::string> keys = listing::MarkKeys(before);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], listing::MarkKey(before, 0));

    // The same file again with its hosts swapped and web's port changed, so db moves from number 1
    // to 0 with its line untouched.
    dir.Write("hosts", "db;db.example;5432;pg\n"
                       "web;web.example;2222;ops\n");
    const std::string user = dir.Write("user hosts", "db;db.example;5432;pg\n");
    Config after;
    after.Initialize(hosts.c_str());
    after.AppendList(user.c_str());
    ASSERT_EQ(after.Count(), 3);
    EXPECT_EQ(listing::MarkKey(after, 0), keys[1]);
    EXPECT_NE(listing::MarkKey(after, 1), keys[0]);
    // With a line as third argument the key is the one host 0 would have after that edit, so a
    // mark can be moved before the file is read again.
    EXPECT_EQ(listing::MarkKey(before, 0, "web;web.example;2222;ops"), listing::MarkKey(after, 1));
    EXPECT_NE(listing::MarkKey(after, 2), keys[1]);
}

} // namespace
