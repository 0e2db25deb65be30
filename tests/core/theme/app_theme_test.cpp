/*
 * Pins down the look of the application: fonts, palette, text styles, button and field states,
 * card shadows, layout direction and page motion. Many tests compare values returned by the theme
 * functions. Others build small windows with TestUi or paint into images and read the pixels back,
 * so they need a running QApplication. The shadow and box tests compare two renderings with each
 * other, not with stored pictures, so they hold for a changed look as long as it is painted
 * consistently.
 */
#include "core/l10n/app_localizations.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_style.h"
#include "core/theme/app_text.h"
#include "core/theme/app_theme.h"
#include "core/theme/depth.h"
#include "core/theme/focus_ring.h"
#include "core/theme/page_transitions.h"
#include "core/theme/radii.h"
#include "core/widgets/context.h"
#include "core/widgets/elided_label.h"
#include "support/widget_helpers.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

TEST(AppTheme, RegistersTheBuiltInFontsAndUsesCairo)
{
    // Families are looked up by name, so the fonts must be registered first. Without them the
    // later checks would only describe substitutes, hence ASSERT.
    ASSERT_TRUE(AppFonts::ensureLoaded());
    const QStringList families = QFontDatabase::families();
    EXPECT_TRUE(families.contains(AppFonts::cairo));
    EXPECT_TRUE(families.contains(AppFonts::icons));

    const ThemeData theme = AppTheme::light(true);
    EXPECT_EQ(theme.font.families().value(0), QStringLiteral("Cairo"));
    // families() is what was asked for, while QFontInfo reports what Qt matched. Only the second
    // reveals a silent substitute.
    EXPECT_EQ(QFontInfo(theme.font).family(), QStringLiteral("Cairo"));
    // Every weight the styles use resolves to a real Cairo face, not a synthesised one.
    for (int weight : {400, 500, 600, 700}) {
        const QFontInfo info(AppText::font(14, weight));
        EXPECT_EQ(info.family(), QStringLiteral("Cairo")) << weight;
        EXPECT_EQ(info.weight(), weight) << weight;
    }
}

TEST(AppTheme, PaletteCarriesTheBrandColours)
{
    const QPalette p = AppTheme::light(false).palette;
    EXPECT_EQ(p.color(QPalette::Window), AppColors::rgb(0xF2F5F7));
    EXPECT_EQ(p.color(QPalette::Base), AppColors::rgb(0xFFFFFF));
    EXPECT_EQ(p.color(QPalette::Text), AppColors::rgb(0x0F172A));
    EXPECT_EQ(p.color(QPalette::Highlight), AppColors::rgb(0x13928C));
    EXPECT_EQ(p.color(QPalette::ToolTipBase), AppColors::rgb(0x12384A));
    EXPECT_EQ(p.color(QPalette::PlaceholderText), AppColors::rgb(0x94A3B8));
}

TEST(AppText, StylesFollowTheTable)
{
    const AppTextTheme t = AppText::theme(true);
    struct Row
    {
        const char *name;
        TextStyle style;
        qreal size;
        int weight;
        // Empty where the style sets no colour of its own, as in labelLarge.
        std::optional<QColor> color;
    };
    const Row rows[] = {
        {"headlineSmall", t.headlineSmall, 22, 700, AppColors::text},
        {"titleLarge", t.titleLarge, 18, 700, AppColors::text},
        {"titleMedium", t.titleMedium, 15, 600, AppColors::text},
        {"titleSmall", t.titleSmall, 14, 600, AppColors::text},
        {"bodyLarge", t.bodyLarge, 15, 400, AppColors::text},
        {"bodyMedium", t.bodyMedium, 14, 400, AppColors::text},
        {"bodySmall", t.bodySmall, 12.5, 400, AppColors::slate},
        {"labelLarge", t.labelLarge, 14, 600, std::nullopt},
        {"labelMedium", t.labelMedium, 13, 500, AppColors::muted},
        {"labelSmall", t.labelSmall, 11.5, 600, AppColors::muted},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Exact comparison works because sizes such as 12.5 and 11.5 have no rounding error in
        // binary.
        EXPECT_EQ(row.style.size, row.size);
        EXPECT_EQ(row.style.weight, row.weight);
        EXPECT_EQ(row.style.color, row.color);
        EXPECT_EQ(row.style.font().families().value(0), QStringLiteral("Cairo"));
        // Sizes are pixels; Qt's points are three quarters of them at 96 dpi.
        EXPECT_DOUBLE_EQ(row.style.font().pointSizeF(), row.size * 0.75);
    }
    EXPECT_EQ(t.headlineSmall.lineHeight, 1.3);
    EXPECT_EQ(t.bodySmall.lineHeight, 1.45);
    EXPECT_FALSE(t.bodyMedium.lineHeight.has_value());
    EXPECT_FALSE(t.labelSmall.tabularDigits);
    EXPECT_TRUE(t.labelMedium.tabularDigits);
}

// The flag stands for English. Extra spacing would pull apart the joined letters of Arabic script,
// so it must be zero there.
TEST(AppText, SmallestLabelIsSpacedOnlyInEnglish)
{
    EXPECT_EQ(AppText::theme(true).labelSmall.letterSpacing, 0.6);
    EXPECT_EQ(AppText::theme(false).labelSmall.letterSpacing, 0.0);
    // In 64ths of a pixel 0.6 is 38.4, kept as 38/64 = 0.59375, which is why a tolerance of 0.01
    // is needed.
    EXPECT_NEAR(AppText::theme(true).labelSmall.font().letterSpacing(), 0.6, 0.01);  // Qt keeps 1/64 px
}

TEST(AppText, MicroLabelIsCapitalisedAndSpacedInEnglishOnly)
{
    auto en = TestUi::window(TestUi::english());
    std::unique_ptr<QLabel> english(AppText::micro(en.get(), QStringLiteral("Total sales")));
    EXPECT_EQ(english->text(), QStringLiteral("TOTAL SALES"));
    EXPECT_NEAR(english->font().letterSpacing(), 0.6, 0.01);
    EXPECT_EQ(english->palette().color(QPalette::WindowText), AppColors::muted);

    auto ar = TestUi::window(TestUi::egyptian());
    // The text mixes scripts: the Latin word stays in lower case, so capitals depend on the
    // window's language and not on the letters themselves.
    std::unique_ptr<QLabel> arabic(AppText::micro(ar.get(), QStringLiteral("إجمالي sales")));
    EXPECT_EQ(arabic->text(), QStringLiteral("إجمالي sales"));
    EXPECT_DOUBLE_EQ(arabic->font().letterSpacing(), 0.0);
}

TEST(AppText, MicroLabelStaysOnOneLineWithAnEllipsis)
{
    auto w = TestUi::window();
    auto *label = static_cast<ElidedLabel *>(AppText::micro(w.get(), QStringLiteral("a rather long caption"), w.get()));
    // Elision follows the current width: 60 px is too narrow for the caption, and at 400 px the
    // full text has to come back.
    label->setGeometry(0, 0, 60, 20);
    EXPECT_TRUE(label->isElided());
    label->setGeometry(0, 0, 400, 20);
    EXPECT_FALSE(label->isElided());
}

// The states overlap, so the order of the rules decides: error, then focus, disabled, hover and
// rest. The width does not follow the colour: it is 1.5 in the focused cases, with or without an
// error, and 1.0 in the others.
TEST(FieldOutline, FirstMatchingRuleWins)
{
    struct Case
    {
        const char *name;
        FieldState state;
        QColor color;
        qreal width;
    };
    const Case cases[] = {
        {"error_focused", {.error = true, .focused = true, .disabled = false, .hovered = false}, AppColors::red, 1.5},
        {"error_resting", {.error = true, .focused = false, .disabled = false, .hovered = true}, AppColors::red, 1.0},
        {"error_disabled", {.error = true, .focused = false, .disabled = true, .hovered = false}, AppColors::red, 1.0},
        {"focused_hovered", {.error = false, .focused = true, .disabled = false, .hovered = true}, AppColors::brand, 1.5},
        {"disabled_hovered", {.error = false, .focused = false, .disabled = true, .hovered = true}, AppColors::line, 1.0},
        {"hovered", {.error = false, .focused = false, .disabled = false, .hovered = true}, AppColors::borderHover, 1.0},
        {"rest", {}, AppColors::border, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FieldOutline outline = fieldOutline(c.state);
        EXPECT_EQ(outline.color, c.color);
        EXPECT_EQ(outline.width, c.width);
    }
}

// A disabled button can still lie under the pointer, so disabled must be tested before hover or
// the button would light up as if it could be pressed.
TEST(AppButtons, FilledBackgroundPutsDisabledBeforeHover)
{
    const QColor base = AppColors::brand, hover = AppColors::brandHover;
    EXPECT_EQ(AppButtons::filledBackground(base, hover, {}), base);
    EXPECT_EQ(AppButtons::filledBackground(base, hover, {.disabled = false, .hovered = true, .pressed = false}), hover);
    EXPECT_EQ(AppButtons::filledBackground(base, hover, {.disabled = true, .hovered = true, .pressed = false}),
              AppColors::line);
    EXPECT_EQ(AppButtons::filledForeground({.disabled = true, .hovered = true, .pressed = false}), AppColors::faint);
    EXPECT_EQ(AppButtons::filledForeground({}), AppColors::white);
}

// Samples half way across but only 3 px below the top, not the true centre: there the pixel
// belongs to the background, above the caption, where text cannot change its colour.
QColor centreOf(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    return image.pixelColor(image.width() / 2, 3);
}

TEST(AppButtons, LooksPaintTheirColours)
{
    auto w = TestUi::window();
    auto *layout = new QVBoxLayout(w.get());
    auto *confirm = new QPushButton(QStringLiteral("Save"));
    auto *ink = new QPushButton(QStringLiteral("Open"));
    auto *disabled = new QPushButton(QStringLiteral("Save"));
    auto *danger = new QPushButton(QStringLiteral("Delete"));
    for (QPushButton *b : {confirm, ink, disabled, danger})
        layout->addWidget(b);
    AppButtons::confirm(confirm);
    AppButtons::ink(ink);
    AppButtons::confirm(disabled);
    disabled->setEnabled(false);
    // Even with the pointer on it, a disabled button keeps the disabled look.
    disabled->setAttribute(Qt::WA_UnderMouse);
    AppButtons::filled(danger, AppColors::red, AppColors::red.darker(110));
    QApplication::processEvents();

    EXPECT_EQ(centreOf(confirm), AppColors::brand);
    EXPECT_EQ(centreOf(ink), AppColors::ink);
    EXPECT_EQ(centreOf(disabled), AppColors::line);
    EXPECT_EQ(centreOf(danger), AppColors::red);
    EXPECT_GE(confirm->height(), 40);
    EXPECT_GE(confirm->width(), 64);
}

TEST(AppButtons, FocusRingShowsForKeyboardFocusOnly)
{
    auto w = TestUi::window();
    auto *layout = new QVBoxLayout(w.get());
    auto *first = new QPushButton(QStringLiteral("First"));
    auto *save = new QPushButton(QStringLiteral("Save"));
    layout->addWidget(first);
    layout->addWidget(save);
    AppButtons::confirm(save);
    QApplication::processEvents();
    FocusRing *ring = FocusRing::of(save);
    ASSERT_TRUE(ring);

    save->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(ring->isVisible());
    // Focus has to leave and come back. Calling setFocus again on the widget that already has it
    // sends no new focus event, so the ring would never learn of the keyboard reason.
    first->setFocus(Qt::TabFocusReason);
    save->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(ring->isVisible());
    // Drawn just outside the control.
    EXPECT_EQ(ring->geometry(), save->geometry().adjusted(-2, -2, 2, 2));
    first->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(ring->isVisible());
}

TEST(AppStyle, FieldOutlineFollowsTheErrorProperty)
{
    auto w = TestUi::window();
    auto *layout = new QVBoxLayout(w.get());
    auto *field = new QLineEdit;
    layout->addWidget(field);
    QApplication::processEvents();
    // Renders the field afresh on each call and takes the middle of its left edge, where the
    // outline is straight and the rounded corners do not mix in.
    const auto leftEdge = [&] {
        const QImage image = field->grab().toImage();
        return image.pixelColor(0, image.height() / 2);
    };
    const QColor rest = leftEdge();
    // Setting the property has to be enough: the next rendering must show the error without a
    // further call from here.
    field->setProperty(AppStyle::errorProperty, true);
    const QColor error = leftEdge();
    EXPECT_NE(rest, error);
    // An edge pixel may be blended with its surroundings, so the test asks for clearly red, more
    // than 60 above green, and not for an exact colour.
    EXPECT_GT(error.red(), error.green() + 60) << qPrintable(error.name());
    EXPECT_GE(field->height(), 40);
}

TEST(Depth, SurfaceTokens)
{
    EXPECT_EQ(Radii::controlR, 8);
    EXPECT_EQ(Radii::cardR, 12);
    const Decoration rest = Depth::surface();
    EXPECT_EQ(rest.fill, AppColors::white);
    // Written as 0xAARRGGBB: black at alpha 15 of 255, about 6 %.
    EXPECT_EQ(rest.border.rgba(), 0x0F000000u);
    EXPECT_EQ(rest.borderWidth, 1);
    EXPECT_EQ(rest.radius, 12);
    ASSERT_EQ(rest.shadows.size(), 2);
    EXPECT_EQ(rest.shadows[0].color.rgba(), 0x08000000u);
    EXPECT_EQ(rest.shadows[0].offset, QPointF(0, 1));
    EXPECT_EQ(rest.shadows[0].blur, 2);
    EXPECT_EQ(rest.shadows[1].color.rgba(), 0x05000000u);
    EXPECT_EQ(rest.shadows[1].blur, 6);
    EXPECT_EQ(rest.shadows[1].spread, -1);

    const Decoration raised = Depth::surface(true);
    ASSERT_EQ(raised.shadows.size(), 2);
    EXPECT_EQ(raised.shadows[0].color.rgba(), 0x0A000000u);
    EXPECT_EQ(raised.shadows[0].blur, 3);
    EXPECT_EQ(raised.shadows[1].color.rgba(), 0x0F0F172Au);
    // The downward offset is what makes the shadow reach further below than above. The negative
    // spread draws it in on all sides alike.
    EXPECT_EQ(raised.shadows[1].offset, QPointF(0, 6));
    EXPECT_EQ(raised.shadows[1].blur, 16);
    EXPECT_EQ(raised.shadows[1].spread, -4);
    // The raised shadow reaches further below the card than to the sides.
    const QMarginsF reach = Depth::shadowExtent(raised);
    EXPECT_GT(reach.bottom(), reach.top());
}

// The shadows of a box at (100, 100) of `size` on a clear canvas of `canvas`.
QImage shadowsOf(const Decoration &look, QSize size, QSize canvas)
{
    // The canvas starts transparent and only the shadows are painted, so the alpha of a pixel is
    // the strength of the shadow there.
    QImage out(canvas, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    Depth::paintShadows(painter, QRectF(QPointF(100, 100), QSizeF(size)), look);
    return out;
}

// A dark shadow, so that a misplaced piece of it shows in the alpha.
Decoration darkShadow(qreal blur, qreal spread, QPointF offset = {})
{
    // Keeps the shape of the raised card but swaps its two faint shadows, of alpha 10 and 15, for
    // one of alpha 255. Small errors would vanish in rounding otherwise.
    Decoration look = Depth::surface(true);
    look.shadows = {{QColor(0, 0, 0, 255), offset, blur, spread}};
    return look;
}

TEST(Depth, AWindowSizedCardKeepsASmallShadow)
{
    // Other tests may already have filled the cache, so only its growth is measured.
    const std::size_t before = Depth::cachedShadowBytes();
    // At 4 bytes a pixel, 1500 x 900 comes to 5.4 million bytes. The limit below is 256 KiB for
    // both cards together, which rules out caching either at full size.
    shadowsOf(Depth::surface(true), QSize(1500, 900), QSize(1800, 1200));
    shadowsOf(Depth::surface(true), QSize(1400, 850), QSize(1800, 1200));
    // A whole blurred copy of either card would take some 5 MiB.
    EXPECT_LT(Depth::cachedShadowBytes() - before, std::size_t(256) * 1024);
}

TEST(Depth, AWiderCardsShadowOnlyGrowsInTheMiddle)
{
    // One pixel wider and taller: the same shadow with one column and one row more in the
    // middle, whatever the blur and the corners.
    const struct
    {
        qreal blur;
        qreal spread;
        QPointF offset;
        QSize size;
    } cases[] = {{16, -4, {0, 6}, {400, 300}}, {3, 0, {0, 1}, {250, 90}}, {6, -1, {0, 1}, {90, 400}},
                 {16, 0, {0, 0}, {60, 50}}};
    for (const auto &c : cases) {
        const Decoration look = darkShadow(c.blur, c.spread, c.offset);
        // Leaves 100 px around the box on each side. The larger box gets a canvas larger by the
        // same pixel, so the margins stay equal.
        const QSize canvas = c.size + QSize(200, 200);
        const QImage base = shadowsOf(look, c.size, canvas);
        const QImage wider = shadowsOf(look, c.size + QSize(1, 1), canvas + QSize(1, 1));
        const int midX = 100 + c.size.width() / 2;
        const int midY = 100 + c.size.height() / 2;
        int worst = 0;
        QPoint at;
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                // Finds the matching pixel in the larger picture: unchanged before the middle, one
                // further from the middle on. For the box 400 wide midX is 300, so column 299 maps
                // to 299 and column 300 to 301, which skips the added column.
                const int wx = x < midX ? x : x + 1;
                const int wy = y < midY ? y : y + 1;
                const int d = std::abs(qAlpha(base.pixel(x, y)) - qAlpha(wider.pixel(wx, wy)));
                if (d > worst) {
                    worst = d;
                    at = QPoint(x, y);
                }
            }
        }
        // Two steps of alpha out of 255 are allowed for rounding. The largest difference is
        // reported once per case, with its place, instead of once per pixel.
        EXPECT_LE(worst, 2) << "blur " << c.blur << ", " << c.size.width() << "x" << c.size.height()
                            << ": differs at " << at.x() << "," << at.y();
        // And there is a shadow at all, darkest under the box.
        EXPECT_GT(qAlpha(base.pixel(midX, midY)), 100);
        EXPECT_EQ(qAlpha(base.pixel(2, 2)), 0);
    }
}

// A card repaints a few figures at a time, a part of its box: whatever part, the pixels are
// those of the whole box painted at once, on the face (filled plainly) and across the rounded
// edge alike, where the painter is moved as a widget's is.
TEST(Depth, ABoxPaintedInPartsIsTheBoxPaintedWhole)
{
    Decoration bill;
    bill.fill = AppColors::ink;
    bill.radius = 12;
    // At 0.6 opacity a pixel painted twice differs from one painted once, so any overlap between
    // separately painted pieces shows up with this look.
    Decoration seeThrough = Depth::surface();
    seeThrough.fill = AppColors::withOpacity(AppColors::white, 0.6);
    const struct
    {
        const char *name;
        Decoration look;
    } looks[] = {{"card", Depth::surface()}, {"raised card", Depth::surface(true)}, {"bill", bill},
                 {"see-through fill", seeThrough}};
    const QRectF box(10, 10, 300, 120);
    // In the box's own coordinates: the face alone, across an edge, a corner, all of it.
    const QRegion parts[] = {QRegion(40, 40, 200, 50), QRegion(0, 50, 60, 30), QRegion(270, 100, 60, 40),
                             QRegion(30, 15, 80, 20) + QRegion(150, 60, 100, 70), QRegion(0, 0, 330, 150)};
    // Parts are given in the box's coordinates but pixels are read in the image's, so each part is
    // shifted by this offset before the comparison.
    const QPoint offset(17, 9);
    const auto canvas = [] {
        QImage image(360, 180, QImage::Format_ARGB32_Premultiplied);
        image.fill(AppColors::page);
        return image;
    };
    for (const auto &look : looks) {
        QImage whole = canvas();
        {
            // The inner block ends the painter before the image is copied or compared.
            QPainter painter(&whole);
            painter.translate(offset);
            Depth::paintBox(painter, box, look.look);
        }
        for (const QRegion &part : parts) {
            QImage inParts = canvas();
            {
                QPainter painter(&inParts);
                painter.translate(offset);
                Depth::paintBox(painter, box, look.look, part);
            }
            const QRegion painted = part.translated(offset);
            const QRgb ground = canvas().pixel(0, 0);
            // Checks two things at once: inside the part each pixel equals the whole painting
            // exactly, and outside it the ground is untouched. paintBox must therefore keep its
            // shadows and its fill within the region it is given.
            for (int y = 0; y < inParts.height(); ++y)
                for (int x = 0; x < inParts.width(); ++x)
                    ASSERT_EQ(inParts.pixel(x, y), painted.contains(QPoint(x, y)) ? whole.pixel(x, y) : ground)
                        << look.name << ": differs at " << x << "," << y;
        }
    }
}

TEST(Language, DirectionFollowsTheLanguage)
{
    auto w = TestUi::window(TestUi::egyptian());
    // The child gets no language of its own. It must take direction and texts from its window,
    // also when the window's language changes later.
    auto *child = new QLabel(w.get());
    EXPECT_EQ(w->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(child->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(l10nOf(child).localeName(), QStringLiteral("ar"));

    applyLanguage(w.get(), TestUi::standardArabic());
    EXPECT_EQ(child->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(l10nOf(child).localeName(), QStringLiteral("ar_SA"));

    applyLanguage(w.get(), TestUi::english());
    EXPECT_EQ(child->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(l10nOf(child).localeName(), QStringLiteral("en"));
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
}

TEST(PageTransitions, PagesComeInFromTheEndSide)
{
    // Early in the motion a root page has not moved yet (its curve starts at 30 %).
    EXPECT_EQ(AppPageTransitions::incoming(true, Qt::LeftToRight, 0.2, 1000).opacity, 0.0);
    // At a width of 1000 a root page starts 12 from its place and another page 40. Right to left
    // keeps these distances and turns the sign.
    EXPECT_DOUBLE_EQ(AppPageTransitions::incoming(true, Qt::LeftToRight, 0.0, 1000).dx, 12.0);
    EXPECT_DOUBLE_EQ(AppPageTransitions::incoming(false, Qt::LeftToRight, 0.0, 1000).dx, 40.0);
    // Right to left: from the left, a negative offset.
    EXPECT_DOUBLE_EQ(AppPageTransitions::incoming(false, Qt::RightToLeft, 0.0, 1000).dx, -40.0);
    EXPECT_DOUBLE_EQ(AppPageTransitions::incoming(true, Qt::RightToLeft, 0.0, 1000).dx, -12.0);
    // The motion has to end at offset 0 and full opacity, or the page would stay shifted or faint
    // after the transition.
    const PageFrame done = AppPageTransitions::incoming(false, Qt::RightToLeft, 1.0, 1000);
    EXPECT_DOUBLE_EQ(done.dx, 0.0);
    EXPECT_DOUBLE_EQ(done.opacity, 1.0);
    // The covered page is gone within the first 35 %.
    EXPECT_DOUBLE_EQ(AppPageTransitions::outgoingOpacity(0.0), 1.0);
    // At 0.2 it is enough that the fade is under way; the exact value is left to the curve.
    EXPECT_LT(AppPageTransitions::outgoingOpacity(0.2), 1.0);
    EXPECT_DOUBLE_EQ(AppPageTransitions::outgoingOpacity(0.35), 0.0);
}

} // namespace
