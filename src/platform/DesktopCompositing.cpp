#include "DesktopCompositing.h"

#include <QGuiApplication>

#if defined(VZ_HAVE_XCB) && QT_CONFIG(xcb)
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#endif

namespace DesktopCompositing {

bool composites()
{
    // Every other platform (Wayland, Windows, macOS, offscreen) composites.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
#if defined(VZ_HAVE_XCB) && QT_CONFIG(xcb)
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    // The selection a compositing manager holds for the (one) X screen.
    static const char name[] = "_NET_WM_CM_S0";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!atom)
        return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
    const bool composited = owner && owner->owner != XCB_NONE;
    std::free(owner);
    std::free(atom);
    return composited;
#else
    // An X11 desktop we cannot ask: the outline cut looks right either way.
    return false;
#endif
}

} // namespace DesktopCompositing
