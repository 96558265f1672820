#include "hoststore.h"

#include <algorithm>

#include "safewrite.h"

namespace hoststore {

namespace {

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

// Changes the line that must still hold old, through edit(bytes, begin, end).
template <typename Edit>
std::string ChangeLine(const char* path, std::size_t line, const std::string& old, Edit edit)
{
    if (!path || !*path)
        return "No user host file";
    return safewrite::Replace(path, [&](const std::string& bytes, std::string& why) {
        std::size_t begin = 0, end = 0;
        if (!FindLine(bytes, line, &begin, &end) || bytes.compare(begin, end - begin, old) != 0) {
            why = safewrite::CHANGED;
            return std::string();
        }
        return edit(bytes, begin, end);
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

std::string Save(const char* path, t_host host)
{
    if (!path || !*path)
        return "No user host file";
    std::string why = Prepare(host);
    if (!why.empty())
        return why;
    return safewrite::Append(path, Line(host), true);
}

std::string Replace(const char* path, std::size_t line, const std::string& old, t_host host, std::string* stored)
{
    std::string why = Prepare(host);
    if (!why.empty())
        return why;
    std::string text = Line(host);
    text.pop_back();
    // A CR LF line stays one.
    if (!old.empty() && old.back() == '\r')
        text += '\r';
    why = ChangeLine(path, line, old, [&](const std::string& bytes, std::size_t begin, std::size_t end) {
        return bytes.substr(0, begin) + text + bytes.substr(end);
    });
    if (why.empty() && stored)
        *stored = text;
    return why;
}

std::string Delete(const char* path, std::size_t line, const std::string& old)
{
    // Only the line's own bytes go: the line before a last line without an
    // LF keeps its line end.
    return ChangeLine(path, line, old, [](const std::string& bytes, std::size_t begin, std::size_t end) {
        return bytes.substr(0, begin) + bytes.substr(std::min(end + 1, bytes.size()));
    });
}

} // namespace hoststore
