#include "EditController.h"

#include "view/CvantorZARNEView.h"

EditController::EditController(CvantorZARNEView *view) : QObject(view), m_view(view) {}

EditController::~EditController() = default;

bool EditController::OnCommand(int)
{
    return false;
}
