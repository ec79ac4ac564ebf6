/*
 * Drives a CGridCtrl widget with simulated mouse, keyboard, clipboard and printer input, and
 * checks the texts, states, signals, selection, painting and files that result. A typical test
 * builds a Fixture, which fills the grid, connects its signals to a recorder and shows the window;
 * the test then acts and compares what take() returns, which also empties the recording for the
 * next step. Grid coordinates count the header row and the marker column as 0, while the Qt model
 * and header sections start at the first data row and column, so the helpers subtract one from
 * both. The PDF helpers read printed pages back from disk, and tests that need page texts are
 * skipped when pdftotext gives none.
 */
#include "Contrast.h"
#include "TestSupport.h"
#include "UserInput.h"
#include "components/CGridCtrl.h"
#include "components/GridModel.h"
#include "data/DirectoryRows.h"
#include "platform/Cp1251.h"
#include "resources/Pictures.h"
#include "view/GridRows.h"

#include <QAccessible>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// Indexed by grid column, in step with Widths. Entry 0 is empty because the marker column has no
// caption; saveAsText drops the first two entries with mid(2), since neither the markers nor the
// ID reach the exported file.
const QStringList Headers = {
    "",        "ID",          "Фамилия Имя Отчество", "Факультет", "Дисциплины", "Кафедра",  "Должность",
    "Степень", "Образование", "Дата рождения",        "Телефон",   "e-mail",     "Web-сайт", "Комментарий"};
// The 0 at index 1 is what hides the ID column, and the 20 at index 0 becomes the width of the
// vertical header. Together the columns take 1426 pixels, more than the fixture's 1100, so the
// grid can scroll sideways, which scrollBarsShowTheirCurrentState needs.
const int Widths[14] = {20, 0, 255, 93, 113, 113, 67, 62, 84, 84, 95, 120, 120, 200};

// The grid's signals, in the order a recording shows them.
enum Signal : int { Click, RightClick, SelectionChanging, SelectionChanged, EditStarting, EditFinished };

// A background colour in the grid's own 0x00BBGGRR form: RGB(117, 140, 197).
constexpr quint32 BlankRowColor = 0xC58C75u;

// Row 0 stands for the header row and column 0 for the row markers, so one triple describes a
// notification from the cells or from either header. The comparison lets lists and single events
// go straight into QCOMPARE.
struct Event
{
    int code, row, col;
    bool operator==(const Event &o) const { return code == o.code && row == o.row && col == o.col; }
};

// QCOMPARE can print two strings when they differ, but not two lists of a local type, so events
// are compared as text. The first number is the position in Signal: an edit of cell (2,3) that
// changed something reads "4(2,3) 5(2,3)".
QString eventText(const QList<Event> &events)
{
    QStringList parts;
    for (const Event &e : events)
        parts << QStringLiteral("%1(%2,%3)").arg(e.code).arg(e.row).arg(e.col);
    return parts.join(u' ');
}

// A grid shaped like the directory's: 14 columns, ID in the hidden read-only column 1.
struct Fixture
{
    std::unique_ptr<CGridCtrl> grid = std::make_unique<CGridCtrl>();
    // Appended to from inside the signals and emptied by take(). A test that sets up with clicks
    // or selections calls take() afterwards, otherwise those events would end up in its
    // comparison.
    QList<Event> events;
    int refuseBegin = 0; // Begin result for every cell
    CCellID refuseCell;  // a single cell whose Begin is refused
    // Runs inside the signal, right after the event has been recorded, so a test can look at the
    // grid in the middle of a notification or react to it as an owner would. Left empty, it is
    // skipped.
    std::function<void(int, int, int)> onNotify;

    // Builds a grid with `records` data rows below the header row, where row r holds the text
    // "r<r>c<c>" in columns 2 to 13 and the number r in column 1. The signals are connected last,
    // so filling the grid leaves no events in the recording.
    explicit Fixture(int records)
    {
        grid->resize(1100, 600);
        grid->SetColumnCount(14);
        grid->SetHeaderRowCount(1);
        grid->SetHeaderColumnCount(1);
        grid->SetRowCount(1);
        // The 10 is the logical width of one picture in the strip; the grid cuts the strip into
        // images of that width, and the rows below use image 0.
        grid->SetImageList(CGridCtrl::DefaultImageStrip(), 10);
        for (int c = 0; c < 14; ++c) {
            CellItem item;
            item.row = 0;
            item.col = c;
            item.mask = GVIF_TEXT;
            item.text = Headers[c];
            grid->SetCellItem(item);
            grid->SetColumnWidth(c, Widths[c]);
        }
        // One more than the records, because the header row counts as a row. Growing keeps the
        // captions written above.
        grid->SetRowCount(records + 1);
        for (int r = 1; r <= records; ++r) {
            grid->SetCellImage(r, 0, 0);
            grid->SetCellState(r, 1, GVIS_READONLY);
            grid->SetCellText(r, 1, QString::number(r));
            for (int c = 2; c < 14; ++c) {
                // Written as UTF-8 with an explicit byte length. Unlike SetCellText, this way of
                // filling leaves the state at 0, which shapeAndCells checks and
                // unchangedEditSendsNoEnd relies on when it expects no GVIS_MODIFIED.
                const QByteArray t = QStringLiteral("r%1c%2").arg(r).arg(c).toUtf8();
                grid->SetCellTextUtf8(r, c, t.constData(), int(t.size()));
            }
            // Set a second time because SetCellText marks a cell as GVIS_MODIFIED. SetCellState
            // replaces the whole state, so the ID cell ends up with exactly GVIS_READONLY, the
            // value shapeAndCells compares with.
            grid->SetCellState(r, 1, GVIS_READONLY);
        }
        // The handlers copy this lambda and with it the captured `this`, so a Fixture has to stay
        // where it was constructed for as long as the grid can emit.
        const auto record = [this](int code, int row, int col) {
            events.append({code, row, col});
            if (onNotify)
                onNotify(code, row, col);
        };
        QObject::connect(grid.get(), &CGridCtrl::cellClicked, [record](int r, int c) { record(Click, r, c); });
        QObject::connect(grid.get(), &CGridCtrl::cellRightClicked,
                         [record](int r, int c) { record(RightClick, r, c); });
        QObject::connect(grid.get(), &CGridCtrl::cellSelectionChanging,
                         [record](int r, int c) { record(SelectionChanging, r, c); });
        QObject::connect(grid.get(), &CGridCtrl::cellSelectionChanged,
                         [record](int r, int c) { record(SelectionChanged, r, c); });
        // The event is recorded before the refusal is decided, so a refused cell shows up as an
        // EditStarting without an EditFinished. The answer travels back through the pointer, which
        // works because the slot runs directly inside the emit.
        QObject::connect(grid.get(), &CGridCtrl::editStarting, [this, record](int r, int c, bool *refuse) {
            record(EditStarting, r, c);
            if (refuseBegin || CCellID(r, c) == refuseCell)
                *refuse = true;
        });
        QObject::connect(grid.get(), &CGridCtrl::editFinished, [record](int r, int c) { record(EditFinished, r, c); });
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
    }

    // Turns grid coordinates into a model index: cell (2,3) is model row 1, column 2. Row 0 and
    // column 0 have no index, because they are drawn by the header views.
    QModelIndex index(int row, int col) const { return grid->model()->index(row - 1, col - 1); }
    // In viewport coordinates, so it fits mouse events sent to the viewport. The cell has to be
    // scrolled into view and its column visible before a click there can reach it.
    QPoint cellCenter(int row, int col) const { return grid->visualRect(index(row, col)).center(); }
    void click(int row, int col, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, cellCenter(row, col));
    }
    // Column 0 is the vertical header, not a cell of the model, so the click goes to the header's
    // own viewport, at the middle of section row - 1.
    void clickRowMarker(int row, Qt::KeyboardModifiers mods = {})
    {
        QHeaderView *h = grid->verticalHeader();
        const QPoint p(h->width() / 2, h->sectionViewportPosition(row - 1) + h->sectionSize(row - 1) / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, mods, p);
    }
    // Returns the events since the previous call and starts a fresh recording, so consecutive
    // steps of one test can be compared separately.
    QList<Event> take()
    {
        QList<Event> e = events;
        events.clear();
        return e;
    }
    // Walks the selected cells and notes a row when it differs from the last one noted. That is
    // enough to avoid duplicates because NextSelectedCell goes through the cells row by row; a
    // fully selected row gives 13 cells but one entry.
    QList<int> selectedRows() const
    {
        QList<int> rows;
        for (CCellID c = grid->NextSelectedCell(); c.IsValid(); c = grid->NextSelectedCell(c))
            if (rows.isEmpty() || rows.back() != c.row)
                rows << c.row;
        return rows;
    }
    // Finds the cell editor through the application's focus, so it is null both when no editor is
    // open and when one exists without the focus. A successful check therefore also proves that
    // typing would reach the editor.
    QLineEdit *editor() const { return qobject_cast<QLineEdit *>(QApplication::focusWidget()); }
};

using UserInput::typeText;

// Drops clicks and selection changes, so tests about editing do not depend on how the mouse or the
// keyboard got to the cell.
QList<Event> editEvents(const QList<Event> &all)
{
    QList<Event> out;
    for (const Event &e : all)
        if (e.code == EditStarting || e.code == EditFinished)
            out << e;
    return out;
}

// Points `printer` at the A4 PDF file `path`.
void toA4Pdf(QPrinter &printer, const QString &path, QPageLayout::Orientation orientation)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(orientation);
}

// Counts the page objects in the raw file and returns -1 if it cannot be opened. The look-ahead
// rejects "/Type /Pages", the node of the page tree, which would otherwise add to the count.
int pdfPageCount(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = f.readAll();
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    // Latin-1 maps each byte to one character, so binary streams in the file cannot upset the
    // decoding before the search.
    return int(QString::fromLatin1(pdf).count(page));
}

// The text of a page; `raw`: in the order it was drawn, so that the lines of one
// cell stay together.
QString pdfText(const QString &path, int page, bool raw = false)
{
    // An empty result stands for a missing tool as well as for a page without text; callers treat
    // an empty page text as a reason to skip, not to fail.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return QString();
    QProcess p;
    // The same number as first and last page limits the output to that page, and the final "-"
    // sends it to standard output, where it is read below.
    QStringList args{QStringLiteral("-f"),
                     QString::number(page),
                     QStringLiteral("-l"),
                     QString::number(page),
                     QStringLiteral("-enc"),
                     QStringLiteral("UTF-8"),
                     path,
                     QStringLiteral("-")};
    // Options must come before the file name on the command line, hence at the front of the list.
    if (raw)
        args.prepend(QStringLiteral("-raw"));
    p.start(tool, args);
    // Gives the tool at most 30 seconds, so a hanging process cannot block the whole run.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// QTest runs the private slots one after another; a slot whose name ends in _data supplies the
// rows for the test of the same name, which then runs once per row. The tests share no grid, so
// each can be run alone.
class TestGrid : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls this before each test and each data row. Emptying the recorded message boxes
    // keeps one test's boxes out of what takeShown() returns in the next.
    void init() { MessageBoxes::clear(); }

    void shapeAndCells()
    {
        Fixture f(3);
        CGridCtrl &g = *f.grid;
        QCOMPARE(g.RowCount(), 4);
        QCOMPARE(g.ColumnCount(), 14);
        QCOMPARE(g.CellText(0, 2), QStringLiteral("Фамилия Имя Отчество"));
        // Section 1 of the model's header is grid column 2, the same offset of one that
        // Fixture::index applies to cells.
        QCOMPARE(g.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Фамилия Имя Отчество"));
        QCOMPARE(g.CellText(2, 5), QStringLiteral("r2c5"));
        // Reading outside the grid gives an empty text and no error: with 4 rows and 14 columns,
        // the last valid cell is (3,13).
        QCOMPARE(g.CellText(4, 2), QString());
        QCOMPARE(g.CellText(1, 14), QString());
        QVERIFY(g.IsCellInGrid(3, 13));
        QVERIFY(!g.IsCellInGrid(4, 0));
        QVERIFY(!g.IsCellInGrid(-1, 0));
        QCOMPARE(g.ColumnWidth(1), 0);
        QCOMPARE(g.ColumnWidth(2), 255);
        QCOMPARE(g.ColumnWidth(0), 20);
        // Column 0 has no section in the horizontal header. Its width is that of the vertical
        // header, while the ID column is section 0 and is hidden because its width is 0.
        QCOMPARE(g.verticalHeader()->width(), 20);
        QVERIFY(g.horizontalHeader()->isSectionHidden(0));

        QCOMPARE(g.CellState(1, 1), unsigned(GVIS_READONLY));
        QVERIFY(!g.IsCellEditable(1, 1));
        QVERIFY(g.IsCellEditable(1, 2));
        // The header row and the marker column refuse editing without carrying GVIS_READONLY for
        // it; the ID cell above refuses because of its state.
        QVERIFY(!g.IsCellEditable(0, 2));
        QVERIFY(!g.IsCellEditable(1, 0));
        QCOMPARE(g.CellState(1, 2), 0u);
        QVERIFY(g.SetCellText(1, 2, QStringLiteral("Ёлкина")));
        // SetCellText itself marks the cell as modified, even though no editor was involved. An
        // owner that fills cells this way and wants them unmarked has to reset the state.
        QCOMPARE(g.CellState(1, 2), unsigned(GVIS_MODIFIED));
        QCOMPARE(g.CellUtf8(1, 2), QByteArrayView(QStringLiteral("Ёлкина").toUtf8()));

        // CLR_DEFAULT means that the cell has no colour of its own, and it corresponds to an
        // invalid QColor. Both directions are checked below, since the two interfaces read and
        // write the same value.
        QCOMPARE(g.CellBackColor(2, 3), CLR_DEFAULT);
        QVERIFY(!g.CellBackground(2, 3).isValid());
        g.SetCellBackColor(2, 3, BlankRowColor);
        QCOMPARE(g.CellBackColor(2, 3), BlankRowColor);
        // The low byte is red: 0xC58C75 splits into 0x75 = 117 red, 0x8C = 140 green and 0xC5 =
        // 197 blue. Swapping the ends would give a brownish colour instead of the blue one.
        QCOMPARE(g.CellBackground(2, 3), QColor(117, 140, 197));
        // The same colour in the owner's terms, and back to none.
        QVERIFY(g.SetCellBackground(2, 4, QColor(117, 140, 197)));
        QCOMPARE(g.CellBackColor(2, 4), BlankRowColor);
        QVERIFY(g.SetCellBackground(2, 3, QColor()));
        QCOMPARE(g.CellBackColor(2, 3), CLR_DEFAULT);
        QCOMPARE(g.CellImage(2, 0), 0);

        // Single bits: the others stay as they are.
        QVERIFY(g.IsCellReadOnly(1, 1));
        // The cell already carries GVIS_MODIFIED, so comparing the whole state shows that
        // switching one bit leaves the others alone, which SetCellState, replacing everything,
        // would not do.
        QVERIFY(g.SetCellReadOnly(1, 2, true));
        QCOMPARE(g.CellState(1, 2), unsigned(GVIS_MODIFIED | GVIS_READONLY));
        QVERIFY(!g.IsCellEditable(1, 2));
        QVERIFY(g.SetCellSelected(1, 2, true));
        QVERIFY(g.IsCellSelected(1, 2));
        QVERIFY(g.SetCellReadOnly(1, 2, false));
        QCOMPARE(g.CellState(1, 2), unsigned(GVIS_MODIFIED | GVIS_SELECTED));
        QVERIFY(g.SetCellSelected(1, 2, false));
        QCOMPARE(g.CellState(1, 2), unsigned(GVIS_MODIFIED));
        // The call reports success although nothing gets selected, so its result cannot be used to
        // tell whether a cell became selected.
        QVERIFY(g.SetCellSelected(0, 2, true)); // headers are never selected
        QVERIFY(!g.IsCellSelected(0, 2));
        QVERIFY(!g.IsCellReadOnly(9, 2));

        CellItem item;
        item.row = 3;
        item.col = 4;
        // The mask says which fields take part. When reading, the caller fills in row, column and
        // mask first, and GetCellItem supplies the rest.
        item.mask = GVIF_TEXT | GVIF_IMAGE | GVIF_STATE;
        item.text = QStringLiteral("x");
        item.image = 1;
        item.state = GVIS_READONLY;
        QVERIFY(g.SetCellItem(item));
        CellItem back;
        back.row = 3;
        back.col = 4;
        back.mask = GVIF_TEXT | GVIF_IMAGE | GVIF_STATE;
        QVERIFY(g.GetCellItem(back));
        QCOMPARE(back.text, QStringLiteral("x"));
        QCOMPARE(back.image, 1);
        QCOMPARE(back.state, unsigned(GVIS_READONLY));
        // Row 9 lies outside the 4 rows. Reading an item and writing a text there both return
        // false, and the grid does not grow to make room.
        back.row = 9;
        QVERIFY(!g.GetCellItem(back));
        QVERIFY(!g.SetCellText(9, 2, QStringLiteral("nowhere")));
    }

    void editingSendsBeginThenEndOnce()
    {
        Fixture f(5);
        CGridCtrl &g = *f.grid;
        f.click(2, 3);
        f.take();
        // Starts as true so that the check below fails if EditFinished never arrives, instead of
        // passing on an untouched variable.
        bool editedDuringEnd = true;
        QString textDuringEnd;
        // Looks at the cell from inside the notification: when EditFinished is sent, the new text
        // must already be stored and the cell no longer count as being edited, since an owner may
        // read the cell in its handler.
        f.onNotify = [&](int code, int row, int col) {
            if (code == EditFinished) {
                editedDuringEnd = g.IsCellBeingEdited(row, col);
                textDuringEnd = g.CellText(row, col);
            }
        };
        QTest::keyClick(g.viewport(), Qt::Key_N); // the first key opens the editor
        QVERIFY(f.editor());
        QVERIFY(g.IsCellBeingEdited(2, 3));
        // The key N above gives a Latin "n" that replaces the old text; the Cyrillic rest is typed
        // into the open editor. The result is therefore "nовый" with mixed alphabets, not a
        // misprint.
        typeText(f.editor(), QStringLiteral("овый"));
        QTest::keyClick(f.editor(), Qt::Key_Return);
        QCOMPARE(eventText(editEvents(f.take())), eventText({{EditStarting, 2, 3}, {EditFinished, 2, 3}}));
        QCOMPARE(g.CellText(2, 3), QStringLiteral("nовый"));
        QCOMPARE(textDuringEnd, QStringLiteral("nовый"));
        QVERIFY(!editedDuringEnd);
        QVERIFY(!g.IsCellBeingEdited(2, 3));
        QVERIFY(g.CellState(2, 3) & GVIS_MODIFIED);
        QCOMPARE(g.GetFocusCell(), CCellID(2, 3));
    }

    void unchangedEditSendsNoEnd_data()
    {
        // The finishing key is stored as an int and cast back to Qt::Key when used. Escape is
        // included because it has to leave the same trace as Enter on an unchanged text.
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<int>("finishKey");
        QTest::newRow("F2, Enter") << false << int(Qt::Key_Return);
        QTest::newRow("double click, Enter") << true << int(Qt::Key_Return);
        QTest::newRow("F2, Escape") << false << int(Qt::Key_Escape);
    }

    void unchangedEditSendsNoEnd()
    {
        QFETCH(bool, doubleClick);
        QFETCH(int, finishKey);
        Fixture f(5);
        CGridCtrl &g = *f.grid;
        f.click(3, 4);
        if (doubleClick)
            QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, f.cellCenter(3, 4));
        else
            QTest::keyClick(g.viewport(), Qt::Key_F2);
        QVERIFY(f.editor());
        // Opening with F2 or a double click puts the existing text into the editor, unlike opening
        // with a letter key, which replaces it.
        QCOMPARE(f.editor()->text(), QStringLiteral("r3c4"));
        QTest::keyClick(f.editor(), Qt::Key(finishKey));
        // EditFinished reports a change, not the closing of the editor. An owner must not wait for
        // it as the counterpart of each EditStarting, and an unchanged cell stays unmarked.
        QCOMPARE(eventText(editEvents(f.take())), eventText({{EditStarting, 3, 4}}));
        QCOMPARE(g.CellText(3, 4), QStringLiteral("r3c4"));
        QVERIFY(!(g.CellState(3, 4) & GVIS_MODIFIED));
    }

    void leavingTheEditorCommits_data()
    {
        QTest::addColumn<QString>("how");
        // Row and column name the cell that should have the focus afterwards. Starting from (2,3),
        // Down leads to (3,3), Tab to (2,4), and the click goes to (4,2).
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::newRow("click on another cell") << QStringLiteral("click") << 4 << 2;
        QTest::newRow("Down") << QStringLiteral("down") << 3 << 3;
        QTest::newRow("Tab") << QStringLiteral("tab") << 2 << 4;
    }

    void leavingTheEditorCommits()
    {
        QFETCH(QString, how);
        QFETCH(int, row);
        QFETCH(int, col);
        Fixture f(5);
        CGridCtrl &g = *f.grid;
        f.click(2, 3);
        QTest::keyClick(g.viewport(), Qt::Key_F2);
        QVERIFY(f.editor());
        // The result "r2c3!" also shows that F2 leaves the old text unselected with the cursor at
        // its end; with the text selected, typing would have replaced it.
        typeText(f.editor(), QStringLiteral("!"));
        // Drops the EditStarting from opening the editor, so the comparison below sees nothing but
        // what leaving it sends.
        f.take();
        // The click goes to the grid's viewport, so the editor is left from outside; Tab and Down
        // are sent to the editor itself, which has to pass them on as movements of the focus cell.
        if (how == QLatin1String("click"))
            f.click(4, 2);
        else
            QTest::keyClick(f.editor(), how == QLatin1String("tab") ? Qt::Key_Tab : Qt::Key_Down);
        QCOMPARE(g.CellText(2, 3), QStringLiteral("r2c3!"));
        QCOMPARE(editEvents(f.take()), QList<Event>({{EditFinished, 2, 3}}));
        QVERIFY(!g.IsCellBeingEdited(2, 3));
        QCOMPARE(g.GetFocusCell(), CCellID(row, col));
        // The keyboard focus must return from the closed editor to the grid, otherwise the next
        // arrow key would not move the focus cell.
        QVERIFY(g.hasFocus());
    }

    void ownerShortcutsWinOverTheGridKeys()
    {
        Fixture f(4);
        CGridCtrl &g = *f.grid;
        QWidget window;
        window.resize(1100, 600);
        // Shortcuts of the window's actions reach the grid once it is a child of that window, the
        // way it sits in a real owner.
        g.setParent(&window);
        int copies = 0, deletes = 0;
        QAction copy(&window), remove(&window);
        copy.setShortcut(QKeySequence::Copy);
        remove.setShortcut(QKeySequence(Qt::Key_Delete));
        window.addAction(&copy);
        window.addAction(&remove);
        connect(&copy, &QAction::triggered, [&] { ++copies; });
        connect(&remove, &QAction::triggered, [&] { ++deletes; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        g.setFocus();
        f.click(2, 3);
        // A marker text: if the grid handled Ctrl+C besides the action, the clipboard would hold
        // the selected row instead. The unchanged cell text plays the same part for Delete.
        QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
        QTest::keyClick(g.viewport(), Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(g.viewport(), Qt::Key_Delete);
        QCOMPARE(copies, 1);
        QCOMPARE(deletes, 1);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
        QCOMPARE(g.CellText(2, 3), QStringLiteral("r2c3"));
        // The window is destroyed before the fixture and deletes its children. The fixture's
        // unique_ptr also owns the grid, so it has to leave the window first or it would be
        // deleted twice.
        g.setParent(nullptr);
    }

    void escapeCancelsTyping()
    {
        Fixture f(3);
        CGridCtrl &g = *f.grid;
        f.click(1, 2);
        QTest::keyClick(g.viewport(), Qt::Key_Z);
        QVERIFY(f.editor());
        QTest::keyClick(f.editor(), Qt::Key_Escape);
        QCOMPARE(g.CellText(1, 2), QStringLiteral("r1c2"));
        // The attempt was announced when the first key opened the editor, but the typed "z" is
        // thrown away and no end is reported.
        QCOMPARE(eventText(editEvents(f.take())), eventText({{EditStarting, 1, 2}}));
    }

    // Assistive technology reads what is being typed: from the grid's interface the
    // focused object under it is the editor, editable text named after its
    // column, and a correction made through it is what the cell stores.
    void editorIsReachableThroughAccessibility()
    {
        Fixture f(4);
        CGridCtrl &g = *f.grid;
        f.click(2, 3);
        QTest::keyClick(g.viewport(), Qt::Key_N);
        QVERIFY(f.editor());
        typeText(f.editor(), QStringLiteral("овый"));

        QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&g);
        QVERIFY(table);
        QCOMPARE(table->role(), QAccessible::Table);
        // Searches depth first and stops after `depth` levels: with 2 it looks at the table's
        // children and grandchildren. A null child ends its branch through the `at` test. It is a
        // std::function because the lambda has to call itself.
        const std::function<QAccessibleInterface *(QAccessibleInterface *, int)> findEditable =
            [&](QAccessibleInterface *at, int depth) -> QAccessibleInterface * {
            for (int i = 0; at && depth > 0 && i < at->childCount(); ++i) {
                QAccessibleInterface *child = at->child(i);
                if (child && child->role() == QAccessible::EditableText)
                    return child;
                if (QAccessibleInterface *below = findEditable(child, depth - 1))
                    return below;
            }
            return nullptr;
        };
        QAccessibleInterface *editor = findEditable(table, 2);
        QVERIFY(editor);
        QCOMPARE(editor->object(), static_cast<QObject *>(f.editor()));
        QVERIFY(editor->state().focused);
        QCOMPARE(editor->text(QAccessible::Value), QStringLiteral("nовый"));
        QCOMPARE(editor->text(QAccessible::Name), QStringLiteral("Факультет"));
        QCOMPARE(table->focusChild(), editor);
        // The way up leads back to the grid, each step knowing its child.
        QAccessibleInterface *up = editor;
        // Checks the links in both directions, since a screen reader moves up and down by them.
        // The limit of 4 steps ends the loop if the parents never reach the table, and the
        // comparison after it then fails.
        for (int step = 0; up && up != table && step < 4; ++step) {
            QAccessibleInterface *parent = up->parent();
            QVERIFY(parent);
            QVERIFY(parent->indexOfChild(up) >= 0);
            up = parent;
        }
        QCOMPARE(up, table);

        // A screen reader's correction goes through the editable text.
        QAccessibleEditableTextInterface *editable = editor->editableTextInterface();
        QVERIFY(editable);
        // Replaces the one Latin "n" at position 0 with a Cyrillic "Н". Enter then has to store
        // the text changed this way, just as if it had been typed.
        editable->replaceText(0, 1, QStringLiteral("Н"));
        QCOMPARE(f.editor()->text(), QStringLiteral("Новый"));
        QTest::keyClick(f.editor(), Qt::Key_Return);
        QCOMPARE(g.CellText(2, 3), QStringLiteral("Новый"));

        // Done editing: the cells alone, the focused one holding the stored text.
        QCOMPARE(table->childCount(), g.RowCount() * g.ColumnCount());
        QAccessibleInterface *cell = table->focusChild();
        QVERIFY(cell);
        QCOMPARE(cell->role(), QAccessible::Cell);
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("Новый"));
        // Children are numbered row by row from the header row on, so cell (2,3) has the index 2 *
        // 14 + 3 = 31, and child 3 is the caption of column 3.
        QCOMPARE(table->indexOfChild(cell), 2 * g.ColumnCount() + 3);
        QCOMPARE(table->child(3)->text(QAccessible::Name), QStringLiteral("Факультет"));
        QCOMPARE(table->child(3)->role(), QAccessible::ColumnHeader);
    }

    void refusedOrReadOnlyCellsAreNotEdited()
    {
        Fixture f(4);
        CGridCtrl &g = *f.grid;
        // Replaces the cell's state, which makes a normally editable column read-only in this row
        // alone.
        g.SetCellState(2, 5, GVIS_READONLY);
        f.click(2, 5);
        f.take();
        // Tries the three ways of opening an editor: a letter, a double click and F2. For a
        // read-only cell the owner is not even asked, so the recording holds no EditStarting.
        QTest::keyClick(g.viewport(), Qt::Key_A);
        QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, f.cellCenter(2, 5));
        QTest::keyClick(g.viewport(), Qt::Key_F2);
        QVERIFY(!f.editor());
        QVERIFY(!g.IsCellBeingEdited(2, 5));
        QCOMPARE(g.CellText(2, 5), QStringLiteral("r2c5"));
        QVERIFY(editEvents(f.take()).isEmpty());

        // The owner refuses: no editor, the text stays.
        f.refuseBegin = 1;
        f.click(3, 5);
        QTest::keyClick(g.viewport(), Qt::Key_A);
        QVERIFY(!f.editor());
        QCOMPARE(g.CellText(3, 5), QStringLiteral("r3c5"));
        QCOMPARE(eventText(editEvents(f.take())), eventText({{EditStarting, 3, 5}}));
    }

    void clickSelectsRowsAsAList()
    {
        Fixture f(10);
        CGridCtrl &g = *f.grid;
        f.click(4, 3);
        // The click is reported after both selection signals, so a click handler already sees the
        // new selection.
        QCOMPARE(eventText(f.take()), eventText({{SelectionChanging, 4, 3}, {SelectionChanged, 4, 3}, {Click, 4, 3}}));
        QCOMPARE(f.selectedRows(), QList<int>({4}));
        // The marker column is not part of the selection, but the hidden ID column is, which makes
        // column 1 the first selected cell although nobody can see it.
        QCOMPARE(g.SelectedCount(), 13); // columns 1 to 13
        QCOMPARE(g.NextSelectedCell(), CCellID(4, 1));
        QCOMPARE(g.GetFocusCell(), CCellID(4, 3));

        f.click(7, 2, Qt::ControlModifier);
        QCOMPARE(f.selectedRows(), QList<int>({4, 7}));
        f.click(4, 5, Qt::ControlModifier); // toggles off
        QCOMPARE(f.selectedRows(), QList<int>({7}));
        // Toggling row 4 off leaves it as the start of the next range. Shift with row 9 therefore
        // selects 4 to 9 and brings row 4 back.
        f.click(9, 2, Qt::ShiftModifier); // from the row clicked last
        QCOMPARE(f.selectedRows(), QList<int>({4, 5, 6, 7, 8, 9}));
        // A plain click sets a new start, so the range to row 8 begins at 6 and the earlier rows
        // are dropped.
        f.click(6, 2);
        f.click(8, 2, Qt::ShiftModifier);
        QCOMPARE(f.selectedRows(), QList<int>({6, 7, 8}));
        f.click(2, 2);
        QCOMPARE(f.selectedRows(), QList<int>({2}));

        // Dragging extends the rows.
        f.take();
        QTest::mousePress(g.viewport(), Qt::LeftButton, {}, f.cellCenter(3, 4));
        QTest::mouseMove(g.viewport(), f.cellCenter(6, 4));
        QTest::mouseRelease(g.viewport(), Qt::LeftButton, {}, f.cellCenter(6, 4));
        QCOMPARE(f.selectedRows(), QList<int>({3, 4, 5, 6}));
        // The final event is a click on the cell where the button was released, not where it was
        // pressed.
        QCOMPARE(f.take().back(), (Event{Click, 6, 4}));
    }

    void rowMarkerClickIsLeftToTheOwner()
    {
        Fixture f(6);
        CGridCtrl &g = *f.grid;
        g.SelectRow(2);
        f.clickRowMarker(5);
        // A click on a marker sends Click with column 0 and nothing else: row 2 stays selected and
        // no selection signal appears. What to select is decided by the owner's handler, as below.
        QCOMPARE(eventText(f.take()), eventText({{Click, 5, 0}}));
        QCOMPARE(f.selectedRows(), QList<int>({2}));

        // The owner selects in its handler, as the directory does.
        f.onNotify = [&](int code, int row, int col) {
            // The second argument adds the row to the selection; without it SelectRow would
            // replace row 2 by row 4.
            if (code == Click && col == 0)
                g.SelectRow(row, true);
        };
        f.clickRowMarker(4);
        QCOMPARE(f.selectedRows(), QList<int>({2, 4}));
    }

    void rightClickReportsTheCell()
    {
        Fixture f(4);
        CGridCtrl &g = *f.grid;
        const QPoint p = f.cellCenter(3, 6);
        // The menu event is sent directly, because a simulated right button press does not depend
        // on the platform in the same way: which press or release brings up a context menu differs
        // between systems.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, p, g.viewport()->mapToGlobal(p));
        QApplication::sendEvent(g.viewport(), &menu);
        QHeaderView *h = g.horizontalHeader();
        // Section 2 of the horizontal header is grid column 3, reported as (0,3); section 1 of the
        // vertical header further down is grid row 2, reported as (2,0). The small offsets put the
        // point inside the section.
        const QPoint hp(h->sectionViewportPosition(2) + 5, h->height() / 2);
        QContextMenuEvent headerMenu(QContextMenuEvent::Mouse, hp, h->viewport()->mapToGlobal(hp));
        QApplication::sendEvent(h->viewport(), &headerMenu);
        QHeaderView *v = g.verticalHeader();
        const QPoint vp(5, v->sectionViewportPosition(1) + 3);
        QContextMenuEvent rowMenu(QContextMenuEvent::Mouse, vp, v->viewport()->mapToGlobal(vp));
        QApplication::sendEvent(v->viewport(), &rowMenu);
        QCOMPARE(eventText(f.take()), eventText({{RightClick, 3, 6}, {RightClick, 0, 3}, {RightClick, 2, 0}}));
    }

    void keyboardMovesFocusAndSelection()
    {
        Fixture f(5);
        CGridCtrl &g = *f.grid;
        f.click(2, 3);
        f.take();
        QTest::keyClick(g.viewport(), Qt::Key_Down);
        QCOMPARE(g.GetFocusCell(), CCellID(3, 3));
        QCOMPARE(f.selectedRows(), QList<int>({3}));
        // Moving to another row with the keyboard sends the same pair as a click, but no Click.
        QCOMPARE(eventText(f.take()), eventText({{SelectionChanging, 3, 3}, {SelectionChanged, 3, 3}}));
        QTest::keyClick(g.viewport(), Qt::Key_Right);
        QCOMPARE(g.GetFocusCell(), CCellID(3, 4));
        QVERIFY(f.take().isEmpty()); // same row, same selection
        QTest::keyClick(g.viewport(), Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(f.selectedRows(), QList<int>({3, 4}));
        // The Shift step moved the focus to row 4, so Home stays in that row and stops at the
        // first visible column.
        QTest::keyClick(g.viewport(), Qt::Key_Home);
        QCOMPARE(g.GetFocusCell(), CCellID(4, 2)); // column 1 is hidden
        QTest::keyClick(g.viewport(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(g.GetFocusCell(), CCellID(5, 13));
        QTest::keyClick(g.viewport(), Qt::Key_Left);
        QCOMPARE(g.GetFocusCell(), CCellID(5, 12));
    }

    void focusAndScrolling()
    {
        Fixture f(500);
        CGridCtrl &g = *f.grid;
        // Before anything has set it, the focus cell is the default CCellID, the same value the
        // iteration functions return for "none".
        QCOMPARE(g.GetFocusCell(), CCellID());
        // MoveFocusTo returns the cell that had the focus before, so the first call gives no cell
        // and the second gives (3,4).
        QCOMPARE(g.MoveFocusTo(3, 4), CCellID());
        QCOMPARE(g.MoveFocusTo(400, 2), CCellID(3, 4));
        QCOMPARE(g.GetFocusCell(), CCellID(400, 2));
        // Moving the focus also scrolls: with 500 rows, row 400 is far outside the window until
        // the grid brings it into view.
        QVERIFY(g.viewport()->rect().contains(f.cellCenter(400, 2)));
        g.ScrollToCell(1, 2);
        QCOMPARE(g.TopLeftVisibleCell(), CCellID(1, 2));
        g.ScrollToCell(480, 1); // hidden column: the row still comes into view
        // rowAt takes a viewport position and gives a model row counted from 0. The bound of 400
        // is loose on purpose, so the check does not depend on the row height or on where in the
        // window row 480 lands.
        QVERIFY(g.rowAt(g.viewport()->height() / 2) > 400);
    }

    void nextSelectedCellWalksRowsInOrder()
    {
        Fixture f(20);
        CGridCtrl &g = *f.grid;
        QCOMPARE(g.NextSelectedCell(), CCellID());
        g.SelectRow(12);
        // The rows are selected as 12, 3, 7, while the walk below has to give them as 3, 7, 12:
        // the order is that of the grid, not of the selecting.
        g.SelectRow(3, true);
        g.SelectRow(7, true);
        g.SetCellState(15, 6, GVIS_SELECTED);
        QList<CCellID> cells;
        for (CCellID c = g.NextSelectedCell(); c.IsValid(); c = g.NextSelectedCell(c))
            cells << c;
        // Three whole rows of 13 cells and one single cell make 40. Index 12 is the last cell of
        // row 3 and index 13 the first of row 7.
        QCOMPARE(cells.size(), 13 * 3 + 1);
        QCOMPARE(cells.first(), CCellID(3, 1));
        QCOMPARE(cells[12], CCellID(3, 13));
        QCOMPARE(cells[13], CCellID(7, 1));
        QCOMPARE(cells.last(), CCellID(15, 6));
        // The search starts after the given cell, so a cell in the last column leads on to the
        // next selected row. Passing the previous result back is what makes the loops end.
        QCOMPARE(g.NextSelectedCell(CCellID(7, 13)), CCellID(12, 1)); // from the last column on
        QCOMPARE(f.selectedRows(), QList<int>({3, 7, 12, 15}));
        QCOMPARE(g.SelectedCount(), 40);
        QCOMPARE(g.SelectedRowCount(), 4);

        g.SetCellState(15, 6, 0);
        QCOMPARE(g.SelectedCount(), 39);
        g.SelectRow(5); // without add: alone
        QCOMPARE(f.selectedRows(), QList<int>({5}));
        // Replaces the selection with a rectangle given as top row, left column, bottom row, right
        // column: 3 rows by 2 columns, 6 cells. A partly selected row still counts as a selected
        // row.
        g.SelectRange(CCellRange(2, 2, 4, 3));
        QCOMPARE(g.SelectedCount(), 6);
        QCOMPARE(f.selectedRows(), QList<int>({2, 3, 4}));
        g.ClearSelection();
        QCOMPARE(g.SelectedCount(), 0);
        QCOMPARE(g.SelectedRowCount(), 0);
        QCOMPARE(g.NextSelectedCell(), CCellID());
        // The selection is also visible in the cell states, so clearing it must remove the bit
        // there and not just reset the counts.
        QVERIFY(!(g.CellState(3, 2) & GVIS_SELECTED));
    }

    // The clips vary in separators, line ends, blanks around the values and trailing tabs, yet are
    // meant to give the same 2 by 3 block; row and col name the cell where its top left corner
    // must land.
    void paste_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QString>("start"); // "focus r c", "selected r", "none"
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::newRow("tabs from the focus cell")
            << QStringLiteral(" a1\tb1 \t c1\r\nа2\tб2\tв2\n") << QStringLiteral("focus 2 3") << 2 << 3;
        QTest::newRow("commas from the focus cell")
            << QStringLiteral(" a1,b1 , c1\r\nа2,б2,в2\n") << QStringLiteral("focus 2 3") << 2 << 3;
        QTest::newRow("focus in column 1 moves to column 2")
            << QStringLiteral("a1\tb1\tc1\nа2\tб2\tв2") << QStringLiteral("focus 2 1") << 2 << 2;
        QTest::newRow("the first selected cell without a focus")
            << QStringLiteral("a1,b1,c1\nа2,б2,в2\n") << QStringLiteral("selected 4") << 4 << 2;
        QTest::newRow("the top-left visible cell without focus or selection")
            << QStringLiteral("a1\tb1\tc1\t\nа2\tб2\tв2\t\n") << QStringLiteral("none") << 1 << 2;
    }

    void paste()
    {
        QFETCH(QString, clip);
        QFETCH(QString, start);
        QFETCH(int, row);
        QFETCH(int, col);
        Fixture f(8);
        CGridCtrl &g = *f.grid;
        // For example, "focus 2 3" becomes the focus cell (2,3) and "selected 4" selects row 4.
        // With "none" neither branch applies, and the paste has to find its own start.
        const QStringList how = start.split(u' ');
        if (how[0] == QLatin1String("focus"))
            g.MoveFocusTo(how[1].toInt(), how[2].toInt());
        else if (how[0] == QLatin1String("selected"))
            g.SelectRow(how[1].toInt());
        // One read-only cell inside the block and one cell that already holds its text.
        g.SetCellState(row + 1, col + 1, GVIS_READONLY);
        // This cell already holds the value the clipboard brings, so the paste must leave it out
        // of the notifications.
        g.SetCellText(row, col + 2, QStringLiteral("c1"));
        f.take();
        QGuiApplication::clipboard()->setText(clip);
        g.PasteFromClipboard();

        // The expected values have no blanks around them: " a1", "b1 " and " c1" are trimmed on
        // the way in. The second row is written with Cyrillic letters.
        const QStringList first = {"a1", "b1", "c1"}, second = {"а2", "б2", "в2"};
        for (int i = 0; i < 3; ++i)
            QCOMPARE(g.CellText(row, col + i), first[i]);
        QCOMPARE(g.CellText(row + 1, col), second[0]);
        QCOMPARE(g.CellText(row + 1, col + 1), QStringLiteral("r%1c%2").arg(row + 1).arg(col + 1)); // read-only
        QCOMPARE(g.CellText(row + 1, col + 2), second[2]);
        QCOMPARE(g.CellText(row, col + 3), QStringLiteral("r%1c%2").arg(row).arg(col + 3)); // nothing beyond
        QCOMPARE(g.CellText(row + 2, col), QStringLiteral("r%1c%2").arg(row + 2).arg(col));
        // Of the 6 pasted cells the read-only one and the unchanged one stay silent, which leaves
        // 4 pairs in reading order. Each pair is complete before the next cell begins.
        QCOMPARE(eventText(editEvents(f.take())), eventText({{EditStarting, row, col},
                                                             {EditFinished, row, col},
                                                             {EditStarting, row, col + 1},
                                                             {EditFinished, row, col + 1},
                                                             {EditStarting, row + 1, col},
                                                             {EditFinished, row + 1, col},
                                                             {EditStarting, row + 1, col + 2},
                                                             {EditFinished, row + 1, col + 2}}));
    }

    // A strip for a high-density screen holds its images at more device pixels
    // each; every image stays whole, at the logical width asked for.
    void imageListOnHighDensityScreens_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("1") << qreal(1.0);
        QTest::newRow("1.5") << qreal(1.5);
        QTest::newRow("2") << qreal(2.0);
    }
    void imageListOnHighDensityScreens()
    {
        QFETCH(qreal, ratio);
        // Two images of 10 by 12: a black left one, a red right one, on white.
        QImage image(qRound(20 * ratio), qRound(12 * ratio), QImage::Format_RGB32);
        image.fill(Qt::white);
        // Leaves a white margin at the top, at the bottom and in the first column of each image.
        // At ratio 1.5 the strip is 30 by 18 device pixels and each image 15 wide, so columns 0
        // and 15 stay white.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (y > 0 && y < image.height() - 1 && x % qRound(10 * ratio) > 0)
                    image.setPixelColor(x, y, x < qRound(10 * ratio) ? Qt::black : Qt::red);
        QPixmap strip = QPixmap::fromImage(image);
        // With the ratio set, the strip has a logical size of 20 by 12 at each density, and the
        // width of 10 below is meant in those units.
        strip.setDevicePixelRatio(ratio);
        CGridCtrl g;
        g.SetImageList(strip, 10);
        QCOMPARE(g.ImageCount(), 2);
        for (int i = 0; i < 2; ++i) {
            const QPixmap one = g.Image(i);
            QCOMPARE(one.deviceIndependentSize().toSize(), QSize(10, 12));
            // The right half of each image is its own colour, not the next image's start.
            const QImage pixels = one.toImage();
            // Samples near the right edge: at ratio 1.5 the image is 15 pixels wide and x = 13 is
            // looked at. A cut made at 10 device pixels would not contain the whole picture.
            QCOMPARE(pixels.pixelColor(pixels.width() - 2, pixels.height() / 2),
                     i == 0 ? QColor(Qt::black) : QColor(Qt::red));
        }
    }

    // The header row and the marker column take a dark palette's colours; on a
    // light one they keep the grid's own light look. The blank-row colour is fixed.
    void headerFollowsThePalette_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void headerFollowsThePalette()
    {
        QFETCH(bool, dark);
        Fixture f(3);
        CGridCtrl &g = *f.grid;
        // The light case changes nothing in this palette, so it tests the grid's look on the
        // palette the application starts with.
        QPalette pal = g.palette();
        if (dark) {
            pal.setColor(QPalette::Base, QColor(0x1E, 0x1F, 0x22));
            pal.setColor(QPalette::Text, QColor(0xE0, 0xE0, 0xE0));
            pal.setColor(QPalette::Button, QColor(0x2D, 0x2F, 0x33));
            pal.setColor(QPalette::ButtonText, QColor(0xDD, 0xDD, 0xDD));
        }
        g.setPalette(pal);
        // Row 2 gets the blank-row colour on each data column. It is an explicit cell colour, so
        // it has to come out the same on both palettes, as the last check shows.
        for (int c = 1; c < 14; ++c)
            g.SetCellBackColor(2, c, BlankRowColor);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        auto pixelAt = [&](int row, int col) {
            // Header cells and data cells are painted by different widgets, and CellRect is used
            // in the coordinates of the one CellWidget returns. The pixel near the lower left
            // corner is meant to hit plain background, off the text and the border line.
            QWidget *w = g.CellWidget(row, col);
            const QRect r = g.CellRect(row, col);
            return w->grab(QRect(r.left() + 2, r.bottom() - 3, 1, 1)).toImage().pixelColor(0, 0);
        };
        // On the dark palette the header follows the Button role; on the light one it keeps a
        // fixed colour that the palette does not determine.
        const QColor header = dark ? pal.color(QPalette::Button) : QColor(0xF1, 0xF3, 0xF6);
        QCOMPARE(pixelAt(0, 3), header);
        QCOMPARE(pixelAt(1, 0), header);
        QCOMPARE(pixelAt(1, 3), pal.color(QPalette::Base));
        QCOMPARE(pixelAt(2, 3), QColor(117, 140, 197));
    }

    // The program's row markers stand out from the row headers on a light and on
    // a dark palette: as drawn where they do, in the palette's header text colour
    // where they would not (dark blue on a dark grey header).
    void rowMarkersStandOutOnThePalette_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void rowMarkersStandOutOnThePalette()
    {
        QFETCH(bool, dark);
        Fixture f(3);
        CGridCtrl &g = *f.grid;
        // Replaces the default strip from the fixture. The rows already refer to image 0, so they
        // show the new pictures without being touched.
        g.SetImageList(Pictures::rowMarkers(), Pictures::RowMarkerWidth);
        // This QPalette constructor takes the button and the window colour and derives the other
        // roles from them, among them the ButtonText that is looked up at the end.
        if (dark)
            g.setPalette(QPalette(QColor(0x2D, 0x2F, 0x33), QColor(0x25, 0x26, 0x29)));
        g.Refresh();
        QWidget *header = g.CellWidget(1, 0);
        const QRect cell = g.CellRect(1, 0);
        const QImage shown = header->grab(cell).toImage();
        // Taken near the lower left corner as a point outside the marker picture; whatever differs
        // from it below counts as part of the marker.
        const QColor background = shown.pixelColor(1, shown.height() - 3);
        int marked = 0;
        double strongest = 1.0;
        QSet<QRgb> colours;
        // The last row and column of pixels are left out, so a border line of the cell is not
        // mistaken for the marker.
        for (int y = 0; y < shown.height() - 1; ++y)
            for (int x = 0; x < shown.width() - 1; ++x) {
                const QColor c = shown.pixelColor(x, y);
                if (c == background)
                    continue;
                ++marked;
                colours << c.rgb();
                // Keeps the best contrast of any marker pixel, since soft edges are naturally
                // close to the background. The start value of 1.0 is the ratio of two equal
                // colours.
                strongest = std::max(strongest, contrast(c, background));
            }
        // Makes sure a marker was drawn at all. It has to come before the next check, whose
        // message reads the first entry of `colours` and needs the set not to be empty.
        QVERIFY2(marked >= 20, qPrintable(QString::number(marked)));
        QVERIFY2(strongest >= 3.0, qPrintable(QStringLiteral("%1 on %2: %3")
                                                  .arg(QColor::fromRgb(*colours.begin()).name(), background.name())
                                                  .arg(strongest)));
        // On a light palette the marker keeps its own colour.
        QCOMPARE(colours.contains(QColor(0x2A, 0x44, 0x78).rgb()), !dark);
        // On a dark header the marker must appear in the palette's own header text colour, not
        // merely in some lighter shade.
        if (dark)
            QVERIFY(colours.contains(g.palette().color(QPalette::ButtonText).rgb()));
    }

    // The scroll bars repaint from a picture of their last look: after every kind
    // of change they must show what the style draws for their state now.
    void scrollBarsShowTheirCurrentState()
    {
        // With 500 rows and columns wider than the window, both scroll bars have something to
        // scroll.
        Fixture f(500);
        CGridCtrl &g = *f.grid;
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        // The bar as a plain scroll bar of the toolkit in the same state draws it.
        auto looksRight = [](QScrollBar *bar) {
            // The reference bar gets a parent that is never shown, so that palette and enabled
            // state are inherited the way they are in the grid.
            QWidget host;
            QPalette colours = bar->palette(); // every role, not only those set on the bar itself
            // Marks each role as set explicitly. Without it the child bar would take roles that
            // merely were inherited from the application palette, and the dark step would compare
            // two different palettes.
            colours.setResolveMask(~QPalette::ResolveMask(0));
            host.setPalette(colours);
            host.setEnabled(bar->isEnabled());
            QScrollBar plain(bar->orientation(), &host);
            // Makes the reference bar fill its own background, so the grabbed picture has no areas
            // left to whatever was there before.
            plain.setAutoFillBackground(true);
            plain.resize(bar->size());
            plain.setRange(bar->minimum(), bar->maximum());
            plain.setPageStep(bar->pageStep());
            plain.setSingleStep(bar->singleStep());
            plain.setValue(bar->value());
            // Both pictures are brought to one format first, because images that differ in format
            // may compare as unequal even if they look the same.
            return bar->grab().toImage().convertToFormat(QImage::Format_ARGB32)
                   == plain.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        };
        QScrollBar *rows = g.verticalScrollBar();
        QScrollBar *columns = g.horizontalScrollBar();
        // A style the bars keep no picture for would compare the toolkit with itself.
        QCOMPARE(rows->style()->name().toLower(), QStringLiteral("fusion"));
        // Kept for the check after the loop: if the bars never changed their look, the comparisons
        // of the steps would prove little.
        const QImage before = rows->grab().toImage();
        // The steps build on each other: the grid is already small and has 3000 rows when it is
        // disabled. Changing their order changes what the later ones test.
        const std::pair<const char *, std::function<void()>> steps[] = {
            {"as shown", [] {}},
            {"scrolled down", [&] { g.ScrollToCell(300, 2); }},
            {"scrolled right", [&] { columns->setValue(columns->maximum() / 2); }},
            {"fewer rows", [&] { g.SetRowCount(60); }},
            {"more rows", [&] { g.SetRowCount(3000); }},
            {"smaller", [&] { g.resize(700, 350); }},
            {"disabled", [&] { g.setEnabled(false); }},
            {"enabled, dark",
             [&] {
                 g.setEnabled(true);
                 QPalette pal = g.palette();
                 pal.setColor(QPalette::Window, QColor(0x2D, 0x2F, 0x33));
                 pal.setColor(QPalette::Button, QColor(0x3A, 0x3C, 0x40));
                 g.setPalette(pal);
             }},
        };
        for (const auto &[name, change] : steps) {
            change();
            // Layout and range updates may be posted as events, so they are delivered before the
            // bars are grabbed.
            QCoreApplication::processEvents();
            QVERIFY2(looksRight(rows), name);
            QVERIFY2(looksRight(columns), name);
        }
        // What the check compares does move: the handle is elsewhere now.
        QVERIFY(rows->grab().toImage() != before);
    }

    void pasteSplitsAtTabsOrElseAtCommas_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("a comma inside a tab-separated cell stays")
            << QStringLiteral("Иванов\tматематика, физика\tкафедра\t")
            << QStringList{"Иванов", "математика, физика", "кафедра"};
        // The first line contains no tab, but the second one does, so "a,b" goes into one cell and
        // its neighbours in row 2 keep their old texts.
        QTest::newRow("a tab on a later line decides for the whole text")
            << QStringLiteral("a,b\nc\td") << QStringList{"a,b", "r2c3", "r2c4"};
        QTest::newRow("no tab: commas split")
            << QStringLiteral("Иванов, математика,кафедра") << QStringList{"Иванов", "математика", "кафедра"};
        QTest::newRow("one cell") << QStringLiteral("Иванов") << QStringList{"Иванов", "r2c3", "r2c4"};
    }
    void pasteSplitsAtTabsOrElseAtCommas()
    {
        QFETCH(QString, clip);
        QFETCH(QStringList, cells);
        Fixture f(4);
        CGridCtrl &g = *f.grid;
        g.MoveFocusTo(2, 2);
        QGuiApplication::clipboard()->setText(clip);
        g.PasteFromClipboard();
        for (int i = 0; i < cells.size(); ++i)
            QCOMPARE(g.CellText(2, 2 + i), cells[i]);
    }

    void pasteSkipsRefusedCellsAndStopsAtTheEdges()
    {
        Fixture f(3);
        CGridCtrl &g = *f.grid;
        // Starts in the last row and the second to last column, so of the clip "x y z / next" just
        // x and y have a cell to go to. The z and the second line are dropped, and the grid does
        // not grow.
        g.MoveFocusTo(3, 12);
        f.refuseCell = CCellID(3, 12);
        QGuiApplication::clipboard()->setText(QStringLiteral("x\ty\tz\nnext"));
        g.PasteFromClipboard();
        QCOMPARE(g.CellText(3, 12), QStringLiteral("r3c12"));
        QCOMPARE(g.CellText(3, 13), QStringLiteral("y"));
        QCOMPARE(g.RowCount(), 4);
        // The refused cell (3,12) shows a begin without an end, and the paste goes on with (3,13)
        // instead of stopping at the refusal.
        QCOMPARE(eventText(editEvents(f.take())),
                 eventText({{EditStarting, 3, 12}, {EditStarting, 3, 13}, {EditFinished, 3, 13}}));
    }

    void copyPastesBackIntoTheSameColumns()
    {
        Fixture f(5);
        CGridCtrl &g = *f.grid;
        g.SelectRow(2);
        g.CopyToClipboard();
        QStringList expected;
        // Each of the 12 cells is followed by a tab, the last one too, and the hidden ID column is
        // left out. A single row has no line end.
        for (int c = 2; c < 14; ++c)
            expected << QStringLiteral("r2c%1\t").arg(c);
        QCOMPARE(QGuiApplication::clipboard()->text(), expected.join(QString()));

        g.SelectRow(3, true);
        g.CopyToClipboard();
        // Rows are separated by a newline and not ended by one, so two rows contain exactly one.
        QCOMPARE(QGuiApplication::clipboard()->text().count(u'\n'), 1);
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(expected.join(QString()) + u'\n'));

        g.SelectRow(2);
        g.CopyToClipboard();
        // The focus is on the hidden ID column, from where the paste moves on to column 2. As the
        // copy also begins at column 2, the values land in their own columns and row 5 keeps its
        // ID.
        g.MoveFocusTo(5, 1);
        g.PasteFromClipboard();
        for (int c = 2; c < 14; ++c)
            QCOMPARE(g.CellText(5, c), g.CellText(2, c));
        QCOMPARE(g.CellText(5, 1), QStringLiteral("5"));
    }

    void cutEmptiesEditableCellsThroughTheNotifications()
    {
        Fixture f(4);
        CGridCtrl &g = *f.grid;
        // Prepares one cell of each kind within columns 2 to 6: 3 is read-only, 5 is already
        // empty, 6 is refused by the owner, and 2 and 4 can be emptied.
        g.SetCellState(2, 3, GVIS_READONLY);
        g.SetCellText(2, 5, QString());
        g.SelectRange(CCellRange(2, 2, 2, 6));
        f.refuseCell = CCellID(2, 6);
        f.take();
        g.CutToClipboard();
        // The clipboard gets the whole range whatever happens to the cells afterwards. The empty
        // column 5 shows as two tabs in a row.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("r2c2\tr2c3\tr2c4\t\tr2c6\t"));
        QCOMPARE(g.CellText(2, 2), QString());
        QCOMPARE(g.CellText(2, 3), QStringLiteral("r2c3"));
        QCOMPARE(g.CellText(2, 4), QString());
        QCOMPARE(g.CellText(2, 6), QStringLiteral("r2c6"));
        QCOMPARE(g.CellText(2, 7), QStringLiteral("r2c7"));
        // Read-only and empty cells cause no notification at all, while the refused one is
        // announced and then keeps its text. Emptying thus follows the same rules as editing and
        // pasting.
        QCOMPARE(eventText(editEvents(f.take())), eventText({{EditStarting, 2, 2},
                                                             {EditFinished, 2, 2},
                                                             {EditStarting, 2, 4},
                                                             {EditFinished, 2, 4},
                                                             {EditStarting, 2, 6}}));
    }

    void saveAsText()
    {
        Fixture f(3);
        CGridCtrl &g = *f.grid;
        // The next three texts contain the separator, quotation marks and a line break, the cases
        // in which a value has to be put in quotes in the file.
        g.SetCellText(1, 2, QStringLiteral("Иванов, Иван"));
        g.SetCellText(1, 3, QStringLiteral("ФИТ \"Кибернетика\""));
        g.SetCellText(1, 13, QStringLiteral("две\nстроки"));
        g.SetCellText(2, 2, QStringLiteral("Ёжик €"));
        // The check mark and the two Chinese characters do not exist in cp1251, which makes the 3
        // counted below. The Ё and the euro sign of the cell before do exist there.
        g.SetCellText(2, 3, QStringLiteral("знак ✓ и 中文"));
        for (int c = 2; c < 14; ++c)
            g.SetCellText(3, c, QString());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.txt"));
        QVERIFY(g.SaveAsText(path, QStringLiteral(",")));
        QCOMPARE(g.LastUnencodableCount(), 3);

        QStringList lines;
        lines << QStringList(Headers.mid(2)).join(u',');
        QStringList row1, row2;
        for (int c = 2; c < 14; ++c) {
            row1 << QStringLiteral("r1c%1").arg(c);
            row2 << QStringLiteral("r2c%1").arg(c);
        }
        // These lists start at column 2, so index 0 is column 2 and index 11 is column 13.
        // Quotation marks inside a quoted value are doubled.
        row1[0] = QStringLiteral("\"Иванов, Иван\"");
        row1[1] = QStringLiteral("\"ФИТ \"\"Кибернетика\"\"\"");
        row1[11] = QStringLiteral("\"две\nстроки\"");
        row2[0] = QStringLiteral("Ёжик €");
        row2[1] = QStringLiteral("знак ? и ??");
        // The third record has 12 empty values, which leaves 11 separators and nothing else. An
        // empty row is still written as a line.
        lines << row1.join(u',') << row2.join(u',') << QString(11, u',');
        // Lines end in CR LF, the last one too, whereas the break inside the quoted value stays a
        // single LF.
        const QByteArray expected = Cp1251::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes, expected);
        QVERIFY(bytes.contains("\xc8\xe2\xe0\xed\xee\xe2")); // «Иванов» in cp1251
        QVERIFY(bytes.contains("\x88"));                     // the euro sign
        // Replaced characters are not reported by the grid itself; an owner who wants to warn
        // about them has to ask LastUnencodableCount() after saving.
        QVERIFY(MessageBoxes::takeShown().isEmpty());

        // A tab separator leaves commas unquoted.
        QVERIFY(g.SaveAsText(path, QStringLiteral("\t")));
        QFile again(path);
        QVERIFY(again.open(QIODevice::ReadOnly));
        // The searched text starts with the LF that ends the header line, so it proves that the
        // value stands at the start of its line without quotes.
        QVERIFY(again.readAll().contains(Cp1251::encode(QStringLiteral("\nИванов, Иван\t"))));
    }

    void saveAsTextReportsAFileThatCannotBeCreated()
    {
        Fixture f(2);
        // The folder is missing, so the file cannot be created: the call returns false and shows
        // exactly one message, which names the file and the folder that is the cause.
        QVERIFY(!f.grid->SaveAsText(QStringLiteral("/nonexistent-folder/x/out.txt"), QStringLiteral(",")));
        const QList<MessageBoxes::Shown> shown = MessageBoxes::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Не удалось создать файл «/nonexistent-folder/x/out.txt».\n"
                                               "Папка «/nonexistent-folder/x» не существует."));
        QCOMPARE(shown[0].icon, QMessageBox::Warning);
    }

    void headerClickSortKeepsBlankRowsAtTheBottom()
    {
        Fixture f(0);
        CGridCtrl &g = *f.grid;
        const QStringList names = {"Сидоров", "Абрамов", "", "Петров", "Абрамов"};
        g.SetRowCount(int(names.size()) + 1);
        for (int i = 0; i < names.size(); ++i) {
            g.SetCellText(i + 1, 1, QString::number(i + 1));
            g.SetCellText(i + 1, 2, names[i]);
            g.SetCellText(i + 1, 3, QString::number(i + 1)); // tells the equal names apart
        }
        // Row 3 is a blank row.
        g.SetCellText(3, 1, QStringLiteral("0"));
        // The comparison function recognises a blank row by this colour and not by its texts, so a
        // record with an empty name would still be sorted as a record.
        for (int c = 1; c < 14; ++c)
            g.SetCellBackColor(3, c, BlankRowColor);
        // The grid reverses the result itself when sorting downwards. Blank rows must not take
        // part in that, so their result is negated beforehand: a blank `a` gives 1 ascending and
        // -1 descending, and the reversal turns the latter back into "after".
        g.SetCompareFunction([](const CGridCtrl &grid, int col, int a, int b) {
            const bool blankA = grid.CellBackColor(a, 1) == BlankRowColor;
            const bool blankB = grid.CellBackColor(b, 1) == BlankRowColor;
            if (blankA || blankB) {
                const int order = int(blankA) - int(blankB);
                return grid.SortAscending() ? order : -order;
            }
            return QString::compare(grid.CellText(a, col), grid.CellText(b, col));
        });
        auto column = [&](int col) {
            QStringList out;
            for (int r = 1; r < g.RowCount(); ++r)
                out << g.CellText(r, col);
            return out;
        };
        g.MoveFocusTo(1, 2); // on «Сидоров»
        QHeaderView *h = g.horizontalHeader();
        // Section 1 is grid column 2. The 30 pixels keep the click away from the section's edge,
        // where it would start a resize.
        const QPoint nameHeader(h->sectionViewportPosition(1) + 30, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, nameHeader);
        QCOMPARE(g.SortColumn(), 2);
        QVERIFY(g.SortAscending());
        QCOMPARE(column(2), QStringList({"Абрамов", "Абрамов", "Петров", "Сидоров", ""}));
        // Column 3 holds the original row numbers. The two equal names were in rows 2 and 5 and
        // keep that order.
        QCOMPARE(column(3), QStringList({"2", "5", "4", "1", "3"})); // stable
        QCOMPARE(g.CellBackColor(5, 2), BlankRowColor);
        QCOMPARE(g.GetFocusCell(), CCellID(4, 2)); // the focus went with its row

        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, nameHeader);
        QVERIFY(!g.SortAscending());
        QCOMPARE(column(2), QStringList({"Сидоров", "Петров", "Абрамов", "Абрамов", ""}));
        // Equal names stay as 2 before 5 in descending order as well, so the grid cannot simply
        // turn the ascending result around.
        QCOMPARE(column(3), QStringList({"1", "4", "2", "5", "3"}));
    }

    void columnOneSortsAsIntegers()
    {
        Fixture f(5);
        CGridCtrl &g = *f.grid;
        // Sorted as texts these would come out as 0, 10, 100, 2, 9, so the expected order proves
        // that the numbers are compared.
        const QStringList ids = {"10", "9", "100", "0", "2"};
        for (int r = 1; r <= 5; ++r)
            g.SetCellText(r, 1, ids[r - 1]);
        g.SelectRow(3); // «100»
        g.SortByColumn(1, true);
        QStringList got;
        for (int r = 1; r <= 5; ++r)
            got << g.CellText(r, 1);
        QCOMPARE(got, QStringList({"0", "2", "9", "10", "100"}));
        QCOMPARE(g.CellText(5, 2), QStringLiteral("r3c2")); // the row moved whole
        QCOMPARE(f.selectedRows(), QList<int>({5}));        // and its selection with it
        g.SortByColumn(1, false);
        got.clear();
        for (int r = 1; r <= 5; ++r)
            got << g.CellText(r, 1);
        QCOMPARE(got, QStringList({"100", "10", "9", "2", "0"}));
    }

    // Rows that replace the grid's show their directory's texts, with the row
    // marker and a read-only ID, and hold only a reference to their record until
    // a cell of theirs is written; the directory changed afterwards leaves the
    // rows shown as they were.
    void replacedRowsShowTheirRecordsUntilWritten()
    {
        Fixture f(0);
        CGridCtrl &g = *f.grid;
        // Reaches behind the widget to the model's store, because the memory measured near the end
        // is not visible through the grid. The reference is read after rows have been replaced, so
        // the store object itself must stay in place.
        const GridStore &store = static_cast<GridModel *>(g.model())->store;
        // Builds a batch from records given as ID, name and faculty. The columns that are not set
        // stay null views, and an empty faculty is passed as null on purpose, to check that a NULL
        // is shown as an empty cell.
        auto batchOf = [](const QList<QList<QByteArray>> &records) {
            DirectoryRows::Batch b;
            for (const QList<QByteArray> &r : records) {
                QByteArrayView values[DirectoryRows::Columns];
                values[0] = r[1];                                     // NAME
                values[2] = r[2].isEmpty() ? QByteArrayView() : r[2]; // FAK, NULL when empty
                values[8] = r[0];                                     // ID
                b.appendRow(values);
            }
            b.finish();
            return b;
        };
        DirectoryRows directory;
        directory.adopt(batchOf({{"1", "Петров", "ФМФ"}, {"2", "Абрамов", ""}, {"3", "Ёлкина", "ИФ"}}));
        // With an empty filter, select gives the rows in order of their names and not of their
        // IDs, which is why ID 2 (Абрамов) is expected first, then 3 and 1.
        std::vector<int> shown = directory.select({});
        shown.push_back(-1); // a blank row
        g.ReplaceRows(GridRows::SelectedRows(directory, shown));
        auto row = [&](int r) {
            QStringList out;
            for (int c = 1; c <= 3; ++c)
                out << g.CellText(r, c);
            return out;
        };
        QCOMPARE(g.RowCount(), 5);
        QCOMPARE(g.CellText(0, 2), QStringLiteral("Фамилия Имя Отчество"));
        // Column 3 shows the faculty, empty for a NULL.
        QCOMPARE(row(1), QStringList({"2", "Абрамов", ""}));
        QCOMPARE(row(2), QStringList({"3", "Ёлкина", "ИФ"}));
        QCOMPARE(row(3), QStringList({"1", "Петров", "ФМФ"}));
        QCOMPARE(row(4), QStringList({"", "", ""}));
        // The blank row at 4 is included: it too gets the marker and the read-only ID, but no
        // colour, so colouring it is left to the caller.
        for (int r = 1; r <= 4; ++r) {
            QCOMPARE(g.CellImage(r, 0), 0);
            QCOMPARE(g.CellState(r, 1), unsigned(GVIS_READONLY));
            QVERIFY(g.IsCellEditable(r, 2));
            QCOMPARE(g.CellBackColor(r, 2), CLR_DEFAULT);
        }

        // Other users' changes to the directory: one record new, one gone.
        DirectoryRows::Batch fetched = batchOf({{"4", "Иванова", "ФИЯ"}});
        // IDs 1 and 4 are announced as changed, but the fetched batch holds just 4. ID 1 therefore
        // counts as deleted and ID 4 as new, which makes 2 changes.
        QCOMPARE(directory.recordsChanged({1, 4}, fetched), 2);
        QCOMPARE(directory.value(directory.rowOf(4), 0), QByteArrayView("Иванова"));
        // The rows keep their texts although record 1 no longer exists in the directory, so the
        // grid must hold on to the data its rows refer to.
        QCOMPARE(row(1), QStringList({"2", "Абрамов", ""}));
        QCOMPARE(row(2), QStringList({"3", "Ёлкина", "ИФ"}));
        QCOMPARE(row(3), QStringList({"1", "Петров", "ФМФ"}));

        // A cell written, selected, coloured: only that cell changes.
        QVERIFY(g.SetCellText(2, 2, QStringLiteral("Ёлкина-Петрова")));
        QCOMPARE(row(2), QStringList({"3", "Ёлкина-Петрова", "ИФ"}));
        QCOMPARE(g.CellState(2, 2), unsigned(GVIS_MODIFIED));
        QCOMPARE(g.CellState(2, 1), unsigned(GVIS_READONLY));
        QCOMPARE(g.CellImage(2, 0), 0);
        // Selecting a cell and colouring one below touch properties other than the text, and
        // neither may make the row lose the texts of its record.
        QVERIFY(g.SetCellSelected(3, 3, true));
        QVERIFY(g.IsCellSelected(3, 3));
        QCOMPARE(row(3), QStringList({"1", "Петров", "ФМФ"}));
        QVERIFY(g.SetCellBackColor(1, 2, BlankRowColor));
        QCOMPARE(g.CellBackColor(1, 2), BlankRowColor);
        QCOMPARE(row(1), QStringList({"2", "Абрамов", ""}));
        QCOMPARE(g.CellBackColor(1, 3), CLR_DEFAULT);
        QCOMPARE(row(2), QStringList({"3", "Ёлкина-Петрова", "ИФ"}));

        // Many rows take a few bytes each, not a cell's worth for every column.
        QCOMPARE(directory.select({}).size(), size_t(3));
        std::vector<int> many;
        // The directory has 3 rows again after one left and one came, so the indexes run 0, 1, 2,
        // 0 and so on. Grid row 3000 shows many[2999], which is row 2999 % 3 = 2.
        for (int i = 0; i < 3000; ++i)
            many.push_back(i % directory.rowCount());
        g.ReplaceRows(GridRows::SelectedRows(directory, many));
        QCOMPARE(g.RowCount(), 3001);
        QCOMPARE(g.CellText(3000, 2), QString::fromUtf8(directory.value(many.back(), 0)));
        // Allows 32 bytes a row, 96000 in total. Storing cells for 14 columns in each row would go
        // far beyond that.
        QVERIFY2(store.memoryBytes() < 3000 * 32, QByteArray::number(qulonglong(store.memoryBytes())));
        // Shrunk and grown again, the rows come back empty.
        g.SetRowCount(2);
        g.SetRowCount(4);
        QCOMPARE(row(3), QStringList({"", "", ""}));
        // Rows added by SetRowCount have no image, while those from ReplaceRows have image 0. Row
        // 3 thus really is new and not the earlier one coming back.
        QCOMPARE(g.CellImage(3, 0), -1);
        QCOMPARE(g.CellText(1, 2), QString::fromUtf8(directory.value(many.front(), 0)));
    }

    void removeRowMovesTheRowsBelowUp()
    {
        Fixture f(6);
        CGridCtrl &g = *f.grid;
        // Selects the row to be removed and one below it, so the test covers both a selection that
        // has to vanish and one that has to move.
        g.SelectRow(3);
        g.SelectRow(5, true);
        QVERIFY(g.RemoveRow(3));
        QCOMPARE(g.RowCount(), 6);
        QCOMPARE(g.CellText(3, 2), QStringLiteral("r4c2"));
        QCOMPARE(g.CellText(5, 2), QStringLiteral("r6c2"));
        QCOMPARE(g.CellText(2, 2), QStringLiteral("r2c2"));
        QCOMPARE(g.CellState(3, 1) & GVIS_READONLY, unsigned(GVIS_READONLY));
        // The old row 5 is now row 4 and still selected. The removed row takes its own 13 cells
        // out of the count, leaving 13.
        QCOMPARE(f.selectedRows(), QList<int>({4}));
        QCOMPARE(g.SelectedCount(), 13);
        // The header row cannot be removed, and with 6 rows the last valid one is 5, so 6 is
        // refused as well.
        QVERIFY(!g.RemoveRow(0));
        QVERIFY(!g.RemoveRow(6));
        QVERIFY(g.RemoveRow(5));
        QCOMPARE(g.RowCount(), 5);
        QCOMPARE(g.CellText(4, 2), QStringLiteral("r5c2"));
    }

    void setRowCountKeepsRows()
    {
        Fixture f(5);
        CGridCtrl &g = *f.grid;
        g.SetCellBackColor(2, 4, BlankRowColor);
        QVERIFY(g.SetRowCount(9));
        QCOMPARE(g.CellText(5, 13), QStringLiteral("r5c13"));
        QCOMPARE(g.CellBackColor(2, 4), BlankRowColor);
        QCOMPARE(g.CellText(8, 2), QString());
        QCOMPARE(g.CellBackColor(8, 2), CLR_DEFAULT);
        // Rows added this way are bare: no read-only ID, no marker image and no colour. Whoever
        // adds them has to set these, as the Fixture constructor does.
        QCOMPARE(g.CellState(8, 1), 0u);
        QCOMPARE(g.CellImage(8, 0), -1);
        // The model leaves out the header row, hence 8 for a row count of 9.
        QCOMPARE(g.model()->rowCount(), 8);
        QVERIFY(g.SetRowCount(3));
        QCOMPARE(g.CellText(2, 3), QStringLiteral("r2c3"));
        QVERIFY(!g.IsCellInGrid(3, 2));
        // Shrinking to the header alone is how the grid is emptied; captions and column widths
        // must survive it, including the 0 that hides the ID column.
        QVERIFY(g.SetRowCount(1));
        QCOMPARE(g.CellText(0, 2), QStringLiteral("Фамилия Имя Отчество"));
        QCOMPARE(g.ColumnWidth(2), 255);
        QCOMPARE(g.ColumnWidth(1), 0);
        QVERIFY(g.SetRowCount(4)); // refilled rows start empty
        QCOMPARE(g.CellText(1, 2), QString());
        QCOMPARE(g.CellState(1, 1), 0u);
    }

    void hiddenColumnCannotBeDraggedOpen()
    {
        Fixture f(3);
        CGridCtrl &g = *f.grid;
        QHeaderView *h = g.horizontalHeader();
        // Column 1 (hidden) lies on the left edge of column 2: drag from there.
        const int edge = h->sectionViewportPosition(1);
        const int y = h->height() / 2;
        // The press lands one pixel to the right of the edge, close enough for a header to take it
        // as grabbing the border. If the hidden section reacted, ColumnWidth(1) would become
        // positive.
        QTest::mousePress(h->viewport(), Qt::LeftButton, {}, QPoint(edge + 1, y));
        QTest::mouseMove(h->viewport(), QPoint(edge + 60, y));
        QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, QPoint(edge + 60, y));
        QCOMPARE(g.ColumnWidth(1), 0);
        QVERIFY(h->isSectionHidden(0));
        // Remembered after the first drag, so the later comparison judges the resize of the
        // visible column alone.
        const int sortColumn = g.SortColumn();
        const bool ascending = g.SortAscending();

        // A visible column does follow the mouse, and its new width is reported.
        const int right = h->sectionViewportPosition(1) + h->sectionSize(1) - 1;
        QTest::mousePress(h->viewport(), Qt::LeftButton, {}, QPoint(right, y));
        QTest::mouseMove(h->viewport(), QPoint(right + 40, y));
        QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, QPoint(right + 40, y));
        // The border followed the mouse by 40 pixels: 255 + 40 = 295. ColumnWidth must report what
        // the user did, not just what was set in code.
        QCOMPARE(g.ColumnWidth(2), 295);
        QCOMPARE(g.ColumnWidth(1), 0);
        QCOMPARE(g.SortColumn(), sortColumn); // a resize is not a click
        QCOMPARE(g.SortAscending(), ascending);

        g.SetColumnWidth(1, 40);
        QCOMPARE(g.ColumnWidth(1), 40);
        QVERIFY(!h->isSectionHidden(0));
        // Column 0 has no section to hide, so a width of 0 hides the whole vertical header, and a
        // positive width brings it back.
        g.SetColumnWidth(0, 0);
        QVERIFY(g.verticalHeader()->isHidden());
        g.SetColumnWidth(0, 20);
        QVERIFY(!g.verticalHeader()->isHidden());
    }

    // Long values wrap onto more lines of a taller row instead of being cut; every
    // row is printed once, under the header, with the footer on every page.
    void printedCellsWrapRatherThanCut()
    {
        Fixture f(60);
        CGridCtrl &g = *f.grid;
        g.SetColumnWidth(0, 0);
        const QString email = QStringLiteral("abramov.63@tu.example-university.ru");
        const QString phones = QStringLiteral("(495) 915-12-34, (495) 915-56-78 доб. 1234");
        // Rows 1, 4 and so on up to 58 get the long values, 20 rows in all, which are the 20
        // occurrences counted below.
        for (int r = 1; r <= 60; r += 3) {
            g.SetCellText(r, 10, phones);
            g.SetCellText(r, 11, email);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("wrap.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        toA4Pdf(printer, path, QPageLayout::Landscape);
        g.PrintAll(&printer);
        const int pages = pdfPageCount(path);
        QVERIFY(pages >= 1);
        QString all;
        for (int page = 1; page <= pages; ++page) {
            // Read in drawing order, because in the normal layout the lines of a wrapped cell
            // would be mixed with those of its neighbours.
            const QString text = pdfText(path, page, true);
            if (text.isEmpty())
                QSKIP("pdftotext is not installed; the page texts were not checked");
            QVERIFY(text.contains(QStringLiteral("Фамилия Имя Отчество")));
            QVERIFY(text.contains(QStringLiteral("Страница %1 из %2").arg(page).arg(pages)));
            all += text;
        }
        // Wrapping may break a value anywhere, so white space is removed from the page texts, and
        // from the phone numbers searched for, before counting. A cut value would not be found
        // complete.
        const QString joined = QString(all).remove(QRegularExpression(QStringLiteral("\\s")));
        QCOMPARE(joined.count(QString(email)), 20);
        QCOMPARE(joined.count(QString(phones).remove(u' ')), 20);
        // Uses the text with its white space, which the word boundaries need. Exactly one hit per
        // row means that no row was lost or repeated at a page break.
        for (int r = 1; r <= 60; ++r)
            QCOMPARE(all.count(QRegularExpression(QStringLiteral("\\br%1c2\\b").arg(r))), 1);
    }

    void printsPagesWithHeaderAndFooter()
    {
        Fixture f(100);
        CGridCtrl &g = *f.grid;
        g.SetColumnWidth(0, 0); // as the view does before printing
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("grid.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        toA4Pdf(printer, path, QPageLayout::Portrait);

        // The page count exists just between these two calls; OnEndPrinting sets it back to 0, so
        // it has to be read in between.
        g.OnBeginPrinting(&printer);
        const int pages = g.PrintPageCount();
        g.OnEndPrinting();
        QCOMPARE(g.PrintPageCount(), 0);
        // Scaled to the page width, rows keep their proportions: the page holds
        // (height / scale - header - footer) / row height rows.
        const QRect paint = printer.pageLayout().paintRectPixels(printer.resolution());
        // Without the marker column the widths add up to 1406, and that whole width is scaled to
        // the printable width of the page.
        int total = 0;
        for (int c = 0; c < 14; ++c)
            total += g.ColumnWidth(c);
        const double scale = double(paint.width()) / total;
        const int rowHeight = g.verticalHeader()->defaultSectionSize();
        const int header = g.horizontalHeader()->height();
        // Works in the grid's own units: the page height is divided by the scale, then the header
        // and a footer of one and a half rows are taken off. The cast drops a row that would fit
        // only in part.
        const int perPage = int((paint.height() / scale - header - rowHeight * 3 / 2) / rowHeight);
        QVERIFY(perPage > 10);
        // Rounds up: with 40 rows to a page, for example, (100 + 39) / 40 gives 3 pages, the last
        // one partly filled.
        QCOMPARE(pages, (100 + perPage - 1) / perPage);
        QVERIFY(pages >= 2);

        // PrintAll is called without a preceding OnBeginPrinting, so it has to prepare the pages
        // on its own and arrive at the same number.
        g.PrintAll(&printer);
        QCOMPARE(pdfPageCount(path), pages);
        QCOMPARE(g.ColumnWidth(0), 0);

        const QString first = pdfText(path, 1);
        if (first.isEmpty())
            QSKIP("pdftotext is not installed; the page texts were not checked");
        QVERIFY(first.contains(QStringLiteral("Фамилия Имя Отчество")));
        QVERIFY(first.contains(QStringLiteral("r1c2")));
        // The first row of page 2 must not appear on page 1, which checks the calculated limit
        // from the other side.
        QVERIFY(!first.contains(QStringLiteral("r%1c2").arg(perPage + 1)));
        QVERIFY(first.contains(QStringLiteral("Страница 1 из %1").arg(pages)));
        const QString last = pdfText(path, pages);
        QVERIFY(last.contains(QStringLiteral("Фамилия Имя Отчество")));
        QVERIFY(last.contains(QStringLiteral("r100c13")));
        QVERIFY(!last.contains(QStringLiteral("r1c2 ")));
        // Both places in the text use %1, so the single argument fills in the page number and the
        // total, which are equal on the last page.
        QVERIFY(last.contains(QStringLiteral("Страница %1 из %1").arg(pages)));
    }
};

// TestGrid is declared in a .cpp file, so its meta-object code has to be included from the
// generated tst_grid.moc below; without it QTest could not find the slots to run.
VZ_TEST_MAIN(TestGrid)
#include "tst_grid.moc"
