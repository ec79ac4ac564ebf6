#pragma once

// Shared steps of the editing tests: editing a cell as a user does, running the
// add-rows dialog, and the check that the database holds exactly what the grid
// shows.

#include "TestSupport.h"
#include "UserInput.h"
#include "ViewFixture.h"

#include "data/CvantorZARNESet.h"
#include "editing/CRowDlg.h"
#include "editing/EditController.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <functional>

namespace EditingHelpers {

using ViewFixture::Window;

inline EditController &editing(Window &w)
{
    return *w.frame()->editController();
}

// The table's text columns in grid column order (2 to 13).
inline const QStringList &gridColumnNames()
{
    static const QStringList names = {"NAME",      "FAK",       "PREDMET",   "KAFEDRA", "WORK", "ZVANIE",
                                      "ADUCATION", "DATA_BORN", "TELEPHONE", "EMAIL",   "URL",  "COMMENT"};
    return names;
}

// Every record of the table: ID -> texts of grid columns 2 to 13. The program's
// connection is closed first; its next command connects again.
inline QHash<int, QStringList> storedRecords(Window &w)
{
    w.closeDatabase();
    QStringList parts;
    parts << QStringLiteral("ID");
    for (const QString &c : gridColumnNames())
        parts << QStringLiteral("ifnull(%1, '')").arg(c);
    const QStringList rows = TestSupport::query(
        w.dbPath(), QStringLiteral("SELECT %1 FROM ZARNE").arg(parts.join(QStringLiteral(" || char(31) || "))));
    QHash<int, QStringList> out;
    for (const QString &row : rows) {
        QStringList fields = row.split(QChar(31));
        const int id = fields.takeFirst().toInt();
        out.insert(id, fields);
    }
    return out;
}

inline QStringList storedRecord(Window &w, int id)
{
    return storedRecords(w).value(id);
}

inline QStringList gridRow(Window &w, int row)
{
    QStringList out;
    for (int c = 2; c < 14; ++c)
        out << w.grid().CellText(row, c);
    return out;
}

// Nothing is lost and nothing invented: every record row shows its record exactly,
// the table holds no record that the grid does not show, blank rows are empty and
// coloured, and the counters agree with the grid. `orphans` are rows whose record
// the test deleted behind the program's back.
inline void checkStored(Window &w, const QSet<int> &orphans = {})
{
    QHash<int, QStringList> stored = storedRecords(w);
    const int inTable = int(stored.size());
    CGridCtrl &g = w.grid();
    int recordRows = 0;
    int blankRows = 0;
    for (int r = 1; r < g.RowCount(); ++r) {
        const int id = g.CellText(r, 1).toInt();
        if (id > 0) {
            ++recordRows;
            if (orphans.contains(id)) {
                QVERIFY2(!stored.contains(id), qPrintable(QStringLiteral("record %1 exists again").arg(id)));
                continue;
            }
            QVERIFY2(stored.contains(id),
                     qPrintable(QStringLiteral("row %1: record %2 is not in the table").arg(r).arg(id)));
            QCOMPARE(gridRow(w, r), stored.take(id));
        } else {
            ++blankRows;
            QCOMPARE(g.CellText(r, 1), QStringLiteral("0"));
            QCOMPARE(gridRow(w, r).join(QString()), QString());
            QCOMPARE(g.CellBackground(r, 2), CvantorZARNEView::BlankRowColour());
        }
    }
    QVERIFY2(stored.isEmpty(), qPrintable(QStringLiteral("records not shown: %1").arg(stored.size())));
    QCOMPARE(w.view()->shownRecordCount(), recordRows);
    QCOMPARE(w.session().blankRowCount(), blankRows);
    QCOMPARE(w.session().totalRecordCount(), inTable + int(orphans.size()));
    QCOMPARE(w.view()->blankCounter()->isVisible(), blankRows > 0);
}

#define CHECK_STORED(...)                                                                                              \
    do {                                                                                                               \
        EditingHelpers::checkStored(__VA_ARGS__);                                                                      \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (0)

using UserInput::typeText;

// Replaces the cell's text in the editor and presses Enter.
inline bool typeIntoCell(Window &w, int row, int col, const QString &text)
{
    QLineEdit *editor = w.openEditor(row, col);
    if (!editor)
        return false;
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(editor, Qt::Key_Backspace);
    else
        typeText(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    return !w.grid().IsCellBeingEdited(row, col);
}

#define TYPE_INTO(w, row, col, text) QVERIFY(EditingHelpers::typeIntoCell(w, row, col, text))

// Runs the add-rows command; `drive` works its dialog while it is open. Returns
// whether the dialog was shown.
inline bool runRowsDialog(Window &w, const std::function<void(CRowDlg *)> &drive)
{
    bool seen = false;
    QObject guard; // a dialog that never opens leaves no timer behind
    QTimer::singleShot(0, &guard, [&] {
        auto *dlg = qobject_cast<CRowDlg *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        seen = true;
        drive(dlg);
        if (dlg->isVisible())
            dlg->reject();
    });
    w.command(Cmd::AddRows);
    return seen;
}

// Types a value over the dialog's field and presses Enter.
inline void enterRows(CRowDlg *dlg, const QString &value)
{
    QLineEdit *edit = dlg->rowsEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, value);
    if (value.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Return);
}

inline bool addRowsThroughDialog(Window &w, const QString &value)
{
    return runRowsDialog(w, [&](CRowDlg *dlg) { enterRows(dlg, value); });
}

// The rows that hold a selected cell, top to bottom.
inline QList<int> selectedRows(const CGridCtrl &g)
{
    QList<int> rows;
    for (CCellID c = g.NextSelectedCell(); c.IsValid(); c = g.NextSelectedCell(c))
        if (rows.isEmpty() || rows.back() != c.row)
            rows << c.row;
    return rows;
}

} // namespace EditingHelpers
