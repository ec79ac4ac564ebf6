// The directory on a PostgreSQL server: the rows in memory read at once by COPY
// and kept current by the notifications the server's trigger sends on every change.
#include "ServerStore.h"

#include "DataSourceError.h"
#include "DirectoryCopy.h"
#include "Schema.h"
#include "ServerConnection.h"
#include "ServerSchema.h"

#include <QSocketNotifier>
#include <algorithm>
#include <charconv>

namespace {

using Value = ServerConnection::Value;

// Waiting for a server that does not answer: long enough for a slow network,
// short enough that the program does not seem to hang.
constexpr int ConnectTimeoutSeconds = 10;
constexpr int TestTimeoutSeconds = 5;

// The file's column names serve the server too: it folds unquoted names to lower
// case, and the names kept for a cursor are compared regardless of case.
static_assert(DirectoryStore::FieldCount == Schema::ZarneColumnCount);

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
    DirectoryStore::Rights rights{false, false};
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

void refuseOverLong(const QString &text)
{
    if (text.size() > DirectoryStore::MaxTextLength)
        throw DataSourceError(QStringLiteral("Текст длиннее %1 символов не может быть записан в базу данных.")
                                  .arg(DirectoryStore::MaxTextLength));
}

int changeableField(int gridColumn)
{
    const int field = DirectoryStore::fieldForGridColumn(gridColumn);
    if (field < 0)
        throw DataSourceError(QStringLiteral("Столбец не может быть изменён."));
    return field;
}

} // namespace

ServerStore::ServerStore(const QString &uri, QObject *parent) : DirectoryStore(parent), m_uri(uri.trimmed()) {}

ServerStore::~ServerStore()
{
    disconnectStore();
}

bool ServerStore::testServer(const QString &uri, QString *description)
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

bool ServerStore::connectStore()
{
    if (m_open)
        return true;
    if (!m_pg) {
        m_pg = std::make_unique<ServerConnection>();
        m_pg->onBroken = [this] { lost(); };
    }
    QString error;
    if (!m_pg->open(m_uri, ConnectTimeoutSeconds, &error)) {
        // A server that does not answer is tried again, as one that went away.
        m_lost = true;
        throw DataSourceError(error);
    }
    try {
        const ServerRights r = readRights(*m_pg);
        // Changes are heard from now on: whatever is read later is at least as new.
        m_pg->run(QByteArray("LISTEN ") + ServerSchema::ChangeChannel, {});
        m_rights = r.rights;
    } catch (const DataSourceError &) {
        m_pg->close();
        throw;
    }
    m_open = true;
    m_lost = false;
    m_name = m_pg->displayName();
    m_directory.drop();
    m_changes = {};
    watchSocket();
    return true;
}

void ServerStore::watchSocket()
{
    const int socket = notificationSocket();
    if (socket < 0 || (m_notifier && m_notifier->socket() == socket)) {
        if (m_notifier)
            m_notifier->setEnabled(true);
        return;
    }
    delete m_notifier;
    m_notifier = new QSocketNotifier(socket, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        try {
            takeOthersChanges();
        } catch (const DataSourceError &) {
            emit connectionBroken();
        }
    });
}

void ServerStore::disconnectStore()
{
    if (m_notifier)
        m_notifier->setEnabled(false);
    if (m_pg)
        m_pg->close();
    m_open = false;
    m_inGroup = false;
    m_options.reset();
    m_writtenInGroup.clear();
    m_directory.drop();
}

void ServerStore::lost()
{
    // Called while a statement fails; the exception it raises follows.
    m_lost = true;
    m_open = false;
    m_options.reset();
    m_inGroup = false;
    m_writtenInGroup.clear();
    m_directory.drop();
    if (m_notifier)
        m_notifier->setEnabled(false);
    if (m_pg)
        m_pg->close();
}

ServerConnection &ServerStore::server(const QString &context)
{
    // After a loss nothing is written until the program connects again on purpose.
    if (m_lost && !m_open)
        throw DataSourceError(errorText(ServerConnection::connectionLostText(), context));
    connectStore();
    return *m_pg;
}

DirectoryStore::LoadState ServerStore::loadDirectory(const std::function<void(int, int)> &progress)
{
    // Reading connects again after a loss: everything is read anew then.
    connectStore();
    if (m_directory.isCurrent()) {
        absorb();
        if (m_directory.isCurrent())
            return LoadState::Ready;
    }
    return readAll(progress);
}

DirectoryStore::LoadState ServerStore::readAll(const std::function<void(int, int)> &progress)
{
    ServerConnection &c = *m_pg;
    // What was heard before this reading is in it.
    ServerConnection::Notification note;
    c.consumeInput();
    while (c.nextNotification(&note)) {
    }
    if (c.columnsOf("SELECT * FROM zarne", 0) != FieldCount)
        return LoadState::WrongShape;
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
    c.copyOut("COPY (SELECT * FROM zarne LIMIT " + QByteArray::number(RecordLimit) + ") TO STDOUT",
              [&](QByteArrayView line) {
                  if (!batch.appendCopyRow(line)) {
                      shaped = false;
                      return false;
                  }
                  if ((++rows & 1023) == 0 && progress)
                      progress(rows, std::max(records, rows));
                  return true;
              });
    if (!shaped)
        return LoadState::WrongShape;
    if (batch.rowCount() >= RecordLimit)
        return LoadState::OverLimit;
    batch.finish();
    m_directory.adopt(std::move(batch));
    return LoadState::Ready;
}

DirectoryRows::Batch ServerStore::matchingRows(const DirectoryQuery &query, int limit, bool *connected)
{
    // A server matches and orders by other rules (its LIKE heeds case), so the
    // answer is the program's own, in the loading's order: from the rows in
    // memory, or, over the record limit where they are not kept, from the table
    // read for this answer.
    connectStore();
    if (connected)
        *connected = true;
    if (m_directory.isCurrent())
        absorb();
    DirectoryRows read;
    if (!m_directory.isCurrent()) {
        DirectoryRows::Batch all;
        bool shaped = true;
        m_pg->copyOut("COPY (SELECT * FROM zarne) TO STDOUT", [&](QByteArrayView line) {
            shaped = all.appendCopyRow(line);
            return shaped;
        });
        if (!shaped)
            throw DataSourceError(QStringLiteral("Таблица справочника на сервере имеет неверный вид."));
        all.finish();
        read.adopt(std::move(all));
    }
    DirectoryRows &rows = m_directory.isCurrent() ? m_directory : read;
    DirectoryRows::Batch batch;
    QByteArrayView values[FieldCount];
    for (const int r : rows.select(query)) {
        if (batch.rowCount() >= limit)
            break;
        for (int f = 0; f < FieldCount; ++f)
            values[f] = rows.value(r, f);
        batch.appendRow(values);
    }
    batch.finish();
    return batch;
}

void ServerStore::readOptions(QString *version, QString *thanks)
{
    // Every loading asks for them: they are read once per connection and change,
    // not once per keystroke of a quick search.
    if (m_options && m_open) {
        *version = m_options->first;
        *thanks = m_options->second;
        return;
    }
    const ServerResult r = server(QString()).run("SELECT version, thanks FROM options LIMIT 1", {});
    if (r.rows() < 1)
        throw DataSourceError(QStringLiteral("Нет текущей записи."));
    *version = QString::fromUtf8(r.value(0, 0));
    *thanks = QString::fromUtf8(r.value(0, 1));
    m_options.emplace(*version, *thanks);
}

void ServerStore::beginGroup()
{
    server(NotStored).run("BEGIN", {}, NotStored);
    m_inGroup = true;
    m_writtenInGroup.clear();
}

void ServerStore::commitGroup()
{
    if (!m_inGroup)
        return;
    // A transaction the server has given up on answers COMMIT with a rollback.
    m_inGroup = false;
    bool stored = false;
    try {
        const ServerResult r = server(QStringLiteral("Изменения не записаны."))
                                   .run("COMMIT", {}, QStringLiteral("Изменения не записаны."));
        stored = r.commandTag() == "COMMIT";
    } catch (const DataSourceError &) {
        restoreAfterRollback();
        throw;
    }
    if (!stored) {
        restoreAfterRollback();
        throw DataSourceError(QStringLiteral("Сервер отменил группу изменений целиком: изменения не записаны."));
    }
    m_writtenInGroup.clear();
}

void ServerStore::rollbackGroup()
{
    if (!m_inGroup)
        return;
    m_inGroup = false;
    try {
        server(QString()).run("ROLLBACK", {});
    } catch (const DataSourceError &) {
    }
    restoreAfterRollback();
}

void ServerStore::written(int id)
{
    if (m_inGroup)
        m_writtenInGroup.push_back(id);
}

int ServerStore::insertRecord(int gridColumn, const QString &text)
{
    refuseOverLong(text);
    const int field = fieldForGridColumn(gridColumn);
    ServerConnection &c = server(NotStored);
    const ServerResult r = field >= 0
        ? c.run("INSERT INTO zarne (" + QByteArray(Schema::ZarneColumns[field]) + ") VALUES ($1) RETURNING *",
                {textValue(text)}, NotStored)
        : c.run("INSERT INTO zarne DEFAULT VALUES RETURNING *", {}, NotStored);
    const DirectoryRows::Batch stored = batchOf(r);
    if (stored.rowCount() != 1)
        throw DataSourceError(errorText(QStringLiteral("Сервер не вернул новую запись."), NotStored));
    const int newId = stored.ids.front();
    m_directory.recordsChanged({newId}, stored);
    written(newId);
    return newId;
}

DirectoryStore::WriteResult ServerStore::conditionalUpdate(int id, const QString &value, int field,
                                                           const QString *expected)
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
        written(id);
        // The copy takes the value as the server returned it.
        if (r.isNull(0, 0))
            refresh({id});
        else
            m_directory.fieldWritten(id, field, r.value(0, 0));
        return {Outcome::Stored, QString::fromUtf8(r.value(0, 0))};
    }
    if (!expected)
        return {Outcome::DeletedMeanwhile, QString()};
    const ServerResult now = c.run("SELECT " + column + " FROM zarne WHERE id = $1", {number(id)}, NotStored);
    if (now.rows() == 0)
        return {Outcome::DeletedMeanwhile, QString()};
    return {Outcome::ChangedMeanwhile, QString::fromUtf8(now.value(0, 0))};
}

DirectoryStore::WriteResult ServerStore::updateField(int id, int gridColumn, const QString &text,
                                                     const QString &expected)
{
    refuseOverLong(text);
    const int field = changeableField(gridColumn);
    return conditionalUpdate(id, text, field, &expected);
}

DirectoryStore::Outcome ServerStore::deleteRecord(int id)
{
    const QString context = QStringLiteral("Запись не удалена.");
    ServerConnection &c = server(context);
    const ServerResult r = c.run("DELETE FROM zarne WHERE id = $1 RETURNING id", {number(id)}, context);
    m_directory.recordsChanged({id}, DirectoryRows::Batch{});
    if (r.rows() == 0)
        return Outcome::DeletedMeanwhile;
    written(id);
    return Outcome::Stored;
}

void ServerStore::restoreAfterRollback()
{
    try {
        if (m_open)
            refresh(m_writtenInGroup);
        else
            m_directory.drop();
    } catch (const DataSourceError &) {
        m_directory.drop();
    }
    m_writtenInGroup.clear();
}

int ServerStore::refresh(const std::vector<int> &ids)
{
    if (ids.empty() || !m_directory.isCurrent())
        return 0;
    const ServerResult r = server(QString()).run("SELECT * FROM zarne WHERE id = ANY($1)", {idArray(ids)});
    return m_directory.recordsChanged(ids, batchOf(r));
}

void ServerStore::absorb()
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
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    const auto named = [&] {
        std::vector<int> all;
        std::set_union(m_changes.ids.begin(), m_changes.ids.end(), ids.begin(), ids.end(), std::back_inserter(all));
        m_changes.ids = std::move(all);
    };
    if (reload) {
        // The whole directory was replaced, or its options changed: read again
        // what the program holds.
        m_options.reset();
        named();
        m_changes.records += int(ids.size());
        m_changes.readAgain = true;
        if (m_directory.isCurrent()) {
            m_directory.drop();
            readAll({});
        }
        return;
    }
    if (ids.empty())
        return;
    named();
    if (!m_directory.isCurrent()) {
        m_changes.records += int(ids.size());
        return;
    }
    m_changes.records += refresh(ids);
    // A directory grown to the limit is not kept in memory: it is loaded anew.
    if (m_directory.rowCount() >= RecordLimit) {
        m_directory.drop();
        m_changes.readAgain = true;
    }
}

int ServerStore::notificationSocket() const
{
    return m_open && m_pg ? m_pg->notificationFd() : -1;
}

void ServerStore::takeOthersChanges()
{
    if (m_lost && !m_open)
        throw DataSourceError(ServerConnection::connectionLostText());
    if (m_open) {
        m_pg->consumeInput();
        absorb();
    }
    if (m_changes.records == 0 && !m_changes.readAgain) {
        m_changes = {};
        return;
    }
    const OtherChanges out = std::move(m_changes);
    m_changes = {};
    emit othersChanged(out);
}

bool ServerStore::writeCopy(const QString &file, QString *error)
{
    const DirectoryCopy::Result r = DirectoryCopy::copy(m_uri, file);
    if (error)
        *error = r.error;
    return r.ok;
}

bool ServerStore::replaceFrom(const QString &file, QString *error)
{
    const DirectoryCopy::Result r = DirectoryCopy::copy(file, m_uri);
    if (error)
        *error = r.error;
    return r.ok;
}
