#ifndef HOSTFILTER_H
#define HOSTFILTER_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The find line's rule: a menu line matches when it contains every
// blank-separated word of the text, ignoring ASCII case.
class HostFilter {
public:
    explicit HostFilter(const std::string& text);
    bool Matches(const char* line) const;
    // The same for a line already in lower case, which is quicker, and
    // quicker still with the line's Mask: most lines lack a byte of a word.
    bool MatchesLowered(std::string_view lowered) const;
    bool MatchesLowered(std::string_view lowered, std::uint64_t mask) const;
    // Which bytes a text holds, each as one of 64 bits.
    static std::uint64_t Mask(std::string_view text);
    static void AppendLowered(std::string& out, std::string_view line);

private:
    static bool Contains(std::string_view text, std::string_view word);

    std::vector<std::string> words; // in lower case
    std::uint64_t need;             // the Mask of all the words
};

#endif
