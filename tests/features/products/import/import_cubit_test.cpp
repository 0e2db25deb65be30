#include "core/errors/api_exception.h"
#include "core/storage/local_db.h"
#include "features/products/data/catalog_store.h"
#include "features/products/import/import_cubit.h"
#include "features/products/import/import_uploads.h"
#include "support/await_task.h"
#include "support/fake_api_fixture.h"
#include "support/xlsx_tools.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using FakeApi::Fault;
using FakeApi::Response;
using TestSupport::await;

namespace {

// A product sheet made by openpyxl: a shop-name row, the titles, then `valid` rows with a
// name, a price and a category, and `invalid` rows without a price. No barcode or SKU, so the
// service cannot tell a row sent twice from a new product.
QByteArray productBook(int valid, int invalid, const QString &extra = {})
{
    return XlsxTools::make(QStringLiteral(R"(
book = openpyxl.Workbook()
ws = book.active
ws.append(['Nile Market'])
ws.append(['Name', 'Barcode', 'Price', 'Category'])
for i in range(%1):
    ws.append(['P%05d' % i, None, '1,250,000' if i == 0 else i + 1, 'Drinks'])
for i in range(%2):
    ws.append(['Bad %d' % i, None, None, 'Drinks'])
%3
save(book)
)")
                               .arg(valid)
                               .arg(invalid)
                               .arg(extra));
}

class ImportCubitTest : public FakeApiTest
{
protected:
    void SetUp() override
    {
        FakeApiTest::SetUp();
        signIn();
        ASSERT_TRUE(dir.isValid());
        db = LocalDb::open(dir.path());
        catalog = std::make_unique<CatalogStore>(*db);
    }

    std::unique_ptr<ImportCubit> cubit(const ImportSpec &spec = productSpec())
    {
        return std::make_unique<ImportCubit>(spec, ImportUploads::forSpec(spec, *client, *catalog), *db);
    }
    // As the wizard makes it: it can count what the service holds.
    std::unique_ptr<ImportCubit> countingCubit(const ImportSpec &spec = productSpec())
    {
        return std::make_unique<ImportCubit>(spec, ImportUploads::forSpec(spec, *client, *catalog),
                                             ImportUploads::countFor(spec, *client), *db);
    }

    template<typename S>
    static const S &as(const ImportCubit &c)
    {
        const S *state = std::get_if<S>(&c.state());
        EXPECT_TRUE(state) << "state index " << c.state().index();
        static const S none{};
        return state ? *state : none;
    }

    // Rows the service holds named `name`.
    int productsNamed(const QString &name) const
    {
        int n = 0;
        for (const json::value &row : server->state().rows("products"))
            if (row.is_object() && Json::text(row.get_object(), "name") == name)
                ++n;
        return n;
    }

    QList<json::array> batchesSent() const
    {
        QList<json::array> out;
        for (const FakeApi::Request &r : server->requestsTo("POST", "/products/import"))
            out << r.jsonObject().at("rows").as_array();
        return out;
    }

    QTemporaryDir dir;
    std::unique_ptr<LocalDb> db;
    std::unique_ptr<CatalogStore> catalog;
};

} // namespace

TEST_F(ImportCubitTest, MovesThroughUploadColumnsAndReview)
{
    auto c = cubit();
    await(c->load("not a workbook"));
    EXPECT_EQ(as<ImportUpload>(*c).error, ImportCubit::kUnreadable);

    await(c->load(XlsxTools::make(QStringLiteral("book = openpyxl.Workbook()\nbook.active.append(['Name', 'Price'])\nsave(book)\n"))));
    EXPECT_EQ(as<ImportUpload>(*c).error, ImportCubit::kEmpty);

    // A section heading (one filled cell) under the titles counts as skipped.
    await(c->load(productBook(3, 1, QStringLiteral("ws.insert_rows(3)\nws['A3'] = 'Section'"))));
    {
        const ImportColumns &columns = as<ImportColumns>(*c);
        EXPECT_EQ(columns.headerRow, 1);
        EXPECT_EQ(columns.mapping.entries(), (QList<ImportMapping::Entry>{{0, "name"}, {1, "barcode"}, {2, "sell_price"},
                                                                          {3, "category"}}));
    }
    c->setField(3, QStringLiteral("barcode"));  // barcode leaves column 1
    EXPECT_EQ(as<ImportColumns>(*c).mapping.entries(),
              (QList<ImportMapping::Entry>{{0, "name"}, {2, "sell_price"}, {3, "barcode"}}));
    c->setField(0, std::nullopt);
    EXPECT_FALSE(as<ImportColumns>(*c).mapping.hasField(QStringLiteral("name")));
    c->setHeaderRow(1);  // a fresh guess drops the choices
    EXPECT_EQ(as<ImportColumns>(*c).mapping.size(), 4);

    c->toReview();
    {
        const ImportReview &review = as<ImportReview>(*c);
        EXPECT_EQ(review.skipped, 1);
        ASSERT_EQ(review.rows.size(), 4);
        EXPECT_EQ(review.validCount(), 3);
        EXPECT_EQ(review.rows[0]->values(),
                  (ImportRow::Values{{"name", "P00000"}, {"barcode", ""}, {"sell_price", "1,250,000"}, {"category", "Drinks"}}));
        EXPECT_TRUE(review.rows[0]->valid());  // grouping commas pass
        EXPECT_FALSE(review.rows[3]->valid());
        review.rows[3]->setValue(QStringLiteral("sell_price"), QStringLiteral(" 12.5 "));
        c->remove(review.rows[1]);
    }
    EXPECT_EQ(as<ImportReview>(*c).validCount(), 3);

    // Back and forward again: edits and removals are gone, skipped counted again.
    c->backToColumns();
    EXPECT_EQ(as<ImportColumns>(*c).headerRow, 1);
    c->toReview();
    EXPECT_EQ(as<ImportReview>(*c).rows.size(), 4);
    EXPECT_EQ(as<ImportReview>(*c).validCount(), 3);
    EXPECT_EQ(as<ImportReview>(*c).skipped, 1);

    c->backToColumns();
    c->restart();
    EXPECT_EQ(as<ImportUpload>(*c).error, std::nullopt);
}

// A large sheet's review is built on a worker: the window keeps painting while 95,000 rows are
// read, and the review appears once it is whole, duplicates marked. A review made for columns
// the user has changed since is never shown.
TEST_F(ImportCubitTest, ALargeReviewIsBuiltOffTheEventLoop)
{
    const int rows = ImportCubit::kRowsReviewedOnTheLoop + 100;
    auto c = cubit();
    await(c->load(productBook(rows, 1, QStringLiteral("ws.append(['Twin A', 6221, 5, 'Drinks'])\n"
                                                      "ws.append(['Twin B', 6221, 6, 'Drinks'])"))));
    const auto reviewShown = [&] {
        return QTest::qWaitFor([&] { return std::holds_alternative<ImportReview>(c->state()); }, 20000);
    };

    c->toReview();
    EXPECT_TRUE(std::holds_alternative<ImportColumns>(c->state())) << "the review was built on the event loop";
    ASSERT_TRUE(reviewShown());
    {
        const ImportReview &review = as<ImportReview>(*c);
        ASSERT_EQ(review.rows.size(), rows + 3);
        EXPECT_EQ(review.validCount(), rows);
        EXPECT_EQ(review.rows[rows]->value(QStringLiteral("sell_price")), QString());
        for (const int twin : {rows + 1, rows + 2})
            EXPECT_EQ(review.rows[twin]->problem(QStringLiteral("barcode")), ImportProblem::DuplicateBarcode) << twin;
    }

    // The category column let go while the first review was being built: the review shown is
    // the one built for the columns as they are, without it.
    c->backToColumns();
    c->toReview();
    c->setField(3, std::nullopt);
    c->toReview();
    ASSERT_TRUE(reviewShown());
    const ImportReview &review = as<ImportReview>(*c);
    ASSERT_EQ(review.rows.size(), rows + 3);
    EXPECT_EQ(review.rows[0]->values(), (ImportRow::Values{{"name", "P00000"}, {"barcode", ""}, {"sell_price", "1,250,000"}}));
    QTest::qWait(200);
    EXPECT_EQ(as<ImportReview>(*c).rows[0]->values().size(), 3);
}

TEST_F(ImportCubitTest, RemoveAndUndoPutTheLastRowBackClamped)
{
    auto c = cubit();
    await(c->load(productBook(4, 2)));
    c->toReview();
    const QList<ImportRowPtr> rows = as<ImportReview>(*c).rows;  // P0 P1 P2 P3 Bad0 Bad1

    c->remove(rows[1]);
    c->remove(rows[2]);
    c->undoRemove();
    c->undoRemove();  // only the last removal comes back
    EXPECT_EQ(as<ImportReview>(*c).rows, (QList<ImportRowPtr>{rows[0], rows[2], rows[3], rows[4], rows[5]}));

    // The last row removed, then the list shrinks: it comes back at the new end.
    c->remove(rows[5]);
    c->removeInvalid();
    c->undoRemove();
    EXPECT_EQ(as<ImportReview>(*c).rows, (QList<ImportRowPtr>{rows[0], rows[2], rows[3], rows[5]}));
}

TEST_F(ImportCubitTest, SavesValidRowsInBatchesOf500AndNamesRejectedRows)
{
    auto c = cubit();
    await(c->load(productBook(1234, 5)));
    c->toReview();
    // The service refuses the third row of the second batch.
    server->inject("POST", "/products/import",
                   Fault::answer(Response::ok(json::object{{"created", 499}, {"updated", 0},
                                                           {"errors", {{"3", {"Duplicate", "name."}}}}}))
                       .after(1)
                       .times(1));
    await(c->save());

    const QList<json::array> batches = batchesSent();
    ASSERT_EQ(batches.size(), 3);
    EXPECT_EQ(batches[0].size(), 500u);
    EXPECT_EQ(batches[1].size(), 500u);
    EXPECT_EQ(batches[2].size(), 234u);
    // Texts as typed, empty cells left out.
    EXPECT_EQ(batches[0][0].as_object(),
              (json::object{{"name", "P00000"}, {"sell_price", "1,250,000"}, {"category", "Drinks"}}));
    EXPECT_EQ(Json::text(batches[1][2].as_object(), "name"), QStringLiteral("P00502"));

    const ImportDone &done = as<ImportDone>(*c);
    EXPECT_EQ(done.created, 500 + 499 + 234);
    EXPECT_EQ(done.updated, 0);
    // Row 503 of the valid rows is P00502 (the first is P00000).
    EXPECT_EQ(done.errors, (QStringList{"P00502: Duplicate name."}));
    EXPECT_EQ(productsNamed(QStringLiteral("Bad 0")), 0);
}

TEST_F(ImportCubitTest, ASaveAfterAFailedBatchResumesThereAndSendsEachRowOnce)
{
    auto c = cubit();
    await(c->load(productBook(1234, 0)));
    c->toReview();
    const int before = int(server->state().rows("products").size());

    server->inject("POST", "/products/import", Fault::answer(Response::error(503, "Busy")).after(1).times(1));
    EXPECT_THROW(await(c->save()), ApiException);
    {
        const ImportReview &review = as<ImportReview>(*c);
        EXPECT_FALSE(review.saving);
        EXPECT_EQ(review.rows.size(), 1234);
    }
    EXPECT_EQ(batchesSent().size(), 2);

    await(c->save());
    const QList<json::array> batches = batchesSent();
    ASSERT_EQ(batches.size(), 4);
    EXPECT_EQ(Json::text(batches[2][0].as_object(), "name"), QStringLiteral("P00500"));
    EXPECT_EQ(batches[3].size(), 234u);
    EXPECT_EQ(as<ImportDone>(*c).created, 1234);
    EXPECT_EQ(int(server->state().rows("products").size()), before + 1234);
    for (const char *name : {"P00000", "P00499", "P00500", "P01233"})
        EXPECT_EQ(productsNamed(QLatin1String(name)), 1) << name;
}

TEST_F(ImportCubitTest, AReplyWithoutItsCountsFailsTheSave)
{
    auto c = cubit();
    await(c->load(productBook(3, 0)));
    c->toReview();
    server->inject("POST", "/products/import", Fault::answer(Response::ok(json::object{{"created", 3}})).times(1));
    EXPECT_THROW(await(c->save()), Json::FormatError);
    EXPECT_FALSE(as<ImportReview>(*c).saving);
}

TEST_F(ImportCubitTest, NoValidRowFinishesWithoutARequest)
{
    auto c = cubit();
    await(c->load(productBook(0, 3)));
    c->toReview();
    await(c->save());
    EXPECT_EQ(as<ImportDone>(*c).created, 0);
    EXPECT_TRUE(batchesSent().isEmpty());
}

TEST_F(ImportCubitTest, ContactsGoToTheContactImportWithTheirType)
{
    auto c = cubit(contactSpec(QStringLiteral("supplier")));
    await(c->load(XlsxTools::make(QStringLiteral(R"(
book = openpyxl.Workbook()
ws = book.active
ws.append(['Name', 'Phone', 'Email', 'Balance'])
ws.append(['Delta Foods', '01099998888', 'sales@delta.test', '1,500.00'])
ws.append(['', '01000000000', 'x@y.z', None])
save(book)
)"))));
    c->toReview();
    await(c->save());
    const QList<FakeApi::Request> sent = server->requestsTo("POST", "/contacts/import");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(Json::text(sent[0].jsonObject(), "type"), QStringLiteral("supplier"));
    EXPECT_EQ(sent[0].jsonObject().at("rows").as_array().size(), 1u);  // the nameless row is not valid
    EXPECT_EQ(as<ImportDone>(*c).created, 1);
    bool found = false;
    for (const json::value &row : server->state().rows("contacts"))
        if (Json::text(row.as_object(), "name") == QLatin1String("Delta Foods")) {
            found = true;
            EXPECT_EQ(Json::text(row.as_object(), "type"), QStringLiteral("supplier"));
            EXPECT_EQ(Json::num(row.as_object(), "balance"), 1500);
        }
    EXPECT_TRUE(found);
}

TEST_F(ImportCubitTest, AReplyNamingNoRowOfItsBatchFailsTheSave)
{
    const QList<std::pair<const char *, json::value>> malformed = {
        {"not a number", json::object{{"x9", "Odd"}}},
        {"row 0", json::object{{"0", "Odd"}}},
        {"past the batch", json::object{{"4", "Odd"}}},
        {"a fraction", json::object{{"1.5", "Odd"}}},
    };
    for (const auto &[name, errors] : malformed) {
        auto c = cubit();
        await(c->load(productBook(3, 0)));
        c->toReview();
        server->inject("POST", "/products/import",
                       Fault::answer(Response::ok(json::object{{"created", 3}, {"updated", 0}, {"errors", errors}})).times(1));
        EXPECT_THROW(await(c->save()), Json::FormatError) << name;
        EXPECT_FALSE(as<ImportReview>(*c).saving) << name;
        EXPECT_EQ(as<ImportReview>(*c).rows.size(), 3) << name;
    }

    // "errors" that is not a map at all is ignored, as before.
    auto c = cubit();
    await(c->load(productBook(3, 0)));
    c->toReview();
    server->inject("POST", "/products/import",
                   Fault::answer(Response::ok(json::object{{"created", 3}, {"updated", 0}, {"errors", "none"}})).times(1));
    await(c->save());
    EXPECT_TRUE(as<ImportDone>(*c).errors.isEmpty());
}

TEST_F(ImportCubitTest, ANewMappingAfterAFailedBatchSendsEveryRowAgain)
{
    auto c = cubit();
    await(c->load(productBook(1234, 0)));
    c->toReview();
    server->inject("POST", "/products/import", Fault::answer(Response::error(503, "Busy")).after(1).times(1));
    EXPECT_THROW(await(c->save()), ApiException);
    ASSERT_EQ(batchesSent().size(), 2);

    // The category column now ignored: the first 500 rows the service took are other rows now.
    c->backToColumns();
    c->setField(3, std::nullopt);
    c->toReview();
    await(c->save());
    const QList<json::array> batches = batchesSent();
    ASSERT_EQ(batches.size(), 5);
    EXPECT_EQ(batches[2][0].as_object(), (json::object{{"name", "P00000"}, {"sell_price", "1,250,000"}}));
    EXPECT_EQ(batches[4].size(), 234u);
    EXPECT_EQ(as<ImportDone>(*c).created, 1234);
}

// Only what the service would plainly misread or lose is held back: a decimal comma (it takes
// every comma for thousands), two rows of one barcode, a formula without its result. Grouped
// thousands go as written, and digits and decimal separators of any script read as numbers.
TEST_F(ImportCubitTest, ReviewFlagsValuesTheServiceWouldMisreadAndReadsEveryDigit)
{
    auto c = cubit();
    await(c->load(XlsxTools::make(QString::fromUtf8(R"(
book = openpyxl.Workbook()
ws = book.active
ws.append(['Name', 'Barcode', 'Price', 'Cost', 'Qty'])
ws.append(['Decimal comma', '111', '12,50', '5', '1'])
ws.append(['Thousands', '222', '1,250', '5', '1'])
ws.append(['Grouped', '333', '1,250,000', '5', '1'])
ws.append(['Cost comma', '444', '12.5', '3,5', '1,5'])
ws.append(['Arabic digits', '٦٢٢١٢٣٤', '١٢٫٥', '٧', '٠٫٢٥٠'])
ws.append(['Persian digits', '555', '۱۵', '7', '۲'])
ws.append(['Twin A', '777', '10', '5', '1'])
ws.append(['Twin B', '777', '11', '5', '1'])
ws.append(['Formula', '888', '=C2*2', '5', '1'])
ws.append(['No price', '999', 'soon', '5', '1'])
save(book)
)"))));
    c->toReview();
    const QList<ImportRowPtr> rows = as<ImportReview>(*c).rows;
    ASSERT_EQ(rows.size(), 10);
    struct Expect
    {
        const char *field;
        std::optional<ImportProblem> problem;
    };
    const QList<std::pair<int, Expect>> expected = {
        {0, {"sell_price", ImportProblem::DecimalComma}}, {1, {"sell_price", std::nullopt}},
        {2, {"sell_price", std::nullopt}},                {3, {"cost_price", ImportProblem::DecimalComma}},
        {3, {"quantity", ImportProblem::DecimalComma}},
        {4, {"sell_price", std::nullopt}},                {5, {"sell_price", std::nullopt}},
        {6, {"barcode", ImportProblem::DuplicateBarcode}}, {7, {"barcode", ImportProblem::DuplicateBarcode}},
        {8, {"sell_price", ImportProblem::FormulaWithoutResult}}, {9, {"sell_price", ImportProblem::Missing}},
    };
    for (const auto &[at, expect] : expected)
        EXPECT_EQ(rows[at]->problem(QLatin1String(expect.field)), expect.problem) << at << " " << expect.field;
    // Digits of any script read as digits, the Arabic decimal separator as a point.
    EXPECT_EQ(rows[4]->value(QStringLiteral("barcode")), QStringLiteral("6221234"));
    EXPECT_EQ(rows[4]->value(QStringLiteral("sell_price")), QStringLiteral("12.5"));
    EXPECT_EQ(rows[4]->value(QStringLiteral("cost_price")), QStringLiteral("7"));
    EXPECT_EQ(rows[4]->value(QStringLiteral("quantity")), QStringLiteral("0.250"));
    EXPECT_EQ(rows[5]->value(QStringLiteral("sell_price")), QStringLiteral("15"));
    EXPECT_EQ(rows[5]->value(QStringLiteral("quantity")), QStringLiteral("2"));
    EXPECT_EQ(rows[8]->value(QStringLiteral("sell_price")), QStringLiteral("=C2*2"));
    EXPECT_EQ(as<ImportReview>(*c).validCount(), 4);
    EXPECT_EQ(as<ImportReview>(*c).lackingCount(), 1);

    // Fixing one twin's barcode clears both; a typed value replaces the formula's.
    rows[7]->setValue(QStringLiteral("barcode"), QStringLiteral("778"));
    rows[8]->setValue(QStringLiteral("sell_price"), QStringLiteral("٢٠"));
    c->refreshReview();
    EXPECT_EQ(rows[6]->problem(QStringLiteral("barcode")), std::nullopt);
    EXPECT_EQ(rows[8]->problem(QStringLiteral("sell_price")), std::nullopt);
    // Removing a twin clears the other too.
    rows[7]->setValue(QStringLiteral("barcode"), QStringLiteral("777"));
    c->refreshReview();
    EXPECT_FALSE(rows[6]->valid());
    c->remove(rows[7]);
    EXPECT_TRUE(rows[6]->valid());

    await(c->save());
    const QList<json::array> batches = batchesSent();
    ASSERT_EQ(batches.size(), 1);
    QMap<QString, QString> prices;
    for (const json::value &row : batches[0])
        prices[Json::text(row.as_object(), "name")] = Json::text(row.as_object(), "sell_price");
    // Flagged rows are not sent; the others go with their prices as the review holds them.
    const QMap<QString, QString> sent = {{"Thousands", "1,250"}, {"Grouped", "1,250,000"}, {"Arabic digits", "12.5"},
                                         {"Persian digits", "15"}, {"Twin A", "10"}, {"Formula", "20"}};
    EXPECT_EQ(prices, sent);
}

// The comma the service would misread: one or two digits after it, nothing grouped by it.
TEST(ImportRowTest, ADecimalCommaIsOneNoThousandsAreGroupedBy)
{
    const struct
    {
        const char *amount;
        bool decimal;
    } cases[] = {
        {"12,50", true},  {"3,5", true},       {"-12,50", true},    {"1.234,50", true}, {"1,250", false},
        {"1,250,000", false}, {"1,250.75", false}, {"1,25,000", false}, {"12.50", false}, {"1,2a", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ImportRow::decimalComma(QString::fromLatin1(c.amount)), c.decimal) << c.amount;
}

TEST_F(ImportCubitTest, AFileRefusedAtALimitSaysWhichLimit)
{
    auto c = cubit();
    // openpyxl itself cuts a text at the limit: the sheet is written past it afterwards.
    await(c->load(XlsxTools::make(QStringLiteral(
        "book = openpyxl.Workbook()\nbook.active.append(['Name', 'Price'])\nbook.active.append(['LONG', 5])\n"
        "save(book)\npatch('xl/worksheets/sheet1.xml', lambda t: t.replace('LONG', 'x' * 40000))\n"))));
    EXPECT_EQ(as<ImportUpload>(*c).error, ImportCubit::kCellTooLong);
    EXPECT_EQ(as<ImportUpload>(*c).limit, 32767);
    c->refuseTooLarge(64LL * 1024 * 1024);
    EXPECT_EQ(as<ImportUpload>(*c).error, ImportCubit::kTooLarge);
    EXPECT_EQ(as<ImportUpload>(*c).limit, 64LL * 1024 * 1024);
}

// The service books a batch and its answer is lost. The next save counts what the service holds
// and goes on after that batch; a batch that never arrived goes again, and so does one of
// barcoded rows, which the service updates rather than copies. Each product is held once, and
// the done screen's counts are the service's answers: a batch the records placed, or one sent
// again whose first copy may have landed, is counted apart, not as what it was not (500
// updated for 500 new products).
TEST_F(ImportCubitTest, ABatchWhoseAnswerWasLostIsCountedBeforeTheSaveGoesOn)
{
    const QString barcodes = QStringLiteral("for r in range(3, 3 + 1234):\n    ws.cell(row=r, column=2, value='99%06d' % r)");
    struct Case
    {
        const char *name;
        Fault fault;
        QString extra; // what the sheet adds to the plain rows
        int batches;   // sent in all, the lost one included
        qint64 created, updated, settled;
    };
    const Case cases[] = {
        {"booked, answer lost", Fault::loseReply(), {}, 3, 734, 0, 500},
        {"never arrived", Fault::drop(), {}, 4, 1234, 0, 0},
        {"barcoded rows, booked, answer lost", Fault::loseReply(), barcodes, 4, 734, 0, 500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server->clearRequests();
        auto importing = countingCubit();
        await(importing->load(productBook(1234, 0, c.extra)));
        importing->toReview();
        const qsizetype before = qsizetype(server->state().rows("products").size());
        server->inject("POST", "/products/import", c.fault.after(1).times(1));
        EXPECT_THROW(await(importing->save()), ApiException);
        EXPECT_TRUE(importing->batchInDoubt());

        await(importing->save());
        EXPECT_EQ(batchesSent().size(), c.batches);
        EXPECT_EQ(qsizetype(server->state().rows("products").size()), before + 1234) << "held once";
        const ImportDone &done = as<ImportDone>(*importing);
        EXPECT_EQ(done.created, c.created);
        EXPECT_EQ(done.updated, c.updated);
        EXPECT_EQ(done.settled, c.settled);
    }
}

TEST_F(ImportCubitTest, AContactBatchWhoseAnswerWasLostIsNotImportedTwice)
{
    auto importing = countingCubit(contactSpec(QStringLiteral("supplier")));
    await(importing->load(XlsxTools::make(QStringLiteral(R"(
book = openpyxl.Workbook()
ws = book.active
ws.append(['Name', 'Address'])
ws.append(['Lost Foods', 'Giza'])
ws.append(['Lost Drinks', 'Tanta'])
save(book)
)"))));
    importing->toReview();
    server->inject("POST", "/contacts/import", Fault::loseReply().times(1));
    EXPECT_THROW(await(importing->save()), ApiException);
    await(importing->save());
    EXPECT_EQ(server->requestsTo("POST", "/contacts/import").size(), 1);
    // The records show the batch, not what the service said of each row.
    EXPECT_EQ(as<ImportDone>(*importing).created, 0);
    EXPECT_EQ(as<ImportDone>(*importing).settled, 2);
    int lost = 0;
    for (const json::value &row : server->state().rows("contacts"))
        lost += Json::text(row.as_object(), "name").startsWith(QLatin1String("Lost ")) ? 1 : 0;
    EXPECT_EQ(lost, 2);
}
