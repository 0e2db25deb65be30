/*
 * Checks the texts and numbers around the discount prompt: what it starts with, when it refuses an
 * entry and what an entry is worth.
 */
#include "core/l10n/app_localizations.h"
#include "features/pos/data/checkout_figures.h"
#include "support/widget_helpers.h"

#include <gtest/gtest.h>

namespace {

TEST(CheckoutFigures, DiscountPrompt)
{
    struct Initial
    {
        double current;
        const char *text;
    };
    // Whole numbers keep one decimal, and zero or less starts the prompt blank.
    const Initial initials[] = {{5, "5.0"}, {2.5, "2.5"}, {12.25, "12.25"}, {1000, "1000.0"}, {0, ""}, {-3, ""}};
    for (const Initial &c : initials)
        EXPECT_EQ(CheckoutFigures::discountInitialText(c.current), QString::fromLatin1(c.text)) << c.current;

    const AppLocalizations &en = AppLocalizations::forLocale(TestUi::english());
    const AppLocalizations &ar = AppLocalizations::forLocale(TestUi::egyptian());
    // A discount equal to the maximum is still allowed; the refusal starts above it.
    EXPECT_EQ(CheckoutFigures::discountRefusal(en, QStringLiteral("100"), 100), std::nullopt);
    EXPECT_EQ(CheckoutFigures::discountRefusal(en, QString(), 100), std::nullopt);
    EXPECT_EQ(CheckoutFigures::discountRefusal(en, QStringLiteral("100.01"), 100), QStringLiteral("Max discount 100"));
    // Arabic digits are read as numbers too: this entry is 150, over the limit of 99.5.
    EXPECT_EQ(CheckoutFigures::discountRefusal(ar, QStringLiteral("١٥٠"), 99.5), QStringLiteral("أقصى خصم 99.5"));

    EXPECT_EQ(CheckoutFigures::discountOf(QStringLiteral("7.5")), 7.5);
    EXPECT_EQ(CheckoutFigures::discountOf(QString()), 0);
    // Text that is not a number counts as no discount.
    EXPECT_EQ(CheckoutFigures::discountOf(QStringLiteral("x")), 0);
}

} // namespace
