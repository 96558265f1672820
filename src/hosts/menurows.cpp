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
    // Whether a group is hidden is asked once, at its heading.
    std::vector<bool> headed(groups.names.size(), false), left(groups.names.size(), false);
    for (const int host : hosts) {
        const std::uint16_t group = groups.of[static_cast<std::size_t>(host)];
        if (group != 0 && !headed[group]) {
            headed[group] = true;
            left[group] = hidden && hidden(group);
            rows.push_back(t_row::Heading(group));
        }
        if (!left[group])
            rows.push_back(t_row::Host(host));
    }
}

} // namespace menurows
