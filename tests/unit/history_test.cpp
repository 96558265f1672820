// The history of connections: most recent first, at most a thousand, kept
// in its own file, and a damaged or unwritable one never in the way.
#include "history.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "files.h"
#include "lockwait.h"

namespace {

using testfiles::ReadFile;
using testfiles::Names;
using testfiles::Overwrite;
using testfiles::TempDir;

std::vector<std::string> Lines(const History& h)
{
    std::vector<std::string> out;
    for (const History::t_entry& e : h.Entries())
        out.push_back(e.source + "|" + e.line + "|" + std::to_string(e.count) + "|" + std::to_string(e.time));
    return out;
}

TEST(History, RecordsTheMostRecentFirstAndCounts)
{
    TempDir dir;
    const std::string file = dir / "state/gatewrangler/history";
    History h(file);
    EXPECT_TRUE(h.Load()) << "no file yet is an empty history";
    EXPECT_TRUE(h.Entries().empty());
    EXPECT_EQ(h.Add("/hosts", "web;gw;22;ops", 100), "");
    EXPECT_EQ(h.Add("/hosts", "db;db;22;pg", 101), "");
    EXPECT_EQ(h.Add("/mine", "web;gw;22;ops", 102), "") << "the same line in another file is another host";
    EXPECT_EQ(h.Add("/hosts", "web;gw;22;ops", 103), "");

    History again(file);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(Lines(again), (std::vector<std::string>{"/hosts|web;gw;22;ops|2|103", "/mine|web;gw;22;ops|1|102",
                                                      "/hosts|db;db;22;pg|1|101"}));
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(stat((dir / "state/gatewrangler").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(Names(dir / "state/gatewrangler"), std::set<std::string>{"history"});
}

// Lines may hold any byte but an LF, and the file names too.
TEST(History, KeepsEveryByteOfALine)
{
    TempDir dir;
    const std::string file = dir / "history";
    const std::string line = std::string("a\tb\\n;\r;\x01\xff;x\0y", 14);
    History h(file);
    EXPECT_EQ(h.Add("/odd\tname\nhere", line, 5), "");
    History again(file);
    ASSERT_TRUE(again.Load());
    ASSERT_EQ(again.Entries().size(), 1u);
    EXPECT_EQ(again.Entries()[0].line, line);
    EXPECT_EQ(again.Entries()[0].source, "/odd\tname\nhere");
}

TEST(History, KeepsAThousandAndDropsTheOldest)
{
    std::vector<History::t_entry> entries;
    for (int i = 0; i < 1005; ++i)
        History::Record(entries, "/hosts", "host" + std::to_string(i), i);
    ASSERT_EQ(entries.size(), History::MAX_ENTRIES);
    EXPECT_EQ(entries.front().line, "host1004");
    EXPECT_EQ(entries.back().line, "host5");
    // Connecting to one again brings it to the front, dropping none.
    History::Record(entries, "/hosts", "host500", 2000);
    EXPECT_EQ(entries.size(), History::MAX_ENTRIES);
    EXPECT_EQ(entries.front().line, "host500");
    EXPECT_EQ(entries.front().count, 2u);
    EXPECT_EQ(entries.back().line, "host5");
    // And the file holds no more than that.
    EXPECT_EQ(History::Parse(History::Format(entries)).size(), History::MAX_ENTRIES);
}

// A damaged file is read as far as it can be: what cannot be read is skipped.
TEST(History, ReadsADamagedFileAsFarAsItCan)
{
    const std::string bytes = "# a comment\n"
                              "10\t1\t/hosts\tweb;gw;22;ops\n"
                              "garbage\n"
                              "x\t1\t/hosts\tnot a time\n"
                              "11\t-1\t/hosts\tnot a count\n"
                              "12\t3\t/hosts\n"
                              "13\t1\t/bad\\qescape\tx\n"
                              "14\t2\t/hosts\tdb;db;22;pg\textra\ttabs\n"
                              "15\t7\t/hosts\tweb;gw;22;ops\n"
                              "\n"
                              "99999999999999999999999\t1\t/hosts\ttoo big\n"
                              "16\t1\t/hosts\tcut short";
    const std::vector<History::t_entry> entries = History::Parse(bytes);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].line, "web;gw;22;ops");
    EXPECT_EQ(entries[0].count, 1u) << "the first entry of a host counts";
    EXPECT_EQ(entries[1].line, "db;db;22;pg\textra\ttabs");
    // Any bytes at all.
    std::string noise;
    for (int i = 0; i < 5000; ++i)
        noise += static_cast<char>((i * 7919) % 256);
    EXPECT_LE(History::Parse(noise).size(), History::MAX_ENTRIES);

    TempDir dir;
    Overwrite(dir / "history", bytes);
    History h(dir / "history");
    EXPECT_TRUE(h.Load());
    EXPECT_EQ(h.Entries().size(), 2u);
    // Writing it again keeps what could be read, and the new entry first.
    EXPECT_EQ(h.Add("/hosts", "new;n;;;", 20), "");
    History again(dir / "history");
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(Lines(again), (std::vector<std::string>{"/hosts|new;n;;;|1|20", "/hosts|web;gw;22;ops|1|10",
                                                      "/hosts|db;db;22;pg\textra\ttabs|2|14"}));
}

TEST(History, OneThatCannotBeWrittenSaysSo)
{
    TempDir dir;
    Overwrite(dir / "blocker", "a file where a folder should be");
    History h(dir / "blocker/gatewrangler/history");
    EXPECT_NE(h.Add("/hosts", "web;gw;22;ops", 1), "");
    History none("");
    EXPECT_FALSE(none.Load());
    EXPECT_NE(none.Add("/hosts", "web;gw;22;ops", 1), "");
    // A folder in the history's place cannot be read either.
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
    History folder(dir / "folder");
    EXPECT_FALSE(folder.Load());
    EXPECT_NE(folder.Add("/hosts", "x", 1), "");
}

// A history that someone else could have planted or may change is neither
// read nor written: a link at its place (to ~/.bashrc, say), a file or
// folder of another user, one that others may write.
struct PlantCase {
    const char* what;
    // Makes the state folder (its path given) and what lies in it.
    std::function<void(const std::string& state)> plant;
    const char* why;
    bool asRoot; // chown needs root
};

const std::string kOld = "# gatewrangler history: time, count, source, line\n10\t1\t/hosts\tweb;gw;22;ops\n";

class Planted : public ::testing::TestWithParam<PlantCase> {};

TEST_P(Planted, IsNeitherReadNorWritten)
{
    const PlantCase& c = GetParam();
    if (c.asRoot && geteuid() != 0)
        GTEST_SKIP() << "needs root to give files away";
    TempDir dir;
    const std::string state = dir / "state";
    Overwrite(dir / "bashrc", kOld);
    c.plant(state);
    const std::set<std::string> names = Names(state), real = Names(dir / "real");
    const std::string history = state + "/history";
    // What is there, read only where reading cannot wait (not from a FIFO).
    auto bytes = [&] {
        struct stat st;
        return lstat(history.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? ReadFile(history) : std::string();
    };
    const std::string before = bytes();

    History h(history);
    EXPECT_FALSE(h.Load());
    EXPECT_TRUE(h.Entries().empty());
    EXPECT_EQ(h.Add("/hosts", "db;db;22;pg", 20), c.why);
    EXPECT_EQ(h.Move("/hosts", "web;gw;22;ops", "web;gw;2222;ops"), c.why);
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(ReadFile(dir / "bashrc"), kOld) << "what a link leads to stays as it was";
    EXPECT_EQ(Names(state), names) << "nothing made and nothing left behind";
    EXPECT_EQ(Names(dir / "real"), real) << "nothing made where a link leads";
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"bashrc", "real", "state"}));
}

// The state folder with mode, and a folder "real" beside it, so that every
// case has the same names there.
void Folder(const std::string& state, mode_t mode = 0700)
{
    const std::string real = state.substr(0, state.find_last_of('/')) + "/real";
    ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(state.c_str(), 0700), 0);
    chmod(state.c_str(), mode);
}

INSTANTIATE_TEST_SUITE_P(
    History, Planted,
    ::testing::Values(
        PlantCase{"ALinkToAnotherFile",
                  [](const std::string& state) {
                      Folder(state);
                      ASSERT_EQ(symlink("../bashrc", (state + "/history").c_str()), 0);
                  },
                  "History not saved: the file is a link", false},
        // O_EXCL is what keeps the create from making the file the link names.
        PlantCase{"ALinkToAFileNotThereYet",
                  [](const std::string& state) {
                      Folder(state);
                      ASSERT_EQ(symlink("../real/made", (state + "/history").c_str()), 0);
                  },
                  "History not saved: the file is a link", false},
        PlantCase{"AFileTheGroupMayWrite",
                  [](const std::string& state) {
                      Folder(state);
                      Overwrite(state + "/history", kOld, 0620);
                  },
                  "History not saved: others may write the file", false},
        PlantCase{"AFileAnyoneMayWrite",
                  [](const std::string& state) {
                      Folder(state);
                      Overwrite(state + "/history", kOld, 0602);
                  },
                  "History not saved: others may write the file", false},
        PlantCase{"AFolderTheGroupMayWrite",
                  [](const std::string& state) {
                      Folder(state, 0770);
                      Overwrite(state + "/history", kOld, 0600);
                  },
                  "History not saved: others may write its folder", false},
        PlantCase{"AFolderAnyoneMayWrite",
                  [](const std::string& state) {
                      Folder(state, 01777);
                      Overwrite(state + "/history", kOld, 0600);
                  },
                  "History not saved: others may write its folder", false},
        PlantCase{"AFolderThatIsALink",
                  [](const std::string& state) {
                      const std::string real = state.substr(0, state.find_last_of('/')) + "/real";
                      ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
                      Overwrite(real + "/history", kOld, 0600);
                      ASSERT_EQ(symlink("real", state.c_str()), 0);
                  },
                  "History not saved: its folder is a link", false},
        PlantCase{"NoRegularFile",
                  [](const std::string& state) {
                      Folder(state);
                      ASSERT_EQ(mkfifo((state + "/history").c_str(), 0600), 0);
                  },
                  "History not saved: not a regular file", false},
        PlantCase{"AFileOfAnotherUser",
                  [](const std::string& state) {
                      Folder(state);
                      Overwrite(state + "/history", kOld, 0600);
                      ASSERT_EQ(chown((state + "/history").c_str(), 1234, 1234), 0);
                  },
                  "History not saved: the file belongs to another user", true},
        PlantCase{"AFolderOfAnotherUser",
                  [](const std::string& state) {
                      Folder(state);
                      Overwrite(state + "/history", kOld, 0600);
                      ASSERT_EQ(chown(state.c_str(), 1234, 1234), 0);
                  },
                  "History not saved: its folder belongs to another user", true}),
    [](const auto& info) { return info.param.what; });

// An edited host keeps its place in the history: its entry moves from the
// old line to the new one, with its time and count.
struct MoveCase {
    const char* what;
    std::vector<History::t_entry> before;
    const char* from;
    const char* to;
    std::vector<std::string> after;
};

class Move : public ::testing::TestWithParam<MoveCase> {};

TEST_P(Move, TheEntryFollowsTheLine)
{
    const MoveCase& c = GetParam();
    TempDir dir;
    const std::string file = dir / "history";
    Overwrite(file, History::Format(c.before), 0644);
    History h(file);
    EXPECT_EQ(h.Move("/mine", c.from, c.to), "");
    History again(file);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(Lines(again), c.after);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "written as Add writes";
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"history"});
}

const std::vector<History::t_entry> kThree{
    {30, 2, "/mine", "db;db;22;pg"}, {20, 5, "/mine", "web;gw;22;ops"}, {10, 1, "/hosts", "web;gw;22;ops"}};

INSTANTIATE_TEST_SUITE_P(
    History, Move,
    ::testing::Values(
        // The same line in another file is another host, and stays.
        MoveCase{"KeepsTimeCountAndPlace", kThree, "web;gw;22;ops", "web;gw;2222;ops",
                 {"/mine|db;db;22;pg|2|30", "/mine|web;gw;2222;ops|5|20", "/hosts|web;gw;22;ops|1|10"}},
        // Now two lines alike: one entry for both, counted together, where the
        // more recent stood.
        MoveCase{"OntoALineThatHasAnEntry", kThree, "web;gw;22;ops", "db;db;22;pg",
                 {"/mine|db;db;22;pg|7|30", "/hosts|web;gw;22;ops|1|10"}},
        MoveCase{"TheOlderOntoTheNewer",
                 {{30, 2, "/mine", "a;a;;;"}, {20, 5, "/mine", "b;b;;;"}},
                 "a;a;;;",
                 "b;b;;;",
                 {"/mine|b;b;;;|7|30"}}),
    [](const auto& info) { return info.param.what; });

// Where there is nothing to move, nothing is written, and no history made.
TEST(History, MovingWhatIsNotThereWritesNothing)
{
    TempDir dir;
    const std::string file = dir / "state/history";
    History h(file);
    EXPECT_EQ(h.Move("/mine", "web;gw;22;ops", "web;gw;2222;ops"), "");
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{});

    ASSERT_EQ(mkdir((dir / "state").c_str(), 0700), 0);
    const std::string bytes = History::Format(kThree);
    Overwrite(file, bytes, 0644);
    struct stat before, after;
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    EXPECT_EQ(h.Move("/elsewhere", "web;gw;22;ops", "x;x;;;"), "");
    EXPECT_EQ(h.Move("/mine", "not;there;;;", "x;x;;;"), "");
    EXPECT_EQ(h.Move("/mine", "web;gw;22;ops", "web;gw;22;ops"), "");
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
    EXPECT_EQ(after.st_mode & 07777, 0644u);
    EXPECT_EQ(ReadFile(file), bytes);
}

// Each write leaves the history for its owner alone, whatever mode it had.
TEST(History, EveryWriteLeavesMode0600)
{
    TempDir dir;
    const std::string file = dir / "history";
    Overwrite(file, kOld, 0644);
    History h(file);
    EXPECT_TRUE(h.Load());
    EXPECT_EQ(h.Entries().size(), 1u);
    EXPECT_EQ(h.Add("/hosts", "db;db;22;pg", 20), "");
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(Lines(h), (std::vector<std::string>{"/hosts|db;db;22;pg|1|20", "/hosts|web;gw;22;ops|1|10"}));
}

// A failure names its reason, as the host files' messages do.
TEST(History, AFailureSaysWhy)
{
    TempDir dir;
    Overwrite(dir / "blocker", "a file where a folder should be");
    EXPECT_EQ(History(dir / "blocker/gatewrangler/history").Add("/hosts", "x", 1),
              "History not saved: Not a directory");

    const std::string file = dir / "history";
    Overwrite(file, kOld, 0600);
    const int holder = open(file.c_str(), O_RDONLY);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    {
        testfiles::ShortLockWait wait;
        EXPECT_EQ(History(file).Add("/hosts", "x", 1), "History not saved: the file is locked by another program");
    }
    close(holder);
    EXPECT_EQ(ReadFile(file), kOld);
}

TEST(History, LivesWhereTheVariablesSay)
{
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    const std::string savedState = state ? state : "", savedHome = home ? home : "";
    setenv("XDG_STATE_HOME", "/tmp/state", 1);
    EXPECT_EQ(History::DefaultPath(), "/tmp/state/gatewrangler/history");
    unsetenv("XDG_STATE_HOME");
    // The home folder is the effective user's, from the password database:
    // under sudo -E, HOME may be another user's.
    const passwd* pw = getpwuid(geteuid());
    ASSERT_TRUE(pw);
    const std::string own = std::string(pw->pw_dir) + "/.local/state/gatewrangler/history";
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(History::DefaultPath(), own);
    // A relative state folder is no folder at all, by the rule for these variables.
    setenv("XDG_STATE_HOME", "relative", 1);
    EXPECT_EQ(History::DefaultPath(), own);
    state ? setenv("XDG_STATE_HOME", savedState.c_str(), 1) : unsetenv("XDG_STATE_HOME");
    home ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
}

} // namespace

namespace {

// The recent order over keys alone: the most recent first, a host that
// stands twice in its file both times, then the rest in their order.
TEST(History, RecentOrderOverKeys)
{
    const std::vector<History::t_entry> entries = {{30, 1, "f", "b;b;;;"}, {20, 4, "f", "a;a;;;"}, {10, 1, "g", "c;c;;;"}};
    const std::vector<std::string> keys = {History::Key("f", "a;a;;;"), History::Key("f", "c;c;;;"),
                                           History::Key("f", "b;b;;;"), History::Key("f", "a;a;;;"),
                                           History::Key("g", "d;d;;;")};
    EXPECT_EQ(History::RecentOrder(entries, keys), (std::vector<int>{2, 0, 3, 1, 4}));
    EXPECT_EQ(History::RecentOrder({}, keys), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(History::RecentOrder(entries, {}).empty());
}

}  // namespace
