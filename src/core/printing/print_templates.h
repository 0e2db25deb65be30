#pragma once

#include "core/utils/json.h"

#include <QString>

#include <array>
#include <string_view>

class AppLocalizations;

// The receipt designs a store can choose ("receipt_template" in the store settings). Stored
// by key; anything unknown reads as the first design, so an older or newer server value never
// breaks printing.
class ReceiptTemplate
{
public:
    enum Value { classic, compact, elegant };
    // In the order the settings pages offer them.
    static constexpr std::array<Value, 3> kAll{classic, compact, elegant};

    constexpr ReceiptTemplate(Value value = classic) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static ReceiptTemplate of(const json::value *stored);
    std::string_view key() const;
    QString label(const AppLocalizations &l10n) const;

private:
    Value m_value;
};

// The sticker designs. Stored by key like the receipt designs.
class LabelTemplate
{
public:
    enum Value { standard, price, minimal };
    static constexpr std::array<Value, 3> kAll{standard, price, minimal};

    constexpr LabelTemplate(Value value = standard) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static LabelTemplate of(const json::value *stored);
    std::string_view key() const;
    QString label(const AppLocalizations &l10n) const;

private:
    Value m_value;
};
