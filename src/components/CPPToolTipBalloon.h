#pragma once

#include <QPainterPath>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QWidget>

// The popup window of CPPToolTip: a rounded box, with a pointer towards the
// control in the balloon look, in the system's tooltip colours and font.
class CPPToolTipBalloon : public QWidget
{
public:
    static constexpr int Margin = 12; // between the outline and the text
    static constexpr int Radius = 8;  // 16 by 16 corner ellipse
    static constexpr int StemHeight = 10;
    static constexpr int StemHalfWidth = 9;
    static constexpr int StemInset = 24; // preferred distance of the pointer from the body's left edge
    static constexpr int Shadow = 6;     // transparent border that holds the soft shadow
    static constexpr int MaxTextWidth = 480;

    CPPToolTipBalloon(QWidget *owner, bool balloon);

    QString text() const { return m_text; }

    // Shows the tip for a control occupying `control` (global coordinates), the
    // pointer last seen at `cursor`. The tip goes below the control, or above it
    // when the screen has no room below.
    void showFor(const QString &text, const QPoint &cursor, const QRect &control);
    // New text for the tip on screen, at the same place.
    void replaceText(const QString &text);

    bool stemUp() const { return m_stemUp; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static int textFlags() { return Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs; }

    // The outline of the body and its pointer, in window coordinates, on half
    // pixels so the one-pixel border is crisp.
    QPainterPath shape() const;
    // The outline with its border pixels.
    QRegion maskRegion() const;
    void place();

    bool m_balloon;
    QString m_text;
    QPoint m_cursor;
    QRect m_control;
    QRect m_body;
    QRect m_textRect;
    int m_stemX = 0;
    bool m_stemUp = true;
    bool m_composited = true;
};
