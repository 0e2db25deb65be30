#pragma once

#include <QString>

// What the finder searches for a scanned or typed code.
struct ReceiptLookup
{
    QString type;   // "sale" or "purchase"
    QString number;
    bool operator==(const ReceiptLookup &) const = default;
};

// A receipt's QR payload "TAVLINO:<type>:<number>" names its own type family; anything else
// is a number searched under the type already chosen.
ReceiptLookup receiptLookup(const QString &code, const QString &chosenType);
