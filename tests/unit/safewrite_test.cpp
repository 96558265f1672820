// Editing and deleting a host of the user host file: only its line
// changes, and the file is replaced whole or not at all.
#include "safewrite.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>

#include "calls.h"
#include "config.h"
#include "files.h"
#include "hoststore.h"
#include "lockwait.h"

namespace {

using testfiles::ReadFile;
using testfiles::Names;
using testfiles::Overwrite;
using testfiles::ShortLockWait;
using testfiles::TempDir;
using testfiles::WithFileSizeLimit;

// The host named name as the host list read it from the file at path.
struct Read {
    std::size_t line;
    std::string bytes;
};

std::optional<Read> Find(const std::string& path, const std::string& name)
{
    Config config;
    config.AppendList(path.c_str());
    for (int i = 0; i < config.Count(); ++i) {
        if (config.Host(i).name == name)
            return Read{config.LineNumberOf(i), config.LineOf(i)};
    }
    return std::nullopt;
}

struct EditCase {
    const char* what;
    std::string before;
    const char* name;             // the host changed: the last one of that name
    std::optional<t_host> edited; // nullopt: deleted
    std::string after;
};

class Edit : public ::testing::TestWithParam<EditCase> {};

TEST_P(Edit, ChangesOnlyTheChosenLine)
{
    const EditCase& c = GetParam();
    TempDir dir;
    const std::string file = dir / "user-hosts";
    Overwrite(file, c.before);
    // The last host of the name: where two lines are alike, the one chosen goes.
    std::optional<Read> host;
    Config config;
    config.AppendList(file.c_str());
    for (int i = 0; i < config.Count(); ++i) {
        if (config.Host(i).name == c.name)
            host = Read{config.LineNumberOf(i), config.LineOf(i)};
    }
    ASSERT_TRUE(host) << c.name;
    const std::string why = c.edited ? hoststore::Replace(file.c_str(), host->line, host->bytes, *c.edited)
                                     : hoststore::Delete(file.c_str(), host->line, host->bytes);
    EXPECT_EQ(why, "");
    EXPECT_EQ(ReadFile(file), c.after);
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"user-hosts"}) << "nothing left beside it";
}

const t_host kNew{"new", "new.example", "2200", "me"};
const std::string kLong(300, 'x');

INSTANTIATE_TEST_SUITE_P(
    Files, Edit,
    ::testing::Values(
        EditCase{"EditKeepsCommentsBlankAndSkippedLines",
                 "# mine\n\n" + kLong + "\nweb;gw;22;ops\nnot a host\n\xff\xfe;x\nnas;n;;;\n", "web", kNew,
                 "# mine\n\n" + kLong + "\nnew;new.example;2200;me\nnot a host\n\xff\xfe;x\nnas;n;;;\n"},
        EditCase{"EditKeepsCrLf", "web;gw;22;ops\r\nnas;n;;;\r\n", "web", kNew,
                 "new;new.example;2200;me\r\nnas;n;;;\r\n"},
        EditCase{"EditLastLineWithoutLf", "web;gw;22;ops\nnas;n;;;", "nas", kNew,
                 "web;gw;22;ops\nnew;new.example;2200;me"},
        EditCase{"EditLastCrLfLineWithoutLf", "web;gw;22;ops\r\nnas;n;;;\r", "nas", kNew,
                 "web;gw;22;ops\r\nnew;new.example;2200;me\r"},
        EditCase{"EditTrimsAndKeepsAnEmptyUserAField", "web;gw;22;ops\n", "web",
                 t_host{"  db ", " db.example", "", ""}, "db;db.example;;;\n"},
        EditCase{"EditTheSecondOfTwoAlike", "web;gw;22;ops\nweb;gw;22;ops\n", "web", kNew,
                 "web;gw;22;ops\nnew;new.example;2200;me\n"},
        EditCase{"EditALineWithATrailingSeparator", "a;b;c;d\nweb;gw;22;ops;\n", "web", kNew,
                 "a;b;c;d\nnew;new.example;2200;me\n"},
        EditCase{"DeleteInTheMiddle", "# mine\nweb;gw;22;ops\n\nnas;n;;;\n", "web", std::nullopt,
                 "# mine\n\nnas;n;;;\n"},
        EditCase{"DeleteKeepsCrLf", "web;gw;22;ops\r\nnas;n;;;\r\n", "web", std::nullopt, "nas;n;;;\r\n"},
        EditCase{"DeleteTheOnlyLine", "web;gw;22;ops\n", "web", std::nullopt, ""},
        EditCase{"DeleteTheOnlyLineWithoutLf", "web;gw;22;ops", "web", std::nullopt, ""},
        EditCase{"DeleteTheLastLineKeepsTheFinalLf", "a;b;c;d\nweb;gw;22;ops\n", "web", std::nullopt,
                 "a;b;c;d\n"},
        // The line before keeps its line end: only the host's own bytes go.
        EditCase{"DeleteTheLastLineWithoutLfKeepsTheLfBefore", "a;b;c;d\nweb;gw;22;ops", "web", std::nullopt,
                 "a;b;c;d\n"},
        EditCase{"DeleteTheLastLineWithoutLfKeepsTheCrLfBefore", "a;b;c;d\r\nlast;h;;;", "last",
                 std::nullopt, "a;b;c;d\r\n"},
        EditCase{"DeleteKeepsBytesThatAreNotUtf8", "\xc3(;x\nweb;gw;22;ops\n\xe2\x82;y\n", "web",
                 std::nullopt, "\xc3(;x\n\xe2\x82;y\n"},
        EditCase{"DeleteTheSecondOfTwoAlike", "web;gw;22;ops\nweb;gw;22;ops\nz;z;z;z\n", "web",
                 std::nullopt, "web;gw;22;ops\nz;z;z;z\n"}),
    [](const auto& info) { return info.param.what; });

// What Replace refuses leaves the file as it was and nothing beside it.
class Refusal : public ::testing::Test {
protected:
    void SetUp() override { Overwrite(file_, kBefore); }

    std::string EditWeb(const std::function<void()>& beforeCheck = {})
    {
        return safewrite::Replace(
            file_.c_str(),
            [](const std::string& old, std::string&) { return old + "new;n;22;u\n"; }, nullptr,
            beforeCheck);
    }

    void ExpectNothingBeside(const std::set<std::string>& names = {"hosts"})
    {
        EXPECT_EQ(Names(dir_.path()), names);
    }

    static constexpr const char* kBefore = "web;gw;22;ops\nnas;n;;;\n";
    TempDir dir_;
    std::string file_ = dir_ / "hosts";
};

TEST_F(Refusal, TheLineChangedSinceItWasRead)
{
    const std::optional<Read> web = Find(file_, "web");
    ASSERT_TRUE(web);
    Overwrite(file_, "web;gw;2222;ops\nnas;n;;;\n");
    EXPECT_EQ(hoststore::Replace(file_.c_str(), web->line, web->bytes, kNew), safewrite::CHANGED);
    EXPECT_EQ(hoststore::Delete(file_.c_str(), web->line, web->bytes), safewrite::CHANGED);
    EXPECT_EQ(ReadFile(file_), "web;gw;2222;ops\nnas;n;;;\n");
    // The same line moved down by one is not the line that was read.
    Overwrite(file_, "# new\nweb;gw;22;ops\nnas;n;;;\n");
    EXPECT_EQ(hoststore::Delete(file_.c_str(), web->line, web->bytes), safewrite::CHANGED);
    EXPECT_EQ(ReadFile(file_), "# new\nweb;gw;22;ops\nnas;n;;;\n");
    // A file cut short has no such line at all.
    Overwrite(file_, "web;gw;22;ops");
    EXPECT_EQ(hoststore::Delete(file_.c_str(), 1, "nas;n;;;"), safewrite::CHANGED);
    ExpectNothingBeside();
}

TEST_F(Refusal, AChangeOfTheSameSizeWithinTheSameSecond)
{
    const std::string other = "web;gw;33;ops\nnas;n;;;\n";
    ASSERT_EQ(other.size(), std::string(kBefore).size());
    struct stat st;
    ASSERT_EQ(stat(file_.c_str(), &st), 0);
    const std::string why = EditWeb([&] {
        // Written in place, and its time put back as it was: only the
        // bytes tell.
        const int fd = open(file_.c_str(), O_WRONLY);
        ASSERT_EQ(pwrite(fd, other.data(), other.size(), 0), ssize_t(other.size()));
        close(fd);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        utimensat(AT_FDCWD, file_.c_str(), times, 0);
    });
    EXPECT_EQ(why, safewrite::CHANGED);
    EXPECT_EQ(ReadFile(file_), other);
    ExpectNothingBeside();
}

TEST_F(Refusal, AChangeOfAnotherSize)
{
    const std::string why = EditWeb([&] {
        const int fd = open(file_.c_str(), O_WRONLY | O_APPEND);
        ASSERT_EQ(write(fd, "z;z;z;z\n", 8), 8);
        close(fd);
    });
    EXPECT_EQ(why, safewrite::CHANGED);
    EXPECT_EQ(ReadFile(file_), std::string(kBefore) + "z;z;z;z\n");
    ExpectNothingBeside();
}

TEST_F(Refusal, AFileReplacedMeanwhile)
{
    const std::string why = EditWeb([&] {
        Overwrite(dir_ / "other", kBefore);
        rename((dir_ / "other").c_str(), file_.c_str());
    });
    EXPECT_EQ(why, safewrite::CHANGED);
    EXPECT_EQ(ReadFile(file_), kBefore);
    ExpectNothingBeside();
}

TEST_F(Refusal, AHardLink)
{
    ASSERT_EQ(link(file_.c_str(), (dir_ / "second").c_str()), 0);
    EXPECT_EQ(EditWeb(), "Not saved: the file has other hard links");
    EXPECT_EQ(ReadFile(file_), kBefore);
    struct stat st;
    ASSERT_EQ(stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 2u) << "still the one file under both names";
    ExpectNothingBeside({"hosts", "second"});
}

TEST_F(Refusal, AFolderThatTakesNoNewFile)
{
    // The file may be written, its folder may not.
    chmod(file_.c_str(), 0666);
    testfiles::AsUnprivileged(dir_.path(), 0555, [&] {
        return EditWeb() == "Not saved: its folder takes no new file: Permission denied";
    });
    chmod(dir_.path().c_str(), 0755);
    EXPECT_EQ(ReadFile(file_), kBefore);
    ExpectNothingBeside();
}

TEST_F(Refusal, AFileTheUserMayNotWrite)
{
    // Its folder takes a new file, but the file itself is read-only: as
    // adding a host to it is refused, so are editing and deleting.
    chmod(file_.c_str(), 0444);
    // The folder is the unprivileged user's: one that others may write is
    // refused before the file is even tried.
    ASSERT_EQ(chown(dir_.path().c_str(), 65534, 65534), 0);
    testfiles::AsUnprivileged(dir_.path(), 0755, [&] {
        const std::string edited = hoststore::Replace(file_.c_str(), 0, "web;gw;22;ops", kNew);
        const std::string deleted = hoststore::Delete(file_.c_str(), 0, "web;gw;22;ops");
        const std::string added = hoststore::Save(file_.c_str(), kNew);
        std::fprintf(stderr, "edit: %s; delete: %s; add: %s\n", edited.c_str(), deleted.c_str(), added.c_str());
        return edited == "Not saved: Permission denied" && deleted == edited && added == edited;
    });
    chmod(dir_.path().c_str(), 0755);
    EXPECT_EQ(ReadFile(file_), kBefore);
    ExpectNothingBeside();
}

// A link stays a link, followed from its own folder, and the file it leads
// to keeps its mode.
TEST(Replace, ReplacesTheFileALinkLeadsTo)
{
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "real").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "links").c_str(), 0755), 0);
    Overwrite(dir / "real/hosts", "web;gw;22;ops\n", 0640);
    ASSERT_EQ(symlink("../real/hosts", (dir / "links/hosts").c_str()), 0);
    const std::string link = dir / "links/hosts";
    const std::optional<Read> web = Find(link, "web");
    ASSERT_TRUE(web);
    EXPECT_EQ(hoststore::Replace(link.c_str(), web->line, web->bytes, kNew), "");

    char target[256] = {};
    ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "../real/hosts");
    EXPECT_EQ(ReadFile(dir / "real/hosts"), "new;new.example;2200;me\n");
    struct stat st;
    ASSERT_EQ(stat((dir / "real/hosts").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(dir / "real"), std::set<std::string>{"hosts"});
    EXPECT_EQ(Names(dir / "links"), std::set<std::string>{"hosts"});
}

// A POSIX ACL as the kernel keeps it in system.posix_acl_access: a version,
// then tag, permissions and id for each entry, in the order of the tags.
struct AclEntry {
    std::uint16_t tag;
    std::uint16_t perm;
    std::uint32_t id;
};
constexpr std::uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
constexpr std::uint32_t kNoId = 0xffffffff;

std::string Acl(std::initializer_list<AclEntry> entries)
{
    const std::uint32_t version = 2;
    std::string out(reinterpret_cast<const char*>(&version), sizeof version);
    for (const AclEntry& e : entries) {
        out.append(reinterpret_cast<const char*>(&e.tag), sizeof e.tag);
        out.append(reinterpret_cast<const char*>(&e.perm), sizeof e.perm);
        out.append(reinterpret_cast<const char*>(&e.id), sizeof e.id);
    }
    return out;
}

// The value of an extended attribute, or nullopt.
std::optional<std::string> Attribute(const std::string& path, const char* name)
{
    char buf[4096];
    const ssize_t n = getxattr(path.c_str(), name, buf, sizeof buf);
    if (n < 0)
        return std::nullopt;
    return std::string(buf, static_cast<std::size_t>(n));
}

// Read-write for the owner and for one more user alone; the group bits of
// the mode (rw) are the mask, not what the group may do (nothing).
const std::string kReviewAcl = Acl({{kUserObj, 6, kNoId}, {kUser, 6, 1234}, {kGroupObj, 0, kNoId},
                                    {kMask, 6, kNoId}, {kOther, 0, kNoId}});

// Editing and deleting keep the file's ACL and its other extended
// attributes: without the ACL, its group would get the mask's rights.
TEST(Attributes, AnAclAndOtherAttributesStay)
{
    TempDir dir;
    const std::string file = dir / "hosts";
    Overwrite(file, "web;gw;22;ops\nnas;n;;;\n", 0600);
    if (setxattr(file.c_str(), "system.posix_acl_access", kReviewAcl.data(), kReviewAcl.size(), 0) != 0)
        GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
    ASSERT_EQ(setxattr(file.c_str(), "user.review", "pending", 7, 0), 0) << std::strerror(errno);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    ASSERT_EQ(st.st_mode & 07777, 0660u) << "the mask shows as the group bits";

    EXPECT_EQ(hoststore::Replace(file.c_str(), 0, "web;gw;22;ops", kNew), "");
    EXPECT_EQ(hoststore::Delete(file.c_str(), 1, "nas;n;;;"), "");
    EXPECT_EQ(ReadFile(file), "new;new.example;2200;me\n");
    EXPECT_EQ(Attribute(file, "system.posix_acl_access"), kReviewAcl);
    EXPECT_EQ(Attribute(file, "user.review"), "pending");
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"hosts"});
}

// A new file takes an ACL from its folder's default one; the file it
// replaces had none, and neither has the file after the change.
TEST(Attributes, NoAclFromTheFolderWhereTheFileHadNone)
{
    TempDir dir;
    const std::string folderAcl = Acl({{kUserObj, 7, kNoId}, {kUser, 6, 1234}, {kGroupObj, 0, kNoId},
                                       {kMask, 6, kNoId}, {kOther, 0, kNoId}});
    const std::string file = dir / "hosts";
    Overwrite(file, "web;gw;22;ops\n", 0600);
    if (setxattr(dir.path().c_str(), "system.posix_acl_default", folderAcl.data(), folderAcl.size(), 0) != 0)
        GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
    ASSERT_EQ(Attribute(file, "system.posix_acl_access"), std::nullopt);

    EXPECT_EQ(hoststore::Replace(file.c_str(), 0, "web;gw;22;ops", kNew), "");
    EXPECT_EQ(ReadFile(file), "new;new.example;2200;me\n");
    EXPECT_EQ(Attribute(file, "system.posix_acl_access"), std::nullopt);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// An attribute that the new file cannot be given stops the change: here
// one that only root may set, on a file that another user edits.
TEST(Attributes, OneThatCannotBeCopiedRefuses)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to set the attribute";
    TempDir dir;
    const std::string file = dir / "hosts";
    const std::string before = "web;gw;22;ops\n";
    Overwrite(file, before, 0666);
    if (setxattr(file.c_str(), "security.gatewrangler-test", "x", 1, 0) != 0)
        GTEST_SKIP() << "no security attributes here: " << std::strerror(errno);
    ASSERT_EQ(chown(dir.path().c_str(), 65534, 65534), 0);
    testfiles::AsUnprivileged(dir.path(), 0755, [&] {
        const std::string why = hoststore::Replace(file.c_str(), 0, "web;gw;22;ops", kNew);
        std::fprintf(stderr, "edit: %s\n", why.c_str());
        return why == "Not saved: its attributes cannot be copied: Operation not permitted";
    });
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_EQ(Attribute(file, "security.gatewrangler-test"), "x");
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"hosts"});
}

// Root editing another user's file leaves it that user's, in its group.
TEST(Replace, KeepsTheOwnerAndTheGroup)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give the file away";
    TempDir dir;
    const std::string file = dir / "hosts";
    Overwrite(file, "web;gw;22;ops\n", 0640);
    ASSERT_EQ(chown(file.c_str(), 1234, 5678), 0);
    EXPECT_EQ(hoststore::Replace(file.c_str(), 0, "web;gw;22;ops", kNew), "");
    EXPECT_EQ(ReadFile(file), "new;new.example;2200;me\n");
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A write that fails, here at the file size limit, leaves the file byte for
// byte as it was and no new file behind.
TEST(Replace, AFailedWriteLeavesTheFileAsItWas)
{
    TempDir dir;
    const std::string file = dir / "hosts";
    const std::string before = "web;gw;22;ops\n";
    Overwrite(file, before);
    WithFileSizeLimit(before.size() + 4, [&] {
        return safewrite::Replace(file.c_str(), [](const std::string& old, std::string&) { return old + old; }) ==
               "Not saved: File too large";
    });
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"hosts"});
}

// A signal that would end the program during the save waits until the file
// is whole and the new file is gone or in its place.
class SignalDuringSave : public ::testing::TestWithParam<int> {};

TEST_P(SignalDuringSave, LeavesNoNewFileBehind)
{
    TempDir dir;
    const std::string file = dir / "hosts";
    Overwrite(file, "web;gw;22;ops\n");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    const int sig = GetParam();
    if (pid == 0) {
        signal(sig, SIG_DFL);
        safewrite::Replace(
            file.c_str(), [](const std::string& old, std::string&) { return old + "nas;n;;;\n"; }, nullptr,
            [sig] { raise(sig); });
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the signal ended the program once the save was over";
    EXPECT_EQ(WTERMSIG(status), GetParam());
    EXPECT_EQ(ReadFile(file), "web;gw;22;ops\nnas;n;;;\n");
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"hosts"});
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringSave, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// Another program that holds the file's lock keeps a save waiting until it
// lets go: then the save sees what that program wrote, and keeps it.
TEST(Lock, ASaveWaitsForTheLockAndKeepsWhatTheHolderWrote)
{
    TempDir dir;
    const std::string file = dir / "hosts";
    Overwrite(file, "web;gw;22;ops\n");
    const std::optional<Read> web = Find(file, "web");
    ASSERT_TRUE(web);

    const int holder = open(file.c_str(), O_RDWR | O_APPEND);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    // The holder writes once the save has found the lock held.
    int waits = calls::LockWaits();
    std::thread other([&] {
        EXPECT_TRUE(calls::WaitForLockWait(waits));
        ASSERT_EQ(write(holder, "z;z;z;z\n", 8), 8);
        flock(holder, LOCK_UN);
        close(holder);
    });
    EXPECT_EQ(hoststore::Replace(file.c_str(), web->line, web->bytes, kNew), "");
    other.join();
    EXPECT_EQ(ReadFile(file), "new;new.example;2200;me\nz;z;z;z\n");

    // The append waits for the same lock.
    const int again = open(file.c_str(), O_RDWR | O_APPEND);
    ASSERT_EQ(flock(again, LOCK_EX), 0);
    waits = calls::LockWaits();
    std::thread second([&] {
        EXPECT_TRUE(calls::WaitForLockWait(waits));
        ASSERT_EQ(write(again, "y;y;y;y\n", 8), 8);
        flock(again, LOCK_UN);
        close(again);
    });
    EXPECT_EQ(hoststore::Save(file.c_str(), t_host{"a", "a.example", "", ""}), "");
    second.join();
    EXPECT_EQ(ReadFile(file), "new;new.example;2200;me\nz;z;z;z\ny;y;y;y\na;a.example;;;\n");
}

TEST(Lock, AHolderThatNeverLetsGoIsNamed)
{
    ShortLockWait wait(200);
    TempDir dir;
    const std::string file = dir / "hosts";
    Overwrite(file, "web;gw;22;ops\n");
    const int holder = open(file.c_str(), O_RDONLY);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    EXPECT_EQ(hoststore::Delete(file.c_str(), 0, "web;gw;22;ops"),
              "Not saved: the file is locked by another program");
    close(holder);
    EXPECT_EQ(ReadFile(file), "web;gw;22;ops\n");
}

// A file that does not exist yet is made when asked, with the mode asked for.
TEST(Replace, MakesAMissingFileWhenAsked)
{
    TempDir dir;
    const std::string file = dir / "history";
    auto add = [](const std::string& old, std::string&) { return old + "one\n"; };
    EXPECT_NE(safewrite::Replace(file.c_str(), add), "");
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{});
    const safewrite::t_own own{0600};
    EXPECT_EQ(safewrite::Replace(file.c_str(), add, &own), "");
    EXPECT_EQ(safewrite::Replace(file.c_str(), add, &own), "");
    EXPECT_EQ(ReadFile(file), "one\none\n");
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

} // namespace
