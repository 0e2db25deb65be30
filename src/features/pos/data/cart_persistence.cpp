#include "features/pos/data/cart_persistence.h"

#include "core/auth/session.h"
#include "core/l10n/app_localizations.h"
#include "core/sync/sync_service.h"
#include "features/products/data/product_data.h"
#include "features/pos/texts.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcDraft, "tavlino.pos.draft")

constexpr auto kBranchInfix = "_b";
constexpr auto kNoBranch = "null";

// Draft keys.
constexpr std::string_view kLines = "lines";
constexpr std::string_view kContact = "contact";
constexpr std::string_view kDiscount = "discount";
constexpr std::string_view kNotes = "notes";
constexpr std::string_view kCheckoutId = "checkout_id";
constexpr std::string_view kHeld = "held";
constexpr std::string_view kAt = "at";
// Line keys.
constexpr std::string_view kProduct = "product";
constexpr std::string_view kQuantity = "quantity";
constexpr std::string_view kUnitPrice = "unit_price";
constexpr std::string_view kSerials = "serials";
constexpr std::string_view kBatchNo = "batch_no";
constexpr std::string_view kExpiresAt = "expires_at";

json::value textOrNull(const std::optional<QString> &text)
{
    return text ? Json::jval(*text) : json::value(nullptr);
}

json::value mapOrNull(const std::optional<json::object> &map)
{
    return map ? json::value(*map) : json::value(nullptr);
}

// A line's values without its product, in the draft's key order.
void putLineValues(json::object &out, const CartLine &line)
{
    json::array serials;
    for (const QString &serial : line.serials())
        serials.push_back(Json::jval(serial));
    out[kQuantity] = line.quantity();
    out[kUnitPrice] = line.unitPrice();
    out[kDiscount] = line.discount();
    out[kSerials] = std::move(serials);
    out[kBatchNo] = textOrNull(line.batchNo());
    out[kExpiresAt] = textOrNull(line.expiresAt());
}

json::object lineToJson(const CartLine &line)
{
    json::object out;
    // A copy made for the draft alone: asking a catalogue product for its whole map would leave
    // the map behind in the catalogue for every product ever scanned.
    out[kProduct] = productData(line.product()).copyOfMap();
    putLineValues(out, line);
    return out;
}

// `"key":` as Json::write puts it before a value.
void appendKey(std::string &out, std::string_view key)
{
    out += '"';
    out += key;
    out += "\":";
}

// The members of a written object without its braces, after a member already written.
void appendMembers(std::string &out, const json::object &members)
{
    if (members.empty())
        return;
    const std::string text = Json::writeStd(members);
    out += ',';
    out.append(text, 1, text.size() - 2);
}

json::array linesToJson(const QList<CartLine> &lines)
{
    json::array out;
    out.reserve(std::size_t(lines.size()));
    for (const CartLine &line : lines)
        out.push_back(lineToJson(line));
    return out;
}

// Reading stops at the first value of the wrong shape: the draft is then no draft at all.
struct BadDraft
{
};

const json::object &mapOf(const json::value *value)
{
    if (!value || !value->is_object())
        throw BadDraft{};
    return value->get_object();
}

// Missing (or null) gives none; anything but a map is a bad draft.
std::optional<json::object> optionalMap(const json::object &map, std::string_view key)
{
    const json::value *value = Json::find(map, key);
    if (!value || value->is_null())
        return std::nullopt;
    return mapOf(value);
}

std::optional<QString> optionalText(const json::object &map, std::string_view key)
{
    const json::value *value = Json::find(map, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        throw BadDraft{};
    return Json::qstr(value->get_string());
}

double requiredNumber(const json::object &map, std::string_view key)
{
    const json::value *value = Json::find(map, key);
    if (!value || !value->is_number())
        throw BadDraft{};
    return value->to_number<double>();
}

double numberOrZero(const json::object &map, std::string_view key)
{
    const json::value *value = Json::find(map, key);
    if (!value || value->is_null())
        return 0;
    if (!value->is_number())
        throw BadDraft{};
    return value->to_number<double>();
}

// Missing (or null) gives an empty list.
const json::array &listOrEmpty(const json::object &map, std::string_view key)
{
    static const json::array empty;
    const json::value *value = Json::find(map, key);
    if (!value || value->is_null())
        return empty;
    if (!value->is_array())
        throw BadDraft{};
    return value->get_array();
}

CartLine lineFrom(const json::value &value)
{
    const json::object &map = mapOf(&value);
    // The product as it was when the line was written, not the catalogue's current record.
    Product product(mapOf(Json::find(map, kProduct)));
    CartLine::Values values;
    values.quantity = requiredNumber(map, kQuantity);
    values.unitPrice = requiredNumber(map, kUnitPrice);
    values.discount = numberOrZero(map, kDiscount);
    for (const json::value &serial : listOrEmpty(map, kSerials)) {
        if (!serial.is_string())
            throw BadDraft{};
        values.serials.append(Json::qstr(serial.get_string()));
    }
    values.batchNo = optionalText(map, kBatchNo);
    values.expiresAt = optionalText(map, kExpiresAt);
    return CartLine(std::move(product), std::move(values));
}

QList<CartLine> linesFrom(const json::array &list)
{
    QList<CartLine> lines;
    lines.reserve(qsizetype(list.size()));
    for (const json::value &item : list)
        lines.append(lineFrom(item));
    return lines;
}

QDateTime parkedAt(const json::value *value, const Clock &clock)
{
    const QString text = value ? (value->is_string() ? Json::qstr(value->get_string())
                                                     : QString::fromUtf8(Json::write(*value)))
                               : QString();
    const QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    return at.isValid() ? at : clock.now();
}

HeldCart heldFrom(const json::value &value, const Clock &clock)
{
    const json::object &map = mapOf(&value);
    const json::value *lines = Json::find(map, kLines);
    if (!lines || !lines->is_array())
        throw BadDraft{};
    return HeldCart(linesFrom(lines->get_array()), optionalMap(map, kContact), numberOrZero(map, kDiscount),
                    parkedAt(Json::find(map, kAt), clock));
}

} // namespace

CartPersistence::CartPersistence(LocalDb &db, QString metaKey, Clock &clock, std::function<void()> returnMemory)
    : m_db(db),
      m_key(std::move(metaKey)),
      m_pending(clock.timer()),
      m_quiet(clock.timer()),
      m_returnMemory(std::move(returnMemory)),
      m_retry(clock.timer()),
      m_clock(clock)
{
}

CartPersistence::~CartPersistence()
{
    m_retry->stop();
    if (m_waiting) {
        m_pending->stop();
        write(*m_waiting);
    } else if (m_refused) {
        // Handed over once more: the writer writes it when the database takes it.
        write(*m_refused);
    }
}

QString CartPersistence::metaKey(const QString &baseKey, std::optional<qint64> branchId)
{
    return baseKey + QLatin1String(kBranchInfix)
        + (branchId ? QString::number(*branchId) : QLatin1String(kNoBranch));
}

void CartPersistence::save(const CartState &state)
{
    m_pending->stop();
    m_quiet->stop();
    m_waiting.reset();
    // This state takes the place of one refused before: it is the one written, or retried.
    m_retry->stop();
    m_refused.reset();
    if (state.checkoutId()) {
        write(state);
        return;
    }
    m_waiting = state;
    m_pending->start(kWriteDelayMs, [this] {
        if (!m_waiting)
            return;
        const CartState due = std::move(*m_waiting);
        m_waiting.reset();
        write(due);
    });
}

void CartPersistence::write(const CartState &state)
{
    // Handed to the database's writer: the disk's sync is not waited for here. What it says
    // comes back later, to this persistence if it is still there and no newer state was saved.
    const quint64 made = ++m_writes;
    m_db.setMetaText(m_key, draftText(state))
        .onDone([this, alive = std::weak_ptr<const char>(m_alive), made, state](const std::exception_ptr &failure) {
            if (!failure || alive.expired() || made != m_writes)
                return;
            try {
                std::rethrow_exception(failure);
            } catch (const LocalDbError &error) {
                // Told once for a refusal that lasts, not again on every retry.
                if (!m_refused)
                    qCWarning(lcDraft) << "cart draft not written:" << error.what();
                if (error.kind() == LocalDbError::Kind::other) {
                    // The cart on screen is still right; the next change writes the draft again.
                    m_refused.reset();
                    return;
                }
                m_refused = state;
                m_retry->start(kRetryDelayMs, [this] { retry(); });
            } catch (const std::exception &error) {
                qCWarning(lcDraft) << "cart draft not written:" << error.what();
            }
        });
    // Once the customer's scans are over, the pages their changes used and let go of (the
    // old lines' lists, the draft's text, the rows' drawing) go back to the system rather
    // than stay resident while the next burst takes fresh ones beside them.
    if (m_returnMemory)
        m_quiet->start(kReturnMemoryDelayMs, m_returnMemory);
}

void CartPersistence::retry()
{
    if (!m_refused)
        return;
    // Handed to the writer again: it waits out another program's lock on its own thread, and
    // a refusal comes back here to be tried once more.
    const CartState due = *m_refused;
    write(due);
}

std::optional<CartState> CartPersistence::load() const
{
    std::optional<json::value> draft;
    try {
        draft = m_db.getMeta<json::value>(m_key);
    } catch (const std::exception &error) {
        qCWarning(lcDraft) << "cart draft not read:" << error.what();
        return std::nullopt;
    }
    if (!draft)
        return std::nullopt;
    return cartFromJson(*draft, m_clock);
}

void CartPersistence::appendLines(std::string &out, const QList<CartLine> &lines)
{
    out += '[';
    bool first = true;
    for (const CartLine &line : lines) {
        if (!first)
            out += ',';
        first = false;
        const ProductData &data = productData(line.product());
        auto [at, added] = m_productTexts.try_emplace(data.identity(), ProductText{line.product(), {}, 0});
        if (added)
            at->second.text = Json::writeStd(data.copyOfMap());
        at->second.usedBy = m_draftsWritten;
        out += '{';
        appendKey(out, kProduct);
        out += at->second.text;
        json::object values;
        putLineValues(values, line);
        appendMembers(out, values);
        out += '}';
    }
    out += ']';
}

std::string CartPersistence::draftText(const CartState &state)
{
    ++m_draftsWritten;
    std::string out;
    out += '{';
    appendKey(out, kLines);
    appendLines(out, state.lines());
    appendMembers(out, json::object{{kContact, mapOrNull(state.contact())},
                                    {kDiscount, state.discount()},
                                    {kNotes, textOrNull(state.notes())},
                                    {kCheckoutId, textOrNull(state.checkoutId())}});
    out += ',';
    appendKey(out, kHeld);
    out += '[';
    bool first = true;
    for (const HeldCart &cart : state.held()) {
        if (!first)
            out += ',';
        first = false;
        out += '{';
        appendKey(out, kLines);
        appendLines(out, cart.lines());
        appendMembers(out, json::object{{kContact, mapOrNull(cart.contact())},
                                        {kDiscount, cart.discount()},
                                        {kAt, Json::jval(SyncService::localTimestamp(cart.at()))}});
        out += '}';
    }
    out += "]}";
    // Products no line holds any more are let go with their text.
    std::erase_if(m_productTexts, [this](const auto &entry) { return entry.second.usedBy != m_draftsWritten; });
    return out;
}

json::object cartToJson(const CartState &state)
{
    json::array held;
    for (const HeldCart &cart : state.held()) {
        json::object entry;
        entry[kLines] = linesToJson(cart.lines());
        entry[kContact] = mapOrNull(cart.contact());
        entry[kDiscount] = cart.discount();
        entry[kAt] = Json::jval(SyncService::localTimestamp(cart.at()));
        held.push_back(std::move(entry));
    }
    json::object out;
    out[kLines] = linesToJson(state.lines());
    out[kContact] = mapOrNull(state.contact());
    out[kDiscount] = state.discount();
    out[kNotes] = textOrNull(state.notes());
    out[kCheckoutId] = textOrNull(state.checkoutId());
    out[kHeld] = std::move(held);
    return out;
}

std::optional<CartState> cartFromJson(const json::value &draft, const Clock &clock)
{
    try {
        const json::object &map = mapOf(&draft);
        CartState::Fields fields;
        fields.lines = linesFrom(listOrEmpty(map, kLines));
        fields.contact = optionalMap(map, kContact);
        fields.discount = numberOrZero(map, kDiscount);
        fields.notes = optionalText(map, kNotes);
        fields.checkoutId = optionalText(map, kCheckoutId);
        for (const json::value &entry : listOrEmpty(map, kHeld))
            fields.held.append(heldFrom(entry, clock));
        return CartState(std::move(fields));
    } catch (const BadDraft &) {
        return std::nullopt;
    }
}

std::unique_ptr<CartCubit> restoredCart(LocalDb &db, Clock &clock, const Session &session, const QString &baseKey,
                                        bool purchase, RestoredCartOptions options)
{
    auto persistence =
        std::make_shared<CartPersistence>(db, CartPersistence::metaKey(baseKey, session.branchId()), clock);
    CartCubitOptions cartOptions;
    cartOptions.newId = options.newId;
    auto cart = std::make_unique<CartCubit>([persistence](const CartState &state) { persistence->save(state); },
                                            purchase, clock, std::move(cartOptions));
    cart->setWarehouseId(session.defaultWarehouseId());
    cart->setOnLimit(std::move(options.onLimit));
    cart->setOnUnpriced(std::move(options.onUnpriced));
    if (std::optional<CartState> draft = persistence->load())
        cart->restore(*draft);
    return cart;
}

QString unpricedText(const AppLocalizations &l10n, const Product &product)
{
    return PosTexts(l10n).posNoValidPrice(product.displayName());
}

QString outOfStockText(const AppLocalizations &l10n, const Product &product)
{
    return PosTexts(l10n).posOutOfStock() + QStringLiteral(": ") + product.displayName();
}
