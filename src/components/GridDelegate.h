#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

class CGridCtrl;

// Paints the data cells straight from the store and runs the in-place editor.
class GridDelegate : public QStyledItemDelegate
{
public:
    explicit GridDelegate(CGridCtrl *grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    // Cell texts laid out once, fitted to their column's width: a directory
    // repeats its faculties, departments, posts and degrees on every screen, and
    // laying a text out costs more than drawing it.
    const QStaticText &laidOut(QByteArrayView utf8, int width, const QFont &font) const;

    // The colours every cell takes from the palette, worked out once per palette.
    struct Colours
    {
        qint64 palette = -1;
        QColor base, alternate, line, text, highlight;
    };
    const Colours &colours(const QPalette &pal) const;

    CGridCtrl *m_grid;
    mutable QHash<QByteArray, QStaticText> m_laidOut;
    mutable QFont m_laidOutFont;
    mutable QByteArray m_key; // the look-up key, its room kept from cell to cell
    mutable Colours m_colours;
};
