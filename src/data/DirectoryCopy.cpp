/*
 * Copies a whole directory, both ZARNE and OPTIONS, between SQLite files and PostgreSQL servers in
 * any combination. The source is read completely into memory and checked before the target is
 * opened, so a source that is refused leaves the target untouched. Readers and writers meet only
 * in Directory, which holds each value as UTF-8 text or NULL, so neither side knows what the other
 * is. The target is filled inside one transaction, and a new file also gets its real name only
 * after the commit.
 */
#include "DirectoryCopy.h"

#include "CvantorZARNESet.h"
#include "LibPq.h"
#include "Schema.h"
#include "ServerConnection.h"
#include "ServerSchema.h"
#include "Sqlite.h"
#include "resources/CopyTexts.h"
#include "resources/ServerDataTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <climits>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <vector>

namespace DirectoryCopy {
namespace {

// Used as an index into Schema::ZarneColumns and into the rows read by it, so that list and the
// CvantorZARNESet columns must keep the same order.
constexpr int IdColumn = CvantorZARNESet::ID;
// Rows for the server gather until the buffer holds this many bytes, which spares a libpq call for
// each row.
constexpr qsizetype CopyChunk = 256 * 1024;

// The values of one table, row after row, in one block of bytes (a record of the
// directory is small and there are tens of thousands of them).
class Table
{
public:
    // A row is nothing but a position: values must be added left to right, row after row, and
    // exactly this many for each row. One value left out would shift everything after it.
    explicit Table(int columns) : m_columns(columns) {}
    int columns() const { return m_columns; }
    int rows() const { return int(m_length.size() / size_t(m_columns)); }
    void add(const char *data, int size)
    {
        // An offset is kept rather than a pointer, because appending may move the block.
        m_start.push_back(qint32(m_bytes.size()));
        m_length.push_back(size);
        m_bytes.append(data, size);
    }
    void addNull()
    {
        // A length of -1 marks NULL, as distinct from an empty text of length 0. A start is stored
        // as well so that both vectors keep the same index.
        m_start.push_back(qint32(m_bytes.size()));
        m_length.push_back(-1);
    }
    bool isNull(int row, int column) const { return m_length[index(row, column)] < 0; }
    // The view points into the block and holds only until the next value is added. NULL and an
    // empty text both come back with size 0, so a caller that must tell them apart asks isNull()
    // first.
    QByteArrayView value(int row, int column) const
    {
        const size_t i = index(row, column);
        return m_length[i] < 0 ? QByteArrayView() : QByteArrayView(m_bytes.constData() + m_start[i], m_length[i]);
    }

private:
    // With 13 columns, row 2, column 3 is entry 2 * 13 + 3 = 29.
    size_t index(int row, int column) const { return size_t(row) * size_t(m_columns) + size_t(column); }
    int m_columns;
    QByteArray m_bytes;
    std::vector<qint32> m_start;
    std::vector<qint32> m_length;
};

// Progress is told at every hundredth of the records.
int progressStep(int total)
{
    // 250 records give a step of 2, and 40 records a step of 1. The lower bound matters because
    // callers divide by the step.
    return qMax(1, total / 100);
}

struct Directory
{
    Table zarne{Schema::ZarneColumnCount};
    Table options{Schema::OptionsColumnCount};
};

// This one list fixes the order of the values read, of the insert's parameters and of the COPY
// fields, which is why a value lands in the column it came from.
QByteArray zarneColumnList()
{
    QByteArray list;
    for (const char *name : Schema::ZarneColumns) {
        if (!list.isEmpty())
            list += ", ";
        list += name;
    }
    return list;
}

// Both engines fold these unquoted names alike: one text serves the file and the server.
QByteArray selectZarne()
{
    return "SELECT " + zarneColumnList() + " FROM ZARNE ORDER BY ID";
}
const char *const SelectOptions = "SELECT VERSION, THANKS FROM OPTIONS";

// Counts code points by skipping the UTF-8 continuation bytes, those of the form 10xxxxxx. Two
// Cyrillic letters take four bytes and count as 2; a character outside the basic plane counts as
// 1, though a QString would hold it as two units.
int characters(QByteArrayView utf8)
{
    int n = 0;
    for (char c : utf8)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// What the program itself would refuse to hold: a record without a usable id, a
// text longer than a column takes. Checked while reading, so that no target is
// ever touched by a source it would refuse.
bool checkRecord(const Table &t, int row, QString *error)
{
    // For NULL the conversion is not attempted and ok stays false, so the one test below covers
    // NULL, text that is no number, and a number outside int such as 2147483648.
    bool ok = false;
    const QByteArrayView id = t.value(row, IdColumn);
    const long long value = t.isNull(row, IdColumn) ? 0 : id.toLongLong(&ok);
    if (!ok || value < INT_MIN || value > INT_MAX) {
        *error =
            CopyTexts::RecordWithoutId.arg(t.isNull(row, IdColumn) ? QStringLiteral("NULL") : QString::fromUtf8(id));
        return false;
    }
    for (int c = 0; c < t.columns(); ++c) {
        if (c == IdColumn || t.isNull(row, c))
            continue;
        // The limit is in characters, not bytes, and a text of exactly MaxTextLength passes.
        const int n = characters(t.value(row, c));
        if (n > CvantorZARNESet::MaxTextLength) {
            *error = CopyTexts::FieldTooLong.arg(value)
                         .arg(QLatin1String(Schema::ZarneColumns[c]))
                         .arg(n)
                         .arg(CvantorZARNESet::MaxTextLength);
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- files

QString sqliteError(sqlite3 *db, const QString &context)
{
    // sqlite3_errmsg() tells of the latest call on the connection, so this must run before the
    // handle is closed or used again. The handle is null when SQLite had no memory to make one.
    return QStringLiteral("%1: %2").arg(context, QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory"));
}

class FileConnection
{
public:
    FileConnection() = default;
    ~FileConnection() { close(); }
    FileConnection(const FileConnection &) = delete;
    FileConnection &operator=(const FileConnection &) = delete;

    bool open(const QString &file, int flags, QString *error)
    {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, flags, nullptr) != SQLITE_OK) {
            *error = sqliteError(m_db, CopyTexts::FileNotOpened.arg(file));
            // A failed open can still leave a handle to release, and its message has been read by
            // now.
            close();
            return false;
        }
        // When another process holds a lock, a statement keeps trying for up to two seconds before
        // it reports the file as busy.
        sqlite3_busy_timeout(m_db, 2000);
        return true;
    }
    // May be called repeatedly, since the handle is cleared and closing null does nothing.
    // writeFile() closes early because some platforms will not remove or rename a file that is
    // open.
    void close()
    {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    sqlite3 *db() const { return m_db; }
    bool exec(const char *sql, const QString &context, QString *error)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
        *error = sqliteError(m_db, context);
        return false;
    }

private:
    sqlite3 *m_db = nullptr;
};

using Sqlite::Statement;

// Only an SQLite file is opened: SQLite takes any other file for a database it may write.
bool looksLikeDatabase(const QString &file, bool emptyAllowed)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // A file of no bytes counts as a database only for a target, where SQLite can build a new one
    // in it. As a source it is refused.
    const QByteArray head = f.read(Sqlite::HeaderSize);
    return (emptyAllowed && head.isEmpty()) || Sqlite::isDatabaseHeader(head);
}

bool readTable(sqlite3 *db, const char *sql, Table &table, const char *name, QString *error)
{
    Statement st(db, sql);
    if (!st.get()) {
        *error = sqliteError(db, CopyTexts::TableUnreadable.arg(QLatin1String(name)));
        return false;
    }
    int rc;
    // Each value is taken as text whatever its stored type, so an id of 5 becomes "5". The type is
    // asked before the text, because fetching the text may convert the value, and the size after
    // it, because it then counts the UTF-8 bytes of that text.
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        for (int c = 0; c < table.columns(); ++c) {
            if (sqlite3_column_type(st.get(), c) == SQLITE_NULL) {
                table.addNull();
            } else {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st.get(), c));
                table.add(text ? text : "", sqlite3_column_bytes(st.get(), c));
            }
        }
    }
    // The loop ends on any result but a row. Without this test a lock or a damaged page would pass
    // for the end of the table and the copy would be cut short.
    if (rc != SQLITE_DONE) {
        *error = sqliteError(db, CopyTexts::TableUnreadable.arg(QLatin1String(name)));
        return false;
    }
    return true;
}

bool readFile(const QString &file, Directory &d, QString *error)
{
    const QFileInfo fi(file);
    if (!fi.isFile()) {
        *error = CopyTexts::FileMissing.arg(file);
        return false;
    }
    if (!looksLikeDatabase(file, false)) {
        *error = CopyTexts::FileNotDatabase.arg(file);
        return false;
    }
    FileConnection c;
    if (!c.open(file, SQLITE_OPEN_READONLY, error))
        return false;
    // One snapshot of both tables.
    if (!c.exec("BEGIN", CopyTexts::FileUnreadable.arg(file), error))
        return false;
    const QByteArray zarne = selectZarne();
    const bool ok = readTable(c.db(), zarne.constData(), d.zarne, "ZARNE", error)
                    && readTable(c.db(), SelectOptions, d.options, "OPTIONS", error);
    // Nothing was written, so the outcome of this commit has no bearing on the rows already read.
    sqlite3_exec(c.db(), "COMMIT", nullptr, nullptr, nullptr);
    return ok;
}

// Runs inside the transaction that writeFile() has begun. It only reports failure; undoing the
// deletions and the rows already inserted is left to the caller's ROLLBACK.
bool writeRows(FileConnection &c, const Directory &d, const Options &options, QString *error)
{
    // Both tables, or neither: a file made by anyone else is not completed by guesswork.
    int tables = 0;
    {
        Statement st(c.db(), "SELECT count(*) FROM sqlite_master WHERE type = 'table'"
                             " AND upper(name) IN ('ZARNE', 'OPTIONS')");
        if (!st.get() || sqlite3_step(st.get()) != SQLITE_ROW) {
            *error = sqliteError(c.db(), CopyTexts::FileUnreadableUnnamed);
            return false;
        }
        // 0 means a new or empty database, where the schema is made; 1 is refused; 2 means the
        // tables are there and only their rows are replaced.
        tables = sqlite3_column_int(st.get(), 0);
    }
    if (tables == 0 && !Schema::create(c.db(), error))
        return false;
    if (tables == 1) {
        *error = CopyTexts::OneTableOnly;
        return false;
    }
    if (!c.exec("DELETE FROM ZARNE; DELETE FROM OPTIONS", CopyTexts::OldRecordsStay, error))
        return false;

    // The numbered parameters follow zarneColumnList(), so a column added to the schema needs one
    // more here.
    const QByteArray insert = "INSERT INTO ZARNE (" + zarneColumnList()
                              + ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7,"
                                " ?8, ?9, ?10, ?11, ?12, ?13)";
    const Table &z = d.zarne;
    {
        Statement st(c.db(), insert.constData());
        if (!st.get()) {
            *error = sqliteError(c.db(), CopyTexts::ZarneNotWritable);
            return false;
        }
        for (int r = 0; r < z.rows(); ++r) {
            // SQLite is told not to copy the texts (SQLITE_STATIC), which holds because d outlives
            // the statement. An empty value is passed as "" since a null pointer would be bound as
            // NULL. The id is bound as a number; checkRecord() has already made sure that it
            // converts.
            for (int col = 0; col < z.columns(); ++col) {
                if (z.isNull(r, col))
                    sqlite3_bind_null(st.get(), col + 1);
                else if (col == IdColumn)
                    sqlite3_bind_int64(st.get(), col + 1, z.value(r, col).toLongLong());
                else
                    sqlite3_bind_text(st.get(), col + 1, z.value(r, col).size() ? z.value(r, col).data() : "",
                                      int(z.value(r, col).size()), SQLITE_STATIC);
            }
            if (sqlite3_step(st.get()) != SQLITE_DONE) {
                *error = sqliteError(c.db(), CopyTexts::RecordNotWritten.arg(QString::fromUtf8(z.value(r, IdColumn))));
                return false;
            }
            // Makes the statement ready for the next row. Its old bindings survive the reset,
            // which is harmless as each row binds all its columns again.
            sqlite3_reset(st.get());
            if (options.progress && (r + 1) % progressStep(z.rows()) == 0)
                options.progress(r + 1, z.rows());
        }
    }
    {
        Statement st(c.db(), "INSERT INTO OPTIONS (VERSION, THANKS) VALUES (?1, ?2)");
        const Table &o = d.options;
        bool ok = st.get() != nullptr;
        // A source without OPTIONS rows inserts nothing here and still succeeds.
        for (int r = 0; ok && r < o.rows(); ++r) {
            for (int col = 0; col < o.columns(); ++col) {
                if (o.isNull(r, col))
                    sqlite3_bind_null(st.get(), col + 1);
                else
                    sqlite3_bind_text(st.get(), col + 1, o.value(r, col).size() ? o.value(r, col).data() : "",
                                      int(o.value(r, col).size()), SQLITE_STATIC);
            }
            ok = sqlite3_step(st.get()) == SQLITE_DONE;
            if (ok)
                sqlite3_reset(st.get());
        }
        if (!ok) {
            *error = sqliteError(c.db(), CopyTexts::OptionsNotWritable);
            return false;
        }
    }
    return true;
}

// An existing database is rewritten in place under a transaction, so a failure brings back its old
// rows. A file that does not exist yet is built under a temporary name, so a failure leaves
// nothing under the requested one.
bool writeFile(const QString &file, const Directory &d, const Options &options, QString *error)
{
    const QFileInfo fi(file);
    const bool existed = fi.exists();
    QString target = file;
    if (existed) {
        if (!fi.isFile() || !looksLikeDatabase(file, true)) {
            *error = CopyTexts::FileNotDatabase.arg(file);
            return false;
        }
    } else {
        // A new file is made under a name of its own beside it and takes its real
        // name only once complete.
        const QDir dir = fi.absoluteDir();
        if (!dir.exists()) {
            *error = CopyTexts::FolderMissing.arg(dir.path());
            return false;
        }
        // For "a.db" this gives a name like ".a.db.vzcopy-1f3c", drawn again while it is taken.
        // Staying in the same folder keeps the final rename on one file system.
        do {
            target = dir.filePath(QLatin1Char('.') + fi.fileName() + QStringLiteral(".vzcopy-")
                                  + QString::number(QRandomGenerator::global()->generate(), 16));
        } while (QFileInfo::exists(target));
    }
    // Removes only what this call has created, never a file that was there before. The connection
    // has to be closed first.
    const auto dropTemporary = [&] {
        if (!existed) {
            QFile::remove(target);
            QFile::remove(target + QStringLiteral("-journal"));
        }
    };

    FileConnection c;
    // SQLITE_OPEN_CREATE is left out for an existing file: should it vanish in the meantime,
    // opening fails instead of starting a new database.
    if (!c.open(target, SQLITE_OPEN_READWRITE | (existed ? 0 : SQLITE_OPEN_CREATE), error)) {
        dropTemporary();
        return false;
    }
    // IMMEDIATE takes the write lock at once, so a file in use is reported here and not halfway
    // through the rows.
    if (!c.exec("BEGIN IMMEDIATE", CopyTexts::FileBusy.arg(file), error)) {
        c.close();
        dropTemporary();
        return false;
    }
    if (!writeRows(c, d, options, error)) {
        sqlite3_exec(c.db(), "ROLLBACK", nullptr, nullptr, nullptr);
        c.close();
        dropTemporary();
        return false;
    }
    // A commit that fails, for instance because a reader still holds the file, can leave the
    // transaction open; it is rolled back before closing.
    if (!c.exec("COMMIT", CopyTexts::NotSavedInFile.arg(file), error)) {
        sqlite3_exec(c.db(), "ROLLBACK", nullptr, nullptr, nullptr);
        c.close();
        dropTemporary();
        return false;
    }
    // The file must be complete and released before it is renamed.
    c.close();
    // Never over a file that appeared meanwhile.
    if (!existed && !QFile::rename(target, file)) {
        *error = CopyTexts::FileNotCreated.arg(file);
        dropTemporary();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- servers

class ServerSession
{
public:
    ServerSession() = default;
    ServerSession(const ServerSession &) = delete;
    ServerSession &operator=(const ServerSession &) = delete;
    bool open(const QString &uri, QString *error)
    {
        // The address is examined only when libpq is there to parse it. Without the library the
        // code goes on to the connection attempt, whose failure then gives the missing library as
        // the reason.
        if (LibPq::available() && !ServerConnection::understood(uri)) {
            // libpq's reason quotes the part it could not read, which may be
            // the password.
            *error = ServerDataTexts::AddressMalformed.arg(ServerConnection::addressShownSafely(uri));
            return false;
        }
        m_conn = PQconnectdb(uri.toUtf8().constData());
        if (PQstatus(m_conn) != CONNECTION_OK) {
            *error = CopyTexts::ServerUnreachable.arg(shown(uri), m_conn ? message() : LibPq::missingReason());
            return false;
        }
        // The server's notices (a trigger "does not exist, skipping" while the schema
        // is made) are not the user's business.
        PQsetNoticeProcessor(
            m_conn, [](void *, const char *) {}, nullptr);
        // Table holds UTF-8 and characters() counts it as such, so the server must send and accept
        // that encoding whatever its own is.
        if (PQsetClientEncoding(m_conn, "UTF8") != 0) {
            *error = CopyTexts::NoUtf8.arg(shown(uri), message());
            return false;
        }
        return true;
    }
    // Closing the connection makes the server roll back a transaction still open, which is why
    // readServer() can simply return on an error.
    ~ServerSession() { PQfinish(m_conn); }
    pg_conn *get() const { return m_conn; }
    QString message() const { return QString::fromUtf8(PQerrorMessage(m_conn)).trimmed(); }
    bool run(const char *sql, QString *error, const std::vector<const char *> &params = {},
             ServerExpect expect = ServerExpect::Done)
    {
        // expect names the outcome that counts as success: a COPY, for one, is not done after its
        // first reply but waits for data.
        QString why;
        if (runStatement(m_conn, sql, &why, nullptr, params, expect))
            return true;
        *error = CopyTexts::ServerRefused.arg(why);
        return false;
    }
    void rollback() { PQclear(PQexec(m_conn, "ROLLBACK")); }

private:
    pg_conn *m_conn = nullptr;
};

bool readResult(pg_conn *conn, const char *sql, Table &table, const char *name, QString *error)
{
    ServerResult r;
    QString why;
    // The number of columns is compared because Table tells rows apart by position alone.
    if (!runStatement(conn, sql, &why, &r) || r.columns() != table.columns()) {
        *error = CopyTexts::ServerTableUnreadable.arg(QString::fromLatin1(name).toLower(), why);
        return false;
    }
    for (int row = 0; row < r.rows(); ++row)
        for (int c = 0; c < table.columns(); ++c) {
            if (r.isNull(row, c))
                table.addNull();
            else
                table.add(r.value(row, c).data(), int(r.value(row, c).size()));
        }
    return true;
}

bool readServer(const QString &uri, Directory &d, QString *error)
{
    ServerSession c;
    if (!c.open(uri, error))
        return false;
    // Under REPEATABLE READ both tables are read from one snapshot, so a change committed between
    // the two queries cannot mix two states.
    if (!c.run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", error))
        return false;
    QString why;
    // False with an empty reason means that the tables are not there; false with a reason means
    // that the question itself failed.
    if (!ServerSchema::exists(c.get(), &why)) {
        *error = why.isEmpty() ? CopyTexts::ServerNoTables.arg(shown(uri)) : CopyTexts::ServerRefused.arg(why);
        return false;
    }
    const QByteArray zarne = selectZarne();
    return readResult(c.get(), zarne.constData(), d.zarne, "ZARNE", error)
           && readResult(c.get(), SelectOptions, d.options, "OPTIONS", error) && c.run("COMMIT", error);
}

// A value in COPY's text form: NULL as \N, the few characters that separate
// fields and rows escaped.
void appendCopyValue(QByteArray &out, const Table &t, int row, int column)
{
    // NULL goes out with a single backslash. A text that really reads \N has its backslash doubled
    // below, so the two cannot be confused.
    if (t.isNull(row, column)) {
        out += "\\N";
        return;
    }
    for (char c : t.value(row, column)) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

// Once COPY has begun, the connection takes no other statement until the copy is ended and its
// results are read. A failed send therefore stops the loop through sent rather than returning, and
// the closing steps still run.
bool copyIn(ServerSession &c, const Table &z, const Options &options, QString *error)
{
    const QByteArray sql = "COPY zarne (" + zarneColumnList().toLower() + ") FROM STDIN";
    if (!c.run(sql.constData(), error, {}, ServerExpect::CopyIn))
        return false;
    QByteArray buffer;
    // The extra room lets the row that crosses the limit usually fit without a new allocation.
    buffer.reserve(CopyChunk + 4096);
    bool sent = true;
    for (int row = 0; row < z.rows() && sent; ++row) {
        for (int col = 0; col < z.columns(); ++col) {
            if (col)
                buffer += '\t';
            appendCopyValue(buffer, z, row, col);
        }
        buffer += '\n';
        if (buffer.size() >= CopyChunk) {
            sent = PQputCopyData(c.get(), buffer.constData(), int(buffer.size())) == 1;
            buffer.clear();
        }
        if (options.progress && (row + 1) % progressStep(z.rows()) == 0)
            options.progress(row + 1, z.rows());
    }
    if (sent && !buffer.isEmpty())
        sent = PQputCopyData(c.get(), buffer.constData(), int(buffer.size())) == 1;
    // A null text ends the copy normally; any other text makes the server fail it, so rows sent
    // before a broken send are not kept.
    if (PQputCopyEnd(c.get(), sent ? nullptr : "abandoned") != 1)
        sent = false;
    bool ok = sent;
    // The connection's message is taken now as a fallback; a failed result replaces it with the
    // server's own reason.
    QString why = c.message();
    // Results must be fetched until null comes back, or the next statement would be refused. A row
    // the server rejects shows up only here, even when all the data was sent.
    while (PGresult *res = PQgetResult(c.get())) {
        if (PQresultStatus(res) != PGRES_COMMAND_OK) {
            ok = false;
            why = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
        }
        PQclear(res);
    }
    if (!ok)
        *error = CopyTexts::ServerRefused.arg(why);
    return ok;
}

bool insertOptions(ServerSession &c, const Table &o, QString *error)
{
    for (int row = 0; row < o.rows(); ++row) {
        // params only points into these arrays, so they must live until run() returns. A null
        // pointer stands for NULL, while an empty text stays an empty string.
        QByteArray values[2];
        std::vector<const char *> params(2);
        for (int col = 0; col < 2; ++col) {
            values[col] = o.value(row, col).toByteArray();
            params[col] = o.isNull(row, col) ? nullptr : values[col].constData();
        }
        if (!c.run("INSERT INTO options (version, thanks) VALUES ($1, $2)", error, params))
            return false;
    }
    return true;
}

// Works inside the caller's transaction, so a failure at any step also undoes the truncation and
// the disabling of the trigger. The trigger must be enabled again before the commit, or later
// edits would go unannounced. The sequence is set with false as its last argument, so the next id
// is the very number given: 121 after a highest id of 120, and 1 for an empty table or one with
// only negative ids.
bool writeServerRows(ServerSession &c, const Directory &d, const Options &options, QString *error)
{
    QString why;
    const bool present = ServerSchema::exists(c.get(), &why);
    if (!why.isEmpty()) {
        *error = CopyTexts::ServerRefused.arg(why);
        return false;
    }
    if (!present && !ServerSchema::create(c.get(), &why)) {
        *error = CopyTexts::TablesNotCreated.arg(why);
        return false;
    }
    // The truncation tells every listening client to read everything again once
    // this commits; the rows themselves then need no notification each.
    if (!c.run("TRUNCATE zarne, options", error) || !c.run("ALTER TABLE zarne DISABLE TRIGGER vz_changes", error)
        || !copyIn(c, d.zarne, options, error) || !insertOptions(c, d.options, error)
        || !c.run("ALTER TABLE zarne ENABLE TRIGGER vz_changes", error))
        return false;
    // Records added later get ids past every copied one.
    if (!c.run("SELECT setval(pg_get_serial_sequence('zarne', 'id'), greatest(coalesce(max(id), 0), 0) + 1, false)"
               " FROM zarne",
               error))
        return false;
    // Rights are granted in the same transaction, so one role that cannot be given them undoes the
    // whole copy.
    for (const QString &role : options.readers)
        if (!ServerSchema::grantReaders(c.get(), role, &why)) {
            *error = CopyTexts::ReadNotGranted.arg(role, why);
            return false;
        }
    for (const QString &role : options.editors)
        if (!ServerSchema::grantEditors(c.get(), role, &why)) {
            *error = CopyTexts::EditNotGranted.arg(role, why);
            return false;
        }
    return true;
}

bool writeServer(const QString &uri, const Directory &d, const Options &options, QString *error)
{
    ServerSession c;
    // A client that holds the tables in a transaction of its own is waited for, but
    // not for ever: the copy then fails and changes nothing.
    if (!c.open(uri, error) || !c.run("BEGIN", error) || !c.run("SET LOCAL lock_timeout = '30s'", error))
        return false;
    // The rollback also takes back tables that were created for this copy.
    if (!writeServerRows(c, d, options, error)) {
        c.rollback();
        return false;
    }
    return c.run("COMMIT", error);
}

} // namespace

// Every choice between the file and the server code rests on this answer.
bool isServer(const QString &location)
{
    if (location.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || location.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive))
        return true;
    // A libpq keyword string ("host=... dbname=..."), understood or not: a
    // string that begins with one of the keywords a server address needs and
    // '=' is never taken for a file name, which would carry its password.
    static const QRegularExpression keyword(
        QStringLiteral("^\\s*(host|hostaddr|port|dbname|user|password|passfile|service|sslmode)\\s*="),
        QRegularExpression::CaseInsensitiveOption);
    // The '=' is required: "host=db1 dbname=vz" is a server, "host.db" a file.
    return keyword.match(location).hasMatch();
}

namespace {

// The parts of a connection string, or null when libpq does not understand it.
PQconninfoOption *parse(const QString &conninfo, QString *error)
{
    // The caller owns the returned array and frees it with PQconninfoFree(). No array and no
    // message means that libpq ran out of memory.
    char *message = nullptr;
    PQconninfoOption *options = PQconninfoParse(conninfo.toUtf8().constData(), &message);
    if (!options && error)
        *error = message ? QString::fromUtf8(message).trimmed() : QStringLiteral("out of memory");
    PQfreemem(message);
    return options;
}

} // namespace

bool holdsPassword(const QString &conninfo)
{
    const std::optional<QString> password = ServerConnection::passwordIn(conninfo);
    if (!password)
        // Not understood: the only safe answer is that it might.
        return conninfo.contains(QLatin1String("password"), Qt::CaseInsensitive) || conninfo.contains(QLatin1Char('@'));
    // A password given but left empty counts as none.
    return !password->isEmpty();
}

bool parses(const QString &conninfo, QString *error)
{
    PQconninfoOption *options = parse(conninfo, error);
    PQconninfoFree(options);
    return options != nullptr;
}

// The text is put together from four named parts, so a password or any other setting never gets
// into it. "host=db1 port=5433 user=ann dbname=vz" is shown as ann@db1:5433/vz.
QString shown(const QString &location)
{
    if (!isServer(location))
        return location;
    PQconninfoOption *options = parse(location, nullptr);
    if (!options)
        return CopyTexts::ServerAddressPlaceholder;
    QString user, host, port, db;
    // The array ends with an entry whose keyword is null; a part not given has a null value and is
    // taken as empty.
    for (PQconninfoOption *o = options; o->keyword; ++o) {
        const QString value = o->val ? QString::fromUtf8(o->val) : QString();
        if (qstrcmp(o->keyword, "user") == 0)
            user = value;
        else if (qstrcmp(o->keyword, "host") == 0)
            host = value;
        else if (qstrcmp(o->keyword, "port") == 0)
            port = value;
        else if (qstrcmp(o->keyword, "dbname") == 0)
            db = value;
    }
    PQconninfoFree(options);
    QString text = user.isEmpty() ? QString() : user + QLatin1Char('@');
    text += host;
    if (!port.isEmpty())
        text += QLatin1Char(':') + port;
    return text + QLatin1Char('/') + db;
}

Result copy(const QString &from, const QString &to, const Options &options)
{
    Result result;
    // Both addresses are examined before either is opened, so a password in the target's stops the
    // copy before the source is read.
    for (const QString &location : {from, to})
        if (isServer(location) && holdsPassword(location)) {
            result.error = CopyTexts::PasswordInAddress;
            return result;
        }
    if (!isServer(to) && (!options.readers.isEmpty() || !options.editors.isEmpty())) {
        result.error = CopyTexts::RightsOnServerOnly;
        return result;
    }
    Directory d;
    if (!(isServer(from) ? readServer(from, d, &result.error) : readFile(from, d, &result.error)))
        return result;
    // All records are checked before the target is opened; the first bad one ends the copy with
    // its reason.
    for (int row = 0; row < d.zarne.rows(); ++row)
        if (!checkRecord(d.zarne, row, &result.error))
            return result;
    if (!(isServer(to) ? writeServer(to, d, options, &result.error) : writeFile(to, d, options, &result.error)))
        return result;
    // The step need not divide the total: with 350 records it is 3 and the last report comes at
    // 348, so this call completes it. An empty directory reports 0 of 0.
    if (options.progress)
        options.progress(d.zarne.rows(), d.zarne.rows());
    result.ok = true;
    result.records = d.zarne.rows();
    return result;
}

} // namespace DirectoryCopy
