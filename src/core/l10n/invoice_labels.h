#pragma once

#include <QColor>
#include <QString>

#include <optional>

class AppLocalizations;
class Session;

// The words for the server's invoice, payment and stock-movement keys. Keys are compared
// exactly ("Card" is not "card"); every key, none included, has a label.
namespace InvoiceLabels {
// A built-in method's label; any other key reads as cash.
QString method(const AppLocalizations &texts, const QString &key);
QString paymentStatus(const AppLocalizations &texts, const std::optional<QString> &status);
QString invoiceType(const AppLocalizations &texts, const QString &type);
QString movementType(const AppLocalizations &texts, const QString &type);
} // namespace InvoiceLabels

QColor paymentStatusColor(const std::optional<QString> &status);

namespace MethodLabel {
// Any method's label: a built-in one by its own word, a store's own by the name its rule
// gives it, "Other method" when that name is blank. None counts as cash.
QString methodName(const AppLocalizations &texts, const Session &session, const std::optional<QString> &key);
} // namespace MethodLabel
