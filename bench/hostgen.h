#ifndef GWBENCH_HOSTGEN_H
#define GWBENCH_HOSTGEN_H

#include <cstddef>
#include <string>
#include <vector>

struct GenHost {
    std::string name, host, port, user;
    // As the launcher lists it: "name  ->  user@host:port".
    std::string MenuLine() const { return name + "  ->  " + user + "@" + host + ":" + port; }
};

// The same hosts for the same count on every run: a fleet of web, database,
// cache and other servers over a few environments and regions, addressed
// by private IPv4 address or by name, with the odd empty port or user.
std::vector<GenHost> GenerateHosts(std::size_t count);
// With groups > 0 the hosts are spread over that many groups, each opened by
// a "## NAME" line (GroupName), host i in group GroupOf(i, hosts, groups).
bool WriteHostFile(const std::string& path, const std::vector<GenHost>& hosts,
                   std::size_t groups = 0);
std::size_t GroupOf(std::size_t i, std::size_t hosts, std::size_t groups);
std::string GroupName(std::size_t group);
bool WriteLines(const std::string& path, const std::vector<std::string>& lines);

// An OpenSSH client configuration as a user with many hosts keeps one: a top
// file of global settings that includes files one after the other by
// absolute path, each file a run of Host sections, and a few wildcard
// sections that apply to many of them.
struct GenSshConfig {
    std::string topFile;
    // What the launcher should list from it, in order: each alias with the
    // values the client would take for it.
    std::vector<GenHost> hosts;
};

// The same configuration for the same counts on every run: count Host
// entries over files included files, written into dir (an absolute path)
// as dir/ssh_config and dir/conf.d/NN.conf. False when a file cannot be
// written.
bool WriteSshConfig(const std::string& dir, std::size_t count, std::size_t files,
                    GenSshConfig* out);

// A client configuration of count Host entries in the one file path, as a
// user keeps one by hand: a "Host *" of global settings at the top, then
// each entry with HostName, User, Port and IdentityFile, and a section of
// patterns at the end. False when it cannot be written.
bool WriteOneSshConfig(const std::string& path, std::size_t count, GenSshConfig* out);

#endif
