/*
 * Stores the shared values of a run and tells listeners when one changes. Each setter here returns
 * early on an equal value; otherwise it stores first and emits afterwards, so a slot that calls
 * the getter already reads the new value.
 */
#include "ProgramSession.h"

ProgramSession::ProgramSession(QObject *parent) : QObject(parent)
{
    // Signal to signal: flags written inside a CommandStates::Batch reach the session's listeners
    // at most once, as the batch ends.
    connect(&commandStates, &CommandStates::changed, this, &ProgramSession::changed);
}

ProgramSession::~ProgramSession() = default;

void ProgramSession::setDatabaseReady(int ready)
{
    if (ready == m_databaseReady)
        return;
    m_databaseReady = ready;
    emit databaseReadyChanged(ready);
}

void ProgramSession::setTotalRecordCount(int count)
{
    if (count == m_totalRecordCount)
        return;
    m_totalRecordCount = count;
    emit totalRecordCountChanged(count);
}

void ProgramSession::setBlankRowCount(int count)
{
    if (count == m_blankRowCount)
        return;
    m_blankRowCount = count;
    emit blankRowCountChanged(count);
}

void ProgramSession::setOptions(const QString &version, const QString &thanks)
{
    // A change of either text sends both. setLocalBaseVersion() passes m_thanksText itself, so its
    // assignment below then keeps the text.
    if (version == m_localBaseVersion && thanks == m_thanksText)
        return;
    m_localBaseVersion = version;
    m_thanksText = thanks;
    emit optionsChanged(version, thanks);
}

void ProgramSession::setHelpContext(unsigned char topic)
{
    if (topic == m_helpContext)
        return;
    m_helpContext = topic;
    emit helpContextChanged(topic);
}

void ProgramSession::setUpdateCheckStarted(int started)
{
    if (started == m_updateCheckStarted)
        return;
    m_updateCheckStarted = started;
    emit updateCheckStartedChanged(started);
}

void ProgramSession::setBannerHidden(int hidden)
{
    if (hidden == m_bannerHidden)
        return;
    m_bannerHidden = hidden;
    emit bannerHiddenChanged(hidden);
}
