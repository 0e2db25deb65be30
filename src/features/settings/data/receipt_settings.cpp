/*
 * Writes receipt options as a JSON settings object and supports editing the receipt's wording.
 * receiptPlaceholders() offers the keys with their English and Arabic captions, activeField()
 * picks the field to edit, and insert() puts a key in braces into that field's text and returns
 * the new caret position. Apart from the constant placeholder table, nothing is shared between
 * calls.
 */
#include "features/settings/data/receipt_settings.h"

#include "core/printing/receipt_options.h"

#include <algorithm>

namespace {

// Converts to the JSON library's view type without copying, so the characters must outlive the
// result.
json::string_view receiptKeyView(std::string_view key) { return {key.data(), key.size()}; }

} // namespace

json::object receiptSettings(const ReceiptOptions &options)
{
    json::object out;
    const std::string_view templateKey = options.receiptTemplate.key();
    out[receiptKeyView(ReceiptOptions::kTemplateKey)] = json::string(templateKey.data(), templateKey.size());
    json::object blocks;
    for (const auto &[key, on] : options.all())
        blocks[Json::jstr(key)] = on;
    out[receiptKeyView(ReceiptOptions::kBlocksKey)] = std::move(blocks);
    // The logo and QR states get switches of their own at the top level, outside the blocks
    // object.
    out[receiptKeyView(ReceiptOptions::kShowLogoKey)] = options.on(QStringLiteral("logo"));
    out[receiptKeyView(ReceiptOptions::kShowQrKey)] = options.on(QStringLiteral("qr"));
    out[receiptKeyView(ReceiptOptions::kQrLinkKey)] = Json::jval(options.qrLink);
    out[receiptKeyView(ReceiptOptions::kQrLabelKey)] = Json::jval(options.qrLabel);
    // An unset wording leaves its key out, while one set to an empty text still writes the key.
    // The same holds for the two wordings below.
    if (options.greeting)
        out[receiptKeyView(ReceiptOptions::kHeaderKey)] = Json::jval(*options.greeting);
    if (options.thanks)
        out[receiptKeyView(ReceiptOptions::kFooterKey)] = Json::jval(*options.thanks);
    if (options.policy)
        out[receiptKeyView(ReceiptOptions::kPolicyKey)] = Json::jval(*options.policy);
    return out;
}

const std::array<ReceiptPlaceholder, 9> &receiptPlaceholders()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::array<ReceiptPlaceholder, 9> table{{
        {"store", u"Store name", u"اسم المتجر"},
        {"phone", u"Store phone", u"تليفون المتجر"},
        {"address", u"Address", u"العنوان"},
        {"customer", u"Customer name", u"اسم العميل"},
        {"customer_phone", u"Customer phone", u"تليفون العميل"},
        {"cashier", u"Cashier", u"الكاشير"},
        {"number", u"Invoice number", u"رقم الفاتورة"},
        {"date", u"Date", u"التاريخ"},
        {"total", u"Total", u"الإجمالي"},
    }};
    return table;
}

namespace ReceiptWording {

Inserted insert(const FieldState &field, const QString &key)
{
    const QString token = QLatin1Char('{') + key + QLatin1Char('}');
    // With no caret known, the token goes at the end and the caret after it.
    if (!field.start)
        return {field.text + token, int(field.text.size() + token.size())};
    // The start is clamped first because the length is limited by what remains after it. For
    // "Hello" with start 3, length 10 and key "date", the length becomes 2, the text "Hel{date}"
    // and the caret 9.
    const int start = std::clamp(*field.start, 0, int(field.text.size()));
    const int length = std::clamp(field.length, 0, int(field.text.size()) - start);
    QString text = field.text;
    text.replace(start, length, token);
    return {text, start + int(token.size())};
}

int activeField(const std::array<bool, 3> &focused)
{
    // The first focused field wins, and index 0 is also the answer when none has focus.
    const auto it = std::find(focused.begin(), focused.end(), true);
    return it == focused.end() ? 0 : int(it - focused.begin());
}

} // namespace ReceiptWording
