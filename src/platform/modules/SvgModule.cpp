// The module vzsvg: the program's use of Qt Svg, loaded when a picture must be
// drawn from its SVG (see ../SvgRendering.h), so that a start that finds its
// pictures already drawn does not load that library.

#include "platform/SvgRendering.h"

#include <QPainter>
#include <QSvgRenderer>

extern "C" Q_DECL_EXPORT bool vzRenderSvg1(const QByteArray *drawing, const QRectF *area, QImage *image)
{
    QSvgRenderer renderer(*drawing);
    if (!renderer.isValid())
        return false;
    if (!area->isEmpty())
        renderer.setViewBox(*area);
    QPainter p(image);
    renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(image->size())));
    return true;
}
