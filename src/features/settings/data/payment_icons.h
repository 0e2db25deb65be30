#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <span>

class AppLocalizations;

// The icons a store may give its payment methods, in the order the method editor offers
// them. Stored rules carry the key, so keys never change once shipped; new ones go at the end.
namespace PaymentIcons {

struct Entry
{
    QStringView key;
    // A glyph of the round icon font.
    char16_t glyph;
};

std::span<const Entry> table();

// The glyph of a key in the table; 0 for a key the table does not hold.
char16_t glyphFor(QStringView key);

} // namespace PaymentIcons

// The glyph of a payment method: the icon its rule names, else a built-in method's own, else
// a price tag. A key the table does not hold (stored by a newer version, or mistyped) counts
// as none.
char16_t paymentIcon(const QString &method, const std::optional<QString> &iconKey);

// The caption of a payment's reference field when the store's rule gives none.
QString defaultReferenceLabel(const AppLocalizations &texts, const QString &method);
