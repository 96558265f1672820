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

// Runs cmd (the program first, looked up on the search path) and returns
// when it has ended. whileRunning, when given, runs once the client has
// started: work that must not hold the client up.
void Run(const std::vector<std::string>& cmd, const std::function<void()>& whileRunning = {});

// Shows text on a cleared screen until Enter: a session that does not start.
void Refuse(const std::string& text);

} // namespace session

#endif
