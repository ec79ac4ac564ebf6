/*
 * Asks for a number of blank rows and hands it back through a public member. The constructor
 * builds the window and wires the buttons; accept() checks the text against the room left in the
 * session and closes the dialog only when it fits, while refuse() reports a bad entry and leaves
 * the dialog open. The caller runs exec() and reads newRowCount after acceptance.
 */
#include "CRowDlg.h"

#include "platform/DialogFlags.h"

#include "EditSupport.h"
#include "core/ProgramSession.h"
#include "platform/CommandTarget.h"
#include "platform/DialogUnits.h"
#include "platform/MessageBoxes.h"
#include "resources/EditTexts.h"
#include "resources/Texts.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

CRowDlg::CRowDlg(ProgramSession &session, QWidget *parent) : QDialog(parent, DialogWindowFlags), m_session(session)
{
    setObjectName(QStringLiteral("CRowDlg"));
    setWindowTitle(EditTexts::RowsDialogCaption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *label = new QLabel(EditTexts::RowsDialogLabel, this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("rows"));
    ControlId::set(m_edit, IDC_ROWS);
    // Only digits can be typed, so no minus sign gets in; an empty text passes the validator and
    // is left to accept().
    m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_edit));
    m_edit->setAlignment(Qt::AlignRight);
    m_edit->setFixedWidth(DialogUnits::toPixelsX(this, 40));
    label->setBuddy(m_edit);

    m_add = new QPushButton(EditTexts::RowsDialogAdd, this);
    m_add->setObjectName(QStringLiteral("add"));
    ControlId::set(m_add, 1);
    m_add->setDefault(true);
    auto *cancel = new QPushButton(Texts::CancelButton, this);
    cancel->setObjectName(QStringLiteral("cancel"));
    ControlId::set(cancel, 2);
    connect(m_add, &QPushButton::clicked, this, &CRowDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CRowDlg::reject);

    auto *grid = new QGridLayout(this);
    const int gap = DialogUnits::toPixelsX(this, 7);
    grid->setContentsMargins(gap, gap, gap, gap);
    grid->setHorizontalSpacing(DialogUnits::toPixelsX(this, 4));
    grid->setVerticalSpacing(DialogUnits::toPixelsY(this, 7));
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_edit, 0, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_add);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 1, 0, 1, 2);
    // The contents are narrower than the caption; the title bar must not cut it.
    grid->addItem(new QSpacerItem(DialogUnits::captionWidth(this, windowTitle()) - 2 * gap, 0), 2, 0, 1, 2);
    // The window takes the size of its layout and cannot be resized, so the spacer above decides
    // the least width; the two margins are subtracted there because the layout adds them again.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // The edit starts with the member's value, selected, so typing replaces it.
    m_edit->setText(QString::number(newRowCount));
    m_edit->selectAll();
    m_edit->setFocus();
}

void CRowDlg::refuse(const QString &message)
{
    MessageBoxes::appBox(this, message, QMessageBox::Warning);
    m_edit->setFocus();
    m_edit->selectAll();
}

// Overrides the dialog's own slot, so the default button and any other call to accept() pass the
// same checks.
void CRowDlg::accept()
{
    // With a limit of 100 and 97 blank rows present, most is 3: entering 3 is accepted, 4 is
    // refused.
    const int most = EditSupport::BlankRowLimit - m_session.blankRowCount();
    const QString text = m_edit->text();
    if (text.isEmpty()) {
        refuse(QStringLiteral("Please enter an integer."));
        return;
    }
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // A digit string too long for 64 bits clears ok and gets the same range message. The upper
    // bound is an int, so the cast below cannot lose digits.
    if (!ok || value < 0 || value > most) {
        refuse(QStringLiteral("Please enter an integer between %1 and %2.").arg(0).arg(most));
        return;
    }
    newRowCount = int(value);
    QDialog::accept();
}
