// Saves the till's views under build/screenshots/till in English and both Arabics, at the small and
// the large window size, for a reviewer to hold against their intended look; each view is
// inspected as the screen inspection checks a screen.
#include "core/theme/app_theme.h"
#include "core/widgets/layers.h"
#include "core/widgets/overlay_route.h"
#include "features/pos/data/cart_cubit.h"
#include "features/pos/ui/cart_list.h"
#include "features/pos/ui/line_editor.h"
#include "features/pos/ui/products_pane.h"
#include "features/products/ui/variant_picker.h"
#include "support/motion_clock.h"
#include "support/widget_helpers.h"
#include "support/screen_inspection.h"
#include "till_page.h"

#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Each pairing of language and size gets a fresh window, in which the page is taken through five
// views: the tiles, a category's list, the line editor and the variant picker twice. Three
// languages by two sizes by five views makes thirty pictures.
TEST(Screenshot, TillViews)
{
    const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/till");
    QDir().mkpath(dir);
    struct Language
    {
        const char *suffix;
        QLocale locale;
    };
    for (const Language &language : {Language{"en", TestUi::english()}, Language{"ar", TestUi::egyptian()},
                                     Language{"ar_SA", TestUi::standardArabic()}}) {
        for (const QSize size : {QSize(1024, 768), QSize(1600, 900)}) {
            // The width alone tells the sizes apart, so names stay distinct:
            // pane_tiles_ar_SA_1600.png is the tiles view in the 1600 by 900 window.
            const QString tag = QStringLiteral("%1_%2").arg(QString::fromLatin1(language.suffix)).arg(size.width());
            SCOPED_TRACE(tag.toStdString());
            MotionClock clock;
            const bool english = language.locale.language() == QLocale::English;
            AppTheme::apply(english);
            auto window = TestUi::window(language.locale, size);
            auto *box = new QVBoxLayout(window.get());
            box->setContentsMargins(0, 0, 0, 0);
            auto *page = new Gallery::TillPage(english, window.get());
            box->addWidget(page);
            page->show();
            // The line editor below is opened on the cart's first line, so the test stops here if
            // the cart is still empty after ten seconds.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !page->cart().state().isEmpty(); }, 10000));
            clock.advance(400);
            // Pending events are handled first so the picture and the inspection see the same
            // finished layout. A failed save is recorded and the remaining views are still taken.
            const auto save = [&](const char *name) {
                QApplication::processEvents();
                const QString file = QStringLiteral("%1/%2_%3.png").arg(dir, QString::fromLatin1(name), tag);
                EXPECT_TRUE(window->grab().toImage().save(file)) << file.toStdString();
                ScreenInspection::expectClean(window.get(), QString::fromLatin1(name) + u' ' + tag);
            };
            save("pane_tiles");

            page->pane()->open(qint64(1));
            page->pane()->field()->setFocus();
            clock.advance(400);
            save("pane_list");

            // The returned task stays unawaited while the picture is taken, because waiting for it
            // here would block on an editor that nobody closes.
            auto editing = editLine(page->cartList(), page->cart(), 0, page->cart().state().lines()[0]);
            clock.advance(400);
            save("line_editor");
            for (OverlayRoute *route : Layers::openOn(window.get()))
                route->dismiss();
            clock.advance(400);
            // Waiting comes after the routes are dismissed and the clock has moved on, so the task
            // has ended before the next view opens.
            QCoro::waitFor(editing);

            auto picking = pickVariants(page, page->tee(), page->cart().quantities(), 1);
            clock.advance(400);
            save("variant_picker");
            for (OverlayRoute *route : Layers::openOn(window.get()))
                route->dismiss();
            clock.advance(400);
            QCoro::waitFor(picking);

            // The same product with no quantities in the cart and the last argument set, saved as
            // the purchase look.
            auto buying = pickVariants(page, page->tee(), {}, 1, true);
            clock.advance(400);
            save("variant_picker_purchase");
            for (OverlayRoute *route : Layers::openOn(window.get()))
                route->dismiss();
            clock.advance(400);
            QCoro::waitFor(buying);

            // The page and its layout belong to the window and go with it, before the next round
            // changes the theme.
            window.reset();
            TestUi::settle();
        }
    }
    // The theme outlives the windows, so the English one is put back after the last Arabic round.
    AppTheme::apply(true);
}

} // namespace
