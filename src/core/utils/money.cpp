#include "core/utils/money.h"

#include <cmath>

double roundCents(double x)
{
    const double nudge = x >= 0 ? 0.000001 : -0.000001;
    const double cents = std::round(x * 100 + nudge);
    // A negative amount that rounds to nothing is plain zero, never "-0.00".
    return cents == 0 ? 0.0 : cents / 100;
}

QString fixedMoneyText(double x)
{
    return QString::number(roundCents(x), 'f', 2);
}

double fixedMoney(double x)
{
    return fixedMoneyText(x).toDouble();
}
