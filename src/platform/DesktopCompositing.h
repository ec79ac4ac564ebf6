#pragma once

// Whether the desktop blends translucent windows. An X11 desktop without a
// compositing manager shows their transparent parts black, so a window with
// rounded or pointed edges is cut to its outline there instead.
namespace DesktopCompositing {
bool composites();
} // namespace DesktopCompositing
