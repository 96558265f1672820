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
// A note, when not empty, goes above it as a "#@ note: " line.
std::string Save(const char* path, t_host host, const std::string& note = std::string());

// What an edit does to the annotation lines of a host: the "#@ " lines
// right above its line, and the note it is to have. Only a changed note
// touches them: its "#@ note:" lines give way to one with the new note,
// where the first of them stood (or right above the host), or to none.
struct t_note_edit {
    std::size_t above = 0; // annotation lines right above the host's line
    std::string before;    // the note they give now
    std::string note;      // the note as typed
};

// Puts host (the fields as typed) in place of the line that held `old`
// as its line number `line`. The line keeps its line end, CR LF or LF or
// none. Refused, with safewrite::CHANGED, when the line no longer holds old.
// stored, when given, learns the bytes the line holds now, without its LF.
std::string Replace(const char* path, std::size_t line, const std::string& old, t_host host,
                    std::string* stored = nullptr, const t_note_edit* note = nullptr);

// Deletes the line that held `old` as its line number `line`, with its
// line end; every other byte stays, the line end before it too.
// The above annotation lines right above it go with it.
std::string Delete(const char* path, std::size_t line, const std::string& old, std::size_t above = 0);

// Why a note cannot be stored, or "": it is trimmed first.
std::string PrepareNote(std::string& note);

// The checks alone: trims the blanks around every field, lets an empty
// name take the host, and returns why the host cannot be stored, or "".
std::string Prepare(t_host& host);
// The line for a prepared host, with its LF.
std::string Line(const t_host& host);

} // namespace hoststore

#endif
