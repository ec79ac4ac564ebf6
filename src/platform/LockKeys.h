#pragma once

// The state of Caps Lock, Num Lock and Scroll Lock, where the windowing system
// tells it: on X11 from the keyboard's indicators (libX11 is loaded at run time, so
// the program neither builds nor runs against it where it is absent). Elsewhere
// (Wayland, offscreen) the state is unknown.
class LockKeys
{
public:
    struct State
    {
        bool caps = false;
        bool num = false;
        bool scroll = false;
        bool operator==(const State &) const = default;
    };

    LockKeys();
    ~LockKeys();
    LockKeys(const LockKeys &) = delete;
    LockKeys &operator=(const LockKeys &) = delete;

    bool available() const { return m_display != nullptr; }
    // False when the state cannot be read; `state` is then all off.
    bool read(State &state) const;

private:
    struct Api;
    Api *m_api = nullptr;
    void *m_display = nullptr;
    bool m_ownDisplay = false;
    unsigned long m_atoms[3] = {};
};
