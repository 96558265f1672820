#include "hoststore.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "linereader.h"
#include "safewrite.h"

namespace hoststore {

namespace {

constexpr std::string_view kNoteLead = "#@ note: ";

std::string Trim(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool IsPort(const std::string& port)
{
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long value = std::stol(port);
    return value >= 1 && value <= 65535;
}

// Where line number `line` starts and ends (before its LF) in bytes, if the
// file has that many lines.
bool FindLine(const std::string& bytes, std::size_t line, std::size_t* begin, std::size_t* end)
{
    std::size_t at = 0;
    for (std::size_t i = 0; i < line; ++i) {
        const std::size_t lf = bytes.find('\n', at);
        if (lf == std::string::npos)
            return false;
        at = lf + 1;
    }
    if (at >= bytes.size())
        return false;
    *begin = at;
    const std::size_t lf = bytes.find('\n', at);
    *end = lf == std::string::npos ? bytes.size() : lf;
    return true;
}

// Where the above annotation lines right above line begin and end, each
// with its LF; false when they are no longer annotations.
bool FindAbove(const std::string& bytes, std::size_t line, std::size_t above,
               std::vector<std::pair<std::size_t, std::size_t>>& lines)
{
    lines.clear();
    if (above > line)
        return false;
    for (std::size_t k = line - above; k < line; ++k) {
        std::size_t begin = 0, end = 0;
        if (!FindLine(bytes, k, &begin, &end) || bytes.compare(begin, 3, "#@ ") != 0 || end == bytes.size())
            return false;
        lines.emplace_back(begin, end + 1);
    }
    return true;
}

// Whether the last line of the file that holds anything is an annotation.
bool EndsWithAnnotation(const char* path)
{
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    if (!linereader::ReadAll(path, linereader::MAX_FILE_BYTES, data, size).opened)
        return false;
    std::string_view bytes(data.get(), size);
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r'))
        bytes.remove_suffix(1);
    const std::size_t lf = bytes.rfind('\n');
    return bytes.compare(lf == std::string_view::npos ? 0 : lf + 1, 3, "#@ ") == 0;
}

bool IsNoteLine(std::string_view line)
{
    std::string_view rest = line.substr(3);
    rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t")));
    if (rest.compare(0, 4, "note") != 0)
        return false;
    rest.remove_prefix(4);
    rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t")));
    return !rest.empty() && rest[0] == ':';
}

// Changes the line that must still hold old, with the above annotation
// lines right above it, through edit(bytes, begin, end, lines): begin and
// end are those of the line, lines those of the annotations.
template <typename Edit>
std::string ChangeLine(const char* path, std::size_t line, const std::string& old, std::size_t above, Edit edit)
{
    if (!path || !*path)
        return "No user host file";
    return safewrite::Replace(path, [&](const std::string& bytes, std::string& why) {
        std::size_t begin = 0, end = 0;
        std::vector<std::pair<std::size_t, std::size_t>> lines;
        if (!FindLine(bytes, line, &begin, &end) || bytes.compare(begin, end - begin, old) != 0 ||
            !FindAbove(bytes, line, above, lines)) {
            why = safewrite::CHANGED;
            return std::string();
        }
        return edit(bytes, begin, end, lines);
    });
}

} // namespace

std::string Prepare(t_host& host)
{
    host.name = Trim(host.name);
    host.host = Trim(host.host);
    host.port = Trim(host.port);
    host.user = Trim(host.user);
    if (host.name.empty())
        host.name = host.host;
    if (host.host.empty())
        return "Host is empty";
    if (host.name[0] == '#')
        return "Name cannot start with #";
    for (const std::string* field : {&host.name, &host.host, &host.port, &host.user}) {
        if (field->find(';') != std::string::npos)
            return "No ; in a field";
    }
    if (!host.port.empty() && !IsPort(host.port))
        return "Port must be 1 to 65535";
    // The reader skips longer lines, and the host would be lost.
    if (Line(host).size() - 1 > linereader::MAX_LINE)
        return "Entry too long";
    return std::string();
}

std::string Line(const t_host& host)
{
    // A single ";" at the end of a line adds no field, so an empty user
    // needs a second one to stay a field of its own.
    return host.name + ";" + host.host + ";" + host.port + ";" + host.user +
           (host.user.empty() ? ";" : "") + "\n";
}

std::string PrepareNote(std::string& note)
{
    note = Trim(note);
    if (note.find_first_of("\t\r\n") != std::string::npos)
        return "No tab or line end in a note";
    if (note.size() + kNoteLead.size() > linereader::MAX_LINE)
        return "Note too long";
    return std::string();
}

std::string Save(const char* path, t_host host, const std::string& given)
{
    if (!path || !*path)
        return "No user host file";
    std::string why = Prepare(host);
    if (!why.empty())
        return why;
    std::string note = given;
    why = PrepareNote(note);
    if (!why.empty())
        return why;
    std::string lines = (note.empty() ? std::string() : std::string(kNoteLead) + note + "\n") + Line(host);
    // Annotations at the file's end belong to no host yet; an empty line
    // keeps them from the new one.
    if (EndsWithAnnotation(path))
        lines.insert(0, "\n");
    // One append: the note never stands in the file without its host.
    return safewrite::Append(path, lines, true);
}

std::string Replace(const char* path, std::size_t line, const std::string& old, t_host host, std::string* stored,
                    const t_note_edit* note)
{
    std::string why = Prepare(host);
    if (!why.empty())
        return why;
    std::string text = Line(host);
    text.pop_back();
    // A CR LF line stays one.
    if (!old.empty() && old.back() == '\r')
        text += '\r';
    std::string newNote = note ? note->note : std::string();
    why = PrepareNote(newNote);
    if (!why.empty())
        return why;
    const bool noteChanged = note && newNote != note->before;
    const std::size_t above = note ? note->above : 0;
    why = ChangeLine(path, line, old, above,
                     [&](const std::string& bytes, std::size_t begin, std::size_t end,
                         const std::vector<std::pair<std::size_t, std::size_t>>& lines) {
                         if (!noteChanged)
                             return bytes.substr(0, begin) + text + bytes.substr(end);
                         // The note line ends as the host's line does.
                         const std::string noteLine =
                             newNote.empty() ? std::string()
                                             : std::string(kNoteLead) + newNote + (text.back() == '\r' ? "\r\n" : "\n");
                         std::string out = bytes.substr(0, lines.empty() ? begin : lines.front().first);
                         bool placed = false;
                         for (const auto& [from, to] : lines) {
                             if (!IsNoteLine(std::string_view(bytes).substr(from, to - from))) {
                                 out.append(bytes, from, to - from);
                             } else if (!placed) {
                                 out += noteLine;
                                 placed = true;
                             }
                         }
                         if (!placed)
                             out += noteLine;
                         return out + text + bytes.substr(end);
                     });
    if (why.empty() && stored)
        *stored = text;
    return why;
}

std::string Delete(const char* path, std::size_t line, const std::string& old, std::size_t above)
{
    // Only the lines' own bytes go: the line before a last line without an
    // LF keeps its line end.
    return ChangeLine(path, line, old, above,
                      [](const std::string& bytes, std::size_t begin, std::size_t end,
                         const std::vector<std::pair<std::size_t, std::size_t>>& lines) {
                          return bytes.substr(0, lines.empty() ? begin : lines.front().first) +
                                 bytes.substr(std::min(end + 1, bytes.size()));
                      });
}

} // namespace hoststore
