#include "HelpViewer.h"

#include "platform/ProgramFolder.h"
#include "platform/ShellOpen.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace HelpViewer {
namespace {

const QString HelpFolder = QStringLiteral("vzhelp");

int topicOf(const QUrl &url)
{
    const QFileInfo fi(url.toLocalFile());
    if (fi.suffix().compare(QLatin1String("html"), Qt::CaseInsensitive) != 0)
        return 0;
    bool ok = false;
    const int n = fi.completeBaseName().toInt(&ok);
    return ok ? n : 0;
}

// Only pages inside the help folder are shown in the viewer.
bool insideHelpFolder(const QString &file)
{
    const QString folder = QFileInfo(ProgramFolder::filePath(HelpFolder)).canonicalFilePath();
    const QString path = QFileInfo(file).canonicalFilePath();
    return !folder.isEmpty() && !path.isEmpty() && path.startsWith(folder + QLatin1Char('/'));
}

class HelpWindow : public QWidget
{
public:
    explicit HelpWindow(QWidget *parent)
        : QWidget(parent, Qt::Window)
    {
        setObjectName(QStringLiteral("HelpViewer"));
        // The program ends with its main window, whatever help is open.
        setAttribute(Qt::WA_QuitOnClose, false);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);

        auto *bar = new QToolBar(this);
        bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        bar->setMovable(false);
        layout->addWidget(bar);

        m_browser = new QTextBrowser(this);
        m_browser->setObjectName(QStringLiteral("HelpBrowser"));
        m_browser->setOpenLinks(false);
        m_browser->setFrameShape(QFrame::NoFrame);
        m_browser->setSearchPaths({ProgramFolder::filePath(HelpFolder)});
        m_browser->document()->setDocumentMargin(14);
        layout->addWidget(m_browser);

        m_back = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Назад"), m_browser,
                                &QTextBrowser::backward);
        m_back->setShortcut(QKeySequence::Back);
        m_back->setEnabled(false);
        m_forward = bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Вперёд"),
                                   m_browser, &QTextBrowser::forward);
        m_forward->setShortcut(QKeySequence::Forward);
        m_forward->setEnabled(false);
        QAction *contents = bar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon),
                                           QStringLiteral("Содержание"), this, [this] { openTopic(100); });
        contents->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
        m_back->setObjectName(QStringLiteral("HelpBack"));
        m_forward->setObjectName(QStringLiteral("HelpForward"));
        contents->setObjectName(QStringLiteral("HelpContents"));

        connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QAction::setEnabled);
        connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QAction::setEnabled);
        connect(m_browser, &QTextBrowser::sourceChanged, this, [this] { updateTitle(); });
        connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) { follow(url); });

        resize(760, 600);
    }

    QTextBrowser *browser() const { return m_browser; }

    bool openTopic(int topic)
    {
        const QString path = topicPath(topic);
        if (!QFileInfo(path).isFile() || !QFileInfo(path).isReadable())
            return false;
        m_browser->setSource(QUrl::fromLocalFile(path));
        return true;
    }

private:
    void follow(const QUrl &link)
    {
        const QString scheme = link.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")) {
            ShellOpen::open(link.toString());
            return;
        }
        if (link.isRelative() && link.path().isEmpty() && link.hasFragment()) {
            m_browser->scrollToAnchor(link.fragment());
            return;
        }
        const QUrl target = m_browser->source().resolved(link);
        if (target.isLocalFile() && insideHelpFolder(target.toLocalFile()))
            m_browser->setSource(target);
    }

    void updateTitle()
    {
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Справка vantor ZARNE")
                                       : QStringLiteral("Справка vantor ZARNE — %1").arg(title));
    }

    QTextBrowser *m_browser;
    QAction *m_back;
    QAction *m_forward;
};

QPointer<HelpWindow> &viewer()
{
    static QPointer<HelpWindow> w;
    return w;
}

} // namespace

QString topicPath(int topic)
{
    return ProgramFolder::filePath(QStringLiteral("%1/%2.html").arg(HelpFolder).arg(topic));
}

bool showTopic(int topic, QWidget *owner)
{
    if (topic <= 0)
        return false;
    const QFileInfo page(topicPath(topic));
    if (!page.isFile() || !page.isReadable())
        return false;

    // A modal dialog blocks every window that is not its own: the viewer becomes
    // the dialog's so that it can be read and clicked while the dialog is open.
    QWidget *belongsTo = owner ? owner->window() : QApplication::activeModalWidget();
    HelpWindow *w = viewer();
    if (!w) {
        w = new HelpWindow(belongsTo);
        viewer() = w;
        const QWidget *near = belongsTo ? belongsTo : QApplication::activeWindow();
        if (const QScreen *screen = near ? near->screen() : QGuiApplication::primaryScreen()) {
            QRect g = w->frameGeometry();
            g.moveCenter(near ? near->frameGeometry().center() : screen->availableGeometry().center());
            g = g.intersected(screen->availableGeometry());
            w->move(g.topLeft());
        }
    } else if (w->parentWidget() != belongsTo) {
        const QRect g = w->geometry();
        w->setParent(belongsTo, Qt::Window);
        w->setGeometry(g);
    }
    if (!w->openTopic(topic))
        return false;
    if (w->isMinimized())
        w->showNormal();
    else
        w->show();
    w->raise();
    w->activateWindow();
    return true;
}

int shownTopic()
{
    HelpWindow *w = viewer();
    if (!w || !w->isVisible())
        return 0;
    return topicOf(w->browser()->source());
}

QWidget *window()
{
    return viewer();
}

QTextBrowser *browser()
{
    HelpWindow *w = viewer();
    return w ? w->browser() : nullptr;
}

} // namespace HelpViewer
