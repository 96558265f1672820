#ifndef SSHCONFIG_KEYWORDS_H
#define SSHCONFIG_KEYWORDS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "simd.h"

// The client configuration's keywords that matter to the reader, what each
// byte is to it, and the client's host patterns.
namespace sshconfig {

// The keywords that matter here; all others are skipped unsplit.
enum class Key {
    OTHER, HOST, MATCH, INCLUDE, HOSTNAME, USER, PORT, CANONICALIZE, PROXYJUMP, PROXYCOMMAND,
    IDENTITYFILE, FORWARDAGENT, LOCALFORWARD, REMOTEFORWARD, DYNAMICFORWARD, CLEARFORWARDINGS, HOSTKEYALIAS,
    CONTROLMASTER, CONTROLPATH, CONTROLPERSIST
};

// What a byte is to the reader, as bits; every line goes through these,
// so each question is one look.
enum : unsigned char {
    BLANK = 1,       // what the client skips around a keyword: blank, tab, CR, LF
    LETTER = 2,      // of a keyword
    ODD = 4,         // a quote or a backslash, which the plain split cannot take
    SEPARATOR = 8,   // between arguments: blank and tab only
    UNLISTABLE = 16, // never in a pattern that names one host
    WILD = 32,       // a wildcard of a pattern
    TAIL = 64,       // stripped at the end of a line: BLANK and a form feed
};

constexpr std::array<unsigned char, 256> Classes()
{
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        unsigned char k = 0;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            k |= BLANK | TAIL;
        if (c == '\f')
            k |= TAIL;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            k |= LETTER;
        if (c == '"' || c == '\'' || c == '\\')
            k |= ODD;
        if (c == ' ' || c == '\t')
            k |= SEPARATOR;
        if (c <= ' ' || c == 0x7f)
            k |= UNLISTABLE;
        switch (c) {
        case '*': case '?':
            k |= WILD | UNLISTABLE;
            break;
        case '@': case '\'': case '"': case '`': case '$': case '\\': case ';': case '&':
        case '<': case '>': case '|': case '(': case ')': case '{': case '}': case ',':
            k |= UNLISTABLE;
            break;
        }
        classes[static_cast<std::size_t>(c)] = k;
    }
    return classes;
}

constexpr std::array<unsigned char, 256> kClasses = Classes();

inline unsigned char ClassOf(char c)
{
    return kClasses[static_cast<unsigned char>(c)];
}

inline bool IsWhitespace(char c)
{
    return ClassOf(c) & BLANK;
}

// Eight bytes of a keyword in lower case as one number, the first in the
// lowest byte; bytes past its end count as zeros.
constexpr std::uint64_t Packed(const char* lower, std::size_t from)
{
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < 8 && lower[from + i] != '\0'; ++i)
        word |= static_cast<std::uint64_t>(static_cast<unsigned char>(lower[from + i])) << (8 * i);
    return word;
}

constexpr std::size_t Length(const char* lower)
{
    std::size_t n = 0;
    while (lower[n] != '\0')
        ++n;
    return n;
}

// A keyword in lower case, eight bytes to a number.
struct t_packed {
    std::uint64_t word[3];
};

constexpr t_packed Pack(const char* lower)
{
    return t_packed{{Packed(lower, 0), Length(lower) > 8 ? Packed(lower, 8) : 0,
                     Length(lower) > 16 ? Packed(lower, 16) : 0}};
}

// The keyword of length bytes that starts at keyword, which may be read
// LINE_PAD bytes past its end: by its length, then eight bytes at a time,
// in lower case, as numbers. A letter with 0x20 set is lower case, and no
// other byte becomes a letter that way.
// Every line asks, so it is inlined where it is asked.
__attribute__((always_inline)) inline Key PaddedLookup(const char* keyword, std::size_t length)
{
    // The keywords of most lines come first.
    constexpr std::uint64_t LOWER = 0x2020202020202020ull;
    std::uint64_t head;
    std::memcpy(&head, keyword, 8);
    head |= LOWER;
    if (length == 4) {
        head &= 0xFFFFFFFFull;
        return head == Packed("host", 0)   ? Key::HOST
               : head == Packed("user", 0) ? Key::USER
               : head == Packed("port", 0) ? Key::PORT
                                           : Key::OTHER;
    }
    if (length == 8)
        return head == Packed("hostname", 0) ? Key::HOSTNAME : Key::OTHER;
    if (length == 12) {
        std::uint32_t tail;
        std::memcpy(&tail, keyword + 8, 4);
        tail |= 0x20202020u;
        static constexpr struct {
            std::uint64_t head;
            std::uint32_t tail;
            Key key;
        } kTwelve[] = {
            {Packed("identityfile", 0), static_cast<std::uint32_t>(Packed("identityfile", 8)), Key::IDENTITYFILE},
            {Packed("proxycommand", 0), static_cast<std::uint32_t>(Packed("proxycommand", 8)), Key::PROXYCOMMAND},
            {Packed("forwardagent", 0), static_cast<std::uint32_t>(Packed("forwardagent", 8)), Key::FORWARDAGENT},
            {Packed("localforward", 0), static_cast<std::uint32_t>(Packed("localforward", 8)), Key::LOCALFORWARD},
            {Packed("hostkeyalias", 0), static_cast<std::uint32_t>(Packed("hostkeyalias", 8)), Key::HOSTKEYALIAS},
        };
        for (const auto& k : kTwelve) {
            if (head == k.head && tail == k.tail)
                return k.key;
        }
        return Key::OTHER;
    }
    if (length > 24)
        return Key::OTHER;
    std::uint64_t word[3] = {0, 0, 0};
    for (std::size_t at = 0; at < length; at += 8) {
        std::memcpy(&word[at / 8], keyword + at, 8);
        word[at / 8] |= 0x2020202020202020ull;
        if (length - at < 8)
            word[at / 8] &= (1ull << (8 * (length - at))) - 1;
    }
    const auto is = [&word](const t_packed& k) {
        return word[0] == k.word[0] && word[1] == k.word[1] && word[2] == k.word[2];
    };
    static constexpr t_packed kMatch = Pack("match"), kInclude = Pack("include"), kProxyJump = Pack("proxyjump"),
                              kRemoteForward = Pack("remoteforward"), kDynamicForward = Pack("dynamicforward"),
                              kClearAllForwardings = Pack("clearallforwardings"),
                              kCanonicalizeHostname = Pack("canonicalizehostname"),
                              kControlMaster = Pack("controlmaster"), kControlPath = Pack("controlpath"),
                              kControlPersist = Pack("controlpersist");
    switch (length) {
    case 5:
        return is(kMatch) ? Key::MATCH : Key::OTHER;
    case 7:
        return is(kInclude) ? Key::INCLUDE : Key::OTHER;
    case 9:
        return is(kProxyJump) ? Key::PROXYJUMP : Key::OTHER;
    case 11:
        return is(kControlPath) ? Key::CONTROLPATH : Key::OTHER;
    case 13:
        return is(kRemoteForward) ? Key::REMOTEFORWARD : is(kControlMaster) ? Key::CONTROLMASTER : Key::OTHER;
    case 14:
        return is(kDynamicForward)   ? Key::DYNAMICFORWARD
               : is(kControlPersist) ? Key::CONTROLPERSIST
                                     : Key::OTHER;
    case 19:
        return is(kClearAllForwardings) ? Key::CLEARFORWARDINGS : Key::OTHER;
    case 20:
        return is(kCanonicalizeHostname) ? Key::CANONICALIZE : Key::OTHER;
    default:
        return Key::OTHER;
    }
}

// The same for a keyword that ends with a NUL, in a copy of it.
Key Lookup(const char* keyword);

// The client's wildcard match: '*' any run, '?' any one byte, case kept.
bool Wildcard(std::string_view s, std::string_view p);

// A Host line applies when one of its plain patterns matches and none of
// its negated ones does. Its count patterns follow each other from
// patterns, each with its NUL.
bool LineMatches(const char* patterns, std::size_t count, std::string_view name);

// The classes of all bytes of a pattern together.
unsigned char ClassesOf(std::string_view pattern);

// The UNLISTABLE and WILD classes among the bytes of a pattern; padded
// says that it may be read LINE_PAD bytes past its end, and then a pattern
// of host name bytes alone, as most are, is seen sixteen bytes at a time.
inline unsigned char PatternClasses(std::string_view pattern, bool padded)
{
#if GW_SIMD
    if (padded) {
        bool plain = true;
        for (std::size_t i = 0; i < pattern.size() && plain; i += 16) {
            unsigned ok = simd::NameBytes(pattern.data() + i);
            if (pattern.size() - i < 16)
                ok |= 0xFFFFu << (pattern.size() - i);
            plain = (ok & 0xFFFFu) == 0xFFFFu;
        }
        if (plain)
            return 0;
    }
#else
    (void)padded;
#endif
    return ClassesOf(pattern) & (UNLISTABLE | WILD);
}

// A pattern names one host the client takes as a destination: no wildcard,
// no negation, no option, and none of the bytes it refuses in a host name;
// classes are those of all its bytes. The client takes a user@ and an
// ssh:// off the destination before it matches, so a pattern that holds
// them matches no alias typed.
bool Listable(std::string_view pattern, unsigned char classes);

} // namespace sshconfig

#endif
