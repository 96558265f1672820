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
bool WriteHostFile(const std::string& path, const std::vector<GenHost>& hosts);
bool WriteLines(const std::string& path, const std::vector<std::string>& lines);

#endif
