/*
 * Drives the help viewer over real page files and checks what reaches the screen. The pages are
 * copied once from the build folder into the help folder beside the program, and the tests share
 * that folder as well as the viewer window that HelpViewer hands out. A typical test shows a
 * topic, looks for a link or some text in the rendered document, sends a simulated click or key,
 * and reads the shown topic back. After each test the window is hidden, because some tests begin
 * by expecting that no topic is shown.
 */
#include "TestSupport.h"
#include "platform/HelpViewer.h"
#include "platform/ProgramFolder.h"
#include "platform/ShellOpen.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>

// Topics are plain numbers, and 100 to 104 are the ones copied from the build. Topic 150 has no
// page except inside webAddressOpensInTheBrowser, which writes one for itself, so
// missingTopicDoesNothing can use it as a number that leads nowhere.
class TestHelp : public QObject
{
    Q_OBJECT

    QString helpFolder() const { return ProgramFolder::filePath(QStringLiteral("vzhelp")); }

    // A file that cannot be opened gives an empty string, the same as an empty file.
    // everyLinkLeadsToATopic relies on this to notice a link whose target does not exist.
    static QString readFile(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(f.readAll());
    }
    static QString titleOf(const QString &html)
    {
        // The class [^<]* stops at the next tag, so the match cannot run on past the closing title
        // tag. A page without a title gives an empty string.
        const auto m = QRegularExpression(QStringLiteral("<title>([^<]*)</title>")).match(html);
        return m.hasMatch() ? m.captured(1).trimmed() : QString();
    }
    // The links of the page on screen, in document order.
    static QStringList links(QTextBrowser *b)
    {
        QStringList out;
        // A link can be split into several fragments when its formatting changes part way, so a
        // fragment with the same address as the last one kept is skipped. For addresses A, A, B, A
        // the result is A, B, A: only neighbours are merged, and a later repeat is listed again.
        for (QTextBlock bl = b->document()->begin(); bl.isValid(); bl = bl.next())
            for (auto it = bl.begin(); !it.atEnd(); ++it)
                if (const QString href = it.fragment().charFormat().anchorHref(); !href.isEmpty())
                    if (out.isEmpty() || out.constLast() != href)
                        out << href;
        return out;
    }
    // Where to click on the first link to `href`, in the browser's viewport.
    static QPoint linkPosition(QTextBrowser *b, const QString &href)
    {
        for (QTextBlock bl = b->document()->begin(); bl.isValid(); bl = bl.next())
            for (auto it = bl.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                // The click is aimed just after the first character, so the fragment needs at
                // least two characters for that point to lie inside the link.
                if (f.charFormat().anchorHref() != href || f.length() < 2)
                    continue;
                QTextCursor c(b->document());
                c.setPosition(f.position() + 1);
                b->setTextCursor(c);
                // Scrolling has to come before measuring: cursorRect() answers in viewport
                // coordinates, which change when the view scrolls. Measured first, the point could
                // lie outside the visible part and the click would miss.
                b->ensureCursorVisible();
                // The cursor rectangle stands on the boundary between the first and second
                // characters; two pixels to the right moves the point onto the second one.
                return b->cursorRect(c).center() + QPoint(2, 0);
            }
        // No matching link. The negative x is what callers test for before they click.
        return QPoint(-1, -1);
    }
    // The body goes into the page unescaped, so it may carry markup such as links. QVERIFY returns
    // only from the function it stands in: if the file cannot be opened, the test is marked as
    // failed, but the calling test still runs on.
    static void writePage(const QString &path, const QString &body)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Проба</title></head>"
                               "<body><p>%1</p></body></html>")
                    .arg(body)
                    .toUtf8());
    }

private slots:
    void initTestCase()
    {
        // The pages as the build puts them beside the program.
        const QString built = TestSupport::buildDir() + QStringLiteral("/vzhelp");
        // One page is probed first, so that a build without help pages is reported with the folder
        // that was searched.
        QVERIFY2(QFileInfo::exists(built + QStringLiteral("/100.html")), qPrintable(built));
        QDir().mkpath(helpFolder());
        // QFile::copy() does not overwrite, so the help folder must not hold these pages yet when
        // the run begins.
        for (int topic = 100; topic <= 104; ++topic)
            QVERIFY(QFile::copy(QStringLiteral("%1/%2.html").arg(built).arg(topic), HelpViewer::topicPath(topic)));
    }

    // Runs after each test, including one that stopped at a failed check. The observer set in
    // webAddressOpensInTheBrowser refers to a list local to that test, so it must not stay in
    // place once the test has returned.
    void cleanup()
    {
        if (QWidget *w = HelpViewer::window())
            w->hide();
        ShellOpen::setObserver(nullptr);
    }

    // Each topic is paired with a phrase that its rendered text must contain, so a window that
    // opens without the page's content does not pass.
    void everyTopicOpens_data()
    {
        QTest::addColumn<int>("topic");
        QTest::addColumn<QString>("mustMention");
        QTest::newRow("main window") << 100 << QStringLiteral("Показать все записи");
        QTest::newRow("search and filter") << 101 << QStringLiteral("отбор записей при помощи фильтра");
        QTest::newRow("the program") << 102 << QStringLiteral("vantor ZARNE.conf");
        QTest::newRow("the author") << 103 << QStringLiteral("Tesmaro");
        QTest::newRow("settings") << 104 << QStringLiteral("обновление через Интернет");
    }
    // The expected window title is built from the title read out of the page file, so a page can
    // be renamed without touching this test. The phrases in the data table, by contrast, must
    // follow the text of the pages.
    void everyTopicOpens()
    {
        QFETCH(int, topic);
        QFETCH(QString, mustMention);
        const QString html = readFile(HelpViewer::topicPath(topic));
        // The pages hold Cyrillic text and so have to declare their encoding. The search is
        // literal: the same tag written with other quotes or spacing would fail.
        QVERIFY(html.contains(QLatin1String("<meta charset=\"utf-8\">")));
        const QString title = titleOf(html);
        QVERIFY(!title.isEmpty());

        QVERIFY(HelpViewer::showTopic(topic));
        QWidget *w = HelpViewer::window();
        QVERIFY(w && w->isVisible());
        QCOMPARE(HelpViewer::shownTopic(), topic);
        QCOMPARE(w->windowTitle(), QStringLiteral("Справка vantor ZARNE — %1").arg(title));
        QCOMPARE(HelpViewer::browser()->source().fileName(), QStringLiteral("%1.html").arg(topic));
        const QString text = HelpViewer::browser()->toPlainText();
        QVERIFY(text.contains(mustMention));
        // A lower bound on the length catches a page that still has the phrase but has lost most
        // of its text.
        QVERIFY(text.size() > 800);
    }

    // The main topic has to name each of these commands and shortcuts. The search covers the whole
    // rendered text, so the order and place of the items do not matter, and an item contained in a
    // longer one, as Delete is in Ctrl+Shift+Delete, is satisfied by either. When a menu text or
    // shortcut changes, the page and this list must change together.
    void mainTopicListsTheMenusAndKeys()
    {
        QVERIFY(HelpViewer::showTopic(100));
        const QString text = HelpViewer::browser()->toPlainText();
        const QStringList items = {QStringLiteral("Открыть базу данных"),
                                   QStringLiteral("Экспорт (*.txt)"),
                                   QStringLiteral("Настройка принтера"),
                                   QStringLiteral("Предварительный просмотр"),
                                   QStringLiteral("Печать"),
                                   QStringLiteral("Выход"),
                                   QStringLiteral("Вернуть"),
                                   QStringLiteral("Отменить"),
                                   QStringLiteral("Вырезать"),
                                   QStringLiteral("Копировать"),
                                   QStringLiteral("Вставить"),
                                   QStringLiteral("Выделить всё"),
                                   QStringLiteral("Фильтр"),
                                   QStringLiteral("Найти"),
                                   QStringLiteral("Найти далее"),
                                   QStringLiteral("Первая строка"),
                                   QStringLiteral("Предыдущая строка"),
                                   QStringLiteral("Следующая строка"),
                                   QStringLiteral("Последняя строка"),
                                   QStringLiteral("Показать все записи"),
                                   QStringLiteral("Добавить одну строку"),
                                   QStringLiteral("Добавить строки"),
                                   QStringLiteral("Удалить строку(и)"),
                                   QStringLiteral("Настройка"),
                                   QStringLiteral("Обновление"),
                                   QStringLiteral("Меню"),
                                   QStringLiteral("Строка статуса"),
                                   QStringLiteral("Баннер"),
                                   QStringLiteral("Помощь"),
                                   QStringLiteral("Приложение"),
                                   QStringLiteral("О программе..."),
                                   QStringLiteral("Ctrl+O"),
                                   QStringLiteral("Ctrl+E"),
                                   QStringLiteral("Ctrl+P"),
                                   QStringLiteral("Ctrl+Q"),
                                   QStringLiteral("Ctrl+Y"),
                                   QStringLiteral("Ctrl+Z"),
                                   QStringLiteral("Alt+Backspace"),
                                   QStringLiteral("Ctrl+X"),
                                   QStringLiteral("Ctrl+Shift+Delete"),
                                   QStringLiteral("Ctrl+C"),
                                   QStringLiteral("Ctrl+Insert"),
                                   QStringLiteral("Ctrl+V"),
                                   QStringLiteral("Ctrl+Shift+Insert"),
                                   QStringLiteral("Ctrl+A"),
                                   QStringLiteral("Alt+F"),
                                   QStringLiteral("Ctrl+F"),
                                   QStringLiteral("F3"),
                                   QStringLiteral("Ctrl+Shift+F"),
                                   QStringLiteral("Ctrl+Shift+P"),
                                   QStringLiteral("Ctrl+Shift+N"),
                                   QStringLiteral("Ctrl+Shift+L"),
                                   QStringLiteral("Ctrl+R"),
                                   QStringLiteral("Ctrl++"),
                                   QStringLiteral("Alt+A"),
                                   QStringLiteral("Delete"),
                                   QStringLiteral("Ctrl+T"),
                                   QStringLiteral("Ctrl+U"),
                                   QStringLiteral("F1")};
        for (const QString &item : items)
            QVERIFY2(text.contains(item), qPrintable(item));
    }

    void everyLinkLeadsToATopic_data()
    {
        QTest::addColumn<int>("topic");
        // newRow() copies the name it is given, so the temporary string behind qPrintable() may
        // disappear at the end of the statement.
        for (int topic = 100; topic <= 104; ++topic)
            QTest::newRow(qPrintable(QString::number(topic))) << topic;
    }
    void everyLinkLeadsToATopic()
    {
        QFETCH(int, topic);
        QVERIFY(HelpViewer::showTopic(topic));
        // The links come from the rendered document rather than the HTML source, so what is
        // checked is what a reader can actually click.
        const QStringList hrefs = links(HelpViewer::browser());
        QVERIFY(hrefs.size() >= 4); // at least the other topics
        for (const QString &href : hrefs) {
            const QUrl url(href);
            // An address with a scheme fails here, so these pages may link only to files beside
            // them.
            QVERIFY2(url.isRelative(), qPrintable(href));
            // For "102.html#update" the path is "102.html" and the fragment is "update". A bare
            // "#update" has an empty path and means a section of the page already shown, so the
            // current topic's own file is read.
            const QString file = url.path().isEmpty() ? QStringLiteral("%1.html").arg(topic) : url.path();
            const QString target = readFile(helpFolder() + QLatin1Char('/') + file);
            QVERIFY2(!target.isEmpty(), qPrintable(href));
            // The section must be marked in the target file as name="update", written exactly so;
            // an id attribute alone would not be found.
            if (url.hasFragment())
                QVERIFY2(target.contains(QStringLiteral("name=\"%1\"").arg(url.fragment())), qPrintable(href));
        }
    }

    void clickingALinkFollowsItAndBackReturns()
    {
        QVERIFY(HelpViewer::showTopic(100));
        QTextBrowser *b = HelpViewer::browser();
        const QPoint at = linkPosition(b, QStringLiteral("102.html"));
        // Without this check a missing link would be clicked at (-1, -1), and the failure would
        // show only later as a wrong topic.
        QVERIFY(at.x() >= 0);
        QTest::mouseClick(b->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(HelpViewer::shownTopic(), 102);
        QVERIFY(HelpViewer::window()->windowTitle().endsWith(QStringLiteral("О программе vantor ZARNE")));

        // The toolbar actions are looked up by object name, so the viewer has to keep the names
        // HelpBack and HelpContents.
        auto *back = HelpViewer::window()->findChild<QAction *>(QStringLiteral("HelpBack"));
        QVERIFY(back && back->isEnabled());
        back->trigger();
        QCOMPARE(HelpViewer::shownTopic(), 100);
        auto *contents = HelpViewer::window()->findChild<QAction *>(QStringLiteral("HelpContents"));
        // Going back has just led to topic 100, which is also where the contents action leads.
        // Another topic is opened first, or the trigger could do nothing and the check would still
        // pass.
        QVERIFY(HelpViewer::showTopic(104));
        contents->trigger();
        QCOMPARE(HelpViewer::shownTopic(), 100);
    }

    void linkToASectionOfAnotherTopic()
    {
        QVERIFY(HelpViewer::showTopic(100));
        QTextBrowser *b = HelpViewer::browser();
        const QPoint at = linkPosition(b, QStringLiteral("101.html#filter"));
        QVERIFY(at.x() >= 0);
        QTest::mouseClick(b->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(HelpViewer::shownTopic(), 101);
        QCOMPARE(b->source().fragment(), QStringLiteral("filter"));
        // The right file and fragment could be set while the view stays at the top; a scroll
        // position above zero shows that it moved down to the section.
        QVERIFY(b->verticalScrollBar()->value() > 0);
    }

    void closesWithEscAndCtrlW_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("Esc") << QKeySequence(Qt::Key_Escape);
        QTest::newRow("Ctrl+W") << QKeySequence(Qt::CTRL | Qt::Key_W);
    }
    void closesWithEscAndCtrlW()
    {
        QFETCH(QKeySequence, keys);
        QVERIFY(HelpViewer::showTopic(101));
        QWidget *w = HelpViewer::window();
        // Shortcuts work only in the active window, so the keys must wait until activation has
        // happened.
        QVERIFY(QTest::qWaitForWindowActive(w));
        // The keys go to the browser inside the window, since that is where the focus is while
        // someone reads.
        QTest::keySequence(HelpViewer::browser(), keys);
        QTRY_VERIFY(!w->isVisible());
        // A closed viewer counts as showing nothing, although the window object may still exist.
        QCOMPARE(HelpViewer::shownTopic(), 0);
    }

    // A dark palette reaches the page: its text, background and links take the
    // palette's colours instead of the page's own light ones.
    void pagesFollowADarkPalette_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void pagesFollowADarkPalette()
    {
        QFETCH(bool, dark);
        const QString css = helpFolder() + QStringLiteral("/help.css");
        // initTestCase copies only the HTML pages, so the style sheet is brought in here. The
        // function runs once for each data row and QFile::copy() does not overwrite, so the copy
        // from the previous row has to go first.
        QFile::remove(css);
        QVERIFY(QFile::copy(TestSupport::buildDir() + QStringLiteral("/vzhelp/help.css"), css));
        QVERIFY(HelpViewer::showTopic(100));
        QWidget *window = HelpViewer::window();
        // The window is shared with the other tests, so its palette is kept here and put back
        // before anything is compared.
        const QPalette before = window->palette();
        QPalette pal = before;
        if (dark) {
            pal.setColor(QPalette::Base, QColor(0x20, 0x22, 0x26));
            pal.setColor(QPalette::Text, QColor(0xE6, 0xE6, 0xE6));
            pal.setColor(QPalette::Link, QColor(0x7A, 0xB4, 0xFF));
            pal.setColor(QPalette::AlternateBase, QColor(0x2A, 0x2D, 0x33));
        }
        // Switched while the page is open, as a desktop's theme switch does.
        window->setPalette(pal);
        QTextBrowser *b = HelpViewer::browser();
        // The background of the page as a whole belongs to the root frame of the document, not to
        // any block of text.
        const QColor background = b->document()->rootFrame()->frameFormat().background().color();
        // Both colours start out invalid, and that is how the loop knows it has not found them
        // yet. It takes the first link, and the first ordinary fragment containing the given word.
        // If that word leaves the page, the text colour stays invalid and the comparison fails.
        QColor text, link;
        for (QTextBlock bl = b->document()->begin(); bl.isValid(); bl = bl.next())
            for (auto it = bl.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                if (f.isAnchor() && !link.isValid())
                    link = f.foreground().color();
                else if (!f.isAnchor() && !text.isValid()
                         && it.fragment().text().contains(QStringLiteral("полсекунды")))
                    text = f.foreground().color();
            }
        // The palette is restored and the window closed before the comparisons: a failed QCOMPARE
        // returns at once and would otherwise leave the dark palette to the tests that follow.
        window->setPalette(before);
        window->close();
        if (dark) {
            QCOMPARE(background, pal.color(QPalette::Base));
            QCOMPARE(text, pal.color(QPalette::Text));
            QCOMPARE(link, pal.color(QPalette::Link));
        } else {
            // The page's own light look stays on a light desktop.
            QCOMPARE(background, QColor(0xFF, 0xFF, 0xFF));
            QCOMPARE(text, QColor(0x1E, 0x24, 0x30));
        }
    }

    // The windows are compared as pointers. The same object must serve both a change of topic and
    // a reopening after close(), so closing may hide the viewer but not delete it.
    void oneViewerIsReused()
    {
        QVERIFY(HelpViewer::showTopic(101));
        QWidget *first = HelpViewer::window();
        QVERIFY(HelpViewer::showTopic(103));
        QCOMPARE(HelpViewer::window(), first);
        QCOMPARE(HelpViewer::shownTopic(), 103);
        first->close();
        QCOMPARE(HelpViewer::shownTopic(), 0);
        QVERIFY(HelpViewer::showTopic(101));
        QCOMPARE(HelpViewer::window(), first);
        QVERIFY(first->isVisible());
    }

    void missingTopicDoesNothing()
    {
        // Holds because cleanup() hid the viewer after the test before.
        QCOMPARE(HelpViewer::shownTopic(), 0);
        QVERIFY(!HelpViewer::showTopic(150));
        QVERIFY(!HelpViewer::showTopic(0));
        QVERIFY(!HelpViewer::showTopic(-3));
        QCOMPARE(HelpViewer::shownTopic(), 0);
        // An earlier test may have left a hidden viewer behind, and there is none when this test
        // is run alone; both are accepted.
        QVERIFY(!HelpViewer::window() || !HelpViewer::window()->isVisible());

        // A refused request must also leave an open page as it is, neither blank nor closed.
        QVERIFY(HelpViewer::showTopic(101));
        QVERIFY(!HelpViewer::showTopic(150));
        QCOMPARE(HelpViewer::shownTopic(), 101);
    }

    void missingFolderDoesNothing()
    {
        const QString moved = helpFolder() + QStringLiteral(".away");
        QVERIFY(QDir().rename(helpFolder(), moved));
        // The result is stored and checked only after the folder has its name back. A QVERIFY
        // failing in between would return early and leave the later tests without pages.
        const bool shown = HelpViewer::showTopic(100);
        QVERIFY(QDir().rename(moved, helpFolder()));
        QVERIFY(!shown);
        QCOMPARE(HelpViewer::shownTopic(), 0);
    }

    void webAddressOpensInTheBrowser()
    {
        // A page made for this test, with one link to a web address and one that climbs out of the
        // help folder.
        writePage(HelpViewer::topicPath(150),
                  QStringLiteral("<a href=\"https://tesmaro.example/programs/vantor_ZARNE/\">сайт</a> и "
                                 "<a href=\"../secret.html\">чужой файл</a>"));
        // The outside file really exists, so a refusal to show it cannot come from the file being
        // missing.
        writePage(ProgramFolder::filePath(QStringLiteral("secret.html")), QStringLiteral("не справка"));
        QStringList opened;
        ShellOpen::setObserver([&opened](const QString &a) { opened << a; });
        QVERIFY(HelpViewer::showTopic(150));
        QTextBrowser *b = HelpViewer::browser();
        QTest::mouseClick(b->viewport(), Qt::LeftButton, {},
                          linkPosition(b, QStringLiteral("https://tesmaro.example/programs/vantor_ZARNE/")));
        // The address must be passed on exactly once and unchanged, while the viewer stays on its
        // own page.
        QCOMPARE(opened, QStringList{QStringLiteral("https://tesmaro.example/programs/vantor_ZARNE/")});
        QCOMPARE(HelpViewer::shownTopic(), 150);
        // A page outside the help folder is not shown.
        QTest::mouseClick(b->viewport(), Qt::LeftButton, {}, linkPosition(b, QStringLiteral("../secret.html")));
        QCOMPARE(HelpViewer::shownTopic(), 150);
        // The topic number alone could stay at 150 while other text is displayed, so the text is
        // looked at too.
        QVERIFY(!b->toPlainText().contains(QStringLiteral("не справка")));
        QFile::remove(HelpViewer::topicPath(150));
    }

    void usableBesideAModalDialog_data()
    {
        QTest::addColumn<bool>("ownerGiven");
        QTest::newRow("owned by the dialog") << true;
        QTest::newRow("no owner while the dialog is open") << false;
    }
    // Covers both ways of opening help from a modal dialog: with the dialog named as owner, and
    // with no owner while the dialog is up. In both the page must accept clicks, not merely be
    // visible.
    void usableBesideAModalDialog()
    {
        QFETCH(bool, ownerGiven);
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("о программе vantor ZARNE"));
        dialog.setModal(true);
        dialog.resize(300, 200);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Makes sure the dialog really is modal at this moment; otherwise nothing would be blocked
        // and the click below would prove nothing.
        QCOMPARE(QApplication::activeModalWidget(), &dialog);

        QVERIFY(HelpViewer::showTopic(103, ownerGiven ? &dialog : nullptr));
        QWidget *w = HelpViewer::window();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(HelpViewer::shownTopic(), 103);
        // A click through the window system, which a modal dialog would block for
        // any window that is not its own.
        QTextBrowser *b = HelpViewer::browser();
        // linkPosition() answers in viewport coordinates, but the event is sent to the window
        // handle, so the point is mapped to the top-level window.
        const QPoint at = b->viewport()->mapTo(w, linkPosition(b, QStringLiteral("102.html#update")));
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(HelpViewer::shownTopic(), 102);
        dialog.hide();
    }

    // A viewer given an owner is destroyed with it. HelpViewer must then report no window instead
    // of a stale pointer, since cleanup() calls hide() on whatever window() returns, and the next
    // showTopic() has to build a new viewer, this time without a parent.
    void viewerGoesWithItsOwner()
    {
        auto *owner = new QDialog;
        owner->show();
        QVERIFY(HelpViewer::showTopic(103, owner));
        QCOMPARE(HelpViewer::shownTopic(), 103);
        delete owner;
        QVERIFY(!HelpViewer::window());
        QCOMPARE(HelpViewer::shownTopic(), 0);
        QVERIFY(HelpViewer::showTopic(100));
        QCOMPARE(HelpViewer::shownTopic(), 100);
        QVERIFY(!HelpViewer::window()->parentWidget());
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output is included here, after the
// class is complete.
VZ_TEST_MAIN(TestHelp)
#include "tst_help.moc"
