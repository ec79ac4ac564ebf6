#pragma once

// What the bare programs the start-up figures are measured against share: the
// end after their first paint, reporting their peak memory as ours does.

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace FloorExit {

// The process's peak resident memory (VmHWM), in KB.
inline long peakResidentKb()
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

// Once a paint of a widget that `painted` picks has been done, prints
// "peak_rss_kb N" and ends the process.
class AfterFirstPaint : public QObject
{
public:
    explicit AfterFirstPaint(std::function<bool(QObject *)> painted) : m_painted(std::move(painted)) {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && m_painted(o))
            QTimer::singleShot(0, [] {
                std::printf("peak_rss_kb %ld\n", peakResidentKb());
                std::fflush(stdout);
                std::_Exit(0);
            });
        return false;
    }

private:
    std::function<bool(QObject *)> m_painted;
};

} // namespace FloorExit
