// p: which hosts answer, against listening sockets of the test's own on
// 127.0.0.1 that answer, stay silent, send a wrong banner or are closed;
// the column at the end of each line, and keys that stay live meanwhile.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "launcher.h"

using namespace gwterm;

namespace {

// A listening socket on 127.0.0.1 with a port of its own. An answering one
// sends what it is given to each connection and closes it; a silent one
// never even accepts, so a connection stands without a word.
class Listener {
public:
    explicit Listener(std::string reply = std::string(), bool silent = false) : reply_(std::move(reply))
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 64) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
            throw std::runtime_error("no listening socket");
        port_ = ntohs(a.sin_port);
        if (!silent)
            thread_ = std::thread([this] { Serve(); });
    }
    ~Listener()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        close(fd_);
    }
    std::string Port() const { return std::to_string(port_); }

    // A port that was just free: nothing listens there.
    static std::string ClosedPort()
    {
        Listener gone("", true);
        return gone.Port();
    }

private:
    void Serve()
    {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            const int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            if (!reply_.empty() && write(c, reply_.data(), reply_.size()) < 0) {
            }
            close(c);
        }
    }

    std::string reply_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The row that shows name ends, before the border, in label.
std::function<bool(const Terminal&)> Shows(const std::string& name, const std::string& label)
{
    return [=](const Terminal& t) {
        for (int r = 0; r < t.rows(); ++r) {
            const std::string row = t.Row(r);
            if (row.find(" " + name + "  ->") == std::string::npos)
                continue;
            std::string inner = Trim(row.substr(0, row.rfind("│")));
            return inner.size() >= label.size() && inner.compare(inner.size() - label.size(), label.size(), label) == 0;
        }
        return false;
    };
}

// The row with name and, after it, a label ending in "ms": up.
std::function<bool(const Terminal&)> ShowsUp(const std::string& name)
{
    return [=](const Terminal& t) {
        for (int r = 0; r < t.rows(); ++r) {
            const std::string row = t.Row(r);
            if (row.find(" " + name + "  ->") == std::string::npos)
                continue;
            const std::string inner = Trim(row.substr(0, row.rfind("│")));
            const size_t blank = inner.rfind(' ');
            const std::string label = inner.substr(blank + 1);
            return label.size() > 2 && label.compare(label.size() - 2, 2, "ms") == 0 &&
                   label.find_first_not_of("0123456789") == label.size() - 2;
        }
        return false;
    };
}

class Reach : public Launcher {
protected:
    Listener answer_{"SSH-2.0-Test_1.0\r\n"};
    // Lines before the identification line are allowed; this one never has it.
    Listener wrong_{"HTTP/1.0 400 Bad Request\r\n\r\n"};
    Listener silent_{"", true};
    std::string closed_ = Listener::ClosedPort();
};

TEST_F(Reach, PShowsEachOutcomeAtTheEndOfItsLine)
{
    Write(hosts_, "up;127.0.0.1;" + answer_.Port() + ";me\n" + "wrong;127.0.0.1;" + wrong_.Port() + ";me\n" +
                      "silent;127.0.0.1;" + silent_.Port() + ";me\n" + "closed;127.0.0.1;" + closed_ + ";me\n" +
                      "nowhere;no-such-host.invalid;22;me\n");
    Terminal& t = Launch(24, 100, {hosts_, ""});
    ASSERT_TRUE(t.WaitForText("| Ready |"));
    // Nothing is checked unless asked.
    ASSERT_TRUE(t.Holds([](const Terminal& t) { return !t.Contains("..."); }, "no column before p", 300ms));
    t.Type("p");
    ASSERT_TRUE(t.WaitForText("| Checking 5 hosts |"));
    EXPECT_TRUE(t.WaitFor(ShowsUp("up"), "up: its round trip"));
    EXPECT_TRUE(t.WaitFor(Shows("wrong", "no ssh"), "a wrong banner"));
    EXPECT_TRUE(t.WaitFor(Shows("closed", "refused"), "a closed port"));
    EXPECT_TRUE(t.WaitFor(Shows("nowhere", "unresolved"), "a name without an address"));
    // The silent one is still under way; keys do not wait for it.
    ASSERT_TRUE(t.WaitFor(Shows("silent", "..."), "pending"));
    t.Key(VTERM_KEY_DOWN, 2);
    EXPECT_TRUE(t.WaitFor(
        [](const Terminal& t) {
            const auto at = t.Find("silent  ->");
            return at && t.At(at->row, at->col).reverse && Shows("silent", "...")(t);
        },
        "the menu moved while the check is pending"));
    t.Type("/sil");
    EXPECT_TRUE(t.WaitFor([](const Terminal& t) { return t.Contains("Find: sil") && Shows("silent", "...")(t); },
                          "the find line typed into while the check is pending"));
    t.Key(VTERM_KEY_ESCAPE);
    // Connected, but no identification line within the 3 s.
    EXPECT_TRUE(t.WaitFor(Shows("silent", "no ssh"), "a silent server"));
    // Results live through a refresh.
    t.Type("r");
    ASSERT_TRUE(t.WaitForText("| Ready |"));
    EXPECT_TRUE(t.WaitFor(Shows("closed", "refused"), "kept through the pass"));
    ExpectQuits(t);
}

TEST_F(Reach, MarkedHostsAloneAndTheClientConfigurationAsTheClientReadsIt)
{
    const std::string config = dir_ / "ssh_config";
    Write(config, "Host cfg\n  HostName 127.0.0.1\n  Port " + answer_.Port() +
                      "\nHost jumped\n  HostName 127.0.0.1\n  Port " + answer_.Port() +
                      "\n  ProxyJump me@bastion.example:2222,other\n"
                      "Host proxied\n  HostName 127.0.0.1\n  ProxyCommand nc %h %p\n");
    Write(hosts_, "left;127.0.0.1;" + closed_ + ";me\n");
    Terminal& t = Launch(24, 100, {"--ssh-config=" + config, hosts_, ""});
    ASSERT_TRUE(t.WaitForText("| Ready |"));
    // Marked: those alone are checked.
    t.Key(VTERM_KEY_DOWN);
    t.Type(" ");
    t.Key(VTERM_KEY_DOWN);
    t.Type(" ");
    t.Key(VTERM_KEY_DOWN);
    t.Type(" ");
    ASSERT_TRUE(t.WaitForText("proxied"));
    t.Type("p");
    ASSERT_TRUE(t.WaitForText("| Checking 3 hosts |"));
    EXPECT_TRUE(t.WaitFor(ShowsUp("cfg"), "the configuration's HostName and Port"));
    EXPECT_TRUE(t.WaitFor(Shows("jumped", "via basti…"), "behind its first jump, not checked"));
    EXPECT_TRUE(t.WaitFor(Shows("proxied", "via proxy"), "behind a proxy command, not checked"));
    EXPECT_TRUE(t.Holds([](const Terminal& t) { return !t.Contains("refused"); }, "unmarked: not checked", 500ms));
    ExpectQuits(t);
}

// Twelve hosts whose connections never complete: the listener's queue is
// full, so the kernel drops their handshakes. Ten are checked at once: when
// their time is up, two still wait for theirs.
TEST_F(Reach, TenAtOnceEachWithinItsTime)
{
    const int full = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t size = sizeof a;
    ASSERT_EQ(bind(full, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(full, 0), 0);
    ASSERT_EQ(getsockname(full, reinterpret_cast<sockaddr*>(&a), &size), 0);
    const std::string port = std::to_string(ntohs(a.sin_port));
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        const int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in to = a;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(c, reinterpret_cast<sockaddr*>(&to), sizeof to);
        fillers.push_back(c);
    }
    std::string hosts;
    for (int i = 1; i <= 12; ++i)
        hosts += "h" + std::to_string(i) + ";127.0.0." + std::to_string(i) + ";" + port + ";me\n";
    Write(hosts_, hosts);
    Terminal& t = Launch(24, 100, {hosts_, ""});
    ASSERT_TRUE(t.WaitForText("| Ready |"));
    t.Type("p");
    const auto count = [](const Terminal& t, const std::string& label) {
        int n = 0;
        for (int i = 1; i <= 12; ++i)
            n += Shows("h" + std::to_string(i), label)(t) ? 1 : 0;
        return n;
    };
    EXPECT_TRUE(t.WaitFor([&](const Terminal& t) { return count(t, "timeout") == 10 && count(t, "...") == 2; },
                          "ten timed out, two still waiting"))
        << t.Dump();
    EXPECT_TRUE(t.WaitFor([&](const Terminal& t) { return count(t, "timeout") == 12; }, "all twelve timed out"));
    ExpectQuits(t);
    for (int c : fillers)
        close(c);
    close(full);
}

TEST_F(Reach, CheckHostsChecksAtStart)
{
    Write(hosts_, "closed;127.0.0.1;" + closed_ + ";me\n");
    Terminal& t = Launch(24, 100, {"--check-hosts", hosts_, ""});
    EXPECT_TRUE(t.WaitFor(Shows("closed", "refused"), "checked without p"));
    ExpectQuits(t);
}

}  // namespace
