// Selection, navigation, blank rows, the count refresh and the sort order of the
// main view.
#include "CvantorZARNEView.h"

#include "components/CMyEdit.h"
#include "core/ProgramSession.h"
#include "data/SqlFunctions.h"
#include "platform/ClipboardText.h"
#include "platform/Cp1251.h"
#include "platform/Utf8.h"
#include "resources/CommandIds.h"
#include "resources/Texts.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMenu>

namespace {
// The mask leaves nonzero only while Ctrl is among the held modifiers, and other keys held with it
// do not matter. The state is read at the moment of the call.
bool ctrlHeld()
{
    return QApplication::keyboardModifiers() & Qt::ControlModifier;
}

} // namespace

// Lower case as the ANSI code page has it, trailing spaces gone, then the code
// page's bytes.
QByteArray CvantorZARNEView::SortKey(QByteArrayView utf8)
{
    // Only the plain space is cut, and before decoding, so `end` also bounds the decoder below. A
    // text of nothing but spaces gives an empty key, equal to that of an empty text.
    qsizetype end = utf8.size();
    while (end > 0 && utf8[end - 1] == ' ')
        --end;
    QByteArray key;
    key.reserve(end);
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *e = p + end;
    while (p < e) {
        // Folding comes before encoding, so texts differing only in case share a key. A character
        // with no byte in the code page counts as '?', so two texts that differ only in such
        // characters compare equal.
        const int b = Cp1251::encodeChar(char16_t(SqlFunctions::fold(Utf8::next(p, e))));
        key.append(char(b < 0 ? '?' : b));
    }
    return key;
}

QByteArray CvantorZARNEView::SortKey(const QString &text)
{
    // The temporary UTF-8 bytes live until the whole return expression is done, so the view over
    // them stays valid during the call.
    return SortKey(QByteArrayView(text.toUtf8()));
}

// Gives -1, 0 or 1, and 0 only for identical keys. An empty key comes before any other.
int CvantorZARNEView::CompareSortKeys(const QByteArray &ka, const QByteArray &kb)
{
    if (ka == kb)
        return 0;
    if (ka.isEmpty())
        return -1;
    if (kb.isEmpty())
        return 1;
    // Bytes compared as signed values, so the code page's letters (0x80 and up)
    // come before digits and Latin letters. A text that begins another comes
    // first, which keeps the order strict.
    const qsizetype n = qMin(ka.size(), kb.size());
    for (qsizetype i = 0; i < n; ++i) {
        // For example the byte 0xC0 becomes -64 while '0' is 48, so the code page letter goes
        // first. Plain `char` would leave this to the platform.
        const auto x = static_cast<signed char>(ka[i]);
        const auto y = static_cast<signed char>(kb[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return ka.size() < kb.size() ? -1 : 1;
}

int CvantorZARNEView::CompareTexts(const QString &a, const QString &b)
{
    return CompareSortKeys(SortKey(a), SortKey(b));
}

// Makes a row's key on its first use and keeps it, so a sort does not convert the same text at
// each comparison. A kept key is returned without another look at the cell: the marks in
// m_sortKeyMade must be reset before the column, the texts or the row numbers change. `row` must
// lie within both vectors.
const QByteArray &CvantorZARNEView::sortKeyOf(int row)
{
    if (!m_sortKeyMade[size_t(row)]) {
        m_sortKeys[size_t(row)] = SortKey(m_grid.CellUtf8(row, m_sortKeyColumn));
        m_sortKeyMade[size_t(row)] = true;
    }
    return m_sortKeys[size_t(row)];
}

// Updates the labels, then rebuilds the command states from nothing. Clearing also turns off the
// states SelectionUpdate sets, such as Cut, Copy and the row moves, and this method does not set
// them again itself.
void CvantorZARNEView::CountRefresh()
{
    auto &st = m_session;
    updateCountLabels();

    auto &flags = st.commandStates;
    // The flags are worked out afresh, and the commands follow once.
    const CommandStates::Batch batch(flags);
    // The signal goes out between the clearing and the settings below, so what a listener sets
    // survives unless one of those settings names the same state.
    flags.clearAll();
    emit countsRefreshed();
    if (m_shownRecordCount > 0) {
        flags.set(CommandStates::Print, true);
        flags.set(CommandStates::PrintPreview, true);
        flags.set(CommandStates::Find, true);
        flags.set(CommandStates::Export, true);
    }
    // A table over the record limit shows nothing and takes no new records either.
    if (!m_overLimit && st.totalRecordCount() >= 0 && st.totalRecordCount() <= 32766) {
        // An empty table still takes new records, but has nothing to filter or search. A negative
        // total, meaning no database link, fails the range test and goes to the other branch.
        flags.set(CommandStates::AddRows, true);
        flags.set(CommandStates::Filter, st.totalRecordCount() > 0);
        m_quickSearch->setEnabled(st.totalRecordCount() > 0);
    } else {
        m_quickSearch->setEnabled(false);
    }
}

// Touches the labels and their layout but no command state, so it can run after a small change
// without disturbing the commands. A negative total is shown as a missing link, not as a number.
void CvantorZARNEView::updateCountLabels()
{
    auto &st = m_session;
    if (st.totalRecordCount() < 0)
        m_countLabel->setText(Texts::NoDatabaseLink);
    else
        m_countLabel->setText(Texts::RecordsShown.arg(m_shownRecordCount).arg(st.totalRecordCount()));

    if (st.blankRowCount() > 0) {
        m_blankCounter->setText(QStringLiteral("пустых строк: %1").arg(st.blankRowCount()));
        setBlankCounterShown(true);
    } else {
        setBlankCounterShown(false);
    }
    // Laid out last, once the new texts and the counter's visibility are known.
    layoutStrip();
}

void CvantorZARNEView::setBlankCounterShown(bool shown)
{
    m_blankCounter->setVisible(shown);
    if (shown)
        m_tooltip.AddTool(m_blankCounter, Texts::BlankCounterTip);
    else
        m_tooltip.RemoveTool(m_blankCounter);
}

// A blank row is told by its colour, which its cells keep until it is stored.
bool CvantorZARNEView::isBlankRow(int row) const
{
    // Column 1 stands for the whole row here, so whatever recolours that cell also changes what
    // the row is taken for.
    return m_grid.CellBackground(row, 1) == BlankRowColour();
}

void CvantorZARNEView::makeRecordRow(int row)
{
    if (!isBlankRow(row))
        return;
    // Only cells with the blank colour are reset, so a cell given another background keeps it.
    // Once column 1 is reset, isBlankRow answers false for this row.
    for (int c = 0; c < m_grid.ColumnCount(); ++c)
        if (m_grid.CellBackground(row, c) == BlankRowColour())
            m_grid.SetCellBackground(row, c, QColor());
}

bool CvantorZARNEView::IsRowSelected(int row) const
{
    for (int c = 1; c < m_grid.ColumnCount(); ++c)
        if (m_grid.IsCellSelected(row, c))
            return true;
    return false;
}

// The range test matters to the callers: an empty loop would otherwise report a row outside the
// grid as selected. Column 0, the row header, is not looked at.
bool CvantorZARNEView::IsRowFullySelected(int row) const
{
    if (row < 1 || row >= m_grid.RowCount())
        return false;
    for (int c = 1; c < m_grid.ColumnCount(); ++c)
        if (!m_grid.IsCellSelected(row, c))
            return false;
    return true;
}

int CvantorZARNEView::firstSelectedRow() const
{
    // An invalid cell starts the search from the beginning. The result is -1 with nothing
    // selected.
    const CCellID first = m_grid.NextSelectedCell(CCellID());
    return first.IsValid() ? first.row : -1;
}

int CvantorZARNEView::SelectedRowCount() const
{
    int rows = 0;
    int lastRow = -1;
    // A row is counted when the row number changes, which needs the selected cells of one row to
    // come together in the walk. Cells of the heading row 0 are left out.
    for (CCellID c = m_grid.NextSelectedCell(CCellID()); c.IsValid(); c = m_grid.NextSelectedCell(c))
        if (c.row != lastRow && c.row >= 1) {
            ++rows;
            lastRow = c.row;
        }
    return rows;
}

// One walk over the selection gathers the number of rows `n`, the first of them `r`, and the data
// cells from column 2 on. The command states and the status line both come from these three.
void CvantorZARNEView::SelectionUpdate()
{
    int n = 0;
    int cells = 0;
    int r = -1;
    int lastRow = -1;
    for (CCellID c = m_grid.NextSelectedCell(CCellID()); c.IsValid(); c = m_grid.NextSelectedCell(c)) {
        if (c.row < 1)
            continue;
        if (r < 0)
            r = c.row;
        if (c.row != lastRow) {
            ++n;
            lastRow = c.row;
        }
        if (c.col >= 2)
            ++cells;
    }

    auto &flags = m_session.commandStates;
    const int rows = m_grid.RowCount();
    if (rows > 2) {
        // Moving needs exactly one selected row. With 5 grid rows and r = 1, first and previous go
        // off while next and last stay on; with r = 4 it is the reverse.
        const bool one = n == 1;
        const bool notFirst = one && r != 1;
        const bool notLast = one && r != rows - 1;
        flags.set(CommandStates::FirstRow, notFirst);
        flags.set(CommandStates::PrevRow, notFirst);
        flags.set(CommandStates::NextRow, notLast);
        flags.set(CommandStates::LastRow, notLast);
    }
    flags.set(CommandStates::Cut, n > 0);
    flags.set(CommandStates::Copy, n > 0);
    flags.set(CommandStates::DeleteRows, n > 0);
    flags.set(CommandStates::Paste, n > 0 && ClipboardText::available());

    if (n == 0)
        SetStatusLine(QStringLiteral("Выделение снято"));
    else if (n == 1 && cells == m_grid.ColumnCount() - 2)
        SetStatusLine(QStringLiteral("Выделена строка номер %1").arg(r));
    else if (n == 1)
        SetStatusLine(QStringLiteral("Выделено ячеек: %1 (в строке номер %2)").arg(cells).arg(r));
    else {
        // Russian grammar: 21 takes the singular form, since 21 % 10 is 1 and 21 % 100 is 21,
        // while 11 and 111 take the plural.
        const bool singular = n % 10 == 1 && n % 100 != 11;
        SetStatusLine(QStringLiteral("Выделено ячеек: %1 (в %2 %3)")
                          .arg(cells)
                          .arg(n)
                          .arg(singular ? QStringLiteral("строке") : QStringLiteral("строках")));
    }
}

void CvantorZARNEView::SelectRowCells(int row, bool add, bool moveFocus)
{
    if (row < 0 || row >= m_grid.RowCount())
        return;
    if (!add)
        m_grid.ClearSelection();
    // The focus keeps its column while it changes row. With no focus, or with its cell being
    // edited, it goes to column 2.
    if (moveFocus) {
        const CCellID focus = m_grid.GetFocusCell();
        if (focus.IsValid() && !m_grid.IsCellBeingEdited(focus.row, focus.col))
            m_grid.MoveFocusTo(row, focus.col);
        else
            m_grid.MoveFocusTo(row, 2);
        // Read back from the grid, so the view scrolls to where the focus really ended up.
        const CCellID now = m_grid.GetFocusCell();
        m_grid.ScrollToCell(now.row, now.col);
    }
    for (int c = 1; c < m_grid.ColumnCount(); ++c)
        m_grid.SetCellSelected(row, c, true);
    m_grid.Refresh();
}

// Does not check `row` itself; the callers here ask IsRowFullySelected first, which is false
// outside the grid.
void CvantorZARNEView::DeselectRowCells(int row)
{
    for (int c = 0; c < m_grid.ColumnCount(); ++c)
        if (m_grid.IsCellSelected(row, c))
            m_grid.SetCellSelected(row, c, false);
    m_grid.Refresh();
}

void CvantorZARNEView::onGridClick(int row, int col)
{
    if (col != 0 || row < 1 || row >= m_grid.RowCount())
        return;
    if (IsRowFullySelected(row)) {
        // Taken before the row is deselected and put back after, so the focus ends where it was.
        const CCellID focus = m_grid.GetFocusCell();
        DeselectRowCells(row);
        if (focus.IsValid())
            m_grid.MoveFocusTo(focus.row, focus.col);
    } else {
        // SelectRowCells keeps the focus column, so going to column 2 first makes a header click
        // end there whatever column had the focus.
        m_grid.MoveFocusTo(row, 2);
        SelectRowCells(row, ctrlHeld(), true);
    }
}

void CvantorZARNEView::onGridRightClick(int row, int col)
{
    // Kept for toggleContextRow, which runs later from the menu and is not given the row.
    m_contextRow = row;
    if (row >= 1) {
        // A user who may only read the directory deletes nothing.
        m_deleteRowAction->setEnabled(m_session.commandStates.editingAllowed());
        m_selectRowAction->setEnabled(true);
        const bool full = IsRowFullySelected(row);
        if (SelectedRowCount() > 0 && ctrlHeld())
            m_selectRowAction->setText(full ? QStringLiteral("Отнять от выделения")
                                            : QStringLiteral("Добавить строку к выделению"));
        else
            // The first letter of "Cнять" is a Latin C, as the program has always shown it.
            m_selectRowAction->setText(full ? QStringLiteral("Cнять выделение строки") : Texts::SelectRowItem);
        // Data columns are numbered from 1 for the user, so grid column 2 is shown as 1. Column 1
        // has no such number and clears the line.
        if (col >= 2)
            SetStatusLine(QStringLiteral("Строка: %1 Колонка: %2").arg(row).arg(col - 1));
        else if (col == 0)
            SetStatusLine(QStringLiteral("Строка: %1 Колонка: 0").arg(row));
        else
            SetStatusLine(QString());
    } else {
        m_selectRowAction->setEnabled(false);
        m_deleteRowAction->setEnabled(false);
    }
    // At the pointer, right-aligned to it.
    const QPoint at = QCursor::pos();
    // The size hint is asked after the item texts are set, since they decide the width. With the
    // pointer at x = 500 and a width of 180, the menu's left edge is at 320.
    m_contextMenu->popup(at - QPoint(m_contextMenu->sizeHint().width(), 0));
}

// Leaves the focus and the scroll position alone, unlike a header click.
void CvantorZARNEView::toggleContextRow()
{
    if (m_contextRow < 1)
        return;
    if (IsRowFullySelected(m_contextRow))
        DeselectRowCells(m_contextRow);
    else
        SelectRowCells(m_contextRow, ctrlHeld(), false);
    SelectionUpdate();
}

void CvantorZARNEView::navigate(int id)
{
    // With nothing selected this is -1, so next gives 0 and previous -2, and neither selects
    // anything. A target past the last row is turned down in SelectRowCells before the selection
    // is cleared.
    const int r = firstSelectedRow();
    int target = -1;
    switch (id) {
    case Cmd::NextRow: target = r + 1; break;
    case Cmd::PrevRow: target = r - 1; break;
    case Cmd::FirstRow: target = 1; break;
    case Cmd::LastRow: target = m_grid.RowCount() - 1; break;
    }
    if (target >= 1)
        SelectRowCells(target, false, true);
    SelectionUpdate();
}

void CvantorZARNEView::selectAll()
{
    // Fewer than two rows means there is only the heading row, and the range below would run
    // backwards.
    if (m_grid.RowCount() < 2)
        return;
    m_grid.SelectRange(CCellRange(1, 2, m_grid.RowCount() - 1, m_grid.ColumnCount() - 1), false);
    SelectionUpdate();
}
