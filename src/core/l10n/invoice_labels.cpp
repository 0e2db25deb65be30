/*
 * Turns the keys of invoices, payments and stock movements into words, and payment states into
 * colours. Each lookup compares the key with the known ones in turn and ends in a default, so an
 * unknown key gets a label instead of an error. A store's own payment methods take a separate path
 * that reads the session's rules.
 */
#include "core/l10n/invoice_labels.h"

#include "core/auth/payment_rules.h"
#include "core/auth/session.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/texts.h"

namespace {
// Passes the length along because a string_view need not end in a null character.
bool is(const QString &key, std::string_view name) { return key == QLatin1String(name.data(), qsizetype(name.size())); }
} // namespace

QString InvoiceLabels::method(const AppLocalizations &texts, const QString &key)
{
    if (is(key, PaymentMethod::kCard))
        return L10nTexts(texts).methodCard();
    if (is(key, PaymentMethod::kWallet))
        return L10nTexts(texts).methodWallet();
    if (is(key, PaymentMethod::kInstapay))
        return L10nTexts(texts).methodInstapay();
    if (is(key, PaymentMethod::kBank))
        return L10nTexts(texts).methodBank();
    return L10nTexts(texts).methodCash();
}

QString InvoiceLabels::paymentStatus(const AppLocalizations &texts, const std::optional<QString> &status)
{
    // An empty optional equals no string, so a missing status falls through to credit.
    if (status == QStringLiteral("paid"))
        return L10nTexts(texts).paymentStatusPaid();
    if (status == QStringLiteral("partial"))
        return L10nTexts(texts).paymentStatusPartial();
    return L10nTexts(texts).paymentStatusCredit();
}

QString InvoiceLabels::invoiceType(const AppLocalizations &texts, const QString &type)
{
    if (type == QStringLiteral("purchase"))
        return L10nTexts(texts).invoiceTypePurchase();
    if (type == QStringLiteral("sale_return"))
        return L10nTexts(texts).invoiceTypeSaleReturn();
    if (type == QStringLiteral("purchase_return"))
        return L10nTexts(texts).invoiceTypePurchaseReturn();
    return L10nTexts(texts).invoiceTypeSale();
}

QString InvoiceLabels::movementType(const AppLocalizations &texts, const QString &type)
{
    if (type == QStringLiteral("sale"))
        return L10nTexts(texts).invoiceTypeSale();
    // Only these keys are handed on: invoiceType would call an unknown one a sale, while here it
    // must read as an adjustment.
    if (type == QStringLiteral("purchase") || type == QStringLiteral("sale_return")
        || type == QStringLiteral("purchase_return"))
        return invoiceType(texts, type);
    if (type == QStringLiteral("transfer_in"))
        return L10nTexts(texts).movementTransferIn();
    if (type == QStringLiteral("transfer_out"))
        return L10nTexts(texts).movementTransferOut();
    if (type == QStringLiteral("opening"))
        return L10nTexts(texts).movementOpening();
    if (type == QStringLiteral("cancel"))
        return L10nTexts(texts).movementCancel();
    return L10nTexts(texts).movementAdjustment();
}

QColor paymentStatusColor(const std::optional<QString> &status)
{
    // Same keys and same fallback as paymentStatus, so word and colour agree; a new status needs a
    // branch in both.
    if (status == QStringLiteral("paid"))
        return QColor(0x16, 0xA3, 0x4A);
    if (status == QStringLiteral("partial"))
        return QColor(0xD9, 0x77, 0x06);
    return QColor(0xDC, 0x26, 0x26);
}

QString MethodLabel::methodName(const AppLocalizations &texts, const Session &session,
                                const std::optional<QString> &key)
{
    const QString method = key.value_or(QStringLiteral("cash"));
    // Sorted out before the lookup, since InvoiceLabels::method would label a store's own key as
    // cash.
    if (isBuiltinMethod(method))
        return InvoiceLabels::method(texts, method);
    // Trimmed first, so a name of blanks alone counts as empty.
    const QString name = PaymentRules::ruleFor(session, method).name.trimmed();
    return name.isEmpty() ? L10nTexts(texts).methodOther() : name;
}
