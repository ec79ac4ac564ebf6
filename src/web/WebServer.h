#pragma once

#include <QString>
#include <chrono>
#include <memory>
#include <string>

class WebPages;
class WebSnapshot;

// The HTTP side of vzweb: a listening socket, a few threads answering requests
// from the snapshot published last, and the event streams of the open pages.
// It only reads: GET and HEAD are answered, every other method gets 405.
// Requests are bounded (request line and headers, no body, the query's text and
// limit), so are connections; a client that is slow to send its request or to
// take its answer, or that stays idle, is let go.
class WebServer
{
public:
    struct Limits
    {
        int threads = 4;
        int maxConnections = 1024;
        std::chrono::milliseconds requestTimeout{10000}; // to receive a whole request
        std::chrono::milliseconds idleTimeout{30000};    // between requests on one connection
        std::chrono::milliseconds writeTimeout{10000};   // for the client to take an answer
        std::chrono::milliseconds heartbeat{20000};      // a comment on every event stream
    };
    // The longest request line plus headers, and the longest target.
    static constexpr unsigned HeaderLimit = 8192;
    static constexpr size_t TargetLimit = 2048;
    static constexpr int MaxLimit = 200;
    static constexpr int DefaultLimit = 50;
    static constexpr int MaxQueryLength = 45;

    struct Assets
    {
        std::string css, js, icon;
    };

    WebServer(const WebPages &pages, Assets assets, std::string basePath, Limits limits);
    ~WebServer();
    WebServer(const WebServer &) = delete;
    WebServer &operator=(const WebServer &) = delete;

    // Binds address:port (port 0: any free one) and starts the threads; false
    // with error set when it cannot.
    bool start(const QString &address, quint16 port, QString *error);
    quint16 port() const;
    void stop();

    // Makes snapshot the one requests are answered from and tells every event
    // stream what changed since the one before. Called from any thread.
    void publish(std::shared_ptr<const WebSnapshot> snapshot);

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};
