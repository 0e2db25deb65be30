#pragma once

#include "core/utils/json.h"

#include <QString>

#include <optional>

// How the five value digits of a weighing-scale label are read: a quantity in thousandths of
// the product's unit, or an amount of money in hundredths. The store chooses one for all its
// scales ("scale_barcode_mode").
class ScaleMode
{
public:
    enum Value { weight, price };

    constexpr ScaleMode(Value value = weight) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // "price" gives price; any other value, a non-text one or none gives weight.
    static ScaleMode parse(const json::value *stored);
    static ScaleMode parse(const std::optional<QString> &stored);

    constexpr int divisor() const { return m_value == price ? 100 : 1000; }
    // The stored form: "weight" or "price".
    QString name() const;

private:
    Value m_value;
};

// How the store's scales print their labels: the mode and the prefix ("2" when none is set),
// read from the store settings. Every screen that scans must read them alike.
struct ScaleSetup
{
    ScaleMode mode = ScaleMode::weight;
    QString prefix = QStringLiteral("2");

    static ScaleSetup of(const json::object &storeSettings);
};

// An EAN-13 style label printed by a weighing scale: store prefix, five-digit item code, five
// value digits and a check digit, which is left to the scanner to verify.
class ScaleBarcode
{
public:
    static constexpr int kLength = 13;

    ScaleBarcode(QString itemCode, double amount) : m_itemCode(std::move(itemCode)), m_amount(amount) {}

    // None unless the prefix is not empty and the code is 13 digits starting with it. The item
    // code is always taken from the third to seventh characters, whatever the prefix length:
    // that is where the scales print it. A value of 0 is no sale and gives none.
    static std::optional<ScaleBarcode> tryParse(const QString &code, int divisor, const QString &prefix);

    // Five characters, leading zeros kept.
    const QString &itemCode() const { return m_itemCode; }
    // A quantity in weight mode, a money amount in price mode.
    double amount() const { return m_amount; }

    // Whether a product's code (its SKU) is this label's item code. Numbers compare as numbers,
    // so a product coded 123 matches the item code 00123; anything else compares as text.
    bool matches(const std::optional<QString> &productCode) const;

    // A code read as a whole number, the way `matches` reads both sides; none when it is not one.
    static std::optional<qint64> codeNumber(const QString &code);

private:
    QString m_itemCode;
    double m_amount;
};
