/*
 * Makes the text links and muted lines of the guest forms and sets them side by side. link() and
 * line() return widgets without a parent, which centredRow() can then join into one row.
 */
#include "features/auth/ui/auth_links.h"

#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace AuthLinks {

QPushButton *link(const QString &text)
{
    auto *button = new QPushButton(text);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(AppText::font(14, 700));
    // The style sheet draws the button as bare text, so the underline on hover and the hand cursor
    // are what mark it as a link.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 4px 6px; }"
                                         "QPushButton:hover { text-decoration: underline; }")
                              .arg(AppColors::brand.name()));
    return button;
}

QLabel *line(const QString &text)
{
    auto *label = new QLabel(text);
    label->setFont(AppText::font(14, 400));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::slate.name()));
    return label;
}

QWidget *centredRow(QLabel *line, QPushButton *link)
{
    // The row becomes the parent of both widgets and deletes them with itself. Equal stretches at
    // both ends keep the pair centred.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(2);
    layout->addStretch(1);
    layout->addWidget(line);
    layout->addWidget(link);
    layout->addStretch(1);
    return row;
}

} // namespace AuthLinks
