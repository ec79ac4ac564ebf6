// Runs on a 1280 × 800 screen at QT_SCALE_FACTOR=2 (see tests/CMakeLists.txt):
// 640 × 400 device-independent pixels, the smallest screen the dialogs meet.
#include "ModalDriver.h"
#include "TestSupport.h"
#include "ViewFixture.h"

#include "app/CAboutDlg.h"
#include "editing/CRowDlg.h"
#include "search/CFdlg.h"
#include "settings/CNotify.h"
#include "settings/CTool.h"

#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

using namespace ViewFixture;

namespace {

struct Seen
{
    QRect screen;
    QRect dialog;
    QStringList unreachable; // buttons that cannot be brought into view
};

// Where the dialog stands and whether each of its buttons can be scrolled into
// view inside it.
Seen look(QDialog *d)
{
    Seen s;
    s.screen = d->screen()->availableGeometry();
    s.dialog = d->frameGeometry();
    auto *scroll = d->findChild<QScrollArea *>();
    for (QPushButton *b : d->findChildren<QPushButton *>()) {
        if (!b->isVisibleTo(d))
            continue;
        if (scroll && scroll->widget()->isAncestorOf(b))
            scroll->ensureWidgetVisible(b);
        QCoreApplication::processEvents();
        const QRect inDialog(b->mapTo(d, QPoint()), b->size());
        if (!d->rect().contains(inDialog))
            s.unreachable << b->text();
    }
    return s;
}

} // namespace

class TestScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TestSupport::removeSettings();
        MessageBoxes::clear();
    }

    void theScreen()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 640, 400));
        QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    }

    void everyDialogFits_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("filter") << int(Cmd::Filter) << "CFdlg";
        QTest::newRow("settings") << int(Cmd::Settings) << "CTool";
        QTest::newRow("about") << int(Cmd::AppAbout) << "CAboutDlg";
        QTest::newRow("add rows") << int(Cmd::AddRows) << "CRowDlg";
    }

    void everyDialogFits()
    {
        QFETCH(int, command);
        QFETCH(QString, dialog);
        Window w(30);
        w.session().settings.hideReminder = 1;
        Seen seen;
        QString opened;
        ModalDriver::whenOpen<QDialog>([&](QDialog *d) {
            opened = QString::fromLatin1(d->metaObject()->className());
            seen = look(d);
            d->reject();
        });
        w.command(command);
        QCOMPARE(opened, dialog);
        QVERIFY2(
            seen.screen.contains(seen.dialog),
            qPrintable(QStringLiteral("%1 on %2").arg(QDebug::toString(seen.dialog), QDebug::toString(seen.screen))));
        QVERIFY2(seen.unreachable.isEmpty(), qPrintable(seen.unreachable.join(u',')));
    }

    // The filter dialog is taller than this screen: it scrolls, and its buttons work.
    void theFilterDialogScrollsToItsButtons()
    {
        Window w(30);
        bool scrolled = false;
        int shown = -1;
        ModalDriver::whenOpen<CFdlg>([&](CFdlg *d) {
            auto *scroll = d->findChild<QScrollArea *>();
            scrolled = scroll && scroll->verticalScrollBar()->maximum() > 0;
            auto *show = d->findChild<QPushButton *>(QStringLiteral("showButton"));
            scroll->ensureWidgetVisible(show);
            QTest::mouseClick(show, Qt::LeftButton);
            shown = w.grid().RowCount() - 1;
            auto *close = d->findChild<QPushButton *>(QStringLiteral("closeButton"));
            scroll->ensureWidgetVisible(close);
            QTest::mouseClick(close, Qt::LeftButton);
        });
        w.command(Cmd::Filter);
        QVERIFY(scrolled);
        QCOMPARE(shown, 30);
    }
};

VZ_TEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
