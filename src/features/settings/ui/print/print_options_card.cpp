/*
 * Builds the whole card once, in the constructor, from the settings passed in; nothing here
 * updates a control afterwards. Each control answers the user by sending onChange a Change with a
 * single field set, while the fields left at nullopt mean "not touched". PrintingPage turns that
 * into a save and draws a new card from the merged settings, and only then do a new number of
 * copies or the drawer controls come into view.
 */
#include "features/settings/ui/print/print_options_card.h"

#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/script_name.h"
#include "core/widgets/segmented_choice.h"
#include "features/settings/ui/print/print_page_parts.h"
#include "features/settings/ui/print/texts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Both callbacks are called without a null check, so the caller must pass real functions: an empty
// std::function throws when called. The lambdas below hold their own copies, because the
// parameters are gone once the constructor returns.
PrintOptionsCard::PrintOptionsCard(const PrintSettings &settings, const AppLocalizations &l10n,
                                   std::function<void(Change)> onChange, std::function<void()> onOpenDrawer,
                                   QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("printOptionsCard"));
    const SettingsPrintTexts texts(l10n);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *autoPrint = new SwitchRow(texts.autoPrint());
    autoPrint->setObjectName(QStringLiteral("autoPrint"));
    // The stored value goes in before the signal is connected, so filling in the switch cannot
    // report a change that the user did not make. The drawer switch below keeps the same order.
    autoPrint->setChecked(settings.autoPrint);
    connect(autoPrint, &SwitchRow::toggled, this, [onChange](bool on) { onChange({.autoPrint = on}); });
    column->addWidget(autoPrint);

    auto *copiesRow = new QHBoxLayout;
    auto *copiesLabel = new QLabel(texts.copies());
    copiesLabel->setFont(AppText::font(14, 600));
    copiesRow->addWidget(copiesLabel, 1);
    // The count is fixed for the life of this card and the step is added to it: with 2 copies,
    // minus reports 1 and plus reports 3. Minus is disabled at 1, so the card never asks for 0
    // copies; plus has no upper limit here.
    const int copies = settings.copies;
    copiesRow->addWidget(PrintPageParts::stepper(
        QStringLiteral("copies"), QString::number(copies), copies > 1, true,
        [onChange, copies](int delta) { onChange({.copies = copies + delta}); }, 18));
    column->addLayout(copiesRow);

    auto *divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::css(AppColors::line)));
    column->addWidget(divider);

    auto *drawer = new SwitchRow(texts.cashDrawer(), texts.cashDrawerHelp());
    ScriptName::set(drawer, QStringLiteral("cashDrawer"));
    drawer->setChecked(settings.cashDrawer);
    connect(drawer, &SwitchRow::toggled, this, [onChange](bool on) { onChange({.drawer = on}); });
    auto *drawerLine = new QHBoxLayout;
    drawerLine->setSpacing(12);
    auto *till = new QLabel;
    till->setPixmap(AppIcons::pixmap(PrintPageIcons::pointOfSale, 22, AppColors::slate, devicePixelRatioF()));
    drawerLine->addWidget(till, 0, Qt::AlignVCenter);
    drawerLine->addWidget(drawer, 1);
    column->addLayout(drawerLine);

    // The port and the open button exist only while the drawer is switched on. PrintingPage looks
    // for "openDrawer" by name to scroll to it after the switch, so the two names must stay the
    // same.
    if (settings.cashDrawer) {
        auto *portRow = new QHBoxLayout;
        portRow->setSpacing(12);
        auto *portLabel = new QLabel(texts.drawerPort());
        portLabel->setObjectName(QStringLiteral("drawerPortLabel"));
        portLabel->setFont(AppText::font(14, 600));
        // The choice works with strings, so the pin number travels as "0" or "1" and toInt turns
        // it back into the number that is stored.
        auto *pins = new SegmentedChoice({{QStringLiteral("0"), texts.pin2()}, {QStringLiteral("1"), texts.pin5()}},
                                         QString::number(settings.drawerPin));
        pins->setObjectName(QStringLiteral("drawerPin"));
        pins->setFixedWidth(220);
        connect(pins, &SegmentedChoice::chosen, this,
                [onChange](const QString &value) { onChange({.pin = value.toInt()}); });
        portRow->addWidget(portLabel, 1);
        portRow->addWidget(pins);
        column->addLayout(portRow);

        auto *open = new QPushButton(texts.openDrawer());
        ScriptName::set(open, QStringLiteral("openDrawer"));
        open->setIcon(AppIcons::icon(PrintPageIcons::lockOpen, AppColors::ink));
        AppButtons::secondary(open);
        connect(open, &QPushButton::clicked, this, [onOpenDrawer] { onOpenDrawer(); });
        column->addWidget(open, 0, Qt::AlignLeading);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PrintPageParts::card({}, body));
}
