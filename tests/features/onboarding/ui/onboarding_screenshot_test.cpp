// The set-up wizard as a reviewer looks at it, every step in English and Egyptian Arabic at the
// smallest supported window and a large one; saved under build/screenshots/onboarding. The
// frame's measures are checked on each picture, and each is inspected as the screen inspection
// checks a screen.
#include "features/finance/ui/finance_fixture.h"
#include "features/onboarding/ui/onboarding_page.h"
#include "features/onboarding/ui/step_frame.h"
#include "features/onboarding/ui/type_step.h"
#include "support/screen_inspection.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace {

class OnboardingScreenshots : public FinanceUiTest
{
protected:
    // Findings that are accepted and not reported. It starts with those of the receipt designer;
    // the test adds its own.
    ScreenInspection::KnownFindings known{ScreenInspection::receiptDesignerFindings()};
};

TEST_F(OnboardingScreenshots, EveryStepInBothDirections)
{
    // Added before the first picture is inspected. The reason given beside the pattern says why
    // this finding is no mistake of the screen.
    known.add(QStringLiteral("check a | *CatalogStep*ChoiceChip | \"Services\" | *"),
              QStringLiteral("demo data: the category \"Services\" shares its name with a catalogue text"));
    // The store's type still open, so the wizard has all seven steps.
    server->state().record("tenant")["settings"].as_object().erase("business_type_locked");
    // The wizard decides on its steps from the session, so the session must be read again after
    // the lock is removed and before a page is built.
    TestSupport::await(session->refresh());

    const struct
    {
        const char *language;
        QLocale locale;
    } languages[] = {{"en", TestUi::english()}, {"ar", TestUi::egyptian()}};
    const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/onboarding");
    // Saving a picture does not create its directory.
    QDir().mkpath(dir);
    // Two languages, two sizes and seven steps make 28 pictures. Each pair of language and size
    // gets its own window and page.
    for (const auto &language : languages)
        for (const QSize size : {QSize(1024, 768), QSize(1600, 1000)}) {
            show(language.locale, size);
            auto *page = new OnboardingPage(*scopeOf(window.get()));
            layout->addWidget(page);
            page->show();
            TestUi::settle();
            // Taken from the page and not from the language, so the side checks below follow the
            // direction the page really has.
            const bool rtl = page->layoutDirection() == Qt::RightToLeft;
            ASSERT_EQ(page->lastIndex(), 6);
            for (int i = 0; i <= page->lastIndex(); ++i) {
                // The page opens on step 0, so only the later ones need a move.
                if (i > 0)
                    TestSupport::await(page->next());
                // Runs the fade to just past its end on the test's clock, so no picture shows a
                // step half faded in. The short real wait after it is for work that does not
                // follow that clock.
                motion.advance(OnboardingPage::kFadeMs + 20);
                TestUi::settle();
                QTest::qWait(100);
                TestUi::settle();
                SCOPED_TRACE(QStringLiteral("%1 %2 step %3").arg(QLatin1String(language.language)).arg(size.width()).arg(i).toStdString());
                EXPECT_EQ(page->strip()->height(), OnboardingPage::kStripHeight);
                EXPECT_EQ(page->sidePanel()->width(), OnboardingPage::kPanelWidth);
                // Both sides are true or both false: left to right the panel starts at x = 0,
                // right to left it must not.
                EXPECT_EQ(page->sidePanel()->mapTo(page, QPoint(0, 0)).x() == 0, !rtl) << "the panel at the start";
                auto *column = page->step()->findChild<QWidget *>(QStringLiteral("stepColumn"));
                ASSERT_TRUE(column);
                EXPECT_LE(column->width(), StepFrame::maxColumnWidth);
                // A step without this box is skipped here; its column width has already been
                // checked.
                if (auto *box = page->step()->findChild<QWidget *>(QStringLiteral("stepActionBox"))) {
                    EXPECT_EQ(box->width(), StepFrame::actionWidth);
                    // Below the scrolling part or in it, the box keeps its place across the column.
                    const QPoint at = box->mapTo(page->step(), QPoint(0, 0)) - column->mapTo(page->step(), QPoint(0, 0));
                    // The box's place measured from the column's left edge. The height is set to
                    // 0, since only the side matters.
                    const QRect inColumn(QPoint(at.x(), 0), box->size());
                    const int middle = column->width() / 2;
                    // Left to right the box must reach past the column's middle, right to left it
                    // must begin before it.
                    EXPECT_TRUE(rtl ? inColumn.left() < middle : inColumn.right() > middle) << "at the end side";
                }
                if (auto *type = qobject_cast<TypeStep *>(page->step())) {
                    EXPECT_EQ(type->card(QStringLiteral("retail"))->width(), TypeStep::kCardWidth);
                }
                const QString file = QStringLiteral("%1/step%2_%3_%4.png")
                                         .arg(dir)
                                         .arg(i)
                                         .arg(QLatin1String(language.language))
                                         .arg(size.width());
                // Saved before the inspection, so a picture with findings can still be looked at.
                ASSERT_TRUE(window->grab().save(file)) << qPrintable(file);
                known.expectClean(window.get(), QFileInfo(file).completeBaseName(), page);
            }
            // Destroys the page along with the window before the next pair builds its own.
            window.reset();
            TestUi::settle();
        }
}

} // namespace
