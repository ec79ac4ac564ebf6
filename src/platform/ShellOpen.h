#pragma once

#include <QString>
#include <functional>

// The shell's "open" verb: shows an address in the user's browser. Tests install
// an observer, which then receives the address instead of the desktop.
namespace ShellOpen {
bool open(const QString &address);
void setObserver(std::function<void(const QString &)> observer);
} // namespace ShellOpen
