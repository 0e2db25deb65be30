/*
 * Turns the session's store settings into a value describing how receipts look, and fills the
 * wording lines printed on them. Reading gathers two layers of switches, and a lookup asks the
 * explicit ones first, then the older ones, then answers on. The editing methods leave the object
 * as it is and go through one copy step that replaces only the fields they name. Token filling is
 * separate: it works on the text and values it is given.
 */
#include "core/printing/receipt_options.h"

#include "core/auth/session.h"
#include "core/utils/json.h"
#include "core/utils/take_if_given.h"

#include <QRegularExpression>

namespace {

// These keys are matched against the stored switches, so a renamed key leaves its saved switch
// without effect.
const std::array<ReceiptBlock, 12> kBlocks{{
    {"logo", u"Logo", u"الشعار"},
    {"address", u"Address", u"العنوان"},
    {"phone", u"Phone", u"التليفون"},
    {"tax", u"Tax number & register", u"الرقم الضريبي والسجل"},
    {"header", u"Welcome line", u"جملة الترحيب"},
    {"cashier", u"Cashier", u"الكاشير"},
    {"customer", u"Customer", u"العميل"},
    {"method", u"Payment method", u"طريقة الدفع"},
    {"policy", u"Return policy", u"سياسة الاسترجاع"},
    {"qr", u"QR code", u"كود QR"},
    {"footer", u"Thank-you line", u"جملة الشكر"},
    {"signature", u"Tavlino mark", u"توقيع تافلينو"},
}};

QString trimmedSetting(const json::object &settings, std::string_view key)
{
    return Json::text(settings, key).trimmed();
}

} // namespace

const std::array<ReceiptBlock, 12> &ReceiptOptions::blocks() { return kBlocks; }

ReceiptOptions ReceiptOptions::of(const Session &session)
{
    const json::object settings = session.settings();
    ReceiptOptions options;
    options.receiptTemplate = ReceiptTemplate::of(Json::find(settings, kTemplateKey));
    if (const json::object *stored = Json::objectAt(settings, kBlocksKey))
        for (const auto &entry : *stored)
            // Only an explicit off switches a block off; null and odd values leave it on.
            options.overrides[Json::qstr(entry.key())] = entry.value().is_null() || Json::flag(entry.value());
    // Both older switches are filled in here whatever the overrides hold. A stored "logo" of null
    // still counts as an explicit on, so it shows the logo even when the older switch is off.
    options.legacy[QStringLiteral("logo")] = session.flag(kShowLogoKey);
    options.legacy[QStringLiteral("qr")] = session.flag(kShowQrKey);
    options.qrLink = trimmedSetting(settings, kQrLinkKey);
    options.qrLabel = trimmedSetting(settings, kQrLabelKey);
    // From here on the three wording lines hold a value, even if it is an empty string.
    options.greeting = trimmedSetting(settings, kHeaderKey);
    options.thanks = trimmedSetting(settings, kFooterKey);
    options.policy = trimmedSetting(settings, kPolicyKey);
    return options;
}

bool ReceiptOptions::on(const QString &key) const
{
    if (const auto own = overrides.find(key); own != overrides.end())
        return own->second;
    if (const auto old = legacy.find(key); old != legacy.end())
        return old->second;
    return true;
}

std::vector<std::pair<QString, bool>> ReceiptOptions::all() const
{
    std::vector<std::pair<QString, bool>> out;
    for (const ReceiptBlock &block : kBlocks) {
        const QString key = QString::fromLatin1(block.key);
        out.emplace_back(key, on(key));
    }
    return out;
}

ReceiptOptions ReceiptOptions::with(const QString &key, bool value) const
{
    // Starts from the full map because the copy replaces the whole field; passing just the one key
    // would drop the other switches.
    Switches changed = overrides;
    changed[key] = value;
    return copy({.overrides = std::move(changed)});
}

ReceiptOptions ReceiptOptions::withTemplate(ReceiptTemplate value) const
{
    // The empty maps are given values, so they clear both layers. Clearing the overrides alone
    // would let an older logo or QR switch that is off hide its block again.
    return copy({.receiptTemplate = value, .overrides = Switches{}, .legacy = Switches{}});
}

ReceiptOptions ReceiptOptions::withQr(const QString &link, const QString &label) const
{
    return copy({.qrLink = link.trimmed(), .qrLabel = label.trimmed()});
}

ReceiptOptions ReceiptOptions::withTexts(const QString &greeting, const QString &thanks, const QString &policy) const
{
    // An empty text is still a given value: it blanks the line instead of keeping the old one.
    return copy({.greeting = greeting.trimmed(), .thanks = thanks.trimmed(), .policy = policy.trimmed()});
}

ReceiptOptions ReceiptOptions::copy(const Changes &changes) const
{
    ReceiptOptions out = *this;
    takeIfGiven(out.receiptTemplate, changes.receiptTemplate);
    takeIfGiven(out.overrides, changes.overrides);
    takeIfGiven(out.legacy, changes.legacy);
    takeIfGiven(out.qrLink, changes.qrLink);
    takeIfGiven(out.qrLabel, changes.qrLabel);
    takeIfGiven(out.greeting, changes.greeting);
    takeIfGiven(out.thanks, changes.thanks);
    takeIfGiven(out.policy, changes.policy);
    return out;
}

QString fillReceiptTokens(const QString &text, const std::map<QString, QString> &values)
{
    static const QRegularExpression token(QStringLiteral("\\{([A-Za-z0-9_]+)\\}"));
    static const QRegularExpression beforeMark(QStringLiteral("\\s+([,\u060C.!\u061F:\u061B])"));
    // Spaces and tabs only, so line breaks between words survive.
    static const QRegularExpression spaces(QStringLiteral("[ \\t]{2,}"));
    static const QRegularExpression ends(QStringLiteral("^[\\s,\u060C:\\-\u2013]+|[\\s,\u060C:\\-\u2013]+$"));

    // One pass over the written text: a value is never searched for tokens again.
    QString filled;
    // End of the last token copied; the text between it and the next match is taken over as
    // written.
    qsizetype at = 0;
    for (QRegularExpressionMatchIterator it = token.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        filled += QStringView(text).mid(at, match.capturedStart() - at);
        const auto value = values.find(match.captured(1));
        filled += value != values.end() ? value->second : match.captured(0);
        at = match.capturedEnd();
    }
    filled += QStringView(text).mid(at);

    // The tidying also touches the inserted values. With both values empty, "{name} - Tel:
    // {phone}" becomes " - Tel: " and ends as "Tel".
    filled.replace(beforeMark, QStringLiteral("\\1"));
    filled.replace(spaces, QStringLiteral(" "));
    filled.remove(ends);
    return filled;
}
