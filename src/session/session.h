#ifndef SESSION_H
#define SESSION_H

#include <functional>
#include <string>
#include <vector>

// A client on the launcher's own terminal: the screen cleared, the client
// started without a shell, the terminal's signals and job control handed
// to it while it runs, and its own failures kept readable until Enter.
// The terminal is in its normal mode throughout.
namespace session {

// Which ends of a program are its own failures, kept on the screen: the
// client ends with 255 for its own and with the remote command's status
// otherwise; a program that runs nothing remote fails with any other than 0.
enum class Failures { STATUS_255, ANY_STATUS };

// A program to run on the terminal.
struct t_program {
    std::vector<std::string> argv; // the program first, looked up on the search path
    std::string title;             // the terminal's title while it runs; "" for none
    Failures failures = Failures::STATUS_255;
    // With no menu to come back to, a failure is said and not waited on.
    bool menuAfter = true;
    // A program that is no connection (an editor) starts on the screen as
    // it is, and a failure names it by this rather than by argv[0].
    bool connection = true;
    std::string name;
    // Its output is all it gives, so it stays on the screen until Enter
    // however it ends.
    bool keepOutput = false;
};

// Runs the program and returns when it has ended, with its status as a
// shell gives it: its exit status, 128 and the signal's number for one that
// ended it, 127 for a program not found and 126 for one that could not be
// started. whileRunning, when given, runs once the program has started:
// work that must not hold it up.
int Run(const t_program& program, const std::function<void()>& whileRunning = {});

// Shows text on a cleared screen until Enter: a session that does not start.
void Refuse(const std::string& text);

} // namespace session

#endif
