#include "sshconfig/words.h"

#include "simd.h"
#include "sshconfig/keywords.h"

namespace sshconfig {

namespace {

// The bytes that may end, quote or escape an argument.
bool IsSplitByte(char c)
{
    return ClassOf(c) & (SEPARATOR | ODD);
}

// Where the first byte from i on that may end, quote or escape an argument
// stands in the n bytes at s, or n; sixteen at a time where they can be,
// past n too when padded says that s may be read LINE_PAD bytes past it.
inline std::size_t WordEnd(const char* s, std::size_t i, std::size_t n, bool padded)
{
#if GW_SIMD
    for (; i + 16 <= n || (padded && i < n); i += 16) {
        unsigned mask = simd::AnyOf<' ', '\t', '"', '\'', '\\'>(s + i);
        if (n - i < 16)
            mask |= 1u << (n - i); // the end
        if (mask != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#else
    (void)padded;
#endif
    while (i < n && !IsSplitByte(s[i]))
        ++i;
    return i;
}

} // namespace

bool Words::FirstOfWords(const char* s, std::size_t n, std::string_view& word)
{
    std::size_t i = 0;
    while (i < n && (ClassOf(s[i]) & SEPARATOR))
        ++i;
    if (i < n && s[i] != '#' && !(ClassOf(s[i]) & ODD)) {
        const std::size_t end = WordEnd(s, i, n, padded);
        if (end == n) {
            word = std::string_view(s + i, n - i);
            return true;
        }
    }
    if (!Split(s, n) || words.empty())
        return false;
    word = words[0];
    return true;
}

// Splits arguments as the client does: blanks separate them, quotes group
// them, a backslash escapes a quote, itself or (unquoted) a blank, and a #
// that begins one ends the line. False when a quote does not close.
bool Words::Split(const char* s, std::size_t n)
{
    words.clear();
    wordsPadded = false;
    if (oneWord) {
        words.emplace_back(s, n);
        return true;
    }
    // Most lines hold no quote and no backslash: then blanks alone separate
    // the words, and each is a run of the line's own bytes.
    bool plain = true;
    for (std::size_t i = 0; i < n && plain;) {
        if (ClassOf(s[i]) & SEPARATOR) {
            ++i;
            continue;
        }
        if (s[i] == '#')
            break;
        const std::size_t end = WordEnd(s, i, n, padded);
        plain = end == n || !(ClassOf(s[end]) & ODD);
        words.emplace_back(s + i, end - i);
        i = end;
    }
    if (plain) {
        wordsPadded = padded;
        return true;
    }
    words.clear();
    std::size_t argc = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (s[i] == ' ' || s[i] == '\t')
            continue;
        if (s[i] == '#')
            break;
        if (argc == args.size())
            args.emplace_back();
        std::string& arg = args[argc++];
        arg.clear();
        char quote = 0;
        for (; i < n; ++i) {
            // Bytes that mean nothing here are taken as one run.
            std::size_t plain = i;
            while (plain < n && !IsSplitByte(s[plain]))
                ++plain;
            if (plain > i) {
                arg.append(s + i, plain - i);
                i = plain;
                if (i == n)
                    break;
            }
            const char c = s[i];
            const char next = i + 1 < n ? s[i + 1] : '\0';
            if (c == '\\' && (next == '\'' || next == '"' || next == '\\' ||
                              (quote == 0 && next == ' '))) {
                arg += next;
                ++i;
            } else if (quote == 0 && (c == ' ' || c == '\t')) {
                break;
            } else if (quote == 0 && (c == '"' || c == '\'')) {
                quote = c;
            } else if (quote != 0 && c == quote) {
                quote = 0;
            } else {
                arg += c;
            }
        }
        if (i == n) {
            if (quote != 0)
                return false;
            break;
        }
    }
    // The words stand in args, which no longer grows.
    for (std::size_t i = 0; i < argc; ++i)
        words.emplace_back(args[i]);
    return true;
}

} // namespace sshconfig
