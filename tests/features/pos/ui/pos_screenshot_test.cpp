// Saves the till under build/screenshots/till as pos_*: the whole sale screen with lines and a
// held cart, the empty till before and after printing after each sale is switched on, a refused
// product without a readable price (its toast over a held cart), and the shift sheet, in
// English and both Arabics at the small and large window sizes.

#include "pos_page_fixture.h"

#include "features/pos/ui/cart_list.h"
#include "features/pos/ui/pos_toolbar.h"
#include "support/screen_inspection.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QScrollBar>
#include <QToolButton>

namespace {

using TestSupport::await;

constexpr qint64 kShotPepsi = 30;
constexpr qint64 kShotWater = 35;
constexpr qint64 kShotTomatoes = 13;

} // namespace

TEST_F(PosPageTest, Screenshots)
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
            const QString tag = QStringLiteral("%1_%2").arg(QString::fromLatin1(language.suffix)).arg(size.width());
            SCOPED_TRACE(tag.toStdString());
            TearDown();
            SetUp();
            Fmt::setDateLocale(language.locale.language() == QLocale::Arabic ? QStringLiteral("ar") : QStringLiteral("en"));
            signIn();
            printSettings(R"({"mode":"network","address":"127.0.0.1:9100","cash_drawer":true,"auto_print":false})");
            open(language.locale, size);
            const auto save = [&](const char *name) {
                settle();
                const QString file = QStringLiteral("%1/%2_%3.png").arg(dir, QString::fromLatin1(name), tag);
                EXPECT_TRUE(window->grab().toImage().save(file)) << file.toStdString();
                ScreenInspection::expectClean(window.get(), QString::fromLatin1(name) + u' ' + tag);
            };
            cart().add(product(kShotWater), 3);
            cart().hold();
            cart().add(product(kShotPepsi), 2);
            cart().add(product(kShotTomatoes), 1.25);
            cart().add(product(31), 1);
            ASSERT_TRUE(until([&] { return view()->toolbar()->drawerButton()->isVisible(); }));
            save("pos_sale");

            cart().clear();
            save("pos_empty");

            // Printing after each sale switched on while the till is open ticks "Print receipt".
            PrintSettings printing = await(services.printer->settings());
            printing.autoPrint = true;
            await(services.printer->saveSettings(printing));
            // The box stands under the notes: scrolled into view on the small window.
            QScrollBar *column = view()->summary()->findChild<QAbstractScrollArea *>()->verticalScrollBar();
            column->setValue(column->maximum());
            save("pos_print_after_setup");
            column->setValue(0);

            // A product synced with a price the till cannot read is refused by name.
            const json::object priced = product(kShotPepsi).json();
            json::object unpriced = priced;
            unpriced["sell_price"] = "abc";
            services.db->putRow(LocalDb::products, unpriced);
            await(view()->code(QStringLiteral("6224567010102")));
            save("pos_no_price");
            clearToasts();
            // The device's rows outlive the case: the next language's sale would be refused too.
            services.db->putRow(LocalDb::products, priced);

            closeShifts();
            view()->toolbar()->shiftsButton()->click();
            ASSERT_TRUE(until([&] { return top() && top()->findChild<QWidget *>(QStringLiteral("shiftSheet")); }));
            motion.advance(400);
            save("pos_shift_open");
        }
    }
    Fmt::setDateLocale(QStringLiteral("ar"));
}

// A supermarket's basket of 120 lines, the newest on top and the list scrolled to its end:
// saved as pos_long_cart_* and inspected like the rest of the till.
TEST_F(PosPageTest, ScreenshotsOfALongCart)
{
    const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/till");
    QDir().mkpath(dir);
    for (const QLocale &locale : {TestUi::english(), TestUi::egyptian()}) {
        const bool english = locale.language() == QLocale::English;
        for (const QSize size : {QSize(1024, 768), QSize(1600, 900)}) {
            const QString tag = QStringLiteral("%1_%2").arg(english ? "en" : "ar").arg(size.width());
            SCOPED_TRACE(tag.toStdString());
            TearDown();
            SetUp();
            signIn();
            open(locale, size);
            for (int i = 1; i <= 117; ++i) {
                const QString name = (english ? QStringLiteral("Item %1") : QStringLiteral("صنف %1")).arg(i);
                cart().add(Product(json::object{{"id", 90000 + i}, {"name", Json::jval(name)}, {"sell_price", i % 40 + 0.5},
                                                {"track_stock", false}}),
                           i % 3 + 1);
            }
            cart().add(product(kShotPepsi), 2);
            cart().add(product(kShotTomatoes), 1.25);
            cart().add(product(31), 1);
            ASSERT_EQ(cart().state().lines().size(), 120);
            for (const char *name : {"pos_long_cart", "pos_long_cart_end"}) {
                settle();
                const QString file = QStringLiteral("%1/%2_%3.png").arg(dir, QString::fromLatin1(name), tag);
                EXPECT_TRUE(window->grab().toImage().save(file)) << file.toStdString();
                ScreenInspection::expectClean(window.get(), QString::fromLatin1(name) + u' ' + tag);
                QAbstractScrollArea *area = nullptr;
                for (QAbstractScrollArea *each : view()->cartList()->findChildren<QAbstractScrollArea *>())
                    if (each->viewport()->isAncestorOf(view()->cartList()->rows().first()))
                        area = each;
                ASSERT_TRUE(area);
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            }
        }
    }
}
