#pragma once

#include <QColor>

class QPalette;

// Colours of the grid's own look: its light colours on paper and on a light
// palette; on a dark palette the palette's own.
namespace GridLook {
QColor gridLine();
QColor headerBackground();
QColor headerLine();
QColor headerText();
bool isDark(const QPalette &pal);
QColor gridLine(const QPalette &pal);
QColor headerBackground(const QPalette &pal);
QColor headerLine(const QPalette &pal);
QColor headerText(const QPalette &pal);
QColor sortArrow(const QPalette &pal);
QColor alternateRow(const QColor &base);
QColor selection(const QColor &under, const QColor &highlight);
// How far apart two colours stand for the eye: 1 (the same) to 21 (black on
// white); pictures need 3 to be made out.
double contrast(const QColor &a, const QColor &b);
QColor fromWindowsColour(quint32 colour);
quint32 toWindowsColour(const QColor &colour);
} // namespace GridLook
