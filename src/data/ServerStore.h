#pragma once

#include "DirectoryStore.h"

#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QSocketNotifier;
class ServerConnection;
class ServerResult;

// The directory kept on a PostgreSQL server (tables zarne and options), shared
// with other users. The whole table is read into memory at once by COPY and kept
// current by the notifications the server's trigger sends on channel vz_changes
// for every change; writes are conditional, so that another user's change is
// reported, never overwritten. No password is ever stored or shown: the address
// as given goes to libpq, and what the program shows is "user@host/database".
class ServerStore : public DirectoryStore
{
    Q_OBJECT
public:
    // `uri`: a libpq connection URI, as the setting Options/databaseServer holds it.
    explicit ServerStore(const QString &uri, QObject *parent = nullptr);
    ~ServerStore() override;

    const QString &uri() const { return m_uri; }

    // Connects to `uri` once and describes the outcome in the program's words
    // ("user@host/database" and the rights, or why not); for the settings dialog.
    static bool testServer(const QString &uri, QString *description);

    bool connectStore() override;
    void disconnectStore() override;
    bool isConnected() const override { return m_open; }
    bool connectionLost() const override { return m_lost; }
    QString displayName() const override { return m_name; }
    Rights rights() const override { return m_open ? m_rights : Rights{false, false}; }
    bool sharedWithOthers() const override { return true; }

    LoadState loadDirectory(const std::function<void(int done, int total)> &progress = {}) override;
    DirectoryRows &directory() override { return m_directory; }
    DirectoryRows::Batch matchingRows(const DirectoryQuery &query, int limit, bool *connected) override;
    void readOptions(QString *version, QString *thanks) override;

    WriteResult updateField(int id, int gridColumn, const QString &text, const QString &expected) override;
    int insertRecord(int gridColumn, const QString &text) override;
    Outcome deleteRecord(int id) override;
    void beginGroup() override;
    void commitGroup() override;
    void rollbackGroup() override;
    bool inGroup() const override { return m_inGroup; }

    void takeOthersChanges() override;

    bool writeCopy(const QString &file, QString *error) override;
    bool replaceFrom(const QString &file, QString *error) override;

    // The socket on which the server's notifications arrive, -1 while there is
    // no connection; it stays the same number across reconnections.
    int notificationSocket() const;

private:
    // The connection broke: everything that depended on it is let go.
    void lost();
    ServerConnection &server(const QString &context);
    LoadState readAll(const std::function<void(int done, int total)> &progress);
    WriteResult conditionalUpdate(int id, const QString &text, int field, const QString *expected);
    void written(int id);
    // Brings the records `ids` of the copy in memory up to date with the server.
    int refresh(const std::vector<int> &ids);
    // Applies other users' notifications waiting on the connection.
    void absorb();
    // After a group that was not stored: the rows it wrote are read again as
    // they are stored now (or the copy is let go when that fails). Never raises.
    void restoreAfterRollback();
    void watchSocket();

    QString m_uri;
    std::unique_ptr<ServerConnection> m_pg;
    QSocketNotifier *m_notifier = nullptr;
    DirectoryRows m_directory;
    bool m_open = false;
    bool m_lost = false;
    bool m_inGroup = false;
    QString m_name;
    Rights m_rights{false, false};
    // The options as last read on this connection: a change to them comes as a
    // "reload", which lets them go.
    std::optional<std::pair<QString, QString>> m_options;
    std::vector<int> m_writtenInGroup;
    // Applied since othersChanged last told them.
    OtherChanges m_changes;
};
