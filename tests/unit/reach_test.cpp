// Which hosts answer, against listening sockets on 127.0.0.1 that answer,
// refuse, stay silent, send another banner or never complete a connection.
#include "reach.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using reach::State;

// A listening socket on 127.0.0.1 whose accepted connections get banner
// (nothing when empty), then are closed when close is set.
class Listener {
public:
    explicit Listener(int backlog = 16)
    {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays 0, so bind lets the kernel pick a free one and tests running side by side
        // don't collide.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd, backlog);
        socklen_t size = sizeof a;
        // The kernel's choice is read back here, in network byte order, hence the ntohs below.
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
        port = std::to_string(ntohs(a.sin_port));
    }
    // Closes the connections Serve kept, then the listening socket unless Close has already done
    // so: its -1 prevents a second close of a number that may since belong to another descriptor.
    ~Listener()
    {
        for (int c : accepted)
            close(c);
        if (fd >= 0)
            close(fd);
    }
    // Accepts what is waiting and answers it.
    void Serve(const std::string& banner, bool closeAfter)
    {
        pollfd p{fd, POLLIN, 0};
        // With a timeout of 0 poll returns at once, so accept4 is called only when a connection
        // waits. The loop empties the queue and never holds up the checker, which runs in the same
        // thread.
        while (poll(&p, 1, 0) > 0) {
            const int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                return;
            if (!banner.empty())
                static_cast<void>(write(c, banner.data(), banner.size()));
            // A kept connection stays open until the destructor, so the checker sees silence on it
            // and not an end of file.
            if (closeAfter)
                close(c);
            else
                accepted.push_back(c);
        }
    }
    void Close()
    {
        close(fd);
        fd = -1;
    }
    int fd = -1;
    std::string port;
    std::vector<int> accepted;
};

// Steps the checker, serving the listeners, until nothing is busy or 5 s
// have passed.
struct t_serve {
    Listener* listener;
    std::string banner;
    bool closeAfter;
};

void Settle(reach::Checker& checker, const std::vector<t_serve>& serve = {})
{
    // The deadline keeps a stuck check from hanging the run. Settle reports nothing itself when it
    // is reached; the expectations after it fail instead.
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (checker.Busy() > 0 && std::chrono::steady_clock::now() < until) {
        // One thread plays both sides, so checker and listeners take turns. A connect can succeed
        // before Serve accepts it, because the kernel completes the handshake for the listening
        // queue.
        checker.Step();
        for (const auto& s : serve)
            s.listener->Serve(s.banner, s.closeAfter);
        // Without descriptors this is just a 2 ms sleep between rounds.
        poll(nullptr, 0, 2);
    }
}

// A key without a result reads as PENDING too, so tests that care about the difference call Result
// themselves.
State StateOf(const reach::Checker& checker, const std::string& key)
{
    const reach::t_result* r = checker.Result(key);
    return r ? r->state : State::PENDING;
}

TEST(Reach, EachOutcomeAsTheServerAnswers)
{
    Listener up, preamble, http, silent, closing;
    Listener refused;
    const std::string refusedPort = refused.port;
    // The port was bound a moment ago and now has no listener, so the kernel answers a connect
    // with a reset.
    refused.Close();
    reach::Checker checker(10, 400ms);
    checker.Ask("up", "127.0.0.1", up.port);
    checker.Ask("preamble", "127.0.0.1", preamble.port);
    checker.Ask("http", "127.0.0.1", http.port);
    checker.Ask("silent", "127.0.0.1", silent.port);
    checker.Ask("closing", "127.0.0.1", closing.port);
    checker.Ask("refused", "127.0.0.1", refusedPort);
    // The top-level name "invalid" is reserved and never resolves.
    checker.Ask("unresolved", "no-such-host.invalid", "22");
    checker.Via("jump", "bastion");
    // The SSH protocol lets a server send other lines before its version line, so "preamble"
    // counts as up though its version comes third. "silent" and "closing" both send nothing and
    // differ only in whether the connection stays open.
    Settle(checker, {{&up, "SSH-2.0-Test_1.0\r\n", false},
                     {&preamble, "Welcome\r\nnot yet\r\nSSH-2.0-Late\r\n", false},
                     {&http, "HTTP/1.1 400 Bad Request\r\n\r\n", true},
                     {&silent, "", false},
                     {&closing, "", true}});
    EXPECT_EQ(StateOf(checker, "up"), State::UP);
    EXPECT_EQ(StateOf(checker, "preamble"), State::UP);
    EXPECT_EQ(StateOf(checker, "http"), State::NO_SSH);
    EXPECT_EQ(StateOf(checker, "silent"), State::NO_SSH);
    EXPECT_EQ(StateOf(checker, "closing"), State::NO_SSH);
    EXPECT_EQ(StateOf(checker, "refused"), State::REFUSED);
    EXPECT_EQ(StateOf(checker, "unresolved"), State::UNRESOLVED);
    EXPECT_EQ(StateOf(checker, "jump"), State::VIA);
    EXPECT_EQ(checker.Result("never asked"), nullptr);

    EXPECT_EQ(reach::Label(*checker.Result("refused")), "refused");
    EXPECT_EQ(reach::Label(*checker.Result("http")), "no ssh");
    EXPECT_EQ(reach::Label(*checker.Result("unresolved")), "unresolved");
    EXPECT_EQ(reach::Label(*checker.Result("jump")), "via bastion");
    const std::string ms = reach::Label(*checker.Result("up"));
    // Guards the subtractions below, which are unsigned, and demands at least one digit. For "3ms"
    // the size is 3, the last two characters are "ms" and the first non-digit is at 1, which is 3
    // - 2.
    ASSERT_GT(ms.size(), 2u);
    EXPECT_EQ(ms.substr(ms.size() - 2), "ms");
    EXPECT_EQ(ms.find_first_not_of("0123456789"), ms.size() - 2) << ms;
}

// A connection the server never completes (its queue full, so the kernel
// drops the handshake) is a timeout, not a refusal.
TEST(Reach, AConnectionNeverCompletedTimesOut)
{
    // On Linux a backlog of 0 still admits one connection, so four fillers are more than enough to
    // fill the queue.
    Listener full(0);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, because a blocking connect would itself hang once the queue is full.
        const int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(std::stoi(full.port)));
        connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(c);
    }
    reach::Checker checker(10, 300ms);
    checker.Ask("full", "127.0.0.1", full.port);
    // No listener is passed, so nothing is accepted and the queue stays full throughout.
    Settle(checker);
    EXPECT_EQ(StateOf(checker, "full"), State::TIMEOUT);
    for (int c : fillers)
        close(c);
}

// No more checks run at once than allowed, however many are asked, and
// every one of them ends.
TEST(Reach, AtMostTheAllowedChecksAtOnce)
{
    Listener silent(64);
    // With ten at a time, 25 silent checks take three rounds of about 150 ms, far below the 5 s
    // Settle allows.
    reach::Checker checker(10, 150ms);
    for (int i = 0; i < 25; ++i)
        checker.Ask("h" + std::to_string(i), "127.0.0.1", silent.port);
    // Busy counts the checks still waiting for their turn as well, so all 25 show before the first
    // Step.
    EXPECT_EQ(checker.Busy(), 25u);
    Settle(checker, {{&silent, "", false}});
    // Equality shows that the limit is reached as well as kept.
    EXPECT_EQ(checker.MostAtOnce(), 10u);
    EXPECT_EQ(checker.Busy(), 0u);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(StateOf(checker, "h" + std::to_string(i)), State::NO_SSH) << i;
}

// Results last for their time, and asking again checks again.
TEST(Reach, ResultsExpireAndAskingAgainRefreshes)
{
    Listener up;
    // The third argument is how long a result lasts, short here so that the test can watch it go.
    reach::Checker checker(10, 400ms, 50ms);
    checker.Ask("up", "127.0.0.1", up.port);
    Settle(checker, {{&up, "SSH-2.0-x\r\n", true}});
    ASSERT_EQ(StateOf(checker, "up"), State::UP);
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (checker.Result("up") && std::chrono::steady_clock::now() < until)
        poll(nullptr, 0, 5);
    EXPECT_EQ(checker.Result("up"), nullptr);
    // With the listener gone the second check must end differently, so REFUSED below can't be the
    // old result.
    up.Close();
    checker.Ask("up", "127.0.0.1", up.port);
    // Asking puts a pending result in place at once, before any Step. The assertion also guards
    // the dereference on the next line.
    ASSERT_NE(checker.Result("up"), nullptr);
    EXPECT_EQ(checker.Result("up")->state, State::PENDING);
    Settle(checker);
    EXPECT_EQ(StateOf(checker, "up"), State::REFUSED);
}

} // namespace
