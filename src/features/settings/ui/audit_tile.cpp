/*
 * Turns one audit entry from JSON into an icon, a colour and texts, then shows them in an
 * expandable row. AuditLook::of() does all the reading and touches no widget; the AuditTile
 * constructor only places its result. Missing fields are replaced by fallbacks, so an incomplete
 * entry still gets a row.
 */
#include "features/settings/ui/audit_tile.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/fmt.h"
#include "core/widgets/expandable_tile.h"

#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace {

const QString kSeparator = QStringLiteral(" \u2022 ");
constexpr int kIconPx = 24;

// Picks the icon by exact match on the action's name; an action without a row in the table, the
// empty one included, gets the edit icon.
char16_t iconFor(const QString &action)
{
    static const std::array<std::pair<const char *, char16_t>, 9> icons{{
        {"created", AppIcons::addCircle},
        {"deleted", AppIcons::deleteBin},
        {"cancelled", AppIcons::cancel},
        {"login", AppIcons::login},
        {"pin_failed", AppIcons::gppBad},
        {"drawer_opened", AppIcons::pointOfSale},
        {"shift_opened", AppIcons::lockClock},
        {"shift_closed", AppIcons::lockClock},
        {"paid", AppIcons::payments},
    }};
    for (const auto &[key, icon] : icons) {
        if (action == QLatin1String(key))
            return icon;
    }
    return AppIcons::edit;
}

// Actions that undo work or warn of an intrusion stand out in red.
bool alarming(const QString &action)
{
    return action == QLatin1String("deleted") || action == QLatin1String("pin_failed")
           || action == QLatin1String("cancelled");
}

QString textOrEmpty(const json::object &entry, std::string_view key)
{
    return Json::textOpt(entry, key).value_or(QString());
}

} // namespace

// Calls itself for nested values, so {"price": 5, "tags": ["a", null]} becomes "{price: 5, tags:
// [a, null]}". An empty object gives "{}" and an empty list "[]".
QString AuditLook::changesText(const json::value &value)
{
    if (value.is_object()) {
        QStringList parts;
        for (const auto &member : value.get_object())
            parts << Json::qstr(member.key()) + QStringLiteral(": ") + changesText(member.value());
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    if (value.is_array()) {
        QStringList parts;
        for (const json::value &item : value.get_array())
            parts << changesText(item);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    // Written out here so that a null inside a list or object stays visible.
    if (value.is_null())
        return QStringLiteral("null");
    return Json::text(value);
}

AuditLook AuditLook::of(const json::object &entry)
{
    AuditLook look;
    const QString action = textOrEmpty(entry, "action");
    look.icon = iconFor(action);
    look.tone = alarming(action) ? AppColors::Tone::red : AppColors::brand;
    // The server's description wins. Without one the title is put together from the parts: action
    // "created", type "product" and id "7" read "created product #7".
    if (const std::optional<QString> description = Json::textOpt(entry, "description"))
        look.title = *description;
    else
        look.title = action + QLatin1Char(' ') + textOrEmpty(entry, "subject_type") + QStringLiteral(" #")
                     + textOrEmpty(entry, "subject_id");
    // A missing user shows as "-", while a missing ip leaves nothing behind the second separator.
    const std::optional<QString> user = Json::textOpt(entry, "user_name");
    look.subtitle = (user ? *user : QStringLiteral("-")) + kSeparator
                    + Fmt::dateTime(Json::textOpt(entry, "created_at")) + kSeparator + textOrEmpty(entry, "ip");
    // Absent and null both leave `changes` unset, but an empty object counts as recorded and gives
    // the text "{}".
    if (const json::value *changes = entry.if_contains("changes"); changes && !changes->is_null())
        look.changes = changesText(*changes);
    return look;
}

AuditTile::AuditTile(const json::object &entry, QWidget *parent) : QWidget(parent), m_look(AuditLook::of(entry))
{
    auto *icon = new QLabel;
    icon->setFixedSize(kIconPx, kIconPx);
    // Drawn for the screen's pixel ratio, so that the icon stays sharp on a scaled display.
    icon->setPixmap(AppIcons::pixmap(m_look.icon, kIconPx, m_look.tone, devicePixelRatioF()));

    // Stays null when the entry recorded no changes; the row is then given no body.
    QLabel *changes = nullptr;
    if (m_look.changes) {
        changes = new QLabel(*m_look.changes);
        changes->setFont(AppText::font(12));
        changes->setWordWrap(true);
        changes->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        changes->setContentsMargins(52, 0, 16, 12);
        changes->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::slate)));
    }
    ExpandableTile::Params params;
    params.leading = icon;
    params.title = m_look.title;
    params.subtitle = m_look.subtitle;
    params.body = changes;
    m_tile = new ExpandableTile(params, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_tile);
}
