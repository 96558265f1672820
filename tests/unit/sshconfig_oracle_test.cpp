// The client configuration reader held to the real client over Match
// blocks, expanded socket paths, bind forms, host name case and port
// forms: what the list and the details show of every alias is what
// ssh -G prints. Match exec commands here fail, so that the client's
// answer is the one the reader gives without running them.
#include "sshconfig.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "files.h"
#include "sshclient.h"

namespace {

using sshclient::ClientMissing;
using sshclient::ExpectSettingsAsClient;
using sshclient::Lower;
using sshclient::RunClient;
using sshclient::t_client;
using testfiles::TempDir;

struct OracleCase {
    const char* name;
    // File name and text; "@" in a text stands for the folder of the files.
    std::vector<std::pair<std::string, std::string>> files;
    // The aliases the list must give, in its order.
    std::vector<std::string> aliases;
    // A Match exec could change what the details show, and they say so.
    bool exec = false;
};

class SshConfigMatchOracle : public ::testing::TestWithParam<OracleCase> {};

TEST_P(SshConfigMatchOracle, ListAndDetailsAreWhatTheClientPrints)
{
    const char* ssh = "/usr/bin/ssh";
    if (access(ssh, X_OK) != 0)
        return ClientMissing(ssh);
    TempDir dir;
    std::string config;
    for (const auto& file : GetParam().files) {
        std::string text = file.second;
        for (std::size_t at; (at = text.find('@')) != std::string::npos;)
            text.replace(at, 1, dir.path());
        const std::string path = dir.Write(file.first, text);
        if (config.empty())
            config = path;
    }
    const auto entries = sshconfig::Read(sshconfig::OnlyFile(config), 1000);
    std::vector<std::string> aliases;
    for (const sshconfig::t_entry& e : entries)
        aliases.push_back(e.alias);
    ASSERT_EQ(aliases, GetParam().aliases);

    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    for (const sshconfig::t_entry& e : entries) {
        const t_client client = RunClient(ssh, config, e.alias);
        ASSERT_EQ(client.status, 0) << e.alias << ":\n" << client.output;
        // The list, and --list with it; where nothing sets a value the
        // client shows its own default.
        const std::vector<std::string> listed{e.hostname.empty() ? Lower(e.alias) : e.hostname,
                                              e.user.empty() ? pw->pw_name : e.user,
                                              e.port.empty() ? "22" : e.port};
        const std::vector<std::string> used{client.values.at("hostname"), client.values.at("user"),
                                            client.values.at("port")};
        EXPECT_EQ(listed, used) << e.alias;

        // The details, read for the alias alone.
        const sshconfig::t_settings s = sshconfig::SettingsOf(sshconfig::OnlyFile(config), e.alias);
        EXPECT_EQ(std::vector<std::string>({s.hostname, s.user, s.port}),
                  std::vector<std::string>({e.hostname, e.user, e.port}))
            << e.alias;
        ExpectSettingsAsClient(client, s, e.alias);
        EXPECT_EQ(s.undecided.empty(), !GetParam().exec) << e.alias;
        EXPECT_EQ(s.refusal, "") << e.alias;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Client, SshConfigMatchOracle,
    ::testing::Values(
        // A Match all in an Included file gives every host the Port none
        // set before it.
        OracleCase{"MatchAllInAnInclude",
                   {{"config", "Host sshd-local\n HostName 127.0.0.1\n User root\nHost other\n Port 2200\n"
                               "Host *\nInclude @/all.conf\n"},
                    {"all.conf", "Match all\n Port 9999\n"}},
                   {"sshd-local", "other"}},
        // host is the host name so far, in any case, a comma list with
        // negations; originalhost the alias; user the user so far, or the
        // local one; localuser; several criteria, negated ones too.
        OracleCase{"EveryCriterion",
                   {{"config", "Host web1 web2 db1 Mixed pct\n"
                               "Host web1\n HostName Web1.Example.COM\n"
                               "Host db1\n User pg\n"
                               "Host pct\n HostName %h.Inner\n"
                               "Match host *.example.com,!db*\n Port 2001\n"
                               "Match host pct.inner\n Port 2005\n"
                               "Match originalhost WEB*,!web2\n User webby\n"
                               "Match user pg localuser root\n Port 2002\n"
                               "Match !localuser root\n Port 2003\n"
                               "Match host db1,web2 !user pg\n IdentityFile ~/.ssh/w2\n"
                               "Match originalhost mixed\n HostName MiXeD.example.org\n ForwardAgent yes\n"
                               "Match user=webby host=web1.example.com\n ProxyJump hop\n"
                               "Match !all\n Port 2004\n"
                               "Match all\n User everyone\n"}},
                   {"web1", "web2", "db1", "Mixed", "pct"}},
        // final and canonical hold in the client's final pass only, which
        // a final anywhere asks for; the first pass's values stay.
        OracleCase{"FinalPass",
                   {{"config", "Host fin plain\nHost fin\n HostName Fin.Example\n"
                               "Match final host fin.example\n Port 2100\n"
                               "Match canonical\n User canon\n"
                               "Match !final\n IdentityFile ~/first-pass\n"
                               "Host fin.example\n User second\n IdentityFile ~/second\n"}},
                   {"fin", "plain", "fin.example"}},
        // CanonicalizeHostname asks for the final pass too, where canonical holds.
        OracleCase{"CanonicalizeHostnameAndMatchCanonical",
                   {{"config", "Host c1\n CanonicalizeHostname yes\n HostName C1.Example\n"
                               "Match canonical host c1.example\n Port 2600\n User canon\n"
                               "Match !canonical\n IdentityFile ~/first\n"}},
                   {"c1"}},
        // A failing exec matches nothing, as the reader takes every exec.
        OracleCase{"ExecThatFails",
                   {{"config", "Host e f\nMatch exec false\n Port 2300\n"
                               "Match originalhost e exec false\n User never\n"
                               "Match exec \"false %h\" originalhost f\n IdentityFile ~/never\n"}},
                   {"e", "f"},
                   true},
        // Included files under a Match and Match lines in Included files
        // keep the first value, as Host sections do.
        OracleCase{"AroundIncludes",
                   {{"config", "Host inc1\n Include @/m2\n Port 2400\n"
                               "Match originalhost inc*\n Port 2401\n User mu\n Include @/m3\n"
                               "Host inc2\n"},
                    {"m2", "Match user root\n User fromm2\nHost inc1\n IdentityFile ~/in-m2\n"},
                    {"m3", "Host inc2\n HostName Inc2.Example\n"}},
                   {"inc1", "inc2"}},
        // Values as the client writes them: the host name in lower case, a
        // port by name or with leading zeros, socket paths expanded, an
        // empty bind address as [].
        OracleCase{"ValuesAsTheClientWritesThem",
                   {{"config", "Host sock\n HostName Sock.Example\n Port 0022\n User bob\n"
                               " ForwardAgent /tmp/ag-%h-%p-%r-%u-%d-%n-%L-%l-%C-%i-%k-%%-${HOME}.sock\n"
                               " LocalForward /tmp/%h.sock localhost:22\n"
                               " LocalForward :8094 x:1\n"
                               " RemoteForward 9006 /tmp/%h-%r.sock\n"
                               " RemoteForward :9000 y:2\n"
                               " DynamicForward :1086\n"
                               "Host tilde\n Port ssh\n ForwardAgent ~/agent.sock\n"
                               "Host env\n HostName ENV\n ForwardAgent ${HOME}/a.sock\n HostKeyAlias kay\n"
                               " RemoteForward 9007 /tmp/%k-%C\n"
                               "Host var\n ForwardAgent $SSH_AUTH_SOCK\n"}},
                   {"sock", "tilde", "env", "var"}}),
    [](const ::testing::TestParamInfo<OracleCase>& info) { return info.param.name; });

} // namespace
