// Include patterns expanded one folder at a time, within a pass's bounds.
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "files.h"
#include "linereader.h"
#include "pattern.h"
#include "sshconfig.h"

using testfiles::TempDir;

namespace {

// Holds pattern::Expand against the C library's glob on a small tree of files, then runs it into
// each of its bounds and checks the reason it gives. Tree lays out the files and Glob supplies the
// expected paths. Each Expand gets a t_pass made for it alone, because the pass carries the limits
// and the state of stopping, and one used up would cut the next pattern short. The last test
// reaches the same code through an Include in an ssh config.
std::vector<std::string> Glob(const std::string& pattern)
{
    glob_t found{};
    std::vector<std::string> out;
    if (glob(pattern.c_str(), GLOB_TILDE, nullptr, &found) == 0)
        out.assign(found.gl_pathv, found.gl_pathv + found.gl_pathc);
    globfree(&found);
    // glob sorts by the locale's rules, so its result is put into byte order before it is
    // compared.
    std::sort(out.begin(), out.end());
    return out;
}

void Tree(const TempDir& d)
{
    // Names that are easy to get wrong: a hidden file, a blank, and a real star and real brackets,
    // which the patterns reach with a backslash.
    for (const char* f : {"a/x.conf", "a/y.conf", "a/.hidden.conf", "b/x.conf", "b/z.txt", "c d/x.conf", "star*/x.conf",
                          "deep/1/2/3/x.conf", "q/ab", "q/ac", "q/b", "q/[x]"})
        d.Write(f, "Host h\n");
    // The target is relative to the link's own folder, so it leads to a in this tree wherever the
    // tree lies.
    symlink("a", (d / "link").c_str());
    symlink("nowhere", (d / "dangling").c_str());
}

bool stopNow = false;

} // namespace

// What glob(3) finds, a pattern finds too, in byte order.
TEST(Pattern, FindsWhatGlobFinds)
{
    TempDir dir;
    Tree(dir);
    const std::string d = dir.path();
    for (const std::string p : {"/*/x.conf", "/a/*.conf", "/*/*", "/?/x.conf", "/[ab]/*.conf", "/[!a]/*",
                                "/c d/*", "/star\\*/x.conf", "/star*/x.conf", "/deep/*/*/*/x.conf", "/link/*",
                                "/dangling", "/a/x.conf", "/missing/*", "/q/a?", "/q/\\[x]", "/*/.*.conf", "/a/*/x"}) {
        linereader::t_pass pass = linereader::Pass(linereader::MAX_FILE_BYTES);
        const pattern::t_expanded found = pattern::Expand(d + p, pass);
        EXPECT_EQ(found.paths, Glob(d + p)) << p;
        EXPECT_EQ(found.cut, "") << p;
    }
    // The tilde is looked up in HOME, so it must point at the tree first; the expected side uses
    // the full path.
    setenv("HOME", d.c_str(), 1);
    linereader::t_pass pass = linereader::Pass(linereader::MAX_FILE_BYTES);
    EXPECT_EQ(pattern::Expand("~/a/*.conf", pass).paths, Glob(d + "/a/*.conf"));
}

// Each bound ends it, says why, and keeps what it found so far.
TEST(Pattern, EndsAtEachBound)
{
    TempDir dir;
    Tree(dir);
    const std::string all = dir.path() + "/*/*";
    {
        linereader::t_pass pass = linereader::Pass(linereader::MAX_FILE_BYTES);
        // The tree's top folder alone has eight entries, so five looks end before all is found.
        const pattern::t_expanded found = pattern::Expand(all, pass, 5);
        EXPECT_EQ(found.cut, "it would look at more than 5 files and folders");
        EXPECT_LT(found.paths.size(), Glob(all).size());
    }
    {
        linereader::t_pass pass = linereader::Pass(linereader::MAX_FILE_BYTES);
        // Already over at the start, so the test need not wait for it.
        pass.deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1);
        EXPECT_EQ(pattern::Expand(all, pass).cut, "it took too long");
    }
    {
        linereader::t_pass pass = linereader::Pass(40);
        EXPECT_EQ(pattern::Expand(all, pass).cut, "the names read would pass the bytes a pass may read");
        // Running into this bound uses up the pass: nothing is left for files read after it.
        EXPECT_EQ(pass.bytes, 0u);
    }
    {
        // The condition must be in place before Expand runs, and stop keeps it for this block.
        const auto stop = linereader::StopWhen([] { return stopNow; });
        stopNow = true;
        linereader::t_pass pass = linereader::Pass(linereader::MAX_FILE_BYTES);
        const pattern::t_expanded found = pattern::Expand(all, pass);
        // Reset at once, so a failed check below leaves nothing stopped for others; pass.stopped
        // still remembers it.
        stopNow = false;
        EXPECT_EQ(found.cut, "stopped");
        EXPECT_TRUE(pass.stopped);
        EXPECT_TRUE(found.paths.empty());
    }
}

// An Include whose pattern would walk all of /sys ends at the bound on
// what it looks at, and the problem that the status label shows says so.
TEST(Pattern, AnIncludeOfAllOfSysIsCutShort)
{
    struct stat st;
    if (stat("/sys/kernel", &st) != 0)
        GTEST_SKIP() << "no /sys here";
    TempDir dir;
    const std::string config = dir.Write("config", "Include /sys/*/*/*/*/*/*/*/*/*\nHost web\n  HostName w.example\n");
    std::string problem;
    std::vector<sshconfig::t_entry> entries = sshconfig::Read(sshconfig::OnlyFile(config), 100, &problem);
    // rfind from position 0 can match only at the start. The reason in the middle is left open,
    // and the end is checked apart.
    EXPECT_EQ(problem.rfind("Include /sys/*/*/*/*/*/*/*/*/* cut short, ", 0), 0u) << problem;
    EXPECT_NE(problem.find(": the rest left out"), std::string::npos) << problem;
    // The cut ends the Include alone: the Host after it in the same file is still read.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].alias, "web");
}
