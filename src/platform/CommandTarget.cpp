/*
 * Tags widgets with integer ids kept as a dynamic property, finds descendants by id and climbs the
 * parents to a command handler.
 */
#include "CommandTarget.h"

#include <QVariant>
#include <QWidget>

namespace ControlId {

static const char *const Property = "controlId";

void set(QWidget *control, int id)
{
    control->setProperty(Property, id);
}

int get(const QWidget *control)
{
    return control ? control->property(Property).toInt() : 0;
}

QWidget *find(QWidget *parent, int id)
{
    if (!parent)
        return nullptr;
    // The search is recursive and skips parent itself; id 0 matches any untagged descendant.
    const auto children = parent->findChildren<QWidget *>();
    for (QWidget *c : children)
        if (get(c) == id)
            return c;
    return nullptr;
}

CommandTarget *targetFor(QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (auto *t = dynamic_cast<CommandTarget *>(w))
            return t;
    return nullptr;
}

} // namespace ControlId
