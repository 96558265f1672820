#ifndef SSHCONFIG_WALKER_H
#define SSHCONFIG_WALKER_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "linereader.h"
#include "sshconfig.h"
#include "sshconfig/keywords.h"
#include "sshconfig/words.h"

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

// A key's bit in the keys that a reader's steps take.
constexpr std::uint32_t KeyBit(Key key)
{
    return 1u << static_cast<unsigned>(key);
}

constexpr std::size_t NO_PATH = static_cast<std::size_t>(-1);

// Where one file is: the section it was included in, the current one, and
// the line being read.
struct t_place {
    const t_file* file;
    const char* path;
    int depth;
    int top;
    int current;
    std::size_t line;   // from 0
    std::size_t listed; // its place among the paths of the entries, or NO_PATH
};

// Reads the files as the client does, line by line, Includes at their
// place, and hands on the Host lines and the settings that matter to what
// is made of them: the list of aliases (Lister), or what one alias is
// given (Resolver). Steps is the one that takes them, with these steps:
//   HostLine(t_place&, const Words&)  a Host line, its patterns split; it
//       sets place.current to the section it starts, or leaves it NEVER
//   MatchLine(t_place&, const Words&) a Match line, its words split (none
//       when it has none); it sets place.current as HostLine does
//   Setting(const t_place&, Key, const char* rest, std::size_t n, Words&)
//       a setting under a section that may apply, with the n bytes of its
//       arguments (none when n is 0), to split as far as it needs
//   Group(const char* name, std::size_t n) a "## " comment line, with the
//       n bytes after the "## "
//   Opened(std::size_t size)          a regular file of size bytes is
//       about to be read
// and Steps::WANTED, the keys that Setting does something with, a KeyBit
// for each; a line of any other key is skipped unsplit.
template <class Steps>
class Walker {
public:
    explicit Walker(Steps& steps) : steps(steps), pass(linereader::Pass(linereader::MAX_FILE_BYTES)) {}
    Walker(const Walker&) = delete;
    Walker& operator=(const Walker&) = delete;

    // False when the file could not be opened, with errno saying why.
    bool ReadTop(const t_file& file) { return ReadFile(file.path.c_str(), file, 0, EVERY); }
    // The Match lines read so far, whose sections apply nothing here.
    std::size_t MatchLines() const { return matchLines; }
    // What an Include's pattern left out, when its expansion was cut short.
    const std::string& Cut() const { return cut; }

private:
    // The walker's own keys are always read; a look at a number, since
    // every line asks.
    static bool Wants(Key key)
    {
        constexpr std::uint32_t wanted =
            Steps::WANTED | KeyBit(Key::HOST) | KeyBit(Key::MATCH) | KeyBit(Key::INCLUDE);
        return wanted >> static_cast<unsigned>(key) & 1u;
    }

    bool ReadFile(const char* path, const t_file& file, int depth, int top);
    bool Lines(t_place& place, const char* data, std::size_t size, bool nul);
    std::size_t PlainLine(t_place& place, const char* line, std::size_t left);
    bool TakeLine(t_place& place, const char* line, std::size_t length);
    void Line(t_place& place, char* line);
    void Keyword(t_place& place, Key key, const char* rest, std::size_t n);
    void Include(const t_place& place);

    Steps& steps;
    Words words;
    std::size_t matchLines = 0;
    // A line of a form that QuickKeyword leaves, to split in place.
    std::string scratch;
    // The bytes of all files, held to one file's limit, and one deadline
    // for all that are not regular files.
    linereader::t_pass pass;
    std::size_t files = 0;
    bool stopped = false;
    std::string cut;
};

} // namespace sshconfig

#endif
