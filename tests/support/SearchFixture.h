#pragma once

#include "TestSupport.h"
#include "ViewFixture.h"

#include "components/CGridCtrl.h"
#include "platform/HelpViewer.h"
#include "platform/ProgramFolder.h"
#include "search/RecordFilter.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QSet>
#include <QTimer>
#include <functional>

// Helpers of the tests of finding records: typing as a user types (any letters,
// which QTest::keyClicks cannot send), the records of a database file as plain
// rows, the records a grid shows, and driving a modal dialog.
namespace SearchFixture {

// The filter's condition as it follows "SELECT * FROM ZARNE", with its bound
// values as texts, to be run against the file by a reference query.
struct FilterQuery
{
    QString where;
    QStringList bound;
};
inline FilterQuery filterQuery(const FilterFields &fields)
{
    QVariantList params;
    FilterQuery q{::FilterQuery(fields).statement(&params), {}};
    q.where.remove(QStringLiteral("SELECT * FROM ZARNE"));
    for (const QVariant &p : params)
        q.bound << p.toString();
    return q;
}

// A help topic page in the program's folder, as the help viewer finds it.
inline void writeHelpTopic(int topic)
{
    QDir().mkpath(ProgramFolder::filePath(QStringLiteral("vzhelp")));
    QFile f(HelpViewer::topicPath(topic));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("<html><body><h1>Раздел %1</h1></body></html>").arg(topic).toUtf8());
}

// Sends each character of text to w as a key press of its own.
inline void type(QWidget *w, const QString &text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// The thirteen columns of a record, in the table's order (NAME first, ID at 8).
struct Record
{
    QStringList values;
    int id() const { return values.value(8).toInt(); }
    QString operator[](const char *column) const;
};

inline const char *const Columns[13] = {"NAME",      "KAFEDRA", "FAK",   "WORK", "ZVANIE",  "DATA_BORN", "ADUCATION",
                                        "TELEPHONE", "ID",      "EMAIL", "URL",  "COMMENT", "PREDMET"};

inline QString Record::operator[](const char *column) const
{
    for (int i = 0; i < 13; ++i)
        if (qstrcmp(Columns[i], column) == 0)
            return values.value(i);
    return {};
}

// Every record of the file (the program must not hold it).
inline QList<Record> records(const QString &path)
{
    QStringList parts;
    for (const char *c : Columns)
        parts << QStringLiteral("ifnull(%1, '')").arg(QLatin1String(c));
    const QStringList rows = TestSupport::query(
        path, QStringLiteral("SELECT %1 FROM ZARNE").arg(parts.join(QStringLiteral(" || char(31) || "))));
    QList<Record> out;
    for (const QString &r : rows)
        out.append(Record{r.split(QChar(31))});
    return out;
}

inline QSet<int> ids(const QList<Record> &rs)
{
    QSet<int> s;
    for (const Record &r : rs)
        s.insert(r.id());
    return s;
}

// The records the grid shows, by their ID.
inline QSet<int> shownIds(const CGridCtrl &g)
{
    QSet<int> s;
    for (int r = 1; r < g.RowCount(); ++r)
        s.insert(g.CellText(r, 1).toInt());
    return s;
}

// Runs a command that opens a modal dialog: drive() gets the dialog once it is up;
// the dialog is closed afterwards in any case, so a failing check cannot hang the
// test. Returns whether a dialog came up at all.
inline bool withModal(const std::function<void()> &command, const std::function<void(QDialog *)> &drive)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        drive(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    command();
    QCoreApplication::processEvents();
    return seen;
}

} // namespace SearchFixture
