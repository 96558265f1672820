// A host is never a path: what reaches a tool as the destination is a plain
// host, whatever file it comes from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config.h"
#include "files.h"

using testfiles::TempDir;

namespace {

using Tool = Config::Tool;
using Argv = std::vector<std::string>;

struct DestinationCase {
    const char* host;
    // The argv of ssh, sftp and ssh-copy-id; empty where refused, and then
    // the refusal holds why.
    Argv ssh, sftp, copyId;
    const char* why;
};

const DestinationCase kCases[] = {
    {"gw.example", {"ssh", "gw.example", "-p", "22", "-l", "me"},
     {"sftp", "-P", "22", "-o", "User=me", "gw.example"}, {"ssh-copy-id", "-p", "22", "-o", "User=me", "gw.example"},
     ""},
    // An IPv6 address is bracketed by the launcher for the file transfer alone.
    {"::1", {"ssh", "::1", "-p", "22", "-l", "me"}, {"sftp", "-P", "22", "-o", "User=me", "[::1]"},
     {"ssh-copy-id", "-p", "22", "-o", "User=me", "::1"}, ""},
    {"fe80::1%eth0", {"ssh", "fe80::1%eth0", "-p", "22", "-l", "me"},
     {"sftp", "-P", "22", "-o", "User=me", "[fe80::1%eth0]"},
     {"ssh-copy-id", "-p", "22", "-o", "User=me", "fe80::1%eth0"}, ""},
    {"[127.0.0.1]:/home/me/.bashrc", {}, {}, {}, "a leading \"[\""},
    {"[::1]", {}, {}, {}, "a leading \"[\""},
    {"build:.bashrc", {}, {}, {}, "what follows its colon would be a path"},
    {"1.2.3.4:22", {}, {}, {}, "what follows its colon would be a path"},
    {"root@gw", {}, {}, {}, "before its \"@\" would be the user"},
    {"gw/etc", {}, {}, {}, "a \"/\" in it"},
    {"sftp://gw", {}, {}, {}, "sftp:// or ssh://"},
    {"SSH://gw", {}, {}, {}, "sftp:// or ssh://"},
};

} // namespace

// From a file of the user's own, where option words are allowed: still no
// destination is more than a host, for any of the tools.
TEST(Destination, IsAPlainHostForEveryTool)
{
    for (const DestinationCase& c : kCases) {
        TempDir dir;
        const std::string file = dir.Write("hosts", std::string("x;") + c.host + ";22;me\n");
        Config config;
        config.Initialize(file.c_str());
        ASSERT_EQ(config.Count(), 1) << c.host;
        const struct {
            Tool tool;
            const Argv& argv;
        } tools[] = {{Tool::SSH, c.ssh}, {Tool::SFTP, c.sftp}, {Tool::COPY_ID, c.copyId}};
        for (const auto& t : tools) {
            const std::string program = Config::ProgramOf(t.tool);
            const std::string why = config.Refusal(0, t.tool);
            if (t.argv.empty()) {
                EXPECT_EQ(why.rfind(program + " not started: the host \"" + c.host + "\" would be read by " +
                                        program + " as more than a host",
                                    0),
                          0u)
                    << why;
                EXPECT_NE(why.find(c.why), std::string::npos) << c.host << ": " << why;
                continue;
            }
            EXPECT_EQ(why, "") << c.host << " " << program;
            Argv argv;
            config.GetCommand(t.tool, argv, 0);
            EXPECT_EQ(argv, t.argv) << c.host;
        }
        // The windows of t and T take the same check, in a few words.
        EXPECT_EQ(config.BriefRefusal(0).empty(), !c.ssh.empty()) << c.host;
    }
}

// An alias of the client configuration goes to the tools as it is, so one
// that a tool would read as a host and a path is refused too.
TEST(Destination, AnAliasIsAPlainHostToo)
{
    TempDir dir;
    const std::string file = dir.Write("config", "Host build:.bashrc plain\n  HostName 127.0.0.1\n");
    Config config;
    config.AppendSshConfig(sshconfig::OnlyFile(file), file);
    ASSERT_EQ(config.Count(), 2);
    for (Tool tool : {Tool::SSH, Tool::SFTP, Tool::COPY_ID}) {
        EXPECT_NE(config.Refusal(0, tool).find("what follows its colon would be a path"), std::string::npos)
            << config.Refusal(0, tool);
        EXPECT_EQ(config.Refusal(1, tool), "");
    }
}

// Words after the destination are the client's remote command, where a
// path is fine, and so is an option's value before it: only the
// destination itself counts, for each tool as it reads its words.
TEST(Destination, OnlyTheDestinationWordCounts)
{
    TempDir dir;
    const std::string file = dir.Write("hosts", "x;-A gw ls /tmp;22;me\n"
                                                "y;-A root@gw;22;me\n"
                                                "i;-i /k/id gw;22;me\n"
                                                "l;-L 5432:localhost:5432 db;22;me\n"
                                                "j;-4J bastion gw;22;me\n"
                                                "a;gw -i /k/id;22;me\n"
                                                "v;-i/k/id build:.bashrc;22;me\n");
    Config config;
    config.Initialize(file.c_str());
    ASSERT_EQ(config.Count(), 7);
    struct {
        int host;
        Tool tool;
        const char* refused; // "" for none
    } cases[] = {
        {0, Tool::SSH, ""},
        {1, Tool::SSH, "the host \"root@gw\""},
        {1, Tool::SFTP, "the host \"root@gw\""},
        {2, Tool::SSH, ""},
        {2, Tool::SFTP, ""},
        {2, Tool::COPY_ID, ""},
        {3, Tool::SSH, ""},
        {4, Tool::SSH, ""},
        {4, Tool::SFTP, ""},
        {5, Tool::SSH, ""},
        {5, Tool::COPY_ID, ""},
        {6, Tool::SSH, "the host \"build:.bashrc\""},
        {6, Tool::SFTP, "the host \"build:.bashrc\""},
    };
    for (const auto& c : cases) {
        const std::string why = config.Refusal(c.host, c.tool);
        if (!*c.refused)
            EXPECT_EQ(why, "") << c.host << " " << Config::ProgramOf(c.tool);
        else
            EXPECT_NE(why.find(c.refused), std::string::npos) << c.host << ": " << why;
    }
}
