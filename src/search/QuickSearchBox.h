#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class ProgramSession;
class QWidget;
class ViewAccess;

// The quick-search box: narrowing the grid to the names that begin with the typed
// text, its history, and the clipboard commands while it has the focus.
class QuickSearchBox : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxLength = 45;

    QuickSearchBox(ProgramSession &session, ViewAccess &view, QObject *parent);

    // The records whose name begins with text (all for an empty text) replace the
    // grid. Does nothing until the database is ready.
    void QuickSearch(const QString &text);
    // Reads the box into the search text; a text over the limit is reported, and
    // still used. False when it was over the limit.
    bool ReadSearchText();
    // The text of the last quick search from the box, until a show-all takes it
    // into the history.
    QString searchText() const { return m_searchText; }
    // Adds a text to the history unless it is empty or there already.
    void AddToHistory(const QString &text);
    // Enter in the box: the search, and its text into the history.
    void onEnter();
    // A show-all has loaded every record: the searched text goes into the history
    // and the box is emptied.
    void onAllShown();
    // The view is being taken down: focus changes mean nothing any more.
    void onViewClosing() { m_viewClosing = true; }

private:
    void onFocusChanged(QWidget *old, QWidget *now);
    // The clipboard commands while the box has the focus, and after it lost it.
    void boxFocusChanged(bool focused);
    bool isInBox(const QWidget *w) const;
    void onEdited();
    void onPicked(int index);

    ProgramSession &m_session;
    ViewAccess &m_view;
    bool m_viewClosing = false;
    QString m_searchText;
    // The box and its list window, kept here: focus changes are reported also while
    // the view is being taken down.
    QPointer<QWidget> m_box;
    QPointer<QWidget> m_boxList;
};
