/*
 * Keeps a record of connections as text lines of four tab-separated fields, the most recent first.
 * Parse and Format turn the file's bytes into entries and back, while Record and Rename change a
 * list in memory without touching the disk. Add and Move go through Write, which parses the file's
 * present bytes inside safewrite::Replace, applies the change and formats the result, so a change
 * builds on what the file holds then and not on an earlier Load. Recency is carried by the
 * position in the list; nothing sorts by time.
 */
#include "history.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unordered_map>
#include <unordered_set>

#include "safewrite.h"

namespace {

// The leading # makes Parse skip this line.
const char kHeader[] = "# gatewrangler history: time, count, source, line\n";

// Sources and lines may hold any byte but an LF; tabs separate the fields.
void AppendEscaped(std::string& out, const std::string& s)
{
    // The backslash must be escaped as well: otherwise a source holding a backslash followed by a
    // t would come back from Unescape as a tab.
    for (char c : s) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            out += c;
        }
    }
}

// The reverse of AppendEscaped. False for a pair that AppendEscaped does not write, or for a lone
// backslash at the end; out then holds only the part before it.
bool Unescape(const std::string& s, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i == s.size())
            return false;
        switch (s[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case '0':
            out += '\0';
            break;
        default:
            return false;
        }
    }
    return true;
}

bool Number(const std::string& s, unsigned long long& value)
{
    // At most 19 digits, so that strtoull cannot overflow: 9999999999999999999 still fits 64
    // unsigned bits. The digit check also keeps out the signs and leading spaces that strtoull
    // would accept.
    if (s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::strtoull(s.c_str(), nullptr, 10);
    return true;
}

// What a save of the history says, from what the safe replace said.
std::string Saved(const std::string& why)
{
    static const std::string kNotSaved = "Not saved: ";
    if (why.empty())
        return why;
    if (why == safewrite::CHANGED)
        return "History not saved: the file changed meanwhile";
    // The prefix is taken off so that it is not said twice: "Not saved: REASON" becomes "History
    // not saved: REASON".
    if (why.compare(0, kNotSaved.size(), kNotSaved) == 0)
        return "History not saved: " + why.substr(kNotSaved.size());
    return "History not saved: " + why;
}

} // namespace

std::string History::DefaultPath()
{
    // An empty or relative value is passed over, as it would make the place depend on the current
    // folder.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state == '/')
        return std::string(state) + "/gatewrangler/history";
    // The home folder of the effective user, as the client takes it, not
    // $HOME: under sudo -E that is another user's, who could plant a link.
    std::string dir;
    if (const passwd* pw = getpwuid(geteuid()))
        dir = pw->pw_dir ? pw->pw_dir : "";
    else if (const char* home = std::getenv("HOME"))
        dir = home;
    if (dir.empty())
        return std::string();
    return dir + "/.local/state/gatewrangler/history";
}

// An empty path is allowed: Load then returns false, and Add and Move return a reason before any
// file is touched.
History::History(std::string path) : path(std::move(path)) {}

std::string History::Ago(long long then, long long now)
{
    const long long s = now - then;
    if (s < 0)
        return std::string();
    if (s < 60)
        return "now";
    const struct {
        long long seconds;
        char unit;
    } units[] = {{365LL * 86400, 'y'}, {7 * 86400, 'w'}, {86400, 'd'}, {3600, 'h'}, {60, 'm'}};
    // A week is still days up to 13 of them, as "10d" reads better than "1w".
    for (const auto& u : units) {
        // The units run from the largest down and the first that fits wins, rounded down. 10 days
        // pass over the week here and give "10d"; 14 days give "2w".
        if (u.unit == 'w' && s < 14 * 86400)
            continue;
        if (s >= u.seconds)
            return std::to_string(s / u.seconds) + u.unit;
    }
    return "now";
}

std::string History::Summary(const t_entry* entry, long long now)
{
    if (!entry)
        return "never";
    std::string out = entry->count == 1 ? "once" : std::to_string(entry->count) + " times";
    const std::time_t when = static_cast<std::time_t>(entry->time);
    std::tm local {};
    char stamp[32] = "";
    // When the time cannot be converted, stamp stays empty.
    if (localtime_r(&when, &local))
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M", &local);
    out += ", last ";
    out += stamp;
    const std::string ago = Ago(entry->time, now);
    if (!ago.empty())
        out += ago == "now" ? " (just now)" : " (" + ago + " ago)";
    return out;
}

std::vector<History::t_entry> History::Parse(const std::string& bytes)
{
    std::vector<t_entry> out;
    std::unordered_set<std::string> seen;
    std::size_t pos = 0;
    // Entries past MAX_ENTRIES are left unread; as the file runs from the most recent down, those
    // are the oldest.
    while (pos < bytes.size() && out.size() < MAX_ENTRIES) {
        std::size_t lf = bytes.find('\n', pos);
        const bool whole = lf != std::string::npos;
        if (!whole)
            lf = bytes.size();
        const std::string line = bytes.substr(pos, lf - pos);
        pos = lf + 1;
        // A last line cut short may be a write that did not end.
        if (!whole || line.empty() || line[0] == '#')
            continue;
        std::string fields[4];
        std::size_t at = 0, n = 0;
        // The first three fields end at a tab and the fourth takes the rest of the line. The test
        // is <= so that an empty last field still counts: after the third tab, at may equal the
        // line's size. With fewer than three tabs the loop breaks off with n below 4, and the line
        // is skipped.
        for (; n < 4 && at <= line.size(); ++n) {
            std::size_t tab = n < 3 ? line.find('\t', at) : line.size();
            if (tab == std::string::npos)
                break;
            fields[n] = line.substr(at, tab - at);
            at = tab + 1;
        }
        unsigned long long time = 0, count = 0;
        t_entry e;
        if (n != 4 || !Number(fields[0], time) || !Number(fields[1], count) ||
            !Unescape(fields[2], e.source) || !Unescape(fields[3], e.line))
            continue;
        e.time = static_cast<long long>(time);
        e.count = static_cast<unsigned long>(count);
        // The first, most recent, entry of a host counts.
        if (seen.insert(e.source + '\0' + e.line).second)
            out.push_back(std::move(e));
    }
    return out;
}

std::string History::Format(const std::vector<t_entry>& entries)
{
    std::string out = kHeader;
    for (const t_entry& e : entries) {
        // Each entry ends in an LF, the last one too, since Parse drops a line without one.
        out += std::to_string(e.time) + '\t' + std::to_string(e.count) + '\t';
        AppendEscaped(out, e.source);
        out += '\t';
        AppendEscaped(out, e.line);
        out += '\n';
    }
    return out;
}

void History::Record(std::vector<t_entry>& entries, const std::string& source,
                     const std::string& line, long long now)
{
    // A new host keeps the count of 1. For a known one the old entry is removed and its count
    // carried over: 4 becomes 5, now at the front.
    t_entry entry{now, 1, source, line};
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->source == source && it->line == line) {
            entry.count = it->count + 1;
            entries.erase(it);
            break;
        }
    }
    entries.insert(entries.begin(), std::move(entry));
    // The new entry is at the front, so the cut falls on the end of the list.
    if (entries.size() > MAX_ENTRIES)
        entries.resize(MAX_ENTRIES);
}

bool History::Rename(std::vector<t_entry>& entries, const std::string& source, const std::string& from,
                     const std::string& to)
{
    auto at = [&](const std::string& line) {
        return std::find_if(entries.begin(), entries.end(),
                            [&](const t_entry& e) { return e.source == source && e.line == line; });
    };
    const auto moved = at(from);
    if (moved == entries.end() || from == to)
        return false;
    const auto there = at(to);
    if (there == entries.end()) {
        moved->line = to;
        return true;
    }
    // Which of the two stands nearer the front decides the place kept. With `from` at index 4
    // counted 2 times and `to` at index 1 counted 3 times, index 1 stays with a count of 5 and
    // index 4 goes. Erasing the later one leaves the iterator to the earlier one valid.
    const auto first = std::min(moved, there), second = std::max(moved, there);
    first->line = to;
    first->time = std::max(first->time, second->time);
    first->count += second->count;
    entries.erase(second);
    return true;
}

bool History::Load()
{
    // Cleared first, so that a failed Load leaves no entries of an earlier one.
    entries.clear();
    if (path.empty())
        return false;
    std::string bytes;
    if (!safewrite::ReadOwn(path.c_str(), bytes).empty())
        return false;
    entries = Parse(bytes);
    return true;
}

std::string History::Add(const std::string& source, const std::string& line, long long now)
{
    if (path.empty())
        return "History not saved: no home folder";
    // The folders must be there before Write creates the file in them.
    if (!safewrite::MakeFolders(path).empty())
        return std::string("History not saved: ") + std::strerror(errno);
    return Write([&](std::vector<t_entry>& all) { Record(all, source, line, now); });
}

// Changes the entries as the file holds them now, and writes them back.
std::string History::Write(const std::function<void(std::vector<t_entry>&)>& change)
{
    const safewrite::t_own own{0600};
    return Saved(safewrite::Replace(
        path.c_str(),
        [&](const std::string& old, std::string&) {
            // Parsing anew keeps connections that another run has recorded since Load. Only what
            // Parse accepts is written back, so damaged lines and repeats vanish from the file
            // with the next write.
            entries = Parse(old);
            change(entries);
            return Format(entries);
        },
        &own));
}

std::string History::Move(const std::string& source, const std::string& from, const std::string& to)
{
    if (path.empty())
        return "History not saved: no home folder";
    // Read first: with nothing to move there is nothing to write.
    std::string bytes;
    const std::string why = safewrite::ReadOwn(path.c_str(), bytes);
    if (!why.empty())
        return "History not saved: " + why;
    entries = Parse(bytes);
    // A trial on the copy just read, only to learn whether the entry exists. Write then repeats
    // the rename on the bytes it reads itself, since the file may have changed in between.
    if (!Rename(entries, source, from, to))
        return std::string();
    return Write([&](std::vector<t_entry>& all) { Rename(all, source, from, to); });
}

std::vector<int> History::RecentOrder(const std::vector<t_entry>& entries, const std::vector<std::string>& keys)
{
    // Maps each Key to its place in entries, 0 being the most recent. emplace does not replace a
    // key it already has, so a repeated entry keeps its more recent place.
    std::unordered_map<std::string, std::size_t> rank;
    for (std::size_t r = 0; r < entries.size(); ++r)
        rank.emplace(Key(entries[r].source, entries[r].line), r);
    std::vector<std::pair<std::size_t, int>> ranked;
    std::vector<int> order;
    order.reserve(keys.size());
    std::vector<int> rest;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto found = rank.find(keys[i]);
        if (found != rank.end())
            ranked.emplace_back(found->second, static_cast<int>(i));
        else
            rest.push_back(static_cast<int>(i));
    }
    // One host may stand twice in a file: both get its place.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // With hosts A, B, C and a history of C then A, ranked gives 2, 0 and rest gives 1, so the
    // order is 2, 0, 1. Each index of keys appears exactly once.
    for (const auto& r : ranked)
        order.push_back(r.second);
    order.insert(order.end(), rest.begin(), rest.end());
    return order;
}
