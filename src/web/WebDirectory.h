#pragma once

#include "data/DirectoryRows.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class DirectoryStore;

// Where vzweb's rows come from, and how they are kept current: a directory on a
// PostgreSQL server (read whole, then followed through its change notifications)
// or a directory file (read, then read again whenever the file is replaced or
// written; while a desktop program holds the file for itself the rows already
// read are kept and the reading is tried again). Every new state of the
// directory is handed on whole, as rows of its own.
class WebDirectory : public QObject
{
public:
    using RowsHandler = std::function<void(DirectoryRows &&rows)>;

    // A postgresql:// or postgres:// URI, or the name of a directory file.
    explicit WebDirectory(const QString &source, QObject *parent = nullptr);
    ~WebDirectory() override;

    static bool namesServer(const QString &source);
    // How often the file is looked at, and the first wait before connecting to a
    // server again (it doubles up to 30 s).
    void setIntervals(int pollMs, int retryMs);
    void onRows(RowsHandler handler) { m_handler = std::move(handler); }
    // Reads for the first time and starts following the changes. False with
    // error set for a source that cannot ever work (no such file).
    bool start(QString *error);

private:
    // --- a file ---
    void poll();
    void readFile();
    // --- a server ---
    void connectServer();
    void serverLost(const QString &why);
    void handOn(DirectoryRows rows);
    void say(const QString &line);

    QString m_source;
    bool m_server = false;
    RowsHandler m_handler;
    QTimer m_timer;
    int m_pollMs = 1000;
    int m_firstRetryMs = 1000;
    int m_retryMs = 1000;
    // The file as last read: device, inode, size and change time.
    struct Identity
    {
        quint64 device = 0, inode = 0;
        qint64 size = -1, mtime = 0, ctime = 0;
        bool operator==(const Identity &) const = default;
    };
    // The file `path` as it is now (a missing file: the default).
    static Identity identityOf(const QString &path);
    Identity m_read;
    bool m_retry = false;
    QString m_lastNote;
    std::unique_ptr<DirectoryStore> m_store;
};
