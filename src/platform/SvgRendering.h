#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>

// Drawing the program's SVG pictures, the one thing it needs Qt Svg for. The
// pictures a start shows are kept rendered in the user's cache folder, so the
// library is loaded (from the module vzsvg, see Modules.h) only when a picture
// must be drawn afresh: the first start, a new size, a changed drawing.
namespace SvgRendering {

// Draws `drawing` over `image` (its whole area; `area`, when not empty, is the
// part of the drawing shown). False, and the image untouched, when the drawing is
// no SVG or the module cannot be loaded.
bool render(const QByteArray &drawing, const QRectF &area, QImage *image);

} // namespace SvgRendering

// The module's entry: bool (const QByteArray *, const QRectF *, QImage *).
#define VZ_SVG_RENDER_ENTRY "vzRenderSvg1"
