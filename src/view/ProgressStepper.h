#pragma once

#include <QElapsedTimer>
#include <QProgressBar>

// Moves a progress bar in steps a user can see, a few times a second, rather than
// at every step of the work: painting the bar costs more than many steps, and work
// that is over at once needs no painting at all. The clock is read every `stride`
// steps only. There is no last step: the bar is hidden as soon as the work ends.
class ProgressStepper
{
public:
    ProgressStepper(QProgressBar *bar, qint64 intervalMs, int stride = 1)
        : m_bar(bar)
        , m_intervalMs(intervalMs)
        , m_stride(qMax(1, stride))
        , m_nextPaint(intervalMs)
    {
        m_clock.start();
    }

    // `value` steps of the work are done.
    void stepTo(int value)
    {
        if (value % m_stride != 0 || m_clock.elapsed() < m_nextPaint)
            return;
        m_bar->setValue(value); // repaints the bar at once
        m_nextPaint = m_clock.elapsed() + m_intervalMs;
    }

private:
    QProgressBar *m_bar;
    qint64 m_intervalMs;
    int m_stride;
    qint64 m_nextPaint;
    QElapsedTimer m_clock;
};
