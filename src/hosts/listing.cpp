/*
 * Turns the hosts of a Config into other forms: tab-separated or JSON lines for scripts, tables of
 * groups and annotations for the menu, and keys by which marks and history know a host again. The
 * functions share no state and take a host by its index in the Config. Names, paths and other host
 * text pass through Field or JsonString on their way into a line, so that they cannot break its
 * format. Matching runs a find line of its own over the hosts, and Check loads a fresh Config for
 * each file.
 */
#include "listing.h"

#include <cstdlib>
#include <memory>
#include <unordered_map>

#include "config.h"
#include "findline.h"
#include "history.h"
#include "text.h"

namespace listing {

std::string Field(std::string_view s)
{
    std::string out;
    // One "?" replaces a whole character, however many bytes it has, so out never outgrows s.
    out.reserve(s.size());
    while (!s.empty()) {
        const text::t_char c = text::Next(s);
        if (c.printable)
            out.append(s.substr(0, c.length));
        else
            out += '?';
        // The loop ends only if text::Next gives a length of at least 1 for text that is not
        // empty.
        s.remove_prefix(c.length);
    }
    return out;
}

std::string Line(const Config& hosts, int index)
{
    const t_host h = hosts.Host(index);
    std::string line = std::to_string(index);
    // The order is that of the columns, not that of a host file's line, where the user comes last.
    for (const std::string* field : {&h.name, &h.user, &h.host, &h.port}) {
        line += '\t';
        line += Field(*field);
    }
    line += '\t';
    line += Field(hosts.PathOf(index));
    line += ':';
    // LineNumberOf counts from 0, so the first line of a file is printed as 1.
    line += std::to_string(hosts.LineNumberOf(index) + 1);
    line += '\n';
    return line;
}

namespace {

// The code point of the UTF-8 character at the start of s and its length,
// or a length of 0 for a byte that begins none (overlong forms and
// surrogates included).
std::size_t Utf8(std::string_view s, char32_t& cp)
{
    // A plain char may be signed: without the cast a byte such as 0xC3 could turn negative and
    // pass for ASCII below.
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // s must hold at least one byte; JsonString calls only while bytes are left.
    const unsigned char c = b(0);
    std::size_t n = 0;
    char32_t min = 0;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        n = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A character cut off by the end of s is refused here, before the loop could read past it.
    if (s.size() < n)
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80)
            return 0;
        // Each further byte adds six bits: C3 A9 starts with 0x03, and 0x03 << 6 | 0x29 gives
        // 0xE9.
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    // min is the least code point that needs n bytes. C0 AF would decode to 0x2F, which is below
    // 0x80, and so is refused.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// Characters that a terminal or a viewer would act on or hide rather than
// show: controls (C0, DEL, C1), Unicode's format characters, and the line
// and paragraph separators, which end a line in JavaScript.
bool Hidden(char32_t c)
{
    struct Range {
        char32_t first, last;
    };
    // Both ends of a range belong to it. LF and tab lie in the first one, so JsonString must test
    // for them before it calls Hidden.
    static const Range ranges[] = {
        {0x0000, 0x001F}, {0x007F, 0x009F}, {0x00AD, 0x00AD}, {0x0600, 0x0605}, {0x061C, 0x061C},
        {0x06DD, 0x06DD}, {0x070F, 0x070F}, {0x0890, 0x0891}, {0x08E2, 0x08E2}, {0x180E, 0x180E},
        {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x2064}, {0x2066, 0x206F}, {0xFEFF, 0xFEFF},
        {0xFFF9, 0xFFFB}, {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
    };
    for (const Range& r : ranges) {
        if (c >= r.first && c <= r.last)
            return true;
    }
    return false;
}

void AppendEscape(std::string& out, char32_t unit)
{
    static const char hex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += hex[(unit >> shift) & 0xF];
}

} // namespace

std::string JsonString(std::string_view s)
{
    std::string out = "\"";
    for (std::size_t at = 0; at < s.size();) {
        char32_t c = 0;
        const std::size_t n = Utf8(s.substr(at), c);
        if (n == 0) {
            // Only one byte is passed over, so a good character right after a bad byte is still
            // read. A lone E2 82, the start of a three-byte character, gives two escapes.
            AppendEscape(out, 0xFFFD);
            ++at;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (Hidden(c)) {
            if (c > 0xFFFF) {
                AppendEscape(out, 0xD800 + ((c - 0x10000) >> 10));
                AppendEscape(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                AppendEscape(out, c);
            }
        } else {
            out.append(s.substr(at, n));
        }
        at += n;
    }
    out += '"';
    return out;
}

std::string Json(const Config& hosts, int index)
{
    const t_host h = hosts.Host(index);
    std::string out = "{\"number\":" + std::to_string(index);
    // The table points into h and into the Config, so h has to be a named local that lives until
    // the loop is done.
    const std::pair<const char*, const std::string*> fields[] = {
        {"name", &h.name}, {"user", &h.user}, {"host", &h.host}, {"port", &h.port}, {"file", &hosts.PathOf(index)}};
    for (const auto& [key, value] : fields)
        out += std::string(",\"") + key + "\":" + JsonString(*value);
    out += ",\"line\":" + std::to_string(hosts.LineNumberOf(index) + 1);
    const std::uint16_t group = hosts.GroupOf(index);
    // Group 0 means no group; its name is not printed.
    out += ",\"group\":" + (group == 0 ? std::string("null") : JsonString(hosts.GroupName(group)));
    // For a host of this source LineOf holds the alias, not a line of fields.
    if (hosts.SourceOf(index) == Config::Source::SSH_CONFIG)
        out += ",\"alias\":" + JsonString(hosts.LineOf(index));
    out += "}\n";
    return out;
}

t_groups GroupsOf(const Config& hosts)
{
    t_groups groups;
    // Group 0 is counted too, so a count of 1 means that there are no real groups, and both tables
    // stay empty. Otherwise names keeps an entry for group 0, so that a group number is its index.
    if (hosts.GroupCount() > 1) {
        groups.of.resize(static_cast<std::size_t>(hosts.Count()));
        for (int i = 0; i < hosts.Count(); ++i)
            groups.of[static_cast<std::size_t>(i)] = hosts.GroupOf(i);
        for (std::size_t g = 0; g < hosts.GroupCount(); ++g)
            groups.names.push_back(hosts.GroupName(static_cast<std::uint16_t>(g)));
    }
    return groups;
}

t_annotated AnnotatedOf(const Config& hosts)
{
    t_annotated out;
    if (!hosts.Annotated())
        return out;
    // Both tables get an entry for every host, so that a host's number is its index in them.
    out.notes.resize(static_cast<std::size_t>(hosts.Count()));
    out.hidden.resize(static_cast<std::size_t>(hosts.Count()));
    for (int i = 0; i < hosts.Count(); ++i) {
        out.notes[static_cast<std::size_t>(i)] = hosts.NoteOf(i);
        out.hidden[static_cast<std::size_t>(i)] = hosts.Hidden(i);
    }
    out.hiddenCount = hosts.HiddenCount();
    return out;
}

// Goes through the other overload, so that the keys before and after an edit have the same form
// and Marks::Rename can match them.
std::string MarkKey(const Config& hosts, int index)
{
    return MarkKey(hosts, index, hosts.LineOf(index));
}

std::string MarkKey(const Config& hosts, int index, const std::string& line)
{
    // The zero byte cannot occur in a path, so it keeps path "a" with line "bc" apart from path
    // "ab" with line "c". It must be a char: as a string literal it would add nothing.
    return std::to_string(static_cast<int>(hosts.SourceOf(index))) + hosts.PathOf(index) + '\0' + line;
}

std::vector<std::string> MarkKeys(const Config& hosts)
{
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(hosts.Count()));
    for (int i = 0; i < hosts.Count(); ++i)
        keys.push_back(MarkKey(hosts, i));
    return keys;
}

std::string HistorySource(const Config& hosts, int index, const std::string& sshConfigFile)
{
    if (hosts.SourceOf(index) == Config::Source::SSH_CONFIG)
        return "ssh-config:" + sshConfigFile;
    // The same file by whatever path it was named.
    const std::string& path = hosts.PathOf(index);
    // Given no buffer, realpath allocates the result with malloc, so free must release it. When
    // the path cannot be resolved the result is null, and the path as given serves instead.
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : path;
}

std::vector<std::string> HistoryKeys(const Config& hosts, const std::string& sshConfigFile)
{
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(hosts.Count()));
    // Paths are resolved once per file, not once per host.
    std::unordered_map<std::string, std::string> sources;
    for (int i = 0; i < hosts.Count(); ++i) {
        // The source is part of the cache key, since HistorySource answers differently for the
        // same path from another source.
        const std::string file = std::to_string(static_cast<int>(hosts.SourceOf(i))) + hosts.PathOf(i);
        auto it = sources.find(file);
        // The lookup comes first because emplace would have HistorySource resolve the path even
        // for a file already known.
        if (it == sources.end())
            it = sources.emplace(file, HistorySource(hosts, i, sshConfigFile)).first;
        keys.push_back(History::Key(it->second, hosts.LineOf(i)));
    }
    return keys;
}

std::vector<int> Matching(Config& hosts, const std::vector<int>& given, const std::string& words, bool all)
{
    std::vector<int> order;
    for (const int host : given)
        if (all || !hosts.Hidden(host))
            order.push_back(host);
    // find is given a pointer to these notes, so they must stay alive as long as it does.
    const t_annotated annotated = AnnotatedOf(hosts);
    // The menu's own lines and find line, so that a script and the screen
    // never disagree about a host.
    char** lines = nullptr;
    // The array and each line in it are now this function's to delete.
    const int size = hosts.CopyToCharArray(lines);
    const t_groups groups = GroupsOf(hosts);
    std::vector<int> kept;
    {
        // The block ends find before the lines it was built on are deleted; what it found is
        // copied to kept first.
        FindLine find(lines, size, &groups);
        find.SetNotes(&annotated.notes);
        find.Open(words);
        find.Narrow(order);
        kept = find.Found();
    }
    for (int i = 0; i < size; ++i)
        delete[] lines[i];
    delete[] lines;
    return kept;
}

// Adds to out and problems without clearing them, and goes on to the remaining files after one
// with faults.
bool Check(const std::vector<std::string>& files, std::string& out, std::vector<std::string>& problems)
{
    bool found = false;
    for (const std::string& file : files) {
        // Each path is a host file of its own, so one that is not there is
        // a fault, as it would be in a menu.
        Config hosts;
        hosts.Initialize(file.c_str());
        problems.insert(problems.end(), hosts.Problems().begin(), hosts.Problems().end());
        for (std::size_t i = 0; i < hosts.SkippedKept(); ++i)
            out += hosts.Skipped(i) + "\n";
        // The Config keeps the text of only some skipped lines but counts them all: with 120
        // skipped and 100 kept, the last line tells of 20 more.
        const std::size_t more = hosts.SkippedCount() - hosts.SkippedKept();
        if (more > 0)
            out += text::Visible(file) + ": " + std::to_string(more) + " lines more skipped\n";
        found = found || !hosts.Problems().empty() || hosts.SkippedCount() > 0;
    }
    return found;
}

} // namespace listing
