#pragma once

#include "DirectoryStore.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariantList>
#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The directory kept in a database file: the recordset over table ZARNE and the
// reader of table OPTIONS, the program's only gateway to the file. It keeps one
// exclusive connection to basePath + ".mdb" (an SQLite 3 file), opens one
// statement at a time and walks its result forwards, binds "SELECT *" results by
// position, refuses results of the wrong shape, counts records and writes single
// fields back. Nobody else writes while the connection holds the file, so the
// rows in memory stay exact and conditional writes need no condition.
//
// Errors of the database itself are raised as DataSourceError; refused shapes and a
// connection the user declined are reported by Open() returning false.
class CvantorZARNESet : public DirectoryStore
{
    Q_OBJECT
public:
    CvantorZARNESet();
    ~CvantorZARNESet() override;
    CvantorZARNESet(const CvantorZARNESet &) = delete;
    CvantorZARNESet &operator=(const CvantorZARNESet &) = delete;

    // Full path of the database file without ".mdb".
    QString basePath;
    // 1 binds the 13 ZARNE columns; any other value binds none (while OPTIONS is read).
    int bindingSwitch = 1;
    int fieldCount = FieldCount;
    // Condition added to the statement by Requery(); built from integers only,
    // e.g. "ID = 5".
    QString filter;

    // --- the store ---
    bool connectStore() override { return OpenConnection(); }
    void beginFirstRead() override;
    void disconnectStore() override { CloseConnection(); }
    bool isConnected() const override { return m_db != nullptr; }
    QString displayName() const override { return connectedFile(); }
    LoadState loadDirectory(const std::function<void(int done, int total)> &progress = {}) override;
    DirectoryRows &directory() override { return m_directory; }
    DirectoryRows::Batch matchingRows(const DirectoryQuery &query, int limit, bool *connected) override;
    void readOptions(QString *version, QString *thanks) override { ReadOptions(version, thanks); }
    WriteResult updateField(int id, int gridColumn, const QString &text, const QString &expected) override;
    int insertRecord(int gridColumn, const QString &text) override;
    Outcome deleteRecord(int id) override;
    void beginGroup() override;
    Rights rights() const override;
    void commitGroup() override { CommitTransaction(); }
    void rollbackGroup() override { RollbackTransaction(); }
    bool inGroup() const override { return m_inTransaction; }
    void setDatabaseFile(const QString &file) override;
    QString substituteFile() const override;
    QString requestedFile() const override { return basePath + QStringLiteral(".mdb"); }
    void adoptSubstitute() override { basePath = GetDatabaseName(); }
    QString replaceableFile() const override;

    // --- connection ---
    bool IsConnectionOpen() const { return m_db != nullptr; }
    // Connects to basePath + ".mdb". When that file cannot be opened as a database,
    // asks the file chooser for another file; false when the user declines. Raises
    // DataSourceError for a file that exists but cannot be used (locked, unreadable).
    bool OpenConnection();
    void CloseConnection();
    // The database actually connected: its full path without ".mdb".
    QString GetDatabaseName() const;
    // The file actually connected.
    QString connectedFile() const { return m_file; }
    // The open connection is to the file a new connection would open now (the same
    // file, not one put in its place).
    bool IsConnectedToBasePath() const;

    // As LoadDirectory in the store's terms.
    LoadState LoadDirectory(const std::function<void(int done, int total)> &progress = {})
    {
        return loadDirectory(progress);
    }
    // VERSION and THANKS of the one row of OPTIONS, read by name as text. Raises
    // DataSourceError when the table, a column or the row is missing; the
    // directory is then read-only until the options of a file are read.
    void ReadOptions(QString *version, QString *thanks);

    // --- grouped writes ---
    void BeginTransaction();
    void CommitTransaction();
    void RollbackTransaction(); // never raises
    bool InTransaction() const { return m_inTransaction; }

    // --- the recordset ---
    // Opens a statement (empty: the 13 columns of ZARNE). '?' in the statement take
    // the params in order. Returns false when no connection could be made or the
    // result has the wrong number of columns (13 for ZARNE, 2 for OPTIONS).
    bool Open(const QString &statement = QString(), const QVariantList &params = {});
    bool IsOpen() const { return m_stmt != nullptr; }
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

private:
    struct FirstReadTag
    {
    };
    // A set of its own for the first read: nothing of the program's folder is set.
    explicit CvantorZARNESet(FirstReadTag) {}
    // Waits for the first read, and takes its connection and rows over when they
    // are of the file a connection would open now, still in place; closes them
    // otherwise. With `raise`, a file the first read found held by another
    // program raises what it raised there.
    void settleFirstRead(bool raise);
    enum class FileState { Ok, Missing, NotADatabase };
    // Raise DataSourceError for a text too long to store and for a grid column
    // that shows no field.
    static void refuseOverLong(const QString &text);
    static int changeableField(int gridColumn);
    // The number of columns a result of the statement must have (-1: any): the
    // table's name is looked for after the statement's first character, as the
    // statements name it.
    static int expectedColumns(const QString &statement);
    FileState tryConnect(const QString &file, int attempt = 0);
    LoadState readDirectory(const std::function<void(int done, int total)> &progress);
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

    bool cursorOpen() const { return m_stmt != nullptr; }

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
        int count = 0;
        bool complete = false;
        void clear();
    } m_rows;
    int m_pos = -1;
    std::array<std::optional<QByteArray>, FieldCount> m_written; // fields written to the current record
    DirectoryRows m_directory;
    int m_knownCount = -1; // records in ZARNE as last counted on this connection; -1: not known
    bool m_writesStoredAsGiven = false;
    bool m_inTransaction = false;
    // The last reading of OPTIONS failed: the loading said so, and the label
    // says there is no link to the database, so nothing is written.
    bool m_optionsUnread = false;
    void refuseWhileOptionsUnread() const;
    quint64 m_fileDevice = 0, m_fileInode = 0;
    struct Cached
    {
        QByteArray sql;
        sqlite3_stmt *stmt = nullptr;
        bool inUse = false;
    };
    std::vector<Cached> m_cache;
    // The first read while it runs: the set it fills is touched by nobody else
    // until the thread has been joined.
    std::unique_ptr<CvantorZARNESet> m_firstRead;
    std::thread m_firstReadThread;
    std::exception_ptr m_firstReadError; // in the first read's own set
};
