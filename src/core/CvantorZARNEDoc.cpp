#include "CvantorZARNEDoc.h"

#include "platform/Profile.h"

CvantorZARNEDoc::CvantorZARNEDoc(QObject *parent) : QObject(parent)
{
    // Where the directory lives is read once, at start-up: a server when the
    // settings name one, the file otherwise.
    m_set.setServer(Profile::databaseServer());
}

void CvantorZARNEDoc::SetTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged(title);
}
