/*
 * Drives the history log of a person against a fake server, and checks the row widgets that log is
 * built from. The log tests build a PersonLog from one or two variants, act on its chips, date bar
 * or key, wait for the list to finish loading, and then read the latest request the server
 * received. The row tests skip the log and call the row builders directly with hand-made JSON,
 * reading back labels, chips and fonts. Waiting after each switch matters, because the list loads
 * asynchronously and an early look would see the previous request.
 */
#include "core/theme/app_colors.h"
#include "core/utils/fmt.h"
#include "core/widgets/lists/api_paged_list.h"
#include "core/widgets/lists/choice_chip.h"
#include "core/widgets/lists/date_range_bar.h"
#include "core/widgets/lists/list_toolbar.h"
#include "core/widgets/lists/search_field.h"
#include "core/widgets/navigation.h"
#include "core/widgets/status_chip.h"
#include "features/finance/ui/finance_fixture.h"
#include "features/staff/ui/person_log.h"
#include "support/fake_clock.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Records where the rows ask to go.
class PersonLogNavigator final : public QWidget, public NavigatorView, public Navigator
{
public:
    // The accessor is const but has to hand out a Navigator that can be changed, hence the cast.
    Navigator *navigator() const override { return const_cast<PersonLogNavigator *>(this); }
    // The prefix keeps a replaced location apart from a pushed one in the same list, so a row that
    // used go instead of push would fail the comparison.
    void go(const QString &location, std::any) override { pushed << QStringLiteral("go ") + location; }
    void push(const QString &location, std::any) override { pushed << location; }
    std::shared_ptr<OverlayOutcome> pushAwaited(const QString &, std::any) override { return {}; }
    void pop() override {}
    bool canPop() const override { return false; }

    QStringList pushed;
};

// Supplies two contrasting variants, one dated without search or sort and one undated with both,
// so that switching between them shows which controls the log adds and drops.
class PersonLogTest : public FinanceUiTest
{
protected:
    // The clock is fixed at 15 March 2024, which is what makes the today preset produce a known
    // from and to date.
    void SetUp() override
    {
        FinanceUiTest::SetUp();
        clock.setNow(QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
    }

    static LogVariant sales()
    {
        return {.label = QStringLiteral("Sales"),
                .path = QStringLiteral("/invoices"),
                .query = {{"user_id", 1}, {"all_branches", true}, {"type", "sale"}},
                .row = PersonLogRows::invoiceRow,
                .dated = true};
    }
    static LogVariant payments()
    {
        return {.label = QStringLiteral("Payments"),
                .path = QStringLiteral("/payments"),
                .query = {{"contact_id", 7}},
                .row = PersonLogRows::paymentRow,
                .dated = false,
                .searchHint = QStringLiteral("Search payments"),
                .sorts = {{QStringLiteral("paid_at"), QStringLiteral("Date"), false}}};
    }

    // The log gets the fixture's clock, so its date presets follow the fixed day. It is returned
    // after its first load, ready to be inspected.
    PersonLog *make(QList<LogVariant> variants, const QString &key = QStringLiteral("trade"))
    {
        auto *log = new PersonLog(*services->api, std::move(variants), key, nullptr, &clock);
        layout->addWidget(log);
        TestUi::settle();
        waitLoaded(log);
        return log;
    }

    // The list is checked for null as well as for loading, since the log may not have built it
    // yet. A timeout here ends this helper and marks the test as failed, but the calling test
    // carries on.
    static void waitLoaded(PersonLog *log)
    {
        TestUi::settle();
        ASSERT_TRUE(QTest::qWaitFor([log] { return log->list() && !log->list()->cubit()->state().loading; }, 5000));
        TestUi::settle();
    }

    // Gives the newest GET to the path, or a default request when none was sent, so that last() is
    // not called on an empty list.
    FakeApi::Request last(const QString &path) const
    {
        const QList<FakeApi::Request> sent = server->requestsTo(QStringLiteral("GET"), path);
        return sent.isEmpty() ? FakeApi::Request{} : sent.last();
    }

    FakeClock clock;
};

// Removes the left-to-right and right-to-left marks, which are invisible but would break a
// comparison of texts. Direction isolates are left in, and the payment test relies on seeing them.
QString plain(const QString &text)
{
    return QString(text).remove(QChar(0x200E)).remove(QChar(0x200F));
}

// A missing label yields a marker text, so the failure shows what was absent and no null pointer
// is read.
QString labelText(QWidget *card, const char *name)
{
    auto *label = card->findChild<QLabel *>(name);
    return label ? plain(label->text()) : QStringLiteral("<none>");
}

} // namespace

TEST_F(PersonLogTest, ChipsSwitchVariantsAndAVariantComesBackFresh)
{
    PersonLog *log = make({sales(), payments()});
    ASSERT_EQ(log->chips().size(), 2);
    EXPECT_TRUE(log->chips()[0]->isSelected());
    EXPECT_EQ(log->chips()[1]->text(), "Payments");

    FakeApi::Request first = last(QStringLiteral("/invoices"));
    EXPECT_EQ(first.queryValue("user_id"), "1");
    // The boolean true of the variant's query travels as 1 in the address.
    EXPECT_EQ(first.queryValue("all_branches"), "1");
    EXPECT_EQ(first.queryValue("type"), "sale");
    EXPECT_EQ(first.queryValue("page"), "1");
    EXPECT_EQ(first.queryValue("per_page"), "10");
    EXPECT_EQ(first.queryValue("from"), std::nullopt);
    ASSERT_NE(log->dateBar(), nullptr);
    EXPECT_EQ(log->dateBar()->selected(), DatePreset::all);

    // A range narrows the list; the fixed query travels along.
    log->dateBar()->pick(DatePreset::today);
    waitLoaded(log);
    FakeApi::Request today = last(QStringLiteral("/invoices"));
    EXPECT_EQ(today.queryValue("from"), "2024-03-15");
    EXPECT_EQ(today.queryValue("to"), "2024-03-15");
    EXPECT_EQ(today.queryValue("type"), "sale");

    // The count is taken before the click, so an extra request to the same path would show up even
    // if its query were identical.
    const qsizetype invoiceGets = server->requestsTo(QStringLiteral("GET"), QStringLiteral("/invoices")).size();
    log->chips()[0]->click(); // the marked chip changes nothing
    TestUi::settle();
    EXPECT_EQ(server->requestsTo(QStringLiteral("GET"), QStringLiteral("/invoices")).size(), invoiceGets);

    // Moving to payments swaps the controls along with the path: the range bar goes, search and
    // sort arrive, and the query is now the one fixed for payments.
    log->chips()[1]->click();
    waitLoaded(log);
    EXPECT_EQ(log->selected(), 1);
    EXPECT_TRUE(log->chips()[1]->isSelected());
    EXPECT_EQ(log->dateBar(), nullptr) << "an undated variant has no range bar";
    EXPECT_EQ(last(QStringLiteral("/payments")).queryValue("contact_id"), "7");
    ASSERT_NE(log->list()->toolbar(), nullptr);
    EXPECT_NE(log->list()->toolbar()->searchField(), nullptr);
    EXPECT_NE(log->list()->toolbar()->sortMenu(), nullptr);

    // Returning to sales must not bring back the today range picked earlier: the bar stands at all
    // again, the request has no from, and paging starts at 1.
    log->chips()[0]->click();
    waitLoaded(log);
    ASSERT_NE(log->dateBar(), nullptr);
    EXPECT_EQ(log->dateBar()->selected(), DatePreset::all);
    FakeApi::Request back = last(QStringLiteral("/invoices"));
    EXPECT_EQ(back.queryValue("from"), std::nullopt) << "the range was the other list's";
    EXPECT_EQ(back.queryValue("page"), "1");
    EXPECT_EQ(log->list()->toolbar(), nullptr) << "sales have no search or sort";
}

TEST_F(PersonLogTest, ASingleVariantShowsNoChipsAndANewKeyStartsOver)
{
    PersonLog *dated = make({sales()});
    EXPECT_TRUE(dated->chips().isEmpty());
    EXPECT_NE(dated->dateBar(), nullptr) << "a dated single variant keeps its range bar";

    PersonLog *log = make({payments(), sales()}, QStringLiteral("money:1"));
    log->select(1);
    waitLoaded(log);
    // The key decides, not the variants: one variant is passed here, yet the log keeps its two and
    // the second stays selected.
    log->restart(QStringLiteral("money:1"), {payments()});
    EXPECT_EQ(log->selected(), 1) << "the same key keeps the log as it is";
    EXPECT_EQ(log->variants().size(), 2);

    // A changed key takes the new variants and goes back to the first one. With a single undated
    // variant there are neither chips nor a range bar.
    log->restart(QStringLiteral("money:2"), {payments()});
    waitLoaded(log);
    EXPECT_EQ(log->selected(), 0);
    EXPECT_TRUE(log->chips().isEmpty());
    EXPECT_EQ(log->dateBar(), nullptr);
}

TEST_F(PersonLogTest, InvoiceRowsTellStateByTextChipAndToneAndOpenTheInvoice)
{
    // One invoice reply with the title, chip, tone and strike-through its row should show.
    struct Case
    {
        const char *name;
        json::object row;
        QString title;
        QString chip;
        QColor tone;
        bool struck;
    };
    // The rows vary in what they leave out. A null contact and an absent one both give the walk-in
    // title, and a total may be a number, a text or missing. The last case is paid and cancelled
    // at once: cancelled wins, turning the chip slate and striking the total through.
    const QList<Case> cases = {
        {"paid sale",
         {{"id", 5}, {"number", "INV-5"}, {"type", "sale"}, {"status", "active"}, {"payment_status", "paid"},
          {"total", 120.5}, {"contact", {{"name", "Mona"}}}, {"issued_at", "2024-03-15T10:00:00Z"}},
         "#INV-5 \u2022 Mona", "Paid", AppColors::Tone::green, false},
        {"partly paid, no contact",
         {{"id", 6}, {"number", "INV-6"}, {"type", "purchase"}, {"payment_status", "partial"}, {"total", "80"},
          {"contact", nullptr}},
         "#INV-6 \u2022 Walk-in customer", "Partly paid", AppColors::Tone::amber, false},
        {"credit", {{"id", 7}, {"number", "INV-7"}, {"payment_status", "unpaid"}}, "#INV-7 \u2022 Walk-in customer",
         "On credit", AppColors::Tone::red, false},
        {"cancelled", {{"id", 8}, {"number", "R-8"}, {"type", "sale_return"}, {"status", "cancelled"},
                       {"payment_status", "paid"}, {"total", 10}},
         "#R-8 \u2022 Walk-in customer", "Cancelled invoices", AppColors::Tone::slate, true},
    };
    // The rows are built with the recording navigator as their parent widget, so the location a
    // click asks for ends up in its list.
    auto *navigator = new PersonLogNavigator;
    layout->addWidget(navigator);
    auto *column = new QVBoxLayout(navigator);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *row = PersonLogRows::invoiceRow(navigator, c.row);
        column->addWidget(row);
        EXPECT_EQ(labelText(row, "title"), c.title);
        auto *chip = row->findChild<StatusChip *>("status");
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->label(), c.chip);
        // The tone is compared through the text colour that StatusChip itself gives for it, so the
        // test holds no colour values of its own.
        EXPECT_EQ(chip->colors().text, StatusChip::colorsFor(c.tone).text);
        auto *total = row->findChild<QLabel *>("total");
        ASSERT_NE(total, nullptr);
        EXPECT_EQ(total->font().strikeOut(), c.struck);
    }
    EXPECT_EQ(labelText(navigator->findChild<QWidget *>("invoice:5"), "subtitle"), Fmt::dateTime(QStringLiteral("2024-03-15T10:00:00Z")));
    // The layout has to be settled before the click, since mouseClick aims at the centre of the
    // row's current geometry.
    TestUi::settle();
    QWidget *tapped = navigator->findChild<QWidget *>("invoice:6");
    QTest::mouseClick(tapped, Qt::LeftButton);
    EXPECT_EQ(navigator->pushed, QStringList{"/invoices/6"});
}

TEST_F(PersonLogTest, PaymentRowsSignTheAmountAndFallBackToTheMethod)
{
    QWidget *in = PersonLogRows::paymentRow(host, {{"id", 1}, {"direction", "in"}, {"method", "card"}, {"amount", 50},
                                                   {"contact", {{"name", "Mona"}}}, {"account", {{"name", "Main box"}}},
                                                   {"invoice_number", "INV-9"}});
    EXPECT_EQ(labelText(in, "title"), "Mona");
    // Each part isolated in its own direction, so a date after an Arabic box name stays whole.
    const QString subtitle = labelText(in, "subtitle");
    // U+2068 and U+2069 open and close an isolate around each part. The start and the end are
    // checked separately, leaving whatever stands between them open.
    EXPECT_TRUE(subtitle.startsWith(QStringLiteral("\u2068Card\u2069 \u2022 \u2068Main box\u2069 \u2022 "))) << subtitle.toStdString();
    EXPECT_TRUE(subtitle.endsWith(QStringLiteral(" \u2022 \u2068#INV-9\u2069"))) << subtitle.toStdString();
    QWidget *out = PersonLogRows::paymentRow(host, {{"id", 2}, {"direction", "out"}, {"method", "m_gone"}, {"amount", 20}});
    EXPECT_EQ(labelText(out, "title"), "Other method") << "a method the store no longer knows";
    // The amounts are recognised by their trailing alignment. The incoming card is searched first,
    // so the list must hold the plus figure of 50 and then the minus figure of 20.
    QStringList figures;
    for (QWidget *card : {in, out})
        for (QLabel *label : card->findChildren<QLabel *>())
            if (label->alignment() & Qt::AlignTrailing)
                figures << plain(label->text());
    EXPECT_EQ(figures, (QStringList{plain(Fmt::signed_(true, 50)), plain(Fmt::signed_(false, 20))}));
    delete in;
    delete out;
}
