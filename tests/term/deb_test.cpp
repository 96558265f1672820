// make deb: the package installs with dpkg on this machine, runs, has its
// manual where man finds it and its zsh completion where zsh does, and
// dpkg -r takes every file of it away again. It changes the machine, so it
// runs only as root (as CI does) and only where no such package is
// installed already.
#include "terminal.h"

#include <unistd.h>

#include <filesystem>
#include <sstream>

using namespace gwterm;
namespace fs = std::filesystem;

namespace {

Captured Command(const std::vector<std::string>& argv)
{
    return RunCaptured(argv, std::chrono::seconds(300));
}

std::vector<std::string> SplitLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

TEST(DebianPackage, InstallsRunsAndRemovesWithoutATrace)
{
#ifdef GW_SANITIZED
    GTEST_SKIP() << "a package of a sanitized build is no package to ship";
#endif
    if (geteuid() != 0)
        GTEST_SKIP() << "dpkg -i needs root";
    if (Command({"/usr/bin/dpkg-query", "-W", "-f=${Status}", "gatewrangler"}).out.find("installed") !=
        std::string::npos)
        GTEST_SKIP() << "a gatewrangler package is installed here already";

    const std::string build = fs::path(GW_BINARY).parent_path().string();
    const Captured made = Command({"/usr/bin/env", "-u", "MAKEFLAGS", "-u", "MFLAGS", "-u", "MAKELEVEL", "make", "-C",
                               GW_SOURCE_DIR, "deb", "BUILD=" + build});
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    // Its path is the last line that make deb prints.
    std::string deb;
    for (const std::string& line : SplitLines(made.out))
        if (line.size() > 4 && line.compare(line.size() - 4, 4, ".deb") == 0)
            deb = line;
    ASSERT_TRUE(fs::exists(deb)) << made.out;
    EXPECT_EQ(made.err.find("E: "), std::string::npos) << made.err;  // lintian's errors

    const Captured fields = Command({"/usr/bin/dpkg-deb", "-f", deb, "Package", "Depends"});
    EXPECT_NE(fields.out.find("Package: gatewrangler"), std::string::npos) << fields.out;
    EXPECT_NE(fields.out.find("libncursesw6"), std::string::npos) << fields.out;

    // Whatever fails from here on, the machine does not keep the package.
    struct Removal {
        bool done = false;
        ~Removal()
        {
            if (!done)
                Command({"/usr/bin/dpkg", "-r", "gatewrangler"});
        }
    } removal;
    const Captured installed = Command({"/usr/bin/dpkg", "-i", deb});
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
    const std::vector<std::string> files = SplitLines(Command({"/usr/bin/dpkg", "-L", "gatewrangler"}).out);

    const Captured version = Command({"/usr/bin/gatewrangler", "--version"});
    EXPECT_EQ(version.out, "Gatewrangler v0.3\n") << version.err;
    const Captured man = Command({"/usr/bin/man", "-w", "gatewrangler"});
    EXPECT_EQ(man.status, 0) << man.err;
    EXPECT_EQ(man.out, "/usr/share/man/man1/gatewrangler.1.gz\n");
    for (const char* path : {"/usr/share/gatewrangler/help", "/usr/share/doc/gatewrangler/copyright",
                             "/usr/share/doc/gatewrangler/changelog.gz", "/usr/share/doc/gatewrangler/config.example",
                             "/usr/share/doc/gatewrangler/examples/hosts",
                             "/usr/share/bash-completion/completions/gatewrangler",
                             "/usr/share/zsh/vendor-completions/_gatewrangler"})
        EXPECT_TRUE(fs::exists(path)) << path;
    if (fs::exists("/usr/bin/zsh")) {
        TempDir dir;
        const Captured zsh = Command({"/usr/bin/zsh", "-fc",
                                  "autoload -U compinit && compinit -u -d " + ShellQuote(dir / "zcompdump") +
                                      " && print -r -- $_comps[gatewrangler]"});
        EXPECT_EQ(zsh.out, "_gatewrangler\n") << zsh.err;
    }

    const Captured removed = Command({"/usr/bin/dpkg", "-r", "gatewrangler"});
    removal.done = true;
    ASSERT_EQ(removed.status, 0) << removed.out << removed.err;
    for (const std::string& file : files) {
        // The folders that other packages share stay.
        if (fs::is_directory(file) && !fs::is_empty(file))
            continue;
        EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file << " left behind";
    }
    for (const char* dir : {"/usr/share/gatewrangler", "/usr/share/doc/gatewrangler"})
        EXPECT_FALSE(fs::exists(dir)) << dir;
    EXPECT_EQ(Command({"/usr/bin/dpkg-query", "-W", "-f=${Status}", "gatewrangler"}).out.find("installed"),
              std::string::npos);
}

}  // namespace
