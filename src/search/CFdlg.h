#pragma once

#include "RecordFilter.h"
#include "components/CPPToolTip.h"
#include "platform/CommandTarget.h"

#include <QDialog>
#include <array>

class QGroupBox;
class QHBoxLayout;
class ProgramSession;

class CMyEdit;
class QLabel;
class QPushButton;

// The filter dialog "отбор записей при помощи фильтра": modal; eight fields whose
// texts select the records that contain all of them. "Показать" asks the owner
// (command 32816) to refill the grid and leaves the dialog open, so the user can
// refine and show again. The field texts are the view's and outlive the dialog;
// the lists of the fields live only while it is open.
class CFdlg : public QDialog, public CommandTarget
{
    Q_OBJECT
public:
    enum Control { ShowButton = 1, CloseButton = 2, ClearButton = 1011 };

    CFdlg(FilterFields &fields, ProgramSession &session, QWidget *parent);
    ~CFdlg() override;

    // Data exchange: read the fields into the filter texts, or write them back.
    void UpdateData(bool read);

    // Enter in a field reaches the dialog as command 1026, which it leaves alone.
    bool OnCommand(int id) override;

    // The field of a control id (1009 ...), or null.
    CMyEdit *field(int control) const;
    QPushButton *showButton() const { return m_show; }
    QPushButton *clearButton() const { return m_clear; }
    QPushButton *closeButton() const { return m_close; }
    QLabel *picture() const { return m_picture; }
    CPPToolTip &tooltip() { return m_tooltip; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void makePicture();
    QGroupBox *makeFields();
    QHBoxLayout *makeButtons();
    void registerTips();
    void registerTip(QWidget *control, const QString &text);
    void onFieldEdited(int index);
    void onShow();
    void onClear();

    FilterFields &m_fields;
    ProgramSession &m_session;
    CPPToolTip m_tooltip{this};
    std::array<CMyEdit *, FilterFieldCount> m_edits{}; // in the order of the field table
    QLabel *m_picture;
    QPushButton *m_show;
    QPushButton *m_clear;
    QPushButton *m_close;
};
