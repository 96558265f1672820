// What the details and the list take from the client configuration at an
// edge: the second pass of CanonicalizeHostname.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "config.h"
#include "details.h"
#include "files.h"
#include "sshconfig.h"

using testfiles::TempDir;

namespace {

std::map<std::string, std::string> Shown(const Config& hosts, int index)
{
    std::map<std::string, std::string> shown;
    for (const details::t_line& line : details::Of(hosts, index))
        shown[line.label] = line.value;
    return shown;
}

} // namespace

// The client's second pass matches the host name in lower case, but keeps
// the host name of the first: a HostName that only the second pass would
// match is not taken, its User is.
TEST(ClientDetails, TheSecondPassTakesNoHostName)
{
    TempDir dir;
    const std::string config = dir.Write("config", "Host Web\n  CanonicalizeHostname yes\n"
                                                   "Host web\n  HostName other.example\n  User bob\n");
    const std::vector<sshconfig::t_entry> entries = sshconfig::Read(sshconfig::OnlyFile(config), 10);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].alias, "Web");
    EXPECT_EQ(entries[0].hostname, "");
    EXPECT_EQ(entries[0].user, "bob");
    EXPECT_EQ(entries[1].alias, "web");
    EXPECT_EQ(entries[1].hostname, "other.example");

    const sshconfig::t_settings settings = sshconfig::SettingsOf(sshconfig::OnlyFile(config), "Web");
    EXPECT_EQ(settings.hostname, "");
    EXPECT_EQ(settings.user, "bob");

    Config hosts;
    hosts.AppendSshConfig(sshconfig::OnlyFile(config), config);
    ASSERT_EQ(hosts.Count(), 2);
    char** list = nullptr;
    ASSERT_EQ(hosts.CopyToCharArray(list), 2);
    EXPECT_STREQ(list[0], "Web  ->  bob@Web:");
    for (int i = 0; i < 2; ++i)
        delete[] list[i];
    delete[] list;
    EXPECT_EQ(Shown(hosts, 0)["HostName"], "(not set); the client uses the alias, Web");
}
