/*
 * Exercises the in-memory stock document: how a type string picks its kind, how products become
 * lines, which line is refused, what JSON body each type sends, and when the uuid is renewed. A
 * test builds a document, adds products made by docProduct, edits lines by index, and then reads
 * lines(), check(), body() or canSave(). DocIds supplies the uuids, so a test can tell a reused
 * one from a new one and count how many were made.
 */
#include "features/inventory/data/stock_document.h"
#include "support/json_keys.h"

#include <gtest/gtest.h>

namespace {

// The name follows from the id, so product 2 is "P2"; the refusal test relies on that to see which
// product was named. The type matters only for fractions: "weighted" may have them, the default
// "standard" may not.
Product docProduct(qint64 id, const char *type = "standard")
{
    return Product(json::object{{"id", id}, {"name", "P" + std::to_string(id)}, {"type", type}});
}

// Hands out "u1", "u2", ... and counts them.
struct DocIds
{
    int made = 0;
    // The returned function holds a pointer to this object, so the DocIds must outlive it.
    // Functions from several maker() calls share one counter and therefore never hand out the same
    // text twice.
    std::function<QString()> maker()
    {
        return [this] { return QStringLiteral("u%1").arg(++made); };
    }
};

} // namespace

// "opening" and a null string both fall back to adjustment, so an unexpected type still gives a
// usable kind.
TEST(StockDocument, TheRouteTypeChoosesTheKindAndAnythingElseIsAnAdjustment)
{
    EXPECT_EQ(StockDocument::kindOf(QStringLiteral("transfer")), StockDocument::Kind::transfer);
    EXPECT_EQ(StockDocument::kindOf(QStringLiteral("count")), StockDocument::Kind::count);
    EXPECT_EQ(StockDocument::kindOf(QStringLiteral("adjustment")), StockDocument::Kind::adjustment);
    EXPECT_EQ(StockDocument::kindOf(QStringLiteral("opening")), StockDocument::Kind::adjustment);
    EXPECT_EQ(StockDocument::kindOf(QString()), StockDocument::Kind::adjustment);
}

TEST(StockDocument, AddingTheSameProductAddsToItsLineWithoutGrouping)
{
    // add() without a quantity adds 1, so three adds of product 5 leave one line with "3", while
    // product 6 gets its own line with "2.5".
    StockDocument doc(QStringLiteral("adjustment"), 1);
    doc.add(docProduct(5));
    doc.add(docProduct(5));
    doc.add(docProduct(5));
    doc.add(docProduct(6), 2.5);
    ASSERT_EQ(doc.lines().size(), 2);
    EXPECT_EQ(doc.lines()[0].quantity, QStringLiteral("3"));
    EXPECT_EQ(doc.lines()[1].quantity, QStringLiteral("2.5"));
    // A new line takes stock away until setDecrease() says otherwise; body() turns this flag into
    // the sign of the quantity.
    EXPECT_TRUE(doc.lines()[0].decrease);

    // Quantities are held as text, and 999 + 1 must give "1000" without a separator: number()
    // reads the comma in " 2,25 " as a decimal mark, so a grouped "1,000" would be ambiguous.
    doc.setQuantity(0, QStringLiteral("999"));
    doc.add(docProduct(5));
    EXPECT_EQ(doc.lines()[0].quantity, QStringLiteral("1000"));
    doc.setQuantity(1, QStringLiteral("abc"));
    doc.add(docProduct(6));
    EXPECT_EQ(doc.lines()[1].quantity, QStringLiteral("1")) << "an unreadable text counts as 0";

    // Text is rounded to three decimals, 1.23456 to "1.235", and a large value is written out in
    // full, not shortened to an exponent form such as 1.23457e+06.
    EXPECT_EQ(StockDocument::quantityText(1.23456), QStringLiteral("1.235"));
    EXPECT_EQ(StockDocument::quantityText(1234567), QStringLiteral("1234567"));
    // Arabic-Indic digits with the Arabic decimal separator are read like Latin ones, and spaces
    // around the text are ignored.
    EXPECT_EQ(StockDocument::number(QStringLiteral("١٫٥")), 1.5);
    EXPECT_EQ(StockDocument::number(QStringLiteral(" 2,25 ")), 2.25);
    EXPECT_FALSE(StockDocument::number(QStringLiteral("")));
}

TEST(StockDocument, ChecksStopAtTheFirstBadLine)
{
    struct Case
    {
        const char *name;
        const char *type;
        const char *productType;
        QString quantity;
        // nullopt means that check() must accept the document.
        std::optional<StockDocument::Problem> problem;
    };
    using P = StockDocument::Problem;
    // Zero is refused for a transfer or an adjustment, which would move nothing, but accepted for
    // a count, where it is a real result. A blank count is still refused. Fractions depend on the
    // product and not on the document: 1.5 passes for a weighted product and fails for a standard
    // one, even when counted.
    const QList<Case> cases{
        {"transfer of 0", "transfer", "standard", QStringLiteral("0"), P::quantity},
        {"transfer of nothing", "transfer", "standard", QStringLiteral(""), P::quantity},
        {"adjustment of 0", "adjustment", "standard", QStringLiteral("0"), P::quantity},
        {"count of 0", "count", "standard", QStringLiteral("0"), std::nullopt},
        {"count of nothing", "count", "standard", QStringLiteral(" "), P::quantity},
        {"1.5 pieces", "transfer", "standard", QStringLiteral("1.5"), P::wholeNumber},
        {"1.5 kg", "transfer", "weighted", QStringLiteral("1.5"), std::nullopt},
        {"counted 2.5 pieces", "count", "standard", QStringLiteral("2.5"), P::wholeNumber},
        {"Arabic digits", "adjustment", "standard", QStringLiteral("٣"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StockDocument doc(QString::fromLatin1(c.type), 1);
        // This first line keeps the quantity 1 from add(), which is valid for every type here. The
        // refusal must therefore skip it and report index 1, the second line.
        doc.add(docProduct(1));
        doc.add(docProduct(2, c.productType));
        doc.setQuantity(1, c.quantity);
        const std::optional<StockDocument::Refusal> refusal = doc.check();
        // Both sides must agree before *c.problem is read below. A mismatch ends the whole test,
        // so the remaining cases do not run.
        ASSERT_EQ(refusal.has_value(), c.problem.has_value());
        if (refusal) {
            EXPECT_EQ(refusal->problem, *c.problem);
            EXPECT_EQ(refusal->line, 1);
            EXPECT_EQ(refusal->name, QStringLiteral("P2"));
        }
    }
}

TEST(StockDocument, EachTypeSendsItsOwnBody)
{
    DocIds ids;
    StockDocument transfer(QStringLiteral("transfer"), 1);
    transfer.add(docProduct(5), 2);
    json::object body = transfer.body(ids.maker());
    // The whole key list is compared, so an extra key fails as well as a missing one. A transfer
    // carries no reason.
    EXPECT_EQ(jsonKeys(body), QStringList({"uuid", "type", "warehouse_id", "to_warehouse_id", "items"}));
    // at() throws when the key is absent, so this also proves that the key is sent.
    EXPECT_TRUE(body.at("to_warehouse_id").is_null()) << "no destination chosen is sent as null";
    transfer.setDestination(2);
    body = transfer.body(ids.maker());
    EXPECT_EQ(Json::text(body, "type"), QStringLiteral("transfer"));
    EXPECT_EQ(body.at("warehouse_id").to_number<qint64>(), 1);
    EXPECT_EQ(body.at("to_warehouse_id").to_number<qint64>(), 2);
    EXPECT_EQ(jsonKeys(body.at("items").at(0).as_object()), QStringList({"product_id", "quantity"}));
    EXPECT_EQ(body.at("items").at(0).at("product_id").to_number<qint64>(), 5);
    // as_double() accepts only a value stored as a double, so even a whole quantity such as 2 has
    // to be written as one.
    EXPECT_DOUBLE_EQ(body.at("items").at(0).at("quantity").as_double(), 2);

    StockDocument adjustment(QStringLiteral("adjustment"), 1);
    adjustment.add(docProduct(5), 2);
    adjustment.add(docProduct(6), 3);
    // Only the second line is turned into an increase: the first sends 2 as -2, the second sends 3
    // unchanged.
    adjustment.setDecrease(1, false);
    body = adjustment.body(ids.maker());
    EXPECT_EQ(jsonKeys(body), QStringList({"uuid", "type", "warehouse_id", "reason", "items"}));
    // No reason was set, so this is the one a new adjustment starts with.
    EXPECT_EQ(Json::text(body, "reason"), QStringLiteral("damaged"));
    EXPECT_DOUBLE_EQ(body.at("items").at(0).at("quantity").as_double(), -2);
    EXPECT_DOUBLE_EQ(body.at("items").at(1).at("quantity").as_double(), 3);

    // A count travels as an adjustment whose reason is "count". Its items carry the counted amount
    // itself under "counted", not a signed difference under "quantity".
    StockDocument count(QStringLiteral("count"), 3);
    count.add(docProduct(5));
    count.setQuantity(0, QStringLiteral("0"));
    body = count.body(ids.maker());
    EXPECT_EQ(Json::text(body, "type"), QStringLiteral("adjustment"));
    EXPECT_EQ(Json::text(body, "reason"), QStringLiteral("count"));
    EXPECT_EQ(jsonKeys(body.at("items").at(0).as_object()), QStringList({"product_id", "counted"}));
    EXPECT_DOUBLE_EQ(body.at("items").at(0).at("counted").as_double(), 0);
}

TEST(StockDocument, ARetryKeepsItsUuidUntilTheDocumentChangesOrIsAccepted)
{
    DocIds ids;
    StockDocument doc(QStringLiteral("adjustment"), 1);
    doc.add(docProduct(5), 2);
    const QString first = Json::text(doc.body(ids.maker()), "uuid");
    // body() is called with a fresh maker each time, so equal text means that the document kept
    // its uuid and did not ask for another.
    EXPECT_EQ(Json::text(doc.body(ids.maker()), "uuid"), first) << "a retry after a lost reply";
    doc.setQuantity(0, QStringLiteral("3"));
    const QString changed = Json::text(doc.body(ids.maker()), "uuid");
    EXPECT_NE(changed, first) << "a changed document is a new one";
    doc.setReason(QStringLiteral("expired"));
    EXPECT_NE(Json::text(doc.body(ids.maker()), "uuid"), changed) << "so is one with another reason";
    doc.accepted();
    // The counter is compared instead of the text, since it shows that exactly one new id was made
    // after accepted().
    const int before = ids.made;
    doc.body(ids.maker());
    EXPECT_EQ(ids.made, before + 1) << "after the service took it, the next save is a new document";
}

TEST(StockDocument, SavingNeedsALineAndASourceWarehouse)
{
    // The steps add one condition at a time: nothing, a line without a source, both, and then a
    // source without lines. Only the third state can be saved.
    StockDocument doc(QStringLiteral("count"), std::nullopt);
    EXPECT_FALSE(doc.canSave());
    doc.add(docProduct(1));
    EXPECT_FALSE(doc.canSave());
    doc.setSource(4);
    EXPECT_TRUE(doc.canSave());
    doc.remove(0);
    EXPECT_FALSE(doc.canSave());
    // A count asks for confirmation before it is saved, a transfer does not.
    EXPECT_FALSE(StockDocument(QStringLiteral("transfer"), 1).needsConfirmation());
    EXPECT_TRUE(StockDocument(QStringLiteral("count"), 1).needsConfirmation());
}
