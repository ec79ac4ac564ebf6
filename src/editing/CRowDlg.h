#pragma once

#include <QDialog>

class ProgramSession;

class QLineEdit;
class QPushButton;

// "добавление пустых строк": asks how many blank rows to add. The number must
// leave the grid with at most 100 blank rows.
class CRowDlg : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 149, IDC_ROWS = 1017 };

    explicit CRowDlg(ProgramSession &session, QWidget *parent = nullptr);

    // The number of new rows; 0 until the dialog ends with "добавить".
    int newRowCount = 0;

    QLineEdit *rowsEdit() const { return m_edit; }

public slots:
    void accept() override;

private:
    void refuse(const QString &message);

    ProgramSession &m_session;
    QLineEdit *m_edit = nullptr;
    QPushButton *m_add = nullptr;
};
