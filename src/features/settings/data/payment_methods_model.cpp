/*
 * Prepares the payment-method editor's data. initialRules() gives the ordered list to edit,
 * newMethodRule() the rule for an added method, and reported() turns the list into an object keyed
 * by method. For the layout, columnsFor() gives a column count that placeCards() can use to
 * distribute the keys. No state is kept between calls.
 */
#include "features/settings/data/payment_methods_model.h"

#include "core/auth/session.h"

namespace PaymentMethodsModel {

namespace {

QString methodKeyText(std::string_view key)
{
    return QString::fromLatin1(key.data(), qsizetype(key.size()));
}

} // namespace

Rules initialRules(const Session &session, const QString &languageCode)
{
    const json::object settings = session.settings();
    // Only the presence of the map is tested, so once one is stored the language no longer affects
    // the defaults.
    const bool stored = Json::objectAt(settings, PaymentRules::kPaymentMethods) != nullptr;
    const QString cash = methodKeyText(PaymentMethod::kCash);
    Rules rules;
    for (const QString &key : PaymentRules::allMethods(session)) {
        if (stored || key == cash) {
            rules.append({key, PaymentRules::ruleFor(session, key)});
            continue;
        }
        MethodRule rule;
        rule.enabled = languageCode == QLatin1String("ar") || key == methodKeyText(PaymentMethod::kCard)
                       || key == methodKeyText(PaymentMethod::kBank);
        rule.reference = methodKeyText(MethodRule::kReferenceOptional);
        rules.append({key, rule});
    }
    return rules;
}

json::object reported(const Rules &rules)
{
    json::object out;
    // Assignment by key means that a repeated key keeps only its last rule.
    for (const Entry &entry : rules)
        out[Json::jstr(entry.key)] = entry.rule.toJson(!isBuiltinMethod(entry.key));
    return out;
}

MethodRule newMethodRule()
{
    MethodRule rule;
    rule.enabled = true;
    rule.reference = methodKeyText(MethodRule::kReferenceOptional);
    return rule;
}

int columnsFor(int width)
{
    return width >= 900 ? 3 : width >= 560 ? 2 : 1;
}

QList<QStringList> placeCards(const QStringList &keys, int columns)
{
    // At least one column must exist, because the first height is written unconditionally below.
    columns = std::max(1, columns);
    QList<QStringList> placed(columns);
    QList<int> heights(columns, 0);
    // With keys cash, card, bank and two columns, the heights start at 58 and 0. Cash raises the
    // first to 138, card goes to the second (240), and bank returns to the first (378).
    heights[0] = kAddButtonHeight + kCardGap;
    const QString cash = methodKeyText(PaymentMethod::kCash);
    for (const QString &key : keys) {
        int column = 0;
        if (key != cash)
            for (int i = 1; i < columns; ++i)
                if (heights[i] < heights[column])
                    column = i;
        placed[column].append(key);
        heights[column] += key == cash ? kCashCardEstimate : kMethodCardEstimate;
    }
    return placed;
}

} // namespace PaymentMethodsModel
