#pragma once

#include "platform/CommandTarget.h"

#include <QObject>

class CvantorZARNEView;

// Finding records in the main view: the quick-search box, the find dialog, the
// filter dialog, opening another database and the export.
class SearchController : public QObject, public CommandTarget
{
    Q_OBJECT
public:
    explicit SearchController(CvantorZARNEView *view);
    ~SearchController() override;

    bool OnCommand(int id) override;

private:
    CvantorZARNEView *m_view;
};
