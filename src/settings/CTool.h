#pragma once

#include <QDialog>
#include <QPointer>

class ProgramSession;

class CMainTools;
class CUpdlg;
class QTabWidget;

// The settings dialog: the general page and the update page on a tab control.
// Both pages are made when the dialog opens, whichever tab shows first, and go
// when it closes, the update page first.
class CTool : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 146 };
    enum Control { CloseButton = 1, TabControl = 1017 };

    explicit CTool(ProgramSession &session, QWidget *owner = nullptr);
    ~CTool() override;

    // The tab shown when the dialog opens: 0 general, 1 update. Set before exec().
    int firstTab = 0;

    QTabWidget *tabControl() const { return m_tabs; }
    CMainTools *mainPage() const;
    CUpdlg *updatePage() const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void DestroyPages();

    ProgramSession &m_session;
    QTabWidget *m_tabs = nullptr;
    QPointer<CMainTools> m_mainPage;
    QPointer<CUpdlg> m_updatePage;
    bool m_shown = false;
};
