#pragma once

// A directory on a throwaway server and the real main window on it, for the
// tests (and the benchmark) of several users at once: the rows of a generated
// directory copied into the server, roles that may read or edit, and windows
// that connect as one of them.

#include "OwnedMainWindow.h"
#include "PgCluster.h"
#include "SampleGenerator.h"
#include "ServerDirectory.h"
#include "UserInput.h"

#include "app/CMainFrame.h"
#include "app/ShellController.h"
#include "components/CGridCtrl.h"
#include "components/CPPToolTip.h"
#include "core/CvantorZARNEDoc.h"
#include "core/ProgramSession.h"
#include "data/ServerSchema.h"
#include "data/ServerStore.h"
#include "resources/CommandIds.h"
#include "view/CvantorZARNEView.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <libpq-fe.h>
#include <memory>

namespace ServerWindow {

inline constexpr const char *Editor = "vzeditor";
inline constexpr const char *Reader = "vzreader";

// A plain libpq connection, as another program (or another user's copy of this
// one) has it.
class Client
{
public:
    explicit Client(const QString &uri) : m_conn(PQconnectdb(uri.toUtf8().constData())) {}
    ~Client() { PQfinish(m_conn); }
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;
    bool ok() const { return PQstatus(m_conn) == CONNECTION_OK; }
    QString error() const { return QString::fromUtf8(PQerrorMessage(m_conn)).trimmed(); }
    PGconn *conn() const { return m_conn; }

    // Runs one statement with text parameters; false (and error()) when refused.
    bool exec(const char *sql, const QList<QByteArray> &params = {})
    {
        PGresult *r = run(sql, params);
        const ExecStatusType s = PQresultStatus(r);
        PQclear(r);
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    }
    // The first column of every row; a NULL reads as an empty text.
    QStringList column(const char *sql, const QList<QByteArray> &params = {})
    {
        PGresult *r = run(sql, params);
        QStringList out;
        if (PQresultStatus(r) == PGRES_TUPLES_OK)
            for (int i = 0; i < PQntuples(r); ++i)
                out << QString::fromUtf8(PQgetvalue(r, i, 0));
        PQclear(r);
        return out;
    }
    QString value(const char *sql, const QList<QByteArray> &params = {})
    {
        const QStringList c = column(sql, params);
        return c.isEmpty() ? QString() : c.first();
    }

private:
    PGresult *run(const char *sql, const QList<QByteArray> &params)
    {
        std::vector<const char *> values;
        for (const QByteArray &p : params)
            values.push_back(p.constData());
        return PQexecParams(m_conn, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    }
    PGconn *m_conn;
};

// Makes database `name` of the cluster anew with the server's schema and the
// rows of a generated directory of `records` records (IDs as generated), the
// roles Editor and Reader with their rights. False with *error on failure.
inline bool makeDirectory(PgCluster &cluster, const QString &name, int records, const QString &scratch, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!cluster.createDatabase(name))
        return fail(cluster.error());
    for (const char *role : {Editor, Reader})
        if (!cluster.exec(
                QStringLiteral("DO $$ BEGIN CREATE ROLE %1 LOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END $$")
                    .arg(QLatin1String(role)),
                name))
            return fail(cluster.error());

    SampleOptions options;
    options.records = records;
    const QString file = scratch + QStringLiteral("/source-%1.mdb").arg(records);
    if (!QFile::exists(file) && !generateSampleDatabase(file, options, error))
        return false;

    QString why;
    if (!ServerDirectory::copyFile(file, cluster.uri(name), &why))
        return fail(why);
    Client admin(cluster.uri(name));
    if (!admin.ok())
        return fail(admin.error());
    if (!ServerSchema::grantEditors(admin.conn(), QLatin1String(Editor), &why)
        || !ServerSchema::grantReaders(admin.conn(), QLatin1String(Reader), &why))
        return fail(why.isEmpty() ? admin.error() : why);
    return true;
}

// The real main window on a directory on a server, past the start-up ticks (no
// splash, no reminder, no update check).
class Window : public OwnedMainWindow
{
public:
    explicit Window(const QString &uri)
    {
        createParts(uri);
        view()->timerTicks = 5;
        m_session->setUpdateCheckStarted(1);
        view()->tooltip().setDelays(20, CPPToolTip::AutoPopDelayMs);
        m_frame->show();
        QCoreApplication::processEvents();
        m_frame->shellController()->CloseSplash();
    }
    ServerStore &recordset() const { return *qobject_cast<ServerStore *>(&m_doc->store()); }
    QString caption() const { return m_frame->windowTitle(); }
    // Lets the event loop paint what the last step changed.
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Runs a command through its action, as the menu does; false when it is disabled.
    bool command(int id)
    {
        QAction *a = m_frame->action(id);
        if (!a)
            return m_frame->OnCommand(id);
        if (!a->isEnabled())
            return false;
        a->trigger();
        return true;
    }

    // The row showing the record `id`, -1 when none does.
    int rowOf(int id) const
    {
        const QString key = QString::number(id);
        for (int r = 1; r < grid().RowCount(); ++r)
            if (grid().CellText(r, 1) == key)
                return r;
        return -1;
    }

    // Types over the editor's text (without ending the edit).
    static void typeOver(QLineEdit *editor, const QString &text)
    {
        editor->selectAll();
        UserInput::typeText(editor, text);
    }
    // Edits a cell and presses Enter; false when no editor opened.
    bool typeInto(int row, int col, const QString &text)
    {
        QLineEdit *e = openEditor(row, col);
        if (!e)
            return false;
        typeOver(e, text);
        QTest::keyClick(e, Qt::Key_Return);
        return !grid().IsCellBeingEdited(row, col);
    }
};

} // namespace ServerWindow
