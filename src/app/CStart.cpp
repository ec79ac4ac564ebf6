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
}

CStart::~CStart() = default;

void CStart::paintEvent(QPaintEvent *event)
{
    {
        // Read for each paint and let go: the window is painted once or twice in
        // its second of life, and the grid's first screen comes while it is up.
        const QImage picture = Pictures::uncachedBitmap(PictureId, devicePixelRatioF());
        QPainter p(this);
        p.drawImage(0, 0, picture);
    }
    QDialog::paintEvent(event);
    if (!m_painted) {
        m_painted = true;
        emit firstPainted();
    }
}
