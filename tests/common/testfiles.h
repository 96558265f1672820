// What every kind of test needs of files: a folder of the test's own, the
// bytes of a file read and written, and hosts compared field by field.
// Header only, and free of any test framework, so that the unit, terminal
// and fuzz tests share it.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "config.h"

namespace testfiles {

// The bytes of the file at path; "" when there is none.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces the file in one step (written beside it, then renamed), so that
// a program reading it never sees half of it; mode whatever the umask.
inline void WriteFile(const std::string& path, const std::string& bytes, mode_t mode = 0644)
{
    const std::string tmp = path + ".new";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << bytes;
        if (!f)
            throw std::runtime_error("cannot write " + tmp);
    }
    chmod(tmp.c_str(), mode);
    std::filesystem::rename(tmp, path);
}

// Writes the bytes over what the file holds, in place: the same file, for
// whoever has it open.
inline void Overwrite(const std::string& path, const std::string& bytes, mode_t mode = 0644)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    chmod(path.c_str(), mode);
}

// A temporary folder, removed with everything in it, whatever modes a test
// left on what it holds.
class TempDir {
public:
    TempDir()
    {
        char tmpl[] = "/tmp/gw-test-XXXXXX";
        if (!mkdtemp(tmpl))
            throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir()
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Writes bytes to name (folders made as needed) and returns its path.
    std::string Write(const std::string& name, const std::string& bytes, mode_t mode = 0644) const
    {
        const std::string p = *this / name;
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        WriteFile(p, bytes, mode);
        return p;
    }

private:
    std::string path_;
};

} // namespace testfiles

// Hosts are the same when their four fields are.
inline bool operator==(const t_host& a, const t_host& b)
{
    return a.name == b.name && a.host == b.host && a.port == b.port && a.user == b.user;
}
inline bool operator!=(const t_host& a, const t_host& b)
{
    return !(a == b);
}
