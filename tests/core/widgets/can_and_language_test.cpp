/*
 * Checks permission gates and language switchers in a window whose AppScope carries a session
 * cubit and a locale cubit. The tests drive the cubits by awaiting their tasks, or click a
 * switcher, and then read what the widgets show. No test passes a cubit to a widget under test:
 * the widgets reach them through the window they stand in. Events are processed before visibility
 * or geometry is read, because Qt applies layout changes through posted events.
 */
#include "core/l10n/locale_cubit.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/can.h"
#include "core/widgets/language_switcher.h"
#include "support/await_task.h"
#include "support/session_fixture.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A window offering the application's scope, with a toolbar row to put controls in.
class ScopedScreen : public SessionTest
{
protected:
    void SetUp() override
    {
        // The base runs first: the lines below use its db, client and cubit.
        SessionTest::SetUp();
        locale = std::make_unique<LocaleCubit>(*db, *client);
        window = TestUi::window();
        new AppScope(window.get(), nullptr, cubit.get(), nullptr, locale.get());
        row = new QHBoxLayout(window.get());
    }
    void TearDown() override
    {
        // The window goes before the session does, since its scope was given raw pointers to the
        // cubits. Settling then lets deferred deletions finish while the session still exists.
        window.reset();
        TestUi::settle();
        SessionTest::TearDown();
    }

    Can *gate(const QStringList &permissions)
    {
        auto *can = new Can(permissions, new QLabel(QStringLiteral("Delete")), window.get());
        row->addWidget(can);
        QApplication::processEvents();
        return can;
    }

    std::unique_ptr<LocaleCubit> locale;
    std::unique_ptr<QWidget> window;
    QHBoxLayout *row = nullptr;
};

TEST_F(ScopedScreen, CanFollowsTheSessionAndItsPermissions)
{
    TestUi::settle();
    Can *deleting = gate({QStringLiteral("products.delete"), QStringLiteral("products.manage")});
    Can *nothing = gate({});
    // Nobody signed in yet.
    EXPECT_FALSE(deleting->allows());
    EXPECT_FALSE(deleting->isVisible());

    // The gate was built before this login, so it has to react to the session changing, not just
    // read it once.
    TestSupport::await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
    EXPECT_TRUE(deleting->allows());
    EXPECT_TRUE(deleting->isVisible());
    EXPECT_TRUE(deleting->child()->isVisible());
    // An empty list never shows the child, not even to the owner.
    EXPECT_FALSE(nothing->allows());
    EXPECT_FALSE(nothing->isVisible());

    // A cashier without the permission.
    TestSupport::await(cubit->switchUser(SeedUsers::cashierId, SeedUsers::cashierPin));
    EXPECT_FALSE(deleting->allows());
    EXPECT_FALSE(deleting->isVisible());

    // The gate is already hidden for the cashier; signing out must not bring it back.
    TestSupport::await(cubit->logout());
    EXPECT_FALSE(deleting->isVisible());
}

TEST_F(ScopedScreen, AHiddenGateTakesNoRoomInItsRow)
{
    auto *before = new QLabel(QStringLiteral("A"));
    row->addWidget(before);
    Can *hidden = gate({QStringLiteral("products.delete")});
    auto *after = new QLabel(QStringLiteral("B"));
    row->addWidget(after);
    row->setSpacing(10);
    row->addStretch(1);
    QApplication::processEvents();
    ASSERT_FALSE(hidden->isVisible());
    // QRect::right() is the last pixel inside, hence the extra 1: a label covering 0 to 7 with the
    // next at 18 gives 18 - 7 - 1 = 10. A gate that still counted as a visible item, even with no
    // width, would add a second spacing and give 20.
    EXPECT_EQ(after->x() - before->geometry().right() - 1, 10);
}

TEST_F(ScopedScreen, AGateBuiltOutsideTheScreenFindsTheSessionWhenShown)
{
    // The owner signs in first, so the refusal below comes from the missing scope and not from a
    // missing user.
    TestSupport::await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
    auto *holder = new QWidget;
    auto *can = new Can({QStringLiteral("products.delete")}, new QLabel(QStringLiteral("x")), holder);
    EXPECT_FALSE(can->allows());
    // Adding the holder to the row reparents it into the window, which puts the scope among the
    // gate's ancestors.
    row->addWidget(holder);
    holder->show();
    QApplication::processEvents();
    EXPECT_TRUE(can->allows());
    EXPECT_TRUE(can->isVisible());
}

TEST_F(ScopedScreen, LanguageSwitcherChangesTheLanguage)
{
    TestSupport::await(locale->load());
    auto *compact = new LanguageSwitcher(false, window.get());
    auto *wide = new LanguageSwitcher(true, window.get());
    row->addWidget(compact);
    row->addWidget(wide);
    QApplication::processEvents();

    // Reads the texts in the order of segments(), which the clicks below also index: last() is
    // English and at(1) is standard Arabic.
    auto labels = [](LanguageSwitcher *switcher) {
        QStringList texts;
        for (QAbstractButton *segment : switcher->segments())
            texts << segment->text();
        return texts;
    };
    EXPECT_EQ(labels(compact), (QStringList{QStringLiteral("مصري"), QStringLiteral("فصحى"), QStringLiteral("English")}));
    EXPECT_EQ(labels(wide), (QStringList{QStringLiteral("العربية المصرية"), QStringLiteral("العربية الفصحى"),
                                         QStringLiteral("English")}));
    // Each segment takes the direction of the language it names, not that of the current one.
    EXPECT_EQ(compact->segments().first()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(compact->segments().last()->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(compact->current(), QStringLiteral("ar"));

    QTest::mouseClick(compact->segments().last(), Qt::LeftButton);
    TestUi::settle();
    EXPECT_EQ(locale->language().code, QStringLiteral("en"));
    EXPECT_TRUE(locale->chosen());
    EXPECT_EQ(db->getMeta<QString>(QString::fromLatin1(LocaleCubit::kLocaleKey)), QStringLiteral("en"));
    // Every switcher shows the new language.
    EXPECT_EQ(compact->current(), QStringLiteral("en"));
    EXPECT_EQ(wide->current(), QStringLiteral("en"));

    QTest::mouseClick(wide->segments().at(1), Qt::LeftButton);
    TestUi::settle();
    EXPECT_EQ(locale->language().code, QStringLiteral("ar_SA"));
    EXPECT_EQ(compact->current(), QStringLiteral("ar_SA"));
}

} // namespace
