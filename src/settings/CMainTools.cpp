/*
 * Lays out the page and links its boxes to the session's settings. Clicks on the two boxes and the
 * button go through OnCommand to a handler, the same way a command id from elsewhere would.
 * UpdateData carries the state between boxes and session in either direction, and the handlers
 * rely on it being called before they act on a setting. The server group handles its own buttons;
 * the page just places it and gives it tooltips.
 */
#include "CMainTools.h"

#include "CNotify.h"
#include "CServerGroup.h"
#include "components/MakeStaticHyperlink.h"
#include "core/ProgramSession.h"
#include "resources/CommandIds.h"
#include "resources/ServerSettingsTexts.h"
#include "resources/SettingsTexts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CMainTools::CMainTools(ProgramSession &session, QWidget *parent) : QWidget(parent), m_session(session), m_tip(this)
{
    setObjectName(QStringLiteral("generalPage"));

    auto *group = new QGroupBox(SettingsTexts::MainGroup, this);
    m_reminder = new QCheckBox(SettingsTexts::HideReminder, group);
    m_reminder->setObjectName(QStringLiteral("reminderBox"));
    ControlId::set(m_reminder, ReminderBox);
    m_whatIsIt = new QLabel(SettingsTexts::WhatIsThis, group);
    m_whatIsIt->setObjectName(QStringLiteral("whatIsIt"));
    ControlId::set(m_whatIsIt, WhatIsItLink);
    m_banner = new QCheckBox(SettingsTexts::HideBanner, group);
    m_banner->setObjectName(QStringLiteral("bannerBox"));
    ControlId::set(m_banner, BannerBox);
    m_defaultWidths = new QPushButton(SettingsTexts::DefaultColumns, group);
    m_defaultWidths->setObjectName(QStringLiteral("defaultWidths"));
    ControlId::set(m_defaultWidths, DefaultWidthsButton);
    // Keeps Enter, pressed elsewhere in the dialog, from resetting the column widths.
    m_defaultWidths->setAutoDefault(false);

    auto *reminderRow = new QHBoxLayout;
    reminderRow->addWidget(m_reminder);
    reminderRow->addSpacing(6);
    reminderRow->addWidget(m_whatIsIt);
    reminderRow->addStretch(1);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_defaultWidths);
    buttonRow->addStretch(1);

    auto *inner = new QVBoxLayout(group);
    inner->addLayout(reminderRow);
    inner->addWidget(m_banner);
    inner->addSpacing(8);
    inner->addLayout(buttonRow);

    m_server = new CServerGroup(m_session, this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(m_server);
    layout->addStretch(1);

    // Uses clicked and not toggled: clicked is not emitted by setChecked, so filling the boxes in
    // UpdateData(false) sends no command.
    connect(m_banner, &QCheckBox::clicked, this, [this] { OnCommand(BannerBox); });
    connect(m_reminder, &QCheckBox::clicked, this, [this] { OnCommand(ReminderBox); });
    connect(m_defaultWidths, &QPushButton::clicked, this, [this] { OnCommand(DefaultWidthsButton); });

    MakeStaticHyperlink(this, WhatIsItLink);
    m_tip.Create(this, true);
    m_tip.AddTool(m_defaultWidths, SettingsTexts::DefaultColumnsTip);
    m_tip.AddTool(m_banner, SettingsTexts::HideBannerTip);
    m_tip.AddTool(m_server->uriEdit(), ServerSettingsTexts::UriTip);
    m_tip.AddTool(m_server->testButton(), ServerSettingsTexts::TestTip);
    m_tip.AddTool(m_server->saveButton(), ServerSettingsTexts::SaveTip);
    // Comes last because it writes to boxes that must exist by then.
    UpdateData(false);
}

CMainTools::~CMainTools() = default;

// Both boxes travel together, so a click on one also stores the state of the other.
void CMainTools::UpdateData(bool saveAndValidate)
{
    auto &st = m_session;
    if (saveAndValidate) {
        st.setBannerHidden(m_banner->isChecked() ? 1 : 0);
        st.settings.hideReminder = m_reminder->isChecked() ? 1 : 0;
    } else {
        m_banner->setChecked(st.bannerHidden() != 0);
        m_reminder->setChecked(st.settings.hideReminder != 0);
    }
}

bool CMainTools::OnCommand(int id)
{
    switch (id) {
    case BannerBox: OnBannerBox(); return true;
    case ReminderBox: OnReminderBox(); return true;
    case WhatIsItLink: OnWhatIsIt(); return true;
    case DefaultWidthsButton: OnDefaultWidths(); return true;
    default: return false;
    }
}

void CMainTools::OnBannerBox()
{
    auto &st = m_session;
    UpdateData(true);
    // The banner command toggles: set the state it toggles from, so that a ticked
    // box hides the banner and a cleared one shows it, now and at later starts.
    st.settings.hideBanner = st.bannerHidden();
    // Traced for a ticked box: UpdateData stores hidden as 1, hideBanner copies that 1, the live
    // state is set back to 0, and the toggle brings it to 1. The copy has to come before this
    // line, or it would take the opposite value.
    st.setBannerHidden(st.bannerHidden() ? 0 : 1);
    st.sendCommand(Cmd::Banner);
}

void CMainTools::OnReminderBox()
{
    UpdateData(true);
}

void CMainTools::OnWhatIsIt()
{
    {
        CNotify reminder(m_session, this);
        reminder.exec();
    }
    // The reminder has its own box for the same setting and stores it on closing. Without this
    // refresh the page would show the old state, and the next click on either box would write that
    // back.
    UpdateData(false);
}

void CMainTools::OnDefaultWidths()
{
    m_session.sendCommand(Cmd::DefaultWidths);
    // Nothing on this page enables the button again, so the widths can be reset once for each time
    // the page is built.
    m_defaultWidths->setEnabled(false);
}
