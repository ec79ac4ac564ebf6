// What a phone's user of vzweb waits for, over a directory of 32766 records on a
// throwaway cluster: a two-letter search under load (wrk, 64 connections, 10 s)
// beside Debian's nginx serving the very same answer as a static file, the 99th
// percentile of that run, an UPDATE until an open event stream has the changed
// record, vzweb's resident memory after the load, and the page's first load.

#include "BenchSupport.h"
#include "ServerWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>
#include <unistd.h>

using namespace BenchSupport;

namespace {

// The same number goes to makeDirectory(), so the searches run over a directory of this size.
constexpr int Records = 32766;
// Given both to vzweb as its thread count and to nginx as its worker count, and to wrk for its own
// threads, so that the two servers are compared at equal width.
constexpr int Threads = 4;
// Each repetition is one 10 s run on vzweb and one on nginx, so seven take about 140 s.
constexpr int LoadRepetitions = 7;
const char SearchTarget[] = "/api/search?q=%D0%98%D0%B2"; // «Ив»

// Binding to port 0 lets the system choose a free port. The listening socket closes on return,
// which leaves the port for the process that is then told to use it.
quint16 freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// One plain request; the whole answer, headers and all.
QByteArray fetch(quint16 port, const QByteArray &target)
{
    // "Connection: close" has the server end the connection after its answer, and that is what
    // stops the reading loop; a silent server stops it after 5 s. The last readAll() picks up
    // bytes that arrived together with the close. Without a connection the result is empty, which
    // no caller takes for a 200 answer.
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!s.waitForConnected(5000))
        return {};
    s.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray raw;
    while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(5000))
        raw += s.readAll();
    return raw + s.readAll();
}

// The body starts 4 bytes after the blank line's first "\r", as "\r\n\r\n" is 4 long. It is
// returned as transferred, with no decoding, and is empty when the headers never ended.
QByteArray bodyOf(const QByteArray &raw)
{
    const qsizetype at = raw.indexOf("\r\n\r\n");
    return at < 0 ? QByteArray() : raw.mid(at + 4);
}

// Tries for up to 20 s, 200 ms a try with 50 ms between tries. True means only that something
// accepts connections there; main() still has to ask vzweb until its directory has been read.
bool waitForPort(quint16 port)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000) {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (s.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// The outcome of one wrk run; the two figures count only when ok is set.
struct Load
{
    // The run's time divided by the requests answered over all 64 connections, not the time a
    // single request takes.
    double usPerRequest = 0;
    double p99Ms = 0;
    bool ok = false;
};

// wrk picks the unit by size: 850us becomes 0.85, 1.2s becomes 1200, and a value in ms stays as it
// is.
double toMs(const QString &value, const QString &unit)
{
    const double v = value.toDouble();
    return unit == QLatin1String("us") ? v / 1000 : unit == QLatin1String("s") ? v * 1000 : v;
}

Load runWrk(quint16 port, int seconds)
{
    QProcess wrk;
    // The search target is put in by the last arg(), because the %98 in it would count as a place
    // marker for an arg() after it.
    wrk.start(QStringLiteral("wrk"),
              {QStringLiteral("-t%1").arg(Threads), QStringLiteral("-c64"), QStringLiteral("-d%1s").arg(seconds),
               QStringLiteral("--latency"), QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(SearchTarget)});
    Load l;
    // wrk gets 30 s beyond its set duration. A wrk that could not start also ends up here, and the
    // caller sees ok still false.
    if (!wrk.waitForFinished(seconds * 1000 + 30000))
        return l;
    const QString out = QString::fromUtf8(wrk.readAllStandardOutput());
    static const QRegularExpression rate(QStringLiteral("Requests/sec:\\s+([0-9.]+)"));
    // The white space required before 99 keeps a share such as 68.99% in wrk's table of thread
    // figures from being taken for the percentile.
    static const QRegularExpression p99(QStringLiteral("\\s99%\\s+([0-9.]+)(us|ms|s)"));
    // wrk prints these words only when something went wrong. Such a run is dropped, since refused
    // or broken requests would be counted as answers.
    static const QRegularExpression errors(QStringLiteral("Non-2xx|Socket errors"));
    const auto r = rate.match(out), p = p99.match(out);
    if (!r.hasMatch() || !p.hasMatch() || errors.match(out).hasMatch()) {
        std::fprintf(stderr, "wrk said:\n%s\n", out.toUtf8().constData());
        return l;
    }
    // Requests per second turned into microseconds per request: 25000 a second give 40.
    l.usPerRequest = 1e6 / r.captured(1).toDouble();
    l.p99Ms = toMs(p.captured(1), p.captured(2));
    l.ok = true;
    return l;
}

// Debian's nginx with a configuration of its own in folder, serving body at
// the search's path.
class Nginx
{
public:
    // Writes the answer and the configuration, starts nginx and returns once its port accepts
    // connections. False means that a file could not be opened or the answer not written, or that
    // nginx did not come up.
    bool start(const QString &folder, const QByteArray &body, quint16 port)
    {
        // mkpath() makes folder itself on the way to its tmp subfolder, so the files below have a
        // place to go.
        QDir().mkpath(folder + QStringLiteral("/tmp"));
        QFile f(folder + QStringLiteral("/search.json"));
        if (!f.open(QIODevice::WriteOnly) || f.write(body) != body.size())
            return false;
        // Closed before nginx starts, so that the whole body is on disk and not in QFile's buffer.
        f.close();
        // Its workers run as nobody when started as root: they must read the file.
        for (QString d = folder; d.startsWith(QDir::tempPath()) && d.size() > QDir::tempPath().size();
             d = QFileInfo(d).path())
            QFile(d).setPermissions(QFile(d).permissions() | QFile::ExeOther | QFile::ReadOther);
        QFile(f.fileName()).setPermissions(QFile(f.fileName()).permissions() | QFile::ReadOther);
        // "daemon off" keeps nginx the direct child of m_process, so that the destructor's
        // terminate() reaches it. The huge keepalive_requests stops nginx from closing wrk's
        // connections after its usual number of requests, which would add reconnecting to the
        // floor. The location matches the path alone, so the query after "?" makes no difference.
        const QString conf =
            QStringLiteral("worker_processes %1;\npid %2/nginx.pid;\nerror_log %2/error.log;\ndaemon off;\n"
                           "events { worker_connections 1024; }\n"
                           "http {\n access_log off;\n sendfile on;\n tcp_nopush on;\n tcp_nodelay on;\n"
                           " keepalive_requests 100000000;\n"
                           " client_body_temp_path %2/tmp; proxy_temp_path %2/tmp; fastcgi_temp_path %2/tmp;\n"
                           " uwsgi_temp_path %2/tmp; scgi_temp_path %2/tmp;\n"
                           " server {\n  listen 127.0.0.1:%3;\n"
                           "  location = /api/search { default_type \"application/json; charset=utf-8\"; "
                           "alias %2/search.json; }\n }\n}\n")
                .arg(Threads)
                .arg(folder)
                .arg(port);
        QFile c(folder + QStringLiteral("/nginx.conf"));
        if (!c.open(QIODevice::WriteOnly))
            return false;
        c.write(conf.toUtf8());
        c.close();
        // On Debian /usr/sbin is often not in an ordinary user's PATH, so the full path is tried
        // first.
        const QString exe = QFile::exists(QStringLiteral("/usr/sbin/nginx")) ? QStringLiteral("/usr/sbin/nginx")
                                                                             : QStringLiteral("nginx");
        m_process.start(exe, {QStringLiteral("-c"), c.fileName(), QStringLiteral("-p"), folder});
        return m_process.waitForStarted(5000) && waitForPort(port);
    }
    ~Nginx()
    {
        // Ends nginx when the object leaves its scope, by force after 5 s. The last wait lets the
        // process be gone before QProcess is destroyed.
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};

// Resident memory as Linux reports it, in kB, divided by 1024: 51200 kB give 50. The result is -1
// when the process or its VmRSS line is not there.
double residentMbOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression rss(QStringLiteral("VmRSS:\\s+(\\d+) kB"));
    const auto m = rss.match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toDouble() / 1024 : -1;
}

} // namespace

int main()
{
    QCoreApplication::setApplicationName(QStringLiteral("bench_web"));
    app();
    // Checked before the cluster is started and filled, so that a machine without wrk fails at
    // once.
    if (QStandardPaths::findExecutable(QStringLiteral("wrk")).isEmpty()) {
        failed("web_search", "wrk (Debian package wrk) is needed");
        return finish();
    }
    PgCluster cluster;
    if (!cluster.start(true)) {
        failed("web_search", "no server: " + cluster.error().toStdString());
        return finish();
    }
    QString error;
    if (!ServerWindow::makeDirectory(cluster, QStringLiteral("vzdb"), Records, scratchFolder(), &error)) {
        failed("web_search", "the directory could not be put on the server: " + error.toStdString());
        return finish();
    }
    // vzweb connects with the reader's address; the editor's is for the client that makes the
    // changes further down.
    const QString reader = cluster.uri(QStringLiteral("vzdb"), QLatin1String(ServerWindow::Reader), true);
    const QString editor = cluster.uri(QStringLiteral("vzdb"), QLatin1String(ServerWindow::Editor), true);

    const quint16 port = freePort();
    QProcess web;
    // vzweb's own error messages appear among this program's, which helps when it does not start.
    web.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    web.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../vzweb"),
              {QStringLiteral("--directory"), reader, QStringLiteral("--listen"),
               QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--threads"), QString::number(Threads)});
    if (!web.waitForStarted(5000) || !waitForPort(port)) {
        failed("web_search", "vzweb did not start");
        return finish();
    }
    // The directory is read once the server answers; until then pages say so.
    QByteArray answer;
    QElapsedTimer ready;
    ready.start();
    // The assignment inside the condition keeps the last answer, so the one that ends the loop
    // with status 200 is the one whose body is used below. The wait is at most 30 s, with 100 ms
    // between requests.
    while (ready.elapsed() < 30000 && !(answer = fetch(port, SearchTarget)).startsWith("HTTP/1.1 200"))
        QThread::msleep(100);
    const QByteArray body = bodyOf(answer);
    std::fprintf(stderr, "the search answer: %lld bytes\n", static_cast<long long>(body.size()));

    if (wanted("web_search")) {
        const quint16 floorPort = freePort();
        // Lives to the end of this block, so nginx is stopped before the later figures are taken.
        Nginx nginx;
        // The floor is valid only if nginx gives byte for byte what vzweb gave, so its answer is
        // fetched and compared before any load.
        if (!nginx.start(scratchFolder() + QStringLiteral("/nginx"), body, floorPort)
            || bodyOf(fetch(floorPort, SearchTarget)) != body) {
            failed("web_search", "nginx did not serve the same answer");
        } else {
            runWrk(port, 2); // warm-up, not counted
            runWrk(floorPort, 2);
            Samples ours, floor, p99;
            bool ok = true;
            // The two servers take turns, so that a machine slowing down or speeding up during the
            // test touches both alike. The loop ends with the first failed run, and then no figure
            // is reported, whatever was collected.
            for (int i = 0; i < LoadRepetitions && ok; ++i) {
                const Load a = runWrk(port, 10), b = runWrk(floorPort, 10);
                ok = a.ok && b.ok;
                ours.ms.push_back(a.usPerRequest);
                floor.ms.push_back(b.usPerRequest);
                p99.ms.push_back(a.p99Ms);
            }
            if (!ok) {
                failed("web_search", "a wrk run failed");
            } else {
                // µs per request, though the line's other figures are in ms.
                timeFigure("web_search", ours, &floor);
                timeFigure("web_p99_ms", p99);
            }
        }
    }

    if (wanted("web_change_seen")) {
        // A connection apart from vzweb's, so the change reaches the stream by way of the server.
        ServerWindow::Client other(editor);
        QTcpSocket events;
        events.connectToHost(QStringLiteral("127.0.0.1"), port);
        events.waitForConnected(5000);
        // Sent without "Connection: close", as the answer is a stream that stays open through all
        // the rounds.
        events.write("GET /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QByteArray stream;
        // The first UPDATE has to wait until the stream is known to be open, which the hello event
        // shows.
        while (!stream.contains("event: hello") && events.waitForReadyRead(5000))
            stream += events.readAll();
        int round = 0;
        QByteArray text;
        bool seen = true;
        const Samples samples = measure(
            [&] {
                // A round that fails leaves seen false for good, as later rounds only combine with
                // it, so one lost change is enough to fail the figure.
                if (!other.exec("UPDATE zarne SET comment = $1 WHERE id = $2", {text, QByteArray("5")})) {
                    seen = false;
                    return;
                }
                // The record arrives as JSON, the text as it is (no markup in it).
                QElapsedTimer limit;
                limit.start();
                // The bytes are gathered, not looked at piece by piece, because a record may
                // arrive split over several reads. The wait for each one is short so that the 5 s
                // limit is noticed.
                while (!stream.contains(text) && limit.elapsed() < 5000) {
                    events.waitForReadyRead(50);
                    stream += events.readAll();
                }
                seen = seen && stream.contains(text);
            },
            [&] {
                // Every round has a new number in its text, so that an event arriving late from
                // round 1 cannot end round 2. Clearing the stream also keeps the search in it
                // short.
                stream.clear();
                text = QStringLiteral("Изменено, %1").arg(++round).toUtf8();
            });
        if (!seen)
            failed("web_change_seen", "the change did not reach the event stream");
        else
            timeFigure("web_change_seen", samples);
    }

    if (wanted("web_rss_mb")) {
        // What it holds once it has settled: freed memory goes back to the system
        // half a second after the last change.
        std::fprintf(stderr, "web_rss_mb right after the changes: %.1f\n", residentMbOf(web.processId()));
        QThread::msleep(1500);
        valueFigure("web_rss_mb", residentMbOf(web.processId()));
    }

    if (wanted("web_first_load_kb")) {
        // What a first visit transfers: the page, its style, its script and its icon.
        const QByteArray page = fetch(port, "/");
        // fetch() returns headers and body together, so both are counted here and for the assets.
        // Its request offers no compression.
        qint64 bytes = page.size();
        // Only double-quoted addresses under /static/ are followed; the address is the one
        // captured group.
        static const QRegularExpression asset(QStringLiteral("(?:href|src)=\"(/static/[^\"]+)\""));
        for (auto it = asset.globalMatch(QString::fromUtf8(bodyOf(page))); it.hasNext();)
            bytes += fetch(port, it.next().captured(1).toUtf8()).size();
        valueFigure("web_first_load_kb", double(bytes) / 1024);
    }

    // vzweb is ended here, while the cluster it is connected to still runs; the cluster goes only
    // when main() returns.
    web.terminate();
    if (!web.waitForFinished(10000))
        web.kill();
    web.waitForFinished(5000);
    return finish();
}
