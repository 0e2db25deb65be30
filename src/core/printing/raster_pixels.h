#pragma once

#include <QRgb>

namespace RasterPixels {

// A pixel prints when its grey level (0.299 R + 0.587 G + 0.114 B) is below the middle of the
// scale; the weights are scaled to whole numbers so that the test is exact. Alpha is ignored.
inline bool isDark(QRgb pixel)
{
    return 299 * qRed(pixel) + 587 * qGreen(pixel) + 114 * qBlue(pixel) < 128 * 1000;
}

// Whether a pixel the rasteriser drew on transparency (straight, not premultiplied alpha) is
// dark once laid on white, without laying it: each channel becomes its value times alpha over
// 255, rounded, plus the white left showing, 255 minus alpha, exactly as painting the picture
// on a white one gives. A receipt's page is megabytes of pixels; painting it on white first
// writes and reads all of them once more.
inline bool isDarkOnWhite(QRgb pixel)
{
    const unsigned alpha = unsigned(qAlpha(pixel));
    // Most of a receipt is paper the rasteriser left untouched.
    if (alpha == 0)
        return false;
    const auto channel = [alpha](int value) {
        const unsigned product = unsigned(value) * alpha;
        return ((product + (product >> 8) + 0x80) >> 8) + (255 - alpha);
    };
    return 299 * channel(qRed(pixel)) + 587 * channel(qGreen(pixel)) + 114 * channel(qBlue(pixel)) < 128 * 1000;
}

} // namespace RasterPixels
