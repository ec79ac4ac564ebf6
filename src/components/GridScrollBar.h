#pragma once

#include <QImage>
#include <QScrollBar>

class QStyleOptionSlider;

// The grid's scroll bars, repainted from a picture of their last look. The table
// view lays its scroll bars out again whenever its rows change and raises both of
// them each time, so they are repainted on every keystroke of a search even when
// nothing on them changed; and a style draws a tall bar with image fills that the
// raster engine hands to worker threads, whose waking costs far more than the
// drawing. So a bar is drawn once per look, in bands short enough to be filled on
// this thread, and every repaint copies that picture.
class GridScrollBar : public QScrollBar
{
public:
    GridScrollBar(Qt::Orientation orientation, QWidget *parent);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void followPalette();
    // Everything the style draws the bar from while no mouse is on it.
    struct Look
    {
        QSize size;
        qreal dpr = 0;
        const QStyle *style = nullptr;
        qint64 palette = 0;
        int state = 0;
        int direction = 0;
        int minimum = 0, maximum = 0, position = 0, value = 0, singleStep = 0, pageStep = 0;
        bool upsideDown = false;
        QImage::Format format = QImage::Format_Invalid;
        bool operator==(const Look &) const = default;
    };
    bool pictured() const;
    void drawPicture(const QStyleOptionSlider &option, const Look &look);

    QImage m_picture;
    Look m_look;
};
