#pragma once

#include "DirectoryRows.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariantList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class QWidget;
class ServerConnection;
class ServerResult;

// The one recordset over table ZARNE and the reader of table OPTIONS: the program's
// only gateway to the database file. It keeps one exclusive connection to
// basePath + ".mdb" (an SQLite 3 file), opens one statement at a time and walks its
// result forwards, binds "SELECT *" results by position, refuses results of the
// wrong shape, counts records and writes single fields back.
//
// Errors of the database itself are raised as DataSourceError; refused shapes and a
// connection the user declined are reported by Open() returning false.
//
// The same recordset also works on a directory kept on a PostgreSQL server
// (setServer): then it reads the whole table into the rows in memory at once,
// answers the few statements the program opens with bound parameters, and keeps
// the rows current from the server's notifications.
class CvantorZARNESet
{
public:
    // The fields in the table's physical order.
    enum Field { NAME, KAFEDRA, FAK, WORK, ZVANIE, DATA_BORN, ADUCATION, TELEPHONE, ID, EMAIL, URL, COMMENT, PREDMET };
    static constexpr int FieldCount = 13;
    static constexpr int RecordLimit = 32767;
    static constexpr int MaxTextLength = 255;

    CvantorZARNESet();
    ~CvantorZARNESet();
    CvantorZARNESet(const CvantorZARNESet &) = delete;
    CvantorZARNESet &operator=(const CvantorZARNESet &) = delete;

    // Full path of the database file without ".mdb".
    QString basePath;
    // 1 binds the 13 ZARNE columns; any other value binds none (while OPTIONS is read).
    int bindingSwitch = 1;
    int fieldCount = FieldCount;
    // Condition added to the statement by Requery(); built by the program from
    // integers only, e.g. "ID = 5".
    QString filter;

    // --- connection ---
    bool IsConnectionOpen() const { return m_db != nullptr || m_serverOpen; }
    // Connects to basePath + ".mdb". When that file cannot be opened as a database,
    // asks the user for another file; false when the user declines. Raises
    // DataSourceError for a file that exists but cannot be used (locked, unreadable).
    // On a server: connects by the URI, reads the user's rights and listens for
    // changes; raises DataSourceError (why, never with a password) when it cannot.
    bool OpenConnection();
    void CloseConnection();
    // The database actually connected: its full path without ".mdb" (on a server:
    // basePath, which names no file then).
    QString GetDatabaseName() const;
    // The file actually connected.
    QString connectedFile() const { return m_file; }
    // Points the next connection at a file the user chose: basePath names it without
    // its ".mdb"; a file named otherwise is connected as it is, basePath then being
    // its whole name.
    void setDatabaseFile(const QString &file);
    // Owner of the file-choice dialog.
    void setDialogParent(QWidget *parent) { m_dialogParent = parent; }
    // The open connection is to the file a new connection would open now (the same
    // file, not one put in its place).
    bool IsConnectedToBasePath() const;

    // --- where the directory lives ---
    // A libpq connection URI (setting Options/databaseServer) puts the directory
    // on a PostgreSQL server; empty, the default: the file basePath + ".mdb" as
    // always. Takes effect at the next connection. In server mode the connection
    // is shared with other users (no exclusive lock), no file is ever asked for,
    // and reads are answered from the rows in memory, kept current by the
    // server's notifications (TakeServerChanges).
    void setServer(const QString &uri);
    const QString &server() const { return m_server; }
    bool isServer() const { return !m_server.isEmpty(); }
    // What the connected user may do, read when connecting (file: everything).
    struct Rights
    {
        bool edit = true;       // insert, update and delete rows of the directory
        bool ownsTables = true; // may replace the whole directory (updates)
    };
    Rights rights() const;
    // The directory in use for the caption: "user@host/database" for a server
    // (never a password), the connected file otherwise.
    QString displayName() const;
    // The server connection broke; every write raises DataSourceError until a
    // later OpenConnection() succeeds (LoadDirectory() and Open() connect again
    // by themselves, and read everything anew).
    bool connectionLost() const;
    // Connects to `uri` once and describes the outcome in the program's words
    // ("user@host/database" and the rights, or why not); for the settings dialog.
    static bool TestServer(const QString &uri, QString *description);

    // --- conditional writes: on a server, other users write too ---
    enum class WriteResult { Stored, NoRecord, ChangedMeanwhile };
    // As UpdateField, but stores only while the field still holds `expected`, the
    // text the user started from (an empty text matches an empty or NULL field).
    // On ChangedMeanwhile nothing is written and *storedNow gets the stored text.
    // In file mode nobody else writes: the condition is not checked.
    WriteResult UpdateFieldIf(int id, const QString &text, int gridColumn, const QString &expected,
                              QString *storedNow = nullptr);

    // --- live changes (server) ---
    // The socket on which the server's notifications arrive, -1 when there is
    // none; the GUI watches it for reading. It is readable also when this
    // connection's own statements brought notifications along, and stays the same
    // number across reconnections for the recordset's life.
    int notificationSocket() const;
    struct Changes
    {
        // Distinct records other users changed, inserted or deleted, as far as the
        // rows in memory changed with them (a record stored again unchanged is
        // not counted; while no rows are held, every record named is).
        int records = 0;
        bool reloaded = false; // the whole directory was read again (it was replaced)
    };
    // Reads what arrived on the socket and applies other users' changes to
    // directory() (this connection's own writes are already there). Raises
    // DataSourceError when the connection is lost.
    Changes TakeServerChanges();

    // --- the whole directory in memory ---
    enum class DirectoryState { Ready, NoConnection, WrongShape, OverLimit };
    // Makes directory() current: connects when needed and, unless the copy read
    // last is still exact, counts the records first (a table over the limit is
    // not read) and reads them all. `progress(done, total)` is told now and then.
    // Raises DataSourceError for errors of the database. On a server the copy is
    // kept exact by applying the notifications that wait; a reading is one COPY
    // that stops one record past the limit (its total is the server's estimate).
    DirectoryState LoadDirectory(const std::function<void(int done, int total)> &progress = {});
    DirectoryRows &directory() { return m_directory; }
    // VERSION and THANKS of the one row of OPTIONS, read by name as text. Raises
    // DataSourceError when the table or a column is missing.
    void ReadOptions(QString *version, QString *thanks);

    // --- grouped writes ---
    // Every write between begin and commit is stored together or, after a
    // rollback, not at all. Raises DataSourceError when the database refuses.
    void BeginTransaction();
    void CommitTransaction();
    void RollbackTransaction(); // never raises
    bool InTransaction() const { return m_inTransaction; }

    // --- the recordset ---
    // Opens a statement (empty: the 13 columns of ZARNE). '?' in the statement take
    // the params in order. Returns false when no connection could be made or the
    // result has the wrong number of columns (13 for ZARNE, 2 for OPTIONS).
    bool Open(const QString &statement = QString(), const QVariantList &params = {});
    bool IsOpen() const { return m_stmt != nullptr || m_serverCursor; }
    void Close();
    void Requery();

    bool IsEOF() const;
    bool IsBOF() const;
    void MoveFirst();
    void MoveNext();
    void MoveLast();

    // Counts the records from the current one forwards, stopping at 32767; -1 when
    // the recordset is not open. Leaves the cursor at the end.
    int CountRecords();
    // Writes text into the field shown in grid column `gridColumn` of the current
    // record, or of a new record when isNew; returns the record's ID (after an
    // insert, the new record's). A text over 255 characters is refused with
    // DataSourceError and nothing is stored.
    int WriteField(const QString &text, int gridColumn, bool isNew);
    // Writes text into the field shown in grid column `gridColumn` (2..13) of the
    // record `id`, as WriteField does for the current record, without reading the
    // record first: false, and nothing written, when there is no such record.
    // Connects when needed; raises DataSourceError as WriteField does, and when
    // no connection can be made.
    bool UpdateField(int id, const QString &text, int gridColumn);
    // Deletes the current record.
    void Delete();

    // Values of the current record.
    QString text(Field f) const;
    QByteArrayView utf8(Field f) const;
    int id() const;
    int columnCount() const;
    QString textByName(const char *column) const;

    // The field shown in a grid column (2..13), or -1.
    static int fieldForGridColumn(int gridColumn);
    static const char *columnName(Field f);

private:
    enum class FileState { Ok, Missing, NotADatabase };
    // Raise DataSourceError for a text too long to store and for a grid column
    // that shows no field.
    static void refuseOverLong(const QString &text);
    static int changeableField(int gridColumn);
    // The number of columns a result of the statement must have (-1: any): the
    // table's name is looked for after the statement's first character, as the
    // statements name it.
    static int expectedColumns(const QString &statement);
    FileState tryConnect(const QString &file);
    QString fileToConnect() const;
    void prepare(const QString &sql, const QVariantList &params);
    bool fetchNext();
    void moved();
    void finalize();
    QByteArrayView cell(int column) const;
    [[noreturn]] void raise(int rc, const QString &context) const;
    void exec(const char *sql);
    QString buildStatement() const;
    // Prepared statements are kept for the connection's life: the same few
    // statements run for every edited cell.
    sqlite3_stmt *statement(const QByteArray &sql);
    void release(sqlite3_stmt *stmt);
    void finalizeCached();
    // Raises DataSourceError when the connected file has been moved, deleted or
    // replaced: nothing may be written to a file nobody will read again.
    void checkFileInPlace(const QString &context) const;
    // Whether the columns of ZARNE store every value exactly as given, so that
    // the copy in memory can take a written value as it is.
    bool writesStoredAsGiven(sqlite3_stmt *rows);
    // Keeps the copy exact after a write, or drops it when the write changed
    // more than its one field (changesBefore: the connection's total before it).
    void fieldWritten(int id, int field, QByteArrayView value, long long changesBefore);

    // --- the server engine (ServerEngine.cpp) ---
    bool serverConnect();
    void serverDisconnect();
    // The connection broke: everything that depended on it is let go.
    void serverLost();
    ServerConnection &server(const QString &context);
    DirectoryState serverLoad(const std::function<void(int done, int total)> &progress);
    bool serverOpen();
    // The rows of a statement opened on the whole table are fetched only when
    // the cursor is first used: most callers open it only to write.
    void settle() const
    {
        if (m_cursorPending)
            fetchPendingRows();
    }
    void fetchPendingRows() const;
    void serverCursorRows(const ServerResult &result);
    int serverWriteField(const QString &text, int field, bool isNew);
    WriteResult serverUpdate(int id, const QString &text, int field, const QString *expected, QString *storedNow);
    void serverDelete();
    // Brings the records `ids` of the copy in memory up to date with the server.
    int serverRefresh(const std::vector<int> &ids);
    // Applies other users' notifications waiting on the connection.
    void serverAbsorb();
    void serverWritten(int id);
    // After a group that was not stored: the rows it wrote are read again as
    // they are stored now (or the copy is let go when that fails). Never raises.
    void restoreAfterRollback();
    bool cursorOpen() const { return m_stmt != nullptr || m_serverCursor; }

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_file;
    QString m_directFile; // a chosen file whose name does not end in ".mdb"
    QString m_statement;
    QVariantList m_params;
    bool m_eof = true;
    bool m_bof = true;
    // The rows read so far, kept so that the cursor can go back to the first
    // record without running the statement again (every loading counts first and
    // then fills).
    struct Rows
    {
        int columns = 0;
        QByteArray bytes;
        std::vector<quint32> start;
        std::vector<qint32> length; // -1: NULL
        std::vector<QByteArray> names; // of a server's columns
        int count = 0;
        bool complete = false;
        void clear();
    } m_rows;
    int m_pos = -1;
    std::array<std::optional<QByteArray>, FieldCount> m_written; // fields written to the current record
    QWidget *m_dialogParent = nullptr;
    DirectoryRows m_directory;
    int m_knownCount = -1; // records in ZARNE as last counted on this connection; -1: not known
    bool m_writesStoredAsGiven = false;
    bool m_inTransaction = false;
    quint64 m_fileDevice = 0, m_fileInode = 0;
    struct Cached
    {
        QByteArray sql;
        sqlite3_stmt *stmt = nullptr;
        bool inUse = false;
    };
    std::vector<Cached> m_cache;
    QString m_server;
    std::unique_ptr<ServerConnection> m_pg;
    bool m_serverOpen = false;
    // The server's OPTIONS as last read on this connection: a change to them
    // comes as a "reload", which lets them go.
    std::optional<std::pair<QString, QString>> m_serverOptions;
    bool m_lost = false;
    bool m_serverCursor = false;
    mutable bool m_cursorPending = false;
    QByteArray m_pendingSql;
    QString m_connectedServer;
    QString m_serverName;
    Rights m_rights{false, false};
    std::vector<int> m_writtenInTransaction;
    Changes m_changes; // applied since TakeServerChanges() last told them
};
