#pragma once

#include "components/CPPToolTip.h"

#include <QWidget>

class ProgramSession;

class QCheckBox;
class QLabel;
class QPushButton;

// The update page of the settings dialog: what is installed, the automatic update
// options and a button that runs an update at once. Its boxes are read when the
// automatic-check box is clicked, before an update run and when the page goes.
// While the page exists the help topic is the settings' own.
class CUpdlg : public QWidget
{
    Q_OBJECT
public:
    enum { IDD = 147 };
    enum Control {
        CheckNowButton = 1,
        ProgramVersionBox = 1007,
        AutoCheckBox = 1008,
        ArchiveBox = 1030,
        RecordCountLabel = 1036,
        BaseVersionLabel = 1052,
        LastUpdateLabel = 1053,
        ProgramVersionLabel = 1058,
    };
    static constexpr int FactsIcon = 161;
    static constexpr int HelpTopic = 104;

    explicit CUpdlg(ProgramSession &session, QWidget *parent = nullptr);
    ~CUpdlg() override;

    // Data exchange: true reads the boxes into their variables, false writes them back.
    void UpdateData(bool saveAndValidate);
    void FillFields();

    CPPToolTip &toolTip() { return m_tip; }

private:
    void OnAutoCheck();
    void OnCheckNow();

    ProgramSession &m_session;
    QLabel *m_programVersion = nullptr;
    QLabel *m_baseVersion = nullptr;
    QLabel *m_recordCount = nullptr;
    QLabel *m_lastUpdate = nullptr;
    QCheckBox *m_autoCheck = nullptr;
    QCheckBox *m_checkProgram = nullptr;
    QCheckBox *m_archive = nullptr;
    QPushButton *m_checkNow = nullptr;
    CPPToolTip m_tip;
};
