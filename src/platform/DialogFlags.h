#pragma once

#include <Qt>

// The frame of the program's dialogs: a caption with a close button, no minimise
// or maximise buttons.
inline constexpr Qt::WindowFlags DialogWindowFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
