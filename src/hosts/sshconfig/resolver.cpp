#include "sshconfig/resolver.h"

#include <algorithm>

#include "sshconfig/values.h"

namespace sshconfig {

void Resolver::HostLine(t_place& place)
{
    if (place.top == NEVER)
        return;
    bool matched = false;
    for (const std::string_view pattern : words) {
        if (!pattern.empty() && pattern[0] == '!') {
            if (Wildcard(name, pattern.substr(1)))
                return;
        } else if (!matched && Wildcard(name, pattern)) {
            matched = true;
        }
    }
    if (matched)
        place.current = EVERY;
}

void Resolver::AddForward(std::vector<std::string>& to, const std::string& value, bool dynamic, bool remote)
{
    std::string shown;
    if (Forward(value, dynamic, remote, shown) && std::find(to.begin(), to.end(), shown) == to.end())
        to.push_back(shown);
}

void Resolver::Setting(const t_place& place, Key key, const char* rest, std::size_t n)
{
    if (n == 0 || !Split(rest, n) || words.empty() || words[0].empty())
        return;
    const std::string_view first = words[0];
    // ProxyJump and ProxyCommand take the line after the keyword as it is.
    std::size_t skip = 0;
    while (skip < n && (IsWhitespace(rest[skip]) || rest[skip] == '='))
        ++skip;
    const std::string_view line(rest + skip, n - skip);
    switch (key) {
    case Key::HOSTNAME:
        // In the second pass the host name is what the first gave.
        if (!second && out.hostname.empty()) {
            std::string expanded;
            out.hostname = ExpandHostName(first, alias, expanded);
        }
        break;
    case Key::USER:
        if (out.user.empty())
            out.user = first;
        break;
    case Key::PORT:
        if (out.port.empty())
            out.port = first;
        break;
    case Key::CANONICALIZE:
        if (state.canonicalize.empty())
            state.canonicalize = first;
        break;
    case Key::PROXYJUMP: {
        // The first of the two wins; a jump host stands in for a command,
        // but "none" leaves a ProxyCommand free to come.
        std::string jump;
        if (state.jump || state.command || !Jump(line, jump))
            break;
        state.jump = true;
        if (!SameWord(jump, "none")) {
            out.proxyJump = jump;
            state.command = true;
        }
        break;
    }
    case Key::PROXYCOMMAND:
        if (state.command)
            break;
        state.command = true;
        if (!SameWord(line, "none"))
            out.proxyCommand.assign(line.data(), line.size());
        break;
    case Key::IDENTITYFILE: {
        // Each file once; the same path from the user's and the system's
        // file counts twice.
        const std::pair<std::string, bool> identity(first, place.file->user);
        if (std::find(state.identities.begin(), state.identities.end(), identity) == state.identities.end()) {
            state.identities.push_back(identity);
            out.identityFiles.emplace_back(first);
        }
        break;
    }
    case Key::FORWARDAGENT: {
        // Anything but a flag is the agent's socket, and also means yes.
        const char* flag = Flag(first);
        if (state.agent.empty())
            state.agent = *flag ? flag : "yes";
        if (!*flag && state.agentPath.empty())
            state.agentPath = first;
        break;
    }
    case Key::LOCALFORWARD:
        if (words.size() >= 2 && !words[1].empty())
            AddForward(out.localForwards, std::string(first) + ":" + std::string(words[1]), false, false);
        break;
    case Key::REMOTEFORWARD:
        if (words.size() >= 2 && !words[1].empty())
            AddForward(out.remoteForwards, std::string(first) + ":" + std::string(words[1]), false, true);
        else
            AddForward(out.remoteForwards, std::string(first), true, true);
        break;
    case Key::DYNAMICFORWARD:
        AddForward(out.dynamicForwards, std::string(first), true, false);
        break;
    case Key::CLEARFORWARDINGS:
        if (state.clear.empty())
            state.clear = first;
        break;
    default:
        break;
    }
}

} // namespace sshconfig
