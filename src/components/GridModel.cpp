#include "GridModel.h"

#include "CGridCtrl.h"

#include <algorithm>
#include <cstring>
#include <utility>

GridModel::GridModel(CGridCtrl *grid) : QAbstractTableModel(grid), m_grid(grid) {}

int GridModel::rowCount(const QModelIndex &parent) const
{
    // The header row is left out, and a table has no children below a valid index.
    return parent.isValid() ? 0 : std::max(store.rowCount() - 1, 0);
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : std::max(store.columnCount() - 1, 0);
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row() + 1, col = index.column() + 1;
    if (!store.contains(row, col))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole: return store.text(row, col);
    default: return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Column headings come from grid row 0 and row headings from grid column 0: horizontal section
    // 2 reads cell (0, 3).
    const int row = orientation == Qt::Horizontal ? 0 : section + 1;
    const int col = orientation == Qt::Horizontal ? section + 1 : 0;
    if (!store.contains(row, col))
        return {};
    if (role == Qt::DisplayRole)
        return store.text(row, col);
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_grid->IsCellEditable(index.row() + 1, index.column() + 1))
        f |= Qt::ItemIsEditable;
    return f;
}

void GridModel::setGridRowCount(int rows)
{
    wholeLayout();
    rows = std::max(rows, 0);
    const int oldModel = rowCount();
    const int newModel = std::max(rows - 1, 0);
    // Going from 0 to 1 grid rows adds just the header row, so the model stays at 0 rows and
    // signals nothing.
    if (newModel == oldModel || store.columnCount() < 2) {
        const bool reset = newModel != oldModel;
        if (reset)
            beginResetModel();
        store.setRowCount(rows);
        if (reset)
            endResetModel();
    } else if (newModel == 0) {
        beginResetModel();
        store.setRowCount(rows);
        endResetModel();
    } else if (newModel > oldModel) {
        // Growing from 5 to 8 grid rows takes the model from 4 to 7 rows, so rows 4 to 6 are
        // announced; shrinking back announces the same range as removed.
        beginInsertRows(QModelIndex(), oldModel, newModel - 1);
        store.setRowCount(rows);
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), newModel, oldModel - 1);
        store.setRowCount(rows);
        endRemoveRows();
    }
}

void GridModel::setGridColumnCount(int columns)
{
    wholeLayout();
    beginResetModel();
    store.setColumnCount(columns);
    endResetModel();
}

void GridModel::removeGridRow(int row)
{
    wholeLayout();
    // Removing the header row turns grid row 1 into the new header, so the model's content shifts
    // as a whole and a reset is needed.
    if (row < 1) {
        beginResetModel();
        store.removeRow(row);
        endResetModel();
        return;
    }
    beginRemoveRows(QModelIndex(), row - 1, row - 1);
    store.removeRow(row);
    endRemoveRows();
}

void GridModel::insertGridRow(int row)
{
    wholeLayout();
    beginInsertRows(QModelIndex(), row - 1, row - 1);
    store.insertRow(row);
    endInsertRows();
}

void GridModel::replaceRows(const GridRowSource &source)
{
    const int oldModel = rowCount();
    const int newModel = source.rowCount();
    const int columns = columnCount();
    if (columns == 0 || oldModel == 0 || newModel == 0) {
        wholeLayout();
        beginResetModel();
        store.replaceRows(source);
        endResetModel();
        return;
    }
    // Which of the rows on screen keep their cells, found before they are replaced.
    const RowSpan shown = shownRows();
    std::vector<char> stays;
    if (shown.first <= shown.last) {
        const GridTable table = source.table();
        const int kept = std::min(oldModel, newModel);
        for (int r = std::max(shown.first, 0); r <= std::min(shown.last, kept - 1); ++r)
            stays.push_back(rowStays(r, table, source.tableRow(r)) ? 1 : 0);
    }
    // The columns stay, so the views keep their column geometry: only the rows
    // beyond the shorter list come or go, and the rows both lists share change text.
    if (newModel < oldModel) {
        beginRemoveRows(QModelIndex(), newModel, oldModel - 1);
        store.replaceRows(source);
        endRemoveRows();
    } else if (newModel > oldModel) {
        beginInsertRows(QModelIndex(), oldModel, newModel - 1);
        store.replaceRows(source);
        endInsertRows();
    } else {
        store.replaceRows(source);
    }
    const int kept = std::min(oldModel, newModel);
    // Only rows on screen cost a repaint: of those, the ones whose cells stay as
    // they were are left out (a narrower search often keeps the whole screen).
    const auto changed = [&](int first, int last) {
        if (first <= last)
            emit dataChanged(index(first, 0), index(last, columns - 1));
    };
    const int first = std::clamp(shown.first, 0, kept);
    const int last = std::clamp(shown.last, first - 1, kept - 1);
    changed(0, first - 1);
    for (int r = first; r <= last;) {
        if (stays[size_t(r - first)]) {
            ++r;
            continue;
        }
        int end = r;
        while (end + 1 <= last && !stays[size_t(end + 1 - first)])
            ++end;
        changed(r, end);
        r = end + 1;
    }
    changed(last + 1, kept - 1);
    // With rows that came or went the view lays itself out anew and takes no
    // notice of changed rows until then: the layout repaints from the first row on
    // screen that changed, or else from the first row that came or went.
    if (newModel != oldModel) {
        int from = kept;
        for (int r = first; r <= last; ++r) {
            if (!stays[size_t(r - first)]) {
                from = r;
                break;
            }
        }
        m_layoutFrom = m_layoutFrom == NoLayoutFrom ? from : std::min(m_layoutFrom, from);
    }
}

bool GridModel::rowStays(int modelRow, const GridTable &table, int tableRow) const
{
    // The cells a replaced row gets: image 0 in column 0, column 1 read-only, and
    // every text the table's; nothing selected, no colour.
    const int columns = store.columnCount();
    const int row = modelRow + 1;
    for (int c = 0; c < columns; ++c) {
        const GridCell cell = store.cell(row, c);
        if (cell.colour != CLR_DEFAULT || cell.image != (c == 0 ? 0 : -1)
            || cell.state != (c == 1 ? unsigned(GVIS_READONLY) : 0u))
            return false;
        if (c > 0 && store.utf8(row, c) != table.text(tableRow, c))
            return false;
    }
    return true;
}

GridModel::RowSpan GridModel::shownRows() const
{
    // Nothing is on screen while the grid is hidden: every row counts as changed.
    if (!m_grid->isVisible())
        return {0, -1};
    const int first = m_grid->rowAt(0);
    const int last = m_grid->rowAt(m_grid->viewport()->height() - 1);
    // rowAt gives -1 where no row lies. At the bottom edge that means the rows end above it, so
    // the span runs to the last row.
    return {std::max(first, 0), last < 0 ? rowCount() - 1 : last};
}

int GridModel::takeLayoutFrom()
{
    // Reading also clears the value, so a pending row is handed out once.
    return std::exchange(m_layoutFrom, NoLayoutFrom);
}

void GridModel::wholeLayout()
{
    // Row 0 is the smallest start, so a later replaceRows can't narrow this request before it is
    // taken.
    m_layoutFrom = 0;
}

void GridModel::reorderRows(int first, const std::vector<int> &order)
{
    // Both first and order are in grid rows, as the store expects, not in model rows.
    wholeLayout();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    store.reorder(first, order);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
