#ifndef SSHCONFIG_WORDS_H
#define SSHCONFIG_WORDS_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sshconfig {

// The arguments of one line, split into words as the client splits them.
// The walker says where the line stands; the steps that take its lines
// split what they need of it.
class Words {
public:
    // The arguments to come stand in a line that may be read LINE_PAD
    // bytes past its end (padded), and are one word of plain bytes, which
    // the walker found already (oneWord).
    void From(bool padded, bool oneWord)
    {
        this->padded = padded;
        this->oneWord = oneWord;
    }

    // Splits arguments into words as the client does; false when a quote
    // does not close. They last until the next line is read.
    bool Split(const char* s, std::size_t n);
    // The first of those words, when there is one; as quick as a look at
    // it alone when it is the only one and holds no quote.
    bool FirstWord(const char* s, std::size_t n, std::string_view& word)
    {
        if (oneWord) {
            word = std::string_view(s, n);
            return true;
        }
        return FirstOfWords(s, n, word);
    }
    const std::vector<std::string_view>& List() const { return words; }
    // The words stand in the line, which may be read LINE_PAD bytes past its end.
    bool Padded() const { return oneWord || wordsPadded; }
    // None, as for a Match line without any.
    void Clear() { words.clear(); }

private:
    bool FirstOfWords(const char* s, std::size_t n, std::string_view& word);

    std::vector<std::string_view> words;
    // Words that had quotes or escapes, as they come out; kept across lines for their buffers.
    std::vector<std::string> args;
    bool padded = false;
    bool oneWord = false;
    bool wordsPadded = false;
};

} // namespace sshconfig

#endif
