/*
 * Passes an address to the observer if one is set, otherwise to the desktop. Setting an empty
 * function brings the desktop route back.
 */
#include "ShellOpen.h"

#include <QDesktopServices>
#include <QUrl>

namespace ShellOpen {
namespace {
std::function<void(const QString &)> &observer()
{
    static std::function<void(const QString &)> o;
    return o;
}
} // namespace

bool open(const QString &address)
{
    if (observer()) {
        observer()(address);
        return true;
    }
    return QDesktopServices::openUrl(QUrl::fromUserInput(address));
}

void setObserver(std::function<void(const QString &)> o)
{
    observer() = std::move(o);
}

} // namespace ShellOpen
