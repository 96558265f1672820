#include "hoststore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

std::string Failure(const char* what, int err)
{
    return std::string(what) + ": " + std::strerror(err);
}

// Writes all of data, or reports why not.
bool WriteAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::string HostStore::Prepare(t_host& host)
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
    if (Line(host).size() - 1 > Config::MAX_LINE)
        return "Entry too long";
    return std::string();
}

std::string HostStore::Line(const t_host& host)
{
    // A single ";" at the end of a line adds no field, so an empty user
    // needs a second one to stay a field of its own.
    return host.name + ";" + host.host + ";" + host.port + ";" + host.user +
           (host.user.empty() ? ";" : "") + "\n";
}

std::string HostStore::Append(const char* path, const std::string& line)
{
    const int fd = open(path, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return Failure("Not saved", errno);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int err = errno;
        close(fd);
        return Failure("Not saved", err);
    }
    std::string data = line;
    char last = '\n';
    if (st.st_size > 0 && pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n')
        data.insert(data.begin(), '\n');
    // One write, flushed to the disk; on any failure the file is cut back
    // to what it held, so a half line never stays behind.
    if (!WriteAll(fd, data) || fsync(fd) != 0) {
        const int err = errno;
        if (S_ISREG(st.st_mode) && ftruncate(fd, st.st_size) != 0) {
            // Nothing more can be done; the reason reported is the first one.
        }
        close(fd);
        return Failure("Not saved", err);
    }
    if (close(fd) != 0)
        return Failure("Not saved", errno);
    return std::string();
}

std::string HostStore::Save(const char* path, t_host host)
{
    if (!path || !*path)
        return "No user host file";
    std::string why = Prepare(host);
    if (!why.empty())
        return why;
    return Append(path, Line(host));
}
