#include "sshconfig/keywords.h"

#include "linereader.h"

namespace sshconfig {

// The same for a keyword that ends with a NUL, in a copy of it.
Key Lookup(const char* keyword)
{
    const std::size_t length = std::strlen(keyword);
    char padded[32 + linereader::LINE_PAD] = {};
    if (length > 32)
        return Key::OTHER;
    std::memcpy(padded, keyword, length);
    return PaddedLookup(padded, length);
}

// The client's wildcard match: '*' any run, '?' any one byte, case kept.
// Backtracks to the last '*' only, so that no pattern takes exponential time.
bool Wildcard(std::string_view s, std::string_view p)
{
    // "Host *" is the most common pattern of all.
    if (p.size() == 1 && p[0] == '*')
        return true;
    std::size_t si = 0, pi = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi] == '*') {
            star = ++pi;
            resume = si;
        } else if (pi < p.size() && (p[pi] == '?' || p[pi] == s[si])) {
            ++si;
            ++pi;
        } else if (star != std::string_view::npos) {
            pi = star;
            si = ++resume;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

// A Host line applies when one of its plain patterns matches and none of
// its negated ones does. Its count patterns follow each other from
// patterns, each with its NUL.
bool LineMatches(const char* patterns, std::size_t count, std::string_view name)
{
    bool matched = false;
    const char* p = patterns;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t length = std::strlen(p);
        if (*p == '!') {
            if (Wildcard(name, std::string_view(p + 1, length - 1)))
                return false;
        } else if (!matched && Wildcard(name, std::string_view(p, length))) {
            matched = true;
        }
        p += length + 1;
    }
    return matched;
}

// The classes of all bytes of a pattern together.
unsigned char ClassesOf(std::string_view pattern)
{
    unsigned char all = 0;
    for (const char c : pattern)
        all |= ClassOf(c);
    return all;
}

bool Listable(std::string_view pattern, unsigned char classes)
{
    return !pattern.empty() && pattern[0] != '!' && pattern[0] != '-' && !(classes & UNLISTABLE) &&
           (pattern.size() < 6 || std::memcmp(pattern.data(), "ssh://", 6) != 0);
}

} // namespace sshconfig
