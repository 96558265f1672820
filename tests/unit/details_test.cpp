// What the details of a host say, and how they are laid out.
#include "details.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "config.h"
#include "files.h"
#include "sshconfig.h"

namespace {

using testfiles::TempDir;

// Quoted as a POSIX shell needs it: what sh -c reads back is the word.
TEST(Details, ShellQuoteGivesTheWordBack)
{
    const struct {
        std::string word;
        std::string quoted;
    } cases[] = {
        {"gw.example", "gw.example"},
        {"user@host:22", "user@host:22"},
        {"-oProxyJump=a,b", "-oProxyJump=a,b"},
        {"", "''"},
        {"a b", "'a b'"},
        {"it's", "'it'\\''s'"},
        {"$(id)", "'$(id)'"},
        {"`x`;&|<>*?[]~#!{}\"\\", "'`x`;&|<>*?[]~#!{}\"\\'"},
        {"Büro", "'Büro'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(details::ShellQuote(c.word), c.quoted) << c.word;
        std::string cmd = "printf %s " + details::ShellQuote(c.word);
        FILE* out = popen(cmd.c_str(), "r");
        ASSERT_NE(out, nullptr);
        std::string back;
        char buf[256];
        for (size_t n; (n = fread(buf, 1, sizeof buf, out)) > 0;)
            back.append(buf, n);
        pclose(out);
        EXPECT_EQ(back, c.word) << cmd;
    }
    EXPECT_EQ(details::CommandLine({"ssh", "-F", "/a b/config", "web"}), "ssh -F '/a b/config' web");
}

TEST(Details, OfAHostFileHost)
{
    TempDir dir;
    const std::string file = dir.Write("hosts", "# hosts\nweb;gw.example;2222;ops\nx;gw;22 23;u\n");
    chmod(file.c_str(), 0666);
    Config hosts;
    hosts.Initialize(file.c_str());
    const auto plain = details::Of(hosts, 0);
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_EQ(plain[0].value, "0: web");
    EXPECT_EQ(plain[1].value, file + ", line 2");
    EXPECT_EQ(plain[2].value, "ssh gw.example -p 2222 -l ops");
    const auto refused = details::Of(hosts, 1);
    ASSERT_EQ(refused.size(), 5u);
    EXPECT_EQ(refused[3].label, "Remote");
    EXPECT_EQ(refused[3].value, "23");
    EXPECT_EQ(refused[4].label, "Refused");
    EXPECT_EQ(refused[4].value, hosts.Refusal(1));
}

// A host of the client configuration: the file and the line of the Host
// line that first lists it, the command, and what the client will use,
// each under its keyword as the client spells it, read when asked for.
TEST(Details, OfAConfigurationHost)
{
    TempDir dir;
    const std::string web = dir.Write("conf.d/web", "# web\nHost web\n  HostName %h.example.org\n"
                                                   "  IdentityFile ~/.ssh/a\n  IdentityFile ~/.ssh/b\n");
    const std::string top = dir.Write("config", "Include " + dir.path() + "/conf.d/*\nHost web db\n  User ops\n"
                                               "  LocalForward 8080 localhost:80\n");
    Config hosts;
    hosts.AppendSshConfig(sshconfig::OnlyFile(top), top);
    ASSERT_EQ(hosts.Count(), 2);
    EXPECT_EQ(hosts.PathOf(0), web);
    EXPECT_EQ(hosts.LineNumberOf(0), 1u);
    EXPECT_EQ(hosts.PathOf(1), top);
    EXPECT_EQ(hosts.LineNumberOf(1), 1u);
    const auto lines = details::Of(hosts, 0);
    std::vector<std::pair<std::string, std::string>> shown;
    for (const details::t_line& line : lines)
        shown.emplace_back(line.label, line.value);
    const std::string none = "(not set)";
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::string>>{
                         {"Host", "0: web"},
                         {"From", web + ", line 2"},
                         {"Command", "ssh -F " + top + " web"},
                         {"HostName", "web.example.org"},
                         {"User", "ops"},
                         {"Port", none + "; the client uses 22"},
                         {"ProxyJump", none},
                         {"ProxyCommand", none},
                         {"IdentityFile", "~/.ssh/a"},
                         {"IdentityFile", "~/.ssh/b"},
                         {"ForwardAgent", none + "; the client uses no"},
                         {"LocalForward", "8080 [localhost]:80"},
                         {"RemoteForward", none},
                         {"DynamicForward", none},
                     }));
    dir.Write("conf.d/web", "Host web\n  Port 2222\n");
    EXPECT_EQ(details::Of(hosts, 1)[1].value, top + ", line 2");
    bool port = false;
    for (const details::t_line& line : details::Of(hosts, 0))
        port = port || (line.label == "Port" && line.value == "2222");
    EXPECT_TRUE(port);
}

// What nothing sets shows what the client takes instead: the alias, the
// user's own name, port 22, its default keys, no agent. Match sections
// apply as the client decides; a Match exec is never run, and what it could
// change says so; a Match the client refuses shows the client's words.
TEST(Details, WhatNothingSetsWhatMatchSetsAndWhatMatchExecCouldChange)
{
    TempDir dir;
    const std::string top = dir.Write("config", "Host db\n  User pg\nMatch host db\n  Port 2200\nMatch all\n  User x\n"
                                                "Match exec \"touch " + dir.path() + "/ran\"\n  User e\n  HostName e\n"
                                                "  IdentityFile e\n");
    Config hosts;
    hosts.AppendSshConfig(sshconfig::OnlyFile(top), top);
    ASSERT_EQ(hosts.Count(), 1);
    std::map<std::string, std::string> shown;
    for (const details::t_line& line : details::Of(hosts, 0))
        shown[line.label] = line.value;
    const struct passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    const std::string exec = "; depends on Match exec at " + top + ":7";
    EXPECT_EQ(shown["HostName"], "(not set); the client uses the alias, db" + exec);
    EXPECT_EQ(shown["User"], "pg");
    EXPECT_EQ(shown["Port"], "2200");
    EXPECT_EQ(shown["IdentityFile"], "(not set); the client tries its default keys" + exec);
    EXPECT_EQ(shown.count("Match"), 0u);
    EXPECT_NE(access((dir.path() + "/ran").c_str(), F_OK), 0) << "a Match exec command ran";

    dir.Write("config", "Host db\n");
    shown.clear();
    for (const details::t_line& line : details::Of(hosts, 0))
        shown[line.label] = line.value;
    EXPECT_EQ(shown["User"], "(not set); the client uses " + std::string(pw->pw_name));
    EXPECT_EQ(shown.count("Match"), 0u);

    dir.Write("config", "Host db\nMatch host\n");
    shown.clear();
    for (const details::t_line& line : details::Of(hosts, 0))
        shown[line.label] = line.value;
    EXPECT_EQ(shown["Match"], "the client stops: " + top + " line 2: Missing Match criteria for host");
}

// Labels padded to one width; a long value goes on under its start, after
// a blank where one fits, else where a character ends; control characters
// show as stand-ins.
TEST(Details, LayoutWrapsUnderTheValue)
{
    const std::vector<details::t_line> lines = {{"Host", "1: web"}, {"Command", "ssh a b aaaaaaaaaa-名前"}, {"X", "a\x1b"}};
    EXPECT_EQ(details::Layout(lines, 20), (std::vector<std::string>{"Host:    1: web", "Command: ssh a b", "         aaaaaaaaaa-",
                                                                    "         名前", "X:       a?"}));
    // Two columns left: a double-width character takes a row of its own.
    EXPECT_EQ(details::Layout({{"Command", "ssh 名前"}}, 11),
              (std::vector<std::string>{"Command: ss", "         h", "         名", "         前"}));
    EXPECT_EQ(details::Layout({{"Command", "名前"}}, 10), (std::vector<std::string>{"Command: 名", "         前"}));
}

}  // namespace
