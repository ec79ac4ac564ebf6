/*
 * Binds four Xlib functions at run time and asks the X server for the keyboard's named indicators
 * through them. The constructor does all the set-up and stores the display last, so a non-null
 * m_display tells read() that the functions and atoms are ready. An early return leaves it null,
 * and the destructor releases whatever had been acquired by then.
 */
#include "LockKeys.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <dlfcn.h>

// The few Xlib entry points used, declared by hand so that no X11 headers are needed.
struct LockKeys::Api
{
    using OpenDisplay = void *(*)(const char *);
    using CloseDisplay = int (*)(void *);
    using InternAtom = unsigned long (*)(void *, const char *, int);
    using GetNamedIndicator = int (*)(void *, unsigned long, int *, int *, void *, int *);

    void *library = nullptr;
    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    InternAtom internAtom = nullptr;
    GetNamedIndicator getNamedIndicator = nullptr;
};

namespace {
template <typename F> F symbol(void *library, const char *name)
{
    return reinterpret_cast<F>(dlsym(library, name));
}
} // namespace

LockKeys::LockKeys()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    void *library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return;
    m_api = new Api;
    m_api->library = library;
    m_api->openDisplay = symbol<Api::OpenDisplay>(library, "XOpenDisplay");
    m_api->closeDisplay = symbol<Api::CloseDisplay>(library, "XCloseDisplay");
    m_api->internAtom = symbol<Api::InternAtom>(library, "XInternAtom");
    m_api->getNamedIndicator = symbol<Api::GetNamedIndicator>(library, "XkbGetNamedIndicator");
    if (!m_api->internAtom || !m_api->getNamedIndicator)
        return;

    void *display = nullptr;
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        display = x11->display();
    // Qt's own connection is preferred and stays Qt's. A private one is opened only when the close
    // function was found too, and m_ownDisplay makes the destructor close it.
    if (!display && m_api->openDisplay && m_api->closeDisplay) {
        display = m_api->openDisplay(nullptr);
        m_ownDisplay = display != nullptr;
    }
    if (!display)
        return;

    // The order must match the out array in read(): 0 is caps, 1 is num, 2 is scroll.
    const char *const names[3] = {"Caps Lock", "Num Lock", "Scroll Lock"};
    for (int i = 0; i < 3; ++i)
        m_atoms[i] = m_api->internAtom(display, names[i], 0);
    m_display = display;
}

LockKeys::~LockKeys()
{
    // The private display goes first, because closeDisplay points into the library unloaded below.
    if (m_ownDisplay)
        m_api->closeDisplay(m_display);
    if (m_api) {
        dlclose(m_api->library);
        delete m_api;
    }
}

bool LockKeys::read(State &state) const
{
    state = State{};
    if (!m_display)
        return false;
    bool *const out[3] = {&state.caps, &state.num, &state.scroll};
    // One readable indicator is enough for success.
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        int lit = 0;
        // An indicator the keyboard does not have reads as off.
        if (m_atoms[i] && m_api->getNamedIndicator(m_display, m_atoms[i], nullptr, &lit, nullptr, nullptr)) {
            *out[i] = lit != 0;
            any = true;
        }
    }
    return any;
}
