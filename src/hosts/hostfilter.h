#ifndef HOSTFILTER_H
#define HOSTFILTER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The find line's rule: a menu line matches when it contains every
// blank-separated word of the text, ignoring case: ASCII's, and beyond it
// the locale's.
class HostFilter {
public:
    explicit HostFilter(const std::string& text);
    // The rule for one line. The find line keeps every line lowered, with
    // its Mask, and looks for the words with Finders instead.
    bool Matches(const char* line) const;

    // Where the words occur in line, with the same folding: byte ranges
    // [first, second) of line, in order, those that meet or overlap made one.
    std::vector<std::pair<std::size_t, std::size_t>> Spans(std::string_view line) const;

    // The words, in lower case and in the order typed.
    const std::vector<std::string>& Words() const { return words; }
    // The Mask of all the words: a line lacking one of its bits matches not.
    std::uint64_t Need() const { return need; }

    // Which bytes a text holds, each as one of 64 bits. Letters (either
    // case), digits and the common punctuation have a bit each; the rest
    // share the last one.
    static std::uint64_t Mask(std::string_view text);
    // Whether a word of this one byte is in a text exactly when the byte's
    // bit is in the text's Mask, so that the text need not be searched.
    static bool ByMask(std::string_view word);
    // The line in lower case. A line of ASCII keeps its length; in others a
    // character's lower case may be longer or shorter than it is.
    static void AppendLowered(std::string& out, std::string_view line);
    // Where word first occurs in text at or after from, or npos.
    static std::size_t Find(std::string_view text, std::string_view word, std::size_t from = 0);

    // Texts that a Finder looks in are followed by at least this many more
    // bytes that may be read, whatever they hold.
    static constexpr std::size_t kPadding = 16;

    // A word made ready to be looked for in many texts: sixteen places are
    // tried at once where src/files/simd.h can, else memchr finds them.
    class Finder {
    public:
        explicit Finder(std::string_view word);
        // Where the word first occurs in the size bytes at text, at or
        // after from, or npos.
        std::size_t In(const char* text, std::size_t size, std::size_t from = 0) const;
        // Whether the size bytes at text begin with the word.
        bool At(const char* text, std::size_t size) const;

    private:
        std::string_view word;
        char head[16];  // the word's first sixteen bytes, then zeros
        unsigned heads; // a bit for each byte of head that is the word's
    };

private:
    static void AppendFolded(std::string& out, std::string_view line);

    std::vector<std::string> words; // in lower case
    std::uint64_t need;             // the Mask of all the words
};

#endif
