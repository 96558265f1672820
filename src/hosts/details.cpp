#include "details.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "config.h"
#include "sshconfig.h"
#include "text.h"

namespace details {

namespace {

bool Plain(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("@%+=:,./_-").find(c) != std::string_view::npos;
}

// What a value that nothing sets shows.
const char kNotSet[] = "(not set)";

void Add(std::vector<t_line>& lines, const char* keyword, const std::string& value)
{
    lines.push_back({keyword, value.empty() ? kNotSet : value});
}

// A value that nothing sets, and what the client takes in its place.
void Add(std::vector<t_line>& lines, const char* keyword, const std::string& value, const std::string& instead)
{
    lines.push_back({keyword, value.empty() ? std::string(kNotSet) + "; the client uses " + instead : value});
}

// The client's own user name, as it finds it: the real user's.
std::string LoginName()
{
    const struct passwd* pw = getpwuid(getuid());
    return pw && pw->pw_name ? std::string(pw->pw_name) : std::string("your user name");
}

// A line for each of the values, or one that says there is none.
void Add(std::vector<t_line>& lines, const char* keyword, const std::vector<std::string>& values)
{
    if (values.empty())
        lines.push_back({keyword, kNotSet});
    for (const std::string& value : values)
        lines.push_back({keyword, value});
}

// What the client will use for a host of its configuration, as the
// launcher's own reader finds it, labelled as the client spells its
// keywords. It is read here, for the one host, when asked for: nothing is
// started, since ssh -G would run Match exec commands.
void AddClientSettings(std::vector<t_line>& lines, const Config& hosts, int index)
{
    const std::string alias = hosts.Host(index).name;
    const sshconfig::t_settings s = sshconfig::SettingsOf(hosts.SshConfigFilesOf(index), alias);
    Add(lines, "HostName", s.hostname, "the alias, " + alias);
    Add(lines, "User", s.user, LoginName());
    Add(lines, "Port", s.port, "22");
    Add(lines, "ProxyJump", s.proxyJump);
    Add(lines, "ProxyCommand", s.proxyCommand);
    if (s.identityFiles.empty())
        lines.push_back({"IdentityFile", std::string(kNotSet) + "; the client tries its default keys"});
    else
        Add(lines, "IdentityFile", s.identityFiles);
    Add(lines, "ForwardAgent", s.forwardAgent, "no");
    Add(lines, "LocalForward", s.localForwards);
    Add(lines, "RemoteForward", s.remoteForwards);
    Add(lines, "DynamicForward", s.dynamicForwards);
    // Beside each value that a Match block the launcher does not decide
    // could change, the block; nothing is guessed in silence.
    for (const auto& u : s.undecided) {
        for (t_line& line : lines) {
            if (line.label == u.first) {
                line.value += "; " + u.second;
                break;
            }
        }
    }
    if (!s.refusal.empty())
        lines.push_back({"Match", "the client stops: " + s.refusal});
}

void AddSkipped(std::vector<t_line>& lines, const Config& hosts)
{
    for (std::size_t i = 0; i < hosts.SkippedKept(); ++i)
        lines.push_back({"Skipped", hosts.Skipped(i)});
    const std::size_t more = hosts.SkippedCount() - hosts.SkippedKept();
    if (more > 0)
        lines.push_back({"Skipped", std::to_string(more) + " lines more; gatewrangler --check lists them all"});
}

} // namespace

std::string ShellQuote(std::string_view word)
{
    if (!word.empty() && std::all_of(word.begin(), word.end(), Plain))
        return std::string(word);
    std::string out = "'";
    for (const char c : word) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string CommandLine(const std::vector<std::string>& argv)
{
    std::string line;
    for (const std::string& arg : argv) {
        if (!line.empty())
            line += ' ';
        line += ShellQuote(arg);
    }
    return line;
}

std::vector<t_line> Of(const Config& hosts, int index)
{
    std::vector<t_line> lines;
    const t_host host = hosts.Host(index);
    lines.push_back({"Host", std::to_string(index) + ": " + host.name});
    lines.push_back({"From", hosts.PathOf(index) + ", line " + std::to_string(hosts.LineNumberOf(index) + 1)});
    if (!hosts.NoteOf(index).empty())
        lines.push_back({"Note", hosts.NoteOf(index)});
    if (hosts.Hidden(index))
        lines.push_back({"Hidden", "yes: listed while H shows the hidden hosts"});
    std::vector<std::string> cmd;
    hosts.GetCommand(Config::Tool::SSH, cmd, index);
    lines.push_back({"Command", CommandLine(cmd)});
    // What the sign in the menu line stands for, word by word.
    const Config::t_extras extras = hosts.Extras(index);
    if (!extras.options.empty())
        lines.push_back({"Options", CommandLine(extras.options)});
    if (!extras.command.empty())
        lines.push_back({"Remote", CommandLine(extras.command)});
    if (hosts.SourceOf(index) == Config::Source::SSH_CONFIG)
        AddClientSettings(lines, hosts, index);
    const std::string refusal = hosts.Refusal(index);
    if (!refusal.empty())
        lines.push_back({"Refused", refusal});
    AddSkipped(lines, hosts);
    return lines;
}

std::vector<t_line> Skipped(const Config& hosts)
{
    std::vector<t_line> lines;
    AddSkipped(lines, hosts);
    return lines;
}

std::vector<std::string> Layout(const std::vector<t_line>& lines, int columns)
{
    std::size_t labels = 0;
    for (const t_line& line : lines)
        labels = std::max(labels, line.label.size());
    const int indent = static_cast<int>(labels) + 2;
    std::vector<std::string> out;
    for (const t_line& line : lines) {
        std::string head = line.label + ":";
        head.resize(static_cast<std::size_t>(indent), ' ');
        const std::string whole = text::Visible(line.value);
        const int room = std::max(1, columns - indent);
        // A value too wide for the row goes on under its start, from after
        // the last blank that fits, or else where a character ends. One pass
        // over the value: each row looks at no more than its own bytes.
        std::size_t at = 0;
        do {
            const std::string_view value = std::string_view(whole).substr(at);
            std::size_t fits = text::FitColumns(value.substr(0, static_cast<std::size_t>(room) * MB_LEN_MAX), room);
            if (fits == 0 && !value.empty())
                fits = text::Next(value).length; // wider than the row: on a row of its own
            std::size_t next = fits;
            if (fits < value.size()) {
                const std::size_t blank = value.substr(0, fits + 1).rfind(' ');
                if (blank != std::string_view::npos && blank > 0) {
                    fits = blank;
                    next = blank + 1;
                }
            }
            out.push_back(head);
            out.back().append(value.substr(0, fits));
            at += next;
            head.assign(static_cast<std::size_t>(indent), ' ');
        } while (at < whole.size());
    }
    return out;
}

} // namespace details
