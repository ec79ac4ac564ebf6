/*
 * Builds the find window and keeps its controls in step with a FindOptions object that is held by
 * reference and must outlive the dialog. The constructor only creates and connects the controls;
 * OnInitDialog fills them from the options. Changing the text or pressing the find button copies
 * the controls into the options through UpdateData. No searching happens here: sendToOwner passes
 * on a bare command id, and the settings travel through the shared options.
 */
#include "CDlg2.h"

#include "platform/DialogFlags.h"

#include "platform/DialogUnits.h"
#include "platform/HelpViewer.h"
#include "resources/CommandIds.h"
#include "resources/SearchTexts.h"
#include "resources/Texts.h"
#include "resources/WindowTexts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

CDlg2::CDlg2(FindOptions &options, QWidget *parent) : QDialog(parent, DialogWindowFlags), m_options(options)
{
    setObjectName(QStringLiteral("findDialog"));
    setWindowTitle(SearchTexts::FindCaption);
    setModal(false);

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("findText"));
    // The template gives the field no label; a screen reader needs its name.
    m_edit->setAccessibleName(WindowTexts::FindTextName);
    ControlId::set(m_edit, FindTextEdit);
    m_edit->setMinimumWidth(DialogUnits::toPixelsX(this, 165));

    m_find = new QPushButton(SearchTexts::FindButton, this);
    m_find->setObjectName(QStringLiteral("findButton"));
    ControlId::set(m_find, 1);
    // Enter in the text field presses the default button. While the text is empty the button is
    // disabled, so Enter sends nothing.
    m_find->setDefault(true);
    m_find->setEnabled(false);
    m_cancel = new QPushButton(Texts::CancelButton, this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    ControlId::set(m_cancel, 2);
    // Push buttons in a dialog are auto-default and take over Enter when they get the focus; with
    // that off, Enter still means find.
    m_cancel->setAutoDefault(false);
    const int buttonWidth = DialogUnits::toPixelsX(this, 50);
    m_find->setMinimumWidth(buttonWidth);
    m_cancel->setMinimumWidth(buttonWidth);

    auto *direction = new QGroupBox(SearchTexts::Direction, this);
    direction->setObjectName(QStringLiteral("directionGroup"));
    m_forward = new QRadioButton(SearchTexts::Forward, direction);
    m_forward->setObjectName(QStringLiteral("forward"));
    ControlId::set(m_forward, ForwardRadio);
    m_backward = new QRadioButton(SearchTexts::Backward, direction);
    m_backward->setObjectName(QStringLiteral("backward"));
    ControlId::set(m_backward, BackwardRadio);
    auto *directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(m_forward);
    directionLayout->addWidget(m_backward);
    directionLayout->addStretch();

    m_wholeWord = new QCheckBox(SearchTexts::WholeWord, this);
    m_wholeWord->setObjectName(QStringLiteral("wholeWord"));
    ControlId::set(m_wholeWord, WholeWordCheck);
    m_matchCase = new QCheckBox(SearchTexts::MatchCase, this);
    m_matchCase->setObjectName(QStringLiteral("matchCase"));
    ControlId::set(m_matchCase, MatchCaseCheck);
    auto *checks = new QVBoxLayout;
    checks->addStretch();
    checks->addWidget(m_wholeWord);
    checks->addWidget(m_matchCase);

    auto *layout = new QGridLayout(this);
    layout->addWidget(m_edit, 0, 0, 1, 2);
    layout->addWidget(m_find, 0, 2);
    layout->addWidget(direction, 1, 0);
    layout->addLayout(checks, 1, 1);
    layout->addWidget(m_cancel, 1, 2, Qt::AlignTop);
    layout->setColumnStretch(1, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The order of the template.
    setTabOrder(m_edit, m_find);
    setTabOrder(m_find, m_cancel);
    setTabOrder(m_cancel, m_forward);
    setTabOrder(m_forward, m_backward);
    setTabOrder(m_backward, m_wholeWord);
    setTabOrder(m_wholeWord, m_matchCase);

    // textChanged also fires when setText is called from code, so the options and the button
    // follow typing and UpdateData(false) alike.
    connect(m_edit, &QLineEdit::textChanged, this, [this] {
        UpdateData(true);
        updateFindButton();
    });
    // The radio buttons and check boxes have no handlers of their own. Their state is read here,
    // before the command goes out, so that the search sees a setting changed since the last edit
    // of the text.
    connect(m_find, &QPushButton::clicked, this, [this] {
        UpdateData(true);
        sendToOwner(Cmd::FindInTable);
    });
    connect(m_cancel, &QPushButton::clicked, this, &CDlg2::reject);
    // The main window's accelerators do not reach this window; find-next must.
    auto *f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(f3, &QShortcut::activated, this, [this] { OnCommand(Cmd::FindNext); });
    auto *shiftF3 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
    connect(shiftF3, &QShortcut::activated, this, [this] { OnCommand(Cmd::FindPrevious); });
    // Nor does F1: here it opens the topic on searching.
    auto *f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] { HelpViewer::showTopic(HelpTopic, this); });
}

void CDlg2::OnInitDialog()
{
    // The backward button is driven by its own flag, which starts as the opposite of forward:
    // forward 1 gives 0, forward 0 gives 1.
    m_backwardFlag = m_options.forward ? 0 : 1;
    UpdateData(false);
    // If the field already holds the text, UpdateData(false) causes no change notification, so the
    // button's state has to be set explicitly.
    updateFindButton();
}

void CDlg2::UpdateData(bool read)
{
    if (read) {
        m_options.text = m_edit->text();
        m_options.forward = m_forward->isChecked() ? 1 : 0;
        m_backwardFlag = m_backward->isChecked() ? 1 : 0;
        m_options.wholeWord = m_wholeWord->isChecked() ? 1 : 0;
        m_options.matchCase = m_matchCase->isChecked() ? 1 : 0;
        return;
    }
    // The options first: the text's change notification reads everything back.
    m_forward->setChecked(m_options.forward != 0);
    // The checked button of an exclusive pair cannot be unchecked directly. When switching to
    // backward, the line above therefore leaves m_forward checked, and it is this call that
    // unchecks it.
    m_backward->setChecked(m_backwardFlag != 0);
    m_wholeWord->setChecked(m_options.wholeWord != 0);
    m_matchCase->setChecked(m_options.matchCase != 0);
    // An equal text is left alone, since setText would drop the selection and move the cursor to
    // the end.
    if (m_edit->text() != m_options.text)
        m_edit->setText(m_options.text);
}

void CDlg2::updateFindButton()
{
    m_find->setEnabled(!m_options.text.isEmpty());
}

bool CDlg2::OnCommand(int id)
{
    if (id != Cmd::FindNext && id != Cmd::FindPrevious)
        return false;
    sendToOwner(id);
    return true;
}

void CDlg2::sendToOwner(int id)
{
    // The owner is the main window, which routes the command to the view.
    QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    // QWidget and CommandTarget are unrelated types, so this is a cross-cast that needs the
    // window's run-time type. A null owner also gives null and leads to the fallback.
    if (auto *target = dynamic_cast<CommandTarget *>(owner))
        target->OnCommand(id);
    else if (CommandTarget *view = ControlId::targetFor(parentWidget()))
        view->OnCommand(id);
}

// QDialog routes Esc and the close box here too. The base version is not called, so the window is
// only hidden and finished() is not emitted; closedByUser is the notice to listen for.
void CDlg2::reject()
{
    hide();
    emit closedByUser();
}

// A window that has been closed stays closed: the focus is taken back only while the dialog is
// visible.
void CDlg2::takeBackFocus()
{
    if (!isVisible())
        return;
    raise();
    activateWindow();
    m_edit->setFocus();
}

void CDlg2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_edit->setFocus();
}
