/*
 * Runs an update as a sequence of timer ticks: get the page, ask, get the archive, replace the
 * directory. showEvent() resets the shared transfer flags and starts the timer; OnTimer() reads
 * those flags, starts the transfer threads and finally calls RunReplacement(), which handles a
 * local file itself and passes a server to RunServerReplacement(). Cancelling only raises a flag
 * that a later tick acts on, and finish() is what really closes the dialog. The replacement runs
 * inside a tick with the `replacing` flag set, and cancelling is ignored until that flag is
 * cleared.
 */
#include "CUprocess.h"

#include "DatabaseInstaller.h"
#include "ServerUpdate.h"
#include "TransferThread.h"
#include "UpdatePage.h"
#include "core/ProgramSession.h"
#include "data/DataSourceError.h"
#include "data/DirectoryStore.h"
#include "platform/CommandTarget.h"
#include "platform/DialogUnits.h"
#include "platform/MessageBoxes.h"
#include "platform/ProgramFolder.h"
#include "resources/ServerSettingsTexts.h"
#include "resources/Texts.h"
#include "resources/UpdateTexts.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

CUprocess::CUprocess(ProgramSession &session, QWidget *owner) : QDialog(owner), m_session(session)
{
    setObjectName(QStringLiteral("CUprocess"));
    setWindowTitle(UpdateTexts::DialogCaption);
    setWindowFlags((windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
                   & ~Qt::WindowContextHelpButtonHint);
    setModal(true);

    // Template 150: 221 by 31 dialog units; the progress bar over the status line,
    // the cancel button beside them.
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    ControlId::set(m_progress, ProgressBar);

    auto *caption = new QLabel(UpdateTexts::ProgressLabel, this);
    m_status = new QLabel(UpdateTexts::StatusTemplate, this);
    ControlId::set(m_status, StatusLabel);

    m_cancel = new QPushButton(Texts::CancelButton, this);
    ControlId::set(m_cancel, CancelButton);
    m_cancel->setAutoDefault(false);
    m_cancel->setMinimumWidth(DialogUnits::toPixelsX(this, 50));
    connect(m_cancel, &QPushButton::clicked, this, &CUprocess::OnCancel);

    auto *status = new QHBoxLayout;
    status->addWidget(caption);
    status->addWidget(m_status, 1);
    auto *left = new QVBoxLayout;
    left->addWidget(m_progress);
    left->addLayout(status);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(DialogUnits::toPixelsX(this, 7), DialogUnits::toPixelsY(this, 4),
                               DialogUnits::toPixelsX(this, 7), DialogUnits::toPixelsY(this, 4));
    layout->addLayout(left, 1);
    layout->addWidget(m_cancel, 0, Qt::AlignVCenter);
    // Reserves room for the loading text plus two spaces before the size is measured, because the
    // window is fixed below and can't grow when the status changes.
    m_status->setMinimumWidth(fontMetrics().horizontalAdvance(UpdateTexts::LoadingFile + QStringLiteral("  ")));
    const QSize hint = sizeHint();
    setFixedSize(qMax(hint.width(), DialogUnits::toPixelsX(this, 221)), hint.height());

    if (owner) {
        const QPoint origin = owner->mapToGlobal(QPoint(0, 0));
        move(origin + QPoint(0, DialogUnits::toPixelsY(this, 125)));
    }

    m_timer.setInterval(s_timerPeriodMs);
    connect(&m_timer, &QTimer::timeout, this, &CUprocess::OnTimer);

    transferShared().setStatusText(UpdateTexts::Connecting);
    m_status->setText(transferShared().statusText());
}

CUprocess::~CUprocess()
{
    m_timer.stop();
    // The shared transfer state outlives the dialog, so it must not keep a pointer to a progress
    // bar that is about to be deleted.
    transferShared().setProgressBar(nullptr);
}

QWidget *CUprocess::mainView() const
{
    return m_session.ownerWindow();
}

void CUprocess::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window. Resetting the flags then would lose track of a transfer under way.
    if (event->spontaneous())
        return;
    auto &s = transferShared();
    s.reset();
    s.setProgressBar(m_progress);
    m_cancel->setEnabled(true);
    m_timer.start(s_timerPeriodMs);
}

void CUprocess::reject()
{
    OnCancel();
}

void CUprocess::OnCancel()
{
    auto &s = transferShared();
    if (s.replacing)
        return;
    // Nothing is closed here: the running transfer has to stop first, and OnTimer() then ends the
    // dialog.
    s.cancelRequested = 1;
    m_cancel->setEnabled(false);
}

void CUprocess::finish()
{
    m_timer.stop();
    // Calls the base class on purpose: this class's own reject() leads to OnCancel() and would
    // leave the dialog open.
    QDialog::reject();
}

// One step per tick, chosen by the flags. With confirmed at 0, the first tick requests the page;
// once infoReceived is set, a later tick parses it and asks, and a yes requests the file. With
// confirmed at 1 from the start, the first tick skips the page and requests the file directly.
// Ticks in between match no branch and only refresh the status line.
void CUprocess::OnTimer()
{
    auto &s = transferShared();
    auto &u = updateState();

    if (s.cancelRequested)
        s.setStatusText(UpdateTexts::Cancelling);

    if (!s.transferStarted && !confirmed) {
        s.setStatusText(UpdateTexts::ConnectingServer);
        // Set before the thread starts, so the next tick doesn't start a second one.
        s.transferStarted = 1;
        s.infoRequested = 1;
        StartTransferThread(mainView());
    } else if (s.transferFailed) {
        // Stopped before the box opens: a message box runs its own event loop, in which further
        // ticks would enter this method again.
        m_timer.stop();
        MessageBoxes::appBox(this, UpdateTexts::NotUpdated);
        finish();
    } else if (!s.fileRequested && (s.infoReceived || confirmed)) {
        m_timer.stop();
        if (s.cancelRequested) {
            MessageBoxes::errorBox(mainView(), UpdateTexts::UpdateCaption, UpdateTexts::CancelledByUser);
            QFile::remove(UpdateTempFile());
            finish();
            return;
        }
        if (!confirmed) {
            // On success this fills the version, count and address that replaceQuestion() and the
            // download use. On failure, or a no to the question, confirmed stays 0 and the dialog
            // ends below.
            if (!ParseUpdatePage(u.remoteBaseVersion, u.remoteRecordCount, u.remoteFileUrl, u.remoteProgVersion,
                                 mainView())) {
                MessageBoxes::errorBox(mainView(), UpdateTexts::UpdateCaption, UpdateTexts::NoFileInfo);
            } else if (ServerUpdate::mayReplace(m_session)
                       && MessageBoxes::question(mainView(), UpdateTexts::LoadCaption, replaceQuestion())) {
                // A directory on a server is offered to the owner of its tables alone.
                confirmed = 1;
            }
        }
        if (confirmed) {
            s.transferStarted = 1;
            // Keeps later ticks out of this branch; from now on they wait for fileReceived or
            // transferFailed.
            s.fileRequested = 1;
            StartTransferThread(mainView());
            m_timer.start(s_timerPeriodMs);
        } else {
            QFile::remove(UpdateTempFile());
            finish();
            return;
        }
    } else if (s.fileReceived) {
        m_timer.stop();
        s.applyProgress();
        // A cancel that arrives while the file is coming in still counts: the complete file isn't
        // installed.
        if (s.cancelRequested)
            MessageBoxes::errorBox(mainView(), UpdateTexts::UpdateCaption, UpdateTexts::CancelledByUser);
        else if (!s.transferFailed)
            RunReplacement();
        finish();
        return;
    }
    m_status->setText(s.statusText());
}

QString CUprocess::replaceQuestion() const
{
    const auto &u = updateState();
    // The three-string arg() fills all the places in one pass, so a "%1" inside the version or the
    // store's name isn't replaced again. That form takes strings only, hence QString::number().
    if (ServerUpdate::active(m_session))
        return ServerSettingsTexts::ServerFileFoundText.arg(u.remoteBaseVersion, QString::number(u.remoteRecordCount),
                                                            m_session.store->displayName());
    return UpdateTexts::FileFoundText.arg(u.remoteBaseVersion).arg(u.remoteRecordCount);
}

// The day of the last update, from which the next reminder counts.
void CUprocess::recordUpdateDate()
{
    // Reached only when a replacement has succeeded, so a failed one leaves the earlier date in
    // the settings.
    const QDate today = QDate::currentDate();
    m_session.settings.lastUpdateYear = today.year();
    m_session.settings.lastUpdateMonth = today.month();
    m_session.settings.lastUpdateDay = today.day();
    m_session.settings.write();
}

// Everything read again into the main view; a failure to read is told, not thrown.
// `reconnect` lets go of the connection first, so that it is made anew.
void CUprocess::showAllAgain(bool reconnect)
{
    auto &st = m_session;
    if (!st.ownerWindow())
        return;
    try {
        // Inside the try block, so that a DataSourceError from disconnecting is reported just like
        // one from reading.
        if (reconnect)
            st.store->disconnectStore();
        st.requestShowAll();
    } catch (const DataSourceError &e) {
        MessageBoxes::appBox(mainView(), e.message(), QMessageBox::Warning);
    }
}

// The end of an update that did not happen: the directory in use is the old one,
// shown again first when `showOldAgain` is set.
void CUprocess::replacementFailed(bool showOldAgain)
{
    auto &s = transferShared();
    s.transferFailed = 1;
    if (showOldAgain)
        showAllAgain(false);
    // Cleared only after the old directory has been shown again, because until then OnCancel()
    // must go on ignoring the user.
    s.replacing = 0;
    MessageBoxes::appBox(mainView(), UpdateTexts::UpdateFailed);
    QFile::remove(UpdateTempFile());
}

void CUprocess::RunServerReplacement()
{
    auto &s = transferShared();
    auto &st = m_session;
    s.replacing = 1;
    m_cancel->setEnabled(false);

    // Each failure shows its own message in the switch and then falls out to replacementFailed(),
    // which adds the general one and removes the downloaded file. Only Replaced returns early.
    const ServerUpdate::Outcome outcome = ServerUpdate::replace(st, UpdateTempFile(), st.settings.archiveOldBase != 0);
    switch (outcome.kind) {
    case ServerUpdate::Outcome::Replaced:
        // Everything is read again from the server, as after a new file.
        showAllAgain(true);
        recordUpdateDate();
        s.replacing = 0;
        MessageBoxes::appBox(mainView(), UpdateTexts::UpdatedTo + outcome.check.version);
        QFile::remove(UpdateTempFile());
        return;
    case ServerUpdate::Outcome::NotInstalled: MessageBoxes::appBox(mainView(), UpdateTexts::UnpackFailed); break;
    case ServerUpdate::Outcome::ArchiveCopyFailed:
        MessageBoxes::appBox(mainView(), UpdateTexts::ArchiveCopyFailed.arg(outcome.error));
        break;
    case ServerUpdate::Outcome::CopyFailed:
        MessageBoxes::appBox(mainView(), ServerSettingsTexts::ServerUpdateFailed.arg(outcome.error));
        break;
    }
    // The server holds the old directory still; the connection was never let go.
    replacementFailed(false);
}

// For a file the order is: disconnect, install, load the new file, compare it with the installer's
// check, commit. If the loading, the comparison or the commit fails, the old set is rolled back
// and shown again.
void CUprocess::RunReplacement()
{
    if (ServerUpdate::active(m_session)) {
        RunServerReplacement();
        return;
    }
    auto &s = transferShared();
    auto &st = m_session;
    // Raised before the connection is dropped, so that Esc or the close box can't interrupt from
    // here on.
    s.replacing = 1;
    m_cancel->setEnabled(false);

    // The database is opened exclusively: let go of it before it is replaced.
    const auto disconnect = [&] {
        if (st.store)
            st.store->disconnectStore();
    };
    disconnect();

    const QString folder = ProgramFolder::path();
    DatabaseInstaller installer(folder);
    // Must come before install() and before anything is reloaded, while the session's version
    // still describes the old database.
    installer.setArchiveOldBase(st.settings.archiveOldBase != 0, st.localBaseVersion());
    const auto outcome = installer.install(UpdateTempFile());

    // The directory now shown is the new file, read as the check read it: a loading
    // that stopped at the record limit, failed or was pointed at another file is not.
    const auto loadedAsChecked = [&] {
        // If the check counted 5000 records and loading stopped at 3000, the totals differ and the
        // new file is rejected. Canonical paths are compared so that two spellings of one file,
        // such as through a symbolic link, count as equal.
        const DatabaseCheck &c = installer.check();
        const QString expected = QFileInfo(folder + DatabaseInstaller::DatabaseName).canonicalFilePath();
        return st.databaseReady() == 1 && st.store && st.store->isConnected()
               && QFileInfo(st.store->replaceableFile()).canonicalFilePath() == expected
               && st.totalRecordCount() == c.records && st.localBaseVersion() == c.version;
    };

    if (outcome == DatabaseInstaller::Outcome::Installed) {
        showAllAgain(false);
        // showAllAgain() reports a read error but doesn't return it, so success has to be judged
        // by the state it leaves. commit() runs only if that comparison holds, and a false from it
        // leads to the rollback as well.
        if (loadedAsChecked() && installer.commit()) {
            recordUpdateDate();
            s.replacing = 0;
            MessageBoxes::appBox(mainView(), UpdateTexts::UpdatedTo + st.localBaseVersion());
            QFile::remove(UpdateTempFile());
            return;
        }
        // The program cannot work with what it installed: the old set goes back.
        disconnect();
        // The attempt to show the new file may have opened it, so the connection is let go a
        // second time before the files are exchanged.
        installer.rollBack();
    } else if (outcome == DatabaseInstaller::Outcome::ArchiveCopyFailed) {
        MessageBoxes::appBox(mainView(), UpdateTexts::ArchiveCopyFailed.arg(installer.archiveCopyError()));
    } else if (outcome == DatabaseInstaller::Outcome::UnpackFailed || outcome == DatabaseInstaller::Outcome::Refused
               || outcome == DatabaseInstaller::Outcome::PlaceFailed) {
        MessageBoxes::appBox(mainView(), UpdateTexts::UnpackFailed);
    }
    // The old database is in place: connect to it again.
    replacementFailed(true);
}
