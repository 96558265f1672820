#ifndef SSHCONFIG_VALUES_H
#define SSHCONFIG_VALUES_H

#include <map>
#include <string>
#include <string_view>

// The client configuration's values as the client reads and shows them.
namespace sshconfig {

// HostName's %h is the alias and %% a percent; other sequences stay. The
// value itself when it has no %, else out with the value expanded.
std::string_view ExpandHostName(std::string_view value, std::string_view alias, std::string& out);

// Whether two words are the same in any case, as the client's values are.
bool SameWord(std::string_view a, const char* lower);

// CanonicalizeHostname yes or always; the client takes its values in any case.
bool Canonicalizes(std::string_view value);

// A port as the client reads one: a number up to 65535, or the name of a
// TCP service; -1 for anything else.
long PortNumber(const std::string& s);

// What the client takes of a ProxyJump's arguments: up to a blank or a #,
// the hops before the last as they are written and the last as the client
// shows it: a host that is numeric or holds a ':' in brackets, a port only
// when one is given; false when a hop is none the client takes.
bool Jump(std::string_view value, std::string& out);

// One end of a forwarding: a host and a port, or a path.
struct t_end {
    std::string host;
    bool named = false; // a host was given, "" for every interface too
    long port = -1;
    std::string path;   // a socket, when set
};

struct t_forward {
    t_end listen;
    t_end to;
    bool target = true; // shown: a dynamic one has none
};

// A forwarding as the client reads one: value is the listening end and the
// target, joined by a ':', or for a dynamic one its listening end alone.
// False when the client would refuse it.
bool Forward(const std::string& value, bool dynamic, bool remote, t_forward& out);

// How the client shows an end, a path as it is, a port alone, or
// "[host]:port" ("[]:port" for every interface); and a forwarding, the
// listening end first.
std::string Shown(const t_end& end);
std::string Shown(const t_forward& forward);

// What the % tokens of a value stand for, for one connection, and the
// home folder of ~, both from the password database.
struct t_tokens {
    std::map<char, std::string> values;
    std::string home;
};

// The tokens for a connection to host (as the client has it by then, in
// lower case) on port as resolved, as user ("" for the local one), for
// alias as typed, with a HostKeyAlias ("" for none).
t_tokens Tokens(const std::string& host, const std::string& port, const std::string& user,
                const std::string& alias, const std::string& keyAlias);

// value with its % tokens and ${VAR}s expanded, and with tilde a leading
// ~ or ~user too, as the client expands them; false with error saying why
// when the client would stop on it.
bool Expand(std::string_view value, const t_tokens& tokens, bool tilde, std::string& out, std::string& error);

// yes, no and their other spellings, as the client's flags take them; ""
// for anything else.
const char* Flag(std::string_view value);

} // namespace sshconfig

#endif
