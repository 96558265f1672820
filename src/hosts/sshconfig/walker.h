#ifndef SSHCONFIG_WALKER_H
#define SSHCONFIG_WALKER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "linereader.h"
#include "sshconfig.h"
#include "sshconfig/keywords.h"

namespace sshconfig {

// The client stops at this include depth; its top file is depth 0.
constexpr int MAX_DEPTH = 16;
// A file that includes itself twice would be read 2^17 times before the
// depth ends it; this bounds the files of one read instead.
constexpr std::size_t MAX_FILES = 4096;

// Sections that never apply: after a Host or Match line that matches
// nothing or could not be read.
constexpr int NEVER = -1;
// Sections that apply only when a Match criterion that is not decided here
// (exec) holds: read for what they could change, never taken.
constexpr int UNDECIDED = -2;
// Settings before any Host line of a top file apply to every alias.
constexpr int EVERY = 0;

// Reads the files as the client does, line by line, Includes at their
// place, and hands on the Host lines and the settings that matter to what
// is made of them: the list of aliases, or what one alias is given.
class Walker {
public:
    Walker() : pass(linereader::Pass(linereader::MAX_FILE_BYTES)) {}
    virtual ~Walker() = default;
    Walker(const Walker&) = delete;
    Walker& operator=(const Walker&) = delete;

    // False when the file could not be opened, with errno saying why.
    bool ReadTop(const t_file& file) { return ReadFile(file.path.c_str(), file, 0, EVERY); }
    // The Match lines read so far, whose sections apply nothing here.
    std::size_t MatchLines() const { return matchLines; }
    // What an Include's pattern left out, when its expansion was cut short.
    const std::string& Cut() const { return cut; }

protected:
    static constexpr std::size_t NO_PATH = static_cast<std::size_t>(-1);
    // Where one file is: the section it was included in, the current one,
    // and the line being read.
    struct t_place {
        const t_file* file;
        const char* path;
        int depth;
        int top;
        int current;
        std::size_t line;   // from 0
        std::size_t listed; // its place among the paths of the entries, or NO_PATH
    };

    // A Host line whose patterns are in words; it sets place.current to
    // the section it starts, or leaves it NEVER.
    virtual void HostLine(t_place& place) = 0;
    // A Match line whose words are in words, none when it has none; it
    // sets place.current as HostLine does.
    virtual void MatchLine(t_place& place) = 0;
    // A setting under a section that may apply; rest holds the n bytes of
    // its arguments, none when n is 0.
    virtual void Setting(const t_place& place, Key key, const char* rest, std::size_t n) = 0;
    // A "## " comment line, with the n bytes after the "## ".
    virtual void Group(const char* name, std::size_t n)
    {
        (void)name;
        (void)n;
    }
    // A regular file of size bytes is about to be read.
    virtual void Opened(std::size_t size) { (void)size; }
    // Whether Setting does something with key: a bit for each, the
    // walker's own keys always among them. A look at a number, since every
    // line asks.
    bool Wants(Key key) const { return wanted >> static_cast<unsigned>(key) & 1u; }
    static constexpr std::uint32_t Bit(Key key) { return 1u << static_cast<unsigned>(key); }
    std::uint32_t wanted = ~0u;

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
    std::vector<std::string_view> words;
    // The words stand in the line, which may be read LINE_PAD bytes past its end.
    bool WordsPadded() const { return oneWord || wordsPadded; }

private:
    std::size_t matchLines = 0;
    bool FirstOfWords(const char* s, std::size_t n, std::string_view& word);
    bool ReadFile(const char* path, const t_file& file, int depth, int top);
    bool Lines(t_place& place, const char* data, std::size_t size, bool nul);
    std::size_t PlainLine(t_place& place, const char* line, std::size_t left);
    bool TakeLine(t_place& place, const char* line, std::size_t length);
    void Line(t_place& place, char* line);
    void Keyword(t_place& place, Key key, const char* rest, std::size_t n);
    void Include(const t_place& place);

    // Words that had quotes or escapes, as they come out; kept across lines for their buffers.
    std::vector<std::string> args;
    // A line of a form that QuickKeyword leaves, to split in place.
    std::string scratch;
    // The arguments being split may be read LINE_PAD bytes past their end.
    bool padded = false;
    // They are one word of plain bytes, which PlainLine found.
    bool oneWord = false;
    bool wordsPadded = false;
    // The bytes of all files, held to one file's limit, and one deadline
    // for all that are not regular files.
    linereader::t_pass pass;
    std::size_t files = 0;
    bool stopped = false;
    std::string cut;
};

} // namespace sshconfig

#endif
