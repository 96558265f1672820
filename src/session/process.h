#ifndef PROCESS_H
#define PROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

// Starting the programs the launcher runs (the client, tmux): found on the
// search path, with no shell, and with the signal mask and dispositions the
// launcher got when it started: what it ignores or blocks while it waits
// is its own business.
namespace process {

// Where execvp would find name: the first executable regular file of that
// name on the search path (a name with a "/" is taken as it is). "" with
// *error set when there is none.
std::string Find(const std::string& name, int* error);

// Starts argv; in, out and err become the child's standard input, output
// and error (-1 keeps the launcher's). Returns the child's pid, or -1 with
// *error set when it could not be started.
pid_t Start(const std::vector<std::string>& argv, int in, int out, int err, int* error);

// Waits for the child to end, or with untraced also to stop, through the
// signals that cut a wait short. False when there is no such child.
bool Wait(pid_t pid, int* status, bool untraced = false);

} // namespace process

#endif
