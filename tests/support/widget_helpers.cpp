/*
 * Opens the windows that widget tests run in, types into widgets, and recognises icons by their
 * pixels. For an icon, the ink in the screenshot and the ink of each candidate glyph are reduced
 * to masks of the same small size, and the candidate with the smallest difference wins.
 */
#include "support/widget_helpers.h"

#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/widgets/context.h"

#include <QCursor>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace {

// The ink of `image` cut to its bounding box and scaled to 16 × 16, white on black.
QImage inkMask(const QImage &image, const std::function<bool(QRgb)> &isInk)
{
    // Starts empty and grows by each ink pixel, so the margins around the icon don't count.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isInk(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    if (box.isEmpty())
        return {};
    QImage mask(box.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x)
            mask.setPixel(x, y, isInk(image.pixel(box.x() + x, box.y() + y)) ? 0xFFFFFF : 0);
    // Stretching every box to the same square takes position and size out of the comparison, while
    // a turned or mirrored shape still differs.
    return mask.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

namespace TestUi {

std::unique_ptr<QWidget> window(const QLocale &locale, QSize size)
{
    // A static initialiser runs once per process, so later windows don't apply the theme again.
    static const bool themed = [] {
        AppTheme::apply(true);
        return true;
    }();
    Q_UNUSED(themed);
    auto w = std::make_unique<QWidget>();
    applyLanguage(w.get(), locale);
    w->resize(size);
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w.get());
    (void)QTest::qWaitForWindowExposed(w.get());
    // Keep the pointer off the toasts' corner: a card shown under it counts as hovered.
    QCursor::setPos(w->mapToGlobal(QPoint(w->width() - 2, w->height() - 2)));
    return w;
}

int drawnGlyph(const QImage &shot, const QRect &area, const std::function<bool(QRgb)> &isInk,
               const QList<char16_t> &glyphs)
{
    const QImage seen = inkMask(shot.copy(area), isInk);
    if (seen.isNull())
        return -1;
    int best = -1;
    int bestDistance = 0;
    bool tie = false;
    for (int i = 0; i < int(glyphs.size()); ++i) {
        const QImage alone = AppIcons::pixmap(glyphs.at(i), std::min(area.width(), area.height()), Qt::black).toImage();
        // The glyph stands alone on a transparent ground, so its opacity marks the ink, whatever
        // `isInk` looks for in the screenshot.
        const QImage drawn = inkMask(alone, [](QRgb pixel) { return qAlpha(pixel) > 128; });
        // Sum of grey differences over 256 pixels, from 0 for equal masks up to 256 x 255 = 65280.
        int distance = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                distance += std::abs(qGray(seen.pixel(x, y)) - qGray(drawn.pixel(x, y)));
        // A strictly better match also clears an earlier tie: distances 900, 400, 400 end in -1,
        // but a fourth glyph at 100 wins with index 3.
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
            tie = false;
        } else if (distance == bestDistance) {
            tie = true;
        }
    }
    return tie ? -1 : best;
}

void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // Qt's codes for ASCII letters and digits equal the upper-case character, so 'a' becomes
        // 0x41, Key_A. Other characters, spaces and punctuation included, go as an unknown key and
        // reach the widget through the event's text.
        const Qt::Key key = c.unicode() < 128 && c.isLetterOrNumber() ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, widget, key, QString(c), Qt::NoModifier);
    }
}

} // namespace TestUi
