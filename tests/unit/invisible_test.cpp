// Characters that show nothing of their own, or turn the text after them
// around, stand in as "?" wherever text from a file is shown.
#include <gtest/gtest.h>

#include <string>

#include "config.h"
#include "files.h"
#include "listing.h"
#include "text.h"

using testfiles::TempDir;

namespace {

struct InvisibleCase {
    const char* what;
    const char* bytes; // UTF-8 of one character
};

const InvisibleCase kInvisible[] = {
    {"zero width space", "\u200b"},       {"zero width non-joiner", "\u200c"},
    {"zero width joiner", "\u200d"},      {"left-to-right mark", "\u200e"},
    {"right-to-left mark", "\u200f"},     {"left-to-right embedding", "\u202a"},
    {"right-to-left override", "\u202e"}, {"left-to-right isolate", "\u2066"},
    {"pop directional isolate", "\u2069"}, {"word joiner", "\u2060"},
    {"byte order mark", "\ufeff"},        {"soft hyphen", "\u00ad"},
    {"arabic letter mark", "\u061c"},     {"line separator", "\u2028"},
    {"interlinear annotation", "\ufff9"}, {"tag letter", "\U000E0041"},
};

} // namespace

TEST(Invisible, StandsInAsOneColumn)
{
    for (const InvisibleCase& c : kInvisible) {
        const std::string s = std::string("zw") + c.bytes + "web";
        EXPECT_EQ(text::Visible(s), "zw?web") << c.what;
        EXPECT_EQ(text::Width(s), 6) << c.what;
        EXPECT_FALSE(text::Next(c.bytes).printable) << c.what;
    }
    // Printable neighbours stay what they are.
    for (const char* shown : {"\u00e9", "\u2011", "\u2070", "\u202f", "\ufe0f" /* a variation selector */}) {
        EXPECT_TRUE(text::Next(shown).printable) << shown;
    }
}

// The menu, --list, group headings' names and the details all take the
// same stand-in; the client still gets the bytes as they are.
TEST(Invisible, MenuAndListShowStandInsTheClientGetsTheBytes)
{
    TempDir dir;
    const std::string file = dir.Write("hosts", "zw\u200bweb;h\u202eost;22;u\n");
    Config config;
    config.Initialize(file.c_str());
    ASSERT_EQ(config.Count(), 1);
    char** list = nullptr;
    ASSERT_EQ(config.CopyToCharArray(list), 1);
    EXPECT_STREQ(list[0], "zw?web  ->  u@h?ost:22");
    delete[] list[0];
    delete[] list;
    EXPECT_EQ(listing::Line(config, 0).rfind("0\tzw?web\tu\th?ost\t22\t", 0), 0u) << listing::Line(config, 0);
    std::vector<std::string> argv;
    config.GetCommand(Config::Tool::SSH, argv, 0);
    EXPECT_EQ(argv[1], "h\u202eost");
}
