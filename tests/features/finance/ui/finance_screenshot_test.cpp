// The money screen's tabs and sheets as a reviewer looks at them, in English and Egyptian
// Arabic, at the smallest supported window and a large one; saved under
// build/screenshots/finance, each inspected as the screen inspection checks a screen.
#include "core/utils/fmt.h"
#include "core/widgets/desk/desk_tabs_page.h"
#include "core/widgets/expandable_tile.h"
#include "core/widgets/lists/api_paged_list.h"
#include "features/finance/ui/accounts_tab.h"
#include "features/finance/ui/expense_sheet.h"
#include "features/finance/ui/finance_page.h"
#include "features/finance/ui/account_form.h"
#include "features/finance/ui/record_payment_sheet.h"
#include "features/finance/ui/transfer_sheet.h"
#include "features/finance/ui/finance_fixture.h"
#include "support/screen_inspection.h"

#include <QDir>
#include <QTabBar>

#include <gtest/gtest.h>

namespace {

// One language to shoot in. `code` ends up in the picture's file name, and in the tabs test it
// also sets the dates and the language asked of the service; `locale` is what the window is built
// with.
struct ShotLanguage
{
    const char *code;
    QLocale locale;
};

class FinanceScreenshots : public FinanceUiTest
{
protected:
    // Keeps the date locale found at the start, because `Fmt` holds it outside the fixture and a
    // test here changes it; `TearDown` puts it back so that tests run later in the same process
    // format dates as before.
    void SetUp() override
    {
        FinanceUiTest::SetUp();
        m_dateLocale = Fmt::dateLocale();
        QDir().mkpath(dir);
    }
    void TearDown() override
    {
        Fmt::setDateLocale(m_dateLocale);
        FinanceUiTest::TearDown();
    }

    QList<ShotLanguage> languages() const { return {{"en", TestUi::english()}, {"ar", TestUi::egyptian()}}; }

    // Takes the picture once movement has ended: the motion clock jumps a second, pending work is
    // settled, and 400 ms of real time pass for whatever does not follow that clock. The
    // inspection runs on the same window state that was grabbed.
    void save(const QString &name)
    {
        motion.advance(1000);
        TestUi::settle();
        QTest::qWait(400);
        const QString file = QStringLiteral("%1/%2.png").arg(dir, name);
        ASSERT_TRUE(window->grab().save(file)) << qPrintable(file);
        known.expectClean(window.get(), name);
    }

    // Waits for the data of whichever body the tab shows, since a picture taken earlier would show
    // a loading state. A body with neither a paged list nor an accounts tab is merely settled.
    static void waitForBody(QWidget *body)
    {
        if (auto *list = body->findChild<ApiPagedList *>()) {
            ASSERT_TRUE(QTest::qWaitFor([list] { return !list->cubit()->state().loading; }, 5000));
            TestUi::settle();
            // The first row is opened so that the picture includes an expanded tile; an empty list
            // gives no row and a row of another kind is left alone.
            QWidget *row = list->list()->rows()->rowWidget(0);
            if (auto *tile = row ? qobject_cast<ExpandableTile *>(row) : nullptr)
                tile->setExpanded(true);
        }
        if (auto *tab = body->findChild<AccountsTab *>()) {
            ASSERT_TRUE(QTest::qWaitFor([tab] { return tab->accounts().has_value(); }, 5000));
        }
        TestUi::settle();
    }

    const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/finance");
    ScreenInspection::KnownFindings known;

private:
    QString m_dateLocale;
};

} // namespace

TEST_F(FinanceScreenshots, EveryTabInBothLanguagesAndSizes)
{
    const QStringList tabs{"cash_boxes", "payments", "expenses", "shifts", "journal", "chart"};
    for (const ShotLanguage &language : languages()) {
        // Both are set before the page is built, because its requests go out with the language in
        // force at that time.
        Fmt::setDateLocale(QString::fromLatin1(language.code));
        services->api->setAcceptLanguage(QString::fromLatin1(language.code));
        for (const QSize size : {QSize(1024, 768), QSize(1600, 1000)}) {
            show(language.locale, size);
            auto *page = new FinancePage(*services->api);
            layout->addWidget(page);
            TestUi::settle();
            // The names below are matched to the tabs by position, so a tab added or removed has
            // to stop the test before pictures get the wrong name.
            ASSERT_EQ(page->tabs()->tabBar()->count(), tabs.size());
            for (int i = 0; i < tabs.size(); ++i) {
                page->tabs()->tabBar()->setCurrentIndex(i);
                TestUi::settle();
                waitForBody(page->tabs()->currentBody());
                // The first tab in English at the small size is saved as `cash_boxes_en_1024.png`.
                save(QStringLiteral("%1_%2_%3").arg(tabs[i], QString::fromLatin1(language.code)).arg(size.width()));
            }
        }
    }
}

TEST_F(FinanceScreenshots, TheFourSheets)
{
    for (const ShotLanguage &language : languages()) {
        const QString code = QString::fromLatin1(language.code);
        show(language.locale, {1024, 768});
        auto *page = new FinancePage(*services->api);
        layout->addWidget(page);
        TestUi::settle();

        auto account = showAccountForm(page, {});
        ASSERT_TRUE(sheet<AccountForm>());
        // Type 0 is the asset type, the one for which the form shows its cash box choice.
        pick(sheet<AccountForm>()->type(), 0);
        save(QStringLiteral("sheet_account_%1").arg(code));
        // The task ends when its sheet closes, so the sheet is dismissed first and awaited after;
        // the next sheet then opens over the bare page.
        top()->dismiss();
        TestSupport::await(std::move(account));

        auto expense = showExpenseSheet(page);
        ASSERT_TRUE(sheet<ExpenseSheet>());
        // Saving with nothing entered brings up the error under the amount.
        sheet<ExpenseSheet>()->saveButton()->click();
        save(QStringLiteral("sheet_expense_%1").arg(code));
        top()->dismiss();
        TestSupport::await(std::move(expense));

        auto transfer = showTransferSheet(page);
        auto *transferView = sheet<TransferSheet>();
        ASSERT_TRUE(transferView);
        ASSERT_TRUE(QTest::qWaitFor([&] { return transferView->boxes().size() == 5; }, 5000));
        pick(transferView->from(), 4);
        pick(transferView->to(), 2);
        // Box 4 holds 100, so 150 puts the sheet in its over-the-balance state.
        type(transferView->amount(), "150");
        transferView->amount()->validate();
        save(QStringLiteral("sheet_transfer_over_%1").arg(code));
        top()->dismiss();
        TestSupport::await(std::move(transfer));

        auto payment = showRecordPayment(page, 150.0, 1, QStringLiteral("in"));
        auto *paymentView = sheet<RecordPaymentSheet>();
        ASSERT_TRUE(paymentView);
        // The reference field exists only for methods that need one, so the method is chosen
        // before `reference()` is used; validating it empty shows its error.
        paymentView->chooseMethod(QStringLiteral("instapay"));
        paymentView->reference()->validate();
        save(QStringLiteral("sheet_payment_reference_%1").arg(code));
        top()->dismiss();
        TestSupport::await(std::move(payment));
    }
}

// The question asked when a transfer may already be saved, its two Arabic box names read from
// the source to the destination in every window.
TEST_F(FinanceScreenshots, TheTransferQuestion)
{
    const QList<ShotLanguage> windows{{"en", TestUi::english()}, {"ar", TestUi::egyptian()}, {"ar_SA", TestUi::standardArabic()}};
    for (const ShotLanguage &language : windows) {
        for (const QSize size : {QSize(1024, 768), QSize(1600, 1000)}) {
            show(language.locale, size);
            std::optional<QCoro::Task<>> transfer;
            TransferSheet *view = nullptr;
            // The helper's own assertions would return from the helper alone; this wrapper ends
            // the test too, before `view` is used.
            ASSERT_NO_FATAL_FAILURE(transferInDoubt(transfer, view, 4, 2, 1));
            QTest::mouseClick(view->saveButton(), Qt::LeftButton);
            // Two open layers mean that the question now stands over the sheet.
            ASSERT_TRUE(QTest::qWaitFor([&] { return Layers::openOn(window.get()).size() == 2; }, 5000));
            save(QStringLiteral("transfer_question_%1_%2").arg(QString::fromLatin1(language.code)).arg(size.width()));
            // Cancelling lets the save finish without sending, and only when the button is no
            // longer busy is the sheet itself dismissed and its task awaited. The next round
            // replaces the window, so nothing may still be running on this one.
            QTest::mouseClick(top()->findChild<QPushButton *>("cancel"), Qt::LeftButton);
            motion.advance(300);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !view->saveButton()->isBusy(); }, 5000));
            top()->dismiss();
            TestSupport::await(std::move(*transfer));
        }
    }
}
