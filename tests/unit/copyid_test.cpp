// The client's options in a host field, said as the key install takes them.
#include "copyid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs copyid::Translate over a table of ssh argument lists and checks the option words, the
// destination and the refusal text it gives back. Each row of the table becomes a test of its own.
// The shared body compares the refusal first and looks at the two outputs only when the row
// expects none, so a refused row leaves their contents unchecked.
struct TranslateCase {
    // Becomes the test's name through the lambda at the end, so it must be unique, with no spaces
    // or dashes.
    std::string name;
    std::vector<std::string> words;
    // Compared in order, with an option and its value as two elements: -Jbastion becomes -o, then
    // ProxyJump=bastion.
    std::vector<std::string> options;
    std::string destination;
    std::string refusal; // "" when taken
};

class Translate : public ::testing::TestWithParam<TranslateCase> {};

TEST_P(Translate, ToTheKeyInstallsForms)
{
    const TranslateCase& c = GetParam();
    std::vector<std::string> options;
    std::string destination;
    EXPECT_EQ(copyid::Translate(c.words, options, destination), c.refusal);
    if (c.refusal.empty()) {
        EXPECT_EQ(options, c.options);
        EXPECT_EQ(destination, c.destination);
    }
}

// Refusals are compared whole, so any change of wording in Translate fails their rows.
const std::string kNot = "ssh-copy-id not started: ";

// Letters sharing a word are taken in turn until one needs a value, which is the rest of the word:
// -6Jb gives AddressFamily=inet6, then ProxyJump=b. Each -v counts, even after the destination:
// -vv h -v makes three, hence a single LogLevel=DEBUG3.
INSTANTIATE_TEST_SUITE_P(
    Words, Translate,
    ::testing::Values(
        TranslateCase{"DestinationAlone", {"db2"}, {}, "db2", ""},
        TranslateCase{"Jump", {"-J", "bastion.example.org", "db2.internal"}, {"-o", "ProxyJump=bastion.example.org"},
                      "db2.internal", ""},
        TranslateCase{"JumpJoined", {"-Jbastion", "db2"}, {"-o", "ProxyJump=bastion"}, "db2", ""},
        TranslateCase{"OptionsAfterTheDestination", {"db2", "-J", "b"}, {"-o", "ProxyJump=b"}, "db2", ""},
        TranslateCase{"TakenAsTheyAre", {"-o", "Port=2", "-oCiphers=x", "-p", "22", "-F", "cfg", "h"},
                      {"-o", "Port=2", "-o", "Ciphers=x", "-p", "22", "-F", "cfg"}, "h", ""},
        // ssh's -i is the key to log in with; the key install's would be the one to install.
        TranslateCase{"IdentityAndUser", {"-i", "~/.ssh/id", "-l", "me", "h"},
                      {"-o", "IdentityFile=~/.ssh/id", "-o", "User=me"}, "h", ""},
        TranslateCase{"FlagsTogether", {"-4Cq", "h"},
                      {"-o", "AddressFamily=inet", "-o", "Compression=yes", "-o", "LogLevel=QUIET"}, "h", ""},
        TranslateCase{"FlagsThenAValue", {"-6Jb", "h"}, {"-o", "AddressFamily=inet6", "-o", "ProxyJump=b"}, "h", ""},
        TranslateCase{"Verbose", {"-vv", "h", "-v"}, {"-o", "LogLevel=DEBUG3"}, "h", ""},
        TranslateCase{"Forward", {"-L", "5432:localhost:5432", "db"}, {}, "",
                      kNot + "the host field's \"-L\" is an option of ssh that ssh-copy-id does not take."},
        TranslateCase{"FlagWithoutAForm", {"-tA", "db"}, {}, "",
                      kNot + "the host field's \"-tA\" holds -t, an option of ssh that ssh-copy-id does not take."},
        TranslateCase{"ValueMissing", {"db", "-J"}, {}, "", kNot + "the host field's \"-J\" has no value after it."},
        TranslateCase{"ACommand", {"db", "uptime"}, {}, "",
                      kNot + "the host field holds more than one destination, \"db\" and \"uptime\"; ssh-copy-id takes one."},
        TranslateCase{"NoDestination", {"-J", "b"}, {}, "", kNot + "the host field holds no destination."}),
    [](const auto& info) { return info.param.name; });

} // namespace
