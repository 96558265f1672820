#ifndef HOSTSTORE_H
#define HOSTSTORE_H

#include <cstddef>
#include <string>

#include "config.h"

// Changes to the user host file that the user asks for: a new host at its
// end, a host replaced or deleted where it stands. Every other byte of the
// file stays as it was. Free of curses.
namespace hoststore {

// Checks host (the fields as typed), tidies it and appends it to the file
// at path, with a CR LF at its end when the file's last line has one.
// Returns the empty text on success, or a few words that say why
// nothing was stored; the file then keeps all it had.
std::string Save(const char* path, t_host host);

// Puts host (the fields as typed) in place of the line that held `old`
// as its line number `line`. The line keeps its line end, CR LF or LF or
// none. Refused, with safewrite::CHANGED, when the line no longer holds old.
// stored, when given, learns the bytes the line holds now, without its LF.
std::string Replace(const char* path, std::size_t line, const std::string& old, t_host host,
                    std::string* stored = nullptr);

// Deletes the line that held `old` as its line number `line`, with its
// line end; every other byte stays, the line end before it too.
std::string Delete(const char* path, std::size_t line, const std::string& old);

// The checks alone: trims the blanks around every field, lets an empty
// name take the host, and returns why the host cannot be stored, or "".
std::string Prepare(t_host& host);
// The line for a prepared host, with its LF.
std::string Line(const t_host& host);

} // namespace hoststore

#endif
