#pragma once

// Fixtures of the online-update tests: a loopback HTTP server serving canned
// responses, zip archives built with minizip, a main view whose "show all" loads
// the directory the way the real view's loading does, and the author's site
// address in the settings file.

#include "StoreAccess.h"
#include "StoredSettings.h"
#include "TestSupport.h"
#include "core/CvantorZARNEDoc.h"
#include "core/ProgramSession.h"
#include "data/CvantorZARNESet.h"
#include "data/DataSourceError.h"
#include "resources/CommandIds.h"
#include "view/CvantorZARNEView.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QNetworkInterface>
#include <QPointer>
#include <QRandomGenerator>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <functional>
#include <minizip/zip.h>
#include <zlib.h>

namespace UpdateTest {

// ---------------------------------------------------------------- HTTP server

struct Response
{
    int status = 200;
    QByteArray reason = "OK";
    QByteArray body;
    bool contentLength = true;
    // Close the connection after this many body bytes (-1: send everything).
    qint64 dropAfter = -1;
    // Stop after this many body bytes until release() (-1: do not hold).
    qint64 holdAfter = -1;
    // A Location header (redirects).
    QByteArray location;
    // Declare this length instead of the body's (-1: the body's).
    qint64 declaredLength = -1;
    // After the body, keep sending filler for as long as the client reads.
    bool endless = false;
};

class HttpServer
{
public:
    explicit HttpServer(const QHostAddress &address = QHostAddress::LocalHost)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
        if (!m_server.listen(address, 0))
            qFatal("HttpServer: cannot listen");
    }

    quint16 port() const { return m_server.serverPort(); }
    QString base(const QString &host = QStringLiteral("127.0.0.1")) const
    {
        return QStringLiteral("http://%1:%2").arg(host).arg(port());
    }
    QString url(const QString &path) const { return base() + path; }

    void serve(const QString &path, const Response &response) { m_routes[path] = response; }
    void clearRoutes()
    {
        m_routes.clear();
        m_root.clear();
    }
    // Serves the files of a folder as a site: "/a/" is "a/index.html".
    void serveDirectory(const QString &root) { m_root = root; }

    int requests(const QString &path) const { return m_counts.value(path); }
    int totalRequests() const
    {
        int n = 0;
        for (int c : m_counts)
            n += c;
        return n;
    }
    void resetCounts() { m_counts.clear(); }

    // A held response waits here until released.
    bool holding() const { return !m_held.isEmpty(); }
    // True once the client of a held response has gone away.
    bool heldClientGone() const { return m_heldGone; }
    void release()
    {
        const auto held = std::exchange(m_held, {});
        for (const auto &h : held) {
            if (h.socket) {
                h.socket->write(h.rest);
                h.socket->disconnectFromHost();
            }
        }
    }

private:
    struct Held
    {
        QPointer<QTcpSocket> socket;
        QByteArray rest;
    };

    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            auto *buffer = new QByteArray;
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, buffer] {
                delete buffer;
                for (const auto &h : std::as_const(m_held))
                    if (h.socket == socket)
                        m_heldGone = true;
                socket->deleteLater();
            });
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                if (!buffer->contains("\r\n\r\n") || buffer->isEmpty())
                    return;
                const QList<QByteArray> line = buffer->left(buffer->indexOf("\r\n")).split(' ');
                buffer->clear();
                const QString path = line.size() > 1 ? QString::fromLatin1(line[1]) : QString();
                respond(socket, path);
            });
        }
    }

    void respond(QTcpSocket *socket, const QString &path)
    {
        ++m_counts[path];
        Response r;
        QString file;
        if (!m_root.isEmpty() && !path.contains(QLatin1String("..")))
            file = m_root + (path.endsWith(QLatin1Char('/')) ? path + QStringLiteral("index.html") : path);
        if (m_routes.contains(path))
            r = m_routes.value(path);
        else if (!file.isEmpty() && QFileInfo(file).isFile()) {
            QFile f(file);
            f.open(QIODevice::ReadOnly);
            r.body = f.readAll();
        } else {
            r.status = 404;
            r.reason = "Not Found";
            r.body = "<html>not here</html>";
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + r.reason + "\r\n";
        head += "Content-Type: application/octet-stream\r\nConnection: close\r\n";
        if (!r.location.isEmpty())
            head += "Location: " + r.location + "\r\n";
        if (r.contentLength)
            head += "Content-Length: " + QByteArray::number(r.declaredLength >= 0 ? r.declaredLength : r.body.size())
                    + "\r\n";
        head += "\r\n";
        socket->write(head);
        if (r.endless) {
            socket->write(r.body);
            // More whenever the client has taken what was sent, until it hangs up.
            const QByteArray filler(64 * 1024, 'x');
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, filler] {
                if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < filler.size())
                    socket->write(filler);
            });
            m_heldGone = false;
            m_held.append({socket, QByteArray()});
        } else if (r.dropAfter >= 0) {
            socket->write(r.body.left(r.dropAfter));
            socket->disconnectFromHost();
        } else if (r.holdAfter >= 0) {
            socket->write(r.body.left(r.holdAfter));
            m_heldGone = false;
            m_held.append({socket, r.body.mid(r.holdAfter)});
        } else {
            socket->write(r.body);
            socket->disconnectFromHost();
        }
    }

    QTcpServer m_server;
    QString m_root;
    QHash<QString, Response> m_routes;
    QHash<QString, int> m_counts;
    QList<Held> m_held;
    bool m_heldGone = false;
};

inline const QString PagePath = QStringLiteral("/programs/vantor_ZARNE/");

// A page with the four hidden fields, among ordinary markup.
inline QByteArray updatePage(const QByteArray &prog, const QByteArray &base, const QByteArray &count,
                             const QByteArray &file)
{
    return "<html><head><title>vantor ZARNE</title></head><body>\n<form>\n"
           "<input type=\"hidden\" name=\"ProgVersion\" value=\""
           + prog
           + "\">\n"
             "<p>Справочник</p>\n"
             "<input type=\"hidden\" name=\"BaseVersion\" value=\""
           + base
           + "\">\n"
             "<input type=\"hidden\" name=\"nCount\" value=\""
           + count
           + "\">\n"
             "<input type=\"hidden\" name=\"file\" value=\""
           + file
           + "\">\n"
             "</form></body></html>\n";
}

// The author's site in the settings file.
inline void setSite(const QString &address)
{
    StoredSettings::setAuthorSite(address);
}

// The settings file of a run of the program that is about its update: the
// defaults without the reminder, `change` applied, and the author's site.
inline void storeUpdateSettings(const QString &site, const std::function<void(SettingsRecord &)> &change = {})
{
    TestSupport::removeSettings();
    StoredSettings::storeSettings([&](SettingsRecord &r) {
        r.hideReminder = 1;
        if (change)
            change(r);
    });
    setSite(site);
}

// The questions of a check that found something, as "caption|text".
inline QString programQuestion(const char *remote)
{
    return QStringLiteral("Найдено обновление программы|Вышла новая версия программы vantor ZARNE: %1\n"
                          "Данная версия: 1.00\n\nПерейти на веб-страницу программы?")
        .arg(QLatin1String(remote));
}

inline QString baseQuestion(const QString &version, int count)
{
    return QStringLiteral("Найдено обновление базы данных|Найден новый файл базы данных:\nверсия: %1\n"
                          "число записей: %2\n\nЗагрузить этот файл?")
        .arg(version)
        .arg(count);
}

// ---------------------------------------------------------------- zip archives

struct ZipItem
{
    QByteArray name;
    QByteArray data;
    // Declare this uncompressed size instead of the real one (stored raw).
    qint64 declaredSize = -1;
};

inline quint32 crc32Of(const QByteArray &data)
{
    return quint32(::crc32(0L, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
}

inline QByteArray makeZip(const QList<ZipItem> &items)
{
    QTemporaryFile tmp;
    tmp.open();
    const QByteArray path = QFile::encodeName(tmp.fileName());
    tmp.close();
    zipFile zf = zipOpen64(path.constData(), APPEND_STATUS_CREATE);
    if (!zf)
        qFatal("makeZip: cannot create");
    for (const ZipItem &item : items) {
        zip_fileinfo info{};
        if (item.declaredSize < 0) {
            zipOpenNewFileInZip64(zf, item.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 0);
            zipWriteInFileInZip(zf, item.data.constData(), unsigned(item.data.size()));
            zipCloseFileInZip(zf);
        } else {
            zipOpenNewFileInZip2_64(zf, item.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1, 1);
            zipWriteInFileInZip(zf, item.data.constData(), unsigned(item.data.size()));
            zipCloseFileInZipRaw64(zf, ZPOS64_T(item.declaredSize), crc32Of(item.data));
        }
    }
    zipClose(zf, nullptr);
    QFile f(tmp.fileName());
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline QByteArray sha(const QString &path)
{
    return QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha256).toHex();
}

// A generated directory database, as bytes.
inline QByteArray databaseBytes(int records, const QString &version)
{
    const QString path = TestSupport::root() + QStringLiteral("/db-%1.mdb").arg(QRandomGenerator::global()->generate());
    TestSupport::makeDatabase(path, records, version);
    QByteArray bytes = fileBytes(path);
    QFile::remove(path);
    return bytes;
}

// The program page offering a generated database of `records` records with this
// version, and that database's archive at /base.zip.
inline void serveDatabaseUpdate(HttpServer &server, int records, const QString &version)
{
    Response page;
    page.body = updatePage("1.0", version.toUtf8(), QByteArray::number(records),
                           server.url(QStringLiteral("/base.zip")).toUtf8());
    server.serve(PagePath, page);
    Response zip;
    zip.body = makeZip({{"vzdb.mdb", databaseBytes(records, version)}});
    server.serve(QStringLiteral("/base.zip"), zip);
}

// ---------------------------------------------------------------- main view

// The main view, with "show all" loading the directory as the real view's loading
// does: reconnect, count the records, read the version.
class TestView : public CvantorZARNEView
{
public:
    TestView(ProgramSession &session, CvantorZARNEDoc *doc)
        : CvantorZARNEView(session, doc, nullptr, nullptr)
        , m_doc(doc)
    {
        session.setOwnerWindow(this);
        session.store = &doc->store();
    }
    ~TestView() override
    {
        if (session().store == &m_doc->store())
            session().store = nullptr;
    }

    std::function<void()> onShowAll;
    int showAllCount = 0;

    bool OnCommand(int id) override
    {
        if (id != Cmd::ShowAll)
            return false;
        ++showAllCount;
        if (onShowAll)
            onShowAll();
        auto &st = session();
        CvantorZARNESet &rs = fileStore(m_doc->store());
        st.setDatabaseReady(0);
        st.setTotalRecordCount(-1);
        st.setLocalBaseVersion(QString());
        try {
            rs.CloseConnection();
            if (!rs.Open(QStringLiteral("SELECT * FROM ZARNE")))
                return true;
            st.setTotalRecordCount(rs.CountRecords());
            rs.Close();
            rs.bindingSwitch = 2;
            if (rs.Open(QStringLiteral("SELECT * FROM OPTIONS")) && !rs.IsEOF())
                st.setLocalBaseVersion(rs.textByName("VERSION"));
            rs.bindingSwitch = 1;
            rs.Close();
            st.setDatabaseReady(1);
        } catch (const DataSourceError &) {
            rs.bindingSwitch = 1;
        }
        return true;
    }

private:
    CvantorZARNEDoc *m_doc;
};

// The files of a folder, recursively, relative to it (hidden ones too).
inline QStringList listFiles(const QString &folder)
{
    QStringList out;
    QDir dir(folder);
    const auto entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QFileInfo &fi : entries) {
        if (fi.isDir() && !fi.isSymLink()) {
            const QStringList inner = listFiles(fi.absoluteFilePath());
            out << fi.fileName() + QLatin1Char('/');
            for (const QString &s : inner)
                out << fi.fileName() + QLatin1Char('/') + s;
        } else {
            out << fi.fileName();
        }
    }
    return out;
}

// A non-loopback address of this machine, or empty.
inline QString nonLoopbackAddress()
{
    const auto all = QNetworkInterface::allAddresses();
    for (const QHostAddress &a : all)
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && !a.isLinkLocal())
            return a.toString();
    return {};
}

} // namespace UpdateTest
