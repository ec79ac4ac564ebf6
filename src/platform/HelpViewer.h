#pragma once

#include <QString>

class QWidget;
class QTextBrowser;

// The program's help: topic N is the page vzhelp/N.html in the program's folder
// (100 to 104). One viewer window shows it and is reused, brought to the front on
// every call. Relative links between the pages are followed in the viewer; web
// addresses open in the browser.
namespace HelpViewer {

// Shows `topic`. With an owner the viewer belongs to the owner's window, stays
// above it and goes with it; without one it belongs to the modal dialog that is
// open, if any, so that it can be used beside it. A missing topic or folder does
// nothing and returns false.
bool showTopic(int topic, QWidget *owner = nullptr);

// The topic on screen, 0 when the viewer is not shown.
int shownTopic();
// The viewer window, nullptr before the first topic and after it was destroyed.
QWidget *window();
// Its page area.
QTextBrowser *browser();
// The page of a topic, whether or not it exists.
QString topicPath(int topic);

} // namespace HelpViewer
