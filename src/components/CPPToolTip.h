#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>

class QWidget;
class CPPToolTipBalloon;

// Explanatory tips over the controls of one window: a balloon that appears when
// the pointer has rested over a registered control and points at it.
//
// One object per owning window, a member or a child of its owner. The owner calls
// Create once and registers its tools; the tip then watches the mouse and keyboard
// by itself (an application-level event filter, because Qt hands plain mouse moves
// over a widget without mouse tracking to nobody else), so the owner needs no relay.
//
// Texts are plain text; "\n" starts a new line.
class CPPToolTip : public QObject
{
    Q_OBJECT
public:
    // The behaviour the program relies on.
    static constexpr int InitialDelayMs = 500;
    static constexpr int AutoPopDelayMs = 5000;

    explicit CPPToolTip(QWidget *owner = nullptr);
    ~CPPToolTip() override;

    // Makes the popup window. `balloon` gives the rounded balloon with a pointer
    // towards the control; without it the tip is a plain rounded box. A second call
    // does nothing. Returns true when the window exists afterwards.
    bool Create(QWidget *owner, bool balloon = true);
    // Hides the tip, frees its window and forgets every tool.
    void Destroy();
    bool isCreated() const;
    // The rest before a tip appears and how long it stays; InitialDelayMs and
    // AutoPopDelayMs unless changed (tests shorten them).
    void setDelays(int initialMs, int autoPopMs);

    // Registers `text` for `control`; an empty rectangle (in the control's
    // coordinates) means the whole control. An entry of the same control with an
    // equal rectangle is replaced, so repeated calls never duplicate a tip.
    void AddTool(QWidget *control, const QString &text, const QRect &rect = QRect(), int tag = 0);
    // Removes the control's entries with that tag; nothing happens when there is none.
    void RemoveTool(QWidget *control, int tag = 0);

    bool isTipVisible() const;
    QString currentText() const;     // the text of the tip shown, empty when hidden
    QWidget *currentControl() const; // the control the shown tip belongs to
    int toolCount(QWidget *control) const;
    QString toolText(QWidget *control, int tag = 0) const; // the first entry with that tag
    // The popup window (nullptr before Create), for owners that place or grab it.
    QWidget *balloonWindow() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Tool
    {
        QRect rect;
        QString text;
        int tag = 0;
    };
    struct Hit
    {
        QWidget *control = nullptr;
        int index = -1;
        bool operator==(const Hit &o) const { return control == o.control && index == o.index; }
    };

    Hit hitTest(QWidget *receiver, const QPoint &globalPos) const;
    void pointerAt(QWidget *receiver, const QPoint &globalPos);
    void showPending();
    void hideTip();
    void forgetPointer();
    void updateWatching();
    void controlGone(QObject *control);
    void applicationStateChanged(Qt::ApplicationState state);
    QRect toolRectGlobal(const Hit &hit) const;

    QPointer<QWidget> m_owner;
    QPointer<CPPToolTipBalloon> m_balloon;
    QHash<QWidget *, QList<Tool>> m_tools;

    Hit m_under;          // the tool under the pointer
    Hit m_shown;          // the tool whose tip is on screen
    bool m_spent = false; // the tip of m_under was shown or dismissed: wait until the pointer leaves it
    QPoint m_lastPos;     // global pointer position of the last move over m_under
    QTimer m_initialTimer;
    QTimer m_autoPopTimer;
    bool m_watching = false;
};
