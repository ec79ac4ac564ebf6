#pragma once

#include <QFrame>

class CvantorZARNEView;
class QLabel;
class QPushButton;

// Stands over the empty grid while no directory is open (none was found beside
// the program, the user cancelled the choice, or the file could not be opened)
// and says how to open one, with a button that does.
class NoDirectoryNotice : public QFrame
{
    Q_OBJECT
public:
    explicit NoDirectoryNotice(CvantorZARNEView &view);

    QLabel *title() const { return m_title; }
    QLabel *hint() const { return m_hint; }
    QPushButton *openButton() const { return m_open; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onLoaded(int count);
    void place();

    CvantorZARNEView &m_view;
    QLabel *m_title;
    QLabel *m_hint;
    QPushButton *m_open;
};
