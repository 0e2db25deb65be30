#pragma once

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QRegion>

#include <cstddef>

class QPainter;

// One soft shadow, in the terms designers give them: blur is the blur radius in pixels,
// spread grows (or, negative, shrinks) the shape before blurring.
struct BoxShadow
{
    QColor color;
    QPointF offset;
    qreal blur = 0;
    qreal spread = 0;
};

// How a card-like box is drawn: fill, outline, corners and shadows.
struct Decoration
{
    QColor fill;
    QColor border;
    qreal borderWidth = 0;
    qreal radius = 0;
    QList<BoxShadow> shadows;
};

namespace Depth {

// The white card: hairline border, card corners, two faint shadows; `raised` lifts it.
Decoration surface(bool raised = false);

// How far the shadows reach beyond the box on each side.
QMarginsF shadowExtent(const Decoration &decoration);

// Shadows only (they are drawn outside `box`), then the box itself.
void paintShadows(QPainter &painter, const QRectF &box, const Decoration &decoration);
// Only the parts of the shadows inside `area` (whole pixels, in the painter's coordinates, with
// the painter at a whole device pixel ratio), exactly as paintShadows draws them there.
void paintShadows(QPainter &painter, const QRectF &box, const Decoration &decoration, const QRegion &area);
void paintBox(QPainter &painter, const QRectF &box, const Decoration &decoration);
// Only the part of the box inside `area` (whole pixels, in the painter's coordinates), exactly as
// paintBox draws it there: on the face a plain fill, which costs the raster engine far less
// than the rounded outline it lies in. A card repaints a few figures at a time on its face.
void paintBox(QPainter &painter, const QRectF &box, const Decoration &decoration, const QRegion &area);

// The part of `box` (whole pixels, in its own coordinates) that its fill covers opaquely: no
// border, rounded corner or shadow beneath shows there. Empty for a fill that is not opaque.
QRegion face(const QRectF &box, const Decoration &decoration);
// Whether the painter meets its device's pixels whole (a whole pixel ratio, no rotation or
// shear), so that a part of a drawing clipped to whole pixels is that part of the whole drawing.
bool paintsWholePixels(const QPainter &painter);

// What the shadows kept for drawing again hold, in bytes.
std::size_t cachedShadowBytes();

} // namespace Depth
