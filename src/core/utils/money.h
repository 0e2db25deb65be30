#pragma once

#include <QString>

// Money is held in doubles. Every amount the cart, the payment side and the printed documents
// work with passes through the same cent rounding, so a total computed twice never differs by
// a cent, and the same text helper, so a tie (0.125) never turns into 0.12 in one place and
// 0.13 in another.

// x * 100, nudged by one millionth away from zero (so 1.005, stored as 1.00499…, still rounds
// up), rounded to a whole number with halves away from zero, divided by 100.
double roundCents(double x);

// The amount fixed to two decimals: "1234.50", "-0.13"; negative zero and amounts that round
// to zero give "0.00". Latin digits, no grouping: the form sent to the server and read back.
// Non-finite amounts give "0.00": nothing downstream can use them.
QString fixedMoneyText(double amount);

// `fixedMoneyText` read back as a number: what a payment amount becomes before it is sent.
double fixedMoney(double amount);
