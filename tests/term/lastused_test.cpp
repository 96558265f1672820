// When and how often: most recent first, each line says how long ago where
// the width allows, and the details say when and how many times.
#include "dialogs.h"

#include <ctime>
#include <filesystem>

using namespace gwterm;

namespace {

// Starts the launcher over three hosts with a prepared history and reads the ages and counts back
// from the screen. Each test writes the host file, then the history, and only then launches. The
// history's path falls under the state folder that the base fixture hands the launcher in its
// environment.
class LastUsed : public Launcher {
protected:
    // A history of the test's own, written as the launcher writes it.
    void WriteHistory(const std::vector<std::pair<long long, std::string>>& entries)
    {
        // The host file must exist by now, as canonical throws on a missing path.
        const std::string real = std::filesystem::canonical(hosts_).string();
        std::string text = "# gatewrangler history: time, count, source, line\n";
        // Each entry gives its age in seconds, turned into a time by counting back from now; the
        // use count is 3 for all of them.
        for (const auto& [ago, line] : entries)
            text += std::to_string(static_cast<long long>(std::time(nullptr)) - ago) + "\t3\t" + real + "\t" + line + "\n";
        dir_.Write("state/gatewrangler/history", text, 0600);
        chmod((dir_ / "state").c_str(), 0700);
        chmod((dir_ / "state/gatewrangler").c_str(), 0700);
    }
};

// No test puts web in the history, so it stands for a host never used.
const std::string kHosts = "web;web.example;22;deploy\ndb;db.example;5432;pg\nold;old.example;22;me\n";

TEST_F(LastUsed, RecentFirstLinesSayHowLongAgo)
{
    Write(hosts_, kHosts);
    // 7260 seconds is a minute past two hours and far short of three, so the time the test takes
    // to run leaves the age at 2h.
    WriteHistory({{2 * 3600 + 60, "db;db.example;5432;pg"}, {5 * 86400 + 60, "old;old.example;22;me"}});
    Terminal& t = Launch(24, 80, {"--recent", hosts_, "", GW_SOURCE_DIR "/examples/help"});
    const Window w = Bounds(24, 80);
    // Trim takes off trailing blanks only, so the mark and the number's padding still count in the
    // comparison.
    const auto row = [&](const Terminal& term, int k) { return Trim(term.Text(w.top + 2 + k, w.left + 1, w.width - 2)); };
    ASSERT_TRUE(t.WaitFor([&](const Terminal& term) {
        return FrameShown(term, "Recent first") && row(term, 0).rfind(" * 1:  db  ->  pg@db.example:5432", 0) == 0 &&
               row(term, 0).size() > 40 && row(term, 0).substr(row(term, 0).size() - 3) == " 2h" &&
               row(term, 1).rfind("   2:  old  ->  me@old.example:22", 0) == 0 &&
               row(term, 1).substr(row(term, 1).size() - 3) == " 5d" &&
               row(term, 2) == "   0:  web  ->  deploy@web.example:22";
    }, "how long ago at the end of the recent lines"));
    // The files' order says nothing of it.
    t.Type("s");
    // The current host is still db, now on the second row; whole rows are compared, so an age left
    // behind would fail.
    ASSERT_TRUE(t.WaitFor(Shows({{"web  ->  deploy@web.example:22", "db  ->  pg@db.example:5432",
                                  "old  ->  me@old.example:22"}, 1, 0, "File order"}), "the files' order, plain"));
    ExpectQuits(t);
}

// Where the line leaves no room for it, the line is shown, not the age.
TEST_F(LastUsed, ANarrowMenuLeavesTheAgeOut)
{
    Write(hosts_, kHosts);
    WriteHistory({{2 * 3600 + 60, "db;db.example;5432;pg"}});
    // 49 columns give a window 45 wide, and a menu line gets 10 less, 35 cells. The db row takes
    // 33, which leaves two where " 2h" needs three.
    Terminal& t = Launch(24, 49, {"--recent", hosts_, "", GW_SOURCE_DIR "/examples/help"});
    const Window w = Bounds(24, 49);
    ASSERT_TRUE(t.WaitFor([&](const Terminal& term) {
        return FrameShown(term, "Recent first") && Trim(term.Text(w.top + 2, w.left + 1, w.width - 2)) ==
                                                      " * 1:  db  ->  pg@db.example:5432";
    }, "the line whole, without its age")) << t.Report();
    ExpectQuits(t);
}

TEST_F(LastUsed, TheDetailsSayWhenAndHowOften)
{
    Write(hosts_, kHosts);
    WriteHistory({{2 * 3600 + 60, "db;db.example;5432;pg"}});
    Terminal& t = Launch(24, 80, {hosts_, "", GW_SOURCE_DIR "/examples/help"});
    // Empty lines check only the mark and number of each row, here with host 0 current.
    ASSERT_TRUE(t.WaitFor(Shows({{"", "", ""}}), "the menu"));
    t.Key(VTERM_KEY_DOWN);
    t.Type("i");
    ASSERT_TRUE(t.WaitFor([](const Terminal& term) {
        return term.Contains("Used:    3 times, last ") && term.Contains(" (2h ago)");
    }, "when and how often")) << t.Report();
    t.Type("q");
    ASSERT_TRUE(t.WaitFor([](const Terminal& term) { return FrameShown(term, "Ready"); }, "the menu again"));
    // Host 0 is web, which has no history entry.
    t.Type("0");
    ASSERT_TRUE(t.WaitFor(Shows({{"", "", ""}}), "host 0 current"));
    t.Type("i");
    ASSERT_TRUE(t.WaitFor([](const Terminal& term) { return term.Contains("Used:    never"); }, "never"));
    t.Type("q");
    ASSERT_TRUE(t.WaitFor(Shows({{"", "", ""}}), "the menu again"));
    ExpectQuits(t);
}

}  // namespace
