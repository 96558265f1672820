/*
 * Checks how the command line is read by turning each parse result into one line of text and
 * comparing it with the line expected. Every row of the table runs through the same parameterized
 * test, which puts a program name in front of the row's arguments, calls arguments::Parse and
 * hands the result to Describe. The usage text has a test of its own that needs no parsing. To
 * cover a new option, Describe has to write it out first, or a row can't tell whether it was read.
 */
#include "arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of the table. what also becomes the test's name, so gtest needs it to be unique and free
// of blanks and punctuation.
struct ArgsCase {
    const char* what;
    std::vector<const char*> argv; // after the program's name
    std::string read;              // what Parse made of them, as Describe writes it
};

// Writes the options in a fixed order, whatever order they were given in, so {"h", "--no-title"}
// and {"--no-title", "h"} would read the same. For an outcome other than RUN the single word is
// all that is compared, and the other fields go unchecked.
std::string Describe(const t_arguments& a)
{
    switch (a.outcome) {
    case t_arguments::USAGE:
        return "usage";
    case t_arguments::HELP:
        return "help";
    case t_arguments::VERSION:
        return "version";
    case t_arguments::RUN:
        break;
    }
    std::string out = "paths";
    // The brackets make an empty path visible: {""} gives "paths []", while no argument at all
    // gives "paths".
    for (const std::string& p : a.paths)
        out += " [" + p + "]";
    // The flag and the file name are separate: --ssh-config alone sets the flag and leaves the
    // name empty, which reads "ssh-config[]".
    if (a.sshConfig)
        out += " ssh-config[" + a.sshConfigFile + "]";
    if (a.recent)
        out += " recent";
    // History and the title are on unless switched off, so it is their absence that gets written.
    // A run with no options then reads just "paths".
    if (!a.history)
        out += " no-history";
    if (a.list)
        out += " list";
    // An empty filter is still a filter: "--filter=" gives "filter[]", where a run without the
    // option writes nothing here.
    if (a.filtering)
        out += " filter[" + a.filter + "]";
    if (!a.title)
        out += " no-title";
    return out;
}

class Arguments : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(Arguments, AreReadAsOptionsAndPaths)
{
    std::vector<const char*> argv = {"gatewrangler"};
    // Unlike the argv of main, this array has no null pointer after the last argument, so Parse
    // has to go by the count. {"h", "--filter"} makes a count of 3, and looking for the words at
    // index 3 would read past the end.
    argv.insert(argv.end(), GetParam().argv.begin(), GetParam().argv.end());
    EXPECT_EQ(Describe(arguments::Parse(static_cast<int>(argv.size()), argv.data())), GetParam().read);
}

// Two rules meet in many rows. Only the first three paths are kept and further ones are dropped
// without an error, yet options after them still count: {"h", "u", "help", "x", "--recent"} keeps
// three paths and sets recent, and "-y" in such a place is still a usage error. After "--"
// everything is a path, even "-x".
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Arguments,
    ::testing::Values(
        ArgsCase{"Nothing", {}, "paths"},
        ArgsCase{"OnePath", {"hosts"}, "paths [hosts]"},
        ArgsCase{"ThreePathsAndMore", {"h", "u", "help", "x", "y"}, "paths [h] [u] [help]"},
        ArgsCase{"AnEmptyHostFile", {""}, "paths []"},
        ArgsCase{"OptionsThenPaths", {"--recent", "--no-history", "h", "u"}, "paths [h] [u] recent no-history"},
        ArgsCase{"ConfigWithoutPaths", {"--ssh-config"}, "paths ssh-config[]"},
        ArgsCase{"ConfigFile", {"--ssh-config=/etc/x config", "h"}, "paths [h] ssh-config[/etc/x config]"},
        ArgsCase{"TheLastConfigCounts", {"--ssh-config=a", "--ssh-config"}, "paths ssh-config[]"},
        ArgsCase{"AConfigFileNeedsAName", {"--ssh-config=", "h"}, "usage"},
        ArgsCase{"DoubleDashEndsOptions", {"--", "-h", "--recent"}, "paths [-h] [--recent]"},
        ArgsCase{"DoubleDashThenNothing", {"--ssh-config", "--"}, "paths ssh-config[]"},
        // Options count wherever they stand before --.
        ArgsCase{"AnOptionAfterThePath", {"hosts", "--recent"}, "paths [hosts] recent"},
        ArgsCase{"OptionsBetweenThePaths", {"h", "--no-history", "u", "--ssh-config=c", "help"},
                 "paths [h] [u] [help] ssh-config[c] no-history"},
        ArgsCase{"AnOptionAfterTheThirdPath", {"h", "u", "help", "x", "--recent"}, "paths [h] [u] [help] recent"},
        ArgsCase{"DoubleDashAfterAPath", {"h", "--", "--recent", "-x"}, "paths [h] [--recent] [-x]"},
        ArgsCase{"AnEmptyPathAmongOptions", {"h", "--recent", "", "help"}, "paths [h] [] [help] recent"},
        ArgsCase{"AnUnknownOptionAfterThePaths", {"h", "u", "help", "-y"}, "usage"},
        ArgsCase{"HelpAfterAPath", {"h", "--help"}, "help"},
        ArgsCase{"UnknownOption", {"--verbose", "h"}, "usage"},
        ArgsCase{"ALoneDash", {"-", "h"}, "usage"},
        ArgsCase{"OptionsAlone", {"--recent"}, "paths recent"},
        ArgsCase{"ShortHelp", {"-h"}, "help"},
        ArgsCase{"LongHelpAfterAnOption", {"--no-history", "--help", "h"}, "help"},
        ArgsCase{"Version", {"--version"}, "version"},
        ArgsCase{"List", {"--list", "h"}, "paths [h] list"},
        ArgsCase{"ListWithTheClientConfiguration", {"--ssh-config", "--list"}, "paths ssh-config[] list"},
        ArgsCase{"ListNeedsNoHostFile", {"--list"}, "paths list"},
        ArgsCase{"NoTitle", {"h", "--no-title"}, "paths [h] no-title"},
        // The words are one argument, blanks and all, whatever they begin with.
        ArgsCase{"FilterTakesTheNextArgument", {"--filter", "web prod", "h"}, "paths [h] filter[web prod]"},
        ArgsCase{"FilterWithEquals", {"h", "--filter=web prod"}, "paths [h] filter[web prod]"},
        ArgsCase{"FilterWordsThatLookLikeAnOption", {"--filter", "--recent", "h"}, "paths [h] filter[--recent]"},
        ArgsCase{"FilterOfNothing", {"--filter=", "h"}, "paths [h] filter[]"},
        ArgsCase{"FilterEmptyArgument", {"--filter", "", "h"}, "paths [h] filter[]"},
        ArgsCase{"FilterNotAPath", {"--filter", "h"}, "paths filter[h]"},
        ArgsCase{"FilterWithoutWords", {"h", "--filter"}, "usage"},
        ArgsCase{"TheLastFilterCounts", {"--filter=a", "h", "--filter", "b"}, "paths [h] filter[b]"},
        ArgsCase{"FilterBeyondAscii", {"--filter", "Büro", "h"}, "paths [h] filter[Büro]"},
        // The find line takes only what can be typed into it.
        ArgsCase{"FilterWithATab", {"--filter", "a\tb", "h"}, "usage"},
        ArgsCase{"FilterWithAnEscape", {"--filter=\x1b[2J", "h"}, "usage"},
        ArgsCase{"FilterWithABrokenCharacter", {"--filter", "b\xfcro", "h"}, "usage"},
        ArgsCase{"FilterAfterDoubleDashIsAPath", {"h", "--", "--filter", "x"}, "paths [h] [--filter] [x]"},
        ArgsCase{"EveryNewOption", {"--list", "--no-title", "--filter=db", "--recent", "h"},
                 "paths [h] recent list filter[db] no-title"}),
    [](const auto& info) { return info.param.what; });

TEST(Arguments, UsageNamesEveryOption)
{
    const std::string usage = arguments::USAGE;
    // rfind from position 0 can match only at the very start, so the text has to begin with these
    // words, not merely hold them.
    EXPECT_EQ(usage.rfind("usage: gatewrangler ", 0), 0u);
    for (const char* option : {"--ssh-config", "--ssh-config=FILE", "--recent", "--no-history", "--help",
                               "--version", "--list", "--filter WORDS", "--no-title", "--"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

} // namespace
