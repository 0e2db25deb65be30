#include "core/widgets/finance_card.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/theme/radii.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int kFinanceIconPx = 22;

} // namespace

namespace FinanceCard {

QString atStartEdge(const QString &text)
{
    return (QGuiApplication::isRightToLeft() ? QChar(0x200F) : QChar(0x200E)) + text;
}

QLabel *figure(const QString &text, const QColor &color)
{
    auto *label = new QLabel(text);
    label->setFont(AppText::font(15, 700));
    label->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QWidget *make(const Params &params)
{
    auto *outer = new QWidget;
    auto *row = new QHBoxLayout(outer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // A spacer rather than a margin: a box layout puts its first item at the start edge in
    // either direction.
    if (params.indent > 0)
        row->addSpacing(params.indent);

    // A painted frame rather than a shadowed surface: the shell fades sections in through an
    // effect of its own, and a shadow effect nested under it draws out of place.
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("financeCard"));
    if (params.framed)
        card->setStyleSheet(QStringLiteral("QFrame#financeCard { background: %1; border: 1px solid %2; border-radius: %3px; }")
                                .arg(AppColors::css(AppColors::white), AppColors::css(AppColors::border))
                                .arg(Radii::cardR));
    auto *inside = new QHBoxLayout(card);
    inside->setContentsMargins(14, 10, 14, 10);
    inside->setSpacing(12);
    auto *icon = new QLabel;
    icon->setPixmap(AppIcons::icon(params.icon, params.iconColor).pixmap(kFinanceIconPx, kFinanceIconPx));
    icon->setFixedSize(kFinanceIconPx, kFinanceIconPx);
    inside->addWidget(icon, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(atStartEdge(params.title));
    title->setObjectName(QStringLiteral("title"));
    title->setFont(AppText::font(14, params.titleWeight));
    texts->addWidget(title);
    for (const QString &line : params.subtitle) {
        auto *sub = new QLabel(atStartEdge(line));
        sub->setObjectName(QStringLiteral("subtitle"));
        sub->setFont(AppText::font(12));
        QPalette palette = sub->palette();
        palette.setColor(QPalette::WindowText, AppColors::muted);
        sub->setPalette(palette);
        texts->addWidget(sub);
    }
    inside->addLayout(texts, 1);
    if (params.trailing)
        inside->addWidget(params.trailing, 0, Qt::AlignVCenter);
    row->addWidget(card, 1);
    return outer;
}

} // namespace FinanceCard
