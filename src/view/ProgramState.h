#pragma once

#include "app/CommandStates.h"
#include "settings/SettingsRecord.h"

#include <QString>

class CvantorZARNEView;
class CvantorZARNESet;

// Program-wide run-time values, one instance each, reachable from the dialogs and
// the worker threads as well as from the view. Plain integers shared with worker
// threads are written by one side only.
struct ProgramState
{
    CvantorZARNEView *view = nullptr;
    CvantorZARNESet *recordset = nullptr;

    int databaseReady = 0;
    int totalRecordCount = 0;
    int blankRowCount = 0;
    unsigned char helpContext = 100;
    int updateCheckStarted = 0;
    int bannerHidden = 0;
    QString localBaseVersion;
    QString thanksText;

    SettingsRecord settings;
    CommandStates commandStates;
};

ProgramState &programState();
