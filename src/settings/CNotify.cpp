/*
 * Shows a fixed text above a check box that mirrors the session's hideReminder. The constructor
 * builds the controls and fills them through UpdateData(false), and done writes the box back, so a
 * caller can read the new setting as soon as exec returns.
 */
#include "CNotify.h"

#include "platform/DialogFlags.h"

#include "core/ProgramSession.h"
#include "platform/CommandTarget.h"
#include "platform/DialogUnits.h"
#include "resources/SettingsTexts.h"
#include "resources/Texts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CNotify::CNotify(ProgramSession &session, QWidget *owner)
    : QDialog(owner, DialogWindowFlags)
    , m_session(session)
    , m_text(SettingsTexts::Disclaimer)
{
    setObjectName(QStringLiteral("reminder"));
    setWindowTitle(SettingsTexts::ReminderCaption);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("reminderText"));
    ControlId::set(m_label, TextLabel);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // As wide as the text's own lines, so that only its last, long line wraps.
    int widest = DialogUnits::toPixelsX(this, 172);
    const QStringList lines = m_text.split(QLatin1Char('\n'));
    // Stops before the last line: of three lines the first two are measured, and a text of one
    // line keeps the starting width. The 2 pixels are spare room against a wrap at the exact
    // width.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        widest = qMax(widest, m_label->fontMetrics().horizontalAdvance(lines[i]) + 2);
    m_label->setMinimumWidth(widest);

    m_dontShow = new QCheckBox(SettingsTexts::DontShowAgain, this);
    m_dontShow->setObjectName(QStringLiteral("dontShowAgain"));
    ControlId::set(m_dontShow, DontShowBox);

    auto *close = new QPushButton(Texts::CloseButton, this);
    close->setObjectName(QStringLiteral("closeButton"));
    ControlId::set(close, CloseButton);
    close->setDefault(true);
    // reject ends in done, which stores the box.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_dontShow);
    bottom->addStretch(1);
    bottom->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label, 1);
    layout->addSpacing(DialogUnits::toPixelsY(this, 4));
    layout->addLayout(bottom);
    // Ties the dialog to its layout's size, so the user cannot resize it and the width worked out
    // above holds.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The label has no text until this call.
    UpdateData(false);
}

CNotify::~CNotify() = default;

void CNotify::UpdateData(bool saveAndValidate)
{
    auto &settings = m_session.settings;
    if (saveAndValidate) {
        settings.hideReminder = m_dontShow->isChecked() ? 1 : 0;
    } else {
        m_dontShow->setChecked(settings.hideReminder != 0);
        m_label->setText(m_text);
    }
}

// Stores before the base class hides the dialog and reports its result, so whoever is told of the
// closing already finds the new setting.
void CNotify::done(int result)
{
    // "закрыть", Esc, the close box and Enter all keep the box's state.
    UpdateData(true);
    QDialog::done(result);
}
