#include "core/utils/money.h"

#include <cmath>

double roundCents(double x)
{
    if (!std::isfinite(x))
        return x;
    return std::round(x * 100 + std::copysign(0.000001, x)) / 100;
}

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
