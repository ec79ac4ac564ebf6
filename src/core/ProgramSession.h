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

    int databaseReady = 0;
    int totalRecordCount = 0;
    int blankRowCount = 0;
    unsigned char helpContext = 100;
    int updateCheckStarted = 0;
    int bannerHidden = 0;
    QString localBaseVersion;
    QString thanksText;

    SettingsRecord settings;
    CommandStates commandStates;

    // The directory's store of the document while the view has it, for code that
    // must let go of the database (replacing it).
    DirectoryStore *store = nullptr;

    // The window that owns the boxes and dialogs of code that has no window of its
    // own (the update check, the download); null until the view is up.
    QWidget *ownerWindow() const { return m_owner; }
    void setOwnerWindow(QWidget *window) { m_owner = window; }

    // Tells whoever shows the session (the frame's menus and buttons) to look again;
    // the command states call it themselves.
    void notifyChanged() { emit changed(); }
    // Asks for every record to be loaded again (the view's "show all"), for example
    // once a new database file is in place.
    void requestShowAll() { emit showAllRequested(); }
    // Sends a command by its id to the main view, as a menu item would.
    void sendCommand(int id) { emit commandRequested(id); }

signals:
    void changed();
    void showAllRequested();
    void commandRequested(int id);

private:
    QPointer<QWidget> m_owner;
};
