#pragma once

#include <QObject>
#include <memory>

class QLockFile;
class QLocalServer;
class QWidget;

// One running copy per user: a lock file named after the program's mutex name in
// the user's runtime folder, and a local socket of the same name on which the
// running copy answers "UWM_ARE_YOU_ME" with the same token and comes to the front.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock. False when another copy runs (or the lock exists but cannot
    // be opened); the running copy has then been asked to come to the front.
    bool acquire();
    // The window raised when another copy asks.
    void setMainWindow(QWidget *window);

    static QString lockFilePath();
    static QString serverName();
    // Asks a running copy to come to the front; true when one answered in time.
    static bool signalRunningCopy(int timeoutMs = 200);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void answer();
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    QWidget *m_window = nullptr;
    // What a minimised window comes back as: maximised stays maximised.
    Qt::WindowStates m_restoreState;
};
