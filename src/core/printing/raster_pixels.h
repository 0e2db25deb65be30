#pragma once

#include <QRgb>

namespace RasterPixels {

// A pixel prints when its grey level (0.299 R + 0.587 G + 0.114 B) is below the middle of the
// scale; the weights are scaled to whole numbers so that the test is exact. Alpha is ignored.
inline bool isDark(QRgb pixel)
{
    return 299 * qRed(pixel) + 587 * qGreen(pixel) + 114 * qBlue(pixel) < 128 * 1000;
}

} // namespace RasterPixels
