/*
 * Turns edits from the till or purchase screen into whole new cart states: a method copies the
 * current fields, changes the copy and emits it in one step. next() or fresh() supplies the copy
 * for most edits and publish() sends it out, while undoTo() and restore() emit a given state as it
 * is. Quantity edits run from nudgeLast() through setQuantity() to updateLine(), where room()
 * limits them by stock, as it does in add(). The warehouse, the callbacks and the last added
 * product sit outside the state, so undo and restore do not bring them back.
 */
#include "features/pos/data/cart_cubit.h"

#include "core/sync/sync_service.h"
#include "core/utils/clock.h"
#include "core/utils/money.h"

#include <cmath>
#include <limits>

namespace {

bool tracksSerials(const Product &product)
{
    return product.value(ProductKey::trackSerials).isExactly(true);
}

} // namespace

CartCubit::CartCubit(Persist persist, bool purchase, Clock &clock, CartCubitOptions options, QObject *parent)
    : Cubit<CartState>(CartState(), parent),
      m_persist(std::move(persist)),
      m_purchase(purchase),
      m_clock(clock),
      m_options(std::move(options))
{
    // beginCheckout() calls newId without testing it, and an empty std::function would throw
    // there.
    if (!m_options.newId)
        m_options.newId = &SyncService::newId;
    // Whatever produced a state, the draft writer sees it.
    connect(this, &CubitBase::changed, this, [this] {
        if (m_persist)
            m_persist(state());
    });
}

CartState::Fields CartCubit::next() const
{
    CartState::Fields fields = state().fields();
    fields.multiplier = 1;
    fields.checkoutId.reset();
    return fields;
}

// Contact, discount and notes fall back to their defaults; anything more that a new cart should
// inherit has to be copied here.
CartState::Fields CartCubit::fresh() const
{
    CartState::Fields fields;
    fields.held = state().held();
    fields.lastInvoice = state().lastInvoice();
    return fields;
}

void CartCubit::publish(CartState::Fields fields)
{
    emit(CartState(std::move(fields)));
}

void CartCubit::publishLines(QList<CartLine> lines)
{
    CartState::Fields fields = next();
    fields.lines = std::move(lines);
    publish(std::move(fields));
}

void CartCubit::limitReached(const Product &product) const
{
    if (m_onLimit)
        m_onLimit(product);
}

bool CartCubit::validIndex(qsizetype index) const
{
    return index >= 0 && index < state().lines().size();
}

double CartCubit::listPrice(const Product &product) const
{
    return m_purchase ? product.costPrice() : product.sellPrice();
}

HeldCart CartCubit::parked() const
{
    return HeldCart(state().lines(), state().contact(), state().discount(), m_clock.now());
}

// Sums over all lines of the product, since serial-tracked pieces and priced packs spread it over
// several. With 10 in stock and lines of 3 and 4, leaving out the line of 4 gives 10 - 3 = 7, and
// counting both gives 3. A cart already beyond the stock gives 0, not a negative room.
double CartCubit::room(const Product &product, std::optional<qsizetype> exceptIndex) const
{
    if (m_purchase || !m_warehouseId || !product.trackStock() || product.allowNegative())
        return std::numeric_limits<double>::infinity();
    const qint64 id = product.id();
    double inCart = 0;
    const QList<CartLine> &lines = state().lines();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (exceptIndex && *exceptIndex == i)
            continue;
        if (lines[i].productId() == id)
            inCart += lines[i].quantity();
    }
    const double left = product.stockIn(m_warehouseId) - inCart;
    return left > 0 ? left : 0;
}

void CartCubit::add(const Product &product, double quantity, std::optional<double> price)
{
    const double requested = quantity * state().multiplier();
    // A code whose pack multiplier did not read gives 0: nothing to add, and no unit price
    // to divide out of its price.
    if (!(requested > 0)) {
        // Published although nothing is added, so that the multiplier is used up and does not
        // carry into the next scan.
        publish(next());
        return;
    }
    // A sale's list price is read strictly here; the pack's own price has been read already.
    const std::optional<double> listed =
        price || m_purchase ? std::optional<double>(listPrice(product))
                            : sellablePrice(product.value(ProductKey::sellPrice).get());
    // A pack is judged by its own price, whatever the product's list price is. A purchase without
    // a given price passes, because its cost price is taken without this check.
    const bool priced = price ? chargeable(*price) : listed.has_value();
    if (!priced) {
        if (m_onUnpriced)
            m_onUnpriced(product);
        publish(next());
        return;
    }
    double v = requested;
    const double r = room(product);
    // With room for 1.25, a request of 1.2504 passes unchanged, while 1.251 is reported and cut to
    // 1.25. Infinite room never gets here.
    if (v > r + kRoomTolerance) {
        limitReached(product);
        if (r <= 0) {
            publish(next());
            return;
        }
        v = r;
    }
    // Set only after the refusals above, so a refused product does not become the target of
    // nudgeLast().
    m_lastProductId = product.id();

    QList<CartLine> lines = state().lines();
    // Each serial-tracked piece and each priced pack keeps a line of its own.
    const bool ownLine = price.has_value() || tracksSerials(product);
    if (!ownLine) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].productId() == product.id()) {
                // Only the quantity grows; the line keeps its unit price, its discount and its
                // place.
                lines[i] = lines[i].withValues({.quantity = lines[i].quantity() + v});
                publishLines(std::move(lines));
                return;
            }
        }
    }
    // A priced code says what one pack costs. The unit price comes from the pack, so a pack
    // clamped by the stock, or multiplied at the till, is charged by what goes in the cart.
    const double unitPrice = price ? *price / quantity : *listed;
    // The divisor above is `quantity`, not `v`: a pack of 6 for 12, scanned with multiplier 3,
    // asks for 18 at 2 each, and with 10 in stock it charges 20. New lines go on top, so
    // lastIndex() finds the newest one first.
    lines.insert(0, CartLine(product, {.quantity = v, .unitPrice = unitPrice}));
    publishLines(std::move(lines));
}

void CartCubit::setQuantity(qsizetype index, double quantity)
{
    if (!validIndex(index))
        return;
    if (quantity <= 0) {
        remove(index);
        return;
    }
    CartLine line = state().lines()[index].withValues({.quantity = quantity});
    // Needed here because updateLine() shrinks a discount only when it clamps. At 10 each with 25
    // off, going from 3 pieces to 2 makes the gross 20 and the discount 20.
    if (line.discount() > line.gross())
        line = line.withValues({.discount = line.gross()});
    updateLine(index, line);
}

void CartCubit::updateLine(qsizetype index, const CartLine &line)
{
    if (!validIndex(index))
        return;
    CartLine placed = line;
    // The edited line is left out of the count, since its new quantity replaces the old one
    // instead of adding to it.
    const double r = room(line.product(), index);
    if (line.quantity() > r + kRoomTolerance) {
        limitReached(line.product());
        if (r <= 0)
            return;
        placed = placed.withValues({.quantity = r});
        // A discount sized for the larger quantity would leave a negative net and tax.
        if (placed.discount() > placed.gross())
            placed = placed.withValues({.discount = placed.gross()});
    }
    QList<CartLine> lines = state().lines();
    lines[index] = placed;
    publishLines(std::move(lines));
}

void CartCubit::remove(qsizetype index)
{
    if (!validIndex(index))
        return;
    QList<CartLine> lines = state().lines();
    lines.removeAt(index);
    publishLines(std::move(lines));
}

// Passing through setQuantity() applies the stock limit and removes a line stepped down to 0: a
// weighed line of 0.25 goes with one step of -1.
void CartCubit::nudgeLast(int steps)
{
    if (state().lines().isEmpty())
        return;
    const qsizetype index = lastIndex();
    const CartLine &line = state().lines()[index];
    const double step = line.product().isWeighted() ? kWeighedStep : 1;
    setQuantity(index, line.quantity() + steps * step);
}

// The remembered product outlives remove() and clear(), so it may have no line left. An empty cart
// also gives 0, which is why nudgeLast() checks for lines first.
qsizetype CartCubit::lastIndex() const
{
    if (!m_lastProductId)
        return 0;
    const QList<CartLine> &lines = state().lines();
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].productId() == *m_lastProductId)
            return i;
    return 0;
}

QHash<qint64, double> CartCubit::quantities() const
{
    QHash<qint64, double> sums;
    for (const CartLine &line : state().lines())
        sums[line.productId()] += line.quantity();
    return sums;
}

void CartCubit::setMultiplier(double value)
{
    CartState::Fields fields = next();
    fields.multiplier = value <= 0 ? 1 : value;
    publish(std::move(fields));
}

// Even without notes a state is published, which resets the multiplier and drops the checkout id.
void CartCubit::setNotes(const std::optional<QString> &notes)
{
    CartState::Fields fields = next();
    if (notes)
        fields.notes = notes;
    publish(std::move(fields));
}

void CartCubit::setContact(std::optional<json::object> contact)
{
    CartState::Fields fields = next();
    fields.contact = std::move(contact);
    publish(std::move(fields));
}

void CartCubit::setDiscount(double amount)
{
    CartState::Fields fields = next();
    fields.discount = amount < 0 ? 0 : amount;
    publish(std::move(fields));
}

void CartCubit::clear()
{
    publish(fresh());
}

void CartCubit::completed(json::object invoice)
{
    CartState::Fields fields = fresh();
    fields.lastInvoice = std::move(invoice);
    publish(std::move(fields));
}

void CartCubit::hold()
{
    if (state().lines().isEmpty())
        return;
    CartState::Fields fields = fresh();
    fields.held.append(parked());
    publish(std::move(fields));
}

void CartCubit::resume(qsizetype index, const QHash<qint64, Product> &freshProducts)
{
    if (index < 0 || index >= state().held().size())
        return;
    QList<HeldCart> held = state().held();
    // Taken out before the open cart is appended: with A, B and C held, resuming index 1 over an
    // open cart X leaves A, C, X.
    const HeldCart back = held.takeAt(index);

    QList<CartLine> lines;
    lines.reserve(back.lines().size());
    for (const CartLine &line : back.lines()) {
        const auto found = freshProducts.constFind(line.productId());
        if (found == freshProducts.cend()) {
            lines.append(line);
            continue;
        }
        const Product &product = found.value();
        // Only a price that still is the old list price follows the list; one the cashier
        // typed stays.
        const bool listed = std::abs(line.unitPrice() - listPrice(line.product())) <= kRepriceTolerance;
        // Built anew because withValues() cannot swap the product. When the list price rose from 5
        // to 5.50, a line at 5 moves to 5.50, while one typed at 4.50 stays.
        lines.append(CartLine(product, {.quantity = line.quantity(),
                                        .unitPrice = listed ? listPrice(product) : line.unitPrice(),
                                        .discount = line.discount(),
                                        .serials = line.serials(),
                                        .batchNo = line.batchNo(),
                                        .expiresAt = line.expiresAt()}));
    }
    if (!state().lines().isEmpty())
        held.append(parked());

    // Not started from next(), which would hand the open cart's notes to the resumed one.
    CartState::Fields fields;
    fields.lines = std::move(lines);
    fields.contact = back.contact();
    fields.discount = back.discount();
    fields.held = std::move(held);
    fields.lastInvoice = state().lastInvoice();
    publish(std::move(fields));
}

// Repeated calls give the same id until an edit drops it, so a second attempt at an unchanged cart
// reuses it. CartPersistence::save() passes a state with an id on without its usual delay.
QString CartCubit::beginCheckout()
{
    if (state().checkoutId())
        return *state().checkoutId();
    const QString id = m_options.newId();
    CartState::Fields fields = state().fields();
    fields.checkoutId = id;
    publish(std::move(fields));
    return id;
}

bool CartCubit::undoTo(const CartState &kept)
{
    // completed() replaces the last invoice, so a different one means a submission came in
    // between.
    if (isClosed() || kept.lastInvoice() != state().lastInvoice())
        return false;
    emit(kept);
    return true;
}

bool CartCubit::restore(const CartState &draft)
{
    // Held carts count as work too, because the draft replaces the whole state, held list
    // included.
    if (isClosed() || !state().lines().isEmpty() || !state().held().isEmpty())
        return false;
    emit(draft);
    return true;
}
