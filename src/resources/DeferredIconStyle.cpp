/*
 * Delays loading the two toolbar extension icons until something asks for their size or picture.
 * The style hands out a QIcon around an engine that remembers only the base style and the icon's
 * number; the engine's size, pixmap and paint calls go through icon(), which fetches the real icon
 * once and keeps it. Other standard icons come from the proxy style at once.
 */
#include "DeferredIconStyle.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>

namespace {

// The base style's picture, fetched at its first use.
class DeferredStandardIcon : public QIconEngine
{
public:
    DeferredStandardIcon(QStyle *base, QStyle::StandardPixmap which) : m_base(base), m_which(which) {}

    // The copy starts unfetched and asks the base style for itself when first used.
    QIconEngine *clone() const override { return new DeferredStandardIcon(m_base, m_which); }
    QString key() const override { return QStringLiteral("vzDeferredStandardIcon"); }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }

private:
    const QIcon &icon()
    {
        if (!m_fetched) {
            // Set before the fetch, so an empty result is kept and not asked for again.
            m_fetched = true;
            if (m_base)
                m_icon = m_base->standardIcon(m_which);
        }
        return m_icon;
    }

    // Becomes null if the style is destroyed first; the icon then stays empty instead of reaching
    // a dead object.
    QPointer<QStyle> m_base;
    QStyle::StandardPixmap m_which;
    bool m_fetched = false;
    QIcon m_icon;
};

} // namespace

DeferredIconStyle::DeferredIconStyle() = default;

QIcon DeferredIconStyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const
{
    if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton)
        return QIcon(new DeferredStandardIcon(baseStyle(), icon));
    return QProxyStyle::standardIcon(icon, option, widget);
}
