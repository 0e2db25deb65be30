#pragma once

#include "core/printing/label_settings.h"

#include <QByteArray>
#include <QImage>

// Label printers driven in their own command language: each PDF page is one sticker, sent as a
// TSPL bitmap the size of the label.
namespace TsplEncoder {

// Exactly 8 dots per millimetre, so a page of the label's size is the label's size in dots.
inline constexpr double kDpi = 203.2;

// One SIZE ... BITMAP ... PRINT block per page, each label printed by its own PRINT 1,1. Pages
// are not scaled. The PDF's own failures (DataFormatError) reach the caller unchanged.
QByteArray fromPdf(const QByteArray &pdf, const LabelSettings &settings);

// The label's bitmap: (width + 7) / 8 bytes a row, blank where the image does not reach, the
// image cut off where it is larger than the label. A dark pixel clears its bit (sets it with
// `flip`, for printers of the opposite polarity).
QByteArray pack(const QImage &image, int widthDots, int heightDots, bool flip);

// Has the printer measure the gap between labels of this size.
QByteArray calibrate(const LabelSettings &settings);

} // namespace TsplEncoder
