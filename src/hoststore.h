#ifndef HOSTSTORE_H
#define HOSTSTORE_H

#include <string>

#include "config.h"

// Stores a host that the user entered as one more line of the user host
// file, in the form the reader takes back. Free of curses.
class HostStore {
public:
    // Checks host (the fields as typed), tidies it and appends it to the
    // file at path. Returns the empty text on success, or a few words that
    // say why nothing was stored; the file then keeps all it had.
    static std::string Save(const char* path, t_host host);

    // The checks alone: trims the blanks around every field, lets an empty
    // name take the host, and returns why the host cannot be stored, or "".
    static std::string Prepare(t_host& host);
    // The line for a prepared host, with its LF.
    static std::string Line(const t_host& host);
    // Appends line to the file, after an LF when the file does not end with one.
    static std::string Append(const char* path, const std::string& line);
};

#endif
