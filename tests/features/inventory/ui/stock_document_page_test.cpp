// The stock document page over the fake service: lines from the search and the scanner, the
// checks before saving, the three bodies the service receives and a retry after a lost reply.

#include "../../pos/ui/pos_page_fixture.h"

#include "core/widgets/app_dropdown.h"
#include "core/widgets/app_field.h"
#include "core/widgets/async_button.h"
#include "features/inventory/ui/stock_document_page.h"
#include "support/json_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>

using TestSupport::await;

namespace {

constexpr qint64 kDocPepsiCans = 30; // barcode 6224567010102, tracks stock
constexpr qint64 kDocTomatoes = 13;  // weighed
constexpr qint64 kDocTeeGroup = 1;   // a group of six T-shirts, ids 2 to 7

} // namespace

class StockDocumentPageTest : public PosPageTest
{
protected:
    void TearDown() override
    {
        document = nullptr;
        PosPageTest::TearDown();
    }

    StockDocumentPage *openDocument(const QString &type, const QLocale &locale = TestUi::english(),
                                    QSize size = {1024, 768})
    {
        AppTheme::apply(locale.language() == QLocale::English);
        window = TestUi::window(locale, size);
        new AppScope(window.get(), &services, cubit.get(), nullptr, nullptr);
        auto *box = new QVBoxLayout(window.get());
        box->setContentsMargins(0, 0, 0, 0);
        document = new StockDocumentPage(services, *cubit->session(), nullptr, type, window.get());
        box->addWidget(document);
        document->show();
        settle();
        return document;
    }

    // Presses Save and waits until it has finished (or a question is open).
    void save()
    {
        document->saveButton()->click();
        settle();
        ASSERT_TRUE(until([&] { return !document->saveButton()->isBusy() || top(); }));
    }

    void confirm()
    {
        ASSERT_TRUE(until([&] { return top() && top()->findChild<QAbstractButton *>(QStringLiteral("confirm")); }));
        top()->findChild<QAbstractButton *>(QStringLiteral("confirm"))->click();
        settle();
        ASSERT_TRUE(until([&] { return !document || !document->saveButton()->isBusy(); }));
    }

    double serverStock(qint64 productId, qint64 warehouseId)
    {
        for (const json::value &row : server->state().rows("stock")) {
            const json::object &r = row.as_object();
            if (Json::integer(r, "product_id") == productId && Json::integer(r, "warehouse_id") == warehouseId)
                return Fmt::toDouble(r.if_contains("quantity"));
        }
        return 0;
    }

    // A letter the test keyboard has no key for, as a layout of its own would type it.
    static void typeInto(QWidget *field, const QString &letters)
    {
        for (const QChar letter : letters) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(letter));
            QApplication::sendEvent(field, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(letter));
            QApplication::sendEvent(field, &release);
        }
    }

    QList<json::object> posted() const
    {
        QList<json::object> bodies;
        for (const FakeApi::Request &request : server->requestsTo("POST", "/stock/documents"))
            bodies << request.jsonObject();
        return bodies;
    }

    QPointer<StockDocumentPage> document;
};

TEST_F(StockDocumentPageTest, TheSearchOffersVariantsFromTwoLettersAndEnterAddsTheHighlightedOne)
{
    signIn();
    openDocument(QStringLiteral("adjustment"));
    QLineEdit *field = document->searchField()->lineEdit();
    field->setFocus();
    typeInto(field, QStringLiteral("ت"));
    settle();
    EXPECT_FALSE(document->suggestions()->isVisible()) << "one letter offers nothing";
    typeInto(field, QStringLiteral("ي"));
    ASSERT_TRUE(until([&] { return document->suggestions()->count() > 0; }));
    // The T-shirts come as their variants, never as the group itself.
    const QList<Product> tees = product(kDocTeeGroup).variants();
    ASSERT_GE(tees.size(), 2);
    ASSERT_GE(document->suggestions()->count(), tees.size());
    for (int row = 0; row < tees.size(); ++row)
        EXPECT_EQ(document->suggestions()->item(row)->text(), tees[row].displayName());
    for (int row = 0; row < document->suggestions()->count(); ++row)
        EXPECT_NE(document->suggestions()->item(row)->text(), product(kDocTeeGroup).name());
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    ASSERT_EQ(document->document().lines().size(), 1);
    EXPECT_EQ(document->document().lines()[0].product.id(), tees[1].id()) << "the second offer was highlighted";
    EXPECT_EQ(field->text(), QString());
    EXPECT_FALSE(document->suggestions()->isVisible());
}

TEST_F(StockDocumentPageTest, ScansGroupOnOneLineAndUnknownCodesOnlyWarn)
{
    signIn({}, R"({"scale_barcode_mode":"price"})");
    openDocument(QString());
    EXPECT_TRUE(document->reasonPicker()) << "no type: an adjustment";
    for (int i = 0; i < 3; ++i)
        await(document->addCode(QStringLiteral("6224567010102")));
    settle();
    ASSERT_EQ(document->document().lines().size(), 1);
    EXPECT_EQ(document->document().lines()[0].quantity, QStringLiteral("3"));
    EXPECT_EQ(document->linesBox()->findChild<AppField *>(QStringLiteral("quantity"))->text(), QStringLiteral("3"));

    // The store prints prices on its scale labels: 15.00 EGP of tomatoes at 12 a kg is 1.25 kg.
    await(document->addCode(QStringLiteral("2000101015003")));
    settle();
    ASSERT_EQ(document->document().lines().size(), 2);
    EXPECT_EQ(document->document().lines()[1].product.id(), kDocTomatoes);
    EXPECT_EQ(document->document().lines()[1].quantity, QStringLiteral("1.25"));

    await(document->addCode(QStringLiteral("99999999")));
    settle();
    EXPECT_EQ(document->document().lines().size(), 2);
    EXPECT_TRUE(toastTexts().contains(QStringLiteral("This product is not registered: 99999999")));
}

TEST_F(StockDocumentPageTest, ATransferIsCheckedThenSentWithoutAQuestion)
{
    signIn();
    openDocument(QStringLiteral("transfer"));
    EXPECT_FALSE(document->saveButton()->isEnabled()) << "no lines yet";
    EXPECT_FALSE(document->reasonPicker());
    document->add(product(kDocPepsiCans));
    EXPECT_TRUE(document->saveButton()->isEnabled());
    const double sourceBefore = serverStock(kDocPepsiCans, 1);
    const double destinationBefore = serverStock(kDocPepsiCans, 2);

    document->document().setQuantity(0, QStringLiteral("0"));
    save();
    EXPECT_TRUE(posted().isEmpty());
    EXPECT_TRUE(toastTexts().contains(QStringLiteral("Enter a quantity for \"%1\" (above zero).").arg(product(kDocPepsiCans).displayName())));

    document->document().setQuantity(0, QStringLiteral("1.5"));
    save();
    EXPECT_TRUE(posted().isEmpty()) << "cans are counted in pieces";

    document->document().setQuantity(0, QStringLiteral("4"));
    document->destinationPicker()->setValue(2);
    document->document().setDestination(2);
    save();
    EXPECT_FALSE(top()) << "a transfer asks nothing";
    ASSERT_TRUE(until([&] { return toastTexts().contains(QStringLiteral("Saved")); }))
        << toastTexts().join(" | ").toStdString();
    ASSERT_EQ(posted().size(), 1);
    const json::object body = posted()[0];
    EXPECT_EQ(jsonKeys(body), QStringList({"uuid", "type", "warehouse_id", "to_warehouse_id", "items"}));
    EXPECT_EQ(Json::integer(body, "to_warehouse_id"), 2);
    EXPECT_DOUBLE_EQ(serverStock(kDocPepsiCans, 1), sourceBefore - 4);
    EXPECT_DOUBLE_EQ(serverStock(kDocPepsiCans, 2), destinationBefore + 4);
}

TEST_F(StockDocumentPageTest, AdjustmentsAndCountsAskFirstAndSendTheirOwnBodies)
{
    signIn();
    {
        SCOPED_TRACE("adjustment");
        openDocument(QStringLiteral("adjustment"));
        document->add(product(kDocPepsiCans), 2);
        document->add(product(kDocTomatoes), 3);
        document->document().setDecrease(1, false);
        document->document().setQuantity(1, QStringLiteral("1.5"));
        const double cans = serverStock(kDocPepsiCans, 1);
        const double tomatoes = serverStock(kDocTomatoes, 1);
        document->saveButton()->click();
        ASSERT_TRUE(until([&] { return top() != nullptr; }));
        key(Qt::Key_Escape);
        ASSERT_TRUE(until([&] { return !top() && !document->saveButton()->isBusy(); }));
        EXPECT_TRUE(posted().isEmpty()) << "not confirmed, not sent";
        document->saveButton()->click();
        confirm();
        ASSERT_TRUE(until([&] { return toastTexts().contains(QStringLiteral("Saved")); }));
        ASSERT_EQ(posted().size(), 1);
        const json::object body = posted()[0];
        EXPECT_EQ(Json::text(body, "reason"), QStringLiteral("damaged"));
        EXPECT_DOUBLE_EQ(Fmt::toDouble(body.at("items").at(0).as_object().if_contains("quantity")), -2);
        EXPECT_DOUBLE_EQ(Fmt::toDouble(body.at("items").at(1).as_object().if_contains("quantity")), 1.5);
        EXPECT_DOUBLE_EQ(serverStock(kDocPepsiCans, 1), cans - 2);
        EXPECT_DOUBLE_EQ(serverStock(kDocTomatoes, 1), tomatoes + 1.5);
    }
    {
        SCOPED_TRACE("count");
        openDocument(QStringLiteral("count"));
        EXPECT_FALSE(document->reasonPicker());
        EXPECT_FALSE(document->destinationPicker());
        document->add(product(kDocPepsiCans));
        document->document().setQuantity(0, QStringLiteral("0"));
        document->saveButton()->click();
        clearToasts();
        confirm();
        ASSERT_TRUE(until([&] { return toastTexts().contains(QStringLiteral("Saved")); }));
        ASSERT_EQ(posted().size(), 2);
        const json::object body = posted()[1];
        EXPECT_EQ(Json::text(body, "type"), QStringLiteral("adjustment"));
        EXPECT_EQ(Json::text(body, "reason"), QStringLiteral("count"));
        EXPECT_DOUBLE_EQ(Fmt::toDouble(body.at("items").at(0).as_object().if_contains("counted")), 0);
        EXPECT_DOUBLE_EQ(serverStock(kDocPepsiCans, 1), 0) << "the shelf was found empty";
    }
}

TEST_F(StockDocumentPageTest, ASaveWhoseReplyWasLostIsRetriedUnderTheSameUuid)
{
    signIn();
    services.api->setDefaultTimeout(std::chrono::milliseconds(1500));
    openDocument(QStringLiteral("transfer"));
    document->add(product(kDocPepsiCans), 3);
    document->document().setDestination(2);
    const double before = serverStock(kDocPepsiCans, 2);
    server->inject("POST", "/stock/documents", FakeApi::Fault::hold().times(1));
    document->saveButton()->click();
    // The service has taken the document; its answer never reaches the page.
    ASSERT_TRUE(until([&] { return server->heldCount() == 1; }));
    ASSERT_TRUE(until([&] { return !document->saveButton()->isBusy(); }));
    EXPECT_DOUBLE_EQ(serverStock(kDocPepsiCans, 2), before + 3);

    EXPECT_FALSE(toastTexts().contains(QStringLiteral("Saved")));
    save();
    ASSERT_TRUE(until([&] { return toastTexts().contains(QStringLiteral("Saved")); }));
    ASSERT_EQ(posted().size(), 2);
    EXPECT_EQ(Json::text(posted()[1], "uuid"), Json::text(posted()[0], "uuid"));
    EXPECT_DOUBLE_EQ(serverStock(kDocPepsiCans, 2), before + 3) << "the stock moved once";
    EXPECT_EQ(server->state().rows("stock_documents").size(), 1u);
    server->releaseHeld();
}
