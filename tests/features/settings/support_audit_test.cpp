/*
 * Drives the support messages page and the audit log page against a fake service, checking both
 * what they send and what they show. open() puts a page in the window and settle() waits for its
 * list to finish loading; the tests then act on the toolbar or the prompts, settle again, and read
 * the last query the service received beside the rows now held. Time is moved by hand through one
 * motion clock, which the pages share, so search delays, prompts and "today" don't depend on the
 * machine. The looks of a ticket row and of an audit entry are checked from tables of JSON
 * records, without a page.
 */
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/utils/fmt.h"
#include "core/widgets/expandable_tile.h"
#include "core/widgets/layers.h"
#include "core/widgets/lists/api_paged_list.h"
#include "core/widgets/lists/choice_chip.h"
#include "core/widgets/lists/search_field.h"
#include "core/widgets/overlay_route.h"
#include "core/widgets/status_chip.h"
#include "core/widgets/toast_card.h"
#include "core/widgets/toaster.h"
#include "features/settings/ui/audit_tile.h"
#include "features/settings/ui/support_audit_pages.h"
#include "list_routes.h"
#include "support/fake_api_fixture.h"
#include "support/motion_clock.h"
#include "support/toasts.h"
#include "support/widget_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Gives the first value sent under `key`. A parameter that wasn't sent reads as "<absent>", which
// keeps it apart from one sent with an empty value.
QString queryValue(const QList<std::pair<QString, QString>> &query, const char *key)
{
    for (const auto &[k, v] : query)
        if (k == QLatin1String(key))
            return v;
    return QStringLiteral("<absent>");
}

class SupportAuditTest : public FakeApiTest
{
protected:
    void SetUp() override
    {
        FakeApiTest::SetUp();
        signIn();
        // Fixes the day the date presets count from: choosing today in the audit test must send
        // 2026-12-14 as both ends of the range.
        clock.setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
        window = TestUi::window(TestUi::english(), {1024, 768});
        (new QVBoxLayout(window.get()))->setContentsMargins(0, 0, 0, 0);
    }

    // The page was given the client and the clock, so the window that owns it goes first and
    // pending events run out before the base takes its own parts down.
    void TearDown() override
    {
        window.reset();
        TestUi::settle();
        FakeApiTest::TearDown();
    }

    // Works for a page type that is built from a client and a clock and has a list(). The window's
    // layout takes ownership, so tests hold a plain pointer that is valid until TearDown.
    template<typename Page>
    Page *open()
    {
        auto *page = new Page(*client, &clock);
        window->layout()->addWidget(page);
        // The list is only built once the page is shown, so events must run before list() is asked
        // for.
        TestUi::settle();
        EXPECT_TRUE(page->list()) << "built once shown";
        if (page->list())
            settle(page->list());
        return page;
    }

    // Waits up to 5 seconds for the list to stop loading. Events run first because a click may
    // only have queued the load, and `loading` could still read false; they run again afterwards
    // so the widgets catch up with the new state.
    static void settle(ApiPagedList *list)
    {
        TestUi::settle();
        // On a timeout this returns from settle() only, and the calling test carries on.
        ASSERT_TRUE(QTest::qWaitFor([list] { return !list->cubit()->state().loading; }, 5000));
        TestUi::settle();
    }

    QList<std::pair<QString, QString>> lastQuery(const char *path) const
    {
        return FakeApi::ListControl::lastQuery(*server, QString::fromLatin1(path));
    }

    // Needs a list that has loaded: the page of rows is read without checking that it is there.
    static QStringList subjects(ApiPagedList *list)
    {
        QStringList out;
        for (const json::object &row : list->cubit()->state().page->data)
            out << Json::text(row, "subject");
        return out;
    }

    // The last route opened is the one in front; null when none is open, which answerPrompt()
    // turns into a readable failure.
    OverlayRoute *dialog() const
    {
        const QList<OverlayRoute *> open = Layers::openOn(window.get());
        return open.isEmpty() ? nullptr : open.last();
    }

    // Answers the prompt in front with `text`, or only reads it when `text` is none.
    QString answerPrompt(const std::optional<QString> &text)
    {
        // Carries the prompt through its opening before it is looked up and clicked. The same step
        // at the end lets it close, so the next call finds the prompt that follows and not this
        // one.
        clock.advance(200);
        OverlayRoute *route = dialog();
        if (!route)
            return QStringLiteral("<no prompt>");
        auto *field = route->findChild<QLineEdit *>("promptField");
        // Read before the new text goes in: the return value is what the prompt offered by itself,
        // which is how a test sees a restored draft.
        const QString shown = field->text();
        if (text) {
            field->setText(*text);
            QTest::mouseClick(route->findChild<QPushButton *>("confirm"), Qt::LeftButton);
        } else {
            QTest::mouseClick(route->findChild<QPushButton *>("cancel"), Qt::LeftButton);
        }
        clock.advance(200);
        return shown;
    }

    static QStringList toasts(ToastKind kind) { return TestToasts::ofKind(kind); }

    // The button sits in the header of the list, not on the page itself, so the list must have
    // been built.
    void pressNewMessage(SupportPage *page)
    {
        QTest::mouseClick(page->list()->list()->headerView()->findChild<QPushButton *>("newMessage"), Qt::LeftButton);
    }

    // Declared before the window, so it outlives the page that points to it.
    MotionClock clock;
    std::unique_ptr<QWidget> window;
};

TEST_F(SupportAuditTest, TheSupportListSendsItsSearchSortAndStatusChoices)
{
    auto *page = open<SupportPage>();
    // Nothing chosen means nothing sent: the first request carries neither a status nor a sort.
    EXPECT_EQ(queryValue(lastQuery("/tickets"), "status"), "<absent>");
    EXPECT_EQ(queryValue(lastQuery("/tickets"), "sort"), "<absent>");
    // The service answers newest first until the user orders the list.
    EXPECT_EQ(subjects(page->list()).size(), 3);
    EXPECT_EQ(subjects(page->list()).first(), QStringLiteral("إضافة فرع جديد"));

    // Chip 0 is "All" and chip 1 is "Open"; the indexes used below depend on this order.
    const QList<ChoiceChip *> &chips = page->list()->toolbar()->chips()->chips();
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips.at(1)->text(), "Open");
    QTest::mouseClick(chips.at(1), Qt::LeftButton);
    settle(page->list());
    EXPECT_EQ(queryValue(lastQuery("/tickets"), "status"), "open");
    EXPECT_EQ(subjects(page->list()), QStringList{QStringLiteral("إضافة فرع جديد")});
    QTest::mouseClick(page->list()->toolbar()->chips()->chips().at(0), Qt::LeftButton);
    settle(page->list());
    EXPECT_EQ(queryValue(lastQuery("/tickets"), "status"), "<absent>") << "\"All\" removes the filter";

    page->list()->toolbar()->sortMenu()->pick(1);
    settle(page->list());
    EXPECT_EQ(queryValue(lastQuery("/tickets"), "sort"), "status");
    EXPECT_EQ(queryValue(lastQuery("/tickets"), "dir"), "asc");
    // Choosing the first order by hand sends created_at and desc outright, unlike the first load,
    // which left the order to the service.
    page->list()->toolbar()->sortMenu()->pick(0);
    settle(page->list());
    EXPECT_EQ(queryValue(lastQuery("/tickets"), "sort"), "created_at");
    EXPECT_EQ(queryValue(lastQuery("/tickets"), "dir"), "desc");

    page->list()->toolbar()->searchField()->edit()->setText(QStringLiteral("Excel"));
    // The search field holds the text back for this long, so without the step no request would
    // carry it.
    clock.advance(SearchField::debounceMs);
    settle(page->list());
    EXPECT_EQ(queryValue(lastQuery("/tickets"), "search"), "Excel");
    EXPECT_EQ(subjects(page->list()), QStringList{"Export of monthly report"});
}

TEST_F(SupportAuditTest, ANewMessageIsPostedTrimmedAndTheListShowsIt)
{
    auto *page = open<SupportPage>();
    pressNewMessage(page);
    // Two prompts come one after the other, the subject and then the body. The spaces round both
    // texts and the line break after the second must be gone from the posted JSON.
    answerPrompt(QStringLiteral("  Printer jam  "));
    answerPrompt(QStringLiteral("  It jams on every receipt \n"));
    // Three waits in order: the post has arrived, the list is not loading, and the fourth row is
    // there. The last is needed because settle() can return before the reload that follows the
    // post has begun.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !server->requestsTo("POST", "/tickets").isEmpty(); }, 5000));
    settle(page->list());
    ASSERT_TRUE(QTest::qWaitFor([page] { return subjects(page->list()).size() == 4; }, 5000));

    // Kept: the list of requests is a copy, and the body is read from inside it.
    const QList<FakeApi::Request> posted = server->requestsTo("POST", "/tickets");
    ASSERT_TRUE(posted.last().json);
    EXPECT_EQ(*posted.last().json, (json::object{{"subject", "Printer jam"}, {"body", "It jams on every receipt"}}));
    EXPECT_EQ(toasts(ToastKind::success), QStringList{"Your message has been sent. We will get back to you soon."});
    EXPECT_EQ(subjects(page->list()).first(), "Printer jam");
    EXPECT_EQ(page->draft().subject, QString()) << "a sent message leaves no draft";
}

TEST_F(SupportAuditTest, AFailedSendKeepsWhatWasTypedForTheNextMessage)
{
    auto *page = open<SupportPage>();
    // Only the first post is answered with 503, so the second attempt below goes through without
    // any further setup.
    server->inject("POST", "/tickets", FakeApi::Fault::answer(FakeApi::Response::error(503, "Down for maintenance.")).times(1));
    pressNewMessage(page);
    answerPrompt(QStringLiteral("Printer jam"));
    answerPrompt(QStringLiteral("It jams"));
    ASSERT_TRUE(QTest::qWaitFor([] { return !toasts(ToastKind::error).isEmpty(); }, 5000));
    // The refused post stored nothing; the service still has its three tickets.
    EXPECT_EQ(server->state().rows("tickets").size(), 3u);

    pressNewMessage(page);
    // The comparison is with the text found in the prompt before it is typed again, so it proves
    // that the draft came back.
    EXPECT_EQ(answerPrompt(QStringLiteral("Printer jam")), "Printer jam");
    EXPECT_EQ(answerPrompt(QStringLiteral("It jams")), "It jams");
    // The draft is emptied once the message has been sent, so this also serves as the wait for the
    // second post.
    ASSERT_TRUE(QTest::qWaitFor([page] { return page->draft().subject.isEmpty(); }, 5000));
    EXPECT_EQ(server->state().rows("tickets").size(), 4u);

    // Cancelling the first prompt sends nothing.
    pressNewMessage(page);
    EXPECT_EQ(answerPrompt(std::nullopt), "") << "the sent message's texts are gone";
    TestUi::settle();
    // Two posts in all: the refused one and the one that was stored. The cancelled prompt added
    // none.
    EXPECT_EQ(server->requestsTo("POST", "/tickets").size(), 2);
}

TEST_F(SupportAuditTest, ATicketShowsItsStatusAndOpensToItsBodyAndReply)
{
    struct Case
    {
        const char *name;
        json::object ticket;
        QColor tone;
        int labels; // body, and the reply when there is one
    };
    // Only "open" is amber; "closed" and a status like "answered" are green. A reply that is null
    // and one that is missing both give a single label. The last ticket has no date either, and
    // its subtitle must equal what the formatter gives for none.
    const Case cases[] = {
        {"open, no reply",
         {{"subject", "Scanner"}, {"body", "It beeps twice"}, {"status", "open"}, {"created_at", "2026-12-13T09:05:00"}, {"reply", nullptr}},
         AppColors::Tone::amber, 1},
        {"closed with reply",
         {{"subject", "Excel"}, {"body", "Export?"}, {"status", "closed"}, {"created_at", "2026-12-05T14:40:00"}, {"reply", "Yes."}},
         AppColors::Tone::green, 2},
        {"any other status", {{"subject", "X"}, {"body", "Y"}, {"status", "answered"}}, AppColors::Tone::green, 1},
    };
    for (const Case &c : cases) {
        // The row has no parent, so the test owns it and frees it at the end of each round.
        std::unique_ptr<QWidget> row(SupportPage::ticketRow(c.ticket));
        auto *tile = qobject_cast<ExpandableTile *>(row.get());
        ASSERT_TRUE(tile) << c.name;
        EXPECT_EQ(tile->title(), Json::text(c.ticket, "subject")) << c.name;
        EXPECT_EQ(tile->subtitle(), Fmt::dateTime(Json::textOpt(c.ticket, "created_at"))) << c.name;
        const StatusChip *chip = tile->findChild<StatusChip *>();
        ASSERT_TRUE(chip) << c.name;
        EXPECT_EQ(chip->label(), Json::text(c.ticket, "status")) << c.name;
        EXPECT_EQ(chip->colors().text, StatusChip::colorsFor(c.tone).text) << c.name;
        EXPECT_FALSE(tile->isExpanded());
        // A widget inside a hidden parent never counts as visible, so the tile must be shown
        // before its body can be checked.
        tile->show();
        QTest::mouseClick(tile->header(), Qt::LeftButton);
        EXPECT_TRUE(tile->body()->isVisible()) << c.name;
        EXPECT_EQ(tile->body()->findChildren<QLabel *>().size(), c.labels) << c.name;
        // The divider belongs to the reply: it is there exactly when there are two labels.
        EXPECT_EQ(tile->body()->findChild<QWidget *>("replyDivider") != nullptr, c.labels == 2) << c.name;
    }
}

TEST(AuditLook, AnEntryReadsAsItsActionSubjectUserAndTime)
{
    struct Case
    {
        const char *name;
        json::object entry;
        char16_t icon;
        QColor tone;
        QString title;
        QString subtitle;
        std::optional<QString> changes;
    };
    // Built with the same formatter the entry uses, so the cases check how the parts are put
    // together and not the date format.
    const QString when = Fmt::dateTime(std::optional<QString>("2026-12-13T18:20:45"));
    const QString dot = QStringLiteral(" \u2022 ");
    // Without a description the title is action, subject type and number: "deleted", "invoice" and
    // 12 give "deleted invoice #12". Missing parts leave their separators, so a bare login reads
    // "login  #" with two spaces. In the subtitle a missing user becomes "-", while a missing
    // address leaves the last dot with nothing after it. Changes that are null or absent give no
    // text, but any other value is written out, even a plain 5.
    const Case cases[] = {
        {"deleted invoice without description",
         {{"action", "deleted"}, {"description", nullptr}, {"subject_type", "invoice"}, {"subject_id", 12},
          {"user_name", "Ahmed"}, {"created_at", "2026-12-13T18:20:45"}, {"ip", "10.0.0.2"},
          {"changes", json::object{{"total", 245.5}, {"number", "INV-12"}, {"lines", json::array{1, "two"}}}}},
         AppIcons::deleteBin, AppColors::Tone::red, "deleted invoice #12", "Ahmed" + dot + when + dot + "10.0.0.2",
         QStringLiteral("{total: 245.5, number: INV-12, lines: [1, two]}")},
        {"no user, no ip, no subject",
         {{"action", "login"}, {"created_at", "2026-12-13T18:20:45"}, {"changes", nullptr}},
         AppIcons::login, AppColors::brand, "login  #", "-" + dot + when + dot, std::nullopt},
        {"an action the table does not know",
         {{"action", "renamed"}, {"description", "Renamed a branch"}, {"created_at", "2026-12-13T18:20:45"}},
         AppIcons::edit, AppColors::brand, "Renamed a branch", "-" + dot + when + dot, std::nullopt},
        {"pin failed", {{"action", "pin_failed"}, {"description", "Wrong PIN"}}, AppIcons::gppBad, AppColors::Tone::red,
         "Wrong PIN", "-" + dot + QString(Fmt::kMissingDate) + dot, std::nullopt},
        {"cancelled", {{"action", "cancelled"}}, AppIcons::cancel, AppColors::Tone::red, "cancelled  #",
         "-" + dot + QString(Fmt::kMissingDate) + dot, std::nullopt},
        {"shift closed", {{"action", "shift_closed"}, {"changes", 5}}, AppIcons::lockClock, AppColors::brand,
         "shift_closed  #", "-" + dot + QString(Fmt::kMissingDate) + dot, QStringLiteral("5")},
    };
    for (const Case &c : cases) {
        const AuditLook look = AuditLook::of(c.entry);
        EXPECT_EQ(look.icon, c.icon) << c.name;
        EXPECT_EQ(look.tone, c.tone) << c.name;
        EXPECT_EQ(look.title, c.title) << c.name;
        EXPECT_EQ(look.subtitle, c.subtitle) << c.name;
        EXPECT_EQ(look.changes, c.changes) << c.name;
    }
}

TEST_F(SupportAuditTest, TheAuditLogSearchesAndNarrowsByDate)
{
    auto *page = open<AuditPage>();
    EXPECT_EQ(queryValue(lastQuery("/audit"), "from"), "<absent>");
    EXPECT_EQ(page->list()->cubit()->state().page->data.size(), 7u);
    // The audit log offers neither orders nor status chips, so both accessors give null and must
    // not be followed on this page.
    EXPECT_EQ(page->list()->toolbar()->sortMenu(), nullptr);
    EXPECT_EQ(page->list()->toolbar()->chips(), nullptr);

    page->list()->toolbar()->dateBar()->pick(DatePreset::today);
    settle(page->list());
    EXPECT_EQ(queryValue(lastQuery("/audit"), "from"), "2026-12-14");
    EXPECT_EQ(queryValue(lastQuery("/audit"), "to"), "2026-12-14");
    ASSERT_EQ(page->list()->cubit()->state().page->data.size(), 1u);
    EXPECT_EQ(Json::text(page->list()->cubit()->state().page->data.front(), "action"), "login");

    // Drops the day before searching, otherwise the search would run within today's single entry
    // instead of all seven.
    page->list()->toolbar()->dateBar()->pick(DatePreset::all);
    page->list()->toolbar()->searchField()->edit()->setText(QStringLiteral("invoice"));
    clock.advance(SearchField::debounceMs);
    settle(page->list());
    EXPECT_EQ(queryValue(lastQuery("/audit"), "search"), "invoice");
    EXPECT_EQ(page->list()->cubit()->state().page->data.size(), 2u);
    const auto *tile = page->list()->list()->rows()->rowWidget(0);
    ASSERT_TRUE(tile);
    EXPECT_NE(qobject_cast<const AuditTile *>(tile), nullptr);
}

} // namespace
