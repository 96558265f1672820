// Trust along the whole way to a file: the file, each link, each folder.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "config.h"
#include "files.h"
#include "trust.h"

using testfiles::TempDir;

namespace {

// A user that is neither the one running the tests nor root.
constexpr uid_t kOther = 4242;

struct TrustCase {
    const char* what;
    trust::Use use;
    // Builds the files in dir and gives the path to judge.
    std::string (*make)(const TempDir& dir);
    // "" for trusted, or a text the reason must hold, with DIR for the folder.
    const char* why;
};

std::string Plain(const TempDir& d) { return d.Write("hosts", "a;b;22;c\n"); }

std::string InOpenFolder(const TempDir& d)
{
    const std::string f = d.Write("open/hosts", "a;b;22;c\n");
    chmod((d / "open").c_str(), 0777);
    return f;
}

std::string InStickyFolderOurs(const TempDir& d)
{
    const std::string f = d.Write("sticky/hosts", "a;b;22;c\n");
    chmod((d / "sticky").c_str(), 01777);
    return f;
}

std::string InStickyFolderTheirs(const TempDir& d)
{
    const std::string f = d.Write("sticky/hosts", "a;b;22;c\n");
    chmod((d / "sticky").c_str(), 01777);
    chown(f.c_str(), kOther, kOther);
    return f;
}

std::string TheirLinkToRootFile(const TempDir& d)
{
    const std::string f = d.Write("real", "a;b;22;c\n", 0444);
    const std::string link = d / "hosts";
    symlink(f.c_str(), link.c_str());
    lchown(link.c_str(), kOther, kOther);
    return link;
}

std::string OurLinkInOpenFolder(const TempDir& d)
{
    const std::string f = d.Write("real", "a;b;22;c\n");
    mkdir((d / "open").c_str(), 0777);
    chmod((d / "open").c_str(), 0777);
    const std::string link = d / "open/hosts";
    symlink(f.c_str(), link.c_str());
    return link;
}

std::string OurLinkIntoOpenFolder(const TempDir& d)
{
    d.Write("open/real", "a;b;22;c\n");
    chmod((d / "open").c_str(), 0777);
    const std::string link = d / "hosts";
    symlink("open/real", link.c_str());
    return link;
}

std::string OurLinksChained(const TempDir& d)
{
    d.Write("sub/real", "a;b;22;c\n");
    symlink("sub/real", (d / "one").c_str());
    symlink("one", (d / "two").c_str());
    return d / "two";
}

std::string LinkToProc(const TempDir& d)
{
    const std::string link = d / "hosts";
    symlink("/proc/net/unix", link.c_str());
    return link;
}

std::string OpenAncestor(const TempDir& d)
{
    const std::string f = d.Write("open/deep/er/hosts", "a;b;22;c\n");
    chmod((d / "open").c_str(), 0777);
    return f;
}

std::string TheirFolder(const TempDir& d)
{
    const std::string f = d.Write("theirs/hosts", "a;b;22;c\n");
    chown((d / "theirs").c_str(), kOther, kOther);
    return f;
}

std::string WritableFile(const TempDir& d) { return d.Write("hosts", "a;b;22;c\n", 0666); }

std::string MissingInSafeFolder(const TempDir& d) { return d / "new-hosts"; }

std::string MissingInOpenFolder(const TempDir& d)
{
    mkdir((d / "open").c_str(), 0777);
    chmod((d / "open").c_str(), 0777);
    return d / "open/new-hosts";
}

std::string TheirDanglingLink(const TempDir& d)
{
    const std::string link = d / "hosts";
    symlink((d / "bashrc").c_str(), link.c_str());
    lchown(link.c_str(), kOther, kOther);
    return link;
}

std::string Relative(const TempDir& d)
{
    InOpenFolder(d);
    chdir(d.path().c_str());
    return "open/../open/./hosts";
}

const TrustCase kCases[] = {
    {"a plain file of ours", trust::Use::READ, Plain, ""},
    {"a folder others may write", trust::Use::READ, InOpenFolder, "the folder \"DIR/open\" may be written by others"},
    {"our file in a sticky folder", trust::Use::READ, InStickyFolderOurs, ""},
    {"their file in a sticky folder", trust::Use::READ, InStickyFolderTheirs, "another user's entry in the folder \"DIR/sticky\""},
    {"their link to a file of root", trust::Use::READ, TheirLinkToRootFile,
     "the link \"DIR/hosts\" belongs to another user"},
    {"our link in a folder others may write", trust::Use::READ, OurLinkInOpenFolder,
     "the folder \"DIR/open\" may be written by others"},
    {"our link into a folder others may write", trust::Use::READ, OurLinkIntoOpenFolder,
     "the folder \"DIR/open\" may be written by others"},
    {"our links, one to the next", trust::Use::READ, OurLinksChained, ""},
    {"a link to a file of proc", trust::Use::READ, LinkToProc, "lies on a pseudo file system"},
    {"a folder further up that others may write", trust::Use::READ, OpenAncestor,
     "the folder \"DIR/open\" may be written by others"},
    {"a folder of another user", trust::Use::READ, TheirFolder, "the folder \"DIR/theirs\" belongs to another user"},
    {"a file others may write", trust::Use::READ, WritableFile, "the file \"DIR/hosts\" may be written by others"},
    {"a relative path through ..", trust::Use::READ, Relative, "the folder \"DIR/open\" may be written by others"},
    {"writing: a file others may write is the user's choice", trust::Use::WRITE, WritableFile, ""},
    {"writing: a new file in a folder of ours", trust::Use::WRITE, MissingInSafeFolder, ""},
    {"writing: a new file in a folder others may write", trust::Use::WRITE, MissingInOpenFolder,
     "the folder \"DIR/open\" may be written by others"},
    {"writing: their link that leads nowhere yet", trust::Use::WRITE, TheirDanglingLink,
     "the link \"DIR/hosts\" belongs to another user"},
    {"writing: their link to a file of ours", trust::Use::WRITE, TheirLinkToRootFile,
     "the link \"DIR/hosts\" belongs to another user"},
    {"writing: our link in a folder others may write", trust::Use::WRITE, OurLinkInOpenFolder,
     "the folder \"DIR/open\" may be written by others"},
};

std::string WithDir(std::string text, const std::string& dir)
{
    const std::size_t at = text.find("DIR");
    if (at != std::string::npos)
        text.replace(at, 3, dir);
    return text;
}

} // namespace

TEST(TrustAlongThePath, EachCase)
{
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    for (const TrustCase& c : kCases) {
        TempDir dir;
        const std::string path = c.make(dir);
        const trust::t_judged judged = trust::Judge(path.c_str(), c.use);
        chdir(cwd);
        if (!*c.why)
            EXPECT_EQ(judged.why, "") << c.what;
        else
            EXPECT_NE(judged.why.find(WithDir(c.why, dir.path())), std::string::npos)
                << c.what << ": " << judged.why;
    }
}

// What a reader opened is what was judged: the file at the end of the way.
TEST(TrustAlongThePath, TheFileFoundIsTheOneAtTheEnd)
{
    TempDir dir;
    const std::string path = OurLinksChained(dir);
    const trust::t_judged judged = trust::Judge(path.c_str(), trust::Use::READ);
    struct stat st{};
    ASSERT_EQ(stat((dir / "sub/real").c_str(), &st), 0);
    EXPECT_TRUE(judged.found);
    EXPECT_EQ(judged.st.st_ino, st.st_ino);
}

// A host file reached by another user's link, or on a pseudo file system,
// gives no option words, and the refusal says which link made it so.
TEST(TrustAlongThePath, AHostFileThroughTheirLinkGivesNoOptions)
{
    TempDir dir;
    const std::string real = dir.Write("real", "opt;x;-oProxyCommand=touch${IFS}pwned;u\n", 0444);
    const std::string link = dir / "hosts";
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), kOther, kOther), 0);
    Config config;
    config.Initialize(link.c_str());
    ASSERT_EQ(config.Count(), 1);
    const std::string why = config.Refusal(0);
    EXPECT_NE(why.find("the link \"" + link + "\" belongs to another user"), std::string::npos) << why;

    // The same file through a link of ours in a folder of ours is trusted.
    const std::string ours = dir / "ours";
    ASSERT_EQ(symlink(real.c_str(), ours.c_str()), 0);
    Config trusted;
    trusted.Initialize(ours.c_str());
    ASSERT_EQ(trusted.Count(), 1);
    EXPECT_EQ(trusted.Refusal(0), "");
}

// /proc/net/unix is root's and mode 0444, but any user names its lines.
TEST(TrustAlongThePath, AFileOfProcIsNeverTrusted)
{
    const trust::t_judged judged = trust::Judge("/proc/net/unix", trust::Use::READ);
    EXPECT_NE(judged.why.find("pseudo file system"), std::string::npos) << judged.why;
    EXPECT_NE(trust::Judge("/sys/kernel/mm/transparent_hugepage/enabled", trust::Use::READ).why, "");
}

#include "history.h"
#include "hoststore.h"

// a, e and d never write through another user's link, nor into a folder
// that others may write, and say which one: the file it led to keeps its
// bytes. The user's own link keeps working.
TEST(TrustAlongThePath, NoWriteThroughTheirLinkOrAnOpenFolder)
{
    const t_host kNew{"new", "new.example", "2200", "me"};
    const std::string kBashrc = "alias ls='ls -F'\nweb;gw;22;ops\n";
    struct Case {
        const char* what;
        // Makes the user host file's path in dir; target is the file it leads to.
        std::string (*make)(const TempDir& dir, const std::string& target);
        const char* why; // with DIR, or "" when writing is fine
    } cases[] = {
        {"their link in a shared folder",
         [](const TempDir& d, const std::string& target) {
             mkdir((d / "shared").c_str(), 0755);
             const std::string link = d / "shared/victim-hosts";
             symlink(target.c_str(), link.c_str());
             lchown(link.c_str(), kOther, kOther);
             return link;
         },
         "Not saved: the link \"DIR/shared/victim-hosts\" belongs to another user"},
        {"our link in a folder others may write",
         [](const TempDir& d, const std::string& target) {
             mkdir((d / "shared").c_str(), 0777);
             chmod((d / "shared").c_str(), 0777);
             const std::string link = d / "shared/victim-hosts";
             symlink(target.c_str(), link.c_str());
             return link;
         },
         "Not saved: the folder \"DIR/shared\" may be written by others"},
        {"our own link",
         [](const TempDir& d, const std::string& target) {
             const std::string link = d / "hosts";
             symlink(target.c_str(), link.c_str());
             return link;
         },
         ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string bashrc = dir.Write("home/.bashrc", kBashrc);
        const std::string path = c.make(dir, bashrc);
        const std::string why = WithDir(c.why, dir.path());
        EXPECT_EQ(hoststore::Save(path.c_str(), kNew), why) << c.what << ": a";
        if (!*c.why) {
            EXPECT_EQ(testfiles::ReadFile(bashrc), kBashrc + "new;new.example;2200;me\n") << c.what;
            continue;
        }
        EXPECT_EQ(hoststore::Replace(path.c_str(), 1, "web;gw;22;ops", kNew), why) << c.what << ": e";
        EXPECT_EQ(hoststore::Delete(path.c_str(), 1, "web;gw;22;ops"), why) << c.what << ": d";
        EXPECT_EQ(testfiles::ReadFile(bashrc), kBashrc) << c.what;
        struct stat st{};
        EXPECT_EQ(lstat(path.c_str(), &st), 0) << c.what << ": the link stays";
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.what;
    }
}

// The history keeps to the same rule for every folder up the way: one
// further up that others may write lets them swap the history's folder.
TEST(TrustAlongThePath, NoHistoryUnderAFolderOthersMayWrite)
{
    TempDir dir;
    mkdir((dir / "open").c_str(), 0777);
    chmod((dir / "open").c_str(), 0777);
    mkdir((dir / "open/state").c_str(), 0700);
    History h(dir / "open/state/history");
    EXPECT_EQ(h.Add("/hosts", "db;db;22;pg", 20),
              "History not saved: the folder \"" + dir.path() + "/open\" may be written by others");
    EXPECT_EQ(testfiles::Names(dir / "open/state"), std::set<std::string>{});
}
