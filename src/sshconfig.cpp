#include "sshconfig.h"

#include <glob.h>
#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "linereader.h"
#include "text.h"

namespace sshconfig {

namespace {

// The client stops at this include depth; its top file is depth 0.
constexpr int MAX_DEPTH = 16;
// A file that includes itself twice would be read 2^17 times before the
// depth ends it; this bounds the files of one read instead.
constexpr std::size_t MAX_FILES = 4096;

// What the client skips around a keyword and strips at the end of a line.
const char WHITESPACE[] = " \t\r\n";
const char TRAILING[] = " \t\r\n\f";

// The keywords that matter for the menu; all others are skipped unsplit.
enum class Key { OTHER, HOST, MATCH, INCLUDE, HOSTNAME, USER, PORT, CANONICALIZE };

// The values a section may give an entry, and CanonicalizeHostname, which
// decides whether the client reads its configuration a second time.
enum Field { HOSTNAME_FIELD, USER_FIELD, PORT_FIELD, CANONICALIZE_FIELD, FIELDS };

// Sections that never apply: under Match, or after a Host line that
// matches nothing or could not be read.
constexpr int NEVER = -1;
// Settings before any Host line of a top file apply to every alias.
constexpr int EVERY = 0;
constexpr std::size_t UNSET = static_cast<std::size_t>(-1);

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Compares the keyword with a lower-case one of the same length.
bool SameKeyword(const char* word, const char* lower)
{
    for (; *lower; ++word, ++lower) {
        if (text::LowerAscii(*word) != *lower)
            return false;
    }
    return true;
}

Key Lookup(const char* keyword, std::size_t length)
{
    static const struct {
        const char* name;
        std::size_t length;
        Key key;
    } kKeywords[] = {{"host", 4, Key::HOST},         {"user", 4, Key::USER},     {"port", 4, Key::PORT},
                     {"match", 5, Key::MATCH},       {"include", 7, Key::INCLUDE},
                     {"hostname", 8, Key::HOSTNAME}, {"canonicalizehostname", 20, Key::CANONICALIZE}};
    for (const auto& k : kKeywords) {
        if (k.length == length && SameKeyword(keyword, k.name))
            return k.key;
    }
    return Key::OTHER;
}

Key Lookup(const char* keyword)
{
    return Lookup(keyword, std::strlen(keyword));
}

// Nearly every line has a keyword of the plain form: blanks, letters, then
// a blank, a '=' or the end. Such a line is taken here as Delimit would take
// it, without copying it; at is where its arguments start. False for any
// other form, which is then split in full.
bool QuickKeyword(const char* line, std::size_t n, Key& key, std::size_t& at)
{
    std::size_t i = 0;
    while (i < n && IsWhitespace(line[i]))
        ++i;
    if (i == n || line[i] == '#' || line[i] == '\0') {
        key = Key::OTHER; // empty, or a comment
        return true;
    }
    const std::size_t start = i;
    while (i < n && IsLetter(line[i]))
        ++i;
    if (i == start || (i < n && !IsWhitespace(line[i]) && line[i] != '=' && line[i] != '\0'))
        return false;
    key = Lookup(line + start, i - start);
    if (i < n && line[i] != '\0') {
        const bool equals = line[i] == '=';
        for (++i; i < n && IsWhitespace(line[i]);)
            ++i;
        if (!equals && i < n && line[i] == '=') {
            for (++i; i < n && IsWhitespace(line[i]);)
                ++i;
        }
    }
    at = i;
    return true;
}

// Takes the next word off *s as the client takes a keyword: up to a blank,
// a double quote or a '=', with one '=' among the blanks after it skipped.
// A keyword in double quotes may hold anything; nullptr when its quote
// does not close. *s becomes nullptr when no separator was found.
char* Delimit(char** s)
{
    if (!*s)
        return nullptr;
    char* const old = *s;
    *s = std::strpbrk(*s, " \t\r\n\"=");
    if (!*s)
        return old;
    if (**s == '"') {
        std::memmove(*s, *s + 1, std::strlen(*s)); // the NUL too
        *s = std::strchr(*s, '"');
        if (!*s)
            return nullptr;
        **s = '\0';
        *s += std::strspn(*s + 1, WHITESPACE) + 1;
        return old;
    }
    const bool equals = **s == '=';
    **s = '\0';
    *s += std::strspn(*s + 1, WHITESPACE) + 1;
    if (**s == '=' && !equals)
        *s += std::strspn(*s + 1, WHITESPACE) + 1;
    return old;
}

// The client's wildcard match: '*' any run, '?' any one byte, case kept.
// Backtracks to the last '*' only, so that no pattern takes exponential time.
bool Wildcard(const char* s, const char* p)
{
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*s) {
        if (*p == '*') {
            star = ++p;
            resume = s;
        } else if (*p && (*p == '?' || *p == *s)) {
            ++s;
            ++p;
        } else if (star) {
            p = star;
            s = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*')
        ++p;
    return !*p;
}

// A Host line applies when one of its plain patterns matches and none of
// its negated ones does.
// Its count patterns follow each other from patterns, each with its NUL.
bool LineMatches(const char* patterns, std::size_t count, const char* alias)
{
    bool matched = false;
    const char* p = patterns;
    for (std::size_t i = 0; i < count; ++i, p += std::strlen(p) + 1) {
        if (*p == '!') {
            if (Wildcard(alias, p + 1))
                return false;
        } else if (!matched && Wildcard(alias, p)) {
            matched = true;
        }
    }
    return matched;
}

// The bytes that may end, quote or escape an argument.
bool IsSplitByte(char c)
{
    return c == ' ' || c == '\t' || c == '"' || c == '\'' || c == '\\';
}

bool HasWildcard(const std::string& pattern)
{
    return pattern.find_first_of("*?") != std::string::npos;
}

// A pattern names one host the client takes as a destination: no wildcard,
// no negation, no option, and none of the bytes it refuses in a host name.
// The client takes a user@ and an ssh:// off the destination before it
// matches, so a pattern that holds them matches no alias typed.
bool Listable(const std::string& pattern)
{
    if (pattern.empty() || pattern[0] == '!' || pattern[0] == '-' ||
        pattern.compare(0, 6, "ssh://") == 0)
        return false;
    for (const char ch : pattern) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c <= ' ' || c == 0x7f)
            return false;
        switch (c) {
        case '*': case '?': case '@':
        case '\'': case '"': case '`': case '$': case '\\': case ';': case '&':
        case '<': case '>': case '|': case '(': case ')': case '{': case '}': case ',':
            return false;
        }
    }
    return true;
}

// HostName's %h is the alias and %% a percent; other sequences stay.
std::string ExpandHostName(const char* value, const std::string& alias)
{
    std::string out;
    for (const char* c = value; *c; ++c) {
        if (c[0] == '%' && c[1] == 'h') {
            out += alias;
            ++c;
        } else if (c[0] == '%' && c[1] == '%') {
            out += '%';
            ++c;
        } else {
            out += *c;
        }
    }
    return out;
}

// The settings under one Host line, and when they apply: when its patterns
// match and so does the section that the file holding it was included from.
struct t_section {
    int parent = EVERY;
    // Its patterns, where they start in Reader::store.
    std::size_t patterns = 0;
    std::size_t patternCount = 0;
    bool literal = false; // every plain pattern names one alias
    bool filed = false;   // among the candidates of Entries
    // The first value of each field under this line, by where it starts in
    // Reader::store; a later one in the same section can never win.
    std::size_t value[FIELDS] = {UNSET, UNSET, UNSET, UNSET};
};

class Reader {
public:
    explicit Reader(std::size_t room)
        : maxEntries(room), sections(1), pass(linereader::Pass(linereader::MAX_FILE_BYTES))
    {
    }

    // False when the file could not be opened, with errno saying why.
    bool ReadTop(const t_file& file) { return ReadFile(file.path.c_str(), file, 0, EVERY); }
    std::vector<t_entry> Entries() const;

private:
    // Where one file is: the section it was included in, and the current one.
    struct t_place {
        const t_file* file;
        int depth;
        int top;
        int current;
    };

    bool ReadFile(const char* path, const t_file& file, int depth, int top);
    bool TakeLine(t_place& place, const char* line, std::size_t length);
    void Line(t_place& place, char* line);
    // rest holds the n bytes of the arguments, none when n is 0.
    void Keyword(t_place& place, Key key, const char* rest, std::size_t n);
    void HostLine(t_place& place, const char* rest, std::size_t n);
    void Include(const t_place& place);
    void Setting(const t_place& place, Field field, const char* rest, std::size_t n);
    bool Split(const char* s, std::size_t n);
    void List(const std::string& alias);
    bool Applies(int section, const char* alias) const;
    struct t_name;
    void FirstValues(const char* name, const t_name* literal, std::size_t first[FIELDS]) const;

    const std::size_t maxEntries;
    std::vector<t_section> sections; // [EVERY] holds the settings before any Host line
    // The patterns and values of all sections, each with a NUL, in the
    // order read: a value that starts earlier was read earlier.
    std::string store;
    // What a name is: listed or not, and the sections whose plain patterns
    // are all literal and hold it. The other sections are tried for all.
    struct t_name {
        bool listed = false;
        int section = NEVER; // the first; most names have one
        int more = NEVER;    // the others, as a chain in links
    };
    using Names = std::unordered_map<std::string, t_name>;
    Names names;
    std::vector<std::pair<int, int>> links; // a section, and the next link
    std::vector<int> others;
    std::vector<const Names::value_type*> aliases; // nodes stay where they are
    // The arguments of the current line; kept across lines for their buffers.
    std::vector<std::string> args;
    // A line of a form that QuickKeyword leaves, to split in place.
    std::string scratch;
    std::size_t argc = 0;
    // The bytes of all files, held to one file's limit, and one deadline
    // for all that are not regular files.
    linereader::t_pass pass;
    std::size_t files = 0;
    bool stopped = false;
};

bool Reader::ReadFile(const char* path, const t_file& file, int depth, int top)
{
    if (depth > MAX_DEPTH || stopped || files >= MAX_FILES)
        return true;
    ++files;
    t_place place{&file, depth, top, top};
    // The client reads lines of any length, so all of each line is kept. A
    // top file may be a FIFO, but an Include of anything that is not a
    // regular file is skipped, so that none holds the pass. What matters of
    // a line is copied, so a chunk at a time is read: a file of many hosts
    // costs no more memory than that.
    const bool opened = linereader::ReadLines(
        path, pass, depth == 0 ? linereader::Accept::ANY : linereader::Accept::REGULAR,
        [this, &place](const char* data, std::size_t size, bool) {
            bool going = true;
            linereader::ForEachLine(data, size, true, SIZE_MAX,
                                    [&](const char* line, std::size_t, std::size_t length) {
                                        return going = TakeLine(place, line, length);
                                    });
            return going;
        });
    // Included files share the bytes, so that no nesting reads more; once
    // they are spent, or a stop came, nothing more is read.
    if (pass.stopped || pass.bytes == 0)
        stopped = true;
    return opened;
}

bool Reader::TakeLine(t_place& place, const char* line, std::size_t n)
{
    // A CR before the LF belongs to the line end, as in the host files.
    if (n > 0 && line[n - 1] == '\r')
        --n;
    Key key = Key::OTHER;
    std::size_t at = 0;
    if (QuickKeyword(line, n, key, at)) {
        if (key == Key::OTHER)
            return true;
        // What the client sees: up to a NUL byte, without the blanks at the end.
        std::size_t end = at;
        while (end < n && line[end] != '\0')
            ++end;
        while (end > at && (IsWhitespace(line[end - 1]) || line[end - 1] == '\f'))
            --end;
        Keyword(place, key, line + at, end - at);
        return !stopped;
    }
    // A copy to split in place, whose NUL byte ends the line (as a NUL byte
    // in it does for the client); its room stays for the next such line.
    scratch.assign(line, n);
    Line(place, &scratch[0]);
    return !stopped;
}

// The client's own split, for the lines QuickKeyword leaves: a quoted
// keyword or a leading '='.
void Reader::Line(t_place& place, char* line)
{
    std::size_t len = std::strlen(line);
    if (len == 0)
        return;
    for (--len; len > 0 && std::strchr(TRAILING, line[len]); --len)
        line[len] = '\0';
    char* rest = line;
    const char* keyword = Delimit(&rest);
    if (keyword && !*keyword)
        keyword = Delimit(&rest);
    if (!keyword)
        return;
    if (!*keyword || *keyword == '#')
        return;
    const Key key = Lookup(keyword);
    if (key == Key::OTHER)
        return;
    if (rest)
        rest += std::strspn(rest, WHITESPACE);
    Keyword(place, key, rest, rest ? std::strlen(rest) : 0);
}

void Reader::Keyword(t_place& place, Key key, const char* rest, std::size_t n)
{
    switch (key) {
    case Key::HOST:
        HostLine(place, rest, n);
        break;
    case Key::MATCH:
        place.current = NEVER;
        break;
    case Key::INCLUDE:
        if (n > 0 && Split(rest, n))
            Include(place);
        break;
    case Key::HOSTNAME:
        Setting(place, HOSTNAME_FIELD, rest, n);
        break;
    case Key::USER:
        Setting(place, USER_FIELD, rest, n);
        break;
    case Key::PORT:
        Setting(place, PORT_FIELD, rest, n);
        break;
    case Key::CANONICALIZE:
        Setting(place, CANONICALIZE_FIELD, rest, n);
        break;
    case Key::OTHER:
        break;
    }
}

void Reader::HostLine(t_place& place, const char* rest, std::size_t n)
{
    place.current = NEVER;
    if (n == 0 || !Split(rest, n))
        return;
    bool plain = false;
    bool literal = true;
    for (std::size_t i = 0; i < argc; ++i) {
        List(args[i]);
        if (args[i][0] != '!') {
            plain = true;
            literal = literal && !HasWildcard(args[i]);
        }
    }
    // Under a section that never applies, and with only negated patterns,
    // nothing here can match.
    if (place.top == NEVER || !plain)
        return;
    t_section section;
    section.parent = place.top;
    section.patterns = store.size();
    section.patternCount = argc;
    for (std::size_t i = 0; i < argc; ++i)
        store.append(args[i].c_str(), args[i].size() + 1);
    section.literal = literal;
    sections.push_back(std::move(section));
    place.current = static_cast<int>(sections.size() - 1);
}

void Reader::Include(const t_place& place)
{
    if (place.depth >= MAX_DEPTH)
        return;
    const t_file& file = *place.file;
    // The included files' lines need args, so these are copied first.
    const std::vector<std::string> arguments(args.begin(),
                                             args.begin() + static_cast<std::ptrdiff_t>(argc));
    for (const std::string& arg : arguments) {
        if (arg.empty() || (arg[0] == '~' && !file.user))
            continue;
        const std::string pattern =
            arg[0] == '/' || arg[0] == '~' ? arg : file.includeDir + "/" + arg;
        glob_t found;
        std::memset(&found, 0, sizeof found);
        if (glob(pattern.c_str(), GLOB_TILDE | GLOB_NOSORT, nullptr, &found) == 0) {
            // Byte order, as the client's own glob sorts, whatever the locale.
            std::vector<const char*> paths(found.gl_pathv, found.gl_pathv + found.gl_pathc);
            std::sort(paths.begin(), paths.end(),
                      [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
            for (const char* path : paths)
                ReadFile(path, file, place.depth + 1, place.current);
        }
        globfree(&found);
    }
}

void Reader::Setting(const t_place& place, Field field, const char* rest, std::size_t n)
{
    if (place.current == NEVER || sections[place.current].value[field] != UNSET)
        return;
    if (n == 0 || !Split(rest, n) || argc == 0 || args[0].empty())
        return;
    t_section& section = sections[place.current];
    section.value[field] = store.size();
    store.append(args[0].c_str(), args[0].size() + 1);
    if (section.filed)
        return;
    section.filed = true;
    if (place.current != EVERY && section.literal) {
        const char* p = store.c_str() + section.patterns;
        for (std::size_t i = 0; i < section.patternCount; ++i, p += std::strlen(p) + 1) {
            if (*p == '!')
                continue;
            t_name& name = names[p];
            if (name.section == NEVER) {
                name.section = place.current;
            } else {
                links.emplace_back(place.current, name.more);
                name.more = static_cast<int>(links.size() - 1);
            }
        }
    } else {
        others.push_back(place.current);
    }
}

// Splits arguments as the client does: blanks separate them, quotes group
// them, a backslash escapes a quote, itself or (unquoted) a blank, and a #
// that begins one ends the line. False when a quote does not close.
bool Reader::Split(const char* s, std::size_t n)
{
    argc = 0;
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
    return true;
}

void Reader::List(const std::string& alias)
{
    if (aliases.size() >= maxEntries || !Listable(alias))
        return;
    auto& name = *names.try_emplace(alias).first;
    if (!name.second.listed) {
        name.second.listed = true;
        aliases.push_back(&name);
    }
}

bool Reader::Applies(int section, const char* alias) const
{
    for (; section != EVERY; section = sections[section].parent) {
        const t_section& s = sections[section];
        if (!LineMatches(store.c_str() + s.patterns, s.patternCount, alias))
            return false;
    }
    return true;
}

// The first value of each field among the sections that apply to name, by
// where it starts in store, or UNSET; literal holds the sections whose
// patterns name it, if any. The value read first wins, so the order in
// which the candidates are tried does not matter.
void Reader::FirstValues(const char* name, const t_name* literal, std::size_t first[FIELDS]) const
{
    std::fill(first, first + FIELDS, UNSET);
    const auto consider = [&](int id) {
        const t_section& s = sections[id];
        bool earlier = false;
        for (int f = 0; f < FIELDS; ++f)
            earlier = earlier || s.value[f] < first[f];
        if (!earlier || !Applies(id, name))
            return;
        for (int f = 0; f < FIELDS; ++f)
            first[f] = std::min(first[f], s.value[f]);
    };
    if (literal && literal->section != NEVER)
        consider(literal->section);
    for (int link = literal ? literal->more : NEVER; link != NEVER; link = links[link].second)
        consider(links[link].first);
    for (const int id : others)
        consider(id);
}

// CanonicalizeHostname yes or always; the client takes its values in any case.
bool Canonicalizes(const char* value)
{
    return strcasecmp(value, "yes") == 0 || strcasecmp(value, "true") == 0 ||
           strcasecmp(value, "always") == 0;
}

std::vector<t_entry> Reader::Entries() const
{
    std::vector<t_entry> entries;
    entries.reserve(aliases.size());
    std::string host;
    for (const Names::value_type* name : aliases) {
        const std::string& alias = name->first;
        std::size_t first[FIELDS];
        FirstValues(alias.c_str(), &name->second, first);
        t_entry entry;
        entry.alias = alias;
        if (first[HOSTNAME_FIELD] != UNSET)
            entry.hostname = ExpandHostName(store.c_str() + first[HOSTNAME_FIELD], alias);
        // With CanonicalizeHostname the client reads everything again, the
        // Host lines matched against the host name it has by then, in lower
        // case. What the first pass set stays, the host name too.
        if (first[CANONICALIZE_FIELD] != UNSET &&
            Canonicalizes(store.c_str() + first[CANONICALIZE_FIELD]) &&
            (first[USER_FIELD] == UNSET || first[PORT_FIELD] == UNSET)) {
            host = entry.hostname.empty() ? alias : entry.hostname;
            for (char& c : host)
                c = text::LowerAscii(c);
            const auto found = names.find(host);
            std::size_t again[FIELDS];
            FirstValues(host.c_str(), found == names.end() ? nullptr : &found->second, again);
            for (const Field f : {USER_FIELD, PORT_FIELD}) {
                if (first[f] == UNSET)
                    first[f] = again[f];
            }
        }
        if (first[USER_FIELD] != UNSET)
            entry.user = store.c_str() + first[USER_FIELD];
        if (first[PORT_FIELD] != UNSET)
            entry.port = store.c_str() + first[PORT_FIELD];
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace

std::vector<t_file> DefaultFiles()
{
    // The client takes the home folder from the password database, not $HOME.
    std::vector<t_file> files;
    const char* home = nullptr;
    if (const passwd* pw = getpwuid(getuid()))
        home = pw->pw_dir;
    else
        home = std::getenv("HOME");
    if (home)
        files.push_back(t_file{std::string(home) + "/.ssh/config", "~/.ssh", true});
    files.push_back(t_file{"/etc/ssh/ssh_config", "/etc/ssh", false});
    return files;
}

std::vector<t_file> OnlyFile(const std::string& path)
{
    if (strcasecmp(path.c_str(), "none") == 0)
        return {};
    return {t_file{path, "~/.ssh", true, true}};
}

std::vector<t_entry> Read(const std::vector<t_file>& files, std::size_t maxEntries, std::string* problem)
{
    Reader reader(maxEntries);
    for (const t_file& file : files) {
        if (!reader.ReadTop(file) && file.named && problem && problem->empty())
            *problem = "Cannot read " + text::Visible(file.path) + ": " + std::strerror(errno);
    }
    return reader.Entries();
}

} // namespace sshconfig
