#include "CvantorZARNESet.h"

#include "DataSourceError.h"
#include "Schema.h"
#include "SqlFunctions.h"
#include "Sqlite.h"
#include "platform/ProgramFolder.h"
#include "resources/DataTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <malloc.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// How long opening the file waits for another program's passing read.
constexpr int OpenBusyWaitMs = 2000;

const QString MdbSuffix = QStringLiteral(".mdb");

static_assert(CvantorZARNESet::FieldCount == Schema::ZarneColumnCount);
constexpr const auto &Columns = Schema::ZarneColumns;

QString describe(int rc)
{
    // SQLite reports a file deleted, moved or replaced under an open connection as
    // read-only; the user must hear what really happened.
    if (rc == SQLITE_READONLY_DBMOVED)
        return DataTexts::FileMoved;
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return DataTexts::Busy;
    case SQLITE_READONLY: return DataTexts::ReadOnly;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return DataTexts::Corrupt;
    case SQLITE_CANTOPEN: return DataTexts::CannotOpen;
    case SQLITE_FULL: return DataTexts::DiskFull;
    case SQLITE_IOERR: return DataTexts::InputOutput;
    case SQLITE_PERM:
    case SQLITE_AUTH: return DataTexts::NoAccess;
    default: return DataTexts::Failed;
    }
}

// A database's name: its file without ".mdb".
QString nameOf(const QString &file)
{
    if (file.endsWith(MdbSuffix, Qt::CaseInsensitive))
        return file.left(file.size() - MdbSuffix.size());
    return file;
}

} // namespace

CvantorZARNESet::CvantorZARNESet()
{
    // The program's folder becomes the current directory; relative names resolve there.
    const QString folder = ProgramFolder::path();
    QDir::setCurrent(folder);
    basePath = folder + QStringLiteral("vzdb");
}

CvantorZARNESet::~CvantorZARNESet()
{
    CloseConnection();
}

void CvantorZARNESet::beginFirstRead()
{
    if (m_db || m_firstReadThread.joinable())
        return;
    m_firstRead.reset(new CvantorZARNESet(FirstReadTag{}));
    CvantorZARNESet *set = m_firstRead.get();
    const QString file = QFileInfo(fileToConnect()).absoluteFilePath();
    m_firstReadThread = std::thread([set, file] {
        set->m_file = file;
        try {
            if (set->tryConnect(file) != FileState::Ok)
                return;
        } catch (const DataSourceError &) {
            // A file held by another program was waited for already: the first
            // connection says so without waiting again.
            set->m_firstReadError = std::current_exception();
            return;
        }
        // Whatever fails from here fails again on the usual way, which says why.
        try {
            set->readDirectory({});
        } catch (...) {
            set->CloseConnection();
        }
    });
}

void CvantorZARNESet::settleFirstRead(bool raise)
{
    if (!m_firstReadThread.joinable())
        return;
    m_firstReadThread.join();
    const std::unique_ptr<CvantorZARNESet> read = std::move(m_firstRead);
    const bool sameFile = read->m_file == QFileInfo(fileToConnect()).absoluteFilePath();
    if (raise && !m_db && sameFile && read->m_firstReadError)
        std::rethrow_exception(read->m_firstReadError);
    if (m_db || !read->m_db || !sameFile)
        return;
    struct stat info;
    if (::stat(QFile::encodeName(read->m_file).constData(), &info) != 0 || quint64(info.st_dev) != read->m_fileDevice
        || quint64(info.st_ino) != read->m_fileInode)
        return;
    std::swap(m_db, read->m_db);
    std::swap(m_cache, read->m_cache);
    std::swap(m_directory, read->m_directory);
    m_file = read->m_file;
    m_fileDevice = read->m_fileDevice;
    m_fileInode = read->m_fileInode;
    m_knownCount = read->m_knownCount;
    m_writesStoredAsGiven = read->m_writesStoredAsGiven;
}

void CvantorZARNESet::raise(int rc, const QString &context) const
{
    const QString detail = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw DataSourceError(errorText(describe(rc), context, detail));
}

void CvantorZARNESet::exec(const char *sql)
{
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        raise(rc, QString());
}

CvantorZARNESet::FileState CvantorZARNESet::tryConnect(const QString &file, int attempt)
{
    const QFileInfo fi(file);
    if (!fi.exists() || !fi.isFile())
        return FileState::Missing;
    // SQLite takes any other file, an empty one too, for a database it may write
    // to: nothing but an SQLite file is opened.
    {
        QFile f(fi.absoluteFilePath());
        if (f.open(QIODevice::ReadOnly) && !Sqlite::isDatabaseHeader(f.read(Sqlite::HeaderSize)))
            return FileState::NotADatabase;
    }

    sqlite3 *db = nullptr;
    // One thread at a time uses the connection, so SQLite need not lock each call.
    // A file marked read-only stays read-only for everybody, as its owner meant;
    // and a file that is not there is never created.
    const QFile::Permissions writeBits = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    const int mode = (fi.permissions() & writeBits) ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    int rc =
        sqlite3_open_v2(QFile::encodeName(fi.absoluteFilePath()).constData(), &db, mode | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        if ((rc & 0xFF) == SQLITE_CANTOPEN && !fi.isReadable())
            throw DataSourceError(describe(SQLITE_PERM) + QLatin1Char('\n') + fi.absoluteFilePath());
        return FileState::NotADatabase;
    }
    sqlite3_extended_result_codes(db, 1);

    // Exclusive use while connected: once the lock is taken no other program can
    // open the file. A read-only file gets a shared lock only. A program that
    // reads the file for a moment (a backup, a search index) is waited for a
    // little; one that holds it longer makes the file busy.
    sqlite3_busy_timeout(db, OpenBusyWaitMs);
    rc = sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        if (sqlite3_db_readonly(db, "main") == 1)
            rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        else {
            rc = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK)
                rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
    }
    if (rc != SQLITE_OK) {
        const int primary = rc & 0xFF;
        const QString detail = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
            return FileState::NotADatabase;
        // The engine's own words (in English) only where ours say nothing more
        // than that something failed.
        const QString said = describe(rc);
        throw DataSourceError(
            said + QLatin1Char('\n') + fi.absoluteFilePath()
            + (said == describe(SQLITE_ERROR) ? QStringLiteral("\n(") + detail + QLatin1Char(')') : QString()));
    }
    sqlite3_busy_timeout(db, 0);
    SqlFunctions::install(db);
    m_db = db;
    m_file = fi.absoluteFilePath();
    struct stat info;
    if (::stat(QFile::encodeName(m_file).constData(), &info) == 0) {
        m_fileDevice = quint64(info.st_dev);
        m_fileInode = quint64(info.st_ino);
    }
    // The file named is the one looked at only if nothing was put in its place
    // while it was being opened: the connection would hold the file that went,
    // under the name of the one that came.
    int moved = 0;
    constexpr int ReplacedRetries = 3;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved
        && attempt < ReplacedRetries) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        m_file.clear();
        return tryConnect(file, attempt + 1);
    }
    return FileState::Ok;
}

QString CvantorZARNESet::fileToConnect() const
{
    if (!m_directFile.isEmpty() && basePath == nameOf(m_directFile))
        return m_directFile;
    return basePath + MdbSuffix;
}

void CvantorZARNESet::setDatabaseFile(const QString &file)
{
    // Another file's options are its own.
    m_optionsUnread = false;
    basePath = nameOf(file);
    m_directFile = file.endsWith(MdbSuffix) ? QString() : file;
}

bool CvantorZARNESet::OpenConnection()
{
    settleFirstRead(true);
    if (m_db)
        return true;
    QString file = fileToConnect();
    for (;;) {
        if (tryConnect(file) == FileState::Ok) {
            // The name of a picked file that does not end in ".mdb" must lead back to it.
            if (!m_file.endsWith(MdbSuffix))
                m_directFile = m_file;
            return true;
        }
        // The file cannot be used as a database: let the user pick another one.
        file = chooseFile(file);
        if (file.isEmpty())
            return false;
    }
}

void CvantorZARNESet::CloseConnection()
{
    settleFirstRead(false);
    Close();
    // Without the exclusive connection the copy in memory is nobody's guarantee.
    m_directory.drop();
    m_knownCount = -1;
    finalizeCached();
    m_inTransaction = false;
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

bool CvantorZARNESet::IsConnectedToBasePath() const
{
    if (!m_db || QFileInfo(fileToConnect()).absoluteFilePath() != m_file)
        return false;
    struct stat info;
    return ::stat(QFile::encodeName(m_file).constData(), &info) == 0 && quint64(info.st_dev) == m_fileDevice
           && quint64(info.st_ino) == m_fileInode;
}

sqlite3_stmt *CvantorZARNESet::statement(const QByteArray &sql)
{
    for (Cached &c : m_cache) {
        if (!c.inUse && c.sql == sql) {
            c.inUse = true;
            return c.stmt;
        }
    }
    sqlite3_stmt *stmt = nullptr;
    const int rc =
        sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        raise(rc, QString());
    }
    if (m_cache.size() < 32)
        m_cache.push_back({sql, stmt, true});
    return stmt;
}

void CvantorZARNESet::release(sqlite3_stmt *stmt)
{
    if (!stmt)
        return;
    for (Cached &c : m_cache) {
        if (c.stmt == stmt) {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            c.inUse = false;
            return;
        }
    }
    sqlite3_finalize(stmt);
}

void CvantorZARNESet::finalizeCached()
{
    for (Cached &c : m_cache)
        sqlite3_finalize(c.stmt);
    m_cache.clear();
}

CvantorZARNESet::LoadState CvantorZARNESet::loadDirectory(const std::function<void(int, int)> &progress)
{
    Close();
    // The same file stays connected, and with it the rows already read; any
    // other file is connected anew.
    if (IsConnectionOpen() && !IsConnectedToBasePath())
        CloseConnection();
    if (!OpenConnection())
        return LoadState::NoConnection;
    const LoadState state = readDirectory(progress);
    // From now on the file connected is the one asked for (a file the user chose
    // in its place too).
    if (state == LoadState::Ready || state == LoadState::OverLimit)
        basePath = GetDatabaseName();
    return state;
}

CvantorZARNESet::LoadState CvantorZARNESet::readDirectory(const std::function<void(int, int)> &progress)
{
    if (m_directory.isCurrent())
        return LoadState::Ready;
    sqlite3_stmt *rows = statement("SELECT * FROM ZARNE");
    struct Release
    {
        CvantorZARNESet *set;
        sqlite3_stmt *stmt;
        ~Release() { set->release(stmt); }
    } releaseRows{this, rows};
    if (sqlite3_column_count(rows) != FieldCount)
        return LoadState::WrongShape;
    // Counted first, so that a table over the limit is refused at once; while the
    // connection holds the file and nothing was added or deleted, the count stands.
    int rc = SQLITE_ROW;
    if (m_knownCount < 0) {
        sqlite3_stmt *count = statement("SELECT count(*) FROM ZARNE");
        rc = sqlite3_step(count);
        const int counted = rc == SQLITE_ROW ? sqlite3_column_int(count, 0) : 0;
        release(count);
        if (rc != SQLITE_ROW)
            raise(rc, QString());
        m_knownCount = counted;
    }
    const int records = m_knownCount;
    if (records >= RecordLimit)
        return LoadState::OverLimit;
    rc = m_directory.read(rows, records, QFileInfo(m_file).size(), [&](int done) {
        if (progress)
            progress(done, records);
    });
    if (rc != SQLITE_DONE)
        raise(rc, QString());
    m_writesStoredAsGiven = writesStoredAsGiven(rows);
    // The pages read are in memory now as rows; the connection's copy of them
    // would only add to what the program holds while the grid is filled. The
    // pages it gave back lie between blocks still in use, where the allocator
    // would keep them: they go back to the system.
    sqlite3_db_release_memory(m_db);
    malloc_trim(0);
    return LoadState::Ready;
}

void CvantorZARNESet::checkFileInPlace(const QString &context) const
{
    // SQLite finds a file moved or replaced only when it opens the journal, and an
    // exclusive connection keeps its journal open after its first write: a later
    // write would reach the file no longer in place and be lost unsaid. A group
    // of writes is one command: the file was looked at when it began.
    if (m_inTransaction)
        return;
    int moved = 0;
    if (m_db && sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved)
        throw DataSourceError(errorText(describe(SQLITE_READONLY_DBMOVED), context));
}

bool CvantorZARNESet::writesStoredAsGiven(sqlite3_stmt *rows)
{
    // A column of numeric type keeps "007" as 7 and "1.50" as 1.5; a generated
    // column changes with the fields it is made of; a conflict resolved by
    // REPLACE deletes a record. A table made by another
    // program may have either: its written values are then read from the file
    // again rather than guessed.
    for (int c = 0; c < FieldCount; ++c) {
        if (c == ID)
            continue;
        const char *declared = sqlite3_column_decltype(rows, c);
        const QByteArray type = QByteArray(declared ? declared : "").toUpper();
        const bool textOrNone = !type.contains("INT")
                                && (type.contains("CHAR") || type.contains("CLOB") || type.contains("TEXT")
                                    || type.contains("BLOB") || type.isEmpty());
        if (!textOrNone)
            return false;
    }
    // A unique column that resolves its conflicts by REPLACE deletes the other
    // record of a written value, and SQLite counts no change for it.
    sqlite3_stmt *other = statement("SELECT (SELECT count(*) FROM pragma_table_xinfo('ZARNE') WHERE hidden <> 0)"
                                    " + (SELECT count(*) FROM sqlite_master WHERE type = 'table'"
                                    " AND name = 'ZARNE' COLLATE NOCASE AND upper(sql) LIKE '%REPLACE%')");
    const bool none = sqlite3_step(other) == SQLITE_ROW && sqlite3_column_int(other, 0) == 0;
    release(other);
    return none;
}

void CvantorZARNESet::fieldWritten(int id, int field, QByteArrayView value, sqlite3_int64 changesBefore)
{
    // More rows changed than the one written: a trigger of the table wrote too,
    // and may have added or deleted records.
    const bool onlyThisField = sqlite3_total_changes64(m_db) - changesBefore == 1;
    if (m_writesStoredAsGiven && onlyThisField)
        m_directory.fieldWritten(id, field, value);
    else
        m_directory.drop();
    if (!onlyThisField)
        m_knownCount = -1;
}

void CvantorZARNESet::ReadOptions(QString *version, QString *thanks)
{
    // OPTIONS has its own two columns; the ZARNE fields are not bound meanwhile.
    struct Binding
    {
        CvantorZARNESet *set;
        ~Binding()
        {
            set->Close();
            set->fieldCount = FieldCount;
            set->bindingSwitch = 1;
        }
    } restore{this};
    Close();
    bindingSwitch = 2;
    fieldCount = 0;
    m_optionsUnread = true;
    if (Open(QStringLiteral("SELECT * FROM OPTIONS")) && m_eof)
        throw DataSourceError(DataTexts::OptionsNoRow);
    *version = textByName("VERSION");
    *thanks = textByName("THANKS");
    m_optionsUnread = false;
}

DirectoryStore::Rights CvantorZARNESet::rights() const
{
    if (!m_optionsUnread)
        return {};
    return {false, true, DataTexts::ReadOnlyNoOptions};
}

void CvantorZARNESet::refuseWhileOptionsUnread() const
{
    if (m_optionsUnread)
        throw DataSourceError(DataTexts::ReadOnlyNoOptions);
}

void CvantorZARNESet::beginGroup()
{
    refuseWhileOptionsUnread();
    BeginTransaction();
}

void CvantorZARNESet::BeginTransaction()
{
    if (!m_db)
        throw DataSourceError(DataTexts::NotConnected);
    checkFileInPlace(DataTexts::ChangeNotStored);
    exec("BEGIN IMMEDIATE");
    m_inTransaction = true;
}

void CvantorZARNESet::CommitTransaction()
{
    if (!m_inTransaction)
        return;
    exec("COMMIT");
    m_inTransaction = false;
}

void CvantorZARNESet::RollbackTransaction()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    if (m_db)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    // The copy was patched for writes that are no longer there.
    m_directory.drop();
    m_knownCount = -1;
}

QString CvantorZARNESet::GetDatabaseName() const
{
    return nameOf(m_file);
}

QString CvantorZARNESet::buildStatement() const
{
    QString sql = m_statement;
    // The default statement: the table itself. Its shape is checked by the loading
    // that follows, not here.
    if (sql.isEmpty())
        sql = QStringLiteral("SELECT * FROM ZARNE");
    QString order;
    const qsizetype orderAt = sql.lastIndexOf(QStringLiteral(" ORDER BY "), -1, Qt::CaseInsensitive);
    if (orderAt >= 0) {
        order = sql.mid(orderAt);
        sql.truncate(orderAt);
    }
    if (!filter.isEmpty()) {
        if (sql.contains(QStringLiteral(" WHERE "), Qt::CaseInsensitive))
            sql += QStringLiteral(" AND (") + filter + QLatin1Char(')');
        else
            sql += QStringLiteral(" WHERE ") + filter;
    }
    // Names sort in a Russian reader's order.
    if (order.compare(QStringLiteral(" ORDER BY NAME"), Qt::CaseInsensitive) == 0)
        order += QStringLiteral(" COLLATE ") + QLatin1String(SqlFunctions::CollationName);
    return sql + order;
}

void CvantorZARNESet::prepare(const QString &sql, const QVariantList &params)
{
    sqlite3_stmt *stmt = statement(sql.toUtf8());
    int rc = SQLITE_OK;
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &v = params[i];
        if (v.isNull())
            rc = sqlite3_bind_null(stmt, i + 1);
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
            rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
        else {
            const QByteArray t = v.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) {
            release(stmt);
            raise(rc, QString());
        }
    }
    m_stmt = stmt;
    m_rows.clear();
    m_rows.columns = sqlite3_column_count(stmt);
}

void CvantorZARNESet::Rows::clear()
{
    columns = 0;
    bytes.clear();
    start.clear();
    length.clear();
    count = 0;
    complete = false;
}

bool CvantorZARNESet::fetchNext()
{
    if (!m_stmt || m_rows.complete)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_DONE) {
        m_rows.complete = true;
        return false;
    }
    if (rc != SQLITE_ROW)
        raise(rc, QString());
    for (int c = 0; c < m_rows.columns; ++c) {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, c));
        const int n = sqlite3_column_bytes(m_stmt, c);
        m_rows.start.push_back(quint32(m_rows.bytes.size()));
        m_rows.length.push_back(t ? n : -1);
        if (t)
            m_rows.bytes.append(t, n);
    }
    ++m_rows.count;
    return true;
}

void CvantorZARNESet::moved()
{
    m_written.fill(std::nullopt);
}

void CvantorZARNESet::finalize()
{
    if (m_stmt) {
        release(m_stmt);
        m_stmt = nullptr;
    }
    m_rows.clear();
    m_pos = -1;
    m_eof = m_bof = true;
    moved();
}

bool CvantorZARNESet::Open(const QString &statement, const QVariantList &params)
{
    Close();
    if (!OpenConnection())
        return false;
    m_statement = statement;
    m_params = params;
    prepare(buildStatement(), params);

    // Results of the wrong shape are refused.
    const int expected = expectedColumns(statement);
    if (expected >= 0 && sqlite3_column_count(m_stmt) != expected) {
        finalize();
        return false;
    }
    MoveFirst();
    return true;
}

void CvantorZARNESet::Close()
{
    finalize();
}

void CvantorZARNESet::Requery()
{
    if (!m_db)
        throw DataSourceError(DataTexts::NotConnected);
    finalize();
    prepare(buildStatement(), m_params);
    MoveFirst();
}

bool CvantorZARNESet::IsEOF() const
{
    return !cursorOpen() || m_eof;
}

bool CvantorZARNESet::IsBOF() const
{
    return !cursorOpen() || m_bof;
}

void CvantorZARNESet::MoveFirst()
{
    if (!cursorOpen())
        return;
    moved();
    if (m_rows.count == 0)
        fetchNext();
    m_pos = 0;
    m_eof = m_bof = m_rows.count == 0;
}

void CvantorZARNESet::MoveNext()
{
    if (!cursorOpen() || m_eof)
        return;
    moved();
    m_bof = false;
    if (m_pos + 1 < m_rows.count || fetchNext())
        ++m_pos;
    else {
        m_pos = m_rows.count;
        m_eof = true;
    }
}

void CvantorZARNESet::MoveLast()
{
    if (!cursorOpen())
        return;
    moved();
    while (fetchNext()) {}
    if (m_rows.count > 0) {
        m_pos = m_rows.count - 1;
        m_eof = m_bof = false;
    }
}

int CvantorZARNESet::CountRecords()
{
    if (!cursorOpen())
        return -1;
    int n = 0;
    while (!m_eof && n < RecordLimit) {
        MoveNext();
        ++n;
    }
    return n;
}

QByteArrayView CvantorZARNESet::cell(int column) const
{
    if (!cursorOpen() || m_eof || m_pos < 0 || m_pos >= m_rows.count || column < 0 || column >= m_rows.columns)
        return {};
    const size_t i = size_t(m_pos) * size_t(m_rows.columns) + size_t(column);
    const qint32 n = m_rows.length[i];
    return n < 0 ? QByteArrayView() : QByteArrayView(m_rows.bytes.constData() + m_rows.start[i], n);
}

QByteArrayView CvantorZARNESet::utf8(Field f) const
{
    if (m_written[f])
        return *m_written[f];
    if (bindingSwitch != 1)
        return {};
    return cell(f);
}

QString CvantorZARNESet::text(Field f) const
{
    return QString::fromUtf8(utf8(f));
}

int CvantorZARNESet::id() const
{
    const QByteArrayView t = cell(ID);
    int v = 0;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
}

int CvantorZARNESet::columnCount() const
{
    return cursorOpen() ? m_rows.columns : 0;
}

QString CvantorZARNESet::textByName(const char *column) const
{
    if (!cursorOpen() || m_eof)
        throw DataSourceError(DataTexts::NoCurrentRecord);
    for (int i = 0; i < m_rows.columns; ++i) {
        const char *name = sqlite3_column_name(m_stmt, i);
        if (qstricmp(name, column) == 0)
            return QString::fromUtf8(cell(i));
    }
    throw DataSourceError(DataTexts::ColumnNotFound.arg(QLatin1String(column)));
}

void CvantorZARNESet::refuseOverLong(const QString &text)
{
    if (text.size() > MaxTextLength)
        throw DataSourceError(DataTexts::TextTooLong.arg(MaxTextLength));
}

int CvantorZARNESet::expectedColumns(const QString &statement)
{
    if (statement.indexOf(QStringLiteral("ZARNE")) > 0)
        return FieldCount;
    if (statement.indexOf(QStringLiteral("OPTION")) > 0)
        return 2;
    return -1;
}

int CvantorZARNESet::changeableField(int gridColumn)
{
    const int field = fieldForGridColumn(gridColumn);
    if (field < 0)
        throw DataSourceError(DataTexts::ColumnNotChangeable);
    return field;
}

int CvantorZARNESet::WriteField(const QString &text, int gridColumn, bool isNew)
{
    if (!m_db)
        throw DataSourceError(DataTexts::NotConnected);
    if (!isNew && (!m_stmt || m_eof))
        throw DataSourceError(DataTexts::NoCurrentRecord);
    refuseOverLong(text);
    const int field = fieldForGridColumn(gridColumn);
    const QByteArray value = text.toUtf8();

    QByteArray sql;
    if (isNew)
        sql = field >= 0 ? "INSERT INTO ZARNE (" + QByteArray(Columns[field]) + ") VALUES (?1)"
                         : QByteArray("INSERT INTO ZARNE DEFAULT VALUES");
    else if (field >= 0)
        sql = "UPDATE ZARNE SET " + QByteArray(Columns[field]) + " = ?1 WHERE ID = ?2";

    checkFileInPlace(DataTexts::ChangeNotStored);
    const int current = isNew ? 0 : id();
    const sqlite3_int64 changesBefore = sqlite3_total_changes64(m_db);
    if (!sql.isEmpty()) {
        sqlite3_stmt *stmt = statement(sql);
        if (field >= 0)
            sqlite3_bind_text(stmt, 1, value.constData(), int(value.size()), SQLITE_STATIC);
        if (!isNew)
            sqlite3_bind_int(stmt, 2, current);
        const int rc = sqlite3_step(stmt);
        release(stmt);
        if (rc != SQLITE_DONE)
            raise(rc, DataTexts::ChangeNotStored);
    }

    if (isNew) {
        m_directory.drop(); // a record the copy does not have
        m_knownCount = -1;
    } else if (field >= 0)
        fieldWritten(current, field, value, changesBefore);

    if (isNew) {
        // Stand on the newest record, whose key the database has just assigned: the
        // last one by ID, read without walking the whole table.
        Open(QStringLiteral("SELECT * FROM ZARNE ORDER BY ID DESC LIMIT 1"));
        MoveLast();
    } else if (field >= 0) {
        m_written[field] = value;
    }
    return id();
}

bool CvantorZARNESet::UpdateField(int id, const QString &text, int gridColumn)
{
    if (!OpenConnection())
        throw DataSourceError(DataTexts::NotConnected);
    refuseOverLong(text);
    const int field = changeableField(gridColumn);
    checkFileInPlace(DataTexts::ChangeNotStored);
    const QByteArray value = text.toUtf8();
    static const auto sqlFor = [] {
        std::array<QByteArray, FieldCount> sql;
        for (int f = 0; f < FieldCount; ++f)
            sql[size_t(f)] = "UPDATE ZARNE SET " + QByteArray(Columns[f]) + " = ?1 WHERE ID = ?2";
        return sql;
    }();
    sqlite3_stmt *stmt = statement(sqlFor[size_t(field)]);
    sqlite3_bind_text(stmt, 1, value.constData(), int(value.size()), SQLITE_STATIC);
    sqlite3_bind_int(stmt, 2, id);
    const sqlite3_int64 changesBefore = sqlite3_total_changes64(m_db);
    const int rc = sqlite3_step(stmt);
    const bool found = rc == SQLITE_DONE && sqlite3_changes(m_db) > 0;
    release(stmt);
    if (rc != SQLITE_DONE)
        raise(rc, DataTexts::ChangeNotStored);
    if (found)
        fieldWritten(id, field, value, changesBefore);
    return found;
}

void CvantorZARNESet::Delete()
{
    if (!m_db || !m_stmt || m_eof)
        throw DataSourceError(DataTexts::NoCurrentRecord);
    checkFileInPlace(DataTexts::RecordNotDeleted);
    sqlite3_stmt *stmt = statement("DELETE FROM ZARNE WHERE ID = ?1");
    sqlite3_bind_int(stmt, 1, id());
    const int rc = sqlite3_step(stmt);
    release(stmt);
    m_directory.drop();
    m_knownCount = -1;
    if (rc != SQLITE_DONE)
        raise(rc, DataTexts::RecordNotDeleted);
}

// --- the store's typed writes and reads ---

DirectoryStore::WriteResult CvantorZARNESet::updateField(int id, int gridColumn, const QString &text,
                                                         const QString &expected)
{
    // Nobody else writes while the connection holds the file: what the user
    // started from is what is stored.
    Q_UNUSED(expected);
    refuseWhileOptionsUnread();
    if (!UpdateField(id, text, gridColumn))
        return {Outcome::NoRecord, QString()};
    return {Outcome::Stored, text};
}

int CvantorZARNESet::insertRecord(int gridColumn, const QString &text)
{
    refuseWhileOptionsUnread();
    if (!Open(QStringLiteral("SELECT * FROM ZARNE")))
        return -1;
    const int id = WriteField(text, gridColumn, true);
    Close();
    return id;
}

DirectoryStore::Outcome CvantorZARNESet::deleteRecord(int id)
{
    refuseWhileOptionsUnread();
    if (!OpenConnection())
        throw DataSourceError(DataTexts::NotConnected);
    Close();
    checkFileInPlace(DataTexts::RecordNotDeleted);
    sqlite3_stmt *stmt = statement("DELETE FROM ZARNE WHERE ID = ?1");
    sqlite3_bind_int(stmt, 1, id);
    const int rc = sqlite3_step(stmt);
    const bool found = rc == SQLITE_DONE && sqlite3_changes(m_db) > 0;
    release(stmt);
    if (found || rc != SQLITE_DONE) {
        m_directory.drop();
        m_knownCount = -1;
    }
    if (rc != SQLITE_DONE)
        raise(rc, DataTexts::RecordNotDeleted);
    return found ? Outcome::Stored : Outcome::NoRecord;
}

DirectoryRows::Batch CvantorZARNESet::matchingRows(const DirectoryQuery &query, int limit, bool *connected)
{
    DirectoryRows::Batch batch;
    QVariantList params;
    const bool opened = Open(query.statement(&params) + QStringLiteral(" ORDER BY NAME"), params);
    if (connected)
        *connected = opened;
    if (!opened) {
        batch.finish();
        return batch;
    }
    QByteArrayView values[FieldCount];
    for (; !IsEOF() && batch.rowCount() < limit; MoveNext()) {
        for (int f = 0; f < FieldCount; ++f)
            values[f] = cell(f);
        batch.appendRow(values);
    }
    Close();
    batch.finish();
    return batch;
}

QString CvantorZARNESet::substituteFile() const
{
    if (!m_db || GetDatabaseName().trimmed().compare(basePath.trimmed(), Qt::CaseInsensitive) == 0)
        return QString();
    return m_file;
}

QString CvantorZARNESet::replaceableFile() const
{
    return m_db ? m_file : QFileInfo(fileToConnect()).absoluteFilePath();
}
