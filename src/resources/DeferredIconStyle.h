#pragma once

#include <QProxyStyle>

// The application's style, as the desktop would choose it, with one difference:
// the pictures of the arrows that stand for menu and tool-bar items with no room
// are read when first drawn, not when a menu bar or a tool bar is made. The
// style's own pictures are files whose kind Qt finds out by asking every picture
// plugin it has: a start would load them all, and the libraries behind them, for
// a button that only shows in a window too narrow for its menus.
class DeferredIconStyle : public QProxyStyle
{
public:
    DeferredIconStyle();

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};
