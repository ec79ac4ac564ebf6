/*
 * Puts a file through a fixed series of checks and returns either the first reason to refuse it or
 * its version and record count. The order matters: the header is read before SQLite touches the
 * file, the integrity check comes before any table is queried, and each object is known to be a
 * table before its columns or rows are examined. Findings gather in one result whose ok is set
 * only at the very end, while a refusal returns a new object without them.
 */
#include "DatabaseCheck.h"

#include "DirectoryStore.h"
#include "Schema.h"
#include "Sqlite.h"
#include "resources/DataTexts.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace {

class Connection
{
public:
    // SQLite may hand back a handle even when opening fails, and that handle must still be closed.
    // The null left afterwards is how of() learns of the failure; closing null does nothing, so
    // the destructor needs no test.
    explicit Connection(const QString &file)
    {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }
    ~Connection() { sqlite3_close(m_db); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    sqlite3 *db() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

using Sqlite::Statement;

// "table", "view" or empty when there is no such object.
QString kindOf(sqlite3 *db, const char *name)
{
    // NOCASE also finds a table created as "zarne". A query that cannot be prepared gives the same
    // empty answer as a missing object.
    Statement st(db, "SELECT type FROM sqlite_master WHERE name = ?1 COLLATE NOCASE AND type IN ('table', 'view')");
    if (!st.ok())
        return {};
    sqlite3_bind_text(st.get(), 1, name, -1, SQLITE_STATIC);
    return st.step() == SQLITE_ROW ? st.text(0) : QString();
}

DatabaseCheck refused(const QString &reason)
{
    DatabaseCheck c;
    c.reason = reason;
    return c;
}

} // namespace

DatabaseCheck DatabaseCheck::of(const QString &file)
{
    const QFileInfo fi(file);
    if (!fi.exists() || !fi.isFile())
        return refused(DataTexts::CheckNoFile);
    {
        // Only an SQLite file is opened: SQLite takes any other file, an empty one
        // too, for a database it may write.
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return refused(DataTexts::CheckUnreadable);
        if (!Sqlite::isDatabaseHeader(f.read(Sqlite::HeaderSize)))
            return refused(DataTexts::CheckNotADatabase);
    }
    Connection c(file);
    sqlite3 *db = c.db();
    if (!db)
        return refused(DataTexts::CheckCannotOpen);
    {
        // An intact database yields the single row "ok"; otherwise the rows describe damage, so
        // the first one decides.
        Statement st(db, "PRAGMA quick_check");
        if (st.step() != SQLITE_ROW || st.text(0) != QLatin1String("ok"))
            return refused(DataTexts::CheckCorrupt);
    }

    const QString zarne = kindOf(db, "ZARNE");
    if (zarne.isEmpty())
        return refused(DataTexts::CheckNoZarne);
    if (zarne != QLatin1String("table"))
        return refused(DataTexts::CheckZarneIsView);
    {
        Statement st(db, "PRAGMA table_info(ZARNE)");
        int n = 0;
        bool namesOk = true;
        bool keyOk = false;
        while (st.step() == SQLITE_ROW) {
            // In table_info, field 1 is the name, 2 the declared type and 5 the place in the
            // primary key. Columns past the expected ones are counted but not compared, which
            // keeps the index within ZarneColumns: with 14 columns n ends at 14.
            const QString name = st.text(1);
            if (n < Schema::ZarneColumnCount
                && name.compare(QLatin1String(Schema::ZarneColumns[n]), Qt::CaseInsensitive) != 0)
                namesOk = false;
            // SQLite makes a key column an alias of the rowid, and so assigns it itself, only when
            // its type is exactly INTEGER; INT is refused.
            if (n == DirectoryStore::ID)
                keyOk = st.text(2).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0
                        && sqlite3_column_int(st.get(), 5) == 1;
            ++n;
        }
        // The count is judged first because a missing column shifts all later names, which would
        // then be reported as wrong names.
        if (n != Schema::ZarneColumnCount)
            return refused(DataTexts::CheckZarneColumnCount.arg(n).arg(Schema::ZarneColumnCount));
        if (!namesOk)
            return refused(DataTexts::CheckZarneColumnNames);
        if (!keyOk)
            return refused(DataTexts::CheckIdNotKey);
    }
    DatabaseCheck result;
    {
        // Counting stops at the limit: a table that reaches it is refused whatever its size.
        Statement st(db, "SELECT count(*) FROM (SELECT 1 FROM ZARNE LIMIT 32767)");
        // count(*) gives a row even for an empty table, so no row means the read failed.
        if (st.step() != SQLITE_ROW)
            return refused(DataTexts::CheckZarneUnreadable);
        result.records = sqlite3_column_int(st.get(), 0);
        if (result.records >= DirectoryStore::RecordLimit)
            return refused(
                DataTexts::CheckOverLimit.arg(DirectoryStore::RecordLimit).arg(DirectoryStore::RecordLimit - 1));
    }

    const QString options = kindOf(db, "OPTIONS");
    if (options.isEmpty())
        return refused(DataTexts::CheckNoOptions);
    if (options != QLatin1String("table"))
        return refused(DataTexts::CheckOptionsIsView);
    {
        Statement st(db, "PRAGMA table_info(OPTIONS)");
        QStringList names;
        while (st.step() == SQLITE_ROW)
            names << st.text(1).toUpper();
        if (names != QStringList{QStringLiteral("VERSION"), QStringLiteral("THANKS")})
            return refused(DataTexts::CheckOptionsColumns);
    }
    {
        // Two rows are enough to tell none, one and several apart.
        Statement st(db, "SELECT VERSION FROM OPTIONS LIMIT 2");
        int rows = 0;
        for (int rc = st.step(); rc == SQLITE_ROW; rc = st.step()) {
            if (rows == 0)
                result.version = st.text(0);
            ++rows;
        }
        if (rows != 1)
            return refused(rows == 0 ? DataTexts::CheckOptionsEmpty : DataTexts::CheckOptionsRows);
        if (result.version.trimmed().isEmpty())
            return refused(DataTexts::CheckNoVersion);
    }
    result.ok = true;
    return result;
}
