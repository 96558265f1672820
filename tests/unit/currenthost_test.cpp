// The current host, found again in a later pass by its file and line.
#include "currenthost.h"

#include <gtest/gtest.h>

#include "config.h"
#include "files.h"

namespace {

using testfiles::TempDir;

struct Lists {
    TempDir dir;
    std::string hosts = dir.Write("hosts", "");
    std::string user = dir.Write("user hosts", "");

    // The list of a pass over the files as they are now.
    std::unique_ptr<Config> Read(const std::string& shared, const std::string& mine)
    {
        dir.Write("hosts", shared);
        dir.Write("user hosts", mine);
        auto config = std::make_unique<Config>();
        config->Initialize(hosts.c_str());
        config->AppendList(user.c_str());
        return config;
    }
};

TEST(CurrentHost, FoundByItsLineWhereverItMoves)
{
    const struct {
        const char* what;
        std::string shared, mine;
        int kept;                   // in the first pass
        std::string laterShared, laterMine;
        int found;                  // in the next
    } cases[] = {
        {"a line added above", "a;a;;;\n", "b;b;;;\nc;c;;;\n", 2, "a;a;;;\n", "new;n;;;\nb;b;;;\nc;c;;;\n", 3},
        {"a shared host added", "a;a;;;\n", "b;b;;;\n", 1, "a;a;;;\nz;z;;;\n", "b;b;;;\n", 2},
        {"the second of two same lines", "", "d;d;;;\nx;x;;;\nd;d;;;\n", 2, "", "x;x;;;\nd;d;;;\nd;d;;;\n", 2},
        {"the first of two same lines", "", "d;d;;;\nd;d;;;\n", 0, "", "y;y;;;\nd;d;;;\nd;d;;;\n", 1},
        {"the same line in the other file is another host", "a;a;;;\n", "", 0, "", "a;a;;;\n", -1},
        {"gone", "a;a;;;\n", "b;b;;;\n", 1, "a;a;;;\n", "c;c;;;\n", -1},
        {"none kept", "a;a;;;\n", "", -1, "a;a;;;\n", "", -1},
    };
    for (const auto& c : cases) {
        Lists lists;
        CurrentHost current;
        current.Keep(*lists.Read(c.shared, c.mine), c.kept);
        EXPECT_EQ(current.Find(*lists.Read(c.laterShared, c.laterMine)), c.found) << c.what;
    }
}

TEST(CurrentHost, AnEditedHostKeepsItsPlace)
{
    Lists lists;
    CurrentHost current;
    current.Keep(*lists.Read("", "a;a;;;\nb;b;;;\n"), 1);
    current.Rename("b;b2;;;");
    EXPECT_EQ(current.Find(*lists.Read("", "a;a;;;\nb;b2;;;\n")), 1);
}

TEST(CurrentHost, AHostAddedIsCurrentOnceItIsThere)
{
    Lists lists;
    CurrentHost current;
    auto before = lists.Read("s;s;;;\n", "a;a;;;\n");
    current.Keep(*before, 0);
    current.Adding(*before, Config::Source::USER_HOST_FILE, lists.user);
    // Not added (Esc, or a refusal): the host kept stays current.
    EXPECT_EQ(current.Find(*lists.Read("s;s;;;\n", "a;a;;;\n")), 0);
    // Added at the end, though the same line stands before it.
    EXPECT_EQ(current.Find(*lists.Read("s;s;;;\n", "a;a;;;\na;a;;;\n")), 2);
}

} // namespace
