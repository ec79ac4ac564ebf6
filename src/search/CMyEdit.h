#pragma once

#include <QComboBox>

// The quick-search box (and the filter fields): a combo box that refuses the
// apostrophe key and reports Enter to its parent as command 1026.
class CMyEdit : public QComboBox
{
    Q_OBJECT
public:
    explicit CMyEdit(QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool filterKey(QKeyEvent *event);
};
