#pragma once

#include "data/CvantorZARNESet.h"

#include <QObject>
#include <QString>

// The one document: owns the recordset, so the database path is resolved when the
// document is made, before any window exists. Its title names the database in use.
class CvantorZARNEDoc : public QObject
{
    Q_OBJECT
public:
    explicit CvantorZARNEDoc(QObject *parent = nullptr);

    CvantorZARNESet &recordset() { return m_set; }
    QString title() const { return m_title; }
    void SetTitle(const QString &title);

signals:
    void titleChanged(const QString &title);

private:
    CvantorZARNESet m_set;
    QString m_title;
};
