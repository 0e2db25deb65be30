#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

// A picture the user picked from a file, made ready to upload: read whatever its format,
// stood upright (phone photos keep their turn in a tag) and scaled down to a width limit.
namespace PickedImage {

// None when the bytes are not a picture that can be read.
std::optional<QImage> read(const QByteArray &file, int maxWidth);
// The picture as PNG bytes (transparency kept); none when it cannot be written.
std::optional<QByteArray> png(const QImage &image);
// A picked file's picture as PNG bytes, narrowed to `maxWidth`; none when the file cannot be
// read, is larger than `maxBytes` or holds no readable picture.
std::optional<QByteArray> pngOfFile(const QString &path, qint64 maxBytes, int maxWidth);

} // namespace PickedImage
