#include "DialogUnits.h"

#include <QFontMetrics>
#include <QWidget>

namespace DialogUnits {

QSize baseUnits(const QWidget *w)
{
    const QFontMetrics fm(w->font());
    // Average width of the Latin alphabet, as the classic dialog-unit definition uses.
    const int avg = (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
    return {qMax(1, avg), qMax(1, fm.height())};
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
    return {toPixelsX(w, dlu.x()), toPixelsY(w, dlu.y()), toPixelsX(w, dlu.width()), toPixelsY(w, dlu.height())};
}

int captionWidth(const QWidget *w, const QString &caption)
{
    // Title bars write the caption in a bold face of about the window's font.
    QFont titleFont = w->font();
    titleFont.setBold(true);
    // Room for the window's icon and its buttons beside the caption.
    constexpr int TitleBarReserve = 160;
    return QFontMetrics(titleFont).horizontalAdvance(caption) + TitleBarReserve;
}

} // namespace DialogUnits
