// make install and make uninstall into a folder of the test's own, and the
// installed binary finding its installed help file.
#include "dialogs.h"

#include <filesystem>
#include <set>

using namespace gwterm;
namespace fs = std::filesystem;

namespace {

// make through env, so that a make running these tests hands down none of
// its own flags or variables.
Captured Make(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"/usr/bin/env", "-u", "MAKEFLAGS", "-u", "MFLAGS", "-u", "MAKELEVEL",
                                     "make", "-C", GW_SOURCE_DIR};
    argv.insert(argv.end(), args.begin(), args.end());
    // A build that is not up to date may have to link first.
    return RunCaptured(argv, 300s);
}

// Every entry under root that is not a folder, relative to root.
std::set<std::string> FilesUnder(const std::string& root)
{
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (!e.is_directory())
            files.insert(fs::relative(e.path(), root).string());
    return files;
}

std::vector<std::string> SplitLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t lf; (lf = bytes.find('\n', start)) != std::string::npos; start = lf + 1)
        lines.push_back(bytes.substr(start, lf - start));
    if (start < bytes.size())
        lines.push_back(bytes.substr(start));
    return lines;
}

TEST(Install, InstallsRunsAndUninstalls)
{
    TempDir dest;
    const std::string prefix = "/opt/gw-test";
    const std::string build = fs::path(GW_BINARY).parent_path().string();

    Captured in = Make({"install", "BUILD=" + build, "DESTDIR=" + dest.path(), "PREFIX=" + prefix});
    ASSERT_EQ(in.status, 0) << in.out << in.err;
    const std::string root = dest / "opt/gw-test";
    EXPECT_EQ(FilesUnder(dest.path()),
              (std::set<std::string>{"opt/gw-test/bin/gatewrangler", "opt/gw-test/share/gatewrangler/help",
                                     "opt/gw-test/share/man/man1/gatewrangler.1",
                                     "opt/gw-test/share/doc/gatewrangler/examples/hosts",
                                     "opt/gw-test/share/doc/gatewrangler/examples/user-hosts",
                                     "opt/gw-test/share/doc/gatewrangler/config.example",
                                     "opt/gw-test/share/bash-completion/completions/gatewrangler",
                                     "opt/gw-test/share/zsh/site-functions/_gatewrangler"}));

    const std::string binary = root + "/bin/gatewrangler";
    Captured version = RunCaptured({binary, "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "Gatewrangler v0.3\n");

    // A line of the test's own in the installed copy only: the dialog shows
    // it when that copy, not the one in the source tree, is the default.
    const std::string help = root + "/share/gatewrangler/help";
    std::vector<std::string> entries = SplitLines(ReadFile(help));
    ASSERT_FALSE(entries.empty());
    entries.insert(entries.begin(), "read from the installed help file");
    WriteFile(help, "read from the installed help file\n" + ReadFile(help));
    {
        TempDir dir;
        const std::string hosts = dir.Write("hosts", kTwoHosts);
        Terminal t(24, 80);
        t.Start({binary, hosts});
        ASSERT_TRUE(t.WaitFor(Shows({kTwoHostLines}), "the installed binary's host menu"));
        t.Type("h");
        ASSERT_TRUE(t.WaitFor(ShowsHelp({entries}), "the installed help file"));
        t.Type("q");
        ASSERT_TRUE(t.WaitFor(Shows({kTwoHostLines}), "the host menu after the help"));
        t.Type("q");
        ASSERT_EQ(t.WaitExit(), 0) << t.Report();
    }

    // The completion where bash looks for it, named after the command.
    const std::string completion = root + "/share/bash-completion/completions/gatewrangler";
    Captured completed = RunCaptured({"/bin/bash", "--norc", "--noprofile", "-c",
                                      "source " + ShellQuote(completion) +
                                          " && COMP_WORDS=(gatewrangler --no-t) COMP_CWORD=1 && _gatewrangler "
                                          "&& echo \"${COMPREPLY[*]}\""});
    EXPECT_EQ(completed.status, 0) << completed.err;
    EXPECT_EQ(completed.out, "--no-title\n") << completed.err;

    Captured out = Make({"uninstall", "DESTDIR=" + dest.path(), "PREFIX=" + prefix});
    ASSERT_EQ(out.status, 0) << out.out << out.err;
    EXPECT_EQ(FilesUnder(dest.path()), std::set<std::string>{});
    EXPECT_FALSE(fs::exists(root + "/share/gatewrangler"));
    EXPECT_FALSE(fs::exists(root + "/share/doc/gatewrangler"));
}

}  // namespace
