// Where toasts stand in the real program: over a tabbed page, a list page with its search field
// at the top, and the till, in the three languages at the small and a large size. Saves the
// pictures under build/screenshots/toasts.

#include "app/router/app_router.h"
#include "app/shell/app_shell.h"
#include "app/tavlino_app.h"
#include "core/auth/session_cubit.h"
#include "core/l10n/locale_cubit.h"
#include "core/routing/paths.h"
#include "core/widgets/toast_card.h"
#include "core/widgets/toaster.h"
#include "support/app_root_fixture.h"
#include "support/await_task.h"
#include "support/motion_clock.h"
#include "support/screen_inspection.h"
#include "support/session_fixture.h"
#include "support/toasts.h"
#include "support/widget_helpers.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using TestSupport::await;

class ToastPlaceTest : public AppRootTest
{
protected:
    void start()
    {
        startSignedIn("en");
        settle();
    }

    void settle() { settleWithServer(motions); }

    MotionClock motions;
};

TEST_F(ToastPlaceTest, ToastsStandAtTheWindowsTopLeftCornerOverEveryScreenInEveryLanguage)
{
    const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/toasts");
    QDir().mkpath(dir);
    start();
    const struct
    {
        const char *name;
        const char *location;
    } screens[] = {{"inventory", Paths::kInventory}, {"contacts", Paths::kContacts}, {"till", Paths::kPos}};
    for (const char *code : {"en", "ar", "ar_SA"}) {
        await(app->localeCubit().set(QString::fromLatin1(code)));
        settle();
        for (const QSize size : {QSize(1024, 768), QSize(1600, 900)}) {
            window->resize(size);
            for (const auto &screen : screens) {
                const QString tag = QStringLiteral("%1_%2_%3").arg(QString::fromLatin1(screen.name), QString::fromLatin1(code)).arg(size.width());
                SCOPED_TRACE(tag.toStdString());
                app->router().go(QString::fromLatin1(screen.location));
                settle();
                QWidget *page = app->router().currentPage();
                ASSERT_TRUE(page);
                // Two at once, the older with a button and two lines: the stack is as tall as it
                // commonly gets.
                Toaster::show(page, QStringLiteral("The printer did not answer, so the receipt was kept to print later"),
                              {ToastAction(QStringLiteral("Open file"), [] {})}, ToastKind::error);
                Toaster::show(page, QStringLiteral("Saved"));
                // Only the cards' entrance: settling the page moves the motion clock on by
                // 400 ms a round, and on a loaded machine enough rounds would outlive "Saved".
                TestUi::settle();
                motions.advance(ToastCard::enterMs);
                TestUi::settle();
                ASSERT_EQ(Toaster::shown().size(), 2);
                EXPECT_TRUE(window->grab().save(QStringLiteral("%1/%2.png").arg(dir, tag)));

                const QList<ToastCard *> cards = Toaster::shown();
                for (int i = 0; i < cards.size(); ++i) {
                    EXPECT_EQ(cards[i]->geometry().topLeft(), QPoint(16, 64 + 84 * i)) << cards[i]->message().toStdString();
                    EXPECT_EQ(cards[i]->width(), 360);
                }
                // What lies under the cards there is theirs to cover: the inspection reports
                // nothing of the place (the cards' English words in Arabic are this test's).
                for (const QString &finding : ScreenInspection::findingsShown(window.get(), page))
                    EXPECT_FALSE(finding.startsWith(QStringLiteral("check c"))
                                 && (finding.contains(QStringLiteral("ToastCard")) || finding.contains(QStringLiteral("| toast "))))
                        << finding.toStdString();

                TestToasts::hideAll();
                motions.advance(Toaster::longLifeMs + ToastCard::enterMs);
                settle();
            }
        }
    }
}

// The inspection's own toast check: a card away from its corner, or under something, is told.
TEST_F(ToastPlaceTest, TheInspectionTellsAToastOutOfItsPlaceOrUnderAWidget)
{
    start();
    app->router().go(QString::fromLatin1(Paths::kContacts));
    settle();
    QWidget *page = app->router().currentPage();
    ASSERT_TRUE(page);
    Toaster::show(page, QStringLiteral("Saved"));
    TestUi::settle();
    motions.advance(ToastCard::enterMs);
    TestUi::settle();
    ToastCard *card = Toaster::shown().value(0);
    ASSERT_TRUE(card);
    const auto toastFindings = [&] {
        QStringList out;
        for (const QString &finding : ScreenInspection::findingsShown(window.get(), page))
            if (finding.contains(QStringLiteral("| toast ")))
                out << finding;
        return out;
    };
    EXPECT_TRUE(toastFindings().isEmpty()) << toastFindings().join(u'\n').toStdString();

    card->move(window->width() - 16 - 360, 64);
    EXPECT_EQ(toastFindings().size(), 1) << toastFindings().join(u'\n').toStdString();

    card->move(16, 64);
    auto *cover = new QWidget(window.get());
    cover->setGeometry(card->geometry());
    cover->show();
    EXPECT_EQ(toastFindings().size(), 1) << toastFindings().join(u'\n').toStdString();
    delete cover;
    TestToasts::hideAll();
}

} // namespace
