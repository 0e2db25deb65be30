// A sample list as a back-office screen builds it, in English and in Arabic, saved under
// build/screenshots for a reviewer to look at and inspected as the screen inspection checks a
// screen.
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/widgets/context.h"
#include "core/widgets/lists/api_paged_list.h"
#include "support/fake_api_fixture.h"
#include "support/motion_clock.h"
#include "support/screen_inspection.h"
#include "support/widget_helpers.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

// Cases name only the options they set; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

class ListScreenshot : public FakeApiTest
{
protected:
    // Stocks the table, builds the list in a window of the given locale, picks the month, and
    // saves and inspects the picture. A failed ASSERT ends only this call, so the other language
    // is still shot.
    void shoot(const char *file, const QLocale &locale, const QStringList &titles, const QString &searchHint,
               const QList<SortOption> &sorts, const ChipFilter &chips)
    {
        signIn();
        json::array &rows = server->state().table("expenses");
        // Both languages are shot in one case on one server, so the second call has to drop the
        // first one's rows.
        rows.clear();
        for (int i = 0; i < 37; ++i) {
            // Titles repeat in turn and every third row from the first is open, 13 of 37. Dates
            // run from 1 to 14 March and start over, so all rows lie within the month picked
            // below, 1 to 15 March, and the list stays longer than one page.
            rows.push_back(json::object{{"id", i + 1},
                                        {"title", Json::jstr(titles.at(i % titles.size()))},
                                        {"status", i % 3 ? "paid" : "open"},
                                        {"amount", 125.5 * (i + 1)},
                                        {"date", QDate(2024, 3, 1).addDays(i % 14).toString(Qt::ISODate).toStdString()}});
        }
        clock.setNow(QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
        auto window = TestUi::window(locale, {1100, 760});
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(24, 24, 24, 24);
        auto *list = new ApiPagedList(
            *client,
            {.path = QStringLiteral("/lists/expenses"),
             .itemBuilder =
                 [](QWidget *, const json::object &row) -> QWidget * {
                     auto *view = new QWidget;
                     auto *line = new QHBoxLayout(view);
                     line->setContentsMargins(16, 12, 16, 12);
                     auto *title = new QLabel(Json::qstr(row.at("title").get_string()));
                     title->setFont(AppText::font(14, 600));
                     line->addWidget(title, 1);
                     line->addWidget(new QLabel(Json::qstr(row.at("date").get_string())));
                     auto *amount = new QLabel(QString::number(row.at("amount").to_number<double>(), 'f', 2));
                     // Set on the label itself, so that the amount does not take over the
                     // right-to-left direction of the Arabic window.
                     amount->setLayoutDirection(Qt::LeftToRight);
                     line->addWidget(amount);
                     return view;
                 },
             .toolbar = {.searchHint = searchHint, .search = true, .sorts = sorts, .chips = chips, .dates = true},
             .clock = &clock},
            window.get());
        layout->addWidget(list);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list->cubit()->state().loading; }, 5000));
        // Changing the dates loads the list again, which is why the same wait stands on both sides
        // of this line.
        list->toolbar()->dateBar()->pick(DatePreset::month);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list->cubit()->state().loading; }, 5000));
        TestUi::settle();
        // Moves the clock on a second between two rounds of events, so that what was due on it
        // within that time is over before the picture is taken.
        clock.advance(1000);
        TestUi::settle();

        // The build has to define the directory as a string literal, since it is joined to the
        // path by the preprocessor's side-by-side literals.
        const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots");
        // Makes missing parent directories too, and is content if the directory is already there.
        QDir().mkpath(dir);
        const QImage shot = window->grab().toImage();
        ASSERT_TRUE(shot.save(dir + QLatin1Char('/') + QString::fromLatin1(file)));
        known.expectClean(window.get(), QString::fromLatin1(file));
        // Makes sure the picture shows actual rows and not the empty or the error view, which
        // could pass the inspection as well.
        EXPECT_EQ(list->list()->situation(), "rows");
        EXPECT_GT(list->list()->rows()->builtRows(), 0);
    }

    MotionClock clock;
    // Kept in the fixture, so both languages are checked through the same object.
    ScreenInspection::KnownFindings known;
};

} // namespace

TEST_F(ListScreenshot, EnglishAndArabic)
{
    // The two calls match in sort keys, directions and chip values and differ in locale and
    // wording, so the pictures can be compared side by side. The null chip leaves the status
    // unfiltered.
    shoot("lists_en.png", TestUi::english(),
          {"Shop rent", "Electricity bill", "Cleaning supplies", "Internet", "Delivery van fuel"}, "Search expenses",
          {{"date", "Date", false}, {"amount", "Amount", false}},
          {"status", {{nullptr, "All"}, {"paid", "Paid"}, {"open", "Open"}}});
    shoot("lists_ar.png", TestUi::egyptian(), {"إيجار المحل", "فاتورة الكهربا", "أدوات نظافة", "إنترنت", "بنزين عربية التوصيل"},
          "دوّر في المصاريف", {{"date", "التاريخ", false}, {"amount", "المبلغ", false}},
          {"status", {{nullptr, "الكل"}, {"paid", "مدفوع"}, {"open", "مفتوح"}}});
}
