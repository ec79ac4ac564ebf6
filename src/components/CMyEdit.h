#pragma once

#include <QComboBox>

// The quick-search box and the fields of the filter dialog: an editable combo box
// that refuses the apostrophe key and reports Enter to its parent as command 1026
// (the key then goes on as usual, so a dialog's default button still answers it).
//
// The list part is a history the owner fills; it never completes what is typed and
// never picks an item by itself when the editing ends, so that only the user's own
// choice of an item counts as one (activated()).
class CMyEdit : public QComboBox
{
    Q_OBJECT
public:
    explicit CMyEdit(QWidget *parent = nullptr);

    // Shows text unless it is shown already, so the caret stays where it is while
    // the text does not change.
    void setTextIfDifferent(const QString &text);
    // Esc empties the text as the user would by deleting it (the quick-search box);
    // otherwise Esc goes on to the dialog, which closes.
    void setClearOnEscape(bool on) { m_clearOnEscape = on; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_clearOnEscape = false;
};
