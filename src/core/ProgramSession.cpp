/*
 * Passes the command states' changed() on as the session's own.
 */
#include "ProgramSession.h"

ProgramSession::ProgramSession(QObject *parent) : QObject(parent)
{
    connect(&commandStates, &CommandStates::changed, this, &ProgramSession::changed);
}

ProgramSession::~ProgramSession() = default;
