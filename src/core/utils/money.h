#pragma once

#include <QString>

// Money is held in doubles; these are the only two roundings it ever goes through, so every
// screen, receipt and record agrees to the cent.

// Rounds to cents, halves away from zero. The nudge of a millionth of a cent makes amounts
// whose decimal form ends in 5 at the third place round up even when their binary form lies
// just below (1.005 is stored as 1.00499999...): cashiers and customers reckon in decimals.
double roundCents(double x);

// The amount written with exactly two fraction digits, after cent rounding, so decimal ties go
// away from zero. The one place money is fixed to text; Qt's formatter is used because
// printf-style formatting rounds binary ties to even.
QString fixedMoneyText(double x);

// The amount fixed to two decimals: `fixedMoneyText` read back as a number. Payment amounts and
// settlement figures go through here so that what is booked is exactly what was shown.
double fixedMoney(double x);
