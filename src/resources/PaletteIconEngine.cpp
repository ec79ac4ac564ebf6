/*
 * Wraps another icon and passes its normal picture through, except in disabled mode, where the
 * picture is recoloured from the application's palette. paint() turns the target rectangle into
 * device pixels and calls pixmap(), which fetches the picture and, when needed, has disabledLook()
 * recolour it. Recoloured pictures are shared through QPixmapCache.
 */
#include "PaletteIconEngine.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>

PaletteIconEngine::PaletteIconEngine(const QIcon &drawn) : m_drawn(drawn) {}

QIconEngine *PaletteIconEngine::clone() const
{
    return new PaletteIconEngine(m_drawn);
}

QString PaletteIconEngine::key() const
{
    return QStringLiteral("PaletteIconEngine");
}

QSize PaletteIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State state)
{
    // Asks for the normal mode whatever the caller's mode is, since pixmap() starts from the
    // normal picture in every mode; the sizes reported then match what is drawn.
    return m_drawn.actualSize(size, QIcon::Normal, state);
}

QList<QSize> PaletteIconEngine::availableSizes(QIcon::Mode, QIcon::State state)
{
    return m_drawn.availableSizes(QIcon::Normal, state);
}

QImage PaletteIconEngine::disabledLook(const QImage &picture, const QPalette &palette)
{
    // Light shades go towards the button, dark ones towards the disabled text:
    // the outline stays readable, and nothing stands out more than disabled text.
    const QColor ground = palette.color(QPalette::Disabled, QPalette::Button);
    const QColor ink = palette.color(QPalette::Disabled, QPalette::ButtonText);
    const bool darkGround = ground.lightnessF() < ink.lightnessF();
    // This format does not have alpha multiplied into the colours, so qGray() below sees a pixel's
    // true shade even at a half-transparent edge. Writing to the copy leaves the caller's picture
    // as it was.
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            if (alpha == 0)
                continue;
            // The shade of the pixel before its transparency was applied, 0 dark .. 1 light.
            const double shade = qGray(line[x]) / 255.0;
            // On a dark ground the light shades are the ones that would stand out.
            const double towardsInk = 0.25 + 0.75 * (darkGround ? shade : 1.0 - shade);
            // On a light ground of 240 with ink of 120, a black pixel has weight 1 and becomes
            // 120; a white one has 0.25 and becomes 210, still visible against the button.
            const auto mix = [&](int g, int i) { return qRound(g + (i - g) * towardsInk); };
            line[x] = qRgba(mix(ground.red(), ink.red()), mix(ground.green(), ink.green()),
                            mix(ground.blue(), ink.blue()), alpha);
        }
    }
    return out;
}

QPixmap PaletteIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    // The size is already in device pixels. The explicit 1.0 keeps QIcon from multiplying it by
    // the screen's ratio a second time.
    const QPixmap drawn = m_drawn.pixmap(size, 1.0, QIcon::Normal, state);
    if (mode != QIcon::Disabled || drawn.isNull())
        return drawn;
    const QPalette palette = QGuiApplication::palette();
    // Both keys are needed: a new palette or a different source picture then misses the old entry
    // instead of showing stale colours.
    const QString cacheKey = QStringLiteral("vz-disabled %1 %2").arg(drawn.cacheKey()).arg(palette.cacheKey());
    QPixmap disabled;
    if (!QPixmapCache::find(cacheKey, &disabled)) {
        disabled = QPixmap::fromImage(disabledLook(drawn.toImage(), palette));
        QPixmapCache::insert(cacheKey, disabled);
    }
    return disabled;
}

void PaletteIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QPixmap pm = pixmap(rect.size() * ratio, mode, state);
    pm.setDevicePixelRatio(ratio);
    const QSize shown = pm.deviceIndependentSize().toSize();
    // The picture can be smaller than the rectangle, so it is centred: 24 wide in 32 starts 4 from
    // the left.
    painter->drawPixmap(rect.x() + (rect.width() - shown.width()) / 2, rect.y() + (rect.height() - shown.height()) / 2,
                        pm);
}
