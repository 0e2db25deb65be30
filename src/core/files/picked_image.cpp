#include "core/files/picked_image.h"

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

} // namespace PickedImage
