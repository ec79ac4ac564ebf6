// vzweb: the directory as a read-only web page and its JSON, for phones and any
// browser, over the same directory the desktop program shows.
#include "WebColumns.h"
#include "WebDirectory.h"
#include "WebPages.h"
#include "WebServer.h"
#include "WebSnapshot.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <thread>
#include <unistd.h>

namespace {

// The read end [0] is watched by the event loop and the write end [1] is used by the signal
// handler. Both are -1 until quitOnSignals() makes the pipe.
int signalPipe[2] = {-1, -1};

// A handler may call only async-signal-safe functions, and quitting a Qt application is not one of
// them. write() is, so the handler just sends a byte and leaves the rest to the event loop.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}

// Reads a whole file into memory. One that cannot be opened gives an empty string and no message.
std::string resource(const char *name)
{
    QFile f(QString::fromLatin1(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().toStdString();
}

void fail(const QString &text)
{
    std::fprintf(stderr, "vzweb: %s\n", text.toLocal8Bit().constData());
}

// Splits at the last colon, since an IPv6 address has colons of its own: "[::1]:8080" gives
// address "::1", its brackets removed, and port 8080. The address may already be overwritten when
// false is returned for a bad port.
bool parseListen(const QString &text, QString &address, quint16 &port)
{
    const int colon = int(text.lastIndexOf(QLatin1Char(':')));
    // Refuses both a missing colon (-1) and an empty address (0).
    if (colon <= 0)
        return false;
    address = text.left(colon);
    if (address.startsWith(QLatin1Char('[')) && address.endsWith(QLatin1Char(']')))
        address = address.mid(1, address.size() - 2);
    bool ok = false;
    const uint p = text.mid(colon + 1).toUInt(&ok);
    if (!ok || p > 65535)
        return false;
    port = quint16(p);
    return true;
}

// The limits of the server's work: threads, connections and how long a client
// may take; false, with the reason told, when one is out of range.
bool readLimits(const QCommandLineParser &parser, const QCommandLineOption &threadsOption,
                const QCommandLineOption &connectionsOption, const QCommandLineOption &timeoutOption,
                WebServer::Limits &limits)
{
    // hardware_concurrency() may return 0 when the count is unknown; the bounds turn that into 1
    // thread, and 16 cores into 4.
    limits.threads = int(qBound(1u, std::thread::hardware_concurrency(), 4u));
    bool ok = false;
    if (parser.isSet(threadsOption)) {
        limits.threads = parser.value(threadsOption).toInt(&ok);
        if (!ok || limits.threads < 1 || limits.threads > 256) {
            fail(QStringLiteral("--threads takes a number from 1 to 256"));
            return false;
        }
    }
    // No isSet() test is needed here or for the timeout, because both options carry a default
    // value that goes through the same checks.
    limits.maxConnections = parser.value(connectionsOption).toInt(&ok);
    if (!ok || limits.maxConnections < 1) {
        fail(QStringLiteral("--max-connections takes a positive number"));
        return false;
    }
    const double seconds = parser.value(timeoutOption).toDouble(&ok);
    if (!ok || seconds <= 0 || seconds > 3600) {
        fail(QStringLiteral("--timeout takes seconds, more than 0 and at most 3600"));
        return false;
    }
    // Converted to whole milliseconds: 2.5 seconds gives 2500 for requests and writes, and 7500
    // for idle connections.
    const auto ms = std::chrono::milliseconds(qint64(seconds * 1000));
    limits.requestTimeout = limits.writeTimeout = ms;
    limits.idleTimeout = 3 * ms;
    return true;
}

// The page's style, script and icon, and the tag that names their version.
WebServer::Assets loadAssets(std::string *tag)
{
    WebServer::Assets assets{resource(":/web/app.css"), resource(":/web/app.js"), resource(":/web/icon.svg")};
    // One hash runs over all three files, so a change in any of them gives a new tag. Its first 10
    // hex digits are kept.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(assets.css.data(), qsizetype(assets.css.size())));
    hash.addData(QByteArrayView(assets.js.data(), qsizetype(assets.js.size())));
    hash.addData(QByteArrayView(assets.icon.data(), qsizetype(assets.icon.size())));
    *tag = hash.result().toHex().left(10).toStdString();
    return assets;
}

// SIGTERM (systemd's stop) and SIGINT end the event loop, and with it the server.
void quitOnSignals(QCoreApplication &app)
{
    // The pipe must exist before the handlers are installed, or an early signal would write to
    // descriptor -1 and be lost.
    if (::pipe(signalPipe) != 0)
        return;
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    // Writing to a connection the client has closed would otherwise end the whole process;
    // ignored, the write returns an error instead.
    std::signal(SIGPIPE, SIG_IGN);
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
}

// What the command line asks for.
struct Settings
{
    // The listen text is kept as typed for the error message, beside the address and port parsed
    // from it.
    QString source;
    QString listen;
    QString address;
    quint16 port = 0;
    QString base;
    WebColumns columns;
    WebServer::Limits limits;
};

// Reads the options into `settings`; false, with the reason told, when one is wrong.
bool readOptions(const QCoreApplication &app, Settings &settings)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A read-only web page over the vantor ZARNE directory: search by the first letters of a "
                       "name, a page for each record, and the same as JSON."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption directoryOption(QStringLiteral("directory"),
                                             QStringLiteral("The directory: a postgresql:// URI or a directory file."),
                                             QStringLiteral("SOURCE"));
    const QCommandLineOption listenOption(QStringLiteral("listen"),
                                          QStringLiteral("Address and port to listen on (default 127.0.0.1:8080)."),
                                          QStringLiteral("ADDR:PORT"), QStringLiteral("127.0.0.1:8080"));
    const QCommandLineOption baseOption(QStringLiteral("base-path"),
                                        QStringLiteral("Path prefix of every page behind a reverse proxy (e.g. "
                                                       "/staff)."),
                                        QStringLiteral("PATH"));
    const QCommandLineOption columnsOption(
        QStringLiteral("columns"),
        QStringLiteral("The public fields, comma-separated, of: %1 (default: all but id).").arg(WebColumns::allKeys()),
        QStringLiteral("LIST"));
    const QCommandLineOption threadsOption(QStringLiteral("threads"),
                                           QStringLiteral("Threads answering requests (default: up to 4)."),
                                           QStringLiteral("N"));
    const QCommandLineOption connectionsOption(QStringLiteral("max-connections"),
                                               QStringLiteral("Most client connections at once (default 1024)."),
                                               QStringLiteral("N"), QStringLiteral("1024"));
    const QCommandLineOption timeoutOption(
        QStringLiteral("timeout"),
        QStringLiteral("Seconds a client has to send a request or take an answer; an idle connection is closed "
                       "after three times as long (default 10)."),
        QStringLiteral("SECONDS"), QStringLiteral("10"));
    parser.addOptions(
        {directoryOption, listenOption, baseOption, columnsOption, threadsOption, connectionsOption, timeoutOption});
    // process() ends the program itself for --help, --version and unknown options, so the code
    // below sees only a line that parsed.
    parser.process(app);

    if (!parser.isSet(directoryOption)) {
        fail(QStringLiteral("--directory SOURCE is required"));
        return false;
    }
    settings.source = parser.value(directoryOption);
    settings.listen = parser.value(listenOption);
    if (!parseListen(settings.listen, settings.address, settings.port)) {
        fail(QStringLiteral("--listen takes ADDR:PORT, e.g. 127.0.0.1:8080"));
        return false;
    }
    settings.base = parser.value(baseOption);
    // "/staff/" becomes "/staff" and "/" becomes empty, so that paths can be appended without a
    // double slash. The pattern below accepts the empty base, but not "staff" or "/a//b".
    while (settings.base.endsWith(QLatin1Char('/')))
        settings.base.chop(1);
    static const QRegularExpression pathPattern(QStringLiteral("^(/[A-Za-z0-9._~-]+)*$"));
    if (!pathPattern.match(settings.base).hasMatch()) {
        fail(QStringLiteral("--base-path takes a path such as /staff (letters, digits, . _ ~ - and /)"));
        return false;
    }
    QString error;
    // Without --columns the default-constructed set stays in force.
    if (parser.isSet(columnsOption) && !settings.columns.parse(parser.value(columnsOption), &error)) {
        fail(QStringLiteral("--columns: %1").arg(error));
        return false;
    }
    return readLimits(parser, threadsOption, connectionsOption, timeoutOption, settings.limits);
}

} // namespace

// Returns 2 for a wrong command line, 1 when the directory or the server cannot start, and
// otherwise the event loop's own code.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vzweb"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
    Settings settings;
    if (!readOptions(app, settings))
        return 2;

    std::string tag;
    WebServer::Assets assets = loadAssets(&tag);
    // Joins the keys of the chosen columns with commas, in the order columns() gives them.
    std::string keys;
    for (const WebColumns::Column &c : settings.columns.columns())
        keys += (keys.empty() ? "" : ",") + std::string(c.key);
    const std::string base = settings.base.toStdString();
    const WebPages pages(base, tag, keys);
    WebServer server(pages, std::move(assets), base, settings.limits);
    WebDirectory directory(settings.source);
    quint64 version = 0;
    // The rows read and the snapshots let go are handed back to the system a
    // moment after a change (not during it: trimming holds the allocator's locks,
    // which the request threads need): the server lives long and its memory
    // should be what it holds.
    QTimer trim;
    // start() on a running timer begins the wait again, so several changes less than 500 ms apart
    // lead to a single trim after the last.
    trim.setSingleShot(true);
    trim.setInterval(500);
    QObject::connect(&trim, &QTimer::timeout, [] { malloc_trim(0); });
    // Registered before directory.start(), so that rows have a receiver from the beginning. Each
    // set of rows becomes a new const snapshot with the next version number, the first being 1.
    // The lambda holds references to locals of main(), which live until it returns.
    directory.onRows([&](DirectoryRows &&rows) {
        server.publish(std::make_shared<const WebSnapshot>(std::move(rows), ++version, settings.columns));
        trim.start();
    });
    QString error;
    // The directory starts first: if that fails, the program ends without having opened a port.
    if (!directory.start(&error)) {
        fail(error);
        return 1;
    }
    if (!server.start(settings.address, settings.port, &error)) {
        fail(QStringLiteral("cannot listen on %1: %2").arg(settings.listen, error));
        return 1;
    }
    // Prints the port the server reports, not the one asked for, as the two can differ when port 0
    // leaves the choice to the system.
    std::fprintf(stderr, "vzweb: listening on http://%s:%u%s/\n", settings.address.toLocal8Bit().constData(),
                 unsigned(server.port()), settings.base.toLocal8Bit().constData());
    std::fflush(stderr);
    // Until this call SIGTERM and SIGINT keep their default effect and end the process at once;
    // from here on they make exec() return.
    quitOnSignals(app);
    const int rc = app.exec();
    // Stops the server while the pages, the directory and the other locals still exist; they are
    // destroyed only when main() returns.
    server.stop();
    return rc;
}
