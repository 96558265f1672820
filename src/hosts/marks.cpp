/*
 * Remembers marked hosts as pairs of a key and an occurrence, which still hold when the hosts are
 * numbered anew. Keep replaces the pairs with those of one pass, Rename adjusts them to an edited
 * line, and Find turns them into the indexes of a later pass.
 */
#include "marks.h"

#include <algorithm>
#include <unordered_map>

void Marks::Keep(const std::vector<std::string>& keys, const std::vector<int>& marked)
{
    kept.clear();
    if (marked.empty())
        return;
    // In rising order the marks are met in a single walk over keys. Each index must come only
    // once.
    std::vector<int> sorted = marked;
    std::sort(sorted.begin(), sorted.end());
    std::unordered_map<std::string, std::size_t> seen;
    std::size_t next = 0;
    for (std::size_t i = 0; i < keys.size() && next < sorted.size(); ++i) {
        // Unmarked hosts count too: with keys a, b, a and host 2 marked, the occurrence kept is 1.
        const std::size_t occurrence = seen[keys[i]]++;
        if (sorted[next] == static_cast<int>(i)) {
            kept.push_back(t_mark{keys[i], occurrence});
            ++next;
        }
    }
}

std::vector<int> Marks::Find(const std::vector<std::string>& keys) const
{
    std::vector<int> indexes;
    if (kept.empty())
        return indexes;
    std::unordered_map<std::string, std::vector<std::size_t>> wanted;
    for (const t_mark& mark : kept)
        wanted[mark.key].push_back(mark.occurrence);
    std::unordered_map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto it = wanted.find(keys[i]);
        if (it == wanted.end())
            continue;
        const std::size_t occurrence = seen[keys[i]]++;
        if (std::find(it->second.begin(), it->second.end(), occurrence) != it->second.end())
            indexes.push_back(static_cast<int>(i));
    }
    return indexes;
}

void Marks::Rename(const std::string& from, const std::string& to)
{
    for (t_mark& mark : kept) {
        if (mark.key == from)
            mark.key = to;
    }
}
