#include "CvantorZARNEDoc.h"

CvantorZARNEDoc::CvantorZARNEDoc(QObject *parent) : QObject(parent) {}

void CvantorZARNEDoc::SetTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged(title);
}
