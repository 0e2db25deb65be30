// Where toasts stand in the real program: over a tabbed page, a list page with its search field
// at the top, and the till, in English and Egyptian Arabic at the small and a large size. Saves
// the pictures under build/screenshots/toasts.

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
#include <QLineEdit>
#include <QTabBar>
#include <QVBoxLayout>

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

// What a card over `widget` would hide, in the window's coordinates.
QRect toastPlaceSeen(const QWidget *widget, const QWidget *window)
{
    QRect seen(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget *p = widget->parentWidget(); p && p != window; p = p->parentWidget())
        seen &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return seen;
}

TEST_F(ToastPlaceTest, AToastHidesNoTabSearchFieldControlTitleOrIconOfTheScreenItStandsOn)
{
    const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/toasts");
    QDir().mkpath(dir);
    start();
    const struct
    {
        const char *name;
        const char *location;
    } screens[] = {{"inventory", Paths::kInventory}, {"contacts", Paths::kContacts}, {"till", Paths::kPos}};
    for (const char *code : {"en", "ar"}) {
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

                const QList<QWidget *> tabsAndFields = [&] {
                    QList<QWidget *> out;
                    for (QTabBar *tabs : window->findChildren<QTabBar *>())
                        out << tabs;
                    for (QLineEdit *field : window->findChildren<QLineEdit *>())
                        out << field;
                    return out;
                }();
                for (ToastCard *card : Toaster::shown()) {
                    for (QWidget *under : tabsAndFields) {
                        if (under->isVisible() && !card->isAncestorOf(under)) {
                            EXPECT_FALSE(card->geometry().intersects(toastPlaceSeen(under, window.get())))
                                << card->message().toStdString() << " over " << ScreenInspection::pathOf(under, window.get()).toStdString();
                        }
                    }
                }
                // Nothing else the user needs either: no control, title or icon tile.
                for (const QString &finding : ScreenInspection::findingsShown(window.get(), page))
                    EXPECT_FALSE(finding.contains(QStringLiteral("covered by ToastCard"))) << finding.toStdString();

                TestToasts::hideAll();
                motions.advance(Toaster::longLifeMs + ToastCard::enterMs);
                settle();
            }
        }
    }
}

} // namespace
