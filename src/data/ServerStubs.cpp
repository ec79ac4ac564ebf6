// Placeholders of the server engine so that its users build before it exists.
// The engine's own work replaces this whole file.
#include "CvantorZARNESet.h"
#include "DataSourceError.h"

void CvantorZARNESet::setServer(const QString &uri) { m_server = uri.trimmed(); }
CvantorZARNESet::Rights CvantorZARNESet::rights() const { return {}; }
QString CvantorZARNESet::displayName() const { return connectedFile(); }
bool CvantorZARNESet::connectionLost() const { return false; }
bool CvantorZARNESet::TestServer(const QString &, QString *description)
{
    if (description)
        *description = QStringLiteral("not built yet");
    return false;
}
CvantorZARNESet::WriteResult CvantorZARNESet::UpdateFieldIf(int id, const QString &text, int gridColumn,
                                                            const QString &, QString *)
{
    return UpdateField(id, text, gridColumn) ? WriteResult::Stored : WriteResult::NoRecord;
}
int CvantorZARNESet::notificationSocket() const { return -1; }
CvantorZARNESet::Changes CvantorZARNESet::TakeServerChanges() { return {}; }
