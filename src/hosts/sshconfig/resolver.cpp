/*
 * Collects the settings that apply to one alias while a walker feeds in the lines. HostLine and
 * MatchLine decide whether the section they open applies and record it in place.current; Setting
 * then takes a value, or passes the key to Undecided when that section is open. Because most
 * keywords keep their first value, the lines have to come in reading order. The settings and the
 * state belong to the caller and carry what was taken earlier, which later Match lines are tested
 * against.
 */
#include "sshconfig/resolver.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>

#include "sshconfig/match.h"

namespace sshconfig {

// alias, settings and state are held by reference and must outlive the resolver; name is its own
// copy.
Resolver::Resolver(const std::string& alias, std::string name, bool second, t_settings& settings, t_state& state)
    : alias(alias), name(std::move(name)), second(second), out(settings), state(state)
{
    // getpwuid returns storage that a later call may overwrite, so the name is copied. Without an
    // entry localUser stays empty.
    const passwd* pw = getpwuid(getuid());
    if (pw && pw->pw_name)
        localUser = pw->pw_name;
}

void Resolver::HostLine(t_place& place, const Words& words)
{
    // Returning early, here and below, leaves place.current as the caller set it; only a match
    // changes it.
    if (place.top == NEVER)
        return;
    bool matched = false;
    for (const std::string_view pattern : words.List()) {
        // A negated hit rules the section out even after a plain hit, so the result is stored only
        // after the whole line: "Host web* !web2" does not apply to "web2".
        if (!pattern.empty() && pattern[0] == '!') {
            if (Wildcard(name, pattern.substr(1)))
                return;
        } else if (!matched && Wildcard(name, pattern)) {
            matched = true;
        }
    }
    // A section can be no more certain than the one around it: a match inside an undecided block
    // is itself undecided.
    if (matched)
        place.current = place.top == UNDECIDED ? UNDECIDED : EVERY;
}

void Resolver::MatchLine(t_place& place, const Words& words)
{
    const t_match match = ParseMatch(words.List(), place.path, place.line);
    // Read wherever it stands, even where it could never apply.
    state.wantFinal = state.wantFinal || match.final;
    // Only the first refusal is kept. It is recorded before place.top is looked at, so a bad line
    // counts even in a block that does not apply.
    if (!match.error.empty()) {
        if (state.refusal.empty())
            state.refusal = match.error;
        return;
    }
    if (place.top == NEVER)
        return;
    t_facts facts;
    // The host name so far, as the client has it: in the final pass the one
    // the first gave, else HostName with %h expanded, or the alias.
    facts.host = second || out.hostname.empty() ? std::string_view(name) : std::string_view(out.hostname);
    // The facts are views into this object's strings and the settings, which stay unchanged until
    // Evaluate returns.
    facts.originalHost = alias;
    facts.user = out.user.empty() ? std::string_view(localUser) : std::string_view(out.user);
    facts.localUser = localUser;
    facts.finalPass = second;
    std::string criterion;
    switch (Evaluate(match, facts, &criterion)) {
    case Outcome::YES:
        place.current = place.top == UNDECIDED ? UNDECIDED : EVERY;
        break;
    case Outcome::UNDECIDED:
        // Evaluate has put the criterion's name in criterion. The text built here is the reason
        // Undecided stores for settings that follow, until another undecided Match replaces it.
        place.current = UNDECIDED;
        undecidedBy = "depends on Match " + criterion + " at " + place.path + ":" + std::to_string(place.line + 1);
        break;
    case Outcome::NO:
        break;
    }
}

// Notes which keywords a setting in an undecided block might have changed. One that keeps its
// first value is open only while it has none, since a later value would be ignored anyway; one
// that gathers a list is open at any time.
void Resolver::Undecided(Key key)
{
    std::vector<const char*> changed;
    switch (key) {
    case Key::HOSTNAME:
        if (!second && out.hostname.empty())
            changed = {"HostName"};
        break;
    case Key::USER:
        if (out.user.empty())
            changed = {"User"};
        break;
    case Key::PORT:
        if (out.port.empty())
            changed = {"Port"};
        break;
    case Key::PROXYJUMP:
        // Both are named because a jump host also fills the place of ProxyCommand, as Setting does
        // with state.command.
        if (!state.jump && !state.command)
            changed = {"ProxyJump", "ProxyCommand"};
        break;
    case Key::PROXYCOMMAND:
        if (!state.command)
            changed = {"ProxyCommand"};
        break;
    case Key::IDENTITYFILE:
        changed = {"IdentityFile"};
        break;
    case Key::FORWARDAGENT:
        if (state.agent.empty())
            changed = {"ForwardAgent"};
        break;
    case Key::LOCALFORWARD:
        changed = {"LocalForward"};
        break;
    case Key::REMOTEFORWARD:
        changed = {"RemoteForward"};
        break;
    case Key::DYNAMICFORWARD:
        changed = {"DynamicForward"};
        break;
    case Key::CLEARFORWARDINGS:
        // An undecided clearing is noted under the three kinds of forwarding it would affect, not
        // under its own name.
        if (state.clear.empty())
            changed = {"LocalForward", "RemoteForward", "DynamicForward"};
        break;
    case Key::CONTROLMASTER:
        if (out.controlMaster.empty())
            changed = {"ControlMaster"};
        break;
    case Key::CONTROLPATH:
        if (out.controlPath.empty())
            changed = {"ControlPath"};
        break;
    case Key::CONTROLPERSIST:
        if (out.controlPersist.empty())
            changed = {"ControlPersist"};
        break;
    default:
        break;
    }
    for (const char* keyword : changed) {
        const auto same = [keyword](const std::pair<std::string, std::string>& u) { return u.first == keyword; };
        // One entry for each keyword, so the first reason stays when several undecided blocks
        // touch the same one.
        if (std::none_of(state.undecided.begin(), state.undecided.end(), same))
            state.undecided.emplace_back(keyword, undecidedBy);
    }
}

void Resolver::AddForward(std::vector<t_forward>& to, const std::string& value, bool dynamic, bool remote)
{
    t_forward forward;
    if (!Forward(value, dynamic, remote, forward))
        return;
    // Compared as shown text, so two spellings of one forwarding meet: "8080:localhost:80" and
    // "08080:[localhost]:80" both give "8080 [localhost]:80".
    const std::string shown = Shown(forward);
    const auto same = [&shown](const t_forward& f) { return Shown(f) == shown; };
    if (std::none_of(to.begin(), to.end(), same))
        to.push_back(forward);
}

namespace {

// The client keeps the first value it reads of most keywords.
void First(std::string& value, std::string_view given)
{
    // Empty stands for not given yet. Setting turns away an empty first word, so a value once
    // taken is not replaced.
    if (value.empty())
        value = given;
}

} // namespace

void Resolver::Setting(const t_place& place, Key key, const char* rest, std::size_t n, Words& split)
{
    // Comes before the split: in an undecided block the keyword alone matters, and its value is
    // not looked at.
    if (place.current == UNDECIDED) {
        Undecided(key);
        return;
    }
    if (n == 0 || !split.Split(rest, n) || split.List().empty() || split.List()[0].empty())
        return;
    const std::vector<std::string_view>& words = split.List();
    const std::string_view first = words[0];
    // ProxyJump and ProxyCommand take the line after the keyword as it is.
    std::size_t skip = 0;
    // The separator may be blanks, '=' or both: from " = ssh gw" the line keeps "ssh gw". The
    // bound n is tested before rest is read.
    while (skip < n && (IsWhitespace(rest[skip]) || rest[skip] == '='))
        ++skip;
    const std::string_view line(rest + skip, n - skip);
    switch (key) {
    case Key::HOSTNAME:
        // In the second pass the host name is what the first gave.
        if (!second && out.hostname.empty()) {
            // ExpandHostName may return a view into this buffer, so it has to live until the
            // assignment is done.
            std::string expanded;
            out.hostname = ExpandHostName(first, alias, expanded);
        }
        break;
    case Key::USER:
        First(out.user, first);
        break;
    case Key::PORT:
        First(out.port, first);
        break;
    case Key::CANONICALIZE:
        First(state.canonicalize, first);
        break;
    case Key::PROXYJUMP: {
        // The first of the two wins; a jump host stands in for a command,
        // but "none" leaves a ProxyCommand free to come.
        std::string jump;
        // Jump runs only while neither keyword was taken. A value it refuses sets no flag, so a
        // later ProxyJump or ProxyCommand can still be taken.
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
        // Set for "none" too: proxyCommand then stays empty, yet later ProxyCommand and ProxyJump
        // lines are ignored.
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
        // The answer and the path are first values of their own: "no" followed by a socket path
        // leaves agent at "no" and still fills agentPath.
        if (state.agent.empty())
            state.agent = *flag ? flag : "yes";
        if (!*flag && state.agentPath.empty())
            state.agentPath = first;
        break;
    }
    case Key::LOCALFORWARD:
        // The two words are joined so that Forward can parse one string: "8080" and "localhost:80"
        // become "8080:localhost:80". A line with one word adds nothing.
        if (words.size() >= 2 && !words[1].empty())
            AddForward(state.local, std::string(first) + ":" + std::string(words[1]), false, false);
        break;
    case Key::REMOTEFORWARD:
        // A second word is the target. With the listening end alone both flags are set, which
        // Forward takes as a remote SOCKS proxy.
        if (words.size() >= 2 && !words[1].empty())
            AddForward(state.remote, std::string(first) + ":" + std::string(words[1]), false, true);
        else
            AddForward(state.remote, std::string(first), true, true);
        break;
    case Key::DYNAMICFORWARD:
        AddForward(state.dynamic, std::string(first), true, false);
        break;
    case Key::CLEARFORWARDINGS:
        // Only noted here; the forwardings gathered so far stay in their lists.
        First(state.clear, first);
        break;
    case Key::HOSTKEYALIAS:
        First(state.keyAlias, first);
        break;
    case Key::CONTROLMASTER:
        First(out.controlMaster, first);
        break;
    case Key::CONTROLPATH:
        First(out.controlPath, first);
        break;
    case Key::CONTROLPERSIST:
        First(out.controlPersist, first);
        break;
    default:
        break;
    }
}

} // namespace sshconfig
