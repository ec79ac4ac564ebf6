#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

// A loopback TCP port in front of a cluster's socket that passes the protocol
// through unchanged, and once armed breaks the connection at one moment of a
// COMMIT: before the server has it (the transaction is rolled back), or after
// the server committed and before its answer reaches the client (the answer
// is lost, the change stored). Every connection after the break passes again.
class FaultProxy
{
public:
    enum class Fault { None, BeforeCommit, AnswerLost };

    explicit FaultProxy(const QString &upstreamSocket) : m_upstream(upstreamSocket.toLocal8Bit())
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(m_listen, 16) == 0
            && ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len) == 0)
            m_port = ntohs(a.sin_port);
        if (::pipe(m_stop) == 0)
            m_thread = std::thread([this] { serve(); });
    }
    ~FaultProxy()
    {
        if (m_thread.joinable()) {
            [[maybe_unused]] const ssize_t n = ::write(m_stop[1], "x", 1);
            m_thread.join();
        }
        ::close(m_stop[0]);
        ::close(m_stop[1]);
        ::close(m_listen);
    }
    FaultProxy(const FaultProxy &) = delete;
    FaultProxy &operator=(const FaultProxy &) = delete;

    int port() const { return m_port; }
    // The next COMMIT meets `fault`; after it the proxy passes everything again.
    void arm(Fault fault) { m_fault = fault; }
    bool fired() const { return m_fired; }

private:
    struct Pair
    {
        int client;
        int server;
        bool commitSent = false;
    };

    int connectUpstream() const
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, m_upstream.constData(), sizeof a.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    static bool holdsCommit(const char *data, ssize_t n)
    {
        static const char tag[] = "COMMIT";
        return memmem(data, size_t(n), tag, sizeof tag) != nullptr; // with its terminating zero
    }

    void breakPair(Pair &p)
    {
        ::shutdown(p.client, SHUT_RDWR);
        ::close(p.client);
        ::close(p.server);
        p.client = p.server = -1;
        m_fault = Fault::None;
        m_fired = true;
    }

    // Passes what one side sent to the other; false when the pair is over.
    bool pass(Pair &p, bool fromClient)
    {
        char buffer[65536];
        const ssize_t n = ::read(fromClient ? p.client : p.server, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        const Fault fault = m_fault;
        if (fromClient && fault != Fault::None && holdsCommit(buffer, n)) {
            if (fault == Fault::BeforeCommit) {
                breakPair(p);
                return false;
            }
            p.commitSent = true;
        }
        if (!fromClient && p.commitSent && fault == Fault::AnswerLost && holdsCommit(buffer, n)) {
            breakPair(p);
            return false;
        }
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(fromClient ? p.server : p.client, buffer + done, size_t(n - done));
            if (w <= 0)
                return false;
            done += w;
        }
        return true;
    }

    void serve()
    {
        std::vector<Pair> pairs;
        for (;;) {
            std::vector<pollfd> fds{{m_stop[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
            for (const Pair &p : pairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
            if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0)
                continue;
            if (fds[0].revents)
                break;
            // The pairs polled this round; one accepted now is polled from the next.
            const size_t polled = pairs.size();
            if (fds[1].revents & POLLIN) {
                const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                const int server = client >= 0 ? connectUpstream() : -1;
                if (server >= 0)
                    pairs.push_back({client, server});
                else if (client >= 0)
                    ::close(client);
            }
            for (size_t i = 0; i < polled && i < pairs.size(); ++i) {
                Pair &p = pairs[i];
                const short fromClient = fds[2 + 2 * i].revents;
                const short fromServer = fds[3 + 2 * i].revents;
                bool alive = true;
                if (fromClient)
                    alive = pass(p, true);
                if (alive && fromServer)
                    alive = pass(p, false);
                if (!alive && p.client >= 0) {
                    ::close(p.client);
                    ::close(p.server);
                    p.client = p.server = -1;
                }
            }
            std::erase_if(pairs, [](const Pair &p) { return p.client < 0; });
        }
        for (const Pair &p : pairs) {
            ::close(p.client);
            ::close(p.server);
        }
    }

    QByteArray m_upstream;
    int m_listen = -1;
    int m_port = 0;
    int m_stop[2] = {-1, -1};
    std::atomic<Fault> m_fault{Fault::None};
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};
