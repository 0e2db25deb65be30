#include "core/theme/surface_effect.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

std::vector<QPointer<QWidget>> &effectHolders()
{
    static std::vector<QPointer<QWidget>> holders;
    return holders;
}

// What is being painted off the card's opaque face (its rounded corners, its soft border and
// beyond), in the card's coordinates: the shadows lie under the face elsewhere and need not be
// drawn again there. A page on a card repaints a few lines or figures at a time, and the shadows
// of the whole card cost more than those. None when that cannot be told: the whole device is
// painted, or a transform or a pixel ratio would not meet the shadows' pixels exactly.
std::optional<QRegion> paintedOffTheFace(const QPainter &painter, const QRectF &box, const Decoration &decoration)
{
    if (decoration.fill.alpha() != 255 || !Depth::paintsWholePixels(painter))
        return std::nullopt;
    const QPaintEngine *engine = painter.paintEngine();
    const QRegion painted = engine ? engine->systemClip() : QRegion();
    if (painted.isEmpty())
        return std::nullopt;
    bool invertible = false;
    const QTransform toCard = painter.deviceTransform().inverted(&invertible);
    if (!invertible)
        return std::nullopt;
    return toCard.map(painted).subtracted(Depth::face(box, decoration));
}

} // namespace

SurfaceEffect::SurfaceEffect(const Decoration &decoration, QObject *parent)
    : QGraphicsEffect(parent), m_decoration(decoration)
{
}

void SurfaceEffect::setDecoration(const Decoration &decoration)
{
    m_decoration = decoration;
    updateBoundingRect();
    update();
}

void SurfaceEffect::setOpacity(qreal opacity)
{
    if (qFuzzyCompare(m_opacity, opacity))
        return;
    m_opacity = opacity;
    update();
}

void SurfaceEffect::setScale(qreal scale)
{
    if (qFuzzyCompare(m_scale, scale))
        return;
    m_scale = scale;
    update();
}

QRectF SurfaceEffect::boundingRectFor(const QRectF &rect) const
{
    return rect.marginsAdded(Depth::shadowExtent(m_decoration));
}

void SurfaceEffect::hold(QWidget *widget, QGraphicsEffect *effect)
{
    widget->setGraphicsEffect(effect);
    std::vector<QPointer<QWidget>> &holders = effectHolders();
    // Widgets gone since are let go here, where the list changes anyway.
    std::erase_if(holders, [widget](const QPointer<QWidget> &held) { return !held || held == widget; });
    if (effect)
        holders.emplace_back(widget);
}

bool SurfaceEffect::needsOwnCopy(const QWidget *widget)
{
    if (!widget)
        return false;
    for (const QPointer<QWidget> &held : effectHolders()) {
        const QWidget *child = held.data();
        if (child && child != widget && child->isVisible() && child->graphicsEffect()
            && child->graphicsEffect()->isEnabled() && widget->isAncestorOf(child))
            return true;
    }
    for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
        if (up->graphicsEffect() && up->graphicsEffect()->isEnabled())
            return true;
    return false;
}

void SurfaceEffect::draw(QPainter *painter)
{
    if (m_opacity <= 0)
        return;
    const QRectF box = sourceBoundingRect(Qt::LogicalCoordinates);
    const bool atRest = qFuzzyCompare(m_opacity, 1.0) && qFuzzyCompare(m_scale, 1.0);

    painter->save();
    if (!atRest) {
        const QPointF centre = box.center();
        painter->translate(centre);
        painter->scale(m_scale, m_scale);
        painter->translate(-centre);
        painter->setOpacity(painter->opacity() * m_opacity);
    }
    const std::optional<QRegion> offTheFace = atRest ? paintedOffTheFace(*painter, box, m_decoration) : std::nullopt;
    if (!offTheFace) {
        Depth::paintShadows(*painter, box, m_decoration);
        ++m_shadowsDrawn;
    } else if (!offTheFace->isEmpty()) {
        Depth::paintShadows(*painter, box, m_decoration, *offTheFace);
        ++m_shadowsDrawn;
    }
    // A card drawn inside another effect's copy (a card in the shell's card, under a scrolled
    // view) is drawn straight at the place of the outer copy, not its own: it goes through its
    // own copy too.
    if (atRest && !needsOwnCopy(qobject_cast<const QWidget *>(parent()))) {
        drawSource(painter);
    } else {
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(offset, pixmap);
    }
    painter->restore();
}
