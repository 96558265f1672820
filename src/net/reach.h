#ifndef REACH_H
#define REACH_H

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Which hosts answer: a TCP connection to a host's address and port, then
// the server's identification line read. Only a line that begins "SSH-"
// counts as up. Nothing is ever sent, no known_hosts is touched, and no
// call blocks: name resolution runs asynchronously, connections are
// non-blocking, and Step() does what can be done at once, so the key loop
// that calls it never waits. Free of curses.
namespace reach {

enum class State {
    PENDING,    // queued or under way
    UP,         // an identification line came: ms is the connect's round trip
    REFUSED,    // the port is closed
    TIMEOUT,    // no connection within the time
    NO_SSH,     // connected, but no identification line
    UNRESOLVED, // the name has no address
    VIA         // behind a jump host or a proxy command: not checked
};

struct t_result {
    State state = State::PENDING;
    int ms = 0;       // with UP
    std::string via;  // with VIA: the jump host, or "proxy"
    std::chrono::steady_clock::time_point at; // when it was known
};

// How a result reads in the menu's short column: "12ms", "refused",
// "timeout", "no ssh", "unresolved", "via JUMP", "..." while pending.
std::string Label(const t_result& result);

class Checker {
public:
    using Clock = std::chrono::steady_clock;

    // At most parallel checks at once, each given timeout in all (name
    // resolution included); results live for keep.
    explicit Checker(std::size_t parallel = 10, std::chrono::milliseconds timeout = std::chrono::seconds(3),
                     std::chrono::milliseconds keep = std::chrono::minutes(1));
    ~Checker();
    Checker(const Checker&) = delete;
    Checker& operator=(const Checker&) = delete;

    // Checks host:port under key (again, if it was checked before); an
    // empty port is 22.
    void Ask(const std::string& key, const std::string& host, const std::string& port);
    // Notes that key is reached through a jump host or a proxy command.
    void Via(const std::string& key, const std::string& via);
    // Does what can be done without waiting; true when a result changed.
    bool Step();
    // The result of key, or nullptr when it was never asked or has expired.
    const t_result* Result(const std::string& key) const;
    // Checks queued or under way.
    std::size_t Busy() const;
    // The most checks that were under way at once (for tests and bench).
    std::size_t MostAtOnce() const { return mostAtOnce; }

private:
    struct t_check;
    void Start(t_check& check);
    bool Advance(t_check& check, Clock::time_point now);
    void Finish(t_check& check, State state, Clock::time_point now);

    std::size_t parallel;
    std::chrono::milliseconds timeout;
    std::chrono::milliseconds keep;
    std::vector<std::unique_ptr<t_check>> checks; // queued and under way, in asking order
    std::vector<std::unique_ptr<t_check>> abandoned; // timed out, their resolution not yet let go
    std::map<std::string, t_result> results;
    std::size_t mostAtOnce = 0;
};

} // namespace reach

#endif
