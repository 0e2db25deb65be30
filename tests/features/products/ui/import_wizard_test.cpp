/*
 * Drives the import wizard as a user would, in a running app over a fake server, with workbooks
 * generated by openpyxl scripts. The fixture's start, open and pick run in that order: one signs
 * in, one pushes the wizard over a list, one feeds it a file and waits for the upload step to end.
 * From there the tests move through columns, review and done, reading the cubit's state for the
 * step reached and the widgets for what is shown. A few tests build a single step or list on its
 * own to check layout and text direction. Step views are fetched again after a change of step,
 * because the page then shows another widget.
 */
#include "app/router/app_router.h"
#include "app/shell/app_shell.h"
#include "app/tavlino_app.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_cubit.h"
#include "core/platform/file_drop.h"
#include "core/storage/local_db.h"
#include "core/theme/app_colors.h"
#include "core/widgets/context.h"
#include "core/widgets/async_button.h"
#include "core/widgets/desk/desk_top_bar.h"
#include "core/widgets/leave_guard.h"
#include "core/widgets/lists/search_field.h"
#include "core/widgets/navigation.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/toast_card.h"
#include "core/widgets/toaster.h"
#include "features/products/ui/import/columns_step.h"
#include "features/products/ui/import/import_wizard_page.h"
#include "features/products/ui/import/review_step.h"
#include "features/products/ui/import/upload_step.h"
#include "features/products/ui/import/wizard_parts.h"
#include "support/app_root_fixture.h"
#include "support/await_task.h"
#include "support/motion_clock.h"
#include "support/screen_inspection.h"
#include "support/session_fixture.h"
#include "support/toasts.h"
#include "support/utf8.h"
#include "support/xlsx_tools.h"

#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QGlyphRun>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using FakeApi::Fault;
using FakeApi::Response;
using TestSupport::await;

namespace {

// A shop's sheet made by openpyxl: its name above the titles, 37 good rows and 3 without a
// price.
const char *kWizardBook = R"(
book = openpyxl.Workbook()
ws = book.active
ws.append(['Nile Market'])
ws.append(['Item', 'Barcode', 'Price', 'Category'])
for i in range(40):
    ws.append(['Tea %02d' % i, '62212345%05d' % i, None if i in (4, 9, 30) else 10 + i, 'Drinks' if i % 2 else 'Food'])
save(book)
)";

// Every column of the products template, more rows than a window shows.
const char *kTemplateBook = R"(
book = openpyxl.Workbook()
ws = book.active
ws.append(['Name', 'Barcode', 'SKU', 'Category', 'Unit', 'Cost price', 'Selling price', 'Wholesale price', 'Reorder level', 'Quantity'])
for i in range(30):
    ws.append(['Tea %d' % i, 6221234567890 + i, 'T-%d' % i, 'Drinks', 'pc', 5, 7.5, 7, 3, 10])
save(book)
)";

class ImportWizardTest : public AppRootTest
{
protected:
    // Brings the app to the home page in the given language. The language is stored before the app
    // is built, and the window's locale is chosen to match; a code other than en or ar_SA gets the
    // Egyptian locale. Without shell, an empty factory is passed and no side menu takes up width.
    void start(const char *lang = "en", QSize size = {1280, 900}, bool shell = false)
    {
        services->db->setMeta(QString::fromLatin1(LocaleCubit::kLocaleKey), lang);
        const QString code = QString::fromLatin1(lang);
        window = TestUi::window(code == QLatin1String("en")      ? TestUi::english()
                                : code == QLatin1String("ar_SA") ? TestUi::standardArabic()
                                                                 : TestUi::egyptian(),
                                size);
        new QVBoxLayout(window.get());
        window->layout()->setContentsMargins(0, 0, 0, 0);
        app = new TavlinoApp(*services, connectivity, window.get(), shell ? AppShell::factory() : ShellFactory());
        window->layout()->addWidget(app);
        window->show();
        // The sign-in is awaited and the home route reached before a test navigates further.
        await(app->sessionCubit().login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
        ASSERT_TRUE(reaches("/home"));
        TestUi::settle();
    }

    // Pushes the wizard over the products list; `closedWith` receives what it closes with.
    ImportWizardPage *open(const QString &path = QStringLiteral("/products/import"), const char *under = "/products")
    {
        // The page under the wizard has to be current first, because the push below starts from
        // its widget.
        app->router().go(QString::fromLatin1(under));
        QWidget *list = app->router().currentPage();
        // Cleared on each call, so a test that opens the wizard twice does not read the first
        // closing as the second.
        closed = false;
        closedWith.reset();
        // The coroutine takes what it needs as parameters, not captures: it is still suspended
        // when this statement ends and the lambda object is gone, while parameters are kept in the
        // coroutine's own frame.
        [](QWidget *from, QString at, ImportWizardTest *test) -> QCoro::Task<> {
            test->closedWith = co_await Nav::pushFor<bool>(from, at);
            // Set after the result, so a test that waits for closed can read closedWith at once.
            test->closed = true;
        }(list, path, this);
        TestUi::settle();
        // The wizard may sit inside the router's current page or be that page itself; both are
        // tried.
        auto *page = app->router().currentPage()->findChild<ImportWizardPage *>();
        if (!page)
            page = qobject_cast<ImportWizardPage *>(app->router().currentPage());
        EXPECT_TRUE(page);
        return page;
    }

    // Chooses the workbook through the file picker.
    void pick(ImportWizardPage *page, const QByteArray &book)
    {
        const QString path = folder.filePath(QStringLiteral("shop.xlsx"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(book);
        file.close();
        // The answer is queued before the click, because the click is what asks the picker for a
        // file.
        files->answers << path;
        auto *upload = qobject_cast<UploadStep *>(page->stepView());
        ASSERT_TRUE(upload);
        QTest::mouseClick(upload, Qt::LeftButton);
        // Waits for the state to leave the upload step, so this helper suits workbooks that can be
        // read. A refused file stays on that step and would run into the ten-second limit.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !std::holds_alternative<ImportUpload>(page->cubit()->state()); }, 10000));
        TestUi::settle();
    }

    // Sends a drag and its drop straight to the widget. The drop is sent whether or not the drag
    // was accepted, and the mime data lives until both events have been handled.
    static void drop(QWidget *target, const QStringList &paths)
    {
        const std::unique_ptr<QMimeData> data = FakeFileDrop::drag(paths);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        TestUi::settle();
    }

    // Finds a column by its exact shown title. Tests call it again after each change instead of
    // keeping the pointer.
    static ColumnLine *lineTitled(ImportWizardPage *page, const QString &title)
    {
        for (ColumnLine *line : qobject_cast<ColumnsStep *>(page->stepView())->lines())
            if (line->findChild<QLabel *>(QStringLiteral("columnTitle"))->text() == title)
                return line;
        ADD_FAILURE() << "no column " << title.toStdString();
        return nullptr;
    }

    static void choose(ColumnLine *line, const QString &caption)
    {
        const int index = line->choice()->findText(caption);
        ASSERT_GE(index, 0) << caption.toStdString();
        line->choice()->setCurrentIndex(index);
        // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the signal
        // is sent by hand; without it a listener on activated would miss the choice.
        Q_EMIT line->choice()->activated(index);
        TestUi::settle();
    }

    // Looks through the toasts now shown and gives null when none has a button with this label.
    static QToolButton *toastButton(const QString &label)
    {
        for (ToastCard *card : Toaster::shown())
            for (QToolButton *button : card->findChildren<QToolButton *>())
                if (button->text() == label)
                    return button;
        return nullptr;
    }

    QTemporaryDir folder;
    // Both are needed: the back button closes the wizard with no result, which leaves closedWith
    // empty just as it is while the wizard is open.
    bool closed = false;
    std::optional<bool> closedWith;
};

} // namespace

// One workbook goes through every step, and each count builds on the one before: 37 good rows, 38
// once a price is typed, 37 after a delete, 38 again after the undo.
TEST_F(ImportWizardTest, AProductImportFromPickerToDone)
{
    start();
    ImportWizardPage *page = open();
    ASSERT_TRUE(page);
    // Nothing has been chosen yet, so leaving would lose nothing; the guard turns dirty once a
    // file is read.
    EXPECT_FALSE(page->guard()->isDirty());
    EXPECT_FALSE(page->scaffold()->bottomStrip() && page->scaffold()->bottomStrip()->isVisible());
    EXPECT_EQ(page->steps()->current(), 0);

    pick(page, XlsxTools::make(QString::fromUtf8(kWizardBook)));
    auto *columns = qobject_cast<ColumnsStep *>(page->stepView());
    ASSERT_TRUE(columns);
    EXPECT_TRUE(page->guard()->isDirty());
    EXPECT_EQ(page->steps()->current(), 1);
    // Index 1 is the sheet's second row, since the shop's name fills the first. The shown text
    // counts rows from 1, hence the leading 2.
    EXPECT_EQ(columns->titleRowChoice()->currentIndex(), 1);
    EXPECT_EQ(columns->titleRowChoice()->itemText(1), QStringLiteral("2  ·  Item | Barcode | Price | Category"));
    // A product needs a name and a selling price. Both are met without a choice, from the titles
    // Item and Price.
    ASSERT_EQ(columns->needs().size(), 2);
    EXPECT_TRUE(columns->needs()[0]->isMet());
    EXPECT_TRUE(columns->needs()[1]->isMet());
    EXPECT_TRUE(page->bar()->nextButton()->isEnabled());
    EXPECT_TRUE(page->bar()->hintLabel()->text().isEmpty());

    // Price ignored: Next is off, the hint names every required field, its chip turns red.
    choose(lineTitled(page, QStringLiteral("Price")), QStringLiteral("Ignore"));
    columns = qobject_cast<ColumnsStep *>(page->stepView());
    EXPECT_FALSE(columns->needs()[1]->isMet());
    EXPECT_FALSE(page->bar()->nextButton()->isEnabled());
    EXPECT_EQ(page->bar()->hintLabel()->text(), QStringLiteral("Pick a column for: Name + Selling price"));

    // "Selling price" taken by Barcode, then by Price: Barcode is freed and shows "Ignore".
    choose(lineTitled(page, QStringLiteral("Barcode")), QStringLiteral("Selling price"));
    choose(lineTitled(page, QStringLiteral("Price")), QStringLiteral("Selling price"));
    EXPECT_EQ(lineTitled(page, QStringLiteral("Barcode"))->field(), std::nullopt);
    EXPECT_EQ(lineTitled(page, QStringLiteral("Barcode"))->choice()->currentText(), QStringLiteral("Ignore"));
    EXPECT_EQ(lineTitled(page, QStringLiteral("Price"))->field(), QStringLiteral("sell_price"));
    // Puts the barcode column back, so the review starts from the mapping the file was first
    // given.
    choose(lineTitled(page, QStringLiteral("Barcode")), QStringLiteral("Barcode"));

    QTest::mouseClick(page->bar()->nextButton(), Qt::LeftButton);
    TestUi::settle();
    auto *review = qobject_cast<ReviewStep *>(page->stepView());
    ASSERT_TRUE(review);
    EXPECT_TRUE(page->guard()->isDirty());
    EXPECT_EQ(page->steps()->current(), 2);
    EXPECT_EQ(page->bar()->saveButton()->text().isEmpty(), true);  // the label is drawn by the button
    // Joins the texts of the button's child labels. The separator would show a second label with
    // text, such as one left over from an earlier count.
    const auto saveLabel = [&] {
        QStringList texts;
        for (const QLabel *label : page->bar()->saveButton()->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                texts << label->text();
        return texts.join(QLatin1Char('|'));
    };
    EXPECT_EQ(saveLabel(), QStringLiteral("Save 37 products"));
    EXPECT_EQ(review->removeProblemsButton()->text(), QStringLiteral("Remove rows with problems (3)"));
    EXPECT_TRUE(review->infoLine()->text().contains(QStringLiteral("3 row(s) need a name and a price")));
    EXPECT_EQ(review->infoLine()->palette().color(QPalette::WindowText), AppColors::red);
    EXPECT_EQ(review->list()->rows().size(), 40);

    // Search narrows what is shown only, once the typing has paused.
    QTest::keyClicks(review->searchField()->edit(), QStringLiteral("TEA 3"));
    EXPECT_EQ(review->list()->rows().size(), 40) << "not at each key";
    EXPECT_TRUE(review->searchField()->isPending());
    // The search ignores case and matches inside the name: "TEA 3" finds Tea 30 to Tea 39 but not
    // Tea 03, which has a 0 before the 3.
    ASSERT_TRUE(QTest::qWaitFor([&] { return review->list()->rows().size() == 10; }, 3000));  // Tea 30 to 39
    // The button counts every good row of the import, not just the ten on show.
    EXPECT_EQ(saveLabel(), QStringLiteral("Save 37 products"));
    review->searchField()->clear();
    // All rows have to be back before the checks below pick rows by their position.
    ASSERT_TRUE(QTest::qWaitFor([&] { return review->list()->rows().size() == 40; }, 3000));

    // Fixing a row's price: its border, the counts and the label follow at once.
    ReviewRowView *fourth = review->list()->visibleViews()[4];
    // Index 4 is Tea 04, the first of the three rows without a price; the others are Tea 09 and
    // Tea 30.
    EXPECT_TRUE(fourth->showsInvalid());
    QLineEdit *price = fourth->findChild<QLineEdit *>(QStringLiteral("reviewField_sell_price"));
    price->setFocus();
    QTest::keyClicks(price, QStringLiteral("12.50"));
    TestUi::settle();
    review = qobject_cast<ReviewStep *>(page->stepView());
    EXPECT_FALSE(review->list()->visibleViews()[4]->showsInvalid());
    EXPECT_EQ(saveLabel(), QStringLiteral("Save 38 products"));
    EXPECT_EQ(review->removeProblemsButton()->text(), QStringLiteral("Remove rows with problems (2)"));

    // Delete a row, then "Undo" in the toast: it is back in its place.
    const ImportRowPtr second = review->list()->rows()[1];
    QTest::mouseClick(review->list()->visibleViews()[1]->deleteButton(), Qt::LeftButton);
    TestUi::settle();
    EXPECT_EQ(review->list()->rows().size(), 39);
    // The deleted row, Tea 01, was a good one, so the count drops from 38 to 37.
    EXPECT_EQ(saveLabel(), QStringLiteral("Save 37 products"));
    QToolButton *undo = toastButton(QStringLiteral("Undo"));
    ASSERT_TRUE(undo);
    undo->click();
    TestUi::settle();
    // Shared pointers are compared, so undo has to bring back the same row object at the same
    // place, not a copy at the end.
    EXPECT_EQ(review->list()->rows()[1], second);

    // The service refuses all 38 rows it was sent: the done view says 38 and lists 30.
    json::object errors;
    // The keys are places in the batch counted from 1. The two rows still lacking a price are not
    // sent, which makes 38 and not 40.
    for (int i = 1; i <= 38; ++i)
        errors[std::to_string(i)] = "Duplicate.";
    server->inject("POST", "/products/import",
                   Fault::answer(Response::ok(json::object{{"created", 0}, {"updated", 0}, {"errors", errors}})).times(1));
    QTest::mouseClick(page->bar()->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::holds_alternative<ImportDone>(page->cubit()->state()); }, 10000));
    TestUi::settle();
    auto *done = qobject_cast<WizardDone *>(page->stepView());
    ASSERT_TRUE(done);
    // The work has been handed over, so leaving no longer needs to ask.
    EXPECT_FALSE(page->guard()->isDirty());
    EXPECT_TRUE(done->errorHeading()->text().startsWith(QStringLiteral("38 row(s) were not imported.")));
    // The heading gives the full number while the list stops at 30, so a long list of refusals
    // stays bounded.
    EXPECT_EQ(done->listedErrors().size(), 30);
    // Key "1" of the reply is traced back to the first row sent and shown under that row's name.
    EXPECT_EQ(done->listedErrors().first(), QStringLiteral("Tea 00: Duplicate."));

    auto *finish = page->findChild<QPushButton *>(QStringLiteral("wizardDone"));
    ASSERT_TRUE(finish);
    finish->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 5000));
    // Leaving through the done button gives true, even with a reply that created and updated
    // nothing.
    EXPECT_EQ(closedWith, true);
}

TEST_F(ImportWizardTest, AFailedSaveStaysOnTheReviewWithEveryRowAndEdit)
{
    start();
    ImportWizardPage *page = open();
    ASSERT_TRUE(page);
    pick(page, XlsxTools::make(QString::fromUtf8(kWizardBook)));
    QTest::mouseClick(page->bar()->nextButton(), Qt::LeftButton);
    TestUi::settle();
    auto *review = qobject_cast<ReviewStep *>(page->stepView());
    ASSERT_TRUE(review);
    QLineEdit *price = review->list()->visibleViews()[4]->findChild<QLineEdit *>(QStringLiteral("reviewField_sell_price"));
    price->setFocus();
    QTest::keyClicks(price, QStringLiteral("12.50"));
    TestUi::settle();
    // Taken before the first save, as the base for both checks: unchanged after the failure, 38
    // more after the second press.
    const qsizetype productsBefore = server->state().rows("products").size();

    // The fault answers one request only, so the second press further down reaches the fake
    // service itself.
    server->inject("POST", "/products/import", Fault::answer(Response::error(500, QStringLiteral("Down."))).times(1));
    QTest::mouseClick(page->bar()->saveButton(), Qt::LeftButton);
    // The button stays busy while the request runs, so its end marks the point where the failure
    // has been dealt with.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->bar()->saveButton()->isBusy(); }, 10000));
    TestUi::settle();
    QStringList errors;
    for (ToastCard *card : Toaster::shown())
        if (card->kind() == ToastKind::error)
            errors << card->message();
    // Exactly one error toast: the failure has to be told, and not told twice.
    EXPECT_EQ(errors.size(), 1) << errors.join(" | ").toStdString();
    ASSERT_TRUE(std::holds_alternative<ImportReview>(page->cubit()->state()));
    review = qobject_cast<ReviewStep *>(page->stepView());
    ASSERT_TRUE(review) << "still on the review";
    EXPECT_EQ(review->list()->rows().size(), 40);
    // The field still holds the text as typed, 12.50, and not a number written anew as 12.5.
    EXPECT_EQ(review->list()->visibleViews()[4]->findChild<QLineEdit *>(QStringLiteral("reviewField_sell_price"))->text(),
              QStringLiteral("12.50"));
    EXPECT_TRUE(page->guard()->isDirty());
    EXPECT_FALSE(closed);
    EXPECT_EQ(server->state().rows("products").size(), productsBefore);

    // Pressed again, the 38 good rows arrive.
    QTest::mouseClick(page->bar()->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::holds_alternative<ImportDone>(page->cubit()->state()); }, 10000));
    // The 37 rows that were good in the file and the one whose price was typed, without the two
    // still lacking one.
    EXPECT_EQ(server->state().rows("products").size(), productsBefore + 38);
}

TEST_F(ImportWizardTest, DropsTakeTheFirstWorkbookAndIgnoreOtherFiles)
{
    start();
    ImportWizardPage *page = open();
    ASSERT_TRUE(page);
    // The fake hands out these contents by path and notes in read_ which paths were read; nothing
    // of this is on disk.
    drops->contents.insert(QStringLiteral("/drop/list.csv"), "Name,Price\n");
    drops->contents.insert(QStringLiteral("/drop/shop.XLSX"), XlsxTools::make(QString::fromUtf8(kWizardBook)));

    drop(page->stepView(), {QStringLiteral("/drop/list.csv")});
    // The other kind of file is turned away by its name, before its contents are asked for.
    EXPECT_TRUE(drops->read_.isEmpty());
    EXPECT_TRUE(std::holds_alternative<ImportUpload>(page->cubit()->state()));

    drop(page->stepView(), {QStringLiteral("/drop/list.csv"), QStringLiteral("/drop/shop.XLSX")});
    // The workbook is second in the drop and its extension is in capitals; it is still the one
    // taken, and the list beside it is not read.
    EXPECT_EQ(drops->read_, QStringList{QStringLiteral("/drop/shop.XLSX")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::holds_alternative<ImportColumns>(page->cubit()->state()); }, 10000));

    // Back to the upload: an unreadable file shows its red line there.
    page->cubit()->restart();
    drops->contents.insert(QStringLiteral("/drop/fake.xlsx"), "not a workbook");
    drop(page->stepView(), {QStringLiteral("/drop/fake.xlsx")});
    // An unreadable file leaves the state an ImportUpload with its error set. std::get would throw
    // if the state had moved on to another step.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::get<ImportUpload>(page->cubit()->state()).error.has_value(); }, 10000));
    TestUi::settle();
    auto *upload = qobject_cast<UploadStep *>(page->stepView());
    ASSERT_TRUE(upload && upload->errorLabel());
    EXPECT_EQ(upload->errorLabel()->text(), QStringLiteral("Could not read this file. Save it as .xlsx and try again."));
    // The drag look has to end with the drop, also when the file turns out to be no workbook.
    EXPECT_FALSE(upload->isDragging());
}

TEST_F(ImportWizardTest, EachRouteOpensItsImport)
{
    start();
    // The contacts path without a type imports customers; type=supplier changes the title while
    // the needed field stays the name alone.
    const struct
    {
        const char *path;
        const char *under;
        const char *title;
        QStringList needs;
    } cases[] = {
        {"/products/import", "/products", "Import products", {"Name", "Selling price"}},
        {"/contacts/import", "/contacts", "Import customers", {"Name"}},
        {"/contacts/import?type=supplier", "/contacts", "Import suppliers", {"Name"}},
    };
    // One workbook serves each case: its Name and Price titles meet both needs of a product and
    // the single need of a contact.
    const QByteArray book = XlsxTools::make(QStringLiteral("book = openpyxl.Workbook()\nbook.active.append(['Name', 'Price'])\n"
                                                           "book.active.append(['Delta', '5'])\nsave(book)\n"));
    for (const auto &c : cases) {
        ImportWizardPage *page = open(QLatin1String(c.path), c.under);
        ASSERT_TRUE(page) << c.path;
        bool titled = false;
        for (const QLabel *label : page->scaffold()->topBar()->findChildren<QLabel *>())
            titled = titled || label->text() == QLatin1String(c.title);
        EXPECT_TRUE(titled) << c.path;
        // The title is checked twice, as a label in the top bar and as the text worked out from
        // the import's spec.
        EXPECT_EQ(ImportWizardPage::titleFor(l10nOf(page), page->cubit()->spec()), QLatin1String(c.title)) << c.path;
        pick(page, book);
        QStringList needs;
        for (NeedChip *chip : qobject_cast<ColumnsStep *>(page->stepView())->needs())
            needs << chip->caption();
        EXPECT_EQ(needs, c.needs) << c.path;
        // A customer import can go on as soon as a column gives the name.
        EXPECT_TRUE(page->bar()->nextButton()->isEnabled()) << c.path;
        // Closes this wizard with false, so the next case pushes its own over its own list.
        Nav::close(page, false);
        TestUi::settle();
    }

    // Outside the shell, during onboarding's catalogue step, it imports products.
    app->router().go(QStringLiteral("/onboarding/import"));
    TestUi::settle();
    auto *onboarding = app->router().currentPage()->findChild<ImportWizardPage *>();
    ASSERT_TRUE(onboarding);
    EXPECT_TRUE(onboarding->cubit()->spec().isProducts());
}

// A customer or supplier import counts what it brings in as customers or suppliers, and its
// note on bad rows asks for the name alone: a contact row needs nothing else.
TEST_F(ImportWizardTest, AContactImportSpeaksOfItsOwnKind)
{
    const struct
    {
        const char *lang;
        const char *path;
        const char *noRows;
        const char *save;
        const char *lacking;
        const char *counts;
    } cases[] = {
        {"en", "/contacts/import?type=customer", "The file has no customer rows.", "Save 2 customers",
         "1 row(s) need a name. They won't be saved until fixed or removed.", "2 added, 0 updated"},
        {"en", "/contacts/import?type=supplier", "The file has no supplier rows.", "Save 2 suppliers",
         "1 row(s) need a name. They won't be saved until fixed or removed.", "2 added, 0 updated"},
        {"ar", "/contacts/import?type=customer", "الملف مفيهوش صفوف عملاء.", "حفظ 2 عميل",
         "1 صف محتاج اسم. مش هيتحفظ غير لما تصلّحه أو تشيله.", "اتضاف 2 عميل واتحدّث 0"},
        {"ar_SA", "/contacts/import?type=supplier", "الملف لا يحتوي على صفوف موردين.", "حفظ 2 مورد",
         "1 صف يحتاج إلى اسم. لن يُحفظ حتى تصحّحه أو تحذفه.", "أُضيف 2 مورداً وحُدّث 0"},
    };
    const QString path = folder.filePath(QStringLiteral("people.xlsx"));
    // Unlike the fixture's pick, this does not wait for the upload step to end: the first file
    // given is refused and stays there, so each caller waits for the outcome it expects. Inside
    // this test the name hides the fixture's choose.
    const auto choose = [&](ImportWizardPage *page, const QString &script) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(XlsxTools::make(script));
        file.close();
        files->answers << path;
        QTest::mouseClick(page->stepView(), Qt::LeftButton);
    };
    // The app and window are made anew for each case while the server's contacts stay. The
    // workbook's names and phones therefore carry the case's index, 0 to 3, so both rows count as
    // added and not as updates of an earlier case's.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.path);
        start(c.lang);
        ImportWizardPage *page = open(QLatin1String(c.path), "/contacts");
        ASSERT_TRUE(page);

        // Only a title row: no rows of this kind.
        choose(page, QStringLiteral("book = openpyxl.Workbook()\nbook.active.append(['Name', 'Phone'])\nsave(book)\n"));
        // get_if gives null in any other state, so the wait goes on while the file is being read.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const auto *upload = std::get_if<ImportUpload>(&page->cubit()->state());
            return upload && upload->error.has_value();
        }, 10000));
        TestUi::settle();
        auto *upload = qobject_cast<UploadStep *>(page->stepView());
        ASSERT_TRUE(upload && upload->errorLabel());
        EXPECT_EQ(upload->errorLabel()->text(), QString::fromUtf8(c.noRows));

        // Two named rows, new to the service, and one with a phone and an address but no name.
        choose(page, QStringLiteral("book = openpyxl.Workbook()\nws = book.active\nws.append(['Name', 'Phone', 'Address'])\n"
                                    "ws.append(['Hoda %1', '0100123456%1', 'Giza'])\nws.append([None, '0100765432%1', 'Cairo'])\n"
                                    "ws.append(['Karim %1', '0100987654%1', 'Tanta'])\nsave(book)\n")
                         .arg(int(&c - cases)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::holds_alternative<ImportColumns>(page->cubit()->state()); }, 10000));
        TestUi::settle();
        QTest::mouseClick(page->bar()->nextButton(), Qt::LeftButton);
        TestUi::settle();
        auto *review = qobject_cast<ReviewStep *>(page->stepView());
        ASSERT_TRUE(review);
        QStringList label;
        for (const QLabel *part : page->bar()->saveButton()->findChildren<QLabel *>())
            if (!part->text().isEmpty())
                label << part->text();
        // Three rows were read, and the one without a name is left out of the count.
        EXPECT_EQ(label.join(QLatin1Char('|')), QString::fromUtf8(c.save));
        EXPECT_TRUE(review->infoLine()->text().contains(QString::fromUtf8(c.lacking))) << review->infoLine()->text().toStdString();

        QTest::mouseClick(page->bar()->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::holds_alternative<ImportDone>(page->cubit()->state()); }, 10000));
        TestUi::settle();
        auto *counts = page->stepView()->findChild<QLabel *>(QStringLiteral("doneCounts"));
        ASSERT_TRUE(counts);
        // The unnamed row was not sent, so the figures are 2 added and 0 updated, in words for
        // this kind of contact.
        EXPECT_EQ(counts->text(), QString::fromUtf8(c.counts));
        // The app is a child widget of the window, so it goes first and its destructor takes it
        // off the window's list of children. start makes both again for the next case.
        delete app;
        app = nullptr;
        window.reset();
        TestUi::settle();
    }
}

TEST_F(ImportWizardTest, ReviewShowsAWholeBarcodeBesideEveryOtherColumn)
{
    // The products template's ten columns in the narrowest window, beside the side menu.
    start("en", {1024, 768}, true);
    ImportWizardPage *page = open();
    ASSERT_TRUE(page);
    pick(page, XlsxTools::make(QString::fromUtf8(kTemplateBook)));
    // Every title of the template has a line of its own, so all ten columns compete for the width
    // in the review.
    ASSERT_EQ(qobject_cast<ColumnsStep *>(page->stepView())->lines().size(), 10);
    QTest::mouseClick(page->bar()->nextButton(), Qt::LeftButton);
    TestUi::settle();
    auto *review = qobject_cast<ReviewStep *>(page->stepView());
    ASSERT_TRUE(review);
    ASSERT_FALSE(review->list()->visibleViews().isEmpty());
    QLineEdit *barcode =
        review->list()->visibleViews().first()->findChild<QLineEdit *>(QStringLiteral("reviewField_barcode"));
    ASSERT_TRUE(barcode);
    // The sheet holds the barcode as a number; the field has to show its 13 digits in full.
    EXPECT_EQ(barcode->text(), QStringLiteral("6221234567890"));
    // The field's room for text: its padding (4 a side) and the line edit's margin (2 a side) off.
    const int room = barcode->width() - 8 - 4;
    // Of the field's width 12 pixels are not for text, so a field 112 wide has room for 100; the
    // digits as drawn in the field's own font must fit in that.
    EXPECT_GE(room, barcode->fontMetrics().horizontalAdvance(barcode->text())) << "width " << barcode->width();
    // The row still fits the list.
    EXPECT_LE(review->list()->visibleViews().first()->childrenRect().right(), review->list()->viewport()->width());
}

// Also: where the page is narrower than the wizard's column, what a step shows keeps off the
// page's sides as the bar under it does (the drop area, the search field, the red note and
// the rows touched the page's edge at 1024).
TEST_F(ImportWizardTest, ReviewCaptionsShowWholeOverTheirFieldsWithTheBarAtThePageEdge)
{
    struct Case
    {
        const char *lang;
        QSize size;
    };
    // Covers both reading directions and the narrowest size in each. Side, caption and bar checks
    // are the same for all four.
    const Case cases[] = {{"en", {1024, 768}}, {"ar", {1440, 900}}, {"ar_SA", {1600, 900}}, {"ar_SA", {1024, 768}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.lang << " " << c.size.width());
        start(c.lang, c.size, true);
        ImportWizardPage *page = open();
        ASSERT_TRUE(page);
        // Gives a widget's rectangle in window coordinates, so widgets with different parents can
        // be compared edge by edge.
        const auto inWindow = [&](const QWidget *widget) { return QRect(widget->mapTo(window.get(), QPoint(0, 0)), widget->size()); };
        const QRect pageRect = inWindow(app->router().currentPage());
        // At least 16 pixels have to stay free between a widget and each side of the page.
        const auto offTheSides = [&](const QWidget *widget, const char *what) {
            const QRect r = inWindow(widget);
            EXPECT_GE(r.left() - pageRect.left(), 16) << what;
            EXPECT_GE(pageRect.right() - r.right(), 16) << what;
        };
        offTheSides(page->stepView(), "drop area");
        pick(page, XlsxTools::make(QString::fromUtf8(kTemplateBook)));
        QTest::mouseClick(page->bar()->nextButton(), Qt::LeftButton);
        TestUi::settle();
        auto *review = qobject_cast<ReviewStep *>(page->stepView());
        ASSERT_TRUE(review);
        ReviewList *list = review->list();
        const bool rtl = std::string(c.lang) != "en";
        // The edge where reading starts: the right one in Arabic, the left one in English.
        const auto startOf = [&](const QRect &r) { return rtl ? r.right() : r.left(); };
        offTheSides(review->searchField(), "search field");
        auto *note = review->findChild<QLabel *>(QStringLiteral("reviewInfo"));
        ASSERT_TRUE(note);
        offTheSides(note, "note");

        // Each caption whole, standing over its field.
        const auto checkColumns = [&] {
            auto *header = review->findChild<QWidget *>(QStringLiteral("reviewHeader"));
            ASSERT_TRUE(header);
            // Direct children only, so a label nested inside another widget would not shift the
            // pairing of caption and field by index.
            const QList<QLabel *> captions = header->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
            ASSERT_FALSE(list->visibleViews().isEmpty());
            const QList<QLineEdit *> fields = list->visibleViews().first()->fields();
            ASSERT_EQ(captions.size(), 10);
            ASSERT_EQ(fields.size(), 10);
            for (int i = 0; i < 10; ++i) {
                // A caption at least as wide as its text is not cut. Both of its edges must then
                // equal those of the field below.
                EXPECT_GE(captions[i]->contentsRect().width(), captions[i]->fontMetrics().horizontalAdvance(captions[i]->text()))
                    << captions[i]->text().toStdString();
                EXPECT_EQ(inWindow(captions[i]).left(), inWindow(fields[i]).left()) << captions[i]->text().toStdString();
                EXPECT_EQ(inWindow(captions[i]).right(), inWindow(fields[i]).right()) << captions[i]->text().toStdString();
            }
        };
        checkColumns();

        // The list's bar stands at the page's edge, the rows under the search field's column.
        const QRect bar = inWindow(list->verticalScrollBar());
        // The template's 30 rows are more than the window shows, so the bar has to be there.
        ASSERT_TRUE(list->verticalScrollBar()->isVisible());
        // The bar is on the left in Arabic and on the right in English, so its gap is measured
        // from that side of the page.
        EXPECT_LE(rtl ? bar.left() - pageRect.left() : pageRect.right() - bar.right(), 16);
        const QRect row = inWindow(list->visibleViews().first());
        // Only the starting edge is compared; the other end of the list is where the scroll bar
        // stands.
        EXPECT_EQ(startOf(row), startOf(inWindow(review->searchField())));
        offTheSides(list->visibleViews().first(), "row");
        // Ten columns have to share the width without sideways scrolling, even in the 1024 window
        // with the side menu.
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
        // The app goes before the window that is its parent; the next case builds both again in
        // its own language and size.
        delete app;
        window.reset();
        TestUi::settle();
    }
}

// Columns that need more than the page has scroll sideways, each caption over its field.
TEST(ReviewListTest, ColumnsWiderThanThePageScrollSidewaysUnderTheirCaptions)
{
    // The ten product columns. The list is built on its own here, with no app or server, so its
    // width can be set below what the columns need.
    const QStringList keys{QStringLiteral("name"),       QStringLiteral("barcode"),         QStringLiteral("sku"),
                           QStringLiteral("category"),   QStringLiteral("unit"),            QStringLiteral("cost_price"),
                           QStringLiteral("sell_price"), QStringLiteral("wholesale_price"), QStringLiteral("reorder_level"),
                           QStringLiteral("quantity")};
    QList<ImportRowPtr> rows;
    for (int i = 0; i < 20; ++i) {
        // Barcodes get a realistic length: the row number is padded to two digits, so row 3 gives
        // 6221234500003, while other cells hold just the number.
        ImportRow::Values values;
        for (const QString &key : keys)
            values.append({key, key == QLatin1String("barcode") ? QStringLiteral("62212345000%1").arg(i, 2, 10, QLatin1Char('0'))
                                                                 : QString::number(i)});
        rows << std::make_shared<ImportRow>(QStringList{QStringLiteral("name")}, values, i);
    }
    // The rows are shared pointers used by both passes; the window and its list are new for each
    // reading direction.
    for (const QLocale &locale : {TestUi::english(), TestUi::standardArabic()}) {
        SCOPED_TRACE(locale.name().toStdString());
        const bool rtl = locale.language() == QLocale::Arabic;
        auto window = TestUi::window(locale, {560, 400});
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *list = new ReviewList(AppLocalizations::forLocale(locale), {}, 1100);
        layout->addWidget(list);
        list->setColumns(keys);
        list->setRows(rows);
        TestUi::settle();

        const auto inWindow = [&](const QWidget *widget) { return QRect(widget->mapTo(window.get(), QPoint(0, 0)), widget->size()); };
        QScrollBar *across = list->horizontalScrollBar();
        // A 560 pixel window is narrower than the ten columns, so without a bar the later ones
        // could not be reached.
        ASSERT_TRUE(across->isVisible());
        ASSERT_GT(across->maximum(), 0);
        EXPECT_GT(list->contentWidth(), list->viewport()->width());
        const QRect view = inWindow(list->viewport());
        // The two ends of the scroll are checked, since a header that did not follow the rows
        // would match its fields at one position at most.
        for (const int value : {across->minimum(), across->maximum()}) {
            across->setValue(value);
            TestUi::settle();
            const QList<QLabel *> captions = list->header()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
            const QList<QLineEdit *> fields = list->visibleViews().first()->fields();
            ASSERT_EQ(captions.size(), keys.size());
            ASSERT_EQ(fields.size(), keys.size());
            for (int i = 0; i < keys.size(); ++i) {
                EXPECT_GE(captions[i]->contentsRect().width(), captions[i]->fontMetrics().horizontalAdvance(captions[i]->text()))
                    << captions[i]->text().toStdString();
                // With equal left edges and equal widths the right edges agree as well.
                EXPECT_EQ(inWindow(captions[i]).left(), inWindow(fields[i]).left()) << captions[i]->text().toStdString();
                EXPECT_EQ(inWindow(captions[i]).width(), inWindow(fields[i]).width()) << captions[i]->text().toStdString();
            }
            // The line's start shows at the start of the scroll, its end at the end.
            const QRect shown = inWindow(value == across->minimum() ? fields.first() : fields.last());
            EXPECT_TRUE(view.contains(shown)) << shown.left() << ".." << shown.right() << " in " << view.left() << ".." << view.right();
            const QRect name = inWindow(fields.first());
            // The first field stands within 40 pixels of the reading edge at the start of the
            // scroll and must not at its end. In English a left edge of 0 passes at the minimum
            // and a negative one at the maximum, so a bar that moves nothing fails.
            EXPECT_EQ(value == across->minimum(), rtl ? name.right() <= view.right() && name.right() > view.right() - 40
                                                      : name.left() >= view.left() && name.left() < view.left() + 40);
        }
    }
}

TEST_F(ImportWizardTest, ColumnsShowAGlimpseOfLongCells)
{
    start();
    ImportWizardPage *page = open();
    ASSERT_TRUE(page);
    // One cell holds 32767 characters, the most the import accepts in a cell, so this file has to
    // load; the test after this one goes a character further.
    pick(page, XlsxTools::make(QStringLiteral(R"(
book = openpyxl.Workbook()
ws = book.active
ws.append(['Name', 'Price', 'Notes ' + 'n' * 30000])
ws.append(['Tea', 5, 'w' * 32767])
ws.append(['Rice', 6, 'short'])
save(book)
)")));
    auto *columns = qobject_cast<ColumnsStep *>(page->stepView());
    ASSERT_TRUE(columns);
    ASSERT_EQ(columns->lines().size(), 3);
    const QString title = columns->lines()[2]->findChild<QLabel *>(QStringLiteral("columnTitle"))->text();
    const QString samples = columns->lines()[2]->findChild<QLabel *>(QStringLiteral("columnSamples"))->text();
    // The cut counts the whole title: "Notes " takes six of the preview characters, the letters
    // fill the rest, and an ellipsis is added after them.
    EXPECT_EQ(title, QStringLiteral("Notes ") + QString(ColumnsStep::kPreviewChars - 6, QLatin1Char('n')) + QChar(0x2026));
    // Each sample is cut by itself before they are joined, so a long first cell does not push out
    // the short one after it.
    EXPECT_EQ(samples, QString(ColumnsStep::kPreviewChars, QLatin1Char('w')) + QChar(0x2026) + QStringLiteral("  ·  short"));
    // The choice of title row joins all three titles into one text, so each of them has to be cut
    // there as well.
    EXPECT_LT(columns->titleRowChoice()->itemText(0).size(), 3 * ColumnsStep::kPreviewChars);
    // The rows themselves are whole: only what is shown is cut.
    EXPECT_EQ(std::get<ImportColumns>(page->cubit()->state()).rows[1][2].size(), 32767);
}

TEST_F(ImportWizardTest, AFileRefusedAtALimitNamesTheLimit)
{
    start();
    ImportWizardPage *page = open();
    ASSERT_TRUE(page);
    // Gives empty text when another step is shown or there is no error label, so it can be asked
    // again and again while a file is being read.
    const auto errorLine = [&] {
        auto *upload = qobject_cast<UploadStep *>(page->stepView());
        return upload && upload->errorLabel() ? upload->errorLabel()->text() : QString();
    };

    // A file past the size the import reads is not read at all.
    const QString big = folder.filePath(QStringLiteral("big.xlsx"));
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Sets the length to one byte past the limit without writing contents. The block closes
        // the file before it is picked.
        ASSERT_TRUE(file.resize(FileDrop::kMaxBytes + 1));
    }
    files->answers << big;
    QTest::mouseClick(page->stepView(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errorLine().isEmpty(); }, 10000));
    // The size alone decides here: the file has no workbook in it, yet the message is about the
    // limit and not about an unreadable file.
    EXPECT_EQ(errorLine(),
              QStringLiteral("This file is larger than 64 MB, the most the import reads. Split it into smaller files and try again."));

    const QString longCell = folder.filePath(QStringLiteral("long.xlsx"));
    {
        QFile file(longCell);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Written past the limit after openpyxl, which cuts a text at it.
        file.write(XlsxTools::make(QStringLiteral(
            "book = openpyxl.Workbook()\nbook.active.append(['Name', 'Price'])\nbook.active.append(['LONG', 5])\n"
            "save(book)\npatch('xl/worksheets/sheet1.xml', lambda t: t.replace('LONG', 'x' * 32768))\n")));
    }
    files->answers << longCell;
    QTest::mouseClick(page->stepView(), Qt::LeftButton);
    // Waits for the new wording, because the line about the size may still be showing and a check
    // for any text at all would pass too early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return errorLine().startsWith(QStringLiteral("A cell")); }, 10000));
    // The patched cell has 32768 characters, one past the limit that the message names.
    EXPECT_TRUE(errorLine().contains(QStringLiteral("32767"))) << errorLine().toStdString();

    // Each limit in words of its own, none of them the "not a workbook" line.
    const AppLocalizations &l10n = l10nOf(page);
    // The states are made by hand and passed to the text function, so no workbook of such a size
    // has to be built. The number in the state has to turn up in the message.
    for (const QString &key : {ImportCubit::kTooManyRows, ImportCubit::kTooManyCells, ImportCubit::kTooMuchText}) {
        const QString text = UploadStep::errorText(l10n, ImportUpload{key, 100000}, productSpec());
        EXPECT_TRUE(text.contains(QStringLiteral("100000"))) << text.toStdString();
        EXPECT_NE(text, UploadStep::errorText(l10n, ImportUpload{ImportCubit::kUnreadable}, productSpec()));
    }
    // This limit is held in bytes and told in megabytes: 1024 times 1024 times 1024 bytes read as
    // 1024 MB.
    EXPECT_TRUE(UploadStep::errorText(l10n, ImportUpload{ImportCubit::kTooLarge, 1024LL * 1024 * 1024}, productSpec())
                    .startsWith(QStringLiteral("This sheet unpacks to more than 1024 MB")));
}

// ".xlsx" in an Arabic line keeps its dot in front of its letters, in the hint and the red line.
TEST(UploadStepTest, TheFileKindReadsAsTypedInArabic)
{
    for (const QLocale &locale : {TestUi::egyptian(), TestUi::standardArabic()}) {
        SCOPED_TRACE(locale.name().toStdString());
        auto window = TestUi::window(locale, {1024, 768});
        // Built with an error in its state, so the hint and the red line are both there to be
        // checked.
        auto *step = new UploadStep(ImportUpload{ImportCubit::kUnreadable}, productSpec(), nullptr, nullptr, {}, {}, window.get());
        int seen = 0;
        for (const QLabel *label : step->findChildren<QLabel *>()) {
            const QString text = label->text();
            const qsizetype dot = text.indexOf(QStringLiteral(".xlsx"));
            if (dot < 0)
                continue;
            ++seen;
            // The label's text is laid out again here with its own font, because a QLabel does not
            // tell where each glyph stands. The paragraph runs from right to left, as on an Arabic
            // page.
            QTextLayout layout(text, label->font());
            QTextOption option;
            option.setTextDirection(Qt::RightToLeft);
            layout.setTextOption(option);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            // Wide enough to keep the whole text on one line, so positions can be compared from
            // left to right.
            line.setLineWidth(100000);
            layout.endLayout();
            // The dot stands left of the letters, as in "(.xlsx)".
            const auto across = [&](qsizetype from, int length) {
                // Finds the leftmost edge of the glyphs drawn for a range of characters, whatever
                // number of runs they are split into.
                qreal left = std::numeric_limits<qreal>::max();
                for (const QGlyphRun &run : line.glyphRuns(int(from), length))
                    left = std::min(left, run.boundingRect().left());
                return left;
            };
            // The dot is one character and the letters are the four after it. Were the dot taken
            // as part of the Arabic text, it would stand to the right of them.
            EXPECT_LT(across(dot, 1), across(dot + 1, 4)) << text.toStdString();
        }
        // Guards the loop: if a label lost the file kind, its check would be skipped without a
        // word.
        EXPECT_EQ(seen, 2);
    }
}

TEST_F(ImportWizardTest, LeavingAsksOnlyWhileColumnsOrRowsAreBeingChosen)
{
    start();
    ImportWizardPage *page = open();
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->guard()->isDirty());
    app->router().back();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 5000));
    // Going back gives no result at all, which the page under the wizard can tell from the false
    // or true of a deliberate closing.
    EXPECT_EQ(closedWith, std::nullopt);

    page = open();
    pick(page, XlsxTools::make(QString::fromUtf8(kWizardBook)));
    app->router().back();
    TestUi::settle();
    // With a file read, going back asks first, and the wizard stays open while the question is up.
    EXPECT_TRUE(page->guard()->isAsking());
    EXPECT_FALSE(closed);
}

TEST_F(ImportWizardTest, Screenshots)
{
    const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/import");
    QDir().mkpath(dir);
    // Lets the test move animation time itself, so each picture is taken after motion has run its
    // course.
    MotionClock motion;
    ScreenInspection::KnownFindings known;
    // Every column of the products template, a decimal comma, a barcode twice and a formula
    // without its result among the rows.
    const char *flagged = R"(
ws.append(['%s 90' % word, 6221234599990, 'S-90', group, 'pc', 5, '12,50', 11, 3, 10])
ws.append(['%s 91' % word, 6221234599991, 'S-91', group, 'pc', 5, 14, 11, 3, 10])
ws.append(['%s 92' % word, 6221234599991, 'S-92', group, 'pc', 5, '=G3*2', 11, 3, 10])
save(book)
)";
    // This script is the first part only: the shared rows are appended to it, use its word and
    // group, and end with the save call. Left alone it would write no workbook.
    const QByteArray book = XlsxTools::make(QString::fromUtf8(R"(
book = openpyxl.Workbook()
ws = book.active
word, group = 'Tea', 'Drinks'
ws.append(['Name', 'Barcode', 'SKU', 'Category', 'Unit', 'Cost price', 'Selling price', 'Wholesale price', 'Reorder level', 'Quantity'])
for i in range(40):
    ws.append(['Tea %02d' % i, 6221234500000 + i, 'T-%d' % i, group, 'pc', 5 + i, None if i in (4, 9) else 10 + i, 9 + i, 3, 20])
)") + QString::fromUtf8(flagged));
    // The shop's name stands above the titles here, barcodes are text, and one price is written in
    // Arabic digits, so the pictures show a less tidy sheet than the English one.
    const QByteArray arabicBook = XlsxTools::make(QString::fromUtf8(R"(
book = openpyxl.Workbook()
ws = book.active
word, group = 'شاي', 'مشروبات'
ws.append(['سوق النيل'])
ws.append(['الصنف', 'الباركود', 'كود الصنف', 'القسم', 'الوحدة', 'سعر الشراء', 'سعر البيع', 'سعر الجملة', 'حد الطلب', 'الكمية'])
for i in range(40):
    ws.append(['شاي %02d' % i, '62212345%05d' % i, 'ش-%d' % i, group, 'علبة', 5 + i, None if i in (4, 9, 30) else '١٢' if i == 1 else 10 + i, 9 + i, 3, 20])
)") + QString::fromUtf8(flagged));
    // Three languages by three sizes make nine passes, each with a fresh app and window.
    for (const char *lang : {"en", "ar", "ar_SA"}) {
        for (const QSize size : {QSize(1024, 768), QSize(1440, 900), QSize(1600, 900)}) {
            // Settles, moves the clock on by 1000, settles again, then saves the picture and has
            // the page inspected. The name, language and width make up the file name, so no pass
            // overwrites another's.
            const auto shoot = [&](const char *name) {
                TestUi::settle();
                motion.advance(1000);
                TestUi::settle();
                EXPECT_TRUE(window->screen()->grabWindow(window->winId()).toImage().save(
                    dir + QStringLiteral("/%1_%2_%3.png").arg(QLatin1String(name), QLatin1String(lang)).arg(size.width())));
                known.expectClean(window.get(), QStringLiteral("%1_%2_%3").arg(QLatin1String(name), QLatin1String(lang)).arg(size.width()),
                                  app->router().currentPage());
            };
            start(lang, size, true);
            ImportWizardPage *page = open();
            ASSERT_TRUE(page);
            shoot("upload");
            // Puts the refusal into the state directly, so no file of that size is needed for the
            // picture.
            page->cubit()->refuseTooLarge(FileDrop::kMaxBytes);
            shoot("upload_too_large");
            // A cell of 40000 characters is past the limit, so the load ends in an error and the
            // wizard stays on the upload step, where pick below needs it.
            await(page->cubit()->load(XlsxTools::make(QStringLiteral(
                "book = openpyxl.Workbook()\nbook.active.append(['Name', 'Price'])\nbook.active.append(['LONG', 5])\n"
                "save(book)\npatch('xl/worksheets/sheet1.xml', lambda t: t.replace('LONG', 'x' * 40000))\n"))));
            shoot("upload_long_cell");
            pick(page, std::string(lang) == "en" ? book : arabicBook);
            shoot("columns");
            QTest::mouseClick(page->bar()->nextButton(), Qt::LeftButton);
            shoot("review");
            // The batch is booked and its answer lost; saved again, the done view counts it
            // apart from the service's figures.
            server->inject("POST", "/products/import", Fault::loseReply().times(1));
            await(page->save());
            // The second save has to follow the first one's end: the lost reply was good for one
            // request, so this one is answered.
            await(page->save());
            TestUi::settle();
            auto *done = qobject_cast<WizardDone *>(page->stepView());
            ASSERT_TRUE(done && done->settledNote());
            // Toasts from the saves would otherwise lie over the done view in the picture.
            TestToasts::hideAll();
            shoot("done");
            delete app;
            window.reset();
            TestUi::settle();
        }
    }
}
