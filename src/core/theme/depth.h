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

// What the shadows kept for drawing again hold, in bytes.
std::size_t cachedShadowBytes();

} // namespace Depth
