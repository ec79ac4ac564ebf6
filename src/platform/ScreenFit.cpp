/*
 * Sizes dialogs to the usable area of their screen, on direct request or from an application-wide
 * event filter that catches Show events. Both paths end in fit(), which takes the window frame off
 * the screen's area, then leaves the dialog alone, shrinks it, or moves its contents into a scroll
 * area. That area is found again by object name, so a dialog shown repeatedly is wrapped once.
 */
#include "ScreenFit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QLayout>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace ScreenFit {
namespace {

// Room the window manager's frame takes around a window not yet framed: the
// caption above and a border around.
QMargins frameOf(const QWidget *w)
{
    const QRect frame = w->frameGeometry(), inner = w->geometry();
    // Before the native window exists both rectangles are equal and tell nothing about the frame,
    // so the estimate below is used.
    if (w->testAttribute(Qt::WA_WState_Created) && frame != inner)
        return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                frame.bottom() - inner.bottom()};
    const int caption = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w);
    // A style's caption of 20 is raised to 24, giving a top margin of 28.
    return {4, qMax(caption, 24) + 4, 4, 4};
}

// Moves the dialog's contents into a scroll area that fills it.
QScrollArea *wrapInScrollArea(QDialog *dialog)
{
    QLayout *layout = dialog->layout();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("screenFitContent"));
    // The dialog's layout moves to the content, its controls with it.
    content->setLayout(layout);
    auto *scroll = new QScrollArea(dialog);
    scroll->setObjectName(QStringLiteral("screenFitScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    // Possible only now that the old layout has left the dialog: Qt refuses a second layout on a
    // widget that has one.
    auto *outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    return scroll;
}

void fit(QDialog *dialog)
{
    const QRect screen = availableGeometry(dialog);
    if (screen.isEmpty())
        return;
    const QMargins frame = frameOf(dialog);
    const QSize room(screen.width() - frame.left() - frame.right(), screen.height() - frame.top() - frame.bottom());
    if (dialog->width() <= room.width() && dialog->height() <= room.height())
        return;
    auto *scroll = dialog->findChild<QScrollArea *>(QStringLiteral("screenFitScroll"), Qt::FindDirectChildrenOnly);
    const QSize least = dialog->minimumSizeHint().expandedTo(dialog->minimumSize());
    // A fixed-size dialog (maximum equal to minimum) cannot shrink and goes on to scrolling, as
    // does one already wrapped, whose size follows its content.
    if (!scroll && least.width() <= room.width() && least.height() <= room.height()
        && dialog->maximumSize() != dialog->minimumSize()) {
        // A dialog that can be made smaller simply is.
        dialog->resize(dialog->size().boundedTo(room));
        return;
    }
    if (!scroll) {
        if (!dialog->layout())
            return;
        scroll = wrapInScrollArea(dialog);
    }
    // The old limits would clamp the resize below.
    dialog->setMinimumSize(0, 0);
    dialog->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QSize content = scroll->widget()->sizeHint().expandedTo(scroll->widget()->minimumSize());
    const int bar = dialog->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    QSize want = content;
    // A scroll bar takes space from the other direction. With room 1000x700, content 900x1200 and
    // a bar of 16, the width becomes 916, which still fits, and the dialog gets 916x700.
    if (want.height() > room.height())
        want.rwidth() += bar;
    if (want.width() > room.width())
        want.rheight() += bar;
    dialog->resize(want.boundedTo(room));
}

class DialogWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto *dialog = qobject_cast<QDialog *>(watched);
        // Message boxes and file dialogs are sized where they are made.
        if (dialog && dialog->isWindow() && !qobject_cast<QMessageBox *>(dialog) && !qobject_cast<QFileDialog *>(dialog)
            && !qobject_cast<QProgressDialog *>(dialog))
            fit(dialog);
        return false;
    }
};

} // namespace

QRect availableGeometry(const QWidget *w)
{
    const QWidget *near = w;
    // A widget not shown yet may report another screen than the one its parent's window is on.
    if (w && !w->isVisible() && w->parentWidget())
        near = w->parentWidget()->window();
    const QScreen *screen = near && near->screen() ? near->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void keepOnScreen(QDialog *dialog)
{
    fit(dialog);
}

void watchDialogs()
{
    static DialogWatcher *watcher = nullptr;
    // Without an application nothing is created, so a later call can still install the filter.
    if (watcher || !qApp)
        return;
    watcher = new DialogWatcher(qApp);
    qApp->installEventFilter(watcher);
}

} // namespace ScreenFit
