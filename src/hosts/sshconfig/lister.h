#ifndef SSHCONFIG_LISTER_H
#define SSHCONFIG_LISTER_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sshconfig/match.h"
#include "sshconfig/walker.h"

namespace sshconfig {

// The values a section may give an entry of the menu, and
// CanonicalizeHostname, which decides whether the client reads its
// configuration a second time.
enum Field { HOSTNAME_FIELD, USER_FIELD, PORT_FIELD, CANONICALIZE_FIELD, FIELDS };
constexpr std::uint32_t UNSET = UINT32_MAX;
constexpr std::uint32_t NO_NAME = UINT32_MAX;
constexpr std::uint32_t NO_MATCH = UINT32_MAX;

// Bytes kept one after another, each run with a NUL after it, and found
// again by where they start: a run that starts earlier was kept earlier.
class t_store {
public:
    std::uint32_t Add(std::string_view bytes)
    {
        // Sixteen bytes to spare past every run, for Lower.
        if (size + bytes.size() + 1 + 16 > room)
            Grow(bytes.size() + 1 + 16);
        const std::size_t at = size;
        std::memcpy(data.get() + at, bytes.data(), bytes.size());
        data[at + bytes.size()] = '\0';
        size += bytes.size() + 1;
        return static_cast<std::uint32_t>(at);
    }
    const char* At(std::uint32_t at) const { return data.get() + at; }
    // The bytes, which are no longer the store's.
    std::unique_ptr<char[]> Release()
    {
        size = room = 0;
        return std::move(data);
    }
    // Room for more bytes to come.
    void Reserve(std::size_t more)
    {
        if (size + more > room)
            Grow(more);
    }
    // The n bytes of the run at at in lower case, as the client takes a
    // host name, but for one with a %, which is lowered once expanded; most
    // have neither, which is seen sixteen bytes at a time.
    void Lower(std::uint32_t at, std::size_t n)
    {
        char* const p = data.get() + at;
        std::size_t i = 0;
#if GW_SIMD
        for (; i < n; i += 16) {
            unsigned odd = simd::Uppers(p + i) | simd::AnyOf<'%'>(p + i);
            if (n - i < 16)
                odd &= (1u << (n - i)) - 1;
            if (odd != 0)
                break;
        }
#endif
        if (i < n && std::memchr(p, '%', n))
            return;
        for (; i < n; ++i)
            p[i] = p[i] >= 'A' && p[i] <= 'Z' ? static_cast<char>(p[i] + ('a' - 'A')) : p[i];
    }
    // The run that starts at at, without its NUL; percent, when given,
    // learns whether it holds a '%'. Sixteen bytes at a time, which the
    // room to spare past every run allows.
    std::string_view Run(std::uint32_t at, bool* percent = nullptr) const
    {
        const char* const p = data.get() + at;
#if GW_SIMD
        bool seen = false;
        for (std::size_t i = 0;; i += 16) {
            const unsigned nul = simd::AnyOf<'\0'>(p + i);
            const unsigned pc = simd::AnyOf<'%'>(p + i);
            if (nul != 0) {
                const unsigned end = static_cast<unsigned>(__builtin_ctz(nul));
                if (percent)
                    *percent = seen || (pc & ((1u << end) - 1)) != 0;
                return std::string_view(p, i + end);
            }
            seen = seen || pc != 0;
        }
#else
        const std::string_view run(p);
        if (percent)
            *percent = run.find('%') != std::string_view::npos;
        return run;
#endif
    }

private:
    void Grow(std::size_t more)
    {
        room = std::max<std::size_t>({2 * room, size + more, 64u << 10});
        std::unique_ptr<char[]> bigger(new char[room]);
        if (size > 0)
            std::memcpy(bigger.get(), data.get(), size);
        data = std::move(bigger);
    }

    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::size_t room = 0;
};

// The settings under one Host line, and when they apply: when its patterns
// match and so does the section that the file holding it was included from.
struct t_section {
    int parent = EVERY;
    // Its patterns, where the first starts in Lister::store, each with its NUL.
    std::uint32_t patterns = 0;
    std::uint32_t patternCount = 0;
    std::uint32_t name = NO_NAME; // of its one pattern, when that is listed
    // The first value of each field under this line, by where it starts in
    // Lister::store; a later one in the same section can never win.
    std::uint32_t value[FIELDS] = {UNSET, UNSET, UNSET, UNSET};
    // Of a Match line: its place in Lister::matches; its patterns then
    // mark where it stands in store, with no pattern.
    std::uint32_t match = NO_MATCH;
    bool literal = false; // every plain pattern names one alias
    bool negated = false; // some pattern is
    bool filed = false;   // among the candidates of Entries
};

// The aliases of the files with the menu's values: every section is read
// once and kept, and each alias then takes its values from the sections
// that apply to it.
class Lister {
public:
    Lister() : sections(1), slots(1024, 0), groups(1) {}
    Lister(const Lister&) = delete;
    Lister& operator=(const Lister&) = delete;

    // What the walker hands on (see Walker): the keys of the menu's values.
    static constexpr std::uint32_t WANTED =
        KeyBit(Key::HOSTNAME) | KeyBit(Key::USER) | KeyBit(Key::PORT) | KeyBit(Key::CANONICALIZE);
    void HostLine(t_place& place, const Words& words);
    void MatchLine(t_place& place, const Words& words);
    void Setting(const t_place& place, Key key, const char* rest, std::size_t n, Words& words);
    void Group(const char* name, std::size_t n);
    void Opened(std::size_t size);

    std::size_t Count() const { return listed; }
    // Each file read of its own, not as an Include, starts outside a
    // group, as each host file does.
    void OutsideGroups() { group = 0; }
    // Hands the first most entries to take, in the order listed.
    void Entries(std::size_t most, const std::function<void(const t_view&)>& take);
    // The bytes that the entries' views stand in, which are no longer the lister's.
    void Release(std::vector<std::unique_ptr<char[]>>& bytes);
    // The files where aliases were first listed, by t_entry::file.
    std::vector<std::string> paths;

private:
    // What a name is: listed or not, where, and the sections whose plain
    // patterns are all literal and hold it. The other sections are tried
    // for all.
    struct t_name {
        std::uint32_t key;    // where its bytes start in store
        std::uint32_t length;
        std::uint32_t hash;
        int section = NEVER;  // the first; most names have one
        int more = NEVER;     // the others, as a chain in links
        std::uint32_t file = 0;
        std::uint32_t line = 0;
        std::uint32_t group = 0; // in groups
        bool listed = false;
    };

    // A copy of bytes where it stays.
    std::string_view Keep(const std::string& bytes);
    // The name of alias, whose bytes stand at key in store, listed here
    // unless it was before.
    std::uint32_t List(t_place& place, std::uint32_t key, std::string_view alias);
    std::uint32_t Find(std::string_view name, std::uint32_t hash, std::size_t& slot) const;
    std::uint32_t Find(std::string_view name) const;
    std::uint32_t Name(std::uint32_t key, std::uint32_t length);
    void Rehash(std::size_t count);
    bool Applies(int section, std::string_view name, bool named) const;
    // limit: only values read before it count.
    void FirstValues(std::string_view name, const t_name* literal, std::uint32_t first[FIELDS],
                     std::uint32_t limit = UNSET) const;
    // Which Match sections apply to name, in matched: alias as typed, and
    // in the final pass the values the first gave.
    void Decide(std::string_view name, std::string_view alias, const t_name* literal, bool finalPass,
                const std::uint32_t* firstPass);

    std::vector<t_section> sections; // [EVERY] holds the settings before any Host line
    // The patterns and values of all sections, in the order read: a value
    // that starts earlier was read earlier.
    t_store store;
    // The names, found by their bytes through slots: open addressing, each
    // slot 0 or one more than an index into names, never more than half full.
    std::vector<t_name> names;
    std::vector<std::uint32_t> slots;
    std::vector<std::pair<int, int>> links; // a section, and the next link
    std::vector<int> others;
    // Names that are listed, in names: a name is listed when it is made or
    // never, so names holds them in the order listed.
    std::size_t listed = 0;
    // The Match lines that may apply, and their sections, in the order read.
    std::vector<t_match> matches;
    std::vector<int> matchSections;
    std::vector<unsigned char> matched; // for the name of the last Decide
    bool wantFinal = false;             // a Match final makes the client read again
    std::string localUser;
    std::vector<std::string> groups;    // [0] is none
    std::uint32_t group = 0;            // the one in effect
    // Host names with %h expanded, in pieces that never move.
    std::vector<std::unique_ptr<char[]>> expanded;
    std::size_t expandedUsed = 0;
    std::size_t expandedRoom = 0;
};

// Made once, in walker.cpp.
extern template class Walker<Lister>;

} // namespace sshconfig

#endif
