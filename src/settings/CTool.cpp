/*
 * Puts two pages on a tab widget in a fixed-size dialog and ties their lifetime to its closing.
 * The caller sets firstTab after construction and before exec(), and showEvent() reads it on the
 * first show. Both done() and the destructor call DestroyPages(), so whichever comes first deletes
 * the pages and the other finds null pointers.
 */
#include "CTool.h"

#include "platform/DialogFlags.h"

#include "CMainTools.h"
#include "CUpdlg.h"
#include "core/ProgramSession.h"
#include "platform/CommandTarget.h"
#include "platform/DialogUnits.h"
#include "resources/CommandIds.h"
#include "resources/SettingsTexts.h"
#include "resources/Texts.h"

#include <QAction>

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

CTool::CTool(ProgramSession &session, QWidget *owner) : QDialog(owner, DialogWindowFlags), m_session(session)
{
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(SettingsTexts::Caption);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    ControlId::set(m_tabs, TabControl);
    m_tabs->setMinimumSize(DialogUnits::toPixelsX(this, 188), DialogUnits::toPixelsY(this, 150));
    m_mainPage = new CMainTools(m_session, m_tabs);
    m_updatePage = new CUpdlg(m_session, m_tabs);
    m_tabs->addTab(m_mainPage, SettingsTexts::MainPage);
    m_tabs->addTab(m_updatePage, SettingsTexts::UpdatePage);

    auto *close = new QPushButton(Texts::CloseButton, this);
    close->setObjectName(QStringLiteral("closeButton"));
    ControlId::set(close, CloseButton);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(close);

    // F1 here opens the settings' own help topic, as it does in the main window.
    auto *help = new QAction(this);
    help->setShortcut(QKeySequence(Qt::Key_F1));
    connect(help, &QAction::triggered, this, [this] { m_session.sendCommand(Cmd::Help); });
    addAction(help);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

CTool::~CTool()
{
    DestroyPages();
}

CMainTools *CTool::mainPage() const
{
    return m_mainPage;
}

CUpdlg *CTool::updatePage() const
{
    return m_updatePage;
}

void CTool::showEvent(QShowEvent *event)
{
    if (!m_shown) {
        m_shown = true;
        // Clamped to the tabs that exist: with two tabs, -1 gives 0 and 5 gives 1.
        m_tabs->setCurrentIndex(qBound(0, firstTab, m_tabs->count() - 1));
        m_tabs->tabBar()->setFocus();
    }
    QDialog::showEvent(event);
}

void CTool::done(int result)
{
    // The base call hides the dialog and sets the result; the pages then go before exec() returns,
    // so what their destructors store is in the session by then.
    QDialog::done(result);
    DestroyPages();
}

void CTool::DestroyPages()
{
    // The pointers are QPointers, which turn null on deletion, so a second call deletes nothing.
    delete m_updatePage;
    delete m_mainPage;
}
