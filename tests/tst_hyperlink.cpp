/*
 * Checks that ordinary labels in a dialog can be turned into links that look, react to the pointer
 * and send commands as links should. Each test gets a fresh dialog and converts labels in it by
 * control id through MakeStaticHyperlink, which marks the label and the dialog with properties and
 * gives the dialog a single helper object shared by its links. A left click on a converted label
 * arrives in the dialog's OnCommand as the label's id and is recorded in a list that the tests
 * compare. The last tests destroy a label or the whole dialog to see that the marks go too.
 */
#include "TestSupport.h"
#include "components/MakeStaticHyperlink.h"
#include "platform/CommandTarget.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

// A dialog like the about box: a site link, the author's name inside a group box,
// a picture link and an ordinary label. It records the commands it receives.
class LinkDialog : public QDialog, public CommandTarget
{
public:
    // The ids set here are the ones the tests pass to MakeStaticHyperlink; the plain label gets
    // none and serves as the control. The author label sits in the group box and so is not a
    // direct child of the dialog, which makes both the search by id and the way of the command go
    // through an extra level.
    LinkDialog()
    {
        setWindowTitle(QStringLiteral("о программе vantor ZARNE"));
        auto *layout = new QVBoxLayout(this);
        auto *box = new QGroupBox(QStringLiteral("vantor ZARNE"), this);
        auto *boxLayout = new QVBoxLayout(box);
        author = new QLabel(QStringLiteral("Tesmaro"), box);
        ControlId::set(author, 1059);
        boxLayout->addWidget(author);
        layout->addWidget(box);
        plain = new QLabel(QStringLiteral("записей в БД:"), this);
        layout->addWidget(plain);
        banner = new QLabel(this);
        QPixmap picture(163, 26);
        picture.fill(QColor(40, 90, 160));
        banner->setPixmap(picture);
        ControlId::set(banner, 1035);
        layout->addWidget(banner);
        site = new QLabel(QStringLiteral("https://tesmaro.example"), this);
        ControlId::set(site, 1034);
        layout->addWidget(site);
        resize(320, 220);
    }

    // Ids are kept in order with repeats, so a click that sent its command twice would show as two
    // entries.
    bool OnCommand(int id) override
    {
        commands << id;
        return true;
    }

    // The labels belong to their Qt parents and these pointers only refer to them. A test may
    // delete one early, since a QObject takes itself out of its parent's list of children.
    QLabel *author;
    QLabel *plain;
    QLabel *banner;
    QLabel *site;
    QList<int> commands;
};

class TestHyperlink : public QObject
{
    Q_OBJECT

    std::unique_ptr<LinkDialog> d;

    QLabel *label(int id) const { return qobject_cast<QLabel *>(ControlId::find(d.get(), id)); }
    // Counts the helper objects placed directly under the parent, by object name. One is expected
    // however many links the dialog holds, and none before the first conversion.
    int filtersOf(QWidget *parent) const
    {
        return int(
            parent->findChildren<QObject *>(QStringLiteral("_Hyperlink_Parent_"), Qt::FindDirectChildrenOnly).size());
    }
    // Pixels a reader would call link blue: strongly blue, little red and green.
    static int bluePixels(QWidget *w)
    {
        const QImage img = w->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // The link colour (0, 0, 192) passes; black text fails on blue, and white on red
                // and green. Smoothed edges of letters blend with the background and may drop out,
                // so callers ask for more than a handful of pixels rather than an exact number.
                if (c.blue() > 120 && c.red() < 80 && c.green() < 80)
                    ++n;
            }
        return n;
    }

private slots:
    void init()
    {
        d = std::make_unique<LinkDialog>();
        d->show();
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
        // Parks the pointer in a corner, two pixels inside the dialog, so that no label starts out
        // hovered and underlined.
        QTest::mouseMove(d.get(), QPoint(d->width() - 2, d->height() - 2));
    }
    // Does nothing when the test has already destroyed the dialog itself.
    void cleanup() { d.reset(); }

    void twoLinksAreBlueAndTheParentIsAdaptedOnce()
    {
        // Without conversion there is no blue at all, so the pixels counted later come from the
        // conversion.
        QCOMPARE(bluePixels(d->site), 0);
        QCOMPARE(MakeStaticHyperlink(d.get(), 1034), 1);
        QCOMPARE(MakeStaticHyperlink(d.get(), 1059), 1);
        for (QLabel *l : {d->site, d->author}) {
            QCOMPARE(l->palette().color(QPalette::Active, QPalette::WindowText), QColor(0, 0, 192));
            QVERIFY(bluePixels(l) > 5);
            QCOMPARE(l->cursor().shape(), Qt::PointingHandCursor);
            QCOMPARE(l->property(Hyperlink::FromStatic).toInt(), 1);
            QVERIFY(!l->font().underline());
            QCOMPARE(l->property(Hyperlink::OriginalFont).value<QFont>(), l->font());
            QVERIFY(l->property(Hyperlink::UnderlineFont).value<QFont>().underline());
        }
        QCOMPARE(filtersOf(d.get()), 1);
        // The mark on the dialog holds a pointer to the helper object, and both labels must hold
        // the same one: the second conversion reuses what the first set up.
        const QVariant parentMark = d->property(Hyperlink::OriginalProc);
        QVERIFY(parentMark.value<QObject *>() != nullptr);
        QCOMPARE(d->site->property(Hyperlink::OriginalProc).value<QObject *>(), parentMark.value<QObject *>());
        QCOMPARE(d->author->property(Hyperlink::OriginalProc).value<QObject *>(), parentMark.value<QObject *>());
        // The ordinary label is left alone.
        QCOMPARE(bluePixels(d->plain), 0);
        QVERIFY(!d->plain->property(Hyperlink::FromStatic).isValid());
        QCOMPARE(d->plain->cursor().shape(), Qt::ArrowCursor);
    }

    void clickReachesTheParentAsItsCommand_data()
    {
        QTest::addColumn<int>("id");
        QTest::newRow("site address") << 1034;
        QTest::newRow("author's name in a group box") << 1059;
        QTest::newRow("picture") << 1035;
    }
    void clickReachesTheParentAsItsCommand()
    {
        QFETCH(int, id);
        // All three links are active at once, so the command has to carry the id of the label that
        // was clicked and not, say, that of the last one converted.
        for (int link : {1034, 1059, 1035})
            MakeStaticHyperlink(d.get(), link);
        QTest::mouseClick(label(id), Qt::LeftButton);
        QCOMPARE(d->commands, QList<int>{id});
        // Neither a right click on a link nor a left click on the plain label may add to the list.
        QTest::mouseClick(label(id), Qt::RightButton);
        QTest::mouseClick(d->plain, Qt::LeftButton);
        QCOMPARE(d->commands, QList<int>{id});
    }

    void pressInsideReleaseOutsideIsNoClick()
    {
        MakeStaticHyperlink(d.get(), 1034);
        QTest::mousePress(d->site, Qt::LeftButton);
        QTest::mouseRelease(d->site, Qt::LeftButton, {}, QPoint(-10, -10));
        QVERIFY(d->commands.isEmpty());
        // A full click afterwards still works, so the abandoned press leaves nothing behind.
        QTest::mouseClick(d->site, Qt::LeftButton);
        QCOMPARE(d->commands, QList<int>{1034});
    }

    // The second press arrives as a double-click event, so the release that follows it must not be
    // taken for the end of another click; the list holds 1034 once, not twice.
    void doubleClickIsOneCommand()
    {
        MakeStaticHyperlink(d.get(), 1034);
        // What a double click delivers: press, release, double click, release.
        QTest::mouseClick(d->site, Qt::LeftButton);
        QTest::mouseDClick(d->site, Qt::LeftButton);
        QTest::mouseRelease(d->site, Qt::LeftButton);
        QCOMPARE(d->commands, QList<int>{1034});
    }

    void hoverUnderlinesAndLeavingRestores()
    {
        MakeStaticHyperlink(d.get(), 1034);
        // Taken before the pointer arrives, this is the font that has to come back, unchanged
        // apart from the underline in between.
        const QFont plainFont = d->site->font();
        QTest::mouseMove(d->site);
        QTRY_VERIFY(d->site->font().underline());
        QCOMPARE(d->site->font().family(), plainFont.family());
        QCOMPARE(d->site->font().pointSizeF(), plainFont.pointSizeF());
        QTest::mouseMove(d->plain);
        QTRY_VERIFY(!d->site->font().underline());
        QCOMPARE(d->site->font(), plainFont);
        // And again.
        QTest::mouseMove(d->site);
        QTRY_VERIFY(d->site->font().underline());
        // The label is hidden while still under the pointer. The underline must be gone at once,
        // which is why the check does not wait.
        d->site->hide();
        QVERIFY(!d->site->font().underline());
    }

    // The font is changed after the conversion, so the link may not fall back on the one it stored
    // then: bold has to survive both the hover and the return from it.
    void ownFontIsKeptAroundTheUnderline()
    {
        MakeStaticHyperlink(d.get(), 1059);
        QFont bold = d->author->font();
        bold.setBold(true);
        d->author->setFont(bold);
        QTest::mouseMove(d->author);
        QTRY_VERIFY(d->author->font().underline());
        QVERIFY(d->author->font().bold());
        QTest::mouseMove(d->plain);
        QTRY_VERIFY(!d->author->font().underline());
        QVERIFY(d->author->font().bold());
    }

    void disabledLinkDoesNothing()
    {
        MakeStaticHyperlink(d.get(), 1034);
        // Disabled only after conversion, so the link has to respect a state that changes later.
        d->site->setEnabled(false);
        QTest::mouseMove(d->site);
        QTest::mouseClick(d->site, Qt::LeftButton);
        QVERIFY(!d->site->font().underline());
        QVERIFY(d->commands.isEmpty());
    }

    // Converting twice reports success both times but must not stack a second helper, which could
    // send the command twice for one click.
    void convertingAgainChangesNothing()
    {
        QCOMPARE(MakeStaticHyperlink(d.get(), 1034), 1);
        QCOMPARE(MakeStaticHyperlink(d.get(), 1034), 1);
        QCOMPARE(filtersOf(d.get()), 1);
        QTest::mouseClick(d->site, Qt::LeftButton);
        QCOMPARE(d->commands, QList<int>{1034});
    }

    // An unknown id and a null parent both give 0. The refused call must also leave the dialog
    // without helper or mark.
    void missingControlIsRefused()
    {
        QCOMPARE(MakeStaticHyperlink(d.get(), 4242), 0);
        QCOMPARE(MakeStaticHyperlink(nullptr, 1034), 0);
        QCOMPARE(filtersOf(d.get()), 0);
        QVERIFY(!d->property(Hyperlink::OriginalProc).isValid());
    }

    void marksGoWhenTheLabelIsDestroyed()
    {
        MakeStaticHyperlink(d.get(), 1034);
        MakeStaticHyperlink(d.get(), 1059);
        QStringList leftOnDeath;
        // destroyed() is emitted while the object's dynamic properties can still be read, so the
        // list receives whatever marks were not removed by then.
        connect(d->site, &QObject::destroyed, this, [&leftOnDeath](QObject *o) {
            for (const QByteArray &name : o->dynamicPropertyNames())
                if (name.startsWith("_Hyperlink_"))
                    leftOnDeath << QString::fromLatin1(name);
        });
        delete d->site;
        QVERIFY2(leftOnDeath.isEmpty(), qPrintable(leftOnDeath.join(QLatin1Char(' '))));
        // The other link and the parent's adaptation go on.
        QCOMPARE(filtersOf(d.get()), 1);
        QTest::mouseClick(d->author, Qt::LeftButton);
        QCOMPARE(d->commands, QList<int>{1059});
    }

    void marksGoWhenTheDialogIsDestroyed()
    {
        MakeStaticHyperlink(d.get(), 1034);
        MakeStaticHyperlink(d.get(), 1035);
        QStringList leftOnDeath;
        auto collect = [&leftOnDeath](QObject *o) {
            for (const QByteArray &name : o->dynamicPropertyNames())
                if (name.startsWith("_Hyperlink_"))
                    leftOnDeath << QString::fromLatin1(name);
        };
        connect(d.get(), &QObject::destroyed, this, collect);
        connect(d->site, &QObject::destroyed, this, collect);
        connect(d->banner, &QObject::destroyed, this, collect);
        // Destroys the dialog together with its labels, so marks on parent and children have to be
        // cleared during one teardown.
        d.reset();
        QVERIFY2(leftOnDeath.isEmpty(), qPrintable(leftOnDeath.join(QLatin1Char(' '))));
    }

    void commandThatClosesTheDialog()
    {
        // The parent handles the click by destroying itself, as a "закрыть" link might.
        struct Closing : LinkDialog
        {
            bool OnCommand(int id) override
            {
                LinkDialog::OnCommand(id);
                // The id is recorded first, because the list dies with the dialog. Whatever called
                // OnCommand gets control back with both the dialog and the clicked label gone, and
                // may not touch either.
                delete this;
                return true;
            }
        };
        auto *c = new Closing;
        c->show();
        QVERIFY(QTest::qWaitForWindowExposed(c));
        MakeStaticHyperlink(c, 1034);
        // A QPointer turns null when its object is destroyed, so the outcome can be checked
        // without using c, which dangles after the click.
        QPointer<QWidget> guard(c);
        QTest::mouseClick(c->site, Qt::LeftButton);
        QVERIFY(guard.isNull());
    }
};

VZ_TEST_MAIN(TestHyperlink)
#include "tst_hyperlink.moc"
