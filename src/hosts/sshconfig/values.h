#ifndef SSHCONFIG_VALUES_H
#define SSHCONFIG_VALUES_H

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

// A forwarding as the client reads one: value is the listening end and the
// target, joined by a ':', or for a dynamic one its listening end alone.
// The shown form is the listening end, then the target, as the client shows
// them; false when the client would refuse it.
bool Forward(const std::string& value, bool dynamic, bool remote, std::string& shown);

// yes, no and their other spellings, as the client's flags take them; ""
// for anything else.
const char* Flag(std::string_view value);

} // namespace sshconfig

#endif
