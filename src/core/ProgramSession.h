#pragma once

#include "CommandStates.h"
#include "SettingsRecord.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class DirectoryStore;

// What one run of the program knows and shares: the state of the directory in
// use, the sixteen command-state flags and the settings record. The application
// makes one and hands it by reference to the frame, the view, the controllers and
// the dialogs; nothing reaches it any other way.
//
// The update code runs partly on threads of its own; it reads these values only
// through the GUI thread, except for the plain integers that one side alone writes.
class ProgramSession : public QObject
{
    Q_OBJECT
public:
    explicit ProgramSession(QObject *parent = nullptr);
    ~ProgramSession() override;

    // --- the state of the directory in use ---
    // Written by the view when it connects and loads (and by the update when it
    // lets go of the database): 1 while a directory is connected and shown.
    int databaseReady() const { return m_databaseReady; }
    void setDatabaseReady(int ready);
    // The records in the directory (-1: not known), written by the view's loading
    // and by the editing commands that add or delete records.
    int totalRecordCount() const { return m_totalRecordCount; }
    void setTotalRecordCount(int count);
    void addRecords(int delta) { setTotalRecordCount(m_totalRecordCount + delta); }
    // The blank rows in the grid, written by the editing commands and by the
    // loading that replaces every row.
    int blankRowCount() const { return m_blankRowCount; }
    void setBlankRowCount(int count);
    void addBlankRows(int delta) { setBlankRowCount(m_blankRowCount + delta); }
    // The version and contributors of the directory, read with it by the loading.
    const QString &localBaseVersion() const { return m_localBaseVersion; }
    const QString &thanksText() const { return m_thanksText; }
    void setOptions(const QString &version, const QString &thanks);
    void setLocalBaseVersion(const QString &version) { setOptions(version, m_thanksText); }

    // --- the run ---
    // The help topic F1 opens, set by whichever window has the focus.
    unsigned char helpContext() const { return m_helpContext; }
    void setHelpContext(unsigned char topic);
    // The automatic update check ran in this run (the update check sets it; the
    // settings dialog clears it for another try).
    int updateCheckStarted() const { return m_updateCheckStarted; }
    void setUpdateCheckStarted(int started);
    // The banner is hidden (the settings command toggles it).
    int bannerHidden() const { return m_bannerHidden; }
    void setBannerHidden(int hidden);

    SettingsRecord settings;
    CommandStates commandStates;

    // The directory's store of the document while the view has it, for code that
    // must let go of the database (replacing it).
    DirectoryStore *store = nullptr;
    // The server address of the directory in use (empty: the file), written by
    // the view whenever it takes a store.
    const QString &serverInUse() const { return m_serverInUse; }
    void setServerInUse(const QString &uri) { m_serverInUse = uri; }
    // Asks the view to open the directory at `serverUri` (empty: the file) in
    // place of the one in use, at once; the view has it open (or has said why
    // not) when this returns.
    void requestDirectoryAt(const QString &serverUri) { emit directoryRequested(serverUri); }

    // The window that owns the boxes and dialogs of code that has no window of its
    // own (the update check, the download); null until the view is up.
    QWidget *ownerWindow() const { return m_owner; }
    void setOwnerWindow(QWidget *window) { m_owner = window; }

    // Asks for every record to be loaded again (the view's "show all"), for example
    // once a new database file is in place.
    void requestShowAll() { emit showAllRequested(); }
    // Sends a command by its id to the main view, as a menu item would.
    void sendCommand(int id) { emit commandRequested(id); }

signals:
    // The command states changed: whoever shows them (the frame's menus and
    // buttons) looks again.
    void changed();
    void databaseReadyChanged(int ready);
    void totalRecordCountChanged(int count);
    void blankRowCountChanged(int count);
    void optionsChanged(const QString &version, const QString &thanks);
    void helpContextChanged(int topic);
    void updateCheckStartedChanged(int started);
    void bannerHiddenChanged(int hidden);
    void showAllRequested();
    void commandRequested(int id);
    void directoryRequested(const QString &serverUri);

private:
    QPointer<QWidget> m_owner;
    int m_databaseReady = 0;
    int m_totalRecordCount = 0;
    int m_blankRowCount = 0;
    unsigned char m_helpContext = 100;
    int m_updateCheckStarted = 0;
    int m_bannerHidden = 0;
    QString m_localBaseVersion;
    QString m_thanksText;
    QString m_serverInUse;
};
