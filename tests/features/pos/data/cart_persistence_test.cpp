/*
 * Checks how a cart's draft reaches the local database and comes back. A cart opened through the
 * fixture saves itself as JSON in the meta store under a key made of screen and branch, and a cart
 * opened later under the same key starts from that JSON. Ordinary changes wait for 300 ms of
 * quiet, while a new checkout id is written at once. The tests move a fake clock to fire those
 * timers and then count the meta writes, so the order is change, advance, count. Some tests skip
 * the cart and drive the JSON conversion or the persistence object directly.
 */
#include "features/pos/data/cart_persistence.h"

#include "core/auth/session.h"
#include "core/l10n/app_localizations.h"
#include "features/products/data/product_data.h"
#include "support/fake_clock.h"
#include "support/local_db_conditions.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Both warehouses are marked default, each for its own branch, so the branch alone decides which
// one a cart gets: branch 3 leads to warehouse 7. Without a branch the key is left out of the
// session data rather than set to null.
Session sessionOf(std::optional<qint64> branch)
{
    json::object data{{"user", json::object{{"name", "Sara"}}},
                      {"warehouses", json::array{json::object{{"id", 7}, {"branch_id", 3}, {"is_default", true}},
                                                 json::object{{"id", 8}, {"branch_id", 4}, {"is_default", true}}}}};
    if (branch)
        data["current_branch_id"] = *branch;
    return Session(std::move(data));
}

// Stock is keyed by warehouse id as text, with the same amount in 7 and 8, so a test can switch
// branch without changing the limit.
Product tea(double stock = 10)
{
    return Product(json::object{{"id", 1}, {"name", "Tea"}, {"sell_price", 12.5}, {"stock", json::object{{"7", stock}, {"8", stock}}}});
}

// A product that counts how often its whole map is copied out of it.
class CountedProduct final : public ProductData
{
public:
    CountedProduct(json::object map, int &copies) : m_map(std::move(map)), m_copies(copies) {}

    const json::value *find(std::string_view key) const override { return m_map.if_contains(key); }
    const json::object &map() const override { return m_map; }
    // Only this call counts. find() and map() hand out the stored data without copying it, so
    // reading a product leaves the counter alone.
    json::object copyOfMap() const override
    {
        ++m_copies;
        return m_map;
    }
    bool isGroup() const override { return false; }
    QList<Product> variants(const std::shared_ptr<const ProductData> &) const override { return {}; }

private:
    json::object m_map;
    // Refers to an integer owned by the test, which must be declared before whatever keeps the
    // product alive.
    int &m_copies;
};

// A real database file; every write of a draft is counted by the store's change signal.
class CartPersistenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        clock.setNow(now);
        db = LocalDb::open(m_dir.path());
        // The signal fires for other stores too, so the name check keeps their changes out of the
        // draft count.
        QObject::connect(db.get(), &LocalDb::storeChanged, [this](const QString &store) {
            if (store == QLatin1String(LocalDb::meta.name))
                ++metaWrites;
        });
    }

    // Opening a second cart with the same session and base stands for a restart of the screen. The
    // id counter belongs to the fixture and runs on across carts: the first id ends in
    // 000000000001, the next in 000000000002. A restored cart that made a new checkout id instead
    // of keeping its old one would therefore show a different value.
    std::unique_ptr<CartCubit> open(const Session &session, const char *base = CartPersistence::kPosKey,
                                    bool purchase = false)
    {
        RestoredCartOptions options;
        options.newId = [this] { return QStringLiteral("3f2a9c1e-0000-4000-8000-%1").arg(++ids, 12, 10, QLatin1Char('0')); };
        options.onLimit = [this](const Product &p) { limited.append(p.id()); };
        return restoredCart(*db, clock, session, QLatin1String(base), purchase, std::move(options));
    }

    std::optional<json::value> stored(const QString &key) const { return db->getMeta<json::value>(key); }
    // The drafts written so far, once on the disk.
    int written()
    {
        db->waitForWrites();
        return metaWrites;
    }

    FakeClock clock;
    // The 250 ms are there so that a parking time that loses its milliseconds on the way to text
    // and back is noticed.
    const QDateTime now{QDate(2024, 5, 1), QTime(15, 5, 30, 250)};
    int ids = 0;
    int metaWrites = 0;
    QList<qint64> limited;
    std::unique_ptr<LocalDb> db;

private:
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(CartPersistenceTest, BurstOfChangesIsWrittenOnce300msAfterTheLast)
{
    auto cart = open(sessionOf(3));
    for (int i = 0; i < 10; ++i) {
        cart->add(tea(), 1);
        clock.advance(100);
    }
    EXPECT_EQ(written(), 0);
    // The last add was at 900 ms and the loop ended at 1000 ms, so 100 ms of the wait have passed.
    // These 199 ms make it 299, and the next single one completes the 300.
    clock.advance(199);
    EXPECT_EQ(written(), 0);
    clock.advance(1);
    EXPECT_EQ(written(), 1);
    const json::value draft = *stored("cart_pos_b3");
    // The ten adds of the same product merge into one line. Ten is also all the stock there is, so
    // one more add would run into the limit instead.
    EXPECT_EQ(draft.at("lines").at(0).at("quantity").to_number<double>(), 10);
}

TEST_F(CartPersistenceTest, CheckoutIdIsOnDiskAtOnceAndSurvivesARestart)
{
    QString id;
    {
        auto cart = open(sessionOf(3));
        cart->add(tea(), 2);
        id = cart->beginCheckout();
        EXPECT_EQ(written(), 1) << "no 300 ms wait";
        EXPECT_EQ(Json::text(stored("cart_pos_b3")->as_object(), "checkout_id"), id);
    }
    auto restarted = open(sessionOf(3));
    EXPECT_EQ(restarted->state().checkoutId(), id);
    EXPECT_EQ(restarted->beginCheckout(), id) << "an untouched cart checks out again under its id";
    EXPECT_EQ(restarted->warehouseId(), 7);
}

TEST_F(CartPersistenceTest, DraftKeepsKeyOrderAndRoundTrips)
{
    // Every value differs from its default where it can, because a field dropped on the way would
    // otherwise come back looking right. The multiplier and last invoice are set for the opposite
    // reason, to show that they are left out.
    CartState::Fields fields;
    fields.lines = {CartLine(tea(), {.quantity = 2,
                                     .unitPrice = 12.5,
                                     .discount = 1,
                                     .serials = {QStringLiteral("S1"), QStringLiteral("S2")},
                                     .batchNo = QStringLiteral("B7")})};
    fields.contact = json::object{{"id", 9}, {"name", "Mona"}};
    fields.discount = 3;
    fields.notes = QStringLiteral("wrap it");
    fields.checkoutId = QStringLiteral("c-1");
    fields.multiplier = 4;
    fields.lastInvoice = json::object{{"number", "INV-9"}};
    fields.held = {HeldCart({CartLine(tea(), {.quantity = 1, .unitPrice = 12.5})}, std::nullopt, 0, now)};
    const CartState state(fields);

    const json::object draft = cartToJson(state);
    const QByteArray product = Json::write(tea().json());
    // The comparison is on text, so the order of keys counts as well as their values. Each line
    // carries the whole product map, which lets a draft be restored without looking the product
    // up.
    EXPECT_EQ(Json::write(draft),
              R"({"lines":[{"product":)" + product
                  + R"(,"quantity":2,"unit_price":12.5,"discount":1,"serials":["S1","S2"],"batch_no":"B7","expires_at":null}],)"
                    R"("contact":{"id":9,"name":"Mona"},"discount":3,"notes":"wrap it","checkout_id":"c-1","held":[{"lines":[{"product":)"
                  + product
                  + R"(,"quantity":1,"unit_price":12.5,"discount":0,"serials":[],"batch_no":null,"expires_at":null}],)"
                    R"("contact":null,"discount":0,"at":"2024-05-01T15:05:30.250"}]})");

    // Goes through text rather than handing over the object, since that is the form in which a
    // draft comes back after a restart.
    const std::optional<CartState> back = cartFromJson(Json::parse(Json::write(draft)), clock);
    ASSERT_TRUE(back);
    EXPECT_EQ(Json::write(cartToJson(*back)), Json::write(draft));
    EXPECT_EQ(back->multiplier(), 1) << "not part of a draft";
    EXPECT_FALSE(back->lastInvoice());
    EXPECT_EQ(back->held()[0].at(), now);
}

TEST_F(CartPersistenceTest, OneBadPartSpoilsTheWholeDraft)
{
    const char *line = R"({"product":{"id":1},"quantity":1,"unit_price":5})";
    struct Case
    {
        const char *name;
        QByteArray draft;
        bool readable;
    };
    // Optional keys may be missing or null, but a value of the wrong type makes the whole draft
    // unreadable, even deep inside a held cart. Quantity and unit price must be numbers: "1" as
    // text is refused, not converted. Dropping only the bad line would quietly change what the
    // customer is charged.
    const Case cases[] = {
        {"minimal", R"({})", true},
        {"line with defaults", QByteArray(R"({"lines":[)") + line + "]}", true},
        {"null optional keys", R"({"lines":null,"held":null,"contact":null,"discount":null,"notes":null})", true},
        {"quantity as text", R"({"lines":[{"product":{"id":1},"quantity":"1","unit_price":5}]})", false},
        {"unit price missing", R"({"lines":[{"product":{"id":1},"quantity":1}]})", false},
        {"product not a map", R"({"lines":[{"product":1,"quantity":1,"unit_price":5}]})", false},
        {"serial not text", R"({"lines":[{"product":{},"quantity":1,"unit_price":5,"serials":[5]}]})", false},
        {"held without lines", R"({"held":[{"contact":null}]})", false},
        {"held lines not a list", R"({"held":[{"lines":{}}]})", false},
        {"held entry not a map", R"({"held":[7]})", false},
        {"lines not a list", R"({"lines":{}})", false},
        {"notes a number", R"({"notes":5})", false},
        {"contact a list", R"({"contact":[]})", false},
        {"discount as text", R"({"discount":"2"})", false},
        {"draft not a map", R"([1,2])", false},
    };
    for (const Case &c : cases) {
        const std::optional<CartState> state = cartFromJson(Json::parse(c.draft), clock);
        EXPECT_EQ(state.has_value(), c.readable) << c.name;
    }

    // The loader ignores it, and the stored text stays until the next save replaces it.
    db->setMeta(QStringLiteral("cart_pos_b3"), Json::parse(QByteArray(R"({"lines":[{"quantity":"x"}]})")));
    auto cart = open(sessionOf(3));
    EXPECT_TRUE(cart->state().isEmpty());
    EXPECT_EQ(Json::write(*stored("cart_pos_b3")), R"({"lines":[{"quantity":"x"}]})");
}

// The parking time is the exception to the rule that one bad part spoils the draft: the held cart
// is kept and takes the clock's present time.
TEST_F(CartPersistenceTest, UnreadableParkingTimeBecomesNow)
{
    const QDateTime later = now.addDays(1);
    // Moved a day on, so the expected time cannot be confused with the one the fixture started
    // with.
    clock.setNow(later);
    for (const char *at : {R"()", R"(,"at":"yesterday")", R"(,"at":17)", R"(,"at":null)"}) {
        const QByteArray text = QByteArray(R"({"held":[{"lines":[])") + at + "}]}";
        const std::optional<CartState> state = cartFromJson(Json::parse(text), clock);
        ASSERT_TRUE(state) << text.constData();
        EXPECT_EQ(state->held()[0].at(), later) << text.constData();
    }
}

TEST_F(CartPersistenceTest, DraftsArePerScreenAndBranch)
{
    EXPECT_EQ(CartPersistence::metaKey(QStringLiteral("cart_pos"), 3), "cart_pos_b3");
    EXPECT_EQ(CartPersistence::metaKey(QStringLiteral("cart_purchase"), std::nullopt), "cart_purchase_bnull");

    {
        // All four carts are open together and each gets its own quantity, from 1 to 4, so a draft
        // written under a neighbour's key shows up as a wrong number.
        auto till3 = open(sessionOf(3));
        auto purchase3 = open(sessionOf(3), CartPersistence::kPurchaseKey, true);
        auto till4 = open(sessionOf(4));
        auto tillNone = open(sessionOf(std::nullopt));
        till3->add(tea(), 1);
        purchase3->add(tea(), 2);
        till4->add(tea(), 3);
        tillNone->add(tea(), 4);
        // One step of the shared clock ends the wait of all four carts.
        clock.advance(300);
    }
    const std::pair<const char *, double> expected[] = {
        {"cart_pos_b3", 1}, {"cart_purchase_b3", 2}, {"cart_pos_b4", 3}, {"cart_pos_bnull", 4}};
    for (const auto &[key, quantity] : expected)
        EXPECT_EQ(stored(QLatin1String(key))->at("lines").at(0).at("quantity").to_number<double>(), quantity) << key;

    auto purchase = open(sessionOf(3), CartPersistence::kPurchaseKey, true);
    EXPECT_EQ(purchase->state().lines()[0].quantity(), 2);
    EXPECT_TRUE(purchase->purchase());
}

TEST_F(CartPersistenceTest, ClosingTheScreenDoesNotLoseAPendingWrite)
{
    auto cart = open(sessionOf(3));
    cart->add(tea(), 1);
    // Closing neither writes the draft nor cancels the wait, so the write still comes when the
    // timer runs out.
    cart->close();
    clock.advance(300);
    EXPECT_EQ(written(), 1) << "closing leaves the timer running";

    cart->close();
    auto other = open(sessionOf(3));
    // This cart was restored with quantity 1 from the first write, so the add makes it 2.
    other->add(tea(), 1);
    // Here the timer cannot fire any more, as it goes with its owner. Destruction has to write the
    // pending draft itself, or the last change would be lost.
    other.reset(); // the screen went before the 300 ms were up
    EXPECT_EQ(written(), 2);
    EXPECT_EQ(stored("cart_pos_b3")->at("lines").at(0).at("quantity").to_number<double>(), 2);
}

TEST_F(CartPersistenceTest, RestoredCartLimitsBySessionWarehouse)
{
    auto cart = open(sessionOf(3));
    // Asks for 6 with 4 in stock at warehouse 7: the line is cut to 4 instead of being refused,
    // and the limit callback hears of product 1 once.
    cart->add(tea(4), 6);
    EXPECT_EQ(cart->state().lines()[0].quantity(), 4);
    EXPECT_EQ(limited, QList<qint64>{1});

    const AppLocalizations &en = AppLocalizations::forLocale(QLocale(QStringLiteral("en")));
    EXPECT_EQ(outOfStockText(en, tea()), "Out of stock: Tea");
    const AppLocalizations &ar = AppLocalizations::forLocale(QLocale(QStringLiteral("ar")));
    EXPECT_EQ(outOfStockText(ar, tea()), QStringLiteral("خلصان من المخزن: Tea"));
}

// The draft text is put together partly from product texts kept from earlier calls, so it must
// match, character for character, what writing the whole JSON at once would give. Any difference
// in escaping, number format or key order shows here.
TEST_F(CartPersistenceTest, DraftTextIsTheDraftWrittenOut)
{
    // The quote in the serial, the non-ASCII name and the line break in the notes need care when
    // text is pieced together by hand, and 0.333, 0.1 and 0.01 do the same for numbers.
    const CartLine teaLine(tea(), {.quantity = 2, .unitPrice = 12.5, .serials = {QStringLiteral("S\"1")}});
    const CartLine named(Product(json::object{{"id", 2}, {"name", "Café \u0627"}, {"sell_price", 0.1}}),
                         {.quantity = 0.333, .unitPrice = 0.1, .discount = 0.01, .expiresAt = QStringLiteral("2025-01-01")});
    CartState::Fields rich;
    rich.lines = {teaLine, named};
    rich.contact = json::object{{"id", 9}, {"name", "Mona"}};
    rich.discount = 3.25;
    rich.notes = QStringLiteral("wrap\nit");
    rich.checkoutId = QStringLiteral("c-1");
    // The same products appear again in reverse order inside a held cart, so a kept text has to be
    // found by product and not by position. The second held cart has no lines at all.
    rich.held = {HeldCart({named, teaLine}, json::object{{"id", 4}}, 1, now), HeldCart({}, std::nullopt, 0, now)};
    CartState::Fields heldOnly;
    heldOnly.held = {HeldCart({teaLine}, std::nullopt, 0, now)};
    const std::pair<const char *, CartState> cases[] = {
        {"empty", CartState()}, {"lines, held carts and every field", CartState(rich)}, {"held cart only", CartState(heldOnly)}};

    CartPersistence persistence(*db, QStringLiteral("cart_pos_b3"), clock);
    for (const auto &[name, state] : cases) {
        // Twice: the second text comes from the products' kept texts.
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(persistence.draftText(state), Json::writeStd(cartToJson(state))) << name << " round " << round;
        // Also sends the state through the real save, to see that the stored text parses back to
        // the same draft.
        persistence.save(state);
        clock.advance(CartPersistence::kWriteDelayMs);
        EXPECT_EQ(Json::write(*stored(QStringLiteral("cart_pos_b3"))), Json::write(cartToJson(state))) << name;
    }
}

TEST_F(CartPersistenceTest, EachProductIsWrittenOutOnceWhileTheCartKeepsIt)
{
    int copies = 0;
    const auto counted = [&copies](qint64 id) {
        return std::make_shared<CountedProduct>(json::object{{"id", id}, {"name", "P"}, {"sell_price", 2}, {"stock", json::object{{"7", 100}}}}, copies);
    };
    std::weak_ptr<const ProductData> removed;
    {
        auto cart = open(sessionOf(3));
        {
            const auto first = counted(1);
            removed = first;
            cart->add(Product(first), 1);
        }
        cart->add(Product(counted(2)), 1);
        clock.advance(300);
        // Sets quantities 2 to 6, each followed by a full wait, which makes five writes.
        for (int i = 0; i < 5; ++i) {
            cart->setQuantity(0, i + 2);
            clock.advance(300);
        }
        cart->hold();
        clock.advance(300);
        // One write for the two adds, five for the quantities and one for the hold make 7.
        EXPECT_EQ(written(), 7);
        EXPECT_EQ(copies, 2) << "one map copy per product, not one per line on every write";

        cart->resume(0, {});
        // A new product goes to the front of the list, so the last line is product 1, the one
        // being watched. Product 2 stays with the quantity 6 set at index 0.
        cart->remove(cart->state().lines().size() - 1);
        // The write has to happen before the check, as the kept text of a product is let go along
        // with the draft that no longer has it.
        clock.advance(300);
        ASSERT_EQ(cart->state().lines().size(), 1);
        EXPECT_TRUE(removed.expired()) << "a product no line holds is not kept for the draft";
    }
    auto restarted = open(sessionOf(3));
    ASSERT_EQ(restarted->state().lines().size(), 1);
    EXPECT_EQ(restarted->state().lines()[0].product().id(), 2);
    EXPECT_EQ(restarted->state().lines()[0].quantity(), 6);
}

TEST_F(CartPersistenceTest, FreeMemoryGoesBackOnlyOnceTheCartHasBeenQuiet)
{
    int returned = 0;
    CartPersistence persistence(*db, QStringLiteral("cart_pos_b3"), clock, [&returned] { ++returned; });
    CartState::Fields fields;
    fields.lines = {CartLine(tea(), {.quantity = 1, .unitPrice = 12.5})};
    const CartState oneLine(fields);

    // A customer's scans: each written 300 ms after it, none long after the one before.
    for (int scan = 0; scan < 4; ++scan) {
        persistence.save(oneLine);
        // Stops 1 ms short of the memory callback: the write comes first, then all but the last
        // millisecond of the quiet time. The next save starts the wait again.
        clock.advance(CartPersistence::kWriteDelayMs + CartPersistence::kReturnMemoryDelayMs - 1);
        EXPECT_EQ(returned, 0) << "scan " << scan;
    }
    // The same state was saved four times and written four times, so saving does not skip an
    // unchanged cart.
    EXPECT_EQ(written(), 4);
    clock.advance(1);
    EXPECT_EQ(returned, 1);
    clock.advance(60000);
    EXPECT_EQ(returned, 1) << "once per quiet spell";

    // A checkout's draft is written at once, and the wait starts from there.
    fields.checkoutId = QStringLiteral("c-1");
    persistence.save(CartState(fields));
    // No write delay is added here, because a state with a new checkout id is written during
    // save() itself.
    clock.advance(CartPersistence::kReturnMemoryDelayMs - 1);
    EXPECT_EQ(returned, 1);
    clock.advance(1);
    EXPECT_EQ(returned, 2);
}

// Another program holds the database while the cart changes and checks out: nothing reaches the
// disk then, and the till keeps asking without waiting out the lock. The first retry after the
// lock ends writes the newest cart with its checkout id, though nothing in it changed, so a
// device that dies right after brings the cart back under that id. A change made while the
// database still refuses takes the place of the cart it refused.
TEST_F(CartPersistenceTest, ADraftRefusedByALockIsWrittenOnceTheLockEnds)
{
    auto cart = open(sessionOf(3));
    cart->add(tea(), 1);
    clock.advance(CartPersistence::kWriteDelayMs);
    ASSERT_EQ(written(), 1);

    // From here the quantity goes from 1 to 2, which is refused after the usual delay, and then to
    // 3 with a checkout id, which is refused at once. Only the last of these states may reach the
    // disk.
    LocalDbConditions::hold(*db);
    cart->add(tea(), 1);
    clock.advance(CartPersistence::kWriteDelayMs);
    cart->add(tea(), 1);
    const QString id = cart->beginCheckout();
    // Each refusal comes back and is tried again a while later, and refused again.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(written(), 1) << "nothing is taken while the lock holds";
        clock.advance(CartPersistence::kRetryDelayMs);
    }

    LocalDbConditions::release(*db);
    clock.advance(CartPersistence::kRetryDelayMs);
    EXPECT_EQ(written(), 2);
    // Long enough for many more retries, so a retry that is not stopped after its success would
    // raise the count.
    clock.advance(60000);
    EXPECT_EQ(written(), 2) << "written once; the retries end with it";

    // A second device start over the same file, the first never closed.
    const std::unique_ptr<LocalDb> restarted = LocalDb::open(db->folder());
    const CartPersistence reader(*restarted, QStringLiteral("cart_pos_b3"), clock);
    const std::optional<CartState> kept = reader.load();
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->lines().size(), 1);
    EXPECT_EQ(kept->lines()[0].quantity(), 3);
    EXPECT_EQ(kept->checkoutId(), id);
}
