#include "NoDirectoryNotice.h"

#include "CvantorZARNEView.h"
#include "core/ProgramSession.h"
#include "data/DirectoryStore.h"
#include "resources/CommandIds.h"
#include "resources/WindowTexts.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

NoDirectoryNotice::NoDirectoryNotice(CvantorZARNEView &view) : QFrame(view.grid().viewport()), m_view(view)
{
    setObjectName(QStringLiteral("noDirectoryNotice"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);

    m_title = new QLabel(WindowTexts::NoDirectoryTitle, this);
    m_title->setObjectName(QStringLiteral("noDirectoryTitle"));
    QFont bold = m_title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    m_title->setFont(bold);
    m_hint = new QLabel(WindowTexts::NoDirectoryHint, this);
    m_hint->setObjectName(QStringLiteral("noDirectoryHint"));
    m_hint->setTextFormat(Qt::PlainText);
    m_open = new QPushButton(WindowTexts::NoDirectoryOpen, this);
    m_open->setObjectName(QStringLiteral("noDirectoryOpen"));
    m_open->setAccessibleDescription(WindowTexts::NoDirectoryHint);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(10);
    layout->addWidget(m_title);
    layout->addWidget(m_hint);
    layout->addWidget(m_open, 0, Qt::AlignLeft);

    connect(m_open, &QPushButton::clicked, this, [this] { m_view.issueCommand(Cmd::FileOpen); });
    connect(&view, &CvantorZARNEView::loaded, this, &NoDirectoryNotice::onLoaded);
    // A first connection that failed (the file chooser cancelled) loads nothing:
    // once the first update is over, no directory means this notice. (Not from an
    // event-loop turn after its start: the splash's wait would run it before the
    // loading, and lay the notice out at every start.)
    connect(&view, &CvantorZARNEView::firstUpdateDone, this, [this] {
        // Only a directory kept in a file is opened that way.
        if (!m_view.session().databaseReady() && !m_view.store().requestedFile().isEmpty())
            onLoaded(-1);
    });
    parentWidget()->installEventFilter(this);
    hide();
}

void NoDirectoryNotice::onLoaded(int count)
{
    // A failed loading leaves no directory; any other brings one.
    if (count >= 0) {
        hide();
        return;
    }
    place();
    show();
    raise();
}

bool NoDirectoryNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QFrame::eventFilter(watched, event);
}

void NoDirectoryNotice::place()
{
    // In the middle of the grid, as wide as its text, never wider than the grid.
    const QRect room = parentWidget()->rect().adjusted(8, 8, -8, -8);
    const QSize size = sizeHint().boundedTo(room.size());
    QRect r(QPoint(), size);
    r.moveCenter(room.center());
    setGeometry(r);
}
