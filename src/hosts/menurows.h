#ifndef MENUROWS_H
#define MENUROWS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "menustate.h"

// A row of the host menu's list: a host, or the heading of a group.
struct t_row {
    enum Kind : std::uint8_t { HOST, HEADING };
    Kind kind = HOST;
    int index = -1; // the host's index, or the heading's group

    static t_row Host(int host) { return t_row{HOST, host}; }
    static t_row Heading(std::uint16_t group) { return t_row{HEADING, group}; }
    bool IsHeading() const { return kind == HEADING; }
    std::uint16_t Group() const { return static_cast<std::uint16_t>(index); }
    bool operator==(const t_row& other) const { return kind == other.kind && index == other.index; }
    bool operator!=(const t_row& other) const { return !(*this == other); }
};

// The rows that the host menu lists, made from host indexes. Free of curses.
namespace menurows {

// One row a host, no headings.
void Flat(const std::vector<int>& hosts, std::vector<t_row>& rows);

// The hosts with their groups' headings: a heading stands wherever a group
// starts, again where it starts again further down, so that every host
// stands under a heading of its own group; the hosts of a group that hidden
// names are left out, all its headings kept.
void Grouped(const std::vector<int>& hosts, const t_groups& groups,
             const std::function<bool(std::uint16_t group)>& hidden, std::vector<t_row>& rows);

// A group that starts more than once has a run of hosts under each of its
// headings, counted from 0 in the order of the list.
// The run that the heading at rows[at] stands over.
std::size_t RunAt(const std::vector<t_row>& rows, std::size_t at);
// Where the heading of group's run stands, or rows.size() when there is none.
std::size_t HeadingAt(const std::vector<t_row>& rows, std::uint16_t group, std::size_t run);
// The run of its group that host stands in, with hosts in the order listed.
std::size_t RunOf(const std::vector<int>& hosts, const t_groups& groups, int host);

} // namespace menurows

#endif
