#include "core/auth/session.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/invoice_labels.h"
#include "support/widget_helpers.h"

#include <gtest/gtest.h>

namespace {

const AppLocalizations &labelsEnglish() { return AppLocalizations::forLocale(TestUi::english()); }
const AppLocalizations &egyptian() { return AppLocalizations::forLocale(TestUi::egyptian()); }
const AppLocalizations &standard() { return AppLocalizations::forLocale(TestUi::standardArabic()); }

Session storeWithMethods(const char *methods)
{
    json::object settings{{"payment_methods", Json::parseObject(QByteArray(methods))}};
    return Session(json::object{{"tenant", json::object{{"settings", std::move(settings)}}}});
}

TEST(InvoiceLabels, MethodNames)
{
    const Session store = storeWithMethods(R"({"m_gift":{"name":"  Gift card "},"m_blank":{"name":"   "},
                                               "Card":{"name":"Visa desk"}})");
    struct Case
    {
        std::optional<QString> key;
        const char16_t *english;
        const char16_t *egyptian;
        const char16_t *standard;
    };
    const Case cases[] = {
        {std::nullopt, u"Cash", u"كاش", u"نقدي"},
        {QStringLiteral("card"), u"Card", u"فيزا", u"بطاقة"},
        {QStringLiteral("wallet"), u"Wallet", u"محفظة", u"محفظة إلكترونية"},
        {QStringLiteral("instapay"), u"InstaPay", u"انستاباي", u"انستاباي"},
        {QStringLiteral("bank"), u"Bank transfer", u"تحويل بنكي", u"تحويل بنكي"},
        {QStringLiteral("m_gift"), u"Gift card", u"Gift card", u"Gift card"},
        {QStringLiteral("m_blank"), u"Other method", u"طريقة تانية", u"طريقة أخرى"},
        {QStringLiteral("m_gone"), u"Other method", u"طريقة تانية", u"طريقة أخرى"},
        // Keys are exact: a capital letter makes it a store's own key.
        {QStringLiteral("Card"), u"Visa desk", u"Visa desk", u"Visa desk"},
    };
    for (const Case &c : cases) {
        const std::string shown = c.key.value_or(QStringLiteral("(none)")).toStdString();
        EXPECT_EQ(MethodLabel::methodName(labelsEnglish(), store, c.key), QString::fromUtf16(c.english)) << shown;
        EXPECT_EQ(MethodLabel::methodName(egyptian(), store, c.key), QString::fromUtf16(c.egyptian)) << shown;
        EXPECT_EQ(MethodLabel::methodName(standard(), store, c.key), QString::fromUtf16(c.standard)) << shown;
    }
    EXPECT_EQ(InvoiceLabels::method(labelsEnglish(), QStringLiteral("Card")), QStringLiteral("Cash"));
}

TEST(InvoiceLabels, StatusTypeAndMovementTables)
{
    EXPECT_EQ(InvoiceLabels::paymentStatus(labelsEnglish(), std::nullopt), QStringLiteral("On credit"));
    EXPECT_EQ(InvoiceLabels::paymentStatus(labelsEnglish(), QStringLiteral("partial")), QStringLiteral("Partly paid"));
    EXPECT_EQ(InvoiceLabels::paymentStatus(standard(), QStringLiteral("partial")), QStringLiteral("مدفوعة جزئياً"));
    EXPECT_EQ(paymentStatusColor(std::nullopt), QColor(0xDC, 0x26, 0x26));
    EXPECT_EQ(paymentStatusColor(QStringLiteral("paid")), QColor(0x16, 0xA3, 0x4A));
    EXPECT_EQ(paymentStatusColor(QStringLiteral("partial")), QColor(0xD9, 0x77, 0x06));
    EXPECT_EQ(InvoiceLabels::invoiceType(labelsEnglish(), QString()), QStringLiteral("Sale"));
    EXPECT_EQ(InvoiceLabels::invoiceType(egyptian(), QStringLiteral("sale_return")), QStringLiteral("مرتجع بيع"));
    EXPECT_EQ(InvoiceLabels::movementType(labelsEnglish(), QStringLiteral("purchase_return")),
              QStringLiteral("Purchase return"));
    EXPECT_EQ(InvoiceLabels::movementType(labelsEnglish(), QStringLiteral("opening")), QStringLiteral("Opening balance"));
    EXPECT_EQ(InvoiceLabels::movementType(labelsEnglish(), QStringLiteral("recount")), QStringLiteral("Adjustment"));
}

} // namespace
