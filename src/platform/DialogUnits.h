#pragma once

#include <QRect>
#include <QSize>

class QString;
class QWidget;

// Dialog units of the "MS Shell Dlg" 8-point font: one horizontal unit is a quarter
// of the average character width, one vertical unit an eighth of the character height.
namespace DialogUnits {
QSize baseUnits(const QWidget *w);
int toPixelsX(const QWidget *w, int dlu);
int toPixelsY(const QWidget *w, int dlu);
QRect toPixels(const QWidget *w, const QRect &dlu);

// The least width of a window whose caption `caption` the window manager is to
// write whole across its title bar, beside the window's icon and buttons.
int captionWidth(const QWidget *w, const QString &caption);
} // namespace DialogUnits
