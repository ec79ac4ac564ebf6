/*
 * When an environment variable asks for it, an application-wide event filter waits for a chosen
 * first paint, prints measurements to standard output and brings the run to an end. The filter
 * swallows no event, so the program behaves as usual until then. Work that must follow the paint
 * is queued with a zero timer, because the filter runs before the widget paints. Quit mode closes
 * the main frame in the ordinary way; the other modes end the process on the spot.
 */
#include "FirstPaintReport.h"

#include "CMainFrame.h"
#include "components/CGridCtrl.h"
#include "resources/CommandIds.h"
#include "view/CvantorZARNEView.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace FirstPaintReport {
namespace {

// Scans the kernel's status text for the peak resident size: "VmHWM:    51234 kB" yields 51234.
// The result stays 0 if the file cannot be opened or has no such line.
long peakResidentKb()
{
    long kb = 0;
    if (FILE *f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %ld", &kb) == 1)
                break;
        std::fclose(f);
    }
    return kb;
}

[[noreturn]] void report()
{
    std::printf("peak_rss_kb %ld\n", peakResidentKb());
    // _Exit does not flush stdio buffers, so without this a piped result would be lost.
    std::fflush(stdout);
    // Nothing of the ordinary shutdown: the measurement ends here.
    std::_Exit(0);
}

enum class Mode { FirstPaint, ShowAll, Box, Quit };

class Watch : public QObject
{
public:
    explicit Watch(Mode mode) : m_mode(mode) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Tested before m_done, so dialogs are still dismissed after the grid has been painted.
        if (m_mode == Mode::Quit && event->type() == QEvent::Show) {
            // A user who is leaving sends every dialog away unanswered.
            if (auto *dialog = qobject_cast<QDialog *>(watched))
                QTimer::singleShot(0, dialog, &QDialog::reject);
            return false;
        }
        if (event->type() != QEvent::Paint || m_done)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (m_mode == Mode::Box) {
            if (auto *box = widget ? qobject_cast<QMessageBox *>(widget->window()) : nullptr) {
                m_done = true;
                std::printf("box_text %s\n", box->text().toUtf8().constData());
                QTimer::singleShot(0, qApp, [] { report(); });
            }
            return false;
        }
        auto *grid = qobject_cast<CGridCtrl *>(watched->parent());
        if (!grid || watched != grid->viewport() || grid->RowCount() < 2)
            return false;
        // The paint itself runs after this filter; the end comes after it.
        m_done = true;
        auto *frame = qobject_cast<CMainFrame *>(grid->window());
        if (m_mode == Mode::Quit) {
            // The timer's ticks count up to five and stay there: the third tick
            // at five comes two periods (a second) after the automatic check began.
            if (frame && frame->view())
                connect(frame->view(), &CvantorZARNEView::ticked, frame, [this, frame](int ticks) {
                    // Ticks 1, 2, 3, 4, 5, 5, 5 quit at the last one; later fives push the counter
                    // past 3, so quit is queued once.
                    if (ticks == 5 && ++m_ticksAtFive == 3)
                        QTimer::singleShot(0, frame, [frame] { quit(frame); });
                });
            return false;
        }
        QTimer::singleShot(0, qApp, [this, grid, frame] {
            if (m_mode == Mode::FirstPaint)
                report();
            if (frame)
                frame->OnCommand(Cmd::ShowAll);
            // Paints synchronously, so the peak includes drawing the full list.
            grid->window()->repaint();
            report();
        });
        return false;
    }

private:
    static void quit(CMainFrame *frame)
    {
        frame->OnCommand(Cmd::AppExit);
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("closed_ns %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fflush(stdout);
    }

    Mode m_mode;
    bool m_done = false;
    int m_ticksAtFive = 0;
};

} // namespace

void installIfAsked()
{
    const QByteArray value = qgetenv("VZ_EXIT_AFTER_FIRST_PAINT");
    if (value.isEmpty())
        return;
    // Any other non-empty value, even a misspelt one, selects FirstPaint.
    const Mode mode = value == "showall" ? Mode::ShowAll
                      : value == "box"   ? Mode::Box
                      : value == "quit"  ? Mode::Quit
                                         : Mode::FirstPaint;
    qApp->installEventFilter(new Watch(mode));
}

} // namespace FirstPaintReport
