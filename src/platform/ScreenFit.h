#pragma once

#include <QRect>

class QDialog;
class QWidget;

// Keeps windows on the screen they open on, whatever its size and scale.
namespace ScreenFit {
// The usable part of the screen `w` is on (or will open on: its parent's), in
// device-independent pixels.
QRect availableGeometry(const QWidget *w);

// When `dialog` would be taller or wider than the usable
// screen, its contents scroll inside a window that fits, so that every control,
// the buttons too, can be reached. A dialog that fits is left exactly as it is.
void keepOnScreen(QDialog *dialog);
// Does that for every dialog of the program as it is shown, from now on.
void watchDialogs();
} // namespace ScreenFit
