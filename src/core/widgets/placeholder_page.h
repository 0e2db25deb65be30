#pragma once

#include "core/routing/route_table.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

// A screen whose own work is still to come: it names its screen, the location it was opened
// with and what the router handed it, and does nothing else.
class PlaceholderPage final : public QWidget
{
    Q_OBJECT
public:
    using Given = QList<std::pair<QString, QString>>;

    PlaceholderPage(QString screen, QString location, Given given = {}, QWidget *parent = nullptr);

    const QString &screen() const { return m_screen; }
    const QString &location() const { return m_location; }
    const Given &given() const { return m_given; }
    // The given value of a name, none when it was not given.
    std::optional<QString> value(const QString &name) const;

    // How a value that is absent reads on the page.
    static QString none();

private:
    QString m_screen;
    QString m_location;
    Given m_given;
};

// The routes of screens still to come. A feature's route file holds them until its screens
// replace them.
namespace Placeholder {

// What such a screen is given, read from the location; none when it cannot be shown for it.
using Reader = std::function<std::optional<PlaceholderPage::Given>(const RouteState &state)>;

// A screen given nothing, with the pages over it.
RouteDef route(const char *path, const char *screen, QList<RouteDef> routes = {});
// A screen given what `read` finds in the location.
RouteDef route(const char *path, const char *screen, Reader read);

// A screen that needs an id: given it as `name`, not shown (not found) when `id` finds none.
Reader byId(const char *name, std::function<std::optional<qint64>(const RouteState &state)> id);

// How a value reads on the page.
QString shown(const std::optional<QString> &value);
QString shown(const std::optional<qint64> &value);
QString shown(bool value);

} // namespace Placeholder
