#include "sshconfig/lister.h"

#include <pwd.h>
#include <unistd.h>

#include "sshconfig/values.h"
#include "text.h"

namespace sshconfig {

std::string_view Lister::Keep(const std::string& bytes)
{
    if (expandedRoom - expandedUsed < bytes.size()) {
        expandedRoom = std::max<std::size_t>(bytes.size(), 16u << 10);
        expanded.emplace_back(new char[expandedRoom]);
        expandedUsed = 0;
    }
    char* const to = expanded.back().get() + expandedUsed;
    std::memcpy(to, bytes.data(), bytes.size());
    expandedUsed += bytes.size();
    return std::string_view(to, bytes.size());
}

void Lister::Release(std::vector<std::unique_ptr<char[]>>& bytes)
{
    bytes.push_back(store.Release());
    for (std::unique_ptr<char[]>& piece : expanded)
        bytes.push_back(std::move(piece));
    expanded.clear();
}

namespace {

// A name's hash, eight bytes at a time.
std::uint32_t Hash(std::string_view name)
{
    std::uint64_t h = name.size() * 0x9E3779B97F4A7C15ull;
    std::size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, name.data() + i, 8);
        h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    std::uint64_t tail = 0;
    if (i < name.size() && name.size() >= 8) {
        // The last eight bytes, some of them hashed already.
        std::memcpy(&tail, name.data() + name.size() - 8, 8);
    } else {
        for (std::size_t shift = 0; i < name.size(); ++i, shift += 8)
            tail |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[i])) << shift;
    }
    h = (h ^ tail) * 0x94D049BB133111EBull;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

} // namespace

std::uint32_t Lister::Find(std::string_view name, std::uint32_t hash, std::size_t& slot) const
{
    const std::size_t mask = slots.size() - 1;
    for (slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t at = slots[slot];
        if (at == 0)
            return NO_NAME;
        const t_name& n = names[at - 1];
        if (n.hash == hash && n.length == name.size() &&
            std::memcmp(store.At(n.key), name.data(), name.size()) == 0)
            return at - 1;
    }
}

std::uint32_t Lister::Find(std::string_view name) const
{
    std::size_t slot;
    return Find(name, Hash(name), slot);
}

// The name whose bytes stand at key in store, made when it is new.
// Room in slots for count names at least, twice as many as the last time.
void Lister::Rehash(std::size_t count)
{
    std::size_t size = 2 * slots.size();
    while (size < 2 * count)
        size *= 2;
    std::vector<std::uint32_t> bigger(size, 0);
    const std::size_t mask = bigger.size() - 1;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::size_t at = names[i].hash & mask;
        while (bigger[at] != 0)
            at = (at + 1) & mask;
        bigger[at] = static_cast<std::uint32_t>(i + 1);
    }
    slots.swap(bigger);
}

std::uint32_t Lister::Name(std::uint32_t key, std::uint32_t length)
{
    const std::string_view name(store.At(key), length);
    const std::uint32_t hash = Hash(name);
    std::size_t slot;
    const std::uint32_t found = Find(name, hash, slot);
    if (found != NO_NAME)
        return found;
    if ((names.size() + 1) * 2 > slots.size()) {
        Rehash(names.size() + 1);
        Find(name, hash, slot);
    }
    names.push_back(t_name{key, length, hash});
    slots[slot] = static_cast<std::uint32_t>(names.size());
    return static_cast<std::uint32_t>(names.size() - 1);
}

void Lister::HostLine(t_place& place, const Words& words)
{
    std::uint32_t start = UNSET;
    bool plain = false;
    bool literal = true;
    bool negated = false;
    std::uint32_t named = NO_NAME;
    for (const std::string_view pattern : words.List()) {
        const std::uint32_t key = store.Add(pattern);
        if (start == UNSET)
            start = key;
        const unsigned char classes = PatternClasses(pattern, words.Padded());
        if (Listable(pattern, classes))
            named = List(place, key, pattern);
        if (pattern.empty() || pattern[0] != '!') {
            plain = true;
            literal = literal && !(classes & WILD);
        } else {
            negated = true;
        }
    }
    // Under a section that never applies, and with only negated patterns,
    // nothing here can match.
    if (place.top == NEVER || !plain)
        return;
    t_section section;
    section.parent = place.top;
    section.patterns = start;
    section.patternCount = static_cast<std::uint32_t>(words.List().size());
    section.literal = literal;
    section.negated = negated;
    // The name of a line of one pattern is known already when it is filed.
    section.name = words.List().size() == 1 ? named : NO_NAME;
    sections.push_back(section);
    place.current = static_cast<int>(sections.size() - 1);
}

void Lister::MatchLine(t_place& place, const Words& words)
{
    t_match match = ParseMatch(words.List(), place.path, place.line);
    wantFinal = wantFinal || match.final;
    // A line the client refuses stops it; the list takes it as applying nowhere.
    if (!match.error.empty() || place.top == NEVER)
        return;
    if (localUser.empty()) {
        const passwd* pw = getpwuid(getuid());
        localUser = pw && pw->pw_name ? pw->pw_name : "";
    }
    t_section section;
    section.parent = place.top;
    section.patterns = store.Add("");
    section.match = static_cast<std::uint32_t>(matches.size());
    matches.push_back(std::move(match));
    sections.push_back(section);
    place.current = static_cast<int>(sections.size() - 1);
    matchSections.push_back(place.current);
}

std::uint32_t Lister::List(t_place& place, std::uint32_t key, std::string_view alias)
{
    const std::uint32_t index = Name(key, static_cast<std::uint32_t>(alias.size()));
    t_name& name = names[index];
    if (name.listed)
        return index;
    if (place.listed == NO_PATH) {
        place.listed = paths.size();
        paths.emplace_back(place.path);
    }
    name.listed = true;
    name.file = static_cast<std::uint32_t>(place.listed);
    name.line = static_cast<std::uint32_t>(place.line);
    name.group = group;
    ++listed;
    return index;
}

// Room for what a file of this size gives, at most or as configurations
// are, taken at once rather than again and again as it fills: what is
// never written costs no memory.
void Lister::Opened(std::size_t size)
{
    store.Reserve(size);
    const std::size_t more = size / 24; // a Host line and its settings take more
    sections.reserve(sections.size() + more);
    names.reserve(names.size() + more);
    // The name table is written all over, so it is made about as large as
    // a configuration of hosts of a few settings each needs.
    const std::size_t expected = names.size() + size / 128;
    if (2 * expected > slots.size())
        Rehash(expected);
}

void Lister::Group(const char* name, std::size_t n)
{
    // As a keyword's line: up to a NUL byte, without blanks around it.
    if (const void* nul = std::memchr(name, '\0', n))
        n = static_cast<std::size_t>(static_cast<const char*>(nul) - name);
    while (n > 0 && (ClassOf(*name) & TAIL)) {
        ++name;
        --n;
    }
    while (n > 0 && (ClassOf(name[n - 1]) & TAIL))
        --n;
    const std::string_view now(name, n);
    if (now == groups[group])
        return;
    if (now.empty()) {
        group = 0;
        return;
    }
    groups.emplace_back(now);
    group = static_cast<std::uint32_t>(groups.size() - 1);
}

void Lister::Setting(const t_place& place, Key key, const char* rest, std::size_t n, Words& words)
{
    const Field field = key == Key::HOSTNAME       ? HOSTNAME_FIELD
                        : key == Key::USER         ? USER_FIELD
                        : key == Key::PORT         ? PORT_FIELD
                        : key == Key::CANONICALIZE ? CANONICALIZE_FIELD
                                                   : FIELDS;
    if (field == FIELDS)
        return;
    if (sections[place.current].value[field] != UNSET)
        return;
    std::string_view value;
    if (n == 0 || !words.FirstWord(rest, n, value) || value.empty())
        return;
    t_section& section = sections[place.current];
    section.value[field] = store.Add(value);
    // The client connects to the host name in lower case.
    if (field == HOSTNAME_FIELD)
        store.Lower(section.value[field], value.size());
    if (section.filed)
        return;
    section.filed = true;
    if (place.current != EVERY && section.literal) {
        std::uint32_t at = section.patterns;
        for (std::uint32_t i = 0; i < section.patternCount; ++i) {
            const std::string_view pattern = store.Run(at);
            if (pattern.empty() || pattern[0] != '!') {
                t_name& name = names[section.name != NO_NAME
                                         ? section.name
                                         : Name(at, static_cast<std::uint32_t>(pattern.size()))];
                if (name.section == NEVER) {
                    name.section = place.current;
                } else {
                    links.emplace_back(place.current, name.more);
                    name.more = static_cast<int>(links.size() - 1);
                }
            }
            at += static_cast<std::uint32_t>(pattern.size()) + 1;
        }
    } else {
        others.push_back(place.current);
    }
}

// named: the section's own patterns are known to name it; then only
// negated ones could keep the section from applying.
bool Lister::Applies(int section, std::string_view name, bool named) const
{
    if (named && !sections[section].negated)
        section = sections[section].parent;
    for (; section != EVERY; section = sections[section].parent) {
        const t_section& s = sections[section];
        if (s.match != NO_MATCH ? !matched[s.match] : !LineMatches(store.At(s.patterns), s.patternCount, name))
            return false;
    }
    return true;
}

// The first value of each field among the sections that apply to name, by
// where it starts in store, or UNSET; literal holds the sections whose
// patterns name it, if any. The value read first wins, so the order in
// which the candidates are tried does not matter.
void Lister::FirstValues(std::string_view name, const t_name* literal, std::uint32_t first[FIELDS],
                         std::uint32_t limit) const
{
    std::fill(first, first + FIELDS, limit);
    static_assert(FIELDS == 4, "the fields are compared one by one");
    const auto consider = [&](int id, bool named) {
        const t_section& s = sections[id];
        const bool earlier = (s.value[0] < first[0]) | (s.value[1] < first[1]) | (s.value[2] < first[2]) |
                             (s.value[3] < first[3]);
        if (!earlier || !Applies(id, name, named))
            return;
        for (int f = 0; f < FIELDS; ++f)
            first[f] = std::min(first[f], s.value[f]);
    };
    if (literal && literal->section != NEVER)
        consider(literal->section, true);
    for (int link = literal ? literal->more : NEVER; link != NEVER; link = links[link].second)
        consider(links[link].first, true);
    for (const int id : others)
        consider(id, false);
    if (limit != UNSET) {
        for (int f = 0; f < FIELDS; ++f) {
            if (first[f] >= limit)
                first[f] = UNSET;
        }
    }
}

void Lister::Decide(std::string_view name, std::string_view alias, const t_name* literal, bool finalPass,
                    const std::uint32_t* firstPass)
{
    matched.assign(matches.size(), 0);
    std::string expanded;
    for (const int id : matchSections) {
        const t_section& m = sections[id];
        // Its parents stand before it, so they are decided already.
        if (m.parent != EVERY && !Applies(m.parent, name, false))
            continue;
        std::uint32_t before[FIELDS];
        FirstValues(name, literal, before, m.patterns);
        t_facts facts;
        facts.originalHost = alias;
        facts.localUser = localUser;
        facts.finalPass = finalPass;
        if (finalPass)
            facts.host = name;
        else if (before[HOSTNAME_FIELD] != UNSET)
            facts.host = ExpandHostName(store.Run(before[HOSTNAME_FIELD]), alias, expanded);
        else
            facts.host = alias;
        if (firstPass && firstPass[USER_FIELD] != UNSET)
            facts.user = store.Run(firstPass[USER_FIELD]);
        else if (before[USER_FIELD] != UNSET)
            facts.user = store.Run(before[USER_FIELD]);
        else
            facts.user = localUser;
        matched[m.match] = Evaluate(matches[m.match], facts) == Outcome::YES;
    }
}

void Lister::Entries(std::size_t most, const std::function<void(const t_view&)>& take)
{
    std::string hostname;
    std::string host;
    std::size_t given = 0;
    for (std::size_t i = 0; i < names.size() && given < most; ++i) {
        const t_name& name = names[i];
        if (!name.listed)
            continue;
        ++given;
        t_view entry;
        entry.alias = std::string_view(store.At(name.key), name.length);
        std::uint32_t first[FIELDS];
        if (!matchSections.empty())
            Decide(entry.alias, entry.alias, &name, false, nullptr);
        FirstValues(entry.alias, &name, first);
        if (first[HOSTNAME_FIELD] != UNSET) {
            // Stored in lower case, but for one with a %, lowered here once expanded.
            bool percent = false;
            entry.hostname = store.Run(first[HOSTNAME_FIELD], &percent);
            if (percent)
                entry.hostname = ExpandHostName(entry.hostname, entry.alias, hostname);
            // Kept where it does not move, as the other values are.
            if (entry.hostname.data() == hostname.data()) {
                for (char& c : hostname)
                    c = text::LowerAscii(c);
                entry.hostname = Keep(hostname);
            }
        }
        // With CanonicalizeHostname or a Match final the client reads
        // everything again, the Host lines matched against the host name
        // it has by then, in lower case. What the first pass set stays, the
        // host name too.
        if ((wantFinal ||
             (first[CANONICALIZE_FIELD] != UNSET && Canonicalizes(store.Run(first[CANONICALIZE_FIELD])))) &&
            (first[USER_FIELD] == UNSET || first[PORT_FIELD] == UNSET)) {
            host.assign(entry.hostname.empty() ? entry.alias : entry.hostname);
            for (char& c : host)
                c = text::LowerAscii(c);
            const std::uint32_t found = Find(host);
            const t_name* literal = found == NO_NAME ? nullptr : &names[found];
            if (!matchSections.empty())
                Decide(host, entry.alias, literal, true, first);
            std::uint32_t again[FIELDS];
            FirstValues(host, literal, again);
            for (const Field f : {USER_FIELD, PORT_FIELD}) {
                if (first[f] == UNSET)
                    first[f] = again[f];
            }
        }
        if (first[USER_FIELD] != UNSET)
            entry.user = store.Run(first[USER_FIELD]);
        if (first[PORT_FIELD] != UNSET) {
            entry.port = store.Run(first[PORT_FIELD]);
            // A service's name or a number with leading zeros, as the
            // client resolves it.
            bool digits = entry.port.size() <= 5 && entry.port[0] != '0';
            for (const char c : entry.port)
                digits = digits && c >= '0' && c <= '9';
            if (!digits) {
                const long number = PortNumber(std::string(entry.port));
                if (number >= 0)
                    entry.port = Keep(std::to_string(number));
            }
        }
        entry.group = groups[name.group];
        entry.file = name.file;
        entry.line = name.line;
        take(entry);
    }
}

} // namespace sshconfig
