#pragma once

#include <QIcon>
#include <QIconEngine>

class QPalette;

// An icon whose disabled look is drawn from the application's palette when it is
// asked for: the picture's shades laid between the palette's button colour and
// its disabled text colour, so that a disabled picture is a faint grey shape on
// any palette, light or dark. (The style's own disabled look keeps too much of a
// colourful picture on a dark palette to tell it from an enabled one.) The other
// modes show the picture as drawn.
class PaletteIconEngine : public QIconEngine
{
public:
    explicit PaletteIconEngine(const QIcon &drawn);

    QIconEngine *clone() const override;
    QString key() const override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;

    // The disabled look of a picture under a palette.
    static QImage disabledLook(const QImage &picture, const QPalette &palette);

private:
    QIcon m_drawn;
};
