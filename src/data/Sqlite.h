#pragma once

#include <QByteArrayView>
#include <QString>
#include <sqlite3.h>

// What every reader of a database file shares: the test that a file is one at
// all, and a prepared statement that is finalized however its scope is left.
namespace Sqlite {

// The first bytes of every SQLite database file.
inline constexpr qsizetype HeaderSize = 16;

// SQLite takes any other file for a database it may write to: only a file whose
// first HeaderSize bytes are these is opened.
inline bool isDatabaseHeader(QByteArrayView head)
{
    return head == QByteArrayView("SQLite format 3", HeaderSize);
}

// A statement, or none when it did not compile (the reason is the connection's).
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_st);
            m_st = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_st); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    bool ok() const { return m_st != nullptr; }
    sqlite3_stmt *get() const { return m_st; }
    int step() { return m_st ? sqlite3_step(m_st) : SQLITE_ERROR; }
    QString text(int column) const
    {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_st, column));
        return t ? QString::fromUtf8(t, sqlite3_column_bytes(m_st, column)) : QString();
    }

private:
    sqlite3_stmt *m_st = nullptr;
};

} // namespace Sqlite
