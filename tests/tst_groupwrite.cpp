#include "EditingHelpers.h"

using namespace EditingHelpers;
using ViewFixture::Window;

namespace {

// A file whose table refuses one value: the database itself cannot store it.
void refuseValue(const QString &path, const char *column, const QString &value)
{
    QVERIFY(TestSupport::exec(path, QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF %1 ON ZARNE "
                                                   "WHEN NEW.%1 = '%2' BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                        .arg(QLatin1String(column), value)));
}

QStringList gridTexts(Window &w)
{
    QStringList out;
    for (int r = 0; r < w.grid().RowCount(); ++r)
        out << gridRow(w, r).join(QLatin1Char('|')) + QLatin1Char('#') + w.grid().CellText(r, 1);
    return out;
}

} // namespace

// A paste, a cut, an undo and a redo are stored whole or not at all.
class TestGroupWrite : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TestSupport::removeSettings();
        MessageBoxes::clear();
        TestSupport::takeBoxes();
    }

    // The fifth cell of the paste cannot be stored: neither the database nor the
    // grid changes, and one box says why.
    void aPasteWhoseFifthCellFailsChangesNothing_data()
    {
        QTest::addColumn<bool>("tooLong");
        QTest::addColumn<QString>("reason");
        QTest::newRow("text over 255 characters") << true << QStringLiteral("255");
        QTest::newRow("refused by the database") << false << QStringLiteral("refused");
    }
    void aPasteWhoseFifthCellFailsChangesNothing()
    {
        QFETCH(bool, tooLong);
        QFETCH(QString, reason);
        const QString fifth = tooLong ? QString(300, QChar(u'ж')) : QStringLiteral("запрет");
        Window w(-1, [&](const QString &path) {
            TestSupport::makeDatabase(path, 20);
            // Grid column 6 is WORK: the fifth cell of a paste at column 2.
            refuseValue(path, "WORK", QStringLiteral("запрет"));
        });
        // An edit before, so that the histories have something to keep.
        TYPE_INTO(w, 3, 2, QStringLiteral("Правленый Пётр"));
        const QHash<int, QStringList> storedBefore = storedRecords(w);
        const QStringList gridBefore = gridTexts(w);
        const size_t undoBefore = editing(w).history().undoEntries().size();

        w.click(2, 2);
        QApplication::clipboard()->setText(
            QStringLiteral("один\tдва\tтри\tчетыре\t%1\tшесть\nсемь\tвосемь").arg(fifth));
        QVERIFY(w.flag(CommandStates::Paste));
        const QStringList flagsBeforePaste = w.enabledFlags();
        w.command(Cmd::Paste);

        const QStringList boxes = TestSupport::takeBoxes();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].startsWith(QStringLiteral("Изменение не записано|Изменение не записано в базу данных:\n")),
                 qPrintable(boxes[0]));
        QVERIFY2(boxes[0].contains(reason), qPrintable(boxes[0]));
        QCOMPARE(gridTexts(w), gridBefore);
        QCOMPARE(editing(w).history().undoEntries().size(), undoBefore);
        QCOMPARE(w.enabledFlags(), flagsBeforePaste);
        QCOMPARE(storedRecords(w), storedBefore);
        CHECK_STORED(w);

        // The edit before the paste is still the one to undo.
        w.command(Cmd::Undo);
        QVERIFY(w.grid().CellText(3, 2) != QStringLiteral("Правленый Пётр"));
        CHECK_STORED(w);
    }

    // The same paste without the refused value is stored whole.
    void aPasteThatCanBeStoredIsStoredWhole()
    {
        Window w(-1, [&](const QString &path) {
            TestSupport::makeDatabase(path, 20);
            refuseValue(path, "WORK", QStringLiteral("запрет"));
        });
        w.click(2, 2);
        QApplication::clipboard()->setText(QStringLiteral("один\tдва\tтри\tчетыре\tпять\tшесть\nсемь\tвосемь"));
        w.command(Cmd::Paste);
        QVERIFY(TestSupport::takeBoxes().isEmpty());
        QCOMPARE(w.grid().CellText(2, 6), QStringLiteral("пять"));
        QCOMPARE(w.grid().CellText(3, 3), QStringLiteral("восемь"));
        QCOMPARE(editing(w).history().undoEntries().size(), size_t(8));
        CHECK_STORED(w);
    }

    // A paste into a blank row that fails leaves the row blank and the counts as
    // they were.
    void aFailedPasteIntoABlankRowLeavesItBlank()
    {
        Window w(-1, [&](const QString &path) {
            TestSupport::makeDatabase(path, 5);
            refuseValue(path, "FAK", QStringLiteral("запрет"));
        });
        w.command(Cmd::AddRow);
        CGridCtrl &g = w.grid();
        const int blank = g.RowCount() - 1;
        const QString labelBefore = w.view()->countLabel()->text();
        w.click(blank, 2);
        // NAME makes the record, FAK is refused in the same group.
        QApplication::clipboard()->setText(QStringLiteral("Новый Человек\tзапрет"));
        w.command(Cmd::Paste);
        QCOMPARE(TestSupport::takeBoxes().size(), 1);
        QCOMPARE(g.CellText(blank, 1), QStringLiteral("0"));
        QCOMPARE(g.CellText(blank, 2), QString());
        QCOMPARE(g.CellBackground(blank, 2), CvantorZARNEView::BlankRowColour());
        QCOMPARE(w.session().blankRowCount(), 1);
        QCOMPARE(w.view()->countLabel()->text(), labelBefore);
        CHECK_STORED(w);
    }

    // An undo whose second cell cannot be put back leaves the paste in place, in
    // the grid and in the file, and can be tried again.
    void anUndoThatFailsChangesNothing()
    {
        QString refused;
        int second = 0;
        Window w(-1, [&](const QString &path) {
            TestSupport::makeDatabase(path, 20);
            refused = TestSupport::query(path, QStringLiteral("SELECT WORK FROM ZARNE ORDER BY ID LIMIT 1 OFFSET 1"))
                          .value(0);
            second = TestSupport::query(path, QStringLiteral("SELECT ID FROM ZARNE ORDER BY ID LIMIT 1 OFFSET 1"))
                         .value(0)
                         .toInt();
        });
        CGridCtrl &g = w.grid();
        w.closeDatabase();
        QVERIFY(!refused.isEmpty());
        refuseValue(w.dbPath(), "WORK", refused);
        const int row = editing(w).FindRowById(second);
        QVERIFY(row > 0);
        w.click(row, 5);
        QApplication::clipboard()->setText(QStringLiteral("кафедра\tдолжность\tстепень"));
        w.command(Cmd::Paste);
        QVERIFY(TestSupport::takeBoxes().isEmpty());
        QCOMPARE(g.CellText(row, 6), QStringLiteral("должность"));
        const QHash<int, QStringList> afterPaste = storedRecords(w);
        const QStringList gridAfterPaste = gridTexts(w);

        w.command(Cmd::Undo);
        QCOMPARE(TestSupport::takeBoxes().size(), 1);
        QCOMPARE(gridTexts(w), gridAfterPaste);
        QCOMPARE(storedRecords(w), afterPaste);
        QCOMPARE(editing(w).history().undoEntries().size(), size_t(3));
        QVERIFY(editing(w).history().redoEntries().empty());
        QVERIFY(w.flag(CommandStates::Undo));
        QVERIFY(!w.flag(CommandStates::Redo));
        CHECK_STORED(w);
    }

    // A redo is one transaction too: all of the group comes back.
    void undoAndRedoMoveTheWholeGroup()
    {
        Window w(12);
        CGridCtrl &g = w.grid();
        const QStringList before = gridTexts(w);
        w.click(4, 3);
        QApplication::clipboard()->setText(QStringLiteral("a\tb\nc\td"));
        w.command(Cmd::Paste);
        const QStringList pasted = gridTexts(w);
        QCOMPARE(g.CellText(5, 4), QStringLiteral("d"));
        w.command(Cmd::Undo);
        QCOMPARE(gridTexts(w), before);
        CHECK_STORED(w);
        w.command(Cmd::Redo);
        QCOMPARE(gridTexts(w), pasted);
        CHECK_STORED(w);
        QVERIFY(TestSupport::takeBoxes().isEmpty());
    }
};

VZ_TEST_MAIN(TestGroupWrite)
#include "tst_groupwrite.moc"
