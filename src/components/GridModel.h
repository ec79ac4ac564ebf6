#pragma once

#include "GridRowSource.h"
#include "GridStore.h"

#include <QAbstractTableModel>
#include <vector>

class CGridCtrl;

// The Qt model over the store: grid row r, column c is model row r - 1, column c - 1;
// row 0 and column 0 of the grid are the header sections.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit GridModel(CGridCtrl *grid);

    GridStore store;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Shape changes with the signals the views need, and nothing per cell.
    void setGridRowCount(int rows);
    void setGridColumnCount(int columns);
    void removeGridRow(int row);
    void insertGridRow(int row);
    void reorderRows(int first, const std::vector<int> &order);
    void replaceRows(const GridRowSource &source);

    // The model row from which the rows that came or went with the last
    // replacement begin, the rows above it being repainted as they changed; 0 or
    // less when the next layout must repaint everything. Taken once, by the layout.
    int takeLayoutFrom();

private:
    static constexpr int NoLayoutFrom = -1;
    struct RowSpan
    {
        int first;
        int last;
    };
    // The model rows on screen, first > last when none.
    RowSpan shownRows() const;
    // Whether the model row keeps every cell when the table's row replaces it.
    bool rowStays(int modelRow, const GridTable &table, int tableRow) const;
    // Any change but a replacement lays out and repaints the whole grid.
    void wholeLayout();

    CGridCtrl *m_grid;
    int m_layoutFrom = NoLayoutFrom;
};
