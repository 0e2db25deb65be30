#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AppLocalizations;
class Session;

// A top-level section of the application as the navigation offers and the redirect guards it.
struct NavItem
{
    QString path;
    // A glyph of the built-in round icon font.
    char16_t icon;
    // Worked out each time it is shown, so it follows the interface language.
    std::function<QString(const AppLocalizations &)> label;
    // Any one opens the section; none means every signed-in user may open it.
    QStringList permissions;
    // The main group, numbered for Ctrl+1 to Ctrl+9; the rest are the system sections.
    bool primary;

    // No exception for the store owner: the session's permission list alone decides.
    bool allowed(const Session &session) const;
};

// The thirteen sections in navigation order; made once.
const QList<NavItem> &navItems();

// The first section whose path is the location or a folder of it (/products/12 belongs to
// /products; /productsx to nothing). Pass the path without its query.
const NavItem *navItemFor(const QString &location);

namespace NavSections {

// Only the first nine numbered sections get a digit.
inline constexpr int kMaxDigit = 9;

// The primary sections the session may open, in table order; the first is number 1.
QList<const NavItem *> numbered(const Session &session);
// "Ctrl " and the number for 1 to 9, none after the ninth.
std::optional<QString> shortcutHint(int number);
// The section Ctrl+digit opens for the session, none when there is no such section.
const NavItem *forDigit(const Session &session, int digit);

} // namespace NavSections
