// The limit floor: a minimal Qt program that counts the records of the directory
// named on its command line with SELECT count(*) and, the count being over the
// limit, shows the program's box "Достигнут предел числа записей!" (the program's
// caption, an OK button in Russian); it ends after the box's first paint,
// reporting as the program does.

#include "FloorExit.h"

#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace {

constexpr int RecordLimit = 32766;

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QTranslator russian;
    if (russian.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&russian);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return 2;
    sqlite3_stmt *count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM ZARNE", -1, &count, nullptr);
    const int records = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
    sqlite3_finalize(count);
    sqlite3_close(db);
    if (records <= RecordLimit)
        return 3;

    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("vantor ZARNE"),
                    QStringLiteral("Достигнут предел числа записей!"), QMessageBox::Ok);
    FloorExit::AfterFirstPaint watch([&box](QObject *o) {
        auto *w = qobject_cast<QWidget *>(o);
        return w && w->window() == &box;
    });
    app.installEventFilter(&watch);
    return box.exec();
}
