#ifndef TRUST_H
#define TRUST_H

#include <sys/stat.h>

#include <string>

// Whether someone other than the user or root could have changed a file,
// judged along the whole way to it: the file itself, every symbolic link
// that leads on to it, and every folder that holds one of them. A folder
// that others may write lets them swap an entry, unless it has the sticky
// bit and the entry is the user's or root's. Free of curses.
namespace trust {

enum class Use {
    // To take words from: the file too must be the user's or root's and
    // writable by its owner alone, and a file of a pseudo file system (proc,
    // sys), whose bytes others may name, is never trusted.
    READ,
    // To write to: only the links and the folders on the way count, and a
    // file that is not there yet is judged by the folders that would hold it.
    WRITE,
};

struct t_judged {
    // "" when nobody else could have changed it; otherwise which file,
    // link or folder could be, in a few words.
    std::string why;
    // Whether the way led to an existing entry, and then what it was, so
    // that a reader can tell the file it opened is the one judged.
    bool found = false;
    struct stat st{};
};

t_judged Judge(const char* path, Use use);

} // namespace trust

#endif
