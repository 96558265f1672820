// Every key of the key table and every option of the command line is
// documented where a user looks for it: in its section of the help file and
// of the manual, and in the README.
#include "arguments.h"
#include "keys.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testfiles.h"

namespace {

using Sections = std::map<std::string, std::set<std::string>>;
using testfiles::ReadFile;

// The help file: a heading in capitals at the start of a line opens a
// section; a key line is indented by two and lists its keys, separated by
// ", ", before a gap of two blanks or more.
Sections HelpKeys(const std::string& text)
{
    Sections out;
    std::string section;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] >= 'A' && line[0] <= 'Z' && line.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos) {
            section = line;
            continue;
        }
        if (line.rfind("  ", 0) != 0 || line.size() < 3 || line[2] == ' ')
            continue;
        const std::size_t gap = line.find("  ", 2);
        std::string keys = line.substr(2, gap == std::string::npos ? std::string::npos : gap - 2);
        for (std::size_t at = 0; at <= keys.size();) {
            std::size_t comma = keys.find(", ", at);
            if (comma == std::string::npos)
                comma = keys.size();
            out[section].insert(keys.substr(at, comma - at));
            at = comma + 2;
        }
    }
    return out;
}

// The manual: a .SH or .SS line opens a section; the tag line after a .TP
// or .TQ names keys or options in bold (.B key, or the first, third ...
// arguments of .BR and .BI).
Sections ManKeys(const std::string& text)
{
    Sections out;
    std::string section;
    bool tag = false;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::string plain;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '-' || line[i + 1] == 'e')) {
                plain += line[i + 1] == '-' ? '-' : '\\';
                ++i;
            } else {
                plain += line[i];
            }
        }
        if (plain.rfind(".SH ", 0) == 0 || plain.rfind(".SS ", 0) == 0) {
            section = plain.substr(4);
            continue;
        }
        if (plain.rfind(".TP", 0) == 0 || plain.rfind(".TQ", 0) == 0) {
            tag = true;
            continue;
        }
        if (!tag)
            continue;
        tag = false;
        std::istringstream words(plain);
        std::string macro;
        words >> macro;
        if (macro != ".B" && macro != ".BR" && macro != ".BI")
            continue;
        std::vector<std::string> args;
        words >> std::ws;
        for (std::string rest; std::getline(words, rest);) {
            for (std::size_t i = 0; i < rest.size();) {
                if (rest[i] == ' ') {
                    ++i;
                } else if (rest[i] == '"') {
                    const std::size_t end = rest.find('"', i + 1);
                    args.push_back(rest.substr(i + 1, end - i - 1));
                    i = end == std::string::npos ? rest.size() : end + 1;
                } else {
                    const std::size_t end = rest.find(' ', i);
                    args.push_back(rest.substr(i, end - i));
                    i = end == std::string::npos ? rest.size() : end;
                }
            }
        }
        for (std::size_t i = 0; i < args.size(); i += macro == ".B" ? 1 : 2)
            out[section].insert(args[i]);
    }
    return out;
}

// The README's table of host list keys: the keys of its first column, of
// which "Up, Down (or k, j)" names four.
std::set<std::string> ReadmeKeys(const std::string& text)
{
    std::set<std::string> out;
    bool table = false;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("| Key | In the host list |", 0) == 0) {
            table = true;
            continue;
        }
        if (!table || line.rfind("|---", 0) == 0)
            continue;
        if (line.empty() || line[0] != '|')
            break;
        std::string cell = line.substr(1, line.find(" |", 1) - 1);
        for (char& c : cell) {
            if (c == '(' || c == ')' || c == ',')
                c = ' ';
        }
        std::istringstream words(cell);
        for (std::string word; words >> word;) {
            if (word != "or")
                out.insert(word);
        }
    }
    return out;
}

// The README's command line section: the options in code that open an
// item, as in "- `-h`, `--help`: ...".
std::set<std::string> ReadmeOptions(const std::string& text)
{
    std::set<std::string> out;
    bool section = false;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) {
            section = line == "## Command line";
            continue;
        }
        if (!section || line.rfind("- `", 0) != 0)
            continue;
        for (std::size_t at = 2; at < line.size() && line[at] == '`';) {
            const std::size_t end = line.find('`', at + 1);
            if (end == std::string::npos)
                break;
            out.insert(line.substr(at + 1, end - at - 1));
            at = end + 1;
            if (line.compare(at, 2, ", ") == 0)
                at += 2;
        }
    }
    return out;
}

// Whether a doc's entries ("--recent", "--filter WORDS", "--ssh-config=FILE")
// show the option in each form the parser tells apart: its name alone (or
// with the value after a blank) and its name with a value joined by "=".
bool Documents(const std::set<std::string>& entries, const arguments::t_option& o)
{
    bool alone = false;
    bool joined = false;
    for (const std::string& e : entries) {
        alone = alone || e == o.name || e.rfind(std::string(o.name) + " ", 0) == 0;
        joined = joined || e.rfind(std::string(o.name) + "=", 0) == 0;
    }
    switch (o.value) {
    case arguments::t_option::NONE:
        return alone;
    case arguments::t_option::OPTIONAL:
        // With and without a FILE they do different things.
        return alone && joined;
    case arguments::t_option::REQUIRED:
        // One value, written either way.
        return alone || joined;
    }
    return false;
}

struct t_place {
    const char* help;
    const char* man;
};

t_place PlaceOf(keys::Dialog dialog)
{
    switch (dialog) {
    case keys::Dialog::HOST_MENU:
    case keys::Dialog::CONFIRM:
        return {"HOST LIST KEYS", "Host menu"};
    case keys::Dialog::FIND_LINE:
        return {"FINDING A HOST", "Find line"};
    case keys::Dialog::HELP:
        return {"HELP KEYS", "Help dialog"};
    case keys::Dialog::ADD_HOST:
        return {"ADD HOST KEYS", "Add-host dialog"};
    case keys::Dialog::DETAILS:
        return {"DETAILS KEYS", "Details dialog"};
    }
    return {"", ""};
}

TEST(KeyTable, EveryKeyIsInTheHelpFileAndTheManual)
{
    const Sections help = HelpKeys(ReadFile(GW_SOURCE_DIR "/examples/help"));
    const Sections man = ManKeys(ReadFile(GW_SOURCE_DIR "/man/gatewrangler.1"));
    ASSERT_FALSE(help.empty());
    ASSERT_FALSE(man.empty());
    for (const keys::t_binding& b : keys::Table()) {
        const t_place place = PlaceOf(b.dialog);
        const auto h = help.find(place.help);
        EXPECT_TRUE(h != help.end() && h->second.count(b.name)) << b.name << " under " << place.help << " of the help file";
        const auto m = man.find(place.man);
        EXPECT_TRUE(m != man.end() && m->second.count(b.name)) << b.name << " under " << place.man << " of the manual";
    }
}

TEST(KeyTable, EveryHostMenuKeyIsInTheReadme)
{
    const std::set<std::string> readme = ReadmeKeys(ReadFile(GW_SOURCE_DIR "/README.md"));
    ASSERT_FALSE(readme.empty());
    for (const keys::t_binding& b : keys::Table()) {
        if (b.dialog == keys::Dialog::HOST_MENU) {
            EXPECT_TRUE(readme.count(b.name)) << b.name << " in the README's table of host list keys";
        }
    }
}

TEST(OptionTable, EveryOptionIsInTheUsageTheHelpFileTheManualAndTheReadme)
{
    const std::map<std::string, std::set<std::string>> docs = {
        {"the usage", HelpKeys(arguments::USAGE)[""]},
        {"COMMAND LINE of the help file", HelpKeys(ReadFile(GW_SOURCE_DIR "/examples/help"))["COMMAND LINE"]},
        {"OPTIONS of the manual", ManKeys(ReadFile(GW_SOURCE_DIR "/man/gatewrangler.1"))["OPTIONS"]},
        {"the README's command line", ReadmeOptions(ReadFile(GW_SOURCE_DIR "/README.md"))},
    };
    for (const auto& [doc, entries] : docs) {
        EXPECT_FALSE(entries.empty()) << doc;
        for (const arguments::t_option& o : arguments::Options())
            EXPECT_TRUE(Documents(entries, o)) << o.name << " in " << doc;
    }
}

// Each key does one thing in a dialog, and Enter and Backspace are one key
// however they come.
TEST(KeyTable, OneActionAKey)
{
    std::set<std::tuple<int, int, int>> seen;
    for (const keys::t_binding& b : keys::Table())
        EXPECT_TRUE(seen.insert({int(b.dialog), int(b.key.kind), b.key.value}).second) << b.name;
    const keys::t_key newline{keys::t_key::CHAR, '\n', false};
    const keys::t_key ret{keys::t_key::CHAR, '\r', false};
    const keys::t_key del{keys::t_key::CHAR, 127, false};
    const keys::t_key ctrlH{keys::t_key::CHAR, 8, false};
    for (keys::Dialog d : {keys::Dialog::HOST_MENU, keys::Dialog::FIND_LINE, keys::Dialog::ADD_HOST}) {
        const keys::Action enter = keys::Lookup(d, newline);
        EXPECT_NE(enter, keys::Action::NONE);
        EXPECT_EQ(keys::Lookup(d, ret), enter);
        EXPECT_EQ(keys::Lookup(d, keys::Normalize(newline)), enter);
    }
    EXPECT_EQ(keys::Lookup(keys::Dialog::FIND_LINE, del), keys::Action::ERASE);
    EXPECT_EQ(keys::Lookup(keys::Dialog::ADD_HOST, ctrlH), keys::Action::ERASE);
    // An Alt-key is no key of any dialog.
    EXPECT_EQ(keys::Lookup(keys::Dialog::HOST_MENU, keys::t_key{keys::t_key::CHAR, 'q', true}), keys::Action::NONE);
    EXPECT_FALSE(keys::IsText(keys::t_key{keys::t_key::CHAR, 'q', true}));
    EXPECT_TRUE(keys::IsText(keys::t_key{keys::t_key::CHAR, 'q', false}));
    EXPECT_FALSE(keys::IsText(keys::t_key{keys::t_key::CHAR, 27, false}));
}

} // namespace
