// What a save asks of the system, and in which order: the new bytes reach
// the disk before they take the file's name, and the folder after; the lock
// is exclusive, so that a reader's shared lock holds a save back too; and a
// file replaced while its lock was waited for is not the one written.
#include "calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "history.h"
#include "lockwait.h"
#include "hoststore.h"
#include "safewrite.h"

namespace {

using testfiles::ReadFile;
using testfiles::Overwrite;
using testfiles::ShortLockWait;
using testfiles::TempDir;

const t_host kNew{"new", "new.example", "2200", "me"};

struct FlushCase {
    const char* what;
    // Prepares the file in dir (its path given) and saves to it: "" or why not.
    std::function<std::string(const std::string& file)> save;
    bool replaces; // by a rename, or else appends to a new file
};

class Flush : public ::testing::TestWithParam<FlushCase> {};

TEST_P(Flush, TheBytesBeforeTheNameAndTheFolderAfter)
{
    TempDir dir;
    const std::string file = dir / "file";
    calls::Start();
    const std::string why = GetParam().save(file);
    const std::vector<calls::t_call> log = calls::Stop();
    ASSERT_EQ(why, "");
    struct stat now, folder;
    ASSERT_EQ(stat(file.c_str(), &now), 0);
    ASSERT_EQ(stat(dir.path().c_str(), &folder), 0);

    auto flushed = [&](std::size_t from, std::size_t to, const struct stat& st) {
        for (std::size_t i = from; i < to && i < log.size(); ++i) {
            if (log[i].kind == calls::t_call::FSYNC && log[i].result == 0 && log[i].dev == st.st_dev &&
                log[i].ino == st.st_ino)
                return static_cast<long>(i);
        }
        return -1L;
    };
    std::size_t named = 0; // where the file got its name: the rename, or its first flush
    if (GetParam().replaces) {
        while (named < log.size() && !(log[named].kind == calls::t_call::RENAME && log[named].to == file &&
                                       log[named].result == 0))
            ++named;
        ASSERT_LT(named, log.size()) << "no rename onto the file";
        EXPECT_GE(flushed(0, named, now), 0) << "the new file was not flushed before the rename";
    } else {
        const long first = flushed(0, log.size(), now);
        ASSERT_GE(first, 0) << "the file was not flushed";
        named = static_cast<std::size_t>(first);
    }
    EXPECT_GT(flushed(named + 1, log.size(), folder), 0) << "the folder was not flushed after";
}

INSTANTIATE_TEST_SUITE_P(
    Saves, Flush,
    ::testing::Values(FlushCase{"AnEdit",
                                [](const std::string& file) {
                                    Overwrite(file, "web;gw;22;ops\n");
                                    return hoststore::Replace(file.c_str(), 0, "web;gw;22;ops", kNew);
                                },
                                true},
                      FlushCase{"ADelete",
                                [](const std::string& file) {
                                    Overwrite(file, "web;gw;22;ops\nnas;n;;;\n");
                                    return hoststore::Delete(file.c_str(), 0, "web;gw;22;ops");
                                },
                                true},
                      FlushCase{"AHistoryWrite",
                                [](const std::string& file) {
                                    Overwrite(file, History::Format({{10, 1, "/hosts", "web;gw;22;ops"}}), 0600);
                                    return History(file).Add("/hosts", "nas;n;;;", 20);
                                },
                                true},
                      FlushCase{"AHostAddedToANewFile",
                                [](const std::string& file) { return hoststore::Save(file.c_str(), kNew); },
                                false}),
    [](const auto& info) { return info.param.what; });

// Another program holds the file's lock, shared or exclusive, and lets go
// only once the save has found it held; with moves, it first puts a new
// file in the old one's place, as a save of its own would.
struct WaitCase {
    const char* what;
    int lock;
    bool moves;
    // Saves to the file: "" or why not; and what it makes of the bytes before.
    std::function<std::string(const std::string& file)> save;
    std::function<std::string(const std::string& before)> after;
    std::string before, moved;
};

class Holder : public ::testing::TestWithParam<WaitCase> {};

TEST_P(Holder, TheSaveWaitsAndWritesTheFileThatIsThere)
{
    const WaitCase& c = GetParam();
    TempDir dir;
    const std::string file = dir / "file";
    Overwrite(file, c.before, 0600);
    const int held = open(file.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, c.lock), 0);
    const int before = calls::LockWaits();
    bool waited = false;
    std::thread holder([&] {
        waited = calls::WaitForLockWait(before);
        if (c.moves) {
            Overwrite(dir / "other", c.moved, 0600);
            rename((dir / "other").c_str(), file.c_str());
        }
        flock(held, LOCK_UN);
        close(held);
    });
    const std::string why = c.save(file);
    holder.join();
    EXPECT_TRUE(waited) << "the save did not wait for the holder";
    EXPECT_EQ(why, "");
    EXPECT_EQ(ReadFile(file), c.after(c.moves ? c.moved : c.before));
}

std::string AddHost(const std::string& file)
{
    return hoststore::Save(file.c_str(), kNew);
}
std::string AddedHost(const std::string& before)
{
    return before + "new;new.example;2200;me\n";
}
std::string ReplaceAll(const std::string& file)
{
    return safewrite::Replace(file.c_str(), [](const std::string& old, std::string&) { return old + "nas;n;;;\n"; });
}
std::string Replaced(const std::string& before)
{
    return before + "nas;n;;;\n";
}
std::string Connect(const std::string& file)
{
    return History(file).Add("/hosts", "web;gw;22;ops", 20);
}
std::string Connected(const std::string& before)
{
    std::vector<History::t_entry> entries = History::Parse(before);
    History::Record(entries, "/hosts", "web;gw;22;ops", 20);
    return History::Format(entries);
}

const std::string kHosts = "web;gw;22;ops\n", kOtherHosts = "db;db;22;pg\n";
const std::string kHistory = History::Format({{10, 1, "/hosts", "db;db;22;pg"}}),
                  kOtherHistory = History::Format({{11, 3, "/hosts", "nas;n;;;"}});

INSTANTIATE_TEST_SUITE_P(
    Saves, Holder,
    ::testing::Values(
        WaitCase{"AnAppendWaitsForASharedLock", LOCK_SH, false, AddHost, AddedHost, kHosts, ""},
        WaitCase{"AReplaceWaitsForASharedLock", LOCK_SH, false, ReplaceAll, Replaced, kHosts, ""},
        WaitCase{"AHistoryWriteWaitsForASharedLock", LOCK_SH, false, Connect, Connected, kHistory, ""},
        WaitCase{"AnAppendGoesToTheFileThatCameMeanwhile", LOCK_EX, true, AddHost, AddedHost, kHosts,
                 kOtherHosts},
        WaitCase{"AReplaceGoesToTheFileThatCameMeanwhile", LOCK_EX, true, ReplaceAll, Replaced, kHosts,
                 kOtherHosts},
        WaitCase{"AHistoryWriteGoesToTheFileThatCameMeanwhile", LOCK_EX, true, Connect, Connected, kHistory,
                 kOtherHistory}),
    [](const auto& info) { return info.param.what; });

// A file replaced again and again while a save takes its lock, as a busy
// neighbour's saves do, is waited for until the lock's wait is over, however
// many times that takes, and the save lands in the last one; only past the
// wait does it give up, with nothing written.
TEST(Moves, AFileReplacedAgainAndAgainIsWaitedForUntilTheLockWaitEnds)
{
    TempDir dir;
    const std::string file = dir / "file";
    for (const bool forever : {false, true}) {
        Overwrite(file, kHosts, 0600);
        int moves = 0;
        calls::OnExclusiveLock([&](int) {
            if (!forever && moves == 50)
                return;
            ++moves;
            Overwrite(dir / "other", "moved;" + std::to_string(moves) + ";;;\n", 0600);
            rename((dir / "other").c_str(), file.c_str());
        });
        const ShortLockWait wait(forever ? 200 : 5000);
        const std::string why = hoststore::Save(file.c_str(), kNew);
        calls::OnExclusiveLock({});
        if (forever) {
            EXPECT_EQ(why, "Not saved: the file was replaced again and again by another program");
            EXPECT_EQ(ReadFile(file).find("new;"), std::string::npos);
        } else {
            EXPECT_EQ(why, "");
            EXPECT_EQ(moves, 50);
            EXPECT_EQ(ReadFile(file), AddedHost("moved;50;;;\n"));
        }
    }
}

} // namespace
