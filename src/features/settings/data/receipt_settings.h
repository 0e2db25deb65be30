#pragma once

#include "core/utils/json.h"

#include <QString>

#include <array>
#include <optional>

class ReceiptOptions;

// The store settings the receipt reads, all written together from one design: every block's
// state (so a block switched back on is stored as on, not left to an older value), the
// single logo and QR switches the older clients read, and the texts. A cleared wording line
// is stored as "" so the server forgets the old one.
json::object receiptSettings(const ReceiptOptions &options);

// A value the receipt fills into a wording line, offered as a chip.
struct ReceiptPlaceholder
{
    const char *key;
    const char16_t *english;
    const char16_t *arabic;
};
const std::array<ReceiptPlaceholder, 9> &receiptPlaceholders();

namespace ReceiptWording {

// A wording field as the chip finds it: its text and, when it has one, its selection
// (`start` to `start + length`; a caret is an empty selection).
struct FieldState
{
    QString text;
    std::optional<int> start = std::nullopt;
    int length = 0;
};

struct Inserted
{
    QString text;
    int caret;
};

// "{key}" in place of the selection, or at the end without one; the caret lands right
// behind the closing brace.
Inserted insert(const FieldState &field, const QString &key);

// The field a chip writes into: the first focused of the three wording fields, else the
// welcome line.
int activeField(const std::array<bool, 3> &focused);

} // namespace ReceiptWording
