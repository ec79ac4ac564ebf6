/*
 * Opens the dialogs of the real main window and checks what a screen reader would be told and what
 * the keyboard can reach. Elements are looked up in the tree of accessible interfaces by role and
 * name, and the focus order is found by pressing Tab until a widget comes round again. For modal
 * dialogs, a handler registered before the command collects names, roles and focus lists into
 * locals, closes the dialog and leaves most comparisons to the code after the command. Addresses
 * meant for the browser are caught by an observer, which is reset before and after each test.
 */
#include "ModalDriver.h"
#include "TestSupport.h"
#include "ViewFixture.h"

#include "app/CAboutDlg.h"
#include "platform/HelpViewer.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/ShellOpen.h"
#include "search/CDlg2.h"
#include "search/CFdlg.h"
#include "search/SearchController.h"
#include "settings/CNotify.h"
#include "settings/CTool.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>

using namespace ViewFixture;

namespace {

// Qt caches the interface and keeps ownership of it, so callers must not delete what they get.
QAccessibleInterface *accessible(QObject *o)
{
    return QAccessible::queryAccessibleInterface(o);
}

// The interfaces under `root`, depth first, as a screen reader walks them.
void collect(QAccessibleInterface *root, QList<QAccessibleInterface *> &out)
{
    // The root itself is not added, and a child without an interface is skipped together with
    // whatever lies below it. Each parent goes into the list before its own children.
    for (int i = 0; i < root->childCount(); ++i)
        if (QAccessibleInterface *c = root->child(i)) {
            out << c;
            collect(c, out);
        }
}

// Role and name must both match exactly, and the first hit in depth-first order is returned. Null
// means that a screen reader would not find such an element either.
QAccessibleInterface *findByRole(QWidget *window, QAccessible::Role role, const QString &name)
{
    QList<QAccessibleInterface *> all;
    collect(accessible(window), all);
    for (QAccessibleInterface *i : std::as_const(all))
        if (i->role() == role && i->text(QAccessible::Name) == name)
            return i;
    return nullptr;
}

// The widgets Tab visits from the focus widget on, until it comes round again.
QList<QWidget *> tabRound(QWidget *window, int limit = 60)
{
    // With the focus on A and a ring of A, B, C, the list becomes A, B, C and the loop stops when
    // A has the focus again. Callers therefore have to place the focus first; where it stands
    // decides the order of the result.
    QList<QWidget *> seen;
    for (int i = 0; i < limit; ++i) {
        QWidget *f = QApplication::focusWidget();
        // A null focus widget means that the application has no focus, and the round ends with
        // what it has. Testing for any widget already seen also ends it when Tab does not move the
        // focus at all.
        if (!f || seen.contains(f))
            break;
        seen << f;
        QTest::keyClick(f, Qt::Key_Tab);
    }
    Q_UNUSED(window);
    return seen;
}

} // namespace

// What a screen reader and a keyboard user meet in the dialogs and links, read
// through Qt's accessibility interface (which AT-SPI serves).
class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests and writes the single help page they need, number 103.
    void initTestCase()
    {
        // The author link opens a help topic.
        QDir().mkpath(ProgramFolder::filePath(QStringLiteral("vzhelp")));
        QFile f(HelpViewer::topicPath(103));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<html><body><h1>103</h1></body></html>");
    }

    void init()
    {
        TestSupport::removeSettings();
        MessageBoxes::clear();
        ShellOpen::setObserver({});
    }

    // The observers refer to lists local to the tests, so they must not outlast them, whether or
    // not the test passed.
    void cleanup() { ShellOpen::setObserver({}); }

    void theFindFieldHasAName()
    {
        Window w(5);
        w.command(Cmd::Find);
        // The command returns with the find dialog still open, so the test can work on it directly
        // and has no need of a handler.
        CDlg2 *d = w.frame()->searchController()->findDialog();
        QVERIFY(d);
        QAccessibleInterface *field = findByRole(d, QAccessible::EditableText, QStringLiteral("Текст для поиска"));
        QVERIFY(field);
        // Ties the name to the real input field: another element with the same role and name would
        // be found above but rejected here.
        QCOMPARE(field->object(), static_cast<QObject *>(d->findEdit()));
        // The focus arrives through the event loop after the dialog is shown, so this waits
        // instead of checking once.
        QTRY_VERIFY(field->state().focused);
        d->reject();
    }

    void theFilterInstructionsAreText()
    {
        Window w(5);
        QString description, pictureName, pictureDescription;
        ModalDriver::whenOpen<CFdlg>([&](CFdlg *d) {
            // A failed check returns early: the dialog must close all the same.
            const auto closing = qScopeGuard([d] {
                // The handler closes the dialog itself at its end; the test for visibility keeps
                // the guard from rejecting it a second time.
                if (d->isVisible())
                    d->reject();
            });
            description = accessible(d)->text(QAccessible::Description);
            QAccessibleInterface *picture = accessible(d->findChild<QLabel *>(QStringLiteral("filterPicture")));
            pictureName = picture->text(QAccessible::Name);
            pictureDescription = picture->text(QAccessible::Description);
            d->reject();
        });
        w.command(Cmd::Filter);
        const QString instructions = QStringLiteral(
            "Заполните нужные поля и нажмите «Показать»: в таблице останутся записи, содержащие все тексты.");
        // The instructions must be readable from the dialog as a whole and from the picture, so
        // that a user who lands on either one hears them.
        QCOMPARE(description, instructions);
        QCOMPARE(pictureName, QStringLiteral("Отбор записей"));
        QCOMPARE(pictureDescription, instructions);
    }

    void theAboutLinksAreReachedAndFollowedByKeys()
    {
        Window w(5);
        w.session().settings.hideReminder = 1;
        QStringList opened;
        ShellOpen::setObserver([&](const QString &address) { opened << address; });
        bool reached = false;
        // Not a topic number, so it shows up in the final comparison if the handler ended early.
        int topic = -1;
        QString siteRole, authorName;
        ModalDriver::whenOpen<CAboutDlg>([&](CAboutDlg *d) {
            // A failed check returns early: the dialog must close all the same.
            const auto closing = qScopeGuard([d] {
                if (d->isVisible())
                    d->reject();
            });
            auto *site = d->findChild<QLabel *>(QStringLiteral("siteLink"));
            auto *author = d->findChild<QLabel *>(QStringLiteral("authorLink"));
            // tabRound() starts from the focus widget, so the dialog must be active and hold the
            // focus first. With no focus widget isAncestorOf() gives false and the wait goes on.
            QTRY_VERIFY(d->isActiveWindow() && d->isAncestorOf(QApplication::focusWidget()));
            const QList<QWidget *> round = tabRound(d);
            reached = round.contains(site) && round.contains(author);
            // Looks the author link up by role and visible text, the way a screen reader would,
            // instead of going through the label already at hand.
            QAccessibleInterface *a = findByRole(d, QAccessible::Link, author->text());
            // A missing link becomes an empty name, which fails the comparison after the command
            // instead of dereferencing null here.
            authorName = a ? a->text(QAccessible::Name) : QString();
            siteRole = accessible(site)->role() == QAccessible::Link ? QStringLiteral("link") : QString();
            QVERIFY(accessible(site)->state().focusable);
            site->setFocus();
            QVERIFY(accessible(site)->state().focused);
            // Return is tried on one link and Space on the other, so both keys are covered.
            QTest::keyClick(site, Qt::Key_Return);
            author->setFocus();
            QTest::keyClick(author, Qt::Key_Space);
            topic = HelpViewer::shownTopic();
            // A screen reader's "press" follows it too.
            QVERIFY(accessible(site)->actionInterface());
            QCOMPARE(accessible(site)->actionInterface()->actionNames(),
                     QStringList{QAccessibleActionInterface::pressAction()});
            // Opens the site a second time, now without any key, which is why the list of
            // addresses is expected to hold it twice.
            accessible(site)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            d->reject();
        });
        w.command(Cmd::AppAbout);
        QVERIFY(reached);
        QCOMPARE(siteRole, QStringLiteral("link"));
        QCOMPARE(authorName, QStringLiteral("Tesmaro"));
        const QString site = Profile::authorSiteAddress() + QStringLiteral("?ref=vzarne");
        // One entry comes from Return and one from the press action. The author link shows a help
        // topic and adds no address.
        QCOMPARE(opened, (QStringList{site, site}));
        QCOMPARE(topic, 103);
    }

    void theSettingsDialogByKeys()
    {
        Window w(5);
        QString firstName;
        QAccessible::Role firstRole = QAccessible::NoRole;
        QList<QWidget *> round, otherRound;
        QWidget *close = nullptr, *whatIsIt = nullptr;
        int reminders = 0;
        ModalDriver::whenOpen<CTool>([&](CTool *d) {
            // A failed check returns early: the dialog must close all the same.
            const auto closing = qScopeGuard([d] {
                if (d->isVisible())
                    d->reject();
            });
            // Both the first name and role and the tab round below depend on where the dialog puts
            // its initial focus, so that has to settle first.
            QTRY_VERIFY(d->isActiveWindow() && d->isAncestorOf(QApplication::focusWidget()));
            firstName = accessible(QApplication::focusWidget())->text(QAccessible::Name);
            firstRole = accessible(QApplication::focusWidget())->role();
            close = d->findChild<QPushButton *>(QStringLiteral("closeButton"));
            whatIsIt = d->findChild<QLabel *>(QStringLiteral("whatIsIt"));
            round = tabRound(d);
            // The other page too.
            auto *tabs = d->findChild<QTabWidget *>();
            tabs->setCurrentIndex(1);
            // Switching pages may have moved the focus, so the window is activated and the tab bar
            // focused again. This gives the second round the same starting point that the first is
            // expected to have.
            d->activateWindow();
            QTRY_VERIFY(d->isActiveWindow());
            tabs->tabBar()->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(tabs->tabBar()));
            otherRound = tabRound(d);
            // Back to the first page, since "что это" was met in that page's round and a widget on
            // a hidden page cannot take the focus.
            tabs->setCurrentIndex(0);
            // "что это" opens the reminder from the keyboard.
            ModalDriver::Watch<CNotify> watch;
            whatIsIt->setFocus();
            QTest::keyClick(whatIsIt, Qt::Key_Space);
            // Counts the reminders that opened while the key was handled; the test expects exactly
            // one.
            reminders = watch.seen();
            d->accept();
        });
        w.command(Cmd::Settings);
        QVERIFY2(!firstName.isEmpty(), "the first focus has no name");
        // The initial focus belongs on the tab bar, so that a keyboard user can choose the page
        // before anything else.
        QCOMPARE(firstRole, QAccessible::PageTabList);
        // The dialog may be gone by now. The pointers are only compared with the entries of the
        // lists and are not dereferenced.
        QVERIFY(round.contains(close));
        QVERIFY(otherRound.contains(close));
        QVERIFY(round.contains(whatIsIt));
        // Position in the list is the order of Tab presses, so the explanation must come up before
        // the button that closes the dialog.
        QVERIFY(round.indexOf(whatIsIt) < round.indexOf(close));
        QCOMPARE(reminders, 1);
    }

    void theBannerIsALinkToo()
    {
        Window w(5);
        QLabel *banner = w.view()->banner();
        QVERIFY(banner->isVisible());
        QAccessibleInterface *i = accessible(banner);
        QCOMPARE(i->role(), QAccessible::Link);
        QCOMPARE(i->text(QAccessible::Name), QStringLiteral("Баннер: ссылка на web-сайт автора программы"));
        QVERIFY(i->state().focusable);
        QStringList opened;
        ShellOpen::setObserver([&](const QString &address) { opened << address; });
        // A widget gets the keyboard focus only in the active window, so the frame is activated
        // before the banner is given the focus.
        w.frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.frame()));
        banner->setFocus();
        // The number pad sends Key_Enter, a different code from the Key_Return used on the about
        // box link, so the banner is tested with the other of the two.
        QTest::keyClick(banner, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(opened, QStringList{Profile::authorSiteAddress() + QStringLiteral("?ref=vzarne")});
    }
};

VZ_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
