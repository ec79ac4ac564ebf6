/*
 * Serves the search page, record pages, a JSON API and static assets over HTTP, and pushes
 * directory changes to the open event streams. The acceptor runs on the first io_context and hands
 * each connection to a Session on one of the contexts, which loops through readRequest, onHeader,
 * Impl::answer and send until it closes or turns into an event stream. Requests load the current
 * WebSnapshot from an atomic pointer and hold it while they work, so publish() can swap it under
 * them. publish() and the heartbeat timer both reach the streams through broadcast(), which posts
 * to each session's executor, so a session's queue is touched only on its own thread. start()
 * binds and queues the first accept before the threads run, and stop() ends the loops and joins
 * them.
 */
#include "WebServer.h"

#include "WebPages.h"
#include "WebSnapshot.h"
#include "WebText.h"
#include "core/CleaningRule.h"
#include "resources/WebTexts.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <charconv>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// With default-src 'self' a browser refuses inline scripts and styles, so what the pages need has
// to be served from this origin, as /static/app.js and /static/app.css are.
const char Policy[] = "default-src 'self'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

// The server's own words for what went wrong: short, in Russian, and never the
// engine's text, a path or a statement.
namespace Say {
const QString NotFound = WebTexts::PageNotFound;
const QString NoRecord = WebTexts::RecordNotFound;
const QString ReadOnly = WebTexts::ReadOnlyMethods;
const QString BadRequest = WebTexts::BadRequest;
const QString TooLong = WebTexts::RequestTooLong;
// The number in the text comes from the constant that readQuery() enforces, so the message follows
// when the limit changes; BadLimit does the same.
const QString QueryTooLong = WebTexts::QueryTooLong.arg(WebServer::MaxQueryLength);
const QString BadOffset = WebTexts::BadOffset;
const QString BadLimit = WebTexts::BadLimit.arg(WebServer::MaxLimit);
const QString NotReady = WebTexts::NotReady;
const QString Busy = WebTexts::Busy;
} // namespace Say

using Body = http::span_body<const char>;
using Response = http::response<Body>;

struct Answer
{
    http::status status = http::status::ok;
    const char *type = "text/html; charset=utf-8";
    // Shared rather than owned: an asset or a kept answer is sent without copying it, and the
    // bytes stay alive for a slow client even after the snapshot they came from is replaced. Null
    // is allowed and is sent as an empty body.
    std::shared_ptr<const std::string> body;
    const char *cache = "no-cache";
    bool allow = false; // an Allow header (405)
    bool close = false;
    std::string location;
    // body is a whole answer kept by the snapshot, headers and all, written as it
    // is to a keep-alive connection; its own body starts at bodyAt.
    bool whole = false;
    // Used when a whole answer can't go out as it is, for HEAD, HTTP/1.0 or a closing connection:
    // send() then skips the stored headers and builds new ones around the same body.
    size_t bodyAt = 0;
};

// The headers every answer carries.
void appendCommonHeaders(std::string &out)
{
    // send() sets these same three headers field by field on the answers it builds, so a change
    // here has to be made there as well, or a kept answer will differ from a built one.
    out += "Content-Security-Policy: ";
    out += Policy;
    out += "\r\nX-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n";
}

// An answer of 200 as it goes over a keep-alive HTTP/1.1 connection.
std::string wholeAnswer(const char *type, std::string_view body)
{
    // No Connection header is written, because HTTP/1.1 keeps a connection open unless told
    // otherwise. Content-Length counts the bytes of the body alone, and the blank line after it is
    // what apiSearch() looks for to set bodyAt.
    std::string out = "HTTP/1.1 200 OK\r\nContent-Type: ";
    out += type;
    out += "\r\n";
    appendCommonHeaders(out);
    out += "Cache-Control: no-cache\r\nContent-Length: ";
    out += std::to_string(body.size());
    out += "\r\n\r\n";
    out += body;
    return out;
}

// Accepts plain decimal digits only: no sign, no space, no empty text. out is written before it is
// compared with max, so it can hold a refused value: "500" with a max of 200 leaves 500 in out and
// returns false.
bool parseNumber(std::string_view s, int &out, int max)
{
    // Nine digits make at most 999999999, which fits an int, so from_chars below can't overflow
    // and its result needs no check.
    if (s.empty() || s.size() > 9)
        return false;
    for (const char c : s)
        if (c < '0' || c > '9')
            return false;
    std::from_chars(s.data(), s.data() + s.size(), out);
    return out <= max;
}

} // namespace

struct WebServer::Impl
{
    // A thread count of zero or less still gives one context, which the acceptor and the heartbeat
    // timer need. Members are initialised in the order they are declared, so contexts has to stay
    // declared above both of them.
    Impl(const WebPages &p, Assets a, std::string base, Limits l)
        : pages(p)
        , assets(std::move(a))
        , basePath(std::move(base))
        , limits(l)
        , contexts(makeContexts(std::max(1, l.threads)))
        , acceptor(*contexts[0])
        , heartbeatTimer(*contexts[0])
    {
        css = std::make_shared<const std::string>(assets.css);
        js = std::make_shared<const std::string>(assets.js);
        icon = std::make_shared<const std::string>(assets.icon);
    }

    class Session;

    // Held by reference: the WebPages object has to outlive the server.
    const WebPages &pages;
    Assets assets;
    std::shared_ptr<const std::string> css, js, icon;
    std::string basePath;
    Limits limits;
    // One event loop per thread, each connection on one of them: threads share
    // no queue and no lock on the way of a request.
    static std::vector<std::unique_ptr<net::io_context>> makeContexts(int n)
    {
        std::vector<std::unique_ptr<net::io_context>> v;
        // The hint of 1 tells Asio that a single thread runs this context. start() keeps to that,
        // and it is why the handlers of one session never run at the same time and need no strand
        // of their own.
        for (int i = 0; i < n; ++i)
            v.push_back(std::make_unique<net::io_context>(1));
        return v;
    }
    std::vector<std::unique_ptr<net::io_context>> contexts;
    size_t nextContext = 0;
    tcp::acceptor acceptor;
    net::steady_timer heartbeatTimer;
    std::vector<std::thread> threads;
    // Counted up and down by the Session constructor and destructor. Sessions end on the threads
    // of their own contexts while accept() reads the count on the first one, hence atomic.
    std::atomic<int> connections{0};
    // Null until the first publish(); the handlers answer 503 until then. A handler loads it once
    // and works on that copy, so rows, totals and record IDs within one answer belong to the same
    // version.
    std::atomic<std::shared_ptr<const WebSnapshot>> snapshot;

    // The open event streams, held here: nothing else waits on them between events.
    std::mutex streamsLock;
    std::vector<std::shared_ptr<Session>> streams;

    void accept();
    void heartbeat();
    void broadcast(std::shared_ptr<const std::string> event);
    void addStream(const std::shared_ptr<Session> &s);

    Answer answer(const http::request<http::string_body> &req, bool &events) const;
    Answer html(http::status status, std::string body) const
    {
        Answer a;
        a.status = status;
        a.body = std::make_shared<const std::string>(std::move(body));
        return a;
    }
    Answer error(http::status status, const QString &message, bool json) const;
    Answer searchPage(std::string_view query) const;
    Answer apiSearch(std::string_view query) const;
    Answer record(std::string_view id, bool json) const;
    // Reads q, offset and limit; an empty message when they are good.
    QString readQuery(std::string_view query, QString &text, int &offset, int *limit) const;
};

// One client connection: requests read one after the other, each answered in
// full before the next is read; an event stream once it asks for /api/events.
class WebServer::Impl::Session : public std::enable_shared_from_this<Session>
{
public:
    // Sessions live through shared_from_this(): each pending operation holds a reference, and when
    // the last handler finishes without starting another the session is destroyed. An event stream
    // is also held by Impl::streams.
    Session(tcp::socket &&socket, Impl &server) : m_stream(std::move(socket)), m_server(server)
    {
        ++m_server.connections;
    }
    ~Session() { --m_server.connections; }

    void run()
    {
        // run() is called from the accept handler on the first context, while the socket may
        // belong to another, so the first read is moved to the session's own thread.
        net::dispatch(m_stream.get_executor(), beast::bind_front_handler(&Session::readRequest, shared_from_this()));
    }

    bool closed() const { return m_closed.load(); }

    // Queues one event for the stream (on the session's strand).
    void event(std::shared_ptr<const std::string> text)
    {
        net::post(m_stream.get_executor(), [self = shared_from_this(), text = std::move(text)]() mutable {
            // Pings and changes pile up here while one write is still pending. The queue may reach
            // 65 entries, the one being written included; the next event then closes the stream
            // instead of letting memory grow for a stalled reader.
            if (self->m_events.size() > 64) // a reader that takes nothing is let go
                return self->close();
            self->m_events.push_back(std::move(text));
            // Only one write may be in progress on a stream at a time. If one is running, its
            // completion handler goes on to the new event by itself.
            if (!self->m_writing)
                self->writeEvent();
        });
    }

private:
    void readRequest()
    {
        // A Beast parser serves one message, so each request gets a fresh one. m_buffer is kept
        // instead, since it may already hold the start of the next request sent on the same
        // connection.
        m_parser.emplace();
        m_parser->header_limit(HeaderLimit);
        m_parser->body_limit(0);
        // One deadline covers both the wait for the request and the receiving of its header: a
        // header trickling in byte by byte does not extend it. With the default limits that is 10
        // seconds for the first request and 30 for the later ones.
        m_stream.expires_after(m_first ? m_server.limits.requestTimeout : m_server.limits.idleTimeout);
        http::async_read_header(m_stream, m_buffer, *m_parser,
                                beast::bind_front_handler(&Session::onHeader, shared_from_this()));
    }

    void onHeader(beast::error_code ec, size_t)
    {
        // The client has gone, stayed silent too long or the operation was cancelled: there is
        // nobody to answer, so the connection is closed without a response. The errors handled
        // below still get one, and then close, since the position in the byte stream is no longer
        // known to be the start of a request.
        if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::operation_aborted
            || ec == net::error::connection_reset || ec == net::error::eof)
            return close();
        m_first = false;
        if (ec == http::error::body_limit)
            return send(m_server.error(http::status::payload_too_large, Say::TooLong, false), true);
        if (ec == http::error::header_limit)
            return send(m_server.error(http::status::request_header_fields_too_large, Say::TooLong, false), true);
        if (ec)
            return send(m_server.error(http::status::bad_request, Say::BadRequest, false), true);
        auto &req = m_parser->get();
        // Nothing is ever taken in: a request that brings a body is answered and
        // the connection closed rather than the body read.
        const bool hasBody = m_parser->content_length().value_or(0) > 0 || m_parser->chunked();
        // A method other than GET or HEAD is refused here, before any routing. The target is
        // looked at only to choose between a JSON and an HTML error.
        const bool readOnly = req.method() == http::verb::get || req.method() == http::verb::head;
        if (!readOnly) {
            Answer a = m_server.error(http::status::method_not_allowed, Say::ReadOnly,
                                      req.target().starts_with(m_server.basePath + "/api/"));
            a.allow = true;
            return send(std::move(a), true, req.method() == http::verb::head);
        }
        // Has to be read before req is moved into whole below.
        m_head = req.method() == http::verb::head;
        if (hasBody)
            return send(m_server.error(http::status::payload_too_large, Say::TooLong, false), true, m_head);
        http::request<http::string_body> whole(std::move(req));
        bool events = false;
        Answer a = m_server.answer(whole, events);
        // HEAD on the event stream gets an ordinary answer with the stream's content type and no
        // body, so it never takes up a place among the streams.
        if (events && !m_head)
            return startEvents(whole.version());
        // A kept answer is written as it is only where it fits: HTTP/1.1.
        a.whole = a.whole && whole.version() == 11;
        send(std::move(a), !whole.keep_alive(), m_head);
    }

    // Writes one answer and then either closes or reads the next request, so calling it is the
    // last thing a handler does. close comes from the caller or from the answer itself, as with an
    // overlong target; head keeps the headers but sends no body.
    void send(Answer a, bool close, bool head = false)
    {
        close = close || a.close;
        // The quick way for a repeated search: the stored bytes go out with no response object
        // built. It fits only a kept-alive connection and a GET, because the stored text includes
        // the body and says nothing about closing.
        if (a.whole && !close && !head) {
            m_body = std::move(a.body);
            m_stream.expires_after(m_server.limits.writeTimeout);
            net::async_write(m_stream, net::buffer(*m_body), [self = shared_from_this()](beast::error_code ec, size_t) {
                self->m_body.reset();
                if (ec)
                    return self->close();
                self->readRequest();
            });
            return;
        }
        m_body = a.body ? a.body : std::make_shared<const std::string>();
        auto res = std::make_shared<Response>();
        res->result(a.status);
        res->version(11);
        res->set(http::field::content_type, a.type);
        res->set("Content-Security-Policy", Policy);
        res->set("X-Content-Type-Options", "nosniff");
        res->set("Referrer-Policy", "no-referrer");
        res->set(http::field::cache_control, a.cache);
        if (a.allow)
            res->set(http::field::allow, "GET, HEAD");
        if (!a.location.empty())
            res->set(http::field::location, a.location);
        res->keep_alive(!close);
        // For an ordinary answer at is 0. For a kept one it skips the stored headers: 300 stored
        // bytes with bodyAt 260 give a Content-Length of 40.
        const size_t at = a.bodyAt;
        res->content_length(m_body->size() - at);
        // The span only points into m_body. For HEAD it stays empty while Content-Length still
        // tells the size a GET would bring, as HTTP allows.
        if (!head)
            res->body() = Body::value_type(m_body->data() + at, m_body->size() - at);
        m_response = res;
        m_stream.expires_after(m_server.limits.writeTimeout);
        http::async_write(m_stream, *res, [self = shared_from_this(), close](beast::error_code ec, size_t) {
            self->m_response.reset();
            self->m_body.reset();
            if (ec || close)
                return self->close();
            self->readRequest();
        });
    }

    // Turns the connection into an event stream: from here on readRequest() is not called again,
    // and writeEvent() drives the session. The headers are written by hand as the first queued
    // entry, with no Content-Length because the stream has no known end.
    void startEvents(unsigned version)
    {
        (void)version;
        auto snap = m_server.snapshot.load();
        // X-Accel-Buffering asks a reverse proxy that honours it to pass events on at once. The
        // retry line sets the browser's wait before reconnecting to 3000 milliseconds.
        std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream; charset=utf-8\r\n"
                           "Cache-Control: no-cache\r\nX-Accel-Buffering: no\r\nX-Content-Type-Options: nosniff\r\n"
                           "Content-Security-Policy: ";
        head += Policy;
        head += "\r\nConnection: keep-alive\r\n\r\nretry: 3000\n\n";
        // The version the stream starts from: a page read before it compares.
        head += "event: hello\ndata: {\"version\":";
        head += std::to_string(snap ? snap->version() : 0);
        head += ",\"total\":";
        head += std::to_string(snap ? snap->total() : 0);
        head += "}\n\n";
        m_events.push_back(std::make_shared<const std::string>(std::move(head)));
        // The head is queued before the session joins the streams, so no broadcast can put an
        // event ahead of the HTTP headers. Events posted meanwhile by other threads wait until
        // this handler returns, when m_writing is already set.
        m_server.addStream(shared_from_this());
        writeEvent();
    }

    // Writes the front event and calls itself from the completion handler until the queue is
    // empty. An event is popped only once its write completes, since net::buffer borrows the bytes
    // rather than copying them.
    void writeEvent()
    {
        if (m_events.empty()) {
            m_writing = false;
            // Between events silence is normal, so the deadline is lifted; it is set again for
            // each write. A client that has gone is noticed when a later event or ping fails to be
            // written.
            m_stream.expires_never();
            return;
        }
        m_writing = true;
        m_stream.expires_after(m_server.limits.writeTimeout);
        net::async_write(m_stream, net::buffer(*m_events.front()),
                         [self = shared_from_this()](beast::error_code ec, size_t) {
                             if (ec)
                                 return self->close();
                             self->m_events.pop_front();
                             self->writeEvent();
                         });
    }

    // May be called more than once. It does not remove the session from Impl::streams; broadcast()
    // does that the next time it finds m_closed set.
    void close()
    {
        m_closed = true;
        m_events.clear();
        beast::error_code ec;
        m_stream.socket().shutdown(tcp::socket::shutdown_both, ec);
        m_stream.close();
    }

    beast::tcp_stream m_stream;
    Impl &m_server;
    // The same bound as the parser's header limit, so the bytes held for one connection can't grow
    // past it.
    beast::flat_buffer m_buffer{HeaderLimit};
    std::optional<http::request_parser<http::string_body>> m_parser;
    // Own what an http::async_write in progress points to: m_response the headers, m_body the
    // bytes its span refers to. Both are released in the completion handler, before the next
    // request is read.
    std::shared_ptr<Response> m_response;
    std::shared_ptr<const std::string> m_body;
    std::deque<std::shared_ptr<const std::string>> m_events;
    bool m_writing = false;
    std::atomic<bool> m_closed{false};
    bool m_first = true;
    bool m_head = false;
};

// Keeps one accept pending, each call queuing the next. New sockets go round the contexts in turn,
// with four threads 0, 1, 2, 3, 0, while the handler itself runs on the first context. nextContext
// needs no lock, as it is used only by start() before the threads exist and then by this handler.
void WebServer::Impl::accept()
{
    net::io_context &context = *contexts[nextContext++ % contexts.size()];
    acceptor.async_accept(context, [this](beast::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted)
            return;
        if (!ec) {
            // Over the limit the socket is closed without an HTTP answer, and accepting goes on,
            // so new clients are served again as soon as sessions end.
            if (connections.load() >= limits.maxConnections) {
                beast::error_code ignored;
                socket.close(ignored);
            } else {
                beast::error_code ignored;
                socket.set_option(tcp::no_delay(true), ignored);
                std::make_shared<Session>(std::move(socket), *this)->run();
            }
        }
        accept();
    });
}

void WebServer::Impl::heartbeat()
{
    heartbeatTimer.expires_after(limits.heartbeat);
    heartbeatTimer.async_wait([this](beast::error_code ec) {
        if (ec)
            return;
        // A line beginning with a colon is a comment in the event stream format: the browser
        // ignores it, but the bytes keep the connection from looking idle. Each ping also makes
        // broadcast() drop the streams that have closed, even when the directory doesn't change.
        broadcast(std::make_shared<const std::string>(": ping\n\n"));
        heartbeat();
    });
}

void WebServer::Impl::addStream(const std::shared_ptr<Session> &s)
{
    std::lock_guard lock(streamsLock);
    streams.push_back(s);
}

void WebServer::Impl::broadcast(std::shared_ptr<const std::string> event)
{
    // The list is copied under the lock and the events are posted outside it, so a session joining
    // on another thread waits only for the copy. The copied pointers keep each session alive until
    // its event is posted. All streams share one event string.
    std::vector<std::shared_ptr<Session>> alive;
    {
        std::lock_guard lock(streamsLock);
        std::erase_if(streams, [](const std::shared_ptr<Session> &s) { return s->closed(); });
        alive = streams;
    }
    for (auto &s : alive)
        s->event(event);
}

Answer WebServer::Impl::error(http::status status, const QString &message, bool json) const
{
    Answer a;
    a.status = status;
    if (json) {
        std::string body = "{\"error\":\"";
        WebText::appendJson(body, message.toStdString());
        body += "\"}";
        a.type = "application/json; charset=utf-8";
        a.body = std::make_shared<const std::string>(std::move(body));
    } else {
        const QString title = status == http::status::not_found ? WebTexts::NotFoundTitle : WebTexts::ErrorTitle;
        a.body = std::make_shared<const std::string>(pages.errorPage(title, message));
    }
    return a;
}

// Leaves the outputs as the caller set them when a parameter is missing, so defaults belong in the
// caller. An empty "offset=" or "limit=" counts as missing too. Outputs are to be used only when
// the returned message is empty.
QString WebServer::Impl::readQuery(std::string_view query, QString &text, int &offset, int *limit) const
{
    std::string raw;
    if (WebText::queryValue(query, "q", raw)) {
        // Checked on the raw bytes, because the conversion to QString would silently replace
        // broken sequences.
        if (!WebText::isUtf8(raw))
            return Say::BadRequest;
        text = QString::fromStdString(raw);
        // The desktop's box never holds what its cleaning rule takes out.
        ApplyCleaningRule(text);
        // Measured after cleaning, and in UTF-16 units rather than bytes: 45 Cyrillic letters pass
        // although they take 90 bytes in UTF-8.
        if (text.size() > MaxQueryLength)
            return Say::QueryTooLong;
    }
    if (WebText::queryValue(query, "offset", raw) && !raw.empty() && !parseNumber(raw, offset, 100000000))
        return Say::BadOffset;
    if (limit && WebText::queryValue(query, "limit", raw) && !raw.empty()
        && (!parseNumber(raw, *limit, MaxLimit) || *limit < 1))
        return Say::BadLimit;
    return {};
}

Answer WebServer::Impl::searchPage(std::string_view query) const
{
    QString text;
    int offset = 0;
    const QString problem = readQuery(query, text, offset, nullptr);
    const auto snap = snapshot.load();
    // A bad query gives 400 even when no snapshot is there yet; a good one gives 503 without a
    // snapshot and 200 with one. The page is built in all three cases, with a null snapshot in the
    // second.
    Answer a = html(problem.isEmpty() ? (snap ? http::status::ok : http::status::service_unavailable)
                                      : http::status::bad_request,
                    pages.searchPage(snap.get(), problem.isEmpty() ? text : QString(), offset, problem));
    return a;
}

Answer WebServer::Impl::apiSearch(std::string_view query) const
{
    const auto snap = snapshot.load();
    // Wraps a stored answer. The first blank line in it ends the headers, so the body starts four
    // bytes after that position.
    auto kept = [](std::shared_ptr<const std::string> wire) {
        Answer a;
        a.type = "application/json; charset=utf-8";
        a.bodyAt = wire->find("\r\n\r\n") + 4;
        a.body = std::move(wire);
        a.whole = true;
        return a;
    };
    // The same request again: the answer as it was written the first time.
    if (snap)
        if (auto wire = snap->answer(query))
            return kept(std::move(wire));
    QString text;
    int offset = 0, limit = DefaultLimit;
    const QString problem = readQuery(query, text, offset, &limit);
    if (!problem.isEmpty())
        return error(http::status::bad_request, problem, true);
    if (!snap)
        return error(http::status::service_unavailable, Say::NotReady, true);
    const std::string body = snap->searchJson(text, offset, limit);
    // Kept inside the snapshot it was made from, so publishing a new one leaves the old answers
    // behind without any clearing.
    return kept(snap->keep(query, wholeAnswer("application/json; charset=utf-8", body)));
}

Answer WebServer::Impl::record(std::string_view idText, bool json) const
{
    int id = 0;
    if (!parseNumber(idText, id, 2147483647))
        return error(http::status::not_found, Say::NoRecord, json);
    const auto snap = snapshot.load();
    if (!snap)
        return error(http::status::service_unavailable, Say::NotReady, json);
    // A row number has meaning only within the snapshot it came from, so the lookup and the
    // rendering below both use snap.
    const int row = snap->rowOfId(id);
    if (row < 0)
        return error(http::status::not_found, Say::NoRecord, json);
    if (!json)
        return html(http::status::ok, pages.recordPage(*snap, row));
    Answer a;
    a.type = "application/json; charset=utf-8";
    std::string body;
    snap->appendRecordJson(body, row);
    a.body = std::make_shared<const std::string>(std::move(body));
    return a;
}

// Routes by exact path or prefix after taking off basePath. With a base of "/b", the target
// "/b/record/12?x=1" splits into the path "/b/record/12" and the query "x=1", and record() gets
// "12". events is set only for /api/events and tells onHeader() to start a stream instead of
// sending the answer.
Answer WebServer::Impl::answer(const http::request<http::string_body> &req, bool &events) const
{
    const std::string_view target(req.target().data(), req.target().size());
    if (target.size() > TargetLimit) {
        Answer a = error(http::status::uri_too_long, Say::TooLong, false);
        a.close = true;
        return a;
    }
    const size_t mark = target.find('?');
    std::string_view path = target.substr(0, mark);
    const std::string_view query = mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
    if (!path.starts_with(basePath))
        return error(http::status::not_found, Say::NotFound, false);
    path.remove_prefix(basePath.size());
    // The base without its final slash is redirected to the form with it, so that relative links
    // on the page resolve below the base.
    if (path.empty()) {
        Answer a;
        a.status = http::status::moved_permanently;
        a.location = basePath + "/";
        a.body = std::make_shared<const std::string>();
        return a;
    }
    if (path == "/")
        return searchPage(query);
    if (path.starts_with("/record/"))
        return record(path.substr(8), false);
    if (path == "/api/search")
        return apiSearch(query);
    if (path.starts_with("/api/record/"))
        return record(path.substr(12), true);
    if (path == "/api/events") {
        events = true;
        Answer a;
        a.type = "text/event-stream; charset=utf-8";
        a.body = std::make_shared<const std::string>();
        return a;
    }
    auto asset = [](const std::shared_ptr<const std::string> &body, const char *type) {
        Answer a;
        a.type = type;
        a.body = body;
        // Unlike pages and JSON, which a browser has to revalidate, assets may be reused for 86400
        // seconds, one day, so a changed script or style can take that long to reach a browser.
        a.cache = "public, max-age=86400";
        return a;
    };
    if (path == "/static/app.css")
        return asset(css, "text/css; charset=utf-8");
    if (path == "/static/app.js")
        return asset(js, "text/javascript; charset=utf-8");
    if (path == "/static/icon.svg")
        return asset(icon, "image/svg+xml");
    return error(http::status::not_found, path.starts_with("/api/") ? Say::NotFound : Say::NotFound,
                 path.starts_with("/api/"));
}

WebServer::WebServer(const WebPages &pages, Assets assets, std::string basePath, Limits limits)
    : d(std::make_unique<Impl>(pages, std::move(assets), std::move(basePath), limits))
{
}

WebServer::~WebServer()
{
    stop();
}

bool WebServer::start(const QString &address, quint16 port, QString *error)
{
    beast::error_code ec;
    const auto ip = net::ip::make_address(address.toStdString(), ec);
    if (ec) {
        *error = QStringLiteral("not an address: %1").arg(address);
        return false;
    }
    const tcp::endpoint endpoint(ip, port);
    d->acceptor.open(endpoint.protocol(), ec);
    if (!ec)
        d->acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec)
        d->acceptor.bind(endpoint, ec);
    if (!ec)
        d->acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        *error = QString::fromStdString(ec.message());
        return false;
    }
    // Queued before any thread runs, so the acceptor, the timer and nextContext are not yet
    // shared; the handlers fire once the first context is running.
    d->accept();
    d->heartbeat();
    for (auto &context : d->contexts)
        d->threads.emplace_back([&context] {
            // Runs until stop(), also while no connection is open.
            auto busy = net::make_work_guard(*context);
            context->run();
        });
    return true;
}

quint16 WebServer::port() const
{
    beast::error_code ec;
    // The port really bound, which matters when start() was given 0. On an error, such as an
    // acceptor not yet open, the endpoint is empty and the result is 0.
    return d->acceptor.local_endpoint(ec).port();
}

void WebServer::stop()
{
    // No threads means not started or already stopped, so the destructor can call this after an
    // explicit stop(). It must not be called from a handler of the server, since a thread can't
    // join itself.
    if (d->threads.empty())
        return;
    for (auto &context : d->contexts)
        context->stop();
    for (auto &t : d->threads)
        t.join();
    d->threads.clear();
}

void WebServer::publish(std::shared_ptr<const WebSnapshot> snap)
{
    // Requests see the new snapshot from here on, before the streams hear of it, so a page that
    // asks again on the event gets the new data. A null snapshot puts the server back to answering
    // 503 and sends no event.
    const auto before = d->snapshot.exchange(snap);
    if (!snap)
        return;
    // What the open pages need to follow the change: the records as they are now,
    // the IDs of those gone, or only that everything was read again when so much
    // changed that a page had better ask again.
    std::string event = "id: " + std::to_string(snap->version()) + "\nevent: change\ndata: {\"version\":"
                        + std::to_string(snap->version()) + ",\"total\":" + std::to_string(snap->total());
    if (before) {
        const WebSnapshot::Difference diff = snap->differenceFrom(*before);
        // Nothing in the records differs: the new version is served, but the open pages are not
        // disturbed.
        if (diff.changedRows.empty() && diff.removedIds.empty())
            return;
        // Changed and removed records count together against MaxLimit: 150 changed and 50 removed
        // are listed one by one, while one more turns the event into a plain "reloaded".
        if (diff.changedRows.size() + diff.removedIds.size() <= size_t(MaxLimit)) {
            event += ",\"changed\":[";
            for (size_t i = 0; i < diff.changedRows.size(); ++i) {
                if (i)
                    event += ',';
                snap->appendRecordJson(event, diff.changedRows[i]);
            }
            event += "],\"removed\":[";
            for (size_t i = 0; i < diff.removedIds.size(); ++i) {
                if (i)
                    event += ',';
                event += std::to_string(diff.removedIds[i]);
            }
            event += ']';
        } else {
            event += ",\"reloaded\":true";
        }
    } else {
        // There was no snapshot to compare with, so the pages are told to ask again.
        event += ",\"reloaded\":true";
    }
    event += "}\n\n";
    d->broadcast(std::make_shared<const std::string>(std::move(event)));
}
