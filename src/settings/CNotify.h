#pragma once

#include <QDialog>
#include <QString>

class ProgramSession;

class QCheckBox;
class QLabel;

// The reminder: the author's disclaimer, with "больше не показывать" to keep it
// from appearing at the next starts. However it is closed, the box's state goes
// into hideReminder.
class CNotify : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 168 };
    enum Control { CloseButton = 2, DontShowBox = 1007, TextLabel = 1056 };

    explicit CNotify(ProgramSession &session, QWidget *owner = nullptr);
    ~CNotify() override;

    QString text() const { return m_text; }

    void done(int result) override;

private:
    void UpdateData(bool saveAndValidate);

    ProgramSession &m_session;

    QString m_text;
    QLabel *m_label = nullptr;
    QCheckBox *m_dontShow = nullptr;
};
