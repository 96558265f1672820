// What --list --json prints: strings that any JSON reader takes, with
// nothing in them that a terminal would act on, and one object a host.
#include "listing.h"

#include <gtest/gtest.h>

#include "config.h"
#include "files.h"

namespace {

using testfiles::TempDir;

TEST(Json, StringsEscapeControlAndFormatCharacters)
{
    const struct {
        const char* what;
        // A std::string, not a char pointer, so that the NUL case keeps the byte after its NUL.
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "web-1.example", "\"web-1.example\""},
        {"empty", "", "\"\""},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"tab and line feed", "a\tb\nc", "\"a\\tb\\nc\""},
        {"escape and bell", "\x1b]2;x\x07", "\"\\u001b]2;x\\u0007\""},
        {"NUL", std::string("a\0b", 3), "\"a\\u0000b\""},
        {"carriage return", "a\r", "\"a\\u000d\""},
        {"delete", "\x7f", "\"\\u007f\""},
        {"C1 control", "a\xc2\x9b" "2J", "\"a\\u009b2J\""},
        {"beyond ASCII as it is", "Büro ☃ 𝄞", "\"Büro ☃ 𝄞\""},
        {"right-to-left override", "de\xe2\x80\xaeploy", "\"de\\u202eploy\""},
        {"zero width space and joiner", "a\xe2\x80\x8b\xe2\x80\x8d", "\"a\\u200b\\u200d\""},
        {"byte order mark", "\xef\xbb\xbfx", "\"\\ufeffx\""},
        {"soft hyphen", "a\xc2\xad", "\"a\\u00ad\""},
        {"line separator", "a\xe2\x80\xa8", "\"a\\u2028\""},
        {"tag character, beyond the first plane", "\xf3\xa0\x80\x81", "\"\\udb40\\udc01\""},
        {"byte of no character", "b\xfcro", "\"b\\ufffdro\""},
        {"cut character", "a\xe2\x80", "\"a\\ufffd\\ufffd\""},
        {"overlong slash", "\xc0\xaf", "\"\\ufffd\\ufffd\""},
        {"surrogate", "\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(listing::JsonString(c.in), c.out) << c.what;
}

TEST(Json, AHostAnObjectALine)
{
    TempDir dir;
    const std::string hosts = dir.Write("hosts", "# x\nplain;p.example;;;\n## Prod\nweb;w.example;22;de\x1bploy\n");
    const std::string ssh = dir.Write("ssh_config", "Host alpha\n  HostName a.example\n  Port 2222\n");
    Config config;
    config.Initialize(hosts.c_str());
    // Appended after the hosts file, so alpha takes number 2.
    config.AppendSshConfig(sshconfig::OnlyFile(ssh), ssh);
    // Stops here on a wrong count, since the lines below index hosts 0 to 2.
    ASSERT_EQ(config.Count(), 3);
    // Fields left empty stay empty strings, the port included, while a missing group is null.
    EXPECT_EQ(listing::Json(config, 0), "{\"number\":0,\"name\":\"plain\",\"user\":\"\",\"host\":\"p.example\","
                                        "\"port\":\"\",\"file\":\"" + hosts + "\",\"line\":2,\"group\":null}\n");
    EXPECT_EQ(listing::Json(config, 1), "{\"number\":1,\"name\":\"web\",\"user\":\"de\\u001bploy\",\"host\":"
                                        "\"w.example\",\"port\":\"22\",\"file\":\"" + hosts +
                                        "\",\"line\":4,\"group\":\"Prod\"}\n");
    // The line is that of the Host keyword, the Prod group does not carry over from the other
    // file, and only this entry has an alias.
    EXPECT_EQ(listing::Json(config, 2), "{\"number\":2,\"name\":\"alpha\",\"user\":\"\",\"host\":\"a.example\","
                                        "\"port\":\"2222\",\"file\":\"" + ssh +
                                        "\",\"line\":1,\"group\":null,\"alias\":\"alpha\"}\n");
}

} // namespace
