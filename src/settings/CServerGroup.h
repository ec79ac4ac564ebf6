#pragma once

#include <QGroupBox>

class ProgramSession;
class QLabel;
class QLineEdit;
class QPushButton;

// Where the directory lives, on the general page of the settings dialog: the
// libpq URI of a PostgreSQL server, or nothing for the file vzdb.mdb. The
// address is stored by "сохранить" (or Enter in the field), or after a question
// when the dialog is left with Esc with it unsaved. A stored address that is not
// the one in use is asked about: opened at once (the rows shown, the blank rows
// and the undo history go, as when another file is opened), or from the next
// start on. "проверить соединение" connects once and says what the server
// offers. An address that holds a password is refused and never stored: libpq
// takes passwords from its password file or a service file.
class CServerGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit CServerGroup(ProgramSession &session, QWidget *parent = nullptr);

    QLineEdit *uriEdit() const { return m_uri; }
    QPushButton *testButton() const { return m_test; }
    QPushButton *saveButton() const { return m_save; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void OnTest();
    void OnSave();
    // Whether the address may be used or stored; when not, a box says why.
    bool acceptable(const QString &uri);
    // The dialog was left with Esc (or its window closed) while the field holds
    // an address that was not stored: the user is asked, so that it is never
    // dropped unseen. "закрыть" closes as the user sees the field.
    void askAboutUnsaved();

    ProgramSession &m_session;
    QLineEdit *m_uri = nullptr;
    QPushButton *m_test = nullptr;
    QPushButton *m_save = nullptr;
    QLabel *m_status = nullptr;
};
