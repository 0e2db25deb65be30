#include "core/theme/depth.h"

#include "core/theme/app_colors.h"
#include "core/theme/radii.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>

namespace {

// The blur radius of a designer's shadow is about 1.73 standard deviations.
qreal sigmaOf(qreal blur)
{
    return blur > 0 ? blur * 0.57735 + 0.5 : 0;
}

// Three box blurs of one horizontal or vertical pass over an alpha mask approximate a
// Gaussian closely enough for a shadow and keep the cost linear in the radius.
void boxBlurPass(QImage &mask, int radius, bool horizontal)
{
    if (radius <= 0)
        return;
    const int w = mask.width(), h = mask.height();
    const int outer = horizontal ? h : w, inner = horizontal ? w : h;
    std::vector<int> line(static_cast<size_t>(inner));
    const int window = 2 * radius + 1;
    for (int o = 0; o < outer; ++o) {
        auto at = [&](int i) -> uchar & {
            return horizontal ? mask.scanLine(o)[i] : mask.scanLine(i)[o];
        };
        for (int i = 0; i < inner; ++i)
            line[size_t(i)] = at(i);
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < inner) ? line[size_t(i)] : 0;
        for (int i = 0; i < inner; ++i) {
            at(i) = uchar(sum / window);
            const int add = i + radius + 1, drop = i - radius;
            sum += (add < inner ? line[size_t(add)] : 0) - (drop >= 0 ? line[size_t(drop)] : 0);
        }
    }
}

// Shadows already blurred, by box, corners, shadow and scale.
QCache<QString, QImage> &shadowCache()
{
    static QCache<QString, QImage> cache(64);
    return cache;
}

QImage shadowImage(const QSizeF &box, qreal radius, const BoxShadow &shadow, qreal dpr)
{
    const QString key = QStringLiteral("%1x%2/%3/%4/%5/%6/%7")
                            .arg(box.width())
                            .arg(box.height())
                            .arg(radius)
                            .arg(shadow.blur)
                            .arg(shadow.spread)
                            .arg(shadow.color.rgba())
                            .arg(dpr);
    QCache<QString, QImage> &cache = shadowCache();
    if (QImage *hit = cache.object(key))
        return *hit;

    const qreal sigma = sigmaOf(shadow.blur);
    const qreal pad = std::ceil(sigma * 3);
    const QSizeF shape(std::max<qreal>(0, box.width() + 2 * shadow.spread),
                       std::max<qreal>(0, box.height() + 2 * shadow.spread));
    const QSize pixels((QSizeF(shape.width() + 2 * pad, shape.height() + 2 * pad) * dpr).toSize());
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const qreal r = std::max<qreal>(0, radius + shadow.spread);
        p.drawRoundedRect(QRectF(QPointF(pad, pad), shape), r, r);
    }
    // Box width for three passes approximating the Gaussian's sigma.
    const int boxRadius = int(std::round(std::sqrt(sigma * dpr * sigma * dpr * 4.0 + 1.0) / 2.0));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurPass(mask, boxRadius, true);
        boxBlurPass(mask, boxRadius, false);
    }
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        p.drawImage(0, 0, mask);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(out.rect(), shadow.color);
    }
    out.setDevicePixelRatio(dpr);
    cache.insert(key, new QImage(out));
    return out;
}

// Where the pieces of a shadow lie along one side, in logical pixels from the image's edge: the
// corner part, the middle row or column that repeats, and the far corner part. `length` is the
// shape's, `drawn` the shape's in the image (the whole length, or just enough for the corners).
struct ShadowSpan
{
    qreal from;
    qreal to;
};

std::array<std::pair<ShadowSpan, ShadowSpan>, 3> shadowSpans(qreal length, qreal drawn, qreal core, qreal pad)
{
    if (drawn >= length) {
        const ShadowSpan whole{0, length + 2 * pad};
        return {{{whole, whole}, {{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}}};
    }
    return {{{{0, pad + core}, {0, pad + core}},
             {{pad + core, pad + core + 1}, {pad + core, pad + length - core}},
             {{pad + core + 1, drawn + 2 * pad}, {pad + length - core, length + 2 * pad}}}};
}

} // namespace

namespace Depth {

Decoration surface(bool raised)
{
    Decoration d;
    d.fill = AppColors::white;
    d.border = AppColors::hairline;
    d.borderWidth = 1;
    d.radius = Radii::cardR;
    if (raised) {
        d.shadows = {{AppColors::argb(0x0A000000), {0, 1}, 3, 0},
                     {AppColors::argb(0x0F0F172A), {0, 6}, 16, -4}};
    } else {
        d.shadows = {{AppColors::argb(0x08000000), {0, 1}, 2, 0},
                     {AppColors::argb(0x05000000), {0, 1}, 6, -1}};
    }
    return d;
}

QMarginsF shadowExtent(const Decoration &decoration)
{
    QMarginsF m;
    for (const BoxShadow &s : decoration.shadows) {
        const qreal reach = std::ceil(sigmaOf(s.blur) * 3) + std::max<qreal>(0, s.spread);
        m.setLeft(std::max(m.left(), reach - s.offset.x()));
        m.setRight(std::max(m.right(), reach + s.offset.x()));
        m.setTop(std::max(m.top(), reach - s.offset.y()));
        m.setBottom(std::max(m.bottom(), reach + s.offset.y()));
    }
    return m;
}

namespace {

// The shadows' pieces; with `within`, only those that reach into it.
void drawShadows(QPainter &painter, const QRectF &box, const Decoration &decoration, const QRectF *within)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    for (const BoxShadow &s : decoration.shadows) {
        if (s.color.alpha() == 0)
            continue;
        const qreal sigma = sigmaOf(s.blur);
        const qreal pad = std::ceil(sigma * 3);
        const QSizeF shape(std::max<qreal>(0, box.width() + 2 * s.spread), std::max<qreal>(0, box.height() + 2 * s.spread));
        // Past its rounded corners and the blur's reach, a shadow's rows and columns repeat: only
        // a box large enough for the corners is blurred, and its middle row and column are
        // stretched over the rest. A card as large as the window then keeps a shadow of a few
        // kilobytes in the cache rather than megabytes, and one per corner size, not per card size.
        const int boxRadius = int(std::round(std::sqrt(sigma * dpr * sigma * dpr * 4.0 + 1.0) / 2.0));
        const qreal core = std::ceil(std::max<qreal>(0, decoration.radius + s.spread) + 3.0 * boxRadius / dpr + 2);
        const qreal sliced = 2 * core + 1;
        const QSizeF drawn(shape.width() > sliced + 1 ? sliced : shape.width(),
                           shape.height() > sliced + 1 ? sliced : shape.height());
        const QImage img = shadowImage(QSizeF(drawn.width() - 2 * s.spread, drawn.height() - 2 * s.spread),
                                       decoration.radius, s, dpr);
        const QPointF origin = box.topLeft() + s.offset - QPointF(pad + s.spread, pad + s.spread);
        if (drawn == shape) {
            if (!within || QRectF(origin, img.deviceIndependentSize()).intersects(*within))
                painter.drawImage(origin, img);
            continue;
        }
        const auto across = shadowSpans(shape.width(), drawn.width(), core, pad);
        const auto down = shadowSpans(shape.height(), drawn.height(), core, pad);
        for (std::size_t i = 0; i < across.size(); ++i) {
            const auto &[fromX, toX] = across[i];
            for (std::size_t j = 0; j < down.size(); ++j) {
                const auto &[fromY, toY] = down[j];
                if (toX.to <= toX.from || toY.to <= toY.from)
                    continue;
                const QRectF target(origin + QPointF(toX.from, toY.from), QPointF(origin + QPointF(toX.to, toY.to)));
                if (within && !target.intersects(*within))
                    continue;
                if (i == 1 && j == 1) {
                    // The middle is one colour, under most of the card: a fill, which a repaint
                    // of the card blends faster than a stretched picture.
                    painter.fillRect(target, img.pixelColor(int((fromX.from + 0.5) * dpr), int((fromY.from + 0.5) * dpr)));
                    continue;
                }
                const QRectF source(fromX.from * dpr, fromY.from * dpr, (fromX.to - fromX.from) * dpr,
                                    (fromY.to - fromY.from) * dpr);
                painter.drawImage(target, img, source);
            }
        }
    }
}

} // namespace

void paintShadows(QPainter &painter, const QRectF &box, const Decoration &decoration)
{
    drawShadows(painter, box, decoration, nullptr);
}

void paintShadows(QPainter &painter, const QRectF &box, const Decoration &decoration, const QRegion &area)
{
    // Clipped to whole pixels, what is drawn inside the area is what the whole drawing puts there;
    // the pieces wholly outside it are not drawn at all.
    const QRectF within(area.boundingRect());
    painter.save();
    painter.setClipRegion(area, Qt::IntersectClip);
    drawShadows(painter, box, decoration, &within);
    painter.restore();
}

std::size_t cachedShadowBytes()
{
    std::size_t bytes = 0;
    for (const QString &key : shadowCache().keys())
        bytes += std::size_t(shadowCache().object(key)->sizeInBytes());
    return bytes;
}

QRegion face(const QRectF &box, const Decoration &decoration)
{
    if (decoration.fill.alpha() != 255)
        return {};
    // A pixel more on each side than the face needs: scaled regions round outwards.
    const int edge = int(std::ceil(decoration.borderWidth)) + 2;
    const int corner = int(std::ceil(decoration.radius)) + edge;
    const QRect card = box.toAlignedRect();
    return QRegion(card.adjusted(edge, corner, -edge, -corner)) + QRegion(card.adjusted(corner, edge, -corner, -edge));
}

bool paintsWholePixels(const QPainter &painter)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    return dpr == std::round(dpr) && painter.deviceTransform().type() <= QTransform::TxScale;
}

void paintBox(QPainter &painter, const QRectF &box, const Decoration &decoration, const QRegion &area)
{
    if (!paintsWholePixels(painter) || painter.transform().type() > QTransform::TxTranslate) {
        paintBox(painter, box, decoration);
        return;
    }
    const QRegion onFace = area.intersected(face(box, decoration));
    for (const QRect &rect : onFace)
        painter.fillRect(rect, decoration.fill);
    const QRegion rest = area.subtracted(onFace);
    if (rest.isEmpty())
        return;
    painter.save();
    painter.setClipRegion(rest, Qt::IntersectClip);
    paintBox(painter, box, decoration);
    painter.restore();
}

void paintBox(QPainter &painter, const QRectF &box, const Decoration &decoration)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = decoration.borderWidth / 2;
    const QRectF r = box.adjusted(inset, inset, -inset, -inset);
    painter.setPen(decoration.borderWidth > 0 ? QPen(decoration.border, decoration.borderWidth) : QPen(Qt::NoPen));
    painter.setBrush(decoration.fill);
    const qreal radius = std::max<qreal>(0, decoration.radius - inset);
    painter.drawRoundedRect(r, radius, radius);
    painter.restore();
}

} // namespace Depth
