// Renders every page of the controls gallery in English and in Arabic and saves the pictures
// under build/screenshots for a reviewer to compare with the look they should have; each page is
// inspected as the screen inspection checks a screen.
#include "core/theme/app_theme.h"
#include "core/widgets/context.h"
#include "core/widgets/desk/desk_page.h"
#include "gallery.h"
#include "support/motion_clock.h"
#include "support/screen_inspection.h"
#include "support/widget_helpers.h"

#include <QDir>
#include <QFileInfo>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

struct Language
{
    const char *suffix;
    QLocale locale;
};

TEST(Screenshot, GalleryInEnglishAndArabic)
{
    const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    ScreenInspection::KnownFindings known;
    for (const Language &language : {Language{"en", TestUi::english()}, Language{"ar", TestUi::egyptian()}}) {
        const bool english = language.locale.language() == QLocale::English;
        for (Gallery::Page page : Gallery::pages()) {
            SCOPED_TRACE(Gallery::nameOf(page).toStdString() + " " + language.suffix);
            MotionClock clock;
            // The controls page is long: show all of it.
            const QSize size = page == Gallery::Page::controls ? QSize(1440, 1320) : QSize(1440, 900);
            auto window = TestUi::window(language.locale, size);
            AppTheme::apply(english);
            auto *box = new QVBoxLayout(window.get());
            box->setContentsMargins(0, 0, 0, 0);
            QWidget *built = Gallery::build(page, language.locale, window.get());
            box->addWidget(built);
            built->show();
            QApplication::processEvents();
            // Past every opening motion: the panel's slide, the busy button's first turn.
            clock.advance(400);
            QApplication::processEvents();

            if (page == Gallery::Page::desk) {
                auto *desk = qobject_cast<DeskPage *>(built);
                ASSERT_TRUE(desk);
                EXPECT_EQ(desk->slotWidth(), 370);
                // The panel sits at the end edge: the right in English, the left in Arabic.
                const int slotX = desk->panelSlot()->mapTo(window.get(), QPoint()).x();
                if (english)
                    EXPECT_GT(slotX, 1000);
                else
                    EXPECT_EQ(slotX, 0);
            }

            const QImage shot = window->grab().toImage();
            const QString file = QStringLiteral("%1/gallery_%2_%3.png").arg(dir, Gallery::nameOf(page),
                                                                              QString::fromLatin1(language.suffix));
            EXPECT_TRUE(shot.save(file)) << file.toStdString();
            known.expectClean(window.get(), QFileInfo(file).completeBaseName());
            window.reset();
            TestUi::settle();
        }
    }
    AppTheme::apply(true);
}

} // namespace
