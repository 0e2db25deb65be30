/*
 * Makes the small building blocks that the cards of the print settings share. The functions keep
 * no state, and each returns a new widget without a parent, so the caller must put it into a
 * layout or another widget that takes ownership.
 */
#include "features/settings/ui/print/print_page_parts.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/section_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <optional>

namespace PrintPageParts {

QWidget *card(const QString &title, QWidget *body, QWidget *trailing)
{
    // An empty title is passed on as nullopt rather than as an empty string, so callers can write
    // {} for a card without a title.
    return new SectionCard(title.isEmpty() ? std::nullopt : std::optional<QString>(title), body, trailing);
}

QLabel *help(const QString &text, int px)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(AppText::font(px));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::muted)));
    return label;
}

// The stepper does not change the value it shows: it reports the step, and the caller has to build
// a new one with the new value and limits.
QWidget *stepper(const QString &name, const QString &value, bool canLower, bool canRaise,
                 const std::function<void(int)> &step, int valuePx)
{
    auto *row = new QWidget;
    row->setObjectName(name);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    const auto button = [&](const char *suffix, char16_t glyph, bool enabled, int delta) {
        auto *press = new QToolButton;
        press->setObjectName(name + QLatin1String(suffix));
        press->setIcon(AppIcons::icon(glyph, enabled ? AppColors::ink : AppColors::faint));
        press->setIconSize(QSize(20, 20));
        press->setFixedSize(40, 40);
        press->setEnabled(enabled);
        press->setCursor(Qt::PointingHandCursor);
        press->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 20px; background: %2; }"
                                            "QToolButton:hover { background: %3; }")
                                 .arg(AppColors::css(AppColors::border), AppColors::css(AppColors::white),
                                      AppColors::css(AppColors::line)));
        // The click comes long after this function has returned, so step and delta are copied into
        // the connection; holding the step parameter by reference would leave it dangling.
        QObject::connect(press, &QToolButton::clicked, press, [step, delta] { step(delta); });
        return press;
    };
    auto *shown = new QLabel(value);
    shown->setObjectName(name + QLatin1String("Value"));
    shown->setFont(AppText::font(valuePx, 700));
    shown->setAlignment(Qt::AlignCenter);
    // A minimum width keeps the plus button in place when a short value gains a digit, as from 9
    // to 10.
    shown->setMinimumWidth(64);
    layout->addWidget(button("Minus", AppIcons::remove, canLower, -1));
    layout->addWidget(shown);
    layout->addWidget(button("Plus", AppIcons::add, canRaise, +1));
    layout->addStretch(1);
    return row;
}

} // namespace PrintPageParts
