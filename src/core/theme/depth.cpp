#include "core/theme/depth.h"

#include "core/theme/app_colors.h"
#include "core/theme/radii.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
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
    static QCache<QString, QImage> cache(64);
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

// Each shadow's image, and where its top left corner goes.
template <typename Draw>
void eachShadow(const QPainter &painter, const QRectF &box, const Decoration &decoration, Draw draw)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    for (const BoxShadow &s : decoration.shadows) {
        if (s.color.alpha() == 0)
            continue;
        const QImage img = shadowImage(box.size(), decoration.radius, s, dpr);
        const qreal pad = std::ceil(sigmaOf(s.blur) * 3);
        draw(img, box.topLeft() + s.offset - QPointF(pad + s.spread, pad + s.spread));
    }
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

void paintShadows(QPainter &painter, const QRectF &box, const Decoration &decoration)
{
    eachShadow(painter, box, decoration, [&](const QImage &img, const QPointF &origin) { painter.drawImage(origin, img); });
}

void paintShadows(QPainter &painter, const QRectF &box, const Decoration &decoration, const QRegion &area)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    eachShadow(painter, box, decoration, [&](const QImage &img, const QPointF &origin) {
        if (origin != QPointF(origin.toPoint())) {
            painter.drawImage(origin, img);
            return;
        }
        const QRectF placed(origin, img.deviceIndependentSize());
        // Piece by piece, pixel for pixel: the pieces meet the whole image's pixels exactly.
        for (const QRect &piece : area) {
            const QRectF part = placed.intersected(QRectF(piece));
            if (part.isEmpty())
                continue;
            painter.drawImage(part, img, QRectF((part.topLeft() - origin) * dpr, part.size() * dpr));
        }
    });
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
