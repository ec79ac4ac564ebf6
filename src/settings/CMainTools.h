#pragma once

#include "components/CPPToolTip.h"
#include "platform/CommandTarget.h"

#include <QWidget>

class CServerGroup;
class ProgramSession;

class QCheckBox;
class QLabel;
class QPushButton;

// The general page of the settings dialog: the reminder, the banner, the
// default column widths, and where the directory lives. Its boxes take effect
// at once, on each click.
class CMainTools : public QWidget, public CommandTarget
{
    Q_OBJECT
public:
    enum { IDD = 151 };
    enum Control { BannerBox = 1008, ReminderBox = 1049, WhatIsItLink = 1050, DefaultWidthsButton = 1051 };

    explicit CMainTools(ProgramSession &session, QWidget *parent = nullptr);
    ~CMainTools() override;

    bool OnCommand(int id) override;

    // Data exchange: true reads the boxes into their variables, false writes them back.
    void UpdateData(bool saveAndValidate);

    CPPToolTip &toolTip() { return m_tip; }
    CServerGroup *serverGroup() const { return m_server; }

private:
    void OnBannerBox();
    void OnReminderBox();
    void OnWhatIsIt();
    void OnDefaultWidths();

    ProgramSession &m_session;
    QCheckBox *m_reminder = nullptr;
    QLabel *m_whatIsIt = nullptr;
    QCheckBox *m_banner = nullptr;
    QPushButton *m_defaultWidths = nullptr;
    CServerGroup *m_server = nullptr;
    CPPToolTip m_tip;
};
