/*
 * Runs the filter dialog, whose combo boxes edit a FilterFields array held by reference. The field
 * table, m_fields and m_edits share one index, and tableIndex turns a control id into it, so the
 * screen order and the tab order are free to differ from the table's. UpdateData moves the texts
 * between controls and array in either direction. An edit is read and cleaned at once; onShow
 * sends a command to the owner and keeps the dialog open, onClear empties the texts after saving
 * them in the lists. The help context is 101 from construction until reject sets it to 100.
 */
#include "CFdlg.h"

#include "platform/DialogFlags.h"

#include "components/CMyEdit.h"
#include "core/CleaningRule.h"
#include "core/ProgramSession.h"
#include "data/DirectoryStore.h"
#include "platform/DialogUnits.h"
#include "platform/HelpViewer.h"
#include "resources/CommandIds.h"
#include "resources/Pictures.h"
#include "resources/SearchTexts.h"
#include "resources/Texts.h"
#include "resources/WindowTexts.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Rows of the group box, top to bottom.
constexpr int ScreenOrder[FilterFieldCount] = {1009, 1012, 1010, 1054, 1013, 1014, 1015, 1046};
// The order of the template: the buttons first, then Комментарий and the rest.
constexpr int TabOrder[] = {1, 2, 1011, 1046, 1009, 1012, 1010, 1054, 1013, 1014, 1015};

// Pairs a control id with a plain character literal, which lets the table be constexpr;
// registerTips converts it from UTF-8 to QString.
struct Tip
{
    int control;
    const char *text; // null: the field's own tip from the field table
};
// The tips in the order they are registered.
constexpr Tip Tips[] = {
    {1, "Показать записи, содержащие введённые в информационные поля строки"},
    {1011, "Очистить информационные поля от введённой информации"},
    {2, "Закрыть диалоговое окно функции фильтр"},
    {1009, nullptr},
    {1012, nullptr},
    {1010, nullptr},
    {1054, nullptr},
    {1014, nullptr},
    {1046, nullptr},
    {1013, nullptr},
    {1015, nullptr},
};

// Gives the index shared by the field table, m_fields and m_edits, or -1 for an id that is not a
// field, such as a button's. makeFields and registerTips use the result unchecked, so the ids in
// ScreenOrder and those with a null tip must be in the field table.
int tableIndex(int control)
{
    for (int i = 0; i < FilterFieldCount; ++i)
        if (FilterFieldTable[size_t(i)].control == control)
            return i;
    return -1;
}

} // namespace

CFdlg::CFdlg(FilterFields &fields, ProgramSession &session, QWidget *parent)
    : QDialog(parent, DialogWindowFlags)
    , m_fields(fields)
    , m_session(session)
{
    setObjectName(QStringLiteral("filterDialog"));
    setWindowTitle(SearchTexts::FilterCaption);
    setModal(true);

    makePicture();
    QGroupBox *group = makeFields();
    QHBoxLayout *buttons = makeButtons();
    const int margin = DialogUnits::toPixelsX(this, 6);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(margin, DialogUnits::toPixelsY(this, 4), margin, margin);
    body->setSpacing(DialogUnits::toPixelsY(this, 6));
    body->addWidget(group);
    body->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_picture);
    layout->addLayout(body);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    QWidget *previous = nullptr;
    for (const int control : TabOrder) {
        // The cast to QWidget gives the button branches and the combo box branch a common type,
        // which the conditional operator requires.
        QWidget *w = control == ShowButton    ? m_show
                     : control == CloseButton ? m_close
                     : control == ClearButton ? static_cast<QWidget *>(m_clear)
                                              : field(control);
        // Each call links one pair, so the chain grows from the first entry, which has no
        // predecessor.
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }

    connect(m_show, &QPushButton::clicked, this, &CFdlg::onShow);
    connect(m_clear, &QPushButton::clicked, this, &CFdlg::onClear);
    connect(m_close, &QPushButton::clicked, this, &CFdlg::reject);
    // F1 here opens the filter's help topic, as it does in the main window.
    auto *help = new QAction(this);
    help->setShortcut(QKeySequence(Qt::Key_F1));
    connect(help, &QAction::triggered, this, [this] { HelpViewer::showTopic(m_session.helpContext()); });
    addAction(help);

    // The dialog's initialisation: the fields show the filter texts.
    UpdateData(false);
    m_session.setHelpContext(101);
    m_tooltip.Create(this, true);
    // Comes after makeFields and makeButtons because it looks up the widgets they create.
    registerTips();
}

// The heading picture across the whole width of the dialog; its height follows the
// picture's own proportions, so nothing in it is stretched.
void CFdlg::makePicture()
{
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("filterPicture"));
    // What the picture says, for those who cannot see it.
    m_picture->setAccessibleName(WindowTexts::FilterHeading);
    m_picture->setAccessibleDescription(WindowTexts::FilterInstructions);
    setAccessibleDescription(WindowTexts::FilterInstructions);
    const int pictureWidth = DialogUnits::toPixelsX(this, 239);
    const QSize drawn = Pictures::bitmapSize(145);
    // Adding half the divisor rounds to the nearest pixel. With a width of 400 and a picture of
    // 300 x 71, (28400 + 150) / 300 gives 95, where plain division would give 94. An empty size
    // would mean dividing by zero, so a fixed height in dialog units is used instead.
    const int pictureHeight = drawn.isEmpty() ? DialogUnits::toPixelsY(this, 67)
                                              : (pictureWidth * drawn.height() + drawn.width() / 2) / drawn.width();
    m_picture->setFixedSize(pictureWidth, pictureHeight);
    if (!drawn.isEmpty()) {
        // Drawn at least as large as needed, then brought to the exact size.
        const qreal dpr = devicePixelRatioF();
        // The pixmap is made in device pixels: a label of 400 x 95 at a ratio of 2 needs 800 x
        // 190.
        QPixmap header =
            Pictures::bitmap(145, dpr * pictureWidth / drawn.width())
                .scaled(QSize(pictureWidth, pictureHeight) * dpr, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Tells Qt that the pixels are already device pixels; without it the picture would be laid
        // out at 800 x 190 and cut off by the label.
        header.setDevicePixelRatio(dpr);
        m_picture->setPixmap(header);
    }
}

// The eight fields in the screen's order, each with its label.
QGroupBox *CFdlg::makeFields()
{
    auto *group = new QGroupBox(SearchTexts::FilterGroup, this);
    group->setObjectName(QStringLiteral("filterGroup"));
    auto *form = new QFormLayout(group);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    const int fieldWidth = DialogUnits::toPixelsX(this, 138);
    for (const int control : ScreenOrder) {
        const int i = tableIndex(control);
        const FilterField &f = FilterFieldTable[size_t(i)];
        auto *edit = new CMyEdit(group);
        edit->setObjectName(
            QStringLiteral("filter%1").arg(QLatin1String(DirectoryStore::columnName(DirectoryStore::Field(f.field)))));
        ControlId::set(edit, control);
        edit->setFixedWidth(fieldWidth);
        // Stored by table index, not by screen row, because UpdateData pairs m_edits with m_fields
        // position by position.
        m_edits[size_t(i)] = edit;
        auto *label = new QLabel(QString::fromUtf8(f.label), group);
        label->setBuddy(edit);
        form->addRow(label, edit);
        // textEdited reports only the user's own edits, not setText from code, so writing a
        // cleaned text back does not start the handler again. The index is captured by value, as i
        // ends with each pass of the loop.
        connect(edit->lineEdit(), &QLineEdit::textEdited, this, [this, i] { onFieldEdited(i); });
    }

    return group;
}

// The returned layout has no parent yet; the constructor adds it to the body, which takes
// ownership.
QHBoxLayout *CFdlg::makeButtons()
{
    m_show = new QPushButton(SearchTexts::FilterShow, this);
    m_show->setObjectName(QStringLiteral("showButton"));
    ControlId::set(m_show, ShowButton);
    m_show->setDefault(true);
    m_clear = new QPushButton(SearchTexts::FilterClear, this);
    m_clear->setObjectName(QStringLiteral("clearButton"));
    ControlId::set(m_clear, ClearButton);
    m_close = new QPushButton(Texts::CloseButton, this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    ControlId::set(m_close, CloseButton);
    const int buttonWidth = DialogUnits::toPixelsX(this, 50);
    for (QPushButton *b : {m_show, m_clear, m_close})
        b->setMinimumWidth(buttonWidth);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_show);
    buttons->addWidget(m_clear);
    buttons->addStretch();
    buttons->addWidget(m_close);

    return buttons;
}

CFdlg::~CFdlg() = default;

CMyEdit *CFdlg::field(int control) const
{
    const int i = tableIndex(control);
    return i >= 0 ? m_edits[size_t(i)] : nullptr;
}

// Reading overwrites all the filter texts, writing leaves the array as it is. Both need the fields
// made by makeFields.
void CFdlg::UpdateData(bool read)
{
    for (int i = 0; i < FilterFieldCount; ++i) {
        if (read)
            m_fields[size_t(i)] = m_edits[size_t(i)]->currentText();
        else
            m_edits[size_t(i)]->setTextIfDifferent(m_fields[size_t(i)]);
    }
}

// Answers true for this one id and false for others, without touching the filter.
bool CFdlg::OnCommand(int id)
{
    return id == Cmd::QuickSearchEnter;
}

void CFdlg::registerTips()
{
    for (const Tip &tip : Tips) {
        QWidget *control = tip.control == ShowButton    ? m_show
                           : tip.control == CloseButton ? m_close
                           : tip.control == ClearButton ? static_cast<QWidget *>(m_clear)
                                                        : field(tip.control);
        // A null text falls back to the tip in the field table, so only the buttons carry their
        // wording in Tips.
        const char *text = tip.text ? tip.text : FilterFieldTable[size_t(tableIndex(tip.control))].tip;
        registerTip(control, QString::fromUtf8(text));
    }
}

void CFdlg::registerTip(QWidget *control, const QString &text)
{
    m_tooltip.AddTool(control, text);
}

// All the fields are read, but only the edited one goes through the cleaning rule. The controls
// are written back only when the rule returns true, so ordinary typing leaves them undisturbed.
void CFdlg::onFieldEdited(int index)
{
    UpdateData(true);
    if (ApplyCleaningRule(m_fields[size_t(index)]))
        UpdateData(false);
}

void CFdlg::onShow()
{
    // The texts must be in m_fields before the command goes out, as the command itself carries
    // only an id.
    UpdateData(true);
    QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (auto *target = dynamic_cast<CommandTarget *>(owner))
        target->OnCommand(Cmd::FilterShow);
    else if (CommandTarget *view = ControlId::targetFor(parentWidget()))
        view->OnCommand(Cmd::FilterShow);

    const QString &name = m_fields[0];
    if (name.isEmpty())
        return;
    // At its place in the sorted list, also when it is there already.
    CMyEdit *edit = m_edits[0];
    int at = 0;
    // Stops at the first entry that sorts after the name, ignoring case. For "ivanov" in the list
    // Ivanov, Petrov the first comparison gives 0 and moves on, the second stops, and the name
    // goes in at index 1.
    while (at < edit->count() && edit->itemText(at).compare(name, Qt::CaseInsensitive) <= 0)
        ++at;
    // Inserting into an empty combo box makes the new item current and can replace the text in the
    // field, so the text is saved first and put back afterwards.
    const QString shown = edit->currentText();
    edit->insertItem(at, name);
    edit->setTextIfDifferent(shown);
}

void CFdlg::onClear()
{
    // Works on the texts as last read, not on the controls.
    for (int i = 0; i < FilterFieldCount; ++i) {
        QString &text = m_fields[size_t(i)];
        // Only trailing spaces go: "Ivanov" with two spaces after it shrinks from 8 characters to
        // 6, while leading spaces stay. A text of nothing but spaces becomes empty and is not
        // added to the list.
        qsizetype end = text.size();
        while (end > 0 && text[end - 1] == QLatin1Char(' '))
            --end;
        text.truncate(end);
        if (text.isEmpty())
            continue;
        CMyEdit *edit = m_edits[size_t(i)];
        // The whole text is compared with regard to case, so "Ivanov" and "ivanov" are separate
        // entries, but the same text is not added twice here.
        if (edit->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
            edit->insertItem(edit->count(), text);
        text.clear();
    }
    // Has to follow the loop, since an insertion may have put text into a field. No command is
    // sent, so the owner is not asked to refill anything until the show button is pressed.
    UpdateData(false);
}

// Closing by Esc or the close box also arrives here through QDialog, so the help context is
// changed on those ways out as well.
void CFdlg::reject()
{
    m_session.setHelpContext(100);
    QDialog::reject();
}

void CFdlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The result is used without a null check: id 1009 must stay in the field table.
    field(1009)->setFocus();
}
