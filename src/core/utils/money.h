#pragma once

#include "core/utils/json.h"

#include <QString>

#include <cmath>
#include <optional>

// Money is held in doubles. Every amount the cart, the payment side and the printed documents
// work with passes through the same cent rounding, so a total computed twice never differs by
// a cent, and the same text helper, so a tie (0.125) never turns into 0.12 in one place and
// 0.13 in another.

// x * 100, nudged by one millionth away from zero (so 1.005, stored as 1.00499…, still rounds
// up), rounded to a whole number with halves away from zero, divided by 100. Defined here: the
// spreadsheets module rounds the same way without the rest of this file.
inline double roundCents(double x)
{
    if (!std::isfinite(x))
        return x;
    return std::round(x * 100 + std::copysign(0.000001, x)) / 100;
}

// The amount fixed to two decimals: "1234.50", "-0.13"; negative zero and amounts that round
// to zero give "0.00". Latin digits, no grouping: the form sent to the server and read back.
// Non-finite amounts give "0.00": nothing downstream can use them.
QString fixedMoneyText(double amount);

// `fixedMoneyText` read back as a number: what a payment amount becomes before it is sent.
double fixedMoney(double amount);

// The largest amount whose cents a double still holds exactly; beyond it sums and change
// lose cents, and conversions to whole cents overflow.
inline constexpr double kMoneyLimit = 90071992547409.91;

// An amount the till can charge: finite, 0 (free goods) or more, and at most kMoneyLimit. A
// price under half a cent is a price: a screw at 0.004 sells a thousand for 4.00, and one
// alone for the 0.00 the cent rounding gives.
bool chargeable(double amount);

// A price read strictly, for selling: a JSON number or a number in text (Arabic-Indic digits
// read) that is `chargeable`. None for anything else (missing, null, "abc", -5, 1e308), where
// the tolerant reading of a shown price would give 0.
std::optional<double> sellablePrice(const json::value *value);
