// What --reuse decides before anything starts: the socket's name as the
// client gives it, the folder, whether it can be trusted, and which hosts
// share.
#include "reuseplan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "files.h"
#include "sha1.h"
#include "sshconfig.h"

namespace {

using testfiles::TempDir;

TEST(ReuseHash, IsSha1AsTheClientNamesItsSockets)
{
    EXPECT_EQ(sha1::Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(sha1::Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Two blocks: the padding spills over.
    EXPECT_EQ(sha1::Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    // 1000 bytes are 15 full blocks of 64 and 40 bytes more. With the padding byte and the 8-byte
    // length those make 49, so they fit one last block.
    EXPECT_EQ(sha1::Hex(std::string(1000, 'a')), "291e9a6c66994949b57ba5e650361e98fc36b1ba");
    // What OpenSSH 9.2 named the socket of root@127.0.0.1:42931 from a host "vm".
    EXPECT_EQ(reuse::ConnectionHash("vm", "127.0.0.1", "42931", "root"), "e2212e6b1221545b69e98b0b3b4b1894f3a7aafb");
    // A socket's name is exactly 40 lowercase hex digits: a suffix after them or capitals make it
    // some other file.
    EXPECT_TRUE(reuse::HashName("e2212e6b1221545b69e98b0b3b4b1894f3a7aafb"));
    EXPECT_FALSE(reuse::HashName("e2212e6b1221545b69e98b0b3b4b1894f3a7aafb.x1y2"));
    EXPECT_FALSE(reuse::HashName("E2212E6B1221545B69E98B0B3B4B1894F3A7AAFB"));
}

struct FolderCase {
    const char* name;
    // nullptr stands for a variable that isn't set. An empty one is treated the same, as
    // EmptyRuntime shows.
    const char* runtime;
    std::string state;
    std::string want;
    bool said; // the fallback says why
};

class ReuseFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ReuseFolder, IsTheRuntimeFoldersElseTheStateFoldersElseAShortOne)
{
    const FolderCase& c = GetParam();
    std::string why;
    // 1000 is the user id, which ends the name of the short folder under /tmp and so keeps users
    // apart there.
    EXPECT_EQ(reuse::ChooseFolder(c.runtime, c.state, 1000, &why), c.want);
    // A reason is given only when a folder was offered and turned down. With neither folder
    // offered, as in "Nothing", the short one is taken without a word.
    EXPECT_EQ(!why.empty(), c.said) << why;
    EXPECT_LE(c.want.size(), reuse::MAX_FOLDER);
}

// 46 bytes, and 54 once "/sockets" is added, which is more than MAX_FOLDER allows.
const std::string kLong = "/home/" + std::string(40, 'x');

// The runtime folder gets "/gatewrangler" appended, the state folder "/sockets". The two cases at
// the limit count the whole path: a slash, MAX_FOLDER - 9 letters and the 8 bytes of "/sockets"
// make exactly MAX_FOLDER, and one letter more falls back to /tmp. A percent sign is turned down
// because the ssh client would expand it in ControlPath.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReuseFolder,
    ::testing::Values(
        FolderCase{"Runtime", "/run/user/1000", "/home/u/.local/state/gatewrangler", "/run/user/1000/gatewrangler", false},
        FolderCase{"NoRuntime", nullptr, "/home/u/.local/state/gatewrangler",
                   "/home/u/.local/state/gatewrangler/sockets", false},
        FolderCase{"EmptyRuntime", "", "/h/s", "/h/s/sockets", false},
        FolderCase{"TooLong", nullptr, kLong, "/tmp/gatewrangler-1000", true},
        FolderCase{"ExactlyLongEnough", nullptr, "/" + std::string(reuse::MAX_FOLDER - 9, 'y'),
                   "/" + std::string(reuse::MAX_FOLDER - 9, 'y') + "/sockets", false},
        FolderCase{"OneByteTooLong", nullptr, "/" + std::string(reuse::MAX_FOLDER - 8, 'y'), "/tmp/gatewrangler-1000",
                   true},
        FolderCase{"ATokenOfTheClients", "/run/%d", "", "/tmp/gatewrangler-1000", true},
        FolderCase{"ABlank", "/run/my user", "", "/tmp/gatewrangler-1000", true},
        FolderCase{"Relative", "run", "", "/tmp/gatewrangler-1000", true},
        FolderCase{"Nothing", nullptr, "", "/tmp/gatewrangler-1000", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The socket folder and the folders on its way, as the history's folder is
// judged: a link, another user's or one others may write is refused.
TEST(ReuseDistrust, JudgesTheWholeWay)
{
    TempDir dir;
    const std::string ok = dir / "ok";
    mkdir(ok.c_str(), 0700);
    EXPECT_EQ(reuse::Distrust(ok), "");

    const std::string open = dir / "open";
    mkdir(open.c_str(), 0700);
    // mkdir's mode is cut by the umask, so the group's write bit is set separately: under a umask
    // of 022, asking mkdir for 0770 would give 0750.
    chmod(open.c_str(), 0770);
    EXPECT_EQ(reuse::Distrust(open), "others may write " + open);

    const std::string link = dir / "link";
    // The link leads to the folder accepted above, so what is refused here is the link itself.
    symlink(ok.c_str(), link.c_str());
    EXPECT_EQ(reuse::Distrust(link), link + " is a link");

    const std::string theirs = dir / "theirs";
    mkdir(theirs.c_str(), 0700);
    // Giving a folder away needs root, so the test stops here for any other user.
    ASSERT_EQ(chown(theirs.c_str(), 4242, 4242), 0);
    EXPECT_EQ(reuse::Distrust(theirs), theirs + " belongs to another user");

    // Under a folder others may write, without the sticky bit.
    const std::string shared = dir / "shared";
    mkdir(shared.c_str(), 0700);
    chmod(shared.c_str(), 0777);
    const std::string under = shared + "/mine";
    mkdir(under.c_str(), 0700);
    // "mine" itself is 0700. The message names the parent, since whoever may write there could
    // rename "mine" and put another folder in its place.
    EXPECT_EQ(reuse::Distrust(under), "others may write " + shared);
    // With it, as /tmp, it will do.
    chmod(shared.c_str(), 01777);
    // The sticky bit lets only an entry's owner, the folder's owner or root rename or remove it,
    // so others can't swap "mine".
    EXPECT_EQ(reuse::Distrust(under), "");

    // A link on the way is judged where it leads.
    const std::string way = dir / "way";
    symlink(shared.c_str(), way.c_str());
    // This also takes the sticky bit off again. The refusal then names the folder the link leads
    // to, not the link: only as the last part of the path is a link refused for being one.
    chmod(shared.c_str(), 0777);
    EXPECT_EQ(reuse::Distrust(way + "/mine"), "others may write " + shared);

    // Only some refusal is asked for; its wording is left open.
    EXPECT_NE(reuse::Distrust(dir / "missing"), "");
    EXPECT_EQ(reuse::Distrust("relative"), "relative is no absolute path");
}

TEST(ReuseOptions, NameTheFolderAndTheClientsOwnToken)
{
    // Each option is two separate arguments, as for an argument list without a shell. %C stays as
    // it is for the client to replace with its hash of the connection, so one folder serves all
    // hosts.
    EXPECT_EQ(reuse::Options("/run/user/0/gatewrangler"),
              (std::vector<std::string>{"-o", "ControlMaster=auto", "-o", "ControlPath=/run/user/0/gatewrangler/%C",
                                        "-o", "ControlPersist=10m"}));
}

// The user's own sharing and forwards, as the configuration reader finds
// them for a host, each keep the launcher's options away.
struct JudgeCase {
    const char* name;
    std::string config;
    bool reuse;
    // Empty when the connection may be shared, otherwise the whole sentence for the user.
    std::string why;
};

class ReuseJudge : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(ReuseJudge, LeavesTheUsersOwnSettingsAndForwardsAlone)
{
    const JudgeCase& c = GetParam();
    TempDir dir;
    const std::string file = dir.Write("config", c.config);
    // Each case asks about the host "web", so settings in a section for "db" must not count.
    const sshconfig::t_settings s = sshconfig::SettingsOf(sshconfig::OnlyFile(file), "web");
    const reuse::t_plan plan = reuse::Judge(s);
    EXPECT_EQ(plan.reuse, c.reuse);
    EXPECT_EQ(plan.why, c.why);
}

// The same text for local, remote and dynamic forwards, so the cases share it.
const std::string kForwards = "it has forwards, which would outlive the session on a shared connection";

// Any value of a sharing option counts as the user's own, even "ControlMaster no". Forwards count
// only if they take effect: ClearAllForwardings drops them, so reuse stays on. An undecided Match
// matters only when it holds sharing options or forwards, which is why ForwardAgent in one changes
// nothing. In the last case "Host db" ends the "Match all" section, so its forward belongs to db
// alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReuseJudge,
    ::testing::Values(
        JudgeCase{"Nothing", "Host web\n  HostName w.example\n", true, ""},
        JudgeCase{"ControlMaster", "Host web\n  ControlMaster no\n", false, "its own ControlMaster is kept"},
        JudgeCase{"ControlPathInAnyCase", "Host *\n  controlpath ~/.ssh/cm-%C\n", false, "its own ControlPath is kept"},
        JudgeCase{"ControlPersist", "Host web\n  ControlPersist=yes\n", false, "its own ControlPersist is kept"},
        JudgeCase{"ControlOfAnotherHost", "Host db\n  ControlMaster auto\nHost web\n  User u\n", true, ""},
        JudgeCase{"LocalForward", "Host web\n  LocalForward 8080 localhost:80\n", false, kForwards},
        JudgeCase{"RemoteForward", "Host web\n  RemoteForward 9000\n", false, kForwards},
        JudgeCase{"DynamicForward", "Host w*\n  DynamicForward 1080\n", false, kForwards},
        JudgeCase{"ForwardsCleared", "Host web\n  ClearAllForwardings yes\n  LocalForward 8080 localhost:80\n", true, ""},
        // Match is read as the client reads it; only what it cannot decide
        // without running a command counts as maybe.
        JudgeCase{"ControlInAMatch", "Host web\n  HostName w.example\nMatch host w.example\n  ControlPath /tmp/%C\n",
                  false, "its own ControlPath is kept"},
        JudgeCase{"ControlInAMatchOfAnotherHost", "Match host db\n  ControlPath /tmp/%C\n", true, ""},
        JudgeCase{"ForwardInAMatch", "Match all\n  LocalForward 8080 localhost:80\n", false, kForwards},
        JudgeCase{"ControlInAMatchExec", "Match exec true\n  ControlMaster auto\n", false,
                  "a Match section that is not decided here may set its sharing or forwards"},
        JudgeCase{"ForwardInAMatchExec", "Match exec true\n  DynamicForward 1080\n", false,
                  "a Match section that is not decided here may set its sharing or forwards"},
        JudgeCase{"AgentInAMatchExec", "Match exec true\n  ForwardAgent yes\n", true, ""},
        JudgeCase{"OtherThingsInAMatch", "Match all\n  User u\nHost web\n  ControlMaster=auto\n", false,
                  "its own ControlMaster is kept"},
        JudgeCase{"AHostAfterAMatch", "Match all\n  User u\nHost db\n  LocalForward 1 a:1\nHost web\n", true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
