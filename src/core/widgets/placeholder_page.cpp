/*
 * Shows a screen's name, location and given values as a column of labels, and builds the route
 * entries that open such a page. Each entry holds a factory that runs when the route is opened;
 * with a Reader, the factory first asks it for the values and makes no page when it returns none.
 * byId() builds such a Reader, and the shown() overloads turn values into the text it can hand
 * over.
 */
#include "core/widgets/placeholder_page.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(QString screen, QString location, Given given, QWidget *parent)
    : QWidget(parent), m_screen(std::move(screen)), m_location(std::move(location)), m_given(std::move(given))
{
    setObjectName(m_screen);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(8);

    auto *title = new QLabel(m_screen, this);
    title->setFont(AppText::font(22, QFont::Bold));
    column->addWidget(title);

    auto *where = new QLabel(m_location, this);
    where->setFont(AppText::font(14));
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(where);

    // as_const keeps the loop from detaching the list, which would copy it if it were shared.
    for (const auto &[name, value] : std::as_const(m_given)) {
        auto *line = new QLabel(name + QStringLiteral(": ") + value, this);
        line->setFont(AppText::font(14));
        line->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::slate)));
        column->addWidget(line);
    }
    column->addStretch(1);
    // Routes, parameters and names read left to right in every language.
    setLayoutDirection(Qt::LeftToRight);
}

std::optional<QString> PlaceholderPage::value(const QString &name) const
{
    // Names are compared exactly, and the first match wins if a name was given twice.
    for (const auto &[n, v] : m_given)
        if (n == name)
            return v;
    return std::nullopt;
}

QString PlaceholderPage::none()
{
    return QStringLiteral("none");
}

namespace Placeholder {

RouteDef route(const char *path, const char *screen, QList<RouteDef> routes)
{
    // The factory captures this string by value, so it does not depend on the caller's pointer
    // later. The page it makes has no parent; whoever receives it must take ownership.
    const QString name = QString::fromLatin1(screen);
    return {QString::fromLatin1(path), name,
            [name](AppScope &, const RouteState &s) -> QWidget * { return new PlaceholderPage(name, s.location.toString()); },
            std::move(routes)};
}

RouteDef route(const char *path, const char *screen, Reader read)
{
    const QString name = QString::fromLatin1(screen);
    return {QString::fromLatin1(path), name, [name, read](AppScope &, const RouteState &s) -> QWidget * {
                std::optional<PlaceholderPage::Given> given = read(s);
                if (!given)
                    return nullptr;
                return new PlaceholderPage(name, s.location.toString(), *std::move(given));
            }};
}

Reader byId(const char *name, std::function<std::optional<qint64>(const RouteState &state)> id)
{
    // Captures `name` as a bare pointer and reads it at each call, so the text must outlive the
    // Reader, as a string literal does.
    return [name, id](const RouteState &s) -> std::optional<PlaceholderPage::Given> {
        const std::optional<qint64> value = id(s);
        if (!value)
            return std::nullopt;
        return PlaceholderPage::Given{{QString::fromLatin1(name), QString::number(*value)}};
    };
}

QString shown(const std::optional<QString> &value)
{
    // Only an absent value reads as none(); an empty string that is present stays empty.
    return value.value_or(PlaceholderPage::none());
}

QString shown(const std::optional<qint64> &value)
{
    // Tests presence, not the number: an id of 0 reads as "0".
    return value ? QString::number(*value) : PlaceholderPage::none();
}

QString shown(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace Placeholder
