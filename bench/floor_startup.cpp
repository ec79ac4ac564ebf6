// The start-up floor: a bare Qt program of the same shape as ours (a maximised main
// window around a table) that reads the directory named on its command line in
// rowid order, sorts it in memory on keys made once, and ends after its table's
// first paint with every record, reporting as the program does.

#include "FloorExit.h"
#include "FloorRows.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QMainWindow>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

struct Model : QAbstractTableModel
{
    const FloorRows &rows;
    explicit Model(const FloorRows &r) : rows(r) {}
    int rowCount(const QModelIndex &) const override { return rows.rowCount(); }
    int columnCount(const QModelIndex &) const override { return FloorRows::Columns; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        const int r = rows.order[size_t(i.row())];
        return QString::fromUtf8(rows.text(r, i.column()), rows.length(r, i.column()));
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return 2;
    FloorRows rows;
    rows.read(db);
    rows.sort();
    sqlite3_close(db);

    QMainWindow window;
    auto *table = new QTableView;
    Model model(rows);
    table->setModel(&model);
    window.setCentralWidget(table);
    QWidget *viewport = table->viewport();
    FloorExit::AfterFirstPaint watch([viewport](QObject *o) { return o == viewport; });
    viewport->installEventFilter(&watch);
    window.showMaximized();
    return app.exec();
}
