/*
 * Resolves the module's drawing function by name and passes it the arguments as pointers; an
 * unresolved entry gives false.
 */
#include "SvgRendering.h"

#include "Modules.h"

namespace SvgRendering {

bool render(const QByteArray &drawing, const QRectF &area, QImage *image)
{
    using Entry = bool (*)(const QByteArray *, const QRectF *, QImage *);
    const auto entry = reinterpret_cast<Entry>(Modules::resolve("vzsvg", VZ_SVG_RENDER_ENTRY));
    return entry && entry(&drawing, &area, image);
}

} // namespace SvgRendering
