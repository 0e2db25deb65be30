/*
 * Builds the printer chooser for the current mode: an address field for network printers,
 * otherwise a list of rows or a note that there are none. The mode, the entries and the chosen
 * mark are read once during construction, so the widget shows the state of that moment. Typing and
 * clicks go back through the callbacks in m_params, and PrintingPage merges them into its
 * settings.
 */
#include "features/settings/ui/print/printer_picker.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/app_field.h"
#include "core/widgets/script_name.h"
#include "features/settings/data/print_settings_edit.h"
#include "features/settings/ui/print/print_page_parts.h"
#include "features/settings/ui/print/texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A private address a network receipt printer commonly has, on its raw port.
constexpr const char *kPickerAddressHint = "192.168.1.100:9100";

} // namespace

// params is moved into the member first, so the code below must read m_params and not the emptied
// parameter. The callbacks may be left empty; each one is tested before it is called.
PrinterPicker::PrinterPicker(Params params, const AppLocalizations &l10n, QWidget *parent)
    : QWidget(parent), m_params(std::move(params))
{
    setObjectName(QStringLiteral("printerPicker"));
    const SettingsPrintTexts texts(l10n);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    // Network mode ignores the entries altogether. Only this branch sets m_address, so
    // addressField() returns null in the other modes.
    if (m_params.settings.mode == PrinterMode::network) {
        AppField::Params field;
        field.label = texts.printerAddress();
        field.text = m_params.addressText;
        field.hint = QString::fromLatin1(kPickerAddressHint);
        field.keyboardType = AppField::KeyboardType::url;
        // The raw text is reported first and the trimmed text second. The page thus keeps exactly
        // what was typed for the field, with a trailing space for instance, while the address to
        // store has no spaces around it.
        field.onChanged = [this](const QString &typed) {
            if (m_params.onAddressTyped)
                m_params.onAddressTyped(typed);
            if (m_params.onPick)
                m_params.onPick(std::nullopt, typed.trimmed());
        };
        m_address = new AppField(std::move(field));
        ScriptName::set(m_address, QStringLiteral("printerAddress"));
        // An address reads from left to right in Arabic too, so the field does not follow the
        // direction of the page.
        m_address->setLayoutDirection(Qt::LeftToRight);
        column->addWidget(m_address);
    } else if (m_params.entries.isEmpty()) {
        // This note also appears while the first listing is still under way and after one that
        // failed, since the entries are empty in both cases.
        auto *empty = PrintPageParts::help(texts.nothingYet(), 14);
        empty->setObjectName(QStringLiteral("printersEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(48);
        column->addWidget(empty);
    } else {
        for (const QString &entry : m_params.entries)
            column->addWidget(entryRow(entry));
    }

    auto *refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("printersRefresh"));
    refresh->setIcon(AppIcons::icon(AppIcons::refresh, AppColors::slate));
    refresh->setIconSize(QSize(20, 20));
    refresh->setAutoRaise(true);
    refresh->setCursor(Qt::PointingHandCursor);
    connect(refresh, &QToolButton::clicked, this, [this] {
        if (m_params.onRefresh)
            m_params.onRefresh();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PrintPageParts::card(texts.choosePrinter(), body, refresh));
}

// The entry string is both the identity of the row and the source of its title. In Bluetooth mode
// the page builds it as the device name, a bar and the device address; in the system and USB modes
// it is just the printer name.
QWidget *PrinterPicker::entryRow(const QString &entry)
{
    const bool bluetooth = m_params.settings.mode == PrinterMode::bluetooth;
    const bool chosen = PrintSettingsEdit::isChosenEntry(m_params.settings, entry);
    auto *row = new QPushButton;
    row->setObjectName(QStringLiteral("printerEntry"));
    row->setProperty("entry", entry);
    row->setProperty("chosen", chosen);
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(48);
    row->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 10px; background: %1; }"
                                      "QPushButton:hover { background: %2; }")
                           .arg(chosen ? AppColors::css(AppColors::tealTrack) : QStringLiteral("transparent"),
                                AppColors::css(AppColors::line)));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(12);
    auto *icon = new QLabel;
    icon->setPixmap(AppIcons::pixmap(bluetooth ? PrintPageIcons::bluetooth : AppIcons::print, 22, AppColors::slate,
                                     devicePixelRatioF()));
    // The labels lie on top of the button, so they let mouse events through; pressing or hovering
    // over the icon, the title or the check then acts on the row itself.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *title = new QLabel(PrintSettingsEdit::entryTitle(entry));
    title->setFont(AppText::font(14, chosen ? 700 : 500));
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(icon);
    layout->addWidget(title, 1);
    if (chosen) {
        auto *check = new QLabel;
        check->setObjectName(QStringLiteral("printerChosen"));
        check->setPixmap(AppIcons::pixmap(PrintPageIcons::check, 22, AppColors::Tone::green, devicePixelRatioF()));
        check->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(check);
    }
    // Only one half of the pick is filled in: the address for Bluetooth, the name otherwise. The
    // nullopt half tells the page to leave that setting alone. The entry and the mode are captured
    // by value because the row outlives this call.
    connect(row, &QPushButton::clicked, this, [this, entry, bluetooth] {
        if (!m_params.onPick)
            return;
        if (bluetooth)
            m_params.onPick(std::nullopt, PrintSettingsEdit::entryAddress(entry));
        else
            m_params.onPick(entry, std::nullopt);
    });
    return row;
}
