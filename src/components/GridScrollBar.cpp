#include "GridScrollBar.h"

#include <QGuiApplication>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionSlider>

namespace {

// The raster engine spreads an image fill of 96 lines or more over worker
// threads; a band of fewer lines is filled where it is drawn. (Bands of 90 lines
// take a seventh fewer instructions than bands of 64, for the style's work on
// each band.)
constexpr int BandLines = 90;

} // namespace

GridScrollBar::GridScrollBar(Qt::Orientation orientation, QWidget *parent) : QScrollBar(orientation, parent)
{
    followPalette();
}

// With an opaque background every pixel is painted here, the background
// included: nothing under the bar needs painting first. (A style may say
// otherwise of scroll bars when it polishes them, so this is said again after.)
void GridScrollBar::followPalette()
{
    setAttribute(Qt::WA_OpaquePaintEvent, palette().brush(backgroundRole()).isOpaque());
}

bool GridScrollBar::event(QEvent *event)
{
    const bool handled = QScrollBar::event(event);
    if (event->type() == QEvent::Polish)
        followPalette();
    return handled;
}

void GridScrollBar::changeEvent(QEvent *event)
{
    QScrollBar::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        followPalette();
}

// Only the styles that draw a bar from its option alone, with no animation of
// their own, and only while no mouse is on the bar or held down: a hovered or
// pressed part is drawn as the bar's own paint draws it.
bool GridScrollBar::pictured() const
{
    const QString name = style()->name();
    if (name.compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0
        && name.compare(QLatin1String("windows"), Qt::CaseInsensitive) != 0)
        return false;
    if (!testAttribute(Qt::WA_OpaquePaintEvent))
        return false;
    return !underMouse() && !isSliderDown() && QGuiApplication::mouseButtons() == Qt::NoButton;
}

void GridScrollBar::drawPicture(const QStyleOptionSlider &option, const Look &look)
{
    const QSize pixels = (QSizeF(size()) * look.dpr).toSize();
    if (m_picture.size() != pixels || m_picture.format() != look.format)
        m_picture = QImage(pixels, look.format);
    m_picture.setDevicePixelRatio(look.dpr);
    // A tall bar is painted band by band, each through an image of its own lines
    // of the picture, so that nothing the style draws can reach past the band. A
    // wide one is low enough to be painted at once (and a style's own drawing of
    // a horizontal bar is not the same when it is cut into pieces).
    const int step = orientation() == Qt::Vertical ? BandLines : std::max(pixels.height(), 1);
    for (int at = 0; at < pixels.height(); at += step) {
        const int lines = std::min(step, pixels.height() - at);
        QImage band(m_picture.scanLine(at), pixels.width(), lines, m_picture.bytesPerLine(), m_picture.format());
        band.setDevicePixelRatio(look.dpr);
        QPainter p(&band);
        p.translate(0, -at / look.dpr);
        p.fillRect(rect(), palette().brush(backgroundRole()));
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &p, this);
    }
    m_look = look;
}

void GridScrollBar::paintEvent(QPaintEvent *event)
{
    if (!pictured()) {
        m_picture = QImage();
        if (testAttribute(Qt::WA_OpaquePaintEvent)) {
            QPainter p(this);
            p.fillRect(event->rect(), palette().brush(backgroundRole()));
        }
        QScrollBar::paintEvent(event);
        return;
    }
    QPainter p(this);
    // The picture is drawn in the pixel format of what it is copied onto, so that
    // every blend of the style rounds as it would there.
    QImage::Format format = QImage::Format_RGB32;
    if (const QPaintDevice *device = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr) {
        if (device->devType() == QInternal::Image)
            format = static_cast<const QImage *>(device)->format();
        else if (device->devType() == QInternal::Pixmap && static_cast<const QPixmap *>(device)->hasAlphaChannel())
            format = QImage::Format_ARGB32_Premultiplied;
    }
    // The option the bar's own paint gives the style when no part of it is
    // hovered or pressed.
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    Look look;
    look.size = size();
    look.dpr = devicePixelRatio();
    look.style = style();
    look.palette = option.palette.cacheKey();
    look.state = int(option.state);
    look.direction = int(option.direction);
    look.minimum = option.minimum;
    look.maximum = option.maximum;
    look.position = option.sliderPosition;
    look.value = option.sliderValue;
    look.singleStep = option.singleStep;
    look.pageStep = option.pageStep;
    look.upsideDown = option.upsideDown;
    look.format = format;
    if (m_picture.isNull() || !(look == m_look))
        drawPicture(option, look);

    // Copied band by band as well, for the same reason.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (int at = 0; at < m_picture.height(); at += BandLines) {
        const QRect source(0, at, m_picture.width(), std::min(BandLines, m_picture.height() - at));
        p.drawImage(QRectF(QPointF(source.topLeft()) / look.dpr, QSizeF(source.size()) / look.dpr), m_picture, source);
    }
}
