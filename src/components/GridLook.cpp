/*
 * Supplies the grid's colours and the arithmetic to blend, compare and convert them. The overloads
 * without a palette give fixed light colours; those with one return these on a light palette and
 * the palette's own on a dark one, with isDark deciding. Nothing is stored, so a changed palette
 * takes effect at the next call.
 */
#include "GridLook.h"

#include <QPalette>
#include <algorithm>
#include <cmath>

namespace GridLook {

QColor gridLine()
{
    return QColor(0xDD, 0xE1, 0xE6);
}

QColor headerBackground()
{
    return QColor(0xF1, 0xF3, 0xF6);
}

QColor headerLine()
{
    return QColor(0xC9, 0xCE, 0xD6);
}

QColor headerText()
{
    return QColor(0x2B, 0x30, 0x38);
}

bool isDark(const QPalette &pal)
{
    // Lightness runs from 0 to 255, so the split is at the middle.
    return pal.color(QPalette::Base).lightness() < 128;
}

QColor gridLine(const QPalette &pal)
{
    return isDark(pal) ? pal.color(QPalette::Mid) : gridLine();
}

QColor headerBackground(const QPalette &pal)
{
    return isDark(pal) ? pal.color(QPalette::Button) : headerBackground();
}

QColor headerLine(const QPalette &pal)
{
    return isDark(pal) ? pal.color(QPalette::Dark) : headerLine();
}

QColor headerText(const QPalette &pal)
{
    return isDark(pal) ? pal.color(QPalette::ButtonText) : headerText();
}

QColor sortArrow(const QPalette &pal)
{
    return isDark(pal) ? pal.color(QPalette::PlaceholderText) : QColor(0x6B, 0x73, 0x80);
}

QColor alternateRow(const QColor &base)
{
    // A faint band every other row keeps long rows readable; on a dark base the
    // band is a little lighter instead.
    if (base.lightness() < 128)
        return QColor(qMin(base.red() + 6, 255), qMin(base.green() + 6, 255), qMin(base.blue() + 7, 255));
    // White becomes 249, 251, 254: red drops most and blue least, which leaves the band slightly
    // blue. The clamps keep each channel within QColor's valid range.
    return QColor(qMax(base.red() - 6, 0), qMax(base.green() - 4, 0), qMax(base.blue() - 1, 0));
}

QColor selection(const QColor &under, const QColor &highlight)
{
    // The result is an opaque mix, 32% highlight, so the colour beneath still shows: black under a
    // white highlight gives 81 in each channel, the fraction being cut off.
    const double a = 0.32;
    return QColor(int(under.red() * (1 - a) + highlight.red() * a),
                  int(under.green() * (1 - a) + highlight.green() * a),
                  int(under.blue() * (1 - a) + highlight.blue() * a));
}

double contrast(const QColor &a, const QColor &b)
{
    // Relative luminance as WCAG defines it: channels are made linear before weighting, and the
    // weights add up to 1.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The 0.05 keeps the divisor above zero for black; white on black gives 1.05 / 0.05 = 21, in
    // either argument order.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor fromWindowsColour(quint32 colour)
{
    // Red sits in the lowest byte, so 0x0000FF is pure red; the top byte is ignored.
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

quint32 toWindowsColour(const QColor &colour)
{
    return quint32(colour.red()) | quint32(colour.green()) << 8 | quint32(colour.blue()) << 16;
}

} // namespace GridLook
