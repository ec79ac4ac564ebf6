#pragma once

#include <QHeaderView>

class CGridCtrl;

// Header sections: row 0 along the top, column 0 down the left. Painted flat by the
// grid; the column-0 sections report clicks to the owner instead of selecting.
class GridHeader : public QHeaderView
{
public:
    GridHeader(Qt::Orientation orientation, CGridCtrl *grid);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    CGridCtrl *m_grid;
    int m_pressedRow = -1;
};
