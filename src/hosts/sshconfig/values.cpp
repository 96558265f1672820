/*
 * Parses and expands single values: ports, jump hosts, forwardings, flags and text with '%' or
 * '${' in it. The parsers build their result in locals and write the caller's object only on
 * success, so a refused value leaves it as it was; Expand differs and may leave a partial text.
 * Forward and Jump both read ports through PortNumber, and Shown gives the plain text of what
 * Forward parsed. Tokens gathers the replacements once, and Expand then looks them up for each
 * value. The user, service and environment lookups depend on the machine this runs on.
 */
#include "sshconfig/values.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <pwd.h>
#include <unistd.h>
#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "sha1.h"

namespace sshconfig {

// The result is a view of value itself when there is no '%', else of out, so both must outlive it.
// With alias "web", "%h.lan" gives "web.lan".
std::string_view ExpandHostName(std::string_view value, std::string_view alias, std::string& out)
{
    if (value.find('%') == std::string_view::npos)
        return value;
    out.clear();
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 1 < value.size() && value[i + 1] == 'h') {
            out += alias;
            // Steps over the second character of the pair, so "%%h" becomes "%h" and is not
            // expanded again. A '%' before another character, or at the end, is copied as it is.
            ++i;
        } else if (value[i] == '%' && i + 1 < value.size() && value[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += value[i];
        }
    }
    return out;
}

// Whether two words are the same in any case, as the client's values are.
bool SameWord(std::string_view a, const char* lower)
{
    return a.size() == std::strlen(lower) && strncasecmp(a.data(), lower, a.size()) == 0;
}

// CanonicalizeHostname yes or always; the client takes its values in any case.
bool Canonicalizes(std::string_view value)
{
    return SameWord(value, "yes") || SameWord(value, "true") || SameWord(value, "always");
}

// Gives 0 to 65535, or -1 for what is no port. Callers decide for themselves whether 0 will do.
// Text that is not all digits after an optional '+' is looked up as a TCP service name.
long PortNumber(const std::string& s)
{
    if (s.empty())
        return -1;
    const std::size_t sign = s[0] == '+' ? 1 : 0;
    if (sign < s.size() && s.find_first_not_of("0123456789", sign) == std::string::npos) {
        // Leading zeros are passed over before the length is checked, so "+00022" is 22, and at
        // most five digits reach strtol, which cannot overflow on them. "70000" gets through the
        // length check and fails the range check.
        const std::size_t digits = s.find_first_not_of('0', sign);
        if (digits == std::string::npos)
            return 0;
        if (s.size() - digits > 5)
            return -1;
        const long n = std::strtol(s.c_str() + digits, nullptr, 10);
        return n <= 65535 ? n : -1;
    }
    const servent* service = getservbyname(s.c_str(), "tcp");
    // s_port is in network byte order and has to be turned round before it is used as a number.
    return service ? ntohs(static_cast<std::uint16_t>(service->s_port)) : -1;
}

namespace {

// One hop of a ProxyJump, [user@]host[:port] or ssh://[user@]host[:port][/],
// as the client shows it: a host that is numeric or holds a ':' in brackets,
// a port only when one is given. False when it is none the client takes.
bool JumpHop(std::string hop, std::string& out)
{
    bool uri = false;
    if (hop.compare(0, 6, "ssh://") == 0) {
        uri = true;
        hop.erase(0, 6);
        if (!hop.empty() && hop.back() == '/')
            hop.pop_back();
    }
    std::string user;
    const std::size_t at = uri ? hop.find('@') : hop.rfind('@');
    if (at != std::string::npos) {
        user = hop.substr(0, at);
        hop.erase(0, at + 1);
        if (user.empty())
            return false;
    }
    std::string host, port;
    if (!hop.empty() && hop[0] == '[') {
        // Brackets let a host hold colons: "[::1]:2222" gives "::1" and "2222". After ']' only the
        // end or a ':' may follow, which is why the port starts at close + 2.
        const std::size_t close = hop.find(']');
        if (close == std::string::npos || (close + 1 < hop.size() && hop[close + 1] != ':'))
            return false;
        host = hop.substr(1, close - 1);
        if (close + 1 < hop.size())
            port = hop.substr(close + 2);
    } else {
        // Without brackets the first ':' ends the host. When there is none, substr takes the whole
        // text, since npos as a length means to the end.
        const std::size_t colon = hop.find(':');
        host = hop.substr(0, colon);
        if (colon != std::string::npos)
            port = hop.substr(colon + 1);
    }
    long number = 0;
    // An empty port, as in "gw:", counts as none given. Otherwise 0 and -1 are both refused, so
    // number is above 0 only for a usable port.
    if (!port.empty() && (number = PortNumber(port)) <= 0)
        return false;
    if (host.empty())
        return false;
    const bool numeric = host.find(':') != std::string::npos ||
                         host.find_first_not_of("0123456789.") == std::string::npos;
    out = user.empty() ? std::string() : user + "@";
    out += numeric ? "[" + host + "]" : host;
    if (number > 0)
        out += ":" + std::to_string(number);
    return true;
}

} // namespace

bool Jump(std::string_view value, std::string& out)
{
    const std::size_t end = value.find_first_of(" \t\r\n#");
    value = value.substr(0, end);
    const std::size_t comma = value.rfind(',');
    std::string last;
    if (!JumpHop(std::string(value.substr(comma == std::string_view::npos ? 0 : comma + 1)), last))
        return false;
    out.clear();
    if (comma != std::string_view::npos) {
        std::string before;
        // Goes through the hops before the last comma. As from is at most comma, find always meets
        // one, and the step past the last comma ends the loop. The rewritten form in before is
        // dropped.
        for (std::size_t from = 0; from <= comma;) {
            const std::size_t next = value.find(',', from);
            if (!JumpHop(std::string(value.substr(from, next - from)), before))
                return false;
            from = next + 1;
        }
        out.assign(value.substr(0, comma + 1));
    }
    out += last;
    return true;
}

std::string Shown(const t_end& end)
{
    if (!end.path.empty())
        return end.path;
    // named tells an empty host from none at all: ":8080" shows as "[]:8080", a bare "8080" as
    // "8080".
    if (!end.named)
        return std::to_string(end.port);
    return "[" + end.host + "]:" + std::to_string(end.port);
}

std::string Shown(const t_forward& forward)
{
    return forward.target ? Shown(forward.listen) + " " + Shown(forward.to) : Shown(forward.listen);
}

// Splits the value at ':' into one to four fields, gives them their roles by count and by which
// are paths, then checks the result against the kind of forwarding asked for.
bool Forward(const std::string& value, bool dynamic, bool remote, t_forward& out)
{
    std::vector<std::pair<std::string, bool>> fields; // the text, and whether it is a path
    std::size_t i = value.find_first_not_of(" \t\r\n\f\v");
    if (i == std::string::npos)
        return false;
    while (i < value.size() && fields.size() < 4) {
        std::string field;
        bool path = false;
        if (value[i] == '[') {
            const std::size_t close = value.find(']', i);
            if (close == std::string::npos || (close + 1 < value.size() && value[close + 1] != ':'))
                return false;
            field = value.substr(i + 1, close - i - 1);
            path = field.find('/') != std::string::npos;
            // Steps over "]:" together. With ']' at the very end i lands one past the size, which
            // ends the loop just as well.
            i = close + 2;
        } else {
            for (; i < value.size() && value[i] != ':'; ++i) {
                // A backslash takes the next character as it is, so "\:" puts a colon into the
                // field instead of ending it. One with no character after it refuses the value.
                if (value[i] == '\\' && ++i == value.size())
                    return false;
                path = path || value[i] == '/';
                field += value[i];
            }
            ++i;
        }
        fields.emplace_back(field, path);
    }
    if (i < value.size())
        return false; // more than four fields
    t_end listen, target;
    using t_field = std::pair<std::string, bool>;
    // A field alone: a socket's path, or a port.
    const auto pathOrPort = [](t_end& end, const t_field& f) {
        if (f.second)
            end.path = f.first;
        else
            end.port = PortNumber(f.first);
    };
    const auto hostAndPort = [](t_end& end, const std::string& host, long port) {
        end.host = host;
        end.named = true;
        end.port = port;
    };
    const auto port = [](const t_field& f) { return PortNumber(f.first); };
    switch (fields.size()) {
    case 1:
        pathOrPort(listen, fields[0]);
        // Fills the target where the text names none. Its port 0 makes the check below refuse it
        // for a forwarding that is not dynamic.
        hostAndPort(target, "socks", 0);
        break;
    case 2:
        // Two fields are either a listening end and a socket path, as in "8080:/run/app.sock", or
        // the address and port a dynamic forwarding listens on.
        if (fields[1].second) {
            pathOrPort(listen, fields[0]);
            target.path = fields[1].first;
        } else {
            hostAndPort(listen, fields[0].first, port(fields[1]));
            hostAndPort(target, "socks", 0);
        }
        break;
    case 3:
        // A path takes one field where host and port take two, so its position tells the forms
        // apart: path:host:port, host:port:path, or with no path at either end port:host:port.
        if (fields[0].second) {
            listen.path = fields[0].first;
            hostAndPort(target, fields[1].first, port(fields[2]));
        } else if (fields[2].second) {
            hostAndPort(listen, fields[0].first, port(fields[1]));
            target.path = fields[2].first;
        } else {
            listen.port = port(fields[0]);
            hostAndPort(target, fields[1].first, port(fields[2]));
        }
        break;
    // Four fields are left for this case: the loop stops at four, and a value that is not blank
    // gives at least one.
    default:
        hostAndPort(listen, fields[0].first, port(fields[1]));
        hostAndPort(target, fields[2].first, port(fields[3]));
        break;
    }
    const bool paths = !listen.path.empty() || !target.path.empty();
    if (dynamic) {
        // A dynamic forwarding has room only for a port, a path, or an address with its port.
        if (fields.size() > 2)
            return false;
    } else if ((fields.size() < 3 && !paths) || (target.port <= 0 && target.path.empty())) {
        return false;
    }
    // Port 0 may be listened on only at the remote end. -1 from PortNumber is refused at both, and
    // a socket path needs no port.
    if (listen.path.empty() && (listen.port < 0 || (!remote && listen.port == 0)))
        return false;
    // A remote one without a target is a SOCKS proxy at the far end.
    out.listen = listen;
    out.to = target;
    // Only a local dynamic forwarding goes without a target; a remote one keeps "socks" with port
    // 0 as its own.
    out.target = !dynamic || remote;
    return true;
}

// The empty string means neither yes nor no, and callers can test its first character since the
// result is never null.
const char* Flag(std::string_view value)
{
    if (SameWord(value, "yes") || SameWord(value, "true"))
        return "yes";
    if (SameWord(value, "no") || SameWord(value, "false"))
        return "no";
    return "";
}

t_tokens Tokens(const std::string& host, const std::string& port, const std::string& user,
                const std::string& alias, const std::string& keyAlias)
{
    t_tokens t;
    const passwd* pw = getpwuid(getuid());
    const std::string local = pw && pw->pw_name ? pw->pw_name : "";
    // Zeroed and filled to one less than its size, so the name ends in a NUL even when it was cut.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        name[0] = '\0';
    const std::string thisHost = name;
    const long number = PortNumber(port);
    // A service name becomes its number and an empty port "22"; text that is no port stays as
    // written.
    const std::string p = port.empty() ? "22" : number >= 0 ? std::to_string(number) : port;
    const std::string r = user.empty() ? local : user;
    t.values['h'] = host;
    t.values['p'] = p;
    t.values['r'] = r;
    t.values['u'] = local;
    t.values['d'] = pw && pw->pw_dir ? pw->pw_dir : "";
    t.values['i'] = std::to_string(getuid());
    t.values['n'] = alias;
    t.values['k'] = keyAlias.empty() ? alias : keyAlias;
    t.values['l'] = thisHost;
    t.values['L'] = thisHost.substr(0, thisHost.find('.'));
    // The hash depends on the order of its parts and on the defaults put in above, so p and r have
    // to be settled first.
    t.values['C'] = sha1::Hex(thisHost + host + p + r);
    t.values['%'] = "%";
    t.home = t.values['d'];
    return t;
}

bool Expand(std::string_view value, const t_tokens& tokens, bool tilde, std::string& out, std::string& error)
{
    out.clear();
    std::size_t i = 0;
    if (tilde && !value.empty() && value[0] == '~') {
        const std::size_t slash = value.find('/');
        // The text between '~' and the first '/' names the user: empty for "~/x", "bob" for
        // "~bob/x". With no slash it runs to the end.
        const std::string who(value.substr(1, slash == std::string_view::npos ? std::string_view::npos : slash - 1));
        const passwd* pw = who.empty() ? nullptr : getpwnam(who.c_str());
        if (who.empty()) {
            out = tokens.home;
        } else if (pw && pw->pw_dir) {
            out = pw->pw_dir;
        } else {
            error = "no such user " + who;
            return false;
        }
        if (slash == std::string_view::npos)
            return true;
        // The slash at i is copied by the loop below, so one at the end of the home directory goes
        // first: home "/" and "~/x" give "/x", not "//x".
        if (!out.empty() && out.back() == '/')
            out.pop_back();
        i = slash;
    }
    for (; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '$' && i + 1 < value.size() && value[i + 1] == '{') {
            const std::size_t close = value.find('}', i + 2);
            if (close == std::string_view::npos) {
                error = "missing closing '}'";
                return false;
            }
            const std::string name(value.substr(i + 2, close - i - 2));
            const char* set = std::getenv(name.c_str());
            // Only an unset variable is an error; one set to nothing adds nothing. Its text goes
            // straight to out, so a '%' or '$' in it is not expanded in turn.
            if (!set) {
                error = "env var ${" + name + "} has no value";
                return false;
            }
            out += set;
            // Leaves i on the '}', and the loop's own step moves past it.
            i = close;
        } else if (c == '%') {
            // Checked before value[i + 1] is read. A plain '%' has to be written "%%", which the
            // table maps back to one.
            if (i + 1 == value.size()) {
                error = "invalid format";
                return false;
            }
            const auto found = tokens.values.find(value[i + 1]);
            if (found == tokens.values.end()) {
                error = std::string("unknown key %") + value[i + 1];
                return false;
            }
            out += found->second;
            ++i;
        } else {
            out += c;
        }
    }
    return true;
}

} // namespace sshconfig
