#include "listing.h"

#include <cstdlib>
#include <memory>
#include <unordered_map>

#include "config.h"
#include "findline.h"
#include "history.h"
#include "text.h"

namespace listing {

std::string Field(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    while (!s.empty()) {
        const text::t_char c = text::Next(s);
        if (c.printable)
            out.append(s.substr(0, c.length));
        else
            out += '?';
        s.remove_prefix(c.length);
    }
    return out;
}

std::string Line(const Config& hosts, int index)
{
    const t_host h = hosts.Host(index);
    std::string line = std::to_string(index);
    for (const std::string* field : {&h.name, &h.user, &h.host, &h.port}) {
        line += '\t';
        line += Field(*field);
    }
    line += '\t';
    line += Field(hosts.PathOf(index));
    line += ':';
    line += std::to_string(hosts.LineNumberOf(index) + 1);
    line += '\n';
    return line;
}

t_groups GroupsOf(const Config& hosts)
{
    t_groups groups;
    if (hosts.GroupCount() > 1) {
        groups.of.resize(static_cast<std::size_t>(hosts.Count()));
        for (int i = 0; i < hosts.Count(); ++i)
            groups.of[static_cast<std::size_t>(i)] = hosts.GroupOf(i);
        for (std::size_t g = 0; g < hosts.GroupCount(); ++g)
            groups.names.push_back(hosts.GroupName(static_cast<std::uint16_t>(g)));
    }
    return groups;
}

std::string MarkKey(const Config& hosts, int index)
{
    return MarkKey(hosts, index, hosts.LineOf(index));
}

std::string MarkKey(const Config& hosts, int index, const std::string& line)
{
    return std::to_string(static_cast<int>(hosts.SourceOf(index))) + hosts.PathOf(index) + '\0' + line;
}

std::vector<std::string> MarkKeys(const Config& hosts)
{
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(hosts.Count()));
    for (int i = 0; i < hosts.Count(); ++i)
        keys.push_back(MarkKey(hosts, i));
    return keys;
}

std::string HistorySource(const Config& hosts, int index, const std::string& sshConfigFile)
{
    if (hosts.SourceOf(index) == Config::Source::SSH_CONFIG)
        return "ssh-config:" + sshConfigFile;
    // The same file by whatever path it was named.
    const std::string& path = hosts.PathOf(index);
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : path;
}

std::vector<std::string> HistoryKeys(const Config& hosts, const std::string& sshConfigFile)
{
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(hosts.Count()));
    // Paths are resolved once per file, not once per host.
    std::unordered_map<std::string, std::string> sources;
    for (int i = 0; i < hosts.Count(); ++i) {
        const std::string file = std::to_string(static_cast<int>(hosts.SourceOf(i))) + hosts.PathOf(i);
        auto it = sources.find(file);
        if (it == sources.end())
            it = sources.emplace(file, HistorySource(hosts, i, sshConfigFile)).first;
        keys.push_back(History::Key(it->second, hosts.LineOf(i)));
    }
    return keys;
}

std::vector<int> Matching(Config& hosts, const std::vector<int>& order, const std::string& words)
{
    // The menu's own lines and find line, so that a script and the screen
    // never disagree about a host.
    char** lines = nullptr;
    const int size = hosts.CopyToCharArray(lines);
    const t_groups groups = GroupsOf(hosts);
    std::vector<int> kept;
    {
        FindLine find(lines, size, &groups);
        find.Open(words);
        find.Narrow(order);
        kept = find.Found();
    }
    for (int i = 0; i < size; ++i)
        delete[] lines[i];
    delete[] lines;
    return kept;
}

bool Check(const std::vector<std::string>& files, std::string& out, std::vector<std::string>& problems)
{
    bool found = false;
    for (const std::string& file : files) {
        // Each path is a host file of its own, so one that is not there is
        // a fault, as it would be in a menu.
        Config hosts;
        hosts.Initialize(file.c_str());
        problems.insert(problems.end(), hosts.Problems().begin(), hosts.Problems().end());
        for (std::size_t i = 0; i < hosts.SkippedKept(); ++i)
            out += hosts.Skipped(i) + "\n";
        const std::size_t more = hosts.SkippedCount() - hosts.SkippedKept();
        if (more > 0)
            out += text::Visible(file) + ": " + std::to_string(more) + " lines more skipped\n";
        found = found || !hosts.Problems().empty() || hosts.SkippedCount() > 0;
    }
    return found;
}

} // namespace listing
