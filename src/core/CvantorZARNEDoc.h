#pragma once

#include "data/DirectoryStore.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

// The one document: owns the directory's store, chosen when the document is made
// (before any window exists) from the settings: a server when they name one, the
// database file in the program's folder otherwise; the view may put another in
// its place later (openStore). Its title names the directory in use. The store
// asks the document when its file cannot be opened, and the document asks the
// user.
class CvantorZARNEDoc : public QObject
{
    Q_OBJECT
public:
    // The directory the settings name.
    explicit CvantorZARNEDoc(QObject *parent = nullptr);
    // The directory on the server `serverUri` (empty: the file), whatever the
    // settings say.
    explicit CvantorZARNEDoc(const QString &serverUri, QObject *parent = nullptr);
    ~CvantorZARNEDoc() override;

    DirectoryStore &store() { return *m_store; }
    // The server address the store was made for; empty for the file.
    const QString &serverAddress() const { return m_serverUri; }
    // Lets go of the store in use and makes the one for `serverUri` (empty: the
    // file in the program's folder), not yet connected. Whatever followed the old
    // store must have let go of it first.
    void openStore(const QString &serverUri);
    QString title() const { return m_title; }
    void SetTitle(const QString &title);
    // The window that owns the file-choice dialog.
    void setDialogParent(QWidget *parent) { m_dialogParent = parent; }

signals:
    void titleChanged(const QString &title);

private:
    QString chooseDatabaseFile(const QString &failedFile) const;

    std::unique_ptr<DirectoryStore> m_store;
    QString m_serverUri;
    QPointer<QWidget> m_dialogParent;
    QString m_title;
};
