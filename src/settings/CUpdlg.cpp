/*
 * Shows facts about the installed program and database and lets three update options be edited.
 * The constructor builds the widgets, fills the labels through FillFields() and loads the boxes
 * through UpdateData(false). The boxes are the working copy of the options: UpdateData(true) puts
 * them back into the session's settings, from the click handlers and from the destructor. The
 * session must therefore outlive the page.
 */
#include "CUpdlg.h"

#include "core/ProgramSession.h"
#include "platform/CommandTarget.h"
#include "resources/Pictures.h"
#include "resources/SettingsTexts.h"
#include "resources/Texts.h"
#include "update/TransferThread.h"
#include "update/UpdateCheck.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Starts with the "unknown" text, which stays until FillFields() has a value to put in its place.
QLabel *valueLabel(QWidget *parent, const char *name, int id)
{
    auto *label = new QLabel(Texts::Unknown, parent);
    label->setObjectName(QLatin1String(name));
    ControlId::set(label, id);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QCheckBox *checkBox(QWidget *parent, const QString &text, const char *name, int id)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    ControlId::set(box, id);
    return box;
}

} // namespace

CUpdlg::CUpdlg(ProgramSession &session, QWidget *parent) : QWidget(parent), m_session(session), m_tip(this)
{
    setObjectName(QStringLiteral("updatePage"));

    auto *group = new QGroupBox(SettingsTexts::InstallGroup, this);
    auto *icon = new QLabel(group);
    icon->setObjectName(QStringLiteral("factsIcon"));
    icon->setPixmap(Pictures::icon(FactsIcon).pixmap(32, 32));
    icon->setFixedSize(32, 32);
    m_programVersion = valueLabel(group, "programVersion", ProgramVersionLabel);
    m_baseVersion = valueLabel(group, "baseVersion", BaseVersionLabel);
    m_recordCount = valueLabel(group, "recordCount", RecordCountLabel);
    m_lastUpdate = valueLabel(group, "lastUpdate", LastUpdateLabel);

    auto *facts = new QGridLayout;
    facts->setHorizontalSpacing(12);
    const std::pair<const char *, QLabel *> rows[] = {
        {"Версия программы", m_programVersion},
        {"Версия БД", m_baseVersion},
        {"Число записей", m_recordCount},
        {"Последнее обновление", m_lastUpdate},
    };
    int row = 0;
    for (const auto &[caption, value] : rows) {
        facts->addWidget(new QLabel(QString::fromUtf8(caption), group), row, 0);
        facts->addWidget(value, row, 1);
        ++row;
    }
    facts->setColumnStretch(1, 1);
    auto *groupLayout = new QHBoxLayout(group);
    groupLayout->addWidget(icon, 0, Qt::AlignTop);
    groupLayout->addSpacing(6);
    groupLayout->addLayout(facts, 1);

    m_autoCheck = checkBox(this, SettingsTexts::AutoCheck, "autoCheck", AutoCheckBox);
    m_checkProgram = checkBox(this, SettingsTexts::CheckProgram, "checkProgramVersion", ProgramVersionBox);
    m_archive = checkBox(this, SettingsTexts::ArchiveOld, "archiveOldBase", ArchiveBox);

    m_checkNow = new QPushButton(SettingsTexts::CheckNow, this);
    m_checkNow->setObjectName(QStringLiteral("checkNow"));
    ControlId::set(m_checkNow, CheckNowButton);
    // In a dialog a push button is auto-default unless told otherwise; without this, Enter could
    // start an update while the button has the focus.
    m_checkNow->setAutoDefault(false);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_checkNow);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(m_autoCheck);
    layout->addWidget(m_checkProgram);
    layout->addWidget(m_archive);
    layout->addStretch(1);
    layout->addLayout(buttonRow);

    // clicked() is emitted for the user's action but not by setChecked(), so loading the boxes
    // below doesn't run OnAutoCheck(). The other two boxes have no handler and are picked up by
    // the next UpdateData(true).
    connect(m_autoCheck, &QCheckBox::clicked, this, &CUpdlg::OnAutoCheck);
    connect(m_checkNow, &QPushButton::clicked, this, &CUpdlg::OnCheckNow);

    // Initialisation.
    m_session.setHelpContext(HelpTopic);
    FillFields();
    // Decided once, when the page is made; a disabled box still shows its setting and is still
    // read back.
    m_archive->setEnabled(m_session.databaseReady() != 0);
    m_tip.Create(this, true);
    m_tip.AddTool(m_autoCheck, SettingsTexts::AutoCheckTip);
    m_tip.AddTool(m_checkProgram, SettingsTexts::CheckProgramTip);
    m_tip.AddTool(m_archive, SettingsTexts::ArchiveOldTip);
    m_tip.AddTool(m_recordCount, SettingsTexts::RecordCountTip);
    m_tip.AddTool(m_baseVersion, SettingsTexts::BaseVersionTip);
    UpdateData(false);
}

// The boxes can still be read in this body, because the QWidget base destructor deletes the
// children only afterwards.
CUpdlg::~CUpdlg()
{
    // However the dialog is closed, the boxes count.
    UpdateData(true);
    m_session.setHelpContext(100);
}

void CUpdlg::UpdateData(bool saveAndValidate)
{
    auto &s = m_session.settings;
    if (saveAndValidate) {
        s.autoCheck = m_autoCheck->isChecked() ? 1 : 0;
        s.checkProgramVersion = m_checkProgram->isChecked() ? 1 : 0;
        s.archiveOldBase = m_archive->isChecked() ? 1 : 0;
    } else {
        // Any nonzero setting shows as checked and is stored back as 1, so a 2 becomes 1 after one
        // round trip.
        m_autoCheck->setChecked(s.autoCheck != 0);
        m_checkProgram->setChecked(s.checkProgramVersion != 0);
        m_archive->setChecked(s.archiveOldBase != 0);
    }
}

void CUpdlg::FillFields()
{
    const ProgramSession &st = m_session;
    const SettingsRecord &s = st.settings;
    // A date outside these ranges, such as month 0, shows as unknown. Numbers aren't padded: day
    // 7, month 3, year 2024 gives "7.3.2024".
    if (s.lastUpdateYear > 0 && s.lastUpdateMonth >= 1 && s.lastUpdateMonth <= 12 && s.lastUpdateDay >= 0
        && s.lastUpdateDay <= 31)
        m_lastUpdate->setText(
            QString::asprintf("%d.%d.%d", int(s.lastUpdateDay), int(s.lastUpdateMonth), int(s.lastUpdateYear)));
    else
        m_lastUpdate->setText(Texts::Unknown);
    m_programVersion->setText(QString::asprintf("%.2f", ProgramVersion));
    // During a replacement the database may not be ready, yet the labels are refreshed all the
    // same. When neither condition holds, both labels keep the text they had. A negative count
    // means unknown, while 0 is shown as a number.
    if (st.databaseReady() || transferShared().replacing) {
        m_recordCount->setText(st.totalRecordCount() < 0 ? Texts::Unknown : QString::number(st.totalRecordCount()));
        m_baseVersion->setText(st.localBaseVersion().isEmpty() ? Texts::Unknown : st.localBaseVersion());
    }
}

void CUpdlg::OnAutoCheck()
{
    // A new automatic check may start on the view timer's next tick.
    m_session.setUpdateCheckStarted(0);
    // Stores all three boxes, not just the one clicked.
    UpdateData(true);
}

void CUpdlg::OnCheckNow()
{
    // The boxes must reach the settings before the run, since the replacement step reads
    // archiveOldBase from there and not from the page. FillFields() is handed over as a callback,
    // so the run can refresh the labels.
    UpdateData(true);
    UpdateCheck::RunManualUpdate(m_session, this, [this] { FillFields(); });
}
