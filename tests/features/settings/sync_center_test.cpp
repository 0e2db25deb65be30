/*
 * Follows a record through the sync centre: queued in the outbox, pushed, accepted or refused by
 * the fake service, and discarded by the user. The page and the sync holder work over the same
 * service, so tests change the outbox or start a sync and then check that the cards, the status
 * and the pending count follow. Two clocks are moved apart from each other: the fixture's clock
 * dates the records, and the motion clock carries dialogs open and shut.
 */
#include "core/sync/sync_cubit.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/utils/fmt.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/layers.h"
#include "core/widgets/overlay_route.h"
#include "features/settings/data/sync_center_state.h"
#include "features/settings/ui/sync_center_page.h"
#include "support/await_task.h"
#include "support/fake_connectivity.h"
#include "support/motion_clock.h"
#include "support/sync_fixture.h"
#include "support/widget_helpers.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The sync centre over a real outbox file, a sync holder and the fake service.
class SyncCenterTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        // The date locale is shared by the whole process. It is kept here and put back in
        // TearDown, so that the English month names expected below don't leak into other tests.
        m_dateLocale = Fmt::dateLocale();
        Fmt::setDateLocale(QStringLiteral("en"));
        // Built after the base has set up, because it takes the service the base creates.
        sync = std::make_unique<SyncCubit>(*service, connectivity, clock);
        window = TestUi::window(TestUi::english(), {1024, 768});
        (new QVBoxLayout(window.get()))->setContentsMargins(0, 0, 0, 0);
    }

    // Taken down from the outside in: the page refers to the sync holder and the service, and the
    // holder refers to the service, so each goes before what it uses.
    void TearDown() override
    {
        window.reset();
        TestUi::settle();
        sync.reset();
        Fmt::setDateLocale(m_dateLocale);
        SyncFixture::TearDown();
    }

    SyncCenterPage *open()
    {
        auto *page = new SyncCenterPage(*service, *sync);
        window->layout()->addWidget(page);
        TestUi::settle();
        return page;
    }

    // One sale the service refuses at the next push, with its offline receipt; returns its key.
    QString refusedSale()
    {
        // The key ties three things together: the outbox record, the offline receipt stored under
        // it, and the refusal the service will give. All three must be in place before syncNow()
        // pushes.
        const QString uuid = TestSupport::await(service->enqueue("invoice", json::object{{"number", 1}}));
        db->put(LocalDb::offlineInvoices, uuid, json::object{{"number", "OFF-1"}});
        FakeApi::SyncControl::reject(serverState(), uuid, "invalid", "Product 10 is out of stock");
        // One minute between queueing and pushing, so the record's time and the sync's time
        // differ: queued at 11:59 PM, pushed at midnight.
        clock.advance(60'000);
        TestSupport::await(sync->syncNow());
        return uuid;
    }

    // The titles as read: without the marks that only steer their direction.
    static QStringList titles(const SyncCenterPage *page)
    {
        QStringList out;
        for (const QWidget *card : page->rowCards())
            out << card->findChild<QLabel *>("outboxTitle")->text().remove(QChar(0x200E)).remove(QChar(0x200F));
        return out;
    }

    OverlayRoute *dialog() const
    {
        const QList<OverlayRoute *> open = Layers::openOn(window.get());
        return open.isEmpty() ? nullptr : open.last();
    }

    // Presses discard on the card at `row`, then the dialog button named `button`. The row must be
    // a refused one, since a waiting card has no discard button. Each motion step lets the dialog
    // finish opening or closing before the next look.
    void answerDiscard(SyncCenterPage *page, int row, const char *button)
    {
        QTest::mouseClick(page->rowCards().at(row)->findChild<QPushButton *>("discard"), Qt::LeftButton);
        motion.advance(200);
        ASSERT_TRUE(dialog());
        QTest::mouseClick(dialog()->findChild<QPushButton *>(button), Qt::LeftButton);
        motion.advance(200);
        TestUi::settle();
    }

    MotionClock motion;
    FakeConnectivity connectivity;
    std::unique_ptr<SyncCubit> sync;
    // Declared after the sync holder, so it is also destroyed before it if TearDown never runs.
    std::unique_ptr<QWidget> window;

private:
    QString m_dateLocale;
};

TEST_F(SyncCenterTest, AnEmptyOutboxShowsTheStatusCardAndTheEmptyView)
{
    SyncCenterPage *page = open();
    EXPECT_TRUE(page->rowCards().isEmpty());
    ASSERT_TRUE(page->emptyView());
    EXPECT_TRUE(page->emptyView()->isVisible());
    EXPECT_EQ(page->emptyView()->height(), SyncCenterPage::kEmptyHeight);
    EXPECT_EQ(page->emptyView()->icon(), AppIcons::done);
    EXPECT_EQ(page->statusTitle()->text(), "Online");
    EXPECT_EQ(page->statusIcon(), AppIcons::cloudDone);
    EXPECT_FALSE(page->statusSubtitle()->isVisible()) << "no sync yet: no time to show";
    EXPECT_TRUE(page->syncButton()->isEnabled());
}

TEST_F(SyncCenterTest, ARefusedRecordIsRedWithDiscardAndAWaitingOneHasNeither)
{
    refusedSale();
    // The second minute: the sale dates from 11:59 PM on 31 October, and the expense from 12:01 AM
    // on 1 November. The cards run from the older record to the newer.
    clock.advance(60'000);
    TestSupport::await(service->enqueue("expense", json::object{{"amount", 50}}));
    SyncCenterPage *page = open();

    ASSERT_EQ(page->rowCards().size(), 2);
    EXPECT_EQ(titles(page), (QStringList{"invoice \u2022 31 Oct 2024 - 11:59 PM", "expense \u2022 1 Nov 2024 - 12:01 AM"}));
    const QWidget *refused = page->rowCards().at(0);
    const QWidget *waiting = page->rowCards().at(1);
    EXPECT_TRUE(refused->property("refused").toBool());
    ASSERT_TRUE(refused->findChild<QLabel *>("outboxError"));
    EXPECT_EQ(refused->findChild<QLabel *>("outboxError")->text(), "Product 10 is out of stock");
    EXPECT_NE(refused->findChild<QPushButton *>("discard"), nullptr);
    EXPECT_FALSE(waiting->property("refused").toBool());
    EXPECT_EQ(waiting->findChild<QLabel *>("outboxError"), nullptr);
    EXPECT_EQ(waiting->findChild<QPushButton *>("discard"), nullptr);
    // With rows on show there is no empty view at all, rather than a hidden one.
    EXPECT_EQ(page->emptyView(), nullptr);
    EXPECT_TRUE(page->statusSubtitle()->text().startsWith("Last sync ")) << qPrintable(page->statusSubtitle()->text());
}

// An Arabic row reads from the right like the rest of the screen, with the record's kind as
// the outbox holds it; the service's refusal keeps the direction of its own words.
TEST_F(SyncCenterTest, AnArabicRowRunsInTheScreensDirectionWithTheKindAsStored)
{
    refusedSale();
    for (const QLocale &locale : {TestUi::egyptian(), TestUi::standardArabic()}) {
        SCOPED_TRACE(locale.name().toStdString());
        // Replacing the window destroys the one before it together with its page, while the
        // refused sale stays in the outbox for both locales.
        window = TestUi::window(locale, {1024, 768});
        (new QVBoxLayout(window.get()))->setContentsMargins(0, 0, 0, 0);
        SyncCenterPage *page = open();
        ASSERT_EQ(page->rowCards().size(), 1);
        const auto *title = page->rowCards().first()->findChild<ElidedLabel *>("outboxTitle");
        const auto *refusal = page->rowCards().first()->findChild<ElidedLabel *>("outboxError");
        ASSERT_TRUE(title && refusal);
        // The date stays in English because SetUp fixed the date locale; only the direction of the
        // row comes from the window's language.
        EXPECT_EQ(titles(page), QStringList{"invoice \u2022 31 Oct 2024 - 11:59 PM"});
        EXPECT_EQ(title->textDirection(), Qt::RightToLeft);
        EXPECT_EQ(refusal->textDirection(), Qt::LeftToRight);
    }
}

TEST_F(SyncCenterTest, DiscardingARefusedSaleTakesItsOfflineReceiptAndTheShellCountFollows)
{
    const QString refused = refusedSale();
    TestSupport::await(service->enqueue("expense", json::object{{"amount", 50}}));
    // The expense was queued straight through the service, so the holder must be told to count
    // again before it can show 2. A refused record counts as pending too.
    sync->refreshPending();
    SyncCenterPage *page = open();
    ASSERT_EQ(sync->state().pending, 2);

    answerDiscard(page, 0, "cancel");
    EXPECT_EQ(page->rowCards().size(), 2) << "cancelling keeps the record";
    EXPECT_TRUE(db->get(LocalDb::outbox, refused));

    answerDiscard(page, 0, "confirm");
    // The receipt goes with its record; left behind, it would describe a sale that will never be
    // pushed.
    EXPECT_FALSE(db->get(LocalDb::outbox, refused));
    EXPECT_FALSE(db->get(LocalDb::offlineInvoices, refused));
    // The test doesn't refresh the count this time, so the fall from 2 to 1 comes from the discard
    // itself.
    EXPECT_EQ(sync->state().pending, 1);
    ASSERT_EQ(page->rowCards().size(), 1);
    EXPECT_TRUE(titles(page).first().startsWith("expense"));
}

TEST_F(SyncCenterTest, SyncNowIsDisabledWhileAPushIsOnItsWayAndTheRowsFollow)
{
    TestSupport::await(service->enqueue("expense", json::object{{"amount", 50}}));
    sync->refreshPending();
    SyncCenterPage *page = open();
    ASSERT_EQ(page->rowCards().size(), 1);
    // Keeps the first push unanswered, which holds the page in its syncing state for as long as
    // the checks need.
    server->inject(QStringLiteral("POST"), SyncService::kPushPath, FakeApi::Fault::hold().times(1));

    QTest::mouseClick(page->syncButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return server->heldCount() == 1; }, 5000));
    EXPECT_FALSE(page->syncButton()->isEnabled());
    // A press during the push must do nothing; the single request counted at the end proves that
    // it started no second one.
    QTest::mouseClick(page->syncButton(), Qt::LeftButton);
    server->releaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !sync->state().syncing; }, 5000));
    TestUi::settle();
    EXPECT_TRUE(page->syncButton()->isEnabled());
    EXPECT_TRUE(page->rowCards().isEmpty());
    EXPECT_EQ(server->requestsTo(QStringLiteral("POST"), SyncService::kPushPath).size(), 1);
}

TEST_F(SyncCenterTest, TheStatusCardFollowsTheConnection)
{
    SyncCenterPage *page = open();
    // Push and pull both fail, while the connectivity fake is left alone: the page goes offline
    // because of the failed requests themselves.
    server->inject(QStringLiteral("POST"), SyncService::kPushPath, FakeApi::Fault::drop());
    server->inject(QStringLiteral("GET"), SyncService::kPullPath, FakeApi::Fault::drop());
    TestSupport::await(service->enqueue("expense", json::object{{"amount", 50}}));
    TestSupport::await(sync->syncNow());
    TestUi::settle();
    EXPECT_EQ(page->statusTitle()->text(), "Offline");
    EXPECT_EQ(page->statusIcon(), AppIcons::cloudOff);
    // A push that got no answer isn't a refusal, so the expense stays queued.
    EXPECT_EQ(page->rowCards().size(), 1) << "the rows are read again on every status";
}

} // namespace
