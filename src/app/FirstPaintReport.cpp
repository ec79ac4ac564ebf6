/*
 * Prints the peak memory and ends the process once the grid paints with at least two rows. An
 * application-wide filter spots that paint and queues the ending for the event loop, so the paint
 * itself completes first.
 */
#include "FirstPaintReport.h"

#include "CMainFrame.h"
#include "components/CGridCtrl.h"
#include "resources/CommandIds.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace FirstPaintReport {
namespace {

// Takes the peak resident size from the VmHWM line that Linux keeps for the process; the result is
// 0 when the file or the line is missing.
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
    // _Exit does not flush stdio buffers, so piped output would be lost without this.
    std::fflush(stdout);
    // Nothing of the ordinary shutdown: the measurement ends here.
    std::_Exit(0);
}

class Watch : public QObject
{
public:
    explicit Watch(bool showAll) : m_showAll(showAll) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_done)
            return false;
        auto *grid = qobject_cast<CGridCtrl *>(watched->parent());
        if (!grid || watched != grid->viewport() || grid->RowCount() < 2)
            return false;
        // The paint itself runs after this filter; the end comes after it.
        m_done = true;
        QTimer::singleShot(0, qApp, [this, grid] {
            if (!m_showAll)
                report();
            auto *frame = qobject_cast<CMainFrame *>(grid->window());
            if (frame)
                frame->OnCommand(Cmd::ShowAll);
            // Unlike update(), this paints before returning, so the repaint is included in the
            // reported peak.
            grid->window()->repaint();
            report();
        });
        return false;
    }

private:
    bool m_showAll;
    bool m_done = false;
};

} // namespace

void installIfAsked()
{
    const QByteArray mode = qgetenv("VZ_EXIT_AFTER_FIRST_PAINT");
    if (mode.isEmpty())
        return;
    qApp->installEventFilter(new Watch(mode == "showall"));
}

} // namespace FirstPaintReport
