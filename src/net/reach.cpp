#include "reach.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace reach {

namespace {

// Enough for the lines a server may send before its identification line.
constexpr std::size_t kMostBytes = 8192;

// The connection's round trip as the kernel measured it on the handshake,
// whenever it is looked at; else the time from connect to now.
int RoundTrip(int fd, std::chrono::steady_clock::duration elapsed)
{
    tcp_info info{};
    socklen_t size = sizeof info;
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 && size >= sizeof info && info.tcpi_rtt > 0)
        return static_cast<int>((info.tcpi_rtt + 500) / 1000);
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

} // namespace

std::string Label(const t_result& result)
{
    switch (result.state) {
    case State::PENDING:
        return "...";
    case State::UP:
        return std::to_string(result.ms) + "ms";
    case State::REFUSED:
        return "refused";
    case State::TIMEOUT:
        return "timeout";
    case State::NO_SSH:
        return "no ssh";
    case State::UNRESOLVED:
        return "unresolved";
    case State::VIA:
        return "via " + result.via;
    }
    return std::string();
}

struct Checker::t_check {
    enum class Phase { QUEUED, RESOLVING, CONNECTING, READING, DONE };
    std::string key;
    std::string host;
    std::string port;
    Phase phase = Phase::QUEUED;
    Clock::time_point deadline;
    Clock::time_point connectStart;
    // Asynchronous resolution: the request must stay where it is until the
    // resolver is done with it, even after the check gave up.
    addrinfo hints{};
    gaicb request{};
    bool asynchronous = false;
    bool abandoned = false; // timed out while the resolver still held it
    addrinfo* addresses = nullptr;
    addrinfo* next = nullptr; // the address to try after the current one
    int fd = -1;
    bool connected = false;
    bool tried = false;   // a socket was made for an address
    bool refused = false; // an address refused the connection
    std::string bytes;

    ~t_check()
    {
        if (request.ar_result)
            freeaddrinfo(request.ar_result);
        if (fd >= 0)
            close(fd);
        if (addresses)
            freeaddrinfo(addresses);
    }
};

Checker::Checker(std::size_t parallel_, std::chrono::milliseconds timeout_, std::chrono::milliseconds keep_)
    : parallel(std::max<std::size_t>(parallel_, 1)), timeout(timeout_), keep(keep_)
{
}

Checker::~Checker()
{
    // A resolution still under way writes into its request when it ends:
    // such a request is left to the resolver rather than freed under it.
    for (auto& check : checks)
        if (check->phase == t_check::Phase::RESOLVING && check->asynchronous &&
            gai_cancel(&check->request) == EAI_NOTCANCELED)
            static_cast<void>(check.release());
    for (auto& check : abandoned)
        if (gai_error(&check->request) == EAI_INPROGRESS)
            static_cast<void>(check.release());
}

void Checker::Ask(const std::string& key, const std::string& host, const std::string& port)
{
    for (const auto& check : checks)
        if (check->key == key && check->phase != t_check::Phase::DONE)
            return;
    auto check = std::make_unique<t_check>();
    check->key = key;
    check->host = host;
    check->port = port.empty() ? "22" : port;
    checks.push_back(std::move(check));
    results[key] = t_result{};
    results[key].at = Clock::now();
}

void Checker::Via(const std::string& key, const std::string& via)
{
    t_result result;
    result.state = State::VIA;
    result.via = via;
    result.at = Clock::now();
    results[key] = result;
}

const t_result* Checker::Result(const std::string& key) const
{
    const auto it = results.find(key);
    if (it == results.end())
        return nullptr;
    if (it->second.state != State::PENDING && Clock::now() - it->second.at > keep)
        return nullptr;
    return &it->second;
}

std::size_t Checker::Busy() const
{
    return static_cast<std::size_t>(std::count_if(checks.begin(), checks.end(), [](const auto& c) {
        return c->phase != t_check::Phase::DONE;
    }));
}

void Checker::Finish(t_check& check, State state, Clock::time_point now)
{
    t_result& result = results[check.key];
    result.state = state;
    if (state != State::UP)
        result.ms = 0;
    result.at = now;
    check.phase = t_check::Phase::DONE;
    if (check.fd >= 0) {
        close(check.fd);
        check.fd = -1;
    }
}

void Checker::Start(t_check& check)
{
    check.deadline = Clock::now() + timeout;
    check.hints.ai_family = AF_UNSPEC;
    check.hints.ai_socktype = SOCK_STREAM;
    check.hints.ai_protocol = IPPROTO_TCP;
    // An address and a port number need no resolver: taken at once.
    addrinfo numeric = check.hints;
    numeric.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    if (getaddrinfo(check.host.c_str(), check.port.c_str(), &numeric, &check.addresses) == 0) {
        check.next = check.addresses;
        check.phase = t_check::Phase::CONNECTING;
        return;
    }
    check.addresses = nullptr;
    check.request.ar_name = check.host.c_str();
    check.request.ar_service = check.port.c_str();
    check.request.ar_request = &check.hints;
    gaicb* list[] = {&check.request};
    check.phase = t_check::Phase::RESOLVING;
    check.asynchronous = getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) == 0;
}

// Moves one check on as far as it can go now; true when its result changed.
bool Checker::Advance(t_check& check, Clock::time_point now)
{
    using Phase = t_check::Phase;
    if (check.phase == Phase::RESOLVING) {
        const int status = check.asynchronous ? gai_error(&check.request) : EAI_SYSTEM;
        if (status == EAI_INPROGRESS) {
            if (now < check.deadline)
                return false;
            // The resolver may still write into the request: it stays
            // alive until the resolver lets go of it.
            if (gai_cancel(&check.request) == EAI_NOTCANCELED)
                check.abandoned = true;
            else
                check.asynchronous = false;
            Finish(check, State::TIMEOUT, now);
            return true;
        }
        check.asynchronous = false;
        check.addresses = check.request.ar_result;
        check.request.ar_result = nullptr;
        if (status != 0 || !check.addresses) {
            Finish(check, State::UNRESOLVED, now);
            return true;
        }
        check.next = check.addresses;
        check.phase = Phase::CONNECTING;
    }
    while (check.phase == Phase::CONNECTING && check.fd < 0) {
        if (!check.next) {
            // No address to try: refused where one refused, else nothing
            // could be reached at all.
            Finish(check, check.refused || !check.tried ? State::REFUSED : State::TIMEOUT, now);
            return true;
        }
        const addrinfo* a = check.next;
        check.next = a->ai_next;
        check.fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (check.fd < 0)
            continue;
        check.tried = true;
        check.connectStart = now;
        if (connect(check.fd, a->ai_addr, a->ai_addrlen) == 0) {
            check.connected = true;
            check.phase = Phase::READING;
            results[check.key].ms = RoundTrip(check.fd, Clock::now() - now);
        } else if (errno != EINPROGRESS) {
            check.refused = check.refused || errno == ECONNREFUSED;
            close(check.fd);
            check.fd = -1;
        }
    }
    pollfd p{check.fd, static_cast<short>(check.phase == Phase::CONNECTING ? POLLOUT : POLLIN), 0};
    if (poll(&p, 1, 0) > 0) {
        if (check.phase == Phase::CONNECTING) {
            int error = 0;
            socklen_t size = sizeof error;
            getsockopt(check.fd, SOL_SOCKET, SO_ERROR, &error, &size);
            if (error != 0) {
                close(check.fd);
                check.fd = -1;
                check.refused = check.refused || error == ECONNREFUSED;
                if (!check.next) {
                    Finish(check, check.refused ? State::REFUSED : State::TIMEOUT, now);
                    return true;
                }
                return Advance(check, now);
            }
            check.connected = true;
            check.phase = Phase::READING;
            // The round trip is the connection's: taken before any reading,
            // and not from when this step came round to it.
            results[check.key].ms = RoundTrip(check.fd, now - check.connectStart);
            // What the server sent meanwhile is read now, before the time
            // is judged to be up.
            return Advance(check, now);
        } else {
            char buf[1024];
            const ssize_t n = read(check.fd, buf, sizeof buf);
            if (n > 0)
                check.bytes.append(buf, static_cast<std::size_t>(n));
            // Lines before the identification line are allowed; it is the
            // first that begins with "SSH-".
            std::size_t start = 0;
            for (std::size_t lf; (lf = check.bytes.find('\n', start)) != std::string::npos; start = lf + 1)
                if (check.bytes.compare(start, 4, "SSH-") == 0) {
                    Finish(check, State::UP, now);
                    return true;
                }
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR) || check.bytes.size() > kMostBytes) {
                Finish(check, State::NO_SSH, now);
                return true;
            }
        }
    }
    if (now >= check.deadline) {
        Finish(check, check.connected ? State::NO_SSH : State::TIMEOUT, now);
        return true;
    }
    return false;
}

bool Checker::Step()
{
    const Clock::time_point now = Clock::now();
    bool changed = false;
    std::size_t running = 0;
    for (auto& check : checks) {
        if (check->phase == t_check::Phase::DONE)
            continue;
        if (check->phase == t_check::Phase::QUEUED) {
            if (running >= parallel)
                continue;
            Start(*check);
        }
        changed |= Advance(*check, now);
        if (check->phase != t_check::Phase::DONE)
            ++running;
    }
    mostAtOnce = std::max(mostAtOnce, running);
    // Checks that are done are dropped, and so, once the resolver has let
    // go of them, are those that timed out while it held them.
    for (auto& check : checks)
        if (check->phase == t_check::Phase::DONE && check->abandoned)
            abandoned.push_back(std::move(check));
    checks.erase(std::remove_if(checks.begin(), checks.end(),
                                [](const auto& c) { return !c || c->phase == t_check::Phase::DONE; }),
                 checks.end());
    abandoned.erase(std::remove_if(abandoned.begin(), abandoned.end(),
                                   [](const auto& c) { return gai_error(&c->request) != EAI_INPROGRESS; }),
                    abandoned.end());
    return changed;
}

} // namespace reach
