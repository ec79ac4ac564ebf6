#include "CStart.h"

#include "resources/Pictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

CStart::CStart(QWidget *owner)
    : QDialog(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("splash"));
    // The main window keeps the focus it is about to get.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false);
    // The picture covers the whole window: nothing is painted under it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(Width, Height);
    QScreen *screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect r(QPoint(), size());
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    m_picture = Pictures::bitmap(PictureId, devicePixelRatioF());
}

CStart::~CStart() = default;

void CStart::paintEvent(QPaintEvent *event)
{
    {
        QPainter p(this);
        p.drawPixmap(0, 0, m_picture);
    }
    QDialog::paintEvent(event);
    if (!m_painted) {
        m_painted = true;
        emit firstPainted();
    }
}
