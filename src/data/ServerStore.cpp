// The directory on a PostgreSQL server: the rows in memory read at once by COPY
// and kept current by the notifications the server's trigger sends on every change.
#include "ServerStore.h"

#include "DataSourceError.h"
#include "DirectoryCopy.h"
#include "Schema.h"
#include "ServerConnection.h"
#include "ServerSchema.h"
#include "resources/ServerDataTexts.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QStringList>
#include <QThread>
#include <QTimer>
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

const QString NotStored = ServerDataTexts::NotStored;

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

// The directory's columns named in the file's order: the rows are read by name,
// never by the table's own order of columns.
const QByteArray &columnList()
{
    static const QByteArray list = [] {
        QByteArray l;
        for (const char *c : Schema::ZarneColumns) {
            if (!l.isEmpty())
                l += ", ";
            l += QByteArray(c).toLower();
        }
        return l;
    }();
    return list;
}

// What is wrong with the shape of the tables, in the program's words, or empty:
// zarne has the 13 columns by name and no other, options has version and
// thanks and its row. A directory of another shape is not opened at all.
QString shapeProblem(ServerConnection &c)
{
    auto columns = [&c](const char *table) {
        QStringList names;
        const ServerResult r = c.run("SELECT attname FROM pg_attribute WHERE attrelid = to_regclass($1)"
                                     " AND attnum > 0 AND NOT attisdropped",
                                     {textValue(QString::fromLatin1(table))});
        for (int i = 0; i < r.rows(); ++i)
            names << QString::fromUtf8(r.value(i, 0));
        return names;
    };
    QStringList expected;
    for (const char *name : Schema::ZarneColumns)
        expected << QString::fromLatin1(name).toLower();
    const QStringList zarne = columns("zarne");
    QStringList missing, extra, problems;
    for (const QString &name : expected)
        if (!zarne.contains(name))
            missing << name;
    for (const QString &name : zarne)
        if (!expected.contains(name))
            extra << name;
    if (!missing.isEmpty())
        problems << ServerDataTexts::ShapeMissingColumns.arg(missing.join(QStringLiteral(", ")));
    if (!extra.isEmpty())
        problems << ServerDataTexts::ShapeExtraColumns.arg(extra.join(QStringLiteral(", ")));
    const QStringList options = columns("options");
    if (!options.contains(QStringLiteral("version")) || !options.contains(QStringLiteral("thanks")))
        problems << ServerDataTexts::ShapeOptionsColumns;
    else if (c.run("SELECT count(*) FROM options", {}).value(0, 0) == "0")
        problems << ServerDataTexts::ShapeOptionsRow;
    if (problems.isEmpty())
        return {};
    return ServerDataTexts::WrongShape.arg(problems.join(QStringLiteral("; ")));
}

struct ServerRights
{
    bool tables = false;
    bool read = false;
    DirectoryStore::Rights rights{false, false, {}};
};

// Whether both tables are there, and what the connected user may do with them:
// change rows of zarne (insert, update and delete), and replace the whole
// directory (own both tables, or be a member of their owner).
ServerRights readRights(ServerConnection &c)
{
    const ServerResult r =
        c.run("SELECT has_table_privilege(z.oid, 'INSERT') AND has_table_privilege(z.oid, 'UPDATE')"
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
        throw DataSourceError(ServerDataTexts::TextTooLong.arg(DirectoryStore::MaxTextLength));
}

int changeableField(int gridColumn)
{
    const int field = DirectoryStore::fieldForGridColumn(gridColumn);
    if (field < 0)
        throw DataSourceError(ServerDataTexts::ColumnNotChangeable);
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
            *description = ServerDataTexts::NoAddress;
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
            said = ServerDataTexts::Connected.arg(c.displayName());
            if (!r.tables) {
                said += ServerDataTexts::TestNoDirectory;
            } else if (!r.read) {
                said += ServerDataTexts::TestNoReadRight;
            } else {
                ok = true;
                if (r.rights.ownsTables)
                    said += ServerDataTexts::TestRightsOwner;
                else if (r.rights.edit)
                    said += ServerDataTexts::TestRightsEdit;
                else
                    said += ServerDataTexts::TestRightsRead;
            }
        } catch (const DataSourceError &e) {
            said = e.message();
        }
    }
    if (description)
        *description = said;
    return ok;
}

ServerConnection &ServerStore::connection()
{
    if (!m_pg) {
        m_pg = std::make_unique<ServerConnection>();
        m_pg->onBroken = [this] { lost(); };
        if (m_eventsGoOn)
            m_pg->setAnswerWait(this);
    }
    return *m_pg;
}

void ServerStore::setEventsGoOnWhileWaiting(bool on)
{
    m_eventsGoOn = on;
    if (m_pg)
        m_pg->setAnswerWait(on ? this : nullptr);
}

void ServerStore::sent()
{
    m_waitClock.start();
    m_saidWaiting = false;
    // Notifications are taken once the answer is in: taking them now would ask
    // the busy connection for the records they name.
    if (m_notifier)
        m_notifier->setEnabled(false);
}

void ServerStore::waitReadable(int fd)
{
    QEventLoop loop;
    QSocketNotifier readable(fd, QSocketNotifier::Read);
    connect(&readable, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    QTimer say;
    if (!m_saidWaiting) {
        say.setSingleShot(true);
        connect(&say, &QTimer::timeout, this, [this] {
            m_saidWaiting = true;
            emit waitingForServer(true);
        });
        say.start(int(qMax<qint64>(0, SayWaitingAfterMs - m_waitClock.elapsed())));
    }
    // Painting, timers and other sockets go on; keys and clicks wait for the
    // answer, as they would behind a busy window.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void ServerStore::answered()
{
    // The notifications that came meanwhile are taken from the event loop.
    if (m_notifier && m_open)
        m_notifier->setEnabled(true);
    if (m_saidWaiting) {
        m_saidWaiting = false;
        emit waitingForServer(false);
    }
}

bool ServerStore::connectStore()
{
    if (m_open)
        return true;
    // Whoever needs the connection now does not wait for one under way.
    endOpening();
    QString error;
    if (!connection().open(m_uri, ConnectTimeoutSeconds, &error)) {
        // A server that does not answer is tried again, as one that went away.
        // Once it has gone, the program's words say why a write fails; libpq's
        // reason serves the first connection, where an address may be wrong.
        const bool wasLost = m_lost;
        m_lost = true;
        throw DataSourceError(wasLost ? ServerConnection::connectionLostText() : error);
    }
    return finishConnect();
}

bool ServerStore::finishConnect()
{
    try {
        applyTimeouts();
        const ServerRights r = readRights(*m_pg);
        if (!r.tables)
            throw DataSourceError(ServerDataTexts::NoDirectory);
        if (r.read)
            if (const QString wrong = shapeProblem(*m_pg); !wrong.isEmpty())
                throw DataSourceError(wrong);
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
    m_large.drop();
    m_changes = {};
    m_named.clear();
    watchSocket();
    return true;
}

void ServerStore::connectInBackground()
{
    if (m_open || m_connecting) {
        if (m_open)
            QMetaObject::invokeMethod(
                this, [this] { emit connectionAttempted(true); }, Qt::QueuedConnection);
        return;
    }
    m_connecting = true;
    if (!m_openingTimer) {
        m_openingTimer = new QTimer(this);
        m_openingTimer->setSingleShot(true);
        connect(m_openingTimer, &QTimer::timeout, this, [this] {
            // The server did not answer in time: given up, as libpq would.
            endOpening();
            m_lost = true;
            emit connectionAttempted(false);
        });
    }
    m_openingTimer->start(m_connectTimeoutMs);
    followOpening(int(connection().startOpen(m_uri, ConnectTimeoutSeconds, nullptr)));
}

void ServerStore::followOpening(int step)
{
    using Opening = ServerConnection::Opening;
    if (m_openingNotifier) {
        m_openingNotifier->setEnabled(false);
        m_openingNotifier->deleteLater();
        m_openingNotifier = nullptr;
    }
    if (step == int(Opening::Done) || step == int(Opening::Failed)) {
        m_openingTimer->stop();
        m_connecting = false;
        bool connected = false;
        if (step == int(Opening::Done)) {
            try {
                connected = finishConnect();
            } catch (const DataSourceError &) {
            }
        }
        if (!connected)
            m_lost = true;
        emit connectionAttempted(connected);
        return;
    }
    m_openingNotifier = new QSocketNotifier(
        m_pg->socket(), step == int(Opening::WaitRead) ? QSocketNotifier::Read : QSocketNotifier::Write, this);
    connect(m_openingNotifier, &QSocketNotifier::activated, this,
            [this] { followOpening(int(m_pg->continueOpen(nullptr))); });
}

void ServerStore::endOpening()
{
    if (!m_connecting)
        return;
    m_connecting = false;
    if (m_openingTimer)
        m_openingTimer->stop();
    if (m_openingNotifier) {
        m_openingNotifier->setEnabled(false);
        m_openingNotifier->deleteLater();
        m_openingNotifier = nullptr;
    }
    if (m_pg)
        m_pg->close();
}

void ServerStore::setTimeouts(int lockMs, int statementMs)
{
    m_lockTimeoutMs = lockMs;
    m_statementTimeoutMs = statementMs;
    if (m_open)
        applyTimeouts();
}

void ServerStore::applyTimeouts()
{
    // A user waits for every statement of this connection: none may wait for
    // ever on a record another session keeps locked, or on a server that
    // stopped answering.
    m_pg->run("SELECT set_config('lock_timeout', $1, false), set_config('statement_timeout', $2, false)",
              {number(m_lockTimeoutMs), number(m_statementTimeoutMs)});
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
    endOpening();
    if (m_notifier)
        m_notifier->setEnabled(false);
    if (m_pg)
        m_pg->close();
    m_open = false;
    m_inGroup = false;
    m_options.reset();
    m_writtenInGroup.clear();
    m_directory.drop();
    m_large.drop();
}

void ServerStore::lost()
{
    // Called while a statement fails; the exception it raises follows. The
    // rows and options read so far are kept: until the server is back, every
    // reading answers from them (they may be out of date), and the next
    // connection reads everything anew.
    m_lost = true;
    m_open = false;
    m_large.drop();
    // Inside a group the copy holds writes the server may never have stored.
    if (m_inGroup)
        m_directory.drop();
    m_inGroup = false;
    m_writtenInGroup.clear();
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
    // While the connection is lost the rows kept answer; connecting again is
    // the live refresh's business, which then reads everything anew.
    if (m_lost && !m_open && m_directory.isCurrent())
        return LoadState::Ready;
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
    while (c.nextNotification(&note)) {}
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
    c.copyOut("COPY (SELECT " + columnList() + " FROM zarne LIMIT " + QByteArray::number(RecordLimit) + ") TO STDOUT",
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
    // A change heard since lets the table read for the last answer go.
    m_pg->consumeInput();
    absorb();
    if (!m_directory.isCurrent() && !m_large.isCurrent()) {
        // Read and sorted once, then kept for the next keystrokes until a change.
        DirectoryRows::Batch all;
        bool shaped = true;
        m_pg->copyOut("COPY (SELECT " + columnList() + " FROM zarne) TO STDOUT", [&](QByteArrayView line) {
            shaped = all.appendCopyRow(line);
            return shaped;
        });
        if (!shaped)
            throw DataSourceError(ServerDataTexts::TableWrongShape);
        all.finish();
        m_large.adopt(std::move(all));
    }
    DirectoryRows &rows = m_directory.isCurrent() ? m_directory : m_large;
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
    if (m_options && (m_open || m_lost)) {
        *version = m_options->first;
        *thanks = m_options->second;
        return;
    }
    const ServerResult r = server(QString()).run("SELECT version, thanks FROM options LIMIT 1", {});
    if (r.rows() < 1)
        throw DataSourceError(ServerDataTexts::NoCurrentRecord);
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
    const QString context = ServerDataTexts::ChangesNotStored;
    QByteArray transaction;
    bool stored = false;
    try {
        ServerConnection &c = server(context);
        // Taken before COMMIT: when its answer is lost, the server is asked
        // afterwards what became of the transaction.
        transaction = c.run("SELECT pg_current_xact_id()", {}, context).value(0, 0).toByteArray();
        const ServerResult r = c.run("COMMIT", {}, context);
        stored = r.commandTag() == "COMMIT";
    } catch (const DataSourceError &) {
        if (transaction.isEmpty() || !m_lost) {
            restoreAfterRollback();
            throw;
        }
        const CommitOutcome outcome = lookUpCommit(transaction);
        if (outcome == CommitOutcome::Committed) {
            m_writtenInGroup.clear();
            return;
        }
        restoreAfterRollback();
        throw DataSourceError(outcome == CommitOutcome::Aborted ? ServerDataTexts::CommitLostNotStored
                                                                : ServerDataTexts::CommitLostUnknown);
    }
    if (!stored) {
        restoreAfterRollback();
        throw DataSourceError(ServerDataTexts::GroupRolledBack);
    }
    m_writtenInGroup.clear();
}

ServerStore::CommitOutcome ServerStore::lookUpCommit(const QByteArray &transaction)
{
    // A new connection asks; the server may not yet have seen the old one go,
    // and then still holds the transaction open for a moment.
    try {
        connectStore();
        for (int attempt = 0; attempt < LookUpAttempts; ++attempt) {
            const ServerResult r = m_pg->run("SELECT pg_xact_status($1::xid8)", {{transaction, false}});
            const QByteArrayView status = r.value(0, 0);
            if (status == "committed")
                return CommitOutcome::Committed;
            if (status == "aborted")
                return CommitOutcome::Aborted;
            if (status != "in progress")
                break;
            QThread::msleep(LookUpPauseMs);
        }
    } catch (const DataSourceError &) {
    }
    return CommitOutcome::Unknown;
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
                               ? c.run("INSERT INTO zarne (" + QByteArray(Schema::ZarneColumns[field])
                                           + ") VALUES ($1) RETURNING " + columnList(),
                                       {textValue(text)}, NotStored)
                               : c.run("INSERT INTO zarne DEFAULT VALUES RETURNING " + columnList(), {}, NotStored);
    const DirectoryRows::Batch stored = batchOf(r);
    if (stored.rowCount() != 1)
        throw DataSourceError(errorText(ServerDataTexts::NoNewRecord, NotStored));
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
    const QByteArray sql = expected ? "UPDATE zarne SET " + column + " = $1 WHERE id = $2 AND (" + column
                                          + " IS NOT DISTINCT FROM $3 OR (" + column
                                          + " IS NULL AND $3 = '')) RETURNING " + column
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
    const QString context = ServerDataTexts::RecordNotDeleted;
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
    const ServerResult r =
        server(QString()).run("SELECT " + columnList() + " FROM zarne WHERE id = ANY($1)", {idArray(ids)});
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
        // Any change, this program's own too, outdates a table read over the limit.
        if (note.channel == ServerSchema::ChangeChannel)
            m_large.drop();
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
    const auto named = [&] { name(ids); };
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

void ServerStore::name(const std::vector<int> &ids)
{
    for (const int id : ids) {
        if (m_named.count(id))
            continue; // what the program shows is the name before the first change
        const int row = m_directory.isCurrent() ? m_directory.rowOf(id) : -1;
        std::optional<QByteArray> before;
        if (row >= 0)
            before = m_directory.value(row, 0).toByteArray();
        m_named.emplace(id, std::move(before));
    }
}

int ServerStore::notificationSocket() const
{
    return m_open && m_pg ? m_pg->notificationFd() : -1;
}

void ServerStore::takeOthersChanges()
{
    // Asked from the event loop while a statement waits: taken once it is answered.
    if (waitingForAnswer())
        return;
    if (m_lost && !m_open)
        throw DataSourceError(ServerConnection::connectionLostText());
    if (m_open) {
        m_pg->consumeInput();
        absorb();
    }
    if (m_changes.records == 0 && !m_changes.readAgain) {
        m_changes = {};
        m_named.clear();
        return;
    }
    OtherChanges out = std::move(m_changes);
    m_changes = {};
    out.ids.reserve(m_named.size());
    out.namesBefore.reserve(m_named.size());
    for (auto &[id, before] : m_named) {
        out.ids.push_back(id);
        out.namesBefore.push_back(std::move(before));
    }
    m_named.clear();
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
