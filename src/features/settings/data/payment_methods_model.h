#pragma once

#include "core/auth/payment_rules.h"
#include "core/utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>

class Session;

// The payment-method editor's rules and card placement, without its widgets.
namespace PaymentMethodsModel {

struct Entry
{
    QString key;
    MethodRule rule;

    bool operator==(const Entry &) const = default;
};
using Rules = QList<Entry>;

// The rules the editor starts from. With a stored map (or for cash) each method reads as the
// till reads it; with nothing stored the built-in methods start on for Egyptian Arabic ("ar"),
// else only cash, card and bank, each non-cash one asking an optional reference.
Rules initialRules(const Session &session, const QString &languageCode);

// The stored form of every method, built-in ones included; "name" only for custom ones.
json::object reported(const Rules &rules);

// The rule for a method added now: on, optional reference, nothing else.
MethodRule newMethodRule();

inline constexpr int kCardGap = 10;
inline constexpr int kAddButtonHeight = 48;
inline constexpr int kCashCardEstimate = 80;
inline constexpr int kMethodCardEstimate = 240;

// 3 columns from 900 px of editor width, 2 from 560, else 1.
int columnsFor(int width);
// The keys of each column, top to bottom: the add button opens the first column, cash always
// goes there, every other card to the column whose running height (by the estimates) is
// lowest, the leftmost on a tie.
QList<QStringList> placeCards(const QStringList &keys, int columns);

} // namespace PaymentMethodsModel
