/*
 * Shows tooltips for registered controls, or rectangles inside them, in a popup that paints and
 * places itself. While a popup and at least one tool exist, an application-wide event filter turns
 * mouse moves into hit tests; a new hit starts the initial timer, whose timeout shows the tip and
 * starts the timer that ends it. The tool under the pointer and the tool whose tip is up are kept
 * apart, and a "spent" flag stops a tip that was shown or dismissed from returning while the
 * pointer stays on its tool. Tools may be added before or after the popup is created.
 */
#include "CPPToolTip.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QScreen>
#include <QToolTip>
#include <QWidget>

#if defined(VZ_HAVE_XCB) && QT_CONFIG(xcb)
#include <xcb/xcb.h>
#include <cstdlib>
#include <cstring>
#endif

namespace {

// Whether the desktop blends translucent windows. An X11 desktop without a
// compositing manager shows their transparent parts black; there the balloon is
// cut to its outline instead.
bool desktopComposites()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
#if defined(VZ_HAVE_XCB) && QT_CONFIG(xcb)
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    // The selection a compositing manager holds for the (one) X screen.
    static const char name[] = "_NET_WM_CM_S0";
    // Atom and owner replies are allocated by xcb and belong to the caller, so both are released
    // with free() below, on which a null owner reply has no effect.
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!atom)
        return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
    const bool composited = owner && owner->owner != XCB_NONE;
    std::free(owner);
    std::free(atom);
    return composited;
#else
    return false;
#endif
}

} // namespace

// The popup window: a rounded box, with a pointer towards the control in the
// balloon look, in the system's tooltip colours and font.
class CPPToolTipBalloon : public QWidget
{
public:
    static constexpr int Margin = 12;       // between the outline and the text
    static constexpr int Radius = 8;        // 16 by 16 corner ellipse
    static constexpr int StemHeight = 10;
    static constexpr int StemHalfWidth = 9;
    static constexpr int StemInset = 24;    // preferred distance of the pointer from the body's left edge
    static constexpr int Shadow = 6;        // transparent border that holds the soft shadow
    // Upper limit of the wrap width; place() may choose less on a narrow screen.
    static constexpr int MaxTextWidth = 480;

    // The window takes neither input nor focus, so the control below keeps receiving the mouse and
    // the keys while the tip is up.
    explicit CPPToolTipBalloon(QWidget *owner, bool balloon)
        : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput
                             | Qt::WindowDoesNotAcceptFocus)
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

    QString text() const { return m_text; }

    // Shows the tip for a control occupying `control` (global coordinates), the
    // pointer last seen at `cursor`. The tip goes below the control, or above it
    // when the screen has no room below.
    void showFor(const QString &text, const QPoint &cursor, const QRect &control)
    {
        m_text = text;
        m_cursor = cursor;
        m_control = control;
        // Asked anew for each tip, since a compositing manager can start or stop while the program
        // runs. It must come before place(), which sets or clears the mask by it; place() in turn
        // comes before show(), so that the tip appears at its final position.
        m_composited = desktopComposites();
        place();
        show();
        update();
    }

    // New text for the tip on screen, at the same place.
    void replaceText(const QString &text)
    {
        if (text == m_text)
            return;
        m_text = text;
        // A hidden tip needs no layout here, because showFor() lays it out before showing it.
        if (isVisible()) {
            place();
            update();
        }
    }

    // True when the pointer is on the body's top edge, that is, when the tip lies below its
    // anchor.
    bool stemUp() const { return m_stemUp; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath outline = shape();
        const QColor base = palette().color(QPalette::ToolTipBase);
        const QColor ink = palette().color(QPalette::ToolTipText);

        if (m_composited) {
            // A soft shadow: widening, fading strokes of the outline a little below it.
            p.setBrush(Qt::NoBrush);
            // Widest first: i = 6 draws 12 pixels wide with alpha 4, i = 1 draws 2 wide with alpha
            // 19. Half of a stroke falls outside the outline, so the widest reaches about 6 pixels
            // out, the width of the Shadow border. The overlapping strokes add up to the darkest
            // tone next to the outline.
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
        // Drawn after the shadow, so that the fill covers the halves of the strokes that fall
        // inside the outline.
        p.drawPath(outline);

        p.setPen(ink);
        p.drawText(m_textRect, textFlags(), m_text);
    }

private:
    // Shared by the measuring in place() and the drawing in paintEvent(); with different flags the
    // lines could wrap differently and no longer fit the measured rectangle.
    static int textFlags() { return Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs; }

    // The outline of the body and its pointer, in window coordinates, on half
    // pixels so the one-pixel border is crisp.
    QPainterPath shape() const
    {
        QPainterPath body;
        body.addRoundedRect(QRectF(m_body).adjusted(0.5, 0.5, -0.5, -0.5), Radius, Radius);
        if (!m_balloon)
            return body;
        QPainterPath stem;
        const qreal x = m_stemX + 0.5;
        if (m_stemUp) {
            // The pointer's base lies one pixel inside the body's edge. The two shapes therefore
            // overlap, and united() merges them into one outline without a border line between
            // them.
            const qreal base = m_body.top() + 1.5;
            stem.moveTo(x - StemHalfWidth, base);
            stem.lineTo(x, m_body.top() - StemHeight + 0.5);
            stem.lineTo(x + StemHalfWidth, base);
        } else {
            // QRect::bottom() is the last row inside the rectangle, so the body's drawn edge is at
            // bottom() + 0.5 and this base is again one pixel inside it.
            const qreal base = m_body.bottom() - 0.5;
            stem.moveTo(x - StemHalfWidth, base);
            stem.lineTo(x, m_body.bottom() + StemHeight + 0.5);
            stem.lineTo(x + StemHalfWidth, base);
        }
        stem.closeSubpath();
        return body.united(stem).simplified();
    }

    // The outline with its border pixels.
    QRegion maskRegion() const
    {
        // A stroke 2 wide adds one pixel on either side of the outline, which keeps the border
        // from being cut off by the mask.
        QPainterPathStroker stroker;
        stroker.setWidth(2.0);
        stroker.setJoinStyle(Qt::RoundJoin);
        const QPainterPath outline = shape();
        return QRegion(stroker.createStroke(outline).united(outline).simplified().toFillPolygon().toPolygon());
    }

    // Works out the window's geometry and the body, text and pointer positions from the text, the
    // cursor and the control's rectangle. The calculation is in global coordinates; what is stored
    // for painting is relative to the window.
    void place()
    {
        // No screen contains the cursor when it lies in a gap between monitors; the primary
        // screen, or else a fixed rectangle, then sets the limits.
        QScreen *screen = QGuiApplication::screenAt(m_cursor);
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);

        const QFontMetrics fm(font());
        // Half the screen's width, held between 120 and 480: a screen 1280 wide gives 480, one 800
        // wide gives 400. The height of 100000 below leaves the number of lines practically
        // unlimited.
        const int wrap = qMin(MaxTextWidth, qMax(120, avail.width() / 2));
        QRect tr = fm.boundingRect(QRect(0, 0, wrap, 100000), textFlags(), m_text);
        const int bodyW = tr.width() + 2 * Margin;
        const int bodyH = tr.height() + 2 * Margin;
        const int stem = m_balloon ? StemHeight : 0;

        // Where the pointer's tip goes: just below the control, or close below the
        // pointer when the control is tall.
        int ax = m_cursor.x();
        // With the cursor at y = 110, a control ending at 120 gives min(122, 132) = 122, just
        // below the control; one ending at 500 gives 132, close below the cursor.
        int belowY = qMin(m_control.bottom() + 2, m_cursor.y() + 22);
        int aboveY = qMax(m_control.top() - 2, m_cursor.y() - 4);
        // Below is preferred, and is also taken when the tip fits neither below nor above.
        m_stemUp = belowY + stem + bodyH + Shadow <= avail.bottom() || aboveY - stem - bodyH - Shadow < avail.top();

        int bodyLeft = ax - StemInset;
        // The inner qMax keeps the upper bound from falling under the lower one when the body is
        // wider than the screen; the left edge then stays visible and the right one runs out.
        bodyLeft = qBound(avail.left() + 2, bodyLeft, qMax(avail.left() + 2, avail.right() - bodyW - 2));
        const int bodyTop = m_stemUp ? belowY + stem : aboveY - stem - bodyH;

        // Keeps the whole base of the pointer on the straight part of the edge, clear of the
        // rounded corners. For a cursor at x = 1270, a body 200 wide and a screen ending at 1279,
        // the body starts at 1077 and the pointer's tip is moved back to 1259.
        const int minStem = bodyLeft + Radius + StemHalfWidth;
        const int maxStem = bodyLeft + bodyW - Radius - StemHalfWidth - 1;
        const int stemGlobalX = qBound(minStem, ax, qMax(minStem, maxStem));

        // Holds the body, the pointer on its side of it, and the shadow border all round. Without
        // the balloon look stem is 0 and the body fills everything inside the border.
        const QRect window(bodyLeft - Shadow, (m_stemUp ? bodyTop - stem : bodyTop) - Shadow, bodyW + 2 * Shadow,
                           bodyH + stem + 2 * Shadow);
        m_body = QRect(Shadow, Shadow + (m_stemUp ? stem : 0), bodyW, bodyH);
        m_stemX = stemGlobalX - window.left();
        m_textRect = QRect(m_body.left() + Margin, m_body.top() + Margin, tr.width(), tr.height());
        setGeometry(window);
        if (m_composited)
            clearMask();
        else
            setMask(maskRegion());
    }

    bool m_balloon;
    QString m_text;
    QPoint m_cursor;
    // In global coordinates, like the cursor; both are kept so that replaceText() can place the
    // tip again for a text of another size.
    QRect m_control;
    QRect m_body;
    QRect m_textRect;
    // The x of the pointer's tip, relative to the window.
    int m_stemX = 0;
    bool m_stemUp = true;
    bool m_composited = true;
};

CPPToolTip::CPPToolTip(QWidget *owner)
    : QObject(owner)
    , m_owner(owner)
{
    for (QTimer *t : {&m_initialTimer, &m_autoPopTimer}) {
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
    }
    m_initialTimer.setInterval(InitialDelayMs);
    m_autoPopTimer.setInterval(AutoPopDelayMs);
    connect(&m_initialTimer, &QTimer::timeout, this, &CPPToolTip::showPending);
    connect(&m_autoPopTimer, &QTimer::timeout, this, &CPPToolTip::hideTip);
}

void CPPToolTip::setDelays(int initialMs, int autoPopMs)
{
    m_initialTimer.setInterval(initialMs);
    m_autoPopTimer.setInterval(autoPopMs);
}

CPPToolTip::~CPPToolTip()
{
    // The popup is a child of the owner widget, not of this object, so it has to be deleted
    // explicitly; the application-wide filter comes off here as well.
    Destroy();
}

bool CPPToolTip::Create(QWidget *owner, bool balloon)
{
    // A second call changes nothing: the first popup keeps its owner and its look until Destroy().
    if (m_balloon)
        return true;
    if (owner)
        m_owner = owner;
    // Parented to the owner so that the platform knows whose tip it is; a top-level
    // tool window all the same.
    m_balloon = new CPPToolTipBalloon(m_owner, balloon);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &CPPToolTip::applicationStateChanged,
            Qt::UniqueConnection);
    // Starts the event filter if tools were added before the popup existed.
    updateWatching();
    return true;
}

void CPPToolTip::Destroy()
{
    hideTip();
    m_initialTimer.stop();
    m_under = {};
    // The keys of m_tools are the record of which controls are connected, so disconnecting has to
    // come before the clear.
    for (auto it = m_tools.cbegin(); it != m_tools.cend(); ++it)
        disconnect(it.key(), nullptr, this, nullptr);
    m_tools.clear();
    delete m_balloon.data();
    m_balloon = nullptr;
    if (qApp)
        disconnect(qApp, &QGuiApplication::applicationStateChanged, this, &CPPToolTip::applicationStateChanged);
    // With no popup and no tools left, this takes the event filter off.
    updateWatching();
}

bool CPPToolTip::isCreated() const
{
    return m_balloon != nullptr;
}

// A tool is identified by its control and rectangle: adding the same pair again replaces text and
// tag instead of making a second tool.
void CPPToolTip::AddTool(QWidget *control, const QString &text, const QRect &rect, int tag)
{
    if (!control)
        return;
    const QRect normal = rect.normalized();
    // All empty rectangles become the null one, which stands for the whole control; hitTest() and
    // toolRectGlobal() test for exactly that.
    const QRect r = normal.isEmpty() ? QRect() : normal;
    // Connected for the control's first tool alone. The test must precede m_tools[control] below,
    // which creates the entry.
    if (!m_tools.contains(control))
        connect(control, &QObject::destroyed, this, &CPPToolTip::controlGone);
    QList<Tool> &list = m_tools[control];
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].rect == r) {
            list[i].text = text;
            list[i].tag = tag;
            // A tip on screen takes over the new text at once, without a new delay or a longer
            // stay.
            if (m_shown.control == control && m_shown.index == i && m_balloon)
                m_balloon->replaceText(text);
            return;
        }
    }
    list.append({r, text, tag});
    updateWatching();
}

// Removes every tool of the control that carries this tag, whatever its rectangle.
void CPPToolTip::RemoveTool(QWidget *control, int tag)
{
    auto it = m_tools.find(control);
    if (it == m_tools.end())
        return;
    const qsizetype before = it->size();
    it->removeIf([tag](const Tool &t) { return t.tag == tag; });
    if (it->size() == before)
        return;
    // Removing an entry shifts the ones after it: with index 0 gone, the former 1 becomes 0. The
    // stored hits hold such indexes, so they are dropped and the next mouse move looks the tool up
    // again.
    if (m_under.control == control || m_shown.control == control) {
        hideTip();
        m_initialTimer.stop();
        m_under = {};
    }
    // An entry must not stay behind empty: AddTool() connects only controls without an entry, and
    // updateWatching() takes a map that isn't empty as a reason to keep filtering.
    if (it->isEmpty()) {
        m_tools.erase(it);
        disconnect(control, nullptr, this, nullptr);
    }
    updateWatching();
}

bool CPPToolTip::isTipVisible() const
{
    return m_balloon && m_balloon->isVisible();
}

QString CPPToolTip::currentText() const
{
    // The popup keeps its last text after hiding, hence the check for visibility.
    return isTipVisible() ? m_balloon->text() : QString();
}

QWidget *CPPToolTip::currentControl() const
{
    return isTipVisible() ? m_shown.control : nullptr;
}

int CPPToolTip::toolCount(QWidget *control) const
{
    const auto it = m_tools.constFind(control);
    return it == m_tools.cend() ? 0 : int(it->size());
}

QString CPPToolTip::toolText(QWidget *control, int tag) const
{
    const auto it = m_tools.constFind(control);
    if (it != m_tools.cend())
        for (const Tool &t : *it)
            if (t.tag == tag)
                return t.text;
    return QString();
}

QWidget *CPPToolTip::balloonWindow() const
{
    return m_balloon;
}

// Sees the events of the whole application and returns false throughout, so that no event is held
// back from its receiver.
bool CPPToolTip::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        if (!watched->isWidgetType() || watched == m_balloon)
            break;
        const auto *me = static_cast<QMouseEvent *>(event);
        // Moves with a button held, such as a drag or a text selection, do not bring up tips.
        if (me->buttons() == Qt::NoButton)
            pointerAt(static_cast<QWidget *>(watched), me->globalPosition().toPoint());
        break;
    }
    case QEvent::Leave:
    case QEvent::Hide:
        if (m_under.control && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            // A container that is left or hidden takes the control inside it along, so ancestors
            // count too.
            if (w == m_under.control || w->isAncestorOf(m_under.control))
                forgetPointer();
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
        // Dismissed: it comes back only after the pointer has left the control.
        if (m_under.control && (isTipVisible() || m_initialTimer.isActive()))
            m_spent = true;
        // Only after the test above, which reads the very timer and visibility that these two
        // calls reset.
        m_initialTimer.stop();
        hideTip();
        break;
    default:
        break;
    }
    return false;
}

// Finds the tool at a global position, starting at the innermost child there and walking up to its
// window, so a child without a matching tool shows its parent's tip. Within one control a
// rectangle that holds the point wins over a whole-control tool, whichever was added first.
CPPToolTip::Hit CPPToolTip::hitTest(QWidget *receiver, const QPoint &globalPos) const
{
    QWidget *window = receiver->window();
    QWidget *w = window->childAt(window->mapFromGlobal(globalPos));
    if (!w)
        w = window;
    // Ends at the window, so a dialog never shows a tip that belongs to the window behind it.
    for (; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const auto it = m_tools.constFind(w);
        if (it == m_tools.cend())
            continue;
        const QPoint local = w->mapFromGlobal(globalPos);
        if (!w->rect().contains(local))
            continue;
        int whole = -1;
        for (int i = 0; i < it->size(); ++i) {
            const Tool &t = it->at(i);
            if (t.rect.isNull()) {
                if (whole < 0)
                    whole = i;
            } else if (t.rect.contains(local)) {
                return {w, i};
            }
        }
        if (whole >= 0)
            return {w, whole};
    }
    return {};
}

void CPPToolTip::pointerAt(QWidget *receiver, const QPoint &globalPos)
{
    const Hit hit = hitTest(receiver, globalPos);
    // The pointer has come to another tool, or to none: the old tip goes, and clearing m_spent
    // lets the new tool show its own.
    if (!(hit == m_under)) {
        hideTip();
        m_initialTimer.stop();
        m_under = hit;
        m_spent = false;
        m_lastPos = globalPos;
        if (hit.control)
            m_initialTimer.start();
        return;
    }
    // A move event that reports the same position must not restart the delay, or the tip could be
    // put off although the pointer rests.
    if (!hit.control || globalPos == m_lastPos)
        return;
    m_lastPos = globalPos;
    // The tip waits until the pointer comes to rest; once up, it stays while the
    // pointer moves over the same tool.
    if (!isTipVisible() && !m_spent)
        m_initialTimer.start();
}

void CPPToolTip::showPending()
{
    if (!m_balloon || !m_under.control || m_spent)
        return;
    QWidget *control = m_under.control;
    const auto it = m_tools.constFind(control);
    // The tools may have changed since the hit was stored, so the index is checked against the
    // present list.
    if (it == m_tools.cend() || m_under.index >= it->size() || !control->isVisible())
        return;
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        return;
    const QString text = it->at(m_under.index).text;
    // An empty text shows nothing and leaves m_spent unset, so a text set later can still appear
    // after the next move.
    if (text.isEmpty())
        return;
    m_shown = m_under;
    // Once the tip has timed out, further moves over the same tool do not bring it back.
    m_spent = true;
    m_balloon->showFor(text, m_lastPos, toolRectGlobal(m_under));
    m_autoPopTimer.start();
}

// Leaves m_under and m_spent alone, so the tool under the pointer is still known after its tip has
// gone; forgetPointer() resets these as well.
void CPPToolTip::hideTip()
{
    m_autoPopTimer.stop();
    m_shown = {};
    if (m_balloon && m_balloon->isVisible())
        m_balloon->hide();
}

// Full reset: the next move over any tool, even the same one, counts as a new arrival and starts
// the delay.
void CPPToolTip::forgetPointer()
{
    hideTip();
    m_initialTimer.stop();
    m_under = {};
    m_spent = false;
}

// To be called after each change to m_balloon or m_tools. m_watching remembers the present state,
// so that the filter is installed and removed once per change, and the application's events pass
// through it only while a tip could appear.
void CPPToolTip::updateWatching()
{
    const bool want = m_balloon && !m_tools.isEmpty() && qApp;
    if (want == m_watching)
        return;
    m_watching = want;
    if (want)
        qApp->installEventFilter(this);
    else if (qApp)
        qApp->removeEventFilter(this);
}

void CPPToolTip::controlGone(QObject *control)
{
    // Only the address is used: the object is being destroyed.
    auto *w = static_cast<QWidget *>(control);
    // forgetPointer() touches just the timers, the popup and the stored hits, never the control
    // itself, so it can run during the control's destruction.
    if (m_under.control == w || m_shown.control == w)
        forgetPointer();
    m_tools.remove(w);
    updateWatching();
}

void CPPToolTip::applicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        return;
    // After a switch to another program and back, the tip stays away until the pointer has moved
    // off the tool.
    if (m_under.control)
        m_spent = true;
    m_initialTimer.stop();
    hideTip();
}

// The hit must name an existing tool, which showPending() has checked before it calls this. Tool
// rectangles are relative to their control; a null one gives the control's full area.
QRect CPPToolTip::toolRectGlobal(const Hit &hit) const
{
    QWidget *c = hit.control;
    QRect r = c->rect();
    const Tool &t = m_tools.value(c).at(hit.index);
    if (!t.rect.isNull())
        r = t.rect;
    return QRect(c->mapToGlobal(r.topLeft()), r.size());
}
