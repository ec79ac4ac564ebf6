/*
 * Opens the filter dialog over a real main window and checks which records the grid then shows,
 * along with the dialog's layout, keys and remembered texts. open() builds the database and reads
 * its records into m_all, so it has to run before a test asks matching() for the expected ids.
 * filter() sends the command and hands the open modal dialog to the test's lambda, where fill()
 * types texts by column name and show() presses the button. Grid and controller state are compared
 * there or after the dialog has ended.
 */
#include "SearchFixture.h"
#include "TestSupport.h"
#include "ViewFixture.h"
#include "data/DirectoryStore.h"

#include "components/CMyEdit.h"
#include "platform/DialogUnits.h"
#include "resources/Pictures.h"
#include "search/CFdlg.h"
#include "search/SearchController.h"

#include <QClipboard>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace ViewFixture;
using namespace SearchFixture;

namespace {
// Field texts by column name.
using Texts = QMap<QString, QString>;

// Control ids in the order the fields stand on screen.
const QList<int> ScreenOrder{1009, 1012, 1010, 1054, 1013, 1014, 1015, 1046};
// Label i belongs to the control ScreenOrder[i], so the two lists must keep the same order and
// length; theDialog() walks them with one index.
const QStringList ScreenLabels{"Ф. И. О.",    "Факультет", "Кафедра", "Дисциплина",
                               "Образование", "Должность", "Степень", "Комментарий"};

// Scans the filter table for the entry whose field has this column name, so tests can name columns
// instead of control ids: "NAME" gives 1009, "KAFEDRA" 1010, "PREDMET" 1054. A column the table
// does not hold gives 0, which is no id in ScreenOrder.
int controlOf(const QString &column)
{
    for (const FilterField &f : FilterFieldTable)
        if (column == QLatin1String(DirectoryStore::columnName(DirectoryStore::Field(f.field))))
            return f.control;
    return 0;
}

// The records holding every text in its column, letter case ignored.
QSet<int> matching(const QList<Record> &all, const Texts &texts)
{
    QSet<int> out;
    for (const Record &r : all) {
        bool ok = true;
        // The texts are joined by AND, and the loop stops at the first column that fails. An empty
        // text passes, so an empty map lets every record through. A part of the cell is enough:
        // "доцент" accepts a post of "доцент, к.т.н.".
        for (auto it = texts.begin(); ok && it != texts.end(); ++it)
            ok = it.value().isEmpty() || r[it.key().toLatin1().constData()].contains(it.value(), Qt::CaseInsensitive);
        if (ok)
            out.insert(r.id());
    }
    return out;
}

// Keeps the list order and repeated entries, since the tests check both the sorted place and
// whether an equal text was added twice.
QStringList items(const QComboBox *box)
{
    QStringList l;
    for (int i = 0; i < box->count(); ++i)
        l << box->itemText(i);
    return l;
}
} // namespace

// The filter dialog over the real main view.
class TestFilter : public QObject
{
    Q_OBJECT

    QList<Record> m_all;

    // Hands the window a callback that fills the database file. The three hand-written rows go in
    // before m_all is read, so the expected results count them as well.
    std::unique_ptr<Window> open(int generated = 2745)
    {
        return std::make_unique<Window>(-1, [this, generated](const QString &path) {
            TestSupport::makeDatabase(path, generated);
            // Posts that are also degrees, as some directories hold them.
            TestSupport::exec(
                path,
                QStringLiteral("INSERT INTO ZARNE (NAME, KAFEDRA, ZVANIE, PREDMET) VALUES "
                               "('Иваницкий Олег Петрович', 'Информатики и вычислительной техники', 'доцент', 'Сети'),"
                               "('Сидоров Иван Ильич', 'Информатики и вычислительной техники', 'доцент, к.т.н.', 'ОС'),"
                               "('Жуков Семён Ильич', 'Прикладной математики', 'доцент', 'Сети')"));
            m_all = records(path);
        });
    }
    static CFdlg *asFilter(QDialog *d) { return qobject_cast<CFdlg *>(d); }
    // Runs the dialog; drive gets it while it is open.
    static bool filter(Window &w, const std::function<void(CFdlg *)> &drive)
    {
        // A failed QVERIFY in a lambda leaves just that lambda: drive is not called with a dialog
        // of another class, and the test itself goes on after filter(). drive may return with the
        // dialog still open, as in several tests here.
        return withModal([&] { w.command(Cmd::Filter); },
                         [&](QDialog *d) {
                             QVERIFY(asFilter(d));
                             drive(asFilter(d));
                         });
    }
    static void fill(CFdlg *d, const Texts &texts)
    {
        // Selecting the old text first makes the typed one replace it. Fields that texts does not
        // name keep what they hold, so a later fill() adds to the conditions already set.
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            CMyEdit *f = d->field(controlOf(it.key()));
            f->setFocus();
            f->lineEdit()->selectAll();
            type(f, it.value());
        }
    }
    static void show(CFdlg *d) { QTest::mouseClick(d->showButton(), Qt::LeftButton); }

private slots:
    // QtTest calls this before each test function and each row of its data, so stored settings and
    // collected boxes of one case do not reach the next.
    void init()
    {
        TestSupport::removeSettings();
        MessageBoxes::clear();
    }

    void f1OpensTheFilterTopic()
    {
        writeHelpTopic(100);
        writeHelpTopic(101);
        auto w = open(50);
        int shown = 0;
        const bool ran = filter(*w, [&](CFdlg *d) {
            d->activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(d));
            QTest::keyClick(d->field(1009), Qt::Key_F1);
            QTRY_VERIFY(HelpViewer::shownTopic() != 0);
            // Noted before the viewer closes and compared after the dialog has ended. It stays 0
            // if a check above leaves the lambda early.
            shown = HelpViewer::shownTopic();
            HelpViewer::window()->close();
            d->reject();
        });
        QVERIFY(ran);
        QCOMPARE(shown, 101);
    }

    void theDialog()
    {
        auto w = open(50);
        const bool ran = filter(*w, [&](CFdlg *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("отбор записей при помощи фильтра"));
            QVERIFY(d->isModal());
            QCOMPARE(int(w->session().helpContext()), 101);
            QCOMPARE(d->picture()->objectName(), QStringLiteral("filterPicture"));
            // Across the top, at the picture's own proportions.
            QCOMPARE(d->picture()->width(), DialogUnits::toPixelsX(d, 239));
            QCOMPARE(d->picture()->width(), d->width());
            QCOMPARE(d->picture()->geometry().topLeft(), QPoint(0, 0));
            const QSize drawn = Pictures::bitmapSize(145);
            // The proportions are compared by cross multiplication, and dividing by the drawn
            // width shows a tolerance of one pixel of height. For a drawing of 200 by 50 shown 400
            // wide, a height of 101 gives 101*200 - 400*50 = 200, which passes; 102 gives 400,
            // which fails.
            QVERIFY(qAbs(d->picture()->height() * drawn.width() - d->picture()->width() * drawn.height())
                    <= drawn.width());
            QVERIFY(!d->picture()->pixmap().isNull());
            QCOMPARE(d->picture()->pixmap().deviceIndependentSize().toSize(), d->picture()->size());
            QCOMPARE(d->findChild<QGroupBox *>()->title(), QStringLiteral("Данные для выборки"));

            // The fields, top to bottom, each with its label.
            auto *form = d->findChild<QGroupBox *>()->findChild<QFormLayout *>();
            // Starts above the first possible position, so a field at y 0 passes; from then on a
            // field must lie strictly below the one before it.
            int lastY = -1;
            for (int i = 0; i < ScreenOrder.size(); ++i) {
                CMyEdit *f = d->field(ScreenOrder[i]);
                QVERIFY(f);
                QCOMPARE(ControlId::get(f), ScreenOrder[i]);
                QVERIFY(f->y() > lastY);
                lastY = f->y();
                auto *label = qobject_cast<QLabel *>(form->labelForField(f));
                QCOMPARE(label->text(), ScreenLabels[i]);
                QCOMPARE(label->buddy(), f);
                QCOMPARE(f->count(), 0);
            }
            QCOMPARE(d->showButton()->text(), QStringLiteral("Показать"));
            QCOMPARE(d->clearButton()->text(), QStringLiteral("очистить"));
            QCOMPARE(d->closeButton()->text(), QStringLiteral("закрыть"));
            QVERIFY(d->showButton()->isDefault());
            QVERIFY(d->showButton()->x() < d->clearButton()->x() && d->clearButton()->x() < d->closeButton()->x());
            QCOMPARE(d->showButton()->y(), d->closeButton()->y());

            // The order of the template.
            QList<QWidget *> order{d->showButton(), d->closeButton(), d->clearButton()};
            // The tab order differs from the screen order: after the three buttons comes the
            // comment field 1046, which stands last on screen, and then the rest from 1009 on.
            for (int id : {1046, 1009, 1012, 1010, 1054, 1013, 1014, 1015})
                order << d->field(id);
            QWidget *chain = order.first();
            for (int i = 1; i < order.size(); ++i) {
                // The focus chain also runs through labels and inner parts of the fields. Widgets
                // that take no focus or are not in the list are passed over, so just the relative
                // order of the eleven listed widgets is compared.
                do
                    chain = chain->nextInFocusChain();
                while (chain->focusPolicy() == Qt::NoFocus || !order.contains(chain));
                QCOMPARE(chain, order[i]);
            }

            // The tips.
            CPPToolTip &tips = d->tooltip();
            QVERIFY(tips.isCreated());
            QCOMPARE(tips.toolText(d->showButton()),
                     QStringLiteral("Показать записи, содержащие введённые в информационные поля строки"));
            QCOMPARE(tips.toolText(d->clearButton()),
                     QStringLiteral("Очистить информационные поля от введённой информации"));
            QCOMPARE(tips.toolText(d->closeButton()), QStringLiteral("Закрыть диалоговое окно функции фильтр"));
            const QMap<int, QString> texts{{1009, "строка поиска по фамилии, имени и отчеству преподавателя"},
                                           {1010, "Кафедра, на которой работает преподаватель"},
                                           {1012, "Факультет, на котором ведёт занятия и/или работает преподаватель"},
                                           {1013, "ВУЗ, который окончил преподаватель"},
                                           {1015, "Учёная степень преподавателя"},
                                           {1014, "Должность преподавателя на кафедре"},
                                           {1046, "Комментарий"},
                                           {1054, "Учебные дисциплины, которым обучает преподаватель"}};
            for (auto it = texts.begin(); it != texts.end(); ++it) {
                QCOMPARE(tips.toolCount(d->field(it.key())), 1);
                QCOMPARE(tips.toolText(d->field(it.key())), it.value());
            }

            // The name field has the focus at the start although the show button leads the tab
            // order. Focus arrives through the event loop, hence the waiting compare.
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(d->field(1009)));
            QTest::mouseClick(d->closeButton(), Qt::LeftButton);
            QVERIFY(!d->isVisible());
        });
        QVERIFY(ran);
        QCOMPARE(int(w->session().helpContext()), 100);
    }

    void escapeAndTheCloseBoxClose()
    {
        // After either way out the session must be back at help context 100; one that skipped the
        // reset would leave it at 101, the value while the dialog is open.
        auto w = open(50);
        QVERIFY(filter(*w, [](CFdlg *d) { QTest::keyClick(d->field(1009), Qt::Key_Escape); }));
        QCOMPARE(int(w->session().helpContext()), 100);
        QVERIFY(filter(*w, [](CFdlg *d) {
            d->close();
            QVERIFY(!d->isVisible());
        }));
        QCOMPARE(int(w->session().helpContext()), 100);
    }

    void showKeepsTheDialogAndRemembersTheName()
    {
        auto w = open();
        QVERIFY(filter(*w, [&](CFdlg *d) {
            fill(d, {{"NAME", "Ив"}});
            show(d);
            QVERIFY(d->isVisible());
            const QSet<int> expected = matching(m_all, {{"NAME", "Ив"}});
            // Guards the comparisons below: with an empty set they would pass for a grid that
            // shows nothing.
            QVERIFY(expected.size() > 10);
            QCOMPARE(shownIds(w->grid()), expected);
            QCOMPARE(w->view()->countLabel()->text(),
                     QStringLiteral("Показано записей: %1  (из %2)").arg(expected.size()).arg(m_all.size()));
            QCOMPARE(items(d->field(1009)), QStringList{"Ив"});
            // Showing the same text again lists it once more, unlike the clear button, which skips
            // a text already listed, as clearAfterShow() checks.
            show(d);
            QCOMPARE(items(d->field(1009)), QStringList({"Ив", "Ив"}));
            // Each at its sorted place.
            fill(d, {{"NAME", "Пе"}});
            show(d);
            fill(d, {{"NAME", "Ан"}});
            show(d);
            QCOMPARE(items(d->field(1009)), QStringList({"Ан", "Ив", "Ив", "Пе"}));
            // "Ан" has just been inserted above the older entries, and the edit text must not
            // change to one of its neighbours.
            QCOMPARE(d->field(1009)->currentText(), QStringLiteral("Ан"));
            QCOMPARE(shownIds(w->grid()), matching(m_all, {{"NAME", "Ан"}}));
            // Only the name is remembered.
            fill(d, {{"KAFEDRA", "физики"}});
            show(d);
            QCOMPARE(d->field(1010)->count(), 0);
        }));
        QVERIFY(TestSupport::takeBoxes().isEmpty());
    }

    void theRowsShown_data()
    {
        QTest::addColumn<Texts>("texts");
        QTest::newRow("department and degree") << Texts{{"KAFEDRA", "информатики"}, {"ZVANIE", "доцент"}};
        QTest::newRow("subject only") << Texts{{"PREDMET", "Сети"}};
        QTest::newRow("name and subject") << Texts{{"NAME", "ов"}, {"PREDMET", "математ"}};
        // A space counts as text here: WORK must contain one, so this is not the same as leaving
        // the field empty.
        QTest::newRow("a single space") << Texts{{"WORK", " "}};
        QTest::newRow("faculty, education, comment") << Texts{{"FAK", "Ф"}, {"ADUCATION", "у"}, {"COMMENT", "ауд"}};
        QTest::newRow("all empty") << Texts{};
        QTest::newRow("nothing matches") << Texts{{"NAME", "Ыыы"}};
    }
    void theRowsShown()
    {
        QFETCH(Texts, texts);
        auto w = open();
        w->frame()->searchController()->QuickSearch(QStringLiteral("Б")); // the filter replaces what is shown
        QVERIFY(filter(*w, [&](CFdlg *d) {
            fill(d, texts);
            // The spy is set up after the typing, so it counts the loads caused by the button
            // alone: exactly one, however many fields are filled.
            QSignalSpy loadings(w->view(), &CvantorZARNEView::loaded);
            show(d);
            QCOMPARE(loadings.size(), 1);
        }));
        const QSet<int> expected = texts.isEmpty() ? ids(m_all) : matching(m_all, texts);
        // Pins the computed set by hand. Of the three rows added in open(), two belong to this
        // department and have a post containing "доцент"; the third is in another department. No
        // generated record may match both texts.
        if (QTest::currentDataTag() == QByteArray("department and degree"))
            QCOMPARE(expected.size(), 2);
        QCOMPARE(shownIds(w->grid()), expected);
        QCOMPARE(w->view()->shownRecordCount(), expected.size());
        QCOMPARE(w->view()->countLabel()->text(),
                 QStringLiteral("Показано записей: %1  (из %2)").arg(expected.size()).arg(m_all.size()));
        QVERIFY(TestSupport::takeBoxes().isEmpty());
        QCOMPARE(w->frame()->focusWidget(), static_cast<QWidget *>(&w->grid()));
    }

    void pastedApostrophesAreCleaned_data()
    {
        QTest::addColumn<int>("control");
        for (int id : ScreenOrder)
            QTest::newRow(QByteArray::number(id).constData()) << id;
    }
    void pastedApostrophesAreCleaned()
    {
        QFETCH(int, control);
        auto w = open(50);
        QVERIFY(filter(*w, [&](CFdlg *d) {
            CMyEdit *f = d->field(control);
            f->setFocus();
            QApplication::clipboard()->setText(QStringLiteral("доц'ент"));
            QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(f->currentText(), QStringLiteral("доц ент"));
            // The key itself is refused.
            type(f, QStringLiteral("'ы"));
            // Typing differs from pasting: a pasted apostrophe turned into a space above, while a
            // typed one is dropped and just "ы" is added.
            QCOMPARE(f->currentText(), QStringLiteral("доц енты"));
            for (int other : ScreenOrder)
                if (other != control)
                    QCOMPARE(d->field(other)->currentText(), QString());
        }));
        // The test never presses the show button, yet the controller holds the cleaned text. Entry
        // i of its fields belongs to entry i of FilterFieldTable, so one index finds both the
        // edited field and those that must be empty.
        const FilterFields &fields = w->frame()->searchController()->filterFields();
        for (int i = 0; i < FilterFieldCount; ++i)
            QCOMPARE(fields[size_t(i)],
                     FilterFieldTable[size_t(i)].control == control ? QStringLiteral("доц енты") : QString());
    }

    void clearAfterShow()
    {
        auto w = open(200);
        QVERIFY(filter(*w, [&](CFdlg *d) {
            // The spaces matter: clearing lists "информатики" without its trailing ones and lists
            // nothing for a comment made of spaces.
            fill(d, {{"NAME", "Ив"}, {"KAFEDRA", "информатики  "}, {"COMMENT", "  "}});
            show(d);
            QTest::mouseClick(d->clearButton(), Qt::LeftButton);
            for (int id : ScreenOrder)
                QCOMPARE(d->field(id)->currentText(), QString());
            QCOMPARE(items(d->field(1009)), QStringList{"Ив"}); // there already
            QCOMPARE(items(d->field(1010)), QStringList{"информатики"});
            QCOMPARE(d->field(1046)->count(), 0); // nothing but spaces
            // A second clear of the same texts adds nothing.
            fill(d, {{"KAFEDRA", "информатики"}});
            QTest::mouseClick(d->clearButton(), Qt::LeftButton);
            QCOMPARE(items(d->field(1010)), QStringList{"информатики"});
            // The remembered texts are reached with the arrow keys.
            d->field(1010)->setFocus();
            QTest::keyClick(d->field(1010), Qt::Key_Down);
            QCOMPARE(d->field(1010)->currentText(), QStringLiteral("информатики"));
        }));
        // Down put a text back into the department field, but the controller's texts must still be
        // empty, as the clear left them.
        for (const QString &f : w->frame()->searchController()->filterFields())
            QVERIFY(f.isEmpty());
    }

    void reopeningShowsTheLastTextsAndEmptyLists()
    {
        auto w = open(200);
        QVERIFY(filter(*w, [&](CFdlg *d) {
            fill(d, {{"NAME", "Ив"}, {"PREDMET", "Сети"}});
            show(d);
            // The list has its entry now, so the zero counts after reopening show a real change:
            // the texts outlive the dialog, the lists do not.
            QCOMPARE(d->field(1009)->count(), 1);
        }));
        const QSet<int> shown = shownIds(w->grid());
        QVERIFY(filter(*w, [&](CFdlg *d) {
            QCOMPARE(d->field(1009)->currentText(), QStringLiteral("Ив"));
            QCOMPARE(d->field(1054)->currentText(), QStringLiteral("Сети"));
            for (int id : ScreenOrder)
                QCOMPARE(d->field(id)->count(), 0);
            QCOMPARE(int(w->session().helpContext()), 101);
        }));
        QCOMPARE(shownIds(w->grid()), shown); // opening alone shows nothing new
    }

    void enterInAFieldShows()
    {
        auto w = open(200);
        auto *box = w->view()->quickSearchBox();
        const int history = box->count();
        QVERIFY(filter(*w, [&](CFdlg *d) {
            fill(d, {{"NAME", "Ив"}});
            QSignalSpy loadings(w->view(), &CvantorZARNEView::loaded);
            QTest::keyClick(d->field(1009), Qt::Key_Return);
            // One press of Enter must load once, not once for the field and again for the default
            // button.
            QCOMPARE(loadings.size(), 1);
            QVERIFY(d->isVisible());
            QCOMPARE(items(d->field(1009)), QStringList{"Ив"});
        }));
        QCOMPARE(shownIds(w->grid()), matching(m_all, {{"NAME", "Ив"}}));
        QCOMPARE(box->count(), history); // not a quick search
        QCOMPARE(w->frame()->searchController()->searchText(), QString());
    }

    void textsStayValues_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("like"); // the pattern as SQLite's own LIKE reads it
        const QStringList columns{"NAME", "KAFEDRA", "FAK", "ADUCATION", "ZVANIE", "WORK", "COMMENT", "PREDMET"};
        for (const QString &c : columns) {
            // In the pattern the apostrophe is doubled, because textsStayValues() puts it between
            // quotes and SQLite then reads a single one. The dialog gets the plain text.
            QTest::addRow("%s or 1=1", qPrintable(c)) << c << "x' OR 1=1 --"
                                                      << "%x'' OR 1=1 --%";
            QTest::addRow("%s statement", qPrintable(c)) << c << "'); DELETE FROM ZARNE; --"
                                                         << "%''); DELETE FROM ZARNE; --%";
            // Percent and underscore keep their LIKE meaning. A lone percent sign becomes "%%%",
            // which matches any value that is not NULL, the empty string included.
            QTest::addRow("%s percent", qPrintable(c)) << c << "%"
                                                       << "%%%";
            // This pattern wants a character on both sides of a full stop: "к.т.н." matches, "к."
            // does not.
            QTest::addRow("%s underscore", qPrintable(c)) << c << "_._"
                                                          << "%_._%";
        }
    }
    void textsStayValues()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QString, like);
        QString before;
        int expected = -1;
        Window w(-1, [&](const QString &path) {
            TestSupport::makeDatabase(path, 300);
            // A fingerprint of the table: a deleted row changes the count, and a cell of another
            // length changes the total. total() gives 0.0 where sum() would give NULL and blank
            // the whole string.
            before = TestSupport::query(
                         path, QStringLiteral("SELECT count(*) || '/' || total(length(%1)) FROM ZARNE").arg(column))
                         .join(QString());
            // ASCII patterns: SQLite's LIKE and ours agree.
            expected = TestSupport::query(
                           path, QStringLiteral("SELECT count(*) FROM ZARNE WHERE %1 LIKE '%2'").arg(column, like))
                           .value(0)
                           .toInt();
        });
        QVERIFY(filter(w, [&](CFdlg *d) {
            // Not typed: whatever path brings a text, it stays a value.
            d->field(controlOf(column))->lineEdit()->setText(text);
            show(d);
        }));
        QVERIFY(TestSupport::takeBoxes().isEmpty());
        // RowCount() includes the heading row, hence one less.
        QCOMPARE(w.grid().RowCount() - 1, expected);
        // The window lets go of the file first, so the second fingerprint is read from what it
        // left on disk.
        w.closeDatabase();
        QCOMPARE(TestSupport::query(
                     w.dbPath(), QStringLiteral("SELECT count(*) || '/' || total(length(%1)) FROM ZARNE").arg(column))
                     .join(QString()),
                 before);
    }

    void nothingWithoutRecords()
    {
        Window w(0);
        TestSupport::takeBoxes();
        QVERIFY(!w.flag(CommandStates::Filter));
        QVERIFY(!w.enabled(Cmd::Filter));
        // OnCommand() goes past the disabled menu item, so the handler itself has to refuse. A
        // false result means that no dialog came up.
        QVERIFY(!withModal([&] { w.view()->OnCommand(Cmd::Filter); }, [](QDialog *) {}));
        QSignalSpy loadings(w.view(), &CvantorZARNEView::loaded);
        w.command(Cmd::FilterShow);
        QCOMPARE(loadings.size(), 0);
    }
};

VZ_TEST_MAIN(TestFilter)
#include "tst_filter.moc"
