#pragma once

#include "core/printing/print_settings.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class AppField;
class AppLocalizations;

// The "Choose printer" card: the network address field in network mode, else one row per
// printer entry with a check on the chosen one. It shows what it is given and reports picks;
// the page stores them.
class PrinterPicker final : public QWidget
{
    Q_OBJECT
public:
    // A printer name (system and USB modes) or an address (Bluetooth and network); the other
    // stays as stored.
    using Pick = std::function<void(std::optional<QString> name, std::optional<QString> address)>;

    struct Params
    {
        PrintSettings settings;
        QStringList entries;
        // What the address field shows: the page keeps it across redraws.
        QString addressText;
        std::function<void(const QString &)> onAddressTyped;
        std::function<void()> onRefresh;
        Pick onPick;
    };

    PrinterPicker(Params params, const AppLocalizations &l10n, QWidget *parent = nullptr);

    AppField *addressField() const { return m_address; }

private:
    QWidget *entryRow(const QString &entry);

    Params m_params;
    AppField *m_address = nullptr;
};
