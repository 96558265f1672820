/*
 * Turns hosts of a Config into tab-separated lines and picks which to show. Matching narrows a
 * given order of host indexes through a FindLine, which also gets the groups from GroupsOf. Line
 * then formats one index, passing its text columns through Field, which replaces unprintable
 * characters.
 */
#include "listing.h"

#include "config.h"
#include "findline.h"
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
        // The whole character goes at once, so an unprintable one of several bytes leaves a single
        // "?".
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
    // Counted from 0 inside, from 1 in the output: 0 prints as 1.
    line += std::to_string(hosts.LineNumberOf(index) + 1);
    line += '\n';
    return line;
}

t_groups GroupsOf(const Config& hosts)
{
    t_groups groups;
    // With no group beyond entry 0 both vectors stay empty, and Any() is false.
    if (hosts.GroupCount() > 1) {
        groups.of.resize(static_cast<std::size_t>(hosts.Count()));
        for (int i = 0; i < hosts.Count(); ++i)
            groups.of[static_cast<std::size_t>(i)] = hosts.GroupOf(i);
        for (std::size_t g = 0; g < hosts.GroupCount(); ++g)
            groups.names.push_back(hosts.GroupName(static_cast<std::uint16_t>(g)));
    }
    return groups;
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
        // The block ends find before the lines it was given are deleted.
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

} // namespace listing
