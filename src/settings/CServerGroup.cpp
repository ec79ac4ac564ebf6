/*
 * Edits the address of the directory's server, tries it out, and stores it in the profile; an
 * empty address stands for the file. Two addresses matter here: the stored one, which the field
 * starts from, and the one the session has in use, which can differ when a change was left for the
 * next start. Saving checks the address, asks whether to open it now, stores it and then has the
 * session open it. Closing the dialog by rejecting it compares the field with the stored address
 * and offers to save.
 */
#include "CServerGroup.h"

#include "core/ProgramSession.h"
#include "data/DirectoryCopy.h"
#include "data/ServerConnection.h"
#include "data/ServerStore.h"
#include "platform/MessageBoxes.h"
#include "platform/Profile.h"
#include "platform/WaitCursor.h"
#include "resources/ServerSettingsTexts.h"
#include "resources/Texts.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace T = ServerSettingsTexts;

CServerGroup::CServerGroup(ProgramSession &session, QWidget *parent)
    : QGroupBox(T::GroupCaption, parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("serverGroup"));
    auto *caption = new QLabel(T::UriLabel, this);
    m_uri = new QLineEdit(Profile::databaseServer(), this);
    m_uri->setObjectName(QStringLiteral("serverUri"));
    m_uri->setPlaceholderText(T::UriPlaceholder);
    m_uri->setClearButtonEnabled(true);
    caption->setBuddy(m_uri);
    m_test = new QPushButton(T::TestButton, this);
    m_test->setObjectName(QStringLiteral("testServer"));
    m_test->setAutoDefault(false);
    m_save = new QPushButton(T::SaveButton, this);
    m_save->setObjectName(QStringLiteral("saveServer"));
    m_save->setAutoDefault(false);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("serverStatus"));
    m_status->setWordWrap(true);
    // Room for what the server says, so the page keeps its size whatever it is.
    m_status->setMinimumHeight(m_status->fontMetrics().lineSpacing() * 3);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_test);
    buttons->addWidget(m_save);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(m_uri);
    layout->addLayout(buttons);
    layout->addWidget(m_status);

    connect(m_test, &QPushButton::clicked, this, &CServerGroup::OnTest);
    connect(m_save, &QPushButton::clicked, this, &CServerGroup::OnSave);
    // Enter in the field stores the address instead of closing the dialog.
    m_uri->installEventFilter(this);
}

// Return is the main key and Enter the one on the keypad. Returning true ends the key press here,
// so it never reaches the dialog's default button.
bool CServerGroup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_uri && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OnSave();
            return true;
        }
    }
    return QGroupBox::eventFilter(watched, event);
}

// Refuses an address that cannot be parsed or that holds a password, and has told the user why by
// the time it returns false. Callers deal with an empty address before they ask.
bool CServerGroup::acceptable(const QString &uri)
{
    const bool password = DirectoryCopy::holdsPassword(uri);
    QString why;
    const bool understood = DirectoryCopy::parses(uri, &why);
    if (understood && !password)
        return true;
    if (understood)
        MessageBoxes::errorBox(this, T::BoxCaption, T::PasswordRefused);
    else if (password)
        // libpq's reason could quote the part that holds the password.
        MessageBoxes::errorBox(this, T::BoxCaption, T::NotUnderstood);
    else
        MessageBoxes::errorBox(this, T::BoxCaption, T::NotUnderstoodBecause.arg(why));
    return false;
}

// The dialog is looked up on showing, since the group may not be inside it yet when it is
// constructed. Showing can happen many times; the unique connection keeps the question from being
// asked once for each.
void CServerGroup::showEvent(QShowEvent *event)
{
    QGroupBox::showEvent(event);
    if (auto *dialog = qobject_cast<QDialog *>(window()))
        connect(dialog, &QDialog::rejected, this, &CServerGroup::askAboutUnsaved, Qt::UniqueConnection);
}

void CServerGroup::askAboutUnsaved()
{
    const QString uri = m_uri->text().trimmed();
    // Both sides are trimmed, so stray spaces alone do not count as a change.
    if (uri == Profile::databaseServer().trimmed())
        return;
    // The address may hold a password, which no box shows.
    const QString shown = DirectoryCopy::holdsPassword(uri) ? ServerConnection::addressShownSafely(uri)
                          : uri.isEmpty()                   ? T::NothingToTest
                                                            : uri;
    // Yes runs the whole of OnSave with its own checks, so an address with a password is still
    // refused and not stored. No puts the stored address back, which leaves nothing unsaved.
    if (MessageBoxes::question(this, T::BoxCaption, T::UnsavedQuestion.arg(shown)))
        OnSave();
    else
        m_uri->setText(Profile::databaseServer());
}

void CServerGroup::OnTest()
{
    const QString uri = m_uri->text().trimmed();
    if (uri.isEmpty()) {
        m_status->setText(T::NothingToTest);
        return;
    }
    if (!acceptable(uri))
        return;
    m_status->setText(T::Testing);
    // The test holds up the event loop, so without a repaint at once the "testing" text would not
    // be drawn before the result replaces it.
    m_status->repaint();
    QString description;
    {
        WaitCursor wait;
        ServerStore::testServer(uri, &description);
    }
    // The outcome is shown from the description alone, after the block above has ended the wait
    // cursor.
    m_status->setText(description);
}

void CServerGroup::OnSave()
{
    const QString uri = m_uri->text().trimmed();
    if (!uri.isEmpty() && !acceptable(uri))
        return;
    // Another directory than the one open now: at once, or from the next start.
    const bool inUse = uri == m_session.serverInUse();
    // The question is skipped when the address is already in use. In that case now is true, the
    // address is stored, the opening below is passed over, and the status reports it as open.
    const bool now =
        inUse
        || MessageBoxes::question(this, T::BoxCaption,
                                  T::OpenNowQuestion.arg(uri.isEmpty() ? T::FromFile : T::FromServer.arg(uri)));
    // Stored after the question but before any opening. If storing fails, the directory in use
    // stays open and the field keeps what was typed.
    if (!Profile::setDatabaseServer(uri)) {
        MessageBoxes::appBox(this, Texts::SettingsNotSaved);
        return;
    }
    // Shows the trimmed form, the same text that was stored.
    m_uri->setText(uri);
    if (!now) {
        m_status->setText(uri.isEmpty() ? T::SavedFile : T::SavedServer);
        return;
    }
    if (!inUse) {
        m_status->setText(T::Opening);
        m_status->repaint();
        // The address is already in the profile, so a failed opening does not take it back;
        // success is judged by whether the session's database is ready afterwards.
        m_session.requestDirectoryAt(uri);
        // Why it could not be opened has been said in a box.
        if (!m_session.databaseReady()) {
            m_status->setText(T::NotOpened);
            return;
        }
    }
    m_status->setText(uri.isEmpty() ? T::OpenedFile : T::OpenedServer);
}
