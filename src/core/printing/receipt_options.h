#pragma once

#include "core/printing/print_templates.h"

#include <QString>

#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class Session;

// One switchable part of the receipt, with the designer's labels (the Arabic one serves both
// Arabic variants).
struct ReceiptBlock
{
    const char *key;
    const char16_t *english;
    const char16_t *arabic;
};

// How the store wants its receipts to look: the design, which blocks show, the QR code's text
// and caption, and three wording lines. Read from the store settings shared by every device;
// never changed in place: the designer makes copies.
class ReceiptOptions
{
public:
    using Switches = std::map<QString, bool>;

    // The blocks in the order the receipt and the designer's switches follow.
    static const std::array<ReceiptBlock, 12> &blocks();

    ReceiptTemplate receiptTemplate{};
    // The store's explicit switches; they win over `legacy`.
    Switches overrides{};
    // The older single switches for the logo and the QR code.
    Switches legacy{};
    // Encoded in the QR code instead of the invoice's own text; empty: the invoice's.
    QString qrLink{};
    QString qrLabel{};
    // None: the receipt reads the line from the store settings itself.
    std::optional<QString> greeting{};
    std::optional<QString> thanks{};
    std::optional<QString> policy{};

    static ReceiptOptions of(const Session &session);

    // A block the table does not know is on.
    bool on(const QString &key) const;
    // Every block of the table, in its order.
    std::vector<std::pair<QString, bool>> all() const;

    ReceiptOptions with(const QString &key, bool on) const;
    // A new design starts with every block shown.
    ReceiptOptions withTemplate(ReceiptTemplate value) const;
    ReceiptOptions withQr(const QString &link, const QString &label) const;
    ReceiptOptions withTexts(const QString &greeting, const QString &thanks, const QString &policy) const;

    // Fields to replace; one left out keeps its value, so a copy never takes a wording line
    // back to none.
    struct Changes
    {
        std::optional<ReceiptTemplate> receiptTemplate{};
        std::optional<Switches> overrides{};
        std::optional<Switches> legacy{};
        std::optional<QString> qrLink{};
        std::optional<QString> qrLabel{};
        std::optional<QString> greeting{};
        std::optional<QString> thanks{};
        std::optional<QString> policy{};
    };
    ReceiptOptions copy(const Changes &changes) const;

    static constexpr std::string_view kTemplateKey = "receipt_template";
    static constexpr std::string_view kBlocksKey = "receipt_blocks";
    static constexpr std::string_view kShowLogoKey = "show_logo";
    static constexpr std::string_view kShowQrKey = "show_qr";
    static constexpr std::string_view kQrLinkKey = "receipt_qr_link";
    static constexpr std::string_view kQrLabelKey = "receipt_qr_label";
    static constexpr std::string_view kHeaderKey = "receipt_header";
    static constexpr std::string_view kFooterKey = "receipt_footer";
    static constexpr std::string_view kPolicyKey = "return_policy";
};

// Puts the values into the `{name}` tokens of a wording line in one pass (a value that itself
// looks like a token stays as it is), keeps unknown tokens as written, and tidies what empty
// values leave behind: spaces before punctuation, doubled spaces, and separators at either end.
QString fillReceiptTokens(const QString &text, const std::map<QString, QString> &values);
