#pragma once

#include "core/storage/local_db.h"
#include "core/utils/clock.h"
#include "features/pos/data/cart_cubit.h"
#include "features/pos/data/cart_state.h"
#include "features/products/data/catalog_workers.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

class AppLocalizations;
class Session;

// The open cart of a screen, held carts included, kept as one draft in the meta store so that
// it survives closing the screen and restarting. One draft per screen kind and branch.
//
// Writes wait until the cart has been quiet for 300 ms, except while the cart carries a
// checkout id: that id must be on disk before the submission starts, so a checkout cut short
// by a crash is retried under the same id after the restart.
//
// A draft the database refuses for a while (another program holds it, the disk is full or
// read-only) is written as soon as the database takes writes again, even with the cart left
// untouched: a sale refused meanwhile keeps its cart and id on screen, and a crash after the
// database came back must not lose them.
class CartPersistence final
{
public:
    // Base keys of the two screens that keep a cart.
    static constexpr auto kPosKey = "cart_pos";
    static constexpr auto kPurchaseKey = "cart_purchase";
    static constexpr qint64 kWriteDelayMs = 300;
    // How long the cart stays untouched after a write before the heap's free pages go back to
    // the system: the scans of one customer come closer together than this, and each would
    // otherwise fault in again the pages its drawing frees and takes anew.
    static constexpr qint64 kReturnMemoryDelayMs = 1000;
    // How often a refused draft asks the database whether it takes writes again.
    static constexpr qint64 kRetryDelayMs = 500;

    // The clock delays writes and stands in for a parking time that does not read.
    // `returnMemory` hands the heap's free pages back; tests replace it.
    CartPersistence(LocalDb &db, QString metaKey, Clock &clock,
                    std::function<void()> returnMemory = &CatalogWorkers::returnFreedMemorySoon);
    // A write still waiting is done now: closing the screen must not lose the last change.
    ~CartPersistence();
    CartPersistence(const CartPersistence &) = delete;
    CartPersistence &operator=(const CartPersistence &) = delete;

    // The base key, "_b" and the branch id ("null" without a branch): cart_pos_b3.
    static QString metaKey(const QString &baseKey, std::optional<qint64> branchId);
    const QString &key() const { return m_key; }

    // The draft writer: sees every new state of the cart.
    void save(const CartState &state);
    // The stored draft, or none when there is none or any part of it does not read.
    std::optional<CartState> load() const;

    // The draft's text as write() stores it: Json::write(cartToJson(state)), byte for byte.
    // Each product's map is written out once for as long as a line of the cart or of a held
    // cart keeps it, not again on every change of the cart.
    std::string draftText(const CartState &state);

private:
    // A product's map as draft text, with the product itself: kept alive by the entry, its
    // identity cannot pass to another product while the text is kept.
    struct ProductText
    {
        Product product;
        std::string text;
        std::uint64_t usedBy = 0;
    };

    void write(const CartState &state);
    void retry();
    void appendLines(std::string &out, const QList<CartLine> &lines);

    LocalDb &m_db;
    QString m_key;
    std::unique_ptr<ClockTimer> m_pending;
    std::unique_ptr<ClockTimer> m_quiet;
    std::function<void()> m_returnMemory;
    std::optional<CartState> m_waiting;
    // The newest state the database refused, until it is written or a newer state replaces it.
    std::unique_ptr<ClockTimer> m_retry;
    std::optional<CartState> m_refused;
    // Counts the drafts handed over: only the newest one's refusal is tried again.
    quint64 m_writes = 0;
    // Gone with this persistence: a draft's outcome told later finds it no more.
    std::shared_ptr<const char> m_alive = std::make_shared<const char>('\0');
    Clock &m_clock;
    std::unordered_map<const void *, ProductText> m_productTexts;
    std::uint64_t m_draftsWritten = 0;
};

// The draft form of a cart: lines, contact, entered discount, notes, checkout id and held
// carts. Multiplier and last invoice are left out on purpose.
json::object cartToJson(const CartState &state);
// None when the value is not a draft of this shape: one bad line or held cart spoils the whole
// draft rather than bringing back part of a cart. The clock's wall time stands in for an
// unreadable parking time.
std::optional<CartState> cartFromJson(const json::value &draft, const Clock &clock);

struct RestoredCartOptions
{
    std::function<QString()> newId;
    // Told when more of a product was asked than the stock allows; the screen shows
    // `outOfStockText` while it is still there.
    CartCubit::OnLimit onLimit;
    // Told when a product without a readable price was refused; the screen shows
    // `unpricedText` while it is still there.
    CartCubit::OnLimit onUnpriced;
};

// The cart of a screen: writes its drafts under the screen's key for the session's branch,
// limits a sale by the session's default warehouse, and starts from the stored draft. The
// local database answers at once, so the draft is in place before anything can be added.
std::unique_ptr<CartCubit> restoredCart(LocalDb &db, Clock &clock, const Session &session, const QString &baseKey,
                                        bool purchase = false, RestoredCartOptions options = {});

// That the product, named, has no valid price and cannot be sold.
QString unpricedText(const AppLocalizations &l10n, const Product &product);

// "Out of stock: " and the product's display name, in the catalogue's language.
QString outOfStockText(const AppLocalizations &l10n, const Product &product);
