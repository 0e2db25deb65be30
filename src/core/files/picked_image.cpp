/*
 * Decodes picture bytes, narrows them to a width limit and encodes the result as PNG, with an
 * empty optional when a step fails.
 */
#include "core/files/picked_image.h"

#include <QFile>

#include <QBuffer>
#include <QImageReader>

namespace PickedImage {

std::optional<QImage> read(const QByteArray &file, int maxWidth)
{
    QBuffer source;
    source.setData(file);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // The width is the one after turning: a 4000 by 3000 photo with a quarter-turn tag counts as
    // 3000 wide. Zero or less means no limit, and narrower pictures are not enlarged.
    if (maxWidth > 0 && image.width() > maxWidth)
        image = image.scaledToWidth(maxWidth, Qt::SmoothTransformation);
    return image;
}

std::optional<QByteArray> png(const QImage &image)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&out, "PNG"))
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> pngOfFile(const QString &path, qint64 maxBytes, int maxWidth)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxBytes)
        return std::nullopt;
    const std::optional<QImage> image = read(file.readAll(), maxWidth);
    return image ? png(*image) : std::nullopt;
}

} // namespace PickedImage
