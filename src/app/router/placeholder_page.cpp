/*
 * Builds a read-only column of labels: the screen name in bold, the location as selectable text,
 * then one "name: value" line for each given pair, in list order. The constructor lays it all out
 * once, and value() later searches the same list the lines were made from.
 */
#include "app/router/placeholder_page.h"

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
    // The first match wins: with a name given twice, the earlier value is returned, though the
    // page shows a line for each.
    for (const auto &[n, v] : m_given)
        if (n == name)
            return v;
    return std::nullopt;
}

QString PlaceholderPage::none()
{
    return QStringLiteral("none");
}
