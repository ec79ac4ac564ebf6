#pragma once

#include <QColor>

class QWidget;

// Turns the label with control id `controlId` among the children of `parent` into a
// web-style link: blue text, the hand cursor, underlined while the pointer is over
// it, and a click that reaches the parent as the command `controlId`
// (ControlId::targetFor(parent)->OnCommand(controlId)), as a button's click would.
// Works for text and picture labels. Converting a label again changes nothing.
// Returns 1; 0 when the parent has no such control.
int MakeStaticHyperlink(QWidget *parent, int controlId);

namespace Hyperlink {
inline const QColor LinkColor(0, 0, 192);

// Names of the dynamic properties that hold the state.
inline constexpr const char *OriginalProc = "_Hyperlink_Original_Proc_";   // parent and link: adapted
inline constexpr const char *OriginalFont = "_Hyperlink_Original_Font_";   // link: its plain font
inline constexpr const char *UnderlineFont = "_Hyperlink_Underline_Font_"; // link: the underlined copy
inline constexpr const char *FromStatic = "_Hyperlink_From_Static_";       // link: 1
} // namespace Hyperlink
