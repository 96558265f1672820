#ifndef SIGNALS_H
#define SIGNALS_H

#include <signal.h>

// How the program ends on a signal, and what the client starts with.
// Interrupt, quit, terminate and hang-up (those not ignored when the
// program started) only note that the program is to end: the dialog open
// at the time closes its screen, and the program ends with 128 + the
// signal's number, the terminal in its normal mode.
namespace signals {

// The status for a terminal that has gone away, as if SIGHUP had ended us.
constexpr int HANG_UP_STATUS = 128 + SIGHUP;

// Once, at start, before curses: notes the dispositions and the mask the
// program got, and catches the signals that end it.
void Install();

// The status to end with, or 0 while the program goes on.
int Ending();
// Ends the program at the next chance, with status (the first one counts).
void End(int status);

// True when the program's terminal has hung up; then it is to end, too.
bool TerminalGone(int fd);

// What the client is started with: the mask the program got, and default
// actions for every signal that it did not get ignored.
const sigset_t& StartMask();
const sigset_t& ChildDefaults();

} // namespace signals

#endif
