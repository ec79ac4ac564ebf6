#pragma once

// The web server as its users run it: build/vzweb in a process of its own, and a
// plain HTTP/1.1 client over a socket that sends exactly the bytes a test gives,
// so that broken and oversized requests can be sent too.

#include "TestSupport.h"

#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>

class WebServerProcess
{
public:
    WebServerProcess() = default;
    ~WebServerProcess() { stop(); }
    WebServerProcess(const WebServerProcess &) = delete;
    WebServerProcess &operator=(const WebServerProcess &) = delete;

    static QString executable() { return TestSupport::buildDir() + QStringLiteral("/vzweb"); }

    // Starts vzweb --directory source on a free loopback port with the extra
    // arguments; false (with log() telling why) when it does not come up.
    bool start(const QString &source, const QStringList &extra = {})
    {
        stop();
        m_log.clear();
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(executable(), QStringList{QStringLiteral("--directory"), source, QStringLiteral("--listen"),
                                                  QStringLiteral("127.0.0.1:0")}
                                          + extra);
        if (!m_process.waitForStarted(5000))
            return false;
        static const QRegularExpression listening(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)"));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000) {
            m_process.waitForReadyRead(100);
            m_log += QString::fromUtf8(m_process.readAllStandardError());
            const auto m = listening.match(m_log);
            if (m.hasMatch()) {
                m_port = m.captured(1).toUShort();
                return true;
            }
            if (m_process.state() == QProcess::NotRunning)
                return false;
        }
        return false;
    }
    // Ends the server as systemd does (SIGTERM); its exit code, -1 when it had
    // to be killed or crashed (a sanitizer's report makes it non-zero too).
    int stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
            return -1;
        }
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    QString log()
    {
        m_log += QString::fromUtf8(m_process.readAllStandardError());
        return m_log;
    }
    quint16 port() const { return m_port; }
    QString url(const QString &path = QStringLiteral("/")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    QString m_log;
    quint16 m_port = 0;
};

namespace WebClient {

struct Reply
{
    int status = 0;                       // 0: no answer (the connection was closed)
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QByteArray header(const char *name) const { return headers.value(QByteArray(name).toLower()); }
};

inline Reply parse(const QByteArray &raw)
{
    Reply r;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return r;
    const QList<QByteArray> lines = raw.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    r.status = first.value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    r.body = raw.mid(end + 4);
    const QByteArray length = r.header("content-length");
    if (!length.isEmpty())
        r.body.truncate(length.toLongLong());
    return r;
}

// Sends raw bytes and reads until the server closes the connection (or timeoutMs).
inline QByteArray exchange(quint16 port, const QByteArray &request, int timeoutMs = 10000)
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!s.waitForConnected(5000))
        return {};
    s.write(request);
    s.flush();
    QByteArray raw;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs && s.state() == QAbstractSocket::ConnectedState) {
        s.waitForReadyRead(50);
        raw += s.readAll();
    }
    raw += s.readAll();
    return raw;
}

// One request with Connection: close.
inline Reply get(quint16 port, const QByteArray &target, const QByteArray &method = "GET",
                 const QByteArray &extraHeaders = {})
{
    return parse(exchange(port, method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders
                                    + "Connection: close\r\n\r\n"));
}

// A query value percent-encoded.
inline QByteArray q(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

} // namespace WebClient
