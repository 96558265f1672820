// The bash completion, run by bash itself: the file sourced, its function
// called as bash calls it, with the words of the command line so far.
#include "terminal.h"

#include <algorithm>
#include <sstream>

using namespace gwterm;

namespace {

const std::string kCompletion = GW_SOURCE_DIR "/completion/gatewrangler";

// What the completion offers for words (the command's name first), the last
// word being completed, in a folder of a few files; sorted.
std::vector<std::string> Offered(const TempDir& dir, const std::vector<std::string>& words,
                                 const std::string& file = kCompletion)
{
    std::string array;
    for (const std::string& w : words)
        array += " " + ShellQuote(w);
    const std::string cword = std::to_string(words.size() - 1);
    const std::string script =
        "cd " + ShellQuote(dir.path()) + " && source " + ShellQuote(file) + " || exit 9\n" +
        "complete -p gatewrangler | grep -q -- '-F _gatewrangler gatewrangler$' || exit 8\n" +
        "COMP_WORDS=(" + array + ")\nCOMP_CWORD=" + cword + "\n" +
        "_gatewrangler gatewrangler \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"\n" +
        "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
    const Captured r = RunCaptured({"/bin/bash", "--norc", "--noprofile", "-c", script});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> offered;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            offered.push_back(line);
    std::sort(offered.begin(), offered.end());
    return offered;
}

struct CompletionCase {
    std::string name;
    std::vector<std::string> words;  // after the command's name, the last being completed
    std::vector<std::string> offered;
};

class Completion : public ::testing::TestWithParam<CompletionCase> {};

const std::vector<std::string> kLongOptions = {
    "--", "--all", "--check", "--connect", "--filter", "--help", "--json", "--list", "--no-config", "--no-history",
    "--no-title", "--recent", "--reuse", "--reuse=keep", "--ssh-config", "--ssh-config=", "--version"};

TEST_P(Completion, OffersOptionsAndPaths)
{
    TempDir dir;
    for (const char* name : {"hosts", "hosts.old", "my hosts", "-dash", "help"})
        dir.Write(name, "");
    dir.Write("conf/ssh_config", "");
    std::vector<std::string> words = {"gatewrangler"};
    words.insert(words.end(), GetParam().words.begin(), GetParam().words.end());
    EXPECT_EQ(Offered(dir, words), GetParam().offered);
}

INSTANTIATE_TEST_SUITE_P(
    Words, Completion,
    ::testing::Values(
        CompletionCase{"EveryLongOption", {"--"}, kLongOptions},
        CompletionCase{"OptionsByTheirStart", {"--no"}, {"--no-config", "--no-history", "--no-title"}},
        CompletionCase{"TheNewOnes", {"hosts", "--li"}, {"--list"}},
        CompletionCase{"ShortHelp", {"-h"}, {"-h"}},
        CompletionCase{"NoSuchOption", {"-d"}, {}},
        CompletionCase{"AHostFile", {"ho"}, {"hosts", "hosts.old"}},
        CompletionCase{"AllFiles", {""}, {"-dash", "conf", "help", "hosts", "hosts.old", "my hosts"}},
        CompletionCase{"AfterAPath", {"hosts", "he"}, {"help"}},
        CompletionCase{"ABlankEscaped", {"my\\ h"}, {"my hosts"}},
        CompletionCase{"InQuotes", {"'my h"}, {"my hosts"}},
        CompletionCase{"InsideAFolder", {"conf/"}, {"conf/ssh_config"}},
        // Where = breaks words, as it does by default: the option, "=" and the path.
        CompletionCase{"ConfigFileRightAfterEquals", {"--ssh-config", "="},
                       {"-dash", "conf", "help", "hosts", "hosts.old", "my hosts"}},
        CompletionCase{"ConfigFileAfterEquals", {"--ssh-config", "=", "co"}, {"conf"}},
        // Where it does not: one word.
        CompletionCase{"ConfigFileInOneWord", {"--ssh-config=h"},
                       {"--ssh-config=help", "--ssh-config=hosts", "--ssh-config=hosts.old"}},
        // The words of --filter are the user's own.
        CompletionCase{"FilterWords", {"--filter", ""}, {}},
        CompletionCase{"FilterWordsBegun", {"--filter", "ho"}, {}},
        CompletionCase{"FilterWordsLikeAnOption", {"--filter", "--r"}, {}},
        CompletionCase{"FilterRightAfterEquals", {"--filter", "="}, {}},
        CompletionCase{"FilterAfterEquals", {"--filter", "=", "ho"}, {}},
        CompletionCase{"FilterInOneWord", {"--filter=ho"}, {}},
        CompletionCase{"AfterTheFilterWords", {"--filter", "web", "--r"}, {"--recent", "--reuse", "--reuse=keep"}},
        CompletionCase{"AfterSplitFilterWords", {"--filter", "=", "web", "ho"}, {"hosts", "hosts.old"}},
        // After -- every word is a path, unless the -- was the words of --filter.
        CompletionCase{"PathsAfterDoubleDash", {"--", "-d"}, {"-dash"}},
        CompletionCase{"NoOptionsAfterDoubleDash", {"--", "--r"}, {}},
        CompletionCase{"DoubleDashAsFilterWords", {"--filter", "--", "--r"}, {"--recent", "--reuse", "--reuse=keep"}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
