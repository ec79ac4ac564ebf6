#pragma once

#include "FindInTable.h"
#include "platform/CommandTarget.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The find dialog "поиск в таблице": modeless, at most one open. Its "искать" asks
// the owner (command 32812) to move the grid's focus to the next cell holding the
// text; the options it edits are the view's, so find-next keeps using them after
// the window has closed.
class CDlg2 : public QDialog, public CommandTarget
{
    Q_OBJECT
public:
    // The help topic on searching, filtering and editing.
    static constexpr int HelpTopic = 101;
    enum Control {
        FindTextEdit = 1004,
        ForwardRadio = 1005,
        BackwardRadio = 1006,
        WholeWordCheck = 1007,
        MatchCaseCheck = 1008
    };

    CDlg2(FindOptions &options, QWidget *parent);

    // Each time the window opens: the options and the text into the controls.
    void OnInitDialog();
    // Data exchange: read the controls into the options, or write them back.
    void UpdateData(bool read);

    // After a box raised by a search started here: the dialog is active again
    // with the focus in its text, so that the next typed text goes there.
    void takeBackFocus();

    // Find-next reaching the dialog goes on to the owner.
    bool OnCommand(int id) override;

    QLineEdit *findEdit() const { return m_edit; }
    QPushButton *findButton() const { return m_find; }
    QPushButton *cancelButton() const { return m_cancel; }
    QRadioButton *forwardButton() const { return m_forward; }
    QRadioButton *backwardButton() const { return m_backward; }
    QCheckBox *wholeWordBox() const { return m_wholeWord; }
    QCheckBox *matchCaseBox() const { return m_matchCase; }

signals:
    // The user closed the window ("отмена", Esc or the close box).
    void closedByUser();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void sendToOwner(int id);
    void updateFindButton();

    FindOptions &m_options;
    int m_backwardFlag = 0;
    QLineEdit *m_edit;
    QPushButton *m_find;
    QPushButton *m_cancel;
    QRadioButton *m_forward;
    QRadioButton *m_backward;
    QCheckBox *m_wholeWord;
    QCheckBox *m_matchCase;
};
