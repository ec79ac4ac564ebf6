#pragma once

#include "StoreAccess.h"
#include "app/CMainFrame.h"
#include "components/CGridCtrl.h"
#include "core/CvantorZARNEDoc.h"
#include "core/ProgramSession.h"
#include "view/CvantorZARNEView.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <memory>

// The program's main window made as the program makes it and owned by a test: its
// session, its document and the frame, taken down in the reverse order.
class OwnedMainWindow
{
public:
    OwnedMainWindow(const OwnedMainWindow &) = delete;
    OwnedMainWindow &operator=(const OwnedMainWindow &) = delete;
    ~OwnedMainWindow()
    {
        delete m_frame;
        m_doc.reset();
        m_session.reset();
    }

    ProgramSession &session() const { return *m_session; }
    CMainFrame *frame() const { return m_frame; }
    CvantorZARNEView *view() const { return m_frame->view(); }
    CGridCtrl &grid() const { return view()->grid(); }
    QString statusLine() const { return m_frame->statusLine(); }

    // Whether the menu and the command bar offer the command now.
    bool enabled(int id) const
    {
        QAction *a = m_frame->action(id);
        return !a || a->isEnabled();
    }

    // A click on a cell as the user makes it.
    void click(int row, int col, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton)
    {
        CGridCtrl &g = grid();
        g.ScrollToCell(row, qMax(col, 2));
        QCoreApplication::processEvents();
        const QRect r = g.CellRect(row, col);
        QTest::mouseClick(g.CellWidget(row, col), button, mods, r.center());
    }
    // Opens the cell's in-place editor with F2, as the user does; null when it does not open.
    QLineEdit *openEditor(int row, int col)
    {
        click(row, col);
        CGridCtrl &g = grid();
        QTest::keyClick(g.viewport(), Qt::Key_F2);
        if (!g.IsCellBeingEdited(row, col))
            return nullptr;
        return editor();
    }
    // The in-place editor of the current cell, null when none is open.
    QLineEdit *editor() const { return qobject_cast<QLineEdit *>(grid().indexWidget(grid().currentIndex())); }

protected:
    OwnedMainWindow() = default;
    // The session, the document (on a server when `serverUri` is given) and the
    // frame with its view at 1280 x 800, not yet shown.
    void createParts(const QString &serverUri = QString())
    {
        m_session = std::make_unique<ProgramSession>();
        m_doc =
            serverUri.isEmpty() ? std::make_unique<CvantorZARNEDoc>() : std::make_unique<CvantorZARNEDoc>(serverUri);
        m_frame = new CMainFrame(*m_session, m_doc.get());
        m_frame->resize(1280, 800);
        m_frame->createView();
    }

    std::unique_ptr<ProgramSession> m_session;
    std::unique_ptr<CvantorZARNEDoc> m_doc;
    CMainFrame *m_frame = nullptr;
};
