#pragma once

#include "core/utils/cubit.h"
#include "features/pos/data/cart_state.h"

#include <QDateTime>
#include <QHash>

#include <functional>
#include <optional>

class Clock;

// What a cart reads from outside itself besides the clock: the maker of checkout ids. Tests
// replace it.
struct CartCubitOptions
{
    std::function<QString()> newId;
};

// The one open cart of the till or of the purchase screen, and the only place where its lines
// change. Every operation publishes one new state at once; every published state reaches
// `persist` (the draft writer).
//
// A sale never takes more of a stock-tracked product than the cached stock of its warehouse:
// an add or an edit beyond the room is clamped to what is left, or refused when nothing is,
// and `onLimit` is told. Unless an operation says otherwise the next state keeps the contact,
// discount, notes, held carts and last invoice, sets the multiplier back to 1 and drops the
// checkout id, so only an untouched cart is submitted again under the same id.
//
// A sale never takes a product whose price cannot be read (missing, not a number, negative or
// beyond the money range): the add is refused and `onUnpriced` is told, rather than the line
// being sold at the 0 the tolerant reading gives.
class CartCubit final : public Cubit<CartState>
{
public:
    using Persist = std::function<void(const CartState &)>;
    using OnLimit = std::function<void(const Product &)>;

    // A quantity counts as too much only beyond room + this: weighed amounts typed with three
    // decimals must not trip over binary fractions.
    static constexpr double kRoomTolerance = 0.0005;
    // A held line still carries the old list price when it is this close to it.
    static constexpr double kRepriceTolerance = 0.001;
    // One keyboard nudge of a weighed product, in kg.
    static constexpr double kWeighedStep = 0.25;

    // The clock's wall time stamps a parked cart.
    CartCubit(Persist persist, bool purchase, Clock &clock, CartCubitOptions options = {}, QObject *parent = nullptr);

    bool purchase() const { return m_purchase; }
    std::optional<qint64> warehouseId() const { return m_warehouseId; }
    void setWarehouseId(std::optional<qint64> warehouseId) { m_warehouseId = warehouseId; }
    void setOnLimit(OnLimit onLimit) { m_onLimit = std::move(onLimit); }
    void setOnUnpriced(OnLimit onUnpriced) { m_onUnpriced = std::move(onUnpriced); }
    std::optional<qint64> lastProductId() const { return m_lastProductId; }

    // `price`, when given, is what the whole `quantity` costs (a pack barcode), not a unit
    // price: the line's unit price is price / quantity.
    void add(const Product &product, double quantity, std::optional<double> price = std::nullopt);
    // 0 or less removes the line; otherwise the discount shrinks to the new gross if need be.
    void setQuantity(qsizetype index, double quantity);
    // Replaces the line after the stock-room check. A line with no room left at all is dropped
    // whole, edits included.
    void updateLine(qsizetype index, const CartLine &line);
    void remove(qsizetype index);
    // Steps the last added product's line by whole pieces, or by 0.25 kg when it is weighed.
    void nudgeLast(int steps);
    // The top-most line of the product last passed to `add`; 0 when there is none.
    qsizetype lastIndex() const;
    // Product id to the quantity of all its lines together.
    QHash<qint64, double> quantities() const;
    // How much more of the product the cart may take (infinity when nothing limits it),
    // leaving the line at `exceptIndex` out of the count.
    double room(const Product &product, std::optional<qsizetype> exceptIndex = std::nullopt) const;

    // The only operation that does not set the multiplier back to 1; 0 or less means 1.
    void setMultiplier(double value);
    // None keeps the notes as they are.
    void setNotes(const std::optional<QString> &notes);
    void setContact(std::optional<json::object> contact);
    // Negative amounts become 0; the cap to the subtotal is the totals' business.
    void setDiscount(double amount);
    // Empties the cart; held carts and the last invoice stay.
    void clear();
    // Empties the cart after a submission; the invoice becomes the last invoice.
    void completed(json::object invoice);
    // Parks the cart at the end of the held list; notes and checkout id are not kept.
    void hold();
    // Brings back the held cart at `index` with the catalogue's current products (id to
    // product, stock included); a line whose product is not there comes back as it was. The
    // open cart, when it has lines, is parked in its place at the end.
    void resume(qsizetype index, const QHash<qint64, Product> &fresh);
    // The id of the checkout in progress, made now when the cart has none.
    QString beginCheckout();

    // Brings back a state kept before a removal or a clearing (the toasts' "Undo"): every
    // change since is dropped. Refused, returning false, once a sale or purchase has completed
    // since `kept` was taken: its lines (or a held cart sold meanwhile) would come back ready
    // to be sold twice, and the last invoice would be lost.
    bool undoTo(const CartState &kept);

    // Puts a restored draft in place when the cart is still untouched (no lines, no held
    // carts) and open; returns whether it did. What the user began meanwhile wins.
    bool restore(const CartState &draft);

private:
    // The fields of the next state as most operations make it.
    CartState::Fields next() const;
    // A new cart: only the held carts and the last invoice carried over.
    CartState::Fields fresh() const;
    void publish(CartState::Fields fields);
    void publishLines(QList<CartLine> lines);
    void limitReached(const Product &product) const;
    bool validIndex(qsizetype index) const;
    double listPrice(const Product &product) const;
    HeldCart parked() const;

    Persist m_persist;
    bool m_purchase;
    Clock &m_clock;
    CartCubitOptions m_options;
    std::optional<qint64> m_warehouseId;
    OnLimit m_onLimit;
    OnLimit m_onUnpriced;
    std::optional<qint64> m_lastProductId;
};
