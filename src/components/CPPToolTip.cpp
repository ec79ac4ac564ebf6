/*
 * Follows the pointer through an application-wide event filter and shows a balloon once it has
 * rested over a registered tool. Each move is resolved to a control and an index into its list of
 * tools; a new result restarts the first timer, whose timeout shows the tip and starts the second,
 * which hides it. m_under is the tool being pointed at, m_shown the one on screen, and m_spent
 * blocks another showing until the pointer goes elsewhere. Create and AddTool may come in either
 * order, since the filter is installed only once there are both a window and a tool.
 */
#include "CPPToolTip.h"

#include "CPPToolTipBalloon.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>

CPPToolTip::CPPToolTip(QWidget *owner) : QObject(owner), m_owner(owner)
{
    for (QTimer *t : {&m_initialTimer, &m_autoPopTimer}) {
        // Single shot, so each timeout shows or hides once and the next wait has to be started
        // explicitly.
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
    Destroy();
}

bool CPPToolTip::Create(QWidget *owner, bool balloon)
{
    // While the window exists the arguments are ignored, the balloon style included; changing the
    // style takes a Destroy first, which also drops the tools.
    if (m_balloon)
        return true;
    // Without an owner here, the one given to the constructor stays.
    if (owner)
        m_owner = owner;
    // Parented to the owner so that the platform knows whose tip it is; a top-level
    // tool window all the same.
    m_balloon = new CPPToolTipBalloon(m_owner, balloon);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &CPPToolTip::applicationStateChanged,
            Qt::UniqueConnection);
    updateWatching();
    return true;
}

void CPPToolTip::Destroy()
{
    hideTip();
    m_initialTimer.stop();
    m_under = {};
    // Ends the destroyed connections made by AddTool, so a control that dies later no longer calls
    // back.
    for (auto it = m_tools.cbegin(); it != m_tools.cend(); ++it)
        disconnect(it.key(), nullptr, this, nullptr);
    m_tools.clear();
    delete m_balloon.data();
    m_balloon = nullptr;
    // The destructor runs this too, possibly after the application object has gone.
    if (qApp)
        disconnect(qApp, &QGuiApplication::applicationStateChanged, this, &CPPToolTip::applicationStateChanged);
    // With no window left this takes the event filter off.
    updateWatching();
}

bool CPPToolTip::isCreated() const
{
    return m_balloon != nullptr;
}

void CPPToolTip::AddTool(QWidget *control, const QString &text, const QRect &rect, int tag)
{
    if (!control)
        return;
    const QRect normal = rect.normalized();
    // Empty rectangles of whatever kind become the null QRect, which stands for the whole control.
    // That makes them equal in the comparison below, so a control has at most one such entry.
    const QRect r = normal.isEmpty() ? QRect() : normal;
    // Checked before the list is created below, so the signal is connected once per control,
    // however many tools it gets.
    if (!m_tools.contains(control))
        connect(control, &QObject::destroyed, this, &CPPToolTip::controlGone);
    QList<Tool> &list = m_tools[control];
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].rect == r) {
            list[i].text = text;
            list[i].tag = tag;
            // The tip on screen takes the new text at once, without a new wait.
            if (m_shown.control == control && m_shown.index == i && m_balloon)
                m_balloon->replaceText(text);
            return;
        }
    }
    list.append({r, text, tag});
    updateWatching();
}

void CPPToolTip::RemoveTool(QWidget *control, int tag)
{
    auto it = m_tools.find(control);
    if (it == m_tools.end())
        return;
    const qsizetype before = it->size();
    it->removeIf([tag](const Tool &t) { return t.tag == tag; });
    if (it->size() == before)
        return;
    // Removing entries shifts the indexes after them, so a stored hit on this control could now
    // name another tool. Both are dropped, and the next mouse move finds the tool afresh.
    if (m_under.control == control || m_shown.control == control) {
        hideTip();
        m_initialTimer.stop();
        m_under = {};
    }
    // The last entry takes the control's destroyed connection with it; a later AddTool connects
    // again.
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
    return isTipVisible() ? m_balloon->text() : QString();
}

QWidget *CPPToolTip::currentControl() const
{
    // m_shown outlives nothing but the tip: it is reset on hiding, and the visibility check covers
    // a window that is gone.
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

bool CPPToolTip::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        // Mouse events also pass through window objects that are no widgets, and the balloon
        // itself must not count as something pointed at.
        if (!watched->isWidgetType() || watched == m_balloon)
            break;
        const auto *me = static_cast<QMouseEvent *>(event);
        // With a button held the pointer is dragging, and no tip is wanted.
        if (me->buttons() == Qt::NoButton)
            pointerAt(static_cast<QWidget *>(watched), me->globalPosition().toPoint());
        break;
    }
    case QEvent::Leave:
    case QEvent::Hide:
        if (m_under.control && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            // Leaving or hiding a parent takes the control with it, so ancestors count as well.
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
        m_initialTimer.stop();
        hideTip();
        break;
    default: break;
    }
    // The events are only watched; each goes on to its receiver.
    return false;
}

CPPToolTip::Hit CPPToolTip::hitTest(QWidget *receiver, const QPoint &globalPos) const
{
    QWidget *window = receiver->window();
    // The receiver may be a parent or another widget than the one under the pointer, so the search
    // starts again from the window. childAt gives null over the window's bare area, and the window
    // itself is then tried.
    QWidget *w = window->childAt(window->mapFromGlobal(globalPos));
    if (!w)
        w = window;
    // Walks outwards, so a control's own tool wins over one of its parents. The window is the last
    // stop.
    for (; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const auto it = m_tools.constFind(w);
        if (it == m_tools.cend())
            continue;
        const QPoint local = w->mapFromGlobal(globalPos);
        if (!w->rect().contains(local))
            continue;
        // A rectangle containing the point wins over the entry for the whole control, wherever
        // that stands in the list. With the whole control at index 0 and a 20 by 20 area in its
        // corner at index 1, the point (5, 5) gives 1 and (50, 5) gives 0.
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
    // Two areas of one control are different hits, so crossing from one to the other hides the tip
    // and starts a new wait.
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
    // The same move can arrive again for a parent widget; an unchanged position must not restart
    // the wait.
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
    // Checked again because the tools, the control's visibility and the application's state may
    // have changed during the wait.
    if (it == m_tools.cend() || m_under.index >= it->size() || !control->isVisible())
        return;
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        return;
    const QString text = it->at(m_under.index).text;
    if (text.isEmpty())
        return;
    m_shown = m_under;
    // Set on showing, so that after the second timer hides the tip, small moves over the same tool
    // do not bring it back.
    m_spent = true;
    m_balloon->showFor(text, m_lastPos, toolRectGlobal(m_under));
    m_autoPopTimer.start();
}

// Leaves m_under and m_spent alone, so the pointer still counts as being over its tool;
// forgetPointer clears those too.
void CPPToolTip::hideTip()
{
    m_autoPopTimer.stop();
    m_shown = {};
    if (m_balloon && m_balloon->isVisible())
        m_balloon->hide();
}

void CPPToolTip::forgetPointer()
{
    hideTip();
    m_initialTimer.stop();
    m_under = {};
    m_spent = false;
}

void CPPToolTip::updateWatching()
{
    // The filter sees the events of the whole application, so it is installed only while a tip
    // could appear. m_watching keeps the calls to install and remove it paired.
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
    // Both hits are cleared before the entry goes, so no timer or later move works with the dead
    // address.
    if (m_under.control == w || m_shown.control == w)
        forgetPointer();
    m_tools.remove(w);
    updateWatching();
}

void CPPToolTip::applicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        return;
    // Coming back to the application does not bring the tip up by itself; the pointer has to leave
    // the tool first.
    if (m_under.control)
        m_spent = true;
    m_initialTimer.stop();
    hideTip();
}

// The hit must name an existing entry, which showPending has checked. Only the corner is mapped to
// the screen; the size is taken over as it is.
QRect CPPToolTip::toolRectGlobal(const Hit &hit) const
{
    QWidget *c = hit.control;
    QRect r = c->rect();
    const Tool &t = m_tools.value(c).at(hit.index);
    if (!t.rect.isNull())
        r = t.rect;
    return QRect(c->mapToGlobal(r.topLeft()), r.size());
}
