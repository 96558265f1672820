#ifndef SSHCONFIG_RESOLVER_H
#define SSHCONFIG_RESOLVER_H

#include <string>
#include <utility>
#include <vector>

#include "sshconfig/values.h"
#include "sshconfig/walker.h"

namespace sshconfig {

// What the client holds while it reads for one alias, beyond the values
// themselves: what has been given, including what shows as nothing.
struct t_state {
    std::string canonicalize;
    bool jump = false;    // a ProxyJump was taken, "none" too
    bool command = false; // a ProxyCommand was taken, or a jump host stands in for it
    std::string agent;    // the first ForwardAgent: "yes" or "no"
    std::string agentPath;
    std::string clear;    // the first ClearAllForwardings
    std::string keyAlias; // the first HostKeyAlias
    std::vector<std::pair<std::string, bool>> identities; // and whether from a user's file
    // The forwardings as read, each once by its form before expansion.
    std::vector<t_forward> local, remote, dynamic;
    // A Match final line makes the client read its files once more.
    bool wantFinal = false;
    std::vector<std::pair<std::string, std::string>> undecided;
    std::string refusal;
};

// What the client takes for one name, line by line as it reads, from the
// sections that apply to it.
class Resolver {
public:
    // alias is what the user typed; name what the Host lines are matched
    // against: the alias, or in the second pass the host name.
    Resolver(const std::string& alias, std::string name, bool second, t_settings& settings, t_state& state);
    Resolver(const Resolver&) = delete;
    Resolver& operator=(const Resolver&) = delete;

    // What the walker hands on (see Walker): every key.
    static constexpr std::uint32_t WANTED = ~0u;
    void HostLine(t_place& place, const Words& words);
    void MatchLine(t_place& place, const Words& words);
    void Setting(const t_place& place, Key key, const char* rest, std::size_t n, Words& words);
    // Groups and sizes mean nothing to one alias.
    void Group(const char*, std::size_t) {}
    void Opened(std::size_t) {}

private:
    void AddForward(std::vector<t_forward>& to, const std::string& value, bool dynamic, bool remote);
    // What a setting under a block that is not decided could change.
    void Undecided(Key key);

    const std::string& alias;
    const std::string name;
    const bool second;
    t_settings& out;
    t_state& state;
    std::string localUser;
    // Why the sections read now are not decided: "Match exec at FILE:LINE".
    std::string undecidedBy;
};

// Made once, in walker.cpp.
extern template class Walker<Resolver>;

} // namespace sshconfig

#endif
