#include "SearchController.h"

#include "view/CvantorZARNEView.h"

SearchController::SearchController(CvantorZARNEView *view) : QObject(view), m_view(view) {}

SearchController::~SearchController() = default;

bool SearchController::OnCommand(int)
{
    return false;
}
