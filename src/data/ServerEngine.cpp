// The recordset on a directory kept on a PostgreSQL server: the same interface
// as on the file, the rows in memory read at once by COPY and kept current by
// the notifications the server's trigger sends on every change.
#include "CvantorZARNESet.h"

#include "DataSourceError.h"
#include "Schema.h"
#include "ServerConnection.h"
#include "ServerSchema.h"

#include <QRegularExpression>
#include <charconv>

namespace {

using Value = ServerConnection::Value;

// Waiting for a server that does not answer: long enough for a slow network,
// short enough that the program does not seem to hang.
constexpr int ConnectTimeoutSeconds = 10;
constexpr int TestTimeoutSeconds = 5;

// The file's column names serve the server too: it folds unquoted names to lower
// case, and the names kept for a cursor are compared regardless of case.
static_assert(CvantorZARNESet::FieldCount == Schema::ZarneColumnCount);

const QString NotStored = QStringLiteral("Изменение не записано.");

Value textValue(const QString &t)
{
    return {t.toUtf8(), false};
}

Value number(qint64 n)
{
    return {QByteArray::number(n), false};
}

// The directory's rows as the server holds them now, for a set of IDs.
DirectoryRows::Batch batchOf(const ServerResult &r)
{
    DirectoryRows::Batch batch;
    if (r.columns() != DirectoryRows::Columns)
        return batch;
    QByteArrayView values[DirectoryRows::Columns];
    for (int row = 0; row < r.rows(); ++row) {
        for (int c = 0; c < DirectoryRows::Columns; ++c)
            values[c] = r.value(row, c);
        batch.appendRow(values);
    }
    batch.finish();
    return batch;
}

Value idArray(const std::vector<int> &ids)
{
    QByteArray a("{");
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i)
            a += ',';
        a += QByteArray::number(ids[i]);
    }
    a += '}';
    return {a, false};
}

struct ServerRights
{
    bool tables = false;
    bool read = false;
    CvantorZARNESet::Rights rights{false, false};
};

// Whether both tables are there, and what the connected user may do with them:
// change rows of zarne (insert, update and delete), and replace the whole
// directory (own both tables, or be a member of their owner).
ServerRights readRights(ServerConnection &c)
{
    const ServerResult r = c.run(
        "SELECT has_table_privilege(z.oid, 'INSERT') AND has_table_privilege(z.oid, 'UPDATE')"
        " AND has_table_privilege(z.oid, 'DELETE'),"
        " pg_has_role(z.relowner, 'USAGE') AND pg_has_role(o.relowner, 'USAGE'),"
        " has_table_privilege(z.oid, 'SELECT') AND has_table_privilege(o.oid, 'SELECT')"
        " FROM pg_class z, pg_class o WHERE z.oid = to_regclass($1) AND o.oid = to_regclass($2)",
        {textValue(QStringLiteral("zarne")), textValue(QStringLiteral("options"))});
    ServerRights out;
    if (r.rows() == 1) {
        out.tables = true;
        out.rights.edit = r.value(0, 0) == "t";
        out.rights.ownsTables = r.value(0, 1) == "t";
        out.read = r.value(0, 2) == "t";
    }
    return out;
}

// The statements the program opens to match texts, in the form the loading
// gives them when the table is over the record limit: "SELECT * FROM ZARNE",
// " WHERE"/" AND" "<column> LIKE ?" for each condition, " ORDER BY NAME". A
// server matches and orders by other rules (its LIKE heeds case), so these are
// answered by the program's own, in the loading's order.
bool asDirectoryQuery(const QString &statement, const QVariantList &params, DirectoryQuery *query)
{
    static const QRegularExpression whole(
        QStringLiteral("^SELECT \\* FROM ZARNE((?: (?:WHERE|AND) [A-Z_]+ LIKE \\?)*)( ORDER BY NAME)?$"));
    static const QRegularExpression condition(QStringLiteral(" (?:WHERE|AND) ([A-Z_]+) LIKE \\?"));
    const QRegularExpressionMatch m = whole.match(statement);
    if (!m.hasMatch() || (m.capturedLength(1) == 0 && m.capturedLength(2) == 0))
        return false;
    int at = 0;
    for (auto it = condition.globalMatch(m.captured(1)); it.hasNext();) {
        const QString column = it.next().captured(1);
        int field = -1;
        for (int f = 0; f < CvantorZARNESet::FieldCount; ++f)
            if (column.compare(QLatin1String(Schema::ZarneColumns[f]), Qt::CaseInsensitive) == 0)
                field = f;
        if (field < 0 || at >= params.size())
            return false;
        query->conditions.push_back({field, params[at++].toString()});
    }
    return at == params.size();
}

} // namespace

void CvantorZARNESet::setServer(const QString &uri)
{
    const QString next = uri.trimmed();
    // A connection of the other kind is let go: the next one is the new kind.
    if (next.isEmpty() != m_server.isEmpty() && IsConnectionOpen())
        CloseConnection();
    m_server = next;
    if (m_server.isEmpty())
        m_lost = false;
    else if (!m_serverOpen)
        m_rights = Rights{false, false};
}

CvantorZARNESet::Rights CvantorZARNESet::rights() const
{
    return isServer() ? m_rights : Rights{};
}

QString CvantorZARNESet::displayName() const
{
    return isServer() ? m_serverName : connectedFile();
}

bool CvantorZARNESet::connectionLost() const
{
    return isServer() && m_lost;
}

bool CvantorZARNESet::TestServer(const QString &uri, QString *description)
{
    if (uri.trimmed().isEmpty()) {
        if (description)
            *description = QStringLiteral("Адрес сервера базы данных не задан.");
        return false;
    }
    ServerConnection c;
    QString error;
    QString said;
    bool ok = false;
    if (!c.open(uri.trimmed(), TestTimeoutSeconds, &error)) {
        said = error;
    } else {
        try {
            const ServerRights r = readRights(c);
            said = QStringLiteral("Соединение установлено: %1.").arg(c.displayName());
            if (!r.tables) {
                said += QStringLiteral(" На сервере нет справочника: таблицы zarne и options не найдены.");
            } else if (!r.read) {
                said += QStringLiteral(" Нет прав на чтение справочника.");
            } else {
                ok = true;
                if (r.rights.ownsTables)
                    said += QStringLiteral(" Права: чтение, изменение и обновление справочника.");
                else if (r.rights.edit)
                    said += QStringLiteral(" Права: чтение и изменение.");
                else
                    said += QStringLiteral(" Права: только чтение.");
            }
        } catch (const DataSourceError &e) {
            said = e.message();
        }
    }
    if (description)
        *description = said;
    return ok;
}

bool CvantorZARNESet::serverConnect()
{
    if (m_serverOpen)
        return true;
    if (!m_pg) {
        m_pg = std::make_unique<ServerConnection>();
        m_pg->onBroken = [this] { serverLost(); };
    }
    QString error;
    if (!m_pg->open(m_server, ConnectTimeoutSeconds, &error))
        throw DataSourceError(error);
    try {
        const ServerRights r = readRights(*m_pg);
        // Changes are heard from now on: whatever is read later is at least as new.
        m_pg->run(QByteArray("LISTEN ") + ServerSchema::ChangeChannel, {});
        m_rights = r.rights;
    } catch (const DataSourceError &) {
        m_pg->close();
        throw;
    }
    m_serverOpen = true;
    m_lost = false;
    m_connectedServer = m_server;
    m_serverName = m_pg->displayName();
    m_directory.drop();
    m_changes = {};
    return true;
}

void CvantorZARNESet::serverDisconnect()
{
    if (m_pg)
        m_pg->close();
    m_serverOpen = false;
    m_serverOptions.reset();
    m_writtenInTransaction.clear();
}

void CvantorZARNESet::serverLost()
{
    // Called while a statement fails; the exception it raises follows.
    m_lost = true;
    m_serverOpen = false;
    m_serverOptions.reset();
    m_inTransaction = false;
    m_writtenInTransaction.clear();
    m_directory.drop();
    m_serverCursor = false;
    m_cursorPending = false;
    if (m_pg)
        m_pg->close();
}

ServerConnection &CvantorZARNESet::server(const QString &context)
{
    // After a loss nothing is written until the program connects again on purpose.
    if (m_lost && !m_serverOpen)
        throw DataSourceError(errorText(ServerConnection::connectionLostText(), context));
    serverConnect();
    return *m_pg;
}

CvantorZARNESet::DirectoryState CvantorZARNESet::serverLoad(const std::function<void(int, int)> &progress)
{
    // Reading connects again after a loss: everything is read anew then.
    serverConnect();
    ServerConnection &c = *m_pg;
    if (m_directory.isCurrent()) {
        serverAbsorb();
        if (m_directory.isCurrent())
            return DirectoryState::Ready;
    }
    // What was heard before this reading is in it.
    ServerConnection::Notification note;
    c.consumeInput();
    while (c.nextNotification(&note)) {
    }
    if (c.columnsOf("SELECT * FROM zarne", 0) != FieldCount)
        return DirectoryState::WrongShape;
    // Counting would cost a pass over the table; the server's own estimate
    // serves the progress bar and the buffers, and the reading itself stops
    // one record past the limit.
    const ServerResult estimate =
        c.run("SELECT reltuples FROM pg_class WHERE oid = to_regclass($1)", {textValue(QStringLiteral("zarne"))});
    int records = 0;
    if (estimate.rows() == 1)
        records = int(std::clamp(estimate.value(0, 0).toDouble(), 0.0, double(RecordLimit)));

    DirectoryRows::Batch batch;
    batch.reserve(records + 64, 192);
    bool shaped = true;
    int rows = 0;
    // At most one record past the limit: enough to tell that the table grew over it.
    c.copyOut("COPY (SELECT * FROM zarne LIMIT " + QByteArray::number(RecordLimit) + ") TO STDOUT", [&](QByteArrayView line) {
        if (!batch.appendCopyRow(line)) {
            shaped = false;
            return false;
        }
        if ((++rows & 1023) == 0 && progress)
            progress(rows, std::max(records, rows));
        return true;
    });
    if (!shaped)
        return DirectoryState::WrongShape;
    if (batch.rowCount() >= RecordLimit)
        return DirectoryState::OverLimit;
    batch.finish();
    m_directory.adopt(std::move(batch));
    return DirectoryState::Ready;
}

bool CvantorZARNESet::serverOpen()
{
    serverConnect();
    ServerConnection &c = *m_pg;
    QString sql = m_statement.isEmpty() ? QStringLiteral("SELECT * FROM ZARNE") : m_statement;

    DirectoryQuery query;
    if (filter.isEmpty() && asDirectoryQuery(sql, m_params, &query)) {
        // From the rows in memory; over the record limit they are not kept, and
        // the table is read for this answer.
        if (m_directory.isCurrent())
            serverAbsorb();
        DirectoryRows read;
        if (!m_directory.isCurrent()) {
            DirectoryRows::Batch batch;
            bool shaped = true;
            c.copyOut("COPY (SELECT * FROM zarne) TO STDOUT", [&](QByteArrayView line) {
                shaped = batch.appendCopyRow(line);
                return shaped;
            });
            if (!shaped)
                return false;
            batch.finish();
            read.adopt(std::move(batch));
        }
        DirectoryRows &rows = m_directory.isCurrent() ? m_directory : read;
        m_rows.clear();
        m_rows.columns = FieldCount;
        for (int f = 0; f < FieldCount; ++f)
            m_rows.names.push_back(QByteArray(Schema::ZarneColumns[f]));
        for (const int r : rows.select(query)) {
            for (int f = 0; f < FieldCount; ++f) {
                m_rows.start.push_back(quint32(m_rows.bytes.size()));
                m_rows.length.push_back(rows.length(r, f));
                m_rows.bytes.append(rows.value(r, f));
            }
            ++m_rows.count;
        }
        m_rows.complete = true;
        m_serverCursor = true;
        MoveFirst();
        return true;
    }

    // '?' become $1, $2 ... in order; the program's statements hold no quoted '?'.
    QByteArray statement;
    int n = 0;
    for (const char ch : sql.toUtf8()) {
        if (ch == '?')
            statement += '$' + QByteArray::number(++n);
        else
            statement += ch;
    }
    std::vector<Value> params;
    for (const QVariant &v : m_params)
        params.push_back(v.isNull() ? Value{QByteArray(), true} : textValue(v.toString()));
    // The filter the program sets names one record: "ID=n", bound as well.
    if (!filter.isEmpty()) {
        static const QRegularExpression byId(QStringLiteral("^\\s*ID\\s*=\\s*(\\d+)\\s*$"),
                                             QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = byId.match(filter);
        if (!m.hasMatch())
            throw DataSourceError(QStringLiteral("Условие отбора не может быть передано серверу: ") + filter);
        params.push_back(textValue(m.captured(1)));
        const QByteArray condition = "id = $" + QByteArray::number(++n);
        statement += statement.contains(" WHERE ") ? " AND " + condition : " WHERE " + condition;
    }

    const int expected = expectedColumns(sql);
    const int columns = c.columnsOf(statement, n);
    if (expected >= 0 && columns != expected)
        return false;

    if (params.empty() && !statement.contains(" WHERE ") && !statement.contains(" ORDER BY ")) {
        // The whole table: most callers open it only to write, so the rows come
        // when the cursor is first used, in the order of their IDs.
        m_pendingSql = statement + (expected == FieldCount ? " ORDER BY id" : "");
        m_rows.clear();
        m_rows.columns = columns;
        m_serverCursor = true;
        m_cursorPending = true;
        return true;
    }
    const ServerResult r = c.run(statement, params);
    serverCursorRows(r);
    MoveFirst();
    return true;
}

void CvantorZARNESet::serverCursorRows(const ServerResult &r)
{
    m_rows.clear();
    m_rows.columns = r.columns();
    for (int c = 0; c < r.columns(); ++c)
        m_rows.names.push_back(r.columnName(c));
    for (int row = 0; row < r.rows(); ++row) {
        for (int c = 0; c < r.columns(); ++c) {
            m_rows.start.push_back(quint32(m_rows.bytes.size()));
            const QByteArrayView v = r.value(row, c);
            m_rows.length.push_back(r.isNull(row, c) ? -1 : qint32(v.size()));
            m_rows.bytes.append(v.data(), v.size());
        }
        ++m_rows.count;
    }
    m_rows.complete = true;
    m_serverCursor = true;
    m_cursorPending = false;
}

void CvantorZARNESet::fetchPendingRows() const
{
    auto *self = const_cast<CvantorZARNESet *>(this);
    self->m_cursorPending = false;
    const ServerResult r = self->server(QString()).run(m_pendingSql, {});
    self->serverCursorRows(r);
    self->m_pos = 0;
    self->m_eof = self->m_bof = m_rows.count == 0;
}

void CvantorZARNESet::serverWritten(int id)
{
    if (m_inTransaction)
        m_writtenInTransaction.push_back(id);
}

int CvantorZARNESet::serverWriteField(const QString &value, int field, bool isNew)
{
    ServerConnection &c = server(NotStored);
    if (isNew) {
        const ServerResult r =
            field >= 0 ? c.run("INSERT INTO zarne (" + QByteArray(Schema::ZarneColumns[field])
                                   + ") VALUES ($1) RETURNING *",
                               {textValue(value)}, NotStored)
                       : c.run("INSERT INTO zarne DEFAULT VALUES RETURNING *", {}, NotStored);
        // The cursor stands on the new record, as the server stored it.
        serverCursorRows(r);
        MoveFirst();
        const int newId = id();
        m_directory.recordsChanged({newId}, batchOf(r));
        serverWritten(newId);
        return newId;
    }
    const int current = id();
    if (field >= 0) {
        QString stored;
        if (serverUpdate(current, value, field, nullptr, &stored) == WriteResult::Stored)
            m_written[field] = stored.toUtf8();
    }
    return current;
}

CvantorZARNESet::WriteResult CvantorZARNESet::serverUpdate(int id, const QString &value, int field,
                                                           const QString *expected, QString *storedNow)
{
    ServerConnection &c = server(NotStored);
    const QByteArray column(Schema::ZarneColumns[field]);
    // Stored only while the field still holds what the user started from; an
    // empty text stands for an empty field, which may be NULL.
    const QByteArray sql = expected
        ? "UPDATE zarne SET " + column + " = $1 WHERE id = $2 AND (" + column + " IS NOT DISTINCT FROM $3 OR ("
              + column + " IS NULL AND $3 = '')) RETURNING " + column
        : "UPDATE zarne SET " + column + " = $1 WHERE id = $2 RETURNING " + column;
    std::vector<Value> params{textValue(value), number(id)};
    if (expected)
        params.push_back(textValue(*expected));
    const ServerResult r = c.run(sql, params, NotStored);
    if (r.rows() == 1) {
        serverWritten(id);
        // The copy takes the value as the server returned it.
        if (r.isNull(0, 0))
            serverRefresh({id});
        else
            m_directory.fieldWritten(id, field, r.value(0, 0));
        if (storedNow)
            *storedNow = QString::fromUtf8(r.value(0, 0));
        return WriteResult::Stored;
    }
    if (!expected)
        return WriteResult::NoRecord;
    const ServerResult now =
        c.run("SELECT " + column + " FROM zarne WHERE id = $1", {number(id)}, NotStored);
    if (now.rows() == 0)
        return WriteResult::NoRecord;
    if (storedNow)
        *storedNow = QString::fromUtf8(now.value(0, 0));
    return WriteResult::ChangedMeanwhile;
}

CvantorZARNESet::WriteResult CvantorZARNESet::UpdateFieldIf(int id, const QString &text, int gridColumn,
                                                            const QString &expected, QString *storedNow)
{
    if (!isServer()) {
        if (!UpdateField(id, text, gridColumn))
            return WriteResult::NoRecord;
        if (storedNow)
            *storedNow = text;
        return WriteResult::Stored;
    }
    refuseOverLong(text);
    const int field = changeableField(gridColumn);
    return serverUpdate(id, text, field, &expected, storedNow);
}

void CvantorZARNESet::serverDelete()
{
    const QString context = QStringLiteral("Запись не удалена.");
    ServerConnection &c = server(context);
    const int current = id();
    c.run("DELETE FROM zarne WHERE id = $1", {number(current)}, context);
    m_directory.recordsChanged({current}, DirectoryRows::Batch{});
    serverWritten(current);
}

void CvantorZARNESet::restoreAfterRollback()
{
    try {
        if (m_serverOpen)
            serverRefresh(m_writtenInTransaction);
        else
            m_directory.drop();
    } catch (const DataSourceError &) {
        m_directory.drop();
    }
    m_writtenInTransaction.clear();
}

int CvantorZARNESet::serverRefresh(const std::vector<int> &ids)
{
    if (ids.empty() || !m_directory.isCurrent())
        return 0;
    const ServerResult r =
        server(QString()).run("SELECT * FROM zarne WHERE id = ANY($1)", {idArray(ids)});
    return m_directory.recordsChanged(ids, batchOf(r));
}

void CvantorZARNESet::serverAbsorb()
{
    ServerConnection &c = *m_pg;
    const int own = c.backendPid();
    std::vector<int> ids;
    bool reload = false;
    ServerConnection::Notification note;
    while (c.nextNotification(&note)) {
        // This connection's own writes are in the copy already.
        if (note.pid == own || note.channel != ServerSchema::ChangeChannel)
            continue;
        const QByteArray &p = note.payload;
        if (p == "reload") {
            reload = true;
            continue;
        }
        const qsizetype space = p.indexOf(' ');
        int id = 0;
        if (space < 0)
            continue;
        const auto parsed = std::from_chars(p.constData() + space + 1, p.constData() + p.size(), id);
        if (parsed.ec == std::errc())
            ids.push_back(id);
    }
    if (reload) {
        // The whole directory was replaced, or its options changed: read again
        // what the program holds.
        m_serverOptions.reset();
        std::sort(ids.begin(), ids.end());
        m_changes.records += int(std::unique(ids.begin(), ids.end()) - ids.begin());
        m_changes.reloaded = true;
        if (m_directory.isCurrent()) {
            m_directory.drop();
            serverLoad({});
        }
        return;
    }
    if (ids.empty())
        return;
    if (!m_directory.isCurrent()) {
        std::sort(ids.begin(), ids.end());
        m_changes.records += int(std::unique(ids.begin(), ids.end()) - ids.begin());
        return;
    }
    m_changes.records += serverRefresh(ids);
    // A directory grown to the limit is not kept in memory: it is loaded anew.
    if (m_directory.rowCount() >= RecordLimit) {
        m_directory.drop();
        m_changes.reloaded = true;
    }
}

int CvantorZARNESet::notificationSocket() const
{
    return m_serverOpen && m_pg ? m_pg->notificationFd() : -1;
}

CvantorZARNESet::Changes CvantorZARNESet::TakeServerChanges()
{
    if (!isServer())
        return {};
    if (m_lost && !m_serverOpen)
        throw DataSourceError(ServerConnection::connectionLostText());
    if (m_serverOpen) {
        m_pg->consumeInput();
        serverAbsorb();
    }
    const Changes out = m_changes;
    m_changes = {};
    return out;
}
