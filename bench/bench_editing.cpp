// Editing as the user waits for it, on 32766 records in the real main window: one
// committed cell, and a 10 x 10 paste with its undo, against the same
// single-column UPDATEs by ID, one transaction per command, through the SQLite C
// API, on a connection set up as the program's, and the changed cells shown.

#include "BenchSupport.h"
#include "FloorRows.h"
#include "FloorTable.h"

#include "app/CMainFrame.h"
#include "core/ProgramSession.h"
#include "data/CvantorZARNESet.h"
#include "editing/EditController.h"
#include "resources/CommandIds.h"
#include "view/CvantorZARNEView.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QPainter>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <sqlite3.h>
#include <unordered_map>

using namespace BenchSupport;

namespace {

constexpr int Records = 32766;
constexpr int PasteSize = 10;
constexpr int PasteRow = 100;

QString pasteText(int variant)
{
    QStringList lines;
    for (int r = 0; r < PasteSize; ++r) {
        QStringList cells;
        for (int c = 0; c < PasteSize; ++c)
            cells << QStringLiteral("вставка %1 %2.%3").arg(variant).arg(r).arg(c);
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

// The least painting of a cell: the table paints the background and the lines,
// a cell its text. A text the table changed is kept laid out as it was shown (a
// text shown before is not laid out again); the others are drawn as they come.
struct PlainCell : QStyledItemDelegate
{
    std::unordered_map<int, QStaticText> changed; // by row * 13 + column of the table
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect r = option.rect.adjusted(3, 0, -3, 0);
        const auto it = changed.find(index.row() * 13 + index.column());
        if (it == changed.end()) {
            painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
            return;
        }
        painter->save();
        painter->setClipRect(r);
        painter->drawStaticText(QPointF(r.left(), r.top() + (r.height() - it->second.size().height()) / 2), it->second);
        painter->restore();
    }
};

// The floor: the paste's 100 single-column UPDATEs by ID, or the 100 that put the
// texts from before it back (its undo), each command in a transaction of its own,
// on an exclusive connection to a copy of the same directory, and then the same
// cells shown: the changed block of a bare table of the same rows, the grid's
// size and scrolled as far, repainted. The records are the ones the paste reaches
// in the grid, so the same pages of the file are written; the texts from before
// are the table's, as a program that shows them holds them. Each command must be
// on disk by itself when it is done: the user may quit, or the power fail,
// between the paste and the undo. So a paste with its undo is two committed
// groups of 100, not one of 200; one transaction for both would leave the pasted
// texts never stored, which is not the same result.
struct Updates
{
    sqlite3 *db = nullptr;
    std::vector<int> ids;
    std::vector<sqlite3_stmt *> statements;
    std::vector<QByteArray> before;       // row by row, PasteSize texts each
    std::vector<QStaticText> beforeShown; // as the table showed them
    FloorTable::Model model;
    QTableView table;
    PlainCell painting;
    int variant = 0;

    // The grid shows `top` as its first row, in rows of `rowHeight` under a
    // header of `headerHeight`, in `size`.
    Updates(const FloorRows &rows, int top, int rowHeight, int headerHeight, QSize size)
    {
        const QString path = scratchFolder() + QStringLiteral("/updates.mdb");
        QFile::remove(path);
        QFile::copy(database(Records), path);
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
        for (int c = 2; c < 2 + PasteSize; ++c) {
            const QByteArray column = CvantorZARNESet::columnName(CvantorZARNESet::Field(FloorTable::fieldOf(c)));
            sqlite3_stmt *u = nullptr;
            sqlite3_prepare_v2(db, QByteArray("UPDATE ZARNE SET " + column + " = ?1 WHERE ID = ?2").constData(), -1, &u,
                               nullptr);
            statements.push_back(u);
        }
        FloorTable::setUp(table, model);
        table.setItemDelegate(&painting);
        table.resize(size);
        table.verticalHeader()->setDefaultSectionSize(rowHeight);
        table.horizontalHeader()->setFixedHeight(headerHeight);
        model.fill(rows);
        for (int r = 0; r < PasteSize; ++r) {
            ids.push_back(text(PasteRow + r, 1).toInt());
            for (int c = 0; c < PasteSize; ++c) {
                before.push_back(text(PasteRow + r, 2 + c));
                beforeShown.emplace_back(QString::fromUtf8(before.back()));
                beforeShown.back().setTextFormat(Qt::PlainText);
                painting.changed[(PasteRow + r - 1) * 13 + 1 + c] = beforeShown.back();
            }
        }
        QApplication::processEvents();
        table.scrollTo(model.index(top - 1, 0), QAbstractItemView::PositionAtTop);
        QApplication::processEvents();
    }
    ~Updates()
    {
        for (sqlite3_stmt *s : statements)
            sqlite3_finalize(s);
        sqlite3_close(db);
    }
    // The text of a cell, by the grid's row and column.
    QByteArray text(int row, int col) const
    {
        const auto &cell = model.cells[size_t(row - 1) * 13 + size_t(col - 1)];
        return QByteArray(model.bytes.data() + cell.first, cell.second);
    }
    // One command: the pasted texts, or the texts from before them.
    bool run(bool paste)
    {
        bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (paste)
            ++variant;
        std::vector<QByteArray> texts;
        texts.reserve(PasteSize * PasteSize);
        for (int r = 0; r < PasteSize; ++r) {
            for (int c = 0; c < PasteSize; ++c) {
                texts.push_back(paste ? QStringLiteral("вставка %1 %2.%3").arg(variant).arg(r).arg(c).toUtf8()
                                      : before[size_t(r * PasteSize + c)]);
                const QByteArray &text = texts.back();
                sqlite3_stmt *st = statements[size_t(c)];
                sqlite3_bind_text(st, 1, text.constData(), int(text.size()), SQLITE_STATIC);
                sqlite3_bind_int(st, 2, ids[size_t(r)]);
                ok = sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(db) == 1 && ok;
                sqlite3_reset(st);
            }
        }
        ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
        for (int r = 0; r < PasteSize; ++r) {
            for (int c = 0; c < PasteSize; ++c) {
                const size_t i = size_t(r * PasteSize + c);
                QStaticText &shown = painting.changed[(PasteRow + r - 1) * 13 + 1 + c];
                if (paste) {
                    shown = QStaticText(QString::fromUtf8(texts[i]));
                    shown.setTextFormat(Qt::PlainText);
                } else {
                    shown = beforeShown[i];
                }
            }
        }
        emit model.dataChanged(model.index(PasteRow - 1, 1), model.index(PasteRow + PasteSize - 2, PasteSize));
        QApplication::processEvents();
        return ok;
    }
};

} // namespace

int main()
{
    app();
    MainWindow w(Records);
    CvantorZARNEView *view = w.view();
    CGridCtrl &grid = view->grid();
    EditController &editing = *w.frame->editController();
    FloorRows rows;
    {
        sqlite3 *db = openReadOnly(database(Records));
        rows.read(db);
        rows.sort();
        sqlite3_close(db);
    }
    grid.MoveFocusTo(PasteRow, 2);
    w.settle();
    Updates updates(rows, grid.rowAt(0) + 1, grid.verticalHeader()->defaultSectionSize(),
                    grid.horizontalHeader()->height(), grid.size());
    for (int r = 0; r < PasteSize; ++r)
        if (updates.ids[size_t(r)] != grid.CellText(PasteRow + r, 1).toInt())
            failed("paste_undo", "the floor's table does not show the grid's rows");

    // One edited cell, from the end of the edit to "Запись в БД обновлена" painted.
    if (wanted("cell_commit")) {
        int row = 1, variant = 0;
        bool stored = true;
        const Samples commit = measure(
            [&] {
                emit grid.editFinished(row, 11);
                w.settle();
                stored = stored && view->statusLine() == QStringLiteral("Запись в БД обновлена");
            },
            [&] {
                // Every text new: SQLite does not write a value that is already there.
                row = row % (grid.RowCount() - 1) + 1;
                view->SetStatusLine(QStringLiteral("-"));
                bool refuse = false;
                emit grid.editStarting(row, 11, &refuse);
                grid.SetCellText(row, 11, QStringLiteral("адрес%1@example.org").arg(++variant));
            });
        if (!stored)
            failed("cell_commit", "the cell was not stored");
        timeFigure("cell_commit", commit);
    }

    int variant = 0;
    auto prepare = [&] {
        QApplication::clipboard()->setText(pasteText(++variant));
        grid.MoveFocusTo(PasteRow, 2);
        w.session->commandStates.set(CommandStates::Paste, true);
        w.settle();
    };
    auto paste = [&] {
        w.command(Cmd::Paste);
        w.settle();
    };
    auto undo = [&] {
        w.command(Cmd::Undo);
        w.settle();
    };
    auto pasted = [&] {
        return grid.CellText(PasteRow + PasteSize - 1, 1 + PasteSize)
               == QStringLiteral("вставка %1 %2.%3").arg(variant).arg(PasteSize - 1).arg(PasteSize - 1);
    };

    if (wanted("paste_undo")) {
        bool ok = true;
        const auto [ours, floor] = measurePair(
            [&] {
                paste();
                ok = ok && pasted();
                undo();
                ok = ok && editing.history().redoEntries().size() == size_t(PasteSize * PasteSize);
            },
            [&] { ok = updates.run(true) && updates.run(false) && ok; }, prepare);
        if (!ok)
            failed("paste_undo", "the paste or its undo did not happen");
        timeFigure("paste_undo", ours, &floor);
    }
    if (wanted("paste_100")) {
        bool ok = true;
        const auto [ours, floor] = measurePair(
            [&] {
                paste();
                ok = ok && pasted();
            },
            [&] { ok = updates.run(true) && ok; },
            [&] {
                if (!editing.history().undoEntries().empty())
                    undo();
                prepare();
            },
            [&] { ok = updates.run(false) && ok; });
        if (!ok)
            failed("paste_100", "the paste did not happen");
        timeFigure("paste_100", ours, &floor);
        undo();
    }
    if (wanted("undo_100")) {
        bool ok = true;
        const auto [ours, floor] = measurePair(
            [&] {
                undo();
                ok = ok && !pasted();
            },
            [&] { ok = updates.run(false) && ok; },
            [&] {
                prepare();
                paste();
            },
            [&] { ok = updates.run(true) && ok; });
        if (!ok)
            failed("undo_100", "the undo did not happen");
        timeFigure("undo_100", ours, &floor);
    }
    return finish();
}
