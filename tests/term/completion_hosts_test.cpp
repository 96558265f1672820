// The bash and zsh completions offer host names for the words of --connect
// and --filter, from gatewrangler --list over the command line's sources.
#include "terminal.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

using namespace gwterm;

namespace {

std::vector<std::string> Lines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// What bash's completion offers for words after the binary's path.
std::vector<std::string> BashOffers(const TempDir& dir, const std::vector<std::string>& words)
{
    std::string array = ShellQuote(GW_BINARY);
    for (const std::string& w : words)
        array += " " + ShellQuote(w);
    const std::string script =
        "cd " + ShellQuote(dir.path()) + " && source " + ShellQuote(GW_SOURCE_DIR "/completion/gatewrangler") +
        " || exit 9\nexport XDG_CONFIG_HOME=" + ShellQuote(dir / "xdg") + " XDG_STATE_HOME=" + ShellQuote(dir / "state") +
        "\nCOMP_WORDS=(" + array + ")\nCOMP_CWORD=" + std::to_string(words.size()) + "\n" +
        "_gatewrangler gatewrangler \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"\n" +
        "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
    const Captured r = RunCaptured({"/bin/bash", "--norc", "--noprofile", "-c", script});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return Lines(r.out);
}

struct HostsCase {
    std::string name;
    std::vector<std::string> words;  // after the binary, the last being completed
    std::vector<std::string> offered;
};

class HostCompletion : public ::testing::TestWithParam<HostsCase> {};

void MakeFiles(const TempDir& dir)
{
    dir.Write("hosts", "db-prim;db1;22;pg\ndb-sec;db2;22;pg\nweb;w;22;me\n");
    dir.Write("more", "db-extra;db3;22;pg\n");
    dir.Write("ssh_config", "Host build dbx\n  HostName b.example\n");
    dir.Write("dbfile", "");
}

TEST_P(HostCompletion, OffersTheNamesThatListGives)
{
    TempDir dir;
    MakeFiles(dir);
    EXPECT_EQ(BashOffers(dir, GetParam().words), GetParam().offered);
}

INSTANTIATE_TEST_SUITE_P(
    Words, HostCompletion,
    ::testing::Values(
        HostsCase{"ConnectByTheirStart", {"hosts", "-c", "db"}, {"db-prim", "db-sec"}},
        HostsCase{"LongConnect", {"hosts", "--connect", ""}, {"db-prim", "db-sec", "web"}},
        HostsCase{"MoreWordsOfConnect", {"hosts", "-c", "db", "w"}, {"web"}},
        HostsCase{"FromEveryPathGiven", {"hosts", "more", "--connect", "db-"}, {"db-extra", "db-prim", "db-sec"}},
        HostsCase{"AndTheClientConfiguration", {"hosts", "--ssh-config=ssh_config", "-c", "b"}, {"build"}},
        HostsCase{"ConfigFileSplitAtEquals", {"hosts", "--ssh-config", "=", "ssh_config", "-c", "d"},
                  {"db-prim", "db-sec", "dbx"}},
        HostsCase{"PathsAfterDoubleDash", {"-c", "db", "--", "more"}, {"more"}},
        HostsCase{"Filter", {"hosts", "--filter", "w"}, {"web"}},
        HostsCase{"FilterJoined", {"hosts", "--filter=w"}, {"--filter=web"}},
        HostsCase{"ConnectJoined", {"hosts", "--connect=we"}, {"--connect=web"}},
        HostsCase{"FilterAfterEquals", {"hosts", "--filter", "=", "we"}, {"web"}},
        // Once the words of --filter are given, a path again.
        HostsCase{"AfterTheFilterWords", {"hosts", "--filter", "web", "db"}, {"dbfile"}},
        // An option ends the words of --connect.
        HostsCase{"OptionsAfterConnectWords", {"hosts", "-c", "db", "--rec"}, {"--recent"}},
        HostsCase{"PathsAfterAnOption", {"hosts", "-c", "db", "--recent", "db"}, {"dbfile"}}),
    [](const auto& info) { return info.param.name; });

// What zsh's completion hands to zsh for words after the binary's path:
// the names it adds, "FILES" where it leaves the word to zsh's file
// completion and "OPTIONS" where it describes the options. zsh's own
// functions are stood in for, so that what is tested is this file's logic;
// the install tests show zsh finding it.
std::vector<std::string> ZshOffers(const TempDir& dir, const std::vector<std::string>& words)
{
    std::string array = ShellQuote(GW_BINARY);
    for (const std::string& w : words)
        array += " " + ShellQuote(w);
    const std::string script =
        "cd " + ShellQuote(dir.path()) + " || exit 9\n"
        "export XDG_CONFIG_HOME=" + ShellQuote(dir / "xdg") + " XDG_STATE_HOME=" + ShellQuote(dir / "state") + "\n"
        "compadd() { [[ $1 == -a ]] && print -rl -- ${(P)2} }\n"
        "_files() { print -r -- FILES }\n"
        "_describe() { print -r -- OPTIONS }\n"
        "compset() { : }\n"
        "words=(" + array + ")\nCURRENT=" + std::to_string(words.size() + 1) + "\n" +
        "source " + ShellQuote(GW_SOURCE_DIR "/completion/_gatewrangler") + "\n";
    const Captured r = RunCaptured({"/usr/bin/zsh", "-f", "-c", script});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return Lines(r.out);
}

struct ZshCase {
    std::string name;
    std::vector<std::string> words;
    std::vector<std::string> offered; // all the names, zsh matching the word itself
};

class ZshCompletion : public ::testing::TestWithParam<ZshCase> {};

TEST_P(ZshCompletion, CoversWhatBashCovers)
{
    TempDir dir;
    MakeFiles(dir);
    EXPECT_EQ(ZshOffers(dir, GetParam().words), GetParam().offered);
}

INSTANTIATE_TEST_SUITE_P(
    Words, ZshCompletion,
    ::testing::Values(
        ZshCase{"Connect", {"hosts", "-c", "db"}, {"db-prim", "db-sec", "web"}},
        ZshCase{"MoreWordsOfConnect", {"hosts", "--connect", "db", "p"}, {"db-prim", "db-sec", "web"}},
        ZshCase{"FromEveryPathAndTheClientConfiguration", {"more", "--ssh-config=ssh_config", "-c", ""},
                {"build", "db-extra", "dbx"}},
        ZshCase{"Filter", {"hosts", "--filter", ""}, {"db-prim", "db-sec", "web"}},
        ZshCase{"FilterJoined", {"more", "--filter=d"}, {"db-extra"}},
        ZshCase{"AfterTheFilterWords", {"hosts", "--filter", "web", ""}, {"FILES"}},
        ZshCase{"OptionsAfterConnectWords", {"hosts", "-c", "db", "--r"}, {"OPTIONS"}},
        ZshCase{"Options", {"--"}, {"OPTIONS"}},
        ZshCase{"Paths", {"ho"}, {"FILES"}},
        ZshCase{"ConfigFile", {"--ssh-config=s"}, {"FILES"}},
        ZshCase{"AfterDoubleDash", {"--", "-c"}, {"FILES"}}),
    [](const auto& info) { return info.param.name; });

// Names are data: a host named like a command substitution is offered as
// it is and runs nothing.
TEST(HostCompletionSafety, NamesAreNeverRun)
{
    TempDir dir;
    dir.Write("hosts", "$(touch pwned);h;22;me\n`touch pwned2`;h;22;me\n");
    EXPECT_EQ(BashOffers(dir, {"hosts", "-c", ""}), (std::vector<std::string>{"$(touch pwned)", "`touch pwned2`"}));
    EXPECT_EQ(ZshOffers(dir, {"hosts", "-c", ""}), (std::vector<std::string>{"$(touch pwned)", "`touch pwned2`"}));
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned2"));
}

}  // namespace
