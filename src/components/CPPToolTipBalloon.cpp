/*
 * Lays out and paints a tooltip window that takes neither focus nor mouse input. showFor() stores
 * the text, the cursor and the control's rectangle. place() then turns them into the window
 * geometry and the body, text and stem positions, which paintEvent() reads without measuring
 * again. On a composited desktop the rounded outline and its shadow blend into what lies behind;
 * otherwise a mask cuts the window to the outline. Both ways rely on m_composited, so it has to be
 * set before place() runs.
 */
#include "CPPToolTipBalloon.h"

#include "platform/DesktopCompositing.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPathStroker>
#include <QScreen>
#include <QToolTip>

CPPToolTipBalloon::CPPToolTipBalloon(QWidget *owner, bool balloon)
    : QWidget(owner,
              Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
    , m_balloon(balloon)
{
    setObjectName(QStringLiteral("CPPToolTip"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFont(QToolTip::font());
    setPalette(QToolTip::palette());
}

void CPPToolTipBalloon::showFor(const QString &text, const QPoint &cursor, const QRect &control)
{
    m_text = text;
    m_cursor = cursor;
    m_control = control;
    // Asked again at each showing, so a tip shown after compositing was switched on or off gets
    // the right edge. replaceText() keeps the last answer.
    m_composited = DesktopCompositing::composites();
    place();
    show();
    // Showing a visible window does nothing and the geometry may be unchanged, so the new text
    // needs its own repaint request.
    update();
}

void CPPToolTipBalloon::replaceText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // A hidden tip just keeps the text; showFor() lays it out afresh before the window appears.
    if (isVisible()) {
        place();
        update();
    }
}

void CPPToolTipBalloon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = shape();
    const QColor base = palette().color(QPalette::ToolTipBase);
    const QColor ink = palette().color(QPalette::ToolTipText);

    if (m_composited) {
        // A soft shadow: widening, fading strokes of the outline a little below it.
        p.setBrush(Qt::NoBrush);
        // With Shadow at 6 the first stroke is 12 wide with alpha 4 and the last 2 wide with alpha
        // 19. The strokes overlap, so the shadow is darkest next to the outline.
        for (int i = Shadow; i >= 1; --i) {
            QPen pen(QColor(0, 0, 0, 4 + (Shadow - i) * 3), i * 2.0);
            pen.setJoinStyle(Qt::RoundJoin);
            p.setPen(pen);
            p.drawPath(outline.translated(0, 1.5));
        }
    } else {
        // Cut to the outline by the mask: the edge blends into the tip's own colour.
        p.fillRect(rect(), base);
    }

    QColor border = ink;
    border.setAlpha(90);
    p.setPen(QPen(border, 1.0));
    p.setBrush(base);
    p.drawPath(outline);

    p.setPen(ink);
    p.drawText(m_textRect, textFlags(), m_text);
}

QPainterPath CPPToolTipBalloon::shape() const
{
    QPainterPath body;
    body.addRoundedRect(QRectF(m_body).adjusted(0.5, 0.5, -0.5, -0.5), Radius, Radius);
    if (!m_balloon)
        return body;
    QPainterPath stem;
    const qreal x = m_stemX + 0.5;
    if (m_stemUp) {
        const qreal base = m_body.top() + 1.5;
        // The stem's foot lies one pixel inside the body's outline, so the two shapes overlap and
        // united() leaves no seam between them.
        stem.moveTo(x - StemHalfWidth, base);
        stem.lineTo(x, m_body.top() - StemHeight + 0.5);
        stem.lineTo(x + StemHalfWidth, base);
    } else {
        const qreal base = m_body.bottom() - 0.5;
        stem.moveTo(x - StemHalfWidth, base);
        stem.lineTo(x, m_body.bottom() + StemHeight + 0.5);
        stem.lineTo(x + StemHalfWidth, base);
    }
    stem.closeSubpath();
    return body.united(stem).simplified();
}

QRegion CPPToolTipBalloon::maskRegion() const
{
    // The stroke adds one pixel on each side of the outline. Without it the mask would cut into
    // the border, which is drawn centred on that outline.
    QPainterPathStroker stroker;
    stroker.setWidth(2.0);
    stroker.setJoinStyle(Qt::RoundJoin);
    const QPainterPath outline = shape();
    return QRegion(stroker.createStroke(outline).united(outline).simplified().toFillPolygon().toPolygon());
}

void CPPToolTipBalloon::place()
{
    QScreen *screen = QGuiApplication::screenAt(m_cursor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);

    const QFontMetrics fm(font());
    // Half the screen's width, kept between 120 and MaxTextWidth: a screen 800 wide wraps at 400,
    // one 1920 wide at 480.
    const int wrap = qMin(MaxTextWidth, qMax(120, avail.width() / 2));
    // The height of 100000 leaves the wrapped text practically unlimited. The flags must match
    // those of drawText(), or the lines would break differently from the measured ones.
    QRect tr = fm.boundingRect(QRect(0, 0, wrap, 100000), textFlags(), m_text);
    const int bodyW = tr.width() + 2 * Margin;
    const int bodyH = tr.height() + 2 * Margin;
    const int stem = m_balloon ? StemHeight : 0;

    // Where the pointer's tip goes: just below the control, or close below the
    // pointer when the control is tall.
    int ax = m_cursor.x();
    int belowY = qMin(m_control.bottom() + 2, m_cursor.y() + 22);
    int aboveY = qMax(m_control.top() - 2, m_cursor.y() - 4);
    // Below is preferred, and is also taken when neither side has room. For a control bottom of
    // 123 and a cursor y of 110, belowY is min(125, 132) = 125; a body 40 high then needs 125 + 10
    // + 40 + 6 = 181 to be within the screen.
    m_stemUp = belowY + stem + bodyH + Shadow <= avail.bottom() || aboveY - stem - bodyH - Shadow < avail.top();

    int bodyLeft = ax - StemInset;
    // The upper bound is raised to the lower one because qBound() needs them in order. A body
    // wider than the screen therefore starts at the left edge.
    bodyLeft = qBound(avail.left() + 2, bodyLeft, qMax(avail.left() + 2, avail.right() - bodyW - 2));
    const int bodyTop = m_stemUp ? belowY + stem : aboveY - stem - bodyH;

    const int minStem = bodyLeft + Radius + StemHalfWidth;
    const int maxStem = bodyLeft + bodyW - Radius - StemHalfWidth - 1;
    // Keeps the stem off the rounded corners when the body was pushed sideways. With a body 100
    // wide at 1817 the stem's limit is 1899, so a cursor at 1900 gets a stem at 1899.
    const int stemGlobalX = qBound(minStem, ax, qMax(minStem, maxStem));

    const QRect window(bodyLeft - Shadow, (m_stemUp ? bodyTop - stem : bodyTop) - Shadow, bodyW + 2 * Shadow,
                       bodyH + stem + 2 * Shadow);
    m_body = QRect(Shadow, Shadow + (m_stemUp ? stem : 0), bodyW, bodyH);
    m_stemX = stemGlobalX - window.left();
    m_textRect = QRect(m_body.left() + Margin, m_body.top() + Margin, tr.width(), tr.height());
    setGeometry(window);
    // The mask is built from m_body, m_stemX and m_stemUp, so it comes after them. Clearing
    // removes a mask left from an earlier showing without compositing.
    if (m_composited)
        clearMask();
    else
        setMask(maskRegion());
}
