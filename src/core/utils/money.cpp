#include "core/utils/money.h"

#include "core/utils/fmt.h"

#include <cmath>

QString fixedMoneyText(double amount)
{
    double cents = roundCents(amount);
    if (!std::isfinite(cents) || cents == 0)
        cents = 0; // also turns -0 into 0, so no "-0.00"
    // Qt's fixed formatting rounds the exact binary value correctly; after roundCents the
    // value is already at its nearest cent, so this only picks the digits.
    return QString::number(cents, 'f', 2);
}

double fixedMoney(double amount)
{
    return fixedMoneyText(amount).toDouble();
}

std::optional<double> sellablePrice(const json::value *value)
{
    if (!value)
        return std::nullopt;
    std::optional<double> read;
    if (value->is_number()) {
        read = value->to_number<double>();
    } else if (value->is_string()) {
        bool ok = false;
        const double parsed = Fmt::latinDigits(Json::qstr(value->get_string()).trimmed()).toDouble(&ok);
        if (ok)
            read = parsed;
    }
    if (!read || !chargeable(*read))
        return std::nullopt;
    return read;
}

bool chargeable(double amount)
{
    return std::isfinite(amount) && amount >= 0 && amount <= kMoneyLimit;
}
