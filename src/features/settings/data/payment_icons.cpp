#include "features/settings/data/payment_icons.h"

#include "core/auth/payment_rules.h"
#include "features/settings/texts.h"

namespace {

constexpr char16_t kPriceTag = 0xF05B;

constexpr PaymentIcons::Entry kPaymentIconRows[] = {
    {u"cash", 0xEF63},         // payments
    {u"money", 0xE227},        // attach money
    {u"atm", 0xE53E},          // local ATM
    {u"coins", 0xF041},        // paid
    {u"savings", 0xE2EB},
    {u"card", 0xE870},         // credit card
    {u"add_card", 0xEB86},
    {u"credit_score", 0xEFF1},
    {u"contactless", 0xEA71},
    {u"pos", 0xF17E},          // point of sale
    {u"bank", 0xE84F},         // account balance
    {u"transfer", 0xE8D4},     // swap horiz
    {u"sync_alt", 0xEA18},
    {u"send", 0xE163},
    {u"exchange", 0xEB70},     // currency exchange
    {u"instapay", 0xEA0B},     // bolt
    {u"wallet", 0xE850},       // account balance wallet
    {u"wallet2", 0xF8FF},      // wallet
    {u"phone", 0xE32C},        // smartphone
    {u"mobile_ok", 0xE200},    // mobile friendly
    {u"tap_phone", 0xE62B},    // tap and play
    {u"qr", 0xE00A},           // qr code 2
    {u"qr_scan", 0xF206},      // qr code scanner
    {u"nfc", 0xE1BB},
    {u"receipt", 0xEF6E},      // receipt long
    {u"quote", 0xF1B6},        // request quote
    {u"invoice", 0xE873},      // description
    {u"check", 0xE745},        // edit note
    {u"price_check", 0xF04B},
    {u"handshake", 0xEBCB},
    {u"schedule", 0xE8B5},
    {u"event", 0xE878},
    {u"voucher", 0xE8F6},      // card giftcard
    {u"offer", 0xE54E},        // local offer
    {u"loyalty", 0xE89A},
    {u"stars", 0xE8D0},
    {u"premium", 0xE7AF},      // workspace premium
    {u"diamond", 0xEAD5},
    {u"verified", 0xEF76},
    {u"lock", 0xE897},
    {u"store", 0xEA12},        // storefront
    {u"cart", 0xE8CC},         // shopping cart
    {u"bag", 0xF1CC},          // shopping bag
    {u"delivery", 0xEA72},     // delivery dining
    {u"truck", 0xE558},        // local shipping
    {u"bike", 0xE9F9},         // two wheeler
    {u"online", 0xE80B},       // public
    {u"wifi", 0xE63E},
    {u"cloud", 0xE2BD},
    {u"person", 0xE7FD},
    {u"group", 0xF233},        // groups
    {u"company", 0xEA40},      // apartment
    {u"home", 0xE88A},
    {u"favorite", 0xE87D},
    {u"flag", 0xE153},
    {u"euro", 0xEA15},
    {u"pound", 0xEAF1},        // currency pound
    {u"bitcoin", 0xEBC5},      // currency bitcoin
};

} // namespace

std::span<const PaymentIcons::Entry> PaymentIcons::table() { return kPaymentIconRows; }

char16_t PaymentIcons::glyphFor(QStringView key)
{
    for (const Entry &entry : kPaymentIconRows)
        if (entry.key == key)
            return entry.glyph;
    return 0;
}

char16_t paymentIcon(const QString &method, const std::optional<QString> &iconKey)
{
    if (iconKey)
        if (const char16_t glyph = PaymentIcons::glyphFor(*iconKey))
            return glyph;
    // A built-in method's own icon is the table entry under its own key.
    if (isBuiltinMethod(method))
        if (const char16_t glyph = PaymentIcons::glyphFor(method))
            return glyph;
    return kPriceTag;
}

QString defaultReferenceLabel(const AppLocalizations &texts, const QString &method)
{
    const SettingsTexts words(texts);
    if (method == QLatin1String(PaymentMethod::kCard.data()))
        return words.referenceCard();
    if (method == QLatin1String(PaymentMethod::kWallet.data()))
        return words.referenceWallet();
    if (method == QLatin1String(PaymentMethod::kInstapay.data()))
        return words.referenceInstapay();
    if (method == QLatin1String(PaymentMethod::kBank.data()))
        return words.referenceBank();
    return words.referenceOther();
}
