/*
 * Shows numbered help pages in a single window that is made on the first successful request and
 * then reused. A request goes from showTopic, which finds or creates the window and gives it the
 * right parent, to openTopic, which sets the browser's source; the source change then updates the
 * title. Clicked links take another path, through follow, which decides between the system's
 * opener, a scroll and a new page. The window is held by a guarded pointer, so it may be destroyed
 * along with its parent.
 */
#include "HelpViewer.h"

#include "platform/ProgramFolder.h"
#include "platform/ShellOpen.h"
#include "resources/HelpTexts.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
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

// Reads the topic back from the page's file name: 102.html gives 102, while index.html or
// 102.old.html gives 0 because the whole base name must be a number.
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
    // Canonical paths have links and ".." resolved and are empty for a file that does not exist,
    // so a missing page is refused too. The slash added to the folder keeps a neighbour such as
    // vzhelp2 from matching as a prefix.
    const QString folder = QFileInfo(ProgramFolder::filePath(HelpFolder)).canonicalFilePath();
    const QString path = QFileInfo(file).canonicalFilePath();
    return !folder.isEmpty() && !path.isEmpty() && path.startsWith(folder + QLatin1Char('/'));
}

// The pages bring their own light colours; on a dark palette the browser lays the
// palette's colours over them, so the help reads like the rest of the desktop.
class HelpBrowser : public QTextBrowser
{
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl &name) override
    {
        QVariant resource = QTextBrowser::loadResource(type, name);
        if (type != QTextDocument::StyleSheetResource || !isDark(palette()))
            return resource;
        // The sheet may arrive as raw bytes or as a string; an invalid resource becomes an empty
        // string, and the palette's rules then stand alone.
        QString css = resource.typeId() == QMetaType::QByteArray ? QString::fromUtf8(resource.toByteArray())
                                                                 : resource.toString();
        // The palette's rules come last so that they win over the page's own rules of equal
        // weight.
        return css + paletteStyleSheet(palette());
    }

    static bool isDark(const QPalette &pal) { return pal.color(QPalette::Base).lightness() < 128; }

    static QString paletteStyleSheet(const QPalette &pal)
    {
        const QString text = pal.color(QPalette::Text).name();
        const QString base = pal.color(QPalette::Base).name();
        const QString band = pal.color(QPalette::AlternateBase).name();
        const QString line = pal.color(QPalette::Mid).name();
        const QString quiet = pal.color(QPalette::PlaceholderText).name();
        return QStringLiteral("\nbody, h1, h2, h3 { color: %1; }"
                              "\nbody { background-color: %2; }"
                              "\na { color: %3; }"
                              "\ntable.grid, table.grid td, table.grid th { border-color: %4; }"
                              "\ntable.grid th, .note { background-color: %5; }"
                              "\n.nav { background-color: %5; color: %6; }\n")
            .arg(text, base, pal.color(QPalette::Link).name(), line, band, quiet);
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QTextBrowser::changeEvent(event);
        // The colours were mixed in when the page was loaded, so a new palette shows only after
        // loading it again. With no source yet there is nothing to reload.
        if (event->type() == QEvent::PaletteChange && !source().isEmpty())
            reload();
    }
};

class HelpWindow : public QWidget
{
public:
    explicit HelpWindow(QWidget *parent) : QWidget(parent, Qt::Window)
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

        m_browser = new HelpBrowser(this);
        m_browser->setObjectName(QStringLiteral("HelpBrowser"));
        // The browser then only reports a click through anchorClicked and does not navigate
        // itself; follow makes the decision.
        m_browser->setOpenLinks(false);
        m_browser->setFrameShape(QFrame::NoFrame);
        m_browser->setSearchPaths({ProgramFolder::filePath(HelpFolder)});
        m_browser->document()->setDocumentMargin(14);
        layout->addWidget(m_browser);

        m_back = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), HelpTexts::HelpBack, m_browser,
                                &QTextBrowser::backward);
        m_back->setShortcut(QKeySequence::Back);
        // There is no history yet; the backwardAvailable and forwardAvailable connections below
        // switch the two actions from here on.
        m_back->setEnabled(false);
        m_forward = bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), HelpTexts::HelpForward, m_browser,
                                   &QTextBrowser::forward);
        m_forward->setShortcut(QKeySequence::Forward);
        m_forward->setEnabled(false);
        QAction *contents = bar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), HelpTexts::HelpContents, this,
                                           [this] { openTopic(100); });
        contents->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
        m_back->setObjectName(QStringLiteral("HelpBack"));
        m_forward->setObjectName(QStringLiteral("HelpForward"));
        contents->setObjectName(QStringLiteral("HelpContents"));

        // Closed with the keys that close the program's other windows.
        auto *closeAction = new QAction(this);
        closeAction->setObjectName(QStringLiteral("HelpClose"));
        closeAction->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
        // Closing only hides the window, since it is not set to be deleted on close: the next
        // showTopic finds it again with its page and history.
        connect(closeAction, &QAction::triggered, this, &QWidget::close);
        addAction(closeAction);

        connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QAction::setEnabled);
        connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QAction::setEnabled);
        // Links, back, forward and openTopic all change the source, so none of them has to set the
        // title.
        connect(m_browser, &QTextBrowser::sourceChanged, this, [this] { updateTitle(); });
        connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) { follow(url); });

        resize(760, 600);
    }

    QTextBrowser *browser() const { return m_browser; }

    // When the page is missing or unreadable, the page on screen stays as it was.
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
        // A bare "#part" names a place on the current page, so it scrolls without loading
        // anything.
        if (link.isRelative() && link.path().isEmpty() && link.hasFragment()) {
            m_browser->scrollToAnchor(link.fragment());
            return;
        }
        // On vzhelp/100.html the link 101.html resolves to vzhelp/101.html. A link that leads out
        // of the folder, such as ../notes.html, does nothing. The check looks at the file alone,
        // while a fragment stays in the URL that is opened.
        const QUrl target = m_browser->source().resolved(link);
        if (target.isLocalFile() && insideHelpFolder(target.toLocalFile()))
            m_browser->setSource(target);
    }

    void updateTitle()
    {
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? HelpTexts::HelpTitle : HelpTexts::HelpTopicTitle.arg(title));
    }

    QTextBrowser *m_browser;
    QAction *m_back;
    QAction *m_forward;
};

// The QPointer becomes null by itself when the window is destroyed, for instance with the dialog
// that owned it, so callers must test it each time.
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
    // Checked before any window is made, so that a missing topic leaves no empty viewer behind and
    // does not disturb an open one.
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
            // Only the corner is used, so the window keeps its size: one that would start at x =
            // -50 on a screen starting at 0 is moved to 0.
            g = g.intersected(screen->availableGeometry());
            w->move(g.topLeft());
        }
    } else if (w->parentWidget() != belongsTo) {
        // Giving a window a new parent hides it and can lose its place, so the geometry is saved
        // and put back; the show below makes it visible again.
        const QRect g = w->geometry();
        w->setParent(belongsTo, Qt::Window);
        w->setGeometry(g);
    }
    if (!w->openTopic(topic))
        return false;
    // A plain show would leave a minimised window minimised.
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
    // A closed viewer still holds its last page, so without the visibility test that topic would
    // be reported as shown.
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
