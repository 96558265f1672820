/*
 * Lays hosts out as menu rows, either plain or with a heading wherever a new group begins, and
 * finds headings again. A group may come up in several places, so a heading is told by its group
 * and its run, the number of equal headings before it. RunAt takes the run from a row and RunOf
 * from a host; HeadingAt leads back to the row.
 */
#include "menurows.h"

namespace menurows {

void Flat(const std::vector<int>& hosts, std::vector<t_row>& rows)
{
    rows.clear();
    rows.reserve(hosts.size());
    for (const int host : hosts)
        rows.push_back(t_row::Host(host));
}

void Grouped(const std::vector<int>& hosts, const t_groups& groups,
             const std::function<bool(std::uint16_t group)>& hidden, std::vector<t_row>& rows)
{
    rows.clear();
    rows.reserve(hosts.size() + groups.names.size());
    // Whether a group is hidden is asked once, at its first heading.
    enum : std::uint8_t { UNASKED, SHOWN, HIDDEN };
    // Entry 0 is never asked about, so hosts without a group are always shown.
    std::vector<std::uint8_t> asked(groups.names.size(), UNASKED);
    std::uint16_t previous = 0;
    for (const int host : hosts) {
        const std::uint16_t group = groups.of[static_cast<std::size_t>(host)];
        if (group != 0 && group != previous) {
            if (asked[group] == UNASKED)
                asked[group] = hidden && hidden(group) ? HIDDEN : SHOWN;
            rows.push_back(t_row::Heading(group));
        }
        // Set for group 0 as well, so groups 1, 0, 1 give two headings for group 1.
        previous = group;
        if (asked[group] != HIDDEN)
            rows.push_back(t_row::Host(host));
    }
}

std::size_t RunAt(const std::vector<t_row>& rows, std::size_t at)
{
    std::size_t run = 0;
    for (std::size_t k = 0; k < at && k < rows.size(); ++k)
        run += rows[k] == rows[at];
    return run;
}

std::size_t HeadingAt(const std::vector<t_row>& rows, std::uint16_t group, std::size_t run)
{
    const t_row heading = t_row::Heading(group);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // run drops only at an equal heading, so a run of 1 passes over the first and takes the
        // second.
        if (rows[k] == heading && run-- == 0)
            return k;
    }
    return rows.size();
}

std::size_t RunOf(const std::vector<int>& hosts, const t_groups& groups, int host)
{
    const std::uint16_t group = groups.of[static_cast<std::size_t>(host)];
    std::size_t runs = 0;
    std::uint16_t previous = 0;
    for (const int h : hosts) {
        const std::uint16_t g = groups.of[static_cast<std::size_t>(h)];
        if (g == group && g != previous)
            ++runs;
        previous = g;
        if (h == host)
            return runs > 0 ? runs - 1 : 0;
    }
    return 0;
}

} // namespace menurows
