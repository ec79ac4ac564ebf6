#include "DialogUnits.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QWidget>
#include <QtMath>

namespace DialogUnits {

QSize baseUnits(const QWidget *w)
{
    // Measuring the alphabet shapes its text each time, and a layout asks for the
    // units of one font many times over (every keystroke of the quick search lays
    // out the strip above the grid): the last font's units are kept.
    static QFont lastFont;
    static int lastDpiX = -1;
    static int lastDpiY = -1;
    static QSize lastUnits;
    const QFont font = w->font();
    const int dpiX = w->logicalDpiX();
    const int dpiY = w->logicalDpiY();
    if (dpiX == lastDpiX && dpiY == lastDpiY && font == lastFont && lastUnits.isValid())
        return lastUnits;
    const QFontMetrics fm(font);
    // Average width of the Latin alphabet, as the classic dialog-unit definition uses.
    const int avg =
        (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
    lastUnits = QSize(qMax(1, avg), qMax(1, fm.height()));
    lastFont = font;
    lastDpiX = dpiX;
    lastDpiY = dpiY;
    return lastUnits;
}

int toPixelsX(const QWidget *w, int dlu)
{
    return (dlu * baseUnits(w).width() + 2) / 4;
}

int toPixelsY(const QWidget *w, int dlu)
{
    return (dlu * baseUnits(w).height() + 4) / 8;
}

QRect toPixels(const QWidget *w, const QRect &dlu)
{
    const QSize units = baseUnits(w);
    const auto x = [&](int v) { return (v * units.width() + 2) / 4; };
    const auto y = [&](int v) { return (v * units.height() + 4) / 8; };
    return {x(dlu.x()), y(dlu.y()), x(dlu.width()), y(dlu.height())};
}

int captionWidth(const QWidget *w, const QString &caption)
{
    // Title bars write the caption in a bold face of about the window's font, and
    // a bold face runs up to about an eighth wider than the regular one. Measured
    // in the regular face, which the window has loaded already: the title bar's
    // font is the window manager's in any case, and a bold face would be read from
    // its file for no more than an estimate.
    constexpr double BoldWidening = 1.15;
    // Room for the window's icon and its buttons beside the caption.
    constexpr int TitleBarReserve = 160;
    return qCeil(QFontMetricsF(w->font()).horizontalAdvance(caption) * BoldWidening) + TitleBarReserve;
}

} // namespace DialogUnits
